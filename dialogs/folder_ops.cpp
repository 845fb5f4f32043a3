// The folder commands the folder trees share: create, rename, move, copy, delete, properties,
// favourites and refresh.

#include <filesystem>

#include "components/shell_tree.h"
#include "dialogs/file_ops_window.h"
#include "dialogs/input.h"
#include "dialogs/move.h"
#include "dialogs/open_directory.h"
#include "framework/dialog_service.h"
#include "framework/file_utils.h"
#include "framework/menus.h"
#include "framework/sysutils.h"
#include "platform/item_prop.h"
#include "platform/shell_file_ops.h"
#include "platform/trash.h"

namespace {

// A folder as the trees name it: no trailing "/" except the root.
std::string TreeFolder(const std::string& Path) {
    // For example, "/a/b/" becomes "/a/b", while "/" and "" stay as they are, so the root never
    // turns into an empty name.
    if (Path.empty() || Path == "/") return Path;
    return ExcludeTrailingPathDelimiter(Path);
}

// Path is Folder or lies inside it.
bool InFolder(const std::string& Path, const std::string& Folder) {
    const std::string folder = TreeFolder(Folder), path = TreeFolder(Path);
    if (folder.empty()) return false;
    // The prefix check includes the delimiter, so "/a/b/c" lies in "/a/b" but "/a/bc" does not. An
    // empty Folder contains nothing.
    return path == folder || path.rfind(IncludeTrailingPathDelimiter(folder), 0) == 0;
}

TShellTree* MainTreeOf() {
    const auto& main = FileOpsWindow().MainTree;
    // This is nullptr when the main window has no MainTree callback; comparisons with it then
    // match only a null tree.
    return main ? main() : nullptr;
}

// Moves Tree to Folder through the main window's rule (a warning when it is gone).
void MoveTree(TShellTree* Tree, const std::string& Folder) {
    const auto& move = FileOpsWindow().SetShellTreeToNewPath;
    if (move)
        move(Tree, Folder);
    else
        Tree->SetPath(TreeFolder(Folder));
}

}  // namespace

std::string TdlgOpenDirectory::GetClickedDirectory(const std::string& Default) {
    // An empty FClickedDirectory means no click is recorded, so Default is used, which is usually
    // the tree's own path.
    return FClickedDirectory.empty() ? Default : FClickedDirectory;
}

void TdlgOpenDirectory::TrackClickedDirectory(TShellTree* Tree) {
    auto mouseDown = Tree->OnMouseDown;
    // The handler already on the tree is kept and called after the path is recorded, so this
    // wrapping adds to existing handlers rather than replacing them.
    Tree->OnMouseDown = [this, Tree, mouseDown](TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X,
                                                Integer Y) {
        // The node under the mouse is recorded before the tree's own handling runs, so a
        // right-click menu works on the folder that was clicked, even when it is not the selected
        // one.
        FClickedDirectory = TShellTree::GetShellNodePath(Tree->GetNodeAt(X, Y));
        if (mouseDown) mouseDown(Sender, Button, Shift, X, Y);
    };
    // A key moves the selection: the folder a command works on is then the selected one.
    auto keyDown = Tree->OnKeyDown;
    Tree->OnKeyDown = [this, keyDown](TObject* Sender, Word& Key, TShiftState Shift) {
        FClickedDirectory.clear();
        if (keyDown) keyDown(Sender, Key, Shift);
    };
}

std::string TdlgOpenDirectory::CommandFolder(TShellTree* Tree) {
    const std::string folder = GetClickedDirectory(Tree ? Tree->GetPath() : std::string());
    // A trailing delimiter is added, but an empty result stays "" so that callers can stop on it.
    return folder.empty() ? folder : IncludeTrailingPathDelimiter(folder);
}

// ---------------------------------------------------------------------------------------------
// Refreshing and leaving

void TdlgOpenDirectory::DoUpdateTree(TShellTree* Tree) {
    if (!Tree) return;
    // FTreeUpdating stays true for the whole refresh and is cleared on both the normal path and
    // the exception path before the exception is rethrown.
    FTreeUpdating = true;
    try {
        const std::string path = Tree->GetPath();
        Tree->RefreshTree();
        // If the refresh moved the tree away from its folder and that folder still exists, the
        // tree is put back there.
        if (Tree->GetPath() != path && DirectoryExists(path)) Tree->SetPath(path);
    } catch (...) {
        FTreeUpdating = false;
        throw;
    }
    FTreeUpdating = false;
}

