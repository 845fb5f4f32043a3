// Which window is active and has the keyboard, on a real X server with a window manager: the test
// program runs itself again on a virtual display (xvfb-run) under openbox, where xprop reads the
// window manager's active window and xdotool clicks and types. Skipped when those tools are
// missing (scripts/packages/viewer.txt and components.txt install them).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/tests/program_test.h"
#include "components/tests/x11_check.h"
#include "framework/std_controls.h"
#include "framework/testing/tool_run.h"

namespace {

const char* const kStartChild = "LUMORA_ACTIVATION_START_X11_CHILD";

bool HaveTools(std::initializer_list<const char*> Tools, std::string& Missing) {
    for (const char* tool : Tools)
        if (!x11check::HaveTool(tool)) {
            Missing = tool;
            return false;
        }
    return true;
}

bool Viewable(TWinControl* W) {
    if (!W->HandleAllocated() || uitest::NativeWindowId(W) == 0) return false;
    return testtools::RunTool("xwininfo -id " + x11check::WindowId(W) + " 2>&1").Output.find("IsViewable") !=
           std::string::npos;
}

// The window manager's active window, as xprop reads it from the root window.
std::string ActiveWindow() {
    return x11check::After(testtools::RunTool("xprop -root _NET_ACTIVE_WINDOW 2>&1").Output, "window id #");
}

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

// A click in the middle of the control, through the X server.
void Click(TControl* C) {
    const TPoint p = C->ClientToScreen({C->GetWidth() / 2, C->GetHeight() / 2});
    // (A move to where the pointer already is would wait for a motion that never comes.)
    x11check::XDoTool("mousemove 0 0 mousemove --sync " + IntToStr(p.X) + " " + IntToStr(p.Y) + " click 1");
}

class StartActivationX11 : public ProgramTest {};

}  // namespace

TEST(StartActivationOnX11, TheStartUpWindowsNeverPassTheActivationBackAndForth) {
    std::string missing;
    if (!HaveTools({"xvfb-run", "xdotool", "xprop", "xwininfo"}, missing))
        GTEST_SKIP() << missing << " is not installed";
    x11check::RunChildOnDisplay("StartActivationX11", kStartChild, true);
}

// Runs on the virtual display under openbox only.
TEST_F(StartActivationX11, ChildOnTheDisplay) {
    if (!std::getenv(kStartChild)) GTEST_SKIP() << "runs inside the X11 check";
    // Ten starts with the tip of the day and the getting-started form, as a new user has them: once
    // both are on the screen the active window stays put without input, and a click on each one's
    // Close button closes it.
    for (int start = 1; start <= 10; ++start) {
        SCOPED_TRACE("start " + IntToStr(start));
        Start();
        TCustomForm* tips = FindForm("TdlgQuickTips");
        TCustomForm* started = FindForm("Tdlggettingstarted_LM");
        ASSERT_NE(tips, nullptr);
        ASSERT_NE(started, nullptr);
        ASSERT_TRUE(uitest::WaitUntil(
            [&] {
                uitest::IdleTurns(1);
                return Viewable(tips) && Viewable(started);
            },
            10000));
        EXPECT_LE(ActivationChangesWhileIdle(2000), 1);
        const std::pair<const char*, const char*> closes[] = {{"TdlgQuickTips", "BitBtn1"},
                                                              {"Tdlggettingstarted_LM", "btnClose"}};
        for (const auto& [name, closeName] : closes) {
            TCustomForm* form = FindForm(name);
            ASSERT_NE(form, nullptr) << name;
            auto* button = dynamic_cast<TControl*>(form->FindComponent(closeName));
            ASSERT_NE(button, nullptr) << name;
            Click(button);
            EXPECT_TRUE(uitest::WaitUntil(
                [&] {
                    uitest::IdleTurns(1);
                    return !FindForm(name);
                },
                10000))
                << name << " is still open";
        }
        Close();
        ASSERT_TRUE(quit_);
        FreeProgramForms();
        if (HasFatalFailure() || HasNonfatalFailure()) break;
    }
}
