/*
 * Builds the move/copy form and carries out the transfer. Showing the form sets the radios from
 * the two remembered choices, fills the quick links and picks the destination from the recent one,
 * the main tree's path or the current folder, in that order. OK checks the destination, stores the
 * choices and calls MoveCopySelectedFiles. That method either transfers only the current file, or
 * takes a copy of the selected records and passes each to MoveCopySingleFile under a cancellable
 * progress. Folder sources go through MoveCopyDirectory, and calls to the main window go through
 * FileOpsWindow answers that are checked for emptiness before use.
 */
#include "dialogs/move.h"

#include <memory>

#include "components/shell_tree.h"
#include "dialogs/file_ops_window.h"
#include "dialogs/open_directory.h"
#include "framework/comctrls.h"
#include "framework/dialog_service.h"
#include "framework/edit_controls.h"
#include "framework/exceptions.h"
#include "framework/file_utils.h"
#include "framework/menus.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"
#include "framework/tree_view.h"
#include "imaging/dialogs/dialog_building.h"
#include "platform/file_copy.h"

namespace {

// The caption of the lone placeholder node and the marker QuickLinkFolder returns for it; nodes
// are recognised by comparing their text with it.
const char* const kBrowse = "Browse..";

// Returns an empty record when no answer is installed.
TFileRecord CurrentRecord() {
    const auto& current = FileOpsWindow().CurrentFile;
    return current ? current() : TFileRecord{};
}

}  // namespace

// Shared by every instance for the whole run, and true at first, so the first showing selects
// Move.
bool& TdlgMove::RememberedMove() {
    static bool move = true;
    return move;
}

// Also shared and true at first, so the first showing selects moving the description along.
bool& TdlgMove::RememberedTransfer() {
    static bool transfer = true;
    return transfer;
}

