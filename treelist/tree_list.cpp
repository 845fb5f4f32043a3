// The node model of the tree list: nodes, adding, moving, deleting and clearing, expansion, the
// display-order walks and their cache, the update and selection brackets.

#include "treelist/tree_list.h"
#include "framework/forms.h"
#include "framework/screen_overlay.h"
#include "treelist/inplace_edit.h"

#include "framework/system_metrics.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <functional>
#include <iterator>
#include <mutex>

#include <sanitizer/asan_interface.h>

// Manages the tree list's node model. A pool per thread supplies memory for nodes and for small
// child arrays. TgxTreeListNodeList holds the children of each level, and each node reports its
// adds, deletes, moves and expansions to the TCustomgxTreeList that owns it. Every change to any
// node list bumps one global shape stamp, so the owner's display-order cache is used only while
// its stamp still matches; otherwise the same answers come from walking the tree. Between
// BeginUpdate and EndUpdate, repaints and cache rebuilds are skipped, and EndUpdate then
// recalculates the layout, reports a changed selection count and fires OnNodesChanged once.
// CompareNodePointers orders two nodes by address through std::less, which gives a total order
// even between unrelated pointers.
Integer CompareNodePointers(const TgxTreeListNode* Node1, const TgxTreeListNode* Node2) {
    std::less<const TgxTreeListNode*> less;
    if (less(Node1, Node2)) return -1;
    if (less(Node2, Node1)) return 1;
    return 0;
}

// ---- node memory -----------------------------------------------------------------------------

namespace {

// Chunks of 16-byte size classes up to 256 bytes, carved from 64 KiB blocks and reused through a
// free list per class. Each thread keeps its own pool, so nothing locks; the blocks are never
// given back, which also makes freeing a node on another thread than the one that made it safe.
// Under the address sanitizer a free chunk is poisoned until it is handed out again.
//
// Many chunks given back in any order (a cleared tree) are put in address order before they are
// handed out again, so that a tree built afterwards lies in memory in the order it was made, as
// its other data does: walks in memory order then read ahead well. Each chunk given back is
// sorted once, at a logarithmic cost.
class TNodePool {
public:
    // Chunk sizes are multiples of Granule, and Classes of them cover sizes up to Granule *
    // Classes = 256 bytes; a larger request goes to the global operator new.
    static constexpr size_t Granule = 16;
    static constexpr size_t Classes = 16;
    static constexpr size_t BlockSize = 64 * 1024;
    static constexpr std::align_val_t BlockAlignment{64};

    static bool Fits(size_t Size) { return Size <= Granule * Classes; }

    // Size must be in 1..256 bytes. Example: Size 40 gives cls (40 + 15) / 16 - 1 = 2, a class of
    // 48-byte chunks, so Release must be passed a Size in the same class.
    void* Allocate(size_t Size) {
        const size_t cls = (Size + Granule - 1) / Granule - 1;
        TClass& c = FClasses[cls];
        void* chunk;
        if (!c.Free.empty()) {
            // Entries from index Ordered to the end were pushed by Release after the last
            // ordering; the loose run is only ordered once it reaches OrderedRun chunks.
            const size_t unordered = c.Free.size() - c.Ordered;
            if (unordered >= OrderedRun) {
                // A long run is sorted into the rest, a short one by itself on top of it.
                const auto run = c.Free.begin() + std::ptrdiff_t(c.Ordered);
                OrderRun(run, c.Free.end());
                // When the new run is at least as long as the ordered part, the whole list is made
                // one descending sequence, by merging if the older part is still one run, or by a
                // full sort if not. A shorter run stays a separate descending run on top of the
                // older one.
                if (unordered >= c.Ordered && c.Ordered > 0) {
                    if (std::is_sorted(c.Free.begin(), run, std::greater<void*>()))
                        std::inplace_merge(c.Free.begin(), run, c.Free.end(), std::greater<void*>());
                    else
                        std::sort(c.Free.begin(), c.Free.end(), std::greater<void*>());
                }
                c.Ordered = c.Free.size();
            }
            // The list is descending, so its back holds the lowest address, and successive
            // allocations move upward through memory.
            chunk = c.Free.back();
            c.Free.pop_back();
            // If the popped chunk was one of the ordered ones, the ordered count shrinks with the
            // list; if it was a loose one, the count stays the same.
            c.Ordered = std::min(c.Ordered, c.Free.size());
        } else {
            // Each class carves its own blocks, so chunks of a cache line's size stay aligned.
            const size_t bytes = (cls + 1) * Granule;
            // A fresh 64-byte-aligned block is taken when the current one cannot hold another
            // chunk of this class; the leftover tail of the old block is not used.
            if (c.Left < bytes) {
                c.Cursor = static_cast<char*>(::operator new(BlockSize, BlockAlignment));
                FBlocks.push_back(c.Cursor);
                c.Left = BlockSize;
                // The whole new block starts poisoned; each chunk is unpoisoned only when it is
                // handed out.
                ASAN_POISON_MEMORY_REGION(c.Cursor, BlockSize);
            }
            chunk = c.Cursor;
            c.Cursor += bytes;
            c.Left -= bytes;
        }
        // Only the requested Size is unpoisoned, so a read past it into the rest of the chunk is
        // still reported by the sanitizer.
        ASAN_UNPOISON_MEMORY_REGION(chunk, Size);
        return chunk;
    }

    // Chunks never go back to a block or to the system; they wait in their class's free list for
    // the next Allocate of that class on this thread.
    void Release(void* Block, size_t Size) {
        const size_t cls = (Size + Granule - 1) / Granule - 1;
        ASAN_POISON_MEMORY_REGION(Block, Size);
        FClasses[cls].Free.push_back(Block);
    }

private:
    // The number of loose chunks that must pile up before Allocate orders them, so that small
    // frees stay cheap.
    static constexpr size_t OrderedRun = 256;

    // Puts chunks given back in descending address order. A tree cleared gives its nodes back
    // children first, so a chain comes back descending and a list of siblings ascending: such a
    // run is kept or turned round, in one pass instead of a sort.
    static void OrderRun(std::vector<void*>::iterator First, std::vector<void*>::iterator Last) {
        if (std::is_sorted(First, Last, std::greater<void*>())) return;
        if (std::is_sorted(First, Last, std::less<void*>()))
            std::reverse(First, Last);
        else
            std::sort(First, Last, std::greater<void*>());
    }

    struct TClass {
        // Handed out from the back; the chunks before Ordered have been put in order (in a few runs
        // of descending addresses), those after it came back since.
        std::vector<void*> Free;
        // Count of chunks at the front of Free that are in order; Cursor and Left describe the
        // unused space of this class's current block.
        size_t Ordered = 0;
        char* Cursor = nullptr;
        size_t Left = 0;
    };
    TClass FClasses[Classes];
    // Every block that was carved is kept here for the life of the pool.
    std::vector<char*> FBlocks;
};

TNodePool& NodePool() {
    // The pool is made on a thread's first allocation and recorded in a shared list under a mutex,
    // because several threads can arrive here at the same time.
    thread_local TNodePool* pool = [] {
        // Every thread's pool stays reachable for the life of the program.
        static std::mutex mutex;
        static std::vector<TNodePool*>* pools = new std::vector<TNodePool*>;
        auto* p = new TNodePool;
        std::lock_guard<std::mutex> lock(mutex);
        pools->push_back(p);
        return p;
    }();
    return *pool;
}

}  // namespace

void* TgxTreeListNode::operator new(size_t Size) {
    // A node type larger than 256 bytes falls through to the global allocator, and operator delete
    // makes the same size test, so both calls must see the same Size.
    return TNodePool::Fits(Size) ? NodePool().Allocate(Size) : ::operator new(Size);
}

void TgxTreeListNode::operator delete(void* Block, size_t Size) {
    if (TNodePool::Fits(Size))
        NodePool().Release(Block, Size);
    else
        ::operator delete(Block);
}

// ---- TgxTreeListNodeList ---------------------------------------------------------------------

