#pragma once
// The media player: one sound or video file at a time, in the manner of the media control
// interface the components were written for. `TMediaPlayer` is the component (file name, mode,
// position and length in milliseconds, the notify flag and its OnNotify, the display window and
// its destination rectangle); `TMediaEngine` is the seam to the system's decoder and sound output
// (framework/qt/media_engine_qt.cpp on Qt Multimedia), which tests replace through
// `SetMediaEngineFactory`.
//
// Video frames are drawn into the display window: each new frame invalidates the destination
// rectangle and the window's Paint calls `DrawFrame`, so the picture is part of the window's
// backing image (a capture reads it from there).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/component.h"
#include "framework/exceptions.h"
#include "framework/types.h"

class TCanvas;
class TCustomControl;

LUMORA_DECLARE_EXCEPTION(EMCIDeviceError, Exception)

enum TMPModes { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };
enum TMPTimeFormats {
    tfMilliseconds,
    tfHMS,
    tfMSF,
    tfFrames,
    tfSMPTE24,
    tfSMPTE25,
    tfSMPTE30,
    tfSMPTE30Drop,
    tfBytes,
    tfSamples,
    tfTMSF
};
enum TMPNotifyValues { nvSuccessful, nvSuperseded, nvAborted, nvFailure };

// What an engine is doing.
enum TMediaEngineState { mesStopped, mesPlaying, mesPaused };

// The decoder and output behind a player. Times are milliseconds. Events come on the
// user-interface thread.
class TMediaEngine {
public:
    virtual ~TMediaEngine() = default;
    // Opens FileName and waits, at most TimeoutMs, until it is loaded (stopped at its start) or
    // has failed; false with a reason in Error.
    virtual bool Open(const std::string& FileName, Integer TimeoutMs, std::string& Error) = 0;
    virtual void Close() = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    // Stops where it is (the position stays).
    virtual void Stop() = 0;
    virtual void Seek(Int64 Position) = 0;
    virtual TMediaEngineState GetState() = 0;
    virtual Int64 GetPosition() = 0;
    // 0 while unknown (a stream without an end).
    virtual Int64 GetLength() = 0;
    // The picture's size; 0 x 0 for sound.
    virtual TSize GetVideoSize() = 0;
    // Frames per second from the file's facts; 0 when it does not say.
    virtual double GetFrameRate() = 0;
    // Draws the last frame into Dest of Canvas, scaled; false when there is no frame.
    virtual bool DrawFrame(TCanvas* Canvas, const TRect& Dest) = 0;
    // The frames that arrived since the file was opened.
    virtual Int64 GetFrameCount() = 0;
    // A still picture (paused, stopped where it was, or sought to while so) is the frame at the
    // position: the time of the frame on show, which is then the position; -1 while playing,
    // without a picture, or while the frame sought is on its way.
    virtual Int64 GetFrameTime() = 0;
    // Waits, at most TimeoutMs, for the frame a still picture was sought to; true once it is on
    // show or when none is on its way.
    virtual bool WaitForFrame(Integer TimeoutMs) = 0;
    // Runs Call on a later turn of the event loop (never after the engine is gone).
    virtual void Post(std::function<void()> Call) = 0;

    // The state changed; the end of the media was reached (the engine is then stopped); a new
    // frame is there; the length or the picture's size became known.
    std::function<void()> OnStateChanged;
    std::function<void()> OnEndOfMedia;
    std::function<void()> OnFrame;
    std::function<void()> OnMediaInfo;
};

using TMediaEngineFactory = std::function<std::unique_ptr<TMediaEngine>()>;
// Installs the factory players take their engine from (null: the system's); returns the one
// installed before.
TMediaEngineFactory SetMediaEngineFactory(TMediaEngineFactory Factory);
std::unique_ptr<TMediaEngine> NewMediaEngine();
// The system's engine (Qt Multimedia).
std::unique_ptr<TMediaEngine> NewSystemMediaEngine();
// The file extensions (".mp3", upper-case, sorted) the system's engine can decode.
std::vector<std::string> DecodableMediaExtensions();

using TMPNotifyEvent = std::function<void(TObject* Sender)>;

class TMediaPlayer : public TComponent {
    LUMORA_CLASS(TMediaPlayer, TComponent)
public:
    explicit TMediaPlayer(TComponent* AOwner);
    ~TMediaPlayer() override;

