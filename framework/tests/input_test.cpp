// Keys, focus and the mouse: the routing order, dialog codes, focus changes and capture.

#include "framework/tests/window_fixture.h"

#include "framework/dialog_service.h"
#include "framework/std_controls.h"

using Strings = std::vector<std::string>;

// ---- Key routing -----------------------------------------------------------------------------

class KeyRouting : public WindowTest {
protected:
    // Builds one probe and turns on key preview, so the form's key events run before the
    // control's. It also registers a static shortcut handler that logs every key it is offered.
    // The log is cleared last so that each test sees only its own keys and not the focus traffic
    // from setup.
    void SetUp() override {
        WindowTest::SetUp();
        Edit = AddProbe("edit", {10, 10, 110, 40});
        Form->SetKeyPreview(true);
        // A test makes the preview swallow a key by setting ZeroInPreview to that key code, which
        // this handler then zeroes; left at 0, no test key is zeroed.
        Form->OnKeyDown = [this](TObject*, Word& Key, TShiftState) {
            Log.push_back("form:down " + std::to_string(Key));
            if (Key == ZeroInPreview) Key = 0;
        };
        Form->OnKeyPress = [this](TObject*, Char& Key) { Log.push_back("form:char " + std::to_string(uint32_t(Key))); };
        Form->OnKeyUp = [this](TObject*, Word& Key, TShiftState) { Log.push_back("form:up " + std::to_string(Key)); };
        // The handler reports a key as taken only when WParam equals ShortCutKey, and only a taken
        // key stops further routing. The returned id is kept for TearDown, because the handler
        // captures this fixture.
        ShortCutId = TCustomForm::AddShortCutHandler([this](TCustomForm*, TMessage& M) {
            Log.push_back("shortcut " + std::to_string(M.WParam));
            return M.WParam == ShortCutKey;
        });
        uitest::ShowForm(Form);
        Edit->SetFocus();
        Log.clear();
    }
    void TearDown() override {
        // Removed before the base TearDown runs, since the static handler's lambda refers to this
        // fixture's Log.
        TCustomForm::RemoveShortCutHandler(ShortCutId);
        WindowTest::TearDown();
    }
    TProbe* Edit = nullptr;
    // Key code the form's preview zeroes; 0 means none.
    Word ZeroInPreview = 0;
    // Key code the shortcut handler claims; 0 means none.
    Word ShortCutKey = 0;
    Integer ShortCutId = 0;
};

// For 'A' (65) the expected order is: the shortcut handler, then the form preview, then the
// control for the key down. Next the character goes to the form, then the control; it is 97, lower
// case, because no Shift is held. The key up follows in the same form-then-control order.
TEST_F(KeyRouting, ShortcutThenPreviewThenControlThenCharacters) {
    uitest::PressKey(Edit, 'A');
    EXPECT_EQ(Log, (Strings{"shortcut 65", "form:down 65", "edit:down 65", "form:char 97", "edit:char 97", "form:up 65",
                            "edit:up 65"}));
}

// F5 is 116; once the shortcut stage takes it, the preview, the control and any character are all
// skipped.
TEST_F(KeyRouting, TakenShortcutReachesNobodyElse) {
    ShortCutKey = VK_F5;
    uitest::KeyDown(Edit, VK_F5);
    EXPECT_EQ(Log, (Strings{"shortcut 116"}));
}

// Zeroing in the preview ends routing after the form, so neither the control's down nor a
// character appears.
TEST_F(KeyRouting, KeyZeroedByPreviewStopsTheControlAndTheCharacter) {
    ZeroInPreview = 'B';
    uitest::KeyDown(Edit, 'B');
    EXPECT_EQ(Log, (Strings{"shortcut 66", "form:down 66"}));
}

// C is zeroed by the control itself, and D has its pending WM_CHAR removed from the queue. Neither
// produces a character. E passes untouched, so only E logs characters (101). There are no up
// entries, because only KeyDown is sent.
TEST_F(KeyRouting, KeyZeroedOrCharacterDiscardedInTheControlStopsKeyPress) {
    Edit->OnKeyDown = [](TObject*, Word& Key, TShiftState) {
        if (Key == 'C') Key = 0;
        if (Key == 'D') DiscardPendingMessage(GetFocus(), WM_CHAR);
    };
    uitest::KeyDown(Edit, 'C');
    uitest::KeyDown(Edit, 'D');
    uitest::KeyDown(Edit, 'E');
    EXPECT_EQ(Log,
              (Strings{"shortcut 67", "form:down 67", "edit:down 67", "shortcut 68", "form:down 68", "edit:down 68",
                       "shortcut 69", "form:down 69", "edit:down 69", "form:char 101", "edit:char 101"}));
}

