// The program's start-up and closing with a private settings store, program folder and user
// folders.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app_paths.h"
#include "app/file_error_rules.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/tests/image_test_support.h"
#include "app/tests/program_test.h"
#include "catalogue/descriptions.h"
#include "catalogue/format_records.h"
#include "catalogue/list_files.h"
#include "catalogue/lm_types.h"
#include "catalogue/temp_db.h"
#include "catalogue/tests/description_oracle.h"
#include "components/ext_page_control.h"
#include "components/one_instance.h"
#include "dialogs/access_password.h"
#include "dialogs/input.h"
#include "dialogs/open_directory.h"
#include "dialogs/splash.h"
#include "dialogs/warning.h"
#include "framework/atomic_file.h"
#include "framework/comctrls.h"
#include "framework/dialog_service.h"
#include "framework/file_utils.h"
#include "framework/list_controls.h"
#include "framework/messages.h"
#include "framework/registry.h"
#include "framework/rich_edit.h"
#include "framework/std_controls.h"
#include "framework/string_list.h"
#include "framework/sysutils.h"
#include "framework/testing/other_user.h"
#include "framework/testing/tool_run.h"
#include "framework/testing/ui_test.h"
#include "framework/tests/scratch_folder.h"
#include "framework/thread.h"
#include "imaging/img_view.h"
#include "platform/tests/scoped_env.h"

namespace {

using testtools::RunTool;

class StartupTest : public ProgramTest {};

}  // namespace

