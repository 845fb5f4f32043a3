#include "platform/launch.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "framework/file_utils.h"
#include "framework/forms.h"
#include "framework/mime_database.h"
#include "framework/sysutils.h"
#include "platform/item_prop.h"

namespace {

constexpr Integer LaunchSucceeded = 42;

// "scheme:..." with a scheme of two or more letters (so "C:" never counts).
bool IsUrl(const std::string& File) {
    size_t colon = File.find(':');
    if (colon == std::string::npos || colon < 2 || !IsAsciiLetter(File[0])) return false;
    for (size_t i = 1; i < colon; ++i) {
        const char c = File[i];
        if (!IsAsciiAlnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// A file we may run that holds a program: machine code or a "#!" script. Anything else, even
// with its execute bit set (as everything on some media), is a document.
bool IsProgram(const std::string& Path) {
    struct stat st {};
    if (stat(Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(Path.c_str(), X_OK) != 0) return false;
    char head[4] = {};
    int fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t n = read(fd, head, sizeof head);
    close(fd);
    return (n >= 2 && head[0] == '#' && head[1] == '!') || (n == 4 && std::memcmp(head,
                                                                                  "\x7f"
                                                                                  "ELF",
                                                                                  4) == 0);
}

Integer ErrorResult(int Error) {
    switch (Error) {
        case 0: return LaunchSucceeded;
        case EACCES:
        case EPERM: return SE_ERR_ACCESSDENIED;
        default: return SE_ERR_FNF;
    }
}

constexpr int PrintTimeoutMs = 30000;

}  // namespace

bool StartsAProgram(const std::string& Path) {
    struct stat st {};
    if (stat(Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) return true;
    static const char* const kRunTypes[] = {
        "application/x-desktop",
        "application/x-executable",
        "application/x-pie-executable",
        "application/x-sharedlib",
        "application/x-shellscript",
        "application/x-ms-dos-executable",
        "application/x-msdownload",
        "application/vnd.microsoft.portable-executable",
        "application/x-msi",
        "application/x-ms-shortcut",
        "application/x-java-archive",
        "application/x-java-jnlp-file",
        "application/vnd.appimage",
        "application/x-iso9660-appimage",
        "application/x-bat",
    };
    const std::string byContent = MimeTypeOfFile(Path).Name, byName = MimeTypeOfName(Path).Name;
    for (const char* type : kRunTypes)
        if (byContent == type || byName == type) return true;
    return false;
}

std::string FindOnPath(const std::string& Name) {
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        std::string folder = list.substr(start, end - start);
        std::string candidate = IncludeTrailingPathDelimiter(folder.empty() ? "." : folder) + Name;
        struct stat st {};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return ExpandFileName(candidate);
        start = end + 1;
    }
    return {};
}

int RunAndWait(const std::vector<std::string>& Argv, int TimeoutMs) {
    if (Argv.empty()) return -1;
    const std::string program = Argv[0].find('/') == std::string::npos ? FindOnPath(Argv[0]) : Argv[0];
    if (program.empty()) return -1;
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (size_t i = 1; i < Argv.size(); ++i) argv.push_back(const_cast<char*>(Argv[i].c_str()));
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            if (null > 2) close(null);
        }
        syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
        sigset_t all;
        sigemptyset(&all);
        sigprocmask(SIG_SETMASK, &all, nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    for (int waited = 0;; waited += 10) {
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (done < 0 && errno != EINTR) return -1;
        if (waited >= TimeoutMs) {
            kill(child, SIGKILL);
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
            return -1;
        }
        usleep(10000);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) return -1;
    return WEXITSTATUS(status);
}

std::vector<std::string> SplitCommandLine(const std::string& Parameters) {
    std::vector<std::string> args;
    const std::string& s = Parameters;
    size_t i = 0, n = s.size();
    for (;;) {
        while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (i >= n) break;
        std::string arg;
        bool quoted = false;
        while (i < n) {
            char c = s[i];
            if (!quoted && (c == ' ' || c == '\t')) break;
            if (c == '\\') {
                size_t k = 0;
                while (i + k < n && s[i + k] == '\\') ++k;
                if (i + k < n && s[i + k] == '"') {
                    arg.append(k / 2, '\\');
                    i += k;
                    if (k % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(k, '\\');
                    i += k;
                }
                continue;
            }
            if (c == '"') {
                if (quoted && i + 1 < n && s[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            arg += c;
            ++i;
        }
        args.push_back(std::move(arg));
    }
    return args;
}

namespace {

// What a watcher writes to its outcome descriptor: the program ended with exit code 0, still
// runs at the watch's end, or ended otherwise (or could not be started).
constexpr char kOutcomeEnded = 'E', kOutcomeStillRunning = 'R', kOutcomeFailed = 'F';

// The time on the monotonic clock in milliseconds (safe in a forked child).
long long NowMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Closes every descriptor from First up to Last (both included). Safe in a forked child.
void CloseRange(int First, int Last) {
    if (First > Last) return;
    if (syscall(SYS_close_range, unsigned(First), unsigned(Last), 0U) == 0) return;
    const long open = std::min(sysconf(_SC_OPEN_MAX), 65536L);
    for (long fd = First; fd <= Last && fd < open; ++fd) close(int(fd));
}

// The watcher's part after starting the program: only async-signal-safe calls, a bounded wait
// in small steps, then the outcome written and the watcher gone. It keeps nothing of ours open
// but the outcome's descriptor, so it holds no pipe or socket of the program's owner.
[[noreturn]] void WatchProgram(pid_t Program, int Outcome, long long Deadline) {
    CloseRange(3, Outcome - 1);
    CloseRange(Outcome + 1, ~0U >> 1);
    char result = kOutcomeStillRunning;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(Program, &status, WNOHANG);
        if (done == Program) {
            result = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? kOutcomeEnded : kOutcomeFailed;
            break;
        }
        if (done < 0 && errno != EINTR) {
            result = kOutcomeFailed;
            break;
        }
        if (NowMilliseconds() >= Deadline) break;
        const timespec step{0, 10 * 1000 * 1000};
        nanosleep(&step, nullptr);
    }
    ssize_t ignored = write(Outcome, &result, 1);
    (void)ignored;
    _exit(0);
}

// Starts Argv in a process that belongs to no one of ours (never a zombie). With an Outcome
// descriptor (the write end of a pipe), a watcher process between them waits up to
// WatchMilliseconds for the program and writes how it went there. Answers 0 when the program
// started, else the errno of the failure.
int StartProgram(const std::vector<std::string>& Argv, const std::string& Directory, int Outcome,
                 int WatchMilliseconds) {
    if (Argv.empty()) return ENOENT;
    // Everything the children need is made before forking.
    std::vector<char*> argv;
    for (const std::string& a : Argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const char* dir = Directory.empty() ? nullptr : Directory.c_str();
    const long long deadline = NowMilliseconds() + WatchMilliseconds;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return errno;
    pid_t child = fork();
    if (child < 0) {
        int err = errno;
        close(report[0]);
        close(report[1]);
        return err;
    }
    if (child == 0) {
        // The child ends at once; the program (and its watcher) are left to init.
        setsid();
        if (Outcome >= 0) {
            const pid_t watcher = fork();
            if (watcher != 0) _exit(watcher < 0 ? 1 : 0);
        }
        const pid_t program = fork();
        if (program < 0) {
            if (Outcome >= 0) {
                ssize_t ignored = write(Outcome, &kOutcomeFailed, 1);
                (void)ignored;
            }
            _exit(1);
        }
        if (program != 0) {
            if (Outcome >= 0) WatchProgram(program, Outcome, deadline);
            _exit(0);
        }
        int err = 0;
        if (dir && chdir(dir) != 0) err = errno;
        if (!err) {
            int null = open("/dev/null", O_RDONLY);
            if (null >= 0 && null != 0) {
                dup2(null, 0);
                close(null);
            }
            if (syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
                // Older kernels: mark them one by one.
                long last = std::min(sysconf(_SC_OPEN_MAX), 65536L);
                for (int fd = 3; fd < last; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
            }
            sigset_t all;
            sigemptyset(&all);
            sigprocmask(SIG_SETMASK, &all, nullptr);
            signal(SIGPIPE, SIG_DFL);
            execvp(argv[0], argv.data());
            err = errno;
        }
        ssize_t ignored = write(report[1], &err, sizeof err);
        (void)ignored;
        _exit(127);
    }
    close(report[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    int err = 0;
    ssize_t got;
    while ((got = read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {}
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof err)) return err;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return EAGAIN;  // a fork failed
    return 0;
}

}  // namespace

int StartDetached(const std::vector<std::string>& Argv, const std::string& Directory) {
    return StartProgram(Argv, Directory, -1, 0);
}

int StartDetachedWatched(const std::vector<std::string>& Argv, const std::string& Directory, int WatchMilliseconds) {
    int outcome[2];
    if (pipe2(outcome, O_CLOEXEC) != 0) return -1;
    const int err = StartProgram(Argv, Directory, outcome[1], std::max(0, WatchMilliseconds));
    close(outcome[1]);
    if (err != 0) {
        close(outcome[0]);
        return -1;
    }
    return outcome[0];
}

TWaitedStart ReadStartOutcome(int Fd) {
    if (Fd < 0) return TWaitedStart::Failed;
    char result = 0;
    ssize_t got;
    while ((got = read(Fd, &result, 1)) < 0 && errno == EINTR) {}
    close(Fd);
    // A watcher that ended without a word (killed) knows of no failure.
    if (got != 1 || result == kOutcomeStillRunning) return TWaitedStart::StillRunning;
    return result == kOutcomeEnded ? TWaitedStart::Ended : TWaitedStart::Failed;
}

namespace {

// Why the last start of this thread that failed failed (LastLaunchFailure).
thread_local std::string gLaunchFailure;

// A failed start: its result, with the sentence that says why.
Integer LaunchFailed(Integer Result, std::string Why) {
    gLaunchFailure = std::move(Why);
    return Result;
}

// The sentence of a program that could not be started for the errno Error.
std::string NotStarted(const std::string& Program, int Error) {
    return "The program, " + Program + ", could not be started.  " + SysErrorMessage(Error) + ".";
}

// Starts Argv detached: the result, and the cause when it could not start.
Integer Started(const std::vector<std::string>& Argv, const std::string& Directory, Integer Failure) {
    const int error = StartDetached(Argv, Directory);
    if (error == 0) return LaunchSucceeded;
    return LaunchFailed(Failure ? Failure : ErrorResult(error), NotStarted(Argv[0], error));
}

}  // namespace

std::string LastLaunchFailure() {
    return gLaunchFailure;
}

Integer ShellExecute(HWND Owner, const std::string& Operation, const std::string& File, const std::string& Parameters,
                     const std::string& Directory, Integer) {
    gLaunchFailure.clear();
    if (!Directory.empty() && !DirectoryExists(Directory))
        return LaunchFailed(SE_ERR_PNF, "The folder, " + Directory + ", is not there.");
    const std::string unknownVerb = "Nothing on this system can " + LowerCase(Operation) + " it.";
    // A local file whose name looks like "scheme:..." is still a file.
    std::string local =
        File.empty() || File[0] == '/' || Directory.empty() ? File : IncludeTrailingPathDelimiter(Directory) + File;
    struct stat localStat {};
    if (IsUrl(File) && stat(local.c_str(), &localStat) != 0) {
        if (!Operation.empty() && !SameText(Operation, "open")) return LaunchFailed(SE_ERR_NOASSOC, unknownVerb);
        return Started({"xdg-open", File}, Directory, SE_ERR_NOASSOC);
    }
    if (File.empty()) return LaunchFailed(SE_ERR_FNF, "No file was named.");
    std::string path;
    if (File.find('/') == std::string::npos) {
        std::string inDirectory = IncludeTrailingPathDelimiter(Directory.empty() ? GetCurrentDir() : Directory) + File;
        struct stat st {};
        path = stat(inDirectory.c_str(), &st) == 0 ? inDirectory : FindOnPath(File);
        if (path.empty())
            return LaunchFailed(SE_ERR_FNF, "The file, " + File + ", is neither in the folder nor on the PATH.");
    } else {
        path = File[0] == '/' || Directory.empty() ? File : IncludeTrailingPathDelimiter(Directory) + File;
    }
    path = ExpandFileName(path);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return LaunchFailed(SE_ERR_FNF, "The file, " + path + ", cannot be reached.  " + SysErrorMessage(errno) + ".");
    if (SameText(Operation, "properties"))
        return InvokeShellVerbOnPath("properties", path, Owner)
                   ? LaunchSucceeded
                   : LaunchFailed(SE_ERR_NOASSOC, "Its properties cannot be shown.");
    if (SameText(Operation, "print")) {
        const std::string lp = FindOnPath("lp");
        if (S_ISDIR(st.st_mode)) return LaunchFailed(SE_ERR_NOASSOC, "A folder cannot be printed.");
        if (lp.empty()) return LaunchFailed(SE_ERR_NOASSOC, "The printing system's command, lp, is not installed.");
        // The file's name is absolute: it is never taken for an option.
        const int status = RunAndWait({lp, path}, PrintTimeoutMs);
        if (status == 0) return LaunchSucceeded;
        return LaunchFailed(SE_ERR_NOASSOC, status < 0 ? "The printing system's command, " + lp +
                                                             ", could not run or did not answer in time."
                                                       : "The printing system's command, " + lp +
                                                             ", refused it (exit status " + std::to_string(status) +
                                                             ").");
    }
    if (!Operation.empty() && !SameText(Operation, "open")) return LaunchFailed(SE_ERR_NOASSOC, unknownVerb);
    if (IsProgram(path)) {
        std::vector<std::string> argv{path};
        for (std::string& arg : SplitCommandLine(Parameters)) argv.push_back(std::move(arg));
        return Started(argv, Directory, 0);
    }
    return Started({"xdg-open", path}, Directory, SE_ERR_NOASSOC);
}

Integer ShellExecuteFile(const std::string& File, const std::string& Parameters, const std::string& Directory,
                         Integer ShowCmd) {
    HWND owner = Application->GetMainForm();
    return ShellExecute(owner, "", File, Parameters, Directory, ShowCmd);
}

bool LaunchFileWith(const std::string& Program, const std::string& FullName) {
    if (Program.empty()) return ShellExecuteFile(FullName, "", "", SW_SHOWNORMAL) > 32;
    gLaunchFailure.clear();
    return Started({Program, FullName}, "", 0) > 32;
}
