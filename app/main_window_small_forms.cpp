// The main window's small forms: the tip of the day and the getting-started form (at start-up
// and from the Help menu), the about box, the options dialog, the maker's web page and the
// keyboard help.

#include "app/dialog_once.h"
#include "app/main_window.h"
#include "dialogs/maker_links.h"
#include "app/options_dialog.h"
#include "components/dock.h"
#include "dialogs/about_box.h"
#include "dialogs/getting_started.h"
#include "dialogs/quick_tips.h"
#include "dialogs/small_forms_window.h"
#include "framework/actions.h"
#include "framework/graphics.h"
#include "framework/std_controls.h"

namespace {

// The first open form of class T, or null.
template <class T>
T* FindOpenForm() {
    for (int i = 0; i < Screen->GetFormCount(); ++i)
        if (auto* form = dynamic_cast<T*>(Screen->GetForm(i))) return form;
    return nullptr;
}

}  // namespace

void TfrmMain::InstallSmallFormsWindow() {
    TSmallFormsWindow& w = SmallFormsWindow();
    w.ProgramFolder = [this] { return ProgramFolder; };
    w.TipsOnStart = [this] { return Settings.TipsOnStart; };
    w.SetTipsOnStart = [this](bool On) { Settings.TipsOnStart = On; };
    w.GetStarted = [this] { return Settings.GetStarted; };
    w.SetGetStarted = [this](bool On) { Settings.GetStarted = On; };
    w.ShowHelp = [](Integer Context) { Application->HelpContext(Context); };
    w.HelpContents = [this] {
        if (actHelpContents) actHelpContents->Execute();
    };
    w.LaunchBrowser = [this](const std::string& Address) { LaunchBrowser(Address); };
    w.CloseAllSecondaryWindows = [this] { CloseAllSecondaryWindows(); };
    w.ShowMainWindow = [this] { showmainwindow(); };
    w.NextWindow = [this] { nextwindow(); };
}

void TfrmMain::BindSmallFormCommands() {
    BindToolRunner("About1", [] { return ShowDialogOnce<TdlgAboutBox_LM>(); });
    BindToolRunner("mkquicktips", [this] {
        showTipsOnStart();
        return true;
    });
    BindToolRunner("actGettingStarted", [this] {
        ShowGettingStarted();
        return true;
    });
    BindToolRunner("mkOptions", [this] { return RunOptionsDialog(); });
    BindMenuItem("mkwebsite", &TfrmMain::mkwebsiteClick);
    BindMenuItem("mkkeyboard", &TfrmMain::mkkeyboardClick);
    HoldUnbuiltCommands();
}

void TfrmMain::ShowQuickTips() {
    TdlgQuickTips* tips = new TdlgQuickTips(this);
    tips->Show();
}

void TfrmMain::FocusQuickTips() {
    if (TdlgQuickTips* tips = FindOpenForm<TdlgQuickTips>()) DisplayForm(tips, false);
}

bool TfrmMain::TipsFocusDue() {
    // Start-up shows the tip before the main window. The window system activates the main window
    // as it maps it (the request to, made at its show, goes out then, and a window manager may
    // give a new window the focus by itself): the tip would lose the focus given before that.
    // The loop wakes when the window is mapped; were it never mapped, the tip gets the focus on
    // the first turn two seconds after it was shown.
    const bool mainComing = IsWindowVisible(this) && GetWindowState() != wsMinimized && !IsWindowOnScreen(this);
    return !mainComing || std::chrono::steady_clock::now() - State.TipsShownAt >= std::chrono::seconds(2);
}

void TfrmMain::ShowGettingStarted() {
    if (Tdlggettingstarted_LM* open = FindOpenForm<Tdlggettingstarted_LM>()) {
        DisplayForm(open, false);
        return;
    }
    Tdlggettingstarted_LM* form = new Tdlggettingstarted_LM(this);
    form->chkgetstart->SetChecked(Settings.GetStarted);
    form->Show();
    form->SetFocus();
}

void TfrmMain::actGettingStartedExecute(TObject* Sender) { ShowGettingStarted(); }

void TfrmMain::mkwebsiteClick(TObject* Sender) {
    BeginDialogDisplay(false, false, false);
    LaunchBrowser(kMakerWebPage);
    EndDialogDisplay(false, false, false, false, false);
}

void TfrmMain::mkkeyboardClick(TObject* Sender) { Application->HelpContext(15); }

bool TfrmMain::RunOptionsDialog() { return ShowDialogOnce<TdlgOptions>(); }

bool TfrmMain::LoadToolbarBackground(const std::string& FileName) {
    TBitmap picture;
    bool loaded = FileName.empty();
    if (!loaded) {
        try {
            picture.LoadFromFile(FileName);
            loaded = true;
        } catch (...) {
            picture.SetWidth(0);
            picture.SetHeight(0);
        }
    }
    dckTop->SetBackground(&picture);
    return loaded;
}
