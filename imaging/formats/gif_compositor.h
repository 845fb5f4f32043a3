#pragma once
// The logical screen of an animated GIF. The codec reads each frame alone (its colour indexes, its
// position and its disposal method); the compositor draws the frames one after another on a canvas
// of the screen's size, as GIF89a tells a decoder to show them: each frame at its position, its
// transparent pixels leaving what lies beneath, and before the next frame is drawn the last one's
// disposal applied (left in place, its rectangle cleared to the background, or put back as it was
// before the frame). Window-free: it holds one canvas, what a frame that restores covers, and the
// last frame's indexes.

#include <array>
#include <optional>
#include <vector>

#include "framework/graphics.h"
#include "imaging/formats/gif_codec.h"
#include "imaging/formats/io_params.h"

// The canvas of a GIF: the logical screen, widened where the first frame reaches past it. Empty
// when it cannot be held: more than ImgCodecSizeOK allows, or a screen of more than
// kGIFCanvasPixels around a smaller first frame, which a file of a few bytes can declare.
struct TGIFCanvasSize {
    Integer Width = 0;
    Integer Height = 0;
    bool Empty() const { return Width <= 0 || Height <= 0; }
};
constexpr Int64 kGIFCanvasPixels = Int64(1) << 23;
// The canvas for a GIF whose first frame the codec read with First.
TGIFCanvasSize GIFCanvasSize(const TIOParamsVals& First);

class TGIFCompositor {
public:
    // Forgets the frames drawn: the next frame is a first frame again.
    void Reset();
    // The colour that stands for the screen where nothing is drawn, in place of the clearing
    // colour below: a viewer's own background, which the transparent pixels of every picture
    // (the first frame's too) then show. None, the default: the file's colours. Takes effect
    // from the next first frame.
    void SetScreenColour(std::optional<TImgRGB> Colour) { FScreenColour = Colour; }
    // Draws Frame, read by the codec with Params, over what the frames before it left, once the
    // disposal of the frame drawn last has been applied. A first frame sets the canvas (see
    // GIFCanvasSize) and clears it to the colour that stands for the screen where nothing is
    // drawn: the first frame's transparent colour when it has one (so that a first frame filling
    // the screen shows as it does alone), else the screen's background colour. Restoring to the
    // background clears to the same colour.
    void Draw(TGIFFrameIndexes Frame, const TIOParamsVals& Params);
    // The picture after the frames drawn: into Picture, with Params set to the parameters of the
    // last frame changed to describe the picture (the canvas's size at (0, 0); transparent, in the
    // clearing colour, when the first frame is and no screen colour is set: over a screen colour
    // the picture is opaque). A frame that covers the canvas and lets nothing beneath show (the
    // first frame, or one without transparency) is the picture as the codec reads it alone, 1-bit
    // when it is black and white (unless a screen colour is set and the frame has transparent
    // pixels); so is every frame of a GIF whose canvas cannot be held.
    void Picture(TBitmap* Picture, TIOParamsVals& Params);
    // The frames drawn since the last Reset.
    Integer GetFramesDrawn() const { return FFramesDrawn; }
    // Whether the frames are drawn on a canvas (false when it cannot be held).
    bool Composes() const { return !FSize.Empty(); }

private:
    struct TRectangle {
        Integer Left = 0, Top = 0, Right = 0, Bottom = 0;
        bool Empty() const { return Right <= Left || Bottom <= Top; }
    };
    // The part of the last frame on the canvas.
    TRectangle Clipped() const;
    bool CoversCanvas() const;
    // The canvas cleared, when it has not been made yet.
    void MakeCanvas();
    // Draws the last frame on the canvas, keeping what it covers when its disposal restores it.
    void PaintLast();
    // Applies the last frame's disposal.
    void DisposeLast();

    TGIFCanvasSize FSize;
    std::optional<TImgRGB> FScreenColour;
    TImgRGB FClear{};
    bool FClearIsTransparent = false;
    TBitmap FCanvas;
    bool FCanvasMade = false;
    // The first frame when it covers the canvas: drawn only once a second frame needs the canvas.
    bool FFirstPending = false;
    Integer FFramesDrawn = 0;
    TGIFFrameIndexes FLast;
    TIOParamsFields FLastParams;
    // What the last frame covers, kept while its disposal is to restore it.
    std::vector<TImgRGB> FUnder;
};