namespace {

// One counter shared by every node list of every tree list: any structural change anywhere bumps
// it, so each cache stamped with an earlier value is rebuilt.
std::atomic<uint64_t> g_shapeStamp{1};

// Child arrays of up to 256 bytes come from the same per-thread pool as the nodes; FreeItems must
// get the same Capacity so that it picks the same size class.
TgxTreeListNode** AllocateItems(Integer Capacity) {
    const size_t size = size_t(Capacity) * sizeof(TgxTreeListNode*);
    return static_cast<TgxTreeListNode**>(TNodePool::Fits(size) ? NodePool().Allocate(size) : ::operator new(size));
}

void FreeItems(TgxTreeListNode** Items, Integer Capacity) {
    const size_t size = size_t(Capacity) * sizeof(TgxTreeListNode*);
    if (TNodePool::Fits(size))
        NodePool().Release(Items, size);
    else
        ::operator delete(Items);
}

}  // namespace

uint64_t TgxTreeListNodeList::ShapeStamp() {
    // Relaxed ordering is enough because the stamp is only compared for equality, never used to
    // publish other data.
    return g_shapeStamp.load(std::memory_order_relaxed);
}

void TgxTreeListNodeList::ShapeChanged() {
    g_shapeStamp.fetch_add(1, std::memory_order_relaxed);
}

// The array changes hands without copying. A non-empty move counts as a shape change, so caches
// stamped before it are rebuilt.
TgxTreeListNodeList::TgxTreeListNodeList(TgxTreeListNodeList&& Other) noexcept
    : FItems(Other.FItems), FCount(Other.FCount), FCapacity(Other.FCapacity) {
    Other.FItems = nullptr;
    Other.FCount = Other.FCapacity = 0;
    if (FCount > 0) ShapeChanged();
}

TgxTreeListNodeList& TgxTreeListNodeList::operator=(TgxTreeListNodeList&& Other) noexcept {
    if (this != &Other) {
        ShapeChanged();
        // Clear frees only this list's own array, never the nodes in it; after the swaps Other
        // holds the emptied state.
        Clear();
        std::swap(FItems, Other.FItems);
        std::swap(FCount, Other.FCount);
        std::swap(FCapacity, Other.FCapacity);
    }
    return *this;
}

void TgxTreeListNodeList::CheckIndex(Integer Index) const {
    // Raises through TList::Error for any index outside 0..FCount-1.
    if (Index < 0 || Index >= FCount) TList::Error("List index out of bounds (%d)", Index);
}

TgxTreeListNode* TgxTreeListNodeList::Get(Integer Index) const {
    CheckIndex(Index);
    return FItems[Index];
}

void TgxTreeListNodeList::Put(Integer Index, TgxTreeListNode* Node) {
    CheckIndex(Index);
    FItems[Index] = Node;
    ShapeChanged();
}

// Growing copies the pointers into a new array and frees the old one with its old capacity, which
// matches the size class it came from.
void TgxTreeListNodeList::Reserve(Integer Capacity) {
    if (Capacity <= FCapacity) return;
    TgxTreeListNode** items = AllocateItems(Capacity);
    if (FCount > 0) std::memcpy(items, FItems, size_t(FCount) * sizeof(TgxTreeListNode*));
    if (FItems) FreeItems(FItems, FCapacity);
    FItems = items;
    FCapacity = Capacity;
}

void TgxTreeListNodeList::Insert(Integer Index, TgxTreeListNode* Node) {
    if (Index < 0 || Index > FCount) TList::Error("List index out of bounds (%d)", Index);
    // Capacity grows 4, 8, 16, and so on. Index == FCount appends, and the memmove then moves zero
    // bytes.
    if (FCount == FCapacity) Reserve(FCapacity < 4 ? 4 : FCapacity * 2);
    std::memmove(FItems + Index + 1, FItems + Index, size_t(FCount - Index) * sizeof(TgxTreeListNode*));
    FItems[Index] = Node;
    ++FCount;
    ShapeChanged();
}

void TgxTreeListNodeList::Delete(Integer Index) {
    CheckIndex(Index);
    --FCount;
    // After the decrement, FCount - Index is the number of entries that follow the removed one.
    std::memmove(FItems + Index, FItems + Index + 1, size_t(FCount - Index) * sizeof(TgxTreeListNode*));
    ShapeChanged();
}

// Returns the index the node had, or -1 with no change when the node is not in the list; the
// search is linear.
Integer TgxTreeListNodeList::Remove(const TgxTreeListNode* Node) {
    const Integer index = IndexOf(Node);
    if (index >= 0) Delete(index);
    return index;
}

Integer TgxTreeListNodeList::IndexOf(const TgxTreeListNode* Node) const {
    for (Integer i = 0; i < FCount; ++i)
        if (FItems[i] == Node) return i;
    return -1;
}

void TgxTreeListNodeList::Exchange(Integer Index1, Integer Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    std::swap(FItems[Index1], FItems[Index2]);
    ShapeChanged();
}

// Frees the array but not the nodes; the stamp is bumped only if entries were actually removed.
void TgxTreeListNodeList::Clear() {
    if (FCount > 0) ShapeChanged();
    if (FItems) FreeItems(FItems, FCapacity);
    FItems = nullptr;
    FCount = FCapacity = 0;
}

// ---- TgxTreeListNode -------------------------------------------------------------------------

TgxTreeListNode::TgxTreeListNode(TCustomgxTreeList* AOwner) : FOwner(AOwner) {
    // A node cannot exist without an owner; the owner's FNodeCount counts every live node, and
    // BuildDisplayOrder reserves by it.
    if (!AOwner) throw EInvalidgxTreeListOperation("Invalid Owner TgxTreeListNode");
    ++AOwner->FNodeCount;
}

TgxTreeListNode::~TgxTreeListNode() {
    --FOwner->FNodeCount;
}

// FDeleting is set first, so that NodeChanged ignores this node and descendants see their parent
// as deleting.
void TgxTreeListNode::BeforeDestruction() {
    FDeleting = true;
    TCustomgxTreeList* owner = FOwner;
    // While the owner is clearing, nodes skip detaching and their neighbour lookups, since the
    // whole tree goes at once.
    const bool clearing = !owner || owner->FClearing;

    // The nodes below go first, each after its own children, as a recursion would free them but
    // a node at a time, so a tree of any depth goes without exhausting the stack. The nodes on
    // the way down count as deleting already, as they would inside a recursion.
    if (clearing) {
        // The whole tree goes: no child searches its parent's list.
        struct TPending {
            TgxTreeListNode* Node;
            TgxTreeListNodeList Children;
            Integer Next = 0;
        };
        std::vector<TPending> pending;
        // Moving the children out leaves this node's own list empty. Each freed child therefore
        // finds nothing below it, and nothing searches for it in a list.
        pending.push_back({this, std::move(FChildren)});
        while (!pending.empty()) {
            TPending& top = pending.back();
            if (top.Next < top.Children.GetCount()) {
                TgxTreeListNode* child = top.Children[top.Next++];
                if (child->FChildren.Empty()) {
                    // A childless child is freed at once; its own BeforeDestruction takes this
                    // same clearing path and finds no children.
                    child->Free();
                } else {
                    child->FDeleting = true;
                    pending.push_back({child, std::move(child->FChildren)});
                }
                continue;
            }
            TgxTreeListNode* node = top.Node;
            pending.pop_back();
            // An inner node is freed only after all its children (post-order); this node itself is
            // being destroyed by the caller and is not freed here.
            if (node != this) node->Free();
        }
    } else {
        // Down to the first leaf, which goes; then on from its parent.
        TgxTreeListNode* node = this;
        // Each leaf freed here detaches itself from its parent's list, so the parent's index 0 is
        // next time its following child. The loop ends back at this node once its list is empty.
        while (node != this || !FChildren.Empty()) {
            if (!node->FChildren.Empty()) {
                node = node->FChildren[0];
                node->FDeleting = true;
                continue;
            }
            TgxTreeListNode* parent = node->FParent;
            node->Free();
            node = parent;
        }
    }

    // Neighbours are captured before Detach, because once the node is out of its list they can no
    // longer be found.
    TgxTreeListNode* prevSiblingOrParent = nullptr;
    TgxTreeListNode* nextVisible = nullptr;
    bool isLast = false;
    bool wasVisible = false;
    if (!clearing) {
        prevSiblingOrParent = GetPrevSiblingOrParent();
        nextVisible = GetNextVisible();
        isLast = IsLast();
        // A node below another node being deleted counts as not visible, so deleting a subtree
        // repaints and rebuilds only once, for its top node.
        wasVisible = (!FParent || !FParent->FDeleting) && GetIsVisible();
        Detach();
    }
    FChildren.Clear();
    if (owner) owner->NodeDeleted(this, prevSiblingOrParent, nextVisible, isLast, wasVisible);
}

