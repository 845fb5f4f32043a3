// The first keys of a start act as the user expects, checked on a real X server under openbox and
// without a window manager: the program started on a picture (as `lumora pics/p2.jpg` is) leaves
// the keyboard in the file list, so Right shows the next picture and Delete then asks about it,
// with no click first. Skipped when the tools are missing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/tests/program_x11.h"
#include "dbgrid/db_grid.h"
#include "framework/file_utils.h"
#include "framework/testing/skips.h"

namespace {

const char* const kStartKeysChild = "LUMORA_START_KEYS_X11_CHILD";

class StartKeysX11 : public ProgramX11 {};

}  // namespace

TEST(StartKeysOnX11, AStartOnAFileLeavesTheKeyboardInTheListRightShowsTheNextFileAndDeleteAsksAboutIt) {
    if (!programx11::HaveTools() || !x11check::HaveTool("xwininfo")) GTEST_SKIP() << "xvfb-run or xdotool is missing";
    for (x11check::TManager manager : {x11check::TManager::Openbox, x11check::TManager::None}) {
        SCOPED_TRACE(manager == x11check::TManager::Openbox ? "openbox" : "no window manager");
        x11check::RunChildUnder(manager, "StartKeysX11", kStartKeysChild);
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
