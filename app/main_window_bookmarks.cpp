// Bookmark lists in the main window: the bookmarks page with the box of list files and its
// popup, switching, opening, merging, saving and deleting lists, the changed state that asks
// before changes are lost, and the bookmark commands (add, remove, reorder, purge, clear).

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "app/bookmark_rules.h"
#include "app/file_grid_presenter.h"
#include "app/main_window.h"
#include "app/menu_building.h"
#include "catalogue/file_list.h"
#include "catalogue/format_records.h"
#include "catalogue/move_journal.h"
#include "catalogue/temp_db.h"
#include "dbgrid/db_grid.h"
#include "dbgrid/mem_data.h"
#include "dialogs/open_directory.h"
#include "framework/actions.h"
#include "framework/comctrls.h"
#include "framework/dialog_service.h"
#include "framework/dialogs.h"
#include "framework/file_utils.h"
#include "framework/graphics.h"
#include "framework/list_controls.h"
#include "framework/menus.h"
#include "framework/std_controls.h"
#include "framework/string_list.h"
#include "framework/sysutils.h"

namespace {

// The box's items as a list, and back.
std::vector<std::string> ItemsOf(TComboBox* Box) {
    // Copies the items by index. Callers compare the copy with a fresh one after editing it, and
    // mark the kept list of list files changed only when the two differ.
    std::vector<std::string> items;
    TStrings* s = Box->GetItems();
    for (int i = 0; i < s->GetCount(); ++i) items.push_back(s->Get(i));
    return items;
}

void SetItems(TComboBox* Box, const std::vector<std::string>& Items) {
    TStrings* s = Box->GetItems();
    // The clear and refill sit inside BeginUpdate and EndUpdate so the box is rebuilt in one step.
    // Every caller sets the item index itself afterwards and holds SuppressChangeEvents around the
    // call.
    s->BeginUpdate();
    s->Clear();
    for (const std::string& item : Items) s->Add(item);
    s->EndUpdate();
}

// Inside the catch of a bookmark's removal that failed: the message, naming the bookmark's file
// and the cause.
std::string RemoveBookmarkErrorText(const std::string& FullName) {
    // The cause is added after two spaces only when it is not empty, so a failure without a known
    // cause gets just the first sentences.
    const std::string cause = CaughtFailureCause();
    return "An error was encountered removing a selected bookmark!  The bookmark of the file, " + FullName +
           ", stays in the list." + (cause.empty() ? std::string() : "  " + cause);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The bookmarks page

void TfrmMain::BuildBookmarkControls() {
    // Each group box is aligned to the top of tabBookmarks, so boxes stack in the order their tops
    // put them.
    auto groupBox = [&](TGroupBox*& Box, const char* Name, const char* Caption, Integer Height) {
        Box = new TGroupBox(this);
        Box->SetName(Name);
        Box->SetCaption(Caption);
        Box->SetParent(tabBookmarks);
        Box->SetHeight(Height);
        Box->SetAlign(alTop);
    };
    groupBox(GrpBookmarkFile, "GrpBookmarkFile", "Bookmark File", 78);
    groupBox(GroupBox2, "GroupBox2", "Bookmark Functions", 84);
    // Placing the second box's top below the first keeps Bookmark File above Bookmark Functions in
    // the top-aligned stack.
    GroupBox2->SetTop(GrpBookmarkFile->GetTop() + GrpBookmarkFile->GetHeight());

    cmbBookmarkFile->SetParent(GrpBookmarkFile);
    cmbBookmarkFile->SetAlign(alNone);
    // Owner-drawn so that cmbBookmarkFileDrawItem can show each item's display text while the item
    // itself keeps the list's name.
    cmbBookmarkFile->SetStyle(csOwnerDrawFixed);
    cmbBookmarkFile->SetItemHeight(16);
    cmbBookmarkFile->SetBounds(8, 18, 233, 22);
    cmbBookmarkFile->SetHint("The bookmark list shown");
    cmbBookmarkFile->OnDrawItem = [this](TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState State) {
        cmbBookmarkFileDrawItem(Control, Index, Rect, State);
    };
    // A right click on the box opens the same list-file popup as the File.. button, at the click
    // point turned into screen coordinates.
    cmbBookmarkFile->OnMouseDown = [this](TObject*, TMouseButton Button, TShiftState, Integer X, Integer Y) {
        if (Button != mbRight) return;
        const TPoint at = cmbBookmarkFile->ClientToScreen(TPoint{X, Y});
        PopBookmarkFile->Popup(at.X, at.Y);
    };

    auto button = [&](TButton*& B, TWinControl* Parent, const char* Name, const char* Caption, const char* Hint,
                      TRect Bounds) {
        B = new TButton(this);
        B->SetName(Name);
        B->SetParent(Parent);
        B->SetCaption(Caption);
        // An empty hint leaves the button with no hint and its ShowHint untouched.
        if (*Hint) {
            B->SetHint(Hint);
            B->SetShowHint(true);
        }
        // SetBounds takes left, top, width and height, so the TRect's Right and Bottom carry a
        // width and a height. For example, {72, 18, 169, 26} gives Remove a width of 169 starting
        // at x 72.
        B->SetBounds(Bounds.Left, Bounds.Top, Bounds.Right, Bounds.Bottom);
    };
    button(btnBookmarkfile, GrpBookmarkFile, "btnBookmarkfile", "File..", "Save, open, merge or delete bookmark lists",
           {8, 46, 72, 24});
    btnBookmarkfile->OnClick = [this](TObject* Sender) { btnBookmarkfileClick(Sender); };
    button(bkmkup, GroupBox2, "bkmkup", "Up", "", {8, 18, 41, 26});
    button(bkmkdown, GroupBox2, "bkmkdown", "Down", "", {8, 48, 41, 26});
    button(btnremovebkmk, GroupBox2, "btnremovebkmk", "Remove", "", {72, 18, 169, 26});
    button(btnupdatebkmk, GroupBox2, "btnupdatebkmk", "Update", "Remove bookmarks to missing files", {72, 48, 81, 26});
    button(btnclearall, GroupBox2, "btnclearall", "Clear All", "Remove every bookmark from the list",
           {160, 48, 81, 26});
    btnupdatebkmk->OnClick = [this](TObject* Sender) { btnupdatebkmkClick(Sender); };
    btnclearall->OnClick = [this](TObject* Sender) { btnclearallClick(Sender); };

    // The list-file popup.
    PopBookmarkFile = new TPopupMenu(this);
    PopBookmarkFile->SetName("PopBookmarkFile");
    PopBookmarkFile->OnPopup = [this](TObject* Sender) { PopBookmarkFilePopup(Sender); };
    // Each named item is kept in its member, so PopBookmarkFilePopup can enable or disable it
    // later.
    auto item = [&](TMenuItem*& Item, const char* Name, const char* Caption, TNotifyEvent Click) {
        Item = CreateSimpleMenuItem(this, PopBookmarkFile->GetItems(), Caption, -1, std::move(Click));
        Item->SetName(Name);
    };
    item(mkSaveBookmarkfile, "mkSaveBookmarkfile", "Save Bookmark file",
         [this](TObject* S) { mkSaveBookmarkfileClick(S); });
    item(mkSaveBookmarkFileAs, "mkSaveBookmarkFileAs", "Save Bookmark file as..",
         [this](TObject* S) { mkSaveBookmarkFileAsClick(S); });
    CreateSimpleMenuItem(this, PopBookmarkFile->GetItems(), "-", -1, nullptr);
    // New comes from actNewBookmarkFile, so the popup item and the action run the same handler.
    CreateActionMenuItem(this, PopBookmarkFile->GetItems(), actNewBookmarkFile);
    item(OpenBookmarkFile1, "OpenBookmarkFile1", "Open Bookmark File..",
         [this](TObject* S) { OpenBookmarkFile1Click(S); });
    item(mkMergeBookmarkFile, "mkMergeBookmarkFile", "Merge Bookmark with..",
         [this](TObject* S) { mkMergeBookmarkFileClick(S); });
    CreateSimpleMenuItem(this, PopBookmarkFile->GetItems(), "-", -1, nullptr);
    item(mkDeleteBookmarkfile, "mkDeleteBookmarkfile", "Delete Current Bookmark file",
         [this](TObject* S) { mkDeleteBookmarkfileClick(S); });

    dlgSaveBookmarkFile = new TSaveDialog(this);
    dlgSaveBookmarkFile->SetName("dlgSaveBookmarkFile");
    dlgSaveBookmarkFile->SetTitle("Please choose a filename for your Bookmark File");
    dlgSaveBookmarkFile->SetFilter("Bookmark File (*.bkmk)|*.bkmk|Bookmark File (*.bmk)|*.bmk");
    dlgSaveBookmarkFile->SetDefaultExt("bkmk");
    dlgOpenBookmarkFile = new TOpenDialog(this);
    dlgOpenBookmarkFile->SetName("dlgOpenBookmarkFile");
    dlgOpenBookmarkFile->SetTitle("Please browse for your Bookmark File");
    dlgOpenBookmarkFile->SetFilter(
        "Bookmark File (*.bkmk,*.bmk)|*.bkmk;*.bmk|WinAmp PlayList ( *.m3u )|*.m3u|Playlist File (*.ppl)|*.ppl");

    // The commands.
    auto bind = [this](TAction* Action, void (TfrmMain::*Handler)(TObject*)) {
        // The member pointer is captured by value, so each action calls the handler it was bound
        // with.
        Action->OnExecute = [this, Handler](TObject* Sender) { (this->*Handler)(Sender); };
    };
    bind(actBookmark, &TfrmMain::actBookmarkExecute);
    bind(actRemoveBookmark, &TfrmMain::actRemoveBookmarkExecute);
    bind(actBookmarkUp, &TfrmMain::actBookmarkUpExecute);
    // Down shares the Up handler, and actBookmarkUpExecute picks the direction by comparing Sender
    // with actBookmarkUp.
    bind(actBookmarkDown, &TfrmMain::actBookmarkUpExecute);
    bind(actNewBookmarkFile, &TfrmMain::actNewBookmarkFileExecute);
    // A submenu's own item: the menu opens, nothing runs.
    actBookmarkFunctions->OnExecute = [](TObject*) {};
    // Assigning an action takes over the button's caption, so each short caption is set again
    // after its action.
    btnremovebkmk->SetAction(actRemoveBookmark);
    btnremovebkmk->SetCaption("Remove");
    bkmkup->SetAction(actBookmarkUp);
    bkmkup->SetCaption("Up");
    bkmkdown->SetAction(actBookmarkDown);
    bkmkdown->SetCaption("Down");
}

void TfrmMain::FixPanelWidths() {
    // Runs only in Mode 4 and only once the controls exist, since GrpBookmarkFile is null until
    // BuildBookmarkControls.
    if (Mode != 4 || !GrpBookmarkFile) return;
    // Every width and left below comes from the widths of the two group boxes, through
    // BookmarkPanelLayout.
    const TBookmarkPanelLayout l = BookmarkPanelLayout(GrpBookmarkFile->GetWidth(), GroupBox2->GetWidth());
    cmbBookmarkFile->SetWidth(l.BookmarkFileWidth);
    btnupdatebkmk->SetWidth(l.UpdateWidth);
    btnupdatebkmk->SetLeft(l.UpdateLeft);
    btnremovebkmk->SetWidth(l.RemoveWidth);
    btnremovebkmk->SetLeft(l.RemoveLeft);
    btnclearall->SetWidth(l.ClearAllWidth);
    btnclearall->SetLeft(l.ClearAllLeft);
    // Up and Down get the same width and left, so they stay stacked in one column.
    for (TButton* b : {bkmkup, bkmkdown}) {
        b->SetWidth(l.UpDownWidth);
        b->SetLeft(l.UpDownLeft);
    }
}

void TfrmMain::cmbBookmarkFileDrawItem(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState State) {
    TCanvas* canvas = cmbBookmarkFile->GetCanvas();
    // The rectangle is filled before the index check, so an out-of-range index still draws a blank
    // row rather than leftover text.
    canvas->FillRect(Rect);
    if (Index < 0 || Index >= cmbBookmarkFile->GetItems()->GetCount()) return;
    canvas->TextOut(Rect.Left, Rect.Top, BookmarkItemDisplayText(cmbBookmarkFile->GetItems()->Get(Index), DataFolder));
}

// ---------------------------------------------------------------------------------------------
// The changed state and the current list

void TfrmMain::SetBookmarkFileChanged(bool Changed) {
    // ChangedBookmarkList names at most one list: the current one when Changed is true, or empty
    // when nothing is unsaved.
    const std::string current = GetCurrentBookmarkListFilename();
    ChangedBookmarkList = Changed ? current : std::string();
    // The default list is written as it changes (a named one waits for its question); what its
    // file holds from this copy is the base of its next write.
    if (current != DefaultBookmarkList(DataFolder)) return;
    // Marking the default list changed schedules its write. Clearing it takes a snapshot of the
    // lines dmTempDB holds, but only if dmTempDB exists.
    if (Changed)
        KeptListChanged(TKeptList::DefaultBookmarks);
    else if (dmTempDB)
        DefaultBookmarksAsRead = dmTempDB->BookmarkFileLines();
}

std::string TfrmMain::GetCurrentBookmarkListFilename() {
    // This default item is used when nothing is selected, when the index is out of range, or when
    // reading the box throws.
    std::string item = kDefaultBookmarkItem;
    try {
        const Integer index = cmbBookmarkFile->GetItemIndex();
        if (index >= 0 && index < cmbBookmarkFile->GetItems()->GetCount())
            item = cmbBookmarkFile->GetItems()->Get(index);
    } catch (...) {}
    // The item always goes through BookmarkListFileOfItem, so results can be compared with
    // ChangedBookmarkList and DefaultBookmarkList.
    return BookmarkListFileOfItem(item, DataFolder);
}

void TfrmMain::AddtoBookmarkListAndPosition(const std::string& File) {
    // An empty name leaves the box as it is.
    if (File.empty()) return;
    // Suppression keeps the rebuild and the index change from running cmbBookmarkFileChange.
    TSuppress suppress(SuppressChangeEvents);
    std::vector<std::string> items = ItemsOf(cmbBookmarkFile);
    PutBookmarkListFirst(items, File);
    if (items != ItemsOf(cmbBookmarkFile)) KeptListChanged(TKeptList::BookmarkFiles);
    SetItems(cmbBookmarkFile, items);
    // The list just placed first is selected, which keeps the list in force first in the box.
    cmbBookmarkFile->SetItemIndex(0);
}

bool TfrmMain::BookmarkListsFollowPath(const std::string& OldPath, const std::string& NewPath, bool Folder) {
    std::vector<std::string> items = ItemsOf(cmbBookmarkFile);
    bool boxChanged = false;
    // The call stands left of the ||, so every item is moved even after an earlier one has
    // changed.
    for (std::string& item : items) boxChanged = MovePathWithFolder(item, OldPath, NewPath) || boxChanged;
    if (boxChanged) {
        TSuppress suppress(SuppressChangeEvents);
        // Renaming does not reorder the items, so the old index still selects the same list.
        const Integer index = cmbBookmarkFile->GetItemIndex();
        SetItems(cmbBookmarkFile, items);
        cmbBookmarkFile->SetItemIndex(index);
        KeptListChanged(TKeptList::BookmarkFiles);
    }
    // The unsaved-changes name follows the move too, so a renamed changed list is still recognised
    // as changed.
    MovePathWithFolder(ChangedBookmarkList, OldPath, NewPath);
    // The default list plus each item's file, leaving out the unsaved new list. Sorting and unique
    // mean a file named twice, for example by an item that maps to the default list, is rewritten
    // once.
    std::vector<std::string> files{DefaultBookmarkList(DataFolder)};
    for (const std::string& item : items)
        if (item != kNewBookmarkItem) files.push_back(BookmarkListFileOfItem(item, DataFolder));
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    for (const std::string& file : files) {
        int error = 0;
        // A failure fills error, which WriteFailureCause turns into the message's cause. Each
        // failing file gets its own warning.
        if (TdmTempDB::MovePathInBookmarkFile(file, OldPath, NewPath, error)) continue;
        // A move whose bookmarks did not follow is completed at the next start.
        KeepMoveJournal();
        const std::string cause = WriteFailureCause(file, error);
        MessageDlg("An error was encountered changing the bookmark file, " + file + ", to the new name of the " +
                       (Folder ? "folder, " : "file, ") + NewPath + "!" +
                       (cause.empty() ? std::string() : "  " + cause),
                   mtWarning, {mbOK}, 0);
    }
    // Only a change to the box's items counts toward the result; failed bookmark-file rewrites do
    // not change it.
    return boxChanged;
}

void TfrmMain::NoteMissingBookmark(const TFileRecord& Rec, int Error) {
    // Only in Mode 4, for a record with a key, and only when the error is none, ENOENT or ENOTDIR.
    // Any other error does not mark the bookmark as missing.
    if (Mode != 4 || Rec.KeyID < 0 || (Error != 0 && Error != ENOENT && Error != ENOTDIR)) return;
    // Names the user chose to keep, and paths on removable drives, are never offered for removal.
    if (State.MissingBookmarksKept.count(Rec.FullName) ||
        (dlgOpenDirectory && dlgOpenDirectory->IsRemovableDrive(Rec.FullName, false)))
        return;
    // Only the latest missing bookmark is held, so a later one replaces an earlier one still
    // pending.
    State.MissingBookmark = Rec.FullName;
    State.MissingBookmarkKey = Rec.KeyID;
}

bool TfrmMain::MissingBookmarkDue() {
    // The offer waits until a bookmark is pending, no dialog of this window is open, and no modal
    // form is showing.
    return !State.MissingBookmark.empty() && State.NoDialogOpen && Application->ModalLevel() == 0;
}

void TfrmMain::OfferToRemoveMissingBookmark() {
    // The pending name is cleared before any check, so each noted bookmark is offered at most
    // once, even when the offer stops early.
    const std::string name = std::exchange(State.MissingBookmark, std::string());
    const Integer key = State.MissingBookmarkKey;
    // Only while that bookmark is still the one shown, and its file still gone.
    if (Mode != 4 || CurrentFile.FullName != name || CurrentFile.KeyID != key || FileExists(name)) return;
    if (MessageDlg("The file, " + name +
                       ", of this bookmark is no longer there.  Do you want to remove the bookmark from your list?",
                   mtConfirmation, {mbYes, mbNo}, 0) != mrYes) {
        // Answering No puts the name in MissingBookmarksKept, which NoteMissingBookmark checks
        // before noting it again.
        State.MissingBookmarksKept.insert(name);
        return;
    }
    // The removal sits between BeginDialogDisplay and EndDialogDisplay. A failed removal is
    // reported, and the bookmark stays.
    BeginDialogDisplay(false, true, false);
    try {
        dmTempDB->RemoveBookmark(key);
    } catch (...) {
        MessageDlg(RemoveBookmarkErrorText(name), mtWarning, {mbOK}, 0);
    }
    EndDialogDisplay(true, false, true, true, false);
}

bool TfrmMain::LoadBookmarkFile(const std::string& FileName) {
    // Asked before the box changes, so that Cancel leaves it as it was.
    if (!ShownBookmarkMayLeave()) return false;
    AddtoBookmarkListAndPosition(FileName);
    cmbBookmarkFileChange(this);
    return true;
}

bool TfrmMain::PromptToSaveBookmarkFileChanges() {
    // Returns false only when a wanted save did not happen; callers stop on false. Declining the
    // save clears the changed state and returns true.
    if (ChangedBookmarkList.empty()) return true;
    // The default list is written as it changes: one whose write is still to come goes now, and
    // only one that cannot be written is asked about.
    if (ChangedBookmarkList == DefaultBookmarkList(DataFolder) && SaveDefaultBookmarkList()) return true;
    // Nothing is unsaved where the list's file holds what a save would write: the renames and
    // moves of its files write the lists that name them.
    if (ChangedBookmarkList != kNewBookmarkItem &&
        dmTempDB->BookmarkFileHolds(BookmarkListFileOfItem(ChangedBookmarkList, DataFolder))) {
        SetBookmarkFileChanged(false);
        return true;
    }
    // When ConfirmBookmarkSaves is off, nothing is asked and the changed list is saved.
    if (Settings.ConfirmBookmarkSaves &&
        MessageDlg("Your Bookmark file, " + ChangedBookmarkList + " has changed.  Do you want to save it?",
                   mtConfirmation, {mbYes, mbNo}, 0) != mrYes) {
        SetBookmarkFileChanged(false);
        return true;
    }
    // The unsaved new list has no file, so it can only be saved under a chosen name.
    if (ChangedBookmarkList == kNewBookmarkItem) return SaveBookmarkFileAs(ChangedBookmarkList);
    return SaveBookmarkfile(ChangedBookmarkList);
}

bool TfrmMain::ShownBookmarkMayLeave() {
    // Outside Mode 4 the shown file is not a bookmark, so nothing is asked.
    return Mode != 4 || prompttosavecurrentfile();
}

bool TfrmMain::SaveBookmarkfile(const std::string& File) {
    // The new list has no file to write, so saving it goes through Save As.
    if (File == kNewBookmarkItem) {
        SaveBookmarkFileAs(File);
        return false;
    }
    // A failed write returns false and leaves the changed state set, so the next prompt asks
    // again.
    if (!dmTempDB->SaveBookmarkFile(BookmarkListFileOfItem(File, DataFolder))) return false;
    SetBookmarkFileChanged(false);
    return true;
}

bool TfrmMain::SaveBookmarkFileAs(const std::string& File) {
    std::string proposed = BookmarkListFileOfItem(File, DataFolder);
    // For the new list, the proposal is a name UniqueFileName derives from BookmarkFile.bkmk in
    // DataFolder.
    if (File == kNewBookmarkItem) proposed = UniqueFileName(DataFolder + "BookmarkFile.bkmk");
    dlgSaveBookmarkFile->SetInitialDir(ExtractFilePath(proposed));
    dlgSaveBookmarkFile->SetFileName(proposed);
    if (!dlgSaveBookmarkFile->Execute()) return false;
    // A list written over another one passes the overwrite protocol, the current list its
    // source.
    std::string answer;
    dlgOpenDirectory->CheckConfirmOverwrite(GetCurrentBookmarkListFilename(), dlgSaveBookmarkFile->GetFileName(), true,
                                            answer);
    // An answer that is empty or "1" ends the save with nothing written. Any other answer is the
    // file that is put first in the box and written.
    if (answer.empty() || answer == "1") return false;
    AddtoBookmarkListAndPosition(answer);
    return SaveBookmarkfile(answer);
}

// ---------------------------------------------------------------------------------------------
// Switching lists

void TfrmMain::cmbBookmarkFileChange(TObject* Sender) {
    // Ignored while the box is changed in code, and before start-up is complete.
    if (SuppressChangeEvents || StartupIncomplete) return;
    const std::string chosen = GetCurrentBookmarkListFilename();
    // Choosing the list that already holds the unsaved changes, or the new-list item, does nothing
    // here.
    if (chosen == ChangedBookmarkList || chosen == kNewBookmarkItem) return;
    ActivateSlideshow(0);
    // The shown file first: Cancel keeps the list in force, which stands first in the box.
    if (!ShownBookmarkMayLeave()) {
        TSuppress suppress(SuppressChangeEvents);
        // Index 0 is the list still in force, because the box keeps it first; an empty box gets
        // -1.
        cmbBookmarkFile->SetItemIndex(cmbBookmarkFile->GetItems()->GetCount() > 0 ? 0 : -1);
        return;
    }
    if (!PromptToSaveBookmarkFileChanges()) {
        // When saving fails or is refused, the changed list is put back first and selected, so the
        // box matches the list still loaded.
        AddtoBookmarkListAndPosition(ChangedBookmarkList);
        return;
    }
    {
        TSuppress suppress(SuppressChangeEvents);
        std::vector<std::string> items = ItemsOf(cmbBookmarkFile);
        const Integer index = cmbBookmarkFile->GetItemIndex();
        const std::string item = index >= 0 && index < Integer(items.size()) ? items[index] : std::string();
        // The new-list item drops out once a real list is chosen, and the chosen item moves to the
        // front.
        std::erase_if(items, [](const std::string& I) { return I == kNewBookmarkItem; });
        if (!item.empty()) {
            items.erase(std::find(items.begin(), items.end(), item));
            items.insert(items.begin(), item);
        }
        if (items != ItemsOf(cmbBookmarkFile)) KeptListChanged(TKeptList::BookmarkFiles);
        SetItems(cmbBookmarkFile, items);
        cmbBookmarkFile->SetItemIndex(items.empty() ? -1 : 0);
    }
    // The false argument replaces the list's rows; the merge passes true instead.
    dmTempDB->LoadBookmarkFile(GetCurrentBookmarkListFilename(), false);
    SetBookmarkFileChanged(false);
    // The first row is loaded when the new list has rows. An empty list clears the shown file.
    if (GridControl->HasItems()) {
        GridControl->GotoFirstForced();
        DoLoadFile();
    } else {
        clearcurrentfile();
    }
    doselectstatus();
    if (Mode == 4) SetModeCaption();
}

// ---------------------------------------------------------------------------------------------
// The list-file popup

void TfrmMain::btnBookmarkfileClick(TObject* Sender) {
    // The popup opens just below the button's top-left corner, at client point (5, 20) turned into
    // screen coordinates.
    const TPoint at = btnBookmarkfile->ClientToScreen(TPoint{5, 20});
    PopBookmarkFile->Popup(at.X, at.Y);
}

void TfrmMain::PopBookmarkFilePopup(TObject* Sender) {
    const std::string current = GetCurrentBookmarkListFilename();
    // The default list and the unsaved new list cannot be deleted; mkDeleteBookmarkfileClick makes
    // the same check.
    mkDeleteBookmarkfile->SetEnabled(current != DefaultBookmarkList(DataFolder) && current != kNewBookmarkItem);
}

void TfrmMain::mkSaveBookmarkfileClick(TObject* Sender) {
    SaveBookmarkfile(GetCurrentBookmarkListFilename());
}

void TfrmMain::mkSaveBookmarkFileAsClick(TObject* Sender) {
    SaveBookmarkFileAs(GetCurrentBookmarkListFilename());
}

void TfrmMain::actNewBookmarkFileExecute(TObject* Sender) {
    // The shown file goes with the list: a changed one is offered for saving first, before the
    // list's own question, so that Cancel leaves the list's changed state as it was.
    if (!ShownBookmarkMayLeave() || !PromptToSaveBookmarkFileChanges()) return;
    // The new-list item goes first in the box, and memMode4 is reopened, the same step Clear All
    // uses.
    AddtoBookmarkListAndPosition(kNewBookmarkItem);
    dmTempDB->ReopenTable(dmTempDB->memMode4);
    // A fresh list starts with nothing unsaved.
    SetBookmarkFileChanged(false);
    // The grid and the shown file are reset only when the bookmarks are on screen.
    if (Mode == 4) {
        GridControl->Refresh();
        clearcurrentfile();
        doselectstatus();
        SetModeCaption();
    }
}

void TfrmMain::OpenBookmarkFile1Click(TObject* Sender) {
    // Both questions come before the open dialog, so cancelling the dialog still leaves a wanted
    // save done.
    if (!ShownBookmarkMayLeave() || !PromptToSaveBookmarkFileChanges()) return;
    if (dlgOpenBookmarkFile->Execute()) LoadBookmarkFile(dlgOpenBookmarkFile->GetFileName());
}

void TfrmMain::mkMergeBookmarkFileClick(TObject* Sender) {
    // The merged list loads the current row again.
    if (!ShownBookmarkMayLeave() || !dlgOpenBookmarkFile->Execute()) return;
    // The list is marked changed only when the merge load succeeds.
    if (dmTempDB->LoadBookmarkFile(dlgOpenBookmarkFile->GetFileName(), true)) SetBookmarkFileChanged(true);
}

void TfrmMain::mkDeleteBookmarkfileClick(TObject* Sender) {
    const std::string current = GetCurrentBookmarkListFilename();
    // This repeats the popup's enable check, so a call from elsewhere cannot delete the default or
    // the new list.
    if (current == DefaultBookmarkList(DataFolder) || current == kNewBookmarkItem) return;
    // Asked before the list goes, so that a refusal leaves everything as it was.
    if (!ShownBookmarkMayLeave()) return;
    {
        TSuppress suppress(SuppressChangeEvents);
        std::vector<std::string> items = ItemsOf(cmbBookmarkFile);
        const Integer index = cmbBookmarkFile->GetItemIndex();
        // The selected entry leaves the box, and nothing is selected while its file is deleted.
        if (index >= 0 && index < Integer(items.size())) items.erase(items.begin() + index);
        SetItems(cmbBookmarkFile, items);
        cmbBookmarkFile->SetItemIndex(-1);
        KeptListChanged(TKeptList::BookmarkFiles);
    }
    // A list whose file cannot be deleted leaves the box only.
    if (!DeleteListFile(current)) return;
    // Its changes go with it.
    SetBookmarkFileChanged(false);
    // With lists left, the first one is selected under suppression and then loaded by calling the
    // change handler directly. With none left, a new list starts.
    if (cmbBookmarkFile->GetItems()->GetCount() > 0) {
        {
            TSuppress suppress(SuppressChangeEvents);
            cmbBookmarkFile->SetItemIndex(0);
        }
        cmbBookmarkFileChange(this);
    } else {
        actNewBookmarkFileExecute(this);
    }
}

// ---------------------------------------------------------------------------------------------
// The bookmark commands

void TfrmMain::actBookmarkExecute(TObject* Sender) {
    // n is the number of selected rows; checkhasselection handles the case where there are none.
    const Integer n = GridControl->PrepareSelectedList();
    if (!checkhasselection(n > 0)) return;
    TScreenCursor wait(crHourGlass);
    try {
        // One selected row, or full screen, bookmarks the current file. Otherwise each selected
        // record is added in order, stopping at the first add that fails.
        if (n < 2 || FullScreen) {
            dmTempDB->AddBookmark(CurrentFile, -1);
        } else {
            for (Integer i = 0; i < n; ++i) {
                TFileRecord rec;
                GridControl->GetListFileRecord(i, rec);
                if (!dmTempDB->AddBookmark(rec, -1)) break;
            }
        }
    } catch (...) {}
    // The grid is refreshed and the beep played even when an add throws, since the catch above
    // swallows every exception.
    GridControl->Refresh();
    Performbeep(false);
}

void TfrmMain::actRemoveBookmarkExecute(TObject* Sender) {
    BeginDialogDisplay(false, true, false);
    {
        TScreenCursor wait(crHourGlass);
        try {
            const Integer n = GridControl->PrepareSelectedList();
            // All keys and names are read before the first removal, so the removals work from the
            // selection as it stood.
            std::vector<std::pair<Integer, std::string>> keys;
            for (Integer i = 0; i < n; ++i) {
                TFileRecord rec;
                GridControl->GetListFileRecord(i, rec);
                keys.push_back({GridControl->GetNodeKeyID(GridControl->GetListNode(i)), rec.FullName});
            }
            for (const auto& key : keys) {
                try {
                    // A false result stops the loop. A thrown failure asks OK or Cancel, where OK
                    // goes on to the next bookmark.
                    if (!dmTempDB->RemoveBookmark(key.first)) break;
                } catch (...) {
                    if (MessageDlg(RemoveBookmarkErrorText(key.second), mtWarning, mbOKCancel, 0) == mrCancel) break;
                }
            }
        } catch (...) {}
        Performbeep(false);
    }
    // Each EndDialogDisplay here matches the BeginDialogDisplay at the start, whatever the loop
    // did.
    EndDialogDisplay(true, false, true, true, false);
}

void TfrmMain::actBookmarkUpExecute(TObject* Sender) {
    const bool sorted = FileGrid->GetSortedDBColumn() != nullptr;
    const bool grouped = FileGrid->GetGroupColumnCount() > 0;
    // Reordering needs the native display: no sorted column, no grouping and filter index 1.
    // Whether the user switches or not, the handler returns without moving, so the button must be
    // pressed again.
    if (sorted || grouped || FilterBox->GetItemIndex() != 1) {
        if (MessageDlg(
                "Your bookmarks are currently sorted or grouped.  If you want to reorder your bookmarks you will "
                "have to switch to the native display of this bookmark list.  Do you want to do this now?",
                mtConfirmation, {mbYes, mbNo}, 0) == mrYes) {
            GridControl->ClearGridGrouping();
            FileGridPresenter->mkClearSortClick(this);
            FilterBox->SetItemIndex(1);
            SetCurrentFilter(true);
        }
        return;
    }
    if (!checkhasselection(true)) return;
    // The bookmark moves up when Sender is actBookmarkUp, and down otherwise.
    dmTempDB->MoveBookmark(Sender == actBookmarkUp);
    doselectstatus();
}

void TfrmMain::btnupdatebkmkClick(TObject* Sender) {
    // The current row is loaded again after the purge.
    if (!ShownBookmarkMayLeave()) return;
    dmTempDB->PurgeMissingBookmarks();
    // The current row is loaded again once missing bookmarks are purged.
    DoLoadFile();
    doselectstatus();
}

void TfrmMain::btnclearallClick(TObject* Sender) {
    // Lists with no more than kClearAllUnasked stored records are cleared without a question.
    if (dmTempDB->memMode4->GetStoredRecordCount() > kClearAllUnasked &&
        MessageDlg("Are you sure you want to clear all the items in your bookmark list?", mtConfirmation, mbOKCancel,
                   0) == mrCancel)
        return;
    // The shown file is asked about only after the clear is confirmed.
    if (!ShownBookmarkMayLeave()) return;
    // The list is marked changed before its rows go, so the empty list counts as unsaved.
    SetBookmarkFileChanged(true);
    dmTempDB->ReopenTable(dmTempDB->memMode4);
    if (Mode == 4) {
        GridControl->Refresh();
        clearcurrentfile();
    }
    doselectstatus();
}

void TfrmMain::actAddAllToBookmarksExecute(TObject* Sender) {
    // Without the SecondaryWindowFile hook, nothing is added.
    if (!SecondaryWindowFile) return;
    for (int i = 0; i < Screen->GetCustomFormCount(); ++i) {
        TFileRecord rec;
        // Only forms for which the hook yields a record get a bookmark, and each one marks the
        // list changed.
        if (!SecondaryWindowFile(Screen->GetCustomForm(i), rec)) continue;
        dmTempDB->AddBookmark(rec, -1);
        SetBookmarkFileChanged(true);
    }
}

void TfrmMain::DoBookmarksStrings(TStrings* Files, Integer TargetKeyID) {
    ResetDialogAllStates();
    // The confirmation is asked only when ConfirmDragDrop is on and the drag came from outside
    // this window.
    if (Settings.ConfirmDragDrop && !State.DragFromInside &&
        MessageDlg("Are you sure you want to create bookmarks for" + GetPLuralText(Files) + "?", mtConfirmation,
                   mbOKCancel, 0) == mrCancel)
        return;
    // The inside-drag flag is cleared once it has been used, so the next drop is judged afresh.
    State.DragFromInside = false;
    for (int i = 0; i < Files->GetCount(); ++i) {
        const std::string path = Files->Get(i);
        // Directories are skipped with a message, and Cancel on that message stops the remaining
        // files.
        if (DirectoryExists(path)) {
            if (DisplayMessageDlg(
                    "Directories cannot be dropped in Bookmarks mode.  If you want to create bookmarks for "
                    "files in this directory then open it and drag the files it contains into the "
                    "Bookmarks box.",
                    mtInformation, mbOKCancel, mrOk) == mrCancel)
                break;
            continue;
        }
        // The list is marked changed before the add, so it counts as changed even when this add
        // fails.
        SetBookmarkFileChanged(true);
        TFileRecord rec;
        FilenameToFileRecord(path, false, rec);
        // Every file goes in at TargetKeyID, and the first failed add stops the rest.
        if (!dmTempDB->AddBookmark(rec, TargetKeyID)) break;
    }
    GridControl->Refresh();
}

// ---------------------------------------------------------------------------------------------
// Deleting a list file

bool TfrmMain::DeleteListFile(const std::string& FileName) {
    // Deletion goes through dlgOpenDirectory's dodeletefile, and its result says whether the file
    // went.
    return dlgOpenDirectory->dodeletefile(FileName, 0, false, false, true);
}
