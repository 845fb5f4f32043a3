/*
 * Tests the tree list's nodes through the fixture's TTestTreeList, whose Build, Dump, Find and
 * Names give each node a readable name. Ask collects what the list itself answers about display
 * order: the row count, each node's absolute index and next and previous visible node, and the
 * node at each index. Expected derives the same answers from a plain recursive walk over expanded
 * nodes, so after any change the two can be compared, with the cache refreshed and after it is
 * cleared. The other tests cover insertion and index edges, where references go when a node is
 * deleted, refused and accepted moves, grouping, expansion gates, update and selection brackets,
 * and pointer order.
 */
#include <cctype>
#include <cstdint>
#include <functional>
#include <random>

#include "tree_list_fixture.h"

namespace {

using Names = std::vector<std::string>;

// What the display-order operations answer for every node and row of a list.
struct DisplayAnswers {
    // atIndex holds the node answered for each index from -1 to count, so both out-of-range ends
    // are checked as well.
    Integer count = 0;
    std::vector<Integer> indexes;             // per node, in depth-first order
    std::vector<TgxTreeListNode*> nexts;      // per node
    std::vector<TgxTreeListNode*> prevs;      // per node
    std::vector<TgxTreeListNode*> atIndex;    // for -1 .. count
    // The defaulted == requires every field and every vector element to match.
    bool operator==(const DisplayAnswers&) const = default;
};

// Visits nodes in pre-order and takes every descendant, whether expanded or not.
void DepthFirst(TgxTreeListNode* Node, std::vector<TgxTreeListNode*>& Out) {
    Out.push_back(Node);
    for (Integer i = 0; i < Node->GetCount(); ++i) DepthFirst(Node->GetItem(i), Out);
}

std::vector<TgxTreeListNode*> AllNodes(TCustomgxTreeList* List) {
    std::vector<TgxTreeListNode*> nodes;
    for (Integer i = 0; i < List->GetCount(); ++i) DepthFirst(List->GetItem(i), nodes);
    return nodes;
}

// Descends only into expanded nodes, which gives the rows the list shows, in order.
void Displayed(TgxTreeListNode* Node, std::vector<TgxTreeListNode*>& Out) {
    Out.push_back(Node);
    if (Node->GetExpanded())
        for (Integer i = 0; i < Node->GetCount(); ++i) Displayed(Node->GetItem(i), Out);
}

// Asks the list itself. AllNodes gives the same node order that Expected uses, so the vectors line
// up index by index.
DisplayAnswers Ask(TCustomgxTreeList* List) {
    DisplayAnswers a;
    a.count = List->GetAbsoluteCount();
    for (TgxTreeListNode* node : AllNodes(List)) {
        a.indexes.push_back(node->GetAbsoluteIndex());
        a.nexts.push_back(node->GetNextVisible());
        a.prevs.push_back(node->GetPrevVisible());
    }
    // Also asks for index -1 and index count, one past each end.
    for (Integer i = -1; i <= a.count; ++i) a.atIndex.push_back(List->GetAbsoluteNode(i));
    return a;
}

// The answers computed independently from a plain recursive walk.
DisplayAnswers Expected(TCustomgxTreeList* List) {
    std::vector<TgxTreeListNode*> rows;
    for (Integer i = 0; i < List->GetCount(); ++i) Displayed(List->GetItem(i), rows);
    DisplayAnswers a;
    a.count = Integer(rows.size());
    for (TgxTreeListNode* node : AllNodes(List)) {
        auto it = std::find(rows.begin(), rows.end(), node);
        // A node under a collapsed ancestor is not a row: its index is -1 and it has no next or
        // previous node.
        const Integer index = it == rows.end() ? -1 : Integer(it - rows.begin());
        a.indexes.push_back(index);
        // The last row has no next node and the first row has no previous one.
        a.nexts.push_back(index >= 0 && index + 1 < a.count ? rows[index + 1] : nullptr);
        a.prevs.push_back(index > 0 ? rows[index - 1] : nullptr);
    }
    // Index -1 and index count both answer null, one on each side of the rows.
    a.atIndex.push_back(nullptr);
    for (TgxTreeListNode* row : rows) a.atIndex.push_back(row);
    a.atIndex.push_back(nullptr);
    return a;
}

// Builds a random forest: every node goes under a random earlier node or becomes a root.
void BuildRandom(TTestTreeList* List, std::mt19937& Random, int Count, double ExpandChance) {
    std::vector<TgxTreeListNode*> nodes;
    List->BeginUpdate();
    for (int i = 0; i < Count; ++i) {
        // The first node is always a root, and the short-circuit draws no number for it. After
        // that, Random() % 4 == 0 (about one node in four) makes a root; otherwise a random
        // earlier node becomes the parent.
        TgxTreeListNode* parent = nodes.empty() || Random() % 4 == 0 ? nullptr : nodes[Random() % nodes.size()];
        TgxTreeListNode* node = parent ? parent->AddChild() : List->Add();
        List->Names[node] = "n" + std::to_string(i);
        nodes.push_back(node);
    }
    // Each node is then expanded with chance ExpandChance, so 0.0 leaves every node collapsed.
    std::bernoulli_distribution expand(ExpandChance);
    for (TgxTreeListNode* node : nodes)
        if (expand(Random)) node->SetExpanded(true);
    List->EndUpdate();
}

}  // namespace

