// The column kinds that draw their cells: check, image, blob and graphic, with their editors.

#include "dbgrid/db_grid_kinds.h"

#include "framework/sysutils.h"
#include "framework/windows_gdi.h"
#include "treelist/picture_value.h"
#include "treelist/tree_list_draw.h"

// ---- check ------------------------------------------------------------------------------------------

TgxCheckBoxState CheckStateOfText(const std::string& Text, const std::string& Checked, const std::string& Unchecked) {
    // AnsiCompareText compares without regard to case. Checked is tested first, so when both
    // values are equal the text counts as checked; text matching neither is grayed.
    if (AnsiCompareText(Text, Checked) == 0) return gcbsChecked;
    if (AnsiCompareText(Text, Unchecked) == 0) return gcbsUnchecked;
    return gcbsGrayed;
}

std::string ToggledCheckText(const std::string& Text, const std::string& Checked, const std::string& Unchecked) {
    // Compares exactly, with case, unlike CheckStateOfText. With Checked "True" and Unchecked
    // "False": "True" gives "False", while "true" or a grayed text gives "True".
    return Text == Checked ? Unchecked : Checked;
}

TgxDBCheckSettings::TgxDBCheckSettings(TgxDBTreeListColumn* Column)
    : TgxDBKindSettings(Column), FValueChecked(DefaultValueChecked()), FValueUnchecked(DefaultValueUnchecked()) {
    // The same minimum width is applied again in RestoreKindDefaults.
    Column->SetMinWidth(16);
}

void TgxDBCheckSettings::SetBorder3D(bool Value) {
    // Each setter returns early on an equal value, so Changed runs only on a real change.
    if (Value == FBorder3D) return;
    FBorder3D = Value;
    Changed(true);
}

void TgxDBCheckSettings::SetShowNullFieldStyle(TgxShowNullFieldStyle Value) {
    if (Value == FShowNullFieldStyle) return;
    FShowNullFieldStyle = Value;
    Changed(true);
}

void TgxDBCheckSettings::SetValueChecked(const std::string& Value) {
    if (Value == FValueChecked) return;
    FValueChecked = Value;
    Changed(true);
}

void TgxDBCheckSettings::SetValueUnchecked(const std::string& Value) {
    if (Value == FValueUnchecked) return;
    FValueUnchecked = Value;
    Changed(true);
}

void TgxDBCheckSettings::RestoreKindDefaults() {
    // Writes the fields directly instead of through the setters, so no change notification comes
    // from here.
    GetKindColumn()->SetMinWidth(16);
    FValueChecked = DefaultValueChecked();
    FValueUnchecked = DefaultValueUnchecked();
    FShowNullFieldStyle = nsUnchecked;
    FBorder3D = false;
}

void TgxDBCheckSettings::AssignKind(TgxDBCheckSettings* Source) {
    // Goes through the setters, so only the properties that differ send a notification.
    SetBorder3D(Source->FBorder3D);
    SetShowNullFieldStyle(Source->FShowNullFieldStyle);
    SetValueChecked(Source->FValueChecked);
    SetValueUnchecked(Source->FValueUnchecked);
}

void TgxDBCheckSettings::DrawKindCell(TgxKindCell& Cell) {
    // Inherited drawing runs first; the frame helper then calls the lambda with the inner
    // rectangle.
    Cell.DrawInherited();
    DrawKindCellFrame(GetKindColumn(), Cell.Canvas, Cell.Rect, Cell.Color, Cell.Brush, Cell.FirstColumn,
                      Cell.LastColumn, Cell.Done, [&](const TRect& R) {
                          TRect box = R;
                          // Centres a square as tall as the rectangle. For Left 0, width 100 and
                          // height 20, the box runs from 40 to 60.
                          box.Left = R.Left + R.Width() / 2 - R.Height() / 2;
                          box.Right = box.Left + R.Height();
                          DrawCheckBoxInSquare(
                              Cell.Canvas->GetHandle(), box,
                              CheckBoxFrameState(GetStateOfText(Cell.Text), FShowNullFieldStyle, false, FBorder3D),
                              FBorder3D);
                      });
}

void TgxDBGridCheckColumn::SetDisplay(std::string& Member, const std::string& Value) {
    // Shared setter for the three display strings; notifies only on a real change.
    if (Value == Member) return;
    Member = Value;
    TgxDBGridColumn::Changed(true);
}

void TgxDBGridCheckColumn::ConvertEditText(const std::string& Text, std::string& Result) {
    // Starts as the raw text and is replaced only when the display string for its state is
    // non-empty. With FDisplayChecked "Yes", the checked value shows as "Yes"; with all three
    // empty, the stored text passes through.
    Result = Text;
    const std::string* display = nullptr;
    switch (GetStateOfText(Text)) {
        case gcbsChecked: display = &FDisplayChecked; break;
        case gcbsUnchecked: display = &FDisplayUnChecked; break;
        default: display = &FDisplayNull; break;
    }
    if (!display->empty()) Result = *display;
}

