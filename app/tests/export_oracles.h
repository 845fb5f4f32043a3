#pragma once
// The oracles of the export tools' files: tidy for the pages (what it reports beyond the fixed
// markup the pages are made of: the table's COLS, the missing table summaries, the centred
// description cells) and a link checker (app/tests/export/check_links.py) for every link and
// picture of a page.

#include <cstdlib>
#include <sstream>
#include <string>

#include "framework/testing/tool_run.h"

namespace exporttest {

inline bool HaveTidy() {
    return testtools::RunTool("command -v tidy >/dev/null").Status == 0;
}

// tidy's errors and warnings about Page beyond the fixed set, one a line ("" when there are
// none, or when tidy is missing).
inline std::string TidyFaults(const std::string& Page) {
    if (!HaveTidy()) return "";
    static const char* const known[] = {
        "<table> proprietary attribute \"cols\"",
        "<table> lacks \"summary\" attribute",
        "<td> attribute \"valign\" has invalid value \"center\"",
    };
    std::istringstream lines(testtools::RunTool("tidy -e -q '" + Page + "' 2>&1").Output);
    std::string faults;
    for (std::string line; std::getline(lines, line);) {
        bool fixed = line.find_first_not_of(" \t") == std::string::npos;
        for (const char* k : known) fixed = fixed || line.find(k) != std::string::npos;
        if (!fixed) faults += line + "\n";
    }
    return faults;
}

// "ok" when every link and picture of the pages (quoted for the shell) resolves, else what
// does not.
inline std::string LinkCheck(const std::string& Pages) {
    const char* source = std::getenv("LUMORA_TEST_SOURCE_DIR");
    const auto r = testtools::RunTool("/usr/bin/python3 '" + std::string(source ? source : ".") +
                                      "/app/tests/export/check_links.py' " + Pages + " 2>&1");
    return r.Status == 0 ? "ok" : r.Output;
}

}  // namespace exporttest
