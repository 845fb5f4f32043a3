// Mailvane.so as the program uses it: loaded from the program folder, called once and unloaded,
// with a recording "xdg-email" first on PATH (its exit chosen by the test), the real one handing
// the message to a recording mail client, and no xdg-email at all.

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/testing/tool_run.h"
#include "framework/tests/scratch_folder.h"
#include "mailer/display_name.h"
#include "mailer/mailvane.h"
#include "platform/tests/scoped_env.h"

namespace {

const std::string kLibrary = std::string(LUMORA_PROGRAM_DIR) + "/" + MAILVANE_LIBRARY_NAME;
// The descriptor the test leaves open (without close-on-exec) while the library runs xdg-email.
constexpr int kLeakedDescriptor = 50;

bool LibraryMapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("/" MAILVANE_LIBRARY_NAME) != std::string::npos) return true;
    return false;
}

std::string ReadFile(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Quoted(const std::string& Text) {
    return "'" + Text + "'";  // the test's own folders hold no quote
}

class MailvaneTest : public ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        dir_ = std::filesystem::canonical(dir_).string() + "/";
        std::filesystem::create_directory(dir_ + "bin");
        std::filesystem::create_directory(dir_ + "files");
        const char* path = std::getenv("PATH");
        path_.emplace("PATH", dir_ + "bin:" + (path ? path : "/usr/bin:/bin"));
    }

    // Loads the library from the program folder, calls SendEmail once and unloads it, which
    // leaves nothing of it mapped.
    int Send(const std::vector<std::string>& Files, int ShortNames = 0) {
        std::vector<const char*> files;
        for (const std::string& f : Files) files.push_back(f.c_str());
        return SendRaw(files.data(), static_cast<int>(files.size()), ShortNames);
    }
    int SendRaw(const char* const* Files, int Count, int ShortNames = 0) {
        void* library = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(library, nullptr) << dlerror();
        if (!library) return -100;
        auto send = reinterpret_cast<TSendEmail>(dlsym(library, MAILVANE_EXPORT_NAME));
        EXPECT_NE(send, nullptr);
        int result = send ? send(Files, Count, ShortNames) : -100;
        EXPECT_EQ(dlclose(library), 0) << dlerror();
        EXPECT_FALSE(LibraryMapped()) << "the library stayed loaded";
        return result;
    }

    // A recording xdg-email: it writes its arguments (each ended by a NUL) to "argv", the
    // descriptors it got to "fds", and then runs Tail.
    void InstallStub(const std::string& Tail) {
        std::string stub = dir_ + "bin/xdg-email";
        std::ofstream(stub) << "#!/bin/sh\n"
                            << "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > " << Quoted(dir_ + "argv.part")
                            << "\n"
                            << "mv " << Quoted(dir_ + "argv.part") << " " << Quoted(dir_ + "argv") << "\n"
                            << "{ readlink /proc/$$/fd/0; ls /proc/$$/fd; } > " << Quoted(dir_ + "fds") << "\n"
                            << Tail << "\n";
        std::filesystem::permissions(stub, std::filesystem::perms::owner_all);
    }
    // The arguments the stub was run with, none when it did not run.
    std::optional<std::vector<std::string>> RecordedArguments() {
        if (!std::filesystem::exists(dir_ + "argv")) return std::nullopt;
        std::vector<std::string> argv;
        std::string all = ReadFile(dir_ + "argv");
        for (size_t start = 0, end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
            argv.push_back(all.substr(start, end - start));
        return argv;
    }
    static std::vector<std::string> ExpectedArguments(const std::vector<std::string>& Files) {
        std::vector<std::string> argv{"--utf8"};
        for (const std::string& f : Files) {
            argv.push_back("--attach");
            argv.push_back(f);
        }
        return argv;
    }
    std::string MakeFile(const std::string& Name) {
        std::string path = dir_ + "files/" + Name;
        std::ofstream(path) << Name;
        return path;
    }

    std::optional<ScopedEnv> path_;
};

