// The column kinds' registration, the button and drop-down columns, the kinds whose cells are
// text, and the editors' way to their column.

#include "dbgrid/db_grid_kinds.h"

#include <algorithm>

#include "framework/component.h"
#include "framework/dataset.h"
#include "framework/exceptions.h"
#include "framework/formatting.h"
#include "framework/system_metrics.h"
#include "framework/windows_gdi.h"
#include "treelist/calendar.h"
#include "treelist/tree_list_draw.h"

namespace {

// Returns a function-local static, so the check text is built on first use and stays writable
// through the reference; the kinds' lifetime object clears it at program end.
std::string& ValueCheckedText() {
    static std::string text = "True";
    return text;
}
std::string& ValueUncheckedText() {
    static std::string text = "False";
    return text;
}

// Maps a data field's type to the column class first proposed for it, e.g. ftDateTime gives the
// date column and ftAutoInc the mask column; any type not listed gives nullptr, meaning no
// proposal.
TClass ProposedClass(TFieldType Type) {
    switch (Type) {
        case ftBoolean: return TgxDBGridCheckColumn::StaticClass();
        case ftCurrency: return TgxDBGridCurrencyColumn::StaticClass();
        case ftDate:
        case ftDateTime: return TgxDBGridDateColumn::StaticClass();
        case ftTime: return TgxDBGridTimeColumn::StaticClass();
        case ftBytes:
        case ftVarBytes:
        case ftBlob:
        case ftFmtMemo:
        case ftParadoxOle:
        case ftDBaseOle:
        case ftTypedBinary: return TgxDBGridBlobColumn::StaticClass();
        case ftMemo: return TgxDBGridMemoColumn::StaticClass();
        case ftGraphic: return TgxDBGridGraphicColumn::StaticClass();
        case ftUnknown:
        case ftString:
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftFloat:
        case ftBCD:
        case ftAutoInc: return TgxDBGridMaskColumn::StaticClass();
        default: return nullptr;
    }
}

// Resets the column-class table and the check texts when the program ends.
struct TColumnKindsLifetime {
    // Registers the mask column classes first, then every kind's class by name, and only then
    // hands ProposeColumnKinds to the default-class table, so each class it can propose is already
    // registered.
    TColumnKindsLifetime() {
        RegisterMaskColumnClasses();
        RegisterClasses({TgxDBGridButtonColumn::StaticClass(), TgxDBGridDateColumn::StaticClass(),
                         TgxDBGridCheckColumn::StaticClass(), TgxDBGridImageColumn::StaticClass(),
                         TgxDBGridSpinColumn::StaticClass(), TgxDBGridLookupColumn::StaticClass(),
                         TgxDBGridPickColumn::StaticClass(), TgxDBGridCalcColumn::StaticClass(),
                         TgxDBGridBlobColumn::StaticClass(), TgxDBGridHyperLinkColumn::StaticClass(),
                         TgxDBGridTimeColumn::StaticClass(), TgxDBGridCurrencyColumn::StaticClass(),
                         TgxDBGridMemoColumn::StaticClass(), TgxDBGridGraphicColumn::StaticClass()});
        RegisterDefaultColumnClasses(ProposeColumnKinds);
    }
    // Runs when the static in RegisterColumnKinds is destroyed at program exit; afterwards the
    // default-class table is reset and both check texts are empty strings.
    ~TColumnKindsLifetime() {
        ResetDefaultColumnClasses();
        ValueCheckedText().clear();
        ValueUncheckedText().clear();
    }
};

}  // namespace

// Lookup fields always get the lookup column, whatever their data type. Data fields get
// ProposedClass's answer, but a nullptr answer leaves Entry as it came in, and so does any other
// field kind.
void ProposeColumnKinds(TFieldType Type, TFieldKind Kind, TgxDBGridColumnClassEntry& Entry) {
    if (Kind == fkLookup) {
        Entry = {TgxDBGridLookupColumn::StaticClass(), 1};
    } else if (Kind == fkData) {
        if (TClass proposed = ProposedClass(Type)) Entry = {proposed, 1};
    }
}

void RegisterColumnKinds() {
    // A function-local static is constructed only on the first call, so calling this again neither
    // registers twice nor resets anything; its destructor runs once at program exit.
    static TColumnKindsLifetime kinds;
}

// Both getters hand out the shared static texts; after program exit has cleared them they read as
// empty.
const std::string& DefaultValueChecked() {
    return ValueCheckedText();
}
const std::string& DefaultValueUnchecked() {
    return ValueUncheckedText();
}

// ---- what every kind shares -----------------------------------------------------------------------

void TgxDBKindSettings::InGridUpdate(const std::function<void()>& Action) {
    // With a grid the action runs inside the grid's update bracket; a column not yet placed in a
    // grid runs it directly, so the action runs once either way.
    if (TCustomgxDBGrid* grid = FColumn->GetGrid())
        grid->InUpdateBracket(Action);
    else
        Action();
}

