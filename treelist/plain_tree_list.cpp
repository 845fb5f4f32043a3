/*
 * Implements the plain tree list. It writes its nodes to a binary stream and reads them back,
 * answers the control's queries through its events, and re-sorts automatically after edits. It
 * also keeps the multi-selection in a sorted vector of node pointers, and its mask column hands
 * its edit mask to the in-place editor. Each record holds a header size, six 32-bit fields (three
 * image indexes, data, child count, text count) and then length-prefixed texts, in depth-first
 * order. AutoResort defers a re-sort while the list is updating by setting FDeferredResort, which
 * PrepareLayout then consumes.
 */
#include "treelist/plain_tree_list.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>

#include "framework/component.h"
#include "framework/exceptions.h"
#include "framework/sysutils.h"

namespace {

// The fixed part of a node record: header size, three image indexes, data, child count, text
// count.
constexpr int32_t RecordHeaderSize = 24;
// 28 bytes: the header-size field itself plus the 24 bytes it covers, the least any record can
// take.
constexpr Int64 LeastRecordSize = 4 + RecordHeaderSize;
constexpr size_t MaxTextBytes = 255;

// Little-endian, assembled in unsigned arithmetic, so a top bit set in At[3] reads back as a
// negative value without a signed shift.
int32_t IntAt(const Byte* At) {
    return int32_t(uint32_t(At[0]) | uint32_t(At[1]) << 8 | uint32_t(At[2]) << 16 | uint32_t(At[3]) << 24);
}

int32_t ReadInt(TStream* Stream) {
    Byte b[4];
    Stream->ReadBuffer(b, 4);
    return IntAt(b);
}

// The records written are gathered and handed to the stream in pieces of 64 KB: a stream call for
// every field cost more than the rest of the writing.
class TRecordWriter {
public:
    // Nothing reaches the stream until Flush, so the last call after writing must be Flush.
    explicit TRecordWriter(TStream* Stream) : FStream(Stream), FBytes(new Byte[kSize]) {}
    void Int(int32_t Value) {
        // A full buffer is written out before the value is added; a single value never spans two
        // writes.
        if (FUsed + 4 > kSize) Flush();
        const uint32_t v = uint32_t(Value);
        Byte* at = FBytes.get() + FUsed;
        at[0] = Byte(v);
        at[1] = Byte(v >> 8);
        at[2] = Byte(v >> 16);
        at[3] = Byte(v >> 24);
        FUsed += 4;
    }
    // A length byte and at most 255 bytes.
    void Text(const std::string& Cut) {
        // After a flush a text always fits, since it is at most 256 bytes including its length
        // byte.
        if (FUsed + 1 + Cut.size() > kSize) Flush();
        FBytes[FUsed] = Byte(Cut.size());
        std::memcpy(FBytes.get() + FUsed + 1, Cut.data(), Cut.size());
        FUsed += 1 + Cut.size();
    }
    void Flush() {
        if (FUsed) FStream->WriteBuffer(FBytes.get(), Int64(FUsed));
        FUsed = 0;
    }

private:
    static constexpr size_t kSize = 64 * 1024;
    TStream* FStream;
    std::unique_ptr<Byte[]> FBytes;
    size_t FUsed = 0;
};

// A count the rest of the stream can hold, at Least bytes per item.
Integer ReadCount(TStream* Stream, Int64 Least) {
    const int32_t count = ReadInt(Stream);
    const Int64 left = Stream->GetSize() - Stream->GetPosition();
    // A negative count or one that cannot fit in what is left is refused before anything is
    // allocated. For example, 1000 records at 28 bytes need 28000 bytes left.
    if (count < 0 || Int64(count) * Least > left) throw EReadError("Stream read error");
    return count;
}

// Text cut to at most 255 bytes without splitting a character.
std::string CutText(const std::string& Text) {
    if (Text.size() <= MaxTextBytes) return Text;
    size_t n = MaxTextBytes;
    while (n > 0 && (static_cast<unsigned char>(Text[n]) & 0xC0) == 0x80) --n;
    return Text.substr(0, n);
}

bool Registered() {
    // A function-local static runs its initialiser once, so the two column classes are registered
    // on the first construction only.
    static const bool done = [] {
        RegisterClasses({TgxTreeListColumn::StaticClass(), TgxTreeListMaskColumn::StaticClass()});
        return true;
    }();
    return done;
}

}  // namespace

