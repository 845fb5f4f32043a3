/*
 * Binds a tree-list grid to a dataset through a data link, turns each record into a leaf node
 * (optionally under group nodes built from the grouping columns), and keeps per-cell variant data,
 * a key value, a bookmark and preview text on each node. The data link forwards dataset
 * notifications to the grid, which reloads through ReloadData, then ReloadNodes, then LoadNodes.
 * LoadNodes walks the dataset from First to EOF, building each record's group path with
 * FindGroupNode and AddGroupNode and reusing old leaves matched by key. SmartReload instead
 * regroups the leaves already in the tree without touching the dataset. A key-sorted index of
 * leaves is built lazily and invalidated whenever nodes or keys change, and a process-wide list of
 * grids lets one grid see whether another on the same dataset is loading or locating.
 */
#include "dbgrid/db_grid.h"
#include "dbgrid/db_grid_internal.h"
#include "dbgrid/db_grid_kinds.h"
#include "dbgrid/db_grid_summary.h"

#include <algorithm>

#include "framework/exceptions.h"
#include "framework/forms.h"
#include "framework/sysutils.h"

using namespace dbgrid_internal;

namespace {

// Every grid of the process, so that a grid can see whether another one on its dataset is busy.
std::vector<TCustomgxDBGrid*>& GridList() {
    // Function-local static, created on first call; the constructor appends each grid and
    // BeforeDestruction erases it, so OtherGridBusy sees only live grids.
    static std::vector<TCustomgxDBGrid*> list;
    return list;
}

// True when the field's dynamic type derives from TBlobField; LoadNodes refuses to load when any
// grouping column is bound to such a field.
bool IsBlobField(TField* Field) {
    return dynamic_cast<TBlobField*>(Field) != nullptr;
}

}  // namespace

// Orders two variants for sorting and binary search: an empty variant sorts before any non-empty
// one and two empties are equal, e.g. (Empty, 5) gives -1 and (5, Empty) gives 1. When
// VariantCompare throws an Exception, the result is -1, so A is taken as the smaller.
int GridVarCompare(const Variant& A, const Variant& B) {
    if (A.IsEmpty() || B.IsEmpty()) return A.IsEmpty() && B.IsEmpty() ? 0 : (A.IsEmpty() ? -1 : 1);
    try {
        return VariantCompare(A, B);
    } catch (const Exception&) {
        return -1;
    }
}

// Equality is a zero comparison, so a pair whose comparison throws counts as unequal.
bool GridVarEquals(const Variant& A, const Variant& B) {
    return GridVarCompare(A, B) == 0;
}

// ---- the data link ----------------------------------------------------------------------------

TgxGridDataLink::TgxGridDataLink(TCustomgxDBGrid* AGrid) : FGrid(AGrid) {
    SetVisualControl(true);
}

// Appends one entry per name, in call order: the dataset's index of the named field, or -1 when
// there is no dataset or no such field. FreeNotification on the found field makes the grid's
// Notification run when that field is removed.
void TgxGridDataLink::AddFieldName(const std::string& Name) {
    Integer index = -1;
    if (TDataSet* dataSet = GetDataSet()) {
        if (TField* field = dataSet->FindField(Name)) {
            index = field->GetIndex();
            field->FreeNotification(FGrid);
        }
    }
    FFieldIndexes.push_back(index);
}

// Maps a link position back to a field; returns nullptr for an out-of-range position, an
// unresolved (-1) entry, no dataset, or a stored index that is no longer below the dataset's field
// count.
TField* TgxGridDataLink::GetField(Integer Index) const {
    if (Index < 0 || Index >= GetFieldCount() || FFieldIndexes[size_t(Index)] < 0 || !GetDataSet()) return nullptr;
    TFields* fields = GetDataSet()->GetFields();
    const Integer i = FFieldIndexes[size_t(Index)];
    return i < fields->Count() ? fields->GetField(i) : nullptr;
}

// Every notification below is dropped while the grid is being destroyed, so no reload runs against
// a half-torn-down grid.
void TgxGridDataLink::ActiveChanged() {
    if (!FGrid->IsDestroying()) FGrid->LinkActiveChanged();
}

// FModified is cleared after the grid has handled the change, so a following UpdateData does not
// hide the editor for a change already absorbed.
void TgxGridDataLink::DataSetChanged() {
    if (!FGrid->IsDestroying()) FGrid->DataSetChanged();
    FModified = false;
}

// The grid moves its focus by the negated distance the dataset reports.
void TgxGridDataLink::DataSetScrolled(Integer Distance) {
    if (!FGrid->IsDestroying()) FGrid->MoveBy(-Distance);
}

void TgxGridDataLink::RecordChanged(TField* Field) {
    if (!FGrid->IsDestroying()) FGrid->RecordChanged(Field);
    FModified = false;
}

// Hides the editor only when FModified was set, then clears it either way.
void TgxGridDataLink::UpdateData() {
    if (FModified) FGrid->HideEditor();
    FModified = false;
}

void TgxGridDataLink::LayoutChanged() {
    if (!FGrid->IsDestroying()) FGrid->LinkLayoutChanged();
}

// Focuses the grid cell for Field: only with the navigation option set. Outside window mode the
// focused node is first descended to its first leaf and made visible; with row select the work
// stops there. Otherwise the first DB column bound to Field is focused, and when the grid can take
// focus the caller's Field pointer is cleared and the grid is focused.
void TgxGridDataLink::FocusControl(TField*& Field) {
    if (!Field || !FGrid->GetOptions().Contains(egoCanNavigation)) return;
    if (!FGrid->IsWindowMode()) {
        TgxTreeListNode* node = FGrid->GetFocusedNode();
        while (node && node->GetCount() > 0) node = node->GetFirstChild();
        if (node) node->MakeVisible();
    }
    if (FGrid->GetOptions().Contains(egoRowSelect)) return;
    TgxDBTreeListColumn* column = nullptr;
    for (Integer i = 0; i < FGrid->GetColumnCount() && !column; ++i)
        if (FGrid->GetDBColumn(i) && FGrid->GetDBColumn(i)->GetField() == Field) column = FGrid->GetDBColumn(i);
    if (!column || !column->GetVisible()) return;
    // Column indexes are absolute; the focused column is set by visible index, hence the
    // conversion.
    FGrid->SetFocusedColumn(FGrid->AbsoluteToVisibleIndex(column->GetIndex()));
    if (FGrid->CanFocus()) {
        // Field is a reference, so clearing it here is visible to the caller once focus has been
        // taken.
        Field = nullptr;
        FGrid->SetFocus();
    }
}

// ---- the data-aware tree list -----------------------------------------------------------------

TCustomgxDBTreeListControl::TCustomgxDBTreeListControl(TComponent* AOwner) : TCustomgxTreeListControl(AOwner) {}

