/*
 * Implements a tree control drawn row by row. TTreeNode keeps a node's text, data, image indexes
 * and child vector; TTreeNodes owns the top-level nodes and creates, inserts and deletes nodes;
 * TCustomTreeView paints, scrolls, selects, expands and edits labels through a hidden TTreeEdit.
 * The view caches the shown nodes in preorder (FRows) and rebuilds them lazily in VisibleRows. Any
 * change of structure or size calls LayoutChanged, which marks the cache stale; a change that only
 * affects one row calls InvalidateNode. Between BeginUpdate and EndUpdate both wait for the end.
 * Deleting a node goes NodeDeleting, Detach, NodeRemoved, then Free, in that order.
 */
#include "framework/tree_view.h"

#include <algorithm>
#include <utility>

#include "framework/control_paint.h"
#include "framework/forms.h"
#include "framework/sysutils.h"
#include "framework/system_metrics.h"
#include "framework/timer.h"
#include "framework/window_backend.h"
#include "framework/windows_gdi.h"

using lumora_detail::IsLiveControl;

namespace {
// The view's window timer that delays label editing after a click on the node already selected.
constexpr UINT_PTR kEditTimer = 1;
}  // namespace

// ---- TTreeNode -------------------------------------------------------------------------------

TTreeNode::TTreeNode(TTreeNodes* AOwner) : FOwner(AOwner) {}

// The parent link is cleared before each child is freed; each child's destructor takes its own
// children in turn, and no deletion event fires.
TTreeNode::~TTreeNode() {
    // Nodes freed without the tree's Delete (the tree going away) take their children along.
    for (TTreeNode* c : FChildren) {
        c->FParent = nullptr;
        c->Free();
    }
    FChildren.clear();
}

TPersistent* TTreeNode::GetOwner() {
    return FOwner;
}

TCustomTreeView* TTreeNode::GetTreeView() const {
    return FOwner ? FOwner->FOwner : nullptr;
}

// The index is clamped into the sibling list: 5 among 3 siblings lands at 3 (the end), and -1 at
// 0. The parent then counts as having children.
void TTreeNode::Attach(TTreeNode* Parent, Integer Index) {
    auto& siblings = FOwner->SiblingsOf(Parent);
    Index = std::clamp(Index, 0, Integer(siblings.size()));
    siblings.insert(siblings.begin() + Index, this);
    FParent = Parent;
    if (Parent) Parent->FHasChildren = true;
}

// A parent left with no children loses FHasChildren, even one that was set by SetHasChildren.
void TTreeNode::Detach() {
    auto& siblings = FOwner->SiblingsOf(FParent);
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    if (FParent && FParent->FChildren.empty()) FParent->FHasChildren = false;
    FParent = nullptr;
}

// FTextWidth -1 marks the measured width as stale; UpdateScrollBars measures it again. With text
// sorting only this node's siblings are sorted again, not their subtrees.
void TTreeNode::SetText(const std::string& Value) {
    if (FText == Value) return;
    FText = Value;
    FTextWidth = -1;
    TCustomTreeView* tv = GetTreeView();
    if (!tv) return;
    TSortType st = tv->GetSortType();
    if (st == stText || st == stBoth) {
        if (FParent)
            FParent->AlphaSort(false);
        else
            tv->AlphaSort(false);
    }
    tv->LayoutChanged();
}

// Only the siblings are sorted again; the sort itself calls LayoutChanged.
void TTreeNode::SetData(void* Value) {
    FData = Value;
    TCustomTreeView* tv = GetTreeView();
    if (tv && (tv->GetSortType() == stData || tv->GetSortType() == stBoth)) {
        if (FParent)
            FParent->AlphaSort(false);
        else
            tv->AlphaSort(false);
    }
}

// The image and state setters repaint only this node's row.
void TTreeNode::SetImageIndex(Integer Value) {
    FImageIndex = Value;
    if (TCustomTreeView* tv = GetTreeView()) tv->InvalidateNode(this);
}

void TTreeNode::SetSelectedIndex(Integer Value) {
    FSelectedIndex = Value;
    if (TCustomTreeView* tv = GetTreeView()) tv->InvalidateNode(this);
}

void TTreeNode::SetOverlayIndex(Integer Value) {
    FOverlayIndex = Value;
    if (TCustomTreeView* tv = GetTreeView()) tv->InvalidateNode(this);
}

void TTreeNode::SetStateIndex(Integer Value) {
    FStateIndex = Value;
    if (TCustomTreeView* tv = GetTreeView()) tv->InvalidateNode(this);
}

void TTreeNode::SetCut(bool Value) {
    FCut = Value;
    if (TCustomTreeView* tv = GetTreeView()) tv->InvalidateNode(this);
}

// The drop target and the selection are held by the view; the node only compares itself with them.
bool TTreeNode::GetDropTarget() const { return GetTreeView() && GetTreeView()->GetDropTarget() == this; }

void TTreeNode::SetDropTarget(bool Value) {
    TCustomTreeView* tv = GetTreeView();
    if (!tv) return;
    if (Value)
        tv->SetDropTarget(this);
    else if (tv->GetDropTarget() == this)
        tv->SetDropTarget(nullptr);
}

bool TTreeNode::GetFocused() const { return GetSelected(); }
void TTreeNode::SetFocused(bool Value) { SetSelected(Value); }

bool TTreeNode::GetSelected() const { return GetTreeView() && GetTreeView()->GetSelected() == this; }

// Clearing takes effect only when this node is the selected one.
void TTreeNode::SetSelected(bool Value) {
    TCustomTreeView* tv = GetTreeView();
    if (!tv) return;
    if (Value)
        tv->SetSelected(this);
    else if (GetSelected())
        tv->SetSelected(nullptr);
}

void TTreeNode::SetHasChildren(bool Value) {
    if (FHasChildren == Value) return;
    FHasChildren = Value;
    if (TCustomTreeView* tv = GetTreeView()) tv->InvalidateNode(this);
}

void TTreeNode::SetExpanded(bool Value) {
    if (Value)
        Expand(false);
    else
        Collapse(false);
}

// A recursive expand walks the preorder from this node while the nodes are its descendants, so
// every descendant is tried, shown or not; ExpandNode skips nodes without children and any that
// OnExpanding vetoes.
void TTreeNode::Expand(bool Recurse) {
    TCustomTreeView* tv = GetTreeView();
    if (!tv) return;
    if (!Recurse) {
        tv->ExpandNode(this, true);
        return;
    }
    for (TTreeNode* n = this; n && (n == this || n->HasAsParent(this)); n = n->GetNext()) tv->ExpandNode(n, true);
}

// Walks the whole subtree like Expand; GetNext follows FChildren, not expansion, so collapsing
// this node first does not stop the walk.
void TTreeNode::Collapse(bool Recurse) {
    TCustomTreeView* tv = GetTreeView();
    if (!tv) return;
    if (!Recurse) {
        tv->ExpandNode(this, false);
        return;
    }
    for (TTreeNode* n = this; n && (n == this || n->HasAsParent(this)); n = n->GetNext()) tv->ExpandNode(n, false);
}

// Throws EListError for an index below 0 or past the last child.
TTreeNode* TTreeNode::GetItem(Integer Index) const {
    if (Index < 0 || Index >= Integer(FChildren.size()))
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FChildren[size_t(Index)];
}

Integer TTreeNode::IndexOf(TTreeNode* Value) const {
    auto it = std::find(FChildren.begin(), FChildren.end(), Value);
    return it == FChildren.end() ? -1 : Integer(it - FChildren.begin());
}

// Answers -1 when the node is not in its parent's sibling list.
Integer TTreeNode::GetIndex() const {
    const auto& siblings = FOwner->SiblingsOf(FParent);
    auto it = std::find(siblings.begin(), siblings.end(), this);
    return it == siblings.end() ? -1 : Integer(it - siblings.begin());
}

// The position among all nodes in preorder, expanded or not; each call walks the tree from its
// first node.
Integer TTreeNode::GetAbsoluteIndex() const {
    Integer i = 0;
    for (TTreeNode* n = FOwner->GetFirstNode(); n; n = n->GetNext(), ++i)
        if (n == this) return i;
    return -1;
}

// Top-level nodes are at level 0.
Integer TTreeNode::GetLevel() const {
    Integer l = 0;
    for (TTreeNode* p = FParent; p; p = p->FParent) ++l;
    return l;
}

