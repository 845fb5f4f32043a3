#pragma once
// Running an outside program from a test: a shell command line, its exit status and what it
// wrote to standard output (a command ending in 2>&1 gives its errors too). The command runs in a
// process group of its own, which is ended when a signal ends the test program, so nothing it
// started (a test program again on a virtual display, its X server) outlives the test.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "framework/testing/signal_cleanup.h"

extern char** environ;

namespace testtools {

struct TToolRun {
    int Status = -1;
    std::string Output;
};

inline TToolRun RunTool(const std::string& Command) {
    TToolRun r;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return r;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    const char* argv[] = {"sh", "-c", Command.c_str(), nullptr};
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, "/bin/sh", &actions, &attributes, const_cast<char**>(argv), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (failed == 0) signalcleanup::EndGroupOnSignal(pid);
    char buf[65536];
    for (;;) {
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n > 0)
            r.Output.append(buf, size_t(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(out[0]);
    if (failed != 0) return r;
    int status = 0;
    pid_t ended;
    while ((ended = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {}
    signalcleanup::ForgetGroup(pid);
    if (ended == pid && WIFEXITED(status)) r.Status = WEXITSTATUS(status);
    return r;
}

}  // namespace testtools