TdlgMove::TdlgMove(TComponent* AOwner) : TForm(AOwner) {
    BuildComponents(this, [this] {
        SetName("dlgMove");
        SetCaption("Move Files");
        SetBorderStyle(bsDialog);
        SetBorderIcons({biSystemMenu});
        SetPosition(poScreenCenter);
        SetClientWidth(420);
        SetClientHeight(460);
        SetHelpContext(31);
        OnShow = [this](TObject* Sender) { FormShow(Sender); };

        TDialogBuilder b(this);
        auto radio = [&](TWinControl* Parent, const char* Name, const char* Caption, Integer Left, Integer Top,
                         Integer Width) {
            auto* r = b.Add(new TRadioButton(this), Parent, Name, Left, Top, Width, 17);
            r->SetCaption(Caption);
            return r;
        };
        rdbMoveFiles = radio(this, "rdbMoveFiles", "Move Files", 8, 12, 100);
        rdbCopyFiles = radio(this, "rdbCopyFiles", "Copy Files", 8, 34, 100);
        // Both radios re-word the captions and the question when clicked.
        rdbMoveFiles->OnClick = [this](TObject*) { SetTexts(); };
        rdbCopyFiles->OnClick = [this](TObject*) { SetTexts(); };

        Grpmoveref = b.Group(this, "Grpmoveref", "File Reference", 130, 2, 282, 60);
        rdbTransferRef = radio(Grpmoveref, "rdbTransferRef", "Move description to new file", 10, 16, 262);
        rdbOtherRef = radio(Grpmoveref, "rdbOtherRef", "Delete file description", 10, 36, 262);

        // The question label is a fixed box of 404 by 30 pixels with word wrap, sized for two
        // lines.
        dlgmovelabel = b.Add(new TLabel(this), this, "dlgmovelabel", 8, 68, 404, 30);
        dlgmovelabel->SetAutoSize(false);
        dlgmovelabel->SetWordWrap(true);
        dlgmovelabel->SetBounds(8, 68, 404, 30);

        EdtDestnDir = b.Edit(this, "EdtDestnDir", "", 8, 100, 404);
        EdtDestnDir->SetHint("This is the directory where the selected file(s) will be moved to");
        EdtDestnDir->SetShowHint(true);

        PageControl1 = b.Add(new TPageControl(this), this, "PageControl1", 8, 128, 404, 284);
        PageControl1->OnChange = [this](TObject* Sender) { PageControl1Change(Sender); };
        tabDirectories = b.Page(PageControl1, "tabDirectories", "Directories");
        tabQuickLinks = b.Page(PageControl1, "tabQuickLinks", "Quick Links");

        // The button panel is docked at the bottom of the Directories tab, and the tree fills the
        // rest.
        auto* buttons = new TPanel(this);
        buttons->SetName("pnlTreeButtons");
        buttons->SetCaption("");
        buttons->SetParent(tabDirectories);
        buttons->SetBevelOuter(bvNone);
        buttons->SetHeight(36);
        buttons->SetAlign(alBottom);
        movedirectorylist = new TShellTree(this);
        movedirectorylist->SetName("movedirectorylist");
        movedirectorylist->SetParent(tabDirectories);
        movedirectorylist->SetAlign(alClient);
        // The tree shows folders only, rooted at the desktop.
        movedirectorylist->SetOptions({TF_FOLDERS});
        movedirectorylist->SetRootPIDL(PIDL_DESKTOP);
        movedirectorylist->SetUpdAuto(true);
        movedirectorylist->SetUpdAutoThread(true);
        // The tree starts read-only; FormShow copies the main tree's setting when there is one.
        movedirectorylist->SetReadOnly(true);
        movedirectorylist->SetPopupMenuMode(pmm_PopupMenu);
        movedirectorylist->OnClick = [this](TObject* Sender) { movedirectorylistClick(Sender); };
        // Clicks and selection changes both copy the tree's path into the destination edit.
        movedirectorylist->OnChange = [this](TObject* Sender, TTreeNode*) { movedirectorylistClick(Sender); };
        // Without dlgOpenDirectory, the tree has no folder menu, and New Dir and Refresh do
        // nothing.
        if (dlgOpenDirectory) {
            dlgOpenDirectory->TrackClickedDirectory(movedirectorylist);
            movedirectorylist->SetPopupMenu(dlgOpenDirectory->MakeFolderMenu(this, movedirectorylist, true));
        }
        auto button = [&](TWinControl* Parent, const char* Name, const char* Caption, Integer Left, Integer Top) {
            return b.Button(Parent, Name, Caption, Left, Top, 96, 28);
        };
        btnNewDir = button(buttons, "btnNewDir", "New Dir", 4, 4);
        btnNewDir->OnClick = [this](TObject*) {
            if (dlgOpenDirectory) dlgOpenDirectory->ProcessCreateDirectoryClick(movedirectorylist);
        };
        btnRefresh = button(buttons, "btnRefresh", "Refresh", 104, 4);
        btnRefresh->OnClick = [this](TObject*) {
            if (dlgOpenDirectory) dlgOpenDirectory->UpdateShellTree(movedirectorylist);
        };
        btnShowFavDir = button(buttons, "btnShowFavDir", "Go to..", 204, 4);
        btnShowFavDir->OnClick = [this](TObject* Sender) { btnShowFavDirClick(Sender); };
        popfavdir = new TPopupMenu(this);
        popfavdir->SetName("popfavdir");

        trvDirectories = new TTreeView(this);
        trvDirectories->SetName("trvDirectories");
        trvDirectories->SetParent(tabQuickLinks);
        trvDirectories->SetAlign(alClient);
        trvDirectories->SetReadOnly(true);
        trvDirectories->OnClick = [this](TObject* Sender) { trvDirectoriesClick(Sender); };
        trvDirectories->OnDblClick = [this](TObject* Sender) { trvDirectoriesDblClick(Sender); };
        // Any press selects the node under the pointer before the popup opens. The clicked
        // directory is set to the node's folder, or to an empty string for roots, the Browse node
        // and empty space.
        trvDirectories->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, Integer X, Integer Y) {
            TTreeNode* node = trvDirectories->GetNodeAt(X, Y);
            if (node) trvDirectories->SetSelected(node);
            if (dlgOpenDirectory) dlgOpenDirectory->SetClickedDirectory(QuickLinkFolder(node, false));
        };
        popQuickMove = new TPopupMenu(this);
        popQuickMove->SetName("popQuickMove");
        popQuickMove->OnPopup = [this](TObject* Sender) { popQuickMovePopup(Sender); };
        mkSelectDirectory = new TMenuItem(this);
        mkSelectDirectory->SetName("mkSelectDirectory");
        mkSelectDirectory->SetCaption("This Dir");
        // "This Dir" behaves like a double-click: it takes the selected link and then runs OK.
        mkSelectDirectory->OnClick = [this](TObject* Sender) { trvDirectoriesDblClick(Sender); };
        popQuickMove->GetItems()->Add(mkSelectDirectory);
        mkRemoveDirectory = new TMenuItem(this);
        mkRemoveDirectory->SetName("mkRemoveDirectory");
        mkRemoveDirectory->SetCaption("Remove Directory from List");
        mkRemoveDirectory->OnClick = [this](TObject* Sender) { mkRemoveDirectoryClick(Sender); };
        popQuickMove->GetItems()->Add(mkRemoveDirectory);
        trvDirectories->SetPopupMenu(popQuickMove);

        // OK has no modal result of its own. OKbtnClick sets mrOk only after the transfer, so an
        // empty destination keeps the form open.
        OKbtn = button(this, "OKbtn", "OK", 114, 422);
        OKbtn->SetDefault(true);
        OKbtn->OnClick = [this](TObject* Sender) { OKbtnClick(Sender); };
        btnCancel = button(this, "btnCancel", "Cancel", 214, 422);
        btnCancel->SetCancel(true);
        btnCancel->SetModalResult(mrCancel);
        btnHelp = button(this, "btnHelp", "Help", 314, 422);
        btnHelp->OnClick = [](TObject*) { Application->HelpContext(31); };
    });
}

