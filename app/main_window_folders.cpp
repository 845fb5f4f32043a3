// The favourite and recent destination folders: the "Quick Move/Copy" tool window's tree, the
// folder page's "Go to.." and "Add Dir" buttons, and their list files "favdir.txt", "dirs.lst"
// and "recent.lst" in the data folder.

#include <algorithm>
#include <vector>

#include "app/folder_list_rules.h"
#include "app/main_window.h"
#include "app/menu_building.h"
#include "catalogue/list_files.h"
#include "components/shell_tree.h"
#include "components/toolbar.h"
#include "dialogs/open_directory.h"
#include "framework/comctrls.h"
#include "framework/dialog_service.h"
#include "framework/file_utils.h"
#include "framework/menus.h"
#include "framework/std_controls.h"
#include "framework/tree_view.h"

namespace {

// Roots are found again by their caption alone (QuickMoveRoot compares node text), so these
// strings are both what the user sees and the keys every root lookup uses.
const char kFavouritesRoot[] = "Favourite Directories";
const char kRecentRoot[] = "Recent Directories";
// This root has no children; GetDirectoryFromNode returns this caption for it only when asked
// WithBrowse, and trvQuickMoveDblClick turns it into an empty folder.
const char kBrowse[] = "Browse..";

// A folder as a menu caption: an ampersand in it is shown, not taken for an accelerator.
std::string FolderCaption(const std::string& Folder) {
    // Each ampersand is doubled, e.g. "D:\A&B" becomes "D:\A&&B"; the menu item's hint keeps the
    // unescaped folder, and that hint is what the click passes on.
    std::string caption;
    for (char c : Folder) {
        caption += c;
        if (c == '&') caption += '&';
    }
    return caption;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The controls

void TfrmMain::BuildFolderListControls() {
    // The quick-move tree with the move and copy choice below it, in the tool window.
    pnlQuickMove = new TPanel(this);
    // The panel fills the tool window's client area; the tree and the Move/Copy strip are parented
    // to it.
    pnlQuickMove->SetName("pnlQuickMove");
    pnlQuickMove->SetCaption("");
    pnlQuickMove->SetBevelOuter(bvNone);
    pnlQuickMove->SetParent(tbrquickmove);
    pnlQuickMove->SetAlign(alClient);

    auto* choice = new TPanel(this);
    choice->SetName("pnlQuickMoveChoice");
    choice->SetCaption("");
    choice->SetBevelOuter(bvNone);
    choice->SetParent(pnlQuickMove);
    // The strip is 24 high, so radio buttons at top 4 with height 17 fit inside it.
    choice->SetHeight(24);
    choice->SetAlign(alBottom);
    rdbMove = new TRadioButton(this);
    rdbMove->SetName("rdbMove");
    rdbMove->SetCaption("Move");
    rdbMove->SetParent(choice);
    rdbMove->SetBounds(8, 4, 70, 17);
    rdbCopy = new TRadioButton(this);
    rdbCopy->SetName("rdbCopy");
    rdbCopy->SetCaption("Copy");
    rdbCopy->SetParent(choice);
    rdbCopy->SetBounds(90, 4, 70, 17);
    // Move starts checked; the popup caption and the double-click read rdbMove each time they run,
    // so no handler is needed on the radio buttons.
    rdbMove->SetChecked(true);

    popQuickMove = new TPopupMenu(this);
    popQuickMove->SetName("popQuickMove");
    // Run before each showing, it enables the items only for a folder node and sets the Move or
    // Copy wording.
    popQuickMove->OnPopup = [this](TObject* Sender) { popQuickMovePopup(Sender); };
    // This item shares the double-click handler, so it acts on the selected node just as a
    // double-click does.
    mkSelectDirectory = CreateSimpleMenuItem(this, popQuickMove->GetItems(), "Move Files to this Directory", -1,
                                             [this](TObject* Sender) { trvQuickMoveDblClick(Sender); });
    mkSelectDirectory->SetName("mkSelectDirectory");
    mkRemoveDirectory = CreateSimpleMenuItem(this, popQuickMove->GetItems(), "Remove Directory from List", -1,
                                             [this](TObject* Sender) { mkRemoveDirectoryClick(Sender); });
    mkRemoveDirectory->SetName("mkRemoveDirectory");

    trvQuickMove = new TTreeView(this);
    trvQuickMove->SetName("trvQuickMove");
    trvQuickMove->SetParent(pnlQuickMove);
    trvQuickMove->SetAlign(alClient);
    // Node captions are folder paths read back as destinations, so in-place editing is turned off.
    trvQuickMove->SetReadOnly(true);
    // The tree keeps children ordered by text; this is why FolderListsFollowFolder collects its
    // nodes before renaming any.
    trvQuickMove->SetSortType(stText);
    trvQuickMove->SetPopupMenu(popQuickMove);
    // Each press records the folder under the pointer in dlgOpenDirectory, before the popup or the
    // double-click reads it through GetClickedDirectory.
    trvQuickMove->OnMouseDown = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
        trvQuickMoveMouseDown(Sender, Button, Shift, X, Y);
    };
    trvQuickMove->OnDblClick = [this](TObject* Sender) { trvQuickMoveDblClick(Sender); };
    tbrquickmove->SetClientAreaWidth(220);
    tbrquickmove->SetClientAreaHeight(240);

    // The folder page's buttons, under the folder tree. They carry the help cursor until
    // warning 3 has been seen.
    pnlFavouriteButtons = new TPanel(this);
    pnlFavouriteButtons->SetName("pnlFavouriteButtons");
    pnlFavouriteButtons->SetCaption("");
    pnlFavouriteButtons->SetBevelOuter(bvNone);
    pnlFavouriteButtons->SetParent(tabFolders);
    pnlFavouriteButtons->SetHeight(30);
    pnlFavouriteButtons->SetAlign(alBottom);
    // Creates one folder-page button through the reference it is given, so the member pointer is
    // set before the click lambda can run.
    auto button = [&](TButton*& B, const char* Name, const char* Caption, const char* Hint, Integer Left,
                      void (TfrmMain::*Click)(TObject*)) {
        B = new TButton(this);
        B->SetName(Name);
        B->SetCaption(Caption);
        B->SetHint(Hint);
        B->SetShowHint(true);
        B->SetParent(pnlFavouriteButtons);
        B->SetBounds(Left, 3, 80, 24);
        // The help cursor is the flag that FavouriteButtonHelp and FavouriteButtonMouseMove test;
        // once it is crDefault, clicks go straight to the handler.
        B->SetCursor(crHelp);
        // The member function pointer is captured by value; when FavouriteButtonHelp returns
        // false, the click only showed the warning and the handler does not run.
        B->OnClick = [this, Click](TObject* Sender) {
            if (FavouriteButtonHelp(static_cast<TButton*>(Sender))) (this->*Click)(Sender);
        };
        // Moving over a button can drop its help cursor once the warning is no longer due.
        B->OnMouseMove = [this](TObject* Sender, TShiftState, Integer, Integer) {
            FavouriteButtonMouseMove(static_cast<TButton*>(Sender));
        };
    };
    // Lefts of 4 and 88 with width 80 leave a 4 pixel gap between the two buttons.
    button(btnShowFavDir, "btnShowFavDir", "Go to..", "Go to a favourite or recent directory", 4,
           &TfrmMain::btnShowFavDirClick);
    button(btnAddFavDir, "btnAddFavDir", "Add Dir", "Add this directory to your favourites", 88,
           &TfrmMain::btnAddFavDirClick);
    popfavdir = new TPopupMenu(this);
    popfavdir->SetName("popfavdir");
    // The popup's items are rebuilt each time it opens, from the tree and RecentDirectories as
    // they are then.
    popfavdir->OnPopup = [this](TObject* Sender) { popfavdirPopup(Sender); };
}

// Scans top-level nodes only and returns the first whose text matches, or nullptr; every caller
// has to handle the null case, e.g. after the tree was cleared.
TTreeNode* TfrmMain::QuickMoveRoot(const std::string& Text) {
    for (TTreeNode* node = trvQuickMove->GetItems()->GetFirstNode(); node; node = node->getNextSibling())
        if (node->GetText() == Text) return node;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The lists and their files

void TfrmMain::ReloadFavouriteAndRecentDirectories() {
    TTreeNodes* nodes = trvQuickMove->GetItems();
    // BeginUpdate is matched by EndUpdate on both paths; the catch ends the update before
    // rethrowing.
    nodes->BeginUpdate();
    try {
        nodes->Clear();
        TTreeNode* favourites = nodes->Add(nullptr, kFavouritesRoot);
        std::vector<std::string> lines;
        // The snapshot is cleared even when the read fails, so a missing file leaves both the tree
        // branch and FavouritesAsRead empty.
        FavouritesAsRead.clear();
        if (ReadListFile(GetFolder(4) + "favdir.txt", lines))
            for (const std::string& folder : lines) {
                // Favourite lines go in unfiltered, unlike the recent ones below, and
                // FavouritesAsRead records them as read for the merge in SaveFavouriteDirs.
                nodes->AddChild(favourites, folder);
                FavouritesAsRead.push_back(folder);
            }
        TTreeNode* recent = nodes->Add(nullptr, kRecentRoot);
        RecentDirectories.clear();
        // Recent lines are filtered: empty lines are skipped, a repeat is kept once at its first
        // position, and the list stops at kMaxRecentDestinations, e.g. "A", "", "B", "A" gives A,
        // B.
        if (ReadListFile(GetFolder(4) + "dirs.lst", lines))
            for (const std::string& folder : lines)
                if (!folder.empty() && RecentDirectories.size() < kMaxRecentDestinations &&
                    std::find(RecentDirectories.begin(), RecentDirectories.end(), folder) == RecentDirectories.end())
                    RecentDirectories.push_back(folder);
        // The snapshot is taken after filtering, so SaveRecentDirectories merges against the
        // cleaned list rather than the raw file.
        RecentDirectoriesAsRead = RecentDirectories;
        for (const std::string& folder : RecentDirectories) nodes->AddChild(recent, folder);
        trvQuickMove->AlphaSort(true);
        // The Browse root is added after the sort call, as a third top-level node.
        nodes->Add(nullptr, kBrowse);
    } catch (...) {
        nodes->EndUpdate();
        throw;
    }
    nodes->EndUpdate();
}

bool TfrmMain::FolderListsFollowFolder(const std::string& OldFolder, const std::string& NewFolder) {
    // The result is true when any favourite or recent path was rewritten; moving
    // LastRecentDestination does not count toward it.
    bool changed = false;
    // The tree sorts a renamed node into its place: every favourite is taken before any is renamed.
    std::vector<TTreeNode*> favourites;
    if (TTreeNode* root = QuickMoveRoot(kFavouritesRoot))
        for (TTreeNode* child = root->GetFirstChild(); child; child = child->getNextSibling())
            favourites.push_back(child);
    for (TTreeNode* child : favourites) {
        std::string folder = child->GetText();
        // MovePathWithFolder rewrites folder in place and returns whether it did; unaffected
        // favourites are left untouched.
        if (!MovePathWithFolder(folder, OldFolder, NewFolder)) continue;
        child->SetText(folder);
        changed = true;
    }
    // A recent folder that now reads as another one there is kept once, in the place of the first.
    std::vector<std::string> recent;
    for (std::string folder : RecentDirectories) {
        // The call stands before the "||" so it runs for every folder even once changed is already
        // true.
        changed = MovePathWithFolder(folder, OldFolder, NewFolder) || changed;
        // E.g. "D:\New" then "D:\Old", with Old renamed to New, gives a single "D:\New" in the
        // first entry's place; the recent tree nodes are not touched here.
        if (std::find(recent.begin(), recent.end(), folder) == recent.end()) recent.push_back(folder);
    }
    RecentDirectories = std::move(recent);
    MovePathWithFolder(LastRecentDestination, OldFolder, NewFolder);
    return changed;
}

void TfrmMain::RebuildFavouriteAndRecentDirectories() {
    // Both lists are written first and then read back, so the tree and both as-read snapshots
    // reflect what the files now hold.
    SaveFavouriteDirs();
    SaveRecentDirectories();
    ReloadFavouriteAndRecentDirectories();
}

// Returns false on any exception; with no favourites root, an empty list is handed to the merge
// against FavouritesAsRead.
bool TfrmMain::SaveFavouriteDirs() {
    try {
        std::vector<std::string> lines;
        if (TTreeNode* favourites = QuickMoveRoot(kFavouritesRoot))
            for (TTreeNode* child = favourites->GetFirstChild(); child; child = child->getNextSibling())
                lines.push_back(child->GetText());
        return WriteMergedListFile(GetFolder(4) + "favdir.txt", FavouritesAsRead, lines, MergeFavourites);
    } catch (...) {
        return false;
    }
}

// Merges the current list against the snapshot from the last reload; any exception gives false.
bool TfrmMain::SaveRecentDirectories() {
    try {
        return WriteMergedListFile(GetFolder(4) + "dirs.lst", RecentDirectoriesAsRead, RecentDirectories,
                                   MergeRecentDestinations);
    } catch (...) {
        return false;
    }
}

bool TfrmMain::SaveRecentList() {
    // The captions of the first ten items of the database's re-open menu, which this program
    // never fills.
    try {
        std::vector<std::string> lines;
        // Without a component named "mkReopen" that is a menu item, an empty list is written.
        if (auto* reopen = dynamic_cast<TMenuItem*>(FindComponent("mkReopen")))
            for (int i = 0; i < reopen->GetCount() && i < 10; ++i) lines.push_back(reopen->GetItem(i)->GetCaption());
        return WriteListFile(GetFolder(4) + "recent.lst", lines);
    } catch (...) {
        return false;
    }
}

void TfrmMain::AddDirectoryToFavourites(const std::string& Folder) {
    // An empty folder is ignored; a missing root is recreated so the add can go ahead.
    if (Folder.empty()) return;
    TTreeNode* favourites = QuickMoveRoot(kFavouritesRoot);
    if (!favourites) favourites = trvQuickMove->GetItems()->Add(nullptr, kFavouritesRoot);
    for (TTreeNode* child = favourites->GetFirstChild(); child; child = child->getNextSibling())
        if (child->GetText() == Folder) return;
    trvQuickMove->GetItems()->AddChild(favourites, Folder);
    KeptListChanged(TKeptList::Favourites);
}

// Removes the folder from both branches; the recent node goes only when RemoveRecentDestination
// reports removing it from the list, which keeps the tree and the list in step.
void TfrmMain::RemoveDirectoryFromFavourites(const std::string& Folder) {
    if (Folder.empty()) return;
    auto removeChild = [&](const char* Root) {
        if (TTreeNode* root = QuickMoveRoot(Root))
            for (TTreeNode* child = root->GetFirstChild(); child; child = child->getNextSibling())
                if (child->GetText() == Folder) {
                    // The loop returns at once because the deleted child's sibling link cannot be
                    // followed, so only the first match is removed.
                    child->Delete();
                    return;
                }
    };
    removeChild(kFavouritesRoot);
    // Reported as changed even when no favourite matched.
    KeptListChanged(TKeptList::Favourites);
    if (RemoveRecentDestination(RecentDirectories, Folder)) {
        removeChild(kRecentRoot);
        KeptListChanged(TKeptList::RecentDestinations);
    }
}

void TfrmMain::AddToRecentDestinationDirectories(const std::string& Folder) {
    if (Folder.empty()) return;
    // Set even when the folder is already in the list.
    LastRecentDestination = Folder;
    std::vector<std::string> dropped;
    // fresh tells whether Folder is new to the list, and dropped receives the folders it pushed
    // off the end; the list is updated even when the tree has no recent root.
    const bool fresh = AddRecentDestination(RecentDirectories, Folder, &dropped);
    KeptListChanged(TKeptList::RecentDestinations);
    TTreeNode* recent = QuickMoveRoot(kRecentRoot);
    if (!recent) return;
    // The tree mirrors the list: a folder that fell off its end goes from the tree too.
    for (const std::string& gone : dropped)
        for (TTreeNode* child = recent->GetFirstChild(); child; child = child->getNextSibling())
            if (child->GetText() == gone) {
                child->Delete();
                // Stops at the first match, since the deleted node's siblings cannot be walked
                // afterwards.
                break;
            }
    // A folder already in the list already has its node, so only a fresh one gets a new child.
    if (fresh) trvQuickMove->GetItems()->AddChild(recent, Folder);
}

// Replaces Tree's nodes with a copy of the roots and their direct children, texts only; deeper
// levels are not copied.
void TfrmMain::CopyQuickMoveTree(TTreeView* Tree) {
    TTreeNodes* nodes = Tree->GetItems();
    nodes->BeginUpdate();
    nodes->Clear();
    for (TTreeNode* root = trvQuickMove->GetItems()->GetFirstNode(); root; root = root->getNextSibling()) {
        TTreeNode* copy = nodes->Add(nullptr, root->GetText());
        for (TTreeNode* child = root->GetFirstChild(); child; child = child->getNextSibling())
            nodes->AddChild(copy, child->GetText());
    }
    nodes->EndUpdate();
}

// ---------------------------------------------------------------------------------------------
// Folders of nodes and of presses

std::string TfrmMain::GetDirectoryFromNode(TTreeNode* Node, bool WithBrowse) {
    // Null and level-0 nodes (the roots) give an empty string, except the Browse root when
    // WithBrowse is set.
    if (!Node || Node->GetLevel() == 0) {
        if (Node && Node->GetText() == kBrowse && WithBrowse) return kBrowse;
        return {};
    }
    return Node->GetText();
}

std::string TfrmMain::GetDirectoryFromShellNode(TTreeNode* Node) {
    // A null node gives an empty path rather than reaching TShellTree.
    return Node ? TShellTree::GetShellNodePath(Node) : std::string();
}

std::string TfrmMain::GetClickedDirectory(const std::string& Default) {
    // Default is passed through; what comes back when no folder was recorded at mouse-down rests
    // with dlgOpenDirectory.
    return dlgOpenDirectory->GetClickedDirectory(Default);
}

// ---------------------------------------------------------------------------------------------
// The "Go to.." popup

void TfrmMain::AddDirstoPopup(TMenuItem* Menu, const std::function<void(const std::string& Folder)>& Chosen) {
    // Clearing first makes each popup a fresh build from the current tree and list.
    ClearMenuItems(Menu);
    try {
        auto add = [&](TMenuItem* Parent, const std::string& Folder) {
            TMenuItem* item = CreateMenuItem(this, Parent, FolderCaption(Folder), Folder, true, false, -1, 0, nullptr);
            // Chosen is copied into the lambda so it outlives this call; the item reads the raw
            // folder back from its hint, not from the escaped caption.
            item->OnClick = [item, Chosen](TObject*) {
                if (Chosen) Chosen(item->GetHint());
            };
        };
        TTreeNode* favourites = QuickMoveRoot(kFavouritesRoot);
        // With no favourites root or no children, a single placeholder item with no handler is
        // shown.
        if (favourites && favourites->GetFirstChild()) {
            for (TTreeNode* child = favourites->GetFirstChild(); child; child = child->getNextSibling())
                add(Menu, child->GetText());
        } else {
            CreateSimpleMenuItem(this, Menu, "There are no directories in your favourites list", -1, nullptr);
        }
        // Recent folders come from RecentDirectories, in list order, as a submenu that appears
        // only when the list is non-empty.
        if (!RecentDirectories.empty()) {
            TMenuItem* recent = CreateSimpleMenuItem(this, Menu, "Recent Destination Directories", -1, nullptr);
            for (const std::string& folder : RecentDirectories) add(recent, folder);
        }
    } catch (...) {
        // Failures are shown as a warning instead of propagating; the cause is appended after ".
        // " only when there is one.
        const std::string cause = CaughtFailureCause();
        MessageDlg("Error encountered whilst creating your directory list" + (cause.empty() ? "" : ".  " + cause),
                   mtWarning, {mbOK}, 0);
    }
}

// Returns whether the click goes on to the handler; only the first help-cursor click, while the
// warning is still due, is used up showing warning 3.
bool TfrmMain::FavouriteButtonHelp(TButton* Button) {
    if (Button->GetCursor() != crHelp) return true;
    if (!FavouritesHelpShown && Settings.WarningVisible[3]) {
        showwarning(3, false, true, 0);
        FavouritesHelpShown = true;
        Button->SetCursor(crDefault);
        return false;
    }
    // The other button still has the help cursor, but with FavouritesHelpShown set, its first
    // click resets the cursor and proceeds.
    Button->SetCursor(crDefault);
    return true;
}

void TfrmMain::FavouriteButtonMouseMove(TButton* Button) {
    // The help cursor is dropped as soon as the warning is no longer due, without waiting for a
    // click.
    if (Button->GetCursor() == crHelp && (FavouritesHelpShown || !Settings.WarningVisible[3]))
        Button->SetCursor(crDefault);
}

void TfrmMain::btnShowFavDirClick(TObject* Sender) {
    // Client point (5, 20) of the 24-high button places the menu near its lower edge.
    const TPoint at = btnShowFavDir->ClientToScreen(TPoint{5, 20});
    popfavdir->Popup(at.X, at.Y);
}

void TfrmMain::popfavdirPopup(TObject* Sender) {
    TMenuItem* items = popfavdir->GetItems();
    AddDirstoPopup(items, [this](const std::string& Folder) { favdironclick(Folder); });
    // With fewer than two items (the placeholder alone, or one favourite and no recent list), the
    // separator, Update and Clear All are left off.
    if (items->GetCount() < 2) return;
    CreateSimpleMenuItem(this, items, "-", -1, nullptr);
    CreateSimpleMenuItem(this, items, "&Update", -1, [this](TObject* S) { favdirUpdateonclick(S); });
    CreateSimpleMenuItem(this, items, "Clear &All", -1, [this](TObject* S) { favdirClearonclick(S); });
}

void TfrmMain::favdironclick(const std::string& Folder) {
    // DirTreeClick runs only when the folder tree could be set to the path.
    if (SetShellTreeToNewPath(DirTree, Folder)) DirTreeClick(DirTree);
}

void TfrmMain::favdirUpdateonclick(TObject* Sender) {
    if (TTreeNode* favourites = QuickMoveRoot(kFavouritesRoot)) {
        TTreeNode* child = favourites->GetFirstChild();
        while (child) {
            // The next sibling is read before Delete, since a deleted node cannot be followed.
            TTreeNode* next = child->getNextSibling();
            if (!DirectoryExists(child->GetText())) child->Delete();
            child = next;
        }
    }
    // Folders are pruned from the list, and Rebuild then saves and reloads so the recent branch
    // reflects it.
    std::erase_if(RecentDirectories, [](const std::string& Folder) { return !DirectoryExists(Folder); });
    RebuildFavouriteAndRecentDirectories();
}

void TfrmMain::favdirClearonclick(TObject* Sender) {
    if (MessageDlg("Are you sure you want to clear all your favourite and recent directories?", mtConfirmation,
                   {mbYes, mbNo}, 0) == mrYes) {
        std::vector<TFileFailure> failed;
        for (const char* name : {"favdir.txt", "dirs.lst"}) {
            const std::string file = GetFolder(4) + name;
            // The OS error is reset before each file, so a failure records its own error.
            SetLastOSError(0);
            if (FileExists(file) && !DeleteFile(file)) failed.push_back({file, GetLastOSError()});
        }
        RecentDirectories.clear();
        LastRecentDestination.clear();
        if (!failed.empty())
            MessageDlg("Error encountered clearing your favourite directory list!" + FileFailuresText(failed, false),
                       mtWarning, {mbOK}, 0);
    }
    // The reload runs whether or not the user agreed, re-reading whatever the files now hold.
    ReloadFavouriteAndRecentDirectories();
}

void TfrmMain::btnAddFavDirClick(TObject* Sender) {
    AddDirectoryToFavourites(GetDirTreePath());
}

// ---------------------------------------------------------------------------------------------
// The quick-move tree

void TfrmMain::trvQuickMoveMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    // Runs on any button, also over empty space, where the null node records an empty folder.
    dlgOpenDirectory->SetClickedDirectory(GetDirectoryFromNode(trvQuickMove->GetNodeAt(X, Y), true));
}

void TfrmMain::popQuickMovePopup(TObject* Sender) {
    TTreeNode* selected = trvQuickMove->GetSelected();
    // Only children count as folders; roots, Browse included, disable both items.
    const bool folder = selected && selected->GetLevel() > 0;
    mkRemoveDirectory->SetEnabled(folder);
    mkSelectDirectory->SetEnabled(folder);
    mkSelectDirectory->SetCaption(std::string(rdbMove->GetChecked() ? "Move" : "Copy") + " Files to this Directory");
}

void TfrmMain::mkRemoveDirectoryClick(TObject* Sender) {
    // WithBrowse is false, so a root yields an empty folder, which RemoveDirectoryFromFavourites
    // ignores.
    RemoveDirectoryFromFavourites(GetClickedDirectory(GetDirectoryFromNode(trvQuickMove->GetSelected(), false)));
}

void TfrmMain::trvQuickMoveDblClick(TObject* Sender) {
    std::string folder = GetClickedDirectory(GetDirectoryFromNode(trvQuickMove->GetSelected(), true));
    if (folder.empty()) return;
    // Browse is passed as an empty folder, which also skips the confirmation below.
    if (folder == kBrowse) folder.clear();
    const bool move = rdbMove->GetChecked();
    // Only a real folder with ConfirmQuickMoveFiles set is confirmed; any answer but Yes cancels.
    if (!folder.empty() && Settings.ConfirmQuickMoveFiles &&
        MessageDlg(
            "Are you sure you want to " + std::string(move ? "move" : "copy") + " these files to " + folder + "?",
            mtConfirmation, {mbYes, mbNo}, 0) != mrYes)
        return;
    dodelayedspecialmove(move, folder);
}
