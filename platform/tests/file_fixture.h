#pragma once
// Scratch folders for file tests: one on the temporary folder's file system, one on a second
// file system when the machine has one (/dev/shm on its own device), and a child process with a
// tiny private tmpfs for running out of space (or this test program run again inside one).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "framework/file_utils.h"
#include "framework/testing/child_run.h"
#include "framework/tests/scratch_folder.h"

// A new folder (with a trailing "/") on another file system than Near: under /dev/shm when that
// is its own device; "" when the machine has none. The caller removes it.
inline std::string MakeOtherFileSystemFolder(const std::string& Near) {
    struct stat a {
    }, b{};
    if (stat(Near.c_str(), &a) != 0 || stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev) return {};
    std::string tmpl = "/dev/shm/lumora-other-XXXXXX";
    if (!mkdtemp(tmpl.data())) return {};
    return tmpl + "/";
}

// Takes what room is left on File's disk with File (made or emptied): no free block stays. True
// when the disk refused more with ENOSPC.
inline bool FillDiskWith(const std::string& File) {
    const int fd = open(File.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::string block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) {}
    const bool full = errno == ENOSPC;
    close(fd);
    return full;
}

// Runs Body in a child process that has its own mounts and a tmpfs of SizeKiB at Folder (made
// here), read-only with ReadOnly. Answers Body's result, 128 plus the signal when the child was
// killed, or -1 when the system refuses a private mount.
inline int WithTmpfs(const std::string& Folder, int SizeKiB, const std::function<int()>& Body, bool ReadOnly = false) {
    std::filesystem::create_directories(Folder);
    uid_t uid = geteuid();
    gid_t gid = getegid();
    pid_t pid = fork();
    if (pid == 0) {
        if (unshare(CLONE_NEWNS) != 0) {
            if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(77);
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
            std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
        }
        std::string options = "size=" + std::to_string(SizeKiB) + "k";
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", Folder.c_str(), "tmpfs", ReadOnly ? MS_RDONLY : 0, options.c_str()) != 0)
            _exit(77);
        _exit(Body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 77) return -1;
    return WEXITSTATUS(status);
}

// Runs the tests Filter of this very program again in a child process with a private tmpfs of
// SizeKiB at Folder (read-only with ReadOnly), mounted before the program starts, and
// Variable=Folder in its environment.
// A test that has started the toolkit cannot go on in a forked copy (its threads are not there),
// so the child only mounts and starts the program afresh. Answers whether the child ran, Cases of
// its cases passing, exactly as many as the filter was meant to select (framework/testing/child_run.h),
// or nothing when the system refuses a private mount.
inline std::optional<testing::AssertionResult> RunTestsWithTmpfs(const std::string& Folder, int SizeKiB,
                                                                 const std::string& Filter, int Cases,
                                                                 const std::string& Variable, bool ReadOnly = false) {
    // Everything the child needs is made before the fork; what it prints goes to a file of ours.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string filter = "--gtest_filter=" + Filter;
    const std::string setting = Variable + "=" + Folder;
    std::vector<char*> environment;
    for (char** e = environ; *e; ++e) environment.push_back(*e);
    environment.push_back(const_cast<char*>(setting.c_str()));
    environment.push_back(nullptr);
    char* args[] = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};
    std::string log = (std::filesystem::temp_directory_path() / "lumora-child-XXXXXX").string();
    const int out = mkostemp(log.data(), O_CLOEXEC);
    if (out < 0) return testing::AssertionFailure() << "no file for the child's output: " << std::strerror(errno);
    const int status = WithTmpfs(
        Folder, SizeKiB,
        [&] {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
            execve(self.c_str(), args, environment.data());
            return 127;
        },
        ReadOnly);
    close(out);
    std::ifstream in(log, std::ios::binary);
    const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unlink(log.c_str());
    if (status < 0) return std::nullopt;
    return childrun::Ran(status, output, Cases);
}

class FileTest : public ScratchFolderTest {
protected:
    void TearDown() override {
        std::error_code ec;
        if (!other_.empty()) std::filesystem::remove_all(other_, ec);
        ScratchFolderTest::TearDown();
    }
    static std::string Make(const std::string& path, const std::string& content = "") {
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static bool Exists(const std::string& path) {
        struct stat st {};
        return lstat(path.c_str(), &st) == 0;
    }
    // Names in a folder, sorted (hidden ones included).
    static std::vector<std::string> Names(const std::string& folder) {
        std::vector<std::string> names;
        std::error_code ec;
        for (auto& e : std::filesystem::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A scratch folder on another file system than dir_, "" when the machine has none.
    std::string OtherFileSystem() {
        other_ = MakeOtherFileSystemFolder(dir_);
        return other_;
    }
private:
    std::string other_;
};
