// TMediaPlayer: the media control commands over one engine, the notify protocol and the display
// window the frames are drawn in.

#include "framework/media_player.h"

#include <algorithm>
#include <cmath>

#include "framework/controls.h"

namespace {

// A function-local static, so the factory is built on first use whatever order other files'
// statics start in.
TMediaEngineFactory& Factory() {
    static TMediaEngineFactory factory;
    return factory;
}

// How long an open waits for the file to load or fail.
constexpr Integer OpenTimeoutMs = 10000;

// A file the system's player could not open, and what it said.
std::string CannotPlayText(const std::string& FileName, const std::string& Reason) {
    return FileName + " cannot be played: " + Reason;
}

}  // namespace

// An empty factory makes NewMediaEngine fall back to the system's engine.
TMediaEngineFactory SetMediaEngineFactory(TMediaEngineFactory Factory_) {
    TMediaEngineFactory old = std::move(Factory());
    Factory() = std::move(Factory_);
    return old;
}

std::unique_ptr<TMediaEngine> NewMediaEngine() {
    return Factory() ? Factory()() : NewSystemMediaEngine();
}

// FAlive is a shared flag that engine callbacks and posted calls hold only weakly; they touch the
// player only while it still reads true.
TMediaPlayer::TMediaPlayer(TComponent* AOwner) : TComponent(AOwner), FAlive(std::make_shared<bool>(true)) {}

// The flag goes false before the engine is reset, so an engine event or posted call that still
// runs does nothing with this player.
TMediaPlayer::~TMediaPlayer() {
    *FAlive = false;
    FEngine.reset();
}

void TMediaPlayer::SetDisplay(TCustomControl* Value) {
    FDisplay = Value;
}

void TMediaPlayer::SetDisplayRect(const TRect& Value) {
    InvalidatePicture();
    // Right and Bottom of Value hold width and height: (10, 20, 320, 240) becomes 10, 20, 330,
    // 260. Both the old and the new area are invalidated so the picture leaves its old place.
    FDisplayRect = TRect(Value.Left, Value.Top, Value.Left + Value.Right, Value.Top + Value.Bottom);
    InvalidatePicture();
}

// The engine is made on first use and its end and frame events are wired once here.
TMediaEngine* TMediaPlayer::Engine() {
    if (!FEngine) {
        FEngine = NewMediaEngine();
        std::weak_ptr<bool> alive = FAlive;
        FEngine->OnEndOfMedia = [this, alive] {
            if (alive.lock() && *alive.lock()) EngineEnded();
        };
        FEngine->OnFrame = [this, alive] {
            if (alive.lock() && *alive.lock()) EngineFrame();
        };
    }
    return FEngine.get();
}

TMPModes TMediaPlayer::GetMode() {
    if (!FOpen) return mpNotReady;
    switch (Engine()->GetState()) {
        case mesPlaying: return mpPlaying;
        case mesPaused: return mpPaused;
        default: return mpStopped;
    }
}

Int64 TMediaPlayer::GetPosition() {
    return FOpen ? Engine()->GetPosition() : 0;
}

void TMediaPlayer::SetPosition(Int64 Value) {
    if (!FOpen) return;
    // A seek counts as a command: it takes the notify flag and supersedes a notifying play.
    Command(false);
    Engine()->Seek(std::max<Int64>(0, Value));
}

Int64 TMediaPlayer::GetLength() {
    return FOpen ? Engine()->GetLength() : 0;
}

Int64 TMediaPlayer::FrameLength() {
    const double rate = FOpen ? Engine()->GetFrameRate() : 0;
    // Rounded milliseconds per frame, at least 1: 25 fps gives 40, 30 fps gives 33; a rate of 0.5
    // or less, or a closed player, gives 40.
    return rate > 0.5 ? std::max<Int64>(1, std::llround(1000.0 / rate)) : 40;
}

TSize TMediaPlayer::GetVideoSize() {
    return FOpen ? Engine()->GetVideoSize() : TSize{};
}

// Consuming FNotify means only the command it was set for notifies; a running command (play,
// resume) waits for the end of media, any other posts nvSuccessful at once.
void TMediaPlayer::Command(bool Running) {
    // A notifying play that is still running is superseded by any later command.
    if (FPlayNotifyPending) {
        FPlayNotifyPending = false;
        DeliverNotify(nvSuperseded);
    }
    const bool notify = FNotify;
    FNotify = false;
    if (!notify) return;
    if (Running)
        FPlayNotifyPending = true;
    else
        DeliverNotify(nvSuccessful);
}

