// Whole-file writes: a crash while a file is written leaves the old file whole and nothing that
// lives on (sha256sum reads the file back), a read-only file is never replaced, and new files in
// a private folder are private (stat reads the modes).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/atomic_file.h"
#include "framework/file_utils.h"
#include "framework/testing/tool_run.h"
#include "framework/tests/scratch_folder.h"

namespace {

void WriteText(const std::string& Path, const std::string& Text) {
    std::ofstream out(Path, std::ios::binary);
    out << Text;
}

// What sha256sum says of a file ("" when it cannot read it).
std::string Sha256(const std::string& Path) {
    const testtools::TToolRun r = testtools::RunTool("sha256sum < '" + Path + "' 2>/dev/null");
    return r.Status == 0 ? r.Output.substr(0, 64) : std::string();
}

std::string Sha256Of(const std::string& Text, const std::string& Scratch) {
    WriteText(Scratch, Text);
    const std::string sum = Sha256(Scratch);
    std::filesystem::remove(Scratch);
    return sum;
}

std::vector<std::string> Names(const std::string& Folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class AtomicWrites : public ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        for (const char* tool : {"sha256sum", "stat"})
            if (testtools::RunTool(std::string("command -v ") + tool + " >/dev/null").Status != 0)
                GTEST_SKIP() << tool << " is not installed";
    }
    void TearDown() override {
        SetAtomicWriteHookForTesting(nullptr);
        SetNamelessFilesForTesting(true);
        ScratchFolderTest::TearDown();
    }
};

}  // namespace

// A process that dies once the new content is complete, before it takes the name, leaves the old
// file whole. Without a name nothing is left at all; with one of the program's temporary names
// the leftover goes at the next write into that folder, while the temporary files of a running
// process, of another machine and of another kind stay.
TEST_F(AtomicWrites, ACrashLeavesTheOldFileWholeAndNothingThatLivesOn) {
    for (const bool nameless : {true, false}) {
        SCOPED_TRACE(nameless ? "nameless" : "named");
        const std::string folder = dir_ + (nameless ? "nameless/" : "named/");
        ASSERT_TRUE(ForceDirectories(folder));
        const std::string photo = folder + "photo.jpg";
        WriteText(photo, "the old picture");
        const std::string old = Sha256(photo);
        ASSERT_FALSE(old.empty());

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SetNamelessFilesForTesting(nameless);
            SetAtomicWriteHookForTesting([](const std::string&) { _exit(3); });
            WriteFileAtomically(photo, std::string(1 << 20, 'n'));
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;  // it died there
        EXPECT_EQ(Sha256(photo), old);

        std::vector<std::string> names = Names(folder);
        if (nameless) {
            EXPECT_EQ(names, std::vector<std::string>{"photo.jpg"});
            continue;
        }
        ASSERT_EQ(names.size(), 2u);
        const std::string left = names[0];
        const std::string prefix = ".photo.jpg.~lumora-" + std::to_string(child) + "-";
        ASSERT_EQ(left.rfind(prefix, 0), 0u) << left;
        // A running process's, another machine's (its tag changed), a link and a name of
        // another form.
        const std::string tail = left.substr(prefix.size());
        const std::string running = ".a.~lumora-" + std::to_string(getpid()) + "-" + tail;
        const std::string elsewhere =
            ".b.~lumora-" + std::to_string(child) + "-" + (tail[0] == '0' ? "1" : "0") + tail.substr(1);
        const std::string link = ".c.~lumora-" + std::to_string(child) + "-" + tail;
        const std::string other = ".d.tmp-" + tail.substr(tail.size() - 6);
        for (const std::string& name : {running, elsewhere, other}) WriteText(folder + name, "kept");
        ASSERT_EQ(symlink(photo.c_str(), (folder + link).c_str()), 0);

        ASSERT_TRUE(WriteFileAtomically(folder + "list.txt", "a list"));
        names = Names(folder);
        std::vector<std::string> expected{running, elsewhere, link, other, "list.txt", "photo.jpg"};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
        EXPECT_EQ(RemoveStaleTemporaryFiles(folder), 0);
    }
}