// ---- display order -------------------------------------------------------------------------

struct RandomTreeCase {
    unsigned seed;
    int count;
    double expandChance;
};

// Names the case in test output by its seed and node count.
void PrintTo(const RandomTreeCase& c, std::ostream* os) {
    *os << "seed " << c.seed << ", " << c.count << " nodes";
}

class TreeListDisplayOrder : public testing::TestWithParam<RandomTreeCase> {};

TEST_P(TreeListDisplayOrder, CacheAndWalksAgreeWithAPlainWalk) {
    const RandomTreeCase c = GetParam();
    Owned<TTestTreeList> list(new TTestTreeList);
    std::mt19937 random(c.seed);
    BuildRandom(list.get(), random, c.count, c.expandChance);

    // Four rounds, with the tree changed between them.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        list->RefreshCache();
        // Refreshing makes the cache valid only when there is at least one root.
        ASSERT_EQ(list->IsCacheValid(), list->GetCount() > 0);
        // The answers are taken from the cache, then again after ClearCache by walking, and each
        // set must equal the plain walk.
        const DisplayAnswers cached = Ask(list.get());
        list->ClearCache();
        ASSERT_FALSE(list->IsCacheValid());
        const DisplayAnswers walked = Ask(list.get());
        const DisplayAnswers expected = Expected(list.get());
        EXPECT_TRUE(cached == expected);
        EXPECT_TRUE(walked == expected);

        // Change the tree between rounds: collapse, expand, move and delete at random.
        std::vector<TgxTreeListNode*> nodes = AllNodes(list.get());
        // Stops once deletions have emptied the list.
        if (nodes.empty()) break;
        for (int k = 0; k < 5; ++k) {
            TgxTreeListNode* node = nodes[random() % nodes.size()];
            node->SetExpanded(!node->GetExpanded());
        }
        TgxTreeListNode* moved = nodes[random() % nodes.size()];
        // Uses any of the five attach modes onto any node, including the node itself or one of its
        // descendants, which MoveTo refuses as the Refused cases show.
        moved->MoveTo(nodes[random() % nodes.size()], TgxTreeListNodeAttachMode(random() % 5));
        // Collected again, so the node to free is picked from the tree as it now stands.
        nodes = AllNodes(list.get());
        nodes[random() % nodes.size()]->Free();
    }
}

// Sizes range from one node to 300, and trees range from fully expanded (1.0) to fully collapsed
// (0.0).
INSTANTIATE_TEST_SUITE_P(Shapes, TreeListDisplayOrder,
                         testing::Values(RandomTreeCase{1, 1, 1.0}, RandomTreeCase{2, 40, 0.5},
                                         RandomTreeCase{3, 120, 0.8}, RandomTreeCase{4, 120, 0.2},
                                         RandomTreeCase{5, 300, 1.0}, RandomTreeCase{6, 300, 0.0}));

namespace {

// Sorted by the nodes' names.
class TNamedSortTreeList : public TTestTreeList {
    LUMORA_CLASS(TNamedSortTreeList, TTestTreeList)
public:
    using TTestTreeList::TTestTreeList;
    // Sorts by the fixture's name, so SortNodes orders nodes by the names Build gave them.
    Variant GetNodeSortValue(TgxTreeListNode* Node, Integer) override { return Variant(Name(Node)); }
};

}  // namespace

