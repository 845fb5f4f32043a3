// The picture editor's toolbar on a real X server: the test program runs itself again on a
// virtual 1024 x 768 display (xvfb-run) with the xcb platform, where xclip, another program,
// puts a PNG image and then a text on the clipboard, and xdotool clicks the toolbar's Paste.
// Skipped when those tools are missing (scripts/packages/treelist.txt installs them).

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "components/tests/x11_check.h"
#include "framework/clipboard.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"
#include "framework/testing/ui_test.h"
#include "treelist/inplace_graphic_edit.h"
#include "treelist/tests/button_editor_fixture.h"

using testtools::RunTool;

namespace {

const char* const kPictureToolbarChild = "LUMORA_PICTURE_TOOLBAR_X11_CHILD";

// A picture cell that keeps what the toolbar stores in it.
class TStoringGraphicEdit : public TgxInplaceGraphicEdit {
    LUMORA_CLASS(TStoringGraphicEdit, TgxInplaceGraphicEdit)
public:
    explicit TStoringGraphicEdit(TComponent* AOwner) : TgxInplaceGraphicEdit(AOwner) {}
    TgxPopupToolBarWindow Settings;
    std::vector<std::string> Log;
    TgxPopupToolBarWindow* GetPopupToolBar() override { return &Settings; }
    bool IsPictureEmpty() override { return Log.empty(); }
    void AssignPicture(TPicture* Picture) override {
        Log.push_back(std::string(Picture->GetGraphic()->ClassName()) + " " + std::to_string(Picture->GetWidth()) +
                      "x" + std::to_string(Picture->GetHeight()));
    }
};

std::string Id(TWinControl* W) {
    char id[32];
    std::snprintf(id, sizeof id, "%llu", static_cast<unsigned long long>(uitest::NativeWindowId(W)));
    return id;
}

}  // namespace

TEST(MemoGraphicEditOnX11, AnotherProgramsImageEnablesPasteAndAClickPastesIt) {
    for (const char* tool : {"xvfb-run", "xclip", "xdotool"})
        if (!x11check::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    x11check::RunChildOnDisplay("MemoGraphicEditX11", kPictureToolbarChild);
}

// Runs on the virtual display only.
TEST(MemoGraphicEditX11, ChildOnTheDisplay) {
    if (!std::getenv(kPictureToolbarChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    uitest::Start();
    const std::string png =
        (std::filesystem::temp_directory_path() / ("lumora_toolbar_x11_" + std::to_string(getpid()) + ".png")).string();
    uitest::TCapture image;
    image.Width = 7;
    image.Height = 5;
    image.Pixels.assign(35, 0xFF00C000u);
    ASSERT_TRUE(image.SavePng(png));

    auto* form = new TForm(nullptr);
    form->SetCaption("Picture");
    form->SetBounds(100, 60, 400, 300);
    auto* host = new TButtonHost(form);
    host->SetParent(form);
    host->SetAlign(alClient);
    auto* editor = new TStoringGraphicEdit(host);
    editor->SetContainer(host);
    editor->SetParent(host);
    uitest::ShowForm(form);
    // No window manager runs: the form takes the X input focus itself.
    ASSERT_EQ(RunTool("xdotool windowfocus --sync " + Id(form) + " 2>&1").Status, 0);
    Clipboard()->Clear();
    editor->LoadContainerSettings();
    editor->ShowEditorAt(TRect{10, 10, 130, 90});
    uitest::ProcessEvents();
    TgxPopupToolBar* bar = editor->GetToolBar();
    ASSERT_TRUE(uitest::WaitUntil([&] { return bar->IsShowing(); }));
    TSpeedButton* paste = bar->GetButton(ptbPaste);
    EXPECT_FALSE(paste->GetEnabled());

    // xclip keeps serving the image in the background until another owner takes the clipboard.
    ASSERT_EQ(RunTool("xclip -selection clipboard -t image/png -i '" + png + "' >/dev/null 2>&1 </dev/null").Status, 0);
    EXPECT_TRUE(uitest::WaitUntil([&] { return paste->GetEnabled(); }));

    // The click lands on the bar, which never takes the focus from the editor.
    const TRect r = paste->GetBoundsRect();
    const TPoint at = bar->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    ASSERT_EQ(RunTool("xdotool mousemove --sync " + std::to_string(at.X) + " " + std::to_string(at.Y) + " click 1 2>&1")
                  .Status,
              0);
    EXPECT_TRUE(uitest::WaitUntil([&] { return !editor->Log.empty(); }));
    EXPECT_EQ(editor->Log, std::vector<std::string>{"TBitmap 7x5"});
    uitest::ProcessEvents();
    EXPECT_EQ(GetFocus(), editor);
    EXPECT_NE(RunTool("xdotool getwindowfocus").Output, Id(bar) + "\n");
    EXPECT_TRUE(bar->IsShowing());

    // A text copied by another program leaves nothing to paste.
    ASSERT_EQ(RunTool("printf words | xclip -selection clipboard -i >/dev/null 2>&1").Status, 0);
    EXPECT_TRUE(uitest::WaitUntil([&] { return !paste->GetEnabled(); }));

    form->Free();
    uitest::ProcessEvents();
    std::filesystem::remove(png);
}
