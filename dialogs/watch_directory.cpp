/*
 * Sets up folder watching and reacts to changes in the watched folder. OK checks the folder, takes
 * a first listing of its image files into lbxstate through the hidden file list box, and points
 * FileNotify at that folder. Each notification re-reads the list, compares it with lbxstate, and
 * passes a new file to the main window once NoWriterHoldsFile reports it free. FileNotify's folder
 * is the live state: empty means not watching, and the handler reads it rather than the edit.
 */
#include "dialogs/watch_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include "dialogs/file_ops_window.h"
#include "dialogs/open_directory.h"
#include "framework/dialog_service.h"
#include "framework/edit_controls.h"
#include "framework/file_utils.h"
#include "framework/list_controls.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"
#include "imaging/dialogs/dialog_building.h"

namespace {

constexpr Integer kWatchDirectoryHelpContext = 125;

std::vector<std::string> ListingOf(TFileListBox* List) {
    std::vector<std::string> names;
    for (Integer i = 0; i < List->GetItems()->GetCount(); ++i) names.push_back(List->GetItems()->Get(i));
    return names;
}

}  // namespace

bool& WatchingDirectory() {
    static bool watching = false;
    return watching;
}

bool NoWriterHoldsFile(const std::string& FileName) {
    const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // A file that cannot be opened is reported free, since nothing can be learned about it.
    if (fd < 0) return true;
    // The kernel grants a read lease only while nobody has the file open for writing.
    bool free = true;
    // A granted lease is dropped at once, since only the answer is wanted. EAGAIN or EBUSY mean a
    // writer holds the file; any other error, such as lacking the right to take a lease, counts as
    // free.
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0)
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
    else
        free = errno != EAGAIN && errno != EBUSY;
    ::close(fd);
    return free;
}

Tdlgwatchdirectory::Tdlgwatchdirectory(TComponent* AOwner) : TForm(AOwner) {
    BuildComponents(this, [this] {
        SetName("dlgwatchdirectory");
        SetCaption("Watch Directory");
        SetBorderStyle(bsDialog);
        SetPosition(poScreenCenter);
        SetHelpContext(kWatchDirectoryHelpContext);
        SetClientWidth(380);
        SetClientHeight(132);
        TDialogBuilder b(this);
        chkwatchdirectory = b.Add(new TCheckBox(this), this, "chkwatchdirectory", 12, 12, 356, 20);
        chkwatchdirectory->SetCaption("Automatically display files that are added to the following");
        Label1 = b.Label(this, "Label1", "directory:", 30, 32);
        edtWatchDir = b.Edit(this, "edtWatchDir", "", 30, 54, 250);
        Browsebtn = b.Button(this, "Browsebtn", "Browse..", 290, 52, 78, 25);
        Browsebtn->OnClick = [this](TObject* Sender) { BrowsebtnClick(Sender); };
        BitBtn1 = b.Button(this, "BitBtn1", "OK", 132, 96, 75, 25);
        BitBtn1->SetDefault(true);
        BitBtn1->OnClick = [this](TObject* Sender) { BitBtn1Click(Sender); };
        BitBtn2 = b.Button(this, "BitBtn2", "Cancel", 213, 96, 75, 25);
        BitBtn2->SetCancel(true);
        BitBtn2->SetModalResult(mrCancel);
        BitBtn3 = b.Button(this, "BitBtn3", "&Help", 294, 96, 75, 25);
        BitBtn3->OnClick = [this](TObject* Sender) { BitBtn3Click(Sender); };
        fbxdir = b.Add(new TFileListBox(this), this, "fbxdir", 0, 0, 10, 10);
        fbxdir->SetVisible(false);
        fbxdir->SetMask(WatchedImageMasks);
        FileNotify = new TWexloFileNotify(this);
        FileNotify->SetName("FileNotify");
        // New names, and the end of a write (a file still written shows once it is closed).
        FileNotify->SetOptions({fnoFile, fnoTime});
        FileNotify->SetAsyncNotify(false);
        FileNotify->OnNotify = [this](TObject* Sender, TNotificationOption Action) {
            FileNotifyNotify(Sender, Action);
        };
        chkwatchdirectory->OnClick = [this](TObject* Sender) { chkwatchdirectoryClick(Sender); };
        // Run once by hand so the edit and Browse start enabled or disabled to match the check
        // box.
        chkwatchdirectoryClick(chkwatchdirectory);
    });
}

