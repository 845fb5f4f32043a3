#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "components/mm_display.h"
#include "framework/dialog_service.h"
#include "framework/forms.h"
#include "framework/graphics.h"
#include "framework/sysutils.h"
#include "framework/testing/fake_media.h"
#include "framework/testing/tool_run.h"
#include "framework/testing/ui_test.h"
#include "framework/tests/scratch_folder.h"
#include "framework/timer.h"

namespace {

// ---- Time texts --------------------------------------------------------------------------------

TEST(MediaTimeTexts, LengthAndPositionTexts) {
    struct Case {
        TMPTimeFormats Format;
        Int64 Position, Length;
        const char* LengthText;
        const char* PositionText;
    };
    const Case cases[] = {
        {tfMilliseconds, 12000, 100000, "100 seconds", "12/100 sec."},
        {tfMilliseconds, 12000, 200000, "3 min, 20 sec", "0h:0m:12s/0h:3m:20s"},
        {tfMilliseconds, 0, 95000, "95 seconds", "0/95 sec."},
        {tfMilliseconds, 0, 185000, "3 min, 5 sec", "0h:0m:0s/0h:3m:5s"},
        {tfMilliseconds, 149999, 149999, "149 seconds", "149/149 sec."},
        {tfMilliseconds, 150000, 150000, "150 seconds", "0h:2m:30s/0h:2m:30s"},
        // Five hours: the minutes are not cut to a byte.
        {tfMilliseconds, 0, 5 * 3600000, "300 min, 0 sec", "0h:0m:0s/0h:300m:0s"},
        {tfHMS, MCIMakeHMS(0, 4, 7), MCIMakeHMS(1, 2, 3), "1h:2m:3s", "0h:4m:7s/1h:2m:3s"},
        {tfFrames, 10, 250, "250 frames", "10/250 frames"},
        {tfBytes, 1, 2, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Length);
        EXPECT_EQ(MediaLengthText(c.Format, c.Length), c.LengthText);
        EXPECT_EQ(MediaPositionText(c.Format, c.Position, c.Length), c.PositionText);
    }
}

// ---- Layout ------------------------------------------------------------------------------------

TEST(MediaLayout, ZoomFitAndCentre) {
    struct Case {
        const char* What;
        Integer Width, Height, Zoom;
        bool Center, Stretch, Shrink;
        bool Done;
        TRect Rect;  // left, top, width, height
        Integer ResultZoom;
    };
    // A 320 x 240 picture in panels with a 1-pixel border.
    const Case cases[] = {
        {"kept at 100 %", 402, 302, 100, false, false, false, true, {1, 1, 320, 240}, 100},
        {"centred: border + half the room left", 402, 302, 100, true, false, false, true, {41, 31, 320, 240}, 100},
        {"zoom 50", 402, 302, 50, false, false, false, true, {1, 1, 160, 120}, 50},
        {"stretched to the width", 642, 962, 100, false, true, false, true, {1, 1, 640, 480}, 200},
        {"stretched to the height", 962, 482, 100, false, true, false, true, {1, 1, 640, 480}, 200},
        {"shrunk to the width", 162, 402, 100, false, false, true, true, {1, 1, 160, 120}, 50},
        {"too large, not shrunk", 162, 402, 100, false, false, false, true, {1, 1, 320, 240}, 100},
        {"fit forces the default zoom", 322, 242, 300, false, true, true, true, {1, 1, 320, 240}, 100},
        {"no room across", 2, 300, 100, false, true, true, false, {}, 100},
        {"no room down", 300, 1, 100, false, true, true, false, {}, 100},
        {"a negative panel", -10, -10, 100, true, false, false, false, {}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TMediaLayoutInput in;
        in.NativeWidth = 320;
        in.NativeHeight = 240;
        in.Width = c.Width;
        in.Height = c.Height;
        in.Zoom = c.Zoom;
        in.Center = c.Center;
        in.StretchToFit = c.Stretch;
        in.ShrinkToFit = c.Shrink;
        const TMediaLayout out = MediaPictureLayout(in);
        EXPECT_EQ(out.Done, c.Done);
        if (!c.Done) continue;
        EXPECT_EQ(out.Rect.Left, c.Rect.Left);
        EXPECT_EQ(out.Rect.Top, c.Rect.Top);
        EXPECT_EQ(out.Rect.Right, c.Rect.Right);
        EXPECT_EQ(out.Rect.Bottom, c.Rect.Bottom);
        EXPECT_EQ(out.Zoom, c.ResultZoom);
    }
    TMediaLayoutInput sound;  // no picture: nothing to lay out
    sound.Width = sound.Height = 100;
    EXPECT_FALSE(MediaPictureLayout(sound).Done);
}

// ---- The panel on a fake player ------------------------------------------------------------------

class MMDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::Start();
        TFakeMediaEngine::Files()["/m/tone.wav"] = {100000, {}, 0};
        TFakeMediaEngine::Files()["/m/clip.avi"] = {4000, {320, 240}, 25};
        form_ = new TForm(nullptr);
        form_->SetBounds(0, 0, 500, 400);
        panel_ = new TMMDisplay(form_);
        panel_->SetParent(form_);
        panel_->SetBounds(0, 0, 402, 302);
        panel_->OnStatusChanged = [this](TObject*) { statuses_.push_back(panel_->GetStatus()); };
        panel_->OnPositionChanged = [this](TObject*, const std::string& Text) { positions_.push_back(Text); };
        panel_->OnTrackEnded = [this](TObject*) { ++ended_; };
        uitest::ShowForm(form_);
    }
    void TearDown() override { form_->Free(); }
    TFakeMediaEngine& Engine() { return *TFakeMediaEngine::Last(); }
    // Delivers the player's notifications.
    void Notify() { Engine().RunPosted(); }
    void Ticks(int N) {
        for (int i = 0; i < N; ++i) panel_->TimerTick();
    }

