#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "framework/dynlib.h"
#include "framework/graphics.h"
#include "framework/kept_memory.h"
#include "framework/large_blocks.h"
#include "framework/testing/ui_test.h"

namespace {

constexpr size_t MiB = size_t(1) << 20;

bool Filled(const void* Block, size_t Bytes, unsigned char Value) {
    const auto* p = static_cast<const unsigned char*>(Block);
    return std::all_of(p, p + Bytes, [&](unsigned char b) { return b == Value; });
}

}  // namespace

// Blocks of a picture's size keep their contents while others come and go in any order, freed
// space is reused, and the memory goes back to the system when the last block is freed and the
// kept mappings are trimmed.
TEST(LargeBlocks, KeepContentsReuseSpaceAndReturnMemory) {
    LargeBlockTrim();
    const size_t before = LargeBlockMappedBytes();
    // One block larger than a mapping's usual size, and smaller ones of sizes that are not
    // multiples of a page.
    auto* huge = static_cast<unsigned char*>(LargeBlockAlloc(40 * MiB, false));
    ASSERT_NE(huge, nullptr);
    std::memset(huge, 0x5A, 40 * MiB);
    const std::vector<size_t> sizes = {921654, LargeBlockMinimum, 3 * MiB + 17, 700001};
    std::vector<unsigned char*> blocks;
    for (int round = 0; round < 12; ++round)
        for (size_t i = 0; i < sizes.size(); ++i) {
            auto* p = static_cast<unsigned char*>(LargeBlockAlloc(sizes[i], false));
            ASSERT_NE(p, nullptr);
            std::memset(p, int(blocks.size() % 251), sizes[i]);
            blocks.push_back(p);
        }
    const size_t peak = LargeBlockMappedBytes();
    EXPECT_GT(peak, before);
    // Every other block is freed, then as many are taken again: they fit into the holes.
    for (size_t k = 0; k < blocks.size(); k += 2) {
        EXPECT_TRUE(LargeBlockFree(blocks[k]));
        blocks[k] = nullptr;
    }
    for (size_t k = 0; k < blocks.size(); k += 2) {
        blocks[k] = static_cast<unsigned char*>(LargeBlockAlloc(sizes[k % sizes.size()], true));
        ASSERT_NE(blocks[k], nullptr);
        EXPECT_TRUE(Filled(blocks[k], sizes[k % sizes.size()], 0)) << k;  // cleared although reused
        std::memset(blocks[k], int(k % 251), sizes[k % sizes.size()]);
    }
    EXPECT_EQ(LargeBlockMappedBytes(), peak);
    for (size_t k = 0; k < blocks.size(); ++k) EXPECT_TRUE(Filled(blocks[k], sizes[k % sizes.size()], k % 251)) << k;
    // Freed from the middle out, so that spans join on both sides.
    for (size_t k = blocks.size() / 2, j = k + 1; k > 0 || j < blocks.size();) {
        if (k > 0) {
            EXPECT_TRUE(LargeBlockFree(blocks[--k]));
        }
        if (j < blocks.size()) {
            EXPECT_TRUE(LargeBlockFree(blocks[j++]));
        }
    }
    EXPECT_TRUE(LargeBlockFree(blocks[blocks.size() / 2]));
    EXPECT_TRUE(Filled(huge, 40 * MiB, 0x5A));
    EXPECT_TRUE(LargeBlockFree(huge));
    LargeBlockTrim();
    EXPECT_EQ(LargeBlockMappedBytes(), before);
}

