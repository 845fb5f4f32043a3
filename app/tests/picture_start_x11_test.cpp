// A picture given to the main window afresh takes nothing of the picture shown before, checked on
// a real X server: the test program runs itself again on a virtual display under openbox, where
// the picture is copied, pasted as a new image and a new image is made through the menu bar, and
// each is saved by Ctrl+S typed into the window. After a CMYK progressive JPEG each is written as
// a baseline sRGB JPEG, as ImageMagick's identify reads it. Skipped when the tools are missing
// (scripts/packages/viewer.txt, window-manager.txt).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/tests/program_x11.h"
#include "framework/testing/skips.h"
#include "framework/dialog_service.h"
#include "framework/file_utils.h"
#include "framework/testing/tool_run.h"

namespace {

const char* const kPictureStartChild = "LUMORA_PICTURE_START_X11_CHILD";

using testtools::RunTool;

class PictureStartX11 : public ProgramX11 {};

}  // namespace

TEST(PictureStartOnX11, APastedOrNewPictureIsSavedAsABaselineSRGBJPEG) {
    if (!programx11::HaveTools()) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    for (const char* tool : {"convert", "identify"})
        if (!x11check::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    x11check::RunChildOnDisplay("PictureStartX11", kPictureStartChild, true);
}

// Runs on the virtual display only.
TEST_F(PictureStartX11, ChildOnTheDisplay) {
    if (!std::getenv(kPictureStartChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "Photos/";
    ASSERT_TRUE(ForceDirectories(folder));
    ASSERT_EQ(RunTool("convert -size 40x30 gradient:red-blue -colorspace CMYK -interlace JPEG '" + folder +
                      "cmyk.jpg'")
                  .Status,
              0);
    auto written = [&](const std::string& Name) {
        return RunTool("identify -format '%[colorspace] %[interlace]' '" + folder + Name + "' 2>&1").Output;
    };
    ASSERT_EQ(written("cmyk.jpg"), "CMYK JPEG");
    RunOnce();
    Store(MainSettingsKey, {{"ImageFormat", "*.jpg;#3#3#0#"},
                            {"FileDisplayMode", "0"},
                            {"TipsOnStart", "False"},
                            {"GetStarted", "False"}});
    StartListing(folder);
    ASSERT_TRUE(SetCurrentDir(folder));
    auto show = [&] {
        ASSERT_TRUE(frmMain->LoadFile(folder + "cmyk.jpg", lhDirect));
        Settle();
    };
    auto saveNew = [&] {
        ASSERT_EQ(frmMain->CurrentFile.FullName, folder + "NewImage.jpg");
        PressKeys("ctrl+s");
        ASSERT_TRUE(uitest::WaitUntil([&] { return FileExists(folder + "NewImage.jpg"); }, 15000));
        EXPECT_EQ(written("NewImage.jpg"), "sRGB None");
        ASSERT_TRUE(DeleteFile(folder + "NewImage.jpg"));
        Settle();
    };

    // Edit > "Copy Image to Clipboard", Edit > "Paste as New Image", Ctrl+S.
    show();
    ChooseFromMenuBar("Edit", {"Copy Image to Clipboard"});
    ChooseFromMenuBar("Edit", {"Paste as New Image"});
    saveNew();

    // File > New.. > "Image File" (its attributes as they come), Ctrl+S.
    show();
    dialogs_.AnswerForm(mrOk, nullptr);
    ChooseFromMenuBar("File", {"New..", "Image File"});
    ASSERT_EQ(dialogs_.Pending(), 0u);
    saveNew();
}