// ---------------------------------------------------------------------------------------------
// The dialog

void TdlgMove::FormShow(TObject* Sender) {
    const TFileOpsWindow& w = FileOpsWindow();
    TShellTree* main = w.MainTree ? w.MainTree() : nullptr;
    if (main) movedirectorylist->SetReadOnly(main->GetReadOnly());
    (RememberedMove() ? rdbMoveFiles : rdbCopyFiles)->SetChecked(true);
    (RememberedTransfer() ? rdbTransferRef : rdbOtherRef)->SetChecked(true);
    SetTexts();
    CopyQuickLinks();
    // When no answer is installed, the directory browser tab is shown.
    const bool browser = !w.ShowDirectoryBrowserInMove || w.ShowDirectoryBrowserInMove();
    PageControl1->SetActivePage(browser ? tabDirectories : tabQuickLinks);
    // For example, with no recent destination the main tree's path is used, and with no main tree
    // either, the current folder is used.
    std::string dest = w.RecentDestination ? w.RecentDestination() : std::string();
    if (dest.empty() && main) dest = main->GetPath();
    if (dest.empty()) dest = GetCurrentDir();
    // The edit always holds the folder with a trailing delimiter, and the tree is given the path
    // without it.
    EdtDestnDir->SetText(IncludeTrailingPathDelimiter(dest));
    // While the flag is set, movedirectorylistClick ignores the events SetPath raises, so the edit
    // keeps the destination chosen above. Errors from SetPath are swallowed, and the flag is
    // cleared afterwards either way.
    FTreeUpdating = true;
    try {
        if (DirectoryExists(dest)) movedirectorylist->SetPath(ExcludeTrailingPathDelimiter(dest));
    } catch (...) {}
    FTreeUpdating = false;
}