void TgxDBGridCheckColumn::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TgxDBGridCheckColumn*>(Source);
    // The base Assign always runs inside the grid update; the display strings are copied only from
    // another check column.
    InGridUpdate([&] {
        TgxDBCheckColumnOf<TgxDBGridColumn>::Assign(Source);
        if (!source) return;
        SetDisplayChecked(source->FDisplayChecked);
        SetDisplayUnChecked(source->FDisplayUnChecked);
        SetDisplayNull(source->FDisplayNull);
    });
}

void TgxDBGridCheckColumn::RestoreDefaults() {
    TgxDBCheckColumnOf<TgxDBGridColumn>::RestoreDefaults();
    // The display strings are cleared after the base reset.
    FDisplayChecked.clear();
    FDisplayUnChecked.clear();
    FDisplayNull.clear();
}

TColor TgxInplaceDBTreeListCheckEdit::GetBackgroundColor() {
    TColor color = clBtnFace;
    auto* grid = dynamic_cast<TCustomgxDBTreeListControl*>(GetContainer());
    // Defaults to clBtnFace. The grid's OnGetEditColor handler can change the colour through its
    // reference parameter, for the focused node and edited column.
    if (grid && grid->OnGetEditColor) grid->OnGetEditColor(grid, grid->GetFocusedNode(), EditedDBColumn(this), color);
    return color;
}
TgxCheckBoxState TgxInplaceDBTreeListCheckEdit::GetStateFromText(const std::string& Text) {
    TgxDBCheckSettings* c = GetKindColumn();
    // This getter and the others of the editor read the column's check settings, and fall back to
    // the base editor's behaviour when there are none.
    return c ? c->GetStateOfText(Text) : TgxInplaceCheckEdit::GetStateFromText(Text);
}
bool TgxInplaceDBTreeListCheckEdit::GetBorder3D() {
    TgxDBCheckSettings* c = GetKindColumn();
    return c ? c->GetBorder3D() : TgxInplaceCheckEdit::GetBorder3D();
}
TgxShowNullFieldStyle TgxInplaceDBTreeListCheckEdit::GetShowNullFieldStyle() {
    TgxDBCheckSettings* c = GetKindColumn();
    return c ? c->GetShowNullFieldStyle() : TgxInplaceCheckEdit::GetShowNullFieldStyle();
}
void TgxInplaceDBTreeListCheckEdit::Toggle() {
    TgxDBCheckSettings* c = GetKindColumn();
    // Does nothing without settings, a bound field or the right to modify.
    if (!c || !c->GetKindColumn()->GetField() || !CanModify()) return;
    const std::string text = ToggledCheckText(GetText(), c->GetValueChecked(), c->GetValueUnchecked());
    // The new text is written, marked modified and repainted before OnToggleClick fires, so the
    // handler sees the toggled text and its state.
    SetEditValueText(text);
    SetModified(true);
    Invalidate();
    if (c->OnToggleClick) c->OnToggleClick(c->GetKindColumn(), text, c->GetStateOfText(text));
}

// ---- image ------------------------------------------------------------------------------------------

void ImageColumnValueInfo(const std::string& Value, TStrings* Values, TStrings* Descriptions,
                          TStrings* ImageIndexes, bool DefaultImages, Integer& ImageIndex,
                          Integer& DescriptionIndex) {
    // IndexOf gives -1 for a value not in the list.
    const Integer position = Values->IndexOf(Value);
    // The description index is the same position, if Descriptions has an entry there; otherwise
    // -1.
    DescriptionIndex = position >= 0 && position < Descriptions->GetCount() ? position : -1;
    // With DefaultImages, or with no ImageIndexes entry at the position, the image is the position
    // itself.
    if (DefaultImages || position < 0 || position >= ImageIndexes->GetCount()) {
        ImageIndex = position;
        return;
    }
    Integer index = -1;
    // Otherwise the entry is parsed as an integer, or -1 if it fails. With Values ["A","B"] and
    // ImageIndexes ["5","x"], "A" gives 5, "B" gives -1 and "C" gives -1 for both indexes.
    ImageIndex = TryStrToInt(ImageIndexes->Get(position), index) ? index : -1;
}

TgxDBImageSettings::~TgxDBImageSettings() {
    // The settings object owns both change links and all three string lists.
    delete FImagesLink;
    delete FLargeImagesLink;
    delete FImageIndexes;
    delete FValues;
    delete FDescriptions;
}

namespace {

// Moves Link from the old list to Value and asks Value to tell Column when it is freed.
void LinkImages(TgxDBTreeListColumn* Column, TCustomImageList*& Member, TChangeLink*& Link, TCustomImageList* Value,
                bool RelayoutOnChange) {
    // The link is made on first use. Only the small-image link makes the column relayout when the
    // list changes.
    if (!Link) {
        Link = new TChangeLink;
        if (RelayoutOnChange) Link->OnChange = [Column](TObject*) { Column->Changed(true); };
    }
    // The previous list is unregistered first, so it stops notifying through this link.
    if (Member) Member->UnRegisterChanges(Link);
    Member = Value;
    if (Value) {
        Value->RegisterChanges(Link);
        Value->FreeNotification(Column);
    }
    // Notifies even when the same list is set again.
    Column->Changed(true);
}

}  // namespace

