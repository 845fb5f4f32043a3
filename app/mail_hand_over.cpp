/*
 * Sends files through a mail library's entry point on a worker thread, one job at a time: Send
 * queues a job, StartNext loads the library and starts the worker, and the result returns to the
 * main thread by TThread::Queue to Finished, which frees the library and starts the next job.
 */
#include "app/mail_hand_over.h"

#include "framework/thread.h"
#include "mailer/mailvane.h"

TMailHandOver::TMailHandOver(TReport Report) : FReport(std::move(Report)) {}

// Clearing the flag first drops a result queued after destruction instead of letting it reach
// Finished.
TMailHandOver::~TMailHandOver() {
    *FAlive = false;
    if (FWorker.joinable()) FWorker.join();
    if (FLibrary) FreeLibrary(FLibrary);
}

void TMailHandOver::Send(const std::string& LibraryFile, std::vector<std::string> Files) {
    FWaiting.push_back({LibraryFile, std::move(Files)});
    StartNext();
}

void TMailHandOver::StartNext() {
    while (!FRunning && !FWaiting.empty()) {
        TJob job = std::move(FWaiting.front());
        FWaiting.pop_front();
        HMODULE library = LoadLibrary(job.Library);
        auto send = library ? reinterpret_cast<TSendEmail>(GetProcAddress(library, MAILVANE_EXPORT_NAME)) : nullptr;
        // A library that does not load, or lacks the entry point, is reported as failed and the
        // loop moves on to the next job.
        if (!send) {
            const std::string problem =
                library ? std::string("it has no entry point ") + MAILVANE_EXPORT_NAME : LastLibraryError();
            if (library) FreeLibrary(library);
            if (FReport) FReport(false, 0, problem);
            continue;
        }
        FRunning = true;
        FLibrary = library;
        FWorker = std::thread([this, send, files = std::move(job.Files), alive = FAlive] {
            std::vector<const char*> paths;
            for (const std::string& name : files) paths.push_back(name.c_str());
            const int result = send(paths.data(), int(paths.size()), 0);
            TThread::Queue(nullptr, [this, alive, result] {
                if (*alive) Finished(result);
            });
        });
    }
}

void TMailHandOver::Finished(int Result) {
    // The worker has made its call and only ends now.
    FWorker.join();
    FreeLibrary(FLibrary);
    FLibrary = nullptr;
    FRunning = false;
    // The next job is started before this job's result is reported.
    StartNext();
    if (FReport) FReport(true, Result, std::string());
}
