// Edit boxes: OnChange and Modified, the gate every modification path goes through, undo,
// passwords, and the memo's lines and keys.

#include "framework/tests/window_fixture.h"

#include <initializer_list>
#include <utility>

#include "framework/actions.h"
#include "framework/clipboard.h"
#include "framework/dialog_service.h"
#include "framework/edit_controls.h"
#include "framework/menus.h"
#include "framework/list_controls.h"
#include "framework/std_controls.h"
#include "framework/tree_view.h"

namespace {

// Fixture: one edit on the base fixture's form, shown so it has a window. Changes counts each
// OnChange, and tests reset it just before the step they measure.
class EditTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        Edit = new TEdit(Form);
        Edit->SetParent(Form);
        Edit->SetBounds(10, 10, 200, 21);
        Edit->OnChange = [this](TObject*) { ++Changes; };
        uitest::ShowForm(Form);
    }
    // Processes pending events after SetFocus, so the focus has moved before the next key is sent.
    void Focus(TWinControl* c) {
        c->SetFocus();
        uitest::ProcessEvents();
    }
    TEdit* Edit = nullptr;
    int Changes = 0;
};

}  // namespace

TEST_F(EditTest, TextSetInCodeFiresOnChangeOnceAndClearsModified) {
    Edit->SetText("hello");
    EXPECT_EQ(Changes, 1);
    EXPECT_FALSE(Edit->GetModified());
    Edit->SetText("hello");  // the same text: no change
    EXPECT_EQ(Changes, 1);

    // Also before the window exists, and MaxLength does not cut text set in code.
    auto* hidden = new TEdit(Form);
    // This edit has no parent, so its window is never created; the checks below show that OnChange
    // fires and the whole text is kept without a handle.
    int hiddenChanges = 0;
    hidden->OnChange = [&](TObject*) { ++hiddenChanges; };
    hidden->SetMaxLength(3);
    hidden->SetText("longer than three");
    EXPECT_EQ(hiddenChanges, 1);
    EXPECT_EQ(hidden->GetText(), "longer than three");
    EXPECT_FALSE(hidden->HandleAllocated());
}

TEST_F(EditTest, TypingGoesThroughKeyPressAndSetsModified) {
    Focus(Edit);
    // OnKeyPress sees each typed character before it is inserted: setting Key to 0 drops it, and
    // assigning another character inserts that one instead.
    Edit->OnKeyPress = [](TObject*, Char& Key) {
        if (Key == U'x') Key = 0;   // refused
        if (Key == U'q') Key = U'Q';  // changed
    };
    uitest::TypeText(Edit, "aqxb");
    EXPECT_EQ(Edit->GetText(), "aQb");
    // "aqxb" inserts a, Q and b while x is refused, so three changes, and the caret ends after the
    // third character.
    EXPECT_EQ(Changes, 3);
    EXPECT_TRUE(Edit->GetModified());
    EXPECT_EQ(Edit->GetSelStart(), 3);

    // Caret moves go to the widget; Backspace and Delete edit at the caret.
    uitest::PressKey(Edit, VK_HOME);
    uitest::PressKey(Edit, VK_DELETE);
    EXPECT_EQ(Edit->GetText(), "Qb");
    uitest::PressKey(Edit, VK_END);
    uitest::PressKey(Edit, VK_BACK);
    EXPECT_EQ(Edit->GetText(), "Q");
    // From the end of "Q", Shift+Left selects the one remaining character.
    uitest::PressKey(Edit, VK_LEFT, {ssShift});
    EXPECT_EQ(Edit->GetSelText(), "Q");
}