// Linear in the number of siblings, since GetIndex searches for this node.
TTreeNode* TTreeNode::getNextSibling() const {
    const auto& s = FOwner->SiblingsOf(FParent);
    Integer i = GetIndex();
    return i >= 0 && i + 1 < Integer(s.size()) ? s[size_t(i + 1)] : nullptr;
}

TTreeNode* TTreeNode::getPrevSibling() const {
    const auto& s = FOwner->SiblingsOf(FParent);
    Integer i = GetIndex();
    return i > 0 ? s[size_t(i - 1)] : nullptr;
}

// Preorder: the first child, or else the next sibling of this node or of its nearest ancestor that
// has one. With A holding A1 and A2, then B, A2 answers B.
TTreeNode* TTreeNode::GetNext() const {
    if (!FChildren.empty()) return FChildren.front();
    for (const TTreeNode* n = this; n; n = n->FParent)
        if (TTreeNode* s = n->getNextSibling()) return s;
    return nullptr;
}

// Reverse preorder: the deepest last descendant of the previous sibling, or else the parent.
TTreeNode* TTreeNode::GetPrev() const {
    TTreeNode* s = getPrevSibling();
    if (!s) return FParent;
    while (!s->FChildren.empty()) s = s->FChildren.back();
    return s;
}

TTreeNode* TTreeNode::GetNextChild(TTreeNode* Value) const { return Value ? Value->getNextSibling() : nullptr; }
TTreeNode* TTreeNode::GetPrevChild(TTreeNode* Value) const { return Value ? Value->getPrevSibling() : nullptr; }

// Answers null for a node hidden in a collapsed branch; it enters children only when this node is
// expanded.
TTreeNode* TTreeNode::GetNextVisible() const {
    if (!IsVisible()) return nullptr;
    if (FExpanded && !FChildren.empty()) return FChildren.front();
    for (const TTreeNode* n = this; n; n = n->FParent)
        if (TTreeNode* s = n->getNextSibling()) return s;
    return nullptr;
}

// Descends into the previous sibling's last children only through expanded nodes, so it stops at
// the last row shown.
TTreeNode* TTreeNode::GetPrevVisible() const {
    TTreeNode* s = getPrevSibling();
    if (!s) return FParent;
    while (s->FExpanded && !s->FChildren.empty()) s = s->FChildren.back();
    return s;
}

// Tests every ancestor, not only the direct parent; false for null and for the node itself.
bool TTreeNode::HasAsParent(TTreeNode* Value) const {
    if (!Value) return false;
    for (TTreeNode* p = FParent; p; p = p->FParent)
        if (p == Value) return true;
    return false;
}

// Visible means every ancestor is expanded; scrolling is not taken into account, and top-level
// nodes always count.
bool TTreeNode::IsVisible() const {
    for (TTreeNode* p = FParent; p; p = p->FParent)
        if (!p->FExpanded) return false;
    return true;
}

// Ancestors are expanded from the top down. If a handler vetoes one, the node stays hidden, RowOf
// answers -1 and nothing scrolls.
void TTreeNode::MakeVisible() {
    TCustomTreeView* tv = GetTreeView();
    if (!tv) return;
    std::vector<TTreeNode*> chain;
    for (TTreeNode* p = FParent; p; p = p->FParent) chain.push_back(p);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (!(*it)->FExpanded) tv->ExpandNode(*it, true);
    Integer row = tv->RowOf(this);
    if (row >= 0) tv->ScrollToRow(row);
}

// Client coordinates; a node scrolled out of view gets a top above 0 or below the client height.
TRect TTreeNode::DisplayRect(bool TextOnly) {
    TCustomTreeView* tv = GetTreeView();
    if (!tv || !IsVisible()) return {};
    if (TextOnly) return tv->LabelRect(this);
    Integer row = tv->RowOf(this);
    Integer h = tv->GetItemHeight();
    Integer top = (row - tv->FTopRow) * h;
    return {0, top, tv->GetClientWidth(), top + h};
}

void TTreeNode::Delete() { FOwner->Delete(this); }

void TTreeNode::DeleteChildren() {
    // One update around the loop gives one layout at its end; each Delete detaches the last child,
    // so the loop shrinks FChildren.
    FOwner->BeginUpdate();
    while (!FChildren.empty()) FOwner->Delete(FChildren.back());
    FOwner->EndUpdate();
}

// StartEdit may refuse (read-only, destroying, OnEditing), so this answers whether the node is now
// the one being edited.
bool TTreeNode::EditText() {
    TCustomTreeView* tv = GetTreeView();
    if (!tv) return false;
    tv->StartEdit(this);
    return tv->FEditNode == this;
}

void TTreeNode::EndEdit(bool Cancel) {
    TCustomTreeView* tv = GetTreeView();
    if (tv && tv->FEditNode == this) tv->FinishEdit(Cancel);
}

void TTreeNode::SortChildren(const std::function<bool(TTreeNode*, TTreeNode*)>& Less, bool Recurse) {
    // A stable sort keeps siblings that compare equal in their current order.
    std::stable_sort(FChildren.begin(), FChildren.end(), Less);
    if (Recurse)
        for (TTreeNode* c : FChildren) c->SortChildren(Less, true);
}

bool TTreeNode::AlphaSort(bool Recurse) { return CustomSort(nullptr, 0, Recurse); }

// Without SortProc the view's OnCompare decides, or else AnsiCompareText on the texts; Data goes
// to the comparison unchanged. Answers false for a node that has no tree view.
bool TTreeNode::CustomSort(const TTVCompare& SortProc, LPARAM Data, bool Recurse) {
    TCustomTreeView* tv = GetTreeView();
    if (!tv) return false;
    TTVCompare compare = SortProc;
    if (!compare) {
        compare = [tv](TTreeNode* a, TTreeNode* b, LPARAM d) {
            Integer r = 0;
            if (tv->OnCompare)
                tv->OnCompare(tv, a, b, Integer(d), r);
            else
                r = AnsiCompareText(a->GetText(), b->GetText());
            return r;
        };
    }
    SortChildren([&](TTreeNode* a, TTreeNode* b) { return compare(a, b, Data) < 0; }, Recurse);
    tv->LayoutChanged();
    return true;
}

// Moving onto itself or into its own subtree would make a cycle, so it does nothing. Detaching
// first means Destination's index is read without this node: with naInsert among the same siblings
// the node lands just before Destination. A null Destination with a child mode puts it at the top
// level. The sort type is not applied.
void TTreeNode::MoveTo(TTreeNode* Destination, TNodeAttachMode Mode) {
    if (Destination == this || (Destination && Destination->HasAsParent(this))) return;
    TCustomTreeView* tv = GetTreeView();
    Detach();
    TTreeNode* parent = nullptr;
    Integer index = 0;
    switch (Mode) {
    case naAdd:
        parent = Destination ? Destination->FParent : nullptr;
        index = Integer(FOwner->SiblingsOf(parent).size());
        break;
    case naAddFirst:
        parent = Destination ? Destination->FParent : nullptr;
        index = 0;
        break;
    case naAddChild:
        parent = Destination;
        index = Integer(FOwner->SiblingsOf(parent).size());
        break;
    case naAddChildFirst:
        parent = Destination;
        index = 0;
        break;
    case naInsert:
        parent = Destination ? Destination->FParent : nullptr;
        index = Destination ? Destination->GetIndex() : Integer(FOwner->SiblingsOf(parent).size());
        break;
    }
    Attach(parent, index);
    if (tv) tv->LayoutChanged();
}

// Copies the properties, not the children, expansion or cut state. The text goes through SetText
// so sorting and layout follow; the other fields change without a repaint.
void TTreeNode::Assign(TPersistent* Source) {
    if (auto* s = dynamic_cast<TTreeNode*>(Source)) {
        SetText(s->FText);
        FData = s->FData;
        FImageIndex = s->FImageIndex;
        FSelectedIndex = s->FSelectedIndex;
        FOverlayIndex = s->FOverlayIndex;
        FStateIndex = s->FStateIndex;
        FHasChildren = s->FHasChildren;
        return;
    }
    TPersistent::Assign(Source);
}

// ---- TTreeNodes ------------------------------------------------------------------------------

TTreeNodes::TTreeNodes(TCustomTreeView* AOwner) : FOwner(AOwner) {}

TPersistent* TTreeNodes::GetOwner() {
    return FOwner;
}

// Frees the top-level nodes, and through their destructors every node, without OnDeletion.
TTreeNodes::~TTreeNodes() {
    for (TTreeNode* n : FRoots) {
        n->FParent = nullptr;
        n->Free();
    }
    FRoots.clear();
}

