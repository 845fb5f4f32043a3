#pragma once
// The column classes of the kinds (included by db_grid_kinds.h): a template adds a kind's
// settings to either data-aware column class, and each kind is then a tree-list column class
// and a grid column class; after them the kinds' in-place editors.

// A column of TBase with the settings TSettings, edited by TEditor. Assign copies the settings
// from a column of the same kind inside the grid's update bracket; RestoreDefaults restores them.
template <class TBase, class TSettings, class TEditor>
class TgxDBKindColumnOf : public TBase, public TSettings {
public:
    explicit TgxDBKindColumnOf(TComponent* AOwner) : TBase(AOwner), TSettings(this) {}
    TClass GetEditorClass() override { return TEditor::StaticClass(); }
    void RestoreDefaults() override {
        TBase::RestoreDefaults();
        TSettings::RestoreKindDefaults();
    }
    void Assign(TPersistent* Source) override {
        auto* source = dynamic_cast<TSettings*>(Source);
        if (!source) {
            TBase::Assign(Source);
            return;
        }
        TSettings::InGridUpdate([&] {
            TBase::Assign(Source);
            TSettings::AssignKind(source);
        });
    }
};

class TgxInplaceDBTreeListButtonEdit;
class TgxInplaceDBTreeListDateEdit;
class TgxInplaceDBTreeListCheckEdit;
class TgxInplaceDBTreeListImageEdit;
class TgxInplaceDBTreeListSpinEdit;
class TgxInplaceDBTreeListLookupEdit;
class TgxInplaceDBTreeListPickEdit;
class TgxInplaceDBTreeListCalcEdit;
class TgxInplaceDBTreeListBlobEdit;
class TgxInplaceDBTreeListHyperLinkEdit;
class TgxInplaceDBTreeListTimeEdit;
class TgxInplaceDBTreeListCurrencyEdit;
class TgxInplaceDBTreeListMemoEdit;
class TgxInplaceDBTreeListGraphicEdit;

// ---- button and drop-down ----------------------------------------------------------------------

// A column with an edit button (TSettings: TgxDBButtonSettings or TgxDBDropDownSettings): the
// button strip is drawn and cut off the cell before the data-aware drawing, and a press on it in
// the focused cell opens the editor at once.
template <class TBase, class TSettings, class TEditor>
class TgxDBButtonKindOf : public TgxDBKindColumnOf<TBase, TSettings, TEditor> {
    using Inherited = TgxDBKindColumnOf<TBase, TSettings, TEditor>;

public:
    using Inherited::Inherited;
    bool HasCustomDrawCell() override { return true; }
    void DrawCell(TCanvas* ACanvas, TRect& ARect, TgxTreeListNode* ANode, bool ASelected, bool AFocused,
                  bool ANewItemRow, std::string& AText, TColor& AColor, TFont* AFont, TAlignment& AAlignment,
                  bool& ADone, HBRUSH ABrush, bool AFirstColumn, bool ALastColumn) override {
        this->DrawButtonStrip(ACanvas, ARect, ANode, ABrush, ALastColumn);
        TBase::DrawCell(ACanvas, ARect, ANode, ASelected, AFocused, ANewItemRow, AText, AColor, AFont, AAlignment,
                        ADone, ABrush, AFirstColumn, ALastColumn);
    }
    bool IsShowButton(TPoint Pressed, bool AlreadyFocused) override {
        return this->ButtonPressAnswer(Pressed, AlreadyFocused, this->WholeCellButton());
    }
};

template <class TBase>
using TgxDBButtonColumnOf = TgxDBButtonKindOf<TBase, TgxDBButtonSettings, TgxInplaceDBTreeListButtonEdit>;
template <class TBase, class TEditor = TgxInplaceDropDownEdit>
using TgxDBDropDownColumnOf = TgxDBButtonKindOf<TBase, TgxDBDropDownSettings, TEditor>;

// A drop-down kind: the drop-down column with the kind's settings.
template <class TBase, class TSettings, class TEditor>
using TgxDBDropDownKindOf = TgxDBKindColumnOf<TgxDBDropDownColumnOf<TBase, TEditor>, TSettings, TEditor>;

// The cell of a kind that draws its own content after the inherited drawing: filled with the
// cell colour, shrunk by one pixel, border lines, then Content; the done flag set.
void DrawKindCellFrame(TgxDBTreeListColumn* Column, TCanvas* Canvas, TRect R, TColor Color, HBRUSH Brush,
                       bool LeftLine, bool RightLine, bool& Done, const std::function<void(const TRect&)>& Content);

// ---- the kinds' templates -------------------------------------------------------------------------