TgxTreeList::TgxTreeList(TComponent* AOwner) : TCustomgxTreeListControl(AOwner) { Registered(); }

void TgxTreeList::BeforeDestruction() {
    // The store holds raw node pointers; it is emptied before the base's teardown runs.
    FSelection.clear();
    TCustomgxTreeListControl::BeforeDestruction();
}

// ---- the node stream ---------------------------------------------------------------------------

void TgxTreeList::WriteData(TStream* Stream) {
    TRecordWriter out(Stream);
    out.Int(GetCount());
    // Depth first without recursion: a node's record, then its children's.
    std::vector<TgxTreeListNode*> pending;
    // Pushed in reverse so that popping yields index 0 first. Pushing children the same way makes
    // each record come right before its children's records, in the order ReadData expects.
    for (Integer i = GetCount() - 1; i >= 0; --i) pending.push_back(GetItem(i));
    while (!pending.empty()) {
        TgxTreeListNode* node = pending.back();
        pending.pop_back();
        auto* text = AsTextNode(node);
        TStringList* texts = text ? text->GetTexts() : nullptr;
        out.Int(RecordHeaderSize);
        out.Int(GetImageIndex(node));
        out.Int(GetSelectedIndex(node));
        out.Int(GetStateIndex(node));
        out.Int(node->GetData());
        out.Int(node->GetCount());
        // A node without texts writes a count of 0 and no text bytes.
        out.Int(texts ? texts->GetCount() : 0);
        for (int i = 0; texts && i < texts->GetCount(); ++i) out.Text(CutText(texts->Get(i)));
        for (Integer i = node->GetCount() - 1; i >= 0; --i) pending.push_back(node->GetItem(i));
    }
    out.Flush();
}

void TgxTreeList::ReadData(TStream* Stream) {
    // Existing nodes go first; the stream fully replaces the tree.
    ClearNodes();
    InUpdateBracket([&] {
        // Each entry: the parent (nullptr for the top level) and the records still to come for it.
        struct Level {
            TgxTreeListNode* Parent;
            Integer Left;
        };
        // The stack mirrors the depth-first order: the top entry's Left counts its remaining
        // children, and once it reaches 0 the entry is popped and reading resumes at the parent's
        // level.
        std::vector<Level> levels{{nullptr, ReadCount(Stream, LeastRecordSize)}};
        std::string text;
        while (!levels.empty()) {
            if (levels.back().Left == 0) {
                levels.pop_back();
                continue;
            }
            --levels.back().Left;
            TgxTreeListNode* parent = levels.back().Parent;
            // The header size and the six fields it covers, in one read.
            Byte record[LeastRecordSize];
            Stream->ReadBuffer(record, LeastRecordSize);
            const int32_t header = IntAt(record);
            if (header < RecordHeaderSize) throw EReadError("Stream read error");
            int32_t fields[6];
            for (int i = 0; i < 6; ++i) fields[i] = IntAt(record + 4 + 4 * i);
            // A larger header carries fields this reader does not know.
            if (header > RecordHeaderSize) {
                const Int64 skip = Int64(header) - RecordHeaderSize;
                if (skip > Stream->GetSize() - Stream->GetPosition()) throw EReadError("Stream read error");
                Stream->Seek(skip, soCurrent);
            }
            const Integer children = fields[4];
            const Integer texts = fields[5];
            const Int64 left = Stream->GetSize() - Stream->GetPosition();
            // Each text needs at least its length byte and each child at least 28 bytes, so counts
            // that cannot fit are refused here.
            if (children < 0 || texts < 0 || Int64(texts) + Int64(children) * LeastRecordSize > left)
                throw EReadError("Stream read error");
            TgxTreeListNode* node = parent ? parent->AddChild() : Add();
            SetImageIndex(node, fields[0]);
            SetSelectedIndex(node, fields[1]);
            SetStateIndex(node, fields[2]);
            node->SetData(fields[3]);
            // A new node's texts are added in column order, as SetNodeString would put them.
            auto* textNode = AsTextNode(node);
            // Texts are read even when the node keeps none, which keeps the stream aligned on the
            // next record.
            TStringList* list = textNode && texts > 0 ? textNode->GetTexts() : nullptr;
            if (list) list->SetCapacity(texts);
            for (Integer i = 0; i < texts; ++i) {
                Byte length = 0;
                Stream->ReadBuffer(&length, 1);
                text.resize(length);
                if (length) Stream->ReadBuffer(text.data(), length);
                if (list) list->Add(text);
            }
            // Adding texts through the list bypasses SetNodeString, so the re-sort it would
            // request is asked for here.
            if (texts > 0) AutoResort();
            // The node's children follow immediately in the stream, so their level goes on top.
            if (children > 0) levels.push_back({node, children});
        }
    });
}

