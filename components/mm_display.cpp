// TMMDisplay: playing, the picture's layout, the status timer, the player's notifications, the
// caption and the time texts.

#include "components/mm_display.h"

#include <cmath>

#include "framework/dialog_service.h"
#include "framework/file_utils.h"
#include "framework/forms.h"
#include "framework/graphics.h"
#include "framework/sysutils.h"
#include "framework/timer.h"

// ---------------------------------------------------------------------------------------------
// Time texts

std::string HMSText(Integer Hours, Integer Minutes, Integer Seconds, bool LongForm) {
    // Hours force the long form even when LongForm is false. Because the test is Minutes <= 2,
    // anything below three minutes becomes seconds: 2 min 59 s gives "179 seconds", and 3 min 5 s
    // gives "3 min, 5 sec".
    if (LongForm || Hours != 0) return IntToStr(Hours) + "h:" + IntToStr(Minutes) + "m:" + IntToStr(Seconds) + "s";
    if (Minutes <= 2) return IntToStr(Minutes * 60 + Seconds) + " seconds";
    return IntToStr(Minutes) + " min, " + IntToStr(Seconds) + " sec";
}

namespace {

// Unpacks the MCIMakeHMS layout, one byte per field. For example, MCIMakeHMS(1, 2, 3) = 0x030201
// reads back as "1h:2m:3s".
std::string PackedText(Int64 Packed, bool LongForm) {
    return HMSText(Integer(Packed & 0xFF), Integer((Packed >> 8) & 0xFF), Integer((Packed >> 16) & 0xFF), LongForm);
}

// A time in milliseconds as minutes and seconds (the minutes are not limited to a byte).
std::string MillisecondsText(Int64 Ms, bool LongForm) {
    // Hours are always 0, so minutes can pass 59. For example, 3,725,000 ms is 62 min 5 s, giving
    // "62 min, 5 sec", or "0h:62m:5s" in the long form.
    return HMSText(0, Integer(Ms / 60000), Integer((Ms / 1000) % 60), LongForm);
}

}  // namespace

// The short form is used. Frames are shown as a raw count, and any other format yields "".
std::string MediaLengthText(TMPTimeFormats Format, Int64 Length) {
    switch (Format) {
        case tfMilliseconds: return MillisecondsText(Length, false);
        case tfHMS: return PackedText(Length, false);
        case tfFrames: return IntToStr(Length) + " frames";
        default: return "";
    }
}

std::string MediaPositionText(TMPTimeFormats Format, Int64 Position, Int64 Length) {
    switch (Format) {
        case tfMilliseconds:
            // 150000 ms is 2.5 minutes. Below it, both values are truncated to whole seconds:
            // Position 12500 with Length 100000 gives "12/100 sec.".
            if (Length >= 150000) return MillisecondsText(Position, true) + "/" + MillisecondsText(Length, true);
            return IntToStr(Position / 1000) + "/" + IntToStr(Length / 1000) + " sec.";
        case tfHMS: return PackedText(Position, true) + "/" + PackedText(Length, true);
        case tfFrames: return IntToStr(Position) + "/" + IntToStr(Length) + " frames";
        default: return "";
    }
}

// ---------------------------------------------------------------------------------------------
// Layout

