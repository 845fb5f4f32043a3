// The first keys of a start act as the user expects, checked on a real X server under openbox and
// without a window manager: the program started on a picture (as `lumora pics/p2.jpg` is) leaves
// the keyboard in the file list, so Right shows the next picture and Delete then asks about it,
// with no click first. And a start on a file far down a folder of 200 pictures shows the file's
// row (details) or thumbnail highlighted among those the list shows in full, in a window of its
// saved small size and in a maximised one, the list placed before or after the file was chosen.
// Skipped when the tools are missing.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/tests/program_x11.h"
#include "catalogue/file_list.h"
#include "catalogue/thumb_grid.h"
#include "dbgrid/db_grid.h"
#include "framework/file_utils.h"
#include "framework/testing/skips.h"

namespace {

const char* const kStartKeysChild = "LUMORA_START_KEYS_X11_CHILD";
const char* const kStartRowChild = "LUMORA_START_ROW_X11_CHILD";

class StartKeysX11 : public ProgramX11 {};

class StartRowX11 : public ProgramX11 {
protected:
    // Where the current file's row (details) or cell (thumbnails) lies in its control, and whether
    // the control's hit test finds the current file there; empty when it lies outside the rows the
    // control shows in full.
    static std::string CurrentRowHidden() {
        // Read from the rows only: looking the file up in the table would move its cursor, and the
        // list follows the cursor.
        const std::string name = frmMain->CurrentFile.FullName;
        TgxDBGrid* grid = frmMain->FileGrid;
        TgxTreeListNode* focused = grid->GetFocusedNode();
        if (!focused) return "no row is focused";
        if (frmMain->GridControl->GetNodeFullName(focused) != name) return "the focused row is not " + name;
        const Integer key = frmMain->GridControl->GetNodeKeyID(focused);
        std::string where;
        TRect cell, area;
        bool hit = false;
        if (frmMain->GridControl->GetFileDisplayMode() >= 1) {
            TgxThumbGrid2* thumbs = frmMain->ThumbGrid;
            const Integer index = focused->GetIndex(), cols = thumbs->GetColCount();
            cell = thumbs->CellRect(index % cols, index / cols);
            area = thumbs->GetClientRect();
            hit = thumbs->GetKeyIDAtPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2) == key;
            where = "thumbnail " + std::to_string(index) + " of row " + std::to_string(index / cols) + ", top row " +
                    std::to_string(thumbs->GetTopRow());
        } else {
            cell = grid->GetNodeRect(focused);
            area = grid->GetRowsAreaRect();
            hit = grid->GetNodeAt((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2) == focused;
            where = "row " + std::to_string(grid->GetAbsoluteIndex(focused)) + ", top row " +
                    std::to_string(grid->GetTopIndex());
        }
        const bool inside = cell.Bottom > cell.Top && cell.Top >= area.Top && cell.Bottom <= area.Bottom;
        if (inside && hit) return "";
        return where + ": " + std::to_string(cell.Top) + ".." + std::to_string(cell.Bottom) + " in " +
               std::to_string(area.Top) + ".." + std::to_string(area.Bottom) + (hit ? "" : ", not found there");
    }
};

}  // namespace

TEST(StartKeysOnX11, AStartOnAFileLeavesTheKeyboardInTheListRightShowsTheNextFileAndDeleteAsksAboutIt) {
    if (!programx11::HaveTools() || !x11check::HaveTool("xwininfo")) GTEST_SKIP() << "xvfb-run or xdotool is missing";
    for (x11check::TManager manager : {x11check::TManager::Openbox, x11check::TManager::None}) {
        SCOPED_TRACE(manager == x11check::TManager::Openbox ? "openbox" : "no window manager");
        x11check::RunChildUnder(manager, "StartKeysX11", kStartKeysChild);
    }
}

TEST(StartRowOnX11, AStartOnAFileLowInTheListShowsItsRowInDetailsAndThumbnailsSmallOrMaximised) {
    if (!programx11::HaveTools() || !x11check::HaveTool("xwininfo")) GTEST_SKIP() << "xvfb-run or xdotool is missing";
    x11check::RunChildUnder(x11check::TManager::Openbox, "StartRowX11", kStartRowChild);
}

