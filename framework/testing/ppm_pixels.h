#pragma once
// Reading pixels of a binary PPM file, as pdftoppm renders a printed page, and comparing them
// with a little tolerance for the PDF's compressed pictures.

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace testtools {

// The RGB of pixel (X, Y) of a binary PPM file's content (0x1000000 when there is none).
inline uint32_t PpmPixel(const std::string& Ppm, int X, int Y) {
    std::istringstream in(Ppm);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    const size_t at = size_t(in.tellg()) + (size_t(Y) * size_t(w) + size_t(X)) * 3;
    if (magic != "P6" || X < 0 || Y < 0 || X >= w || Y >= h || at + 3 > Ppm.size()) return 0x1000000;
    return uint32_t(uint8_t(Ppm[at])) << 16 | uint32_t(uint8_t(Ppm[at + 1])) << 8 | uint8_t(Ppm[at + 2]);
}

// The width and height of a binary PPM file's content (0 when it is none).
inline void PpmSize(const std::string& Ppm, int& W, int& H) {
    std::istringstream in(Ppm);
    std::string magic;
    W = H = 0;
    in >> magic >> W >> H;
    if (magic != "P6") W = H = 0;
}

// Colours within a few levels per channel (the PDF's picture is compressed).
inline bool Near(uint32_t A, uint32_t B) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((A >> shift) & 0xFF) - int((B >> shift) & 0xFF)) > 12) return false;
    return A < 0x1000000;
}

}  // namespace testtools
