// What the user did lasts however the program ends: every list and setting of KeptLists() that
// the user changes is written by the save timer, without the close, each merged into what another
// copy wrote meanwhile; the close names each list it could not write; and a move cut short is
// completed at the next start from the journal of its run.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "app/kept_list_rules.h"
#include "app/tests/program_test.h"
#include "catalogue/descriptions.h"
#include "catalogue/list_files.h"
#include "catalogue/move_journal.h"
#include "catalogue/temp_db.h"
#include "catalogue/thumb_grid.h"
#include "components/toolbar.h"
#include "dialogs/file_ops_window.h"
#include "dialogs/warning.h"
#include "framework/actions.h"
#include "framework/atomic_file.h"
#include "framework/edit_controls.h"
#include "framework/std_controls.h"
#include "framework/testing/skips.h"
#include "framework/tree_view.h"
#include "platform/tests/file_fixture.h"

namespace {

class KeptListsTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        ASSERT_TRUE(CopyFileVerified(std::string(std::getenv("LUMORA_TEST_SOURCE_DIR")) + "/app/data/Warning.res",
                                     program_ + "Warning.res"));
    }
    // The save timer fires, as it does KeptListSaveDelay after the first change.
    static void SaveTimerFires() {
        ASSERT_TRUE(frmMain->KeptListTimer->GetEnabled()) << "the change armed no save";
        EXPECT_LE(frmMain->KeptListTimer->GetInterval(), 1000u);
        frmMain->SaveChangedKeptLists();
    }
    // The run ends without its close, as a crash or a kill ends it; then the next start.
    void EndWithoutClosingAndStartAgain() {
        FreeProgramForms();
        Start();
        Settle();
    }
    static bool Favourite(const std::string& Folder) {
        TTreeNode* root = frmMain->QuickMoveRoot("Favourite Directories");
        for (TTreeNode* c = root ? root->GetFirstChild() : nullptr; c; c = c->getNextSibling())
            if (c->GetText() == Folder) return true;
        return false;
    }
    std::vector<std::string> ListFile(const std::string& Name) {
        std::vector<std::string> lines;
        ReadListFile(Name, lines);
        return lines;
    }
    // Answers the next warning form with its Close button, "Always remind me about this" unticked.
    void UntickNextWarning() {
        dialogs_.AnswerForm(mrOk, [](TCustomForm* Form) {
            auto* w = dynamic_cast<TdlgWarning*>(Form);
            ASSERT_NE(w, nullptr);
            w->chkdontremind->SetChecked(false);
        });
    }
};