TMediaLayout MediaPictureLayout(const TMediaLayoutInput& In) {
    // With no native width, the layout is not Done and the zoom is returned unchanged.
    TMediaLayout out;
    out.Zoom = In.Zoom;
    if (In.NativeWidth < 1) return out;
    // Either fit mode starts from DefaultZoom, so a fitted size never builds on an earlier fit's
    // zoom.
    if (In.StretchToFit || In.ShrinkToFit) out.Zoom = In.DefaultZoom;
    const Integer aw = In.Width - 2 * In.Border, ah = In.Height - 2 * In.Border;
    // A panel with no room (collapsed or minimised) lays out nothing.
    if (aw <= 0 || ah <= 0) return out;
    // The zoomed size is rounded to whole pixels. For example, 640x480 at 150 gives 960x720.
    const double zw = std::nearbyint(double(In.NativeWidth) * out.Zoom / 100.0);
    const double zh = std::nearbyint(double(In.NativeHeight) * out.Zoom / 100.0);
    double w = zw, h = zh;
    // Both sides are scaled by one ratio so the width exactly fills the room. The truncated width
    // is then clamped against rounding. For example, zw 960 and aw 800 give r 1.2, producing
    // 800x600.
    auto fitWidth = [&] {
        const double r = zw / aw;
        w = std::trunc(zw / r);
        h = std::trunc(zh / r);
        if (w > aw) w = aw;
    };
    auto fitHeight = [&] {
        const double r = zh / ah;
        w = std::trunc(zw / r);
        h = std::trunc(zh / r);
        if (h > ah) h = ah;
    };
    // The side with the larger size-to-room ratio decides the fit. It shrinks only when it
    // overflows and stretches only when it is short. For example, 960x720 in 800x700 compares 1.2
    // with 1.03, so the width fits and the result is 800x600. With neither flag set, the zoomed
    // size is kept and may overflow.
    if (zw / aw > zh / ah) {
        if (zw > aw ? In.ShrinkToFit : In.StretchToFit) fitWidth();
    } else {
        if (zh > ah ? In.ShrinkToFit : In.StretchToFit) fitHeight();
    }
    // A negative size, a size above 30000 or a non-finite size falls back to the whole room.
    auto clampSize = [](double V, Integer Room) { return V < 0 || V > 30000 || !std::isfinite(V) ? Room : Integer(V); };
    const Integer iw = clampSize(w, aw), ih = clampSize(h, ah);
    // Centring applies only to a side smaller than the room. For example, with border 1, aw 800
    // and iw 600, left is 101.
    Integer left = In.Center && iw < aw ? In.Border + (aw - iw) / 2 : In.Border;
    Integer top = In.Center && ih < ah ? In.Border + (ah - ih) / 2 : In.Border;
    // A position before the border or past the screen size is reset to the border.
    if (left < In.Border || left > In.ScreenWidth) left = In.Border;
    if (top < In.Border || top > In.ScreenHeight) top = In.Border;
    out.Done = true;
    out.Rect = TRect(left, top, iw, ih);
    // The zoom is derived from the resulting width and truncated. For example, native 640 and iw
    // 800 give 125.
    out.Zoom = Integer(Int64(iw) * 100 / In.NativeWidth);
    return out;
}

// ---------------------------------------------------------------------------------------------
// The panel

namespace {

// How long a capture waits for the frame at a paused position to be decoded.
constexpr Integer CaptureWaitMs = 10000;

}  // namespace

TMMDisplay::TMMDisplay(TComponent* AOwner) : TPanel(AOwner) {
    SetColor(clBlack);
}

// Stops the timer and detaches the notify handler so neither calls back into the panel while it is
// destroyed.
TMMDisplay::~TMMDisplay() {
    if (FTimer) FTimer->SetEnabled(false);
    if (FPlayer) FPlayer->OnNotify = nullptr;
}

void TMMDisplay::SetBackgroundColor(TColor Value) {
    if (GetColor() != Value) SetColor(Value);
}

// Each of these setters lays out again only on a real change.
void TMMDisplay::SetZoom(Integer Value) {
    if (FZoom == Value) return;
    FZoom = Value;
    DoLayout();
}

void TMMDisplay::SetCenter(bool Value) {
    if (FCenter == Value) return;
    FCenter = Value;
    DoLayout();
}

void TMMDisplay::SetStretchToFit(bool Value) {
    if (FStretchToFit == Value) return;
    FStretchToFit = Value;
    DoLayout();
}

void TMMDisplay::SetShrinkToFit(bool Value) {
    if (FShrinkToFit == Value) return;
    FShrinkToFit = Value;
    DoLayout();
}

// Returns the player's name, not FFileName, so it is empty before the first play or open and after
// CloseMedia.
std::string TMMDisplay::GetFileName() const {
    return FPlayer ? FPlayer->GetFileName() : std::string();
}