    const std::string& GetFileName() const { return FFileName; }
    void SetFileName(const std::string& Value) { FFileName = Value; }
    // The window the picture is drawn in and where: SetDisplayRect takes left, top, width and
    // height (Right and Bottom hold the size); GetDisplayRect answers the rectangle the picture
    // covers (left, top, right, bottom). After Open it is the picture's own size at 0, 0.
    TCustomControl* GetDisplay() const { return FDisplay; }
    void SetDisplay(TCustomControl* Value);
    TRect GetDisplayRect() const { return FDisplayRect; }
    void SetDisplayRect(const TRect& Value);
    // The format asked for is kept; times are always reported in milliseconds.
    TMPTimeFormats GetTimeFormat() const { return tfMilliseconds; }
    void SetTimeFormat(TMPTimeFormats Value) { FAskedTimeFormat = Value; }
    // The next command notifies: OnNotify fires once it has completed (a play once it ends or
    // another command takes its place).
    bool GetNotify() const { return FNotify; }
    void SetNotify(bool Value) { FNotify = Value; }
    TMPNotifyValues GetNotifyValue() const { return FNotifyValue; }
    bool GetWait() const { return false; }
    bool GetAutoEnable() const { return FAutoEnable; }
    void SetAutoEnable(bool Value) { FAutoEnable = Value; }
    bool GetAutoOpen() const { return FAutoOpen; }
    void SetAutoOpen(bool Value) { FAutoOpen = Value; }
    bool GetAutoRewind() const { return FAutoRewind; }
    void SetAutoRewind(bool Value) { FAutoRewind = Value; }
    bool GetVisible() const { return false; }
    void SetVisible(bool) {}

    TMPModes GetMode();
    Int64 GetPosition();
    // Seeks there (the mode stays).
    void SetPosition(Int64 Value);
    Int64 GetLength();
    // Where the next Play starts (once).
    void SetStartPos(Int64 Value) { FStartPos = Value; }
    // The length of one frame: from the file's frame rate, else 40 ms.
    Int64 FrameLength();

    // Opens FileName; EMCIDeviceError when it cannot be played, saying what the system's player
    // said (the engine's reason), which OpenFailure keeps until the next Open or Close.
    void Open();
    const std::string& GetOpenFailure() const { return FOpenFailure; }
    void Close();
    // Plays the open file; EMCIDeviceError when none is open (after a failed Open, its message).
    void Play();
    void Stop();
    // Pauses a playing device and resumes a paused one.
    void Pause();
    void Resume();
    // One frame forward or back; the device is paused there.
    void Step();
    void Back();
    // Back to the start; the device stops there.
    void Rewind();
    // Draws the current frame at the display rectangle (the display window's Paint calls it).
    bool DrawFrame(TCanvas* Canvas);
    TSize GetVideoSize();
    // Frames that arrived since the file opened, and how many of them were drawn.
    Int64 GetFramesArrived() { return FOpen && FEngine ? FEngine->GetFrameCount() : 0; }
    Int64 GetFramesDrawn() const { return FFramesDrawn; }
    // The time of the frame on show while the picture is still (paused or stopped): the position
    // it names; -1 while playing or while that frame is on its way (see TMediaEngine).
    Int64 GetFrameTime() { return FOpen && FEngine ? FEngine->GetFrameTime() : -1; }
    // Waits, at most TimeoutMs, until a still picture is the frame at the position; false when it
    // did not come in time.
    bool WaitForFrame(Integer TimeoutMs) { return !FOpen || !FEngine || FEngine->WaitForFrame(TimeoutMs); }

    TMPNotifyEvent OnNotify;

private:
    TMediaEngine* Engine();
    // Takes the notify flag for a command that completes now (Running false) or when playing
    // ends.
    void Command(bool Running);
    void DeliverNotify(TMPNotifyValues Value);
    void EngineEnded();
    void EngineFrame();
    void InvalidatePicture();

    std::unique_ptr<TMediaEngine> FEngine;
    std::shared_ptr<bool> FAlive;
    std::string FFileName;
    TCustomControl* FDisplay = nullptr;
    TRect FDisplayRect;
    TMPTimeFormats FAskedTimeFormat = tfMilliseconds;
    bool FNotify = false;
    TMPNotifyValues FNotifyValue = nvSuccessful;
    bool FAutoEnable = true, FAutoOpen = false, FAutoRewind = true;
    bool FOpen = false;
    // The engine's reason for the last failed Open, and the file it was about.
    std::string FOpenFailure, FFailedFile;
    // A notifying play waits for its end.
    bool FPlayNotifyPending = false;
    Int64 FStartPos = -1;
    Int64 FFramesDrawn = 0, FLastFrameDrawn = -1;
};
