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

// The lists as written where another copy of the program may have written their file since this
// copy read it (Base, what this copy read; Ours, its lists now; Disk, what the file holds now):
// the file's list with this copy's changes since Base, never a stale list in its place.
// The favourites: Disk less the folders this copy removed, then the ones it added.
std::vector<std::string> MergeFavourites(const std::vector<std::string>& Base, const std::vector<std::string>& Ours,
                                         const std::vector<std::string>& Disk);
// The recent destinations: the ones this copy used since Base first, in its order, then Disk's
// less the ones this copy removed (not those that only fell off the end of its full list); at
// most 15.
std::vector<std::string> MergeRecentDestinations(const std::vector<std::string>& Base,
                                                 const std::vector<std::string>& Ours,
                                                 const std::vector<std::string>& Disk);
// A bookmark list ("Default.bkmk"), whose lines may name a file twice: this copy's lines as they
// are, then those the file gained since Base that this copy does not hold (another copy's
// additions, and bookmarks the listing rules left out of this copy's table).
std::vector<std::string> MergeBookmarks(const std::vector<std::string>& Base, const std::vector<std::string>& Ours,
                                        const std::vector<std::string>& Disk);
// The bookmark-file list ("bkmks.lst"): the lists MergeFavourites keeps, this copy's first in its
// order (the list it shows comes first, and is shown at the next start), then the others' in the
// file's order.
std::vector<std::string> MergeBookmarkFileList(const std::vector<std::string>& Base,
                                               const std::vector<std::string>& Ours,
                                               const std::vector<std::string>& Disk);
