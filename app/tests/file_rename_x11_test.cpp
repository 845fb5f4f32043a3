// A file renamed through the real window: on a virtual display (xvfb-run, openbox for the focus
// of the dialog) F2 opens "Rename File" over the file list and the new name is typed with
// xdotool; the bookmark lists then name the file by its new name, the open one and those kept
// only on disk (read back from their files, an entry relative to its list included). Skipped
// when those tools are missing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "app/tests/program_test.h"
#include "app/tests/program_x11.h"
#include "catalogue/file_list.h"
#include "catalogue/list_files.h"
#include "catalogue/temp_db.h"
#include "components/tests/x11_check.h"
#include "dbgrid/db_grid.h"
#include "dbgrid/mem_data.h"
#include "dialogs/rename.h"
#include "framework/dialog_service.h"
#include "framework/fields.h"
#include "framework/forms.h"
#include "framework/testing/skips.h"
#include "framework/timer.h"
#include "framework/window_backend.h"

namespace {

const char* const kFileRenameChild = "LUMORA_FILE_RENAME_X11_CHILD";

class FileRenameX11 : public ProgramX11 {};

TEST(FileRenameOnX11, TheBookmarksOfEveryListFollowTheFile) {
    for (const char* tool : {"xvfb-run", "xdotool"})
        if (!x11check::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    x11check::RunChildOnDisplay("FileRenameX11", kFileRenameChild, true);
}

// Runs on the virtual display only.
TEST_F(FileRenameX11, ChildOnTheDisplay) {
    if (!std::getenv(kFileRenameChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string photos = dir_ + "Photos/", trips = dir_ + "Trips.bkmk";
    ASSERT_TRUE(ForceDirectories(photos));
    for (const char* name : {"a.txt", "b.txt"}) std::ofstream(photos + name) << name;
    RunOnce();
    // Without the tip of the day and the getting-started form, which would stand over the list.
    Store(MainSettingsKey, {{"TipsOnStart", "False"}, {"GetStarted", "False"}, {"FileDisplayMode", "0"}});
    // The open list, and a list not open that names the file relative to itself.
    ASSERT_TRUE(WriteListFile(data_ + "bkmks.lst", {data_ + "Default.bkmk", trips}));
    ASSERT_TRUE(WriteListFile(data_ + "Default.bkmk", {photos + "a.txt", photos + "b.txt"}));
    ASSERT_TRUE(WriteListFile(trips, {"Photos/a.txt", photos + "b.txt", photos + "a.txt"}));
    StartListing(ExcludeTrailingPathDelimiter(photos));
    ASSERT_EQ(frmMain->GetDirTreePath(), photos);
    frmMain->Settings.WarningVisible[2] = false;
    frmMain->GridControl->GotoKeyIDOrFail(dmTempDB->FindKeyIDOfFile(photos + "a.txt"));
    ASSERT_TRUE(frmMain->SetCurrentFile(""));
    ASSERT_EQ(frmMain->CurrentFile.FullName, photos + "a.txt");
    frmMain->FileGrid->SetFocus();
    Settle();

    // The real dialog, answered by typing once it has the keyboard; one nobody answers is
    // cancelled after 20 s.
    TDialogService* scripted = SetDialogService(nullptr);
    TTimer guard(nullptr);
    programx11::AnswerForgottenDialogs(guard, 20000, mrCancel);
    auto dialog = [] { return dynamic_cast<TdlgRename*>(lumora_detail::ModalForm()); };
    programx11::TUserScript user(
        {{"the rename dialog has the keyboard",
          [&] {
              TdlgRename* form = dialog();
              return form && form->edtrenamefile->Focused() && programx11::Viewable(form) &&
                     programx11::HasKeyboard(form);
          },
          [] {
              x11check::XDoTool("key --delay 50 ctrl+a BackSpace");
              x11check::XDoTool("type --delay 50 beach");
          }},
         {"the new name is typed", [&] { return dialog() && dialog()->edtrenamefile->GetText() == "beach"; },
          [] { x11check::XDoTool("key Return"); }}});
    PressKeys("F2");
    EXPECT_TRUE(uitest::WaitUntil(
        [&] {
            uitest::IdleTurns(1);
            return user.Done() && Application->ModalLevel() == 0;
        },
        30000))
        << user.Waiting();
    guard.SetEnabled(false);
    SetDialogService(scripted);
    ASSERT_TRUE(FileExists(photos + "beach.txt")) << "the file was not renamed";
    Settle();

    auto lines = [](const std::string& File) {
        std::vector<std::string> read;
        EXPECT_TRUE(ReadListFile(File, read)) << File;
        return read;
    };
    EXPECT_EQ(lines(data_ + "Default.bkmk"), (std::vector<std::string>{photos + "beach.txt", photos + "b.txt"}));
    EXPECT_EQ(lines(trips), (std::vector<std::string>{photos + "beach.txt", photos + "b.txt", photos + "beach.txt"}));
    std::vector<std::string> open;
    TDataSet* t = dmTempDB->memMode4;
    for (t->First(); !t->GetEOF(); t->Next())
        open.push_back(dmTempDB->memMode4Path->GetAsString() + dmTempDB->memMode4Filename->GetAsString());
    EXPECT_EQ(open, (std::vector<std::string>{photos + "beach.txt", photos + "b.txt"}));
    EXPECT_EQ(frmMain->ChangedBookmarkList, data_ + "Default.bkmk");
}

}  // namespace