TgxTreeListNodeList& TgxTreeListNode::SiblingList() const {
    // Roots are kept in the owner's FNodes, with FParent null.
    return FParent ? FParent->FChildren : FOwner->FNodes;
}

void TgxTreeListNode::Detach() {
    if (FParent) {
        TgxTreeListNode* parent = FParent;
        parent->FChildren.Remove(this);
        // A parent whose last child left gets its array freed and is collapsed. It keeps the
        // expand button only if NodeHasChildren says so.
        if (parent->FChildren.Empty()) {
            parent->FChildren.Clear();
            parent->SetHasChildren(FOwner->NodeHasChildren(parent));
            parent->FExpanded = false;
            // The stamp is bumped again here because FExpanded changed, and that alone alters the
            // display order.
            TgxTreeListNodeList::ShapeChanged();
        }
    } else {
        FOwner->FNodes.Remove(this);
    }
}

TgxTreeListNode* TgxTreeListNode::InsertChild(TgxTreeListNode* BeforeChild) {
    TgxTreeListNode* node = FOwner->CreateNode();
    node->FParent = this;
    // BeforeChild is honoured only when it is a child of this node; otherwise, including null, the
    // new node is appended.
    if (BeforeChild && BeforeChild->FParent == this)
        FChildren.Insert(BeforeChild->GetIndex(), node);
    else
        FChildren.Add(node);
    // The flag is set before NodeAdded, so the repaint sees the parent with children.
    SetHasChildren(true);
    FOwner->NodeAdded(node);
    return node;
}

void TgxTreeListNode::AddChildrenToList(TList* List) const {
    if (FChildren.Empty()) return;
    // The capacity is raised once for all the children instead of growing once per Add.
    List->SetCapacity(List->GetCount() + FChildren.GetCount());
    for (TgxTreeListNode* child : FChildren) List->Add(child);
}

// Each Free takes the child out of FChildren through Detach, so index 0 moves on to the next child
// until the list is empty.
void TgxTreeListNode::DeleteChildren() {
    while (!FChildren.Empty()) FChildren[0]->Free();
}

TgxTreeListNode* TgxTreeListNode::GetItem(Integer Index) const {
    // Returns null rather than raising for an index out of range.
    if (Index < 0 || Index >= FChildren.GetCount()) return nullptr;
    return FChildren[Index];
}

// Linear in the number of siblings; -1 if the node is in no list, as during a move.
Integer TgxTreeListNode::GetIndex() const {
    return SiblingList().IndexOf(this);
}

Integer TgxTreeListNode::IndexOfChild(const TgxTreeListNode* Node) const {
    return FChildren.IndexOf(Node);
}

// Roots are level 0, and each ancestor adds one.
Integer TgxTreeListNode::GetLevel() const {
    Integer level = 0;
    for (TgxTreeListNode* p = FParent; p; p = p->FParent) ++level;
    return level;
}

bool TgxTreeListNode::IsLast() const {
    const TgxTreeListNodeList& list = SiblingList();
    return !list.Empty() && list[list.GetCount() - 1] == this;
}

// Strict ancestry: a node is not its own parent, and null gives false.
bool TgxTreeListNode::HasAsParent(const TgxTreeListNode* Node) const {
    if (!Node) return false;
    for (TgxTreeListNode* p = FParent; p; p = p->FParent)
        if (p == Node) return true;
    return false;
}

TgxTreeListNode* TgxTreeListNode::GetNextSibling() const {
    const TgxTreeListNodeList& list = SiblingList();
    const Integer i = list.IndexOf(this);
    return i >= 0 && i + 1 < list.GetCount() ? list[i + 1] : nullptr;
}

TgxTreeListNode* TgxTreeListNode::GetPrevSibling() const {
    const TgxTreeListNodeList& list = SiblingList();
    const Integer i = list.IndexOf(this);
    return i > 0 ? list[i - 1] : nullptr;
}

TgxTreeListNode* TgxTreeListNode::GetPrevSiblingOrParent() const {
    TgxTreeListNode* prev = GetPrevSibling();
    return prev ? prev : FParent;
}

// Pre-order over all nodes, whatever their expansion: first child if any, else the next sibling of
// this node or of the nearest ancestor that has one.
TgxTreeListNode* TgxTreeListNode::GetNext() const {
    if (GetCount() > 0) return GetFirstChild();
    for (const TgxTreeListNode* n = this; n; n = n->FParent)
        if (TgxTreeListNode* s = n->GetNextSibling()) return s;
    return nullptr;
}

// Reverse pre-order: the deepest last descendant of the previous sibling, or the parent when there
// is no previous sibling.
TgxTreeListNode* TgxTreeListNode::GetPrev() const {
    TgxTreeListNode* prev = GetPrevSibling();
    if (!prev) return FParent;
    while (prev->GetCount() > 0) prev = prev->GetLastChild();
    return prev;
}

TgxTreeListNode* TgxTreeListNode::GetNextVisible() const {
    return FOwner->GetNextVisible(this);
}

TgxTreeListNode* TgxTreeListNode::GetPrevVisible() const {
    return FOwner->GetPrevVisible(this);
}

// Follows last children only through expanded nodes, which gives the bottom row of this node's
// displayed block.
TgxTreeListNode* TgxTreeListNode::GetLastExpandedDescendant() const {
    const TgxTreeListNode* n = this;
    while (n->FExpanded && n->GetCount() > 0) n = n->GetLastChild();
    return const_cast<TgxTreeListNode*>(n);
}

// Only the ancestors matter: a collapsed node is itself visible if all its ancestors are expanded,
// and roots are always visible.
bool TgxTreeListNode::GetIsVisible() const {
    for (TgxTreeListNode* p = FParent; p; p = p->FParent)
        if (!p->FExpanded) return false;
    return true;
}

Integer TgxTreeListNode::GetAbsoluteIndex() const {
    return FOwner->GetAbsoluteIndex(this);
}

void TgxTreeListNode::SetExpanded(bool Value) {
    // A node without the children flag cannot change its expansion, and setting the current value
    // does nothing.
    if (!FHasChildren || Value == FExpanded) return;
    TCustomgxTreeList* owner = FOwner;
    bool allow = true;
    if (Value)
        owner->DoExpanding(this, allow);
    else
        owner->DoCollapsing(this, allow);
    // An OnExpanding or OnCollapsing handler can veto by clearing allow.
    if (!allow) return;
    if (!Value) {
        // If the top row lies inside the subtree being hidden, the collapsing node becomes the top
        // row.
        if (owner->FTopVisibleNode && owner->FTopVisibleNode->HasAsParent(this)) owner->ChangeTopVisibleNode(this);
        // If the focused node lies inside the subtree, focus is moved to this node first;
        // FocusNodeOnCollapse returning false cancels the collapse.
        if (owner->FFocusedNode && owner->FFocusedNode->HasAsParent(this) && !owner->FocusNodeOnCollapse(this))
            return;
    }
    FExpanded = Value;
    TgxTreeListNodeList::ShapeChanged();
    // Within an update bracket the display order is not rebuilt here.
    if (!owner->IsUpdating() && !owner->IsDestroying()) owner->RefreshCache();
    owner->NodeChanged(this, true);
    if (Value)
        owner->DoExpanded(this);
    else
        owner->DoCollapsed(this);
}

void TgxTreeListNode::SetHasChildren(bool Value) {
    if (Value == FHasChildren) return;
    // Clearing the flag is ignored while the node has children. Example: Value false with two
    // children leaves FHasChildren true, yet the node is still repainted.
    FHasChildren = Value || GetCount() > 0;
    FOwner->NodeChanged(this, false);
}

