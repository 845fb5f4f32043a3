#pragma once
// The checks against a real X server: the test program runs itself again on a virtual display
// (xvfb-run) with the xcb platform, where the tests named Child* do the work.

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "framework/testing/child_run.h"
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
// viewable; a window that never becomes viewable fails the test, named with what xwininfo says.
inline TRect ServerRect(TWinControl* W) {
    std::string info;
    if (!uitest::WaitUntil([&] {
            uitest::ProcessEvents();
            info = testtools::RunTool("xwininfo -id " + WindowId(W) + " 2>&1").Output;
            return info.find("IsViewable") != std::string::npos;
        }))
        ADD_FAILURE() << W->ClassName() << " " << W->GetName() << " (" << WindowId(W)
                      << ") is not viewable on the X server:\n"
                      << info;
    const int border = std::atoi(After(info, "Border width:").c_str());
    const int x = std::atoi(After(info, "Absolute upper-left X:").c_str()) - border;
    const int y = std::atoi(After(info, "Absolute upper-left Y:").c_str()) - border;
    return {x, y, x + std::atoi(After(info, "Width:").c_str()) + 2 * border,
            y + std::atoi(After(info, "Height:").c_str()) + 2 * border};
}

// What one xdotool command may take, in seconds: a --sync step waits for the X server or the
// window manager to do what it asked, which on a loaded machine takes a second or two; one that
// is never done (a window manager that declines an activation) fails the test.
inline constexpr int kXDoToolSeconds = 60;

// Runs an xdotool command line (the program takes what it caused on its next turns).
inline void XDoTool(const std::string& Arguments) {
    const testtools::TToolRun run = testtools::RunTool("xdotool " + Arguments + " 2>&1", kXDoToolSeconds);
    ASSERT_EQ(run.Status, 0) << Arguments << "\n" << run.Output;
}

// The X window id of the top-level window that shows C.
inline std::string TopLevelId(TControl* C) {
    char id[32];
    std::snprintf(id, sizeof id, "0x%llx", static_cast<unsigned long long>(uitest::NativeTopLevelId(C)));
    return id;
}

// Where the pointer is, and the window the X server shows there: the top-level window, or the
// frame a window manager put around it (xwininfo's tree of it, which names the window it holds;
// empty over the bare screen).
struct TPointer {
    TPoint At{-1, -1};
    std::string Tree;
};
// The top-level window the X server shows at P, found among the root window's children (listed
// from the bottom of the stack up): the topmost viewable one whose place holds P; empty when none.
inline std::string TopLevelAt(TPoint P) {
    const std::string children = testtools::RunTool("xwininfo -root -children 2>&1", kXDoToolSeconds).Output;
    std::string found;
    for (size_t at = 0, end; at < children.size(); at = end + 1) {
        end = std::min(children.find('\n', at), children.size());
        const std::string line = children.substr(at, end - at);
        if (line.compare(0, 7, "     0x") != 0) continue;
        // "     0x200003 "title": ("name" "class")  200x200+500+60  +500+60"
        const size_t absolute = line.rfind(" +");
        if (absolute == std::string::npos) continue;
        const size_t size = line.rfind(' ', line.find_last_not_of(' ', absolute));
        int w = 0, h = 0, x = 0, y = 0;
        if (size == std::string::npos || std::sscanf(line.c_str() + size, " %dx%d", &w, &h) != 2 ||
            std::sscanf(line.c_str() + absolute, " %d%d", &x, &y) != 2)
            continue;
        if (P.X < x || P.Y < y || P.X >= x + w || P.Y >= y + h) continue;
        const std::string id = line.substr(5, line.find(' ', 5) - 5);
        if (testtools::RunTool("xwininfo -id " + id + " 2>&1", kXDoToolSeconds).Output.find("IsViewable") !=
            std::string::npos)
            found = id;
    }
    return found;
}

