// The environment every test program runs in: its scratch folder (registry store, XDG folders) is
// gone when the program has ended, even when the settings store writes at exit.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "framework/registry.h"
#include "framework/tests/scratch_folder.h"

namespace {

// A setting written as the program ends, after the tests and their environment have finished, as
// a main window saving its settings when it is destroyed at exit does.
struct TWriteAtExit {
    ~TWriteAtExit() {
        TRegistry r;
        r.SetRootKey(HKEY_LOCAL_MACHINE);
        if (r.OpenKey("\\SOFTWARE\\Lumora test", true)) r.WriteString("Written", "at exit");
    }
};

std::set<std::string> Listing(const std::string& Folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Folder)) names.insert(e.path().filename().string());
    return names;
}

bool IsChild(const char* Generation) {
    const char* child = std::getenv("LUMORA_TEST_ENVIRONMENT_CHILD");
    return child && std::string(child) == Generation;
}

}  // namespace

// Run only as the child of the test below: it writes settings at exit, leaves a file in the
// temporary folder as a careless test would, and starts a test program that is killed.
TEST(TestEnvironment, ChildWritesSettingsAtExit) {
    if (!IsChild("1")) GTEST_SKIP() << "run by LeavesTheTemporaryFolderAsItWas";
    static TWriteAtExit atExit;
    TRegistry r;
    r.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(r.OpenKey("\\SOFTWARE\\Lumora test", true));
    r.WriteString("Written", "by the test");
    std::ofstream(::testing::TempDir() + "left-behind.bmp") << "BM";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const int status = std::system(
        ("LUMORA_TEST_ENVIRONMENT_CHILD=2 '" + self + "' --gtest_filter=TestEnvironment.ChildIsKilled >/dev/null 2>&1")
            .c_str());
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGKILL);
}

// Run only by the child above: dies without any exit handler.
TEST(TestEnvironment, ChildIsKilled) {
    if (!IsChild("2")) GTEST_SKIP() << "run by ChildWritesSettingsAtExit";
    raise(SIGKILL);
}

using TestEnvironmentTest = ScratchFolderTest;

TEST_F(TestEnvironmentTest, LeavesTheTemporaryFolderAsItWas) {
    // The child test program gets the scratch folder as its temporary folder.
    const std::set<std::string> before = Listing(dir_);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "TMPDIR='" + dir_ + "' LUMORA_TEST_ENVIRONMENT_CHILD=1 '" + self +
                                "' --gtest_filter=TestEnvironment.ChildWritesSettingsAtExit 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string output;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe.get())) > 0) output.append(buf, n);
    EXPECT_EQ(pclose(pipe.release()), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_EQ(Listing(dir_), before);
}
