// The main window's tool launchers: the tool commands run by their rows of app/tool_rules.h, the
// Thumbnails menu's states, the FAQ, and e-mailing the selection through the mail library.

#include <vector>

#include "app/dialog_once.h"
#include "app/main_window.h"
#include "app/tool_rules.h"
#include "catalogue/file_list.h"
#include "catalogue/file_record_comp.h"
#include "catalogue/formats_dialog.h"
#include "dialogs/batch_conversion.h"
#include "dialogs/open_directory.h"
#include "dialogs/print_dialog.h"
#include "dialogs/twain_dialog.h"
#include "dialogs/watch_directory.h"
#include "framework/actions.h"
#include "framework/dialog_service.h"
#include "framework/dynlib.h"
#include "framework/edit_controls.h"
#include "framework/exceptions.h"
#include "framework/file_utils.h"
#include "framework/menus.h"
#include "framework/std_controls.h"
#include "framework/string_list.h"
#include "framework/sysutils.h"
#include "imaging/formats/twain.h"
#include "imaging/img_view.h"
#include "mailer/mailvane.h"
#include "platform/launch.h"

namespace {

// The fixed opening of every mail library problem message; MailLibraryProblem puts it first.
const char* const MailLibraryMessage =
    "An error was encountered calling the library, 'Mailvane.so'!  It may be missing or an incorrect version.  "
    "Please reinstall this software";

// The message for a mail library that could not be used: the message above, then the file, what
// it is for and why the loader refused it.
std::string MailLibraryProblem(const std::string& LibraryFile, const std::string& Problem) {
    // Joins the opening, a blank line, the library's path and the loader's reason, so the user
    // sees which file failed and why.
    return std::string(MailLibraryMessage) + "\n\n" + LibraryFile +
           ", which hands e-mail to the desktop's mail client: " + Problem;
}

// The message of a SendEmail result other than 0.
std::string MailResultMessage(int Result) {
    // Each known mail result code has its own text; any code not listed falls to the general error
    // text.
    switch (Result) {
        case MAILVANE_NOT_SENT: return "Your e-mail was not sent successfully!";
        case MAILVANE_LOGON_FAILED: return "Lumora was unable to log onto your e-mail software!";
        case MAILVANE_NO_MAIL_SYSTEM:
            return "Desktop mail hand-over (xdg-email) support could not be detected on this system.  You may not "
                   "have e-mail software for the desktop's mail hand-over installed, or it may be installed "
                   "incorrectly";
        default: return "An error was encountered whilst sending your e-mail!";
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The commands

void TfrmMain::BindToolCommands() {
    // The dialogs built so far; the other rows keep their commands hidden.
    const std::pair<const char*, std::function<bool()>> runners[] = {
        {"Formats1", [this] { return RunFormatsDialog(); }},
        {"mkFAQ", [this] { return OpenFAQ(); }},
        {"actBatchConversion", [] { return ShowDialogOnce<TdlgBatchConversion>(); }},
        {"mkWatchDirectory", [this] { return RunWatchDirectory(); }},
        {"mkAcquire", [this] { return RunAcquireDialog(); }},
        {"mkEditGIF", [this] { return RunFrameEditor(); }},
        {"mkViewAVIFrames", [this] { return RunFrameEditor(); }},
        {"mkCreateHTML", [this] { return RunHTMLWizard(); }},
        {"mkThumbSheets", [this] { return RunThumbSheets(); }},
        {"mkFileList", [this] { return RunFileList(); }},
    };
    // Each runner is bound by command name; a name FindCommand does not resolve gets no handler.
    for (const auto& [name, run] : runners) BindToolRunner(name, run);
    actEmailFile->OnExecute = [this](TObject* Sender) { actEmailFileExecute(Sender); };
    actFilePrint->OnExecute = [this](TObject* Sender) { actFilePrintExecute(Sender); };
    mnuThumbnails->OnClick = [this](TObject* Sender) { mnuThumbnailsClick(Sender); };
    HoldUnbuiltCommands();
}

void TfrmMain::BindToolRunner(const std::string& Command, std::function<bool()> Run) {
    // The command name and runner are captured by value so the handler outlives the local array.
    // The tool row is looked up again in RunToolCommand each time the command runs.
    TNotifyEvent execute = [this, Command, Run = std::move(Run)](TObject*) { RunToolCommand(Command, Run); };
    TComponent* command = FindCommand(Command);
    // An action only gets its handler, while a menu item is also shown and enabled here.
    if (auto* action = dynamic_cast<TCustomAction*>(command)) {
        action->OnExecute = std::move(execute);
    } else if (auto* item = dynamic_cast<TMenuItem*>(command)) {
        item->OnClick = std::move(execute);
        item->SetVisible(true);
        item->SetEnabled(true);
    }
}

void TfrmMain::RunToolCommand(const std::string& Command, const std::function<bool()>& Dialog) {
    // A command with no row in the tool rules does nothing.
    const TToolCommand* row = FindToolCommand(Command);
    if (!row) return;
    // Each failed precondition returns before the dialog, so no display bracket is opened and
    // nothing needs closing.
    switch (row->Precondition) {
        case tpNone: break;
        case tpFileListHasItems:
            if (!GridControl->HasItems()) {
                MessageDlg(row->Refusal, mtInformation, {mbOK}, 0);
                return;
            }
            break;
        case tpSelection:
            if (!checkhasselection(GridControl->GetSelectedCount() > 0)) return;
            break;
        case tpLargeAVIConfirmed:
            if (!ConfirmLargeAVI()) return;
            break;
    }
    // An empty FailureMessage shows nothing. InformFailure picks the information icon over the
    // warning one.
    auto failed = [row] {
        if (*row->FailureMessage)
            MessageDlg(row->FailureMessage, row->InformFailure ? mtInformation : mtWarning, {mbOK}, 0);
    };
    // Unbracketed rows ignore the dialog's result; a throw only reports the failure.
    if (!row->Bracketed) {
        try {
            Dialog();
        } catch (...) {
            failed();
        }
        return;
    }
    // The bracket always closes, because any throw from the dialog is caught above. A throw leaves
    // ok false, so EndOtherwise's flags apply.
    BeginDialogDisplay(row->Begin.UnloadImage, row->Begin.BlockThumbnails, row->Begin.SaveFilter);
    bool ok = false;
    try {
        ok = Dialog();
    } catch (...) {
        failed();
    }
    // For example, a dialog returning true takes EndAfterOK's relist and refresh flags; a false
    // return or a throw takes EndOtherwise's.
    const TBracketEnd& end = ok ? row->EndAfterOK : row->EndOtherwise;
    EndDialogDisplay(end.Relist, end.ForceFolderRelist, end.LoadAfter, end.RefreshThumbnails, end.RestoreFilter);
    // A file chosen inside the dialog is shown only after the bracket closes. It is moved out and
    // cleared first, because a moved-from string is left unspecified and a later run must find it
    // empty.
    if (!FileToShowAfterDialog.empty()) {
        const std::string file = std::move(FileToShowAfterDialog);
        FileToShowAfterDialog.clear();
        directshow(file, false);
    }
}

bool TfrmMain::RunFormatsDialog() {
    // The filter is rebuilt only when the formats dialog returns true.
    const bool ok = ShowDialogOnce<TdlgFormats>();
    if (ok) CreateFilter();
    return ok;
}

bool TfrmMain::RunWatchDirectory() {
    // The dialog is created on first use and kept only while a directory is being watched.
    if (!dlgwatchdirectory) dlgwatchdirectory = new Tdlgwatchdirectory(this);
    dlgwatchdirectory->edtWatchDir->SetText(Settings.WatchDirectoryDirectory);
    dlgwatchdirectory->chkwatchdirectory->SetChecked(WatchingDirectory());
    const bool ok = dlgwatchdirectory->ShowModal() == mrOk;
    if (ok) Settings.WatchDirectoryDirectory = dlgwatchdirectory->edtWatchDir->GetText();
    // When watching is off after the dialog, the dialog is freed, so the next run builds a fresh
    // one. The menu check then mirrors the watch state either way.
    if (!WatchingDirectory()) {
        dlgwatchdirectory->Free();
        dlgwatchdirectory = nullptr;
    }
    mkWatchDirectory->SetChecked(WatchingDirectory());
    return ok;
}

bool TfrmMain::RunAcquireDialog() {
    // Below state 2 the source manager is loaded only to prove it can be, then unloaded. If it
    // cannot load, the throw reaches RunToolCommand, which shows the row's failure message.
    if (TWAIN_GetState() < 2) {
        if (!TWAIN_LoadSourceManager()) throw Exception("The scanner source manager cannot be loaded");
        TWAIN_UnloadSourceManager();
    }
    return ShowDialogOnce<TdlgTwain>();
}

bool TfrmMain::OpenFAQ() {
    const std::string faq = ProgramFolder + "FAQ.txt";
    if (!FileExists(faq)) {
        MessageDlg("Lumora cannot locate the file, " + faq, mtWarning, {mbOK}, 0);
        return false;
    }
    // Under the ShellExecute convention, a return of 32 or less is a failure, so the command
    // reports false.
    return ShellExecute(this, "open", faq, "", ProgramFolder, SW_SHOWNORMAL) > 32;
}

void TfrmMain::mnuThumbnailsClick(TObject* Sender) {
    const bool items = GridControl->HasItems();
    // These items are enabled only when the grid has items and the item is visible, so a hidden
    // item also stays disabled.
    for (const char* name : {"mkThumbSheets", "mkCreateHTML", "mkFileList"})
        if (auto* item = dynamic_cast<TMenuItem*>(FindComponent(name))) item->SetEnabled(items && item->GetVisible());
    if (auto* item = dynamic_cast<TMenuItem*>(FindComponent("mkSelAsThumb")))
        item->SetVisible(items && DisplayMode() == 0 && imgimage->GetSelected());
    if (auto* item = dynamic_cast<TMenuItem*>(FindComponent("mkCaptureVideotoThumb"))) {
        // Shown only in the media panel (mode 2) while a picture is playing or paused; it is
        // enabled exactly when shown.
        item->SetVisible(items && DisplayMode() == 2 && MediaHasPicture() && MediaPlayingOrPaused());
        item->SetEnabled(item->GetVisible());
    }
}

// ---------------------------------------------------------------------------------------------
// E-mail

void TfrmMain::actEmailFileExecute(TObject* Sender) {
    // Without a selection, checkhasselection returns false and nothing is sent.
    if (!checkhasselection(GridControl->GetSelectedCount() > 0)) return;
    TStringList files;
    SelectionToStringList(&files, true);
    SendFilesByEmail(&files);
}

void TfrmMain::SendFilesByEmail(TStrings* Files) {
    std::vector<std::string> names;
    // The names are copied into a vector, so the hand-over does not keep the caller's list.
    for (Integer i = 0; i < Files->GetCount(); ++i) names.push_back(Files->Get(i));
    // The hand-over is made once and reused; its callback reports each answer through
    // ReportMailAnswer.
    if (!MailHandOver)
        MailHandOver =
            std::make_unique<TMailHandOver>([this](bool LibraryUsable, int Result, const std::string& Problem) {
                ReportMailAnswer(LibraryUsable, Result, Problem);
            });
    // The library beside the program, loaded for this one call.
    MailHandOver->Send(ProgramFolder + MAILVANE_LIBRARY_NAME, std::move(names));
}

// Three outcomes are possible. An unusable library gets the library message; a hand-over gets only
// a beep; any other result gets its own warning.
void TfrmMain::ReportMailAnswer(bool LibraryUsable, int Result, const std::string& Problem) {
    if (!LibraryUsable)
        MessageDlg(MailLibraryProblem(ProgramFolder + MAILVANE_LIBRARY_NAME, Problem), mtWarning, {mbOK}, 0);
    else if (Result == MAILVANE_HANDED_OVER)
        Performbeep(false);
    else
        MessageDlg(MailResultMessage(Result), mtWarning, {mbOK}, 0);
}

// ---------------------------------------------------------------------------------------------
// Printing

void TfrmMain::actFilePrintExecute(TObject* Sender) {
    // Printing is ignored while a file is loading.
    if (State.FileLoading) return;
    // A file is usable when it is named and its last load did not fail. Printing still goes on if
    // the grid has items.
    const bool usable = !CurrentFile.FullName.empty() && !State.LastLoadFailed;
    if (!usable && !GridControl->HasItems()) return;
    // Unsaved changes are offered for saving first; declining the prompt stops the print.
    if (CurrentFileChanged() && !prompttosavecurrentfile()) return;
    const Integer display = DisplayMode();
    if (display == 2) {
        // Sound prints nothing.
        if (MediaHasPicture()) PrintVideoFrame();
        return;
    }
    // The web view (mode 4) and office files are printed by an external program. On failure, the
    // launch's own cause is appended when one is known.
    if (display == 4 || CurrentFile.FileType == lmOffice) {
        if (!dlgOpenDirectory->ExternalFilePrint(CurrentFile.FullName)) {
            const std::string cause = LastLaunchFailure();
            MessageDlg("An error was encountered printing the file, " + CurrentFile.Name + "!" +
                           (cause.empty() ? "" : "  " + cause),
                       mtWarning, {mbOK}, 0);
        }
        return;
    }
    // Print errors are swallowed, so the display bracket is always closed.
    BeginDialogDisplay(false, false, false);
    try {
        PrintFile(CurrentFile, imgimage, RTFPanel, GridControl->GetSelectedCount() > 1);
    } catch (...) {}
    EndDialogDisplay(false, false, false, false, false);
}

void TfrmMain::PrintFile(const TFileRecord& Rec, TImagoView* View, TRichEdit* RichEdit, bool SeveralFiles) {
    // Only image and text records open the printer dialog. The print-selection choice is enabled
    // only when more than one file is selected.
    if (Rec.FileType != lmImage && Rec.FileType != lmText) return;
    ShowDialogOnce<TdlgPrinter>([&](TdlgPrinter* Dialog) {
        Dialog->PrintView = View;
        Dialog->PrintRichEdit = RichEdit;
        Dialog->PrintFileRecord->SetRecord(Rec);
        Dialog->rdbPrintSelection->SetEnabled(SeveralFiles);
    });
}