// Every way the user changes the text passes the same checks.
TEST_F(EditTest, EveryModificationPathGoesThroughTheGate) {
    // One way the user inserts a string at the caret; each is run through the same two rounds.
    struct Path {
        const char* Name;
        std::function<void(TEdit*, const std::string&)> Insert;
    };
    const std::vector<Path> paths = {
        {"typing", [](TEdit* e, const std::string& s) { uitest::TypeText(e, s); }},
        {"paste", [](TEdit* e, const std::string& s) {
             Clipboard()->SetAsText(s);
             uitest::PressKey(e, 'V', {ssCtrl});
         }},
        {"shift-insert", [](TEdit* e, const std::string& s) {
             Clipboard()->SetAsText(s);
             uitest::PressKey(e, VK_INSERT, {ssShift});
         }},
        {"drop", [](TEdit* e, const std::string& s) { uitest::DropText(e, 150, 5, s); }},
        {"input method", [](TEdit* e, const std::string& s) { uitest::InputMethodCommit(e, s); }},
    };
    for (const Path& p : paths) {
        SCOPED_TRACE(p.Name);
        // Read-only refuses.
        Edit->SetReadOnly(true);
        // CharCase and MaxLength are reset because the previous path's second round left them set
        // to upper case and 4.
        Edit->SetCharCase(ecNormal);
        Edit->SetMaxLength(0);
        Edit->SetText("ro");
        Focus(Edit);
        // Reset after SetText, so only the insertion itself is counted.
        Changes = 0;
        p.Insert(Edit, "abc");
        EXPECT_EQ(Edit->GetText(), "ro");
        EXPECT_EQ(Changes, 0);
        EXPECT_FALSE(Edit->GetModified());

        // MaxLength cuts, CharCase converts, OnChange fires, Modified is set.
        Edit->SetReadOnly(false);
        Edit->SetCharCase(ecUpperCase);
        Edit->SetMaxLength(4);
        Edit->SetText("");
        Edit->SetSelStart(0);
        Changes = 0;
        p.Insert(Edit, "xa");
        p.Insert(Edit, "bcd");
        // Worked: "xa" becomes "XA"; "bcd" becomes "BCD", but only two characters fit under the
        // limit of 4, giving "XABC".
        EXPECT_EQ(Edit->GetText(), "XABC");
        // At least two, not exactly two, since some paths may report a change more than once per
        // insertion.
        EXPECT_GE(Changes, 2);
        EXPECT_TRUE(Edit->GetModified());
    }
}

TEST_F(EditTest, CutUndoAndClearAreRefusedOnReadOnlyAndUndoTwiceRedoes) {
    Focus(Edit);
    uitest::TypeText(Edit, "abc");
    // The first Ctrl+Z takes back only the last typed character; the second brings it back, so
    // undo twice redoes.
    uitest::PressKey(Edit, 'Z', {ssCtrl});
    EXPECT_EQ(Edit->GetText(), "ab");
    uitest::PressKey(Edit, 'Z', {ssCtrl});
    EXPECT_EQ(Edit->GetText(), "abc");

    Edit->SelectAll();
    // With everything selected and read-only on, cut, Delete and undo must all leave the text and
    // fire no change.
    Edit->SetReadOnly(true);
    Changes = 0;
    uitest::PressKey(Edit, 'X', {ssCtrl});
    uitest::PressKey(Edit, VK_DELETE);
    uitest::PressKey(Edit, 'Z', {ssCtrl});
    EXPECT_EQ(Edit->GetText(), "abc");
    EXPECT_EQ(Changes, 0);

    Edit->SetReadOnly(false);
    Edit->SelectAll();
    uitest::PressKey(Edit, 'X', {ssCtrl});
    EXPECT_EQ(Edit->GetText(), "");
    EXPECT_EQ(Clipboard()->GetAsText(), "abc");
}

// A MaxLength of 0 sets no limit: 100,000 pasted characters and one more typed are all kept.
TEST_F(EditTest, MaxLengthZeroAcceptsAHundredThousandCharacters) {
    std::string big(100000, 'k');
    Focus(Edit);
    Edit->SetMaxLength(0);
    Clipboard()->SetAsText(big);
    uitest::PressKey(Edit, 'V', {ssCtrl});
    EXPECT_EQ(Edit->GetText().size(), 100000u);
    uitest::TypeText(Edit, "z");
    EXPECT_EQ(Edit->GetText().size(), 100001u);
    EXPECT_EQ(Edit->GetText().back(), 'z');
}

TEST_F(EditTest, PasteIntoOneLineStopsAtTheLineBreakAndPasswordsAreNotCopied) {
    Focus(Edit);
    Clipboard()->SetAsText("first\r\nsecond");
    uitest::PressKey(Edit, 'V', {ssCtrl});
    // A one-line edit keeps the pasted text only up to the first line break.
    EXPECT_EQ(Edit->GetText(), "first");

    // With a password character, Copy and Cut leave the clipboard as it was, and Cut removes
    // nothing from the text.
    Edit->SetPasswordChar(U'*');
    Edit->SelectAll();
    Clipboard()->SetAsText("kept");
    uitest::PressKey(Edit, 'C', {ssCtrl});
    uitest::PressKey(Edit, 'X', {ssCtrl});
    EXPECT_EQ(Clipboard()->GetAsText(), "kept");
    EXPECT_EQ(Edit->GetText(), "first");
}

