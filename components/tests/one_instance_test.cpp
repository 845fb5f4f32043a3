// One running copy: the hand-over message, and hand-overs between real processes (this test
// program started again as a child copy, OneInstanceChild.Run).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "components/one_instance.h"
#include "framework/file_utils.h"
#include "framework/forms.h"
#include "framework/string_list.h"
#include "framework/testing/other_user.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"
#include "framework/testing/ui_test.h"
#include "framework/timer.h"

extern char** environ;

namespace {

constexpr const char* kInstanceChild = "LUMORA_INSTANCE_CHILD";
// What a child copy waits for (the test's next step), and the test for a child copy's answer, at
// most: a start of a sanitized test program takes seconds, and many times that on a loaded machine.
constexpr int kChildSeconds = 300;

TEST(OneInstanceMessage, ParametersAreCutOnACharacterBoundary) {
    const std::string e = "\xC3\xA9";  // two bytes
    const std::string clef = "\xF0\x9D\x84\x9E";  // four bytes
    struct Case {
        std::string Text;
        size_t Max;
        std::string Cut;
    } cases[] = {
        {std::string(4097, 'x'), 4096, std::string(4096, 'x')},
        {std::string(4096, 'x'), 4096, std::string(4096, 'x')},
        {"ab" + e, 3, "ab"},
        {"ab" + e, 4, "ab" + e},
        {"a" + clef, 4, "a"},
        {"a" + clef + "b", 5, "a" + clef},
        {"", 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CutOnCharacterBoundary(c.Text, c.Max), c.Cut) << c.Text.size();
}

TEST(OneInstanceMessage, TheReaderTakesWhatTheWriterWritesAndRefusesTheRest) {
    std::vector<std::string> eleven;
    for (int i = 0; i < 11; ++i) eleven.push_back("p" + std::to_string(i));
    eleven[3] = std::string(5000, 'y');
    std::vector<std::string> got;
    ASSERT_TRUE(DecodeHandOver(EncodeHandOver(eleven), got));
    ASSERT_EQ(got.size(), 10u);
    EXPECT_EQ(got[3], std::string(4096, 'y'));
    EXPECT_EQ(got[9], "p9");
    ASSERT_TRUE(DecodeHandOver(EncodeHandOver({}), got));
    EXPECT_TRUE(got.empty());

    const std::string good = EncodeHandOver({"abc", "de"});
    std::string countTooHigh = good;
    countTooHigh[0] = 11;
    std::string longer = good;
    longer[4] = char(0xFF), longer[5] = char(0xFF);
    for (const std::string& bad :
         {good.substr(0, good.size() - 1), good + "z", countTooHigh, longer, std::string("\1\0", 2)})
        EXPECT_FALSE(DecodeHandOver(bad, got)) << bad.size();

    // The bytes a start of a message still needs, as a running copy reads it piece by piece.
    struct Start {
        std::string Bytes;
        bool Good;
        size_t Missing;
    } starts[] = {
        {"", true, 4},
        {good.substr(0, 2), true, 2},
        {good.substr(0, 4), true, 4},
        {good.substr(0, 8), true, 3},
        {good.substr(0, 10), true, 1},
        {good, true, 0},
        {countTooHigh.substr(0, 4), false, 0},
        {longer.substr(0, 8), false, 0},
        {good + "z", false, 0},
    };
    for (const Start& s : starts) {
        size_t missing = 99;
        EXPECT_EQ(HandOverBytesMissing(s.Bytes, missing), s.Good) << s.Bytes.size();
        if (s.Good) {
            EXPECT_EQ(missing, s.Missing) << s.Bytes.size();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Child copies

// A copy with its own name, when LUMORA_INSTANCE_NAME gives one; its parameters are the ones after
// "--" on its command line.
class TChildInstance : public TOneInstance {
public:
    using TOneInstance::TOneInstance;

protected:
    std::string InstanceName() const override {
        const char* name = std::getenv("LUMORA_INSTANCE_NAME");
        return name ? name : TOneInstance::InstanceName();
    }
    std::vector<std::string> CommandLineParams() const override {
        std::vector<std::string> params;
        bool after = false;
        for (Integer i = 1; i <= ParamCount(); ++i) {
            if (after) params.push_back(ParamStr(i));
            after = after || ParamStr(i) == "--";
        }
        return params;
    }
};

// Reports (lines starting with "@") "handed-over", "no-answer", "alone <the folder it refused>",
// "cannot <its socket> <why>" or "serving", then, per hand-over it serves, "got N" and one line per parameter ("<bytes> <text>");
// it works in LUMORA_INSTANCE_RUNTIME (without one when that is empty; its cache folder is then
// LUMORA_INSTANCE_CACHE) and serves
// LUMORA_INSTANCE_SERVE hand-overs (default 1), or until the test ends it. With LUMORA_INSTANCE_HOLD its handler stays busy (as with a question) after the
// first hand-over until the file that variable names exists, and reports "released". (Its waits
// end after minutes, far beyond what the test's steps take on a loaded machine.)
TEST(OneInstanceChild, Run) {
    if (!std::getenv(kInstanceChild)) LUMORA_CHILD_CASE_ONLY() << "runs as a child copy of the hand-over tests";
    uitest::Start();
    if (const char* runtime = std::getenv("LUMORA_INSTANCE_RUNTIME")) {
        if (*runtime)
            setenv("XDG_RUNTIME_DIR", runtime, 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }
    if (const char* cache = std::getenv("LUMORA_INSTANCE_CACHE")) setenv("XDG_CACHE_HOME", cache, 1);
    if (const char* wait = std::getenv("LUMORA_INSTANCE_WAIT")) TOneInstance::SetWaitTimeForTesting(std::atoi(wait));
    if (const char* wait = std::getenv("LUMORA_INSTANCE_ANSWER")) TOneInstance::SetAnswerWaitTime(std::atoi(wait));
    const int serve = std::getenv("LUMORA_INSTANCE_SERVE") ? std::atoi(std::getenv("LUMORA_INSTANCE_SERVE")) : 1;
    int served = 0;
    TChildInstance instance(nullptr);
    const char* hold = std::getenv("LUMORA_INSTANCE_HOLD");
    instance.OnInstanceStarted = [&](TObject*, TStringList* Params) {
        std::printf("@got %d\n", int(Params->GetCount()));
        for (Integer i = 0; i < Params->GetCount(); ++i)
            std::printf("@%zu %s\n", Params->Get(i).size(), Params->Get(i).c_str());
        std::fflush(stdout);
        ++served;
        if (hold && served == 1) {
            uitest::WaitUntil([&] { return FileExists(hold); }, kChildSeconds * 1000);
            std::printf("@released\n");
            std::fflush(stdout);
        }
    };
    instance.Loaded();
    if (instance.GetHandedOver()) {
        std::printf("@handed-over\n");
        return;
    }
    if (instance.GetNoAnswer()) {
        std::printf("@no-answer\n");
        return;
    }
    if (!instance.GetRefusedFolder().empty()) {
        std::printf("@alone %s\n", instance.GetRefusedFolder().c_str());
        return;
    }
    if (instance.GetSocketError() != 0) {
        std::printf("@cannot %s %s\n", instance.GetSocketPath().c_str(), SysErrorMessage(instance.GetSocketError()).c_str());
        return;
    }
    ASSERT_TRUE(instance.IsFirstInstance());
    std::printf("@serving\n");
    std::fflush(stdout);
    uitest::WaitUntil([&] { return served >= serve; }, kChildSeconds * 1000);
}

// A child copy running in the background; its output goes to a file.
class TChild {
public:
    TChild(const std::vector<std::string>& Params, const std::vector<std::string>& Env, const std::string& Out)
        : FOut(Out) {
        std::vector<std::string> args{"/proc/self/exe", "--gtest_filter=OneInstanceChild.Run", "--"};
        args.insert(args.end(), Params.begin(), Params.end());
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.push_back(*e);
        env.push_back(std::string(kInstanceChild) + "=1");
        env.insert(env.end(), Env.begin(), Env.end());
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        for (auto& e : env) envp.push_back(e.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        EXPECT_EQ(posix_spawn(&FPid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~TChild() {
        if (FPid > 0) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
        }
        unlink(FOut.c_str());
    }
    // What the copy reported: its lines that start with "@", without the "@".
    std::string Output() const {
        std::ifstream in(FOut);
        std::string out;
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] == '@') out += line.substr(1) + "\n";
        return out;
    }
    // Waits for a text in the output, as long as the copy runs.
    bool Says(const std::string& Text, int Milliseconds = kChildSeconds * 1000) const {
        for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds);
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
            const bool ended = Ended();
            if (Output().find(Text) != std::string::npos) return true;
            if (ended) return false;
        }
        return false;
    }
    // Whether the copy has ended (it waits as a zombie until Wait).
    bool Ended() const {
        std::ifstream in("/proc/" + std::to_string(FPid) + "/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t close = stat.rfind(')');
        return FPid <= 0 || close == std::string::npos || stat.compare(close, 3, ") Z") == 0;
    }
    // The exit status; -1 when it has not ended within the time.
    int Wait(int Milliseconds = kChildSeconds * 1000) {
        for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds);
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
            int status;
            if (waitpid(FPid, &status, WNOHANG) == FPid) {
                FPid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
        return -1;
    }
    void Signal(int Sig) { kill(FPid, Sig); }
    pid_t Pid() const { return FPid; }

private:
    pid_t FPid = -1;
    std::string FOut;
};

class OneInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv(kInstanceChild)) LUMORA_CHILD_CASE_ONLY() << "the copy runs its own case";
        // A runtime folder of these tests' own, so copies of other runs are never seen.
        dir_ = std::string(std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "/tmp") + "/instances-" +
               std::to_string(getpid()) + "-" + std::to_string(++counter_);
        ASSERT_EQ(mkdir(dir_.c_str(), 0700), 0);
        env_ = {"LUMORA_INSTANCE_RUNTIME=" + dir_};
    }
    void TearDown() override { testtools::RunTool("rm -rf '" + dir_ + "'"); }
    std::string Out(const std::string& Name) const { return dir_ + "/" + Name + ".out"; }
    std::vector<std::string> Env(std::vector<std::string> More) const {
        More.insert(More.begin(), env_.begin(), env_.end());
        return More;
    }
    // Whether `ss` is there to show the sockets that listen (Debian's iproute2).
    static bool HasSs() { return testtools::RunTool("command -v ss >/dev/null 2>&1").Status == 0; }
    // How many sockets `ss -xl` shows listening in this test's folder.
    int Listening() const {
        const std::string out = testtools::RunTool("ss -xl").Output;
        int n = 0;
        for (size_t at = 0; (at = out.find(dir_ + "/", at)) != std::string::npos; ++at) ++n;
        return n;
    }

    std::string dir_;
    std::vector<std::string> env_;
    static inline int counter_ = 0;
};

TEST_F(OneInstanceTest, ALaterCopyHandsItsParametersToTheRunningOneAndEnds) {
    if (!HasSs()) GTEST_SKIP() << "ss (iproute2) is not installed: the listening sockets cannot be counted";
    TChild first({}, Env({"LUMORA_INSTANCE_SERVE=2"}), Out("first"));
    ASSERT_TRUE(first.Says("serving")) << first.Output();
    EXPECT_EQ(Listening(), 1);

    std::vector<std::string> params{"/pictures/a b.jpg", std::string(4097, 'x'), "caf\xC3\xA9"};
    for (int i = 3; i < 11; ++i) params.push_back("p" + std::to_string(i));
    TChild later(params, env_, Out("later"));
    EXPECT_EQ(later.Wait(), 0);
    EXPECT_NE(later.Output().find("handed-over"), std::string::npos) << later.Output();
    // No parameters still reach the running copy.
    TChild empty({}, env_, Out("empty"));
    EXPECT_EQ(empty.Wait(), 0);
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(first.Output(), "serving\ngot 10\n17 /pictures/a b.jpg\n4096 " + std::string(4096, 'x') +
                                  "\n5 caf\xC3\xA9\n2 p3\n2 p4\n2 p5\n2 p6\n2 p7\n2 p8\n2 p9\ngot 0\n");
    EXPECT_EQ(Listening(), 0);  // the running copy took its socket away
}

TEST_F(OneInstanceTest, AKilledCopyDelaysNoStartAndABusyOneKeepsItsSocket) {
    if (!HasSs()) GTEST_SKIP() << "ss (iproute2) is not installed: the listening sockets cannot be counted";
    TChild first({}, Env({"LUMORA_INSTANCE_SERVE=5"}), Out("first"));
    ASSERT_TRUE(first.Says("serving"));
    first.Signal(SIGKILL);
    first.Wait();
    // The socket it left answers nobody: the next copy serves at once. Its lock wait is made far
    // longer than the time it is given to say so, so no load on the machine can pass for a wait.
    TChild next({"x"}, Env({"LUMORA_INSTANCE_SERVE=2", "LUMORA_INSTANCE_WAIT=120000"}), Out("next"));
    ASSERT_TRUE(next.Says("serving", 60000));
    EXPECT_EQ(Listening(), 1);

    // A running copy that is alive but does not answer (stopped, as one stuck in a long task)
    // keeps its socket: the later copy neither serves nor runs on while it waits, and hands over
    // once the running copy answers within the answer time (made far longer than the test).
    next.Signal(SIGSTOP);
    TChild later({"y"}, Env({"LUMORA_INSTANCE_WAIT=100", "LUMORA_INSTANCE_ANSWER=600000"}), Out("later"));
    EXPECT_FALSE(later.Says("serving", 3000)) << later.Output();
    next.Signal(SIGCONT);
    EXPECT_EQ(later.Wait(), 0);
    EXPECT_EQ(later.Output(), "handed-over\n");
    // And when the running copy ends before it answers, the waiting copy serves in its place.
    next.Signal(SIGSTOP);
    TChild after({"z"}, Env({"LUMORA_INSTANCE_SERVE=1", "LUMORA_INSTANCE_ANSWER=600000"}), Out("after"));
    next.Signal(SIGKILL);
    next.Wait();
    ASSERT_TRUE(after.Says("serving"));
    EXPECT_EQ(next.Output(), "serving\ngot 1\n1 y\n");
    EXPECT_EQ(Listening(), 1);
}

// A running copy that stays stopped is waited for no longer than the answer time: the later copy
// then neither hands over nor serves beside it, and the running copy, once it goes on, still
// serves the next start. (Stopped, it cannot answer however slow the machine is.)
TEST_F(OneInstanceTest, ALaterCopyGivesUpOnAStoppedCopyAndDoesNotRunBesideIt) {
    if (!HasSs()) GTEST_SKIP() << "ss (iproute2) is not installed: the listening sockets cannot be counted";
    TChild first({}, Env({"LUMORA_INSTANCE_SERVE=1"}), Out("first"));
    ASSERT_TRUE(first.Says("serving"));
    first.Signal(SIGSTOP);
    TChild later({"y"}, Env({"LUMORA_INSTANCE_ANSWER=200"}), Out("later"));
    EXPECT_EQ(later.Wait(), 0);
    EXPECT_EQ(later.Output(), "no-answer\n");
    EXPECT_EQ(Listening(), 1);
    // Nor when so many starts came meanwhile that its queue of connections is full.
    std::string socketPath;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        if (entry.path().extension() == ".sock") socketPath = entry.path();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path) << socketPath;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size());
    // Connections nobody accepts, closed at the end whatever happens.
    struct TQueued {
        std::vector<int> Fds;
        ~TQueued() { Clear(); }
        void Clear() {
            for (int fd : Fds) close(fd);
            Fds.clear();
        }
    } queued;
    for (int i = 0; i < 1000; ++i) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        queued.Fds.push_back(fd);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ASSERT_EQ(errno, EAGAIN);
            break;
        }
    }
    ASSERT_LT(queued.Fds.size(), 1000u);
    TChild crowded({"x"}, Env({"LUMORA_INSTANCE_ANSWER=200"}), Out("crowded"));
    EXPECT_EQ(crowded.Wait(), 0);
    EXPECT_EQ(crowded.Output(), "no-answer\n");
    queued.Clear();
    first.Signal(SIGCONT);
    TChild next({"z"}, env_, Out("next"));
    EXPECT_EQ(next.Wait(), 0);
    EXPECT_EQ(next.Output(), "handed-over\n");
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(first.Output(), "serving\ngot 1\n1 z\n");
}

