// An animated GIF on a real X server: the test program runs itself again on a virtual display
// (xvfb-run) with the xcb platform and captures the screen with ImageMagick's
// import. A GIF of a 100 x 100 green screen whose second frame is a 20 x 20 pink square meant for
// (40, 40), as optimisers write animations, shows that square at its place over the first frame,
// not alone in the view's corner. Skipped when the tools are missing (scripts/packages/viewer.txt).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/tests/program_test.h"
#include "app/tests/screen_boxes.h"
#include "components/tests/x11_check.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"
#include "framework/timer.h"
#include "imaging/formats/tests/gif_test_support.h"
#include "imaging/formats/tests/oracle.h"

namespace {

const char* const kGifScreenChild = "LUMORA_GIF_SCREEN_X11_CHILD";

using screenboxes::Find;
using screenboxes::TBox;
using screenboxes::Text;

// Colours no artwork of the window has; the screen's background colour is black.
const giftest::TRGB kGreen = {18, 205, 52}, kPink = {224, 26, 119};

class GIFScreenX11 : public ProgramTest {};

}  // namespace

TEST(GIFScreenOnX11, ASmallFrameShowsAtItsOffsetOverTheFirst) {
    for (const char* tool : {"xvfb-run", "xdotool", "import", "convert"})
        if (!x11check::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    // (No focus or stacking is in question: the program's one window is captured.)
    x11check::RunChildOnDisplay("GIFScreenX11", kGifScreenChild);
}

// Runs on the virtual display (1024 x 768) only.
TEST_F(GIFScreenX11, ChildOnTheDisplay) {
    if (!std::getenv(kGifScreenChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "Animations/";
    ASSERT_TRUE(ForceDirectories(folder));
    const std::string gif = folder + "square.gif";
    {
        giftest::TInstalledCoders coders;
        giftest::TGifBuilder square("GIF89a", 100, 100, 2, {kGreen, {0, 0, 0}, kPink}, 1);
        square.Control(4, 5, 0).Image(0, 0, 100, 100, std::vector<Byte>(100 * 100, 0), 2);
        // The second frame waits long enough for the capture.
        square.Control(4, 3000, 0).Image(40, 40, 20, 20, std::vector<Byte>(20 * 20, 2), 2).Trailer();
        std::ofstream(gif, std::ios::binary)
            .write(reinterpret_cast<const char*>(square.Bytes.data()), std::streamsize(square.Bytes.size()));
    }
    RunOnce();
    Store(MainSettingsKey, {{"ImageFormat", "*.gif;#3#3#0#"},
                            {"ImageStretch", "False"},
                            {"ImageShrink", "False"},
                            {"TipsOnStart", "False"},
                            {"GetStarted", "False"}});
    StartListing(folder);
    frmMain->Settings.WarningVisible[25] = false;
    ASSERT_TRUE(frmMain->LoadFile(gif, lhDirect));
    ASSERT_EQ(frmMain->GIFFrameCount, 2);
    // The program's own loop plays the animation up to its second frame.
    ASSERT_TRUE(uitest::WaitUntil(
        [] {
            uitest::IdleTurns(1);
            return frmMain->GIFFrameIndex == 1;
        },
        20000));
    frmMain->GIFTimer->SetEnabled(false);

    // What the X server shows: the green screen at 100 % with the pink square 40 pixels in from
    // its top-left corner.
    const std::string shot = dir_ + "screen.png";
    TBox green, pink;
    // The X server draws what the program sent in its own time.
    EXPECT_TRUE(uitest::WaitUntil(
        [&] {
            uitest::ProcessEvents();
            oracle::TImage seen;
            if (testtools::RunTool("import -window root '" + shot + "' 2>&1").Status != 0 ||
                !oracle::RunPNM("convert '" + shot + "' -depth 8 ppm:- ", seen))
                return false;
            green = Find(seen, kGreen);
            pink = Find(seen, kPink);
            return pink.Count > 0 && green.Count > 0;
        },
        10000))
        << "green " << Text(green) << ", pink " << Text(pink);
    EXPECT_EQ(Text(green), "100x100+" + std::to_string(green.Left) + "+" + std::to_string(green.Top) + " (9600)");
    EXPECT_EQ(Text(pink), "20x20+" + std::to_string(green.Left + 40) + "+" + std::to_string(green.Top + 40) + " (400)");
}