// With preview off, the form logs nothing, so each key shows only the shortcut, the control and
// the OnKeyPress event. Ctrl+A gives character 1, Backspace gives 8, and Shift+Q gives the
// upper-case 81. DLGC_WANTARROWS lets VK_LEFT reach the control instead of being used as a dialog
// key.
TEST_F(KeyRouting, ControlCharactersAndRepeats) {
    Form->SetKeyPreview(false);
    Edit->DlgCode = DLGC_WANTARROWS;
    Edit->OnKeyPress = [this](TObject*, Char& Key) { Log.push_back("event " + std::to_string(uint32_t(Key))); };
    uitest::KeyDown(Edit, 'A', {ssCtrl});
    uitest::KeyDown(Edit, VK_BACK);
    uitest::KeyDown(Edit, 'Q', {ssShift});
    uitest::KeyDown(Edit, VK_LEFT);  // no character
    EXPECT_EQ(Log, (Strings{"shortcut 65", "edit:down 65", "edit:char 1", "event 1", "shortcut 8", "edit:down 8",
                            "edit:char 8", "event 8", "shortcut 81", "edit:down 81", "edit:char 81", "event 81",
                            "shortcut 37", "edit:down 37"}));
    // A held key repeats its press but is released once.
    Log.clear();
    // The application's message hook copies the KF_REPEAT bit of each WM_KEYDOWN; the test expects
    // it set for a press made with the last KeyDown argument true.
    LPARAM repeatData = 0;
    Application->OnMessage = [&](TMsg& M, bool&) {
        if (M.message == WM_KEYDOWN) repeatData = M.lParam & KF_REPEAT;
    };
    uitest::KeyDown(Edit, 'Z', {}, true);
    EXPECT_NE(repeatData, 0);
    // GetKeyState is negative while a key is down, so 'Z' reads as held until its single KeyUp.
    EXPECT_LT(GetKeyState('Z'), 0);
    uitest::KeyUp(Edit, 'Z');
    EXPECT_GE(GetKeyState('Z'), 0);
    // Cleared because the hook captures repeatData by reference, and repeatData ends with this
    // test.
    Application->OnMessage = nullptr;
}

// A key belongs to the window its press went to: Esc closes a dialog as it goes down, and the
// window in front then gets the held key's repeats and its release, none of which may reach it.
// A key pressed there afterwards is its own.
TEST_F(KeyRouting, AKeysRepeatsAndReleaseStayWithTheWindowItsPressWentTo) {
    // The dialog has no owner, so the test frees it itself at the end.
    auto* dialog = new TForm(nullptr);
    dialog->SetBounds(150, 150, 200, 120);
    auto* pane = new TProbe(dialog, &Log, "pane");
    pane->SetParent(dialog);
    pane->SetBounds(0, 0, 50, 50);
    auto* cancel = new TButton(dialog);
    cancel->SetParent(dialog);
    cancel->SetBounds(100, 80, 80, 25);
    cancel->SetCancel(true);
    // SetCancel makes Escape reach this button as the dialog's cancel key, and its click hides the
    // dialog.
    cancel->OnClick = [&](TObject*) { dialog->Hide(); };
    uitest::ShowForm(dialog);
    pane->SetFocus();

    // Only the press is sent, and the dialog must already be hidden when it returns. The repeats
    // and the release then arrive after focus has moved to the main form.
    uitest::SystemKey(pane, VK_ESCAPE, uitest::skDown);
    ASSERT_FALSE(dialog->GetVisible());
    Edit->SetFocus();
    Log.clear();
    // Three repeats and the release of that Escape land on Edit, but nothing may be logged, and
    // Escape must read as released afterwards.
    for (int i = 0; i < 3; ++i) uitest::SystemKey(Edit, VK_ESCAPE, uitest::skRepeat);
    uitest::SystemKey(Edit, VK_ESCAPE, uitest::skUp);
    EXPECT_EQ(Log, Strings{});
    EXPECT_GE(GetKeyState(VK_ESCAPE), 0);

    // A fresh press made in the main form is routed in full, from the shortcut handler through to
    // character 27 and the release.
    uitest::SystemKey(Edit, VK_ESCAPE, uitest::skDown);
    uitest::SystemKey(Edit, VK_ESCAPE, uitest::skUp);
    EXPECT_EQ(Log, (Strings{"shortcut 27", "form:down 27", "edit:down 27", "form:char 27", "edit:char 27", "form:up 27",
                            "edit:up 27"}));
    dialog->Free();
}