TEST_F(StartupTest, AFirstRunSetsUpFoldersAndStartsInTheHomeFolder) {
    // Switched-off warnings of an older version are shown again.
    Store(WarningSettingsKey, {{"Warning_3_Visible", "False"}});
    Start();

    EXPECT_EQ(Application->GetTitle(), "Lumora");
    EXPECT_EQ(Application->GetMainForm(), frmMain);
    EXPECT_EQ(Application->GetHelpFile(), program_ + "lumora.hlp");
    EXPECT_EQ(Application->GetHintPause(), 750);
    EXPECT_EQ(Application->GetHintHidePause(), 7500);
    EXPECT_NE(dlgOpenDirectory, nullptr);
    EXPECT_NE(dmTempDB, nullptr);
    EXPECT_EQ(dlgSplash_LM, nullptr);  // freed once the settings were read

    EXPECT_TRUE(frmMain->FirstRun);
    EXPECT_FALSE(frmMain->StartupIncomplete);
    EXPECT_TRUE(frmMain->State.DisplayReady);
    EXPECT_EQ(frmMain->Settings.LastDir, home_);
    EXPECT_EQ(frmMain->GetDirTreePath(), home_);
    EXPECT_EQ(frmMain->Mode, 3);
    EXPECT_TRUE(frmMain->Settings.WarningVisible[3]);
    EXPECT_FALSE(KeyExists(WarningSettingsKey));

    // The program folder is the user's own and writable, yet the data and the caches are in the
    // user's own folders, closed to others.
    EXPECT_EQ(frmMain->GetFolder(0), program_);
    EXPECT_EQ(frmMain->GetFolder(4), data_);
    EXPECT_EQ(frmMain->GetFolder(3), cache_ + "Cache/");
    EXPECT_EQ(frmMain->GetFolder(6), data_ + "Thumbs/");
    EXPECT_EQ(frmMain->DescriptionsFile, data_ + "descrip.dat");
    EXPECT_EQ(ReadFile(data_ + "descrip.dat"), "[Descriptions]\r\n");
    for (const std::string& folder : {data_, cache_, cache_ + "Cache/", data_ + "Thumbs/"}) {
        struct stat st {};
        ASSERT_EQ(stat(folder.c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    struct stat st {};
    ASSERT_EQ(stat((data_ + "descrip.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(frmMain->cmbBookmarkFile->GetItems()->GetCount(), 1);
    EXPECT_EQ(frmMain->cmbBookmarkFile->GetItems()->Get(0), data_ + "Default.bkmk");
    EXPECT_EQ(frmMain->cmbBookmarkFile->GetItemIndex(), 0);
    EXPECT_EQ(frmMain->pgcModes->GetActivePage(), frmMain->tabFolders);
    EXPECT_FALSE(frmMain->tabDatabase->GetTabVisible());
    EXPECT_EQ(frmMain->LeftPanel->GetWidth(), 344);
    EXPECT_EQ(frmMain->pgcModes->GetHeight(), 216);

    // A click on the bookmarks tab enters bookmarks mode.
    const TRect tab = frmMain->pgcModes->TabRect(frmMain->tabBookmarks->GetTabIndex());
    uitest::Click(frmMain->pgcModes, (tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2);
    EXPECT_EQ(frmMain->Mode, 4);

    // The first idle turn releases the file list; nothing closes.
    EXPECT_TRUE(frmMain->State.BlockOperations);
    uitest::IdleTurns(1);
    EXPECT_FALSE(frmMain->State.BlockOperations);
    EXPECT_FALSE(quit_);

    Close();
    EXPECT_TRUE(quit_);
    EXPECT_EQ(Stored(MainSettingsKey, "Version"), "Lumora v5.001");
    EXPECT_EQ(Stored(MainSettingsKey, "LastDir"), home_);
    EXPECT_EQ(Stored(WarningSettingsKey, "Warning_3_Visible"), "True");
    EXPECT_TRUE(dialogs_.Requests().empty());
    // Nothing was written beside the program.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(program_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"fmt.res", "lmtips.ini"}));
}

TEST_F(StartupTest, ACleanQuitWritesTheSettingsAndTheNextStartReadsThem) {
    Start();
    frmMain->DelayTrack->SetPosition(9);
    frmMain->Settings.ConfirmClosure = true;
    frmMain->Settings.WarningVisible[7] = false;
    frmMain->Settings.ToolbarVisible[ToolbarEntryIndex("Mixer")] = false;
    frmMain->SetBounds(40, 50, 640, 480);
    frmMain->LeftPanel->SetWidth(260);
    frmMain->pgcModes->SetHeight(150);
    uitest::IdleTurns(1);

    // Asked to confirm, the user says No: the program stays and nothing is written.
    const std::string before = StoreSnapshot();
    dialogs_.Answer(mrNo);
    Close();
    EXPECT_FALSE(quit_);
    EXPECT_EQ(dialogs_.Requests().back().Text, "Are you sure you want to close Lumora?");
    EXPECT_EQ(StoreSnapshot(), before);

    dialogs_.Answer(mrYes);
    Close();
    EXPECT_TRUE(quit_);
    EXPECT_EQ(Stored(MainSettingsKey, "SlideshowDelay"), "9");
    EXPECT_EQ(Stored(MainSettingsKey, "ConfirmClosure"), "True");
    EXPECT_EQ(Stored(MainSettingsKey, "QLLeft"), "40");
    EXPECT_EQ(Stored(MainSettingsKey, "QLTop"), "50");
    EXPECT_EQ(Stored(MainSettingsKey, "QLWidth"), "640");
    EXPECT_EQ(Stored(MainSettingsKey, "QLHeight"), "480");
    EXPECT_EQ(Stored(MainSettingsKey, "LMax"), "False");
    EXPECT_EQ(Stored(MainSettingsKey, "FileGridWidth"), "260");
    EXPECT_EQ(Stored(MainSettingsKey, "FileGridTop"), "150");
    EXPECT_EQ(Stored(WarningSettingsKey, "Warning_7_Visible"), "False");
    EXPECT_EQ(Stored(ToolbarSettingsKey, "Mixer"), "False");

    Restart();
    EXPECT_FALSE(frmMain->FirstRun);
    EXPECT_EQ(frmMain->Settings.SlideshowDelay, 9);
    EXPECT_EQ(frmMain->DelayTrack->GetPosition(), 9);
    EXPECT_FALSE(frmMain->Settings.WarningVisible[7]);
    EXPECT_FALSE(frmMain->Settings.ToolbarVisible[ToolbarEntryIndex("Mixer")]);
    EXPECT_EQ(frmMain->GetLeft(), 40);
    EXPECT_EQ(frmMain->GetTop(), 50);
    EXPECT_EQ(frmMain->GetWidth(), 640);
    EXPECT_EQ(frmMain->GetHeight(), 480);
    EXPECT_EQ(frmMain->LeftPanel->GetWidth(), 260);
    EXPECT_EQ(frmMain->pgcModes->GetHeight(), 150);

    // Hints follow their setting at once.
    FreeProgramForms();
    Store(MainSettingsKey, {{"ShowHints", "false"}});
    Start();
    EXPECT_FALSE(Application->GetShowHint());
    FreeProgramForms();
    Store(MainSettingsKey, {{"ShowHints", "True"}});
    Start();
    EXPECT_TRUE(Application->GetShowHint());
}

TEST_F(StartupTest, AWindowWhoseShownPartFillsTheScreenComesBackAtItsBoundsAndPanelWidth) {
    Start();
    // The splitter beside the viewer widens the left panel, and the viewer gives the room.
    ASSERT_EQ(frmMain->Splitter3->GetLeft(), frmMain->LeftPanel->GetLeft() + frmMain->LeftPanel->GetWidth());
    const Integer panel = frmMain->LeftPanel->GetWidth(), viewer = frmMain->imgimage->GetWidth();
    uitest::MouseDown(frmMain->Splitter3, 1, 50);
    uitest::MouseMove(frmMain->Splitter3, 61, 50);
    uitest::MouseUp(frmMain->Splitter3, 61, 50);
    EXPECT_EQ(frmMain->LeftPanel->GetWidth(), panel + 60);
    EXPECT_EQ(frmMain->imgimage->GetWidth(), viewer - 60);
    EXPECT_EQ(frmMain->imgimage->GetLeft(), frmMain->Splitter3->GetLeft() + frmMain->Splitter3->GetWidth());
    // The bounds count the frame around the part the display shows, which then reaches past the
    // screen's edges.
    const Integer w = Screen->GetWidth(), h = Screen->GetHeight();
    frmMain->SetBounds(-4, -23, w + 8, h + 27);
    Close();
    ASSERT_TRUE(quit_);
    EXPECT_EQ(Stored(MainSettingsKey, "QLLeft"), "-4");
    EXPECT_EQ(Stored(MainSettingsKey, "QLWidth"), IntToStr(w + 8));
    Restart();
    EXPECT_EQ(frmMain->GetBoundsRect(), TRect(-4, -23, w + 4, h + 4));
    EXPECT_EQ(frmMain->GetWindowState(), wsNormal);
    EXPECT_EQ(frmMain->LeftPanel->GetWidth(), panel + 60);
    // A window past the frame's reach comes back at the default bounds.
    frmMain->SetBounds(-5, 0, w + 8, h);
    Close();
    Restart();
    EXPECT_EQ(frmMain->GetBoundsRect(), TRect(20, 0, 20 + w + 8, h));
}

TEST_F(StartupTest, ResetClearsEveryStoredSettingBeforeTheyAreRead) {
    struct Case {
        std::vector<std::string> args;
        const char* doReset;  // nullptr: no such value
    } cases[] = {
        {{"/RESET"}, nullptr},
        {{"/reset"}, "False"},
        {{}, "true"},
        {{}, "TRUE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("DoReset=") + c.doReset : c.args[0]);
        ClearStore();
        Store(MainSettingsKey, {{"Version", "Lumora v5.001"}, {"ConfirmClosure", "True"}, {"QLWidth", "500"},
                                {"LastDir", home_}});
        if (c.doReset) Store(MainSettingsKey, {{"DoReset", c.doReset}});
        Store(DatabaseSettingsKey, {{"Open", "1"}});
        Store(WarningSettingsKey, {{"Warning_3_Visible", "False"}});
        Start(c.args);

        EXPECT_FALSE(frmMain->Settings.ConfirmClosure);
        EXPECT_EQ(frmMain->Settings.QLWidth, 700);
        EXPECT_TRUE(frmMain->Settings.WarningVisible[3]);
        EXPECT_TRUE(frmMain->FirstRun);  // the version went with the rest
        EXPECT_FALSE(KeyExists(DatabaseSettingsKey));
        EXPECT_EQ(Stored(MainSettingsKey, "DoReset"), "False");
        EXPECT_EQ(Stored(MainSettingsKey, "ConfirmClosure"), "(missing)");
        // The switch is not a file to show: the tree stays in the first-run folder.
        EXPECT_EQ(frmMain->GetDirTreePath(), home_);
        FreeProgramForms();
    }
}

TEST_F(StartupTest, AReadOnlyProgramFolderKeepsDataAndCachesInTheUsersOwnFolders) {
    ASSERT_EQ(chmod(program_.c_str(), 0555), 0);
    Start();
    const std::string data = dir_ + "xdg/Lumora/";
    const std::string work = dir_ + "cache/Lumora/";
    const std::string temp = dir_ + "tmp/";
    EXPECT_EQ(frmMain->DataFolder, data);
    EXPECT_EQ(frmMain->WorkFolder, work);
    EXPECT_EQ(frmMain->GetFolder(0), program_);
    EXPECT_EQ(frmMain->GetFolder(2), data + "DB/");
    EXPECT_EQ(frmMain->GetFolder(3), work + "Cache/");
    EXPECT_EQ(frmMain->GetFolder(4), data);
    EXPECT_EQ(frmMain->GetFolder(6), data + "Thumbs/");
    EXPECT_EQ(frmMain->GetFolder(9), temp);
    EXPECT_EQ(frmMain->GetFolder(7), "");
    EXPECT_EQ(frmMain->CacheFolder, work + "Cache/");
    EXPECT_EQ(frmMain->PermanentThumbFolder, data + "Thumbs/");
    EXPECT_TRUE(DirectoryExists(work + "Cache/"));
    EXPECT_FALSE(DirectoryExists(temp + "Cache/"));
    EXPECT_EQ(frmMain->DescriptionsFile, data + "descrip.dat");
    EXPECT_TRUE(FileExists(data + "descrip.dat"));
    EXPECT_EQ(frmMain->cmbBookmarkFile->GetItems()->Get(0), data + "Default.bkmk");
    EXPECT_FALSE(FileExists(program_ + "descrip.dat"));
    EXPECT_FALSE(DirectoryExists(program_ + "Cache/"));
}

// What an earlier run left beside the program (run from a build folder of the user's own) moves
// to the user's own folders at the next start, byte for byte (sha256sum) and closed to others
// (stat); the lists and settings that named it follow it, and the desktop's wallpaper keeps a
// link at its old place. A list the user's folder holds already is merged with it. The files the
// program ships stay.
TEST_F(StartupTest, DataLeftBesideTheProgramMovesToTheUsersOwnFolders) {
    for (const char* tool : {"sha256sum", "stat"})
        if (RunTool(std::string("command -v ") + tool + " >/dev/null").Status != 0)
            GTEST_SKIP() << tool << " is not installed";
    auto sha = [](const std::string& Path) { return RunTool("sha256sum < '" + Path + "'").Output; };
    auto mode = [](const std::string& Path) { return RunTool("stat -c %a '" + Path + "'").Output; };
    auto make = [](const std::string& Path, const std::string& Text) {
        ASSERT_TRUE(ForceDirectories(ExtractFilePath(Path)));
        std::ofstream(Path, std::ios::binary) << Text;
        ASSERT_EQ(chmod(Path.c_str(), 0644), 0);
    };
    const std::string photo = home_ + "photo.jpg";
    make(program_ + "descrip.dat", "[Descriptions]\r\n" + photo + "=>private<\r\n");
    make(program_ + "favdir.txt", home_ + "\r\n");
    make(program_ + "dirs.lst", "/old/\r\n");
    make(data_ + "dirs.lst", "/newer/\r\n");
    make(program_ + "bkmks.lst", program_ + "Trips.bkmk\r\n" + home_ + "Elsewhere.bkmk\r\n");
    make(program_ + "Trips.bkmk", photo + "\r\n");
    make(program_ + "win.ini", "[MCI Extensions]\r\nwav=MPEGVideo\r\n");
    make(program_ + "recent.lst", "");
    ASSERT_EQ(chmod((program_ + "recent.lst").c_str(), 0444), 0);  // read-only stays read-only
    make(program_ + "Thumbs/info.txt", "permanent thumbnails\n");
    make(program_ + "Thumbs/xKEY.jpg", "a private photo's thumbnail");
    make(program_ + "Cache/~cche.idx", photo + "\n");
    make(program_ + "Cache/~x15KEYe", "a cached thumbnail");
    ASSERT_EQ(chmod((program_ + "Thumbs").c_str(), 0755), 0);
    {
        TBitmap wall;
        wall.SetPixelFormat(pf24bit);
        wall.SetSize(4, 4);
        wall.SaveToFile(program_ + "wall.bmp");
    }
    const std::vector<std::pair<std::string, std::string>> moves = {
        {program_ + "descrip.dat", data_ + "descrip.dat"},
        {program_ + "favdir.txt", data_ + "favdir.txt"},
        {program_ + "Trips.bkmk", data_ + "Trips.bkmk"},
        {program_ + "win.ini", data_ + "win.ini"},
        {program_ + "recent.lst", data_ + "recent.lst"},
        {program_ + "wall.bmp", data_ + "wall.bmp"},
        {program_ + "Thumbs/info.txt", data_ + "Thumbs/info.txt"},
        {program_ + "Thumbs/xKEY.jpg", data_ + "Thumbs/xKEY.jpg"},
        {program_ + "Cache/~cche.idx", cache_ + "Cache/~cche.idx"},
        {program_ + "Cache/~x15KEYe", cache_ + "Cache/~x15KEYe"}};
    std::vector<std::string> sums;
    for (const auto& m : moves) sums.push_back(sha(m.first));
    Store(MainSettingsKey, {{"Version", "Lumora v5.001"}, {"BackgroundImage", program_ + "wall.bmp"}});
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey("\\Control Panel\\Desktop", true));
        reg.WriteString("Wallpaper", program_ + "wall.bmp");
    }

    Start();
    for (size_t i = 0; i < moves.size(); ++i) {
        SCOPED_TRACE(moves[i].second);
        EXPECT_EQ(sha(moves[i].second), sums[i]);
        EXPECT_EQ(mode(moves[i].second), moves[i].first == program_ + "recent.lst" ? "400\n" : "600\n");
    }
    for (const std::string& folder : {data_ + "Thumbs", cache_ + "Cache"}) EXPECT_EQ(mode(folder), "700\n") << folder;
    std::vector<std::string> recent;
    ReadListFile(data_ + "dirs.lst", recent);
    EXPECT_EQ(recent, (std::vector<std::string>{"/newer/", "/old/"}));
    EXPECT_EQ(mode(data_ + "dirs.lst"), "600\n");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(program_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"fmt.res", "lmtips.ini", "wall.bmp"}));
    EXPECT_EQ(std::filesystem::read_symlink(program_ + "wall.bmp").string(), data_ + "wall.bmp");

    // The program finds them there: the description, the bookmark list, the background.
    EXPECT_EQ(ReadStoredDescription(photo), ">private<");
    std::vector<std::string> lists;
    ReadListFile(data_ + "bkmks.lst", lists);
    EXPECT_EQ(lists, (std::vector<std::string>{data_ + "Trips.bkmk", home_ + "Elsewhere.bkmk"}));
    EXPECT_EQ(frmMain->cmbBookmarkFile->GetItems()->IndexOf(data_ + "Trips.bkmk"), 0);
    EXPECT_EQ(frmMain->Settings.BackgroundImage, data_ + "wall.bmp");
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey("\\Control Panel\\Desktop", false));
    EXPECT_EQ(reg.ReadString("Wallpaper"), data_ + "wall.bmp");
    reg.CloseKey();
    reg.DeleteKey("\\Control Panel\\Desktop");
}

// Where the user's folder holds a file of the name already, nothing of either is lost or hidden:
// descriptions merge by file (Python's configparser reads both files back), lists by entry, an
// empty file yields to a full one, a copy goes, and the rest is kept under a name of its own;
// the user is told once, in the window, what went where.
TEST_F(StartupTest, DataBesideTheProgramMergesWithTheUsersOwnAndTheUserIsToldOnce) {
    auto make = [](const std::string& Path, const std::string& Text) {
        ASSERT_TRUE(ForceDirectories(ExtractFilePath(Path)));
        std::ofstream(Path, std::ios::binary) << Text;
    };
    const std::string work = cache_;
    make(program_ + "descrip.dat", "[Descriptions]\r\n/p/a.jpg=>old a<\r\n/p/b.jpg=>same<\r\n/p/c.jpg=>only old<\r\n");
    make(data_ + "descrip.dat", "[Descriptions]\r\n/p/a.jpg=>new a<\r\n/p/b.jpg=>same<\r\n/p/d.jpg=>only new<\r\n");
    make(program_ + "favdir.txt", "/fav/\r\n");
    make(data_ + "favdir.txt", "");
    make(program_ + "recent.lst", "");
    make(data_ + "recent.lst", "");
    make(program_ + "Trips.bkmk", "/p/2.jpg\r\n/p/3.jpg\r\n");
    make(data_ + "Trips.bkmk", "/p/1.jpg\r\n/p/2.jpg\r\n");
    make(program_ + "wall.bmp", "the earlier wallpaper");
    make(data_ + "wall.bmp", "the wallpaper now");
    make(program_ + "Thumbs/xSAME.jpg", "a thumbnail");
    make(data_ + "Thumbs/xSAME.jpg", "a thumbnail");
    make(program_ + "Thumbs/xOTHER.jpg", "another thumbnail");
    make(program_ + "Cache/~cche.idx", "/p/old.jpg\n");
    make(work + "Cache/~cche.idx", "/p/new.jpg\n");
    Store(MainSettingsKey, {{"Version", "Lumora v5.001"}, {"BackgroundImage", program_ + "wall.bmp"}});

    Start();
    std::map<std::string, std::string> merged = ReadWithConfigParser(data_ + "descrip.dat");
    if (merged.empty()) GTEST_SKIP() << "python3 configparser did not run";
    EXPECT_EQ(
        merged,
        (std::map<std::string, std::string>{
            {"/p/a.jpg", ">new a<"}, {"/p/b.jpg", ">same<"}, {"/p/c.jpg", ">only old<"}, {"/p/d.jpg", ">only new<"}}));
    EXPECT_EQ(ReadWithConfigParser(data_ + "descrip.earlier.dat"),
              (std::map<std::string, std::string>{{"/p/a.jpg", ">old a<"}}));
    EXPECT_EQ(ReadFile(data_ + "favdir.txt"), "/fav/\r\n");
    EXPECT_EQ(ReadFile(data_ + "recent.lst"), "");
    EXPECT_EQ(ReadFile(data_ + "Trips.bkmk"), "/p/1.jpg\r\n/p/2.jpg\r\n/p/3.jpg\r\n");
    EXPECT_EQ(ReadFile(data_ + "wall.bmp"), "the wallpaper now");
    EXPECT_EQ(ReadFile(data_ + "wall.earlier.bmp"), "the earlier wallpaper");
    EXPECT_EQ(frmMain->Settings.BackgroundImage, data_ + "wall.earlier.bmp");
    EXPECT_EQ(ReadFile(data_ + "Thumbs/xOTHER.jpg"), "another thumbnail");
    EXPECT_EQ(ReadFile(work + "Cache/~cche.idx"), "/p/new.jpg\n");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(program_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"fmt.res", "lmtips.ini"}));
    for (const char* name : {"descrip.dat", "descrip.earlier.dat", "Trips.bkmk", "wall.earlier.bmp"})
        EXPECT_EQ(RunTool("stat -c %a '" + data_ + name + "'").Output, "600\n") << name;

    // Once start-up is through, the window says what went where, once.
    dialogs_.Answer(mrOk);
    Settle();
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
    EXPECT_EQ(dialogs_.Requests()[0].DlgType, mtInformation);
    EXPECT_EQ(dialogs_.Requests()[0].Text,
              "Lumora now keeps your data in your own folders, " + data_ + " and " + work +
                  ".  What an earlier run kept beside the program, in " + program_ + ", has moved there:\n" + "\n" +
                  program_ + "Trips.bkmk was merged into " + data_ + "Trips.bkmk." + "\n" + program_ +
                  "descrip.dat was merged into " + data_ + "descrip.dat." + "\nWhat of " + program_ +
                  "descrip.dat could not be merged is kept as " + data_ +
                  "descrip.earlier.dat: 1 entry, for /p/a.jpg, which your file holds otherwise." + "\n" + program_ +
                  "favdir.txt was moved to " + data_ + "favdir.txt." + "\n" + program_ + "recent.lst was merged into " +
                  data_ + "recent.lst." + "\n" + program_ + "wall.bmp was kept as " + data_ +
                  "wall.earlier.bmp, beside the file of its name." + "\n2 files of " + program_ + "Thumbs/ moved to " +
                  data_ + "Thumbs/.");
    Settle();
    EXPECT_EQ(dialogs_.Requests().size(), 1u);
    Restart();
    Settle();
    EXPECT_EQ(dialogs_.Requests().size(), 1u);
}

// A run that died while it wrote a file where files cannot be made without a name (bindfs, some
// network mounts) left a hidden temporary file. The next start removes them from the folders it
// knows, the data folders and the folder it shows, before it writes anything there; other hidden
// files stay, also a user's of a name that only looks temporary.
TEST_F(StartupTest, TemporaryFilesOfDeadRunsGoAtTheNextStart) {
    RunOnce();
    const std::string shown = dir_ + "Photos/", thumbs = data_ + "Thumbs/";
    ASSERT_TRUE(ForceDirectories(shown));
    std::ofstream(shown + "photo.jpg") << "a photo";
    std::ofstream(shown + ".hidden") << "the user's";
    // A process that has ended, and the temporary name this one gives a file it writes.
    const pid_t dead = fork();
    ASSERT_GE(dead, 0);
    if (dead == 0) _exit(0);
    ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
    std::string temporary;
    SetNamelessFilesForTesting(false);
    SetAtomicWriteHookForTesting([&](const std::string&) {
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            if (entry.path().filename().string().rfind(".probe.~lumora-", 0) == 0)
                temporary = entry.path().filename().string();
    });
    const bool written = WriteFileAtomically(dir_ + "probe", "x");
    SetAtomicWriteHookForTesting(nullptr);
    SetNamelessFilesForTesting(true);
    ASSERT_TRUE(written);
    const std::string self = "-" + std::to_string(getpid()) + "-";
    ASSERT_NE(temporary.find(self), std::string::npos) << temporary;
    const std::string left = temporary.replace(temporary.find(self), self.size(), "-" + std::to_string(dead) + "-");
    const std::string leftovers[] = {data_ + left, thumbs + left, cache_ + "Cache/" + left, shown + left};
    for (const char* name : {".photo.jpg.tmp-Ab3xY9", ".photo.jpg.tmp-backup"}) {
        std::ofstream(shown + name) << "the user's";
        const timespec longAgo[2] = {{time(nullptr) - 86400, 0}, {time(nullptr) - 86400, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (shown + name).c_str(), longAgo, 0), 0);
    }
    const timespec longAgo[2] = {{time(nullptr) - 86400, 0}, {time(nullptr) - 86400, 0}};
    for (const std::string& file : leftovers) {
        std::ofstream(file) << "part of a file";
        ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), longAgo, 0), 0);
    }

    StartListing(ExcludeTrailingPathDelimiter(shown));
    ASSERT_EQ(frmMain->GetDirTreePath(), shown);
    for (const std::string& file : leftovers) EXPECT_FALSE(FileExists(file)) << file;
    for (const char* name : {".hidden", "photo.jpg", ".photo.jpg.tmp-Ab3xY9", ".photo.jpg.tmp-backup"})
        EXPECT_TRUE(FileExists(shown + name)) << name;
}

