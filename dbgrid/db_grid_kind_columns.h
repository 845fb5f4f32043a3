/*
 * Declares the data-aware column classes of every kind listed below, and their in-place editors.
 * One template joins a kind's settings class to a column base, and a macro stamps out a tree-list
 * class and a grid class per kind. Kinds whose field text differs (time, memo, check, image, blob,
 * graphic) first derive from that template and override how text is read from, shown for and
 * written to the field. Each editor looks up the grid's focused column on every call, casts it to
 * its kind's settings, and falls back to its base editor's answer when there is no column.
 */
#pragma once
// The column classes of the kinds (included by db_grid_kinds.h): one template adds a kind's
// settings to either data-aware column class, giving the tree-list column class and the grid
// column class of each kind; after them the kinds' in-place editors, each the editor it derives
// from answering from the edited column's settings.

// A column of TBase with the settings TSettings, edited by TEditor. The settings draw the cell
// (DrawKindCell) and answer presses on its button; Assign copies them from a column of the same
// kind inside the grid's update bracket; RestoreDefaults restores them.
template <class TBase, class TSettings, class TEditor>
class TgxDBKindColumnOf : public TBase, public TSettings {
public:
    // Bases are built in declaration order, so TBase is fully constructed before TSettings
    // receives this column pointer.
    explicit TgxDBKindColumnOf(TComponent* AOwner) : TBase(AOwner), TSettings(this) {}
    // The editor class comes from the TEditor template argument, so every column of one kind
    // reports the same editor class without storing it.
    TClass GetEditorClass() override { return TEditor::StaticClass(); }
    // Base defaults are restored first and the kind's second, so the kind's values are the ones
    // applied last.
    void RestoreDefaults() override {
        TBase::RestoreDefaults();
        TSettings::RestoreKindDefaults();
    }
    void Assign(TPersistent* Source) override {
        // The cast tests whether Source carries the same kind's settings; any other persistent,
        // including a column of another kind, yields nullptr.
        auto* source = dynamic_cast<TSettings*>(Source);
        // Without matching settings only the base part is copied, outside the grid update bracket,
        // and the kind settings stay as they are.
        if (!source) {
            TBase::Assign(Source);
            return;
        }
        // The lambda captures by reference and runs inside InGridUpdate, so the base copy and the
        // kind copy happen together within one bracket.
        TSettings::InGridUpdate([&] {
            TBase::Assign(Source);
            TSettings::AssignKind(source);
        });
    }
    // Custom drawing is reported when either side wants it, so a kind that draws its own cell does
    // not depend on the base having custom drawing enabled.
    bool HasCustomDrawCell() override { return TSettings::DrawsOwnCell() || TBase::HasCustomDrawCell(); }
    void DrawCell(TCanvas* ACanvas, TRect& ARect, TgxTreeListNode* ANode, bool ASelected, bool AFocused,
                  bool ANewItemRow, std::string& AText, TColor& AColor, TFont* AFont, TAlignment& AAlignment,
                  bool& ADone, HBRUSH ABrush, bool AFirstColumn, bool ALastColumn) override {
        // Every drawing argument is packed with this column and DrawDataAware into one cell
        // record, so the settings class, which is not a column, can draw and still call back into
        // the data-aware drawing.
        TgxKindCell cell{ACanvas, ARect,      ANode, ASelected, AFocused,     ANewItemRow, AText, AColor,
                         AFont,   AAlignment, ADone, ABrush,    AFirstColumn, ALastColumn, this,  &DrawDataAware};
        this->DrawKindCell(cell);
    }
    // The base's own answer is computed first and handed in, so the kind decides from the press
    // point, the focus and what the base would have done.
    bool IsShowButton(TPoint Pressed, bool AlreadyFocused) override {
        return this->ShowButtonAt(Pressed, AlreadyFocused, TBase::IsShowButton(Pressed, AlreadyFocused));
    }

private:
    // The data-aware column's drawing of a kind's cell.
    static void DrawDataAware(TgxDBTreeListColumn* Column, TgxKindCell& C) {
        // The qualified TBase::DrawCell call skips virtual dispatch, so it cannot re-enter this
        // class's DrawCell override. The static_cast assumes Column is this exact instantiation;
        // DrawCell above is the only place that pairs this function with a column, and it passes
        // its own this.
        static_cast<TgxDBKindColumnOf*>(Column)->TBase::DrawCell(C.Canvas, C.Rect, C.Node, C.Selected, C.Focused,
                                                                 C.NewItemRow, C.Text, C.Color, C.Font, C.Alignment,
                                                                 C.Done, C.Brush, C.FirstColumn, C.LastColumn);
    }
};

