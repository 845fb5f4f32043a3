// Which window is active and has the keyboard, on a real X server with a window manager: the test
// program runs itself again on a virtual display (xvfb-run) under openbox, where xprop reads the
// window manager's active window and xdotool clicks and types. Skipped when those tools are
// missing (scripts/packages/viewer.txt and components.txt install them).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "app/tests/program_test.h"
#include "app/tests/program_x11.h"
#include "components/tests/x11_check.h"
#include "components/toolbar.h"
#include "dialogs/batch_conversion.h"
#include "dialogs/warning.h"
#include "framework/clipboard.h"
#include "framework/dialog_service.h"
#include "framework/edit_controls.h"
#include "framework/menus.h"
#include "framework/session_end.h"
#include "framework/std_controls.h"
#include "framework/system_metrics.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"
#include "framework/timer.h"
#include "framework/tree_view.h"
#include "framework/window_backend.h"

namespace {

using programx11::Decimal;
using programx11::HasKeyboard;
using programx11::KeyboardWindow;
using programx11::TUserScript;
using programx11::Viewable;

const char* const kStartChild = "LUMORA_ACTIVATION_START_X11_CHILD";
const char* const kActivationToolKeysChild = "LUMORA_ACTIVATION_TOOL_KEYS_X11_CHILD";
const char* const kDialogsChild = "LUMORA_ACTIVATION_DIALOGS_X11_CHILD";
const char* const kEscapeChild = "LUMORA_ACTIVATION_ESCAPE_X11_CHILD";
const char* const kStalledChild = "LUMORA_ACTIVATION_STALLED_X11_CHILD";
const char* const kDialogClickChild = "LUMORA_ACTIVATION_DIALOG_CLICK_X11_CHILD";
const char* const kTextBoxKeysChild = "LUMORA_ACTIVATION_TEXT_BOX_KEYS_X11_CHILD";
const char* const kListKeysChild = "LUMORA_ACTIVATION_LIST_KEYS_X11_CHILD";
const char* const kStartKeyboardChild = "LUMORA_ACTIVATION_START_KEYBOARD_X11_CHILD";

bool HaveTools(std::initializer_list<const char*> Tools, std::string& Missing) {
    for (const char* tool : Tools)
        if (!x11check::HaveTool(tool)) {
            Missing = tool;
            return false;
        }
    return true;
}

// Runs Suite's ChildOnTheDisplay as a child on a virtual display under openbox, with Variable set;
// skipped where a tool the checks use is not installed.
void RunUnderOpenbox(const char* Suite, const char* Variable) {
    std::string missing;
    if (!HaveTools({"xvfb-run", "xdotool", "xprop", "xwininfo", "convert"}, missing))
        GTEST_SKIP() << missing << " is not installed";
    x11check::RunChildOnDisplay(Suite, Variable, true);
}

using programx11::ActiveWindow;
using programx11::NameOf;
using programx11::Stacking;

// Runs the program's loop, idle turns included, for about Milliseconds while nobody touches
// anything, and answers how often the window manager's active window changed meanwhile.
int ActivationChangesWhileIdle(int Milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds);
    std::string last = ActiveWindow();
    int changes = 0;
    while (std::chrono::steady_clock::now() < end) {
        uitest::IdleTurns(1);
        uitest::Wait(20);
        const std::string now = ActiveWindow();
        if (now != last) ++changes;
        last = now;
    }
    return changes;
}

TCustomForm* FindForm(const std::string& ClassName) {
    for (int i = 0; i < Screen->GetCustomFormCount(); ++i)
        if (Screen->GetCustomForm(i)->ClassName() == ClassName) return Screen->GetCustomForm(i);
    return nullptr;
}

// The X window ids of the window manager's managed windows, bottom first, and what it knows of one.
std::string TransientFor(const std::string& Id) {
    return x11check::After(testtools::RunTool("xprop -id " + Id + " WM_TRANSIENT_FOR 2>&1").Output, "window id #");
}
// Where the X server shows the window with the frame the window manager drew around it.
TRect FramedRect(TWinControl* W) {
    const TRect r = x11check::ServerRect(W);
    const std::string out =
        testtools::RunTool("xprop -id " + x11check::WindowId(W) + " _NET_FRAME_EXTENTS 2>&1").Output;
    int left = 0, right = 0, top = 0, bottom = 0;
    const size_t at = out.find(" = ");
    if (at != std::string::npos) std::sscanf(out.c_str() + at + 3, "%d, %d, %d, %d", &left, &right, &top, &bottom);
    return {r.Left - left, r.Top - top, r.Right + right, r.Bottom + bottom};
}

// The window manager holds the window modal over the window Owner (an X window id).
void ExpectModalOver(const std::string& Id, const std::string& Owner) {
    const std::string& id = Id;
    EXPECT_NE(testtools::RunTool("xprop -id " + id + " _NET_WM_STATE 2>&1").Output.find("_NET_WM_STATE_MODAL"),
              std::string::npos)
        << NameOf(id);
    EXPECT_EQ(TransientFor(id), Owner) << NameOf(id);
}

// The names of the managed windows, bottom first.
std::string StackingNames() {
    std::string names;
    for (const std::string& id : Stacking()) names += (names.empty() ? "" : ", ") + NameOf(id);
    return names;
}

