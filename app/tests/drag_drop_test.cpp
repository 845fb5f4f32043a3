// The main window's drag and drop: files dragged out of the list and a folder out of the tree,
// files dropped onto the list, the folder tree and the window, in folders and bookmarks mode.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/drag_drop_rules.h"
#include "app/tests/program_test.h"
#include "catalogue/temp_db.h"
#include "catalogue/thumb_grid.h"
#include "components/shell_tree.h"
#include "dbgrid/db_grid.h"
#include "dbgrid/mem_data.h"
#include "framework/drop_files.h"
#include "framework/exceptions.h"
#include "framework/fields.h"
#include "framework/list_controls.h"
#include "framework/math_utils.h"
#include "platform/tests/file_fixture.h"

namespace {

// Each axis is checked on its own against 12 pixels. From (100,50), moving 11 across or 11 down
// stays a press, and 12 either way becomes a drag. (111,61) stays a press even though its
// straight-line distance is about 15.6.
TEST(DragDropRules, APressBecomesADragAt12Pixels) {
    struct Case {
        TPoint Now;
        bool Drag;
    } cases[] = {{{111, 50}, false}, {{112, 50}, true}, {{89, 50}, false}, {{88, 50}, true},
                 {{100, 61}, false}, {{100, 38}, true}, {{111, 61}, false}};
    for (const Case& c : cases) EXPECT_EQ(DragThresholdPassed({100, 50}, c.Now), c.Drag) << c.Now.X << "," << c.Now.Y;
}

TEST(DragDropRules, ModesGiveTheirDragTypesTextsAndEffects) {
    // Mode 2 offers copy and link; mode 3 adds move.
    EXPECT_EQ(FileListDragTypes(2), (TDragTypes{dtCopy, dtLink}));
    EXPECT_EQ(FileListDragTypes(3), (TDragTypes{dtCopy, dtMove, dtLink}));
    struct Text {
        Integer Mode, Result;
        const char* Shown;
    } texts[] = {
        {3, 0, ""}, {3, 1, "Moved successfully"}, {3, 2, "Link created"}, {1, 0, "Copied successfully"}, {4, 1, ""},
        {3, 3, ""}};
    // Only the listed pairs give text: mode 3 with results 1 or 2, and mode 1 with 0. Mode 3 with
    // 0 or 3, and mode 4, give an empty string.
    for (const Text& t : texts) EXPECT_EQ(DragResultText(t.Mode, t.Result), t.Shown) << t.Mode << " " << t.Result;
    struct Effect {
        bool Tree, OneFileSystem;
        DWORD Keys, Offered, Result;
    } effects[] = {
        {true, true, 0, DROPEFFECT_COPY, DROPEFFECT_MOVE},
        {true, true, MK_CONTROL, DROPEFFECT_COPY, DROPEFFECT_COPY},
        {true, true, MK_SHIFT, DROPEFFECT_MOVE, DROPEFFECT_MOVE},
        {true, false, 0, DROPEFFECT_COPY, DROPEFFECT_COPY},
        {true, false, MK_SHIFT, DROPEFFECT_MOVE, DROPEFFECT_MOVE},
        {false, true, 0, DROPEFFECT_COPY, DROPEFFECT_NONE},
    };
    // On the tree within one file system, no key gives a move even when copy is offered, and Ctrl
    // gives a copy. Across file systems, the offered effect is kept. Outside the tree, nothing is
    // accepted.
    for (const Effect& e : effects)
        EXPECT_EQ(FolderDropEffect(e.Tree, e.OneFileSystem, e.Keys, e.Offered), e.Result)
            << e.Tree << e.OneFileSystem << e.Keys;
    // The question joins its parts exactly as given, so the caller supplies the leading space and
    // the wording of the file part.
    EXPECT_EQ(DragDropQuestion(true, " the file, /a", "/b/"), "Are you sure you want to move the file, /a to /b/?");
}

class DragDropTest : public ProgramTest {
protected:
    void SetUp() override {
        // Makes Photos with two nested subfolders for the tree tests, and an empty Source folder
        // for the files to drop.
        ProgramTest::SetUp();
        folder_ = dir_ + "Photos/";
        src_ = dir_ + "Source/";
        ASSERT_TRUE(ForceDirectories(folder_ + "Sub/Deeper"));
        ASSERT_TRUE(ForceDirectories(src_));
        RunOnce();
    }
    void TearDown() override {
        // The drag loop hook is reset so that one test's fake loop cannot reach the next test.
        SetDragLoopForTesting(nullptr);
        // other_ is set only when a test asked for a folder on a second file system.
        if (!other_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(other_, ec);
        }
        ProgramTest::TearDown();
    }
    static std::string Make(const std::string& Path) {
        std::ofstream(Path, std::ios::binary) << "x";
        return Path;
    }
    static bool Exists(const std::string& Path) {
        struct stat st {};
        // lstat rather than stat, so a link counts by itself even when its target is gone.
        return lstat(Path.c_str(), &st) == 0;
    }
    // The program listing the folder with Names in it, every file shown.
    void StartIn(const std::vector<std::string>& Names) {
        for (const std::string& name : Names) Make(folder_ + name);
        StartListing(ExcludeTrailingPathDelimiter(folder_));
        ASSERT_EQ(frmMain->GetDirTreePath(), folder_);
        frmMain->FilterBox->SetItemIndex(1);
        frmMain->FilterBoxChange(frmMain->FilterBox);
        Settle();
        // Confirmation is off and hint 4 is hidden, so drags and drops run without dialogs. Tests
        // that want either turn it back on.
        frmMain->Settings.ConfirmDragDrop = false;
        frmMain->Settings.WarningVisible[4] = false;
    }
    // A point on a row of the file grid (a cell or a row's image).
    static TPoint RowPoint() {
        TgxDBGrid* grid = frmMain->FileGrid;
        // Walks down column x=60 to the first pixel on a cell or a row image, where a press falls
        // on a row.
        for (Integer y = 0; y < grid->GetClientHeight(); ++y) {
            const TgxTreeListHitCode hit = grid->GetHitTestAt(60, y);
            if (hit == hcCell || hit == hcImage) return {60, y};
        }
        ADD_FAILURE() << "no row in the grid";
        return {0, 0};
    }
    // The centre of the tree node of a folder, with the tree back on the listed folder.
    static TPoint TreePoint(const std::string& Folder) {
        TShellTree* tree = frmMain->DirTree;
        const std::string listed = tree->GetPath();
        // The tree moves to the folder only to read its node's rectangle, then goes back so the
        // listing is unchanged.
        tree->SetPath(ExcludeTrailingPathDelimiter(Folder));
        TTreeNode* node = tree->GetSelected();
        EXPECT_NE(node, nullptr);
        const TRect r = node ? node->DisplayRect(true) : TRect{};
        tree->SetPath(listed);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    std::string OtherFileSystem() {
        // The result may be empty, which callers treat as having no second file system. The path
        // is kept so TearDown can remove it.
        other_ = MakeOtherFileSystemFolder(dir_);
        return other_;
    }
    std::string folder_, src_, other_;
};

}  // namespace

TEST_F(DragDropTest, TheListDragsItsSelectionOutAfter12PixelsWithoutTakingItBack) {
    StartIn({"a b.jpg", "c#1.txt", "d.txt"});
    frmMain->GridControl->GotoKeyIDOrFail(dmTempDB->FindKeyIDOfFile(folder_ + "a b.jpg"));
    ASSERT_TRUE(frmMain->SetCurrentFile(""));
    // The first row is made current and the second is added to the selection, so the drag carries
    // two files.
    frmMain->FileGrid->FindNodeByKeyValue(Variant(dmTempDB->FindKeyIDOfFile(folder_ + "c#1.txt")))->SetSelected(true);
    std::vector<TDragOffer> offers;
    bool ownTargetsAway = false;
    // The other program moves the files away, as a file manager does.
    SetDragLoopForTesting([&](const TDragOffer& Offer) {
        offers.push_back(Offer);
        // This is checked inside the loop. The main form and the grid stop being drop targets, so
        // the program cannot take its own files back, while the tree stays a target.
        ownTargetsAway = DropTargetOf(frmMain) == nullptr && DropTargetOf(frmMain->FileGrid) == nullptr &&
                         DropTargetOf(frmMain->DirTree) != nullptr;
        std::vector<std::string> paths;
        EXPECT_TRUE(ReadUriList(*Offer.Find("text/uri-list"), paths));
        for (const std::string& p : paths) std::filesystem::rename(p, src_ + ExtractFileName(p));
        return DROPEFFECT_MOVE;
    });
    const TPoint p = RowPoint();
    frmMain->fileboxMouseDown(frmMain->FileGrid, mbLeft, {ssLeft}, p.X, p.Y);
    // 11 pixels on both axes stays below the threshold.
    frmMain->fileboxMouseMove(frmMain->FileGrid, {ssLeft}, p.X + 11, p.Y + 11);
    EXPECT_TRUE(offers.empty());
    // Without a button held nothing starts either.
    frmMain->fileboxMouseMove(frmMain->FileGrid, {}, p.X + 20, p.Y);
    EXPECT_TRUE(offers.empty());
    // 12 pixels down with the button held starts the drag.
    frmMain->fileboxMouseMove(frmMain->FileGrid, {ssLeft}, p.X, p.Y + 12);
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_TRUE(ownTargetsAway);
    std::vector<std::string> offered;
    ASSERT_TRUE(ReadUriList(*offers[0].Find("text/uri-list"), offered));
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, (std::vector<std::string>{folder_ + "a b.jpg", folder_ + "c#1.txt"}));
    // The list offers copy, move and link together.
    EXPECT_EQ(offers[0].Allowed, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
    // Once the loop returns, both targets are back.
    EXPECT_EQ(DropTargetOf(frmMain), static_cast<IDropTarget*>(frmMain->DrpForm));
    EXPECT_EQ(DropTargetOf(frmMain->FileGrid), static_cast<IDropTarget*>(frmMain->DropGridControl));
    EXPECT_EQ(frmMain->lblfile->GetCaption(), "Moved successfully");
    Settle();
    // Only the unselected file is still listed.
    EXPECT_EQ(ListedNames(), std::vector<std::string>{"d.txt"});
    // The drag took the press: moving on starts no second one.
    frmMain->fileboxMouseMove(frmMain->FileGrid, {ssLeft}, p.X, p.Y + 40);
    EXPECT_EQ(offers.size(), 1u);
}

TEST_F(DragDropTest, APressInTheListShowsTheDragHintOnceInForty) {
    StartIn({"a.txt"});
    frmMain->Settings.WarningVisible[4] = true;
    // Seeds of the random source whose next draw out of 40 is 0 and is not.
    LongWord hit = 0, miss = 0;
    // Resets RandSeed to each seed in turn and draws once, stopping when one seed has drawn 0 and
    // another has not.
    for (LongWord seed = 1; hit == 0 || miss == 0; ++seed) {
        RandSeed = seed;
        (Random(40) == 0 ? hit : miss) = seed;
    }
    const TPoint p = RowPoint();
    RandSeed = miss;
    frmMain->fileboxMouseDown(frmMain->FileGrid, mbLeft, {ssLeft}, p.X, p.Y);
    // A miss leaves no deferred warning (-1); a hit defers warning 4, the drag hint.
    EXPECT_EQ(frmMain->State.DeferredWarning, -1);
    RandSeed = hit;
    frmMain->fileboxMouseDown(frmMain->FileGrid, mbLeft, {ssLeft}, p.X, p.Y);
    EXPECT_EQ(frmMain->State.DeferredWarning, 4);
    // Set back to -1 so the hint deferred by the hit is not still set when the test ends.
    frmMain->State.DeferredWarning = -1;
}

TEST_F(DragDropTest, ADragThatFailsSaysSoAndGivesTheTargetsBack) {
    StartIn({"a.txt"});
    frmMain->GridControl->GotoKeyIDOrFail(dmTempDB->FindKeyIDOfFile(folder_ + "a.txt"));
    ASSERT_TRUE(frmMain->SetCurrentFile(""));
    // The loop throws, and the failure must surface as exactly one dialog with a fixed text.
    SetDragLoopForTesting([](const TDragOffer&) -> DWORD { throw EOutOfMemory("Out of memory"); });
    dialogs_.Answer(mrOk);
    const TPoint p = RowPoint();
    frmMain->fileboxMouseDown(frmMain->FileGrid, mbLeft, {ssLeft}, p.X, p.Y);
    frmMain->fileboxMouseMove(frmMain->FileGrid, {ssLeft}, p.X + 12, p.Y);
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
    EXPECT_EQ(dialogs_.Requests()[0].Text, "Error transferring files.");
    EXPECT_EQ(DropTargetOf(frmMain), static_cast<IDropTarget*>(frmMain->DrpForm));
    EXPECT_EQ(DropTargetOf(frmMain->FileGrid), static_cast<IDropTarget*>(frmMain->DropGridControl));
    // The file stays where it was.
    EXPECT_TRUE(Exists(folder_ + "a.txt"));
}

TEST_F(DragDropTest, DropsOnTheListMoveWithinAFileSystemAndCopyAcrossItOrWithCtrl) {
    StartIn({"here.txt"});
    // The list's target goes with the view of the display mode.
    IDropTarget* list = frmMain->DropGridControl;
    // Display mode 1 moves the list's target to the thumbnail grid and takes it off the file grid;
    // mode 0 moves it back.
    frmMain->GridControl->SetFileDisplayMode(1);
    EXPECT_EQ(DropTargetOf(frmMain->ThumbGrid), list);
    EXPECT_EQ(DropTargetOf(frmMain->FileGrid), nullptr);
    frmMain->GridControl->SetFileDisplayMode(0);
    EXPECT_EQ(DropTargetOf(frmMain->ThumbGrid), nullptr);
    TWinControl* view = frmMain->GridControl->GetDropTargetView();
    ASSERT_EQ(view, static_cast<TWinControl*>(frmMain->FileGrid));
    ASSERT_EQ(DropTargetOf(view), list);
    // Names with a space, a non-ASCII letter and % check that the paths survive the URI list.
    const std::string a = Make(src_ + "a b.jpg"), b = Make(src_ + "ü%.txt");
    // Same file system and no key, so the files are moved.
    EXPECT_EQ(uitest::DropFiles(view, 20, 20, {a, b}), DROPEFFECT_MOVE);
    EXPECT_FALSE(Exists(a));
    EXPECT_TRUE(Exists(folder_ + "a b.jpg"));
    EXPECT_TRUE(Exists(folder_ + "ü%.txt"));
    const std::string c = Make(src_ + "c.txt");
    // Ctrl turns the drop into a copy, and the source file stays.
    EXPECT_EQ(uitest::DropFiles(view, 20, 20, {c}, {ssCtrl}), DROPEFFECT_COPY);
    EXPECT_TRUE(Exists(c));
    EXPECT_TRUE(Exists(folder_ + "c.txt"));
    // A source that allows only copies gets a copy where a move would do.
    const std::string d = Make(src_ + "d.txt");
    EXPECT_EQ(uitest::DropFiles(view, 20, 20, {d}, {}, DROPEFFECT_COPY), DROPEFFECT_COPY);
    EXPECT_TRUE(Exists(d));
    Settle();
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"a b.jpg", "c.txt", "d.txt", "here.txt", "ü%.txt"}));

    // Files from another file system are copied by default. The test ends here when there is no
    // second file system.
    const std::string other = OtherFileSystem();
    if (other.empty()) GTEST_SKIP() << "no second file system";
    const std::string far = Make(other + "far.txt");
    EXPECT_EQ(uitest::DropFiles(view, 20, 20, {far}), DROPEFFECT_COPY);
    EXPECT_TRUE(Exists(far));
    EXPECT_TRUE(Exists(folder_ + "far.txt"));
}

