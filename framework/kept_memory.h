#pragma once
// Memory the program keeps for reuse goes back to the system once it has not been wanted for a
// while: the free space of the large-block mappings, the user-interface thread's spare scratch
// block and the heap's free memory. The application's idle turns arm a timer for it when large
// blocks were freed; it trims after KeptMemoryIdleMs without a large block taken or freed.

#include <cstddef>

#include "framework/types.h"

constexpr Integer KeptMemoryIdleMs = 1000;

// Whether anything was freed for reuse since the last trim.
bool KeptMemoryTrimDue();
// Gives it back now (the scratch block of the calling thread only); answers the bytes of
// large-block pages and scratch block given back, at most.
size_t TrimKeptMemory();
