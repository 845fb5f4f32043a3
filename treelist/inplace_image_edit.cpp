/*
 * The image editor paints its value itself as an image and a description beside a drop-down
 * button, and its values are chosen from a popup image list. DropDown fills that list from the
 * values, image indexes and descriptions, then sizes it and shows it topmost without activating
 * it. CloseUp hides the list and writes the selected item's value back. Items line up with values
 * by position, so the list's selected index is also the index of the value.
 */
#include <algorithm>

#include "framework/formatting.h"
#include "framework/sysutils.h"
#include "framework/system_metrics.h"
#include "framework/windows_gdi.h"
#include "treelist/inplace_list_edits.h"
#include "treelist/tree_list_draw.h"

TgxInplaceImageEdit::TgxInplaceImageEdit(TComponent* AOwner)
    : TgxInplaceDropDownEdit(AOwner), FList(new TgxPopupImageListBox(this)) {
    FList->OnMouseUp = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
        PopupMouseUp(Sender, Button, Shift, X, Y);
    };
    SetClickAnywhere(true);
    // No edit control and no caret: the editor paints the value itself.
    SetPlainWindow(true);
}

void TgxInplaceImageEdit::GetButtonRect(TRect& R) {
    R = GetClientRect();
    // The button is one vertical scroll bar wide at the right edge: with a client area 100 wide
    // and a scroll bar of 17, it covers 83 to 100.
    R.Left = R.Right - GetSystemMetrics(SM_CXVSCROLL);
}

void TgxInplaceImageEdit::AdjustEditArea() { SetWidth(CalcWidthForButton(GetSystemMetrics(SM_CXVSCROLL))); }

void TgxInplaceImageEdit::LoadContainerSettings() {
    TgxInplaceDropDownEdit::LoadContainerSettings();
    SetColor(GetContainerEditColor());
    FList->SetColor(GetColor());
    FList->GetFont()->Assign(GetFont());
    TCustomImageList* large = GetLargeImages();
    // The list prefers the large images, while PaintWindow draws the editor's own value with
    // GetImages.
    FList->SetImages(large ? large : GetImages());
    FList->SetMultiLines(GetMultiLineText());
}

void TgxInplaceImageEdit::KeyDown(Word& Key, TShiftState Shift) {
    // The key is not consumed here, so the drop-down editor still handles Left and Right after the
    // neighbouring column is asked for focus.
    if (Key == VK_LEFT || Key == VK_RIGHT) FocusNeighbourColumn(Key == VK_LEFT);
    TgxInplaceDropDownEdit::KeyDown(Key, Shift);
}

void TgxInplaceImageEdit::FillList() {
    TStrings* values = GetValues();
    TStrings* indexes = GetImageIndexes();
    TStrings* descriptions = GetDescriptions();
    TStrings* items = FList->GetItems();
    const bool defaultImages = GetDefaultImages();
    items->BeginUpdate();
    try {
        items->Clear();
        for (Integer i = 0; i < values->GetCount(); ++i) {
            Integer image = i;
            // Without default images, the index is parsed from the matching entry; a missing or
            // unreadable entry gives -1.
            if (!defaultImages) image = indexes && i < indexes->GetCount() ? StrToIntDef(indexes->Get(i), -1) : -1;
            // Any negative index, including the -1 from a missing entry, is stored as -2.
            if (image < 0) image = -2;
            const std::string text = descriptions && i < descriptions->GetCount() ? descriptions->Get(i) : std::string();
            // The image index travels in the item's object pointer, cast through intptr_t.
            items->AddObject(text, reinterpret_cast<TObject*>(intptr_t(image)));
        }
    } catch (...) {
        items->EndUpdate();
        throw;
    }
    items->EndUpdate();
    // The editor's text is matched case-insensitively against the values; with no match, the
    // previous item index stays.
    const Integer selected = FindItemIgnoringCase(values, GetMaskedText());
    if (selected >= 0) FList->SetItemIndex(selected);
    // Rows are clamped to the item count: 3 items with 7 drop-down rows give 3 rows, and 12 items
    // give 7.
    const Integer rows = std::max(0, std::min(items->GetCount(), GetDropDownRows()));
    FList->SetClientHeight(rows * FList->GetMeasuredHeight());
    Integer width = GetListWidth();
    // A width of 0 means fit the content: the widest text (at least 10) plus the image width plus
    // 4. For example, 16-pixel images and an 80-pixel text give 100. Without image lists, the row
    // height stands in for the image width.
    if (width == 0) {
        TCanvas* canvas = FList->GetCanvas();
        canvas->SetFont(FList->GetFont());
        Integer widest = 10;
        for (Integer i = 0; i < items->GetCount(); ++i) widest = std::max(widest, canvas->TextWidth(items->Get(i)));
        TCustomImageList* large = GetLargeImages();
        TCustomImageList* images = GetImages();
        const Integer imageWidth =
            large ? large->GetWidth() : images ? images->GetWidth() : FList->GetMeasuredHeight();
        width = imageWidth + widest + 4;
    }
    FList->SetClientWidth(width);
    // The list is never narrower than the editor.
    if (FList->GetWidth() < GetWidth()) FList->SetWidth(GetWidth());
}

