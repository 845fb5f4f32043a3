// Bookmark lists in the main window: the box of lists and its rules, switching and saving with
// the changed state, new and deleted lists, the bookmark commands, bookmarks following their
// files and closing with changes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/bookmark_rules.h"
#include "app/tests/program_test.h"
#include "catalogue/descriptions.h"
#include "catalogue/file_list.h"
#include "catalogue/list_files.h"
#include "catalogue/temp_db.h"
#include "dbgrid/db_grid.h"
#include "dbgrid/mem_data.h"
#include "dialogs/move.h"
#include "dialogs/rename.h"
#include "framework/actions.h"
#include "framework/fields.h"
#include "framework/list_controls.h"
#include "framework/menus.h"
#include "framework/string_list.h"
#include "framework/testing/tool_run.h"
#include "framework/variant.h"

namespace {

TEST(BookmarkRules, ItemsTheirFilesTheirTextsAndTheirOrder) {
    const std::string data = "/data/";
    struct Case {
        std::string Item, File, Shown;
    };
    for (const Case& c : std::vector<Case>{
             {"<Default Bookmark File>", "/data/Default.bkmk", "<Default Bookmark File>"},
             {"/data/Default.bkmk", "/data/Default.bkmk", "<Default Bookmark File>"},
             {"<New Bookmark File>", "<New Bookmark File>", "<New Bookmark File>"},
             {"/data/Trips.bkmk", "/data/Trips.bkmk", "Trips.bkmk"},
             {"/data/sub/Trips.bkmk", "/data/sub/Trips.bkmk", "/data/sub/Trips.bkmk"},
             {"/home/me/trips.bkmk", "/home/me/trips.bkmk", "/home/me/trips.bkmk"},
         }) {
        EXPECT_EQ(BookmarkListFileOfItem(c.Item, data), c.File) << c.Item;
        EXPECT_EQ(BookmarkItemDisplayText(c.Item, data), c.Shown) << c.Item;
    }
    std::vector<std::string> items = {"/a.bkmk", "<New Bookmark File>", "/B.bkmk", "/b.bkmk"};
    PutBookmarkListFirst(items, "/b.bkmk");
    EXPECT_EQ(items, (std::vector<std::string>{"/b.bkmk", "/a.bkmk", "/B.bkmk"}));  // exact names
    PutBookmarkListFirst(items, "");
    EXPECT_EQ(items.size(), 3u);

    const TBookmarkPanelLayout l = BookmarkPanelLayout(256, 256);
    EXPECT_EQ(l, (TBookmarkPanelLayout{233, 72, 81, 72, 169, 160, 81, 8, 41}));
    EXPECT_EQ(BookmarkPanelLayout(100, 10).RemoveWidth, 6);  // truncated
}

class BookmarkListsTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        pics_ = home_ + "pics/";
        ASSERT_TRUE(ForceDirectories(pics_));
        const std::string tiny = std::string(std::getenv("LUMORA_TEST_SOURCE_DIR")) + "/demo/fixtures/tiny.bmp";
        for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) ASSERT_TRUE(CopyFileVerified(tiny, pics_ + name));
    }
    // The box's items and the bookmarks' names, in order.
    static std::vector<std::string> Items() {
        std::vector<std::string> items;
        TStrings* s = frmMain->cmbBookmarkFile->GetItems();
        for (int i = 0; i < s->GetCount(); ++i) items.push_back(s->Get(i));
        return items;
    }
    static std::vector<std::string> Bookmarks() {
        std::vector<std::string> names;
        TDataSet* t = dmTempDB->memMode4;
        for (t->First(); !t->GetEOF(); t->Next()) names.push_back(dmTempDB->memMode4Filename->GetAsString());
        return names;
    }
    void WriteList(const std::string& Name, const std::vector<std::string>& Files) {
        std::vector<std::string> lines;
        for (const std::string& f : Files) lines.push_back(pics_ + f);
        ASSERT_TRUE(WriteListFile(Name, lines));
    }
    // The list chosen in the box, as the user chooses it.
    void Choose(const std::string& Item) {
        TStrings* s = frmMain->cmbBookmarkFile->GetItems();
        frmMain->cmbBookmarkFile->SetItemIndex(s->IndexOf(Item));
        frmMain->cmbBookmarkFile->OnChange(frmMain->cmbBookmarkFile);
        Settle();
    }
    void StartInBookmarks() {
        Start();
        frmMain->SetTabToMode(4);
        Settle();
    }

    std::string pics_;
};

