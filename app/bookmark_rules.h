#pragma once
// The rules of the bookmark-list box, on plain values: the placeholder items, the file an item
// stands for, the text an item is drawn with, the most-recently-used order of the items and the
// bookmark panel's proportional layout. Paths compare exactly (Linux names are case-sensitive).

#include <string>
#include <vector>

#include "framework/types.h"

inline constexpr const char* kDefaultBookmarkItem = "<Default Bookmark File>";
inline constexpr const char* kNewBookmarkItem = "<New Bookmark File>";
// A list of more bookmarks than this is cleared only after a question.
inline constexpr Integer kClearAllUnasked = 30;

// The data folder's default list.
std::string DefaultBookmarkList(const std::string& DataFolder);
// The file an item stands for: the default list for "<Default Bookmark File>", any other item
// (the new-list placeholder too) as it is.
std::string BookmarkListFileOfItem(const std::string& Item, const std::string& DataFolder);
// How the box draws an item: the default list as "<Default Bookmark File>", a list in the data
// folder by its name alone, any other by its full path.
std::string BookmarkItemDisplayText(const std::string& Item, const std::string& DataFolder);
// File becomes the first item: the new-list placeholder and items equal to File go. Nothing for
// an empty File.
void PutBookmarkListFirst(std::vector<std::string>& Items, const std::string& File);

// The bookmark panel's controls for the widths W1 of the "Bookmark File" box and W2 of the
// "Bookmark Functions" box.
struct TBookmarkPanelLayout {
    Integer BookmarkFileWidth = 0;
    Integer UpdateLeft = 0, UpdateWidth = 0;
    Integer RemoveLeft = 0, RemoveWidth = 0;
    Integer ClearAllLeft = 0, ClearAllWidth = 0;
    Integer UpDownLeft = 0, UpDownWidth = 0;
    bool operator==(const TBookmarkPanelLayout&) const = default;
};
TBookmarkPanelLayout BookmarkPanelLayout(Integer W1, Integer W2);