// A mapping emptied by its picture is kept, pages and all: the next picture of that size takes
// its place (cleared when asked), smaller blocks do not take its room, and a trim gives it back.
// Free space between live blocks keeps its pages until a trim; the live blocks keep their pixels.
TEST(LargeBlocks, AnEmptiedMappingServesTheNextPictureUntilATrim) {
    LargeBlockTrim();
    const size_t before = LargeBlockMappedBytes();
    const size_t picture = 36000000;
    auto* first = static_cast<unsigned char*>(LargeBlockAlloc(picture, false));
    ASSERT_NE(first, nullptr);
    std::memset(first, 0x33, picture);
    const size_t withPicture = LargeBlockMappedBytes();
    EXPECT_TRUE(LargeBlockFree(first));
    EXPECT_EQ(LargeBlockMappedBytes(), withPicture);
    EXPECT_GE(LargeBlockKeptBytes(), picture);
    EXPECT_TRUE(LargeBlockTrimDue());

    auto* small = static_cast<unsigned char*>(LargeBlockAlloc(MiB, false));
    ASSERT_NE(small, nullptr);
    EXPECT_TRUE(small < first || small >= first + picture);
    auto* second = static_cast<unsigned char*>(LargeBlockAlloc(picture, true));
    EXPECT_EQ(second, first);
    EXPECT_TRUE(Filled(second, picture, 0));

    // Free space between live blocks.
    auto* a = static_cast<unsigned char*>(LargeBlockAlloc(MiB, false));
    auto* b = static_cast<unsigned char*>(LargeBlockAlloc(MiB, false));
    auto* c = static_cast<unsigned char*>(LargeBlockAlloc(MiB, false));
    ASSERT_TRUE(a && b && c);
    std::memset(a, 1, MiB);
    std::memset(b, 2, MiB);
    std::memset(c, 3, MiB);
    EXPECT_TRUE(LargeBlockFree(b));
    EXPECT_GE(LargeBlockKeptBytes(), MiB);
    std::memset(second, 0x44, picture);
    EXPECT_TRUE(LargeBlockFree(second));
    EXPECT_GT(LargeBlockTrim(), picture);
    EXPECT_EQ(LargeBlockKeptBytes(), 0u);
    EXPECT_FALSE(LargeBlockTrimDue());
    EXPECT_TRUE(Filled(a, MiB, 1));
    EXPECT_TRUE(Filled(c, MiB, 3));
    for (void* p : {static_cast<void*>(small), static_cast<void*>(a), static_cast<void*>(c)})
        EXPECT_TRUE(LargeBlockFree(p));
    LargeBlockTrim();
    EXPECT_EQ(LargeBlockMappedBytes(), before);
}

// A block freed at the top of a mapping that still holds others (the screen copy of one photograph
// after another, above the thumbnails' decodes) keeps its pages for the next block of its size,
// which takes its place, until a trim gives them back.
TEST(LargeBlocks, ABlockFreedAtTheTopKeepsItsPagesUntilATrim) {
    LargeBlockTrim();
    const size_t copy = 9 * MiB;
    auto* below = static_cast<unsigned char*>(LargeBlockAlloc(copy, false));
    auto* top = static_cast<unsigned char*>(LargeBlockAlloc(copy, false));
    ASSERT_TRUE(below && top);
    std::memset(below, 1, copy);
    std::memset(top, 2, copy);
    EXPECT_TRUE(LargeBlockFree(top));
    EXPECT_GE(LargeBlockKeptBytes(), copy);
    auto* next = static_cast<unsigned char*>(LargeBlockAlloc(copy, true));
    EXPECT_EQ(next, top);
    EXPECT_TRUE(Filled(next, copy, 0));
    EXPECT_TRUE(LargeBlockFree(next));
    EXPECT_GE(LargeBlockTrim(), copy);
    EXPECT_EQ(LargeBlockKeptBytes(), 0u);
    EXPECT_TRUE(Filled(below, copy, 1));
    EXPECT_TRUE(LargeBlockFree(below));
    LargeBlockTrim();
}

// Small blocks that come and go while pictures follow one another (the decodes of thumbnails
// while photographs are shown in turn) stay out of a picture's mapping: when the picture goes,
// the next one of its size takes its place instead of a new mapping, with the small blocks alive
// throughout (taken before the picture went and after it).
TEST(LargeBlocks, SmallBlocksLeaveAPicturesRoomToTheNextPicture) {
    LargeBlockTrim();
    const size_t before = LargeBlockMappedBytes();
    const size_t picture = 36000000, small = 600 * 1024;
    void* first = LargeBlockAlloc(picture, false);
    ASSERT_NE(first, nullptr);
    std::vector<void*> smalls;
    for (int i = 0; i < 3; ++i) smalls.push_back(LargeBlockAlloc(small, false));
    EXPECT_TRUE(LargeBlockFree(first));
    for (int i = 0; i < 3; ++i) smalls.push_back(LargeBlockAlloc(small, false));
    void* second = LargeBlockAlloc(picture, false);
    EXPECT_EQ(second, first);
    for (void* p : smalls) {
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(static_cast<char*>(p) + small <= static_cast<char*>(first) ||
                    static_cast<char*>(p) >= static_cast<char*>(first) + picture);
        EXPECT_TRUE(LargeBlockFree(p));
    }
    EXPECT_TRUE(LargeBlockFree(second));
    LargeBlockTrim();
    EXPECT_EQ(LargeBlockMappedBytes(), before);
}

