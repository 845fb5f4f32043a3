#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <string>

#include "app/app_paths.h"
#include "components/browse_folder.h"
#include "components/shell_tree.h"
#include "framework/dialog_service.h"
#include "framework/file_utils.h"
#include "framework/string_list.h"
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

    // User folders that cannot be made, or a link planted under the name: the process's own
    // temporary folder, never the shared one.
    TStringList file;
    file.SaveToFile(dir_ + "a file");
    ASSERT_TRUE(ForceDirectories(dir_ + "elsewhere"));
    ASSERT_TRUE(ForceDirectories(dir_ + "links"));
    ASSERT_EQ(symlink((dir_ + "elsewhere").c_str(), (dir_ + "links/Lumora").c_str()), 0);
    ScopedEnv blocked("XDG_DATA_HOME", dir_ + "a file");
    ScopedEnv linked("XDG_CACHE_HOME", dir_ + "links");
    f = ChooseAppFolders();
    EXPECT_EQ(f.DataFolder.rfind(dir_ + "tmp/lumora-", 0), 0u) << f.DataFolder;
    EXPECT_EQ(f.WorkFolder, f.DataFolder);
    EXPECT_NE(f.DataFolder, GetTempPath());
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