// ---- Dialog codes ----------------------------------------------------------------------------

class DialogKeys : public WindowTest {
protected:
    // Creates three probes with tab stops and a fourth without one. Tab cycling therefore visits
    // a, b and c, while Buttons can still answer the form's dialog keys.
    void SetUp() override {
        WindowTest::SetUp();
        A = AddProbe("a", {10, 10, 60, 30});
        B = AddProbe("b", {10, 40, 60, 60});
        C = AddProbe("c", {10, 70, 60, 90});
        // A stand-in for the default and cancel buttons: the form's dialog keys reach it.
        Buttons = new TProbe(Form, &Log, "buttons");
        Buttons->SetParent(Form);
        Buttons->SetTabStop(false);
        Buttons->SetBounds(200, 10, 50, 20);
        uitest::ShowForm(Form);
        A->SetFocus();
        Log.clear();
    }
    TProbe *A = nullptr, *B = nullptr, *C = nullptr, *Buttons = nullptr;
};

// Tab and Shift+Tab follow creation order among tab stops. Once C's tab stop is cleared, Tab from
// C wraps straight to A.
TEST_F(DialogKeys, TabMovesTheFocusUnlessTheControlWantsIt) {
    uitest::PressKey(A, VK_TAB);
    EXPECT_EQ(GetFocus(), B);
    uitest::PressKey(B, VK_TAB, {ssShift});
    EXPECT_EQ(GetFocus(), A);
    // Backwards from the first wraps to the last one with a tab stop.
    uitest::PressKey(A, VK_TAB, {ssShift});
    EXPECT_EQ(GetFocus(), C);
    C->SetTabStop(false);
    uitest::PressKey(C, VK_TAB);
    EXPECT_EQ(GetFocus(), A);

    // With DLGC_WANTTAB, Tab stays with A as a key down and character 9; no up entry appears,
    // because only KeyDown is sent.
    A->DlgCode = DLGC_WANTTAB;
    Log.clear();
    uitest::KeyDown(A, VK_TAB);
    EXPECT_EQ(GetFocus(), A);
    EXPECT_EQ(Log, (Strings{"a:down 9", "a:char 9"}));
}

