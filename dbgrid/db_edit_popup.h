#pragma once
// The in-place editors that know datasets:
//
// TgxInplaceLookupEdit edits a lookup field by choosing a row of its lookup dataset in a list that
// drops down below it; typing searches the lookup dataset from the first character on.
// TgxInplaceBlobEdit shows a blob field in its cell as an icon or text and edits it in a popup
// (TCustomgxBlobPopup): a memo, or a picture with clipboard and file commands.
//
// Both are bases: every setting comes from an overridable operation with a fixed default; the
// grid's column kinds answer them from the focused column (db_grid_kinds.h).

#include <string>

#include "framework/fields.h"
#include "framework/graphics.h"
#include "framework/image_list.h"
#include "framework/popup_data_list.h"
#include "framework/variant.h"
#include "framework/edit_controls.h"
#include "treelist/inplace_button_edit.h"

class TPopupDBLookupListBox;
class TCustomgxBlobPopup;
class TgxBlobPicturePane;
class TPopupMenu;

enum TgxBlobPaintStyle { bpsDefault, bpsIcon, bpsText };
enum TgxBlobKind { bkAuto, bkBlob, bkMemo, bkPict, bkOle };

// The eight blob icons "GXINPLACE_BLOB_NULL" .. "GXINPLACE_OLE" (indexes 0 to 7; olive is clear).
TCustomImageList* BlobIcons();
// The icon of a field's type with a value: memos 3, graphics 5, OLE fields 7, anything else 1.
Integer GetBlobIconIndex(TField* Field);
// A blob field gets Graphic's bytes written through a blob stream; other fields nothing.
void SaveGraphicToBlobField(TGraphic* Graphic, TField* Field);

// ---- the lookup editor ----------------------------------------------------------------------------

// The lookup editor's list: the framework's popup data list, owned by the editor; a release of
// the mouse closes the editor's list, accepting when it lies inside.
class TPopupDBLookupListBox : public TPopupDataList {
    LUMORA_CLASS(TPopupDBLookupListBox, TPopupDataList)
public:
    explicit TPopupDBLookupListBox(TComponent* AOwner) : TPopupDataList(AOwner) {}

protected:
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
};

class TgxInplaceLookupEdit : public TgxInplaceDropDownEdit {
    LUMORA_CLASS(TgxInplaceLookupEdit, TgxInplaceDropDownEdit)
public:
    explicit TgxInplaceLookupEdit(TComponent* AOwner);
    ~TgxInplaceLookupEdit() override;

    TPopupDBLookupListBox* GetList() const { return FList; }
    bool GetSearching() const { return FSearching; }
    const std::string& GetSearchText() const { return FSearchText; }

    // -- new virtual operations
    // Writes Key into the dataset field the lookup field names as its key (Null clears it).
    virtual void SetLookupValue(const Variant& Key);
    virtual void DoCloseUp(Variant& /*Key*/, bool& /*Accept*/) {}
    virtual TShortCut GetClearKey() { return 0; }
    virtual TField* GetLookupField() { return nullptr; }
    virtual bool GetImmediateDropDown() { return true; }
    // 0: the editor's width.
    virtual Integer GetListWidth() { return 0; }
    virtual Integer GetDropDownRows() { return 7; }
    virtual std::string GetListFieldName() { return {}; }
    virtual Integer GetListFieldIndex() { return 0; }
    // The key field cleared, the display text shown and selected, the search ended.
    virtual void ClearValue();

    // The lookup table's rows below the editor, on the current key.
    void DropDown() override;
    // The chosen row's key written when accepted (DoCloseUp may change both).
    void CloseUp(bool Accept) override;
    // The open list follows the key the search wrote.
    void UpdatePopupSelection(const std::string& Text) override;
    void LoadContainerSettings() override;

protected:
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyPress(Char& Key) override;

private:
    // The lookup field when it is one.
    TField* LookupField();
    // The dataset field the lookup field takes its key from.
    TField* KeyField();
    void Search(Char Key);
    void EndSearch() {
        FSearching = false;
        FSearchText.clear();
    }

    TDataSource* FListSource;
    TPopupDBLookupListBox* FList;
    bool FSearching = false;
    std::string FSearchText;
    bool FInKeyPress = false;
};

// ---- the blob editor ------------------------------------------------------------------------------

class TgxInplaceBlobEdit : public TgxInplaceDropDownEdit {
    LUMORA_CLASS(TgxInplaceBlobEdit, TgxInplaceDropDownEdit)
public:
    explicit TgxInplaceBlobEdit(TComponent* AOwner);
    ~TgxInplaceBlobEdit() override;

    TCustomgxBlobPopup* GetPopup() const { return FPopup; }
    TPopupMenu* GetPictureMenu() const { return FPictureMenu; }

