// An animated GIF in the main viewer: frames that name no delay play at a tenth of a second, as
// browsers play them; where the animation is transparent the view's background shows; the
// "Animated GIF" hint sends the user to a command that is there. The GIF timer is driven from the
// test: after each step the test stops it and takes the next step itself.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/tests/program_test.h"
#include "app/viewer_rules.h"
#include "dialogs/warning.h"
#include "framework/graphics.h"
#include "framework/menus.h"
#include "framework/messages.h"
#include "framework/sysutils.h"
#include "framework/testing/tool_run.h"
#include "framework/testing/ui_test.h"
#include "framework/timer.h"
#include "imaging/formats/imago_io.h"
#include "imaging/formats/tests/gif_test_support.h"
#include "imaging/img_types.h"
#include "imaging/img_view.h"
#include "imaging/tests/image_fixture.h"

namespace {

using testtools::RunTool;

bool HaveConvert() {
    return RunTool("command -v convert >/dev/null").Status == 0;
}

// A started program whose format records know GIF pictures, over a folder of the test's GIFs.
class GIFViewTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        RunOnce();
        StoreFormats("*.gif;");
    }
    void TearDown() override {
        if (frmMain) frmMain->GIFTimer->SetEnabled(false);
        ProgramFolderTest::TearDown();
    }
    void StartHere() {
        StartInFolder();
        // The test ticks the animation itself (Tick): the timer keeps the interval and the state
        // the program gives it, but its firing, which on a loaded machine could come while a file
        // loads, no longer moves the frame on.
        frmMain->GIFTimer->OnTimer = nullptr;
        frmMain->Settings.WarningVisible[25] = false;
        frmMain->Settings.BackgroundColour = TColor(0x336699);
    }
    // Shows the file as a click on it does; the animation then waits for the test. The interval
    // its first step is to come after (-1: none).
    Integer Show(const std::string& Name) {
        EXPECT_TRUE(frmMain->LoadFile(folder_ + Name, lhDirect)) << Name;
        return Running();
    }
    // The interval the GIF timer was left to run with (-1: stopped); the test holds it.
    Integer Running() {
        const bool on = frmMain->GIFTimer->GetEnabled() && frmMain->GIFTimer->GetInterval() > 0;
        const Integer interval = on ? Integer(frmMain->GIFTimer->GetInterval()) : -1;
        frmMain->GIFTimer->SetEnabled(false);
        return interval;
    }
    // One step of the animation: the frame shown after it and the interval of the next step.
    std::pair<Integer, Integer> Tick() {
        frmMain->GIFTimerTimer(frmMain->GIFTimer);
        return {frmMain->GIFFrameIndex, Running()};
    }
    // A GIF of 2 x 2 frames in turn red and blue, with the delays given (hundredths of a second).
    void WriteGIF(const std::string& Name, const std::vector<int>& Delays) {
        giftest::TGifBuilder gif("GIF89a", 2, 2, 1, {{255, 0, 0}, {0, 0, 255}});
        for (size_t i = 0; i < Delays.size(); ++i)
            gif.Control(4, Delays[i], 0).Image(0, 0, 2, 2, std::vector<Byte>(4, Byte(i % 2)), 1);
        gif.Trailer();
        Make(folder_ + Name, gif.Text());
    }
};

}  // namespace

TEST(GIFFrameIntervals, NoDelayIsATenthOfASecond) {
    const std::pair<Integer, Cardinal> cases[] = {{0, 100}, {1, 100}, {2, 20}, {10, 100}, {65535, 655350}};
    for (const auto& [delay, interval] : cases) EXPECT_EQ(GIFFrameInterval(delay), interval) << delay;
}

// A GIF whose frames name a delay of 0 or 1 hundredth plays, each such frame shown for a tenth
// of a second, and the frames that name a delay keep theirs; so does a GIF ImageMagick wrote
// without being told a delay.
TEST_F(GIFViewTest, FramesWithoutADelayPlayAtATenthOfASecond) {
    const struct {
        const char* Name;
        std::vector<int> Delays;
        std::vector<Integer> Intervals;
    } cases[] = {
        {"zero.gif", {0, 0, 0}, {100, 100, 100}},
        {"one.gif", {1, 0, 2}, {100, 100, 20}},
        {"mixed.gif", {7, 1}, {70, 100}},
    };
    for (const auto& c : cases) WriteGIF(c.Name, c.Delays);
    const bool magick = HaveConvert();
    if (magick) {
        ASSERT_EQ(RunTool("convert -size 3x3 xc:red xc:lime xc:blue '" + folder_ + "magick.gif'").Status, 0);
    }
    StartHere();

    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Show(c.Name), c.Intervals[0]);
        const Integer frames = Integer(c.Delays.size());
        ASSERT_EQ(frmMain->GIFFrameCount, frames);
        for (Integer step = 1; step <= frames; ++step)
            EXPECT_EQ(Tick(), std::make_pair(step % frames, c.Intervals[size_t(step % frames)])) << step;
    }
    if (!magick) GTEST_SKIP() << "needs imagemagick for the animation it makes";
    EXPECT_EQ(RunTool("identify -format '%T ' '" + folder_ + "magick.gif'").Output, "0 0 0 ");
    EXPECT_EQ(Show("magick.gif"), 100);
    ASSERT_EQ(frmMain->GIFFrameCount, 3);
    for (Integer step = 1; step <= 4; ++step) EXPECT_EQ(Tick(), std::make_pair(step % 3, Integer(100))) << step;
    EXPECT_EQ(Px(frmMain->imgimage->GetBitmap(), 1, 1), ImgRGB(0, 255, 0));
}

