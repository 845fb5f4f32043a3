// TBitmap: the pixel block, sizes, pixel formats, transparency and the BMP codec.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/graphics.h"
#include "framework/stream.h"
#include "framework/tests/graphics_fixture.h"
#include "framework/windows_gdi.h"

namespace {

using lumora_test::Ink;
using lumora_test::Px;

// Adds nothing to lumora_test::GraphicsTest; each test builds its bitmaps through the fixture's
// Bitmap(width, height[, colour]) helper or on the stack.
class BitmapTest : public lumora_test::GraphicsTest {};

// Builds BMP files byte by byte: file header, a header of the given size, palette, rows.
struct BmpBuilder {
    // The height is stored as given, so a negative value asks for a top-down file. In a 12-byte
    // header it is cut to 16 bits.
    int width = 0, height = 0, bpp = 24;
    uint32_t compression = BI_RGB;
    // 12 selects the old core header, with 16-bit sizes and three-byte palette entries. Any other
    // value is written with the 40-byte layout, and the bytes past offset 54 stay zero.
    uint32_t headerSize = 40;
    std::vector<uint32_t> palette;  // 0x00RRGGBB
    // Each mask is written as four little-endian bytes right after the header and before the
    // palette, where a BI_BITFIELDS reader expects them.
    std::vector<uint32_t> masks;
    std::vector<uint8_t> pixels;    // as stored in the file

