/*
 * Draws the fixed pictures of the small dialogs onto bitmaps passed in by the caller. Each public
 * function first resets the bitmap through BlankPicture to a square of 24-bit pixels in one
 * background colour. It then paints shapes on the bitmap's canvas with its own pen and brush
 * colours. The 32-pixel pictures sit on the button face colour, while the 16- and 24-pixel button
 * glyphs sit on olive.
 */
#include "dialogs/form_art.h"

#include "framework/graphics.h"

namespace {

// The bitmap made a Size x Size picture on Background.
void BlankPicture(TBitmap* Bitmap, Integer Size, TColor Background) {
    // The pixel format is set before the size, and the FillRect over the whole square covers every
    // pixel, so nothing the bitmap held before shows through.
    Bitmap->SetPixelFormat(pf24bit);
    Bitmap->SetWidth(Size);
    Bitmap->SetHeight(Size);
    TCanvas* c = Bitmap->GetCanvas();
    c->GetBrush()->SetColor(Background);
    c->GetPen()->SetColor(Background);
    c->FillRect(TRect{0, 0, Size, Size});
}

// The bitmap made a 32 x 32 picture on the face colour; its canvas.
TCanvas* StartPicture(TBitmap* Bitmap) {
    BlankPicture(Bitmap, 32, clBtnFace);
    return Bitmap->GetCanvas();
}

}  // namespace

void DrawInformationPicture(TBitmap* Bitmap) {
    TCanvas* c = StartPicture(Bitmap);
    c->GetPen()->SetColor(TColor(0x00800000));
    c->GetBrush()->SetColor(TColor(0x00D07020));
    // The disc spans 1 to 31, which leaves a one-pixel margin on each side; the white dot and the
    // three bars painted after it form the letter on top of the disc.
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
    // Switching the brush back to the face colour and drawing a smaller ellipse inside the first
    // one cuts the hole out of the key's bow.
    c->GetBrush()->SetColor(clBtnFace);
    c->Ellipse(6, 13, 11, 18);
}

void DrawTipPicture(TBitmap* Bitmap) {
    // Does by hand what StartPicture does: a 32-pixel blank on the face colour, then the canvas.
    BlankPicture(Bitmap, 32, clBtnFace);
    TCanvas* c = Bitmap->GetCanvas();
    c->GetPen()->SetColor(TColor(0x0000A0C0));
    c->GetBrush()->SetColor(TColor(0x0040F0FF));
    c->Ellipse(7, 2, 25, 20);
    c->GetPen()->SetColor(TColor(0x00606060));
    c->GetBrush()->SetColor(TColor(0x00A0A0A0));
    c->FillRect(TRect{12, 20, 20, 27});
    c->MoveTo(12, 22);
    c->LineTo(20, 22);
    c->MoveTo(12, 25);
    c->LineTo(20, 25);
    c->GetBrush()->SetColor(TColor(0x00404040));
    c->FillRect(TRect{14, 27, 18, 29});
}

void DrawArrowGlyph(TBitmap* Bitmap, bool Up) {
    BlankPicture(Bitmap, 16, clOlive);
    TCanvas* c = Bitmap->GetCanvas();
    c->GetPen()->SetColor(clNavy);
    c->GetBrush()->SetColor(clNavy);
    if (Up) {
        c->Polygon({TPoint{8, 2}, TPoint{14, 8}, TPoint{2, 8}});
        c->FillRect(TRect{6, 8, 11, 14});
    } else {
        c->Polygon({TPoint{8, 14}, TPoint{14, 8}, TPoint{2, 8}});
        c->FillRect(TRect{6, 2, 11, 8});
    }
}

void DrawFeatureGlyph(TBitmap* Bitmap, int Index) {
    static const TColor colours[FeatureGlyphCount] = {
        TColor(0x00C06020), TColor(0x002080E0), TColor(0x002060C0), TColor(0x0030A030), TColor(0x00A04090),
        TColor(0x00808000), TColor(0x002020B0), TColor(0x00408080), TColor(0x00B08040), TColor(0x000070D0),
        TColor(0x00606060)};
    static const char* const marks[FeatureGlyphCount] = {"F", ">", "#", "B", "W", "T", "P", "D", "V", "K", "+"};
    // An Index outside 0 to FeatureGlyphCount - 1 falls back to the last entry, so both -1 and 11
    // draw the "+" glyph.
    const int i = Index < 0 || Index >= FeatureGlyphCount ? FeatureGlyphCount - 1 : Index;
    BlankPicture(Bitmap, 24, clOlive);
    TCanvas* c = Bitmap->GetCanvas();
    c->GetPen()->SetColor(clBlack);
    c->GetBrush()->SetColor(colours[i]);
    c->RoundRect(1, 1, 23, 23, 6, 6);
    // With a clear brush, TextOut paints only the letter, so the rounded rectangle's colour stays
    // behind it.
    c->GetBrush()->SetStyle(bsClear);
    c->GetFont()->SetName("Arial");
    c->GetFont()->SetHeight(-15);
    c->GetFont()->SetStyle({fsBold});
    c->GetFont()->SetColor(clWhite);
    const std::string mark = marks[i];
    // Centres the mark with integer division: for text 9 pixels wide and 17 high, the origin is
    // ((24 - 9) / 2, (24 - 17) / 2) = (7, 3).
    c->TextOut((24 - c->TextWidth(mark)) / 2, (24 - c->TextHeight(mark)) / 2, mark);
}
