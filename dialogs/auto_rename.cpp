/*
 * Renames the image files of a folder, or of a folder tree, from the extension chosen in one list
 * to the one chosen in the other. okClick checks the choices, then either lists the folder through
 * the hidden Files box and calls doautorename for each name, or starts DiskScan, whose OnFileFound
 * calls doautorename and whose OnScanFinish ends the run. A run holds a move journal and a
 * description batch from its start until FinishRun releases them, writing descriptions before the
 * journal goes. doautorename returns false to end the run and throws through Fail when a file
 * cannot be renamed. RenamerCollisionMessages is shared by every run.
 */
#include "dialogs/auto_rename.h"

#include <memory>

#include "catalogue/img_functions.h"
#include "dialogs/disk_scan.h"
#include "dialogs/file_ops_window.h"
#include "dialogs/open_directory.h"
#include "framework/dialog_service.h"
#include "framework/edit_controls.h"
#include "framework/exceptions.h"
#include "framework/file_utils.h"
#include "framework/list_controls.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"
#include "imaging/dialogs/dialog_building.h"
#include "platform/file_copy.h"

namespace {

// Used both for the form's help context and for the Help button.
constexpr Integer kAutoRenameHelpContext = 79;
// Appended to both lists after their five fixed entries, so from index 5 on an index names the
// same extension in either list.
const char* const FalseExtensions[] = {".lmr",  ".nde", ".ocn", ".pict", ".px",  ".qte",
                                       ".qlvx", ".lm",  ".qlx", ".x",    ".qvx", ".xxx"};
// Shown whenever a run ends on an exception.
const char* const RenameFailed = "An error was encountered renaming these files";

// A file that could not be renamed: the run ends.
[[noreturn]] void Fail(const std::string& FileName) {
    throw Exception("The file, " + FileName + " could not be renamed");
}

}  // namespace

// A function-local static: one flag for the whole process, true until first changed.
bool& RenamerCollisionMessages() {
    static bool flag = true;
    return flag;
}