// The display order is kept over a layout while no node moved: each way of changing the shape,
// inside an update bracket (no node rebuilds the order) and outside, is seen by the next build.
TEST(TreeListDisplayOrderKept, EveryChangeOfShapeIsSeen) {
    using List = TNamedSortTreeList;
    const std::vector<std::pair<const char*, std::function<void(List*)>>> changes = {
        {"nothing", [](List*) {}},
        {"add a root", [](List* l) { l->Names[l->Add()] = "D"; }},
        {"insert a child", [](List* l) { l->Names[l->Find("A")->InsertChild(l->Find("A2"))] = "A0"; }},
        {"delete a node", [](List* l) { l->Find("A1")->Free(); }},
        {"delete children", [](List* l) { l->Find("C")->DeleteChildren(); }},
        {"collapse", [](List* l) { l->Find("A")->SetExpanded(false); }},
        {"expand", [](List* l) { l->Find("C1")->SetExpanded(true); }},
        {"move", [](List* l) { l->Find("C11")->MoveTo(l->Find("B"), amInsertBefore); }},
        {"move a root under a node", [](List* l) { l->Find("B")->MoveTopLevelUnder(l->Find("A"), 1); }},
        {"children to the top level", [](List* l) { l->Find("A")->MoveChildrenToTopLevel(); }},
        {"regroup", [](List* l) {
             // After extraction the list has no roots, so GetItem(0) is null and the first leaf,
             // A11, is adopted at the top level; each later leaf then goes under it.
             for (TgxTreeListNode* leaf : l->ExtractLeaves()) l->AdoptNode(l->GetItem(0), leaf);
         }},
        {"sort the roots", [](List* l) { l->SortNodes(0, 0, true); }},
        {"sort every level", [](List* l) { l->SortNodes(-1, 0, true); }},
    };
    for (const bool bracket : {true, false})
        for (const auto& [name, change] : changes) {
            SCOPED_TRACE(std::string(name) + (bracket ? " in a bracket" : ""));
            Owned<List> list(new List);
            // In Build's text, children in parentheses are expanded and children in brackets
            // collapsed, as Dump shows them; C1 here hides C11.
            list->Build("A(A1(A11),A2),B,C(C1[C11])");
            list->RefreshCache();
            // The starting layout must already agree before the change.
            ASSERT_TRUE(Ask(list.get()) == Expected(list.get()));
            if (bracket) list->BeginUpdate();
            change(list.get());
            if (bracket) list->EndUpdate();
            list->RefreshCache();
            // Dump prints the tree when the answers differ.
            EXPECT_TRUE(Ask(list.get()) == Expected(list.get())) << list->Dump();
        }
}

TEST(TreeListNodes, DepthFirstWalksIgnoreExpansion) {
    Owned<TTestTreeList> list(new TTestTreeList);
    list->Build("A[A1(A11),A2],B,C(C1[C11])");
    std::vector<std::string> forward, backward;
    // GetNext walks depth-first into collapsed A's children as well.
    for (TgxTreeListNode* n = list->GetFirstNode(); n; n = n->GetNext()) forward.push_back(list->Name(n));
    for (TgxTreeListNode* n = list->Find("C11"); n; n = n->GetPrev()) backward.push_back(list->Name(n));
    EXPECT_EQ(forward, (Names{"A", "A1", "A11", "A2", "B", "C", "C1", "C11"}));
    EXPECT_EQ(backward, (Names{"C11", "C1", "C", "B", "A2", "A11", "A1", "A"}));
    // C1 is collapsed, so its child C11 is not the last visible node.
    EXPECT_EQ(list->Name(list->GetLastVisibleNode()), "C1");
    EXPECT_EQ(list->Find("A11")->GetLevel(), 2);
    EXPECT_TRUE(list->Find("A11")->HasAsParent(list->Find("A")));
    // A node does not count as its own parent.
    EXPECT_FALSE(list->Find("A")->HasAsParent(list->Find("A")));
}

TEST(TreeListNodes, CreationAndIndexEdges) {
    EXPECT_THROW(
        {
            try {
                // The inner catch checks the message, then rethrows so EXPECT_THROW still sees the
                // type.
                new TgxTreeListNode(nullptr);
            } catch (const EInvalidgxTreeListOperation& e) {
                EXPECT_STREQ(e.what(), "Invalid Owner TgxTreeListNode");
                throw;
            }
        },
        EInvalidgxTreeListOperation);

    Owned<TTestTreeList> list(new TTestTreeList);
    list->Build("A(A1),B");
    // Insert(nullptr) appends a root and Insert(B) places X before B. InsertChild with null
    // appends a child, while InsertChild with A1 inserts before A1.
    list->Names[list->Insert(nullptr)] = "C";
    list->Names[list->Insert(list->Find("B"))] = "X";
    list->Names[list->Find("A")->InsertChild(nullptr)] = "A2";
    list->Names[list->Find("A")->InsertChild(list->Find("A1"))] = "A0";
    EXPECT_EQ(list->Dump(), "A(A0,A1,A2),X,B,C");
    // GetItem answers null outside 0 .. count - 1, while Get on the children list raises
    // EListError.
    EXPECT_EQ(list->GetItem(-1), nullptr);
    EXPECT_EQ(list->GetItem(4), nullptr);
    EXPECT_EQ(list->Find("A")->GetItem(3), nullptr);
    EXPECT_THROW(list->Find("A")->GetChildren().Get(3), EListError);
    // A null node has absolute index -1.
    EXPECT_EQ(list->GetAbsoluteIndex(nullptr), -1);
    // The first node added became top and focused node.
    EXPECT_EQ(list->Name(list->GetFocusedNode()), "A");
    EXPECT_EQ(list->Name(list->GetTopVisibleNode()), "A");
}