TEST_F(BookmarkListsTest, SwitchingAsksForChangesAndTheBoxKeepsItsOrderAcrossARestart) {
    WriteList(data_ + "Default.bkmk", {"a.bmp"});
    WriteList(home_ + "Trips.bkmk", {"b.bmp", "c.bmp"});
    StartInBookmarks();
    EXPECT_EQ(Bookmarks(), std::vector<std::string>{"a.bmp"});
    frmMain->LoadBookmarkFile(home_ + "Trips.bkmk");
    Settle();
    EXPECT_EQ(Items(), (std::vector<std::string>{home_ + "Trips.bkmk", data_ + "Default.bkmk"}));
    EXPECT_EQ(Bookmarks(), (std::vector<std::string>{"b.bmp", "c.bmp"}));
    EXPECT_EQ(frmMain->getmodeselectiondescription(false), "All files in " + home_ + "Trips.bkmk");

    // A change; choosing the changed list again reloads nothing.
    frmMain->btnclearallClick(nullptr);
    EXPECT_EQ(frmMain->ChangedBookmarkList, home_ + "Trips.bkmk");
    Choose(home_ + "Trips.bkmk");
    EXPECT_TRUE(Bookmarks().empty());

    // Another list: the question; No drops the changes.
    dialogs_.Answer(mrNo);
    Choose(data_ + "Default.bkmk");
    EXPECT_EQ(dialogs_.Requests().back().Text,
              "Your Bookmark file, " + home_ + "Trips.bkmk has changed.  Do you want to save it?");
    EXPECT_EQ(Bookmarks(), std::vector<std::string>{"a.bmp"});
    EXPECT_TRUE(frmMain->ChangedBookmarkList.empty());
    EXPECT_EQ(ReadFile(home_ + "Trips.bkmk"), pics_ + "b.bmp\r\n" + pics_ + "c.bmp\r\n");

    // The default list is written as it changes, without a question, also when it is emptied.
    frmMain->actRemoveBookmark->Execute();
    Settle();
    EXPECT_TRUE(Bookmarks().empty());
    Choose(home_ + "Trips.bkmk");
    EXPECT_EQ(ReadFile(data_ + "Default.bkmk"), "");
    EXPECT_EQ(Bookmarks(), (std::vector<std::string>{"b.bmp", "c.bmp"}));

    // Without the question a switch saves the changed list.
    frmMain->Settings.ConfirmBookmarkSaves = false;
    frmMain->actRemoveBookmark->Execute();
    Settle();
    const std::vector<std::string> left = Bookmarks();
    ASSERT_EQ(left.size(), 1u);
    Choose(data_ + "Default.bkmk");
    EXPECT_EQ(ReadFile(home_ + "Trips.bkmk"), pics_ + left[0] + "\r\n");

    Close();
    ASSERT_TRUE(quit_);
    EXPECT_EQ(ReadFile(data_ + "bkmks.lst"), data_ + "Default.bkmk\r\n" + home_ + "Trips.bkmk\r\n");
    Restart();
    EXPECT_EQ(Items(), (std::vector<std::string>{data_ + "Default.bkmk", home_ + "Trips.bkmk"}));
}

TEST_F(BookmarkListsTest, ANewListIsSavedUnderANumberedNameAndDeletingTheLastLeavesANewOne) {
    StartInBookmarks();
    TStringList().SaveToFile(data_ + "BookmarkFile.bkmk");
    frmMain->actNewBookmarkFile->Execute();
    EXPECT_EQ(Items().front(), kNewBookmarkItem);
    frmMain->SetTabToMode(3);
    frmMain->DirTree->SetPath(pics_);
    frmMain->DirTreeClick(frmMain->DirTree);
    Settle();
    frmMain->FileGrid->SelectAll();
    frmMain->actBookmark->Execute();
    frmMain->SetTabToMode(4);
    Settle();
    // In the folder's list order.
    std::vector<std::string> listed = Bookmarks();
    std::string text;
    for (const std::string& name : listed) text += pics_ + name + "\r\n";
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"a.bmp", "b.bmp", "c.bmp"}));
    EXPECT_EQ(frmMain->ChangedBookmarkList, kNewBookmarkItem);

    // Saving the new list always goes through the save dialog, which proposes a free name.
    dialogs_.Answer(mrOk);
    EXPECT_FALSE(frmMain->SaveBookmarkfile(kNewBookmarkItem));
    EXPECT_EQ(dialogs_.Requests().back().Value, data_ + "BookmarkFile_2.bkmk");
    EXPECT_EQ(Items().front(), data_ + "BookmarkFile_2.bkmk");
    EXPECT_EQ(ReadFile(data_ + "BookmarkFile_2.bkmk"), text);
    EXPECT_TRUE(frmMain->ChangedBookmarkList.empty());

    // Deleting: the default list cannot be deleted; the current one goes from the box and the disk.
    frmMain->PopBookmarkFilePopup(nullptr);
    EXPECT_TRUE(frmMain->mkDeleteBookmarkfile->GetEnabled());
    frmMain->mkDeleteBookmarkfileClick(nullptr);
    Settle();
    EXPECT_FALSE(FileExists(data_ + "BookmarkFile_2.bkmk"));
    EXPECT_EQ(Items(), std::vector<std::string>{data_ + "Default.bkmk"});
    frmMain->PopBookmarkFilePopup(nullptr);
    EXPECT_FALSE(frmMain->mkDeleteBookmarkfile->GetEnabled());
    // The last list gone, a new one stands with an empty table.
    frmMain->cmbBookmarkFile->GetItems()->Put(0, home_ + "x.bkmk");
    WriteList(home_ + "x.bkmk", {"a.bmp"});
    frmMain->mkDeleteBookmarkfileClick(nullptr);
    EXPECT_EQ(Items(), std::vector<std::string>{kNewBookmarkItem});
    EXPECT_TRUE(Bookmarks().empty());
}