// Declared ahead so the aliases and the macro-generated classes below can name the editors before
// their definitions at the end of this header.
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

// The cell of a kind that draws its own content after the inherited drawing: filled with the
// cell colour, shrunk by one pixel, border lines, then Content; the done flag set.
void DrawKindCellFrame(TgxDBTreeListColumn* Column, TCanvas* Canvas, TRect R, TColor Color, HBRUSH Brush,
                       bool LeftLine, bool RightLine, bool& Done, const std::function<void(const TRect&)>& Content);

// ---- the kinds' templates -------------------------------------------------------------------------

template <class TBase>
using TgxDBButtonColumnOf = TgxDBKindColumnOf<TBase, TgxDBButtonSettings, TgxInplaceDBTreeListButtonEdit>;
template <class TBase>
using TgxDBDropDownColumnOf = TgxDBKindColumnOf<TBase, TgxDBDropDownSettings, TgxInplaceDropDownEdit>;
template <class TBase>
using TgxDBDateColumnOf = TgxDBKindColumnOf<TBase, TgxDBDateSettings, TgxInplaceDBTreeListDateEdit>;
template <class TBase>
using TgxDBLookupColumnOf = TgxDBKindColumnOf<TBase, TgxDBLookupSettings, TgxInplaceDBTreeListLookupEdit>;
template <class TBase>
using TgxDBPickColumnOf = TgxDBKindColumnOf<TBase, TgxDBPickSettings, TgxInplaceDBTreeListPickEdit>;
template <class TBase>
using TgxDBCalcColumnOf = TgxDBKindColumnOf<TBase, TgxDBCalcSettings, TgxInplaceDBTreeListCalcEdit>;
template <class TBase>
using TgxDBSpinColumnOf = TgxDBKindColumnOf<TBase, TgxDBSpinSettings, TgxInplaceDBTreeListSpinEdit>;
template <class TBase>
using TgxDBCurrencyColumnOf = TgxDBKindColumnOf<TBase, TgxDBCurrencySettings, TgxInplaceDBTreeListCurrencyEdit>;
template <class TBase>
using TgxDBHyperLinkColumnOf = TgxDBKindColumnOf<TBase, TgxDBHyperLinkSettings, TgxInplaceDBTreeListHyperLinkEdit>;

// "hh:nn:ss" of a time or date-time field (false for other fields).
bool TimeFieldEditText(TField* Field, std::string& Text);
// A time typed into a date-time field keeps the field's day (false for other fields or no text).
bool SetTimeFieldText(TField* Field, const std::string& Text);

// Both overrides try the time helper first; a false result means the field is not a time or
// date-time field, and the base handles it. For example, a date-time field holding an afternoon
// time reads back as its "hh:nn:ss" text, while an integer field goes to the base.
template <class TBase>
class TgxDBTimeColumnOf : public TgxDBKindColumnOf<TBase, TgxDBTimeSettings, TgxInplaceDBTreeListTimeEdit> {
    using Inherited = TgxDBKindColumnOf<TBase, TgxDBTimeSettings, TgxInplaceDBTreeListTimeEdit>;

public:
    using Inherited::Inherited;
    void GetFieldEditText(TField* Field, std::string& Text) override {
        if (!TimeFieldEditText(Field, Text)) TBase::GetFieldEditText(Field, Text);
    }
    void SetFieldEditText(TField* Field, const std::string& Text) override {
        // SetTimeFieldText also returns false for empty text, so clearing the cell goes through
        // the base's write.
        if (!SetTimeFieldText(Field, Text)) TBase::SetFieldEditText(Field, Text);
    }
};