TdlgAutoRename_LM::TdlgAutoRename_LM(TComponent* AOwner) : TForm(AOwner) {
    BuildComponents(this, [this] {
        SetName("dlgAutoRename_LM");
        SetCaption("File Renamer");
        SetBorderStyle(bsDialog);
        SetPosition(poScreenCenter);
        SetHelpContext(kAutoRenameHelpContext);
        SetClientWidth(372);
        SetClientHeight(238);
        SetShowHint(true);
        TDialogBuilder b(this);
        Label1 = b.Label(this, "Label1", "Rename all files of the extension:", 12, 12);
        // The fixed entries pair up by index with those of cmboutext: 0 "All Images" with
        // "Original Extension", 1 ".jpg/.jpeg" with ".jpg", and from 2 on the same extension.
        cmbinext = b.List(this, "cmbinext", 12, 30, 166, {"All Images", ".jpg/.jpeg", ".gif", ".png", ".bmp"});
        cmbinext->SetHint(
            "Choose which files you want renamed in this box (i.e. what extension files must have to be "
            "renamed).");
        Label2 = b.Label(this, "Label2", "To the new extension of:", 194, 12);
        cmboutext = b.List(this, "cmboutext", 194, 30, 166, {"Original Extension", ".jpg", ".gif", ".png", ".bmp"});
        cmboutext->SetHint("Choose what new extension you would like these files to be given");
        for (const char* ext : FalseExtensions) {
            cmbinext->GetItems()->Add(ext);
            cmboutext->GetItems()->Add(ext);
        }
        Label3 = b.Label(this, "Label3", "In the directory:", 12, 64);
        edtdirectory = b.Edit(this, "edtdirectory", "", 12, 82, 262);
        // Read-only, so a folder gets here only through Browse.
        edtdirectory->SetReadOnly(true);
        edtdirectory->SetHint("Select the directory where the images to be renamed are lcated.");
        Label1->SetFocusControl(cmbinext);
        Label2->SetFocusControl(cmboutext);
        Label3->SetFocusControl(edtdirectory);
        btnbrowse = b.Button(this, "btnbrowse", "Browse..", 282, 80, 78, 25);
        btnbrowse->OnClick = [this](TObject* Sender) { btnbrowseClick(Sender); };
        Chksubdirectories = b.Add(new TCheckBox(this), this, "Chksubdirectories", 12, 116, 348, 20);
        Chksubdirectories->SetCaption("Include sub-directories");
        Chksubdirectories->SetHint(
            "If this is checked then images within the folders of the directory above will also be renamed");
        ChkRenameOnCollision = b.Add(new TCheckBox(this), this, "ChkRenameOnCollision", 12, 140, 348, 20);
        ChkRenameOnCollision->SetCaption("Create new file names on collision");
        ChkRenameOnCollision->SetHint(
            "If this is checked then Lumora will automatically create a new file name if the file name to be "
            "created already exists.  Otherwise you will just be asked if you want to overwrite the destination "
            "file.");
        // Numbering a taken name is the default; unchecked, a taken name goes through the
        // overwrite question.
        ChkRenameOnCollision->SetChecked(true);
        ok = b.Button(this, "ok", "OK", 124, 200, 75, 25);
        ok->SetDefault(true);
        // OK carries no modal result; only FinishRun closes the form with mrOk, so a warning
        // leaves the form open.
        ok->OnClick = [this](TObject* Sender) { okClick(Sender); };
        cancel = b.Button(this, "cancel", "Cancel", 205, 200, 75, 25);
        cancel->SetCancel(true);
        // Cancel closes with mrCancel without touching any file.
        cancel->SetModalResult(mrCancel);
        BitBtn1 = b.Button(this, "BitBtn1", "&Help", 286, 200, 75, 25);
        BitBtn1->OnClick = [this](TObject* Sender) { BitBtn1Click(Sender); };
        // Hidden and never shown: it is used only to list the names of one folder for the loop in
        // okClick.
        Files = b.Add(new TFileListBox(this), this, "Files", 0, 0, 10, 10);
        Files->SetVisible(false);
        DiskScan = new TDiskScan(this);
        DiskScan->SetName("DiskScan");
        // Each file the scan finds is renamed at once; the finish event ends the run.
        DiskScan->OnFileFound = [this](TObject* Sender, const std::string& FileName) {
            DiskScanFileFound(Sender, FileName);
        };
        DiskScan->OnScanFinish = [this](TObject* Sender) { DiskScanScanFinish(Sender); };
        OnShow = [this](TObject* Sender) { FormShow(Sender); };
    });
}

void TdlgAutoRename_LM::FormShow(TObject*) {
    // Either pair of starting indexes differs, so the first OK passes the same-index check.
    cmbinext->SetItemIndex(FalseExtensionsOn ? 0 : 1);
    cmboutext->SetItemIndex(FalseExtensionsOn ? 1 : 0);
}

void TdlgAutoRename_LM::btnbrowseClick(TObject*) {
    // Without the folder dialog Browse does nothing; the form is brought back in front after the
    // dialog.
    if (dlgOpenDirectory)
        dlgOpenDirectory->FillTEditWithDirectory(edtdirectory,
                                                 "Please select a directory with files that you want to rename", false);
    BringToFront();
}

void TdlgAutoRename_LM::BitBtn1Click(TObject*) {
    Application->HelpContext(kAutoRenameHelpContext);
}

