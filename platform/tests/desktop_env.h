#pragma once
// The desktop's settings of a test of its own: the user's data and configuration folders, the
// system's configuration folders and GSettings' key file all in a folder named after the process
// (removed afterwards), and no desktop named, so nothing the test writes or reads is the user's.

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "framework/file_utils.h"
#include "framework/sysutils.h"
#include "framework/testing/tool_run.h"
#include "platform/tests/scoped_env.h"

class DesktopEnvTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = GetTempPath() + "lumora-desktop-" + IntToStr(Integer(getpid())) + "-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        desk_ = tmpl + "/";
        for (const char* sub : {"data", "config", "xdg"}) std::filesystem::create_directory(desk_ + sub);
        env_.emplace_back("XDG_DATA_HOME", desk_ + "data");
        env_.emplace_back("XDG_CONFIG_HOME", desk_ + "config");
        env_.emplace_back("XDG_CONFIG_DIRS", desk_ + "xdg");
        env_.emplace_back("GSETTINGS_BACKEND", "keyfile");
        env_.emplace_back("XDG_CURRENT_DESKTOP", nullptr);
    }
    void TearDown() override {
        env_.clear();
        std::error_code ec;
        std::filesystem::remove_all(desk_, ec);
    }
    // Runs a shell command in the test's desktop; its standard output without the final line end.
    static std::string Tool(const std::string& Command) {
        std::string out = testtools::RunTool(Command + " 2>/dev/null").Output;
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    }
    static std::string ReadText(const std::string& Name) {
        std::ifstream in(Name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Writes Text into Name, making its folder.
    static void WriteText(const std::string& Name, const std::string& Text) {
        std::filesystem::create_directories(std::filesystem::path(Name).parent_path());
        std::ofstream(Name, std::ios::binary) << Text;
    }
    static bool HaveTool(const std::string& Name) {
        return testtools::RunTool("command -v " + Name + " >/dev/null 2>&1").Status == 0;
    }
    // A program that writes its arguments, one a line, into Output.
    static void WriteRecorder(const std::string& Program, const std::string& Output) {
        std::filesystem::create_directories(std::filesystem::path(Program).parent_path());
        FILE* f = std::fopen(Program.c_str(), "w");
        ASSERT_NE(f, nullptr);
        // Written whole, then renamed into place: the record is complete once it is there.
        std::fprintf(f, "#!/bin/sh\nfor a in \"$@\"; do printf '%%s\\n' \"$a\"; done > '%s.tmp' && mv '%s.tmp' '%s'\n",
                     Output.c_str(), Output.c_str(), Output.c_str());
        std::fclose(f);
        std::filesystem::permissions(Program, std::filesystem::perms::owner_all);
    }

    std::string desk_;
    std::deque<ScopedEnv> env_;
};
