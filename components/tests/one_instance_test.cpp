// One running copy: the hand-over message, and hand-overs between real processes (this test
// program started again as a child copy, OneInstanceChild.Run).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "components/one_instance.h"
#include "framework/file_utils.h"
#include "framework/forms.h"
#include "framework/string_list.h"
#include "framework/testing/tool_run.h"
#include "framework/testing/ui_test.h"

extern char** environ;

namespace {

constexpr const char* kChildVariable = "LUMORA_INSTANCE_CHILD";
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

// Reports (lines starting with "@") "handed-over", "no-answer" or "serving", then, per hand-over it
// serves, "got N" and one line per parameter ("<bytes> <text>"); it works in
// LUMORA_INSTANCE_RUNTIME and serves LUMORA_INSTANCE_SERVE hand-overs (default 1), or until the
// test ends it. With LUMORA_INSTANCE_HOLD its handler stays busy (as with a question) after the
// first hand-over until the file that variable names exists, and reports "released". (Its waits
// end after minutes, far beyond what the test's steps take on a loaded machine.)
TEST(OneInstanceChild, Run) {
    if (!std::getenv(kChildVariable)) GTEST_SKIP() << "runs as a child copy of the hand-over tests";
    uitest::Start();
    if (const char* runtime = std::getenv("LUMORA_INSTANCE_RUNTIME")) setenv("XDG_RUNTIME_DIR", runtime, 1);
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
        env.push_back(std::string(kChildVariable) + "=1");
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
    // Waits for a text in the output.
    bool Says(const std::string& Text, int Milliseconds = kChildSeconds * 1000) const {
        for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds);
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(std::chrono::milliseconds(10)))
            if (Output().find(Text) != std::string::npos) return true;
        return false;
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
        if (std::getenv(kChildVariable)) GTEST_SKIP();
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
    // How many sockets `ss -xl` shows listening in this test's folder; -1 without ss.
    int Listening() const {
        if (testtools::RunTool("command -v ss").Status != 0) return -1;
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
    TChild first({}, Env({"LUMORA_INSTANCE_SERVE=2"}), Out("first"));
    ASSERT_TRUE(first.Says("serving")) << first.Output();
    const int listening = Listening();
    if (listening >= 0) {
        EXPECT_EQ(listening, 1);
    }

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
    if (listening >= 0) {
        EXPECT_EQ(Listening(), 0);  // the running copy took its socket away
    }
}

TEST_F(OneInstanceTest, AKilledCopyDelaysNoStartAndABusyOneKeepsItsSocket) {
    TChild first({}, Env({"LUMORA_INSTANCE_SERVE=5"}), Out("first"));
    ASSERT_TRUE(first.Says("serving"));
    first.Signal(SIGKILL);
    first.Wait();
    // The socket it left answers nobody: the next copy serves at once. Its lock wait is made far
    // longer than the time it is given to say so, so no load on the machine can pass for a wait.
    TChild next({"x"}, Env({"LUMORA_INSTANCE_SERVE=2", "LUMORA_INSTANCE_WAIT=120000"}), Out("next"));
    ASSERT_TRUE(next.Says("serving", 60000));
    if (Listening() >= 0) {
        EXPECT_EQ(Listening(), 1);
    }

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
    if (Listening() >= 0) {
        EXPECT_EQ(Listening(), 1);
    }
}

// A running copy that stays stopped is waited for no longer than the answer time: the later copy
// then neither hands over nor serves beside it, and the running copy, once it goes on, still
// serves the next start. (Stopped, it cannot answer however slow the machine is.)
TEST_F(OneInstanceTest, ALaterCopyGivesUpOnAStoppedCopyAndDoesNotRunBesideIt) {
    TChild first({}, Env({"LUMORA_INSTANCE_SERVE=1"}), Out("first"));
    ASSERT_TRUE(first.Says("serving"));
    first.Signal(SIGSTOP);
    TChild later({"y"}, Env({"LUMORA_INSTANCE_ANSWER=200"}), Out("later"));
    EXPECT_EQ(later.Wait(), 0);
    EXPECT_EQ(later.Output(), "no-answer\n");
    if (Listening() >= 0) {
        EXPECT_EQ(Listening(), 1);
    }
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

TEST_F(OneInstanceTest, CopiesOfOtherNamesDoNotSeeEachOther) {
    TChild alpha({}, Env({"LUMORA_INSTANCE_NAME=alpha"}), Out("alpha"));
    ASSERT_TRUE(alpha.Says("serving"));
    TChild beta({"b"}, Env({"LUMORA_INSTANCE_NAME=beta"}), Out("beta"));
    EXPECT_TRUE(beta.Says("serving")) << beta.Output();
}

// Another user's connection is closed unread. The runtime folder lies outside the test's own
// private folder and is opened up, with the socket, once the copy listens, so that the other user
// can reach the socket at all. A copy of the same user would read the "ready" byte.
TEST_F(OneInstanceTest, AnotherUsersConnectionIsClosedUnread) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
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
