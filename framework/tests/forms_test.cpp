// Forms, the application, the screen, popups, timers and the dialog service.

#include "framework/tests/window_fixture.h"
#include "framework/testing/ui_test_windows.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "framework/dialog_service.h"
#include "framework/edit_controls.h"
#include "framework/graphics.h"
#include "framework/std_controls.h"
#include "framework/system_metrics.h"
#include "framework/thread.h"
#include "framework/timer.h"
#include "framework/window_backend.h"
#include "framework/window_hooks.h"

using Strings = std::vector<std::string>;

// ---- Modal forms and the dialog service ------------------------------------------------------

namespace {

class TAskForm : public TForm {
    LUMORA_CLASS(TAskForm, TForm)
public:
    explicit TAskForm(TComponent* AOwner, Strings* Log) : TForm(AOwner), FLog(Log) {
        SetCaption("Ask");
        SetBorderStyle(bsDialog);
        Answer = new TProbe(this, Log, "answer");
        Answer->SetParent(this);
        Answer->SetBounds(10, 10, 100, 20);
        OnShow = [this](TObject*) { FLog->push_back("show"); };
        OnClose = [this](TObject*, TCloseAction& A) { FLog->push_back("close " + std::to_string(int(A))); };
        OnCloseQuery = [this](TObject*, bool& CanClose) {
            FLog->push_back("closequery");
            CanClose = AllowClose;
        };
    }
    TProbe* Answer;
    bool AllowClose = true;

private:
    Strings* FLog;
};

}  // namespace

TEST_F(WindowTest, AModalFormIsAnsweredByTheScript) {
    TScriptedDialogs dialogs;
    auto* ask = new TAskForm(Form, &Log);
    ask->SetName("AskForm");

    // Answered at once: the form is not shown.
    dialogs.AnswerForm(mrCancel);
    EXPECT_EQ(ask->ShowModal(), mrCancel);
    EXPECT_TRUE(Log.empty());

    // Answered by acting on the shown form: the form runs its modal loop.
    dialogs.AnswerForm(mrOk, [&](TCustomForm* f) {
        EXPECT_TRUE(f->GetVisible());
        EXPECT_TRUE(IsModalForm(f));
        EXPECT_EQ(Screen->GetActiveCustomForm(), f);
        // The user types in the form; the script's result then closes it.
        uitest::PressKey(static_cast<TAskForm*>(f)->Answer, 'Y');
    });
    EXPECT_EQ(ask->ShowModal(), mrOk);
    EXPECT_FALSE(ask->GetVisible());
    EXPECT_EQ(Log, (Strings{"show", "answer:enter", "answer:setfocus", "answer:down 89", "answer:char 121",
                            "answer:up 89", "closequery", "close 1", "answer:killfocus"}));

    ASSERT_EQ(dialogs.Requests().size(), 2u);
    EXPECT_EQ(dialogs.Requests()[1].Kind, dkForm);
    EXPECT_EQ(dialogs.Requests()[1].DialogClass, "TAskForm");
    EXPECT_EQ(dialogs.Requests()[1].DialogName, "AskForm");
    EXPECT_EQ(dialogs.Requests()[1].Caption, "Ask");

    // A form that refuses to close stays in its loop until it agrees.
    Log.clear();
    ask->AllowClose = false;
    dialogs.AnswerForm(mrOk, [&](TCustomForm* f) {
        f->SetModalResult(mrYes);
        TTimer* t = new TTimer(f);
        t->SetInterval(20);
        t->OnTimer = [ask, t](TObject*) {
            ask->AllowClose = true;
            ask->SetModalResult(mrNo);
            t->SetEnabled(false);
        };
    });
    EXPECT_EQ(ask->ShowModal(), mrNo);
    EXPECT_GE(std::count(Log.begin(), Log.end(), "closequery"), 2);

    // A visible form cannot be made modal.
    ask->Show();
    EXPECT_THROW(ask->ShowModal(), EInvalidOperation);
}

