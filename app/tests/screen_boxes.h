#pragma once
// Where a colour lies on a captured screen (ImageMagick's import read through oracle::TImage),
// for the tests that look at what the X server shows.

#include <algorithm>
#include <cstdlib>
#include <string>

#include "imaging/formats/tests/gif_test_support.h"
#include "imaging/formats/tests/oracle.h"

namespace screenboxes {

// The bounding box of a colour (Right and Bottom past the last pixel) and how many pixels have it.
struct TBox {
    int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1, Count = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
};

// Tolerance lets each channel stray that far from C (a shrunk JPEG's pixels); Within limits the
// search to a rectangle of the image (all of it by default).
inline TBox Find(const oracle::TImage& Image, const giftest::TRGB& C, int Tolerance = 0,
                 const TBox& Within = {0, 0, 1 << 30, 1 << 30}) {
    TBox box;
    for (int y = std::max(Within.Top, 0); y < std::min(Within.Bottom, Image.Height); ++y)
        for (int x = std::max(Within.Left, 0); x < std::min(Within.Right, Image.Width); ++x) {
            const unsigned char* p = &Image.RGB[(size_t(y) * size_t(Image.Width) + size_t(x)) * 3];
            if (std::abs(p[0] - C.r) > Tolerance || std::abs(p[1] - C.g) > Tolerance ||
                std::abs(p[2] - C.b) > Tolerance)
                continue;
            box.Left = std::min(box.Left, x);
            box.Top = std::min(box.Top, y);
            box.Right = std::max(box.Right, x + 1);
            box.Bottom = std::max(box.Bottom, y + 1);
            ++box.Count;
        }
    return box;
}

inline std::string Text(const TBox& B) {
    return std::to_string(B.Width()) + "x" + std::to_string(B.Height()) + "+" + std::to_string(B.Left) + "+" +
           std::to_string(B.Top) + " (" + std::to_string(B.Count) + ")";
}

}  // namespace screenboxes
