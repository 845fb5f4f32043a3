// Closing the program: what is asked and what is written, on a private store and data folder.

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/tests/program_test.h"
#include "catalogue/descriptions.h"
#include "catalogue/list_files.h"
#include "dialogs/access_password.h"
#include "framework/comctrls.h"
#include "framework/list_controls.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"
#include "platform/tests/file_fixture.h"

namespace {

class ShutdownTest : public ProgramTest {};

TEST_F(ShutdownTest, NothingIsWrittenUnlessTheProgramReallyCloses) {
    RunOnce();
    const std::string lists = data_ + "bkmks.lst";
    DeleteFile(lists);

    // Start-up never completed (the password was refused): nothing is asked or written.
    Store(MainSettingsKey, {{"TwainHandle", "42"}, {"ConfirmClosure", "True"}});
    const std::string before = StoreSnapshot();
    dialogs_.Answer(mrCancel).Answer(mrOk);
    Start();
    ASSERT_TRUE(frmMain->StartupIncomplete);
    uitest::IdleTurns(1);  // "Lumora will now close."
    Close();
    EXPECT_EQ(dialogs_.Pending(), 0u);
    EXPECT_EQ(dialogs_.Requests().size(), 2u);
    EXPECT_EQ(StoreSnapshot(), before);
    EXPECT_FALSE(FileExists(lists));
    FreeProgramForms();

    // The closing question answered No keeps the program open and writes nothing either.
    Store(MainSettingsKey, {{"TwainHandle", IntToStr(NoAccessPassword)}});
    Start();
    const std::string started = StoreSnapshot();
    dialogs_.Answer(mrNo);
    Close();
    EXPECT_FALSE(quit_);
    EXPECT_EQ(dialogs_.Requests().back().Text, "Are you sure you want to close Lumora?");
    EXPECT_EQ(StoreSnapshot(), started);
    EXPECT_FALSE(FileExists(lists));

    // Yes closes: the bookmark-list box is saved, one full path a line.
    frmMain->cmbBookmarkFile->GetItems()->Add(home_ + "Trips.bkmk");
    dialogs_.Answer(mrYes);
    Close();
    EXPECT_TRUE(quit_);
    EXPECT_EQ(ReadFile(lists), data_ + "Default.bkmk\r\n" + home_ + "Trips.bkmk\r\n");
    // The bracket opened for the close stays open.
    EXPECT_FALSE(frmMain->State.NoDialogOpen);
}

TEST_F(ShutdownTest, AFullScreenCloseKeepsTheBoundsRecordedBefore) {
    Start();
    frmMain->SetBounds(30, 40, 600, 400);
    frmMain->getmainformdimensions();
    frmMain->FullScreen = true;
    frmMain->SetBounds(0, 0, 1280, 1024);
    Close();
    ASSERT_TRUE(quit_);
    EXPECT_EQ(Stored(MainSettingsKey, "QLLeft"), "30");
    EXPECT_EQ(Stored(MainSettingsKey, "QLTop"), "40");
    EXPECT_EQ(Stored(MainSettingsKey, "QLWidth"), "600");
    EXPECT_EQ(Stored(MainSettingsKey, "QLHeight"), "400");
}

TEST_F(ShutdownTest, AnUnwritableDataFolderIsReportedOnceAndTheSettingsAreStillWritten) {
    Start();
    frmMain->DelayTrack->SetPosition(7);
    // A folder where the list file should be cannot be replaced by it (not even by root).
    ASSERT_TRUE(ForceDirectories(data_ + "bkmks.lst/"));
    dialogs_.Answer(mrOk);
    Close();
    ASSERT_TRUE(quit_);
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
    EXPECT_EQ(dialogs_.Requests()[0].Text, "Error encountered saving your list of Bookmark files.  The file, " + data_ +
                                               "bkmks.lst, could not be saved.  Is a directory.");
    EXPECT_EQ(dialogs_.Requests()[0].DlgType, mtWarning);
    EXPECT_TRUE(DirectoryExists(data_ + "bkmks.lst/"));
    EXPECT_EQ(Stored(MainSettingsKey, "SlideshowDelay"), "7");
}

// The data folder on a real disk that turns read-only, then fills up: the test program runs
// again with a private tmpfs mounted before the toolkit starts, and that child keeps its data
// folder there.
constexpr const char* kListsTmpfs = "LUMORA_SHUTDOWN_LISTS_TMPFS";

TEST_F(ShutdownTest, ListsThatCannotBeSavedOrClearedOnARealDiskNameTheFilesAndTheCause) {
    const auto ran = RunTestsWithTmpfs(dir_ + "disk/", 64, "ListsOnTmpfs.*", 2, kListsTmpfs);
    if (!ran) GTEST_SKIP() << "the system refuses a private tmpfs";
    EXPECT_TRUE(*ran);
}

// The child of the test above; skipped everywhere else.
class ListsOnTmpfs : public ShutdownTest {
protected:
    void SetUp() override {
        if (!std::getenv(kListsTmpfs)) LUMORA_CHILD_CASE_ONLY() << "runs inside ShutdownTest.ListsThatCannotBeSaved...";
        ShutdownTest::SetUp();
        disk_ = IncludeTrailingPathDelimiter(std::getenv(kListsTmpfs));
        env_.emplace_back("XDG_DATA_HOME", ExcludeTrailingPathDelimiter(disk_));
        data_ = disk_ + "Lumora/";
    }
    void TearDown() override {
        if (std::getenv(kListsTmpfs)) ShutdownTest::TearDown();
    }
    bool Remount(unsigned long Flags) {
        return mount(nullptr, disk_.c_str(), nullptr, MS_REMOUNT | Flags, nullptr) == 0;
    }
    std::string disk_;
};

TEST_F(ListsOnTmpfs, ClearedOnAReadOnlyDiskAndSavedOnAFullOne) {
    ASSERT_TRUE(ForceDirectories(data_));
    ASSERT_TRUE(WriteListFile(data_ + "favdir.txt", {home_ + "Photos/"}));
    ASSERT_TRUE(WriteListFile(data_ + "dirs.lst", {home_ + "Trips/"}));
    Start();
    ASSERT_EQ(frmMain->DataFolder, data_);
    frmMain->AddToRecentDestinationDirectories(home_ + "Art/");
    const char* const lists[] = {"favdir.txt", "dirs.lst", "bkmks.lst", "recent.lst"};
    auto onDisk = [&] {
        std::string all;
        for (const char* name : lists) all += std::string(name) + ": " + ReadFile(data_ + name) + "\n";
        return all;
    };

    // Read-only, Clear All removes neither list and says which and why, once.
    ASSERT_TRUE(Remount(MS_RDONLY));
    std::string before = onDisk();
    dialogs_.Answer(mrYes).Answer(mrOk);
    frmMain->favdirClearonclick(nullptr);
    EXPECT_EQ(dialogs_.Requests().back().Text,
              "Error encountered clearing your favourite directory list!  The files, " + data_ + "favdir.txt and " +
                  data_ + "dirs.lst, could not be removed.  Read-only file system.");
    EXPECT_EQ(dialogs_.Pending(), 0u);
    EXPECT_EQ(onDisk(), before);

    // Full, the lists with entries cannot be saved on close: one message names each list, its file
    // and the cause, and each keeps what it held.
    ASSERT_TRUE(Remount(0));
    frmMain->AddToRecentDestinationDirectories(home_ + "Art/");
    {
        std::ofstream filler(disk_ + "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {}
    }
    before = onDisk();
    const size_t asked = dialogs_.Requests().size();
    dialogs_.Answer(mrOk);
    Close();
    ASSERT_TRUE(quit_);
    ASSERT_EQ(dialogs_.Requests().size(), asked + 1);
    EXPECT_EQ(dialogs_.Requests().back().Text,
              ListsNotSaved(data_, "No space left on device.", {"favdir.txt", "dirs.lst", "bkmks.lst"}));
    EXPECT_EQ(onDisk(), before);
    DeleteFile(disk_ + "filler");
}

// A start on a full disk: once start-up is through the user is told, once, which files it could
// not write in the data folder and why, rather than a bare error box (or nothing, until a
// description is refused).
TEST_F(ListsOnTmpfs, AStartOnAFullDiskNamesTheFilesItCouldNotWriteAndWhy) {
    std::filesystem::remove_all(data_);
    ASSERT_TRUE(ForceDirectories(data_));
    {
        std::ofstream filler(disk_ + "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {}
    }
    dialogs_.Answer(mrOk);
    Start();
    Settle();
    std::string all;
    for (const TDialogRequest& r : dialogs_.Requests()) all += r.Text + "\n";
    ASSERT_EQ(dialogs_.Requests().size(), 1u) << all;
    EXPECT_EQ(dialogs_.Requests()[0].DlgType, mtWarning);
    // (The few bytes of a new "descrip.dat" still find room in the last page the filler left.)
    EXPECT_EQ(dialogs_.Requests()[0].Text, "Lumora could not write its files at start-up.  The file, " + data_ +
                                               "win.ini, could not be saved.  No space left on device.\n\n"
                                               "Descriptions, bookmark lists and folder lists may not be saved until "
                                               "this is mended.");
    DeleteFile(disk_ + "filler");
    Close();
    ASSERT_TRUE(quit_);
}

// The session ends from outside with a changed image shown, a changed bookmark list, a typed
// description and the closing question on: nothing is asked, the image file stays as it was, and
// the lists, the description and the settings are written (app/tests/session_end.sh ends the
// real program with signals, a dialog open).
TEST_F(ShutdownTest, TheEndOfTheSessionClosesWithoutQuestionsAndWritesNoChangedFile) {
    using testtools::RunTool;
    const std::string pics = home_ + "pics/";
    ASSERT_TRUE(ForceDirectories(pics));
    const std::string picture = pics + "a.bmp";
    ASSERT_TRUE(
        CopyFileVerified(std::string(std::getenv("LUMORA_TEST_SOURCE_DIR")) + "/demo/fixtures/tiny.bmp", picture));
    auto sha = [](const std::string& File) { return RunTool("sha256sum '" + File + "'").Output.substr(0, 64); };
    ASSERT_TRUE(CopyFileVerified(picture, pics + "b.bmp"));
    const std::string original = sha(picture);
    const std::string list = home_ + "Trips.bkmk";
    ASSERT_TRUE(WriteListFile(list, {picture}));
    RunOnce();
    Store(MainSettingsKey, {{"ConfirmClosure", "True"}, {"ConfirmBookmarkSaves", "True"}});
    for (const char* name : {"bkmks.lst", "favdir.txt", "dirs.lst"}) DeleteFile(data_ + name);
    Start();
    frmMain->SetTabToMode(4);
    frmMain->LoadBookmarkFile(list);
    Settle();
    ASSERT_TRUE(frmMain->LoadFile(picture, 1));
    frmMain->actImageRotateLeft->Execute();
    ASSERT_TRUE(frmMain->CurrentFileChanged());
    frmMain->DelayTrack->SetPosition(9);
    TFileRecord second;
    frmMain->FilenameToFileRecord(pics + "b.bmp", false, second);
    ASSERT_TRUE(dmTempDB->AddBookmark(second, -1));
    frmMain->AddDirectoryToFavourites(pics);
    frmMain->memDescription->SetText("typed, not stored yet");
    ASSERT_FALSE(frmMain->ChangedBookmarkList.empty());

    frmMain->EndSession();
    uitest::ProcessEvents();
    SetDialogService(&dialogs_);
    EXPECT_TRUE(quit_);
    EXPECT_TRUE(dialogs_.Requests().empty());
    EXPECT_EQ(sha(picture), original);
    EXPECT_EQ(RunTool("cat -A '" + list + "'").Output, picture + "^M$\n" + pics + "b.bmp^M$\n");
    EXPECT_TRUE(frmMain->ChangedBookmarkList.empty());
    EXPECT_EQ(ReadFile(data_ + "bkmks.lst"), list + "\r\n" + data_ + "Default.bkmk\r\n");
    EXPECT_EQ(ReadFile(data_ + "favdir.txt"), pics + "\r\n");
    EXPECT_TRUE(FileExists(data_ + "dirs.lst"));
    EXPECT_EQ(ReadStoredDescription(picture), ">\"typed, not stored yet\"<");
    EXPECT_EQ(Stored(MainSettingsKey, "SlideshowDelay"), "9");
}

}  // namespace