TEST(ShortenDisplayName, KeepsEightBeforeTheDotThenTheLastTwelve) {
    struct Case {
        const char* name;
        const char* shortName;
    } cases[] = {
        {"short.jpg", "short.jpg"},
        {"abcdefgh.jpg", "abcdefgh.jpg"},  // 12 characters stay
        {".hidden", ".hidden"},  // so do their dots
        {"abcdefghijklmnopq.jpeg", "klmnopq.jpeg"},  // 17-character stem, 4-letter extension
        {"abcdefghijklm.jpg", "fghijklm.jpg"},  // 8 before the dot fits in 12
        {"abcdefghi.jpegxx", "efghi.jpegxx"},  // dot at 10: 8 before it, then 12
        {"a.verylongname.txt", "longname.txt"},  // first dot within the first 9
        {"abcdefgh.jpegxyz", "efgh.jpegxyz"},  // dot at 9 is within them
        {"abcdefghijklmnopqrst", "ijklmnopqrst"},  // no dot
        {"abcd.........xyz.txt", "xyz.txt"},  // leading dots of the rest go
        {"grüße-aus-köln.jpeg", "us-köln.jpeg"},  // characters, not bytes
        {"Ünïcödé-fïlénàmé.jpeg", "ïlénàmé.jpeg"},
    };
    for (const Case& c : cases) EXPECT_EQ(ShortenDisplayName(c.name), c.shortName) << c.name;
}

// The names reach the mail command byte for byte, one --attach each, in order; its exit code
// decides the result.
TEST_F(MailvaneTest, HandsEveryFileToXdgEmailAndAnswersByItsExitCode) {
    std::vector<std::string> files{MakeFile("two words.jpg"),     MakeFile("it's \"quoted\".png"),
                                   MakeFile("$(x);#%.txt"),       MakeFile("-leading dash.gif"),
                                   MakeFile("naïve ünïcode.jpg"), MakeFile("abcdefghijklmnopq.jpeg")};
    struct Case {
        const char* tail;
        int shortNames;
        int result;
    } cases[] = {{"exit 0", 0, MAILVANE_HANDED_OVER},
                 {"exit 0", 1, MAILVANE_HANDED_OVER},
                 {"exit 2", 0, MAILVANE_NOT_SENT},
                 {"exit 4", 0, MAILVANE_NOT_SENT},
                 {"kill -9 $$", 0, MAILVANE_NOT_SENT}};
    int pipe_[2];
    ASSERT_EQ(pipe(pipe_), 0);
    ASSERT_EQ(dup2(pipe_[1], kLeakedDescriptor), kLeakedDescriptor);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        std::filesystem::remove(dir_ + "argv");
        InstallStub(c.tail);
        EXPECT_EQ(Send(files, c.shortNames), c.result);
        EXPECT_EQ(RecordedArguments(), ExpectedArguments(files));
        std::string fds = ReadFile(dir_ + "fds");
        EXPECT_EQ(fds.substr(0, fds.find('\n')), "/dev/null");
        EXPECT_EQ(("\n" + fds).find("\n" + std::to_string(kLeakedDescriptor) + "\n"), std::string::npos) << fds;
    }
    close(kLeakedDescriptor);
    close(pipe_[0]);
    close(pipe_[1]);
}

TEST_F(MailvaneTest, AnEmptyListOpensAnEmptyComposeWindow) {
    InstallStub("exit 0");
    EXPECT_EQ(SendRaw(nullptr, 0), MAILVANE_HANDED_OVER);
    EXPECT_EQ(RecordedArguments(), ExpectedArguments({}));
}

// Bad input, a missing file among others and too many files give 1 and run nothing.
TEST_F(MailvaneTest, RefusedListsRunNothing) {
    InstallStub("exit 0");
    std::string a = MakeFile("a.jpg"), b = MakeFile("b.jpg");
    const char* withNull[] = {a.c_str(), nullptr, b.c_str()};
    const char* valid[] = {a.c_str(), b.c_str()};
    EXPECT_EQ(SendRaw(nullptr, 2), MAILVANE_NOT_SENT);
    EXPECT_EQ(SendRaw(valid, -1), MAILVANE_NOT_SENT);
    EXPECT_EQ(SendRaw(withNull, 3), MAILVANE_NOT_SENT);
    EXPECT_EQ(Send({a, dir_ + "files/missing.jpg", b}), MAILVANE_NOT_SENT);
    EXPECT_EQ(Send({a, ""}), MAILVANE_NOT_SENT);
    EXPECT_EQ(Send({a, dir_ + "files"}), MAILVANE_NOT_SENT);  // a folder is no attachment
    std::vector<std::string> many(MAILVANE_MAX_FILES + 1, a);
    EXPECT_EQ(Send(many), MAILVANE_NOT_SENT);
    EXPECT_EQ(RecordedArguments(), std::nullopt);
}

