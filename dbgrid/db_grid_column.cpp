// Data-aware columns: the field binding by name, the defaults taken from the field, the text and
// sort kind of a cell, and the grid's column creation and column classes.

#include "dbgrid/db_grid.h"

#include <algorithm>

#include "framework/exceptions.h"
#include "framework/formatting.h"
#include "framework/graphics.h"
#include "framework/sysutils.h"
#include "treelist/inplace_edit.h"

namespace {

// Registers both DB column classes once, through a function-local static set by a lambda. The
// language runs that initialiser exactly once, even if several constructors call this at the same
// moment, so later calls only return the cached flag.
bool ColumnsRegistered() {
    static const bool done = [] {
        RegisterClasses({TgxDBTreeListColumn::StaticClass(), TgxDBGridColumn::StaticClass()});
        return true;
    }();
    return done;
}

// Creating or freeing columns of a grid that makes its own columns from the fields.
[[noreturn]] void RaiseDefaultFields() {
    // Always throws, so CreateColumn and DestroyColumns stop before their base call, and no column
    // is added or freed.
    throw Exception("");
}

}  // namespace

TgxDBTreeListColumn::TgxDBTreeListColumn(TComponent* AOwner) : TgxTreeListColumn(AOwner) {
    // Each column constructor triggers the one-time registration, so both classes are registered
    // before any column can be created by class.
    ColumnsRegistered();
}

TCustomgxDBGrid* TgxDBTreeListColumn::GetGrid() const {
    // Null when the column has no tree list or its tree list is not a TCustomgxDBGrid; every
    // caller in this file checks for that.
    return dynamic_cast<TCustomgxDBGrid*>(GetTreeList());
}

void TgxDBTreeListColumn::BeforeDestruction() {
    TCustomgxDBGrid* grid = GetGrid();
    // While the grid is alive, the column leaves the grouping and reports its name as renamed to
    // empty, so the grid keeps no group slot or name for a freed column. All of this is skipped
    // while the grid itself is being destroyed.
    if (grid && !grid->IsDestroying()) {
        if (FGroupIndex >= 0) grid->ChangeGroupIndex(this, -1);
        grid->ColumnRenamed(GetName(), "");
    }
    TgxTreeListColumn::BeforeDestruction();
}

void TgxDBTreeListColumn::BindField() {
    // Cleared first, so every early return below leaves the column unbound instead of bound to the
    // previous field.
    FField = nullptr;
    TCustomgxDBGrid* grid = GetGrid();
    TDataSet* dataSet = grid ? grid->GetDataSet() : nullptr;
    if (!dataSet || grid->FLoading || FFieldName.empty()) return;
    // An inactive dataset that makes default fields gets no lookup. FindField gives null for an
    // unknown name, and the column then stays unbound.
    if (dataSet->GetActive() || !dataSet->GetDefaultFields()) FField = dataSet->FindField(FFieldName);
}

void TgxDBTreeListColumn::SetFieldName(const std::string& Value) {
    const std::string old = FFieldName;
    TCustomgxDBGrid* grid = GetGrid();
    TDataSet* dataSet = grid ? grid->GetDataSet() : nullptr;
    // A grouped column whose new name matches no field of an active link is ungrouped before the
    // name changes, so grouping never rests on a missing field.
    if (FGroupIndex >= 0 && grid && grid->GetGridDataLink()->GetActive() && dataSet && !grid->FLoading &&
        !dataSet->FindField(Value))
        grid->ChangeGroupIndex(this, -1);
    FFieldName = Value;
    // Rebinds at once, so the field-based defaults (caption, width, alignment, read-only) follow
    // the new name.
    BindField();
    if (grid && !grid->IsUpdating()) Changed(false);
    // Only a real change outside loading makes the grid update the column's field; assigning the
    // same name again skips this.
    if (grid && !grid->FLoading && Value != old) grid->UpdateColumnField(this);
}

void TgxDBTreeListColumn::SetDisableGrouping(bool Value) {
    if (Value == FDisableGrouping) return;
    FDisableGrouping = Value;
    // Disabling grouping on a grouped column ungroups it through SetGroupIndex, which notifies
    // through the grid; every other change only calls Changed.
    if (Value && FGroupIndex >= 0)
        SetGroupIndex(-1);
    else
        Changed(false);
}

void TgxDBTreeListColumn::SetGroupIndex(Integer Value) {
    // Values below -1 are ignored without error; -1 means ungrouped.
    if (Value < -1) return;
    TCustomgxDBGrid* grid = GetGrid();
    // While loading, or without a grid, the index is stored as given and skips the grid's
    // reordering in ChangeGroupIndex.
    if (GetComponentState().Contains(csLoading) || !grid) {
        FGroupIndex = Value;
        return;
    }
    grid->ChangeGroupIndex(this, Value);
}