TEST_F(WindowTest, MessageBoxesAndBeepsAreRecordedByTheScript) {
    TScriptedDialogs dialogs;
    dialogs.Answer(mrYes).Answer(mrCancel).Answer(mrOk, "typed");
    EXPECT_EQ(MessageDlg("Delete the file?", mtConfirmation, {mbYes, mbNo}, 12), mrYes);
    EXPECT_EQ(MessageBox(nullptr, "Stop?", "Lumora", MB_OKCANCEL | MB_ICONQUESTION), IDCANCEL);
    std::string value = "old";
    EXPECT_TRUE(InputQuery("Rename", "New name:", value));
    EXPECT_EQ(value, "typed");
    MessageBeep(48);
    Beep();

    const auto& r = dialogs.Requests();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].Caption, "Confirm");
    EXPECT_EQ(r[0].Text, "Delete the file?");
    EXPECT_EQ(r[0].Buttons, (TMsgDlgButtons{mbYes, mbNo}));
    EXPECT_EQ(r[0].HelpContext, 12);
    EXPECT_EQ(r[1].DlgType, mtConfirmation);
    EXPECT_EQ(r[1].Caption, "Lumora");
    EXPECT_EQ(r[2].Kind, dkInput);
    EXPECT_EQ(r[2].Value, "old");
    EXPECT_EQ(dialogs.BeepTypes(), (std::vector<UINT>{48, 0}));
    // With no answer left the dialog fails the test.
    EXPECT_THROW(ShowMessage("unexpected"), EInvalidOperation);
}

// ---- Closing ---------------------------------------------------------------------------------

TEST_F(WindowTest, CloseAsksAndThenHidesFreesOrDoesNothing) {
    struct Case {
        bool CanClose;
        TCloseAction Action;
        bool Visible;
        bool Freed;
    };
    const Case cases[] = {
        {false, caHide, true, false},
        {true, caNone, true, false},
        {true, caHide, false, false},
        {true, caFree, true, true},  // freed once the pending messages are handled
        {true, caMinimize, true, false},
    };
    for (const Case& c : cases) {
        auto* f = new TForm(nullptr);
        bool destroyed = false;
        f->OnDestroy = [&](TObject*) { destroyed = true; };
        f->OnCloseQuery = [&](TObject*, bool& CanClose) { CanClose = c.CanClose; };
        f->OnClose = [&](TObject*, TCloseAction& A) { A = c.Action; };
        uitest::ShowForm(f);
        f->Close();
        if (!destroyed) {
            EXPECT_EQ(f->GetVisible(), c.Visible) << int(c.Action);
        }
        uitest::ProcessEvents();  // Release frees once the pending messages are handled
        EXPECT_EQ(destroyed, c.Freed) << int(c.Action);
        if (c.Action == caMinimize) {
            EXPECT_EQ(f->GetWindowState(), wsMinimized);
        }
        if (!destroyed) f->Free();
    }
}

// ---- Application -----------------------------------------------------------------------------

TEST(Application, IdleWithDoneFalseRunsAgainBeforeWaiting) {
    uitest::Start();
    uitest::ProcessEvents();
    // A timer far away (far beyond any delay of a loaded machine): a loop that waited after a turn
    // answering Done false would meet it before the next turn.
    TTimer far(nullptr);
    far.SetInterval(20000);
    int timerFired = 0;
    far.OnTimer = [&](TObject*) { ++timerFired; };
    // The first two turns answer Done false; from the third on they answer Done true until a call
    // another thread queues a little later has run.
    std::atomic<int> woken{0};
    std::thread waker;
    int turns = 0;
    int firedByThirdTurn = -1;
    int wokenEarly = 0;  // turns after the third that came before the call
    bool sawCall = false;
    Application->OnIdle = [&](TObject*, bool& Done) {
        ++turns;
        // The turn that meets the call answers Done false again, so the loop ends without waiting.
        Done = turns >= 3 && !woken;
        if (turns == 3) {
            firedByThirdTurn = timerFired;
            waker = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                TThread::Queue(nullptr, [&] { ++woken; });
            });
        } else if (turns > 3) {
            if (woken) sawCall = true;
            else ++wokenEarly;
        }
    };
    const auto start = std::chrono::steady_clock::now();
    while (!sawCall && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) Application->HandleMessage();
    Application->OnIdle = nullptr;
    if (waker.joinable()) waker.join();
    // Done false: the next turn runs at once, before any waiting.
    EXPECT_EQ(firedByThirdTurn, 0);
    // Done true: the loop waits for a message before idling again. Until the call comes it idles
    // again only when something else woke it (a timer of the toolkit's, say), a few times at most;
    // a loop that did not wait would idle thousands of times meanwhile.
    EXPECT_TRUE(sawCall);
    EXPECT_LE(wokenEarly, 10);
    EXPECT_EQ(timerFired, 0);
}

