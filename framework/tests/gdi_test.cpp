// Block transfers, device-independent bitmaps, the DrawDib stand-in, the classic edges and frame
// controls, LineDDA and the colour table.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/graphics.h"
#include "framework/tests/graphics_fixture.h"

namespace {

using lumora_test::Ink;
using lumora_test::Px;

// Every test below takes its bitmaps from the fixture's Bitmap helper and reads them back through
// Px and Ink; Ink writes one text row per pixel row, marking with # each pixel of the given
// colour.
class GdiTest : public lumora_test::GraphicsTest {
protected:
    // Gives the raw device context behind a bitmap's canvas, so the tests can call the GDI-style
    // functions on the same pixels the canvas draws.
    HDC DCOf(TBitmap* b) { return b->GetCanvas()->GetHandle(); }
};

TEST_F(GdiTest, SystemColoursResolveThroughTheClassicTable) {
    EXPECT_EQ(ColorToRGB(clBtnFace), 0xC0C0C0);
    EXPECT_EQ(ColorToRGB(clBtnShadow), 0x808080);
    EXPECT_EQ(ColorToRGB(clHighlight), 0x800000);  // navy in 0x00BBGGRR
    EXPECT_EQ(ColorToRGB(clInfoBk), 0xE1FFFF);
    EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFF);
    // Ordinary colours, and clNone, come back unchanged; only system colours are looked up in the
    // table.
    EXPECT_EQ(ColorToRGB(clRed), clRed);
    EXPECT_EQ(ColorToRGB(clNone), clNone);
    EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), RGB(0, 0, 0));
    EXPECT_LT(clBtnFace, 0);  // system colours have the high byte set
}

TEST_F(GdiTest, ColourNamesRoundTrip) {
    EXPECT_EQ(ColorToString(clRed), "clRed");
    EXPECT_EQ(ColorToString(clBtnFace), "clBtnFace");
    // A colour with no name prints as a dollar sign and eight hex digits; StringToColor reads the
    // same form back.
    EXPECT_EQ(ColorToString(TColor(0xA3A3A3)), "$00A3A3A3");
    // Name lookup ignores case: "clbtnface" still finds clBtnFace.
    EXPECT_EQ(StringToColor("clbtnface"), clBtnFace);
    // 0xA3A3A3 is 163 * 65536 + 163 * 256 + 163 = 10724259.
    EXPECT_EQ(StringToColor("$00A3A3A3"), TColor(10724259));
    // A plain decimal number is read as the colour value itself: 255 is 0x0000FF, which is clRed.
    EXPECT_EQ(StringToColor("255"), clRed);
    EXPECT_THROW(StringToColor("clNoSuchColour"), EConvertError);
    int names = 0;
    // Every name the enumeration hands out must survive name to colour to name to colour
    // unchanged, and there must be more than 40 of them.
    GetColorValues([&](const std::string& n) {
        TColor c = StringToColor(n);
        EXPECT_EQ(StringToColor(ColorToString(c)), c) << n;
        ++names;
    });
    EXPECT_GT(names, 40);
}

TEST_F(GdiTest, BitBltRasterOperations) {
    struct Case {
        DWORD rop;
        TColor expect;
    };
    // Source 0x0F0F0F, destination 0x3C3C3C, brush 0x550055 (pattern).
    const Case cases[] = {
        {SRCCOPY, TColor(0x0F0F0F)},    {SRCPAINT, TColor(0x3F3F3F)},   {SRCAND, TColor(0x0C0C0C)},
        {SRCINVERT, TColor(0x333333)},  {SRCERASE, TColor(0x030303)},   {NOTSRCCOPY, TColor(0xF0F0F0)},
        {NOTSRCERASE, TColor(0xC0C0C0)}, {MERGECOPY, TColor(0x050005)}, {MERGEPAINT, TColor(0xFCFCFC)},
        {PATCOPY, TColor(0x550055)},    {PATINVERT, TColor(0x693C69)},  {DSTINVERT, TColor(0xC3C3C3)},
        {BLACKNESS, clBlack},           {WHITENESS, clWhite},
    };
    TBitmap* src = Bitmap(2, 2, TColor(0x0F0F0F));
    for (const Case& rc : cases) {
        TBitmap* dst = Bitmap(2, 2, TColor(0x3C3C3C));
        // A fresh destination each time, so one operation's result never feeds the next; the
        // canvas brush colour is what the pattern operations read as P.
        dst->GetCanvas()->GetBrush()->SetColor(TColor(0x550055));
        // Only column 0 is written, one pixel wide and two tall; column 1 checks that the transfer
        // does not spill past its width.
        BitBlt(DCOf(dst), 0, 0, 1, 2, DCOf(src), 0, 0, rc.rop);
        EXPECT_EQ(Px(dst, 0, 1), rc.expect) << std::hex << rc.rop;
        EXPECT_EQ(Px(dst, 1, 1), TColor(0x3C3C3C));
    }
}

