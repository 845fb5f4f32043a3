// Transparent pixels on a real X server, under openbox: the test program runs itself again on a
// virtual display (xvfb-run) and captures the screen with ImageMagick's import. A GIF of one
// frame, a PNG with alpha and a 32-bit BMP with alpha, each green on its left half and transparent
// on its right, show the view's background colour on their right half, as ImageMagick and Geeqie
// show transparency over a background; an animated GIF opened in a viewer window with Ctrl+N shows
// that window's background there too. The transparent index's own colour is never on the screen.
// Skipped when the tools are missing (scripts/packages/viewer.txt).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/new_window.h"
#include "app/tests/program_test.h"
#include "app/tests/screen_boxes.h"
#include "components/tests/x11_check.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"
#include "framework/timer.h"
#include "imaging/formats/tests/gif_test_support.h"
#include "imaging/formats/tests/oracle.h"

namespace {

const char* const kTransparencyChild = "LUMORA_TRANSPARENCY_X11_CHILD";

// Colours no artwork of the windows has: the pictures' green, the transparent index's blue (never
// to be seen), and the views' background (the "BackgroundColour" setting $7713E0).
const giftest::TRGB kPictureGreen = {18, 205, 52}, kHidden = {31, 64, 229}, kBack = {224, 19, 119};

// How many pixels of a colour a captured image has inside a rectangle.
int Count(const oracle::TImage& Image, const giftest::TRGB& C, int Left, int Top, int Right, int Bottom) {
    int n = 0;
    for (int y = std::max(Top, 0); y < std::min(Bottom, Image.Height); ++y)
        for (int x = std::max(Left, 0); x < std::min(Right, Image.Width); ++x) {
            const unsigned char* p = &Image.RGB[(size_t(y) * size_t(Image.Width) + size_t(x)) * 3];
            n += p[0] == C.r && p[1] == C.g && p[2] == C.b;
        }
    return n;
}

using screenboxes::Find;
using screenboxes::TBox;

class TransparencyX11 : public ProgramTest {
protected:
    // What the X server shows of the window Id (the root for "root") once the picture's green
    // half is there: the 30 x 40 green box, and beside it the 30 x 40 of the transparent half.
    testing::AssertionResult Shows(const std::string& Id, const std::string& What) {
        const std::string shot = dir_ + "screen.png";
        oracle::TImage seen;
        TBox green;
        const bool drawn = uitest::WaitUntil(
            [&] {
                uitest::ProcessEvents();
                if (testtools::RunTool("import -window " + Id + " '" + shot + "' 2>&1").Status != 0 ||
                    !oracle::RunPNM("convert '" + shot + "' -depth 8 ppm:- ", seen))
                    return false;
                green = Find(seen, kPictureGreen);
                return green.Width() == 30 && green.Height() == 40 &&
                       Count(seen, kBack, green.Right, green.Top, green.Right + 30, green.Bottom) == 30 * 40;
            },
            10000);
        std::remove(shot.c_str());
        if (Count(seen, kHidden, 0, 0, seen.Width, seen.Height) > 0)
            return testing::AssertionFailure() << What << " shows the transparent colour";
        if (!drawn)
            return testing::AssertionFailure()
                   << What << ": green " << screenboxes::Text(green) << ", "
                   << Count(seen, kBack, green.Right, green.Top, green.Right + 30, green.Bottom)
                   << " of 1200 pixels beside it show the background";
        return testing::AssertionSuccess();
    }
};

}  // namespace