TEST(Application, ExceptionsInEventsAreReportedNotThrown) {
    uitest::Start();
    std::vector<std::string> reported;
    Application->OnException = [&](TObject* Sender, Exception& E) { reported.push_back(E.Message); };
    auto* f = new TForm(nullptr);
    auto* p = new TProbe(f);
    p->SetParent(f);
    p->SetBounds(0, 0, 50, 50);
    p->OnClick = [](TObject*) { throw EConvertError("bad value"); };
    p->OnMouseDown = [](TObject*, TMouseButton, TShiftState, Integer, Integer) { throw EAbort("silent"); };
    uitest::ShowForm(f);
    uitest::Click(p, 5, 5);
    EXPECT_EQ(reported, (std::vector<std::string>{"bad value"}));
    // Posted messages and timers are guarded too.
    p->WindowProcHook = [](TMessage& M) {
        if (M.Msg == WM_APP + 5) throw Exception("posted");
        if (M.Msg == WM_TIMER) throw Exception("timer");
        return false;
    };
    PostMessage(p, WM_APP + 5, 0, 0);
    SetTimer(p, 1, 5);
    EXPECT_TRUE(uitest::WaitUntil([&] { return reported.size() >= 3; }))
        << "the posted message or the timer failed unseen";
    KillTimer(p, 1);
    reported.resize(3);  // the timer may have failed again meanwhile
    EXPECT_EQ(reported, (std::vector<std::string>{"bad value", "posted", "timer"}));
    Application->OnException = nullptr;
    f->Free();
}

