// The main window's drag and drop with a real pointer: the test program runs itself again on a
// virtual X display; a GTK 3 window stands for a file manager. A file dragged from the file list
// arrives there, and one dragged from there onto the list of a folder on the same file system is
// moved into it. Skipped when the tools are missing (scripts/packages/drag-drop.txt).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "app/tests/program_test.h"
#include "app/toolbar_rules.h"
#include "catalogue/temp_db.h"
#include "components/tests/gtk_peer.h"
#include "components/tests/x11_check.h"
#include "dbgrid/db_grid.h"
#include "framework/list_controls.h"
#include "framework/testing/skips.h"

namespace {

const char* const kDragDropChild = "LUMORA_DRAG_DROP_X11_CHILD";

class DragDropX11 : public ProgramTest {};

}  // namespace

TEST(DragDropOnX11, TheFileListDragsToAndTakesFromAFileManager) {
    for (const char* tool : {"xvfb-run", "xdotool"})
        if (!x11check::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    if (!gtkpeer::Available()) GTEST_SKIP() << "python3-gi with GTK 3 is not installed";
    x11check::RunChildOnDisplay("DragDropX11", kDragDropChild, false, "1024x768x24", gtkpeer::kDragLog);
}

// Runs on the virtual display (1024 x 768) only.
TEST_F(DragDropX11, ChildOnTheDisplay) {
    if (!std::getenv(kDragDropChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "Photos/", source = dir_ + "Elsewhere/";
    ASSERT_TRUE(ForceDirectories(folder));
    ASSERT_TRUE(ForceDirectories(source));
    std::ofstream(folder + "sent #1 ü.txt") << "sent";
    std::ofstream(source + "taken 100%.txt") << "taken";
    RunOnce();
    // The tool windows start beside the window, where the file manager's window stands here.
    Store(ToolbarSettingsKey, {{ToolbarEntryNames[tsDescription], "False"}, {ToolbarEntryNames[tsQuickMove], "False"}});
    Start();
    Settle();
    frmMain->Settings.ConfirmDragDrop = false;
    frmMain->DirTree->SetPath(ExcludeTrailingPathDelimiter(folder));
    frmMain->DirTreeClick(frmMain->DirTree);
    Settle();
    frmMain->FilterBox->SetItemIndex(1);
    frmMain->FilterBoxChange(frmMain->FilterBox);
    Settle();
    ASSERT_EQ(ListedNames(), std::vector<std::string>{"sent #1 ü.txt"});
    const std::string id = std::to_string(uitest::NativeWindowId(frmMain));
    ASSERT_EQ(testtools::RunTool("xdotool windowmove --sync " + id + " 0 0 windowsize --sync " + id + " 640 560 2>&1").Status, 0);
    // The program has taken the window's new place and size, and laid its controls out again; a
    // window manager's frame (the bounds count it) adds its edges and title bar to them.
    auto near = [](Integer Value, Integer Wanted, Integer Frame) { return Value >= Wanted && Value <= Wanted + Frame; };
    ASSERT_TRUE(uitest::WaitUntil([&] {
        uitest::IdleTurns(1);
        const TRect r = frmMain->GetBoundsRect();
        return near(-r.Left, 0, 16) && near(-r.Top, 0, 40) && near(r.Right - r.Left, 640, 32) &&
               near(r.Bottom - r.Top, 560, 64);
    })) << "the window stands at "
        << frmMain->GetLeft() << "," << frmMain->GetTop() << " sized " << frmMain->GetWidth() << "x"
        << frmMain->GetHeight();

    // The row of the file, on the screen.
    TgxDBGrid* grid = frmMain->FileGrid;
    TPoint row{-1, -1};
    for (Integer y = 0; y < grid->GetClientHeight() && row.Y < 0; ++y)
        if (grid->GetHitTestAt(40, y) == hcCell) row = {40, y + 3};
    ASSERT_GE(row.Y, 0);
    const TPoint onRow = grid->ClientToScreen(row);
    ASSERT_TRUE(x11check::PointAt(x11check::TopLevelId(grid), [&] { return onRow; }));

    // Out to the file manager.
    {
        gtkpeer::TBackground peer(gtkpeer::Peer() + " target 760 100 2>&1");
        ASSERT_TRUE(uitest::WaitUntil([&] { return peer.Has("READY") || peer.Done(); }, 20000)) << peer.Text();
        ASSERT_TRUE(x11check::PointAt(x11check::TopLevelId(grid), [&] { return onRow; }));
        gtkpeer::TDrag drag(onRow, {860, 200}, [&] { return peer.Has("OVER"); });
        ASSERT_TRUE(uitest::WaitUntil([&] { return drag.Done(); }, gtkpeer::TDrag::kMilliseconds)) << peer.Text();
        EXPECT_EQ(drag.Failure(), "") << peer.Text();
        ASSERT_TRUE(uitest::WaitUntil([&] { return peer.Done(); })) << peer.Text();
        EXPECT_TRUE(peer.Has("DROP copy")) << peer.Text();
        EXPECT_TRUE(peer.Has(folder + "sent #1 ü.txt")) << peer.Text();
    }
    // In from the file manager: one file system, so the file moves into the listed folder. The
    // window around the list takes a drop as a file to show (a copy): the button comes up once
    // the list has answered, with the move.
    {
        gtkpeer::TBackground peer(gtkpeer::Peer() + " source 760 100 " + gtkpeer::Quoted(source + "taken 100%.txt") + " 2>&1");
        ASSERT_TRUE(uitest::WaitUntil([&] { return peer.Has("READY") || peer.Done(); }, 20000)) << peer.Text();
        ASSERT_TRUE(x11check::PointAt(peer.After("WINDOW "), [] { return TPoint{860, 200}; })) << peer.Text();
        gtkpeer::TDrag drag({860, 200}, onRow, [&] { return peer.Has("ACTION move"); });
        ASSERT_TRUE(uitest::WaitUntil([&] { return drag.Done(); }, gtkpeer::TDrag::kMilliseconds)) << peer.Text();
        EXPECT_EQ(drag.Failure(), "") << peer.Text();
        ASSERT_TRUE(uitest::WaitUntil([&] { return peer.Done(); })) << peer.Text();
        EXPECT_TRUE(peer.Has("DONE move")) << peer.Text();
    }
    EXPECT_TRUE(FileExists(folder + "taken 100%.txt"));
    EXPECT_FALSE(FileExists(source + "taken 100%.txt"));
    Settle();
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"sent #1 ü.txt", "taken 100%.txt"}));
    Close();
}
