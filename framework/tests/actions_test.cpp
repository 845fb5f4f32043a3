// Actions: idle updates reaching linked menu items and controls, shortcuts changed at run time,
// the list's handlers and state, groups, links that follow the action, and the standard actions.

#include "framework/tests/window_fixture.h"

#include "framework/actions.h"
#include "framework/clipboard.h"
#include "framework/menus.h"
#include "framework/std_controls.h"

using Strings = std::vector<std::string>;

// A form with a probe edit that logs into Log, an action list, and one action, Print, linked to
// the only item of a File menu in the form's main menu; each test adds the actions and controls it
// needs.
class Actions : public WindowTest {
protected:
    // PrintItem gets its action before it joins File, and the menu is set on the form last, so the
    // bar already shows File with its one item when a test opens it.
    void SetUp() override {
        WindowTest::SetUp();
        Edit = AddProbe("edit", {10, 10, 110, 40});
        List = new TActionList(Form);
        Print = NewAction("Print..", "print");
        Menu = new TMainMenu(Form);
        File = new TMenuItem(Form);
        File->SetCaption("&File");
        Menu->GetItems()->Add(File);
        PrintItem = new TMenuItem(Form);
        PrintItem->SetAction(Print);
        File->Add(PrintItem);
        Form->SetMenu(Menu);
    }
    // Each action made here belongs to List and logs "execute " plus note when run; note is
    // captured by value, so the handler keeps it after the argument is gone. A test that wants an
    // action with no handler sets OnExecute to nullptr afterwards.
    TAction* NewAction(const std::string& caption, const std::string& note) {
        auto* a = new TAction(Form);
        a->SetCaption(caption);
        a->SetActionList(List);
        a->OnExecute = [this, note](TObject*) { Log.push_back("execute " + note); };
        return a;
    }
    // Log is cleared after showing and focusing, so what the form does while it appears never
    // reaches the expectations; tests then see only what their own input causes.
    void Show() {
        uitest::ShowForm(Form);
        Edit->SetFocus();
        Log.clear();
    }
    TProbe* Edit = nullptr;
    TActionList* List = nullptr;
    TAction* Print = nullptr;
    TMainMenu* Menu = nullptr;
    TMenuItem* File = nullptr;
    TMenuItem* PrintItem = nullptr;
};

TEST_F(Actions, OnUpdateRunsOnIdleTurnsAndItsStateReachesTheClients) {
    // canPrint is read by OnUpdate on each call, so flipping it and running one idle turn is
    // enough to change the action's state and, through it, the item's and the button's.
    bool canPrint = false;
    int updates = 0;
    Print->OnUpdate = [&](TObject*) {
        ++updates;
        Print->SetEnabled(canPrint);
    };
    TProbe* button = AddProbe("button", {10, 50, 80, 70});
    button->SetAction(Print);
    uitest::IdleTurns(1);
    EXPECT_EQ(updates, 0);  // the form is not shown yet
    Show();
    uitest::IdleTurns(1);
    EXPECT_GT(updates, 0);
    EXPECT_FALSE(PrintItem->GetEnabled());
    EXPECT_FALSE(button->GetEnabled());
    uitest::ClickMenuBar(Form, "File");
    ASSERT_EQ(uitest::OpenMenuItems().size(), 1u);
    EXPECT_FALSE(uitest::OpenMenuItems()[0].Enabled);
    uitest::CloseMenus();

    canPrint = true;
    uitest::IdleTurns(1);
    EXPECT_TRUE(PrintItem->GetEnabled());
    EXPECT_TRUE(button->GetEnabled());
    uitest::ClickMenuBar(Form, "File");
    EXPECT_TRUE(uitest::OpenMenuItems()[0].Enabled);
    // The chosen item is clicked on the next turn of the loop, so ProcessEvents must run before
    // Log is checked. Once the action has finished, GetActionComponent answers nullptr again.
    uitest::ChooseMenuItem("Print..");
    uitest::ProcessEvents();
    EXPECT_EQ(Log, (Strings{"execute print"}));
    EXPECT_EQ(Print->GetActionComponent(), nullptr);
}

