// List boxes, check list boxes and combo boxes: selection rules, events, owner drawing and the
// drop-down list; the file list box.

#include "framework/tests/window_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "framework/file_utils.h"
#include "framework/list_controls.h"

namespace {

// Each test starts from WindowTest's set-up with its Form already shown, so the clicks, key
// presses and captures below reach controls on a visible form.
class ListTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        uitest::ShowForm(Form);
    }
    // Appends n items named "Item 0" to "Item n-1" after any already there; with n = 20 the last
    // is "Item 19".
    static void Fill(TStrings* s, int n) {
        for (int i = 0; i < n; ++i) s->Add("Item " + std::to_string(i));
    }
    // The centre of an item, in the control's client coordinates.
    static TPoint At(TCustomListBox* l, int i) {
        // The point is 10 pixels in from the item's left edge, halfway down it: an item spanning
        // {0, 20, 110, 40} gives (10, 30).
        TRect r = l->ItemRect(i);
        return {r.Left + 10, (r.Top + r.Bottom) / 2};
    }
};

}  // namespace

TEST_F(ListTest, ListBoxClicksAndKeysFireOnClickButCodeDoesNot) {
    auto* list = Add<TListBox>({10, 10, 130, 110});
    Fill(list->GetItems(), 20);
    int clicks = 0;
    list->OnClick = [&](TObject*) { ++clicks; };
    // Selecting from code moves the selection but fires no OnClick, so clicks stays 0.
    list->SetItemIndex(3);
    EXPECT_EQ(clicks, 0);
    // -1 marks a list without multiple selection, not a count of selected items.
    EXPECT_EQ(list->GetSelCount(), -1);  // single selection
    TPoint p = At(list, 1);
    uitest::Click(list, p.X, p.Y);
    EXPECT_EQ(list->GetItemIndex(), 1);
    // Clicking the item that is already selected still fires OnClick, so the two clicks give 2.
    uitest::Click(list, p.X, p.Y);  // the same item again clicks again
    EXPECT_EQ(clicks, 2);
    uitest::PressKey(list, VK_DOWN);
    EXPECT_EQ(list->GetItemIndex(), 2);
    uitest::PressKey(list, VK_END);
    EXPECT_EQ(list->GetItemIndex(), 19);
    // The two key presses moved the selection and each fired OnClick as a click does: 2 + 2 = 4.
    EXPECT_EQ(clicks, 4);
    // The last item was scrolled into view.
    EXPECT_GT(list->GetTopIndex(), 0);
    // The whole last item lies inside the client area, so the list scrolled far enough to show all
    // of it.
    TRect last = list->ItemRect(19);
    EXPECT_LE(last.Bottom, list->GetClientHeight());
    EXPECT_TRUE(uitest::ScrollBarVisible(list, SB_VERT));

    // Type-ahead finds the next item starting with the characters.
    list->GetItems()->Add("Zebra");
    // With "Zebra" at index 20, typing a lower-case "z" still selects it.
    uitest::TypeText(list, "z");
    EXPECT_EQ(list->GetItemIndex(), 20);

    // Deleting the selected item leaves none selected.
    list->GetItems()->Delete(20);
    // Deleting the selected item clears the selection rather than moving it to a neighbour.
    EXPECT_EQ(list->GetItemIndex(), -1);
}

TEST_F(ListTest, ItemAtPosAndTopIndex) {
    auto* list = Add<TListBox>({10, 10, 130, 110});
    Fill(list->GetItems(), 3);
    Integer h = list->GetItemHeight();
    // At TopIndex 0 every item is h high, so item 1 spans h to 2h across the full client width.
    EXPECT_EQ(list->ItemRect(1), (TRect{0, h, list->GetClientWidth(), 2 * h}));
    EXPECT_EQ(list->ItemAtPos({5, h + 1}, true), 1);
    EXPECT_EQ(list->ItemAtPos({5, 5 * h}, true), -1);
    // The flag picks the result below the last item: -1 when true, Count (3 here) when false.
    EXPECT_EQ(list->ItemAtPos({5, 5 * h}, false), 3);  // below the items: Count
    EXPECT_EQ(list->ItemAtPos({-5, 5}, false), -1);    // outside the client area
    // An integral height keeps whole items only.
    list->SetIntegralHeight(true);
    EXPECT_EQ(list->GetClientHeight() % h, 0);
    // Growing the control by half an item still leaves a client height that is a whole number of
    // items.
    list->SetHeight(list->GetHeight() + h / 2);
    EXPECT_EQ(list->GetClientHeight() % h, 0);
    // Adds 30 more items (33 in all), enough to scroll.
    Fill(list->GetItems(), 30);
    list->SetTopIndex(10);
    EXPECT_EQ(list->ItemAtPos({5, 1}, true), 10);
    // One line-down scroll moves the top by exactly one item, from 10 to 11.
    uitest::ScrollBarAction(list, SB_VERT, SB_LINEDOWN);
    EXPECT_EQ(list->GetTopIndex(), 11);
}