TEST_F(DragDropTest, ADropOnTheTreeGoesIntoTheFolderThereButNeverIntoItself) {
    StartIn({"x.txt"});
    // The tree shows the system's temporary folder open down to ours: a folder another program
    // makes or removes there (or ours makes beside Photos) while the drags run would move the rows
    // under the point. The rows stay as they are.
    frmMain->DirTree->SetUpdAutoThread(false);
    // Confirmation is on, so the drop below must ask exactly once.
    frmMain->Settings.ConfirmDragDrop = true;
    // Sub's node centre is taken once, and the frozen tree keeps it valid for every drag below.
    const TPoint sub = TreePoint(folder_ + "Sub");
    const std::string a = Make(src_ + "a.txt");

    // Hovering selects the folder under the mouse without listing it; leaving goes back.
    {
        uitest::TForeignDrag drag(uitest::FileDragOffer({a}));
        // Hovering a foreign drag over Sub offers a move and selects Sub, with its path as the
        // hint.
        EXPECT_EQ(drag.MoveTo(frmMain->DirTree, sub.X, sub.Y), DROPEFFECT_MOVE);
        EXPECT_EQ(frmMain->DirTree->GetPath(), folder_ + "Sub");
        EXPECT_EQ(frmMain->DirTree->GetHint(), folder_ + "Sub");
        // A click during the hover must not start listing the hovered folder.
        frmMain->DirTreeClick(frmMain->DirTree);
        EXPECT_FALSE(frmMain->State.FolderChangePending);
        drag.Leave();
    }
    // After Leave, the tree is back on Photos and hints are off.
    EXPECT_EQ(frmMain->DirTree->GetPath(), ExcludeTrailingPathDelimiter(folder_));
    EXPECT_FALSE(frmMain->DirTree->GetShowHint());

    dialogs_.Answer(mrOk);
    EXPECT_EQ(uitest::DropFiles(frmMain->DirTree, sub.X, sub.Y, {a}), DROPEFFECT_MOVE);
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
    // The question names the dropped file and the folder under the point.
    EXPECT_EQ(dialogs_.Requests()[0].Text, "Are you sure you want to move the file, " + a + " to " + folder_ + "Sub?");
    EXPECT_TRUE(Exists(folder_ + "Sub/a.txt"));
    // The tree is back on the listed folder after the drop.
    EXPECT_EQ(frmMain->DirTree->GetPath(), ExcludeTrailingPathDelimiter(folder_));

    // The folder onto itself, or into its own subfolder: nothing is asked and nothing moves.
    dialogs_.Clear();
    // Dropping Sub on itself still answers move, yet nothing is asked and nothing moves.
    EXPECT_EQ(uitest::DropFiles(frmMain->DirTree, sub.X, sub.Y, {folder_ + "Sub"}), DROPEFFECT_MOVE);
    TStringList itself;
    itself.Add(folder_ + "Sub");
    // A move into its own subfolder and a copy onto itself are both ignored.
    frmMain->DragDropMoveCopy(&itself, folder_ + "Sub/Deeper", dtMove);
    frmMain->DragDropMoveCopy(&itself, folder_ + "Sub", dtCopy);
    // A virtual folder of the tree has no path: nothing goes there either.
    frmMain->DragDropMoveCopy(&itself, "", dtCopy);
    EXPECT_TRUE(dialogs_.Requests().empty());
    EXPECT_TRUE(DirectoryExists(folder_ + "Sub/Deeper"));
}

