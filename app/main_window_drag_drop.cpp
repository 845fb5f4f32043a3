// The main window's drag and drop: files dragged out of the file list and the thumbnails (and a
// folder out of the tree) into other programs, and files dropped onto the list, the folder tree
// and the window.

#include "app/drag_drop_rules.h"
#include "app/main_window.h"
#include "catalogue/file_list.h"
#include "catalogue/lm_types.h"
#include "catalogue/thumb_grid.h"
#include "components/shell_tree.h"
#include "dbgrid/db_grid.h"
#include "dialogs/file_ops_window.h"
#include "dialogs/move.h"
#include "framework/dialogs.h"
#include "framework/file_utils.h"
#include "framework/forms.h"
#include "framework/math_utils.h"

namespace {

// Returns the path without its trailing delimiter so it compares with the tree's own path:
// "/home/pics/" gives "/home/pics". An empty path and the root are returned as they are, since
// stripping "/" would leave nothing.
std::string TreeFolderOf(const std::string& Path) {
    if (Path.empty() || Path == "/") return Path;
    return ExcludeTrailingPathDelimiter(Path);
}

}  // namespace

void TfrmMain::BuildDragDrop() {
    DropSource1 = new TDropFileSource(this);
    DropSource1->SetName("DropSource1");
    // These types are only the start: fileboxMouseMove sets them again from Mode before each drag.
    DropSource1->SetDragtypes({dtCopy, dtMove, dtLink});
    // A folder leaves the tree as a copy only.
    DropDirSource = new TDropFileSource(this);
    DropDirSource->SetName("DropDirSource");
    DropDirSource->SetDragtypes({dtCopy});

    DropGridControl = new TDropFileTarget(this);
    DropGridControl->SetName("DropGridControl");
    DropGridControl->SetDragtypes({dtCopy, dtMove});
    // The dropped file names are read as the drag enters, so the drop-effect handler can compare
    // the first file's file system with the target folder.
    DropGridControl->SetGetDataOnEnter(true);
    DrpDirectory = new TDropFileTarget(this);
    DrpDirectory->SetName("DrpDirectory");
    DrpDirectory->SetDragtypes({dtCopy, dtMove});
    DrpDirectory->SetGetDataOnEnter(true);
    DrpForm = new TDropFileTarget(this);
    DrpForm->SetName("DrpForm");
    // The window takes copies only, and its drop just shows the first file.
    DrpForm->SetDragtypes({dtCopy});

    // The list and the tree share these handlers, which tell the two targets apart by Sender.
    auto effect = [this](TObject* S, Integer Keys, Integer& Effect) { DropGridControlGetDropEffect(S, Keys, Effect); };
    auto enter = [this](TObject* S, TPoint P) { DropGridControlEnter(S, P); };
    auto leave = [this](TObject* S) { DrpDirectoryLeave(S); };
    DropGridControl->OnGetDropEffect = effect;
    DropGridControl->OnEnter = enter;
    DropGridControl->OnLeave = leave;
    DropGridControl->OnDrop = [this](TObject* S, TDragType T, TPoint P) { DropGridControlDrop(S, T, P); };
    DrpDirectory->OnGetDropEffect = effect;
    DrpDirectory->OnEnter = enter;
    // Only the tree has a drag-over handler, which selects the folder under the cursor.
    DrpDirectory->OnDragOver = [this](TObject* S, TPoint P) { DrpDirectoryDragOver(S, P); };
    DrpDirectory->OnLeave = leave;
    DrpDirectory->OnDrop = [this](TObject* S, TDragType T, TPoint P) { DrpDirectoryDrop(S, T, P); };
    DrpForm->OnDrop = [this](TObject* S, TDragType T, TPoint P) { DrpFormDrop(S, T, P); };

    auto down = [this](TObject* S, TMouseButton B, TShiftState Sh, Integer X, Integer Y) {
        fileboxMouseDown(S, B, Sh, X, Y);
    };
    auto move = [this](TObject* S, TShiftState Sh, Integer X, Integer Y) { fileboxMouseMove(S, Sh, X, Y); };
    FileGrid->OnMouseDown = down;
    FileGrid->OnMouseMove = move;
    ThumbGrid->OnMouseDown = down;
    ThumbGrid->OnMouseMove = move;
    DirTree->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, Integer X, Integer Y) {
        DirTreeMouseDown(S, B, Sh, X, Y);
    };
    DirTree->OnMouseMove = [this](TObject* S, TShiftState Sh, Integer X, Integer Y) { DirTreeMouseMove(S, Sh, X, Y); };
    // Releasing the button on the tree clears the start point, so a later move without a fresh
    // press starts no drag.
    DirTree->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, Integer, Integer) { DragStartPoint = {-1, -1}; };

    // The list's target follows the view of the display mode.
    GridControl->BeforeFileDisplayModeChange = [this](TObject*, Integer) { RegisterDropGridControl(false); };
    // The target is unregistered before a display mode change and registered again after it,
    // because the view GetDropTargetView returns changes with the mode.
    GridControl->AfterDisplayModeChange = [this](TObject*, Integer) { RegisterDropGridControl(true); };
}

