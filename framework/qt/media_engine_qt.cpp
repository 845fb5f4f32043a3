// The system's media engine on Qt Multimedia: QMediaPlayer with a QAudioOutput for the sound
// and a QVideoSink that keeps the last frame, which is converted and scaled only when it is
// drawn. The media control interface's "stop" keeps its place, so a stop pauses the player and
// reports stopped; the end of the media leaves the position at the length.
//
// A still picture is the frame at the position. Pausing lets the decoder hand over the frame that
// comes next (or, on a busy machine, one it is still behind with) while the position stays where
// the clock stopped; so pausing, stopping and a seek while paused seek to the position, and the
// frame that seek brings is the one whose time holds it (an accurate seek), whose time the engine
// then reports.

#include <QAudioOutput>
#include <QEventLoop>
#include <QImage>
#include <QMediaFormat>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QMimeType>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <set>

#include "framework/media_player.h"
#include "framework/qt/gdi_backend.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Sets the system's media library up, once, before the player or its formats are first used: the
// first question about the formats makes Qt Multimedia start GStreamer, which loads its plug-ins
// and starts every device provider, on this thread, before it answers. What the library allocates
// meanwhile is its own for the life of the process, and some of it no frame of the library can
// name: the Vulkan device provider, finding no driver, keeps a message allocated by the C
// library's vasprintf, where the leak checker's fast unwinder stops, so no suppression by library
// (.ci/lsan.supp) matches it. So the leak checker leaves out what this thread allocates during
// the set-up alone, which runs none of our code; all that comes after, theirs and ours, is checked.
void SetUpMediaSystem() {
    static const bool done = [] {
#if defined(__SANITIZE_ADDRESS__)
        __lsan::ScopedDisabler setUp;
#endif
        return !QMediaFormat().supportedFileFormats(QMediaFormat::Decode).isEmpty();
    }();
    (void)done;
}

class TQtMediaEngine : public TMediaEngine {
public:
    TQtMediaEngine() {
        SetUpMediaSystem();
        FPlayer = new QMediaPlayer(&FContext);
        FAudio = new QAudioOutput(&FContext);
        FSink = new QVideoSink(&FContext);
        FPlayer->setAudioOutput(FAudio);
        FPlayer->setVideoSink(FSink);
        QObject::connect(FSink, &QVideoSink::videoFrameChanged, &FContext,
                         [this](const QVideoFrame& Frame) { FrameArrived(Frame); });
        QObject::connect(FPlayer, &QMediaPlayer::mediaStatusChanged, &FContext,
                         [this](QMediaPlayer::MediaStatus Status) { StatusChanged(Status); });
        QObject::connect(FPlayer, &QMediaPlayer::durationChanged, &FContext, [this](qint64) {
            if (OnMediaInfo) OnMediaInfo();
        });
        QObject::connect(FPlayer, &QMediaPlayer::playbackStateChanged, &FContext, [this](QMediaPlayer::PlaybackState) {
            if (OnStateChanged) OnStateChanged();
        });
    }

    ~TQtMediaEngine() override {
        FPlayer->stop();
        FPlayer->setSource(QUrl());
    }

