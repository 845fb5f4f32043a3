#pragma once
// The checks against a real X server: the test program runs itself again on a virtual display
// (xvfb-run) with the xcb platform, where the tests named Child* do the work.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "framework/testing/tool_run.h"
#include "framework/testing/ui_test.h"

namespace x11check {

inline bool HaveTool(const std::string& Name) {
    return testtools::RunTool("command -v " + Name + " >/dev/null 2>&1").Status == 0;
}

// The word that follows Label in Text (blanks skipped), empty when Label does not occur.
inline std::string After(const std::string& Text, const std::string& Label) {
    size_t at = Text.find(Label);
    if (at == std::string::npos) return {};
    at = Text.find_first_not_of(" \t", at + Label.size());
    if (at == std::string::npos) return {};
    return Text.substr(at, Text.find_first_of(" \t\n", at) - at);
}

// The X window id of W as xwininfo and xdotool take it ("0x...").
inline std::string WindowId(TWinControl* W) {
    char id[32];
    std::snprintf(id, sizeof id, "0x%llx", static_cast<unsigned long long>(uitest::NativeWindowId(W)));
    return id;
}

// Where the X server has the window (top-left and size, its border included), once it is
// viewable.
inline TRect ServerRect(TWinControl* W) {
    std::string info;
    uitest::WaitUntil(
        [&] {
            uitest::ProcessEvents();
            info = testtools::RunTool("xwininfo -id " + WindowId(W) + " 2>&1").Output;
            return info.find("IsViewable") != std::string::npos;
        },
        5000);
    const int border = std::atoi(After(info, "Border width:").c_str());
    const int x = std::atoi(After(info, "Absolute upper-left X:").c_str()) - border;
    const int y = std::atoi(After(info, "Absolute upper-left Y:").c_str()) - border;
    return {x, y, x + std::atoi(After(info, "Width:").c_str()) + 2 * border,
            y + std::atoi(After(info, "Height:").c_str()) + 2 * border};
}

// Runs an xdotool command line (the program takes what it caused on its next turns).
inline void XDoTool(const std::string& Arguments) {
    ASSERT_EQ(testtools::RunTool("xdotool " + Arguments + " 2>&1").Status, 0) << Arguments;
}

// Runs the test Suite.Child* of this program on a virtual display with ChildVariable set, and
// expects it to pass. With WindowManager, openbox manages the display before the child starts, as
// a user's desktop does (focus and stacking then go through it); without openbox the test skips.
inline void RunChildOnDisplay(const std::string& Suite, const std::string& ChildVariable, bool WindowManager = false) {
    const std::string self = "/proc/" + std::to_string(getpid()) + "/exe";
    const std::string child =
        "env QT_QPA_PLATFORM=xcb " + ChildVariable + "=1 " + self + " --gtest_filter='" + Suite + ".Child*'";
    std::string command = child;
    if (WindowManager) {
        if (!HaveTool("openbox")) GTEST_SKIP() << "openbox is not installed";
        // openbox runs while the child does and ends with the display; the child starts once it
        // has announced itself on the root window.
        command = "sh -c \"openbox --sm-disable >/dev/null 2>&1 & "
                  "for i in \\$(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' "
                  "&& break; sleep 0.1; done; " +
                  child + "\"";
    }
    const testtools::TToolRun run =
        testtools::RunTool("xvfb-run -a -s '-screen 0 1024x768x24' " + command + " 2>&1");
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_NE(run.Output.find("[  PASSED  ] 1 test"), std::string::npos) << run.Output;
}

}  // namespace x11check
