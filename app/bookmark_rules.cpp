/*
 * Maps bookmark-box items to files and display text, keeps the box in most-recent-first order, and
 * sizes the bookmark panel's controls from the two box widths.
 */
#include "app/bookmark_rules.h"

#include <algorithm>

#include "framework/file_utils.h"

std::string DefaultBookmarkList(const std::string& DataFolder) {
    return DataFolder + "Default.bkmk";
}

std::string BookmarkListFileOfItem(const std::string& Item, const std::string& DataFolder) {
    return Item == kDefaultBookmarkItem ? DefaultBookmarkList(DataFolder) : Item;
}

std::string BookmarkItemDisplayText(const std::string& Item, const std::string& DataFolder) {
    // This is tested before the data-folder case, so the default list shows as the placeholder
    // rather than "Default.bkmk".
    if (Item == DefaultBookmarkList(DataFolder)) return kDefaultBookmarkItem;
    if (!DataFolder.empty() && ExtractFilePath(Item) == DataFolder) return ExtractFileName(Item);
    return Item;
}

void PutBookmarkListFirst(std::vector<std::string>& Items, const std::string& File) {
    if (File.empty()) return;
    // Removing every copy of File first means it appears exactly once after the insert.
    std::erase_if(Items, [&](const std::string& Item) { return Item == kNewBookmarkItem || Item == File; });
    Items.insert(Items.begin(), File);
}

TBookmarkPanelLayout BookmarkPanelLayout(Integer W1, Integer W2) {
    // The product is truncated toward zero; W2 = 256 gives UpdateWidth 81.
    auto part = [](Integer W, double F) { return Integer(W * F); };
    TBookmarkPanelLayout l;
    l.BookmarkFileWidth = part(W1, 0.91015625);
    l.UpdateWidth = part(W2, 0.31640625);
    l.UpdateLeft = part(W2, 0.28125);
    l.RemoveWidth = part(W2, 0.66015625);
    l.RemoveLeft = part(W2, 0.28125);
    l.ClearAllWidth = part(W2, 0.31640625);
    l.ClearAllLeft = part(W2, 0.625);
    l.UpDownWidth = part(W2, 0.16015625);
    l.UpDownLeft = part(W2, 0.03125);
    return l;
}
