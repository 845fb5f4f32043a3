// Linked into the program, and into the benchmarks that measure what it does with much small memory:
// the program starts again with its heap on large pages (framework/large_blocks.h) before any of its
// static objects is made, so that what they make is made once, by the program that goes on (a
// benchmark's runtime folder, removed when it ends, would otherwise be left behind by the first).

#include "framework/large_blocks.h"

namespace {

// Runs before the static objects of the program (the C library hands it the program's arguments).
__attribute__((constructor(101))) void StartOnLargePages(int, char** Argv, char**) {
    StartWithLargePageHeap(Argv);
}

}  // namespace