// R is taken by value: the whole cell is filled with Color, then the copy shrinks one pixel per
// side, e.g. (0,0,100,20) becomes (1,1,99,19), and borders and Content get only that inner
// rectangle.
void DrawKindCellFrame(TgxDBTreeListColumn* Column, TCanvas* Canvas, TRect R, TColor Color, HBRUSH Brush,
                       bool LeftLine, bool RightLine, bool& Done, const std::function<void(const TRect&)>& Content) {
    // Done is the shared "already drawn" flag; once any drawer has set it, later calls leave the
    // cell alone.
    if (Done) return;
    Canvas->GetBrush()->SetColor(Color);
    Canvas->GetBrush()->SetStyle(bsSolid);
    Canvas->FillRect(R);
    InflateRect(&R, -1, -1);
    TCustomgxTreeList* list = Column->GetTreeList();
    // Borders are drawn only when the list inverts the selection; otherwise the inner rectangle
    // gets Content alone.
    if (list && list->IsInvertSelect()) Column->DrawCellBorders(Canvas->GetHandle(), R, LeftLine, RightLine, Brush);
    Content(R);
    Done = true;
}

// ---- button and drop-down -----------------------------------------------------------------------

void TgxDBButtonSettingsBase::SetShowButtonStyle(TgxShowButtonStyle Value) {
    // Setting the same style again sends no Changed notification.
    if (Value == FShowButtonStyle) return;
    FShowButtonStyle = Value;
    Changed(false);
}

// All of these must hold: a style other than sbNone, a list, and the list's always-show-buttons
// mode; then sbAlways shows the button on every node, while other styles show it only on the
// focused node, so sbDefault on an unfocused node gives false.
bool TgxDBButtonSettingsBase::IsButtonVisible(TgxTreeListNode* Node) {
    TCustomgxTreeList* list = GetKindColumn()->GetTreeList();
    return FShowButtonStyle != sbNone && list && list->IsShowButtonAlways() &&
           ((Node && Node->GetFocused()) || FShowButtonStyle == sbAlways);
}

// The handler receives the column, not the settings, and nothing happens when none is set.
void TgxDBButtonSettingsBase::DoEditButtonClick() {
    if (OnEditButtonClick) OnEditButtonClick(GetKindColumn());
}

// The hit area is the focused cell's edit rectangle; unless the whole cell is the button it is
// narrowed to the scroll-bar width at its right edge, e.g. Right 200 with width 17 gives Left 183.
bool TgxDBButtonSettingsBase::ShowButtonAt(TPoint P, bool AlreadyFocused, bool /*Inherited*/) {
    TgxDBTreeListColumn* column = GetKindColumn();
    TCustomgxTreeList* list = column->GetTreeList();
    if (!list) return false;
    TRect area = list->GetEditRect(list->GetFocusedNode(), list->GetFocusedColumn());
    if (!WholeCellButton()) area.Left = area.Right - GetSystemMetrics(SM_CXVSCROLL);
    if (!PtInRect(&area, P) || column->GetDisableEditor() || FShowButtonStyle == sbNone) return false;
    // Inside the area, sbAlways shows the button on the first click, while other styles need the
    // cell to have been focused already.
    return FShowButtonStyle == sbAlways ? true : AlreadyFocused;
}

// DrawButtonStrip takes Cell.Rect by reference and narrows it, so the inherited drawing that
// follows paints the text only left of the button.
void TgxDBButtonSettingsBase::DrawKindCell(TgxKindCell& Cell) {
    DrawButtonStrip(Cell.Canvas, Cell.Rect, Cell.Node, Cell.Brush, Cell.LastColumn);
    Cell.DrawInherited();
}

// The glyph is created only on demand by GetGlyph and owned here; deleting a never-created null
// glyph does nothing.
TgxDBButtonSettings::~TgxDBButtonSettings() {
    delete FGlyph;
}

void TgxDBButtonSettings::SetButtonOnly(bool Value) {
    if (Value == FButtonOnly) return;
    FButtonOnly = Value;
    Changed(false);
}

TBitmap* TgxDBButtonSettings::GetGlyph() {
    // Creates an empty bitmap on first access, so callers always get a usable glyph.
    if (!FGlyph) FGlyph = new TBitmap;
    return FGlyph;
}

void TgxDBButtonSettings::SetGlyph(TBitmap* Value) {
    // Copies the bitmap's content into the owned glyph, so the caller keeps ownership of Value.
    GetGlyph()->Assign(Value);
}

// Sets fields directly, with no Changed notification; an existing glyph is emptied and sized 0×0
// but stays allocated.
void TgxDBButtonSettings::RestoreKindDefaults() {
    FButtonOnly = false;
    FEditButtonStyle = ebsEllipsis;
    FClickKey = CtrlEnterShortCut;
    if (FGlyph) {
        FGlyph->Assign(nullptr);
        FGlyph->SetSize(0, 0);
    }
    FHideEditCursor = false;
    FShowButtonStyle = sbDefault;
}

// Button-only mode and the show-button style go through their setters and may notify; the rest is
// copied directly. A source without a glyph leaves this one's glyph as it is.
void TgxDBButtonSettings::AssignKind(TgxDBButtonSettings* Source) {
    SetButtonOnly(Source->FButtonOnly);
    FEditButtonStyle = Source->FEditButtonStyle;
    FClickKey = Source->FClickKey;
    if (Source->FGlyph) SetGlyph(Source->FGlyph);
    FHideEditCursor = Source->FHideEditCursor;
    SetShowButtonStyle(Source->FShowButtonStyle);
}