// Runs on the virtual display only.
TEST_F(StartRowX11, ChildOnTheDisplay) {
    if (!std::getenv(kStartRowChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "many/";
    ASSERT_TRUE(ForceDirectories(folder));
    auto fileName = [](int I) {
        char name[16];
        std::snprintf(name, sizeof name, "p%03d.png", I);
        return std::string(name);
    };
    for (int i = 0; i < 200; ++i) programx11::WritePicture(folder + fileName(i), 16, 12);
    RunOnce();
    auto storeSettings = [&](const char* Mode, const char* Height, bool Maximised) {
        Store(MainSettingsKey, {{"ImageFormat", "*.png;#3#3#0#"},
                                {"FileDisplayMode", Mode},
                                {"TipsOnStart", "False"},
                                {"GetStarted", "False"},
                                {"QLLeft", "40"},
                                {"QLTop", "40"},
                                {"QLWidth", "700"},
                                {"QLHeight", Height},
                                {"LMax", Maximised ? "True" : "False"}});
    };
    // The window's placing (the window manager's) handled.
    auto settleWindow = [&] {
        Settle();
        HandleSentKeys();
        Settle();
    };
    // The files in the list's order.
    storeSettings("0", "480", false);
    StartListing(folder);
    std::vector<std::string> listed;
    for (Integer i = 0, n = frmMain->GridControl->PrepareAllList(); i < n; ++i) {
        TFileRecord rec;
        frmMain->GridControl->GetListFileRecord(i, rec);
        listed.push_back(rec.Name);
    }
    ASSERT_EQ(listed.size(), 200u);
    Close();
    FreeProgramForms();
    for (const char* mode : {"0", "1"})
        for (const bool maximised : {false, true})
            // Low in the list, near its end, and last.
            for (const size_t row : {150u, 197u, 199u}) {
                const std::string name = listed[row];
                SCOPED_TRACE(std::string(*mode == '0' ? "details" : "thumbnails") +
                             (maximised ? ", maximised, " : ", small window, ") + name);
                storeSettings(mode, "480", maximised);
                Start({folder + name});
                ASSERT_TRUE(RunUntil([&] {
                    return frmMain->CurrentFile.Name == name && programx11::Viewable(frmMain) &&
                           (frmMain->GetHeight() > 600) == maximised;
                })) << "shown: "
                    << frmMain->CurrentFile.Name << ", window height " << frmMain->GetHeight();
                settleWindow();
                EXPECT_EQ(CurrentRowHidden(), "");
                Close();
                FreeProgramForms();
            }

    // The user makes the window smaller while a low row or thumbnail is current: it stays in view.
    // One the user scrolled out of view stays out of it.
    // The window's client to Height (its frame's outer height is more).
    auto resizeTo = [&](Integer Height) {
        const Integer before = frmMain->GetHeight();
        x11check::XDoTool("windowsize --sync " + std::to_string(uitest::NativeWindowId(frmMain)) + " 700 " +
                          std::to_string(Height));
        EXPECT_TRUE(RunUntil([&] { return frmMain->GetHeight() < before; })) << frmMain->GetHeight();
        settleWindow();
    };
    const std::string name = listed[150];
    for (const char* mode : {"0", "1"}) {
        const bool thumbnails = *mode == '1';
        SCOPED_TRACE(thumbnails ? "thumbnails" : "details");
        storeSettings(mode, "700", false);
        Start({folder + name});
        ASSERT_TRUE(RunUntil([&] {
            return frmMain->CurrentFile.Name == name && programx11::Viewable(frmMain) && frmMain->GetHeight() > 600;
        }));
        settleWindow();
        ASSERT_EQ(CurrentRowHidden(), "");
        resizeTo(480);
        EXPECT_EQ(CurrentRowHidden(), "") << "made smaller";
        // Three pages down by the scroll bar.
        TControl* view = thumbnails ? static_cast<TControl*>(frmMain->ThumbGrid) : frmMain->FileGrid;
        auto topRow = [&] { return thumbnails ? frmMain->ThumbGrid->GetTopRow() : frmMain->FileGrid->GetTopIndex(); };
        for (int i = 0; i < 3; ++i) view->Perform(WM_VSCROLL, SB_PAGEDOWN);
        const Integer top = topRow();
        ASSERT_NE(CurrentRowHidden(), "");
        resizeTo(420);
        EXPECT_EQ(topRow(), top) << "scrolled back to the current file";
        Close();
        FreeProgramForms();
    }
}

// Runs on the virtual display only.
TEST_F(StartKeysX11, ChildOnTheDisplay) {
    if (!std::getenv(kStartKeysChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "pics/";
    ASSERT_TRUE(ForceDirectories(folder));
    for (const char* name : {"p1.png", "p2.png", "p3.png"}) programx11::WritePicture(folder + name, 60, 40);
    RunOnce();
    Store(MainSettingsKey, {{"ImageFormat", "*.png;#3#3#0#"},
                            {"FileDisplayMode", "0"},
                            {"ConfirmDeleteFile", "True"},
                            {"TipsOnStart", "False"},
                            {"GetStarted", "False"}});
    Start({folder + "p2.png"});
    ASSERT_TRUE(RunUntil([&] { return frmMain->CurrentFile.Name == "p2.png" && programx11::Viewable(frmMain); }))
        << "shown: " << frmMain->CurrentFile.Name;
    EXPECT_EQ(GetFocus(), frmMain->FileGrid)
        << "the keyboard is with " << (GetFocus() ? GetFocus()->GetName() : "nothing");
    // The file after it in the list's order.
    std::string next;
    for (Integer i = 0, n = frmMain->GridControl->PrepareAllList(); i + 1 < n && next.empty(); ++i) {
        TFileRecord rec;
        frmMain->GridControl->GetListFileRecord(i, rec);
        if (rec.Name != "p2.png") continue;
        frmMain->GridControl->GetListFileRecord(i + 1, rec);
        next = rec.Name;
    }
    ASSERT_FALSE(next.empty()) << "p2.png is last in the list";
    // The keys go to the window the window system made active, nowhere clicked.
    PressKeys("Right");
    EXPECT_TRUE(RunUntil([&] { return frmMain->CurrentFile.Name == next; }))
        << "Right left the list at " << frmMain->CurrentFile.Name << ", not at " << next;
    Settle();
    dialogs_.Answer(mrNo);
    PressKeys("Delete");
    ASSERT_TRUE(RunUntil([&] { return !dialogs_.Requests().empty(); })) << "Delete asked nothing";
    EXPECT_NE(dialogs_.Requests().back().Text.find(next), std::string::npos) << dialogs_.Requests().back().Text;
    EXPECT_TRUE(FileExists(folder + next));
    Close();
}