// Every ternary operation, with a pattern brush whose tile is narrower than the blit, against
// the operation's truth table: bit i of the index says whether a pixel bit whose pattern, source
// and destination bits are i's bits 2, 1 and 0 is set.
TEST_F(GdiTest, EveryTernaryOperationWithAPatternTileFollowsItsTruthTable) {
    const int w = 11, h = 3;
    TBitmap* src = Bitmap(w, h);
    TBitmap* before = Bitmap(w, h);
    // The tile, 3 x 2, as the colours it shows and as the rows CreateBitmap takes (blue, green,
    // red, padded to 2 bytes).
    TColor tile[2][3];
    uint8_t rows[2][10] = {};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // Each tile colour comes from a simple linear formula masked to 24 bits, so
            // neighbouring pixels differ in every byte.
            tile[y][x] = TColor((x * 0x6E2B19 + y * 0x31C4A7) & 0xFFFFFF);
            // TColor holds red in its low byte, so shifting by 16 gives blue, which the row format
            // stores first; 3 pixels take 9 bytes, padded to 10.
            rows[y][x * 3] = uint8_t(tile[y][x] >> 16);
            rows[y][x * 3 + 1] = uint8_t(tile[y][x] >> 8);
            rows[y][x * 3 + 2] = uint8_t(tile[y][x]);
        }
    HBITMAP pattern = CreateBitmap(3, 2, 1, 24, rows);
    HBRUSH brush = CreatePatternBrush(pattern);
    // The bitmap is deleted at once; the test expects the brush to keep the tile on its own.
    DeleteObject(pattern);
    ASSERT_NE(brush, nullptr);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            src->GetCanvas()->SetPixels(x, y, TColor((x * 0x2F1B37 + y * 0x13579B) & 0xFFFFFF));
            before->GetCanvas()->SetPixels(x, y, TColor((x * 0x0B3D61 + y * 0x5A1E93 + 0x123456) & 0xFFFFFF));
        }
    // Builds the expected result from the operation's index alone. Each set bit i adds the pixel
    // bits where P, S and D equal i's bits 2, 1 and 0. For SRCCOPY's index 0xCC, bits 2, 3, 6 and
    // 7 are set, each has bit 1 set, and together they cover every P and D with S = 1, so the
    // result is S.
    auto truth = [](uint8_t idx, uint32_t p, uint32_t s, uint32_t d) {
        uint32_t r = 0;
        for (int i = 0; i < 8; ++i)
            if (idx & (1 << i)) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
        // The complements set the top byte too, so it is masked off before comparing with a 24-bit
        // colour.
        return r & 0xFFFFFF;
    };
    TBitmap* dst = Bitmap(w, h);
    // The device context itself: the canvas would select its own brush again.
    HDC dc = DCOf(dst);
    HDC sdc = DCOf(src), bdc = DCOf(before);
    HGDIOBJ old = SelectObject(dc, brush);
    for (int idx = 0; idx < 256; ++idx) {
        // Each index starts again from the same destination, so no result carries over into the
        // next index.
        BitBlt(dc, 0, 0, w, h, bdc, 0, 0, SRCCOPY);
        // Only the index byte is given, in bits 16 to 23, with the low word zero. The transfer
        // covers columns 1 to 9, so columns 0 and 10 must keep their old colour.
        BitBlt(dc, 1, 0, w - 2, h, sdc, 0, 0, DWORD(idx) << 16);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool inside = x >= 1 && x < w - 1;
                const uint32_t d = uint32_t(Px(before, x, y));
                const uint32_t want =
                    inside ? truth(uint8_t(idx), uint32_t(tile[y % 2][x % 3]), uint32_t(Px(src, x - 1, y)), d) : d;
                // ASSERT, not EXPECT, so one wrong index stops the test instead of flooding it
                // with about eight thousand failures.
                ASSERT_EQ(uint32_t(Px(dst, x, y)), want) << std::hex << "index " << idx << " at " << x << "," << y;
            }
    }
    SelectObject(dc, old);
    DeleteObject(brush);
}

// The operations of the pattern and the destination alone combine whole rows at once: each of
// them through a clip of two rectangles, with the brush origin moved, against its truth table; a
// tile taller than the rows the transfer keeps at once, a tile whose rows repeat (a row made once
// serves the rows like it) and a row wider than the transfer's buffer too.
TEST_F(GdiTest, PatternOperationsThroughAClipFollowTheirTruthTable) {
    struct Case {
        int w, h, tw, th;
        int distinct;  // the tile's rows repeat after this many
    };
    const Case cases[] = {{13, 5, 3, 2, 2}, {7, 45, 2, 40, 40}, {11, 9, 3, 6, 2}, {2800, 2, 3, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << ", tile " << c.tw << " x " << c.th);
        // The tile as colours 0x00RRGGBB and as the rows CreateBitmap takes (padded to 2 bytes).
        std::vector<uint32_t> tile(size_t(c.tw * c.th));
        // Rounds 3 bytes per pixel up to an even count: a 3-wide tile gives 9, padded to 10, while
        // a 2-wide tile gives 6 and stays 6.
        const int tileStride = (c.tw * 3 + 1) / 2 * 2;
        std::vector<uint8_t> tileRows(size_t(tileStride * c.th));
        for (int y = 0; y < c.th; ++y)
            for (int x = 0; x < c.tw; ++x) {
                // y % distinct makes rows repeat. In the 6-row case with distinct 2, rows 0, 2 and
                // 4 are identical, as are rows 1, 3 and 5.
                const uint32_t v = uint32_t(x * 0x6E2B19 + y % c.distinct * 0x31C4A7 + 0x0A0B0C) & 0xFFFFFF;
                tile[size_t(y * c.tw + x)] = v;
                // v is 0x00RRGGBB, so k = 0 stores blue first, then green, then red.
                for (int k = 0; k < 3; ++k) tileRows[size_t(y * tileStride + x * 3 + k)] = uint8_t(v >> (8 * k));
            }
        HBITMAP pattern = CreateBitmap(c.tw, c.th, 1, 24, tileRows.data());
        HBRUSH brush = CreatePatternBrush(pattern);
        DeleteObject(pattern);
        ASSERT_NE(brush, nullptr);
        TBitmap* b = Bitmap(c.w, c.h);
        Pattern(b);
        // A packed copy of the starting pixels, c.w * 3 bytes per row with no padding and blue
        // first, read back by the loops below.
        const std::vector<Byte> before = Pixels(b);
        HDC dc = DCOf(b);
        // The clip is an L-shape. With h = 5, half is 3: rows 0 to 2 allow columns 1 to w - 2, and
        // rows 3 and 4 allow columns 3 to w - 5.
        const int half = (c.h + 1) / 2;
        HRGN clip = CreateRectRgn(1, 0, c.w - 1, half);
        HRGN lower = CreateRectRgn(3, half, c.w - 4, c.h);
        CombineRgn(clip, clip, lower, RGN_OR);
        SelectClipRgn(dc, clip);
        // Moving the brush origin to (1, 2) shifts the tile, so pixel (x, y) takes tile pixel ((x
        // - 1) mod tw, (y - 2) mod th), as computed below.
        SetBrushOrgEx(dc, 1, 2, nullptr);
        HGDIOBJ old = SelectObject(dc, brush);
        for (int idx = 0; idx < 256; ++idx) {
            // An operation ignores the source when its table is the same for S = 0 and S = 1. The
            // S = 1 bits (2, 3, 6, 7) shifted right by 2 land on the S = 0 bits (0, 1, 4, 5, mask
            // 0x33). 0xF0 gives 0x30 on both sides and is kept; 0xCC gives 0x33 against 0 and is
            // skipped, which leaves 16 operations.
            if (((idx >> 2) & 0x33) != (idx & 0x33)) continue;  // uses the source
            for (int y = 0; y < c.h; ++y)
                std::memcpy(b->ScanLine(y), before.data() + size_t(y * c.w * 3), size_t(c.w * 3));
            // The call names the whole bitmap; only the clip limits what changes.
            ASSERT_TRUE(PatBlt(dc, 0, 0, c.w, c.h, DWORD(idx) << 16));
            const std::vector<Byte> after = Pixels(b);
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x) {
                    const size_t at = size_t(y * c.w * 3 + x * 3);
                    const uint32_t d = uint32_t(before[at] | before[at + 1] << 8 | before[at + 2] << 16);
                    const bool inside = y < half ? x >= 1 && x < c.w - 1 : x >= 3 && x < c.w - 4;
                    // Adding th and tw keeps the remainders non-negative. In the 40-row tile, y =
                    // 0 gives (0 - 2 + 40) % 40 = 38.
                    const uint32_t p = tile[size_t((y - 2 + c.th) % c.th * c.tw + (x - 1 + c.tw) % c.tw)];
                    uint32_t want = d;
                    if (inside) {
                        want = 0;
                        for (int i = 0; i < 8; ++i)
                            if (idx & (1 << i)) want |= ((i & 4) ? p : ~p) & ((i & 1) ? d : ~d);
                        want &= 0xFFFFFF;
                    }
                    const uint32_t got = uint32_t(after[at] | after[at + 1] << 8 | after[at + 2] << 16);
                    ASSERT_EQ(got, want) << std::hex << "index " << idx << std::dec << " at " << x << "," << y;
                }
        }
        SelectObject(dc, old);
        // The clip is removed from the context before its regions are deleted.
        SelectClipRgn(dc, nullptr);
        DeleteObject(lower);
        DeleteObject(clip);
        DeleteObject(brush);
    }
}