TEST_F(EditTest, SelectionCountsCharactersAndSelTextReplacesIt) {
    // "déjà vu" in UTF-8, where é and à are two bytes each: SelStart 1 and SelLength 3 count
    // characters, so the selection is "éjà", five bytes.
    Edit->SetText("d\xc3\xa9j\xc3\xa0 vu");
    Edit->SetSelStart(1);
    Edit->SetSelLength(3);
    EXPECT_EQ(Edit->GetSelText(), "\xc3\xa9j\xc3\xa0");
    Changes = 0;
    // Replacing "éjà" with X gives "dX vu", with the caret after the X at character 2.
    Edit->SetSelText("X");
    EXPECT_EQ(Edit->GetText(), "dX vu");
    EXPECT_EQ(Changes, 1);
    EXPECT_FALSE(Edit->GetModified());  // changed in code
    EXPECT_EQ(Edit->GetSelStart(), 2);
}

TEST_F(EditTest, AutoSelectSelectsAllWhenTabbedIntoNotWhenClicked) {
    auto* other = new TEdit(Form);
    other->SetParent(Form);
    other->SetBounds(10, 40, 200, 21);
    other->SetText("other");
    Edit->SetText("contents");
    Focus(Edit);
    // Tab into the other edit selects all five characters of its text; the click below gives focus
    // to Edit with nothing selected.
    uitest::PressKey(Edit, VK_TAB);
    EXPECT_TRUE(other->Focused());
    EXPECT_EQ(other->GetSelLength(), 5);
    uitest::Click(Edit, 3, 5);
    EXPECT_TRUE(Edit->Focused());
    EXPECT_EQ(Edit->GetSelLength(), 0);
}

TEST_F(EditTest, EnterInAnEditPressesTheDefaultButtonElseBeeps) {
    // Counts the beeps: Enter with no default button beeps once; with one, Enter clicks it and the
    // form takes its modal result, with no new beep.
    TScriptedDialogs dialogs;
    Focus(Edit);
    uitest::PressKey(Edit, VK_RETURN);
    EXPECT_EQ(dialogs.Beeps(), 1);
    auto* ok = new TButton(Form);
    ok->SetParent(Form);
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    int clicks = 0;
    ok->OnClick = [&](TObject*) { ++clicks; };
    uitest::PressKey(Edit, VK_RETURN);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Form->GetModalResult(), mrOk);
    EXPECT_EQ(dialogs.Beeps(), 1);
}

TEST_F(EditTest, TheStandardMenuTakesTheGateToo) {
    Edit->SetText("abc");
    Edit->SetMaxLength(5);
    Focus(Edit);
    Edit->SelectAll();
    // With "abc" all selected and a limit of 5, pasting "123456" replaces the selection and is cut
    // to "12345".
    Clipboard()->SetAsText("123456");
    // Builds one string of the non-separator items: each caption without its hotkey marker,
    // followed by "+ " if enabled or "- " if not.
    auto enabled = [](const std::vector<uitest::TShownMenuItem>& items) {
        std::string r;
        for (auto& i : items)
            if (!i.Separator) r += StripHotkey(i.Caption) + (i.Enabled ? "+ " : "- ");
        return r;
    };
    std::vector<uitest::TShownMenuItem> shown;
    // Runs when the context menu opens: it records the items and then chooses Paste from them.
    uitest::WhenMenuOpens([&] {
        shown = uitest::OpenMenuItems();
        uitest::ChooseMenuItem("Paste");
    });
    uitest::Click(Edit, 5, 5, mbRight);
    uitest::ProcessEvents();
    EXPECT_EQ(enabled(shown), "Undo- Cut+ Copy+ Paste+ Delete+ Select All- ");
    EXPECT_EQ(Edit->GetText(), "12345");
    EXPECT_TRUE(Edit->GetModified());

    Edit->SetReadOnly(true);
    uitest::WhenMenuOpens([&] {
        shown = uitest::OpenMenuItems();
        uitest::CloseMenus();
    });
    uitest::Click(Edit, 5, 5, mbRight);
    // Read-only, with nothing selected after the paste, only Select All stays enabled.
    EXPECT_EQ(enabled(shown), "Undo- Cut- Copy- Paste- Delete- Select All+ ");
}

