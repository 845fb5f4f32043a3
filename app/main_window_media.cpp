// The main window's media: the media panel in the viewer and loading sound and video into it,
// the multimedia bar (play, pause, stop, steps, loop, the position bar and status, the volume
// bar), the system's mixer in the mixer window (volume, balance, treble, bass, mute) kept in step
// with changes made elsewhere, and the video frame to the clipboard, the thumbnail and the
// printer.

#include <algorithm>

#include "app/file_error_rules.h"
#include "app/main_window.h"
#include "catalogue/file_list.h"
#include "catalogue/img_functions.h"
#include "catalogue/thumb_grid.h"
#include "components/midi_mixer.h"
#include "components/mm_display.h"
#include "components/toolbar.h"
#include "components/toolbar_button.h"
#include "dialogs/print_dialog.h"
#include "framework/actions.h"
#include "framework/comctrls.h"
#include "framework/dialog_service.h"
#include "framework/dialogs.h"
#include "framework/file_utils.h"
#include "framework/graphics.h"
#include "framework/ini_file.h"
#include "framework/media_player.h"
#include "framework/menus.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"
#include "framework/timer.h"
#include "imaging/img_view.h"

namespace {

// Builds a track bar owned by Owner. Parent may be nullptr, as for the multimedia bar's controls.
// The Right and Bottom fields of Bounds go to SetBounds as width and height, so {12, 20, 30, 96}
// gives a bar 30 wide and 96 tall at (12, 20).
TTrackBar* NewTrackBar(TComponent* Owner, TWinControl* Parent, const char* Name, TTrackBarOrientation Orientation,
                       const TRect& Bounds) {
    auto* bar = new TTrackBar(Owner);
    bar->SetName(Name);
    bar->SetOrientation(Orientation);
    bar->SetParent(Parent);
    bar->SetBounds(Bounds.Left, Bounds.Top, Bounds.Right, Bounds.Bottom);
    return bar;
}

// Builds a label owned by Owner at (X, Y) with the given caption. Parent may be nullptr, as for
// the multimedia bar's labels.
TLabel* NewLabel(TComponent* Owner, TWinControl* Parent, const char* Name, const char* Caption, Integer X, Integer Y) {
    auto* label = new TLabel(Owner);
    label->SetName(Name);
    label->SetCaption(Caption);
    label->SetParent(Parent);
    label->SetLeft(X);
    label->SetTop(Y);
    return label;
}

// Half the balance bar's range.
Integer HalfRange(TTrackBar* Pan) {
    // Integer division, so an odd range rounds down. For the balance bar's -100..100 this gives
    // 100, the pan extent handed to the pan/volume conversions.
    return (Pan->GetMax() - Pan->GetMin()) / 2;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Building

void TfrmMain::BuildMediaControls() {
    // The media panel is parented beside the picture and fills that area, but stays hidden until
    // LoadMediaFile shows it. Its status, position and track-end events drive the multimedia bar
    // below.
    MMPanel = new TMMDisplay(this);
    MMPanel->SetName("MMPanel");
    MMPanel->SetCaption("");
    MMPanel->SetBevelOuter(bvNone);
    MMPanel->SetParent(imgimage->GetParent());
    MMPanel->SetAlign(alClient);
    MMPanel->SetVisible(false);
    MMPanel->SetBackgroundColor(clBlue);
    MMPanel->OnStatusChanged = [this](TObject* Sender) { MMPanelStatusChanged(Sender); };
    MMPanel->OnPositionChanged = [this](TObject* Sender, const std::string& Text) {
        MMPanelPositionChanged(Sender, Text);
    };
    MMPanel->OnTrackEnded = [this](TObject* Sender) { MMPanelTrackEnded(Sender); };
    MMPanel->OnDblClick = [this](TObject* Sender) { ImageDblClick(Sender); };
    MMPanel->OnMouseMove = [this](TObject* S, TShiftState Sh, Integer X, Integer Y) { imgimageMouseMove(S, Sh, X, Y); };

    // The mixer is created inactive. SetupVolume turns it on and reads its ranges, and until then
    // the slider handlers return early because GetActive is false.
    MidiMixer1 = new TMidiMixer(this);
    MidiMixer1->SetName("MidiMixer1");
    MidiMixer1->SetActive(false);
    MidiMixer1->SetMidiDeviceID(-2);
    MidiMixer1->OnControlChange = [this](TObject* Sender, TMixerControlType Control) {
        MidiMixer1ControlChange(Sender, Control);
    };

    // The multimedia bar's controls (the bar takes them by name).
    lblpos = NewLabel(this, nullptr, "lblpos", " Position: ", 0, 0);
    lblpos->SetLayout(tlCenter);
    // The position bar's maximum and tick frequency are set later, from the playing track, in
    // MMPanelPositionChanged.
    trkmm = NewTrackBar(this, nullptr, "trkmm", trHorizontal, {0, 0, 150, 22});
    trkmm->SetTickStyle(tsNone);
    trkmm->OnChange = [this](TObject* Sender) { trkMMChange(Sender); };
    lblmmstatus = NewLabel(this, nullptr, "lblmmstatus", "", 0, 0);
    lblmmstatus->SetAutoSize(false);
    lblmmstatus->SetWidth(150);
    lblmmstatus->SetHeight(22);
    lblmmstatus->SetLayout(tlCenter);
    trkVol = NewTrackBar(this, nullptr, "trkVol", trHorizontal, {0, 0, 80, 22});
    trkVol->SetTickStyle(tsNone);
    trkVol->SetHint("Volume");
    // trkVol, tbGVolume and tbGPan all share tbGPanChange, so moving any of them writes both
    // channel levels from the current volume and balance.
    trkVol->OnChange = [this](TObject* Sender) { tbGPanChange(Sender); };

    // The mixer window's contents: volume, treble and bass upright (their maximum at the top),
    // the balance across, and the mute button.
    pnlMixer = new TPanel(this);
    pnlMixer->SetName("pnlMixer");
    pnlMixer->SetCaption("");
    pnlMixer->SetBevelOuter(bvNone);
    pnlMixer->SetVisible(false);
    pnlMixer->SetParent(this);
    pnlMixer->SetBounds(0, 0, 200, 150);
    lblVolume = NewLabel(this, pnlMixer, "lblVolume", "Volume", 8, 4);
    // The upright bars store their values inverted (maximum minus value), so the top of the bar is
    // the loudest. Every read and write below applies that inversion.
    tbGVolume = NewTrackBar(this, pnlMixer, "tbGVolume", trVertical, {12, 20, 30, 96});
    lblTreble = NewLabel(this, pnlMixer, "lblTreble", "Treble", 64, 4);
    tbTreble = NewTrackBar(this, pnlMixer, "tbTreble", trVertical, {68, 20, 30, 96});
    lblBass = NewLabel(this, pnlMixer, "lblBass", "Bass", 120, 4);
    tbBass = NewTrackBar(this, pnlMixer, "tbBass", trVertical, {120, 20, 30, 96});
    lblPan = NewLabel(this, pnlMixer, "lblPan", "Balance", 8, 122);
    tbGPan = NewTrackBar(this, pnlMixer, "tbGPan", trHorizontal, {56, 118, 90, 26});
    // The balance runs from -100 to 100 and starts centred at 0. Ticks fall at -100, -50, 0, 50
    // and 100.
    tbGPan->SetMin(-100);
    tbGPan->SetMax(100);
    tbGPan->SetFrequency(50);
    tbGPan->SetPosition(0);
    btnGMute = new TToolbarButtonX(this);
    btnGMute->SetName("btnGMute");
    btnGMute->SetParent(pnlMixer);
    btnGMute->SetBounds(150, 118, 46, 26);
    btnGMute->SetCaption("Mute");
    btnGMute->SetDisplayMode(dmTextOnly);
    // Hidden unless SetupVolume fails, in which case it is the only control left showing in the
    // mixer window.
    lblNoMixer = NewLabel(this, pnlMixer, "lblNoMixer", "This system has no sound mixer.", 8, 60);
    lblNoMixer->SetVisible(false);
    // The change handlers are attached only after every bar has its range and position, so setting
    // tbGPan's position above reaches no handler.
    tbGVolume->OnChange = [this](TObject* Sender) { tbGPanChange(Sender); };
    tbGPan->OnChange = [this](TObject* Sender) { tbGPanChange(Sender); };
    tbTreble->OnChange = [this](TObject* Sender) { tbTrebleChange(Sender); };
    tbBass->OnChange = [this](TObject* Sender) { tbBassChange(Sender); };
}

void TfrmMain::BindMediaControls() {
    // Wraps a member function as an action's OnExecute, so each command below runs its TfrmMain
    // method with the action's sender.
    auto bind = [this](TAction* Action, void (TfrmMain::*Handler)(TObject*)) {
        Action->OnExecute = [this, Handler](TObject* Sender) { (this->*Handler)(Sender); };
    };
    bind(actMMPlay, &TfrmMain::actMMPlayExecute);
    bind(actMMPause, &TfrmMain::actMMPauseExecute);
    bind(actMMStop, &TfrmMain::actMMStopExecute);
    bind(actMMRewind, &TfrmMain::actMMRewindExecute);
    bind(actMMFF, &TfrmMain::actMMFFExecute);
    bind(actMMLoop, &TfrmMain::actMMLoopExecute);
    bind(actMixer, &TfrmMain::actMixerExecute);
    bind(actMute, &TfrmMain::actMuteExecute);
    // Both volume commands share actVolume, which tells up from down by comparing Sender with
    // actVolumeUp.
    bind(actVolumeUp, &TfrmMain::actVolume);
    bind(actVolumeDown, &TfrmMain::actVolume);
    bind(actCopyVideoFrame, &TfrmMain::actCopyVideoFrameExecute);
    // A submenu's own item: the menu opens, nothing runs.
    actMMControls->OnExecute = [](TObject*) {};
    // The three transport commands share group 1. MMPanelStatusChanged checks at most one of them
    // for any panel status.
    for (TAction* a : {actMMPlay, actMMPause, actMMStop}) a->SetGroupIndex(1);
    // Both volume commands are enabled and disabled together by MMUpdate, which looks at the
    // display mode and the volume bar's ends.
    actVolumeUp->OnUpdate = actVolumeDown->OnUpdate = [this](TObject* Sender) { MMUpdate(Sender); };
    btnGMute->SetAction(actMute);
    // The menu item is looked up by name; if no such item exists, no capture-to-thumbnail handler
    // is bound.
    if (auto* thumb = dynamic_cast<TMenuItem*>(FindComponent("mkCaptureVideotoThumb")))
        thumb->OnClick = [this](TObject* Sender) { mkCaptureVideotoThumbClick(Sender); };
    // The stop button acts on mouse-up instead of click, because btnstopMouseUp needs the shift
    // state to tell a Ctrl-click apart.
    btnstop->OnClick = nullptr;
    btnstop->OnMouseUp = [this](TObject* S, TMouseButton B, TShiftState Sh, Integer X, Integer Y) {
        btnstopMouseUp(S, B, Sh, X, Y);
    };
    // The mixer panel moves into the mixer toolbar window and fills it. The 200 by 150 client area
    // matches the bounds the panel was built with.
    pnlMixer->SetParent(tbrMixer);
    pnlMixer->SetAlign(alClient);
    pnlMixer->SetVisible(true);
    tbrMixer->SetClientAreaWidth(200);
    tbrMixer->SetClientAreaHeight(150);
    // The commands that now have their work take their keys back at once.
    HoldUnbuiltCommands();
}

// ---------------------------------------------------------------------------------------------
// The mixer at start-up

void TfrmMain::SetupVolume() {
    // Change events stay suppressed for the whole setup, so placing the bars at the mixer's
    // current values writes nothing back to the mixer.
    TSuppress suppress(SuppressChangeEvents);
    try {
        MidiMixer1->SetActive(true);
        if (MidiMixer1->GetAvailable(mcMasterVolume)) {
            // Both volume bars take the mixer's own range, so their positions are mixer values
            // with no scaling.
            const Integer min = MidiMixer1->GetMinimum(mcMasterVolume), max = MidiMixer1->GetMaximum(mcMasterVolume);
            for (TTrackBar* bar : {tbGVolume, trkVol}) {
                bar->SetMin(min);
                bar->SetMax(max);
            }
            // One twentieth of the range, at least 1; actVolume also uses this as its step. A
            // maximum of 65535 gives 3276, while a maximum of 10 gives 0, which is raised to 1.
            trkVol->SetFrequency(std::max(1, max / 20));
            Integer pan = 0, volume = 0;
            LeftRightToPanVolume(MidiMixer1->GetValue(mcMasterVolume, 0), MidiMixer1->GetValue(mcMasterVolume, 1),
                                 HalfRange(tbGPan), pan, volume);
            tbGPan->SetPosition(pan);
            // Inverted for the upright bar: with a maximum of 65535, a volume of 40000 puts
            // tbGVolume at 25535.
            tbGVolume->SetPosition(max - volume);
            trkVol->SetPosition(volume);
        }
        if (MidiMixer1->GetAvailable(mcMasterMute))
            actMute->SetChecked(MidiMixer1->GetValue(mcMasterMute, 0) != MidiMixer1->GetMinimum(mcMasterMute));
        else
            actMute->SetEnabled(false);
        // Pairs each tone control with its bar and label. A control the mixer lacks disables both.
        const std::pair<TMixerControlType, std::pair<TTrackBar*, TLabel*>> tones[] = {
            {mcMasterTreble, {tbTreble, lblTreble}}, {mcMasterBass, {tbBass, lblBass}}};
        for (const auto& [control, bar] : tones) {
            if (MidiMixer1->GetAvailable(control)) {
                bar.first->SetMin(MidiMixer1->GetMinimum(control));
                bar.first->SetMax(MidiMixer1->GetMaximum(control));
                // Inverted like the volume bar: the top of the bar is the control's maximum.
                bar.first->SetPosition(MidiMixer1->GetMaximum(control) - MidiMixer1->GetValue(control, 0));
            } else {
                bar.first->SetEnabled(false);
                bar.second->SetEnabled(false);
            }
        }
    } catch (...) {
        // Any failure in the mixer setup lands here. The loop hides every control in the mixer
        // panel, lblNoMixer included, so the label has to be shown again after it.
        for (TControl* c : std::initializer_list<TControl*>{tbBass, lblBass, trkVol, tbGPan}) c->SetEnabled(false);
        for (TAction* a : {actMute, actVolumeUp, actVolumeDown}) a->SetEnabled(false);
        // The mixer window says so instead of showing sliders that do nothing.
        for (int i = 0; i < pnlMixer->GetControlCount(); ++i) pnlMixer->GetControl(i)->SetVisible(false);
        lblNoMixer->SetVisible(true);
    }
}

// The Windows directory's win.ini, the file whose MCI Extensions section ExpandMediaFormatSupport
// fills.
std::string TfrmMain::MediaListFile() { return IncludeTrailingPathDelimiter(GetWindowsDir()) + "win.ini"; }

void TfrmMain::ExpandMediaFormatSupport() {
    TIniFile ini(MediaListFile());
    // A file that already has the section is left as it is, entries and all.
    if (ini.SectionExists("MCI Extensions")) return;
    // Each extension loses its first character and is lower-cased, so ".MKV" would become the key
    // "mkv", mapped to "MPEGVideo". UpdateFile then writes the file.
    for (const std::string& ext : DecodableMediaExtensions())
        ini.WriteString("MCI Extensions", LowerCase(ext.substr(1)), "MPEGVideo");
    ini.UpdateFile();
}

// ---------------------------------------------------------------------------------------------
// Loading and showing

bool TfrmMain::LoadMediaFile(bool IsVideo) {
    // Upper-cased so the ".AVI" tests here and in FlashApplicationBeforeCapture match whatever
    // case the file name has.
    const std::string ext = UpperCase(ExtractFileExt(CurrentFile.FullName));
    // Cleared first, so a failed load leaves no size or length from the file before.
    FMediaWidth = FMediaHeight = 0;
    FMediaLengthText.clear();
    // Once for each time the user asks for the file: a Play after Stop shows it again, and
    // brings no hint.
    if (CurrentFile.FullName != FHintedFile) showwarning(ext == ".AVI" ? 24 : 27, true, true, 0);
    FHintedFile = CurrentFile.FullName;
    try {
        ShowPanel(MMPanel);
        {
            // Suppressed so that resetting the position bar does not reach trkMMChange and seek
            // the previous track.
            TSuppress suppress(SuppressChangeEvents);
            lblmmstatus->SetCaption("");
            trkmm->SetPosition(0);
        }
        if (IsVideo) updatedisplaysize();
        // A slideshow never loops, the same rule actMMLoopExecute applies.
        MMPanel->SetLoop(actMMLoop->GetChecked() && !State.SlideshowActive);
        MMPanel->SetDefaultZoom(Settings.DefaultVideoZoom);
        MMPanel->PlayFile(CurrentFile.FullName);
        // A file the system cannot play was only beeped at by the panel.
        if (MMPanel->GetFileName().empty() || MMPanel->GetPlayer()->GetMode() == mpNotReady)
            throw Exception("cannot play");
        // The size and length are read only once the panel has the file, and they stay zero on the
        // failure path.
        TMultiMediaProperties props;
        MMPanel->GetProperties(props);
        FMediaWidth = props.Width;
        FMediaHeight = props.Height;
        FMediaLengthText = props.Length;
        return true;
    } catch (...) {
        // The message combines the file's read error with the player's open failure. Calling
        // FileLoadingCompleted ends the load here, since the method returns false.
        ShowLoadError(MediaLoadErrorText(FileReadError(CurrentFile.FullName), MMPanel->GetPlayer()->GetOpenFailure()));
        State.LastLoadFailed = true;
        FileLoadingCompleted();
        return false;
    }
}

bool TfrmMain::ShowingMediaPanel() {
    return MMPanel && MMPanel->GetVisible();
}

bool TfrmMain::MediaHasPicture() {
    return MMPanel && MMPanel->HasPicture();
}

bool TfrmMain::MediaPlayingOrPaused() {
    return actMMPlay->GetChecked() || actMMPause->GetChecked();
}

// Pauses only a panel that is showing and playing, and returns true only then. ReleaseMedia is
// meant to get that result, so it resumes only media this call paused.
bool TfrmMain::HoldMedia() {
    TMediaPlayer* player = MMPanel ? MMPanel->GetPlayer() : nullptr;
    if (!player || !ShowingMediaPanel() || player->GetMode() != mpPlaying) return false;
    MMPanel->Pause();
    return true;
}

void TfrmMain::ReleaseMedia(bool Held) {
    // Resumes only when Held is true and the player is still paused, so media the user stopped or
    // played meanwhile is left alone.
    TMediaPlayer* player = Held && MMPanel ? MMPanel->GetPlayer() : nullptr;
    if (player && player->GetMode() == mpPaused) MMPanel->TogglePause();
}

void TfrmMain::RefreshMediaStatus() {
    MMPanelStatusChanged(MMPanel);
}

// ---------------------------------------------------------------------------------------------
// The panel's events

void TfrmMain::MMPanelStatusChanged(TObject* Sender) {
    // Clears the flag the transport commands set, so RefreshMediaStatus and this event both settle
    // it.
    State.MediaStatusPending = false;
    TSuppress suppress(SuppressChangeEvents);
    // Status 2 checks Play, 3 checks Pause, and 0 or 1 check Stop; any other status leaves all
    // three unchecked.
    const Byte status = MMPanel->GetStatus();
    actMMPlay->SetChecked(status == 2);
    actMMPause->SetChecked(status == 3);
    actMMStop->SetChecked(status == 0 || status == 1);
    if (status == 0 || status == 1) {
        lblmmstatus->SetCaption("");
        trkmm->SetPosition(0);
    }
}

void TfrmMain::MMPanelPositionChanged(TObject* Sender, const std::string& Status) {
    {
        TSuppress suppress(SuppressChangeEvents);
        lblmmstatus->SetCaption("  " + Status + "  ");
        // Length and position are 64-bit and are clamped to 0x7FFFFFFF before narrowing to
        // Integer. The tick frequency is a twentieth of the length, at least 1.
        const Integer length = Integer(std::min<Int64>(MMPanel->GetLength(), 0x7FFFFFFF));
        trkmm->SetMax(length);
        trkmm->SetFrequency(std::max(1, length / 20));
        trkmm->SetPosition(Integer(std::min<Int64>(MMPanel->GetPosition(), 0x7FFFFFFF)));
    }
    // While looping, a position in the first twenty-fifth of the track refreshes the transport
    // checks from the panel's status. With a length of 100000, that means positions below 4000.
    if (actMMLoop->GetChecked() && trkmm->GetPosition() < trkmm->GetMax() / 25) MMPanelStatusChanged(Sender);
}

void TfrmMain::MMPanelTrackEnded(TObject* Sender) {
    // At a track's end, a slideshow gets its timer back to move on; otherwise the timer is
    // switched off.
    if (State.SlideshowActive)
        EnableSlideshowTimer();
    else
        slideshowtimer->SetEnabled(false);
}

// ---------------------------------------------------------------------------------------------
// The commands

void TfrmMain::actMMPlayExecute(TObject* Sender) {
    // While suppressed, a change to Play's check is the status refresh echoing, not the user.
    if (SuppressChangeEvents) return;
    // A file closed since (at its end, or another one shown) is loaded again rather than
    // replayed.
    if (MMPanel->GetStatus() != 0 || (!CurrentFile.FullName.empty() && MMPanel->GetFileName() == CurrentFile.FullName))
        MMPanel->Play();
    else
        LoadFile("", lhDirect);
    // Marks the status for a refresh, which MMPanelStatusChanged clears.
    State.MediaStatusPending = true;
}

void TfrmMain::actMMPauseExecute(TObject* Sender) {
    if (SuppressChangeEvents) return;
    MMPanel->TogglePause();
    State.MediaStatusPending = true;
}

void TfrmMain::actMMStopExecute(TObject* Sender) {
    if (SuppressChangeEvents) return;
    MMPanel->Stop();
    State.MediaStatusPending = true;
}

void TfrmMain::actMMRewindExecute(TObject* Sender) {
    MMPanel->StepBack();
}

void TfrmMain::actMMFFExecute(TObject* Sender) {
    MMPanel->StepForward();
}

void TfrmMain::actMMLoopExecute(TObject* Sender) {
    // The check is toggled here by hand, then handed to the panel, except during a slideshow.
    actMMLoop->SetChecked(!actMMLoop->GetChecked());
    MMPanel->SetLoop(actMMLoop->GetChecked() && !State.SlideshowActive);
}

void TfrmMain::trkMMChange(TObject* Sender) {
    // Seeks only on the user's moves: positions set by the panel come while suppressed, and a
    // loading file ignores the bar.
    if (SuppressChangeEvents || State.FileLoading) return;
    MMPanel->PlayFromPosition(trkmm->GetPosition());
}

void TfrmMain::actMixerExecute(TObject* Sender) {
    // Flips the stored toolbar setting in place, then updates the command's check and the toolbars
    // to match.
    bool& shown = Settings.ToolbarVisible[tsMixer];
    shown = !shown;
    actMixer->SetChecked(shown);
    UpdateToolbarDisplay();
}

void TfrmMain::actMuteExecute(TObject* Sender) {
    if (SuppressChangeEvents) return;
    actMute->SetChecked(!actMute->GetChecked());
    // Suppressed during the write, so handlers that check SuppressChangeEvents ignore what the
    // write sets off. On an error the check stays flipped and the error is reported.
    TSuppress suppress(SuppressChangeEvents);
    try {
        // Mute on writes the control's maximum; mute off writes its minimum.
        MidiMixer1->SetValue(
            mcMasterMute, 0,
            actMute->GetChecked() ? MidiMixer1->GetMaximum(mcMasterMute) : MidiMixer1->GetMinimum(mcMasterMute));
    } catch (Exception& E) {
        Application->HandleException(this, E);
    }
}

void TfrmMain::actVolume(TObject* Sender) {
    const Integer step = std::max(1, trkVol->GetFrequency());
    // Moves the bar by one tick step, which reaches tbGPanChange and writes the mixer. MMUpdate
    // disables the command at either end of the bar.
    trkVol->SetPosition(trkVol->GetPosition() + (Sender == actVolumeUp ? step : -step));
}

void TfrmMain::MMUpdate(TObject* Sender) {
    // Volume steps are offered only in display mode 2, with a working volume bar, and short of the
    // end in that direction.
    const bool media = DisplayMode() == 2 && trkVol->GetEnabled();
    actVolumeDown->SetEnabled(media && trkVol->GetPosition() > trkVol->GetMin());
    actVolumeUp->SetEnabled(media && trkVol->GetPosition() < trkVol->GetMax());
}

// ---------------------------------------------------------------------------------------------
// The mixer's sliders and its changes

void TfrmMain::tbGPanChange(TObject* Sender) {
    if (SuppressChangeEvents || !MidiMixer1->GetActive()) return;
    const Integer max = MidiMixer1->GetMaximum(mcMasterVolume);
    // tbGVolume is read inverted; a change on trkVol or on the balance bar takes trkVol's volume.
    // With a maximum of 65535, tbGVolume at 15535 means a volume of 50000.
    const Integer volume = Sender == tbGVolume ? max - tbGVolume->GetPosition() : trkVol->GetPosition();
    Integer left = 0, right = 0;
    PanVolumeToLeftRight(tbGPan->GetPosition(), volume, HalfRange(tbGPan), left, right);
    // Set before the other volume bar is moved, so that move does not come back into this handler.
    TSuppress suppress(SuppressChangeEvents);
    // The two volume bars show the same volume.
    if (Sender == tbGVolume)
        trkVol->SetPosition(volume);
    else if (Sender == trkVol)
        tbGVolume->SetPosition(max - volume);
    try {
        MidiMixer1->SetValues(mcMasterVolume, {left, right});
    } catch (Exception& E) {
        Application->HandleException(this, E);
    }
}

void TfrmMain::tbTrebleChange(TObject* Sender) { WriteToneControl(mcMasterTreble, tbTreble); }

void TfrmMain::tbBassChange(TObject* Sender) { WriteToneControl(mcMasterBass, tbBass); }

void TfrmMain::WriteToneControl(Integer Control, TTrackBar* Bar) {
    if (SuppressChangeEvents || !MidiMixer1->GetActive()) return;
    const auto control = TMixerControlType(Control);
    // Inverted like the bar, and written to both channels alike. With a maximum of 100, position
    // 30 writes 70.
    const Integer value = MidiMixer1->GetMaximum(control) - Bar->GetPosition();
    try {
        MidiMixer1->SetValues(control, {value, value});
    } catch (Exception& E) {
        Application->HandleException(this, E);
    }
}

void TfrmMain::MidiMixer1ControlChange(TObject* Sender, Integer Control) {
    // What the bars show follows the mixer; showing it writes nothing back.
    TSuppress suppress(SuppressChangeEvents);
    try {
        const auto control = TMixerControlType(Control);
        const Integer max = MidiMixer1->GetMaximum(control);
        switch (control) {
            case mcMasterVolume: {
                Integer pan = 0, volume = 0;
                // The balance moves only when the conversion returns true; both volume bars always
                // follow the new level.
                if (LeftRightToPanVolume(MidiMixer1->GetValue(control, 0), MidiMixer1->GetValue(control, 1),
                                         HalfRange(tbGPan), pan, volume))
                    tbGPan->SetPosition(pan);
                tbGVolume->SetPosition(max - volume);
                trkVol->SetPosition(volume);
                break;
            }
            case mcMasterMute:
                actMute->SetChecked(MidiMixer1->GetValue(control, 0) != MidiMixer1->GetMinimum(control));
                break;
            case mcMasterTreble: tbTreble->SetPosition(max - MidiMixer1->GetValue(control, 0)); break;
            case mcMasterBass: tbBass->SetPosition(max - MidiMixer1->GetValue(control, 0)); break;
            default: break;
        }
    } catch (...) {}
}

// ---------------------------------------------------------------------------------------------
// Video frames

void TfrmMain::FlashApplicationBeforeCapture() {
    // The frame is read from the panel's own picture, never from the screen: bringing the
    // window up first only repaints it.
    if (Settings.FlashAppBeforeVidCap && UpperCase(ExtractFileExt(CurrentFile.FullName)) != ".AVI") MMPanel->Repaint();
}

bool TfrmMain::CaptureVideoFrame(TBitmap* Bitmap) {
    // The panel stays paused after the capture. The bitmap is set to 24 bits before the panel
    // draws into it.
    MMPanel->Pause();
    FlashApplicationBeforeCapture();
    Bitmap->SetPixelFormat(pf24bit);
    if (MMPanel->CaptureFrame(Bitmap)) return true;
    MessageDlg("The frame could not be captured", mtInformation, {mbOK}, 0);
    return false;
}

void TfrmMain::actCopyVideoFrameExecute(TObject* Sender) {
    TBitmap bitmap;
    if (CaptureVideoFrame(&bitmap)) ImgFunc->CopyBitmapToClipboard(&bitmap);
}

void TfrmMain::mkCaptureVideotoFileClick(TObject* Sender) {
    Repaint();
    TBitmap bitmap;
    if (!CaptureVideoFrame(&bitmap)) return;
    // Offers to save the frame under the default name videocap.jpg in folder 5, then refreshes the
    // grid's directory, where a saved file may now be listed.
    PromptToSaveImage_Bitmap(&bitmap, "", GetFolder(5) + "videocap.jpg");
    UpdateGridDirectory(true);
}

void TfrmMain::mkCaptureVideotoThumbClick(TObject* Sender) {
    TBitmap bitmap;
    if (!CaptureVideoFrame(&bitmap)) return;
    ThumbGrid->StorePermanentThumbnail(&bitmap, CurrentFile.FullName);
    // The thumbnail is stored for the current file; the grid is repainted only when the display
    // mode is not 0.
    if (GridControl->GetFileDisplayMode() != 0) ThumbGrid->Invalidate();
}

void TfrmMain::PrintVideoFrame() {
    // The dialog is freed on both paths, and any exception is passed on after freeing it.
    auto* dialog = new TPrintDialog(this);
    try {
        // Named first, so that the dialog offers the file a PDF job goes to.
        Printer()->SetTitle(CurrentFile.Name);
        if (dialog->Execute()) {
            TBitmap bitmap;
            if (CaptureVideoFrame(&bitmap)) {
                TBitmap dib;
                // A 24-bit copy of the frame is what gets printed, once for each copy asked for
                // and at least once.
                dib.Assign(&bitmap);
                dib.SetPixelFormat(pf24bit);
                for (Integer copy = 0; copy < std::max(1, dialog->GetCopies()); ++copy)
                    ImgFunc->PrintBitmap(&dib, 30, false, false, 30);
                TellPdfPrintouts();
            }
        }
    } catch (...) {
        dialog->Free();
        throw;
    }
    dialog->Free();
}

// ---------------------------------------------------------------------------------------------
// The stop button

void TfrmMain::btnstopMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    // Ctrl-click resets everything. Otherwise a running load is asked to cancel, or, outside a
    // slideshow, the current file is loaded again.
    if (Shift.Contains(ssCtrl)) {
        // A load running below this click ends by itself once it sees the cancel; clearing its
        // flag here would let another load start inside it.
        reseteverything();
    } else if (State.FileLoading) {
        State.LoadCancelRequested = true;
    } else if (!State.SlideshowActive) {
        LoadFile("", lhDirect);
    }
    // Any click ends a running slideshow, whichever branch ran above.
    if (State.SlideshowActive) ActivateSlideshow(false);
}
