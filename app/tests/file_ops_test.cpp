// The main window's file commands on a started program: delete (to the trash, for good, one or
// many), move and copy through the dialog and the quick move, rename (one file, case only, a
// batch), open in the editor, and the folder tree's keys.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/file_ops_rules.h"
#include "app/tests/program_test.h"
#include "catalogue/descriptions.h"
#include "catalogue/file_list.h"
#include "catalogue/format_records.h"
#include "catalogue/move_journal.h"
#include "catalogue/temp_db.h"
#include "catalogue/thumb_grid.h"
#include "components/browse_folder.h"
#include "components/shell_tree.h"
#include "components/x_header_panel.h"
#include "dbgrid/db_grid.h"
#include "dbgrid/mem_data.h"
#include "dialogs/input.h"
#include "dialogs/move.h"
#include "dialogs/open_directory.h"
#include "dialogs/overwrite.h"
#include "dialogs/rename.h"
#include "framework/atomic_file.h"
#include "framework/comctrls.h"
#include "framework/edit_controls.h"
#include "framework/graphics.h"
#include "framework/list_controls.h"
#include "framework/menus.h"
#include "framework/std_controls.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"
#include "platform/file_copy.h"
#include "platform/tests/file_fixture.h"

namespace {

// DeleteQuestion's second argument picks the trash wording over the "permanently" one, and the
// count appears in the question. LaunchNeedsConfirmation turns true between 8 and 9 files, the
// edge the editor test below relies on.
TEST(FileOpsRules, TheQuestionsFollowTheCounts) {
    EXPECT_EQ(DeleteQuestion(3, true), "Are you sure you want to delete these 3 files?");
    EXPECT_EQ(DeleteQuestion(2, false), "Are you sure you want to permanently delete these 2 files?");
    EXPECT_FALSE(LaunchNeedsConfirmation(8));
    EXPECT_TRUE(LaunchNeedsConfirmation(9));
}

// Zeros are added in front up to Digits and never cut. 12 with 3 digits gives "012", but 98 with 1
// digit stays "98" and 1234 with 2 stays "1234"; 0 with 9 gives nine zeros.
TEST(FileOpsRules, BatchNumbersArePaddedToTheirMinimum) {
    struct Case {
        Integer Value, Digits;
        const char* Text;
    } cases[] = {{1, 3, "001"}, {12, 3, "012"}, {98, 1, "98"}, {100, 1, "100"}, {1234, 2, "1234"}, {0, 9, "000000000"}};
    for (const Case& c : cases) EXPECT_EQ(BatchNumberText(c.Value, c.Digits), c.Text);
}

// Adds a destination folder, a recording editor and helpers for dialogs, folder contents and the
// trash to the started-program fixture.
class FileOpsTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        dest_ = dir_ + "Dest/";
        ASSERT_TRUE(ForceDirectories(folder_));
        ASSERT_TRUE(ForceDirectories(dest_));
        bin_ = dir_ + "bin/";
        ASSERT_TRUE(ForceDirectories(bin_));
        record_ = dir_ + "record";
        // An editor that writes down each file it is given, a line per start.
        std::ofstream(bin_ + "lumora-editor") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$LUMORA_RECORD\"\n";
        // Mode 0755 makes the script executable so it can be started as an editor. LUMORA_RECORD,
        // added to env_, names the file it appends to.
        chmod((bin_ + "lumora-editor").c_str(), 0755);
        env_.emplace_back("LUMORA_RECORD", record_);
        RunOnce();
        StoreFormats("*.jpg;*.png;", "*.txt;");
    }
    void TearDown() override {
        // The copy IO hooks are reset here too, so a test that fails before resetting them leaves
        // no failing writes for the next one. The folder made by OtherFileSystem is removed with
        // an error_code, so a failed removal does not throw.
        SetFileCopyIOForTesting({});
        if (!other_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(other_, ec);
        }
        ProgramFolderTest::TearDown();
    }

    // Takes the names by value and returns them sorted, for comparing with Names, which sorts too.
    static std::vector<std::string> Sorted(std::vector<std::string> Names) {
        std::sort(Names.begin(), Names.end());
        return Names;
    }
    // The names the file list shows, as ListedNames gives them.
    static std::vector<std::string> Rows() { return ListedNames(); }
    // The names in a folder, sorted (hidden ones included).
    static std::vector<std::string> Names(const std::string& Folder) {
        std::vector<std::string> names;
        std::error_code ec;
        // With the error_code overload a missing folder yields an empty list instead of throwing.
        for (auto& e : std::filesystem::directory_iterator(Folder, ec)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const TDialogRequest& r : dialogs_.Requests()) texts.push_back(r.Kind == dkForm ? r.DialogClass : r.Text);
        return texts;
    }
    // The move dialog, answered: the destination and move or copy, then OK.
    void AnswerMoveDialog(const std::string& Dest, bool Move) {
        // The callback chooses move or copy, sets the destination text and presses OK itself.
        dialogs_.AnswerForm(mrCancel, [Dest, Move](TCustomForm* Form) {
            auto* d = dynamic_cast<TdlgMove*>(Form);
            ASSERT_NE(d, nullptr);
            (Move ? d->rdbMoveFiles : d->rdbCopyFiles)->SetChecked(true);
            d->EdtDestnDir->SetText(Dest);
            d->OKbtnClick(d->OKbtn);
        });
    }
    // What trash-list (trash-cli) lists in the test's own trash.
    std::string Trashed() const { return testtools::RunTool("XDG_DATA_HOME='" + dir_ + "xdg' trash-list 2>&1").Output; }
    // A scratch folder on a second file system, "" when the machine has none.
    std::string OtherFileSystem() {
        // other_ is kept so TearDown can remove the folder.
        other_ = MakeOtherFileSystemFolder(dir_);
        return other_;
    }

    std::string dest_, bin_, record_, other_;
};

// ---------------------------------------------------------------------------------------------
// Delete

TEST_F(FileOpsTest, OneFileIsAskedAboutItselfSeveralOnceAndNeverOneByOne) {
    StartIn({"f0.txt", "f1.txt", "f2.txt", "f3.txt", "f4.txt", "f5.txt"});
    // One file asks its own question even with ConfirmDeleteFile off.
    frmMain->Settings.ConfirmDeleteFile = false;
    Select({"f0.txt"});
    dialogs_.Answer(mrYes);
    // The question for a single file names its full path.
    frmMain->actDeleteExecute(frmMain->actDelete);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Are you sure you want to remove the file, " + folder_ + "f0.txt?"});
    // Several: no question at all while it is off (the action beep instead) ...
    dialogs_.Clear();
    Select({"f1.txt", "f2.txt"});
    // With ConfirmDeleteFile off, two files go without any request. They are still deleted, as the
    // later check of folder_ shows.
    frmMain->actDeleteExecute(frmMain->actDelete);
    EXPECT_TRUE(dialogs_.Requests().empty());
    // ... and one for all while it is on.
    frmMain->Settings.ConfirmDeleteFile = true;
    Select({"f3.txt", "f4.txt"});
    dialogs_.Answer(mrYes);
    frmMain->actDeleteExecute(frmMain->actDelete);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Are you sure you want to delete these 2 files?"});
    // Only f5.txt is left: f0 to f4 are gone from the folder and from the list.
    EXPECT_EQ(Names(folder_), std::vector<std::string>{"f5.txt"});
    EXPECT_EQ(Rows(), std::vector<std::string>{"f5.txt"});
    // A fresh store sends deleted files to the trash, where its own tools find each.
    const std::string listed = Trashed();
    // trash-list prints each item with its original full path, so each deleted name must appear
    // with folder_ in front.
    for (const char* name : {"f0.txt", "f1.txt", "f2.txt", "f3.txt", "f4.txt"})
        EXPECT_NE(listed.find(folder_ + name), std::string::npos) << name << "\n" << listed;
}