template <class TBase>
using TgxDBDateColumnOf = TgxDBDropDownKindOf<TBase, TgxDBDateSettings, TgxInplaceDBTreeListDateEdit>;
template <class TBase>
using TgxDBLookupColumnOf = TgxDBDropDownKindOf<TBase, TgxDBLookupSettings, TgxInplaceDBTreeListLookupEdit>;
template <class TBase>
using TgxDBCalcColumnOf = TgxDBDropDownKindOf<TBase, TgxDBCalcSettings, TgxInplaceDBTreeListCalcEdit>;
template <class TBase>
using TgxDBSpinColumnOf = TgxDBKindColumnOf<TBase, TgxDBSpinSettings, TgxInplaceDBTreeListSpinEdit>;
template <class TBase>
using TgxDBCurrencyColumnOf = TgxDBKindColumnOf<TBase, TgxDBCurrencySettings, TgxInplaceDBTreeListCurrencyEdit>;

template <class TBase>
class TgxDBPickColumnOf : public TgxDBDropDownKindOf<TBase, TgxDBPickSettings, TgxInplaceDBTreeListPickEdit> {
    using Inherited = TgxDBDropDownKindOf<TBase, TgxDBPickSettings, TgxInplaceDBTreeListPickEdit>;

public:
    explicit TgxDBPickColumnOf(TComponent* AOwner) : Inherited(AOwner) { this->FImmediateDropDown = true; }
    // A restored pick column drops its list as one types, as a new one does.
    void RestoreDefaults() override {
        Inherited::RestoreDefaults();
        this->FImmediateDropDown = true;
    }
};

template <class TBase>
class TgxDBHyperLinkColumnOf
    : public TgxDBKindColumnOf<TBase, TgxDBHyperLinkSettings, TgxInplaceDBTreeListHyperLinkEdit> {
    using Inherited = TgxDBKindColumnOf<TBase, TgxDBHyperLinkSettings, TgxInplaceDBTreeListHyperLinkEdit>;

public:
    using Inherited::Inherited;
    bool HasCustomDrawCell() override { return true; }
    // Underlined, and in EditFontColor on a cell of EditBackgroundColor with SingleClick.
    void DrawCell(TCanvas* ACanvas, TRect& ARect, TgxTreeListNode* ANode, bool ASelected, bool AFocused,
                  bool ANewItemRow, std::string& AText, TColor& AColor, TFont* AFont, TAlignment& AAlignment,
                  bool& ADone, HBRUSH ABrush, bool AFirstColumn, bool ALastColumn) override {
        TBase::DrawCell(ACanvas, ARect, ANode, ASelected, AFocused, ANewItemRow, AText, AColor, AFont, AAlignment,
                        ADone, ABrush, AFirstColumn, ALastColumn);
        if (ADone) return;
        AFont->SetStyle(TFontStyles{fsUnderline});
        if (this->FSingleClick && ColorToRGB(AColor) == ColorToRGB(this->FEditBackgroundColor))
            AFont->SetColor(this->FEditFontColor);
    }
};

template <class TBase>
class TgxDBTimeColumnOf : public TgxDBKindColumnOf<TBase, TgxDBTimeSettings, TgxInplaceDBTreeListTimeEdit> {
    using Inherited = TgxDBKindColumnOf<TBase, TgxDBTimeSettings, TgxInplaceDBTreeListTimeEdit>;

public:
    using Inherited::Inherited;
    // "hh:nn:ss" of a time or date-time field.
    void GetFieldEditText(TField* Field, std::string& Text) override {
        if (!TimeFieldEditText(Field, Text)) TBase::GetFieldEditText(Field, Text);
    }
    // A time typed into a date-time field keeps the field's day.
    void SetFieldEditText(TField* Field, const std::string& Text) override {
        if (!SetTimeFieldText(Field, Text)) TBase::SetFieldEditText(Field, Text);
    }
    static bool TimeFieldEditText(TField* Field, std::string& Text);
    static bool SetTimeFieldText(TField* Field, const std::string& Text);
};

// The memo kind's texts: the field's AsString (cut to MaxDisplayLength unless that is negative)
// shown, its AsString edited (the fallback when reading raises) and written.
std::string FieldTextCut(TField* Field, Integer MaxDisplayLength);
bool FieldAsStringNoRaise(TField* Field, std::string& Text);