// ---- deletion --------------------------------------------------------------------------------

struct DeletionCase {
    const char* deleted;
    const char* successor;  // new focus, top node and anchor
    const char* tree;       // the tree afterwards
    const char* deletions;  // the OnDeletion order
};

void PrintTo(const DeletionCase& c, std::ostream* os) {
    *os << "delete " << c.deleted;
}

class TreeListDeletion : public testing::TestWithParam<DeletionCase> {};

TEST_P(TreeListDeletion, ReferencesMoveWithoutChangeEvents) {
    const DeletionCase c = GetParam();
    Owned<TTestTreeList> list(new TTestTreeList);
    list->Build("A(A1,A2),B(B1),C");
    // One row fits: every row can be the top row.
    list->SetShowHeader(false);
    // With the header hidden and the height set to one row, only one row fits, so SetTopIndex can
    // make the deleted node the top row.
    list->SetHeight(list->GetDefaultRowHeight());
    TgxTreeListNode* deleted = list->Find(c.deleted);
    deleted->SetFocused(true);
    list->SetTopIndex(deleted->GetAbsoluteIndex());
    list->SetSelectionAnchor(deleted);
    ASSERT_EQ(list->GetTopVisibleNode(), deleted);
    list->RecordEvents();

    deleted->Free();
    // The freed pointer is taken out of the name map, so later lookups don't meet it.
    list->Names.erase(deleted);

    EXPECT_EQ(list->Name(list->GetFocusedNode()), c.successor);
    EXPECT_EQ(list->Name(list->GetTopVisibleNode()), c.successor);
    EXPECT_EQ(list->Name(list->GetSelectionAnchor()), c.successor);
    EXPECT_EQ(list->Dump(), c.tree);
    std::string deletions;
    for (const std::string& entry : list->Log) {
        // rfind at position 0 tests for the prefix, and substr(9) drops "Deletion:", which is nine
        // characters.
        EXPECT_EQ(entry.rfind("Deletion:", 0), 0u) << entry;  // no OnChangeNode
        deletions += entry.substr(9) + " ";
    }
    EXPECT_EQ(deletions, c.deletions);
    // The deletion keeps the cache valid.
    EXPECT_TRUE(list->IsCacheValid());
}

// The successor is the previous sibling, else the parent for a first child, else the next
// displayed row, else the previous sibling rather than its child. Children are reported before
// their parent: A1 A2 A.
INSTANTIATE_TEST_SUITE_P(
    Table, TreeListDeletion,
    testing::Values(DeletionCase{"A2", "A1", "A(A1),B(B1),C", "A2 "},      // previous sibling
                    DeletionCase{"A1", "A", "A(A2),B(B1),C", "A1 "},       // parent
                    DeletionCase{"A", "B", "B(B1),C", "A1 A2 A "},          // next displayed row
                    DeletionCase{"C", "B", "A(A1,A2),B(B1)", "C "},         // sibling, not its child
                    DeletionCase{"B1", "B", "A(A1,A2),B,C", "B1 "}));       // only child: B collapses

TEST(TreeListNodes, DeletingTheOnlyChildKeepsHasChildrenWhenTheListSaysSo) {
    Owned<TTestTreeList> list(new TTestTreeList);
    list->Build("A(A1),B(B1)");
    list->Find("A1")->Free();
    // Without KeepHasChildren, losing the only child clears HasChildren and collapses the parent.
    EXPECT_FALSE(list->Find("A")->GetHasChildren());
    EXPECT_FALSE(list->Find("A")->GetExpanded());
    EXPECT_TRUE(list->Find("A")->GetChildren().Empty());
    list->KeepHasChildren = true;
    list->Find("B1")->Free();
    // With KeepHasChildren set, B keeps HasChildren but still collapses.
    EXPECT_TRUE(list->Find("B")->GetHasChildren());
    EXPECT_FALSE(list->Find("B")->GetExpanded());
}

