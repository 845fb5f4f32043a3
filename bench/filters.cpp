// The colour adjustments, filters and the Fourier transform on a 12-megapixel photograph, against
// ImageMagick's nearest operations on the same picture, on one thread each. Times are processor
// times: on an idle machine the wall times, and on a busy one still what the work costs. The peer's
// time for an operation is measured inside one convert run that reads the photo once and applies
// the operation K times in a row, K chosen so that they take seconds; the same run without the
// operation is taken off (reading and writing the file) and the rest divided by K, so that what the
// file costs to read and write is no longer large beside a cheap operation. (Each operation costs
// about the same on its own result as on the photo; -wave makes the picture 20 rows, under 1 %,
// taller each time.) Each comparison is five trials of ours and then the peer's, taken in turns
// with the other comparisons, and its line gives each side's least time over the five. The
// transform is also timed against FFTW's single-precision two-dimensional transforms (estimate
// planning, one thread) of planes of the same size, three forward and three back, run in this
// program; the peak memory of our transform is reported.
// Both sides run on the one processor this program starts on (convert inherits it): on a virtual
// machine one processor can be slower than another for minutes, and a comparison across two would
// measure that.
//
// Usage: filters PHOTO.bmp [CONVERT [WORK_FOLDER [ONLY]]] (bench/filters.sh prepares the photo);
// ONLY runs the comparisons whose name contains it.

#include <fftw3.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/peak_memory.h"
#include "bench/peer_timing.h"
#include "framework/backend.h"
#include "framework/graphics.h"
#include "imaging/bitmap_routines.h"
#include "imaging/fourier.h"
#include "imaging/img_filters.h"

namespace {

using namespace bench;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PHOTO.bmp [CONVERT [WORK_FOLDER]]\n", argv[0]);
        return 2;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    const int cpu = sched_getcpu();
    CPU_SET(cpu < 0 ? 0 : cpu, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) std::perror("sched_setaffinity");
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureBackend();
    const std::string photoName = argv[1];
    const std::string convert = argc > 2 ? argv[2] : "convert";
    const std::string work = argc > 3 ? argv[3] : "/tmp";
    const std::string only = argc > 4 ? argv[4] : "";

    std::unique_ptr<TBitmap> photo(new TBitmap());
    photo->LoadFromFile(photoName);
    photo->SetPixelFormat(pf24bit);
    const Integer w = photo->GetWidth(), h = photo->GetHeight();
    std::printf("photo: %d x %d, on processor %d\n", w, h, cpu < 0 ? 0 : cpu);
    std::unique_ptr<TBitmap> image(new TBitmap());

