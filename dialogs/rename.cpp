/*
 * Renames the current file, with name and extension edited apart, or every selected file in batch
 * to a stem plus a zero-padded counter. OKbtnClick checks the input and clears the image, then
 * calls BatchRename or a single RenameFileAndRef. RenameFileAndRef moves the file under a journal
 * scope: a case-only change goes through a free temporary name, a taken name goes through
 * dlgOpenDirectory's overwrite prompt, and anything else is a journaled rename. It then refreshes
 * the thumbnail and tells the main window through FileRenamed. The batch tab shows only with more
 * than one selection, and the check box, not the tab, decides which mode OK uses.
 */
#include "dialogs/rename.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "catalogue/file_record_comp.h"
#include "dialogs/file_ops_window.h"
#include "dialogs/open_directory.h"
#include "framework/comctrls.h"
#include "framework/dialog_service.h"
#include "framework/edit_controls.h"
#include "framework/exceptions.h"
#include "framework/file_utils.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"
#include "imaging/dialogs/dialog_building.h"
#include "platform/file_copy.h"

// Zeros are added on the left up to MinDigits, and longer numbers are kept whole. Example: 7 with
// 3 gives "007"; 1234 with 2 gives "1234".
std::string BatchNumberText(Integer Value, Integer MinDigits) {
    std::string text = IntToStr(Value);
    while (Integer(text.size()) < MinDigits) text.insert(text.begin(), '0');
    return text;
}

TdlgRename::TdlgRename(TComponent* AOwner) : TForm(AOwner) {
    BuildComponents(this, [this] {
        SetName("dlgRename");
        SetCaption("Rename File");
        SetBorderStyle(bsDialog);
        SetBorderIcons({biSystemMenu});
        SetPosition(poScreenCenter);
        SetClientWidth(400);
        SetClientHeight(206);
        // The same help context that btnhelpClick opens.
        SetHelpContext(30);
        OnShow = [this](TObject* Sender) { FormShow(Sender); };

        RenameRecord = new TFileRecordComp(this);
        RenameRecord->SetName("RenameRecord");

        TDialogBuilder b(this);
        PageControl1 = b.Add(new TPageControl(this), this, "PageControl1", 8, 8, 384, 152);
        PageControl1->OnChange = [this](TObject* Sender) { PageControl1Change(Sender); };
        Tabstandard = b.Page(PageControl1, "Tabstandard", "Rename File");
        Tabbatch = b.Page(PageControl1, "Tabbatch", "Batch Rename");

        // With AutoSize off, each label keeps its given bounds and wraps its caption.
        auto label = [&](TWinControl* Parent, const char* Name, const char* Caption, Integer Left, Integer Top,
                         Integer Width) {
            auto* l = b.Add(new TLabel(this), Parent, Name, Left, Top, Width, 16);
            l->SetAutoSize(false);
            l->SetWordWrap(true);
            l->SetBounds(Left, Top, Width, 16);
            l->SetCaption(Caption);
            return l;
        };
        auto edit = [&](TWinControl* Parent, const char* Name, Integer Left, Integer Top, Integer Width) {
            return b.Edit(Parent, Name, "", Left, Top, Width);
        };
        RenameLabel = label(Tabstandard, "RenameLabel", "", 8, 8, 360);
        // Taller than the other labels so the prompt with a long file name can wrap to a second
        // line.
        RenameLabel->SetHeight(32);
        edtrenamefile = edit(Tabstandard, "edtrenamefile", 8, 48, 270);
        lbldot = label(Tabstandard, "lbldot", ".", 282, 52, 8);
        edtrenameext = edit(Tabstandard, "edtrenameext", 292, 48, 76);
        lblNote = label(Tabstandard, "lblNote", "", 8, 80, 360);
        lblNote->SetVisible(false);

        Chkautorename = new TCheckBox(this);
        Chkautorename->SetName("Chkautorename");
        Chkautorename->SetParent(Tabbatch);
        Chkautorename->SetCaption("Rename the remaining selected files to this stem");
        Chkautorename->SetBounds(8, 6, 360, 17);
        Chkautorename->OnClick = [this](TObject* Sender) { ChkautorenameClick(Sender); };
        Edtbatchname = edit(Tabbatch, "Edtbatchname", 8, 28, 360);
        Edtbatchname->SetHint("Enter the text to appear at the start of each filename");
        Edtbatchname->SetShowHint(true);
        lblstartval = label(Tabbatch, "lblstartval", "Followed by an incrementing number, starting at", 8, 58, 290);
        // Start values run from 0 to 99999, at most five typed characters.
        spnstartval = b.Add(new TSpinEdit(this), Tabbatch, "spnstartval", 300, 54, 68, 22);
        spnstartval->SetMinValue(0);
        spnstartval->SetMaxValue(99999);
        spnstartval->SetMaxLength(5);
        spnstartval->SetValue(1);
        lblmindigits = label(Tabbatch, "lblmindigits", "Minimum number of digits in added suffix:", 8, 88, 290);
        // The counter is padded to between 1 and 9 digits.
        spnmindigits = b.Add(new TSpinEdit(this), Tabbatch, "spnmindigits", 300, 84, 68, 22);
        spnmindigits->SetMinValue(1);
        spnmindigits->SetMaxValue(9);
        spnmindigits->SetValue(1);
        // The batch fields stay disabled until the batch check box is checked.
        for (TControl* c :
             std::initializer_list<TControl*>{Edtbatchname, lblstartval, spnstartval, lblmindigits, spnmindigits})
            c->SetEnabled(false);

        auto button = [&](const char* Name, const char* Caption, Integer Left) {
            return b.Button(this, Name, Caption, Left, 168, 86, 28);
        };
        OKbtn = button("OKbtn", "OK", 122);
        OKbtn->SetDefault(true);
        OKbtn->OnClick = [this](TObject* Sender) { OKbtnClick(Sender); };
        btnCancel = button("btnCancel", "Cancel", 214);
        btnCancel->SetCancel(true);
        // Cancel closes through its ModalResult alone, without a handler.
        btnCancel->SetModalResult(mrCancel);
        btnhelp = button("btnhelp", "Help", 306);
        btnhelp->OnClick = [this](TObject* Sender) { btnhelpClick(Sender); };
    });
}

