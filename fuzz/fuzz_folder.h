#pragma once
// A private scratch folder for fuzz targets that read and write real files: in memory
// (/dev/shm) where there is one, so that the flushes of atomic writes cost nothing, else in the
// temporary folder; removed with its files when the run ends.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_check.h"

// The folder, with a trailing "/", made on the first call.
inline const std::string& FuzzScratchFolder() {
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm"
                                          : tmp                         ? tmp
                                                                        : "/tmp") +
                              "/lumora-fuzz-XXXXXX";
        FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
        return pattern + "/";
    }();
    static const bool removed = [] {
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
        return true;
    }();
    (void)removed;
    return folder;
}