template <class TBase>
class TgxDBMemoColumnOf : public TgxDBKindColumnOf<TBase, TgxDBMemoSettings, TgxInplaceDBTreeListMemoEdit> {
    using Inherited = TgxDBKindColumnOf<TBase, TgxDBMemoSettings, TgxInplaceDBTreeListMemoEdit>;

public:
    explicit TgxDBMemoColumnOf(TComponent* AOwner) : Inherited(AOwner) { this->SetHeaderMaxLineCount(0); }
    void RestoreDefaults() override {
        Inherited::RestoreDefaults();
        this->SetHeaderMaxLineCount(0);
    }
    bool IsMultiLine() override { return true; }
    bool CanEditBlob() override { return true; }
    void GetFieldDisplayText(std::string& Text) override {
        if (this->GetField())
            Text = FieldTextCut(this->GetField(), this->FMaxDisplayLength);
        else
            TBase::GetFieldDisplayText(Text);
    }
    void GetFieldEditText(TField* Field, std::string& Text) override {
        if (!FieldAsStringNoRaise(Field, Text)) TBase::GetFieldEditText(Field, Text);
    }
    void SetFieldEditText(TField* Field, const std::string& Text) override { Field->SetAsString(Text); }
};

template <class TBase>
class TgxDBCheckColumnOf : public TgxDBKindColumnOf<TBase, TgxDBCheckSettings, TgxInplaceDBTreeListCheckEdit> {
    using Inherited = TgxDBKindColumnOf<TBase, TgxDBCheckSettings, TgxInplaceDBTreeListCheckEdit>;

public:
    explicit TgxDBCheckColumnOf(TComponent* AOwner) : Inherited(AOwner) { this->SetMinWidth(16); }
    void RestoreDefaults() override {
        Inherited::RestoreDefaults();
        this->SetMinWidth(16);
    }
    bool HasCustomDrawCell() override { return true; }
    void DrawCell(TCanvas* ACanvas, TRect& ARect, TgxTreeListNode* ANode, bool ASelected, bool AFocused,
                  bool ANewItemRow, std::string& AText, TColor& AColor, TFont* AFont, TAlignment& AAlignment,
                  bool& ADone, HBRUSH ABrush, bool AFirstColumn, bool ALastColumn) override {
        TBase::DrawCell(ACanvas, ARect, ANode, ASelected, AFocused, ANewItemRow, AText, AColor, AFont, AAlignment,
                        ADone, ABrush, AFirstColumn, ALastColumn);
        DrawKindCellFrame(this, ACanvas, ARect, AColor, ABrush, AFirstColumn, ALastColumn, ADone,
                          [&](const TRect& R) { this->DrawCheckCell(ACanvas, R, AText); });
    }
    // The value text of the state: ValueChecked, ValueUnchecked, or nothing when grayed.
    void GetDisplayText(TgxTreeListNode* /*Node*/, const std::string& Value, std::string& Text) override {
        switch (this->GetStateOfText(Value)) {
            case gcbsChecked: Text = this->FValueChecked; break;
            case gcbsUnchecked: Text = this->FValueUnchecked; break;
            default: Text.clear(); break;
        }
    }
};

template <class TBase>
class TgxDBImageColumnOf : public TgxDBDropDownKindOf<TBase, TgxDBImageSettings, TgxInplaceDBTreeListImageEdit> {
    using Inherited = TgxDBDropDownKindOf<TBase, TgxDBImageSettings, TgxInplaceDBTreeListImageEdit>;

public:
    explicit TgxDBImageColumnOf(TComponent* AOwner) : Inherited(AOwner) {
        this->SetAlignment(taLeftJustify);
        this->SetMinWidth(16);
    }
    void RestoreDefaults() override {
        Inherited::RestoreDefaults();
        this->SetMinWidth(16);
    }
    void DrawCell(TCanvas* ACanvas, TRect& ARect, TgxTreeListNode* ANode, bool ASelected, bool AFocused,
                  bool ANewItemRow, std::string& AText, TColor& AColor, TFont* AFont, TAlignment& AAlignment,
                  bool& ADone, HBRUSH ABrush, bool AFirstColumn, bool ALastColumn) override {
        Inherited::DrawCell(ACanvas, ARect, ANode, ASelected, AFocused, ANewItemRow, AText, AColor, AFont, AAlignment,
                            ADone, ABrush, AFirstColumn, ALastColumn);
        DrawKindCellFrame(this, ACanvas, ARect, AColor, ABrush, AFirstColumn, false, ADone, [&](const TRect& R) {
            this->DrawImageCell(ACanvas, R, AText, AFont, AAlignment);
        });
    }
    void GetDisplayText(TgxTreeListNode* /*Node*/, const std::string& Value, std::string& Text) override {
        Text = this->DescriptionOf(Value);
    }
    void ConvertEditText(const std::string& Text, std::string& Result) override { Result = this->DescriptionOf(Text); }
    Integer GetTextWidth(TCanvas* ACanvas, const std::string& Text) override {
        Integer description = -1, image = -1;
        this->GetValueImageInfo(Text, image, description);
        Integer width = description >= 0 ? ACanvas->TextWidth(this->FDescriptions->Get(description)) : 0;
        return width + (this->FImages ? this->FImages->GetWidth() : 0);
    }
    Integer GetMinCellHeight(TCanvas* /*Canvas*/) override { return this->FImages ? this->FImages->GetHeight() : 0; }
    void Notification(TComponent* AComponent, TOperation Operation) override {
        Inherited::Notification(AComponent, Operation);
        if (Operation == opRemove) this->ImageListRemoved(AComponent);
    }
};

