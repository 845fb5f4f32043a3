// Bookmark lists and descriptions in the main window, on generated folders:
//   list vs stat     a list of 10,000 files opened into the bookmark table and the file grid,
//                    against "xargs -d '\n' stat -c '%s %Y'" on the same files (at most 10 times)
//   list             10,000 lines against 1,000 (at most 12 times)
//   description page the description column of a page of 40 rows read from a store of 100,000
//                    entries against one of 10,000 (at most 1.5 times)
//   assign           one description given to 10,000 selected files against 1,000 (at most 12)
// Each time is the best of a few runs.
//   build-bench/bin/descriptions_bookmarks [WORK_FOLDER]

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/app_paths.h"
#include "app/file_grid_presenter.h"
#include "app/main_window.h"
#include "app/program.h"
#include "bench/peer_timing.h"
#include "bench/window_bench.h"
#include "catalogue/descriptions.h"
#include "catalogue/file_list.h"
#include "catalogue/formats_dialog.h"
#include "dbgrid/db_grid.h"
#include "framework/file_utils.h"
#include "framework/ini_file.h"
#include "framework/sysutils.h"
#include "framework/testing/ui_test.h"

namespace {

std::string FileName(const std::string& Dir, int I) {
    char name[64];
    std::snprintf(name, sizeof name, "IMG_%05d.txt", I);
    return Dir + name;
}

// Count one-byte files and a list naming them, one line each (CR LF, as lists are written), with
// the same names one a line for the peer in "names".
std::string MakeFolderAndList(const std::string& Dir, int Count) {
    std::filesystem::create_directories(Dir);
    std::ofstream list(Dir + "list.bkmk", std::ios::binary), names(Dir + "names", std::ios::binary);
    for (int i = 0; i < Count; ++i) {
        const std::string name = FileName(Dir, i);
        std::ofstream(name) << 'x';
        list << name << "\r\n";
        names << name << "\n";
    }
    return Dir + "list.bkmk";
}

// The list opened into the table and the grid, best of three (the default list in between).
double ListTime(const std::string& List, int Count) {
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        frmMain->LoadBookmarkFile(frmMain->DataFolder + "Default.bkmk");
        const auto t0 = bench::Clock::now();
        frmMain->LoadBookmarkFile(List);
        best = std::min(best, bench::Ms(t0, bench::Clock::now()));
        if (frmMain->GridControl->PrepareAllList() != Count)
            std::printf("the list %s shows %d rows\n", List.c_str(), frmMain->GridControl->PrepareAllList());
    }
    return best;
}

// A store of Entries descriptions: the list's 10,000 files first, then files elsewhere.
void MakeStore(const std::string& Dir, int Entries) {
    std::ofstream store(frmMain->DescriptionsFile, std::ios::binary);
    store << "[Descriptions]\r\n";
    for (int i = 0; i < Entries; ++i)
        store << (i < 10000 ? FileName(Dir, i) : "/elsewhere/" + std::to_string(i) + ".jpg") << "=>\"Entry " << i
              << "\",second line<\r\n";
}

// The description column of the grid's first 40 rows, 200 times over, best of three.
double PageTime() {
    TFileGridPresenter* p = frmMain->FileGridPresenter;
    TgxDBGrid* grid = frmMain->FileGrid;
    // The store is parsed on first use; what is timed is a page drawn later.
    std::string text = p->GetDescriptionColumnText(grid->GetItem(0));
    if (text.empty()) std::printf("no description on the first row\n");
    return bench::Best(3, [&] {
        for (int r = 0; r < 200; ++r)
            for (int i = 0; i < 40; ++i) text = p->GetDescriptionColumnText(grid->GetItem(i));
    });
}

// One description for every row of the list, all selected; best of three.
double AssignTime(int Count) {
    return bench::Best(3, [&] {
        frmMain->FileGrid->SelectAll();
        if (frmMain->GridControl->PrepareSelectedList() != Count) std::printf("selection is not %d\n", Count);
        frmMain->AssignDescriptionToSelection("One, \"quoted\"\nand a second line", nullptr);
    });
}

}  // namespace

int main(int argc, char** argv) {
    const std::string work = IncludeTrailingPathDelimiter(argc > 1 ? ExpandFileName(argv[1]) : GetTempPath()) +
                             "descriptions_bookmarks_bench/";
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work + "program");
    std::filesystem::create_directories(work + "store");
    const std::string large = MakeFolderAndList(work + "f10000/", 10000);
    const std::string small = MakeFolderAndList(work + "f1000/", 1000);
    setenv("LUMORA_REGISTRY_DIR", (work + "store").c_str(), 1);
    // The data and caches the program makes for the user go there too.
    setenv("XDG_DATA_HOME", (work + "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (work + "cache").c_str(), 1);
    CopyFileVerified(AppProgramFolder() + "fmt.res", work + "program/fmt.res");
    SetAppProgramFolder(work + "program/");
    bench::StoreWindowSettings(work + "f1000/",
                               {{"Mode", "4"}, {"FileDisplayMode", "0"}, {"ConfirmBookmarkSaves", "False"}});

    // A new store: the desktop's first-run questions are not what is timed. The program gets no
    // file to show (the work folder is the bench's own argument).
    FormatServices().OfferDesktopSetup = false;
    bench::GiveProgramNoArguments(argv[0]);
    signalcleanup::UsePrivateRuntimeFolder();
    uitest::Start();
    CreateProgramForms();
    frmMain->SetBounds(0, 0, 900, 600);
    uitest::ShowForm(frmMain);
    uitest::IdleTurns(3);

    const double listLarge = ListTime(large, 10000);
    const double listSmall = ListTime(small, 1000);
    const double peer = bench::RunBest("xargs -d '\\n' stat -c '%s %Y' < '" + work + "f10000/names' > /dev/null");
    bool met = true;
    bench::Report("list vs stat", listLarge, "xargs stat", peer);
    const bool statMet = peer > 0 && listLarge / peer <= 10;
    std::printf("list vs stat ratio (at most 10.0) %s\n", statMet ? "met" : "NOT met");
    met &= statMet;
    met &= bench::ScalingLine("list 10,000", listLarge, "list 1,000", listSmall, 12);

    frmMain->LoadBookmarkFile(large);
    MakeStore(work + "f10000/", 10000);
    SetDescriptionStoreFile(frmMain->DescriptionsFile);
    const double pageSmall = PageTime();
    MakeStore(work + "f10000/", 100000);
    SetDescriptionStoreFile(frmMain->DescriptionsFile);
    const double pageLarge = PageTime();
    met &= bench::ScalingLine("description page 100,000", pageLarge, "description page 10,000", pageSmall, 1.5);

    MakeStore(work + "f10000/", 0);
    SetDescriptionStoreFile(frmMain->DescriptionsFile);
    const double assignLarge = AssignTime(10000);
    frmMain->LoadBookmarkFile(small);
    const double assignSmall = AssignTime(1000);
    met &= bench::ScalingLine("assign 10,000", assignLarge, "assign 1,000", assignSmall, 12);

    FreeProgramForms();
    std::filesystem::remove_all(work);
    return met ? 0 : 1;
}
