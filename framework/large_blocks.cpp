#include "framework/large_blocks.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define LUMORA_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define LUMORA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
constexpr size_t RedZone = 4096;  // after every block, so that a write past its end is caught
#else
#define LUMORA_POISON(p, n) ((void)(p), (void)(n))
#define LUMORA_UNPOISON(p, n) ((void)(p), (void)(n))
constexpr size_t RedZone = 0;
#endif

namespace {

constexpr size_t RegionSize = size_t(32) << 20;
// Emptied mappings kept for reuse until an idle period, at most.
constexpr size_t KeptEmptyBytes = size_t(96) << 20;
constexpr size_t Granule = 4096;

size_t RoundUp(size_t n, size_t to) {
    return (n + to - 1) / to * to;
}

// One mapping. Blocks are taken from free spans first, best fit, then from the top; a freed
// block joins its free neighbours, and a free span reaching the top lowers it.
struct TRegion {
    size_t Size = 0;
    size_t Top = 0;  // everything from here up is free and outside the free spans
    size_t Touched = 0;  // everything from here up has not been written since it was mapped
    size_t Used = 0;  // bytes in blocks
    size_t Dirty = 0;  // bytes freed into the spans since the last trim (their pages may be held)
    std::map<size_t, size_t> Free;  // free spans below Top: offset -> bytes
};

struct TArena {
    std::mutex Mutex;
    std::atomic<int64_t> LastUse{0};  // steady-clock milliseconds of the last block taken or freed
    std::atomic<bool> FreedSinceTrim{false};
    std::map<char*, TRegion> Regions;  // by base address
    std::map<char*, size_t> Blocks;  // block address -> bytes taken (with the red zone)
};

TArena& Arena() {
    static TArena* arena = new TArena;
    return *arena;
}

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Whether the region is one mapped for a single block larger than a usual mapping (a picture)
// that a block of Size bytes must leave alone: such a region serves only blocks of at least half
// its size, so that the blocks of thumbnails and the like, which come and go all the time, never
// take the front of the room a picture left and make the next picture of that size map another.
bool KeptForLargeBlocks(const TRegion& R, size_t Size) {
    return R.Size > RegionSize && Size < R.Size / 2;
}

// The block of Size bytes taken from the smallest free span that holds it; null when none does.
char* TakeFreeSpan(TArena& A, size_t Size) {
    TRegion* best = nullptr;
    char* bestBase = nullptr;
    std::map<size_t, size_t>::iterator bestSpan;
    for (auto& [base, r] : A.Regions) {
        if (KeptForLargeBlocks(r, Size)) continue;
        for (auto span = r.Free.begin(); span != r.Free.end(); ++span)
            if (span->second >= Size && (!best || span->second < bestSpan->second)) {
                best = &r;
                bestBase = base;
                bestSpan = span;
            }
    }
    if (!best) return nullptr;
    const size_t offset = bestSpan->first, rest = bestSpan->second - Size;
    best->Free.erase(bestSpan);
    if (rest > 0) best->Free.emplace(offset + Size, rest);
    best->Used += Size;
    return bestBase + offset;
}

// The block of Size bytes taken from the top of the region with the least room that holds it;
// Dirty tells how much of it was written before. A picture's mapping serves only a block of at
// least half its size (KeptForLargeBlocks), so that small blocks neither take the room of the
// picture it was made for nor keep it from being emptied when the picture goes. Null when no
// region has room.
char* TakeTop(TArena& A, size_t Size, size_t& Dirty) {
    char* bestBase = nullptr;
    TRegion* best = nullptr;
    for (auto& [base, r] : A.Regions) {
        if (r.Size - r.Top < Size || KeptForLargeBlocks(r, Size)) continue;
        if (!best || r.Size - r.Top < best->Size - best->Top) {
            best = &r;
            bestBase = base;
        }
    }
    if (!best) return nullptr;
    TRegion& r = *best;
    char* block = bestBase + r.Top;
    Dirty = r.Touched > r.Top ? std::min(Size, r.Touched - r.Top) : 0;
    r.Top += Size;
    r.Touched = std::max(r.Touched, r.Top);
    r.Used += Size;
    return block;
}

// The block of Size bytes at the start of a new region; null when it cannot be mapped.
char* TakeNewRegion(TArena& A, size_t Size) {
    const size_t regionSize = std::max(RegionSize, RoundUp(Size, LargePageSize));
    auto* base = static_cast<char*>(MapLargePages(regionSize));
    if (!base) return nullptr;
    LUMORA_POISON(base, regionSize);
    TRegion& r = A.Regions[base];
    r.Size = regionSize;
    r.Top = r.Touched = r.Used = Size;
    return base;
}

// A free span of the region from Offset on, joined with its free neighbours; a span that reaches
// the top lowers it. Either way its pages stay until a trim: the next block taken there (the
// screen copy of the next photograph, say) costs no page faults, each of which is dear where the
// machine itself is virtual.
void ReturnSpan(TRegion& R, size_t Offset, size_t Bytes) {
    const size_t freed = Bytes;
    auto next = R.Free.lower_bound(Offset);
    if (next != R.Free.end() && next->first == Offset + Bytes) {
        Bytes += next->second;
        next = R.Free.erase(next);
    }
    if (next != R.Free.begin()) {
        auto prev = std::prev(next);
        if (prev->first + prev->second == Offset) {
            Offset = prev->first;
            Bytes += prev->second;
            R.Free.erase(prev);
        }
    }
    if (Offset + Bytes < R.Top) {
        R.Free.emplace(Offset, Bytes);
        R.Dirty += freed;
        return;
    }
    R.Top = Offset;
}

}  // namespace