    const std::string head = convert + " -limit thread 1 '" + photoName + "'";
    const std::string tail = " -type TrueColor BMP3:'" + work + "/imagemagick-out.bmp'";
    // The run applying Operation Times times in a row to the photo. (Not to clones of it: making a
    // clone's pixels its own costs convert more than a cheap operation does.)
    auto peerRun = [&](const std::string& Operation, int Times) {
        std::string operations;
        for (int i = 0; i < Times; ++i) operations += " " + Operation;
        return RunOnceCpu(head + operations + tail);
    };
    // A trial of the peer: a run applying the operation K times and a run without it, one after
    // the other. Its time for one operation is the least run with it less the least run without it
    // (reading and writing the file), divided by K. K is chosen once per operation so that the K
    // applications take about three seconds; an operation that takes over half a minute by itself
    // is timed once, in the first trial (it is long beside what the machine's other work changes).
    struct TPeerOperation {
        std::string Operation;
        int Times = 0;
        double Once = -1, With = 1e300, Without = 1e300;
    };
    auto peerTrial = [&](TPeerOperation& Op) {
        if (Op.Times == 0) {
            const double plain = peerRun("", 0), one = peerRun(Op.Operation, 1);
            if (plain < 0 || one < 0) return false;
            const double cost = std::max(one - plain, 0.0);
            if (cost > 30000) Op.Once = cost;
            Op.Times = int(std::clamp(std::ceil(3000 / std::max(cost, 10.0)), 1.0, 30.0));
        }
        if (Op.Once >= 0) return true;
        const double plain = peerRun("", 0), t = peerRun(Op.Operation, Op.Times);
        if (plain < 0 || t < 0) return false;
        Op.Without = std::min(Op.Without, plain);
        Op.With = std::min(Op.With, t);
        return true;
    };
    auto peerMs = [](const TPeerOperation& Op) {
        return Op.Once >= 0 ? Op.Once : std::max(Op.With - Op.Without, 0.0) / Op.Times;
    };
    // Our time for an operation: the best of runs that take about two seconds together (at least
    // five), as a busy machine's other work slows a run now and then.
    auto ours = [&](const std::function<void(TBitmap*)>& Kernel) {
        double best = 1e300, total = 0;
        for (int r = 0; r < 50 && (r < 5 || total < 2000); ++r) {
            CopyBitmap(photo.get(), image.get());
            const double t0 = ThreadCpuMs();
            Kernel(image.get());
            const double t = ThreadCpuMs() - t0;
            best = std::min(best, t);
            total += t;
        }
        return best;
    };
    // The comparisons take their trials in turns, a trial of each after the other, five turns; a
    // trial times ours and then the peer's. Each side's time is its least over the trials: a
    // virtual machine's processor is now and then slower for a few minutes, more for one side than
    // for the other, and such a stretch only adds time; taken in turns, it meets one or two trials
    // of a comparison, not all of them.
    struct TComparison {
        std::string Name, PeerName;
        TPeerOperation Peer;
        std::function<double()> Ours;
        double BestOurs = 1e300;
        bool Failed = false;
    };
    std::vector<TComparison> comparisons;
    auto add = [&](const std::string& Name, const std::string& PeerName, const std::string& Operation,
                   const std::function<double()>& Ours) {
        TComparison c;
        c.Name = Name;
        c.PeerName = PeerName;
        c.Peer.Operation = Operation;
        c.Ours = Ours;
        comparisons.push_back(std::move(c));
    };
    auto compareAll = [&] {
        for (int turn = 0; turn < 5; ++turn)
            for (TComparison& c : comparisons) {
                if (c.Failed) continue;
                c.BestOurs = std::min(c.BestOurs, c.Ours());
                if (!peerTrial(c.Peer)) {
                    Report(c.Name, c.BestOurs, "ImageMagick " + c.PeerName, -1);
                    c.Failed = true;
                }
            }
        for (const TComparison& c : comparisons)
            if (!c.Failed) Report(c.Name, c.BestOurs, "ImageMagick " + c.PeerName, peerMs(c.Peer));
        std::fflush(stdout);
    };