TEST_F(ListTest, SortedListsInsertInOrder) {
    auto* list = Add<TListBox>({10, 10, 130, 110});
    list->GetItems()->Add("pear");
    list->GetItems()->Add("Apple");
    // Turning Sorted on reorders the items already present, so "Apple" moves ahead of "pear".
    list->SetSorted(true);
    EXPECT_EQ(list->GetItems()->Get(0), "Apple");
    // Add returns the sorted position: "banana" lands between "Apple" and "pear".
    EXPECT_EQ(list->GetItems()->Add("banana"), 1);
    list->GetItems()->Insert(0, "zz");  // Insert keeps the place asked for
    EXPECT_EQ(list->GetItems()->Get(0), "zz");
}

TEST_F(ListTest, ExtendedAndMultipleSelection) {
    auto* list = Add<TListBox>({10, 10, 130, 210});
    Fill(list->GetItems(), 8);
    list->SetMultiSelect(true);
    // Left-clicks the centre of item i, with the given shift keys held.
    auto click = [&](int i, TShiftState s = {}) {
        TPoint p = At(list, i);
        uitest::Click(list, p.X, p.Y, mbLeft, s);
    };
    // One character per item, '1' when selected: "01111000" means items 1 to 4.
    auto selected = [&] {
        std::string r;
        for (int i = 0; i < list->GetCount(); ++i) r += list->GetSelected(i) ? '1' : '0';
        return r;
    };
    click(1);
    // Shift-click extends the selection from the anchor at 1 to 4.
    click(4, {ssShift});
    EXPECT_EQ(selected(), "01111000");
    click(6, {ssCtrl});
    EXPECT_EQ(selected(), "01111010");
    EXPECT_EQ(list->GetSelCount(), 5);
    // A plain click in extended selection clears the others and selects only item 2.
    click(2);
    EXPECT_EQ(selected(), "00100000");
    // Plain multiple selection: every click toggles.
    list->SetExtendedSelect(false);
    click(3);
    // Starting from "00100000", the click on 3 adds it and the click on 2 removes 2, leaving
    // "00010000".
    click(2);
    EXPECT_EQ(selected(), "00010000");
    list->SelectAll();
    EXPECT_EQ(list->GetSelCount(), 8);
    list->DeleteSelected();
    EXPECT_EQ(list->GetCount(), 0);
}

TEST_F(ListTest, OwnerDrawnVariableItemsAreMeasuredAndDrawnWithTheItemsColours) {
    auto* list = Add<TListBox>({10, 10, 130, 110});
    list->SetStyle(lbOwnerDrawVariable);
    // Heights 10, 15 and 20 for items 0 to 2, so item 2 starts at 10 + 15 = 25 and ends at 45.
    list->OnMeasureItem = [](TWinControl*, Integer Index, Integer& Height) { Height = 10 + Index * 5; };
    std::vector<std::pair<Integer, bool>> drawn;
    list->OnDrawItem = [&](TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState State) {
        drawn.push_back({Index, State.Contains(odSelected)});
        TCanvas* c = static_cast<TListBox*>(Control)->GetCanvas();
        c->FillRect(Rect);  // the brush is prepared: highlight for the selected item
    };
    Fill(list->GetItems(), 3);
    EXPECT_EQ(list->ItemRect(2), (TRect{0, 25, list->GetClientWidth(), 45}));
    list->SetItemIndex(1);
    uitest::TCapture cap = uitest::Capture(list);
    TRect m = list->GetNonClientMargins();
    // The capture includes the border, hence the margin offset; y = 17 falls in item 1 (10 to 25),
    // which is selected and painted with the highlight brush, while y = 5 falls in item 0.
    EXPECT_EQ(cap.Pixel(m.Left + 20, m.Top + 17), TColor(ColorToRGB(clHighlight)));
    EXPECT_EQ(cap.Pixel(m.Left + 20, m.Top + 5), TColor(ColorToRGB(clWindow)));
    ASSERT_FALSE(drawn.empty());
    EXPECT_TRUE(std::find(drawn.begin(), drawn.end(), std::make_pair(Integer(1), true)) != drawn.end());
}