// The program on the virtual display (its loop and the keyboard, ProgramX11) with a folder of
// pictures.
class ActivationX11 : public ProgramX11 {
protected:
    // A folder of small pictures of these colours, listed by the program as a click in the tree
    // lists it, on a store where a first run has happened (without the start-up windows unless
    // asked for).
    void StartWithPictures(const std::vector<std::string>& Colours, bool GettingStarted = false) {
        const std::string folder = dir_ + "Pictures/";
        ASSERT_TRUE(ForceDirectories(folder));
        for (const std::string& c : Colours)
            ASSERT_EQ(testtools::RunTool("convert -size 80x60 xc:" + c + " '" + folder + c + ".png'").Status, 0);
        RunOnce();
        Store(MainSettingsKey, {{"ImageFormat", "*.png;#3#3#0#"},
                                {"TipsOnStart", "False"},
                                {"GetStarted", GettingStarted ? "True" : "False"}});
        StartListing(folder);
    }
    // The user clicks the file list and types Home: the check goes on once the program has taken
    // both. Home's release loads the file it leaves current: a click into the description while
    // that load still runs would stop it, to be made again when the description is left.
    static void ClickFileListAndTypeHome() {
        ClickTaken(frmMain->FileGrid);
        ASSERT_TRUE(RunUntil([&] { return HasKeyboard(frmMain); }));
        x11check::XDoTool("key Home");
        HandleSentKeys();
    }
};
class StartActivationX11 : public ActivationX11 {};
class StartKeyboardX11 : public ActivationX11 {};
class EscapeKeysX11 : public ActivationX11 {
protected:
    // Runs xdotool with Arguments while the program's loop goes on (a key held down meanwhile is
    // repeated by the X server), and creates the file Done once it has finished.
    static void XDoToolMeanwhile(const std::string& Arguments, const std::string& Done) {
        ASSERT_EQ(
            std::system(("(timeout 60 xdotool " + Arguments + "; touch '" + Done + "') >/dev/null 2>&1 &").c_str()), 0);
    }
};
// A click on the description window: its memo gets the keyboard, and letters typed then are the
// memo's, never the window's commands (A: everything but the viewer hidden; S: the slideshow).
class DescriptionClickX11 : public ActivationX11 {
protected:
    static void ExpectTheMemoTakesTheTyping() {
        TMemo* memo = frmMain->memDescription;
        EXPECT_TRUE(RunUntil([&] {
            return GetFocus() == memo && KeyboardWindow() == Decimal(frmMain->tbrDescription);
        })) << "focus on "
            << (GetFocus() ? GetFocus()->GetName() : "nothing") << " (" << KeyboardWindow() << ")";
        x11check::XDoTool("type --delay 40 'as'");
        EXPECT_TRUE(RunUntil([&] { return memo->GetText() == "as"; })) << memo->GetText();
        EXPECT_FALSE(frmMain->HideAll);
        EXPECT_FALSE(frmMain->State.SlideshowActive);
    }
};
class ToolWindowKeysX11 : public DescriptionClickX11 {};
class StalledActivationX11 : public DescriptionClickX11 {};
// A click on the window behind a dialog, where the dialog leaves it uncovered, and the
// moment a user takes to look at the screen after it; the dialog keeps the keyboard meanwhile.
class DialogClickX11 : public ActivationX11 {
protected:
    // Covered: where the dialog stands on the screen; Kept: the dialog has the keyboard.
    static void ClickBehind(TRect Covered, const std::string& Name, const std::function<bool()>& Kept) {
        Covered = {Covered.Left - 10, Covered.Top - 10, Covered.Right + 10, Covered.Bottom + 10};
        // The file list where the dialog leaves it uncovered, else any other part of the window.
        TControl* behind = nullptr;
        TPoint at{-1, -1};
        for (TControl* c : {static_cast<TControl*>(frmMain->FileGrid), static_cast<TControl*>(frmMain)})
            for (int y = 1; y < 10 && !behind; ++y)
                for (int x = 1; x < 10 && !behind; ++x) {
                    const TPoint p{c->GetClientWidth() * x / 10, c->GetClientHeight() * y / 10};
                    const TPoint screen = c->ClientToScreen(p);
                    if (!PtInRect(&Covered, screen)) std::tie(behind, at) = std::pair{c, p};
                }
        ASSERT_NE(behind, nullptr) << Name << " covers the window";
        x11check::Click(behind, at);
        EXPECT_LE(ActivationChangesWhileIdle(1500), 2) << NameOf(ActiveWindow());
        EXPECT_TRUE(RunUntil(Kept)) << Name << " lost the keyboard to " << NameOf(ActiveWindow());
    }
    static void ClickBehind(TCustomForm* Dialog) {
        ClickBehind(FramedRect(Dialog), Dialog->GetCaption(), [Dialog] { return HasKeyboard(Dialog); });
    }
    // A dialog of the toolkit's own (a question, a file dialog), known by its X window id: the user
    // first drags it towards the screen's lower right corner, out of the way (the Save dialog
    // covers the whole window); where the window manager's frame would add to it is counted in.
    static void ClickBehind(const std::string& Dialog) {
        std::string out;
        auto at = [&](const char* Label) { return std::atoi(x11check::After(out, Label).c_str()); };
        x11check::XDoTool("windowmove " + Dialog + " 500 400");
        EXPECT_TRUE(RunUntil([&] {
            out = testtools::RunTool("xdotool getwindowgeometry --shell " + Dialog + " 2>&1").Output;
            return at("\nX=") >= 450 && at("\nY=") >= 350;
        })) << out;
        const int x = at("\nX="), y = at("\nY=");
        const TRect covered{x - 30, y - 40, x + at("WIDTH=") + 30, y + at("HEIGHT=") + 30};
        const std::string decimal = std::to_string(std::stoul(Dialog, nullptr, 16));
        ClickBehind(covered, NameOf(Dialog), [&] { return ActiveWindow() == Dialog && KeyboardWindow() == decimal; });
    }
};
// Keys typed into the Description window's memo, one step after the other, and the text each
// leaves there.
class TextBoxKeysX11 : public DescriptionClickX11 {};
class ListKeysX11 : public DescriptionClickX11 {};
class DialogsAboveX11 : public ActivationX11 {
protected:
    // The window is the window manager's active window and stands above all the others.
    static void ExpectActiveOnTop(TWinControl* W) {
        const std::string id = x11check::WindowId(W);
        const std::vector<std::string> stack = Stacking();
        EXPECT_EQ(stack.empty() ? "" : stack.back(), id) << NameOf(stack.empty() ? "" : stack.back());
        EXPECT_EQ(ActiveWindow(), id);
    }
    // The names of the listed files in the list's order.
    static std::vector<std::string> ListOrder() {
        std::vector<std::string> names;
        for (Integer i = 0, n = frmMain->GridControl->PrepareAllList(); i < n; ++i) {
            TFileRecord rec;
            frmMain->GridControl->GetListFileRecord(i, rec);
            names.push_back(rec.Name);
        }
        return names;
    }
};

}  // namespace

