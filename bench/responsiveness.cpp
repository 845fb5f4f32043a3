// The main window answering keys while the thumbnail grid makes a cold pass. The real window
// (offscreen, the program's own start-up) browses a folder of 2,000 generated 4000 x 3000 JPEGs in
// large-thumbnail mode with an empty thumbnail disk cache.
//   key latency: keys are posted through the framework's message queue from another thread, 20 a
//     second (Right and Page Down walking through the folder, with End and Home between), while
//     the workers make thumbnails; a key's latency runs from its posting to the end of the
//     thumbnail grid's first paint that starts after the key went down (that paint shows the
//     moved highlight). Targets: p95 at most 50 ms, the longest at most 100 ms.
//   next photo: a Page Down sets the workers on a screen of new thumbnails; then a Right selects
//     the next photograph and the time runs until the image view has painted it fitted. The peer
//     is djpeg decoding the same file plus Qt scaling its pixels to the shown size, timed under
//     the same load (after a Page Down of its own). Target: p95 ratio at most 1.0.
// Also printed: where the user-interface thread's time went while the keys came (the framework's
// own timing of paints, idle turns, posted messages and queued calls), and how long the window
// took to settle after the last key; with RESPONSIVENESS_KEYS set, every piece of work over 100 ms
// with the longest stretch in it in which the loop did not turn, and every key's wait to go down
// and to be shown (for a key shown later than 50 ms, the pieces of work over 4 ms meanwhile).
//   responsiveness [WORK_FOLDER] [--folder-only]   (default: responsiveness-bench beside the program;
//   --folder-only makes the folder of photographs, WORK_FOLDER/photos, and ends)

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/app_paths.h"
#include "app/main_window.h"
#include "app/program.h"
#include "bench/camera_photos.h"
#include "bench/window_bench.h"
#include "catalogue/file_list.h"
#include "catalogue/thumb_grid.h"
#include "components/shell_tree.h"
#include "framework/file_utils.h"
#include "framework/forms.h"
#include "framework/graphics.h"
#include "framework/loop_timing.h"
#include "framework/messages.h"
#include "framework/qt/bench/scale_peer.h"
#include "framework/registry.h"
#include "framework/sysutils.h"
#include "framework/testing/ui_test.h"
#include "framework/timer.h"
#include "imaging/img_view.h"

namespace {

constexpr Integer Photos = 2000;
constexpr int KeyIntervalMs = 50;  // 20 keys a second
constexpr int Keys = 200;
constexpr int PhotoSamples = 20;

double Percentile(std::vector<double> V, double P) {
    if (V.empty()) return 0;
    std::sort(V.begin(), V.end());
    const size_t i = std::min(V.size() - 1, size_t(P * double(V.size() - 1) + 0.5));
    return V[i];
}

// Self time of the user-interface thread's work by kind, and its longest top-level pieces.
struct TLoopProfile {
    double Self[6] = {};
    Integer Count[6] = {};
    std::vector<double> ChildTime = std::vector<double>(64, 0.0);
    std::vector<TLoopWork> Longest;  // top-level work over 16 ms
    std::map<std::string, std::pair<int, double>> Paints;  // by window class: count, ms
    std::vector<TLoopWork> All;  // every piece, nested ones first (as they end)
    double Started = 0;

