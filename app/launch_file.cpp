/*
 * Launches a catalogue file in another program, asking for and storing the kind's editor when no
 * program is given, and reports a failed launch either as a plain warning or with a choice to go
 * on launching further files.
 */
#include "app/launch_file.h"

#include "app/main_window.h"
#include "catalogue/format_records.h"
#include "dialogs/open_directory.h"
#include "framework/dialog_service.h"
#include "framework/dialogs.h"
#include "framework/exceptions.h"
#include "framework/forms.h"
#include "platform/launch.h"

// Cancel at this confirmation returns "" without showing the open dialog, and nothing is stored.
std::string AskEditorProgram(TLMFileTypes Kind) {
    if (MessageDlg("Lumora cannot launch this file because you have not specified your editing application!  Do "
                   "you want to do this now?",
                   mtConfirmation, {mbOK, mbCancel}, 0) != mrOk)
        return {};
    const std::string editor = ChooseEditingApplication();
    if (!editor.empty()) SetFormatEditor(Kind, editor);
    return editor;
}

std::string ChooseEditingApplication() {
    // The dialog is freed on the normal path and on the exception path, where the exception is
    // rethrown after the free.
    auto* dialog = new TOpenDialog(nullptr);
    std::string editor;
    try {
        dialog->SetName("dlgOpenEditor");
        dialog->SetTitle("Select Editing Application");
        dialog->SetOptions(dialog->GetOptions() + TOpenOptions{ofFileMustExist});
        if (dialog->Execute()) editor = dialog->GetFileName();
    } catch (...) {
        dialog->Free();
        throw;
    }
    dialog->Free();
    return editor;
}

bool TfrmMain::LaunchFile(const TFileRecord& Rec, std::string Program, bool ProgramGiven, bool AskToContinue) {
    // With ProgramGiven set the program is used as it is, even empty, and the user is never asked.
    if (!ProgramGiven && Program.empty()) Program = AskEditorProgram(Rec.FileType);
    if (!ProgramGiven && Program.empty()) {
        Screen->SetCursor(crDefault);
        return false;
    }
    bool goOn = true;
    // The folder chooser's launch service opens the file with the program.
    const bool launched =
        dlgOpenDirectory ? dlgOpenDirectory->LaunchFile(Program, Rec.FullName) : LaunchFileWith(Program, Rec.FullName);
    // The cause is appended only when LastLaunchFailure has one; with AskToContinue only No stops
    // further launches, while Yes and All both return true.
    if (!launched) {
        const std::string cause = LastLaunchFailure();
        const std::string message =
            "An error was encountered launching the file, " + Rec.FullName + "!" + (cause.empty() ? "" : "  " + cause);
        if (AskToContinue)
            goOn = DisplayMessageDlg(message + "  Do you want to continue launching files?", mtWarning,
                                     {mbYes, mbNo, mbAll}, mrYes) != mrNo;
        else
            MessageDlg(message, mtWarning, {mbOK}, 0);
    }
    Screen->SetCursor(crDefault);
    return goOn;
}

void TfrmMain::RunAfterPasswordProgram(const std::string& Program) {
    // A result of 32 or below counts as failure and becomes an EInOutError naming the program.
    if (ShellExecuteFile(Program, "", "", SW_SHOWNORMAL) <= 32) throw EInOutError("Cannot run " + Program);
}
