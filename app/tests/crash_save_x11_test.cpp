// A save that dies while it writes a big picture leaves the picture whole and nothing beside it:
// the real program on a virtual display (xvfb-run) shows a quality-95 photo, and once it is on the
// screen (ImageMagick's import counts the window's colours) Alt+comma turns it and Ctrl+S typed
// into its window saves it; the program is killed (kill -9, then kill -TERM) as
// soon as it has the new picture open for writing, and started again. sha256sum and identify read
// the picture back. On a folder where files cannot be made without a name (a bindfs mount, as
// some network mounts) the killed save leaves a hidden temporary file, which the next start,
// showing that folder, removes. Skipped when those tools are missing.

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "components/tests/x11_check.h"
#include "framework/file_utils.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"

extern char** environ;

namespace {

const char* const kCrashSaveChild = "LUMORA_CRASH_SAVE_X11_CHILD";
const char* const kBindfsChildVariable = "LUMORA_CRASH_SAVE_BINDFS_X11_CHILD";

using testtools::RunTool;

std::vector<std::string> Entries(const std::string& Folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Whether the process has a file of Folder open other than Except: the new picture being written
// (a file without a name shows as "#inode (deleted)", a temporary one under its name).
bool WritingIn(pid_t Pid, const std::string& Folder, const std::string& Except) {
    const std::string fds = "/proc/" + std::to_string(Pid) + "/fd/";
    DIR* dir = opendir(fds.c_str());
    if (!dir) return false;
    bool writing = false;
    char target[4096];
    while (dirent* e = readdir(dir)) {
        const ssize_t n = readlink((fds + e->d_name).c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        const std::string path(target, size_t(n));
        if (path.rfind(Folder, 0) == 0 && path != Except) writing = true;
    }
    closedir(dir);
    return writing;
}

ino_t InodeOf(const std::string& Path) {
    struct stat st {};
    return stat(Path.c_str(), &st) == 0 ? st.st_ino : 0;
}

pid_t StartProgram(const std::vector<std::string>& Argv) {
    std::vector<char*> argv;
    for (const std::string& a : Argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// Waits for the program to end; kills it when it does not within a minute.
void Reap(pid_t Pid) {
    if (Pid <= 0) return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int status = 0;
    while (waitpid(Pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(Pid, SIGKILL);
            waitpid(Pid, &status, 0);
            return;
        }
        usleep(10000);
    }
}

// The program started, ended however the test ends.
struct TRunning {
    pid_t Pid = -1;
    ~TRunning() {
        if (Pid > 0) kill(Pid, SIGKILL);
        Reap(Pid);
    }
};

// The program's own store and folders in Base, set up by a first unattended start; without the
// tips and the warnings the starts after it ask nothing, and pictures show at their size (none
// shows before the whole of it is decoded, as a copy reduced for the screen would).
void SetUpProgramHome(const std::string& Program, const std::string& Base) {
    ASSERT_TRUE(ForceDirectories(Base + "runtime"));
    ASSERT_EQ(chmod((Base + "runtime").c_str(), 0700), 0);
    for (const auto& [name, value] : {std::pair<const char*, std::string>{"LUMORA_REGISTRY_DIR", Base + "store"},
                                      {"XDG_DATA_HOME", Base + "data"},
                                      {"XDG_CACHE_HOME", Base + "cache"},
                                      {"XDG_CONFIG_HOME", Base + "config"},
                                      {"XDG_RUNTIME_DIR", Base + "runtime"},
                                      {"HOME", Base}})
        setenv(name, value.c_str(), 1);
    RunTool("QT_QPA_PLATFORM=offscreen LUMORA_QUIT_WHEN_READY=1 '" + Program + "' >/dev/null 2>&1");
    ASSERT_EQ(RunTool("sed -i 's/\"TipsOnStart\"=\"True\"/\"TipsOnStart\"=\"False\"/; "
                      "s/\"GetStarted\"=\"True\"/\"GetStarted\"=\"False\"/; "
                      "s/_Visible\"=\"True\"/_Visible\"=\"False\"/; "
                      "s/\"ImageShrink\"=\"True\"/\"ImageShrink\"=\"False\"/' '" +
                      Base + "store/HKEY_LOCAL_MACHINE.reg'")
                  .Status,
              0);
}

// The id of the first visible window whose title matches Pattern, waiting up to two minutes; ""
// when none came. Each search is made anew: one search ends in error when a window it looks at
// goes away meanwhile, as a start's short-lived windows do.
std::string WindowNamed(const std::string& Pattern) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    do {
        const testtools::TToolRun found =
            RunTool("timeout 20 xdotool search --onlyvisible --name '" + Pattern + "' 2>/dev/null");
        if (found.Status == 0 && !found.Output.empty()) return found.Output.substr(0, found.Output.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < end);
    return {};
}

// Whether the window Id shows a photo of noise: its capture holds many colours, the window's own
// art few. The window comes up before the picture it was started on is decoded, and the picture
// commands wait for it.
bool ShowsNoise(const std::string& Id) {
    const testtools::TToolRun run = RunTool("import -window " + Id + " -format '%k' info: 2>/dev/null");
    return run.Status == 0 && std::atol(run.Output.c_str()) > 20000;
}

// Starts the program on File, a photo of noise, and waits for its window to show it (two minutes
// at most); answers the window's id ("" when it never showed it).
std::string StartShowing(TRunning& Running, const std::string& Program, const std::string& File) {
    Running.Pid = StartProgram({Program, File});
    if (Running.Pid <= 0) return {};
    const std::string id = WindowNamed("^Lumora - " + ExtractFileName(File));
    if (id.empty()) return {};
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!ShowsNoise(id))
        if (std::chrono::steady_clock::now() > end) return {};
    return id;
}

// Types a key chord (xdotool's names, "ctrl s") into the window Id.
void Chord(const std::string& Id, const std::string& Modifier, const std::string& Key) {
    RunTool("xdotool windowactivate --sync " + Id + " 2>/dev/null; xdotool windowfocus --sync " + Id + " keydown " +
            Modifier + " keydown " + Key + " keyup " + Key + " keyup " + Modifier);
}

// A bindfs mount of one folder over another, undone however the test ends.
struct TBindMount {
    std::string Folder;
    ~TBindMount() {
        if (!Folder.empty()) RunTool("fusermount -u '" + Folder + "' 2>/dev/null || umount '" + Folder + "'");
    }
};

}  // namespace

TEST(CrashSaveOnX11, AKilledSaveLeavesThePictureWholeAndNothingBeside) {
    for (const char* tool : {"xvfb-run", "xdotool", "convert", "identify", "import", "sha256sum"})
        if (!x11check::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    x11check::RunChildOnDisplay("CrashSaveX11", kCrashSaveChild);
}

// Runs on the virtual display only.
TEST(CrashSaveX11, ChildOnTheDisplay) {
    if (!std::getenv(kCrashSaveChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string program = std::string(LUMORA_PROGRAM_DIR) + "/lumora";
    ASSERT_TRUE(FileExists(program)) << program;
    // The program's own store and folders.
    const std::string base = IncludeTrailingPathDelimiter(GetTempPath()) + "crash-save/";
    const std::string folder = base + "Photos/";
    ASSERT_TRUE(ForceDirectories(folder));
    SetUpProgramHome(program, base);

    // A photo of a few megabytes, whose writing takes a moment.
    const std::string photo = folder + "photo.jpg";
    ASSERT_EQ(
        RunTool("convert -size 1200x900 xc:red +noise Random -quality 95 -sampling-factor 1x1 '" + photo + "'").Status,
        0);
    auto identify = [&] {
        return RunTool("identify -format '%Q %[jpeg:sampling-factor]' '" + photo + "' 2>&1").Output;
    };
    const std::string original = RunTool("sha256sum < '" + photo + "'").Output;

    // Killed outright while writing, ended by kill -TERM while writing, and ended by kill -TERM
    // once the save is done.
    struct Round {
        int Signal;
        bool WhileWriting;
    };
    for (const Round round : {Round{SIGKILL, true}, Round{SIGTERM, true}, Round{SIGTERM, false}}) {
        SCOPED_TRACE(std::to_string(round.Signal) + (round.WhileWriting ? " while writing" : " after saving"));
        TRunning running;
        const std::string id = StartShowing(running, program, photo);
        const pid_t pid = running.Pid;
        ASSERT_FALSE(id.empty()) << "the program never showed the photo";
        const std::string keys = "timeout 60 xdotool windowactivate --sync " + id +
                                 " 2>/dev/null; timeout 60 xdotool windowfocus --sync " + id + " keydown ";
        bool caught = false;
        // A save the poll below did not see in time is made again.
        for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
            const ino_t before = InodeOf(photo);
            ASSERT_EQ(RunTool(keys + "alt keydown comma keyup comma keyup alt").Status, 0);
            ASSERT_EQ(RunTool(keys + "ctrl keydown s keyup s keyup ctrl").Status, 0);
            const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
            while (std::chrono::steady_clock::now() < end) {
                if (round.WhileWriting && (WritingIn(pid, folder, photo) || Entries(folder).size() > 1)) {
                    kill(pid, round.Signal);
                    caught = true;
                    break;
                }
                if (InodeOf(photo) != before && !WritingIn(pid, folder, photo)) break;  // saved
            }
            if (!round.WhileWriting) {
                ASSERT_NE(InodeOf(photo), before) << "the photo was not saved";
                kill(pid, round.Signal);
                caught = true;
            }
        }
        Reap(pid);
        running.Pid = -1;
        ASSERT_TRUE(caught) << "no save was seen writing";
        // The picture is whole: the old one, or the new one complete.
        const std::string now = RunTool("sha256sum < '" + photo + "'").Output;
        if (now != original) {
            EXPECT_EQ(identify(), "95 1x1,1x1,1x1");
        }
    }
    // Nothing of the killed saves lives on beside the picture.
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"photo.jpg"});
    EXPECT_EQ(identify(), "95 1x1,1x1,1x1");
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
}

TEST(CrashSaveOnX11, AKilledSaveWhereFilesCannotBeNamelessLeavesNothingAfterTheNextStart) {
    for (const char* tool : {"xvfb-run", "xdotool", "convert", "import", "bindfs"})
        if (!x11check::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    x11check::RunChildOnDisplay("CrashSaveBindfsX11", kBindfsChildVariable);
}

// Runs on the virtual display only.
TEST(CrashSaveBindfsX11, ChildOnTheDisplay) {
    if (!std::getenv(kBindfsChildVariable)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string program = std::string(LUMORA_PROGRAM_DIR) + "/lumora";
    ASSERT_TRUE(FileExists(program)) << program;
    const std::string base = IncludeTrailingPathDelimiter(GetTempPath()) + "crash-save-bindfs/";
    const std::string real = base + "real/", folder = base + "Photos/";
    ASSERT_TRUE(ForceDirectories(real));
    ASSERT_TRUE(ForceDirectories(folder));
    SetUpProgramHome(program, base);
    {
        TBindMount mount;
        if (RunTool("bindfs '" + real + "' '" + folder + "' 2>&1").Status != 0) GTEST_SKIP() << "bindfs cannot mount here";
        mount.Folder = folder;
        const std::string photo = folder + "photo.jpg";
        ASSERT_EQ(RunTool("convert -size 1200x900 xc:red +noise Random -quality 95 '" + photo + "'").Status, 0);

        // Killed outright while it writes the new picture under a temporary name.
        {
            TRunning running;
            const std::string id = StartShowing(running, program, photo);
            ASSERT_FALSE(id.empty()) << "the program never showed the photo";
            bool caught = false;
            for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
                const ino_t before = InodeOf(photo);
                Chord(id, "alt", "comma");
                Chord(id, "ctrl", "s");
                const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
                while (std::chrono::steady_clock::now() < end) {
                    if (Entries(folder).size() > 1) {
                        kill(running.Pid, SIGKILL);
                        caught = true;
                        break;
                    }
                    if (InodeOf(photo) != before) break;  // saved before the poll saw it
                }
            }
            ASSERT_TRUE(caught) << "no save was seen writing";
        }
        const std::vector<std::string> left = Entries(folder);
        ASSERT_EQ(left.size(), 2u);
        EXPECT_EQ(left[0].rfind(".photo.jpg.~lumora-", 0), 0u) << left[0];

        // The next start shows the folder and removes what the dead save left, before any save.
        {
            TRunning running;
            ASSERT_FALSE(StartShowing(running, program, photo).empty()) << "the program never showed the photo";
            const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (Entries(folder).size() > 1 && std::chrono::steady_clock::now() < end) usleep(20000);
            EXPECT_EQ(Entries(folder), std::vector<std::string>{"photo.jpg"});
            kill(running.Pid, SIGTERM);
            Reap(running.Pid);
            running.Pid = -1;
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
}