// Returns nullptr for a column that is not a TgxDBTreeListColumn; every caller below checks for
// that.
TgxDBTreeListColumn* TCustomgxDBTreeListControl::GetDBColumn(Integer Index) const {
    return dynamic_cast<TgxDBTreeListColumn*>(GetColumn(Index));
}

// Linear scan with AnsiCompareText, so the match ignores case and the first matching column wins;
// nullptr when none matches.
TgxDBTreeListColumn* TCustomgxDBTreeListControl::FindColumnByFieldName(const std::string& FieldName) {
    for (Integer i = 0; i < GetColumnCount(); ++i) {
        TgxDBTreeListColumn* column = GetDBColumn(i);
        if (column && AnsiCompareText(column->GetFieldName(), FieldName) == 0) return column;
    }
    return nullptr;
}

TgxDBTreeListColumn* TCustomgxDBTreeListControl::ColumnByFieldName(const std::string& FieldName) {
    TgxDBTreeListColumn* column = FindColumnByFieldName(FieldName);
    // Throwing counterpart of FindColumnByFieldName for callers that need the column to exist.
    if (!column) throw Exception(Format("%s: Column by Field ''%s'' not found", {GetName(), FieldName}));
    return column;
}

// Clamps to the base tree list's indicator width as a minimum, e.g. a base width of 12 turns a
// request of 8 into 12; LayoutChanged runs only when the stored width really changes.
void TCustomgxDBTreeListControl::SetGrIndicatorWidth(Integer Value) {
    if (Value < TCustomgxTreeList::GetGrIndicatorWidth()) Value = TCustomgxTreeList::GetGrIndicatorWidth();
    if (Value == FGrIndicatorWidth) return;
    FGrIndicatorWidth = Value;
    LayoutChanged();
}

TgxTreeListColumn* TCustomgxDBTreeListControl::CreateColumn(TClass ColumnClass, TComponent* AOwner) {
    return TCustomgxTreeListControl::CreateColumn(ColumnClass, AOwner);
}

// Starts from the base edit color and lets OnGetEditColor change it; the column argument is
// nullptr when the focused visible column has no absolute index.
TColor TCustomgxDBTreeListControl::GetEditColor() {
    TColor color = TCustomgxTreeListControl::GetEditColor();
    if (OnGetEditColor) {
        const Integer column = VisibleToAbsoluteIndex(GetFocusedColumn());
        OnGetEditColor(this, GetFocusedNode(), column >= 0 ? GetColumn(column) : nullptr, color);
    }
    return color;
}

// The mask comes from the focused column's field; any other case leaves Value empty.
void TCustomgxDBTreeListControl::GetEditMask(std::string& Value) {
    Value.clear();
    const Integer column = VisibleToAbsoluteIndex(GetFocusedColumn());
    auto* dbColumn = column >= 0 && column < GetColumnCount() ? dynamic_cast<TgxDBTreeListColumn*>(GetColumn(column))
                                                               : nullptr;
    if (dbColumn && dbColumn->GetField()) Value = dbColumn->GetField()->GetEditMask();
}

// Reads the edit text from the field only while its dataset is active; otherwise it falls back to
// the focused node's cell string, and leaves Value empty when no column resolves.
void TCustomgxDBTreeListControl::GetEditText(std::string& Value) {
    Value.clear();
    const Integer column = VisibleToAbsoluteIndex(GetFocusedColumn());
    auto* dbColumn = column >= 0 && column < GetColumnCount() ? dynamic_cast<TgxDBTreeListColumn*>(GetColumn(column))
                                                               : nullptr;
    TField* field = dbColumn ? dbColumn->GetField() : nullptr;
    if (field && field->GetDataSet() && field->GetDataSet()->GetActive())
        dbColumn->GetFieldEditText(field, Value);
    else if (GetFocusedNode() && column >= 0)
        Value = GetNodeString(GetFocusedNode(), column);
}

// ---- the grid: life cycle ---------------------------------------------------------------------

TCustomgxDBGrid::TCustomgxDBGrid(TComponent* AOwner) : TCustomgxDBTreeListControl(AOwner) {
    // Column kinds are registered before any column can be created by the options and layout calls
    // below.
    RegisterColumnKinds();
    // The grid owns the data link; the destructor detaches and frees it.
    FDataLink = new TgxGridDataLink(this);
    TCustomgxTreeList::SetOptions({aoColumnSizing, aoColumnMoving, aoEditing, aoTabThrough, aoImmediateEditor});
    TCustomgxTreeList::SetOptionsEx(
        {aoUseBitmap, aoBandHeaderWidth, aoBandSizing, aoBandMoving, aoVertThrough, aoEnterShowEditor, aoDragScroll});
    SetPaintStyle(psOutlook);
    SetShowGrid(true);
    SetHideFocusRect(false);
    SetHideSelection(false);
    SetHideSelectionColor(GetHighlightColor());
    SetHideSelectionTextColor(GetHighlightTextColor());
    // Registered last, once the grid is fully set up.
    GridList().push_back(this);
}

// Teardown order: the stored layout is saved while columns still exist, cached data goes, the
// selection is cleared before the saved selection is dropped, and the grid leaves the global list
// before the base class tears down nodes. The group columns, touched nodes and key index are
// emptied only after the base class has finished.
void TCustomgxDBGrid::BeforeDestruction() {
    SaveStoredLayout();
    PrepareDestroy();
    ClearCache();
    // The selection goes before the lists it points into.
    FSelection.clear();
    DropSavedSelection();
    auto& list = GridList();
    // Erase-remove drops every entry for this grid from the global list.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    TCustomgxDBTreeListControl::BeforeDestruction();
    FGroupColumns.clear();
    FTouchedNodes.clear();
    FKeyIndex.clear();
}

TCustomgxDBGrid::~TCustomgxDBGrid() {
    // The data source is detached first so the link sends no further notifications while it is
    // freed.
    FDataLink->SetDataSource(nullptr);
    FDataLink->Free();
    if (FSummaryGroups) FSummaryGroups->Free();
}

// Runs the base Loaded, applies group indexes with FRegrouping handed to a TgxFlagGuard, restores
// default widths and, when nothing is grouped in grid mode, clears sorting, all inside one update
// bracket; the stored layout is loaded after the bracket closes.
void TCustomgxDBGrid::Loaded() {
    InUpdateBracket([&] {
        TCustomgxDBTreeListControl::Loaded();
        TgxFlagGuard regrouping(FRegrouping);
        ApplyGroupIndexes();
        RestoreDefaultColumnWidths();
        if (FGroupColumns.empty() && IsGridMode()) ClearSorting();
    });
    LoadStoredLayout();
}

