// The lookup editor and the blob editor's cell, the blob icons and the blob helpers.

#include "dbgrid/db_edit_popup.h"

#include <algorithm>
#include <memory>

#include "framework/dataset.h"
#include "framework/exceptions.h"
#include "framework/menus.h"
#include "framework/stream.h"
#include "framework/sysutils.h"
#include "framework/windows_gdi.h"

// ---- icons and helpers ------------------------------------------------------------------------------

TCustomImageList* BlobIcons() {
    // The list is built once, on the first call, and kept for the rest of the process; every icon
    // takes the width and height of the first resource alone.
    static TCustomImageList* icons = [] {
        static const char* const names[] = {"GXINPLACE_BLOB_NULL", "GXINPLACE_BLOB", "GXINPLACE_MEMO_NULL",
                                            "GXINPLACE_MEMO",      "GXINPLACE_PICT_NULL", "GXINPLACE_PICT",
                                            "GXINPLACE_OLE_NULL",  "GXINPLACE_OLE"};
        TBitmap bitmap;
        bitmap.LoadFromResourceName(HInstance, names[0]);
        auto* list = new TImageList(nullptr);
        list->SetWidth(bitmap.GetWidth());
        list->SetHeight(bitmap.GetHeight());
        // Adding in the order of names makes each name's position its image index, so each kind's
        // null icon sits one index below its valued icon.
        for (const char* name : names) {
            bitmap.LoadFromResourceName(HInstance, name);
            list->AddMasked(&bitmap, TColor(0x008080));
        }
        return list;
    }();
    return icons;
}

// Gives the icon for a field that has a value: a missing field or an unlisted type falls to 1. For
// example, ftGraphic gives 5, and GetBlobImageIndex turns a null one into 4.
Integer GetBlobIconIndex(TField* Field) {
    if (!Field) return 1;
    switch (Field->GetDataType()) {
        case ftMemo:
        case ftFmtMemo: return 3;
        case ftGraphic: return 5;
        case ftParadoxOle:
        case ftDBaseOle: return 7;
        default: return 1;
    }
}

void SaveGraphicToBlobField(TGraphic* Graphic, TField* Field) {
    // A null graphic or a field that is not a TBlobField returns without creating a stream.
    if (!Graphic || !dynamic_cast<TBlobField*>(Field)) return;
    // The unique_ptr frees the stream when the function leaves, including when SaveToStream
    // throws.
    std::unique_ptr<TStream> stream(Field->GetDataSet()->CreateBlobStream(Field, bmWrite));
    Graphic->SaveToStream(stream.get());
}

// ---- the lookup editor ------------------------------------------------------------------------------

void TPopupDBLookupListBox::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    // The base class handles the release first. The owning drop-down editor then closes, accepting
    // only when the point lies inside the list's own bounds, so a release outside cancels.
    TPopupDataList::MouseUp(Button, Shift, X, Y);
    if (auto* editor = dynamic_cast<TgxInplaceDropDownEdit*>(GetOwner()))
        editor->CloseUp(X >= 0 && X < GetWidth() && Y >= 0 && Y < GetHeight());
}

// The data source has no owner and is freed in the destructor; the list is created with the editor
// as its owner.
TgxInplaceLookupEdit::TgxInplaceLookupEdit(TComponent* AOwner)
    : TgxInplaceDropDownEdit(AOwner), FListSource(new TDataSource(nullptr)), FList(new TPopupDBLookupListBox(this)) {
    SetDropDownWindow(FList);
    SetEditWhileDropped(true);
}

// The text is ignored. An open list is moved to the key field's current value, so a key written by
// Search shows as the list's selection.
void TgxInplaceLookupEdit::UpdatePopupSelection(const std::string& /*Text*/) {
    TField* key = KeyField();
    if (GetDroppedDown() && key) FList->SetKeyValue(key->GetAsVariant());
}

// The list is unbound before the source it was bound to is freed.
TgxInplaceLookupEdit::~TgxInplaceLookupEdit() {
    FList->Unbind();
    FListSource->Free();
}

