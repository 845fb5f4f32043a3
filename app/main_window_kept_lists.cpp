// The lists and settings the program keeps for its user between runs: a change marks its list,
// and a timer writes every marked list within a second of its first change, each through its
// one writer, so that what the user did lasts however the program ends. The close writes the
// data folder's lists again and names each that it could not write.

#include <cerrno>
#include <vector>

#include "app/bookmark_rules.h"
#include "app/folder_list_rules.h"
#include "app/main_window.h"
#include "catalogue/list_files.h"
#include "catalogue/temp_db.h"
#include "framework/dialog_service.h"
#include "framework/file_utils.h"
#include "framework/list_controls.h"
#include "framework/registry.h"
#include "framework/std_controls.h"
#include "framework/timer.h"

void TfrmMain::BuildKeptListTimer() {
    KeptListTimer = new TTimer(this);
    KeptListTimer->SetName("KeptListTimer");
    KeptListTimer->SetEnabled(false);
    KeptListTimer->SetInterval(KeptListSaveDelay);
    KeptListTimer->OnTimer = [this](TObject*) { SaveChangedKeptLists(); };
}

void TfrmMain::KeptListChanged(TKeptList List) {
    if (!KeptListRow(List).AtOnce) return;
    KeptListsChanged.insert(List);
    // Started by the first change only: changes that follow go with it, so none waits longer.
    if (KeptListTimer && !KeptListTimer->GetEnabled()) KeptListTimer->SetEnabled(true);
}

void TfrmMain::SaveChangedKeptLists() {
    if (KeptListTimer) KeptListTimer->SetEnabled(false);
    // Nothing is written for a start that never completed; what start-up marked goes once it has.
    if (StartupIncomplete) return;
    for (const TKeptListRow& row : KeptLists()) {
        if (!KeptListsChanged.count(row.List)) continue;
        TFileFailure failure;
        if (SaveKeptList(row.List, failure)) {
            KeptListsChanged.erase(row.List);
            KeptListsFailing.erase(row.List);
        } else if (KeptListsFailing.insert(row.List).second) {
            KeptListFailuresToTell.push_back({row.List, failure});
        }
    }
}

bool TfrmMain::SaveKeptList(TKeptList List, TFileFailure& Failure) {
    // The list writers leave their cause as the last OS error.
    SetLastOSError(0);
    auto failed = [&](const std::string& File, int Error) {
        Failure = {File, DataFolderWriteError(Error)};
        return false;
    };
    switch (List) {
        // Told by its store at once; the next change of the box tries again.
        case TKeptList::Description: StoreChangedDescription(); return true;
        case TKeptList::Favourites: return SaveFavouriteDirs() || failed(GetFolder(4) + "favdir.txt", GetLastOSError());
        case TKeptList::RecentDestinations:
            return SaveRecentDirectories() || failed(GetFolder(4) + "dirs.lst", GetLastOSError());
        case TKeptList::BookmarkFiles:
            return SaveBookmarkFileList() || failed(GetFolder(4) + "bkmks.lst", GetLastOSError());
        case TKeptList::ReopenList: return SaveRecentList() || failed(GetFolder(4) + "recent.lst", GetLastOSError());
        case TKeptList::DefaultBookmarks:
            return SaveDefaultBookmarkList() || failed(DefaultBookmarkList(DataFolder), GetLastOSError());
        case TKeptList::Settings:
            if (!StoreChangedSettings(SettingsAsStored, Settings, FullScreen)) {
                Failure = {SettingsFileName(), RegistryWriteError()};
                return false;
            }
            SettingsAsStored = Settings;
            return true;
    }
    return true;
}

bool TfrmMain::SaveBookmarkFileList() {
    // Into what the file holds now, as the favourites are: a copy of another name running beside
    // keeps the lists it added, and gets back none it removed.
    try {
        std::vector<std::string> lines;
        TStrings* items = cmbBookmarkFile->GetItems();
        for (int i = 0; i < items->GetCount(); ++i) lines.push_back(items->Get(i));
        return WriteMergedListFile(DataFolder + "bkmks.lst", BookmarkFilesAsRead, lines, MergeBookmarkFileList);
    } catch (...) {
        return false;
    }
}

bool TfrmMain::SaveDefaultBookmarkList() {
    const std::string file = DefaultBookmarkList(DataFolder);
    if (ChangedBookmarkList != file || !dmTempDB) return true;
    try {
        // Bookmarks another copy added meanwhile stay, and so do those the listing rules leave out
        // of the table (hidden files, say), which this copy never read.
        if (!WriteMergedListFile(file, DefaultBookmarksAsRead, dmTempDB->BookmarkFileLines(), MergeBookmarks))
            return false;
        SetBookmarkFileChanged(false);
        return true;
    } catch (...) {
        return false;
    }
}

bool TfrmMain::KeptListFailureDue() {
    return !KeptListFailuresToTell.empty() && !StartupIncomplete && State.NoDialogOpen &&
           Application->ModalLevel() == 0;
}

void TfrmMain::TellKeptListFailures() {
    const std::vector<std::pair<TKeptList, TFileFailure>> failed = std::move(KeptListFailuresToTell);
    KeptListFailuresToTell.clear();
    MessageDlg(KeptListsSaveErrorText(failed), mtWarning, {mbOK}, 0);
}

std::vector<std::pair<TKeptList, TFileFailure>> TfrmMain::SaveDataFolderLists() {
    std::vector<std::pair<TKeptList, TFileFailure>> failed;
    // Every list has its own guard, so one that cannot be written costs no other.
    for (const TKeptListRow& row : KeptLists()) {
        if (!row.AtClose) continue;
        TFileFailure failure;
        if (SaveKeptList(row.List, failure)) {
            KeptListsChanged.erase(row.List);
            KeptListsFailing.erase(row.List);
        } else {
            failed.push_back({row.List, failure});
        }
    }
    return failed;
}