// A one-to-one transfer whose source rectangle runs past the source bitmap on any side moves only
// the pixels whose source lies inside it, copied straight or combined.
TEST_F(GdiTest, OneToOneTransfersTakeOnlyThePixelsTheSourceHolds) {
    const int sw = 5, sh = 4, w = 9, h = 8;
    TBitmap* src = Bitmap(sw, sh);
    Pattern(src);
    struct Case {
        int sx, sy;
    };
    for (const Case& c : {Case{-2, -1}, Case{3, 2}, Case{-6, 0}, Case{1, 1}})
        for (DWORD rop : {SRCCOPY, SRCINVERT}) {
            SCOPED_TRACE(testing::Message() << "source at " << c.sx << "," << c.sy << " rop " << std::hex << rop);
            TBitmap* dst = Bitmap(w, h);
            Pattern(dst);
            const std::vector<Byte> before = Pixels(dst);
            // The transfer covers destination columns 1 to 7 and rows 2 to 6. Destination (x, y)
            // reads source (x - 1 + sx, y - 2 + sy).
            BitBlt(DCOf(dst), 1, 2, 7, 5, DCOf(src), c.sx, c.sy, rop);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const Byte* b = before.data() + size_t(y * w + x) * 3;
                    // The snapshot stores blue first, so putting byte 0 high gives TColor's
                    // 0x00BBGGRR order, matching what Px returns.
                    const uint32_t d = uint32_t(b[2] | b[1] << 8 | b[0] << 16);
                    const int fx = x - 1 + c.sx, fy = y - 2 + c.sy;
                    // For example, with the source at (-6, 0), fx = x - 7 is inside the source
                    // only at x = 7. With the source at (3, 2), only columns 1 and 2 and rows 2
                    // and 3 take source pixels.
                    const bool moved = x >= 1 && x < 8 && y >= 2 && y < 7 && fx >= 0 && fx < sw && fy >= 0 && fy < sh;
                    uint32_t want = d;
                    // SRCINVERT is S xor D; SRCCOPY is the same with D replaced by zero.
                    if (moved) want = uint32_t(Px(src, fx, fy)) ^ (rop == SRCCOPY ? 0 : d);
                    ASSERT_EQ(uint32_t(Px(dst, x, y)), want) << "at " << x << "," << y;
                }
        }
}