void Tdlgwatchdirectory::chkwatchdirectoryClick(TObject*) {
    const bool on = chkwatchdirectory->GetChecked();
    edtWatchDir->SetEnabled(on);
    Browsebtn->SetEnabled(on);
}

void Tdlgwatchdirectory::BrowsebtnClick(TObject*) {
    if (dlgOpenDirectory)
        dlgOpenDirectory->FillTEditWithDirectory(edtWatchDir, "Please select the directory you want to watch", false);
    BringToFront();
}

void Tdlgwatchdirectory::BitBtn3Click(TObject*) {
    Application->HelpContext(kWatchDirectoryHelpContext);
}

void Tdlgwatchdirectory::BitBtn1Click(TObject*) {
    const std::string folder = Trim(edtWatchDir->GetText());
    if (folder.empty()) {
        MessageDlg("You have not entered a directory to watch!", mtWarning, {mbOK}, 0);
        return;
    }
    if (!DirectoryExists(folder)) {
        MessageDlg("The directory you have entered cannot be located!", mtWarning, {mbOK}, 0);
        return;
    }
    edtWatchDir->SetText(folder);
    // The choice is stored only after the folder passes both checks; a failed check leaves
    // watching as it was and the form open.
    WatchingDirectory() = chkwatchdirectory->GetChecked();
    if (WatchingDirectory()) {
        try {
            // The same folder is re-read and a new folder is loaded by setting it. Either way, the
            // snapshot is taken before notifications start, so the first event compares against
            // the folder as it stood at OK.
            if (fbxdir->GetDirectory() == folder)
                fbxdir->ReadFileNames();
            else
                fbxdir->SetDirectory(folder);
            lbxstate = ListingOf(fbxdir);
            FileNotify->SetFolder(folder);
        } catch (...) {
            // The failure is reported, but the form still closes with mrOk and WatchingDirectory
            // stays true.
            MessageDlg("Error setting Watch Directory", mtWarning, {mbOK}, 0);
        }
    } else {
        // An empty folder turns notifications off, and FileNotifyNotify ignores events while the
        // folder is empty.
        FileNotify->SetFolder("");
    }
    SetModalResult(mrOk);
}

void Tdlgwatchdirectory::FileNotifyNotify(TObject*, TNotificationOption) {
    const TFileOpsWindow& w = FileOpsWindow();
    // The folder being watched: what the edit shows is only a choice until OK.
    const std::string folder = FileNotify->GetFolder();
    // While a modal dialog is up, nothing is re-read and the snapshot stays, so the first event
    // after the dialog closes still sees the growth.
    if (folder.empty() || (w.InModalDialog && w.InModalDialog())) return;
    fbxdir->ReadFileNames();
    const std::vector<std::string> listing = ListingOf(fbxdir);
    // Only a longer listing counts as an addition; a deletion or rename just replaces the
    // snapshot. Example: snapshot a.jpg, c.jpg against listing a.jpg, b.jpg, c.jpg differs first
    // at index 1, so b.jpg is new. The listing a.jpg, c.jpg, d.jpg matches the whole snapshot, so
    // the last name, d.jpg, is new.
    if (listing.size() > lbxstate.size()) {
        std::string added = listing.back();
        for (size_t i = 0; i < lbxstate.size(); ++i)
            if (listing[i] != lbxstate[i]) {
                added = listing[i];
                break;
            }
        const std::string name = IncludeTrailingPathDelimiter(folder) + added;
        // Still being written: the snapshot stays, and the end of the write tells again.
        if (!NoWriterHoldsFile(name)) return;
        if (w.UpdateGridDirectory) w.UpdateGridDirectory(false);
        if (w.DirectShow) w.DirectShow(name, false);
    }
    lbxstate = listing;
}
