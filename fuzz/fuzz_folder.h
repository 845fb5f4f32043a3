#pragma once
// A private scratch folder for fuzz targets that read and write real files: in memory
// (/dev/shm) where there is one, so that the flushes of atomic writes cost nothing, else in the
// temporary folder; removed with its files when the run ends. libFuzzer ends a run stopped by
// Ctrl+C or SIGTERM from its own signal handlers, and a time-out or a crash without the exit
// handlers: the folder goes on those signals before libFuzzer's handlers run, and a folder left by a
// run that ended otherwise (killed, timed out, crashed) goes when the next run starts.

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/testing/signal_cleanup.h"
#include "fuzz/fuzz_check.h"

// The scratch folders in Parent ("lumora-fuzz-PID-XXXXXX") of runs whose process has gone.
inline void RemoveFuzzFoldersOfEndedRuns(const std::string& Parent) {
    const std::string prefix = "lumora-fuzz-";
    std::error_code error;
    for (const auto& e : std::filesystem::directory_iterator(Parent, error)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const size_t dash = name.find('-', prefix.size());
        const std::string pid = name.substr(prefix.size(), dash - prefix.size());
        if (dash == std::string::npos || pid.empty() || pid.size() > 9 ||
            pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (kill(pid_t(std::stol(pid)), 0) == 0 || errno != ESRCH) continue;
        if (e.is_symlink(error) || !e.is_directory(error)) continue;
        std::filesystem::remove_all(e.path(), error);
    }
}

// The folder, with a trailing "/", made on the first call.
inline const std::string& FuzzScratchFolder() {
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        const std::string parent = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tmp ? tmp : "/tmp";
        RemoveFuzzFoldersOfEndedRuns(parent);
        std::string pattern = parent + "/lumora-fuzz-" + std::to_string(getpid()) + "-XXXXXX";
        FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
        signalcleanup::RemoveAtEnd(pattern);
        return pattern + "/";
    }();
    return folder;
}