TEST_F(DialogKeys, ArrowsEnterAndEscapeFollowTheDialogCode) {
    // Code is what the probe reports as its dialog code, and Special is its answer to
    // CM_WANTSPECIALKEY. ControlGetsIt is the expected outcome.
    struct Case {
        Word Key;
        LRESULT Code;
        bool Special;
        bool ControlGetsIt;
    };
    const Case cases[] = {
        {VK_DOWN, 0, false, false},
        {VK_DOWN, DLGC_WANTARROWS, false, true},
        {VK_DOWN, 0, true, true},  // CM_WANTSPECIALKEY wins over the dialog code
        {VK_RETURN, 0, false, false},
        {VK_RETURN, DLGC_WANTALLKEYS, false, true},
        {VK_ESCAPE, DLGC_WANTARROWS, false, false},
        {VK_ESCAPE, DLGC_WANTALLKEYS, false, true},
        {VK_TAB, DLGC_WANTALLKEYS, false, true},
    };
    // The dialog keys the form does not use itself go to its children (default, cancel).
    int broadcast = 0;
    // Counts each CM_DIALOGKEY for Return or Escape and marks it handled with Result 1; other
    // messages pass on unchanged.
    Buttons->WindowProcHook = [&](TMessage& M) {
        if (M.Msg == CM_DIALOGKEY && (M.WParam == VK_RETURN || M.WParam == VK_ESCAPE)) {
            ++broadcast;
            M.Result = 1;
            return true;
        }
        return false;
    };
    // Focus, codes, log and counter are reset for every case. Without this, an arrow case that
    // moved focus to B would start the next case at B.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Key) + " code " + std::to_string(c.Code));
        A->SetFocus();
        A->DlgCode = c.Code;
        A->WantsSpecial = c.Special;
        Log.clear();
        broadcast = 0;
        uitest::KeyDown(A, c.Key);
        // A received the key only if its very first log line is its own down for that key.
        bool gotIt = !Log.empty() && Log.front() == "a:down " + std::to_string(c.Key);
        EXPECT_EQ(gotIt, c.ControlGetsIt);
        // An arrow the control does not want moves focus forward to B, as Tab would.
        if (!c.ControlGetsIt && c.Key == VK_DOWN) {
            EXPECT_EQ(GetFocus(), B);
        }
        // A Return or Escape the control does not want must reach Buttons exactly once.
        if (!c.ControlGetsIt && (c.Key == VK_RETURN || c.Key == VK_ESCAPE)) {
            EXPECT_EQ(broadcast, 1);
        }
        if (c.ControlGetsIt) {
            EXPECT_EQ(GetFocus(), A);
        }
    }
}

// A form that previews its keys sees a dialog key (an arrow) before it moves the keyboard: the
// arrows its preview takes from its view (a browser's, which move through its files whatever the
// view shows) reach its key events, and the keyboard stays there; one it leaves moves the
// keyboard on as in a dialog, its preview run once; and without the preview they move it too.
TEST_F(WindowTest, ADialogKeyAFormsPreviewTakesStaysWithTheControlInsteadOfMovingTheKeyboard) {
    // Only while view has focus does the form's OnKeyDown zero arrow keys; other keeps every arrow
    // it gets.
    TProbe* view = AddProbe("view", {10, 10, 110, 110});
    TProbe* other = AddProbe("other", {150, 10, 250, 110});
    Form->OnKeyDown = [&](TObject*, Word& Key, TShiftState) {
        Log.push_back("form:down " + std::to_string(Key));
        // VK_LEFT through VK_DOWN is the contiguous range of the four arrow codes.
        if (GetFocus() == view && Key >= VK_LEFT && Key <= VK_DOWN) Key = 0;
    };
    Form->OnKeyUp = [&](TObject*, Word& Key, TShiftState) { Log.push_back("form:up " + std::to_string(Key)); };
    uitest::ShowForm(Form);
    struct Case {
        TProbe* At;
        Word Key;
        bool Preview;
        bool Stays;
    } cases[] = {{view, VK_RIGHT, true, true},
                 {view, VK_UP, true, true},
                 {view, VK_DOWN, false, false},
                 {other, VK_RIGHT, true, false},
                 {other, VK_LEFT, false, false}};
    // Example: view with VK_RIGHT previewed logs one form:down, the key is zeroed, and focus
    // stays. other with VK_RIGHT previewed also logs one form:down, but the key is not zeroed, so
    // focus moves. Without preview no down is logged at all, and the arrow moves focus.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.At->GetName() + " " + std::to_string(c.Key) + (c.Preview ? " previewed" : ""));
        Form->SetKeyPreview(c.Preview);
        c.At->SetFocus();
        Log.clear();
        uitest::KeyDown(c.At, c.Key);
        EXPECT_EQ(GetFocus() == c.At, c.Stays) << "the keyboard is with " << GetFocus()->GetName();
        const std::string key = std::to_string(c.Key);
        Strings downs;
        // Only down lines count; the form's up entries are filtered out.
        for (const std::string& line : Log)
            if (line.find(":down ") != std::string::npos) downs.push_back(line);
        EXPECT_EQ(downs, c.Preview ? Strings{"form:down " + key} : Strings{});
        // Releases the key wherever focus now is, so no key is left down for the next case.
        uitest::KeyUp(GetFocus(), c.Key);
    }
}

// ---- Focus -----------------------------------------------------------------------------------