    // -- new virtual operations
    virtual void DoAssignPicture(TPicture*& /*Picture*/) {}
    virtual bool GetAlwaysSaveText() { return false; }
    virtual bool GetPictureAutoSize() { return true; }
    // 0 memo, 1 picture, -1 no popup.
    virtual Integer GetBlobEditKind() { return 0; }
    virtual TField* GetBlobField() { return nullptr; }
    // No field 1; else the field's icon, one less for a null field of an open dataset.
    virtual Integer GetBlobImageIndex();
    virtual TgxBlobPaintStyle GetBlobPaintStyle() { return bpsIcon; }
    // The field's text; empty when reading it fails.
    virtual std::string GetBlobText();
    // Null: a bitmap.
    virtual TGraphicClass GetGraphicClass() { return nullptr; }
    virtual Integer GetMemoMaxLength() { return GetContainerMaxLength(); }
    virtual Integer GetPopupWidth() { return 200; }
    virtual Integer GetPopupHeight() { return 140; }
    virtual TScrollStyle GetMemoScrollBars() { return ssBoth; }
    virtual bool GetMemoWantTabs() { return true; }
    virtual bool GetMemoWordWrap() { return true; }
    virtual bool GetSizeablePopup() { return true; }
    virtual void FocusAdjacentColumn(bool /*Backward*/) {}
    virtual void StorePopupSize(Integer /*Width*/, Integer /*Height*/) {}
    // The popup saves: the memo's text or the picture goes into the field (only from the
    // editor's own popup, with a field the editor may change).
    virtual void PopupClosed(TObject* Popup);
    virtual bool GetShowExPopupItems() { return false; }
    virtual bool GetShowPicturePopup() { return false; }

    bool IsEditWindow() override { return false; }
    bool CanEditText() override { return false; }
    void GetSel(Integer& Start, Integer& End) override {
        Start = 0;
        End = 0;
    }
    // The whole cell is the button.
    bool IsPointOnButton(TPoint /*P*/) override { return true; }
    // Opens the popup of GetBlobEditKind (none for -1).
    void DropDown() override;
    // The popup closes itself.
    void CloseUp(bool /*Accept*/) override {}

protected:
    void PaintWindow(TCanvas* DC) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyPress(Char& Key) override;
    void WMGetDlgCode(TMessage& Message) override;
    void WMEraseBkgnd(TMessage& Message) override;
    // A left press anywhere in the cell opens the popup.
    void WMLButtonDown(TMessage& Message) override;

private:
    void MakePictureMenu();
    void EnablePictureMenu();

    TCustomgxBlobPopup* FPopup = nullptr;
    TPopupMenu* FPictureMenu = nullptr;
};

// ---- the blob popup ---------------------------------------------------------------------------------

// The buttons of the popup's bar.
constexpr Integer bpOK = 1;
constexpr Integer bpCancel = 2;
constexpr Integer bpClose = 4;

// The picture popup's commands, in the order of its menu.
enum TgxPictureCommand { pcCut, pcCopy, pcPaste, pcDelete, pcSave, pcLoad };

// The text a memo popup shows when the field's text does not fit ("(%s)").
constexpr const char* TextExceedsMemoCapacity = "Text exceeds memo capacity";

// Where a blob popup goes and how big it is (screen coordinates): below the editor (Point its
// bottom-left corner, EditorHeight high) or above it where it does not fit, inside WorkArea.
// Frame is what the window adds around the content; Content the size the content wants (for an
// auto-sized picture the picture's, scaled down to fit). The answer is the window's rectangle.
struct TgxBlobPopupPlacement {
    TPoint Point;
    Integer EditorHeight = 0;
    TPoint Wanted;
    TPoint Frame;
    TPoint MinSize;
    TRect WorkArea;
    // A picture to size by (auto size with a picture), 0 x 0 for none.
    TPoint Picture;
};
TRect PlaceBlobPopup(const TgxBlobPopupPlacement& P);

// A blob's popup: a memo or a picture above a bar of buttons (OK and Cancel, or Close when it is
// read-only). Hiding saves only through OK, or whenever it hides with AlwaysSaveText; Cancel,
// Close and the keys that close it never save; saving happens at most once per showing.
class TCustomgxBlobPopup : public TgxInplacePopupControl {
    LUMORA_CLASS(TCustomgxBlobPopup, TgxInplacePopupControl)
public:
    explicit TCustomgxBlobPopup(TComponent* AOwner);
    ~TCustomgxBlobPopup() override;