TEST_F(FileOpsTest, TheTrashTakesDeletesAndShiftDelDeletesForGood) {
    StartIn({"a.txt", "b.txt", "c.txt", "d.txt"});
    Select({"a.txt"});
    dialogs_.Answer(mrYes);
    frmMain->actDeleteExecute(frmMain->actDelete);
    // StartIn gives each file its own name as content, so the trashed copy reading "a.txt" shows
    // the file went whole into the trash's files folder.
    EXPECT_EQ(ReadFile(dir_ + "xdg/Trash/files/a.txt"), "a.txt");
    // Shift+Del: for good, as its question says, and the setting stays as it was.
    Select({"b.txt"});
    dialogs_.Answer(mrYes);
    frmMain->actDeleteNoRecycleExecute(frmMain->actDeleteNoRecycle);
    EXPECT_EQ(dialogs_.Requests().back().Text,
              "Are you sure you want to permanently delete the file, " + folder_ + "b.txt?");
    // b.txt is gone from the folder and is not in the trash either.
    EXPECT_FALSE(FileExists(folder_ + "b.txt"));
    EXPECT_FALSE(FileExists(dir_ + "xdg/Trash/files/b.txt"));
    EXPECT_TRUE(frmMain->Settings.MoveToRecycleBin);
    // Also when the command fails on the way (here its question).
    frmMain->Settings.ConfirmDeleteFile = true;
    Select({"c.txt", "d.txt"});
    // A dialog with no queued answer now throws EAbort, which breaks the command off at its
    // question. The checks after it show the recycle setting restored, c.txt kept and NoDialogOpen
    // back to true.
    dialogs_.OnUnexpected = [](const TDialogRequest&) { throw EAbort("no answer"); };
    EXPECT_ANY_THROW(frmMain->actDeleteNoRecycleExecute(frmMain->actDeleteNoRecycle));
    EXPECT_TRUE(frmMain->Settings.MoveToRecycleBin);
    EXPECT_TRUE(FileExists(folder_ + "c.txt"));
    EXPECT_TRUE(frmMain->State.NoDialogOpen);
    // Nothing selected: the error beep and the message.
    dialogs_.OnUnexpected = [](const TDialogRequest& r) { ADD_FAILURE() << "unexpected dialog: " << r.Text; };
    // clearcurrentfile leaves nothing selected, so the command only reports that.
    frmMain->clearcurrentfile();
    dialogs_.Clear();
    dialogs_.Answer(mrOk);
    frmMain->actDeleteExecute(frmMain->actDelete);
    EXPECT_EQ(Texts(), std::vector<std::string>{"You have not selected any files!"});
    EXPECT_TRUE(FileExists(folder_ + "c.txt"));
}

TEST_F(FileOpsTest, ADeleteAskedForWhileBusyRunsOnAFreeTurnAsItWasAsked) {
    StartIn({"a.txt", "b.txt"});
    frmMain->Settings.MoveToRecycleBin = true;
    Select({"a.txt"});
    // While a file loads, the command does not run at once: a.txt is still there after the call.
    frmMain->State.FileLoading = true;
    frmMain->actDeleteNoRecycleExecute(frmMain->actDeleteNoRecycle);
    EXPECT_TRUE(FileExists(folder_ + "a.txt"));
    frmMain->State.FileLoading = false;
    // The answer is queued for the question the deferred delete asks when Turn gives it a free
    // turn. It deletes for good, as Shift+Del asked, although MoveToRecycleBin is on.
    dialogs_.Answer(mrYes);
    Turn();
    EXPECT_FALSE(FileExists(folder_ + "a.txt"));
    EXPECT_FALSE(FileExists(dir_ + "xdg/Trash/files/a.txt"));
}

// ---------------------------------------------------------------------------------------------
// Move and copy

TEST_F(FileOpsTest, TheSelectedFilesMoveWithTheirThumbnailsAndLeaveTheList) {
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i) names.push_back("f" + std::to_string(i) + ".txt");
    StartIn(names);
    // A permanent thumbnail of one of them follows it.
    TBitmap thumb;
    thumb.SetSize(8, 8);
    // Stores an 8 by 8 bitmap as f4.txt's permanent thumbnail. After the move, the thumbnail file
    // for the old path must be gone and the one for dest_ + "f4.txt" must exist.
    frmMain->ThumbGrid->StorePermanentThumbnail(&thumb, folder_ + "f4.txt");
    const std::string oldThumb = frmMain->ThumbGrid->GetPermanentThumbnailFile(folder_ + "f4.txt");
    ASSERT_TRUE(FileExists(oldThumb));
    Select({"f1.txt", "f4.txt", "f7.txt"});
    AnswerMoveDialog(dest_, true);
    frmMain->actMoveCopyExecute(frmMain->actMoveCopy);
    EXPECT_EQ(Names(dest_), (std::vector<std::string>{"f1.txt", "f4.txt", "f7.txt"}));
    // Seven rows remain, and they match the folder on disk exactly.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"f0.txt", "f2.txt", "f3.txt", "f5.txt", "f6.txt", "f8.txt", "f9.txt"}));
    EXPECT_EQ(Names(folder_), Rows());
    EXPECT_FALSE(FileExists(oldThumb));
    EXPECT_TRUE(FileExists(frmMain->ThumbGrid->GetPermanentThumbnailFile(dest_ + "f4.txt")));
    // The choice is kept for the next time.
    EXPECT_TRUE(TdlgMove::RememberedMove());
    // A copy leaves the files and the rows.
    Select({"f2.txt", "f3.txt"});
    // Copies into dest_ + "copies", which does not exist yet; the mrOk answer goes to the question
    // whether to create it.
    AnswerMoveDialog(dest_ + "copies", false);
    dialogs_.Answer(mrOk);  // the new folder is made after asking
    frmMain->actMoveCopyExecute(frmMain->actMoveCopy);
    EXPECT_EQ(Names(dest_ + "copies"), (std::vector<std::string>{"f2.txt", "f3.txt"}));
    // A copy removes no rows, so seven are still listed.
    EXPECT_EQ(Rows().size(), 7u);
    EXPECT_EQ(Texts().back(), "The directory, " + dest_ + "copies does not exist.  Would you like to create it?");
}

