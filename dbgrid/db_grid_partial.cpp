// Partial-load mode: the grid holds a slice of the dataset around the current record, rebuilt
// when the dataset leaves it and extended at either end as the rows scroll towards that end.

#include "dbgrid/db_grid.h"
#include "dbgrid/db_grid_internal.h"

#include <algorithm>

using namespace dbgrid_internal;

// One slice load: the walk over the dataset and what each loaded record brings along.
class TCustomgxDBGrid::TPartialLoader {
public:
    // Takes the grid's row metrics and the dataset's current record when the loader is built.
    // Rebuild, the extend modes and LoadAll all work from these values.
    TPartialLoader(TCustomgxDBGrid& Grid, bool KeepSelection)
        : G(Grid), DataSet(Grid.GetDataSet()), Keep(KeepSelection) {
        TgxTreeListNode* first = G.GetFirstNode();
        const Integer line = G.GetDefaultRowHeight();
        // The height is kept at least 1 so the division below cannot be by zero.
        const Integer rowHeight = std::max(first ? G.CalcRowHeight(first, line) : line, 1);
        // The buffer is five pages of rows, or FPartialLoadBufferCount if that is larger. With a
        // rows area of 400 and rows of 20, it is 5 * (400 / 20 + 1) = 105.
        Buffer = std::max(5 * (G.GetRowsHeight() / rowHeight + 1), G.FPartialLoadBufferCount);
        Buffer = std::max(Buffer, 2);
        // Rebuild returns to this record after its backward walk, and LoadAll uses it to find
        // CurrentNode.
        Current = DataSet->GetBookmarkStr();
    }

    // Mode 0: the nodes rebuilt around the current record.
    void Rebuild() {
        G.ClearNodes();
        G.InvalidateKeyIndex();
        // An empty dataset leaves no nodes, and both ends count as reached, so scrolling asks for
        // no more.
        if (DataSet->IsEmpty()) {
            G.FBOFReached = G.FEOFReached = true;
            return;
        }
        // The slice reaches the selected records (and the range being selected).
        TBookmarkStr low, high;
        // Empty or no longer valid bookmarks are skipped. low and high end up as the earliest and
        // latest bookmarks that must be inside the slice.
        auto widen = [&](const TBookmarkStr& B) {
            if (B.empty() || !DataSet->BookmarkValid(AsBookmark(B))) return;
            if (low.empty() || G.CompareBookmarkStr(B, low) < 0) low = B;
            if (high.empty() || G.CompareBookmarkStr(B, high) > 0) high = B;
        };
        if (G.IsBookmarkSelection()) {
            for (const TSelectionEntry& entry : G.FSelection) widen(entry.Bookmark);
            for (const TBookmarkStr& bookmark : G.FSavedSelection) widen(bookmark);
        }
        if (Keep) widen(G.FAnchorBookmark);
        // With a buffer of 105, half is 52 records before the current one.
        const Integer half = Buffer / 2;
        Integer back = 0;
        // passed is true when no selected record lies before Current. Otherwise the backward walk
        // goes on past half until it reaches low.
        bool passed = low.empty() || G.CompareBookmarkStr(Current, low) <= 0;
        DataSet->Prior();
        while (!DataSet->GetBOF() && (back < half || !passed)) {
            TgxTreeListNode* first = G.GetFirstNode();
            // Each earlier record is inserted in front of the first node, so the nodes stay in
            // dataset order. Record indexes count down from half - 1 and can go below zero once
            // the walk runs past half to reach low.
            auto* node = G.AsGridNode(first ? G.Insert(first) : G.Add());
            Load(node, half - 1 - back);
            if (!passed && G.CompareBookmarkStr(node->Bookmark, low) <= 0) passed = true;
            ++back;
            DataSet->Prior();
        }
        G.FBOFReached = DataSet->GetBOF();
        // The forward walk starts again at the current record itself.
        DataSet->SetBookmarkStr(Current);
        // The forward walk also loads what the backward walk fell short of. With a buffer of 105,
        // half 52 and only 10 records before the start, want is 105 + 42 = 147.
        Integer want = Buffer + std::max(half - back, 0);
        passed = high.empty() || G.CompareBookmarkStr(Current, high) >= 0;
        for (Integer n = 0; !DataSet->GetEOF() && (n < want || !passed); ++n) {
            auto* node = G.AsGridNode(G.Add());
            Load(node, half + n);
            // The first record of the forward walk is the current record, so its node becomes
            // CurrentNode.
            if (n == 0) CurrentNode = node;
            if (!passed && G.CompareBookmarkStr(node->Bookmark, high) >= 0) {
                passed = true;
                // Once the latest selected record is loaded, at least half a buffer more follows
                // it. The slice then does not end right at a selected row.
                want = std::max(want, n + 1 + half);
            }
            DataSet->Next();
        }
        G.FEOFReached = DataSet->GetEOF();
    }

