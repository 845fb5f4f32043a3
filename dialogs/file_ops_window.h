#pragma once
// What the folder chooser, the move and copy dialog and the rename dialog ask of the main window.
// The program installs the main window's answers when it makes its forms; tests install their
// own. An empty member answers 0, false or "" and does nothing, unless its comment says otherwise.

#include <functional>
#include <memory>
#include <string>

#include "catalogue/descriptions.h"
#include "catalogue/lm_types.h"
#include "catalogue/move_journal.h"
#include "framework/dialog_service.h"
#include "platform/file_copy.h"

class TCustomMemo;
class TMenuItem;
class TSaveImagoDialog;
class TShellTree;
class TTreeView;

struct TFileOpsWindow {
    // ---- Settings ------------------------------------------------------------------------------
    // "MoveToRecycleBin": deletes and replaced files go to the trash.
    std::function<bool()> MoveToRecycleBin;
    // "CDRomDrive": the removable-media folder a leading "%" of a path stands for.
    std::function<std::string()> CDRomDrive;
    // "RenameSuffix": the affix of automatic names.
    std::function<std::string()> RenameSuffix;
    // "ShowPreview": the overwrite dialog's previews (the dialog's box writes it back).
    std::function<bool()> ShowPreview;
    std::function<void(bool)> SetShowPreview;
    // "OpenDlgHeight": the folder chooser's height (taken when it closes).
    std::function<Integer()> OpenDlgHeight;
    std::function<void(Integer)> SetOpenDlgHeight;
    // "ShowDirectoryBrowserInMove": the move dialog opens on its folder tree (else its quick
    // links); switching pages writes it back.
    std::function<bool()> ShowDirectoryBrowserInMove;
    std::function<void(bool)> SetShowDirectoryBrowserInMove;

    // ---- Messages and states -------------------------------------------------------------------
    // Clears every answer given for all (the chooser's own through ResetFileOpStates); empty:
    // only the chooser's.
    std::function<void()> ResetDialogAllStates;
    // A message box whose All answer stands for AllAnswer until the states are reset; empty: a
    // plain message box whose All answer gives AllAnswer.
    std::function<Integer(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, Integer AllAnswer)>
        DisplayMessageDlg;
    // The cancellable progress at Position of Max (Show false hides it); false once cancelled.
    std::function<bool(bool Show, Integer Position, Integer Max, const std::string& Caption,
                       const std::string& Message)>
        CancellableProgress;

    // ---- The tools (batch conversion, printing) -----------------------------------------------------
    // Whether the file is of an image kind the program converts and prints.
    std::function<bool(const std::string& FileName)> IsImageFile;
    // The JPEG quality for a run of saves, asked with Prompt (0: the writer's default).
    std::function<Integer(const std::string& Prompt)> AskJPEGQuality;
    // The error beep or the action beep, as the settings allow.
    std::function<void(bool ErrorKind)> Performbeep;
    // The error beep and the message that FileName could not be saved, naming the cause Error (an
    // errno, 0 when not known); the answer.
    std::function<Integer(const std::string& FileName, TMsgDlgButtons Buttons, int Error)> ShowSaveFileError;
    // The progress without a cancel button at Position of Max (Show false hides it).
    std::function<void(bool Show, Integer Position, Integer Max, const std::string& Message)> Progress;
    // "NoTextFileTitles": printed text files have no job title.
    std::function<bool()> NoTextFileTitles;

    // ---- The main window's view of files and folders -------------------------------------------
    // The file's thumbnails are made again (after it changed, moved or went).
    std::function<void(const std::string& FullName)> UpdateCurrentThumbnail;
    // "WxHxBPPbit" of an image file through the dimension cache, "" for anything else.
    std::function<std::string(const std::string& FileName)> ImageDimensions;
    // The main window's folder tree, and the note that it is to be refreshed after the dialog.
    std::function<TShellTree*()> MainTree;
    std::function<void()> SetTreeRefreshPending;
    // Moves Tree to Path, warning when the folder is gone; empty: the tree's Path is set.
    std::function<bool(TShellTree* Tree, const std::string& Path)> SetShellTreeToNewPath;
    // The shown image is released (the viewer shows its background).
    std::function<void()> ClearImage;

    // ---- The selection ----------------------------------------------------------------------------
    // The file shown, whether full screen is on, the browse mode (3 folders, 4 bookmarks).
    std::function<TFileRecord()> CurrentFile;
    std::function<bool()> FullScreen;
    std::function<Integer()> BrowseMode;
    // Opens and closes the file list's bulk update: changes to its rows inside are shown once, when
    // the outermost closes.
    std::function<void()> BeginBulkUpdate;
    std::function<void()> EndBulkUpdate;
    // Prepares the list of selected files and answers its count; the record of entry Index
    // (false when it cannot be read).
    std::function<Integer()> PrepareSelectedList;
    std::function<bool(Integer Index, TFileRecord& Rec)> SelectedFileRecord;

    // ---- What follows a file on disk -------------------------------------------------------------
    // After Rec's file went to NewName (moved or copied): its description, its row or bookmark and
    // its permanent thumbnail follow as the main window keeps them; false when that failed.
    std::function<bool(const TFileRecord& Rec, const std::string& NewName, bool Move, bool TransferDescription)>
        FileTransferred;
    // After Rec's file was renamed NewName (NameWasFree: no file had that name before); false when
    // its references could not follow.
    std::function<bool(const TFileRecord& Rec, const std::string& NewName, bool NameWasFree)> FileRenamed;
    // After the folder OldFolder was renamed or moved to NewFolder: the descriptions, rows and
    // the shown file of the files inside follow.
    std::function<void(const std::string& OldFolder, const std::string& NewFolder)> FolderMoved;

