#pragma once
// The in-place editors of single values without a drop-down window:
//
// TgxInplaceCheckEdit: a check box the editor paints itself, its state read from the cell text;
// Space and clicks toggle it.
// TgxInplaceSpinEdit: an integer or floating-point number with up and down buttons, arrow-key
// spinning, a repeating press, a character filter and bounds.
// TgxInplaceTimeEdit: a time of day "hh:nn:ss" that spins the hour, minute or second under the
// caret and never wraps past midnight.
// TgxInplaceCurrencyEdit: a number with at most so many decimals, within bounds.
// TgxInplaceHyperLinkEdit: a text shown as a link that the desktop opens.
//
// Their settings come from overridable operations with defaults; the grid's columns answer them.

#include <string>

#include "framework/graphics.h"
#include "treelist/inplace_text_edit.h"

// The three states of a check cell.
enum TgxCheckBoxState { gcbsUnchecked, gcbsChecked, gcbsGrayed };
// How a check cell whose state is grayed (a null value) shows.
enum TgxShowNullFieldStyle { nsUnchecked, nsInactive, nsGrayedChecked };

// The size of the system's check box: a quarter of the width and a third of the height of the
// system bitmap OBM_CHECKBOXES.
TPoint CheckBoxSize();
// The DrawFrameControl state of a check box in State, shown with NullStyle when grayed.
UINT CheckBoxFrameState(TgxCheckBoxState State, TgxShowNullFieldStyle NullStyle, bool Pressed, bool Border3D);
// A check box of State (CheckBoxFrameState) in the square Box: the frame control filling it with
// Border3D, else the system check box's size centred in it, flat, with a shadow-coloured frame.
void DrawCheckBoxInSquare(HDC DC, const TRect& Box, UINT State, bool Border3D);

// The hand cursor a link shows (cursor slot -1125, the resource "GX_HANDPOINT").
constexpr TCursor crGxHandPoint = -1125;

class TgxInplaceCheckEdit : public TgxInplaceEdit {
    LUMORA_CLASS(TgxInplaceCheckEdit, TgxInplaceEdit)
public:
    explicit TgxInplaceCheckEdit(TComponent* AOwner);

    bool IsPressed() const { return FPressed; }

    // -- new virtual operations
    virtual TColor GetBackgroundColor() { return GetColor(); }
    virtual TgxCheckBoxState GetStateFromText(const std::string& /*Text*/) { return gcbsGrayed; }
    virtual bool GetBorder3D() { return false; }
    virtual TgxShowNullFieldStyle GetShowNullFieldStyle() { return nsGrayedChecked; }
    // Left (Backward) and Right.
    virtual void FocusNeighbourColumn(bool /*Backward*/) {}
    virtual void Toggle() {}

    bool GetReadOnly() override { return FReadOnly; }
    void SetReadOnly(bool Value) override { FReadOnly = Value; }
    // The base's, then the container's text.
    void LoadContainerSettings() override;
    // The click that opened the editor toggles.
    void DoImmediateClick() override { Toggle(); }

protected:
    void PaintWindow(TCanvas* DC) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyUp(Word& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void WMGetDlgCode(TMessage& Message) override;
    void WMEraseBkgnd(TMessage& Message) override;
    void WMCancelMode(TMessage& Message) override;

private:
    void SetPressed(bool Value);
    void StopTracking();

    bool FReadOnly = false;
    bool FTracking = false;
    bool FPressed = false;
};

class TgxInplaceSpinEdit : public TgxInplaceMaskEdit {
    LUMORA_CLASS(TgxInplaceSpinEdit, TgxInplaceMaskEdit)
public:
    explicit TgxInplaceSpinEdit(TComponent* AOwner);
    ~TgxInplaceSpinEdit() override;

    // 0 integer, 1 floating point.
    Integer GetCurrentValueType() const { return FValueType; }
    bool IsUpPressed() const { return FUpPressed; }
    bool IsDownPressed() const { return FDownPressed; }
    // The interval of the repeat timer running now (0: none).
    UINT GetRepeatInterval() const { return FRepeatInterval; }

    // -- new virtual operations
    // Control characters, signs, digits, and the decimal separator for floating point; nothing
    // typed without EditorEnabled.
    virtual bool IsValidChar(Char Key);
    // The text as a number; the minimum when it does not read.
    virtual Extended GetValue();
    // Clamped into the bounds (equal bounds: none), written in the general format (floating
    // point, 15 digits) or rounded halves to even (integer).
    virtual void SetValue(Extended Value);
    virtual bool GetEditorEnabled() { return true; }
    virtual Integer GetValueType() { return 0; }
    virtual Extended GetIncrement() { return 1.0L; }
    virtual Extended GetMinValue() { return 0; }
    virtual Extended GetMaxValue() { return 0; }
    // Up and Down spin only with Ctrl.
    virtual bool GetUseCtrlIncrement() { return false; }

