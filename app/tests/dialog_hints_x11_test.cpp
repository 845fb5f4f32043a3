// The hints that explain a dialog, on a virtual display under openbox: every dialog the program
// lists as asking for a hint as it shows is opened through its menu as a user does, and its hint
// shows over it while it is open and neither stays waiting for it to close nor comes after it.
// Skipped when the tools are missing (the scanner dialog when SANE's test device is).

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/tests/modal_log.h"
#include "app/tests/program_x11.h"
#include "app/tests/sane_test_device.h"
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
    TSaneTestDevice::KeepLoaded();
    const std::string folder = dir_ + "Pictures/";
    ASSERT_TRUE(ForceDirectories(folder));
    programx11::WritePicture(folder + "a.png", 60, 40);
    ShowIn(folder, "a.png");
    ASSERT_TRUE(CopyFileVerified(std::string(std::getenv("LUMORA_TEST_SOURCE_DIR")) + "/app/data/Warning.res",
                                 program_ + "Warning.res"));

    // Each modal form as it opens, with the modal form it opens over.
    TModalLog log;
    std::vector<std::string>& opened = log.Opened;

    // How a user opens each dialog that asks for a hint as it shows; every dialog the program
    // lists there must have its way here.
    struct TDialogRoute {
        std::string Menu;
        std::vector<std::string> Items;
    };
    const std::map<std::string, TDialogRoute> routes = {
        {"TdlgOptions", {"File", {"Options.."}}},
        {"TdlgAttributes", {"Image", {"Image Attributes"}}},
        {"TdlgTwain", {"Edit", {"Acquire Images from Camera/Scanner"}}},
    };
    // The scanner dialog opens once the scanner's source manager loads.
    std::unique_ptr<TSaneTestDevice> scanner;
    if (TSaneTestDevice::Available()) scanner = std::make_unique<TSaneTestDevice>();
    ASSERT_FALSE(DialogShowHints().empty());
    TDialogService* scripted = SetDialogService(nullptr);
    for (const TDialogShowHint& c : DialogShowHints()) {
        SCOPED_TRACE(c.DialogClass);
        const auto route = routes.find(c.DialogClass);
        if (route == routes.end()) {
            ADD_FAILURE() << c.DialogClass << " asks for a hint as it shows but is not opened here";
            continue;
        }
        if (c.DialogClass == "TdlgTwain" && !scanner) continue;
        frmMain->Settings.WarningVisible[c.Number] = true;
        opened.clear();
        TCustomForm* dialog = nullptr;
        // Whether the window system showed the dialog when its hint opened over it.
        std::vector<bool> shownUnderHint;
        log.OnBegin = [&] {
            if (log.Open.size() >= 2 && dynamic_cast<TdlgWarning*>(log.Open.back()))
                shownUnderHint.push_back(programx11::Viewable(log.Open[log.Open.size() - 2]));
        };
        // The user: waits for the dialog, then for its hint over it, closes the hint with its
        // button, then cancels the dialog.
        programx11::TUserScript user({
            {"the dialog opens",
             [&] {
                 TCustomForm* f = log.Open.empty() ? nullptr : log.Open.front();
                 if (!f || f->ClassName() != c.DialogClass || !programx11::Viewable(f)) return false;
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
        ChooseFromMenuBar(route->second.Menu, route->second.Items);
        EXPECT_TRUE(RunUntil([&] { return user.Done() && Application->ModalLevel() == 0; }, 300000)) << user.Waiting();
        // Nothing comes after the dialog: the hint was its own.
        Settle();
        ASSERT_FALSE(opened.empty());
        EXPECT_EQ(std::vector<std::string>(opened.begin() + 1, opened.end()),
                  std::vector<std::string>{"TdlgWarning over " + opened.front()});
        EXPECT_EQ(shownUnderHint, std::vector<bool>{true});
        programx11::AnswerOpenDialogs(mrCancel);
    }
    log.OnBegin = nullptr;
    SetDialogService(scripted);
    Close();
}