// Every file the program writes for its user is theirs alone, whatever the file mode mask: the
// real program, started twice in a home folder of its own (mode 0755, mask 022) with its folders
// where they are by default, leaves only files of mode 0600 in folders of 0700 in its settings,
// data and cache folders, Qt's settings among them (stat), and another user (runuser) reads none
// of them; nothing is left in the shared configuration folder. (The desktop's own databases that a
// first run registers the bookmark lists and the Send To entry with, and GStreamer's registry of
// its plugins, hold nothing of the user's and keep the modes their programs give them.)
TEST_F(StartupTest, EveryFileTheProgramWritesForItsUserIsTheirsAlone) {
    const std::string program = std::string(LUMORA_PROGRAM_DIR) + "/lumora";
    if (RunTool("command -v stat >/dev/null").Status != 0) GTEST_SKIP() << "stat is not installed";
    const std::string home = dir_ + "user", runtime = dir_ + "runtime";
    const char* source = std::getenv("LUMORA_TEST_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(ForceDirectories(home));
    ASSERT_TRUE(ForceDirectories(runtime));
    ASSERT_EQ(chmod(home.c_str(), 0755), 0);
    ASSERT_EQ(chmod(runtime.c_str(), 0700), 0);
    for (int run = 0; run < 2; ++run) {
        const testtools::TToolRun started = RunTool(
            "cd '" + home +
            "' && env -u LUMORA_REGISTRY_DIR -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME='" + home +
            "' XDG_RUNTIME_DIR='" + runtime + "' LSAN_OPTIONS=suppressions='" + source +
            "/.ci/lsan.supp' QT_QPA_PLATFORM=offscreen LUMORA_QUIT_WHEN_READY=1 sh -c \"umask 022; exec '" + program + "'\" 2>&1");
        ASSERT_EQ(started.Status, 0) << started.Output;
    }
    int files = 0;
    for (const std::string folder : {"/.config/Qorvex", "/.local/share/Lumora", "/.cache/Lumora"}) {
        ASSERT_TRUE(DirectoryExists(home + folder)) << folder;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home + folder)) {
            if (!entry.is_regular_file()) continue;
            ++files;
            const std::string file = entry.path().string();
            EXPECT_EQ(RunTool("stat -c %a '" + file + "'").Output, "600\n") << file;
            EXPECT_EQ(RunTool("stat -c %a '" + entry.path().parent_path().string() + "'").Output, "700\n") << file;
            if (otheruser::CanAskAnotherUser()) {
                EXPECT_FALSE(otheruser::CanRead(file, home)) << file;
            }
        }
    }
    EXPECT_TRUE(FileExists(home + "/.config/Qorvex/QtProject.conf"));
    EXPECT_GE(files, 5);
    for (const auto& entry : std::filesystem::directory_iterator(home + "/.config"))
        EXPECT_TRUE(entry.is_directory()) << entry.path();
    if (!otheruser::CanAskAnotherUser()) GTEST_SKIP() << otheruser::WhyNoOtherUser();
}

