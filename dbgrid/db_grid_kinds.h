#pragma once
// The data-aware grid's column kinds: button, drop-down, date, check, image, spin, lookup, pick,
// calculator, blob, hyperlink, time, currency, memo and graphic.
//
// A kind keeps its settings in a plain class of its own (TgxDB<Kind>Settings) and adds them to
// either column class through a template, as the mask column does: TgxDBTreeList<Kind>Column over
// TgxDBTreeListColumn, TgxDBGrid<Kind>Column over TgxDBGridColumn (which groups and sums). The
// kind's in-place editor answers every setting from the column being edited; a focused column of
// another kind raises the invalid-cast error.

#include <functional>
#include <string>

#include "dbgrid/db_grid.h"
#include "dbgrid/db_grid_mask_column.h"
#include "dbgrid/db_edit_popup.h"
#include "framework/menus.h"
#include "treelist/inplace_graphic_edit.h"
#include "treelist/inplace_list_edits.h"
#include "treelist/inplace_memo_edit.h"
#include "treelist/inplace_popup_edits.h"
#include "treelist/inplace_value_edits.h"

enum TgxShowButtonStyle { sbDefault, sbAlways, sbNone };
enum TDateButton { btnToday, btnClear };
using TDateButtons = TSet<TDateButton>;

// Ctrl+Enter, the default click and start key.
constexpr TShortCut CtrlEnterShortCut = 0x400D;

using TgxPickColumnCloseUp = std::function<void(TObject* Sender, Variant& Value, bool& Accept)>;
using TgxImageColumnCloseUp = std::function<void(TObject* Sender, std::string& Value, bool& Accept)>;
using TgxToggleEvent = std::function<void(TObject* Sender, const std::string& Text, TgxCheckBoxState State)>;
using TgxGraphicEditGetGraphicClassEvent =
    std::function<void(TObject* Sender, TgxTreeListNode* Node, TGraphicClass& GraphicClass)>;
using TgxGraphicEditAssignPictureEvent = std::function<void(TObject* Sender, TPicture*& Picture)>;

// The column kinds once per process (the first grid does it): the fourteen grid column classes
// registered for streaming, the mask columns' too, and a grid column class proposed for every
// field type with priority 1; the table is reset when the program ends.
void RegisterColumnKinds();
// The kinds' proposal, always with priority 1: TgxDBGridLookupColumn for lookup fields; check,
// currency, date, time, blob, memo and graphic columns for their field types, and the mask
// column for text and number types.
void ProposeColumnKinds(TFieldType Type, TFieldKind Kind, TgxDBGridColumnClassEntry& Entry);

// ---- the settings of each kind ----------------------------------------------------------------

// A cell as the tree list asks a column to draw it (TgxTreeListColumn::DrawCell's arguments), and
// the data-aware column's own drawing of it.
struct TgxKindCell {
    TCanvas* Canvas;
    TRect& Rect;
    TgxTreeListNode* Node;
    bool Selected, Focused, NewItemRow;
    std::string& Text;
    TColor& Color;
    TFont* Font;
    TAlignment& Alignment;
    bool& Done;
    HBRUSH Brush;
    bool FirstColumn, LastColumn;
    TgxDBTreeListColumn* Column;
    void (*Inherited)(TgxDBTreeListColumn* Column, TgxKindCell& Cell);
    void DrawInherited() { Inherited(Column, *this); }
};

// What every kind's settings know: the column they belong to, and the kind's answers to the
// column's drawing and button questions (the column class of a kind asks them).
class TgxDBKindSettings {
public:
    virtual ~TgxDBKindSettings() = default;
    TgxDBTreeListColumn* GetKindColumn() const { return FColumn; }

    // The kind's cell: the data-aware drawing alone, unless the kind draws its own.
    virtual void DrawKindCell(TgxKindCell& Cell) { Cell.DrawInherited(); }
    virtual bool DrawsOwnCell() const { return false; }
    // A press at P in the focused cell opens the editor at once: the column's Inherited answer
    // unless the kind has an edit button.
    virtual bool ShowButtonAt(TPoint /*P*/, bool /*AlreadyFocused*/, bool Inherited) { return Inherited; }

protected:
    explicit TgxDBKindSettings(TgxDBTreeListColumn* Column) : FColumn(Column) {}
    void Changed(bool AllColumns) { FColumn->Changed(AllColumns); }
    // Run inside the grid's update bracket when the column belongs to a grid.
    void InGridUpdate(const std::function<void()>& Action);

private:
    TgxDBTreeListColumn* FColumn;
};

