#pragma once
// LUMORA_VECTOR_CLONES in front of a function whose loops the compiler vectorises builds it
// twice on x86-64, once for the baseline processor and once for processors with AVX2, and the
// loader picks the one the processor runs. Loops over interleaved pixels (three bytes apart)
// vectorise only with the byte shuffles of the later instruction sets. Elsewhere it is empty, and
// so it is under ThreadSanitizer, whose instrumented choice of a clone would run while the loader
// relocates the program, before the sanitizer's run-time starts, and crash it.

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define LUMORA_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define LUMORA_VECTOR_CLONES
#endif