void TgxDBTreeListColumn::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TgxDBTreeListColumn*>(Source);
    if (!source) {
        TgxTreeListColumn::Assign(Source);
        return;
    }
    // The grouping flag is copied before the field name, and all three steps run inside the grid's
    // update bracket when there is a grid.
    auto assign = [&] {
        TgxTreeListColumn::Assign(Source);
        SetDisableGrouping(source->FDisableGrouping);
        SetFieldName(source->FFieldName);
    };
    if (TCustomgxDBGrid* grid = GetGrid())
        grid->InUpdateBracket(assign);
    else
        assign();
}

TAlignment TgxDBTreeListColumn::GetDefaultAlignment() {
    return FField ? FField->GetAlignment() : taLeftJustify;
}

void TgxDBTreeListColumn::GetDefaultCaption(std::string& Text) {
    Text = FField ? FField->GetDisplayName() : FFieldName;
}

bool TgxDBTreeListColumn::GetDefaultReadOnly() {
    return FField && FField->GetReadOnly();
}

Integer TgxDBTreeListColumn::GetDefaultWidth() {
    TCustomgxDBGrid* grid = GetGrid();
    if (!grid) return 64;
    // Example: a caption 50 pixels wide gives 56; a field with DisplayWidth 10 and a '0' 7 pixels
    // wide gives 74, so the result is 74. With no caption and no field the width stays 64.
    Integer width = 64;
    TCanvas* canvas = grid->GetCanvas();
    TFont saved;
    // The canvas font is saved here and put back at the end, so measuring leaves the grid's canvas
    // font unchanged.
    saved.Assign(canvas->GetFont());
    const std::string caption = GetCaption();
    if (!caption.empty()) {
        canvas->GetFont()->Assign(grid->GetHeaderFont());
        width = canvas->TextWidth(caption) + 6;
    }
    if (FField) {
        // Uses the column's own font only when it is stored; otherwise the grid's font.
        canvas->GetFont()->Assign(IsFontStored() ? GetFont() : grid->GetFont());
        const Integer fieldWidth = canvas->TextWidth("0") * FField->GetDisplayWidth() + 4;
        if (fieldWidth > width) width = fieldWidth;
    }
    canvas->GetFont()->Assign(&saved);
    return width;
}

void TgxDBTreeListColumn::RestoreDefaults() {
    TgxTreeListColumn::RestoreDefaults();
    FDisableGrouping = false;
}

void TgxDBTreeListColumn::GetFieldDisplayText(std::string& Text) {
    Text = FField ? FField->GetDisplayText() : "";
}

TVarType TgxDBTreeListColumn::GetSortKind() {
    if (!FField) return varUnknown;
    // An unbound column gives varUnknown. Each type not listed sorts as a string.
    switch (FField->GetDataType()) {
        case ftSmallint: return varSmallint;
        case ftInteger:
        case ftWord:
        case ftAutoInc: return varInteger;
        case ftFloat: return varDouble;
        case ftCurrency:
        case ftBCD: return varCurrency;
        case ftDate:
        case ftTime:
        case ftDateTime: return varDate;
        default: return varString;
    }
}

void TgxDBTreeListColumn::SetFieldEditText(TField* Field, const std::string& Text) {
    const TFieldType type = Field->GetDataType();
    // Types other than date and time go through the field's own text conversion. Empty text makes
    // a date or time field null. Time-only text is parsed with StrToTime; date and datetime text
    // with DateTextToDateTime.
    if (type != ftDate && type != ftTime && type != ftDateTime) {
        Field->SetText(Text);
    } else if (Text.empty()) {
        Field->Clear();
    } else if (type == ftTime) {
        Field->SetAsDateTime(StrToTime(Text));
    } else {
        Field->SetAsDateTime(DateTextToDateTime(Text));
    }
}

void TgxDBGridColumn::SetSummaryType(TgxSummaryType Value) {
    if (Value == FSummaryType) return;
    FSummaryType = Value;
    // Choosing cstNone also clears FSortBySummary, so sorting by summary is never left on without
    // a summary.
    if (Value == cstNone) FSortBySummary = false;
    Changed(false);
}

// ---- the grid's columns -----------------------------------------------------------------------

TgxTreeListColumn* TCustomgxDBGrid::CreateColumn(TClass ColumnClass, TComponent* AOwner) {
    // Raises while FDefaultFields is set.
    if (FDefaultFields) RaiseDefaultFields();
    return TCustomgxDBTreeListControl::CreateColumn(ColumnClass, AOwner);
}

TgxTreeListColumn* TCustomgxDBGrid::CreateColumnByClass(TClass ColumnClass) {
    // Owned by the grid and attached through SetTreeList; unlike CreateColumn, this path skips the
    // FDefaultFields check.
    auto* column = static_cast<TgxTreeListColumn*>(CreateFromClass(ColumnClass, this));
    column->SetTreeList(this);
    return column;
}

void TCustomgxDBGrid::CreateDefaultColumns(TDataSet* DataSet, TComponent* AOwner) {
    if (!DataSet) return;
    // Makes one column per field, in field order. The class is chosen per field, the owner
    // defaults to the grid, and the field's visibility is copied.
    for (Integer i = 0; i < DataSet->GetFieldCount(); ++i) {
        TField* field = DataSet->GetFields()->GetField(i);
        auto* column =
            static_cast<TgxDBTreeListColumn*>(CreateColumn(GetColumnClassForField(field), AOwner ? AOwner : this));
        column->SetFieldName(field->GetFieldName());
        column->SetVisible(field->GetVisible());
    }
}