// Reacts only to removals, and only once the data link exists. Removing the data source detaches
// it. Removing a field clears the binding of each column bound to it; when the field is the
// preview field, or the key field while the link is active outside window mode, every DB column is
// unbound instead.
void TCustomgxDBGrid::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomgxDBTreeListControl::Notification(AComponent, Operation);
    if (Operation != opRemove || !FDataLink) return;
    if (AComponent == GetDataSource()) {
        SetDataSource(nullptr);
        return;
    }
    auto* field = dynamic_cast<TField*>(AComponent);
    if (!field) return;
    const bool keyField = field == FKeyFieldObj && !IsWindowMode() && FDataLink->GetActive();
    const bool previewField = field == FPreviewField;
    bool lost = false;
    for (Integer i = 0; i < GetColumnCount(); ++i) {
        TgxDBTreeListColumn* column = GetDBColumn(i);
        // For a preview or key field the condition holds for every DB column, so all of them
        // rebind below.
        if (column && (column->FField == field || previewField || keyField)) {
            column->FField = nullptr;
            lost = true;
        }
    }
    TDataSet* dataSet = GetDataSet();
    // Rebinding is skipped while the dataset has controls disabled; in that case columns stay
    // unbound.
    if (lost && !(dataSet && dataSet->ControlsDisabled())) {
        InUpdateBracket([&] {
            for (Integer i = 0; i < GetColumnCount(); ++i)
                if (TgxDBTreeListColumn* column = GetDBColumn(i)) {
                    if (!column->FField) column->BindField();
                    // A column whose BindField picks up the field that is being removed is unbound
                    // again.
                    if (column->FField == field) column->FField = nullptr;
                }
        });
        // Losing the key field forces a reload, since node keys and the key index depend on it.
        if (keyField) {
            FKeyFieldObj = nullptr;
            ReloadData(dataSet && dataSet->GetActive());
        }
    }
    // Both cached pointers are cleared whatever happened above, so they never point to the removed
    // field.
    if (previewField) FPreviewField = nullptr;
    if (field == FKeyFieldObj) FKeyFieldObj = nullptr;
}

// ---- properties -------------------------------------------------------------------------------

void TCustomgxDBGrid::SetDataSource(TDataSource* Value) {
    // Setting the same source is a no-op. The selection and the cached key and preview fields are
    // dropped before the switch because they belong to the old dataset.
    if (Value == GetDataSource()) return;
    ClearSelection();
    FKeyFieldObj = nullptr;
    FPreviewField = nullptr;
    FDataLink->SetDataSource(Value);
    // Free notification makes Notification detach the grid when the source component is removed.
    if (Value) Value->FreeNotification(this);
    // Only window mode reloads at once; otherwise the link's ActiveChanged drives the reload.
    if (IsWindowMode()) ReloadData(FDataLink->GetActive());
}

void TCustomgxDBGrid::SetKeyField(const std::string& Value) {
    // A new key name takes effect at once by reloading when the link is active; node keys are
    // recomputed in LoadNodeData.
    if (Value == FKeyField) return;
    FKeyField = Value;
    if (FDataLink->GetActive()) ReloadData(true);
}

// Turning default fields on first drops the load-all option and grouping and destroys the existing
// columns, then sets the flag and builds a default layout inside the same bracket; turning it off
// only clears the flag and keeps the columns.
void TCustomgxDBGrid::SetDefaultFields(bool Value) {
    if (Value == FDefaultFields) return;
    InUpdateBracket([&] {
        if (Value) {
            FOptions.Exclude(egoLoadAllRecords);
            ClearGrouping();
            TCustomgxDBTreeListControl::DestroyColumns();
        }
        FDefaultFields = Value;
        if (Value) SetDefaultLayout(true);
    });
}

void TCustomgxDBGrid::SetPreviewFieldName(const std::string& Value) {
    if (Value == FPreviewFieldName) return;
    FPreviewFieldName = Value;
    if (FDataLink->GetActive()) ReloadData(true);
}

void TCustomgxDBGrid::SetPreviewMaxLength(Integer Value) {
    // Negative lengths clamp to 0, which LoadNodeData reads as no truncation.
    if (Value < 0) Value = 0;
    if (Value == FPreviewMaxLength) return;
    FPreviewMaxLength = Value;
    LayoutChanged();
}

void TCustomgxDBGrid::SetUseBookmarks(bool Value) {
    if (Value == FUseBookmarks) return;
    // Only switching bookmarks on clears the selection; switching them off keeps it.
    if (Value) ClearSelection();
    FUseBookmarks = Value;
}

// Grid mode means load-all is off and either the link is inactive or nothing is grouped, e.g. one
// grouping column with an active link makes this false.
bool TCustomgxDBGrid::IsGridMode() {
    return !FOptions.Contains(egoLoadAllRecords) && (!FDataLink->GetActive() || FGroupColumns.empty());
}

// ---- loading ----------------------------------------------------------------------------------

void TCustomgxDBGrid::FindKeyField() {
    // Resets the key field first, so an inactive link or an empty name leaves it nullptr.
    FKeyFieldObj = nullptr;
    if (FDataLink->GetActive() && !FKeyField.empty()) FKeyFieldObj = GetDataSet()->FindField(FKeyField);
}

// Resolves the preview field by name; a blob field is kept only when its blob type is ftBlob,
// ftMemo or ftFmtMemo, while a non-blob field is kept as found. Free notification ties the field's
// removal to Notification.
void TCustomgxDBGrid::FindPreviewField() {
    FPreviewField = nullptr;
    if (!FDataLink->GetActive() || FPreviewFieldName.empty()) return;
    TField* field = GetDataSet()->FindField(FPreviewFieldName);
    if (auto* blob = dynamic_cast<TBlobField*>(field)) {
        const TFieldType type = blob->GetBlobType();
        if (type != ftBlob && type != ftMemo && type != ftFmtMemo) field = nullptr;
    }
    if (field) field->FreeNotification(this);
    FPreviewField = field;
}

Variant TCustomgxDBGrid::CurrentKey() {
    // Reads the key of the dataset's current record, so it must be called while the cursor is on
    // the record in question; Null when no key field is resolved.
    return FKeyFieldObj ? FKeyFieldObj->GetAsVariant() : Null();
}

void TCustomgxDBGrid::ReloadData(bool Active) {
    // The editor is hidden before an inactive reload; ReloadNodes then hides it again in any case.
    if (!Active) HideEditor();
    ReloadNodes();
}

// Inside an update bracket: unless a smart reload applies, nodes, key index and record count are
// reset; then the selection and link fields are cleared, default fields are relinked when active,
// every DB column rebinds, and LoadNodes runs without old nodes. The top node, window nodes and
// group-list event are handled after the bracket closes.
void TCustomgxDBGrid::ReloadNodes() {
    InUpdateBracket([&] {
        HideEditor();
        const bool smart = CanSmartReload();
        if (!smart) {
            ClearNodes();
            InvalidateKeyIndex();
            FRecordCount = 0;
        }
        ClearSelection();
        FDataLink->ClearFields();
        if (FDataLink->GetActive()) LinkDefaultFields();
        for (Integer i = 0; i < GetColumnCount(); ++i)
            if (TgxDBTreeListColumn* column = GetDBColumn(i)) column->BindField();
        LoadNodes(nullptr);
    });
    RestoreTopNode();
    UpdateWindowNodes();
    if (OnReloadGroupList) OnReloadGroupList(this);
}