// Where an animation is transparent, and where no frame is drawn or a frame's rectangle is
// cleared, the picture shows the view's background colour, in every frame as ImageMagick
// coalesces the animation (a transparent first frame at an offset of the screen, frames of every
// disposal method; its transparent colour is black).
TEST_F(GIFViewTest, TransparentPartsOfAnAnimationShowTheViewsBackground) {
    if (!HaveConvert()) GTEST_SKIP() << "needs imagemagick";
    ASSERT_TRUE(CopyFileVerified(
        std::string(std::getenv("LUMORA_TEST_SOURCE_DIR")) + "/imaging/formats/tests/fixtures/anim_im_disposals.gif",
        folder_ + "screen.gif"));
    const giftest::TCoalesced theirs = giftest::MagickCoalesce(folder_ + "screen.gif");
    ASSERT_EQ(theirs.Frames.size(), 6u);
    StartHere();
    Show("screen.gif");
    ASSERT_EQ(frmMain->GIFFrameCount, 6);
    const TColor background = frmMain->imgimage->GetBackground();
    EXPECT_EQ(ColorToRGB(background), 0x336699);
    const TImgRGB shows = ColorToImgRGB(background);
    for (Integer frame = 0; frame < 6; ++frame) {
        SCOPED_TRACE(frame);
        if (frame > 0) {
            ASSERT_EQ(Tick().first, frame);
        }
        TBitmap* shown = frmMain->imgimage->GetBitmap();
        ASSERT_EQ(shown->GetWidth(), theirs.Width);
        ASSERT_EQ(shown->GetHeight(), theirs.Height);
        std::string where;
        EXPECT_EQ(giftest::CoalescedDifferences(theirs.Frames[size_t(frame)], shown, shows, where), 0) << where;
        EXPECT_EQ(frmMain->imgimage->GetBackground(), background);
    }
    // A background chosen while it plays shows from the next frame on.
    frmMain->imgimage->SetBackground(TColor(0x00ff00));
    Tick();
    std::string where;
    EXPECT_EQ(giftest::CoalescedDifferences(theirs.Frames[0], frmMain->imgimage->GetBitmap(), ImgRGB(0, 255, 0), where),
              0)
        << where;
}

// The "Animated GIF" hint and its help page send the user to the command that shows the frames
// one by one, in the menu that holds it, and to no button.
TEST_F(GIFViewTest, TheHintNamesACommandThatIsThere) {
    StartHere();
    const std::string data = std::string(std::getenv("LUMORA_TEST_SOURCE_DIR")) + "/app/data/";
    const std::string hint = ReadWarningText(data + "Warning.res", 25).Text;
    const std::string help = ReadFile(data + "help/112.html");
    TMenuItem* command = frmMain->mkEditGIF;
    ASSERT_NE(command->GetParent(), nullptr);
    const std::string place = command->GetCaption() + " from the " + command->GetParent()->GetCaption() + " menu";
    EXPECT_EQ(place, "Edit Animated GIF.. from the Image menu");
    for (const std::string& text : {hint, help}) {
        EXPECT_NE(text.find(place), std::string::npos) << text;
        EXPECT_EQ(LowerCase(text).find("button"), std::string::npos) << text;
    }
}

// A frame the user changed stays shown: the animation's next step does not draw the next frame
// over the change (which a save would then write instead), and the animation stops on it. A
// frame turned with Alt+comma, as a user turns it.
TEST_F(GIFViewTest, AChangedFrameStaysAndTheAnimationStopsOnIt) {
    giftest::TGifBuilder gif("GIF89a", 3, 2, 1, {{255, 0, 0}, {0, 0, 255}});
    for (int i = 0; i < 3; ++i) gif.Control(4, 10, 0).Image(0, 0, 3, 2, std::vector<Byte>(6, Byte(i % 2)), 1);
    gif.Trailer();
    Make(folder_ + "three.gif", gif.Text());
    StartHere();
    ASSERT_EQ(Show("three.gif"), 100);
    ASSERT_EQ(frmMain->GIFFrameCount, 3);
    // Unchanged, it plays: the next frame is blue.
    ASSERT_EQ(Tick(), std::make_pair(Integer(1), Integer(100)));
    ASSERT_EQ(Px(frmMain->imgimage->GetBitmap(), 1, 1), ImgRGB(0, 0, 255));
    frmMain->FileGrid->SetFocus();
    uitest::PressKeyOnFocus(VK_OEM_COMMA, {ssAlt});
    ASSERT_TRUE(frmMain->CurrentFile.FileHasChanged);
    TBitmap* shown = frmMain->imgimage->GetBitmap();
    ASSERT_EQ(std::make_pair(shown->GetWidth(), shown->GetHeight()), std::make_pair(Integer(2), Integer(3)));
    // The step the timer was set for comes: the turned blue frame stays, and no step follows.
    frmMain->GIFTimer->SetEnabled(true);
    EXPECT_EQ(Tick(), std::make_pair(Integer(1), Integer(-1)));
    shown = frmMain->imgimage->GetBitmap();
    EXPECT_EQ(std::make_pair(shown->GetWidth(), shown->GetHeight()), std::make_pair(Integer(2), Integer(3)));
    EXPECT_EQ(Px(shown, 1, 1), ImgRGB(0, 0, 255));
    EXPECT_TRUE(frmMain->CurrentFile.FileHasChanged);
}
