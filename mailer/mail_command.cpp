#include "mailer/mail_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace {

// Closes the descriptors First to Last in a forked child (only async-signal-safe calls here).
void CloseDescriptors(unsigned First, unsigned Last, long OpenMax) {
    if (First > Last) return;
    if (syscall(SYS_close_range, First, Last, 0) == 0) return;
    long last = std::min<long>(Last, OpenMax - 1);  // kernels without close_range
    for (long fd = First; fd <= last; ++fd) close(static_cast<int>(fd));
}

// The watcher: a process of its own (its parent ends at once) that starts the command, waits for
// it and writes its wait status to Report. It leaves the host's session, descriptors, signal
// dispositions and mask behind first, so the command gets none of them.
[[noreturn]] void WatchCommand(char* const* Argv, char* const* Environment, int Report, long OpenMax) {
    setsid();
    int out = fcntl(Report, F_DUPFD_CLOEXEC, 3);
    if (out < 0) _exit(127);
    CloseDescriptors(3, out - 1, OpenMax);
    CloseDescriptors(out + 1, ~0U, OpenMax);
    int null = open("/dev/null", O_RDONLY);
    if (null > 0) {
        dup2(null, 0);
        close(null);
    }
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    pid_t command = fork();
    if (command == 0) {
        execve(Argv[0], Argv, Environment);
        _exit(127);
    }
    if (command < 0) _exit(127);
    int status = 0;
    while (waitpid(command, &status, 0) < 0)
        if (errno != EINTR) _exit(127);
    // After the wait has ended the host no longer reads: the write then ends this process.
    ssize_t written = write(out, &status, sizeof status);
    (void)written;
    _exit(0);
}

}  // namespace

std::string FindCommandOnPath(const std::string& Name) {
    const char* variable = std::getenv("PATH");
    std::string path = variable ? variable : "/bin:/usr/bin";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = std::min(path.find(':', start), path.size());
        std::string folder = path.substr(start, end - start);
        start = end + 1;
        if (folder.empty() || folder[0] != '/') continue;
        std::string candidate = folder + (folder.back() == '/' ? "" : "/") + Name;
        struct stat info {};
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

TCommandOutcome RunMailCommand(const std::vector<std::string>& Argv, int WaitMilliseconds) {
    if (Argv.empty()) return TCommandOutcome::Failed;
    // Everything the children need is made before forking: a forked child of a program with
    // threads may only make async-signal-safe calls.
    std::vector<char*> argv;
    for (const std::string& argument : Argv) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    char* const* environment = environ;
    long openMax = std::clamp(sysconf(_SC_OPEN_MAX), 1024L, 65536L);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return TCommandOutcome::Failed;
    pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return TCommandOutcome::Failed;
    }
    if (child == 0) {
        pid_t watcher = fork();
        if (watcher != 0) _exit(watcher < 0 ? 1 : 0);
        WatchCommand(argv.data(), environment, report[1], openMax);
    }
    close(report[1]);
    int ignored = 0;
    while (waitpid(child, &ignored, 0) < 0 && errno == EINTR) {}

    // The watcher reports the command's end; a report that never comes (no watcher, no command)
    // reads as the end of the pipe.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(WaitMilliseconds);
    TCommandOutcome outcome = TCommandOutcome::Failed;
    for (;;) {
        // Rounded up, and the time out is what poll reports: a wait never ends before the deadline.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd wait{report[0], POLLIN, 0};
        int ready = poll(&wait, 1, static_cast<int>(std::max<long long>(left, 0)));
        if (ready == 0) {
            outcome = TCommandOutcome::StillRunning;
            break;
        }
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        int status = 0;
        ssize_t got = read(report[0], &status, sizeof status);
        if (got < 0 && errno == EINTR) continue;
        if (got == static_cast<ssize_t>(sizeof status) && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            outcome = TCommandOutcome::ExitedZero;
        break;
    }
    close(report[0]);
    return outcome;
}
