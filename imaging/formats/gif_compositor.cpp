#include "imaging/formats/gif_compositor.h"

#include <algorithm>
#include <cstring>

#include "imaging/bitmap_routines.h"
#include "imaging/formats/codec_support.h"

namespace {

// Disposal methods of the graphic control extension. Some writers set the method's third bit
// for "restore to previous" (4) where GIF89a gives 3; both restore, as browsers take them.
constexpr Integer kDisposeBackground = 2;
bool Restores(Integer Disposal) {
    return Disposal == 3 || Disposal == 4;
}

// The frame's colours by index: its palette, black past its end (as the codec reads them).
std::array<TImgRGB, 256> Lookup(const std::vector<TImgRGB>& Palette) {
    std::array<TImgRGB, 256> lookup{};
    std::copy_n(Palette.begin(), std::min(Palette.size(), lookup.size()), lookup.begin());
    return lookup;
}

}  // namespace

TGIFCanvasSize GIFCanvasSize(const TIOParamsVals& First) {
    const Int64 frameRight = Int64(std::max(First.GIFXPos, 0)) + std::max(First.Width, 0);
    const Int64 frameBottom = Int64(std::max(First.GIFYPos, 0)) + std::max(First.Height, 0);
    const Int64 width = std::max<Int64>(First.GIFWinWidth, frameRight);
    const Int64 height = std::max<Int64>(First.GIFWinHeight, frameBottom);
    if (!ImgCodecSizeOK(width, height)) return {};
    if (width * height > kGIFCanvasPixels && width * height > Int64(First.Width) * First.Height) return {};
    return {Integer(width), Integer(height)};
}

void TGIFCompositor::Reset() {
    FFramesDrawn = 0;
    FCanvasMade = false;
    FFirstPending = false;
    FLast = TGIFFrameIndexes();
    FUnder.clear();
    FCanvas.SetSize(0, 0);
}

void TGIFCompositor::Draw(TGIFFrameIndexes Frame, const TIOParamsVals& Params) {
    if (FFramesDrawn == 0) {
        Reset();
        FSize = GIFCanvasSize(Params);
        FClearIsTransparent = Frame.Transparent >= 0;
        FClear = FScreenColour         ? *FScreenColour
                 : FClearIsTransparent ? EntryOrBlack(Params.Palette, Frame.Transparent)
                                       : Params.GIFBackground;
    } else {
        DisposeLast();
    }
    FLast = std::move(Frame);
    FLastParams = Params;
    // The indexes the frame claims and the data holds (the codec gives Width x Height).
    const size_t pixels = size_t(std::max(Params.Width, 0)) * size_t(std::max(Params.Height, 0));
    FLast.Indexes.resize(pixels, 0);
    if (!FLast.Missing.empty()) FLast.Missing.resize(pixels, 1);
    ++FFramesDrawn;
    if (!Composes()) return;
    if (FFramesDrawn == 1 && CoversCanvas()) {
        FFirstPending = true;
        return;
    }
    PaintLast();
}

TGIFCompositor::TRectangle TGIFCompositor::Clipped() const {
    TRectangle r;
    r.Left = std::max(FLastParams.GIFXPos, 0);
    r.Top = std::max(FLastParams.GIFYPos, 0);
    r.Right = Integer(std::min<Int64>(Int64(FLastParams.GIFXPos) + std::max(FLastParams.Width, 0), FSize.Width));
    r.Bottom = Integer(std::min<Int64>(Int64(FLastParams.GIFYPos) + std::max(FLastParams.Height, 0), FSize.Height));
    return r;
}

bool TGIFCompositor::CoversCanvas() const {
    return FLastParams.GIFXPos == 0 && FLastParams.GIFYPos == 0 && FLastParams.Width == FSize.Width &&
           FLastParams.Height == FSize.Height;
}

void TGIFCompositor::MakeCanvas() {
    if (FCanvasMade) return;
    ImgPrepareBitmap(&FCanvas, pf24bit, FSize.Width, FSize.Height);
    for (Integer y = 0; y < FSize.Height; ++y) {
        auto* row = static_cast<TImgRGB*>(FCanvas.ScanLine(y));
        std::fill_n(row, FSize.Width, FClear);
    }
    FCanvasMade = true;
}