// The button of button and drop-down columns.
class TgxDBButtonSettingsBase : public TgxDBKindSettings {
public:
    TgxShowButtonStyle GetShowButtonStyle() const { return FShowButtonStyle; }
    void SetShowButtonStyle(TgxShowButtonStyle Value);
    TNotifyEvent OnEditButtonClick;

    // Shown while the grid shows buttons always (aoShowButtonAlways), not sbNone, and in the
    // focused row or with sbAlways.
    virtual bool IsButtonVisible(TgxTreeListNode* Node);
    virtual void DoEditButtonClick();
    // False outside the button strip of the focused cell (the whole cell with WholeCellButton),
    // with DisableEditor or sbNone; true with sbAlways; else AlreadyFocused.
    bool ShowButtonAt(TPoint P, bool AlreadyFocused, bool Inherited) override;
    // The button strip is drawn and cut off the cell before the data-aware drawing.
    void DrawKindCell(TgxKindCell& Cell) override;
    bool DrawsOwnCell() const override { return true; }

protected:
    using TgxDBKindSettings::TgxDBKindSettings;
    // The button part of the cell: drawn, and cut off the cell.
    virtual void DrawButtonStrip(TCanvas* Canvas, TRect& R, TgxTreeListNode* Node, HBRUSH Brush, bool RightLine) = 0;
    virtual bool WholeCellButton() const { return false; }
    TgxShowButtonStyle FShowButtonStyle = sbDefault;
};

class TgxDBButtonSettings : public TgxDBButtonSettingsBase {
public:
    bool GetButtonOnly() const { return FButtonOnly; }
    void SetButtonOnly(bool Value);
    TgxEditButtonStyle GetEditButtonStyle() const { return FEditButtonStyle; }
    void SetEditButtonStyle(TgxEditButtonStyle Value) { FEditButtonStyle = Value; }
    TShortCut GetClickKey() const { return FClickKey; }
    void SetClickKey(TShortCut Value) { FClickKey = Value; }
    // Made on first read; a bitmap is copied.
    TBitmap* GetGlyph();
    void SetGlyph(TBitmap* Value);
    bool GetHideEditCursor() const { return FHideEditCursor; }
    void SetHideEditCursor(bool Value) { FHideEditCursor = Value; }

protected:
    using TgxDBButtonSettingsBase::TgxDBButtonSettingsBase;
    ~TgxDBButtonSettings() override;
    void RestoreKindDefaults();
    void AssignKind(TgxDBButtonSettings* Source);
    void DrawButtonStrip(TCanvas* Canvas, TRect& R, TgxTreeListNode* Node, HBRUSH Brush, bool RightLine) override;
    // With ButtonOnly the whole cell is the button.
    bool WholeCellButton() const override { return FButtonOnly; }

    bool FButtonOnly = false;
    TgxEditButtonStyle FEditButtonStyle = ebsEllipsis;
    TShortCut FClickKey = CtrlEnterShortCut;
    TBitmap* FGlyph = nullptr;
    bool FHideEditCursor = false;
};

// The drop-down column, and the base of the drop-down kinds (date, image, lookup, pick,
// calculator, blob), whose settings add theirs to these.
class TgxDBDropDownSettings : public TgxDBButtonSettingsBase {
public:
    Cardinal GetDropDownRows() const { return FDropDownRows; }
    void SetDropDownRows(Cardinal Value) { FDropDownRows = Value; }
    bool GetImmediateDropDown() const { return FImmediateDropDown; }
    void SetImmediateDropDown(bool Value) { FImmediateDropDown = Value; }
    TgxPopupBorder GetPopupBorder() const { return FPopupBorder; }
    void SetPopupBorder(TgxPopupBorder Value) { FPopupBorder = Value; }

protected:
    using TgxDBButtonSettingsBase::TgxDBButtonSettingsBase;
    void RestoreKindDefaults();
    void AssignKind(TgxDBDropDownSettings* Source);
    // The combo button of the cell.
    void DrawButtonStrip(TCanvas* Canvas, TRect& R, TgxTreeListNode* Node, HBRUSH Brush, bool RightLine) override;

