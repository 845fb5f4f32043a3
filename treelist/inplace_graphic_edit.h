#pragma once
// TgxInplaceGraphicEdit: the picture cell editor. It draws the cell's picture in its own window
// and, while it has the focus, shows a floating toolbar (TgxPopupToolBar) whose buttons cut, copy,
// paste, delete, load and save the picture, plus a custom button. Every setting comes from an
// overridable operation; a column answers them (TgxPopupToolBarWindow is its toolbar settings).

#include <functional>
#include <string>

#include "framework/forms.h"
#include "framework/graphics.h"
#include "framework/std_controls.h"
#include "framework/variant.h"
#include "treelist/inplace_edit.h"

enum TgxPopupToolBarButton { ptbCut, ptbCopy, ptbPaste, ptbDelete, ptbLoad, ptbSave, ptbCustom };
using TgxPopupToolBarButtons = TSet<TgxPopupToolBarButton>;
enum TgxPopupToolBarAlignment { ptaLeft, ptaRight, ptaTop, ptaBottom };

// The six buttons a toolbar shows unless told otherwise (the set value 63).
TgxPopupToolBarButtons DefaultToolBarButtons();

// The clipboard holds a picture the framework's pictures can read.
bool ClipboardHasPicture();

// A stored toolbar position that is none.
constexpr TPoint NoToolBarPos{-10000, -10000};

// Where a toolbar of Size goes beside an editor whose window covers Editor (screen coordinates):
// on the side Alignment names, or on the other one where that side leaves the work area, and then
// moved back inside the work area.
TPoint PlacePopupToolBar(TgxPopupToolBarAlignment Alignment, const TRect& Editor, TPoint Size,
                         const TRect& WorkArea);

// The toolbar settings a picture column holds.
class TgxPopupToolBarWindow : public TPersistent {
    LUMORA_CLASS(TgxPopupToolBarWindow, TPersistent)
public:
    TgxPopupToolBarWindow() = default;
    ~TgxPopupToolBarWindow() override;
    // Copies all six settings from another TgxPopupToolBarWindow.
    void Assign(TPersistent* Source) override;

    TgxPopupToolBarAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TgxPopupToolBarAlignment Value) { FAlignment = Value; }
    TgxPopupToolBarButtons GetButtons() const { return FButtons; }
    void SetButtons(TgxPopupToolBarButtons Value) { FButtons = Value; }
    bool GetShowCaptions() const { return FShowCaptions; }
    void SetShowCaptions(bool Value) { FShowCaptions = Value; }
    const std::string& GetCustomButtonCaption() const { return FCustomButtonCaption; }
    void SetCustomButtonCaption(const std::string& Value) { FCustomButtonCaption = Value; }
    // Made empty on first read; null frees it; a bitmap is copied.
    virtual TBitmap* GetCustomButtonGlyph();
    void SetCustomButtonGlyph(TBitmap* Value);
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }

private:
    TgxPopupToolBarAlignment FAlignment = ptaBottom;
    TgxPopupToolBarButtons FButtons = DefaultToolBarButtons();
    bool FShowCaptions = true;
    std::string FCustomButtonCaption;
    TBitmap* FCustomButtonGlyph = nullptr;
    bool FVisible = true;
};

// The floating toolbar: a stay-on-top tool window made in code, never activated (clicks on it
// leave the focus where it is), whose only window command is Close. It watches the clipboard to
// enable Paste.
class TgxPopupToolBar : public TForm {
    LUMORA_CLASS(TgxPopupToolBar, TForm)
public:
    explicit TgxPopupToolBar(TComponent* AOwner);
    ~TgxPopupToolBar() override;

    TgxPopupToolBarAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TgxPopupToolBarAlignment Value);
    TgxPopupToolBarButtons GetButtons() const { return FButtons; }
    void SetButtons(TgxPopupToolBarButtons Value);
    bool GetShowCaptions() const { return FShowCaptions; }
    void SetShowCaptions(bool Value) { FShowCaptions = Value; }
    const std::string& GetCustomButtonCaption() const { return FCustomCaption; }
    void SetCustomButtonCaption(const std::string& Value);
    // The custom button's glyph is a copy of Value (null or empty: a blank of the glyphs' size).
    void SetCustomButtonGlyph(TBitmap* Value);
    TSpeedButton* GetButton(TgxPopupToolBarButton Button) const { return FSpeedButtons[Button]; }

    // Copied from the editor: the button states follow them.
    void SetReadOnlyFlag(bool Value) { FReadOnly = Value; }
    void SetPictureEmptyFlag(bool Value) { FPictureEmpty = Value; }
    // The settings' Visible: a toolbar that is not enabled never shows.
    bool GetEnabledFlag() const { return FEnabledFlag; }
    void SetEnabledFlag(bool Value) { FEnabledFlag = Value; }
    // Set when the user closes the toolbar; it then stays hidden until the editor loads again.
    bool GetClosedByUser() const { return FClosedByUser; }
    void SetClosedByUser(bool Value) { FClosedByUser = Value; }

    // Sizes the bar for its buttons and alignment and places the buttons; then the states.
    void LayoutButtons();
    // Cut and Delete need a picture and writing, Copy and Save a picture, Paste writing and a
    // picture on the clipboard, Load writing; the custom button is always enabled.
    void UpdateButtonStates();
    // Shown without taking the activation, above other windows; hidden.
    void ShowToolBar();
    void HideToolBar();
    // Whether the bar's window is on the screen; the form's own answer stays for a const bar.
    using TForm::IsShowing;
    bool IsShowing() { return IsWindowVisible(this); }

    // The button clicked, in TgxPopupToolBarButton order.
    std::function<void(TObject* Sender, TgxPopupToolBarButton Button)> OnToolButtonClick;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Dispatch(TMessage& Message) override;
    void WMActivate(TMessage& Message) override;
    void WMClose(TMessage& Message) override;
    void WMKillFocus(TMessage& Message) override;
    void WMMouseActivate(TMessage& Message) override;
    // Shown and hidden only through ShowToolBar and HideToolBar.
    void CMShowingChanged(TMessage& Message) override;

private:
    void ButtonClick(TObject* Sender);
    void LeaveClipboardChain();

    TSpeedButton* FSpeedButtons[7] = {};
    TgxPopupToolBarAlignment FAlignment = ptaRight;
    TgxPopupToolBarButtons FButtons = DefaultToolBarButtons();
    bool FShowCaptions = true;
    std::string FCustomCaption;
    bool FReadOnly = false;
    bool FPictureEmpty = false;
    bool FEnabledFlag = true;
    bool FClosedByUser = false;
    bool FInChain = false;
    HWND FNextViewer = nullptr;
};

class TgxInplaceGraphicEdit : public TgxInplaceEdit {
    LUMORA_CLASS(TgxInplaceGraphicEdit, TgxInplaceEdit)
public:
    explicit TgxInplaceGraphicEdit(TComponent* AOwner);
    ~TgxInplaceGraphicEdit() override;

    TPicture* GetPicture() const { return FPicture; }
    TgxPopupToolBar* GetToolBar() const { return FToolBar; }

    // -- new virtual operations
    // The class that reads the value's bytes (null: a bitmap).
    virtual TGraphicClass GetGraphicClass() { return nullptr; }
    virtual bool GetStretch() { return true; }
    virtual void GetEditValue(Variant& Value) { Value = Variant::Null(); }
    // Left (Backward) and Right.
    virtual void FocusNeighbourColumn(bool /*Backward*/) {}
    // Stores Picture as the cell's value.
    virtual void AssignPicture(TPicture* /*Picture*/) {}
    virtual void ClearPicture() {}
    virtual bool IsPictureEmpty() { return false; }
    virtual void DoCustomClick() {}
    virtual TgxPopupToolBarWindow* GetPopupToolBar() { return nullptr; }
    virtual void GetPopupToolBarPos(TPoint& Pos) { Pos = NoToolBarPos; }
    virtual void SetPopupToolBarPos(Integer /*X*/, Integer /*Y*/) {}
    virtual bool GetPopupToolBarPosStored() { return true; }

    bool GetReadOnly() override { return FReadOnly; }
    void SetReadOnly(bool Value) override { FReadOnly = Value; }
    void DoFocusGained() override;
    void DoFocusLost(HWND NewFocus) override;
    bool IsFocused() override;
    // The toolbar hides with the editor.
    void HideEditWindow() override;
    // The base's, then the toolbar takes the editor's font and the column's toolbar settings, and
    // a toolbar the user closed may show again.
    void LoadContainerSettings() override;
    // A toolbar button was clicked: the picture goes to or comes from the clipboard, a file or
    // the cell; the toolbar is laid out again in every case.
    void ToolButtonClick(TObject* Sender, TgxPopupToolBarButton Button);

protected:
    // The cell's picture (an unreadable one as an empty cell) on the editor's colour.
    void PaintWindow(TCanvas* DC) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void WMGetDlgCode(TMessage& Message) override;
    void WMEraseBkgnd(TMessage& Message) override;

private:
    void ShowPopupToolBar();
    void RelayOutToolBar();

    TPicture* FPicture;
    TgxPopupToolBar* FToolBar;
    bool FReadOnly = false;
    TPoint FToolBarPos = NoToolBarPos;
};
