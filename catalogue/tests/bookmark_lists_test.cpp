// Bookmark lists in the data module: reading and writing list files (checked with file(1)),
// adding, moving and purging rows.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "catalogue/format_records.h"
#include "catalogue/list_files.h"
#include "catalogue/lm_types.h"
#include "catalogue/temp_db.h"
#include "dbgrid/mem_data.h"
#include "framework/atomic_file.h"
#include "framework/dialog_service.h"
#include "framework/fields.h"
#include "framework/file_lock.h"
#include "framework/sysutils.h"
#include "framework/testing/tool_run.h"
#include "framework/variant.h"
#include "platform/tests/file_fixture.h"

namespace {

class Bookmarks : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        savedRecords_ = FormatRecords();
        FormatRecords()[lmImage].Extensions = "*.jpg;*.gif;";
        FormatRecords()[lmText].Extensions = "*.txt;";
        db = Create<TdmTempDB>(nullptr);
        db->Hooks.BrowseMode = [] { return 4; };
        db->Hooks.DataFolder = [this] { return dir_; };
        db->Hooks.SetBookmarkFileChanged = [this](bool Changed) { changes.push_back(Changed); };
        db->Hooks.ErrorBeep = [this] { ++beeps; };
        db->Hooks.FormatSupported = [](const std::string& Name) { return ExtractFileExt(Name) != ".zzz"; };
        db->Hooks.ApplyCurrentFilter = [this] { ++filters; };
        db->Hooks.ShowSaveFileError = [this](const std::string& Name, int) { saveErrors.push_back(Name); };
        db->Hooks.DeleteUserFile = [this](const std::string& Name) {
            deleted.push_back(Name);
            return DeleteFile(Name);
        };
        dialogs.OnUnexpected = [](const TDialogRequest& r) { ADD_FAILURE() << "unexpected dialog: " << r.Text; };
    }
    void TearDown() override {
        db->Free();
        FormatRecords() = savedRecords_;
        FileTest::TearDown();
    }
    // "name size" of every visible row, in order (the folder is left out when it is dir_).
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        TDataSet* t = db->memMode4;
        for (t->First(); !t->GetEOF(); t->Next()) {
            std::string path = db->memMode4Path->GetAsString();
            if (path == dir_) path.clear();
            rows.push_back(path + db->memMode4Filename->GetAsString() + " " +
                           IntToStr(Integer(db->memMode4FileSize->GetAsLargeInt())));
        }
        return rows;
    }
    TFileRecord Record(const std::string& FullName) {
        TFileRecord rec;
        FileRecordFromPath(rec, FullName);
        rec.StorageMethod = -5;
        rec.FileID = -5;
        return rec;
    }
    static std::string FileOracle(const std::string& Name) {
        FILE* pipe = popen(("file -b '" + Name + "'").c_str(), "r");
        if (!pipe) return {};
        char buffer[512] = {};
        const size_t n = fread(buffer, 1, sizeof buffer - 1, pipe);
        pclose(pipe);
        return std::string(buffer, n);
    }

    TdmTempDB* db = nullptr;
    std::vector<bool> changes;
    int beeps = 0;
    int filters = 0;
    std::vector<std::string> saveErrors, deleted;
    TScriptedDialogs dialogs;
    TFormatRecords savedRecords_;
};

