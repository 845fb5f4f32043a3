// The small forms the main window fills: warning 1 from the warnings file beside the program,
// the progress form and the cancellable progress form halfway through their work; the password
// prompt and the new-password dialog, the file renamer, the watch-folder tool and the scan
// dialog. "small_forms --png DIR" saves them as DIR/warning.png, DIR/progress.png,
// DIR/insert_info.png, DIR/password_prompt.png, DIR/new_password.png, DIR/renamer.png,
// DIR/watch_directory.png and DIR/acquire.png; without arguments the warning is shown.

#include <string>

#include "demo/demo_start.h"
#include "dialogs/access_password.h"
#include "dialogs/auto_rename.h"
#include "dialogs/gauge.h"
#include "dialogs/input.h"
#include "dialogs/insert_info.h"
#include "dialogs/new_password.h"
#include "dialogs/progress.h"
#include "dialogs/twain_dialog.h"
#include "dialogs/warning.h"
#include "dialogs/watch_directory.h"
#include "framework/comctrls.h"
#include "framework/edit_controls.h"
#include "framework/file_utils.h"
#include "framework/std_controls.h"

int main(int argc, char** argv) {
    const std::string folder = StartDemo(argc, argv, "Small forms");
    const std::string program = ExtractFilePath(Application->GetExeName());

    auto* warning = new TdlgWarning(Application);
    warning->Fill(ReadWarningText(program + "Warning.res", 1), true, 19);
    if (folder.empty()) {
        warning->ShowModal();
        return 0;
    }
    ForceDirectories(folder);
    const std::string dir = IncludeTrailingPathDelimiter(folder);
    bool ok = true;

    uitest::ShowForm(warning);
    ok = SaveDemoPng(warning, dir + "warning.png") && ok;
    warning->Free();

    auto* progress = new TdlgProgress(Application);
    progress->lblmessage->SetCaption("Converting holiday_042.jpg to PNG..");
    progress->Gauge->SetProgress(45);
    uitest::ShowForm(progress);
    ok = SaveDemoPng(progress, dir + "progress.png") && ok;
    progress->Free();

    auto* insert = new Tdlginsertinfo(Application);
    insert->lblmessage->SetCaption("Adding 12 of 40 files to the bookmark list..");
    insert->ProgressBar->SetPosition(30);
    uitest::ShowForm(insert);
    ok = SaveDemoPng(insert, dir + "insert_info.png") && ok;
    insert->Free();

    // Each form shown as its user meets it, saved, freed.
    auto save = [&](TCustomForm* Form, const char* Name) {
        uitest::ShowForm(Form);
        ok = SaveDemoPng(Form, dir + Name) && ok;
        Form->Free();
    };
    TdlgInput* prompt = NewPasswordPrompt();
    prompt->edtvalue->SetText("secret");
    save(prompt, "password_prompt.png");

    auto* newPassword = new TdlgNewPassword(Application);
    newPassword->pwedit1->SetText("secret");
    newPassword->pwEdit2->SetText("secr");
    save(newPassword, "new_password.png");

    auto* renamer = new TdlgAutoRename_LM(Application);
    renamer->FalseExtensionsOn = true;
    renamer->edtdirectory->SetText("/home/ann/Pictures/Holiday/");
    renamer->Chksubdirectories->SetChecked(true);
    save(renamer, "renamer.png");

    auto* watch = new Tdlgwatchdirectory(Application);
    watch->chkwatchdirectory->SetChecked(true);
    watch->edtWatchDir->SetText("/home/ann/Pictures/Camera");
    save(watch, "watch_directory.png");

    auto* acquire = new TdlgTwain(Application);
    uitest::ShowForm(acquire);
    acquire->edtsavename->SetText("/home/ann/Pictures/Scans/Image.jpg");
    acquire->chkautoincrement->SetChecked(true);
    ok = SaveDemoPng(acquire, dir + "acquire.png") && ok;
    acquire->Free();
    return ok ? 0 : 1;
}
