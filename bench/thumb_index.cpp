// The thumbnail disk cache's index ("~cche.idx") loaded when the cache folder is taken: an index
// of 100,000 names against one of 10,000, each with one name in twenty listed a second time (as an
// index written by an older copy holds them). A ratio near 10 means the load grows linearly
// (target: at most 12). Each time is the best of a few loads started with cold processor caches.

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/cache_timing.h"
#include "bench/peer_timing.h"
#include "catalogue/thumb_cache.h"

namespace {

// Writes an index of Count distinct names into Folder, every twentieth line repeating an earlier
// name.
void WriteIndex(const std::string& Folder, int Count) {
    std::ofstream out(Folder + "/" + TThumbDiskCache::IndexName, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < Count; ++i) {
        out << "/home/user/Pictures/2024/holiday/IMG_" << i << ".jpg\n";
        if (i % 20 == 19) out << "/home/user/Pictures/2024/holiday/IMG_" << i / 2 << ".jpg\n";
    }
}

// Best of Runs cold loads of the index in Folder, in ms.
double LoadTime(const std::string& Folder, int Count, int Runs) {
    WriteIndex(Folder, Count);
    TThumbDiskCache cache;
    cache.SetMaxCount(TThumbDiskCache::NoLimit);
    cache.SetDirectory(Folder);
    if (cache.GetIndex().size() != size_t(Count))
        std::fprintf(stderr, "loaded %zu names of %d\n", cache.GetIndex().size(), Count);
    double best = 1e300;
    for (int r = 0; r < Runs; ++r) best = std::min(best, bench::ColdMilliseconds([&] { cache.LoadIndex(); }));
    return best;
}

}  // namespace

int main() {
    std::string folder = (std::filesystem::temp_directory_path() / "lumora-thumb-index-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) return 1;
    LoadTime(folder, 2000, 3);  // warm up
    const double small = LoadTime(folder, 10000, 11);
    const double large = LoadTime(folder, 100000, 9);
    std::filesystem::remove_all(folder);
    return bench::ScalingLine("thumbnail index load 100000 vs 10000", large, "10000 entries", small, 12) ? 0 : 1;
}