namespace {

void SelectText(TEdit* Edit) {
    try {
        // A failing SetFocus is ignored, so the text is still selected.
        Edit->SetFocus();
    } catch (...) {}
    Edit->SelectAll();
}

}  // namespace

void TdlgRename::FormShow(TObject* Sender) {
    const std::string name = ExtractFileName(RenameRecord->GetFullName());
    RenameLabel->SetCaption("To what would you like to rename the file, " + name);
    edtrenamefile->SetText(ExtractNameNoExt(name));
    edtrenameext->SetText(ExtractExtNoDot(name));
    // The batch tab appears only when more than one file is selected.
    Tabbatch->SetTabVisible(SelectedCount() > 1);
    // Each showing starts on the single-file tab, with the name selected.
    PageControl1->SetActivePage(Tabstandard);
    SetActiveControl(edtrenamefile);
    edtrenamefile->SelectAll();
}

void TdlgRename::ChkautorenameClick(TObject* Sender) {
    const bool on = Chkautorename->GetChecked();
    for (TControl* c :
         std::initializer_list<TControl*>{Edtbatchname, lblstartval, spnstartval, lblmindigits, spnmindigits})
        c->SetEnabled(on);
}

void TdlgRename::PageControl1Change(TObject* Sender) {
    const bool batch = PageControl1->GetActivePage() == Tabbatch;
    // Switching tabs sets the mode to match the tab, then enables the batch fields accordingly.
    Chkautorename->SetChecked(batch);
    ChkautorenameClick(Chkautorename);
    SelectText(batch ? Edtbatchname : edtrenamefile);
}

void TdlgRename::btnhelpClick(TObject* Sender) {
    Application->HelpContext(30);
}

void TdlgRename::OKbtnClick(TObject* Sender) {
    const bool batch = Chkautorename->GetChecked();
    // Only the field of the chosen mode must hold text.
    if ((!batch && edtrenamefile->GetText().empty()) || (batch && Edtbatchname->GetText().empty())) {
        MessageDlg("Please enter a new file name into the space provided", mtWarning, {mbOK}, 0);
        return;
    }
    const TFileOpsWindow& w = FileOpsWindow();
    // The image is cleared before any file is renamed.
    if (w.ClearImage) w.ClearImage();
    if (batch) {
        BatchRename(Edtbatchname->GetText(), spnstartval->GetValue(), spnmindigits->GetValue());
        // A batch closes with mrCancel whatever the outcome.
        SetModalResult(mrCancel);
        return;
    }
    TFileRecord rec;
    RenameRecord->GetRecord(rec);
    const std::string ext = edtrenameext->GetText();
    // The question is asked only when the extension changed; answering No leaves the dialog open.
    if (ext != ExtractExtNoDot(rec.FullName) &&
        MessageDlg("Are you sure you want to change the file extension.  This will make it unusable by Lumora and "
                   "other programs",
                   mtConfirmation, {mbYes, mbNo}, 0) == mrNo)
        return;
    // A name without extension gets no final point.
    const std::string newName =
        ExtractFilePath(rec.FullName) + edtrenamefile->GetText() + (ext.empty() ? std::string() : "." + ext);
    // The result is not checked; the dialog closes with mrOk even after a failed rename.
    RenameFileAndRef(rec, newName, false);
    SetModalResult(mrOk);
}