    bool Open(const std::string& FileName, Integer TimeoutMs, std::string& Error) override {
        Close();
        FPlayer->setSource(QUrl::fromLocalFile(QString::fromStdString(FileName)));
        if (!Settled()) {
            QEventLoop loop;
            QTimer timeout;
            timeout.setSingleShot(true);
            QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
            QObject::connect(FPlayer, &QMediaPlayer::mediaStatusChanged, &loop, [&] {
                if (Settled()) loop.quit();
            });
            QObject::connect(FPlayer, &QMediaPlayer::errorOccurred, &loop, &QEventLoop::quit);
            timeout.start(TimeoutMs);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
        const QMediaPlayer::MediaStatus status = FPlayer->mediaStatus();
        if (FPlayer->error() != QMediaPlayer::NoError || status == QMediaPlayer::InvalidMedia ||
            status == QMediaPlayer::NoMedia || status == QMediaPlayer::LoadingMedia) {
            Error = FPlayer->errorString().toStdString();
            if (Error.empty())
                Error = status == QMediaPlayer::LoadingMedia ? "The file did not load in time."
                                                             : "The file cannot be played.";
            Close();
            return false;
        }
        // The picture's size: the file's facts, else the first frame's (OnMediaInfo).
        const QSize resolution = FPlayer->metaData().value(QMediaMetaData::Resolution).toSize();
        if (resolution.isValid()) FSize = resolution;
        FOpen = true;
        return true;
    }

    void Close() override {
        FOpen = false;
        FFrames = 0;
        FAtEnd = false;
        FState = mesStopped;
        FPlayer->stop();
        FPlayer->setSource(QUrl());
        FFrame = QVideoFrame();
        FImage = FScaled = QImage();
        FSize = QSize();
        FFrameTime = FSoughtTo = -1;
    }

    void Play() override {
        if (!FOpen) return;
        if (FAtEnd) FPlayer->setPosition(0);
        FAtEnd = false;
        FState = mesPlaying;
        FFrameTime = FSoughtTo = -1;
        FPlayer->play();
    }

    void Pause() override {
        if (!FOpen) return;
        FState = mesPaused;
        Still();
    }

    void Stop() override {
        if (!FOpen) return;
        FState = mesStopped;
        if (FPlayer->playbackState() == QMediaPlayer::PlayingState) Still();
    }

    void Seek(Int64 Position) override {
        if (!FOpen) return;
        FAtEnd = false;
        SeekTo(Position);
    }

    TMediaEngineState GetState() override { return FState; }

    Int64 GetPosition() override {
        return FAtEnd ? std::max<Int64>(GetLength(), FPlayer->position()) : FPlayer->position();
    }

    Int64 GetLength() override { return std::max<Int64>(0, FPlayer->duration()); }

    TSize GetVideoSize() override { return FSize.isValid() ? TSize{FSize.width(), FSize.height()} : TSize{}; }

    double GetFrameRate() override { return FPlayer->metaData().value(QMediaMetaData::VideoFrameRate).toDouble(); }

    bool DrawFrame(TCanvas* Canvas, const TRect& Dest) override {
        if (!FFrame.isValid()) return false;
        const QSize want(Dest.Right - Dest.Left, Dest.Bottom - Dest.Top);
        if (want.isEmpty()) return false;
        // A decoder's 4:2:0 frame at its own size goes into the canvas in one pass.
        if (want == FFrame.size() && DrawPlanar(Canvas, Dest.Left, Dest.Top)) return true;
        if (FImage.isNull()) {
            FImage = FFrame.toImage();
            if (FImage.format() != QImage::Format_RGB32 && FImage.format() != QImage::Format_ARGB32_Premultiplied)
                FImage = FImage.convertToFormat(QImage::Format_RGB32);
            // The picture is opaque: drawing it needs no blending.
            if (FImage.hasAlphaChannel()) FImage.reinterpretAsFormat(QImage::Format_RGB32);
            FScaled = QImage();
        }
        if (FImage.isNull()) return false;
        if (FImage.size() == want) {
            lumora_qt::DrawImageOnCanvas(Canvas, Dest.Left, Dest.Top, FImage);
        } else {
            if (FScaled.size() != want) FScaled = FImage.scaled(want, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            lumora_qt::DrawImageOnCanvas(Canvas, Dest.Left, Dest.Top, FScaled);
        }
        return true;
    }

    Int64 GetFrameCount() override { return FFrames; }

    Int64 GetFrameTime() override { return FFrameTime; }

    bool WaitForFrame(Integer TimeoutMs) override {
        if (FSoughtTo < 0) return true;
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(FSink, &QVideoSink::videoFrameChanged, &loop, [&] {
            if (FSoughtTo < 0) loop.quit();
        });
        QObject::connect(FPlayer, &QMediaPlayer::errorOccurred, &loop, &QEventLoop::quit);
        timeout.start(TimeoutMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        return FSoughtTo < 0;
    }

    void Post(std::function<void()> Call) override {
        QTimer::singleShot(0, &FContext, [Call = std::move(Call)] { Call(); });
    }

private:
    // Pauses where the player is, with the frame there on show (at the end, the last one is).
    void Still() {
        FPlayer->pause();
        if (!FAtEnd) SeekTo(FPlayer->position());
    }

    // Seeks to Position; while paused, the frame there is awaited as the picture.
    void SeekTo(Int64 Position) {
        const bool still = FPlayer->playbackState() == QMediaPlayer::PausedState && FPlayer->hasVideo();
        if (!still) {
            FFrameTime = FSoughtTo = -1;
            FPlayer->setPosition(Position);
            return;
        }
        if (Position == FFrameTime || Position == FSoughtTo) return;
        // The player takes a seek to where it already is for done and brings no frame: a
        // millisecond aside lies in the same frame or on the border of the next.
        if (Position == FPlayer->position()) Position = Position > 0 ? Position - 1 : Position + 1;
        FFrameTime = -1;
        FSoughtTo = Position;
        FPlayer->setPosition(Position);
    }

    // Draws the frame when it is in one of the 4:2:0 layouts; false otherwise.
    bool DrawPlanar(TCanvas* Canvas, int X, int Y) {
        const QVideoFrameFormat::PixelFormat format = FFrame.pixelFormat();
        const bool planar = format == QVideoFrameFormat::Format_YUV420P || format == QVideoFrameFormat::Format_YV12;
        const bool paired = format == QVideoFrameFormat::Format_NV12 || format == QVideoFrameFormat::Format_NV21;
        if (!planar && !paired) return false;
        if (!FFrame.map(QVideoFrame::ReadOnly)) return false;
        const bool mapped = FFrame.planeCount() == (planar ? 3 : 2);
        if (mapped) {
            lumora_gdi::Yuv420Picture picture;
            picture.width = FFrame.width();
            picture.height = FFrame.height();
            picture.y = FFrame.bits(0);
            picture.yStride = FFrame.bytesPerLine(0);
            picture.chromaStride = FFrame.bytesPerLine(1);
            if (planar) {
                const bool yv12 = format == QVideoFrameFormat::Format_YV12;
                picture.u = FFrame.bits(yv12 ? 2 : 1);
                picture.v = FFrame.bits(yv12 ? 1 : 2);
            } else {
                const bool nv21 = format == QVideoFrameFormat::Format_NV21;
                picture.u = FFrame.bits(1) + (nv21 ? 1 : 0);
                picture.v = FFrame.bits(1) + (nv21 ? 0 : 1);
                picture.chromaStep = 2;
            }
            lumora_qt::DrawYuv420OnCanvas(Canvas, X, Y, picture);
        }
        FFrame.unmap();
        return mapped;
    }

    bool Settled() const {
        const QMediaPlayer::MediaStatus status = FPlayer->mediaStatus();
        return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia ||
               status == QMediaPlayer::BufferingMedia || status == QMediaPlayer::EndOfMedia ||
               status == QMediaPlayer::InvalidMedia;
    }

    void StatusChanged(QMediaPlayer::MediaStatus Status) {
        if (Status != QMediaPlayer::EndOfMedia || !FOpen) return;
        FAtEnd = true;
        FState = mesStopped;
        if (OnEndOfMedia) OnEndOfMedia();
    }

    void FrameArrived(const QVideoFrame& Frame) {
        if (!Frame.isValid()) return;
        FFrame = Frame;
        FImage = QImage();
        if (FOpen) ++FFrames;
        // The first frame after a seek while paused is the one at the place sought (a seek flushes
        // the frames decoded before it).
        FFrameTime = FSoughtTo;
        FSoughtTo = -1;
        const QSize size = Frame.size();
        if (size.isValid() && size != FSize) {
            FSize = size;
            if (FOpen && OnMediaInfo) OnMediaInfo();
        }
        if (FOpen && OnFrame) OnFrame();
    }

    QObject FContext;
    QMediaPlayer* FPlayer = nullptr;
    QAudioOutput* FAudio = nullptr;
    QVideoSink* FSink = nullptr;
    QVideoFrame FFrame;
    QImage FImage, FScaled;
    QSize FSize;
    TMediaEngineState FState = mesStopped;
    bool FOpen = false;
    bool FAtEnd = false;
    Int64 FFrames = 0;
    // The time of the still picture on show, and the place a seek while paused is bringing the
    // frame of (-1: none).
    Int64 FFrameTime = -1, FSoughtTo = -1;
};

}  // namespace

std::unique_ptr<TMediaEngine> NewSystemMediaEngine() {
    return std::make_unique<TQtMediaEngine>();
}

std::vector<std::string> DecodableMediaExtensions() {
    SetUpMediaSystem();
    std::set<std::string> out;
    QMediaFormat format;
    for (QMediaFormat::FileFormat f : format.supportedFileFormats(QMediaFormat::Decode))
        for (const QString& suffix : QMediaFormat(f).mimeType().suffixes())
            out.insert("." + suffix.toUpper().toStdString());
    return {out.begin(), out.end()};
}
