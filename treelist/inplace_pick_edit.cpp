/*
 * Edits a value chosen from the string list that GetItems supplies, shown in a popup listbox
 * (FList). Typed keys build a search prefix in FSearchText that LookUp matches against the items;
 * on a match it writes the item as the value and selects the part the user has not typed.
 * FSearching and FSearchText last across KeyPress calls. Esc, CloseUp and LoadContainerSettings
 * clear them, except that LoadContainerSettings keeps them while FInKeyPress is set. DropDown
 * copies the items into FList and sizes it, and CloseUp reads the list's selection back through
 * DoCloseUp before anything is written.
 */
#include <algorithm>

#include "framework/sysutils.h"
#include "framework/windows_gdi.h"
#include "treelist/inplace_list_edits.h"

TgxInplacePickEdit::TgxInplacePickEdit(TComponent* AOwner)
    : TgxInplaceDropDownEdit(AOwner), FList(new TPopupListbox(this)) {
    // Whole rows only, each 11 pixels high; DropDown computes the popup height from this item
    // height.
    FList->SetIntegralHeight(true);
    FList->SetItemHeight(11);
    // Mouse-up on the popup list is routed to PopupMouseUp.
    FList->OnMouseUp = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
        PopupMouseUp(Sender, Button, Shift, X, Y);
    };
    SetEditWhileDropped(true);
    SetValueWriting(false);
}

void TgxInplacePickEdit::SetReadOnly(bool Value) {
    FReadOnly = Value;
    ApplyReadOnly();
}

void TgxInplacePickEdit::ApplyReadOnly() {
    // A list-only editor's window takes no typing; its search still runs on the keys.
    TgxInplaceDropDownEdit::SetReadOnly(FReadOnly || GetDropDownListStyle());
}

void TgxInplacePickEdit::LoadContainerSettings() {
    TgxInplaceDropDownEdit::LoadContainerSettings();
    ApplyReadOnly();
    SetDropDownWindow(FList);
    // When this runs during KeyPress, the search state is kept so that the next typed key extends
    // the same prefix.
    if (!FInKeyPress) {
        FSearching = false;
        FSearchText.clear();
    }
}

void TgxInplacePickEdit::UpdatePopupSelection(const std::string& Text) {
    if (GetDroppedDown()) FList->SetItemIndex(FindItemIgnoringCase(FList->GetItems(), Text));
}

bool TgxInplacePickEdit::LookUp() {
    TStrings* items = GetItems();
    // With no matching item nothing changes and the caller lets the key through.
    const Integer found = FindPickItemByPrefix(items, FSearchText);
    if (found < 0) return false;
    if (CanModify()) {
        SetValueWriting(true);
        // The writing flag is reset even when SetValue throws, so it never stays set.
        try {
            SetValue(Variant(items->Get(found)));
        } catch (...) {
            SetValueWriting(false);
            throw;
        }
        SetValueWriting(false);
    }
    // The text is re-shown from the display text and the untyped tail is selected: typed "ap" (2)
    // with text "Apple" (5) gives SelStart 2 and SelLength 3.
    SetMaskedText(GetDisplayText());
    const Integer typed = Utf8Length(FSearchText);
    SetSelStart(typed);
    SetSelLength(std::max(0, Utf8Length(GetText()) - typed));
    return true;
}

void TgxInplacePickEdit::KeyPress(Char& Key) {
    if (GetReadOnly()) {
        // A read-only editor swallows the key, but the base class still sees it as 0.
        Key = 0;
        TgxInplaceDropDownEdit::KeyPress(Key);
        return;
    }
    bool found = false;
    FInKeyPress = true;
    try {
        // Backspace during a search drops the last code point ("app" becomes "ap"). The selection
        // is reset before LookUp, so a failed lookup still leaves the tail selected.
        if (Key == 8 && FSearching) {
            std::u32string search = Utf8ToCodePoints(FSearchText);
            if (!search.empty()) search.pop_back();
            FSearchText = CodePointsToUtf8(search);
            const Integer typed = Integer(search.size());
            SetSelStart(typed);
            SetSelLength(std::max(0, Utf8Length(GetText()) - typed));
            found = LookUp();
        } else if (Key >= 32) {
            const Integer limit = GetContainerMaxLength();
            // A maximum length of 0 is no limit.
            if (FSearching && (limit <= 0 || Utf8Length(GetMaskedText()) < limit)) {
                FSearchText += CharToUtf8(Key);
            } else {
                // A new search starts from the current text with its selection cut out, plus the
                // key. For example, "Banana" fully selected (0..6) and "c" typed gives the search
                // "c".
                FSearching = true;
                std::u32string text = Utf8ToCodePoints(GetText());
                Integer s = 0, e = 0;
                GetSel(s, e);
                // GetSel positions are clamped to the code-point length, and the end is kept at or
                // after the start, so the erase stays in range.
                s = std::clamp(s, 0, Integer(text.size()));
                e = std::clamp(e, s, Integer(text.size()));
                text.erase(size_t(s), size_t(e - s));
                FSearchText = CodePointsToUtf8(text) + CharToUtf8(Key);
            }
            found = LookUp();
            // With ImmediateDropDown the first typed key opens the list and marks the matching
            // row.
            if (GetImmediateDropDown() && !GetDroppedDown()) {
                DropDown();
                UpdatePopupSelection(GetMaskedText());
            }
        }
    } catch (...) {
        FInKeyPress = false;
        throw;
    }
    FInKeyPress = false;
    // A match consumes the key so the base class does not type it over the text just set; an
    // unmatched key is passed on.
    if (found) Key = 0;
    TgxInplaceDropDownEdit::KeyPress(Key);
}

