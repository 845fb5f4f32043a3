// The folder chooser's form: showing it, its size, choosing a folder, its buttons and popups.

#include "dialogs/open_directory.h"

#include <algorithm>
#include <cerrno>

#include "catalogue/lm_types.h"
#include "components/browse_folder.h"
#include "components/shell_tree.h"
#include "dialogs/file_ops_window.h"
#include "dialogs/overwrite.h"
#include "framework/dialog_service.h"
#include "framework/edit_controls.h"
#include "framework/exceptions.h"
#include "framework/file_utils.h"
#include "framework/math_utils.h"
#include "framework/menus.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"
#include "platform/shell_namespace.h"

// Points to the shared chooser. The destructor clears it only when it points to the instance being
// destroyed.
TdlgOpenDirectory* dlgOpenDirectory = nullptr;

namespace {

// The width is in 96-dpi units and FormShow scales it. A remembered height below 276 or taller
// than the screen falls back to 400. A height from 276 to 285 is raised to the 286 minimum.
constexpr Integer kChooserWidth = 360;
constexpr Integer kDefaultHeight = 400;
constexpr Integer kLowestRememberedHeight = 276;
constexpr Integer kLowestHeight = 286;

// The chooser whose RenameInPlace is the shell namespace's rename service.
TdlgOpenDirectory*& RenameServiceOwner() {
    // A function-local static, created on first use. It records which chooser registered the
    // rename service, so a chooser destroyed later than another cannot unregister that other's
    // service.
    static TdlgOpenDirectory* owner = nullptr;
    return owner;
}

}  // namespace

// One table of hooks for the whole program, created on first call. Any hook may be empty, and
// every caller in this file checks for that before calling one.
TFileOpsWindow& FileOpsWindow() {
    static TFileOpsWindow window;
    return window;
}

std::string CurrentFolderOf(const TFileOpsWindow& Window) {
    const std::string folder = Window.CurrentFolder ? Window.CurrentFolder() : std::string();
    // An unset hook or an empty answer falls back to the process's working folder. The result
    // always ends with a path delimiter.
    return IncludeTrailingPathDelimiter(folder.empty() ? GetCurrentDir() : folder);
}

void ResetAllStates() {
    const TFileOpsWindow& w = FileOpsWindow();
    if (w.ResetDialogAllStates)
        w.ResetDialogAllStates();
    else
        ResetFileOpStates();
}

Integer AskWithAll(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, Integer AllAnswer) {
    const TFileOpsWindow& w = FileOpsWindow();
    // A hook, when set, answers the whole question itself. The plain message box's "All" answer
    // becomes AllAnswer, so the caller decides what All means.
    if (w.DisplayMessageDlg) return w.DisplayMessageDlg(Msg, DlgType, Buttons, AllAnswer);
    const Integer answer = MessageDlg(Msg, DlgType, Buttons, 0);
    return answer == mrAll ? AllAnswer : answer;
}

bool RecordMove(const std::string& OldName, const std::string& NewName, bool Folder, bool DescriptionFollows) {
    // Returns true without writing anything when moves are not journaled. Folder names are
    // journaled without trailing delimiters.
    if (!MovesAreJournaled()) return true;
    if (Folder ? JournalFolderMove(ExcludeTrailingPathDelimiter(OldName), ExcludeTrailingPathDelimiter(NewName))
               : JournalFileMove(OldName, NewName, DescriptionFollows))
        return true;
    // Falls back to EIO when the journal call left errno at zero, so the warning text, the last OS
    // error and errno never report success for a failure.
    const int cause = errno ? errno : EIO;
    AskWithAll(std::string(Folder ? "The folder, " : "The file, ") + OldName + ", was left as it is: its move to " +
                   NewName + " could not be recorded in the journal, " + MoveJournalFile() + ".  " +
                   SysErrorMessage(cause) + ".",
               mtWarning, {mbOK}, mrOk);
    SetLastOSError(cause);
    errno = cause;
    return false;
}

std::unique_ptr<TPendingFile> JournaledMove(const std::string& Source, const std::string& Target,
                                            bool DescriptionFollows) {
    std::unique_ptr<TPendingFile> pending = TPendingFile::Move(Source, Target);
    // Source and the description flag are captured by value because the hook runs later, at commit
    // time, with the final target name. A journal failure throws EFCantMove out of the commit.
    pending->SetBeforeCommit([Source, DescriptionFollows](const std::string& Name) {
        if (!RecordMove(Source, Name, false, DescriptionFollows))
            throw EFCantMove(FileFailureMessage("Cannot move file", Source, errno));
    });
    return pending;
}

