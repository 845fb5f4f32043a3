#include <gtest/gtest.h>

#include <fstream>

#include "app/tests/program_test.h"
#include "catalogue/file_list.h"
#include "catalogue/thumb_grid.h"
#include "components/midi_mixer.h"
#include "components/mm_display.h"
#include "components/shell_tree.h"
#include "components/tests/fake_mixer.h"
#include "components/toolbar.h"
#include "components/toolbar_button.h"
#include "framework/actions.h"
#include "framework/clipboard.h"
#include "framework/comctrls.h"
#include "framework/dialogs.h"
#include "framework/ini_file.h"
#include "framework/menus.h"
#include "framework/printers.h"
#include "framework/std_controls.h"
#include "framework/string_list.h"
#include "framework/testing/fake_media.h"
#include "framework/testing/ppm_pixels.h"
#include "framework/testing/tool_run.h"
#include "framework/timer.h"
#include "imaging/img_view.h"

namespace {

using testtools::Near;
using testtools::PpmPixel;

TEST(MediaBalance, LeftRightAndPanVolumeBothWays) {
    struct Case {
        Integer Left, Right, Pan, Volume;
    };
    // On a balance bar of -100..100 (half range 100).
    const Case toPan[] = {{60, 30, -50, 60}, {30, 60, 50, 60}, {40, 40, 0, 40}, {0, 0, 0, 0}, {0, 80, 100, 80}};
    for (const Case& c : toPan) {
        Integer pan = 7, volume = 7;
        EXPECT_EQ(LeftRightToPanVolume(c.Left, c.Right, 100, pan, volume), c.Volume != 0);
        EXPECT_EQ(pan, c.Pan) << c.Left << "," << c.Right;
        EXPECT_EQ(volume, c.Volume);
    }
    const Case toLeftRight[] = {{30, 60, 50, 60}, {60, 30, -50, 60}, {60, 60, 0, 60}, {0, 60, 100, 60}};
    for (const Case& c : toLeftRight) {
        Integer left = 0, right = 0;
        PanVolumeToLeftRight(c.Pan, c.Volume, 100, left, right);
        EXPECT_EQ(left, c.Left) << c.Pan;
        EXPECT_EQ(right, c.Right) << c.Pan;
    }
}

// The main window with a fake media engine and a fake mixer: a folder with a video, two sounds
// and a picture.
class MediaTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        folder_ = dir_ + "Media/";
        ASSERT_TRUE(ForceDirectories(folder_));
        for (const char* name : {"clip.avi", "clip.mp4", "a.wav", "b.wav"}) std::ofstream(folder_ + name) << "media";
        TFakeMediaEngine::Files()[folder_ + "clip.avi"] = {4000, {320, 240}, 25};
        TFakeMediaEngine::Files()[folder_ + "clip.mp4"] = {4000, {320, 240}, 25};
        TFakeMediaEngine::Files()[folder_ + "a.wav"] = {95000, {}, 0};
        TFakeMediaEngine::Files()[folder_ + "b.wav"] = {185000, {}, 0};
        mixer_.Initial[{0, 0}] = 60;
        mixer_.Initial[{0, 1}] = 30;
        RunOnce();
        Store(MainSettingsKey, {{"SoundFormat", "*.wav;#3#3#0#"},
                                {"VideoFormat", "*.avi;*.mp4;#3#3#0#"},
                                {"VideoStretch", "False"},
                                {"VideoShrink", "False"}});
    }
    void TearDown() override {
        ProgramTest::TearDown();
        mixer_.Last = nullptr;
    }
    void StartIn() { StartListing(folder_); }
    bool Show(const std::string& Name) {
        const bool ok = frmMain->LoadFile(folder_ + Name, lhDirect);
        Notify();
        return ok;
    }
    TFakeMediaEngine& Engine() { return *TFakeMediaEngine::Last(); }
    void Notify() {
        if (TFakeMediaEngine::Last()) Engine().RunPosted();
    }
    void Tick() { frmMain->MMPanel->TimerTick(); }

    TFakeMediaScope media_;
    TFakeMixerScope mixer_{FakeMixerElements(false, false)};
    std::string folder_;
};

