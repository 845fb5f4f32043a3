// Menus: shortcut texts, the item tree, radio groups, the menu bar, accelerators, shortcuts
// taken before the focused control, and popup menus.

#include "framework/tests/window_fixture.h"

#include "framework/menus.h"
#include "framework/system_metrics.h"
#include "framework/testing/ui_test_windows.h"

using Strings = std::vector<std::string>;

// ---- Shortcut texts --------------------------------------------------------------------------

TEST(ShortCutText, WindowsValuesAndNames) {
    // Each case pairs a shortcut value with its text, and the loop checks the conversion both
    // ways, so a name that is read but written differently cannot be listed here.
    struct Case {
        TShortCut Value;
        const char* Text;
    } cases[] = {
        {0x4053, "Ctrl+S"},       {0x202E, "Shift+Del"}, {0x800D, "Alt+Enter"}, {0x6057, "Shift+Ctrl+W"},
        {0x007B, "F12"},          {0x001B, "Esc"},       {0x80BC, "Alt+,"},     {0x80BE, "Alt+."},
        {0x400D, "Ctrl+Enter"},   {0xC053, "Ctrl+Alt+S"}, {0x006A, "Num *"},    {0x0021, "PgUp"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShortCutToText(c.Value), c.Text) << std::hex << c.Value;
        EXPECT_EQ(TextToShortCut(c.Text), c.Value) << c.Text;
    }
    // ShortCut keeps the key code in the low byte and adds a flag per shift key: 'S' (0x53) with
    // Ctrl gives 0x4053, and VK_F4 (0x73) with Alt gives 0x8073, which matches the values in the
    // table.
    EXPECT_EQ(ShortCut('S', {ssCtrl}), 0x4053);
    EXPECT_EQ(ShortCut(VK_F4, {ssAlt}), 0x8073);
}

// Names are matched without regard to case. An empty text, a missing key after the last '+', or an
// unknown key name all give scNone rather than a partial shortcut.
TEST(ShortCutText, ParsingIsLenientAboutCaseAndOrderButNotUnknownNames) {
    EXPECT_EQ(TextToShortCut("ctrl+s"), 0x4053);
    // Alt and Shift given in either order add the same flags, 0x8000 + 0x2000, and a lowercase 'x'
    // gives the uppercase key code 0x58, for 0xA058.
    EXPECT_EQ(TextToShortCut("Alt+Shift+x"), 0xA058);
    EXPECT_EQ(TextToShortCut(""), scNone);
    EXPECT_EQ(TextToShortCut("Ctrl+"), scNone);
    EXPECT_EQ(TextToShortCut("Ctrl+Banana"), scNone);
    // The keys the names shorten, written out in full, are read too; they are written short.
    EXPECT_EQ(TextToShortCut("Escape"), 0x001B);
    EXPECT_EQ(TextToShortCut("Shift+delete"), 0x202E);
    EXPECT_EQ(TextToShortCut("Ctrl+PageDown"), 0x4022);
    EXPECT_EQ(ShortCutToText(TextToShortCut("Escape")), "Esc");
    // scNone writes as an empty text, which is also what parsing an empty text gives back.
    EXPECT_EQ(ShortCutToText(scNone), "");
}

// A single '&' is dropped from the text and marks the next character as the hotkey, while "&&"
// becomes one literal '&' that marks nothing. GetHotkey returns the marked character in uppercase
// ('x' gives 'X') and Char(0) when there is none, and IsAccel matches only the marked character,
// whatever its case.
TEST(Hotkeys, AmpersandMarksTheAcceleratorAndDoubledOnesStayText) {
    EXPECT_EQ(StripHotkey("&File "), "File ");
    EXPECT_EQ(StripHotkey("Save && E&xit"), "Save & Exit");
    EXPECT_EQ(GetHotkey("&File"), Char('F'));
    EXPECT_EQ(GetHotkey("Save && E&xit"), Char('X'));
    EXPECT_EQ(GetHotkey("Plain && simple"), Char(0));
    EXPECT_TRUE(IsAccel('x', "E&xit"));
    EXPECT_FALSE(IsAccel('E', "E&xit"));
}

// ---- The item tree ---------------------------------------------------------------------------

