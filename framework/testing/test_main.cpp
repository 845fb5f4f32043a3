// Entry point of every test program. Each run gets its own temporary home for the registry
// store and the XDG folders, so tests never touch the user's settings.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#define LUMORA_SANITIZED
#endif

#include "framework/file_utils.h"
#include "framework/messages.h"
#include "framework/registry.h"
#include "framework/sysutils.h"
#include "framework/testing/signal_cleanup.h"
#include "framework/testing/skips.h"

namespace {

// The scratch folder of this run. The settings store writes what is still pending when the
// program ends, so the folder is removed once more after that, when the program exits.
std::filesystem::path& ScratchRoot() {
    static std::filesystem::path root;
    return root;
}
pid_t scratchOwner = 0;

void RemoveScratch() {
    // A forked child that exits leaves its parent's folder alone.
    if (ScratchRoot().empty() || getpid() != scratchOwner) return;
    // What the tests left pending is written first, so nothing is written into the folder later.
    RegistryFlush();
    std::error_code ec;
    std::filesystem::remove_all(ScratchRoot(), ec);
}

class ScratchEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "lumora-test-XXXXXX").string();
        if (char* dir = mkdtemp(tmpl.data())) {
            ScratchRoot() = dir;
            scratchOwner = getpid();
            // Registered before the store is first used, so it runs after the store's own write at
            // exit (handlers run in the reverse order).
            std::atexit(RemoveScratch);
            // Also when a signal ends the program (ctest's time-out, Ctrl+C, a closed terminal).
            if (signalcleanup::RemoveOnSignal(ScratchRoot())) {
#ifdef LUMORA_SANITIZED
                // A sanitizer's report ends the program without a signal or the exit handlers.
                __sanitizer_set_death_callback(signalcleanup::EndGroupsAndRemoveFolders);
#endif
            }
            const std::filesystem::path& root = ScratchRoot();
            setenv("LUMORA_REGISTRY_DIR", (root / "registry").c_str(), 1);
            setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
            setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
            setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
            // Sockets of one running copy (components/one_instance.h) are this run's own.
            std::filesystem::create_directory(root / "runtime");
            std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
            setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
            // Print jobs that go to PDF files land here, never in the user's documents.
            setenv("LUMORA_PRINT_DIR", (root / "print").c_str(), 1);
            // The temporary folder too: what a test or a tool it runs leaves there goes with the
            // scratch folder, and so does the scratch folder of a test program it starts that
            // does not end by itself (killed, or dead by a signal).
            std::filesystem::create_directory(root / "tmp");
            std::filesystem::permissions(root / "tmp", std::filesystem::perms::owner_all);
            setenv("TMPDIR", (root / "tmp").c_str(), 1);
        }
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("LUMORA_TEST_SOURCE_DIR", LUMORA_SOURCE_DIR, 0);
    }
    void TearDown() override { RemoveScratch(); }
};

// What one test changes of the process for itself is put back before the next one runs, since a
// test program runs many tests in one process: the current folder (a file dialog moves it to the
// chosen file's folder, which the test may then remove) and the keys held down (a key pressed on a
// window that went before its release would otherwise stay down for the tests after it).
class ProcessStateListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestProgramStart(const ::testing::UnitTest&) override {
        // The shard of this run is chosen by now; test programs started again by a test (children
        // on another display, at exit) run what their filter names, whole.
        unsetenv("GTEST_TOTAL_SHARDS");
        unsetenv("GTEST_SHARD_INDEX");
        std::error_code ec;
        folder_ = std::filesystem::current_path(ec);
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        std::error_code ec;
        if (!folder_.empty() && std::filesystem::current_path(ec) != folder_) std::filesystem::current_path(folder_, ec);
        for (Word vk = 1; vk < 256; ++vk) lumora_detail::SetKeyDown(vk, false);
    }

private:
    std::filesystem::path folder_;
};

