#pragma once
// The in-place editors with a button at their right edge.
//
// TgxInplaceButtonEdit: a masked editor with an edit button drawn inside its window (an
// ellipsis, a down arrow, a glyph, or none), a shortcut key that clicks it, and a button-only mode
// in which the editor is a plain window that is all button.
//
// TgxInplaceDropDownEdit: the base of the editors that drop a window down below the cell: the
// combo button, opening and closing the window by mouse and keys, and (with keyboard forwarding)
// handing keys to the open window. A press on the button dragged into the open window reaches it
// as a press there.
//
// Every setting is read through an overridable operation with a fixed default; descendants bound
// to a column answer them from the column.

#include "framework/graphics.h"
#include "treelist/inplace_text_edit.h"

enum TgxEditButtonStyle { ebsSimple, ebsEllipsis, ebsDown, ebsGlyph };
enum TgxPopupBorder { pbDefault, pbSingle, pbFrame3D };

// Posted by a drop-down editor to itself after its first show, to open the drop-down then.
constexpr Cardinal WM_GX_IMMEDIATEPOPUP = WM_APP + 103;

// Where a window of Size goes below an editor whose window covers Editor (screen coordinates),
// kept inside WorkArea: at the editor's bottom-left corner, moved left to end at the work area's
// right edge when it passes it (never left of the work area), and above the editor when it
// passes the work area's bottom.
TPoint PlaceBelowEditor(const TRect& Editor, TPoint Size, const TRect& WorkArea);

// Draws an edit button in R: the combo button (ebsDown) or a raised button with three dots
// (ebsEllipsis) or the top-left part of Glyph (ebsGlyph), pressed when Down.
void DrawEditButton(TCanvas* Canvas, const TRect& R, TgxEditButtonStyle Style, bool Down, TBitmap* Glyph);

// An editor's button under the mouse: while tracking, the mouse is the editor's and the button is
// down when the pointer is over it; it repaints when it goes up or down.
struct TgxEditButtonPress {
    bool Tracking = false;
    bool Down = false;
    void Start(TgxInplaceEdit* Editor);
    void SetDown(TgxInplaceEdit* Editor, bool Value);
    // The button comes up and the editor lets the mouse go.
    void Stop(TgxInplaceEdit* Editor);
};

class TgxInplaceButtonEdit : public TgxInplaceMaskEdit {
    LUMORA_CLASS(TgxInplaceButtonEdit, TgxInplaceMaskEdit)
public:
    explicit TgxInplaceButtonEdit(TComponent* AOwner);

    bool IsButtonOnly() const { return FButtonOnly; }
    TgxEditButtonStyle GetButtonStyle() const { return FButtonStyle; }
    Integer GetButtonWidth() const { return FButtonWidth; }
    bool IsButtonDown() const { return FPress.Down; }

    // -- new virtual operations
    // (X, Y) in the container's client coordinates: only while the container shows buttons
    // always, whether the point lies on the button.
    virtual bool IsButtonAt(Integer X, Integer Y);
    virtual TShortCut GetClickKey();
    virtual TgxEditButtonStyle GetEditButtonStyle() { return ebsEllipsis; }
    virtual TBitmap* GetGlyph() { return nullptr; }
    virtual void DoButtonClick() {}
    // No caret: the text cannot be typed into.
    virtual bool GetHideEditCursor() { return false; }
    virtual bool GetButtonOnly() { return false; }
    // Left (Backward) and Right in button-only mode.
    virtual void FocusNeighbourColumn(bool /*Backward*/) {}

    void LoadContainerSettings() override;
    bool IsEditWindow() override { return !FButtonOnly; }
    bool CanEditText() override { return !FButtonOnly; }
    void GetSel(Integer& Start, Integer& End) override;
    void GetButtonRect(TRect& R) override;
    bool IsPointOnButton(TPoint P) override;
    void MouseDownAt(Integer X, Integer Y) override;
    void AdjustEditArea() override;
    bool GetReadOnly() override { return FReadOnly; }
    void SetReadOnly(bool Value) override;

protected:
    bool HasButton() const { return FButtonStyle != ebsSimple; }