// ---- answers -----------------------------------------------------------------------------------

void TgxTreeList::GetEditText(std::string& Value) {
    Value.clear();
    // Empty when no column is visible or no node has the focus.
    if (GetVisibleColumnCount() == 0 || !GetFocusedNode()) return;
    Value = GetNodeString(GetFocusedNode(), GetFocusedColumnAbsoluteIndex());
}

void TgxTreeList::SetNodeEditText(TgxTreeListNode* Node, Integer Column, const std::string& Text) {
    if (GetVisibleColumnCount() > 0 && Node) {
        const Integer column = GetFocusedColumnAbsoluteIndex();
        // The string is written only when it changes. Auto row height or auto-calculated preview
        // lines then need the node re-measured.
        if (GetNodeString(Node, column) != Text) {
            SetNodeString(Node, column, Text);
            if (IsRowAutoHeight() || (IsPreviewVisible() && IsAutoCalcPreviewLines()))
                InUpdateBracket([&] { NodeChanged(Node, false); });
        }
        // Sorting may move the edited node, so it is scrolled back into view. The base call below
        // runs in every case.
        if (IsAutoSortRefresh() && !IsDestroying() && !IsUpdating()) {
            SortingChanged();
            Node->MakeVisible();
        }
    }
    TCustomgxTreeListControl::SetNodeEditText(Node, Column, Text);
}

Variant TgxTreeList::GetNodeSortValue(TgxTreeListNode* Node, Integer Column) {
    const std::string text = GetNodeString(Node, Column);
    // Case-insensitive lists compare uppercased copies, so "abc" and "ABC" sort as equal.
    return Variant(IsCaseInsensitive() ? AnsiUpperCase(text) : text);
}

Integer TgxTreeList::GetIndicatorImage(TgxTreeListNode* Node, bool Selected) {
    // Unfocused rows show 4 when selected, else 0. The focused row shows 5 when selected in a
    // multi-select list, else 1.
    if (Node != GetFocusedNode()) return Selected ? 4 : 0;
    return Selected && IsMultiSelect() ? 5 : 1;
}

void TgxTreeList::GetPreviewText(TgxTreeListNode* Node, std::string& Text) {
    TCustomgxTreeListControl::GetPreviewText(Node, Text);
    if (OnGetPreviewText) OnGetPreviewText(this, Node, Text);
}

Integer TgxTreeList::GetRowLineCount(TgxTreeListNode* Node, Integer& LineHeight) {
    Integer count = TCustomgxTreeListControl::GetRowLineCount(Node, LineHeight);
    if (OnGetRowLineCount) OnGetRowLineCount(this, Node, count);
    return count;
}

Integer TgxTreeList::GetPreviewLineCount(TgxTreeListNode* Node) {
    Integer count = TCustomgxTreeListControl::GetPreviewLineCount(Node);
    if (OnGetPreviewLineCount) OnGetPreviewLineCount(this, Node, count);
    return count;
}

void TgxTreeList::GetRowFooterCellText(TgxTreeListNode* Node, Integer Column, Integer FooterIndex,
                                       std::string& Text) {
    // Without a handler a footer cell shows no text; the two queries below answer False.
    Text.clear();
    if (OnGetFooterCellText) OnGetFooterCellText(this, Node, Column, FooterIndex, Text);
}

