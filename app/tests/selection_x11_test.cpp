// Shift with the keys and with a click selects a range of files in the file list and in the
// thumbnail grid, through the real window: on a virtual display under openbox, xdotool presses
// the keys and clicks the rows a user does, the status line counts what is selected and a copy of
// the selection lands on the disk. Skipped when the tools are missing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/tests/program_x11.h"
#include "catalogue/thumb_grid.h"
#include "components/tests/x11_check.h"
#include "components/toolbar.h"
#include "dbgrid/db_grid.h"
#include "framework/file_utils.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"
#include "framework/testing/skips.h"
#include "framework/tree_view.h"

namespace {

const char* const kSelectionChild = "LUMORA_SELECTION_X11_CHILD";

class SelectionX11 : public ProgramX11 {
protected:
    static std::string Label() { return frmMain->lblselected->GetCaption(); }
    // The status line says Text once the program has taken the keys.
    static testing::AssertionResult Says(const std::string& Text) {
        if (uitest::WaitUntil(
                [&] {
                    uitest::IdleTurns(1);
                    return Label() == Text;
                },
                15000))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the status line says \"" << Label() << "\", not \"" << Text << "\"";
    }
    static std::string Name(int I) {
        char name[16];
        std::snprintf(name, sizeof name, "%02d.png", I);
        return name;
    }
    // The names of the file list's rows, top first.
    static std::vector<std::string> Rows() {
        std::vector<std::string> names;
        for (Integer i = 0; i < frmMain->FileGrid->GetAbsoluteCount(); ++i) {
            TFileRecord rec;
            frmMain->GridControl->NodeToFileRecord(frmMain->FileGrid->GetAbsoluteNode(i), rec);
            names.push_back(rec.Name);
        }
        return names;
    }
    // The keys have moved to the row of Name, and the file under it is shown.
    static testing::AssertionResult ShowsRow(const std::string& Name) {
        if (uitest::WaitUntil([&] {
                uitest::IdleTurns(1);
                return frmMain->CurrentFile.Name == Name;
            }))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "the window shows \"" << frmMain->CurrentFile.Name << "\", not \"" << Name << "\"";
    }
};

}  // namespace

TEST(SelectionOnX11, ShiftWithTheKeysOrAClickSelectsFromTheRowTheKeysMovedTo) {
    if (!programx11::HaveTools()) GTEST_SKIP() << "xvfb-run or xdotool is missing";
    x11check::RunChildOnDisplay("SelectionX11", kSelectionChild, true);
}

// Runs on the virtual display under openbox only.
TEST_F(SelectionX11, ChildOnTheDisplay) {
    if (!std::getenv(kSelectionChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "Forty/";
    ASSERT_TRUE(ForceDirectories(folder));
    // Each written a minute after the one before, so that the list's order is certain.
    for (int i = 1; i <= 40; ++i) {
        programx11::WritePicture(folder + Name(i), 8, 8);
        ASSERT_EQ(FileSetDate(folder + Name(i), FileAge(folder + Name(i)) - (40 - i) * 60), 0);
    }
    ShowIn(folder, Name(1));
    const std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), 40u);
    // The list shows its first rows.
    ASSERT_TRUE(frmMain->LoadFile(folder + rows[0], lhDirect));
    Settle();

    // A click on the third row, then Shift with the arrows, End, Home and Page Down.
    const programx11::TSpot third = SpotOf(folder + rows[2]);
    ASSERT_TRUE(third);
    x11check::Click(frmMain->FileGrid, third.At);
    ASSERT_TRUE(ShowsRow(rows[2]));
    EXPECT_TRUE(Says("Selected: 1 of 40"));
    x11check::XDoTool("key --delay 80 shift+Down shift+Down");
    EXPECT_TRUE(Says("Selected: 3 of 40"));
    x11check::XDoTool("key shift+Up");
    EXPECT_TRUE(Says("Selected: 2 of 40"));
    x11check::XDoTool("key shift+End");
    EXPECT_TRUE(Says("Selected: 38 of 40"));
    x11check::XDoTool("key Home");
    EXPECT_TRUE(Says("Selected: 1 of 40"));
    x11check::XDoTool("key shift+Next");
    ASSERT_TRUE(uitest::WaitUntil([&] {
        uitest::IdleTurns(1);
        return Label() != "Selected: 1 of 40" && frmMain->CurrentFile.Name != rows[0];
    }));
    EXPECT_EQ(Label(), "Selected: " + std::to_string(frmMain->FileGrid->GetFocusedAbsoluteIndex() + 1) + " of 40");

    // The keys move to the seventh row; Shift with a click on the tenth selects from there.
    x11check::XDoTool("key Home");
    EXPECT_TRUE(Says("Selected: 1 of 40"));
    x11check::XDoTool("key --delay 80 Down Down Down Down Down Down");
    ASSERT_TRUE(ShowsRow(rows[6]));
    const programx11::TSpot tenth = SpotOf(folder + rows[9]);
    ASSERT_TRUE(tenth);
    ASSERT_TRUE(x11check::PointAt(x11check::TopLevelId(frmMain->FileGrid),
                                  [&] { return frmMain->FileGrid->ClientToScreen(tenth.At); }));
    x11check::XDoTool("keydown shift click 1 keyup shift");
    EXPECT_TRUE(Says("Selected: 4 of 40"));
    Close();
}