    TFakeMediaScope fake_;
    TForm* form_ = nullptr;
    TMMDisplay* panel_ = nullptr;
    std::vector<int> statuses_;
    std::vector<std::string> positions_;
    int ended_ = 0;
};

TEST_F(MMDisplayTest, SoundShowsNameAndPositionAndStatusOnce) {
    panel_->PlayFile("/m/tone.wav");
    Notify();
    EXPECT_FALSE(panel_->HasPicture());
    EXPECT_EQ(panel_->GetStatus(), 2);
    EXPECT_TRUE(panel_->GetTimer()->GetEnabled());
    Engine().Advance(12000);
    Ticks(3);
    EXPECT_TRUE(panel_->GetCaptionLabel()->GetVisible());
    EXPECT_EQ(panel_->GetCaptionLabel()->GetCaption(), "tone.wav\r\n(12/100 sec.)");
    EXPECT_EQ(positions_, std::vector<std::string>{"12/100 sec."});
    // Ticks while playing report the status only once.
    EXPECT_EQ(statuses_, std::vector<int>{2});
    TMultiMediaProperties props;
    panel_->GetProperties(props);
    EXPECT_EQ(props.Length, "100 seconds");
    EXPECT_EQ(props.Width, 0);
}

TEST_F(MMDisplayTest, StalledPlayerStopsOnSixteenthTickButNotWhilePaused) {
    panel_->PlayFile("/m/tone.wav");
    Notify();
    Engine().Advance(1000);
    Ticks(1);
    panel_->TogglePause();
    Notify();
    EXPECT_EQ(panel_->GetStatus(), 3);
    Ticks(40);  // paused: no stall
    EXPECT_TRUE(panel_->GetOpened());
    panel_->TogglePause();
    Notify();
    Ticks(15);
    EXPECT_EQ(ended_, 0);
    EXPECT_EQ(Engine().State, mesPlaying);
    Ticks(1);  // the 16th unchanged tick stops: its notification closes the file
    EXPECT_EQ(Engine().State, mesStopped);
    Notify();
    EXPECT_EQ(ended_, 1);
    EXPECT_EQ(panel_->GetStatus(), 0);
    EXPECT_EQ(panel_->GetFileName(), "");
}