void TdlgOpenDirectory::UpdateShellTree(TShellTree* Tree) {
    DoUpdateTree(Tree);
    const TFileOpsWindow& w = FileOpsWindow();
    // A change made through any tree other than the main one marks the main window's tree for a
    // later refresh.
    if (Tree != MainTreeOf() && w.SetTreeRefreshPending) w.SetTreeRefreshPending();
    // directorylist is refreshed as well, but only once when it is itself the tree passed in.
    if (Tree != directorylist) DoUpdateTree(directorylist);
}

void TdlgOpenDirectory::LeaveFolder(TShellTree* Tree, const std::string& Folder) {
    // For example, Folder "/a/b/" gives parent "/a/"; the current directory and any tree at "/a/b"
    // or below it move to "/a".
    const std::string parent = ExtractFilePath(TreeFolder(Folder));
    if (InFolder(GetCurrentDir(), Folder)) SetCurrentDir(parent);
    // directorylist is listed only when it is a different tree, so no tree is moved twice.
    for (TShellTree* tree : {Tree, directorylist == Tree ? nullptr : directorylist}) {
        if (!tree || !InFolder(tree->GetPath(), Folder)) continue;
        FTreeUpdating = true;
        try {
            tree->SetPath(TreeFolder(parent));
        } catch (...) {}
        FTreeUpdating = false;
    }
    const TFileOpsWindow& w = FileOpsWindow();
    if (Tree != MainTreeOf() && w.SetTreeRefreshPending) w.SetTreeRefreshPending();
}

void TdlgOpenDirectory::FollowRenamedFolder(TShellTree* Tree, const std::string& Old, const std::string& New) {
    for (TShellTree* tree : {Tree, directorylist == Tree ? nullptr : directorylist}) {
        if (!tree) continue;
        const std::string path = tree->GetPath();
        if (!InFolder(path, Old)) continue;
        // The part below Old is carried over: a tree at "/a/b/c" with Old "/a/b" and New "/a/x"
        // goes to "/a/x/c".
        const std::string rest = TreeFolder(path).substr(TreeFolder(Old).size());
        FTreeUpdating = true;
        try {
            tree->SetPath(TreeFolder(New) + rest);
        } catch (...) {}
        FTreeUpdating = false;
    }
}

// ---------------------------------------------------------------------------------------------
// The commands

bool TdlgOpenDirectory::createnewdir(const std::string& Folder) {
    const std::string folder = IncludeTrailingPathDelimiter(Folder);
    const std::string name = InputDialog("Create Sub-Directory",
                                         "Please enter a name for the folder to be created in " + folder, "", "", 100);
    bool made = false;
    if (!name.empty()) {
        // A name is one level: a "/" would make folders elsewhere.
        SetLastOSError(0);
        // A name with "/", or "." or "..", is refused without calling CreateDir; made is then
        // false and GetLastOSError stays 0, so no system cause is shown.
        made = name.find('/') == std::string::npos && name != "." && name != ".." && CreateDir(folder + name);
        // The cause where the system gave one: the folder exists, the name is too long ...
        const int cause = made ? 0 : GetLastOSError();
        if (!made)
            MessageDlg("Error encountered creating the directory, " + folder + name +
                           (cause != 0 ? ".  " + SysErrorMessage(cause) + "." : std::string()),
                       mtWarning, {mbOK}, 0);
    }
    // directorylist is refreshed even when nothing was created or the dialog was cancelled.
    DoUpdateTree(directorylist);
    return made;
}

void TdlgOpenDirectory::ProcessCreateDirectoryClick(TShellTree* Tree) {
    const std::string folder = CommandFolder(Tree);
    if (folder.empty()) return;
    if (createnewdir(folder)) UpdateShellTree(Tree);
}

std::string TdlgOpenDirectory::renamedirectory(const std::string& Folder) {
    const std::string old = TreeFolder(Folder);
    const std::string answer = Trim(InputDialog(
        "Rename Directory", "What would you like to rename the selected folder?", ExtractFinalPath(old), "", 100));
    std::string renamed = old;
    // An empty answer, or one equal to the current name, leaves the folder alone and returns its
    // old path.
    if (!answer.empty() && answer != ExtractFinalPath(old)) {
        renamed = ExtractFilePath(old) + answer;
        SetLastOSError(0);
        // Names with "/", and "." or "..", are refused before any rename is tried, so on this path
        // the warning has no system cause.
        if (answer.find('/') != std::string::npos || answer == "." || answer == ".." ||
            !JournaledRename(old, renamed, true)) {
            // The cause where the system gave one: a folder of the name is there, no write access ...
            const int cause = GetLastOSError();
            MessageDlg("Lumora encountered an error renaming the folder, " + Folder +
                           (cause != 0 ? ".  " + SysErrorMessage(cause) + "." : std::string()),
                       mtWarning, {mbOK}, 0);
            // On failure the old path is returned, which the caller reads as "not renamed".
            return old;
        }
    }
    return renamed;
}