TEST_F(WindowTest, FocusLeavesAndEntersInOrderThroughContainers) {
    // Both panels lack tab stops and each holds one edit, so moving from edit1 to edit2 leaves one
    // container and enters another.
    auto* panel1 = AddProbe("panel1", {0, 0, 150, 150});
    auto* panel2 = AddProbe("panel2", {200, 0, 350, 150});
    panel1->SetTabStop(false);
    panel2->SetTabStop(false);
    auto* edit1 = AddProbe("edit1", {10, 10, 100, 30}, panel1);
    auto* edit2 = AddProbe("edit2", {10, 10, 100, 30}, panel2);
    uitest::ShowForm(Form);
    edit1->SetFocus();
    Log.clear();
    edit2->SetFocus();
    // The old control loses the window focus and exits, and then its container exits. The new
    // container enters before its control enters and takes the window focus.
    EXPECT_EQ(Log, (Strings{"edit1:killfocus", "edit1:exit", "panel1:exit", "panel2:enter", "edit2:enter",
                            "edit2:setfocus"}));
    EXPECT_EQ(Form->GetActiveControl(), edit2);
    EXPECT_EQ(Screen->GetActiveControl(), edit2);
    EXPECT_TRUE(edit2->Focused());
}

TEST_F(WindowTest, AControlThatRefusesToLetTheFocusGoKeepsIt) {
    auto* edit1 = AddProbe("edit1", {10, 10, 100, 30});
    auto* edit2 = AddProbe("edit2", {10, 40, 100, 60});
    uitest::ShowForm(Form);
    edit1->SetFocus();

    // Taking the focus back in OnExit.
    edit1->OnExit = [&](TObject*) { edit1->SetFocus(); };
    Log.clear();
    // edit1's OnExit puts focus back on itself, so edit2 never gets its enter event.
    edit2->SetFocus();
    EXPECT_EQ(GetFocus(), edit1);
    EXPECT_EQ(Form->GetActiveControl(), edit1);
    EXPECT_EQ(std::count(Log.begin(), Log.end(), "edit2:enter"), 0);

    // Raising in OnExit: the focus stays, the caller hears of it.
    edit1->OnExit = [](TObject*) { throw EConvertError("'x' is not a valid date"); };
    Log.clear();
    // The exception escapes SetFocus to the caller, and focus and the active control remain with
    // edit1.
    EXPECT_THROW(edit2->SetFocus(), EConvertError);
    EXPECT_EQ(GetFocus(), edit1);
    EXPECT_EQ(Form->GetActiveControl(), edit1);
    EXPECT_EQ(std::count(Log.begin(), Log.end(), "edit2:enter"), 0);

    // By keyboard the report goes to the application.
    TScriptedDialogs dialogs;
    // The scripted dialogs answer the single report with mrOk and record its text, which is the
    // message with a period appended.
    dialogs.Answer(mrOk);
    // Tab from edit1 runs the throwing OnExit. The exception does not escape PressKey but is
    // reported through the dialogs, and focus stays.
    uitest::PressKey(edit1, VK_TAB);
    EXPECT_EQ(GetFocus(), edit1);
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].Text, "'x' is not a valid date.");
}

TEST_F(WindowTest, HiddenOrDisabledControlsCannotTakeTheFocus) {
    auto* edit = AddProbe("edit", {10, 10, 100, 30});
    uitest::ShowForm(Form);
    edit->SetEnabled(false);
    EXPECT_FALSE(edit->CanFocus());
    // A disabled control reports CanFocus false, and SetFocus on it raises EInvalidOperation.
    EXPECT_THROW(edit->SetFocus(), EInvalidOperation);
    edit->SetEnabled(true);
    edit->SetFocus();
    EXPECT_TRUE(edit->Focused());
    // Hiding the focused control moves the focus to the form.
    edit->SetVisible(false);
    // With the focused control hidden, the form has no active control and holds the window focus
    // itself.
    EXPECT_EQ(Form->GetActiveControl(), nullptr);
    EXPECT_EQ(GetFocus(), Form);
}

// ---- Mouse -----------------------------------------------------------------------------------

