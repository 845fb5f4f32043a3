#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>

#include "framework/testing/eight_bit_locale.h"
#include "platform/tests/file_fixture.h"
#include "platform/trash.h"
#include "platform/user_folders.h"

namespace {

class TrashTest : public FileTest {
protected:
    void TearDown() override {
        // Only what these tests put into a shared trash goes again.
        for (const std::string& entry : trashed_) {
            std::remove(entry.c_str());
            std::remove((ExtractFilePath(ExcludeTrailingPathDelimiter(ExtractFilePath(entry))) + "info/" +
                         ExtractFileName(entry) + ".trashinfo")
                            .c_str());
        }
        FileTest::TearDown();
    }
    static bool HaveTool(const char* Name) {
        return std::system((std::string("command -v ") + Name + " >/dev/null 2>&1").c_str()) == 0;
    }
    static std::string Run(const std::string& Command) {
        std::string out;
        if (FILE* p = popen(Command.c_str(), "r")) {
            char buf[512];
            while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
            pclose(p);
        }
        return out;
    }
    // trash-restore offers what was trashed from Folder; answering 0 restores the first.
    static void RestoreFirst(const std::string& Folder) {
        Run("cd '" + Folder + "' && echo 0 | trash-restore >/dev/null 2>&1");
    }
    std::vector<std::string> trashed_;
};

TEST_F(TrashTest, HomeTrashRecordsEachFileAndTrashCliRestoresIt) {
    std::string trash = UserDataFolder() + "Trash/";
    std::string name = "a b%;.txt";
    Make(dir_ + name, "first");
    ASSERT_TRUE(MoveToTrash(dir_ + name));
    EXPECT_FALSE(Exists(dir_ + name));
    EXPECT_EQ(Read(trash + "files/" + name), "first");
    std::string info = Read(trash + "info/" + name + ".trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + dir_ + "a%20b%25%3B.txt\nDeletionDate=", 0), 0u) << info;
    // A second file of that name, and a name whose record another program already holds.
    Make(dir_ + name, "second");
    Make(trash + "info/c.txt.trashinfo", "someone else's");
    Make(dir_ + "c.txt", "third");
    ASSERT_TRUE(MoveToTrash(dir_ + name));
    ASSERT_TRUE(MoveToTrash(dir_ + "c.txt"));
    EXPECT_EQ(Read(trash + "files/a b%;.2.txt"), "second");
    EXPECT_EQ(Read(trash + "files/c.2.txt"), "third");
    EXPECT_EQ(Read(trash + "info/c.txt.trashinfo"), "someone else's");
    std::remove((trash + "info/c.txt.trashinfo").c_str());

    if (!HaveTool("trash-list")) GTEST_SKIP() << "trash-cli is not installed";
    std::string listed = Run("trash-list");
    EXPECT_NE(listed.find(dir_ + name), std::string::npos) << listed;
    EXPECT_NE(listed.find(dir_ + "c.txt"), std::string::npos) << listed;
    RestoreFirst(dir_);
    EXPECT_TRUE(Exists(dir_ + name) || Exists(dir_ + "c.txt")) << Run("trash-list");
}

TEST_F(TrashTest, ANameOfAnyLengthIsTrashedAndTrashCliRestoresItUnderItsOwnName) {
    // 255 bytes, the longest a name can be: with ".trashinfo" its record's name would be too
    // long, so the entry is shortened (at a character, keeping ".jpg"), and numbered for a second
    // file of the name.
    std::string trash = UserDataFolder() + "Trash/";
    std::string name = "x";
    while (name.size() + 2 <= 251) name += "\xc3\xa9";
    name += std::string(251 - name.size(), 'y') + ".jpg";
    ASSERT_EQ(name.size(), 255u);
    Make(dir_ + name, "first");
    ASSERT_TRUE(MoveToTrash(dir_ + name));
    Make(dir_ + name, "second");
    ASSERT_TRUE(MoveToTrash(dir_ + name));
    EXPECT_FALSE(Exists(dir_ + name));
    std::vector<std::string> records;
    for (const std::string& n : Names(trash + "info")) {
        const std::string info = Read(trash + "info/" + n);
        if (info.find("Path=" + dir_ + "x%C3%A9") == std::string::npos) continue;
        records.push_back(n);
        EXPECT_LE(n.size(), 255u);
        const std::string entry = n.substr(0, n.size() - 10);
        EXPECT_EQ(entry.substr(entry.size() - 4), ".jpg");
        EXPECT_TRUE(Read(trash + "files/" + entry) == "first" || Read(trash + "files/" + entry) == "second");
        trashed_.push_back(trash + "files/" + entry);
    }
    ASSERT_EQ(records.size(), 2u);
    EXPECT_NE(records[0], records[1]);

    if (!HaveTool("trash-restore")) GTEST_SKIP() << "trash-cli is not installed";
    const std::string listed = Run("trash-list");
    EXPECT_NE(listed.find(dir_ + name), std::string::npos) << listed;
    EXPECT_NE(listed.find(dir_ + name), listed.rfind(dir_ + name)) << "both files are listed under the name";
    RestoreFirst(dir_);
    EXPECT_TRUE(Read(dir_ + name) == "first" || Read(dir_ + name) == "second") << Run("trash-list");
}

// Under an 8-bit locale the record still escapes every byte but ASCII letters, digits and the
// URI marks: trash-list, run under that locale, lists the file with its name, instead of stopping
// at a record holding raw bytes.
TEST_F(TrashTest, UnderAnEightBitLocaleTheRecordStaysAUri) {
    const std::string trash = UserDataFolder() + "Trash/";
    const std::string name = "caf\xc3\xa9.jpg";  // "café.jpg"
    {
        testlocale::TEightBitCType latin9(dir_ + "locale");
        if (latin9.Name().empty()) GTEST_SKIP() << "no 8-bit locale can be had";
        Make(dir_ + name, "photo");
        ASSERT_TRUE(MoveToTrash(dir_ + name));
        trashed_.push_back(trash + "files/" + name);
        EXPECT_EQ(Read(trash + "info/" + name + ".trashinfo")
                      .rfind("[Trash Info]\nPath=" + dir_ + "caf%C3%A9.jpg\nDeletionDate=", 0),
                  0u)
            << Read(trash + "info/" + name + ".trashinfo");

        if (!HaveTool("trash-list")) GTEST_SKIP() << "trash-cli is not installed";
        // trash-list writes the name in the locale's own bytes ("é" is 0xE9 in ISO-8859-15).
        const std::string listed = Run(latin9.Environment() + " trash-list 2>&1");
        EXPECT_NE(listed.find(dir_ + "caf\xe9.jpg"), std::string::npos) << listed;
        EXPECT_EQ(listed.find("Traceback"), std::string::npos) << listed;
    }
}

TEST_F(TrashTest, AFileOnAnotherFileSystemGoesToItsTopFolderTrash) {
    std::string other = OtherFileSystem();
    if (other.empty()) GTEST_SKIP() << "no second file system";
    Make(other + "x.txt", "on shm");
    std::string trash = TrashFolderFor(other + "x.txt");
    ASSERT_EQ(trash, "/dev/shm/.Trash-" + std::to_string(geteuid()) + "/");
    ASSERT_TRUE(MoveToTrash(other + "x.txt"));
    EXPECT_FALSE(Exists(other + "x.txt"));
    // Its record names it from the top folder; find the entry that holds it.
    std::string folderName = ExtractFileName(ExcludeTrailingPathDelimiter(other));
    std::string entry;
    for (const std::string& n : Names(trash + "info"))
        if (Read(trash + "info/" + n).find("Path=" + folderName + "/x.txt\n") != std::string::npos)
            entry = n.substr(0, n.size() - 10);
    ASSERT_FALSE(entry.empty());
    trashed_.push_back(trash + "files/" + entry);
    EXPECT_EQ(Read(trash + "files/" + entry), "on shm");

    if (!HaveTool("trash-restore")) GTEST_SKIP() << "trash-cli is not installed";
    EXPECT_NE(Run("trash-list").find(other + "x.txt"), std::string::npos);
    RestoreFirst(other);
    EXPECT_EQ(Read(other + "x.txt"), "on shm");
}

TEST_F(TrashTest, AFileThatCannotBeTrashedStays) {
    EXPECT_FALSE(MoveToTrash(dir_ + "missing"));
    std::string disk = dir_ + "disk";
    std::string uid = std::to_string(geteuid());
    int result = WithTmpfs(disk, 256, [&] {
        Make(disk + "/f", "kept");
        // No trash can be made: ".Trash-<uid>" is taken by a file, and no shared ".Trash".
        Make(disk + "/.Trash-" + uid, "");
        std::string error;
        if (MoveToTrash(disk + "/f", &error) || error.empty()) return 1;
        if (Read(disk + "/f") != "kept") return 2;
        // With the administrator's sticky ".Trash" the file goes to ".Trash/<uid>".
        mkdir((disk + "/.Trash").c_str(), 01777);
        chmod((disk + "/.Trash").c_str(), 01777);
        if (!MoveToTrash(disk + "/f")) return 3;
        if (Read(disk + "/.Trash/" + uid + "/files/f") != "kept") return 4;
        return Exists(disk + "/f") ? 5 : 0;
    });
    if (result < 0) GTEST_SKIP() << "no private mounts here";
    EXPECT_EQ(result, 0);
}

}  // namespace