namespace {

// The button strip at the right of R: filled with the cell's brush, its border lines, and cut off.
TRect CutButtonStrip(TgxDBTreeListColumn* Column, TCanvas* Canvas, TRect& R, Integer Width, HBRUSH Brush,
                     bool RightLine) {
    // The strip is the rightmost Width pixels of R; e.g. R.Right 120 and Width 17 give a strip
    // from 103 to 120, and R.Right becomes 103 for the caller.
    TRect button{R.Right - Width, R.Top, R.Right, R.Bottom};
    HDC dc = Canvas->GetHandle();
    FillRect(dc, &button, Brush);
    TCustomgxTreeList* list = Column->GetTreeList();
    // Only the right border line may be drawn on the strip; its left side never gets one.
    if (list && list->IsInvertSelect()) Column->DrawCellBorders(dc, button, false, RightLine, Brush);
    R.Right -= Width;
    return button;
}

}  // namespace

void TgxDBButtonSettings::DrawButtonStrip(TCanvas* Canvas, TRect& R, TgxTreeListNode* Node, HBRUSH Brush,
                                         bool RightLine) {
    // The simple edit-button style never draws a strip in the cell, and R then stays whole.
    if (!IsButtonVisible(Node) || FEditButtonStyle == ebsSimple) return;
    // Button-only mode takes the whole cell width; otherwise the strip is as wide as a vertical
    // scroll bar.
    const Integer width = FButtonOnly ? R.Width() : GetSystemMetrics(SM_CXVSCROLL);
    // A cell narrower than the strip gets no button and keeps its full rectangle.
    if (R.Width() < width) return;
    TRect button = CutButtonStrip(GetKindColumn(), Canvas, R, width, Brush, RightLine);
    HDC dc = Canvas->GetHandle();
    if (FEditButtonStyle == ebsDown) {
        DrawFrameControl(dc, &button, DFC_SCROLL, DFCS_SCROLLCOMBOBOX);
        return;
    }
    DrawEdge(dc, &button, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    if (FEditButtonStyle == ebsGlyph) {
        TRect face = button;
        InflateRect(&face, -2, -2);
        // The glyph is inset two pixels inside the raised edge and drawn on the button-face brush;
        // an empty glyph leaves the button plain.
        if (FGlyph && !FGlyph->GetEmpty()) DrawBitmapOnBrush(dc, face, FGlyph, GetSysColorBrush(COLOR_BTNFACE));
    } else {
        // The ellipsis is three square dots of side width/8, clamped to 1..2, around the centre: a
        // 17-pixel button gives side 2, x = Left + 7, and dots at x−4, x and x+4; a 12-pixel
        // button gives side 1 and dots at x−2, x and x+2.
        const Integer side = std::clamp<Integer>(button.Width() / 8, 1, 2);
        const Integer x = button.Left + button.Width() / 2 - 1, y = button.Top + button.Height() / 2 - 1;
        for (Integer dx : {-2 * side, Integer(0), 2 * side}) PatBlt(dc, x + dx, y, side, side, BLACKNESS);
    }
}

void TgxDBDropDownSettings::RestoreKindDefaults() {
    // Restores directly with no Changed notification: seven drop-down rows, default border and
    // button style, and no drop-down on typing.
    FDropDownRows = 7;
    FPopupBorder = pbDefault;
    FShowButtonStyle = sbDefault;
    FImmediateDropDown = false;
}

// Only the show-button style goes through a setter and may notify; the other three fields are
// copied directly.
void TgxDBDropDownSettings::AssignKind(TgxDBDropDownSettings* Source) {
    FDropDownRows = Source->FDropDownRows;
    FImmediateDropDown = Source->FImmediateDropDown;
    FPopupBorder = Source->FPopupBorder;
    SetShowButtonStyle(Source->FShowButtonStyle);
}

void TgxDBDropDownSettings::DrawButtonStrip(TCanvas* Canvas, TRect& R, TgxTreeListNode* Node, HBRUSH Brush,
                                             bool RightLine) {
    const Integer scroll = GetSystemMetrics(SM_CXVSCROLL);
    if (!IsButtonVisible(Node) || R.Width() < scroll) return;
    TCustomgxTreeList* list = GetKindColumn()->GetTreeList();
    // The strip is widened by one pixel when the list inverts selection and a right line is
    // wanted, e.g. 17 becomes 18.
    const Integer width = scroll + (list && list->IsInvertSelect() && RightLine ? 1 : 0);
    TRect button = CutButtonStrip(GetKindColumn(), Canvas, R, width, Brush, RightLine);
    DrawFrameControl(Canvas->GetHandle(), &button, DFC_SCROLL, DFCS_SCROLLCOMBOBOX);
}

// ---- date, spin, currency, lookup, pick, calculator, hyperlink, time, memo -----------------------

void TgxDBDateSettings::RestoreKindDefaults() {
    // The drop-down defaults come first, then the date ones: Today and Clear buttons, today's date
    // on bad input, no validation, time kept and no edit mask.
    TgxDBDropDownSettings::RestoreKindDefaults();
    FDateButtons = TDateButtons{btnToday, btnClear};
    FDateOnError = deToday;
    FDateValidation = false;
    FSaveTime = true;
    FUseEditMask = false;
}

void TgxDBDateSettings::AssignKind(TgxDBDateSettings* Source) {
    // The base copy runs first so the drop-down fields, including its possible notification, are
    // settled before the date fields.
    TgxDBDropDownSettings::AssignKind(Source);
    FDateButtons = Source->FDateButtons;
    FDateOnError = Source->FDateOnError;
    FDateValidation = Source->FDateValidation;
    FSaveTime = Source->FSaveTime;
    FUseEditMask = Source->FUseEditMask;
}

void TgxDBColumnBound::Set(Double NewValue) {
    // A bound once set stays assigned until cleared; setting the same value again on an assigned
    // bound changes nothing.
    if (!Assigned || Value != NewValue) {
        Value = NewValue;
        Assigned = true;
    }
}

// Gives the field's own minimum or maximum for integer, float and BCD fields and 0 for any other
// field; a null Field also gives 0, since each dynamic_cast of nullptr yields nullptr.
Double FieldBound(TField* Field, bool Max) {
    if (auto* f = dynamic_cast<TIntegerField*>(Field)) return Max ? f->GetMaxValue() : f->GetMinValue();
    if (auto* f = dynamic_cast<TFloatField*>(Field)) {
        const Double value = Max ? f->GetMaxValue() : f->GetMinValue();
        // Float bounds are rounded to the field's precision by a round trip through text, e.g.
        // 0.123456 with precision 4 becomes 0.1235.
        return Double(StrToFloat(FloatToStrF(value, ffGeneral, f->GetPrecision(), f->GetPrecision())));
    }
    if (auto* f = dynamic_cast<TBCDField*>(Field)) return Double(Max ? f->GetMaxValue() : f->GetMinValue());
    return 0;
}

Double TgxDBBoundSettings::GetMinValue() const {
    // An explicitly set bound wins; otherwise the bound follows the column's current field.
    return FMin.Assigned ? FMin.Value : FieldBound(GetKindColumn()->GetField(), false);
}

Double TgxDBBoundSettings::GetMaxValue() const {
    return FMax.Assigned ? FMax.Value : FieldBound(GetKindColumn()->GetField(), true);
}

bool TgxDBBoundSettings::IsMinValueStored() const {
    // A bound equal to the field's own bound counts as not stored, so it is not kept apart from
    // the field.
    return FMin.Assigned && FMin.Value != FieldBound(GetKindColumn()->GetField(), false);
}

bool TgxDBBoundSettings::IsMaxValueStored() const {
    return FMax.Assigned && FMax.Value != FieldBound(GetKindColumn()->GetField(), true);
}

void TgxDBBoundSettings::RestoreBounds() {
    // After clearing, both bounds follow the field again.
    FMin.Clear();
    FMax.Clear();
}

void TgxDBBoundSettings::AssignBounds(TgxDBBoundSettings* Source) {
    // Copies the source's effective bounds, including those it only takes from its own field,
    // through the setters.
    SetMinValue(Source->GetMinValue());
    SetMaxValue(Source->GetMaxValue());
}

void TgxDBSpinSettings::RestoreKindDefaults() {
    // Bounds are cleared first, so both follow the field; the increment returns to 1.
    RestoreBounds();
    FIncrement = 1.0;
    FEditorEnabled = true;
    FUseCtrlIncrement = false;
}

void TgxDBSpinSettings::AssignKind(TgxDBSpinSettings* Source) {
    AssignBounds(Source);
    FEditorEnabled = Source->FEditorEnabled;
    FIncrement = Source->FIncrement;
    FUseCtrlIncrement = Source->FUseCtrlIncrement;
}

void TgxDBCurrencySettings::RestoreKindDefaults() {
    // Bounds are cleared and two decimal places restored.
    RestoreBounds();
    FDecimalPlaces = 2;
}

void TgxDBCurrencySettings::AssignKind(TgxDBCurrencySettings* Source) {
    AssignBounds(Source);
    FDecimalPlaces = Source->FDecimalPlaces;
}

void TgxDBLookupSettings::RestoreKindDefaults() {
    // The drop-down defaults come first; the clear key, list field name, index and width are then
    // reset to zero or empty.
    TgxDBDropDownSettings::RestoreKindDefaults();
    FClearKey = 0;
    FListFieldName.clear();
    FListFieldIndex = 0;
    FListWidth = 0;
}

void TgxDBLookupSettings::AssignKind(TgxDBLookupSettings* Source) {
    // The base copy runs first, then the lookup's own fields are copied directly.
    TgxDBDropDownSettings::AssignKind(Source);
    FClearKey = Source->FClearKey;
    FListFieldName = Source->FListFieldName;
    FListFieldIndex = Source->FListFieldIndex;
    FListWidth = Source->FListWidth;
}

void TgxDBPickSettings::SetItems(TStrings* Value) {
    // The items are copied into the list this object keeps, and Changed is sent even when the
    // content is the same.
    FItems->Assign(Value);
    Changed(false);
}

void TgxDBPickSettings::RestoreKindDefaults() {
    TgxDBDropDownSettings::RestoreKindDefaults();
    // A restored pick column drops its list as one types, as a new one does.
    FImmediateDropDown = true;
    FDropDownListStyle = false;
}

void TgxDBPickSettings::AssignKind(TgxDBPickSettings* Source) {
    TgxDBDropDownSettings::AssignKind(Source);
    // Items go through SetItems, so copying always sends a Changed notification.
    SetItems(Source->FItems);
    FDropDownListStyle = Source->FDropDownListStyle;
}

void TgxDBCalcSettings::RestoreKindDefaults() {
    // On top of the drop-down defaults: beep on error, standard buttons, precision 13, no button
    // frame and no quick close.
    TgxDBDropDownSettings::RestoreKindDefaults();
    FBeepOnError = true;
    FButtonStyle = bsStandard;
    FPrecision = 13;
    FShowButtonFrame = false;
    FQuickClose = false;
}

void TgxDBCalcSettings::AssignKind(TgxDBCalcSettings* Source) {
    TgxDBDropDownSettings::AssignKind(Source);
    FBeepOnError = Source->FBeepOnError;
    FButtonStyle = Source->FButtonStyle;
    FPrecision = Source->FPrecision;
    FShowButtonFrame = Source->FShowButtonFrame;
    FQuickClose = Source->FQuickClose;
}

void TgxDBHyperLinkSettings::SetEditBackgroundColor(TColor Value) {
    // Each hyperlink setter skips the Changed notification when the value is unchanged.
    if (Value == FEditBackgroundColor) return;
    FEditBackgroundColor = Value;
    Changed(false);
}

void TgxDBHyperLinkSettings::SetEditFontColor(TColor Value) {
    if (Value == FEditFontColor) return;
    FEditFontColor = Value;
    Changed(false);
}

void TgxDBHyperLinkSettings::SetSingleClick(bool Value) {
    if (Value == FSingleClick) return;
    FSingleClick = Value;
    Changed(false);
}

// When the inherited drawing has already finished the cell, no link styling is added.
void TgxDBHyperLinkSettings::DrawKindCell(TgxKindCell& Cell) {
    Cell.DrawInherited();
    if (Cell.Done) return;
    // The style set is replaced, not added to: the text is only underlined.
    Cell.Font->SetStyle(TFontStyles{fsUnderline});
    // Colours are compared by their RGB values, so a system colour matches its actual colour; only
    // in single-click mode does a cell with the edit background take the edit font colour.
    if (FSingleClick && ColorToRGB(Cell.Color) == ColorToRGB(FEditBackgroundColor)) Cell.Font->SetColor(FEditFontColor);
}

// Sets fields directly, with no Changed notification.
void TgxDBHyperLinkSettings::RestoreKindDefaults() {
    FEditBackgroundColor = TColor(0xFFFFFF);
    FEditFontColor = TColor(0xFF0000);
    FSingleClick = false;
    FStartKey = CtrlEnterShortCut;
}

void TgxDBHyperLinkSettings::AssignKind(TgxDBHyperLinkSettings* Source) {
    // The colours and the single-click flag go through setters that notify on change; the start
    // key is copied directly.
    SetEditBackgroundColor(Source->FEditBackgroundColor);
    SetEditFontColor(Source->FEditFontColor);
    SetSingleClick(Source->FSingleClick);
    FStartKey = Source->FStartKey;
}

void TgxDBTimeSettings::RestoreKindDefaults() {
    FUseCtrlIncrement = false;
}

void TgxDBTimeSettings::AssignKind(TgxDBTimeSettings* Source) {
    FUseCtrlIncrement = Source->FUseCtrlIncrement;
}

// The header line count is set both when the settings are built and when they are restored.
TgxDBMemoSettings::TgxDBMemoSettings(TgxDBTreeListColumn* Column) : TgxDBKindSettings(Column) {
    Column->SetHeaderMaxLineCount(0);
}

void TgxDBMemoSettings::RestoreKindDefaults() {
    GetKindColumn()->SetHeaderMaxLineCount(0);
    FMaxDisplayLength = 255;
    FScrollBars = ssNone;
    FWordWrap = true;
}

// The header line count is not copied; each column keeps its own.
void TgxDBMemoSettings::AssignKind(TgxDBMemoSettings* Source) {
    FMaxDisplayLength = Source->FMaxDisplayLength;
    FScrollBars = Source->FScrollBars;
    FWordWrap = Source->FWordWrap;
}

// Returns false for a null field or one that is neither time nor date-time; a null value gives
// empty text, otherwise the time of day, e.g. 14:05:09.
bool TimeFieldEditText(TField* Field, std::string& Text) {
    if (!Field || (Field->GetDataType() != ftTime && Field->GetDataType() != ftDateTime)) return false;
    Text = Field->GetIsNull() ? std::string() : FormatDateTime("hh:nn:ss", Field->GetAsDateTime());
    return true;
}

bool SetTimeFieldText(TField* Field, const std::string& Text) {
    // Empty text or a field that is not date-time returns false and changes nothing.
    if (Text.empty() || Field->GetDataType() != ftDateTime) return false;
    // The day of the field's value with the typed time of day; days before 30 Dec 1899 keep
    // their day too.
    Field->SetAsDateTime(CombineDateTime(Field->GetAsDateTime(), StrToTime(Text)));
    return true;
}

// A negative limit means no cut; e.g. a limit of 255 cuts a 300-character text to its first 255
// characters.
std::string FieldTextCut(TField* Field, Integer MaxDisplayLength) {
    std::string text = Field->GetAsString();
    if (MaxDisplayLength >= 0 && Integer(text.size()) > MaxDisplayLength) text.resize(size_t(MaxDisplayLength));
    return text;
}

// Returns false for a null field or when reading the text throws an Exception; Text is then left
// as it was.
bool FieldAsStringNoRaise(TField* Field, std::string& Text) {
    if (!Field) return false;
    try {
        Text = Field->GetAsString();
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// ---- the editors' column ----------------------------------------------------------------------------

TgxDBTreeListColumn* EditedDBColumn(TgxInplaceEdit* Editor) {
    // Returns nullptr when the editor does not sit in a tree-list control or no valid column is
    // focused; the focused index is visible-order, so it is mapped to an absolute one first.
    auto* list = dynamic_cast<TCustomgxTreeListControl*>(Editor->GetContainer());
    if (!list) return nullptr;
    const Integer visible = list->GetFocusedColumn();
    const Integer column = visible >= 0 ? list->VisibleToAbsoluteIndex(visible) : -1;
    if (column < 0 || column >= list->GetColumnCount()) return nullptr;
    auto* dbColumn = dynamic_cast<TgxDBTreeListColumn*>(list->GetColumn(column));
    // A focused column that is not a DB column raises an invalid-cast error instead of returning
    // nullptr.
    if (!dbColumn) RaiseKindCast();
    return dbColumn;
}

// Always throws; it never returns.
void RaiseKindCast() {
    throw EInvalidCast("Invalid class typecast");
}

bool KindReadOnly(bool Inherited, TgxDBTreeListColumn* Column) {
    // A null column falls back to the inherited read-only state alone.
    return Inherited || (Column && Column->GetReadOnly());
}

void FocusAdjacentKindColumn(TgxInplaceEdit* Editor, bool Backward) {
    auto* list = dynamic_cast<TCustomgxTreeList*>(Editor->GetContainer());
    if (!list) return;
    // The editor is hidden first, then focus moves one visible column back or forward.
    list->HideEditorAndFocus();
    list->SetFocusedColumn(list->GetFocusedColumn() + (Backward ? -1 : 1));
}

// ---- button ---------------------------------------------------------------------------------------

TShortCut TgxInplaceDBTreeListButtonEdit::GetClickKey() {
    // Each editor getter here asks the column's settings and falls back to the plain editor's
    // value when GetKindColumn finds none.
    TgxDBButtonSettings* c = GetKindColumn();
    return c ? c->GetClickKey() : TgxInplaceButtonEdit::GetClickKey();
}
TgxEditButtonStyle TgxInplaceDBTreeListButtonEdit::GetEditButtonStyle() {
    TgxDBButtonSettings* c = GetKindColumn();
    return c ? c->GetEditButtonStyle() : TgxInplaceButtonEdit::GetEditButtonStyle();
}
TBitmap* TgxInplaceDBTreeListButtonEdit::GetGlyph() {
    TgxDBButtonSettings* c = GetKindColumn();
    return c ? c->GetGlyph() : TgxInplaceButtonEdit::GetGlyph();
}
bool TgxInplaceDBTreeListButtonEdit::GetHideEditCursor() {
    TgxDBButtonSettings* c = GetKindColumn();
    return c ? c->GetHideEditCursor() : TgxInplaceButtonEdit::GetHideEditCursor();
}
bool TgxInplaceDBTreeListButtonEdit::GetButtonOnly() {
    TgxDBButtonSettings* c = GetKindColumn();
    return c ? c->GetButtonOnly() : TgxInplaceButtonEdit::GetButtonOnly();
}
void TgxInplaceDBTreeListButtonEdit::DoButtonClick() {
    // Without settings a button click does nothing.
    if (TgxDBButtonSettings* c = GetKindColumn()) c->DoEditButtonClick();
}

// ---- date -----------------------------------------------------------------------------------------

void TgxInplaceDBTreeListDateEdit::PopupDateSelected(TObject* Sender) {
    TgxDBDateSettings* c = GetKindColumn();
    // Does nothing for any sender but the calendar, without settings or a field, or when the
    // editor cannot modify.
    if (Sender != GetCalendar() || !c || !c->GetKindColumn()->GetField() || !CanModify()) return;
    TField* field = c->GetKindColumn()->GetField();
    const TDateTime chosen = GetCalendar()->GetSelStart();
    // The null date clears the text; any other choice is written back as text.
    if (chosen == NullDate) {
        SetMaskedText("");
    } else {
        TDateTime value = chosen;
        // A date-time field that keeps its time gets the chosen day with its current time, e.g. 5
        // March chosen over 1 January 10:30 gives 5 March 10:30; a null field takes the chosen
        // value as is.
        if (field->GetDataType() == ftDateTime && c->GetSaveTime() && !field->GetIsNull())
            value = CombineDateTime(chosen, field->GetAsDateTime());
        SetMaskedText(DateTimeToStr(value));
    }
    // The editor is marked modified after either branch.
    SetModified(true);
}
void TgxInplaceDBTreeListDateEdit::DoDateValidateInput(const std::string& Text, TDateTime& Date, std::string& Message,
                                                       bool& Error) {
    TgxDBDateSettings* c = GetKindColumn();
    // Without settings or a handler, Date, Message and Error stay as passed.
    if (c && c->OnDateValidateInput) c->OnDateValidateInput(c->GetKindColumn(), Text, Date, Message, Error);
}
TDateOnError TgxInplaceDBTreeListDateEdit::GetDateOnError() {
    TgxDBDateSettings* c = GetKindColumn();
    return c ? c->GetDateOnError() : TgxInplaceDateEdit::GetDateOnError();
}
bool TgxInplaceDBTreeListDateEdit::GetDateValidation() {
    TgxDBDateSettings* c = GetKindColumn();
    return c ? c->GetDateValidation() : TgxInplaceDateEdit::GetDateValidation();
}
bool TgxInplaceDBTreeListDateEdit::GetShowTodayButton() {
    TgxDBDateSettings* c = GetKindColumn();
    // The Today button follows the column's button set.
    return c ? c->GetDateButtons().Contains(btnToday) : TgxInplaceDateEdit::GetShowTodayButton();
}
bool TgxInplaceDBTreeListDateEdit::GetShowClearButton() {
    TgxDBDateSettings* c = GetKindColumn();
    if (!c) return TgxInplaceDateEdit::GetShowClearButton();
    TField* field = c->GetKindColumn()->GetField();
    // A required field never shows the Clear button, even when the button set contains it.
    return c->GetDateButtons().Contains(btnClear) && !(field && field->GetRequired());
}
bool TgxInplaceDBTreeListDateEdit::GetUseEditMask() {
    TgxDBDateSettings* c = GetKindColumn();
    return c ? c->GetUseEditMask() : TgxInplaceDateEdit::GetUseEditMask();
}

// ---- spin -----------------------------------------------------------------------------------------

bool TgxInplaceDBTreeListSpinEdit::GetEditorEnabled() {
    TgxDBSpinSettings* c = GetKindColumn();
    return c ? c->GetEditorEnabled() : TgxInplaceSpinEdit::GetEditorEnabled();
}
Integer TgxInplaceDBTreeListSpinEdit::GetValueType() {
    TgxDBSpinSettings* c = GetKindColumn();
    if (!c) return TgxInplaceSpinEdit::GetValueType();
    TField* field = c->GetKindColumn()->GetField();
    // Gives 1 for float or BCD fields and 0 for any other field or none.
    return dynamic_cast<TFloatField*>(field) || dynamic_cast<TBCDField*>(field) ? 1 : 0;
}
Extended TgxInplaceDBTreeListSpinEdit::GetIncrement() {
    TgxDBSpinSettings* c = GetKindColumn();
    return c ? c->GetIncrement() : TgxInplaceSpinEdit::GetIncrement();
}
Extended TgxInplaceDBTreeListSpinEdit::GetMinValue() {
    TgxDBSpinSettings* c = GetKindColumn();
    return c ? c->GetMinValue() : TgxInplaceSpinEdit::GetMinValue();
}
Extended TgxInplaceDBTreeListSpinEdit::GetMaxValue() {
    TgxDBSpinSettings* c = GetKindColumn();
    return c ? c->GetMaxValue() : TgxInplaceSpinEdit::GetMaxValue();
}
bool TgxInplaceDBTreeListSpinEdit::GetUseCtrlIncrement() {
    TgxDBSpinSettings* c = GetKindColumn();
    return c ? c->GetUseCtrlIncrement() : TgxInplaceSpinEdit::GetUseCtrlIncrement();
}

// ---- pick -----------------------------------------------------------------------------------------

void TgxInplaceDBTreeListPickEdit::DoCloseUp(Variant& Value, bool& Accept) {
    TgxDBPickSettings* c = GetKindColumn();
    // Without settings or a handler, Value and Accept stay as passed.
    if (c && c->OnCloseUp) c->OnCloseUp(c->GetKindColumn(), Value, Accept);
}
std::string TgxInplaceDBTreeListPickEdit::GetDisplayText() {
    TgxDBPickSettings* c = GetKindColumn();
    TField* field = c ? c->GetKindColumn()->GetField() : nullptr;
    // With a field the text is the field's display text; without one it is the plain editor's.
    return field ? field->GetDisplayText() : TgxInplacePickEdit::GetDisplayText();
}
bool TgxInplaceDBTreeListPickEdit::GetImmediateDropDown() {
    auto* c = GetKindColumn();
    return c ? c->GetImmediateDropDown() : TgxInplacePickEdit::GetImmediateDropDown();
}
TStrings* TgxInplaceDBTreeListPickEdit::GetItems() {
    TgxDBPickSettings* c = GetKindColumn();
    // Without settings there is no item list at all: nullptr, not the plain editor's items.
    return c ? c->GetItems() : nullptr;
}
Integer TgxInplaceDBTreeListPickEdit::GetDropDownRows() {
    auto* c = GetKindColumn();
    return c ? Integer(c->GetDropDownRows()) : TgxInplacePickEdit::GetDropDownRows();
}
void TgxInplaceDBTreeListPickEdit::SetValue(const Variant& Value) {
    TgxDBPickSettings* c = GetKindColumn();
    TField* field = c ? c->GetKindColumn()->GetField() : nullptr;
    // Without a field the value is dropped.
    if (!field) return;
    // The dataset is put into edit state before the value is set, as text.
    field->GetDataSet()->Edit();
    field->SetText(VarToStr(Value));
}
bool TgxInplaceDBTreeListPickEdit::GetDropDownListStyle() {
    TgxDBPickSettings* c = GetKindColumn();
    // Without settings the editor is not in list style.
    return c && c->GetDropDownListStyle();
}

// ---- calculator -----------------------------------------------------------------------------------

TgxButtonStyle TgxInplaceDBTreeListCalcEdit::GetButtonStyle() {
    TgxDBCalcSettings* c = GetKindColumn();
    return c ? c->GetButtonStyle() : TgxInplaceCalcEdit::GetButtonStyle();
}
bool TgxInplaceDBTreeListCalcEdit::GetShowButtonFrame() {
    TgxDBCalcSettings* c = GetKindColumn();
    return c ? c->GetShowButtonFrame() : TgxInplaceCalcEdit::GetShowButtonFrame();
}
Byte TgxInplaceDBTreeListCalcEdit::GetPrecision() {
    TgxDBCalcSettings* c = GetKindColumn();
    return c ? c->GetPrecision() : TgxInplaceCalcEdit::GetPrecision();
}
bool TgxInplaceDBTreeListCalcEdit::GetQuickClose() {
    TgxDBCalcSettings* c = GetKindColumn();
    return c ? c->GetQuickClose() : TgxInplaceCalcEdit::GetQuickClose();
}

// ---- hyperlink ------------------------------------------------------------------------------------

void TgxInplaceDBTreeListHyperLinkEdit::Start() {
    TgxDBHyperLinkSettings* c = GetKindColumn();
    // A start handler replaces the plain editor's start entirely; without one the default start
    // runs.
    if (c && c->OnStartClick)
        c->OnStartClick(c->GetKindColumn());
    else
        TgxInplaceHyperLinkEdit::Start();
}
TColor TgxInplaceDBTreeListHyperLinkEdit::GetEditFontColor() {
    TgxDBHyperLinkSettings* c = GetKindColumn();
    return c ? c->GetEditFontColor() : TgxInplaceHyperLinkEdit::GetEditFontColor();
}
TColor TgxInplaceDBTreeListHyperLinkEdit::GetEditBackgroundColor() {
    TgxDBHyperLinkSettings* c = GetKindColumn();
    return c ? c->GetEditBackgroundColor() : TgxInplaceHyperLinkEdit::GetEditBackgroundColor();
}
bool TgxInplaceDBTreeListHyperLinkEdit::GetSingleClick() {
    TgxDBHyperLinkSettings* c = GetKindColumn();
    return c ? c->GetSingleClick() : TgxInplaceHyperLinkEdit::GetSingleClick();
}
TShortCut TgxInplaceDBTreeListHyperLinkEdit::GetStartKey() {
    TgxDBHyperLinkSettings* c = GetKindColumn();
    return c ? c->GetStartKey() : TgxInplaceHyperLinkEdit::GetStartKey();
}

// ---- time, currency, memo ---------------------------------------------------------------------------

bool TgxInplaceDBTreeListTimeEdit::GetUseCtrlIncrement() {
    TgxDBTimeSettings* c = GetKindColumn();
    // Falls back to the plain time editor without settings.
    return c ? c->GetUseCtrlIncrement() : TgxInplaceTimeEdit::GetUseCtrlIncrement();
}

Integer TgxInplaceDBTreeListCurrencyEdit::GetDecimalPlaces() {
    TgxDBCurrencySettings* c = GetKindColumn();
    // The currency editor takes its decimal places and bounds from the column; the bounds may come
    // from the field.
    return c ? Integer(c->GetDecimalPlaces()) : TgxInplaceCurrencyEdit::GetDecimalPlaces();
}
Extended TgxInplaceDBTreeListCurrencyEdit::GetMinValue() {
    TgxDBCurrencySettings* c = GetKindColumn();
    return c ? c->GetMinValue() : TgxInplaceCurrencyEdit::GetMinValue();
}
Extended TgxInplaceDBTreeListCurrencyEdit::GetMaxValue() {
    TgxDBCurrencySettings* c = GetKindColumn();
    return c ? c->GetMaxValue() : TgxInplaceCurrencyEdit::GetMaxValue();
}

TScrollStyle TgxInplaceDBTreeListMemoEdit::GetScrollBars() {
    TgxDBMemoSettings* c = GetKindColumn();
    // Scroll bars and word wrap come from the memo settings, or from the plain memo editor without
    // them.
    return c ? c->GetScrollBars() : TgxInplaceMemoEdit::GetScrollBars();
}
bool TgxInplaceDBTreeListMemoEdit::GetWordWrap() {
    TgxDBMemoSettings* c = GetKindColumn();
    return c ? c->GetWordWrap() : TgxInplaceMemoEdit::GetWordWrap();
}

// ---- lookup ---------------------------------------------------------------------------------------

void TgxInplaceDBTreeListLookupEdit::DoCloseUp(Variant& Key, bool& Accept) {
    TgxDBLookupSettings* c = GetKindColumn();
    // Without settings or a handler, Key and Accept stay as passed.
    if (c && c->OnCloseUp) c->OnCloseUp(c->GetKindColumn(), Key, Accept);
}
TShortCut TgxInplaceDBTreeListLookupEdit::GetClearKey() {
    TgxDBLookupSettings* c = GetKindColumn();
    return c ? c->GetClearKey() : TgxInplaceLookupEdit::GetClearKey();
}
TField* TgxInplaceDBTreeListLookupEdit::GetLookupField() {
    TgxDBLookupSettings* c = GetKindColumn();
    // The lookup field is the column's own field.
    return c ? c->GetKindColumn()->GetField() : TgxInplaceLookupEdit::GetLookupField();
}
bool TgxInplaceDBTreeListLookupEdit::GetImmediateDropDown() {
    auto* c = GetKindColumn();
    return c ? c->GetImmediateDropDown() : TgxInplaceLookupEdit::GetImmediateDropDown();
}
Integer TgxInplaceDBTreeListLookupEdit::GetListWidth() {
    TgxDBLookupSettings* c = GetKindColumn();
    return c ? c->GetListWidth() : TgxInplaceLookupEdit::GetListWidth();
}
Integer TgxInplaceDBTreeListLookupEdit::GetDropDownRows() {
    auto* c = GetKindColumn();
    return c ? Integer(c->GetDropDownRows()) : TgxInplaceLookupEdit::GetDropDownRows();
}
// The list field name and index come from the lookup settings; without them the plain lookup
// editor's values are used.
std::string TgxInplaceDBTreeListLookupEdit::GetListFieldName() {
    TgxDBLookupSettings* c = GetKindColumn();
    return c ? c->GetListFieldName() : TgxInplaceLookupEdit::GetListFieldName();
}
Integer TgxInplaceDBTreeListLookupEdit::GetListFieldIndex() {
    TgxDBLookupSettings* c = GetKindColumn();
    return c ? c->GetListFieldIndex() : TgxInplaceLookupEdit::GetListFieldIndex();
}