    // Mode 1: up to a buffer of records after the last node.
    void ExtendEnd() {
        auto* last = G.AsGridNode(G.GetCount() > 0 ? G.GetItem(G.GetCount() - 1) : nullptr);
        // A slice with no nodes, or whose last node's record is gone, is rebuilt instead.
        if (!last || !GoTo(last)) return Rebuild();
        DataSet->Next();
        for (Integer n = 0; !DataSet->GetEOF() && n < Buffer; ++n) {
            // Record indexes carry on from the last node's index.
            Load(G.AsGridNode(G.Add()), last->RecordIndex + 1 + n);
            DataSet->Next();
        }
        G.FEOFReached = DataSet->GetEOF();
    }

    // Mode 2: up to a buffer of records before the first node.
    void ExtendStart() {
        auto* first = G.AsGridNode(G.GetFirstNode());
        // Likewise, a missing first node or a stale first bookmark falls back to a rebuild.
        if (!first || !GoTo(first)) return Rebuild();
        const Integer index = first->RecordIndex;
        DataSet->Prior();
        for (Integer n = 0; !DataSet->GetBOF() && n < Buffer; ++n) {
            // Each record is inserted in front of the current first node, with indexes counting
            // down from the old first index.
            Load(G.AsGridNode(G.Insert(G.GetFirstNode())), index - 1 - n);
            DataSet->Prior();
        }
        G.FBOFReached = DataSet->GetBOF();
    }

    // Mode 3: every record; Keep selects them all.
    void LoadAll() {
        G.ClearNodes();
        G.InvalidateKeyIndex();
        G.DropSavedSelection();
        if (Keep) G.FSelection.clear();
        // Keep turns into SelectEvery. Every selectable node is then appended to the cleared
        // selection in dataset order, rather than being matched against the anchor range.
        SelectEvery = Keep;
        Keep = false;
        Integer index = 0;
        for (DataSet->First(); !DataSet->GetEOF(); DataSet->Next()) {
            auto* node = G.AsGridNode(G.Add());
            Load(node, index++);
            // The current node is found by plain string equality of the bookmarks.
            if (DataSet->GetBookmarkStr() == Current) CurrentNode = node;
        }
        G.FBOFReached = G.FEOFReached = true;
    }

    TgxDBGridNode* CurrentNode = nullptr;

private:
    // Positions the dataset on the node's record. It returns false, without moving, when the
    // bookmark is empty or no longer valid.
    bool GoTo(TgxDBGridNode* Node) {
        if (Node->Bookmark.empty() || !DataSet->BookmarkValid(AsBookmark(Node->Bookmark))) return false;
        DataSet->SetBookmarkStr(Node->Bookmark);
        return true;
    }

    // Between the selection anchor and the current record.
    bool InRange(const TBookmarkStr& B) {
        // With no anchor nothing is in range. Otherwise the anchor and Current are ordered first,
        // so the test works in either direction, with both ends included.
        if (G.FAnchorBookmark.empty()) return false;
        const bool ordered = G.CompareBookmarkStr(G.FAnchorBookmark, Current) <= 0;
        const TBookmarkStr& from = ordered ? G.FAnchorBookmark : Current;
        const TBookmarkStr& to = ordered ? Current : G.FAnchorBookmark;
        return G.CompareBookmarkStr(from, B) <= 0 && G.CompareBookmarkStr(B, to) <= 0;
    }