// The memo kind's texts: the field's AsString (cut to MaxDisplayLength unless that is negative)
// shown, its AsString edited (the fallback when reading raises) and written.
std::string FieldTextCut(TField* Field, Integer MaxDisplayLength);
// A false result means AsString raised; callers then use the base's edit text instead of
// propagating the error.
bool FieldAsStringNoRaise(TField* Field, std::string& Text);

template <class TBase>
class TgxDBMemoColumnOf : public TgxDBKindColumnOf<TBase, TgxDBMemoSettings, TgxInplaceDBTreeListMemoEdit> {
    using Inherited = TgxDBKindColumnOf<TBase, TgxDBMemoSettings, TgxInplaceDBTreeListMemoEdit>;

public:
    using Inherited::Inherited;
    // Multi-line text, and CanEditBlob returning true lets the grid's CanEditModify accept a blob
    // field that has no OnSetText.
    bool IsMultiLine() override { return true; }
    bool CanEditBlob() override { return true; }
    // Display text is cut to FMaxDisplayLength only when the column has a field; without one the
    // base supplies the text.
    void GetFieldDisplayText(std::string& Text) override {
        if (this->GetField())
            Text = FieldTextCut(this->GetField(), this->FMaxDisplayLength);
        else
            TBase::GetFieldDisplayText(Text);
    }
    // The edited text is the full AsString, not the cut display text, so editing does not lose the
    // part beyond FMaxDisplayLength.
    void GetFieldEditText(TField* Field, std::string& Text) override {
        if (!FieldAsStringNoRaise(Field, Text)) TBase::GetFieldEditText(Field, Text);
    }
    // The base's write is never used here; the grid's SetNodeEditText calls this only after
    // checking that the field is non-null.
    void SetFieldEditText(TField* Field, const std::string& Text) override { Field->SetAsString(Text); }
};

template <class TBase>
class TgxDBCheckColumnOf : public TgxDBKindColumnOf<TBase, TgxDBCheckSettings, TgxInplaceDBTreeListCheckEdit> {
    using Inherited = TgxDBKindColumnOf<TBase, TgxDBCheckSettings, TgxInplaceDBTreeListCheckEdit>;

public:
    using Inherited::Inherited;
    // The value text of the state: ValueChecked, ValueUnchecked, or nothing when grayed.
    void GetDisplayText(TgxTreeListNode* /*Node*/, const std::string& Value, std::string& Text) override {
        // GetStateOfText maps the stored value to a checkbox state, and the display text is chosen
        // from that state rather than shown raw.
        switch (this->GetStateOfText(Value)) {
            case gcbsChecked: Text = this->FValueChecked; break;
            case gcbsUnchecked: Text = this->FValueUnchecked; break;
            // The default branch covers every state other than checked and unchecked, so any such
            // value shows empty text.
            default: Text.clear(); break;
        }
    }
};