void TgxDBImageSettings::SetImages(TCustomImageList* Value) {
    LinkImages(GetKindColumn(), FImages, FImagesLink, Value, true);
}

void TgxDBImageSettings::SetLargeImages(TCustomImageList* Value) {
    LinkImages(GetKindColumn(), FLargeImages, FLargeImagesLink, Value, false);
}

void TgxDBImageSettings::ImageListRemoved(TComponent* AComponent) {
    // Both checks run, so one list used for both slots is cleared from both.
    if (AComponent == FImages) SetImages(nullptr);
    if (AComponent == FLargeImages) SetLargeImages(nullptr);
}

void TgxDBImageSettings::SetImageIndexes(TStrings* Value) {
    // Copies the contents into the owned list instead of keeping the given object, and always
    // notifies.
    FImageIndexes->Assign(Value);
    Changed(false);
}

void TgxDBImageSettings::SetValues(TStrings* Value) {
    FValues->Assign(Value);
    Changed(false);
}

void TgxDBImageSettings::SetDescriptions(TStrings* Value) {
    FDescriptions->Assign(Value);
    Changed(false);
}

void TgxDBImageSettings::SetMultiLineText(bool Value) {
    if (Value == FMultiLineText) return;
    FMultiLineText = Value;
    Changed(false);
}

void TgxDBImageSettings::SetShowDescription(bool Value) {
    if (Value == FShowDescription) return;
    FShowDescription = Value;
    Changed(false);
}

void TgxDBImageSettings::SetDefaultImages(bool Value) {
    if (Value == FDefaultImages) return;
    FDefaultImages = Value;
    Changed(false);
}

std::string TgxDBImageSettings::DescriptionOf(const std::string& Value) const {
    Integer image = -1, description = -1;
    GetValueImageInfo(Value, image, description);
    // Falls back to the value itself when no description matches.
    return description >= 0 ? FDescriptions->Get(description) : Value;
}

TgxDBImageSettings::TgxDBImageSettings(TgxDBTreeListColumn* Column) : TgxDBDropDownSettings(Column) {
    Column->SetAlignment(taLeftJustify);
    Column->SetMinWidth(16);
}

void TgxDBImageSettings::RestoreKindDefaults() {
    TgxDBDropDownSettings::RestoreKindDefaults();
    GetKindColumn()->SetMinWidth(16);
    // FListWidth and FMultiLineText are reset directly, with no notification.
    FListWidth = 0;
    FMultiLineText = false;
}

void TgxDBImageSettings::AssignKind(TgxDBImageSettings* Source) {
    TgxDBDropDownSettings::AssignKind(Source);
    SetImages(Source->FImages);
    SetLargeImages(Source->FLargeImages);
    // FListWidth is copied without a notification; the rest go through setters.
    FListWidth = Source->FListWidth;
    SetImageIndexes(Source->FImageIndexes);
    SetValues(Source->FValues);
    SetDescriptions(Source->FDescriptions);
    SetShowDescription(Source->FShowDescription);
    SetDefaultImages(Source->FDefaultImages);
    SetMultiLineText(Source->FMultiLineText);
}

void TgxDBImageSettings::DrawKindCell(TgxKindCell& Cell) {
    TgxDBDropDownSettings::DrawKindCell(Cell);
    // Dropdown drawing runs first; the image and optional description are drawn inside the frame.
    DrawKindCellFrame(GetKindColumn(), Cell.Canvas, Cell.Rect, Cell.Color, Cell.Brush, Cell.FirstColumn, false,
                      Cell.Done,
                      [&](const TRect& R) { DrawImageCell(Cell.Canvas, R, Cell.Text, Cell.Font, Cell.Alignment); });
}

void TgxDBImageSettings::DrawImageCell(TCanvas* Canvas, const TRect& R, const std::string& Text, TFont* Font,
                                       TAlignment Alignment) {
    // Without an image list, the row height stands in for the image width.
    const Integer imageWidth = FImages ? FImages->GetWidth() : R.Height();
    TRect imageBox = R, textBox = R;
    // With a description, the image sits one pixel in from the left and the text starts two pixels
    // after it; without a list, the text keeps the whole rectangle.
    if (FShowDescription) {
        if (FImages) {
            imageBox.Left = R.Left + 1;
            imageBox.Right = imageBox.Left + imageWidth;
            textBox.Left = R.Left + imageWidth + 2;
        }
    } else {
        // Without a description, the image is centred: for R 0..100 and width 16 it runs from 42
        // to 58.
        imageBox.Left = R.Left + R.Width() / 2 - imageWidth / 2;
        imageBox.Right = imageBox.Left + imageWidth;
    }
    Integer image = -1, description = -1;
    GetValueImageInfo(Text, image, description);
    // An unmatched value (image -1) draws no image.
    if (image != -1) DrawImageCentered(Canvas, imageBox, FImages, image);
    if (!FShowDescription) return;
    const std::string shown = description >= 0 ? FDescriptions->Get(description) : Text;
    // One pixel is cut from the left, right and bottom; multi-line text loses one more on the
    // left.
    textBox.Left += 1;
    textBox.Right -= 1;
    textBox.Bottom -= 1;
    // Tabs are expanded, '&' is drawn as itself, and text too long is cut with an ellipsis.
    UINT format = DT_EXPANDTABS | DT_NOPREFIX | DT_END_ELLIPSIS;
    if (FMultiLineText) {
        textBox.Left += 1;
        format |= DT_WORDBREAK;
    } else {
        // A single line is centred vertically and aligned horizontally as the column is.
        format |= DT_SINGLELINE | DT_VCENTER |
                  (Alignment == taRightJustify ? DT_RIGHT : Alignment == taCenter ? DT_CENTER : DT_LEFT);
    }
    // A clear brush keeps the background already painted under the text.
    Canvas->GetBrush()->SetStyle(bsClear);
    Canvas->SetFont(Font);
    DrawText(Canvas->GetHandle(), shown, &textBox, format);
}