// ---------------------------------------------------------------------------------------------
// Registration

void TfrmMain::RegisterDropGridControl(bool Register) {
    // Null until BuildDragDrop has run.
    if (!DropGridControl) return;
    if (!Register) {
        DropGridControl->Unregister();
        return;
    }
    // When there is no view, the list stays unregistered.
    if (TWinControl* view = GridControl->GetDropTargetView()) DropGridControl->Register(view);
}

void TfrmMain::RegisterDropTargets(bool Register, bool UnregisterFirst) {
    // All three targets are made together in BuildDragDrop, so this one check covers them.
    if (!DrpForm) return;
    // UnregisterFirst makes re-registration start from nothing.
    if (UnregisterFirst || !Register) {
        DrpForm->Unregister();
        DropGridControl->Unregister();
        DrpDirectory->Unregister();
    }
    if (!Register) return;
    DrpForm->Register(this);
    RegisterDropGridControl(true);
    DrpDirectory->Register(DirTree);
}

// ---------------------------------------------------------------------------------------------
// Dragging out

void TfrmMain::fileboxMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    // Reset on every press and set again only over an item, so a press on empty space or on a
    // header never starts a drag.
    DragStartPoint = {-1, -1};
    if (Mode == 4) State.DragFromInside = true;
    bool overItem = false;
    if (Sender == ThumbGrid) {
        overItem = ThumbGrid->GetKeyIDAtPoint(X, Y) >= 0;
    } else {
        const TgxTreeListHitCode hit = FileGrid->GetHitTestAt(X, Y);
        overItem = hit == hcImage || hit == hcCell;
    }
    if (overItem) DragStartPoint = {X, Y};
    // While warning 4 is still switched on, it is deferred on about one press in 40.
    if (Settings.WarningVisible[4] && Random(40) == 0) showwarning(4, true, true, 0);
}

void TfrmMain::fileboxMouseMove(TObject* Sender, TShiftState Shift, Integer X, Integer Y) {
    const bool held = Shift.Contains(ssLeft) || Shift.Contains(ssRight);
    // Until a held button passes the drag threshold, only the drag types are refreshed for the
    // current mode.
    if (DragStartPoint.X < 0 || !held || !DragThresholdPassed(DragStartPoint, {X, Y})) {
        DropSource1->SetDragtypes(FileListDragTypes(Mode));
        return;
    }
    // Starting a drag asks a running load to cancel.
    if (State.FileLoading) State.LoadCancelRequested = true;
    if (Sender == FileGrid) {
        const TgxTreeListHitCode hit = FileGrid->GetHitTestAt(X, Y);
        // Drags over the header are ignored, so headers can still be worked with the mouse.
        if (hit == hcHeader || hit == hcHeaderEdge) return;
    }
    // One drag a press: the drag takes the release.
    DragStartPoint = {-1, -1};
    // With nothing selected, no drag starts.
    SelectionToStringList(DropSource1->GetFiles(), false);
    if (DropSource1->GetFiles()->GetCount() == 0) return;
    // The program does not take its own drag.
    DrpForm->Unregister();
    DropGridControl->Unregister();
    // Whether Execute returns 4 or throws, the result is handled the same way: as an error.
    Integer result = 5;
    try {
        result = DropSource1->Execute();
    } catch (const Exception&) {
        result = 4;
    }
    // Always reached, because exceptions from Execute are caught above.
    DrpForm->Register(this);
    RegisterDropGridControl(true);
    State.DragFromInside = false;
    if (result == 4) {
        ShowMessage("Error transferring files.");
        return;
    }
    // The position is recorded before the folder is relisted and restored after it, so the list
    // stays where it was.
    if (Mode == 3 && result == 1) {
        RecordCurrentPosition();
        UpdateGridDirectory(false);
        SetToCurrentPosition();
    }
    // Said after the listing, which writes the label too.
    const std::string text = DragResultText(Mode, result);
    if (!text.empty()) lblfile->SetCaption(text);
}