void TMediaPlayer::DeliverNotify(TMPNotifyValues Value) {
    // Without an engine the notify is dropped. The result arrives on a later loop turn, and
    // FNotifyValue is set just before OnNotify so the handler can read it.
    if (!FEngine) return;
    std::weak_ptr<bool> alive = FAlive;
    FEngine->Post([this, alive, Value] {
        auto a = alive.lock();
        if (!a || !*a) return;
        FNotifyValue = Value;
        if (OnNotify) OnNotify(this);
    });
}

void TMediaPlayer::Open() {
    TMediaEngine* engine = Engine();
    Command(false);
    if (FOpen) {
        engine->Close();
        FOpen = false;
    }
    std::string error;
    // On failure the player stays closed and keeps the reason and file name, so a Play on the same
    // name repeats the message.
    if (!engine->Open(FFileName, OpenTimeoutMs, error)) {
        FOpenFailure = error.empty() ? "the system's media player gave no reason" : error;
        FFailedFile = FFileName;
        throw EMCIDeviceError(CannotPlayText(FFileName, FOpenFailure));
    }
    FOpenFailure.clear();
    FOpen = true;
    FStartPos = -1;
    FFramesDrawn = 0;
    FLastFrameDrawn = -1;
    // For sound the size is 0 x 0, so the rectangle is empty and DrawFrame and InvalidatePicture
    // do nothing.
    const TSize size = engine->GetVideoSize();
    FDisplayRect = TRect(0, 0, size.cx, size.cy);
}

void TMediaPlayer::Close() {
    FOpenFailure.clear();
    Command(false);
    if (FEngine) FEngine->Close();
    FOpen = false;
    InvalidatePicture();
}

void TMediaPlayer::Play() {
    if (!FOpen)
        throw EMCIDeviceError(!FOpenFailure.empty() && FFailedFile == FFileName
                                  ? CannotPlayText(FFileName, FOpenFailure)
                                  : "No sound or video file is open.");
    Command(true);
    // A start position is used once and then cleared; otherwise a play at or past a known length
    // goes back to 0 (an unknown length of 0 skips this).
    if (FStartPos >= 0) {
        Engine()->Seek(FStartPos);
        FStartPos = -1;
    } else if (FEngine->GetLength() > 0 && FEngine->GetPosition() >= FEngine->GetLength()) {
        // At the end a play starts again from the start.
        FEngine->Seek(0);
    }
    FEngine->Play();
}

void TMediaPlayer::Stop() {
    if (!FOpen) return;
    Command(false);
    FEngine->Stop();
}

void TMediaPlayer::Pause() {
    if (!FOpen) return;
    // Pause on a paused engine resumes it instead.
    if (FEngine->GetState() == mesPaused) {
        Resume();
        return;
    }
    Command(false);
    FEngine->Pause();
}

void TMediaPlayer::Resume() {
    if (!FOpen) return;
    Command(true);
    FEngine->Play();
}

void TMediaPlayer::Step() {
    if (!FOpen) return;
    Command(false);
    FEngine->Pause();
    const Int64 length = FEngine->GetLength();
    Int64 to = FEngine->GetPosition() + FrameLength();
    // Clamped to a known length: at 9980 of 10000 with 40 ms frames the seek goes to 10000.
    if (length > 0) to = std::min(to, length);
    FEngine->Seek(to);
}

void TMediaPlayer::Back() {
    if (!FOpen) return;
    Command(false);
    FEngine->Pause();
    FEngine->Seek(std::max<Int64>(0, FEngine->GetPosition() - FrameLength()));
}

void TMediaPlayer::Rewind() {
    if (!FOpen) return;
    Command(false);
    FEngine->Stop();
    FEngine->Seek(0);
}

bool TMediaPlayer::DrawFrame(TCanvas* Canvas) {
    if (!FOpen || !FEngine || FDisplayRect.Right <= FDisplayRect.Left || FDisplayRect.Bottom <= FDisplayRect.Top)
        return false;
    if (!FEngine->DrawFrame(Canvas, FDisplayRect)) return false;
    const Int64 frame = FEngine->GetFrameCount();
    // Only a new frame count is counted, so repainting the same frame does not raise FFramesDrawn.
    if (frame != FLastFrameDrawn) {
        FLastFrameDrawn = frame;
        ++FFramesDrawn;
    }
    return true;
}

void TMediaPlayer::EngineEnded() {
    // The end of media notifies only when a notifying play is waiting for it.
    if (!FPlayNotifyPending) return;
    FPlayNotifyPending = false;
    DeliverNotify(nvSuccessful);
}

void TMediaPlayer::EngineFrame() {
    InvalidatePicture();
}

void TMediaPlayer::InvalidatePicture() {
    if (!FDisplay || FDisplayRect.Right <= FDisplayRect.Left || FDisplayRect.Bottom <= FDisplayRect.Top) return;
    FDisplay->InvalidateRect(&FDisplayRect, false);
}