HWND TTreeNodes::GetHandle() const { return FOwner ? FOwner->GetHandle() : nullptr; }

// Mode picks the parent and index: naAddFirst and naAddChildFirst keep index 0, and naInsert takes
// Relative's place, pushing Relative one on. With text sorting, every mode except naInsert uses
// SortedIndex instead. A node passed in is adopted; otherwise CreateNode makes one. FText is set
// directly, so no sort runs here.
TTreeNode* TTreeNodes::AddNode(TTreeNode* Node, TTreeNode* Relative, const std::string& S, void* Ptr, TNodeAttachMode Method) {
    TTreeNode* parent = nullptr;
    Integer index = 0;
    switch (Method) {
    case naAdd:
        parent = Relative ? Relative->FParent : nullptr;
        index = Integer(SiblingsOf(parent).size());
        break;
    case naAddFirst: parent = Relative ? Relative->FParent : nullptr; break;
    case naAddChild:
        parent = Relative;
        index = Integer(SiblingsOf(parent).size());
        break;
    case naAddChildFirst: parent = Relative; break;
    case naInsert:
        parent = Relative ? Relative->FParent : nullptr;
        index = Relative ? Relative->GetIndex() : Integer(SiblingsOf(parent).size());
        break;
    }
    TSortType st = FOwner->GetSortType();
    if (Method != naInsert && (st == stText || st == stBoth)) index = FOwner->SortedIndex(parent, S);
    if (!Node) Node = FOwner->CreateNode();
    Node->FOwner = this;
    Node->FText = S;
    Node->FData = Ptr;
    Node->Attach(parent, index);
    FOwner->Added(Node);
    FOwner->LayoutChanged();
    return Node;
}

TTreeNode* TTreeNodes::Add(TTreeNode* Sibling, const std::string& S) { return AddNode(nullptr, Sibling, S, nullptr, naAdd); }
TTreeNode* TTreeNodes::AddObject(TTreeNode* Sibling, const std::string& S, void* Ptr) {
    return AddNode(nullptr, Sibling, S, Ptr, naAdd);
}
TTreeNode* TTreeNodes::AddFirst(TTreeNode* Sibling, const std::string& S) { return AddNode(nullptr, Sibling, S, nullptr, naAddFirst); }
TTreeNode* TTreeNodes::AddObjectFirst(TTreeNode* Sibling, const std::string& S, void* Ptr) {
    return AddNode(nullptr, Sibling, S, Ptr, naAddFirst);
}
TTreeNode* TTreeNodes::AddChild(TTreeNode* Parent, const std::string& S) { return AddNode(nullptr, Parent, S, nullptr, naAddChild); }
TTreeNode* TTreeNodes::AddChildObject(TTreeNode* Parent, const std::string& S, void* Ptr) {
    return AddNode(nullptr, Parent, S, Ptr, naAddChild);
}
TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* Parent, const std::string& S) {
    return AddNode(nullptr, Parent, S, nullptr, naAddChildFirst);
}
TTreeNode* TTreeNodes::AddChildObjectFirst(TTreeNode* Parent, const std::string& S, void* Ptr) {
    return AddNode(nullptr, Parent, S, Ptr, naAddChildFirst);
}
TTreeNode* TTreeNodes::Insert(TTreeNode* Sibling, const std::string& S) { return AddNode(nullptr, Sibling, S, nullptr, naInsert); }
TTreeNode* TTreeNodes::InsertObject(TTreeNode* Sibling, const std::string& S, void* Ptr) {
    return AddNode(nullptr, Sibling, S, Ptr, naInsert);
}

// FDeleting is set on the whole branch by NodeDeleting, so a Delete from an OnDeletion handler for
// a node already going does nothing. The next selection is chosen while the node is still
// attached: the next sibling, then the previous one, then the parent, or null for a lone top-level
// node.
void TTreeNodes::Delete(TTreeNode* Node) {
    if (!Node || Node->FDeleting) return;
    TCustomTreeView* tv = FOwner;
    bool selectionInside = tv->FSelected && (tv->FSelected == Node || tv->FSelected->HasAsParent(Node));
    TTreeNode* candidate = nullptr;
    if (selectionInside) {
        candidate = Node->getNextSibling();
        if (!candidate) candidate = Node->getPrevSibling();
        if (!candidate) candidate = Node->FParent;
    }
    tv->NodeDeleting(Node);
    Node->Detach();
    tv->NodeRemoved(Node, selectionInside, candidate);
    Node->Free();
}

void TTreeNodes::Clear() {
    if (FRoots.empty()) return;
    BeginUpdate();
    // FClearing stops NodeRemoved from moving the selection to a neighbour; the catch restores the
    // flag and the update count if a deletion handler throws.
    FOwner->FClearing = true;
    try {
        while (!FRoots.empty()) Delete(FRoots.back());
    } catch (...) {
        FOwner->FClearing = false;
        EndUpdate();
        throw;
    }
    FOwner->FClearing = false;
    EndUpdate();
}

// Updates nest; only the outermost EndUpdate lays the tree out.
void TTreeNodes::BeginUpdate() { ++FUpdateCount; }

void TTreeNodes::EndUpdate() {
    if (--FUpdateCount == 0) FOwner->LayoutChanged();
}

// Walks every node in preorder on each call.
Integer TTreeNodes::GetCount() const {
    Integer n = 0;
    for (TTreeNode* x = GetFirstNode(); x; x = x->GetNext()) ++n;
    return n;
}

// The index is the preorder position over all nodes; one past the end, or a negative one, throws
// EListError.
TTreeNode* TTreeNodes::GetItem(Integer Index) const {
    Integer i = 0;
    for (TTreeNode* x = GetFirstNode(); x; x = x->GetNext(), ++i)
        if (i == Index) return x;
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

void TTreeNodes::Assign(TPersistent* Source) {
    auto* s = dynamic_cast<TTreeNodes*>(Source);
    if (!s) {
        TPersistent::Assign(Source);
        return;
    }
    // Clear runs inside this update, so its EndUpdate lays nothing out. Copies go through
    // AddChildObject, so a text sort type reorders the copied siblings.
    BeginUpdate();
    Clear();
    std::function<void(TTreeNode*, TTreeNode*)> copy = [&](TTreeNode* from, TTreeNode* parent) {
        TTreeNode* n = AddChildObject(parent, from->GetText(), from->GetData());
        n->Assign(from);
        for (TTreeNode* c : from->FChildren) copy(c, n);
    };
    for (TTreeNode* r : s->FRoots) copy(r, nullptr);
    EndUpdate();
}

// ---- The label editor ------------------------------------------------------------------------

class TTreeEdit : public TCustomEdit {
    LUMORA_CLASS(TTreeEdit, TCustomEdit)
public:
    // The editor is a hidden child of the tree; StartEdit shows it over a label and FinishEdit
    // hides it again.
    explicit TTreeEdit(TCustomTreeView* Tree) : TCustomEdit(Tree), FTree(Tree) {
        SetBorderStyle(bsSingle);
        SetCtl3D(false);
        SetAutoSize(false);
        SetVisible(false);
        SetTabStop(false);
    }

protected:
    void WMGetDlgCode(TMessage& Message) override {
        TCustomEdit::WMGetDlgCode(Message);
        // Asking for all keys makes Enter and Escape reach KeyDown instead of the dialog's default
        // handling.
        Message.Result |= DLGC_WANTALLKEYS;
    }
    void KeyDown(Word& Key, TShiftState Shift) override {
        TCustomEdit::KeyDown(Key, Shift);
        // Enter commits and Escape cancels; setting Key to 0 keeps the key from going further.
        if (Key == VK_RETURN || Key == VK_ESCAPE) {
            bool cancel = Key == VK_ESCAPE;
            Key = 0;
            lumora_detail::SetDiscardChar(true);
            FTree->FinishEdit(cancel);
        }
    }
    void WMKillFocus(TMessage& Message) override {
        TCustomEdit::WMKillFocus(Message);
        // Only while shown: FinishEdit hides the editor before it gives focus back to the tree.
        if (GetVisible()) FTree->FinishEdit(false);
    }

private:
    TCustomTreeView* FTree;
};

// ---- TCustomTreeView -------------------------------------------------------------------------

TCustomTreeView::TCustomTreeView(TComponent* AOwner) : TCustomControl(AOwner), FTreeNodes(new TTreeNodes(this)) {
    SetControlStyle(TControlStyle{csCaptureMouse, csDoubleClicks, csOpaque, csClickEvents});
    SetBounds(0, 0, 121, 97);
    SetTabStop(true);
    SetColor(clWindow);
    FImageLink = new TChangeLink;
    // A change in either image list lays the tree out again, since item height and label positions
    // depend on image sizes.
    FImageLink->OnChange = [this](TObject*) { LayoutChanged(); };
}

// By now BeforeDestruction has cleared the node pointers and unregistered the link.
TCustomTreeView::~TCustomTreeView() {
    delete FTreeNodes;
    delete FImageLink;
}

void TCustomTreeView::BeforeDestruction() {
    // The image lists must not call the link once this view goes, and no later paint or event may
    // reach a node through these pointers.
    if (FImages) FImages->UnRegisterChanges(FImageLink);
    if (FStateImages) FStateImages->UnRegisterChanges(FImageLink);
    FSelected = nullptr;
    FEditNode = nullptr;
    FTopNode = nullptr;
    TCustomControl::BeforeDestruction();
}

// FEdit is kept hidden between edits, so it is answered only while a node is being edited.
TCustomEdit* TCustomTreeView::GetEditControl() const { return FEditNode ? FEdit : nullptr; }

TTreeNode* TCustomTreeView::CreateNode() { return new TTreeNode(FTreeNodes); }

void TCustomTreeView::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    lumora_paint::AddBorderStyle(Params, FBorderStyle, GetCtl3D());
}

