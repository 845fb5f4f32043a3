// The hints that explain a dialog, on a virtual display under openbox: each shows over its dialog
// while the dialog is open, chosen through the menu as a user does, and neither stays waiting
// for the dialog to close nor comes after it. Skipped when the tools are missing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/options_dialog.h"
#include "app/tests/modal_log.h"
#include "app/tests/program_x11.h"
#include "components/tests/x11_check.h"
#include "dialogs/warning.h"
#include "framework/dialog_service.h"
#include "framework/testing/skips.h"
#include "framework/timer.h"
#include "framework/window_backend.h"

namespace {

const char* const kDialogHintsChild = "LUMORA_DIALOG_HINTS_X11_CHILD";

class DialogHintsX11 : public ProgramX11 {};

}  // namespace

TEST(DialogHintsOnX11, EachDialogsHintShowsOverItWhileItIsOpenAndNotAfter) {
    if (!programx11::HaveTools()) GTEST_SKIP() << "xvfb-run or xdotool is missing";
    x11check::RunChildOnDisplay("DialogHintsX11", kDialogHintsChild, true);
}

// Runs on the virtual display under openbox only.
TEST_F(DialogHintsX11, ChildOnTheDisplay) {
    if (!std::getenv(kDialogHintsChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "Pictures/";
    ASSERT_TRUE(ForceDirectories(folder));
    programx11::WritePicture(folder + "a.png", 60, 40);
    ShowIn(folder, "a.png");
    ASSERT_TRUE(CopyFileVerified(std::string(std::getenv("LUMORA_TEST_SOURCE_DIR")) + "/app/data/Warning.res",
                                 program_ + "Warning.res"));

    // Each modal form as it opens, with the modal form it opens over.
    TModalLog log;
    std::vector<std::string>& opened = log.Opened;

    // The dialogs whose show asks for a hint, each through its menu item (the scanner dialog's
    // asks through the same deferred hint, ShowWarningLater).
    struct TCase {
        std::string Menu;
        std::string Item;
        Integer Hint;
        std::function<bool(TCustomForm*)> IsDialog;
    };
    const std::vector<TCase> cases = {
        {"File", "Options..", 29, [](TCustomForm* f) { return dynamic_cast<TdlgOptions*>(f) != nullptr; }},
    };
    TDialogService* scripted = SetDialogService(nullptr);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Item);
        frmMain->Settings.WarningVisible[c.Hint] = true;
        opened.clear();
        TCustomForm* dialog = nullptr;
        // The user: waits for the dialog, then for its hint over it, closes the hint with its
        // button, then cancels the dialog.
        programx11::TUserScript user({
            {"the dialog opens",
             [&] {
                 TCustomForm* f = lumora_detail::ModalForm();
                 if (!f || !c.IsDialog(f) || !programx11::Viewable(f)) return false;
                 dialog = f;
                 return true;
             },
             [] {}},
            {"its hint shows over it",
             [&] {
                 auto* hint = dynamic_cast<TdlgWarning*>(lumora_detail::ModalForm());
                 return hint && programx11::Viewable(hint) && programx11::Viewable(dialog);
             },
             [] { x11check::Click(static_cast<TdlgWarning*>(lumora_detail::ModalForm())->btnok); }},
            {"the dialog is on top again", [&] { return lumora_detail::ModalForm() == dialog; },
             [&] { dialog->SetModalResult(mrCancel); }},
        });
        ChooseFromMenuBar(c.Menu, {c.Item});
        EXPECT_TRUE(RunUntil([&] { return user.Done() && Application->ModalLevel() == 0; }, 300000)) << user.Waiting();
        // Nothing comes after the dialog: the hint was its own.
        Settle();
        ASSERT_FALSE(opened.empty());
        EXPECT_EQ(std::vector<std::string>(opened.begin() + 1, opened.end()),
                  std::vector<std::string>{"TdlgWarning over " + opened.front()});
        programx11::AnswerOpenDialogs(mrCancel);
    }
    SetDialogService(scripted);
    Close();
}