    void Load(TgxDBGridNode* Node, Integer RecordIndex) {
        // GroupValue is reset before the node data is loaded, so a reused value cannot carry over.
        Node->GroupValue = Null();
        G.LoadNodeData(Node);
        Node->Bookmark = DataSet->GetBookmarkStr();
        Node->RecordIndex = RecordIndex;
        Select(Node);
        // The qualified base call sets the anchor node without going through the grid's own
        // SetSelectionAnchor. In partial-load mode, the grid's override would write
        // FAnchorBookmark again.
        if (!G.FAnchorBookmark.empty() && G.CompareBookmarkStr(Node->Bookmark, G.FAnchorBookmark) == 0)
            G.TCustomgxDBTreeListControl::SetSelectionAnchor(Node);
        G.DoRefreshNodeData(Node);
    }

    // The loaded record takes back its place in the selection.
    void Select(TgxDBGridNode* Node) {
        // Selection by nodes is restored from the saved key values.
        if (!G.IsBookmarkSelection()) {
            G.RestoreLeafSelection(Node);
            return;
        }
        if (SelectEvery) {
            if (G.CanSelectNode(Node)) G.FSelection.push_back({Node->Bookmark, Node});
            return;
        }
        Integer index = 0;
        // A record still in the selection only gets its entry pointed at the new node.
        if (G.FindBookmark(Node->Bookmark, index)) {
            G.FSelection[size_t(index)].Node = Node;
            return;
        }
        // Otherwise the record is restored from the saved selection. Failing that, with Keep set,
        // it is added when it lies between the anchor and Current. FindBookmark has already given
        // the sorted insertion place.
        if (!G.RestoreLeafSelection(Node) && Keep && InRange(Node->Bookmark))
            G.FSelection.insert(G.FSelection.begin() + index, TSelectionEntry{Node->Bookmark, Node});
    }

    TCustomgxDBGrid& G;
    TDataSet* DataSet;
    bool Keep;
    bool SelectEvery = false;
    Integer Buffer;
    TBookmarkStr Current;
};

void TCustomgxDBGrid::SetPartialLoad(bool Value) {
    // Only grid mode can change partial loading. Switching it on turns default fields off, and an
    // active link reloads at once.
    if (Value == FPartialLoad || !IsGridMode()) return;
    FPartialLoad = Value;
    if (Value) SetDefaultFields(false);
    if (FDataLink->GetActive()) ReloadData(true);
}

