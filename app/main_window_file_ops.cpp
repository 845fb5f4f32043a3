// The main window's file operations: delete (to the trash or for good), rename, move and copy,
// open in the editor, the folder commands of the folder tree, the quick move, the record helpers
// the dialogs use, and what follows a file that moved, was renamed or went.

#include <memory>
#include <utility>
#include <vector>

#include "app/file_grid_presenter.h"
#include "app/file_ops_rules.h"
#include "app/main_window.h"
#include "catalogue/descriptions.h"
#include "catalogue/file_list.h"
#include "catalogue/file_record_comp.h"
#include "catalogue/format_records.h"
#include "catalogue/move_journal.h"
#include "catalogue/temp_db.h"
#include "catalogue/thumb_grid.h"
#include "components/shell_tree.h"
#include "components/x_header_panel.h"
#include "dbgrid/db_grid.h"
#include "dbgrid/mem_data.h"
#include "dialogs/file_ops_window.h"
#include "dialogs/input.h"
#include "dialogs/move.h"
#include "dialogs/open_directory.h"
#include "dialogs/overwrite.h"
#include "dialogs/rename.h"
#include "framework/actions.h"
#include "framework/file_utils.h"
#include "framework/menus.h"
#include "framework/string_list.h"
#include "framework/sysutils.h"
#include "imaging/img_view.h"
#include "platform/file_copy.h"
#include "platform/launch.h"

// ---------------------------------------------------------------------------------------------
// The services the dialogs reach

