// Saving the shown image: the current file following a save under a new name, the folder table
// and the overwrite protocol around the save.

#include <gtest/gtest.h>

#include <fstream>

#include "app/tests/program_test.h"
#include "catalogue/file_list.h"
#include "catalogue/temp_db.h"
#include "framework/std_controls.h"

namespace {

class ImageSaveTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        folder_ = dir_ + "Photos/";
        other_ = dir_ + "Other/";
        ASSERT_TRUE(ForceDirectories(folder_));
        ASSERT_TRUE(ForceDirectories(other_));
        RunOnce();
        Store(MainSettingsKey, {{"ImageFormat", "*.jpg;*.png;*.bmp;#3#3#0#"}});
    }
    // Starts the program listing the folder with the named files in it.
    void StartIn(const std::vector<std::string>& Names) {
        for (const std::string& name : Names) std::ofstream(folder_ + name, std::ios::binary) << name;
        StartListing(ExcludeTrailingPathDelimiter(folder_));
        ASSERT_EQ(frmMain->GetDirTreePath(), folder_);
    }
    Integer Key(const std::string& Name) { return dmTempDB->FindKeyIDOfFile(folder_ + Name); }
    void MakeCurrent(const std::string& Name) {
        ASSERT_TRUE(frmMain->SetCurrentFile(folder_ + Name));
        ASSERT_EQ(frmMain->CurrentFile.Name, Name);
    }

    std::string folder_, other_;
};

TEST_F(ImageSaveTest, TheCurrentFileFollowsANewNameInTheFolderTable) {
    StartIn({"a.jpg", "b.jpg"});
    MakeCurrent("a.jpg");
    const Integer keyA = Key("a.jpg");

    // A new file beside the others gets a row of its own and the focus.
    std::ofstream(folder_ + "c.png") << "c";
    EXPECT_TRUE(frmMain->UpdateCurrentFilename(folder_ + "c.png", true));
    EXPECT_EQ(frmMain->CurrentFile.FullName, folder_ + "c.png");
    EXPECT_EQ(frmMain->CurrentFile.Name, "c.png");
    EXPECT_EQ(frmMain->CurrentFile.Path, folder_);
    EXPECT_GT(Key("c.png"), 0);
    EXPECT_EQ(frmMain->CurrentFile.KeyID, Key("c.png"));
    EXPECT_EQ(frmMain->GridControl->GetFocusedKeyID(), Key("c.png"));
    EXPECT_GT(Key("a.jpg"), 0);
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"a.jpg", "b.jpg", "c.png"}));
    EXPECT_NE(frmMain->lblfile->GetCaption().find(folder_ + "c.png"), std::string::npos);
    EXPECT_FALSE(frmMain->State.FolderRelistPending);

    // The same name again finds its row rather than adding one.
    frmMain->CurrentFile.NewlyCreatedFile = true;
    frmMain->AddCurrentFileToFolderDB(false);
    EXPECT_FALSE(frmMain->CurrentFile.NewlyCreatedFile);
    EXPECT_EQ(ListedNames().size(), 3u);

    // An existing file's row follows it to its new name; a row that held that name goes.
    MakeCurrent("a.jpg");
    std::ofstream(folder_ + "d.jpg") << "d";
    EXPECT_TRUE(frmMain->UpdateCurrentFilename(folder_ + "b.jpg", false));
    EXPECT_EQ(Key("b.jpg"), keyA);
    EXPECT_EQ(Key("a.jpg"), -1);
    EXPECT_EQ(frmMain->GridControl->GetFocusedKeyID(), keyA);

    // A file saved in another folder has the folder listed again after the dialog.
    EXPECT_TRUE(frmMain->UpdateCurrentFilename(other_ + "e.jpg", true));
    EXPECT_EQ(frmMain->CurrentFile.Path, other_);
    EXPECT_TRUE(frmMain->State.FolderRelistPending);
    EXPECT_EQ(Key("e.jpg"), -1);
}

}  // namespace