TEST_F(MediaTest, VideoPlaysInThePanelWithItsFactsAndTheBarFollows) {
    StartIn();
    ASSERT_TRUE(Show("clip.avi"));
    EXPECT_EQ(frmMain->DisplayMode(), 2);
    EXPECT_TRUE(frmMain->MMPanel->GetVisible());
    EXPECT_FALSE(frmMain->imgimage->GetVisible());
    EXPECT_EQ(frmMain->lblfile->GetCaption(), "  " + folder_ + "clip.avi  (320x240, 4 seconds, 5 bytes)");
    EXPECT_EQ(frmMain->lblzoom->GetCaption(), "Zoom: 100%");
    EXPECT_TRUE(frmMain->actMMPlay->GetChecked());
    EXPECT_TRUE(frmMain->actCopyVideoFrame->GetVisible());
    // The first AVI shown brings its hint on a later turn.
    EXPECT_EQ(frmMain->State.DeferredWarning, 24);

    Engine().Advance(1200);
    Tick();
    EXPECT_EQ(frmMain->lblmmstatus->GetCaption(), "  1/4 sec.  ");
    EXPECT_EQ(frmMain->trkmm->GetMax(), 4000);
    EXPECT_EQ(frmMain->trkmm->GetFrequency(), 200);
    EXPECT_EQ(frmMain->trkmm->GetPosition(), 1200);
    // Moving the position bar plays from there.
    frmMain->trkmm->SetPosition(3000);
    EXPECT_EQ(Engine().Position, 3000);

    frmMain->actMMPause->Execute();
    EXPECT_TRUE(frmMain->State.MediaStatusPending);
    Notify();
    EXPECT_TRUE(frmMain->actMMPause->GetChecked());
    EXPECT_FALSE(frmMain->actMMPlay->GetChecked());
    frmMain->actMMFF->Execute();
    EXPECT_EQ(Engine().Position, 3040);
    // Stop: its notification closes the file and the bar shows nothing.
    frmMain->actMMStop->Execute();
    Notify();
    EXPECT_TRUE(frmMain->actMMStop->GetChecked());
    EXPECT_EQ(frmMain->lblmmstatus->GetCaption(), "");
    EXPECT_EQ(frmMain->trkmm->GetPosition(), 0);
    EXPECT_FALSE(Engine().IsOpen);

    // Zooming a video zooms the panel; another kind of file closes it.
    frmMain->btnzoominClick(nullptr);
    EXPECT_EQ(frmMain->MMPanel->GetZoom(), 125);
    EXPECT_EQ(frmMain->lblzoom->GetCaption(), "Zoom: 125%");
    ASSERT_TRUE(Show("a.wav"));
    EXPECT_EQ(frmMain->lblfile->GetCaption(), "  " + folder_ + "a.wav  (95 seconds, 5 bytes)");
    EXPECT_EQ(frmMain->lblzoom->GetCaption(), "");
}

TEST_F(MediaTest, PlayAfterCloseLoadsTheCurrentFileAndLoopWaitsForTheSlideshow) {
    StartIn();
    ASSERT_TRUE(Show("a.wav"));
    frmMain->actMMStop->Execute();
    Notify();
    ASSERT_EQ(frmMain->MMPanel->GetStatus(), 0);
    // Another file became current meanwhile (not shown): Play shows it rather than the old one.
    frmMain->SetCurrentFile(folder_ + "b.wav");
    Engine().Calls.clear();
    frmMain->actMMPlay->Execute();
    Notify();
    EXPECT_NE(std::find(Engine().Calls.begin(), Engine().Calls.end(), "open " + folder_ + "b.wav"),
              Engine().Calls.end());
    EXPECT_EQ(frmMain->MMPanel->GetStatus(), 2);

    frmMain->actMMLoop->Execute();
    EXPECT_TRUE(frmMain->actMMLoop->GetChecked());
    EXPECT_TRUE(frmMain->MMPanel->GetLoop());
    frmMain->State.SlideshowActive = true;
    ASSERT_TRUE(Show("a.wav"));
    EXPECT_FALSE(frmMain->MMPanel->GetLoop());
    // The end of the track lets the slideshow go on.
    Engine().Advance(100000);
    Tick();
    EXPECT_TRUE(frmMain->SlideshowTimerEnabled());
    frmMain->ActivateSlideshow(false);
}

