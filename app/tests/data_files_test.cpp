// The program's own data files when the user protected them or they were damaged: a settings
// store, "descrip.dat", thumbnail index or bookmark list made read-only keeps its content and its
// mode (sha256sum, stat; the test runs as a user other than root, for whom modes count) and the
// user is told the change cannot be saved there, in messages that name the file and the cause; a
// settings store that cannot be read is kept aside byte for byte and the user is told the
// settings were reset.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "app/tests/program_test.h"
#include "catalogue/descriptions.h"
#include "components/toolbar.h"
#include "dialogs/open_directory.h"
#include "framework/testing/other_user.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"

namespace {

using testtools::RunTool;

class DataFilesTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        for (const char* tool : {"sha256sum", "stat"})
            if (RunTool(std::string("command -v ") + tool + " >/dev/null").Status != 0)
                GTEST_SKIP() << tool << " is not installed";
    }
    // sha256sum's sum and stat's mode of a file.
    static std::string Seen(const std::string& Path) {
        return RunTool("sha256sum < '" + Path + "'; stat -c %a '" + Path + "'").Output;
    }
};

const char* const kDataFilesOtherUserChild = "LUMORA_DATA_FILES_OTHER_USER_CHILD";

class DataFilesAsAnotherUser : public ScratchFolderTest {};

// Gives a file back its write permission however the test ends (the store is the test
// program's).
struct TWritableAgain {
    std::string Path;
    ~TWritableAgain() { chmod(Path.c_str(), 0600); }
};
// The same for a folder.
struct TFolderWritableAgain {
    std::string Path;
    ~TFolderWritableAgain() { chmod(Path.c_str(), 0700); }
};

}  // namespace

// Run as a user other than root, for whom the modes count.
TEST_F(DataFilesAsAnotherUser, ReadOnlyDataFilesStayAsTheyAreAndTheUserIsToldWhichAndWhy) {
    if (!otheruser::CanRunAsNonRoot()) GTEST_SKIP() << "no user other than root to run as";
    EXPECT_TRUE(
        otheruser::RunTestsAs("DataFilesTest.ReadOnlyDataFilesAsAnotherUser", kDataFilesOtherUserChild, dir_, 1));
}

TEST_F(DataFilesTest, ReadOnlyDataFilesAsAnotherUser) {
    if (!std::getenv(kDataFilesOtherUserChild)) LUMORA_CHILD_CASE_ONLY() << "runs as another user";
    ASSERT_NE(geteuid(), 0u);
    RunOnce();
    const std::string store = RegistryFileName(HKEY_LOCAL_MACHINE);
    const std::string descriptions = data_ + "descrip.dat";
    const std::string index = cache_ + "Cache/~cche.idx";
    const std::string list = home_ + "Trips.bkmk";
    std::ofstream(index, std::ios::binary) << home_ << "kept.jpg\n";
    std::ofstream(list, std::ios::binary) << home_ << "kept.jpg\r\n";
    std::ofstream(home_ + "new.jpg", std::ios::binary) << "a photo";
    RegistryUnload();
    TWritableAgain again[] = {{store}, {descriptions}, {index}, {list}};
    for (const TWritableAgain& file : again) ASSERT_EQ(chmod(file.Path.c_str(), 0444), 0) << file.Path;
    const std::string seen[] = {Seen(store), Seen(descriptions), Seen(index), Seen(list)};

    dialogs_.Answer(mrOk);
    Start();
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
    EXPECT_EQ(dialogs_.Requests()[0].Text, "The thumbnail index, " + index +
                                               ", is read-only: new thumbnails will not be saved in the "
                                               "thumbnail cache.");
    // A description cannot be stored: the user is told which file and why, every time, and the
    // descriptions stay shown.
    const std::string noDescription = "An error was encountered whilst trying to save your description in the file, " +
                                      descriptions + "!  The file is read-only.";
    for (const char* name : {"a.jpg", "b.jpg"}) {
        dialogs_.Answer(mrOk);
        EXPECT_FALSE(assigninidescription(home_ + name, "the harbour"));
        EXPECT_EQ(dialogs_.Requests().back().Text, noDescription);
    }
    EXPECT_EQ(DescriptionStoreFile(), descriptions);
    // A bookmark list cannot be saved: which and why.
    ASSERT_TRUE(frmMain->LoadBookmarkFile(list));
    TFileRecord rec;
    frmMain->FilenameToFileRecord(home_ + "new.jpg", false, rec);
    ASSERT_TRUE(dmTempDB->AddBookmark(rec, -1));
    dialogs_.Answer(mrOk);
    frmMain->mkSaveBookmarkfileClick(nullptr);
    EXPECT_EQ(dialogs_.Requests().back().Text,
              "An error was encountered saving the file, " + list + "!  The file is read-only.");
    frmMain->SetBookmarkFileChanged(false);
    // The settings cannot be written on close: the user is told which file and why, and the window
    // closes.
    dialogs_.Answer(mrOk);
    const size_t before = dialogs_.Requests().size();
    Close();
    EXPECT_TRUE(quit_);
    ASSERT_EQ(dialogs_.Requests().size(), before + 1);
    EXPECT_EQ(dialogs_.Requests().back().Text,
              "Error encountered writing your settings to your settings file, " + store + "!  The file is read-only.");
    FreeProgramForms();

    for (size_t i = 0; i < std::size(again); ++i) {
        EXPECT_EQ(Seen(again[i].Path), seen[i]) << again[i].Path;
        EXPECT_NE(seen[i].find("\n444\n"), std::string::npos) << seen[i];
    }
}