// The later copy is let go as soon as its parameters are taken, while the running copy's handler
// is still busy with them (as with a question it asks); starts meanwhile wait their turn.
TEST_F(OneInstanceTest, AHandlerBusyWithAHandOverHoldsNoLaterCopy) {
    const std::string release = dir_ + "/release";
    TChild first({}, Env({"LUMORA_INSTANCE_SERVE=2", "LUMORA_INSTANCE_HOLD=" + release}), Out("first"));
    ASSERT_TRUE(first.Says("serving"));
    TChild one({"one"}, Env({"LUMORA_INSTANCE_WAIT=100"}), Out("one"));
    EXPECT_EQ(one.Wait(), 0);
    EXPECT_EQ(one.Output(), "handed-over\n");
    TChild two({"two"}, Env({"LUMORA_INSTANCE_WAIT=100"}), Out("two"));
    EXPECT_FALSE(two.Says("serving", 1000)) << two.Output();
    std::ofstream(release) << "go";
    EXPECT_EQ(two.Wait(), 0);
    EXPECT_EQ(two.Output(), "handed-over\n");
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(first.Output(), "serving\ngot 1\n3 one\nreleased\ngot 1\n3 two\n");
}

// A copy that cannot make its socket (a folder stands at its name, which no unlink removes) runs
// alone and says which socket and why.
TEST_F(OneInstanceTest, ACopyThatCannotMakeItsSocketRunsAloneAndSaysWhy) {
    const std::string socket = dir_ + "/blocked.sock";
    ASSERT_EQ(mkdir(socket.c_str(), 0700), 0);
    TChild alone({}, Env({"LUMORA_INSTANCE_NAME=blocked"}), Out("alone"));
    EXPECT_EQ(alone.Wait(), 0);
    EXPECT_EQ(alone.Output(), "cannot " + socket + " Address already in use\n");
}