// Mode picks the load: 1 extends the end, 2 extends the start, 3 loads all, and anything else
// rebuilds. TopMode places the current row after a rebuild or a full load. KeepSelection becomes
// the loader's Keep.
void TCustomgxDBGrid::PartialLoadRecords(Integer Mode, Integer TopMode, bool KeepSelection) {
    TDataSet* dataSet = GetDataSet();
    if (!FDataLink->GetActive() || !dataSet || !dataSet->GetActive()) return;
    const bool oldLoading = FLoading;
    FLoading = true;
    // FPartialLoadLock stops ChangeTopVisibleNode from starting another load while this one moves
    // the rows.
    ++FPartialLoadLock;
    FindKeyField();
    // The focused row's offset from the top row, used to keep the row at the same screen place
    // after a rebuild.
    const Integer focusedRow = GetFocusedNode() ? GetFocusedAbsoluteIndex() - GetTopIndex() : 0;
    TgxDBGridNode* current = nullptr;
    dataSet->DisableControls();
    const TBookmarkStr bookmark = dataSet->GetBookmarkStr();
    // The dataset position and its BOF/EOF state are saved so that finish can put them back.
    const bool wasBOF = dataSet->GetBOF(), wasEOF = dataSet->GetEOF();
    auto finish = [&] {
        if (!bookmark.empty() && dataSet->BookmarkValid(AsBookmark(bookmark))) {
            dataSet->SetBookmarkStr(bookmark);
            // When exactly one of BOF and EOF was set, a step of Prior or Next from the restored
            // record sets that flag again.
            if (wasBOF != wasEOF) {
                if (wasBOF)
                    dataSet->Prior();
                else
                    dataSet->Next();
            }
        }
        dataSet->EnableControls();
        InvalidateKeyIndex();
        // Every node of the slice is a record.
        FRecordCount = GetCount();
        --FPartialLoadLock;
        FLoading = oldLoading;
    };
    // finish runs exactly once, on success or before an exception goes on.
    try {
        InUpdateBracket([&] {
            // The data link is kept to a single buffered record while the loader walks the
            // dataset.
            if (FDataLink->GetBufferCount() != 1) FDataLink->SetBufferCount(1);
            // A pending edit is cancelled before the dataset is moved.
            if (IsEditingState(dataSet)) dataSet->Cancel();
            TPartialLoader loader(*this, KeepSelection);
            switch (Mode) {
                case 1: loader.ExtendEnd(); break;
                case 2: loader.ExtendStart(); break;
                case 3: loader.LoadAll(); break;
                default: loader.Rebuild(); break;
            }
            current = loader.CurrentNode;
            if (current) {
                TgxFlagGuard inSync(FInSync);
                current->SetFocused(true);
            }
        });
        // Only a rebuild or a full load moves the top row. TopMode 1 puts the current row at the
        // top and TopMode 2 at the bottom. Otherwise the old offset is kept: index 60 with
        // focusedRow 5 gives top row 55.
        if (current && (Mode == 0 || Mode == 3)) {
            const Integer index = GetAbsoluteIndex(current);
            if (TopMode == 1)
                SetTopIndex(index);
            else if (TopMode == 2)
                SetTopIndex(GetTopIndexForLastRow(index));
            else
                SetTopIndex(std::max(index - std::max(focusedRow, 0), 0));
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    // After a full load the focus is synchronised again, once the dataset position has been
    // restored.
    if (Mode == 3) SyncFocusedNode();
}

void TCustomgxDBGrid::ChangeTopVisibleNode(TgxTreeListNode* Node) {
    TCustomgxDBTreeListControl::ChangeTopVisibleNode(Node);
    // Nothing is loaded during a partial load itself, without a window handle, or for an empty
    // grid.
    if (!IsPartialLoadMode() || !HandleAllocated() || FPartialLoadLock > 0 || !Node || GetCount() == 0) return;
    const Integer page = std::max(GetVisibleRowCount(), 1);
    const Integer top = GetAbsoluteIndex(Node);
    // With a page of 20 rows and 200 rows loaded, a top row at 20 or less loads records before the
    // slice. A top row at 200 - 1 - 40 = 159 or more loads records after it. A slice end that is
    // already reached is never extended.
    if (!FBOFReached && top <= page)
        PartialLoadRecords(2);
    else if (!FEOFReached && top >= GetAbsoluteCount() - 1 - 2 * page)
        PartialLoadRecords(1);
}

// The dataset moved: a slice that no longer holds the current record is rebuilt around it.
void TCustomgxDBGrid::PartialMoveBy() {
    TDataSet* dataSet = GetDataSet();
    if (GetCount() == 0 || !dataSet || !dataSet->GetActive()) return;
    const TBookmarkStr current = dataSet->GetBookmarkStr();
    if (current.empty()) return;
    const auto& first = AsGridNode(GetFirstNode())->Bookmark;
    const auto& last = AsGridNode(GetItem(GetCount() - 1))->Bookmark;
    // An empty end bookmark skips that end's test.
    const bool after = !last.empty() && CompareBookmarkStr(current, last) > 0;
    const bool before = !first.empty() && CompareBookmarkStr(current, first) < 0;
    if (!after && !before) return;
    // The selection is saved so that the rebuilt nodes can take it back, and it is dropped on both
    // paths. A record past the end puts the current row at the bottom (TopMode 2); one before the
    // start puts it at the top (TopMode 1).
    SaveSelection();
    try {
        PartialLoadRecords(0, after ? 2 : 1);
    } catch (...) {
        DropSavedSelection();
        throw;
    }
    DropSavedSelection();
}