bool TgxInplaceDBTreeListImageEdit::GetDefaultImages() {
    TgxDBImageSettings* c = GetKindColumn();
    return c ? c->GetDefaultImages() : TgxInplaceImageEdit::GetDefaultImages();
}
void TgxInplaceDBTreeListImageEdit::DoCloseUp(std::string& Value, bool& Accept) {
    TgxDBImageSettings* c = GetKindColumn();
    // The handler can change Value and Accept through their references; without settings, both
    // stay as the editor set them.
    if (c && c->OnCloseUp) c->OnCloseUp(c->GetKindColumn(), Value, Accept);
}
bool TgxInplaceDBTreeListImageEdit::GetShowDescription() {
    TgxDBImageSettings* c = GetKindColumn();
    return c ? c->GetShowDescription() : TgxInplaceImageEdit::GetShowDescription();
}
TCustomImageList* TgxInplaceDBTreeListImageEdit::GetImages() {
    TgxDBImageSettings* c = GetKindColumn();
    return c ? c->GetImages() : TgxInplaceImageEdit::GetImages();
}
TCustomImageList* TgxInplaceDBTreeListImageEdit::GetLargeImages() {
    TgxDBImageSettings* c = GetKindColumn();
    return c ? c->GetLargeImages() : TgxInplaceImageEdit::GetLargeImages();
}
Integer TgxInplaceDBTreeListImageEdit::GetListWidth() {
    TgxDBImageSettings* c = GetKindColumn();
    return c ? c->GetListWidth() : TgxInplaceImageEdit::GetListWidth();
}
Integer TgxInplaceDBTreeListImageEdit::GetItemIndexByValue(const Variant& Value) {
    Integer image = -1, description = -1;
    // Returns the image index rather than the list position, so any mapping through ImageIndexes
    // applies.
    GetValueImageInfo(VarToStr(Value), image, description);
    return image;
}
void TgxInplaceDBTreeListImageEdit::GetValueImageInfo(const std::string& Value, Integer& ImageIndex,
                                                      Integer& DescriptionIndex) {
    if (TgxDBImageSettings* c = GetKindColumn())
        c->GetValueImageInfo(Value, ImageIndex, DescriptionIndex);
    else
        TgxInplaceImageEdit::GetValueImageInfo(Value, ImageIndex, DescriptionIndex);
}
TStrings* TgxInplaceDBTreeListImageEdit::GetImageIndexes() {
    TgxDBImageSettings* c = GetKindColumn();
    // Unlike the other getters, there is no base fallback: null without settings.
    return c ? c->GetImageIndexes() : nullptr;
}
TStrings* TgxInplaceDBTreeListImageEdit::GetValues() {
    TgxDBImageSettings* c = GetKindColumn();
    return c ? c->GetValues() : nullptr;
}
TStrings* TgxInplaceDBTreeListImageEdit::GetDescriptions() {
    TgxDBImageSettings* c = GetKindColumn();
    return c ? c->GetDescriptions() : nullptr;
}
Integer TgxInplaceDBTreeListImageEdit::GetDropDownRows() {
    auto* c = dynamic_cast<TgxDBDropDownSettings*>(EditedDBColumn(this));
    // Uses the column's DropDownRows only when the column is dropdown settings and the editor also
    // finds image settings.
    return c && GetKindColumn() ? Integer(c->GetDropDownRows()) : TgxInplaceImageEdit::GetDropDownRows();
}
bool TgxInplaceDBTreeListImageEdit::GetMultiLineText() {
    TgxDBImageSettings* c = GetKindColumn();
    return c ? c->GetMultiLineText() : TgxInplaceImageEdit::GetMultiLineText();
}

// ---- blob -------------------------------------------------------------------------------------------