TEST_F(GdiTest, MonochromeAndColourConversionsInBlits) {
    // Colour to a device-dependent monochrome bitmap: white where the source has its
    // background colour.
    TBitmap* colour = Bitmap(3, 1, clRed);
    colour->GetCanvas()->SetPixels(1, 0, clLime);
    TBitmap mask;
    mask.SetMonochrome(true);
    EXPECT_EQ(mask.GetHandleType(), bmDDB);
    mask.SetSize(3, 1);
    HDC cdc = DCOf(colour);
    // The lime pixel matches the background colour and becomes white in the mask, while both red
    // pixels become black.
    SetBkColor(cdc, RGB(0, 255, 0));
    BitBlt(mask.GetCanvas()->GetHandle(), 0, 0, 3, 1, cdc, 0, 0, SRCCOPY);
    EXPECT_EQ(Ink(&mask, clWhite), ".#.\n");
    // Monochrome to colour: clear bits take the text colour, set bits the background colour.
    TBitmap* out = Bitmap(3, 1);
    HDC odc = DCOf(out);
    // Text and background colours of the destination decide how the mask expands: navy for clear
    // bits, yellow for set bits.
    SetTextColor(odc, RGB(0, 0, 128));
    SetBkColor(odc, RGB(255, 255, 0));
    BitBlt(odc, 0, 0, 3, 1, mask.GetCanvas()->GetHandle(), 0, 0, SRCCOPY);
    EXPECT_EQ(Ink(out, clNavy), "#.#\n");
    EXPECT_EQ(Px(out, 1, 0), clYellow);

    // A device-independent 1-bit bitmap keeps its palette: black and white whatever the
    // colours, and colour meets it by the nearest of the two.
    TBitmap dib;
    dib.SetPixelFormat(pf1bit);
    dib.SetSize(3, 1);
    // Red and lime are each nearer black than white, so all three pixels come out black.
    BitBlt(dib.GetCanvas()->GetHandle(), 0, 0, 3, 1, cdc, 0, 0, SRCCOPY);
    EXPECT_EQ(Ink(&dib, clWhite), "...\n");
    dib.GetCanvas()->SetPixels(1, 0, clWhite);
    // A 1-bit device-independent bitmap draws with its own black and white palette, so the navy
    // text colour and yellow background colour set earlier do not apply.
    BitBlt(odc, 0, 0, 3, 1, dib.GetCanvas()->GetHandle(), 0, 0, SRCCOPY);
    EXPECT_EQ(Ink(out, clBlack), "#.#\n");
    EXPECT_EQ(Px(out, 1, 0), clWhite);
}

TEST_F(GdiTest, TransparentBlitThroughAMonochromeMask) {
    // The brush goes where the mask is white, the destination stays elsewhere (ROP $E20746).
    TBitmap mask;
    mask.SetPixelFormat(pf1bit);
    mask.SetSize(4, 1);
    // Bits are read from the most significant end, so 0x60 is 0110 0000.
    static_cast<Byte*>(mask.ScanLine(0))[0] = 0x60;  // pixels 1 and 2 set
    TBitmap* dst = Bitmap(4, 1, clGray);
    HDC dc = DCOf(dst);
    // With black text and a white background, expanding the mask gives all zeros for clear bits
    // and all ones for set bits. The operation (D xor P) and S, xor D, then yields P where S is
    // all ones and D where it is zero.
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(dc, brush);
    BitBlt(dc, 0, 0, 4, 1, mask.GetCanvas()->GetHandle(), 0, 0, ROP_DSPDXAX);
    SelectObject(dc, old);
    DeleteObject(brush);
    EXPECT_EQ(Ink(dst, clRed), ".##.\n");
    EXPECT_EQ(Ink(dst, clGray), "#..#\n");
}

