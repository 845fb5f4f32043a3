// The environment every test program runs in: its scratch folder (registry store, XDG folders) is
// gone when the program has ended, even when the settings store writes at exit, and when a
// signal ended it (ctest's time-out, Ctrl+C); a sound server a test starts ends with it, also when
// the test is killed, and so does a test program it runs on a virtual display when a signal ends
// it. A fuzz target's scratch folder goes as libFuzzer's signals end the run, and a killed run's
// when the next one starts.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "framework/registry.h"
#include "framework/testing/child_run.h"
#include "framework/testing/fake_media.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"
#include "framework/testing/ui_test.h"
#include "framework/tests/scratch_folder.h"
#include "fuzz/fuzz_folder.h"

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

// A shell command's exit status and what it wrote.
std::pair<int, std::string> RunCapturing(const std::string& Command) {
    std::string output;
    FILE* pipe = popen(Command.c_str(), "r");
    if (!pipe) return {-1, output};
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
    return {pclose(pipe), output};
}

// The processes whose runtime folder is one of Folders.
std::vector<int> ProcessesRunningIn(const std::set<std::string>& Folders) {
    std::vector<int> found;
    std::error_code error;
    for (const auto& e : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(e.path() / "environ", std::ios::binary);
        std::string entry;
        while (std::getline(in, entry, '\0'))
            if (entry.rfind("XDG_RUNTIME_DIR=", 0) == 0 && Folders.count(entry.substr(16))) {
                found.push_back(std::stoi(name));
                break;
            }
    }
    return found;
}

bool IsChild(const char* Generation) {
    const char* child = std::getenv("LUMORA_TEST_ENVIRONMENT_CHILD");
    return child && std::string(child) == Generation;
}

// The lines of the file Name.
std::set<std::string> LinesOfFile(const std::string& Name) {
    std::set<std::string> lines;
    std::ifstream in(Name);
    for (std::string line; std::getline(in, line);) lines.insert(line);
    return lines;
}

// Whether a program that std::system ran ended by Signal (the shell reports it as 128 + the signal).
bool EndedBy(int Status, int Signal) {
    return (WIFSIGNALED(Status) && WTERMSIG(Status) == Signal) ||
           (WIFEXITED(Status) && WEXITSTATUS(Status) == 128 + Signal);
}

// Adds Line to the file the variable Variable names.
void Note(const char* Variable, const std::string& Line) {
    std::ofstream(std::getenv(Variable), std::ios::app) << Line << "\n";
}

}  // namespace

// Run only as the child of the test below: it writes settings at exit, leaves a file in the
// temporary folder as a careless test would, and starts a test program that is killed.
TEST(TestEnvironment, ChildWritesSettingsAtExit) {
    if (!IsChild("1")) LUMORA_CHILD_CASE_ONLY() << "run by LeavesTheTemporaryFolderAsItWas";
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
    if (!IsChild("2")) LUMORA_CHILD_CASE_ONLY() << "run by ChildWritesSettingsAtExit";
    raise(SIGKILL);
}

// Run only by the test below: fills its scratch folder (files, folders, a link to a folder
// outside) and is stopped by the signal it names, as ctest's time-out stops a test program.
TEST(TestEnvironment, ChildIsStoppedBySignal) {
    const char* signal = std::getenv("LUMORA_TEST_ENVIRONMENT_SIGNAL");
    if (!signal) LUMORA_CHILD_CASE_ONLY() << "run by LeavesNoScratchFolderWhenStoppedBySignal";
    TRegistry r;
    r.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(r.OpenKey("\\SOFTWARE\\Lumora test", true));
    r.WriteString("Written", "by the test");
    RegistryFlush();
    const std::string tmp = ::testing::TempDir();
    std::filesystem::create_directories(tmp + "a/b/c");
    for (const char* f : {"left.bmp", "a/one", "a/b/c/two"}) std::ofstream(tmp + f) << "x";
    std::filesystem::create_directory_symlink(std::getenv("LUMORA_TEST_ENVIRONMENT_KEEP"), tmp + "a/outside");
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (std::string(signal) == "sanitizer") {
        // A read of freed memory: the sanitizer reports it and ends the program.
        auto* freed = new volatile int[4]{};
        delete[] freed;
        std::printf("%d\n", freed[1]);
    } else {
        kill(getpid(), std::atoi(signal));
    }
    std::this_thread::sleep_for(std::chrono::seconds(60));
    ADD_FAILURE() << "the signal did not end the program";
}

// Run only by the test below: starts a sound server, notes its runtime folder in the file
// LUMORA_TEST_ENVIRONMENT_SERVERS names, and ends as LUMORA_TEST_ENVIRONMENT_SOUND says.
TEST(TestEnvironment, ChildStartsASoundServer) {
    const char* end = std::getenv("LUMORA_TEST_ENVIRONMENT_SOUND");
    if (!end) LUMORA_CHILD_CASE_ONLY() << "run by ASoundServerEndsWithItsProgram";
    TPrivatePulseServer pulse;
    if (pulse.Started()) {
        const std::string socket = pulse.Server();  // "unix:FOLDER/pulse/native"
        Note("LUMORA_TEST_ENVIRONMENT_SERVERS",
             socket.substr(5, socket.size() - 5 - std::string("/pulse/native").size()));
    }
    if (std::string(end) == "killed") raise(SIGKILL);
}

