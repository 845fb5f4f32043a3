#pragma once
// Large memory blocks (the pixel blocks of images and video frames, a megabyte each) carved from a
// few big mappings with the advice of large pages: a fresh block costs one page fault per 2 MiB
// instead of one per 4 KiB, and a freed block is reused by the next one, its pages held until a
// trim wherever it was in its mapping. A mapping whose blocks are all freed is kept, pages and
// all, for the next blocks (the next photograph of the same size costs no page faults at all, nor
// the kernel's search for free large pages), as long as no more than a few such mappings are
// kept; LargeBlockTrim gives kept memory back, which the application does once it has been idle a
// while (framework/kept_memory.h), so memory follows what is held.
// A mapping made for one block larger than the usual mapping (a photograph) serves only blocks of
// at least half its size: the small blocks that come and go meanwhile (thumbnails' decodes) never
// take the room the photograph leaves to the next one. Thread-safe.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/types.h"

constexpr size_t LargePageSize = size_t(2) << 20;

// A mapping of Bytes (a multiple of LargePageSize) starting on a large page, with the advice to
// back it with large pages (without them it still works with small ones); null on failure.
void* MapLargePages(size_t Bytes);

// Advises the system to back the large pages that lie wholly inside [Start, Start + Bytes) with
// large pages, so that a long buffer fresh from the ordinary allocator (a long text's characters)
// costs a page fault per 2 MiB; pages already written stay as they are. Nothing for less than two
// large pages.
void AdviseLargePages(void* Start, size_t Bytes);

// Gives Buffer (a string or vector about to be written, a long text's or a list of one item a
// character) room for N items, with that advice for its pages.
template <class TBuffer>
void ReserveOnLargePages(TBuffer& Buffer, size_t N) {
    Buffer.reserve(N);
    AdviseLargePages(Buffer.data(), Buffer.capacity() * sizeof(*Buffer.data()));
}

// The room a text made whole (its characters, and an edit control's lists of one item a character
// or a paragraph of it) has for the edits after it: an eighth more than its N items, so that the
// first key typed after a long text is loaded grows it in place rather than copying it all to new
// memory (130 ms for the characters of 10 MB of text).
constexpr size_t WithEditRoom(size_t N) { return N + N / 8 + 16; }

// Gives Buffer that room where it has less (a copy, once); the buffers a load makes have it already.
template <class TBuffer>
void KeepEditRoom(TBuffer& Buffer) {
    if (Buffer.capacity() >= WithEditRoom(Buffer.size())) return;
    TBuffer roomy;
    ReserveOnLargePages(roomy, WithEditRoom(Buffer.size()));
    roomy.assign(Buffer.begin(), Buffer.end());
    Buffer.swap(roomy);
}

// The program's heap on large pages. The C library's allocator asks for them only when told so
// before the program starts (its tunable glibc.malloc.hugetlb), and a kernel that gives large
// pages only where they are asked for (transparent huge pages "madvise") then backs every small
// allocation with pages of 4 KiB: the layout of a 10 MB text faults in some 30,000 of them, about
// a tenth of the time it takes to show. StartWithLargePageHeap, called before the program's static
// objects are made (app/entry/heap_start.cpp), starts the program again, once, with the tunable
// set, and gives it the environment as it was, so that the programs it starts do not inherit the
// tunable. Nothing is done where the kernel backs all memory with large pages or none, where the
// tunable is named already, under valgrind (the program started again would run outside it), or
// when the program cannot be started again. Under the sanitizers the program starts again all the
// same (their allocator ignores the tunable), so that the tests start it as a user's start does.
void StartWithLargePageHeap(char** Argv);
// The rule: the tunables to start again with (Tunables, the environment's, null when unset, with
// the heap's added), or empty for none, by the kernel's setting (the text of
// /sys/kernel/mm/transparent_hugepage/enabled).
std::string LargePageHeapTunables(const std::string& KernelSetting, const char* Tunables);

// Blocks smaller than this belong to the ordinary allocator.
constexpr size_t LargeBlockMinimum = size_t(256) * 1024;

// A block of Bytes (at least LargeBlockMinimum), cleared when Zero; null when no memory can be
// mapped.
void* LargeBlockAlloc(size_t Bytes, bool Zero);
// Frees a block LargeBlockAlloc gave; false (and nothing done) for any other address.
bool LargeBlockFree(void* Block);
// The bytes of address space the large blocks hold now, used or free.
size_t LargeBlockMappedBytes();
// The bytes of free space in the mappings whose pages the program may still hold (written since
// they were mapped or last trimmed).
size_t LargeBlockKeptBytes();
// Gives the mappings kept empty back to the system, and the pages of the free space in the others
// (the space stays mapped and reads as zeros when it is used again); answers the bytes given back,
// at most.
size_t LargeBlockTrim();
// Whether a block was freed since the last trim, and the milliseconds since a block was last
// taken or freed.
bool LargeBlockTrimDue();
Integer LargeBlockIdleMs();

// An allocator for containers that may grow large (pixel blocks): a request of LargeBlockMinimum
// bytes or more comes from the large blocks, anything smaller (or refused there) from the heap.
template <class T>
struct TLargeBlockAllocator {
    using value_type = T;
    TLargeBlockAllocator() = default;
    template <class U>
    TLargeBlockAllocator(const TLargeBlockAllocator<U>&) {}

    T* allocate(size_t N) {
        if (N >= LargeBlockMinimum / sizeof(T) && N <= SIZE_MAX / sizeof(T))
            if (void* block = LargeBlockAlloc(N * sizeof(T), false)) return static_cast<T*>(block);
        return std::allocator<T>().allocate(N);
    }
    void deallocate(T* Block, size_t N) {
        if (N >= LargeBlockMinimum / sizeof(T) && LargeBlockFree(Block)) return;
        std::allocator<T>().deallocate(Block, N);
    }
    template <class U>
    bool operator==(const TLargeBlockAllocator<U>&) const {
        return true;
    }
};
