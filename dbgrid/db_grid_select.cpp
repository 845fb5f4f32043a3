// The grid's selection (bookmarks of records, or nodes by address), deleting the selected
// records, the keys and clicks the grid handles before the tree list, and the option sets.

#include "dbgrid/db_grid.h"
#include "dbgrid/db_grid_internal.h"

#include <algorithm>
#include <iterator>

#include "framework/dialog_service.h"
#include "framework/exceptions.h"
#include "framework/sysutils.h"
#include "treelist/tree_list_geometry.h"

using namespace dbgrid_internal;

// ---- the selection store ----------------------------------------------------------------------

Integer TCustomgxDBGrid::CompareBookmarkStr(const TBookmarkStr& A, const TBookmarkStr& B) {
    TDataSet* dataSet = GetDataSet();
    // With no active link or dataset every comparison gives -1. Empty bookmark strings are passed
    // to the dataset as null bookmarks.
    if (!FDataLink->GetActive() || !dataSet) return -1;
    return dataSet->CompareBookmarks(A.empty() ? nullptr : AsBookmark(A), B.empty() ? nullptr : AsBookmark(B));
}

// Binary search over FSelection, which is kept in bookmark order. When the bookmark is not found,
// Index is its insertion place: searching d in [a, c, e] goes low=2 at c, then high=1 at e, and
// gives 2.
bool TCustomgxDBGrid::FindBookmark(const TBookmarkStr& Bookmark, Integer& Index) {
    Integer low = 0, high = Integer(FSelection.size()) - 1;
    while (low <= high) {
        const Integer mid = (low + high) / 2;
        const Integer c = CompareBookmarkStr(FSelection[size_t(mid)].Bookmark, Bookmark);
        if (c == 0) {
            Index = mid;
            return true;
        }
        if (c < 0)
            low = mid + 1;
        else
            high = mid - 1;
    }
    Index = low;
    return false;
}

Integer TCustomgxDBGrid::NodeSelectionPlace(TgxTreeListNode* Node) {
    // Places a node in FSelection by node pointer order, which is the order kept in node
    // selection.
    auto it = std::lower_bound(
        FSelection.begin(), FSelection.end(), Node,
        [](const TSelectionEntry& E, TgxTreeListNode* N) { return CompareNodePointers(E.Node, N) < 0; });
    return Integer(it - FSelection.begin());
}

TgxTreeListNode* TCustomgxDBGrid::GetSelectedNode(Integer Index) {
    // Window-mode entries hold bookmarks only, so no node is returned there.
    if (Index < 0 || Index >= GetSelectedCount() || IsWindowMode()) return nullptr;
    return FSelection[size_t(Index)].Node;
}

bool TCustomgxDBGrid::IsNodeSelected(TgxTreeListNode* Node) {
    if (FSelection.empty() || !Node) return false;
    if (IsWindowMode()) {
        Integer index = 0;
        // In window mode a buffer row counts as selected when its record's bookmark is in the
        // selection.
        const TBookmarkStr bookmark = WindowBookmark(Node);
        return !bookmark.empty() && FindBookmark(bookmark, index);
    }
    if (IsBookmarkSelection()) {
        const TBookmarkStr& bookmark = AsGridNode(Node)->Bookmark;
        Integer index = 0;
        // A group node's entry carries its first leaf's bookmark. So a leaf is found by bookmark,
        // but only the entry holding this very node counts. Any other case falls back to a linear
        // scan by node.
        if (Node->GetCount() == 0 && !bookmark.empty() && FindBookmark(bookmark, index))
            return FSelection[size_t(index)].Node == Node;
        return std::any_of(FSelection.begin(), FSelection.end(),
                           [&](const TSelectionEntry& E) { return E.Node == Node; });
    }
    const Integer index = NodeSelectionPlace(Node);
    // Node selection is sorted by pointer, so only the entry at the lower-bound place can hold the
    // node.
    return index < GetSelectedCount() && FSelection[size_t(index)].Node == Node;
}

void TCustomgxDBGrid::SetNodeSelected(TgxTreeListNode* Node, bool Value) {
    if (!Node || !IsMultiSelect() || !FDataLink->GetActive()) return;
    if (IsWindowMode()) {
        const TBookmarkStr bookmark = WindowBookmark(Node);
        Integer index = 0;
        // FindBookmark returning Value means the row is already in the requested state, for
        // example already selected when Value is true.
        if (bookmark.empty() || FindBookmark(bookmark, index) == Value || (Value && !CanSelectNode(Node))) return;
        if (Value)
            FSelection.insert(FSelection.begin() + index, TSelectionEntry{bookmark, nullptr});
        else
            FSelection.erase(FSelection.begin() + index);
    } else if (IsBookmarkSelection()) {
        const bool group = Node->GetCount() > 0;
        // Group nodes are selectable only in extended multi-select with grouping columns.
        if (group && !(IsExtMultiSelect() && !FGroupColumns.empty())) return;
        // Each leaf carries its own record's bookmark; a group node stands beside its first leaf.
        TgxTreeListNode* leaf = Node;
        while (leaf->GetCount() > 0) leaf = leaf->GetFirstChild();
        const TBookmarkStr bookmark = AsGridNode(leaf)->Bookmark;
        auto present = std::find_if(FSelection.begin(), FSelection.end(),
                                    [&](const TSelectionEntry& E) { return E.Node == Node; });
        if (Value) {
            if (present != FSelection.end() || bookmark.empty() || !CanSelectNode(Node)) return;
            Integer index = 0;
            // The entry goes in at the sorted place, so a group and its first leaf sit beside each
            // other.
            FindBookmark(bookmark, index);
            FSelection.insert(FSelection.begin() + index, TSelectionEntry{bookmark, Node});
        } else {
            if (present == FSelection.end()) return;
            FSelection.erase(present);
        }
    } else {
        const Integer index = NodeSelectionPlace(Node);
        const bool present = index < GetSelectedCount() && FSelection[size_t(index)].Node == Node;
        if (Value) {
            if (present || !CanSelectNode(Node)) return;
            FSelection.insert(FSelection.begin() + index, TSelectionEntry{{}, Node});
        } else {
            if (!present) return;
            FSelection.erase(FSelection.begin() + index);
        }
    }
    // The node is redrawn and the base class is told only when the selection really changed. Every
    // early return skips this.
    NodeChanged(Node, false);
    TCustomgxDBTreeListControl::SetNodeSelected(Node, Value);
}