void TfrmMain::InstallFileOpsWindow() {
    // The setters write straight into Settings, so a choice made in a dialog stays in this
    // window's settings after the dialog closes.
    TFileOpsWindow& w = FileOpsWindow();
    w.MoveToRecycleBin = [this] { return Settings.MoveToRecycleBin; };
    w.CDRomDrive = [this] { return Settings.CDRomDrive; };
    w.RenameSuffix = [this] { return Settings.RenameSuffix; };
    w.ShowPreview = [this] { return Settings.ShowPreview; };
    w.SetShowPreview = [this](bool Value) { Settings.ShowPreview = Value; };
    w.OpenDlgHeight = [this] { return Settings.OpenDlgHeight; };
    w.SetOpenDlgHeight = [this](Integer Value) { Settings.OpenDlgHeight = Value; };
    w.ShowDirectoryBrowserInMove = [this] { return Settings.ShowDirectoryBrowserInMove; };
    w.SetShowDirectoryBrowserInMove = [this](bool Value) { Settings.ShowDirectoryBrowserInMove = Value; };
    w.ResetDialogAllStates = [this] { ResetDialogAllStates(); };
    w.DisplayMessageDlg = [this](const std::string& Msg, TMsgDlgType Type, TMsgDlgButtons Buttons, Integer All) {
        return DisplayMessageDlg(Msg, Type, Buttons, All);
    };
    w.CancellableProgress = [this](bool Show, Integer Position, Integer Max, const std::string& Caption,
                                   const std::string& Message) {
        return ShowcancellableProgress(Show, Position, Max, Caption, Message, true);
    };
    w.IsImageFile = [this](const std::string& FileName) { return CheckImageFormatSupported(FileName, false); };
    w.AskJPEGQuality = [this](const std::string& Prompt) { return askJPEGcompression(Prompt, true); };
    w.Performbeep = [this](bool ErrorKind) { Performbeep(ErrorKind); };
    w.ShowSaveFileError = [this](const std::string& FileName, TMsgDlgButtons Buttons, int Error) {
        return ShowSaveFileError(FileName, Buttons, Error);
    };
    w.Progress = [this](bool Show, Integer Position, Integer Max, const std::string& Message) {
        showprogress(Show, true, Position, Max, Message);
    };
    w.NoTextFileTitles = [this] { return Settings.NoTextFileTitles; };
    w.UpdateCurrentThumbnail = [this](const std::string& FullName) { UpdateCurrentThumbnail(FullName); };
    w.ImageDimensions = [this](const std::string& FileName) {
        return FileGridPresenter ? FileGridPresenter->GetImageDimensions(FileName, true, GetFileDateTime(FileName))
                                 : std::string();
    };
    w.MainTree = [this] { return DirTree; };
    w.SetTreeRefreshPending = [this] { State.TreeRefreshPending = true; };
    w.SetShellTreeToNewPath = [this](TShellTree* Tree, const std::string& Path) {
        return SetShellTreeToNewPath(Tree, Path);
    };
    w.ClearImage = [this] { UnloadDisplayedImage(); };
    w.CurrentFile = [this] { return CurrentFile; };
    w.FullScreen = [this] { return FullScreen; };
    w.BrowseMode = [this] { return Mode; };
    w.BeginBulkUpdate = [this] { GridControl->BeginBulkUpdate(); };
    w.EndBulkUpdate = [this] { GridControl->EndBulkUpdate(true); };
    w.PrepareSelectedList = [this] { return GridControl->PrepareSelectedList(); };
    // Same rule as the export hooks: a node that yields no full name reports failure, so the
    // dialogs skip it.
    w.SelectedFileRecord = [this](Integer Index, TFileRecord& Rec) {
        return SetFileRecordByNode(Rec, GridControl->GetListNode(Index)) && !Rec.FullName.empty();
    };
    w.FileTransferred = [this](const TFileRecord& Rec, const std::string& NewName, bool Move, bool Transfer) {
        return FileTransferred(Rec, NewName, Move, Transfer);
    };
    w.FileRenamed = [this](const TFileRecord& Rec, const std::string& NewName, bool Free) {
        return FileRenamed(Rec, NewName, Free);
    };
    w.FolderMoved = [this](const std::string& Old, const std::string& New) { FolderMoved(Old, New); };
    w.RecentDestination = [this] { return RecentDestination(); };
    w.AddRecentDestination = [this](const std::string& Folder) { AddToRecentDestinationDirectories(Folder); };
    w.AddDirectoryToFavourites = [this](const std::string& Folder) { AddDirectoryToFavourites(Folder); };
    w.RemoveDirectoryFromFavourites = [this](const std::string& Folder) { RemoveDirectoryFromFavourites(Folder); };
    w.AddDirstoPopup = [this](TMenuItem* Menu, const std::function<void(const std::string& Folder)>& Chosen) {
        AddDirstoPopup(Menu, Chosen);
    };
    w.CopyQuickMoveTree = [this](TTreeView* Tree) { CopyQuickMoveTree(Tree); };
    w.AssignDescriptionToSelection = [this](TCustomMemo* Memo) { AssignDescriptionToSelection("", Memo); };
    w.FormatSupported = [this](const std::string& FileName, bool AllowFalseExtension, Integer Purpose) {
        return checkformatsupported(FileName, AllowFalseExtension, Purpose);
    };
    w.UpdateGridDirectory = [this](bool OnlyIfChanged) { UpdateGridDirectory(OnlyIfChanged); };
    // Inside a dialog the file is shown once the dialog has closed (RunToolCommand).
    w.DirectShow = [this](const std::string& FileName, bool BringToFront) {
        // GetKeyPreview is the test for being outside a modal dialog, and InModalDialog below is
        // its negation. Inside a dialog, the name is stored in FileToShowAfterDialog, and the file
        // is shown once the dialog ends.
        if (GetKeyPreview())
            directshow(FileName, BringToFront);
        else
            FileToShowAfterDialog = FileName;
    };
    w.InModalDialog = [this] { return !GetKeyPreview(); };
    // A trailing delimiter is appended, so callers can append a file name directly.
    w.FolderTreePath = [this] { return IncludeTrailingPathDelimiter(GetDirTreePath()); };
    w.CurrentFolder = [this] { return GetFolder(5); };
    w.RefreshFileList = [this] { GridControl->Refresh(); };
    w.ShowWarningLater = [this](Integer Number) { showwarning(Number, true, true, 0); };
    w.SaveDialogDefaults = [this](TSaveImagoDialog* Dialog, const std::string& Title, const std::string& Name) {
        SetieSaveDialogDefaults(Dialog, Title, Name);
    };

    // The folder tree's menu: the chooser's folder commands on DirTree; its "Refresh" lists the
    // folder again too.
    PopDir = dlgOpenDirectory->MakeFolderMenu(this, DirTree, true);
    PopDir->SetName("PopDir");
    // If no component has that name, or it is not a menu item, the item keeps the handler the
    // chooser gave it.
    if (auto* refresh = dynamic_cast<TMenuItem*>(FindComponent("pukRefresh")))
        refresh->OnClick = [this](TObject* Sender) { pukRefreshClick(Sender); };
    DirTree->SetPopupMenuMode(pmm_PopupMenu);
    DirTree->SetPopupMenu(PopDir);
    dlgOpenDirectory->TrackClickedDirectory(DirTree);
}

