/*
 * Opens a calculator pad as the drop-down of a masked editor. DropDown creates the pad on first
 * use and reuses it after that, sets it up from the editor's settings on every open, places it
 * below the editor and shows it; the destructor frees it. LoadContainerSettings keeps the masked
 * text as loaded, so ResetEntryText can put that value back in the mask's format and mark the
 * editor modified. Drop-down keys open the pad straight from KeyDown because keyboard forwarding
 * is off.
 */
#include "framework/sysutils.h"
#include "treelist/inplace_popup_edits.h"

TgxInplaceCalcEdit::TgxInplaceCalcEdit(TComponent* AOwner) : TgxInplaceDropDownEdit(AOwner) {
    // The pad takes the keyboard itself.
    SetKeyboardForwarding(false);
}

TgxInplaceCalcEdit::~TgxInplaceCalcEdit() {
    if (FCalculator) FCalculator->Free();
}

void TgxInplaceCalcEdit::LoadContainerSettings() {
    TgxInplaceDropDownEdit::LoadContainerSettings();
    // Read after the base load, so the text reflects the loaded value and mask.
    FLoadedValue = GetMaskedText();
}

void TgxInplaceCalcEdit::ResetEntryText() {
    SetEntryText(CodePointsToUtf8(GetMask().Format(Utf8ToCodePoints(FLoadedValue))));
    SetModified(true);
}

void TgxInplaceCalcEdit::KeyDown(Word& Key, TShiftState Shift) {
    if (IsDropDownKey(Key, Shift)) {
        DropDown();
        Key = 0;
        return;
    }
    TgxInplaceDropDownEdit::KeyDown(Key, Shift);
}

void TgxInplaceCalcEdit::DropDown() {
    // Nothing happens when already open or read-only; DoButtonClick runs first, as every DropDown
    // calls it.
    if (GetDroppedDown() || GetReadOnly()) return;
    DoButtonClick();
    if (!FCalculator) FCalculator = new TgxPopupCalculator(nullptr);
    FCalculator->SetOwnerEdit(this);
    SetDropDownWindow(FCalculator);
    FCalculator->SetFlat(IsFlat());
    FCalculator->SetDropDownMode(true);
    FCalculator->SetQuickClose(GetQuickClose());
    FCalculator->SetEditor(this);
    FCalculator->GetFont()->Assign(GetFont());
    FCalculator->SetShowFocus(false);
    FCalculator->SetButtonStyle(GetButtonStyle());
    FCalculator->SetShowButtonFrame(GetShowButtonFrame());
    FCalculator->SetPrecision(GetPrecision());
    // A new layout also clears the memory and the pending operator.
    FCalculator->BuildLayout();
    // The window's frame decides the pad's size, which its place depends on.
    FCalculator->HandleNeeded();
    PlaceDropDownWindow(FCalculator);
    SetDroppedDown(true);
    FCalculator->ShowPopup();
}