    // ---- The renamer, the watch tool and the scan dialog --------------------------------------------
    // Whether the file may be used for Purpose (the window's checkformatsupported: 1 shown as a
    // picture or text); a false extension only when AllowFalseExtension.
    std::function<bool(const std::string& FileName, bool AllowFalseExtension, Integer Purpose)> FormatSupported;
    // Lists the folder tree's folder again (OnlyIfChanged: only when its files changed).
    std::function<void(bool OnlyIfChanged)> UpdateGridDirectory;
    // Shows FileName in the viewer, opening its folder (the window's directshow).
    std::function<void(const std::string& FileName, bool BringToFront)> DirectShow;
    // Whether the window is inside a modal dialog (its keyboard preview is off).
    std::function<bool()> InModalDialog;
    // The folder tree's folder, with a trailing "/".
    std::function<std::string()> FolderTreePath;
    // The current folder (the main window's folder 5, the one the user browses), with a trailing
    // "/"; empty: the process's working folder.
    std::function<std::string()> CurrentFolder;
    // The file-list controller refreshes the file list.
    std::function<void()> RefreshFileList;
    // Warning Number (as the window numbers them) on a later idle turn, unless switched off.
    std::function<void(Integer Number)> ShowWarningLater;
    // The window's defaults of an image save dialog: its title, types and the name to start from.
    std::function<void(TSaveImagoDialog* Dialog, const std::string& Title, const std::string& DefaultName)>
        SaveDialogDefaults;

    // ---- Favourite and recent folders -------------------------------------------------------------
    std::function<void(const std::string& Folder)> AddDirectoryToFavourites;
    std::function<void(const std::string& Folder)> RemoveDirectoryFromFavourites;
    // Fills Menu with the favourite and recent folders; a chosen one calls Chosen with its folder.
    std::function<void(TMenuItem* Menu, const std::function<void(const std::string& Folder)>& Chosen)> AddDirstoPopup;
    // The most recent destination folder ("" when none), and adding one.
    std::function<std::string()> RecentDestination;
    std::function<void(const std::string& Folder)> AddRecentDestination;
    // Copies the main window's quick-move tree (favourite and recent folders and "Browse..") into
    // Tree; empty: Tree gets "Browse.." alone.
    std::function<void(TTreeView* Tree)> CopyQuickMoveTree;

    // ---- Descriptions ----------------------------------------------------------------------------
    // Memo's lines become the description of every selected file (of the file shown alone when
    // fewer than two are selected or full screen is on).
    std::function<void(TCustomMemo* Memo)> AssignDescriptionToSelection;
};

// The one record (the program's main window, or a test's).
TFileOpsWindow& FileOpsWindow();
// The window's current folder, or the process's working folder without a window; with "/".
std::string CurrentFolderOf(const TFileOpsWindow& Window);
// Has the window prepare its list of the selected files and answers how many it holds (0 without
// a window).
inline Integer SelectedCount() {
    const auto& prepare = FileOpsWindow().PrepareSelectedList;
    return prepare ? prepare() : 0;
}

// The window's DisplayMessageDlg; without one a plain message box whose All answer gives
// AllAnswer.
Integer AskWithAll(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, Integer AllAnswer);
// The window's ResetDialogAllStates; without one the chooser's own (ResetFileOpStates).
void ResetAllStates();

// Records in the move journal (catalogue/move_journal.h) that a user's file or folder is about to
// be moved or renamed. A move that cannot be recorded is not to be made: the user is told, naming
// the journal and the cause, and the answer is false (the cause the thread's last OS error).
// Without a journal folder nothing is recorded, and the answer is true. Every move and rename of
// a user's file or folder goes through here (JournaledMove, JournaledRename).
bool RecordMove(const std::string& OldName, const std::string& NewName, bool Folder, bool DescriptionFollows);
// A user's file on its way to Target through the overwrite protocol (TPendingFile::Move): the move
// journal records it with its description, which goes along when DescriptionFollows (else it
// goes), just before the file takes the name the protocol gives it; one that cannot be recorded
// is not committed (EFCantMove).
std::unique_ptr<TPendingFile> JournaledMove(const std::string& Source, const std::string& Target,
                                            bool DescriptionFollows);
// RenameFile of a user's file or folder, recorded in the move journal first (false, unmoved, when
// it cannot be).
bool JournaledRename(const std::string& OldName, const std::string& NewName, bool Folder);

// The file list's bulk update for the life of the object (a batch over many files), with a batch
// of the description store: the descriptions that follow the files are written once, at its end;
// the moves' journal goes after that.
class TFileListBulkUpdate {
public:
    TFileListBulkUpdate() {
        if (FileOpsWindow().BeginBulkUpdate) FileOpsWindow().BeginBulkUpdate();
    }
    ~TFileListBulkUpdate() {
        try {
            if (FileOpsWindow().EndBulkUpdate) FileOpsWindow().EndBulkUpdate();
        } catch (...) {}
    }
    TFileListBulkUpdate(const TFileListBulkUpdate&) = delete;
    TFileListBulkUpdate& operator=(const TFileListBulkUpdate&) = delete;

private:
    // (Ended after the descriptions are written.)
    TMoveJournalScope FJournal;
    TDescriptionBatch FDescriptions;
};
