#include "app/folder_list_rules.h"

#include <algorithm>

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
