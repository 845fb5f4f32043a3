#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "app/app_paths.h"
#include "components/browse_folder.h"
#include "components/shell_tree.h"
#include "framework/dialog_service.h"
#include "framework/file_utils.h"
#include "framework/ini_file.h"
#include "framework/string_list.h"
#include "framework/testing/child_run.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"
#include "framework/tests/scratch_folder.h"
#include "platform/tests/scoped_env.h"

namespace {

const std::string kProgram = "/opt/lumora/";

std::string Fix(const std::string& Path, bool AddSlash, std::string Drive = "/media/cdrom") {
    return FixPath(Path, AddSlash, kProgram, Drive);
}

std::vector<std::string> Lines(const TStringList& L) {
    std::vector<std::string> v;
    for (int i = 0; i < L.GetCount(); ++i) v.push_back(L.Get(i));
    return v;
}

}  // namespace

TEST(Paths, FixPathTrimsExpandsAndSetsTheTrailingSeparator) {
    struct Case {
        const char* path;
        bool addSlash;
        const char* expected;
    } cases[] = {
        {"  /tmp/Temp \t", true, "/tmp/Temp/"},
        {"/tmp/Temp/", false, "/tmp/Temp"},
        {"/tmp/Temp/", true, "/tmp/Temp/"},
        {"C:\\Temp/", true, "C:\\Temp/"},  // a stored Windows path ending in "/" stays
        {"C:\\Temp\\", false, "C:\\Temp"},
        {"/", false, "/"},                 // the root stays the root
        {"/", true, "/"},
        {"   ", true, ""},
        {"", false, ""},
        {"$/Help", true, "/opt/lumora/Help/"},
        {"$Help", true, "/opt/lumoraHelp/"},  // the two names run together
        {"$", true, "/opt/lumora/"},
        {"%/Photos", true, "/media/cdrom/Photos/"},
        {"!Holiday disc!%/Photos", true, "/media/cdrom/Photos/"},  // info part first, then "%"
        {"!Label!$/Help/", false, "/opt/lumora/Help"},
        {"photos", true, "photos/"},
    };
    for (const Case& c : cases) EXPECT_EQ(Fix(c.path, c.addSlash), c.expected) << '"' << c.path << '"';

    // A "!" path that cannot be split is reported and used whole.
    TScriptedDialogs dialogs;
    dialogs.Answer(mrOk);
    EXPECT_EQ(Fix("!no second mark", true), "!no second mark/");
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].Text, "Dir Error");
}

TEST(Paths, PathInfoSplitsMarkedPaths) {
    EXPECT_EQ(GetPathInfo("!Disc 1!/photos/", true), "Disc 1");
    EXPECT_EQ(GetPathInfo("!Disc 1!/photos/", false), "/photos/");
    EXPECT_EQ(GetPathInfo("/photos/", true), "");
    EXPECT_EQ(GetPathInfo("/photos/", false), "/photos/");
    EXPECT_EQ(GetPathInfo("!!x", true), "");
    EXPECT_EQ(GetPathInfo("!!x", false), "x");
}

TEST(Paths, RemovableMediaPathsTakeTheStoredLocation) {
    // A Windows-style drive: its trailing separator leaves the setting, and the colon is not
    // doubled.
    std::string drive = "E:\\";
    EXPECT_EQ(ExpandRemovablePath("%:\\Pics\\a.jpg", drive), "E:\\Pics\\a.jpg");
    EXPECT_EQ(drive, "E:");
    drive = "/media/usb/";
    EXPECT_EQ(ExpandRemovablePath("%/Pics/a.jpg", drive), "/media/usb/Pics/a.jpg");
    EXPECT_EQ(drive, "/media/usb");
    EXPECT_EQ(ExpandRemovablePath("/home/a.jpg", drive), "/home/a.jpg");
}