TEST_F(MMDisplayTest, LoopRestartsUntilStop) {
    panel_->SetLoop(true);
    panel_->PlayFile("/m/clip.avi");
    Notify();
    Engine().Advance(5000);  // past the end
    Notify();
    Ticks(1);
    Notify();
    EXPECT_EQ(ended_, 0);
    EXPECT_EQ(Engine().State, mesPlaying);
    EXPECT_EQ(Engine().Position, 0);
    // After Stop the end no longer loops: the file closes and the track ends.
    panel_->Stop();
    Notify();
    EXPECT_EQ(ended_, 1);
    EXPECT_FALSE(Engine().IsOpen);
    EXPECT_EQ(panel_->GetStatus(), 0);
}

TEST_F(MMDisplayTest, PauseResumeAndStepsFollowThePlayer) {
    panel_->PlayFile("/m/clip.avi");
    Notify();
    Engine().Advance(1000);
    panel_->StepForward();
    EXPECT_EQ(Engine().Position, 1040);  // one frame at 25 frames a second
    EXPECT_EQ(Engine().State, mesPlaying);
    panel_->StepBack();
    EXPECT_EQ(Engine().Position, 1000);
    panel_->PlayFromPosition(2500);
    EXPECT_EQ(Engine().Position, 2500);
    panel_->Pause();
    Notify();
    EXPECT_EQ(panel_->GetStatus(), 3);
    // Play on a paused file resumes where it was.
    panel_->Play();
    Notify();
    Ticks(1);
    EXPECT_EQ(Engine().Position, 2500);
    EXPECT_EQ(panel_->GetStatus(), 2);
}

TEST_F(MMDisplayTest, VideoIsLaidOutAndCaptured) {
    panel_->SetCenter(true);
    panel_->PlayFile("/m/clip.avi");
    Notify();
    EXPECT_TRUE(panel_->HasPicture());
    EXPECT_FALSE(panel_->GetCaptionLabel()->GetVisible());
    EXPECT_EQ(panel_->GetPlayer()->GetDisplayRect(), TRect(41, 31, 361, 271));
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    ASSERT_TRUE(panel_->CaptureFrame(&bitmap));
    ASSERT_EQ(bitmap.GetWidth(), 320);
    ASSERT_EQ(bitmap.GetHeight(), 240);
    EXPECT_EQ(bitmap.GetCanvas()->GetPixels(10, 10), clRed);
    EXPECT_EQ(bitmap.GetCanvas()->GetPixels(310, 230), clBlue);
    // Shrunk into a smaller panel, and no layout at all without room.
    panel_->SetShrinkToFit(true);
    panel_->SetBounds(0, 0, 162, 302);
    EXPECT_EQ(panel_->GetPlayer()->GetDisplayRect(), TRect(1, 91, 161, 211));
    EXPECT_EQ(panel_->GetZoom(), 50);
    panel_->SetBounds(0, 0, 2, 2);
    EXPECT_EQ(panel_->GetPlayer()->GetDisplayRect(), TRect(1, 91, 161, 211));
}

// What the user is told goes through the application's message box: the file and what the
// system's player said of it (the fake engine says "cannot play").
std::string ToldOf(const std::function<void()>& Command, TScriptedDialogs& Dialogs) {
    Dialogs.Answer(mrOk);
    try {
        Command();
    } catch (...) {
        Application->HandleException(Application);
    }
    return Dialogs.Requests().empty() ? std::string() : Dialogs.Requests().back().Text;
}

TEST_F(MMDisplayTest, FailedOpenBeepsAndPlayRaises) {
    TScriptedDialogs dialogs;
    EXPECT_THROW(panel_->PlayFile("/m/missing.mp3"), EMCIDeviceError);
    EXPECT_EQ(dialogs.Beeps(), 1);
    EXPECT_EQ(panel_->GetPlayer()->GetOpenFailure(), "cannot play");
    EXPECT_EQ(ToldOf([&] { panel_->Play(); }, dialogs), "/m/missing.mp3 cannot be played: cannot play.");
    // A player that never opened a file has nothing of the system's to tell.
    TMediaPlayer fresh(nullptr);
    EXPECT_EQ(ToldOf([&] { fresh.Play(); }, dialogs), "No sound or video file is open.");
    fresh.SetFileName("/m/missing.mp3");
    EXPECT_EQ(ToldOf([&] { fresh.Play(); }, dialogs), "No sound or video file is open.");
    EXPECT_FALSE(panel_->HasPicture());
    TBitmap bitmap;
    EXPECT_FALSE(panel_->CaptureFrame(&bitmap));
    // Stop, pause and steps do nothing on a panel that is not open.
    panel_->Stop();
    panel_->StepForward();
    EXPECT_EQ(Engine().Calls, std::vector<std::string>{"open /m/missing.mp3"});
}