TEST(TransparencyOnX11, TransparentPixelsShowTheViewsBackground) {
    for (const char* tool : {"xvfb-run", "xdotool", "import", "convert"})
        if (!x11check::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    x11check::RunChildOnDisplay("TransparencyX11", kTransparencyChild, true);
}

// Runs on the virtual display (1024 x 768, openbox) only.
TEST_F(TransparencyX11, ChildOnTheDisplay) {
    if (!std::getenv(kTransparencyChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "Transparent/";
    ASSERT_TRUE(ForceDirectories(folder));
    // 60 x 40: green on the left half, transparent (index 1, blue) on the right.
    std::vector<Byte> halves(60 * 40);
    for (size_t i = 0; i < halves.size(); ++i) halves[i] = (i % 60) < 30 ? 0 : 1;
    auto writeGif = [&](const std::string& Name, bool Animated) {
        giftest::TInstalledCoders coders;
        giftest::TGifBuilder gif("GIF89a", 60, 40, 2, {kPictureGreen, kHidden, {0, 0, 0}, {0, 0, 0}}, 2);
        gif.Control(Animated ? 5 : 1, 3000, 1).Image(0, 0, 60, 40, halves, 2);
        if (Animated) gif.Control(4, 3000, 0).Image(0, 0, 1, 1, {0}, 2);
        gif.Trailer();
        std::ofstream(folder + Name, std::ios::binary)
            .write(reinterpret_cast<const char*>(gif.Bytes.data()), std::streamsize(gif.Bytes.size()));
    };
    writeGif("one.gif", false);
    writeGif("moving.gif", true);
    // The PNG (without a background chunk, whose colour its reader would take) and the 32-bit BMP
    // (a header with an alpha mask) made by ImageMagick from the GIF.
    ASSERT_EQ(testtools::RunTool("convert '" + folder + "one.gif' -define png:exclude-chunk=bKGD PNG32:'" + folder +
                                 "alpha.png'")
                  .Status,
              0);
    ASSERT_EQ(
        testtools::RunTool("convert '" + folder + "one.gif' -define bmp:format=bmp4 BMP:'" + folder + "alpha.bmp'")
            .Status,
        0);

    RunOnce();
    Store(MainSettingsKey, {{"ImageFormat", "*.gif;*.png;*.bmp;#3#3#0#"},
                            {"ImageStretch", "False"},
                            {"ImageShrink", "False"},
                            {"BackgroundColour", "$7713E0"},
                            {"TipsOnStart", "False"},
                            {"GetStarted", "False"}});
    StartListing(folder);
    frmMain->Settings.WarningVisible[25] = false;
    const std::string root = "root";
    for (const char* name : {"one.gif", "alpha.png", "alpha.bmp"}) {
        ASSERT_TRUE(frmMain->LoadFile(folder + name, lhDirect)) << name;
        EXPECT_TRUE(Shows(root, name));
    }

    // The animation stays on its first frame; Ctrl+N typed into the main window opens it in a
    // viewer window.
    ASSERT_TRUE(frmMain->LoadFile(folder + "moving.gif", lhDirect));
    ASSERT_EQ(frmMain->GIFFrameCount, 2);
    frmMain->GIFTimer->SetEnabled(false);
    frmMain->GIFTimer->OnTimer = nullptr;
    frmMain->FileGrid->SetFocus();
    uitest::ProcessEvents();
    const std::string main = std::to_string(uitest::NativeWindowId(frmMain));
    ASSERT_EQ(std::system(("timeout 60 xdotool windowactivate --sync " + main + " 2>/dev/null; timeout 60 xdotool " +
                           "windowfocus --sync " + main + " key ctrl+n &")
                              .c_str()),
              0);
    TfrmNewWindow* viewer = nullptr;
    ASSERT_TRUE(uitest::WaitUntil(
        [&] {
            for (int i = 0; i < Screen->GetCustomFormCount(); ++i)
                if (auto* f = dynamic_cast<TfrmNewWindow*>(Screen->GetCustomForm(i)); f && f->GetVisible()) viewer = f;
            return viewer && viewer->GetCaption() == "Lumora - moving.gif";
        },
        15000));
    EXPECT_TRUE(Shows(std::to_string(uitest::NativeWindowId(viewer)), "the viewer window"));
}
