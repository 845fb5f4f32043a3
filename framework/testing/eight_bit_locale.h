#pragma once
// An 8-bit locale for tests of text that must not follow the user's character classes: under
// ISO-8859-15, say, the C library's isalnum takes the first byte of "é" in UTF-8 (0xC3, "Ã") for
// a letter. The locale of that name that the system has, else one generated with localedef into
// a folder of the test's own, found through LOCPATH (which programs the test starts inherit).

#include <clocale>
#include <cstdlib>
#include <string>

#include "framework/testing/tool_run.h"

namespace testlocale {

// While it lives, LC_CTYPE of this process is an 8-bit locale (ISO-8859-15); Name() is that
// locale, for LC_ALL of the programs the test runs, or "" when none could be had (the test then
// skips). Folder receives a generated locale when the system has none installed.
class TEightBitCType {
public:
    explicit TEightBitCType(const std::string& Folder) {
        if (const char* old = std::setlocale(LC_CTYPE, nullptr)) old_ = old;
        for (const char* name : {"fr_FR.ISO-8859-15", "fr_FR@euro", "en_US.iso885915", "de_DE@euro"})
            if (std::setlocale(LC_CTYPE, name)) {
                name_ = name;
                return;
            }
        // From the locale sources of the "locales" package.
        const std::string into = Folder + "/fr_FR.ISO-8859-15";
        if (testtools::RunTool("localedef -f ISO-8859-15 -i fr_FR '" + into + "' >/dev/null 2>&1").Status > 1) return;
        setenv("LOCPATH", Folder.c_str(), 1);
        locpath_ = true;
        if (std::setlocale(LC_CTYPE, "fr_FR.ISO-8859-15")) name_ = "fr_FR.ISO-8859-15";
    }
    ~TEightBitCType() {
        std::setlocale(LC_CTYPE, old_.c_str());
        if (locpath_) unsetenv("LOCPATH");
    }
    TEightBitCType(const TEightBitCType&) = delete;
    TEightBitCType& operator=(const TEightBitCType&) = delete;

    const std::string& Name() const { return name_; }
    // "LOCPATH=... LC_ALL=<name>" for a command line.
    std::string Environment() const {
        const char* path = std::getenv("LOCPATH");
        return (locpath_ && path ? "LOCPATH='" + std::string(path) + "' " : std::string()) + "LC_ALL=" + name_;
    }

private:
    std::string old_ = "C";
    std::string name_;
    bool locpath_ = false;
};

}  // namespace testlocale