TEST(TreeListNodes, DeletingTheLastRootResetsEveryReference) {
    Owned<TTestTreeList> list(new TTestTreeList);
    list->Build("A(A1)");
    list->Find("A1")->SetFocused(true);
    list->SetSelectionAnchor(list->Find("A1"));
    list->Find("A1")->SetSelected(true);
    list->RecordEvents();
    list->Find("A")->Free();
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(list->GetFocusedNode(), nullptr);
    EXPECT_EQ(list->GetTopVisibleNode(), nullptr);
    EXPECT_EQ(list->GetSelectionAnchor(), nullptr);
    EXPECT_TRUE(list->Selected.empty());
    EXPECT_EQ(list->GetAbsoluteCount(), 0);
    // An empty list has top index -1.
    EXPECT_EQ(list->GetTopIndex(), -1);
    // The focus leaving A1 raises no ChangeNode event.
    EXPECT_EQ(std::count(list->Log.begin(), list->Log.end(), "ChangeNode:A1>-"), 0);
}

TEST(TreeListNodes, ClearNodesFreesEverythingWithoutBookkeeping) {
    Owned<TTestTreeList> list(new TTestTreeList);
    list->Build("A(A1,A2[A21]),B");
    list->Find("B")->SetSelected(true);
    list->RecordEvents();
    const int layouts = list->Layouts;
    list->ClearNodes();
    // Children are reported before their parent and roots in order, then one SelectedCount follows
    // for the selection B had.
    EXPECT_EQ(list->Log, (Names{"Deletion:A1", "Deletion:A21", "Deletion:A2", "Deletion:A", "Deletion:B",
                                "SelectedCount"}));
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(list->GetFocusedNode(), nullptr);
    // The whole clear causes one layout.
    EXPECT_EQ(list->Layouts, layouts + 1);
}

// A tree built after a clear lies in memory in the order it is made (in at most two runs: the
// nodes given back, then those given back before), whatever the order its nodes were given back
// in: a chain (children first: descending), a flat list (ascending) or a mix of both.
TEST(TreeListNodes, ATreeMadeAfterAClearLiesInCreationOrder) {
    // Three shapes: a chain of 601 nodes, 600 roots, and 300 roots each with a child and, every
    // third, a grandchild.
    const std::function<void(TTestTreeList*, std::vector<TgxTreeListNode*>&)> shapes[] = {
        [](TTestTreeList* List, std::vector<TgxTreeListNode*>& Made) {
            Made.push_back(List->Add());
            for (int i = 0; i < 600; ++i) Made.push_back(Made.back()->AddChild());
        },
        [](TTestTreeList* List, std::vector<TgxTreeListNode*>& Made) {
            for (int i = 0; i < 600; ++i) Made.push_back(List->Add());
        },
        [](TTestTreeList* List, std::vector<TgxTreeListNode*>& Made) {
            for (int i = 0; i < 300; ++i) {
                Made.push_back(List->Add());
                Made.push_back(Made.back()->AddChild());
                if (i % 3 == 0) Made.push_back(Made.back()->AddChild());
            }
        },
    };
    Owned<TTestTreeList> list(new TTestTreeList);
    for (size_t s = 0; s < std::size(shapes); ++s) {
        // Round 0 makes and clears a tree; only round 1, built from the nodes given back, is
        // checked.
        for (int round = 0; round < 2; ++round) {
            std::vector<TgxTreeListNode*> made;
            list->BeginUpdate();
            shapes[s](list.get(), made);
            list->EndUpdate();
            if (round == 1) {
                size_t descents = 0;
                // Counts the places where an address is lower than the one before; at most one
                // such place means at most two ascending runs.
                for (size_t k = 1; k < made.size(); ++k) descents += made[k] < made[k - 1] ? 1 : 0;
                EXPECT_LE(descents, 1u) << "shape " << s;
            }
            list->ClearNodes();
        }
    }
}

// ---- moving ----------------------------------------------------------------------------------

struct MoveCase {
    const char* node;
    const char* destination;  // "" for none
    TgxTreeListNodeAttachMode mode;
    const char* tree;         // afterwards; the start tree when refused
};

void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.node << " to " << c.destination << " mode " << int(c.mode);
}

class TreeListMoveTo : public testing::TestWithParam<MoveCase> {};

