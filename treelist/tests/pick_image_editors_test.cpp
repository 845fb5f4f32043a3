// The pick-list editor (search and completion, the limit of the search, list-only and read-only,
// the list's size and keys, double-click cycling), its list box's type-ahead, and the image
// editor (its list's items and width, what it paints, opening and closing).

#include <memory>
#include <string>
#include <vector>

#include "framework/dynlib.h"
#include "framework/image_list.h"
#include "framework/string_list.h"
#include "framework/system_metrics.h"
#include "treelist/inplace_list_edits.h"
#include "treelist/tests/button_editor_fixture.h"

namespace {

void Fill(TStrings* S, const std::vector<std::string>& Lines) {
    S->Clear();
    for (const std::string& l : Lines) S->Add(l);
}

// A pick editor as a pick column binds it: the cell's value is a field shown as it is.
class TTestPickEdit : public TgxInplacePickEdit {
    LUMORA_CLASS(TTestPickEdit, TgxInplacePickEdit)
public:
    explicit TTestPickEdit(TComponent* AOwner) : TgxInplacePickEdit(AOwner) {}
    TStringList Items;
    std::string Value;
    bool ListOnly = false;
    bool Cycles = false;
    bool Refuse = false;
    Integer Rows = 7;
    std::vector<std::string> Written;
    std::vector<bool> WritingFlags;
    TStrings* GetItems() override { return &Items; }
    std::string GetDisplayText() override { return Value; }
    void SetValue(const Variant& V) override {
        Value = VarToStr(V);
        Written.push_back(Value);
        WritingFlags.push_back(GetValueWriting());
    }
    bool GetDropDownListStyle() override { return ListOnly; }
    bool GetDblClickCycles() override { return Cycles; }
    Integer GetDropDownRows() override { return Rows; }
    void DoCloseUp(Variant&, bool& Accept) override {
        if (Refuse) Accept = false;
    }
};

struct PickImageEditorsPickList : ButtonEditorFixture<TTestPickEdit> {
    void SetUp() override {
        ButtonEditorFixture<TTestPickEdit>::SetUp();
        Fill(&editor->Items, {"Apple", "apricot", "Banana"});
    }
    TPopupListbox* List() { return editor->GetList(); }
    std::string Selected() { return editor->GetSelText(); }
};

// An image editor as an image column binds it: a value's image and description come from the
// lists at the value's place.
class TTestImageEdit : public TgxInplaceImageEdit {
    LUMORA_CLASS(TTestImageEdit, TgxInplaceImageEdit)
public:
    explicit TTestImageEdit(TComponent* AOwner) : TgxInplaceImageEdit(AOwner) {}
    TStringList Values, Indexes, Descriptions;
    TCustomImageList* Images = nullptr;
    bool DefaultImages = false;
    bool ShowDescription = true;
    Integer ListWidth = 0;
    std::vector<bool> Moves;
    bool GetDefaultImages() override { return DefaultImages; }
    bool GetShowDescription() override { return ShowDescription; }
    TCustomImageList* GetImages() override { return Images; }
    Integer GetListWidth() override { return ListWidth; }
    TStrings* GetImageIndexes() override { return &Indexes; }
    TStrings* GetValues() override { return &Values; }
    TStrings* GetDescriptions() override { return &Descriptions; }
    void GetValueImageInfo(const std::string& Value, Integer& Image, Integer& Description) override {
        const Integer i = FindItemIgnoringCase(&Values, Value);
        Description = i;
        Image = i < 0 ? -1 : DefaultImages ? i : i < Indexes.GetCount() ? StrToIntDef(Indexes.Get(i), -1) : -1;
    }
    void FocusNeighbourColumn(bool Backward) override { Moves.push_back(Backward); }
};

struct PickImageEditorsImage : ButtonEditorFixture<TTestImageEdit> {
    void SetUp() override {
        ButtonEditorFixture<TTestImageEdit>::SetUp();
        images = std::make_unique<TImageList>(nullptr);
        images->SetWidth(16);
        images->SetHeight(16);
        for (TColor c : {clRed, clLime}) {
            TBitmap b;
            b.SetSize(16, 16);
            b.GetCanvas()->GetBrush()->SetColor(c);
            b.GetCanvas()->FillRect(TRect{0, 0, 16, 16});
            images->Add(&b, nullptr);
        }
        editor->Images = images.get();
        Fill(&editor->Values, {"a", "b", "c"});
        Fill(&editor->Indexes, {"0", "x", "1"});
        Fill(&editor->Descriptions, {"Alpha", "Beta"});
    }
    void TearDown() override {
        ButtonEditorFixture<TTestImageEdit>::TearDown();
        images.reset();
    }
    TgxPopupImageListBox* List() { return editor->GetList(); }
    std::unique_ptr<TImageList> images;
};

}  // namespace