TEST_F(ListTest, CheckListBoxTogglesOnTheBoxAndWithSpace) {
    auto* list = Add<TCheckListBox>({10, 10, 130, 110});
    Fill(list->GetItems(), 3);
    int checks = 0;
    list->OnClickCheck = [&](TObject*) { ++checks; };
    // Checking from code fires no OnClickCheck.
    list->SetChecked(0, true);
    EXPECT_EQ(checks, 0);
    TRect r = list->ItemRect(1);
    // Five pixels in from the left lands on the check box: the click both toggles item 1 and
    // selects it.
    uitest::Click(list, r.Left + 5, r.Top + 3);
    EXPECT_TRUE(list->GetChecked(1));
    EXPECT_EQ(list->GetItemIndex(), 1);
    uitest::Click(list, r.Left + 40, r.Top + 3);  // on the text: selects only
    EXPECT_TRUE(list->GetChecked(1));
    // Space toggles the selected item, item 1, back to unchecked.
    uitest::PressKey(list, VK_SPACE);
    EXPECT_FALSE(list->GetChecked(1));
    list->SetItemEnabled(2, false);
    r = list->ItemRect(2);
    uitest::Click(list, r.Left + 5, r.Top + 3);
    EXPECT_FALSE(list->GetChecked(2));
    // Only the box click and the space counted; checking from code and clicking a disabled item
    // did not.
    EXPECT_EQ(checks, 2);
    list->SetAllowGrayed(true);
    // With AllowGrayed, item 0 (checked from code) goes unchecked on the first click and grayed on
    // the second.
    uitest::Click(list, list->ItemRect(0).Left + 5, list->ItemRect(0).Top + 3);
    EXPECT_EQ(list->GetState(0), cbUnchecked);
    uitest::Click(list, list->ItemRect(0).Left + 5, list->ItemRect(0).Top + 3);
    EXPECT_EQ(list->GetState(0), cbGrayed);
}

// ---- Combo boxes -----------------------------------------------------------------------------

TEST_F(ListTest, ComboItemIndexInCodeFiresNothingUserSelectionClicksAndSelects) {
    // The same checks run for an editable combo and a list-only one.
    for (TComboBoxStyle style : {csDropDown, csDropDownList}) {
        SCOPED_TRACE(int(style));
        auto* combo = Add<TComboBox>({10, 10, 160, 31});
        combo->SetStyle(style);
        Fill(combo->GetItems(), 5);
        std::vector<std::string> log;
        combo->OnChange = [&](TObject*) { log.push_back("change"); };
        combo->OnClick = [&](TObject*) { log.push_back("click"); };
        combo->OnSelect = [&](TObject*) { log.push_back("select " + combo->GetText()); };
        combo->SetItemIndex(2);
        EXPECT_EQ(combo->GetText(), "Item 2");
        EXPECT_TRUE(log.empty());

        combo->SetFocus();
        // Down from item 2 selects 3 and fires OnClick, then OnSelect, which already sees the new
        // text.
        uitest::PressKeyOnFocus(VK_DOWN);
        EXPECT_EQ(combo->GetItemIndex(), 3);
        EXPECT_EQ(log, (std::vector<std::string>{"click", "select Item 3"}));
        // Without OnSelect a selection fires OnChange.
        log.clear();
        combo->OnSelect = nullptr;
        // With OnSelect cleared, OnChange fires in its place, still after OnClick.
        uitest::PressKeyOnFocus(VK_UP);
        EXPECT_EQ(log, (std::vector<std::string>{"click", "change"}));
        // Freed so the next style's combo starts fresh at the same rectangle.
        combo->Free();
    }
}