// Only what this program can prove it made goes: its own marker naming a process of this machine
// that has ended, on a regular file of the user's with no other name. Every name a user or
// another program could give a file stays, however temporary it looks and however old it is,
// also those of the form earlier versions used (".NAME.tmp-" and six letters, beside NAME).
TEST_F(AtomicWrites, OnlyTheProgramsOwnLeftoversGoNeverAUsersFileOfALikeName) {
    const std::string folder = dir_ + "photos/";
    ASSERT_TRUE(ForceDirectories(folder));
    for (const char* name : {"photo.jpg", "report.doc"}) WriteText(folder + name, "the user's");
    // The temporary name this process gives, and a process that has ended.
    std::string temporary;
    SetNamelessFilesForTesting(false);
    SetAtomicWriteHookForTesting([&](const std::string&) {
        for (const std::string& name : Names(folder))
            if (name.rfind(".probe.~lumora-", 0) == 0) temporary = name;
    });
    ASSERT_TRUE(WriteFileAtomically(folder + "probe", "x"));
    SetAtomicWriteHookForTesting(nullptr);
    SetNamelessFilesForTesting(true);
    ASSERT_TRUE(DeleteFile(folder + "probe"));
    const std::string self = "-" + std::to_string(getpid()) + "-";
    ASSERT_NE(temporary.find(self), std::string::npos) << temporary;
    const pid_t dead = fork();
    ASSERT_GE(dead, 0);
    if (dead == 0) _exit(0);
    ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
    auto ofDead = [&](const std::string& Target) {
        std::string name = temporary;
        name.replace(name.find(self), self.size(), "-" + std::to_string(dead) + "-");
        return "." + Target + name.substr(std::string(".probe").size());
    };
    const std::string leftover = ofDead("photo.jpg");
    const std::string linked = ofDead("report.doc");
    const std::vector<std::string> usersFiles = {
        ".report.doc.tmp-backup",
        ".report.doc.tmp-Ab3xY9",
        ".photo.jpg.tmp-Ab3xY9",
        ".photo.jpg.tmp-",
        "photo.jpg.tmp-Ab3xY9",
        ".photo.jpg.swp",
        "photo.jpg~",
        "#photo.jpg#",
        ".~lock.report.doc#",
        ".photo.jpg.~lumora-",
        ".photo.jpg.~lumora-backup",
        ".photo.jpg.~lumora-" + std::to_string(dead) + "-notes",
        ".photo.jpg.~lumora-0-00000000-Ab3xY9",
        ".photo.jpg.~lumora-99999999999-00000000-Ab3xY9",
    };
    const timespec twoDaysAgo[2] = {{time(nullptr) - 2 * 86400, 0}, {time(nullptr) - 2 * 86400, 0}};
    for (const std::string& name : usersFiles) WriteText(folder + name, "the user's");
    WriteText(folder + leftover, "part of a picture");
    WriteText(folder + linked, "part of a report");
    // A second name on the file: someone else holds it.
    ASSERT_EQ(link((folder + linked).c_str(), (folder + "kept-report.doc").c_str()), 0);
    for (const std::string& name : Names(folder))
        ASSERT_EQ(utimensat(AT_FDCWD, (folder + name).c_str(), twoDaysAgo, AT_SYMLINK_NOFOLLOW), 0) << name;

    EXPECT_EQ(RemoveStaleTemporaryFiles(folder), 1);
    std::vector<std::string> expected = usersFiles;
    for (const char* name : {"photo.jpg", "report.doc", "kept-report.doc"}) expected.push_back(name);
    expected.push_back(linked);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(folder), expected);
    for (const std::string& name : usersFiles) EXPECT_EQ(Sha256(folder + name), Sha256(folder + "photo.jpg")) << name;
}

// A file the user made read-only keeps its content and its mode, whatever the write asks for,
// also through a link; the caller learns why.
TEST_F(AtomicWrites, AReadOnlyFileIsNeverReplaced) {
    const std::string file = dir_ + "descrip.dat";
    WriteText(file, "[Descriptions]\n");
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    ASSERT_EQ(symlink(file.c_str(), (dir_ + "link.dat").c_str()), 0);
    const std::string sum = Sha256(file);
    for (int way = 0; way < 4; ++way) {
        SCOPED_TRACE(way);
        errno = 0;
        const bool written = way == 0   ? WriteFileAtomically(file, "new")
                             : way == 1 ? WriteFileAtomically(file, "new", 0600)
                             : way == 2 ? WriteCacheFileAtomically(file, "new")
                                        : WriteFileAtomically(dir_ + "link.dat", "new");
        EXPECT_FALSE(written);
        EXPECT_EQ(errno, EACCES);
        EXPECT_EQ(Sha256(file), sum);
        EXPECT_EQ(testtools::ModeOf(file), "444");
    }
    EXPECT_EQ(Names(dir_), (std::vector<std::string>{"descrip.dat", "link.dat"}));
}

// A new file is private in a folder closed to others, and has the mode the file mode mask gives
// elsewhere; a replaced file keeps its mode.
TEST_F(AtomicWrites, NewFilesInAPrivateFolderArePrivate) {
    const mode_t mask = umask(022);
    struct Case {
        const char* Folder;
        mode_t FolderMode;
        const char* Expected;
    };
    for (const Case& c : {Case{"private/", 0700, "600"}, Case{"shared/", 0755, "644"}}) {
        SCOPED_TRACE(c.Folder);
        const std::string folder = dir_ + c.Folder;
        ASSERT_TRUE(ForceDirectories(folder));
        ASSERT_EQ(chmod(folder.c_str(), c.FolderMode), 0);
        ASSERT_TRUE(WriteFileAtomically(folder + "favdir.txt", "/home/\n"));
        ASSERT_TRUE(WriteCacheFileAtomically(folder + "~cche.idx", "/home/a.jpg\n"));
        EXPECT_EQ(testtools::ModeOf(folder + "favdir.txt"), c.Expected);
        EXPECT_EQ(testtools::ModeOf(folder + "~cche.idx"), c.Expected);
        EXPECT_EQ(Sha256(folder + "favdir.txt"), Sha256Of("/home/\n", dir_ + "expected"));
        ASSERT_EQ(chmod((folder + "favdir.txt").c_str(), 0640), 0);
        ASSERT_TRUE(WriteFileAtomically(folder + "favdir.txt", "/srv/\n"));
        EXPECT_EQ(testtools::ModeOf(folder + "favdir.txt"), "640");
    }
    umask(mask);
}