void TdlgMove::SetTexts() {
    const bool move = rdbMoveFiles->GetChecked();
    // With fewer than two files selected, the texts name the current file, and the reference group
    // is enabled only if that file's description is in the database.
    const Integer n = SelectedCount();
    std::string object;
    if (n < 2) {
        const TFileRecord current = CurrentRecord();
        Grpmoveref->SetEnabled(current.RefInDB);
        object = "the file, " + current.Name;
    } else {
        Grpmoveref->SetEnabled(true);
        // For example, three selected files in copy mode give "Where would you like to copy these
        // 3 files?".
        object = "these " + IntToStr(n) + " files";
    }
    rdbTransferRef->SetCaption("Move description to new file");
    // Only the second radio's wording depends on the mode.
    rdbOtherRef->SetCaption(move ? "Delete file description" : "Leave description with original file");
    SetCaption(move ? "Move Files" : "Copy Files");
    dlgmovelabel->SetCaption(std::string("Where would you like to ") + (move ? "move" : "copy") + " " + object + "?");
}

void TdlgMove::OKbtnClick(TObject* Sender) {
    // The text is trimmed, so a destination of spaces counts as empty.
    const std::string dest = Trim(EdtDestnDir->GetText());
    if (dest.empty()) {
        MessageDlg("You have not entered a directory to move or copy to!", mtWarning, {mbOK}, 0);
        return;
    }
    // The choices are stored before the transfer, so they last even if the transfer stops early.
    RememberedMove() = rdbMoveFiles->GetChecked();
    RememberedTransfer() = rdbTransferRef->GetChecked();
    MoveCopySelectedFiles(dest, RememberedMove(), RememberedTransfer());
    // The form closes with mrOk however the transfer ended.
    SetModalResult(mrOk);
}

void TdlgMove::PageControl1Change(TObject* Sender) {
    const auto& set = FileOpsWindow().SetShowDirectoryBrowserInMove;
    // Stores whether the directory browser tab is the active page, for the next showing.
    if (set) set(PageControl1->GetActivePage() == tabDirectories);
}

void TdlgMove::movedirectorylistClick(TObject* Sender) {
    // A node with no file-system path leaves the edit unchanged.
    if (FTreeUpdating) return;
    const std::string path = movedirectorylist->GetPath();
    if (!path.empty()) EdtDestnDir->SetText(IncludeTrailingPathDelimiter(path));
}

void TdlgMove::btnShowFavDirClick(TObject* Sender) {
    const TFileOpsWindow& w = FileOpsWindow();
    // The menu is rebuilt on each press. Each item moves the tree to its folder, through the
    // window's helper when one is installed and through SetPath otherwise.
    popfavdir->GetItems()->Clear();
    if (w.AddDirstoPopup)
        w.AddDirstoPopup(popfavdir->GetItems(), [this](const std::string& Folder) {
            const auto& move = FileOpsWindow().SetShellTreeToNewPath;
            if (move)
                move(movedirectorylist, Folder);
            else
                movedirectorylist->SetPath(ExcludeTrailingPathDelimiter(Folder));
        });
    // When the menu is empty, nothing pops up; otherwise it opens at the mouse pointer.
    if (popfavdir->GetItems()->GetCount() == 0) return;
    const TPoint p = Mouse->GetCursorPos();
    popfavdir->Popup(p.X, p.Y);
}

// ---------------------------------------------------------------------------------------------
// Quick links

void TdlgMove::CopyQuickLinks() {
    // The quick links are copied from the main window's tree, or replaced by a lone Browse node
    // when no answer is installed, and then fully expanded.
    trvDirectories->GetItems()->Clear();
    const auto& copy = FileOpsWindow().CopyQuickMoveTree;
    if (copy)
        copy(trvDirectories);
    else
        trvDirectories->GetItems()->Add(nullptr, kBrowse);
    trvDirectories->FullExpand();
}