TEST_F(WindowTest, MouseCaptureFollowsTheButtonAndCancelModeEndsIt) {
    auto* probe = AddProbe("probe", {10, 10, 110, 60});
    probe->SetTabStop(false);
    uitest::ShowForm(Form);
    int clicks = 0;
    probe->OnClick = [&](TObject*) { ++clicks; };

    uitest::MouseDown(probe, 5, 5);
    // A press captures the mouse for the pressed control.
    EXPECT_EQ(GetCapture(), probe);
    // Outside the control the moves and the release still come to it.
    uitest::MouseMove(Form, 300, 250);
    uitest::MouseUp(Form, 300, 250);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(Log, (Strings{"probe:mousedown 5,5", "probe:capturechanged", "probe:mouseup 290,240"}));
    EXPECT_EQ(clicks, 0);  // released outside: no click

    uitest::Click(probe, 20, 20);
    EXPECT_EQ(clicks, 1);

    // Cancel mode while the button is down: the capture goes and the press ends.
    Log.clear();
    uitest::MouseDown(probe, 7, 8);
    // WM_CANCELMODE to the capture holder releases the capture and ends the press with a mouseup
    // at -1,-1. The later real MouseUp therefore adds no click.
    SendMessage(GetCapture(), WM_CANCELMODE, 0, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(Log, (Strings{"probe:mousedown 7,8", "probe:capturechanged", "probe:mouseup -1,-1"}));
    uitest::MouseUp(probe, 7, 8);
    EXPECT_EQ(clicks, 1);
}

TEST_F(WindowTest, PressingAnotherControlSendsCancelModeToTheFocusedOne) {
    auto* editor = AddProbe("editor", {10, 10, 110, 30});
    auto* other = AddProbe("other", {10, 50, 110, 70});
    uitest::ShowForm(Form);
    editor->SetFocus();
    TControl* sender = nullptr;
    // The hook records the CM_CANCELMODE LParam as the control pressed, and returns false so the
    // probe still logs it.
    editor->WindowProcHook = [&](TMessage& M) {
        if (M.Msg == CM_CANCELMODE) sender = reinterpret_cast<TControl*>(M.LParam);
        return false;
    };
    Log.clear();
    uitest::Click(other, 3, 3);
    EXPECT_EQ(sender, other);
    // The cancel mode reaches editor before the pressed control logs its own mousedown.
    EXPECT_EQ(Log.front(), "editor:cancelmode");
}

TEST_F(WindowTest, DoubleClicksAndGraphicChildren) {
    auto* probe = AddProbe("probe", {10, 10, 200, 100});
    probe->SetTabStop(false);
    int dbl = 0;
    probe->OnDblClick = [&](TObject*) { ++dbl; };
    // A graphic control gets the mouse messages over it through its parent.
    auto* label = new TGraphicControl(Form);
    label->SetParent(probe);
    label->SetBounds(50, 20, 40, 20);
    std::vector<TPoint> labelDowns;
    label->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, Integer X, Integer Y) {
        labelDowns.push_back({X, Y});
    };
    uitest::ShowForm(Form);

    // The second press of a double click is logged with "double", and each press captures and
    // releases in turn.
    uitest::DoubleClick(probe, 5, 5);
    EXPECT_EQ(dbl, 1);
    EXPECT_EQ(Log, (Strings{"probe:mousedown 5,5", "probe:capturechanged", "probe:mouseup 5,5",
                            "probe:mousedown 5,5 double", "probe:capturechanged", "probe:mouseup 5,5"}));
    // Two separate clicks are not a double click.
    uitest::Click(probe, 5, 5);
    uitest::Click(probe, 5, 5);
    EXPECT_EQ(dbl, 1);

    // Probe point 55,25 lies inside label at 50,20, so label sees 5,5.
    uitest::Click(probe, 55, 25);
    ASSERT_EQ(labelDowns.size(), 1u);
    EXPECT_EQ(labelDowns[0], (TPoint{5, 5}));
}