bool TgxTreeList::IsExistRowFooterCell(TgxTreeListNode* Node, Integer Column, Integer FooterIndex) {
    bool exist = false;
    if (OnIsExistRowFooterCell) OnIsExistRowFooterCell(this, Node, Column, FooterIndex, exist);
    return exist;
}

bool TgxTreeList::IsLevelFooter(Integer Level) {
    bool exist = false;
    if (OnIsLevelFooter) OnIsLevelFooter(this, Level, exist);
    return exist;
}

// ---- automatic re-sorting ----------------------------------------------------------------------

void TgxTreeList::AutoResort() {
    // While the list is updating the request is only recorded, and PrepareLayout carries it out
    // once.
    if (!IsAutoSortRefresh() || IsDestroying()) return;
    if (IsUpdating())
        FDeferredResort = true;
    else
        SortingChanged();
}

void TgxTreeList::NodeAdded(TgxTreeListNode* Node) {
    TCustomgxTreeListControl::NodeAdded(Node);
    AutoResort();
}

void TgxTreeList::NodeDeleted(TgxTreeListNode* Node, TgxTreeListNode* PrevSiblingOrParent,
                              TgxTreeListNode* NextVisible, bool IsLast, bool WasVisible) {
    TCustomgxTreeListControl::NodeDeleted(Node, PrevSiblingOrParent, NextVisible, IsLast, WasVisible);
    AutoResort();
}

void TgxTreeList::SetNodeString(TgxTreeListNode* Node, Integer Column, const std::string& Text) {
    TCustomgxTreeListControl::SetNodeString(Node, Column, Text);
    AutoResort();
}

void TgxTreeList::PrepareLayout() {
    TCustomgxTreeListControl::PrepareLayout();
    HideEditor();
    // The flag is cleared even when no re-sort runs, so a request left from an update never fires
    // later.
    if (IsAutoSortRefresh() && FDeferredResort && !IsDestroying()) SortingChanged();
    FDeferredResort = false;
}

void TgxTreeList::ClearSorting() {
    TCustomgxTreeListControl::ClearSorting();
    // The columns' sort marks are reset directly, after the base has cleared its own state.
    for (Integer i = 0; i < GetColumnCount(); ++i) GetColumn(i)->FSorted = csNone;
}

void TgxTreeList::PrepareColumnSort(TgxTreeListColumn* /*Column*/) {
    // A plain click with AutoSort starts a fresh single-column sort; a multi-sort click or a sort
    // update keeps the others.
    if (IsAutoSort() && !IsMultiSortClick() && !IsSortUpdating()) ClearSorting();
}

TgxTreeListColumn* TgxTreeList::FirstSortedColumn() {
    TgxTreeListColumn* found = nullptr;
    // The first column in index order that carries a sort mark.
    for (Integer i = 0; i < GetColumnCount() && !found; ++i)
        if (GetColumn(i)->GetSorted() != csNone) found = GetColumn(i);
    if (!IsMultiSort()) return found;
    // In multi-sort the sorted-column list takes precedence. When it is empty but a column is
    // marked, that column is entered through the base so the list agrees with the marks.
    if (GetSortedColumnCount() > 0) return GetSortedColumn(0);
    if (found) TCustomgxTreeListControl::ColumnSortChanged(found);
    return found;
}

void TgxTreeList::ColumnSortChanged(TgxTreeListColumn* Column) {
    if (IsMultiSort()) FirstSortedColumn();
    TCustomgxTreeListControl::ColumnSortChanged(Column);
    // -1 sorts the whole tree, descending when the column is marked csDown.
    if (IsAutoSort() && !IsSortUpdating()) SortNodes(-1, Column->GetIndex(), Column->GetSorted() == csDown);
}

void TgxTreeList::SortingChanged() {
    if (!IsAutoSort()) return;
    InUpdateBracket([&] {
        TgxTreeListColumn* column = FirstSortedColumn();
        if (column && column->GetSorted() != csNone) SortNodes(-1, column->GetIndex(), column->GetSorted() == csDown);
    });
}

// ---- the selection store -----------------------------------------------------------------------