void TgxInplaceImageEdit::DropDown() {
    TStrings* values = GetValues();
    // Nothing drops down when the editor is read-only, already dropped down, or has no values.
    if (GetReadOnly() || GetDroppedDown() || !values || values->GetCount() == 0) return;
    DoButtonClick();
    SetDropDownWindow(FList);
    FList->SetFlat(IsFlat());
    FillList();
    PlaceDropDownWindow(FList);
    // SW_SHOWNA and SWP_NOACTIVATE keep the activation, and so the keyboard focus, on the editor.
    ShowWindow(FList, SW_SHOWNA);
    SetWindowPos(FList, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetDroppedDown(true);
    Invalidate();
}

void TgxInplaceImageEdit::CloseUp(bool Accept) {
    if (!GetDroppedDown()) return;
    // Any mouse capture, such as one left over from a press on the list, is cancelled before the
    // list hides.
    if (HWND capture = GetCapture()) capture->Perform(WM_CANCELMODE, 0, 0);
    ShowWindow(FList, SW_HIDE);
    SetDroppedDown(false);
    Invalidate();
    TStrings* values = GetValues();
    const Integer selected = FList->GetItemIndex();
    // With no valid selection, the editor returns without calling DoCloseUp.
    if (!values || selected < 0 || selected >= values->GetCount()) return;
    std::string value = values->Get(selected);
    // DoCloseUp may change the value or clear Accept; the text is written only when Accept still
    // holds and the editor can modify and is writable.
    DoCloseUp(value, Accept);
    if (Accept && CanModify() && !GetReadOnly()) SetMaskedText(value);
}

void TgxInplaceImageEdit::PaintWindow(TCanvas* DC) {
    TRect button;
    GetButtonRect(button);
    TRect area = GetClientRect();
    area.Right = button.Left;
    if (area.Width() > 0 && area.Height() > 0) {
        // Drawn off the screen, then copied.
        TBitmap buffer;
        buffer.SetSize(area.Width(), area.Height());
        TCanvas* c = buffer.GetCanvas();
        TRect r{0, 0, area.Width(), area.Height()};
        c->GetBrush()->SetColor(FList->GetColor());
        c->GetBrush()->SetStyle(bsSolid);
        c->FillRect(r);
        InflateRect(&r, -1, -1);
        TCustomImageList* images = GetImages();
        const Integer imageWidth = images ? images->GetWidth() : r.Height();
        const bool described = GetShowDescription();
        TRect imageBox = r, textBox = r;
        // With a description and images, the image sits at the left and the text follows it;
        // without images, the text fills r. Without a description, only a centred image box is
        // used.
        if (described) {
            if (images) {
                imageBox.Left = r.Left + 1;
                imageBox.Right = imageBox.Left + imageWidth;
                textBox.Left = r.Left + imageWidth + 2;
            }
        } else {
            imageBox.Left = r.Left + (r.Width() - imageWidth) / 2;
            imageBox.Right = imageBox.Left + imageWidth;
            textBox = imageBox;
        }
        Integer image = -1, description = -1;
        const std::string text = GetMaskedText();
        GetValueImageInfo(text, image, description);
        // The image is drawn only when its index is within the image list.
        if (images && image >= 0 && image < images->GetCount()) DrawImageCentered(c, imageBox, images, image);
        if (described) {
            TStrings* descriptions = GetDescriptions();
            // When the value has no valid description index, the raw text is shown instead.
            const std::string shown = descriptions && description >= 0 && description < descriptions->GetCount()
                                          ? descriptions->Get(description)
                                          : text;
            InflateRect(&textBox, -1, -1);
            OffsetRect(&textBox, 0, -1);
            c->GetBrush()->SetStyle(bsClear);
            c->SetFont(FList->GetFont());
            UINT format = DT_EXPANDTABS | DT_NOPREFIX | DT_END_ELLIPSIS;
            if (GetMultiLineText()) {
                textBox.Left += 1;
                format |= DT_WORDBREAK;
            } else {
                format |= DT_SINGLELINE | DT_VCENTER;
            }
            DrawText(c->GetHandle(), shown, &textBox, format);
        }
        BitBlt(DC->GetHandle(), area.Left, area.Top, area.Width(), area.Height(), c->GetHandle(), 0, 0, SRCCOPY);
    }
    // The button is drawn straight onto DC, outside the buffered area.
    DrawEditButton(DC, button, ebsDown, IsButtonDown(), nullptr);
}

void TgxInplaceImageEdit::WMGetDlgCode(TMessage& Message) {
    TgxInplaceDropDownEdit::WMGetDlgCode(Message);
    // Asking for arrows and all keys keeps dialog navigation from taking them, so KeyDown sees
    // Left, Right and the list keys.
    Message.Result |= DLGC_WANTARROWS | DLGC_WANTALLKEYS;
}

// The background is reported as erased because PaintWindow covers the whole client area itself.
void TgxInplaceImageEdit::WMEraseBkgnd(TMessage& Message) { Message.Result = 1; }
