// The main window's messages about files that could not be saved or shown, each with the cause
// the system gave: a table of errno values, and a save onto a read-only file system.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "app/file_error_rules.h"
#include "app/tests/image_test_support.h"
#include "app/tests/program_test.h"
#include "app/tool_rules.h"
#include "catalogue/descriptions.h"
#include "dialogs/overwrite.h"
#include "framework/dialog_service.h"
#include "framework/menus.h"
#include "framework/testing/skips.h"
#include "platform/tests/file_fixture.h"

namespace {

TEST(FileErrorRules, EachMessageNamesItsCauseAndGivesAdviceOnlyWhereNoneIsKnown) {
    const std::string f = "/photos/a.jpg";
    const std::string save = "An error was encountered saving the file, " + f;
    const std::string prompt = save + "!  ";
    const std::string load = "Error encountered whilst loading this file.";
    const std::string shown = "An error was encountered displaying the file, " + f + "!  ";
    struct Case {
        int Error;
        std::string Save, Prompt, Load, Frames;
    } cases[] = {
        // Not known: each message as it always read.
        {0, save + ", please ensure you have sufficient disk space and write access to this folder!",
         prompt + "Please ensure you have sufficient disk space.", load,
         shown + "Its frames could not be read: the file may be damaged, or store its frames in a way that is not "
                 "supported."},
        {ENOSPC, save + "!  No space left on device.", prompt + "No space left on device.",
         load + "  No space left on device.", shown + "No space left on device."},
        {EDQUOT, save + "!  Disk quota exceeded.", prompt + "Disk quota exceeded.", load + "  Disk quota exceeded.",
         shown + "Disk quota exceeded."},
        {EACCES, save + "!  Permission denied.", prompt + "Permission denied.", load + "  Permission denied.",
         shown + "Permission denied."},
        {EROFS, save + "!  Read-only file system.", prompt + "Read-only file system.",
         load + "  Read-only file system.", shown + "Read-only file system."},
        {ENAMETOOLONG, save + "!  File name too long.", prompt + "File name too long.", load + "  File name too long.",
         shown + "File name too long."},
        {ELOOP, save + "!  Too many levels of symbolic links.", prompt + "Too many levels of symbolic links.",
         load + "  Too many levels of symbolic links.", shown + "Too many levels of symbolic links."},
        {EISDIR, save + "!  Is a directory.", prompt + "Is a directory.", load + "  Is a directory.",
         shown + "Is a directory."},
    };
    // Whatever the user's language, the causes read in English like the messages around them.
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Error);
        EXPECT_EQ(SaveFileErrorText(f, c.Error), c.Save);
        EXPECT_EQ(SavePromptErrorText(f, c.Error), c.Prompt);
        EXPECT_EQ(LoadErrorText(c.Error), c.Load);
        EXPECT_EQ(FrameEditorFailure(f, c.Error), c.Frames);
    }
    unsetenv("LC_ALL");
    // A picture larger than the readers take says so; one they take is no cause.
    EXPECT_EQ(LoadErrorText(0, 70000, 20), load + "  Its picture of 70000 x 20 pixels is too large to be shown.");
    EXPECT_EQ(LoadErrorText(0, 20000, 20000), load + "  Its picture of 20000 x 20000 pixels is too large to be shown.");
    EXPECT_EQ(LoadErrorText(0, 640, 480), load);
    // A sound or video file that reads: what the system's media player said of it; one that does
    // not read: why.
    EXPECT_EQ(MediaLoadErrorText(0, "Could not open file"), load + "  Could not open file.");
    EXPECT_EQ(MediaLoadErrorText(0, "Unsupported stream."), load + "  Unsupported stream.");
    EXPECT_EQ(MediaLoadErrorText(EACCES, "Could not open file"), load + "  Permission denied.");
    EXPECT_EQ(MediaLoadErrorText(0, ""), load);
}

// A folder where the description store should be: a change says so, not that the file is missing
// and the program must be installed again.
TEST_F(ProgramTest, ADescriptionStoreThatIsAFolderSaysSo) {
    RunOnce();
    std::remove((data_ + "descrip.dat").c_str());
    ASSERT_TRUE(ForceDirectories(data_ + "descrip.dat"));
    Start();
    EXPECT_EQ(frmMain->DescriptionsFile, "");
    dialogs_.Answer(mrOk);
    EXPECT_FALSE(assigninidescription("/p/a.jpg", "x"));
    EXPECT_EQ(dialogs_.Requests().back().Text,
              "Your description cannot be changed because your description storage file, descrip.dat, in your data "
              "folder, " +
                  data_ + ", cannot be used.  Is a directory.");
}

// Saving onto a read-only file system: the program runs again in a child with a read-only tmpfs
// mounted (a forked copy of a program whose toolkit runs cannot go on); the child saves the shown
// picture there through "Save as.." and answers the message.
constexpr const char* kReadOnlyTmpfs = "LUMORA_SAVE_READ_ONLY_TMPFS";

class ReadOnlySaveTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        if (std::getenv(kReadOnlyTmpfs)) LUMORA_CHILD_CASE_ONLY() << "the child runs ReadOnlySaveChild";
        ProgramFolderTest::SetUp();
    }
};

TEST_F(ReadOnlySaveTest, SavingOntoAReadOnlyFileSystemNamesThatInsteadOfDiskSpace) {
    const auto ran = RunTestsWithTmpfs(dir_ + "readonly/", 64, "ReadOnlySaveChild.*", 1, kReadOnlyTmpfs, true);
    if (!ran) GTEST_SKIP() << "the system refuses a private tmpfs";
    EXPECT_TRUE(*ran);
}

class ReadOnlySaveChild : public ProgramFolderTest {
protected:
    void SetUp() override {
        if (!std::getenv(kReadOnlyTmpfs)) LUMORA_CHILD_CASE_ONLY() << "runs inside ReadOnlySaveTest";
        ProgramFolderTest::SetUp();
        RunOnce();
        Store(MainSettingsKey, {{"ImageFormat", "*.jpg;*.png;#3#3#0#"}});
    }
    void TearDown() override {
        if (std::getenv(kReadOnlyTmpfs)) ProgramFolderTest::TearDown();
    }
};

TEST_F(ReadOnlySaveChild, SavesAsOntoTheReadOnlyTmpfs) {
    const std::string disk = IncludeTrailingPathDelimiter(std::getenv(kReadOnlyTmpfs));
    imagetest::WritePattern(folder_ + "p.png", 7, 5);
    StartInFolder();
    ASSERT_TRUE(frmMain->LoadFile(folder_ + "p.png", lhDirect));
    dynamic_cast<TMenuItem*>(frmMain->FindComponent("mkNegative"))->Click();
    frmMain->Settings.UseDefaultJPEGComp = true;
    dialogs_.AnswerFiles(mrOk, {disk + "p.png"});
    dialogs_.Answer(mrOk);
    frmMain->mkSaveAs->Click();
    ASSERT_FALSE(dialogs_.Requests().empty());
    const std::string text = dialogs_.Requests().back().Text;
    EXPECT_TRUE(text == SavePromptErrorText(disk + "p.png", EROFS) || text == SaveFileErrorText(disk + "p.png", EROFS))
        << text;
    EXPECT_EQ(text.find("disk space"), std::string::npos) << text;
    EXPECT_TRUE(frmMain->CurrentFile.FileHasChanged);
    EXPECT_FALSE(FileExists(disk + "p.png"));
}

}  // namespace