    Integer ar, ag, ab;
    AverageColor(photo.get(), ar, ag, ab);
    TImgUserFilter sharpen;
    for (Integer& k : sharpen.Coef) k = -1;
    sharpen.Coef[4] = 9;
    struct Case {
        std::string name, peerName, operation;
        std::function<void(TBitmap*)> kernel;
    };
    const std::vector<Case> cases = {
        {"AdjustContrast", "-brightness-contrast", "-brightness-contrast 10x20",
         [&](TBitmap* b) {
             AdjustContrast(b, 20, ar, ag, ab, 0, 0, w - 1, h - 1);
             AdjustRGB(b, 25, 25, 25, 0, 0, w - 1, h - 1);
         }},
        {"AdjustHSL", "-modulate", "-modulate 110,120,150",
         [&](TBitmap* b) { AdjustHSL(b, 90, 20, 10, 0, 0, w - 1, h - 1); }},
        {"ApplyUserFilter", "-morphology Convolve", "-morphology Convolve '3x3: -1,-1,-1 -1,9,-1 -1,-1,-1'",
         [&](TBitmap* b) { ApplyUserFilter(b, sharpen, 0, 0, w - 1, h - 1); }},
        {"EqualizeHistogram", "-equalize", "-equalize", [&](TBitmap* b) { EqualizeHistogram(b, 0, 0, w - 1, h - 1); }},
        {"MorphFilter radius 1", "-morphology Dilate Square:1", "-morphology Dilate Square:1",
         [&](TBitmap* b) { MorphFilter(b, 1, mkMaximum, 0, 0, w - 1, h - 1); }},
        {"MorphFilter radius 5", "-morphology Dilate Square:5", "-morphology Dilate Square:5",
         [&](TBitmap* b) { MorphFilter(b, 5, mkMaximum, 0, 0, w - 1, h - 1); }},
        {"MorphFilter radius 32", "-morphology Dilate Square:32", "-morphology Dilate Square:32",
         [&](TBitmap* b) { MorphFilter(b, 32, mkMaximum, 0, 0, w - 1, h - 1); }},
        {"WaveEffect", "-wave", "-wave 10x60", [&](TBitmap* b) { WaveEffect(b, 10, 60, 0, false); }},
    };
    for (const Case& c : cases)
        if (c.name.find(only) != std::string::npos)
            add(c.name, c.peerName, c.operation, [&ours, kernel = c.kernel] { return ours(kernel); });
    const bool withFT = std::string("BuildFT").find(only) != std::string::npos;
    // The transform in colour and back: N = 4096 for a 4000 x 3000 picture.
    std::unique_ptr<TBitmap> back(new TBitmap());
    Integer N = 0;
    double peak = 0;
    auto transform = [&] {
        ResetPeak();
        const double t0 = ThreadCpuMs();
        TImgFtImage t;
        t.BuildFT(photo.get(), TImgFtImage::ftColour);
        t.GetInverse(back.get());
        const double ms = ThreadCpuMs() - t0;
        N = t.GetN();
        peak = std::max(peak, PeakMiB());
        return ms;
    };
    double ft = withFT ? transform() : 0;
    const std::string ftName = "BuildFT + GetInverse colour N=" + std::to_string(N);
    if (withFT) add(ftName, "-fft -ift", "-fft -ift", transform);
    compareAll();
    if (!withFT) return 0;

    // FFTW on three planes of the same layout: N rows of N real parts followed by N imaginary,
    // timed in turns with ours, the best of five of each.
    std::vector<float> planes[3];
    for (auto& p : planes) p.assign(size_t(N) * N * 2, 0.5f);
    fftwf_iodim dims[2] = {{N, 2 * N, 2 * N}, {N, 1, 1}};
    auto fftwRun = [&] {
        const double t0 = ThreadCpuMs();
        for (int dir = 0; dir < 2; ++dir)
            for (auto& p : planes) {
                float* re = p.data();
                float* im = p.data() + N;
                // An inverse is the forward transform with the real and imaginary parts exchanged.
                fftwf_plan plan = dir == 0
                                      ? fftwf_plan_guru_split_dft(2, dims, 0, nullptr, re, im, re, im, FFTW_ESTIMATE)
                                      : fftwf_plan_guru_split_dft(2, dims, 0, nullptr, im, re, im, re, FFTW_ESTIMATE);
                fftwf_execute(plan);
                fftwf_destroy_plan(plan);
            }
        return ThreadCpuMs() - t0;
    };
    double fftw = 1e300;
    for (int r = 0; r < 5; ++r) {
        ft = std::min(ft, transform());
        fftw = std::min(fftw, fftwRun());
    }
    Report(ftName, ft, "FFTW 2-D single precision", fftw);
    std::printf("  peak memory of BuildFT + GetInverse: %.0f MiB (three planes of %.0f MiB)\n", peak,
                double(N) * N * 8 / (1024 * 1024));
    return 0;
}