    Cardinal FDropDownRows = 7;
    bool FImmediateDropDown = false;
    TgxPopupBorder FPopupBorder = pbDefault;
};

class TgxDBDateSettings : public TgxDBDropDownSettings {
public:
    TDateButtons GetDateButtons() const { return FDateButtons; }
    void SetDateButtons(TDateButtons Value) { FDateButtons = Value; }
    TDateOnError GetDateOnError() const { return FDateOnError; }
    void SetDateOnError(TDateOnError Value) { FDateOnError = Value; }
    bool GetDateValidation() const { return FDateValidation; }
    void SetDateValidation(bool Value) { FDateValidation = Value; }
    bool GetSaveTime() const { return FSaveTime; }
    void SetSaveTime(bool Value) { FSaveTime = Value; }
    bool GetUseEditMask() const { return FUseEditMask; }
    void SetUseEditMask(bool Value) { FUseEditMask = Value; }
    TgxDateValidateInput OnDateValidateInput;

protected:
    using TgxDBDropDownSettings::TgxDBDropDownSettings;
    void RestoreKindDefaults();
    void AssignKind(TgxDBDateSettings* Source);
    TDateButtons FDateButtons{btnToday, btnClear};
    TDateOnError FDateOnError = deToday;
    bool FDateValidation = false;
    bool FSaveTime = true;
    bool FUseEditMask = false;
};

// A bound of spin and currency columns: the assigned value, else the field's.
struct TgxDBColumnBound {
    Double Value = 0;
    bool Assigned = false;
    // Stores Value, marking it assigned when it was not or when it differs.
    void Set(Double NewValue);
    void Clear() { *this = {}; }
};
// The field's lower (Max false) or upper bound: integer, floating-point (read back at the
// field's precision) and BCD fields; 0 for any other field and without one.
Double FieldBound(TField* Field, bool Max);

class TgxDBBoundSettings : public TgxDBKindSettings {
public:
    Double GetMinValue() const;
    void SetMinValue(Double Value) { FMin.Set(Value); }
    Double GetMaxValue() const;
    void SetMaxValue(Double Value) { FMax.Set(Value); }
    // Written to a form only when assigned and not the field's.
    bool IsMinValueStored() const;
    bool IsMaxValueStored() const;

protected:
    using TgxDBKindSettings::TgxDBKindSettings;
    void RestoreBounds();
    void AssignBounds(TgxDBBoundSettings* Source);

    TgxDBColumnBound FMin, FMax;
};

class TgxDBSpinSettings : public TgxDBBoundSettings {
public:
    bool GetEditorEnabled() const { return FEditorEnabled; }
    void SetEditorEnabled(bool Value) { FEditorEnabled = Value; }
    Double GetIncrement() const { return FIncrement; }
    void SetIncrement(Double Value) { FIncrement = Value; }
    bool IsIncrementStored() const { return FIncrement != 1.0; }
    bool GetUseCtrlIncrement() const { return FUseCtrlIncrement; }
    void SetUseCtrlIncrement(bool Value) { FUseCtrlIncrement = Value; }

protected:
    using TgxDBBoundSettings::TgxDBBoundSettings;
    void RestoreKindDefaults();
    void AssignKind(TgxDBSpinSettings* Source);
    bool FEditorEnabled = true;
    Double FIncrement = 1.0;
    bool FUseCtrlIncrement = false;
};

class TgxDBCurrencySettings : public TgxDBBoundSettings {
public:
    Cardinal GetDecimalPlaces() const { return FDecimalPlaces; }
    void SetDecimalPlaces(Cardinal Value) { FDecimalPlaces = Value; }

protected:
    using TgxDBBoundSettings::TgxDBBoundSettings;
    void RestoreKindDefaults();
    void AssignKind(TgxDBCurrencySettings* Source);
    Cardinal FDecimalPlaces = 2;
};

