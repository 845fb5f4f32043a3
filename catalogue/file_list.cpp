/*
 * Implements TLMFileList2 over an attached TgxDBGrid and an optional TgxThumbGrid2: view
 * switching, focus navigation, node-to-record reads, selection counts, bulk-update brackets and
 * the data module's hooks. The grid is the source of truth. Navigation walks its nodes in tree
 * order, skipping group rows (nodes with children), and the thumbnail grid follows the grid's
 * focus. Grid failures are caught locally and turned into "nothing further", -1, nil or a cleared
 * record. While FBulkDepth is positive, position requests from the data module are only noted in
 * FPendingKey and FPendingTop, and the outermost EndBulkUpdate takes them.
 */
#include "catalogue/file_list.h"

#include "catalogue/thumb_grid.h"
#include "dbgrid/db_grid.h"
#include "framework/dataset.h"
#include "framework/file_utils.h"
#include "framework/math_utils.h"
#include "framework/messages.h"
#include "framework/sysutils.h"
#include "framework/variant.h"

namespace {

// A null node is not a group row; a file row has no children.
bool IsGroupRow(const TgxTreeListNode* Node) { return Node && Node->GetCount() > 0; }

// Runs a navigation step; a failure counts as "nothing further".
template <class F>
bool Safely(F&& Step) {
    // On success this is the step's own answer. Any exception becomes true, so the caller treats
    // it as reaching the end.
    try {
        return Step();
    } catch (...) {
        return true;
    }
}

// A node's value in a column; raises when the column is missing.
Variant ColumnValue(TgxTreeListNode* Node, TgxDBGridColumn* Column) {
    // A column pointer is null when it was never bound or when Notification cleared it because the
    // column was freed.
    if (!Column) throw Exception("No column");
    return Node->GetValue(Column->GetIndex());
}

Integer ColumnInteger(TgxTreeListNode* Node, TgxDBGridColumn* Column) {
    const Variant v = ColumnValue(Node, Column);
    // Null or unassigned values read as 0, so an empty PathID gives 0 instead of raising.
    return VarIsNull(v) || VarIsClear(v) ? 0 : v.AsInteger();
}

}  // namespace

// Reseed defaults to Randomize.
TLMFileList2::TLMFileList2(TComponent* AOwner) : TComponent(AOwner), Reseed(Randomize) {}

TLMFileList2::~TLMFileList2() {
    // Detaching the data module first clears its hooks, which capture this. The grid's handler
    // also captures this, so it is dropped too.
    ConnectTempDB(nullptr);
    if (FGrid) FGrid->OnNodesChanged = nullptr;
}

// Each attached component or column that is being removed has its pointer cleared, so later calls
// see nil instead of a freed object.
void TLMFileList2::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FGrid) FGrid = nullptr;
    if (AComponent == FThumbs) FThumbs = nullptr;
    if (AComponent == FTempDB) FTempDB = nullptr;
    for (TgxDBGridColumn** column : {&NodePathID, &NodeFileID, &NodeLMType, &NodeDescription, &NodeFileType,
                                     &NodeFilename, &NodePath, &NodeSize, &NodeDate, &NodeOriginalExtension,
                                     &NodeStorageMethod})
        if (AComponent == *column) *column = nullptr;
}

void TLMFileList2::SetAttachedGXDBGrid(TgxDBGrid* Value) {
    // Only a replaced grid loses its handler. Attaching the same grid again keeps the handler and
    // then overwrites it.
    if (FGrid && FGrid != Value) FGrid->OnNodesChanged = nullptr;
    FGrid = Value;
    if (Value) {
        Value->FreeNotification(this);
        // Whatever changes the rows (a file saved, deleted, renamed or moved, a listing) shows
        // in every view at once, not at the next change of the view.
        Value->OnNodesChanged = [this](TObject*) { GridNodesChanged(); };
    }
    // Any shared list was built from the old grid's nodes, so it is marked stale.
    FStale = true;
}

void TLMFileList2::GridNodesChanged() {
    // Inside a bulk update the grid holds the rows as they were; its end refreshes the views.
    if (FBulkDepth > 0) return;
    // The thumbnail grid is told only in a thumbnail mode. In the details mode it is hidden and
    // relaid out when a thumbnail mode is set.
    if (InThumbMode() && FThumbs) FThumbs->NodesChanged();
    if (OnItemsChanged) OnItemsChanged(this);
}

