// The folder scanner walking 100,000 files in 5,000 folders (with dot-folders it must not enter
// and links it must not follow) against find(1) listing the same files (dot-folders pruned, no
// links followed) in the same run; both lists must agree. Each time is the best of three walks
// of a warm tree. The scan may take at most 1.5 times find's time.
//   build-bench/bin/disk_scan [WORK_FOLDER]

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/peer_timing.h"
#include "dialogs/disk_scan.h"
#include "framework/file_utils.h"
#include "framework/testing/ui_test.h"

namespace {

// 50 folders of 100 folders (5,000 below the top ones) with 20 files each, plus a dot-folder and
// a link back up in every top folder.
void MakeTree(const std::string& Root) {
    char name[64];
    for (int a = 0; a < 50; ++a) {
        const std::string top = Root + "album" + std::to_string(a) + "/";
        std::filesystem::create_directories(top + ".thumbs");
        std::ofstream(top + ".thumbs/hidden.jpg") << 'x';
        symlink("..", (top + "up").c_str());
        for (int b = 0; b < 100; ++b) {
            const std::string folder = top + "day" + std::to_string(b) + "/";
            std::filesystem::create_directories(folder);
            for (int f = 0; f < 20; ++f) {
                std::snprintf(name, sizeof name, "IMG_%04d.jpg", f);
                std::ofstream(folder + name) << 'x';
            }
        }
    }
}

std::vector<std::string> ReadLines(const std::string& File) {
    std::vector<std::string> lines;
    std::ifstream in(File);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    uitest::Start();
    // The tree is a folder of this run's own, removed at the end: in the given folder, else
    // straight in the temporary folder.
    const std::string work =
        (argc > 1 ? IncludeTrailingPathDelimiter(std::filesystem::absolute(argv[1]).string()) + "tree_"
                  : GetTempPath() + "lumora_disk_scan_") +
        std::to_string(::getpid()) + "/";
    MakeTree(work);
    const std::string root = ExcludeTrailingPathDelimiter(work);
    const std::string listFile = ExcludeTrailingPathDelimiter(work) + ".find";

    std::vector<std::string> ours;
    TDiskScan scan(nullptr);
    scan.SetStartDirectory(root);
    scan.OnFileFound = [&ours](TObject*, const std::string& FileName) { ours.push_back(FileName); };
    const double oursMs = bench::Best(3, [&] {
        ours.clear();
        scan.Scan();
    });
    const std::string command =
        "find '" + root + "' -mindepth 1 -type d -name '.*' -prune -o -xtype f -print > '" + listFile + "'";
    const double peerMs = bench::RunBest(command);

    std::vector<std::string> theirs = ReadLines(listFile);
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    const bool agree = ours == theirs && ours.size() == 100000;
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    std::filesystem::remove(listFile, ec);

    bench::Report("scan", oursMs, "find", peerMs);
    const bool met = peerMs > 0 && oursMs / peerMs <= 1.5;
    std::printf("scan ratio against find (at most 1.5) %s; %zu files, lists %s\n", met ? "met" : "NOT met", ours.size(),
                agree ? "agree" : "DIFFER");
    return met && agree ? 0 : 1;
}
