// The window's state as the window manager keeps it (_NET_WM_STATE), on a real X server under
// openbox: the test program runs itself again on a virtual display, where xdotool types the keys
// and moves, sizes and un-maximizes the window as a user does (a double click on its title bar),
// and xprop and xwininfo read what the server has. Skipped when those tools are missing
// (scripts/packages/viewer.txt and window-manager.txt install them).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/tests/program_x11.h"
#include "components/ext_page_control.h"
#include "framework/comctrls.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"

namespace {

const char* const kWindowStateChild = "LUMORA_WINDOW_STATE_X11_CHILD";
const char* const kFullScreenChild = "LUMORA_FULL_SCREEN_X11_CHILD";

class WindowStateX11 : public ProgramX11 {
protected:
    // What the window manager says of the main window.
    static bool ManagerMaximized() {
        const std::string state =
            testtools::RunTool("xprop -id " + x11check::WindowId(frmMain) + " _NET_WM_STATE 2>&1").Output;
        return state.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos &&
               state.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
    }
    // Waits until the window manager and the program agree that the window is (or is not)
    // maximized.
    static testing::AssertionResult BothSay(bool Maximized) {
        bool manager = false;
        if (uitest::WaitUntil(
                [&] {
                    uitest::IdleTurns(1);
                    manager = ManagerMaximized();
                    return manager == Maximized && (frmMain->GetWindowState() == wsMaximized) == Maximized;
                },
                15000))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the window manager says " << (manager ? "" : "not ")
                                           << "maximized, the program says " << int(frmMain->GetWindowState());
    }
    // A double click on the middle of the title bar the window manager put above the window.
    static void DoubleClickTitle() {
        const std::string extents =
            testtools::RunTool("xprop -id " + x11check::WindowId(frmMain) + " _NET_FRAME_EXTENTS 2>&1").Output;
        // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
        const size_t at = extents.find('=');
        ASSERT_NE(at, std::string::npos) << extents;
        int left = 0, right = 0, top = 0, bottom = 0;
        ASSERT_EQ(std::sscanf(extents.c_str() + at + 1, " %d, %d, %d, %d", &left, &right, &top, &bottom), 4) << extents;
        const TRect r = x11check::ServerRect(frmMain);
        const TPoint title{r.Left + r.Width() / 2, r.Top - top / 2};
        ASSERT_TRUE(x11check::PointAt(x11check::TopLevelId(frmMain), [&] { return title; }));
        x11check::XDoTool("click --repeat 2 --delay 100 1");
    }
    // The viewer keeps a good part of the window, and the folder tree a good part of the left
    // panel: none is squeezed to a sliver by the other.
    static void ExpectPanelsFit() {
        const Integer client = frmMain->GetClientWidth();
        const Integer viewer = client - frmMain->LeftPanel->GetWidth() - frmMain->Splitter3->GetWidth();
        EXPECT_GE(viewer * 4, client) << "a viewer " << viewer << " wide beside a panel "
                                      << frmMain->LeftPanel->GetWidth() << " wide in " << client;
        EXPECT_GE(frmMain->LeftPanel->GetWidth() * 5, client) << frmMain->LeftPanel->GetWidth() << " of " << client;
        const Integer panel = frmMain->LeftPanel->GetHeight();
        EXPECT_GE((panel - frmMain->pgcModes->GetHeight()) * 4, panel)
            << "a file list under a " << frmMain->pgcModes->GetHeight() << " high tree in " << panel;
    }
};

// What the window manager says of the main window's full-screen state.
bool ManagerFullScreen() {
    return testtools::RunTool("xprop -id " + x11check::WindowId(frmMain) + " _NET_WM_STATE 2>&1")
               .Output.find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
}

class FullScreenX11 : public WindowStateX11 {
protected:
    // Full screen (F11, or A for the viewer only), then back (the same key, or Escape): the
    // window manager holds the window full screen over the whole screen meanwhile, and gives it
    // back its place and state as they were.
    static void GoAndComeBack(const std::string& Key, const std::string& Back, bool Maximized) {
        SCOPED_TRACE(Key);
        const TRect server = x11check::ServerRect(frmMain);
        const TRect bounds = frmMain->GetBoundsRect();
        PressKeys(Key);
        ASSERT_TRUE(uitest::WaitUntil([] { return frmMain->FullScreen; }, 15000));
        TRect shown;
        EXPECT_TRUE(uitest::WaitUntil(
            [&] {
                uitest::IdleTurns(1);
                shown = x11check::ServerRect(frmMain);
                return ManagerFullScreen() && shown == Screen->GetDesktopRect();
            },
            15000))
            << "at " << shown.Left << "," << shown.Top << " " << shown.Width() << "x" << shown.Height();
        // The viewer shows on the whole screen: the picture's colour at its middle, no menu bar above.
        const std::string shot = testtools::RunTool("import -window root png:- | convert png:- -format "
                                                    "'%[pixel:p{512,384}]' info: 2>&1")
                                     .Output;
        EXPECT_TRUE(shot.find("teal") != std::string::npos || shot.find("(0,128,128)") != std::string::npos) << shot;
        EXPECT_EQ(frmMain->GetClientOrigin().Y, 0);
        PressKeys(Back);
        ASSERT_TRUE(uitest::WaitUntil([] { return !frmMain->FullScreen; }, 15000));
        EXPECT_TRUE(BothSay(Maximized));
        EXPECT_TRUE(uitest::WaitUntil(
            [&] {
                uitest::IdleTurns(1);
                shown = x11check::ServerRect(frmMain);
                return !ManagerFullScreen() && shown == server && frmMain->GetBoundsRect() == bounds;
            },
            15000))
            << "at " << shown.Left << "," << shown.Top << " " << shown.Width() << "x" << shown.Height() << ", was "
            << server.Left << "," << server.Top << " " << server.Width() << "x" << server.Height();
    }
};

}  // namespace