Integer BlobMemoMaxLength(Integer EditorLimit, Integer ColumnLimit) {
    // An editor limit of 0 means none, so the column limit applies. Otherwise the editor limit
    // wins unless the column limit is positive and smaller: (100,50) gives 50, (100,0) and
    // (100,200) give 100.
    const Integer result = EditorLimit != 0 && (ColumnLimit <= 0 || ColumnLimit >= EditorLimit) ? EditorLimit
                                                                                                 : ColumnLimit;
    // A negative result is clamped: (0,-5) gives 0.
    return result < 0 ? 0 : result;
}

Integer BlobCellIconIndex(TgxBlobKind Kind, TField* Field, const std::string& Text) {
    // An explicit kind gives 2*kind-1 (kind value 2 gives 3); bkAuto asks GetBlobIconIndex.
    const Integer index = Kind == bkAuto ? GetBlobIconIndex(Field) : 2 * Integer(Kind) - 1;
    // Empty text counts as empty. So does a non-string field's text whose third character is a
    // lowercase ASCII letter; then the index one lower is used, so 3 becomes 2.
    const bool empty = Text.empty() || (!dynamic_cast<TStringField*>(Field) && Text.size() >= 3 &&
                                         Text[2] >= 'a' && Text[2] <= 'z');
    return empty ? index - 1 : index;
}

void TgxDBBlobSettings::SetBlobKind(TgxBlobKind Value) {
    if (Value == FBlobKind) return;
    FBlobKind = Value;
    Changed(false);
}

void TgxDBBlobSettings::SetBlobPaintStyle(TgxBlobPaintStyle Value) {
    if (Value == FBlobPaintStyle) return;
    FBlobPaintStyle = Value;
    Changed(false);
    // Beyond notifying, a new paint style also calls the grid's UpdateColumnField with no column.
    if (TCustomgxDBGrid* grid = GetKindColumn()->GetGrid()) grid->UpdateColumnField(nullptr);
}

TGraphicClass TgxDBBlobSettings::GetGraphicClass(TgxTreeListNode* Node) {
    // Null unless an OnGetGraphicClass handler sets it.
    TGraphicClass result = nullptr;
    if (OnGetGraphicClass) OnGetGraphicClass(GetKindColumn(), Node, result);
    return result;
}

void TgxDBBlobSettings::RestoreKindDefaults() {
    TgxDBDropDownSettings::RestoreKindDefaults();
    // MinWidth 20 is the base column's.
    FBlobKind = bkAuto;
    FBlobPaintStyle = bpsIcon;
    FAlwaysSaveText = false;
    FImmediatePopup = false;
    FMemoMaxLength = 0;
    FMemoScrollBars = ssBoth;
    FMemoWantTabs = true;
    FMemoWordWrap = true;
    FPictureAutoSize = true;
    FPopupWidth = 200;
    FPopupHeight = 140;
    FSizeablePopup = true;
    FMaxDisplayLength = 255;
    FShowExPopupItems = false;
    FShowPicturePopup = false;
}

void TgxDBBlobSettings::AssignKind(TgxDBBlobSettings* Source) {
    TgxDBDropDownSettings::AssignKind(Source);
    // Kind and paint style go through setters, so they notify and a new style updates the grid;
    // the other options are copied raw.
    SetBlobKind(Source->FBlobKind);
    SetBlobPaintStyle(Source->FBlobPaintStyle);
    FAlwaysSaveText = Source->FAlwaysSaveText;
    FImmediatePopup = Source->FImmediatePopup;
    FMemoMaxLength = Source->FMemoMaxLength;
    FMemoScrollBars = Source->FMemoScrollBars;
    FMemoWantTabs = Source->FMemoWantTabs;
    FMemoWordWrap = Source->FMemoWordWrap;
    FPictureAutoSize = Source->FPictureAutoSize;
    FPopupWidth = Source->FPopupWidth;
    FPopupHeight = Source->FPopupHeight;
    FSizeablePopup = Source->FSizeablePopup;
    FMaxDisplayLength = Source->FMaxDisplayLength;
    FShowExPopupItems = Source->FShowExPopupItems;
    FShowPicturePopup = Source->FShowPicturePopup;
}

void TgxDBBlobSettings::DrawKindCell(TgxKindCell& Cell) {
    TgxDBDropDownSettings::DrawKindCell(Cell);
    DrawKindCellFrame(GetKindColumn(), Cell.Canvas, Cell.Rect, Cell.Color, Cell.Brush, Cell.FirstColumn, false,
                      Cell.Done, [&](const TRect& R) {
                          // The cell font is set first, because the text style draws with the
                          // canvas font.
                          Cell.Canvas->SetFont(Cell.Font);
                          DrawBlobCell(Cell.Canvas, R, Cell.Text);
                      });
}