template <class TBase>
class TgxDBBlobColumnOf : public TgxDBDropDownKindOf<TBase, TgxDBBlobSettings, TgxInplaceDBTreeListBlobEdit> {
    using Inherited = TgxDBDropDownKindOf<TBase, TgxDBBlobSettings, TgxInplaceDBTreeListBlobEdit>;

public:
    using Inherited::Inherited;
    bool CanEditBlob() override { return true; }
    // The blob editor writes the field itself.
    void SetFieldEditText(TField* /*Field*/, const std::string& /*Text*/) override {}
    void DrawCell(TCanvas* ACanvas, TRect& ARect, TgxTreeListNode* ANode, bool ASelected, bool AFocused,
                  bool ANewItemRow, std::string& AText, TColor& AColor, TFont* AFont, TAlignment& AAlignment,
                  bool& ADone, HBRUSH ABrush, bool AFirstColumn, bool ALastColumn) override {
        Inherited::DrawCell(ACanvas, ARect, ANode, ASelected, AFocused, ANewItemRow, AText, AColor, AFont, AAlignment,
                            ADone, ABrush, AFirstColumn, ALastColumn);
        DrawKindCellFrame(this, ACanvas, ARect, AColor, ABrush, AFirstColumn, false, ADone, [&](const TRect& R) {
            ACanvas->SetFont(AFont);
            this->DrawBlobCell(ACanvas, R, AText);
        });
    }
    void GetFieldDisplayText(std::string& Text) override {
        if (this->FBlobPaintStyle == bpsText && this->GetField())
            Text = FieldTextCut(this->GetField(), this->FMaxDisplayLength);
        else
            TBase::GetFieldDisplayText(Text);
    }
    void GetFieldEditText(TField* Field, std::string& Text) override {
        if (this->FBlobPaintStyle != bpsText || !FieldAsStringNoRaise(Field, Text))
            TBase::GetFieldEditText(Field, Text);
    }
};

template <class TBase>
class TgxDBGraphicColumnOf
    : public TgxDBKindColumnOf<TBase, TgxDBGraphicSettings, TgxInplaceDBTreeListGraphicEdit> {
    using Inherited = TgxDBKindColumnOf<TBase, TgxDBGraphicSettings, TgxInplaceDBTreeListGraphicEdit>;

public:
    explicit TgxDBGraphicColumnOf(TComponent* AOwner) : Inherited(AOwner) { this->SetHeaderMaxLineCount(0); }
    void RestoreDefaults() override {
        Inherited::RestoreDefaults();
        this->SetHeaderMaxLineCount(0);
    }
    bool NeedsFieldValue() override { return true; }
    bool CanEditBlob() override { return true; }
    void SetFieldEditText(TField* /*Field*/, const std::string& /*Text*/) override {}
    bool HasCustomDrawCell() override { return true; }
    void DrawCell(TCanvas* ACanvas, TRect& ARect, TgxTreeListNode* ANode, bool ASelected, bool AFocused,
                  bool ANewItemRow, std::string& AText, TColor& AColor, TFont* AFont, TAlignment& AAlignment,
                  bool& ADone, HBRUSH ABrush, bool AFirstColumn, bool ALastColumn) override {
        TBase::DrawCell(ACanvas, ARect, ANode, ASelected, AFocused, ANewItemRow, AText, AColor, AFont, AAlignment,
                        ADone, ABrush, AFirstColumn, ALastColumn);
        if (ADone) return;
        this->DrawGraphicCell(ACanvas, ARect, ANode, ASelected, ABrush, AFirstColumn, ALastColumn);
        ADone = true;
    }
};

// ---- the classes ---------------------------------------------------------------------------------