void TdlgAutoRename_LM::okClick(TObject*) {
    // Every press of OK turns the collision messages back on, even after an earlier All.
    RenamerCollisionMessages() = true;
    // Same index means the same choice in both lists, e.g. 2 and 2 (".gif" to ".gif"), and also 0
    // and 0 ("All Images" to "Original Extension") and 1 and 1 (".jpg/.jpeg" to ".jpg").
    if (cmbinext->GetItemIndex() == cmboutext->GetItemIndex()) {
        MessageDlg("You are attempting to rename files to their current extension", mtWarning, {mbOK}, 0);
        return;
    }
    std::string folder = Trim(edtdirectory->GetText());
    if (folder.empty()) {
        MessageDlg("You have not selected a directory.", mtWarning, {mbOK}, 0);
        return;
    }
    // Subfolder run: the scan walks the tree and calls DiskScanFileFound for each file.
    if (Chksubdirectories->GetChecked()) {
        // The answers given for all files in an earlier run are forgotten here too, so that an
        // old "overwrite all" cannot replace files without a question.
        ResetAllStates();
        TScreenCursor cursor(crHourGlass);
        DiskScan->SetStartDirectory(ExcludeTrailingPathDelimiter(folder));
        try {
            // Created before the first rename so every rename of the run is journalled and every
            // moved description batched.
            FJournal = std::make_unique<TMoveJournalScope>();
            FDescriptions = std::make_unique<TDescriptionBatch>();
            DiskScan->Scan();
        } catch (...) {
            // On an exception FinishRun still writes what was moved, refreshes the grid and
            // closes; without one, DiskScanScanFinish does that.
            MessageDlg(RenameFailed, mtWarning, {mbOK}, 0);
            FinishRun();
        }
        return;
    }
    // With the trailing delimiter, folder + a listed name is a full path, and the comparison below
    // matches the list's own form.
    folder = IncludeTrailingPathDelimiter(folder);
    // A folder already shown is read again, so the list holds the names as they are now; another
    // folder is set and listed.
    if (Files->GetDirectory() == folder)
        Files->ReadFileNames();
    else
        Files->SetDirectory(folder);
    // The edit shows the folder in the form the run uses.
    edtdirectory->SetText(folder);
    // The form stays open on an empty folder so another can be chosen.
    if (Files->GetCount() == 0) {
        MessageDlg("There are no files in the directory, " + folder, mtWarning, {mbOK}, 0);
        return;
    }
    ResetAllStates();
    {
        TScreenCursor cursor(crHourGlass);
        try {
            FJournal = std::make_unique<TMoveJournalScope>();
            FDescriptions = std::make_unique<TDescriptionBatch>();
            for (Integer i = 0; i < Files->GetCount(); ++i)
                if (!doautorename(folder + Files->GetItems()->Get(i))) break;
            // Descriptions are written before the journal goes, as FinishRun does.
            FDescriptions.reset();
            FJournal.reset();
            MessageDlg("File renaming is complete", mtInformation, {mbOK}, 0);
        } catch (...) {
            // A failed run shows no completion message, but FinishRun still keeps what was renamed
            // before the failure.
            MessageDlg(RenameFailed, mtWarning, {mbOK}, 0);
        }
    }
    FinishRun();
}

// Both resets do nothing when the run already released them, so every path can call this once at
// its end.
void TdlgAutoRename_LM::FinishRun() {
    FDescriptions.reset();
    FJournal.reset();
    const TFileOpsWindow& w = FileOpsWindow();
    // The main window's grid is refreshed only when it provides that callback.
    if (w.UpdateGridDirectory) w.UpdateGridDirectory(false);
    SetModalResult(mrOk);
}

void TdlgAutoRename_LM::DiskScanFileFound(TObject*, const std::string& FileName) {
    // A false answer stops the scan, so no further file is renamed.
    if (!doautorename(FileName)) DiskScan->Stop();
}

void TdlgAutoRename_LM::DiskScanScanFinish(TObject*) {
    // The descriptions are written before the message; the journal stays until FinishRun.
    FDescriptions.reset();
    MessageDlg("File renaming is complete", mtInformation, {mbOK}, 0);
    FinishRun();
}