TEST_F(MailvaneTest, The2708thFileIsTheLastOneAccepted) {
    InstallStub("exit 0");
    std::vector<std::string> files;
    for (int i = 0; i < MAILVANE_MAX_FILES; ++i) files.push_back(MakeFile("f" + std::to_string(i) + ".jpg"));
    EXPECT_EQ(Send(files), MAILVANE_HANDED_OVER);
    EXPECT_EQ(RecordedArguments(), ExpectedArguments(files));

    std::filesystem::remove(dir_ + "argv");
    files.push_back(MakeFile("one too many.jpg"));
    EXPECT_EQ(Send(files), MAILVANE_NOT_SENT);
    EXPECT_EQ(RecordedArguments(), std::nullopt);
}

// Paths go whole, however long (a name of nearly 4 KB here), and relative ones as full paths;
// but arguments longer than the system takes (2708 such names) are never cut to a partial
// hand-over.
TEST_F(MailvaneTest, PathsGoWholeButAnArgumentListTooLongRunsNothing) {
    InstallStub("exit 0");
    std::string folder = dir_ + "files";
    while (folder.size() < 3900) folder += "/.";
    std::string longPath = folder + "/" + std::filesystem::path(MakeFile("x.jpg")).filename().string();
    EXPECT_EQ(Send({longPath}), MAILVANE_HANDED_OVER);
    EXPECT_EQ(RecordedArguments(), ExpectedArguments({longPath}));

    std::filesystem::path current = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    EXPECT_EQ(Send({"files/x.jpg"}), MAILVANE_HANDED_OVER);
    std::filesystem::current_path(current);
    EXPECT_EQ(RecordedArguments(), ExpectedArguments({dir_ + "files/x.jpg"}));

    std::filesystem::remove(dir_ + "argv");
    EXPECT_EQ(Send(std::vector<std::string>(MAILVANE_MAX_FILES, longPath)), MAILVANE_NOT_SENT);
    EXPECT_EQ(RecordedArguments(), std::nullopt);
}

TEST_F(MailvaneTest, NoXdgEmailOnPathMeansNoMailSystem) {
    InstallStub("exit 0");
    std::string a = MakeFile("a.jpg");
    {
        ScopedEnv noPath("PATH", "");
        EXPECT_EQ(Send({a}), MAILVANE_NO_MAIL_SYSTEM);
        EXPECT_EQ(SendRaw(nullptr, -1), MAILVANE_NO_MAIL_SYSTEM);
    }
    {
        // Relative folders of PATH are not searched.
        ScopedEnv relative("PATH", "bin:.");
        std::filesystem::path current = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        EXPECT_EQ(Send({a}), MAILVANE_NO_MAIL_SYSTEM);
        std::filesystem::current_path(current);
    }
    EXPECT_EQ(RecordedArguments(), std::nullopt);
}

// A mail client that keeps xdg-email running has the message after 5 seconds; xdg-email goes on
// by itself and leaves no child of ours behind, running or a zombie.
TEST_F(MailvaneTest, ASlowClientCountsAsHandedOverAfterFiveSeconds) {
    InstallStub("echo $$ > " + Quoted(dir_ + "pid") + "; exec sleep 60");
    std::string a = MakeFile("a.jpg");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Send({a}), MAILVANE_HANDED_OVER);
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 4.9);
    // Well before the client ends (60 s), however loaded the machine.
    EXPECT_LT(seconds, 45);
    EXPECT_EQ(RecordedArguments(), ExpectedArguments({a}));
    pid_t child = waitpid(-1, nullptr, WNOHANG);
    int error = errno;
    EXPECT_EQ(child, -1);
    EXPECT_EQ(error, ECHILD);
    pid_t client = std::atoi(ReadFile(dir_ + "pid").c_str());
    ASSERT_GT(client, 0);
    EXPECT_EQ(kill(client, 0), 0) << "the mail command should still run";
    kill(client, SIGKILL);
}