TEST(Paths, AnUnknownRemovableLocationIsChosenWithTheFolderChooserOrCancelled) {
    TScriptedDialogs dialogs;
    const std::string mount = ExpandFileName("mount-" + std::to_string(getpid()));
    ASSERT_TRUE(ForceDirectories(mount));
    // Told, then the folder where the medium is mounted is chosen.
    dialogs.Answer(mrOk).AnswerForm(mrOk, [&](TCustomForm* Form) {
        auto* browse = dynamic_cast<TBrowseFolderForm*>(Form);
        ASSERT_NE(browse, nullptr);
        EXPECT_NE(browse->lblTitle->GetCaption().find("where the CD-ROM (or removable device) is mounted"),
                  std::string::npos);
        browse->FolderTree->SetPath(mount);
    });
    std::string drive;
    EXPECT_EQ(ExpandRemovablePath("%/Pics/a.jpg", drive), mount + "/Pics/a.jpg");
    EXPECT_EQ(drive, mount);
    ASSERT_EQ(dialogs.Requests().size(), 2u);
    EXPECT_EQ(dialogs.Requests()[0].Kind, dkMessage);
    EXPECT_EQ(dialogs.Requests()[0].HelpContext, 79);
    EXPECT_EQ(dialogs.Requests()[0].Text,
              "This file is stored with a relative path and is located on a CD-ROM or removable device.  You will "
              "need to choose the folder where this CD-ROM or removable device is mounted.  Press F1 for help.");
    EXPECT_EQ(dialogs.Requests()[1].Kind, dkForm);

    // Cancelling gives up: no path and no setting (the question is not asked forever).
    dialogs.Clear();
    dialogs.Answer(mrOk).AnswerForm(mrCancel);
    drive.clear();
    EXPECT_EQ(ExpandRemovablePath("%/Pics/a.jpg", drive), "");
    EXPECT_EQ(drive, "");
    EXPECT_EQ(dialogs.Pending(), 0u);
    dialogs.Answer(mrOk).AnswerForm(mrCancel);
    EXPECT_EQ(Fix("%/Pics", true, ""), "");
    RemoveDir(mount);
}

TEST(Paths, SmallHelpers) {
    TStringList list;
    struct SplitCase {
        const char* text;
        const char* delimiter;
        std::vector<std::string> expected;
    } splits[] = {
        {";;", ";", {"", ""}},
        {"", ";", {}},
        {";", ";", {}},
        {"a;b", ";", {"a", "b"}},
        {"a;b;", ";", {"a", "b"}},
        {"a, b, ", ", ", {"a", "b"}},
        {";a", ";", {"", "a"}},
    };
    for (const SplitCase& c : splits) {
        list.Add("left over");
        StrToStringlist(&list, c.text, c.delimiter);
        EXPECT_EQ(Lines(list), c.expected) << '"' << c.text << '"';
    }

    list.Clear();
    EXPECT_EQ(GetPLuralText(&list), " these 0 files");
    list.Add("/");
    EXPECT_EQ(GetPLuralText(&list), " the directory, /");
    list.Put(0, "/no/such/file.jpg");
    EXPECT_EQ(GetPLuralText(&list), " the file, /no/such/file.jpg");
    list.Add("b");
    list.Add("c");
    EXPECT_EQ(GetPLuralText(&list), " these 3 files");

    EXPECT_EQ(GetScreenSize(100, 120), 125);
    EXPECT_EQ(GetScreenSize(100, 96), 100);
    EXPECT_EQ(GetScreenSize(10, 144), 15);
    EXPECT_EQ(GetScreenSize(3, 120), 4);  // 3.75

    const TColor colours[] = {0xC0C0C0, 0xFFFFFF, 0x808080, 0xC0C0C0, 0x00FFFF, 0x808000, 0x008000,
                              0x0000FF, 0x800080, 0x800000, 0x000080, 0xFF0000, 0xFF00FF, 0xC0C0C0};
    for (int code = 0; code < 14; ++code) EXPECT_EQ(Colourcodetocolour(static_cast<Byte>(code)), colours[code]) << code;
    EXPECT_EQ(Colourcodetocolour(255), 0xC0C0C0);
}

