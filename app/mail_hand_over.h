#pragma once
// The host side of the mail library, off the window's thread. Each e-mail action loads the
// library beside the program on the user-interface thread; a worker thread makes the one call of
// its export, which waits a while for the desktop's mail command, and the answer comes back
// through the main-thread queue (framework/thread.h), where the library is unloaded and the
// answer is reported. The library serves one call at a time, so an action asked for while another
// runs waits its turn. The worker touches nothing but its plain job.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/dynlib.h"

class TMailHandOver {
public:
    // How an action went: the library could not be used (missing, or without its export; Problem
    // says which, with the loader's own words), or its export answered Result. Runs on the
    // user-interface thread.
    using TReport = std::function<void(bool LibraryUsable, int Result, const std::string& Problem)>;

    explicit TMailHandOver(TReport Report);
    // Waits for a call still running (the library bounds its own wait) and unloads the library;
    // nothing more is reported.
    ~TMailHandOver();
    TMailHandOver(const TMailHandOver&) = delete;
    TMailHandOver& operator=(const TMailHandOver&) = delete;

    // Hands Files (full paths) to the library LibraryFile, now or after the actions before it.
    void Send(const std::string& LibraryFile, std::vector<std::string> Files);
    // An action is running or waiting.
    bool Busy() const { return FRunning || !FWaiting.empty(); }

private:
    struct TJob {
        std::string Library;
        std::vector<std::string> Files;
    };
    void StartNext();
    void Finished(int Result);

    TReport FReport;
    std::deque<TJob> FWaiting;
    bool FRunning = false;
    HMODULE FLibrary = nullptr;
    std::thread FWorker;
    // Cleared when this object goes, so an answer still queued is dropped.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};