class MenuItems : public ::testing::Test {
protected:
    // Owner owns every item that Item creates, so TearDown frees whatever a test did not free
    // itself, and GetComponentCount counts the items still alive.
    void SetUp() override { Owner = new TComponent(nullptr); }
    void TearDown() override { Owner->Free(); }
    // The item is added to a parent only when one is given; without one it stays loose until the
    // test adds it.
    TMenuItem* Item(const std::string& caption, TMenuItem* parent = nullptr) {
        auto* m = new TMenuItem(Owner);
        m->SetCaption(caption);
        if (parent) parent->Add(m);
        return m;
    }
    TComponent* Owner = nullptr;
};

// Insert(1, b) places b between a and c, which pushes c to index 2.
TEST_F(MenuItems, BuiltAndTakenApartAtRunTime) {
    TMenuItem* root = Item("root");
    TMenuItem* a = Item("&Alpha", root);
    TMenuItem* c = Item("Gamma", root);
    TMenuItem* b = Item("Beta");
    root->Insert(1, b);
    ASSERT_EQ(root->GetCount(), 3);
    EXPECT_EQ(root->GetItem(1), b);
    EXPECT_EQ(b->GetParent(), root);
    EXPECT_EQ(c->GetMenuIndex(), 2);
    // Find ignores the hotkey '&' and the case, so "alpha" finds "&Alpha".
    EXPECT_EQ(root->Find("alpha"), a);
    EXPECT_EQ(root->Find("Delta"), nullptr);

    // Moving c to index 0 shifts a to index 1 and b to index 2.
    c->SetMenuIndex(0);
    EXPECT_EQ(root->IndexOf(c), 0);
    EXPECT_EQ(root->IndexOf(a), 1);

    root->Remove(b);  // taken out, not freed
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_EQ(root->GetCount(), 2);
    root->Add(b);

    // before counts every item still alive, including b, so the later counts are relative to it.
    int before = Owner->GetComponentCount();
    Item("-", a);
    Item("Sub", a);
    EXPECT_EQ(Owner->GetComponentCount(), before + 2);
    a->Clear();  // frees the sub-items
    EXPECT_EQ(a->GetCount(), 0);
    EXPECT_EQ(Owner->GetComponentCount(), before);

    // Freeing an item takes it out of its parent and frees its sub-items.
    Item("x", b);
    // Adding "x" raised the count to before + 1; freeing b also frees x, which leaves before - 1.
    // root goes back to two children, a and c.
    b->Free();
    EXPECT_EQ(root->GetCount(), 2);
    EXPECT_EQ(Owner->GetComponentCount(), before - 1);
}

// Each misuse must throw EMenuError with the exact framework text. FAIL() is reached only if no
// exception was thrown: adding an item that already has a parent, deleting index 5 of a one-item
// menu, or removing an item that is not a child.
TEST_F(MenuItems, MisuseRaisesTheFrameworkMessages) {
    TMenuItem* root = Item("root");
    TMenuItem* a = Item("a", root);
    try {
        Item("other")->Add(a);
        FAIL();
    } catch (EMenuError& e) {
        EXPECT_EQ(e.Message, "Menu inserted twice");
    }
    try {
        root->Delete(5);
        FAIL();
    } catch (EMenuError& e) {
        EXPECT_EQ(e.Message, "Menu index out of range");
    }
    try {
        root->Remove(Item("stranger"));
        FAIL();
    } catch (EMenuError& e) {
        EXPECT_EQ(e.Message, "Sub-menu is not in menu");
    }
}

