// The memory the real window holds while it browses: the window (offscreen, the program's own
// start-up) shows a folder of 42 generated 4000 x 3000 JPEGs as large thumbnails, every one on
// screen, and the first photograph fitted in the viewer; the thumbnail disk cache starts empty.
// The memory it took for that, resident after the pass and an idle period and at its peak, is set
// against what is on screen: the shown photograph's bitmap and the thumbnails' bitmaps (the
// memory cache's ring, which holds the visible ones). Target: ratio at most 2.0 for both. Also
// printed: the whole process, and what the large-block mappings, the scratch block, the heap and
// the thumbnail workers keep after the pass.
//   memory_browse [WORK_FOLDER]   (default: memory-browse-bench beside the program)

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_paths.h"
#include "app/main_window.h"
#include "app/program.h"
#include "bench/camera_photos.h"
#include "bench/peak_memory.h"
#include "bench/window_bench.h"
#include "catalogue/file_list.h"
#include "catalogue/thumb_grid.h"
#include "components/shell_tree.h"
#include "framework/file_utils.h"
#include "framework/forms.h"
#include "framework/graphics.h"
#include "framework/kept_memory.h"
#include "framework/large_blocks.h"
#include "framework/loop_timing.h"
#include "framework/messages.h"
#include "framework/registry.h"
#include "framework/scratch_memory.h"
#include "framework/sysutils.h"
#include "framework/testing/ui_test.h"
#include "framework/timer.h"
#include "imaging/img_view.h"

