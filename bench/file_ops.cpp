// The main window's file commands on 1,000 and 10,000 selected files:
//   move 1,000 files across file systems: the quick move of the selection (each file's copy
//     flushed and compared, the overwrite protocol, the row taken out of the list) against mv;
//   trash 1,000 files: Delete with the trash on, without questions, against gio trash;
//   rename 10,000 against 1,000: the batch rename of the selection (the overwrite protocol, the
//     row renamed, the thumbnail forgotten), which should grow with the count.
// Each best of three; the files are made again before every run, for ours and the peer alike.
//   file_ops [WORK_FOLDER [OTHER_FILE_SYSTEM_FOLDER]]
// (defaults: file-ops-bench beside the program, and a folder under /dev/shm). LUMORA_BENCH_ONLY
// set to "move", "trash" or "rename" runs that one alone (for profiling).

#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/app_paths.h"
#include "app/main_window.h"
#include "app/program.h"
#include "bench/peer_timing.h"
#include "bench/window_bench.h"
#include "catalogue/file_list.h"
#include "catalogue/lm_types.h"
#include "components/shell_tree.h"
#include "dialogs/rename.h"
#include "framework/file_utils.h"
#include "framework/registry.h"
#include "framework/testing/ui_test.h"

namespace {

void Remove(const std::string& Path) {
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
}

// Folder made afresh with Count files of Size bytes.
void MakeFiles(const std::string& Folder, int Count, size_t Size) {
    Remove(Folder);
    std::filesystem::create_directories(Folder);
    std::string content(Size, '\0');
    for (int i = 0; i < Count; ++i) {
        for (size_t k = 0; k < Size; ++k) content[k] = char((k * 131 + size_t(i) * 7) & 0xFF);
        char name[32];
        std::snprintf(name, sizeof name, "file%05d.dat", i);
        std::ofstream(Folder + name, std::ios::binary) << content;
    }
}

int CountFiles(const std::string& Folder) {
    int n = 0;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(Folder, ec))
        if (e.is_regular_file()) ++n;
    return n;
}

// The window on Folder with every file selected.
void StartWindowWithAllSelected(const std::string& Folder) {
    bench::StoreWindowSettings(
        Folder, {{"OtherFormat", "*.*#3#3#0#"}, {"ConfirmDeleteFile", "False"}, {"BeepOnAction", "False"}});
    CreateProgramForms();
    uitest::ShowForm(frmMain);
    uitest::IdleTurns(3);
    frmMain->DirTree->SetPath(ExcludeTrailingPathDelimiter(Folder));
    frmMain->DirTreeClick(frmMain->DirTree);
    uitest::IdleTurns(3);
    frmMain->GridControl->SelectAll();
    frmMain->SetCurrentFile("");
}

// Best of three runs of ours: Prepare (untimed) makes the files and the window, Work runs.
double BestOf3(const std::function<void()>& Prepare, const std::function<void()>& Work,
               const std::function<void()>& Finish) {
    double best = 1e300;
    for (int r = 0; r < 3; ++r) {
        Prepare();
        best = std::min(best, bench::Best(1, Work));
        Finish();
    }
    return best;
}

double PeerBestOf3(const std::function<void()>& Prepare, const std::string& Command) {
    double best = 1e300;
    for (int r = 0; r < 3; ++r) {
        Prepare();
        const double ms = bench::RunOnce(Command);
        if (ms < 0) return -1;
        best = std::min(best, ms);
    }
    return best;
}

std::string Quoted(const std::string& S) {
    return "'" + S + "'";
}

