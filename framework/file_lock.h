#pragma once
// An advisory lock on a lock file (flock), held for the life of the object: how copies of the
// program that share a folder take turns at what they read, change and write back there. The
// lock goes with the process, so a copy that crashed holding it holds it no more; a wait for it
// is bounded, so a copy that stopped holding it (a debugger, SIGSTOP) stalls another only so long.

#include <string>

class TFileLock {
public:
    // Opens Path (made, mode 0600, when missing; a symbolic link is refused) and waits at most
    // WaitMilliseconds (0: not at all) for the lock.
    TFileLock(const std::string& Path, int WaitMilliseconds);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    bool Locked() const { return FLocked; }
    // Why it is not held: the open's errno, or EWOULDBLOCK when the wait ran out.
    int Error() const { return FError; }
    // Lets it go before the object ends.
    void Unlock();

private:
    int FFd = -1;
    bool FLocked = false;
    int FError = 0;
};