void TCustomTreeView::CreateWnd() {
    TCustomControl::CreateWnd();
    UpdateScrollBars();
}

void TCustomTreeView::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    // Forgets an image list that is being freed; SetImages and SetStateImages asked for these
    // notifications.
    if (AComponent == FImages) FImages = nullptr;
    if (AComponent == FStateImages) FStateImages = nullptr;
}

void TCustomTreeView::SetImages(TCustomImageList* Value) {
    if (FImages == Value) return;
    // The change link and the free notification move from the old list to the new one.
    if (FImages) {
        FImages->UnRegisterChanges(FImageLink);
        FImages->RemoveFreeNotification(this);
    }
    FImages = Value;
    if (Value) {
        Value->RegisterChanges(FImageLink);
        Value->FreeNotification(this);
    }
    LayoutChanged();
}

void TCustomTreeView::SetStateImages(TCustomImageList* Value) {
    if (FStateImages == Value) return;
    if (FStateImages) {
        FStateImages->UnRegisterChanges(FImageLink);
        FStateImages->RemoveFreeNotification(this);
    }
    FStateImages = Value;
    if (Value) {
        Value->RegisterChanges(FImageLink);
        Value->FreeNotification(this);
    }
    LayoutChanged();
}

void TCustomTreeView::SetIndent(Integer Value) {
    // Negative indents become 0.
    FIndent = std::max(0, Value);
    LayoutChanged();
}

// Buttons and lines only change what is drawn; ShowRoot changes NodeLeft, so it needs a layout.
void TCustomTreeView::SetShowButtons(bool Value) {
    FShowButtons = Value;
    Invalidate();
}

void TCustomTreeView::SetShowLines(bool Value) {
    FShowLines = Value;
    Invalidate();
}

void TCustomTreeView::SetShowRoot(bool Value) {
    FShowRoot = Value;
    LayoutChanged();
}

void TCustomTreeView::SetHideSelection(bool Value) {
    FHideSelection = Value;
    Invalidate();
}

void TCustomTreeView::SetHotTrack(bool Value) {
    FHotTrack = Value;
    // The hot node is dropped so no stale underline is left.
    FHotNode = nullptr;
    Invalidate();
}

void TCustomTreeView::SetRowSelect(bool Value) {
    FRowSelect = Value;
    Invalidate();
}

void TCustomTreeView::SetSortType(TSortType Value) {
    if (FSortType == Value) return;
    FSortType = Value;
    // stNone leaves the order as it is; any other value sorts the whole tree through AlphaSort,
    // which uses OnCompare or the text even for stData.
    if (Value != stNone) AlphaSort(true);
}

void TCustomTreeView::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    RecreateWnd();
    FrameChanged();
}

Integer TCustomTreeView::GetItemHeight() {
    // An FItemHeight of 0 means automatic: the text height of "Wg" plus 3, and at least each image
    // list's height plus 1. Text 13 high with 16-pixel images gives 17.
    if (FItemHeight > 0) return FItemHeight;
    Integer h = lumora_paint::MeasureCanvas(GetFont())->TextHeight("Wg") + 3;
    if (FImages) h = std::max(h, FImages->GetHeight() + 1);
    if (FStateImages) h = std::max(h, FStateImages->GetHeight() + 1);
    return h;
}

void TCustomTreeView::SetItemHeight(Integer Value) {
    FItemHeight = std::max(0, Value);
    LayoutChanged();
}

// ---- Rows and geometry -----------------------------------------------------------------------

const std::vector<TTreeNode*>& TCustomTreeView::VisibleRows() {
    // A rebuild lists the top-level nodes in preorder and enters only expanded nodes. After it,
    // FTopRow is found again from the node HoldTopNode recorded, or from its nearest ancestor
    // still shown; std::exchange makes that a one-time use. When none is found, FTopRow stays as
    // it was.
    if (FRowsValid) return FRows;
    FRows.clear();
    std::function<void(const std::vector<TTreeNode*>&)> walk = [&](const std::vector<TTreeNode*>& nodes) {
        for (TTreeNode* n : nodes) {
            FRows.push_back(n);
            if (n->FExpanded) walk(n->FChildren);
        }
    };
    walk(FTreeNodes->FRoots);
    FRowsValid = true;
    // The node held on top, or the nearest of its parents still shown (it went into a collapsed
    // branch).
    for (TTreeNode* n = std::exchange(FTopNode, nullptr); n; n = n->FParent) {
        auto it = std::find(FRows.begin(), FRows.end(), n);
        if (it == FRows.end()) continue;
        FTopRow = Integer(it - FRows.begin());
        break;
    }
    return FRows;
}

void TCustomTreeView::HoldTopNode() {
    // Records the node at the top row before the cache goes stale, so the view stays on that node
    // and not on its row number. Nothing is recorded when the rows are already stale, so the first
    // recording stands until the next rebuild.
    if (!FRowsValid || IsDestroying()) return;
    // A tree at its top stays there: the rows added before the first are seen.
    FTopNode = FTopRow > 0 && FTopRow < Integer(FRows.size()) ? FRows[size_t(FTopRow)] : nullptr;
}

// Answers -1 for a node not shown; it may rebuild the rows and then searches them linearly.
Integer TCustomTreeView::RowOf(TTreeNode* Node) {
    const auto& rows = VisibleRows();
    auto it = std::find(rows.begin(), rows.end(), Node);
    return it == rows.end() ? -1 : Integer(it - rows.begin());
}

// At least 1, even for a client shorter than one row; 100 pixels with 16-pixel rows gives 6.
Integer TCustomTreeView::VisibleRowCount() { return std::max(1, GetClientHeight() / GetItemHeight()); }

Integer TCustomTreeView::NodeLeft(TTreeNode* Node) {
    // One indent column per level, plus one for the root's lines or buttons. Level 2, indent 19,
    // root shown with lines, no horizontal scroll: 3 × 19 + 2 = 59.
    Integer columns = Node->GetLevel() + (FShowRoot && (FShowLines || FShowButtons) ? 1 : 0);
    return columns * FIndent - FLeftPos + 2;
}

TRect TCustomTreeView::LabelRect(TTreeNode* Node) {
    Integer row = RowOf(Node);
    if (row < 0) return {};
    Integer h = GetItemHeight();
    Integer top = (row - FTopRow) * h;
    Integer x = NodeLeft(Node);
    // The state image takes room only for a node with a state index, but the image list's width
    // (plus 1) is always reserved.
    if (FStateImages && Node->FStateIndex >= 0) x += FStateImages->GetWidth();
    if (FImages) x += FImages->GetWidth() + 1;
    Integer w = lumora_paint::MeasureCanvas(GetFont())->TextWidth(Node->FText) + 4;
    return {x, top, x + w, top + h};
}

void TCustomTreeView::InvalidateNode(TTreeNode* Node) {
    // Within an update the whole tree is repainted at its end.
    if (!Node || !HandleAllocated() || FTreeNodes->FUpdateCount > 0) return;
    Integer row = RowOf(Node);
    if (row < 0) return;
    Integer h = GetItemHeight();
    TRect r{0, (row - FTopRow) * h, GetClientWidth(), (row - FTopRow + 1) * h};
    InvalidateRect(&r, false);
}