class TgxDBLookupSettings : public TgxDBDropDownSettings {
public:
    TShortCut GetClearKey() const { return FClearKey; }
    void SetClearKey(TShortCut Value) { FClearKey = Value; }
    const std::string& GetListFieldName() const { return FListFieldName; }
    void SetListFieldName(const std::string& Value) { FListFieldName = Value; }
    Integer GetListFieldIndex() const { return FListFieldIndex; }
    void SetListFieldIndex(Integer Value) { FListFieldIndex = Value; }
    Integer GetListWidth() const { return FListWidth; }
    void SetListWidth(Integer Value) { FListWidth = Value; }
    TgxPickColumnCloseUp OnCloseUp;

protected:
    using TgxDBDropDownSettings::TgxDBDropDownSettings;
    void RestoreKindDefaults();
    void AssignKind(TgxDBLookupSettings* Source);
    TShortCut FClearKey = 0;
    std::string FListFieldName;
    Integer FListFieldIndex = 0;
    Integer FListWidth = 0;
};

class TgxDBPickSettings : public TgxDBDropDownSettings {
public:
    ~TgxDBPickSettings() override { delete FItems; }
    TStrings* GetItems() const { return FItems; }
    void SetItems(TStrings* Value);
    bool GetDropDownListStyle() const { return FDropDownListStyle; }
    void SetDropDownListStyle(bool Value) { FDropDownListStyle = Value; }
    TgxPickColumnCloseUp OnCloseUp;

protected:
    // A pick column drops its list as one types, new or restored.
    explicit TgxDBPickSettings(TgxDBTreeListColumn* Column) : TgxDBDropDownSettings(Column) {
        FImmediateDropDown = true;
    }
    void RestoreKindDefaults();
    void AssignKind(TgxDBPickSettings* Source);
    TStringList* FItems = new TStringList;
    bool FDropDownListStyle = false;
};

class TgxDBCalcSettings : public TgxDBDropDownSettings {
public:
    bool GetBeepOnError() const { return FBeepOnError; }
    void SetBeepOnError(bool Value) { FBeepOnError = Value; }
    TgxButtonStyle GetButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(TgxButtonStyle Value) { FButtonStyle = Value; }
    Byte GetPrecision() const { return FPrecision; }
    void SetPrecision(Byte Value) { FPrecision = Value; }
    bool GetShowButtonFrame() const { return FShowButtonFrame; }
    void SetShowButtonFrame(bool Value) { FShowButtonFrame = Value; }
    bool GetQuickClose() const { return FQuickClose; }
    void SetQuickClose(bool Value) { FQuickClose = Value; }

protected:
    using TgxDBDropDownSettings::TgxDBDropDownSettings;
    void RestoreKindDefaults();
    void AssignKind(TgxDBCalcSettings* Source);
    bool FBeepOnError = true;
    TgxButtonStyle FButtonStyle = bsStandard;
    Byte FPrecision = 13;
    bool FShowButtonFrame = false;
    bool FQuickClose = false;
};

class TgxDBHyperLinkSettings : public TgxDBKindSettings {
public:
    TColor GetEditBackgroundColor() const { return FEditBackgroundColor; }
    void SetEditBackgroundColor(TColor Value);
    TColor GetEditFontColor() const { return FEditFontColor; }
    void SetEditFontColor(TColor Value);
    bool GetSingleClick() const { return FSingleClick; }
    void SetSingleClick(bool Value);
    TShortCut GetStartKey() const { return FStartKey; }
    void SetStartKey(TShortCut Value) { FStartKey = Value; }
    TNotifyEvent OnStartClick;
    // After the data-aware drawing: underlined, and in EditFontColor on a cell of
    // EditBackgroundColor with SingleClick.
    void DrawKindCell(TgxKindCell& Cell) override;
    bool DrawsOwnCell() const override { return true; }

protected:
    using TgxDBKindSettings::TgxDBKindSettings;
    void RestoreKindDefaults();
    void AssignKind(TgxDBHyperLinkSettings* Source);
    TColor FEditBackgroundColor = TColor(0xFFFFFF);
    TColor FEditFontColor = TColor(0xFF0000);
    bool FSingleClick = false;
    TShortCut FStartKey = CtrlEnterShortCut;
};