void TgxInplacePickEdit::KeyDown(Word& Key, TShiftState Shift) {
    if (Key == VK_ESCAPE) {
        FSearching = false;
        FSearchText.clear();
    }
    TgxInplaceDropDownEdit::KeyDown(Key, Shift);
}

void TgxInplacePickEdit::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TStrings* items = GetItems();
    // Each double-click moves to the next item. The current item is found by prefix, and no match
    // or the last item wraps to 0 (for example, item 2 of 3 goes to 0).
    if (Button == mbLeft && Shift.Contains(ssDouble) && GetDblClickCycles() && items && items->GetCount() > 1) {
        const Integer current = FindPickItemByPrefix(items, GetMaskedText());
        const Integer next = current < 0 || current + 1 >= items->GetCount() ? 0 : current + 1;
        if (CanModify()) SetValue(Variant(items->Get(next)));
        SetMaskedText(GetDisplayText());
        SelectAll();
        if (GetDroppedDown()) UpdatePopupSelection(GetMaskedText());
    }
    TgxInplaceDropDownEdit::MouseDown(Button, Shift, X, Y);
}

void TgxInplacePickEdit::DropDown() {
    if (GetReadOnly() || GetDroppedDown()) return;
    // The items are read only after DoButtonClick; an empty list opens no popup.
    DoButtonClick();
    TStrings* items = GetItems();
    if (!items || items->GetCount() < 1) return;
    FList->SetFlat(IsFlat());
    FList->SetColor(GetColor());
    FList->GetFont()->Assign(GetFont());
    FList->GetItems()->Clear();
    // The frame height is measured on the empty list sized to 64x64: 64 minus its client height.
    FList->SetBounds(FList->GetLeft(), FList->GetTop(), 64, 64);
    const Integer frameHeight = 64 - FList->GetClientHeight();
    FList->GetItems()->Assign(items);
    // With 20 items, 8 DropDownRows, item height 11 and a 4-pixel frame, the list is 92 pixels
    // high.
    const Integer rows = std::max(0, std::min(items->GetCount(), GetDropDownRows()));
    FList->SetBounds(FList->GetLeft(), FList->GetTop(), GetWidth(), rows * FList->GetItemHeight() + frameHeight);
    const std::string shown = GetDisplayText();
    // An empty display text marks no row.
    FList->SetItemIndex(shown.empty() ? -1 : FindItemIgnoringCase(items, shown));
    TCanvas* canvas = FList->GetCanvas();
    canvas->SetFont(FList->GetFont());
    Integer widest = 0;
    for (Integer i = 0; i < items->GetCount(); ++i) widest = std::max(widest, canvas->TextWidth(items->Get(i)));
    // The list is widened to the widest item's text plus its non-client width.
    if (widest > FList->GetClientWidth()) FList->SetWidth(widest + (FList->GetWidth() - FList->GetClientWidth()));
    PlaceDropDownWindow(FList);
    // The list is shown and made topmost without being activated, so the focus stays in the
    // editor.
    ShowWindow(FList, SW_SHOWNA);
    SetWindowPos(FList, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetDroppedDown(true);
    Invalidate();
}

void TgxInplacePickEdit::CloseUp(bool Accept) {
    if (!GetDroppedDown()) return;
    FSearching = false;
    FSearchText.clear();
    // Any window holding the mouse capture is told to cancel its mode before the list hides.
    if (HWND capture = GetCapture()) capture->Perform(WM_CANCELMODE, 0, 0);
    ShowWindow(FList, SW_HIDE);
    SetDroppedDown(false);
    Invalidate();
    // The value is the selected row, or the masked text when no row is selected. DoCloseUp gets it
    // before anything is written, and only an accepted close up with CanModify writes the text and
    // the value.
    Variant value(GetMaskedText());
    const Integer selected = FList->GetItemIndex();
    if (selected >= 0) value = Variant(FList->GetItems()->Get(selected));
    DoCloseUp(value, Accept);
    if (Accept && CanModify()) {
        SetMaskedText(VarToStr(value));
        SetValue(value);
    }
}
