// The plain tree list: its node stream, its selection store, its automatic re-sort, its answers
// and the mask column.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "framework/exceptions.h"
#include "framework/stream.h"
#include "framework/testing/tool_run.h"
#include "tree_list_fixture.h"
#include "treelist/plain_tree_list.h"

namespace {

// Counts each call to SortNodes before passing it on, so a test can see how many sorts a change
// set off; the auto-sort test resets Sorts and expects 1 after a bracket, or 0 without the refresh
// option.
class TSortCountingList : public TgxTreeList {
    LUMORA_CLASS(TSortCountingList, TgxTreeList)
public:
    using TgxTreeList::TgxTreeList;
    int Sorts = 0;
    void SortNodes(Integer Level, Integer Column, bool Descending) override {
        ++Sorts;
        TgxTreeList::SortNodes(Level, Column, Descending);
    }
};

struct PlainList : testing::Test {
    Owned<TComponent> form{new TComponent(nullptr)};
    // The list is made with form as its owner; ADeepTreeIsFreedWithoutRecursion leaves its last
    // tree for that owner to free.
    TSortCountingList* list = new TSortCountingList(form.get());

    // Adds a root when Parent is null, otherwise a child of Parent, and puts Texts[i] into column
    // i; a shorter Texts leaves the remaining columns unset.
    TgxTreeListNode* Node(TgxTreeListNode* Parent, const std::vector<std::string>& Texts) {
        TgxTreeListNode* node = Parent ? Parent->AddChild() : list->Add();
        for (size_t i = 0; i < Texts.size(); ++i) list->SetNodeString(node, Integer(i), Texts[i]);
        return node;
    }
    void AddColumns(int Count) {
        for (int i = 0; i < Count; ++i) list->CreateColumn(TgxTreeListColumn::StaticClass(), form.get());
    }
    // The tree as "text(child,child),text".
    std::string Tree(const TgxTreeListNode* Parent = nullptr) {
        std::string r;
        const Integer count = Parent ? Parent->GetCount() : list->GetCount();
        for (Integer i = 0; i < count; ++i) {
            TgxTreeListNode* n = Parent ? Parent->GetItem(i) : list->GetItem(i);
            if (i) r += ",";
            r += list->GetNodeString(n, 0);
            // Uses column 0 only, with children in parentheses after their parent: root A with
            // child A1, then root B, gives "A(A1),B". A node with empty text still adds its comma.
            if (n->GetCount()) r += "(" + Tree(n) + ")";
        }
        return r;
    }
    // Copies the whole written stream from its start, whatever the current position.
    static std::vector<Byte> Bytes(TMemoryStream& S) {
        const Byte* p = static_cast<const Byte*>(S.GetMemory());
        return std::vector<Byte>(p, p + S.GetSize());
    }
};

// A little-endian stream built by hand.
struct Writer {
    std::vector<Byte> b;
    Writer& Int(int32_t v) {
        // Writes the lowest byte first through an unsigned cast, so 2 gives 02 00 00 00 and -1
        // gives four 0xFF bytes.
        for (int i = 0; i < 4; ++i) b.push_back(Byte(uint32_t(v) >> (8 * i)));
        return *this;
    }
    Writer& Text(const std::string& s) {
        // Writes one length byte, then the raw bytes: the form a node text takes in the stream.
        b.push_back(Byte(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Writer& Record(int32_t Children, std::vector<std::string> Texts, int32_t Header = 24) {
        // Fields in the order the list writes them: header size, image index, a second index that
        // new nodes write as -1, state index, data, child count and text count. The fixed 7, 8, 9
        // and 42 let a test check the image and data after reading.
        Int(Header).Int(7).Int(8).Int(9).Int(42).Int(Children).Int(Integer(Texts.size()));
        // Header counts the bytes of the six fields after it (6 × 4 = 24). A larger value adds
        // Header − 24 filler bytes before the texts, so 30 adds six; a smaller value adds none.
        for (int i = 24; i < Header; ++i) b.push_back(0xEE);
        for (auto& t : Texts) Text(t);
        return *this;
    }
};

void Load(TgxTreeList* List, const std::vector<Byte>& Bytes) {
    TMemoryStream s;
    // Writing leaves the position at the end, so the stream is rewound before ReadData; an empty
    // vector gives an empty stream.
    if (!Bytes.empty()) s.WriteBuffer(Bytes.data(), Int64(Bytes.size()));
    s.SetPosition(0);
    List->ReadData(&s);
}

}  // namespace

TEST_F(PlainList, TheStreamIsWrittenDepthFirstAndReadBack) {
    AddColumns(2);
    EXPECT_FALSE(list->HasData());
    TgxTreeListNode* a = Node(nullptr, {"A", "a"});
    TgxTreeListNode* a1 = Node(a, {"A1"});
    Node(a1, {"A11"});
    Node(a, {"A2"});
    TgxTreeListNode* b = Node(nullptr, {"B"});
    list->SetImageIndex(b, 3);
    list->SetStateIndex(b, 1);
    b->SetData(-5);
    EXPECT_TRUE(list->HasData());

    TMemoryStream s;
    list->WriteData(&s);
    // The stream opens with the root count. Each node's record then comes before its children's
    // records: A (2 children, 2 texts), A1 (1 child), A11, A2, and last B with image 3, state 1
    // and data -5.
    const std::vector<Byte> expected = Writer()
                                           .Int(2)
                                           .Int(24).Int(0).Int(-1).Int(-1).Int(0).Int(2).Int(2).Text("A").Text("a")
                                           .Int(24).Int(0).Int(-1).Int(-1).Int(0).Int(1).Int(1).Text("A1")
                                           .Int(24).Int(0).Int(-1).Int(-1).Int(0).Int(0).Int(1).Text("A11")
                                           .Int(24).Int(0).Int(-1).Int(-1).Int(0).Int(0).Int(1).Text("A2")
                                           .Int(24).Int(3).Int(-1).Int(1).Int(-5).Int(0).Int(1).Text("B")
                                           .b;
    EXPECT_EQ(Bytes(s), expected);

    TSortCountingList* copy = new TSortCountingList(form.get());
    // The copy has no columns, yet both of A's texts come back, and writing the copy again gives
    // the same bytes.
    Load(copy, Bytes(s));
    EXPECT_EQ(copy->GetNodeString(copy->GetItem(0), 1), "a");
    TMemoryStream again;
    copy->WriteData(&again);
    EXPECT_EQ(Bytes(again), expected);
    EXPECT_EQ(copy->GetItem(1)->GetData(), -5);
}

TEST_F(PlainList, LongTextsAreCutTo255BytesAtACharacter) {
    AddColumns(1);
    const std::string e = "\xc3\xa9";  // two bytes
    // 254 bytes of 'x' plus the two-byte character make 256 bytes. Cutting at 255 would split the
    // character, so the text stops at 254 bytes.
    Node(nullptr, {std::string(254, 'x') + e + "tail"});
    Node(nullptr, {std::string(300, 'y')});
    TMemoryStream s;
    list->WriteData(&s);
    // The comma operator rewinds the stream before it is passed in.
    list->ReadData((s.SetPosition(0), &s));
    EXPECT_EQ(list->GetNodeString(list->GetItem(0), 0), std::string(254, 'x'));
    EXPECT_EQ(list->GetNodeString(list->GetItem(1), 0), std::string(255, 'y'));
}

TEST_F(PlainList, BadStreamsRaiseAndKeepTheNodesReadSoFar) {
    AddColumns(1);
    // good holds root A with its child A1, then root B; each record is 28 header bytes plus a
    // length byte and its text. Dropping the last byte cuts only B's text, and B is kept with an
    // empty text. Dropping 20 bytes leaves B 10 header bytes, and B is not kept.
    const std::vector<Byte> good = Writer().Int(2).Record(1, {"A"}).Record(0, {"A1"}).Record(0, {"B"}).b;
    struct Case {
        const char* what;
        std::vector<Byte> bytes;
        const char* kept;
    } cases[] = {
        {"cut in the last text", std::vector<Byte>(good.begin(), good.end() - 1), "A(A1),"},
        {"cut in a header", std::vector<Byte>(good.begin(), good.end() - 20), "A(A1)"},
        {"a child count beyond the end", std::vector<Byte>(good.begin(), good.begin() + 40), ""},
        {"header below 24", Writer().Int(1).Record(0, {"A"}, 20).b, ""},
        {"more roots than bytes", Writer().Int(1000000).Record(0, {"A"}).b, ""},
        {"negative child count", Writer().Int(1).Record(-1, {"A"}).b, ""},
        {"more texts than bytes", Writer().Int(1).Int(24).Int(0).Int(0).Int(0).Int(0).Int(0).Int(1 << 30).b, ""},
        {"children the stream cannot hold", Writer().Int(1).Record(1 << 29, {"A"}).b, ""},
        {"nothing", {}, ""},
    };
    // Each load starts with an extra root "old", and no expected tree shows it, so a read drops
    // the old nodes even when it then fails. The bound cases keep nothing: 1000000 roots or 1 <<
    // 29 children of 28 header bytes each, or 1 << 30 texts of at least one byte each, are far
    // more than the bytes present.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node(nullptr, {"old"});
        EXPECT_THROW(Load(list, c.bytes), EReadError);
        EXPECT_EQ(Tree(), c.kept);
    }
    // A longer header is read past; its extra bytes are ignored.
    Load(list, Writer().Int(1).Record(1, {"A"}, 30).Record(0, {"A1"}).b);
    EXPECT_EQ(Tree(), "A(A1)");
    // Image 7 and data 42 are Record's fixed fields; they read back correctly although six filler
    // bytes followed them.
    EXPECT_EQ(list->GetImageIndex(list->GetItem(0)), 7);
    EXPECT_EQ(list->GetItem(0)->GetData(), 42);
}

TEST_F(PlainList, ADeepTreeReadsWithoutRecursion) {
    AddColumns(1);
    Writer w;
    w.Int(1);
    const int depth = 20000;
    // Each record except the last has one child, so the 20000 records nest as a single chain;
    // writing the tree back must give the same bytes.
    for (int i = 0; i < depth; ++i) w.Record(i + 1 < depth ? 1 : 0, {"n"});
    Load(list, w.b);
    int levels = 0;
    for (TgxTreeListNode* n = list->GetItem(0); n; n = n->GetCount() ? n->GetItem(0) : nullptr) ++levels;
    EXPECT_EQ(levels, depth);
    TMemoryStream s;
    list->WriteData(&s);
    EXPECT_EQ(Bytes(s), w.b);
}

TEST_F(PlainList, ADeepTreeIsFreedWithoutRecursion) {
    // Deeper than a stack holds frames of a recursive free, in any of the three ways a tree goes:
    // a node deleted with its children, the nodes cleared by reading another stream, the list
    // freed with its owner.
    Writer w;
    w.Int(1);
    const int depth = 200000;
    // No columns and no texts, so each record is only its 28 header bytes.
    for (int i = 0; i < depth; ++i) w.Record(i + 1 < depth ? 1 : 0, {});
    Load(list, w.b);
    TgxTreeListNode* top = list->GetItem(0);
    // Frees the second-level node and the whole chain below it; its parent then reports no
    // children.
    top->GetItem(0)->Free();
    EXPECT_EQ(top->GetCount(), 0);
    EXPECT_FALSE(top->GetHasChildren());
    // Reading into the list replaces the tree it holds; after the single-node stream, only one
    // root with no children is left.
    Load(list, w.b);
    Load(list, Writer().Int(1).Record(0, {}).b);
    EXPECT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->GetItem(0)->GetCount(), 0);
    // This last deep tree is left for the list's owner to free at teardown.
    Load(list, w.b);
}

TEST_F(PlainList, TheSelectionKeepsEachNodeOnceInAddressOrder) {
    AddColumns(1);
    std::vector<TgxTreeListNode*> nodes;
    for (int i = 0; i < 6; ++i) nodes.push_back(Node(nullptr, {std::string(1, char('a' + i))}));
    nodes[0]->SetSelected(true);  // multi-selection is off: nothing happens
    EXPECT_EQ(list->GetSelectedCount(), 0);
    TgxTreeListOptions o = list->GetOptions();
    o.Include(aoMultiSelect);
    list->SetOptions(o);
    list->ClearSelection();  // the focused node was selected with the option
    nodes[1]->SetSelected(true);
    nodes[3]->SetSelected(true);
    // The range runs from e back to c. With b and d already selected, the selection becomes b, c,
    // d, e, with d counted once.
    list->SelectNodeRange(nodes[4], nodes[2]);  // overlaps the selection
    ASSERT_EQ(list->GetSelectedCount(), 4);
    // The store is kept in CompareNodePointers order, with each neighbouring pair strictly
    // ascending.
    for (Integer i = 0; i + 1 < list->GetSelectedCount(); ++i)
        EXPECT_LT(CompareNodePointers(list->GetSelectedNode(i), list->GetSelectedNode(i + 1)), 0);
    for (int i : {1, 2, 3, 4}) EXPECT_TRUE(list->IsNodeSelected(nodes[i]));
    EXPECT_FALSE(list->IsNodeSelected(nodes[5]));
    // An index past the last selected node gives null.
    EXPECT_EQ(list->GetSelectedNode(4), nullptr);
    // Freeing a selected node also takes it out of the selection.
    nodes[3]->Free();
    EXPECT_EQ(list->GetSelectedCount(), 3);
    list->DeleteSelection();
    EXPECT_EQ(Tree(), "a,f");
    EXPECT_EQ(list->GetSelectedCount(), 0);
}

TEST_F(PlainList, AutoSortRefreshSortsOnceAtTheEndOfABracket) {
    AddColumns(1);
    Node(nullptr, {"m"});
    Node(nullptr, {"c"});
    TgxTreeListOptions o = list->GetOptions();
    o.Include(aoAutoSort);
    list->SetOptions(o);
    TgxTreeListOptionsEx ex = list->GetOptionsEx();
    ex.Include(aoAutoSortRefresh);
    list->SetOptionsEx(ex);
    // With aoAutoSort on, marking the column sorted reorders the nodes at once: m,c becomes c,m.
    list->GetColumn(0)->SetSorted(csUp);
    EXPECT_EQ(Tree(), "c,m");
    list->Sorts = 0;
    // Two adds and the rename of c to x inside one bracket cause a single sort at its end.
    list->InUpdateBracket([&] {
        Node(nullptr, {"a"});
        Node(nullptr, {"z"});
        list->SetNodeString(list->GetItem(0), 0, "x");
    });
    EXPECT_EQ(list->Sorts, 1);
    EXPECT_EQ(Tree(), "a,m,x,z");
    Node(nullptr, {"b"});  // outside a bracket: at once
    EXPECT_EQ(Tree(), "a,b,m,x,z");

    // Without aoAutoSortRefresh the bracket sorts nothing, so "0" stays last although it would
    // sort first.
    ex.Exclude(aoAutoSortRefresh);
    list->SetOptionsEx(ex);
    list->Sorts = 0;
    list->InUpdateBracket([&] { Node(nullptr, {"0"}); });
    EXPECT_EQ(list->Sorts, 0);
    EXPECT_EQ(Tree(), "a,b,m,x,z,0");
}

TEST_F(PlainList, AHeaderClickSortsByOneColumnUnlessMultiSorting) {
    AddColumns(2);
    TgxTreeListOptions o = list->GetOptions();
    o.Include(aoAutoSort);
    list->SetOptions(o);
    list->GetColumn(0)->SetSorted(csUp);
    // Without aoMultiSort, sorting column 1 clears the mark on column 0.
    list->GetColumn(1)->SetSorted(csDown);
    EXPECT_EQ(list->GetColumn(0)->GetSorted(), csNone);
    EXPECT_EQ(list->GetSortedColumnCount(), 1);
    TgxTreeListOptionsEx ex = list->GetOptionsEx();
    ex.Include(aoMultiSort);
    list->SetOptionsEx(ex);
    // With aoMultiSort, a sort set between BeginSorting and EndSorting is added to the others, and
    // column 1 keeps csDown.
    list->BeginSorting();
    list->GetColumn(0)->SetSorted(csUp);
    list->EndSorting();
    EXPECT_EQ(list->GetColumn(1)->GetSorted(), csDown);
    EXPECT_EQ(list->GetSortedColumnCount(), 2);
}

TEST_F(PlainList, AnswersAndTheMaskColumn) {
    AddColumns(1);
    TgxTreeListNode* a = Node(nullptr, {"abc"});
    TgxTreeListNode* b = Node(nullptr, {"def"});
    list->SetFocusedCell(a, 0, false);
    // Expected indicator image per case: unfocused b gives 0, or 4 when selected; focused a gives
    // 1, and 5 only when it is selected with multi-selection on.
    struct Case {
        TgxTreeListNode* node;
        bool selected;
        bool multi;
        Integer image;
    } cases[] = {
        {b, false, false, 0}, {b, true, false, 4}, {a, false, false, 1}, {a, true, false, 1}, {a, true, true, 5}};
    for (const Case& c : cases) {
        TgxTreeListOptions o = list->GetOptions();
        if (c.multi) o.Include(aoMultiSelect);
        else o.Exclude(aoMultiSelect);
        list->SetOptions(o);
        // Focus is set again after each options change, so every case starts with a focused.
        list->SetFocusedCell(a, 0, false);
        EXPECT_EQ(list->GetIndicatorImage(c.node, c.selected), c.image);
    }
    TgxTreeListOptions o = list->GetOptions();
    o.Include(aoCaseInsensitive);
    list->SetOptions(o);
    // aoCaseInsensitive makes the sort value upper case: "abc" gives "ABC".
    EXPECT_EQ(VarToStr(list->GetNodeSortValue(a, 0)), "ABC");
    auto* text = static_cast<TgxTreeListTextNode*>(a);  // a new node: image 0, no selected or state image
    EXPECT_EQ(text->GetStoredImageIndex(), 0);
    EXPECT_EQ(text->GetStoredSelectedIndex(), -1);
    EXPECT_EQ(text->GetStoredStateIndex(), -1);

    auto* mask = static_cast<TgxTreeListMaskColumn*>(
        list->CreateColumn(TgxTreeListMaskColumn::StaticClass(), form.get()));
    mask->SetEditMask("00:00");
    // A mask column edits with the mask editor, while a plain column keeps the text editor.
    EXPECT_EQ(mask->GetEditorClass(), TgxInplaceTreeListMaskEdit::StaticClass());
    EXPECT_EQ(list->GetColumn(0)->GetEditorClass(), TgxInplaceTextEdit::StaticClass());
    auto* other = static_cast<TgxTreeListMaskColumn*>(
        list->CreateColumn(TgxTreeListMaskColumn::StaticClass(), form.get()));
    // Assign copies the edit mask; RestoreDefaults clears it to empty.
    other->Assign(mask);
    EXPECT_EQ(other->GetEditMask(), "00:00");
    other->RestoreDefaults();
    EXPECT_EQ(other->GetEditMask(), "");
    // The mask column class is registered, so it can be found by its name.
    EXPECT_NE(FindClass("TgxTreeListMaskColumn"), nullptr);
}

// ---- an outside reader and writer ---------------------------------------------------------------

TEST_F(PlainList, AnOutsideReaderAndWriterAgreeWithOurStream) {
    if (testtools::RunTool("python3 --version >/dev/null 2>&1").Status != 0) GTEST_SKIP() << "python3 is missing";
    const char* root = std::getenv("LUMORA_TEST_SOURCE_DIR");
    // The script path falls back to the current directory when LUMORA_TEST_SOURCE_DIR is unset.
    const std::string script = std::string(root ? root : ".") + "/treelist/tests/fixtures/node_stream.py";
    // One directory per process id, so runs at the same time don't share files.
    const auto dir = std::filesystem::temp_directory_path() / ("lumora_treelist_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);

    AddColumns(2);
    TgxTreeListNode* a = Node(nullptr, {std::string(300, 'x'), "\xc3\xa9t\xc3\xa9"});
    list->SetImageIndex(a, 4);
    a->SetData(77);
    TgxTreeListNode* a1 = Node(a, {"A1"});
    Node(a1, {"A11", ""});
    Node(nullptr, {"B"});
    TMemoryStream s;
    list->WriteData(&s);
    const std::string ours = (dir / "ours.bin").string();
    s.SaveToFile(ours);
    const testtools::TToolRun decoded = testtools::RunTool("python3 " + script + " decode " + ours);
    EXPECT_EQ(decoded.Status, 0);
    // Each decoded line gives level, image, the two -1 indexes and data, then the texts joined by
    // "|". The 300 x's come back as 255, and A11's empty second text leaves a trailing "|".
    EXPECT_EQ(decoded.Output, "0 4 -1 -1 77 " + std::string(255, 'x') + "|\xc3\xa9t\xc3\xa9\n"
                              "1 0 -1 -1 0 A1\n"
                              "2 0 -1 -1 0 A11|\n"
                              "0 0 -1 -1 0 B\n");

    // The script writes deep.bin, long.bin and cut.bin into the directory.
    ASSERT_EQ(testtools::RunTool("python3 " + script + " write " + dir.string()).Status, 0);
    TMemoryStream in;
    in.LoadFromFile((dir / "deep.bin").string());
    in.SetPosition(0);
    list->ReadData(&in);
    int depth = 0;
    TgxTreeListNode* last = nullptr;
    // Follows first children down from the first root, counting levels; last ends on the deepest
    // node.
    for (TgxTreeListNode* n = list->GetItem(0); n; n = n->GetCount() ? n->GetItem(0) : nullptr, ++depth) last = n;
    EXPECT_EQ(depth, 500);
    EXPECT_EQ(list->GetNodeString(last, 0), "level 499");
    EXPECT_EQ(last->GetData(), 499);
    // 499 % 7 is 2.
    EXPECT_EQ(list->GetImageIndex(last), 499 % 7);

    in.LoadFromFile((dir / "long.bin").string());
    in.SetPosition(0);
    list->ReadData(&in);
    std::string alphabet;
    // 255 letters cycling through a to z.
    for (int i = 0; i < 255; ++i) alphabet += char('a' + i % 26);
    EXPECT_EQ(list->GetNodeString(list->GetItem(0), 0), alphabet);
    EXPECT_EQ(list->GetNodeString(list->GetItem(0), 1), "second");
    std::string accents;
    // 127 two-byte characters make 254 bytes, which is within the 255-byte limit.
    for (int i = 0; i < 127; ++i) accents += "\xc3\xa9";
    EXPECT_EQ(list->GetNodeString(list->GetItem(1), 0), accents);

    in.LoadFromFile((dir / "cut.bin").string());
    in.SetPosition(0);
    EXPECT_THROW(list->ReadData(&in), EReadError);  // cut inside the last record's fields
    // The records before the cut remain.
    EXPECT_EQ(Tree(), "A(A1)");
    std::filesystem::remove_all(dir);
}