void TCustomTreeView::LayoutChanged() {
    // HoldTopNode must run while the rows are still valid, before they are marked stale.
    HoldTopNode();
    FRowsValid = false;
    if (FTreeNodes->FUpdateCount > 0 || IsDestroying()) return;
    UpdateScrollBars();
    // An open editor follows its label, at least 60 pixels wide.
    if (FEditNode && FEdit) {
        TRect r = LabelRect(FEditNode);
        FEdit->SetBounds(r.Left - 1, r.Top, std::max(r.Width() + 20, 60), r.Height());
    }
    Invalidate();
}

void TCustomTreeView::UpdateScrollBars() {
    if (!HandleAllocated() || IsDestroying()) return;
    const auto& rows = VisibleRows();
    Integer page = VisibleRowCount();
    // The top row is clamped so the last page is full: 50 rows with a page of 10 allow 0 to 40.
    FTopRow = std::clamp(FTopRow, 0, std::max(0, Integer(rows.size()) - page));
    TScrollInfo si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMax = std::max(0, Integer(rows.size()) - 1);
    si.nPage = UINT(page);
    si.nPos = FTopRow;
    // The position SetScrollInfo answers becomes the top row.
    FTopRow = SetScrollInfo(this, SB_VERT, si, true);
    Integer width = 0;
    TCanvas* mc = lumora_paint::MeasureCanvas(GetFont());
    for (TTreeNode* n : rows) {
        // Measured once per text and font: layouts follow every change of a large tree.
        if (n->FTextWidth < 0) n->FTextWidth = mc->TextWidth(n->FText);
        // Widths are measured without scrolling (FLeftPos added back), so the horizontal range
        // does not depend on the current position.
        Integer x = NodeLeft(n) + FLeftPos + n->FTextWidth + 6;
        if (FImages) x += FImages->GetWidth() + 1;
        width = std::max(width, x);
    }
    TScrollInfo hi;
    hi.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    hi.nMax = std::max(0, width - 1);
    hi.nPage = UINT(GetClientWidth());
    hi.nPos = FLeftPos;
    FLeftPos = SetScrollInfo(this, SB_HORZ, hi, true);
}

// Scrolls as little as possible: a row above the view becomes the top, and a row below becomes the
// last. With top 10 and a page of 8, row 20 makes 13 the top.
void TCustomTreeView::ScrollToRow(Integer Row) {
    Integer page = VisibleRowCount();
    if (Row < FTopRow)
        FTopRow = Row;
    else if (Row >= FTopRow + page)
        FTopRow = Row - page + 1;
    else
        return;
    UpdateScrollBars();
    Invalidate();
}

TTreeNode* TCustomTreeView::GetTopItem() {
    const auto& rows = VisibleRows();
    // Null when there are no rows.
    return FTopRow < Integer(rows.size()) ? rows[size_t(FTopRow)] : nullptr;
}

// Hidden nodes are ignored; UpdateScrollBars may clamp, so a node near the end may not end up on
// top.
void TCustomTreeView::SetTopItem(TTreeNode* Value) {
    Integer row = RowOf(Value);
    if (row < 0) return;
    FTopRow = row;
    UpdateScrollBars();
    Invalidate();
}

// The row comes from Y only; any X inside the client hits it. Y 40 with 16-pixel rows and top 5
// gives row 7.
TTreeNode* TCustomTreeView::GetNodeAt(Integer X, Integer Y) {
    if (Y < 0 || X < 0 || X >= GetClientWidth()) return nullptr;
    const auto& rows = VisibleRows();
    Integer row = FTopRow + Y / GetItemHeight();
    return row < Integer(rows.size()) ? rows[size_t(row)] : nullptr;
}

// Outside the client, only the side flags are answered. Inside, the zones run from left to right:
// indent or button, state icon, icon, label, then the rest of the row.
THitTests TCustomTreeView::GetHitTestInfoAt(Integer X, Integer Y) {
    THitTests r;
    TRect cr = GetClientRect();
    if (Y < 0) r.Include(htAbove);
    if (Y >= cr.Bottom) r.Include(htBelow);
    if (X < 0) r.Include(htToLeft);
    if (X >= cr.Right) r.Include(htToRight);
    if (!r.Empty()) return r;
    TTreeNode* n = GetNodeAt(X, Y);
    if (!n) return {htNowhere};
    Integer left = NodeLeft(n);
    if (X < left) {
        // The button column is the same one DrawRow uses; a click within 5 pixels of it counts.
        // With left 40 and indent 19 the centre is 29, so x from 24 to 34 hits.
        Integer mid = left - FIndent / 2 - 2;
        bool buttonHere = FShowButtons && n->FHasChildren && (n->FParent || FShowRoot);
        return buttonHere && std::abs(X - mid) <= 5 ? THitTests{htOnButton} : THitTests{htOnIndent};
    }
    Integer x = left;
    if (FStateImages && n->FStateIndex >= 0) {
        if (X < x + FStateImages->GetWidth()) return {htOnStateIcon};
        x += FStateImages->GetWidth();
    }
    if (FImages) {
        if (X < x + FImages->GetWidth() + 1) return {htOnIcon};
    }
    TRect label = LabelRect(n);
    if (X < label.Right) return {htOnLabel};
    return {htOnRight};
}

// ---- Selection, expansion, editing -----------------------------------------------------------

bool TCustomTreeView::CanChange(TTreeNode* Node) {
    // The Can hooks let a handler veto by clearing allow; the others only notify.
    bool allow = true;
    if (OnChanging) OnChanging(this, Node, allow);
    return allow;
}

void TCustomTreeView::Change(TTreeNode* Node) {
    if (OnChange) OnChange(this, Node);
}

bool TCustomTreeView::CanExpand(TTreeNode* Node) {
    bool allow = true;
    if (OnExpanding) OnExpanding(this, Node, allow);
    return allow;
}

void TCustomTreeView::Expand(TTreeNode* Node) {
    if (OnExpanded) OnExpanded(this, Node);
}

bool TCustomTreeView::CanCollapse(TTreeNode* Node) {
    bool allow = true;
    if (OnCollapsing) OnCollapsing(this, Node, allow);
    return allow;
}

void TCustomTreeView::Collapse(TTreeNode* Node) {
    if (OnCollapsed) OnCollapsed(this, Node);
}

bool TCustomTreeView::CanEdit(TTreeNode* Node) {
    bool allow = true;
    if (OnEditing) OnEditing(this, Node, allow);
    return allow;
}

void TCustomTreeView::Edit(const TTVItem& Item) {
    TTreeNode* node = Item.hItem;
    // A null text means the edit was cancelled: OnEdited is not called and the text stays.
    // OnEdited may change the text before SetText applies it.
    if (!Item.pszText) return;
    std::string s = Item.pszText;
    if (OnEdited) OnEdited(this, node, s);
    if (node) node->SetText(s);
}

// NodeDeleting calls this for each node of a deleted branch, parents before their children.
void TCustomTreeView::Delete(TTreeNode* Node) {
    if (OnDeletion) OnDeletion(this, Node);
}

void TCustomTreeView::Added(TTreeNode* Node) {
    if (OnAddition) OnAddition(this, Node);
}

// DrawRow calls these before drawing, so a handler can set the image indexes on demand.
void TCustomTreeView::GetImageIndex(TTreeNode* Node) {
    if (OnGetImageIndex) OnGetImageIndex(this, Node);
}

void TCustomTreeView::GetSelectedIndex(TTreeNode* Node) {
    if (OnGetSelectedIndex) OnGetSelectedIndex(this, Node);
}

bool TCustomTreeView::CustomDraw(const TRect& ARect) {
    bool defaultDraw = true;
    if (OnCustomDraw) OnCustomDraw(this, ARect, defaultDraw);
    return defaultDraw;
}

bool TCustomTreeView::CustomDrawItem(TTreeNode* Node, TCustomDrawState State) {
    bool defaultDraw = true;
    if (OnCustomDrawItem) OnCustomDrawItem(this, Node, State, defaultDraw);
    return defaultDraw;
}

