/*
 * Turns SIGTERM, SIGHUP and the desktop's end of session into a single run of the handler given to
 * SetSessionEndHandler. A signal only writes a byte to a pipe, and the watch on the pipe's read
 * end drains it and calls EndSessionNow outside the signal handler. All state lives in one
 * function-local static, and Ended limits the handler to one run.
 */
#include "framework/session_end.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "framework/descriptor_watch.h"

namespace lumora_backend {
// The desktop's session manager calls EndSessionNow (framework/qt/session_end_qt.cpp).
void WatchDesktopSessionEnd();
}  // namespace lumora_backend

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};

struct TSessionEnd {
    std::function<void()> Handler;
    int Pipe[2] = {-1, -1};
    std::unique_ptr<TDescriptorWatch> Watch;
    bool Ended = false;
};

TSessionEnd& TheSessionEnd() {
    static TSessionEnd state;
    return state;
}

// The write end of the pipe, for the signal handler (only async-signal-safe calls there).
volatile sig_atomic_t gSignalFd = -1;

void OnSignal(int) {
    const int saved = errno;
    const char byte = 1;
    // The pipe is nonblocking, so a full pipe drops the byte rather than blocking the handler;
    // errno is saved because write can change it under the interrupted code.
    if (gSignalFd >= 0) (void)!write(gSignalFd, &byte, 1);
    errno = saved;
}

void Drain(int Fd) {
    char buffer[64];
    // Reads until the pipe is empty, so several signals end in one call.
    while (read(Fd, buffer, sizeof buffer) > 0) {}
}

void InstallSignals() {
    TSessionEnd& s = TheSessionEnd();
    // Installs only once; later calls only replace Handler.
    if (s.Pipe[0] >= 0) return;
    if (pipe2(s.Pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    gSignalFd = s.Pipe[1];
    s.Watch = std::make_unique<TDescriptorWatch>(s.Pipe[0], [] {
        Drain(TheSessionEnd().Pipe[0]);
        EndSessionNow();
    });
    for (int sig : kSignals) {
        struct sigaction old {};
        // A signal that was ignored at start stays ignored.
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(sig, &action, nullptr);
    }
    lumora_backend::WatchDesktopSessionEnd();
}

void RemoveSignals() {
    for (int sig : kSignals) {
        struct sigaction old {};
        // Restores the default only while OnSignal is still the installed handler.
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == OnSignal) signal(sig, SIG_DFL);
    }
    TSessionEnd& s = TheSessionEnd();
    if (s.Pipe[0] < 0) return;
    // The watch goes while the toolkit is still there.
    s.Watch.reset();
    // Cleared before closing, so a late signal writes to no closed or reused descriptor.
    gSignalFd = -1;
    for (int& fd : s.Pipe) {
        close(fd);
        fd = -1;
    }
}

}  // namespace

void SetSessionEndHandler(std::function<void()> Handler) {
    TSessionEnd& s = TheSessionEnd();
    s.Handler = std::move(Handler);
    if (s.Handler)
        InstallSignals();
    else
        RemoveSignals();
}

void EndSessionNow() {
    TSessionEnd& s = TheSessionEnd();
    // Ended is set before the handler runs, so a call made during it returns at once; it is never
    // cleared.
    if (s.Ended) return;
    s.Ended = true;
    if (s.Handler) s.Handler();
}

bool SessionEnded() {
    return TheSessionEnd().Ended;
}