template <class TBase>
class TgxDBImageColumnOf : public TgxDBKindColumnOf<TBase, TgxDBImageSettings, TgxInplaceDBTreeListImageEdit> {
    using Inherited = TgxDBKindColumnOf<TBase, TgxDBImageSettings, TgxInplaceDBTreeListImageEdit>;

public:
    using Inherited::Inherited;
    void GetDisplayText(TgxTreeListNode* /*Node*/, const std::string& Value, std::string& Text) override {
        // Display text and converted edit text both go through DescriptionOf, so a cell shows a
        // value's description rather than the stored value.
        Text = this->DescriptionOf(Value);
    }
    void ConvertEditText(const std::string& Text, std::string& Result) override { Result = this->DescriptionOf(Text); }
    Integer GetTextWidth(TCanvas* ACanvas, const std::string& Text) override {
        // Both indexes start at -1, so if GetValueImageInfo finds nothing no description is
        // measured.
        Integer description = -1, image = -1;
        this->GetValueImageInfo(Text, image, description);
        // Example: no description found and a 16-pixel image list gives 0 + 16 = 16; a found
        // description adds its text width on the canvas.
        Integer width = description >= 0 ? ACanvas->TextWidth(this->FDescriptions->Get(description)) : 0;
        return width + (this->FImages ? this->FImages->GetWidth() : 0);
    }
    // Without an image list the column sets no minimum height (0).
    Integer GetMinCellHeight(TCanvas* /*Canvas*/) override { return this->FImages ? this->FImages->GetHeight() : 0; }
    void Notification(TComponent* AComponent, TOperation Operation) override {
        // The inherited notification runs first; on any removal ImageListRemoved is given the
        // component, whatever its type.
        Inherited::Notification(AComponent, Operation);
        if (Operation == opRemove) this->ImageListRemoved(AComponent);
    }
};

template <class TBase>
class TgxDBBlobColumnOf : public TgxDBKindColumnOf<TBase, TgxDBBlobSettings, TgxInplaceDBTreeListBlobEdit> {
    using Inherited = TgxDBKindColumnOf<TBase, TgxDBBlobSettings, TgxInplaceDBTreeListBlobEdit>;

public:
    using Inherited::Inherited;
    // The grid's CanEditModify accepts blob fields for this column even when they have no
    // OnSetText.
    bool CanEditBlob() override { return true; }
    // The blob editor writes the field itself.
    void SetFieldEditText(TField* /*Field*/, const std::string& /*Text*/) override {}
    // Field text is shown only in the bpsText paint style; every other style, or a missing field,
    // uses the base's display text.
    void GetFieldDisplayText(std::string& Text) override {
        if (this->FBlobPaintStyle == bpsText && this->GetField())
            Text = FieldTextCut(this->GetField(), this->FMaxDisplayLength);
        else
            TBase::GetFieldDisplayText(Text);
    }
    void GetFieldEditText(TField* Field, std::string& Text) override {
        // The AsString read is tried only in text style; other styles, or a read that raises, use
        // the base's edit text.
        if (this->FBlobPaintStyle != bpsText || !FieldAsStringNoRaise(Field, Text))
            TBase::GetFieldEditText(Field, Text);
    }
};