    void KeyDown(Word& Key, TShiftState Shift) override;
    TRect GetPaintOverRect() override;
    void PaintOver(TCanvas* Canvas) override;
    void PaintWindow(TCanvas* DC) override;
    void WMLButtonDown(TMessage& Message) override;
    void WMMouseMove(TMessage& Message) override;
    void WMLButtonUp(TMessage& Message) override;
    void WMCancelMode(TMessage& Message) override;
    void WMGetDlgCode(TMessage& Message) override;
    void WMSetCursor(TMessage& Message) override;

private:
    void SetButtonOnly(bool Value);

    bool FButtonOnly = false;
    Integer FButtonWidth = 0;
    TgxEditButtonStyle FButtonStyle = ebsEllipsis;
    TgxEditButtonPress FPress;
    bool FReadOnly = false;
};

class TgxInplaceDropDownEdit : public TgxInplaceMaskEdit {
    LUMORA_CLASS(TgxInplaceDropDownEdit, TgxInplaceMaskEdit)
public:
    explicit TgxInplaceDropDownEdit(TComponent* AOwner);

    TWinControl* GetDropDownWindow() const { return FDropDownWindow; }
    bool GetDroppedDown() const { return FDroppedDown; }
    bool IsButtonDown() const { return FPress.Down; }
    Integer GetButtonWidth() const { return FButtonWidth; }

    // -- new virtual operations
    // Alt+Up, Alt+Down and F4 open or (accepting) close; Enter and Esc close an open drop-down.
    virtual void DropDownKeyDown(Word& Key, TShiftState Shift);
    virtual bool IsButtonAt(Integer X, Integer Y);
    virtual void CloseUp(bool /*Accept*/) {}
    virtual void DropDown() {}
    // Every DropDown calls it first.
    virtual void DoButtonClick() {}
    // The text typed while the drop-down is open (list editors select the matching item).
    virtual void UpdatePopupSelection(const std::string& /*Text*/) {}
    virtual TgxPopupBorder GetPopupBorder() { return pbDefault; }
    // The drop-down opens as soon as the editor has been shown.
    virtual bool GetImmediatePopup() { return false; }

    // The drop-down window's mouse-up handler (list editors bind it to their lists): a left
    // release closes, accepting when it lies in the window's client area.
    void PopupMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);

    void DoFirstShow() override;
    void ShowEditWindow() override;
    void HideEditWindow() override;
    bool IsFlat() override;
    bool IsFocused() override;
    void GetButtonRect(TRect& R) override;
    bool IsPointOnButton(TPoint P) override;
    void DoImmediateClick() override;
    void MouseDownAt(Integer X, Integer Y) override;
    void AdjustEditArea() override;

protected:
    // Alt+Up, Alt+Down, or F4 without Alt: the keys that open and close the drop-down.
    static bool IsDropDownKey(Word Key, TShiftState Shift);
    void SetDropDownWindow(TWinControl* Value) { FDropDownWindow = Value; }
    void SetDroppedDown(bool Value) { FDroppedDown = Value; }
    bool GetKeyboardForwarding() const { return FKeyboardForwarding; }
    void SetKeyboardForwarding(bool Value) { FKeyboardForwarding = Value; }
    bool GetEditWhileDropped() const { return FEditWhileDropped; }
    void SetEditWhileDropped(bool Value) { FEditWhileDropped = Value; }
    // Puts the drop-down window below the editor, inside the screen's work area.
    void PlaceDropDownWindow(TWinControl* Window);

    void WndProc(TMessage& Message) override;
    TRect GetPaintOverRect() override;
    void PaintOver(TCanvas* Canvas) override;
    void WMLButtonDown(TMessage& Message) override;
    void WMMouseMove(TMessage& Message) override;
    void WMLButtonUp(TMessage& Message) override;
    void WMKillFocus(TMessage& Message) override;
    void WMCancelMode(TMessage& Message) override;
    void WMCaptureChanged(TMessage& Message) override;
    void WMSetCursor(TMessage& Message) override;
    void CMCancelMode(TMessage& Message) override;

private:
    // The message went to the drop-down window (or was dropped) instead of the editor.
    bool ForwardKeyMessage(TMessage& Message);

    TgxEditButtonPress FPress;
    TWinControl* FDropDownWindow = nullptr;
    Integer FButtonWidth = 0;
    bool FDroppedDown = false;
    bool FKeyboardForwarding = true;
    bool FEditWhileDropped = false;
};
