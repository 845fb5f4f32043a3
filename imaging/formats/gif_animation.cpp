#include "imaging/formats/gif_animation.h"

#include <sys/stat.h>

#include <utility>

#include "framework/stream.h"
#include "imaging/formats/codec_support.h"
#include "imaging/formats/gif_codec.h"

TGIFAnimation::TGIFAnimation(std::string FileName) : FFileName(std::move(FileName)) {}

void TGIFAnimation::SetScreenColour(std::optional<TImgRGB> Colour) {
    if (Colour == FScreenColour) return;
    FScreenColour = Colour;
    Restart();
    FCompositor.SetScreenColour(Colour);
}

TGIFAnimation::TStamp TGIFAnimation::StampOf(const std::string& FileName) {
    struct stat st {};
    if (stat(FileName.c_str(), &st) != 0) return {};
    return {Int64(st.st_size), Int64(st.st_mtim.tv_sec), Int64(st.st_mtim.tv_nsec), Int64(st.st_ino)};
}

void TGIFAnimation::Restart() {
    FCompositor.Reset();
    FPartialFrame = -1;
    FPartialWhy.clear();
}

bool TGIFAnimation::ReadLayout(const TStamp& Stamp) {
    FHeader.clear();
    FBounds.clear();
    FLoopCount = -1;
    FExtras = {};
    Restart();
    FStamp = Stamp;
    TFileStream file(FFileName, fmOpenRead | fmShareDenyWrite);
    Int64 headerEnd = 0;
    std::vector<Int64> bounds;
    if (!GIFFrameLayout(&file, headerEnd, bounds, &FExtras) || bounds.size() < 2) return false;
    FHeader.resize(size_t(headerEnd));
    file.SetPosition(0);
    file.ReadBuffer(FHeader.data(), headerEnd);
    FBounds = std::move(bounds);
    return true;
}

bool TGIFAnimation::Compose(Integer Index, TBitmap* Picture, TIOParamsVals& Params, TProgressRec& Progress) {
    try {
        const TStamp stamp = StampOf(FFileName);
        if ((FBounds.empty() || !(stamp == FStamp)) && !ReadLayout(stamp)) FBounds.clear();
        if (GetFrameCount() == 0) {
            // No frame is found: the codec says why (no GIF, no picture, or cut before one).
            TFileStream file(FFileName, fmOpenRead | fmShareDenyWrite);
            TIOParamsVals params;
            params.Assign(&Params);
            params.GIFImageIndex = 0;
            TGIFFrameIndexes indexes;
            Integer frames = 0;
            GIFDecodeIndexes(&file, indexes, frames, params, Progress);
        }
        if (Index < 0 || Index >= GetFrameCount()) {
            if (GetFrameCount() > 0) Progress.Fail(ImgNoSuchPictureText("frame", Index, GetFrameCount()));
            Progress.Abort();
            return false;
        }
        // A frame before the one shown last is drawn from the first frame on.
        if (Index < FCompositor.GetFramesDrawn() - 1) Restart();
        TFileStream file(FFileName, fmOpenRead | fmShareDenyWrite);
        std::string partial;
        // Nothing is drawn past a frame that is not whole.
        for (Integer i = FCompositor.GetFramesDrawn(); i <= Index && partial.empty() && FPartialFrame < 0; ++i)
            if (!DrawFrame(file, i, Params, Progress, partial)) {
                Restart();
                Progress.Abort();
                return false;
            }
        if (!partial.empty()) {
            FPartialFrame = FCompositor.GetFramesDrawn() - 1;
            FPartialWhy = partial;
        }
        // A frame the file cuts short, or whose data is damaged, is shown as far as it goes, and
        // every picture from it on fails saying so, each time it is asked for.
        FCompositor.Picture(Picture, Params);
        Params.GIFImageIndex = Index;
        Params.GIFLoopCount = FLoopCount;
        // What the file holds, not the frame drawn alone.
        Params.FilePictures = GetFrameCount();
        FExtras.TellIn(Params);
        if (FPartialFrame >= 0 && Index >= FPartialFrame) {
            Progress.Fail(FPartialWhy);
            return false;
        }
        return true;
    } catch (...) {
        Restart();
        Progress.Abort();
        return false;
    }
}

bool TGIFAnimation::DrawFrame(TStream& File, Integer Index, TIOParamsVals& Params, TProgressRec& Progress,
                              std::string& Partial) {
    // The frame alone: the file's header and the frame's blocks, ending where they end. No
    // trailer follows: a frame the file cuts short ends as it does in the file, so that it is read
    // as far as the file holds it, as the codec reads it there, and no byte after it is taken for
    // its data.
    const Int64 length = FBounds[size_t(Index) + 1] - FBounds[size_t(Index)];
    if (length <= 0) return false;
    TMemoryStream frame;
    frame.WriteBuffer(FHeader.data(), Int64(FHeader.size()));
    File.SetPosition(FBounds[size_t(Index)]);
    frame.CopyFrom(&File, length);
    frame.SetPosition(0);

    TIOParamsVals params;
    params.Assign(&Params);
    params.GIFImageIndex = 0;
    // A file without a global colour table names no background: black, not what was read before.
    params.GIFBackground = TImgRGB{};
    TGIFFrameIndexes indexes;
    Integer frames = 0;
    std::string why;
    TProgressRec frameProgress = Progress;
    frameProgress.Failure = &why;
    GIFDecodeIndexes(&frame, indexes, frames, params, frameProgress);
    if (!why.empty()) Progress.Fail(why);
    const bool partial = frames >= 1 && !indexes.Missing.empty();
    if ((Progress.IsAborting() && !partial) || frames < 1) return false;
    if (partial) Partial = ImgShowsPartRead(why) ? why : std::string(ImgCutShortText);
    if (Index == 0) FLoopCount = params.GIFLoopCount;
    FCompositor.Draw(std::move(indexes), params);
    return true;
}