template <class TBase>
class TgxDBGraphicColumnOf
    : public TgxDBKindColumnOf<TBase, TgxDBGraphicSettings, TgxInplaceDBTreeListGraphicEdit> {
    using Inherited = TgxDBKindColumnOf<TBase, TgxDBGraphicSettings, TgxInplaceDBTreeListGraphicEdit>;

public:
    using Inherited::Inherited;
    // The graphic column reports that it needs the field's value, and like the blob kind it edits
    // blob fields while writing nothing through SetFieldEditText.
    bool NeedsFieldValue() override { return true; }
    bool CanEditBlob() override { return true; }
    // The grid's SetNodeEditText calls the column's SetFieldEditText; this empty override makes
    // that write a no-op for graphic cells.
    void SetFieldEditText(TField* /*Field*/, const std::string& /*Text*/) override {}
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

// Each line expands to two classes, TgxDBTreeList<Kind>Column over TgxDBTreeListColumn and
// TgxDBGrid<Kind>Column over TgxDBGridColumn. Drop-down and check are not listed: drop-down gets a
// tree-list class only, and check is written out so the grid class can add members.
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
    // The three display texts belong only to the grid class; the tree-list check column has none.
    LUMORA_CLASS(TgxDBGridCheckColumn, TgxDBCheckColumnOf<TgxDBGridColumn>)
public:
    explicit TgxDBGridCheckColumn(TComponent* AOwner) : TgxDBCheckColumnOf<TgxDBGridColumn>(AOwner) {}

    const std::string& GetDisplayChecked() const { return FDisplayChecked; }
    // All three setters pass the member to change into SetDisplay, so each change of a display
    // text goes through that one function.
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
// Marked noreturn, so code after a call is never reached and EditedKindColumn never returns after
// a failed cast.
[[noreturn]] void RaiseKindCast();
// The edited column as the kind TSettings; another kind raises the invalid-cast error.
template <class TSettings>
TSettings* EditedKindColumn(TgxInplaceEdit* Editor) {
    TgxDBTreeListColumn* column = EditedDBColumn(Editor);
    // nullptr means only that there is no edited column, never that the cast failed.
    if (!column) return nullptr;
    auto* kind = dynamic_cast<TSettings*>(column);
    // A column of another kind raises instead of yielding nullptr; for example, a date editor
    // whose focused column has spin settings raises here.
    if (!kind) RaiseKindCast();
    return kind;
}
// The editor's read-only answer widened by the column's.
bool KindReadOnly(bool Inherited, TgxDBTreeListColumn* Column);
// Hides the editor and moves the grid's focus one column left (Backward) or right.
void FocusAdjacentKindColumn(TgxInplaceEdit* Editor, bool Backward);

// A kind's editor: TEdit answering from the edited column's settings TSettings (none without a
// column), and read-only also when the column is.
template <class TEdit, class TSettings>
class TgxInplaceDBKindEditOf : public TEdit {
public:
    using TEdit::TEdit;
    // Looked up on every call rather than cached, so the answer follows the grid's focused column
    // as it moves.
    TSettings* GetKindColumn() { return EditedKindColumn<TSettings>(this); }
    bool GetReadOnly() override {
        TSettings* c = GetKindColumn();
        // Without a column KindReadOnly receives nullptr and decides from the inherited answer
        // alone.
        return KindReadOnly(TEdit::GetReadOnly(), c ? c->GetKindColumn() : nullptr);
    }
};

// The editor of a drop-down kind: the column's OnEditButtonClick runs before its popup opens,
// and the popup takes the column's PopupBorder.
template <class TEdit, class TSettings>
class TgxInplaceDBDropDownKindEditOf : public TgxInplaceDBKindEditOf<TEdit, TSettings> {
public:
    using TgxInplaceDBKindEditOf<TEdit, TSettings>::TgxInplaceDBKindEditOf;
    void DoButtonClick() override {
        // The base editor's DoButtonClick is not called; without a column the click does nothing
        // here.
        if (TSettings* c = this->GetKindColumn()) c->DoEditButtonClick();
    }
    TgxPopupBorder GetPopupBorder() override {
        TSettings* c = this->GetKindColumn();
        // TEdit:: names the editor base directly, skipping the kind layer, which does not override
        // GetPopupBorder.
        return c ? c->GetPopupBorder() : TEdit::GetPopupBorder();
    }
};

// Click key, button style, glyph, cursor hiding and button-only mode are overridden here; every
// getter goes through GetKindColumn and so can raise on a column of another kind.
class TgxInplaceDBTreeListButtonEdit : public TgxInplaceDBKindEditOf<TgxInplaceButtonEdit, TgxDBButtonSettings> {
    LUMORA_CLASS(TgxInplaceDBTreeListButtonEdit, TgxInplaceButtonEdit)
public:
    explicit TgxInplaceDBTreeListButtonEdit(TComponent* AOwner) : TgxInplaceDBKindEditOf(AOwner) {}
    TShortCut GetClickKey() override;
    TgxEditButtonStyle GetEditButtonStyle() override;
    TBitmap* GetGlyph() override;
    bool GetHideEditCursor() override;
    bool GetButtonOnly() override;
    void DoButtonClick() override;
    // Neighbour moves go through the shared helper, which hides the editor before moving the
    // grid's focus.
    void FocusNeighbourColumn(bool Backward) override { FocusAdjacentKindColumn(this, Backward); }
};

// A drop-down kind, so the column's OnEditButtonClick and PopupBorder apply on top of the date
// editor.
class TgxInplaceDBTreeListDateEdit : public TgxInplaceDBDropDownKindEditOf<TgxInplaceDateEdit, TgxDBDateSettings> {
    LUMORA_CLASS(TgxInplaceDBTreeListDateEdit, TgxInplaceDateEdit)
public:
    explicit TgxInplaceDBTreeListDateEdit(TComponent* AOwner) : TgxInplaceDBDropDownKindEditOf(AOwner) {}
    // A chosen date becomes the text; with SaveTime it keeps the date-time field's time of day.
    void PopupDateSelected(TObject* Sender) override;
    // Text comes in; the parsed Date, the Message and the Error flag go back to the caller by
    // reference.
    void DoDateValidateInput(const std::string& Text, TDateTime& Date, std::string& Message, bool& Error) override;
    TDateOnError GetDateOnError() override;
    bool GetDateValidation() override;
    bool GetShowTodayButton() override;
    // Not for a Required field.
    bool GetShowClearButton() override;
    bool GetUseEditMask() override;
};

// Not a drop-down kind, so button clicks and popup border stay the check editor's own.
class TgxInplaceDBTreeListCheckEdit : public TgxInplaceDBKindEditOf<TgxInplaceCheckEdit, TgxDBCheckSettings> {
    LUMORA_CLASS(TgxInplaceDBTreeListCheckEdit, TgxInplaceCheckEdit)
public:
    explicit TgxInplaceDBTreeListCheckEdit(TComponent* AOwner) : TgxInplaceDBKindEditOf(AOwner) {}
    // clBtnFace, then the grid's OnGetEditColor.
    TColor GetBackgroundColor() override;
    // Converts the edited text to a checkbox state, as the column's GetStateOfText does for
    // display.
    TgxCheckBoxState GetStateFromText(const std::string& Text) override;
    bool GetBorder3D() override;
    TgxShowNullFieldStyle GetShowNullFieldStyle() override;
    void FocusNeighbourColumn(bool Backward) override { FocusAdjacentKindColumn(this, Backward); }
    // The text goes from ValueChecked to ValueUnchecked, from anything else to ValueChecked.
    void Toggle() override;
};

// The image editor takes its image lists, value list, descriptions and list sizes from the column
// rather than holding its own.
class TgxInplaceDBTreeListImageEdit : public TgxInplaceDBDropDownKindEditOf<TgxInplaceImageEdit, TgxDBImageSettings> {
    LUMORA_CLASS(TgxInplaceDBTreeListImageEdit, TgxInplaceImageEdit)
public:
    explicit TgxInplaceDBTreeListImageEdit(TComponent* AOwner) : TgxInplaceDBDropDownKindEditOf(AOwner) {}
    bool GetDefaultImages() override;
    // Value and Accept are references, so the chosen value can be changed or the choice refused
    // when the list closes.
    void DoCloseUp(std::string& Value, bool& Accept) override;
    bool GetShowDescription() override;
    TCustomImageList* GetImages() override;
    TCustomImageList* GetLargeImages() override;
    Integer GetListWidth() override;
    Integer GetItemIndexByValue(const Variant& Value) override;
    // Fills both indexes by reference, as the column's GetTextWidth relies on.
    void GetValueImageInfo(const std::string& Value, Integer& ImageIndex, Integer& DescriptionIndex) override;
    TStrings* GetImageIndexes() override;
    TStrings* GetValues() override;
    TStrings* GetDescriptions() override;
    Integer GetDropDownRows() override;
    bool GetMultiLineText() override;
    void FocusNeighbourColumn(bool Backward) override { FocusAdjacentKindColumn(this, Backward); }
};

// Spin limits, step and the value type come from the column; the type follows the field's data
// type.
class TgxInplaceDBTreeListSpinEdit : public TgxInplaceDBKindEditOf<TgxInplaceSpinEdit, TgxDBSpinSettings> {
    LUMORA_CLASS(TgxInplaceDBTreeListSpinEdit, TgxInplaceSpinEdit)
public:
    explicit TgxInplaceDBTreeListSpinEdit(TComponent* AOwner) : TgxInplaceDBKindEditOf(AOwner) {}
    bool GetEditorEnabled() override;
    // 1 (floating point) over a float or BCD field.
    Integer GetValueType() override;
    Extended GetIncrement() override;
    // Minimum and maximum are Extended, shared by integer and floating-point fields.
    Extended GetMinValue() override;
    Extended GetMaxValue() override;
    bool GetUseCtrlIncrement() override;
};

// A drop-down kind whose items, row count and list style come from the column's pick settings.
class TgxInplaceDBTreeListPickEdit : public TgxInplaceDBDropDownKindEditOf<TgxInplacePickEdit, TgxDBPickSettings> {
    LUMORA_CLASS(TgxInplaceDBTreeListPickEdit, TgxInplacePickEdit)
public:
    explicit TgxInplaceDBTreeListPickEdit(TComponent* AOwner) : TgxInplaceDBDropDownKindEditOf(AOwner) {}
    // The closed-up value arrives as a Variant and can be changed or refused through Accept.
    void DoCloseUp(Variant& Value, bool& Accept) override;
    std::string GetDisplayText() override;
    bool GetImmediateDropDown() override;
    TStrings* GetItems() override;
    Integer GetDropDownRows() override;
    // The field's Text, the dataset put into edit state first.
    void SetValue(const Variant& Value) override;
    bool GetDropDownListStyle() override;
};

// Button style, frame, precision and quick closing of the calculator come from the column.
class TgxInplaceDBTreeListCalcEdit : public TgxInplaceDBDropDownKindEditOf<TgxInplaceCalcEdit, TgxDBCalcSettings> {
    LUMORA_CLASS(TgxInplaceDBTreeListCalcEdit, TgxInplaceCalcEdit)
public:
    explicit TgxInplaceDBTreeListCalcEdit(TComponent* AOwner) : TgxInplaceDBDropDownKindEditOf(AOwner) {}
    TgxButtonStyle GetButtonStyle() override;
    bool GetShowButtonFrame() override;
    Byte GetPrecision() override;
    bool GetQuickClose() override;
};

// Not a drop-down kind: the hyperlink editor keeps its own button and popup handling.
class TgxInplaceDBTreeListHyperLinkEdit
    : public TgxInplaceDBKindEditOf<TgxInplaceHyperLinkEdit, TgxDBHyperLinkSettings> {
    LUMORA_CLASS(TgxInplaceDBTreeListHyperLinkEdit, TgxInplaceHyperLinkEdit)
public:
    explicit TgxInplaceDBTreeListHyperLinkEdit(TComponent* AOwner) : TgxInplaceDBKindEditOf(AOwner) {}
    // OnStartClick instead of the desktop's opener when the column has one.
    void Start() override;
    TColor GetEditFontColor() override;
    TColor GetEditBackgroundColor() override;
    bool GetSingleClick() override;
    TShortCut GetStartKey() override;
};

// Only the Ctrl-increment switch and read-only state come from the column.
class TgxInplaceDBTreeListTimeEdit : public TgxInplaceDBKindEditOf<TgxInplaceTimeEdit, TgxDBTimeSettings> {
    LUMORA_CLASS(TgxInplaceDBTreeListTimeEdit, TgxInplaceTimeEdit)
public:
    explicit TgxInplaceDBTreeListTimeEdit(TComponent* AOwner) : TgxInplaceDBKindEditOf(AOwner) {}
    bool GetUseCtrlIncrement() override;
};

// Decimal places and the value range come from the column's currency settings.
class TgxInplaceDBTreeListCurrencyEdit : public TgxInplaceDBKindEditOf<TgxInplaceCurrencyEdit, TgxDBCurrencySettings> {
    LUMORA_CLASS(TgxInplaceDBTreeListCurrencyEdit, TgxInplaceCurrencyEdit)
public:
    explicit TgxInplaceDBTreeListCurrencyEdit(TComponent* AOwner) : TgxInplaceDBKindEditOf(AOwner) {}
    Integer GetDecimalPlaces() override;
    Extended GetMinValue() override;
    Extended GetMaxValue() override;
};

// Scroll bars and word wrap come from the column; the memo column is multi-line.
class TgxInplaceDBTreeListMemoEdit : public TgxInplaceDBKindEditOf<TgxInplaceMemoEdit, TgxDBMemoSettings> {
    LUMORA_CLASS(TgxInplaceDBTreeListMemoEdit, TgxInplaceMemoEdit)
public:
    explicit TgxInplaceDBTreeListMemoEdit(TComponent* AOwner) : TgxInplaceDBKindEditOf(AOwner) {}
    TScrollStyle GetScrollBars() override;
    bool GetWordWrap() override;
};

// Reads and writes the picture itself, which is why the graphic column's SetFieldEditText does
// nothing.
class TgxInplaceDBTreeListGraphicEdit : public TgxInplaceDBKindEditOf<TgxInplaceGraphicEdit, TgxDBGraphicSettings> {
    LUMORA_CLASS(TgxInplaceDBTreeListGraphicEdit, TgxInplaceGraphicEdit)
public:
    explicit TgxInplaceDBTreeListGraphicEdit(TComponent* AOwner) : TgxInplaceDBKindEditOf(AOwner) {}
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
    // The popup toolbar's position is read and written through the editor, with
    // GetPopupToolBarPosStored saying whether a stored position exists.
    TgxPopupToolBarWindow* GetPopupToolBar() override;
    void GetPopupToolBarPos(TPoint& Pos) override;
    void SetPopupToolBarPos(Integer X, Integer Y) override;
    bool GetPopupToolBarPosStored() override;
};

// A drop-down kind whose closing hands the selected key by reference, with Accept to refuse it.
class TgxInplaceDBTreeListLookupEdit
    : public TgxInplaceDBDropDownKindEditOf<TgxInplaceLookupEdit, TgxDBLookupSettings> {
    LUMORA_CLASS(TgxInplaceDBTreeListLookupEdit, TgxInplaceLookupEdit)
public:
    explicit TgxInplaceDBTreeListLookupEdit(TComponent* AOwner) : TgxInplaceDBDropDownKindEditOf(AOwner) {}
    void DoCloseUp(Variant& Key, bool& Accept) override;
    TShortCut GetClearKey() override;
    // The lookup field, list field name and list field index are answered from the column's lookup
    // settings.
    TField* GetLookupField() override;
    bool GetImmediateDropDown() override;
    Integer GetListWidth() override;
    Integer GetDropDownRows() override;
    std::string GetListFieldName() override;
    Integer GetListFieldIndex() override;
};

// The blob editor writes the field itself; popup size, memo options and picture options come from
// the column.
class TgxInplaceDBTreeListBlobEdit : public TgxInplaceDBDropDownKindEditOf<TgxInplaceBlobEdit, TgxDBBlobSettings> {
    LUMORA_CLASS(TgxInplaceDBTreeListBlobEdit, TgxInplaceBlobEdit)
public:
    explicit TgxInplaceDBTreeListBlobEdit(TComponent* AOwner) : TgxInplaceDBDropDownKindEditOf(AOwner) {}
    // Takes the picture pointer by reference, so the picture to assign can be replaced before use.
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
};