// True means go on with the next file, whether this one was renamed or skipped; false ends the
// run.
bool TdlgAutoRename_LM::doautorename(const std::string& FileName) {
    const TFileOpsWindow& w = FileOpsWindow();
    // A file whose format is not supported, or with no format check at all, is skipped.
    if (!w.FormatSupported || !w.FormatSupported(FileName, true, 1)) return true;
    const std::string source = cmbinext->GetText();
    const std::string ext = LowerCase(ExtractFileExt(FileName));
    bool matches = false;
    // ".jpg/.jpeg" takes either extension, "All Images" asks the main window, and any other entry
    // must equal the extension lowercased, so "A.LMR" matches ".lmr".
    if (source == ".jpg/.jpeg")
        matches = ext == ".jpeg" || ext == ".jpg";
    else if (source == "All Images")
        matches = w.IsImageFile && w.IsImageFile(FileName);
    else
        matches = ext == source;
    if (!matches) return true;

    const std::string target = cmboutext->GetText();
    // "Original Extension" takes the extension of the format found in the content; an empty result
    // makes the file fail.
    const std::string newExt = target == "Original Extension" ? TImgFunctions::GetFormatExtension(FileName) : target;
    if (newExt.empty()) Fail(FileName);
    std::string newName = ChangeFileExt(FileName, newExt);
    // Already so named: nothing to do (an overwrite answer must not remove the file itself).
    if (newName == FileName || (FileExists(newName) && SameFile(FileName, newName))) return true;

    // A taken name is either an existing file or a directory.
    if (FileExists(newName) || DirectoryExists(newName)) {
        if (!ChkRenameOnCollision->GetChecked()) {
            // The overwrite question needs the folder dialog; without it the file fails.
            if (!dlgOpenDirectory) Fail(FileName);
            // The file goes to its new name only as the protocol answers: an old file it replaces
            // goes first (to the trash while that setting is on); "" and "1" leave it where it is.
            std::unique_ptr<TPendingFile> pending = JournaledMove(FileName, newName, true);
            std::string answer;
            dlgOpenDirectory->CheckConfirmOverwrite(FileName, newName, false, answer, pending.get());
            // An empty answer ends the whole run, "1" skips only this file, and any other answer
            // is the name the file now has.
            if (answer.empty()) return false;
            if (answer == "1") return true;
            // An answer naming a file while the move was not committed means the rename did not
            // happen.
            if (!pending->GetCommitted()) Fail(FileName);
            moveinidescription(FileName, answer);
            return true;
        }
        // The collision messages are shown only while the shared flag is set.
        newName = createnewfilename(newName, RenamerCollisionMessages());
        if (newName.empty()) Fail(FileName);
    }
    // A plain rename, journalled so the run's journal holds it.
    if (!JournaledRename(FileName, newName, false)) Fail(FileName);
    // The description follows the file only after the rename has succeeded.
    moveinidescription(FileName, newName);
    return true;
}

// Tries numbers in order and takes the first free one: for "x.png", "x2.png", then "x3.png", and
// so on.
std::string TdlgAutoRename_LM::createnewfilename(const std::string& FileName, bool Inform) {
    const std::string folder = ExtractFilePath(FileName);
    const std::string ext = ExtractFileExt(FileName);
    const std::string stem = ChangeFileExt(ExtractFileName(FileName), "");
    std::string name;
    for (Integer n = 2; n <= 20000 && name.empty(); ++n) {
        const std::string candidate = folder + stem + IntToStr(n) + ext;
        // A directory of that name counts as taken too.
        if (!FileExists(candidate) && !DirectoryExists(candidate)) name = candidate;
    }
    if (name.empty()) return {};
    // Answering All clears the shared flag, so later collisions are renamed without a message.
    if (Inform && MessageDlg("A file of the name, " + FileName + " already exists, so the file was renamed to " + name,
                             mtInformation, {mbOK, mbAll}, 0) == mrAll)
        RenamerCollisionMessages() = false;
    return name;
}