std::vector<TgxTreeListNode*>::iterator TgxTreeList::SelectionPlace(TgxTreeListNode* Node) {
    // FSelection stays ordered by CompareNodePointers with no duplicates, so lookups, inserts and
    // erases all use this binary search.
    return std::lower_bound(FSelection.begin(), FSelection.end(), Node,
                            [](TgxTreeListNode* A, TgxTreeListNode* B) { return CompareNodePointers(A, B) < 0; });
}

TgxTreeListNode* TgxTreeList::GetSelectedNode(Integer Index) {
    // An index out of range answers nullptr.
    return Index >= 0 && Index < GetSelectedCount() ? FSelection[size_t(Index)] : nullptr;
}

bool TgxTreeList::IsNodeSelected(TgxTreeListNode* Node) {
    auto it = SelectionPlace(Node);
    return it != FSelection.end() && *it == Node;
}

void TgxTreeList::SetNodeSelected(TgxTreeListNode* Node, bool Value) {
    if (!IsMultiSelect() || !Node) return;
    auto it = SelectionPlace(Node);
    const bool present = it != FSelection.end() && *it == Node;
    if (Value) {
        // A node that CanSelectNode refuses returns before the repaint and before the base is
        // told.
        if (!CanSelectNode(Node)) return;
        if (!present) FSelection.insert(it, Node);
    } else if (present) {
        FSelection.erase(it);
    }
    // The node is repainted and the base informed even when its membership did not change.
    NodeChanged(Node, false);
    TCustomgxTreeListControl::SetNodeSelected(Node, Value);
}

void TgxTreeList::ClearSelection() {
    if (FSelection.empty()) return;
    // No invalidation while the list is destroying or clearing; the store is emptied either way.
    if (!IsDestroying() && !IsClearing()) InvalidateSelection();
    FSelection.clear();
    TCustomgxTreeListControl::ClearSelection();
}

void TgxTreeList::DeleteSelection() {
    TCustomgxTreeListControl::DeleteSelection();
    // The base runs first; the selected nodes are then freed inside one update bracket.
    InUpdateBracket([&] {
        while (!FSelection.empty()) FSelection.front()->Free();
        FSelection.clear();
    });
}

void TgxTreeList::SelectNodeRange(TgxTreeListNode* Node1, TgxTreeListNode* Node2) {
    // MergeNodeRange works on FSelection directly, inside both a selection and an update bracket.
    InSelectionBracket([&] { InUpdateBracket([&] { MergeNodeRange(Node1, Node2, FSelection); }); });
}

// ---- the mask column and its editor ------------------------------------------------------------

TClass TgxTreeListMaskColumn::GetEditorClass() { return TgxInplaceTreeListMaskEdit::StaticClass(); }

void TgxTreeListMaskColumn::RestoreDefaults() {
    TgxTreeListColumn::RestoreDefaults();
    FEditMask.clear();
}

void TgxTreeListMaskColumn::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TgxTreeListMaskColumn*>(Source);
    TCustomgxTreeListControl* list = GetTreeList();
    // Only a mask-column source passes its mask; any other source copies just the base column's
    // settings.
    auto assign = [&] {
        TgxTreeListColumn::Assign(Source);
        if (source) FEditMask = source->FEditMask;
    };
    // Attached to a list, the assignment runs inside its update bracket.
    if (list)
        list->InUpdateBracket(assign);
    else
        assign();
}

void TgxInplaceTreeListMaskEdit::GetMaskFromContainer(std::string& Mask) {
    // The container's mask is the default. It is replaced only when the container is a tree list
    // with an edited column that maps to an existing mask column whose mask is not empty.
    TgxInplaceMaskEdit::GetMaskFromContainer(Mask);
    auto* list = dynamic_cast<TCustomgxTreeListControl*>(GetContainer());
    if (!list || list->GetEditedColumn() < 0) return;
    const Integer index = list->VisibleToAbsoluteIndex(list->GetEditedColumn());
    if (index < 0 || index >= list->GetColumnCount()) return;
    auto* column = dynamic_cast<TgxTreeListMaskColumn*>(list->GetColumn(index));
    if (column && !column->GetEditMask().empty()) Mask = column->GetEditMask();
}