// Returns an empty string for no node and for roots. The Browse node gives the marker only when
// WithBrowse is set; any other child gives its own text as the folder.
std::string TdlgMove::QuickLinkFolder(TTreeNode* Node, bool WithBrowse) {
    if (!Node) return {};
    if (Node->GetText() == kBrowse) return WithBrowse ? kBrowse : "";
    // The two roots hold the favourite and the recent folders.
    if (!Node->GetParent()) return {};
    return Node->GetText();
}

// The Browse node opens a folder picker that starts at the recent destination. Returns false,
// leaving the edit alone, when nothing is selected, when there is no picker, or when the picker is
// cancelled.
bool TdlgMove::TakeQuickLink() {
    std::string folder = QuickLinkFolder(trvDirectories->GetSelected(), true);
    if (folder.empty()) return false;
    if (folder == kBrowse) {
        const auto& recent = FileOpsWindow().RecentDestination;
        folder = dlgOpenDirectory ? dlgOpenDirectory->DisplayBrowseFolder("Select a destination directory",
                                                                          recent ? recent() : std::string())
                                  : std::string();
        if (folder.empty()) return false;
    }
    EdtDestnDir->SetText(IncludeTrailingPathDelimiter(folder));
    return true;
}

void TdlgMove::trvDirectoriesClick(TObject* Sender) {
    TakeQuickLink();
}

void TdlgMove::trvDirectoriesDblClick(TObject* Sender) {
    // OK runs only when a folder was actually taken.
    if (TakeQuickLink()) OKbtnClick(Sender);
}

void TdlgMove::popQuickMovePopup(TObject* Sender) {
    TTreeNode* node = trvDirectories->GetSelected();
    // Both items are enabled only for a child node with no children that is not the Browse node.
    const bool folder = node && node->GetCount() == 0 && node->GetText() != kBrowse && node->GetParent();
    mkRemoveDirectory->SetEnabled(folder);
    mkSelectDirectory->SetEnabled(folder);
    // For example, in copy mode the item reads "Copy Files to this Directory".
    mkSelectDirectory->SetCaption(std::string(rdbMoveFiles->GetChecked() ? "Move" : "Copy") +
                                  " Files to this Directory");
}

void TdlgMove::mkRemoveDirectoryClick(TObject* Sender) {
    const std::string folder = QuickLinkFolder(trvDirectories->GetSelected(), false);
    const auto& remove = FileOpsWindow().RemoveDirectoryFromFavourites;
    // Roots, the Browse node and a missing answer leave the list as it is; after a removal, the
    // tree is refilled from the window.
    if (folder.empty() || !remove) return;
    remove(folder);
    CopyQuickLinks();
}

// ---------------------------------------------------------------------------------------------
// Transfers