// A start that cannot find out whether a copy runs already runs on its own and says why, on
// standard error and in a message box (the unattended program prints it): a runtime folder open to
// others (and one in the cache folder open as well), or a socket it cannot make (a folder stands at
// its name).
TEST_F(StartupTest, AStartThatCannotMeetOtherCopiesSaysWhichFolderOrSocketAndWhy) {
    RunOnce();
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    const std::string open = dir_ + "open-runtime", cache = dir_ + "open-cache/", blocked = dir_ + "blocked-runtime";
    const std::string refused = cache + "lumora-run-" + host + "/";
    for (const std::string& folder : {open, refused, blocked + "/lumora.sock"}) ASSERT_TRUE(ForceDirectories(folder));
    ASSERT_EQ(chmod(open.c_str(), 0755), 0);
    ASSERT_EQ(chmod(refused.c_str(), 0755), 0);
    ASSERT_EQ(chmod(cache.c_str(), 0700), 0);
    ASSERT_EQ(chmod(blocked.c_str(), 0700), 0);
    const std::string alone = " This copy runs on its own, and a later start runs as another copy beside it.";
    const std::pair<std::string, std::string> cases[] = {
        {"XDG_RUNTIME_DIR='" + open + "' XDG_CACHE_HOME='" + cache + "'",
         "lumora: Lumora cannot find out whether it is running already: the folder " + refused +
             " is not yours alone, or its name is too long." + alone},
        {"XDG_RUNTIME_DIR='" + blocked + "'",
         "lumora: Lumora cannot find out whether it is running already: its socket " + blocked +
             "/lumora.sock cannot be made or reached: Address already in use." + alone},
    };
    for (const auto& [environment, told] : cases) {
        const testtools::TToolRun run = RunRealProgram("", environment);
        EXPECT_EQ(run.Status, 0) << run.Output;
        EXPECT_NE(run.Output.find(told), std::string::npos) << run.Output;
    }
}