TEST(ApplicationDeathTest, RunShowsTheMainFormAndEndsWhenItCloses) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Run ends the process's message loop for good: it runs in a child process.
    EXPECT_EXIT(
        {
            uitest::Start();
            TForm* main = nullptr;
            TForm* second = nullptr;
            Application->CreateForm(main);
            Application->CreateForm(second);
            bool shown = false;
            main->OnShow = [&](TObject*) { shown = true; };
            TTimer closer(nullptr);
            closer.SetInterval(20);
            closer.OnTimer = [&](TObject*) { main->Close(); };
            Application->Run();
            std::exit(Application->GetMainForm() == main && shown && !second->GetVisible() &&
                              Application->GetTerminated()
                          ? 0
                          : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Application, HelpGoesToTheStandIn) {
    uitest::Start();
    Application->SetHelpFile("lumora.hlp");
    std::string file;
    Integer context = 0;
    TApplication::HelpHandler = [&](const std::string& f, Integer c) {
        file = f;
        context = c;
        return true;
    };
    EXPECT_TRUE(Application->HelpContext(137));
    EXPECT_EQ(file, "lumora.hlp");
    EXPECT_EQ(context, 137);
    EXPECT_EQ(Application->GetLastHelpContext(), 137);
    TApplication::HelpHandler = nullptr;
}

// ---- Screen ----------------------------------------------------------------------------------

TEST(ScreenForms, FormsAreKeptInActivationOrderHiddenOnesIncluded) {
    uitest::Start();
    auto* a = new TForm(nullptr);
    auto* b = new TForm(nullptr);
    auto* c = new TForm(nullptr);
    a->SetName("A");
    b->SetName("B");
    c->SetName("C");
    uitest::ShowForm(a);
    uitest::ShowForm(b);
    uitest::ShowForm(c);
    a->SetFocus();
    c->Hide();
    auto order = [] {
        std::string s;
        for (int i = 0; i < Screen->GetFormCount(); ++i)
            if (Screen->GetForm(i)->GetName().size() == 1) s += Screen->GetForm(i)->GetName();
        return s;
    };
    EXPECT_EQ(order(), "ACB");
    EXPECT_EQ(Screen->GetActiveForm(), a);
    EXPECT_TRUE(a->GetActive());
    EXPECT_FALSE(b->GetActive());
    b->Free();
    EXPECT_EQ(order(), "AC");
    c->Free();
    a->Free();
    EXPECT_GT(Screen->GetWidth(), 0);
    EXPECT_EQ(Screen->GetPixelsPerInch(), 96);
    EXPECT_GE(Screen->GetMonitorCount(), 1);
    TRect wa = Screen->GetWorkAreaRect();
    EXPECT_GT(wa.Width(), 0);
}

// A form's destruction takes it off the screen's list first; an activation reported for it after
// that (while the forms it owns go) must not leave it the active form once it is freed.
TEST(ScreenForms, AFormThatLeftTheListNeverBecomesActive) {
    uitest::Start();
    auto* f = new TForm(nullptr);
    TCustomForm* before = Screen->GetActiveCustomForm();
    Screen->RemoveForm(f);
    Screen->FormActivated(f);
    EXPECT_EQ(Screen->GetActiveCustomForm(), before);
    Screen->AddForm(f);
    f->Free();
}

// A form freed while it is active, whose edit boxes pass the toolkit's focus on as their windows
// go: the screen keeps neither the form nor one of its controls as the active one.
TEST(ScreenForms, AFreedFormLeavesNoActiveFormOrControlBehind) {
    uitest::Start();
    for (int focused : {0, 1}) {
        SCOPED_TRACE(focused);
        auto* form = new TForm(nullptr);
        TEdit* edits[2];
        for (int i = 0; i < 2; ++i) {
            edits[i] = new TEdit(form);
            edits[i]->SetParent(form);
            edits[i]->SetBounds(10, 10 + 40 * i, 100, 24);
        }
        uitest::ShowForm(form);
        edits[focused]->SetFocus();
        uitest::ProcessEvents();
        ASSERT_EQ(Screen->GetActiveCustomForm(), form);
        ASSERT_EQ(Screen->GetActiveControl(), edits[focused]);
        form->Free();
        uitest::ProcessEvents();
        EXPECT_TRUE(Screen->GetActiveCustomForm() != form);
        EXPECT_TRUE(Screen->GetActiveControl() != edits[0] && Screen->GetActiveControl() != edits[1]);
    }
}

TEST_F(WindowTest, ActivationEventsAndShowingWithoutActivation) {
    Strings events;
    Form->OnActivate = [&](TObject*) { events.push_back("form activate"); };
    Form->OnDeactivate = [&](TObject*) { events.push_back("form deactivate"); };
    uitest::ShowForm(Form);
    auto* tool = new TForm(Form);
    tool->SetBorderStyle(bsToolWindow);
    tool->OnActivate = [&](TObject*) { events.push_back("tool activate"); };
    ShowWindow(tool, SW_SHOWNOACTIVATE);
    tool->SetVisible(true);
    uitest::ProcessEvents();
    EXPECT_EQ(Screen->GetActiveCustomForm(), Form);
    tool->SetFocus();
    EXPECT_EQ(events, (Strings{"form activate", "form deactivate", "tool activate"}));
}

// The window that hides hands the activation to the window in front: one that stays on top first
// (a floating palette excepted), else the one activated last; a modal form that ends hands it
// straight back to the window it was opened from.
TEST_F(WindowTest, AWindowThatHidesHandsTheActivationToTheWindowInFront) {
    Strings events;
    std::vector<TForm*> made{Form};
    auto form = [&](const std::string& Name, TFormStyle Style, TFormBorderStyle Border) {
        auto* f = new TForm(Form);
        made.push_back(f);
        f->SetName(Name);
        f->SetFormStyle(Style);
        f->SetBorderStyle(Border);
        f->SetBounds(40, 40, 160, 120);
        f->OnActivate = [&events, Name](TObject*) { events.push_back(Name); };
        uitest::ShowForm(f);
        return f;
    };
    Form->OnActivate = [&](TObject*) { events.push_back("main"); };
    uitest::ShowForm(Form);
    form("palette", fsStayOnTop, bsToolWindow);
    TForm* started = form("started", fsStayOnTop, bsDialog);
    Form->SetFocus();
    TForm* tip = form("tip", fsStayOnTop, bsDialog);
    ASSERT_EQ(Screen->GetActiveCustomForm(), tip);

    tip->Hide();
    EXPECT_EQ(Screen->GetActiveCustomForm(), started);
    started->Hide();
    EXPECT_EQ(Screen->GetActiveCustomForm(), Form);

    started->Show();
    Form->SetFocus();
    events.clear();
    TScriptedDialogs dialogs;
    auto* ask = new TAskForm(Form, &Log);
    dialogs.AnswerForm(mrOk, [](TCustomForm*) {});
    EXPECT_EQ(ask->ShowModal(), mrOk);
    EXPECT_EQ(events, (Strings{"main"}));
    EXPECT_EQ(Screen->GetActiveCustomForm(), Form);
    // The forms go after the test, and activate one another as they do.
    for (TForm* f : made) f->OnActivate = nullptr;
}

// A form shown while a modal form runs belongs to its work (a progress window with its Cancel): the
// modal form owns it, so it stands above it and takes clicks as the modal form does, and a dialog
// it opens comes from it; it gets its own owner back when it hides or the modal form ends. A form
// shown before stays shut out.
TEST_F(WindowTest, AFormShownWhileAModalFormRunsTakesInputAboveItUntilItHidesOrTheModalFormEnds) {
    uitest::ShowForm(Form);
    auto form = [&](const std::string& Name) {
        auto* f = new TForm(Form);
        f->SetName(Name);
        f->SetBounds(60, 60, 200, 120);
        return f;
    };
    TForm* before = form("before");
    uitest::ShowForm(before);
    Form->SetFocus();
    TForm* progress = form("progress");
    auto* cancel = new TButton(progress);
    cancel->SetParent(progress);
    cancel->SetBounds(10, 10, 80, 24);
    int cancels = 0;
    cancel->OnClick = [&](TObject*) { ++cancels; };
    TForm* passing = form("passing");
    TScriptedDialogs dialogs;
    auto* ask = new TAskForm(Form, &Log);
    dialogs.AnswerForm(mrOk, [&](TCustomForm* Modal) {
        using namespace lumora_detail;
        EXPECT_FALSE(AcceptsInput(Form));
        progress->Show();
        uitest::ProcessEvents();
        EXPECT_TRUE(AcceptsInput(progress));
        EXPECT_TRUE(AcceptsInput(cancel));
        EXPECT_FALSE(AcceptsInput(before));
        EXPECT_EQ(TWindowBackend::Owner(progress), Modal);
        uitest::Click(cancel, 40, 12);
        EXPECT_EQ(cancels, 1);
        progress->SetFocus();
        EXPECT_EQ(DialogOwner(), progress);
        passing->Show();
        passing->Hide();
        EXPECT_EQ(TWindowBackend::Owner(passing), nullptr);
        EXPECT_FALSE(AcceptsInput(passing));
    });
    EXPECT_EQ(ask->ShowModal(), mrOk);
    EXPECT_TRUE(progress->GetVisible());
    EXPECT_EQ(TWindowBackend::Owner(progress), nullptr);
    EXPECT_TRUE(lumora_detail::AcceptsInput(progress));
}

namespace {

// A form whose views take the keyboard at a press anywhere in them.
class TViewsPressForm : public TForm {
    LUMORA_CLASS(TViewsPressForm, TForm)
public:
    explicit TViewsPressForm(TComponent* AOwner) : TForm(AOwner) {}
    TWinControl* KeyboardForPress(TWinControl* Clicked) override {
        return View && (Clicked == View || View->ContainsControl(Clicked)) ? View : nullptr;
    }
    TWinControl* View = nullptr;
};

}  // namespace

// A press of any button in a control gives the keyboard where its form says, before the control
// hears of the press, also on a graphic control there (a label) or a control inside; elsewhere the
// keyboard stays where it is.
TEST_F(WindowTest, APressGivesTheKeyboardWhereTheFormSaysBeforeTheControlHearsOfIt) {
    auto* form = new TViewsPressForm(nullptr);
    form->SetBounds(100, 100, 400, 300);
    auto probe = [&](const std::string& Tag, TRect R, TWinControl* Parent) {
        auto* p = new TProbe(form, &Log, Tag);
        p->SetParent(Parent);
        p->SetBoundsRect(R);
        return p;
    };
    TProbe* view = probe("view", {10, 10, 210, 210}, form);
    TProbe* inner = probe("inner", {150, 150, 190, 190}, view);
    TProbe* other = probe("other", {250, 10, 350, 110}, form);
    auto* label = new TLabel(form);
    label->SetParent(view);
    label->SetBounds(10, 10, 100, 20);
    label->SetCaption("This picture could not be read.");
    form->View = view;
    uitest::ShowForm(form);
    struct Case {
        TControl* Control;
        TMouseButton Button;
    } cases[] = {{label, mbLeft}, {view, mbRight}, {inner, mbMiddle}, {view, mbLeft}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Control->GetName() + std::string(" ") + std::to_string(int(c.Button)));
        other->SetFocus();
        Log.clear();
        uitest::Click(c.Control, 5, 5, c.Button);
        EXPECT_EQ(GetFocus(), view);
        // The view had the keyboard before the control clicked heard of the press.
        const auto focused = std::find(Log.begin(), Log.end(), "view:setfocus");
        const auto pressed = std::find_if(
            Log.begin(), Log.end(), [](const std::string& S) { return S.find("mousedown") != std::string::npos; });
        EXPECT_NE(focused, Log.end());
        if (pressed != Log.end()) {
            EXPECT_LT(focused, pressed);
        }
    }
    uitest::Click(other, 5, 5);
    EXPECT_EQ(GetFocus(), view) << "a press outside the views moves no keyboard";
    form->Free();
}

// ---- Popups ----------------------------------------------------------------------------------

TEST_F(WindowTest, NonActivatingPopupsKeepTheFocusAndReportOutsideClicks) {
    auto* editor = AddProbe("editor", {10, 10, 110, 30});
    uitest::ShowForm(Form);
    editor->SetFocus();
    auto* list = new TCustomPopupWindow(Form);
    list->SetOwnerWindow(Form);
    list->SetBounds(0, 0, 120, 80);
    std::vector<TPoint> outside;
    list->OnOutsideClick = [&](TObject*, TPoint P) { outside.push_back(P); };
    int listClicks = 0;
    list->OnClick = [&](TObject*) { ++listClicks; };
    TPoint below = editor->ClientToScreen({0, 20});
    list->Popup(below);
    uitest::ProcessEvents();
    EXPECT_TRUE(list->IsPoppedUp());
    EXPECT_EQ(GetFocus(), editor);
    EXPECT_EQ(Screen->GetActiveCustomForm(), Form);

    uitest::Click(list, 5, 5);  // inside: no activation, no report
    EXPECT_EQ(listClicks, 1);
    EXPECT_EQ(GetFocus(), editor);
    EXPECT_TRUE(outside.empty());

    uitest::Click(Form, 300, 200);
    ASSERT_EQ(outside.size(), 1u);
    EXPECT_EQ(outside[0], Form->ClientToScreen({300, 200}));
    list->ClosePopup();
    EXPECT_FALSE(list->IsPoppedUp());
}

namespace {

// A popup whose right edge, bottom edge and corner (8 pixels) size it.
class TSizedPopup : public TCustomPopupWindow {
    LUMORA_CLASS(TSizedPopup, TCustomPopupWindow)
public:
    explicit TSizedPopup(TComponent* AOwner) : TCustomPopupWindow(AOwner) {}

protected:
    void WMNCHitTest(TMessage& Message) override {
        TCustomPopupWindow::WMNCHitTest(Message);
        const TPoint p = ScreenToClient(MessagePoint(Message));
        const bool right = p.X >= GetClientWidth() - 8, bottom = p.Y >= GetClientHeight() - 8;
        if (Message.Result == HTCLIENT && (right || bottom))
            Message.Result = right && bottom ? HTBOTTOMRIGHT : right ? HTRIGHT : HTBOTTOM;
    }
};

}  // namespace

TEST_F(WindowTest, PopupsSizeByTheMouseWhereTheyAnswerASizingEdge) {
    uitest::ShowForm(Form);
    auto* popup = new TSizedPopup(Form);
    popup->SetOwnerWindow(Form);
    popup->SetBounds(0, 0, 120, 80);
    popup->GetConstraints()->SetMinWidth(100);
    popup->GetConstraints()->SetMinHeight(60);
    int presses = 0;
    popup->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, Integer, Integer) { ++presses; };
    popup->Popup({200, 200});
    const Integer w = popup->GetClientWidth(), h = popup->GetClientHeight();
    struct Case {
        TPoint From, To;
        TPoint Size;
    } cases[] = {
        {{w - 2, h - 2}, {w + 28, h + 18}, {150, 100}},  // the corner: both ways
        {{w + 28, 10}, {w + 8, 40}, {130, 100}},         // the right edge: the width only
        {{10, h + 16}, {40, h - 100}, {130, 60}},        // the bottom edge, down to the minimum
    };
    for (const Case& c : cases) {
        uitest::MouseDown(popup, c.From.X, c.From.Y);
        uitest::MouseMove(popup, c.To.X, c.To.Y);
        uitest::MouseUp(popup, c.To.X, c.To.Y);
        EXPECT_EQ(TPoint(popup->GetWidth(), popup->GetHeight()), c.Size) << c.From.X << "," << c.From.Y;
    }
    EXPECT_EQ(presses, 0);
    // Elsewhere a press is the popup's own.
    uitest::Click(popup, 10, 10);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(popup->GetWidth(), 130);
    popup->ClosePopup();
}

