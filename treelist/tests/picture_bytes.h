#pragma once
// Pictures as the bytes a picture cell holds, for the picture tests.

#include <string>
#include <vector>

#include "framework/graphics.h"

inline std::string Bytes(const std::vector<Byte>& V) { return std::string(V.begin(), V.end()); }

// A W x H 24-bit bitmap in one colour, as the bytes of a .bmp file.
inline std::string BitmapBytes(Integer W, Integer H, TColor Colour) {
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(W, H);
    b.GetCanvas()->GetBrush()->SetColor(Colour);
    b.GetCanvas()->FillRect(TRect{0, 0, W, H});
    return Bytes(b.SaveToBytes());
}