TEST_F(StartupTest, TheAccessPasswordDecidesWhetherStartUpGoesOn) {
    RunOnce();
    Store(MainSettingsKey, {{"TwainHandle", IntToStr(calcaccesspw("Open Sesame"))}});

    struct Case {
        const char* name;
        std::vector<std::pair<Integer, std::string>> answers;  // in order; prompts carry the text typed
        bool opens;
        const char* lastMessage;  // shown before the close, or nullptr
    } cases[] = {
        {"cancelled", {{mrCancel, ""}}, false, nullptr},
        {"empty", {{mrOk, ""}}, false, nullptr},
        {"three wrong",
         {{mrOk, "open sesame"}, {mrOk, ""}, {mrOk, "Open Sesame "}, {mrOk, ""}, {mrOk, "x"}, {mrOk, ""}},
         false,
         "You failed to enter the correct password.  Lumora cannot be opened!"},
        {"right the second time", {{mrOk, "wrong"}, {mrOk, ""}, {mrOk, "Open Sesame"}}, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = StoreSnapshot();
        dialogs_.Clear();
        // The prompts and the messages after a wrong password take turns; the password is typed
        // into the prompt's masked edit.
        for (size_t i = 0; i < c.answers.size(); ++i) {
            const auto& [result, text] = c.answers[i];
            if (i % 2 == 1) {
                dialogs_.Answer(result);
                continue;
            }
            dialogs_.AnswerForm(result, [text = text](TCustomForm* Form) {
                auto* prompt = dynamic_cast<TdlgInput*>(Form);
                ASSERT_NE(prompt, nullptr);
                EXPECT_EQ(prompt->edtvalue->GetPasswordChar(), '*');
                EXPECT_TRUE(prompt->imgpassword->GetVisible());
                EXPECT_TRUE(prompt->lblpassword->GetVisible());
                uitest::TypeText(prompt->edtvalue, text);
            });
        }
        Start();
        EXPECT_EQ(dialogs_.Pending(), 0u);
        ASSERT_FALSE(dialogs_.Requests().empty());
        EXPECT_EQ(dialogs_.Requests()[0].Caption, "Password Dialog");
        if (c.answers.size() > 2) {
            EXPECT_EQ(dialogs_.Requests()[1].Text, "The password you entered was incorrect please try again!");
        }
        if (c.lastMessage) {
            EXPECT_EQ(dialogs_.Requests().back().Text, c.lastMessage);
        }
        EXPECT_EQ(frmMain->StartupIncomplete, !c.opens);
        EXPECT_EQ(frmMain->State.DisplayReady, c.opens);
        EXPECT_EQ(frmMain->State.CloseRequested, !c.opens);

        if (!c.opens) {
            // The next idle turn tells the user and ends the program; nothing is written, not
            // even when the window is closed on the way out.
            dialogs_.Answer(mrOk);
            uitest::IdleTurns(1);
            uitest::ProcessEvents();
            EXPECT_EQ(dialogs_.Requests().back().Text, "Lumora will now close.");
            EXPECT_TRUE(quit_);
            Close();
            FreeProgramForms();
            EXPECT_EQ(StoreSnapshot(), before);
        } else {
            uitest::IdleTurns(1);
            EXPECT_FALSE(quit_);
            FreeProgramForms();
        }
    }
}

TEST_F(StartupTest, StoredBrowseModesOtherThanBookmarksStartInFoldersMode) {
    RunOnce();
    for (auto [stored, mode] : {std::pair{"1", 3}, {"2", 3}, {"7", 3}, {"abc", 3}, {"3", 3}, {"4", 4}}) {
        Store(MainSettingsKey, {{"Mode", stored}});
        Start();
        EXPECT_EQ(frmMain->Mode, mode) << "stored " << stored;
        FreeProgramForms();
    }
}

TEST_F(StartupTest, ACommandLineFileIsShownAsGiven) {
    RunOnce();
    // The folder keeps the case it was given in; the file becomes the current file.
    const std::string folder = dir_ + "Photos/Summer/";
    ASSERT_TRUE(ForceDirectories(folder));
    TStringList().SaveToFile(folder + "IMG_0001.JPG");
    Start({folder + "IMG_0001.JPG"});
    EXPECT_EQ(frmMain->Mode, 3);
    EXPECT_EQ(frmMain->GetDirTreePath(), folder);
    EXPECT_EQ(frmMain->CurrentFile.FullName, folder + "IMG_0001.JPG");
    FreeProgramForms();

    // A list that cannot be read is told, and bookmarks mode is entered all the same.
    dialogs_.Answer(mrOk);
    Start({"/lists/Trips.BKMK"});
    EXPECT_EQ(
        dialogs_.Requests().back().Text,
        "An error was encoutered loading the file, /lists/Trips.BKMK.  Please ensure that it is still available!");
    EXPECT_EQ(frmMain->Mode, 4);
    EXPECT_EQ(frmMain->GetDirTreePath(), home_);
    FreeProgramForms();
}

// A file named on the command line, of whatever kind the viewer shows, is current when the
// window's first show is through and is loaded on the first idle turn after it, once the window
// is on the screen: a picture that takes long to decode never keeps the window away.
TEST_F(StartupTest, ACommandLineFileLoadsOnceTheWindowHasShown) {
    RunOnce();
    StoreFormats("*.jpg;", "*.txt;", {{"TipsOnStart", "False"}, {"GetStarted", "False"}});
    const std::string folder = dir_ + "Named/";
    ASSERT_TRUE(ForceDirectories(folder));
    imagetest::WritePattern(folder + "photo.jpg", 48, 32);
    TStringList text;
    text.Add("What the text view shows.");
    text.SaveToFile(folder + "notes.txt");
    const struct {
        const char* Name;
        std::function<bool()> Shown;
    } cases[] = {
        {"photo.jpg", [] { return frmMain->imgimage->GetVisible() && frmMain->imgimage->GetBitmap()->GetWidth() == 48; }},
        {"notes.txt", [] { return frmMain->RTFShowPanel->GetVisible() && frmMain->RTFPanel->GetTextLength() > 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Start({folder + c.Name});
        EXPECT_EQ(frmMain->CurrentFile.FullName, folder + c.Name);
        EXPECT_FALSE(c.Shown()) << "loaded while the window was set up, before it was on the screen";
        EXPECT_NE(frmMain->GetCaption(), std::string("Lumora - ") + c.Name);
        Turn();
        EXPECT_TRUE(c.Shown());
        EXPECT_EQ(frmMain->GetCaption(), std::string("Lumora - ") + c.Name);
        Settle();
        EXPECT_EQ(frmMain->CurrentFile.FullName, folder + c.Name);
        FreeProgramForms();
    }
}

// A name on the command line that names nothing is told by its full name, taken in the folder
// the program was started in, and that folder is listed rather than the last one.
TEST_F(StartupTest, AMissingCommandLineNameIsToldAndTheFolderItWouldBeInListed) {
    RunOnce();
    const std::string shell = dir_ + "Shell/";
    ASSERT_TRUE(ForceDirectories(shell + "Inner"));
    TStringList().SaveToFile(shell + "there.jpg");
    const struct {
        std::string Argument, Told, Folder;
    } cases[] = {
        {"missing.jpg", shell + "missing.jpg", shell},
        {"Inner/gone/", shell + "Inner/gone", shell + "Inner/"},
        {shell + "Nowhere/x.jpg", shell + "Nowhere/x.jpg", home_},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Argument);
        ASSERT_TRUE(SetCurrentDir(shell));
        dialogs_.Answer(mrOk);
        Start({c.Argument});
        ASSERT_FALSE(dialogs_.Requests().empty());
        EXPECT_EQ(dialogs_.Requests().back().Text, "Unable to locate file " + c.Told + ".");
        EXPECT_EQ(frmMain->Mode, 3);
        EXPECT_EQ(frmMain->GetDirTreePath(), c.Folder);
        FreeProgramForms();
        dialogs_.Clear();
    }
}

// Files later starts hand over are shown one a free idle turn, in the order they came: never from
// inside the hand-over, never under an open dialog (they wait for it to close), yet at once over
// a hint (it closes as its Close button closes it), a folder as that folder.
TEST_F(StartupTest, HandedOverFilesWaitTheirTurnAndAreEachShown) {
    TStringList warnings;
    for (const char* line : {"[Warnings]", "Warning_11_Title=Folders Mode", "Warning_11=The folder's files."})
        warnings.Add(line);
    warnings.SaveToFile(program_ + "Warning.res");
    RunOnce();
    Start();
    Settle();
    const std::string folder = dir_ + "Later/";
    ASSERT_TRUE(ForceDirectories(folder + "Inner"));
    for (const char* name : {"a.jpg", "b.jpg", "Inner/c.jpg"}) TStringList().SaveToFile(folder + name);
    TStringList().SaveToFile(dir_ + "Trips.bkmk");
    auto handOver = [](const std::vector<std::string>& Params) {
        TStringList params;
        for (const std::string& p : Params) params.Add(p);
        frmMain->OneInstance1InstanceStarted(frmMain->OneInstance1, &params);
    };
    auto shown = [] { return frmMain->CurrentFile.FullName; };
    auto turnUntil = [](const std::function<bool()>& Condition) {
        for (int i = 0; i < 20 && !Condition(); ++i) Turn();
        return Condition();
    };
    ASSERT_TRUE(frmMain->Settings.WarningVisible[11]);

    // A missing file, or none, is no hand-over; nor is a relative name, which named nothing where
    // the later start was (a name there comes absolute), whatever it names here.
    handOver({dir_ + "missing.jpg"});
    handOver({});
    ASSERT_TRUE(SetCurrentDir(folder));
    handOver({"a.jpg"});
    EXPECT_TRUE(frmMain->State.HandOvers.empty());
    handOver({folder + "a.jpg", folder + "b.jpg"});  // the first parameter only
    handOver({folder + "b.jpg"});
    EXPECT_EQ(shown(), "");
    EXPECT_TRUE(dialogs_.Requests().empty());
    ASSERT_TRUE(turnUntil([&] { return shown() == folder + "a.jpg"; }));

    // The next file comes before the folders-mode hint that was due; a file handed over while
    // that hint is open closes it, keeping what its check box says, and is shown.
    TModalResult closedWith = mrNone;
    dialogs_.AnswerForm(mrCancel, [&](TCustomForm* Form) {
        EXPECT_EQ(shown(), folder + "b.jpg");
        static_cast<TdlgWarning*>(Form)->chkdontremind->SetChecked(false);
        handOver({folder + "Inner"});
        closedWith = Form->GetModalResult();
    });
    ASSERT_TRUE(turnUntil([&] { return shown() == folder + "Inner/c.jpg"; }));
    EXPECT_EQ(closedWith, mrOk) << "the hint stayed open over the hand-over";
    EXPECT_FALSE(frmMain->Settings.WarningVisible[11]);
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
    EXPECT_EQ(dialogs_.Requests()[0].DialogName, "dlgWarning");
    Settle();
    EXPECT_EQ(frmMain->Mode, 3);
    EXPECT_EQ(frmMain->GetDirTreePath(), folder + "Inner/");
    EXPECT_EQ(shown(), folder + "Inner/c.jpg");

    // While a dialog is open the list waits, and then opens in bookmarks mode.
    frmMain->BeginDialogDisplay(false, false, false);
    handOver({dir_ + "Trips.bkmk"});
    for (int i = 0; i < 5; ++i) Turn();
    EXPECT_EQ(frmMain->Mode, 3);
    dialogs_.Answer(mrOk);  // the list is empty
    frmMain->EndDialogDisplay(false, false, false, false, false);
    Settle();
    EXPECT_EQ(frmMain->Mode, 4);
    EXPECT_EQ(frmMain->pgcModes->GetActivePage(), frmMain->tabBookmarks);
    EXPECT_EQ(dialogs_.Requests().back().Text, "There are no files to display.");
}

// A hand-over is shown at once, whatever the window does on its own: a large text being read
// gives way (its load is abandoned, not waited for). The question whether to save the changed
// file shown is asked once, and its Cancel cancels the hand-over: the file stays, changed, in the
// folder listed.
TEST_F(StartupTest, AHandOverStopsALongLoadAndCancelAtItsSaveQuestionStopsIt) {
    RunOnce();
    Start();
    Settle();
    frmMain->Settings.WarningVisible[11] = false;
    const std::string folder = dir_ + "Long/", other = dir_ + "Other/";
    ASSERT_TRUE(ForceDirectories(folder));
    ASSERT_TRUE(ForceDirectories(other));
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs20 ";
    for (int i = 0; rtf.size() < 3000000; ++i) rtf += "word " + std::to_string(i) + (i % 9 ? " \\b b\\b0 " : "\\par\n");
    std::ofstream(folder + "large.rtf", std::ios::binary) << rtf + "}";
    for (const std::string& name : {folder + "a.jpg", other + "b.jpg", other + "c.jpg"}) TStringList().SaveToFile(name);
    auto handOver = [](const std::string& Name) {
        TStringList params;
        params.Add(Name);
        frmMain->OneInstance1InstanceStarted(frmMain->OneInstance1, &params);
    };
    auto turnUntil = [](const std::function<bool()>& Condition) {
        for (int i = 0; i < 20 && !Condition(); ++i) Turn();
        return Condition();
    };
    frmMain->DirTree->SetPath(ExcludeTrailingPathDelimiter(folder));
    frmMain->DirTreeClick(frmMain->DirTree);
    Turn();
    Settle();

    // The hand-over comes while the text is read: the load stops there, the view left as it was.
    frmMain->LoadFile(folder + "a.jpg", lhDirect);
    Settle();
    frmMain->RTFPanel->Clear();
    frmMain->SetFileChanged(false);
    bool loading = false;
    std::thread([&] {
        TThread::Queue(nullptr, [&] {
            loading = frmMain->State.FileLoading;
            handOver(other + "b.jpg");
        });
    }).join();
    frmMain->LoadFile(folder + "large.rtf", lhDirect);
    EXPECT_TRUE(loading) << "the hand-over came only once the text was loaded";
    EXPECT_EQ(frmMain->RTFPanel->GetTextLength(), 0) << "the text was read to its end first";
    ASSERT_TRUE(turnUntil([&] { return frmMain->CurrentFile.FullName == other + "b.jpg"; }));
    Settle();
    EXPECT_TRUE(dialogs_.Requests().empty());

    // A hand-over that would leave a changed picture: Cancel keeps everything as it was.
    frmMain->SetFileChanged(true);
    const std::string question = "The image, " + other + "b.jpg has changed.  Do you want to save your changes?";
    dialogs_.Answer(mrCancel);
    handOver(folder + "a.jpg");
    turnUntil([] { return frmMain->State.HandOvers.empty(); });
    Settle();
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
    EXPECT_EQ(dialogs_.Requests()[0].Text, question);
    EXPECT_EQ(frmMain->CurrentFile.FullName, other + "b.jpg");
    EXPECT_TRUE(frmMain->CurrentFile.FileHasChanged);
    EXPECT_EQ(frmMain->GetDirTreePath(), other);
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"b.jpg", "c.jpg"}));

    // No: the file handed over is shown, asked once.
    dialogs_.Answer(mrNo);
    handOver(folder + "a.jpg");
    ASSERT_TRUE(turnUntil([&] { return frmMain->CurrentFile.FullName == folder + "a.jpg"; }));
    Settle();
    EXPECT_EQ(dialogs_.Requests().size(), 2u);
    EXPECT_EQ(frmMain->GetDirTreePath(), folder);
}