// Refreshes in place only when grouping, load-all or partial load is in use; otherwise all nodes
// simply go. The in-place path saves the selection, remembers the top visible node's key and
// level, gathers the old leaves sorted by key for LoadNodes to reuse, and drops the saved
// selection on success and on failure.
void TCustomgxDBGrid::RefreshNodes() {
    FTopKey = Null();
    FTopLevel = 0;
    FGroupsChanged = false;
    FRegrouping = false;
    if (!FGroupColumns.empty() || FOptions.Contains(egoLoadAllRecords) || IsPartialLoadMode()) {
        InUpdateBracket([&] {
            SaveSelection();
            try {
                if (TgxTreeListNode* top = GetTopVisibleNode()) {
                    FTopKey = AsGridNode(top)->KeyValue;
                    FTopLevel = top->GetLevel();
                }
                // In load-all mode with no grouping, or with exactly one top node that has no
                // children, the nodes are rebuilt from scratch rather than reused.
                if (IsLoadAllMode() && (FGroupColumns.empty() || (GetCount() == 1 && GetItem(0)->GetCount() == 0))) {
                    ClearNodes();
                    FSelection.clear();
                }
                std::vector<TgxDBGridNode*> old;
                // A first top node with children means the tree is grouped; group nodes only have
                // their summary flag reset, while the leaves become reuse candidates.
                if (GetCount() > 0 && GetItem(0)->GetCount() > 0) {
                    WalkNodes([&](TgxTreeListNode* n) {
                        if (n->GetCount() > 0)
                            AsGridNode(n)->GroupSummaryAssigned = false;
                        else
                            old.push_back(AsGridNode(n));
                    });
                    // LoadNodes finds reuse candidates with lower_bound, which needs this key
                    // order; stable keeps equal keys in tree order.
                    std::stable_sort(old.begin(), old.end(), [](TgxDBGridNode* A, TgxDBGridNode* B) {
                        return GridVarCompare(A->KeyValue, B->KeyValue) < 0;
                    });
                } else if (GetCount() > 0) {
                    // Without grouping the nodes are rebuilt in dataset order.
                    ClearNodes();
                    FSelection.clear();
                }
                InvalidateKeyIndex();
                LoadNodes(&old);
            } catch (...) {
                DropSavedSelection();
                throw;
            }
            DropSavedSelection();
        });
        RestoreTopNode();
    } else {
        ClearNodes();
        FSelection.clear();
    }
}

// One-shot: the pending top node is cleared before use, and NodeDeleted also clears it when that
// node is freed.
void TCustomgxDBGrid::RestoreTopNode() {
    TgxTreeListNode* node = FTopNodeToRestore;
    FTopNodeToRestore = nullptr;
    if (node) SetTopIndex(GetAbsoluteIndex(node));
}

// Finds the group for Value among Parent's children, or the top level when Parent is null. A level
// sorted by summary is not ordered by value, so it is scanned linearly from From. Otherwise a
// binary search runs over From..count-1; on a miss it returns the first node that should follow
// Value (the insertion point) or nullptr to append. E.g. ascending values 10, 20, 30 and Value 25:
// mid=1 gives low=2, mid=2 gives high=1, so node 30 is returned with Found false.
TgxTreeListNode* TCustomgxDBGrid::FindGroupNode(TgxTreeListNode* Parent, const Variant& Value, bool Descending,
                                                bool& Found, Integer From) {
    const Integer count = Parent ? Parent->GetCount() : GetCount();
    auto at = [&](Integer i) { return Parent ? Parent->GetItem(i) : GetItem(i); };
    if (SortsBySummary(Parent ? Parent->GetLevel() + 1 : 0)) {
        for (Integer i = std::max(From, 0); i < count; ++i)
            if (GridVarEquals(AsGridNode(at(i))->GroupValue, Value)) {
                Found = true;
                return at(i);
            }
        Found = false;
        return nullptr;
    }
    Integer low = From, high = count - 1;
    while (low <= high) {
        const Integer mid = (low + high) / 2;
        Integer c = GridVarCompare(AsGridNode(at(mid))->GroupValue, Value);
        // Negating the comparison lets one search serve descending groups.
        if (Descending) c = -c;
        if (c == 0) {
            Found = true;
            return at(mid);
        }
        if (c < 0)
            low = mid + 1;
        else
            high = mid - 1;
    }
    Found = false;
    return low < count ? at(low) : nullptr;
}

// Inserts the new group just before Before in Before's own parent, or at the top level, and
// appends under Parent when there is no Before. The key and record index come from the record that
// opened the group; UpdateGroupKeys later replaces them with the first child's.
TgxDBGridNode* TCustomgxDBGrid::AddGroupNode(TgxTreeListNode* Parent, TgxTreeListNode* Before,
                                             TgxDBTreeListColumn* Column, const Variant& Value, const Variant& Key,
                                             Integer RecordIndex) {
    TgxTreeListNode* node;
    if (Before)
        node = Before->GetParent() ? Before->GetParent()->InsertChild(Before) : Insert(Before);
    else
        node = Parent ? Parent->AddChild() : Add();
    TgxDBGridNode* group = AsGridNode(node);
    group->GroupValue = Value;
    group->KeyValue = Key;
    group->RecordIndex = RecordIndex;
    return group;
}

