/*
 * Opens or creates the lock file and takes an exclusive flock on it. It polls without blocking
 * every 5 ms until the deadline passes. The destructor releases the lock before it closes the
 * descriptor.
 */
#include "framework/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

TFileLock::TFileLock(const std::string& Path, int WaitMilliseconds) {
    FFd = open(Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (FFd < 0) {
        FError = errno;
        return;
    }
    using TClock = std::chrono::steady_clock;
    const auto deadline = TClock::now() + std::chrono::milliseconds(WaitMilliseconds);
    while (flock(FFd, LOCK_EX | LOCK_NB) != 0) {
        // An interrupted call is tried again like a busy lock; any other failure ends the wait
        // with its errno.
        if (errno != EWOULDBLOCK && errno != EINTR) {
            FError = errno;
            return;
        }
        if (TClock::now() >= deadline) {
            FError = EWOULDBLOCK;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    FLocked = true;
}

TFileLock::~TFileLock() {
    Unlock();
    if (FFd >= 0) close(FFd);
}

void TFileLock::Unlock() {
    if (FLocked) flock(FFd, LOCK_UN);
    FLocked = false;
}
