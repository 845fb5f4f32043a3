#pragma once
// Running an outside program from a test: a shell command line, its exit status and what it
// wrote to standard output (a command ending in 2>&1 gives its errors too). The command runs in a
// process group of its own, which is ended when a signal ends the test program, so nothing it
// started (a test program again on a virtual display, its X server) outlives the test. It has a
// time limit: a command still running then (a window manager that never grants what xdotool
// waits for, a child test program that hangs) has the stacks of its programs printed to the log
// (framework/testing/watch.sh) and is ended, and the run answers TimedOut.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/pidfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "framework/testing/signal_cleanup.h"

extern char** environ;

namespace testtools {

struct TToolRun {
    int Status = -1;
    std::string Output;
    bool TimedOut = false;
};

// What one command may take, in seconds: many times what the slowest (a test program on a virtual
// display) takes on a loaded machine, and well within the time limit of a test program
// (cmake/Lumora.cmake).
inline constexpr int kToolSeconds = 300;

namespace detail {

inline pid_t Spawn(const char* const* Argv, int Output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (Output >= 0) posix_spawn_file_actions_adddup2(&actions, Output, STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, Argv[0], &actions, &attributes, const_cast<char**>(Argv), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

// Prints the stacks of Pid and of every program below it to standard error.
inline void PrintStacks(pid_t Pid) {
    const char* source = std::getenv("LUMORA_TEST_SOURCE_DIR");
    if (!source) return;
    const std::string script = std::string(source) + "/framework/testing/watch.sh";
    const std::string pid = std::to_string(Pid);
    const char* argv[] = {"/bin/sh", script.c_str(), "--stacks", pid.c_str(), nullptr};
    const pid_t printer = Spawn(argv, STDERR_FILENO);
    if (printer < 0) return;
    while (waitpid(printer, nullptr, 0) < 0 && errno == EINTR) {}
}

// Ends the process group Group (SIGTERM, SIGKILL after five seconds) and collects its leader.
inline void EndGroup(pid_t Group) {
    kill(-Group, SIGTERM);
    for (int turn = 0; turn < 500 && kill(-Group, 0) == 0; ++turn) {
        waitpid(Group, nullptr, WNOHANG);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(-Group, SIGKILL);
    while (waitpid(Group, nullptr, 0) < 0 && errno == EINTR) {}
}

}  // namespace detail

// Runs Command with sh, for Seconds at most.
inline TToolRun RunTool(const std::string& Command, int Seconds = kToolSeconds) {
    TToolRun r;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return r;
    const char* argv[] = {"/bin/sh", "-c", Command.c_str(), nullptr};
    const pid_t pid = detail::Spawn(argv, out[1]);
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        return r;
    }
    signalcleanup::EndGroupOnSignal(pid);
    // The command has ended once its output is closed and it has exited (a program it left running
    // may still hold the output: it is waited for, as a reader of the pipe would).
    const int exited = pidfd_open(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
    bool open = true, running = true;
    int status = 0;
    while (open || running) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            r.TimedOut = true;
            break;
        }
        pollfd watched[2] = {{open ? out[0] : -1, POLLIN, 0}, {running ? exited : -1, POLLIN, 0}};
        // (Without a process descriptor the exit is looked for every tenth of a second.)
        if (poll(watched, 2, exited < 0 && running ? int(std::min<long long>(left, 100)) : int(left)) < 0) continue;
        if (open && (watched[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            char buf[65536];
            const ssize_t n = read(out[0], buf, sizeof buf);
            if (n > 0)
                r.Output.append(buf, size_t(n));
            else if (n == 0 || errno != EINTR)
                open = false;
        }
        if (running && (exited < 0 || (watched[1].revents & POLLIN))) {
            const pid_t ended = waitpid(pid, &status, WNOHANG);
            if (ended == pid || (ended < 0 && errno != EINTR)) running = false;
            if (ended == pid && WIFEXITED(status)) r.Status = WEXITSTATUS(status);
        }
    }
    if (r.TimedOut) {
        std::fprintf(stderr, "[  TIMEOUT ] still running after %d s: %s\n", Seconds, Command.c_str());
        std::fprintf(stderr, "[  TIMEOUT ] the stacks of every program it runs follow, then it is ended\n");
        detail::PrintStacks(pid);
        if (running) {
            detail::EndGroup(pid);
        } else {
            // What the command left running holds its output.
            kill(-pid, SIGKILL);
        }
        r.Status = -1;
        r.Output += "\n[ended after " + std::to_string(Seconds) + " s; the stacks of its programs are in the log]\n";
    }
    if (exited >= 0) close(exited);
    close(out[0]);
    signalcleanup::ForgetGroup(pid);
    return r;
}

// The permission bits of a file as stat prints them ("600"); "" when stat fails.
inline std::string ModeOf(const std::string& Path) {
    const TToolRun r = RunTool("stat -c %a '" + Path + "' 2>/dev/null");
    return r.Status == 0 && !r.Output.empty() ? r.Output.substr(0, r.Output.size() - 1) : std::string();
}

}  // namespace testtools
