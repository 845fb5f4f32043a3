// The file lists of drag and drop under a fuzzer. The input is read as a DROPFILES block, as a URI
// list and as the file managers' copied files: whatever a reader takes is absolute local paths,
// and what is written of them reads back the same.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/drop_files.h"
#include "fuzz/fuzz_check.h"

namespace {

void CheckPaths(const std::vector<std::string>& Paths) {
    FUZZ_CHECK(!Paths.empty());
    for (const std::string& p : Paths) FUZZ_CHECK(!p.empty() && p[0] == '/' && p.find('\0') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> paths, again;
    TDropFilesInfo info;
    if (ReadDropFiles(data, size, paths, &info)) {
        CheckPaths(paths);
        std::vector<uint8_t> block = WriteDropFiles(paths, false);
        FUZZ_CHECK(ReadDropFiles(block.data(), block.size(), again) && again == paths);
        FUZZ_CHECK(ReadUriList(WriteUriList(paths), again) && again == paths);
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (ReadUriList(text, paths)) {
        CheckPaths(paths);
        std::vector<uint8_t> block = WriteDropFiles(paths, false);
        FUZZ_CHECK(ReadDropFiles(block.data(), block.size(), again) && again == paths);
    }
    bool cut = false, cutAgain = false;
    if (ReadGnomeCopiedFiles(text, paths, cut)) {
        CheckPaths(paths);
        FUZZ_CHECK(ReadGnomeCopiedFiles(WriteGnomeCopiedFiles(paths, cut), again, cutAgain) && again == paths &&
                   cutAgain == cut);
    }
    return 0;
}