inline TPointer Pointer() {
    const std::string where = testtools::RunTool("xdotool getmouselocation --shell 2>&1", kXDoToolSeconds).Output;
    TPointer p;
    p.At = {std::atoi(After(where, "X=").c_str()), std::atoi(After(where, "Y=").c_str())};
    // xdotool names the window 0 where the one it finds names no program's window (one that no
    // window manager manages, as a GTK window's); xwininfo would take 0 as a request to wait for
    // the user to click a window.
    std::string window = After(where, "WINDOW=");
    if (!window.empty() && std::strtoull(window.c_str(), nullptr, 0) == 0) window = TopLevelAt(p.At);
    if (!window.empty()) p.Tree = testtools::RunTool("xwininfo -tree -id " + window + " 2>&1", kXDoToolSeconds).Output;
    if (After(p.Tree, "Window id:") == After(p.Tree, "Root window id:")) p.Tree.clear();
    return p;
}

// Points at the screen point At answers as a user does before a click, who looks first: the
// pointer goes there and stays until the X server shows Window (a top-level window's id) under
// it, the program's loop running meanwhile, idle turns included. So a window the program raises,
// places or closes on its next turns is seen as the user sees it, and At, asked again on each
// turn, follows a window that moves. False (with what shows there) when Window never shows.
inline testing::AssertionResult PointAt(const std::string& Window, const std::function<TPoint()>& At) {
    if (Window.empty()) return testing::AssertionFailure() << "no window to point at";
    TPointer pointer;
    const bool shown = uitest::WaitUntil([&] {
        uitest::IdleTurns(1);
        const TPoint to = At();
        pointer = Pointer();
        if (!(pointer.At == to)) {
            // (A move to where the pointer already is would wait for a motion that never comes.)
            testtools::RunTool("xdotool mousemove --sync " + std::to_string(to.X) + " " + std::to_string(to.Y),
                               kXDoToolSeconds);
            pointer = Pointer();
        }
        return pointer.At == to && pointer.Tree.find(" " + Window + " ") != std::string::npos;
    });
    if (shown) return testing::AssertionSuccess();
    // The named windows of the tree.
    std::string names;
    for (size_t at = 0, end; at < pointer.Tree.size(); at = end + 1) {
        end = std::min(pointer.Tree.find('\n', at), pointer.Tree.size());
        const std::string line = pointer.Tree.substr(at, end - at);
        if (line.find('"') != std::string::npos) names += line + "\n";
    }
    return testing::AssertionFailure() << Window << " is not under the pointer at " << pointer.At.X << ","
                                       << pointer.At.Y << "; the X server shows there:\n"
                                       << names;
}

// Clicks Button on the client point P of C (its middle by default) once the X server shows C's
// window there (PointAt); the program takes the click on its next turns.
inline void Click(TControl* C, TPoint P = {-1, -1}, int Button = 1) {
    if (P.X < 0) P = {C->GetClientWidth() / 2, C->GetClientHeight() / 2};
    ASSERT_TRUE(PointAt(TopLevelId(C), [&] { return C->ClientToScreen(P); }));
    XDoTool("click " + std::to_string(Button));
}

// Clicks the middle of C at once, the pointer moved there from the screen's corner (a move to
// where the pointer already is would wait for a motion that never comes).
inline void ClickMiddle(TControl* C) {
    const TPoint p = C->ClientToScreen({C->GetWidth() / 2, C->GetHeight() / 2});
    XDoTool("mousemove 0 0 mousemove --sync " + std::to_string(p.X) + " " + std::to_string(p.Y) + " click 1");
}

// The window managers the checks run under: openbox, xfwm4 (Xfce's, which keeps its settings
// through a session bus of its own and stacks and focuses new windows in its own way), and i3 (a
// tiling one: it lays the windows side by side and floats only dialogs).
enum class TManager { None, Openbox, Xfwm4, I3 };

inline std::string ManagerName(TManager Manager) {
    switch (Manager) {
        case TManager::None: return "no window manager";
        case TManager::Openbox: return "openbox";
        case TManager::Xfwm4: return "xfwm4";
        case TManager::I3: return "i3";
    }
    return "";
}

