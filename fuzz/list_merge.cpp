// Two copies of the program that share a data folder, saving one list there (favourite folders,
// bookmarks) under a fuzzer, against a plain model of the entries each copy added and removed.
//
// The input plays the copies' steps: a copy adds an entry (never seen before) or removes one of
// its own, or saves the list (WriteMergedListFile: read the file, merge, write it back), and a
// save may have the other copy's whole save run at its every step that reaches the disk (its
// read, and the moment its new file takes the list's name), as two processes may. A save that
// finds the other copy's turn not over fails and is made again at the copy's next save. At the
// end each copy saves once more; the file then holds exactly the entries either copy added and
// neither removed.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "catalogue/list_files.h"
#include "framework/atomic_file.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_folder.h"

namespace {

struct TInput {
    const uint8_t* Data;
    size_t Size;
    size_t At = 0;
    bool More() const { return At < Size; }
    int Next(int Range) { return At < Size ? Data[At++] % Range : 0; }
};

struct TCopy {
    std::vector<std::string> Base, Ours;
};

// The plain merge: what the file holds, less what this copy removed since it read it, and what
// it added.
std::vector<std::string> Merge(const std::vector<std::string>& Base, const std::vector<std::string>& Ours,
                               const std::vector<std::string>& Disk) {
    auto has = [](const std::vector<std::string>& List, const std::string& Entry) {
        return std::find(List.begin(), List.end(), Entry) != List.end();
    };
    std::vector<std::string> merged;
    for (const std::string& entry : Disk)
        if (!has(Base, entry) || has(Ours, entry)) merged.push_back(entry);
    for (const std::string& entry : Ours)
        if (!has(merged, entry)) merged.push_back(entry);
    return merged;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TInput in{Data, Size};
    const std::string list = FuzzScratchFolder() + "favdir.txt";
    std::remove(list.c_str());
    SetSharedFolderWaitForTesting(0);

    TCopy copies[2];
    std::set<std::string> kept;  // added by either copy and removed by neither
    int made = 0;
    // The copy whose save runs the other's at its steps, and at which of them.
    int interleaving = -1;
    bool atRead = false, atName = false;
    auto save = [&](int C) {
        TCopy& copy = copies[C];
        return WriteMergedListFile(list, copy.Base, copy.Ours,
                                   [&, C](const std::vector<std::string>& Base, const std::vector<std::string>& Ours,
                                          const std::vector<std::string>& Disk) {
                                       if (interleaving == C && atRead) {
                                           interleaving = -1;
                                           TCopy& other = copies[1 - C];
                                           WriteMergedListFile(list, other.Base, other.Ours, Merge);
                                       }
                                       return Merge(Base, Ours, Disk);
                                   });
    };
    SetAtomicWriteHookForTesting([&](const std::string&) {
        if (interleaving < 0 || !atName) return;
        const int other = 1 - interleaving;
        interleaving = -1;
        save(other);
    });
    for (int steps = 0; in.More() && steps < 64; ++steps) {
        const int c = in.Next(2);
        TCopy& copy = copies[c];
        switch (in.Next(3)) {
            case 0: {
                const std::string entry = "/home/ann/f" + std::to_string(made++) + "-" + std::to_string(c);
                copy.Ours.push_back(entry);
                kept.insert(entry);
                break;
            }
            case 1:
                if (!copy.Ours.empty()) {
                    const size_t at = size_t(in.Next(int(copy.Ours.size())));
                    kept.erase(copy.Ours[at]);
                    copy.Ours.erase(copy.Ours.begin() + long(at));
                }
                break;
            default: {
                const int where = in.Next(3);  // 0: alone, 1: the other at the read, 2: at the naming
                interleaving = where ? c : -1;
                atRead = where == 1;
                atName = where == 2;
                save(c);
                interleaving = -1;
                break;
            }
        }
    }
    SetAtomicWriteHookForTesting(nullptr);
    for (TCopy& copy : copies) FUZZ_CHECK(WriteMergedListFile(list, copy.Base, copy.Ours, Merge));
    std::vector<std::string> lines;
    ReadListFile(list, lines);
    FUZZ_CHECK(std::set<std::string>(lines.begin(), lines.end()) == kept);
    FUZZ_CHECK(lines.size() == kept.size());
    return 0;
}