// ---- Real playback -------------------------------------------------------------------------------

// The system's engine on files made by sox and ffmpeg, with sound going to a private null sink.
class MMDisplayPlaybackTest : public ScratchFolderTest {
protected:
    static void SetUpTestSuite() {
        setenv("QT_MEDIA_BACKEND", "gstreamer", 0);
        pulse_ = new TPrivatePulseServer;
    }
    static void TearDownTestSuite() {
        delete pulse_;
        pulse_ = nullptr;
    }
    void SetUp() override {
        ScratchFolderTest::SetUp();
        if (!pulse_->Started()) GTEST_SKIP() << "no PulseAudio server can start here";
        if (testtools::RunTool("command -v sox && command -v ffmpeg && command -v ffprobe").Status != 0)
            GTEST_SKIP() << "sox and ffmpeg are needed";
        uitest::Start();
        form_ = new TForm(nullptr);
        form_->SetBounds(0, 0, 500, 400);
        panel_ = new TMMDisplay(form_);
        panel_->SetParent(form_);
        panel_->SetBounds(0, 0, 402, 302);
        panel_->OnTrackEnded = [this](TObject*) { ++ended_; };
        uitest::ShowForm(form_);
    }
    void TearDown() override {
        if (form_) form_->Free();
        ScratchFolderTest::TearDown();
    }
    // Runs Command with "{}" standing for the new file's path.
    std::string Make(const std::string& Name, std::string Command) {
        const std::string path = dir_ + Name;
        Command.replace(Command.find("{}"), 2, "'" + path + "'");
        EXPECT_EQ(testtools::RunTool(Command + " >/dev/null 2>&1").Status, 0) << Command;
        return path;
    }
    // The stream's value of Entry as ffprobe reports it.
    static std::string Probe(const std::string& File, const std::string& Entry) {
        std::string out = testtools::RunTool("ffprobe -v error -select_streams v:0 -show_entries stream=" + Entry +
                                             " -of csv=p=0 '" + File + "'")
                              .Output;
        while (!out.empty() && (out.back() == '\n' || out.back() == ',')) out.pop_back();
        return out;
    }

    static TPrivatePulseServer* pulse_;
    TForm* form_ = nullptr;
    TMMDisplay* panel_ = nullptr;
    int ended_ = 0;
};
TPrivatePulseServer* MMDisplayPlaybackTest::pulse_ = nullptr;

TEST_F(MMDisplayPlaybackTest, ToneAndClipPlayToTheirEnd) {
    const std::string tone = Make("tone.wav", "sox -n -r 8000 -c 1 -b 16 {} synth 1 sine 440");
    const std::string clip =
        Make("clip.mp4",
             "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=25:duration=1 -pix_fmt yuv420p {}");
    panel_->PlayFile(tone);
    EXPECT_FALSE(panel_->HasPicture());
    EXPECT_EQ(panel_->GetLength(), 1000);
    EXPECT_TRUE(uitest::WaitUntil([&] { return ended_ == 1; }));

    panel_->PlayFile(clip);
    ASSERT_TRUE(panel_->HasPicture());
    TMultiMediaProperties props;
    panel_->GetProperties(props);
    EXPECT_EQ(IntToStr(props.Width) + "," + IntToStr(props.Height), Probe(clip, "width,height"));
    EXPECT_EQ(props.Length, "1 seconds");
    EXPECT_TRUE(uitest::WaitUntil([&] { return ended_ == 2; }));
    EXPECT_EQ(panel_->GetStatus(), 0);
}