void TLMFileList2::SetAttachedGXThumbGrid(TgxThumbGrid2* Value) {
    FThumbs = Value;
    if (!Value) return;
    Value->FreeNotification(this);
    // A newly attached thumbnail grid takes on the current block state at once.
    Value->SetBlockCellDrawing(FBlockOperations);
}

void TLMFileList2::SetSlideshowMethod(Word Value) {
    if (Value == FSlideshowMethod) return;
    FSlideshowMethod = Value;
    // Only a real change sets FMethodChanged; setting the same method again leaves the flag as it
    // was.
    FMethodChanged = true;
}

void TLMFileList2::SetBlockOperations(bool Value) {
    FBlockOperations = Value;
    if (!FThumbs) return;
    // Blocking sets BlockCellDrawing directly, while unblocking goes through
    // EndBlockCellDrawing(false) instead of setting it to false.
    if (Value)
        FThumbs->SetBlockCellDrawing(true);
    else
        FThumbs->EndBlockCellDrawing(false);
}

// ---- the view ------------------------------------------------------------------------------------

void TLMFileList2::ClearGridGrouping() {
    // Ungroups the first group column until none remain. If the count does not drop, the loop
    // stops instead of spinning forever on a grid that ignores SetGroupIndex(-1).
    while (FGrid && FGrid->GetGroupColumnCount() > 0) {
        const Integer before = FGrid->GetGroupColumnCount();
        FGrid->GetGroupColumn(0)->SetGroupIndex(-1);
        if (FGrid->GetGroupColumnCount() >= before) break;
    }
}

void TLMFileList2::SetFileDisplayMode(Integer Value) {
    if (Value == FFileDisplayMode) return;
    // The Before handler sees the new mode while FFileDisplayMode still holds the old one.
    if (BeforeFileDisplayModeChange) BeforeFileDisplayModeChange(this, Value);
    // The thumbnail grid shows top-level nodes, so they must be the file rows: grouping goes
    // whenever a thumbnail mode follows one that is not (also the first mode set).
    const bool toThumbs = Value >= 1 && Value <= 3;
    // For example, 0 to 2 clears the grouping, while 1 to 3 keeps it.
    if (toThumbs && !InThumbMode()) ClearGridGrouping();
    FFileDisplayMode = Value;
    // Without both views attached, the mode is only recorded, and AfterDisplayModeChange does not
    // fire.
    if (!FGrid || !FThumbs) return;
    if (toThumbs) {
        FThumbs->SetAlign(alClient);
        // 1 gives large icons, 2 gives icons with information, and 3 gives file names.
        FThumbs->SetThumbDisplayType(Value == 1 ? tdtLargeIcon : Value == 2 ? tdtIconInfo : tdtFilename);
        FThumbs->Show();
        FThumbs->UpdateLayout(true, true);
    } else if (Value == 0) {
        FThumbs->Hide();
    }
    if (AfterDisplayModeChange) AfterDisplayModeChange(this, Value);
}

void TLMFileList2::NextFileDisplayMode() {
    // For example, 1 goes to 2, while 3 and -1 go to 0.
    SetFileDisplayMode(FFileDisplayMode >= 3 || FFileDisplayMode < 0 ? 0 : FFileDisplayMode + 1);
}

TWinControl* TLMFileList2::GetActiveView() {
    if (FFileDisplayMode != 0 && FThumbs) return FThumbs;
    return FGrid;
}

void TLMFileList2::RepaintView() {
    if (TWinControl* view = GetActiveView()) view->Repaint();
}

void TLMFileList2::SelectAll() {
    if (FFileDisplayMode != 0 && FThumbs)
        FThumbs->SelectAll();
    else if (FGrid)
        FGrid->SelectAll();
}

// ---- navigation ----------------------------------------------------------------------------------

bool TLMFileList2::Grouped() { return FGrid && FGrid->GetGroupColumnCount() > 0; }

void TLMFileList2::ThumbsFollowFocus() {
    // Mode 0 shows the details grid, so there is nothing for the thumbnails to follow.
    if (!FThumbs || FFileDisplayMode == 0) return;
    FThumbs->SyncWithFocusedNode();
    FThumbs->Invalidate();
}

