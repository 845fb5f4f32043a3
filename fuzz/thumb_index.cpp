// The thumbnail cache's index ("~cche.idx") under a fuzzer: the loaded names are the file's
// lines (a line end of LF, or CR LF), empty lines left out and a name listed again kept at its
// first place, whatever the bytes; the index saved and loaded again holds the same names (unless
// one ends in a CR, which the next load takes for part of the line end).

#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/thumb_cache.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_folder.h"

namespace {

// What the index should hold, found the plain way.
std::vector<std::string> Expected(std::string_view Text) {
    std::vector<std::string> names;
    std::set<std::string, std::less<>> seen;
    while (!Text.empty()) {
        const size_t end = std::min(Text.find('\n'), Text.size());
        std::string_view line = Text.substr(0, end);
        Text.remove_prefix(std::min(end + 1, Text.size()));
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && seen.insert(std::string(line)).second) names.emplace_back(line);
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view text(reinterpret_cast<const char*>(Data), Size);
    const std::string& folder = FuzzScratchFolder();
    std::ofstream(folder + TThumbDiskCache::IndexName, std::ios::binary | std::ios::trunc) << text;
    TThumbDiskCache cache;
    cache.SetMaxCount(TThumbDiskCache::NoLimit);
    cache.SetDirectory(folder);
    const std::vector<std::string> names = cache.GetIndex();
    FUZZ_CHECK(names == Expected(text));
    for (const std::string& name : names)
        if (name.back() == '\r') return 0;
    cache.SaveIndex();
    TThumbDiskCache again;
    again.SetMaxCount(TThumbDiskCache::NoLimit);
    again.SetDirectory(folder);
    FUZZ_CHECK(again.GetIndex() == names);
    return 0;
}
