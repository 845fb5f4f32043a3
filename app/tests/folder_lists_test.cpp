// The favourite and recent destination folders: the quick-move tree, the "Go to.." popup with
// its Update and Clear All, the help cursor of the favourites buttons and the list files.

#include <gtest/gtest.h>

#include "app/folder_list_rules.h"
#include "app/tests/program_test.h"
#include "catalogue/list_files.h"
#include "framework/menus.h"
#include "framework/std_controls.h"
#include "framework/tree_view.h"

namespace {

class FolderListsTest : public ProgramTest {
protected:
    // The quick-move tree as text: top-level nodes, their children in brackets.
    static std::string Tree() {
        std::string text;
        for (TTreeNode* n = frmMain->trvQuickMove->GetItems()->GetFirstNode(); n; n = n->getNextSibling()) {
            if (!text.empty()) text += " ";
            text += n->GetText();
            if (!n->GetFirstChild()) continue;
            text += "(";
            for (TTreeNode* c = n->GetFirstChild(); c; c = c->getNextSibling())
                text += c->GetText() + (c->getNextSibling() ? "," : "");
            text += ")";
        }
        return text;
    }
    // The captions of the "Go to.." popup as it opens (submenus as "caption>").
    static std::vector<std::string> GoToMenu() {
        frmMain->popfavdirPopup(frmMain->popfavdir);
        std::vector<std::string> captions;
        TMenuItem* items = frmMain->popfavdir->GetItems();
        for (int i = 0; i < items->GetCount(); ++i)
            captions.push_back(items->GetItem(i)->GetCaption() + (items->GetItem(i)->GetCount() ? ">" : ""));
        return captions;
    }
    std::vector<std::string> ListFile(const std::string& Name) {
        std::vector<std::string> lines;
        ReadListFile(data_ + Name, lines);
        return lines;
    }
};

TEST_F(FolderListsTest, FavouritesAndRecentDestinationsKeepTheirRulesAcrossARestart) {
    Start();
    EXPECT_EQ(Tree(), "Browse.. Favourite Directories Recent Directories");
    frmMain->AddDirectoryToFavourites(home_ + "Photos/");
    frmMain->AddDirectoryToFavourites(home_ + "Photos/");  // once
    frmMain->AddDirectoryToFavourites(home_ + "photos/");  // another folder on Linux
    frmMain->AddDirectoryToFavourites(home_ + "Art/");
    frmMain->AddDirectoryToFavourites("");
    EXPECT_EQ(Tree(), "Browse.. Favourite Directories(" + home_ + "Art/," + home_ + "Photos/," + home_ +
                          "photos/) Recent Directories");

    // Sixteen destinations keep the fifteen most recent; a listed one moves to the head without
    // a second node.
    for (int i = 1; i <= 16; ++i) frmMain->AddToRecentDestinationDirectories(home_ + "d" + IntToStr(100 + i) + "/");
    frmMain->AddToRecentDestinationDirectories(home_ + "d105/");
    ASSERT_EQ(frmMain->RecentDirectories.size(), 15u);
    EXPECT_EQ(frmMain->RecentDirectories.front(), home_ + "d105/");
    EXPECT_EQ(frmMain->RecentDirectories.back(), home_ + "d102/");
    EXPECT_EQ(frmMain->LastRecentDestination, home_ + "d105/");
    EXPECT_EQ(frmMain->QuickMoveRoot("Recent Directories")->GetCount(), 15);

    // Removing a favourite that is also a recent destination takes it from both.
    frmMain->AddToRecentDestinationDirectories(home_ + "Art/");
    frmMain->RemoveDirectoryFromFavourites(home_ + "Art/");
    EXPECT_EQ(frmMain->QuickMoveRoot("Favourite Directories")->GetCount(), 2);
    EXPECT_EQ(frmMain->RecentDirectories.front(), home_ + "d105/");

    Close();
    ASSERT_TRUE(quit_);
    EXPECT_EQ(ListFile("favdir.txt"), (std::vector<std::string>{home_ + "Photos/", home_ + "photos/"}));
    const std::vector<std::string> recent = ListFile("dirs.lst");
    ASSERT_EQ(recent.size(), 14u);
    EXPECT_EQ(recent.front(), home_ + "d105/");
    EXPECT_EQ(ReadFile(data_ + "recent.lst"), "");
    EXPECT_EQ(ReadFile(data_ + "favdir.txt"), home_ + "Photos/\r\n" + home_ + "photos/\r\n");

    Restart();
    EXPECT_EQ(frmMain->RecentDirectories, recent);
    EXPECT_EQ(frmMain->QuickMoveRoot("Favourite Directories")->GetCount(), 2);
}

TEST_F(FolderListsTest, TheGoToPopupListsFoldersAndUpdatesAndClearsThem) {
    Start();
    // Nothing listed: one line, and no Update or Clear All.
    EXPECT_EQ(GoToMenu(), std::vector<std::string>{"There are no directories in your favourites list"});
    frmMain->AddToRecentDestinationDirectories(home_);
    EXPECT_EQ(GoToMenu(), (std::vector<std::string>{"There are no directories in your favourites list",
                                                    "Recent Destination Directories>", "-", "&Update", "Clear &All"}));

    // A chosen folder moves the folder tree there; a folder with "&" keeps it in the hint.
    ASSERT_TRUE(ForceDirectories(home_ + "R&D/"));
    frmMain->AddDirectoryToFavourites(home_ + "R&D/");
    frmMain->AddDirectoryToFavourites(home_ + "gone/");
    // (sorted as the tree sorts, without regard to case)
    EXPECT_EQ(GoToMenu()[1], home_ + "R&&D/");
    TMenuItem* first = frmMain->popfavdir->GetItems()->GetItem(1);
    EXPECT_EQ(first->GetHint(), home_ + "R&D/");
    first->Click();
    Settle();
    EXPECT_EQ(frmMain->GetDirTreePath(), home_ + "R&D/");

    // Update drops the folders that are gone.
    frmMain->AddToRecentDestinationDirectories(home_ + "gone too/");
    frmMain->favdirUpdateonclick(nullptr);
    EXPECT_EQ(Tree(), "Browse.. Favourite Directories(" + home_ + "R&D/) Recent Directories(" + home_ + ")");
    EXPECT_EQ(ListFile("favdir.txt"), std::vector<std::string>{home_ + "R&D/"});

    // Clear All answered No keeps everything; Yes clears both lists, also for the next start.
    dialogs_.Answer(mrNo);
    frmMain->favdirClearonclick(nullptr);
    EXPECT_EQ(frmMain->RecentDirectories.size(), 1u);
    dialogs_.Answer(mrYes);
    frmMain->favdirClearonclick(nullptr);
    EXPECT_EQ(dialogs_.Requests().back().Text,
              "Are you sure you want to clear all your favourite and recent directories?");
    EXPECT_EQ(Tree(), "Browse.. Favourite Directories Recent Directories");
    EXPECT_TRUE(frmMain->RecentDirectories.empty());
    Close();
    Restart();
    EXPECT_EQ(Tree(), "Browse.. Favourite Directories Recent Directories");
}

// Another copy of the program (one of another name runs beside this one) that wrote the lists
// meanwhile keeps what it saved: this copy's close adds its own changes to the files as they are
// then, and takes nothing back that the other copy removed.
TEST_F(FolderListsTest, ClosingKeepsWhatAnotherCopySavedMeanwhile) {
    ASSERT_TRUE(WriteListFile(data_ + "favdir.txt", {"/keep/", "/ours-removes/", "/theirs-removes/"}));
    ASSERT_TRUE(WriteListFile(data_ + "dirs.lst", {"/r2/", "/r1/", "/theirs-removes/"}));
    Start();
    frmMain->RemoveDirectoryFromFavourites("/ours-removes/");
    frmMain->AddDirectoryToFavourites("/ours/");
    frmMain->AddToRecentDestinationDirectories("/m1/");
    frmMain->AddToRecentDestinationDirectories("/r1/");
    // The other copy's close.
    ASSERT_TRUE(WriteListFile(data_ + "favdir.txt", {"/keep/", "/ours-removes/", "/theirs/"}));
    ASSERT_TRUE(WriteListFile(data_ + "dirs.lst", {"/o1/", "/r2/", "/r1/"}));
    Close();
    ASSERT_TRUE(quit_);
    EXPECT_EQ(ListFile("favdir.txt"), (std::vector<std::string>{"/keep/", "/theirs/", "/ours/"}));
    EXPECT_EQ(ListFile("dirs.lst"), (std::vector<std::string>{"/r1/", "/m1/", "/o1/", "/r2/"}));
}

// The bookmark-file list keeps what MergeFavourites keeps, this copy's lists first in its order.
TEST(FolderListRules, TheBookmarkFileListPutsThisCopysListsFirst) {
    using L = std::vector<std::string>;
    struct Case {
        const char* What;
        L Base, Ours, Disk, Merged;
    } cases[] = {
        {"nothing changed anywhere", {"/a", "/b"}, {"/a", "/b"}, {"/a", "/b"}, {"/a", "/b"}},
        {"the other copy added one", {"/a", "/b"}, {"/b", "/a"}, {"/t", "/a", "/b"}, {"/b", "/a", "/t"}},
        {"both added, this copy removed one", {"/a", "/b"}, {"/m", "/a"}, {"/t", "/a", "/b"}, {"/m", "/a", "/t"}},
        {"the other copy removed one", {"/a", "/b"}, {"/b", "/a"}, {"/a"}, {"/a"}},
        {"no file yet", {}, {"/m"}, {}, {"/m"}},
    };
    for (const Case& c : cases) EXPECT_EQ(MergeBookmarkFileList(c.Base, c.Ours, c.Disk), c.Merged) << c.What;
}

// A bookmark list keeps this copy's rows as they are (a file listed twice too) and adds what the
// file gained since this copy read it.
TEST(FolderListRules, ABookmarkListKeepsThisCopysRowsAndAddsTheOthers) {
    using L = std::vector<std::string>;
    struct Case {
        const char* What;
        L Base, Ours, Disk, Merged;
    } cases[] = {
        {"a file listed twice", {"/a"}, {"/a", "/b", "/a"}, {"/a"}, {"/a", "/b", "/a"}},
        {"the other copy added one, this copy one", {"/a"}, {"/a", "/m"}, {"/a", "/t", "/t"}, {"/a", "/m", "/t"}},
        {"this copy removed one", {"/a", "/b"}, {"/a"}, {"/a", "/b"}, {"/a"}},
        {"the other copy removed one this copy holds", {"/a", "/b"}, {"/a", "/b"}, {"/a"}, {"/a", "/b"}},
        {"rows the table left out (hidden files)", {"/a"}, {"/a"}, {"/.h", "/a"}, {"/a", "/.h"}},
    };
    for (const Case& c : cases) EXPECT_EQ(MergeBookmarks(c.Base, c.Ours, c.Disk), c.Merged) << c.What;
}

TEST(FolderListRules, ListsAreMergedIntoWhatTheFileHoldsNow) {
    using L = std::vector<std::string>;
    struct Case {
        const char* What;
        L Base, Ours, Disk, Favourites, Recent;
    } cases[] = {
        {"nothing changed here", {"/a/", "/b/"}, {"/a/", "/b/"}, {"/c/", "/a/"}, {"/c/", "/a/"}, {"/c/", "/a/"}},
        {"no file yet", {}, {"/a/"}, {}, {"/a/"}, {"/a/"}},
        {"added and removed here",
         {"/a/", "/b/"},
         {"/c/", "/a/"},
         {"/a/", "/b/", "/d/"},
         {"/a/", "/d/", "/c/"},
         {"/c/", "/a/", "/d/"}},
        {"used again here",
         {"/a/", "/b/", "/c/"},
         {"/c/", "/a/", "/b/"},
         {"/x/", "/a/", "/b/", "/c/"},
         {"/x/", "/a/", "/b/", "/c/"},
         {"/c/", "/x/", "/a/", "/b/"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MergeFavourites(c.Base, c.Ours, c.Disk), c.Favourites) << c.What;
        EXPECT_EQ(MergeRecentDestinations(c.Base, c.Ours, c.Disk), c.Recent) << c.What;
    }

    // A full list: the two folders used here push two off its end, which were not removed; the
    // other copy used one of them. The two used here come first, then the other copy's list.
    L fifteen;
    for (int i = 0; i < 15; ++i) fifteen.push_back("/f" + std::to_string(i) + "/");
    L ours = fifteen;
    ours.insert(ours.begin(), {"/n2/", "/n1/"});
    ours.resize(15);
    L theirs = fifteen;
    theirs.insert(theirs.begin(), "/f14/");
    theirs.pop_back();
    L expected{"/n2/", "/n1/"};
    expected.insert(expected.end(), theirs.begin(), theirs.begin() + 13);
    EXPECT_EQ(MergeRecentDestinations(fifteen, ours, theirs), expected);
}

TEST_F(FolderListsTest, TheFavouritesButtonsShowTheirWarningFirst) {
    ASSERT_TRUE(CopyFileVerified(std::string(std::getenv("LUMORA_TEST_SOURCE_DIR")) + "/app/data/Warning.res",
                                 program_ + "Warning.res"));
    Start();
    frmMain->SetTabToMode(3);
    // The first click on "Go to.." shows warning 3 instead of the popup; the next one pops up.
    bool opened = false;
    dialogs_.AnswerForm(mrOk);
    uitest::Click(frmMain->btnShowFavDir, 5, 5);
    uitest::ProcessEvents();
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
    EXPECT_EQ(dialogs_.Requests()[0].DialogName, "dlgWarning");
    EXPECT_EQ(frmMain->btnShowFavDir->GetCursor(), crDefault);
    // The other button's cursor follows on the next move over it.
    EXPECT_EQ(frmMain->btnAddFavDir->GetCursor(), crHelp);
    frmMain->FavouriteButtonMouseMove(frmMain->btnAddFavDir);
    EXPECT_EQ(frmMain->btnAddFavDir->GetCursor(), crDefault);
    uitest::WhenMenuOpens([&] {
        opened = true;
        uitest::CloseMenus();
    });
    uitest::Click(frmMain->btnShowFavDir, 5, 5);
    uitest::ProcessEvents();
    EXPECT_TRUE(opened);
    // "Add Dir" adds the tree's folder.
    frmMain->DirTree->SetPath(home_);
    frmMain->DirTreeClick(frmMain->DirTree);
    Settle();
    uitest::Click(frmMain->btnAddFavDir, 5, 5);
    uitest::ProcessEvents();
    EXPECT_EQ(Tree(), "Browse.. Favourite Directories(" + home_ + ") Recent Directories");
}

}  // namespace