void TCustomTreeView::SetSelected(TTreeNode* Value) {
    if (Value == FSelected) return;
    if (IsDestroying()) return;
    if (!CanChange(Value)) return;
    // OnChanging may free the control, so its life is checked after the handler.
    if (!IsLiveControl(this)) return;
    TTreeNode* old = FSelected;
    FSelected = Value;
    if (Value) {
        // FSelected already holds Value and no collapsed node is its ancestor, so these collapses
        // do not move the selection.
        if (FAutoExpand) {
            // One branch open: the others close.
            std::vector<TTreeNode*> keep;
            for (TTreeNode* p = Value; p; p = p->FParent) keep.push_back(p);
            for (TTreeNode* n = FTreeNodes->GetFirstNode(); n; n = n->GetNext())
                if (n->FExpanded && std::find(keep.begin(), keep.end(), n) == keep.end()) ExpandNode(n, false);
            ExpandNode(Value, true);
        }
        Value->MakeVisible();
    }
    // The old and new rows are repainted, and OnChange fires last, once the view is consistent.
    InvalidateNode(old);
    InvalidateNode(Value);
    Invalidate();
    Change(Value);
}

// Answers whether the selection really changed; OnChanging may veto it.
bool TCustomTreeView::UserSelect(TTreeNode* Node) {
    if (!Node || Node == FSelected) return false;
    TTreeNode* before = FSelected;
    SetSelected(Node);
    return FSelected != before;
}

void TCustomTreeView::SetDropTarget(TTreeNode* Value) {
    if (FDropTarget == Value) return;
    InvalidateNode(FDropTarget);
    FDropTarget = Value;
    InvalidateNode(Value);
}

// Refuses nodes without children and vetoed ones; expanding a node already expanded still fires
// both events. A collapse moves the selection from inside the branch to the node and cancels an
// edit inside it. The notifying event fires after the layout.
bool TCustomTreeView::ExpandNode(TTreeNode* Node, bool Expand) {
    if (!Node || !Node->FHasChildren || IsDestroying()) return false;
    if (Expand) {
        if (!CanExpand(Node)) return false;
        Node->FExpanded = true;
        LayoutChanged();
        this->Expand(Node);
    } else {
        if (!CanCollapse(Node)) return false;
        Node->FExpanded = false;
        if (FSelected && FSelected->HasAsParent(Node)) SetSelected(Node);
        if (FEditNode && FEditNode->HasAsParent(Node)) FinishEdit(true);
        LayoutChanged();
        Collapse(Node);
    }
    return true;
}

// Each top-level node expands or collapses its whole branch.
void TCustomTreeView::FullExpand() {
    for (TTreeNode* n = FTreeNodes->GetFirstNode(); n; n = n->getNextSibling()) n->Expand(true);
}

void TCustomTreeView::FullCollapse() {
    for (TTreeNode* n = FTreeNodes->GetFirstNode(); n; n = n->getNextSibling()) n->Collapse(true);
}

bool TCustomTreeView::AlphaSort(bool Recurse) { return CustomSort(nullptr, 0, Recurse); }

// A non-recursive sort orders only the top-level nodes.
bool TCustomTreeView::CustomSort(const TTVCompare& SortProc, LPARAM Data, bool Recurse) {
    TTVCompare compare = SortProc;
    if (!compare) {
        compare = [this](TTreeNode* a, TTreeNode* b, LPARAM d) {
            Integer r = 0;
            if (OnCompare)
                OnCompare(this, a, b, Integer(d), r);
            else
                r = AnsiCompareText(a->GetText(), b->GetText());
            return r;
        };
    }
    auto less = [&](TTreeNode* a, TTreeNode* b) { return compare(a, b, Data) < 0; };
    std::stable_sort(FTreeNodes->FRoots.begin(), FTreeNodes->FRoots.end(), less);
    if (Recurse)
        for (TTreeNode* r : FTreeNodes->FRoots) r->SortChildren(less, true);
    LayoutChanged();
    return true;
}

// Expects sorted siblings and compares text only, never OnCompare. Equal texts go after the
// existing ones: among a, b, b, c, a new b gets index 3.
Integer TCustomTreeView::SortedIndex(TTreeNode* Parent, const std::string& S) {
    const auto& siblings = FTreeNodes->SiblingsOf(Parent);
    Integer i = 0;
    while (i < Integer(siblings.size()) && AnsiCompareText(siblings[size_t(i)]->FText, S) <= 0) ++i;
    return i;
}

// The top is recorded before the branch leaves. When it lies inside the branch, it moves to the
// next sibling of the node or of its nearest ancestor (the first row after the branch), else the
// previous sibling, else the parent.
void TCustomTreeView::NodeDeleting(TTreeNode* Node) {
    // A node held on top that goes gives the top to the row that takes its place: the one after
    // its branch, else the one before.
    HoldTopNode();
    if (FTopNode && (FTopNode == Node || FTopNode->HasAsParent(Node))) {
        TTreeNode* next = nullptr;
        for (TTreeNode* n = Node; n && !next; n = n->FParent) next = n->getNextSibling();
        FTopNode = next ? next : Node->getPrevSibling() ? Node->getPrevSibling() : Node->FParent;
    }
    // Each node is marked and announced before its children; the child list is copied so a handler
    // that changes it does not break the walk.
    std::function<void(TTreeNode*)> notify = [&](TTreeNode* n) {
        n->FDeleting = true;
        if (!IsDestroying()) Delete(n);
        for (TTreeNode* c : std::vector<TTreeNode*>(n->FChildren)) notify(c);
    };
    notify(Node);
}

// Every pointer the view holds into the removed branch is cleared, since the nodes are freed right
// after; a pending label edit loses its timer too.
void TCustomTreeView::NodeRemoved(TTreeNode* Node, bool SelectionInside, TTreeNode* Candidate) {
    auto inside = [&](TTreeNode* n) { return n && (n == Node || n->HasAsParent(Node)); };
    if (inside(FEditNode)) {
        FEditNode = nullptr;
        if (FEdit) FEdit->SetVisible(false);
    }
    if (inside(FDropTarget)) FDropTarget = nullptr;
    if (inside(FHotNode)) FHotNode = nullptr;
    if (inside(FRClickNode)) FRClickNode = nullptr;
    if (inside(FPressNode)) FPressNode = nullptr;
    if (inside(FPendingEditNode)) {
        FPendingEditNode = nullptr;
        if (HandleAllocated()) KillTimer(this, kEditTimer);
    }
    FRowsValid = false;
    if (SelectionInside) {
        // The selection moves to a neighbour of the deleted node (nothing while clearing).
        FSelected = nullptr;
        // The neighbour becomes selected directly, without OnChanging, and OnChange reports it.
        if (!FClearing && !IsDestroying()) {
            FSelected = Candidate;
            Change(Candidate);
        }
    }
    LayoutChanged();
}

// A running edit is committed first; OnEditing may then refuse. The editor is created once and
// reused, at least 60 pixels wide.
void TCustomTreeView::StartEdit(TTreeNode* Node) {
    if (!Node || FReadOnly || IsDestroying()) return;
    if (FEditNode) FinishEdit(false);
    if (!CanEdit(Node)) return;
    Node->MakeVisible();
    if (!FEdit) {
        FEdit = new TTreeEdit(this);
        FEdit->SetParent(this);
    }
    FEditNode = Node;
    TRect r = LabelRect(Node);
    FEdit->SetFont(GetFont());
    FEdit->SetBounds(r.Left - 1, r.Top, std::max(r.Width() + 20, 60), r.Height());
    FEdit->SetText(Node->FText);
    FEdit->SetVisible(true);
    FEdit->SelectAll();
    if (FEdit->CanFocus()) FEdit->SetFocus();
}

void TCustomTreeView::FinishEdit(bool Cancel) {
    TTreeNode* node = FEditNode;
    if (!node) return;
    // FEditNode is cleared first, so a FinishEdit re-entered through the focus change returns at
    // once; the text is read before the editor is hidden.
    FEditNode = nullptr;
    std::string text = FEdit ? FEdit->GetText() : node->FText;
    bool hadFocus = FEdit && FEdit->Focused();
    if (FEdit) FEdit->SetVisible(false);
    // Focus goes back to the tree only when the editor had it.
    if (hadFocus && CanFocus()) SetFocus();
    TTVItem item;
    item.hItem = node;
    item.pszText = Cancel ? nullptr : text.c_str();
    Edit(item);
    Invalidate();
}

// ---- Painting --------------------------------------------------------------------------------

void TCustomTreeView::WMEraseBkgnd(TMessage& Message) { Message.Result = 1; }