TEST_F(MediaTest, TheMixerDrivesTheSlidersBothWays) {
    StartIn();
    ASSERT_NE(mixer_.Last, nullptr);
    EXPECT_EQ(frmMain->tbGPan->GetPosition(), -50);
    EXPECT_EQ(frmMain->trkVol->GetPosition(), 60);
    EXPECT_EQ(frmMain->tbGVolume->GetPosition(), 40);
    EXPECT_EQ(frmMain->trkVol->GetFrequency(), 5);
    EXPECT_FALSE(frmMain->actMute->GetChecked());
    EXPECT_TRUE(frmMain->actMute->GetEnabled());
    EXPECT_FALSE(frmMain->tbTreble->GetEnabled());
    EXPECT_FALSE(frmMain->lblBass->GetEnabled());
    EXPECT_EQ(mixer_.Last->Writes, 0);

    // The volume bar keeps the balance: left is the louder channel's share.
    frmMain->trkVol->SetPosition(80);
    EXPECT_EQ((mixer_.Last->Volumes[{0, 0}]), 80);
    EXPECT_EQ((mixer_.Last->Volumes[{0, 1}]), 40);
    EXPECT_EQ(frmMain->tbGVolume->GetPosition(), 20);
    frmMain->tbGPan->SetPosition(50);
    EXPECT_EQ((mixer_.Last->Volumes[{0, 0}]), 40);
    EXPECT_EQ((mixer_.Last->Volumes[{0, 1}]), 80);
    frmMain->actMute->Execute();
    EXPECT_TRUE(frmMain->actMute->GetChecked());
    EXPECT_FALSE((mixer_.Last->Switches[{0, 0}]));

    // A change made elsewhere moves the bars and writes nothing back.
    const int writes = mixer_.Last->Writes;
    mixer_.Last->OutsideVolume(0, 0, 20);
    mixer_.Last->OutsideVolume(0, 1, 20);
    mixer_.Last->OutsideSwitch(0, 0, true);
    frmMain->MidiMixer1->HandleMixerEvents();
    EXPECT_EQ(frmMain->trkVol->GetPosition(), 20);
    EXPECT_EQ(frmMain->tbGPan->GetPosition(), 0);
    EXPECT_EQ(frmMain->tbGVolume->GetPosition(), 80);
    EXPECT_FALSE(frmMain->actMute->GetChecked());
    EXPECT_EQ(mixer_.Last->Writes, writes);
    frmMain->MidiMixer1->HandleMixerEvents();
    EXPECT_EQ(mixer_.Last->Writes, writes);

    // Volume up and down step the bar in the media display only, within its range.
    frmMain->MMUpdate(nullptr);
    EXPECT_FALSE(frmMain->actVolumeDown->GetEnabled());
    ASSERT_TRUE(Show("a.wav"));
    frmMain->MMUpdate(nullptr);
    EXPECT_TRUE(frmMain->actVolumeDown->GetEnabled());
    frmMain->actVolumeDown->Execute();
    EXPECT_EQ(frmMain->trkVol->GetPosition(), 15);
    frmMain->trkVol->SetPosition(0);
    frmMain->MMUpdate(nullptr);
    EXPECT_FALSE(frmMain->actVolumeDown->GetEnabled());
    EXPECT_TRUE(frmMain->actVolumeUp->GetEnabled());

    // The mixer command shows the mixer window with its sliders.
    if (frmMain->Settings.ToolbarVisible[tsMixer]) frmMain->actMixer->Execute();
    EXPECT_FALSE(frmMain->tbrMixer->GetVisible());
    frmMain->actMixer->Execute();
    EXPECT_TRUE(frmMain->actMixer->GetChecked());
    EXPECT_TRUE(frmMain->tbrMixer->GetVisible());
    EXPECT_TRUE(frmMain->tbGVolume->GetVisible());
}

TEST_F(MediaTest, WinIniGetsTheDecodableExtensionsOnceAndKeepsItsOwn) {
    StartIn();
    const std::string winIni = frmMain->GetWindowsDir() + "/win.ini";
    TIniFile ini(winIni);
    TStringList keys;
    ini.ReadSection("MCI Extensions", &keys);
    EXPECT_GE(keys.IndexOf("wav"), 0);
    EXPECT_GE(keys.IndexOf("avi"), 0);
    EXPECT_EQ(keys.IndexOf("png"), -1);
    FreeProgramForms();
    TStringList own;
    own.Add("[MCI Extensions]");
    own.Add("xyz=MPEGVideo");
    own.SaveToFile(winIni);
    StartIn();
    TIniFile again(winIni);
    again.ReadSection("MCI Extensions", &keys);
    EXPECT_EQ(keys.GetCount(), 1);
}

TEST_F(MediaTest, WithoutASoundCardTheVolumeControlsAreOff) {
    TFakeMixerScope none({}, true);
    StartIn();
    EXPECT_FALSE(frmMain->trkVol->GetEnabled());
    EXPECT_FALSE(frmMain->tbGPan->GetEnabled());
    EXPECT_FALSE(frmMain->actMute->GetEnabled());
    EXPECT_FALSE(frmMain->actVolumeUp->GetEnabled());
    EXPECT_TRUE(frmMain->lblNoMixer->GetVisible());
    EXPECT_FALSE(frmMain->tbGVolume->GetVisible());
    // Moving the volume bar anyway writes nowhere and raises nothing.
    frmMain->trkVol->SetPosition(3);
    ASSERT_TRUE(Show("a.wav"));
    frmMain->MMUpdate(nullptr);
    EXPECT_FALSE(frmMain->actVolumeDown->GetEnabled());
}