// Every case that ends skipped is counted and named (framework/testing/skips.h tells the kinds): a
// case that runs only as a child of another is not a skip; one for what no CI machine has stays a
// skip; any other skip is for want of what ./scripts/test provides, and under LUMORA_STRICT_SKIPS
// it fails the case, naming what was missing. Each counted case goes, "Suite.Name: reason", into
// a file of this process in LUMORA_SKIP_DIR ("PROGRAM.PID.skipped", or ".failed").
class SkipListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo& Info) override {
        const ::testing::TestResult& result = *Info.result();
        if (!result.Skipped()) return;
        std::string reason, file;
        int line = 0;
        bool wanting = false;  // a skip for want of what ./scripts/test provides
        for (int i = 0; i < result.total_part_count(); ++i) {
            const ::testing::TestPartResult& part = result.GetTestPartResult(i);
            if (!part.skipped()) continue;
            if (reason.empty()) {
                file = part.file_name() ? part.file_name() : "";
                line = part.line_number();
            }
            // (Without the traces of SCOPED_TRACE GoogleTest adds; a part left out in a loop once.)
            std::string message = part.message();
            message = message.substr(0, message.find("\nGoogle Test trace:"));
            if (message.rfind(testskips::kChildCase, 0) == 0) return;
            if (message.rfind(testskips::kCannotBeHad, 0) != 0) wanting = true;
            if (message.empty()) message = "(no reason given)";
            if (("; " + reason + "; ").find("; " + message + "; ") == std::string::npos)
                reason += (reason.empty() ? "" : "; ") + message;
        }
        for (char& c : reason)
            if (c == '\n' || c == '\r') c = ' ';
        const std::string named = std::string(Info.test_suite_name()) + "." + Info.name() + ": " + reason + "\n";
        const char* strict = std::getenv("LUMORA_STRICT_SKIPS");
        if (wanting && strict && *strict && *strict != '0') {
            Record(".failed", named);
            ADD_FAILURE_AT(file.c_str(), line)
                << "skipped for want of what ./scripts/test provides (scripts/deps.sh installs "
                   "scripts/packages/*.txt): "
                << reason
                << "\n(a skip for what no CI machine has is written with testskips::CannotBeHad, "
                   "framework/testing/skips.h)";
            return;
        }
        Record(".skipped", named);
    }

private:
    static void Record(const char* Kind, const std::string& Line) {
        const char* dir = std::getenv("LUMORA_SKIP_DIR");
        if (!dir || !*dir) return;
        std::error_code ec;
        const std::string program = std::filesystem::read_symlink("/proc/self/exe", ec).filename().string();
        const std::string file =
            std::string(dir) + "/" + (program.empty() ? "test" : program) + "." + std::to_string(getpid()) + Kind;
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) return;
        [[maybe_unused]] const ssize_t written = write(fd, Line.data(), Line.size());
        close(fd);
    }
};

}  // namespace

// The sanitizers' settings of every test program, whatever the environment it runs in (CTest
// passes only the first entry of a test's environment list through test discovery): leaks inside
// system libraries are suppressed, undefined behaviour prints its stack.
extern "C" const char* __lsan_default_options() {
    return "suppressions=" LUMORA_SOURCE_DIR "/.ci/lsan.supp";
}
extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1";
}
// Under ThreadSanitizer (LUMORA_TSAN): what Qt's uninstrumented libraries do is left out; a longer
// history names calls posted through Qt's event queue by their posting stack.
extern "C" const char* __tsan_default_options() {
    return "suppressions=" LUMORA_SOURCE_DIR "/.ci/tsan.supp:history_size=7";
}

int main(int argc, char** argv) {
    SetCommandLine(argc, argv);
    // Texts sort the same on every machine, whatever locales it has.
    SetCollationLocale("C");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ScratchEnvironment);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateListener);
    ::testing::UnitTest::GetInstance()->listeners().Append(new SkipListener);
    const int status = RUN_ALL_TESTS();
    // A filter that selects no case (a case renamed under the parent that runs it as a child, a
    // list of worker tests gone stale) fails the run: it would else pass, having run nothing.
    const std::string filter = GTEST_FLAG_GET(filter);
    if (status == 0 && !GTEST_FLAG_GET(list_tests) && filter != "*" &&
        ::testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        std::fprintf(stderr, "The filter %s selects no test of this program.\n", filter.c_str());
        return 1;
    }
    return status;
}
