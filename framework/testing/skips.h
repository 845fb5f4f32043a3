#pragma once
// How a test says that it cannot run, and how such a skip is counted. The listener of every test
// program (framework/testing/test_main.cpp) looks at each case that ends skipped:
// - a case that runs only as the child of another case (on a virtual display, as another user,
//   inside a private mount, under a script) skips elsewhere through LUMORA_CHILD_CASE_ONLY(): it is
//   not a skip and is not counted;
// - a skip for something no CI machine has says so through testskips::CannotBeHad(...), one of the
//   short list below (HACKING.md says why for each): counted and named, never a failure;
// - every other skip (GTEST_SKIP() << "xyz is not installed") is for want of a tool, package or
//   capability that ./scripts/test provides (scripts/deps.sh installs scripts/packages/*.txt):
//   counted and named, and under ./scripts/test (LUMORA_STRICT_SKIPS=1) the case fails instead,
//   naming what was missing.
// Every counted case is written, "Suite.Name: reason", into a file of this process in the folder
// LUMORA_SKIP_DIR names; ./scripts/test lists them after the run.
// A test that goes on without a part that needs a missing tool says so through
// LUMORA_PART_NEEDS(...), which counts it the same way; no test returns early in silence.

#include <gtest/gtest.h>

#include <string>

namespace testskips {

// What begins the reason of a case that runs only as a child of another case.
inline constexpr const char kChildCase[] = "(runs only as a child) ";
// What begins the reason of a skip for something no CI machine has.
inline constexpr const char kCannotBeHad[] = "(cannot be had here) ";

// The skips that ./scripts/test cannot help, each told in HACKING.md (Skips).
enum class TCannotBeHad {
    // Not run as root: becoming another user, chown and private mounts need root; CI runs as root.
    NotRoot,
};

inline std::string CannotBeHad(TCannotBeHad Why) {
    std::string text = kCannotBeHad;
    switch (Why) {
        case TCannotBeHad::NotRoot: text += "not run as root"; break;
    }
    return text + ": ";
}

// Where a test goes on without a part that needs What (Available as the test found it): true when
// it is to be had; else the case is marked skipped, naming What, and goes on.
inline bool PartNeeds(bool Available, const std::string& What, const char* File, int Line) {
    if (!Available)
        ::testing::internal::AssertHelper(::testing::TestPartResult::kSkip, File, Line, "") =
            ::testing::Message() << "a part is left out: " << What << " is missing";
    return Available;
}

}  // namespace testskips

// Ends a case that runs only as the child of another case: not counted as a skip. The reason
// follows (LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check").
#define LUMORA_CHILD_CASE_ONLY() GTEST_SKIP() << ::testskips::kChildCase

// if (LUMORA_PART_NEEDS(HaveTool("gifsicle"), "gifsicle")) { the checks through gifsicle }
#define LUMORA_PART_NEEDS(Available, What) ::testskips::PartNeeds((Available), (What), __FILE__, __LINE__)