// Guarded against re-entry by IsLoading. The TEndLoad destructor clears FGroupsChanged on every
// exit, including early returns and exceptions. Without a key field under the navigation option
// nothing loads, and partial-load mode hands over to PartialLoadRecords.
void TCustomgxDBGrid::LoadNodes(std::vector<TgxDBGridNode*>* OldNodes) {
    if (IsLoading()) return;
    TgxFlagGuard loading(FLoading);
    struct TEndLoad {
        bool& Changed;
        ~TEndLoad() { Changed = false; }
    } endLoad{FGroupsChanged};
    FindKeyField();
    if (!FKeyFieldObj && FOptions.Contains(egoCanNavigation)) return;
    if (IsPartialLoadMode()) {
        PartialLoadRecords(0);
        return;
    }
    TDataSet* dataSet = GetDataSet();
    // Grouping columns whose field has gone leave the grouping (without a reload).
    ++FGroupingLock;
    try {
        if (FDataLink->GetActive())
            for (Integer i = GetGroupColumnCount() - 1; i >= 0; --i)
                if (!FGroupColumns[size_t(i)]->GetField()) RemoveGroupColumn(i);
    } catch (...) {
        --FGroupingLock;
        throw;
    }
    --FGroupingLock;
    if (IsWindowMode() || !dataSet || !dataSet->GetActive()) return;
    for (TgxDBTreeListColumn* column : FGroupColumns)
        if (!column->GetField() || IsBlobField(column->GetField())) return;
    SetSelectionAnchor(nullptr);
    // A smart reload regroups the existing leaves and skips the dataset walk below.
    if (CanSmartReload()) {
        SmartReload();
        return;
    }
    FindPreviewField();
    UpdateGroupFields();
    ResetFooterTotals();
    // An empty top key becomes Null, so the top-node match below is skipped when no key was saved.
    if (FTopKey.IsEmpty()) {
        FTopKey = Null();
        FTopLevel = 0;
    }
    // The current bookmark and BOF/EOF state are saved so the cursor can be put back after the
    // walk; controls stay disabled until it ends.
    const TBookmarkStr bookmark = dataSet->GetBookmarkStr();
    dataSet->DisableControls();
    const TCursor oldCursor = Screen->GetCursor();
    TgxTreeListNode* topNode = nullptr;
    Integer counter = 0;
    try {
        // An edit or insert in progress is cancelled before the walk moves the cursor.
        if (IsEditingState(dataSet)) dataSet->Cancel();
        if (IsShowHourGlass()) Screen->SetCursor(crHourGlass);
        const bool wasBOF = dataSet->GetBOF(), wasEOF = dataSet->GetEOF();
        dataSet->First();
        DoClearNodeData();
        DoBeforeCalcSummary();
        // One pass per record: for each grouping column in order, the record's field value selects
        // or creates the group at the next level, e.g. with City then Year, a record (Paris, 2020)
        // goes under Paris and then under its 2020 child.
        while (!dataSet->GetEOF()) {
            TgxTreeListNode* parent = nullptr;
            for (TgxDBTreeListColumn* column : FGroupColumns) {
                const Variant value = column->GetField()->GetAsVariant();
                bool found = false;
                // A column sorted csDown keeps its groups in descending order.
                TgxTreeListNode* place = FindGroupNode(parent, value, column->GetSorted() == csDown, found);
                if (found) {
                    parent = place;
                } else {
                    TgxDBGridNode* group = AddGroupNode(parent, place, column, value, CurrentKey(), counter);
                    LoadCellData(group, column);
                    DoRefreshNodeData(group);
                    parent = group;
                }
                if (FSelectAllLoading) parent->SetSelected(true);
            }
            TgxDBGridNode* leaf = nullptr;
            // An old leaf is reused only when its key matches and it already sits under the same
            // parent; erasing it keeps it from being reused twice or freed afterwards.
            if (OldNodes && FKeyFieldObj && !OldNodes->empty()) {
                const Variant key = CurrentKey();
                auto it = std::lower_bound(
                    OldNodes->begin(), OldNodes->end(), key,
                    [](TgxDBGridNode* N, const Variant& K) { return GridVarCompare(N->KeyValue, K) < 0; });
                for (; it != OldNodes->end() && GridVarEquals((*it)->KeyValue, key); ++it)
                    if ((*it)->GetParent() == parent) {
                        leaf = *it;
                        OldNodes->erase(it);
                        break;
                    }
            }
            if (!leaf) leaf = AsGridNode(parent ? parent->AddChild() : Add());
            // Leaves carry no group value; GetNodeValue returns GroupValue only for nodes with
            // children.
            leaf->GroupValue = Null();
            LoadNodeData(leaf);
            // The bookmark and record index let the grid return to this record later; RecordIndex
            // is the position in this walk.
            leaf->Bookmark = dataSet->GetBookmarkStr();
            leaf->RecordIndex = counter;
            DoRefreshNodeData(leaf);
            // Each record adds to its innermost group's totals and to the footer totals.
            if (parent) AddGroupRecord(parent, nullptr, nullptr);
            AddFooterRecord(nullptr, nullptr);
            if (FSelectAllLoading)
                leaf->SetSelected(true);
            else
                RestoreLeafSelection(leaf);
            // The first leaf whose key equals the saved top key is climbed up to the saved level,
            // e.g. level 0 with a leaf at level 2 yields its top-level group.
            if (!topNode && !FTopKey.IsNull() && GridVarEquals(leaf->KeyValue, FTopKey)) {
                topNode = leaf;
                while (topNode->GetParent() && topNode->GetLevel() > FTopLevel) topNode = topNode->GetParent();
            }
            dataSet->Next();
            ++counter;
        }
        FRecordCount = counter;
        // Old leaves not matched by any record are freed, together with any group left empty.
        if (OldNodes)
            for (TgxDBGridNode* old : *OldNodes) FreeWithEmptyParents(old);
        if (OldNodes) OldNodes->clear();
        Resort();
        FinishSummaries(false);
        ApplySummarySort();
        UpdateGroupKeys();
        // The saved bookmark is restored only when it is non-empty and still valid.
        if (!bookmark.empty() && dataSet->BookmarkValid(AsBookmark(bookmark))) dataSet->SetBookmarkStr(bookmark);
        // When exactly one of BOF and EOF held, one step Prior or Next past the restored record
        // reproduces that flag; when both or neither held, nothing moves.
        if (wasBOF != wasEOF) {
            if (wasBOF)
                dataSet->Prior();
            else
                dataSet->Next();
        }
        // With collapsed reload, grouping and navigation, if the current record's top-level group
        // is collapsed the cursor moves to that group's first record, by Locate on the key or by
        // counting RecordIndex steps from First.
        if (FOptionsEx.Contains(egoCollapsedReload) && !FGroupColumns.empty() && GetCount() > 0 &&
            FOptions.Contains(egoCanNavigation)) {
            bool found = false;
            TgxTreeListNode* group = FindGroupNode(nullptr, FGroupColumns[0]->GetField()->GetAsVariant(),
                                                   FGroupColumns[0]->GetSorted() == csDown, found);
            if (found && !group->GetExpanded()) {
                if (FOptions.Contains(egoUseLocate) || FOptions.Contains(egoSmartRefresh)) {
                    dataSet->Locate(FKeyField, AsGridNode(group)->KeyValue, {});
                } else {
                    dataSet->First();
                    dataSet->MoveBy(AsGridNode(group)->RecordIndex);
                }
            }
        }
        // Inside an update the top node waits for the caller's RestoreTopNode after the bracket;
        // otherwise it is applied at once.
        FTopNodeToRestore = topNode;
        if (topNode && !IsUpdating()) RestoreTopNode();
    } catch (...) {
        Screen->SetCursor(oldCursor);
        dataSet->EnableControls();
        InvalidateKeyIndex();
        throw;
    }
    Screen->SetCursor(oldCursor);
    dataSet->EnableControls();
    InvalidateKeyIndex();
}