TEST_F(MenuItems, RadioItemsOfOneGroupExcludeEachOther) {
    TMenuItem* root = Item("root");
    // Each radio item is added to root first and then gets its flag and group, so the group rule
    // has to hold for items whose settings change after they join.
    auto radio = [&](const char* c, Integer group) {
        TMenuItem* m = Item(c, root);
        m->SetRadioItem(true);
        m->SetGroupIndex(group);
        return m;
    };
    TMenuItem* a = radio("a", 1);
    TMenuItem* b = radio("b", 1);
    TMenuItem* other = radio("other group", 2);
    TMenuItem* plain = Item("plain", root);
    plain->SetGroupIndex(1);
    plain->SetChecked(true);
    other->SetChecked(true);
    a->SetChecked(true);
    // Checking b unchecks a because both are radio items of group 1. other, in group 2, is
    // untouched, and plain shares group 1 but is not a radio item, so it neither clears nor gets
    // cleared.
    b->SetChecked(true);
    EXPECT_FALSE(a->GetChecked());
    EXPECT_TRUE(b->GetChecked());
    EXPECT_TRUE(other->GetChecked());
    EXPECT_TRUE(plain->GetChecked());  // not a radio item
    // Unchecking leaves the group empty; a checked radio item joining the group wins.
    b->SetChecked(false);
    EXPECT_FALSE(a->GetChecked());
    TMenuItem* late = Item("late");
    late->SetRadioItem(true);
    late->SetGroupIndex(2);
    // late is checked before it has a parent; adding it to root then unchecks other, the checked
    // item of group 2.
    late->SetChecked(true);
    root->Add(late);
    EXPECT_FALSE(other->GetChecked());
}

// The first Click runs the action because there is no OnClick yet. Once OnClick is set, only it
// runs. AutoCheck flips Checked on a click, and a disabled item's Click does nothing at all, so
// the log has three entries and Checked stays true.
TEST_F(MenuItems, ClickRespectsEnabledAndAutoCheckAndPrefersOnClickToTheAction) {
    TMenuItem* m = Item("m");
    auto* action = new TAction(Owner);
    Strings log;
    action->OnExecute = [&](TObject*) { log.push_back("action"); };
    m->SetAction(action);
    m->Click();
    m->OnClick = [&](TObject*) { log.push_back("onclick"); };
    m->Click();
    m->SetAutoCheck(true);
    m->Click();
    EXPECT_TRUE(m->GetChecked());
    m->SetEnabled(false);
    m->Click();
    EXPECT_EQ(log, (Strings{"action", "onclick", "onclick"}));
    EXPECT_TRUE(m->GetChecked());
}

TEST_F(MenuItems, DefaultIsOnePerSubmenu) {
    TMenuItem* root = Item("root");
    TMenuItem* a = Item("a", root);
    TMenuItem* b = Item("b", root);
    // Making b the default clears a, because both are children of root.
    a->SetDefault(true);
    b->SetDefault(true);
    EXPECT_FALSE(a->GetDefault());
    EXPECT_TRUE(b->GetDefault());
}

// ---- Menus on a form -------------------------------------------------------------------------

class FormMenus : public WindowTest {
protected:
    // The menu and all its items are owned by Form. Save gets Ctrl+S so the shortcut tests have a
    // key to press. File's OnClick replaces the one Add gave it, so it logs "File opens" instead
    // of "click File".
    void SetUp() override {
        WindowTest::SetUp();
        Edit = AddProbe("edit", {10, 10, 110, 40});
        Menu = new TMainMenu(Form);
        File = Add(Menu->GetItems(), "&File");
        File->OnClick = [this](TObject*) { Log.push_back("File opens"); };
        Open = Add(File, "&Open");
        Add(File, "-");
        Save = Add(File, "&Save");
        Save->SetShortCut(ShortCut('S', {ssCtrl}));
        View = Add(Menu->GetItems(), "&View");
        Add(View, "&Zoom");
    }
    // note defaults to the caption without its hotkey, so a click logs "click Save" rather than
    // "click &Save".
    TMenuItem* Add(TMenuItem* parent, const std::string& caption, std::string note = {}) {
        auto* m = new TMenuItem(Form);
        m->SetCaption(caption);
        if (note.empty()) note = StripHotkey(caption);
        m->OnClick = [this, note](TObject*) { Log.push_back("click " + note); };
        parent->Add(m);
        return m;
    }
    // Log is cleared after the form is shown and focused, so the events those steps produce do not
    // appear in the checks.
    void Show() {
        uitest::ShowForm(Form);
        Edit->SetFocus();
        Log.clear();
    }
    TProbe* Edit = nullptr;
    TMainMenu* Menu = nullptr;
    TMenuItem* File = nullptr;
    TMenuItem* Open = nullptr;
    TMenuItem* Save = nullptr;
    TMenuItem* View = nullptr;
    // Opened numbers the "Recent N" items that the drop-down test builds each time File opens.
    int Opened = 0;
};