void TdlgMove::MoveCopySelectedFiles(const std::string& Dest, bool Move, bool TransferDescription) {
    const TFileOpsWindow& w = FileOpsWindow();
    // Runs before any question of this transfer is asked.
    if (w.ResetDialogAllStates) w.ResetDialogAllStates();
    const Integer n = SelectedCount();
    const std::string word = Move ? "Moving" : "Copying";
    // The trimmed text is expanded to a full path before it is checked.
    std::string dest = ExpandFileName(Trim(Dest));
    // A missing folder is offered for creation, and a refusal or failure ends the call with
    // nothing transferred.
    if (!DirectoryExists(dest) && !ForceDirectoriesPrompt(dest, true)) return;
    // On a move, the shown image is cleared before any file is touched.
    if (Move && w.ClearImage) w.ClearImage();
    // The hourglass lasts until the call returns, on both the single-file and the list path.
    TScreenCursor cursor(crHourGlass);
    dest = IncludeTrailingPathDelimiter(dest);
    if (w.AddRecentDestination) w.AddRecentDestination(dest);
    const bool fullScreen = w.FullScreen && w.FullScreen();
    // With one or no file selected, or in full screen, only the current record is transferred; a
    // record with no full name is skipped.
    if (n <= 1 || fullScreen) {
        MoveCopySingleFile(CurrentRecord(), dest, Move, TransferDescription);
        return;
    }
    // The records are read before anything moves: a moved file's row leaves the list, and the
    // list must not change under the loop.
    std::vector<TFileRecord> records;
    // Indices for which the answer reports no record are left out, so the count used for progress
    // can be lower than n.
    for (Integer i = 0; i < n; ++i) {
        TFileRecord rec;
        if (w.SelectedFileRecord && w.SelectedFileRecord(i, rec)) records.push_back(rec);
    }
    // Returns true when no progress answer is installed, so the loop can then not be cancelled;
    // the total shown is the number of records kept.
    auto progress = [&](bool Show, Integer Position, const std::string& Message) {
        return !w.CancellableProgress ||
               w.CancellableProgress(Show, Position, Integer(records.size()), word + " Files", Message);
    };
    try {
        // Held for the whole loop and released before the progress is hidden.
        TFileListBulkUpdate bulk;
        for (size_t i = 0; i < records.size(); ++i) {
            // For example, the third of five files shows position 3 of 5 with "Moving the file,
            // <name>".
            if (!progress(true, Integer(i) + 1, word + " the file, " + records[i].Name)) break;
            // The loop stops when the user chooses not to continue.
            if (!MoveCopySingleFile(records[i], dest, Move, TransferDescription)) break;
        }
    } catch (...) {
        // The progress is hidden before the exception goes on to the caller.
        progress(false, 0, "");
        throw;
    }
    progress(false, 0, "");
}

// Returns whether processing should go on with the next file.
bool TdlgMove::MoveCopySingleFile(const TFileRecord& Rec, const std::string& DestFolder, bool Move,
                                  bool TransferDescription) {
    const TFileOpsWindow& w = FileOpsWindow();
    const std::string source = Rec.FullName;
    std::string target = IncludeTrailingPathDelimiter(DestFolder) + Rec.Name;
    // A record with no full name counts as done and does not stop the loop.
    if (source.empty()) return true;
    // The file's move is recorded before it takes its new name and goes once what follows it is
    // stored.
    TMoveJournalScope journal;
    // When source and target are the same, Cancel stops the loop; OK and All go on without
    // transferring.
    if (SameFile(source, target)) {
        return AskWithAll("The source directory and destination directory for the file, " + Rec.Name +
                              ", are the same, so it will be ignored!",
                          mtInformation, {mbOK, mbCancel, mbAll}, mrOk) != mrCancel;
    }
    bool transferred = false;
    // A folder's failure has been told with its cause by the time the question comes.
    bool causeTold = false;
    // Cleared so that FailureCause reads only errors raised by this attempt.
    SetLastOSError(0);
    try {
        // A folder goes through MoveCopyDirectory, which reports its own failure; on success the
        // target becomes the destination plus the folder's name.
        if (DirectoryExists(source)) {
            transferred = MoveCopyDirectory(source, DestFolder, Move, false);
            causeTold = !transferred;
            if (transferred)
                target =
                    IncludeTrailingPathDelimiter(DestFolder) + ExtractFileName(ExcludeTrailingPathDelimiter(source));
        } else if (dlgOpenDirectory) {
            // The new file is whole beside the target before anyone is asked about a clash.
            std::unique_ptr<TPendingFile> pending =
                Move ? JournaledMove(source, target, TransferDescription) : TPendingFile::Copy(source, target);
            std::string answer;
            // The overwrite check decides the outcome: an empty answer stops the loop, "1" moves
            // on without treating the file as transferred, and any other answer is the final
            // target path.
            dlgOpenDirectory->CheckConfirmOverwrite(source, target, false, answer, pending.get());
            if (answer.empty()) return false;
            if (answer == "1") return true;
            target = answer;
            transferred = true;
        }
    } catch (const Exception&) {
        transferred = false;
    }
    if (!transferred) {
        // The advice stands only where the cause is not known.
        const std::string cause =
            causeTold ? std::string()
                      : FailureCause(GetLastOSError(),
                                     "Please ensure the destination drive is not full or that you are not writing to a "
                                     "read-only directory or drive.") +
                            "  ";
        // Yes and All go on with the next file, and No stops the loop.
        return AskWithAll(Format("Lumora encountered an error %s the file, %s.  %sDo you want to continue processing?",
                                 {Move ? "moving" : "copying", Rec.Name, cause}),
                          mtConfirmation, {mbYes, mbNo, mbAll}, mrYes) != mrNo;
    }
    // What follows the file reports its cause as the thread's last OS error.
    SetLastOSError(0);
    // When no answer is installed, no reference is updated. A failure asks the user, and No stops
    // the loop.
    if (w.FileTransferred && !w.FileTransferred(Rec, target, Move, TransferDescription)) {
        const std::string cause = FailureCause(GetLastOSError(), "");
        if (AskWithAll("An error was encountered updating the reference for the file, " + Rec.Name + ".  " +
                           (cause.empty() ? std::string() : cause + "  ") + "Do you want to continue processing?",
                       mtConfirmation, {mbYes, mbNo, mbAll}, mrYes) == mrNo)
            return false;
    }
    // The thumbnail is updated by the file's old path, and only after a move.
    if (Move && w.UpdateCurrentThumbnail) w.UpdateCurrentThumbnail(source);
    return true;
}

