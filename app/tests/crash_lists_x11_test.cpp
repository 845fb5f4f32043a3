// What the user did outlasts a kill -9. On a virtual display under openbox the program (the test
// program run again, on this test's folders and settings store) takes a change the way a user
// makes it: a bookmark added with B in the file list, a favourite folder added with "Add Dir", a
// description typed in the Description window, docked and floating, followed by a click on the
// picture or on the toolbar's Next (the save timer off: leaving the box or the file stores it; with
// the window docked, Next must load the next file, not only move the list's highlight), an unticked "Always
// remind me about this" on a warning, and a Quick Move of 40 photos (some described, some
// bookmarked, some with a permanent thumbnail) by a double click on a favourite folder in the
// Quick Move window. The run stops itself at a chosen moment (the save timer's turn after a
// change, driven by the run itself; once the click that left a description stored it, a second
// at most after the click; a moment of the move: a file moved but not yet followed, at the first,
// the middle and the last file, the descriptions' file about to be written, the move through)
// and is killed with SIGKILL there. The next start then finds the change, and every
// description, bookmark and permanent thumbnail with its file wherever that is.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/tests/program_x11.h"
#include "catalogue/descriptions.h"
#include "catalogue/file_list.h"
#include "catalogue/list_files.h"
#include "catalogue/move_journal.h"
#include "catalogue/temp_db.h"
#include "catalogue/thumb_grid.h"
#include "components/toolbar.h"
#include "components/toolbar_button.h"
#include "dialogs/file_ops_window.h"
#include "dialogs/warning.h"
#include "framework/atomic_file.h"
#include "framework/edit_controls.h"
#include "framework/registry.h"
#include "framework/std_controls.h"
#include "framework/testing/skips.h"
#include "framework/tree_view.h"
#include "framework/window_backend.h"
#include "framework/windows_gdi.h"
#include "imaging/img_view.h"
#include "treelist/tree_list.h"

extern char** environ;

namespace {

const char* const kCrashListsChild = "LUMORA_CRASH_LISTS_X11_CHILD";
// The run of one change (its name), and this test's folders and settings store, for the run.
const char* const kRunVariable = "LUMORA_CRASH_LISTS_X11_RUN";
const char* const kBaseVariable = "LUMORA_CRASH_LISTS_X11_BASE";
const char* const kStoreVariable = "LUMORA_CRASH_LISTS_X11_STORE";

constexpr int kPhotos = 40;

std::string PhotoName(int I) {
    return "p" + std::string(I < 10 ? "0" : "") + std::to_string(I) + ".png";
}
// Which photos have a description, a bookmark, a permanent thumbnail: the first, the middle and
// the last (where the moves are stopped) have all three.
bool Described(int I) {
    return I % 2 == 0 || I == kPhotos - 1;
}
bool Bookmarked(int I) {
    return I % 5 == 0 || I == kPhotos - 1;
}
bool Thumbnailed(int I) {
    return I % 4 == 0 || I == kPhotos - 1;
}
std::string DescriptionOf(int I) {
    return "photo " + std::to_string(I) + ",\"by the sea\"";
}

class CrashListsX11 : public ProgramX11 {
protected:
    std::string Photos() const { return base_ + "Photos/"; }
    std::string Sorted() const { return base_ + "Sorted/"; }

    // The run: this test's folders and store in place of its own.
    void Adopt() {
        base_ = std::getenv(kBaseVariable);
        program_ = base_ + "program/";
        home_ = base_ + "home/";
        data_ = base_ + "xdg/Lumora/";
        cache_ = base_ + "cache/Lumora/";
        env_.emplace_back("HOME", home_);
        env_.emplace_back("XDG_DATA_HOME", base_ + "xdg");
        env_.emplace_back("XDG_CACHE_HOME", base_ + "cache");
        env_.emplace_back("TMPDIR", base_ + "tmp");
        SetAppProgramFolder(program_);
        RegistryUnload();
        env_.emplace_back("LUMORA_REGISTRY_DIR", std::getenv(kStoreVariable));
    }