#define LUMORA_DB_KIND(Kind, Template)                                                          \
    class TgxDBTreeList##Kind##Column : public Template<TgxDBTreeListColumn> {                  \
        LUMORA_CLASS(TgxDBTreeList##Kind##Column, Template<TgxDBTreeListColumn>)                \
    public:                                                                                     \
        explicit TgxDBTreeList##Kind##Column(TComponent* AOwner)                                \
            : Template<TgxDBTreeListColumn>(AOwner) {}                                          \
    };                                                                                          \
    class TgxDBGrid##Kind##Column : public Template<TgxDBGridColumn> {                          \
        LUMORA_CLASS(TgxDBGrid##Kind##Column, Template<TgxDBGridColumn>)                        \
    public:                                                                                     \
        explicit TgxDBGrid##Kind##Column(TComponent* AOwner) : Template<TgxDBGridColumn>(AOwner) {} \
    };

LUMORA_DB_KIND(Button, TgxDBButtonColumnOf)
LUMORA_DB_KIND(Date, TgxDBDateColumnOf)
LUMORA_DB_KIND(Image, TgxDBImageColumnOf)
LUMORA_DB_KIND(Spin, TgxDBSpinColumnOf)
LUMORA_DB_KIND(Lookup, TgxDBLookupColumnOf)
LUMORA_DB_KIND(Pick, TgxDBPickColumnOf)
LUMORA_DB_KIND(Calc, TgxDBCalcColumnOf)
LUMORA_DB_KIND(Blob, TgxDBBlobColumnOf)
LUMORA_DB_KIND(HyperLink, TgxDBHyperLinkColumnOf)
LUMORA_DB_KIND(Time, TgxDBTimeColumnOf)
LUMORA_DB_KIND(Currency, TgxDBCurrencyColumnOf)
LUMORA_DB_KIND(Memo, TgxDBMemoColumnOf)
LUMORA_DB_KIND(Graphic, TgxDBGraphicColumnOf)
#undef LUMORA_DB_KIND

// The drop-down column on its own (no grid class; its editor is the plain drop-down editor).
class TgxDBTreeListDropDownColumn : public TgxDBDropDownColumnOf<TgxDBTreeListColumn> {
    LUMORA_CLASS(TgxDBTreeListDropDownColumn, TgxDBDropDownColumnOf<TgxDBTreeListColumn>)
public:
    explicit TgxDBTreeListDropDownColumn(TComponent* AOwner) : TgxDBDropDownColumnOf<TgxDBTreeListColumn>(AOwner) {}
};

class TgxDBTreeListCheckColumn : public TgxDBCheckColumnOf<TgxDBTreeListColumn> {
    LUMORA_CLASS(TgxDBTreeListCheckColumn, TgxDBCheckColumnOf<TgxDBTreeListColumn>)
public:
    explicit TgxDBTreeListCheckColumn(TComponent* AOwner) : TgxDBCheckColumnOf<TgxDBTreeListColumn>(AOwner) {}
};

// The grid's check column also names the three states of a group row's value.
class TgxDBGridCheckColumn : public TgxDBCheckColumnOf<TgxDBGridColumn> {
    LUMORA_CLASS(TgxDBGridCheckColumn, TgxDBCheckColumnOf<TgxDBGridColumn>)
public:
    explicit TgxDBGridCheckColumn(TComponent* AOwner) : TgxDBCheckColumnOf<TgxDBGridColumn>(AOwner) {}

    const std::string& GetDisplayChecked() const { return FDisplayChecked; }
    void SetDisplayChecked(const std::string& Value) { SetDisplay(FDisplayChecked, Value); }
    const std::string& GetDisplayUnChecked() const { return FDisplayUnChecked; }
    void SetDisplayUnChecked(const std::string& Value) { SetDisplay(FDisplayUnChecked, Value); }
    const std::string& GetDisplayNull() const { return FDisplayNull; }
    void SetDisplayNull(const std::string& Value) { SetDisplay(FDisplayNull, Value); }

    // Text, replaced by the display text of its state when that is not empty.
    void ConvertEditText(const std::string& Text, std::string& Result) override;
    void Assign(TPersistent* Source) override;
    void RestoreDefaults() override;

private:
    void SetDisplay(std::string& Member, const std::string& Value);
    std::string FDisplayChecked, FDisplayUnChecked, FDisplayNull;
};

// ---- the editors ----------------------------------------------------------------------------------

// The data-aware column an editor edits: the grid's column at its focused visible column; nullptr
// without a container or column.
TgxDBTreeListColumn* EditedDBColumn(TgxInplaceEdit* Editor);
[[noreturn]] void RaiseKindCast();
// The edited column as the kind TSettings; another kind raises the invalid-cast error.
template <class TSettings>
TSettings* EditedKindColumn(TgxInplaceEdit* Editor) {
    TgxDBTreeListColumn* column = EditedDBColumn(Editor);
    if (!column) return nullptr;
    auto* kind = dynamic_cast<TSettings*>(column);
    if (!kind) RaiseKindCast();
    return kind;
}
// The editor's read-only answer widened by the column's.
bool KindReadOnly(bool Inherited, TgxDBTreeListColumn* Column);
// Hides the editor and moves the grid's focus one column left (Backward) or right.
void FocusAdjacentKindColumn(TgxInplaceEdit* Editor, bool Backward);

