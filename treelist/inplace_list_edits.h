#pragma once
// The drop-down editors whose drop-down window is a list box they own.
//
// TgxInplacePickEdit: a text with a pick list of strings: typing searches the list by the typed
// start and completes the text from the item found (the rest selected), the list can drop down
// as soon as one types, and a list-only editor takes no text but the items'.
// TgxInplaceImageEdit: a value shown as an image and a description, chosen from a list of
// images with descriptions; it has no caret, and a press anywhere on it opens the list.
//
// The lists are top-level windows owned by the editor that never take the activation: the
// editor keeps the focus and hands them its keys, and they draw their selection as focused.

#include <string>

#include "framework/image_list.h"
#include "framework/list_controls.h"
#include "framework/variant.h"
#include "treelist/inplace_button_edit.h"

// The position in Items of the item whose text starts with Prefix (case-insensitively), found as
// the pick editor searches: over a sorted copy, one more character of the prefix at a time from
// where the shorter prefix led; -1 for no items, an empty prefix or no match.
Integer FindPickItemByPrefix(TStrings* Items, const std::string& Prefix);
// The position of the item equal to Text (case-insensitively) in Items, or -1.
Integer FindItemIgnoringCase(TStrings* Items, const std::string& Text);

// The window side of both lists: a top-level window owned by the editor (Flat: a single line
// around it, else a raised frame and a sunken edge), never activated, drawn as focused.
class TPopupListbox : public TCustomListBox {
    LUMORA_CLASS(TPopupListbox, TCustomListBox)
public:
    explicit TPopupListbox(TComponent* AOwner);

    bool GetFlat() const { return FFlat; }
    void SetFlat(bool Value);
    // The letters typed in a row (at most 32) and when the last came.
    const std::string& GetSearchText() const { return FSearchText; }

    bool CanFocus() override { return false; }

protected:
    void CreateParams(TCreateParams& Params) override;
    bool DrawsFocused() override { return true; }
    // Backspace and Esc clear the letters; a letter joins them (after a pause of more than 2
    // seconds they start again) and the first item starting with them is selected.
    void KeyPress(Char& Key) override;
    // A release closes the owning editor's list, accepting when it lies inside the list.
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void WMMouseActivate(TMessage& Message) override;
    void WMNCCalcSize(TMessage& Message) override;
    void WMNCPaint(TMessage& Message) override;
    void WMClose(TMessage& Message) override;

private:
    bool FFlat = false;
    std::string FSearchText;
    DWORD FLastKeyTime = 0;
};

// A list of descriptions with an image before each (the item's object is its image index).
class TCustomgxImageListBox : public TCustomListBox {
    LUMORA_CLASS(TCustomgxImageListBox, TCustomListBox)
public:
    explicit TCustomgxImageListBox(TComponent* AOwner);

    TCustomImageList* GetImages() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    bool GetMultiLines() const { return FMultiLines; }
    void SetMultiLines(bool Value);
    // The height measured for the items: the text's, or the images' + 2 when more.
    Integer GetMeasuredHeight() const { return FMeasuredHeight; }
    void Notification(TComponent* AComponent, TOperation Operation) override;

protected:
    void MeasureItem(Integer Index, Integer& Height) override;
    void DrawItem(Integer Index, TRect Rect, TOwnerDrawState State) override;

private:
    TCustomImageList* FImages = nullptr;
    Integer FMeasuredHeight = 0;
    bool FMultiLines = false;
};

class TgxPopupImageListBox : public TCustomgxImageListBox {
    LUMORA_CLASS(TgxPopupImageListBox, TCustomgxImageListBox)
public:
    explicit TgxPopupImageListBox(TComponent* AOwner);

    bool GetFlat() const { return FFlat; }
    void SetFlat(bool Value);
    bool CanFocus() override { return false; }

protected:
    void CreateParams(TCreateParams& Params) override;
    bool DrawsFocused() override { return true; }
    void WMMouseActivate(TMessage& Message) override;
    void WMNCCalcSize(TMessage& Message) override;
    void WMNCPaint(TMessage& Message) override;
    void WMClose(TMessage& Message) override;

private:
    bool FFlat = false;
};