TEST_P(TreeListMoveTo, MovesOrRefuses) {
    const MoveCase c = GetParam();
    const std::string start = "A(A1,A2),B(B1),C";
    Owned<TTestTreeList> list(new TTestTreeList);
    list->Build(start);
    TgxTreeListNode* node = list->Find(c.node);
    TgxTreeListNode* before = list->GetFocusedNode();
    // An empty destination means null.
    node->MoveTo(std::string(c.destination).empty() ? nullptr : list->Find(c.destination), c.mode);
    EXPECT_EQ(list->Dump(), c.tree);
    // A refused move leaves the focus where it was; an accepted move focuses the moved node.
    EXPECT_EQ(list->GetFocusedNode(), c.tree == start ? before : node);
    // The display answers stay right after the move.
    EXPECT_EQ(Ask(list.get()), Expected(list.get()));
}

// Refused moves: no destination, a destination inside A's subtree, and A onto itself as its own
// child or before itself.
INSTANTIATE_TEST_SUITE_P(
    Refused, TreeListMoveTo,
    testing::Values(MoveCase{"A", "", amAddLast, "A(A1,A2),B(B1),C"},
                    MoveCase{"A", "A1", amAddLast, "A(A1,A2),B(B1),C"},
                    MoveCase{"A", "A2", amAddChildFirst, "A(A1,A2),B(B1),C"},
                    MoveCase{"A", "A", amAddChildLast, "A(A1,A2),B(B1),C"},
                    MoveCase{"A", "A", amAddChildFirst, "A(A1,A2),B(B1),C"},
                    MoveCase{"A", "A", amInsertBefore, "A(A1,A2),B(B1),C"}));

// Sibling modes place the node among the destination's siblings. A onto itself with amAddLast is
// accepted and moves A to the end of the roots.
INSTANTIATE_TEST_SUITE_P(
    Moved, TreeListMoveTo,
    testing::Values(MoveCase{"C", "A1", amAddLast, "A(A1,A2,C),B(B1)"},
                    MoveCase{"C", "A1", amAddFirst, "A(C,A1,A2),B(B1)"},
                    MoveCase{"C", "A2", amInsertBefore, "A(A1,C,A2),B(B1)"},
                    MoveCase{"A1", "B", amAddChildLast, "A(A2),B(B1,A1),C"},
                    MoveCase{"A1", "B", amAddChildFirst, "A(A2),B(A1,B1),C"},
                    MoveCase{"B1", "C", amAddChildLast, "A(A1,A2),B,C(B1)"},
                    MoveCase{"A", "C", amAddLast, "B(B1),C,A(A1,A2)"},
                    MoveCase{"A", "A", amAddLast, "B(B1),C,A(A1,A2)"},
                    MoveCase{"A2", "A1", amInsertBefore, "A(A2,A1),B(B1),C"}));

TEST(TreeListNodes, GroupingMovesBetweenTheTopLevelAndAParent) {
    Owned<TTestTreeList> list(new TTestTreeList);
    list->Build("A,B,C");
    TgxTreeListNode* a = list->Find("A");
    list->Find("B")->MoveTopLevelUnder(a, 1);
    list->Find("C")->MoveTopLevelUnder(a, 1);
    // The moved roots become A's collapsed children.
    EXPECT_EQ(list->Dump(), "A[B,C]");
    EXPECT_TRUE(a->GetHasChildren());
    list->Find("B")->SetFocused(true);
    a->SetExpanded(true);
    a->MoveChildrenToTopLevel();
    EXPECT_EQ(list->Dump(), "A,B,C");
    EXPECT_FALSE(a->GetHasChildren());
    EXPECT_FALSE(a->GetExpanded());
    // The children return to the top level after A, which loses its children and collapses, and
    // the focus on B moves to A.
    EXPECT_EQ(list->GetFocusedNode(), a);
}

TEST(TreeListNodes, ExtractedLeavesAreRegroupedInBulk) {
    Owned<TTestTreeList> list(new TTestTreeList);
    list->Build("A(A1(A11,A12),A2),B,C(C1)");
    TgxTreeListNode* a12 = list->Find("A12");
    a12->SetFocused(true);
    list->RecordEvents();
    // The leaves come back detached, in depth-first order.
    std::vector<TgxTreeListNode*> leaves = list->ExtractLeaves();
    Names names;
    for (TgxTreeListNode* leaf : leaves) {
        names.push_back(list->Name(leaf));
        EXPECT_EQ(leaf->GetParent(), nullptr);
    }
    EXPECT_EQ(names, (Names{"A11", "A12", "A2", "B", "C1"}));
    // The inner nodes went, each told once; nothing points at them.
    EXPECT_EQ(list->Log, (Names{"Deletion:A", "Deletion:A1", "Deletion:C"}));
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(list->GetFocusedNode(), nullptr);
    EXPECT_EQ(list->GetTopVisibleNode(), nullptr);

    // Placed again under a new parent and at the top level.
    TgxTreeListNode* group = list->Add();
    for (TgxTreeListNode* leaf : leaves)
        list->AdoptNode(leaf == a12 ? nullptr : group, leaf);
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ(group->GetCount(), 4);
    EXPECT_EQ(a12->GetParent(), nullptr);
    EXPECT_EQ(list->GetItem(1), a12);
    EXPECT_TRUE(group->GetHasChildren());
    // group starts collapsed, giving two rows; once expanded there are six, with A12 last at index
    // 5.
    EXPECT_EQ(list->GetAbsoluteCount(), 2);
    group->SetExpanded(true);
    EXPECT_EQ(list->GetAbsoluteCount(), 6);
    EXPECT_EQ(list->GetAbsoluteIndex(a12), 5);
}