TEST_F(MediaTest, VideoFramesGoToTheClipboardTheThumbnailAndThePrinter) {
    StartIn();
    ASSERT_TRUE(Show("clip.mp4"));
    frmMain->actCopyVideoFrameExecute(nullptr);
    Notify();
    EXPECT_EQ(frmMain->MMPanel->GetStatus(), 3);  // paused first
    EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
    EXPECT_TRUE(dialogs_.Requests().empty());

    // Each copy prints one page with the frame 30 printer pixels from the top left.
    ScopedEnv printDir("LUMORA_PRINT_DIR", dir_ + "print");
    ASSERT_TRUE(ForceDirectories(dir_ + "print"));
    TPrinter* printer = Printer();
    printer->SetFileName("");
    printer->SetPrinterIndex(printer->GetPrinters()->GetCount() - 1);
    printer->SetTitle("frame");
    dialogs_.AnswerDialog(mrOk, [](TObject* d) { static_cast<TPrintDialog*>(d)->SetCopies(2); });
    dialogs_.Answer(mrOk);
    frmMain->PrintVideoFrame();
    // The jobs are named after the clip, and the user is told where they went.
    EXPECT_EQ(dialogs_.Requests().back().Text, "The 2 printouts were saved as PDF files in " + dir_ + "print/");
    for (const char* file : {"clip.mp4.pdf", "clip.mp4 (2).pdf"}) {
        const std::string pdf = dir_ + "print/" + file;
        ASSERT_TRUE(FileExists(pdf)) << file;
        if (testtools::RunTool("command -v pdftoppm").Status != 0) continue;
        EXPECT_NE(testtools::RunTool("pdfinfo '" + pdf + "'").Output.find("Pages:           1"), std::string::npos);
        testtools::RunTool("pdftoppm -r " + std::to_string(printer->GetPixelsPerInchX()) + " -f 1 -l 1 '" + pdf +
                           "' '" + dir_ + "page'");
        const std::string ppm = ReadFile(dir_ + "page-1.ppm");
        // 30 printer pixels inside the printable area, which leaves 10 mm of the paper.
        const int edge = int(10 / 25.4 * printer->GetPixelsPerInchX() + 0.5);
        EXPECT_TRUE(Near(PpmPixel(ppm, edge + 28, edge + 28), 0xFFFFFF)) << file;
        EXPECT_TRUE(Near(PpmPixel(ppm, edge + 32, edge + 32), 0xFF0000)) << file;
    }

    // The frame as the file's permanent thumbnail, chosen from the Thumbnails menu, which shows
    // the command enabled while the video is paused.
    dialogs_.Clear();
    frmMain->mnuThumbnails->Click();
    auto* toThumb = dynamic_cast<TMenuItem*>(frmMain->FindComponent("mkCaptureVideotoThumb"));
    ASSERT_NE(toThumb, nullptr);
    EXPECT_TRUE(toThumb->GetVisible());
    EXPECT_TRUE(toThumb->GetEnabled());
    const TNotifyEvent capture = toThumb->OnClick;
    ASSERT_TRUE(capture);
    bool captured = false;
    toThumb->OnClick = [&](TObject* Sender) {
        captured = true;
        capture(Sender);
    };
    toThumb->Click();
    toThumb->OnClick = capture;
    EXPECT_TRUE(captured);
    EXPECT_TRUE(dialogs_.Requests().empty());

    // The frame to a file: the save prompt offers "videocap.jpg" in the folder shown (the
    // process's working folder is another).
    ASSERT_NE(IncludeTrailingPathDelimiter(GetCurrentDir()), folder_);
    frmMain->Settings.UseDefaultJPEGComp = true;
    dialogs_.AnswerFiles(mrOk, {folder_ + "frame.png"});
    frmMain->mkCaptureVideotoFileClick(nullptr);
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
    EXPECT_EQ(dialogs_.Requests().back().Value, folder_ + "videocap.jpg");
    EXPECT_EQ(dialogs_.Requests().back().FilterIndex, 2);
    EXPECT_EQ(testtools::RunTool("identify -format '%m' '" + folder_ + "frame.png'").Output, "PNG");
    dialogs_.Clear();

    // Sound has no frame to capture.
    ASSERT_TRUE(Show("a.wav"));
    dialogs_.Answer(mrOk);
    frmMain->actCopyVideoFrameExecute(nullptr);
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
    EXPECT_EQ(dialogs_.Requests().back().Text, "The frame could not be captured");
}