class TgxInplaceDBTreeListButtonEdit : public TgxInplaceButtonEdit {
    LUMORA_CLASS(TgxInplaceDBTreeListButtonEdit, TgxInplaceButtonEdit)
public:
    explicit TgxInplaceDBTreeListButtonEdit(TComponent* AOwner) : TgxInplaceButtonEdit(AOwner) {}
    TgxDBButtonSettings* GetKindColumn() { return EditedKindColumn<TgxDBButtonSettings>(this); }
    TShortCut GetClickKey() override;
    TgxEditButtonStyle GetEditButtonStyle() override;
    TBitmap* GetGlyph() override;
    bool GetHideEditCursor() override;
    bool GetButtonOnly() override;
    void DoButtonClick() override;
    void FocusNeighbourColumn(bool Backward) override { FocusAdjacentKindColumn(this, Backward); }
    bool GetReadOnly() override;
};

class TgxInplaceDBTreeListDateEdit : public TgxInplaceDateEdit {
    LUMORA_CLASS(TgxInplaceDBTreeListDateEdit, TgxInplaceDateEdit)
public:
    explicit TgxInplaceDBTreeListDateEdit(TComponent* AOwner) : TgxInplaceDateEdit(AOwner) {}
    TgxDBDateSettings* GetKindColumn() { return EditedKindColumn<TgxDBDateSettings>(this); }
    // A chosen date becomes the text; with SaveTime it keeps the date-time field's time of day.
    void PopupDateSelected(TObject* Sender) override;
    void DoDateValidateInput(const std::string& Text, TDateTime& Date, std::string& Message, bool& Error) override;
    TDateOnError GetDateOnError() override;
    bool GetDateValidation() override;
    bool GetShowTodayButton() override;
    // Not for a Required field.
    bool GetShowClearButton() override;
    bool GetUseEditMask() override;
    void DoButtonClick() override;
    TgxPopupBorder GetPopupBorder() override;
    bool GetReadOnly() override;
};

class TgxInplaceDBTreeListCheckEdit : public TgxInplaceCheckEdit {
    LUMORA_CLASS(TgxInplaceDBTreeListCheckEdit, TgxInplaceCheckEdit)
public:
    explicit TgxInplaceDBTreeListCheckEdit(TComponent* AOwner) : TgxInplaceCheckEdit(AOwner) {}
    TgxDBCheckSettings* GetKindColumn() { return EditedKindColumn<TgxDBCheckSettings>(this); }
    // clBtnFace, then the grid's OnGetEditColor.
    TColor GetBackgroundColor() override;
    TgxCheckBoxState GetStateFromText(const std::string& Text) override;
    bool GetBorder3D() override;
    TgxShowNullFieldStyle GetShowNullFieldStyle() override;
    void FocusNeighbourColumn(bool Backward) override { FocusAdjacentKindColumn(this, Backward); }
    // The text goes from ValueChecked to ValueUnchecked, from anything else to ValueChecked.
    void Toggle() override;
    bool GetReadOnly() override;
};

class TgxInplaceDBTreeListImageEdit : public TgxInplaceImageEdit {
    LUMORA_CLASS(TgxInplaceDBTreeListImageEdit, TgxInplaceImageEdit)
public:
    explicit TgxInplaceDBTreeListImageEdit(TComponent* AOwner) : TgxInplaceImageEdit(AOwner) {}
    TgxDBImageSettings* GetKindColumn() { return EditedKindColumn<TgxDBImageSettings>(this); }
    bool GetDefaultImages() override;
    void DoCloseUp(std::string& Value, bool& Accept) override;
    bool GetShowDescription() override;
    TCustomImageList* GetImages() override;
    TCustomImageList* GetLargeImages() override;
    Integer GetListWidth() override;
    Integer GetItemIndexByValue(const Variant& Value) override;
    void GetValueImageInfo(const std::string& Value, Integer& ImageIndex, Integer& DescriptionIndex) override;
    TStrings* GetImageIndexes() override;
    TStrings* GetValues() override;
    TStrings* GetDescriptions() override;
    Integer GetDropDownRows() override;
    bool GetMultiLineText() override;
    void FocusNeighbourColumn(bool Backward) override { FocusAdjacentKindColumn(this, Backward); }
    void DoButtonClick() override;
    TgxPopupBorder GetPopupBorder() override;
    bool GetReadOnly() override;
};