// ---- expanding and collapsing ----------------------------------------------------------------

TEST(TreeListNodes, CollapsingAroundTheFocusMovesItToTheCollapsingNode) {
    Owned<TTestTreeList> list(new TTestTreeList);
    list->Build("A(A1(A11)),B");
    list->Find("A11")->SetFocused(true);
    list->SetTopIndex(2);
    list->RecordEvents();
    // Collapsing A hides the focused A11, so the focus moves to A, logged before Collapsed, and
    // the top row A11 becomes A as well.
    list->Find("A")->SetExpanded(false);
    EXPECT_EQ(list->Log, (Names{"ChangeNode:A11>A", "Collapsed:A"}));
    EXPECT_EQ(list->Name(list->GetFocusedNode()), "A");
    EXPECT_EQ(list->Name(list->GetTopVisibleNode()), "A");

    // An override that refuses keeps the node expanded and the focus where it is.
    list->Find("A")->Expand(true);
    list->Find("A11")->SetFocused(true);
    // With the fixture's refusal flag set, collapsing A1 around the focus is undone: A1 stays
    // expanded, the focus stays, and nothing is logged.
    list->RefuseFocusOnCollapse = true;
    list->Log.clear();
    list->Find("A1")->Collapse(false);
    EXPECT_TRUE(list->Find("A1")->GetExpanded());
    EXPECT_EQ(list->Name(list->GetFocusedNode()), "A11");
    EXPECT_TRUE(list->Log.empty());
}

TEST(TreeListNodes, AllowEventsAndHasChildrenGateExpansion) {
    Owned<TTestTreeList> list(new TTestTreeList);
    list->Build("A[A1],B");
    // An OnExpanding handler that sets Allow to false blocks the expansion.
    list->OnExpanding = [](TObject*, TgxTreeListNode*, bool& Allow) { Allow = false; };
    list->Find("A")->SetExpanded(true);
    EXPECT_FALSE(list->Find("A")->GetExpanded());
    list->OnExpanding = nullptr;
    list->Find("B")->SetExpanded(true);  // no children, no button
    EXPECT_FALSE(list->Find("B")->GetExpanded());
    // HasChildren lets a childless node expand; with A collapsed and B childless, the list still
    // shows two rows.
    list->Find("B")->SetHasChildren(true);  // children to be loaded later
    list->Find("B")->SetExpanded(true);
    EXPECT_TRUE(list->Find("B")->GetExpanded());
    EXPECT_EQ(list->GetAbsoluteCount(), 2);
    // MakeVisible expands every collapsed ancestor.
    list->Find("A1")->MakeVisible();
    EXPECT_EQ(list->Dump(), "A(A1),B");
}

// ---- brackets --------------------------------------------------------------------------------

TEST(TreeListBrackets, NestedBracketsLayOutOnceAndCancelLaysOutNever) {
    Owned<TTestTreeList> list(new TTestTreeList);
    list->BeginUpdate();
    list->BeginUpdate();
    // Inside nested brackets the add and LayoutChanged wait; only the outermost EndUpdate lays
    // out, once, and leaves the cache valid.
    list->Add();
    list->LayoutChanged();
    list->EndUpdate();
    EXPECT_EQ(list->Layouts, 0);
    list->EndUpdate();
    EXPECT_EQ(list->Layouts, 1);
    EXPECT_TRUE(list->IsCacheValid());

    list->BeginUpdate();
    list->Add()->AddChild();
    // CancelUpdate closes the bracket without a layout.
    list->CancelUpdate();
    EXPECT_EQ(list->Layouts, 1);
    EXPECT_FALSE(list->IsUpdating());
    EXPECT_EQ(list->GetAbsoluteCount(), 2);  // answered by walking

    // A bracket opened by an operation is closed when the operation raises.
    list->OnExpanding = [](TObject*, TgxTreeListNode*, bool&) { throw EAbort("stop"); };
    // The raise from OnExpanding still closes the bracket that Expand opened, and closing it lays
    // out once more.
    EXPECT_THROW(list->GetItem(1)->Expand(false), EAbort);
    EXPECT_FALSE(list->IsUpdating());
    EXPECT_EQ(list->Layouts, 2);
}