TClass TCustomgxDBGrid::GetDefaultColumnClass() {
    return TgxDBGridColumn::StaticClass();
}

namespace {

// Holds one entry per field type below GridColumnClassTypes, plus a separate entry for lookup
// fields. Reset gives each entry the base column class at priority 0, except ftUnknown, which is
// zeroed.
struct TColumnClassTable {
    TgxDBGridColumnClassEntry Types[GridColumnClassTypes];
    TgxDBGridColumnClassEntry Lookup;
    TColumnClassTable() { Reset(); }
    void Reset() {
        for (TgxDBGridColumnClassEntry& entry : Types) entry = {TgxDBGridColumn::StaticClass(), 0};
        Types[ftUnknown] = {};
        Lookup = {TgxDBGridColumn::StaticClass(), 0};
    }
};

TColumnClassTable& ColumnClasses() {
    // Created lazily on first use and shared by RegisterDefaultColumnClasses,
    // ResetDefaultColumnClasses and GetColumnClassForField.
    static TColumnClassTable table;
    return table;
}

void Propose(const TgxDBGridColumnClassProposal& Callback, TFieldType Type, TFieldKind Kind,
             TgxDBGridColumnClassEntry& Entry) {
    TgxDBGridColumnClassEntry proposal = Entry;
    Callback(Type, Kind, proposal);
    // Only a strictly higher priority replaces the entry. With an entry at priority 0, a proposal
    // at 0 changes nothing and a proposal at 1 wins, so a tie keeps the class that got there
    // first.
    if (proposal.Priority > Entry.Priority) Entry = proposal;
}

}  // namespace

void RegisterDefaultColumnClasses(const TgxDBGridColumnClassProposal& Callback) {
    // An empty callback is ignored. Otherwise it is asked once for each data type with fkData,
    // then once for lookup fields with ftUnknown.
    if (!Callback) return;
    TColumnClassTable& table = ColumnClasses();
    for (int type = 0; type < GridColumnClassTypes; ++type)
        Propose(Callback, TFieldType(type), fkData, table.Types[type]);
    Propose(Callback, ftUnknown, fkLookup, table.Lookup);
}

void ResetDefaultColumnClasses() {
    ColumnClasses().Reset();
}

TClass TCustomgxDBGrid::GetColumnClassForField(TField* Field) {
    const TColumnClassTable& table = ColumnClasses();
    TClass result = nullptr;
    // Lookup fields use the lookup entry, and data fields with an in-range type use their type's
    // entry. Other field kinds, an out-of-range type or a null class in the table fall back to the
    // base class.
    if (Field && Field->GetFieldKind() == fkLookup)
        result = table.Lookup.ColumnClass;
    else if (Field && Field->GetFieldKind() == fkData && Field->GetDataType() >= 0 &&
             Field->GetDataType() < GridColumnClassTypes)
        result = table.Types[Field->GetDataType()].ColumnClass;
    // A type no column kind took (ftUnknown at start) still gets a column.
    return result ? result : TgxDBGridColumn::StaticClass();
}

void TCustomgxDBGrid::LinkDefaultFields() {
    // The link's fields are rebuilt from nothing. With default fields they are the dataset's
    // visible fields; otherwise they are each DB column's field name, in column order.
    FDataLink->ClearFields();
    if (FDefaultFields) {
        TDataSet* dataSet = GetDataSet();
        for (Integer i = 0; dataSet && i < dataSet->GetFieldCount(); ++i) {
            TField* field = dataSet->GetFields()->GetField(i);
            if (field->GetVisible()) FDataLink->AddFieldName(field->GetFieldName());
        }
    } else {
        for (Integer i = 0; i < GetColumnCount(); ++i)
            if (TgxDBTreeListColumn* column = GetDBColumn(i)) FDataLink->AddFieldName(column->GetFieldName());
    }
}

void TCustomgxDBGrid::DestroyColumns() {
    // Freeing the columns of a default-fields grid raises, except while the grid is destroying,
    // updating or generating its columns.
    if (FDefaultFields && !IsDestroying() && !IsUpdating() && !FGeneratingColumns) RaiseDefaultFields();
    TCustomgxDBTreeListControl::DestroyColumns();
}

void TCustomgxDBGrid::RemoveColumn(TgxTreeListColumn* Column) {
    auto it = std::find(FGroupColumns.begin(), FGroupColumns.end(), Column);
    if (it != FGroupColumns.end()) {
        FGroupColumns.erase(it);
        // Renumbers the remaining group columns 0..n-1 to close the gap. Removing group index 1 of
        // three turns the old index 2 into 1.
        for (size_t i = 0; i < FGroupColumns.size(); ++i) FGroupColumns[i]->FGroupIndex = Integer(i);
    }
    TCustomgxDBTreeListControl::RemoveColumn(Column);
}