// A file handed over that another program made in the folder shown after it was listed is shown
// (the folder is listed again), with the keyboard in the list; one the list leaves out (a hidden
// file) is named in a warning.
TEST_F(StartupTest, AHandedOverFileMadeAfterTheListingIsShownAndOneTheListLeavesOutIsNamed) {
    RunOnce();
    Start();
    Settle();
    frmMain->Settings.WarningVisible[11] = false;
    const std::string folder = dir_ + "Shown/";
    ASSERT_TRUE(ForceDirectories(folder));
    for (const char* name : {"a.jpg", "b.jpg"}) TStringList().SaveToFile(folder + name);
    auto handOver = [](const std::string& Name) {
        TStringList params;
        params.Add(Name);
        frmMain->OneInstance1InstanceStarted(frmMain->OneInstance1, &params);
        for (int i = 0; i < 20 && !frmMain->State.HandOvers.empty(); ++i) Turn();
        Settle();
    };
    handOver(folder + "a.jpg");
    ASSERT_EQ(frmMain->CurrentFile.FullName, folder + "a.jpg");
    for (const char* name : {"c.jpg", ".hidden.jpg"}) TStringList().SaveToFile(folder + name);
    handOver(folder + "c.jpg");
    EXPECT_EQ(frmMain->CurrentFile.FullName, folder + "c.jpg");
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(frmMain->GetActiveControl(), frmMain->FileGrid);
    EXPECT_TRUE(dialogs_.Requests().empty());
    dialogs_.Answer(mrOk);
    handOver(folder + ".hidden.jpg");
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
    EXPECT_EQ(dialogs_.Requests()[0].Text, NotShownText(folder + ".hidden.jpg", false));
}

