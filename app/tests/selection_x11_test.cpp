// Shift with the keys and with a click selects a range of files in the file list, through the
// real window: on a virtual display under openbox, xdotool presses the keys and clicks the rows a
// user does, and the status line counts what is selected. Skipped when the tools are missing.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/tests/program_x11.h"
#include "components/tests/x11_check.h"
#include "dbgrid/db_grid.h"
#include "framework/std_controls.h"
#include "framework/testing/skips.h"

namespace {

const char* const kChild = "LUMORA_SELECTION_X11_CHILD";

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
    x11check::RunChildOnDisplay("SelectionX11", kChild, true);
}

// Runs on the virtual display under openbox only.
TEST_F(SelectionX11, ChildOnTheDisplay) {
    if (!std::getenv(kChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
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