// A moved file whose description cannot follow it (the description file cannot be used) is
// moved; the question whether to go on names the file and the cause, after the store's own
// warning naming its file.
TEST_F(FileOpsTest, AReferenceThatCannotFollowAMovedFileIsToldWithItsCause) {
    // The description file fails with EACCES. RememberedTransfer is turned on, as in the
    // descriptions test below where moved files take their descriptions along, so the failure
    // shows up while a.txt is moved.
    StartIn({"a.txt", "b.txt"});
    SetDescriptionStoreUnavailable(data_ + "descrip.dat", EACCES);
    TdlgMove::RememberedTransfer() = true;
    Select({"a.txt"});
    AnswerMoveDialog(dest_, true);
    // mrOk answers the store's warning and mrYes the question whether to continue, which is the
    // last text. "Permission denied" is the system's text for EACCES.
    dialogs_.Answer(mrOk).Answer(mrYes);
    frmMain->actMoveCopyExecute(frmMain->actMoveCopy);
    EXPECT_TRUE(FileExists(dest_ + "a.txt"));
    ASSERT_GE(Texts().size(), 2u);
    EXPECT_EQ(Texts().back(), "An error was encountered updating the reference for the file, a.txt.  Permission "
                              "denied.  Do you want to continue processing?");
    EXPECT_EQ(dialogs_.Pending(), 0u);
}

// The shown file moved away leaves the status line, also when it was the last one listed.
TEST_F(FileOpsTest, AMovedFileLeavesTheStatusLine) {
    StartIn({"a.txt", "b.txt"});
    // Each pass shows one file and then moves it; the second pass moves b.txt while it is the last
    // file listed.
    for (const char* name : {"a.txt", "b.txt"}) {
        Select({name});
        frmMain->DoLoadFile();
        // Settle lets the load finish, so the status line names the file before the move.
        Settle();
        ASSERT_EQ(frmMain->CurrentFile.Name, name);
        ASSERT_NE(frmMain->lblfile->GetCaption().find(name), std::string::npos);
        AnswerMoveDialog(dest_, true);
        frmMain->actMoveCopyExecute(frmMain->actMoveCopy);
        Settle();
        ASSERT_TRUE(FileExists(dest_ + name));
        EXPECT_EQ(frmMain->lblfile->GetCaption().find(name), std::string::npos) << frmMain->lblfile->GetCaption();
        EXPECT_NE(frmMain->CurrentFile.FullName, folder_ + name);
    }
    // With both files moved away, the status line is empty.
    EXPECT_EQ(frmMain->lblfile->GetCaption(), "");
}

TEST_F(FileOpsTest, TheSameFolderIsReportedAndCancelEndsTheBatch) {
    StartIn({"a.txt", "b.txt", "c.txt"});
    Select({"a.txt", "b.txt", "c.txt"});
    // SelectedInListOrder gives the order the command walks the files in, which the messages
    // follow.
    const std::vector<std::string> order = SelectedInListOrder();
    // The files are moved into their own folder. mrOk answers the first file's notice and mrCancel
    // the second's, which ends the batch, so the third file gets no notice.
    dialogs_.Answer(mrOk).Answer(mrCancel);
    frmMain->dospecialmove(false, folder_);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"The source directory and destination directory for the file, " +
                                                     order[0] + ", are the same, so it will be ignored!",
                                                 "The source directory and destination directory for the file, " +
                                                     order[1] + ", are the same, so it will be ignored!"}));
    EXPECT_EQ(Names(folder_), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
}

TEST_F(FileOpsTest, ABatchCancelledHalfWayKeepsWhatItDid) {
    StartIn({"a.txt", "b.txt", "c.txt"});
    Select({"a.txt", "b.txt", "c.txt"});
    const std::vector<std::string> order = SelectedInListOrder();
    // A file under order[1]'s name, holding "old", waits in dest_ so that the second file clashes.
    Make(dest_ + order[1], "old");
    // The clash on the second file is overwritten; meanwhile the user presses Cancel in the
    // progress form.
    dialogs_.AnswerForm(mrYes, [&](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgOverwrite*>(Form);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->edtCopiedfilename->GetText(), folder_ + order[1]);
        // Setting ProgressCancelled inside the overwrite question stands for Cancel in the
        // progress form; the overwrite still goes ahead for this file.
        frmMain->State.ProgressCancelled = true;
    });
    frmMain->dospecialmove(true, dest_);
    EXPECT_EQ(Names(dest_), Sorted({order[0], order[1]}));
    // The second file replaced the old one (its content is its own name), and only the third stays
    // in folder_ and in the list.
    EXPECT_EQ(ReadFile(dest_ + order[1]), order[1]);
    EXPECT_EQ(Names(folder_), std::vector<std::string>{order[2]});
    EXPECT_EQ(Rows(), std::vector<std::string>{order[2]});
}

// A real full file system names itself as the cause: the test program runs again with a private
// tmpfs, too small for the file, mounted before the toolkit starts; that child copies and moves
// the file onto it.
constexpr const char* kFileOpsFullTmpfs = "LUMORA_FILE_OPS_FULL_TMPFS";

TEST_F(FileOpsTest, ACopyOrMoveOntoARealFullTmpfsSaysTheDiskIsFull) {
    // RunTestsWithTmpfs gives an empty result when the tmpfs cannot be set up, and otherwise
    // whether the child run of FileOpsOnFullTmpfs.* passed. The variable named by
    // kFileOpsFullTmpfs carries the mount folder to the child, whose test reads it.
    const auto ran = RunTestsWithTmpfs(dir_ + "full/", 64, "FileOpsOnFullTmpfs.*", 1, kFileOpsFullTmpfs);
    if (!ran) GTEST_SKIP() << "the system refuses a private tmpfs";
    EXPECT_TRUE(*ran);
}

// The child of the test above; skipped everywhere else.
class FileOpsOnFullTmpfs : public FileOpsTest {
protected:
    // Without the variable this run is not the child, so the case is skipped before the base SetUp
    // makes any folders.
    void SetUp() override {
        if (!std::getenv(kFileOpsFullTmpfs))
            LUMORA_CHILD_CASE_ONLY() << "runs inside FileOpsTest.ACopyOrMoveOntoARealFullTmpfs...";
        FileOpsTest::SetUp();
    }
    // The base TearDown runs only where the base SetUp ran, that is in the child.
    void TearDown() override {
        if (std::getenv(kFileOpsFullTmpfs)) FileOpsTest::TearDown();
    }
};

TEST_F(FileOpsOnFullTmpfs, CopiesAndMovesOntoTheFullTmpfs) {
    // The mount folder from the environment, with a trailing delimiter so that names can be
    // appended.
    const std::string disk = IncludeTrailingPathDelimiter(std::getenv(kFileOpsFullTmpfs));
    // 256 KiB in lines of 64 bytes: the viewer shows the file while the test runs, and lines
    // keep its layout short.
    std::string content;
    // 4096 lines of 63 'b' plus a newline make 4096 × 64 = 262144 bytes, the 256 KiB named above.
    for (int line = 0; line < 4096; ++line) content += std::string(63, 'b') + '\n';
    Make(folder_ + "big.txt", content);
    StartInFolder();
    Select({"big.txt"});
    // First a copy, then a move; each time mrNo answers the question whether to continue.
    for (const bool move : {false, true}) {
        dialogs_.Clear();
        dialogs_.Answer(mrNo);
        frmMain->dospecialmove(move, disk);
        EXPECT_EQ(Texts(),
                  std::vector<std::string>{std::string("Lumora encountered an error ") + (move ? "moving" : "copying") +
                                           " the file, big.txt.  No space left on device.  Do you want to "
                                           "continue processing?"});
        // The full disk keeps no partial file, and the source is unchanged after both the copy and
        // the move.
        EXPECT_EQ(Names(disk), std::vector<std::string>{});
        EXPECT_EQ(ReadFile(folder_ + "big.txt"), content);
    }
}