TEST_F(DragDropTest, TheTreeDragsOneFolderAsACopyWithOneButtonAndNoKey) {
    StartIn({"x.txt"});
    const TPoint sub = TreePoint(folder_ + "Sub");
    std::vector<TDragOffer> offers;
    SetDragLoopForTesting([&](const TDragOffer& Offer) {
        offers.push_back(Offer);
        return DROPEFFECT_MOVE;  // refused: the tree offers copies only
    });
    frmMain->DirTreeMouseDown(frmMain->DirTree, mbLeft, {ssLeft}, sub.X, sub.Y);
    // With Shift or the right button also held, no drag starts even 30 pixels out. The left button
    // alone starts one, at 12 pixels and not at 11.
    frmMain->DirTreeMouseMove(frmMain->DirTree, {ssLeft, ssShift}, sub.X + 30, sub.Y);
    frmMain->DirTreeMouseMove(frmMain->DirTree, {ssLeft, ssRight}, sub.X + 30, sub.Y);
    frmMain->DirTreeMouseMove(frmMain->DirTree, {ssLeft}, sub.X + 11, sub.Y);
    EXPECT_TRUE(offers.empty());
    frmMain->DirTreeMouseMove(frmMain->DirTree, {ssLeft}, sub.X + 12, sub.Y);
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(*offers[0].Find("text/uri-list"), WriteUriList({folder_ + "Sub"}));
    // Only copy is allowed, so the loop's move answer leaves the folder in place.
    EXPECT_EQ(offers[0].Allowed, DROPEFFECT_COPY);
    EXPECT_TRUE(DirectoryExists(folder_ + "Sub"));
}