bool JournaledRename(const std::string& OldName, const std::string& NewName, bool Folder) {
    // The journal entry comes first, and the && skips the rename when it cannot be written. If the
    // rename itself fails, the answer is false, but the entry has already been recorded.
    return RecordMove(OldName, NewName, Folder, true) && RenameFile(OldName, NewName);
}

bool TdlgOpenDirectory::RenameInPlace(const std::string& OldName, const std::string& NewName) {
    // Whether OldName is a folder picks the route. A file's description is moved here, while a
    // folder's references are updated by FolderMoved.
    const bool folder = DirectoryExists(OldName);
    if (!folder) {
        // Bookmarks and thumbnails follow at the next start, which completes the journal.
        if (!JournaledRename(OldName, NewName, false)) return false;
        if (MovesAreJournaled()) KeepMoveJournal();
        moveinidescription(OldName, NewName);
        return true;
    }
    // The scope object covers both the journal entry and FolderMoved, and it ends on either return
    // path.
    TMoveJournalScope journal;
    if (!JournaledRename(OldName, NewName, true)) return false;
    FolderMoved(OldName, NewName);
    return true;
}

TdlgOpenDirectory::TdlgOpenDirectory(TComponent* AOwner) : TForm(AOwner) {
    BuildComponents(this, [this] {
        SetName("dlgOpenDirectory");
        SetCaption("Select directory");
        SetBorderStyle(bsSizeable);
        SetBorderIcons({biSystemMenu});
        SetPosition(poScreenCenter);
        SetClientWidth(kChooserWidth);
        SetClientHeight(kDefaultHeight);
        // Only a minimum height is set here. FormShow fixes the width for the screen's DPI.
        GetConstraints()->SetMinHeight(kLowestHeight);
        OnShow = [this](TObject* Sender) { FormShow(Sender); };
        OnResize = [this](TObject* Sender) { FormResize(Sender); };
        OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };

        auto* top = new TPanel(this);
        top->SetName("pnlTop");
        top->SetCaption("");
        top->SetParent(this);
        top->SetBevelOuter(bvNone);
        top->SetHeight(52);
        top->SetAlign(alTop);

        lbldlgopen = new TLabel(this);
        lbldlgopen->SetName("lbldlgopen");
        lbldlgopen->SetParent(top);
        lbldlgopen->SetAutoSize(false);
        lbldlgopen->SetBounds(8, 6, kChooserWidth - 16, 16);
        lbldlgopen->SetCaption("Please select a directory");

        directoryedit = new TEdit(this);
        directoryedit->SetName("directoryedit");
        directoryedit->SetParent(top);
        directoryedit->SetBounds(8, 26, kChooserWidth - 16, 21);
        directoryedit->SetAnchors({akLeft, akTop, akRight});

        auto* bottom = new TPanel(this);
        bottom->SetName("pnlButtons");
        bottom->SetCaption("");
        bottom->SetParent(this);
        bottom->SetBevelOuter(bvNone);
        bottom->SetHeight(76);
        bottom->SetAlign(alBottom);

        directorylist = new TShellTree(this);
        directorylist->SetName("directorylist");
        directorylist->SetParent(this);
        directorylist->SetAlign(alClient);
        directorylist->SetOptions({TF_FOLDERS});
        directorylist->SetRootPIDL(PIDL_DESKTOP);
        directorylist->SetShowVirtualFolders(false);
        // Automatic updates are off. FormShow refreshes the tree once, on first show.
        directorylist->SetUpdAuto(false);
        directorylist->SetUpdAutoThread(false);
        // Read-only by default. FormShow copies the main window's tree setting when that tree is
        // available.
        directorylist->SetReadOnly(true);
        directorylist->SetPopupMenuMode(pmm_PopupMenu);
        directorylist->OnClick = [this](TObject* Sender) { directorylistClick(Sender); };
        // Selection changes made with the keyboard go to the same handler as clicks, so the edit
        // follows the tree in both cases.
        directorylist->OnChange = [this](TObject* Sender, TTreeNode*) { directorylistClick(Sender); };
        TrackClickedDirectory(directorylist);

        // Every button is 100 by 28 and sits in the bottom panel.
        auto button = [&](TButton*& B, const char* Name, const char* Caption, Integer Left, Integer Top) {
            B = new TButton(this);
            B->SetName(Name);
            B->SetParent(bottom);
            B->SetCaption(Caption);
            B->SetBounds(Left, Top, 100, 28);
        };
        button(btnewdir, "btnewdir", "New Dir", 8, 6);
        btnewdir->OnClick = [this](TObject*) { ProcessCreateDirectoryClick(directorylist); };
        button(btnrefresh, "btnrefresh", "Refresh", 130, 6);
        btnrefresh->OnClick = [this](TObject*) { UpdateShellTree(directorylist); };
        button(btnShowFavDir, "btnShowFavDir", "Go to..", 252, 6);
        btnShowFavDir->OnClick = [this](TObject* Sender) { btnShowFavDirClick(Sender); };
        button(OKbtn, "OKbtn", "OK", 130, 42);
        OKbtn->SetDefault(true);
        OKbtn->OnClick = [this](TObject* Sender) { OKbtnClick(Sender); };
        button(btncancel, "btncancel", "Cancel", 252, 42);
        btncancel->SetCancel(true);
        btncancel->SetModalResult(mrCancel);

        dlgOpenFolder = new TBrowseFolder(this);
        dlgOpenFolder->SetName("dlgOpenFolder");
        dlgOpenFolder->SetFlags({bfFileSysDirsOnly, bfDontGoBelowDomain, bfStatusText});
        dlgOpenFolder->SetOwnerWindow(this);

        // Left empty here. btnShowFavDirClick fills it on each click.
        dlgopenpopfavdir = new TPopupMenu(this);
        dlgopenpopfavdir->SetName("dlgopenpopfavdir");
        PopDir = MakeFolderMenu(this, directorylist, false);
        PopDir->SetName("PopDir");
        directorylist->SetPopupMenu(PopDir);
    });
    // Every shell tree's rename in place goes through the journal and takes the references along.
    SetShellRenameService([this](const std::string& Old, const std::string& New) { return RenameInPlace(Old, New); });
    // Recorded so the destructor unregisters the service only if this chooser is still the one
    // registered.
    RenameServiceOwner() = this;
}