TEST_F(Actions, AShortcutChangedAtRunTimeWorksAndTheOldOneNoLongerDoes) {
    Print->SetShortCut(ShortCut('P', {ssCtrl}));
    EXPECT_EQ(PrintItem->GetShortCut(), ShortCut('P', {ssCtrl}));
    Show();
    // The menu item and the action share the key: the command runs once.
    uitest::KeyDown(Edit, 'P', {ssCtrl});
    EXPECT_EQ(Log, (Strings{"execute print"}));
    Log.clear();

    Print->SetShortCut(ShortCut('Q', {ssCtrl}));
    EXPECT_EQ(PrintItem->GetShortCut(), ShortCut('Q', {ssCtrl}));
    // After the change Ctrl+P is no shortcut, so the edit gets it: "down 80" is the key code of
    // 'P', and "char 16" is the control character Ctrl+P makes (80 - 64).
    uitest::KeyDown(Edit, 'P', {ssCtrl});
    EXPECT_EQ(Log, (Strings{"edit:down 80", "edit:char 16"}));
    Log.clear();
    uitest::KeyDown(Edit, 'Q', {ssCtrl});
    EXPECT_EQ(Log, (Strings{"execute print"}));
    Log.clear();

    // Without a menu item the list takes the key itself, Alt keys too.
    PrintItem->Free();
    // With the menu item freed, the list alone matches F5 and Alt+comma; both runs land in Log,
    // and the File menu is left with no items.
    Print->SetShortCut(VK_F5);
    uitest::KeyDown(Edit, VK_F5);
    Print->SetShortCut(ShortCut(VK_OEM_COMMA, {ssAlt}));
    uitest::KeyDown(Edit, VK_OEM_COMMA, {ssAlt});
    EXPECT_EQ(Log, (Strings{"execute print", "execute print"}));
    Log.clear();
    uitest::ClickMenuBar(Form, "File");
    EXPECT_TRUE(uitest::OpenMenuItems().empty());
    uitest::CloseMenus();
}

TEST_F(Actions, DisabledOrSuspendedActionsLetTheKeyGoOn) {
    TAction* zoom = NewAction("Zoom", "zoom");
    zoom->SetShortCut(VK_F6);
    zoom->SetSecondaryShortCuts({VK_F7});
    Show();
    uitest::KeyDown(Edit, VK_F7);
    EXPECT_EQ(Log, (Strings{"execute zoom"}));
    Log.clear();
    zoom->SetEnabled(false);
    uitest::KeyDown(Edit, VK_F6);
    // A disabled action lets F6 through to the edit: 117 is the code of VK_F6.
    EXPECT_EQ(Log, (Strings{"edit:down 117"}));
    Log.clear();
    zoom->SetEnabled(true);
    // A suspended list ignores the shortcut even though zoom is enabled again, so F6 reaches the
    // edit.
    List->SetState(asSuspended);
    uitest::KeyDown(Edit, VK_F6);
    EXPECT_EQ(Log, (Strings{"edit:down 117"}));
}

TEST_F(Actions, TheListsHandlersComeFirst) {
    Strings seen;
    // handled is true only for Print, so Print's own OnExecute never runs, while Other's does;
    // seen shows the list's handler runs first for both.
    List->OnExecute = [&](TBasicAction* a, bool& handled) {
        seen.push_back("list " + static_cast<TAction*>(a)->GetCaption());
        handled = a == Print;
    };
    TAction* other = NewAction("Other", "other");
    Print->Execute();
    other->Execute();
    EXPECT_EQ(seen, (Strings{"list Print..", "list Other"}));
    EXPECT_EQ(Log, (Strings{"execute other"}));
}

TEST_F(Actions, ActionsThatNothingCanExecuteAreDisabledOnIdle) {
    // carrier keeps the handler NewAction gave it and so stays enabled; empty has none and is
    // disabled on idle; manual was disabled by the program and stays so.
    TAction* carrier = NewAction("Submenu carrier", "carrier");
    TAction* empty = NewAction("Nothing", "nothing");
    empty->OnExecute = nullptr;
    TAction* manual = NewAction("Manual", "manual");
    manual->SetEnabled(false);
    Show();
    uitest::IdleTurns(1);
    EXPECT_TRUE(carrier->GetEnabled());
    EXPECT_FALSE(empty->GetEnabled());
    EXPECT_FALSE(manual->GetEnabled());  // the program's choice stays
    EXPECT_FALSE(empty->Execute());
}

TEST_F(Actions, CheckingOneOfAGroupUnchecksTheOthersAndAutoCheckFlips) {
    TAction* a = NewAction("A", "a");
    TAction* b = NewAction("B", "b");
    TAction* solo = NewAction("Solo", "solo");
    // a and b share group 3, so checking b unchecks a; solo is outside any group and stays checked
    // until AutoCheck makes Execute flip it off.
    a->SetGroupIndex(3);
    b->SetGroupIndex(3);
    solo->SetChecked(true);
    a->SetChecked(true);
    b->SetChecked(true);
    EXPECT_FALSE(a->GetChecked());
    EXPECT_TRUE(b->GetChecked());
    EXPECT_TRUE(solo->GetChecked());
    solo->SetAutoCheck(true);
    solo->Execute();
    EXPECT_FALSE(solo->GetChecked());
}