// Emptied mappings kept at once stay within a bound: older ones go first.
TEST(LargeBlocks, FewEmptiedMappingsAreKept) {
    LargeBlockTrim();
    const size_t before = LargeBlockMappedBytes();
    std::vector<void*> pictures;
    for (int i = 0; i < 6; ++i) pictures.push_back(LargeBlockAlloc(40 * MiB, false));
    for (void* p : pictures) EXPECT_TRUE(LargeBlockFree(p));
    EXPECT_LE(LargeBlockMappedBytes() - before, 96 * MiB);
    EXPECT_GE(LargeBlockMappedBytes() - before, 40 * MiB);
    LargeBlockTrim();
    EXPECT_EQ(LargeBlockMappedBytes(), before);
}

// After large blocks were freed, the application's idle turns have the kept memory given back
// once the program has been idle a while.
TEST(LargeBlocks, KeptMemoryGoesBackAfterAnIdlePeriod) {
    uitest::Start();
    void* p = LargeBlockAlloc(40 * MiB, false);
    ASSERT_NE(p, nullptr);
    std::memset(p, 1, 40 * MiB);
    EXPECT_TRUE(LargeBlockFree(p));
    EXPECT_TRUE(KeptMemoryTrimDue());
    EXPECT_GE(LargeBlockKeptBytes(), 40 * MiB);
    uitest::IdleTurns(1);
    EXPECT_TRUE(uitest::WaitUntil([] { return !LargeBlockTrimDue() && LargeBlockKeptBytes() == 0; },
                                  3 * KeptMemoryIdleMs + 2000));
}

TEST(LargeBlocks, ForeignAndFreedAddressesAreRefused) {
    int local = 0;
    EXPECT_FALSE(LargeBlockFree(&local));
    EXPECT_FALSE(LargeBlockFree(nullptr));
    auto* keep = static_cast<char*>(LargeBlockAlloc(MiB, false));
    auto* p = static_cast<char*>(LargeBlockAlloc(MiB, false));
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(LargeBlockFree(p + 4096));  // inside a block, not its start
    EXPECT_TRUE(LargeBlockFree(p));
    EXPECT_FALSE(LargeBlockFree(p));  // a second free
    EXPECT_TRUE(LargeBlockFree(keep));
}

TEST(LargeBlocks, ThreadsAllocateAndFreeAtOnce) {
    std::vector<std::thread> threads;
    int ok[4] = {1, 1, 1, 1};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &ok] {
            std::vector<unsigned char*> mine;
            for (int i = 0; i < 40; ++i) {
                auto* p = static_cast<unsigned char*>(LargeBlockAlloc(LargeBlockMinimum + size_t(i) * 4099, true));
                if (!p || !Filled(p, LargeBlockMinimum, 0)) ok[t] = 0;
                if (!p) continue;
                std::memset(p, t + 1, LargeBlockMinimum);
                mine.push_back(p);
                if (i % 3 == 0) {
                    LargeBlockFree(mine.front());
                    mine.erase(mine.begin());
                }
            }
            for (unsigned char* p : mine) {
                if (!Filled(p, LargeBlockMinimum, static_cast<unsigned char>(t + 1))) ok[t] = 0;
                LargeBlockFree(p);
            }
        });
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < 4; ++t) EXPECT_TRUE(ok[t]) << t;
}

#if defined(__SANITIZE_ADDRESS__)
TEST(LargeBlocksDeathTest, WritesPastTheEndAndAfterFreeAreCaught) {
    auto* p = static_cast<volatile char*>(LargeBlockAlloc(921654, false));
    ASSERT_NE(p, nullptr);
    EXPECT_DEATH(p[921654] = 1, "AddressSanitizer");
    auto* keep = LargeBlockAlloc(MiB, false);
    LargeBlockFree(const_cast<char*>(p));
    EXPECT_DEATH(p[10] = 1, "AddressSanitizer");
    LargeBlockFree(keep);
}
#endif

