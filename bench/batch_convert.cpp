// Batch conversion of 100 photographs (10 to 12 megapixels): turned 90 degrees, fitted into
// 1024 x 768 with Lanczos 3 and saved as "Conv_" JPEGs at quality 75, from the first job queued
// until the last converted file has its name. Once with one worker against one ImageMagick
// convert per file in turn, once with N = min(cores, 8) workers against N converts side by side
// (xargs -P N), each convert with one thread (OMP_NUM_THREADS=1). Target: ratio at most 1.0 in
// both. Also printed: the peak memory of each run.
// "batch_convert FIXTURE_FOLDER WORK_FOLDER" (bench/batch_convert.sh makes the fixtures).

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/peak_memory.h"
#include "bench/peer_timing.h"
#include "catalogue/batch_workers.h"
#include "framework/file_utils.h"
#include "framework/forms.h"
#include "platform/file_copy.h"

namespace {

constexpr size_t Files = 100;

// Converts every file with Workers workers into Out; the time in ms (negative on a failure).
double Convert(const std::vector<std::string>& Sources, const std::string& Out, Integer Workers) {
    TBatchOperations ops;
    ops.Transform = btRotate;
    ops.Angle = 90;
    ops.Resize = brDimensions;
    ops.ResizeWidth = 1024;
    ops.ResizeHeight = 768;
    ops.KeepAspect = true;
    ops.HighQuality = true;
    ops.Quality = 75;
    const auto t0 = bench::Clock::now();
    TBatchWorkers workers(Workers);
    // As the dialog does: a few files ahead of the one taken.
    const size_t ahead = size_t(workers.GetCount()) + 2;
    size_t queued = 0;
    for (size_t k = 0; k < Sources.size(); ++k) {
        for (; queued < Sources.size() && queued < k + ahead; ++queued) {
            const std::string name = std::filesystem::path(Sources[queued]).filename().string();
            workers.Enqueue({Integer(queued), Sources[queued], Out + "Conv_" + name, ops});
        }
        TBatchResult result;
        while (!workers.Take(Integer(k), result, 1000)) {}
        if (!result.File) return -1;
        result.File->Commit(result.Job.Target, true);
    }
    return bench::Ms(t0, bench::Clock::now());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: batch_convert FIXTURE_FOLDER WORK_FOLDER\n");
        return 2;
    }
    const std::string fixtures = IncludeTrailingPathDelimiter(argv[1]);
    // Absolute: the peer runs from its own output folder and reads the list from here.
    const std::string work = IncludeTrailingPathDelimiter(std::filesystem::absolute(argv[2]).string());
    std::vector<std::string> sources;
    for (auto& e : std::filesystem::directory_iterator(fixtures))
        if (e.path().extension() == ".jpg") sources.push_back(e.path().string());
    std::sort(sources.begin(), sources.end());
    if (sources.size() < Files) {
        std::fprintf(stderr, "batch_convert: %zu photographs in %s, %zu needed\n", sources.size(), fixtures.c_str(),
                     Files);
        return 2;
    }
    sources.resize(Files);
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work + "list");
    // The peer reads its files from a list.
    {
        FILE* list = std::fopen((work + "list/files").c_str(), "w");
        for (const std::string& s : sources) std::fprintf(list, "%s\n", s.c_str());
        std::fclose(list);
    }
    const Integer all = TBatchWorkers::DefaultCount();
    bool met = true;
    for (Integer workers : {Integer(1), all}) {
        const std::string ours = work + "ours" + std::to_string(workers) + "/";
        const std::string peer = work + "peer" + std::to_string(workers) + "/";
        std::filesystem::create_directories(ours);
        std::filesystem::create_directories(peer);
        bench::ResetPeak();
        const double ms = Convert(sources, ours, workers);
        const double peak = bench::PeakMiB();
        const std::string command = "cd '" + peer + "' && OMP_NUM_THREADS=1 xargs -P " + std::to_string(workers) +
                                    " -I{} sh -c '/usr/bin/convert \"$1\" -rotate 90 -filter Lanczos -resize 1024x768 "
                                    "-quality 75 \"Conv_$(basename \"$1\")\"' sh {} < '" +
                                    work + "list/files'";
        const double theirs = bench::RunOnce(command);
        const std::string peerName = workers == 1 ? "convert" : "xargs -P " + std::to_string(workers) + " convert";
        bench::Report("batch convert " + std::to_string(workers) + (workers == 1 ? " worker" : " workers"), ms,
                      peerName, theirs);
        std::printf("peak memory, %d worker(s): %.1f MiB\n", int(workers), peak);
        if (ms < 0 || theirs <= 0 || ms > theirs) met = false;
    }
    std::printf("batch convert: %s\n", met ? "met" : "NOT met");
    std::filesystem::remove_all(work);
    return 0;
}