TEST_F(Actions, ClientsFollowTheActionUnlessChangedApart) {
    TProbe* button = AddProbe("button", {10, 50, 80, 70});
    // The hint goes to the button whole, both parts around "|" included.
    Print->SetHint("Print the file|Prints the current file");
    button->SetAction(Print);
    EXPECT_EQ(button->GetCaption(), "Print..");
    EXPECT_EQ(button->GetHint(), Print->GetHint());
    EXPECT_TRUE(button->GetControlStyle().Contains(csActionClient));
    Print->SetCaption("Print...");
    Print->SetVisible(false);
    EXPECT_EQ(button->GetCaption(), "Print...");
    EXPECT_EQ(PrintItem->GetCaption(), "Print...");
    EXPECT_FALSE(button->GetVisible());
    EXPECT_FALSE(PrintItem->GetVisible());

    // A caption set on the item itself stops it following the action, while the button, not
    // changed apart, still takes the action's new caption.
    PrintItem->SetCaption("My own");
    Print->SetCaption("Print");
    EXPECT_EQ(PrintItem->GetCaption(), "My own");
    EXPECT_EQ(button->GetCaption(), "Print");

    // A click runs the action for the control.
    TComponent* clicked = nullptr;
    Print->OnExecute = [&](TObject*) { clicked = Print->GetActionComponent(); };
    Print->SetVisible(true);
    Show();
    uitest::Click(button, 5, 5);
    EXPECT_EQ(clicked, button);
}

TEST_F(Actions, FreedActionsAreForgottenByTheirClients) {
    TProbe* button = AddProbe("button", {10, 50, 80, 70});
    button->SetAction(Print);
    // Freeing the action clears the links of both clients and removes it from List; the click and
    // the idle turn that follow must find nothing to run.
    Print->Free();
    EXPECT_EQ(button->GetAction(), nullptr);
    EXPECT_EQ(PrintItem->GetAction(), nullptr);
    EXPECT_EQ(List->GetActionCount(), 0);
    PrintItem->Click();  // nothing to run
    uitest::IdleTurns(1);
}

TEST_F(Actions, TheMainFormsShortcutsServeOtherFormsThatHaveNone) {
    Print->SetShortCut(ShortCut('P', {ssCtrl}));
    // Application is shared by every test of the process, so the main form is set back to nullptr
    // at the end; else later tests would see a freed form.
    Application->SetMainForm(Form);
    Show();
    auto* viewer = new TForm(nullptr);
    viewer->SetBounds(150, 150, 200, 150);
    auto* pane = new TProbe(viewer, &Log, "pane");
    pane->SetParent(viewer);
    pane->SetBounds(0, 0, 50, 50);
    uitest::ShowForm(viewer);
    pane->SetFocus();
    Log.clear();
    uitest::KeyDown(pane, 'P', {ssCtrl});
    EXPECT_EQ(Log, (Strings{"execute print"}));
    Log.clear();
    // A list of the viewer takes its own keys first.
    auto* own = new TActionList(viewer);
    auto* viewerPrint = new TAction(viewer);
    viewerPrint->SetActionList(own);
    viewerPrint->SetShortCut(ShortCut('P', {ssCtrl}));
    viewerPrint->OnExecute = [this](TObject*) { Log.push_back("execute viewer print"); };
    uitest::KeyDown(pane, 'P', {ssCtrl});
    EXPECT_EQ(Log, (Strings{"execute viewer print"}));
    viewer->Free();
    Application->SetMainForm(nullptr);
}