void TgxTreeListNode::SetData(Integer Value) {
    if (FOwner->CanSetNodeData()) FData = Value;
}

Integer TgxTreeListNode::GetCachedRowHeight() const {
    // A cached height counts only while its stamp equals the owner's. ClearRowHeightCache bumps
    // the owner's stamp, so every node's cache reads 0 (not cached) without visiting the nodes.
    return FRowHeightStamp == FOwner->FRowHeightStamp ? FCachedRowHeight : 0;
}

void TgxTreeListNode::SetCachedRowHeight(Integer Value) {
    FCachedRowHeight = Value;
    FRowHeightStamp = FOwner->FRowHeightStamp;
}

void TgxTreeListNode::Collapse(bool Recurse) {
    if (!FHasChildren) return;
    // The bracket makes a recursive collapse one update; children are collapsed even when this
    // node's own collapse was vetoed.
    FOwner->InUpdateBracket([&] {
        SetExpanded(false);
        if (Recurse)
            for (Integer i = 0; i < GetCount(); ++i) GetItem(i)->Collapse(true);
    });
}

// Expanding children one by one inside a single bracket defers repaint and rebuild to its end.
void TgxTreeListNode::Expand(bool Recurse) {
    if (!FHasChildren) return;
    FOwner->InUpdateBracket([&] {
        SetExpanded(true);
        if (Recurse)
            for (Integer i = 0; i < GetCount(); ++i) GetItem(i)->Expand(true);
    });
}

bool TgxTreeListNode::GetFocused() const {
    return FOwner->FFocusedNode == this;
}

void TgxTreeListNode::SetFocused(bool Value) {
    if (Value == GetFocused()) return;
    // Unfocusing passes null as the node, keeping the focused column.
    FOwner->SetFocusedCell(Value ? this : nullptr, FOwner->GetFocusedColumn(), true);
}

bool TgxTreeListNode::GetSelected() const {
    // Without multi-select, the focused node is the only selected one.
    if (FOwner->IsMultiSelect()) return FOwner->IsNodeSelected(const_cast<TgxTreeListNode*>(this));
    return GetFocused();
}

void TgxTreeListNode::SetSelected(bool Value) {
    FOwner->SetNodeSelected(this, Value);
}

void TgxTreeListNode::MakeVisible() {
    FOwner->MakeNodeVisible(this);
}

Variant TgxTreeListNode::GetValue(Integer Column) {
    return FOwner->GetNodeValue(this, Column);
}

std::string TgxTreeListNode::GetString(Integer Column) {
    return FOwner->GetNodeString(this, Column);
}

void TgxTreeListNode::SetString(Integer Column, const std::string& Text) {
    FOwner->SetNodeString(this, Column, Text);
}

Integer TgxTreeListNode::GetImageIndex() {
    return FOwner->GetImageIndex(this);
}

void TgxTreeListNode::SetImageIndex(Integer Value) {
    FOwner->SetImageIndex(this, Value);
}

Integer TgxTreeListNode::GetSelectedIndex() {
    return FOwner->GetSelectedIndex(this);
}

void TgxTreeListNode::SetSelectedIndex(Integer Value) {
    FOwner->SetSelectedIndex(this, Value);
}

Integer TgxTreeListNode::GetStateIndex() {
    return FOwner->GetStateIndex(this);
}

void TgxTreeListNode::SetStateIndex(Integer Value) {
    FOwner->SetStateIndex(this, Value);
}

void TgxTreeListNode::MoveTo(TgxTreeListNode* Destination, TgxTreeListNodeAttachMode Mode) {
    // A node cannot move into its own subtree.
    if (!Destination || Destination->HasAsParent(this)) return;
    // Placing a node relative to itself only works with modes that need no index of its own; after
    // Detach this node is in no list, so amInsertBefore on itself would look up -1.
    if (Destination == this && (Mode == amAddChildLast || Mode == amAddChildFirst || Mode == amInsertBefore)) return;
    TCustomgxTreeList* owner = FOwner;
    owner->InUpdateBracket([&] {
        // Detach runs before the destination index is read, so the index already accounts for the
        // removal. Example: with siblings A B C, moving A before C finds C at 1 and gives B A C.
        Detach();
        if (Mode == amAddChildLast || Mode == amAddChildFirst) {
            TgxTreeListNodeList& children = Destination->FChildren;
            children.Insert(Mode == amAddChildLast ? children.GetCount() : 0, this);
            FParent = Destination;
            Destination->SetHasChildren(true);
        } else {
            TgxTreeListNode* parent = Destination->FParent;
            TgxTreeListNodeList& list = parent ? parent->FChildren : owner->FNodes;
            const Integer index = Mode == amAddLast    ? list.GetCount()
                                  : Mode == amAddFirst ? 0
                                                       : Destination->GetIndex();
            list.Insert(index, this);
            FParent = parent;
            // A parent whose list was emptied by the detach gets its children back.
            if (parent) parent->SetHasChildren(true);
        }
        // The moved node is focused, then the cache is rebuilt and the node is expanded into view
        // and scrolled to.
        owner->FFocusedNode = this;
        owner->RefreshCache();
        owner->MakeNodeVisible(this);
    });
}

void TgxTreeListNode::MoveTopLevelUnder(TgxTreeListNode* AParent, Integer TopIndex) {
    TgxTreeListNodeList& roots = FOwner->FNodes;
    // The parent must not be this node or lie in its subtree.
    if (!AParent || AParent == this || AParent->HasAsParent(this)) return;
    // TopIndex is only a hint: if it does not point at this root, the root is searched for, and a
    // node that is not a root makes the call return without change.
    if (TopIndex < 0 || TopIndex >= roots.GetCount() || roots[TopIndex] != this) TopIndex = roots.IndexOf(this);
    if (TopIndex < 0) return;
    roots.Delete(TopIndex);
    // The node is appended last under AParent. There is no NodeAdded or RefreshCache here; the
    // stamp bumps from Delete and Add make the cache stale.
    AParent->FChildren.Add(this);
    FParent = AParent;
    AParent->SetHasChildren(true);
}

void TgxTreeListNode::MoveChildrenToTopLevel() {
    // The children are taken out in one move and appended after the existing roots in their own
    // order.
    TgxTreeListNodeList children(std::move(FChildren));
    TgxTreeListNodeList& roots = FOwner->FNodes;
    roots.Reserve(roots.GetCount() + children.GetCount());
    for (TgxTreeListNode* child : children) {
        child->FParent = nullptr;
        roots.Add(child);
    }
    // The node keeps an expand button only if NodeHasChildren reports children; it is collapsed
    // either way.
    SetHasChildren(FOwner->NodeHasChildren(this));
    FExpanded = false;
    TgxTreeListNodeList::ShapeChanged();
    FOwner->FFocusedNode = this;
}

// ---- TCustomgxTreeList: construction ---------------------------------------------------------

TCustomgxTreeList::TCustomgxTreeList(TComponent* AOwner)
    : TCustomgxContainer(AOwner),
      FBandFont(new TFont),
      FHeaderFont(new TFont),
      FPreviewFont(new TFont),
      FInternalFont(new TFont),
      FImageChangeLink(new TChangeLink),
      FStateImageChangeLink(new TChangeLink) {
    SetControlStyle({csCaptureMouse, csOpaque, csDoubleClicks, csDisplayDragImage});
    SetBounds(0, 0, 250, 150);
    SetColor(clWindow);
    SetParentColor(false);
    SetTabStop(true);
    LoadTreeListCursors();
    FPreviewFont->SetColor(clBlue);
    // A change to any of these three fonts goes through PanelFontChanged. A change to either image
    // list only relays out.
    for (TFont* font : {FBandFont, FHeaderFont, FPreviewFont})
        font->OnChange = [this](TObject* Sender) { PanelFontChanged(Sender); };
    for (TChangeLink* link : {FImageChangeLink, FStateImageChangeLink})
        link->OnChange = [this](TObject*) { LayoutChanged(); };
}

