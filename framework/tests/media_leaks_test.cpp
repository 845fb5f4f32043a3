// The leak checker beside the system's media library (framework/qt/media_engine_qt.cpp): what
// GStreamer keeps from its set-up, some of it allocated through the C library where the checker's
// unwinder names no library of theirs (a device provider without its driver), is not reported,
// while a leak of ours in the same process, after the set-up, is, however it was allocated.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/media_player.h"
#include "framework/testing/child_run.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"
#include "framework/testing/ui_test.h"

namespace {

constexpr const char* kLeakChild = "LUMORA_MEDIA_LEAK_CHILD";

// Keeps the last block leaked where the compiler cannot drop the allocation; the pointer itself is
// overwritten, so nothing reaches the block.
char* volatile leaked = nullptr;

[[gnu::noinline]] void LeakOursThroughTheCLibrary() {
    char* text = nullptr;
    if (asprintf(&text, "%s", "sixteen letters!") < 0) return;
    leaked = text;
    leaked = nullptr;
}

[[gnu::noinline]] void LeakOursThroughNew() {
    leaked = new char[17]{};
    leaked = nullptr;
}

}  // namespace

// Run only by the test below: sets the media engine up as the program does, then leaks as
// LUMORA_MEDIA_LEAK_CHILD says ("none", "c-library", "new") and ends, when the leak checker runs.
TEST(MediaLeaks, ChildSetsUpTheMediaEngine) {
    const char* how = std::getenv(kLeakChild);
    if (!how) LUMORA_CHILD_CASE_ONLY() << "run by MediaLeaks.OnlyOursAreReported";
    setenv("QT_MEDIA_BACKEND", "gstreamer", 0);
    uitest::Start();
    EXPECT_FALSE(DecodableMediaExtensions().empty());
    NewSystemMediaEngine().reset();
    const std::string kind = how;
    if (kind == "c-library") LeakOursThroughTheCLibrary();
    if (kind == "new") LeakOursThroughNew();
}

TEST(MediaLeaks, OnlyOursAreReported) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "needs the leak checker (the sanitizer build)";
#endif
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const struct Case {
        const char* Kind;
        bool Reported;
        const char* Named;  // the frame of ours the report names, where its unwinder reaches one
    } cases[] = {
        {"none", false, nullptr},
        // Made as the library's message was, so the report has no frame of ours: it is reported
        // all the same.
        {"c-library", true, nullptr},
        {"new", true, "LeakOursThroughNew"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Kind);
        const testtools::TToolRun run =
            testtools::RunTool(std::string("env ") + kLeakChild + "=" + c.Kind + " '" + self +
                               "' --gtest_filter=MediaLeaks.ChildSetsUpTheMediaEngine 2>&1");
        EXPECT_EQ(run.Output.find("LeakSanitizer: detected memory leaks") != std::string::npos, c.Reported)
            << run.Output;
        if (!c.Reported) {
            EXPECT_TRUE(childrun::Ran(run.Status, run.Output, 1));
            continue;
        }
        EXPECT_NE(run.Status, 0) << run.Output;
        // Ours alone: the block leaked, and nothing of the media library's.
        EXPECT_NE(run.Output.find("SUMMARY: AddressSanitizer: 17 byte(s) leaked in 1 allocation(s)."),
                  std::string::npos)
            << run.Output;
        if (c.Named) {
            EXPECT_NE(run.Output.find(c.Named), std::string::npos) << run.Output;
        }
    }
}