class TgxInplacePickEdit : public TgxInplaceDropDownEdit {
    LUMORA_CLASS(TgxInplacePickEdit, TgxInplaceDropDownEdit)
public:
    explicit TgxInplacePickEdit(TComponent* AOwner);

    TPopupListbox* GetList() const { return FList; }
    bool GetSearching() const { return FSearching; }
    const std::string& GetSearchText() const { return FSearchText; }

    // -- new virtual operations
    // The closing list's value; Accept false keeps the text.
    virtual void DoCloseUp(Variant& /*Value*/, bool& /*Accept*/) {}
    // The cell's display text.
    virtual std::string GetDisplayText() { return {}; }
    virtual bool GetImmediateDropDown() { return true; }
    virtual TStrings* GetItems() = 0;
    virtual Integer GetDropDownRows() { return 7; }
    virtual bool GetDblClickCycles() { return false; }
    // Writes Value into the cell.
    virtual void SetValue(const Variant& /*Value*/) {}
    // Only the items' texts can be chosen: the text cannot be typed into.
    virtual bool GetDropDownListStyle() { return false; }

    bool GetReadOnly() override { return FReadOnly; }
    void SetReadOnly(bool Value) override;
    void LoadContainerSettings() override;
    void UpdatePopupSelection(const std::string& Text) override;
    void DropDown() override;
    void CloseUp(bool Accept) override;

protected:
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyPress(Char& Key) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

private:
    // The search text as a prefix: the value found is written and shown with the rest of its
    // text selected; true when one was found.
    bool LookUp();
    void ApplyReadOnly();

    TPopupListbox* FList;
    bool FSearching = false;
    std::string FSearchText;
    bool FInKeyPress = false;
    bool FReadOnly = false;
};

class TgxInplaceImageEdit : public TgxInplaceDropDownEdit {
    LUMORA_CLASS(TgxInplaceImageEdit, TgxInplaceDropDownEdit)
public:
    explicit TgxInplaceImageEdit(TComponent* AOwner);

    TgxPopupImageListBox* GetList() const { return FList; }

    // -- new virtual operations
    // Item i shows image i.
    virtual bool GetDefaultImages() { return true; }
    virtual void DoCloseUp(std::string& /*Value*/, bool& /*Accept*/) {}
    virtual bool GetShowDescription() { return true; }
    virtual TCustomImageList* GetImages() { return nullptr; }
    virtual TCustomImageList* GetLargeImages() { return nullptr; }
    // 0: the width the items need.
    virtual Integer GetListWidth() { return 0; }
    virtual Integer GetItemIndexByValue(const Variant& /*Value*/) { return -1; }
    // The image and the description of a value (-1: none).
    virtual void GetValueImageInfo(const std::string& /*Value*/, Integer& ImageIndex, Integer& DescriptionIndex) {
        ImageIndex = -1;
        DescriptionIndex = -1;
    }
    virtual TStrings* GetImageIndexes() = 0;
    virtual TStrings* GetValues() = 0;
    virtual TStrings* GetDescriptions() = 0;
    virtual Integer GetDropDownRows() { return 7; }
    virtual bool GetMultiLineText() { return false; }
    // Left (Backward) and Right.
    virtual void FocusNeighbourColumn(bool /*Backward*/) {}

    bool IsEditWindow() override { return false; }
    bool CanEditText() override { return false; }
    void GetSel(Integer& Start, Integer& End) override {
        Start = 0;
        End = 0;
    }
    void GetButtonRect(TRect& R) override;
    void AdjustEditArea() override;
    void LoadContainerSettings() override;
    void DropDown() override;
    void CloseUp(bool Accept) override;

protected:
    void KeyDown(Word& Key, TShiftState Shift) override;
    void PaintWindow(TCanvas* DC) override;
    void WMGetDlgCode(TMessage& Message) override;
    void WMEraseBkgnd(TMessage& Message) override;

private:
    // One item per value with its image index and description; the editor's value selected.
    void FillList();

    TgxPopupImageListBox* FList;
};
