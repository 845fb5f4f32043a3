// Playing and opening video against GStreamer's own tools, on 10 s of 1280 x 720 at 25 frames a
// second made by ffmpeg:
//   "play 720p": the processor time of playing the clip to its end in the media panel at its own
//   size (every frame converted and drawn into the panel and the window), against gst-launch-1.0
//   playing it with playbin, converted and scaled to RGB into a fakesink that keeps the clock; at
//   most 2, with at least 95 % of the frames painted;
//   "open": the time to open the clip in the player (loaded and ready), against gst-discoverer-1.0
//   reading its facts; at most 1.5.
// media_play [WORK_FOLDER] (kept, the clip reused; by default a folder of its own, removed at the
// end); sound goes to a private PulseAudio null sink when one can start.

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/peer_timing.h"
#include "components/mm_display.h"
#include "framework/file_utils.h"
#include "framework/forms.h"
#include "framework/testing/fake_media.h"
#include "framework/testing/signal_cleanup.h"
#include "framework/testing/ui_test.h"

namespace {

double CpuMs(int Who) {
    rusage u{};
    getrusage(Who, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

bool Exists(const std::string& File) {
    struct stat st{};
    return stat(File.c_str(), &st) == 0 && st.st_size > 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A folder named on the command line keeps the clip for the next run; the default one goes.
    std::string scratch = std::filesystem::temp_directory_path().string() + "/lumora-media-play-XXXXXX";
    if (argc <= 1 && !mkdtemp(scratch.data())) return 1;
    const std::string work = IncludeTrailingPathDelimiter(argc > 1 ? std::string(argv[1]) : scratch);
    ForceDirectories(work);
    if (argc <= 1) signalcleanup::RemoveAtEnd(scratch);
    const std::string clip = work + "clip720.mp4";
    if (!Exists(clip) &&
        std::system(("ffmpeg -loglevel error -y -f lavfi -i testsrc=size=1280x720:rate=25:duration=10 "
                     "-pix_fmt yuv420p -c:v libx264 '" + clip + "'")
                        .c_str()) != 0) {
        std::fprintf(stderr, "ffmpeg could not make the clip\n");
        return 1;
    }
    TPrivatePulseServer pulse;
    uitest::Start();

    // Opening: a fresh player each time, best of five.
    double open = 1e300;
    for (int i = 0; i < 5; ++i) {
        TMediaPlayer player(nullptr);
        player.SetFileName(clip);
        const auto t0 = bench::Clock::now();
        player.Open();
        open = std::min(open, bench::Ms(t0, bench::Clock::now()));
        player.Close();
    }
    double discover = 1e300;
    for (int i = 0; i < 5; ++i) {
        const double t = bench::RunOnce("gst-discoverer-1.0 '" + clip + "' >/dev/null 2>&1");
        if (t < 0) {
            discover = -1;
            break;
        }
        discover = std::min(discover, t);
    }
    if (discover > 0)
        std::printf("open: ours %.1f ms, gst-discoverer-1.0 %.1f ms, ratio %.2f (at most 1.5) %s\n", open, discover,
                    open / discover, open / discover <= 1.5 ? "met" : "NOT met");
    else
        std::printf("open: ours %.1f ms, gst-discoverer-1.0 failed\n", open);

    // Playing: the panel on a form of its own, the picture at 100 %.
    auto* form = new TForm(nullptr);
    form->SetBounds(0, 0, 1300, 740);
    auto* panel = new TMMDisplay(form);
    panel->SetParent(form);
    panel->SetBounds(0, 0, 1282, 722);
    bool ended = false;
    panel->OnTrackEnded = [&](TObject*) { ended = true; };
    uitest::ShowForm(form);
    const double cpu0 = CpuMs(RUSAGE_SELF);
    panel->PlayFile(clip);
    uitest::WaitUntil([&] { return ended; }, 30000);
    const double ours = CpuMs(RUSAGE_SELF) - cpu0;
    const Int64 drawn = panel->GetPlayer() ? panel->GetPlayer()->GetFramesDrawn() : 0;
    form->Free();

    const double child0 = CpuMs(RUSAGE_CHILDREN);
    const int rc = std::system(("gst-launch-1.0 -q playbin uri=file://" + clip +
                                " audio-sink=fakesink video-sink=\"videoconvert ! videoscale ! "
                                "video/x-raw,format=BGRx,width=1280,height=720 ! fakesink sync=true\" >/dev/null 2>&1")
                                   .c_str());
    const double peer = CpuMs(RUSAGE_CHILDREN) - child0;
    const double painted = 100.0 * double(drawn) / 250.0;
    if (rc != 0 || peer <= 0) {
        std::printf("play 720p: ours %.1f ms, gst-launch-1.0 failed\n", ours);
        return 1;
    }
    std::printf("play 720p: ours %.1f ms, gst-launch-1.0 %.1f ms, ratio %.2f (at most 2, %.0f %% of frames painted) %s\n",
                ours, peer, ours / peer, painted, ours / peer <= 2 && painted >= 95 && ended ? "met" : "NOT met");
    return 0;
}