TEST_F(WindowTest, WheelGoesToTheFormThenTheControlUnderThePointer) {
    auto* probe = AddProbe("probe", {10, 10, 200, 100});
    auto* other = AddProbe("other", {10, 120, 200, 200});
    uitest::ShowForm(Form);
    probe->SetFocus();
    Strings order;
    bool formTakes = false;
    // The form's OnMouseWheel runs first. Only when it leaves Handled false does the control under
    // the pointer get the wheel, whatever has focus.
    Form->OnMouseWheel = [&](TObject*, TShiftState, Integer Delta, TPoint, bool& Handled) {
        order.push_back("form " + std::to_string(Delta));
        Handled = formTakes;
    };
    for (auto [p, name] : {std::pair{probe, "probe"}, std::pair{other, "other"}})
        p->OnMouseWheel = [&order, name = name](TObject*, TShiftState, Integer Delta, TPoint, bool& Handled) {
            order.push_back(name + std::string(" ") + std::to_string(Delta));
            Handled = true;
        };
    // Over the form beside the controls, then over the control that has no focus.
    uitest::Wheel(Form, -120, 300, 250);
    uitest::Wheel(other, -240, 5, 5);
    formTakes = true;
    uitest::Wheel(probe, 120, 5, 5);
    EXPECT_EQ(order, (Strings{"form -120", "form -240", "other -240", "form 120"}));
}

TEST_F(WindowTest, AControlFreedByItsOwnHandlersLeavesTheInputPathIntact) {
    auto* probe = AddProbe("probe", {10, 10, 110, 60});
    auto* other = AddProbe("other", {10, 80, 110, 120});
    uitest::ShowForm(Form);
    // probe frees itself during its own mouse down, and other during its own key down. Routing
    // must then continue without them, leaving no controls and the window focus on the form.
    probe->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, Integer, Integer) { probe->Free(); };
    uitest::Click(probe, 5, 5);
    other->SetFocus();
    other->OnKeyDown = [&](TObject*, Word&, TShiftState) { other->Free(); };
    uitest::KeyDown(other, 'A');
    EXPECT_EQ(Form->GetControlCount(), 0);
    EXPECT_EQ(GetFocus(), Form);
}

TEST_F(WindowTest, PressesOnTheFrameGoByTheHitTest) {
    uitest::ShowForm(Form);
    TProbe* p = AddProbe("p", {20, 20, 120, 80});
    // A 10-pixel frame on the left and top: the left band counts as client area, the top as a caption.
    p->WindowProcHook = [&](TMessage& M) {
        if (M.Msg == WM_NCCALCSIZE && M.LParam) {
            auto* r = reinterpret_cast<TRect*>(M.LParam);
            r->Left += 10;
            r->Top += 10;
            return true;
        }
        if (M.Msg == WM_NCHITTEST) {
            // LParamToPoint reads the screen point from LParam, and ScreenToClient makes it
            // client-relative, so a negative Y means the top band.
            M.Result = p->ScreenToClient(LParamToPoint(M.LParam)).Y < 0 ? HTCAPTION : HTCLIENT;
            return true;
        }
        if (M.Msg == WM_NCLBUTTONDOWN || M.Msg == WM_NCLBUTTONUP) {
            TPoint at = LParamToPoint(M.LParam);
            // Logs the hit-test code from WParam and whether the point equals the screen position
            // of the press at 5,-5.
            Log.push_back(std::string(M.Msg == WM_NCLBUTTONDOWN ? "ncdown " : "ncup ") + std::to_string(M.WParam) +
                          (at == p->ClientToScreen({5, -5}) ? " at the press" : " elsewhere"));
            return true;
        }
        return false;
    };
    // SWP_FRAMECHANGED makes the window recompute its frame, so the hooked WM_NCCALCSIZE takes
    // effect.
    SetWindowPos(p, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    // p at 20,20 plus the 10-pixel band puts its client origin at 30,30 in the form.
    ASSERT_EQ(p->ClientToParent({0, 0}, Form), TPoint(30, 30));
    // -5,5 lands in the left band, which is client area, so it arrives as an ordinary press at
    // negative X. 5,-5 lands in the top band and arrives as non-client messages carrying
    // HTCAPTION, logged as 2.
    uitest::Click(p, -5, 5);
    uitest::Click(p, 5, -5);
    std::vector<std::string> mouse;
    // Keeps only mouse entries and lines that begin with "nc".
    for (const std::string& s : Log)
        if (s.find("mouse") != std::string::npos || s.find("nc") == 0) mouse.push_back(s);
    EXPECT_EQ(mouse, (std::vector<std::string>{"p:mousedown -5,5", "p:mouseup -5,5", "ncdown 2 at the press",
                                               "ncup 2 at the press"}));
}