TEST_F(Bookmarks, ListFilesReadAnyLineEndAndAreWrittenAsUtf8WithCrLf) {
    EXPECT_EQ(ParseListText("\xEF\xBB\xBF"
                            "a\r\nb\nc\rd"),
              (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(ParseListText("a\r\n\r\nb\r\n"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(ParseListText(std::string("a\0b\nc", 5)), (std::vector<std::string>{"c"}));
    EXPECT_EQ(ParseListText(""), std::vector<std::string>{});
    // A first entry that begins with a byte-order mark keeps it.
    const std::vector<std::string> marked{"\xEF\xBB\xBFx", "y"};
    EXPECT_EQ(ParseListText(ListFileText(marked)), marked);

    Make(dir_ + "ä.jpg", "12345");
    Make(dir_ + "b.jpg", "1");
    Make(dir_ + "list.bkmk", dir_ + "ä.jpg\nC:\\a.jpg\r\nBLOB#7/b.jpg\r\n\r\nb.jpg\n");
    ASSERT_TRUE(db->LoadBookmarkFile(dir_ + "list.bkmk", false));
    // The Windows line is a missing file, the database line is dropped, the blank line is a
    // missing file without a name and the relative line the file beside the list.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"ä.jpg 5", "C:\\a.jpg -9", " -9", "b.jpg 1"}));
    EXPECT_EQ(changes, std::vector<bool>{false});
    EXPECT_EQ(filters, 1);

    ASSERT_TRUE(db->SaveBookmarkFile(dir_ + "out.bkmk"));
    EXPECT_EQ(Read(dir_ + "out.bkmk"), dir_ + "ä.jpg\r\n" + dir_ + "C:\\a.jpg\r\n\r\n" + dir_ + "b.jpg\r\n");
    const std::string kind = FileOracle(dir_ + "out.bkmk");
    EXPECT_NE(kind.find("UTF-8"), std::string::npos) << kind;
    EXPECT_NE(kind.find("with CRLF line terminators"), std::string::npos) << kind;

    // Database entries: the line's parts, and a row held in a database writes one.
    EXPECT_EQ(TdmTempDB::ParseBlobFileID("BLOB#12/photo.jpg"), 12);
    EXPECT_EQ(TdmTempDB::ParseBlobFileID("blob#x/photo.jpg"), -1);
    EXPECT_EQ(TdmTempDB::ParseBlobFileID("BLOB#12"), -1);
    EXPECT_EQ(TdmTempDB::ParseBlobFileName("BLOB#12/photo.jpg"), "photo.jpg");
    EXPECT_EQ(TdmTempDB::MakeBlobBookmarkEntry(7, "/x/y/b.jpg"), "BLOB#7/b.jpg");
    db->InsertFileRow(db->memMode4, 9, true, 1, 0, 1, "", "held.jpg");
    EXPECT_EQ(db->BookmarkLineOfCurrentRow(), "BLOB#9/held.jpg");

    // A play list: "#" lines and blank lines are no entries. Merging keeps the rows and adds
    // a second row for a file already there.
    Make(dir_ + "play.m3u", "#EXTM3U\n#EXTINF:1,Title\nb.jpg\n\n" + dir_ + "ä.jpg\n");
    ASSERT_TRUE(db->LoadBookmarkFile(dir_ + "play.m3u", true));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"ä.jpg 5", "C:\\a.jpg -9", " -9", "b.jpg 1", "held.jpg 1", "b.jpg 1",
                                                "ä.jpg 5"}));
}

// A name may hold any character but NUL: one with a line break is written escaped on its own
// line, and lines written before (raw names, "%" among them) read as they did.
TEST_F(Bookmarks, NamesWithLineBreaksKeepTheirLine) {
    for (const std::vector<std::string>& lines : std::vector<std::vector<std::string>>{
             {"/a/two\nlines.jpg", "/a/cr\rname.jpg", "/a/both\r\n.jpg"},
             {"/a/100%.jpg", "%20x.jpg", "%", "%/raw", "%%raw", "%2F"},
             {"\nstarts.jpg", " /a/\n "},
         }) {
        EXPECT_EQ(ParseListText(ListFileText(lines)), lines) << ListFileText(lines);
    }
    const std::vector<std::string> names{"two\nlines.jpg", "cr\rname.jpg", "100%.jpg", "plain.jpg"};
    for (const std::string& name : names) Make(dir_ + name, "1");
    for (const std::string& name : names) ASSERT_TRUE(db->AddBookmark(Record(dir_ + name), -1));
    ASSERT_TRUE(db->SaveBookmarkFile(dir_ + "out.bkmk"));
    // One line a bookmark, each ended by CR LF and holding no other CR.
    const std::string shown = testtools::RunTool("cat -A '" + dir_ + "out.bkmk'").Output;
    std::vector<std::string> lines;
    for (size_t p = 0, e; (e = shown.find('\n', p)) != std::string::npos; p = e + 1)
        lines.push_back(shown.substr(p, e - p));
    ASSERT_EQ(lines.size(), names.size()) << shown;
    for (const std::string& line : lines) {
        EXPECT_EQ(line.substr(line.size() - 3), "^M$") << line;
        EXPECT_EQ(line.find("^M"), line.size() - 3) << line;
    }
    EXPECT_EQ(lines[2], dir_ + "100%.jpg^M$");
    EXPECT_EQ(lines[3], dir_ + "plain.jpg^M$");
    ASSERT_TRUE(db->LoadBookmarkFile(dir_ + "out.bkmk", false));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"two\nlines.jpg 1", "cr\rname.jpg 1", "100%.jpg 1", "plain.jpg 1"}));

    // A list written before: every line a name as it stands.
    Make(dir_ + "%41.jpg", "22");
    Make(dir_ + "old.bkmk", dir_ + "100%.jpg\r\n%41.jpg\r\n");
    ASSERT_TRUE(db->LoadBookmarkFile(dir_ + "old.bkmk", false));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"100%.jpg 1", "%41.jpg 2"}));
}