    void Add(const TLoopWork& W) {
        All.push_back(W);
        const size_t d = size_t(std::min<Integer>(W.Depth, 62));
        const double total = W.End - W.Start;
        Self[W.Kind] += total - ChildTime[d + 1];
        ++Count[W.Kind];
        ChildTime[d + 1] = 0;
        ChildTime[d] += total;
        if (W.Depth == 0 && total > 16) Longest.push_back(W);
        if (W.Kind == lwPaint) {
            auto& paint = Paints[static_cast<const TObject*>(W.Target)->ClassName()];
            ++paint.first;
            paint.second += total;
        }
    }
    void Print(const char* What, double Until) const {
        static const char* names[] = {"paints", "idle turns", "posted messages", "queued calls", "timers", "input"};
        const double span = Until - Started;
        std::printf("%s: %.0f ms of wall time\n", What, span);
        for (int k = 0; k < 6; ++k)
            std::printf("  %-16s %8.1f ms self (%4.1f %%), %d pieces\n", names[k], Self[k], 100 * Self[k] / span,
                        int(Count[k]));
        std::vector<double> longest;
        for (const TLoopWork& w : Longest) longest.push_back(w.End - w.Start);
        std::sort(longest.rbegin(), longest.rend());
        std::printf("  top-level pieces over 16 ms: %d; longest:", int(longest.size()));
        for (size_t i = 0; i < std::min<size_t>(8, longest.size()); ++i) std::printf(" %.1f", longest[i]);
        std::printf(" ms\n");
        std::map<int, std::pair<int, double>> byKind;
        for (const TLoopWork& w : Longest) {
            byKind[w.Kind].first++;
            byKind[w.Kind].second = std::max(byKind[w.Kind].second, w.End - w.Start);
        }
        for (const auto& [kind, v] : byKind)
            std::printf("    %s: %d over 16 ms, longest %.1f ms\n", names[kind], v.first, v.second);
        std::printf("  paints by window:");
        for (const auto& [name, v] : Paints) std::printf(" %s %d (%.0f ms)", name.c_str(), v.first, v.second);
        std::printf("\n");
    }
    // The pieces over 4 ms that overlap From..To, in the order they began.
    void PrintBetween(double From, double To) const {
        static const char* names[] = {"paint", "idle turn", "posted message", "queued call", "timer", "input"};
        std::vector<const TLoopWork*> inside;
        for (const TLoopWork& w : All)
            if (w.End > From && w.Start < To && w.End - w.Start > 4) inside.push_back(&w);
        std::sort(inside.begin(), inside.end(), [](auto* A, auto* B) { return A->Start < B->Start; });
        for (const TLoopWork* w : inside) {
            const bool named = w->Kind == lwPaint && w->Target;  // windows may be gone since
            std::printf("    %*s%s%s%s %.1f ms at %+.1f ms\n", int(2 * w->Depth), "", names[w->Kind],
                        named ? " of " : "", named ? static_cast<const TObject*>(w->Target)->ClassName().c_str() : "",
                        w->End - w->Start, w->Start - From);
        }
    }
    // For each top-level piece over 100 ms: the pieces nested in it and the longest stretch in it
    // in which no nested piece ran (the loop did not turn).
    void PrintLong() const {
        static const char* names[] = {"paint", "idle turn", "posted message", "queued call", "timer", "input"};
        for (size_t i = 0; i < All.size(); ++i) {
            const TLoopWork& top = All[i];
            if (top.Depth != 0 || top.End - top.Start <= 100) continue;
            Integer nested = 0;
            double last = top.Start, stretch = 0, stretchAt = 0;
            std::vector<const TLoopWork*> inner;
            for (size_t j = 0; j < i; ++j)
                if (All[j].Depth == 1 && All[j].Start >= top.Start && All[j].End <= top.End) inner.push_back(&All[j]);
            std::sort(inner.begin(), inner.end(), [](auto* A, auto* B) { return A->Start < B->Start; });
            for (const TLoopWork* w : inner) {
                ++nested;
                if (w->Start - last > stretch) {
                    stretch = w->Start - last;
                    stretchAt = last - top.Start;
                }
                last = std::max(last, w->End);
            }
            if (top.End - last > stretch) {
                stretch = top.End - last;
                stretchAt = last - top.Start;
            }
            std::printf("  %s of %.1f ms at %.0f ms: %d nested, longest stretch without a turn %.1f ms from %.1f ms\n",
                        names[top.Kind], top.End - top.Start, top.Start - Started, int(nested), stretch, stretchAt);
        }
    }
};

struct TKey {
    Word Vk = 0;
    double Posted = 0;  // written by the posting thread before it posts
    double Down = -1;  // the key went down: its key-up is about to be delivered
    double Shown = -1;  // the end of the thumbnail grid's first paint after Down
    bool DuringPass = false;  // thumbnails were outstanding when it went down
};

// The key sequence: Right and Page Down walk through the folder, End and Home now and then.
std::vector<Word> KeySequence() {
    std::vector<Word> keys;
    for (int i = 0; i < Keys; ++i) {
        const int block = i / 4, step = i % 4;
        Word vk = step == 0 ? VK_RIGHT : VK_NEXT;
        if (step == 3 && block % 12 == 10) vk = VK_END;
        if (step == 3 && block % 12 == 11) vk = VK_HOME;
        keys.push_back(vk);
    }
    return keys;
}

// The window on Folder, 1600 x 1000, in large-thumbnail mode with the thumbnail grid focused.
void StartWindow(const std::string& Folder) {
    bench::StartWindowOn(Folder,
                         {{"ImageStretch", "True"},
                          {"ImageShrink", "True"},
                          {"ImageFormat", "*.jpg;#3#3#0#"},
                          {"FileDisplayMode", "1"}},
                         1600, 1000);
    if (frmMain->GridControl->GetFileDisplayMode() != 1) frmMain->GridControl->SetFileDisplayMode(1);
    frmMain->ThumbGrid->SetFocus();
    uitest::IdleTurns(2);
}

bool ShowsFocusedPhoto() {
    TfrmMain* f = frmMain;
    return !f->State.FileLoading && !f->State.LoadPending && !f->State.ReloadPending &&
           f->CurrentFile.KeyID == f->GridControl->GetFocusedKeyID() && f->imgimage->GetBitmap()->GetWidth() == 4000;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    signalcleanup::UsePrivateRuntimeFolder();
    uitest::Start();
    const bool folderOnly = argc > 2 && std::string(argv[2]) == "--folder-only";
    const std::string work = IncludeTrailingPathDelimiter(
        argc > 1 ? argv[1]
                 : (std::filesystem::canonical("/proc/self/exe").parent_path() / "responsiveness-bench").string());
    bench::GiveProgramNoArguments(argv[0]);
    // A cold start: no settings, no data and no thumbnail caches from an earlier run.
    for (const char* made : {"program", "store", "data", "cache"}) std::filesystem::remove_all(work + made);
    bench::UseWorkFolder(work);
    const std::string folder = work + "photos/";
    const std::vector<std::string> names = bench::MakeCameraFolder(folder, work + "sources/", Photos, 8);
    if (folderOnly) return 0;
    const std::string out = work + "peer.ppm";

    StartWindow(folder);
    TgxThumbGrid2* thumbs = frmMain->ThumbGrid;
    if (frmMain->GridControl->GetRecordCount() != Photos)
        std::fprintf(stderr, "the folder lists %d files, not %d\n", int(frmMain->GridControl->GetRecordCount()),
                     int(Photos));
    // The first screen's thumbnails are under way, and the first photograph shows. The peer
    // scales a copy of its pixels to the size shown: while the next one loads, the view holds none.
    bench::RunLoopUntil([] { return ShowsFocusedPhoto(); }, 20000);
    TBitmap shownPixels;
    shownPixels.Assign(frmMain->imgimage->GetBitmap());
    const Integer shownWidth = frmMain->imgimage->GetExtentX(), shownHeight = frmMain->imgimage->GetExtentY();

    // ---- key latency -------------------------------------------------------------------------
    const std::vector<Word> sequence = KeySequence();
    std::vector<TKey> keys(sequence.size());
    for (size_t i = 0; i < keys.size(); ++i) keys[i].Vk = sequence[i];
    size_t nextDown = 0;
    TLoopProfile profile;
    profile.Started = LoopClockMs();
    bool profiling = true;
    SetLoopObserver([&](const TLoopWork& W) {
        if (profiling) profile.Add(W);
        if (W.Kind != lwPaint || W.Target != thumbs) return;
        for (size_t i = 0; i < nextDown; ++i)
            if (keys[i].Shown < 0 && keys[i].Down <= W.Start) keys[i].Shown = W.End;
    });
    Application->OnMessage = [&](TMsg& Msg, bool&) {
        if (Msg.message != WM_KEYUP || Msg.hwnd != thumbs || nextDown >= keys.size()) return;
        keys[nextDown].Down = LoopClockMs();
        keys[nextDown].DuringPass = thumbs->ThumbnailsOutstanding() > 0;
        ++nextDown;
    };
    std::atomic<bool> posted{false};
    std::thread poster([&] {
        const auto start = std::chrono::steady_clock::now() + std::chrono::milliseconds(KeyIntervalMs);
        for (size_t i = 0; i < keys.size(); ++i) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(KeyIntervalMs * i));
            keys[i].Posted = LoopClockMs();
            PostMessage(thumbs, WM_KEYDOWN, keys[i].Vk, 0);
            PostMessage(thumbs, WM_KEYUP, keys[i].Vk, 0);
        }
        posted = true;
    });
    bench::RunLoopUntil(
        [&] {
            return posted && nextDown == keys.size() &&
                   std::all_of(keys.begin(), keys.end(), [](const TKey& K) { return K.Shown >= 0; });
        },
        double(Keys) * KeyIntervalMs + 20000);
    poster.join();
    const double lastPosted = keys.back().Posted;
    profiling = false;
    const double profileEnd = LoopClockMs();
    // The window settles: the last key's photograph shown.
    bench::RunLoopUntil([] { return ShowsFocusedPhoto(); }, 20000);
    const double settled = LoopClockMs() - lastPosted;

    std::vector<double> latencies;
    int duringPass = 0, unanswered = 0;
    for (const TKey& k : keys) {
        if (k.Shown < 0) {
            ++unanswered;
            latencies.push_back(1e9);
            continue;
        }
        latencies.push_back(k.Shown - k.Posted);
        if (k.DuringPass) ++duringPass;
    }
    profile.Print("the user-interface thread while the keys came", profileEnd);
    if (std::getenv("RESPONSIVENESS_KEYS")) profile.PrintLong();
    if (std::getenv("RESPONSIVENESS_KEYS"))
        for (const TKey& k : keys) {
            std::printf("key %3d: down after %6.1f ms, shown %6.1f ms later%s\n", int(k.Vk), k.Down - k.Posted,
                        k.Shown - k.Down, k.DuringPass ? " (thumbnails outstanding)" : "");
            // A key shown late: the pieces of work over 4 ms that ran while it waited to be shown.
            if (k.Shown - k.Posted > 50) profile.PrintBetween(k.Posted, k.Shown);
        }
    std::printf("keys: %d posted, %d found thumbnails outstanding, %d not answered; p50 %.1f ms\n", int(keys.size()),
                duringPass, unanswered, Percentile(latencies, 0.5));
    std::printf("settled %.0f ms after the last key (its photograph shown)\n", settled);
    const double p95 = Percentile(latencies, 0.95);
    const double longest = *std::max_element(latencies.begin(), latencies.end());
    bool ok = true;
    auto line = [&](const char* What, double Ours, const char* Peer, double Bound) {
        const double ratio = Ours / Bound;
        std::printf("%s: ours %.1f ms, %s %.1f ms, ratio %.2f (at most 1.0) %s\n", What, Ours, Peer, Bound, ratio,
                    ratio <= 1.0 ? "met" : "NOT met");
        ok = ok && ratio <= 1.0;
    };
    line("key latency p95 during cold thumbnails", p95, "Geeqie-like bound", 50);
    line("key latency max", longest, "bound", 100);

    // ---- next photo ----------------------------------------------------------------------------
    // Each sample: a Page Down sets the workers on a screen of new thumbnails; as soon as the
    // thumbnail grid has painted after it (the jobs are out), a Right selects the next photograph
    // and ours runs until the image view has painted it, or the peer runs on the file after it.
    // Then the window settles before the next sample.
    enum { sIdle, sPageDown, sPhoto } stage = sIdle;
    bool pageDownDown = false, peerTurn = false;
    double t0 = 0, photoPainted = -1;
    int busy = 0;
    std::vector<double> ours, peer;
    Application->OnMessage = [&](TMsg& Msg, bool&) {
        if (Msg.message == WM_KEYUP && Msg.hwnd == thumbs && Msg.wParam == VK_NEXT) pageDownDown = true;
    };
    SetLoopObserver([&](const TLoopWork& W) {
        if (W.Kind != lwPaint) return;
        if (stage == sPageDown && W.Target == thumbs && pageDownDown) {
            if (thumbs->ThumbnailsOutstanding() > 0) ++busy;
            if (peerTurn) {
                const Integer next = frmMain->GridControl->GetFocusedIndex() + 1;
                peer.push_back(bench::ViewerPeerMs(names[size_t(std::min<Integer>(next, Photos - 1))], out,
                                                   &shownPixels, shownWidth, shownHeight));
                stage = sIdle;
                return;
            }
            stage = sPhoto;
            t0 = LoopClockMs();
            PostMessage(thumbs, WM_KEYDOWN, VK_RIGHT, 0);
            PostMessage(thumbs, WM_KEYUP, VK_RIGHT, 0);
            return;
        }
        if (stage == sPhoto && W.Target == frmMain->imgimage && W.Start > t0 && ShowsFocusedPhoto()) {
            photoPainted = W.End;
            ours.push_back(photoPainted - t0);
            stage = sIdle;
        }
    });
    // From the first photograph again, with the thumbnail caches emptied: the pass is cold.
    thumbs->InvalidateThumbnail(2, "");
    frmMain->GridControl->GotoFirst();
    frmMain->LoadFile("", lhDirect);
    bench::RunLoopUntil([&] { return ShowsFocusedPhoto() && thumbs->ThumbnailsOutstanding() == 0; }, 20000);
    for (int i = 0; i < 2 * PhotoSamples; ++i) {
        peerTurn = i % 2 == 1;
        pageDownDown = false;
        stage = sPageDown;
        PostMessage(thumbs, WM_KEYDOWN, VK_NEXT, 0);
        PostMessage(thumbs, WM_KEYUP, VK_NEXT, 0);
        if (!bench::RunLoopUntil([&] { return stage == sIdle && ShowsFocusedPhoto(); }, 20000)) break;
        // The thumbnails of that screen made before the next sample.
        bench::RunLoopUntil([&] { return thumbs->ThumbnailsOutstanding() == 0; }, 20000);
    }
    Application->OnMessage = nullptr;
    SetLoopObserver(nullptr);
    std::printf("next photo: %d of %d samples taken while thumbnails were outstanding\n", busy, 2 * PhotoSamples);
    if (ours.size() == size_t(PhotoSamples) && peer.size() == size_t(PhotoSamples) &&
        *std::min_element(peer.begin(), peer.end()) > 0) {
        const double o = Percentile(ours, 0.95), p = Percentile(peer, 0.95);
        std::printf(
            "next photo 12 MP, select-to-painted p95: ours %.1f ms, djpeg+Qt %.1f ms, ratio %.2f (at most 1.0) %s\n", o,
            p, o / p, o <= p ? "met" : "NOT met");
        ok = ok && o <= p;
    } else {
        std::printf("next photo 12 MP, select-to-painted p95: ours failed (%d samples), djpeg+Qt (%d samples)\n",
                    int(ours.size()), int(peer.size()));
        ok = false;
    }
    FreeProgramForms();
    std::filesystem::remove(out);
    return ok ? 0 : 1;
}