void TGIFCompositor::PaintLast() {
    MakeCanvas();
    const TRectangle r = Clipped();
    FUnder.clear();
    if (r.Empty()) return;
    const size_t width = size_t(r.Right - r.Left);
    if (Restores(FLastParams.GIFDisposal)) {
        FUnder.resize(width * size_t(r.Bottom - r.Top));
        for (Integer y = r.Top; y < r.Bottom; ++y) {
            const auto* row = static_cast<const TImgRGB*>(FCanvas.ReadScanLine(y));
            std::memcpy(&FUnder[size_t(y - r.Top) * width], row + r.Left, width * sizeof(TImgRGB));
        }
    }
    const std::array<TImgRGB, 256> colours = Lookup(FLastParams.Palette);
    const Integer transparent = FLast.Transparent;
    for (Integer y = r.Top; y < r.Bottom; ++y) {
        const Int64 at = Int64(y - FLastParams.GIFYPos) * FLastParams.Width + (r.Left - FLastParams.GIFXPos);
        const Byte* src = FLast.Indexes.data() + at;
        TImgRGB* dst = static_cast<TImgRGB*>(FCanvas.ScanLine(y)) + r.Left;
        if (FLast.Missing.empty()) {
            for (size_t x = 0; x < width; ++x)
                if (src[x] != transparent) dst[x] = colours[src[x]];
        } else {
            // Pixels the file's data does not reach leave what lies beneath, as transparent ones.
            const Byte* missing = FLast.Missing.data() + at;
            for (size_t x = 0; x < width; ++x)
                if (src[x] != transparent && !missing[x]) dst[x] = colours[src[x]];
        }
    }
}

void TGIFCompositor::DisposeLast() {
    if (!Composes()) return;
    if (FFirstPending) {
        FFirstPending = false;
        PaintLast();
    }
    const TRectangle r = Clipped();
    if (r.Empty()) return;
    const size_t width = size_t(r.Right - r.Left);
    if (FLastParams.GIFDisposal == kDisposeBackground) {
        for (Integer y = r.Top; y < r.Bottom; ++y)
            std::fill_n(static_cast<TImgRGB*>(FCanvas.ScanLine(y)) + r.Left, width, FClear);
    } else if (Restores(FLastParams.GIFDisposal) && !FUnder.empty()) {
        for (Integer y = r.Top; y < r.Bottom; ++y)
            std::memcpy(static_cast<TImgRGB*>(FCanvas.ScanLine(y)) + r.Left, &FUnder[size_t(y - r.Top) * width],
                        width * sizeof(TImgRGB));
    }
    FUnder.clear();
}

void TGIFCompositor::Picture(TBitmap* Picture, TIOParamsVals& Params) {
    Params.AssignPicture(FLastParams);
    if (FFramesDrawn == 0) return;
    // A first frame's transparent pixels show the screen colour when one is set: it is drawn on
    // the canvas then.
    // So are the pixels of a frame the file cuts short that its data does not reach.
    const bool alone = (FLast.Transparent < 0 || (FFramesDrawn == 1 && !FScreenColour)) && FLast.Missing.empty();
    if (!Composes() || (CoversCanvas() && alone)) {
        GIFIndexesToBitmap(FLast, FLastParams, Picture);
        return;
    }
    if (FFirstPending) {
        FFirstPending = false;
        PaintLast();
    }
    MakeCanvas();
    // Shared until one of the two is written: the canvas by the next frame, the picture by its user.
    Picture->SharePixels(&FCanvas);
    Params.Width = FSize.Width;
    Params.Height = FSize.Height;
    Params.GIFXPos = 0;
    Params.GIFYPos = 0;
    // Where a screen colour stands for the transparent pixels they are that colour now, as every
    // other pixel of it is: the picture holds no transparency a save could keep.
    Params.GIFTransparent = FClearIsTransparent && !FScreenColour;
    Params.GIFTranspColor = Params.GIFTransparent ? FClear : TImgRGB{};
}
