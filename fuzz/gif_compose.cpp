// An animated GIF's frames drawn on its logical screen, on arbitrary input: the input as a file,
// its frames composed in order (and the first again after the last), each picture of the canvas's
// size or, where the canvas is not held, of the frame's own. The first picture holds the first
// frame as the codec reads it alone, also where the file ends inside it.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "framework/graphics.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_folder.h"
#include "fuzz/fuzz_input.h"
#include "imaging/formats/gif_animation.h"
#include "imaging/formats/gif_codec.h"
#include "imaging/formats/gif_compositor.h"
#include "imaging/formats/lzw_coders.h"
#include "imaging/img_types.h"

namespace {

// Canvases and frames larger than this are only read for their parameters, and only the first
// frames are drawn, so that a run stays fast.
constexpr Int64 kMaxPixels = 1 << 16;
constexpr Integer kMaxFrames = 12;

const std::string& TempFile() {
    static const std::string name = FuzzScratchFolder() + "c.gif";
    return name;
}

// The parameters of frame Index; false when it cannot be read or is too large to draw quickly.
// With Bitmap the frame is read into it too.
bool SmallFrame(const uint8_t* Data, size_t Size, Integer Index, TIOParamsVals& Params, Integer& Frames,
                TBitmap* Bitmap = nullptr) {
    TMemoryStream s;
    FillFuzzStream(s, Data, Size);
    TFuzzProgress progress;
    Params.GIFImageIndex = Index;
    GIFDecodeStream(&s, Bitmap, Frames, Params, progress.Progress, !Bitmap);
    return !progress.Aborted && Index < Frames && Int64(Params.Width) * Params.Height <= kMaxPixels;
}

// The first picture shows the first frame as the codec reads it alone: where the frame lies on
// the picture (all of it where no canvas is held), its pixels, transparent ones in their colour,
// which is what a transparent first frame leaves the screen.
void CheckFirstPicture(TBitmap& Shown, TBitmap& Alone, const TIOParamsVals& First, const TGIFCanvasSize& Canvas) {
    TBitmap picture;
    picture.Assign(&Shown);
    picture.SetPixelFormat(pf24bit);
    Alone.SetPixelFormat(pf24bit);
    auto at = [](TBitmap& B, Integer X, Integer Y) { return static_cast<const TImgRGB*>(B.ReadScanLine(Y))[X]; };
    const bool onCanvas = !Canvas.Empty();
    const Integer left = onCanvas ? std::max(First.GIFXPos, 0) : 0, top = onCanvas ? std::max(First.GIFYPos, 0) : 0;
    const Integer right = std::min(left + Alone.GetWidth(), picture.GetWidth());
    const Integer bottom = std::min(top + Alone.GetHeight(), picture.GetHeight());
    if (!onCanvas) FUZZ_CHECK(picture.GetWidth() == Alone.GetWidth() && picture.GetHeight() == Alone.GetHeight());
    for (Integer y = top; y < bottom; ++y)
        for (Integer x = left; x < right; ++x) FUZZ_CHECK(at(picture, x, y) == at(Alone, x - left, y - top));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool installed = [] {
        InstallLZWCoders();
        return true;
    }();
    (void)installed;

    // The frames drawn: the first ones, each small enough.
    TIOParamsVals first;
    Integer frames = 0;
    TBitmap alone;
    if (!SmallFrame(data, size, 0, first, frames, &alone)) return 0;
    Integer drawn = 1;
    for (TIOParamsVals p; drawn < frames && drawn < kMaxFrames; ++drawn)
        if (!SmallFrame(data, size, drawn, p, frames)) break;
    const TGIFCanvasSize canvas = GIFCanvasSize(first);
    if (Int64(canvas.Width) * canvas.Height > kMaxPixels) return 0;

    std::FILE* f = std::fopen(TempFile().c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    {
        TGIFAnimation animation(TempFile());
        TBitmap picture;
        TIOParamsVals params;
        // In order, then the first again.
        for (Integer i = 0; i <= drawn; ++i) {
            const Integer index = i < drawn ? i : 0;
            TFuzzProgress progress;
            const bool composed = animation.Compose(index, &picture, params, progress.Progress);
            // The first frame reads as it does alone, also from a file that ends inside it.
            if (i == 0) FUZZ_CHECK(composed);
            if (!composed) {
                FUZZ_CHECK(progress.Aborted);
                break;
            }
            FUZZ_CHECK(animation.GetFrameCount() == frames);
            if (i == 0) CheckFirstPicture(picture, alone, first, canvas);
            FUZZ_CHECK(params.GIFImageIndex == index);
            // The canvas, or a frame that covers it.
            if (!canvas.Empty())
                FUZZ_CHECK(picture.GetWidth() == canvas.Width && picture.GetHeight() == canvas.Height);
        }
    }
    std::remove(TempFile().c_str());
    return 0;
}