TEST_F(EditTest, AnEditKeepsTheKeysThatEditItsTextAndTheFormsOtherShortcutsStillRun) {
    auto* list = new TActionList(Form);
    auto* action = new TAction(Form);
    action->SetActionList(list);
    int runs = 0;
    action->OnExecute = [&](TObject*) { ++runs; };
    auto* memo = new TMemo(Form);
    memo->SetParent(Form);
    memo->SetBounds(10, 40, 200, 60);
    auto* button = new TButton(Form);
    button->SetParent(Form);
    button->SetBounds(10, 110, 75, 25);
    // A text the user reads only (a viewer's): the keys that type a character reach the
    // shortcuts, and it keeps the others.
    auto* shown = new TMemo(Form);
    shown->SetParent(Form);
    shown->SetBounds(10, 140, 200, 60);
    shown->SetReadOnly(true);
    uitest::ProcessEvents();
    // The action holds the key; whether it runs while the edit has the keyboard, and while the
    // read-only one has it.
    struct Case {
        Word Key;
        TShiftState Shift;
        bool Runs, RunsReadOnly;
    };
    // Three groups: editing, clipboard and caret keys are kept by every box; keys that type a
    // character are kept by editable boxes but reach the shortcut in the read-only one; function
    // keys, Ctrl+S, Ctrl+Shift+V, Alt combinations and Escape reach it from all three.
    const Case cases[] = {
        {'A', {ssCtrl}, false, false},
        {'C', {ssCtrl}, false, false},
        {'V', {ssCtrl}, false, false},
        {'X', {ssCtrl}, false, false},
        {'Z', {ssCtrl}, false, false},
        {VK_HOME, {}, false, false},
        {VK_END, {ssShift}, false, false},
        {VK_LEFT, {ssCtrl}, false, false},
        {VK_RIGHT, {}, false, false},
        {VK_UP, {}, false, false},
        {VK_DOWN, {ssShift}, false, false},
        {VK_DELETE, {ssShift}, false, false},
        {VK_DELETE, {}, false, false},
        {VK_BACK, {}, false, false},
        {VK_INSERT, {ssShift}, false, false},
        {VK_INSERT, {ssCtrl}, false, false},
        {'Q', {}, false, true},
        {'W', {ssShift}, false, true},
        {'7', {ssShift}, false, true},
        {VK_SPACE, {}, false, true},
        {VK_OEM_COMMA, {}, false, true},
        {VK_F5, {}, true, true},
        {'S', {ssCtrl}, true, true},
        {'V', {ssCtrl, ssShift}, true, true},
        {VK_LEFT, {ssAlt}, true, true},
        {'A', {ssAlt}, true, true},
        {VK_ESCAPE, {}, true, true},
        {VK_RETURN, {ssAlt}, true, true},
    };
    for (TWinControl* box : std::initializer_list<TWinControl*>{Edit, memo, shown}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(box->ClassName()) + (box == shown ? " (read-only) " : " ") +
                         ShortCutToText(ShortCut(c.Key, c.Shift)));
            // Only one shortcut is bound at a time, so a run can come only from the key under
            // test.
            action->SetShortCut(ShortCut(c.Key, c.Shift));
            Focus(box);
            runs = 0;
            uitest::PressKey(box, c.Key, c.Shift);
            EXPECT_EQ(runs, (box == shown ? c.RunsReadOnly : c.Runs) ? 1 : 0);
        }
    }
    // Elsewhere the shortcut comes first.
    action->SetShortCut(ShortCut('A', {ssCtrl}));
    // A button edits no text, so Ctrl+A runs the action.
    Focus(button);
    runs = 0;
    uitest::PressKey(button, 'A', {ssCtrl});
    EXPECT_EQ(runs, 1);

    // And the keys act on the text: Ctrl+V pastes, Ctrl+A selects it all, and a letter typed over
    // the selection replaces it.
    action->SetShortCut(ShortCut('V', {ssCtrl}));
    // The action still holds Ctrl+V, but in the edit the paste wins and runs stays 0.
    runs = 0;
    Clipboard()->SetAsText("pasted");
    Edit->SetText("");
    Focus(Edit);
    uitest::PressKey(Edit, 'V', {ssCtrl});
    EXPECT_EQ(Edit->GetText(), "pasted");
    uitest::PressKey(Edit, 'A', {ssCtrl});
    uitest::TypeText(Edit, "q");
    EXPECT_EQ(Edit->GetText(), "q");
    EXPECT_EQ(runs, 0);
}