TEST(PickImageEditors, APrefixFindsItsItemThroughTheSortedItems) {
    TStringList items;
    Fill(&items, {"Apple", "apricot", "Banana", "band", "Éclair"});
    struct Case {
        const char* Prefix;
        Integer Found;
    } cases[] = {{"a", 0},    {"AP", 0},    {"apr", 1},   {"aprx", -1}, {"b", 2},  {"banana", 2},
                 {"bananas", -1}, {"bAnD", 3}, {"c", -1}, {"", -1},     {"é", 4},  {"zz", -1}};
    for (const Case& c : cases) EXPECT_EQ(FindPickItemByPrefix(&items, c.Prefix), c.Found) << c.Prefix;
    TStringList none;
    EXPECT_EQ(FindPickItemByPrefix(&none, "a"), -1);
    EXPECT_EQ(FindItemIgnoringCase(&items, "BANANA"), 2);
    EXPECT_EQ(FindItemIgnoringCase(&items, "Banan"), -1);
}

TEST_F(PickImageEditorsPickList, TypingCompletesFromTheListAndSelectsTheRest) {
    Open();
    uitest::TypeText(editor, "a");
    EXPECT_EQ(editor->GetText(), "Apple");
    EXPECT_EQ(Selected(), "pple");
    // The list dropped down at once, on the item shown.
    ASSERT_TRUE(editor->GetDroppedDown());
    EXPECT_EQ(List()->GetItemIndex(), 0);
    uitest::TypeText(editor, "p");
    EXPECT_EQ(Selected(), "ple");
    uitest::TypeText(editor, "r");
    EXPECT_EQ(editor->GetText(), "apricot");
    EXPECT_EQ(Selected(), "icot");
    EXPECT_EQ(List()->GetItemIndex(), 1);
    // Nothing starts with "aprx": the letter is typed as it is.
    uitest::TypeText(editor, "x");
    EXPECT_EQ(editor->GetText(), "aprx");
    EXPECT_EQ(List()->GetItemIndex(), -1);
    EXPECT_EQ(editor->Written, (std::vector<std::string>{"Apple", "Apple", "apricot"}));
    EXPECT_EQ(editor->WritingFlags, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(editor->GetValueWriting());
    // Backspace shortens the search: "apr" again.
    uitest::PressKey(editor, VK_BACK);
    EXPECT_EQ(editor->GetText(), "apricot");
    EXPECT_EQ(Selected(), "icot");
    // Esc closes the list and ends the search; the host is not closed with it.
    uitest::PressKey(editor, VK_ESCAPE);
    EXPECT_FALSE(editor->GetDroppedDown());
    EXPECT_FALSE(editor->GetSearching());
}

TEST_F(PickImageEditorsPickList, TheSearchGoesOnUpToTheMaximumLengthAndZeroIsNoLimit) {
    struct Case {
        Integer MaxLength;
        const char* Selected;
    } cases[] = {{0, "ple"}, {3, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.MaxLength);
        host->MaxLength = c.MaxLength;
        editor->Value.clear();
        Open();
        uitest::TypeText(editor, "a");
        // The caret after "A" with nothing selected, then "p": a search that goes on finds
        // "ap" and selects "ple"; one that starts again at the limit looks for "Applep", finds
        // nothing, and the full text takes no letter.
        editor->SetSelStart(1);
        editor->SetSelLength(0);
        uitest::TypeText(editor, "p");
        EXPECT_EQ(editor->GetText(), "Apple");
        EXPECT_EQ(Selected(), c.Selected);
        uitest::PressKey(editor, VK_ESCAPE);
    }
}

TEST_F(PickImageEditorsPickList, AListOnlyEditorTakesOnlyItemsAndAReadOnlyOneNothing) {
    editor->ListOnly = true;
    Open();
    uitest::TypeText(editor, "x");
    EXPECT_EQ(editor->GetText(), "");
    // The search goes on after the refused letter until Backspace takes it back.
    uitest::PressKey(editor, VK_BACK);
    uitest::TypeText(editor, "b");
    EXPECT_EQ(editor->GetText(), "Banana");
    EXPECT_EQ(editor->Written, std::vector<std::string>{"Banana"});
    uitest::PressKey(editor, VK_ESCAPE);
    editor->ListOnly = false;
    editor->Value.clear();
    editor->SetReadOnly(true);
    Open();
    uitest::TypeText(editor, "a");
    uitest::PressKey(editor, VK_F4);
    EXPECT_EQ(editor->GetText(), "");
    EXPECT_FALSE(editor->GetDroppedDown());
    EXPECT_EQ(editor->Written.size(), 1u);
}

TEST_F(PickImageEditorsPickList, TheListIsAsHighAsItsItemsUpToTheRowsAndOpensOnlyWithItems) {
    struct Case {
        Integer Items;
        Integer Rows;
    } cases[] = {{3, 3}, {12, 7}, {1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Items);
        editor->Items.Clear();
        for (Integer i = 0; i < c.Items; ++i) editor->Items.Add("item " + std::to_string(i));
        Open();
        uitest::PressKey(editor, VK_F4);
        ASSERT_TRUE(editor->GetDroppedDown());
        EXPECT_EQ(List()->GetClientHeight(), c.Rows * List()->GetItemHeight());
        EXPECT_EQ(uitest::ScrollBarVisible(List(), SB_VERT), c.Items > c.Rows);
        EXPECT_GE(List()->GetWidth(), editor->GetWidth());
        // The frame goes round the scroll bar too.
        const uitest::TCapture shot = uitest::Capture(List());
        EXPECT_EQ(shot.Pixel(shot.Width - 1, shot.Height / 2), shot.Pixel(0, shot.Height / 2));
        // Below the editor, owned by it, never active: the editor keeps the focus.
        EXPECT_EQ(List()->GetBoundsRect().Top, editor->ClientToScreen({0, editor->GetHeight()}).Y);
        EXPECT_NE(GetWindowLong(List(), GWL_EXSTYLE) & WS_EX_NOACTIVATE, 0);
        EXPECT_EQ(GetFocus(), editor);
        uitest::PressKey(editor, VK_ESCAPE);
        EXPECT_FALSE(List()->GetVisible() && IsWindowVisible(List()));
    }
    // A long item widens the list.
    editor->Items.Add(std::string(80, 'W'));
    Open();
    uitest::PressKey(editor, VK_F4);
    EXPECT_GT(List()->GetClientWidth(), editor->GetWidth());
    uitest::PressKey(editor, VK_ESCAPE);
    editor->Items.Clear();
    uitest::PressKey(editor, VK_F4);
    EXPECT_FALSE(editor->GetDroppedDown());
}

TEST_F(PickImageEditorsPickList, TheOpenListTakesArrowsEnterAcceptsEscAndARefusalKeepTheText) {
    editor->Value = "Apple";
    host->Text = "Apple";
    Open();
    uitest::PressKey(editor, VK_F4);
    EXPECT_EQ(List()->GetItemIndex(), 0);
    uitest::PressKey(editor, VK_DOWN);
    uitest::PressKey(editor, VK_DOWN);
    EXPECT_EQ(List()->GetItemIndex(), 2);
    uitest::PressKey(editor, VK_RETURN);
    EXPECT_FALSE(editor->GetDroppedDown());
    EXPECT_EQ(editor->GetText(), "Banana");
    EXPECT_EQ(editor->Written, std::vector<std::string>{"Banana"});
    EXPECT_TRUE(host->Keys.empty());
    // Esc closes without taking the item.
    uitest::PressKey(editor, VK_F4);
    uitest::PressKey(editor, VK_UP);
    uitest::PressKey(editor, VK_ESCAPE);
    EXPECT_EQ(editor->GetText(), "Banana");
    // A click on an item takes it; the editor keeps the focus meanwhile.
    uitest::PressKey(editor, VK_F4);
    const TRect second = List()->ItemRect(1);
    uitest::Click(List(), second.Left + 5, (second.Top + second.Bottom) / 2);
    uitest::ProcessEvents();
    EXPECT_EQ(GetFocus(), editor);
    EXPECT_FALSE(editor->GetDroppedDown());
    EXPECT_EQ(editor->GetText(), "apricot");
    // The host's close-up handler may refuse the item.
    editor->Refuse = true;
    uitest::PressKey(editor, VK_F4);
    uitest::PressKey(editor, VK_UP);
    uitest::PressKey(editor, VK_RETURN);
    EXPECT_EQ(editor->GetText(), "apricot");
    EXPECT_EQ(editor->Written.size(), 2u);
}

TEST_F(PickImageEditorsPickList, ADoubleClickCyclesThroughMoreThanOneItem) {
    editor->Cycles = true;
    editor->Value = "apricot";
    host->Text = "apricot";
    Open();
    for (const char* next : {"Banana", "Apple", "apricot"}) {
        uitest::DoubleClick(editor, 5, 5);
        EXPECT_EQ(editor->GetText(), next);
    }
    Fill(&editor->Items, {"Only"});
    editor->Value = "Only";
    host->Text = "Only";
    Open();
    uitest::DoubleClick(editor, 5, 5);
    EXPECT_EQ(editor->GetText(), "Only");
    EXPECT_EQ(editor->Written.size(), 3u);
}

TEST_F(PickImageEditorsPickList, TheListsTypeAheadStartsAgainAfterAPauseOfTwoSeconds) {
    UInt64 now = 100000;
    SetTickCountForTesting([&] { return now; });
    Fill(&editor->Items, {"Apple", "Banana", "Bandit", "Cherry"});
    Open();
    uitest::PressKey(editor, VK_F4);
    auto type = [&](char C) { List()->Perform(WM_CHAR, WPARAM(C), 0); };
    type('b');
    EXPECT_EQ(List()->GetItemIndex(), 1);
    now += 1500;
    type('a');
    type('n');
    type('d');
    EXPECT_EQ(List()->GetSearchText(), "band");
    EXPECT_EQ(List()->GetItemIndex(), 2);
    now += 2001;
    type('c');
    EXPECT_EQ(List()->GetSearchText(), "c");
    EXPECT_EQ(List()->GetItemIndex(), 3);
    List()->Perform(WM_CHAR, 8, 0);
    EXPECT_EQ(List()->GetSearchText(), "");
    // At most 32 letters are kept.
    for (int i = 0; i < 40; ++i) type('z');
    EXPECT_EQ(List()->GetSearchText(), std::string(32, 'z'));
    EXPECT_EQ(List()->GetItemIndex(), 3);
    SetTickCountForTesting(nullptr);
    uitest::PressKey(editor, VK_ESCAPE);
}

// ---- the image editor ------------------------------------------------------------------------

TEST_F(PickImageEditorsImage, TheListHasAnItemPerValueWithItsImageAndDescription) {
    host->Text = "b";
    Open();
    uitest::PressKey(editor, VK_F4);
    ASSERT_TRUE(editor->GetDroppedDown());
    TStrings* items = List()->GetItems();
    ASSERT_EQ(items->GetCount(), 3);
    const std::vector<std::string> texts{items->Get(0), items->Get(1), items->Get(2)};
    EXPECT_EQ(texts, (std::vector<std::string>{"Alpha", "Beta", ""}));
    std::vector<intptr_t> indexes;
    for (int i = 0; i < 3; ++i) indexes.push_back(reinterpret_cast<intptr_t>(items->GetObject(i)));
    EXPECT_EQ(indexes, (std::vector<intptr_t>{0, -2, 1}));  // "x" is no number: no image
    EXPECT_EQ(List()->GetItemIndex(), 1);
    // Rows as high as the images (16 + 2) and as wide as image, widest text and 4, or the editor.
    EXPECT_EQ(List()->GetMeasuredHeight(), 18);
    EXPECT_EQ(List()->GetClientHeight(), 3 * 18);
    EXPECT_EQ(List()->GetWidth(), editor->GetWidth());
    uitest::PressKey(editor, VK_ESCAPE);
    editor->ListWidth = 300;
    editor->DefaultImages = true;
    uitest::PressKey(editor, VK_F4);
    EXPECT_EQ(List()->GetClientWidth(), 300);
    EXPECT_EQ(reinterpret_cast<intptr_t>(List()->GetItems()->GetObject(1)), 1);
    uitest::PressKey(editor, VK_ESCAPE);
}

TEST_F(PickImageEditorsImage, TheCellShowsTheImageWithItsDescriptionOrCentredAlone) {
    const Integer button = GetSystemMetrics(SM_CXVSCROLL);
    auto shot = [&](const std::string& Value) {
        host->Text = Value;
        Open(TRect{10, 20, 130, 44});
        return uitest::Capture(editor);
    };
    uitest::TCapture a = shot("a");
    EXPECT_EQ(a.Pixel(4, 12), clRed);  // the image at the left
    const Integer area = a.Width - button;
    // "b" has no image, but its description shows.
    uitest::TCapture b = shot("b");
    EXPECT_NE(b.Pixel(4, 12), clRed);
    const TColor back = b.Pixel(2, 2);
    bool text = false;
    for (Integer x = 20; x < area; ++x)
        for (Integer y = 2; y < b.Height - 2; ++y) text = text || b.Pixel(x, y) != back;
    EXPECT_TRUE(text);
    // Without descriptions the image stands in the middle of the area left of the button.
    editor->ShowDescription = false;
    uitest::TCapture centred = shot("c");
    EXPECT_EQ(centred.Pixel(area / 2, 12), clLime);
    EXPECT_NE(centred.Pixel(4, 12), clLime);
    EXPECT_NE(centred.Pixel(area - 4, 12), clLime);
}

TEST_F(PickImageEditorsImage, AClickAnywhereOpensAndTheArrowsMoveTheColumn) {
    host->Text = "a";
    Open();
    EXPECT_FALSE(editor->IsEditWindow());
    uitest::Click(editor, 3, 3);
    ASSERT_TRUE(editor->GetDroppedDown());
    EXPECT_EQ(GetFocus(), editor);
    // Keys go to the open list; Enter takes its item.
    uitest::PressKey(editor, VK_DOWN);
    uitest::PressKey(editor, VK_RETURN);
    EXPECT_FALSE(editor->GetDroppedDown());
    EXPECT_EQ(editor->GetText(), "b");
    // A click on an item of the list takes it.
    uitest::Click(editor, 3, 3);
    const TRect third = List()->ItemRect(2);
    uitest::Click(List(), third.Left + 3, (third.Top + third.Bottom) / 2);
    uitest::ProcessEvents();
    EXPECT_EQ(editor->GetText(), "c");
    uitest::PressKey(editor, VK_LEFT);
    uitest::PressKey(editor, VK_RIGHT);
    EXPECT_EQ(editor->Moves, (std::vector<bool>{true, false}));
    EXPECT_EQ(editor->GetText(), "c");
    // Read-only, or without values, it never opens.
    editor->SetReadOnly(true);
    uitest::Click(editor, 3, 3);
    EXPECT_FALSE(editor->GetDroppedDown());
    editor->SetReadOnly(false);
    editor->Values.Clear();
    uitest::Click(editor, 3, 3);
    EXPECT_FALSE(editor->GetDroppedDown());
}