void TfrmMain::DirTreeMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    // Every press records its point and the folder under it; a press away from any node leaves the
    // folder empty, and then no drag starts.
    DragStartPoint = {X, Y};
    TTreeNode* node = DirTree->GetNodeAt(X, Y);
    DirTreeDragFolder = node ? TShellTree::GetShellNodePath(node) : std::string();
}

void TfrmMain::DirTreeMouseMove(TObject* Sender, TShiftState Shift, Integer X, Integer Y) {
    // One button and no key.
    if (!(Shift == TShiftState{ssLeft} || Shift == TShiftState{ssRight})) return;
    if (DragStartPoint.X < 0 || DirTreeDragFolder.empty() || !DragThresholdPassed(DragStartPoint, {X, Y})) return;
    DragStartPoint = {-1, -1};
    // Cleared first so only this folder goes out.
    DropDirSource->GetFiles()->Clear();
    DropDirSource->GetFiles()->Add(DirTreeDragFolder);
    // Only the window target is removed here; the tree keeps its own.
    DrpForm->Unregister();
    Integer result = 5;
    try {
        result = DropDirSource->Execute();
    } catch (const Exception&) {
        result = 4;
    }
    DrpForm->Register(this);
    if (result == 4) ShowMessage("Error transferring files.");
}

// ---------------------------------------------------------------------------------------------
// Dropping in

void TfrmMain::DropGridControlGetDropEffect(TObject* Sender, Integer KeyState, Integer& Effect) {
    // Both the list target and the tree target come here.
    auto* target = static_cast<TDropFileTarget*>(Sender);
    if (Mode == 3) {
        target->SetDragtypes({dtCopy, dtMove});
        // Over the tree the folder is the tree's current node, which the drag-over handler keeps
        // under the cursor; over the list it is the listed folder.
        const std::string tree = Sender == DrpDirectory ? DirTree->GetPath() : TreeFolderOf(GetDirTreePath());
        // The files are read when the drag comes (GetDataOnEnter): known from its first move on.
        const std::string first = target->GetFiles()->GetCount() > 0 ? target->GetFiles()->Get(0) : std::string();
        // An empty folder, or no file read yet, counts as a different file system, and
        // FolderDropEffect decides from the keys alone.
        const bool oneFileSystem = !tree.empty() && !first.empty() && SameFileSystem(tree, first);
        Effect = Integer(FolderDropEffect(!tree.empty(), oneFileSystem, DWORD(KeyState), DWORD(Effect)));
    } else if (Mode == 4) {
        // In mode 4 only linking is offered: the drop hands the files to DoBookmarksStrings.
        target->SetDragtypes({dtLink});
        Effect = DROPEFFECT_LINK;
    } else {
        target->SetDragtypes({dtCopy});
        Effect = DROPEFFECT_COPY;
    }
}

void TfrmMain::DropGridControlEnter(TObject* Sender, TPoint Point) {
    // The tree's path at entry is kept so DrpDirectoryLeave can undo the selection changes made
    // during drag-over.
    if (Mode == 3) State.DragEnterTreePath = GetDirTreePath();
}

void TfrmMain::DrpDirectoryDragOver(TObject* Sender, TPoint Point) {
    try {
        // Exceptions are swallowed so hovering never breaks the drag.
        State.DragOverTree = true;
        const TPoint p = DirTree->ScreenToClient(Point);
        TTreeNode* node = DirTree->GetNodeAt(p.X, p.Y);
        if (!node) {
            DirTree->SetShowHint(false);
            return;
        }
        // Selecting the hovered node moves the tree as the drag passes over it; leaving puts it
        // back.
        if (DirTree->GetSelected() != node) DirTree->SetSelected(node);
        DirTree->SetHint(TShellTree::GetShellNodePath(node));
        DirTree->SetShowHint(true);
    } catch (const Exception&) {}
}

