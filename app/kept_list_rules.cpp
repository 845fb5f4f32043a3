#include "app/kept_list_rules.h"

#include <algorithm>

const std::vector<TKeptListRow>& KeptLists() {
    using L = TKeptList;
    static const std::vector<TKeptListRow> rows = {
        // Its store tells a failure itself, at once, naming the file and the cause; the close
        // stores it before anything else (FormClose), and leaving its box or its file does too.
        {L::Description, "description", true, false},
        {L::Favourites, "Favourite Directory list", true, true},
        {L::RecentDestinations, "Recent Destination Directory list", true, true},
        {L::BookmarkFiles, "list of Bookmark files", true, true},
        // The database's re-open menu, which this program never fills: nothing changes it.
        {L::ReopenList, "Re-open list", false, true},
        // Another open list is the user's to save or not: its question stays (PromptToSaveBookmarkFileChanges).
        {L::DefaultBookmarks, "Default Bookmark file", true, false},
        // The close writes every setting itself (writereg), and says so when it cannot.
        {L::Settings, "settings", true, false},
    };
    return rows;
}

const TKeptListRow& KeptListRow(TKeptList List) {
    const std::vector<TKeptListRow>& rows = KeptLists();
    return *std::find_if(rows.begin(), rows.end(), [&](const TKeptListRow& R) { return R.List == List; });
}

std::string KeptListsSaveErrorText(const std::vector<std::pair<TKeptList, TFileFailure>>& Failed) {
    std::string text;
    for (const auto& [list, failure] : Failed) {
        if (!text.empty()) text += "\n\n";
        text += std::string("Error encountered saving your ") + KeptListRow(list).Title + "." +
                FileFailuresText({failure}, true);
    }
    return text;
}