void TdlgRename::BatchRename(const std::string& Stem, Integer StartValue, Integer MinDigits) {
    const TFileOpsWindow& w = FileOpsWindow();
    TScreenCursor hourglass(crHourGlass);
    // With no progress hook this always returns true. False means the user cancelled.
    auto progress = [&](bool Show, Integer Position, Integer Max, const std::string& Message) {
        return !w.CancellableProgress || w.CancellableProgress(Show, Position, Max, "Renaming Files", Message);
    };
    try {
        if (w.ResetDialogAllStates) w.ResetDialogAllStates();
        const Integer n = SelectedCount();
        // Every record is read before the first rename changes the list.
        std::vector<TFileRecord> records;
        // Records that cannot be read are left out, and the counter numbers only the ones read.
        for (Integer i = 0; i < n; ++i) {
            TFileRecord rec;
            if (w.SelectedFileRecord && w.SelectedFileRecord(i, rec)) records.push_back(rec);
        }
        TFileListBulkUpdate bulk;
        for (size_t i = 0; i < records.size(); ++i) {
            const TFileRecord& rec = records[i];
            if (!progress(true, Integer(i) + 1, Integer(records.size()), "Renaming the file, " + rec.Name)) break;
            // Example: stem "Trip", start 1, 3 digits and "img.JPG" give "Trip001.JPG" in the same
            // folder, the extension keeping its dot.
            const std::string newName = ExtractFilePath(rec.FullName) + Stem +
                                        BatchNumberText(StartValue + Integer(i), MinDigits) + ExtractFileExt(rec.Name);
            // A false result, after the user answered No, ends the batch.
            if (!RenameFileAndRef(rec, newName, true)) break;
        }
    } catch (...) {
        // The progress is hidden before the exception goes on to the caller.
        progress(false, 0, 0, "");
        throw;
    }
    progress(false, 0, 0, "");
}

// Returns true to go on with a batch and false to stop it.
bool TdlgRename::RenameFileAndRef(const TFileRecord& Rec, const std::string& NewName, bool Batch) {
    const TFileOpsWindow& w = FileOpsWindow();
    const std::string old = Rec.FullName;
    // Renaming a file to its own name counts as done, with no notification.
    if (NewName == old) return true;
    // The rename is recorded before the file takes its new name and goes once what follows it is
    // stored.
    TMoveJournalScope journal;
    std::string name = NewName;
    bool failed = false;
    bool nameWasFree = false;
    // The OS error is cleared so that the cause reported later belongs to this attempt.
    SetLastOSError(0);
    try {
        // Records with StorageMethod 1 skip the file-system steps and only go through the
        // notifications.
        if (Rec.StorageMethod != 1) {
            // A file that no longer exists counts as done, with no notification.
            if (!FileExists(old)) return true;
            // The new name stays in the file's folder: a "/" in it fails.
            if (ExtractFilePath(NewName) != ExtractFilePath(old) || ExtractFileName(NewName).empty()) {
                failed = true;
            } else if (SameFile(old, NewName)) {
                // The same file under another name: only a change of letter case on a file
                // system that ignores case renames (through a free name); a second link to the
                // file stays as it is.
                if (!SameText(old, NewName)) return true;
                // Example: "a.JPG" to "A.jpg" goes through a free name such as "a.JPG.rename",
                // since renaming straight to a name differing only in case would find the file
                // itself.
                const std::string step = UniqueFileName(old + ".rename");
                failed = !RecordMove(old, NewName, false, true) || !RenameFile(old, step) || !RenameFile(step, NewName);
            } else if (dlgOpenDirectory) {
                nameWasFree = !FileExists(NewName) && !DirectoryExists(NewName);
                std::unique_ptr<TPendingFile> pending = JournaledMove(old, NewName, true);
                std::string answer;
                dlgOpenDirectory->CheckConfirmOverwrite(old, NewName, false, answer, pending.get());
                // The answer "1" skips the file as done; an empty answer stops.
                if (answer == "1") return true;
                if (answer.empty()) return false;
                // A name the protocol chose instead was free; the target was taken.
                nameWasFree = nameWasFree || answer != NewName;
                // The name the prompt settled on is the one reported to FileRenamed.
                name = answer;
            } else {
                failed = !JournaledRename(old, NewName, false);
            }
        }
        // The thumbnail is refreshed under the old name.
        if (!failed && w.UpdateCurrentThumbnail) w.UpdateCurrentThumbnail(old);
        // A FileRenamed that returns false counts as a failed rename.
        if (!failed && w.FileRenamed) failed = !w.FileRenamed(Rec, name, nameWasFree);
    } catch (const Exception&) {
        failed = true;
    }
    if (!failed) return true;
    // The cause where the system gave one (a name too long, a link loop, a full drive ...).
    const int cause = GetLastOSError();
    // In a batch, Yes and All go on and only No stops. Yes is the default button when the main
    // window's dialog is used.
    if (Batch) {
        const std::string message = "An error was encountered renaming the file, " + old + ".  " +
                                    (cause != 0 ? SysErrorMessage(cause) + ".  " : std::string()) +
                                    "Do you want to continue processing?";
        const Integer answer = w.DisplayMessageDlg
                                   ? w.DisplayMessageDlg(message, mtWarning, {mbYes, mbNo, mbAll}, mrYes)
                                   : MessageDlg(message, mtWarning, {mbYes, mbNo, mbAll}, 0);
        return answer != mrNo;
    }
    // A single rename reports the system's cause when there is one, otherwise the write-access
    // hint.
    MessageDlg("An error was encountered renaming the file, " + old + ".  " +
                   FailureCause(cause, "Please ensure that you have write access to the directory"),
               mtWarning, {mbOK}, 0);
    return false;
}