// Either operation may be the copy; past the mask's edges (a mask narrower or offset, a row
// below it) the background operation holds.
TEST_F(GdiTest, MaskBltChoosesTheOperationPerMaskBit) {
    // MAKEROP4 takes the operation for set mask bits first. 0x00AA0029 is the operation whose
    // result is D, so it leaves pixels untouched.
    const DWORD copySet = MAKEROP4(SRCCOPY, 0x00AA0029), copyUnset = MAKEROP4(0x00AA0029, SRCCOPY);
    struct Case {
        DWORD Rop4;
        int MaskWidth, XMask, YMask;
        const char* Copied;
    } cases[] = {
        {copySet, 3, 0, 0, "#.#\n"},   {copyUnset, 3, 0, 0, ".#.\n"}, {copySet, 2, 0, 0, "#..\n"},
        {copyUnset, 2, 0, 0, ".##\n"}, {copySet, 3, 1, 0, ".#.\n"},   {copyUnset, 3, 1, 0, "#.#\n"},
        {copySet, 3, 0, 1, "...\n"},   {copyUnset, 3, 0, 1, "###\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.MaskWidth) + " " + std::to_string(c.XMask) + " " + std::to_string(c.YMask));
        TBitmap* src = Bitmap(3, 1, clBlue);
        TBitmap* dst = Bitmap(3, 1, clYellow);
        // 0xA0 is 1010 0000. With MaskWidth 2, only pixels 0 and 1 have mask bits; pixel 2 lies
        // past the mask and takes the background operation. XMask 1 reads bits 1 and 2 and then
        // runs past the edge. YMask 1 starts below the single mask row.
        const BYTE bits[2] = {0xA0, 0};  // pixels 0 and 2 set
        HBITMAP mask = CreateBitmap(c.MaskWidth, 1, 1, 1, bits);
        MaskBlt(DCOf(dst), 0, 0, 3, 1, DCOf(src), 0, 0, mask, c.XMask, c.YMask, c.Rop4);
        DeleteObject(mask);
        EXPECT_EQ(Ink(dst, clBlue), c.Copied);
    }
}

TEST_F(GdiTest, StretchBltSamplesNearestAndMirrors) {
    TBitmap* src = Bitmap(2, 2);
    src->GetCanvas()->SetPixels(0, 0, clRed);
    src->GetCanvas()->SetPixels(1, 1, clBlue);
    TBitmap* dst = Bitmap(4, 4);
    SetStretchBltMode(DCOf(dst), COLORONCOLOR);
    // Growing 2 by 2 to 4 by 4 with COLORONCOLOR repeats each source pixel as a 2 by 2 block.
    StretchBlt(DCOf(dst), 0, 0, 4, 4, DCOf(src), 0, 0, 2, 2, SRCCOPY);
    EXPECT_EQ(Ink(dst, clRed), "##..\n##..\n....\n....\n");
    EXPECT_EQ(Ink(dst, clBlue), "....\n....\n..##\n..##\n");
    // A negative width starting at x = 4 runs leftward, so source column 0 lands on destination
    // columns 2 and 3.
    StretchBlt(DCOf(dst), 4, 0, -4, 4, DCOf(src), 0, 0, 2, 2, SRCCOPY);  // mirrored left to right
    EXPECT_EQ(Ink(dst, clRed), "..##\n..##\n....\n....\n");
    // Shrinking picks one pixel per destination pixel.
    TBitmap* small = Bitmap(1, 1);
    StretchBlt(DCOf(small), 0, 0, 1, 1, DCOf(dst), 0, 0, 4, 4, SRCCOPY);
    // Shrinking 4 by 4 to 1 by 1 must return one destination pixel unchanged, not a blend of
    // several.
    EXPECT_EQ(Px(small, 0, 0), Px(dst, 2, 2));
}

TEST_F(GdiTest, HalftoneStretchAverages) {
    TBitmap* src = Bitmap(2, 1, clBlack);
    src->GetCanvas()->SetPixels(1, 0, clWhite);
    TBitmap* dst = Bitmap(1, 1);
    SetStretchBltMode(DCOf(dst), HALFTONE);
    StretchBlt(DCOf(dst), 0, 0, 1, 1, DCOf(src), 0, 0, 2, 1, SRCCOPY);
    const TColor c = Px(dst, 0, 0);
    // One black and one white pixel averaged into one pixel give about 128 in the red byte; a
    // margin of 2 allows for rounding.
    EXPECT_NEAR(c & 0xFF, 128, 2);
}

TEST_F(GdiTest, CanvasDrawStretchDrawAndCopyRect) {
    TBitmap* src = Bitmap(2, 2, clLime);
    src->GetCanvas()->SetPixels(1, 1, clRed);
    TBitmap* dst = Bitmap(6, 4);
    // Draw copies at the source's own size: lime lands at (1, 1), (2, 1) and (1, 2), while the red
    // pixel at (2, 2) is not lime.
    dst->GetCanvas()->Draw(1, 1, src);
    EXPECT_EQ(Ink(dst, clLime), "......\n.##...\n.#....\n......\n");
    // The 4 by 4 target doubles each source pixel, so the red source pixel (1, 1) fills columns 4
    // and 5 in rows 2 and 3.
    dst->GetCanvas()->StretchDraw(Rect(2, 0, 6, 4), src);
    EXPECT_EQ(Ink(dst, clRed), "......\n......\n....##\n....##\n");
    // The copy mode set here is what CopyRect uses to combine source and destination.
    dst->GetCanvas()->SetCopyMode(cmSrcInvert);
    dst->GetCanvas()->CopyRect(Rect(0, 0, 2, 2), src->GetCanvas(), Rect(0, 0, 2, 2));
    EXPECT_EQ(Px(dst, 0, 0), TColor(0xFF00FF));  // white xor lime
}

TEST_F(GdiTest, BrushCopyReplacesTheColourByTheBrush) {
    TBitmap* src = Bitmap(3, 1, clFuchsia);
    src->GetCanvas()->SetPixels(1, 0, clBlack);
    TBitmap* dst = Bitmap(3, 1);
    dst->GetCanvas()->GetBrush()->SetColor(clAqua);
    // Source pixels of clFuchsia take the brush colour; every other pixel is copied as it is.
    dst->GetCanvas()->BrushCopy(Rect(0, 0, 3, 1), src, Rect(0, 0, 3, 1), clFuchsia);
    EXPECT_EQ(Ink(dst, clAqua), "#.#\n");
    EXPECT_EQ(Px(dst, 1, 0), clBlack);
}

TEST_F(GdiTest, PatBltAndInvertRect) {
    TBitmap* b = Bitmap(4, 2, TColor(0x202020));
    HDC dc = DCOf(b);
    TRect r(0, 0, 2, 2);
    // Inverting flips every bit: 0x202020 becomes 0xDFDFDF.
    InvertRect(dc, &r);
    EXPECT_EQ(Px(b, 0, 0), TColor(0xDFDFDF));
    PatBlt(dc, 2, 0, 2, 1, BLACKNESS);
    PatBlt(dc, 2, 1, 2, 1, WHITENESS);
    EXPECT_EQ(Ink(b, clBlack), "..##\n....\n");
    EXPECT_EQ(Ink(b, clWhite), "....\n..##\n");
    EXPECT_FALSE(PatBlt(dc, 0, 0, 1, 1, SRCCOPY));  // needs a source
}

// A packed DIB: header, optional palette, rows.
std::vector<uint8_t> Dib(int w, int h, int bpp, const std::vector<uint32_t>& palette,
                         const std::vector<uint8_t>& rows) {
    // BITMAPINFOHEADER is 40 bytes; palette entries follow it, then the pixel rows exactly as
    // given. Rows must already be padded to 4 bytes.
    std::vector<uint8_t> v(sizeof(BITMAPINFOHEADER));
    auto* hdr = reinterpret_cast<BITMAPINFOHEADER*>(v.data());
    *hdr = BITMAPINFOHEADER{40, w, h, 1, WORD(bpp), BI_RGB, 0, 0, 0, DWORD(palette.size()), 0};
    for (uint32_t c : palette) {
        // RGBQUAD stores blue, green, red, then a zero, so palette values are given as 0x00RRGGBB.
        const RGBQUAD q{BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0};
        const auto* p = reinterpret_cast<const uint8_t*>(&q);
        v.insert(v.end(), p, p + 4);
    }
    v.insert(v.end(), rows.begin(), rows.end());
    return v;
}

TEST_F(GdiTest, DrawDibStretchesTheSourceRectangleNearest) {
    // A bottom-up 3 x 2 24-bit picture: top row red, green, blue; bottom row all white.
    const std::vector<uint8_t> rows = {
        255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0,  // bottom row (stored first), padded
        0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0,              // top row
    };
    // With 3 pixels of 3 bytes each, rows take 9 bytes and are padded to 12. The top row, read
    // blue, green, red, is red, green, blue.
    const auto dib = Dib(3, 2, 24, {}, rows);
    const auto* hdr = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
    TBitmap* dst = Bitmap(4, 2, clBlack);
    HDRAWDIB hdd = DrawDibOpen();
    // Source (1, 0)-(3, 1): green, blue of the top row, drawn twice as wide and twice as tall.
    EXPECT_TRUE(DrawDibDraw(hdd, DCOf(dst), 0, 0, 4, 2, hdr, dib.data() + 40, 1, 0, 2, 1, 0));
    EXPECT_EQ(Ink(dst, clLime), "##..\n##..\n");
    EXPECT_EQ(Ink(dst, clBlue), "..##\n..##\n");
    DrawDibClose(hdd);
}

TEST_F(GdiTest, DrawDibOneBitUsesThePalette) {
    // 0xF0 sets the first four pixels to palette index 1, which is white; the row is padded to 4
    // bytes.
    const auto dib = Dib(8, 1, 1, {0x000000, 0xFFFFFF}, {0xF0, 0, 0, 0});
    const auto* hdr = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
    TBitmap* dst = Bitmap(8, 1, clRed);
    HDRAWDIB hdd = DrawDibOpen();
    // Null bits and a size of -1: the test expects the pixels to be found after the header and
    // palette, and drawn at the source's own 8 by 1 size.
    DrawDibDraw(hdd, DCOf(dst), 0, 0, -1, -1, hdr, nullptr, 0, 0, 8, 1, 0);
    DrawDibClose(hdd);
    EXPECT_EQ(Ink(dst, clWhite), "####....\n");
}

TEST_F(GdiTest, StretchDIBitsCountsSourceRowsFromTheBottom) {
    // Bottom-up, 1 x 3: rows from the bottom: red, lime, blue.
    const std::vector<uint8_t> rows = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
    const auto dib = Dib(1, 3, 24, {}, rows);
    TBitmap* dst = Bitmap(1, 1);
    StretchDIBits(DCOf(dst), 0, 0, 1, 1, 0, 1, 1, 1, dib.data() + 40, reinterpret_cast<const BITMAPINFO*>(dib.data()),
                  DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(Px(dst, 0, 0), clLime);
    // 8 bits through the palette.
    const auto d8 = Dib(2, 1, 8, {0x112233, 0x445566}, {1, 0, 0, 0});
    TBitmap* d2 = Bitmap(2, 1);
    // Null bits again: the rows are expected right after the header and the two palette entries.
    StretchDIBits(DCOf(d2), 0, 0, 2, 1, 0, 0, 2, 1, nullptr, reinterpret_cast<const BITMAPINFO*>(d8.data()),
                  DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(Px(d2, 0, 0), TColor(0x665544));
    EXPECT_EQ(Px(d2, 1, 0), TColor(0x332211));
}

TEST_F(GdiTest, DrawEdgeRaisedAndSunkenRings) {
    TBitmap* b = Bitmap(6, 5);
    HDC dc = DCOf(b);
    TRect r(0, 0, 6, 5);
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
    // BF_ADJUST shrinks the rectangle by the two rings on every side: 6 by 5 becomes (2, 2) to (4,
    // 3).
    EXPECT_EQ(r, Rect(2, 2, 4, 3));
    // Outer ring: light top and left, dark shadow bottom and right (which own the corners).
    EXPECT_EQ(Ink(b, clBlack), ".....#\n.....#\n.....#\n.....#\n######\n");
    EXPECT_EQ(Ink(b, clWhite), "......\n.###..\n.#....\n......\n......\n");
    EXPECT_EQ(Ink(b, clGray), "......\n....#.\n....#.\n.####.\n......\n");
    EXPECT_EQ(Px(b, 2, 2), clSilver);  // middle: button face

    TBitmap* s = Bitmap(4, 4, clRed);
    TRect q(0, 0, 4, 4);
    // Only the top and left sides are drawn, in the shadow grey of a sunken outer ring.
    DrawEdge(DCOf(s), &q, BDR_SUNKENOUTER, BF_TOPLEFT);
    EXPECT_EQ(Ink(s, clGray), "####\n#...\n#...\n#...\n");
    EXPECT_EQ(q, Rect(0, 0, 4, 4));  // no BF_ADJUST
}

TEST_F(GdiTest, FrameControlsDrawTheirStates) {
    TBitmap* b = Bitmap(13, 13, clRed);
    TRect r(0, 0, 13, 13);
    // A 13 by 13 check box drawn over red, so every pixel it leaves alone would still show red.
    DrawFrameControl(DCOf(b), &r, DFC_BUTTON, DFCS_BUTTONCHECK);
    EXPECT_EQ(Px(b, 6, 6), clWhite);  // empty box: window colour
    EXPECT_EQ(Px(b, 0, 0), clGray);   // sunken edge
    DrawFrameControl(DCOf(b), &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
    int ink = 0;
    // Counts black pixels in the inner 9 by 9 area; more than 10 means a mark was drawn.
    for (int y = 2; y < 11; ++y)
        for (int x = 2; x < 11; ++x) ink += Px(b, x, y) == clBlack;
    EXPECT_GT(ink, 10);  // the check mark
    // An inactive box fills with the button face colour instead of the window colour.
    DrawFrameControl(DCOf(b), &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_INACTIVE);
    EXPECT_EQ(Px(b, 6, 6), clSilver);

    TBitmap* arrow = Bitmap(16, 16, clRed);
    TRect a(0, 0, 16, 16);
    DrawFrameControl(DCOf(arrow), &a, DFC_SCROLL, DFCS_SCROLLDOWN);
    int rows[16] = {};
    for (int y = 0; y < 16; ++y)
        for (int x = 2; x < 14; ++x) rows[y] += Px(arrow, x, y) == clBlack;
    // A down arrow: rows of 7, 5, 3, 1 pixels.
    std::vector<int> widths;
    for (int y = 2; y < 14; ++y)
        if (rows[y]) widths.push_back(rows[y]);
    EXPECT_EQ(widths, (std::vector<int>{7, 5, 3, 1}));
    TRect adj(0, 0, 16, 16);
    // DFCS_ADJUSTRECT shrinks the rectangle by the 2-pixel button edge on every side.
    DrawFrameControl(DCOf(arrow), &adj, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT);
    EXPECT_EQ(adj, Rect(2, 2, 14, 14));
}

TEST_F(GdiTest, LineDDAWalksTheLinePointsWithoutTheEnd) {
    std::vector<TPoint> pts;
    // From (0, 0) to (3, 1) the walk gives 3 points, one per step along x, and leaves out the end
    // point.
    LineDDA(0, 0, 3, 1, [&](int x, int y) { pts.push_back(Point(x, y)); });
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_EQ(pts.front(), Point(0, 0));
    EXPECT_EQ(pts.back().X, 2);
    // The same points LineTo draws.
    TBitmap* b = Bitmap(8, 5);
    b->GetCanvas()->MoveTo(1, 4);
    b->GetCanvas()->LineTo(7, 0);
    // 5 rows of 9 characters: 8 pixels plus a newline.
    std::string expect(std::string(5 * 9, '.'));
    for (int y = 0; y < 5; ++y) expect[size_t(y * 9 + 8)] = '\n';
    // Marks every point LineDDA walks; LineTo must colour exactly these pixels.
    LineDDA(1, 4, 7, 0, [&](int x, int y) { expect[size_t(y * 9 + x)] = '#'; });
    EXPECT_EQ(Ink(b, clBlack), expect);
}

TEST_F(GdiTest, StraightLinesCoverThePixelsOfTheirWalk) {
    // Segments across and down in both directions, one of no length, and a slanted one, some cut
    // by the clip rectangle: the pixels LineDDA walks inside it, each segment's end left out.
    const std::vector<std::pair<TPoint, TPoint>> segments = {
        {Point(0, 0), Point(9, 0)}, {Point(0, 6), Point(7, 6)}, {Point(9, 1), Point(2, 1)}, {Point(1, 7), Point(1, 2)},
        {Point(3, 2), Point(3, 9)}, {Point(5, 5), Point(5, 5)}, {Point(4, 4), Point(8, 6)},
    };
    for (bool slanted : {false, true}) {
        TBitmap* b = Bitmap(10, 8);
        HDC dc = DCOf(b);
        // The clip allows columns 0 to 8 and rows 1 to 7; right and bottom are exclusive, which
        // the check below repeats.
        IntersectClipRect(dc, 0, 1, 9, 8);
        std::vector<TPoint> points;
        std::vector<DWORD> counts;
        // 8 rows of 11 characters: 10 pixels plus a newline.
        std::string expect(size_t(8 * 11), '.');
        for (int y = 0; y < 8; ++y) expect[size_t(y * 11 + 10)] = '\n';
        for (const auto& [from, to] : segments) {
            // The first pass keeps only horizontal, vertical and zero-length segments; the second
            // adds the slanted one.
            if (!slanted && from.X != to.X && from.Y != to.Y) continue;
            // Each segment becomes its own two-point polyline, so the segments are not joined to
            // one another.
            points.insert(points.end(), {from, to});
            counts.push_back(2);
            LineDDA(from.X, from.Y, to.X, to.Y, [&](int x, int y) {
                // The zero-length segment walks no points and so expects nothing drawn.
                if (x < 9 && y >= 1 && y < 8) expect[size_t(y * 11 + x)] = '#';
            });
        }
        PolyPolyline(dc, points.data(), counts.data(), int(counts.size()));
        EXPECT_EQ(Ink(b, clBlack), expect) << (slanted ? "with a slanted segment" : "straight only");
    }
}

TEST_F(GdiTest, RectangleHelpers) {
    TRect a(0, 0, 10, 10), b(5, 5, 15, 15), r;
    EXPECT_TRUE(IntersectRect(&r, &a, &b));
    EXPECT_EQ(r, Rect(5, 5, 10, 10));
    // Rectangles that do not overlap give false and leave r empty.
    EXPECT_FALSE(IntersectRect(&r, &a, &static_cast<const TRect&>(Rect(20, 20, 30, 30))));
    EXPECT_TRUE(IsRectEmpty(&r));
    UnionRect(&r, &a, &b);
    EXPECT_EQ(r, Rect(0, 0, 15, 15));
    EXPECT_TRUE(PtInRect(&a, Point(9, 9)));
    // The right edge is exclusive, so x = 10 is outside a rectangle that runs from 0 to 10.
    EXPECT_FALSE(PtInRect(&a, Point(10, 9)));
    // A negative dx shrinks both sides: 0 to 10 becomes 2 to 8, while dy = 1 grows 0 to 10 into -1
    // to 11.
    InflateRect(&a, -2, 1);
    EXPECT_EQ(a, Rect(2, -1, 8, 11));
    TRect s;
    const TRect full(0, 0, 10, 10), left(0, 0, 4, 10);
    SubtractRect(&s, &full, &left);
    // The left rectangle covers the full height, so what remains is a single rectangle.
    EXPECT_EQ(s, Rect(4, 0, 10, 10));
}

TEST_F(GdiTest, ObjectsReportTheirAttributes) {
    HPEN p = CreatePen(PS_DASH, 3, RGB(1, 2, 3));
    LOGPEN lp;
    // GetObject returns the number of bytes it wrote, here a whole LOGPEN.
    EXPECT_EQ(GetObject(p, sizeof lp, &lp), int(sizeof lp));
    EXPECT_EQ(lp.lopnStyle, UINT(PS_DASH));
    EXPECT_EQ(lp.lopnWidth.X, 3);
    EXPECT_EQ(GetObjectType(p), OBJ_PEN);
    EXPECT_TRUE(DeleteObject(p));
    HBITMAP bm = CreateBitmap(9, 4, 1, 1, nullptr);
    BITMAP info;
    GetObject(bm, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 9);
    EXPECT_EQ(info.bmBitsPixel, 1);
    // 9 one-bit pixels need 2 bytes; the row is padded to 4.
    EXPECT_EQ(info.bmWidthBytes, 4);
    DeleteObject(bm);
    // Deleting a stock object reports success, but the object stays valid.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));  // stock objects stay
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), OBJ_PEN);
}

TEST_F(GdiTest, DeletingASelectedObjectKeepsItUsable) {
    TBitmap* b = Bitmap(2, 1);
    HDC dc = DCOf(b);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(dc, red);
    // The brush is deleted while it is still selected; the following PatBlt must still paint with
    // it.
    DeleteObject(red);
    PatBlt(dc, 0, 0, 1, 1, PATCOPY);
    SelectObject(dc, old);
    EXPECT_EQ(Px(b, 0, 0), clRed);
}

TEST_F(GdiTest, AnObjectDeletedWhileHeldIsNeverHandedOut) {
    struct Case {
        int type;
        HGDIOBJ (*make)();
    };
    const Case cases[] = {
        {OBJ_PEN, [] { return HGDIOBJ(CreatePen(PS_SOLID, 2, RGB(255, 0, 0))); }},
        {OBJ_BRUSH, [] { return HGDIOBJ(CreateSolidBrush(RGB(255, 0, 0))); }},
        {OBJ_FONT,
         [] { return HGDIOBJ(CreateFont(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial")); }},
        {OBJ_BITMAP, [] { return HGDIOBJ(CreateBitmap(4, 4, 1, 24, nullptr)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // A new memory context; initial is whatever object of the given type it starts with.
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ initial = GetCurrentObject(dc, c.type);
        HGDIOBJ obj = c.make();
        SelectObject(dc, obj);
        SaveDC(dc);
        // For pens, brushes and fonts the object is held both by the selection and by the saved
        // state.
        EXPECT_TRUE(DeleteObject(obj));  // selected and saved (bitmaps: selected only)
        // The context may drop it at any time, so it answers with its first object instead.
        EXPECT_EQ(GetCurrentObject(dc, c.type), initial);
        // The deleted handle can no longer be selected; the call fails with null.
        EXPECT_EQ(SelectObject(dc, obj), nullptr);
        // Selecting the initial object returns what the context now reports as current, which is
        // the initial object.
        EXPECT_EQ(SelectObject(dc, initial), initial);
        // Restoring the saved state must not bring the deleted object back; the context still
        // reports its initial object.
        ASSERT_TRUE(RestoreDC(dc, -1));  // pens, brushes and fonts: selected again
        EXPECT_EQ(GetCurrentObject(dc, c.type), initial);
        // Swapping the initial object in and back out gives the initial object both ways.
        HGDIOBJ old = SelectObject(dc, initial);
        EXPECT_EQ(old, initial);
        EXPECT_EQ(SelectObject(dc, old), initial);
        DeleteDC(dc);
    }
}

}  // namespace

namespace {

class GdiExtrasTest : public lumora_test::GraphicsTest {};

TEST_F(GdiExtrasTest, CaptionBarsFillWithTheCaptionColoursAndGradient) {
    TBitmap* b = Bitmap(40, 10);
    HDC dc = b->GetCanvas()->GetHandle();
    TRect r(0, 0, 40, 10);
    // An active caption with a gradient runs from clActiveCaption at the left edge to
    // clGradientActiveCaption at the right; the title is empty.
    DrawCaptionBar(dc, &r, "", DC_ACTIVE | DC_GRADIENT);
    EXPECT_EQ(Px(b, 0, 5), TColor(ColorToRGB(clActiveCaption)));
    EXPECT_EQ(Px(b, 39, 5), TColor(ColorToRGB(clGradientActiveCaption)));
    // Without DC_ACTIVE the bar uses the inactive caption colour, and with DC_TEXT the title
    // changes more than 5 pixels.
    DrawCaptionBar(dc, &r, "Title", DC_TEXT);
    EXPECT_EQ(Px(b, 39, 0), TColor(ColorToRGB(clInactiveCaption)));
    int text = 0;
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 10; ++y) text += Px(b, x, y) != TColor(ColorToRGB(clInactiveCaption));
    EXPECT_GT(text, 5);
}

TEST_F(GdiExtrasTest, PalettesKeepTheirEntries) {
    // LOGPALETTE already holds one entry, so the buffer adds room for just one more.
    std::vector<uint8_t> buf(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 2;
    lp->palPalEntry[0] = {1, 2, 3, 0};
    // The second entry is written through a PALETTEENTRY pointer, since the struct declares only
    // one array element.
    reinterpret_cast<PALETTEENTRY*>(lp->palPalEntry)[1] = {4, 5, 6, 0};
    HPALETTE pal = CreatePalette(lp);
    PALETTEENTRY e[2];
    // PALETTEENTRY is red, green, blue, flags, so entry 1 has blue 6.
    EXPECT_EQ(GetPaletteEntries(pal, 0, 2, e), 2u);
    EXPECT_EQ(e[1].peBlue, 6);
    TBitmap* b = Bitmap(1, 1);
    HDC dc = b->GetCanvas()->GetHandle();
    // Selecting a palette returns the context's previous one, itself a palette object, which is
    // put back before the palette is deleted.
    HPALETTE old = SelectPalette(dc, pal, false);
    EXPECT_EQ(GetObjectType(old), OBJ_PAL);
    // Realizing this palette reports no entries mapped.
    EXPECT_EQ(RealizePalette(dc), 0u);
    SelectPalette(dc, old, false);
    DeleteObject(pal);
}

TEST_F(GdiExtrasTest, OneBitPicturesDrawBlackAndWhiteOnAnyCanvas) {
    TBitmap mono;
    mono.SetPixelFormat(pf1bit);
    mono.SetSize(2, 1);
    static_cast<Byte*>(mono.ScanLine(0))[0] = 0x80;  // pixel 0 white, pixel 1 black
    TBitmap* dst = Bitmap(2, 1, clBtnFace);
    // A red font colour is set so that the check below proves the 1-bit picture ignores the canvas
    // colours.
    dst->GetCanvas()->GetFont()->SetColor(clRed);
    dst->GetCanvas()->Draw(0, 0, &mono);
    EXPECT_EQ(Px(dst, 0, 0), clWhite);
    EXPECT_EQ(Px(dst, 1, 0), clBlack);
}

}  // namespace