// The brush and font colours set by Paint (or left by custom drawing) are saved at once, because
// lines and buttons change the canvas before the label is drawn.
void TCustomTreeView::DrawRow(TTreeNode* Node, Integer Row, TCanvas* C) {
    Integer h = GetItemHeight();
    Integer top = (Row - FTopRow) * h;
    Integer mid = top + h / 2;
    Integer left = NodeLeft(Node);
    // The label takes the colours prepared for the item (and left by custom drawing).
    TColor labelBrush = C->GetBrush()->GetColor();
    TColor labelText = C->GetFont()->GetColor();
    // Lines: through every ancestor's column whose branch goes on below, then this node's.
    if (FShowLines) {
        C->GetPen()->SetStyle(psDot);
        C->GetPen()->SetWidth(1);
        C->GetPen()->SetColor(clGrayText);
        C->GetBrush()->SetStyle(bsClear);
        Integer col = left - FIndent / 2 - 2;
        bool rootLines = Node->FParent || FShowRoot;
        if (rootLines) {
            C->MoveTo(col, mid);
            C->LineTo(left, mid);
            // The vertical line starts at the row's middle for the first top-level node and stops
            // there for a last sibling, so the lines end at the first and last node.
            bool above = Node->FParent || Node->getPrevSibling();
            C->MoveTo(col, above ? top : mid);
            C->LineTo(col, Node->getNextSibling() ? top + h : mid + 1);
        }
        Integer x = col;
        // Each ancestor that has a next sibling carries a full-height line through its column; the
        // top level has no column when the root is hidden.
        for (TTreeNode* p = Node->FParent; p; p = p->FParent) {
            x -= FIndent;
            if (!p->FParent && !FShowRoot) break;
            if (p->getNextSibling()) {
                C->MoveTo(x, top);
                C->LineTo(x, top + h);
            }
        }
        C->GetPen()->SetStyle(psSolid);
    }
    // The button.
    if (FShowButtons && Node->FHasChildren && (Node->FParent || FShowRoot)) {
        Integer cx = left - FIndent / 2 - 2;
        TRect b{cx - 4, mid - 4, cx + 5, mid + 5};
        C->GetBrush()->SetStyle(bsSolid);
        C->GetBrush()->SetColor(clWindow);
        C->GetPen()->SetColor(clGrayText);
        C->GetPen()->SetStyle(psSolid);
        C->Rectangle(b);
        C->GetPen()->SetColor(clWindowText);
        C->MoveTo(cx - 2, mid);
        C->LineTo(cx + 3, mid);
        if (!Node->FExpanded) {
            C->MoveTo(cx, mid - 2);
            C->LineTo(cx, mid + 3);
        }
    }
    Integer x = left;
    if (FStateImages && Node->FStateIndex >= 0) {
        FStateImages->Draw(C, x, top + (h - FStateImages->GetHeight()) / 2, Node->FStateIndex, GetEnabled());
        x += FStateImages->GetWidth();
    }
    bool selected = Node == FSelected || Node == FDropTarget || Node == FRClickNode;
    bool showSelection = (FDropTarget == Node || FRClickNode == Node) || (Node == FSelected && (Focused() || !FHideSelection || IsEditing()));
    if (FImages) {
        GetImageIndex(Node);
        if (Node == FSelected) GetSelectedIndex(Node);
        Integer index = Node == FSelected ? Node->FSelectedIndex : Node->FImageIndex;
        if (index >= 0 && index < FImages->GetCount()) {
            Integer iy = top + (h - FImages->GetHeight()) / 2;
            // A cut node's image is drawn in the selected style.
            TDrawingStyle style = Node->FCut ? dsSelected : dsNormal;
            if (Node->FOverlayIndex >= 0)
                FImages->DrawOverlay(C, x, iy, index, Node->FOverlayIndex, style, itImage, GetEnabled());
            else
                FImages->Draw(C, x, iy, index, style, itImage, GetEnabled());
        }
        x += FImages->GetWidth() + 1;
    }
    // The label, in the colours the custom drawing left on the canvas.
    std::string text = Node->FText;
    // The editor covers the label, so the label is not drawn while its node is being edited.
    if (FEditNode == Node) return;
    C->GetBrush()->SetColor(labelBrush);
    C->GetFont()->SetColor(labelText);
    TRect label{x, top, x + C->TextWidth(text) + 4, top + h};
    if (FRowSelect) label.Right = GetClientWidth();
    if (selected && showSelection) {
        C->GetBrush()->SetStyle(bsSolid);
        C->FillRect(label);
    } else if (FHotTrack && Node == FHotNode) {
        C->GetFont()->SetStyle(C->GetFont()->GetStyle() + TFontStyles{fsUnderline});
    }
    C->GetBrush()->SetStyle(bsClear);
    TRect tr{label.Left + 2, label.Top, label.Right, label.Bottom};
    DrawText(C->GetHandle(), text, &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // The focus rectangle is drawn only while the tree itself has focus and no edit runs.
    if (Node == FSelected && Focused() && !IsEditing()) {
        C->GetBrush()->SetStyle(bsSolid);
        C->DrawFocusRect(label);
    }
}

// The background is filled here rather than on erase. OnCustomDraw can answer false to skip every
// row.
void TCustomTreeView::Paint() {
    TCanvas* c = GetCanvas();
    TRect cr = GetClientRect();
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(GetColor());
    c->FillRect(cr);
    if (IsCustomDrawn() && !CustomDraw(cr)) return;
    // A copy of the rows, so that handlers changing the tree while it is drawn do not break the
    // loop.
    const auto rows = VisibleRows();
    Integer h = GetItemHeight();
    // Rows are drawn from the top row until one would start below the client.
    for (Integer row = FTopRow; row < Integer(rows.size()) && (row - FTopRow) * h < cr.Bottom; ++row) {
        TTreeNode* n = rows[size_t(row)];
        bool selected = n == FSelected || n == FDropTarget || n == FRClickNode;
        bool focused = Focused() || IsEditing();
        bool showSelection = (n == FDropTarget || n == FRClickNode) || (n == FSelected && (focused || !FHideSelection));
        c->SetFont(GetFont());
        c->GetBrush()->SetStyle(bsSolid);
        c->GetBrush()->SetColor(GetColor());
        TCustomDrawState state;
        if (selected && showSelection) {
            state.Include(cdsSelected);
            bool active = focused || n == FDropTarget || n == FRClickNode;
            // The highlight colours are used while focused or for drop and right-click targets;
            // otherwise a selection kept visible by HideSelection false takes the button-face
            // colours.
            c->GetBrush()->SetColor(active ? TColor(clHighlight) : TColor(clBtnFace));
            c->GetFont()->SetColor(active ? TColor(clHighlightText) : TColor(clBtnText));
        }
        if (n == FSelected && focused) state.Include(cdsFocused);
        if (FHotTrack && n == FHotNode) state.Include(cdsHot);
        if (!GetEnabled()) {
            state.Include(cdsDisabled);
            c->GetFont()->SetColor(clGrayText);
        }
        TRect rowRect{0, (row - FTopRow) * h, cr.Right, (row - FTopRow + 1) * h};
        lumora_paint::TClipScope clip(c, rowRect);
        // A custom item drawer may skip the row, or free the control, which ends the paint.
        if (IsCustomDrawn() && !CustomDrawItem(n, state)) continue;
        if (!IsLiveControl(this)) return;
        DrawRow(n, row, c);
    }
}

// ---- Input -----------------------------------------------------------------------------------

void TCustomTreeView::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    // A left click commits an open edit first. Each later step that can run handler code is
    // followed by a check that the control is still alive.
    if (IsEditing() && Button == mbLeft) FinishEdit(false);
    if (!IsLiveControl(this)) return;
    if (Button == mbLeft || Button == mbRight) {
        if (CanFocus() && !Focused()) SetFocus();
        if (!IsLiveControl(this)) return;
    }
    TTreeNode* node = GetNodeAt(X, Y);
    THitTests hit = GetHitTestInfoAt(X, Y);
    bool onItem = hit.Contains(htOnLabel) || hit.Contains(htOnIcon) || hit.Contains(htOnStateIcon) ||
                  (FRowSelect && (hit.Contains(htOnRight) || hit.Contains(htOnIndent)));
    if (Button == mbLeft && node) {
        if (FPendingEditNode) {
            FPendingEditNode = nullptr;
            KillTimer(this, kEditTimer);
        }
        if (hit.Contains(htOnButton)) {
            ExpandNode(node, !node->FExpanded);
        } else if (onItem) {
            FPressNode = node;
            // FPressWasSelected stays false on a double click, so its second click never starts an
            // edit in MouseUp.
            FPressWasSelected = node == FSelected && !Shift.Contains(ssDouble);
            UserSelect(node);
            if (Shift.Contains(ssDouble) && IsLiveControl(this) && node->FHasChildren) ExpandNode(node, !node->FExpanded);
        }
    } else if (Button == mbRight && node && onItem) {
        // The right-clicked node is drawn as selected until WMRButtonUp.
        FRClickNode = node;
        InvalidateNode(node);
    }
    if (IsLiveControl(this)) TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomTreeView::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    if (FHotTrack) {
        // A node is hot only while the mouse is over its label.
        TTreeNode* hot = GetHitTestInfoAt(X, Y).Contains(htOnLabel) ? GetNodeAt(X, Y) : nullptr;
        if (hot != FHotNode) {
            InvalidateNode(FHotNode);
            FHotNode = hot;
            InvalidateNode(hot);
        }
    }
    TCustomControl::MouseMove(Shift, X, Y);
}