TEST_F(FileOpsTest, AFailedTransferKeepsTheSourceAndTheOldTarget) {
    StartIn({"a.txt", "b.txt"});
    Select({"a.txt", "b.txt"});
    // The first file the copy walks gets an old copy in dest_ that must survive the failure.
    const std::string first = SelectedInListOrder()[0];
    Make(dest_ + first, "old");
    // The disk fills up while the copy is written.
    SetFileCopyIOForTesting({nullptr, [](int, const void*, unsigned long) -> long {
                                 errno = ENOSPC;
                                 return -1;
                             }});
    // mrNo stops after the first failure, so only one message appears.
    dialogs_.Answer(mrNo);
    frmMain->dospecialmove(false, dest_);
    SetFileCopyIOForTesting({});
    EXPECT_EQ(Texts(), std::vector<std::string>{"Lumora encountered an error copying the file, " + first +
                                                ".  No space left on device.  Do you want to continue processing?"});
    EXPECT_EQ(Names(dest_), std::vector<std::string>{first});
    // The old target still reads "old", so the failed copy did not destroy it.
    EXPECT_EQ(ReadFile(dest_ + first), "old");
    EXPECT_EQ(Names(folder_), (std::vector<std::string>{"a.txt", "b.txt"}));
    // A move to another file system that fails while copying keeps the file where it was.
    const std::string other = OtherFileSystem();
    if (other.empty()) GTEST_SKIP() << "no second file system for the move that fails";
    // a.txt already exists on the other file system with different content, which the failed move
    // must not replace.
    Make(other + "a.txt", "old a there");
    long written = 0;
    // Writes at most 3 bytes per call and fails with EIO once more than 2 bytes are written. a.txt
    // holds 5 bytes, so the first call writes 3 and sets written to 3, and the second call fails
    // part way through the copy.
    SetFileCopyIOForTesting({nullptr, [&written](int Fd, const void* Buffer, unsigned long Count) -> long {
                                 if (written > 2) {
                                     errno = EIO;
                                     return -1;
                                 }
                                 const long n = ::write(Fd, Buffer, Count < 3 ? Count : 3);
                                 written += n;
                                 return n;
                             }});
    Select({"a.txt"});
    dialogs_.Clear();
    // mrYes answers the question whether to continue.
    dialogs_.Answer(mrYes);
    frmMain->dospecialmove(true, other);
    SetFileCopyIOForTesting({});
    EXPECT_EQ(ReadFile(folder_ + "a.txt"), "a.txt");
    EXPECT_EQ(ReadFile(other + "a.txt"), "old a there");
    // No partial or temporary file is left beside the old a.txt on the other file system.
    EXPECT_EQ(Names(other), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a.txt", "b.txt"}));
}

// A transfer or rename that fails names the cause the system gave, where the messages otherwise
// guess at a full or read-only drive, or at the write access.
TEST_F(FileOpsTest, AFailedTransferOrRenameNamesItsCause) {
    // A link that points to itself is listed, and cannot be copied.
    ASSERT_EQ(symlink((folder_ + "loop.txt").c_str(), (folder_ + "loop.txt").c_str()), 0);
    StartIn({"a.txt", "notes.txt"});
    // The looping link is listed along with the regular files.
    ASSERT_EQ(Rows(), (std::vector<std::string>{"a.txt", "loop.txt", "notes.txt"}));
    Select({"loop.txt"});
    dialogs_.Answer(mrYes);
    // Copying the link fails with ELOOP, whose system text the message carries.
    frmMain->dospecialmove(false, dest_);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Lumora encountered an error copying the file, loop.txt.  Too many "
                                                "levels of symbolic links.  Do you want to continue processing?"});
    EXPECT_EQ(Names(dest_), std::vector<std::string>{});
    // A name of 256 bytes is too long for the file system.
    const std::string longName = std::string(252, 'n');
    Select({"notes.txt"});
    dialogs_.Clear();
    dialogs_
        .AnswerForm(mrCancel,
                    [&longName](TCustomForm* Form) {
                        auto* d = dynamic_cast<TdlgRename*>(Form);
                        d->edtrenamefile->SetText(longName);
                        d->OKbtnClick(d->OKbtn);
                    })
        .Answer(mrOk);
    frmMain->actRenameExecute(frmMain->actRename);
    EXPECT_EQ(Texts().back(),
              "An error was encountered renaming the file, " + folder_ + "notes.txt.  File name too long.");
    EXPECT_TRUE(FileExists(folder_ + "notes.txt"));
}

// A move or rename that cannot be recorded in the move journal is not made, and the user is
// told which journal could not be written and why.
TEST_F(FileOpsTest, AMoveThatCannotBeJournaledIsNotMadeAndSaysWhy) {
    StartIn({"a.txt", "b.txt"});
    ASSERT_TRUE(ForceDirectories(folder_ + "Album/"));
    // The journal folder does not exist, so recording a move fails with ENOENT, "No such file or
    // directory".
    const std::string journals = dir_ + "gone/";
    SetMoveJournalFolder(journals);
    // Builds the expected message from what was left as it is, its target and the current journal
    // file.
    auto unrecorded = [&](const std::string& What, const std::string& To) {
        return What + ", was left as it is: its move to " + To + " could not be recorded in the journal, " +
               MoveJournalFile() + ".  No such file or directory.";
    };
    Select({"a.txt"});
    // Two answers are queued for what follows the failed move; only the first text is checked.
    dialogs_.Answer(mrOk).Answer(mrNo);
    frmMain->dospecialmove(true, dest_);
    ASSERT_GE(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], unrecorded("The file, " + folder_ + "a.txt", dest_ + "a.txt"));
    // The journal file lies inside the folder just set.
    EXPECT_EQ(MoveJournalFile().rfind(journals, 0), 0u) << MoveJournalFile();
    EXPECT_TRUE(FileExists(folder_ + "a.txt"));
    EXPECT_FALSE(FileExists(dest_ + "a.txt"));

    Select({"b.txt"});
    dialogs_.Clear();
    dialogs_
        .AnswerForm(mrCancel,
                    [](TCustomForm* Form) {
                        auto* d = dynamic_cast<TdlgRename*>(Form);
                        d->edtrenamefile->SetText("c");
                        d->OKbtnClick(d->OKbtn);
                    })
        .Answer(mrOk)
        .Answer(mrOk);
    frmMain->actRenameExecute(frmMain->actRename);
    ASSERT_GE(Texts().size(), 2u);
    // Texts()[0] is the rename form itself, so the message is the second entry; the new name "c"
    // keeps the .txt extension.
    EXPECT_EQ(Texts()[1], unrecorded("The file, " + folder_ + "b.txt", folder_ + "c.txt"));
    EXPECT_TRUE(FileExists(folder_ + "b.txt"));
    EXPECT_FALSE(FileExists(folder_ + "c.txt"));

    // A folder renamed in place.
    dialogs_.Clear();
    dialogs_.Answer(mrOk);
    // The tree is refreshed so it shows the new Album folder, and it is made editable only for
    // this in-place rename.
    frmMain->DirTree->RefreshTree();
    frmMain->DirTree->SetPath(folder_ + "Album");
    frmMain->DirTree->SetReadOnly(false);
    frmMain->DirTree->GetSelected()->EditText();
    ASSERT_TRUE(frmMain->DirTree->IsEditing());
    TCustomEdit* edit = frmMain->DirTree->GetEditControl();
    edit->SetText("Trip");
    uitest::PressKey(edit, VK_RETURN);
    frmMain->DirTree->SetReadOnly(true);
    EXPECT_EQ(Texts(), std::vector<std::string>{unrecorded("The folder, " + folder_ + "Album", folder_ + "Trip")});
    EXPECT_TRUE(DirectoryExists(folder_ + "Album"));
    EXPECT_FALSE(DirectoryExists(folder_ + "Trip"));
    // The journal goes back to the program's data folder.
    SetMoveJournalFolder(frmMain->DataFolder);
}