void TLMFileList2::FocusNode(TgxTreeListNode* Node) {
    if (!FGrid || !Node) return;
    // A focus given now replaces a position noted in a bulk update.
    FFocusPending = false;
    FPendingTop = -1;
    // Clearing first leaves exactly one focused, selected row.
    FGrid->ClearSelection();
    Node->SetFocused(true);
    Node->SetSelected(true);
    // A range (Shift with a key or a click) reaches from the row the focus came to.
    FGrid->SetSelectionAnchor(Node);
    ThumbsFollowFocus();
}

// Dereferences FGrid; every caller reaches it only after MoveFocus, GotoLast or HandleKeyUp has
// checked the grid.
bool TLMFileList2::IsLastDisplayed(TgxTreeListNode* Node) { return Node == FGrid->GetLastVisibleNode(); }

// Steps forward with GetNext, which enters groups, until it reaches a leaf. It stops early at the
// last visible node or at the end, even on a group row. Example: from a leaf followed by group G
// whose first child is F, GetNext gives G, which is a group, so it goes on to F, a leaf, and stops
// there.
TgxTreeListNode* TLMFileList2::FindNextLeaf(TgxTreeListNode* Node) {
    TgxTreeListNode* n = Node;
    while (!IsLastDisplayed(n)) {
        TgxTreeListNode* next = n->GetNext();
        if (!next) break;
        n = next;
        if (!IsGroupRow(n)) break;
    }
    return n;
}

// The mirror of FindNextLeaf, going back with GetPrev. It may return a group row when that row is
// the grid's first node.
TgxTreeListNode* TLMFileList2::FindPriorLeaf(TgxTreeListNode* Node) {
    TgxTreeListNode* n = Node;
    while (!IsFirst(n)) {
        TgxTreeListNode* prev = n->GetPrev();
        if (!prev) break;
        n = prev;
        if (!IsGroupRow(n)) break;
    }
    return n;
}

bool TLMFileList2::MoveFocus(const std::function<bool(TgxTreeListNode* Focused)>& AtEnd,
                             const std::function<TgxTreeListNode*(TgxTreeListNode* Focused)>& Target) {
    return Safely([&] {
        // An empty or detached grid answers true. With no focus, the first node is focused even if
        // it is a group row.
        if (!FGrid || !FGrid->GetFirstNode()) return true;
        TgxTreeListNode* focused = FGrid->GetFocusedNode();
        if (!focused) {
            FocusNode(FGrid->GetFirstNode());
            return false;
        }
        if (AtEnd(focused)) return true;
        FocusNode(Target(focused));
        return false;
    });
}

bool TLMFileList2::IsFirst(TgxTreeListNode* Node) { return Node == FGrid->GetFirstNode(); }

bool TLMFileList2::GotoNext() {
    // True once the focused node is the last visible one.
    return MoveFocus([&](TgxTreeListNode* N) { return IsLastDisplayed(N); },
                     [&](TgxTreeListNode* N) { return FindNextLeaf(N); });
}

bool TLMFileList2::GotoPrevious() {
    return MoveFocus([&](TgxTreeListNode* N) { return IsFirst(N); },
                     [&](TgxTreeListNode* N) { return FindPriorLeaf(N); });
}

// A page is 19 steps in tree order, group rows counted, then one more item.
constexpr Integer PageSteps = 19;

bool TLMFileList2::GotoPageDown() {
    return MoveFocus([&](TgxTreeListNode* N) { return IsLastDisplayed(N); },
                     [&](TgxTreeListNode* N) {
                         // Counts every node, group rows included, up to 19 steps, then
                         // FindNextLeaf moves to the next leaf. In an ungrouped list, from row 0
                         // this lands on row 20.
                         for (Integer i = 0; i < PageSteps && !IsLastDisplayed(N); ++i) {
                             TgxTreeListNode* next = N->GetNext();
                             if (!next) break;
                             N = next;
                         }
                         return IsLastDisplayed(N) ? N : FindNextLeaf(N);
                     });
}

bool TLMFileList2::GotoPageUp() {
    return MoveFocus([&](TgxTreeListNode* N) { return IsFirst(N); },
                     [&](TgxTreeListNode* N) {
                         // A group row is left for its first item before paging.
                         if (IsGroupRow(N)) N = FindNextLeaf(N);
                         // Ungrouped from row 40, the 19 steps reach row 21, and FindPriorLeaf
                         // then gives row 20.
                         for (Integer i = 0; i < PageSteps && !IsFirst(N); ++i) {
                             TgxTreeListNode* prev = N->GetPrev();
                             if (!prev) break;
                             N = prev;
                         }
                         return IsFirst(N) ? N : FindPriorLeaf(N);
                     });
}