// Global memory blocks move between the allocators as they grow past the large-block size and
// shrink below it, keeping their contents, handles and zeroed tails.
TEST(GlobalMemory, BlocksCrossTheLargeBlockSize) {
    const size_t large = LargeBlockMinimum + 1000;
    HGLOBAL h = GlobalAlloc(GHND, 100);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    std::memset(p, 7, 100);
    GlobalUnlock(h);
    ASSERT_EQ(GlobalReAlloc(h, large, GMEM_ZEROINIT | GMEM_MOVEABLE), h);
    p = static_cast<unsigned char*>(GlobalLock(h));
    EXPECT_TRUE(Filled(p, 100, 7));
    EXPECT_TRUE(Filled(p + 100, large - 100, 0));
    EXPECT_EQ(GlobalHandle(p), h);
    GlobalUnlock(h);
    ASSERT_EQ(GlobalReAlloc(h, 50, 0), h);
    p = static_cast<unsigned char*>(GlobalLock(h));
    EXPECT_TRUE(Filled(p, 50, 7));
    EXPECT_EQ(GlobalSize(h), 50u);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);

    // A fixed large block is cleared when asked, and its handle follows it when it moves.
    HGLOBAL f = GlobalAlloc(GPTR, large);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(Filled(f, large, 0));
    std::memset(f, 3, large);
    HGLOBAL moved = GlobalReAlloc(f, 2 * large, GMEM_ZEROINIT);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(GlobalHandle(moved), moved);
    EXPECT_TRUE(Filled(moved, large, 3));
    EXPECT_TRUE(Filled(static_cast<char*>(moved) + large, large, 0));
    EXPECT_EQ(GlobalFree(moved), nullptr);
}

// Containers with the large-block allocator: a picture's pixel block comes from the large blocks
// (and goes back with the bitmap, to the system at a trim), keeps its pixels when the bitmap grows, and small blocks stay
// with the heap.
TEST(LargeBlocks, PictureSizedBitmapsTakeThemAndGiveThemBack) {
    LargeBlockTrim();
    const size_t before = LargeBlockMappedBytes();
    {
        std::vector<unsigned char, TLargeBlockAllocator<unsigned char>> small(LargeBlockMinimum - 1, 7);
        EXPECT_EQ(LargeBlockMappedBytes(), before);
        TBitmap big;
        big.SetSize(4000, 3000);
        EXPECT_GE(LargeBlockMappedBytes(), before + 36 * 1000 * 1000);
        std::memset(big.ScanLine(2999), 0x3C, 12000);
        big.SetSize(4001, 3000);
        EXPECT_TRUE(Filled(big.ScanLine(2999), 12000, 0x3C));
        TBitmap copy;
        copy.Assign(&big);
        EXPECT_TRUE(Filled(copy.ScanLine(2999), 12000, 0x3C));
        EXPECT_TRUE(Filled(small.data(), small.size(), 7));
    }
    LargeBlockTrim();
    EXPECT_EQ(LargeBlockMappedBytes(), before);
}

// The program starts again with its heap on large pages only where the kernel gives them only when
// asked, and keeps whatever tunables the environment names, the heap's own setting above all.
TEST(LargePageHeap, StartsAgainOnlyWhereTheKernelWaitsToBeAsked) {
    const char* madvise = "always [madvise] never";
    const struct {
        const char* Kernel;
        const char* Tunables;
        std::string Expected;
    } cases[] = {
        {madvise, nullptr, "glibc.malloc.hugetlb=1"},
        {madvise, "", "glibc.malloc.hugetlb=1"},
        {madvise, "glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        {madvise, "glibc.malloc.hugetlb=0", ""},
        {madvise, "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2", ""},
        {"[always] madvise never", nullptr, ""},
        {"always madvise [never]", nullptr, ""},
        {"", nullptr, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LargePageHeapTunables(c.Kernel, c.Tunables), c.Expected)
            << c.Kernel << " / " << (c.Tunables ? c.Tunables : "(unset)");
}