void TfrmMain::DrpDirectoryLeave(TObject* Sender) {
    State.DragOverTree = false;
    // Cleared below, so a second call, such as the one after a drop, does nothing more.
    if (State.DragEnterTreePath.empty()) return;
    DirTree->SetShowHint(false);
    const std::string back = TreeFolderOf(State.DragEnterTreePath);
    State.DragEnterTreePath.clear();
    // Restored only when the tree moved away and the folder still exists.
    if (DirTree->GetPath() != back && DirectoryExists(back)) DirTree->SetPath(back);
}

void TfrmMain::DrpDirectoryDrop(TObject* Sender, TDragType DragType, TPoint Point) {
    const TPoint p = DirTree->ScreenToClient(Point);
    TTreeNode* node = DirTree->GetNodeAt(p.X, p.Y);
    // With no node the folder is empty, and DragDropMoveCopy returns at once.
    const std::string folder = node ? TShellTree::GetShellNodePath(node) : std::string();
    DragDropMoveCopy(DrpDirectory->GetFiles(), folder, DragType);
    // Called after the drop to restore the tree that drag-over moved.
    DrpDirectoryLeave(Sender);
}

void TfrmMain::DropGridControlDrop(TObject* Sender, TDragType DragType, TPoint Point) {
    if (Mode == 3) {
        DragDropMoveCopy(DropGridControl->GetFiles(), GetDirTreePath(), DragType);
    } else if (Mode == 4) {
        // Stays -1 when the drop lands on no item.
        Integer key = -1;
        TWinControl* view = GridControl->GetDropTargetView();
        if (view == ThumbGrid) {
            const TPoint p = ThumbGrid->ScreenToClient(Point);
            key = ThumbGrid->GetKeyIDAtPoint(p.X, p.Y);
        } else if (view == FileGrid) {
            const TPoint p = FileGrid->ScreenToClient(Point);
            if (TgxTreeListNode* node = FileGrid->GetHitInfo(p).Node) key = GridControl->GetNodeKeyID(node);
        }
        DoBookmarksStrings(DropGridControl->GetFiles(), key);
    }
    DrpDirectoryLeave(Sender);
}

void TfrmMain::DrpFormDrop(TObject* Sender, TDragType DragType, TPoint Point) {
    // Only the first dropped file is shown; the rest are ignored.
    if (DrpForm->GetFiles()->GetCount() > 0) directshow(DrpForm->GetFiles()->Get(0), true);
}

void TfrmMain::DragDropMoveCopy(TStrings* Files, const std::string& Folder, TDragType DragType) {
    // A virtual folder takes nothing; neither does a folder the files to drop hold.
    if (Folder.empty()) return;
    TStringList paths;
    for (Integer i = 0; i < Files->GetCount(); ++i)
        if (!DropsIntoItself(Files->Get(i), Folder)) paths.Add(Files->Get(i));
    if (paths.GetCount() == 0) return;
    // A Cancel here ends the drop before the dialog bracket is opened.
    if (Settings.ConfirmDragDrop && MessageDlg(DragDropQuestion(DragType == dtMove, GetPLuralText(&paths), Folder),
                                               mtConfirmation, mbOKCancel, 0) == mrCancel)
        return;
    const std::string folder = fixpath(Folder, true);
    const bool move = DragType == dtMove;
    // From here on, every way out runs end once: it frees the mover, restores the tree and closes
    // the bracket with a relist, a forced folder relist, a load and a thumbnail refresh.
    BeginDialogDisplay(false, true, false);
    TdlgMove* mover = nullptr;
    auto end = [&] {
        if (mover) mover->Free();
        DrpDirectoryLeave(nullptr);
        EndDialogDisplay(true, true, true, true, false);
    };
    try {
        TScreenCursor cursor(crHourGlass);
        mover = new TdlgMove(this);
        // Held for the whole loop, so the updates of all the files fall inside one bulk update.
        TFileListBulkUpdate bulk;
        for (Integer i = 0; i < paths.GetCount(); ++i) {
            const std::string path = paths.Get(i);
            if (DragType == dtLink) {
                // The trailing delimiter is stripped so a folder's link is named after it: "/a/b/"
                // gives a link named "b".
                CreateShellLink(path, folder + ExtractFileName(ExcludeTrailingPathDelimiter(path)));
                continue;
            }
            TFileRecord rec;
            FilenameToFileRecord(ExcludeTrailingPathDelimiter(path), false, rec);
            // The first file that MoveCopySingleFile reports as failed stops the rest.
            if (!mover->MoveCopySingleFile(rec, folder, move, move)) break;
        }
    } catch (...) {
        end();
        throw;
    }
    end();
}
