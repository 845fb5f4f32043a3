// Every case that skips is counted and named (framework/testing/skips.h): the test program writes
// "Suite.Name: reason" into a file of its own in LUMORA_SKIP_DIR; under LUMORA_STRICT_SKIPS (what
// ./scripts/test runs) a skip for want of a tool fails the case, naming it, while a skip for what
// no CI machine has stays a skip; a case that runs only as a child of another is not counted. A
// script's skip (exit status 77) is counted by framework/testing/watch.sh the same way.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/testing/child_run.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"
#include "framework/tests/scratch_folder.h"

namespace {

// What the files of the kind Kind (".skipped", ".failed") in Folder hold, and the names of the files.
std::string Recorded(const std::string& Folder, const std::string& Kind, std::vector<std::string>* Names = nullptr) {
    std::string text;
    for (const auto& e : std::filesystem::directory_iterator(Folder)) {
        if (e.path().extension() != Kind) continue;
        if (Names) Names->push_back(e.path().filename().string());
        std::ifstream in(e.path());
        text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return text;
}

}  // namespace

// Run only by the test below: skips as LUMORA_SKIPS_TEST_CHILD says.
TEST(Skips, ChildSkips) {
    const char* how = std::getenv("LUMORA_SKIPS_TEST_CHILD");
    if (!how) LUMORA_CHILD_CASE_ONLY() << "run by SkippedCasesAreNamedAndAMissingToolFailsUnderTheStrictMode";
    const std::string kind = how;
    if (kind == "missing") GTEST_SKIP() << "frobnicate is not installed";
    if (kind == "unavailable")
        GTEST_SKIP() << testskips::CannotBeHad(testskips::TCannotBeHad::NotRoot) << "a chown";
    if (kind == "child") LUMORA_CHILD_CASE_ONLY() << "runs elsewhere";
    if (kind == "part") {
        EXPECT_EQ(1 + 1, 2);
        // Named once, without the trace.
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            if (LUMORA_PART_NEEDS(false, "frobnicate")) ADD_FAILURE() << "a missing part ran";
        }
        EXPECT_EQ(2 + 2, 4);
    }
}

using SkipsTest = ScratchFolderTest;

TEST_F(SkipsTest, SkippedCasesAreNamedAndAMissingToolFailsUnderTheStrictMode) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string program = std::filesystem::path(self).filename().string();
    const std::string missing = "Skips.ChildSkips: frobnicate is not installed\n";
    const std::string part = "Skips.ChildSkips: a part is left out: frobnicate is missing\n";
    const std::string unavailable =
        "Skips.ChildSkips: " + testskips::CannotBeHad(testskips::TCannotBeHad::NotRoot) + "a chown\n";
    const struct Case {
        const char* Kind;
        bool Strict;
        bool Fails;
        std::string Skipped, Failed;
    } cases[] = {
        {"missing", false, false, missing, ""},
        {"missing", true, true, "", missing},
        {"part", false, false, part, ""},
        {"part", true, true, "", part},
        {"unavailable", false, false, unavailable, ""},
        {"unavailable", true, false, unavailable, ""},
        {"child", true, false, "", ""},
        {"ran", true, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Kind) + (c.Strict ? " strict" : ""));
        const std::string folder = dir_ + c.Kind + (c.Strict ? "-strict" : "");
        std::filesystem::create_directory(folder);
        const testtools::TToolRun run =
            testtools::RunTool("env LUMORA_SKIP_DIR='" + folder + "' LUMORA_STRICT_SKIPS=" + (c.Strict ? "1" : "0") +
                               " LUMORA_SKIPS_TEST_CHILD=" + c.Kind + " '" + self +
                               "' --gtest_filter=Skips.ChildSkips 2>&1");
        EXPECT_EQ(run.Status != 0, c.Fails) << run.Output;
        std::vector<std::string> names;
        EXPECT_EQ(Recorded(folder, ".skipped", &names), c.Skipped);
        EXPECT_EQ(Recorded(folder, ".failed", &names), c.Failed);
        // A file of the program's own, named after it and its process.
        for (const std::string& name : names) EXPECT_EQ(name.rfind(program + ".", 0), 0u) << name;
        if (c.Fails) {
            // The failure names what was missing, at the place of the skip.
            EXPECT_NE(run.Output.find("skipped for want of what ./scripts/test provides"), std::string::npos)
                << run.Output;
            EXPECT_NE(run.Output.find("frobnicate"), std::string::npos) << run.Output;
            EXPECT_NE(run.Output.find("skips_test.cpp"), std::string::npos) << run.Output;
            EXPECT_NE(run.Output.find("[  FAILED  ] Skips.ChildSkips"), std::string::npos) << run.Output;
        }
    }
}