void TCustomgxTreeList::BeforeDestruction() {
    // The customizing form, if open, is freed with OnClose unset, so its close handler does not
    // run against the list being torn down.
    TCustomgxContainer::BeforeDestruction();
    if (FCustomizingForm) {
        // The window goes with the list, without telling anyone.
        TForm* form = FCustomizingForm;
        FCustomizingForm = nullptr;
        FCustomizingBands = FCustomizingHeaders = nullptr;
        form->OnClose = nullptr;
        form->Free();
    }
    // PrepareDestroy runs before ClearNodes, so IsDestroying is true and ClearNodes clears without
    // an update bracket.
    PrepareDestroy();
    ClearCache();
    ClearNodes();
}

TCustomgxTreeList::~TCustomgxTreeList() {
    delete FArrowsOverlay;
    if (!FNodes.Empty()) {
        // Destroyed without Free(): the nodes still go, with the base class's bookkeeping only.
        FClearing = true;
        TgxTreeListNodeList roots(std::move(FNodes));
        for (TgxTreeListNode* root : roots) root->Free();
    }
    if (FDragImageList && FDragImageList->GetDragging()) FDragImageList->EndDrag();
    delete FDragImageList;
    FPreviewFont->Free();
    FHeaderFont->Free();
    FBandFont->Free();
    FInternalFont->Free();
    if (FMeasureCanvas) {
        // The canvas is detached from FMeasureDC before it is freed, and the DC is then deleted by
        // DeleteDC.
        FMeasureCanvas->SetHandle(nullptr);
        FMeasureCanvas->Free();
        DeleteDC(FMeasureDC);
    }
    if (FPaintBitmap) FPaintBitmap->Free();
    // The change links are unregistered from the image lists before the links themselves are
    // freed.
    if (FImages) FImages->UnRegisterChanges(FImageChangeLink);
    if (FStateImages) FStateImages->UnRegisterChanges(FStateImageChangeLink);
    FImageChangeLink->Free();
    FStateImageChangeLink->Free();
}

void TCustomgxTreeList::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomgxContainer::Notification(AComponent, Operation);
    // Only removals concern the list; it drops any pointer to the component being destroyed.
    if (Operation != opRemove) return;
    if (AComponent == FImages) SetImages(nullptr);
    if (AComponent == FStateImages) SetStateImages(nullptr);
    if (AComponent == FInplaceEditor) {
        FInplaceEditor = nullptr;
        FEditedColumn = -1;
        FEditedNode = nullptr;
        // An editing state is reset once its editor is gone.
        if (FState == tsEditing) FState = tsNormal;
    }
}

// Field is taken by reference, so one method serves both image lists. FreeNotification makes sure
// Notification hears when the new list is destroyed.
void TCustomgxTreeList::SetImageList(TCustomImageList*& Field, TChangeLink* Link, TCustomImageList* Value) {
    if (Value == Field) return;
    InUpdateBracket([&] {
        if (Field) Field->UnRegisterChanges(Link);
        Field = Value;
        if (Value) {
            Value->RegisterChanges(Link);
            Value->FreeNotification(this);
        }
    });
}

void TCustomgxTreeList::SetImages(TCustomImageList* Value) {
    SetImageList(FImages, FImageChangeLink, Value);
}

void TCustomgxTreeList::SetStateImages(TCustomImageList* Value) {
    SetImageList(FStateImages, FStateImageChangeLink, Value);
}

void TCustomgxTreeList::PanelFontChanged(TObject* /*Sender*/) {
    // Setting a panel font by hand turns ParentFont off, but not while loading or while
    // CopyParentFonts itself is assigning them.
    if (!IsLoading() && !FCopyingParentFonts) SetParentFont(false);
    LayoutChanged();
}

void TCustomgxTreeList::CopyParentFonts() {
    TgxFlagGuard copying(FCopyingParentFonts);
    FBandFont->Assign(GetFont());
    FHeaderFont->Assign(GetFont());
    // The preview font takes the parent's name, size and style but keeps its own colour, clBlue.
    FPreviewFont->SetName(GetFont()->GetName());
    FPreviewFont->SetSize(GetFont()->GetSize());
    FPreviewFont->SetStyle(GetFont()->GetStyle());
    FPreviewFont->SetColor(clBlue);
}

void TCustomgxTreeList::SetBandFont(TFont* Value) {
    FBandFont->Assign(Value);
    LayoutChanged();
}

void TCustomgxTreeList::SetHeaderFont(TFont* Value) {
    FHeaderFont->Assign(Value);
    LayoutChanged();
}

void TCustomgxTreeList::SetPreviewFont(TFont* Value) {
    FPreviewFont->Assign(Value);
    LayoutChanged();
}

void TCustomgxTreeList::PrepareDestroy() {
    // Runs once; later calls return at once, so both BeforeDestruction and the destructor path can
    // rely on it.
    if (FDestroyPrepared) return;
    FDestroyPrepared = true;
    if (!IsDestroying()) Destroying();
    if (HandleAllocated()) DestroyHandle();
    ResetEditedCell();
}

// ---- window ----------------------------------------------------------------------------------

void TCustomgxTreeList::CreateParams(TCreateParams& Params) {
    TCustomgxContainer::CreateParams(Params);
    Params.Style |= WS_CLIPCHILDREN | WS_TABSTOP;
    Params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    // A single border with the standard look is a client edge when Ctl3D is on, or a plain border
    // when it is off. A flat look with no border style removes the border bit.
    if (FBorderStyle == bsSingle && FLookAndFeel == lfStandard) {
        if (GetCtl3D())
            Params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            Params.Style |= WS_BORDER;
    } else if (FLookAndFeel == lfFlat && FBorderStyle == bsNone) {
        Params.Style &= ~WS_BORDER;
    }
}

void TCustomgxTreeList::CreateWnd() {
    TCustomgxContainer::CreateWnd();
    UpdateScrollBars();
}

void TCustomgxTreeList::WMNCCalcSize(TMessage& Message) {
    TCustomgxContainer::WMNCCalcSize(Message);
    auto* r = reinterpret_cast<TRect*>(Message.LParam);
    // For a flat border, the client area shrinks by one pixel on each side to leave room for the
    // edge drawn in WMNCPaint.
    if (!r || !HasFlatBorder()) return;
    *r = TRect(r->Left + 1, r->Top + 1, r->Right - 1, r->Bottom - 1);
}

void TCustomgxTreeList::WMNCPaint(TMessage& Message) {
    TCustomgxContainer::WMNCPaint(Message);
    if (!HasFlatBorder()) return;
    TCanvas* canvas = GetWindowCanvas();
    if (!canvas) return;
    TRect frame(0, 0, GetWidth(), GetHeight());
    DrawEdge(canvas->GetHandle(), &frame, BDR_SUNKENOUTER, BF_RECT);
    // When both scroll bars show, the square where they meet is filled with clBtnFace, one scroll
    // bar wide and one high.
    if (ScrollBarState(SB_HORZ).Shown && ScrollBarState(SB_VERT).Shown) {
        const Integer right = GetWidth() - 1;
        const Integer bottom = GetHeight() - 1;
        canvas->GetBrush()->SetColor(clBtnFace);
        canvas->GetBrush()->SetStyle(bsSolid);
        canvas->FillRect(TRect(right - GetSystemMetrics(SM_CXVSCROLL), bottom - GetSystemMetrics(SM_CYHSCROLL), right,
                               bottom));
    }
}

void TCustomgxTreeList::WMEraseBkgnd(TMessage& Message) {
    // A nonzero result reports the background as erased, so the default erase is skipped.
    Message.Result = 1;
}

void TCustomgxTreeList::WMGetDlgCode(TMessage& Message) {
    // Arrow keys always go to the list. With row select and no wanted tabs, arrows are all it asks
    // for.
    Message.Result = DLGC_WANTARROWS;
    const bool wantTabs = WantTabs();
    if (IsRowSelect() && !wantTabs) return;
    if (wantTabs) Message.Result |= DLGC_WANTTAB;
    // Characters are wanted while editing is allowed, while a search runs, or with auto-search
    // when Alt is not down (GetKeyState is negative while a key is down).
    if (IsEditingAllowed() || FSearching || (IsAutoSearch() && GetKeyState(VK_MENU) >= 0))
        Message.Result |= DLGC_WANTCHARS;
}