// The bar takes GetSystemMetrics(SM_CYMENU) from the client height only while at least one top
// item is visible. Hiding File and then View restores the full height, and showing View again
// takes the room back.
TEST_F(FormMenus, TheBarTakesRoomAboveTheClientAreaWhileAnItemIsVisible) {
    Integer plain = Form->GetClientHeight();
    Form->SetMenu(Menu);
    Show();
    EXPECT_EQ(Form->GetClientHeight(), plain - GetSystemMetrics(SM_CYMENU));
    auto bar = uitest::MenuBarItems(Form);
    // MenuBarItems reports captions as set, with the '&' still in them.
    ASSERT_EQ(bar.size(), 2u);
    EXPECT_EQ(bar[0].Caption, "&File");

    File->SetVisible(false);
    EXPECT_EQ(uitest::MenuBarItems(Form).size(), 1u);
    View->SetVisible(false);
    EXPECT_EQ(Form->GetClientHeight(), plain);
    EXPECT_TRUE(uitest::MenuBarItems(Form).empty());
    View->SetVisible(true);
    EXPECT_EQ(Form->GetClientHeight(), plain - GetSystemMetrics(SM_CYMENU));
    // A child at the top of the client area is drawn below the bar.
    EXPECT_EQ(Edit->ClientToScreen({0, 0}).Y - Form->GetClientOrigin().Y, 10);
    Form->SetMenu(nullptr);
    EXPECT_EQ(Form->GetClientHeight(), plain);
}

// The colour is sampled at half the bar's height above the client origin, which lies inside the
// bar's row. One sample is 5 pixels inside the old width, and two more are 100 and 195 pixels into
// the 200 pixels the user added.
TEST_F(FormMenus, TheBarSpansTheWindowAfterTheUserWidensIt) {
    Form->SetMenu(Menu);
    Show();
    const Integer oldWidth = Form->GetClientWidth();
    uitest::SizeWindowAsUser(Form, Form->GetWidth() + 200, Form->GetHeight() + 50);
    uitest::ProcessEvents();
    ASSERT_EQ(Form->GetClientWidth(), oldWidth + 200);
    // The bar's colour where it was before and in the new part of its row alike.
    const TPoint origin = Form->GetClientOrigin();
    const Integer y = origin.Y - GetSystemMetrics(SM_CYMENU) / 2;
    const uitest::TCapture screen = uitest::CaptureScreen();
    const TColor before = screen.Pixel(origin.X + oldWidth - 5, y);
    EXPECT_EQ(screen.Pixel(origin.X + oldWidth + 100, y), before);
    EXPECT_EQ(screen.Pixel(origin.X + oldWidth + 195, y), before);
}

// The parents' OnClick runs first, and only then is the item clicked. When the key is not taken,
// the control sees key code 83 ('S') and the control character 19 for Ctrl+S.
TEST_F(FormMenus, ShortcutsAreTakenBeforeTheFocusedControl) {
    Form->SetMenu(Menu);
    Show();
    uitest::KeyDown(Edit, 'S', {ssCtrl});
    // The parents are clicked first (their OnClick may update the item), then the item.
    EXPECT_EQ(Log, (Strings{"File opens", "click Save"}));
    Log.clear();
    // A disabled item keeps its key from the control but is not clicked.
    Save->SetEnabled(false);
    uitest::KeyDown(Edit, 'S', {ssCtrl});
    // The key lookup still clicks File, the parent, before it finds that Save is disabled.
    EXPECT_EQ(Log, (Strings{"File opens"}));
    Log.clear();
    // Without the shortcut the control gets the key.
    Save->SetShortCut(scNone);
    uitest::KeyDown(Edit, 'S', {ssCtrl});
    EXPECT_EQ(Log, (Strings{"edit:down 83", "edit:char 19"}));
}

// The first lookup finds Save and clicks File, which moves Ctrl+S over to Open. The lookup is then
// repeated, clicks File a second time, and clicks Open, which is why "File opens" appears twice in
// the log.
TEST_F(FormMenus, AParentsOnClickMayMoveTheShortcut) {
    Form->SetMenu(Menu);
    File->OnClick = [this](TObject*) {
        Log.push_back("File opens");
        Save->SetShortCut(scNone);
        Open->SetShortCut(ShortCut('S', {ssCtrl}));
    };
    Show();
    uitest::KeyDown(Edit, 'S', {ssCtrl});
    EXPECT_EQ(Log, (Strings{"File opens", "File opens", "click Open"}));
}