TEST(StartActivationOnX11, TheStartUpWindowsNeverPassTheActivationBackAndForth) {
    RunUnderOpenbox("StartActivationX11", kStartChild);
}

// Runs on the virtual display under openbox only.
TEST_F(StartActivationX11, ChildOnTheDisplay) {
    if (!std::getenv(kStartChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    // Ten starts with the tip of the day and the getting-started form, as a new user has them: once
    // both are on the screen the active window stays put without input and is the one the program
    // counts active, and a click on the Close button of each (the one in front first) closes it.
    for (int start = 1; start <= 10; ++start) {
        SCOPED_TRACE("start " + IntToStr(start));
        Start();
        std::vector<std::pair<TCustomForm*, const char*>> forms{{FindForm("TdlgQuickTips"), "BitBtn1"},
                                                                {FindForm("Tdlggettingstarted_LM"), "btnClose"}};
        for (const auto& [form, closeName] : forms) ASSERT_NE(form, nullptr) << closeName;
        ASSERT_TRUE(RunUntil([&] { return Viewable(forms[0].first) && Viewable(forms[1].first); }));
        EXPECT_LE(ActivationChangesWhileIdle(5000), 1);
        TWinControl* active = GetActiveWindow();
        EXPECT_EQ(active ? x11check::WindowId(active) : "(none)", ActiveWindow()) << NameOf(ActiveWindow());
        while (!forms.empty()) {
            const std::vector<std::string> stack = Stacking();
            auto height = [&](TCustomForm* F) {
                return std::find(stack.begin(), stack.end(), x11check::WindowId(F)) - stack.begin();
            };
            auto front = std::max_element(forms.begin(), forms.end(), [&](const auto& A, const auto& B) {
                return height(A.first) < height(B.first);
            });
            const std::string name = front->first->ClassName();
            x11check::ClickMiddle(dynamic_cast<TControl*>(front->first->FindComponent(front->second)));
            forms.erase(front);
            EXPECT_TRUE(RunUntil([&] { return !FindForm(name); }))
                << name << " is still open; windows bottom first: " << StackingNames();
        }
        Close();
        ASSERT_TRUE(quit_);
        FreeProgramForms();
        if (HasFailure()) break;
    }
}

TEST(StartKeyboardOnX11, TheStartUpWindowOnTopHasTheKeyboardUnderEitherWindowManager) {
    std::string missing;
    if (!HaveTools({"xvfb-run", "xdotool", "xprop", "xwininfo"}, missing))
        GTEST_SKIP() << missing << " is not installed";
    for (x11check::TManager manager : {x11check::TManager::Xfwm4, x11check::TManager::Openbox}) {
        SCOPED_TRACE(manager == x11check::TManager::Openbox ? "openbox" : "xfwm4");
        x11check::RunChildUnder(manager, "StartKeyboardX11", kStartKeyboardChild);
    }
}

// Runs on the virtual display under a window manager only.
TEST_F(StartKeyboardX11, ChildOnTheDisplay) {
    if (!std::getenv(kStartKeyboardChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    // Starts with the tip of the day and the getting-started form, as a new user has them: once
    // both are on the screen, the one on top is the window manager's active window and has the
    // keyboard, and the program counts it active; so is the window on top once each is closed.
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + IntToStr(start));
        Start();
        TCustomForm* tips = FindForm("TdlgQuickTips");
        TCustomForm* started = FindForm("Tdlggettingstarted_LM");
        ASSERT_NE(tips, nullptr);
        ASSERT_NE(started, nullptr);
        ASSERT_TRUE(RunUntil([&] { return Viewable(tips) && Viewable(started); }));
        EXPECT_LE(ActivationChangesWhileIdle(3000), 1);
        const std::vector<std::string> stack = Stacking();
        auto height = [&](TCustomForm* F) {
            return std::find(stack.begin(), stack.end(), x11check::WindowId(F)) - stack.begin();
        };
        TCustomForm* top = height(tips) > height(started) ? tips : started;
        TCustomForm* under = top == tips ? started : tips;
        auto expectKeyboard = [&](TWinControl* W, const std::string& Name) {
            EXPECT_TRUE(RunUntil([&] { return ActiveWindow() == x11check::WindowId(W) && HasKeyboard(W); }))
                << Name << " should have the keyboard; the window manager's active window is "
                << NameOf(ActiveWindow()) << ", the keyboard's " << KeyboardWindow()
                << "; windows bottom first: " << StackingNames();
        };
        expectKeyboard(top, top->ClassName());
        // Closed with its Close button, each hands the keyboard to the window that then stands on
        // top: the other start-up window (it stays on top), then the main window.
        for (TCustomForm* closing : {top, under}) {
            const std::string name = closing->ClassName();
            x11check::ClickMiddle(
                dynamic_cast<TControl*>(closing->FindComponent(closing == tips ? "BitBtn1" : "btnClose")));
            ASSERT_TRUE(RunUntil([&] { return !FindForm(name) || !Viewable(closing); })) << name << " stays open";
            TCustomForm* next = closing == top ? under : frmMain;
            expectKeyboard(next, next->ClassName());
            EXPECT_LE(ActivationChangesWhileIdle(1500), 0) << NameOf(ActiveWindow());
        }
        Close();
        ASSERT_TRUE(quit_);
        FreeProgramForms();
        if (HasFailure()) break;
    }
}

TEST(ToolWindowKeysOnX11, AClickAnywhereOnTheDescriptionWindowGivesItTheKeyboard) {
    RunUnderOpenbox("ToolWindowKeysX11", kActivationToolKeysChild);
}

// Runs on the virtual display under openbox only.
TEST_F(ToolWindowKeysX11, ChildOnTheDisplay) {
    if (!std::getenv(kActivationToolKeysChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    StartWithPictures({"red", "green"});
    TCustomToolWindowX* description = frmMain->tbrDescription;
    TCustomToolWindowX* quickMove = frmMain->tbrquickmove;
    TMemo* memo = frmMain->memDescription;
    ASSERT_TRUE(RunUntil([&] { return Viewable(description) && Viewable(quickMove); }));

    // Where the user clicks once the window manager shows the tool window there (its frame, if it
    // drew one, included): the caption's centre and left part, the left border, and the top row
    // of its first control; with the main window as it is and maximised beneath the tool windows.
    auto places = [](TCustomToolWindowX* Bar, TControl* Inside) {
        const TRect r = FramedRect(Bar);
        const TPoint client = Bar->ClientToScreen({0, 0});
        const Integer frame = client.X - r.Left;
        const Integer caption = (r.Top + frame + client.Y) / 2;
        return std::vector<std::pair<std::string, TPoint>>{
            {"the caption's centre", {r.Left + r.Width() / 2, caption}},
            {"the caption's left part", {r.Left + r.Width() / 3, r.Top + frame + 1}},
            {"the left border", {r.Left + 1, r.Top + r.Height() / 2}},
            {"the top row of " + Inside->GetName(), Inside->ClientToScreen({Inside->GetWidth() / 2, 2})},
        };
    };
    for (TWindowState state : {wsNormal, wsMaximized}) {
        frmMain->SetWindowState(state);
        ASSERT_TRUE(RunUntil([&] { return (x11check::ServerRect(frmMain).Width() > 1000) == (state == wsMaximized); }));
        for (TCustomToolWindowX* bar : {description, quickMove}) {
            TControl* first = bar == description ? static_cast<TControl*>(memo) : frmMain->trvQuickMove;
            for (const auto& place : places(bar, first)) {
                const std::string& where = place.first;
                const TPoint at = place.second;
                SCOPED_TRACE(bar->GetCaption() + ", " + where + (state == wsMaximized ? ", maximised" : ""));
                // The keyboard is with the main window first.
                x11check::ClickMiddle(frmMain->FileGrid);
                ASSERT_TRUE(RunUntil([&] { return HasKeyboard(frmMain); }));
                memo->SetText("");
                ASSERT_TRUE(x11check::PointAt(x11check::WindowId(bar), [&] { return at; }));
                x11check::XDoTool("click 1");
                if (bar == description) {
                    ExpectTheMemoTakesTheTyping();
                } else {
                    EXPECT_TRUE(RunUntil([&] {
                        return GetFocus() && bar->ContainsControl(GetFocus()) && KeyboardWindow() == Decimal(bar);
                    })) << "focus on "
                        << (GetFocus() ? GetFocus()->GetName() : "nothing") << " (" << KeyboardWindow() << ")";
                    // The letters reach the program (the last one's release is seen) and run nothing.
                    bool typed = false;
                    Application->OnMessage = [&](TMsg& Msg, bool&) {
                        if (Msg.message == WM_KEYUP && Msg.wParam == 'S') typed = true;
                    };
                    x11check::XDoTool("type --delay 40 'as'");
                    EXPECT_TRUE(RunUntil([&] { return typed; }));
                    Application->OnMessage = nullptr;
                    EXPECT_FALSE(frmMain->HideAll);
                    EXPECT_FALSE(frmMain->State.SlideshowActive);
                }
                if (frmMain->HideAll) frmMain->SetHideAll(false);
                if (frmMain->State.SlideshowActive) frmMain->ActivateSlideshow(0);
            }
        }
    }
    memo->SetText("");
    Close();
}

TEST(StalledActivationOnX11, AClickOnTheDescriptionWindowWhileTheProgramLagsKeepsTheKeyboardThere) {
    RunUnderOpenbox("StalledActivationX11", kStalledChild);
}

// Runs on the virtual display under openbox only.
TEST_F(StalledActivationX11, ChildOnTheDisplay) {
    if (!std::getenv(kStalledChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    StartWithPictures({"red", "green"}, true);
    TCustomForm* started = FindForm("Tdlggettingstarted_LM");
    ASSERT_NE(started, nullptr);
    TCustomToolWindowX* bar = frmMain->tbrDescription;
    TMemo* memo = frmMain->memDescription;
    ASSERT_TRUE(RunUntil([&] { return Viewable(started) && Viewable(bar); }));
    x11check::Click(frmMain->FileGrid);
    ASSERT_TRUE(RunUntil([&] { return HasKeyboard(frmMain); }));
    const TPoint middle{memo->GetClientWidth() / 2, memo->GetClientHeight() / 2};
    ASSERT_TRUE(x11check::PointAt(x11check::TopLevelId(memo), [&] { return memo->ClientToScreen(middle); }));

    // Two requests in a row: the window manager's answer to the first comes while the second's is
    // still to come, and is passed over; then the user clicks the memo, and the program stalls a
    // moment right after taking the press, as on a loaded machine, while the window system's
    // answers wait.
    bool stalled = false;
    Application->OnMessage = [&](TMsg& Msg, bool&) {
        if (Msg.message != WM_LBUTTONDOWN || stalled) return;
        stalled = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    };
    started->SetFocus();
    frmMain->SetFocus();
    ASSERT_TRUE(RunUntil([&] { return HasKeyboard(frmMain); }));
    x11check::XDoTool("click 1");
    ASSERT_TRUE(RunUntil([&] { return stalled; }));
    Application->OnMessage = nullptr;
    // The memo keeps the keyboard: the window the window manager had active before the click is
    // not taken for its answer.
    ExpectTheMemoTakesTheTyping();
    memo->SetText("");
    Close();
}

TEST(DialogsAboveOnX11, EachDialogStandsAboveItsWindowHasTheKeyboardAndGivesItBack) {
    RunUnderOpenbox("DialogsAboveX11", kDialogsChild);
}

// Runs on the virtual display under openbox only.
TEST_F(DialogsAboveX11, ChildOnTheDisplay) {
    if (!std::getenv(kDialogsChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    StartWithPictures({"red", "green", "blue", "yellow"}, true);
    ASSERT_TRUE(CopyFileVerified(std::string(std::getenv("LUMORA_TEST_SOURCE_DIR")) + "/app/data/Warning.res",
                                 program_ + "Warning.res"));
    // The hints met on the way stay away, but for the full-screen one and the one raised below.
    for (bool& visible : frmMain->Settings.WarningVisible) visible = false;
    frmMain->Settings.WarningVisible[18] = true;
    frmMain->Settings.WarningVisible[15] = true;
    TCustomForm* started = FindForm("Tdlggettingstarted_LM");
    ASSERT_NE(started, nullptr);
    ASSERT_TRUE(RunUntil([&] { return Viewable(started); }));
    const std::vector<std::string> files = ListOrder();
    ASSERT_EQ(files.size(), 4u);
    TDialogService* scripted = SetDialogService(nullptr);
    const std::string mainId = x11check::WindowId(frmMain);

    // Esc asks whether to reset the view settings: the question stands above Getting Started,
    // has the keyboard (Esc answers No) and gives it back to the window.
    ClickTaken(frmMain->FileGrid);
    ASSERT_TRUE(RunUntil([&] { return HasKeyboard(frmMain); }));
    {
        TUserScript user({{"the question shows",
                           [&] { return Application->ModalLevel() > 0 && NameOf(ActiveWindow()) == "Confirm"; },
                           [&] {
                               const std::string question = ActiveWindow();
                               const std::vector<std::string> stack = Stacking();
                               EXPECT_EQ(stack.back(), question) << NameOf(stack.back());
                               EXPECT_EQ(TransientFor(question), mainId);
                               x11check::XDoTool("key Escape");
                           }}});
        x11check::XDoTool("key Escape");
        EXPECT_TRUE(RunUntil([&] { return user.Done() && Application->ModalLevel() == 0; })) << user.Waiting();
    }
    EXPECT_TRUE(RunUntil([&] { return HasKeyboard(frmMain); }));
    // Getting Started stands above the window again.
    EXPECT_TRUE(RunUntil([&] { return Stacking().back() == x11check::WindowId(started); }));
    x11check::ClickMiddle(dynamic_cast<TControl*>(started->FindComponent("btnClose")));
    ASSERT_TRUE(RunUntil([&] { return !FindForm("Tdlggettingstarted_LM"); }));

    // The maximized window showing the viewer only (A): the Copy Files dialog (C) stands above it.
    frmMain->SetWindowState(wsMaximized);
    ClickTaken(frmMain->FileGrid);
    ASSERT_TRUE(RunUntil([&] { return HasKeyboard(frmMain); }));
    x11check::XDoTool("key a");
    ASSERT_TRUE(RunUntil([&] { return frmMain->HideAll && HasKeyboard(frmMain); }));
    {
        TUserScript user({{"Copy Files shows",
                           [&] {
                               TCustomForm* copy = FindForm("TdlgMove");
                               return copy && Viewable(copy) && ActiveWindow() == x11check::WindowId(copy);
                           },
                           [&] {
                               TCustomForm* copy = FindForm("TdlgMove");
                               EXPECT_EQ(copy->GetCaption(), "Copy Files");
                               EXPECT_EQ(TransientFor(x11check::WindowId(copy)), mainId);
                               ExpectActiveOnTop(copy);
                               x11check::XDoTool("key Escape");
                           }}});
        x11check::XDoTool("key c");
        EXPECT_TRUE(RunUntil([&] { return user.Done() && Application->ModalLevel() == 0; })) << user.Waiting();
    }
    EXPECT_TRUE(RunUntil([&] { return HasKeyboard(frmMain); }));
    x11check::XDoTool("key a");
    ASSERT_TRUE(RunUntil([&] { return !frmMain->HideAll && !frmMain->FullScreen; }));
    frmMain->SetWindowState(wsNormal);

    // Full screen (F11) with its hint, closed by a click, and Esc back to the window: the keys
    // move through the files without a click in the list.
    ClickFileListAndTypeHome();
    ASSERT_TRUE(RunUntil([&] { return frmMain->CurrentFile.Name == files[0]; }));
    {
        TUserScript user({{"the hint shows",
                           [&] {
                               auto* hint = dynamic_cast<TdlgWarning*>(lumora_detail::ModalForm());
                               return hint && Viewable(hint) && ActiveWindow() == x11check::WindowId(hint);
                           },
                           [&] {
                               auto* hint = dynamic_cast<TdlgWarning*>(lumora_detail::ModalForm());
                               EXPECT_EQ(TransientFor(x11check::WindowId(hint)), mainId);
                               ExpectActiveOnTop(hint);
                               x11check::ClickMiddle(hint->btnok);
                           }}});
        x11check::XDoTool("key F11");
        EXPECT_TRUE(RunUntil([&] { return user.Done() && Application->ModalLevel() == 0 && frmMain->FullScreen; }))
            << user.Waiting();
    }
    EXPECT_TRUE(RunUntil([&] { return HasKeyboard(frmMain); }));
    x11check::XDoTool("key Escape");
    ASSERT_TRUE(RunUntil([&] { return !frmMain->FullScreen; }));
    const std::pair<const char*, size_t> keys[] = {{"Right", 1}, {"Down", 2}, {"End", 3}, {"Left", 2},
                                                   {"Up", 1},    {"Home", 0}, {"Next", 3}};
    for (const auto& step : keys) {
        const char* key = step.first;
        const size_t index = step.second;
        x11check::XDoTool(std::string("key ") + key);
        EXPECT_TRUE(RunUntil([&] { return frmMain->CurrentFile.Name == files[index]; }))
            << key << ": " << frmMain->CurrentFile.Name;
    }

    // A hint raised while Batch Conversion is open stands above it and takes a click; then the
    // dialog has the keyboard again (Esc closes it), and then the window.
    {
        TdlgBatchConversion* batch = nullptr;
        TUserScript user({{"Batch Conversion shows",
                           [&] {
                               batch = dynamic_cast<TdlgBatchConversion*>(lumora_detail::ModalForm());
                               return batch && Viewable(batch) && HasKeyboard(batch);
                           },
                           [&] {
                               x11check::ClickMiddle(batch->rdbAddPrefix);
                               uitest::RunLater(300, [] { frmMain->showwarning(15, false, true, 0); });
                           }},
                          {"the hint shows",
                           [&] {
                               auto* hint = dynamic_cast<TdlgWarning*>(lumora_detail::ModalForm());
                               return hint && Viewable(hint);
                           },
                           [&] {
                               auto* hint = dynamic_cast<TdlgWarning*>(lumora_detail::ModalForm());
                               EXPECT_EQ(TransientFor(x11check::WindowId(hint)), x11check::WindowId(batch));
                               const std::vector<std::string> stack = Stacking();
                               EXPECT_EQ(stack.back(), x11check::WindowId(hint)) << NameOf(stack.back());
                               x11check::ClickMiddle(hint->btnok);
                           }},
                          {"the dialog has the keyboard again",
                           [&] { return lumora_detail::ModalForm() == batch && HasKeyboard(batch); },
                           [&] { x11check::XDoTool("key Escape"); }}});
        uitest::WhenMenuOpens([] { uitest::ChooseMenuItem("Batch Conversion.."); });
        std::string image;
        for (const uitest::TShownMenuItem& top : uitest::MenuBarItems(frmMain))
            if (StripHotkey(top.Caption) == "Image") image = top.Caption;
        uitest::ClickMenuBar(frmMain, image);
        EXPECT_TRUE(RunUntil([&] { return user.Done() && Application->ModalLevel() == 0; })) << user.Waiting();
        uitest::WhenMenuOpens(nullptr);
    }
    EXPECT_TRUE(RunUntil([&] { return HasKeyboard(frmMain); }));

    SetDialogService(scripted);
    Close();
}

TEST(EscapeKeysOnX11, AKeyThatClosesADialogRunsNothingElseAndNoQuestionComesByItself) {
    RunUnderOpenbox("EscapeKeysX11", kEscapeChild);
}

// Runs on the virtual display under openbox only.
TEST_F(EscapeKeysX11, ChildOnTheDisplay) {
    if (!std::getenv(kEscapeChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    // A first run with its questions, shown as they are, and a picture in the folder it lists.
    ASSERT_EQ(testtools::RunTool("convert -size 80x60 xc:red '" + home_ + "red.png'").Status, 0);
    FormatServices().OfferDesktopSetup = true;
    TDialogService* scripted = SetDialogService(nullptr);
    // Every dialog and question that opens; one nobody expects is cancelled, so that it cannot
    // wait for an answer for ever.
    int opened = 0;
    bool questionsExpected = true;
    Application->OnModalBegin = [&](TObject*) { ++opened; };
    TTimer watch(nullptr);
    watch.SetInterval(100);
    watch.OnTimer = [&](TObject*) {
        if (!questionsExpected && Application->ModalLevel() > 0 && !lumora_detail::ModalForm()) CancelOpenDialogs();
    };
    watch.SetEnabled(true);
    const std::string released = dir_ + "released", answered = dir_ + "answered";

    // No (Alt+N) to the Send To question; Esc, held down a while, to Choose Formats.
    {
        TUserScript user({{"the Send To question shows",
                           [&] { return Application->ModalLevel() > 0 && NameOf(ActiveWindow()) == "Confirm"; },
                           [&] { x11check::XDoTool("key alt+n"); }},
                          {"Choose Formats shows",
                           [&] {
                               TCustomForm* formats = lumora_detail::ModalForm();
                               return formats && formats->GetCaption() == "Choose Formats" && HasKeyboard(formats);
                           },
                           [&] {
                               opened = 0;
                               questionsExpected = false;
                               XDoToolMeanwhile("keydown Escape sleep 3 keyup Escape", released);
                           }}});
        Start();
        ASSERT_TRUE(RunUntil([&] { return user.Done(); })) << user.Waiting();
    }
    TCustomForm* tips = FindForm("TdlgQuickTips");
    TCustomForm* started = FindForm("Tdlggettingstarted_LM");
    ASSERT_NE(tips, nullptr);
    ASSERT_NE(started, nullptr);
    ASSERT_TRUE(RunUntil([&] { return Viewable(tips) && Viewable(started); }));
    // While the key is still down and after, nothing moves.
    EXPECT_LE(ActivationChangesWhileIdle(2500), 1);
    ASSERT_TRUE(RunUntil([&] { return FileExists(released); }));
    HandleSentKeys();
    EXPECT_EQ(opened, 0) << "a question or dialog opened after Choose Formats closed";

    // Esc closes the tip of the day and the getting-started form, each with the keyboard, and then
    // the window has it.
    for (const char* name : {"TdlgQuickTips", "Tdlggettingstarted_LM"}) {
        SCOPED_TRACE(name);
        TCustomForm* form = FindForm(name);
        ASSERT_NE(form, nullptr);
        x11check::XDoTool("windowactivate --sync " + x11check::WindowId(form));
        ASSERT_TRUE(RunUntil([&] { return HasKeyboard(form); }));
        x11check::XDoTool("key Escape");
        EXPECT_TRUE(RunUntil([&] { return !FindForm(name); }));
        HandleSentKeys();
        EXPECT_EQ(opened, 0);
    }
    EXPECT_TRUE(RunUntil([&] { return HasKeyboard(frmMain); }));

    // Esc held down in the window asks once whether to reset the view settings: the question stays
    // above the window until it is answered, No with Alt let go before N, whose release then opens
    // no viewer window (N) in the window.
    ASSERT_TRUE(RunUntil([&] { return frmMain->CurrentFile.Name == "red.png"; })) << frmMain->CurrentFile.Name;
    ClickTaken(frmMain->FileGrid);
    ASSERT_TRUE(RunUntil([&] { return HasKeyboard(frmMain); }));
    questionsExpected = true;
    opened = 0;
    {
        const std::string mainId = x11check::WindowId(frmMain);
        DeleteFile(released);
        TUserScript user({{"the question shows",
                           [&] { return Application->ModalLevel() > 0 && NameOf(ActiveWindow()) == "Confirm"; },
                           [&] {
                               const std::string question = ActiveWindow();
                               EXPECT_EQ(Stacking().back(), question) << NameOf(Stacking().back());
                               EXPECT_EQ(TransientFor(question), mainId);
                           }},
                          {"the key is let go", [&] { return FileExists(released); },
                           [&] {
                               EXPECT_EQ(NameOf(ActiveWindow()), "Confirm");
                               XDoToolMeanwhile("keydown alt keydown n sleep 0.3 keyup alt sleep 0.3 keyup n",
                                                answered);
                           }}});
        XDoToolMeanwhile("keydown Escape sleep 1.5 keyup Escape", released);
        EXPECT_TRUE(RunUntil([&] { return user.Done() && FileExists(answered) && Application->ModalLevel() == 0; }))
            << user.Waiting();
    }
    HandleSentKeys();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(FindForm("TfrmNewWindow"), nullptr);
    EXPECT_TRUE(RunUntil([&] { return HasKeyboard(frmMain); }));

    // Esc held down in the Options dialog closes it and does nothing more.
    questionsExpected = false;
    opened = 0;
    {
        DeleteFile(released);
        TUserScript user({{"Options shows",
                           [&] {
                               TCustomForm* options = lumora_detail::ModalForm();
                               return options && options->GetCaption() == "Options" && HasKeyboard(options);
                           },
                           [&] { XDoToolMeanwhile("keydown Escape sleep 1.5 keyup Escape", released); }}});
        uitest::WhenMenuOpens([] { uitest::ChooseMenuItem("Options.."); });
        std::string file;
        for (const uitest::TShownMenuItem& top : uitest::MenuBarItems(frmMain))
            if (Trim(StripHotkey(top.Caption)) == "File") file = top.Caption;
        uitest::ClickMenuBar(frmMain, file);
        EXPECT_TRUE(RunUntil([&] { return user.Done() && FileExists(released) && Application->ModalLevel() == 0; }))
            << user.Waiting();
        uitest::WhenMenuOpens(nullptr);
    }
    HandleSentKeys();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(RunUntil([&] { return HasKeyboard(frmMain); }));

    watch.SetEnabled(false);
    Application->OnModalBegin = nullptr;
    SetDialogService(scripted);
    Close();
}

TEST(DialogClickOnX11, AClickOnTheWindowBehindADialogLeavesTheDialogTheKeyboard) {
    RunUnderOpenbox("DialogClickX11", kDialogClickChild);
}

// Runs on the virtual display under openbox only.
TEST_F(DialogClickX11, ChildOnTheDisplay) {
    if (!std::getenv(kDialogClickChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    StartWithPictures({"red", "green"});
    ASSERT_TRUE(CopyFileVerified(std::string(std::getenv("LUMORA_TEST_SOURCE_DIR")) + "/app/data/Warning.res",
                                 program_ + "Warning.res"));
    // The hint on renaming files, and no other.
    for (bool& visible : frmMain->Settings.WarningVisible) visible = false;
    frmMain->Settings.WarningVisible[2] = true;
    TDialogService* scripted = SetDialogService(nullptr);
    // A dialog the keys never reach is cancelled after a while, so that it cannot hold the check.
    TTimer guard(nullptr);
    programx11::AnswerForgottenDialogs(guard, 120000, mrCancel);
    guard.OnTimer = [answer = guard.OnTimer](TObject* Sender) {
        answer(Sender);
        CancelOpenDialogs();
    };
    const std::string mainId = x11check::WindowId(frmMain);
    ClickFileListAndTypeHome();
    ASSERT_TRUE(RunUntil([&] { return !frmMain->CurrentFile.Name.empty(); }));
    const std::string old = frmMain->CurrentFile.FullName;

    // F2: "Information: Renaming Files"; Escape closes it after a click behind it. Then Rename File,
    // clicked behind too, takes the new name typed and Return.
    TCustomForm* rename = nullptr;
    TUserScript user({{"the hint shows",
                       [&] {
                           auto* hint = dynamic_cast<TdlgWarning*>(lumora_detail::ModalForm());
                           return hint && Viewable(hint) && HasKeyboard(hint);
                       },
                       [&] {
                           TCustomForm* hint = lumora_detail::ModalForm();
                           EXPECT_EQ(hint->GetCaption(), "Information: Renaming Files");
                           ExpectModalOver(x11check::WindowId(hint), mainId);
                           ClickBehind(hint);
                           x11check::XDoTool("key Escape");
                       }},
                      {"Rename File shows",
                       [&] {
                           rename = FindForm("TdlgRename");
                           return rename && lumora_detail::ModalForm() == rename && Viewable(rename) &&
                                  HasKeyboard(rename);
                       },
                       [&] {
                           ExpectModalOver(x11check::WindowId(rename), mainId);
                           ClickBehind(rename);
                           x11check::XDoTool("type --delay 40 renamed");
                           x11check::XDoTool("key Return");
                       }}});
    x11check::XDoTool("key F2");
    EXPECT_TRUE(RunUntil([&] { return user.Done() && Application->ModalLevel() == 0; })) << user.Waiting();
    EXPECT_TRUE(RunUntil([&] { return FileExists(ExtractFilePath(old) + "renamed.png"); })) << old;
    EXPECT_FALSE(FileExists(old));
    EXPECT_TRUE(RunUntil([&] { return HasKeyboard(frmMain); }));

    // A question: Escape asks whether to reset the view settings; after a click behind it, Escape
    // answers No.
    {
        TUserScript user({{"the question shows",
                           [&] { return Application->ModalLevel() > 0 && NameOf(ActiveWindow()) == "Confirm"; },
                           [&] {
                               const std::string question = ActiveWindow();
                               ExpectModalOver(question, mainId);
                               ClickBehind(question);
                               x11check::XDoTool("key Escape");
                           }}});
        x11check::XDoTool("key Escape");
        EXPECT_TRUE(RunUntil([&] { return user.Done() && Application->ModalLevel() == 0; })) << user.Waiting();
    }
    EXPECT_TRUE(RunUntil([&] { return HasKeyboard(frmMain); }));

    // The other modal dialogs keep the keyboard the same way: the Options dialog and the Save
    // dialog of the picture shown, each closed by Escape after the click behind it.
    std::string file;
    for (const uitest::TShownMenuItem& top : uitest::MenuBarItems(frmMain))
        if (Trim(StripHotkey(top.Caption)) == "File") file = top.Caption;
    for (const char* item : {"Options..", "Save as.."}) {
        SCOPED_TRACE(item);
        std::string dialog;
        TUserScript user({{"the dialog shows",
                           [&] {
                               if (Application->ModalLevel() == 0) return false;
                               dialog = ActiveWindow();
                               return !dialog.empty() && dialog != mainId && Viewable(dialog);
                           },
                           [&] {
                               ExpectModalOver(dialog, mainId);
                               ClickBehind(dialog);
                               x11check::XDoTool("key Escape");
                           }}});
        uitest::WhenMenuOpens([item] { uitest::ChooseMenuItem(item); });
        uitest::ClickMenuBar(frmMain, file);
        EXPECT_TRUE(RunUntil([&] { return user.Done() && Application->ModalLevel() == 0; })) << user.Waiting();
        uitest::WhenMenuOpens(nullptr);
        EXPECT_TRUE(RunUntil([&] { return HasKeyboard(frmMain); }));
    }
    guard.SetEnabled(false);
    SetDialogService(scripted);
    Close();
}

TEST(TextBoxKeysOnX11, TheEditingKeysOfTheDescriptionMemoActOnItsTextNotOnTheFilesAndEscapeLeavesIt) {
    RunUnderOpenbox("TextBoxKeysX11", kTextBoxKeysChild);
}

// Runs on the virtual display under openbox only.
TEST_F(TextBoxKeysX11, ChildOnTheDisplay) {
    if (!std::getenv(kTextBoxKeysChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    StartWithPictures({"red", "green", "blue"});
    TCustomToolWindowX* bar = frmMain->tbrDescription;
    TMemo* memo = frmMain->memDescription;
    ASSERT_TRUE(RunUntil([&] { return Viewable(bar); }));
    ClickFileListAndTypeHome();
    ASSERT_TRUE(RunUntil([&] { return !frmMain->CurrentFile.Name.empty(); }));
    const TFileRecord shown = frmMain->CurrentFile;
    memo->SetText("");
    x11check::Click(memo);
    ASSERT_TRUE(RunUntil([&] { return GetFocus() == memo && KeyboardWindow() == Decimal(bar); }));

    // The main window's commands hold Ctrl+A (select all files), Ctrl+C, Ctrl+V, Ctrl+X, Ctrl+Z
    // (the picture's selection) and Shift+Delete (delete the file for good).
    const std::pair<const char*, const char*> steps[] = {
        {"type --delay 40 'red square'", "red square"},
        {"key --delay 60 ctrl+a ctrl+c End ctrl+v", "red squarered square"},
        {"key ctrl+z", "red square"},
        {"key --delay 60 ctrl+a ctrl+x", ""},
        {"key ctrl+v", "red square"},
        {"key Home type 'A '", "A red square"},
        {"key End type !", "A red square!"},
        {"key --delay 60 Left Left type _", "A red squar_e!"},
        {"key Right type -", "A red squar_e-!"},
        {"key --delay 60 shift+Home shift+Delete", "!"},
        {"key shift+Insert", "A red squar_e-!"},
        {"key --delay 60 ctrl+a type x", "x"},
    };
    for (const auto& step : steps) {
        const std::string keys = step.first;
        const std::string text = step.second;
        x11check::XDoTool(keys);
        EXPECT_TRUE(RunUntil([&] { return memo->GetText() == text; })) << keys << ": " << memo->GetText();
    }
    EXPECT_EQ(frmMain->GridControl->PrepareSelectedList(), 1);
    EXPECT_EQ(frmMain->CurrentFile.FullName, shown.FullName);
    EXPECT_FALSE(frmMain->CurrentFile.FileHasChanged);
    EXPECT_TRUE(FileExists(shown.FullName));
    // Escape gives the keyboard back to the window (the window's own Escape would ask whether to
    // reset the view).
    x11check::XDoTool("key Escape");
    EXPECT_TRUE(RunUntil([&] { return HasKeyboard(frmMain); }));
    EXPECT_EQ(memo->GetText(), "x");
    memo->SetText("");
    Close();
}

TEST(ListKeysOnX11, TheKeysTypedIntoTheQuickMoveTreeMoveItsSelectionNotTheFilesOrThePicture) {
    RunUnderOpenbox("ListKeysX11", kListKeysChild);
}

// Runs on the virtual display under openbox only.
TEST_F(ListKeysX11, ChildOnTheDisplay) {
    if (!std::getenv(kListKeysChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    StartWithPictures({"red", "green", "blue"});
    TCustomToolWindowX* bar = frmMain->tbrquickmove;
    TTreeView* tree = frmMain->trvQuickMove;
    ASSERT_TRUE(RunUntil([&] { return Viewable(bar); }));
    ASSERT_GE(tree->GetItems()->GetCount(), 2);
    ClickFileListAndTypeHome();
    ASSERT_TRUE(RunUntil([&] { return !frmMain->CurrentFile.Name.empty(); }));
    const TFileRecord shown = frmMain->CurrentFile;
    // A picture on the clipboard: the window's Ctrl+V would paste it into the one shown.
    {
        TBitmap picture;
        picture.SetPixelFormat(pf24bit);
        picture.SetSize(20, 20);
        Clipboard()->Assign(&picture);
    }
    ASSERT_TRUE(frmMain->ClipboardContainsImageFormat());
    tree->SetSelected(tree->GetItems()->GetFirstNode());
    x11check::Click(tree, {tree->GetClientWidth() - 4, tree->GetClientHeight() - 4});
    ASSERT_TRUE(RunUntil([&] { return GetFocus() == tree && KeyboardWindow() == Decimal(bar); }));

    // The window's commands hold Ctrl+A (select every file), Ctrl+V (paste into the picture),
    // Home and End (the first and last file) and Down (the next file).
    tree->SetSelected(tree->GetItems()->GetFirstNode());
    x11check::XDoTool("key --delay 60 ctrl+a ctrl+v End Home Down shift+Down ctrl+c");
    x11check::XDoTool("key --window " + x11check::WindowId(frmMain) + " shift");
    EXPECT_TRUE(RunUntil([&] { return tree->GetSelected() && tree->GetSelected() != tree->GetItems()->GetFirstNode(); }));
    for (int i = 0; i < 10; ++i) uitest::IdleTurns(1);
    EXPECT_EQ(frmMain->GridControl->PrepareSelectedList(), 1);
    EXPECT_EQ(frmMain->CurrentFile.FullName, shown.FullName);
    EXPECT_FALSE(frmMain->CurrentFile.FileHasChanged);
    EXPECT_EQ(GetFocus(), tree);
    // Escape gives the keyboard back to the window.
    x11check::XDoTool("key Escape");
    EXPECT_TRUE(RunUntil([&] { return HasKeyboard(frmMain); }));
    EXPECT_FALSE(frmMain->CurrentFile.FileHasChanged);
    Close();
}