    void GetButtonRect(TRect& R) override;
    bool IsPointOnButton(TPoint P) override;
    void AdjustEditArea() override;
    void LoadContainerSettings() override;
    bool NeedsValidation() override { return false; }
    void GetMaskFromContainer(std::string& Mask) override { Mask.clear(); }
    void ValidateEdit() override;

protected:
    // One step up or down: a beep when read-only.
    void Step(bool Up);
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyUp(Word& Key, TShiftState Shift) override;
    void KeyPress(Char& Key) override;
    void WndProc(TMessage& Message) override;
    TRect GetPaintOverRect() override;
    void PaintOver(TCanvas* Canvas) override;
    void WMLButtonDown(TMessage& Message) override;
    void WMMouseMove(TMessage& Message) override;
    void WMLButtonUp(TMessage& Message) override;
    void WMCancelMode(TMessage& Message) override;
    void WMSetCursor(TMessage& Message) override;
    void WMTimer(TMessage& Message) override;

private:
    void SetButtonsPressed(bool Up, bool Down);
    void StartRepeat(UINT Interval);
    void StopTracking();

    Integer FValueType = 0;
    Integer FButtonWidth = 0;
    bool FTracking = false;
    bool FUpPressed = false;
    bool FDownPressed = false;
    // 0 none, 1 up, 2 down.
    Integer FTrackedButton = 0;
    UINT FRepeatInterval = 0;
};

class TgxInplaceTimeEdit : public TgxInplaceSpinEdit {
    LUMORA_CLASS(TgxInplaceTimeEdit, TgxInplaceSpinEdit)
public:
    explicit TgxInplaceTimeEdit(TComponent* AOwner);

    // 'H', 'N' or 'S': the part of "hh:nn:ss" under the caret.
    char GetCurrentPart();

    // At the caret only the digits the part can take (Backspace too is refused there).
    bool IsValidChar(Char Key) override;
    // One hour, minute or second, by the part under the caret.
    Extended GetIncrement() override;
    // The text as a time; 0 when it does not read.
    Extended GetValue() override;
    // Only a time from 00:00:00 to 23:59:59 (whole milliseconds compared): shown as "hh:nn:ss"
    // with one digit of the caret's part selected; anything else changes nothing.
    void SetValue(Extended Value) override;
    void GetMaskFromContainer(std::string& Mask) override { Mask = "00:00:00;1;0"; }
    // The caret stays where it is.
    void SelectAll() override {}

protected:
    void KeyDown(Word& Key, TShiftState Shift) override;
};

class TgxInplaceCurrencyEdit : public TgxInplaceTextEdit {
    LUMORA_CLASS(TgxInplaceCurrencyEdit, TgxInplaceTextEdit)
public:
    explicit TgxInplaceCurrencyEdit(TComponent* AOwner) : TgxInplaceTextEdit(AOwner) {}

    // -- new virtual operations
    // Whether the text with Key typed at the caret (over the selection) is still a number with at
    // most DecimalPlaces decimals ("-" alone starts one).
    virtual bool IsValidChar(Char Key);
    virtual Integer GetDecimalPlaces() { return 2; }
    virtual Extended GetMinValue() { return 0; }
    virtual Extended GetMaxValue() { return 0; }

    // Always: the text as a number (the minimum when it does not read), clamped into the bounds
    // when they differ, written in the general format with 15 digits.
    void ValidateEdit() override;

protected:
    void KeyPress(Char& Key) override;
    void WndProc(TMessage& Message) override;
};

class TgxInplaceHyperLinkEdit : public TgxInplaceTextEdit {
    LUMORA_CLASS(TgxInplaceHyperLinkEdit, TgxInplaceTextEdit)
public:
    explicit TgxInplaceHyperLinkEdit(TComponent* AOwner);

    // -- new virtual operations
    // Opens the text (trimmed, when not empty) with the desktop's opener, as one argument.
    virtual void Start();
    virtual TColor GetEditFontColor() { return TColor(0xFF0000); }
    virtual TColor GetEditBackgroundColor() { return TColor(0xFFFFFF); }
    // A click that opens the editor starts the link.
    virtual bool GetSingleClick() { return false; }
    virtual TShortCut GetStartKey();

    void LoadContainerSettings() override;
    void SelectAll() override {}
    void DoImmediateClick() override;

protected:
    void KeyDown(Word& Key, TShiftState Shift) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void WMSetCursor(TMessage& Message) override;
};