// Opening File frees every item past the first three (Open, the separator and Save) and appends a
// new "Recent N". This keeps File at four items however often it is opened.
TEST_F(FormMenus, DropDownsOpenOnTheBarAndChosenItemsAreClickedAfterwards) {
    Form->SetMenu(Menu);
    // Items built when the menu opens.
    File->OnClick = [this](TObject*) {
        Log.push_back("File opens");
        while (File->GetCount() > 3) File->GetItem(3)->Free();
        Add(File, "Recent " + std::to_string(++Opened));
    };
    Show();
    uitest::ClickMenuBar(Form, "File");
    ASSERT_TRUE(uitest::MenuOpen());
    auto items = uitest::OpenMenuItems();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_TRUE(items[1].Separator);
    EXPECT_EQ(items[2].ShortCut, "Ctrl+S");
    EXPECT_EQ(items[3].Caption, "Recent 1");
    // Choosing an item closes the menu at once, but the item's OnClick is delivered only once
    // events are processed.
    uitest::ChooseMenuItem("Recent 1");
    EXPECT_FALSE(uitest::MenuOpen());
    uitest::ProcessEvents();
    EXPECT_EQ(Log, (Strings{"File opens", "click Recent 1"}));

    uitest::ClickMenuBar(Form, "File");
    // The second opening shows "Recent 2" in slot 3 because "Recent 1" was freed, and the count is
    // still 4.
    EXPECT_EQ(uitest::OpenMenuItems()[3].Caption, "Recent 2");
    EXPECT_EQ(File->GetCount(), 4);
    uitest::CloseMenus();
}

// Alt+F opens File through its hotkey, and 'O' picks Open. Alt+Q matches no hotkey, so the control
// gets the key down for 81 ('Q') and the menu never opens.
TEST_F(FormMenus, AcceleratorsOpenTheBarAndChooseItems) {
    Form->SetMenu(Menu);
    Show();
    uitest::KeyDown(Edit, 'F', {ssAlt});
    ASSERT_TRUE(uitest::MenuOpen());
    uitest::MenuKey('O');
    uitest::ProcessEvents();
    EXPECT_EQ(Log, (Strings{"File opens", "click Open"}));
    Log.clear();
    // No item with that accelerator: the control gets the key.
    uitest::KeyDown(Edit, 'Q', {ssAlt});
    EXPECT_FALSE(uitest::MenuOpen());
    EXPECT_EQ(Log, (Strings{"edit:down 81"}));
}

// View holds Zoom, Fit, Stretch and Hidden. Hidden is left out of the open menu, so the items are
// Zoom (disabled), Fit and Stretch.
TEST_F(FormMenus, ShownStateFollowsTheItems) {
    Form->SetMenu(Menu);
    TMenuItem* a = Add(View, "Fit");
    TMenuItem* b = Add(View, "Stretch");
    a->SetRadioItem(true);
    b->SetRadioItem(true);
    a->SetChecked(true);
    b->SetDefault(true);
    TMenuItem* hidden = Add(View, "Hidden");
    hidden->SetVisible(false);
    View->GetItem(0)->SetEnabled(false);
    Show();
    uitest::ClickMenuBar(Form, "View");
    auto items = uitest::OpenMenuItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_FALSE(items[0].Enabled);
    EXPECT_TRUE(items[1].Radio);
    EXPECT_FALSE(items[2].Checked);
    EXPECT_TRUE(items[2].Default);
    uitest::ChooseMenuItem("Stretch");
    uitest::ProcessEvents();
    EXPECT_TRUE(a->GetChecked());  // nothing checks a radio item but the program
    // Here View keeps the OnClick that Add gave it, so opening View logs "click View".
    EXPECT_EQ(Log, (Strings{"click View", "click Stretch"}));
}

// ---- Popup menus -----------------------------------------------------------------------------

