#pragma once
// A case that runs only as the child of another (LUMORA_CHILD_CASE_ONLY, framework/testing/skips.h)
// is run by its parent starting this test program again with a filter that names it: on a virtual
// display (components/tests/x11_check.h), as another user (framework/testing/other_user.h), inside
// a private mount (platform/tests/file_fixture.h), under a script (app/tests/cups_print.sh, which
// judges the same way). Every parent judges its child's run here: the child ran when it ended with
// status 0 and GoogleTest's summary at its end counts exactly the cases the parent meant to run
// passed. So a child whose filter matches nothing or fewer cases than meant (a case renamed) or
// whose cases ended skipped (its variable not passed on, a tool it lacked) fails its parent, which
// would else stay green having run less than it should. (A test program whose filter selects no case at all also fails
// by itself: framework/testing/test_main.cpp.)

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>

namespace childrun {

// GoogleTest's count of passed cases in its summary ("[  PASSED  ] 3 tests."), the last one in
// Output (a child's own children print theirs before it); -1 when there is none.
inline int PassedCases(const std::string& Output) {
    static const std::string mark = "[  PASSED  ] ";
    const size_t at = Output.rfind(mark);
    if (at == std::string::npos || at + mark.size() >= Output.size() ||
        !std::isdigit(static_cast<unsigned char>(Output[at + mark.size()])))
        return -1;
    return std::atoi(Output.c_str() + at + mark.size());
}

// Whether the child whose exit status and output (standard output and errors) these are ran:
// status 0 and exactly Cases cases passed (the number of cases its filter was meant to select).
inline ::testing::AssertionResult Ran(int Status, const std::string& Output, int Cases) {
    const int passed = PassedCases(Output);
    if (Status == 0 && Cases > 0 && passed == Cases) return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    if (Status != 0)
        failure << "the child ended with status " << Status;
    else if (passed < 0)
        failure << "the child printed no summary of its cases";
    else
        failure << "the child passed " << passed << " cases, where " << Cases << " should have run";
    return failure << "; what it printed:\n" << Output;
}

}  // namespace childrun
