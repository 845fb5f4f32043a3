#pragma once
// What a test, demo, benchmark or fuzz program leaves when a signal ends it (a time-out, Ctrl+C, a
// closed terminal, an abort): nothing. The scratch folders it names here are removed, and the
// programs it runs in process groups of their own are ended first (and waited for), so that they
// neither outlive it nor write into a folder already removed. Whatever handled the signal before
// (libFuzzer's handlers) runs after that; a signal nobody handled ends the program as it would have.
// Signals the program ignores (nohup's SIGHUP) stay ignored. Only calls that are safe in a signal
// handler run there: no allocation, no library state.

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace signalcleanup {

// Removes what the folder open as Fd holds, links not followed; folders deeper than the limit
// stay (a scratch folder is far shallower).
inline void RemoveContents(int Fd, int Depth) {
    alignas(dirent64) char buffer[1024];
    // Entries removed while the folder is read may make it skip others: it is read again until a
    // pass removes nothing.
    for (int pass = 0; pass < 16; ++pass) {
        bool removed = false;
        lseek(Fd, 0, SEEK_SET);
        for (;;) {
            const ssize_t n = getdents64(Fd, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
                at += e->d_reclen;
                const char* name = e->d_name;
                if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
                if (unlinkat(Fd, name, 0) == 0) {
                    removed = true;
                    continue;
                }
                if (errno != EISDIR || Depth >= 32) continue;
                const int inner = openat(Fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (inner < 0) continue;
                RemoveContents(inner, Depth + 1);
                close(inner);
                if (unlinkat(Fd, name, AT_REMOVEDIR) == 0) removed = true;
            }
        }
        if (!removed) break;
    }
}

// Removes the folder Path with everything in it.
inline void RemoveTree(const char* Path) {
    const int fd = open(Path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    RemoveContents(fd, 0);
    close(fd);
    rmdir(Path);
}

namespace detail {

constexpr int kFolders = 8;
constexpr int kGroups = 16;

struct TFolder {
    char Path[PATH_MAX];
    pid_t Owner;  // a forked child that dies leaves its parent's folders alone
    bool AtExit;  // removed at exit too (RemoveAtEnd)
};
inline TFolder folders[kFolders];
inline std::atomic<int> folderCount{0};
inline std::atomic<pid_t> groups[kGroups];
inline struct sigaction previous[NSIG];

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGABRT, SIGPIPE};

inline void RemoveFolders(bool AtExit) {
    const int savedErrno = errno;
    const int count = folderCount.load();
    for (int i = 0; i < count && i < kFolders; ++i)
        if (folders[i].Owner == getpid() && (folders[i].AtExit || !AtExit)) RemoveTree(folders[i].Path);
    errno = savedErrno;
}

}  // namespace detail

// Removes the folders named to RemoveOnSignal and RemoveAtEnd that this process made.
inline void RemoveFolders() {
    detail::RemoveFolders(false);
}

// Ends the process groups named to EndGroupOnSignal and waits (5 s at most) until the last process
// in them has gone, so that what they remove when they end is removed before the program goes on.
inline void EndGroups() {
    const int savedErrno = errno;
    for (auto& slot : detail::groups)
        if (const pid_t group = slot.load(); group > 0) kill(-group, SIGTERM);
    const timespec step{0, 10 * 1000 * 1000};
    bool running = true;
    for (int turn = 0; turn < 500 && running; ++turn) {
        running = false;
        for (auto& slot : detail::groups) {
            const pid_t group = slot.load();
            if (group <= 0) continue;
            // The group's leader is our child: it stays in the group until it is collected.
            waitpid(group, nullptr, WNOHANG);
            if (kill(-group, 0) == 0) running = true;
        }
        if (running) nanosleep(&step, nullptr);
    }
    // What does not end on SIGTERM ends all the same.
    if (running)
        for (auto& slot : detail::groups)
            if (const pid_t group = slot.load(); group > 0) kill(-group, SIGKILL);
    errno = savedErrno;
}

// Both, as a signal does (for a sanitizer's report, which ends the program without a signal).
inline void EndGroupsAndRemoveFolders() {
    EndGroups();
    RemoveFolders();
}

namespace detail {

inline void OnSignal(int Signal, siginfo_t* Info, void* Context) {
    EndGroupsAndRemoveFolders();
    const struct sigaction& before = previous[Signal];
    if (before.sa_flags & SA_SIGINFO) {
        if (before.sa_sigaction) before.sa_sigaction(Signal, Info, Context);
        return;
    }
    if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
        before.sa_handler(Signal);
        return;
    }
    // The signal ends the program as it would have, once the handler returns.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(Signal, &standard, nullptr);
    raise(Signal);
}

// Puts OnSignal before whatever handles each signal now (again after libFuzzer set its own).
inline void HandleSignals() {
    for (int signal : kSignals) {
        struct sigaction now {};
        if (sigaction(signal, nullptr, &now) != 0) continue;
        if ((now.sa_flags & SA_SIGINFO) ? now.sa_sigaction == OnSignal : now.sa_handler == SIG_IGN) continue;
        previous[signal] = now;
        struct sigaction action {};
        action.sa_sigaction = OnSignal;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

inline bool Keep(const std::string& Folder, bool AtExit) {
    const int at = folderCount.load();
    if (at >= kFolders || Folder.size() >= sizeof folders[at].Path) return false;
    std::strcpy(folders[at].Path, Folder.c_str());
    folders[at].Owner = getpid();
    folders[at].AtExit = AtExit;
    folderCount = at + 1;
    HandleSignals();
    return true;
}

}  // namespace detail

// Folder (a whole path) is removed when a signal ends this process. Answers false when it cannot be
// kept (the path too long, too many folders).
inline bool RemoveOnSignal(const std::string& Folder) {
    return detail::Keep(Folder, false);
}

// Folder is removed when this process exits, or when a signal ends it.
inline void RemoveAtEnd(const std::string& Folder) {
    static const bool atExit = [] { return std::atexit([] { detail::RemoveFolders(true); }) == 0; }();
    (void)atExit;
    detail::Keep(Folder, true);
}

// The process group Group (the leader's process id) is ended when a signal ends this process,
// until ForgetGroup.
inline void EndGroupOnSignal(pid_t Group) {
    for (auto& slot : detail::groups) {
        pid_t none = 0;
        if (slot.compare_exchange_strong(none, Group)) break;
    }
    detail::HandleSignals();
}

inline void ForgetGroup(pid_t Group) {
    for (auto& slot : detail::groups) {
        pid_t group = Group;
        if (slot.compare_exchange_strong(group, 0)) break;
    }
}

// Gives this program a runtime folder of its own (XDG_RUNTIME_DIR, where the sockets of one running
// copy go: components/one_instance.h), removed when the program ends. For benchmarks and demos that
// start the program's windows: where the desktop gives no runtime folder, the program would make
// one in the temporary folder, which would stay after them. It is made in the runtime folder the
// program was given, where there is one, else in the temporary folder.
inline void UsePrivateRuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* tmp = std::getenv("TMPDIR");
    const char* parent = runtime && runtime[0] == '/' && access(runtime, W_OK) == 0 ? runtime
                         : tmp && tmp[0] == '/'                                     ? tmp
                                                                                    : "/tmp";
    std::string folder = std::string(parent) + "/lumora-runtime-XXXXXX";
    if (!mkdtemp(folder.data())) return;
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    RemoveAtEnd(folder);
}

}  // namespace signalcleanup