bool TCustomgxDBGrid::CanSelectNode(TgxTreeListNode* Node) {
    bool allow = TCustomgxDBTreeListControl::CanSelectNode(Node);
    if (allow && !IsWindowMode() && !IsExtMultiSelect()) {
        // Outside extended multi-select, groups and leaves cannot be mixed. The first selected
        // node, or else the selection reference, decides. If it is a leaf only leaves are allowed;
        // if it is a group no further node is allowed.
        TgxTreeListNode* first = !FSelection.empty() ? FSelection.front().Node : GetSelectionReference();
        if (first) allow = first->GetCount() == 0 && Node->GetCount() == 0;
    }
    return allow;
}

void TCustomgxDBGrid::ClearSelection() {
    if (!FSelection.empty()) {
        // The selected rows are not invalidated while the grid is being destroyed or cleared.
        if (!IsDestroying() && !IsClearing()) InvalidateSelection();
        FSelection.clear();
    }
    TCustomgxDBTreeListControl::ClearSelection();
}

void TCustomgxDBGrid::SelectNodeRange(TgxTreeListNode* Node1, TgxTreeListNode* Node2) {
    TDataSet* dataSet = GetDataSet();
    // No range is selected while the dataset is being edited.
    if ((dataSet && IsEditingState(dataSet)) || !IsMultiSelect()) return;
    InSelectionBracket([&] {
        if (IsBookmarkSelection()) {
            // Every leaf knows its record: the displayed rows are selected without moving the
            // dataset.
            TCustomgxDBTreeListControl::SelectNodeRange(Node1, Node2);
            return;
        }
        // The node list is handed to MergeNodeRange, and the entries are rebuilt from what the
        // list holds afterwards, without bookmarks.
        std::vector<TgxTreeListNode*> nodes;
        nodes.reserve(FSelection.size());
        for (const TSelectionEntry& entry : FSelection) nodes.push_back(entry.Node);
        InUpdateBracket([&] { MergeNodeRange(Node1, Node2, nodes); });
        FSelection.clear();
        for (TgxTreeListNode* node : nodes) FSelection.push_back({{}, node});
        DoSelectedCountChange();
    });
}

void TCustomgxDBGrid::SelectAll() {
    if (!IsMultiSelect() || !FDataLink->GetActive() || GetCount() == 0 || IsWindowMode()) return;
    if (IsPartialLoadMode()) {
        InSelectionBracket([&] {
            const bool bookmarks = IsBookmarkSelection();
            // In partial-load mode, bookmark selection loads every record and selects each node
            // through LoadAll. Node selection loads everything only when the slice is not
            // complete, and then selects first to last.
            if (bookmarks || !FBOFReached || !FEOFReached) PartialLoadRecords(3, 0, bookmarks);
            if (!bookmarks && GetCount() > 0) {
                FSelection.clear();
                SelectNodeRange(GetItem(0), GetItem(GetCount() - 1));
            }
            Invalidate();
        });
        return;
    }
    InSelectionBracket([&] {
        InUpdateBracket([&] {
            ClearSelection();
            if (IsBookmarkSelection()) {
                {
                    TgxFlagGuard selectAll(FSelectAllLoading);
                    TgxFlagGuard refreshing(FRefreshing);
                    // Bookmark selection is rebuilt by refreshing the nodes with FSelectAllLoading
                    // and FRefreshing raised, then the current record is focused again. This is
                    // skipped while the grid moves by index.
                    RefreshNodes();
                }
                if (!FMovingByIndex) {
                    TgxFlagGuard inSync(FInSync);
                    FocusCurrentRecord();
                }
                return;
            }
            TgxTreeListNode* first = GetItem(0);
            // Outside extended multi-select, a group node cannot start a range together with
            // leaves, so the range starts at the first leaf.
            if (!IsExtMultiSelect())
                while (first->GetCount() > 0) first = first->GetFirstChild();
            TgxTreeListNode* last = GetItem(GetCount() - 1);
            while (last->GetCount() > 0) last = last->GetLastChild();
            // A last leaf inside a collapsed group ends the range at the last displayed row.
            if (!last->GetIsVisible()) last = GetLastVisibleNode();
            SelectNodeRange(first, last);
        });
    });
}

