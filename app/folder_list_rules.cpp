#include "app/folder_list_rules.h"

#include <algorithm>
#include <unordered_set>

bool AddRecentDestination(std::vector<std::string>& List, const std::string& Folder,
                          std::vector<std::string>* Dropped) {
    if (Folder.empty()) return false;
    const bool fresh = !RemoveRecentDestination(List, Folder);
    List.insert(List.begin(), Folder);
    while (List.size() > kMaxRecentDestinations) {
        if (Dropped) Dropped->push_back(List.back());
        List.pop_back();
    }
    return fresh;
}

bool RemoveRecentDestination(std::vector<std::string>& List, const std::string& Folder) {
    auto it = std::find(List.begin(), List.end(), Folder);
    if (it == List.end()) return false;
    List.erase(it);
    return true;
}

namespace {

bool Holds(const std::vector<std::string>& List, const std::string& Folder) {
    return std::find(List.begin(), List.end(), Folder) != List.end();
}

}  // namespace

std::vector<std::string> MergeFavourites(const std::vector<std::string>& Base, const std::vector<std::string>& Ours,
                                         const std::vector<std::string>& Disk) {
    std::vector<std::string> merged;
    for (const std::string& folder : Disk)
        if ((Holds(Ours, folder) || !Holds(Base, folder)) && !Holds(merged, folder)) merged.push_back(folder);
    for (const std::string& folder : Ours)
        if (!Holds(Base, folder) && !Holds(merged, folder)) merged.push_back(folder);
    return merged;
}

std::vector<std::string> MergeRecentDestinations(const std::vector<std::string>& Base,
                                                 const std::vector<std::string>& Ours,
                                                 const std::vector<std::string>& Disk) {
    // A folder used goes to the head, so what this copy did not use since Base is the longest
    // tail of its list that keeps Base's order; the head before it is what it used.
    size_t used = Ours.size();
    size_t at = Base.size();
    size_t lastKept = Base.size();  // where in Base the last of the tail is; none: Base's size
    while (used > 0) {
        size_t found = at;
        while (found > 0 && Base[found - 1] != Ours[used - 1]) --found;
        if (found == 0) break;
        at = found - 1;
        if (used == Ours.size()) lastKept = at;
        --used;
    }
    // A folder of Base missing from Ours was removed, unless the list is full and it came after
    // every one kept from Base: then it fell off the end.
    auto removed = [&](const std::string& Folder) {
        auto it = std::find(Base.begin(), Base.end(), Folder);
        if (it == Base.end() || Holds(Ours, Folder)) return false;
        const size_t index = size_t(it - Base.begin());
        const bool fellOff = Ours.size() >= kMaxRecentDestinations && (lastKept == Base.size() || index > lastKept);
        return !fellOff;
    };
    std::vector<std::string> merged(Ours.begin(), Ours.begin() + long(used));
    for (const std::string& folder : Disk)
        if (!folder.empty() && !removed(folder) && !Holds(merged, folder)) merged.push_back(folder);
    if (merged.size() > kMaxRecentDestinations) merged.resize(kMaxRecentDestinations);
    return merged;
}

std::vector<std::string> MergeBookmarks(const std::vector<std::string>& Base, const std::vector<std::string>& Ours,
                                        const std::vector<std::string>& Disk) {
    // A list may hold thousands of bookmarks: looked up in sets.
    const std::unordered_set<std::string> base(Base.begin(), Base.end());
    std::unordered_set<std::string> held(Ours.begin(), Ours.end());
    std::vector<std::string> merged = Ours;
    for (const std::string& line : Disk)
        if (!base.count(line) && held.insert(line).second) merged.push_back(line);
    return merged;
}

std::vector<std::string> MergeBookmarkFileList(const std::vector<std::string>& Base,
                                               const std::vector<std::string>& Ours,
                                               const std::vector<std::string>& Disk) {
    const std::vector<std::string> kept = MergeFavourites(Base, Ours, Disk);
    std::vector<std::string> merged;
    for (const std::string& list : Ours)
        if (Holds(kept, list) && !Holds(merged, list)) merged.push_back(list);
    for (const std::string& list : kept)
        if (!Holds(merged, list)) merged.push_back(list);
    return merged;
}