void TCustomgxTreeList::CMCtl3DChanged(TMessage& Message) {
    // The border is chosen in CreateParams, so the window must be created again for the new Ctl3D
    // setting to show.
    if (FBorderStyle == bsSingle && FLookAndFeel == lfStandard) RecreateWnd();
    TCustomgxContainer::CMCtl3DChanged(Message);
}

void TCustomgxTreeList::CMColorChanged(TMessage& Message) {
    TCustomgxContainer::CMColorChanged(Message);
    LayoutChanged();
}

void TCustomgxTreeList::CMFontChanged(TMessage& Message) {
    TCustomgxContainer::CMFontChanged(Message);
    LayoutChanged();
}

void TCustomgxTreeList::CMParentFontChanged(TMessage& Message) {
    TCustomgxContainer::CMParentFontChanged(Message);
    // Panel fonts follow the parent font only while ParentFont is on.
    if (!GetParentFont()) return;
    CopyParentFonts();
    LayoutChanged();
}

void TCustomgxTreeList::Loaded() {
    TCustomgxContainer::Loaded();
    LayoutChanged();
}

// ---- nodes -----------------------------------------------------------------------------------

TgxTreeListNode* TCustomgxTreeList::Add() {
    TgxTreeListNode* node = CreateNode();
    FNodes.Add(node);
    NodeAdded(node);
    return node;
}

TgxTreeListNode* TCustomgxTreeList::Insert(TgxTreeListNode* BeforeNode) {
    TgxTreeListNode* node = CreateNode();
    // BeforeNode is honoured only if it is a root of this list; otherwise the new node is appended
    // at the end of the roots.
    if (BeforeNode && !BeforeNode->GetParent() && BeforeNode->GetOwner() == this)
        FNodes.Insert(BeforeNode->GetIndex(), node);
    else
        FNodes.Add(node);
    NodeAdded(node);
    return node;
}