// A list of a tool window or a dialog keeps its selection keys as a text box keeps its editing
// keys: the main form's commands (select every file, paste into the picture) do not run on them.
// A list of the main form itself leaves them to the main form's commands.
TEST_F(EditTest, AListOfAnotherFormKeepsItsSelectionKeysFromTheMainFormsShortcuts) {
    // The rule depends on whether the list's form is the main form, so the fixture's form is made
    // main here and reset at the end.
    Application->SetMainForm(Form);
    auto* list = new TActionList(Form);
    auto* action = new TAction(Form);
    action->SetActionList(list);
    int runs = 0;
    action->OnExecute = [&](TObject*) { ++runs; };
    auto* mainList = new TListBox(Form);
    mainList->SetParent(Form);
    mainList->SetBounds(10, 40, 100, 80);
    mainList->GetItems()->Add("one");
    // The tool window has no owner and is freed at the end of the test.
    auto* tool = new TForm(nullptr);
    tool->SetBounds(520, 100, 300, 300);
    auto* listBox = new TListBox(tool);
    listBox->SetParent(tool);
    listBox->SetBounds(10, 10, 100, 80);
    for (const char* item : {"one", "two", "three"}) listBox->GetItems()->Add(item);
    listBox->SetItemIndex(0);
    auto* tree = new TTreeView(tool);
    tree->SetParent(tool);
    tree->SetBounds(10, 100, 100, 80);
    tree->GetItems()->Add(nullptr, "root");
    auto* combo = new TComboBox(tool);
    combo->SetParent(tool);
    combo->SetBounds(10, 190, 100, 25);
    // A drop-down list cannot be typed into, so here it is one more list that keeps its selection
    // keys.
    combo->SetStyle(csDropDownList);
    combo->GetItems()->Add("one");
    uitest::ShowForm(tool);
    struct Case {
        Word Key;
        TShiftState Shift;
        bool Runs;
    };
    const Case cases[] = {
        {'A', {ssCtrl}, false},     {'V', {ssCtrl}, false},        {'C', {ssCtrl}, false},
        {VK_DOWN, {ssShift}, false}, {VK_END, {ssShift}, false},    {VK_NEXT, {ssShift}, false},
        {VK_HOME, {}, false},       {'T', {}, false},              {VK_DELETE, {}, false},
        {VK_F5, {}, true},          {'S', {ssCtrl}, true},         {'A', {ssAlt}, true},
    };
    for (TWinControl* box : std::initializer_list<TWinControl*>{listBox, tree, combo}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(box->ClassName()) + " " + ShortCutToText(ShortCut(c.Key, c.Shift)));
            action->SetShortCut(ShortCut(c.Key, c.Shift));
            Focus(box);
            runs = 0;
            uitest::PressKey(box, c.Key, c.Shift);
            EXPECT_EQ(runs, c.Runs ? 1 : 0);
        }
    }
    // The list moved: Shift+End went to its last item.
    action->SetShortCut(ShortCut(VK_END, {ssShift}));
    // Shift+End moves from the first item to the last, index 2 of three.
    listBox->SetItemIndex(0);
    Focus(listBox);
    uitest::PressKey(listBox, VK_END, {ssShift});
    EXPECT_EQ(listBox->GetItemIndex(), 2);
    // The main form's own list.
    action->SetShortCut(ShortCut('A', {ssCtrl}));
    // The main form's own list passes Ctrl+A to the action.
    Focus(mainList);
    runs = 0;
    uitest::PressKey(mainList, 'A', {ssCtrl});
    EXPECT_EQ(runs, 1);
    tool->Free();
    Application->SetMainForm(nullptr);
}