class TgxDBTimeSettings : public TgxDBKindSettings {
public:
    bool GetUseCtrlIncrement() const { return FUseCtrlIncrement; }
    void SetUseCtrlIncrement(bool Value) { FUseCtrlIncrement = Value; }

protected:
    using TgxDBKindSettings::TgxDBKindSettings;
    void RestoreKindDefaults();
    void AssignKind(TgxDBTimeSettings* Source);
    bool FUseCtrlIncrement = false;
};

class TgxDBMemoSettings : public TgxDBKindSettings {
public:
    Integer GetMaxDisplayLength() const { return FMaxDisplayLength; }
    void SetMaxDisplayLength(Integer Value) { FMaxDisplayLength = Value; }
    TScrollStyle GetScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle Value) { FScrollBars = Value; }
    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value) { FWordWrap = Value; }

protected:
    explicit TgxDBMemoSettings(TgxDBTreeListColumn* Column);
    void RestoreKindDefaults();
    void AssignKind(TgxDBMemoSettings* Source);
    Integer FMaxDisplayLength = 255;
    TScrollStyle FScrollBars = ssNone;
    bool FWordWrap = true;
};

// The state of a check text: checked when it equals Checked, unchecked when it equals Unchecked
// (both ignoring letter case), else grayed.
TgxCheckBoxState CheckStateOfText(const std::string& Text, const std::string& Checked, const std::string& Unchecked);
// The text a toggle writes: Unchecked for a text equal to Checked (letter case included), else
// Checked.
std::string ToggledCheckText(const std::string& Text, const std::string& Checked, const std::string& Unchecked);

class TgxDBCheckSettings : public TgxDBKindSettings {
public:
    bool GetBorder3D() const { return FBorder3D; }
    void SetBorder3D(bool Value);
    TgxShowNullFieldStyle GetShowNullFieldStyle() const { return FShowNullFieldStyle; }
    void SetShowNullFieldStyle(TgxShowNullFieldStyle Value);
    const std::string& GetValueChecked() const { return FValueChecked; }
    void SetValueChecked(const std::string& Value);
    const std::string& GetValueUnchecked() const { return FValueUnchecked; }
    void SetValueUnchecked(const std::string& Value);
    TgxToggleEvent OnToggleClick;

    TgxCheckBoxState GetStateOfText(const std::string& Text) const {
        return CheckStateOfText(Text, FValueChecked, FValueUnchecked);
    }
    // After the data-aware drawing: the box of the text's state.
    void DrawKindCell(TgxKindCell& Cell) override;
    bool DrawsOwnCell() const override { return true; }

protected:
    explicit TgxDBCheckSettings(TgxDBTreeListColumn* Column);
    void RestoreKindDefaults();
    void AssignKind(TgxDBCheckSettings* Source);

    bool FBorder3D = false;
    TgxShowNullFieldStyle FShowNullFieldStyle = nsUnchecked;
    std::string FValueChecked, FValueUnchecked;
};

// The image and description of a value among Values (-1: none), as image columns show it.
void ImageColumnValueInfo(const std::string& Value, TStrings* Values, TStrings* Descriptions,
                          TStrings* ImageIndexes, bool DefaultImages, Integer& ImageIndex,
                          Integer& DescriptionIndex);

class TgxDBImageSettings : public TgxDBDropDownSettings {
public:
    ~TgxDBImageSettings() override;
    TCustomImageList* GetImages() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    TCustomImageList* GetLargeImages() const { return FLargeImages; }
    void SetLargeImages(TCustomImageList* Value);
    Integer GetListWidth() const { return FListWidth; }
    void SetListWidth(Integer Value) { FListWidth = Value; }
    TStrings* GetImageIndexes() const { return FImageIndexes; }
    void SetImageIndexes(TStrings* Value);
    TStrings* GetValues() const { return FValues; }
    void SetValues(TStrings* Value);
    TStrings* GetDescriptions() const { return FDescriptions; }
    void SetDescriptions(TStrings* Value);
    bool GetMultiLineText() const { return FMultiLineText; }
    void SetMultiLineText(bool Value);
    bool GetShowDescription() const { return FShowDescription; }
    void SetShowDescription(bool Value);
    bool GetDefaultImages() const { return FDefaultImages; }
    void SetDefaultImages(bool Value);
    TgxImageColumnCloseUp OnCloseUp;