void AdviseLargePages(void* Start, size_t Bytes) {
#ifdef MADV_HUGEPAGE
    if (Bytes < 2 * LargePageSize) return;
    const auto start = reinterpret_cast<uintptr_t>(Start);
    const uintptr_t first = RoundUp(start, LargePageSize);
    const uintptr_t end = (start + Bytes) / LargePageSize * LargePageSize;
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)Start;
    (void)Bytes;
#endif
}

void* MapLargePages(size_t Bytes) {
    // One large page more than asked, so that the block can start on a large page boundary.
    void* mapping = mmap(nullptr, Bytes + LargePageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(mapping);
    const uintptr_t aligned = RoundUp(start, LargePageSize);
    if (aligned > start) munmap(mapping, aligned - start);
    if (const size_t tail = LargePageSize - (aligned - start); tail > 0)
        munmap(reinterpret_cast<void*>(aligned + Bytes), tail);
    void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(block, Bytes, MADV_HUGEPAGE);
#endif
    return block;
}

void* LargeBlockAlloc(size_t Bytes, bool Zero) {
    if (Bytes > SIZE_MAX / 2) return nullptr;  // no mapping can be that large
    const size_t size = RoundUp(std::max<size_t>(Bytes, 1), Granule) + RedZone;
    TArena& a = Arena();
    char* block = nullptr;
    size_t dirty = size;  // the leading bytes of the block that may hold old data
    {
        std::lock_guard<std::mutex> lock(a.Mutex);
        block = TakeFreeSpan(a, size);
        if (!block) block = TakeTop(a, size, dirty);
        if (!block) {
            block = TakeNewRegion(a, size);
            dirty = 0;
        }
        if (!block) return nullptr;
        a.Blocks[block] = size;
    }
    a.LastUse = NowMs();
    LUMORA_UNPOISON(block, Bytes);
    if (Zero && dirty > 0) std::memset(block, 0, std::min(dirty, Bytes));
    return block;
}

bool LargeBlockFree(void* Block) {
    TArena& a = Arena();
    std::lock_guard<std::mutex> lock(a.Mutex);
    auto found = a.Blocks.find(static_cast<char*>(Block));
    if (found == a.Blocks.end()) return false;
    char* block = found->first;
    const size_t size = found->second;
    a.Blocks.erase(found);
    a.LastUse = NowMs();
    a.FreedSinceTrim = true;
    auto region = std::prev(a.Regions.upper_bound(block));
    char* base = region->first;
    TRegion& r = region->second;
    r.Used -= size;
    LUMORA_POISON(block, size);
    if (r.Used == 0) {
        // Emptied: kept with its pages for the next blocks (the next picture of the same size
        // takes no page faults) until the program has been idle a while (LargeBlockTrim). Other
        // mappings kept empty go first when more is kept than KeptEmptyBytes, and this one too
        // when it is larger than that alone.
        r.Top = 0;
        r.Free.clear();
        r.Dirty = 0;
        size_t keptEmpty = r.Size;
        for (auto it = a.Regions.begin(); it != a.Regions.end();) {
            if (it == region || it->second.Used > 0) {
                ++it;
            } else if (keptEmpty + it->second.Size > KeptEmptyBytes) {
                LUMORA_UNPOISON(it->first, it->second.Size);
                munmap(it->first, it->second.Size);
                it = a.Regions.erase(it);
            } else {
                keptEmpty += it->second.Size;
                ++it;
            }
        }
        if (r.Size > KeptEmptyBytes) {
            LUMORA_UNPOISON(base, r.Size);
            munmap(base, r.Size);
            a.Regions.erase(region);
        }
        return true;
    }
    ReturnSpan(r, size_t(block - base), size);
    return true;
}

size_t LargeBlockMappedBytes() {
    TArena& a = Arena();
    std::lock_guard<std::mutex> lock(a.Mutex);
    size_t total = 0;
    for (const auto& [base, r] : a.Regions) total += r.Size;
    return total;
}

size_t LargeBlockKeptBytes() {
    TArena& a = Arena();
    std::lock_guard<std::mutex> lock(a.Mutex);
    size_t total = 0;
    for (const auto& [base, r] : a.Regions) {
        size_t spans = 0;
        for (const auto& span : r.Free) spans += span.second;
        total += std::min(r.Dirty, spans) + (r.Touched > r.Top ? r.Touched - r.Top : 0);
    }
    return total;
}

size_t LargeBlockTrim() {
    TArena& a = Arena();
    std::lock_guard<std::mutex> lock(a.Mutex);
    a.FreedSinceTrim = false;
    size_t given = 0;
    for (auto it = a.Regions.begin(); it != a.Regions.end();) {
        if (it->second.Used > 0) {
            ++it;
            continue;
        }
        given += it->second.Touched;
        LUMORA_UNPOISON(it->first, it->second.Size);
        munmap(it->first, it->second.Size);
        it = a.Regions.erase(it);
    }
    for (auto& [base, r] : a.Regions) {
        // Spans and the top are whole granules; their pages read as zeros when taken again, which
        // the blocks taken from spans never count on.
        for (const auto& [offset, bytes] : r.Free) madvise(base + offset, bytes, MADV_DONTNEED);
        given += r.Dirty;
        r.Dirty = 0;
        if (r.Touched > r.Top) {
            madvise(base + r.Top, r.Touched - r.Top, MADV_DONTNEED);
            given += r.Touched - r.Top;
            r.Touched = r.Top;
        }
    }
    return given;
}

bool LargeBlockTrimDue() {
    return Arena().FreedSinceTrim;
}

Integer LargeBlockIdleMs() {
    return Integer(std::min<int64_t>(NowMs() - Arena().LastUse, INT32_MAX));
}

std::string LargePageHeapTunables(const std::string& KernelSetting, const char* Tunables) {
    constexpr const char* heap = "glibc.malloc.hugetlb";
    if (KernelSetting.find("[madvise]") == std::string::npos || (Tunables && std::strstr(Tunables, heap))) return {};
    return (Tunables && *Tunables ? std::string(Tunables) + ":" : std::string()) + heap + "=1";
}

// Under the sanitizers the program starts again the same way: their allocator takes no notice of
// the tunable, but the start the tests run is the one every user's start takes.
void StartWithLargePageHeap(char** Argv) {
    // The environment's tunables before the start again: "=" and their text, or "-" for none.
    constexpr const char* saved = "LUMORA_TUNABLES_BEFORE";
    auto restore = [](const char* Before) {
        if (Before[0] == '=') setenv("GLIBC_TUNABLES", Before + 1, 1);
        else unsetenv("GLIBC_TUNABLES");
        unsetenv(saved);
    };
    if (const char* before = std::getenv(saved)) {
        restore(std::string(before).c_str());
        return;
    }
    if (const char* preload = std::getenv("LD_PRELOAD"); preload && std::strstr(preload, "vgpreload")) return;
    std::string setting;
    std::getline(std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"), setting);
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    const std::string before = tunables ? "=" + std::string(tunables) : "-";
    const std::string heap = LargePageHeapTunables(setting, tunables);
    if (heap.empty()) return;
    // By the file's own path: the process takes its name from it.
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0 || n >= ssize_t(sizeof path - 1)) return;
    path[n] = 0;
    setenv(saved, before.c_str(), 1);
    setenv("GLIBC_TUNABLES", heap.c_str(), 1);
    execv(path, Argv);
    restore(before.c_str());
}