// A file the system's player cannot decode: the message names it and says what the player said.
TEST_F(MMDisplayPlaybackTest, AFileThePlayerRefusesIsToldWithItsReason) {
    const std::string noise = dir_ + "noise.mp3";
    std::ofstream(noise) << "not a sound at all\n";
    TScriptedDialogs dialogs;
    const std::string told = ToldOf([&] { panel_->PlayFile(noise); }, dialogs);
    const std::string said = panel_->GetPlayer()->GetOpenFailure();
    EXPECT_FALSE(said.empty());
    EXPECT_EQ(told.rfind(noise + " cannot be played: " + said, 0), 0u) << told;
    EXPECT_EQ(told.find("MCI"), std::string::npos) << told;
}

// A still picture is the frame at the position the panel tells, however late the decoder was:
// paused, stepped a frame forward and back, and stopped while playing, the picture captured is
// the clip's frame whose time holds that position, as ffmpeg decodes it, and no frame beside it.
TEST_F(MMDisplayPlaybackTest, AStillPictureIsTheFrameAtItsPosition) {
    const std::string clip =
        Make("clip.mp4",
             "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=25:duration=2 -pix_fmt yuv420p {}");
    // The time of each frame of the clip, in milliseconds.
    std::vector<Int64> times;
    std::istringstream listed(
        testtools::RunTool("ffprobe -v error -select_streams v:0 -show_entries frame=best_effort_timestamp_time -of "
                           "csv=p=0 '" +
                           clip + "'")
            .Output);
    for (std::string line; std::getline(listed, line);)
        if (!line.empty()) times.push_back(std::llround(std::atof(line.c_str()) * 1000));
    ASSERT_EQ(times.size(), 50u);
    // How near our picture is to ffmpeg's frame N.
    auto psnr = [&](size_t N) {
        const std::string ref = dir_ + "ref.bmp";
        testtools::RunTool("ffmpeg -loglevel error -y -i '" + clip + "' -vf 'select=eq(n\\," + std::to_string(N) +
                           ")' -vsync 0 -frames:v 1 -pix_fmt bgr24 '" + ref + "'");
        const std::string out =
            testtools::RunTool("ffmpeg -loglevel info -i '" + dir_ + "ours.bmp' -i '" + ref +
                               "' -lavfi psnr -f null - 2>&1 | grep -o 'average:[0-9.inf]*' | cut -d: -f2")
                .Output;
        return out.rfind("inf", 0) == 0 ? 99.0 : std::atof(out.c_str());
    };
    TMediaPlayer* player = nullptr;
    auto check = [&](const char* What) {
        SCOPED_TRACE(What);
        TBitmap frame;
        frame.SetPixelFormat(pf24bit);
        ASSERT_TRUE(panel_->CaptureFrame(&frame));
        ASSERT_EQ(frame.GetWidth(), 320);
        const Int64 at = player->GetFrameTime();
        ASSERT_GE(at, 0) << "the picture's time is not known";
        panel_->TimerTick();
        EXPECT_EQ(panel_->GetPosition(), at) << "the panel tells another time than its picture's";
        size_t n = 0;
        while (n + 1 < times.size() && times[n + 1] <= at) ++n;
        frame.SaveToFile(dir_ + "ours.bmp");
        const double own = psnr(n);
        // ffmpeg's colour conversion differs a little from ours; a frame beside it scores about 40.
        EXPECT_GT(own, 45.0) << "frame " << n << " at " << times[n] << " ms";
        for (size_t beside : {n - 1, n + 1}) {
            if (beside >= times.size()) continue;
            EXPECT_GT(own, psnr(beside)) << "frame " << beside;
        }
    };
    panel_->PlayFile(clip);
    ASSERT_TRUE(panel_->HasPicture());
    player = panel_->GetPlayer();
    // The test reads the position itself: no stall or end of track closes the file between checks.
    panel_->GetTimer()->SetEnabled(false);
    ASSERT_TRUE(uitest::WaitUntil([&] { return player->GetPosition() >= 600; }));
    panel_->Pause();
    ASSERT_EQ(player->GetMode(), mpPaused);
    check("paused");
    player->Step();
    check("a frame forward");
    player->Back();
    player->Back();
    check("two frames back");
    const Int64 resumed = player->GetPosition();
    player->Resume();
    ASSERT_TRUE(uitest::WaitUntil([&] { return player->GetPosition() >= resumed + 400; }));
    player->Stop();
    check("stopped while playing");
}

}  // namespace