void TdlgOpenDirectory::ProcessRenameDirectoryClick(TShellTree* Tree) {
    const std::string folder = CommandFolder(Tree);
    if (folder.empty() || !Tree) return;
    if (!Tree->GetReadOnly()) {
        // A tree that allows editing renames the node in place, and none of the steps below run.
        if (TTreeNode* node = Tree->GetSelected()) node->EditText();
        return;
    }
    if (IsDriveRoot(folder)) return;
    // The current directory and the trees leave the folder before the rename; FolderMoved is
    // reported only when the path actually changed.
    LeaveFolder(Tree, folder);
    const std::string renamed = renamedirectory(folder);
    if (renamed != TreeFolder(folder)) FolderMoved(folder, renamed);
    FollowRenamedFolder(Tree, folder, renamed);
    UpdateShellTree(Tree);
    MoveTree(Tree, renamed);
}

void TdlgOpenDirectory::ProcessMoveCopyDirectoryClick(TShellTree* Tree, bool Move) {
    const std::string folder = CommandFolder(Tree);
    if (folder.empty() || IsDriveRoot(folder)) return;
    const std::string prompt =
        std::string("Where would you like to ") + (Move ? "move" : "copy") + " the directory, " + folder;
    std::string dest;
    if (Tree == directorylist) {
        const auto& recent = FileOpsWindow().RecentDestination;
        // Only directorylist offers the recent destination as its starting folder; other trees ask
        // through AskDirectory.
        dest = DisplayBrowseFolder(prompt, recent ? recent() : std::string());
    } else {
        AskDirectory(dest, "", false, prompt);
    }
    if (dest.empty()) return;
    // Only a move needs the trees to leave the source first; a copy leaves them where they are.
    if (Move) LeaveFolder(Tree, folder);
    TdlgMove* mover = new TdlgMove(nullptr);
    try {
        mover->MoveCopyDirectory(folder, dest, Move, false);
    } catch (...) {
        // The dialog is freed on both paths, and on the error path the exception is then rethrown
        // to the caller.
        mover->Free();
        throw;
    }
    mover->Free();
    UpdateShellTree(Tree);
    // After a move, the tree follows to the destination folder.
    if (Move) MoveTree(Tree, dest);
}

bool TdlgOpenDirectory::DoMoveCopyDirectory(bool Copy, const std::string& Source, const std::string& Dest,
                                            std::string* Failure) {
    // Failure is optional; when given, it is cleared first and holds a reason only for refusals
    // and failures reported here or by the shell calls.
    if (Failure) Failure->clear();
    if (IsDriveRoot(Source) || Dest.empty()) return false;
    const std::string source = TreeFolder(ExpandFileName(Source)), dest = TreeFolder(ExpandFileName(Dest));
    // A folder into itself or below itself would never end.
    if (InFolder(dest, source)) {
        if (Failure) *Failure = "The destination, " + IncludeTrailingPathDelimiter(dest) + ", is inside the folder";
        return false;
    }
    TScreenCursor hourglass(crHourGlass);
    // The destination is passed with a trailing delimiter, so the source folder is placed inside
    // it.
    const std::vector<std::string> sources{source}, dests{IncludeTrailingPathDelimiter(dest)};
    return Copy ? ShellCopyFiles(nullptr, sources, dests, false, true, Failure)
                : ShellMoveFiles(nullptr, sources, dests, false, false, Failure);
}

void TdlgOpenDirectory::ProcessDeleteDirectoryClick(TShellTree* Tree) {
    const std::string folder = CommandFolder(Tree);
    if (folder.empty() || IsDriveRoot(folder)) return;
    const TFileOpsWindow& w = FileOpsWindow();
    const bool recycle = w.MoveToRecycleBin && w.MoveToRecycleBin();
    const std::string question =
        recycle ? "Are you sure you want to remove the directory, " + folder + "?"
                : "Are you sure you want to permanently delete the directory, " + folder + ", with everything in it?";
    // Only OK goes ahead; Cancel and closing the dialog both stop here.
    if (MessageDlg("DIRECTORY DELETION\n\n" + question, mtConfirmation, {mbOK, mbCancel}, 0) != mrOk) return;
    // The current directory and the trees leave the folder before it is removed.
    LeaveFolder(Tree, folder);
    bool removed;
    std::string cause;
    {
        // The hourglass lasts only for this block, so the normal cursor is back before any warning
        // is shown.
        TScreenCursor hourglass(crHourGlass);
        if (recycle) {
            removed = MoveToTrash(TreeFolder(folder), &cause);
        } else {
            std::error_code ec;
            // remove_all deletes the folder and everything in it; a path that no longer exists is
            // not an error, so it counts as removed.
            std::filesystem::remove_all(TreeFolder(folder), ec);
            removed = !ec;
            if (ec) cause = SysErrorMessage(ec.value());
        }
    }
    if (!removed)
        MessageDlg("Cannot remove directory, it may be not be empty or it may be marked read-only.  The folder, " +
                       folder + ", could not be removed." + (cause.empty() ? std::string() : "  " + cause + "."),
                   mtWarning, {mbOK}, 0);
    UpdateShellTree(Tree);
}