// ---------------------------------------------------------------------------------------------
// Small services

bool TfrmMain::checkhasselection(bool Flag) {
    // Returns true only when the caller's flag holds and there is a current file. Otherwise it
    // beeps, warns and returns false, so callers simply return on false.
    if (Flag && !CurrentFile.FullName.empty()) return true;
    Performbeep(true);
    MessageDlg("You have not selected any files!", mtWarning, {mbOK}, 0);
    return false;
}

void TfrmMain::SelectionToStringList(TStrings* List, bool CurrentWhenSingle) {
    List->Clear();
    const Integer n = GridControl->PrepareSelectedList();
    // With CurrentWhenSingle, a selection of zero or one, or full screen mode, lists only the
    // current file, or nothing when there is none. For example, n = 3 in full screen still gives
    // one name.
    if (CurrentWhenSingle && (n <= 1 || FullScreen)) {
        if (!CurrentFile.FullName.empty()) List->Add(CurrentFile.FullName);
        return;
    }
    // Otherwise each selected node's full name is added in list order, and empty names are
    // skipped.
    for (Integer i = 0; i < n; ++i) {
        const std::string name = GridControl->GetNodeFullName(GridControl->GetListNode(i));
        if (!name.empty()) List->Add(name);
    }
}

void TfrmMain::LaunchBrowser(const std::string& Address) {
    try {
        // Any exception from the launch is swallowed, so a failed browser start never reaches the
        // caller.
        ShellExecute(this, "open", Address, "", "", SW_SHOWMAXIMIZED);
    } catch (...) {}
}

void TfrmMain::UpdateCurrentThumbnail(const std::string& FullName) {
    TScreenCursor cursor(crHourGlass);
    if (ThumbGrid) ThumbGrid->InvalidateThumbnail(2, FullName);
    // Painted on the next turn: a batch over many files paints the list once, not per file.
    if (GridControl)
        if (TWinControl* view = GridControl->GetActiveView()) view->Invalidate();
}

bool TfrmMain::createnewdir(const std::string& Folder) {
    return dlgOpenDirectory->createnewdir(Folder);
}

void TfrmMain::mkNewDirectoryClick(TObject* Sender) {
    dlgOpenDirectory->ProcessCreateDirectoryClick(DirTree);
}

std::string TfrmMain::VelInputDialog(const std::string& Caption, const std::string& Prompt, const std::string& Initial,
                                     const std::string& CancelValue, Integer MaxLength) {
    return InputDialog(Caption, Prompt, Initial, CancelValue, MaxLength);
}

std::string TfrmMain::VelSpecialInputDialog(const std::string& Caption, const std::string& Prompt,
                                            const std::string& Initial, const std::string& CancelValue,
                                            Integer MaxLength, const std::string& CheckCaption, bool InitialCheck,
                                            bool& Checked) {
    // Checked is seeded from InitialCheck and passed on by reference, so on return it holds the
    // final state of the check box.
    Checked = InitialCheck;
    return SpecialInputDialog(Caption, Prompt, Initial, CancelValue, MaxLength, CheckCaption, Checked);
}

// ---------------------------------------------------------------------------------------------
// Records

bool TfrmMain::SetFileRecordByNode(TFileRecord& Rec, TgxTreeListNode* Node) {
    // A null node clears the record and returns false.
    if (!Node) {
        ClearFileRecord(Rec);
        return false;
    }
    try {
        GridControl->NodeToFileRecord(Node, Rec);
        Rec.HasFalseExtension = IsFileFalseExt(Rec.FileType != lmImage, Rec.Name);
        // Whatever NodeToFileRecord filled in, the three identifiers end as -1 and RefInDB as
        // false.
        Rec.FileID = Rec.PathID = Rec.StorageMethod = -1;
        Rec.RefInDB = false;
    } catch (...) {
        // On any exception the full name is emptied, so the callers' !FullName.empty() checks
        // reject the record as well.
        Rec.FullName.clear();
        return false;
    }
    return true;
}