TEST_F(WindowTest, ActivatingPopupsTakeTheKeyboardAndHearWhenTheyLoseIt) {
    auto* editor = AddProbe("editor", {10, 10, 110, 30});
    uitest::ShowForm(Form);
    editor->SetFocus();
    auto* calendar = new TCustomPopupWindow(Form);
    calendar->SetActivating(true);
    calendar->SetOwnerWindow(Form);
    calendar->SetBounds(0, 0, 150, 120);
    Strings keys;
    calendar->OnKeyDown = [&](TObject*, Word& Key, TShiftState) { keys.push_back(std::to_string(Key)); };
    bool deactivated = false;
    calendar->OnDeactivate = [&](TObject*) {
        deactivated = true;
        calendar->ClosePopup();
    };
    calendar->Popup({200, 200});
    EXPECT_EQ(GetFocus(), calendar);
    uitest::PressKeyOnFocus(VK_RIGHT);
    EXPECT_EQ(keys, (Strings{"39"}));
    Form->SetFocus();
    EXPECT_TRUE(deactivated);
    EXPECT_FALSE(calendar->IsPoppedUp());
    EXPECT_EQ(GetFocus(), editor);
}

// ---- Timers ----------------------------------------------------------------------------------

TEST(Timers, IntervalZeroNeverFiresAndWindowTimersSendWMTimer) {
    uitest::Start();
    TTimer zero(nullptr), ten(nullptr);
    zero.SetInterval(0);
    ten.SetInterval(10);
    int zeroFired = 0, tenFired = 0;
    zero.OnTimer = [&](TObject*) { ++zeroFired; };
    ten.OnTimer = [&](TObject*) {
        if (++tenFired == 3) ten.SetEnabled(false);
    };
    EXPECT_TRUE(uitest::WaitUntil([&] { return tenFired >= 3; }));
    uitest::Wait(50);  // a timer that went on would fire again meanwhile
    EXPECT_EQ(zeroFired, 0);
    EXPECT_EQ(tenFired, 3);

    auto* f = new TForm(nullptr);
    auto* p = new TProbe(f);
    p->SetParent(f);
    std::vector<WPARAM> ids;
    p->WindowProcHook = [&](TMessage& M) {
        if (M.Msg == WM_TIMER) {
            ids.push_back(M.WParam);
            KillTimer(p, M.WParam);  // one-shot
            return true;
        }
        return false;
    };
    EXPECT_EQ(SetTimer(p, 7, 5), 7u);
    EXPECT_EQ(SetTimer(p, 9, 15), 9u);
    EXPECT_TRUE(uitest::WaitUntil([&] { return ids.size() >= 2; }));
    uitest::Wait(30);  // one-shot: neither comes again
    EXPECT_EQ(ids, (std::vector<WPARAM>{7, 9}));
    EXPECT_FALSE(KillTimer(p, 7));
    SetTimer(p, 11, 5);
    f->Free();  // the window's timers go with it
    uitest::Wait(30);
}