    // Runs the test program again as the run of Change on this display, on this test's folders
    // and store; once it has stopped itself at its moment it is killed with SIGKILL. A failure
    // the run met before it stopped is the answer's.
    testing::AssertionResult RunAndKill(const std::string& Change) {
        RegistryFlush();
        const std::string log = dir_ + "run.log";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const std::string self = "/proc/" + std::to_string(getpid()) + "/exe";
        std::vector<std::string> args = {self, "--gtest_filter=CrashListsX11.RunStoppedAtItsMoment"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        {
            ScopedEnv run(kRunVariable, Change), base(kBaseVariable, base_),
                store(kStoreVariable, std::string(std::getenv("LUMORA_REGISTRY_DIR")));
            if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        if (pid <= 0) return testing::AssertionFailure() << "the run could not start";
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(4);
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            const pid_t done = waitpid(pid, &status, WNOHANG | WUNTRACED);
            if (done == pid && WIFSTOPPED(status)) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                // What the run found wrong before it stopped.
                const std::string said = ReadFile(log);
                if (said.find("Failure\n") != std::string::npos)
                    return testing::AssertionFailure() << Change << " stopped after a failure:\n" << said;
                return testing::AssertionSuccess();
            }
            if (done == pid)
                return testing::AssertionFailure() << Change << " ended without stopping:\n" << ReadFile(log);
            usleep(20000);
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return testing::AssertionFailure() << Change << " never stopped:\n" << ReadFile(log);
    }

    // The photos in Photos/, fresh, with their descriptions, bookmarks in the default list,
    // permanent thumbnails, and Sorted/ a favourite folder.
    void MakePhotos() {
        std::error_code ec;
        std::filesystem::remove_all(Photos(), ec);
        std::filesystem::remove_all(Sorted(), ec);
        std::filesystem::remove_all(data_ + "Thumbs", ec);
        ASSERT_TRUE(ForceDirectories(Photos()));
        ASSERT_TRUE(ForceDirectories(Sorted()));
        DeleteFile(data_ + "descrip.dat");
        std::vector<std::string> bookmarks;
        for (int i = 0; i < kPhotos; ++i) {
            programx11::WritePicture(Photos() + PhotoName(i), 24, 16);
            if (Bookmarked(i)) bookmarks.push_back(Photos() + PhotoName(i));
        }
        ASSERT_TRUE(WriteListFile(data_ + "Default.bkmk", bookmarks));
        Start();
        Settle();
        TBitmap thumb;
        thumb.SetSize(8, 8);
        for (int i = 0; i < kPhotos; ++i) {
            if (Described(i)) {
                ASSERT_TRUE(assigninidescription(Photos() + PhotoName(i), DescriptionOf(i)));
            }
            if (Thumbnailed(i)) frmMain->ThumbGrid->StorePermanentThumbnail(&thumb, Photos() + PhotoName(i));
        }
        frmMain->AddDirectoryToFavourites(Sorted());
        Close();
        ASSERT_TRUE(quit_);
        FreeProgramForms();
    }

    // After the next start: every photo is in one place, and its description, bookmark and
    // permanent thumbnail are there with it, none left where it was.
    void ExpectEachPhotoKeepsWhatFollowsIt() {
        const std::vector<std::string> bookmarks = dmTempDB->BookmarkFileLines();
        std::vector<std::string> expected;
        for (int i = 0; i < kPhotos; ++i) {
            SCOPED_TRACE(PhotoName(i));
            const bool moved = FileExists(Sorted() + PhotoName(i));
            ASSERT_NE(moved, FileExists(Photos() + PhotoName(i)));
            const std::string now = (moved ? Sorted() : Photos()) + PhotoName(i);
            const std::string before = (moved ? Photos() : Sorted()) + PhotoName(i);
            EXPECT_EQ(ReadStoredDescription(now), Described(i) ? ">" + DescriptionOf(i) + "<" : "");
            EXPECT_EQ(ReadStoredDescription(before), "");
            EXPECT_EQ(!frmMain->ThumbGrid->GetPermanentThumbnailFile(now).empty(), Thumbnailed(i));
            EXPECT_TRUE(frmMain->ThumbGrid->GetPermanentThumbnailFile(before).empty());
            if (Bookmarked(i)) expected.push_back(now);
        }
        EXPECT_EQ(bookmarks, expected);
        EXPECT_TRUE(EndedRunsMoveJournals(data_).empty());
    }

    // What the run of a description types (no blank: the file holds it as it stands).
    static std::string TypedDescription(const std::string& Then) { return "typed-before-" + Then; }

    // The runs of a description: the Description window in each state a tool window takes (on a
    // dock of the window, and floating in a window of its own, whose box's keyboard the main
    // window's enter and exit never see), then a click on the picture or on the toolbar's Next.
    static std::vector<std::string> DescriptionRuns() {
        std::vector<std::string> runs;
        for (const char* place : {"docked", "floating"})
            for (const char* then : {"picture", "next"}) runs.push_back(std::string(place) + "-" + then);
        return runs;
    }

    // The save timer's turn, which the run drives: the change armed it.
    static void SaveTimerFires() {
        ASSERT_TRUE(frmMain->KeptListTimer->GetEnabled()) << "the change armed no save";
        frmMain->SaveChangedKeptLists();
    }

    // The child's parts (ChildOnTheDisplay runs the one its parent names).
    void RunListsPart();
    void RunDescriptionsPart();
    void RunMovesPart();

    std::string base_;
};

// The child's work in parts, each a start of its own on a display of its own: all of it in one
// start ran past the child's time limit on a loaded machine.
const char* const kCrashListsPart = "LUMORA_CRASH_LISTS_X11_PART";
const std::vector<std::string> kCrashListsParts = {"lists", "descriptions", "moves"};

class CrashListsOnX11 : public testing::TestWithParam<std::string> {};

TEST_P(CrashListsOnX11, WhatTheUserDidOutlastsAKill) {
    if (!programx11::HaveTools()) GTEST_SKIP() << "xvfb-run and xdotool are needed";
    x11check::RunChildOnDisplay("CrashListsX11", kCrashListsChild, true, "1024x768x24",
                                std::string(kCrashListsPart) + "=" + GetParam());
}

INSTANTIATE_TEST_SUITE_P(Parts, CrashListsOnX11, testing::ValuesIn(kCrashListsParts),
                         [](const testing::TestParamInfo<std::string>& Info) { return Info.param; });

// Runs on the virtual display under openbox only.
TEST_F(CrashListsX11, ChildOnTheDisplay) {
    if (!std::getenv(kCrashListsChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    base_ = dir_;
    RunOnce();
    Store(MainSettingsKey, {{"ImageFormat", "*.png;*.gif;#3#3#0#"},
                            {"FileDisplayMode", "0"},
                            {"TipsOnStart", "False"},
                            {"GetStarted", "False"},
                            {"ConfirmQuickMoveFiles", "False"}});
    Store(WarningSettingsKey, {{"Warning_3_Visible", "False"}});
    MakePhotos();
    const char* partSet = std::getenv(kCrashListsPart);
    const std::string part = partSet ? partSet : "";
    ASSERT_NE(std::find(kCrashListsParts.begin(), kCrashListsParts.end(), part), kCrashListsParts.end())
        << "no part named \"" << part << "\"";
    if (part == "lists") RunListsPart();
    if (part == "descriptions") RunDescriptionsPart();
    if (part == "moves") RunMovesPart();
}

// Bookmarks, favourite folders and the warnings' "remind me".
void CrashListsX11::RunListsPart() {
    // A bookmark added with B, to the file shown.
    std::vector<std::string> bookmarks;
    ASSERT_TRUE(ReadListFile(data_ + "Default.bkmk", bookmarks));
    ASSERT_TRUE(RunAndKill("bookmark"));
    Start();
    Settle();
    const std::vector<std::string> after = dmTempDB->BookmarkFileLines();
    EXPECT_EQ(after.size(), bookmarks.size() + 1) << "the bookmark added before the kill is gone";
    if (after.size() == bookmarks.size() + 1) {
        EXPECT_TRUE(FileExists(after.back())) << after.back();
        EXPECT_EQ(std::count(after.begin(), after.end(), after.back()), 1);
    }
    FreeProgramForms();

    // A favourite folder added with "Add Dir".
    ASSERT_TRUE(RunAndKill("favourite"));
    Start();
    Settle();
    TTreeNode* favourites = frmMain->QuickMoveRoot("Favourite Directories");
    ASSERT_NE(favourites, nullptr);
    bool found = false;
    for (TTreeNode* n = favourites->GetFirstChild(); n; n = n->getNextSibling())
        found = found || n->GetText() == Photos();
    EXPECT_TRUE(found) << "the favourite added before the kill is gone";
    FreeProgramForms();

    // "Always remind me about this" unticked on a warning (the warnings file beside the program
    // only for this run).
    Store(WarningSettingsKey, {{"Warning_3_Visible", "True"}});
    ASSERT_TRUE(CopyFileVerified(std::string(std::getenv("LUMORA_TEST_SOURCE_DIR")) + "/app/data/Warning.res",
                                 program_ + "Warning.res"));
    ASSERT_TRUE(RunAndKill("remind"));
    DeleteFile(program_ + "Warning.res");
    EXPECT_EQ(Stored(WarningSettingsKey, "Warning_3_Visible"), "False");
    Start();
    EXPECT_FALSE(frmMain->Settings.WarningVisible[3]);
    FreeProgramForms();
}

void CrashListsX11::RunDescriptionsPart() {
    // A description typed in the Description window, docked and floating, then a click on the
    // picture or on the toolbar's Next: it is on the disk before the kill.
    for (const std::string& then : DescriptionRuns()) {
        SCOPED_TRACE(then);
        // (Each is looked at: a run that failed still leaves what it stored.)
        EXPECT_TRUE(RunAndKill("description " + then));
        StartListing(Photos());
        std::string kept;
        for (int i = 0; i < kPhotos; ++i)
            if (ReadStoredDescription(Photos() + PhotoName(i)) == ">" + TypedDescription(then) + "<")
                kept = Photos() + PhotoName(i);
        EXPECT_FALSE(kept.empty()) << "the description typed before the kill is gone:\n"
                                   << ReadFile(data_ + "descrip.dat");
        if (kept.empty()) {
            FreeProgramForms();
            continue;
        }
        // The next start shows it with its file.
        frmMain->SetToolbarVisibility(frmMain->tbrDescription, true);
        ASSERT_TRUE(frmMain->LoadFile(kept, lhDirect));
        Settle();
        EXPECT_EQ(frmMain->memDescription->GetText(), TypedDescription(then));
        FreeProgramForms();
    }
}

void CrashListsX11::RunMovesPart() {
    // A Quick Move killed at each moment, and one killed once it is through (the recent folder).
    for (const std::string& moment :
         {"file:" + PhotoName(0), "file:" + PhotoName(kPhotos / 2), "file:" + PhotoName(kPhotos - 1),
          std::string("stored"), std::string("through")}) {
        SCOPED_TRACE(moment);
        MakePhotos();
        ASSERT_TRUE(RunAndKill("move " + moment));
        Start();
        Settle();
        ExpectEachPhotoKeepsWhatFollowsIt();
        if (moment == "through") {
            EXPECT_EQ(frmMain->RecentDirectories, std::vector<std::string>{Sorted()});
        }
        FreeProgramForms();
    }
}

// The run of one change, started by ChildOnTheDisplay; it stops itself at its moment.
TEST_F(CrashListsX11, RunStoppedAtItsMoment) {
    const char* run = std::getenv(kRunVariable);
    if (!run) LUMORA_CHILD_CASE_ONLY() << "runs inside CrashListsX11.ChildOnTheDisplay";
    const std::string change = run;
    Adopt();
    StartListing(Photos());
    x11check::ServerRect(frmMain);
    // A click on the topmost photo without a bookmark (and, for a description typed, without a
    // description) that the file list shows gives the list the keyboard and makes the photo the current file.
    const bool describing = change.rfind("description ", 0) == 0;
    programx11::TSpot shown;
    std::string current;
    ASSERT_TRUE(RunUntil([&] {
        for (int i = 0; i < kPhotos; ++i) {
            const programx11::TSpot spot = SpotOf(Photos() + PhotoName(i));
            if (Bookmarked(i) || (describing && !ReadStoredDescription(Photos() + PhotoName(i)).empty()) || !spot ||
                (shown && shown.At.Y <= spot.At.Y))
                continue;
            shown = spot;
            current = Photos() + PhotoName(i);
        }
        return bool(shown);
    })) << "the file list shows no photo without a bookmark";
    x11check::Click(shown.Control, shown.At);
    ASSERT_TRUE(RunUntil([&] { return GetFocus() == shown.Control && frmMain->CurrentFile.FullName == current; }));

    if (change == "bookmark") {
        const size_t before = dmTempDB->BookmarkFileLines().size();
        PressKeys("b");
        ASSERT_TRUE(RunUntil([&] { return dmTempDB->BookmarkFileLines().size() == before + 1; }));
        SaveTimerFires();
    } else if (change == "favourite") {
        x11check::Click(frmMain->btnAddFavDir);
        ASSERT_TRUE(RunUntil([&] { return frmMain->QuickMoveRoot("Favourite Directories")->GetCount() == 2; }));
        SaveTimerFires();
    } else if (describing) {
        // Typed into the box of the Description window, then the picture or Next clicked; the
        // file of descriptions holds it within a second (the run is stopped there, and killed).
        // The save timer never comes (a turn an hour away): what stores it is leaving the box or
        // the file.
        const std::string run = change.substr(12);
        const std::string typed = TypedDescription(run);
        const bool floating = run.rfind("floating-", 0) == 0;
        const std::string then = run.substr(run.find('-') + 1);
        frmMain->KeptListTimer->SetInterval(3600 * 1000);
        TToolWindowX* const bar = frmMain->tbrDescription;
        if (!floating) {
            bar->SetDockedTo(frmMain->dckRight);
        } else {
            // Floating where it covers neither the middle of the picture nor the toolbar's Next
            // (a corner of the screen, the bar's room taken large).
            const TPoint room = {bar->GetClientAreaWidth() + 80, bar->GetClientAreaHeight() + 120};
            const TPoint middle = frmMain->imgimage->ClientToScreen(
                {frmMain->imgimage->GetClientWidth() / 2, frmMain->imgimage->GetClientHeight() / 2});
            const TRect next = x11check::ServerRect(frmMain->btnNextFile->GetParent());
            const TRect area = Screen->GetWorkAreaRect();
            std::optional<TPoint> place;
            for (const TPoint corner :
                 {TPoint{area.Right - room.X, area.Bottom - room.Y}, TPoint{area.Left, area.Bottom - room.Y},
                  TPoint{area.Right - room.X, area.Top}, TPoint{area.Left, area.Top}}) {
                const TRect r = {corner.X, corner.Y, corner.X + room.X, corner.Y + room.Y};
                TRect overNext;
                if (!place && !PtInRect(&r, middle) && !IntersectRect(&overNext, &r, &next)) place = corner;
            }
            ASSERT_TRUE(place) << "no corner of the screen leaves the picture and Next free";
            bar->SetDockedTo(nullptr);
            bar->SetFloatingPosition(*place);
        }
        frmMain->SetToolbarVisibility(bar, true);
        ASSERT_TRUE(RunUntil([&] { return programx11::Viewable(frmMain->memDescription); }))
            << "the Description window does not show";
        ASSERT_EQ(bar->GetFloating(), floating);
        ClickTaken(frmMain->memDescription);
        ASSERT_TRUE(RunUntil([&] { return GetFocus() == frmMain->memDescription; }));
        x11check::XDoTool("type --delay 40 '" + typed + "'");
        ASSERT_TRUE(RunUntil([&] { return frmMain->memDescription->GetText() == typed; }))
            << "the box holds " << frmMain->memDescription->GetText();
        // The file after the current one in the list (the list's focus stays where it is).
        std::string next;
        TgxTreeListNode* after = frmMain->GridControl->GetFocusedNode()->GetNextVisible();
        ASSERT_NE(after, nullptr);
        TFileRecord rec;
        frmMain->GridControl->NodeToFileRecord(after, rec);
        next = rec.FullName;
        ASSERT_NE(next, current);
        ClickTaken(then == "picture" ? static_cast<TControl*>(frmMain->imgimage) : frmMain->btnNextFile);
        const std::string line = current + "=>" + typed + "<";
        EXPECT_TRUE(RunUntil([&] { return ReadFile(data_ + "descrip.dat").find(line) != std::string::npos; }, 1000))
            << "not stored a second after the click:\n"
            << ReadFile(data_ + "descrip.dat");
        if (then == "next") {
            // The next file shows, with its own description.
            EXPECT_EQ(frmMain->CurrentFile.FullName, next);
            EXPECT_EQ(frmMain->lblfile->GetCaption().rfind("  " + next + "  ", 0), 0u)
                << frmMain->lblfile->GetCaption();
            EXPECT_EQ(frmMain->memDescription->GetText(), TrimRight(dmTempDB->GetDescriptionText(next)));
        }
    } else if (change == "remind") {
        // The warning on the screen, as the user meets it.
        SetDialogService(nullptr);
        TdlgWarning* hint = nullptr;
        programx11::TUserScript user({{"the warning shows",
                                       [&] {
                                           hint = dynamic_cast<TdlgWarning*>(lumora_detail::ModalForm());
                                           return hint && programx11::Viewable(hint);
                                       },
                                       [&] { x11check::Click(hint->chkdontremind); }},
                                      {"the box is unticked", [&] { return !hint->chkdontremind->GetChecked(); },
                                       [&] { x11check::Click(hint->btnok); }}});
        x11check::Click(frmMain->btnShowFavDir);
        ASSERT_TRUE(RunUntil([&] { return user.Done() && Application->ModalLevel() == 0; }, 120000)) << user.Waiting();
        ASSERT_FALSE(frmMain->Settings.WarningVisible[3]);
        SaveTimerFires();
    } else {
        // A Quick Move of every photo, stopped at its moment: when a file has moved and nothing
        // has followed it yet, when the descriptions' file is about to take its name, or once it
        // is through.
        const std::string moment = change.substr(5);
        TFileOpsWindow& w = FileOpsWindow();
        const auto transferred = w.FileTransferred;
        const std::string stopAt = moment.rfind("file:", 0) == 0 ? moment.substr(5) : std::string();
        w.FileTransferred = [&](const TFileRecord& Rec, const std::string& NewName, bool Move, bool Transfer) {
            if (Rec.Name == stopAt) raise(SIGSTOP);
            return transferred(Rec, NewName, Move, Transfer);
        };
        if (moment == "stored")
            SetAtomicWriteHookForTesting([](const std::string& File) {
                if (ExtractFileName(File) == "descrip.dat") raise(SIGSTOP);
            });
        PressKeys("ctrl+a");
        ASSERT_TRUE(RunUntil([&] { return frmMain->GridControl->GetSelectedCount() == kPhotos; }));
        DoubleClickQuickMoveFolder(Sorted());
        ASSERT_TRUE(RunUntil(
            [&] { return FileExists(Sorted() + PhotoName(kPhotos - 1)) && Application->ModalLevel() == 0; }, 120000));
        ASSERT_EQ(moment, "through") << "the move went by its moment";
        SaveTimerFires();
    }
    raise(SIGSTOP);
    ADD_FAILURE() << "the run went on after it stopped";
}

}  // namespace
