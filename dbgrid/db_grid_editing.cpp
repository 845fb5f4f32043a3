// The grid's answers to its in-place editor: the focused cell may change only while the record
// can be edited (the first change puts the dataset into edit state), and the edited text goes
// back into the record's field when the editor closes: on leaving the cell or the grid, on
// Enter, and when the dataset posts.

#include <exception>

#include "dbgrid/db_grid.h"
#include "dbgrid/db_grid_internal.h"

using dbgrid_internal::IsEditingState;

TgxDBTreeListColumn* TCustomgxDBGrid::FocusedDBColumn() {
    const Integer column = VisibleToAbsoluteIndex(GetFocusedColumn());
    return column >= 0 && column < GetColumnCount() ? GetDBColumn(column) : nullptr;
}

Integer TCustomgxDBGrid::GetEditMaxLength() {
    TgxDBTreeListColumn* column = FocusedDBColumn();
    TField* field = column ? column->GetField() : nullptr;
    return field && field->GetDataType() == ftString ? field->GetSize() : 0;
}

bool TCustomgxDBGrid::IsValidEditChar(Char Key) {
    TgxDBTreeListColumn* column = FocusedDBColumn();
    TField* field = column ? column->GetField() : nullptr;
    return !field || !FDataLink->GetActive() || field->IsValidChar(char32_t(Key));
}

bool TCustomgxDBGrid::GetEditReadOnly() {
    if (TCustomgxDBTreeListControl::GetEditReadOnly()) return true;
    TDataSet* dataSet = GetDataSet();
    return FDataLink->GetActive() && dataSet && !FOptions.Contains(egoCanInsert) && dataSet->GetBOF() &&
           dataSet->GetEOF();
}

bool TCustomgxDBGrid::CanEditModify() {
    if (!IsWindowMode() && (!FOptions.Contains(egoCanNavigation) || !FKeyFieldObj)) return false;
    TDataSet* dataSet = GetDataSet();
    if (!dataSet || !FDataLink->GetActive() || FDataLink->GetReadOnly()) return false;
    TgxDBTreeListColumn* column = FocusedDBColumn();
    TField* field = column ? column->GetField() : nullptr;
    if (!field || column->GetReadOnly() || !field->GetCanModify()) return false;
    if (field->IsBlob() && !field->OnSetText && !column->CanEditBlob()) return false;
    if (!FOptions.Contains(egoCanInsert) && dataSet->IsEmpty()) return false;
    FDataLink->Edit();
    if (FDataLink->GetEditing()) FDataLink->SetModified(true);
    return FDataLink->GetEditing();
}

void TCustomgxDBGrid::DoEditing(TgxTreeListNode* Node, bool& Allow) {
    TCustomgxDBTreeListControl::DoEditing(Node, Allow);
    if (IsGroupNode(Node) || (!IsWindowMode() && !FOptions.Contains(egoCanNavigation))) Allow = false;
}

void TCustomgxDBGrid::GetEditText(std::string& Value) {
    TCustomgxDBTreeListControl::GetEditText(Value);
    FLastEditText = Value;
}

void TCustomgxDBGrid::SetNodeEditText(TgxTreeListNode* Node, Integer Column, const std::string& Text) {
    FLastEditText = Text;
    const Integer index = VisibleToAbsoluteIndex(Column);
    TgxDBTreeListColumn* column = index >= 0 && index < GetColumnCount() ? GetDBColumn(index) : nullptr;
    TField* field = column ? column->GetField() : nullptr;
    TDataSet* dataSet = GetDataSet();
    if (FDataLink->GetModified() && field && dataSet && IsEditingState(dataSet)) {
        column->SetFieldEditText(field, Text);
        // The record is the current one: the cell shows the field as it now reads.
        if (Node && Node == GetFocusedNode() && !IsWindowMode()) LoadCellData(Node, column);
    }
    TCustomgxDBTreeListControl::SetNodeEditText(Node, Column, Text);
}

void TCustomgxDBGrid::CMExit(TMessage& Message) {
    TDataSet* dataSet = GetDataSet();
    if (FDataLink->GetActive() && dataSet) {
        try {
            const bool untouched = GetState() != tsEditing || GetEditorText() == FLastEditText;
            if (FOptions.Contains(egoCancelOnExit) && dataSet->GetState() == dsInsert && !dataSet->GetModified() &&
                untouched)
                dataSet->Cancel();
            else
                FDataLink->UpdateRecord();
        } catch (...) {
            if (CanFocus()) SetFocus();
            throw;
        }
    }
    TCustomgxDBTreeListControl::CMExit(Message);
}