TdlgOpenDirectory::~TdlgOpenDirectory() {
    if (dlgOpenDirectory == this) dlgOpenDirectory = nullptr;
    if (RenameServiceOwner() == this) {
        SetShellRenameService(nullptr);
        RenameServiceOwner() = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Showing and sizing

void TdlgOpenDirectory::FormShow(TObject* Sender) {
    // Width scales from 96 dpi: at 144 dpi, 360 / 96 * 144 = 540. Setting both the minimum and the
    // maximum fixes the width, so the user can change only the height.
    const Integer width = Integer(Round(double(kChooserWidth) / 96.0 * Screen->GetPixelsPerInch()));
    GetConstraints()->SetMinWidth(width);
    GetConstraints()->SetMaxWidth(width);
    SetWidth(width);
    const TFileOpsWindow& w = FileOpsWindow();
    if (TShellTree* main = w.MainTree ? w.MainTree() : nullptr) directorylist->SetReadOnly(main->GetReadOnly());
    // The tree is refreshed only on the first show, under an hourglass. An exception from the
    // refresh is swallowed so the dialog still opens.
    if (!FTreeRefreshedOnce) {
        FTreeRefreshedOnce = true;
        TScreenCursor hourglass(crHourGlass);
        try {
            DoUpdateTree(directorylist);
        } catch (...) {}
    }
    const Integer screenHeight = Screen->GetHeight();
    // With a 1080-pixel screen: a remembered 250 or 1200 becomes 400, 280 becomes max(280, 286) =
    // 286, and 500 stays 500.
    Integer height = w.OpenDlgHeight ? w.OpenDlgHeight() : kDefaultHeight;
    if (height < kLowestRememberedHeight || height > screenHeight) height = kDefaultHeight;
    SetHeight(std::max(height, kLowestHeight));
    Integer top = (screenHeight - GetHeight()) / 2;
    // Centred vertically. If the form does not fit the screen, it is pinned 30 pixels from the
    // top.
    if (top < 0 || top + GetHeight() > screenHeight) top = 30;
    SetTop(top);
    directoryedit->SelectAll();
}

void TdlgOpenDirectory::FormResize(TObject* Sender) {
    if (GetHeight() < kLowestHeight) SetHeight(kLowestHeight);
}

void TdlgOpenDirectory::FormClose(TObject* Sender, TCloseAction& Action) {
    // Saves the height on close so the next FormShow opens at the same size.
    if (FileOpsWindow().SetOpenDlgHeight) FileOpsWindow().SetOpenDlgHeight(GetHeight());
}

// ---------------------------------------------------------------------------------------------
// Choosing

bool TdlgOpenDirectory::AskDirectory(std::string& Dir, const std::string& Default, bool ShowInfo,
                                     const std::string& Prompt) {
    lbldlgopen->SetCaption(Prompt.empty() ? "Please select a directory" : Prompt);
    // "RAISE", in any letter case, presets nothing and makes Cancel throw EAbort. Any other
    // Default goes into the edit, and the tree also moves there when the folder exists.
    if (!Default.empty() && !SameText(Default, "RAISE")) {
        directoryedit->SetText(Default);
        if (DirectoryExists(Default)) {
            // FTreeUpdating stops directorylistClick from overwriting the edit while the tree
            // moves. The flag is cleared even when SetPath throws.
            FTreeUpdating = true;
            try {
                directorylist->SetPath(ExcludeTrailingPathDelimiter(Default));
            } catch (...) {}
            FTreeUpdating = false;
        }
    }
    // The name offered is selected whole: what the user types replaces it.
    directoryedit->SelectAll();
    // On OK, Dir is the edit's text, which OKbtnClick has already made absolute. On Cancel, Dir
    // gets Default back.
    if (ShowModal() == mrOk) {
        Dir = directoryedit->GetText();
        return true;
    }
    if (SameText(Default, "RAISE")) throw EAbort("Operation aborted");
    Dir = Default;
    return false;
}

bool TdlgOpenDirectory::FillTEditWithDirectory(TCustomEdit* Edit, const std::string& Prompt, bool ShowInfo) {
    std::string dir;
    // The edit's current text is offered as the default, so the chooser opens at that folder. The
    // edit is left unchanged on Cancel.
    if (!AskDirectory(dir, Edit->GetText(), ShowInfo, Prompt)) return false;
    Edit->SetText(dir);
    return true;
}

void TdlgOpenDirectory::OKbtnClick(TObject* Sender) {
    std::string dir = Trim(directoryedit->GetText());
    if (dir.empty()) {
        MessageDlg("Please select a directory.", mtWarning, {mbOK}, 0);
        return;
    }
    // A relative name is taken in the folder the tree shows, where the user looks, never in the
    // program's working folder; the edit then shows the whole path, and so does the question
    // whether to make it.
    if (dir[0] != '/') {
        const std::string shown = directorylist->GetPath();
        if (shown.empty() || shown[0] != '/') {
            MessageDlg("Please type the whole path of the directory, beginning with /, or choose a directory in the "
                       "tree.",
                       mtWarning, {mbOK}, 0);
            return;
        }
        // The edit "photos" with the tree at /home/a becomes /home/a/photos.
        dir = IncludeTrailingPathDelimiter(shown) + dir;
        directoryedit->SetText(dir);
    }
    // An existing folder closes the dialog. Otherwise ForceDirectoriesPrompt asks whether to make
    // it, and a refusal or a failure keeps the dialog open.
    if (DirectoryExists(dir) || ForceDirectoriesPrompt(dir, true)) SetModalResult(mrOk);
}

void TdlgOpenDirectory::directorylistClick(TObject* Sender) {
    if (FTreeUpdating) return;
    const std::string path = directorylist->GetPath();
    // Tree paths are shown with a trailing delimiter. An empty path, such as from a node with no
    // folder, leaves the edit as it is.
    if (!path.empty()) directoryedit->SetText(IncludeTrailingPathDelimiter(path));
}

void TdlgOpenDirectory::btnShowFavDirClick(TObject* Sender) {
    const TFileOpsWindow& w = FileOpsWindow();
    // Cleared first so that entries from earlier clicks do not pile up.
    dlgopenpopfavdir->GetItems()->Clear();
    if (w.AddDirstoPopup)
        w.AddDirstoPopup(dlgopenpopfavdir->GetItems(), [this](const std::string& Folder) {
            const TFileOpsWindow& win = FileOpsWindow();
            if (win.SetShellTreeToNewPath)
                win.SetShellTreeToNewPath(directorylist, Folder);
            else
                directorylist->SetPath(ExcludeTrailingPathDelimiter(Folder));
        });
    // No hook or no folders means no popup at all.
    if (dlgopenpopfavdir->GetItems()->GetCount() == 0) return;
    const TPoint p = Mouse->GetCursorPos();
    dlgopenpopfavdir->Popup(p.X, p.Y);
}

std::string TdlgOpenDirectory::DisplayBrowseFolder(const std::string& Title, const std::string& StartDir) {
    dlgOpenFolder->SetTitle(Title);
    dlgOpenFolder->SetDirectory(StartDir);
    // Cancel gives an empty string. A chosen folder comes back with a trailing delimiter, and an
    // empty directory stays empty.
    if (!dlgOpenFolder->Execute()) return {};
    const std::string folder = dlgOpenFolder->GetDirectory();
    return folder.empty() ? folder : IncludeTrailingPathDelimiter(folder);
}