TEST_F(StartupTest, TheMenuComesBackWhenItAndTheMainToolbarWereHidden) {
    RunOnce();
    Store(ToolbarSettingsKey, {{"Menu", "False"}, {"Main", "False"}, {"Mixer", "False"}});
    Start();
    EXPECT_TRUE(frmMain->Settings.ToolbarVisible[ToolbarEntryIndex("Menu")]);
    EXPECT_FALSE(frmMain->Settings.ToolbarVisible[ToolbarEntryIndex("Main")]);
    EXPECT_FALSE(frmMain->Settings.ToolbarVisible[ToolbarEntryIndex("Mixer")]);
    FreeProgramForms();

    Store(ToolbarSettingsKey, {{"Menu", "False"}, {"Main", "True"}});
    Start();
    EXPECT_FALSE(frmMain->Settings.ToolbarVisible[ToolbarEntryIndex("Menu")]);
}

TEST_F(StartupTest, UnreadableFormatRecordsAreRebuiltWhenTheUserAgrees) {
    RunOnce();
    Store(MainSettingsKey, {{"SoundFormat", "not a record"}});
    for (Integer answer : {mrYes, mrNo}) {
        std::vector<bool> resets;
        dialogs_.Answer(answer);
        CreateProgramForms();
        frmMain->FormatRecordHooks.Valid = [](TFormatRecordKind, const std::string& Text) {
            return Text != "not a record";
        };
        frmMain->FormatRecordHooks.ResetToDefaults = [&](bool Ask) { resets.push_back(Ask); };
        frmMain->Show();
        uitest::ProcessEvents();
        EXPECT_EQ(dialogs_.Requests().back().Text,
                  "An error was encountered whilst reading your format support information!  Would you like to "
                  "rebuild your format list?");
        EXPECT_EQ(resets, answer == mrYes ? std::vector<bool>{false} : std::vector<bool>{});
        FreeProgramForms();
    }

    // A first run rebuilds them without asking, associations included.
    dialogs_.Clear();
    Store(MainSettingsKey, {{"Version", "Lumora v4.000"}});
    std::vector<bool> resets;
    CreateProgramForms();
    frmMain->FormatRecordHooks.Valid = [](TFormatRecordKind, const std::string& Text) {
        return Text != "not a record";
    };
    frmMain->FormatRecordHooks.ResetToDefaults = [&](bool Ask) { resets.push_back(Ask); };
    frmMain->Show();
    uitest::ProcessEvents();
    EXPECT_TRUE(dialogs_.Requests().empty());
    EXPECT_EQ(resets, std::vector<bool>{true});
}

