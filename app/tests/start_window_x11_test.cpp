// A start on a photograph that takes long to decode, on a real X server under openbox: the test
// program runs itself again on a virtual display, starts on a progressive 5120 x 2880 JPEG turned
// by its Exif block, and holds the decode of the whole picture until the window is seen on the
// screen (xwininfo: viewable), which a timer of the program's own loop asks while the decode runs.
// Then the picture shows upright. Skipped when the tools are missing (scripts/packages/viewer.txt,
// catalogue.txt, window-manager.txt).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/tests/program_x11.h"
#include "catalogue/img_functions.h"
#include "framework/file_utils.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"
#include "framework/timer.h"
#include "imaging/img_view.h"

namespace {

const char* const kStartWindowChild = "LUMORA_START_WINDOW_X11_CHILD";

using testtools::RunTool;

class StartWindowX11 : public ProgramX11 {
protected:
    void TearDown() override {
        TImgFunctions::SetOffThreadHookForTesting(nullptr);
        ProgramX11::TearDown();
    }
};

}  // namespace

TEST(StartWindowOnX11, TheWindowIsOnTheScreenWhileTheNamedPhotoDecodes) {
    if (!programx11::HaveTools()) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    for (const char* tool : {"convert", "exiftool", "xwininfo"})
        if (!x11check::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    x11check::RunChildOnDisplay("StartWindowX11", kStartWindowChild, true, "1600x1000x24");
}

// Runs on the virtual display only.
TEST_F(StartWindowX11, ChildOnTheDisplay) {
    if (!std::getenv(kStartWindowChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "Photos/";
    const std::string photo = folder + "photo.jpg";
    ASSERT_TRUE(ForceDirectories(folder));
    ASSERT_EQ(RunTool("convert -size 5120x2880 gradient:navy-orange -sampling-factor 1x1 -quality 92 -interlace JPEG '" +
                      photo + "' && exiftool -q -overwrite_original -Orientation#=8 '" + photo + "'")
                  .Status,
              0);
    RunOnce();
    Store(MainSettingsKey, {{"ImageFormat", "*.jpg;#3#3#0#"},
                            {"FileDisplayMode", "0"},
                            {"TipsOnStart", "False"},
                            {"GetStarted", "False"},
                            {"QLWidth", "1200"},
                            {"QLHeight", "800"}});

    // The decoding thread waits before the whole picture (after the copy for the screen) until the
    // window was seen on the screen, 30 s at most.
    std::atomic<bool> held{false}, decoded{false}, seen{false};
    TImgFunctions::SetOffThreadHookForTesting([&] {
        held = true;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!seen && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        held = false;
        decoded = true;
    });
    TTimer look(nullptr);
    look.SetInterval(50);
    look.OnTimer = [&](TObject*) {
        if (held && !seen && programx11::Viewable(frmMain)) seen = true;
    };
    look.SetEnabled(true);
    Start({photo});
    ASSERT_TRUE(RunUntil([&] { return decoded && !frmMain->State.FileLoading; }, 60000))
        << "the photograph named was not loaded";
    look.SetEnabled(false);
    EXPECT_TRUE(seen) << "the window came on the screen only once the photograph was decoded";
    EXPECT_EQ(frmMain->CurrentFile.FullName, photo);
    EXPECT_EQ(frmMain->GetCaption(), "Lumora - photo.jpg");
    EXPECT_EQ(frmMain->imgimage->GetBitmap()->GetWidth(), 2880);
    EXPECT_EQ(frmMain->imgimage->GetBitmap()->GetHeight(), 5120);
}