TEST_F(BookmarkListsTest, ClearAllAsksAboveThirtyAndReorderingWantsTheNativeOrder) {
    std::vector<std::string> many(31, "a.bmp");
    WriteList(data_ + "Default.bkmk", std::vector<std::string>(many.begin(), many.begin() + 30));
    StartInBookmarks();
    ASSERT_EQ(Bookmarks().size(), 30u);
    frmMain->btnclearallClick(nullptr);  // thirty: no question
    EXPECT_TRUE(Bookmarks().empty());
    WriteList(data_ + "Default.bkmk", many);
    frmMain->SetBookmarkFileChanged(false);
    dmTempDB->LoadBookmarkFile(data_ + "Default.bkmk", false);
    dialogs_.Answer(mrCancel).Answer(mrOk);
    frmMain->btnclearallClick(nullptr);
    EXPECT_EQ(Bookmarks().size(), 31u);
    frmMain->btnclearallClick(nullptr);
    EXPECT_TRUE(Bookmarks().empty());
    EXPECT_EQ(dialogs_.Requests()[0].Text, "Are you sure you want to clear all the items in your bookmark list?");

    // Moving while the type filter is on only offers the native order.
    WriteList(data_ + "Default.bkmk", {"a.bmp", "b.bmp"});
    dmTempDB->LoadBookmarkFile(data_ + "Default.bkmk", false);
    frmMain->FilterBox->SetItemIndex(0);
    frmMain->SetCurrentFilter(true);
    Settle();
    dialogs_.Answer(mrYes);
    frmMain->actBookmarkDown->Execute();
    EXPECT_EQ(frmMain->FilterBox->GetItemIndex(), 1);
    EXPECT_EQ(Bookmarks(), (std::vector<std::string>{"a.bmp", "b.bmp"}));
    // Now it moves.
    frmMain->GridControl->GotoFirstForced();
    Settle();
    frmMain->actBookmarkDown->Execute();
    EXPECT_EQ(Bookmarks(), (std::vector<std::string>{"b.bmp", "a.bmp"}));
    EXPECT_EQ(dialogs_.Pending(), 0u);
}