TEST_F(StartupTest, AFirstRunBuildsTheFormatRecordsFromTheKnownFormatListAndStoresThem) {
    FormatRecords().fill(TFormatRecord{"*.stale;", 1, 1, "", 0});
    Start();
    EXPECT_TRUE(dialogs_.Requests().empty());
    const TFormatRecords& r = FormatRecords();
    EXPECT_EQ(r[lmImage].Extensions.rfind("*.jpg;*.jpeg;*.jpe;*.png;", 0), 0u) << r[lmImage].Extensions;
    EXPECT_EQ(r[lmSound].DoubleClickAction, 3);
    EXPECT_EQ(r[lmOther], (TFormatRecord{"", 0, 1, "", -1}));
    EXPECT_EQ(getlmtype("/x/a.TIFF"), lmImage);
    EXPECT_EQ(getlmtype("/x/main.c"), lmnone);
    const TFormatRecords built = r;
    Close();
    EXPECT_EQ(Stored(MainSettingsKey, "ImageFormat"), FormatRecordToStr(built[lmImage]));
    FreeProgramForms();

    // A record the user changed comes back as it was, an editor holding "#" included.
    FormatRecords()[lmText].Editor = "/opt/my#editor";
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(MainSettingsKey, false));
        WriteFormatRecordSettings(reg);
    }
    FormatRecords().fill(TFormatRecord{});
    Start();
    EXPECT_EQ(FormatRecords()[lmText].Editor, "/opt/my#editor");
    EXPECT_EQ(FormatRecords()[lmImage], built[lmImage]);
    FreeProgramForms();

    // A stored record that does not parse: agreeing to the question rebuilds all seven.
    Store(MainSettingsKey, {{"VideoFormat", "*.avi;#3#four#0#"}});
    dialogs_.Answer(mrYes);
    Start();
    EXPECT_EQ(dialogs_.Requests().back().Text,
              "An error was encountered whilst reading your format support information!  Would you like to "
              "rebuild your format list?");
    EXPECT_EQ(FormatRecords(), built);
}

TEST_F(StartupTest, ResetViewSettingsAsksFirst) {
    Start();
    frmMain->Settings.ToolbarVisible.fill(false);
    frmMain->LeftPanel->SetWidth(120);
    frmMain->pgcModes->SetHeight(90);
    frmMain->SetBounds(10, 10, 240, 150);
    dialogs_.Answer(mrNo);
    frmMain->actResetAllExecute(frmMain);
    EXPECT_EQ(frmMain->LeftPanel->GetWidth(), 120);
    dialogs_.Answer(mrYes);
    frmMain->actResetAllExecute(frmMain);
    EXPECT_EQ(dialogs_.Requests().back().Text, "Are you sure you want to reset all your view settings?");
    EXPECT_EQ(frmMain->LeftPanel->GetWidth(), 344);
    EXPECT_EQ(frmMain->pgcModes->GetHeight(), 216);
    for (bool visible : frmMain->Settings.ToolbarVisible) EXPECT_TRUE(visible);
    EXPECT_EQ(frmMain->GetWidth(), 624);
    EXPECT_EQ(frmMain->GetHeight(), 460);
}

TEST(AccessPassword, HashOfTheTypedText) {
    EXPECT_EQ(calcaccesspw(""), 9);  // the digits 0, 0 and 9
    EXPECT_NE(calcaccesspw(""), NoAccessPassword);
    EXPECT_EQ(calcaccesspw("abc"), 311789);  // 97*3 + 98*4 + 99*5 = 1178
    EXPECT_NE(calcaccesspw("abc"), calcaccesspw("ABC"));
    EXPECT_NE(calcaccesspw("abc"), calcaccesspw("acb"));
    EXPECT_NE(calcaccesspw("abc"), calcaccesspw("abc "));
    // Too long a hash text does not fit in 32 bits: 0, which never matches a set password.
    EXPECT_EQ(calcaccesspw(std::string(5000, 'z')), 0);
    EXPECT_TRUE(checkaccesspw("abc", 311789));
    EXPECT_FALSE(checkaccesspw("abd", 311789));
}

TEST(Balance, PanAndVolumeFromTheTwoChannelsAndBack) {
    Integer pan = 0, volume = 0, left = 0, right = 0;
    EXPECT_TRUE(LeftRightToPanVolume(60, 30, 100, pan, volume));
    EXPECT_EQ(volume, 60);
    EXPECT_EQ(pan, -50);
    EXPECT_TRUE(LeftRightToPanVolume(30, 60, 100, pan, volume));
    EXPECT_EQ(pan, 50);
    EXPECT_FALSE(LeftRightToPanVolume(0, 0, 100, pan, volume));
    EXPECT_EQ(pan, 0);
    PanVolumeToLeftRight(50, 60, 100, left, right);
    EXPECT_EQ(left, 30);
    EXPECT_EQ(right, 60);
    PanVolumeToLeftRight(-50, 60, 100, left, right);
    EXPECT_EQ(left, 60);
    EXPECT_EQ(right, 30);
    // Full-scale channels of a 16-bit mixer do not overflow.
    EXPECT_TRUE(LeftRightToPanVolume(65535, 1, 32767, pan, volume));
    EXPECT_EQ(pan, -32766);
}

TEST_F(StartupTest, TheDataModuleListsWithTheMainWindowsModeAndSettings) {
    Start();
    const TTempDBHooks& hooks = dmTempDB->Hooks;
    ASSERT_TRUE(hooks.BrowseMode && hooks.IgnoreFileType && hooks.ShowHiddenFiles && hooks.ShowSystemFiles);
    EXPECT_EQ(hooks.BrowseMode(), frmMain->Mode);
    struct Case {
        const char* Name;
        bool ShowShortcuts, ShowTHBFiles, Ignored;
    };
    for (const Case& c : {Case{"a.lnk", false, false, true}, Case{"A.LNK", true, false, false},
                          Case{"x_thb.jpg", false, false, true}, Case{"x_THB.jpg", false, true, false},
                          Case{"x_THBjpg", false, false, false}, Case{"lnk.jpg", false, false, false}}) {
        frmMain->Settings.ShowShortcuts = c.ShowShortcuts;
        frmMain->Settings.ShowTHBFiles = c.ShowTHBFiles;
        EXPECT_EQ(frmMain->IgnoreFileType(c.Name), c.Ignored) << c.Name;
        EXPECT_EQ(hooks.IgnoreFileType(UpperCase(c.Name)), c.Ignored) << c.Name;
    }
    frmMain->Settings.ShowHiddenFiles = true;
    EXPECT_TRUE(hooks.ShowHiddenFiles());
}