TEST_F(FileOpsTest, AQuickMoveAskedForWhileALoadRunsWaitsForAFreeTurn) {
    StartIn({"a.txt"});
    Select({"a.txt"});
    frmMain->State.FileLoading = true;
    // While a load runs, the quick move is only recorded with its folder and done on the next free
    // turn.
    frmMain->dodelayedspecialmove(true, dest_);
    EXPECT_EQ(frmMain->State.DeferredQuickMoveFolder, dest_);
    EXPECT_TRUE(FileExists(folder_ + "a.txt"));
    frmMain->State.FileLoading = false;
    Turn();
    EXPECT_TRUE(FileExists(dest_ + "a.txt"));
    // Without a folder the dialog asks, with the key's move or copy.
    Make(folder_ + "b.txt", "b");
    // A refresh lists the new b.txt before it is selected.
    frmMain->pukRefreshClick(frmMain->DirTree);
    Settle();
    Select({"b.txt"});
    frmMain->State.FileLoading = true;
    // Without a folder the deferred entry holds "NO". The free turn then shows the move dialog,
    // set to copy because move is false.
    frmMain->dodelayedspecialmove(false, "");
    EXPECT_EQ(frmMain->State.DeferredQuickMoveFolder, "NO");
    frmMain->State.FileLoading = false;
    dialogs_.AnswerForm(mrCancel, [](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgMove*>(Form);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->rdbCopyFiles->GetChecked());
        EXPECT_EQ(d->GetCaption(), "Copy Files");
        EXPECT_EQ(d->dlgmovelabel->GetCaption(), "Where would you like to copy the file, b.txt?");
    });
    Turn();
    // The form answer was used, so the dialog did appear.
    EXPECT_EQ(dialogs_.Pending(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Rename

TEST_F(FileOpsTest, ABatchRenameNumbersEveryFileKeepingItsExtension) {
    StartIn({"a.jpg", "b.png", "c.txt", "d.txt"});
    // Runs one batch rename through the rename form. The batch tab is visible for several files,
    // and its name field turns on only once the batch page is active and the change handler has
    // run.
    auto batch = [this](const std::string& Stem, Integer Start, Integer Digits) {
        dialogs_.AnswerForm(mrCancel, [=](TCustomForm* Form) {
            auto* d = dynamic_cast<TdlgRename*>(Form);
            ASSERT_NE(d, nullptr);
            EXPECT_TRUE(d->Tabbatch->GetTabVisible());
            EXPECT_FALSE(d->Edtbatchname->GetEnabled());
            d->PageControl1->SetActivePage(d->Tabbatch);
            d->PageControl1Change(d->PageControl1);
            EXPECT_TRUE(d->Chkautorename->GetChecked());
            EXPECT_TRUE(d->Edtbatchname->GetEnabled());
            d->Edtbatchname->SetText(Stem);
            d->spnstartval->SetValue(Start);
            d->spnmindigits->SetValue(Digits);
            d->OKbtnClick(d->OKbtn);
            // OK runs the batch and closes the form with mrCancel.
            EXPECT_EQ(d->GetModalResult(), mrCancel);
        });
        frmMain->actRenameExecute(frmMain->actRename);
    };
    Select({"a.jpg", "b.png", "c.txt"});
    std::vector<std::string> order = SelectedInListOrder();
    batch("Holiday", 1, 3);
    // One showing: the batch ends the command. Each file keeps its extension.
    EXPECT_EQ(dialogs_.Requests().size(), 1u);
    std::vector<std::string> expected{"d.txt"};
    for (size_t i = 0; i < order.size(); ++i)
        expected.push_back("Holiday00" + std::to_string(i + 1) + ExtractFileExt(order[i]));
    EXPECT_EQ(Names(folder_), Sorted(expected));
    EXPECT_EQ(Rows(), Names(folder_));
    // Numbers grow past the minimum: 98, 99, 100.
    order = {};
    for (const std::string& name : Names(folder_))
        if (name != "d.txt") order.push_back(name);
    Select(order);
    order = SelectedInListOrder();
    batch("x", 98, 1);
    expected = {"d.txt"};
    for (size_t i = 0; i < order.size(); ++i)
        expected.push_back("x" + std::to_string(98 + i) + ExtractFileExt(order[i]));
    EXPECT_EQ(Names(folder_), Sorted(expected));
}

TEST_F(FileOpsTest, ACancelledBatchRenameKeepsTheFilesRenamedBefore) {
    // y2.txt already exists, so the batch name "y" clashes on the second file.
    StartIn({"a.txt", "b.txt", "c.txt", "y2.txt"});
    Select({"a.txt", "b.txt", "c.txt"});
    const std::vector<std::string> order = SelectedInListOrder();
    // With start and digits left as they are, the first file becomes y1.txt, as the checks below
    // show.
    dialogs_.AnswerForm(mrCancel, [](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgRename*>(Form);
        d->PageControl1->SetActivePage(d->Tabbatch);
        d->PageControl1Change(d->PageControl1);
        d->Edtbatchname->SetText("y");
        d->OKbtnClick(d->OKbtn);
    });
    // The second clashes with y2.txt; the overwrite question names that file as the source and
    // is cancelled.
    dialogs_.AnswerForm(mrCancel, [&](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgOverwrite*>(Form);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->edtCopiedfilename->GetText(), folder_ + order[1]);
        EXPECT_EQ(d->edtOverwrittenFileName->GetText(), folder_ + "y2.txt");
    });
    frmMain->actRenameExecute(frmMain->actRename);
    // The first file became y1.txt with its content, order[1] and order[2] keep their names, and
    // y2.txt keeps its own content.
    EXPECT_EQ(Names(folder_), Sorted({order[1], order[2], "y1.txt", "y2.txt"}));
    EXPECT_EQ(ReadFile(folder_ + "y1.txt"), order[0]);
    EXPECT_EQ(ReadFile(folder_ + "y2.txt"), "y2.txt");
}

TEST_F(FileOpsTest, OneFileIsRenamedAskingAboutItsExtension) {
    StartIn({"a.JPG", "notes.txt", "README"});
    // Changing the extension asks first; No keeps the dialog open, Yes renames.
    Select({"a.JPG"});
    dialogs_
        .AnswerForm(mrCancel,
                    [](TCustomForm* Form) {
                        auto* d = dynamic_cast<TdlgRename*>(Form);
                        ASSERT_NE(d, nullptr);
                        EXPECT_FALSE(d->Tabbatch->GetTabVisible());
                        EXPECT_EQ(d->RenameLabel->GetCaption(), "To what would you like to rename the file, a.JPG");
                        // The form splits the name into "a" and the extension "JPG".
                        EXPECT_EQ(d->edtrenamefile->GetText(), "a");
                        EXPECT_EQ(d->edtrenameext->GetText(), "JPG");
                        // Only the letter case: on this system a real rename.
                        d->edtrenamefile->SetText("A");
                        d->edtrenameext->SetText("jpg");
                        // The first OK changes the extension and asks. The mrNo answer keeps the
                        // form open with no modal result, and the second OK, answered mrYes,
                        // renames.
                        d->OKbtnClick(d->OKbtn);
                        EXPECT_EQ(d->GetModalResult(), mrNone);
                        d->OKbtnClick(d->OKbtn);
                    })
        .Answer(mrNo)
        .Answer(mrYes);
    frmMain->actRenameExecute(frmMain->actRename);
    // Names sort by byte value, so "A.jpg" and "README" come before "notes.txt".
    EXPECT_EQ(Names(folder_), (std::vector<std::string>{"A.jpg", "README", "notes.txt"}));
    EXPECT_EQ(Rows(), Names(folder_));
    // A name without extension gets no point; a name with "/" fails and moves nothing.
    Select({"README"});
    dialogs_.Clear();
    dialogs_.AnswerForm(mrCancel, [](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgRename*>(Form);
        d->edtrenamefile->SetText("README2");
        d->OKbtnClick(d->OKbtn);
    });
    frmMain->actRenameExecute(frmMain->actRename);
    // README has no extension, so README2 gets no dot either.
    EXPECT_TRUE(FileExists(folder_ + "README2"));
    Select({"notes.txt"});
    dialogs_.Clear();
    dialogs_
        .AnswerForm(mrCancel,
                    [](TCustomForm* Form) {
                        auto* d = dynamic_cast<TdlgRename*>(Form);
                        // A name holding "/" is refused. Its message speaks of write access rather
                        // than a system cause, and no file moves.
                        d->edtrenamefile->SetText("../notes");
                        d->OKbtnClick(d->OKbtn);
                    })
        .Answer(mrOk);
    frmMain->actRenameExecute(frmMain->actRename);
    EXPECT_EQ(Texts().back(), "An error was encountered renaming the file, " + folder_ +
                                  "notes.txt.  Please ensure that you have write access to the directory");
    EXPECT_EQ(Names(folder_), (std::vector<std::string>{"A.jpg", "README2", "notes.txt"}));
}

// ---------------------------------------------------------------------------------------------
// Descriptions

// One description for the selection is written once; a moved or renamed file keeps its own, a
// deleted file's goes, and a batch of moves writes the store once.
TEST_F(FileOpsTest, DescriptionsAreGivenToTheSelectionAndFollowTheirFiles) {
    StartIn({"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"});
    // RememberedTransfer is saved here and restored at the end.
    const bool transfer = TdlgMove::RememberedTransfer();
    TdlgMove::RememberedTransfer() = true;
    int writes = 0;
    // Counts the atomic writes of the description file, recognised by its temporary file's name.
    SetAtomicWriteHookForTesting([&](const std::string& Temp) {
        if (Temp.find("descrip.dat") != std::string::npos) ++writes;
    });
    // The stored form of the text below: between > and <, each line is a quoted field with its
    // inner quotes doubled, and the fields are joined by a comma.
    const std::string stored = ">\"Sea, \"\"view\"\"\",\"line two\"<";
    Select({"a.txt", "b.txt", "c.txt"});
    EXPECT_TRUE(frmMain->AssignDescriptionToSelection("Sea, \"view\"\nline two", nullptr));
    // One description for three files costs one write.
    EXPECT_EQ(writes, 1);
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) EXPECT_EQ(ReadStoredDescription(folder_ + name), stored);
    // One selected, or full screen: the shown file only.
    Select({"d.txt"});
    EXPECT_TRUE(frmMain->AssignDescriptionToSelection("own", nullptr));
    EXPECT_EQ(ReadStoredDescription(folder_ + "d.txt"), ">own<");
    EXPECT_EQ(ReadStoredDescription(folder_ + "e.txt"), "");
    // Moved, renamed, deleted.
    Select({"a.txt"});
    AnswerMoveDialog(dest_, true);
    frmMain->actMoveCopyExecute(frmMain->actMoveCopy);
    // Each change is checked both ways: the new name has the description and the old name has
    // none.
    EXPECT_EQ(ReadStoredDescription(dest_ + "a.txt"), stored);
    EXPECT_EQ(ReadStoredDescription(folder_ + "a.txt"), "");
    Select({"b.txt"});
    dialogs_.AnswerForm(mrCancel, [](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgRename*>(Form);
        d->edtrenamefile->SetText("B2");
        d->OKbtnClick(d->OKbtn);
    });
    frmMain->actRenameExecute(frmMain->actRename);
    ASSERT_TRUE(FileExists(folder_ + "B2.txt"));
    EXPECT_EQ(ReadStoredDescription(folder_ + "B2.txt"), stored);
    EXPECT_EQ(ReadStoredDescription(folder_ + "b.txt"), "");
    Select({"c.txt"});
    dialogs_.Answer(mrYes);
    frmMain->actDeleteExecute(frmMain->actDelete);
    EXPECT_EQ(ReadStoredDescription(folder_ + "c.txt"), "");
    // Two files moved together: one write.
    writes = 0;
    Select({"d.txt", "B2.txt"});
    AnswerMoveDialog(dest_, true);
    frmMain->actMoveCopyExecute(frmMain->actMoveCopy);
    // Two moves in one command still write the store only once.
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(ReadStoredDescription(dest_ + "d.txt"), ">own<");
    EXPECT_EQ(ReadStoredDescription(dest_ + "B2.txt"), stored);
    SetAtomicWriteHookForTesting(nullptr);
    TdlgMove::RememberedTransfer() = transfer;
}