// A list is read back before it takes its name: a disk that gives back other bytes than were
// written, or an entry the file cannot hold (a NUL, which no read shows), fails the write, says
// why, and the old list stays as it was, with nothing left beside it.
TEST_F(Bookmarks, AListThatWouldReadBackOtherwiseIsNotWrittenAndTheOldOneStays) {
    const std::string list = dir_ + "kept.lst";
    const std::string old = "/photos/a.jpg\r\n/photos/b.jpg\r\n";
    struct TCase {
        const char* Name;
        std::vector<std::string> Lines;
        bool ChangeOnDisk;
        int Error;
    };
    const TCase cases[] = {
        {"a byte changed on the disk", {"/photos/c.jpg", "/photos/d.jpg"}, true, EIO},
        {"an entry with a NUL", {"/photos/c.jpg", std::string("/photos/d\0.jpg", 14)}, false, EINVAL},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Make(list, old);
        // With the program's temporary names the test reaches the new content before it is named.
        SetNamelessFilesForTesting(false);
        SetAtomicWriteHookForTesting([&](const std::string&) {
            if (!c.ChangeOnDisk) return;
            for (const std::string& name : Names(dir_))
                if (name.rfind(".kept.lst.", 0) == 0) {
                    const int fd = open((dir_ + name).c_str(), O_WRONLY);
                    ASSERT_GE(fd, 0);
                    ASSERT_EQ(pwrite(fd, "X", 1, 3), 1);
                    close(fd);
                }
        });
        SetLastOSError(0);
        EXPECT_FALSE(WriteListFile(list, c.Lines));
        EXPECT_EQ(GetLastOSError(), c.Error);
        SetAtomicWriteHookForTesting(nullptr);
        SetNamelessFilesForTesting(true);
        EXPECT_EQ(Read(list), old);
        EXPECT_EQ(Names(dir_), std::vector<std::string>{"kept.lst"});
    }
    // Written as it reads back, the list takes its name.
    ASSERT_TRUE(WriteListFile(list, {"/photos/c.jpg"}));
    EXPECT_EQ(Read(list), "/photos/c.jpg\r\n");
}

// Copies that share a folder take turns at its lists: a save while another copy holds the
// folder's lock fails and leaves the file and what the copy keeps as they were, and a copy that
// died holding it holds it no more. (Two copies' saves interleaved at every step: fuzz/list_merge.cpp.)
TEST_F(Bookmarks, CopiesSharingAFolderTakeTurnsAtItsLists) {
    const std::string list = dir_ + "favdir.txt";
    Make(list, "/a\r\n");
    auto merge = [](const std::vector<std::string>&, const std::vector<std::string>& Ours,
                    const std::vector<std::string>& Disk) {
        std::vector<std::string> merged = Disk;
        merged.insert(merged.end(), Ours.begin(), Ours.end());
        return merged;
    };
    std::vector<std::string> base;
    SetSharedFolderWaitForTesting(0);
    {
        TFileLock other(dir_ + "lumora.lock", 0);
        ASSERT_TRUE(other.Locked());
        SetLastOSError(0);
        EXPECT_FALSE(WriteMergedListFile(list, base, {"/b"}, merge));
        EXPECT_EQ(GetLastOSError(), EWOULDBLOCK);
        EXPECT_EQ(Read(list), "/a\r\n");
        EXPECT_TRUE(base.empty());
    }
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const int fd = open((dir_ + "lumora.lock").c_str(), O_RDWR);
        if (fd >= 0 && flock(fd, LOCK_EX) == 0) raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_TRUE(WriteMergedListFile(list, base, {"/b"}, merge));
    SetSharedFolderWaitForTesting(2000);
    EXPECT_EQ(Read(list), "/a\r\n/b\r\n");
    EXPECT_EQ(base, std::vector<std::string>{"/b"});
}

