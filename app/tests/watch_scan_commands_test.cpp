// The main window's "Watch Directory.." and "&Acquire Images from Camera/Scanner" commands on a
// started program: an image copied into the watched folder is shown by the real window, the scan
// dialog's last page is shown after it closes, and a missing source manager gives the command's
// message.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/tests/image_test_support.h"
#include "app/tests/program_test.h"
#include "app/tests/sane_test_device.h"
#include "dialogs/twain_dialog.h"
#include "dialogs/watch_directory.h"
#include "framework/edit_controls.h"
#include "framework/menus.h"
#include "framework/std_controls.h"

namespace {

class WatchScanCommands : public ProgramFolderTest {
protected:
    static void SetUpTestSuite() { TSaneTestDevice::KeepLoaded(); }
    void TearDown() override {
        WatchingDirectory() = false;
        ProgramFolderTest::TearDown();
    }
    TMenuItem* Command(const char* Name) {
        auto* item = dynamic_cast<TMenuItem*>(frmMain->FindComponent(Name));
        EXPECT_NE(item, nullptr);
        EXPECT_TRUE(item && item->GetVisible());
        return item;
    }
    // Waits, turning the window's idle handler, until FileName is the current file.
    bool WaitShown(const std::string& FileName) {
        return uitest::WaitUntil([&] {
            Turn();
            return frmMain->CurrentFile.FullName == FileName;
        });
    }
};

}  // namespace

TEST_F(WatchScanCommands, AnImageCopiedIntoTheWatchedFolderIsShownByTheWindow) {
    imagetest::WritePattern(folder_ + "b.jpg", 8, 6);
    StartInFolder();
    const std::string watched = dir_ + "Watched/";
    ASSERT_TRUE(ForceDirectories(watched));
    dialogs_.AnswerForm(mrCancel, [&](TCustomForm* Form) {
        auto* tool = dynamic_cast<Tdlgwatchdirectory*>(Form);
        ASSERT_NE(tool, nullptr);
        tool->chkwatchdirectory->SetChecked(true);
        tool->edtWatchDir->SetText(watched);
        tool->BitBtn1->Click();
    });
    Command("mkWatchDirectory")->Click();
    ASSERT_NE(frmMain->dlgwatchdirectory, nullptr);
    EXPECT_EQ(frmMain->Settings.WatchDirectoryDirectory, watched);
    frmMain->mnuFileClick(nullptr);
    EXPECT_TRUE(frmMain->mkWatchDirectory->GetChecked());

    imagetest::WritePattern(dir_ + "new.png", 8, 6);
    std::filesystem::rename(dir_ + "new.png", watched + "new.png");
    ASSERT_TRUE(WaitShown(watched + "new.png"));
    EXPECT_EQ(frmMain->GetDirTreePath(), watched);

    // Turned off, the tool is gone.
    dialogs_.AnswerForm(mrCancel, [&](TCustomForm* Form) {
        auto* tool = dynamic_cast<Tdlgwatchdirectory*>(Form);
        EXPECT_TRUE(tool->chkwatchdirectory->GetChecked());
        EXPECT_EQ(tool->edtWatchDir->GetText(), watched);
        tool->chkwatchdirectory->SetChecked(false);
        tool->BitBtn1->Click();
    });
    Command("mkWatchDirectory")->Click();
    EXPECT_EQ(frmMain->dlgwatchdirectory, nullptr);
    frmMain->mnuFileClick(nullptr);
    EXPECT_FALSE(frmMain->mkWatchDirectory->GetChecked());
}

TEST_F(WatchScanCommands, TheScanCommandShowsTheLastPageOrTellsOfTheDriver) {
    if (!TSaneTestDevice::Available()) GTEST_SKIP() << "scanimage (sane-utils) is not installed";
    imagetest::WritePattern(folder_ + "b.jpg", 8, 6);
    StartInFolder();
    frmMain->Settings.WarningVisible[28] = false;

    // Without the source manager beside the program the command tells of the driver.
    SetWindowsDirectory(dir_);
    dialogs_.Answer(mrOk);
    Command("mkAcquire")->Click();
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
    EXPECT_EQ(dialogs_.Requests()[0].Text, "Lumora encountered an error with your scanner support (SANE)");
    EXPECT_EQ(dialogs_.Requests()[0].DlgType, mtInformation);

    TSaneTestDevice device;
    dialogs_.Clear();
    dialogs_.AnswerForm(mrCancel, [&](TCustomForm* Form) {
        auto* scan = dynamic_cast<TdlgTwain*>(Form);
        ASSERT_NE(scan, nullptr);
        EXPECT_EQ(scan->edtsavename->GetText(), folder_ + "Image.jpg");
        scan->edtsavename->SetText(folder_ + "scan.png");
        scan->chkautoincrement->SetChecked(true);
        scan->btnscan->Click();
    });
    Command("mkAcquire")->Click();
    ASSERT_TRUE(WaitShown(folder_ + "scan.png"));
    EXPECT_TRUE(frmMain->State.NoDialogOpen);
}