// Walks the program's own list of lists: each one written at once has a change here that a user
// makes, and the next start after a run that ended without its close finds it.
TEST_F(KeptListsTest, EveryChangeOfAListOutlastsARunThatEndsWithoutItsClose) {
    Make(folder_ + "a.png", "a");
    const std::string dest = dir_ + "Copies/";
    ASSERT_TRUE(ForceDirectories(dest));
    const std::string trips = home_ + "Trips.bkmk";
    ASSERT_TRUE(WriteListFile(trips, {folder_ + "a.png"}));
    struct TChange {
        std::function<void()> Make;
        std::function<void()> Found;
    };
    const std::map<TKeptList, TChange> changes = {
        {TKeptList::Description,
         {[&] {
              Select({"a.png"});
              frmMain->memDescription->SetText("typed, and the box kept");
          },
          [&] { EXPECT_EQ(ReadStoredDescription(folder_ + "a.png"), ">\"typed, and the box kept\"<"); }}},
        {TKeptList::Favourites,
         {[&] {
              frmMain->Settings.WarningVisible[3] = false;
              frmMain->btnAddFavDir->Click();
          },
          [&] { EXPECT_TRUE(Favourite(folder_)); }}},
        {TKeptList::RecentDestinations,
         {[&] {
              Select({"a.png"});
              frmMain->dospecialmove(false, dest);
              ASSERT_TRUE(FileExists(dest + "a.png"));
          },
          [&] { EXPECT_EQ(frmMain->RecentDirectories, std::vector<std::string>{dest}); }}},
        {TKeptList::BookmarkFiles,
         {[&] { ASSERT_TRUE(frmMain->LoadBookmarkFile(trips)); },
          [&] { EXPECT_EQ(frmMain->cmbBookmarkFile->GetItems()->Get(0), trips); }}},
        {TKeptList::DefaultBookmarks,
         {[&] {
              Select({"a.png"});
              frmMain->actBookmark->Execute();
          },
          // (The list open is read at the start, in any mode.)
          [&] { EXPECT_EQ(dmTempDB->BookmarkFileLines(), std::vector<std::string>{folder_ + "a.png"}); }}},
        {TKeptList::Settings,
         {[&] {
              // "Always remind me about this" unticked on the favourites' first warning.
              UntickNextWarning();
              frmMain->btnShowFavDir->Click();
              ASSERT_EQ(dialogs_.Pending(), 0u);
          },
          [&] { EXPECT_FALSE(frmMain->Settings.WarningVisible[3]); }}},
    };
    for (const TKeptListRow& row : KeptLists()) {
        if (!row.AtOnce) continue;
        SCOPED_TRACE(row.Title);
        const auto change = changes.find(row.List);
        ASSERT_NE(change, changes.end()) << "no change of the " << row.Title << " is made here";
        // (Each a first run: what it stored makes the next start none.)
        StartInFolder();
        change->second.Make();
        SaveTimerFires();
        EndWithoutClosingAndStartAgain();
        change->second.Found();
        FreeProgramForms();
        ClearStore();
        for (const char* name : {"favdir.txt", "dirs.lst", "bkmks.lst", "Default.bkmk", "descrip.dat"})
            DeleteFile(data_ + name);
        DeleteFile(dest + "a.png");
    }
}

// Each list the close could not write is named in its message, with its own file and the cause.
TEST_F(KeptListsTest, TheCloseNamesEachListItCouldNotWrite) {
    const std::map<TKeptList, std::string> files = {{TKeptList::Favourites, "favdir.txt"},
                                                    {TKeptList::RecentDestinations, "dirs.lst"},
                                                    {TKeptList::BookmarkFiles, "bkmks.lst"},
                                                    {TKeptList::ReopenList, "recent.lst"}};
    Start();
    std::string expected;
    for (const TKeptListRow& row : KeptLists()) {
        if (!row.AtClose) continue;
        ASSERT_TRUE(files.count(row.List)) << "the " << row.Title << " has no file here";
        const std::string file = data_ + files.at(row.List);
        // A folder where the file should be cannot be replaced by it (not even by root).
        ASSERT_TRUE(ForceDirectories(file + "/"));
        expected += (expected.empty() ? "" : "\n\n") + std::string("Error encountered saving your ") + row.Title +
                    ".  The file, " + file + ", could not be saved.  Is a directory.";
    }
    dialogs_.Answer(mrOk);
    Close();
    ASSERT_TRUE(quit_);
    ASSERT_FALSE(dialogs_.Requests().empty());
    EXPECT_EQ(dialogs_.Requests().back().Text, expected);
}

// A list that cannot be written is told once, on a free idle turn, by its name; it stays changed,
// and the next write after the cause has gone stores it.
TEST_F(KeptListsTest, AListThatCannotBeWrittenIsToldOnceAndWrittenLater) {
    Start();
    Settle();
    ASSERT_TRUE(ForceDirectories(data_ + "favdir.txt/"));
    frmMain->AddDirectoryToFavourites(home_ + "Art/");
    SaveTimerFires();
    dialogs_.Answer(mrOk);
    Settle();
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
    EXPECT_EQ(dialogs_.Requests()[0].Text, "Error encountered saving your Favourite Directory list.  The file, " +
                                               data_ + "favdir.txt, could not be saved.  Is a directory.");
    frmMain->AddDirectoryToFavourites(home_ + "Photos/");
    SaveTimerFires();
    Settle();
    EXPECT_EQ(dialogs_.Requests().size(), 1u);
    RemoveDir(data_ + "favdir.txt");
    frmMain->AddDirectoryToFavourites(home_ + "Trips/");
    SaveTimerFires();
    EXPECT_EQ(ListFile(data_ + "favdir.txt"),
              (std::vector<std::string>{home_ + "Art/", home_ + "Photos/", home_ + "Trips/"}));
    EXPECT_FALSE(frmMain->KeptListTimer->GetEnabled());
}