TEST_F(Bookmarks, MissingListsAndFailedWrites) {
    // The default list of the data folder may be missing: no word. Any other warns.
    EXPECT_FALSE(db->LoadBookmarkFile(dir_ + "Default.bkmk", false));
    EXPECT_EQ(dialogs.Requests().size(), 0u);
    db->AddFileByName(db->memMode4, dir_ + "kept.jpg", true);
    dialogs.Answer(mrOk);
    EXPECT_FALSE(db->LoadBookmarkFile(dir_ + "gone.bkmk", false));
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].Text, "An error was encoutered loading the file, " + dir_ +
                                              "gone.bkmk.  Please ensure that it is still available!");
    EXPECT_EQ(Rows().size(), 1u);  // the table is kept
    EXPECT_TRUE(changes.empty());

    // A list that cannot be written reports through the save error and keeps the changed state.
    EXPECT_FALSE(db->SaveBookmarkFile(dir_ + "no/folder/x.bkmk"));
    EXPECT_EQ(saveErrors, std::vector<std::string>{dir_ + "no/folder/x.bkmk"});
    EXPECT_TRUE(changes.empty());

    // An empty table: an existing file may be deleted, a missing one is told.
    db->ReopenTable(db->memMode4);
    Make(dir_ + "old.bkmk", "x\r\n");
    dialogs.Answer(mrNo).Answer(mrYes).Answer(mrOk);
    EXPECT_TRUE(db->SaveBookmarkFile(dir_ + "old.bkmk"));
    EXPECT_TRUE(FileExists(dir_ + "old.bkmk"));
    EXPECT_TRUE(db->SaveBookmarkFile(dir_ + "old.bkmk"));
    EXPECT_FALSE(FileExists(dir_ + "old.bkmk"));
    EXPECT_EQ(deleted, std::vector<std::string>{dir_ + "old.bkmk"});
    EXPECT_TRUE(db->SaveBookmarkFile(dir_ + "old.bkmk"));
    ASSERT_EQ(dialogs.Requests().size(), 4u);
    EXPECT_EQ(dialogs.Requests()[1].Text,
              "There are no bookmarks to be saved!  Do you want to delete the bookmark file, " + dir_ + "old.bkmk?");
    EXPECT_EQ(dialogs.Requests()[3].Text, "There are no bookmarks to be saved!");
    EXPECT_EQ(changes, (std::vector<bool>{false, false, false}));
}

TEST_F(Bookmarks, AFilteredSaveKeepsTheRowsTheFilterHides) {
    for (const char* name : {"a.jpg", "b.txt", "c.jpg"}) db->AddFileByName(db->memMode4, dir_ + name, true);
    db->SetTableFilter(true, "LMFileType=1", false);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a.jpg -9", "c.jpg -9"}));
    ASSERT_TRUE(db->SaveBookmarkFile(dir_ + "f.bkmk"));
    EXPECT_EQ(Read(dir_ + "f.bkmk"), dir_ + "a.jpg\r\n" + dir_ + "b.txt\r\n" + dir_ + "c.jpg\r\n");

    // A hidden row still counts as listed, and a missing hidden one is purged too.
    db->AddBookmark(Record(dir_ + "b.txt"), -1);
    EXPECT_EQ(beeps, 1);
    Make(dir_ + "c.jpg");
    db->PurgeMissingBookmarks();
    EXPECT_TRUE(db->memMode4->GetFiltered());
    db->SetTableFilter(false, "", false);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"c.jpg -9"}));
}