void Line(const char* What, double Ours, const char* Peer, double PeerMs, double Limit) {
    if (PeerMs <= 0)
        bench::Report(What, Ours, Peer, PeerMs);
    else
        bench::ScalingLine(What, Ours, Peer, PeerMs, Limit);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    signalcleanup::UsePrivateRuntimeFolder();
    uitest::Start();
    // Beside the program by default: the window watches every folder up the path, and a busy
    // temporary folder would refresh while the commands run.
    const std::string work = IncludeTrailingPathDelimiter(
        argc > 1 ? argv[1] : (std::filesystem::canonical("/proc/self/exe").parent_path() / "file-ops-bench").string());
    bench::GiveProgramNoArguments(argv[0]);
    std::string other = argc > 2 ? IncludeTrailingPathDelimiter(argv[2]) : "/dev/shm/lumora-file-ops-bench/";
    Remove(work);
    std::filesystem::create_directories(work + "program");
    std::filesystem::create_directories(work + "store");
    std::filesystem::create_directories(other);
    struct stat a {
    }, b{};
    if (stat(work.c_str(), &a) != 0 || stat(other.c_str(), &b) != 0 || a.st_dev == b.st_dev) {
        std::fprintf(stderr, "%s is not on another file system than %s\n", other.c_str(), work.c_str());
        return 1;
    }
    setenv("LUMORA_REGISTRY_DIR", (work + "store").c_str(), 1);
    setenv("XDG_DATA_HOME", (work + "xdg").c_str(), 1);
    setenv("XDG_CACHE_HOME", (work + "cache").c_str(), 1);
    CopyFileVerified(AppProgramFolder() + "fmt.res", work + "program/fmt.res");
    SetAppProgramFolder(work + "program/");
    const std::string src = work + "files/";
    const char* only = std::getenv("LUMORA_BENCH_ONLY");
    auto runs = [only](const char* Part) { return !only || std::string(only) == Part; };

    // Moving 1,000 files of 16 KiB to another file system.
    const std::string moved = other + "moved/";
    double ours = 0, peer = 0;
    if (runs("move")) {
        ours = BestOf3(
            [&] {
                MakeFiles(src, 1000, 16384);
                Remove(moved);
                std::filesystem::create_directories(moved);
                StartWindowWithAllSelected(src);
            },
            [&] { frmMain->dospecialmove(true, moved); },
            [&] {
                FreeProgramForms();
                if (CountFiles(moved) != 1000 || CountFiles(src) != 0)
                    std::fprintf(stderr, "moved %d files, %d left\n", CountFiles(moved), CountFiles(src));
            });
        peer = PeerBestOf3(
            [&] {
                MakeFiles(src, 1000, 16384);
                Remove(moved);
                std::filesystem::create_directories(moved);
            },
            "mv " + Quoted(src) + "* " + Quoted(moved));
        Line("move 1,000 files across file systems", ours, "mv", peer, 2.0);
        Remove(moved);
    }

    // Sending 1,000 files to the trash.
    const std::string trash = work + "xdg/Trash/";
    if (runs("trash")) {
        ours = BestOf3(
            [&] {
                MakeFiles(src, 1000, 4096);
                Remove(trash);
                StartWindowWithAllSelected(src);
                frmMain->Settings.MoveToRecycleBin = true;
            },
            [&] { frmMain->actDeleteExecute(frmMain->actDelete); },
            [&] {
                FreeProgramForms();
                if (CountFiles(trash + "files") != 1000)
                    std::fprintf(stderr, "trashed %d files\n", CountFiles(trash + "files"));
            });
        peer = PeerBestOf3(
            [&] {
                MakeFiles(src, 1000, 4096);
                Remove(trash);
            },
            "cd " + Quoted(src) + " && gio trash -- *");
        Line("trash 1,000 files", ours, "gio trash", peer, 2.0);
        Remove(trash);
    }

    // The batch rename of 10,000 files against 1,000.
    auto rename = [&](int Count) {
        return BestOf3(
            [&] {
                MakeFiles(src, Count, 16);
                StartWindowWithAllSelected(src);
            },
            [&] {
                auto* dialog = new TdlgRename(frmMain);
                dialog->BatchRename("Renamed", 1, 5);
                dialog->Free();
            },
            [&] {
                FreeProgramForms();
                if (!FileExists(src + "Renamed00001.dat")) std::fprintf(stderr, "the files were not renamed\n");
            });
    };
    if (runs("rename")) {
        const double small = rename(1000);
        const double large = rename(10000);
        // A batch rename keeps the list sorted as it goes, n log n: ten times the files may cost
        // 10 x log(10,000) / log(1,000) = 13.3 times as long.
        bench::ScalingLine("rename 10,000", large, "1,000", small, 13.3);
    }

    Remove(work);
    Remove(other);
    return 0;
}