void TfrmMain::SetFileRecordByFileName(TFileRecord& Rec, const std::string& FileName, bool DatabaseValues) {
    FileRecordFromPath(Rec, FileName);
    Rec.FileType = getlmtype(FileName);
    Rec.HasFalseExtension = IsFileFalseExt(Rec.FileType != lmImage, FileName);
    // DatabaseValues picks -1 for FileID, PathID and StorageMethod, and otherwise -5.
    // StorageMethod is narrowed to SmallInt, which holds both values.
    const Integer id = DatabaseValues ? -1 : -5;
    Rec.FileID = Rec.PathID = id;
    Rec.StorageMethod = SmallInt(id);
    Rec.RefInDB = false;
    Rec.NewlyCreatedFile = false;
    Rec.FileHasChanged = false;
}

void TfrmMain::FilenameToFileRecord(const std::string& FileName, bool DatabaseValues, TFileRecord& Rec) {
    // Clearing first means the fields that SetFileRecordByFileName does not write start from their
    // cleared values.
    ClearFileRecord(Rec);
    SetFileRecordByFileName(Rec, FileName, DatabaseValues);
}

bool TfrmMain::IsFileFalseExt(bool Skip, const std::string& FileName) {
    // Skip set means no check. The callers pass true for every non-image type, so only image files
    // can be flagged as having a false extension.
    return !Skip && ExtensionInList(ExtractFileExt(FileName), FalseExtensions);
}

// ---------------------------------------------------------------------------------------------
// What follows a file

bool TfrmMain::MoveDescription(const std::string& OldName, const std::string& NewName) {
    return dmTempDB->MoveDescription(OldName, NewName);
}

void TfrmMain::DeleteDescription(const std::string& FullName) {
    dmTempDB->DeleteDescription(FullName);
}

bool TfrmMain::FileTransferred(const TFileRecord& Rec, const std::string& NewName, bool Move,
                               bool TransferDescription) {
    // With TransferDescription the description moves to the new name, and that result is returned.
    // Without it, a move deletes the description, a copy leaves it alone, and ok stays true.
    bool ok = true;
    if (TransferDescription)
        ok = MoveDescription(Rec.FullName, NewName);
    else if (Move)
        DeleteDescription(Rec.FullName);
    // In mode 4 the record's file name is rewritten to the new folder and name, and the bookmark
    // list is marked changed. In mode 3 a moved file's row leaves the listing.
    if (Mode == 4 && (Move || TransferDescription)) {
        dmTempDB->RenameRecordFile(4, Rec.KeyID, ExtractFilePath(NewName), ExtractFileName(NewName));
        BookmarkListChanged();
    }
    if (Mode == 3 && Move) dmTempDB->DeleteRecordByKeyID(dmTempDB->memMode3, Rec.KeyID);
    // The steps from here run only for a move: paths in lists and viewers follow, the permanent
    // thumbnail moves, and the journal notes that the move was followed.
    if (Move) FileMoved(Rec.FullName, NewName);
    if (Move && ThumbGrid) ThumbGrid->MovePermanentThumbnail(Rec.FullName, NewName);
    if (Move) JournalMoveFollowed();
    return ok;
}

bool TfrmMain::FileRenamed(const TFileRecord& Rec, const std::string& NewName, bool NameWasFree) {
    // ok starts as the result of the description move. In modes 3 and 4 it is ANDed with the
    // record rename, which runs even when the description move failed, so either failure gives
    // false.
    bool ok = MoveDescription(Rec.FullName, NewName);
    if (Mode == 3 || Mode == 4) {
        // A bookmark list may name files that are not there: its rows are searched always.
        ok = dmTempDB->RenameRecordFile(Mode, Rec.KeyID, "", ExtractFileName(NewName), NameWasFree && Mode == 3) && ok;
        if (Mode == 4) BookmarkListChanged();
    }
    FileMoved(Rec.FullName, NewName);
    // A permanent thumbnail is kept by name: it follows the file.
    if (ThumbGrid) ThumbGrid->MovePermanentThumbnail(Rec.FullName, NewName);
    JournalMoveFollowed();
    return ok;
}

