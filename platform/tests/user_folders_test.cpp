#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/file_utils.h"
#include "framework/testing/child_run.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"
#include "framework/tests/scratch_folder.h"
#include "platform/tests/scoped_env.h"
#include "platform/user_folders.h"

namespace {

mode_t ModeOf(const std::string& Path) {
    struct stat st {};
    return lstat(Path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

const char* const kPrivateChild = "LUMORA_PRIVATE_TEMP_CHILD";

}  // namespace

TEST(UserFolders, DataAndCacheFoldersFollowTheBaseDirectoryRules) {
    ScopedEnv home("HOME", "/home/ann");
    {
        ScopedEnv data("XDG_DATA_HOME", "/srv/data");
        EXPECT_EQ(UserDataFolder(), "/srv/data/");
        EXPECT_EQ(UserDataFolder("Lumora"), "/srv/data/Lumora/");
        ScopedEnv cache("XDG_CACHE_HOME", "/srv/cache");
        EXPECT_EQ(UserCacheFolder("Lumora"), "/srv/cache/Lumora/");
    }
    // A relative or empty setting is ignored, as the rules say.
    for (const char* value : {"relative/data", "", static_cast<const char*>(nullptr)}) {
        ScopedEnv data("XDG_DATA_HOME", value);
        EXPECT_EQ(UserDataFolder(), "/home/ann/.local/share/") << (value ? value : "(unset)");
        ScopedEnv cache("XDG_CACHE_HOME", value);
        EXPECT_EQ(UserCacheFolder(), "/home/ann/.cache/") << (value ? value : "(unset)");
    }
}

TEST(UserFolders, HomeFolderFallsBackToTheAccount) {
    {
        ScopedEnv home("HOME", "/home/ann/");
        EXPECT_EQ(UserHomeFolder(), "/home/ann/");
    }
    ScopedEnv home("HOME", nullptr);
    std::string folder = UserHomeFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_EQ(folder.back(), '/');
}

class PrivateFolders : public ScratchFolderTest {};

TEST_F(PrivateFolders, APrivateFolderIsARealFolderOfTheUsersOwnThatNoOneElseMayEnter) {
    // Made with its parents; the folder itself is 0700.
    EXPECT_TRUE(MakePrivateFolder(dir_ + "a/b/Lumora/"));
    EXPECT_EQ(ModeOf(dir_ + "a/b/Lumora"), 0700u);
    // An existing one loses group and other access.
    ASSERT_TRUE(ForceDirectories(dir_ + "open"));
    ASSERT_EQ(chmod((dir_ + "open").c_str(), 0755), 0);
    EXPECT_TRUE(MakePrivateFolder(dir_ + "open"));
    EXPECT_EQ(ModeOf(dir_ + "open"), 0700u);
    // A link planted under the name, or a file, is refused and left alone.
    ASSERT_TRUE(ForceDirectories(dir_ + "elsewhere"));
    ASSERT_EQ(chmod((dir_ + "elsewhere").c_str(), 0755), 0);
    ASSERT_EQ(symlink((dir_ + "elsewhere").c_str(), (dir_ + "planted").c_str()), 0);
    EXPECT_FALSE(MakePrivateFolder(dir_ + "planted/"));
    EXPECT_EQ(ModeOf(dir_ + "elsewhere"), 0755u);
    std::ofstream(dir_ + "file") << "x";
    EXPECT_FALSE(MakePrivateFolder(dir_ + "file"));
    EXPECT_FALSE(MakePrivateFolder(dir_ + "file/below"));
    // A folder of another user's: one given away here (which only root can), else one of root's.
    std::string theirs = "/usr/";
    if (geteuid() == 0) {
        theirs = dir_ + "theirs";
        ASSERT_TRUE(ForceDirectories(theirs));
        ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    }
    errno = 0;
    EXPECT_FALSE(MakePrivateFolder(theirs));
    EXPECT_EQ(errno, EPERM);
}

TEST_F(PrivateFolders, TheTemporaryFolderOfTheProcessIsUnguessableAndGoesWithIt) {
    ScopedEnv tmp("TMPDIR", dir_);
    const std::string folder = PrivateTemporaryFolder();
    ASSERT_EQ(folder.rfind(dir_ + "lumora-", 0), 0u) << folder;
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(PrivateTemporaryFolder(), folder);
    // Removed by someone else: the next use makes a new one.
    std::filesystem::remove_all(folder);
    const std::string again = PrivateTemporaryFolder();
    EXPECT_NE(again, "");
    EXPECT_TRUE(DirectoryExists(again));

    // A process that used one leaves nothing behind when it ends.
    const std::string self = "/proc/" + std::to_string(getpid()) + "/exe";
    const testtools::TToolRun run = testtools::RunTool(std::string(kPrivateChild) + "=1 TMPDIR='" + dir_ + "' " + self +
                                                       " --gtest_filter='PrivateFolders.Child*' 2>&1");
    ASSERT_TRUE(childrun::Ran(run.Status, run.Output, 1));
    const size_t at = run.Output.find("folder=");
    ASSERT_NE(at, std::string::npos) << run.Output;
    const std::string childs = run.Output.substr(at + 7, run.Output.find('\n', at) - at - 7);
    EXPECT_EQ(childs.rfind(dir_ + "lumora-", 0), 0u) << childs;
    EXPECT_FALSE(DirectoryExists(childs));
}

// Runs in the child of the test above only.
TEST_F(PrivateFolders, ChildUsesAPrivateTemporaryFolder) {
    if (!std::getenv(kPrivateChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the test of the process's temporary folder";
    const std::string folder = PrivateTemporaryFolder();
    ASSERT_FALSE(folder.empty());
    std::ofstream(folder + "thumbnail") << "x";
    std::printf("folder=%s\n", folder.c_str());
}