// ---- The whole screen ------------------------------------------------------------------------

TEST_F(WindowTest, TheScreenCaptureStacksTheShownWindows) {
    Form->SetColor(clRed);
    uitest::ShowForm(Form);
    auto* over = new TForm(Form);
    over->SetColor(clBlue);
    over->SetBounds(300, 250, 200, 150);
    uitest::ShowForm(over);
    auto* onTop = new TForm(Form);
    onTop->SetFormStyle(fsStayOnTop);
    onTop->SetBorderStyle(bsNone);
    onTop->SetColor(clLime);
    onTop->SetBounds(480, 380, 40, 40);
    ShowWindow(onTop, SW_SHOWNOACTIVATE);
    onTop->SetVisible(true);
    uitest::ProcessEvents();

    // A client point of each form, and one where the blue form covers the red one.
    TPoint red = Form->ClientToScreen({20, 20}), covered = over->ClientToScreen({5, 5});
    TPoint lime = onTop->ClientToScreen({2, 2});
    TRect frame, redFrame;
    GetWindowRect(over, frame);
    GetWindowRect(Form, redFrame);
    uitest::TCapture screen = uitest::CaptureScreen();
    EXPECT_EQ(screen.Pixel(red.X, red.Y), clRed);
    EXPECT_EQ(screen.Pixel(covered.X, covered.Y), clBlue);
    EXPECT_EQ(screen.Pixel(lime.X, lime.Y), clLime);
    // The captions of the active form and of the other, and the desktop around the windows.
    EXPECT_EQ(screen.Pixel(frame.Left + 3, frame.Top + 3), TColor(ColorToRGB(clActiveCaption)));
    EXPECT_EQ(screen.Pixel(redFrame.Left + 3, redFrame.Top + 3), TColor(ColorToRGB(clInactiveCaption)));
    EXPECT_EQ(screen.Pixel(2, screen.Height - 2), TColor(ColorToRGB(clBackground)));

    // Activating the red form brings it over the blue one; the stay-on-top form stays above both.
    Form->SetFocus();
    uitest::ProcessEvents();
    screen = uitest::CaptureScreen();
    EXPECT_EQ(screen.Pixel(covered.X, covered.Y), clRed);
    EXPECT_EQ(screen.Pixel(lime.X, lime.Y), clLime);
    EXPECT_EQ(screen.Pixel(redFrame.Left + 3, redFrame.Top + 3), TColor(ColorToRGB(clActiveCaption)));
}