TEST_F(Bookmarks, AddingAsksAboutUnsupportedKindsAndTakesTheDropPosition) {
    for (const char* name : {"a.jpg", "b.jpg", "x.zzz", "y.zzz", "z.zzz"}) Make(dir_ + name, "1");
    ASSERT_TRUE(db->AddBookmark(Record(dir_ + "a.jpg"), -1));
    ASSERT_TRUE(db->AddBookmark(Record(dir_ + "a.jpg"), -1));  // already there: a beep
    EXPECT_EQ(beeps, 1);
    const Integer first = db->memMode4KeyID->GetAsInteger();
    ASSERT_TRUE(db->AddBookmark(Record(dir_ + "b.jpg"), first));  // dropped on a.jpg: before it
    EXPECT_EQ(Rows(), (std::vector<std::string>{"b.jpg 1", "a.jpg 1"}));

    dialogs.Answer(mrNo).Answer(mrYes).Answer(mrCancel);
    EXPECT_TRUE(db->AddBookmark(Record(dir_ + "x.zzz"), -1));  // No: skipped
    EXPECT_TRUE(db->AddBookmark(Record(dir_ + "y.zzz"), 999));  // Yes, an unknown target: at the end
    EXPECT_FALSE(db->AddBookmark(Record(dir_ + "z.zzz"), -1));  // Cancel: the caller stops
    EXPECT_EQ(dialogs.Requests()[0].Text,
              "The file, " + dir_ + "x.zzz, is not a supported format.  Are you sure you want to add it?");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"b.jpg 1", "a.jpg 1", "y.zzz 1"}));
    EXPECT_EQ(changes, (std::vector<bool>{true, true, true}));

    // Removing and renaming mark the list changed too.
    changes.clear();
    EXPECT_TRUE(db->RemoveBookmark(first));
    EXPECT_FALSE(db->RemoveBookmark(first));
    ASSERT_TRUE(db->LocateBookmarkFile("b.jpg", dir_));
    EXPECT_TRUE(db->RenameBookmarkFile(db->memMode4KeyID->GetAsInteger(), "", "renamed.jpg"));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"renamed.jpg 1", "y.zzz 1"}));
    EXPECT_EQ(changes, (std::vector<bool>{true, true}));
}

TEST_F(Bookmarks, MovingSwapsNeighboursAndStopsAtTheEnds) {
    Make(dir_ + "a.jpg", "1");
    Make(dir_ + "b.txt", "22");
    for (const char* name : {"a.jpg", "b.txt", "c.jpg"}) db->AddFileByName(db->memMode4, dir_ + name, true);
    ASSERT_TRUE(db->LocateBookmarkFile("a.jpg", dir_));
    db->MoveBookmark(false);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"b.txt 2", "a.jpg 1", "c.jpg -9"}));
    ASSERT_TRUE(db->LocateBookmarkFile("a.jpg", dir_));
    EXPECT_EQ(db->memMode4LMFileType->GetAsInteger(), LMFileTypeToInt(lmImage));
    ASSERT_TRUE(db->LocateBookmarkFile("b.txt", dir_));
    EXPECT_EQ(db->memMode4LMFileType->GetAsInteger(), LMFileTypeToInt(lmText));
    EXPECT_EQ(changes, std::vector<bool>{true});

    // The last one moved down beeps; the table still works.
    db->memMode4->Last();
    db->MoveBookmark(false);
    ASSERT_TRUE(db->LocateBookmarkFile("c.jpg", dir_));
    db->MoveBookmark(false);
    EXPECT_EQ(beeps, 2);
    db->MoveBookmark(true);
    EXPECT_EQ(db->memMode4Filename->GetAsString(), "c.jpg");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"b.txt 2", "c.jpg -9", "a.jpg 1"}));
}

TEST_F(Bookmarks, PurgingKeepsFilesOnRemovableMedia) {
    db->Hooks.OnRemovableDrive = [](const std::string& Name) { return Name.find("/media/") != std::string::npos; };
    Make(dir_ + "here.jpg");
    for (std::string name : {dir_ + "here.jpg", dir_ + "gone.jpg", std::string("/media/usb/photo.jpg")})
        db->AddFileByName(db->memMode4, name, true);
    db->InsertFileRow(db->memMode4, 3, true, 1, 0, 1, "", "held.jpg");
    db->PurgeMissingBookmarks();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"here.jpg 0", "/media/usb/photo.jpg -9", "held.jpg 1"}));
    EXPECT_EQ(changes, std::vector<bool>{true});
}

}  // namespace