void TCustomgxDBGrid::SmartReload() {
    // The leaves leave the tree in one pass and the old group nodes go; each leaf then finds or
    // makes its group path and is appended to its last group, so the regroup takes the time of
    // a load without the dataset walk.
    const bool wasGrouped = GetCount() > 0 && GetItem(0)->GetCount() > 0;
    std::vector<TgxTreeListNode*> leaves = ExtractLeaves();
    // Back in the dataset's order, so that every group lists its leaves in that order again.
    if (wasGrouped) InRecordOrder(leaves);
    // The group totals add up as the leaves are placed, in the dataset's order; the footer keeps
    // the totals of the last walk.
    UpdateGroupFields();
    DoBeforeCalcSummary();
    // Fills FGroupSummaryColumns, which AddGroupRecord reads for each leaf below.
    BuildSummaryColumns();
    size_t placed = 0;
    try {
        for (; placed < leaves.size(); ++placed) {
            auto* leaf = AsGridNode(leaves[placed]);
            TgxTreeListNode* parent = nullptr;
            for (TgxDBTreeListColumn* column : FGroupColumns) {
                const Variant value = GetLeafGroupValue(leaf, column);
                bool found = false;
                TgxTreeListNode* place = FindGroupNode(parent, value, column->GetSorted() == csDown, found);
                // A new group takes its value cells and key from the leaf that opens it.
                parent = found ? place : AddLeafGroupNode(parent, place, column, value, leaf);
            }
            // With no grouping columns a leaf ends at the top level and carries no group value.
            if (!parent) leaf->GroupValue = Null();
            AdoptNode(parent, leaf);
            if (parent) AddGroupRecord(parent, leaf, &FGroupSummaryColumns);
        }
    } catch (...) {
        // Leaves not yet placed stay as top-level rows rather than being lost.
        for (; placed < leaves.size(); ++placed) AdoptNode(nullptr, leaves[placed]);
        FRecordCount = Integer(leaves.size());
        ClearCache();
        InvalidateKeyIndex();
        throw;
    }
    FRecordCount = Integer(leaves.size());
    ClearCache();
    Resort();
    FinishSummaries(true);
    ApplySummarySort();
    UpdateGroupKeys();
    InvalidateKeyIndex();
}

void TCustomgxDBGrid::InRecordOrder(std::vector<TgxTreeListNode*>& Leaves) {
    // A loaded leaf's RecordIndex is its record's position, so each leaf has its own slot and one
    // pass orders them; indexes out of range or met twice (a record inserted since) sort instead.
    std::vector<TgxTreeListNode*> slots(Leaves.size(), nullptr);
    bool placed = true;
    for (TgxTreeListNode* leaf : Leaves) {
        const Integer index = AsGridNode(leaf)->RecordIndex;
        if (index < 0 || size_t(index) >= slots.size() || slots[size_t(index)]) {
            placed = false;
            break;
        }
        slots[size_t(index)] = leaf;
    }
    if (placed) {
        Leaves.swap(slots);
        return;
    }
    std::vector<std::pair<Integer, TgxTreeListNode*>> keyed;
    keyed.reserve(Leaves.size());
    for (TgxTreeListNode* leaf : Leaves) keyed.emplace_back(AsGridNode(leaf)->RecordIndex, leaf);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
    for (size_t i = 0; i < keyed.size(); ++i) Leaves[i] = keyed[i].second;
}

// Creates a group before Before with the leaf's key and record index, and copies the leaf's
// variant data and display string for the grouping column, so the group row shows the value
// LoadCellData would have given it.
TgxDBGridNode* TCustomgxDBGrid::AddLeafGroupNode(TgxTreeListNode* Parent, TgxTreeListNode* Before,
                                                 TgxDBTreeListColumn* Column, const Variant& Value,
                                                 TgxDBGridNode* Leaf) {
    TgxDBGridNode* group = AddGroupNode(Parent, Before, Column, Value, Leaf->KeyValue, Leaf->RecordIndex);
    const Integer index = Column->GetIndex();
    TNodeVariantData data;
    GetNodeVariantData(Leaf, index, data);
    SetNodeVariantData(group, index, data);
    TCustomgxTreeListControl::SetNodeString(group, index, TCustomgxTreeListControl::GetNodeString(Leaf, index));
    DoRefreshNodeData(group);
    return group;
}

// Uses the stored field value when the leaf's cell holds one (nvValue), else GetNodeValue; an
// empty string is turned into Null.
Variant TCustomgxDBGrid::GetLeafGroupValue(TgxDBGridNode* Node, TgxDBTreeListColumn* Column) {
    const Integer index = Column->GetIndex();
    Variant value;
    if (index >= 0 && index < Integer(Node->Cells.size()) && (Node->Cells[size_t(index)].Flags & nvValue))
        value = Node->Cells[size_t(index)].FieldValue;
    else
        value = GetNodeValue(Node, index);
    if (value.VarType() == varString && value.AsString().empty()) value = Null();
    return value;
}

void TCustomgxDBGrid::UpdateGroupKeys() {
    // Bottom-up: a group node's children are settled before it.
    std::vector<TgxTreeListNode*> groups;
    WalkNodes([&](TgxTreeListNode* n) {
        if (n->GetCount() > 0) groups.push_back(n);
    });
    // Each group takes the key and record index of its first child; because the list is walked in
    // reverse, a nested group is updated before its parent reads it.
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
        auto* group = AsGridNode(*it);
        auto* first = AsGridNode(group->GetFirstChild());
        group->KeyValue = first->KeyValue;
        group->RecordIndex = first->RecordIndex;
    }
}

// Frees the node, then each ancestor left without children, e.g. freeing the last leaf of a year
// group also frees that group, and its city group when that was its only child.
void TCustomgxDBGrid::FreeWithEmptyParents(TgxTreeListNode* Node) {
    while (Node) {
        TgxTreeListNode* parent = Node->GetParent();
        Node->Free();
        Node = parent && parent->GetCount() == 0 ? parent : nullptr;
    }
}

// Loads every bound column's cell from the current record, then the node's key. The key counts as
// changed when its variant type or value differs, and only then is the key index invalidated.
void TCustomgxDBGrid::LoadNodeData(TgxTreeListNode* Node) {
    for (Integer i = 0; i < GetColumnCount(); ++i) {
        TgxDBTreeListColumn* column = GetDBColumn(i);
        if (column && column->GetField()) LoadCellData(Node, column);
    }
    TgxDBGridNode* node = AsGridNode(Node);
    Variant key = CurrentKey();
    if (!(node->KeyValue.VarType() == key.VarType() && GridVarEquals(node->KeyValue, key))) {
        node->KeyValue = std::move(key);
        InvalidateKeyIndex();
    }
    if (!FPreviewField) return;
    try {
        std::string text;
        if (FPreviewField->OnGetText) {
            FPreviewField->OnGetText(FPreviewField, text, true);
        } else {
            text = FPreviewField->GetAsString();
            // With a positive maximum, longer text is cut and marked, e.g. a maximum of 5 turns
            // "abcdefgh" into "abcde..."; an OnGetText handler's text is used as is.
            if (FPreviewMaxLength > 0 && Integer(text.size()) > FPreviewMaxLength)
                text = text.substr(0, size_t(FPreviewMaxLength)) + "...";
        }
        node->PreviewText = text;
    } catch (const Exception&) {
        // A preview text that cannot be read stays as it was.
    }
}