TEST_F(ListTest, ComboDropDownListSelectsByMouseAndClosesUp) {
    auto* combo = Add<TComboBox>({10, 10, 160, 31});
    combo->SetStyle(csDropDownList);
    Fill(combo->GetItems(), 20);
    std::vector<std::string> log;
    combo->OnDropDown = [&](TObject*) { log.push_back("dropdown"); };
    combo->OnCloseUp = [&](TObject*) { log.push_back("closeup"); };
    combo->OnSelect = [&](TObject*) { log.push_back("select"); };
    // Five pixels in from the right edge of the face hits the drop-down button.
    uitest::Click(combo, combo->GetClientWidth() - 5, 5);
    ASSERT_TRUE(combo->GetDroppedDown());
    auto* list = static_cast<TWinControl*>(combo->GetListHandle());
    Integer h = combo->GetItemHeight();
    // Eight items show; the list scrolls.
    EXPECT_EQ(list->GetClientHeight(), 8 * h);
    EXPECT_TRUE(uitest::ScrollBarVisible(list, SB_VERT));
    uitest::MouseMove(list, 10, h * 3 + 2);
    uitest::Click(list, 10, h * 3 + 2);
    EXPECT_FALSE(combo->GetDroppedDown());
    EXPECT_EQ(combo->GetItemIndex(), 3);
    // The list closes up before OnSelect fires.
    EXPECT_EQ(log, (std::vector<std::string>{"dropdown", "closeup", "select"}));

    // A click outside closes the list without selecting.
    log.clear();
    combo->SetDroppedDown(true);
    // A click on the form at (300, 200), away from both the combo and its list.
    uitest::Click(Form, 300, 200);
    EXPECT_FALSE(combo->GetDroppedDown());
    EXPECT_EQ(log, (std::vector<std::string>{"dropdown", "closeup"}));

    // Type-ahead picks the next item starting with the typed characters.
    combo->SetFocus();
    // Item 3 is selected; typing "item 1" picks the next match after it, "Item 10" at index 10,
    // ignoring case.
    uitest::TypeText(combo, "item 1");
    EXPECT_EQ(combo->GetItemIndex(), 10);
}

TEST_F(ListTest, ComboEscapeClosesTheListBeforeTheCancelButtonSeesIt) {
    auto* combo = Add<TComboBox>({10, 10, 160, 31});
    Fill(combo->GetItems(), 3);
    auto* cancel = Add<TButton>({10, 100, 85, 125});
    cancel->SetCancel(true);
    int cancels = 0;
    cancel->OnClick = [&](TObject*) { ++cancels; };
    combo->SetFocus();
    // F4 opens the list from the keyboard.
    uitest::PressKeyOnFocus(VK_F4);
    EXPECT_TRUE(combo->GetDroppedDown());
    // The open list takes the first Escape, so the cancel button never sees it.
    uitest::PressKeyOnFocus(VK_ESCAPE);
    EXPECT_FALSE(combo->GetDroppedDown());
    EXPECT_EQ(cancels, 0);
    // With the list closed, Escape reaches the cancel button.
    uitest::PressKeyOnFocus(VK_ESCAPE);
    EXPECT_EQ(cancels, 1);
}

TEST_F(ListTest, ComboEditTypingFiresOnChangeAndMatchesItems) {
    auto* combo = Add<TComboBox>({10, 10, 160, 31});
    combo->GetItems()->Add("alpha");
    combo->GetItems()->Add("beta");
    int changes = 0;
    combo->OnChange = [&](TObject*) { ++changes; };
    // Setting the text from code fires no OnChange.
    combo->SetText("x");  // in code: no OnChange
    EXPECT_EQ(changes, 0);
    combo->SetFocus();
    // Selecting all first makes the typing replace "x" instead of adding to it.
    combo->SelectAll();
    uitest::TypeText(static_cast<TWinControl*>(combo->GetEditHandle()), "beta");
    EXPECT_EQ(combo->GetText(), "beta");
    // One OnChange per typed character: four for "beta".
    EXPECT_EQ(changes, 4);
    // Typed text equal to an item selects that item, "beta" at index 1.
    EXPECT_EQ(combo->GetItemIndex(), 1);
    combo->SetMaxLength(2);
    combo->SelectAll();
    uitest::TypeText(static_cast<TWinControl*>(combo->GetEditHandle()), "abc");
    EXPECT_EQ(combo->GetText(), "ab");
    // MaxLength cut "abc" to "ab", and since no item is "ab", nothing is selected.
    EXPECT_EQ(combo->GetItemIndex(), -1);
}