// The data folder on a disk with no free block: a change of each list kept there (a favourite
// folder added with "Add Dir" ...) is told, by the list's name, the file and the cause, on the idle
// turns after the save timer's turn and before the close, wherever the keyboard is meanwhile (here
// in the Description window's box, where a user who described the file left it). The test program runs again with a private tmpfs
// mounted before the toolkit starts, and that child keeps its data folder there.
constexpr const char* kFullDiskTmpfs = "LUMORA_KEPT_LISTS_FULL_TMPFS";

TEST_F(KeptListsTest, AListThatCannotBeWrittenOnAFullDiskIsToldBeforeTheClose) {
    const auto ran = RunTestsWithTmpfs(dir_ + "disk/", 64, "KeptListsOnFullDisk.*", 1, kFullDiskTmpfs);
    if (!ran) GTEST_SKIP() << "the system refuses a private tmpfs";
    EXPECT_TRUE(*ran);
}

// The child of the test above; skipped everywhere else.
class KeptListsOnFullDisk : public KeptListsTest {
protected:
    void SetUp() override {
        if (!std::getenv(kFullDiskTmpfs)) LUMORA_CHILD_CASE_ONLY() << "runs inside KeptListsTest.AListThatCannot...";
        KeptListsTest::SetUp();
        disk_ = IncludeTrailingPathDelimiter(std::getenv(kFullDiskTmpfs));
        env_.emplace_back("XDG_DATA_HOME", ExcludeTrailingPathDelimiter(disk_));
        data_ = disk_ + "Lumora/";
    }
    void TearDown() override {
        if (std::getenv(kFullDiskTmpfs)) KeptListsTest::TearDown();
    }
    std::string disk_;
};

TEST_F(KeptListsOnFullDisk, EachListThatCannotBeWrittenIsToldByNameOnTheNextIdleTurns) {
    Make(folder_ + "a.png", "a");
    const std::string trips = home_ + "Trips.bkmk";
    ASSERT_TRUE(WriteListFile(trips, {folder_ + "a.png"}));
    RunOnce();
    Store(WarningSettingsKey, {{"Warning_3_Visible", "False"}});
    StartInFolder();
    ASSERT_EQ(frmMain->DataFolder, data_);
    Select({"a.png"});
    // Not a free byte left: every page of the disk is the filler's.
    ASSERT_TRUE(FillDiskWith(disk_ + "filler"));
    frmMain->SetToolbarVisibility(frmMain->tbrDescription, true);
    frmMain->memDescription->SetFocus();
    Settle();
    ASSERT_EQ(GetFocus(), frmMain->memDescription);
    // A change of each list of the data folder, and its file.
    const std::map<TKeptList, std::pair<std::function<void()>, std::string>> changes = {
        {TKeptList::Favourites, {[] { frmMain->btnAddFavDir->Click(); }, "favdir.txt"}},
        {TKeptList::RecentDestinations,
         {[&] { frmMain->AddToRecentDestinationDirectories(home_ + "Sorted/"); }, "dirs.lst"}},
        // (Leaving the default list, whose change could not be written, asks whether to save it:
        // No.)
        {TKeptList::BookmarkFiles,
         {[&] {
              dialogs_.Answer(mrNo);
              ASSERT_TRUE(frmMain->LoadBookmarkFile(trips));
          },
          "bkmks.lst"}},
        {TKeptList::DefaultBookmarks, {[] { frmMain->actBookmark->Execute(); }, "Default.bkmk"}},
    };
    // (The last first: the bookmark list loaded for the list of bookmark files leaves the default
    // one no longer open.)
    const std::vector<TKeptListRow>& rows = KeptLists();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const TKeptListRow& row = *it;
        // The description's store tells its own failure at once (DescriptionWindowTest), and the
        // settings store is not in the data folder.
        if (!row.AtOnce || row.List == TKeptList::Description || row.List == TKeptList::Settings) continue;
        SCOPED_TRACE(row.Title);
        const auto change = changes.find(row.List);
        ASSERT_NE(change, changes.end()) << "no change of the " << row.Title << " is made here";
        change->second.first();
        const size_t asked = dialogs_.Requests().size();
        dialogs_.Answer(mrOk);
        SaveTimerFires();
        Settle();
        ASSERT_EQ(dialogs_.Requests().size(), asked + 1) << "nothing was said before the close";
        EXPECT_EQ(dialogs_.Requests().back().Text, std::string("Error encountered saving your ") + row.Title +
                                                       ".  The file, " + data_ + change->second.second +
                                                       ", could not be saved.  No space left on device.");
        EXPECT_EQ(dialogs_.Requests().back().DlgType, mtWarning);
    }
    DeleteFile(disk_ + "filler");
    Close();
    ASSERT_TRUE(quit_);
}

