// Every wait of the tests ends, and a hang leaves its name in the log: a command a test runs
// (testtools::RunTool) that is still running at its limit, and a test that is still running at the
// limit CTest gives it (framework/testing/watch.sh, through which every test runs), have the stacks
// of what they run printed, and are ended with everything they started. A test that ends in time
// keeps its own status.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/testing/tool_run.h"
#include "framework/tests/scratch_folder.h"

namespace {

std::string Watch() {
    return std::string(std::getenv("LUMORA_TEST_SOURCE_DIR")) + "/framework/testing/watch.sh";
}

class TimeLimitTest : public ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        // The fixture hangs from its first instruction; the scratch folder's name marks its copies.
        const auto program = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "lumora_hang_fixture";
        ASSERT_TRUE(std::filesystem::exists(program));
        hang_ = "'" + program.string() + "' '" + dir_ + "'";
    }
    void TearDown() override {
        for (int pid : Hanging()) kill(pid, SIGKILL);
        ScratchFolderTest::TearDown();
    }
    // The copies of the fixture this test started that still run.
    std::vector<int> Hanging() const {
        std::vector<int> found;
        std::error_code error;
        for (const auto& e : std::filesystem::directory_iterator("/proc", error)) {
            const std::string name = e.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::ifstream in(e.path() / "cmdline", std::ios::binary);
            std::string arguments((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (arguments.find("lumora_hang_fixture") != std::string::npos && arguments.find(dir_) != std::string::npos)
                found.push_back(std::stoi(name));
        }
        return found;
    }
    // Runs Run with this program's standard error going to a file, and answers what was written there.
    std::string ErrorsOf(const std::function<void()>& Run) {
        std::fflush(stderr);
        const int saved = dup(STDERR_FILENO);
        const int file = open((dir_ + "errors").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(file, STDERR_FILENO);
        close(file);
        Run();
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        std::ifstream in(dir_ + "errors");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string hang_;
};

double SecondsSince(std::chrono::steady_clock::time_point Start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

}  // namespace

// The command closes its output and runs on, and leaves another program holding it: both are
// ended once the limit is reached, after their stacks were printed.
TEST_F(TimeLimitTest, AToolPastItsLimitIsEndedWithTheStacksOfWhatItRuns) {
    testtools::TToolRun run;
    const auto start = std::chrono::steady_clock::now();
    const std::string errors =
        ErrorsOf([&] { run = testtools::RunTool("echo before; " + hang_ + " & exec " + hang_ + " >/dev/null", 3); });
    EXPECT_LT(SecondsSince(start), 120);
    EXPECT_TRUE(run.TimedOut);
    EXPECT_EQ(run.Status, -1);
    EXPECT_EQ(run.Output.rfind("before\n", 0), 0u) << run.Output;
    EXPECT_NE(run.Output.find("ended after 3 s"), std::string::npos) << run.Output;
    EXPECT_NE(errors.find("[  TIMEOUT ] still running after 3 s: echo before;"), std::string::npos) << errors;
    EXPECT_NE(errors.find("HangsHereForGood"), std::string::npos) << errors;
    EXPECT_TRUE(Hanging().empty());
}

TEST_F(TimeLimitTest, ATestPastItsLimitFailsWithTheStacksOfWhatItRuns) {
    const testtools::TToolRun run =
        testtools::RunTool("sh '" + Watch() + "' 3 sh -c \"" + hang_ + " & " + hang_ + "\" 2>&1");
    EXPECT_FALSE(run.TimedOut);
    EXPECT_EQ(run.Status, 1) << run.Output;
    EXPECT_NE(run.Output.find("[  TIMEOUT ] still running after 3 s"), std::string::npos) << run.Output;
    // Both copies, each with its stack.
    size_t stacks = 0;
    for (size_t at = 0; (at = run.Output.find("in HangsHereForGood", at)) != std::string::npos; ++at) ++stacks;
    EXPECT_EQ(stacks, 2u) << run.Output;
    EXPECT_NE(run.Output.find("[  TIMEOUT ] ended after 3 s"), std::string::npos) << run.Output;
    EXPECT_TRUE(Hanging().empty());
}

// However soon after its start a test ends, its watch ends with it: the watch's own timer is told
// to stop before it may be ready to hear it, in many of these runs. A watch that missed the word
// would wait out its 600 s, so any limit below that tells it: the limit leaves room for a busy
// machine, where each of these runs takes the better part of a second (0.9 s at a load of 36).
TEST_F(TimeLimitTest, AWatchEndsWithATestThatEndsAtOnce) {
    const std::string once = "env -u LUMORA_STRICT_SKIPS -u LUMORA_SKIP_DIR sh '" + Watch() + "' 600 true";
    const testtools::TToolRun run =
        testtools::RunTool("for i in $(seq 200); do " + once + " || exit 1; done; echo all ended", 540);
    EXPECT_FALSE(run.TimedOut) << run.Output;
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_NE(run.Output.find("all ended"), std::string::npos) << run.Output;
}

// As quickly as it ends by itself, with its status; a crash is reported as the signal.
TEST_F(TimeLimitTest, ATestWithinItsLimitEndsAsItWouldAlone) {
    struct TCase {
        const char* Command;
        bool Signalled;
        int Status;
    };
    for (const TCase& c : {TCase{"exit 0", false, 0}, TCase{"exit 77", false, 77}, TCase{"echo out; exit 3", false, 3},
                           TCase{"kill -SEGV \\$\\$", true, SIGSEGV}}) {
        SCOPED_TRACE(c.Command);
        const auto start = std::chrono::steady_clock::now();
        // The time limit alone: a status 77 is not to be counted as a skip of this run.
        const int status = std::system(("exec env -u LUMORA_STRICT_SKIPS -u LUMORA_SKIP_DIR sh '" + Watch() +
                                        "' 600 sh -c \"" + c.Command + "\" >/dev/null 2>&1")
                                           .c_str());
        EXPECT_LT(SecondsSince(start), 300);
        if (c.Signalled) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.Status) << std::hex << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.Status) << std::hex << status;
        }
    }
}
