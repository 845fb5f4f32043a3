// The memory the thumbnail workers take for pictures far larger than their thumbnails: ten
// generated bitmap files of 200 MB (8,165 x 8,165 pixels, 24-bit; names linked to one file), every
// thumbnail made at once by the grid's workers (one per core, at most 8) into the default box of
// 90 x 75. The rise of the process's peak resident memory over the pass (the figure
// /usr/bin/time -v reports) is set against one picture: what a reader that decodes the whole
// picture needs for one file alone, as ImageMagick's and libvips' bitmap readers do. Target: at
// most a tenth of it.
//   huge_bitmaps [WORK_FOLDER]   (default: a private folder in the temporary folder, removed)

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/peak_memory.h"
#include "catalogue/thumb_workers.h"
#include "framework/file_utils.h"
#include "framework/graphics.h"
#include "framework/kept_memory.h"
#include "framework/loop_timing.h"
#include "framework/testing/signal_cleanup.h"
#include "framework/testing/ui_test.h"

namespace {

constexpr int Files = 10;
constexpr int Side = 8165;
constexpr double MiB = 1024.0 * 1024.0;

void PutLE(std::string& Out, uint32_t V, int Bytes) {
    for (int i = 0; i < Bytes; ++i) Out += char((V >> (8 * i)) & 0xFF);
}

// A bottom-up 24-bit bitmap file of Side x Side pixels, written a row at a time.
bool WriteBitmap(const std::string& File) {
    const uint32_t rowBytes = (uint32_t(Side) * 3 + 3) / 4 * 4;
    std::string head = "BM";
    PutLE(head, 54 + rowBytes * uint32_t(Side), 4);
    PutLE(head, 0, 4);
    PutLE(head, 54, 4);
    PutLE(head, 40, 4);
    PutLE(head, uint32_t(Side), 4);
    PutLE(head, uint32_t(Side), 4);
    PutLE(head, 1, 2);
    PutLE(head, 24, 2);
    for (int i = 0; i < 6; ++i) PutLE(head, 0, 4);
    std::ofstream out(File + ".part", std::ios::binary);
    out << head;
    std::string row(rowBytes, '\0');
    for (int y = 0; y < Side; ++y) {
        for (int x = 0; x < Side; ++x) {
            row[size_t(x) * 3] = char(x * 255 / Side);
            row[size_t(x) * 3 + 1] = char(y * 255 / Side);
            row[size_t(x) * 3 + 2] = char((x ^ y) & 0xFF);
        }
        out.write(row.data(), std::streamsize(row.size()));
    }
    out.close();
    return out && std::rename((File + ".part").c_str(), File.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    signalcleanup::UsePrivateRuntimeFolder();
    uitest::Start();
    std::string work;
    if (argc > 1) {
        work = IncludeTrailingPathDelimiter(argv[1]);
        std::filesystem::create_directories(work);
    } else {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/huge-bitmaps-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data())) {
            std::perror(pattern.c_str());
            return 1;
        }
        work = IncludeTrailingPathDelimiter(name.data());
        signalcleanup::RemoveAtEnd(work);
    }
    const std::string source = work + "source.bmp";
    const Int64 bytes = 54 + Int64((Side * 3 + 3) / 4 * 4) * Side;
    if ((!FileExists(source) || FileSize(source) != bytes) && !WriteBitmap(source)) {
        std::fprintf(stderr, "cannot write %s\n", source.c_str());
        return 1;
    }
    std::vector<std::string> names;
    for (int i = 0; i < Files; ++i) {
        names.push_back(work + "huge" + std::to_string(i) + ".bmp");
        std::filesystem::remove(names.back());
        std::filesystem::create_hard_link(source, names.back());
    }

    int done = 0, pictured = 0;
    TrimKeptMemory();
    bench::ResetPeak();
    const double before = bench::CurrentMiB();
    const double start = LoopClockMs();
    {
        TThumbWorkers workers(0, [&](TThumbResult& R) {
            ++done;
            if (R.Bitmap && R.Bitmap->GetWidth() == 75 && R.Bitmap->GetHeight() == 75) ++pictured;
        });
        std::vector<TThumbJob> jobs;
        for (int i = 0; i < Files; ++i) {
            TThumbJob job;
            job.Item = i;
            job.FullName = names[size_t(i)];
            jobs.push_back(job);
        }
        workers.Enqueue(std::move(jobs));
        uitest::WaitUntil([&] { return done == Files; }, 600000);
        std::printf("%d workers made %d of %d thumbnails in %.0f ms\n", int(workers.GetCount()), pictured, Files,
                    LoopClockMs() - start);
    }
    const double rise = bench::PeakMiB() - before;
    const double picture = double(Side) * Side * 3 / MiB;
    const double ratio = rise / picture;
    const bool met = pictured == Files && ratio <= 0.1;
    std::printf(
        "thumbnails of ten 200 MB bitmaps, peak rise: ours %.1f MiB, one picture %.1f MiB, ratio %.2f "
        "(at most 0.1) %s\n",
        rise, picture, ratio, met ? "met" : "NOT met");
    for (const std::string& name : names) std::filesystem::remove(name);
    return met ? 0 : 1;
}