TEST_F(DragDropTest, InBookmarksModeADropOnlyBookmarks) {
    Start();
    // Mode 4 is the bookmarks mode.
    frmMain->SetTabToMode(4);
    Settle();
    frmMain->Settings.ConfirmDragDrop = false;
    const std::string a = Make(src_ + "a.jpg");
    TWinControl* view = frmMain->GridControl->GetDropTargetView();
    // Shift makes the drop a link: the file is only bookmarked, not moved.
    EXPECT_EQ(uitest::DropFiles(view, 20, 20, {a}, {ssShift}), DROPEFFECT_LINK);
    EXPECT_TRUE(Exists(a));
    TDataSet* t = dmTempDB->memMode4;
    std::vector<std::string> names;
    // The bookmark table stores the file's name without its folder.
    for (t->First(); !t->GetEOF(); t->Next()) names.push_back(dmTempDB->memMode4Filename->GetAsString());
    EXPECT_EQ(names, std::vector<std::string>{"a.jpg"});
}

TEST_F(DragDropTest, AFileDroppedOnTheWindowIsShownAndTextViewsDoNotTakeIt) {
    StartIn({"x.txt"});
    const std::string shown = Make(src_ + "shown file.txt");
    // A point near the right edge, away from the list and the tree, lands on the window's own
    // target. The drop answers copy, and the file becomes the current one.
    EXPECT_EQ(uitest::DropFiles(frmMain, frmMain->GetClientWidth() - 40, frmMain->GetClientHeight() / 2, {shown}),
              DROPEFFECT_COPY);
    Settle();
    EXPECT_EQ(frmMain->CurrentFile.FullName, shown);
    // The text view shows it now, read-only: the next file dropped there is shown too.
    const std::string next = Make(src_ + "next.txt");
    // Dropped on the same spot while the text view shows the first file, the second file is opened
    // too, so the text view does not take the drop.
    EXPECT_EQ(uitest::DropFiles(frmMain, frmMain->GetClientWidth() - 40, frmMain->GetClientHeight() / 2, {next}),
              DROPEFFECT_COPY);
    Settle();
    EXPECT_EQ(frmMain->CurrentFile.FullName, next);
}