class FoldersTest : public ScratchFolderTest {};

TEST_F(FoldersTest, DataAndWorkFoldersAreTheUsersOwnFoldersWhereverTheProgramRuns) {
    ScopedEnv data("XDG_DATA_HOME", dir_ + "data");
    ScopedEnv cache("XDG_CACHE_HOME", dir_ + "cache");
    ScopedEnv tmp("TMPDIR", dir_ + "tmp");
    ASSERT_TRUE(ForceDirectories(dir_ + "tmp"));
    // One made before with the usual modes is closed to others too.
    ASSERT_TRUE(ForceDirectories(dir_ + "cache/Lumora"));
    ASSERT_EQ(chmod((dir_ + "cache/Lumora").c_str(), 0755), 0);
    TAppFolders f = ChooseAppFolders();
    EXPECT_EQ(f.DataFolder, dir_ + "data/Lumora/");
    EXPECT_EQ(f.WorkFolder, dir_ + "cache/Lumora/");
    for (const std::string& folder : {f.DataFolder, f.WorkFolder}) {
        struct stat st {};
        ASSERT_EQ(stat(folder.c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }

    EXPECT_EQ(f.DataFolderError, 0);
    EXPECT_EQ(DataFolderProblemText(f), "");

    // A work folder that cannot be made, or a link planted under its name: the process's own
    // temporary folder, never the shared one. So for a data folder whose name is a link, and the
    // user is told which folder and why.
    TStringList file;
    file.SaveToFile(dir_ + "a file");
    ASSERT_TRUE(ForceDirectories(dir_ + "elsewhere"));
    ASSERT_TRUE(ForceDirectories(dir_ + "links"));
    ASSERT_EQ(symlink((dir_ + "elsewhere").c_str(), (dir_ + "links/Lumora").c_str()), 0);
    {
        ScopedEnv blocked("XDG_CACHE_HOME", dir_ + "a file");
        ScopedEnv linked("XDG_DATA_HOME", dir_ + "links");
        f = ChooseAppFolders();
        EXPECT_EQ(f.WorkFolder.rfind(dir_ + "tmp/lumora-", 0), 0u) << f.WorkFolder;
        EXPECT_EQ(f.DataFolder, f.WorkFolder);
        EXPECT_NE(f.DataFolder, GetTempPath());
        EXPECT_EQ(f.UnusableDataFolder, dir_ + "links/Lumora/");
        EXPECT_EQ(DataFolderProblemText(f), "Lumora cannot use its data folder, " + dir_ +
                                                "links/Lumora/.  Too many levels of symbolic links.\n\nDescriptions, "
                                                "bookmark lists and folder lists cannot be saved until the folder can "
                                                "be made and written.");
    }
    // A data folder that cannot be made stays the data folder, nothing kept in a temporary one
    // removed at exit: every save into it fails, saying why.
    ScopedEnv blocked("XDG_DATA_HOME", dir_ + "a file");
    f = ChooseAppFolders();
    EXPECT_EQ(f.DataFolder, dir_ + "a file/Lumora/");
    EXPECT_EQ(f.UnusableDataFolder, f.DataFolder);
    EXPECT_EQ(f.DataFolderError, ENOTDIR);
}

// The descriptions of an earlier run beside the program merge with the user's own whatever their
// names hold (a raw "%", a tab, a needless escape, a NUL byte), each read back from the disk, and
// the earlier file goes only then. An earlier file with lines no read shows (a note before the
// first section, a second line of a name, a second section of the name) is kept whole beside the
// user's file as well, and the message says so; a thumbnail kept under another name is said to be
// one that is not shown.
TEST_F(FoldersTest, TheUpgradeMergeCarriesEveryDescriptionOrKeepsTheEarlierFileWhole) {
    const std::string program = dir_ + "program/";
    const TAppFolders folders{dir_ + "data/", dir_ + "work/", "", 0};
    for (const std::string& f : {program, folders.DataFolder, folders.WorkFolder}) ASSERT_TRUE(ForceDirectories(f));
    ASSERT_EQ(chmod(program.c_str(), 0700), 0);
    auto make = [](const std::string& Path, const std::string& Text) {
        FILE* f = std::fopen(Path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(Text.data(), 1, Text.size(), f);
        std::fclose(f);
    };
    auto read = [](const std::string& Path) {
        std::string text;
        if (FILE* f = std::fopen(Path.c_str(), "rb")) {
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
            std::fclose(f);
        }
        return text;
    };
    const std::string nul = std::string("/p/nul") + '\0' + "x.jpg";
    make(program + "descrip.dat",
         "[Descriptions]\r\n/p/100%.jpg=>hundred<\r\n/p/tab\tname.jpg=>tab<\r\n"
         "%/p/x%41.jpg=>needless<\r\n" +
             nul + "=>nul<\r\n/p/same.jpg=>old<\r\n");
    make(folders.DataFolder + "descrip.dat", "[Descriptions]\r\n/p/mine.jpg=>mine<\r\n/p/same.jpg=>new<\r\n");
    for (const std::string& f : {program + "Thumbs/", folders.DataFolder + "Thumbs/"}) ASSERT_TRUE(ForceDirectories(f));
    make(program + "Thumbs/xOTHER.jpg", "the earlier thumbnail");
    make(folders.DataFolder + "Thumbs/xOTHER.jpg", "the thumbnail now");
    TDataFolderMove move = MoveDataFromProgramFolder(program, folders);
    EXPECT_FALSE(FileExists(program + "descrip.dat"));
    {
        TIniFile merged(folders.DataFolder + "descrip.dat", iknExact),
            aside(folders.DataFolder + "descrip.earlier.dat", iknExact);
        merged.DiscardChanges();
        aside.DiscardChanges();
        const std::pair<std::string, std::string> expected[] = {
            {"/p/100%.jpg", ">hundred<"}, {"/p/tab\tname.jpg", ">tab<"}, {"/p/xA.jpg", ">needless<"}, {nul, ">nul<"},
            {"/p/mine.jpg", ">mine<"},    {"/p/same.jpg", ">new<"}};
        for (const auto& [name, value] : expected)
            EXPECT_EQ(merged.ReadString("Descriptions", name, "lost"), value) << name;
        TStringList keys;
        merged.ReadSection("Descriptions", &keys);
        EXPECT_EQ(keys.GetCount(), 6);
        EXPECT_EQ(aside.ReadString("Descriptions", "/p/same.jpg", "lost"), ">old<");
    }
    ASSERT_EQ(move.Entries.size(), 3u);
    EXPECT_EQ(move.Entries[0].Way, TDataFolderMove::TEntry::Merged);
    EXPECT_EQ(move.Entries[1].Way, TDataFolderMove::TEntry::Remainder);
    EXPECT_NE(DataFolderMoveText(move, program, folders)
                  .find("What of " + program + "descrip.dat could not be merged is kept as " + folders.DataFolder +
                        "descrip.earlier.dat: 1 entry, for /p/same.jpg, which your file holds otherwise."),
              std::string::npos)
        << DataFolderMoveText(move, program, folders);
    EXPECT_NE(DataFolderMoveText(move, program, folders)
                  .find(program + "Thumbs/xOTHER.jpg was kept as " + folders.DataFolder +
                        "Thumbs/xOTHER.earlier.jpg, beside the thumbnail of its name, which is the one shown; the one "
                        "kept is not shown."),
              std::string::npos)
        << DataFolderMoveText(move, program, folders);

    const std::string mine = "[Descriptions]\r\n/p/mine.jpg=>mine<\r\n";
    // Each with the lines of it that cannot be read as entries. A raw CR inside a line of a file
    // of CR LF lines cuts it in two pieces, neither of which is merged as an entry.
    const std::pair<std::string, int> hidden[] = {
        {"; a note\r\n[Descriptions]\r\n/p/a.jpg=>a<\r\n", 1},
        {"[Descriptions]\r\n/p/a.jpg=>a<\r\n/p/a.jpg=>a second<\r\n", 1},
        {"[Descriptions]\r\n/p/a.jpg=>a<\r\n[descriptions]\r\n/p/b.jpg=>b<\r\n", 2},
        {"[Descriptions]\r\n/p/a.jpg=>a<\r\n[Descriptions]\r\n/p/b.jpg=>b<\r\n", 2},
        {"[Descriptions]\r\n/p/xA.jpg=>a<\r\n%/p/x%41.jpg=>escaped<\r\n", 1},
        {"[Descriptions]\r\n/p/a.jpg=>a<\r\n/p/raw\rcr.jpg=>raw cr<\r\n/p/v.jpg=>one\rtwo<\r\n", 4},
        {"[Descriptions]\n/p/a.jpg=>a<\n/p/raw\rcr.jpg=>raw cr<\n", 2},
    };
    for (const auto& [earlier, unread] : hidden) {
        SCOPED_TRACE(earlier);
        for (const char* name : {"descrip.dat", "descrip.earlier.dat"}) DeleteFile(folders.DataFolder + name);
        make(program + "descrip.dat", earlier);
        make(folders.DataFolder + "descrip.dat", mine);
        move = MoveDataFromProgramFolder(program, folders);
        EXPECT_FALSE(FileExists(program + "descrip.dat"));
        EXPECT_EQ(read(folders.DataFolder + "descrip.earlier.dat"), earlier);
        TIniFile merged(folders.DataFolder + "descrip.dat", iknExact);
        merged.DiscardChanges();
        EXPECT_EQ(merged.ReadString("Descriptions", "/p/mine.jpg", "lost"), ">mine<");
        EXPECT_NE(merged.ReadString("Descriptions", earlier.find("xA") != std::string::npos ? "/p/xA.jpg" : "/p/a.jpg",
                                    "lost"),
                  "lost");
        EXPECT_NE(DataFolderMoveText(move, program, folders)
                      .find("Not all of " + program + "descrip.dat could be merged, so all of it is also kept as " +
                            folders.DataFolder + "descrip.earlier.dat: " + std::to_string(unread) +
                            (unread == 1 ? " line" : " lines") + " of it could not be read as entries."),
                  std::string::npos)
            << DataFolderMoveText(move, program, folders);
        // Nothing of a cut line reaches the user's file.
        TStringList keys;
        merged.ReadSection("Descriptions", &keys);
        for (int i = 0; i < keys.GetCount(); ++i) {
            const std::string key = keys.Get(i);
            EXPECT_TRUE(key == "/p/mine.jpg" || key == "/p/a.jpg" || key == "/p/b.jpg" || key == "/p/xA.jpg") << key;
        }
    }
}

TEST_F(FoldersTest, OldFilesLeaveTheListOnceDeleted) {
    TStringList keep;
    keep.SaveToFile(dir_ + "a.tmp");
    keep.SaveToFile(dir_ + "b.tmp");
    ASSERT_EQ(chmod((dir_ + "b.tmp").c_str(), 0444), 0);  // a read-only file is not deleted
    TStringList list;
    list.Add(dir_ + "a.tmp");
    list.Add(dir_ + "b.tmp");
    list.Add(dir_ + "gone.tmp");
    DeleteOldFiles(&list);
    EXPECT_FALSE(FileExists(dir_ + "a.tmp"));
    EXPECT_EQ(Lines(list), std::vector<std::string>{dir_ + "b.tmp"});
    ASSERT_EQ(chmod((dir_ + "b.tmp").c_str(), 0644), 0);
    DeleteOldFiles(&list);
    EXPECT_EQ(list.GetCount(), 0);
}

// The names the moves of an earlier run's files make and remove reach the disk: strace, the
// witness from outside, sees every folder a file was renamed in or out of (or a folder removed
// from) flushed after that. The test program runs again under strace for the move
// (FoldersUnderStrace).
constexpr const char* kStracedMove = "LUMORA_STRACED_DATA_MOVE";

TEST_F(FoldersTest, EveryFolderAMoveRenamedInIsFlushedAfterTheRename) {
    if (testtools::RunTool("command -v strace").Status != 0) GTEST_SKIP() << "strace is needed";
    const std::string program = dir_ + "program/";
    for (const std::string& f : {program + "Thumbs/", dir_ + "data/", dir_ + "work/"}) ASSERT_TRUE(ForceDirectories(f));
    ASSERT_EQ(chmod(program.c_str(), 0700), 0);
    for (const char* name : {"favdir.txt", "dirs.lst", "Trips.bkmk", "Thumbs/xA.jpg", "Thumbs/xB.jpg"}) {
        TStringList lines;
        lines.Add(std::string("/p/") + name);
        lines.SaveToFile(program + name);
    }
    const std::string log = dir_ + "strace.log";
    // (The leak checker cannot work under a tracer.)
    const std::string command =
        std::string(kStracedMove) + "='" + dir_ + "' ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\"" +
        " strace -f -y -qq -e trace=rename,renameat,renameat2,rmdir,fsync -o '" + log + "' /proc/" +
        std::to_string(getpid()) + "/exe --gtest_filter='FoldersUnderStrace.*' 2>&1";
    const testtools::TToolRun run = testtools::RunTool(command);
    ASSERT_TRUE(childrun::Ran(run.Status, run.Output, 1));
    // Each folder a rename changed waits for its flush: "renameat2(AT_FDCWD</..>, "/from",
    // AT_FDCWD</..>, "/to", ...) = 0" and "fsync(7</folder>) = 0".
    std::ifstream in(log);
    std::set<std::string> unflushed;
    int renamed = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 4 || line.compare(line.size() - 4, 4, " = 0") != 0) continue;
        if (line.find("fsync(") != std::string::npos) {
            const size_t from = line.find('<'), to = line.rfind('>');
            if (from != std::string::npos && to > from) unflushed.erase(line.substr(from + 1, to - from - 1));
            continue;
        }
        // The quoted arguments are the names renamed from and to.
        for (size_t at = line.find('"'); at != std::string::npos; at = line.find('"', line.find('"', at + 1) + 1)) {
            const std::string path = line.substr(at + 1, line.find('"', at + 1) - at - 1);
            if (path.rfind(dir_, 0) != 0) continue;
            // A folder removed is gone with what it held: its name goes from its parent.
            if (line.find("rmdir(") != std::string::npos) unflushed.erase(ExcludeTrailingPathDelimiter(path));
            unflushed.insert(ExcludeTrailingPathDelimiter(ExtractFilePath(path)));
            ++renamed;
        }
    }
    // (Five files moved, each a name taken from one folder and given in another.)
    EXPECT_GE(renamed, 10) << run.Output;
    for (const std::string& folder : unflushed) ADD_FAILURE() << folder << " is not flushed after a rename in it";
}

// The child of the test above; skipped everywhere else.
TEST(FoldersUnderStrace, MoveTheEarlierRunsFiles) {
    const char* dir = std::getenv(kStracedMove);
    if (!dir) LUMORA_CHILD_CASE_ONLY() << "runs inside FoldersTest.EveryFolderAMoveRenamedIn...";
    const std::string base = dir;
    const TDataFolderMove move = MoveDataFromProgramFolder(base + "program/", {base + "data/", base + "work/", "", 0});
    EXPECT_TRUE(FileExists(base + "data/Thumbs/xB.jpg")) << move.Entries.size();
}
