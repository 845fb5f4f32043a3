#pragma once
// Tests that need file modes to count run as a user other than root (root may read and write
// whatever the modes say), and tests of what another user can see ask one: the test program runs
// its own tests again as that user (runuser), and `runuser -u USER -- cat FILE` tells whether
// another user reads a file. The user is LUMORA_TEST_USER when set, else "nobody", which every
// Debian system has. A test program that already runs as another user than root runs its child
// as itself.

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "framework/testing/child_run.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"

namespace otheruser {

// The user, "" when there is none (or no runuser to become it).
inline std::string Name() {
    const char* chosen = std::getenv("LUMORA_TEST_USER");
    const std::string name = chosen && *chosen ? chosen : "nobody";
    const passwd* user = getpwnam(name.c_str());
    if (!user || user->pw_uid == 0 || user->pw_uid == geteuid()) return {};
    if (testtools::RunTool("command -v runuser >/dev/null 2>&1").Status != 0) return {};
    return name;
}

// Whether tests can run as a user other than root: this one, or the one root becomes.
inline bool CanRunAsNonRoot() {
    return geteuid() != 0 || !Name().empty();
}
// Whether another user than this one can be asked to read a file (only root can become one).
inline bool CanAskAnotherUser() {
    return geteuid() == 0 && !Name().empty();
}
// Why a test that asks another user skips where none can be asked (scripts/test makes one).
inline constexpr const char* kNoOtherUser =
    "no other user to ask whether it reads the files: that needs root, runuser and a user other than root "
    "(LUMORA_TEST_USER, else nobody)";

// Why a test that asks another user skips: not root, which no CI run lacks (it runs as root), or no
// such user, which ./scripts/test makes (so there the case fails, framework/testing/skips.h).
inline std::string WhyNoOtherUser() {
    return geteuid() != 0 ? testskips::CannotBeHad(testskips::TCannotBeHad::NotRoot) + kNoOtherUser : kNoOtherUser;
}

inline std::string Quoted(const std::string& Text) {
    std::string out = "'";
    for (char c : Text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// While it lives, every folder from Path up to the root lets others pass through it (search
// permission, not listing; Others adds S_IROTH for a program that lists its way down, as the
// folder tree does): the other user reaches a folder of its own inside the test's private scratch
// folder. The modes are put back afterwards.
class TPassableTo {
public:
    explicit TPassableTo(std::filesystem::path Path, mode_t Others = S_IXOTH) {
        for (Path = Path.lexically_normal(); !Path.empty(); Path = Path.parent_path()) {
            struct stat st {};
            if (stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & Others) != Others &&
                chmod(Path.c_str(), (st.st_mode & 07777) | Others) == 0)
                changed_.emplace_back(Path.string(), st.st_mode & 07777);
            if (Path == Path.root_path()) break;
        }
    }
    ~TPassableTo() {
        for (const auto& [path, mode] : changed_) chmod(path.c_str(), mode);
    }
    TPassableTo(const TPassableTo&) = delete;
    TPassableTo& operator=(const TPassableTo&) = delete;

private:
    std::vector<std::pair<std::string, mode_t>> changed_;
};

// A command line that runs Command as the other user (as it stands when this is not root).
inline std::string As(const std::string& Command) {
    if (geteuid() != 0) return Command;
    return "runuser -u " + Name() + " -- sh -c " + Quoted(Command);
}

// Whether the other user can read File (cat as that user; CanAskAnotherUser). Through: the test's
// own folder that
// holds it (a home folder, say), which with every folder above it is made passable meanwhile;
// the folders between it and File keep their modes.
inline bool CanRead(const std::string& File, const std::string& Through) {
    TPassableTo passable(Through);
    return testtools::RunTool(As("cat " + Quoted(File) + " >/dev/null 2>&1")).Status == 0;
}

// Runs the tests Filter of this very program again as the other user, with ChildVariable=1 in
// its environment, in a home of its own made in Folder (its HOME and temporary folder; the test
// program gives itself its settings store and XDG folders there). Answers whether the child ran,
// exactly Cases of its cases passing (framework/testing/child_run.h).
inline ::testing::AssertionResult RunTestsAs(const std::string& Filter, const std::string& ChildVariable,
                                             const std::string& Folder, int Cases) {
    const std::string home = (std::filesystem::path(Folder) / "home").string();
    std::error_code ec;
    std::filesystem::create_directories(home + "/tmp", ec);
    if (geteuid() == 0) {
        const passwd* user = getpwnam(Name().c_str());
        if (!user) return ::testing::AssertionFailure() << "no user " << Name();
        for (const std::string& path : {home, home + "/tmp"}) {
            if (chown(path.c_str(), user->pw_uid, user->pw_gid) != 0)
                return ::testing::AssertionFailure() << path << " cannot be given to " << Name();
            chmod(path.c_str(), 0700);
        }
    }
    TPassableTo passable(Folder);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const char* path = std::getenv("PATH");
    const testtools::TToolRun run =
        testtools::RunTool(As("env HOME=" + Quoted(home) + " TMPDIR=" + Quoted(home + "/tmp") +
                              " PATH=" + Quoted(path ? path : "/usr/bin:/bin") + " QT_QPA_PLATFORM=offscreen " +
                              ChildVariable + "=1 " + Quoted(self) + " --gtest_filter=" + Quoted(Filter) + " 2>&1"));
    return childrun::Ran(run.Status, run.Output, Cases);
}

}  // namespace otheruser