void TgxDBBlobSettings::DrawBlobCell(TCanvas* Canvas, const TRect& R, const std::string& Text) {
    // Any style other than bpsIcon draws the text at the top left with an ellipsis, over a clear
    // brush.
    if (FBlobPaintStyle != bpsIcon) {
        TRect r = R;
        Canvas->GetBrush()->SetStyle(bsClear);
        DrawText(Canvas->GetHandle(), Text, &r, DT_EXPANDTABS | DT_NOPREFIX | DT_END_ELLIPSIS);
        return;
    }
    TCustomImageList* icons = BlobIcons();
    const Integer index = BlobCellIconIndex(FBlobKind, GetKindColumn()->GetField(), Text);
    // An index past the icons draws nothing.
    if (index < 0 || index >= icons->GetCount()) return;
    const Integer w = icons->GetWidth(), h = icons->GetHeight();
    // Centres the icon: for a cell 0..40 by 0..20 and 16x16 icons, it is drawn at (12,2).
    icons->Draw(Canvas, (R.Left + R.Right) / 2 - w / 2, (R.Top + R.Bottom) / 2 - h / 2, index);
}

void TgxInplaceDBTreeListBlobEdit::DoAssignPicture(TPicture*& Picture) {
    TgxDBBlobSettings* c = GetKindColumn();
    // Forwards to OnAssignPicture, which may replace the picture through its reference.
    if (c && c->OnAssignPicture) c->OnAssignPicture(c->GetKindColumn(), Picture);
}
bool TgxInplaceDBTreeListBlobEdit::GetAlwaysSaveText() {
    TgxDBBlobSettings* c = GetKindColumn();
    return c ? c->GetAlwaysSaveText() : TgxInplaceBlobEdit::GetAlwaysSaveText();
}
bool TgxInplaceDBTreeListBlobEdit::GetPictureAutoSize() {
    TgxDBBlobSettings* c = GetKindColumn();
    return c ? c->GetPictureAutoSize() : TgxInplaceBlobEdit::GetPictureAutoSize();
}
Integer TgxInplaceDBTreeListBlobEdit::GetBlobEditKind() {
    TgxDBBlobSettings* c = GetKindColumn();
    TField* field = c ? c->GetKindColumn()->GetField() : nullptr;
    // No settings or no bound field gives -1.
    if (!field) return -1;
    switch (c->GetBlobKind()) {
        case bkMemo: return 0;
        case bkPict: return 1;
        case bkAuto: {
            const Integer icon = GetBlobIconIndex(field);
            // In auto mode, only icon indexes 3 and 5 map to an edit kind (0 and 1); any other
            // gives -1.
            return icon == 3 ? 0 : icon == 5 ? 1 : -1;
        }
        default: return -1;
    }
}
TField* TgxInplaceDBTreeListBlobEdit::GetBlobField() {
    TgxDBBlobSettings* c = GetKindColumn();
    return c ? c->GetKindColumn()->GetField() : nullptr;
}
Integer TgxInplaceDBTreeListBlobEdit::GetBlobImageIndex() {
    TgxDBBlobSettings* c = GetKindColumn();
    TField* field = c ? c->GetKindColumn()->GetField() : nullptr;
    if (!field || c->GetBlobKind() == bkAuto) return TgxInplaceBlobEdit::GetBlobImageIndex();
    // Uses the same formula as BlobCellIconIndex, but the lower index follows a null field on an
    // active dataset rather than the cell text.
    const Integer index = 2 * Integer(c->GetBlobKind()) - 1;
    return field->GetDataSet() && field->GetDataSet()->GetActive() && field->GetIsNull() ? index - 1 : index;
}
TgxBlobPaintStyle TgxInplaceDBTreeListBlobEdit::GetBlobPaintStyle() {
    TgxDBBlobSettings* c = GetKindColumn();
    return c ? c->GetBlobPaintStyle() : TgxInplaceBlobEdit::GetBlobPaintStyle();
}
TGraphicClass TgxInplaceDBTreeListBlobEdit::GetGraphicClass() {
    TgxDBBlobSettings* c = GetKindColumn();
    auto* list = dynamic_cast<TCustomgxTreeList*>(GetContainer());
    return c ? c->GetGraphicClass(list ? list->GetFocusedNode() : nullptr) : TgxInplaceBlobEdit::GetGraphicClass();
}
Integer TgxInplaceDBTreeListBlobEdit::GetMemoMaxLength() {
    TgxDBBlobSettings* c = GetKindColumn();
    // Without settings, the column limit is 0, so the editor's own limit applies.
    return BlobMemoMaxLength(TgxInplaceBlobEdit::GetMemoMaxLength(), c ? c->GetMemoMaxLength() : 0);
}
Integer TgxInplaceDBTreeListBlobEdit::GetPopupWidth() {
    TgxDBBlobSettings* c = GetKindColumn();
    return c ? c->GetPopupWidth() : TgxInplaceBlobEdit::GetPopupWidth();
}
Integer TgxInplaceDBTreeListBlobEdit::GetPopupHeight() {
    TgxDBBlobSettings* c = GetKindColumn();
    return c ? c->GetPopupHeight() : TgxInplaceBlobEdit::GetPopupHeight();
}
TScrollStyle TgxInplaceDBTreeListBlobEdit::GetMemoScrollBars() {
    TgxDBBlobSettings* c = GetKindColumn();
    return c ? c->GetMemoScrollBars() : TgxInplaceBlobEdit::GetMemoScrollBars();
}
bool TgxInplaceDBTreeListBlobEdit::GetMemoWantTabs() {
    TgxDBBlobSettings* c = GetKindColumn();
    return c ? c->GetMemoWantTabs() : TgxInplaceBlobEdit::GetMemoWantTabs();
}
bool TgxInplaceDBTreeListBlobEdit::GetMemoWordWrap() {
    TgxDBBlobSettings* c = GetKindColumn();
    return c ? c->GetMemoWordWrap() : TgxInplaceBlobEdit::GetMemoWordWrap();
}
bool TgxInplaceDBTreeListBlobEdit::GetSizeablePopup() {
    TgxDBBlobSettings* c = GetKindColumn();
    return c ? c->GetSizeablePopup() : TgxInplaceBlobEdit::GetSizeablePopup();
}
void TgxInplaceDBTreeListBlobEdit::StorePopupSize(Integer Width, Integer Height) {
    // Stores the popup size given here in the column settings; with no settings, nothing is
    // stored.
    if (TgxDBBlobSettings* c = GetKindColumn()) {
        c->SetPopupWidth(Width);
        c->SetPopupHeight(Height);
    }
}
bool TgxInplaceDBTreeListBlobEdit::GetShowExPopupItems() {
    TgxDBBlobSettings* c = GetKindColumn();
    // False without settings; there is no base fallback.
    return c && c->GetShowExPopupItems();
}
bool TgxInplaceDBTreeListBlobEdit::GetShowPicturePopup() {
    TgxDBBlobSettings* c = GetKindColumn();
    return c && c->GetShowPicturePopup();
}
bool TgxInplaceDBTreeListBlobEdit::GetImmediatePopup() {
    TgxDBBlobSettings* c = GetKindColumn();
    return c ? c->GetImmediatePopup() : TgxInplaceBlobEdit::GetImmediatePopup();
}