TEST_F(MediaTest, UnplayableMediaFailsWithTheLoadErrorAndTheStopButton) {
    StartIn();
    TFakeMediaEngine::Files().erase(folder_ + "b.wav");
    Show("b.wav");
    EXPECT_TRUE(frmMain->State.LastLoadFailed);
    // What the system's player said of the file (the fake engine says "cannot play").
    EXPECT_EQ(frmMain->lblfile->GetCaption(), "  Error encountered whilst loading this file.  cannot play.");
    EXPECT_GE(dialogs_.Beeps(), 1);
    EXPECT_FALSE(frmMain->State.FileLoading);

    // Ctrl+click on stop during a load asks it to cancel and leaves the load to end itself.
    frmMain->State.FileLoading = true;
    frmMain->btnstopMouseUp(frmMain->btnstop, mbLeft, {ssCtrl}, 0, 0);
    EXPECT_TRUE(frmMain->State.LoadCancelRequested);
    EXPECT_TRUE(frmMain->State.FileLoading);
    frmMain->State.FileLoading = false;
    frmMain->State.LoadCancelRequested = false;
    // Idle, a plain click shows the current file again.
    ASSERT_TRUE(Show("a.wav"));
    Engine().Calls.clear();
    frmMain->btnstopMouseUp(frmMain->btnstop, mbLeft, {}, 0, 0);
    Notify();
    EXPECT_NE(std::find(Engine().Calls.begin(), Engine().Calls.end(), "open " + folder_ + "a.wav"),
              Engine().Calls.end());
}

}  // namespace

namespace {

// The "Media Files" hint changes nothing of what plays: a video playing behind it stands still
// while the hint is read (the engine's clock runs on meanwhile) and goes on from there when it
// closes; a paused one stays paused where it was, so its frame can still be captured. The hint
// comes once each time the user asks for the file: Play after Stop brings none.
TEST_F(MediaTest, TheMediaHintChangesNothingOfWhatPlays) {
    ASSERT_TRUE(CopyFileVerified(std::string(std::getenv("LUMORA_TEST_SOURCE_DIR")) + "/app/data/Warning.res",
                                 program_ + "Warning.res"));
    StartIn();
    frmMain->Settings.WarningVisible[24] = frmMain->Settings.WarningVisible[27] = true;
    int hints = 0;
    // Answers the hint (its box "Always remind me about this" left ticked) after the engine has
    // run on for five seconds.
    auto answerHint = [&](const std::string& Title) {
        dialogs_.AnswerForm(mrOk, [&, Title](TCustomForm* Form) {
            ++hints;
            EXPECT_EQ(Form->GetCaption(), "Information: " + Title);
            Engine().Advance(5000);
            Notify();
        });
    };
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "playing");
        hints = 0;
        ASSERT_TRUE(Show(paused ? "clip.mp4" : "clip.avi"));
        Engine().Advance(1200);
        Tick();
        if (paused) {
            frmMain->actMMPause->Execute();
            Notify();
            ASSERT_TRUE(frmMain->actMMPause->GetChecked());
        }
        ASSERT_GE(frmMain->State.DeferredWarning, 24);
        answerHint(paused ? "Media Files" : "Video Files");
        Settle();
        Notify();
        Tick();
        EXPECT_EQ(hints, 1);
        EXPECT_EQ(Engine().Position, 1200);
        EXPECT_EQ(Engine().State, paused ? mesPaused : mesPlaying);
        EXPECT_EQ(frmMain->actMMPause->GetChecked(), paused);
        EXPECT_EQ(frmMain->actMMPlay->GetChecked(), !paused);
        frmMain->mnuMultimediaClick(nullptr);
        EXPECT_TRUE(frmMain->mkCaptureVideotoFile->GetEnabled());
    }

    // Stop, then Play: the file is shown again from its start, without the hint.
    frmMain->actMMStop->Execute();
    Notify();
    ASSERT_EQ(frmMain->MMPanel->GetStatus(), 0);
    hints = 0;
    answerHint("Media Files");
    frmMain->actMMPlay->Execute();
    Notify();
    Settle();
    EXPECT_EQ(Engine().State, mesPlaying);
    EXPECT_EQ(hints, 0);
    EXPECT_EQ(dialogs_.Pending(), 1u);
    dialogs_.Clear();
}

}  // namespace