// The shown file leaves with the list's rows, or is loaded again after them: a changed one is
// offered for saving first, and Cancel keeps the list, the file's edits and the file on disk as
// they were.
TEST_F(BookmarkListsTest, CommandsThatLeaveOrReloadTheListOfferToSaveTheShownImage) {
    using testtools::RunTool;
    using Names = std::vector<std::string>;
    const std::string file = pics_ + "a.bmp";
    auto sha = [&] { return RunTool("sha256sum '" + file + "'").Output.substr(0, 64); };
    auto size = [&] { return RunTool("identify -format %wx%h '" + file + "'").Output; };
    const std::string original = sha();
    ASSERT_EQ(size(), "3x2");
    WriteList(home_ + "Trips.bkmk", {"a.bmp", "b.bmp", "gone.bmp"});
    WriteList(home_ + "Other.bkmk", {"c.bmp"});
    StartInBookmarks();
    frmMain->LoadBookmarkFile(home_ + "Other.bkmk");
    // Shown first of its list, gone.bmp was offered for removal and kept (another test's matter).
    frmMain->State.MissingBookmarksKept.insert(pics_ + "gone.bmp");
    const Names kept{"a.bmp", "b.bmp", "gone.bmp"};
    const struct {
        std::string Command;
        Integer Answer;
        Names After;
    } cases[] = {
        {"Clear All", mrCancel, kept},
        {"Clear All", mrYes, {}},
        {"New Bookmark File", mrCancel, kept},
        {"New Bookmark File", mrNo, {}},
        {"Delete Current Bookmark file", mrCancel, kept},
        {"Choose", mrCancel, kept},
        {"Choose", mrYes, {"c.bmp"}},
        {"Choose", mrNo, {"c.bmp"}},
        {"Open Bookmark File..", mrCancel, kept},
        {"Open Bookmark File..", mrNo, {"c.bmp"}},
        {"Hand over", mrCancel, kept},
        {"Hand over", mrYes, {"c.bmp"}},
        {"Update", mrCancel, kept},
        {"Update", mrNo, {"a.bmp", "b.bmp"}},
        {"Merge Bookmark with..", mrCancel, kept},
        {"Merge Bookmark with..", mrYes, {"a.bmp", "b.bmp", "gone.bmp", "c.bmp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Command + " answered " + std::to_string(c.Answer));
        std::filesystem::copy_file(pics_ + "b.bmp", file, std::filesystem::copy_options::overwrite_existing);
        frmMain->LoadBookmarkFile(home_ + "Trips.bkmk");
        Settle();
        ASSERT_TRUE(frmMain->LoadFile(file, 1));
        frmMain->actImageRotateLeft->Execute();
        ASSERT_TRUE(frmMain->CurrentFileChanged());
        dialogs_.Clear();
        dialogs_.Answer(c.Answer);
        if (c.Answer != mrCancel && (c.Command == "Open Bookmark File.." || c.Command == "Merge Bookmark with.."))
            dialogs_.Answer(mrOk, home_ + "Other.bkmk");
        if (c.Command == "Clear All") {
            frmMain->btnclearallClick(frmMain->btnclearall);
        } else if (c.Command == "New Bookmark File") {
            frmMain->actNewBookmarkFile->Execute();
        } else if (c.Command == "Delete Current Bookmark file") {
            frmMain->mkDeleteBookmarkfileClick(nullptr);
        } else if (c.Command == "Choose") {
            Choose(home_ + "Other.bkmk");
        } else if (c.Command == "Open Bookmark File..") {
            frmMain->OpenBookmarkFile1->Click();
        } else if (c.Command == "Hand over") {
            TStringList params;
            params.Add(home_ + "Other.bkmk");
            frmMain->OneInstance1InstanceStarted(nullptr, &params);
        } else if (c.Command == "Update") {
            frmMain->btnupdatebkmk->Click();
        } else {
            frmMain->mkMergeBookmarkFile->Click();
        }
        Settle();
        EXPECT_EQ(dialogs_.Requests().empty() ? std::string() : dialogs_.Requests()[0].Text,
                  "The image, " + file + " has changed.  Do you want to save your changes?");
        EXPECT_EQ(dialogs_.Pending(), 0u);
        EXPECT_EQ(Bookmarks(), c.After);
        EXPECT_EQ(size(), c.Answer == mrYes ? "2x3" : "3x2");
        if (c.Answer != mrYes) {
            EXPECT_EQ(sha(), original);
        }
        // Cancel: the list stays chosen and the file stays shown with its edits.
        if (c.Answer == mrCancel) {
            EXPECT_EQ(Items()[0], home_ + "Trips.bkmk");
            EXPECT_EQ(frmMain->cmbBookmarkFile->GetItemIndex(), 0);
            EXPECT_TRUE(frmMain->CurrentFileChanged());
            EXPECT_EQ(frmMain->CurrentFile.FullName, file);
        } else {
            EXPECT_FALSE(frmMain->CurrentFileChanged());
        }
        EXPECT_TRUE(FileExists(home_ + "Trips.bkmk"));
        frmMain->SetFileChanged(false);
        frmMain->SetBookmarkFileChanged(false);
    }
}

TEST_F(BookmarkListsTest, DroppedFoldersAreRefusedOneByOne) {
    StartInBookmarks();
    frmMain->Settings.ConfirmDragDrop = false;
    TStringList dropped;
    for (std::string p : {pics_ + "a.bmp", home_, pics_ + "b.bmp", pics_, pics_ + "c.bmp"}) dropped.Add(p);
    dialogs_.Answer(mrOk).Answer(mrCancel);
    frmMain->DoBookmarksStrings(&dropped, -1);
    ASSERT_EQ(dialogs_.Requests().size(), 2u);
    EXPECT_EQ(dialogs_.Requests()[0].DlgType, mtInformation);
    EXPECT_EQ(Bookmarks(), (std::vector<std::string>{"a.bmp", "b.bmp"}));
    EXPECT_EQ(frmMain->ChangedBookmarkList, data_ + "Default.bkmk");
}

// A bookmarked file renamed or moved keeps its row and its description, and the list is then
// changed; a deleted one leaves the list.
TEST_F(BookmarkListsTest, BookmarksFollowTheirFilesAndTheListIsThenChanged) {
    WriteList(data_ + "Default.bkmk", {"a.bmp", "b.bmp", "c.bmp"});
    StartInBookmarks();
    auto select = [](const std::string& FullName) {
        frmMain->GridControl->GotoKeyIDOrFail(dmTempDB->FindKeyIDOfFile(FullName));
        ASSERT_TRUE(frmMain->SetCurrentFile(""));
    };
    ASSERT_TRUE(dmTempDB->SetDescriptionText(pics_ + "a.bmp", "sea"));
    select(pics_ + "a.bmp");
    dialogs_.AnswerForm(mrCancel, [](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgRename*>(Form);
        ASSERT_NE(d, nullptr);
        d->edtrenamefile->SetText("z");
        d->OKbtnClick(d->OKbtn);
    });
    frmMain->actRenameExecute(frmMain->actRename);
    EXPECT_EQ(Bookmarks(), (std::vector<std::string>{"z.bmp", "b.bmp", "c.bmp"}));
    EXPECT_EQ(frmMain->ChangedBookmarkList, data_ + "Default.bkmk");
    EXPECT_EQ(ReadStoredDescription(pics_ + "z.bmp"), ">sea<");

    frmMain->SetBookmarkFileChanged(false);
    ASSERT_TRUE(ForceDirectories(home_ + "dest/"));
    select(pics_ + "z.bmp");
    dialogs_.AnswerForm(mrCancel, [this](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgMove*>(Form);
        ASSERT_NE(d, nullptr);
        d->rdbMoveFiles->SetChecked(true);
        d->rdbTransferRef->SetChecked(true);
        d->EdtDestnDir->SetText(home_ + "dest/");
        d->OKbtnClick(d->OKbtn);
    });
    frmMain->actMoveCopyExecute(frmMain->actMoveCopy);
    EXPECT_EQ(frmMain->ChangedBookmarkList, data_ + "Default.bkmk");
    EXPECT_GT(dmTempDB->FindKeyIDOfFile(home_ + "dest/z.bmp"), 0);
    EXPECT_EQ(ReadStoredDescription(home_ + "dest/z.bmp"), ">sea<");

    select(pics_ + "b.bmp");
    dialogs_.Answer(mrYes);
    frmMain->actDeleteExecute(frmMain->actDelete);
    frmMain->mkSaveBookmarkfileClick(nullptr);
    EXPECT_EQ(ReadFile(data_ + "Default.bkmk"), home_ + "dest/z.bmp\r\n" + pics_ + "c.bmp\r\n");
    EXPECT_TRUE(frmMain->ChangedBookmarkList.empty());
}

// A file renamed or moved, by each command that does it and on either page, takes its bookmarks
// along in every list: the open one (every row naming it) and the lists kept only on disk, read
// back from their files; an entry relative to its list becomes the file's full name.
TEST_F(BookmarkListsTest, ARenamedOrMovedFileTakesItsBookmarksInEveryListOpenOrNot) {
    const std::string tiny = std::string(std::getenv("LUMORA_TEST_SOURCE_DIR")) + "/demo/fixtures/tiny.bmp";
    for (const char* name : {"d.bmp", "e.bmp", "f.bmp"}) ASSERT_TRUE(CopyFileVerified(tiny, pics_ + name));
    const std::string dest = home_ + "dest/", trips = home_ + "Trips.bkmk";
    ASSERT_TRUE(ForceDirectories(dest));
    WriteList(data_ + "Default.bkmk", {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp", "e.bmp"});
    ASSERT_TRUE(WriteListFile(
        trips, {"pics/a.bmp", pics_ + "b.bmp", pics_ + "c.bmp", pics_ + "d.bmp", pics_ + "e.bmp", pics_ + "f.bmp"}));
    ASSERT_TRUE(WriteListFile(data_ + "bkmks.lst", {data_ + "Default.bkmk", trips}));
    Start();
    Settle();
    frmMain->SetTabToMode(3);
    frmMain->DirTree->SetPath(ExcludeTrailingPathDelimiter(pics_));
    frmMain->DirTreeClick(frmMain->DirTree);
    Settle();
    ASSERT_EQ(frmMain->GetDirTreePath(), pics_);
    auto select = [](const std::string& FullName) {
        frmMain->GridControl->GotoKeyIDOrFail(dmTempDB->FindKeyIDOfFile(FullName));
        ASSERT_TRUE(frmMain->SetCurrentFile(""));
        ASSERT_EQ(frmMain->CurrentFile.FullName, FullName);
    };
    auto rename = [this](const std::string& NewStem) {
        dialogs_.AnswerForm(mrCancel, [NewStem](TCustomForm* Form) {
            auto* d = dynamic_cast<TdlgRename*>(Form);
            ASSERT_NE(d, nullptr);
            d->edtrenamefile->SetText(NewStem);
            d->OKbtnClick(d->OKbtn);
        });
        frmMain->actRenameExecute(frmMain->actRename);
        Settle();
    };
    auto fullNames = [] {
        std::vector<std::string> names;
        TDataSet* t = dmTempDB->memMode4;
        for (t->First(); !t->GetEOF(); t->Next())
            names.push_back(dmTempDB->memMode4Path->GetAsString() + dmTempDB->memMode4Filename->GetAsString());
        return names;
    };
    auto lines = [](const std::string& File) {
        std::vector<std::string> read;
        EXPECT_TRUE(ReadListFile(File, read)) << File;
        return read;
    };

    // The folders page: "Rename..", "Move/Copy..", the quick move and a drop on a folder.
    select(pics_ + "a.bmp");
    rename("a2");
    select(pics_ + "b.bmp");
    dialogs_.AnswerForm(mrCancel, [dest](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgMove*>(Form);
        ASSERT_NE(d, nullptr);
        d->rdbMoveFiles->SetChecked(true);
        d->EdtDestnDir->SetText(dest);
        d->OKbtnClick(d->OKbtn);
    });
    frmMain->actMoveCopyExecute(frmMain->actMoveCopy);
    Settle();
    select(pics_ + "c.bmp");
    frmMain->dodelayedspecialmove(true, dest);
    Settle();
    TStringList dropped;
    dropped.Add(pics_ + "d.bmp");
    frmMain->Settings.ConfirmDragDrop = false;
    frmMain->DragDropMoveCopy(&dropped, dest, dtMove);
    Settle();
    for (const char* name : {"b.bmp", "c.bmp", "d.bmp"}) ASSERT_TRUE(FileExists(dest + name)) << name;
    EXPECT_EQ(frmMain->ChangedBookmarkList, data_ + "Default.bkmk");

    // The bookmarks page: a file listed twice is renamed once, and both rows follow.
    frmMain->SetTabToMode(4);
    Settle();
    select(pics_ + "e.bmp");
    rename("e2");
    ASSERT_TRUE(FileExists(pics_ + "e2.bmp"));

    const std::vector<std::string> open{pics_ + "a2.bmp", dest + "b.bmp",   dest + "c.bmp",
                                        dest + "d.bmp",   pics_ + "e2.bmp", pics_ + "e2.bmp"};
    EXPECT_EQ(fullNames(), open);
    EXPECT_EQ(lines(data_ + "Default.bkmk"), open);
    EXPECT_EQ(lines(trips), (std::vector<std::string>{pics_ + "a2.bmp", dest + "b.bmp", dest + "c.bmp", dest + "d.bmp",
                                                      pics_ + "e2.bmp", pics_ + "f.bmp"}));
    EXPECT_EQ(frmMain->ChangedBookmarkList, data_ + "Default.bkmk");
    EXPECT_EQ(dialogs_.Pending(), 0u);

    // A list in the box that is renamed itself keeps its place there under its new name.
    frmMain->SetTabToMode(3);
    Settle();
    frmMain->FilterBox->SetItemIndex(1);
    frmMain->FilterBoxChange(frmMain->FilterBox);
    frmMain->DirTree->SetPath(ExcludeTrailingPathDelimiter(home_));
    frmMain->DirTreeClick(frmMain->DirTree);
    Settle();
    select(trips);
    rename("Journeys");
    EXPECT_EQ(Items(), (std::vector<std::string>{data_ + "Default.bkmk", home_ + "Journeys.bkmk"}));
    EXPECT_EQ(lines(data_ + "bkmks.lst"), Items());

    // The open list's file holds what a save would write: closing asks nothing about it.
    frmMain->Settings.ConfirmBookmarkSaves = true;
    const size_t asked = dialogs_.Requests().size();
    Close();
    EXPECT_TRUE(quit_);
    EXPECT_EQ(dialogs_.Requests().size(), asked);
    EXPECT_EQ(lines(data_ + "Default.bkmk"), open);
}

// A bookmark whose file is gone says so, and removing it is offered once the load is through:
// Yes removes it (the list is then changed), No keeps it and is not asked again.
TEST_F(BookmarkListsTest, AGoneFileSaysSoAndOffersToRemoveItsBookmark) {
    const std::string mixed = home_ + "Mixed.bkmk";
    WriteList(mixed, {"a.bmp", "gone.bmp", "lost.bmp", "b.bmp"});
    StartInBookmarks();
    auto show = [](const std::string& FullName) {
        frmMain->GridControl->GotoKeyIDOrFail(dmTempDB->FindKeyIDOfFile(FullName));
        ASSERT_TRUE(frmMain->SetCurrentFile(""));
        frmMain->DoLoadFile();
        Settle();
    };
    // A bookmark shown only on the way to another asks nothing.
    frmMain->LoadBookmarkFile(mixed);
    show(pics_ + "a.bmp");
    EXPECT_TRUE(dialogs_.Requests().empty());

    const std::string question =
        ", of this bookmark is no longer there.  Do you want to remove the bookmark from your list?";
    dialogs_.Answer(mrNo);
    show(pics_ + "gone.bmp");
    EXPECT_EQ(frmMain->CurrentFile.FullName, pics_ + "gone.bmp");
    EXPECT_EQ(frmMain->lblfile->GetCaption(), "  Unable to locate file " + pics_ + "gone.bmp.");
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
    EXPECT_EQ(dialogs_.Requests().back().Text, "The file, " + pics_ + "gone.bmp" + question);
    EXPECT_EQ(Bookmarks(), (std::vector<std::string>{"a.bmp", "gone.bmp", "lost.bmp", "b.bmp"}));
    EXPECT_TRUE(frmMain->ChangedBookmarkList.empty());
    show(pics_ + "a.bmp");
    show(pics_ + "gone.bmp");
    EXPECT_EQ(dialogs_.Requests().size(), 1u);

    dialogs_.Answer(mrYes);
    show(pics_ + "lost.bmp");
    EXPECT_EQ(dialogs_.Requests().back().Text, "The file, " + pics_ + "lost.bmp" + question);
    EXPECT_EQ(Bookmarks(), (std::vector<std::string>{"a.bmp", "gone.bmp", "b.bmp"}));
    EXPECT_EQ(frmMain->ChangedBookmarkList, mixed);
    EXPECT_EQ(dialogs_.Pending(), 0u);
}

// A named list keeps its question at close; the default list, written as it changes, asks only
// when it cannot be written.
TEST_F(BookmarkListsTest, ClosingOffersToSaveAChangedList) {
    const std::string trips = home_ + "Trips.bkmk";
    WriteList(trips, {"b.bmp"});
    StartInBookmarks();
    ASSERT_TRUE(frmMain->LoadBookmarkFile(trips));
    Settle();
    TStringList dropped;
    dropped.Add(pics_ + "a.bmp");
    frmMain->Settings.ConfirmDragDrop = false;
    frmMain->DoBookmarksStrings(&dropped, -1);

    // The save fails (the list's place is a folder, which the message names as the cause): the
    // window stays open, the changes kept.
    ASSERT_TRUE(DeleteFile(trips));
    ASSERT_TRUE(ForceDirectories(trips + "/"));
    dialogs_.Answer(mrYes).Answer(mrOk);
    Close();
    EXPECT_FALSE(quit_);
    EXPECT_EQ(dialogs_.Requests().back().Text,
              "An error was encountered saving the file, " + trips + "!  Is a directory.");
    EXPECT_EQ(frmMain->ChangedBookmarkList, trips);
    RemoveDir(trips);

    // Yes saves and closes.
    dialogs_.Answer(mrYes);
    Close();
    EXPECT_TRUE(quit_);
    EXPECT_EQ(ReadFile(trips), pics_ + "b.bmp\r\n" + pics_ + "a.bmp\r\n");

    // No closes without saving.
    Restart();
    frmMain->SetTabToMode(4);
    Settle();
    ASSERT_EQ(Bookmarks(), (std::vector<std::string>{"b.bmp", "a.bmp"}));
    frmMain->btnclearallClick(nullptr);
    dialogs_.Answer(mrNo);
    quit_ = false;
    Close();
    EXPECT_TRUE(quit_);
    EXPECT_EQ(ReadFile(trips), pics_ + "b.bmp\r\n" + pics_ + "a.bmp\r\n");

    // The default list: its change is written at close without a question, unless it cannot be.
    Restart();
    frmMain->SetTabToMode(4);
    Settle();
    Choose(data_ + "Default.bkmk");
    frmMain->DoBookmarksStrings(&dropped, -1);
    ASSERT_TRUE(ForceDirectories(data_ + "Default.bkmk/"));
    dialogs_.Answer(mrNo);
    quit_ = false;
    Close();
    EXPECT_TRUE(quit_);
    EXPECT_EQ(dialogs_.Requests().back().Text,
              "Your Bookmark file, " + data_ + "Default.bkmk has changed.  Do you want to save it?");
    RemoveDir(data_ + "Default.bkmk");
    Restart();
    frmMain->SetTabToMode(4);
    Settle();
    Choose(data_ + "Default.bkmk");
    frmMain->DoBookmarksStrings(&dropped, -1);
    const size_t asked = dialogs_.Requests().size();
    quit_ = false;
    Close();
    EXPECT_TRUE(quit_);
    EXPECT_EQ(dialogs_.Requests().size(), asked);
    EXPECT_EQ(ReadFile(data_ + "Default.bkmk"), pics_ + "a.bmp\r\n");
}

// File > Bookmark adds the selected files of a long folder to the list and leaves the list where
// it was: the rows shown, the selection and the focused row stay.
TEST_F(BookmarkListsTest, FileBookmarkKeepsThePlaceAndTheSelectionOfTheList) {
    const std::string tiny = std::string(std::getenv("LUMORA_TEST_SOURCE_DIR")) + "/demo/fixtures/tiny.bmp";
    for (int i = 0; i < 80; ++i) ASSERT_TRUE(CopyFileVerified(tiny, pics_ + "p" + std::to_string(100 + i) + ".bmp"));
    StartListing(ExcludeTrailingPathDelimiter(pics_));
    ASSERT_EQ(frmMain->GetDirTreePath(), pics_);
    TLMFileList2* list = frmMain->GridControl;
    list->GotoKeyIDOrFail(dmTempDB->FindKeyIDOfFile(pics_ + "p140.bmp"));
    ASSERT_TRUE(frmMain->SetCurrentFile(""));
    for (const char* name : {"p141.bmp", "p142.bmp"})
        frmMain->FileGrid->FindNodeByKeyValue(Variant(dmTempDB->FindKeyIDOfFile(pics_ + name)))->SetSelected(true);
    frmMain->FileGrid->SetTopIndex(30);
    Settle();
    auto selected = [list] {
        std::vector<std::string> names;
        for (Integer i = 0, n = list->PrepareSelectedList(); i < n; ++i) {
            TFileRecord rec;
            list->GetListFileRecord(i, rec);
            names.push_back(rec.Name);
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = selected();
    ASSERT_EQ(before, (std::vector<std::string>{"p140.bmp", "p141.bmp", "p142.bmp"}));
    const Integer top = frmMain->FileGrid->GetTopIndex();
    auto* item = dynamic_cast<TMenuItem*>(frmMain->FindComponent("AddtoFavorites1"));
    ASSERT_NE(item, nullptr);
    item->Click();
    Settle();
    std::vector<std::string> added = Bookmarks();
    std::sort(added.begin(), added.end());
    EXPECT_EQ(added, (std::vector<std::string>{"p140.bmp", "p141.bmp", "p142.bmp"}));
    EXPECT_EQ(selected(), before);
    EXPECT_EQ(frmMain->FileGrid->GetTopIndex(), top);
    EXPECT_EQ(frmMain->CurrentFile.FullName, pics_ + "p140.bmp");
}

// Two copies side by side keep each other's bookmark lists: the real program, started while this
// copy runs, opens a list of its own and closes, writing "bkmks.lst"; this copy, which opened
// another list meanwhile and deleted one from the box, closes after it. The file then holds both
// new lists, this copy's first, and not the one this copy deleted.
TEST_F(BookmarkListsTest, TwoCopiesKeepEachOthersBookmarkLists) {
    const std::string mine = home_ + "Mine.bkmk", theirs = home_ + "Theirs.bkmk", shared = home_ + "Shared.bkmk",
                      dropped = home_ + "Dropped.bkmk";
    for (const std::string& list : {mine, theirs, shared, dropped}) WriteList(list, {"a.bmp"});
    ASSERT_TRUE(WriteListFile(data_ + "bkmks.lst", {shared, dropped, data_ + "Default.bkmk"}));
    RunOnce();
    StartInBookmarks();
    ASSERT_EQ(Items(), (std::vector<std::string>{shared, dropped, data_ + "Default.bkmk"}));
    ASSERT_TRUE(frmMain->LoadBookmarkFile(dropped));
    dialogs_.Answer(mrYes);
    frmMain->mkDeleteBookmarkfileClick(nullptr);
    Settle();
    ASSERT_TRUE(frmMain->LoadBookmarkFile(mine));
    Settle();
    ASSERT_EQ(Items(), (std::vector<std::string>{mine, shared, data_ + "Default.bkmk"}));

    const testtools::TToolRun other = RunRealProgram("'" + theirs + "'", "LUMORA_HAND_OVER_WAIT=1000");
    ASSERT_EQ(other.Status, 0) << other.Output;
    std::vector<std::string> written;
    ASSERT_TRUE(ReadListFile(data_ + "bkmks.lst", written));
    ASSERT_EQ(written[0], theirs) << other.Output;

    dialogs_.Answer(mrNo);
    Close();
    ASSERT_TRUE(quit_);
    ASSERT_TRUE(ReadListFile(data_ + "bkmks.lst", written));
    EXPECT_EQ(written, (std::vector<std::string>{mine, shared, data_ + "Default.bkmk", theirs}));
}

}  // namespace