namespace {

// A main form whose shortcuts take the editing keys from one of its controls only, its view.
class TViewsForm : public TForm {
    LUMORA_CLASS(TViewsForm, TForm)
public:
    explicit TViewsForm(TComponent* AOwner) : TForm(AOwner) {}
    // Answers true only for View; the key and shift are ignored, so a named control gives up every
    // editing key.
    bool ShortCutsTakeKeyOf(TWinControl* Control, Word, TShiftState) override { return Control == View; }
    TWinControl* View = nullptr;
};

}  // namespace

// A main form that names the controls its shortcuts take the editing keys and Escape from: every
// other control keeps them, its own (a docked tool window's list) and another window's (a floating
// tool window's check box) alike; the other keys still reach its shortcuts.
TEST_F(EditTest, TheMainFormsShortcutsTakeTheEditingKeysAndEscapeOnlyFromTheControlsItNames) {
    // Owned by no component; it is freed at the end, after it stops being the main form.
    auto* main = new TViewsForm(nullptr);
    main->SetBounds(100, 100, 300, 300);
    Application->SetMainForm(main);
    auto* list = new TActionList(main);
    auto* action = new TAction(main);
    action->SetActionList(list);
    int runs = 0;
    action->OnExecute = [&](TObject*) { ++runs; };
    auto listOn = [](TWinControl* Parent, Integer Top) {
        auto* box = new TListBox(Parent);
        box->SetParent(Parent);
        box->SetBounds(10, Top, 100, 60);
        box->GetItems()->Add("one");
        return box;
    };
    TListBox* view = listOn(main, 10);
    TListBox* docked = listOn(main, 80);
    main->View = view;
    // On the fixture's form, a window other than the main form.
    auto* check = new TCheckBox(Form);
    check->SetParent(Form);
    check->SetBounds(10, 60, 100, 20);
    uitest::ShowForm(main);
    for (TWinControl* box : std::initializer_list<TWinControl*>{view, docked, check}) {
        for (const auto& [key, shift] : std::initializer_list<std::pair<Word, TShiftState>>{
                 {'A', {ssCtrl}}, {'V', {ssCtrl}}, {VK_DELETE, {}}, {VK_ESCAPE, {}}, {VK_F5, {}}}) {
            SCOPED_TRACE(box->GetName() + std::string(box->ClassName()) + " " + ShortCutToText(ShortCut(key, shift)));
            action->SetShortCut(ShortCut(key, shift));
            Focus(box);
            runs = 0;
            uitest::PressKey(box, key, shift);
            // Only the named view gives up Ctrl+A, Ctrl+V, Delete and Escape; F5 reaches the
            // action from all three controls.
            EXPECT_EQ(runs, box == view || key == VK_F5 ? 1 : 0);
        }
    }
    Application->SetMainForm(nullptr);
    main->Free();
}

// ---- Memo ------------------------------------------------------------------------------------

namespace {

// Adds a memo below the fixture's edit. MemoChanges counts its changes apart from the edit's
// Changes.
class MemoTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        Memo = new TMemo(Form);
        Memo->SetParent(Form);
        Memo->SetBounds(10, 60, 200, 100);
        Memo->OnChange = [this](TObject*) { ++MemoChanges; };
        uitest::ProcessEvents();
    }
    TMemo* Memo = nullptr;
    int MemoChanges = 0;
};

// A memo as a window of its own: top-level, above the others, owned by another control.
class TPopupMemo : public TMemo {
    LUMORA_CLASS(TPopupMemo, TMemo)
public:
    explicit TPopupMemo(TComponent* AOwner) : TMemo(AOwner) {}
    TWinControl* OwnerWindow = nullptr;

protected:
    // Swaps WS_CHILD for WS_POPUP with a border, so the memo becomes a top-level, topmost tool
    // window owned by OwnerWindow; that field must be set before the window is created.
    void CreateParams(TCreateParams& Params) override {
        TMemo::CreateParams(Params);
        Params.Style = (Params.Style & ~WS_CHILD) | WS_POPUP | WS_BORDER;
        Params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
        Params.WndParent = OwnerWindow;
    }
};

}  // namespace