// The user's data folder cannot be made (the folder that holds it is not theirs to write): the
// first run's registration with the desktop fails and says so, naming the step and the cause, and
// the window is laid out all the same, its tool windows on the screen; once started the user is
// told which data folder cannot be used and why; the data folder stays where it lasts, nothing of
// the user's goes into a temporary folder removed at exit, and a description is refused, saying
// which file, which folder and why.
TEST_F(DataFilesAsAnotherUser, ADataFolderThatCannotBeMadeIsToldAndNothingIsKeptWhereItWouldNotLast) {
    if (!otheruser::CanRunAsNonRoot()) GTEST_SKIP() << "no user other than root to run as";
    EXPECT_TRUE(
        otheruser::RunTestsAs("DataFilesTest.UnusableDataFolderAsAnotherUser", kDataFilesOtherUserChild, dir_, 1));
}

TEST_F(DataFilesTest, UnusableDataFolderAsAnotherUser) {
    if (!std::getenv(kDataFilesOtherUserChild)) LUMORA_CHILD_CASE_ONLY() << "runs as another user";
    ASSERT_NE(geteuid(), 0u);
    const std::string xdg = dir_ + "xdg/";
    std::filesystem::remove_all(data_);
    TFolderWritableAgain again{xdg};
    ASSERT_EQ(chmod(xdg.c_str(), 0555), 0);
    FormatServices().OfferDesktopSetup = true;

    dialogs_.Answer(mrOk).Answer(mrNo).AnswerForm(mrCancel).Answer(mrOk);
    Start();
    Settle();
    const std::vector<TDialogRequest>& asked = dialogs_.Requests();
    std::string all;
    for (const TDialogRequest& r : asked) all += r.DialogClass + ": " + r.Text + "\n";
    ASSERT_EQ(asked.size(), 4u) << all;
    EXPECT_EQ(asked[0].DlgType, mtWarning);
    EXPECT_EQ(asked[0].Text,
              "Lumora could not register its bookmark lists with the desktop.  Unable to add the file "
              "type application/x-lumora-bookmark to the MIME database in " +
                  xdg + "mime/.  Permission denied.");
    EXPECT_EQ(asked[1].DlgType, mtConfirmation);  // the file manager's Scripts menu, declined
    EXPECT_EQ(asked[2].DialogClass, "TdlgChooseFormat");  // the kinds of files it opens, declined
    EXPECT_EQ(asked[3].DlgType, mtWarning);
    EXPECT_EQ(asked[3].Text, "Lumora cannot use its data folder, " + data_ +
                                 ".  Permission denied.\n\nDescriptions, bookmark lists and folder lists cannot be "
                                 "saved until the folder can be made and written.");
    EXPECT_EQ(frmMain->DataFolder, data_);
    // The tool windows were placed, on the screen.
    for (auto* bar : {frmMain->tbrDescription, frmMain->tbrquickmove}) {
        const TPoint at = bar->GetFloatingPosition();
        EXPECT_GE(at.X, 0) << bar->GetName();
        EXPECT_GE(at.Y, 0) << bar->GetName();
    }

    dialogs_.Answer(mrOk);
    EXPECT_FALSE(assigninidescription(home_ + "a.jpg", "the harbour"));
    EXPECT_EQ(dialogs_.Requests().back().Text,
              "Your description cannot be changed because your description storage file, descrip.dat, in your data "
              "folder, " +
                  data_ + ", cannot be used.  Permission denied.");

    // A file in a folder the user may not write stays, and the message says why, deleted for good
    // or sent to the trash (which cannot be made in the data folder either).
    const std::string locked = home_ + "locked/", file = locked + "x.txt";
    ASSERT_TRUE(ForceDirectories(locked));
    std::ofstream(file) << "kept";
    TFolderWritableAgain lockedAgain{locked};
    ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
    for (const bool recycle : {false, true}) {
        frmMain->Settings.MoveToRecycleBin = recycle;
        dialogs_.Answer(mrOk);
        EXPECT_FALSE(dlgOpenDirectory->dodeletefile(file, 0, false, false, true));
        EXPECT_EQ(dialogs_.Requests().back().Text,
                  "An error was encountered removing the file, " + file + "!  " +
                      (recycle ? "No trash folder can be used on its file system." : "Permission denied."));
        EXPECT_TRUE(FileExists(file));
    }
    dialogs_.Answer(mrOk);
    Close();
    EXPECT_TRUE(quit_);
    // Each list that could not be saved is named, with the cause, once: what kept the data folder
    // from being made, not its absence.
    EXPECT_EQ(dialogs_.Requests().back().Text, ListsNotSaved(data_, "Permission denied."));
    FreeProgramForms();
    // Nothing of the user's was kept in a temporary folder.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_ + "tmp"))
        for (const char* name : {"descrip.dat", "bkmks.lst", "favdir.txt", "dirs.lst", "recent.lst", "Default.bkmk"})
            EXPECT_NE(entry.path().filename(), name) << entry.path();
}

