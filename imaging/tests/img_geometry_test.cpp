/*
 * Checks the geometry operations on pictures: quarter turns, mirroring, rotation by any angle,
 * resampling and resizing the canvas, in both 24-bit and 1-bit formats. The free functions write
 * into a separate destination bitmap, while the `TImagoProc` methods change the attached bitmap in
 * place. Each test attaches a bare bitmap through the `Proc` wrapper, so any area not covered by
 * the source takes the red background. Expected results come either from the free functions, from
 * a pixel formula traced by hand, or from fixed sizes and corner colours.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "image_fixture.h"
#include "imaging/bitmap_routines.h"
#include "imaging/img_geometry.h"
#include "imaging/img_proc.h"

namespace {

// Red is x and green is y, so in pictures under 256 pixels on each side every pixel has its own
// colour. A test can therefore tell exactly where a moved pixel came from.
TImgRGB GeometryPixel(Integer x, Integer y) {
    return ImgRGB(Byte(x), Byte(y), Byte(x * 7 + y));
}

// The component on a bare bitmap, background red.
struct Proc {
    // With no owner, the component is freed by the destructor. Red is the fill that the rotation
    // and canvas tests look for in uncovered corners.
    Proc() : proc(new TImagoProc(nullptr)) { proc->SetBackground(clRed); }
    ~Proc() { proc->Free(); }
    TImagoProc* operator->() const { return proc; }
    TImagoProc* proc;
};

// Compares size and pixel format first, then each pixel: through `Bit` for 1-bit pictures and
// through `Px` for all other formats.
bool SamePixels(TBitmap* a, TBitmap* b) {
    if (a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() ||
        a->GetPixelFormat() != b->GetPixelFormat())
        return false;
    for (Integer y = 0; y < a->GetHeight(); ++y)
        for (Integer x = 0; x < a->GetWidth(); ++x) {
            if (a->GetPixelFormat() == pf1bit ? Bit(a, x, y) != Bit(b, x, y) : !(Px(a, x, y) == Px(b, x, y)))
                return false;
        }
    return true;
}

TEST(QuarterTurns, PixelsMoveWhole24BitAndOneBitOddWidth) {
    Bmp src = Make24(5, 3, GeometryPixel);
    Bmp ccw(new TBitmap()), cw(new TBitmap());
    Rotate90CCW(src.get(), ccw.get());
    Rotate90CW(src.get(), cw.get());
    ASSERT_EQ(ccw->GetWidth(), 3);
    ASSERT_EQ(ccw->GetHeight(), 5);
    // The top row becomes the left column read from bottom to top, and the opposite clockwise.
    for (Integer x = 0; x < 5; ++x) {
        EXPECT_EQ(Px(ccw.get(), 0, 4 - x), GeometryPixel(x, 0));
        EXPECT_EQ(Px(cw.get(), 2, x), GeometryPixel(x, 0));
    }
    EXPECT_EQ(Px(ccw.get(), 2, 0), GeometryPixel(4, 2));
    EXPECT_EQ(Px(cw.get(), 0, 4), GeometryPixel(4, 2));

    // An 11-pixel width fills no whole number of bytes per row. The loop checks that source (x, y)
    // lands at (y, 10 - x) and that no padding bits appear.
    auto bit = [](Integer x, Integer y) { return (x * 3 + y) % 4 == 0; };
    Bmp one = Make1(11, 2, bit);
    Bmp turned(new TBitmap());
    Rotate90CCW(one.get(), turned.get());
    ASSERT_EQ(turned->GetPixelFormat(), pf1bit);
    for (Integer y = 0; y < 2; ++y)
        for (Integer x = 0; x < 11; ++x) EXPECT_EQ(Bit(turned.get(), y, 10 - x), bit(x, y));
}

TEST(Flip, MirrorsExactlyInBothFormats) {
    Bmp src = Make24(3, 2, GeometryPixel);
    Bmp h(new TBitmap()), v(new TBitmap());
    FlipBitmap(src.get(), h.get(), 0);
    FlipBitmap(src.get(), v.get(), 1);
    for (Integer y = 0; y < 2; ++y)
        for (Integer x = 0; x < 3; ++x) {
            EXPECT_EQ(Px(h.get(), 2 - x, y), GeometryPixel(x, y));
            EXPECT_EQ(Px(v.get(), x, 1 - y), GeometryPixel(x, y));
        }
    // 1-bit, 13 pixels wide: the padding bits must not move in.
    auto bit = [](Integer x, Integer y) { return x < 3 || (x + y) % 5 == 0; };
    Bmp one = Make1(13, 2, bit);
    Proc p;
    p->SetAttachedBitmap(one.get());
    p->Flip(0);
    ASSERT_EQ(one->GetPixelFormat(), pf1bit);
    for (Integer y = 0; y < 2; ++y)
        for (Integer x = 0; x < 13; ++x) EXPECT_EQ(Bit(one.get(), 12 - x, y), bit(x, y)) << x << "," << y;
    p->Flip(2);  // not a direction: nothing
    // Pixel 0 of row 0 was set (x < 3) and the first flip moved it to column 12. It is still
    // there, so `Flip(2)` did not mirror again.
    EXPECT_TRUE(Bit(one.get(), 12, 0));
}

TEST(ProcRotate, QuarterTurnsAndWholeTurns) {
    Bmp original = Make24(6, 4, GeometryPixel);
    struct Case {
        Integer angle;
        bool counterClockwise, clockwise;
    } cases[] = {{90, true, false}, {450, true, false}, {-270, true, false}, {-90, false, true},
                 {270, false, true}, {0, false, false},  {360, false, false}, {-720, false, false}};
    // Angles count modulo whole turns: 90, 450 and -270 all give the counter-clockwise quarter,
    // and 0, 360 and -720 leave the picture as it was.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        Bmp b = Make24(6, 4, GeometryPixel);
        Proc p;
        p->SetAttachedBitmap(b.get());
        p->Rotate(c.angle, true);
        Bmp expect(new TBitmap());
        if (c.counterClockwise)
            Rotate90CCW(original.get(), expect.get());
        else if (c.clockwise)
            Rotate90CW(original.get(), expect.get());
        else
            CopyBitmap(original.get(), expect.get());
        EXPECT_TRUE(SamePixels(b.get(), expect.get()));
    }
}

TEST(ProcRotate, ShearedSizesAndBackgroundCorners) {
    struct Case {
        Integer w, h, angle, rw, rh;
    } cases[] = {
        {100, 100, 30, 138, 137}, {100, 100, -30, 138, 137}, {100, 100, 45, 143, 141}, {100, 100, 120, 138, 137}};
    // The enlarged bitmap's four corners lie outside the turned square, so they show only
    // background. The centre stays inside it for every angle and for both anti-aliasing settings.
    for (const Case& c : cases) {
        for (bool aa : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.angle << (aa ? " anti-aliased" : ""));
            Bmp b = Make24(c.w, c.h, [](Integer, Integer) { return ImgRGB(10, 200, 30); });
            Proc p;
            p->SetAttachedBitmap(b.get());
            p->Rotate(c.angle, aa);
            ASSERT_EQ(b->GetWidth(), c.rw);
            ASSERT_EQ(b->GetHeight(), c.rh);
            const TImgRGB red = ImgRGB(255, 0, 0);
            EXPECT_EQ(Px(b.get(), 0, 0), red);
            EXPECT_EQ(Px(b.get(), c.rw - 1, 0), red);
            EXPECT_EQ(Px(b.get(), 0, c.rh - 1), red);
            EXPECT_EQ(Px(b.get(), c.rw - 1, c.rh - 1), red);
            // Inside, blending a colour with itself gives it back exactly.
            EXPECT_EQ(Px(b.get(), c.rw / 2, c.rh / 2), ImgRGB(10, 200, 30));
        }
    }
}

TEST(ProcRotate, PositiveAnglesTurnCounterClockwise) {
    // A black block in the top-right corner of a white square: turned counter-clockwise it becomes
    // the topmost part of the picture; clockwise the top-left corner does.
    auto square = [] {
        return Make24(60, 60,
                      [](Integer x, Integer y) { return x >= 50 && y < 10 ? ImgRGB(0, 0, 0) : ImgRGB(255, 255, 255); });
    };
    for (Integer angle : {30, -30}) {
        SCOPED_TRACE(angle);
        Bmp b = square();
        Proc p;
        p->SetAttachedBitmap(b.get());
        p->Rotate(angle, false);
        // The first row holding something other than the red background.
        Integer top = -1, blackInTop = 0;
        // The outer loop stops once a row holding a non-red pixel is found. `blackInTop` counts
        // the black pixels of that row only.
        for (Integer y = 0; y < b->GetHeight() && top < 0; ++y)
            for (Integer x = 0; x < b->GetWidth(); ++x) {
                const TImgRGB c = Px(b.get(), x, y);
                if (c == ImgRGB(255, 0, 0)) continue;
                top = y;
                blackInTop += c == ImgRGB(0, 0, 0);
            }
        ASSERT_GE(top, 0);
        // A positive angle must bring the black top-right block to the top, and a negative angle
        // must not.
        EXPECT_EQ(blackInTop > 0, angle > 0);
    }
}

TEST(ProcRotate, AntiAliasingBlendsTheEdges) {
    Bmp plain = Make24(40, 40, [](Integer, Integer) { return ImgRGB(255, 255, 255); });
    Bmp smooth = Make24(40, 40, [](Integer, Integer) { return ImgRGB(255, 255, 255); });
    Proc p;
    p->SetBackground(clBlack);
    p->SetAttachedBitmap(plain.get());
    p->Rotate(20, false);
    p->SetAttachedBitmap(smooth.get());
    p->Rotate(20, true);
    auto greys = [](TBitmap* b) {
        Integer n = 0;
        for (Integer y = 0; y < b->GetHeight(); ++y)
            for (Integer x = 0; x < b->GetWidth(); ++x) n += Px(b, x, y).g != 0 && Px(b, x, y).g != 255;
        return n;
    };
    // The background is black and the picture white, so any green value other than 0 or 255 can
    // only come from blending at the edges.
    EXPECT_EQ(greys(plain.get()), 0);
    EXPECT_GT(greys(smooth.get()), 40);
}

TEST(ProcRotate, OneBitPicturesTurnBySampling) {
    auto bit = [](Integer x, Integer y) { return x < 2 && y < 3; };
    Bmp b = Make1(9, 5, bit);
    Proc p;
    p->SetBackground(clBlack);
    p->SetAttachedBitmap(b.get());
    // A turn of 0 must leave the 1-bit picture bit for bit as it was.
    p->Rotate(0, false);
    EXPECT_TRUE(SamePixels(b.get(), Make1(9, 5, bit).get()));
    p->Rotate(90, false);
    ASSERT_EQ(b->GetPixelFormat(), pf1bit);
    ASSERT_EQ(b->GetWidth(), 5);
    ASSERT_EQ(b->GetHeight(), 9);
    // Counter-clockwise: the top-left block goes to the bottom-left.
    EXPECT_TRUE(Bit(b.get(), 0, 8));
    EXPECT_TRUE(Bit(b.get(), 2, 7));
    EXPECT_FALSE(Bit(b.get(), 0, 0));

    // 30 degrees: sine and cosine cut to four decimals give 0.866 and 0.4999.
    Bmp square = Make1(100, 100, [](Integer, Integer) { return false; });
    p->SetBackground(clWhite);  // the fill bit
    p->SetAttachedBitmap(square.get());
    std::vector<Integer> reports;
    p->OnProgress = [&](TObject*, Integer per) { reports.push_back(per); };
    p->Rotate(30, true);
    // 100 * 0.866 + 100 * 0.4999 = 136.59, which gives a 136-pixel side.
    EXPECT_EQ(square->GetWidth(), 136);
    EXPECT_EQ(square->GetHeight(), 136);
    EXPECT_TRUE(Bit(square.get(), 0, 0));      // outside the turned square: fill
    EXPECT_FALSE(Bit(square.get(), 68, 68));  // inside
    // One progress report is made per output row, computed as the row index times 100 divided by
    // the height.
    ASSERT_EQ(reports.size(), 136u);
    EXPECT_EQ(reports[1], 0);  // Trunc(1 * 100 / 136)
    EXPECT_EQ(reports.back(), 99);
}

TEST(ProcResample, AspectRulesFormatsAndEmptyPictures) {
    Bmp b = Make24(400, 300, GeometryPixel);
    Proc p;
    p->SetAttachedBitmap(b.get());
    // A size of -1 keeps the aspect ratio: 300 * 200 / 400 = 150. The next call gives 200 * 60 /
    // 150 = 80.
    p->Resample(200, -1, rfTriangle);
    EXPECT_EQ(b->GetWidth(), 200);
    EXPECT_EQ(b->GetHeight(), 150);
    p->Resample(-1, 60, rfNone);
    EXPECT_EQ(b->GetWidth(), 80);
    EXPECT_EQ(b->GetHeight(), 60);
    // With both sizes -1 the size stays the same, but an undo copy is still taken. Undo then
    // brings back that unchanged 80-pixel picture.
    p->Resample(-1, -1, rfLanczos3);
    EXPECT_EQ(b->GetWidth(), 80);
    EXPECT_TRUE(p->CanUndo());  // the undo copy was still taken
    p->Undo();
    EXPECT_EQ(b->GetWidth(), 80);

    Bmp one = Make1(16, 8, [](Integer x, Integer) { return x < 8; });
    p->SetAttachedBitmap(one.get());
    // A 1-bit picture stays 1-bit after resampling. With the left half set, the left column stays
    // set and the right column stays clear.
    p->Resample(8, 4, rfLanczos3);
    ASSERT_EQ(one->GetPixelFormat(), pf1bit);
    EXPECT_TRUE(Bit(one.get(), 0, 0));
    EXPECT_FALSE(Bit(one.get(), 7, 3));

    // An empty picture (every new view has one) has nothing to resample.
    std::unique_ptr<TBitmap> empty(new TBitmap());
    empty->SetPixelFormat(pf24bit);
    p->SetAttachedBitmap(empty.get());
    for (Integer w : {-1, 10}) p->Resample(w, 10, rfTriangle);
    EXPECT_EQ(empty->GetWidth(), 0);
    // Rotating and flipping the empty picture leave it empty as well.
    p->Rotate(30, true);
    p->Flip(1);
    EXPECT_EQ(empty->GetWidth(), 0);
}

TEST(ProcResizeCanvas, KeepsTheTopLeftAndFillsWithTheBackground) {
    Bmp b = Make24(4, 3, GeometryPixel);
    Proc p;
    p->SetAttachedBitmap(b.get());
    // A zero width or height is refused before any undo copy is taken, which `CanUndo` confirms.
    p->ResizeCanvas(0, 10);
    p->ResizeCanvas(10, 0);
    EXPECT_EQ(b->GetWidth(), 4);
    EXPECT_FALSE(p->CanUndo());
    p->ResizeCanvas(6, 2);
    ASSERT_EQ(b->GetWidth(), 6);
    ASSERT_EQ(b->GetHeight(), 2);
    // The top-left part keeps its pixels, and the two new columns take the red background.
    EXPECT_EQ(Px(b.get(), 3, 1), GeometryPixel(3, 1));
    EXPECT_EQ(Px(b.get(), 5, 0), ImgRGB(255, 0, 0));
    EXPECT_TRUE(p->CanUndo());
}

}  // namespace