// ---------------------------------------------------------------------------------------------
// Open in the editor

TEST_F(FileOpsTest, NineFilesAskBeforeTheyOpenInTheEditorEightDoNot) {
    std::vector<std::string> names;
    for (int i = 1; i <= 9; ++i) names.push_back("t" + std::to_string(i) + ".txt");
    StartIn(names);
    // The text editor is the recording script from SetUp.
    FormatRecords()[lmText].Editor = bin_ + "lumora-editor";
    Select(names);
    // mrCancel answers the question for nine files, so none of them start.
    dialogs_.Answer(mrCancel);
    frmMain->actLaunchFileExecute(frmMain->actLaunchFile);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Are you sure you wish to launch these 9 files into your editor?"});
    names.pop_back();
    Select(names);
    // With eight files there is no question: the request count stays at the one from before.
    frmMain->actLaunchFileExecute(frmMain->actLaunchFile);
    EXPECT_EQ(dialogs_.Requests().size(), 1u);
    auto lines = [&] {
        std::vector<std::string> l;
        std::istringstream in(ReadFile(record_));
        for (std::string line; std::getline(in, line);) l.push_back(line);
        // Sorted, so the check does not depend on the order the eight starts append their lines
        // in.
        std::sort(l.begin(), l.end());
        return l;
    };
    // The editors start as separate processes, so the test waits until eight lines are recorded.
    ASSERT_TRUE(uitest::WaitUntil([&] { return lines().size() == 8; }));
    std::vector<std::string> expected;
    for (const std::string& n : names) expected.push_back(folder_ + n);
    EXPECT_EQ(lines(), expected);
}