TEST(TreeListBrackets, SelectionBracketReportsTheCountOnceOrNotAtAll) {
    Owned<TTestTreeList> list(new TTestTreeList);
    list->BeginUpdate();
    for (int i = 0; i < 200; ++i) list->Add();
    list->EndUpdate();
    int events = 0;
    list->OnSelectedCountChange = [&](TObject*) { ++events; };

    list->BeginSelectionUpdate();
    // 200 selections inside one selection bracket report the count once.
    for (int i = 0; i < 200; ++i) list->GetItem(i)->SetSelected(true);
    list->EndSelectionUpdate();
    EXPECT_EQ(events, 1);

    list->BeginUpdate();  // the update bracket opens a selection bracket as well
    list->GetItem(0)->SetSelected(false);
    list->GetItem(0)->SetSelected(true);
    list->EndUpdate();
    // Deselecting and then reselecting the same node inside the bracket reports nothing.
    EXPECT_EQ(events, 1);

    list->GetItem(0)->SetSelected(false);  // outside any bracket: at once
    EXPECT_EQ(events, 2);
}

TEST(TreeListBrackets, FullExpandOfAHundredThousandNodesInsideABracket) {
    Owned<TTestTreeList> list(new TTestTreeList);
    int expanded = 0;
    list->OnExpanded = [&](TObject*, TgxTreeListNode*) { ++expanded; };
    TgxTreeListNode* last = nullptr;
    list->BeginUpdate();
    // Each root has 9 children with 10 grandchildren each, so a root brings 1 + 9 × 11 = 100
    // nodes, 100000 in all.
    for (int r = 0; r < 1000; ++r) {
        TgxTreeListNode* root = list->Add();
        for (int c = 0; c < 9; ++c) {
            TgxTreeListNode* child = root->AddChild();
            for (int g = 0; g < 10; ++g) last = child->AddChild();
        }
    }
    // FullExpand inside the bracket lays out nothing until EndUpdate.
    list->FullExpand();
    EXPECT_EQ(list->Layouts, 0);
    list->EndUpdate();
    EXPECT_EQ(list->Layouts, 1);
    // Only nodes with children expand: 1000 roots plus 9000 children give 10000 OnExpanded events.
    EXPECT_EQ(expanded, 10000);
    EXPECT_EQ(list->GetAbsoluteCount(), 100000);
    EXPECT_EQ(list->GetAbsoluteNode(99999), last);
    EXPECT_EQ(last->GetAbsoluteIndex(), 99999);
    // Each expanded root spans 100 rows, so root 500 starts at row 50000.
    EXPECT_EQ(list->GetItem(500)->GetAbsoluteIndex(), 500 * 100);
    int rows = 0;
    for (TgxTreeListNode* n = list->GetFirstNode(); n; n = n->GetNextVisible()) ++rows;
    EXPECT_EQ(rows, 100000);
    list->FullCollapse();
    // Collapsing everything leaves the 1000 roots as the only rows.
    EXPECT_EQ(list->GetAbsoluteCount(), 1000);
    list->ClearNodes();
    EXPECT_EQ(list->GetAbsoluteCount(), 0);
}

TEST(TreeListNodes, NodeOrderComparesWholeAddresses) {
    // Addresses 4 GiB apart, and 2 GiB apart: a 32-bit difference would call the first pair equal
    // and order the second pair backwards.
    auto at = [](uintptr_t address) { return reinterpret_cast<const TgxTreeListNode*>(address); };
    // The 4 GiB case needs pointers wider than 32 bits.
    if constexpr (sizeof(uintptr_t) > 4) {
        EXPECT_EQ(CompareNodePointers(at(0x1000), at(0x1000 + (uintptr_t(1) << 32))), -1);
        EXPECT_EQ(CompareNodePointers(at(0x1000 + (uintptr_t(1) << 32)), at(0x1000)), 1);
    }
    EXPECT_EQ(CompareNodePointers(at(0x1000), at(0x80001000)), -1);
    // Equal addresses compare as 0.
    EXPECT_EQ(CompareNodePointers(at(0x80001000), at(0x80001000)), 0);
}