TEST_F(ListTest, OwnerDrawnComboDrawsTheFaceAndTheListItems) {
    auto* combo = Add<TComboBox>({10, 10, 160, 31});
    combo->SetStyle(csOwnerDrawFixed);
    combo->SetItemHeight(20);
    Fill(combo->GetItems(), 3);
    std::vector<std::string> drawn;
    combo->OnDrawItem = [&](TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState State) {
        // Each draw is recorded as its index, plus "e" for the combo's face and "s" for the
        // selected state.
        drawn.push_back(std::to_string(Index) + (State.Contains(odComboBoxEdit) ? "e" : "") +
                        (State.Contains(odSelected) ? "s" : ""));
        auto* c = static_cast<TComboBox*>(Control);
        c->GetCanvas()->FillRect(Rect);
    };
    combo->SetItemIndex(1);
    // An owner-drawn combo with item height 20 is 28 pixels high.
    EXPECT_EQ(combo->GetHeight(), 28);
    uitest::Capture(combo);
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "1e"), drawn.end());
    drawn.clear();
    combo->SetDroppedDown(true);
    uitest::Capture(static_cast<TWinControl*>(combo->GetListHandle()));
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "0"), drawn.end());
    // In the dropped list, items are drawn without the face flag, and item 1 is drawn as selected.
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "1s"), drawn.end());
    combo->SetDroppedDown(false);
}

TEST_F(ListTest, FilterComboShowsTheDescriptionsAndGivesTheChosenMask) {
    auto* combo = Add<TFilterComboBox>({10, 10, 200, 31});
    EXPECT_EQ(combo->GetMask(), "");
    // Description|mask pairs; "Dangling" has no mask after it, so only three items appear.
    combo->SetFilter("JPEG Image(*.jpg)|*.jpg|PNG Image(*.png)|*.png|Everything|*.*|Dangling");
    ASSERT_EQ(combo->GetItems()->GetCount(), 3);
    EXPECT_EQ(combo->GetItems()->Get(1), "PNG Image(*.png)");
    // Setting a filter selects the first pair, so the mask is "*.jpg".
    EXPECT_EQ(combo->GetItemIndex(), 0);
    EXPECT_EQ(combo->GetMask(), "*.jpg");
    combo->SetItemIndex(2);
    EXPECT_EQ(combo->GetMask(), "*.*");
    // The last pair may leave out its closing bar; an empty filter chooses nothing.
    combo->SetFilter("Bitmap|*.bmp");
    EXPECT_EQ(combo->GetMask(), "*.bmp");
    combo->SetFilter("");
    EXPECT_EQ(combo->GetItems()->GetCount(), 0);
    EXPECT_EQ(combo->GetMask(), "");
}

TEST(FileListBox, ListsTheMatchingFilesSortedAndReadsAgainWhenAsked) {
    std::string tmpl = GetTempPath() + "lumora-filelist-XXXXXX";
    // mkdtemp replaces XXXXXX in place, giving a new folder of its own.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const std::string dir = tmpl + "/";
    for (const char* f : {"b.JPG", "a.jpg", "C.gif", "d.txt", ".hidden.jpg", "e.jpeg", "noext"})
        std::ofstream(dir + f) << "x";
    ForceDirectories(dir + "folder.jpg");
    symlink((dir + "a.jpg").c_str(), (dir + "link.jpg").c_str());
    // A directory named like a picture, a link to a file and a link to a directory test what
    // counts as a file.
    symlink((dir + "folder.jpg").c_str(), (dir + "dirlink.jpg").c_str());

    TFileListBox list(nullptr);
    auto items = [&list] {
        std::vector<std::string> v;
        for (Integer i = 0; i < list.GetItems()->GetCount(); ++i) v.push_back(list.GetItems()->Get(i));
        return v;
    };
    list.SetDirectory(dir);
    // The hidden file, the folder and the link to it are left out, while the link to a file stays;
    // the order ignores case.
    EXPECT_EQ(items(), (std::vector<std::string>{"a.jpg", "b.JPG", "C.gif", "d.txt", "e.jpeg", "link.jpg", "noext"}));
    // Masks are split at ';' and matched ignoring case; "e.jpeg" and "noext" match neither.
    list.SetMask("*.JPG;*.GIF;");
    EXPECT_EQ(items(), (std::vector<std::string>{"a.jpg", "b.JPG", "C.gif", "link.jpg"}));
    std::ofstream(dir + "0.jpg") << "x";
    // Setting the same folder again does not reread it, so the new "0.jpg" is not listed yet.
    list.SetDirectory(dir);  // the same folder: not read again
    EXPECT_EQ(items().size(), 4u);
    // An explicit reread picks up "0.jpg", which sorts first.
    list.ReadFileNames();
    EXPECT_EQ(items().front(), "0.jpg");
    // A missing folder leaves the list empty.
    list.SetDirectory(dir + "missing/");
    EXPECT_TRUE(items().empty());
    std::filesystem::remove_all(dir);
}
