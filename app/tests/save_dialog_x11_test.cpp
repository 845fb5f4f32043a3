// "Save as" with "Display advanced image save dialog" on, on a real X server under a window
// manager: the test program runs itself again on a virtual display (xvfb-run, openbox) with the
// xcb platform, where the save dialog and the save options are the real windows and xdotool types
// and clicks as a user does. "Advanced..." (where the dialog shows it, wherever the window manager
// put the dialog) opens the options of the format of the name typed, over the save dialog, where
// they take the user's clicks; what OK takes there is written. Skipped when the tools are missing
// (scripts/packages/viewer.txt).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/tests/program_x11.h"
#include "framework/dialog_service.h"
#include "framework/edit_controls.h"
#include "framework/std_controls.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"
#include "framework/timer.h"
#include "imaging/dialogs/img_file_dialogs.h"
#include "imaging/dialogs/io_previews_form.h"

namespace {

const char* const kSaveChild = "LUMORA_SAVE_DIALOG_X11_CHILD";

// The real save dialog and the real save options; any other question is the script's (and
// unexpected).
class TRealSaveDialogs : public TDialogService {
public:
    explicit TRealSaveDialogs(TScriptedDialogs& Script) : FScript(Script) { FPrevious = SetDialogService(this); }
    ~TRealSaveDialogs() override { SetDialogService(FPrevious); }
    Integer MessageDlg(const TDialogRequest& Request) override { return FScript.MessageDlg(Request); }
    bool InputQuery(const TDialogRequest& Request, std::string& Value) override {
        return FScript.InputQuery(Request, Value);
    }
    TModalResult ShowModal(TCustomForm* Form, const TDialogRequest& Request) override {
        if (dynamic_cast<TfIOPreviews*>(Form)) return TDialogService::ShowModal(Form, Request);
        return FScript.ShowModal(Form, Request);
    }
    bool ExecuteDialog(const TDialogRequest& Request, TDialogAnswer& Answer,
                       const std::function<bool(TDialogAnswer& Answer)>& Run) override {
        return Run(Answer);
    }
    void Beep(UINT Type) override { FScript.Beep(Type); }

private:
    TScriptedDialogs& FScript;
    TDialogService* FPrevious = nullptr;
};

class SaveDialogX11 : public ProgramX11 {};

}  // namespace

TEST(SaveDialogOnX11, AdvancedOpensTheFormatsOptionsOverTheSaveDialog) {
    if (!programx11::HaveTools()) GTEST_SKIP() << "xvfb-run or xdotool is missing";
    x11check::RunChildOnDisplay("SaveDialogX11", kSaveChild, true);
}

// Runs on the virtual display only.
TEST_F(SaveDialogX11, ChildOnTheDisplay) {
    if (!std::getenv(kSaveChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "Photos/";
    ASSERT_TRUE(ForceDirectories(folder));
    programx11::WritePicture(folder + "photo.png", 40, 30);
    ShowIn(folder, "photo.png");
    frmMain->Settings.AdvancedSave = true;
    frmMain->SetFileChanged(true);
    TRealSaveDialogs real(dialogs_);
    // A window the clicks never reach is given up after a while, so the check ends and fails.
    TTimer guard(nullptr);
    programx11::AnswerForgottenDialogs(guard, 30000, mrCancel);

    // In the save dialog the user types a JPEG name, clicks "Advanced...", sets the quality in the
    // JPEG options that open and clicks their OK once they show; then the dialog takes the name.
    bool optionsShown = false, optionsTaken = false, optionsDone = false;
    TfIOPreviews* options = nullptr;
    std::function<void()> useOptions = [&] {
        if (!options) return;  // closed (given up)
        if (!IsWindowVisible(options)) {
            uitest::RunLater(50, useOptions);
            return;
        }
        options->Edit22->SetText("20");
        x11check::Click(options->Button1);
        optionsTaken = uitest::WaitUntil([&] { return options->GetModalResult() == mrOk; }, 20000);
    };
    Application->OnModalBegin = [&](TObject*) {
        for (int i = 0; i < Screen->GetCustomFormCount() && !optionsShown; ++i)
            if (auto* f = dynamic_cast<TfIOPreviews*>(Screen->GetCustomForm(i))) {
                options = f;
                optionsShown = true;
                uitest::RunLater(50, useOptions);
            }
    };
    Application->OnModalEnd = [&](TObject*) {
        if (options && !options->GetFormState().Contains(fsModal)) {
            options = nullptr;
            optionsDone = true;
        }
    };
    uitest::WhenDialogOpens([&] {
        TButton* advanced = frmMain->imgSaveDialog->AdvancedButton;
        EXPECT_TRUE(advanced->GetShowing());
        x11check::XDoTool(programx11::FocusWindow(x11check::TopLevelId(advanced)) +
                          " key --delay 50 ctrl+a type --delay 50 saved.jpg");
        EXPECT_TRUE(
            uitest::WaitUntil([&] { return frmMain->imgSaveDialog->GetNameBoxFile() == folder + "saved.jpg"; }, 20000));
        x11check::Click(advanced);
        EXPECT_TRUE(uitest::WaitUntil([&] { return optionsDone; }, 40000));
        uitest::AcceptFileDialog("saved.jpg");
    });
    frmMain->mkSaveAs->Click();
    Application->OnModalBegin = nullptr;
    Application->OnModalEnd = nullptr;
    EXPECT_TRUE(optionsShown) << "Advanced opened nothing";
    EXPECT_TRUE(optionsTaken) << "the options did not take the click on OK";
    ASSERT_TRUE(FileExists(folder + "saved.jpg"));
    EXPECT_EQ(testtools::RunTool("identify -format '%Q' '" + folder + "saved.jpg'").Output, "20");
}
