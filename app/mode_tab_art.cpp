/*
 * Draws the mode-tab and header glyphs on canvases and applies them, with the tabs' look, to the
 * controls. Each drawing routine sizes its bitmap and fills it with Mask. It then paints shapes in
 * order, so later shapes cover earlier ones. The pen and brush set by Fill stay in force until the
 * next call. StyleModeTabs and SetHeaderGlyphs draw into local bitmaps and hand each control the
 * address.
 */
#include "app/mode_tab_art.h"

#include "app/art_palette.h"
#include "components/ext_page_control.h"
#include "components/x_header_panel.h"
#include "framework/graphics.h"

namespace {

using art::Ink;
using art::Mask;
using art::Paper;
constexpr TColor PaleGold = TColor(0x0040C0F0);
constexpr TColor Amber = TColor(0x0000A0E0);
using art::Blue;
constexpr TColor Sky = TColor(0x00F0C080);
using art::Red;

// Pen and brush stay as set here for every shape drawn after, up to the next call.
void Fill(TCanvas* C, TColor Line, TColor Fill) {
    C->GetPen()->SetColor(Line);
    C->GetBrush()->SetStyle(bsSolid);
    C->GetBrush()->SetColor(Fill);
}

// A stack of three discs.
void Database(TCanvas* C, Integer X) {
    // Discs are drawn from the bottom one up (i = 2 gives y = 20, then 13, then 6). Each upper
    // disc's top then covers the lower disc's rim.
    for (Integer i = 2; i >= 0; --i) {
        const Integer y = 6 + i * 7;
        Fill(C, Ink, Sky);
        C->Rectangle(X + 5, y + 3, X + 27, y + 10);
        C->Ellipse(X + 5, y + 6, X + 27, y + 13);
        // The outline-less rectangle, one pixel inside the first on each side, paints over the
        // body's top edge and the bottom ellipse's upper arc. Only the side walls and the lower
        // rim keep an outline.
        Fill(C, Sky, Sky);
        C->Rectangle(X + 6, y + 3, X + 26, y + 9);
        Fill(C, Ink, Blue);
        C->Ellipse(X + 5, y, X + 27, y + 7);
    }
}

// An open book with a red ribbon.
void Bookmarks(TCanvas* C, Integer X) {
    Fill(C, Ink, Paper);
    C->Polygon({{X + 2, 8}, {X + 15, 11}, {X + 15, 28}, {X + 2, 25}});
    C->Polygon({{X + 16, 11}, {X + 29, 8}, {X + 29, 25}, {X + 16, 28}});
    C->GetPen()->SetColor(TColor(0x00909090));
    // Rows at y = 14, 17, 20 and 23 mark four lines of text per page. Each line drops 2 pixels
    // toward the spine to follow the page's tilt.
    for (Integer y = 14; y < 25; y += 3) {
        C->MoveTo(X + 5, y);
        C->LineTo(X + 13, y + 2);
        C->MoveTo(X + 18, y + 2);
        C->LineTo(X + 27, y);
    }
    Fill(C, Ink, Red);
    // The point at (X + 22, 15) cuts a notch into the ribbon's lower end. The ribbon is drawn last
    // so it lies over the pages.
    C->Polygon({{X + 20, 3}, {X + 25, 3}, {X + 25, 18}, {X + 22, 15}, {X + 20, 18}});
}

// A folder.
void Folder(TCanvas* C, Integer X) {
    Fill(C, Ink, Amber);
    C->Polygon({{X + 2, 8}, {X + 11, 8}, {X + 14, 11}, {X + 29, 11}, {X + 29, 27}, {X + 2, 27}});
    // The front flap is drawn after the back, so it hides the back's lower part.
    Fill(C, Ink, PaleGold);
    C->Polygon({{X + 2, 27}, {X + 6, 15}, {X + 31, 15}, {X + 29, 27}});
}

}  // namespace

// The strip holds three 32-pixel cells, and each glyph is drawn at X = 0, 32 or 64 into its own
// cell. SetNumGlyphs(3) in StyleModeTabs splits the strip at the same cell width.
void DrawModeTabGlyphs(TBitmap& Strip) {
    Strip.SetPixelFormat(pf24bit);
    Strip.SetSize(96, 32);
    TCanvas* c = Strip.GetCanvas();
    c->GetBrush()->SetColor(Mask);
    c->FillRect({0, 0, 96, 32});
    Database(c, 0);
    Bookmarks(c, 32);
    Folder(c, 64);
}

void DrawHeaderGlyph(bool Collapsed, TBitmap& Glyph) {
    Glyph.SetPixelFormat(pf24bit);
    Glyph.SetSize(16, 16);
    TCanvas* c = Glyph.GetCanvas();
    c->GetBrush()->SetColor(Mask);
    c->FillRect({0, 0, 16, 16});
    // Both chevrons are white, outline and fill alike.
    Fill(c, clWhite, clWhite);
    // Two chevrons, pointing down to expand and up to collapse.
    for (Integer k = 0; k < 2; ++k) {
        // The chevrons start at y = 3 and y = 8; each spans x 3 to 13 and is 6 pixels high. When
        // Collapsed, the tip sits at (8, y + 4) below the ends; otherwise it is at (8, y) above
        // them.
        const Integer y = 3 + k * 5;
        if (Collapsed)
            c->Polygon({{3, y}, {8, y + 4}, {13, y}, {13, y + 2}, {8, y + 6}, {3, y + 2}});
        else
            c->Polygon({{3, y + 4}, {8, y}, {13, y + 4}, {13, y + 6}, {8, y + 2}, {3, y + 6}});
    }
}

void StyleModeTabs(TExtPageControl* Tabs) {
    Tabs->SetTabPosition(tabPosLeft);
    Tabs->SetTabHeight(60);
    Tabs->SetTabWidth(69);
    Tabs->GetTabActiveFont()->SetName("MS Sans Serif");
    Tabs->GetTabActiveFont()->SetStyle({fsBold});
    Tabs->SetTabActiveColor(clBtnFace);
    Tabs->SetTabInactiveColor(TColor(0xA4A0A0));
    TBitmap strip;
    DrawModeTabGlyphs(strip);
    Tabs->GetTabGlyphs()->SetGlyph(&strip);
    // Must equal the number of cells DrawModeTabGlyphs draws, or the glyphs are sliced at the
    // wrong places.
    Tabs->GetTabGlyphs()->SetNumGlyphs(3);
    Tabs->GetTabGlyphs()->SetPosition(glPosTop);
    Tabs->GetTabGlyphs()->SetSpacing(2);
}

void SetHeaderGlyphs(TXHeaderPanel* Header) {
    TBitmap glyph;
    // One bitmap serves both states: DrawHeaderGlyph resizes and refills it with Mask, so the
    // second drawing starts blank.
    DrawHeaderGlyph(true, glyph);
    Header->SetCollapsedBitmap(&glyph);
    DrawHeaderGlyph(false, glyph);
    Header->SetExpandedBitmap(&glyph);
}
