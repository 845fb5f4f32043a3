/*
 * Gives kept memory back: trims the large-block mappings, counts the calling thread's scratch
 * bytes before releasing them, then trims the heap.
 */
#include "framework/kept_memory.h"

#include <malloc.h>

#include "framework/large_blocks.h"
#include "framework/scratch_memory.h"

bool KeptMemoryTrimDue() {
    return LargeBlockTrimDue() || ScratchMemoryKeptBytes() > 0;
}

size_t TrimKeptMemory() {
    size_t given = LargeBlockTrim();
    given += ScratchMemoryKeptBytes();
    ReleaseScratchMemory();
    malloc_trim(0);
    return given;
}
