// The small forms the main window fills: warning 1 from the warnings file beside the program,
// the progress form and the cancellable progress form halfway through their work, the tip of the
// day (tip 1 of the tips file beside the program), the getting-started form, the splash and the
// about box, the password prompt and the new-password dialog, the file renamer, the
// watch-folder tool, the scan dialog, and the options dialog of the started program page by page.
// "small_forms --png DIR" saves them as DIR/warning.png, DIR/progress.png, DIR/insert_info.png,
// DIR/tip_of_the_day.png, DIR/getting_started.png, DIR/splash.png, DIR/about.png,
// DIR/password_prompt.png, DIR/new_password.png, DIR/renamer.png, DIR/watch_directory.png,
// DIR/acquire.png and DIR/options_<page>.png (view, interface, thumbnails, slideshow, save,
// file_display, file_functions, security, other); without arguments the warning is shown.

#include <filesystem>
#include <string>

#include "app/options_dialog.h"
#include "components/ext_page_control.h"
#include "demo/demo_program.h"
#include "demo/demo_start.h"
#include "dialogs/about_box.h"
#include "dialogs/access_password.h"
#include "dialogs/auto_rename.h"
#include "dialogs/gauge.h"
#include "dialogs/getting_started.h"
#include "dialogs/input.h"
#include "dialogs/insert_info.h"
#include "dialogs/new_password.h"
#include "dialogs/progress.h"
#include "dialogs/quick_tips.h"
#include "dialogs/splash.h"
#include "dialogs/twain_dialog.h"
#include "dialogs/warning.h"
#include "dialogs/watch_directory.h"
#include "framework/comctrls.h"
#include "framework/edit_controls.h"
#include "framework/file_utils.h"
#include "framework/math_utils.h"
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

    // The tip of the day on its first tip.
    QuickTipsReseed = [] { RandSeed = 0; };
    auto* tips = new TdlgQuickTips(Application);
    uitest::ShowForm(tips);
    tips->edttips->SetTag(1);
    tips->showtip();
    ok = SaveDemoPng(tips, dir + "tip_of_the_day.png") && ok;
    tips->Free();

    auto* started = new Tdlggettingstarted_LM(Application);
    started->chkgetstart->SetChecked(true);
    uitest::ShowForm(started);
    ok = SaveDemoPng(started, dir + "getting_started.png") && ok;
    started->Free();

    auto* splash = new TdlgSplash_LM(Application);
    uitest::ShowForm(splash);
    ok = SaveDemoPng(splash, dir + "splash.png") && ok;
    splash->Free();

    auto* about = new TdlgAboutBox_LM(Application);
    uitest::ShowForm(about);
    ok = SaveDemoPng(about, dir + "about.png") && ok;
    about->Free();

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

    // The options dialog of the program started on a folder of its own.
    const std::string work = dir + "options_run/";
    std::filesystem::create_directories(work + "start");
    // The program is given no file to show.
    SetCommandLine(1, argv);
    StartDemoProgram(work, work + "start/");
    auto* options = new TdlgOptions(Application);
    uitest::ShowForm(options);
    static const char* const pages[] = {"view", "interface", "thumbnails", "slideshow", "save",
                                        "file_display", "file_functions", "security", "other"};
    for (int page = opView; page <= opOther; ++page) {
        options->pcoptions->SetActivePage(options->Page(page));
        uitest::ProcessEvents();
        ok = SaveDemoPng(options, dir + "options_" + pages[page] + ".png") && ok;
    }
    options->Free();
    EndDemoProgram(work);
    return ok ? 0 : 1;
}