    TgxInplaceBlobEdit* GetEditor() const { return FEditor; }
    void SetEditor(TgxInplaceBlobEdit* Value) { FEditor = Value; }
    // 0 memo, 1 picture.
    Integer GetKind() const { return FKind; }
    void SetKind(Integer Value);
    bool GetAlwaysSaveText() const { return FAlwaysSaveText; }
    void SetAlwaysSaveText(bool Value) { FAlwaysSaveText = Value; }
    bool GetFlat() const { return FFlat; }
    void SetFlat(bool Value);
    Integer GetMaxLength() const { return FMaxLength; }
    void SetMaxLength(Integer Value);
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    TScrollStyle GetScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle Value);
    bool GetSizeable() const { return FSizeable; }
    void SetSizeable(bool Value);
    bool GetWantTabs() const { return FWantTabs; }
    void SetWantTabs(bool Value);
    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    bool GetPictureAutoSize() const { return FPictureAutoSize; }
    void SetPictureAutoSize(bool Value);
    TGraphicClass GetGraphicClass() const { return FGraphicClass; }
    void SetGraphicClass(TGraphicClass Value) { FGraphicClass = Value; }
    TPicture* GetPicture() const { return FPicture; }
    TMemo* GetMemo() const { return FMemo; }
    // The window the picture is shown in, with its scroll bars.
    TWinControl* GetPicturePane() const;
    // The set of shown buttons (bpOK, bpCancel, bpClose).
    Integer GetButtons() const { return FButtons; }
    void SetButtons(Integer Value);
    bool GetClosed() const { return FClosed; }
    void SetClosed(bool Value) { FClosed = Value; }
    const std::string& GetSavedText() const { return FSavedText; }
    void SetSavedText(const std::string& Value) { FSavedText = Value; }
    // The memo's text; a text the memo refuses shows "(Text exceeds memo capacity)" and makes the
    // popup read-only, so the placeholder is never saved.
    std::string GetText() const;
    void SetText(const std::string& Value);
    bool GetModified() const;
    void SetModified(bool Value);
    Integer GetBarHeight() const { return FBarHeight; }
    // The bar's buttons in client coordinates (empty for a button not shown).
    TRect ButtonRect(Integer Button);
    // The popup's smallest size and the window's frame beside the content.
    TPoint MinSize();
    TPoint FrameSize();
    // Sizes and places the popup for the editor whose bottom-left screen point is Point.
    void Place(TPoint Point, Integer EditorHeight, Integer Width, Integer Height);
    // The picture's offsets when it is shown at its own size; moving them clamps them to the
    // picture and moves the pane's scroll bars.
    TPoint GetScrollOffset() const { return FScroll; }
    void ScrollTo(TPoint Offset);
    // A scroll bar's action on the pane: by a scroll bar's width or height per line, the pane's
    // size per page, and thumb positions rounded down to multiples of 4 except at the end.
    void ScrollAction(bool Vertical, Word Code, Integer Track);

    // Run when the popup saves (the editor's PopupClosed) and when it hides (the size).
    TNotifyEvent OnChange;
    TNotifyEvent OnClosed;
    std::function<void(Integer Width, Integer Height)> OnSize;

    // -- new virtual operations
    // OK saves after hiding; Cancel and Close hide without saving.
    virtual void ButtonClick(Integer Button);
    virtual void TextChanged();
    virtual void NotifySize();
    // Calls OnClosed once, when the content is modified and the popup not closed.
    virtual void SaveValue();

    // Keeps the text and the size, and saves with AlwaysSaveText.
    void HidePopup(bool Accept) override;
    void ShowPopup() override;
    // The picture commands: Cut, Copy, Paste, Delete, Save to file..., Load from file...
    void PictureCommand(Integer Command);
    bool PictureCommandEnabled(Integer Command);
    // The keys of the popup and its memo.
    void PopupKeyDown(Word& Key, TShiftState Shift);

protected:
    void CreateParams(TCreateParams& Params) override;
    bool HasDialogFrame() override { return true; }
    void Paint() override;
    void Resize() override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyPress(Char& Key) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void WMKillFocus(TMessage& Message) override;
    // HTBOTTOMRIGHT on the grip, HTRIGHT and HTBOTTOM on those edges of a sizeable popup.
    void WMNCHitTest(TMessage& Message) override;

private:
    friend class TgxBlobPopupMemo;
    friend class TgxBlobPicturePane;
    void PaintPicture(TCanvas* Canvas, const TRect& Area);
    void UpdateScrollBars();
    struct TBarMetrics {
        Integer TopGap = 0, RightMargin = 0, InnerMargin = 0, Gap = 0, ButtonHeight = 0, ButtonWidth = 0;
    };
    TBarMetrics BarMetrics();
    void Relayout();
    TRect ContentRect();
    TRect PictureRect();
    Integer ButtonAt(TPoint P);
    // 0 none, else HTRIGHT, HTBOTTOM or HTBOTTOMRIGHT for a sizeable popup.
    Integer SizingAreaAt(TPoint P);
    void MemoChanged(TObject* Sender);
    bool ClipboardHasGraphic();

    TgxInplaceBlobEdit* FEditor = nullptr;
    TMemo* FMemo = nullptr;
    TgxBlobPicturePane* FPane = nullptr;
    bool FAlwaysSaveText = false;
    Integer FKind = 0;
    std::string FSavedText;
    bool FClosed = false;
    Integer FBarHeight = 26;
    bool FLastModified = false;
    bool FPictureModified = false;
    Integer FTracked = 0;
    bool FPressedLook = false;
    Integer FButtons = bpOK | bpCancel;
    bool FFlat = false;
    Integer FMaxLength = 0;
    bool FReadOnly = false;
    TScrollStyle FScrollBars = ssBoth;
    bool FSizeable = true;
    bool FWantTabs = true;
    bool FWordWrap = true;
    TPicture* FPicture = nullptr;
    bool FPictureAutoSize = true;
    TPoint FScroll{0, 0};
    TGraphicClass FGraphicClass = nullptr;
};