void TgxInplaceLookupEdit::DropDown() {
    TField* field = LookupField();
    // Nothing happens while read-only, while already open, or when the configured field is not a
    // lookup field.
    if (GetReadOnly() || GetDroppedDown() || !field) return;
    DoButtonClick();
    const Integer width = GetListWidth();
    // A list width of 0 falls back to the editor's width.
    FList->SetWidth(width != 0 ? width : GetWidth());
    FList->SetFlat(IsFlat());
    FList->SetColor(GetColor());
    FList->GetFont()->Assign(GetFont());
    FList->SetRowCount(GetDropDownRows());
    // If binding throws, the list and source are left unbound so the next DropDown starts from the
    // same state, and the exception propagates.
    try {
        FListSource->SetDataSet(field->GetLookupDataSet());
        FList->SetListSource(FListSource);
        FList->SetKeyField(field->GetLookupKeyFields());
        const std::string listField = GetListFieldName();
        // With no list field name, index 0 and the lookup field's result field are used; otherwise
        // both configured values are used.
        FList->SetListFieldIndex(listField.empty() ? 0 : GetListFieldIndex());
        FList->SetListField(listField.empty() ? field->GetLookupResultField() : listField);
    } catch (...) {
        FList->Unbind();
        FListSource->SetDataSet(nullptr);
        throw;
    }
    TField* key = KeyField();
    // The list starts on the current key, or on Null when the key field cannot be found.
    FList->SetKeyValue(key ? key->GetAsVariant() : Variant::Null());
    SetDropDownWindow(FList);
    PlaceDropDownWindow(FList);
    // SW_SHOWNOACTIVATE keeps focus in the editor, so typing goes on while the list is open.
    ShowWindow(FList, SW_SHOWNOACTIVATE);
    SetDroppedDown(true);
    Invalidate();
}

void TgxInplaceLookupEdit::CloseUp(bool Accept) {
    // Closing an editor that is already closed does nothing.
    if (!GetDroppedDown()) return;
    EndSearch();
    if (GetCapture()) ReleaseCapture();
    ShowWindow(FList, SW_HIDE);
    SetDroppedDown(false);
    // The key is taken before the list is unbound and its source cleared.
    Variant key = FList->GetKeyValue();
    FList->Unbind();
    FListSource->SetDataSet(nullptr);
    Invalidate();
    // DoCloseUp receives the key and Accept by reference and may change either before anything is
    // written.
    DoCloseUp(key, Accept);
    if (!Accept) return;
    // Only an accepted close writes the key. The editor's text is then refreshed from the lookup
    // field when it differs.
    SetLookupValue(key);
    if (TField* field = LookupField(); field && field->GetText() != GetMaskedText()) SetMaskedText(field->GetText());
}

TField* TgxInplaceLookupEdit::LookupField() {
    TField* field = GetLookupField();
    // A configured field that is not marked as a lookup gives null, which disables dropping down,
    // searching and clearing.
    return field && field->GetLookup() ? field : nullptr;
}

TField* TgxInplaceLookupEdit::KeyField() {
    TField* field = LookupField();
    // FindField looks the key field names up in the lookup field's own dataset and gives null when
    // none matches.
    return field && field->GetDataSet() ? field->GetDataSet()->FindField(field->GetKeyFields()) : nullptr;
}

// A missing or unmodifiable key field is left alone. The value-writing flag is reset also when
// Edit or the assignment throws.
void TgxInplaceLookupEdit::SetLookupValue(const Variant& Key) {
    TField* key = KeyField();
    if (!key || !key->GetCanModify()) return;
    SetValueWriting(true);
    try {
        key->GetDataSet()->Edit();
        if (Key.IsNull())
            key->Clear();
        else
            key->SetAsVariant(Key);
    } catch (...) {
        SetValueWriting(false);
        throw;
    }
    SetValueWriting(false);
}

void TgxInplaceLookupEdit::ClearValue() {
    TField* field = LookupField();
    if (!field) return;
    SetLookupValue(Variant::Null());
    // After clearing, the display text is shown fully selected, so the next typed character
    // replaces it.
    SetMaskedText(field->GetDisplayText());
    EndSearch();
    SetSelStart(0);
    SetSelLength(Utf8Length(GetText()));
}