// ---------------------------------------------------------------------------------------------
// The folder tree

TEST_F(FileOpsTest, TheKeysWorkOnTheFolderTreeWhenItHasTheFocus) {
    ASSERT_TRUE(ForceDirectories(folder_ + "Album"));
    StartIn({"a.txt"});
    // The tree stands on Album and has the focus, so the keys apply to it and not to the file
    // list.
    frmMain->DirTree->SetPath(ExcludeTrailingPathDelimiter(folder_ + "Album"));
    frmMain->DirTree->SetFocus();
    ASSERT_TRUE(frmMain->DirTree->Focused());
    // C copies the tree's folder: the chooser asks where.
    dialogs_.AnswerForm(mrCancel, [this](TCustomForm*) {
        dlgOpenDirectory->directoryedit->SetText(dest_);
        dlgOpenDirectory->OKbtnClick(dlgOpenDirectory->OKbtn);
    });
    Word key = 'C';
    // The 'C' key opens the folder chooser, which is answered with dest_. Album is copied there
    // and the original stays.
    frmMain->FormKeyUp(frmMain, key, {});
    EXPECT_TRUE(DirectoryExists(dest_ + "Album"));
    EXPECT_TRUE(DirectoryExists(folder_ + "Album"));
    EXPECT_EQ(dialogs_.Requests()[0].DialogClass, "TdlgOpenDirectory");
    // Del deletes it after the question.
    frmMain->DirTree->SetPath(ExcludeTrailingPathDelimiter(folder_ + "Album"));
    frmMain->DirTree->SetFocus();
    std::ofstream(folder_ + "Album/b.txt") << "b";
    // Album now holds b.txt; mrOk answers the deletion question.
    dialogs_.Answer(mrOk);
    key = VK_DELETE;
    frmMain->FormKeyUp(frmMain, key, {});
    EXPECT_FALSE(DirectoryExists(folder_ + "Album"));
    EXPECT_EQ(Names(folder_), std::vector<std::string>{"a.txt"});
    // It went to the trash, as files do, and trash-restore brings it back whole.
    EXPECT_EQ(dialogs_.Requests().back().Text,
              "DIRECTORY DELETION\n\nAre you sure you want to remove the directory, " + folder_ + "Album/?");
    EXPECT_NE(Trashed().find(folder_ + "Album"), std::string::npos);
    // trash-restore lists what was trashed from the current folder, hence the cd. "0" picks the
    // first entry, and XDG_DATA_HOME points it at the test's trash.
    testtools::RunTool("cd '" + folder_ + "' && echo 0 | XDG_DATA_HOME='" + dir_ +
                       "xdg' trash-restore >/dev/null 2>&1");
    EXPECT_EQ(ReadFile(folder_ + "Album/b.txt"), "b");
}