void TfrmMain::FileMoved(const std::string& OldName, const std::string& NewName) {
    // The open list's rows (every one naming the file, in any mode), then the lists kept in
    // files: a list not open would name a file that is gone.
    if (dmTempDB->MovePathRows(dmTempDB->memMode4, OldName, NewName) > 0) BookmarkListChanged();
    // The journal is kept only when lists held in files changed and saving them returns a
    // non-empty result. CompleteJournaledMoves can then finish the move in a later run.
    if (BookmarkListsFollowPath(OldName, NewName, false) && !SaveDataFolderLists().empty()) KeepMoveJournal();
    ViewerWindowsFollowPath(OldName, NewName);
    // The text shown came from the file: a save over it under its new name still asks first.
    if (FTextSource == OldName) FTextSource = NewName;
}

void TfrmMain::FolderMoved(const std::string& OldFolder, const std::string& NewFolder) {
    // The descriptions of the folder's files follow first, before any list is touched.
    MoveFolderDescriptions(OldFolder, NewFolder);
    if (dmTempDB->MovePathRows(dmTempDB->memMode4, OldFolder, NewFolder) > 0) BookmarkListChanged();
    // The lists kept in files follow as well: a list not open would name files that are gone.
    const bool boxChanged = BookmarkListsFollowPath(OldFolder, NewFolder, true);
    const bool foldersChanged = FolderListsFollowFolder(OldFolder, NewFolder);
    // The same rule as for a single file: the journal is kept only when a list changed and the
    // save returns something non-empty.
    if ((boxChanged || foldersChanged) && !SaveDataFolderLists().empty()) KeepMoveJournal();
    // Favourite and recent directories are reloaded only when a folder list actually changed.
    if (foldersChanged) ReloadFavouriteAndRecentDirectories();
    if (ThumbGrid) ThumbGrid->MovePermanentThumbnailsOfFolder(OldFolder, NewFolder);
    ViewerWindowsFollowPath(OldFolder, NewFolder);
    // MovePathWithFolder rewrites a path that lies under the old folder and reports whether it
    // did. The text source, tree path, resync path and current file each follow in turn.
    MovePathWithFolder(FTextSource, OldFolder, NewFolder);
    // The listing keeps its rows, under the folder's new name: the tree may stand elsewhere
    // until the command that moved the folder takes it there.
    dmTempDB->MovePathRows(dmTempDB->memMode3, OldFolder, NewFolder);
    MovePathWithFolder(FDirTreePath, OldFolder, NewFolder);
    // The header shows the resync path without its trailing delimiter, and only in mode 3 when
    // that path actually followed the folder.
    if (MovePathWithFolder(State.TreeResyncPath, OldFolder, NewFolder) && Mode == 3)
        hdrFolders->SetTitle(ExcludeTrailingPathDelimiter(State.TreeResyncPath));
    // When the current file lay inside the moved folder, its Path and the caption are updated to
    // match the new full name.
    if (MovePathWithFolder(CurrentFile.FullName, OldFolder, NewFolder)) {
        CurrentFile.Path = ExtractFilePath(CurrentFile.FullName);
        lblfile->SetCaption("  " + CurrentFile.FullName);
    }
    JournalMoveFollowed();
    // The grid is refreshed last, so it shows the rows as they are after every path has moved.
    GridControl->Refresh();
}

