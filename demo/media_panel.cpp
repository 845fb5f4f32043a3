// The media panel and the mixer window. "media_panel --png DIR" saves into DIR:
//   frame_centred.png  a 320 x 240 test clip paused in a larger panel, centred;
//   frame_fitted.png   the same frame stretched to fit the panel;
//   sound_caption.png  a sound playing: its name and position in place of a picture;
//   mixer.png          the program showing the clip, with its mixer window.
// The clip and the tone are made by ffmpeg and sox in DIR/media.work/; sound goes to a private
// PulseAudio null sink when one can start (the mixer window then has its sliders). Without
// --png the panel plays the clip in a window.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/app_paths.h"
#include "app/main_window.h"
#include "app/program.h"
#include "catalogue/lm_types.h"
#include "components/mm_display.h"
#include "components/toolbar.h"
#include "demo/demo_start.h"
#include "framework/actions.h"
#include "framework/file_utils.h"
#include "framework/registry.h"
#include "framework/sysutils.h"
#include "framework/testing/fake_media.h"

namespace {

bool Run(const std::string& Command) { return std::system((Command + " >/dev/null 2>&1").c_str()) == 0; }

void StoreStartSettings(const std::string& Folder) {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKey(MainSettingsKey, true)) return;
    for (auto [name, value] : {std::pair{"Version", SettingsVersion}, {"LastDir", Folder.c_str()}, {"Mode", "3"},
                               {"TipsOnStart", "False"}, {"GetStarted", "False"}, {"QLLeft", "0"}, {"QLTop", "0"},
                               {"QLWidth", "900"}, {"QLHeight", "600"}, {"VideoFormat", "*.mp4;#3#3#0#"},
                               {"SoundFormat", "*.wav;#3#3#0#"}})
        reg.WriteString(name, value);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string png = StartDemo(argc, argv, "Media panel");
    const std::string dir = png.empty() ? GetTempPath() + "media_panel_demo/" : IncludeTrailingPathDelimiter(png);
    const std::string work = dir + "media.work/";
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work + "Media");
    const std::string clip = work + "Media/clip.mp4", tone = work + "Media/tone.wav";
    if (!Run("ffmpeg -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=25:duration=3 -pix_fmt yuv420p '" +
             clip + "'") ||
        !Run("sox -n -r 8000 -c 1 '" + tone + "' synth 3 sine 440")) {
        std::fprintf(stderr, "ffmpeg and sox are needed to make the media\n");
        return 1;
    }
    TPrivatePulseServer pulse;

    auto* form = new TForm(nullptr);
    form->SetCaption("Media panel");
    form->SetBounds(0, 0, 520, 400);
    auto* panel = new TMMDisplay(form);
    panel->SetParent(form);
    panel->SetAlign(alClient);
    panel->SetBackgroundColor(clNavy);
    panel->SetCenter(true);
    uitest::ShowForm(form);
    if (png.empty()) {
        panel->SetLoop(true);
        panel->PlayFile(clip);
        Application->Run();
        return 0;
    }
    bool ok = true;
    panel->PlayFile(clip);
    uitest::WaitUntil([&] { return panel->GetPlayer()->GetPosition() >= 700; }, 5000);
    panel->Pause();
    uitest::Wait(300);
    ok &= SaveDemoPng(panel, dir + "frame_centred.png");
    panel->SetStretchToFit(true);
    panel->SetShrinkToFit(true);
    uitest::Wait(100);
    ok &= SaveDemoPng(panel, dir + "frame_fitted.png");
    panel->PlayFile(tone);
    uitest::WaitUntil([&] { return panel->GetPosition() >= 1000; }, 5000);
    ok &= SaveDemoPng(panel, dir + "sound_caption.png");
    panel->CloseMedia();
    form->Free();

    // The program showing the clip, with its mixer window.
    std::filesystem::create_directories(work + "program");
    std::filesystem::create_directories(work + "store");
    setenv("LUMORA_REGISTRY_DIR", (work + "store").c_str(), 1);
    // The data and caches the program makes for the user go there too.
    setenv("XDG_DATA_HOME", (work + "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (work + "cache").c_str(), 1);
    CopyFileVerified(AppProgramFolder() + "fmt.res", work + "program/fmt.res");
    SetAppProgramFolder(work + "program/");
    StoreStartSettings(work + "Media/");
    const char* programArgs[] = {argv[0]};
    SetCommandLine(1, programArgs);
    CreateProgramForms();
    uitest::ShowForm(frmMain);
    // The first-use hints of media files stay away from the picture.
    frmMain->Settings.WarningVisible[24] = frmMain->Settings.WarningVisible[27] = false;
    uitest::IdleTurns(3);
    frmMain->LoadFile(clip, lhDirect);
    uitest::IdleTurns(2);
    if (!frmMain->actMixer->GetChecked()) frmMain->actMixer->Execute();
    uitest::WaitUntil([] { return frmMain->MMPanel->GetPosition() >= 700; }, 5000);
    frmMain->actMMPause->Execute();
    uitest::IdleTurns(2);
    ok &= SaveDemoScreenPng(dir + "mixer.png");
    FreeProgramForms();
    std::filesystem::remove_all(work);
    return ok ? 0 : 1;
}
