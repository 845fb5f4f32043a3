#pragma once
// A picture the demos make: eight horizontal bands of two colours, saved in the format of the
// name's extension.

#include <string>

#include "catalogue/img_functions.h"
#include "framework/graphics.h"

inline void SaveBandedPicture(const std::string& Name, Integer W, Integer H, TColor A, TColor B) {
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(W, H);
    TCanvas* c = b.GetCanvas();
    for (Integer band = 0; band < 8; ++band) {
        c->GetBrush()->SetColor(band % 2 ? A : B);
        c->FillRect(TRect(0, H * band / 8, W, H * (band + 1) / 8));
    }
    TImgFunctions img(nullptr);
    img.SaveBitmapToFile(&b, Name, false, false, 85);
}