bool TLMFileList2::GotoLast() {
    return Safely([&] {
        if (!FGrid || !FGrid->GetFirstNode()) return true;
        TgxTreeListNode* last = FGrid->GetLastVisibleNode();
        // Already on the last visible node counts as nothing further.
        if (FGrid->GetFocusedNode() == last) return true;
        FocusNode(last);
        return false;
    });
}

bool TLMFileList2::GotoFirstEx(bool Forced) {
    try {
        // Unlike the other moves, an empty or detached grid answers false here.
        if (!FGrid || !FGrid->GetFirstNode()) return false;
        TgxTreeListNode* first = FGrid->GetFirstNode();
        TgxTreeListNode* focused = FGrid->GetFocusedNode();
        // When not forced, a focus already on the first node, or on any child of it, counts as
        // already there and answers true.
        if (!Forced && focused && (focused == first || focused->GetParent() == first)) return true;
        FocusNode(first);
        // A first node that is a group row is left for its first item.
        if (IsGroupRow(first)) GotoNext();
        return false;
    } catch (...) {
        return true;
    }
}

TgxTreeListNode* TLMFileList2::NodeOfKey(Integer KeyID) {
    // -1 is the key of no file (see NoFileRecord and GetNodeKeyID), so it is never looked up.
    if (!FGrid || KeyID == -1) return nullptr;
    return FGrid->FindNodeByKeyValue(Variant(KeyID));
}

bool TLMFileList2::GotoKeyID(Integer KeyID) {
    try {
        TgxTreeListNode* node = NodeOfKey(KeyID);
        if (!node) return false;
        FocusNode(node);
        return true;
    } catch (...) {
        return false;
    }
}

void TLMFileList2::GotoKeyIDOrFail(Integer KeyID) {
    // For callers that must stop when the row is gone.
    if (!GotoKeyID(KeyID)) throw Exception("Node not found!");
}

void TLMFileList2::HandleKeyUp(Word Key, TShiftState Shift, bool PassToThumbs) {
    // In a thumbnail mode with PassToThumbs, the thumbnail grid handles the key alone, and the
    // details grid does not move.
    if (PassToThumbs && InThumbMode() && FThumbs) {
        FThumbs->ThumbKeyUp(Key, Shift);
        return;
    }
    // Shift extends the selection from the anchor, the row the keys (or a click) last moved to
    // without it, to the row they move to now.
    TgxTreeListNode* anchor = nullptr;
    // The anchor is read before the move, because FocusNode resets it to the newly focused row.
    if (Shift.Contains(ssShift) && FGrid && FGrid->IsMultiSelect()) {
        anchor = FGrid->GetSelectionAnchor();
        if (!anchor) anchor = FGrid->GetFocusedNode();
    }
    switch (Key) {
        case VK_PRIOR: GotoPageUp(); break;
        case VK_NEXT: GotoPageDown(); break;
        case VK_END: GotoLast(); break;
        case VK_HOME: GotoFirst(); break;
        case VK_RIGHT:
        case VK_DOWN: GotoNext(); break;
        case VK_LEFT:
        case VK_UP: GotoPrevious(); break;
        // Other keys change neither the focus nor the selection.
        default: return;
    }
    TgxTreeListNode* focused = FGrid ? FGrid->GetFocusedNode() : nullptr;
    if (!anchor || !focused) return;
    // Selects anchor..focused again and restores the anchor that FocusNode replaced, so the next
    // Shift key extends from the same row. For example, with the anchor on row 5, Shift+Down twice
    // selects rows 5 to 7.
    Safely([&] {
        FGrid->ClearSelection();
        FGrid->SelectNodeRange(anchor, focused);
        FGrid->SetSelectionAnchor(anchor);
        return true;
    });
}

void TLMFileList2::HandleKeyDown(Word Key, TShiftState Shift, bool PassToThumbs) {
    // On key down only the thumbnail grid acts; the details grid gets nothing.
    if (PassToThumbs && InThumbMode() && FThumbs) FThumbs->ThumbKeyDown(Key, Shift);
}

// ---- items and records ---------------------------------------------------------------------------

