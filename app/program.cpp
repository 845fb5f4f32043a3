#include "app/program.h"

#include <cstdio>

#include "app/app_paths.h"
#include "app/file_error_rules.h"
#include "app/main_window.h"
#include "catalogue/file_list.h"
#include "catalogue/formats_dialog.h"
#include "catalogue/temp_db.h"
#include "components/one_instance.h"
#include "dialogs/export_window.h"
#include "dialogs/file_ops_window.h"
#include "dialogs/image_dialogs_window.h"
#include "dialogs/open_directory.h"
#include "dialogs/small_forms_window.h"
#include "dialogs/splash.h"
#include "framework/dialog_service.h"
#include "framework/file_utils.h"
#include "framework/forms.h"
#include "framework/session_end.h"
#include "framework/sysutils.h"

namespace {

// The format records find their files in the main window's folders and are rebuilt through a
// formats dialog made for the purpose.
void InstallFormatRecordHooks() {
    FormatServices().ProgramFolder = [] { return frmMain ? frmMain->GetFolder(0) : AppProgramFolder(); };
    FormatServices().WindowsFolder = [] { return frmMain ? frmMain->GetWindowsDir() : ChooseAppFolders().DataFolder; };
    FormatServices().ReportSaveError = [](const std::string& FileName) {
        if (frmMain) frmMain->ShowSaveFileError(FileName, {mbOK});
    };
    FormatServices().GetFalseExtension = [] { return frmMain ? frmMain->Settings.FalseExtension : std::string(".lm"); };
    FormatServices().SetFalseExtension = [](const std::string& Ext) {
        if (frmMain) frmMain->Settings.FalseExtension = Ext;
    };
    frmMain->FormatRecordHooks.ResetToDefaults = [](bool AskAssociations) {
        TdlgFormats* dialog = new TdlgFormats(nullptr);
        try {
            dialog->GetDefaultSettings_BuildList(AskAssociations && FormatServices().OfferDesktopSetup);
        } catch (...) {
            dialog->Free();
            throw;
        }
        dialog->Free();
    };
}

// The data module reaches the main window's browse mode, listing settings and message handling.
void InstallTempDBHooks() {
    TTempDBHooks& hooks = dmTempDB->Hooks;
    hooks.BrowseMode = [] { return frmMain ? frmMain->Mode : 0; };
    hooks.IgnoreFileType = [](const std::string& Name) { return frmMain && frmMain->IgnoreFileType(Name); };
    hooks.ShowHiddenFiles = [] { return frmMain && frmMain->Settings.ShowHiddenFiles; };
    hooks.ShowSystemFiles = [] { return frmMain && frmMain->Settings.ShowSystemFiles; };
    hooks.ProcessMessages = [] { Application->ProcessMessages(); };
    hooks.SetBookmarkFileChanged = [](bool Changed) {
        if (frmMain) frmMain->SetBookmarkFileChanged(Changed);
    };
    hooks.ErrorBeep = [] {
        if (frmMain) frmMain->Performbeep(true);
    };
    hooks.FormatSupported = [](const std::string& FullName) {
        return !frmMain || frmMain->checkformatsupported(FullName, true, 0);
    };
    // The view is reloaded also while start-up, which applies no filter yet, is incomplete.
    hooks.ApplyCurrentFilter = [] {
        if (!frmMain) return;
        if (frmMain->StartupIncomplete)
            frmMain->GridControl->Refresh();
        else
            frmMain->SetCurrentFilter(true);
    };
    hooks.ShowSaveFileError = [](const std::string& FileName, int Error) {
        if (frmMain) frmMain->ShowSaveFileError(FileName, {mbOK}, Error);
    };
    hooks.DataFolder = [] { return frmMain ? frmMain->GetFolder(4) : std::string(); };
    hooks.DeleteUserFile = [](const std::string& FileName) { return frmMain && frmMain->DeleteListFile(FileName); };
    hooks.OnRemovableDrive = [](const std::string& FullName) {
        return dlgOpenDirectory && dlgOpenDirectory->IsRemovableDrive(FullName, false);
    };
}

// A start that found a running copy which took its connection but never answered: the user is
// told, on the screen and on standard error, since nothing else shows.
void ReportUnansweredStart() {
    const Integer seconds = (TOneInstance::GetAnswerWaitTime() + 999) / 1000;
    const std::string text = "Lumora is running already, but it has not answered for " + IntToStr(seconds) +
                             (seconds == 1 ? " second" : " seconds") +
                             ". It may be busy with a long task, or it has stopped responding: wait for it, or end "
                             "it, and then start Lumora again.";
    std::fprintf(stderr, "lumora: %s\n", text.c_str());
    MessageDlg(text, mtError, {mbOK});
}

// A start that found no runtime folder of the user's own and private, or could not make or reach
// its socket there, runs alone: the user is told which and why, since later starts then run
// beside it.
void ReportRunningAlone(const TOneInstance& Instance) {
    std::string why;
    if (!Instance.GetRefusedFolder().empty())
        why = "the folder " + Instance.GetRefusedFolder() + " is not yours alone, or its name is too long.";
    else if (Instance.GetSocketError() != 0)
        why = "its socket " + Instance.GetSocketPath() +
              " cannot be made or reached: " + SysErrorMessage(Instance.GetSocketError()) + ".";
    else
        return;
    const std::string text = "Lumora cannot find out whether it is running already: " + why +
                             " This copy runs on its own, and a later start runs as another copy beside it.";
    std::fprintf(stderr, "lumora: %s\n", text.c_str());
    MessageDlg(text, mtWarning, {mbOK});
}

}  // namespace