// A folder of the test's own in the temporary folder, removed with what it holds when the scope
// ends: i3's configuration and its socket.
class TManagerFolder {
public:
    TManagerFolder() {
        const char* tmp = std::getenv("TMPDIR");
        FPath = std::string(tmp && *tmp ? tmp : "/tmp") + "/x11-manager-" + std::to_string(getpid());
        testtools::RunTool("rm -rf '" + FPath + "' && mkdir -p -m 700 '" + FPath + "'");
    }
    ~TManagerFolder() { testtools::RunTool("rm -rf '" + FPath + "'"); }
    TManagerFolder(const TManagerFolder&) = delete;
    TManagerFolder& operator=(const TManagerFolder&) = delete;
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

// Runs the test Suite.Child* of this program on a virtual display with ChildVariable set, and
// expects it to pass. With a window manager, it manages the display before the child starts, as a
// user's desktop does (focus and stacking then go through it); without it installed the test
// skips. The screen is 1024 x 768 unless Screen names another ("1600x1200x24"); Environment adds
// variables to the child's ("LANG=ja_JP.UTF-8").
inline void RunChildUnder(TManager Manager, const std::string& Suite, const std::string& ChildVariable,
                          const std::string& Screen = "1024x768x24", const std::string& Environment = "") {
    const std::string self = "/proc/" + std::to_string(getpid()) + "/exe";
    const std::string child = "env QT_QPA_PLATFORM=xcb " + Environment + " " + ChildVariable + "=1 " + self +
                              " --gtest_filter='" + Suite + ".Child*'";
    std::string command = child;
    TManagerFolder folder;
    if (Manager != TManager::None) {
        const std::string name = Manager == TManager::I3 ? "i3" : ManagerName(Manager);
        if (!HaveTool(name)) GTEST_SKIP() << name << " is not installed";
        if (Manager == TManager::Xfwm4 && !HaveTool("dbus-run-session"))
            GTEST_SKIP() << "dbus-run-session is not installed";
        std::string start =
            Manager == TManager::Openbox ? "openbox --sm-disable" : "xfwm4 --compositor=off --sm-client-disable";
        if (Manager == TManager::I3) {
            // A configuration of its own, without a bar, its socket beside it (not in the
            // user's runtime folder, nor in /tmp).
            const std::string config = folder.Path() + "/config";
            FILE* f = std::fopen(config.c_str(), "w");
            if (!f) GTEST_FAIL() << "cannot write " << config;
            std::fprintf(f, "# i3 config file (v4)\nfont pango:monospace 8\nfocus_follows_mouse no\nipc-socket %s\n",
                         (folder.Path() + "/ipc").c_str());
            std::fclose(f);
            start = "env XDG_RUNTIME_DIR=" + folder.Path() + " i3 -c " + config;
        }
        // The manager runs while the child does and ends with the display; the child starts once
        // it has announced itself on the root window (within four minutes, as a start on a busy
        // machine may take, else the check fails saying so). What it says goes to the log.
        command = "sh -c \"" + start +
                  " & timeout 240 sh -c 'until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q WINDOW; do "
                  "sleep 0.1; done' || { echo '" +
                  name + " did not start'; exit 1; }; " + child + "\"";
        // xfwm4 reads its settings through xfconfd, on a session bus that ends with the check.
        if (Manager == TManager::Xfwm4) command = "env NO_AT_BRIDGE=1 dbus-run-session " + command;
    }
    // The server does not reset when its last client leaves (-noreset): the checks' tools connect
    // and leave in turn, and a client that came during a reset (the manager starting while xprop
    // asks after it) would fail to open the display.
    const testtools::TToolRun run =
        testtools::RunTool("xvfb-run -a -s '-screen 0 " + Screen + " -noreset' " + command + " 2>&1");
    EXPECT_TRUE(childrun::Ran(run.Status, run.Output, 1));
}

// The same, under openbox when WindowManager is set.
inline void RunChildOnDisplay(const std::string& Suite, const std::string& ChildVariable, bool WindowManager = false,
                              const std::string& Screen = "1024x768x24", const std::string& Environment = "") {
    RunChildUnder(WindowManager ? TManager::Openbox : TManager::None, Suite, ChildVariable, Screen, Environment);
}

}  // namespace x11check
