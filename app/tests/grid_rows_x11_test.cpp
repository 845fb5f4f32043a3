// The thumbnail grid and the status line follow the files of the folder shown, through the real
// window: on a virtual display under openbox, a folder of two pictures and two videos shown as
// large thumbnails, a new text document and a new image saved into it from File > New.. (typed
// and saved with the keys a user uses), then one deleted with the Delete key. After each, the grid
// has a cell for every file listed, and the status line counts them. Skipped when the tools are
// missing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/tests/program_x11.h"
#include "catalogue/file_list.h"
#include "catalogue/thumb_grid.h"
#include "components/tests/x11_check.h"
#include "framework/std_controls.h"
#include "framework/testing/skips.h"

namespace {

const char* const kGridRowsChild = "LUMORA_GRID_ROWS_X11_CHILD";

class GridRowsX11 : public ProgramX11 {
protected:
    // The names the thumbnail grid's cells show, sorted.
    static std::vector<std::string> CellNames() {
        std::vector<std::string> names;
        TgxThumbGrid2* grid = frmMain->ThumbGrid;
        for (Integer i = 0; i < grid->GetItemCount(); ++i) names.push_back(grid->ItemTexts(i).Name);
        std::sort(names.begin(), names.end());
        return names;
    }
    // The cells and the count agree with the files listed, which are Names.
    static void ExpectEveryFileShown(const std::vector<std::string>& Names) {
        EXPECT_EQ(ListedNames(), Names);
        EXPECT_EQ(CellNames(), Names);
        const std::string label = frmMain->lblselected->GetCaption();
        EXPECT_NE(label.find(" of " + std::to_string(Names.size())), std::string::npos) << label;
    }
};

}  // namespace

TEST(GridRowsOnX11, NewAndDeletedFilesShowInTheThumbnailsAndTheCountAtOnce) {
    if (!programx11::HaveTools()) GTEST_SKIP() << "xvfb-run or xdotool is missing";
    x11check::RunChildOnDisplay("GridRowsX11", kGridRowsChild, true);
}

// Runs on the virtual display only.
TEST_F(GridRowsX11, ChildOnTheDisplay) {
    if (!std::getenv(kGridRowsChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "Shown/";
    ASSERT_TRUE(ForceDirectories(folder));
    programx11::WritePicture(folder + "a.png", 40, 30);
    programx11::WritePicture(folder + "b.png", 30, 40);
    for (const char* name : {"clip1.avi", "clip2.avi"}) std::ofstream(folder + name) << "video";
    RunOnce();
    Store(MainSettingsKey, {{"ImageFormat", "*.png;*.jpg;#3#3#0#"},
                            {"TextFormat", "*.txt;#3#3#0#"},
                            {"VideoFormat", "*.avi;#3#3#0#"},
                            {"SoundFormat", "-#0#0#0#"},
                            {"FileDisplayMode", "1"},
                            {"TipsOnStart", "False"},
                            {"GetStarted", "False"}});
    StartListing(folder);
    ASSERT_TRUE(frmMain->LoadFile(folder + "a.png", lhDirect));
    Settle();
    ASSERT_TRUE(frmMain->ThumbGrid->GetVisible());
    std::vector<std::string> names = {"a.png", "b.png", "clip1.avi", "clip2.avi"};
    ExpectEveryFileShown(names);

    // File > New.. > "Text Document", a word typed and Ctrl+S.
    ChooseFromMenuBar("File", {"New..", "Text Document"});
    ASSERT_EQ(frmMain->CurrentFile.FullName, folder + "NewTextDocument.txt");
    PressKeys("N o t e s ctrl+s");
    ASSERT_TRUE(uitest::WaitUntil([&] { return FileExists(folder + "NewTextDocument.txt"); }, 15000));
    Settle();
    names.push_back("NewTextDocument.txt");
    std::sort(names.begin(), names.end());
    ExpectEveryFileShown(names);

    // File > New.. > "Image File" (its attributes as they come) and Ctrl+S.
    dialogs_.AnswerForm(mrOk, nullptr);
    ChooseFromMenuBar("File", {"New..", "Image File"});
    ASSERT_EQ(frmMain->CurrentFile.FullName, folder + "NewImage.jpg");
    PressKeys("ctrl+s");
    ASSERT_TRUE(uitest::WaitUntil([&] { return FileExists(folder + "NewImage.jpg"); }, 15000));
    Settle();
    names.push_back("NewImage.jpg");
    std::sort(names.begin(), names.end());
    ExpectEveryFileShown(names);

    // The new image deleted with the Delete key (the question answered Yes).
    dialogs_.Answer(mrYes);
    PressKeys("Delete");
    ASSERT_TRUE(uitest::WaitUntil([&] { return !FileExists(folder + "NewImage.jpg"); }, 15000));
    Settle();
    names.erase(std::find(names.begin(), names.end(), "NewImage.jpg"));
    ExpectEveryFileShown(names);
}