void TCustomTreeView::CMMouseLeave(TMessage& Message) {
    TCustomControl::CMMouseLeave(Message);
    if (FHotNode) {
        InvalidateNode(FHotNode);
        FHotNode = nullptr;
    }
}

void TCustomTreeView::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    if (Button == mbLeft && FPressNode) {
        TTreeNode* node = GetNodeAt(X, Y);
        // A click on the label of the node that was selected already edits it, unless a second
        // click makes it a double click.
        if (node == FPressNode && FPressWasSelected && !FReadOnly && GetHitTestInfoAt(X, Y).Contains(htOnLabel)) {
            // The edit waits one double-click time; a click in the meantime kills the timer in
            // MouseDown, so a double click expands instead of editing.
            FPendingEditNode = node;
            SetTimer(this, kEditTimer, GetDoubleClickTime());
        }
        FPressNode = nullptr;
    }
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TCustomTreeView::WMTimer(TMessage& Message) {
    if (Message.WParam != kEditTimer) {
        TCustomControl::WMTimer(Message);
        return;
    }
    KillTimer(this, kEditTimer);
    TTreeNode* node = FPendingEditNode;
    FPendingEditNode = nullptr;
    // The node must still be selected when the timer fires.
    if (node && node == FSelected) StartEdit(node);
}

void TCustomTreeView::WMRButtonUp(TMessage& Message) {
    TTreeNode* node = FRClickNode;
    if (node) {
        FRClickNode = nullptr;
        InvalidateNode(node);
        // FRightClickSelect makes the right-clicked node the selection on release.
        if (FRightClickSelect) SetSelected(node);
    }
    if (IsLiveControl(this)) TCustomControl::WMRButtonUp(Message);
}

void TCustomTreeView::KeyDown(Word& Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    // A key the base class or OnKeyDown consumed arrives as 0.
    if (Key == 0) return;
    const auto rows = VisibleRows();
    if (rows.empty()) return;
    // Row -1 when nothing, or nothing shown, is selected; VK_DOWN then goes to row 0.
    Integer row = FSelected ? RowOf(FSelected) : -1;
    // A page step keeps one row of overlap: 10 rows shown step by 9. go clamps the target into the
    // rows.
    Integer page = std::max(1, VisibleRowCount() - 1);
    auto go = [&](Integer r) { UserSelect(rows[size_t(std::clamp(r, 0, Integer(rows.size()) - 1))]); };
    switch (Key) {
    case VK_UP: go(row < 0 ? 0 : row - 1); break;
    case VK_DOWN: go(row + 1); break;
    case VK_HOME: go(0); break;
    case VK_END: go(Integer(rows.size()) - 1); break;
    case VK_PRIOR: go(row - page); break;
    case VK_NEXT: go(row + page); break;
    // Left collapses an expanded node, or else moves to its parent; Backspace only moves to the
    // parent.
    case VK_LEFT:
    case VK_BACK:
        if (!FSelected) go(0);
        else if (Key == VK_LEFT && FSelected->FExpanded && FSelected->FHasChildren) ExpandNode(FSelected, false);
        else if (FSelected->FParent) UserSelect(FSelected->FParent);
        break;
    // Right expands a collapsed node, or else moves to its first child.
    case VK_RIGHT:
        if (!FSelected) go(0);
        else if (FSelected->FHasChildren && !FSelected->FExpanded) ExpandNode(FSelected, true);
        else if (FSelected->FExpanded && !FSelected->FChildren.empty()) UserSelect(FSelected->FChildren.front());
        break;
    case VK_ADD:
        if (FSelected) ExpandNode(FSelected, true);
        break;
    case VK_SUBTRACT:
        if (FSelected) ExpandNode(FSelected, false);
        break;
    case VK_MULTIPLY:
        if (FSelected) FSelected->Expand(true);
        break;
    case VK_F2:
        if (FSelected) StartEdit(FSelected);
        break;
    default: return;
    }
}

void TCustomTreeView::KeyPress(Char& Key) {
    TCustomControl::KeyPress(Key);
    // Control characters and the expand and collapse signs are not searched for.
    if (Key < 32 || Key == U'+' || Key == U'-' || Key == U'*') return;
    const auto rows = VisibleRows();
    if (rows.empty()) return;
    // A selection out of view (inside a collapsed branch) counts as none.
    Integer i = FTypeAhead.Find(Key, 1000, true, Integer(rows.size()), FSelected ? RowOf(FSelected) : -1,
                                [&](Integer n) -> const std::string& { return rows[size_t(n)]->FText; });
    if (i >= 0) UserSelect(rows[size_t(i)]);
}

bool TCustomTreeView::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
    if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
    // Positive deltas scroll up: 3 wheel lines and a delta of WHEEL_DELTA move the top up 3 rows.
    // The wheel always counts as handled.
    Integer lines = Mouse->GetWheelScrollLines() * WheelDelta / WHEEL_DELTA;
    Integer top = std::clamp(FTopRow - lines, 0, std::max(0, Integer(VisibleRows().size()) - VisibleRowCount()));
    if (top != FTopRow) {
        FTopRow = top;
        UpdateScrollBars();
        Invalidate();
    }
    return true;
}

// Arrow keys and characters go to the tree instead of dialog navigation.
void TCustomTreeView::WMGetDlgCode(TMessage& Message) { Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; }

// A new size changes the page, so both scroll ranges are set again.
void TCustomTreeView::WMSize(TMessage& Message) {
    TCustomControl::WMSize(Message);
    UpdateScrollBars();
    Invalidate();
}

void TCustomTreeView::WMVScroll(TMessage& Message) {
    Integer top = FTopRow;
    Integer page = VisibleRowCount();
    switch (ScrollCode(Message)) {
    case SB_LINEUP: --top; break;
    case SB_LINEDOWN: ++top; break;
    case SB_PAGEUP: top -= page; break;
    case SB_PAGEDOWN: top += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: top = ScrollPos(Message); break;
    case SB_TOP: top = 0; break;
    // SB_BOTTOM overshoots on purpose; the clamp below brings it to the last full page.
    case SB_BOTTOM: top = Integer(VisibleRows().size()); break;
    default: return;
    }
    top = std::clamp(top, 0, std::max(0, Integer(VisibleRows().size()) - page));
    if (top == FTopRow) return;
    FTopRow = top;
    UpdateScrollBars();
    LayoutChanged();
}

// Line steps are one indent. Only the lower bound is clamped here; the upper one comes from the
// position SetScrollInfo answers in UpdateScrollBars.
void TCustomTreeView::WMHScroll(TMessage& Message) {
    Integer pos = FLeftPos;
    switch (ScrollCode(Message)) {
    case SB_LINELEFT: pos -= FIndent; break;
    case SB_LINERIGHT: pos += FIndent; break;
    case SB_PAGELEFT: pos -= GetClientWidth(); break;
    case SB_PAGERIGHT: pos += GetClientWidth(); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = ScrollPos(Message); break;
    default: return;
    }
    pos = std::max(0, pos);
    if (pos == FLeftPos) return;
    FLeftPos = pos;
    UpdateScrollBars();
    LayoutChanged();
}

// Focus changes the selection colours and the focus rectangle, so the whole tree is repainted.
void TCustomTreeView::WMSetFocus(TMessage& Message) {
    TCustomControl::WMSetFocus(Message);
    Invalidate();
}

void TCustomTreeView::WMKillFocus(TMessage& Message) {
    TCustomControl::WMKillFocus(Message);
    Invalidate();
}

// Every measured text width goes stale with the font, and so may an automatic item height.
void TCustomTreeView::CMFontChanged(TMessage& Message) {
    TCustomControl::CMFontChanged(Message);
    for (TTreeNode* n = FTreeNodes->GetFirstNode(); n; n = n->GetNext()) n->FTextWidth = -1;
    LayoutChanged();
}