    void GetValueImageInfo(const std::string& Value, Integer& ImageIndex, Integer& DescriptionIndex) const {
        ImageColumnValueInfo(Value, FValues, FDescriptions, FImageIndexes, FDefaultImages, ImageIndex,
                             DescriptionIndex);
    }
    // The description of Value, else Value itself.
    std::string DescriptionOf(const std::string& Value) const;

    // After the drop-down cell: the image, and the description with ShowDescription.
    void DrawKindCell(TgxKindCell& Cell) override;

protected:
    explicit TgxDBImageSettings(TgxDBTreeListColumn* Column);
    void RestoreKindDefaults();
    void AssignKind(TgxDBImageSettings* Source);
    void ImageListRemoved(TComponent* AComponent);
    void DrawImageCell(TCanvas* Canvas, const TRect& R, const std::string& Text, TFont* Font, TAlignment Alignment);

    TCustomImageList* FImages = nullptr;
    TCustomImageList* FLargeImages = nullptr;
    TChangeLink* FImagesLink = nullptr;
    TChangeLink* FLargeImagesLink = nullptr;
    Integer FListWidth = 0;
    TStringList* FImageIndexes = new TStringList;
    TStringList* FValues = new TStringList;
    TStringList* FDescriptions = new TStringList;
    bool FMultiLineText = false;
    bool FShowDescription = false;
    bool FDefaultImages = true;
};

// The memo limit of a blob editor: the editor's own limit L (0 none) unless the column's M is
// greater than 0 and below it (or L is 0); never below 0.
Integer BlobMemoMaxLength(Integer EditorLimit, Integer ColumnLimit);
// The icon a blob cell shows: by the field's type with bkAuto, else by the kind; the empty
// variant (one less) for an empty text, or for a text whose third character is a small letter
// when the field is not a string field ("(memo)" rather than "(MEMO)").
Integer BlobCellIconIndex(TgxBlobKind Kind, TField* Field, const std::string& Text);

class TgxDBBlobSettings : public TgxDBDropDownSettings {
public:
    TgxBlobKind GetBlobKind() const { return FBlobKind; }
    void SetBlobKind(TgxBlobKind Value);
    TgxBlobPaintStyle GetBlobPaintStyle() const { return FBlobPaintStyle; }
    void SetBlobPaintStyle(TgxBlobPaintStyle Value);
    bool GetAlwaysSaveText() const { return FAlwaysSaveText; }
    void SetAlwaysSaveText(bool Value) { FAlwaysSaveText = Value; }
    bool GetImmediatePopup() const { return FImmediatePopup; }
    void SetImmediatePopup(bool Value) { FImmediatePopup = Value; }
    Integer GetMemoMaxLength() const { return FMemoMaxLength; }
    void SetMemoMaxLength(Integer Value) { FMemoMaxLength = Value; }
    TScrollStyle GetMemoScrollBars() const { return FMemoScrollBars; }
    void SetMemoScrollBars(TScrollStyle Value) { FMemoScrollBars = Value; }
    bool GetMemoWantTabs() const { return FMemoWantTabs; }
    void SetMemoWantTabs(bool Value) { FMemoWantTabs = Value; }
    bool GetMemoWordWrap() const { return FMemoWordWrap; }
    void SetMemoWordWrap(bool Value) { FMemoWordWrap = Value; }
    bool GetPictureAutoSize() const { return FPictureAutoSize; }
    void SetPictureAutoSize(bool Value) { FPictureAutoSize = Value; }
    Integer GetPopupWidth() const { return FPopupWidth; }
    void SetPopupWidth(Integer Value) { FPopupWidth = Value; }
    Integer GetPopupHeight() const { return FPopupHeight; }
    void SetPopupHeight(Integer Value) { FPopupHeight = Value; }
    bool GetSizeablePopup() const { return FSizeablePopup; }
    void SetSizeablePopup(bool Value) { FSizeablePopup = Value; }
    Integer GetMaxDisplayLength() const { return FMaxDisplayLength; }
    void SetMaxDisplayLength(Integer Value) { FMaxDisplayLength = Value; }
    bool GetShowExPopupItems() const { return FShowExPopupItems; }
    void SetShowExPopupItems(bool Value) { FShowExPopupItems = Value; }
    bool GetShowPicturePopup() const { return FShowPicturePopup; }
    void SetShowPicturePopup(bool Value) { FShowPicturePopup = Value; }
    TgxGraphicEditGetGraphicClassEvent OnGetGraphicClass;
    TgxGraphicEditAssignPictureEvent OnAssignPicture;