// A folder renamed or moved through the folder tree takes along what the program keeps of the
// files inside: their descriptions, the open bookmark list's rows, the listing and the shown file.
TEST_F(FileOpsTest, ARenamedOrMovedFolderTakesItsFilesReferencesAlong) {
    StartIn({"top.txt"});
    // The rows of the bookmarks table, as full names.
    auto bookmarks = [] {
        std::vector<std::string> names;
        TDataSet* t = dmTempDB->memMode4;
        for (t->First(); !t->GetEOF(); t->Next())
            names.push_back(dmTempDB->memMode4Path->GetAsString() + dmTempDB->memMode4Filename->GetAsString());
        return names;
    };
    // Counts the list with PrepareAllList, reads each row's full name and returns the names
    // sorted.
    auto listed = [] {
        std::vector<std::string> names;
        TLMFileList2* list = frmMain->GridControl;
        for (Integer i = 0, n = list->PrepareAllList(); i < n; ++i) {
            TFileRecord rec;
            list->GetListFileRecord(i, rec);
            names.push_back(rec.FullName);
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    // Fails the test for a missing item but still returns it, as null.
    auto menuItem = [](TComponent* Owner, const char* Name) {
        auto* item = dynamic_cast<TMenuItem*>(Owner->FindComponent(Name));
        EXPECT_NE(item, nullptr) << Name;
        return item;
    };
    // Five routes that rename or move a folder; New is where the folder must end up.
    const struct {
        std::string Route;
        std::string Old, New;
    } cases[] = {
        {"Rename Directory", folder_ + "Album1/", folder_ + "Trip1/"},
        {"rename in place", folder_ + "Album2/", folder_ + "Trip2/"},
        {"the chooser's Rename Directory", folder_ + "Album3/", folder_ + "Trip3/"},
        {"Move Directory..", folder_ + "Album4/", dest_ + "Album4/"},
        {"rename in place in the folder browser", folder_ + "Album5/", folder_ + "Trip5/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Route);
        // Each case makes its own Album folder with a.txt, b.txt and inner/c.txt, each holding its
        // relative name.
        ASSERT_TRUE(ForceDirectories(c.Old + "inner/"));
        for (const char* name : {"a.txt", "b.txt", "inner/c.txt"}) Make(c.Old + name, name);
        ASSERT_TRUE(dmTempDB->SetDescriptionText(c.Old + "a.txt", "sea"));
        ASSERT_TRUE(dmTempDB->SetDescriptionText(c.Old + "inner/c.txt", "deep"));
        // top.txt lies outside the folder, so its description and bookmark must stay unchanged.
        ASSERT_TRUE(dmTempDB->SetDescriptionText(folder_ + "top.txt", "stays"));
        dmTempDB->ReopenTable(dmTempDB->memMode4);
        for (const std::string& file : {c.Old + "b.txt", c.Old + "inner/c.txt", folder_ + "top.txt"}) {
            TFileRecord rec;
            frmMain->FilenameToFileRecord(file, false, rec);
            ASSERT_TRUE(dmTempDB->AddBookmark(rec, -1));
        }
        // The bookmark list is marked unchanged, so any change afterwards can only come from the
        // route.
        frmMain->SetBookmarkFileChanged(false);
        frmMain->DirTree->SetPath(ExcludeTrailingPathDelimiter(c.Old));
        frmMain->DirTreeClick(frmMain->DirTree);
        Settle();
        ASSERT_EQ(frmMain->GetDirTreePath(), c.Old);
        // The tree and the list show Old, with a.txt as the shown file.
        ASSERT_TRUE(frmMain->SetCurrentFile(c.Old + "a.txt"));
        dlgOpenDirectory->SetClickedDirectory("");

        // The last component of New: "Trip1" for folder_ + "Trip1/", and "Album4" for the move.
        const std::string newName = ExtractFileName(ExcludeTrailingPathDelimiter(c.New));
        // Queues an answer for the input form that asks for the new name.
        auto answerName = [&] {
            dialogs_.AnswerForm(mrOk, [newName](TCustomForm* Form) {
                auto* input = dynamic_cast<TdlgInput*>(Form);
                ASSERT_NE(input, nullptr);
                input->edtvalue->SetText(newName);
            });
        };
        if (c.Route == "Rename Directory") {
            answerName();
            menuItem(frmMain, "mkRenameDirectory")->Click();
        } else if (c.Route == "rename in place") {
            frmMain->DirTree->SetReadOnly(false);
            menuItem(frmMain, "mkRenameDirectory")->Click();
            ASSERT_TRUE(frmMain->DirTree->IsEditing());
            TCustomEdit* edit = frmMain->DirTree->GetEditControl();
            edit->SetText(newName);
            uitest::PressKey(edit, VK_RETURN);
            frmMain->DirTree->SetReadOnly(true);
        } else if (c.Route == "the chooser's Rename Directory") {
            // The chooser's own Rename Directory runs inside the chooser's form, so the name
            // answer is queued from within its callback.
            dialogs_.AnswerForm(mrCancel, [&](TCustomForm*) {
                dlgOpenDirectory->directorylist->SetPath(ExcludeTrailingPathDelimiter(c.Old));
                dlgOpenDirectory->SetClickedDirectory("");
                answerName();
                menuItem(dlgOpenDirectory, "mkRenameDirectory")->Click();
            });
            std::string ignored;
            // AskDirectory shows the chooser; the callback does the rename and leaves the choice
            // cancelled.
            dlgOpenDirectory->AskDirectory(ignored, "", false, "");
        } else if (c.Route == "Move Directory..") {
            dialogs_.AnswerForm(mrCancel, [this](TCustomForm*) {
                dlgOpenDirectory->directoryedit->SetText(dest_);
                dlgOpenDirectory->OKbtnClick(dlgOpenDirectory->OKbtn);
            });
            menuItem(frmMain, "mkMoveDir")->Click();
        } else {
            // The browser the move commands choose their destination in renames a folder as the
            // user edits its label.
            dialogs_.AnswerForm(mrCancel, [&](TCustomForm* Form) {
                auto* browser = dynamic_cast<TBrowseFolderForm*>(Form);
                ASSERT_NE(browser, nullptr);
                TShellTree* tree = browser->FolderTree;
                tree->SetPath(ExcludeTrailingPathDelimiter(c.Old));
                ASSERT_NE(tree->GetSelected(), nullptr);
                tree->GetSelected()->EditText();
                ASSERT_TRUE(tree->IsEditing());
                TCustomEdit* edit = tree->GetEditControl();
                edit->SetText(newName);
                uitest::PressKey(edit, VK_RETURN);
            });
            dlgOpenDirectory->DisplayBrowseFolder("Select a destination directory", folder_);
        }
        Settle();
        ASSERT_TRUE(DirectoryExists(c.New + "inner"));
        ASSERT_FALSE(DirectoryExists(c.Old));

        // The descriptions answer under the new names only; others stay.
        EXPECT_EQ(ReadStoredDescription(c.New + "a.txt"), ">sea<");
        EXPECT_EQ(ReadStoredDescription(c.New + "inner/c.txt"), ">deep<");
        EXPECT_EQ(ReadStoredDescription(c.Old + "a.txt"), "");
        EXPECT_EQ(ReadStoredDescription(folder_ + "top.txt"), ">stays<");
        // The open list's rows inside follow, and the list is then changed.
        EXPECT_EQ(bookmarks(), (std::vector<std::string>{c.New + "b.txt", c.New + "inner/c.txt", folder_ + "top.txt"}));
        EXPECT_FALSE(frmMain->ChangedBookmarkList.empty());
        // The shown file and the listing are the folder's under its new name, wherever the tree
        // stands now.
        EXPECT_EQ(frmMain->CurrentFile.FullName, c.New + "a.txt");
        // The listing holds only a.txt and b.txt, because inner/c.txt lies in a subfolder.
        if (frmMain->GetDirTreePath() == c.New) {
            EXPECT_EQ(listed(), (std::vector<std::string>{c.New + "a.txt", c.New + "b.txt"}));
            // The header's title must end in "/Photos/" + newName; std::min keeps substr in range
            // when the title is shorter.
            const std::string title = frmMain->hdrFolders->GetTitle(), end = "/Photos/" + newName;
            EXPECT_EQ(title.substr(title.size() - std::min(title.size(), end.size())), end) << title;
        }
        // rfind at position 0 tests for a prefix: no listed name may still start with Old.
        for (const std::string& name : listed()) EXPECT_EQ(name.rfind(c.Old, 0), std::string::npos) << name;
        EXPECT_EQ(dialogs_.Pending(), 0u);
        dialogs_.Clear();
    }
}

// The folder listed goes away under the program: the list empties and says so, instead of
// keeping rows that cannot be opened.
TEST_F(FileOpsTest, AListedFolderDeletedByAnotherProgramEmptiesTheList) {
    StartIn({"top.txt"});
    const std::string gone = folder_ + "Gone/";
    ASSERT_TRUE(ForceDirectories(gone));
    Make(gone + "x.txt", "x");
    frmMain->DirTree->RefreshTree();
    frmMain->DirTree->SetPath(ExcludeTrailingPathDelimiter(gone));
    frmMain->DirTreeClick(frmMain->DirTree);
    Settle();
    ASSERT_EQ(ListedNames(), std::vector<std::string>{"x.txt"});
    ASSERT_TRUE(frmMain->SetCurrentFile(gone + "x.txt"));
    // mrOk is queued for the message about the lost folder.
    dialogs_.Answer(mrOk);
    // The folder is removed by a separate rm process, not by the program.
    testtools::RunTool("rm -r '" + gone + "'");
    // Events and turns are run until the program reports the missing folder.
    ASSERT_TRUE(uitest::WaitUntil([&] {
        uitest::ProcessEvents();
        Turn();
        return !dialogs_.Requests().empty();
    }));
    EXPECT_EQ(dialogs_.Requests()[0].Text, "Error encountered changing to the directory, " + gone +
                                               ".  It may no longer exist or be located on a drive which is "
                                               "unavailable!");
    EXPECT_TRUE(ListedNames().empty());
    EXPECT_TRUE(frmMain->CurrentFile.FullName.empty());
    // After settling there is still only one request, so the loss is reported once.
    Settle();
    EXPECT_EQ(dialogs_.Requests().size(), 1u);
    // A folder picked then is listed as usual.
    frmMain->DirTree->SetPath(ExcludeTrailingPathDelimiter(folder_));
    frmMain->DirTreeClick(frmMain->DirTree);
    Settle();
    EXPECT_EQ(ListedNames(), std::vector<std::string>{"top.txt"});
}

}  // namespace