class TgxInplaceDBTreeListSpinEdit : public TgxInplaceSpinEdit {
    LUMORA_CLASS(TgxInplaceDBTreeListSpinEdit, TgxInplaceSpinEdit)
public:
    explicit TgxInplaceDBTreeListSpinEdit(TComponent* AOwner) : TgxInplaceSpinEdit(AOwner) {}
    TgxDBSpinSettings* GetKindColumn() { return EditedKindColumn<TgxDBSpinSettings>(this); }
    bool GetEditorEnabled() override;
    // 1 (floating point) over a float or BCD field.
    Integer GetValueType() override;
    Extended GetIncrement() override;
    Extended GetMinValue() override;
    Extended GetMaxValue() override;
    bool GetUseCtrlIncrement() override;
    bool GetReadOnly() override;
};

class TgxInplaceDBTreeListPickEdit : public TgxInplacePickEdit {
    LUMORA_CLASS(TgxInplaceDBTreeListPickEdit, TgxInplacePickEdit)
public:
    explicit TgxInplaceDBTreeListPickEdit(TComponent* AOwner) : TgxInplacePickEdit(AOwner) {}
    TgxDBPickSettings* GetKindColumn() { return EditedKindColumn<TgxDBPickSettings>(this); }
    void DoCloseUp(Variant& Value, bool& Accept) override;
    std::string GetDisplayText() override;
    bool GetImmediateDropDown() override;
    TStrings* GetItems() override;
    Integer GetDropDownRows() override;
    // The field's Text, the dataset put into edit state first.
    void SetValue(const Variant& Value) override;
    bool GetDropDownListStyle() override;
    void DoButtonClick() override;
    TgxPopupBorder GetPopupBorder() override;
    bool GetReadOnly() override;
};

class TgxInplaceDBTreeListCalcEdit : public TgxInplaceCalcEdit {
    LUMORA_CLASS(TgxInplaceDBTreeListCalcEdit, TgxInplaceCalcEdit)
public:
    explicit TgxInplaceDBTreeListCalcEdit(TComponent* AOwner) : TgxInplaceCalcEdit(AOwner) {}
    TgxDBCalcSettings* GetKindColumn() { return EditedKindColumn<TgxDBCalcSettings>(this); }
    TgxButtonStyle GetButtonStyle() override;
    bool GetShowButtonFrame() override;
    Byte GetPrecision() override;
    bool GetQuickClose() override;
    void DoButtonClick() override;
    TgxPopupBorder GetPopupBorder() override;
    bool GetReadOnly() override;
};

class TgxInplaceDBTreeListHyperLinkEdit : public TgxInplaceHyperLinkEdit {
    LUMORA_CLASS(TgxInplaceDBTreeListHyperLinkEdit, TgxInplaceHyperLinkEdit)
public:
    explicit TgxInplaceDBTreeListHyperLinkEdit(TComponent* AOwner) : TgxInplaceHyperLinkEdit(AOwner) {}
    TgxDBHyperLinkSettings* GetKindColumn() { return EditedKindColumn<TgxDBHyperLinkSettings>(this); }
    // OnStartClick instead of the desktop's opener when the column has one.
    void Start() override;
    TColor GetEditFontColor() override;
    TColor GetEditBackgroundColor() override;
    bool GetSingleClick() override;
    TShortCut GetStartKey() override;
    bool GetReadOnly() override;
};

class TgxInplaceDBTreeListTimeEdit : public TgxInplaceTimeEdit {
    LUMORA_CLASS(TgxInplaceDBTreeListTimeEdit, TgxInplaceTimeEdit)
public:
    explicit TgxInplaceDBTreeListTimeEdit(TComponent* AOwner) : TgxInplaceTimeEdit(AOwner) {}
    TgxDBTimeSettings* GetKindColumn() { return EditedKindColumn<TgxDBTimeSettings>(this); }
    bool GetUseCtrlIncrement() override;
    bool GetReadOnly() override;
};

class TgxInplaceDBTreeListCurrencyEdit : public TgxInplaceCurrencyEdit {
    LUMORA_CLASS(TgxInplaceDBTreeListCurrencyEdit, TgxInplaceCurrencyEdit)
public:
    explicit TgxInplaceDBTreeListCurrencyEdit(TComponent* AOwner) : TgxInplaceCurrencyEdit(AOwner) {}
    TgxDBCurrencySettings* GetKindColumn() { return EditedKindColumn<TgxDBCurrencySettings>(this); }
    Integer GetDecimalPlaces() override;
    Extended GetMinValue() override;
    Extended GetMaxValue() override;
    bool GetReadOnly() override;
};