TEST_F(OneInstanceTest, CopiesOfOtherNamesDoNotSeeEachOther) {
    TChild alpha({}, Env({"LUMORA_INSTANCE_NAME=alpha"}), Out("alpha"));
    ASSERT_TRUE(alpha.Says("serving"));
    TChild beta({"b"}, Env({"LUMORA_INSTANCE_NAME=beta"}), Out("beta"));
    EXPECT_TRUE(beta.Says("serving")) << beta.Output();
}

// A listener that takes every connection and closes it unanswered is alive, as a copy dropping
// each start would be: the later copy starts over until its answer time has passed (the
// listener never answers, so no load on the machine changes the outcome), then gives up and does
// not run beside it.
TEST_F(OneInstanceTest, ALaterCopyGivesUpOnAListenerThatClosesItsConnectionsUnanswered) {
    const std::string path = dir_ + "/closer.sock";
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 16), 0);
    int stop[2];
    ASSERT_EQ(pipe2(stop, O_CLOEXEC), 0);
    std::atomic<int> closed{0};
    std::thread closer([&] {
        for (;;) {
            pollfd fds[2] = {{listener, POLLIN, 0}, {stop[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
            if (fds[1].revents) return;
            const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) close(fd), ++closed;
        }
    });
    TChild later({"x"}, Env({"LUMORA_INSTANCE_NAME=closer", "LUMORA_INSTANCE_ANSWER=1000"}), Out("later"));
    EXPECT_EQ(later.Wait(), 0);
    EXPECT_EQ(later.Output(), "no-answer\n");
    EXPECT_GE(closed.load(), 1);
    ASSERT_EQ(write(stop[1], "x", 1), 1);
    closer.join();
    close(stop[0]);
    close(stop[1]);
    close(listener);
}

// Without $XDG_RUNTIME_DIR (su, ssh) the copies meet in a folder of the user's cache folder,
// which no other user can make first; the folder "lumora-UID" in the temporary folder that another
// user made first, open to all, is no matter (the test's own temporary folder stands for /tmp, so
// no other run meets it). A folder there that is not the user's own and private is never used:
// the copy runs alone and says so.
TEST_F(OneInstanceTest, WithoutARuntimeFolderCopiesMeetInTheCacheFolderThatNoOtherUserCanTake) {
    if (!otheruser::CanAskAnotherUser()) GTEST_SKIP() << otheruser::WhyNoOtherUser();
    const passwd* other = getpwnam(otheruser::Name().c_str());
    ASSERT_NE(other, nullptr);
    const std::string squatted = GetTempPath() + "lumora-" + std::to_string(geteuid());
    ASSERT_EQ(mkdir(squatted.c_str(), 0777), 0) << squatted;
    ASSERT_EQ(chmod(squatted.c_str(), 0777), 0);
    ASSERT_EQ(chown(squatted.c_str(), other->pw_uid, other->pw_gid), 0);
    struct TSquat {
        std::string Path;
        ~TSquat() { testtools::RunTool("rm -rf '" + Path + "'"); }
    } squat{squatted};
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    const std::string cache = dir_ + "/cache";
    const std::string folder = cache + "/lumora-run-" + host;
    const std::vector<std::string> noRuntime{"LUMORA_INSTANCE_RUNTIME=", "LUMORA_INSTANCE_CACHE=" + cache};

    TChild first({}, noRuntime, Out("first"));
    ASSERT_TRUE(first.Says("serving")) << first.Output();
    struct stat st {};
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::vector<std::string> laterEnv = noRuntime;
    laterEnv.push_back("LUMORA_INSTANCE_WAIT=100");
    TChild later({"x"}, laterEnv, Out("later"));
    EXPECT_EQ(later.Wait(), 0);
    EXPECT_EQ(later.Output(), "handed-over\n");
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(first.Output(), "serving\ngot 1\n1 x\n");

    // The folder open to others, the user's own or another's, and a cache folder of another
    // user's: each copy runs alone and names the folder.
    struct Case {
        std::string Made;  // with Mode, the other user's when Other
        mode_t Mode;
        bool Other;
        std::string CacheHome;
        std::string Refused;
    } cases[] = {
        {dir_ + "/open/lumora-run-" + host, 0755, false, dir_ + "/open", dir_ + "/open/lumora-run-" + host + "/"},
        {dir_ + "/theirs/lumora-run-" + host, 0700, true, dir_ + "/theirs", dir_ + "/theirs/lumora-run-" + host + "/"},
        {dir_ + "/theircache", 0700, true, dir_ + "/theircache", dir_ + "/theircache"},
    };
    for (const Case& c : cases) {
        if (c.Made != c.CacheHome) {
            ASSERT_EQ(mkdir(c.CacheHome.c_str(), 0700), 0);
        }
        ASSERT_EQ(mkdir(c.Made.c_str(), c.Mode), 0);
        ASSERT_EQ(chmod(c.Made.c_str(), c.Mode), 0);
        if (c.Other) {
            ASSERT_EQ(chown(c.Made.c_str(), other->pw_uid, other->pw_gid), 0);
        }
        TChild alone({}, {"LUMORA_INSTANCE_RUNTIME=", "LUMORA_INSTANCE_CACHE=" + c.CacheHome}, Out("alone"));
        EXPECT_EQ(alone.Wait(), 0);
        EXPECT_EQ(alone.Output(), "alone " + c.Refused + "\n") << c.Made;
    }
}

// A running copy reads each connection as its bytes come: twenty connections that send nothing
// hold neither its loop (a timer of its window keeps firing while they are there, each of them
// taken and none closed) nor a later start, which is handed over meanwhile. A connection that
// sends half a hand-over is closed once its time is up, the others staying open. The test
// program itself is the running copy.
TEST_F(OneInstanceTest, SilentConnectionsHoldNeitherTheWindowNorALaterStart) {
    const std::string saved = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    uitest::Start();
    // The silent connections are never closed for their time while the ticks are counted.
    TOneInstance::SetReadLimitForTesting(kChildSeconds * 1000);
    std::vector<std::string> got;
    auto* instance = new TChildInstance(nullptr);
    instance->OnInstanceStarted = [&](TObject*, TStringList* Params) {
        for (Integer i = 0; i < Params->GetCount(); ++i) got.push_back(Params->Get(i));
    };
    instance->Loaded();
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    struct TCleanUp {
        TOneInstance* Instance;
        std::vector<int> Fds;
        ~TCleanUp() {
            for (int fd : Fds) close(fd);
            Instance->Free();
            TOneInstance::SetReadLimitForTesting(2000);
        }
    } cleanUp{instance, {}};
    ASSERT_TRUE(instance->IsFirstInstance());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(instance->GetSocketPath().size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, instance->GetSocketPath().c_str(), instance->GetSocketPath().size());

    // A connection, made without waiting on the copy's queue (the copy is this very loop).
    auto connectOne = [&] {
        int fd = -1;
        const bool made = uitest::WaitUntil([&] {
            fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return true;
            if (fd >= 0) close(fd);
            fd = -1;
            return false;
        });
        if (made) cleanUp.Fds.push_back(fd);
        return fd;
    };
    // What the copy did with a connection: 'R' once it took it, '0' once it closed it (its
    // "ready" byte may still wait unread then).
    auto state = [](int Fd) {
        pollfd p{Fd, POLLIN | POLLRDHUP, 0};
        if (poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR))) return '0';
        char byte = 0;
        return recv(Fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 1 ? byte : '-';
    };
    std::vector<int> silent;
    for (int i = 0; i < 20; ++i) {
        silent.push_back(connectOne());
        ASSERT_GE(silent.back(), 0) << i;
    }
    int ticks = 0;
    TTimer* timer = new TTimer(nullptr);
    timer->SetInterval(20);
    timer->OnTimer = [&](TObject*) { ++ticks; };
    auto allTaken = [&] { return std::all_of(silent.begin(), silent.end(), [&](int Fd) { return state(Fd) == 'R'; }); };
    int ticksWhenTaken = -1;
    const bool turned = uitest::WaitUntil([&] {
        if (ticksWhenTaken < 0 && allTaken()) ticksWhenTaken = ticks;
        return ticksWhenTaken >= 0 && ticks >= ticksWhenTaken + 5;
    });
    EXPECT_TRUE(turned) << "ticks " << ticks << " after the connections were taken at tick " << ticksWhenTaken;
    EXPECT_TRUE(allTaken()) << "a silent connection was closed, or not taken, while the timer fired";

    // A later start is handed over meanwhile.
    TChild later({"x"}, Env({"LUMORA_INSTANCE_WAIT=100"}), Out("later"));
    EXPECT_TRUE(
        uitest::WaitUntil([&] { return later.Output() == "handed-over\n" || later.Ended(); }, kChildSeconds * 1000))
        << later.Output();
    EXPECT_EQ(later.Wait(), 0);
    EXPECT_EQ(later.Output(), "handed-over\n");
    EXPECT_EQ(got, std::vector<std::string>{"x"});

    // Half a hand-over (one parameter announced, none sent) is closed after its time.
    TOneInstance::SetReadLimitForTesting(100);
    const int half = connectOne();
    ASSERT_GE(half, 0);
    const std::string start = EncodeHandOver({"abc"}).substr(0, 6);
    ASSERT_EQ(send(half, start.data(), start.size(), MSG_NOSIGNAL), ssize_t(start.size()));
    EXPECT_TRUE(uitest::WaitUntil([&] { return state(half) == '0'; }));
    EXPECT_TRUE(allTaken());
    timer->Free();
}

