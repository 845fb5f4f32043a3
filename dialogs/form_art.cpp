#include "dialogs/form_art.h"

#include "framework/graphics.h"

namespace {

// The bitmap made a 32 x 32 picture on the face colour; its canvas.
TCanvas* StartPicture(TBitmap* Bitmap) {
    Bitmap->SetPixelFormat(pf24bit);
    Bitmap->SetWidth(32);
    Bitmap->SetHeight(32);
    TCanvas* c = Bitmap->GetCanvas();
    c->GetBrush()->SetColor(clBtnFace);
    c->FillRect(TRect{0, 0, 32, 32});
    return c;
}

}  // namespace

void DrawInformationPicture(TBitmap* Bitmap) {
    TCanvas* c = StartPicture(Bitmap);
    c->GetPen()->SetColor(TColor(0x00800000));
    c->GetBrush()->SetColor(TColor(0x00D07020));
    c->Ellipse(1, 1, 31, 31);
    c->GetPen()->SetColor(clWhite);
    c->GetBrush()->SetColor(clWhite);
    c->Ellipse(13, 6, 19, 12);
    c->FillRect(TRect{13, 14, 19, 26});
    c->FillRect(TRect{11, 14, 13, 16});
    c->FillRect(TRect{11, 24, 21, 26});
}

void DrawPasswordPicture(TBitmap* Bitmap) {
    TCanvas* c = StartPicture(Bitmap);
    c->GetPen()->SetColor(TColor(0x00005080));
    c->GetBrush()->SetColor(TColor(0x0020B0E0));
    c->Ellipse(2, 9, 16, 23);
    c->Rectangle(14, 14, 30, 18);
    c->Rectangle(22, 17, 25, 23);
    c->Rectangle(27, 17, 30, 21);
    c->GetBrush()->SetColor(clBtnFace);
    c->Ellipse(6, 13, 11, 18);
}