void TgxInplaceLookupEdit::LoadContainerSettings() {
    TgxInplaceDropDownEdit::LoadContainerSettings();
    // A reload that happens while Search handles a key leaves the search alone; any other reload
    // ends it.
    if (!FInKeyPress) EndSearch();
}

void TgxInplaceLookupEdit::KeyDown(Word& Key, TShiftState Shift) {
    // Escape ends the search but still reaches the base class.
    if (Key == VK_ESCAPE) EndSearch();
    const TShortCut clear = GetClearKey();
    // When a clear shortcut is set and the editor is writable, the shortcut clears the value and
    // is swallowed.
    if (clear != 0 && ShortCut(Key, Shift) == clear && !GetReadOnly()) {
        ClearValue();
        Key = 0;
        return;
    }
    TgxInplaceDropDownEdit::KeyDown(Key, Shift);
}

void TgxInplaceLookupEdit::KeyPress(Char& Key) {
    // Read-only swallows every character; with no lookup field, keys go to the base editor
    // unchanged.
    if (GetReadOnly() || !LookupField()) {
        if (GetReadOnly()) Key = 0;
        TgxInplaceDropDownEdit::KeyPress(Key);
        return;
    }
    // FInKeyPress is true only while Search runs and is reset on both normal and exceptional exit;
    // the key is then consumed.
    FInKeyPress = true;
    try {
        Search(Key);
    } catch (...) {
        FInKeyPress = false;
        throw;
    }
    FInKeyPress = false;
    Key = 0;
}

void TgxInplaceLookupEdit::Search(Char Key) {
    TField* field = LookupField();
    const Integer searched = Utf8Length(FSearchText);
    // Backspace while searching drops the last code point and reselects the untyped tail. For
    // example, search "abc" with text "abcde" becomes "ab", with selection start 2 and length 3.
    if (Key == 8 && FSearching) {
        std::u32string search = Utf8ToCodePoints(FSearchText);
        if (!search.empty()) search.pop_back();
        FSearchText = CodePointsToUtf8(search);
        SetSelStart(Integer(search.size()));
        SetSelLength(std::max(0, Utf8Length(GetText()) - Integer(search.size())));
        return;
    }
    // Other control characters are ignored.
    if (Key < 32) return;
    TDataSet* lookup = field->GetLookupDataSet();
    TField* result = lookup ? lookup->FindField(field->GetLookupResultField()) : nullptr;
    if (!result) return;
    const std::string before = FSearchText;
    // A new search starts from this character alone; an ongoing search appends it.
    FSearchText = (FSearching ? FSearchText : std::string()) + CharToUtf8(Key);
    const bool wasSearching = FSearching;
    FSearching = true;
    SetMaskedText(FSearchText);
    bool found = false;
    try {
        // The match is a case-insensitive prefix match on the result field, and an Exception from
        // Locate counts as not found.
        found = lookup->Locate(field->GetLookupResultField(), Variant(GetMaskedText()),
                               TLocateOptions{loCaseInsensitive, loPartialKey});
    } catch (const Exception&) {
        found = false;
    }
    // Shows the result field's text with the typed prefix unselected. For example, search "ab"
    // finding "Abbey" gives selection start 2 and length 3.
    auto showFound = [&] {
        SetMaskedText(result->GetDisplayText());
        const Integer typed = Utf8Length(FSearchText);
        SetSelStart(typed);
        SetSelLength(std::max(0, Utf8Length(GetText()) - typed));
    };
    if (found) {
        // On a hit, the row's key is written into the key field.
        if (TField* key = lookup->FindField(field->GetLookupKeyFields())) SetLookupValue(key->GetAsVariant());
        showFound();
    } else if (GetImmediateDropDown() && wasSearching && searched + 1 > 1) {
        // The character that failed is taken back.
        FSearchText = before;
        // This happens only with immediate drop-down and at least one earlier character in an
        // ongoing search. The restored prefix is redisplayed against the result field's current
        // row.
        showFound();
    } else {
        // Otherwise the search ends, the field's own text returns and the list opens for picking.
        EndSearch();
        SetMaskedText(field->GetText());
        if (!GetDroppedDown()) DropDown();
    }
    // With immediate drop-down, any character that reaches this point leaves the list open.
    if (GetImmediateDropDown() && !GetDroppedDown()) DropDown();
}

