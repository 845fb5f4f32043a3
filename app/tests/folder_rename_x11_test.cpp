// A folder renamed through the real window: on a virtual display (xvfb-run, openbox for the
// focus of the question) the folder tree's menu is opened with a right-click, "Rename Directory"
// chosen and the new name typed with xdotool; Python's configparser then reads the descriptions
// of the files inside under the folder's new name only. Skipped when those tools are missing.

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/tests/program_test.h"
#include "app/tests/program_x11.h"
#include "catalogue/descriptions.h"
#include "catalogue/tests/description_oracle.h"
#include "components/shell_tree.h"
#include "components/tests/x11_check.h"
#include "framework/dialog_service.h"
#include "framework/timer.h"
#include "framework/tree_view.h"

namespace {

const char* const kChild = "LUMORA_FOLDER_RENAME_X11_CHILD";

class FolderRenameX11 : public ProgramX11 {};

TEST(FolderRenameOnX11, TheDescriptionsInsideAnswerUnderTheNewName) {
    for (const char* tool : {"xvfb-run", "xdotool", "python3"})
        if (!x11check::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    x11check::RunChildOnDisplay("FolderRenameX11", kChild, true);
}

// Runs on the virtual display only.
TEST_F(FolderRenameX11, ChildOnTheDisplay) {
    if (!std::getenv(kChild)) GTEST_SKIP() << "runs inside the X11 check";
    const std::string album = dir_ + "Photos/Album/", trip = dir_ + "Photos/Trip/";
    ASSERT_TRUE(ForceDirectories(album + "inner"));
    for (const char* name : {"a.txt", "inner/c.txt"}) std::ofstream(album + name) << name;
    RunOnce();
    // Without the tip of the day and the getting-started form, which would stand over the tree.
    Store(MainSettingsKey, {{"TipsOnStart", "False"}, {"GetStarted", "False"}});
    StartListing(ExcludeTrailingPathDelimiter(album));
    ASSERT_EQ(frmMain->GetDirTreePath(), album);
    ASSERT_TRUE(dmTempDB->SetDescriptionText(album + "a.txt", "Sea, \"view\"\nline two"));
    ASSERT_TRUE(dmTempDB->SetDescriptionText(album + "inner/c.txt", "deep"));
    ASSERT_TRUE(dmTempDB->SetDescriptionText(dir_ + "Photos/top.txt", "stays"));

    // The real question, answered by typing; one nobody answers is cancelled after 20 s.
    TDialogService* scripted = SetDialogService(nullptr);
    TTimer guard(nullptr);
    programx11::AnswerForgottenDialogs(guard, 20000, mrCancel);
    ASSERT_EQ(std::system("(id=$(timeout 20 xdotool search --sync --onlyvisible --name '^Rename Directory$' | "
                          "head -n 1); timeout 60 xdotool windowfocus --sync $id key --delay 50 ctrl+a BackSpace; "
                          "xdotool type --delay 50 Trip; xdotool key Return) >/dev/null 2>&1 &"),
              0);
    TShellTree* tree = frmMain->DirTree;
    ASSERT_NE(tree->GetSelected(), nullptr);
    tree->GetSelected()->MakeVisible();
    Settle();
    const TRect node = tree->GetSelected()->DisplayRect(true);
    ChooseByRightClick({tree, {(node.Left + node.Right) / 2, (node.Top + node.Bottom) / 2}}, "Rename Directory");
    guard.SetEnabled(false);
    SetDialogService(scripted);
    ASSERT_TRUE(DirectoryExists(trip)) << "the folder was not renamed";
    Settle();

    const std::map<std::string, std::string> oracle = ReadWithConfigParser(DescriptionStoreFile());
    ASSERT_FALSE(oracle.empty()) << "python3 configparser did not run";
    EXPECT_EQ(oracle, (std::map<std::string, std::string>{{trip + "a.txt", ">\"Sea, \"\"view\"\"\",\"line two\"<"},
                                                          {trip + "inner/c.txt", ">deep<"},
                                                          {dir_ + "Photos/top.txt", ">stays<"}}));
    // The list shows the folder's files under its new name.
    EXPECT_EQ(frmMain->GetDirTreePath(), trip);
    TFileRecord rec;
    ASSERT_GT(frmMain->GridControl->PrepareAllList(), 0);
    frmMain->GridControl->GetListFileRecord(0, rec);
    EXPECT_EQ(rec.FullName, trip + "a.txt");
}

}  // namespace