using TestEnvironmentTest = ScratchFolderTest;

TEST_F(TestEnvironmentTest, ASoundServerEndsWithItsProgram) {
    const bool havePulse = testtools::RunTool("command -v pulseaudio >/dev/null 2>&1").Status == 0;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (const char* end : {"ended", "killed"}) {
        SCOPED_TRACE(end);
        const std::string servers = dir_ + end + ".servers";
        const std::string command = "TMPDIR='" + dir_ + "' LUMORA_TEST_ENVIRONMENT_SERVERS='" + servers +
                                    "' LUMORA_TEST_ENVIRONMENT_SOUND=" + end + " '" + self +
                                    "' --gtest_filter=TestEnvironment.ChildStartsASoundServer >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_EQ(WEXITSTATUS(status), std::string(end) == "killed" ? 128 + SIGKILL : 0);
        const std::set<std::string> folders = LinesOfFile(servers);
        if (LUMORA_PART_NEEDS(havePulse, "pulseaudio")) {
            EXPECT_EQ(folders.size(), 1u) << "the server did not start";
        }
        EXPECT_TRUE(uitest::WaitUntil([&] { return ProcessesRunningIn(folders).empty(); }, 10000))
            << "the sound server still runs";
    }
}

TEST_F(TestEnvironmentTest, LeavesNoScratchFolderWhenStoppedBySignal) {
    // A folder outside the child's, which its scratch folder links to: the removal leaves it.
    const std::string keep = dir_ + "keep/";
    std::filesystem::create_directory(keep);
    std::ofstream(keep + "kept") << "x";
    const std::set<std::string> before = Listing(dir_);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGABRT, SIGPIPE}) {
        SCOPED_TRACE(signal);
        const std::string command = "TMPDIR='" + dir_ + "' LUMORA_TEST_ENVIRONMENT_KEEP='" + keep +
                                    "' LUMORA_TEST_ENVIRONMENT_SIGNAL=" + std::to_string(signal) + " '" + self +
                                    "' --gtest_filter=TestEnvironment.ChildIsStoppedBySignal >/dev/null 2>&1";
        // The child starts with the signal at its default, as from a shell: a sound client in this
        // program (libpulse) may have set SIGPIPE aside, and ignored signals stay ignored.
        struct sigaction standard {
        }, old{};
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        sigaction(signal, &standard, &old);
        const int status = std::system(command.c_str());
        sigaction(signal, &old, nullptr);
        // Ended by the signal still.
        EXPECT_TRUE(EndedBy(status, signal)) << std::hex << status;
        EXPECT_EQ(Listing(dir_), before);
        EXPECT_EQ(Listing(keep), std::set<std::string>{"kept"});
    }
}

TEST_F(TestEnvironmentTest, LeavesNoScratchFolderWhenASanitizerEndsIt) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a build without AddressSanitizer";
#endif
    const std::string keep = dir_ + "keep/";
    std::filesystem::create_directory(keep);
    const std::set<std::string> before = Listing(dir_);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "TMPDIR='" + dir_ + "' LUMORA_TEST_ENVIRONMENT_KEEP='" + keep +
                                "' LUMORA_TEST_ENVIRONMENT_SIGNAL=sanitizer '" + self +
                                "' --gtest_filter=TestEnvironment.ChildIsStoppedBySignal 2>&1";
    const auto [status, output] = RunCapturing(command);
    EXPECT_NE(status, 0);
    EXPECT_NE(output.find("heap-use-after-free"), std::string::npos) << output;
    EXPECT_EQ(Listing(dir_), before);
}

TEST_F(TestEnvironmentTest, LeavesTheTemporaryFolderAsItWas) {
    // The child test program gets the scratch folder as its temporary folder.
    const std::set<std::string> before = Listing(dir_);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "TMPDIR='" + dir_ + "' LUMORA_TEST_ENVIRONMENT_CHILD=1 '" + self +
                                "' --gtest_filter=TestEnvironment.ChildWritesSettingsAtExit 2>&1";
    const auto [status, output] = RunCapturing(command);
    EXPECT_TRUE(childrun::Ran(status, output, 1));
    EXPECT_EQ(Listing(dir_), before);
}

// Run only by the test below, on a virtual display: notes its runtime folder, stops the test program
// that started it as a time-out would, and waits to be ended.
TEST(TestEnvironment, ChildOnTheDisplay) {
    const char* parent = std::getenv("LUMORA_TEST_ENVIRONMENT_STOP");
    if (!parent) LUMORA_CHILD_CASE_ONLY() << "run by ChildRunsAChildOnADisplay";
    Note("LUMORA_TEST_ENVIRONMENT_NOTES", std::getenv("XDG_RUNTIME_DIR"));
    kill(std::atoi(parent), SIGTERM);
    std::this_thread::sleep_for(std::chrono::seconds(60));
    ADD_FAILURE() << "nothing ended the program";
}