// ---- the blob editor's cell -------------------------------------------------------------------------

TgxInplaceBlobEdit::TgxInplaceBlobEdit(TComponent* AOwner) : TgxInplaceDropDownEdit(AOwner) {
    SetPlainWindow(true);
}

Integer TgxInplaceBlobEdit::GetBlobImageIndex() {
    TField* field = GetBlobField();
    if (!field) return 1;
    const Integer index = GetBlobIconIndex(field);
    // For example, a null memo in an open dataset gives 3 - 1 = 2; with a closed dataset the
    // valued icon shows.
    return field->GetDataSet() && field->GetDataSet()->GetActive() && field->GetIsNull() ? index - 1 : index;
}

std::string TgxInplaceBlobEdit::GetBlobText() {
    TField* field = GetBlobField();
    if (!field) return {};
    // Only Exception-derived errors give the empty text; other exceptions pass through.
    try {
        return field->GetText();
    } catch (const Exception&) {
        return {};
    }
}

// Draws into an off-screen bitmap covering the area left of the button, then copies it in one
// BitBlt.
void TgxInplaceBlobEdit::PaintWindow(TCanvas* DC) {
    TRect button;
    GetButtonRect(button);
    TRect area = GetClientRect();
    // A negative button Left means no button, so the whole client area is drawn.
    if (button.Left >= 0) area.Right = button.Left;
    if (area.Width() > 0 && area.Height() > 0) {
        TBitmap buffer;
        buffer.SetSize(area.Width(), area.Height());
        TCanvas* c = buffer.GetCanvas();
        TRect r{0, 0, area.Width(), area.Height()};
        c->GetBrush()->SetColor(GetColor());
        c->GetBrush()->SetStyle(bsSolid);
        c->FillRect(r);
        InflateRect(&r, -1, -1);
        const TgxBlobPaintStyle style = GetBlobPaintStyle();
        // Icon style centres the icon in the one-pixel inset; bpsText draws the field's text, and
        // any other style draws the editor's own text.
        if (style == bpsIcon) {
            TCustomImageList* icons = BlobIcons();
            const Integer index = GetBlobImageIndex();
            // An index past the icons draws nothing.
            if (index >= 0 && index < icons->GetCount())
                icons->Draw(c, (r.Left + r.Right - icons->GetWidth()) / 2, (r.Top + r.Bottom - icons->GetHeight()) / 2,
                            index);
        } else {
            c->GetBrush()->SetStyle(bsClear);
            c->SetFont(GetFont());
            DrawText(c->GetHandle(), style == bpsText ? GetBlobText() : GetText(), &r,
                     DT_EXPANDTABS | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        BitBlt(DC->GetHandle(), area.Left, area.Top, area.Width(), area.Height(), c->GetHandle(), 0, 0, SRCCOPY);
    }
    if (button.Left >= 0) DrawEditButton(DC, button, ebsDown, IsButtonDown(), nullptr);
}

void TgxInplaceBlobEdit::KeyDown(Word& Key, TShiftState Shift) {
    // Left and Right move to the neighbouring column, and Delete is swallowed, so neither reaches
    // the base editor.
    if (Key == VK_LEFT || Key == VK_RIGHT) {
        FocusAdjacentColumn(Key == VK_LEFT);
        Key = 0;
        return;
    }
    if (Key == VK_DELETE) {
        Key = 0;
        return;
    }
    TgxInplaceDropDownEdit::KeyDown(Key, Shift);
}

void TgxInplaceBlobEdit::KeyPress(Char& Key) {
    // No character changes the cell itself.
    Key = 0;
}

void TgxInplaceBlobEdit::WMGetDlgCode(TMessage& Message) {
    TgxInplaceDropDownEdit::WMGetDlgCode(Message);
    // Asking for arrows and all keys makes them arrive at KeyDown instead of being taken for
    // dialog navigation.
    Message.Result |= DLGC_WANTARROWS | DLGC_WANTALLKEYS;
}

void TgxInplaceBlobEdit::WMEraseBkgnd(TMessage& Message) {
    // Returning 1 reports the background as erased; PaintWindow fills its area itself.
    Message.Result = 1;
}