// Another user's connection is closed unread. The runtime folder lies outside the test's own
// private folder and is opened up, with the socket, once the copy listens, so that the other user
// can reach the socket at all. A copy of the same user would read the "ready" byte.
TEST_F(OneInstanceTest, AnotherUsersConnectionIsClosedUnread) {
    if (geteuid() != 0) GTEST_SKIP() << testskips::CannotBeHad(testskips::TCannotBeHad::NotRoot) << "connects as another user";
    if (testtools::RunTool("command -v setpriv && test -x /usr/bin/python3").Status != 0)
        GTEST_SKIP() << "setpriv or python3 missing";
    std::string runtime = "/tmp/lumora-peer-XXXXXX";
    ASSERT_NE(mkdtemp(runtime.data()), nullptr);
    const std::string saved = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    uitest::Start();
    int started = 0;
    auto* instance = new TChildInstance(nullptr);
    instance->OnInstanceStarted = [&](TObject*, TStringList*) { ++started; };
    instance->Loaded();
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    ASSERT_TRUE(instance->IsFirstInstance());
    chmod(runtime.c_str(), 0711);
    chmod(instance->GetSocketPath().c_str(), 0777);
    const std::string client =
        "import socket,sys; s=socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]); s.settimeout(5); "
        "print('answer', repr(s.recv(1)))";
    testtools::TToolRun run;
    std::atomic<bool> done{false};
    std::thread t([&] {
        run = testtools::RunTool("setpriv --reuid 65534 --regid 65534 --clear-groups /usr/bin/python3 -c \"" + client +
                                 "\" '" + instance->GetSocketPath() + "' 2>&1");
        done = true;
    });
    uitest::WaitUntil([&] { return done.load(); }, 10000);
    t.join();
    EXPECT_EQ(run.Output, "answer b''\n");
    EXPECT_EQ(started, 0);
    instance->Free();
    testtools::RunTool("rm -rf '" + runtime + "'");
}

}  // namespace
