// A folder renamed through the real window: on a virtual display (xvfb-run, openbox for the
// focus of the question) the folder tree's menu is opened with a right-click, "Rename Directory"
// chosen and the new name typed with xdotool; Python's configparser then reads the descriptions
// of the files inside under the folder's new name only, and the list files read back (bookmark
// lists open or not, the bookmark-file list, the favourite and recent folders) and the permanent
// thumbnails name the folder and its files by the new name. Skipped when those tools are missing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/tests/program_test.h"
#include "app/tests/program_x11.h"
#include "catalogue/descriptions.h"
#include "catalogue/lm_types.h"
#include "catalogue/tests/description_oracle.h"
#include "catalogue/thumb_grid.h"
#include "components/shell_tree.h"
#include "components/tests/x11_check.h"
#include "dialogs/input.h"
#include "framework/dialog_service.h"
#include "framework/forms.h"
#include "framework/testing/skips.h"
#include "framework/timer.h"
#include "framework/tree_view.h"
#include "framework/window_backend.h"

namespace {

const char* const kFolderRenameChild = "LUMORA_FOLDER_RENAME_X11_CHILD";

class FolderRenameX11 : public ProgramX11 {
protected:
    // A list file as the program writes it: one entry a line, each line ended by CR LF.
    static void WriteList(const std::string& File, const std::vector<std::string>& Lines) {
        std::ofstream out(File, std::ios::binary);
        for (const std::string& line : Lines) out << line << "\r\n";
    }
    static std::vector<std::string> ReadList(const std::string& File) {
        const std::string text = ReadFile(File);
        std::vector<std::string> lines;
        for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
            lines.push_back(text.substr(at, end - at));
        return lines;
    }
    static std::vector<std::string> Sorted(std::vector<std::string> Lines) {
        std::sort(Lines.begin(), Lines.end());
        return Lines;
    }
};

TEST(FolderRenameOnX11, TheDescriptionsInsideAnswerUnderTheNewName) {
    for (const char* tool : {"xvfb-run", "xdotool", "python3"})
        if (!x11check::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    x11check::RunChildOnDisplay("FolderRenameX11", kFolderRenameChild, true);
}

// Runs on the virtual display only.
TEST_F(FolderRenameX11, ChildOnTheDisplay) {
    if (!std::getenv(kFolderRenameChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string album = dir_ + "Photos/Album/", trip = dir_ + "Photos/Trip/";
    ASSERT_TRUE(ForceDirectories(album + "inner"));
    for (const char* name : {"a.txt", "inner/c.txt"}) std::ofstream(album + name) << name;
    RunOnce();
    // Without the tip of the day and the getting-started form, which would stand over the tree.
    Store(MainSettingsKey, {{"TipsOnStart", "False"}, {"GetStarted", "False"}});
    // The lists: the open bookmark list, one elsewhere (an entry relative to it) and one inside
    // the folder, the favourite and the recent folders.
    const std::string photos = dir_ + "Photos/";
    std::ofstream(photos + "top.txt") << "top.txt";
    WriteList(data_ + "bkmks.lst", {data_ + "Default.bkmk", dir_ + "Trips.bkmk", album + "inside.bkmk"});
    WriteList(data_ + "Default.bkmk", {album + "a.txt", photos + "top.txt"});
    WriteList(dir_ + "Trips.bkmk", {album + "a.txt", "Photos/Album/inner/c.txt", photos + "top.txt"});
    WriteList(album + "inside.bkmk", {"a.txt", album + "inner/c.txt"});
    WriteList(data_ + "favdir.txt", {album, photos, album + "inner/"});
    WriteList(data_ + "dirs.lst", {album + "inner/", dir_});
    StartListing(ExcludeTrailingPathDelimiter(album));
    ASSERT_EQ(frmMain->GetDirTreePath(), album);
    // A permanent thumbnail of a file inside.
    TBitmap thumb;
    thumb.SetPixelFormat(pf24bit);
    thumb.SetSize(8, 8);
    frmMain->ThumbGrid->StorePermanentThumbnail(&thumb, album + "inner/c.txt");
    ASSERT_FALSE(frmMain->ThumbGrid->GetPermanentThumbnailFile(album + "inner/c.txt").empty());
    ASSERT_TRUE(dmTempDB->SetDescriptionText(album + "a.txt", "Sea, \"view\"\nline two"));
    ASSERT_TRUE(dmTempDB->SetDescriptionText(album + "inner/c.txt", "deep"));
    ASSERT_TRUE(dmTempDB->SetDescriptionText(dir_ + "Photos/top.txt", "stays"));

    // The real question, answered by typing once it has the keyboard; one nobody answers is
    // cancelled after 20 s.
    TDialogService* scripted = SetDialogService(nullptr);
    TTimer guard(nullptr);
    programx11::AnswerForgottenDialogs(guard, 20000, mrCancel);
    auto question = [] {
        auto* form = dynamic_cast<TdlgInput*>(lumora_detail::ModalForm());
        return form && form->GetCaption() == "Rename Directory" ? form : nullptr;
    };
    programx11::TUserScript user(
        {{"the question has the keyboard",
          [&] {
              TdlgInput* form = question();
              return form && form->edtvalue->Focused() && programx11::Viewable(form) && programx11::HasKeyboard(form);
          },
          [] {
              x11check::XDoTool("key --delay 50 ctrl+a BackSpace");
              x11check::XDoTool("type --delay 50 Trip");
          }},
         {"the new name is typed", [&] { return question() && question()->edtvalue->GetText() == "Trip"; },
          [] { x11check::XDoTool("key Return"); }}});
    TShellTree* tree = frmMain->DirTree;
    ASSERT_NE(tree->GetSelected(), nullptr);
    tree->GetSelected()->MakeVisible();
    Settle();
    const TRect node = tree->GetSelected()->DisplayRect(true);
    ChooseByRightClick({tree, {(node.Left + node.Right) / 2, (node.Top + node.Bottom) / 2}}, "Rename Directory");
    EXPECT_TRUE(uitest::WaitUntil(
        [&] {
            uitest::IdleTurns(1);
            return user.Done() && Application->ModalLevel() == 0;
        },
        30000))
        << user.Waiting();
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

    // Every list names the folder and its files by the new name, open or not.
    EXPECT_EQ(ReadList(data_ + "Default.bkmk"), (std::vector<std::string>{trip + "a.txt", photos + "top.txt"}));
    EXPECT_EQ(ReadList(dir_ + "Trips.bkmk"),
              (std::vector<std::string>{trip + "a.txt", trip + "inner/c.txt", photos + "top.txt"}));
    EXPECT_EQ(ReadList(trip + "inside.bkmk"), (std::vector<std::string>{"a.txt", trip + "inner/c.txt"}));
    EXPECT_EQ(ReadList(data_ + "bkmks.lst"),
              (std::vector<std::string>{data_ + "Default.bkmk", dir_ + "Trips.bkmk", trip + "inside.bkmk"}));
    EXPECT_EQ(Sorted(ReadList(data_ + "favdir.txt")), Sorted({trip, photos, trip + "inner/"}));
    EXPECT_EQ(ReadList(data_ + "dirs.lst"), (std::vector<std::string>{trip + "inner/", dir_}));
    // The permanent thumbnail is the file's under its new name.
    std::vector<std::string> thumbs;
    for (const auto& entry : std::filesystem::directory_iterator(data_ + "Thumbs"))
        thumbs.push_back(entry.path().filename().string());
    EXPECT_EQ(Sorted(thumbs), Sorted({"info.txt", "x" + MakeCacheKey(trip + "inner/c.txt", 0) + ".jpg"}));
}

}  // namespace