TgxTreeListNode* TLMFileList2::GetFocusedNode() {
    try {
        // While a focus is pending inside a bulk update, the focused node is the node of the
        // pending key, not the grid's own focus.
        if (FFocusPending) return NodeOfKey(FPendingKey);
        return FGrid ? FGrid->GetFocusedNode() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

Integer TLMFileList2::GetNodeKeyID(TgxTreeListNode* Node) {
    // Only database grid nodes carry a KeyValue; any other node gives -1.
    auto* node = dynamic_cast<TgxDBGridNode*>(Node);
    if (!node) return -1;
    // Keys read from an integer field need no text round trip.
    switch (node->KeyValue.VarType()) {
        case varSmallint:
        case varInteger:
        case varShortInt:
        case varByte:
        case varWord: return node->KeyValue.AsInteger();
        default: break;
    }
    Integer key = -1;
    try {
        // Other variant types go through text. For example, " 42 " trims to 42, while "abc" or
        // "4.5" gives -1.
        if (!TryStrToInt(Trim(VarToStr(node->KeyValue)), key)) return -1;
    } catch (...) {
        return -1;
    }
    return key;
}

Integer TLMFileList2::GetFocusedIndex() {
    try {
        // -1 also before any display mode has been set.
        if (FFileDisplayMode < 0 || !FGrid || !FGrid->GetFirstNode()) return -1;
        TgxTreeListNode* focused = FGrid->GetFocusedNode();
        if (!focused) return -1;
        if (!Grouped()) return FGrid->GetAbsoluteIndex(focused);
        // A group row stands where its first item does.
        while (IsGroupRow(focused)) focused = focused->GetFirstChild();
        Integer index = 0;
        bool found = false;
        // Counts the items before the focused one in tree order. For example, with groups A {a1,
        // a2} and B {b1} and b1 focused, the answer is 2.
        ForEachItem([&](TgxTreeListNode* Node) {
            if (Node == focused) found = true;
            if (!found) ++index;
            return !found;
        });
        return index;
    } catch (...) {
        return -1;
    }
}

namespace {

// A record of no file: cleared, and no key that a caller could act on.
void NoFileRecord(TFileRecord& Rec) {
    ClearFileRecord(Rec);
    Rec.KeyID = -1;
}

}  // namespace

// Filled into a local record and copied to Rec only after every column read succeeds, so a failed
// read leaves Rec as a no-file record, never half filled.
void TLMFileList2::NodeToFileRecord(TgxTreeListNode* Node, TFileRecord& Rec) {
    if (!Node) {
        NoFileRecord(Rec);
        return;
    }
    try {
        TFileRecord rec;
        rec.KeyID = GetNodeKeyID(Node);
        rec.FileID = ColumnInteger(Node, NodeFileID);
        rec.Name = VarToStr(ColumnValue(Node, NodeFilename));
        rec.PathID = ColumnInteger(Node, NodePathID);
        // A trailing delimiter is added before the name is appended, so FullName is the folder
        // joined to the name by exactly one delimiter.
        rec.Path = IncludeTrailingPathDelimiter(VarToStr(ColumnValue(Node, NodePath)));
        rec.FullName = rec.Path + rec.Name;
        rec.OriginalExtension = VarToStr(ColumnValue(Node, NodeOriginalExtension));
        rec.FileType = IntToLMFileType(ColumnInteger(Node, NodeLMType));
        rec.StorageMethod = SmallInt(ColumnInteger(Node, NodeStorageMethod));
        // A negative storage method means the file is not referenced in the database. A null value
        // reads as 0 and so counts as referenced.
        rec.RefInDB = rec.StorageMethod >= 0;
        Rec = rec;
    } catch (...) {
        NoFileRecord(Rec);
    }
}

void TLMFileList2::GetFileRecordByKeyID(Integer KeyID, TFileRecord& Rec) {
    TgxTreeListNode* node = nullptr;
    try {
        // A failed key lookup is treated the same as no node.
        node = NodeOfKey(KeyID);
    } catch (...) {
        node = nullptr;
    }
    NodeToFileRecord(node, Rec);
}

std::string TLMFileList2::GetNodeFullName(TgxTreeListNode* Node) {
    if (!Node || !FGrid) return "";
    try {
        // The path column is found by field name instead of through NodePath, while the name goes
        // through NodeFilename. With no "Path" column the answer is "".
        TgxDBTreeListColumn* path = FGrid->FindColumnByFieldName("Path");
        if (!path) return "";
        return IncludeTrailingPathDelimiter(VarToStr(Node->GetValue(path->GetIndex()))) +
               VarToStr(ColumnValue(Node, NodeFilename));
    } catch (...) {
        return "";
    }
}

TDateTime TLMFileList2::GetNodeDate(TgxTreeListNode* Node) {
    if (!Node) return 0;
    try {
        const Variant v = ColumnValue(Node, NodeDate);
        // A null date reads as 0.
        return VarIsNull(v) || VarIsClear(v) ? 0 : v.AsDateTime();
    } catch (...) {
        return 0;
    }
}

Integer TLMFileList2::GetKeyIDAt(Integer X, Integer Y) {
    try {
        // Any non-zero mode asks the thumbnail grid when one is attached.
        if (FFileDisplayMode != 0 && FThumbs) return FThumbs->GetKeyIDAtPoint(X, Y);
        return FGrid ? GetNodeKeyID(FGrid->GetNodeAt(X, Y)) : -1;
    } catch (...) {
        return -1;
    }
}

// ---- counts and tests ----------------------------------------------------------------------------

Integer TLMFileList2::GetRecordCount() {
    // 0 when the grid has no data source or its dataset is not active.
    if (!FGrid || !FGrid->GetDataSource()) return 0;
    TDataSet* data = FGrid->GetDataSet();
    return data && data->GetActive() ? data->GetRecordCount() : 0;
}

bool TLMFileList2::HasItems() { return FGrid && FGrid->GetCount() > 0; }

Integer TLMFileList2::GetSelectedCount() {
    if (!FGrid) return 0;
    // With grouping, the grid's own count would include group rows, so the count comes from
    // building the shared selected list, which also replaces that list.
    if (!Grouped()) return FGrid->GetSelectedCount();
    return PrepareSelectedList();
}

bool TLMFileList2::IsAnyFileSelected() {
    if (!FGrid) return false;
    // With exactly one selected node, the test is whether the focused node is a group row.
    if (FGrid->GetSelectedCount() == 1) return !IsGroupRow(FGrid->GetFocusedNode());
    return GetSelectedCount() > 0;
}

bool TLMFileList2::IsMultipleSelected() {
    if (!FGrid) return false;
    if (!Grouped()) return FGrid->GetSelectedCount() > 1;
    Integer files = 0;
    // Stops counting at two file rows, because only "two or more" matters.
    for (Integer i = 0; i < FGrid->GetSelectedCount() && files < 2; ++i)
        if (TgxTreeListNode* n = FGrid->GetSelectedNode(i); n && !IsGroupRow(n)) ++files;
    return files >= 2;
}

bool TLMFileList2::IsBusy() const { return FBulkDepth > 0 || (FThumbs && FThumbs->IsLayoutBusy()); }

// ---- bulk updates and refresh --------------------------------------------------------------------

void TLMFileList2::BeginBulkUpdate() {
    // Each Begin disables the dataset's controls once, and each End enables them once, so the
    // counts stay matched across nesting.
    ++FBulkDepth;
    if (FGrid && FGrid->GetDataSet()) FGrid->GetDataSet()->DisableControls();
    SetBlockOperations(true);
}

void TLMFileList2::EndBulkUpdate(bool Unblock, bool RefreshView) {
    // An End without a matching Begin is ignored.
    if (FBulkDepth == 0) return;
    if (FGrid && FGrid->GetDataSet()) FGrid->GetDataSet()->EnableControls();
    // The grid shows the rows as they are now: the position noted in the batch is taken.
    if (FBulkDepth == 1) TakePendingPosition();
    try {
        // Only the outermost End refreshes. With RefreshView false it only marks the list stale.
        if (FBulkDepth == 1) {
            if (RefreshView)
                Refresh();
            else
                FStale = true;
        }
    } catch (...) {
        // The depth still drops when Refresh raises, so a failed refresh does not leave the list
        // busy for good.
        --FBulkDepth;
        throw;
    }
    // Unblock takes effect only at the outermost End; inner Ends leave the cells blocked.
    if (Unblock && FBulkDepth == 1) SetBlockOperations(false);
    --FBulkDepth;
}

void TLMFileList2::RefreshEx(bool Regroup) {
    // Any refresh makes the shared list stale, whether or not it regroups.
    FStale = true;
    if (!FGrid) return;
    if (Regroup) {
        // A refresh changes what the rows say, not where the user is: the rows shown and the
        // selection stay, as far as they are still listed.
        const std::vector<Integer> selected = SelectedKeys();
        // The selected keys and the top row are taken before regrouping rebuilds the nodes.
        const Integer top = FGrid->GetTopIndex();
        FGrid->RefreshGrouping();
        if (TgxTreeListNode* focused = FGrid->GetFocusedNode()) {
            focused->SetFocused(true);
            focused->SetSelected(true);
            for (Integer key : selected)
                if (TgxTreeListNode* node = FGrid->FindNodeByKeyValue(Variant(key))) node->SetSelected(true);
            FGrid->SetTopIndex(top);
        } else {
            // With no focus after regrouping, the first item is focused, forced.
            GotoFirstForced();
        }
    }
    if (InThumbMode() && FThumbs) FThumbs->UpdateLayout(true, true);
}

// ---- the file tables -----------------------------------------------------------------------------

void TLMFileList2::ConnectTempDB(TdmTempDB* Value) {
    // The hooks are cleared only while the module still points at this list, so another list's
    // hooks on the same module are left alone.
    if (FTempDB && FTempDB->FileGrid == this) {
        FTempDB->FileGrid = nullptr;
        FTempDB->Hooks.BeginBulkUpdate = nullptr;
        FTempDB->Hooks.EndBulkUpdate = nullptr;
        FTempDB->Hooks.EndBulkUpdateBeforeReload = nullptr;
        FTempDB->Hooks.GotoFirstForced = nullptr;
        FTempDB->Hooks.RefreshFileList = nullptr;
    }
    FTempDB = Value;
    if (!Value) return;
    Value->FreeNotification(this);
    Value->FileGrid = this;
    // Each hook captures this, and the destructor's ConnectTempDB(nullptr) clears them.
    Value->Hooks.BeginBulkUpdate = [this] { BeginBulkUpdate(); };
    // Both end hooks unblock the cells. The one before a reload only marks the list stale, and the
    // reload that follows refreshes it.
    Value->Hooks.EndBulkUpdate = [this] { EndBulkUpdate(true); };
    Value->Hooks.EndBulkUpdateBeforeReload = [this] { EndBulkUpdate(true, false); };
    Value->Hooks.GotoFirstForced = [this] { GotoFirstForced(); };
    Value->Hooks.RefreshFileList = [this] { Refresh(); };
}

void TLMFileList2::TakePendingPosition() {
    const bool focus = FFocusPending;
    const Integer key = FPendingKey, top = FPendingTop;
    // The pending state is cleared before it is used, so a failure does not leave the position to
    // be taken again.
    FFocusPending = false;
    FPendingTop = -1;
    try {
        if (top != -1 && FGrid) FGrid->SetTopIndex(top);
        if (focus) GotoKeyID(key);
    } catch (...) {
        // The position is a convenience: the batch's rows stand as they are.
    }
}

bool TLMFileList2::NeighbourOfFocused(std::string& KeyText) {
    if (!FGrid) return false;
    TgxTreeListNode* focused = GetFocusedNode();
    if (!focused) return false;
    // The next visible row is preferred, else the previous one, so deleting the last row gives the
    // row above it.
    TgxTreeListNode* n = FGrid->GetNextVisible(focused);
    if (!n) n = FGrid->GetPrevVisible(focused);
    auto* node = dynamic_cast<TgxDBGridNode*>(n);
    if (!node) return false;
    KeyText = VarToStr(node->KeyValue);
    return true;
}

Integer TLMFileList2::GetTopIndex() {
    // Inside a bulk update, a noted top row wins over the grid's stale one.
    if (FBulkDepth > 0 && FPendingTop != -1) return FPendingTop;
    return FGrid ? FGrid->GetTopIndex() : -1;
}

void TLMFileList2::SetTopIndex(Integer Value) {
    if (FBulkDepth > 0) {
        FPendingTop = Value;
        return;
    }
    if (FGrid) FGrid->SetTopIndex(Value);
}

bool TLMFileList2::FocusNodeByKey(const std::string& KeyText) {
    Integer key = -1;
    if (!TryStrToInt(Trim(KeyText), key)) return false;
    // Outside a bulk update the focus moves at once. Inside one, the key must have a node now and
    // is only noted, and TakePendingPosition focuses it when the outermost bulk update ends.
    if (FBulkDepth == 0) return GotoKeyID(key);
    if (!NodeOfKey(key)) return false;
    FFocusPending = true;
    FPendingKey = key;
    return true;
}