// A parent judges its child's run (framework/testing/child_run.h): only a child in which the cases
// meant passed ran; one whose cases all skipped, whose filter selects nothing (a child renamed) or
// fewer cases than meant, fails its parent, and a filter that selects nothing fails the program by
// itself, naming the filter.
TEST_F(SkipsTest, AChildThatRanNoCaseFailsItsParent) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const struct Case {
        const char* Filter;
        const char* Kind;
        bool Ran;
    } cases[] = {
        {"Skips.ChildSkips", "ran", true},
        {"Skips.ChildSkips", "child", false},
        {"Skips.ChildSkips", "missing", false},
        {"Skips.ChildRenamed", "ran", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Filter) + " " + c.Kind);
        const testtools::TToolRun run = testtools::RunTool(
            "env LUMORA_SKIP_DIR= LUMORA_STRICT_SKIPS=0 LUMORA_SKIPS_TEST_CHILD=" + std::string(c.Kind) + " '" + self +
            "' --gtest_filter=" + c.Filter + " 2>&1");
        EXPECT_EQ(bool(childrun::Ran(run.Status, run.Output, 1)), c.Ran) << run.Output;
        // One case passed where two were meant to run (a second case renamed) fails as well.
        EXPECT_FALSE(childrun::Ran(run.Status, run.Output, 2)) << run.Output;
        if (std::string(c.Filter) == "Skips.ChildRenamed") {
            EXPECT_NE(run.Output.find("The filter Skips.ChildRenamed selects no test of this program."),
                      std::string::npos)
                << run.Output;
        }
    }
}

// A script that exits 77 (CTest's skip) is named by watch.sh, through which every test runs, and
// fails under the strict mode; its other statuses are its own.
TEST_F(SkipsTest, AScriptsSkipIsNamedAndFailsUnderTheStrictMode) {
    const std::string watch = std::string(std::getenv("LUMORA_TEST_SOURCE_DIR")) + "/framework/testing/watch.sh";
    for (int status : {77, 0, 3}) {
        const std::string script = dir_ + "exits_" + std::to_string(status) + ".sh";
        std::ofstream(script) << "#!/bin/sh\necho frobnicate is not installed\nexit " << status << "\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        for (bool strict : {false, true}) {
            SCOPED_TRACE(std::to_string(status) + (strict ? " strict" : ""));
            const std::string folder = dir_ + std::to_string(status) + (strict ? "-strict" : "");
            std::filesystem::create_directory(folder);
            const testtools::TToolRun run =
                testtools::RunTool("env LUMORA_SKIP_DIR='" + folder + "' LUMORA_STRICT_SKIPS=" + (strict ? "1" : "0") +
                                   " sh '" + watch + "' 60 '" + script + "' 2>&1");
            const std::string named =
                status == 77 ? "exits_77.sh: skipped (exit 77): a tool it needs is missing, as its output says\n" : "";
            EXPECT_EQ(run.Status, status == 77 && strict ? 1 : status) << run.Output;
            EXPECT_EQ(Recorded(folder, strict ? ".failed" : ".skipped"), named);
            EXPECT_EQ(Recorded(folder, strict ? ".skipped" : ".failed"), "");
        }
    }
}