namespace {

constexpr Integer Photos = 42;
constexpr double MiB = 1024.0 * 1024.0;

size_t PixelBytes(TBitmap* B) {
    if (B->GetHeight() < 2) return 0;
    const auto* first = static_cast<const char*>(B->ScanLine(0));
    const auto* second = static_cast<const char*>(B->ScanLine(1));
    return size_t(std::abs(second - first)) * size_t(B->GetHeight());
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    signalcleanup::UsePrivateRuntimeFolder();
    uitest::Start();
    const std::string work = IncludeTrailingPathDelimiter(
        argc > 1 ? argv[1]
                 : (std::filesystem::canonical("/proc/self/exe").parent_path() / "memory-browse-bench").string());
    bench::GiveProgramNoArguments(argv[0]);
    // A cold start: no settings, no data and no thumbnail caches from an earlier run.
    for (const char* made : {"program", "store", "data", "cache"}) std::filesystem::remove_all(work + made);
    std::filesystem::create_directories(work + "empty");
    bench::UseWorkFolder(work);
    const std::string folder = work + "photos/";
    const std::vector<std::string> names = bench::MakeCameraFolder(folder, work + "sources/", Photos, 8);

    // The window started on an empty folder: what it holds before it browses.
    bench::StoreWindowSettings(work + "empty/", {{"ImageStretch", "True"},
                                                 {"ImageShrink", "True"},
                                                 {"ImageFormat", "*.jpg;#3#3#0#"},
                                                 {"FileDisplayMode", "1"}});
    CreateProgramForms();
    uitest::ShowForm(frmMain);
    frmMain->SetBounds(0, 0, 1600, 1000);
    uitest::IdleTurns(3);
    if (frmMain->GridControl->GetFileDisplayMode() != 1) frmMain->GridControl->SetFileDisplayMode(1);
    bench::RunLoopUntil([] { return false; }, 500);
    // What making the photographs kept (large-block mappings of their decodes) goes back first: the
    // pass would otherwise reuse it unseen on a run that made the folder.
    TrimKeptMemory();
    const double before = bench::CurrentMiB();
    bench::ResetPeak();

    // The folder listed with the first photograph shown fitted, then paged through to its end,
    // whose photograph is shown: every thumbnail made once.
    frmMain->DirTree->SetPath(folder);
    frmMain->DirTreeClick(frmMain->DirTree);
    TgxThumbGrid2* thumbs = frmMain->ThumbGrid;
    thumbs->SetFocus();
    auto shown = [&](const std::string& Name) {
        TfrmMain* f = frmMain;
        return f->GridControl->GetRecordCount() == Photos && !f->State.FileLoading && !f->State.LoadPending &&
               !f->State.ReloadPending && f->CurrentFile.FullName == Name &&
               f->imgimage->GetBitmap()->GetWidth() == 4000 && thumbs->ThumbnailsOutstanding() == 0 &&
               thumbs->FindInMemoryCache(Name) >= 0;
    };
    auto settled = [&] {
        return frmMain->CurrentFile.KeyID == frmMain->GridControl->GetFocusedKeyID() &&
               shown(frmMain->CurrentFile.FullName);
    };
    bool passed = bench::RunLoopUntil(settled, 60000);
    for (int page = 0; passed && frmMain->GridControl->GetFocusedIndex() < Photos - 1 && page < Photos; ++page) {
        const Integer key = frmMain->GridControl->GetFocusedKeyID();
        PostMessage(thumbs, WM_KEYDOWN, VK_NEXT, 0);
        PostMessage(thumbs, WM_KEYUP, VK_NEXT, 0);
        bench::RunLoopUntil([&] { return frmMain->GridControl->GetFocusedKeyID() != key; }, 5000);
        passed = bench::RunLoopUntil(settled, 60000);
    }
    if (!passed || frmMain->GridControl->GetFocusedIndex() != Photos - 1)
        std::fprintf(stderr, "the pass did not complete (at %s, %d outstanding)\n",
                     frmMain->CurrentFile.FullName.c_str(), int(thumbs->ThumbnailsOutstanding()));
    const double peak = bench::PeakMiB();
    // An idle period afterwards.
    bench::RunLoopUntil([] { return false; }, 3000);
    const double after = bench::CurrentMiB();

    // What is on screen.
    const size_t photo = PixelBytes(frmMain->imgimage->GetBitmap());
    size_t ring = 0;
    Integer kept = 0;
    for (const std::string& name : names) {
        const Integer slot = thumbs->FindInMemoryCache(name);
        TBitmap b;
        if (slot < 0 || !thumbs->GetFromMemoryCache(&b, slot)) continue;
        ring += PixelBytes(&b);
        ++kept;
    }
    const double screen = double(photo + ring) / MiB;
    const struct mallinfo2 heap = mallinfo2();
    std::printf("on screen: photograph %.1f MiB, %d thumbnails %.2f MiB; %.1f MiB together\n", photo / MiB, int(kept),
                ring / MiB, screen);
    std::printf("process: %.1f MiB before the folder, %.1f MiB after the pass, peak %.1f MiB\n", before, after, peak);
    std::printf(
        "kept after the pass and an idle period: large-block mappings %.1f MiB (%.1f MiB of it free and "
        "held), scratch block %.1f MiB, heap free %.1f MiB of %.1f MiB, thumbnail workers %.1f MiB\n",
        LargeBlockMappedBytes() / MiB, LargeBlockKeptBytes() / MiB, ScratchMemoryKeptBytes() / MiB, heap.fordblks / MiB,
        (heap.arena + heap.hblkhd) / MiB, thumbs->ThumbnailWorkerBytes() / MiB);
    const double resident = after - before, peaked = peak - before;
    bool ok = kept == Photos && photo > 0;
    auto line = [&](const char* What, double Ours) {
        const double ratio = Ours / screen;
        std::printf("%s: ours %.1f MiB, on screen %.1f MiB, ratio %.2f (at most 2.0) %s\n", What, Ours, screen, ratio,
                    ratio <= 2.0 ? "met" : "NOT met");
        ok = ok && ratio <= 2.0;
    };
    line("memory browsing 42 photos, resident", resident);
    line("memory browsing 42 photos, peak", peaked);
    FreeProgramForms();
    return ok ? 0 : 1;
}
