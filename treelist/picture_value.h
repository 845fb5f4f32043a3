#pragma once
// Pictures kept in cell values: a picture read out of a string value (the bytes of a graphic,
// optionally behind the 8-byte header of a picture field) and a picture drawn into a cell's
// rectangle, stretched keeping its shape or centred at its size. The picture editor and the
// data-aware grid's picture and blob cells use both.

#include "framework/graphics.h"
#include "framework/stream.h"
#include "framework/variant.h"

// A stream over memory it does not own: it reads, and writes nothing.
class TMemoryStreamReadOnly : public TCustomMemoryStream {
    LUMORA_CLASS(TMemoryStreamReadOnly, TCustomMemoryStream)
public:
    TMemoryStreamReadOnly() = default;
    void SetPointer(const void* Ptr, Int64 Size) { TCustomMemoryStream::SetPointer(const_cast<void*>(Ptr), Size); }
    Int64 Write(const void* /*Buffer*/, Int64 /*Count*/) override { return 0; }
};

// Where the graphic starts in the bytes of a picture value: 8 after a picture-field header (the
// little-endian words 1 and $100 and the length of what follows), else 0.
Integer PictureDataOffset(const std::string& Bytes);

// Loads Picture from Value: a value that is not a string empties it; so does a string shorter
// than 8 bytes or one with nothing after its header. Otherwise the bytes (after the header, when
// they have one) are read by a new graphic of GraphicClass, or by the picture's bitmap when
// GraphicClass is null; what that reader raises for bytes it cannot read is raised here, and
// the picture keeps what it held.
void LoadPictureFromVariant(TPicture* Picture, TGraphicClass GraphicClass, const Variant& Value);

// Where a picture of PictureWidth x PictureHeight goes in R: with Stretch the largest rectangle of
// its shape inside R at R's top-left corner; without it the picture's own size at the top-left,
// centred on each axis where it is smaller than R.
TRect PictureRectIn(const TRect& R, Integer PictureWidth, Integer PictureHeight, bool Stretch);

// Draws Picture into Rect of Canvas (placed as PictureRectIn says, the rest of Rect filled with
// the canvas's brush; an empty picture fills it all; a transparent graphic is drawn over the
// filled rectangle). Selected shades the rectangle with the checkered highlight, drawn in
// Buffer first (grown as needed) and then copied when a buffer is given. Palettes are not used:
// a bitmap only takes IgnorePalette as its flag.
void DrawPictureInRect(TCanvas* Canvas, const TRect& Rect, TPicture* Picture, bool Stretch, bool IgnorePalette,
                       bool Selected, TBitmap* Buffer);