// ---- graphic ----------------------------------------------------------------------------------------

TgxDBGraphicSettings::~TgxDBGraphicSettings() {
    // The settings object owns the toolbar, the picture and the buffer.
    delete FPopupToolBar;
    delete FPicture;
    delete FBuffer;
}

void TgxDBGraphicSettings::SetCustomGraphic(bool Value) {
    if (Value == FCustomGraphic) return;
    FCustomGraphic = Value;
    Changed(false);
}

void TgxDBGraphicSettings::SetPopupToolbarPosStored(bool Value) {
    FPopupToolbarPosStored = Value;
    // Turning storing off also resets the position to NoToolBarPos; turning it on keeps the
    // current position.
    if (!Value) FToolBarPos = NoToolBarPos;
}

void TgxDBGraphicSettings::SetQuickDraw(bool Value) {
    if (Value == FQuickDraw) return;
    FQuickDraw = Value;
    Changed(false);
}

void TgxDBGraphicSettings::SetShadowSelection(bool Value) {
    if (Value == FShadowSelection) return;
    FShadowSelection = Value;
    Changed(false);
}

void TgxDBGraphicSettings::SetStretch(bool Value) {
    if (Value == FStretch) return;
    FStretch = Value;
    Changed(false);
}

TGraphicClass TgxDBGraphicSettings::GetGraphicClass(TgxTreeListNode* Node) {
    TGraphicClass result = nullptr;
    if (OnGetGraphicClass) OnGetGraphicClass(GetKindColumn(), Node, result);
    return result;
}

TgxDBGraphicSettings::TgxDBGraphicSettings(TgxDBTreeListColumn* Column) : TgxDBKindSettings(Column) {
    Column->SetHeaderMaxLineCount(0);
}

void TgxDBGraphicSettings::RestoreKindDefaults() {
    // Restores the header line count set by the constructor and resets the graphic options, with
    // no notification.
    GetKindColumn()->SetHeaderMaxLineCount(0);
    FStretch = true;
    FPopupToolbarPosStored = true;
    FQuickDraw = false;
    FShadowSelection = true;
    FCustomGraphic = false;
}

void TgxDBGraphicSettings::AssignKind(TgxDBGraphicSettings* Source) {
    SetCustomGraphic(Source->FCustomGraphic);
    SetStretch(Source->FStretch);
    SetPopupToolBar(Source->FPopupToolBar);
    SetPopupToolbarPosStored(Source->FPopupToolbarPosStored);
    SetQuickDraw(Source->FQuickDraw);
    SetShadowSelection(Source->FShadowSelection);
}

void TgxDBGraphicSettings::DrawKindCell(TgxKindCell& Cell) {
    Cell.DrawInherited();
    // If the inherited drawing already finished the cell, the graphic is skipped; otherwise it is
    // drawn and the cell marked done.
    if (Cell.Done) return;
    DrawGraphicCell(Cell.Canvas, Cell.Rect, Cell.Node, Cell.Selected, Cell.Brush, Cell.FirstColumn, Cell.LastColumn);
    Cell.Done = true;
}