bool TdlgMove::WindowsMoveCopyFile(const std::string& Source, const std::string& Target, bool Move, bool UseShell) {
    // A folder goes through MoveCopyDirectory with Target as the parent folder it is placed under.
    if (DirectoryExists(Source)) return MoveCopyDirectory(Source, Target, Move, false);
    // Only framework exceptions turn into false; any other kind reaches the caller.
    try {
        if (Move)
            MoveFileReplacing(Source, Target);
        else
            CopyFileExactly(Source, Target, true);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

bool TdlgMove::MoveCopyDirectory(const std::string& Source, const std::string& Dest, bool Move, bool Confirm) {
    // A source equal to the destination folder, once both are expanded and the trailing delimiter
    // removed, counts as done with nothing changed.
    if (ExcludeTrailingPathDelimiter(ExpandFileName(Source)) == ExcludeTrailingPathDelimiter(ExpandFileName(Dest)))
        return true;
    // What failed and why is told in this one message.
    std::string failure;
    const std::string source = ExcludeTrailingPathDelimiter(ExpandFileName(Source));
    // For example, Source "D:\Pics\" and Dest "E:\Back" give source "D:\Pics" and moved
    // "E:\Back\Pics".
    const std::string moved = IncludeTrailingPathDelimiter(ExpandFileName(Dest)) + ExtractFileName(source);
    TMoveJournalScope journal;
    // A move that cannot be recorded is not made (and has been told).
    if (Move && !RecordMove(source, moved, true, false)) return false;
    // DoMoveCopyDirectory receives true to copy, and fills failure with its reason when it fails;
    // without dlgOpenDirectory the call fails.
    bool done = dlgOpenDirectory && dlgOpenDirectory->DoMoveCopyDirectory(!Move, Source, Dest, &failure);
    // A moved folder takes its files' references along.
    if (done && Move && !DirectoryExists(source) && DirectoryExists(moved))
        dlgOpenDirectory->FolderMoved(source, moved);
    // The failure text is appended after two spaces, with a full stop added if it lacks one.
    if (!done)
        MessageDlg(std::string("Error encountered whilst attempting to ") + (Move ? "move" : "copy") +
                       " theis directory, " + Source + ".  Please ensure that you have full access to this directory!" +
                       (failure.empty() ? std::string() : "  " + failure + (failure.back() == '.' ? "" : ".")),
                   mtWarning, {mbOK}, 0);
    // The cursor goes back to the default whether or not the folder was moved or copied.
    Screen->SetCursor(crDefault);
    return done;
}
