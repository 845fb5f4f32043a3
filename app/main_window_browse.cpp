// The main window's browsing: the folder tree, the file grid and the thumbnail grid with their
// controller, the browse modes and their tables, listing the tree's folder, the type filter and
// keeping the focused file across a listing.

#include "app/main_window.h"
#include "catalogue/file_list.h"
#include "catalogue/format_records.h"
#include "catalogue/img_functions.h"
#include "catalogue/temp_db.h"
#include "catalogue/thumb_grid.h"
#include "components/ext_page_control.h"
#include "components/shell_tree.h"
#include "components/x_header_panel.h"
#include "dbgrid/db_grid.h"
#include "dbgrid/mem_data.h"
#include "dialogs/open_directory.h"
#include "framework/atomic_file.h"
#include "framework/comctrls.h"
#include "framework/data_source.h"
#include "framework/dialog_service.h"
#include "framework/file_utils.h"
#include "framework/list_controls.h"
#include "framework/menus.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"
#include "treelist/tree_list_control.h"
#include "treelist/tree_list_geometry.h"

namespace {

// A folder as the tree names it: without a trailing "/" except the root.
std::string TreeFolder(const std::string& Path) {
    // The empty string and the root pass through unchanged, so the root is never cut down to
    // nothing; any other path loses its trailing delimiter, so "/home/a/" becomes "/home/a".
    if (Path.empty() || Path == "/") return Path;
    return ExcludeTrailingPathDelimiter(Path);
}

// A folder as the window keeps it: with a trailing "/".
std::string WindowFolder(const std::string& Path) { return Path.empty() ? Path : IncludeTrailingPathDelimiter(Path); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The components

void TfrmMain::BuildFileList() {
    // The tree shows folders only and is read-only. Selecting a folder only records its path
    // (DirTreeChange); the listing follows later through the pending flags.
    DirTree = new TShellTree(this);
    DirTree->SetName("DirTree");
    DirTree->SetParent(tabFolders);
    DirTree->SetAlign(alClient);
    DirTree->SetReadOnly(true);
    DirTree->SetOptions({TF_FOLDERS});
    DirTree->OnChange = [this](TObject*, TTreeNode*) { DirTreeChange(); };
    DirTree->OnClick = [this](TObject* Sender) { DirTreeClick(Sender); };
    // F5 refreshes the tree and relists. Any other released key counts as a click, so keyboard
    // moves through the tree also mark a folder change as pending.
    DirTree->OnKeyUp = [this](TObject* Sender, Word& Key, TShiftState) {
        if (Key == VK_F5)
            pukRefreshClick(Sender);
        else
            DirTreeClick(Sender);
    };

    // The bar under the mode pages sizes them; the one beside the left panel sizes the panel
    // against the viewer.
    ModesSplitter = new TSplitter(this);
    ModesSplitter->SetName("ModesSplitter");
    ModesSplitter->SetParent(LeftPanel);
    // The top is set just below the mode pages so that alTop alignment stacks the splitter under
    // them rather than above.
    ModesSplitter->SetTop(pgcModes->GetTop() + pgcModes->GetHeight());
    ModesSplitter->SetHeight(3);
    ModesSplitter->SetAlign(alTop);
    Splitter3 = new TSplitter(this);
    Splitter3->SetName("Splitter3");
    Splitter3->SetParent(this);
    // The left edge is set at the panel's right edge so that alLeft alignment places the splitter
    // after the panel.
    Splitter3->SetLeft(LeftPanel->GetLeft() + LeftPanel->GetWidth());
    Splitter3->SetWidth(4);
    Splitter3->SetAlign(alLeft);

    FileGrid = new TgxDBGrid(this);
    FileGrid->SetName("FileGrid");
    FileGrid->SetParent(LeftPanel);
    FileGrid->SetAlign(alClient);
    // The grid only browses. It loads all records and allows multi-selection, navigation and
    // column sizing and moving, while editing, deleting, inserting and appending are taken out.
    FileGrid->SetOptions(FileGrid->GetOptions() + TgxDBGridOptions{egoLoadAllRecords, egoMultiSelect,
                                                                    egoExtMultiSelect, egoCanNavigation,
                                                                    egoColumnSizing, egoColumnMoving} -
                         TgxDBGridOptions{egoEditing, egoCanDelete, egoCanInsert, egoCanAppend});
    // The columns are created here and bound later, once the controller and thumbnail grid they
    // are bound to exist.
    FileGridColumns = CreateFileGridColumns(FileGrid, this);
    FileGrid->OnMouseUp = [this](TObject* S, TMouseButton B, TShiftState Sh, Integer X, Integer Y) {
        FileGridMouseUp(S, B, Sh, X, Y);
    };
    FileGrid->OnDblClick = [this](TObject* Sender) { FileGridDblClick(Sender); };

    // The image-utility component must exist before the thumbnail grid attaches it below.
    ImgFunc = new TImgFunctions(this);
    ImgFunc->SetName("ImgFunc");

    ThumbGrid = new TgxThumbGrid2(this);
    ThumbGrid->SetName("ThumbGrid");
    ThumbGrid->SetParent(LeftPanel);
    ThumbGrid->SetAlign(alClient);
    // The thumbnail grid starts hidden, so the file grid is the view shown at first.
    ThumbGrid->SetVisible(false);
    ThumbGrid->SetAttachedImgFunctions(ImgFunc);
    ThumbGrid->OnMouseUp = [this](TObject* S, TMouseButton B, TShiftState Sh, Integer X, Integer Y) {
        ThumbGridMouseUp(S, B, Sh, X, Y);
    };
    // A double-click in either view goes to the same handler as the file grid.
    ThumbGrid->OnDblClick = [this](TObject* Sender) { FileGridDblClick(Sender); };

    // The controller is created after both grids because it attaches to each of them.
    GridControl = new TLMFileList2(this);
    GridControl->SetName("GridControl");
    GridControl->SetAttachedGXDBGrid(FileGrid);
    GridControl->SetAttachedGXThumbGrid(ThumbGrid);
    // The count on the status line follows the rows wherever they change.
    GridControl->OnItemsChanged = [this](TObject*) {
        // While startup is incomplete, row changes do not touch the status line.
        if (!StartupIncomplete) doselectstatus();
    };
    BindFileGridColumns(FileGridColumns, GridControl, ThumbGrid);
    // The presentation works through the grid, the controller, the thumbnails and the
    // image-utility component: it is set up once they all exist.
    SetupFileGridPresentation();

    popFiles = new TPopupMenu(this);
    popFiles->SetName("popFiles");
}

// ---------------------------------------------------------------------------------------------
// Browse modes

void TfrmMain::pgcModesChange(TObject* Sender) {
    // The header of the mode being left opens again.
    (Mode == 3 ? hdrFolders : Mode == 4 ? hdrBookmarks : hdrDatabase)->SetCollapsed(false);
    // A relist waiting from before the switch is dropped. The new mode decides below whether to
    // list.
    State.FolderRelistPending = false;
    // A false answer from the save prompt cancels the switch, and the page tab is put back.
    if (!prompttosavecurrentfile()) {
        // Back to the page of the mode in force, without a change event.
        pgcModes->BeginUpdate();
        // Mode 4 owns the bookmarks page; any other mode shows the folders page.
        pgcModes->SetActivePage(Mode == 4 ? tabBookmarks : tabFolders);
        pgcModes->EndUpdate();
        return;
    }
    // From here on, afterwards runs once on both the normal path and the exceptional one before
    // the exception is rethrown. This undoes the dialog display and the block on operations.
    BeginDialogDisplay(true, true, false);
    auto afterwards = [this] {
        FixPanelWidths();
        GridControl->SetBlockOperations(false);
        SetThumbnailDrawing(false, false);
        EndDialogDisplay(false, false, true, true, false);
        // The warning chosen is 13 for bookmarks and 11 otherwise. It shows only when no dialog is
        // open and the display is ready.
        if (State.NoDialogOpen && State.DisplayReady) showwarning(Mode == 4 ? 13 : 11, true, true, 0);
    };
    try {
        // Operations are blocked while the current file is cleared and the table is swapped.
        GridControl->SetBlockOperations(true);
        clearcurrentfile();
        deleteoldfiles();
        if (pgcModes->GetActivePage() == tabBookmarks) {
            SetMode(4);
        } else {
            SetMode(3);
            // The folder is relisted when a listing was skipped while another mode was active
            // (FolderListingStale), or when the folder table has fewer than two rows.
            if (FolderListingStale || dmTempDB->memMode3->GetRecordCount() < 2) UpdateGridDirectory(false);
        }
        SetModeCaption();
    } catch (...) {
        afterwards();
        throw;
    }
    afterwards();
}

void TfrmMain::SetMode(Integer AMode) {
    // The focused key of a leaving mode 3 or 4 is kept per mode, so coming back to that mode
    // refocuses the same row.
    if (Mode == 3 || Mode == 4) ModePosition[Mode] = GridControl->GetFocusedKeyID();
    Mode = AMode;
    // EndUpdate is reached on both paths; an exception is rethrown after it.
    FileGrid->BeginUpdate();
    try {
        FileGrid->SetDataSource(AMode == 4 ? dmTempDB->dscmode4 : dmTempDB->dscMode3);
        // Modes 3 and 4 key their rows by KeyID; any other mode uses FileID. Only mode 4 uses the
        // bookmark data source.
        FileGrid->SetKeyField(AMode == 3 || AMode == 4 ? "KeyID" : "FileID");
    } catch (...) {
        FileGrid->EndUpdate();
        throw;
    }
    FileGrid->EndUpdate();
    // The type filter is applied again, now to the newly attached table.
    SetCurrentFilter(false);
    try {
        // If the kept key no longer exists, GotoKeyIDOrFail throws and control falls through to
        // the first row. Any failure of either step is swallowed, so switching modes never fails
        // here.
        const Integer kept = ModePosition[AMode];
        if (kept > 0) {
            try {
                GridControl->GotoKeyIDOrFail(kept);
                return;
            } catch (...) {
            }
        }
        if (GridControl->HasItems()) GridControl->GotoFirst();
    } catch (...) {
    }
}

void TfrmMain::SetModeCaption() {
    if (Mode == 4) {
        // The combo's text counts only while an item is selected. An empty name, or the default
        // list in the data folder, is shown as Default.
        const std::string list = cmbBookmarkFile->GetItemIndex() >= 0 ? cmbBookmarkFile->GetText() : std::string();
        const bool isDefault = list.empty() || list == DataFolder + "Default.bkmk";
        SetCaption("Lumora - Bookmark file: " + (isDefault ? std::string("Default") : list));
        hdrBookmarks->SetTitle(isDefault ? std::string("Bookmarks in Default File") : "Bookmarks in " + list);
    } else {
        // The folder is shown in tree form, without a trailing delimiter.
        SetCaption("Lumora - Directory: " + TreeFolder(GetDirTreePath()));
        hdrFolders->SetTitle(TreeFolder(GetDirTreePath()));
    }
}

void TfrmMain::SetDirTreePath(const std::string& Path) {
    // An empty Path leaves the tree alone and relists its current folder unconditionally. A given
    // path relists only if it differs from the last folder listed.
    State.FolderChangePending = false;
    if (!Path.empty()) MoveDirTree(Path);
    SetModeCaption();
    UpdateGridDirectory(!Path.empty());
}

void TfrmMain::UpdateGridDirectory(bool OnlyIfChanged) {
    // Outside folder mode nothing is listed. The flag makes pgcModesChange list the folder when
    // mode 3 returns.
    if (Mode != 3) {
        FolderListingStale = true;
        return;
    }
    FolderListingStale = false;
    State.FolderChangePending = false;
    State.FolderRelistPending = false;
    const std::string path = GetDirTreePath();
    // TreeResyncPath holds the last folder listed. For example, listing "/a/" again with
    // OnlyIfChanged true returns at once, while with it false the folder is relisted and the
    // focused file is kept.
    const bool moved = path != State.TreeResyncPath;
    if (OnlyIfChanged && !moved) return;
    State.TreeResyncPath = path;
    // moved chooses between a new folder, which goes to its first row, and a relist of the same
    // folder, which restores the position recorded before it.
    SetDirectory(path, moved);
    DoLoadFile();
}

void TfrmMain::SetDirectory(const std::string& Folder, bool NewFolder) {
    // During startup nothing is listed.
    if (StartupIncomplete) return;
    // Any running slideshow is stopped before the rows under it are replaced.
    if (State.SlideshowActive) ActivateSlideshow(0);
    if (InThumbnailMode()) SetThumbnailDrawing(false, false);
    // The position is recorded only for a relist of the same folder; a new folder starts at its
    // first row.
    if (!NewFolder) RecordCurrentPosition();
    // The lambda captures by reference and runs on both paths, so the bulk update always ends and
    // drawing is turned back on.
    auto afterwards = [&] {
        GridControl->EndBulkUpdate(NewFolder);
        SetCurrentFilter(false);
        if (NewFolder)
            GridControl->GotoFirst();
        else
            SetToCurrentPosition();
        SetThumbnailDrawing(true, true);
        doselectstatus();
    };
    GridControl->BeginBulkUpdate();
    try {
        // The table is reopened before listing. With an empty Folder, it is reopened and nothing
        // is listed into it.
        dmTempDB->ReopenTable(dmTempDB->memMode3);
        // What a run that died while it saved here left behind goes first (once per run).
        if (!Folder.empty()) RemoveStaleTemporaryFilesOnce(Folder);
        if (!Folder.empty()) dmTempDB->ListDirectory(Folder, "*.*");
    } catch (...) {
        afterwards();
        throw;
    }
    afterwards();
}

void TfrmMain::RecordCurrentPosition() {
    // The file is kept by name: a new listing numbers its rows afresh.
    TgxTreeListNode* node = GridControl->GetFocusedNode();
    // With no focused node, the kept name is empty and the top index is -1, which
    // SetToCurrentPosition treats as going to the first row.
    FKeptFile = node ? GridControl->GetNodeFullName(node) : std::string();
    FKeptTopIndex = node ? GridControl->GetTopIndex() : -1;
}

void TfrmMain::SetToCurrentPosition() {
    if (FKeptTopIndex < 0) {
        GridControl->GotoFirst();
        return;
    }
    // The scroll position comes back first; then the kept file is looked up by full name to find
    // its new KeyID.
    GridControl->SetTopIndex(FKeptTopIndex);
    const Integer key = FKeptFile.empty() ? -1 : dmTempDB->FindKeyIDOfFile(FKeptFile);
    // A key of zero or less, or a key the controller cannot focus, sends focus to the first row.
    if (key <= 0 || !GridControl->FocusNodeByKey(std::to_string(key))) GridControl->GotoFirst();
    // The thumbnail view is brought to the newly focused node.
    if (InThumbnailMode()) ThumbGrid->SyncWithFocusedNode();
}

std::string TfrmMain::getmodeselectiondescription(bool Selected) {
    const std::string prefix = Selected ? "Selected files from " : "All files in ";
    // Outside bookmark mode, the tree's folder is named. For example, with Selected true this
    // gives "Selected files from " followed by the folder.
    if (Mode != 4) return prefix + GetDirTreePath();
    const std::string list = cmbBookmarkFile->GetText();
    // For the default bookmark list, the text is the same whether or not the files are selected.
    if (list.empty() || list == DataFolder + "Default.bkmk") return "Selected Bookmarks";
    return prefix + list;
}

std::string TfrmMain::getallsupportedformats(bool WithFalseExtension) {
    // A false extension is passed only when both the caller and the settings ask for one;
    // otherwise the string is empty.
    const bool falseExt = WithFalseExtension && Settings.SupportFalseExt;
    return AllSupportedFormats(FormatRecords(), falseExt ? Settings.FalseExtension : std::string());
}

// ---------------------------------------------------------------------------------------------
// The type filter

void TfrmMain::CreateFilter() {
    // The entries and the combo's items are built in the same order, so the combo index selects
    // the matching entry.
    FilterEntries = TypeFilterEntries(FormatRecords());
    const Integer index = FilterBox->GetItemIndex();
    TStrings* items = FilterBox->GetItems();
    items->Clear();
    for (const TTypeFilterEntry& entry : FilterEntries) items->Add(entry.Caption);
    // The previous choice is kept only if it is still in range. For example, index 5 with 3
    // entries falls back to 0.
    FilterBox->SetItemIndex(index >= 0 && index < items->GetCount() ? index : 0);
}

void TfrmMain::SetCurrentFilter(bool BlockThumbnails) {
    if (StartupIncomplete) return;
    if (State.SlideshowActive) ActivateSlideshow(0);
    const Integer index = FilterBox->GetItemIndex();
    const std::string expression =
        index >= 0 && index < Integer(FilterEntries.size()) ? FilterEntries[index].Expression : std::string();
    // Recording the index lets FilterBoxChange ignore a reselection of the same entry.
    LastFilterIndex = index;
    if (BlockThumbnails) SetThumbnailDrawing(false, false);
    if (expression.empty() || expression == "*.*")
        dmTempDB->SetTableFilter(false, "", false);
    else
        dmTempDB->SetTableFilter(true, expression, false);
    // The view is refreshed before DoLoadFile, so the file loaded is taken from the filtered rows.
    GridControl->Refresh();
    DoLoadFile();
    if (BlockThumbnails) SetThumbnailDrawing(true, true);
}

void TfrmMain::FilterBoxChange(TObject* Sender) {
    // The focused file is kept by name across the refilter, because the filtered rows change their
    // positions.
    if (FilterBox->GetItemIndex() == LastFilterIndex) return;
    SetThumbnailDrawing(false, false);
    RecordCurrentPosition();
    SetCurrentFilter(false);
    SetToCurrentPosition();
    SetThumbnailDrawing(true, true);
}

bool TfrmMain::CurrentTableFiltered() {
    // The result is false when there is no database module or no table for the mode.
    TDataSet* table = dmTempDB ? dmTempDB->GetTableForMode(Mode, nullptr) : nullptr;
    return table && table->GetFiltered();
}

void TfrmMain::SetCurrentTableFiltered(bool Filtered) {
    // Only the tables of modes 3 and 4 are touched, always with an empty expression.
    if (dmTempDB && (Mode == 3 || Mode == 4)) dmTempDB->SetTableFilter(Filtered, "", false);
}

// ---------------------------------------------------------------------------------------------
// The folder tree

void TfrmMain::DirTreeChange() {
    const std::string path = DirTree->GetPath();
    // An empty path leaves the kept folder as it was. A path like "/home/a" is kept as "/home/a/".
    // Nothing is listed here.
    if (!path.empty()) FDirTreePath = WindowFolder(path);
    // The selection also moves when its folder goes away.
    State.ListedFolderCheckPending = true;
}

void TfrmMain::DirTreeClick(TObject* Sender) {
    // A drag over the tree selects folders without listing them.
    if (SuppressChangeEvents || StartupIncomplete || State.DragOverTree) return;
    // A change is marked only when the tree has moved away from the last folder listed.
    if (GetDirTreePath() != State.TreeResyncPath) State.FolderChangePending = true;
}

void TfrmMain::pukRefreshClick(TObject* Sender) {
    // The folder chooser refreshes the tree (and its own) keeping the folder.
    if (dlgOpenDirectory)
        dlgOpenDirectory->UpdateShellTree(DirTree);
    else
        RefreshDirTree();
    // The relist is forced even when the folder has not changed, so files added on disk appear.
    UpdateGridDirectory(false);
}

bool TfrmMain::SetShellTreeToNewPath(TShellTree* Tree, const std::string& Path) {
    const std::string want = TreeFolder(Path);
    // The comparison uses tree form, so a request of "/a/" for a tree at "/a" succeeds without
    // touching the tree.
    if (Tree->GetPath() == want) return true;
    if (!want.empty() && DirectoryExists(want)) {
        Tree->SetPath(want);
        // Before the tree has its window the path waits there to be applied.
        const std::string now = Tree->GetPath();
        // The move succeeds if the tree reports the wanted folder, or reports nothing while it has
        // no window yet. An empty request, a missing folder or a tree that settled elsewhere ends
        // in the warning.
        if (now == want || (now.empty() && !Tree->HandleAllocated())) return true;
    }
    MessageDlg("Error encountered changing to the directory, " + Path +
                   ".  It may no longer exist or be located on a drive which is unavailable!",
               mtWarning, {mbOK}, 0);
    return false;
}

void TfrmMain::MoveDirTree(const std::string& Path) {
    if (!SetShellTreeToNewPath(DirTree, Path)) return;
    const std::string now = DirTree->GetPath();
    // While the tree still reports an empty path, the requested path stands in. It is kept with a
    // trailing delimiter.
    FDirTreePath = WindowFolder(now.empty() ? TreeFolder(Path) : now);
}

void TfrmMain::RefreshDirTree() {
    // The folder is taken before the refresh, because the refresh may move the tree's selection.
    const std::string path = TreeFolder(FDirTreePath);
    DirTree->RefreshTree();
    if (!path.empty() && DirTree->GetPath() != path && DirectoryExists(path)) DirTree->SetPath(path);
    // The kept folder is synchronised with the tree after the refresh, and the listed-folder check
    // is flagged.
    DirTreeChange();
}

void TfrmMain::SetDirTreeHiddenFilesVisible() {
    TVisOptions options = DirTree->GetOptions();
    if (Settings.ShowHiddenFiles)
        options.Include(TF_HIDDEN);
    else
        options.Exclude(TF_HIDDEN);
    // Options are set only when the hidden-file flag actually changes them, otherwise the tree is
    // left untouched.
    if (options != DirTree->GetOptions()) DirTree->SetOptions(options);
}

// ---------------------------------------------------------------------------------------------
// The file list

bool TfrmMain::InThumbnailMode() const {
    const Integer mode = GridControl->GetFileDisplayMode();
    // Display modes 1 to 3 are thumbnail views; any other value is not.
    return mode >= 1 && mode <= 3;
}

void TfrmMain::SetFileDisplayMode(Integer AMode) {
    GridControl->SetFileDisplayMode(AMode);
    // The buttons are updated after the controller has switched, so they reflect its new mode.
    UpdateButtonDisplay();
}

bool TfrmMain::FileListBusy() { return GridControl->IsBusy(); }

void TfrmMain::ReleaseFileListOperations() { GridControl->SetBlockOperations(false); }

void TfrmMain::RefreshFileList() { GridControl->Refresh(); }

void TfrmMain::HoldFileGridForDialog(bool Hold) {
    // The grid keeps no state of its own for a dialog: with the key preview off and the
    // operations of the controller idle, nothing reaches it.
}

void TfrmMain::SetThumbnailDrawing(bool Draw, bool Repaint) {
    // Blocking ignores Repaint.
    if (!Draw) {
        ThumbGrid->SetBlockCellDrawing(true);
        return;
    }
    // When unblocking, EndBlockCellDrawing is used only if a repaint is asked for and thumbnails
    // are shown; otherwise the block is simply lifted.
    if (Repaint && InThumbnailMode())
        ThumbGrid->EndBlockCellDrawing(false);
    else
        ThumbGrid->SetBlockCellDrawing(false);
}