// Replays the move journals of ended runs found in DataFolder. For each move that MoveTookPlace
// confirms, the descriptions are completed. Moves not yet followed also carry the bookmark and
// folder lists and the permanent thumbnails along.
void TfrmMain::CompleteJournaledMoves() {
    // Without the description store the data folder cannot be written either: the journals wait.
    if (DescriptionStoreFile().empty()) return;
    // A name counts as present when it exists either as a file or as a directory.
    auto exists = [](const std::string& Name) { return FileExists(Name) || DirectoryExists(Name); };
    for (const std::string& journal : EndedRunsMoveJournals(DataFolder)) {
        std::vector<TJournalMove> moves;
        // An unreadable journal is skipped and left where it is, so a later run can try it again.
        if (!ReadMoveJournal(journal, moves)) continue;
        // A journal goes only once all that its moves left undone is stored.
        SetMoveJournalFolder("");
        bool listsChanged = false;
        {
            // The batch lives only in this block. If its End reports failure, the journal is kept.
            TDescriptionBatch descriptions;
            for (const TJournalMove& move : moves) {
                if (!MoveTookPlace(move, exists)) continue;
                if (move.Folder) {
                    MoveFolderDescriptions(move.OldName, move.NewName);
                    // For a move that was already followed, only the descriptions are completed;
                    // the list and thumbnail steps are skipped.
                    if (move.Followed) continue;
                    listsChanged = BookmarkListsFollowPath(move.OldName, move.NewName, true) || listsChanged;
                    listsChanged = FolderListsFollowFolder(move.OldName, move.NewName) || listsChanged;
                    if (ThumbGrid) ThumbGrid->MovePermanentThumbnailsOfFolder(move.OldName, move.NewName);
                } else {
                    CompleteDescriptionMove(move.OldName, move.NewName, move.Description, move.DescriptionFollows);
                    if (move.Followed) continue;
                    listsChanged = BookmarkListsFollowPath(move.OldName, move.NewName, false) || listsChanged;
                    if (ThumbGrid) ThumbGrid->MovePermanentThumbnail(move.OldName, move.NewName);
                }
            }
            if (!descriptions.End()) KeepMoveJournal();
        }
        if (listsChanged) {
            if (!SaveDataFolderLists().empty()) KeepMoveJournal();
            ReloadFavouriteAndRecentDirectories();
        }
        // The journal file is deleted unless MoveJournalKept reports that a step kept it.
        if (!MoveJournalKept()) DeleteFile(journal);
    }
    SetMoveJournalFolder(DataFolder);
}