    // Lays out the 14-byte file header, the zero-filled info header, the masks, the palette and
    // then the pixels. The two offsets in the file header are filled in only once the parts before
    // them have been appended.
    std::vector<uint8_t> Build() const {
        std::vector<uint8_t> v(14 + headerSize, 0);
        // Little-endian writer: p32(at, 0x00FF0000) stores 00 00 FF 00.
        auto p32 = [&](size_t at, uint32_t x) {
            for (int i = 0; i < 4; ++i) v[at + size_t(i)] = uint8_t(x >> (8 * i));
        };
        auto p16 = [&](size_t at, uint16_t x) { v[at] = uint8_t(x); v[at + 1] = uint8_t(x >> 8); };
        v[0] = 'B';
        v[1] = 'M';
        p32(14, headerSize);
        if (headerSize == 12) {
            p16(18, uint16_t(width));
            p16(20, uint16_t(height));
            p16(22, 1);
            p16(24, uint16_t(bpp));
        } else {
            // A negative height such as -2 is stored in two's complement as 0xFFFFFFFE, which a
            // reader takes as -2, meaning top-down.
            p32(18, uint32_t(width));
            p32(22, uint32_t(height));
            p16(26, 1);
            p16(28, uint16_t(bpp));
            p32(30, compression);
            // The colour count is the palette's length, so a reader knows how many entries lie
            // between the header and the pixels.
            p32(46, uint32_t(palette.size()));
        }
        for (uint32_t m : masks)
            for (int i = 0; i < 4; ++i) v.push_back(uint8_t(m >> (8 * i)));
        // Entries go out blue, green, red, so 0xFF0000 becomes FF in the third byte: red.
        for (uint32_t c : palette) {
            v.push_back(uint8_t(c));
            v.push_back(uint8_t(c >> 8));
            v.push_back(uint8_t(c >> 16));
            // The 40-byte layout pads each entry to four bytes. The core header uses three-byte
            // entries.
            if (headerSize != 12) v.push_back(0);
        }
        // The pixel offset is set after masks and palette, e.g. a 40-byte header with three
        // entries gives 14 + 40 + 12 = 66.
        p32(10, uint32_t(v.size()));
        v.insert(v.end(), pixels.begin(), pixels.end());
        // The file size is written last because it must include the pixel bytes appended just
        // above.
        p32(2, uint32_t(v.size()));
        return v;
    }
};

TEST_F(BitmapTest, BlockLayoutTopRowFirstPaddedRows) {
    TBitmap* b = Bitmap(5, 3);
    EXPECT_EQ(b->GetPixelFormat(), pf24bit);
    auto* r0 = static_cast<Byte*>(b->ScanLine(0));
    // ScanLine(1) lies above ScanLine(0) in memory, so rows are kept top row first, unlike the
    // bottom-up file order checked further down.
    auto* r1 = static_cast<Byte*>(b->ScanLine(1));
    EXPECT_EQ(r1 - r0, 16);  // 5 * 3 = 15 bytes, padded to 16
    r0[0] = 0x11;  // blue
    r0[1] = 0x22;  // green
    r0[2] = 0x33;  // red
    // TColor keeps red in its low byte and blue in its high byte. Blue 0x11, green 0x22, red 0x33
    // therefore read back as 0x112233.
    EXPECT_EQ(b->GetCanvas()->GetPixels(0, 0), TColor(0x112233));
    b->GetCanvas()->SetPixels(4, 2, TColor(0x0000FF));
    // Pixel 4 of row 2 starts at byte 4 * 3 = 12, and its red byte is the third one, byte 14.
    EXPECT_EQ(static_cast<Byte*>(b->ScanLine(2))[14], 0xFF);
    EXPECT_EQ(BytesPerScanline(5, 24, 32), 16);
    // Nine 1-bit pixels need two bytes, rounded up to the 32-bit alignment: 4.
    EXPECT_EQ(BytesPerScanline(9, 1, 32), 4);
    // Only rows 0 to Height - 1 exist. Row 3 of a three-row bitmap and row -1 both raise.
    EXPECT_THROW(b->ScanLine(3), EInvalidGraphicOperation);
    EXPECT_THROW(b->ScanLine(-1), EInvalidGraphicOperation);
}

TEST_F(BitmapTest, MonochromeRowsAreMostSignificantBitFirstAndSetIsWhite) {
    TBitmap b;
    b.SetPixelFormat(pf1bit);
    b.SetSize(10, 2);
    EXPECT_TRUE(b.GetMonochrome());
    auto* r0 = static_cast<Byte*>(b.ScanLine(0));
    // Ten 1-bit pixels take two bytes, padded to four.
    EXPECT_EQ(static_cast<Byte*>(b.ScanLine(1)) - r0, 4);
    EXPECT_EQ(r0[0], 0xFF);  // new area is white (the brush colour)
    r0[0] = 0x7F;            // pixel 0 black
    EXPECT_EQ(b.GetCanvas()->GetPixels(0, 0), clBlack);
    EXPECT_EQ(b.GetCanvas()->GetPixels(1, 0), clWhite);
    b.GetCanvas()->SetPixels(9, 1, clBlack);
    // Pixel 9 is bit 1 of byte 1 counting from the top bit, so its mask is 0x80 >> 1 = 0x40. A
    // cleared bit is black.
    EXPECT_EQ(static_cast<Byte*>(b.ScanLine(1))[1] & 0x40, 0);
    // Colours drawn on a monochrome bitmap go to the nearer of black and white.
    b.GetCanvas()->SetPixels(2, 0, TColor(0x808080));
    // 0x80 * 3 = 384 reaches the threshold of 383 and turns white. 0x7F * 3 = 381 does not and
    // turns black.
    b.GetCanvas()->SetPixels(3, 0, TColor(0x7F7F7F));
    EXPECT_EQ(Px(&b, 2, 0), clWhite);
    EXPECT_EQ(Px(&b, 3, 0), clBlack);
}

TEST_F(BitmapTest, SetSizeKeepsTheTopLeftAndFillsNewAreaWithTheBrush) {
    TBitmap* b = Bitmap(3, 2, clRed);
    b->GetCanvas()->SetPixels(0, 0, clBlue);
    b->GetCanvas()->GetBrush()->SetColor(clLime);
    b->SetSize(5, 3);
    // The old 3x2 area keeps its red, with blue at the corner. The two new columns and the new row
    // take the lime brush set just before.
    EXPECT_EQ(Ink(b, clRed), ".##..\n###..\n.....\n");
    EXPECT_EQ(Px(b, 0, 0), clBlue);
    EXPECT_EQ(Ink(b, clLime), "...##\n...##\n#####\n");
    // Narrowing crops columns from the right and leaves the pixels of the remaining columns as
    // they were.
    b->SetWidth(2);
    EXPECT_EQ(b->GetWidth(), 2);
    EXPECT_EQ(Px(b, 1, 1), clRed);
    b->SetSize(0, 0);
    EXPECT_TRUE(b->GetEmpty());
    // Rows without pixels hold no bytes.
    b->SetSize(0, 4);
    EXPECT_TRUE(b->GetEmpty());
    EXPECT_EQ(b->GetHeight(), 4);
}

TEST_F(BitmapTest, PixelFormatConversionsBothWays) {
    TBitmap* b = Bitmap(4, 1);
    const TColor colours[4] = {TColor(0x808080), TColor(0x7F7F7F), clYellow, clNavy};
    for (int x = 0; x < 4; ++x) b->GetCanvas()->SetPixels(x, 0, colours[x]);
    b->SetPixelFormat(pf1bit);
    EXPECT_EQ(b->GetPixelFormat(), pf1bit);
    // Yellow sums 510 and turns white, while navy sums 128 and turns black.
    EXPECT_EQ(Ink(b, clWhite), "#.#.\n");  // nearest: (r + g + b) >= 383 is white
    b->SetPixelFormat(pf24bit);
    // Going back to 24 bits cannot restore the colours: only the black and white of the 1-bit step
    // remain.
    EXPECT_EQ(Ink(b, clWhite), "#.#.\n");
    EXPECT_EQ(Ink(b, clBlack), ".#.#\n");
    // Other formats are stored as 24 bits.
    b->SetPixelFormat(pf8bit);
    EXPECT_EQ(b->GetPixelFormat(), pf24bit);
    b->SetPixelFormat(pf32bit);
    EXPECT_EQ(b->GetPixelFormat(), pf24bit);
    // The unsupported formats leave the pixels as they were.
    EXPECT_EQ(Ink(b, clWhite), "#.#.\n");
}

TEST_F(BitmapTest, AssignCopiesPixelsAndTransparency) {
    TBitmap* a = Bitmap(3, 2, clRed);
    a->SetTransparent(true);
    a->SetTransparentColor(clRed);
    TBitmap b;
    b.Assign(a);
    EXPECT_EQ(b.GetWidth(), 3);
    EXPECT_EQ(Px(&b, 2, 1), clRed);
    EXPECT_TRUE(b.GetTransparent());
    EXPECT_EQ(b.GetTransparentColor(), clRed);
    a->GetCanvas()->SetPixels(0, 0, clBlue);
    // Assign copies the pixel block, so later drawing on the source does not reach the copy.
    EXPECT_EQ(Px(&b, 0, 0), clRed);  // a copy, not shared
    b.Assign(nullptr);
    EXPECT_TRUE(b.GetEmpty());
    TFont notAGraphic;
    // Assigning a non-bitmap object raises instead of emptying the target.
    EXPECT_THROW(b.Assign(&notAGraphic), EConvertError);
}

TEST_F(BitmapTest, ExchangePixelsSwapsBlocksUnderTheSameHandlesAndCanvases) {
    TBitmap* a = Bitmap(3, 2, clRed);
    TBitmap* b = Bitmap(5, 4, clBlue);
    b->SetPixelFormat(pf1bit);
    const HBITMAP ha = a->GetHandle(), hb = b->GetHandle();
    TCanvas* ca = a->GetCanvas();
    int changes = 0;
    a->OnChange = [&](TObject*) { ++changes; };
    b->OnChange = [&](TObject*) { ++changes; };
    a->ExchangePixels(b);
    // OnChange fires once on each of the two bitmaps.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(a->GetWidth(), 5);
    EXPECT_EQ(a->GetHeight(), 4);
    EXPECT_EQ(a->GetPixelFormat(), pf1bit);
    EXPECT_EQ(b->GetWidth(), 3);
    EXPECT_EQ(b->GetPixelFormat(), pf24bit);
    EXPECT_EQ(Px(b, 2, 1), clRed);
    EXPECT_EQ(a->GetHandle(), ha);
    // Handles stay with their objects while size, format and pixels move between them.
    EXPECT_EQ(b->GetHandle(), hb);
    // The canvas held before draws on the pixels the bitmap has now.
    ca->SetPixels(4, 3, clWhite);
    EXPECT_EQ(Px(a, 4, 3), clWhite);
    // Exchanging with itself or with null leaves the 5x4 block in place.
    a->ExchangePixels(a);
    a->ExchangePixels(nullptr);
    EXPECT_EQ(a->GetWidth(), 5);
}

TEST_F(BitmapTest, SharedPixelsAreCopiedForWhicheverBitmapWritesFirst) {
    // Every way of writing, by the bitmap that shared the pixels and by the one that lent them:
    // the writer gets a block of its own and the other keeps the picture.
    const struct {
        const char* What;
        // A plain function pointer is enough because none of the lambdas below captures anything.
        void (*Write)(TBitmap*);
    } writes[] = {
        {"a scan line", [](TBitmap* b) { std::memset(b->ScanLine(1), 0, 3); }},
        {"the canvas", [](TBitmap* b) { b->GetCanvas()->SetPixels(2, 1, clLime); }},
        {"the handle",
         [](TBitmap* b) {
             // Writing through a GDI device context on the handle must also give the writer its
             // own block.
             HDC dc = CreateCompatibleDC(nullptr);
             HGDIOBJ old = SelectObject(dc, b->GetHandle());
             SetPixel(dc, 0, 0, RGB(0, 0, 255));
             // The previous object is selected back before the context is deleted.
             SelectObject(dc, old);
             DeleteDC(dc);
         }},
        {"a new size", [](TBitmap* b) { b->SetSize(2, 2); }},
        {"a new format", [](TBitmap* b) { b->SetPixelFormat(pf1bit); }},
    };
    for (const auto& w : writes)
        for (const bool lenderWrites : {false, true}) {
            SCOPED_TRACE(std::string(w.What) + (lenderWrites ? ", lender writes" : ", sharer writes"));
            TBitmap* lender = Bitmap(4, 3, clRed);
            TBitmap* sharer = Bitmap(1, 1, clBlue);
            int changes = 0;
            sharer->OnChange = [&](TObject*) { ++changes; };
            // The sharer takes the lender's size and pixels, and OnChange fires exactly once.
            sharer->SharePixels(lender);
            EXPECT_EQ(changes, 1);
            EXPECT_EQ(sharer->GetWidth(), 4);
            EXPECT_EQ(sharer->GetHeight(), 3);
            ASSERT_TRUE(sharer->SharesPixelsWith(lender));
            // Reading keeps one block.
            EXPECT_EQ(sharer->ReadScanLine(2), lender->ReadScanLine(2));
            EXPECT_TRUE(lender->SharesPixelsWith(sharer));
            TBitmap* writer = lenderWrites ? lender : sharer;
            TBitmap* other = lenderWrites ? sharer : lender;
            w.Write(writer);
            EXPECT_FALSE(sharer->SharesPixelsWith(lender));
            // The other bitmap still shows the lender's all-red 4x3 picture. The writer differs,
            // whether through a changed pixel, a new size or a new format.
            EXPECT_EQ(Ink(other, clRed), "####\n####\n####\n");
            EXPECT_NE(Ink(writer, clRed), "####\n####\n####\n");
        }

    // The sharer outlives the lender; sharing with itself or nothing changes nothing.
    TBitmap* sharer = Bitmap(1, 1);
    {
        TBitmap lender;
        lender.GetCanvas()->GetBrush()->SetColor(clYellow);
        lender.SetSize(3, 2);
        // The lender is destroyed when this block ends, while the sharer keeps using its pixels.
        sharer->SharePixels(&lender);
    }
    sharer->SharePixels(sharer);
    sharer->SharePixels(nullptr);
    EXPECT_EQ(Ink(sharer, clYellow), "###\n###\n");
    // The sharer now holds the lender's 3x2 pixels, so row 2 does not exist.
    EXPECT_THROW(sharer->ReadScanLine(2), EInvalidGraphicOperation);
}

TEST_F(BitmapTest, TransparentColourDefaultsToTheBottomLeftPixel) {
    TBitmap* b = Bitmap(3, 3, clLime);
    b->GetCanvas()->SetPixels(0, 2, clFuchsia);
    EXPECT_EQ(b->GetTransparentMode(), tmAuto);
    // The bottom-left pixel (0, 2) is fuchsia. Only the low 24 colour bits are compared.
    EXPECT_EQ(b->GetTransparentColor() & 0xFFFFFF, clFuchsia);
    b->SetTransparentColor(clLime);
    EXPECT_EQ(b->GetTransparentMode(), tmFixed);
    // Going back to tmAuto takes the bottom-left pixel again instead of the lime that was fixed.
    b->SetTransparentMode(tmAuto);
    EXPECT_EQ(b->GetTransparentColor() & 0xFFFFFF, clFuchsia);
}

TEST_F(BitmapTest, TransparentBitmapsDrawWithoutTheirTransparentColour) {
    TBitmap* glyph = Bitmap(3, 1, clFuchsia);
    glyph->GetCanvas()->SetPixels(1, 0, clBlue);
    glyph->SetTransparent(true);
    TBitmap* dst = Bitmap(5, 2, clYellow);
    // The glyph's bottom-left colour is fuchsia. Its pixels at dst columns 1 and 3 are skipped and
    // keep the yellow, and only blue lands at column 2.
    dst->GetCanvas()->Draw(1, 0, glyph);
    EXPECT_EQ(Ink(dst, clYellow), "##.##\n#####\n");
    EXPECT_EQ(Px(dst, 2, 0), clBlue);
    glyph->SetTransparent(false);
    // Without transparency all three pixels are drawn, so fuchsia covers columns 1 and 3 of row 1.
    dst->GetCanvas()->Draw(1, 1, glyph);
    EXPECT_EQ(Ink(dst, clFuchsia), ".....\n.#.#.\n");
}

TEST_F(BitmapTest, MaskTurnsTheBitmapIntoAMonochromeMaskOfTheColour) {
    TBitmap* b = Bitmap(3, 1, clGreen);
    b->GetCanvas()->SetPixels(1, 0, clRed);
    // Pixels of the given colour become set (white) bits and all others cleared ones.
    b->Mask(clGreen);
    EXPECT_TRUE(b->GetMonochrome());
    EXPECT_EQ(Ink(b, clWhite), "#.#\n");
}

TEST_F(BitmapTest, BmpRoundTripsKeepFormatAndPixels) {
    for (TPixelFormat pf : {pf24bit, pf1bit}) {
        TBitmap* a = Bitmap(7, 5);
        Pattern(a);
        a->SetPixelFormat(pf);
        TMemoryStream s;
        a->SaveToStream(&s);
        // 14 + 40 (+ 8 palette) header bytes, then padded rows.
        const int row = pf == pf1bit ? 4 : 24;
        // 24 bits: 54 + 5 * 24 = 174. 1 bit: 54 + 8 + 5 * 4 = 82.
        EXPECT_EQ(s.GetSize(), 54 + (pf == pf1bit ? 8 : 0) + 5 * row);
        s.SetPosition(0);
        TBitmap b;
        b.LoadFromStream(&s);
        EXPECT_EQ(b.GetPixelFormat(), pf);
        ASSERT_EQ(b.GetWidth(), 7);
        ASSERT_EQ(b.GetHeight(), 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) EXPECT_EQ(Px(&b, x, y), Px(a, x, y)) << pf << " " << x << "," << y;
    }
}

TEST_F(BitmapTest, BmpFilesAreWrittenBottomUp) {
    TBitmap* a = Bitmap(1, 2);
    a->GetCanvas()->SetPixels(0, 0, clRed);
    const std::vector<Byte> v = a->SaveToBytes();
    // Each 3-byte row is padded to 4, and two rows add 8 bytes after the 54-byte header.
    ASSERT_EQ(v.size(), 54u + 8u);
    EXPECT_EQ(v[54 + 2], 0xFF);  // first stored row: the bottom (white)
    EXPECT_EQ(v[54 + 4 + 2], 0xFF);
    EXPECT_EQ(v[54 + 4 + 0], 0x00);  // second stored row: the top (red)
}

TEST_F(BitmapTest, BmpReadsOtherDepthsAndConverts) {
    // 8 bits with a palette, top-down.
    BmpBuilder p8;
    p8.width = 3;
    p8.height = -2;
    p8.bpp = 8;
    p8.palette = {0xFF0000, 0x00FF00, 0x0000FF};
    // Each row of three indices gets one pad byte. Row 0 is red, lime, blue and row 1 is blue,
    // blue, lime.
    p8.pixels = {0, 1, 2, 0, 2, 2, 1, 0};
    TBitmap a;
    const auto f8 = p8.Build();
    a.LoadFromBytes(f8.data(), f8.size());
    EXPECT_EQ(a.GetPixelFormat(), pf24bit);
    EXPECT_EQ(Px(&a, 0, 0), clRed);
    EXPECT_EQ(Px(&a, 2, 0), clBlue);
    EXPECT_EQ(Px(&a, 2, 1), clLime);

    // 4 bits, odd width, bottom-up: every pixel of the row is read.
    BmpBuilder p4;
    p4.width = 3;
    p4.height = 1;
    p4.bpp = 4;
    p4.palette = {0x000000, 0xFFFFFF};
    // 0x10 gives pixel 0 index 1 and pixel 1 index 0, and the next byte's high nibble gives pixel
    // 2 index 1. The row pads to four bytes.
    p4.pixels = {0x10, 0x10, 0, 0};
    const auto f4 = p4.Build();
    a.LoadFromBytes(f4.data(), f4.size());
    EXPECT_EQ(Ink(&a, clWhite), "#.#\n");

    // 16 bits 5-6-5 through bit fields.
    BmpBuilder p16;
    p16.width = 2;
    p16.height = 1;
    p16.bpp = 16;
    p16.compression = BI_BITFIELDS;
    p16.masks = {0xF800, 0x07E0, 0x001F};
    // Read little-endian, 00 F8 is 0xF800, all red bits, and 1F 00 is 0x001F, all blue bits.
    p16.pixels = {0x00, 0xF8, 0x1F, 0x00};
    const auto f16 = p16.Build();
    a.LoadFromBytes(f16.data(), f16.size());
    EXPECT_EQ(Px(&a, 0, 0), clRed);
    EXPECT_EQ(Px(&a, 1, 0), clBlue);

    // 32 bits, blue green red and a fourth byte.
    BmpBuilder p32;
    p32.width = 1;
    p32.height = 1;
    p32.bpp = 32;
    p32.pixels = {0x10, 0x20, 0x30, 0x99};
    const auto f32 = p32.Build();
    a.LoadFromBytes(f32.data(), f32.size());
    // The bytes are blue 0x10, green 0x20, red 0x30 and the fourth byte is dropped, giving TColor
    // 0x102030.
    EXPECT_EQ(Px(&a, 0, 0), TColor(0x102030));

    // The old 12-byte header with three-byte palette entries; a 1-bit file with the palette
    // white, black becomes a monochrome bitmap with its bits inverted.
    BmpBuilder core;
    core.headerSize = 12;
    core.width = 4;
    core.height = 1;
    core.bpp = 1;
    core.palette = {0xFFFFFF, 0x000000};
    // 0x50 is 0101 in its top bits, i.e. indices 0, 1, 0, 1, which map to white, black, white,
    // black.
    core.pixels = {0x50, 0, 0, 0};
    const auto fc = core.Build();
    a.LoadFromBytes(fc.data(), fc.size());
    EXPECT_EQ(a.GetPixelFormat(), pf1bit);
    EXPECT_EQ(Ink(&a, clWhite), "#.#.\n");

    // A 1-bit file with two other colours becomes 24 bits.
    core.palette = {0x0000FF, 0x00FF00};
    const auto fcol = core.Build();
    a.LoadFromBytes(fcol.data(), fcol.size());
    EXPECT_EQ(a.GetPixelFormat(), pf24bit);
    // Pixel 1 has index 1, which the palette maps to lime.
    EXPECT_EQ(Px(&a, 1, 0), clLime);
}

TEST_F(BitmapTest, BmpRunLengthEncodings) {
    BmpBuilder r8;
    r8.width = 4;
    r8.height = 2;
    r8.bpp = 8;
    r8.compression = BI_RLE8;
    r8.palette = {0x000000, 0xFF0000, 0x00FF00};
    // Bottom row (stored first): a run of three 1s and a run of one 2, end of line. Top row: three
    // pixels 2, 0, 2 in absolute mode (padded to a word), a run of one 1, end of bitmap.
    r8.pixels = {3, 1, 1, 2, 0, 0, 0, 3, 2, 0, 2, 0, 1, 1, 0, 1};
    TBitmap a;
    const auto f = r8.Build();
    a.LoadFromBytes(f.data(), f.size());
    // The file is bottom-up, so the first decoded row, three red then one lime, is printed last.
    EXPECT_EQ(Ink(&a, clRed), "...#\n###.\n");
    EXPECT_EQ(Ink(&a, clLime), "#.#.\n...#\n");

    BmpBuilder r4;
    r4.width = 5;
    r4.height = 1;
    r4.bpp = 4;
    r4.compression = BI_RLE4;
    r4.palette = {0x000000, 0xFFFFFF};
    // In RLE4 a run alternates the two nibbles of its byte: 1, 0, 1, 0, 1. The pair 0, 1 ends the
    // bitmap.
    r4.pixels = {5, 0x10, 0, 1};  // alternating 1, 0, 1, 0, 1
    const auto g = r4.Build();
    a.LoadFromBytes(g.data(), g.size());
    EXPECT_EQ(Ink(&a, clWhite), "#.#.#\n");
}

TEST_F(BitmapTest, BrokenBmpFilesRaiseAndLeaveTheBitmapAlone) {
    TBitmap* a = Bitmap(2, 2, clRed);
    BmpBuilder good;
    good.width = 2;
    good.height = 2;
    // Two rows of 2 * 3 bytes, each padded to 8, make 16 bytes.
    good.pixels.assign(16, 0);
    std::vector<uint8_t> bad = good.Build();
    bad[0] = 'X';
    EXPECT_THROW(a->LoadFromBytes(bad.data(), bad.size()), EInvalidGraphic);
    std::vector<uint8_t> cut = good.Build();
    // Cutting five bytes leaves the pixel data short of what the header announces.
    cut.resize(cut.size() - 5);
    EXPECT_THROW(a->LoadFromBytes(cut.data(), cut.size()), EInvalidGraphic);
    BmpBuilder depth = good;
    depth.bpp = 7;
    const auto d = depth.Build();
    EXPECT_THROW(a->LoadFromBytes(d.data(), d.size()), EInvalidGraphic);
    // After all three failures the red 2x2 picture is still there.
    EXPECT_EQ(a->GetWidth(), 2);
    EXPECT_EQ(Px(a, 1, 1), clRed);
}

TEST_F(BitmapTest, SizesThatCannotBeHadRaiseFrameworkExceptionsAndKeepThePixels) {
    struct Case {
        Integer width, height;
        TPixelFormat format;
        const char* error;  // class name of the exception
    };
    const Case cases[] = {
        {100000, 100000, pf24bit, "EOutOfResources"},  // 30 GB: more than an Integer counts
        {20000, 40000, pf24bit, "EOutOfResources"},    // 2.4 GB, just past 2^31 bytes
        {800000000, 1, pf24bit, "EInvalidGraphic"},    // one row of 2.4 GB
        {0x7FFFFFFF, 8, pf1bit, "EOutOfResources"},    // eight rows of 256 MB fit no Integer
    };
    for (const Case& c : cases) {
        TBitmap* b = Bitmap(3, 2, clRed);
        b->SetPixelFormat(c.format);
        const TColor corner = Px(b, 2, 1);
        std::string raised;
        try {
            // Each failure is caught as the framework's Exception, and its class name is recorded
            // for the check below.
            b->SetSize(c.width, c.height);
        } catch (Exception& e) {
            raised = e.ClassName();
        }
        EXPECT_EQ(raised, c.error) << c.width << " x " << c.height;
        EXPECT_EQ(b->GetWidth(), 3);
        EXPECT_EQ(b->GetHeight(), 2);
        // A failed resize keeps the old size and pixels.
        EXPECT_EQ(Px(b, 2, 1), corner);
    }
    // The Windows calls answer null instead.
    EXPECT_EQ(CreateBitmap(100000, 100000, 1, 24, nullptr), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, 100000, 100000), nullptr);
}

TEST_F(BitmapTest, FilesLoadAndSave) {
    const std::string name = ::testing::TempDir() + "canvas_roundtrip.bmp";
    TBitmap* a = Bitmap(3, 3, clTeal);
    a->SaveToFile(name);
    TBitmap b;
    b.LoadFromFile(name);
    EXPECT_EQ(Px(&b, 2, 2), clTeal);
    // Loading a missing file raises EFOpenError instead of an EInvalidGraphic.
    EXPECT_THROW(b.LoadFromFile(name + ".missing"), EFOpenError);
}

}  // namespace