// FInitialised makes every call after the first a no-op. The label fills the panel, stays hidden
// until a caption is shown, and forwards double-clicks and mouse moves. Mouse coordinates are
// shifted by the label's offset so they arrive in panel coordinates.
void TMMDisplay::CreateLazily() {
    if (FInitialised) return;
    FPlayer = new TMediaPlayer(this);
    FTimer = new TTimer(this);
    FLabel = new TLabel(this);
    FLabel->SetParent(this);
    FLabel->GetFont()->SetStyle({fsBold});
    FLabel->GetFont()->SetSize(14);
    FLabel->GetFont()->SetColor(TColor(0xFFFFFF));
    FLabel->SetAlign(alClient);
    FLabel->SetVisible(false);
    FLabel->SetAlignment(taCenter);
    FLabel->SetLayout(tlCenter);
    FLabel->SetWordWrap(true);
    FLabel->SetTransparent(true);
    FLabel->OnDblClick = [this](TObject*) {
        if (OnDblClick) OnDblClick(this);
    };
    FLabel->OnMouseMove = [this](TObject*, TShiftState Shift, Integer X, Integer Y) {
        if (OnMouseMove) OnMouseMove(this, Shift, X + FLabel->GetLeft(), Y + FLabel->GetTop());
    };
    FInitialised = true;
    FPlayer->SetDisplay(this);
    FPlayer->SetTimeFormat(tfHMS);
    FPlayer->OnNotify = [this](TObject* Sender) { PlayerNotify(Sender); };
    // With AutoOpen off, media opens only through OpenFile. The timer stays off until a play or an
    // open starts it.
    FPlayer->SetAutoEnable(true);
    FPlayer->SetAutoOpen(false);
    FPlayer->SetAutoRewind(true);
    FTimer->SetEnabled(false);
    FTimer->SetInterval(200);
    FTimer->OnTimer = [this](TObject*) { TimerTick(); };
}

void TMMDisplay::PlayFile(const std::string& FileName) {
    StartPlay(FileName, true);
}

void TMMDisplay::Play() {
    StartPlay("", false);
}

// An empty name replays FFileName. The cached length text is cleared so GetProperties formats it
// again.
void TMMDisplay::StartPlay(const std::string& FileName, bool ResetZoom) {
    CreateLazily();
    if (!FileName.empty()) FFileName = FileName;
    FEnded = false;
    // A paused copy of the same file resumes where it stopped instead of rewinding.
    if (FOpened && FPlayer->GetMode() == mpPaused && FFileName == FPlayer->GetFileName()) {
        TogglePause();
        return;
    }
    FLengthText.clear();
    // The file is reopened only when its name differs from the player's. The rewind means a
    // restart always begins at the start.
    if (!FFileName.empty() && FFileName != FPlayer->GetFileName()) OpenFile(FFileName, ResetZoom);
    FPlayer->SetNotify(true);
    FPlayer->Rewind();
    FPlayer->Play();
    FTimer->SetEnabled(true);
}

// The native size is zeroed before the caption is shown, because ShowCaptionText only shows text
// while no picture size is known.
void TMMDisplay::OpenFile(const std::string& FileName, bool ResetZoom) {
    CreateLazily();
    CloseMedia();
    ShowCaptionText(ExtractFileName(FileName));
    FNativeWidth = FNativeHeight = 0;
    if (ResetZoom) FZoom = FDefaultZoom;
    FPlayer->SetFileName(FileName);
    FPlayer->SetDisplay(this);
    if (!FOpened) {
        FPlayer->SetNotify(true);
        // A failed open beeps instead of throwing. The display rect read afterwards then decides
        // whether there is a picture.
        try {
            FPlayer->Open();
        } catch (...) {
            MessageBeep(0);
        }
    }
    const TRect r = FPlayer->GetDisplayRect();
    FNativeWidth = r.Right - r.Left;
    FNativeHeight = r.Bottom - r.Top;
    // Shown again now that the size is known, which hides the label for a video.
    ShowCaptionText(ExtractFileName(FileName));
    DoLayout();
    FTimer->SetEnabled(true);
}

void TMMDisplay::Stop() {
    if (!FOpened && !FPlaying) return;
    // Clearing FLoopAllowed makes the stop notification's EndOfTrack close the media and fire
    // OnTrackEnded instead of looping.
    FLoopAllowed = false;
    FPlayer->SetNotify(true);
    FPlayer->Stop();
}

void TMMDisplay::Pause() {
    // Only calls TogglePause when the mode is not paused, so Pause never resumes.
    if (FOpened && FPlayer->GetMode() != mpPaused) TogglePause();
}