// Esc and Enter in another form go to its own Cancel and default buttons rather than to the main
// form's shortcuts for them (Esc closes the tip of the day; it does not run the main window's Esc).
TEST_F(Actions, AFormsOwnCancelAndDefaultButtonsTakeEscAndEnterBeforeTheMainForm) {
    TAction* reset = NewAction("Reset", "reset");
    reset->SetShortCut(ShortCut(VK_ESCAPE, {}));
    TAction* open = NewAction("Open", "open");
    open->SetShortCut(ShortCut(VK_RETURN, {}));
    Application->SetMainForm(Form);
    Show();
    // Each case sets the button's roles and enabled state and names what Log must hold after one
    // key press on the pane of another form.
    struct Case {
        const char* Name;
        Word Key;
        bool Cancel, Default, Enabled;
        Strings Expected;
    };
    // The button takes the key only when its role matches the key (Cancel for Esc, default for
    // Enter) and it is enabled; otherwise the main form's action with that shortcut runs.
    const Case cases[] = {
        {"Esc, a Cancel button", VK_ESCAPE, true, false, true, {"click"}},
        {"Enter, a default button", VK_RETURN, false, true, true, {"click"}},
        {"Esc, only a default button", VK_ESCAPE, false, true, true, {"execute reset"}},
        {"Enter, only a Cancel button", VK_RETURN, true, false, true, {"execute open"}},
        {"Esc, a disabled Cancel button", VK_ESCAPE, true, false, false, {"execute reset"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new form is made and freed for each case, so a button from one case cannot answer the
        // key in the next.
        auto* tips = new TForm(nullptr);
        tips->SetBounds(150, 150, 200, 150);
        auto* pane = new TProbe(tips, &Log, "pane");
        pane->SetParent(tips);
        pane->SetBounds(0, 0, 50, 50);
        auto* button = new TButton(tips);
        button->SetParent(tips);
        button->SetBounds(100, 100, 80, 25);
        button->SetCancel(c.Cancel);
        button->SetDefault(c.Default);
        button->SetEnabled(c.Enabled);
        button->OnClick = [this](TObject*) { Log.push_back("click"); };
        uitest::ShowForm(tips);
        pane->SetFocus();
        Log.clear();
        uitest::KeyDown(pane, c.Key);
        EXPECT_EQ(Log, c.Expected);
        tips->Free();
    }
    Application->SetMainForm(nullptr);
}

// ---- Standard actions ------------------------------------------------------------------------

class StandardActions : public Actions {
protected:
    void SetUp() override {
        Actions::SetUp();
        // DLGC_HASSETSEL and the hook make the probe act as an edit: EM_GETSEL answers SelStart in
        // the low word and SelEnd in the high word, EM_CANUNDO answers CanUndo, and cut, copy,
        // paste and undo are only logged.
        Edit->DlgCode = DLGC_HASSETSEL;
        Edit->WindowProcHook = [this](TMessage& M) {
            switch (M.Msg) {
            case EM_GETSEL: M.Result = MAKELONG(SelStart, SelEnd); return true;
            case EM_CANUNDO: M.Result = CanUndo ? 1 : 0; return true;
            case WM_CUT: Log.push_back("WM_CUT"); return true;
            case WM_COPY: Log.push_back("WM_COPY"); return true;
            case WM_PASTE: Log.push_back("WM_PASTE"); return true;
            case WM_UNDO: Log.push_back("WM_UNDO"); return true;
            default: return false;
            }
        };
        Other = AddProbe("other", {10, 80, 110, 100});
        Cut = new TEditCut(Form);
        Cut->SetActionList(List);
        Undo = new TEditUndo(Form);
        Undo->SetActionList(List);
        Paste = new TEditPaste(Form);
        Paste->SetActionList(List);
        // Show runs last, so the standard actions find Edit focused on their first idle turn.
        Show();
    }
    // Read by the hook on each message, so a test changes them between idle turns to change what
    // the actions see.
    Word SelStart = 0, SelEnd = 0;
    bool CanUndo = false;
    TProbe* Other = nullptr;
    TEditCut* Cut = nullptr;
    TEditUndo* Undo = nullptr;
    TEditPaste* Paste = nullptr;
};

TEST_F(StandardActions, FollowTheFocusedEdit) {
    // Text on the clipboard enables Paste, while Cut stays disabled with an empty selection (0 to
    // 0) and Undo with CanUndo false.
    Clipboard()->SetAsText("text");
    uitest::IdleTurns(1);
    EXPECT_FALSE(Cut->GetEnabled());
    EXPECT_FALSE(Undo->GetEnabled());
    EXPECT_TRUE(Paste->GetEnabled());
    // A selection from 2 to 5 enables Cut, and CanUndo enables Undo; executing them sends WM_CUT
    // and WM_UNDO to the edit.
    SelStart = 2;
    SelEnd = 5;
    CanUndo = true;
    uitest::IdleTurns(1);
    EXPECT_TRUE(Cut->GetEnabled());
    EXPECT_TRUE(Undo->GetEnabled());
    EXPECT_TRUE(Cut->Execute());
    EXPECT_TRUE(Undo->Execute());
    EXPECT_EQ(Log, (Strings{"WM_CUT", "WM_UNDO"}));
    // Another control (not an edit) has the focus: nothing to act on.
    Other->SetFocus();
    uitest::IdleTurns(1);
    EXPECT_FALSE(Cut->GetEnabled());
    EXPECT_FALSE(Paste->GetEnabled());
}

TEST_F(StandardActions, HelpActionsAskTheApplicationsHelp) {
    auto* contents = new THelpContents(Form);
    contents->SetActionList(List);
    std::vector<Word> commands;
    // The handler records each command and answers true; it is removed before the check so it
    // cannot outlive the test's local vector.
    Application->OnHelp = [&](Word Command, LPARAM, bool&) {
        commands.push_back(Command);
        return true;
    };
    uitest::IdleTurns(1);
    EXPECT_TRUE(contents->GetEnabled());
    EXPECT_TRUE(contents->Execute());
    Application->OnHelp = nullptr;
    EXPECT_EQ(commands, (std::vector<Word>{HELP_FINDER}));
}