// Another copy of the program writing the same files between two writes of this one keeps what
// it added: the favourites, the default bookmark list and the settings.
TEST_F(KeptListsTest, WhatAnotherCopyWroteMeanwhileStays) {
    for (const char* name : {"a.png", "b.png", "c.png"}) Make(folder_ + name, name);
    RunOnce();
    StartInFolder();
    frmMain->AddDirectoryToFavourites(home_ + "Art/");
    Select({"a.png"});
    frmMain->actBookmark->Execute();
    UntickNextWarning();
    frmMain->btnShowFavDir->Click();
    SaveTimerFires();

    // The other copy.
    ASSERT_TRUE(WriteListFile(data_ + "favdir.txt", {home_ + "Art/", home_ + "Music/"}));
    ASSERT_TRUE(WriteListFile(data_ + "Default.bkmk", {folder_ + "a.png", folder_ + "b.png"}));
    const std::string store = RegistryFileName(HKEY_LOCAL_MACHINE);
    std::string text = ReadFile(store);
    const size_t delay = text.find("\"SlideshowDelay\"=\"");
    ASSERT_NE(delay, std::string::npos);
    text.replace(delay, text.find('\n', delay) - delay, "\"SlideshowDelay\"=\"9\"");
    ASSERT_TRUE(WriteFileAtomically(store, text));

    frmMain->AddDirectoryToFavourites(home_ + "Trips/");
    Select({"c.png"});
    frmMain->actBookmark->Execute();
    UntickNextWarning();
    frmMain->showwarning(2, false, true, 0);
    SaveTimerFires();
    EXPECT_EQ(ListFile(data_ + "favdir.txt"),
              (std::vector<std::string>{home_ + "Art/", home_ + "Music/", home_ + "Trips/"}));
    EXPECT_EQ(ListFile(data_ + "Default.bkmk"),
              (std::vector<std::string>{folder_ + "a.png", folder_ + "c.png", folder_ + "b.png"}));
    EXPECT_EQ(Stored(MainSettingsKey, "SlideshowDelay"), "9");
    EXPECT_EQ(Stored(WarningSettingsKey, "Warning_3_Visible"), "False");
    EXPECT_EQ(Stored(WarningSettingsKey, "Warning_2_Visible"), "False");
}

// ---------------------------------------------------------------------------------------------
// Moves