    // OnGetGraphicClass's answer, starting from none (a bitmap).
    virtual TGraphicClass GetGraphicClass(TgxTreeListNode* Node);

    // After the drop-down cell: the icon of the field's kind and state, or the text.
    void DrawKindCell(TgxKindCell& Cell) override;

protected:
    using TgxDBDropDownSettings::TgxDBDropDownSettings;
    void RestoreKindDefaults();
    void AssignKind(TgxDBBlobSettings* Source);
    void DrawBlobCell(TCanvas* Canvas, const TRect& R, const std::string& Text);

    TgxBlobKind FBlobKind = bkAuto;
    TgxBlobPaintStyle FBlobPaintStyle = bpsIcon;
    bool FAlwaysSaveText = false;
    bool FImmediatePopup = false;
    Integer FMemoMaxLength = 0;
    TScrollStyle FMemoScrollBars = ssBoth;
    bool FMemoWantTabs = true;
    bool FMemoWordWrap = true;
    bool FPictureAutoSize = true;
    Integer FPopupWidth = 200;
    Integer FPopupHeight = 140;
    bool FSizeablePopup = true;
    Integer FMaxDisplayLength = 255;
    bool FShowExPopupItems = false;
    bool FShowPicturePopup = false;
};

class TgxDBGraphicSettings : public TgxDBKindSettings {
public:
    ~TgxDBGraphicSettings() override;
    bool GetCustomGraphic() const { return FCustomGraphic; }
    void SetCustomGraphic(bool Value);
    TgxPopupToolBarWindow* GetPopupToolBar() const { return FPopupToolBar; }
    void SetPopupToolBar(TgxPopupToolBarWindow* Value) { FPopupToolBar->Assign(Value); }
    bool GetPopupToolbarPosStored() const { return FPopupToolbarPosStored; }
    // False also forgets the remembered position.
    void SetPopupToolbarPosStored(bool Value);
    TPoint GetPopupToolBarPos() const { return FToolBarPos; }
    void SetPopupToolBarPos(TPoint Value) { FToolBarPos = Value; }
    bool GetQuickDraw() const { return FQuickDraw; }
    void SetQuickDraw(bool Value);
    bool GetShadowSelection() const { return FShadowSelection; }
    void SetShadowSelection(bool Value);
    bool GetStretch() const { return FStretch; }
    void SetStretch(bool Value);
    TNotifyEvent OnCustomClick;
    TgxGraphicEditGetGraphicClassEvent OnGetGraphicClass;
    TgxGraphicEditAssignPictureEvent OnAssignPicture;

    virtual TGraphicClass GetGraphicClass(TgxTreeListNode* Node);
    // The picture the cells are drawn from, loaded again for every cell.
    TPicture* GetCellPicture() const { return FPicture; }
    // After the data-aware drawing: the node's picture.
    void DrawKindCell(TgxKindCell& Cell) override;
    bool DrawsOwnCell() const override { return true; }

protected:
    explicit TgxDBGraphicSettings(TgxDBTreeListColumn* Column);
    void RestoreKindDefaults();
    void AssignKind(TgxDBGraphicSettings* Source);
    void DrawGraphicCell(TCanvas* Canvas, TRect& R, TgxTreeListNode* Node, bool Selected, HBRUSH Brush,
                         bool LeftLine, bool RightLine);

    bool FCustomGraphic = false;
    TgxPopupToolBarWindow* FPopupToolBar = new TgxPopupToolBarWindow;
    bool FPopupToolbarPosStored = true;
    TPoint FToolBarPos = NoToolBarPos;
    bool FQuickDraw = false;
    bool FShadowSelection = true;
    bool FStretch = true;
    TPicture* FPicture = new TPicture;
    TBitmap* FBuffer = nullptr;
};

// The check texts every check column starts with ("True" and "False"; empty after the program
// ended).
const std::string& DefaultValueChecked();
const std::string& DefaultValueUnchecked();

#include "dbgrid/db_grid_kind_columns.h"
