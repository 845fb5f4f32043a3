/*
 * Draws 16 by 16 toolbar glyphs from code: a table keyed by button name holds one drawing function
 * per button, each working through a small pen helper over the bitmap's canvas. DrawToolbarGlyph
 * looks the name up, prepares a 24-bit bitmap filled with the mask colour, runs the matching
 * drawing, and finally writes the mask colour back into the bottom-left pixel. The helpers set pen
 * and brush as they go, so each stroke's colours come from the Colour call before it. Pixels no
 * stroke touches keep the mask colour and show through.
 */
#include "app/toolbar_art.h"

#include <functional>
#include <map>
#include <vector>

#include "app/art_palette.h"
#include "framework/graphics.h"

namespace {

using art::Blue;
using art::Ink;
using art::Mask;
constexpr TColor Green = TColor(0x00208020);
using art::Paper;
using art::Red;
constexpr TColor Gold = TColor(0x0000B0E0);
constexpr TColor Grey = TColor(0x00808080);

// The few strokes every glyph is made of.
struct TGlyphPen {
    // The canvas of the glyph being drawn, set by DrawToolbarGlyph for a single drawing and not
    // owned.
    TCanvas* C;
    // The pen draws outlines and lines and the brush fills. The brush style goes back to solid
    // here because several drawings clear it, so the next Colour call fills again.
    void Colour(TColor Line, TColor Fill) {
        C->GetPen()->SetColor(Line);
        C->GetBrush()->SetStyle(bsSolid);
        C->GetBrush()->SetColor(Fill);
    }
    void Line(Integer X1, Integer Y1, Integer X2, Integer Y2) {
        C->MoveTo(X1, Y1);
        C->LineTo(X2, Y2);
        // LineTo stops short of its end point, so setting that pixel in the pen colour draws both
        // ends: Line(3, 5, 8, 5) colours columns 3 through 8.
        C->SetPixels(X2, Y2, C->GetPen()->GetColor());
    }
    // Box and Round outline with the pen and fill with the brush, unless the brush has been
    // cleared, as the selection glyphs do to get an outline only.
    void Box(Integer X1, Integer Y1, Integer X2, Integer Y2) { C->Rectangle(X1, Y1, X2, Y2); }
    void Round(Integer X1, Integer Y1, Integer X2, Integer Y2) { C->Ellipse(X1, Y1, X2, Y2); }
    void Shape(std::vector<TPoint> Points) { C->Polygon(Points); }
    // A triangle pointing left (Dir -1) or right (1) with its point at X.
    void Triangle(Integer X, Integer Dir, TColor Fill) {
        Colour(Ink, Fill);
        // Dir decides which side the base is on. Triangle(4, -1, Blue) gives (4, 8), (10, 2), (10,
        // 14), a tip on column 4 pointing left. Triangle(11, 1, Blue) puts the base on column 5
        // and the tip on 11.
        Shape({{X, 8}, {X - 6 * Dir, 2}, {X - 6 * Dir, 14}});
    }
    // A letter in the given style, centred.
    void Letter(const char* Text, TFontStyles Style) {
        C->GetFont()->SetName("DejaVu Serif");
        C->GetFont()->SetHeight(-13);
        C->GetFont()->SetStyle(Style);
        C->GetFont()->SetColor(Ink);
        // A clear brush leaves the text cell unfilled, so the mask colour around the letter stays
        // transparent.
        C->GetBrush()->SetStyle(bsClear);
        // The integer halves of the space left in 16 pixels centre the letter: a letter 9 wide
        // starts at column 3.
        C->TextOut((16 - C->TextWidth(Text)) / 2, (16 - C->TextHeight(Text)) / 2, Text);
    }
    // Lines of text aligned left (-1), centred (0) or right (1).
    void Aligned(Integer Side) {
        Colour(Ink, Ink);
        // Four rows at y 3, 6, 9 and 12, alternating long and short.
        const Integer widths[] = {12, 8, 12, 6};
        for (int i = 0; i < 4; ++i) {
            const Integer w = widths[i];
            // Left rows start at 2 and right rows end at 13, because the line runs to x + w - 1.
            // Centred rows start at (16 - w) / 2. The 8 wide row runs from 6 to 13 on the right
            // and from 4 to 11 centred.
            const Integer x = Side < 0 ? 2 : Side > 0 ? 14 - w : (16 - w) / 2;
            Line(x, 3 + 3 * i, x + w - 1, 3 + 3 * i);
        }
    }
    // A page with lines of text.
    void Page(Integer X, Integer Y, Integer W, Integer H) {
        Colour(Ink, Paper);
        Box(X, Y, X + W, Y + H);
        // The rules are grey while the box is ink, and the pen stays grey afterwards. Glyphs that
        // draw more after Page therefore call Colour again.
        C->GetPen()->SetColor(Grey);
        // One rule on every second row, from Y + 3 while below Y + H - 2, inset 2 on the left and
        // 3 on the right. Page(1, 1, 9, 11) rules rows 4, 6 and 8 from column 3 to 7.
        for (Integer y = Y + 3; y < Y + H - 2; y += 2) Line(X + 2, y, X + W - 3, y);
    }
    // A magnifying glass with a sign (0 none, -1 minus, 1 plus).
    void Lens(Integer Sign) {
        Colour(Ink, Paper);
        // The glass is filled with paper first, and the handle and sign are drawn on top of it.
        Round(1, 1, 11, 11);
        C->GetPen()->SetColor(Ink);
        // Two parallel diagonals one column apart make the handle two pixels thick.
        for (int i = 0; i < 2; ++i) Line(9 + i, 10, 14 + i, 15);
        // Any non-zero sign draws the minus bar. A positive sign adds the upright that makes it a
        // plus; the two cross at (5, 5).
        if (Sign != 0) Line(3, 5, 8, 5);
        if (Sign > 0) Line(5, 3, 5, 8);
    }
    // A bent arrow turning left (-1) or right (1).
    void Turn(Integer Dir) {
        Colour(Blue, Blue);
        // Clearing the brush after Colour makes the arrow head a blue outline rather than a filled
        // shape.
        C->GetBrush()->SetStyle(bsClear);
        // Both directions draw the same arc in the same box; only the head moves, to columns 0 to
        // 6 for left and 10 to 16 for right. So btnFreeRotate's two calls give one arc with a head
        // at each end.
        if (Dir < 0) {
            C->Arc(2, 3, 14, 15, 13, 9, 3, 9);
            Shape({{0, 8}, {6, 8}, {3, 12}});
        } else {
            C->Arc(2, 3, 14, 15, 13, 9, 3, 9);
            Shape({{10, 8}, {16, 8}, {13, 12}});
        }
    }
    // Scissors, two sheets and a clipboard, and an undo arrow.
    void Scissors() {
        Colour(Ink, Paper);
        Line(4, 1, 10, 10);
        Line(11, 1, 5, 10);
        // Red rings on a paper fill form the two handles below the crossed blades.
        Colour(Red, Paper);
        Round(1, 9, 7, 15);
        Round(9, 9, 15, 15);
    }
    void Sheets() {
        Page(1, 1, 9, 11);
        // The second page sits 5 right and 3 down and is drawn last, so it covers part of the
        // first.
        Page(6, 4, 9, 11);
    }
    void Clipboard() {
        Colour(Ink, Gold);
        Box(2, 2, 14, 15);
        Colour(Ink, Grey);
        // The grey clip straddles the board's top edge, and the page sits inside the board.
        Box(5, 1, 11, 4);
        Page(5, 6, 7, 8);
    }
    void Undo() {
        Colour(Blue, Blue);
        C->GetBrush()->SetStyle(bsClear);
        C->Arc(3, 4, 15, 14, 9, 14, 3, 7);
        Shape({{1, 5}, {6, 3}, {6, 9}});
    }
    void Dashed(Integer X1, Integer Y1, Integer X2, Integer Y2) {
        // Sets single pixels directly and leaves pen and brush alone. With a step of 2, an odd
        // span skips its far end: Dashed(0, 0, 15, 15) marks columns 0 to 14 on rows 0 and 15 and
        // never sets (15, 15).
        for (Integer x = X1; x <= X2; x += 2) {
            C->SetPixels(x, Y1, Ink);
            C->SetPixels(x, Y2, Ink);
        }
        for (Integer y = Y1; y <= Y2; y += 2) {
            C->SetPixels(X1, y, Ink);
            C->SetPixels(X2, y, Ink);
        }
    }
    void Dice() {
        Colour(Ink, Paper);
        Box(2, 2, 14, 14);
        Colour(Red, Red);
        // Three red pips on the diagonal, each a small box around its centre.
        for (TPoint p : {TPoint{5, 5}, TPoint{8, 8}, TPoint{11, 11}}) Box(p.X - 1, p.Y - 1, p.X + 1, p.Y + 1);
    }
    void Loop() {
        Colour(Green, Green);
        C->GetBrush()->SetStyle(bsClear);
        C->Arc(2, 3, 14, 14, 3, 6, 13, 6);
        // The head at the top right closes the green arc into a loop. Because the brush is clear,
        // the head is only outlined.
        Shape({{11, 2}, {15, 6}, {10, 7}});
    }
};

using TDraw = std::function<void(TGlyphPen&)>;

// Built once on first use and kept for the program. Keys must match button names exactly. Buttons
// that share a look, such as the image and text cut buttons, repeat the same drawing.
const std::map<std::string, TDraw>& Glyphs() {
    static const std::map<std::string, TDraw> glyphs = {
        {"btnFirstFile",
         [](TGlyphPen& p) {
             p.Colour(Ink, Ink);
             p.Box(2, 2, 4, 14);
             // The bar is drawn first, and the triangle's tip lands on its right edge at column 4.
             p.Triangle(4, -1, Blue);
         }},
        {"btnPreviousFile", [](TGlyphPen& p) { p.Triangle(4, -1, Blue); }},
        {"btnNextFile", [](TGlyphPen& p) { p.Triangle(11, 1, Blue); }},
        {"btnLastFile",
         [](TGlyphPen& p) {
             p.Triangle(11, 1, Blue);
             p.Colour(Ink, Ink);
             p.Box(12, 2, 14, 14);
         }},
        {"btnRandomFile", [](TGlyphPen& p) { p.Dice(); }},
        {"btnShowSlideshow",
         [](TGlyphPen& p) {
             p.Colour(Ink, Paper);
             p.Box(1, 2, 15, 14);
             p.Triangle(11, 1, Green);
         }},
        {"btnMultishow",
         [](TGlyphPen& p) {
             p.Colour(Ink, Blue);
             for (Integer x : {1, 9})
                 for (Integer y : {1, 9}) p.Box(x, y, x + 6, y + 6);
         }},
        {"btnthumb",
         [](TGlyphPen& p) {
             p.Colour(Ink, Paper);
             for (Integer x : {1, 9})
                 for (Integer y : {1, 9}) p.Box(x, y, x + 6, y + 6);
             p.Colour(Green, Green);
             // Unlike btnMultishow, the squares are paper, with a green mark in the top-left one.
             p.Box(3, 3, 5, 5);
         }},
        {"btnzoomout", [](TGlyphPen& p) { p.Lens(-1); }},
        {"btnzoomin", [](TGlyphPen& p) { p.Lens(1); }},
        {"btnZoomSelect",
         [](TGlyphPen& p) {
             // The dashed frame goes down first, so the lens, filled with paper, covers its
             // middle.
             p.Dashed(0, 0, 15, 15);
             p.Lens(0);
         }},
        {"btnFullScreenDisplay",
         [](TGlyphPen& p) {
             p.Colour(Ink, Blue);
             p.Box(1, 1, 15, 15);
             p.Colour(Paper, Paper);
             // Paper-coloured diagonals make an X on the blue square.
             p.Line(4, 4, 11, 11);
             p.Line(11, 4, 4, 11);
         }},
        {"btnnewwin",
         [](TGlyphPen& p) {
             p.Colour(Ink, Paper);
             p.Box(1, 1, 11, 9);
             p.Colour(Ink, Blue);
             // The blue box is drawn second and overlaps the bottom right of the paper one.
             p.Box(5, 6, 15, 14);
         }},
        {"btnstop",
         [](TGlyphPen& p) {
             p.Colour(Red, Red);
             p.Round(1, 1, 15, 15);
             p.Colour(Paper, Paper);
             p.Line(5, 5, 10, 10);
             p.Line(10, 5, 5, 10);
         }},
        {"btnSave",
         [](TGlyphPen& p) {
             p.Colour(Ink, Blue);
             p.Box(1, 1, 15, 15);
             p.Colour(Ink, Paper);
             // A paper strip across the top and a grey slot along the bottom of the blue square.
             p.Box(4, 1, 12, 7);
             p.Colour(Ink, Grey);
             p.Box(5, 10, 11, 15);
         }},
        {"btnRename",
         [](TGlyphPen& p) {
             p.Colour(Ink, Paper);
             p.Box(1, 4, 15, 12);
             // An upright from row 2 to 13 with short bars across both ends, drawn through the
             // box.
             p.Line(9, 2, 9, 13);
             p.Line(7, 2, 11, 2);
             p.Line(7, 13, 11, 13);
         }},
        {"btnMove",
         [](TGlyphPen& p) {
             p.Colour(Ink, Gold);
             p.Box(6, 5, 16, 14);
             p.Colour(Green, Green);
             // Seven points: a shaft from column 0 to 6 between rows 7 and 11, and a head that
             // widens to rows 4 to 14 and points at (10, 9).
             p.Shape({{0, 7}, {6, 7}, {6, 4}, {10, 9}, {6, 14}, {6, 11}, {0, 11}});
         }},
        {"btnDelete",
         [](TGlyphPen& p) {
             p.Colour(Red, Red);
             // Each pass shifts both diagonals one column right, giving a cross three pixels
             // thick.
             for (int i = 0; i < 3; ++i) {
                 p.Line(2 + i, 2, 13 + i, 13);
                 p.Line(13 + i, 2, 2 + i, 13);
             }
         }},
        {"btnbookmark",
         [](TGlyphPen& p) {
             p.Colour(Ink, Red);
             // Five points: a strip hanging from row 1 with a notch cut up to (8, 11).
             p.Shape({{4, 1}, {12, 1}, {12, 15}, {8, 11}, {4, 15}});
         }},
        {"btnFileInfo",
         [](TGlyphPen& p) {
             p.Colour(Blue, Blue);
             p.Round(1, 1, 15, 15);
             p.Colour(Paper, Paper);
             // A paper dot above a longer paper bar, on a blue disc.
             p.Box(7, 3, 9, 5);
             p.Box(7, 7, 9, 13);
         }},
        {"btnprint",
         [](TGlyphPen& p) {
             // The pages go above and below a grey body. Page leaves the pen grey, and Colour
             // resets it before the body.
             p.Page(4, 1, 8, 7);
             p.Colour(Ink, Grey);
             p.Box(1, 7, 15, 13);
             p.Page(4, 11, 8, 5);
         }},
        {"btnEdit",
         [](TGlyphPen& p) {
             p.Page(1, 1, 10, 14);
             p.Colour(Ink, Gold);
             // A gold five-point shape laid diagonally over the right edge of the page.
             p.Shape({{14, 4}, {15, 5}, {8, 12}, {6, 13}, {7, 11}});
         }},
        {"btngettingstarted",
         [](TGlyphPen& p) {
             p.Colour(Ink, Gold);
             // Ten points alternating outer tips and inner corners make a five-pointed gold star.
             p.Shape({{8, 1}, {10, 6}, {15, 6}, {11, 9}, {13, 15}, {8, 11}, {3, 15}, {5, 9}, {1, 6}, {6, 6}});
         }},
        {"btnHelp",
         [](TGlyphPen& p) {
             p.Colour(Blue, Blue);
             p.Round(1, 1, 15, 15);
             p.Colour(Paper, Paper);
             // Four joined paper strokes draw the hook of the question mark, and a small box draws
             // its dot.
             p.Line(5, 5, 7, 3);
             p.Line(7, 3, 10, 4);
             p.Line(10, 4, 10, 7);
             p.Line(10, 7, 8, 9);
             p.Box(7, 11, 9, 13);
         }},
        {"btnclose",
         [](TGlyphPen& p) {
             p.Colour(Ink, Gold);
             p.Box(3, 1, 13, 15);
             p.Colour(Ink, Grey);
             // A grey four-point shape over the left part of the gold box.
             p.Shape({{3, 1}, {9, 3}, {9, 15}, {3, 15}});
         }},
        {"btnSelectRect", [](TGlyphPen& p) { p.Dashed(1, 3, 14, 12); }},
        {"btnSelectPolygon",
         [](TGlyphPen& p) {
             p.Colour(Ink, Paper);
             // Clearing the brush after Colour leaves an outline only, so the mask shows inside
             // the polygon, as it does inside the oval below.
             p.C->GetBrush()->SetStyle(bsClear);
             p.Shape({{2, 6}, {8, 1}, {14, 5}, {12, 14}, {4, 12}});
         }},
        {"btnSelectOval",
         [](TGlyphPen& p) {
             p.Colour(Ink, Paper);
             p.C->GetBrush()->SetStyle(bsClear);
             p.Round(1, 3, 15, 13);
         }},
        {"btnImageDragger",
         [](TGlyphPen& p) {
             p.Colour(Ink, Ink);
             // A cross of lines with a filled triangle at each of its four ends.
             p.Line(8, 1, 8, 14);
             p.Line(1, 8, 14, 8);
             p.Shape({{8, 0}, {5, 3}, {11, 3}});
             p.Shape({{8, 15}, {5, 12}, {11, 12}});
             p.Shape({{0, 8}, {3, 5}, {3, 11}});
             p.Shape({{15, 8}, {12, 5}, {12, 11}});
         }},
        {"btnMagicSelect",
         [](TGlyphPen& p) {
             p.Colour(Ink, Ink);
             // Two diagonals side by side form a two-pixel handle, with a gold eight-point spark
             // at its top right.
             for (int i = 0; i < 2; ++i) p.Line(2 + i, 14, 10 + i, 6);
             p.Colour(Gold, Gold);
             p.Shape({{12, 1}, {13, 3}, {15, 4}, {13, 5}, {12, 7}, {11, 5}, {9, 4}, {11, 3}});
         }},
        {"btnImageCut", [](TGlyphPen& p) { p.Scissors(); }},
        {"btnTextCut", [](TGlyphPen& p) { p.Scissors(); }},
        {"btnImageCopy", [](TGlyphPen& p) { p.Sheets(); }},
        {"btnTextCopy", [](TGlyphPen& p) { p.Sheets(); }},
        {"btnImagePaste", [](TGlyphPen& p) { p.Clipboard(); }},
        {"btnTextPaste", [](TGlyphPen& p) { p.Clipboard(); }},
        {"btnImageUndo", [](TGlyphPen& p) { p.Undo(); }},
        {"btnTextUndo", [](TGlyphPen& p) { p.Undo(); }},
        {"btnRotateLeft", [](TGlyphPen& p) { p.Turn(-1); }},
        {"btnRotateRight", [](TGlyphPen& p) { p.Turn(1); }},
        {"btnFreeRotate",
         [](TGlyphPen& p) {
             p.Turn(-1);
             p.Turn(1);
         }},
        {"btnCrop",
         [](TGlyphPen& p) {
             p.Colour(Ink, Ink);
             // Two L shapes with corners at (4, 11) and (11, 4), overlapping in the middle.
             p.Line(4, 0, 4, 11);
             p.Line(4, 11, 15, 11);
             p.Line(0, 4, 11, 4);
             p.Line(11, 4, 11, 15);
         }},
        {"btnResize",
         [](TGlyphPen& p) {
             p.Colour(Ink, Paper);
             p.Box(1, 6, 10, 15);
             p.Colour(Blue, Blue);
             p.Line(7, 8, 14, 1);
             // A blue diagonal from inside the box toward the top right, with its head at (15, 0).
             p.Shape({{15, 0}, {10, 1}, {14, 5}});
         }},
        {"btnSSLoop", [](TGlyphPen& p) { p.Loop(); }},
        {"btnMMLoop", [](TGlyphPen& p) { p.Loop(); }},
        {"btnSSForward",
         [](TGlyphPen& p) {
             p.Colour(Green, Green);
             // Forward and backward are mirror images about column 8: x becomes 16 - x.
             p.Shape({{1, 6}, {9, 6}, {9, 2}, {15, 8}, {9, 14}, {9, 10}, {1, 10}});
         }},
        {"btnSSBackward",
         [](TGlyphPen& p) {
             p.Colour(Green, Green);
             p.Shape({{15, 6}, {7, 6}, {7, 2}, {1, 8}, {7, 14}, {7, 10}, {15, 10}});
         }},
        {"btnSSRandom", [](TGlyphPen& p) { p.Dice(); }},
        {"btnMMPlay", [](TGlyphPen& p) { p.Triangle(12, 1, Green); }},
        {"btnMMStop",
         [](TGlyphPen& p) {
             p.Colour(Ink, Ink);
             p.Box(3, 3, 13, 13);
         }},
        {"btnMMPause",
         [](TGlyphPen& p) {
             p.Colour(Ink, Ink);
             // Two upright ink bars side by side with a gap between them.
             p.Box(3, 2, 7, 14);
             p.Box(9, 2, 13, 14);
         }},
        {"btnMMRewind",
         [](TGlyphPen& p) {
             p.Triangle(1, -1, Ink);
             // Tips at columns 1 and 8, each base 6 columns right of its tip, so the two triangles
             // sit end to end.
             p.Triangle(8, -1, Ink);
         }},
        {"btnMMFF",
         [](TGlyphPen& p) {
             p.Triangle(8, 1, Ink);
             // Tips at columns 8 and 15, with bases on columns 2 and 9.
             p.Triangle(15, 1, Ink);
         }},
        {"btnMixer",
         [](TGlyphPen& p) {
             p.Colour(Ink, Ink);
             // Three rails at columns 3, 8 and 13, each with a blue knob at a different height.
             // The last knob's box runs to 16, the bitmap's edge.
             for (Integer x : {3, 8, 13}) p.Line(x, 1, x, 14);
             p.Colour(Ink, Blue);
             p.Box(1, 9, 6, 12);
             p.Box(6, 3, 11, 6);
             p.Box(11, 7, 16, 10);
         }},
        {"btnMute",
         [](TGlyphPen& p) {
             p.Colour(Ink, Grey);
             // A six-point grey speaker on the left and a red X beside it.
             p.Shape({{1, 5}, {4, 5}, {8, 1}, {8, 15}, {4, 11}, {1, 11}});
             p.Colour(Red, Red);
             p.Line(10, 5, 15, 10);
             p.Line(15, 5, 10, 10);
         }},
        {"BoldButton", [](TGlyphPen& p) { p.Letter("B", {fsBold}); }},
        {"ItalicButton", [](TGlyphPen& p) { p.Letter("I", {fsItalic}); }},
        {"UnderlineButton", [](TGlyphPen& p) { p.Letter("U", {fsUnderline}); }},
        {"LeftAlign", [](TGlyphPen& p) { p.Aligned(-1); }},
        {"CenterAlign", [](TGlyphPen& p) { p.Aligned(0); }},
        {"RightAlign", [](TGlyphPen& p) { p.Aligned(1); }},
        {"BulletsButton",
         [](TGlyphPen& p) {
             p.Colour(Ink, Ink);
             for (int i = 0; i < 3; ++i) {
                 // Three rows four apart, each a small square bullet near the left and a rule from
                 // column 6 to 14.
                 p.Box(2, 3 + 4 * i, 4, 5 + 4 * i);
                 p.Line(6, 3 + 4 * i, 14, 3 + 4 * i);
             }
         }},
                {"btnWrapText",
         [](TGlyphPen& p) {
             p.Colour(Ink, Ink);
             // Strokes across the top, down the right side and back left on row 8 to an arrow head
             // at column 3, then a shorter last line.
             p.Line(1, 3, 14, 3);
             p.Line(14, 3, 14, 8);
             p.Line(14, 8, 5, 8);
             p.Shape({{3, 8}, {6, 5}, {6, 11}});
             p.Line(1, 13, 9, 13);
         }},
        {"btnGridGrouper",
         [](TGlyphPen& p) {
             p.Colour(Ink, Blue);
             // A blue header box, a line down from it with two branches, and two paper rows at the
             // branch ends.
             p.Box(1, 1, 9, 5);
             p.Colour(Ink, Ink);
             p.Line(3, 5, 3, 12);
             p.Line(3, 8, 7, 8);
             p.Line(3, 12, 7, 12);
             p.Colour(Ink, Paper);
             p.Box(7, 6, 15, 10);
             p.Box(7, 10, 15, 14);
         }},
        {"btnGridColumnSelector",
         [](TGlyphPen& p) {
             p.Colour(Ink, Paper);
             // Three columns side by side, the middle one with a blue header.
             for (Integer x : {1, 6, 11}) p.Box(x, 2, x + 5, 14);
             p.Colour(Ink, Blue);
             p.Box(6, 2, 11, 5);
         }},
        {"btnGridColumnWidth",
         [](TGlyphPen& p) {
             p.Colour(Ink, Ink);
             p.Line(1, 1, 1, 14);
             p.Line(14, 1, 14, 14);
             // A double-headed arrow between two side bars.
             p.Line(3, 8, 12, 8);
             p.Shape({{3, 8}, {6, 5}, {6, 11}});
             p.Shape({{12, 8}, {9, 5}, {9, 11}});
         }},
        {"btnGridPreview",
         [](TGlyphPen& p) {
             p.Colour(Ink, Paper);
             p.Box(1, 1, 15, 6);
             // A paper strip on top with a ruled page below it.
             p.Page(1, 6, 14, 9);
         }},
        {"btnGridCollapseAll",
         [](TGlyphPen& p) {
             p.Colour(Ink, Paper);
             p.Box(3, 3, 13, 13);
             // Collapse shows a minus in a box; the expand glyph below adds the upright for a
             // plus.
             p.Line(5, 8, 11, 8);
         }},
        {"btnGridExpandAll",
         [](TGlyphPen& p) {
             p.Colour(Ink, Paper);
             p.Box(3, 3, 13, 13);
             p.Line(5, 8, 11, 8);
             p.Line(8, 5, 8, 11);
         }},
        {"btnGridSelectAll",
         [](TGlyphPen& p) {
             p.Colour(Ink, Blue);
             for (Integer y : {2, 7, 12}) p.Box(1, y, 15, y + 4);
         }},
        {"btnSorting",
         [](TGlyphPen& p) {
             p.Colour(Ink, Blue);
             // The bars widen by 3 per row and end at columns 5, 8, 11 and 14. The last one meets
             // the down arrow's line on column 14, whose head sits below it at row 15.
             for (Integer i = 0; i < 4; ++i) p.Box(1, 1 + i * 4, 5 + i * 3, 4 + i * 4);
             p.Colour(Ink, Ink);
             p.Line(14, 1, 14, 13);
             p.Shape({{14, 15}, {11, 11}, {16, 11}});
         }},
    };
    return glyphs;
}

}  // namespace

bool DrawToolbarGlyph(const std::string& ButtonName, TBitmap& Glyph) {
    // An unknown name returns false before the bitmap is touched, so the caller's Glyph keeps
    // whatever it held.
    auto it = Glyphs().find(ButtonName);
    if (it == Glyphs().end()) return false;
    Glyph.SetPixelFormat(pf24bit);
    Glyph.SetSize(16, 16);
    TCanvas* c = Glyph.GetCanvas();
    c->GetBrush()->SetStyle(bsSolid);
    // Every pixel starts as the mask colour, and whatever no stroke covers stays transparent.
    c->GetBrush()->SetColor(Mask);
    c->FillRect(TRect{0, 0, 16, 16});
    // Set here because the helpers change only colours, never the pen width.
    c->GetPen()->SetWidth(1);
    TGlyphPen pen{c};
    it->second(pen);
    // The transparent colour is read from the bottom-left pixel.
    c->SetPixels(0, 15, Mask);
    return true;
}
