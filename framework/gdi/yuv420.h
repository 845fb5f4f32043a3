#pragma once
// Pictures in 4:2:0 (a luma byte per pixel, one chroma pair per two by two pixels), as video
// decoders hand them over, turned into 32-bit pixels 0xFFRRGGBB with the integer BT.601 formula
// (limited range) of the media engine's own conversion, so a frame reads the same whichever way
// it is drawn.

#include <cstddef>
#include <cstdint>

namespace lumora_gdi {

struct Yuv420Picture {
    int width = 0;
    int height = 0;
    // Row 0, column 0 of each plane.
    const uint8_t* y = nullptr;
    const uint8_t* u = nullptr;
    const uint8_t* v = nullptr;
    ptrdiff_t yStride = 0;
    ptrdiff_t chromaStride = 0;
    // Bytes from one chroma value to the next: 1 in separate planes, 2 where U and V alternate.
    int chromaStep = 1;
};

// Pixels X .. X + Count - 1 of row Row of the picture, into Out.
void Yuv420RowToRgb32(const Yuv420Picture& Picture, int Row, int X, int Count, uint32_t* Out);

}  // namespace lumora_gdi
