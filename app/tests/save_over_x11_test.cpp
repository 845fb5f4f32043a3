// A file of several pages or frames, turned with Alt+comma and saved with Ctrl+S typed into the
// real window under a window manager, is not cut to one picture without a word: the real question
// comes, naming the pages or frames that would go, and Escape (Cancel) leaves the file as it was
// (ImageMagick still counts three). Skipped where xvfb-run, xdotool or ImageMagick are missing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/tests/program_x11.h"
#include "catalogue/save_over.h"
#include "components/tests/x11_check.h"
#include "framework/dialog_service.h"
#include "framework/file_utils.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"
#include "framework/timer.h"

namespace {

const char* const kSaveOverChild = "LUMORA_SAVE_OVER_X11_CHILD";

// The real message boxes, their texts noted.
class TNotedBoxes : public TDialogService {
public:
    TNotedBoxes() { FPrevious = SetDialogService(this); }
    ~TNotedBoxes() override { SetDialogService(FPrevious); }
    Integer MessageDlg(const TDialogRequest& Request) override {
        Texts.push_back(Request.Text);
        return TDialogService::MessageDlg(Request);
    }
    std::vector<std::string> Texts;

private:
    TDialogService* FPrevious = nullptr;
};

class SaveOverX11 : public ProgramX11 {};

}  // namespace

TEST(SaveOverOnX11, CtrlSOverPagesOrFramesAsksAndCancelKeepsTheFile) {
    if (!programx11::HaveTools() || !x11check::HaveTool("identify"))
        GTEST_SKIP() << "xvfb-run, xdotool or ImageMagick is missing";
    x11check::RunChildOnDisplay("SaveOverX11", kSaveOverChild, true);
}

// Runs on the virtual display only.
TEST_F(SaveOverX11, ChildOnTheDisplay) {
    if (!std::getenv(kSaveOverChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "Scans/";
    ASSERT_TRUE(ForceDirectories(folder));
    const struct {
        const char* Name;
        std::vector<std::string> Lost;
    } files[] = {// ImageMagick's TIFF holds a white point and primaries too, which no save keeps.
                 {"pages.tif", {"2 more pages", "2 other tags"}},
                 {"frames.gif", {"2 more frames"}}};
    for (const auto& f : files)
        ASSERT_EQ(testtools::RunTool("convert -size 40x30 xc:red xc:green xc:blue '" + folder + f.Name + "'").Status,
                  0);
    ASSERT_NO_FATAL_FAILURE(ShowIn(folder, files[0].Name, "*.tif;*.gif;#3#3#0#"));
    for (const auto& f : files) {
        SCOPED_TRACE(f.Name);
        const std::string file = folder + f.Name;
        const std::string before = ReadFile(file);
        ASSERT_TRUE(frmMain->LoadFile(file, lhDirect));
        Settle();
        frmMain->FileGrid->SetFocus();
        uitest::ProcessEvents();
        TNotedBoxes boxes;
        // A question nobody answers would hold the check: after 30 s any open one is cancelled.
        TTimer guard(nullptr);
        programx11::AnswerForgottenDialogs(guard, 30000, mrCancel);
        PressKeys("alt+comma");
        ASSERT_TRUE(RunUntil([] { return frmMain->CurrentFile.FileHasChanged; })) << "Alt+comma did not turn it";
        // Escape cancels the question once the X server gives it the keyboard.
        programx11::TUserScript user(
            {{"the question has the keyboard",
              [] { return testtools::RunTool("xdotool getwindowfocus getwindowname 2>&1").Output == "Warning\n"; },
              [] { x11check::XDoTool("key Escape"); }}});
        PressKeys("ctrl+s");
        ASSERT_TRUE(RunUntil([&] { return user.Done() && !boxes.Texts.empty(); }, 60000))
            << "no question came; waiting for " << user.Waiting();
        HandleSentKeys();
        guard.SetEnabled(false);
        EXPECT_EQ(boxes.Texts, std::vector<std::string>{UnkeptContentQuestion(file, f.Lost, "the image editor")});
        EXPECT_EQ(ReadFile(file), before);
        EXPECT_EQ(testtools::RunTool("identify -format '%n\\n' '" + file + "' | head -1").Output, "3\n");
        EXPECT_TRUE(frmMain->CurrentFile.FileHasChanged);
        frmMain->SetFileChanged(false);
    }
}