TEST_F(MemoTest, LinesFollowTheFrameworksRules) {
    TStrings* lines = Memo->GetLines();
    EXPECT_EQ(lines->GetCount(), 0);
    lines->Add("one");
    lines->Add("two");
    // Each added line ends with CR LF, yet the count stays 2, as the comment on the next line
    // says.
    EXPECT_EQ(Memo->GetText(), "one\r\ntwo\r\n");
    EXPECT_EQ(lines->GetCount(), 2);  // the empty last line is not counted
    EXPECT_EQ(MemoChanges, 2);
    lines->Insert(1, "between");
    lines->Delete(0);
    EXPECT_EQ(Memo->GetText(), "between\r\ntwo\r\n");
    lines->Put(1, "2");
    EXPECT_EQ(lines->Get(1), "2");
    // Index 2 is past a count of 2, so Get throws.
    EXPECT_THROW(lines->Get(2), EStringListError);

    // Text without a final break gets one before the added line.
    Memo->SetText("a\nb");
    // A bare line feed set in code is stored as CR LF.
    EXPECT_EQ(Memo->GetText(), "a\r\nb");
    lines->Add("c");
    EXPECT_EQ(Memo->GetText(), "a\r\nb\r\nc");
    EXPECT_EQ(lines->GetCount(), 3);
}

TEST_F(MemoTest, DroppedAndComposedTextPassTheGateToo) {
    Memo->SetMaxLength(6);
    Focus(Memo);
    // The limit of 6 cuts the eight composed characters to "abcdef". The full memo then takes no
    // dropped text, and read-only refuses it even without a limit, so only the first commit is
    // counted.
    uitest::InputMethodCommit(Memo, "abcdefgh");
    EXPECT_EQ(Memo->GetText(), "abcdef");
    uitest::DropText(Memo, 20, 10, "xy");
    EXPECT_EQ(Memo->GetText(), "abcdef");
    Memo->SetMaxLength(0);
    Memo->SetReadOnly(true);
    uitest::DropText(Memo, 20, 10, "xy");
    EXPECT_EQ(Memo->GetText(), "abcdef");
    EXPECT_EQ(MemoChanges, 1);
}

TEST_F(MemoTest, KeysEditAcrossLineBreaks) {
    Memo->SetText("ab");
    Focus(Memo);
    Memo->SetSelStart(1);
    uitest::PressKey(Memo, VK_RETURN);
    EXPECT_EQ(Memo->GetText(), "a\r\nb");
    // Enter at position 1 of "ab" gives "a\r\nb", and the caret after the break is at 3.
    EXPECT_EQ(Memo->GetSelStart(), 3);  // CR LF counts two
    EXPECT_EQ(Memo->GetCaretPos().Y, 1);
    // Backspace after the break removes both of its characters.
    uitest::PressKey(Memo, VK_BACK);
    EXPECT_EQ(Memo->GetText(), "ab");
    // Delete in front of a break takes the whole break.
    Memo->SetText("a\r\nb");
    Memo->SetSelStart(1);
    uitest::PressKey(Memo, VK_DELETE);
    EXPECT_EQ(Memo->GetText(), "ab");
    EXPECT_EQ(Memo->GetSelStart(), 1);
    // The caret moved by the widget is read back.
    Memo->SetText("x\r\nyz");
    Memo->SetSelStart(0);
    // The widget moves the caret down itself, and GetCaretPos reads the new line back.
    uitest::PressKey(Memo, VK_DOWN);
    EXPECT_EQ(Memo->GetCaretPos().Y, 1);
}

TEST_F(MemoTest, WantReturnsAndWantTabsDecideWhoGetsTheKey) {
    auto* ok = new TButton(Form);
    ok->SetParent(Form);
    ok->SetDefault(true);
    int clicks = 0;
    ok->OnClick = [&](TObject*) { ++clicks; };
    Focus(Memo);
    // WantReturns is on by default: Enter inserts a break and does not click the default button.
    // Turned off, Enter clicks it and the text stays.
    uitest::PressKey(Memo, VK_RETURN);
    EXPECT_EQ(Memo->GetText(), "\r\n");
    EXPECT_EQ(clicks, 0);
    Memo->SetWantReturns(false);
    uitest::PressKey(Memo, VK_RETURN);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Memo->GetText(), "\r\n");

    // WantTabs is off by default, so Tab moves the focus; once it is on, Tab inserts a tab
    // character and the focus stays.
    uitest::PressKey(Memo, VK_TAB);
    EXPECT_FALSE(Memo->Focused());
    Focus(Memo);
    Memo->SetWantTabs(true);
    uitest::PressKey(Memo, VK_TAB);
    EXPECT_TRUE(Memo->Focused());
    EXPECT_NE(Memo->GetText().find('\t'), std::string::npos);
}

