// The format registry read from several threads at once before anyone else has asked for it, as
// the thumbnail workers do when the program starts in the thumbnail view.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <latch>
#include <thread>
#include <vector>

#include "imaging/formats/format_registry.h"

namespace {

// Eight threads look every built-in extension up at the same moment; exits 0 when each found all.
[[noreturn]] void LookUpOnThreadsAtOnce() {
    constexpr int kThreads = 8;
    std::latch start(kThreads);
    std::atomic<int> missed{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
            start.arrive_and_wait();
            for (const char* ext : {"tif", "gif", "jpg", "pcx", "bmp", "ico", "cur", "png", "wmf", "emf", "tga"})
                if (!FindFormatByExt(ext)) ++missed;
        });
    for (std::thread& t : threads) t.join();
    std::exit(missed == 0 && ImgFileFormats().size() == 11 ? 0 : 1);
}

}  // namespace

TEST(FormatRegistryDeathTest, ThreadsAskingFirstAllFindEveryBuiltInFormat) {
    // Each run is a fresh process, so the registry starts unfilled.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int run = 0; run < 5; ++run) EXPECT_EXIT(LookUpOnThreadsAtOnce(), testing::ExitedWithCode(0), "") << run;
}