class PopupMenus : public WindowTest {
protected:
    // OnPopup logs the name of the popup's component, or "-" when there is none. Edit is named
    // "Edit" so that the log can show it. Cut is owned by Form and carries Ctrl+X for the shortcut
    // test.
    void SetUp() override {
        WindowTest::SetUp();
        Edit = AddProbe("edit", {10, 10, 110, 40});
        Popup = new TPopupMenu(Form);
        Popup->OnPopup = [this](TObject*) {
            Log.push_back("popup for " +
                          (Popup->GetPopupComponent() ? Popup->GetPopupComponent()->GetName() : std::string("-")));
        };
        Cut = new TMenuItem(Form);
        Cut->SetCaption("Cu&t");
        Cut->SetShortCut(ShortCut('X', {ssCtrl}));
        Cut->OnClick = [this](TObject*) { Log.push_back("cut"); };
        Popup->GetItems()->Add(Cut);
        Edit->SetName("Edit");
        uitest::ShowForm(Form);
        Edit->SetFocus();
        Log.clear();
    }
    TProbe* Edit = nullptr;
    TPopupMenu* Popup = nullptr;
    TMenuItem* Cut = nullptr;
};

// The WhenMenuOpens callback runs while Popup is still inside its menu. Choosing Cut closes the
// menu and lets Popup return, and Cut's click arrives only when events are processed. No component
// was set, so the log shows "-".
TEST_F(PopupMenus, PopupFiresOnPopupAndTheChosenItemAfterItCloses) {
    uitest::WhenMenuOpens([this] {
        Log.push_back("open");
        uitest::ChooseMenuItem("Cut");
    });
    Popup->Popup(200, 200);
    Log.push_back("returned");
    uitest::ProcessEvents();
    EXPECT_EQ(Log, (Strings{"popup for -", "open", "returned", "cut"}));
    EXPECT_FALSE(uitest::MenuOpen());
}

// A right click makes Edit the popup component, and Escape closes the menu without choosing
// anything.
TEST_F(PopupMenus, RightClickPopsUpTheControlsMenuUnlessAutoPopupIsOff) {
    Edit->SetPopupMenu(Popup);
    uitest::WhenMenuOpens([this] {
        Log.push_back("open");
        uitest::MenuKey(VK_ESCAPE);
    });
    uitest::Click(Edit, 5, 5, mbRight);
    EXPECT_EQ(Popup->GetPopupComponent(), Edit);
    auto popups = [this] {
        Strings v;
        for (auto& s : Log)
            if (s.rfind("edit:", 0) != 0) v.push_back(s);
        return v;
    };
    EXPECT_EQ(popups(), (Strings{"popup for Edit", "open"}));
    Log.clear();
    Popup->SetAutoPopup(false);
    uitest::Click(Edit, 5, 5, mbRight);
    EXPECT_TRUE(popups().empty());
    // The hook is cleared so that later menus are not closed by this test's callback.
    uitest::WhenMenuOpens(nullptr);
}

// Without a popup menu, Ctrl+X reaches the control as 88 ('X') and the control character 24. Once
// Edit has the popup menu, Cut takes the key and the control logs nothing.
TEST_F(PopupMenus, ShortcutsOfTheFocusedControlsMenuWork) {
    uitest::KeyDown(Edit, 'X', {ssCtrl});
    EXPECT_EQ(Log, (Strings{"edit:down 88", "edit:char 24"}));
    Log.clear();
    Edit->SetPopupMenu(Popup);
    uitest::KeyDown(Edit, 'X', {ssCtrl});
    EXPECT_EQ(Log, (Strings{"cut"}));
}

// Freeing Edit clears the popup's component, and freeing Popup clears the menu of the control that
// still uses it, so neither keeps a pointer to a freed object.
TEST_F(PopupMenus, FreedMenusAndComponentsAreForgotten) {
    Edit->SetPopupMenu(Popup);
    Popup->SetPopupComponent(Edit);
    Edit->Free();
    EXPECT_EQ(Popup->GetPopupComponent(), nullptr);
    TProbe* other = AddProbe("other", {0, 0, 10, 10});
    other->SetPopupMenu(Popup);
    Popup->Free();
    EXPECT_EQ(other->GetPopupMenu(), nullptr);
}