class TgxInplaceDBTreeListMemoEdit : public TgxInplaceMemoEdit {
    LUMORA_CLASS(TgxInplaceDBTreeListMemoEdit, TgxInplaceMemoEdit)
public:
    explicit TgxInplaceDBTreeListMemoEdit(TComponent* AOwner) : TgxInplaceMemoEdit(AOwner) {}
    TgxDBMemoSettings* GetKindColumn() { return EditedKindColumn<TgxDBMemoSettings>(this); }
    TScrollStyle GetScrollBars() override;
    bool GetWordWrap() override;
    bool GetReadOnly() override;
};

class TgxInplaceDBTreeListGraphicEdit : public TgxInplaceGraphicEdit {
    LUMORA_CLASS(TgxInplaceDBTreeListGraphicEdit, TgxInplaceGraphicEdit)
public:
    explicit TgxInplaceDBTreeListGraphicEdit(TComponent* AOwner) : TgxInplaceGraphicEdit(AOwner) {}
    TgxDBGraphicSettings* GetKindColumn() { return EditedKindColumn<TgxDBGraphicSettings>(this); }
    TGraphicClass GetGraphicClass() override;
    bool GetStretch() override;
    // The focused node's value in this column.
    void GetEditValue(Variant& Value) override;
    void FocusNeighbourColumn(bool Backward) override { FocusAdjacentKindColumn(this, Backward); }
    // OnAssignPicture, then a bitmap assigned to the field, any other graphic saved into it.
    void AssignPicture(TPicture* Picture) override;
    void ClearPicture() override;
    bool IsPictureEmpty() override;
    void DoCustomClick() override;
    TgxPopupToolBarWindow* GetPopupToolBar() override;
    void GetPopupToolBarPos(TPoint& Pos) override;
    void SetPopupToolBarPos(Integer X, Integer Y) override;
    bool GetPopupToolBarPosStored() override;
    bool GetReadOnly() override;
};

class TgxInplaceDBTreeListLookupEdit : public TgxInplaceLookupEdit {
    LUMORA_CLASS(TgxInplaceDBTreeListLookupEdit, TgxInplaceLookupEdit)
public:
    explicit TgxInplaceDBTreeListLookupEdit(TComponent* AOwner) : TgxInplaceLookupEdit(AOwner) {}
    TgxDBLookupSettings* GetKindColumn() { return EditedKindColumn<TgxDBLookupSettings>(this); }
    void DoCloseUp(Variant& Key, bool& Accept) override;
    TShortCut GetClearKey() override;
    TField* GetLookupField() override;
    bool GetImmediateDropDown() override;
    Integer GetListWidth() override;
    Integer GetDropDownRows() override;
    std::string GetListFieldName() override;
    Integer GetListFieldIndex() override;
    void DoButtonClick() override;
    TgxPopupBorder GetPopupBorder() override;
    bool GetReadOnly() override;
};

class TgxInplaceDBTreeListBlobEdit : public TgxInplaceBlobEdit {
    LUMORA_CLASS(TgxInplaceDBTreeListBlobEdit, TgxInplaceBlobEdit)
public:
    explicit TgxInplaceDBTreeListBlobEdit(TComponent* AOwner) : TgxInplaceBlobEdit(AOwner) {}
    TgxDBBlobSettings* GetKindColumn() { return EditedKindColumn<TgxDBBlobSettings>(this); }
    void DoAssignPicture(TPicture*& Picture) override;
    bool GetAlwaysSaveText() override;
    bool GetPictureAutoSize() override;
    Integer GetBlobEditKind() override;
    TField* GetBlobField() override;
    Integer GetBlobImageIndex() override;
    TgxBlobPaintStyle GetBlobPaintStyle() override;
    TGraphicClass GetGraphicClass() override;
    Integer GetMemoMaxLength() override;
    Integer GetPopupWidth() override;
    Integer GetPopupHeight() override;
    TScrollStyle GetMemoScrollBars() override;
    bool GetMemoWantTabs() override;
    bool GetMemoWordWrap() override;
    bool GetSizeablePopup() override;
    void FocusAdjacentColumn(bool Backward) override { FocusAdjacentKindColumn(this, Backward); }
    void StorePopupSize(Integer Width, Integer Height) override;
    bool GetShowExPopupItems() override;
    bool GetShowPicturePopup() override;
    bool GetImmediatePopup() override;
    void DoButtonClick() override;
    TgxPopupBorder GetPopupBorder() override;
    bool GetReadOnly() override;
};