void TMMDisplay::TogglePause() {
    if (!FOpened && !FPlaying) return;
    FPlayer->SetNotify(true);
    FPlayer->Pause();
}

void TMMDisplay::StepForward() {
    if (!FOpened && !FPlaying) return;
    FPlayer->Step();
    FPlayer->SetNotify(true);
    FPlayer->Resume();
}

void TMMDisplay::StepBack() {
    if (!FOpened && !FPlaying) return;
    FPlayer->Back();
    FPlayer->SetNotify(true);
    FPlayer->Resume();
}

void TMMDisplay::PlayFromPosition(Int64 Position) {
    // Does nothing when closed or already at Position. The start position is set too, and FEnded
    // is cleared so the next end is handled again.
    if (!FOpened || FPlayer->GetPosition() == Position) return;
    FPlayer->SetPosition(Position);
    FPlayer->SetStartPos(Position);
    FPlayer->Play();
    FEnded = false;
}

// The timer stops first so no tick reads a closing player. Clearing the file name makes the next
// StartPlay reopen. Any error is swallowed.
void TMMDisplay::CloseMedia() {
    if (!FInitialised) return;
    try {
        FTimer->SetEnabled(false);
        if (FPlayer->GetMode() != mpNotReady) {
            FOpened = false;
            FPlayer->SetNotify(true);
            FPlayer->Close();
            FPlayer->SetFileName("");
        }
        Invalidate();
    } catch (...) {}
}

Int64 TMMDisplay::GetLength() {
    return FPlayer ? FPlayer->GetLength() : 0;
}

void TMMDisplay::GetProperties(TMultiMediaProperties& Properties) {
    Properties.Width = FNativeWidth;
    Properties.Height = FNativeHeight;
    // The cached text is reused until StartPlay clears it.
    Properties.Length = FLengthText.empty() ? GetLengthText() : FLengthText;
}

std::string TMMDisplay::GetLengthText() {
    if (!FPlayer) return "";
    // Forcing tfHMS means the length always comes out as packed hours, minutes and seconds in the
    // short form.
    FPlayer->SetTimeFormat(tfHMS);
    FLengthText = MediaLengthText(FPlayer->GetTimeFormat(), FPlayer->GetLength());
    return FLengthText;
}

std::string TMMDisplay::PositionText() {
    FPlayer->SetTimeFormat(tfHMS);
    // Assumes the player exists. Its only caller here is the timer tick, which exists only after
    // CreateLazily.
    return MediaPositionText(FPlayer->GetTimeFormat(), FPlayer->GetPosition(), FPlayer->GetLength());
}

bool TMMDisplay::CaptureFrame(TBitmap* Bitmap) {
    try {
        // Any failure, including an exception, reports false.
        if (!FPlayer || !Bitmap) return false;
        // A still picture is taken once it is the frame at the position the panel tells.
        if (!FPlayer->WaitForFrame(CaptureWaitMs)) return false;
        // The panel is repainted so the current frame is on its canvas before the display rect is
        // copied.
        Repaint();
        const TRect r = FPlayer->GetDisplayRect();
        // Rejects a rect with any coordinate beyond 20000, and below that an empty one.
        if (r.Left > 20000 || r.Top > 20000 || r.Right > 20000 || r.Bottom > 20000) return false;
        const Integer w = r.Right - r.Left, h = r.Bottom - r.Top;
        if (w < 1 || h < 1) return false;
        Bitmap->SetSize(w, h);
        Bitmap->GetCanvas()->CopyRect(TRect(0, 0, w, h), GetCanvas(), r);
        return true;
    } catch (...) {
        return false;
    }
}

void TMMDisplay::DoLayout() {
    if (!FPlayer || FNativeWidth < 1) return;
    TMediaLayoutInput in;
    in.NativeWidth = FNativeWidth;
    in.NativeHeight = FNativeHeight;
    in.Width = GetWidth();
    in.Height = GetHeight();
    in.Border = FBorder;
    in.Zoom = FZoom;
    in.DefaultZoom = FDefaultZoom;
    in.Center = FCenter;
    in.StretchToFit = FStretchToFit;
    in.ShrinkToFit = FShrinkToFit;
    in.ScreenWidth = Screen->GetWidth();
    in.ScreenHeight = Screen->GetHeight();
    const TMediaLayout layout = MediaPictureLayout(in);
    // The fit modes reset FZoom even when nothing is laid out. A finished layout then replaces it
    // with the derived zoom.
    if (FStretchToFit || FShrinkToFit) FZoom = FDefaultZoom;
    if (!layout.Done) return;
    Invalidate();
    FPlayer->SetDisplayRect(layout.Rect);
    FZoom = layout.Zoom;
}