// Run only by the test below: runs this program again on a virtual display, which stops this one.
TEST(TestEnvironment, ChildRunsAChildOnADisplay) {
    if (!IsChild("display")) LUMORA_CHILD_CASE_ONLY() << "run by AProgramOnADisplayEndsWithItsParent";
    Note("LUMORA_TEST_ENVIRONMENT_NOTES", std::getenv("XDG_RUNTIME_DIR"));
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    testtools::RunTool("xvfb-run -a -s '-screen 0 1280x1024x24 -noreset' env LUMORA_TEST_ENVIRONMENT_STOP=" +
                       std::to_string(getpid()) + " '" + self +
                       "' --gtest_filter=TestEnvironment.ChildOnTheDisplay >/dev/null 2>&1");
    ADD_FAILURE() << "the signal did not end the program";
}

TEST_F(TestEnvironmentTest, AProgramOnADisplayEndsWithItsParent) {
    if (testtools::RunTool("command -v xvfb-run >/dev/null 2>&1").Status != 0) GTEST_SKIP() << "no xvfb-run";
    const std::string keep = dir_ + "keep/";
    std::filesystem::create_directory(keep);
    const std::set<std::string> before = Listing(dir_);
    const std::string notes = keep + "runtime folders";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const int status = std::system(("TMPDIR='" + dir_ + "' LUMORA_TEST_ENVIRONMENT_NOTES='" + notes +
                                    "' LUMORA_TEST_ENVIRONMENT_CHILD=display '" + self +
                                    "' --gtest_filter=TestEnvironment.ChildRunsAChildOnADisplay >/dev/null 2>&1")
                                       .c_str());
    EXPECT_TRUE(EndedBy(status, SIGTERM)) << std::hex << status;
    // The parent's and the child's: the X server and xvfb-run run in the parent's.
    const std::set<std::string> folders = LinesOfFile(notes);
    EXPECT_EQ(folders.size(), 2u);
    EXPECT_TRUE(uitest::WaitUntil([&] { return ProcessesRunningIn(folders).empty(); }, 10000))
        << "the child on the display still runs";
    EXPECT_EQ(Listing(dir_), before);
    for (int pid : ProcessesRunningIn(folders)) kill(pid, SIGKILL);
}

// Run only by the test below: makes a fuzz target's scratch folder, with a file, after a signal
// handler as libFuzzer's (which ends the run without the exit handlers), notes it and ends as
// LUMORA_TEST_ENVIRONMENT_FUZZ says.
TEST(TestEnvironment, ChildFuzzes) {
    const char* end = std::getenv("LUMORA_TEST_ENVIRONMENT_FUZZ");
    if (!end) LUMORA_CHILD_CASE_ONLY() << "run by AFuzzTargetLeavesNoScratchFolder";
    struct sigaction fuzzer {};
    fuzzer.sa_sigaction = [](int, siginfo_t*, void*) { _exit(70); };
    fuzzer.sa_flags = SA_SIGINFO;
    sigemptyset(&fuzzer.sa_mask);
    for (int signal : {SIGTERM, SIGINT}) sigaction(signal, &fuzzer, nullptr);
    Note("LUMORA_TEST_ENVIRONMENT_NOTES", FuzzScratchFolder());
    std::ofstream(FuzzScratchFolder() + "f.ini") << "[a]\nb=c\n";
    const std::string how = end;
    if (how == "ended") return;
    kill(getpid(), how == "killed" ? SIGKILL : std::atoi(end));
    std::this_thread::sleep_for(std::chrono::seconds(60));
    ADD_FAILURE() << "the signal did not end the program";
}

TEST_F(TestEnvironmentTest, AFuzzTargetLeavesNoScratchFolder) {
    const std::string notes = dir_ + "fuzz folders";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    auto run = [&](const std::string& End) {
        std::filesystem::remove(notes);
        const int status =
            std::system(("LUMORA_TEST_ENVIRONMENT_NOTES='" + notes + "' LUMORA_TEST_ENVIRONMENT_FUZZ=" + End + " '" +
                         self + "' --gtest_filter=TestEnvironment.ChildFuzzes >/dev/null 2>&1")
                            .c_str());
        const std::set<std::string> made = LinesOfFile(notes);
        EXPECT_EQ(made.size(), 1u);
        return std::pair{status, made.empty() ? std::string() : *made.begin()};
    };
    // libFuzzer's handlers still end the run (with their own status) once the folder is gone.
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const auto [status, folder] = run(std::to_string(signal));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 70) << std::hex << status;
        EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
    }
    // A killed run leaves its folder to the next run, which removes it, and its own as it ends.
    const auto [killed, left] = run("killed");
    EXPECT_TRUE(EndedBy(killed, SIGKILL)) << std::hex << killed;
    EXPECT_TRUE(std::filesystem::exists(left)) << left;
    const auto [ended, next] = run("ended");
    EXPECT_EQ(ended, 0);
    EXPECT_FALSE(std::filesystem::exists(left)) << left;
    EXPECT_FALSE(std::filesystem::exists(next)) << next;
    std::error_code ignored;
    std::filesystem::remove_all(left, ignored);
}