// A box that edits its text keeps Enter and Escape; a read-only one (a dialog's information)
// leaves them to the form's default and cancel buttons.
TEST_F(MemoTest, AReadOnlyMemoLeavesEnterAndEscapeToTheFormsButtons) {
    int oks = 0, cancels = 0;
    // Makes either the default or the cancel button. Its click handler counts into the caller's
    // counter, which outlives the form's buttons for the whole test.
    auto button = [&](bool Default, int& Clicks) {
        auto* b = new TButton(Form);
        b->SetParent(Form);
        if (Default)
            b->SetDefault(true);
        else
            b->SetCancel(true);
        b->OnClick = [&Clicks](TObject*) { ++Clicks; };
    };
    button(true, oks);
    button(false, cancels);
    Focus(Memo);
    uitest::PressKey(Memo, VK_ESCAPE);
    uitest::PressKey(Memo, VK_RETURN);
    EXPECT_EQ(cancels, 0);
    EXPECT_EQ(oks, 0);
    const std::string text = Memo->GetText();
    Memo->SetReadOnly(true);
    uitest::PressKey(Memo, VK_ESCAPE);
    EXPECT_EQ(cancels, 1);
    uitest::PressKey(Memo, VK_RETURN);
    EXPECT_EQ(oks, 1);
    EXPECT_EQ(Memo->GetText(), text);
}

TEST_F(MemoTest, AMemoStandsAsATopLevelWindowOwnedByAnotherControl) {
    // Owned as a component by the form, but its window is owned by the edit.
    auto* popup = new TPopupMemo(Form);
    popup->OwnerWindow = Edit;
    popup->SetBounds(300, 250, 120, 80);
    popup->SetScrollBars(ssVertical);
    popup->SetMaxLength(40);
    int changes = 0;
    popup->OnChange = [&](TObject*) { ++changes; };
    // Set in code, the text is not cut by the limit of 40: "one\r\ntwo " is 9 characters plus 30
    // w's, 39 in all.
    popup->SetText("one\ntwo " + std::string(30, 'w'));
    // SW_SHOWNA shows the window without activating it.
    ShowWindow(popup, SW_SHOWNA);
    uitest::ProcessEvents();
    ASSERT_TRUE(IsWindowVisible(popup));
    // Placed on the screen: the text starts inside its border and sunken edge.
    EXPECT_EQ(popup->ClientToScreen({0, 0}), (TPoint{303, 253}));
    const DWORD style = DWORD(GetWindowLong(popup, GWL_STYLE));
    EXPECT_EQ(style & WS_CHILD, 0u);
    EXPECT_NE(style & WS_VSCROLL, 0u);
    // Without ES_AUTOHSCROLL the lines wrap, which the positions below check.
    EXPECT_EQ(style & ES_AUTOHSCROLL, 0u);
    // Set in code the text is whole, with its breaks as CR LF; typed, the limit holds.
    EXPECT_EQ(popup->GetText(), "one\r\ntwo " + std::string(30, 'w'));
    // Index 5 is the "t" of "two" (after "one" and CR LF), and 38 is the last w; the last w on a
    // lower row shows the wrap.
    const TPoint first = LParamToPoint(popup->Perform(EM_POSFROMCHAR, 5, 0));
    const TPoint last = LParamToPoint(popup->Perform(EM_POSFROMCHAR, 38, 0));
    EXPECT_GT(last.Y, first.Y);  // wrapped at the window's width
    popup->SetFocus();
    uitest::ProcessEvents();
    popup->SetSelStart(Integer(popup->GetText().size()));
    uitest::TypeText(popup, "xyz");
    // At 39 characters only the "x" fits under the limit of 40, so two changes in all: the SetText
    // and the x.
    EXPECT_EQ(popup->GetText().size(), 40u);
    EXPECT_EQ(changes, 2);
    popup->SetReadOnly(true);
    uitest::TypeText(popup, "q");
    EXPECT_EQ(popup->GetText().size(), 40u);
}