void TMMDisplay::WMSize(TMessage& Message) {
    TPanel::WMSize(Message);
    DoLayout();
}

void TMMDisplay::Paint() {
    TPanel::Paint();
    // Frames are drawn only when both native sides exceed one pixel.
    if (FPlayer && HasPicture()) FPlayer->DrawFrame(GetCanvas());
}

void TMMDisplay::TimerTick() {
    try {
        // Refreshes the caption every tick. It stays hidden while a picture is shown.
        ShowCaptionText(ExtractFileName(FPlayer->GetFileName()) + "\r\n(" + PositionText() + ")");
        const Int64 position = FPlayer->GetPosition();
        // A moved position resets the stall count. A position that is unchanged while not paused
        // counts one more stalled tick.
        if (position != FPosition) {
            FStallCount = 0;
            FPosition = position;
            if (OnPositionChanged) OnPositionChanged(this, PositionText());
        } else if (FPlayer->GetMode() != mpPaused) {
            ++FStallCount;
        }
        // A length of 0 is a stream without a known end.
        const Int64 length = FPlayer->GetLength();
        // A length of 0 never ends the track here.
        if (length > 0 && position >= length) EndOfTrack();
        // The timeout is in seconds and is turned into ticks. For example, 3 s at 200 ms gives 15,
        // so the player is stopped on the 16th stalled tick.
        if (FTimer->GetInterval() > 0 && FStallCount > Integer(Int64(FTimeOut) * 1000 / FTimer->GetInterval())) Stop();
        FPlaying = FPlayer->GetMode() == mpPlaying;
        // Only the move into playing is set here. Other statuses come from the player's
        // notifications.
        if (FPlaying && FStatus != 2) SetStatusFromMode();
    } catch (...) {
        if (FTimer) FTimer->SetEnabled(false);
    }
}

// Opened and playing are both derived from the player's mode. Playing re-arms looping and end
// handling.
void TMMDisplay::PlayerNotify(TObject* Sender) {
    const TMPModes mode = FPlayer->GetMode();
    FOpened = mode == mpOpen || mode == mpPlaying || mode == mpPaused;
    FPlaying = mode == mpPlaying;
    SetStatusFromMode();
    if (FPlaying) {
        FEnded = false;
        FLoopAllowed = true;
    }
    if (mode == mpStopped) EndOfTrack();
}

void TMMDisplay::SetStatus(Byte Value) {
    // A repeated "playing" is suppressed. Other repeated values still fire OnStatusChanged.
    if (Value == 2 && FStatus == 2) return;
    FStatus = Value;
    if (OnStatusChanged) OnStatusChanged(this);
}

void TMMDisplay::SetStatusFromMode() {
    switch (FPlayer->GetMode()) {
        case mpPlaying: SetStatus(2); break;
        case mpPaused: SetStatus(3); break;
        case mpStopped: SetStatus(1); break;
        default: SetStatus(0); break;
    }
}

void TMMDisplay::EndOfTrack() {
    // Both the timer and the stop notification can reach this method. FEnded makes only the first
    // one count.
    if (FEnded) return;
    FEnded = true;
    if (FLoop && FLoopAllowed) {
        // Replays FFileName, which still matches the player's file, so the media is rewound
        // without being reopened.
        Play();
    } else {
        CloseMedia();
        if (OnTrackEnded) OnTrackEnded(this);
    }
}

void TMMDisplay::ShowCaptionText(const std::string& Text) {
    if (!FLabel) return;
    // Text appears only when captions are on and no picture size is known. Otherwise the label is
    // hidden and emptied.
    if (FShowCaption && FNativeWidth < 1) {
        FLabel->SetCaption(Text);
        FLabel->SetVisible(true);
    } else {
        FLabel->SetVisible(false);
        FLabel->SetCaption("");
    }
}