// The field's display text, passed through the column's VariantToText.
std::string TCustomgxDBGrid::RecordText(TgxDBTreeListColumn* Column) {
    std::string display, text;
    Column->GetFieldDisplayText(display);
    Column->VariantToText(Variant(display), text);
    return text;
}

// Always stores the cell's display string. A field value is also stored for types from ftSmallint
// to ftDateTime in enum order, auto-increment, string fields with OnGetText or an edit mask, and
// columns that need the value; lookup fields store their key fields' value.
void TCustomgxDBGrid::LoadCellData(TgxTreeListNode* Node, TgxDBTreeListColumn* Column) {
    TField* field = Column->GetField();
    const Integer index = Column->GetIndex();
    TCustomgxTreeListControl::SetNodeString(Node, index, RecordText(Column));
    if (!field) return;
    TNodeVariantData data;
    const TFieldType type = field->GetDataType();
    auto* stringField = dynamic_cast<TStringField*>(field);
    if ((type >= ftSmallint && type <= ftDateTime) || type == ftAutoInc ||
        (stringField && (stringField->OnGetText || !stringField->GetEditMask().empty())) || Column->NeedsFieldValue()) {
        data.FieldValue = field->GetAsVariant();
        data.Flags |= nvValue;
    }
    if (field->GetFieldKind() == fkLookup && GetDataSet()) {
        data.LookupKey = GetDataSet()->GetFieldValue(field->GetKeyFields());
        data.Flags |= nvLookupKey;
    }
    // Data is written when a flag is set or when the cell already exists, so stale data from an
    // earlier load is overwritten with an empty entry.
    if (data.Flags || index < Integer(AsGridNode(Node)->Cells.size())) SetNodeVariantData(Node, index, data);
}

// Gives an empty entry for a null node or a column outside the stored cells.
void TCustomgxDBGrid::GetNodeVariantData(TgxTreeListNode* Node, Integer Column, TNodeVariantData& Data) {
    TgxDBGridNode* node = AsGridNode(Node);
    if (!node || Column < 0 || Column >= Integer(node->Cells.size()))
        Data = TNodeVariantData();
    else
        Data = node->Cells[size_t(Column)];
}

// Grows Cells as needed so the column's slot exists; negative columns are ignored.
void TCustomgxDBGrid::SetNodeVariantData(TgxTreeListNode* Node, Integer Column, const TNodeVariantData& Data) {
    TgxDBGridNode* node = AsGridNode(Node);
    if (!node || Column < 0) return;
    if (Column >= Integer(node->Cells.size())) node->Cells.resize(size_t(Column) + 1);
    node->Cells[size_t(Column)] = Data;
}

void TCustomgxDBGrid::DeleteColumnValues(TgxTreeListNode* Node, Integer Column) {
    TgxDBGridNode* node = AsGridNode(Node);
    // Erasing moves the entries of later columns down by one slot.
    if (node && Column >= 0 && Column < Integer(node->Cells.size())) node->Cells.erase(node->Cells.begin() + Column);
    TCustomgxDBTreeListControl::DeleteColumnValues(Node, Column);
}

TgxTreeListNode* TCustomgxDBGrid::CreateNode() {
    // Every node is a TgxDBGridNode, which the AsGridNode calls across this file rely on.
    return new TgxDBGridNode(this);
}

// ---- node values ------------------------------------------------------------------------------

Variant TCustomgxDBGrid::GetNodeValue(TgxTreeListNode* Node, Integer Column) {
    TgxDBGridNode* node = AsGridNode(Node);
    if (!node) return Null();
    if (IsWindowMode()) return WindowNodeValue(Node, Column);
    if (node->GetCount() > 0) return node->GroupValue;
    if (Column >= 0 && Column < Integer(node->Cells.size()) && (node->Cells[size_t(Column)].Flags & nvValue))
        return node->Cells[size_t(Column)].FieldValue;
    return Variant(TCustomgxDBTreeListControl::GetNodeString(Node, Column));
}

// A group row reads as caption, " : ", the converted group value, a space, the summary text and
// any extra text from OnGetGroupNodeText, e.g. "City : Paris " followed by the summary text. Leaf
// text can be changed by the column's OnGetText.
std::string TCustomgxDBGrid::GetNodeString(TgxTreeListNode* Node, Integer Column) {
    if (!Node) return {};
    if (IsWindowMode()) return WindowNodeString(Node, Column);
    if (Node->GetCount() > 0) {
        const Integer level = Node->GetLevel();
        // Between a grouping change and the reload a level can be past the grouping columns.
        if (level >= GetGroupColumnCount()) return TCustomgxDBTreeListControl::GetNodeString(Node, Column);
        TgxDBTreeListColumn* group = FGroupColumns[size_t(level)];
        std::string value;
        group->ConvertEditText(TCustomgxDBTreeListControl::GetNodeString(Node, group->GetIndex()), value);
        if (group->OnGetText) group->OnGetText(group, Node, value);
        std::string extra;
        if (OnGetGroupNodeText) OnGetGroupNodeText(this, Node, extra);
        return group->GetCaption() + " : " + value + " " + GetGroupSummaryText(Node, group) + extra;
    }
    std::string text = TCustomgxDBTreeListControl::GetNodeString(Node, Column);
    if (TgxDBTreeListColumn* column = Column >= 0 && Column < GetColumnCount() ? GetDBColumn(Column) : nullptr)
        if (column->OnGetText) column->OnGetText(column, Node, text);
    return text;
}

// A group node on a level sorted by summary sorts by its summary as a double. A string-sort column
// sorts by display text, uppercased when case-insensitive; any other column sorts by its stored
// field value, or Null when no cell exists.
Variant TCustomgxDBGrid::GetNodeSortValue(TgxTreeListNode* Node, Integer Column) {
    TgxDBTreeListColumn* column = Column >= 0 && Column < GetColumnCount() ? GetDBColumn(Column) : nullptr;
    if (column && Node && Node->GetCount() > 0 && SortsBySummary(column->GetGroupIndex()) &&
        FGroupColumns[size_t(column->GetGroupIndex())] == column)
        return Variant(double(GetNodeSummaryValue(Node)));
    if (column && column->GetSortKind() == varString) {
        const std::string text = TCustomgxDBTreeListControl::GetNodeString(Node, Column);
        return Variant(IsCaseInsensitive() ? AnsiUpperCase(text) : text);
    }
    TgxDBGridNode* node = AsGridNode(Node);
    if (node && Column >= 0 && Column < Integer(node->Cells.size())) return node->Cells[size_t(Column)].FieldValue;
    return Null();
}