bool TfrmMain::CheckListedFolder() {
    // The pending flag is cleared on every call, including those that return early.
    State.ListedFolderCheckPending = false;
    const std::string listed = State.TreeResyncPath;
    // Returns false and does nothing more outside mode 3, when no folder is listed, or when the
    // listed folder still exists.
    if (Mode != 3 || listed.empty() || DirectoryExists(listed)) return false;
    State.TreeResyncPath.clear();
    // A changed file stays shown: it can still be saved elsewhere.
    if (!CurrentFileChanged()) clearcurrentfile();
    // The directory is set empty and the user is warned. Returning true tells the caller that the
    // listing was dropped.
    SetDirectory("", true);
    MessageDlg("Error encountered changing to the directory, " + listed +
                   ".  It may no longer exist or be located on a drive which is unavailable!",
               mtWarning, {mbOK}, 0);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Delete

bool TfrmMain::DeleteFileRecord(const TFileRecord& Rec, bool Ask) {
    // When dodeletefile fails, nothing else changes: the description, the rows and the thumbnail
    // all stay. Ask is passed as 1 or 0.
    if (!dlgOpenDirectory->dodeletefile(Rec.FullName, Ask ? 1 : 0, false, false, false)) return false;
    DeleteDescription(Rec.FullName);
    // After a successful delete the row leaves the mode 3 listing, or leaves the mode 4 bookmark
    // list, which is then marked changed.
    if (Mode == 3) {
        dmTempDB->DeleteRecordByKeyID(dmTempDB->memMode3, Rec.KeyID);
    } else if (Mode == 4) {
        dmTempDB->DeleteRecordByKeyID(dmTempDB->memMode4, Rec.KeyID);
        BookmarkListChanged();
    }
    if (ThumbGrid) ThumbGrid->DeletePermanentThumbnail(Rec.FullName);
    return true;
}

void TfrmMain::actDeleteExecute(TObject* Sender) {
    // While busy, the command is stored as DeferredAction and runs later with a null sender. A
    // newer deferred action replaces any older one in that single slot.
    if (IsBusy()) {
        State.DeferredAction = [this] { actDeleteExecute(nullptr); };
        return;
    }
    if (FolderTreeIsCurrent()) {
        dlgOpenDirectory->ProcessDeleteDirectoryClick(DirTree);
        return;
    }
    if (!checkhasselection(GridControl->IsAnyFileSelected())) return;
    ResetDialogAllStates();
    BeginDialogDisplay(true, true, false);
    // The same end runs on both the normal and the exception path, so the dialog display is always
    // closed.
    auto end = [this] { EndDialogDisplay(true, false, true, true, false); };
    try {
        const Integer n = GridControl->PrepareSelectedList();
        // A single file is deleted with Ask set, so the question comes per file. Several files get
        // one question for all of them, when ConfirmDeleteFile is on, and are then deleted without
        // asking again.
        if (n < 2 && !CurrentFile.FullName.empty()) {
            DeleteFileRecord(CurrentFile, true);
        } else if (!Settings.ConfirmDeleteFile || MessageDlg(DeleteQuestion(n, Settings.MoveToRecycleBin),
                                                             mtConfirmation, {mbYes, mbNo}, 0) == mrYes) {
            // Every record is read before the first row goes.
            std::vector<TFileRecord> records;
            for (Integer i = 0; i < n; ++i) {
                TFileRecord rec;
                if (SetFileRecordByNode(rec, GridControl->GetListNode(i)) && !rec.FullName.empty())
                    records.push_back(rec);
            }
            TScreenCursor cursor(crHourGlass);
            try {
                TFileListBulkUpdate bulk;
                for (size_t i = 0; i < records.size(); ++i) {
                    const TFileRecord& rec = records[i];
                    // Cancelling the progress stops the loop. For 5 records the positions shown
                    // run from 1 to 5 of 5.
                    if (!ShowcancellableProgress(true, Integer(i) + 1, Integer(records.size()), "Deleting files",
                                                 "Deleting the file, " + rec.Name, true))
                        break;
                    // A failed delete asks whether to go on. Only a No answer stops the loop; any
                    // other answer carries on.
                    if (!DeleteFileRecord(rec, false) &&
                        DisplayMessageDlg("An error was encountered deleting the file, " + rec.Name +
                                              ".  Do you want to continue deleting these files?",
                                          mtConfirmation, {mbYes, mbNo, mbAll}, mrYes) == mrNo)
                        break;
                }
            } catch (...) {
                // The progress is hidden on both paths, so a throw during deletion does not leave
                // it on screen.
                HideCancellableProgress();
                throw;
            }
            HideCancellableProgress();
        }
    } catch (...) {
        end();
        throw;
    }
    end();
    // With confirmation off, a beep is the only sign that the deletion finished.
    if (!Settings.ConfirmDeleteFile) Performbeep(false);
}

void TfrmMain::actDeleteNoRecycleExecute(TObject* Sender) {
    // A deferred command runs later as this one, with the trash off then too.
    if (IsBusy()) {
        State.DeferredAction = [this] { actDeleteNoRecycleExecute(nullptr); };
        return;
    }
    // The user's recycle setting is saved, turned off for the inner command and restored on both
    // paths, so it is unchanged afterwards.
    const bool recycle = Settings.MoveToRecycleBin;
    Settings.MoveToRecycleBin = false;
    try {
        actDeleteExecute(Sender);
    } catch (...) {
        Settings.MoveToRecycleBin = recycle;
        throw;
    }
    Settings.MoveToRecycleBin = recycle;
}

// ---------------------------------------------------------------------------------------------
// Rename

void TfrmMain::actRenameExecute(TObject* Sender) {
    if (IsBusy()) {
        State.DeferredAction = [this] { actRenameExecute(nullptr); };
        return;
    }
    if (FolderTreeIsCurrent()) {
        dlgOpenDirectory->ProcessRenameDirectoryClick(DirTree);
        return;
    }
    const Integer n = GridControl->PrepareSelectedList();
    // A count of zero stops here with the warning from checkhasselection.
    if (!checkhasselection(n > 0)) return;
    if (n == 1) showwarning(2, false, true, 0);
    std::vector<TFileRecord> records;
    if (n == 1) {
        // A single selection renames the current file instead of reading the record from its node.
        records.push_back(CurrentFile);
    } else {
        for (Integer i = 0; i < n; ++i) {
            TFileRecord rec;
            if (SetFileRecordByNode(rec, GridControl->GetListNode(i)) && !rec.FullName.empty()) records.push_back(rec);
        }
    }
    BeginDialogDisplay(true, true, false);
    TdlgRename* dialog = nullptr;
    // The lambda captures by reference, so it frees whatever dialog was created, even if creation
    // threw before the assignment.
    auto end = [&] {
        if (dialog) dialog->Free();
        EndDialogDisplay(true, false, true, true, false);
    };
    try {
        dialog = new TdlgRename(this);
        // One dialog is reused for every record. Closing it with anything but OK stops the
        // remaining renames.
        for (const TFileRecord& rec : records) {
            dialog->RenameRecord->SetRecord(rec);
            if (dialog->ShowModal() != mrOk) break;
        }
    } catch (...) {
        end();
        throw;
    }
    end();
}

// ---------------------------------------------------------------------------------------------
// Move and copy

void TfrmMain::actMoveCopyExecute(TObject* Sender) {
    // The X and C keys: with the folder tree current they move or copy its folder.
    const bool byKey = std::exchange(MoveCopyByKey, false);
    // MoveCopyByKey is reset on every call, so only the call that follows a key press sees it set.
    if (byKey && FolderTreeIsCurrent()) {
        dlgOpenDirectory->ProcessMoveCopyDirectoryClick(DirTree, MoveCopyIsMove);
        return;
    }
    if (!checkhasselection(GridControl->IsAnyFileSelected())) return;
    showwarning(26, false, true, 0);
    // An empty folder means the move dialog will be shown and the destination chosen there.
    dodelayedspecialmove(MoveCopyIsMove, "");
}

void TfrmMain::dodelayedspecialmove(bool Move, const std::string& Folder) {
    if (IsBusy()) {
        // An empty folder is stored as "NO", so the stored value is never empty while a request
        // waits.
        State.DeferredQuickMoveFolder = Folder.empty() ? "NO" : Folder;
        State.DeferredQuickMoveIsMove = Move;
        return;
    }
    dospecialmove(Move, Folder);
}

void TfrmMain::dospecialmove(bool Move, const std::string& Folder) {
    // Nothing happens when prompttosavecurrentfile returns false.
    if (!prompttosavecurrentfile()) return;
    if (Move)
        BeginDialogDisplay(true, true, false);
    else
        BeginDialogDisplay(false, false, false);
    TdlgMove* dialog = nullptr;
    // moved starts as the requested mode and decides how end closes the display. After the dialog
    // it takes the mode chosen there.
    bool moved = Move;
    auto end = [&] {
        if (dialog) dialog->Free();
        if (moved)
            EndDialogDisplay(true, false, true, true, false);
        else
            EndDialogDisplay(true, false, false, false, false);
    };
    try {
        dialog = new TdlgMove(this);
        if (!Folder.empty()) {
            // With a folder given, the transfer runs at once without showing the dialog, using the
            // remembered transfer choice. A beep signals the end.
            dialog->MoveCopySelectedFiles(Folder, Move, TdlgMove::RememberedTransfer());
            Performbeep(false);
        } else {
            // The dialog opens in the requested mode through the shared RememberedMove value.
            TdlgMove::RememberedMove() = Move;
            dialog->ShowModal();
            // The choice made in the dialog: files moved there leave the shown file behind.
            moved = TdlgMove::RememberedMove();
        }
    } catch (...) {
        end();
        throw;
    }
    end();
}

// ---------------------------------------------------------------------------------------------
// Open in the editor

void TfrmMain::actLaunchFileExecute(TObject* Sender) {
    ResetDialogAllStates();
    const Integer n = GridControl->PrepareSelectedList();
    if (!checkhasselection(n > 0)) return;
    // LaunchNeedsConfirmation decides whether to ask. The question names the count, for example
    // "these 12 files".
    if (LaunchNeedsConfirmation(n) &&
        MessageDlg("Are you sure you wish to launch these " + IntToStr(n) + " files into your editor?", mtConfirmation,
                   {mbOK, mbCancel}, 0) != mrOk)
        return;
    std::vector<TFileRecord> records;
    // As with rename, one file launches the current file. Full screen does too, whatever the
    // selection.
    if (n < 2 || FullScreen) {
        records.push_back(CurrentFile);
    } else {
        for (Integer i = 0; i < n; ++i) {
            TFileRecord rec;
            if (SetFileRecordByNode(rec, GridControl->GetListNode(i)) && !rec.FullName.empty()) records.push_back(rec);
        }
    }
    BeginDialogDisplay(true, false, false);
    auto end = [this] { EndDialogDisplay(false, false, true, false, false); };
    try {
        // The default cursor is set while editors are launched, since BeginDialogDisplay may have
        // changed it.
        Screen->SetCursor(crDefault);
        const bool several = records.size() > 1;
        for (const TFileRecord& rec : records) {
            TFormatRecord format;
            GetFormatRecordbyLMType(rec.FileType, format);
            // A false result from LaunchFile stops the remaining launches. several tells it
            // whether more than one file goes.
            if (!LaunchFile(rec, format.Editor, false, several)) break;
        }
    } catch (...) {
        end();
        throw;
    }
    end();
}