// A data home that is a file: each message of the start and of the close names the file or folder
// that could not be made and the cause, "Not a directory", and none says "File exists".
TEST_F(DataFilesTest, ADataHomeThatIsAFileIsToldAsNoFolder) {
    const std::string home = dir_ + "datahome", data = home + "/Lumora/";
    std::ofstream(home) << "a file";
    env_.emplace_back("XDG_DATA_HOME", home);
    FormatServices().OfferDesktopSetup = true;
    dialogs_.Answer(mrOk).Answer(mrNo).AnswerForm(mrCancel).Answer(mrOk);
    Start();
    Settle();
    dialogs_.Answer(mrOk);
    Close();
    EXPECT_TRUE(quit_);
    const std::vector<TDialogRequest>& asked = dialogs_.Requests();
    std::string all;
    for (const TDialogRequest& r : asked) all += r.DialogClass + ": " + r.Text + "\n";
    ASSERT_EQ(asked.size(), 5u) << all;
    EXPECT_EQ(asked[0].Text.rfind("Lumora could not register its bookmark lists with the desktop.  ", 0), 0u) << all;
    EXPECT_EQ(asked[0].Text.substr(asked[0].Text.size() - 18), "  Not a directory.") << all;
    EXPECT_EQ(asked[3].Text, "Lumora cannot use its data folder, " + data +
                                 ".  Not a directory.\n\nDescriptions, bookmark lists and folder lists cannot be "
                                 "saved until the folder can be made and written.");
    EXPECT_EQ(asked[4].Text, ListsNotSaved(data, "Not a directory."));
    EXPECT_EQ(all.find("File exists"), std::string::npos) << all;
}

TEST_F(DataFilesTest, AnUnreadableSettingsStoreIsKeptAsideAndTheSettingsStartAfresh) {
    RunOnce();
    RegistryUnload();
    const std::string store = RegistryFileName(HKEY_LOCAL_MACHINE);
    std::string noise(4096, '\0');
    std::mt19937 random(7);
    for (char& c : noise) c = char(random());
    std::ofstream(store, std::ios::binary | std::ios::trunc) << noise;
    const std::string sum = RunTool("sha256sum < '" + store + "'").Output;

    dialogs_.Answer(mrOk);
    Start();
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
    EXPECT_EQ(dialogs_.Requests()[0].Text,
              "Your settings could not be read and have been reset to their defaults.  The unreadable settings file "
              "was kept as " +
                  store + ".bad.");
    EXPECT_TRUE(frmMain->FirstRun);
    Close();
    EXPECT_TRUE(quit_);
    EXPECT_EQ(RunTool("sha256sum < '" + store + ".bad'").Output, sum);
    EXPECT_EQ(Stored(MainSettingsKey, "Version"), "Lumora v5.001");
    std::remove((store + ".bad").c_str());
}