// Window mode reads the window's preview, leaves read their stored text and group rows get none;
// OnGetPreviewText may replace the result.
void TCustomgxDBGrid::GetPreviewText(TgxTreeListNode* Node, std::string& Text) {
    Text.clear();
    if (IsWindowMode())
        Text = WindowPreviewText(Node);
    else if (Node && Node->GetCount() == 0)
        Text = AsGridNode(Node)->PreviewText;
    if (OnGetPreviewText) OnGetPreviewText(this, Node, Text);
}

// ---- finding nodes by key ---------------------------------------------------------------------

void TCustomgxDBGrid::BuildKeyIndex() {
    // Rebuilt only after InvalidateKeyIndex; holds (key, node) pairs for leaves only, sorted by
    // GridVarCompare.
    if (FKeyIndexValid) return;
    FKeyIndex.clear();
    FKeyIndex.reserve(size_t(GetCount()));
    WalkNodes([&](TgxTreeListNode* n) {
        if (n->GetCount() == 0) FKeyIndex.emplace_back(AsGridNode(n)->KeyValue, n);
    });
    // Stable: among equal keys the first leaf in tree order comes first.
    std::stable_sort(FKeyIndex.begin(), FKeyIndex.end(),
                     [](const auto& A, const auto& B) { return GridVarCompare(A.first, B.first) < 0; });
    FKeyIndexValid = true;
}

// Binary search over the key index; among equal keys it returns the first leaf in tree order, and
// in window mode it returns nullptr.
TgxTreeListNode* TCustomgxDBGrid::FindNodeByKeyValue(const Variant& Value) {
    if (IsWindowMode()) return nullptr;
    BuildKeyIndex();
    auto it = std::lower_bound(FKeyIndex.begin(), FKeyIndex.end(), Value,
                               [](const auto& Entry, const Variant& V) { return GridVarCompare(Entry.first, V) < 0; });
    if (it != FKeyIndex.end() && GridVarEquals(it->first, Value)) return it->second;
    return nullptr;
}

// ---- layout -----------------------------------------------------------------------------------

void TCustomgxDBGrid::AfterLayoutChanged() {
    // The key field is resolved again since the layout may have rebound fields; the focused node
    // is synced only outside a load.
    TCustomgxDBTreeListControl::AfterLayoutChanged();
    FindKeyField();
    if (!FLoading && FDataLink->GetActive()) SyncFocusedNode();
}

// In default-fields mode keeps one column per linked field: columns with a field no longer linked,
// and non-DB columns, are freed, and missing fields get a new column owned by the grid's owner or
// the grid. FGeneratingColumns prevents re-entry while columns are created.
void TCustomgxDBGrid::PrepareLayout() {
    if (FDefaultFields && FDataLink->GetActive() && !FGeneratingColumns && !IsDestroying()) {
        TgxFlagGuard generating(FGeneratingColumns);
        // One column per linked field, in field order; columns of fields no longer linked go.
        std::vector<TField*> fields;
        for (Integer i = 0; i < FDataLink->GetFieldCount(); ++i) fields.push_back(FDataLink->GetField(i));
        // Freeing from the last index keeps the indexes of columns not yet checked valid.
        for (Integer i = GetColumnCount() - 1; i >= 0; --i) {
            TgxDBTreeListColumn* column = GetDBColumn(i);
            if (!column || std::find(fields.begin(), fields.end(), column->GetField()) == fields.end())
                GetColumn(i)->Free();
        }
        for (size_t i = 0; i < fields.size(); ++i) {
            if (!fields[i] || FindColumnByFieldName(fields[i]->GetFieldName())) continue;
            TgxTreeListColumn* column = TCustomgxDBTreeListControl::CreateColumn(GetColumnClassForField(fields[i]),
                                                                                 GetOwner() ? GetOwner() : this);
            static_cast<TgxDBTreeListColumn*>(column)->SetFieldName(fields[i]->GetFieldName());
        }
    }
    TCustomgxDBTreeListControl::PrepareLayout();
}

void TCustomgxDBGrid::NodeDeleted(TgxTreeListNode* Node, TgxTreeListNode* PrevSiblingOrParent,
                                  TgxTreeListNode* NextVisible, bool IsLast, bool WasVisible) {
    TCustomgxDBTreeListControl::NodeDeleted(Node, PrevSiblingOrParent, NextVisible, IsLast, WasVisible);
    // Every pointer the grid holds to the deleted node is dropped, so none is used after the node
    // goes.
    FTouchedNodes.erase(std::remove(FTouchedNodes.begin(), FTouchedNodes.end(), Node), FTouchedNodes.end());
    if (Node == FPendingNode) FPendingNode = nullptr;
    if (Node == FTopNodeToRestore) FTopNodeToRestore = nullptr;
    // The selection forgets the node.
    for (size_t i = 0; i < FSelection.size(); ++i)
        if (FSelection[i].Node == Node) {
            // A bookmark selection keeps the entry with no node, since the record stays selected;
            // otherwise the entry is erased. Only the first entry for the node is handled.
            if (IsBookmarkSelection())
                FSelection[i].Node = nullptr;
            else
                FSelection.erase(FSelection.begin() + Integer(i));
            break;
        }
    InvalidateKeyIndex();
}

void TCustomgxDBGrid::DoClearNodeData() {
    if (OnClearNodeData) OnClearNodeData(this);
}

void TCustomgxDBGrid::DoRefreshNodeData(TgxTreeListNode* Node) {
    if (OnRefreshNodeData) OnRefreshNodeData(this, Node);
}

void TCustomgxDBGrid::DoChangeNodeEx() {
    // Fires only while the link is active and outside a selection bracket.
    if (OnChangeNodeEx && FDataLink->GetActive() && FSelectionBracket == 0) OnChangeNodeEx(this);
}

// ---- data link notifications ------------------------------------------------------------------

bool TCustomgxDBGrid::OtherGridBusy() const {
    // Busy means another grid on the same dataset is loading or locating.
    for (TCustomgxDBGrid* other : GridList())
        if (other != this && other->GetDataSet() == GetDataSet() && (other->FLoading || other->FLocating)) return true;
    return false;
}

void TCustomgxDBGrid::LinkActiveChanged() {
    ReloadData(FDataLink->GetActive());
}

void TCustomgxDBGrid::LinkLayoutChanged() {
    // Outside window mode the layout change is wrapped in BeginGrouping and EndGrouping, with
    // FRegrouping handed to a TgxFlagGuard around EndGrouping.
    const bool window = IsWindowMode();
    if (!window) BeginGrouping();
    LayoutChanged();
    if (!window) {
        TgxFlagGuard regrouping(FRegrouping);
        EndGrouping();
    }
}
