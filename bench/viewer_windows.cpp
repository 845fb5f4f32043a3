// Secondary viewer windows on 12-megapixel JPEGs: opening ten windows, each on its own
// photograph, against opening one (the cost of a window must not grow with the windows already
// open: at most 12 times), and the memory a window costs at its peak against the bitmap it shows
// (at most 1.5 times): the larger of what the process's peak grows by while one window opens and
// of what the ten windows add to it over the whole run, per window (a window may show the main
// window's picture of its file without a copy of its own; it keeps it when the main window moves
// on to the next photograph, which then takes new memory). The main window shows each photograph
// first (not timed). A window is timed from the command until it is on the screen, painted: the
// window system's paint of the new window (its bars, status bar and picture) is part of it.
// Both sides take the best of three openings of each window: one window opened three times, and
// three series of ten windows (the windows of a series all left open until it ends), the ten the
// sum of each window's best.
//   viewer_windows [WORK_FOLDER]   (default: viewer-windows-bench beside the program)

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_paths.h"
#include "app/main_window.h"
#include "app/new_window.h"
#include "app/program.h"
#include "bench/peak_memory.h"
#include "bench/peer_timing.h"
#include "bench/synthetic_photo.h"
#include "bench/window_bench.h"
#include "catalogue/formats_dialog.h"
#include "catalogue/img_functions.h"
#include "components/shell_tree.h"
#include "framework/actions.h"
#include "framework/file_utils.h"
#include "framework/graphics.h"
#include "framework/kept_memory.h"
#include "framework/sysutils.h"
#include "framework/testing/ui_test.h"
#include "imaging/img_view.h"

namespace {

constexpr Integer PhotoW = 4000, PhotoH = 3000;
constexpr int Windows = 10;

std::string PhotoName(const std::string& Folder, int I) {
    char name[32];
    std::snprintf(name, sizeof name, "photo%02d.jpg", I);
    return Folder + name;
}

void WritePhotos(const std::string& Folder) {
    if (FileExists(PhotoName(Folder, Windows - 1))) return;
    TBitmap b;
    FillSyntheticPhoto(&b, PhotoW, PhotoH);
    TImgFunctions img(nullptr);
    if (!img.SaveBitmapToFile(&b, PhotoName(Folder, 0), false, false, 90)) {
        std::fprintf(stderr, "cannot write the photographs\n");
        std::exit(1);
    }
    for (int i = 1; i < Windows; ++i) std::filesystem::copy_file(PhotoName(Folder, 0), PhotoName(Folder, i));
}

void StartWindow(const std::string& Folder) {
    bench::StartWindowOn(Folder, {{"ImageFormat", "*.jpg;#3#3#0#"}});
    // The note about viewer windows would wait for a free turn.
    frmMain->Settings.WarningVisible[8] = false;
}

int ViewerCount() {
    int n = 0;
    for (int i = 0; i < Screen->GetCustomFormCount(); ++i)
        n += dynamic_cast<TfrmNewWindow*>(Screen->GetCustomForm(i)) != nullptr;
    return n;
}

struct TOpened {
    double Ms = 0;
    double PeakMiB = 0;  // above the memory before the window opened
    double ProcessPeakMiB = 0;  // the process's peak while it opened
};

// The main window shows photograph I, then a viewer window opens on it (timed) and paints.
TOpened OpenWindowOn(const std::string& Folder, int I) {
    frmMain->LoadFile(PhotoName(Folder, I), lhDirect);
    uitest::ProcessEvents();
    TrimKeptMemory();
    bench::ResetPeak();
    const double before = bench::CurrentMiB();
    const int windows = ViewerCount();
    const auto t0 = bench::Clock::now();
    frmMain->actNewWindow->Execute();
    // The window system shows the new window: it paints, its picture included.
    uitest::ProcessEvents();
    TOpened r;
    r.Ms = bench::Ms(t0, bench::Clock::now());
    r.ProcessPeakMiB = bench::PeakMiB();
    r.PeakMiB = r.ProcessPeakMiB - before;
    auto* v = dynamic_cast<TfrmNewWindow*>(Screen->GetActiveCustomForm());
    if (ViewerCount() != windows + 1 || !v || v->imgNewImage->GetBitmap()->GetWidth() != PhotoW ||
        v->imgNewImage->GetBitmap()->GetHeight() != PhotoH) {
        std::fprintf(stderr, "no window opened on %s\n", PhotoName(Folder, I).c_str());
        std::exit(1);
    }
    return r;
}

void CloseAll() {
    frmMain->CloseAllSecondaryWindows();
    for (int turn = 0; turn < 10 && ViewerCount() > 0; ++turn) {
        uitest::ProcessEvents();
        uitest::IdleTurns(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    signalcleanup::UsePrivateRuntimeFolder();
    uitest::Start();
    const std::string work = IncludeTrailingPathDelimiter(
        argc > 1 ? argv[1]
                 : (std::filesystem::canonical("/proc/self/exe").parent_path() / "viewer-windows-bench").string());
    bench::UseWorkFolder(work);
    // A new store: the desktop's first-run questions are not what is timed, and the program gets
    // no file to show (the work folder is the bench's own argument).
    FormatServices().OfferDesktopSetup = false;
    bench::GiveProgramNoArguments(argv[0]);
    const std::string photos = work + "photos/";
    std::filesystem::create_directories(photos);
    WritePhotos(photos);
    StartWindow(photos);

    // One window, best of three. Each window, here and below, takes fresh memory: what a closed
    // window or the main window's last picture gave back is returned to the system first.
    double one = 1e300;
    for (int r = 0; r < 3; ++r) {
        one = std::min(one, OpenWindowOn(photos, 0).Ms);
        CloseAll();
    }
    // Ten windows, each on its own photograph, all left open, in three series: each window of the
    // ten is the best of its three openings, as the one window is the best of three.
    std::vector<double> best(Windows, 1e300);
    double opening = 0, kept = 0;
    for (int r = 0; r < 3; ++r) {
        TrimKeptMemory();
        const double beforeTen = bench::CurrentMiB();
        double processPeak = 0;
        for (int i = 0; i < Windows; ++i) {
            const TOpened w = OpenWindowOn(photos, i);
            best[i] = std::min(best[i], w.Ms);
            opening = std::max(opening, w.PeakMiB);
            processPeak = std::max(processPeak, w.ProcessPeakMiB);
        }
        kept = std::max(kept, (processPeak - beforeTen) / Windows);
        CloseAll();
    }
    double ten = 0;
    for (double ms : best) ten += ms;
    const double peak = std::max(opening, kept);
    const double bitmapMiB = double(PhotoW) * PhotoH * 3 / (1024 * 1024);
    bench::ScalingLine("viewer windows 10 vs 1", ten, "1 window", one, 12);
    const double ratio = peak / bitmapMiB;
    std::printf(
        "viewer windows peak memory per window: %.1f MiB (opening %.1f, ten windows %.1f each), bitmap %.1f "
        "MiB, ratio %.2f (at most 1.5) %s\n",
        peak, opening, kept, bitmapMiB, ratio, ratio <= 1.5 ? "met" : "NOT met");
    FreeProgramForms();
    return 0;
}