void TCustomgxDBGrid::DeleteSelection() {
    // Runs the base deletion first and returns early when the link is not active. Otherwise
    // records are deleted with controls disabled, and the dataset goes back to the old record if
    // it still exists.
    TCustomgxDBTreeListControl::DeleteSelection();
    if (!FDataLink->GetActive()) return;
    TDataSet* dataSet = GetDataSet();
    HideEditor();
    FRegrouping = true;
    dataSet->DisableControls();
    const TBookmarkStr bookmark = dataSet->GetBookmarkStr();
    auto finish = [&] {
        FSelection.clear();
        if (!bookmark.empty() && dataSet->BookmarkValid(AsBookmark(bookmark))) dataSet->SetBookmarkStr(bookmark);
        dataSet->EnableControls();
    };
    try {
        const bool bookmarks = IsBookmarkSelection();
        // Entries are deleted from last to first, and each one is erased once handled. Erasing by
        // index from the back keeps the earlier indexes valid.
        for (Integer i = Integer(FSelection.size()) - 1; i >= 0; --i) {
            const TSelectionEntry entry = FSelection[size_t(i)];
            try {
                // Group entries are skipped, and only leaves or node-less entries delete a record.
                // Bookmark selection positions on the bookmark. Otherwise the record is located by
                // the key field and the node's key value.
                if (IsWindowMode() || !entry.Node || entry.Node->GetCount() == 0) {
                    if (bookmarks) {
                        if (!entry.Bookmark.empty() && dataSet->BookmarkValid(AsBookmark(entry.Bookmark))) {
                            dataSet->SetBookmarkStr(entry.Bookmark);
                            dataSet->Delete();
                        }
                    } else if (!AsGridNode(entry.Node)->KeyValue.IsEmpty()) {
                        if (dataSet->Locate(FKeyField, AsGridNode(entry.Node)->KeyValue, {})) dataSet->Delete();
                    }
                }
            } catch (const Exception&) {
                // In extended multi-select a record that fails to delete is skipped, and the rest
                // go on. Otherwise the error stops the deletion.
                if (!IsExtMultiSelect()) throw;
            }
            // Deleting can change FSelection, so the erase is guarded by its current size.
            if (size_t(i) < FSelection.size()) FSelection.erase(FSelection.begin() + i);
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TCustomgxDBGrid::DoSelectedCountChange() {
    TCustomgxDBTreeListControl::DoSelectedCountChange();
    // Inside a selection bracket the OnChangeNodeEx comparison waits for EndSelectionUpdate.
    if (!IsDestroying() && FSelectionBracket == 0 && OnChangeNodeEx) CompareChangeNodeInfo();
}

void TCustomgxDBGrid::BeginSelectionUpdate() {
    // Only the outermost Begin takes the snapshot, and only the matching outermost End compares.
    // With two nested brackets, the comparison runs once, at the second End.
    if (FSelectionBracket++ == 0) FChangeNodeInfo = TakeChangeNodeInfo();
    TCustomgxDBTreeListControl::BeginSelectionUpdate();
}

void TCustomgxDBGrid::EndSelectionUpdate() {
    TCustomgxDBTreeListControl::EndSelectionUpdate();
    if (--FSelectionBracket == 0 && OnChangeNodeEx && !IsDestroying()) CompareChangeNodeInfo();
}

void TCustomgxDBGrid::SetSelectionAnchor(TgxTreeListNode* Node) {
    if (IsWindowMode() && FDataLink->GetActive()) {
        // The anchor is a record: the buffer rows show other records as they scroll.
        FAnchorBookmark = Node ? WindowBookmark(Node) : TBookmarkStr();
        TCustomgxDBTreeListControl::SetSelectionAnchor(nullptr);
        return;
    }
    if (IsPartialLoadMode() && FDataLink->GetActive()) {
        // The anchor's own record, so that it outlives the node when the slice is rebuilt.
        FAnchorBookmark.clear();
        // A group node's anchor is the dataset's current record.
        if (Node) FAnchorBookmark = Node->GetCount() == 0 ? AsGridNode(Node)->Bookmark : GetDataSet()->GetBookmarkStr();
    }
    TCustomgxDBTreeListControl::SetSelectionAnchor(Node);
}

Integer TCustomgxDBGrid::CompareWithSelectionAnchor(TgxTreeListNode* Node) {
    // In window mode the current record's bookmark is compared with the anchor bookmark. With no
    // dataset an empty string is compared.
    if (IsWindowMode()) return CompareBookmarkStr(GetDataSet() ? GetDataSet()->GetBookmarkStr() : "", FAnchorBookmark);
    return TCustomgxDBTreeListControl::CompareWithSelectionAnchor(Node);
}

Integer TCustomgxDBGrid::CompareSelectionItems(TgxTreeListNode* Node1, TgxTreeListNode* Node2) {
    const Variant& a = AsGridNode(Node1)->KeyValue;
    const Variant& b = AsGridNode(Node2)->KeyValue;
    // Nodes with no key value compare equal. Equal keys fall back to the base order, and other
    // results are reduced to -1 or 1.
    if (a.IsEmpty() || b.IsEmpty()) return 0;
    const int c = GridVarCompare(a, b);
    if (c == 0) return TCustomgxDBTreeListControl::CompareSelectionItems(Node1, Node2);
    return c < 0 ? -1 : 1;
}

// ---- the selection across a reload ------------------------------------------------------------

void TCustomgxDBGrid::SaveSelection() {
    // Saves the selection in a form that survives a rebuild of the nodes, then empties FSelection.
    // Bookmark selection saves bookmarks; node selection saves key values.
    DropSavedSelection();
    if (IsBookmarkSelection()) {
        TDataSet* dataSet = GetDataSet();
        for (const TSelectionEntry& entry : FSelection) {
            // Valid bookmarks go to the sorted list. Empty or invalid ones are kept apart and
            // later matched one by one.
            if (dataSet && !entry.Bookmark.empty() && dataSet->BookmarkValid(AsBookmark(entry.Bookmark)))
                FSavedSelection.push_back(entry.Bookmark);
            else
                FSavedSelectionStale.push_back(entry.Bookmark);
        }
        // The dataset's order may have changed since the rows were selected.
        std::stable_sort(FSavedSelection.begin(), FSavedSelection.end(),
                         [this](const TBookmarkStr& A, const TBookmarkStr& B) { return CompareBookmarkStr(A, B) < 0; });
        // Each saved entry starts untaken, and FSavedSelectionLeft counts those left. Once it
        // reaches zero, no further search is made.
        FSavedSelectionTaken.assign(FSavedSelection.size(), false);
        FSavedSelectionLeft = FSavedSelection.size();
    } else if (!FSelection.empty() && FSelection.front().Node) {
        // Node selection saves the key values of the selected nodes, sorted. This is skipped when
        // the first entry has no node.
        for (const TSelectionEntry& entry : FSelection) FSavedSelectionKeys.push_back(AsGridNode(entry.Node)->KeyValue);
        std::stable_sort(FSavedSelectionKeys.begin(), FSavedSelectionKeys.end(),
                         [](const Variant& A, const Variant& B) { return GridVarCompare(A, B) < 0; });
        FSavedSelectionTaken.assign(FSavedSelectionKeys.size(), false);
        FSavedSelectionLeft = FSavedSelectionKeys.size();
    }
    FSelection.clear();
}

void TCustomgxDBGrid::DropSavedSelection() {
    FSavedSelection.clear();
    FSavedSelectionStale.clear();
    FSavedSelectionKeys.clear();
    FSavedSelectionTaken.clear();
    FSavedSelectionLeft = 0;
}

namespace {

// Marks taken the first saved entry equal to Value that is not taken yet (Compare orders the
// sorted Saved); false when there is none.
template <typename T, typename Less, typename Equal>
bool TakeSaved(const std::vector<T>& Saved, std::vector<bool>& Taken, const T& Value, Less Compare, Equal Same) {
    // lower_bound finds the first equal saved value, and the loop takes the first untaken one. For
    // saved keys [k, k], two leaves carrying k each take one, and a third finds none.
    auto it = std::lower_bound(Saved.begin(), Saved.end(), Value, Compare);
    // Each saved entry selects one leaf: one saved twice selects two leaves that carry it.
    for (; it != Saved.end() && Same(*it, Value); ++it) {
        const size_t index = size_t(it - Saved.begin());
        if (!Taken[index]) {
            Taken[index] = true;
            return true;
        }
    }
    return false;
}

}  // namespace

// Called as each node is loaded. It returns true when the leaf's record or key was in the saved
// selection, and then puts an entry for it at its sorted place.
bool TCustomgxDBGrid::RestoreLeafSelection(TgxDBGridNode* Leaf) {
    if (IsBookmarkSelection()) {
        if (Leaf->Bookmark.empty()) return false;
        auto less = [this](const TBookmarkStr& A, const TBookmarkStr& B) { return CompareBookmarkStr(A, B) < 0; };
        auto same = [this](const TBookmarkStr& A, const TBookmarkStr& B) { return CompareBookmarkStr(A, B) == 0; };
        // Valid saved bookmarks are searched by order first, and the stale ones by a linear
        // compare.
        if (FSavedSelectionLeft > 0 && TakeSaved(FSavedSelection, FSavedSelectionTaken, Leaf->Bookmark, less, same)) {
            --FSavedSelectionLeft;
        } else {
            auto it = std::find_if(FSavedSelectionStale.begin(), FSavedSelectionStale.end(),
                                   [&](const TBookmarkStr& B) { return same(B, Leaf->Bookmark); });
            if (it == FSavedSelectionStale.end()) return false;
            FSavedSelectionStale.erase(it);
        }
        Integer index = 0;
        FindBookmark(Leaf->Bookmark, index);
        FSelection.insert(FSelection.begin() + index, TSelectionEntry{Leaf->Bookmark, Leaf});
        return true;
    }
    // Key restoration is skipped once every saved key is taken. The entry goes in by node pointer
    // order.
    if (FSavedSelectionLeft == 0 || !TakeSaved(
                                        FSavedSelectionKeys, FSavedSelectionTaken, Leaf->KeyValue,
                                        [](const Variant& A, const Variant& B) { return GridVarCompare(A, B) < 0; },
                                        [](const Variant& A, const Variant& B) { return GridVarEquals(A, B); }))
        return false;
    --FSavedSelectionLeft;
    const Integer index = NodeSelectionPlace(Leaf);
    FSelection.insert(FSelection.begin() + index, TSelectionEntry{{}, Leaf});
    return true;
}

// ---- keys and clicks --------------------------------------------------------------------------

bool TCustomgxDBGrid::ConfirmDelete() {
    // Without egoConfirmDelete there is no question. The message is plural when more than one
    // record is selected.
    if (!FOptions.Contains(egoConfirmDelete)) return true;
    const std::string text = GetSelectedCount() > 1 ? "Delete all selected records?" : "Delete record?";
    return MessageBox(GetHandle(), text, "Confirm", MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

void TCustomgxDBGrid::KeyDown(Word& Key, TShiftState Shift) {
    // OnKeyDown is emptied while this method runs. TRestore puts the handler back on every exit,
    // unless the slot got a new handler meanwhile.
    TKeyEvent handler = std::move(OnKeyDown);
    OnKeyDown = nullptr;
    struct TRestore {
        TKeyEvent& Slot;
        TKeyEvent& Saved;
        ~TRestore() {
            if (!Slot) Slot = std::move(Saved);
        }
    } restore{OnKeyDown, handler};
    if (handler) handler(this, Key, Shift);
    // A handler that clears Key stops all handling by the grid.
    if (Key == 0) return;
    InSelectionBracket([&] {
        TDataSet* dataSet = GetDataSet();
        const bool active = FDataLink->GetActive() && dataSet;
        // In partial-load mode Shift sets the anchor on the focused node. The anchor's record then
        // survives a reload of the slice.
        if (IsPartialLoadMode() && Shift.Contains(ssShift) && !GetSelectionAnchor() && active)
            SetSelectionAnchor(GetFocusedNode());
        // During an incremental search these keys go straight to the base class.
        if (IsSearching() && (Key == VK_BACK || Key == VK_ESCAPE || Key == VK_DELETE ||
                              (Key == VK_RETURN && (Shift.Contains(ssShift) || Shift.Contains(ssCtrl))))) {
            TCustomgxDBTreeListControl::KeyDown(Key, Shift);
            return;
        }
        if (active) {
            TgxTreeListNode* focused = GetFocusedNode();
            if (Key == VK_DELETE && Shift.Contains(ssCtrl) && !IsNewItemRowFocused() &&
                FOptions.Contains(egoCanDelete) && FOptions.Contains(egoCanNavigation) && !FDataLink->GetReadOnly() &&
                focused && focused->GetCount() == 0) {
                // The key is consumed before the dataset checks, so a declined or impossible
                // deletion still does nothing more.
                Key = 0;
                if (dataSet->IsEmpty() || !dataSet->GetCanModify() || !ConfirmDelete()) return;
                if (GetSelectedCount() > 1)
                    DeleteSelection();
                else
                    DeleteNodeRecord(focused);
                return;
            }
            // Escape outside the in-place editor cancels the dataset's pending edit.
            if (Key == VK_ESCAPE && GetState() != tsEditing && IsEditingState(dataSet)) {
                dataSet->Cancel();
            } else if (IsWindowMode()) {
                // In window mode Home and End, with Ctrl or with row select and no Shift, jump the
                // dataset to its first or last record. Without Ctrl, multi-select is reduced to
                // the focused row.
                if ((Key == VK_HOME || Key == VK_END) && !Shift.Contains(ssShift) &&
                    (IsRowSelect() || Shift.Contains(ssCtrl))) {
                    if (Key == VK_HOME)
                        dataSet->First();
                    else
                        dataSet->Last();
                    if (!Shift.Contains(ssCtrl) && IsMultiSelect()) {
                        ClearSelection();
                        if (GetFocusedNode()) GetFocusedNode()->SetSelected(true);
                    }
                    Key = 0;
                    return;
                }
                if (IsMultiSelect() && Shift.Contains(ssShift) &&
                    (Key == VK_PRIOR || Key == VK_NEXT || Key == VK_HOME || Key == VK_END)) {
                    SelectByKeyboard(Key);
                    Key = 0;
                    return;
                }
                // WindowEditingKey returns true only when it handled and cleared the key.
                if (FOptions.Contains(egoEditing) && !IsRowSelect() && dataSet->GetCanModify() &&
                    !FDataLink->GetReadOnly() && WindowEditingKey(Key, Shift))
                    return;
            } else {
                const bool inEditor = GetState() == tsEditing;
                // Left and Right collapse and expand a focused group node when not editing and not
                // in row select.
                if ((Key == VK_LEFT || Key == VK_RIGHT) && focused && focused->GetCount() > 0 && !IsRowSelect() &&
                    !inEditor) {
                    focused->SetExpanded(Key == VK_RIGHT);
                    Key = 0;
                    return;
                }
                const bool canChange = dataSet->GetCanModify() && !FDataLink->GetReadOnly();
                if (Key == VK_INSERT && !Shift.Contains(ssCtrl) && !IsRowSelect() && canChange &&
                    FOptions.Contains(egoCanInsert) && FOptions.Contains(egoCanNavigation)) {
                    HideEditor();
                    ClearSelection();
                    dataSet->Insert();
                    ShowEditor();
                    Key = 0;
                    return;
                }
                // Up from a record appended at the end and left unchanged cancels it and focuses
                // the last row. Up from the first row posts the edit.
                if (Key == VK_UP && IsEditingState(dataSet)) {
                    if (dataSet->GetState() == dsInsert && !dataSet->GetModified() && dataSet->GetEOF()) {
                        dataSet->Cancel();
                        if (TgxTreeListNode* last = GetLastVisibleNode()) last->SetFocused(true);
                        Key = 0;
                        return;
                    }
                    if (focused && GetAbsoluteIndex(focused) == 0) dataSet->Post();
                }
                // Down on the last row does nothing more for an unchanged insert. Otherwise it
                // appends when appending and inserting are allowed, or else posts the edit and
                // lets the base class move.
                if (Key == VK_DOWN && focused && focused == GetLastVisibleNode()) {
                    if (dataSet->GetState() == dsInsert && !dataSet->GetModified()) {
                        Key = 0;
                        return;
                    }
                    if (FOptions.Contains(egoCanAppend) && FOptions.Contains(egoCanInsert) && canChange) {
                        dataSet->Append();
                        Key = 0;
                        return;
                    }
                    if (IsEditingState(dataSet)) dataSet->Post();
                }
            }
            // In row select, Left and Right on a leaf scroll the grid horizontally by a posted
            // line scroll.
            if (IsRowSelect() && (Key == VK_LEFT || Key == VK_RIGHT) && focused && focused->GetCount() == 0) {
                PostMessage(GetHandle(), WM_HSCROLL, Key == VK_LEFT ? SB_LINELEFT : SB_LINERIGHT, 0);
                Key = 0;
                return;
            }
        }
        TCustomgxDBTreeListControl::KeyDown(Key, Shift);
    });
}

bool TCustomgxDBGrid::WindowEditingKey(Word& Key, TShiftState Shift) {
    TDataSet* dataSet = GetDataSet();
    // An unchanged insert goes again on Up only when it was appended at the end.
    const bool unchangedInsert = dataSet->GetState() == dsInsert && !dataSet->GetModified();
    switch (Key) {
        case VK_UP:
            // An untouched record appended at the end goes again.
            if (!unchangedInsert || !dataSet->GetEOF()) return false;
            dataSet->Cancel();
            break;
        case VK_DOWN:
            if (unchangedInsert) {
                // One appended at the end stays; one inserted between records goes.
                if (!dataSet->GetEOF()) dataSet->Cancel();
                break;
            }
            // The base class moves down first. Reaching EOF then appends when both append and
            // insert options are set.
            TCustomgxDBTreeListControl::KeyDown(Key, Shift);
            // Down from the last record appends one.
            if (dataSet->GetEOF() && FOptions.Contains(egoCanAppend) && FOptions.Contains(egoCanInsert))
                dataSet->Append();
            break;
        case VK_INSERT:
            // Ctrl+Insert, or Insert without the insert and navigation options, is left to the
            // caller.
            if (Shift.Contains(ssCtrl) || !FOptions.Contains(egoCanInsert) || !FOptions.Contains(egoCanNavigation))
                return false;
            ClearSelection();
            dataSet->Insert();
            break;
        default: return false;
    }
    Key = 0;
    return true;
}

void TCustomgxDBGrid::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    // Clicks on the group panel are handled there and go no further.
    if (GroupPanelMouseDown(Button, Shift, X, Y)) return;
    if (Button == mbLeft && Shift.Contains(ssDouble) && GetState() == tsNormal) {
        const TgxTreeListHitInfo hit = GetHitInfo({X, Y});
        const Integer code = Integer(hit.HitCode);
        // Only the six listed hit codes count as a double-click on a leaf's row. That starts
        // DblClick at once instead of the base handling.
        const bool itemPart = code == 4 || code == 5 || code == 7 || code == 16 || code == 17 || code == 22;
        if (itemPart && hit.Node && hit.Node->GetCount() == 0) {
            StopScrollTimer();
            DblClick();
            return;
        }
    }
    TCustomgxDBTreeListControl::MouseDown(Button, Shift, X, Y);
}

// ---- the option sets --------------------------------------------------------------------------

void TCustomgxDBGrid::SetOptions(TgxDBGridOptions Value) {
    if (Value == FOptions) return;
    const TgxDBGridOptions old = FOptions;
    InUpdateBracket([&] {
        static constexpr std::pair<TgxDBGridOption, TgxTreeListOption> map[] = {
            {egoColumnSizing, aoColumnSizing},
            {egoColumnMoving, aoColumnMoving},
            {egoEditing, aoEditing},
            {egoTabs, aoTabs},
            {egoTabThrough, aoTabThrough},
            {egoImmediateEditor, aoImmediateEditor},
            {egoPreview, aoPreview},
            {egoDrawEndEllipsis, aoDrawEndEllipsis},
            {egoCaseInsensitive, aoCaseInsensitive},
            {egoRowSelect, aoRowSelect},
            {egoMultiSelect, aoMultiSelect},
            {egoAutoWidth, aoAutoWidth},
            {egoExtMultiSelect, aoExtMultiSelect},
            {egoExtCustomizing, aoExtCustomizing},
            {egoHideFocusRect, aoHideFocusRect},
        };
        TgxTreeListOptions options;
        for (auto [from, to] : map)
            if (Value.Contains(from)) options.Include(to);
        // Row select excludes editing and invert select, both in the grid's and in the tree list's
        // extended options.
        if (Value.Contains(egoRowSelect)) {
            options.Exclude(aoEditing);
            FOptionsEx.Exclude(egoInvertSelect);
            TCustomgxTreeList::SetOptionsEx(TCustomgxTreeList::GetOptionsEx() - TgxTreeListOptionsEx{aoInvertSelect});
        }
        TCustomgxTreeList::SetOptions(options);
        TgxTreeListOptionsEx ex = TCustomgxTreeList::GetOptionsEx();
        // The hourglass is a grid option but a tree list extended option, so it is set there
        // separately.
        if (Value.Contains(egoShowHourGlass))
            ex.Include(aoShowHourGlass);
        else
            ex.Exclude(aoShowHourGlass);
        TCustomgxTreeList::SetOptionsEx(ex);
        SetShowIndicator(Value.Contains(egoIndicator));
        FOptions = Value;
        // Loading all records turns default fields off.
        if (Value.Contains(egoLoadAllRecords) && FDefaultFields) FDefaultFields = false;
        // Toggling load-all without grouping columns clears sorting in grid mode and regroups.
        // Otherwise a change of navigation refreshes the grouping.
        if (old.Contains(egoLoadAllRecords) != Value.Contains(egoLoadAllRecords) && FGroupColumns.empty()) {
            if (IsGridMode()) ClearSorting();
            BeginGrouping();
            EndGrouping();
        } else if (old.Contains(egoCanNavigation) != Value.Contains(egoCanNavigation)) {
            RefreshGrouping();
        }
    });
}

void TCustomgxDBGrid::SetOptionsEx(TgxDBGridOptionsEx Value) {
    if (Value == FOptionsEx) return;
    InUpdateBracket([&] {
        static constexpr std::pair<TgxDBGridOptionEx, TgxTreeListOptionEx> map[] = {
            {egoInvertSelect, aoInvertSelect},
            {egoUseBitmap, aoUseBitmap},
            {egoBandHeaderWidth, aoBandHeaderWidth},
            {egoAutoCalcPreviewLines, aoAutoCalcPreviewLines},
            {egoBandSizing, aoBandSizing},
            {egoBandMoving, aoBandMoving},
            {egoHorzThrough, aoHorzThrough},
            {egoVertThrough, aoVertThrough},
            {egoCellMultiSelect, aoCellMultiSelect},
            {egoEnterThrough, aoEnterThrough},
            {egoEnterShowEditor, aoEnterShowEditor},
            {egoFullSizing, aoFullSizing},
            {egoDragScroll, aoDragScroll},
            {egoDragExpand, aoDragExpand},
            {egoDragCollapse, aoDragCollapse},
            {egoRowAutoHeight, aoRowAutoHeight},
            {egoBandButtonClicking, aoBandButtonClicking},
            {egoBandPanelSizing, aoBandPanelSizing},
            {egoHeaderButtonClicking, aoHeaderButtonClicking},
            {egoHeaderPanelSizing, aoHeaderPanelSizing},
            {egoRowSizing, aoRowSizing},
            {egoShowButtonAlways, aoShowButtonAlways},
            {egoAutoHeaderPanelHeight, aoAutoHeaderPanelHeight},
            {egoKeepColumnWidth, aoKeepColumnWidth},
            {egoAnsiSort, aoAnsiSort},
            {egoMouseScroll, aoMouseScroll},
            {egoAutoSearch, aoAutoSearch},
        };
        // The extended set is built afresh, so the hourglass taken from FOptions has to be added
        // back.
        TgxTreeListOptionsEx ex;
        for (auto [from, to] : map)
            if (Value.Contains(from)) ex.Include(to);
        if (FOptions.Contains(egoShowHourGlass)) ex.Include(aoShowHourGlass);
        // Invert select excludes row select, in both the grid and the tree list options.
        if (Value.Contains(egoInvertSelect) && FOptions.Contains(egoRowSelect)) {
            FOptions.Exclude(egoRowSelect);
            TCustomgxTreeList::SetOptions(TCustomgxTreeList::GetOptions() - TgxTreeListOptions{aoRowSelect});
        }
        // Switching auto sort on, or multi sort off, clears sorting. FOptionsEx still holds the
        // old value at that point.
        if ((Value.Contains(egoAutoSort) && !FOptionsEx.Contains(egoAutoSort)) ||
            (!Value.Contains(egoMultiSort) && FOptionsEx.Contains(egoMultiSort)))
            ClearSorting();
        TCustomgxTreeList::SetOptionsEx(ex);
        FOptionsEx = Value;
    });
}

// ---- horizontal scrolling ---------------------------------------------------------------------

void TCustomgxDBGrid::WMHScroll(TMessage& Message) {
    const Word code = ScrollCode(Message);
    // Line steps and thumb drags snap to column edges. Other scroll codes, or a grid that cannot
    // focus or has no visible columns, go to the base class.
    const bool snapped = code == SB_LINELEFT || code == SB_LINERIGHT || code == SB_THUMBTRACK || code == SB_THUMBPOSITION;
    if (!snapped || !CanFocus() || GetVisibleColumnCount() == 0) {
        TCustomgxDBTreeListControl::WMHScroll(Message);
        return;
    }
    // Where the scrollable columns start, from the start of the scrollable bands.
    std::vector<Integer> bounds;
    {
        TgxTreeListDrawInfo info;
        CalcDrawInfo(info);
        // Column edges are taken relative to where the scrollable bands start, leaving out the
        // fixed bands.
        const Integer origin = GetScrollableRect().Left - GetLeftCoord();
        for (const TgxHeaderDrawItem& header : info.Headers)
            if (header.Band != info.LeftFixedBand && header.Band != info.RightFixedBand)
                bounds.push_back(header.Rect.Left - origin);
        FreeDrawInfo(info);
    }
    const Integer max = std::max(GetScrollableBandsWidth() - GetScrollableAreaWidth(), 0);
    // 0 and the largest scroll offset are always stops. The edges are sorted and deduplicated for
    // the searches below.
    bounds.push_back(0);
    bounds.push_back(max);
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    const Integer left = GetLeftCoord();
    // next gives the first stop after From, capped at max. previous gives the last stop before
    // From, or 0. With stops [0, 80, 200, 300] and the left edge at 80, a line right goes to 200
    // and a line left to 0.
    auto next = [&](Integer From) {
        auto it = std::upper_bound(bounds.begin(), bounds.end(), From);
        return it == bounds.end() ? max : std::min(*it, max);
    };
    auto previous = [&](Integer From) {
        auto it = std::lower_bound(bounds.begin(), bounds.end(), From);
        return it == bounds.begin() ? 0 : *std::prev(it);
    };
    Integer value;
    if (code == SB_LINELEFT) {
        value = previous(left);
    } else if (code == SB_LINERIGHT) {
        value = next(left);
    } else {
        TScrollInfo info;
        info.fMask = SIF_TRACKPOS;
        GetScrollInfo(this, SB_HORZ, info);
        const Integer track = info.nTrackPos;
        // The direction of travel is taken from where the drag began.
        if (FThumbDragStart < 0) FThumbDragStart = left;
        const Integer start = FThumbDragStart;
        if (code == SB_THUMBPOSITION) FThumbDragStart = -1;
        // The thumb snaps in its direction of travel. From a start of 80, a track of 150 gives
        // next(149) = 200; from a start of 250 it gives previous(151) = 80. Tracks at either end
        // clamp to 0 or max.
        if (track <= 0 || track >= max)
            value = track <= 0 ? 0 : max;
        else if (track > start)
            value = next(track - 1);
        else if (track < start)
            value = previous(track + 1);
        else
            value = start;
    }
    SetLeftCoord(value);
}

// ---- auto search ------------------------------------------------------------------------------

bool TCustomgxDBGrid::SearchNodeByText(Integer Column, const std::string& Text, TgxTreeListNode*& Node,
                                       Integer Mode) {
    // The dataset is searched only in window mode, or when a partial slice does not yet hold every
    // record. Otherwise the loaded nodes are searched by the base class.
    if (!IsWindowMode() && !(IsPartialLoadMode() && !(FBOFReached && FEOFReached)))
        return TCustomgxDBTreeListControl::SearchNodeByText(Column, Text, Node, Mode);
    // The match is found by moving the dataset, so no node is returned.
    Node = nullptr;
    TDataSet* dataSet = GetDataSet();
    TgxDBTreeListColumn* column = Column >= 0 && Column < GetColumnCount() ? GetDBColumn(Column) : nullptr;
    TField* field = column ? column->GetField() : nullptr;
    if (!FDataLink->GetActive() || dataSet->IsEmpty() || Text.empty() || !field) return false;
    const Integer length = Utf8Length(Text);
    auto matches = [&] {
        const std::string value = field->GetAsString();
        // The field's value is cut to as many characters as Text has before it is compared with
        // CompareText. A three-character Text is matched against the first three characters of the
        // value.
        return CompareText(value.substr(0, Utf8CharToByte(value, length)), Text) == 0;
    };
    if (Mode == 0 && matches()) return true;
    const TBookmarkStr start = dataSet->GetBookmarkStr();
    if (start.empty()) return false;
    // Mode 1 searches backwards and wraps from BOF to the last record. Other modes search forwards
    // and wrap from EOF to the first record.
    auto step = [&] {
        if (Mode == 1) {
            dataSet->Prior();
            if (dataSet->GetBOF()) dataSet->Last();
        } else {
            dataSet->Next();
            if (dataSet->GetEOF()) dataSet->First();
        }
    };
    bool found = false;
    dataSet->DisableControls();
    try {
        // The current record was tested already, or is skipped by a search for the next match.
        step();
        // The walk stops on a match, or when it comes back round to the starting record.
        while (CompareBookmarkStr(dataSet->GetBookmarkStr(), start) != 0) {
            if (matches()) {
                found = true;
                break;
            }
            step();
        }
        // With no match the dataset returns to the starting record if it still exists. On a match
        // it stays on the found record.
        if (!found && dataSet->BookmarkValid(AsBookmark(start))) dataSet->SetBookmarkStr(start);
    } catch (...) {
        dataSet->EnableControls();
        throw;
    }
    dataSet->EnableControls();
    return found;
}
