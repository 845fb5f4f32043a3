// Photographs that record how the camera was held, on a real X server: the test program runs
// itself again on a virtual display (xvfb-run) with the xcb platform and captures the screen with
// ImageMagick's import. A photograph of four coloured quarters, larger than the view, recording
// each of the eight orientations in turn (a JPEG's Exif block, a TIFF's tag), shows shrunk to fit with its quarters where
// ImageMagick's -auto-orient puts them, and in the proportions of the upright picture. Skipped when
// the tools are missing (scripts/packages/viewer.txt, catalogue.txt).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/tests/program_test.h"
#include "app/tests/screen_boxes.h"
#include "components/tests/x11_check.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"
#include "imaging/formats/tests/oracle.h"
#include "imaging/img_view.h"

namespace {

const char* const kOrientationChild = "LUMORA_ORIENTATION_X11_CHILD";

using screenboxes::TBox;
using screenboxes::Text;

// The quarters' colours, top left, top right, bottom left and bottom right as the file stores
// them; none is a colour of the window's artwork.
const giftest::TRGB kQuarters[4] = {{220, 30, 30}, {30, 200, 60}, {40, 60, 220}, {230, 210, 40}};
// How far a pixel of a shrunk JPEG may stray from its quarter's colour.
constexpr int kTolerance = 40;

// Where each quarter's colour lies, within kTolerance.
struct TQuarters {
    TBox Box[4];
    TBox All() const {
        TBox all;
        for (const TBox& b : Box) {
            all.Left = std::min(all.Left, b.Left);
            all.Top = std::min(all.Top, b.Top);
            all.Right = std::max(all.Right, b.Right);
            all.Bottom = std::max(all.Bottom, b.Bottom);
            all.Count += b.Count;
        }
        return all;
    }
    bool Seen() const {
        return std::all_of(std::begin(Box), std::end(Box), [](const TBox& b) { return b.Count > 0; });
    }
    // Each quarter's place in the whole: "L" or "R", then "T" or "B", from its box's centre.
    std::string Layout() const {
        const TBox all = All();
        std::string s;
        for (const TBox& b : Box) {
            s += (b.Left + b.Right) < (all.Left + all.Right) ? 'L' : 'R';
            s += (b.Top + b.Bottom) < (all.Top + all.Bottom) ? 'T' : 'B';
            s += ' ';
        }
        return s;
    }
};

// Within the rectangle Within of Image (all of it by default).
TQuarters FindQuarters(const oracle::TImage& Image, const TBox& Within = {0, 0, 1 << 30, 1 << 30}) {
    TQuarters q;
    for (int i = 0; i < 4; ++i) q.Box[i] = screenboxes::Find(Image, kQuarters[i], kTolerance, Within);
    return q;
}

std::string Quote(const std::string& S) {
    return "'" + S + "'";
}

class OrientationX11 : public ProgramTest {};

}  // namespace

TEST(OrientationOnX11, PhotosOfEveryOrientationShowUprightInTheViewer) {
    for (const char* tool : {"xvfb-run", "import", "convert", "exiftool"})
        if (!x11check::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    // (No focus or stacking is in question: the program's one window is captured.)
    x11check::RunChildOnDisplay("OrientationX11", kOrientationChild);
}

// Runs on the virtual display (1024 x 768) only.
TEST_F(OrientationX11, ChildOnTheDisplay) {
    if (!std::getenv(kOrientationChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    using testtools::RunTool;
    const std::string folder = dir_ + "Photos/";
    ASSERT_TRUE(ForceDirectories(folder));
    // 1600 x 1000, larger than the view: it shows shrunk to fit.
    std::string draw = "convert -size 1600x1000 xc:black";
    const char* const rects[4] = {"0,0 799,499", "800,0 1599,499", "0,500 799,999", "800,500 1599,999"};
    for (int i = 0; i < 4; ++i)
        draw += " -fill 'rgb(" + std::to_string(kQuarters[i].r) + "," + std::to_string(kQuarters[i].g) + "," +
                std::to_string(kQuarters[i].b) + ")' -draw 'rectangle " + rects[i] + "'";

    // The JPEGs record it in their Exif block, the TIFFs in their Orientation tag.
    const char* const tiffOrientations[8] = {"TopLeft", "TopRight", "BottomRight", "BottomLeft",
                                             "LeftTop", "RightTop", "RightBottom", "LeftBottom"};
    for (int o = 1; o <= 8; ++o) {
        const std::string photo = folder + "photo" + std::to_string(o);
        ASSERT_EQ(RunTool(draw + " -quality 95 " + Quote(photo + ".jpg") + " 2>&1").Status, 0);
        ASSERT_EQ(
            RunTool("exiftool -q -overwrite_original -Orientation#=" + std::to_string(o) + " " + Quote(photo + ".jpg"))
                .Status,
            0);
        ASSERT_EQ(
            RunTool(draw + " -orient " + tiffOrientations[o - 1] + " -compress zip " + Quote(photo + ".tif") + " 2>&1")
                .Status,
            0);
    }

    RunOnce();
    Store(MainSettingsKey,
          {{"ImageStretch", "False"}, {"ImageShrink", "True"}, {"TipsOnStart", "False"}, {"GetStarted", "False"}});
    StartListing(folder);
    for (int i = 0; i < 16; ++i) {
        const int o = i % 8 + 1;
        const std::string photo = folder + "photo" + std::to_string(o) + (i < 8 ? ".jpg" : ".tif");
        SCOPED_TRACE(photo);
        // (One outside command a picture, each bounded: on a busy machine each costs seconds.)
        oracle::TImage theirs;
        ASSERT_TRUE(oracle::RunPNM("timeout 120 convert " + Quote(photo) + " -auto-orient -depth 8 ppm:-", theirs));
        const TQuarters expected = FindQuarters(theirs);
        ASSERT_TRUE(expected.Seen());

        ASSERT_TRUE(frmMain->LoadFile(photo, lhDirect));
        // The view's place on the screen: the window's artwork has colours near the quarters'.
        TImagoView* view = frmMain->imgimage;
        const TPoint at = view->ClientToScreen({0, 0});
        // What the X server shows, once it has drawn what the program sent: the four quarters laid
        // out as in the upright picture.
        TQuarters seen;
        EXPECT_TRUE(uitest::WaitUntil(
            [&] {
                uitest::ProcessEvents();
                oracle::TImage screen;
                if (!oracle::RunPNM("timeout 120 import -window root -depth 8 ppm:-", screen)) return false;
                seen = FindQuarters(screen, {at.X, at.Y, at.X + view->GetWidth(), at.Y + view->GetHeight()});
                return seen.Seen() && seen.Layout() == expected.Layout();
            },
            10000))
            << "shown " << seen.Layout() << "(" << Text(seen.All()) << "), upright " << expected.Layout();
        // Shrunk in the upright picture's proportions: a photograph turned by a quarter stands taller
        // than it is wide.
        const TBox all = seen.All();
        ASSERT_GT(all.Height(), 0);
        EXPECT_NEAR(double(all.Width()) / all.Height(), double(theirs.Width) / theirs.Height, 0.03)
            << Text(all) << " against " << theirs.Width << "x" << theirs.Height;
    }
}