// ---- Size limits of top-level windows --------------------------------------------------------

namespace {

// A form that answers WM_GETMINMAXINFO with fixed tracking limits.
class TLimitedForm : public TForm {
    LUMORA_CLASS(TLimitedForm, TForm)
public:
    using TForm::TForm;
    TPoint MinTrack{200, 150};
    TPoint MaxTrack{400, 300};

    void Dispatch(TMessage& M) override {
        TForm::Dispatch(M);
        if (M.Msg != WM_GETMINMAXINFO) return;
        auto* info = reinterpret_cast<TMinMaxInfo*>(M.LParam);
        info->ptMinTrackSize = MinTrack;
        info->ptMaxTrackSize = MaxTrack;
    }
};

}  // namespace

TEST(WindowSizeLimits, TheUserSizesAWindowWithinWhatItAnswers) {
    uitest::Start();
    auto* f = new TLimitedForm(nullptr);
    f->SetBounds(20, 20, 300, 250);
    uitest::ShowForm(f);
    struct Case {
        Integer W, H, WantW, WantH;
    };
    for (Case c : {Case{100, 100, 200, 150}, Case{1000, 900, 400, 300}, Case{320, 260, 320, 260}}) {
        uitest::SizeWindowAsUser(f, c.W, c.H);
        EXPECT_EQ(f->GetWidth(), c.WantW) << c.W << "x" << c.H;
        EXPECT_EQ(f->GetHeight(), c.WantH) << c.W << "x" << c.H;
    }
    // The program's own sizes are kept even outside the limits.
    f->SetBounds(20, 20, 120, 90);
    uitest::ProcessEvents();
    EXPECT_EQ(f->GetWidth(), 120);
    EXPECT_EQ(f->GetHeight(), 90);
    f->Free();
}

TEST(WindowSizeLimits, WithoutAnAnswerTheSystemsSmallestTrackingSizeHolds) {
    uitest::Start();
    auto* f = new TForm(nullptr);
    f->SetBounds(20, 20, 300, 250);
    uitest::ShowForm(f);
    uitest::SizeWindowAsUser(f, 30, 10);
    EXPECT_EQ(f->GetWidth(), GetSystemMetrics(SM_CXMINTRACK));
    EXPECT_EQ(f->GetHeight(), GetSystemMetrics(SM_CYMINTRACK));
    f->Free();
}