void TdlgOpenDirectory::ProcessAddDirToFavourites(TShellTree* Tree) {
    const std::string folder = CommandFolder(Tree);
    const auto& add = FileOpsWindow().AddDirectoryToFavourites;
    // Nothing happens without a folder or without the main window's AddDirectoryToFavourites
    // callback.
    if (!folder.empty() && add) add(folder);
}

void TdlgOpenDirectory::PerformDirectoryProperties(TShellTree* Tree) {
    const std::string folder = CommandFolder(Tree);
    if (folder.empty()) return;
    try {
        // Errors from the properties verb are swallowed, so the command fails silently.
        InvokeShellVerbOnPath("properties", TreeFolder(folder), this);
    } catch (...) {}
}

void TdlgOpenDirectory::FolderMoved(const std::string& Old, const std::string& New) {
    // The move's record (made before the folder moved) goes once what follows it is stored.
    TMoveJournalScope journal;
    const auto& moved = FileOpsWindow().FolderMoved;
    // Both paths are passed in tree form, without a trailing delimiter.
    if (moved) moved(TreeFolder(Old), TreeFolder(New));
}

TPopupMenu* TdlgOpenDirectory::MakeFolderMenu(TComponent* Owner, TShellTree* Tree, bool WithFolderCommands) {
    auto* menu = new TPopupMenu(Owner);
    // Every item is owned by Owner. An empty Name leaves the item unnamed, and a null Run leaves
    // it with no click handler, as for the separator.
    auto add = [&](const char* Name, const char* Caption, bool Visible, std::function<void()> Run) {
        auto* item = new TMenuItem(Owner);
        if (*Name) item->SetName(Name);
        item->SetCaption(Caption);
        item->SetVisible(Visible);
        if (Run) item->OnClick = [Run](TObject*) { Run(); };
        menu->GetItems()->Add(item);
        return item;
    };
    add("puCreateSubDir", "Create Sub-Directory", true, [this, Tree] { ProcessCreateDirectoryClick(Tree); });
    add("pukDirectoryProperties", "Directory Properties..", WithFolderCommands,
        [this, Tree] { PerformDirectoryProperties(Tree); });
    TMenuItem* rename = add("mkRenameDirectory", "Rename Directory", WithFolderCommands,
                            [this, Tree] { ProcessRenameDirectoryClick(Tree); });
    TMenuItem* move = add("mkMoveDir", "Move Directory..", WithFolderCommands,
                          [this, Tree] { ProcessMoveCopyDirectoryClick(Tree, true); });
    TMenuItem* copy = add("mkCopyDir", "Copy Directory..", WithFolderCommands,
                          [this, Tree] { ProcessMoveCopyDirectoryClick(Tree, false); });
    TMenuItem* remove =
        add("puDeleteDir", "Delete Directory", WithFolderCommands, [this, Tree] { ProcessDeleteDirectoryClick(Tree); });
    add("", "-", true, nullptr);
    TMenuItem* favourite = add("puAddDirToFavourites", "Add Dir to Favourites List", true,
                               [this, Tree] { ProcessAddDirToFavourites(Tree); });
    add("pukRefresh", "Refresh", true, [this, Tree] { UpdateShellTree(Tree); });
    // The enabled state is worked out again each time the menu opens, because the clicked folder
    // changes between openings.
    menu->OnPopup = [this, Tree, rename, move, copy, remove, favourite](TObject*) {
        // Drive roots are never renamed, moved, copied or deleted.
        const bool folder = !IsDriveRoot(CommandFolder(Tree));
        for (TMenuItem* item : {rename, move, copy, remove}) item->SetEnabled(folder);
        // The favourites item is shown only while the main window provides
        // AddDirectoryToFavourites.
        favourite->SetVisible(bool(FileOpsWindow().AddDirectoryToFavourites));
    };
    return menu;
}