TEST(FullScreenOnX11, TheWindowManagerHoldsTheWindowFullScreenAndGivesItBackAsItWas) {
    for (const char* tool : {"xvfb-run", "xdotool", "xprop", "xwininfo", "import", "convert"})
        if (!x11check::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    for (x11check::TManager manager : {x11check::TManager::Openbox, x11check::TManager::Xfwm4}) {
        SCOPED_TRACE(manager == x11check::TManager::Openbox ? "openbox" : "xfwm4");
        x11check::RunChildUnder(manager, "FullScreenX11", kFullScreenChild);
    }
}

// Runs on the virtual display (1024 x 768) under a window manager only.
TEST_F(FullScreenX11, ChildOnTheDisplay) {
    if (!std::getenv(kFullScreenChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "Pictures/";
    ASSERT_TRUE(ForceDirectories(folder));
    programx11::WritePicture(folder + "a.png", 60, 40);
    RunOnce();
    Store(MainSettingsKey, {{"ImageFormat", "*.png;#3#3#0#"},
                            {"TipsOnStart", "False"},
                            {"GetStarted", "False"},
                            {"LMax", "False"},
                            {"ImageStretch", "True"}});
    StartListing(folder);
    ASSERT_TRUE(frmMain->LoadFile(folder + "a.png", lhDirect));
    Settle();
    frmMain->Settings.WarningVisible[18] = false;  // the hints of full screen
    frmMain->Settings.WarningVisible[19] = false;  // and of Viewer Only
    frmMain->FileGrid->SetFocus();
    ASSERT_TRUE(BothSay(false));
    GoAndComeBack("F11", "F11", false);
    GoAndComeBack("a", "Escape", false);
    frmMain->SetWindowState(wsMaximized);
    ASSERT_TRUE(BothSay(true));
    GoAndComeBack("F11", "F11", true);
    Close();
}

TEST(WindowStateOnX11, TheProgramKeepsTheWindowManagersStateAndItsPanelsFitTheWindow) {
    for (const char* tool : {"xvfb-run", "xdotool", "xprop", "xwininfo"})
        if (!x11check::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    x11check::RunChildOnDisplay("WindowStateX11", kWindowStateChild, true);
}

// Runs on the virtual display (1024 x 768) under openbox only.
TEST_F(WindowStateX11, ChildOnTheDisplay) {
    if (!std::getenv(kWindowStateChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "Pictures/";
    ASSERT_TRUE(ForceDirectories(folder));
    programx11::WritePicture(folder + "a.png", 60, 40);
    // Closed maximized last time, with a wide file panel and a tall folder tree chosen on the
    // maximized window.
    RunOnce();
    Store(MainSettingsKey, {{"ImageFormat", "*.png;#3#3#0#"},
                            {"TipsOnStart", "False"},
                            {"GetStarted", "False"},
                            {"LMax", "True"},
                            {"FileGridWidth", "648"},
                            {"FileGridTop", "500"}});
    StartListing(folder);
    ASSERT_TRUE(frmMain->LoadFile(folder + "a.png", lhDirect));
    Settle();
    frmMain->Settings.WarningVisible[19] = false;  // the hint of Viewer Only
    frmMain->FileGrid->SetFocus();  // the window's keys act in its views
    ASSERT_TRUE(BothSay(true));

    // Viewer Only (A), left with Esc: the window is maximized again, for the window manager too.
    PressKeys("a");
    ASSERT_TRUE(uitest::WaitUntil([] { return frmMain->FullScreen; }, 15000));
    PressKeys("Escape");
    ASSERT_TRUE(uitest::WaitUntil([] { return !frmMain->FullScreen; }, 15000));
    EXPECT_TRUE(BothSay(true));

    // Un-maximized by the user: the window manager's earlier size, with panels that fit it.
    DoubleClickTitle();
    ASSERT_TRUE(BothSay(false));
    ASSERT_TRUE(uitest::WaitUntil(
        [] {
            uitest::IdleTurns(1);
            return frmMain->GetWidth() < Screen->GetWidth();
        },
        15000));
    ExpectPanelsFit();

    // Moved and sized, closed: that place and size come back, not maximized.
    const std::string id = x11check::WindowId(frmMain);
    x11check::XDoTool("windowmove --sync " + id + " 100 80");
    x11check::XDoTool("windowsize --sync " + id + " 600 450");
    TRect shown;
    ASSERT_TRUE(uitest::WaitUntil(
        [&] {
            uitest::IdleTurns(1);
            shown = x11check::ServerRect(frmMain);
            return shown.Width() == 600 && shown.Height() == 450 && frmMain->GetClientWidth() == 600;
        },
        15000))
        << shown.Width() << "x" << shown.Height();
    ExpectPanelsFit();
    const TRect placed = frmMain->GetBoundsRect();
    Close();
    ASSERT_TRUE(quit_);
    EXPECT_EQ(Stored(MainSettingsKey, "LMax"), "False");
    EXPECT_EQ(Stored(MainSettingsKey, "QLLeft"), IntToStr(placed.Left));
    EXPECT_EQ(Stored(MainSettingsKey, "QLTop"), IntToStr(placed.Top));
    EXPECT_EQ(Stored(MainSettingsKey, "QLWidth"), IntToStr(placed.Width()));
    EXPECT_EQ(Stored(MainSettingsKey, "QLHeight"), IntToStr(placed.Height()));
    Restart();
    Settle();
    EXPECT_TRUE(BothSay(false));
    EXPECT_TRUE(frmMain->GetBoundsRect() == placed);
}