namespace {

const char* const kThumbsChild = "LUMORA_SELECTION_THUMBS_X11_CHILD";

class ThumbSelectionX11 : public SelectionX11 {
protected:
    // Runs the loop until the keys typed so far are handled, and the window's turns after them.
    static void KeysHandled() {
        HandleSentKeys();
        for (int i = 0; i < 3; ++i) uitest::IdleTurns(1);
    }
    // The names of the selected files, in the list's order.
    static std::vector<std::string> Selected() {
        std::vector<std::string> names;
        for (Integer i = 0, n = frmMain->GridControl->PrepareSelectedList(); i < n; ++i) {
            TFileRecord rec;
            frmMain->GridControl->GetListFileRecord(i, rec);
            names.push_back(rec.Name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace

TEST(SelectionOnX11, ShiftWithTheKeysInTheThumbnailsSelectsFromTheCellTheKeysOrAClickMovedTo) {
    if (!programx11::HaveTools()) GTEST_SKIP() << "xvfb-run or xdotool is missing";
    x11check::RunChildOnDisplay("ThumbSelectionX11", kThumbsChild, true);
}

// Runs on the virtual display under openbox only.
TEST_F(ThumbSelectionX11, ChildOnTheDisplay) {
    if (!std::getenv(kThumbsChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "Many/";
    ASSERT_TRUE(ForceDirectories(folder));
    const int count = 30;
    for (int i = 1; i <= count; ++i) {
        programx11::WritePicture(folder + Name(i), 8, 8);
        ASSERT_EQ(FileSetDate(folder + Name(i), FileAge(folder + Name(i)) - (count - i) * 60), 0);
    }
    RunOnce();
    Store(MainSettingsKey, {{"ImageFormat", "*.png;#3#3#0#"},
                            {"FileDisplayMode", "1"},
                            {"TipsOnStart", "False"},
                            {"GetStarted", "False"}});
    StartListing(ExcludeTrailingPathDelimiter(folder));
    TgxThumbGrid2* grid = frmMain->ThumbGrid;
    ASSERT_TRUE(grid->GetVisible());
    const std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), size_t(count));
    const Integer cols = grid->GetColCount();
    ASSERT_GE(cols, 2) << "the grid is too narrow for a range across its rows";
    auto at = [&](const std::string& Name) {
        return Integer(std::find(rows.begin(), rows.end(), Name) - rows.begin());
    };
    const Integer last = count - 1, middle = cols + cols / 2 + 1;

    // The first anchor with a click on the cell, the others with the keys that go there.
    const programx11::TSpot spot = SpotOf(folder + rows[middle]);
    ASSERT_TRUE(spot);
    x11check::Click(spot.Control, spot.At);
    ASSERT_TRUE(ShowsRow(rows[middle]));
    ASSERT_EQ(GetFocus(), grid);
    // The keys that go to the anchor from the first cell, and the keys from each anchor, with the
    // cell each reaches (-1: wherever a page reaches).
    struct TAnchor {
        Integer Index;
        std::string Keys;
    };
    std::string toMiddle = "Home";
    for (Integer i = 0; i < middle; ++i) toMiddle += " Right";
    const TAnchor anchors[] = {
        {middle, toMiddle}, {0, "Home"}, {last, "End"}, {cols, toMiddle.substr(0, 4 + 6 * cols)}};
    struct TKey {
        const char* Name;
        std::function<Integer(Integer)> Reaches;
    };
    const TKey keys[] = {
        {"Right", [&](Integer A) { return std::min(A + 1, last); }},
        {"Left", [&](Integer A) { return std::max<Integer>(A - 1, 0); }},
        {"Down", [&](Integer A) { return A + cols <= last ? A + cols : A; }},
        {"Up", [&](Integer A) { return A - cols >= 0 ? A - cols : A; }},
        {"Home", [](Integer) { return 0; }},
        {"End", [&](Integer) { return last; }},
        {"Next", [](Integer) { return -1; }},
        {"Prior", [](Integer) { return -1; }},
    };
    bool first = true;
    for (const TAnchor& anchor : anchors) {
        for (const TKey& key : keys) {
            SCOPED_TRACE(std::string("shift+") + key.Name + " from " + rows[anchor.Index]);
            if (!first) {
                x11check::XDoTool("key --delay 30 " + anchor.Keys);
                KeysHandled();
            }
            first = false;
            ASSERT_EQ(frmMain->CurrentFile.Name, rows[anchor.Index]);
            ASSERT_EQ(Selected(), std::vector<std::string>{rows[anchor.Index]});
            x11check::XDoTool(std::string("key shift+") + key.Name);
            KeysHandled();
            const Integer reached = at(frmMain->CurrentFile.Name);
            if (key.Reaches(anchor.Index) >= 0) {
                EXPECT_EQ(reached, key.Reaches(anchor.Index));
            }
            // Every file from the anchor to the cell reached, in the list's order, and no other.
            std::vector<std::string> range(rows.begin() + std::min(anchor.Index, reached),
                                           rows.begin() + std::max(anchor.Index, reached) + 1);
            std::sort(range.begin(), range.end());
            EXPECT_EQ(Selected(), range);
            EXPECT_TRUE(Says("Selected: " + std::to_string(range.size()) + " of " + std::to_string(count)));
        }
    }

    // A selection copied with the Quick Move window: the files on the disk are the range.
    frmMain->Settings.ConfirmQuickMoveFiles = false;
    frmMain->rdbCopy->SetChecked(true);
    for (const std::string& keysFromAnchor : {std::string("shift+Down shift+Right"), std::string("shift+End")}) {
        SCOPED_TRACE(keysFromAnchor);
        const std::string target = dir_ + "Copy" + std::to_string(keysFromAnchor.size()) + "/";
        ASSERT_TRUE(ForceDirectories(target));
        frmMain->AddDirectoryToFavourites(target);
        x11check::XDoTool("key --delay 30 " + toMiddle);
        KeysHandled();
        x11check::XDoTool("key --delay 60 " + keysFromAnchor);
        KeysHandled();
        const Integer reached = at(frmMain->CurrentFile.Name);
        std::vector<std::string> range(rows.begin() + std::min(middle, reached),
                                       rows.begin() + std::max(middle, reached) + 1);
        std::sort(range.begin(), range.end());
        ASSERT_EQ(Selected(), range);
        // A double click on the folder in the Quick Move window copies the selection there.
        DoubleClickQuickMoveFolder(target);
        std::vector<std::string> copied;
        EXPECT_TRUE(uitest::WaitUntil([&] {
            uitest::IdleTurns(1);
            copied.clear();
            TSearchRec sr;
            if (FindFirst(target + "*.png", faAnyFile, sr) == 0) {
                do {
                    copied.push_back(sr.Name);
                } while (FindNext(sr) == 0);
            }
            FindClose(sr);
            std::sort(copied.begin(), copied.end());
            return copied.size() >= range.size();
        })) << copied.size()
            << " of " << range.size() << " files copied";
        EXPECT_EQ(copied, range);
        // The keyboard back in the grid for the next keys.
        x11check::Click(frmMain->ThumbGrid, SpotOf(folder + rows[0]).At);
        ASSERT_TRUE(uitest::WaitUntil([&] {
            uitest::IdleTurns(1);
            return GetFocus() == grid;
        }));
    }
    Close();
}
