#pragma once
// The lists and settings the program keeps for its user between runs, as one table: what each is
// called in messages, whether a change of it is written at once (within KeptListSaveDelay of the
// change) and whether the close writes it. The main window writes each through its one writer
// (app/main_window_kept_lists.cpp), every file whole, read back and renamed over, merged into what
// the file holds then with this copy's changes since it read it (app/folder_list_rules.h), so a
// copy running beside keeps its own.

#include <string>
#include <utility>
#include <vector>

#include "app/file_error_rules.h"
#include "framework/types.h"

enum class TKeptList {
    Description,  // the shown file's, typed in the Description window ("descrip.dat")
    Favourites,  // "favdir.txt"
    RecentDestinations,  // "dirs.lst"
    BookmarkFiles,  // "bkmks.lst"
    ReopenList,  // "recent.lst"
    DefaultBookmarks,  // "Default.bkmk", while it is the list open
    Settings,  // the settings store
};

struct TKeptListRow {
    TKeptList List;
    // How messages name it: "Error encountered saving your " + Title + ".".
    const char* Title;
    // Written within KeptListSaveDelay of a change.
    bool AtOnce;
    // Written by the close (the lists of the data folder).
    bool AtClose;
};

// Every list, in the order the close writes them.
const std::vector<TKeptListRow>& KeptLists();
const TKeptListRow& KeptListRow(TKeptList List);

// How long after its first change a list is written, in milliseconds.
inline constexpr Cardinal KeptListSaveDelay = 500;

// One paragraph a list that could not be saved: "Error encountered saving your " + its title +
// "." and FileFailuresText of its file.
std::string KeptListsSaveErrorText(const std::vector<std::pair<TKeptList, TFileFailure>>& Failed);