// Oracles: binutils see SendEmail as the one function the library exports, and its SONAME; it
// needs nothing but the C and C++ runtimes (and the sanitizers' in such a build).
TEST(MailvaneLibrary, ExportsSendEmailAloneUnderItsOwnName) {
    testtools::TToolRun nm = testtools::RunTool("nm -D --defined-only " + Quoted(kLibrary));
    ASSERT_EQ(nm.Status, 0) << "nm (binutils) is needed";
    std::vector<std::string> functions;
    std::istringstream symbols(nm.Output);
    for (std::string address, type, name; symbols >> address >> type >> name;)
        if (type == "T" || type == "t" || type == "W" || type == "i" || type == "u") functions.push_back(name);
    EXPECT_EQ(functions, std::vector<std::string>{"SendEmail"}) << nm.Output;

    testtools::TToolRun readelf = testtools::RunTool("readelf -d " + Quoted(kLibrary));
    ASSERT_EQ(readelf.Status, 0);
    EXPECT_NE(readelf.Output.find("Library soname: [Mailvane.so]"), std::string::npos) << readelf.Output;
    EXPECT_EQ(readelf.Output.find("NODELETE"), std::string::npos);
    std::istringstream lines(readelf.Output);
    for (std::string line; std::getline(lines, line);) {
        size_t open = line.find("Shared library: [");
        if (open == std::string::npos) continue;
        std::string needed = line.substr(open + 17, line.find(']', open) - open - 17);
        bool runtime = false;
        for (const char* allowed : {"libstdc++.so", "libm.so", "libgcc_s.so", "libc.so", "ld-linux", "libasan.so",
                                    "libubsan.so", "libtsan.so"})
            runtime = runtime || needed.rfind(allowed, 0) == 0;
        EXPECT_TRUE(runtime) << needed;
    }
}

// The real xdg-email hands the mail client one "mailto:?attach=..." naming every file,
// URL-encoded, in order: python's urllib reads the same names back.
TEST_F(MailvaneTest, XdgEmailGivesTheMailClientEveryFileInOrder) {
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/xdg-email")) << "xdg-email (xdg-utils) is needed";
    std::string client = dir_ + "mail-client";
    std::ofstream(client) << "#!/bin/sh\nprintf '%s' \"$1\" > " << Quoted(dir_ + "mailto") << "\n";
    std::filesystem::permissions(client, std::filesystem::perms::owner_all);
    std::string reader = dir_ + "read_mailto.py";
    std::ofstream(reader) << "import sys, urllib.parse\n"
                             "url = open(sys.argv[1], encoding='ascii').read()\n"
                             "parts = urllib.parse.urlsplit(url)\n"
                             "print(parts.scheme + ':' + parts.path)\n"
                             "for key, value in urllib.parse.parse_qsl(parts.query, keep_blank_values=True,\n"
                             "                                         strict_parsing=True, errors='strict'):\n"
                             "    print(key, value.encode('utf-8').hex())\n";
    ScopedEnv mailer("MAILER", client);
    std::vector<std::string> files{MakeFile("two words.jpg"),     MakeFile("it's \"quoted\".png"),
                                   MakeFile("$(x);#%.txt"),       MakeFile("-leading dash.gif"),
                                   MakeFile("naïve ünïcode.jpg"), MakeFile("plus+and&equals=.txt")};
    EXPECT_EQ(Send(files), MAILVANE_HANDED_OVER);

    testtools::TToolRun python = testtools::RunTool("python3 " + Quoted(reader) + " " + Quoted(dir_ + "mailto"));
    ASSERT_EQ(python.Status, 0) << python.Output;
    std::istringstream lines(python.Output);
    std::string head;
    std::getline(lines, head);
    EXPECT_EQ(head, "mailto:");
    std::vector<std::string> attached;
    for (std::string key, hex; lines >> key >> hex;) {
        EXPECT_EQ(key, "attach");
        std::string name;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            name += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        attached.push_back(name);
    }
    EXPECT_EQ(attached, files);
}

}  // namespace
