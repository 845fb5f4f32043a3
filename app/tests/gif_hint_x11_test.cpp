// The "Animated GIF" hint and the frame editor on a real X server: the test program runs itself
// again on a virtual display (xvfb-run) with the xcb platform, where every dialog is the real
// modal one and xdotool clicks its buttons. The hint shows once when a GIF is asked for, is closed
// by its Close button, and neither comes over the editor nor comes back when the editor closes
// and the GIF is shown again. Skipped when the tools are missing (scripts/packages/viewer.txt).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/tests/frame_files.h"
#include "app/tests/modal_log.h"
#include "app/tests/program_test.h"
#include "components/tests/x11_check.h"
#include "dialogs/gif_editor.h"
#include "dialogs/warning.h"
#include "framework/dialog_service.h"
#include "framework/menus.h"
#include "framework/std_controls.h"
#include "framework/testing/skips.h"
#include "framework/timer.h"
#include "imaging/controls/imago_mview.h"
#include "imaging/dialogs/io_previews_form.h"

namespace {

const char* const kHintChild = "LUMORA_GIF_HINT_X11_CHILD";

class GIFHintX11 : public ProgramTest {};

}  // namespace

TEST(GIFHintOnX11, TheHintShowsOncePerGIFAndNeverOverTheEditor) {
    for (const char* tool : {"xvfb-run", "xdotool"})
        if (!x11check::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    x11check::RunChildOnDisplay("GIFHintX11", kHintChild);
}

// Runs on the virtual display only.
TEST_F(GIFHintX11, ChildOnTheDisplay) {
    if (!std::getenv(kHintChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "Animations/";
    ASSERT_TRUE(ForceDirectories(folder));
    RunOnce();  // (which also gives the image library its GIF codec)
    WriteColourFramesGIF(folder + "a.gif", 10);
    WriteColourFramesGIF(folder + "b.gif", 10);
    Store(MainSettingsKey, {{"ImageFormat", "*.gif;#3#3#0#"}, {"TipsOnStart", "False"}, {"GetStarted", "False"}});
    // The listing shows one of them (a) before the hints are there; b is asked for first.
    StartListing(folder);
    const std::string a = frmMain->CurrentFile.FullName;
    const std::string b = folder + (a == folder + "a.gif" ? "b.gif" : "a.gif");
    ASSERT_TRUE(a == folder + "a.gif" || a == folder + "b.gif") << a;
    ASSERT_TRUE(CopyFileVerified(std::string(std::getenv("LUMORA_TEST_SOURCE_DIR")) + "/app/data/Warning.res",
                                 program_ + "Warning.res"));
    ASSERT_TRUE(frmMain->Settings.WarningVisible[25]);

    // Each modal dialog as it opens: its class, and the modal form it opens over.
    TModalLog log;
    std::vector<std::string>& opened = log.Opened;
    std::vector<TCustomForm*>& modal = log.Open;
    TCustomForm* clicked = nullptr;
    log.OnEnd = [&] { clicked = nullptr; };
    auto hints = [&] { return std::count(opened.begin(), opened.end(), "TdlgWarning"); };

    // The user at the screen: a hint is closed with its Close button; in the editor a frame is
    // deleted, its frame settings are opened and taken with OK, and the editor is closed.
    enum { DeleteFrame, FrameSettings, SettingsOpen, CloseEditor, Done } step = DeleteFrame;
    Integer frames = 0;
    bool busy = false;
    int ticks = 0;
    std::vector<std::string> stuck;
    TTimer user(nullptr);
    user.SetInterval(50);
    user.OnTimer = [&](TObject*) {
        if (busy) return;
        busy = true;
        TCustomForm* top = modal.empty() ? nullptr : modal.back();
        // A dialog still open after 30 s would hold the test: it is closed.
        ticks = top ? ticks + 1 : 0;
        if (ticks > 600) {
            stuck.push_back(top->ClassName());
            top->SetModalResult(mrCancel);
            ticks = 0;
        }
        // One click per form: the next waits until it has gone.
        if (top && top != clicked && IsWindowVisible(top)) {
            if (auto* hint = dynamic_cast<TdlgWarning*>(top)) {
                clicked = hint;
                x11check::ClickMiddle(hint->btnok);
            } else if (auto* settings = dynamic_cast<TfIOPreviews*>(top)) {
                clicked = settings;
                x11check::ClickMiddle(settings->Button1);
            } else if (auto* editor = dynamic_cast<TdlgGIFEditor*>(top)) {
                switch (step) {
                    case DeleteFrame:
                        frames = editor->ImagoMView1->ImageCount();
                        x11check::ClickMiddle(editor->btnDeleteFrame);
                        step = FrameSettings;
                        break;
                    case FrameSettings:
                        if (editor->ImagoMView1->ImageCount() != frames - 1) break;
                        x11check::ClickMiddle(editor->btnFrameProps);
                        step = SettingsOpen;
                        break;
                    case SettingsOpen:
                        if (std::find(opened.begin(), opened.end(), "TfIOPreviews over TdlgGIFEditor") != opened.end())
                            step = CloseEditor;
                        break;
                    case CloseEditor:
                        clicked = editor;
                        x11check::ClickMiddle(editor->btncancel);
                        step = Done;
                        break;
                    case Done: break;
                }
            }
        }
        busy = false;
    };
    TDialogService* scripted = SetDialogService(nullptr);
    user.SetEnabled(true);
    // The program's own loop, idle turns included, until Condition holds.
    auto runUntil = [](const std::function<bool()>& Condition) {
        return uitest::WaitUntil(
            [&] {
                uitest::IdleTurns(1);
                return Condition();
            },
            20000);
    };
    // The GIF animates a few frames with nothing modal open.
    auto animates = [&] {
        Integer last = frmMain->GIFFrameIndex;
        int steps = 0;
        return runUntil([&] {
            if (frmMain->GIFFrameIndex != last) ++steps;
            last = frmMain->GIFFrameIndex;
            return steps >= 3 && modal.empty() && frmMain->State.DeferredWarning < 0;
        });
    };

    // The GIF asked for: the hint shows once while it animates.
    ASSERT_TRUE(frmMain->LoadFile(b, lhDirect));
    EXPECT_TRUE(runUntil([&] { return hints() == 1 && modal.empty(); }));
    EXPECT_TRUE(animates());

    // The editor through the Image menu.
    std::string image;
    for (const uitest::TShownMenuItem& top : uitest::MenuBarItems(frmMain))
        if (StripHotkey(top.Caption) == "Image") image = top.Caption;
    ASSERT_FALSE(image.empty());
    uitest::WhenMenuOpens([] { uitest::ChooseMenuItem("Edit Animated GIF.."); });
    uitest::ClickMenuBar(frmMain, image);
    EXPECT_TRUE(runUntil([&] { return step == Done && modal.empty(); }));
    uitest::WhenMenuOpens(nullptr);
    // Shown again after the editor: no hint, over the editor or after it.
    EXPECT_TRUE(runUntil([&] { return frmMain->CurrentFile.FullName == b && frmMain->GIFFrameCount > 1; }));
    EXPECT_TRUE(animates());
    EXPECT_EQ(opened, (std::vector<std::string>{"TdlgWarning", "TdlgGIFEditor", "TfIOPreviews over TdlgGIFEditor"}));

    // "Always remind me about this" stayed ticked: the next GIF asked for shows it again.
    ASSERT_TRUE(frmMain->LoadFile(a, lhDirect));
    EXPECT_TRUE(runUntil([&] { return hints() == 2 && modal.empty(); }));
    EXPECT_TRUE(animates());
    EXPECT_EQ(hints(), 2);

    EXPECT_EQ(stuck, std::vector<std::string>{});
    user.SetEnabled(false);
    SetDialogService(scripted);
}