void CreateProgramForms() {
    Application->Initialize();
    Application->SetTitle("Lumora");
    Application->CreateForm(frmMain);
    InstallFormatRecordHooks();
    frmMain->InstallSmallFormsWindow();
    Application->CreateForm(dlgSplash_LM);
    // A copy that handed its parameters to the running one, or that must not run beside it, ends
    // without showing anything; a start that asks for the access password shows the question first.
    if (!frmMain->OneInstance1->GetHandedOver() && !frmMain->OneInstance1->GetNoAnswer() &&
        !frmMain->AccessPasswordStored()) {
        dlgSplash_LM->Show();
        dlgSplash_LM->Update();
    }
    Application->CreateForm(dlgOpenDirectory);
    frmMain->InstallFileOpsWindow();
    frmMain->InstallExportWindow();
    dmTempDB = Create<TdmTempDB>(Application);
    InstallTempDBHooks();
}

void FreeProgramForms() {
    FileOpsWindow() = TFileOpsWindow{};
    SmallFormsWindow() = TSmallFormsWindow{};
    ExportWindow() = TExportWindow{};
    ImageDialogsWindow() = TImageDialogsWindow{};
    if (dmTempDB) dmTempDB->Free();
    if (dlgOpenDirectory) dlgOpenDirectory->Free();
    if (dlgSplash_LM) dlgSplash_LM->Free();
    if (frmMain) frmMain->Free();
}

int RunProgram() {
    CreateProgramForms();
    if (frmMain->OneInstance1->GetNoAnswer()) {
        ReportUnansweredStart();
        FreeProgramForms();
        return 1;
    }
    // The running copy shows nothing for a name that names nothing: the later start tells it.
    if (const std::string missing = MissingArgumentText(ParamFileName(1));
        frmMain->OneInstance1->GetHandedOver() && !missing.empty()) {
        std::fprintf(stderr, "lumora: %s\n", missing.c_str());
        MessageDlg(missing, mtWarning, {mbOK});
        FreeProgramForms();
        return 1;
    }
    ReportRunningAlone(*frmMain->OneInstance1);
    SetSessionEndHandler([] {
        if (frmMain) frmMain->EndSession();
    });
    Application->Run();
    // A session that ended inside a dialog ended the loop: the window closes now.
    if (frmMain->SessionEnding && frmMain->GetVisible()) frmMain->Close();
    SetSessionEndHandler(nullptr);
    FreeProgramForms();
    return 0;
}