void TgxDBGraphicSettings::DrawGraphicCell(TCanvas* Canvas, TRect& R, TgxTreeListNode* Node, bool Selected,
                                           HBRUSH Brush, bool LeftLine, bool RightLine) {
    TgxDBTreeListColumn* column = GetKindColumn();
    if (!Node) {
        // Without a node, the picture is emptied and an empty cell is drawn.
        FPicture->Assign(nullptr);
    } else {
        try {
            LoadPictureFromVariant(FPicture, GetGraphicClass(Node), Node->GetValue(column->GetIndex()));
        } catch (const Exception&) {
            // A value no graphic reads shows as an empty cell.
            FPicture->Assign(nullptr);
        }
    }
    TCustomgxTreeList* list = column->GetTreeList();
    // The background is the list colour, or clWindow without a list.
    Canvas->GetBrush()->SetColor(list ? list->GetColor() : clWindow);
    Canvas->GetBrush()->SetStyle(bsSolid);
    // Cell borders are drawn only when the list inverts the selection.
    if (list && list->IsInvertSelect()) column->DrawCellBorders(Canvas->GetHandle(), R, LeftLine, RightLine, Brush);
    // The buffer is made once and reused for every cell; the destructor frees it.
    if (!FBuffer) FBuffer = new TBitmap;
    // Shading happens only for a selected cell with FShadowSelection on.
    DrawPictureInRect(Canvas, R, FPicture, FStretch, FQuickDraw, Selected && FShadowSelection, FBuffer);
}

TGraphicClass TgxInplaceDBTreeListGraphicEdit::GetGraphicClass() {
    TgxDBGraphicSettings* c = GetKindColumn();
    auto* list = dynamic_cast<TCustomgxTreeList*>(GetContainer());
    return c ? c->GetGraphicClass(list ? list->GetFocusedNode() : nullptr) : TgxInplaceGraphicEdit::GetGraphicClass();
}
bool TgxInplaceDBTreeListGraphicEdit::GetStretch() {
    TgxDBGraphicSettings* c = GetKindColumn();
    return c ? c->GetStretch() : TgxInplaceGraphicEdit::GetStretch();
}
void TgxInplaceDBTreeListGraphicEdit::GetEditValue(Variant& Value) {
    // The base value is replaced by the focused node's value for this column, if there are
    // settings, a list and a focused node.
    TgxInplaceGraphicEdit::GetEditValue(Value);
    TgxDBGraphicSettings* c = GetKindColumn();
    auto* list = dynamic_cast<TCustomgxTreeList*>(GetContainer());
    if (c && list && list->GetFocusedNode()) Value = list->GetFocusedNode()->GetValue(c->GetKindColumn()->GetIndex());
}
void TgxInplaceDBTreeListGraphicEdit::AssignPicture(TPicture* Picture) {
    TgxDBGraphicSettings* c = GetKindColumn();
    if (!c) return;
    // The handler runs first and can alter the picture. Then a bitmap is assigned to the field
    // directly, and any other graphic is saved through SaveGraphicToBlobField.
    if (c->OnAssignPicture) c->OnAssignPicture(c->GetKindColumn(), Picture);
    TField* field = c->GetKindColumn()->GetField();
    if (!field || !Picture) return;
    if (dynamic_cast<TBitmap*>(Picture->GetGraphic()))
        field->Assign(Picture);
    else
        SaveGraphicToBlobField(Picture->GetGraphic(), field);
}
void TgxInplaceDBTreeListGraphicEdit::ClearPicture() {
    TgxDBGraphicSettings* c = GetKindColumn();
    // Clears the bound field, which empties the picture; without a field, nothing happens.
    if (c && c->GetKindColumn()->GetField()) c->GetKindColumn()->GetField()->Clear();
}
bool TgxInplaceDBTreeListGraphicEdit::IsPictureEmpty() {
    TgxDBGraphicSettings* c = GetKindColumn();
    TField* field = c ? c->GetKindColumn()->GetField() : nullptr;
    // True only for a bound field that is null; no field counts as not empty.
    return field && field->GetIsNull();
}
void TgxInplaceDBTreeListGraphicEdit::DoCustomClick() {
    TgxDBGraphicSettings* c = GetKindColumn();
    if (c && c->OnCustomClick) c->OnCustomClick(c->GetKindColumn());
}
TgxPopupToolBarWindow* TgxInplaceDBTreeListGraphicEdit::GetPopupToolBar() {
    TgxDBGraphicSettings* c = GetKindColumn();
    return c ? c->GetPopupToolBar() : nullptr;
}
void TgxInplaceDBTreeListGraphicEdit::GetPopupToolBarPos(TPoint& Pos) {
    TgxDBGraphicSettings* c = GetKindColumn();
    // NoToolBarPos without settings.
    Pos = c ? c->GetPopupToolBarPos() : NoToolBarPos;
}
void TgxInplaceDBTreeListGraphicEdit::SetPopupToolBarPos(Integer X, Integer Y) {
    if (TgxDBGraphicSettings* c = GetKindColumn()) c->SetPopupToolBarPos(TPoint(X, Y));
}
bool TgxInplaceDBTreeListGraphicEdit::GetPopupToolBarPosStored() {
    TgxDBGraphicSettings* c = GetKindColumn();
    // False without settings.
    return c && c->GetPopupToolbarPosStored();
}
