#pragma once
// TMMDisplay: a panel that plays one sound or video file at a time through a TMediaPlayer
// (framework/media_player.h) and shows the video picture inside itself, at a zoom percentage or
// fitted to the panel; media without a picture show the file name and the running position as
// large centred text. A 200 ms timer polls the player: the position text, the end of the track
// (looping it when asked) and a player that stopped advancing.
//
// The time texts are pure functions (MediaLengthText, MediaPositionText) and the picture's place
// is MediaPictureLayout, so both are tested without a player.

#include <functional>
#include <string>

#include "framework/media_player.h"
#include "framework/std_controls.h"

class TBitmap;
class TLabel;
class TTimer;

// ---- Time texts ------------------------------------------------------------------------------

// A packed hours-minutes-seconds value: hours in the low byte, then minutes, then seconds.
inline Integer MCIMakeHMS(Integer H, Integer M, Integer S) {
    return (H & 0xFF) | (M & 0xFF) << 8 | (S & 0xFF) << 16;
}
// "0h:4m:7s" (long form, or any time with hours); else "95 seconds" up to 2 minutes, then
// "3 min, 5 sec".
std::string HMSText(Integer Hours, Integer Minutes, Integer Seconds, bool LongForm);
// The length text for a length in the device's time format ("" for a format without one).
std::string MediaLengthText(TMPTimeFormats Format, Int64 Length);
// The position text: "12/100 sec." below 150 s, "0h:0m:12s/0h:3m:20s" from there.
std::string MediaPositionText(TMPTimeFormats Format, Int64 Position, Int64 Length);

// ---- Layout ----------------------------------------------------------------------------------

struct TMediaLayoutInput {
    Integer NativeWidth = 0, NativeHeight = 0;
    Integer Width = 0, Height = 0;  // the panel
    Integer Border = 1;
    Integer Zoom = 100, DefaultZoom = 100;
    bool Center = false, StretchToFit = false, ShrinkToFit = false;
    Integer ScreenWidth = 1920, ScreenHeight = 1080;
};
struct TMediaLayout {
    bool Done = false;  // false: nothing to lay out (no picture, or no room)
    TRect Rect;  // left, top, width, height (as the player takes it)
    Integer Zoom = 100;  // the zoom in effect afterwards
};
// Where the picture goes in the panel and the zoom that results.
TMediaLayout MediaPictureLayout(const TMediaLayoutInput& In);

// ---- The panel -------------------------------------------------------------------------------

struct TMultiMediaProperties {
    std::string Length;
    Integer Width = 0;
    Integer Height = 0;
};

using TNotifyStatusChanged = std::function<void(TObject* Sender)>;
using TNotifyPositionChanged = std::function<void(TObject* Sender, const std::string& strStatus)>;
using TNotifyTrackEnded = std::function<void(TObject* Sender)>;

class TMMDisplay : public TPanel {
    LUMORA_CLASS(TMMDisplay, TPanel)
public:
    explicit TMMDisplay(TComponent* AOwner);
    ~TMMDisplay() override;

    TColor GetBackgroundColor() const { return GetColor(); }
    void SetBackgroundColor(TColor Value);
    Integer GetDefaultZoom() const { return FDefaultZoom; }
    void SetDefaultZoom(Integer Value) { FDefaultZoom = Value; }
    bool GetCenter() const { return FCenter; }
    void SetCenter(bool Value);
    bool GetLoop() const { return FLoop; }
    void SetLoop(bool Value) { FLoop = Value; }
    bool GetStretchToFit() const { return FStretchToFit; }
    void SetStretchToFit(bool Value);
    bool GetShrinkToFit() const { return FShrinkToFit; }
    void SetShrinkToFit(bool Value);
    Integer GetBorder() const { return FBorder; }
    void SetBorder(Integer Value) { FBorder = Value; }
    Integer GetTimeOut() const { return FTimeOut; }
    void SetTimeOut(Integer Value) { FTimeOut = Value; }
    bool GetShowCaption() const { return FShowCaption; }
    void SetShowCaption(bool Value) { FShowCaption = Value; }

    // 0 none, 1 stopped, 2 playing, 3 paused.
    Byte GetStatus() const { return FStatus; }
    // The position seen at the last tick.
    Int64 GetPosition() const { return FPosition; }
    Integer GetZoom() const { return FZoom; }
    void SetZoom(Integer Value);
    // Whether the player's mode was open, playing or paused at its last notification.
    bool GetOpened() const { return FOpened; }
    // The open file's name ("" when none is open).
    std::string GetFileName() const;

    void PlayFile(const std::string& FileName);
    void Play();
    void Stop();
    void Pause();
    void TogglePause();
    void StepForward();
    void StepBack();
    void PlayFromPosition(Int64 Position);
    void CloseMedia();
    Int64 GetLength();
    bool HasPicture() const { return FNativeWidth > 1 && FNativeHeight > 1; }
    void GetProperties(TMultiMediaProperties& Properties);
    // Copies the picture as shown into Bitmap (sized to it); false when there is none. A paused
    // or stopped picture is first awaited as the frame at the position the panel tells (false
    // when it does not come).
    bool CaptureFrame(TBitmap* Bitmap);

    // The player, timer and caption label (null until the first play or open).
    TMediaPlayer* GetPlayer() const { return FPlayer; }
    TTimer* GetTimer() const { return FTimer; }
    TLabel* GetCaptionLabel() const { return FLabel; }
    // One tick of the status timer (the timer calls it every 200 ms).
    void TimerTick();

    TNotifyStatusChanged OnStatusChanged;
    TNotifyPositionChanged OnPositionChanged;
    TNotifyTrackEnded OnTrackEnded;

protected:
    void Paint() override;
    void WMSize(TMessage& Message) override;

private:
    void CreateLazily();
    void StartPlay(const std::string& FileName, bool ResetZoom);
    void OpenFile(const std::string& FileName, bool ResetZoom);
    void DoLayout();
    void PlayerNotify(TObject* Sender);
    void SetStatus(Byte Value);
    void SetStatusFromMode();
    void EndOfTrack();
    void ShowCaptionText(const std::string& Text);
    std::string GetLengthText();
    std::string PositionText();

    TMediaPlayer* FPlayer = nullptr;
    TTimer* FTimer = nullptr;
    TLabel* FLabel = nullptr;
    Integer FNativeWidth = 0, FNativeHeight = 0;
    std::string FFileName;
    std::string FLengthText;
    bool FInitialised = false, FOpened = false, FPlaying = false, FLoopAllowed = true, FEnded = false;
    Integer FStallCount = 0;
    Byte FStatus = 0;
    Int64 FPosition = 0;
    Integer FZoom = 100, FDefaultZoom = 100, FBorder = 1, FTimeOut = 3;
    bool FCenter = false, FLoop = false, FStretchToFit = false, FShrinkToFit = false, FShowCaption = true;
};
