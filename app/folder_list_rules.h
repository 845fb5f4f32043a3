#pragma once
// The rules of the favourite and recent folder lists, on plain lists of paths: the recent
// destinations are most recent first, at most 15, and no two equal. Paths compare exactly:
// Linux names are case-sensitive, so "Photos/" and "photos/" are two folders.

#include <string>
#include <vector>

inline constexpr size_t kMaxRecentDestinations = 15;

// Puts Folder at the head of List, removing an equal entry and dropping entries beyond the
// limit (Dropped receives them). True when Folder was not in the list before. An empty Folder
// changes nothing (false).
bool AddRecentDestination(std::vector<std::string>& List, const std::string& Folder,
                          std::vector<std::string>* Dropped = nullptr);
// Removes Folder from List; true when it was there.
bool RemoveRecentDestination(std::vector<std::string>& List, const std::string& Folder);