// Each file is recorded, with its description, before it takes its new name, and recorded again
// once its bookmarks and thumbnail followed; the journal goes with the batch's end.
TEST_F(KeptListsTest, EachMovingFileIsRecordedBeforeItsFollowersAndTheRecordGoesWithTheBatch) {
    for (const char* name : {"a.png", "b.png", "c.png"}) Make(folder_ + name, name);
    const std::string dest = dir_ + "Sorted/";
    ASSERT_TRUE(ForceDirectories(dest));
    StartInFolder();
    ASSERT_TRUE(assigninidescription(folder_ + "a.png", "first"));
    ASSERT_TRUE(assigninidescription(folder_ + "c.png", "third"));
    TFileOpsWindow& w = FileOpsWindow();
    const auto transferred = w.FileTransferred;
    std::vector<std::string> seen;
    w.FileTransferred = [&](const TFileRecord& Rec, const std::string& NewName, bool Move, bool Transfer) {
        // The file is under its new name; its record is there, not yet followed.
        EXPECT_FALSE(FileExists(Rec.FullName));
        EXPECT_TRUE(FileExists(NewName));
        std::vector<TJournalMove> moves;
        EXPECT_TRUE(ReadMoveJournal(MoveJournalFile(), moves));
        EXPECT_EQ(moves.size(), seen.size() + 1);
        if (!moves.empty()) {
            EXPECT_EQ(moves.back().OldName, Rec.FullName);
            EXPECT_EQ(moves.back().NewName, NewName);
            EXPECT_EQ(moves.back().Description, ReadStoredDescription(Rec.FullName));
            EXPECT_FALSE(moves.back().Followed);
            for (size_t i = 0; i + 1 < moves.size(); ++i) EXPECT_TRUE(moves[i].Followed);
        }
        seen.push_back(Rec.Name);
        return transferred(Rec, NewName, Move, Transfer);
    };
    Select({"a.png", "b.png", "c.png"});
    frmMain->dospecialmove(true, dest);
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_FALSE(FileExists(MoveJournalFile()));
    EXPECT_EQ(ReadStoredDescription(dest + "a.png"), ">first<");
    EXPECT_EQ(ReadStoredDescription(dest + "c.png"), ">third<");
    EXPECT_EQ(ReadStoredDescription(folder_ + "a.png"), "");
}

// A start completes the moves a run that ended recorded: descriptions, bookmarks and the
// permanent thumbnail reach the files where they are; a move that never happened changes nothing.
TEST_F(KeptListsTest, AStartCompletesTheMovesARunThatEndedRecorded) {
    for (const char* name : {"a.png", "b.png"}) Make(folder_ + name, name);
    const std::string dest = dir_ + "Sorted/";
    ASSERT_TRUE(ForceDirectories(dest));
    StartInFolder();
    ASSERT_TRUE(assigninidescription(folder_ + "a.png", "first"));
    ASSERT_TRUE(assigninidescription(folder_ + "b.png", "second"));
    TBitmap thumb;
    thumb.SetSize(8, 8);
    frmMain->ThumbGrid->StorePermanentThumbnail(&thumb, folder_ + "a.png");
    const std::string oldThumb = frmMain->ThumbGrid->GetPermanentThumbnailFile(folder_ + "a.png");
    ASSERT_TRUE(FileExists(oldThumb));
    FreeProgramForms();
    ASSERT_TRUE(WriteListFile(data_ + "Default.bkmk", {folder_ + "a.png", folder_ + "b.png"}));

    // What a run killed just after a.png moved leaves: the file moved, its record, nothing else;
    // b.png's record came before its move.
    ASSERT_TRUE(RenameFile(folder_ + "a.png", dest + "a.png"));
    const std::string journal = data_ + "moves.999999999.1.journal";
    std::ofstream(journal, std::ios::binary)
        << MoveJournalText({false, folder_ + "a.png", dest + "a.png", ">first<", true, false})
        << MoveJournalText({false, folder_ + "b.png", dest + "b.png", ">second<", true, false});
    Start();
    Settle();
    EXPECT_FALSE(FileExists(journal));
    EXPECT_EQ(ReadStoredDescription(dest + "a.png"), ">first<");
    EXPECT_EQ(ReadStoredDescription(folder_ + "a.png"), "");
    EXPECT_EQ(ReadStoredDescription(folder_ + "b.png"), ">second<");
    EXPECT_EQ(ReadStoredDescription(dest + "b.png"), "");
    EXPECT_EQ(ListFile(data_ + "Default.bkmk"), (std::vector<std::string>{dest + "a.png", folder_ + "b.png"}));
    EXPECT_FALSE(FileExists(oldThumb));
    EXPECT_TRUE(FileExists(frmMain->ThumbGrid->GetPermanentThumbnailFile(dest + "a.png")));
}

}  // namespace