void TCustomgxTreeList::ClearNodes() {
    auto clear = [&] {
        // ClearCache runs before FCacheLocked is raised, because it does nothing while the cache
        // is locked.
        ClearCache();
        TgxFlagGuard locked(FCacheLocked);
        // While FClearing is set, each node is freed through the clearing path, and NodeDeleted
        // returns right after OnDeletion.
        TgxFlagGuard clearing(FClearing);
        ClearSelection();
        ResetNodeReferences();
        // The roots leave the list first; a node whose deletion raises does not stop the others.
        TgxTreeListNodeList roots(std::move(FNodes));
        std::exception_ptr failure;
        for (TgxTreeListNode* root : roots) {
            try {
                root->Free();
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        }
        if (failure) std::rethrow_exception(failure);
    };
    if (IsDestroying())
        clear();
    else
        InUpdateBracket(clear);
}

// Returns every leaf, left to right in pre-order, each taken out of the tree with FParent null and
// in no list; every inner node is freed. Example: A(B, C(D)), E returns B, D, E and frees A and C.
std::vector<TgxTreeListNode*> TCustomgxTreeList::ExtractLeaves() {
    std::vector<TgxTreeListNode*> leaves;
    InUpdateBracket([&] {
        // Depth-first with an explicit stack: every node leaves its list and each inner node's list
        // goes with it; the inner nodes, childless now, stand as the roots that ClearNodes frees.
        TgxTreeListNodeList roots(std::move(FNodes));
        std::vector<TgxTreeListNode*> stack(std::make_reverse_iterator(roots.end()),
                                            std::make_reverse_iterator(roots.begin()));
        while (!stack.empty()) {
            TgxTreeListNode* node = stack.back();
            stack.pop_back();
            node->FParent = nullptr;
            if (node->FChildren.Empty()) {
                leaves.push_back(node);
                continue;
            }
            FNodes.Add(node);
            TgxTreeListNodeList children(std::move(node->FChildren));
            for (Integer i = children.GetCount() - 1; i >= 0; --i) stack.push_back(children[i]);
        }
        // If freeing the inner nodes fails, the leaves are appended to FNodes as roots, so the
        // list still holds them.
        try {
            ClearNodes();
        } catch (...) {
            for (TgxTreeListNode* leaf : leaves) FNodes.Add(leaf);
            throw;
        }
    });
    return leaves;
}

// Appends Node as a root or as Parent's last child, with no NodeAdded, repaint or focus handling;
// the cache is only marked unbuilt.
void TCustomgxTreeList::AdoptNode(TgxTreeListNode* Parent, TgxTreeListNode* Node) {
    ClearCache();
    Node->FParent = Parent;
    if (!Parent) {
        FNodes.Add(Node);
        return;
    }
    Parent->FChildren.Add(Node);
    Parent->SetHasChildren(true);
}

TgxTreeListNode* TCustomgxTreeList::GetItem(Integer Index) const {
    if (Index < 0 || Index >= FNodes.GetCount()) return nullptr;
    return FNodes[Index];
}

TgxTreeListNode* TCustomgxTreeList::GetLastVisibleNode() const {
    // On an empty list, GetItem(-1) gives null.
    TgxTreeListNode* node = GetItem(FNodes.GetCount() - 1);
    return node ? node->GetLastExpandedDescendant() : nullptr;
}

void TCustomgxTreeList::FullExpand() {
    if (GetCount() == 0) return;
    InUpdateBracket([&] {
        for (Integer i = 0; i < GetCount(); ++i) GetItem(i)->Expand(true);
    });
}

void TCustomgxTreeList::FullCollapse() {
    if (GetCount() == 0) return;
    InUpdateBracket([&] {
        for (Integer i = 0; i < GetCount(); ++i) GetItem(i)->Collapse(true);
    });
}

void TCustomgxTreeList::MakeNodeVisible(TgxTreeListNode* Node) {
    if (!Node) return;
    bool collapsedAncestor = false;
    for (TgxTreeListNode* p = Node->GetParent(); p; p = p->GetParent())
        if (!p->GetExpanded()) collapsedAncestor = true;
    auto scroll = [&] {
        for (TgxTreeListNode* p = Node->GetParent(); p; p = p->GetParent())
            if (!p->GetExpanded()) p->SetExpanded(true);
        const Integer top = GetAbsoluteIndex(FTopVisibleNode);
        const Integer index = GetAbsoluteIndex(Node);
        if (index < 0) return;
        // Example: top 10 with 5 full rows gives lastFull 14. Index 3 scrolls so that 3 is on top;
        // index 20 scrolls so that 20 is the last full row.
        const Integer lastFull = top + FFullVisibleRowCount - 1;
        if (index >= top && index <= lastFull && !collapsedAncestor) return;
        if (index < top)
            SetTopIndex(index);
        else if (index > lastFull)
            SetTopIndex(GetTopIndexForLastRow(index));
    };
    if (collapsedAncestor)
        InUpdateBracket(scroll);
    else
        scroll();
}

// ---- display order ---------------------------------------------------------------------------

bool TCustomgxTreeList::IsCacheValid() const {
    // The cache is trusted only if it has been built, no node list anywhere has changed since, it
    // is non-empty and the list is not being destroyed.
    return FCacheBuilt && FDisplayOrderStamp == TgxTreeListNodeList::ShapeStamp() && !FDisplayOrder.empty() &&
           !IsDestroying();
}

Integer TCustomgxTreeList::FindCachedNode(const TgxTreeListNode* Node) const {
    if (!Node) return -1;
    const Integer i = Node->FDisplayIndex;
    // FDisplayIndex can be stale, so it is accepted only when the cache slot still holds this very
    // node. Lookup takes constant time, and -1 covers hidden or stale nodes.
    if (i < 0 || i >= Integer(FDisplayOrder.size()) || FDisplayOrder[i] != Node) return -1;
    return i;
}

void TCustomgxTreeList::RefreshCache() {
    // Once destruction is prepared and under way, nothing is rebuilt.
    if (FDestroyPrepared && IsDestroying()) return;
    BuildDisplayOrder();
    // While the cache is locked, row heights cached on the nodes are kept.
    if (!FCacheLocked) ClearRowHeightCache();
}

void TCustomgxTreeList::BuildDisplayOrder() {
    FCacheBuilt = true;
    const uint64_t stamp = TgxTreeListNodeList::ShapeStamp();
    // The order is rebuilt only if the shape stamp moved or the order is empty; FCacheBuilt is set
    // even when nothing is rebuilt.
    if (FDisplayOrderStamp == stamp && !FDisplayOrder.empty()) return;
    FDisplayOrderStamp = stamp;
    FDisplayOrder.clear();
    // FNodeCount bounds the number of displayed rows, so the vector does not reallocate during the
    // walk.
    FDisplayOrder.reserve(size_t(FNodeCount));
    // Depth-first over the displayed nodes, with an explicit stack of (list, next position).
    std::vector<std::pair<const TgxTreeListNodeList*, Integer>> stack;
    stack.emplace_back(&FNodes, 0);
    while (!stack.empty()) {
        auto& [list, pos] = stack.back();
        if (pos >= list->GetCount()) {
            stack.pop_back();
            continue;
        }
        // pos is advanced before anything is pushed, because emplace_back may reallocate the stack
        // and leave list and pos dangling. Example: roots A (expanded: B, C) and D get indexes 0
        // to 3 in the order A, B, C, D.
        TgxTreeListNode* node = (*list)[pos++];
        node->FDisplayIndex = Integer(FDisplayOrder.size());
        FDisplayOrder.push_back(node);
        if (node->FExpanded && !node->FChildren.Empty()) stack.emplace_back(&node->FChildren, 0);
    }
}

void TCustomgxTreeList::ClearCache() {
    // While locked (during ClearNodes), the cache and row heights are left as they are.
    if (FCacheLocked) return;
    FCacheBuilt = false;
    FFocusedColumnAbsoluteIndex = -1;
    ClearRowHeightCache();
}

void TCustomgxTreeList::ClearRowHeightCache() {
    // Bumping the stamp invalidates every node's cached row height at once.
    if (!IsDestroying()) ++FRowHeightStamp;
}

namespace {

// Rows a node takes in the display: itself and, while expanded, its children's rows.
Integer DisplayedRows(const TgxTreeListNode* Node) {
    // Example: an expanded node with two leaf children takes 3 rows; a collapsed node takes 1 row
    // whatever it holds.
    Integer rows = 1;
    if (Node->GetExpanded())
        for (Integer i = 0; i < Node->GetCount(); ++i) rows += DisplayedRows(Node->GetItem(i));
    return rows;
}

}  // namespace

Integer TCustomgxTreeList::WalkAbsoluteIndex(const TgxTreeListNode* Node) const {
    // A hidden node has no row; -1 also covers null.
    if (!Node || !Node->GetIsVisible()) return -1;
    Integer index = 0;
    for (const TgxTreeListNode* n = Node; n; n = n->GetParent()) {
        const TgxTreeListNodeList& siblings = n->SiblingList();
        const Integer position = siblings.IndexOf(n);
        // At each level, the rows of the earlier siblings are added, then 1 for the parent's own
        // row. Example: with roots A (expanded: B, C) and D, C gives 1 + 1 = 2, and D gives 3.
        for (Integer i = 0; i < position; ++i) index += DisplayedRows(siblings[i]);
        if (n->GetParent()) ++index;
    }
    return index;
}

TgxTreeListNode* TCustomgxTreeList::WalkAbsoluteNode(Integer Index) const {
    if (Index < 0) return nullptr;
    const TgxTreeListNodeList* list = &FNodes;
    while (list) {
        const TgxTreeListNodeList* next = nullptr;
        for (TgxTreeListNode* node : *list) {
            if (Index == 0) return node;
            const Integer rows = DisplayedRows(node);
            // The target lies inside this node's block, so the walk goes down into its children. A
            // collapsed node takes 1 row and is only matched when Index is 0, so the walk never
            // enters it. Example: index 2 in A(B, C), D steps to 1 under A, skips B and returns C.
            if (Index < rows) {
                --Index;  // the node's own row; the rest lies among its children
                next = &node->GetChildren();
                break;
            }
            Index -= rows;
        }
        list = next;
    }
    // An index past the last row gives null.
    return nullptr;
}

Integer TCustomgxTreeList::WalkAbsoluteCount(const TgxTreeListNodeList& List) const {
    Integer count = 0;
    for (TgxTreeListNode* node : List) count += DisplayedRows(node);
    return count;
}

Integer TCustomgxTreeList::GetAbsoluteCount() const {
    if (IsCacheValid()) return Integer(FDisplayOrder.size());
    return WalkAbsoluteCount(FNodes);
}

Integer TCustomgxTreeList::GetAbsoluteIndex(const TgxTreeListNode* Node) const {
    if (!Node) return -1;
    if (IsCacheValid()) return FindCachedNode(Node);
    return WalkAbsoluteIndex(Node);
}

TgxTreeListNode* TCustomgxTreeList::GetAbsoluteNode(Integer Index) const {
    if (IsCacheValid()) return Index >= 0 && Index < Integer(FDisplayOrder.size()) ? FDisplayOrder[Index] : nullptr;
    return WalkAbsoluteNode(Index);
}

TgxTreeListNode* TCustomgxTreeList::GetNextVisible(const TgxTreeListNode* Node) const {
    if (!Node) return nullptr;
    if (IsCacheValid()) {
        const Integer i = FindCachedNode(Node);
        return i >= 0 && i + 1 < Integer(FDisplayOrder.size()) ? FDisplayOrder[i + 1] : nullptr;
    }
    // Without the cache, a hidden node has no next row, which matches the -1 that FindCachedNode
    // gives it.
    if (!Node->GetIsVisible()) return nullptr;
    if (Node->GetExpanded() && Node->GetCount() > 0) return Node->GetFirstChild();
    for (const TgxTreeListNode* n = Node; n; n = n->GetParent())
        if (TgxTreeListNode* s = n->GetNextSibling()) return s;
    return nullptr;
}

TgxTreeListNode* TCustomgxTreeList::GetPrevVisible(const TgxTreeListNode* Node) const {
    if (!Node) return nullptr;
    if (IsCacheValid()) {
        const Integer i = FindCachedNode(Node);
        return i > 0 ? FDisplayOrder[i - 1] : nullptr;
    }
    if (!Node->GetIsVisible()) return nullptr;
    TgxTreeListNode* prev = Node->GetPrevSibling();
    // The row above is the bottom row of the previous sibling's displayed block, or the parent
    // when there is no previous sibling.
    return prev ? prev->GetLastExpandedDescendant() : Node->GetParent();
}

// ---- notifications from the nodes ------------------------------------------------------------

void TCustomgxTreeList::NodeAdded(TgxTreeListNode* Node) {
    ResetEditedCell();
    // The first node added to an empty list becomes the top row and, if nothing is focused, the
    // focused node.
    if (!FTopVisibleNode) ChangeTopVisibleNode(Node);
    if (!FFocusedNode) FFocusedNode = FTopVisibleNode;
    if (IsUpdating()) return;
    if (!IsLoading() && !IsDestroying()) RefreshCache();
    TgxTreeListNode* row = Node->GetPrevSiblingOrParent();
    // Repainting starts at the previous sibling or the parent row when there is one, else at the
    // new node itself.
    NodeChanged(row ? row : Node, true);
    NotifyNodesChanged();
}

void TCustomgxTreeList::NotifyNodesChanged() {
    if (IsUpdating() || IsDestroying() || IsLoading() || FClearing) return;
    const uint64_t stamp = TgxTreeListNodeList::ShapeStamp();
    // OnNodesChanged fires only if the shape stamp moved since it last fired, so a whole update
    // bracket reports once.
    if (stamp == FNodesChangedStamp) return;
    FNodesChangedStamp = stamp;
    if (OnNodesChanged) OnNodesChanged(this);
}

void TCustomgxTreeList::NodeDeleted(TgxTreeListNode* Node, TgxTreeListNode* PrevSiblingOrParent,
                                    TgxTreeListNode* NextVisible, bool /*IsLast*/, bool WasVisible) {
    // OnDeletion fires for every node, even while clearing, before any other bookkeeping.
    if (OnDeletion) OnDeletion(this, Node);
    if (FClearing) return;
    if (IsNodeSelected(Node)) SetNodeSelected(Node, false);
    if (!IsDestroying() && !FCacheLocked) ClearCache();
    // With the last root gone, every node reference is dropped and the empty list is repainted.
    if (FNodes.Empty()) {
        ResetNodeReferences();
        if (!IsUpdating() && !IsDestroying()) {
            UpdateScrollBars();
            Invalidate();
        }
        NotifyNodesChanged();
        return;
    }
    TgxTreeListNode* repaint = nullptr;
    if (FTopVisibleNode == Node) {
        // The top row moves to the row above the deleted node (previous sibling or parent), or to
        // the next visible row if there is none.
        ChangeTopVisibleNode(PrevSiblingOrParent);
        if (!FTopVisibleNode) ChangeTopVisibleNode(NextVisible);
        repaint = FTopVisibleNode;
    }
    if (FFocusedNode == Node) {
        FFocusedNode = PrevSiblingOrParent ? PrevSiblingOrParent : NextVisible;
        if (!repaint) repaint = FFocusedNode;
    }
    if (FPressedNode == Node) FPressedNode = nullptr;
    // The anchor moves to a neighbour in the same way as the focus. The other references to the
    // deleted node are simply dropped.
    if (FSelectionAnchor == Node) FSelectionAnchor = PrevSiblingOrParent ? PrevSiblingOrParent : NextVisible;
    if (FSelectionReference == Node) FSelectionReference = nullptr;
    if (FDragNode == Node) FDragNode = nullptr;
    ResetEditedCell();
    // A node that was not displayed leaves the rows as they are, so only the notification is due.
    if (!WasVisible) {
        NotifyNodesChanged();
        return;
    }
    if (!IsUpdating() && !IsDestroying()) RefreshCache();
    // Repainting starts at the new top or focused node when one of them moved, else at the deleted
    // node's neighbour.
    TgxTreeListNode* row = repaint ? repaint : PrevSiblingOrParent ? PrevSiblingOrParent : NextVisible;
    if (row) NodeChanged(row, true);
    NotifyNodesChanged();
}

void TCustomgxTreeList::NodeChanged(TgxTreeListNode* Node, bool Structural) {
    // No repaint for a node being deleted, inside an update bracket, during destruction, or for a
    // node under a collapsed ancestor.
    if (!Node || Node->GetDeleting() || IsUpdating() || IsDestroying() || !Node->GetIsVisible()) return;
    if (Structural) {
        // A structural change alters the row count, so the scroll bars and positions are updated
        // before the rows from the node down are invalidated.
        UpdateScrollBars();
        ClampScrollPositions();
        InvalidateRowsFrom(Node);
    } else {
        InvalidateNode(Node);
    }
}

void TCustomgxTreeList::DeleteColumnValues(TgxTreeListNode* Node, Integer Column) {
    for (Integer i = 0; i < Node->GetCount(); ++i) DeleteColumnValues(Node->GetItem(i), Column);
}

void TCustomgxTreeList::ResetNodeReferences() {
    ChangeTopVisibleNode(nullptr);
    FFocusedNode = nullptr;
    FEditedColumn = -1;
    FEditedNode = nullptr;
    FSelectionAnchor = nullptr;
    FSelectionReference = nullptr;
    FKeyboardExtending = false;
    FPressedNode = nullptr;
    FDragNode = nullptr;
}

void TCustomgxTreeList::ChangeTopVisibleNode(TgxTreeListNode* Node) {
    FTopVisibleNode = Node;
    // OnChangeTopVisibleNode fires on every call, even when the node is the same.
    if (OnChangeTopVisibleNode) OnChangeTopVisibleNode(this);
}

bool TCustomgxTreeList::FocusNodeOnCollapse(TgxTreeListNode* Node) {
    // Focus moves to the collapsing node and the collapse is allowed to go on; SetExpanded cancels
    // the collapse when this returns false.
    Node->SetFocused(true);
    return true;
}

// ---- events ----------------------------------------------------------------------------------

void TCustomgxTreeList::DoCollapsed(TgxTreeListNode* Node) {
    if (OnCollapsed) OnCollapsed(this, Node);
}

void TCustomgxTreeList::DoExpanded(TgxTreeListNode* Node) {
    if (OnExpanded) OnExpanded(this, Node);
}

void TCustomgxTreeList::DoCollapsing(TgxTreeListNode* Node, bool& Allow) {
    // Allow comes in true, so with no handler attached the collapse goes ahead; the same holds for
    // DoExpanding and DoEditing.
    if (OnCollapsing) OnCollapsing(this, Node, Allow);
}

void TCustomgxTreeList::DoExpanding(TgxTreeListNode* Node, bool& Allow) {
    if (OnExpanding) OnExpanding(this, Node, Allow);
}

void TCustomgxTreeList::DoEditing(TgxTreeListNode* Node, bool& Allow) {
    if (OnEditing) OnEditing(this, Node, Allow);
}

void TCustomgxTreeList::DoEdited(TgxTreeListNode* Node) {
    if (OnEdited) OnEdited(this, Node);
}

void TCustomgxTreeList::DoChangeColumn(TgxTreeListNode* Node, Integer Column) {
    if (OnChangeColumn) OnChangeColumn(this, Node, Column);
}

void TCustomgxTreeList::DoChangeLeftCoord() {
    if (OnChangeLeftCoord) OnChangeLeftCoord(this);
}

void TCustomgxTreeList::DoChangeNode(TgxTreeListNode* OldNode, TgxTreeListNode* Node) {
    if (OnChangeNode) OnChangeNode(this, OldNode, Node);
}

void TCustomgxTreeList::DoBeginDragNode(TgxTreeListNode* Node) {
    if (OnBeginDragNode) OnBeginDragNode(this, Node);
}

// ---- brackets and layout ---------------------------------------------------------------------

void TCustomgxTreeList::BeginUpdate() {
    // Brackets nest by counting. Editing stops, the editor window is hidden and the cache is
    // cleared at once.
    ++FLockUpdate;
    // A press on a node still in progress opens the editor on release rather than now.
    if (FState == tsNodeDown) FEditorOnRelease = true;
    FEditedColumn = -1;
    FEditedNode = nullptr;
    SetState(tsNormal);
    HideEditorWindow();
    ClearCache();
    BeginSelectionUpdate();
}

void TCustomgxTreeList::EndUpdate() {
    // The counter never drops below 0. LayoutChanged does nothing while the counter is positive,
    // so only the outermost EndUpdate recalculates.
    if (FLockUpdate > 0) --FLockUpdate;
    try {
        LayoutChanged();
    } catch (...) {
        // The selection bracket is closed even when the layout raises, so nesting stays balanced.
        EndSelectionUpdate();
        throw;
    }
    EndSelectionUpdate();
    NotifyNodesChanged();
}

// Closes the bracket without a layout recalculation or OnNodesChanged.
void TCustomgxTreeList::CancelUpdate() {
    if (FLockUpdate > 0) --FLockUpdate;
    EndSelectionUpdate();
}

void TCustomgxTreeList::LayoutChanged() {
    if (FLockUpdate > 0) return;
    // The counter is raised while the metrics are computed, so changes made during the calculation
    // do not start it again.
    ++FLockUpdate;
    try {
        CalcLayoutMetrics();
    } catch (...) {
        --FLockUpdate;
        throw;
    }
    --FLockUpdate;
}

void TCustomgxTreeList::BeginSelectionUpdate() {
    // Only the outermost bracket records the selection count.
    if (FSelectionUpdateDepth == 0) FSavedSelectedCount = GetSelectedCount();
    ++FSelectionUpdateDepth;
}

void TCustomgxTreeList::EndSelectionUpdate() {
    if (FSelectionUpdateDepth > 0) --FSelectionUpdateDepth;
    // Only the outermost end compares counts. Example: 3 selected at the start and 5 at the end
    // fires DoSelectedCountChange once, however many changes happened between.
    if (FSelectionUpdateDepth == 0 && GetSelectedCount() != FSavedSelectedCount) DoSelectedCountChange();
}
