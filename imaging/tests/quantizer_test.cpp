/*
 * Tests for the colour quantizer and the palette helpers around it. Each test builds a 24-bit
 * picture with Make24 from a per-pixel lambda and fills the caller's palette with kMarker, so any
 * entry the code under test leaves unwritten still compares equal to it. The Distance, WorstError
 * and MeanError helpers measure how far each pixel lies from the palette entry that RGBToIndex
 * picks for it. The tests cover the box path (256 entries or fewer in these tests), the NeuQuant
 * path (300 and 65536 entries), QuantizeBitmap, TryConvertTo1Bit, NearestPaletteIndex,
 * SwapPaletteRB and ConvertRowDepth.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "image_fixture.h"
#include "imaging/quantizer.h"

namespace {

// Sum of the absolute channel differences, from 0 to 765; for example, (200,13,77) against
// (250,250,250) gives 50 + 237 + 173 = 460.
Integer Distance(const TImgRGB& a, const TImgRGB& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// The largest distance between a pixel and the palette colour the quantizer gives it.
Integer WorstError(TBitmap* b, const TImgQuantizer& q, const std::vector<TImgRGB>& palette) {
    Integer worst = 0;
    for (Integer y = 0; y < b->GetHeight(); ++y)
        for (Integer x = 0; x < b->GetWidth(); ++x) {
            const Integer i = q.RGBToIndex(ImgPackRGB(Px(b, x, y)));
            EXPECT_GE(i, 0);
            EXPECT_LT(i, q.GetColorCount());
            // Returns early so an out-of-range index never reads the palette; 1000 is above the
            // largest possible Distance of 765, so any bound a caller checks fails too.
            if (i < 0 || i >= q.GetColorCount()) return 1000;
            worst = std::max(worst, Distance(Px(b, x, y), palette[size_t(i)]));
        }
    return worst;
}

// Average Distance per pixel, taken over every pixel of the bitmap.
double MeanError(TBitmap* b, const TImgQuantizer& q, const std::vector<TImgRGB>& palette) {
    double sum = 0;
    for (Integer y = 0; y < b->GetHeight(); ++y)
        for (Integer x = 0; x < b->GetWidth(); ++x)
            sum += Distance(Px(b, x, y), palette[size_t(q.RGBToIndex(ImgPackRGB(Px(b, x, y))))]);
    return sum / (b->GetWidth() * b->GetHeight());
}

// Fill value for palettes; an entry that still equals it afterwards was not written.
const TImgRGB kMarker = ImgRGB(1, 2, 3);

TEST(QuantizerBoxes, OneColourGivesOneEntryAndIndexZero) {
    // A 7 x 5 picture of one colour with room for 256 entries: the box path is taken and only one
    // entry is used.
    Bmp b = Make24(7, 5, [](Integer, Integer) { return ImgRGB(200, 13, 77); });
    std::vector<TImgRGB> palette(256, kMarker);
    TImgQuantizer q(b.get(), palette.data(), 256);
    EXPECT_FALSE(q.GetUsesNeuQuant());
    EXPECT_EQ(q.GetColorCount(), 1);
    EXPECT_EQ(palette[0], ImgRGB(200, 13, 77));  // the pixels' own colour, not their bins' lower end
    EXPECT_EQ(palette[1], kMarker);
    EXPECT_EQ(q.RGBToIndex(ImgPackRGB(ImgRGB(200, 13, 77))), 0);
    // With one entry, every colour, even white, maps to index 0.
    EXPECT_EQ(q.RGBToIndex(0xFFFFFF), 0);
}

TEST(QuantizerBoxes, SeparateColoursEachGetTheirOwnBox) {
    // Eight corners of the cube in vertical stripes of different widths.
    const TImgRGB corners[8] = {ImgRGB(0, 0, 0),     ImgRGB(255, 0, 0),   ImgRGB(0, 255, 0),
                                ImgRGB(0, 0, 255),   ImgRGB(255, 255, 0), ImgRGB(255, 0, 255),
                                ImgRGB(0, 255, 255), ImgRGB(255, 255, 255)};
    // x / 4 gives stripes 4 wide for x = 0..31; x = 32..35 gives 8, which is clamped to 7, so the
    // white stripe is 8 wide.
    Bmp b = Make24(36, 4, [&](Integer x, Integer) { return corners[std::min<Integer>(x / 4, 7)]; });
    std::vector<TImgRGB> palette(16, kMarker);
    TImgQuantizer q(b.get(), palette.data(), 16);
    EXPECT_EQ(q.GetColorCount(), 8);
    // Only the first GetColorCount entries are written.
    EXPECT_EQ(palette[8], kMarker);  // the caller's tail is left alone
    std::set<Integer> used;
    for (const TImgRGB& c : corners) {
        const Integer i = q.RGBToIndex(ImgPackRGB(c));
        used.insert(i);
        EXPECT_EQ(palette[size_t(i)], c);  // white stays white
    }
    // Eight distinct indices show that no two corners share a box.
    EXPECT_EQ(used.size(), 8u);
}

TEST(QuantizerBoxes, NeverMoreBoxesThanAskedAndErrorShrinksWithMore) {
    // A 64 x 64 gradient whose channels stay within 0..252, so each Byte cast keeps its value.
    Bmp b = Make24(64, 64, [](Integer x, Integer y) { return ImgRGB(Byte(x * 4), Byte(y * 4), Byte((x + y) * 2)); });
    double previous = 1000;
    for (Integer n : {2, 16, 64, 256}) {
        SCOPED_TRACE(n);
        // The palette has one slot more than asked, so a write past n would show up at palette[n].
        std::vector<TImgRGB> palette(size_t(n) + 1, kMarker);
        TImgQuantizer q(b.get(), palette.data(), n);
        EXPECT_LE(q.GetColorCount(), n);
        // At least half the asked count must be used.
        EXPECT_GE(q.GetColorCount(), n / 2);
        EXPECT_EQ(palette[size_t(n)], kMarker);
        const double mean = MeanError(b.get(), q, palette);
        // The mean error must fall strictly as n grows; previous starts at 1000, above any
        // possible mean.
        EXPECT_LT(mean, previous);
        previous = mean;
    }
    // Bins are 8 wide; taking the pixels' mean beats the bins' lower end (about 13.9 here).
    EXPECT_LE(previous, 12.5);
}

// A picture of no more colours than the palette holds keeps every one of them, also those that
// share a cell of the 5-bit cube (white and 250 grey, black and 5 grey), which boxes would merge;
// one colour more and the boxes merge them.
TEST(QuantizerBoxes, APictureWithinThePaletteKeepsItsColours) {
    const TImgRGB colours[] = {ImgRGB(255, 255, 255), ImgRGB(250, 250, 250), ImgRGB(0, 0, 0), ImgRGB(5, 5, 5),
                               ImgRGB(200, 13, 77)};
    for (const Integer n : {5, 16, 256}) {
        SCOPED_TRACE(n);
        // (x + y) % 5 cycles through all five colours across the 10 x 3 picture.
        Bmp b = Make24(10, 3, [&](Integer x, Integer y) { return colours[size_t((x + y) % 5)]; });
        std::vector<TImgRGB> palette(size_t(n), kMarker);
        TImgQuantizer q(b.get(), palette.data(), n);
        // ASSERT stops here if the count is wrong, since the following checks depend on exactly
        // five entries.
        ASSERT_EQ(q.GetColorCount(), 5);
        EXPECT_EQ(WorstError(b.get(), q, palette), 0);
        // A colour the picture does not hold maps to the nearest entry.
        EXPECT_EQ(palette[size_t(q.RGBToIndex(ImgPackRGB(ImgRGB(252, 251, 249))))], ImgRGB(250, 250, 250));
    }
    Bmp b = Make24(10, 3, [&](Integer x, Integer y) { return colours[size_t((x + y) % 5)]; });
    std::vector<TImgRGB> palette(4, kMarker);
    // With four entries, at least two of the five colours must share one, so the worst error
    // cannot be 0.
    TImgQuantizer q(b.get(), palette.data(), 4);
    EXPECT_LE(q.GetColorCount(), 4);
    EXPECT_GT(WorstError(b.get(), q, palette), 0);
}

TEST(QuantizerNeuQuant, LearnsFromATinyImage) {
    // 5 x 5 pixels: fewer than 100 samples, so the learning steps shrink after every sample.
    Bmp b = Make24(5, 5, [](Integer x, Integer y) { return (x + y) % 2 ? ImgRGB(250, 20, 20) : ImgRGB(10, 10, 240); });
    std::vector<TImgRGB> palette(300, kMarker);
    TImgQuantizer q(b.get(), palette.data(), 300);
    EXPECT_TRUE(q.GetUsesNeuQuant());
    EXPECT_EQ(q.GetColorCount(), 300);
    // Every entry is filled, and each of the two colours must lie within 12 of its chosen entry.
    EXPECT_LE(WorstError(b.get(), q, palette), 12);
}

TEST(QuantizerNeuQuant, SamplingFactorFromQualityOrImageSize) {
    Bmp small = Make24(40, 40, [](Integer x, Integer y) { return ImgRGB(Byte(x), Byte(y), 0); });
    Bmp large = Make24(400, 400, [](Integer x, Integer y) { return ImgRGB(Byte(x), Byte(y), 0); });
    // Unfilled, since only GetSampleFactor is checked.
    std::vector<TImgRGB> palette(257);
    struct Case {
        TBitmap* bitmap;
        Integer quality, factor;
    } cases[] = {{small.get(), -1, 1},  // under 2000 pixels
                 {large.get(), -1, 16},  // Round(158000 * 13 / 148000 + 2)
                 {small.get(), 100, 1},  {small.get(), 0, 30}, {small.get(), 50, 15},
                 {small.get(), 500, 1},  {small.get(), -50, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        EXPECT_EQ(TImgNeuQuant(c.bitmap, palette.data(), 257, c.quality).GetSampleFactor(), c.factor);
    }
}

TEST(QuantizerNeuQuant, NeighbourhoodWeightsStayExactForLargeRadii) {
    // 65,536 neurons start with a radius of 8192: rad * rad * 256 is far beyond 32 bits.
    std::vector<Int64> w(8192, -7);
    TImgNeuQuant::RadPowers(1024, 8192, w);
    EXPECT_EQ(w[0], 1024 * 256);
    // Worked: (8192² - 4096²) * 256 / 8192² = 0.75 * 256 = 192, so w[4096] = 1024 * 192 = 196608.
    EXPECT_EQ(w[4096], 1024 * ((Int64(8192) * 8192 - Int64(4096) * 4096) * 256 / (Int64(8192) * 8192)));
    for (size_t i = 1; i < w.size(); ++i) {
        ASSERT_GE(w[i], 0) << i;
        // The weights must never rise with distance from the centre.
        ASSERT_LE(w[i], w[i - 1]) << i;
    }
}

TEST(QuantizerNeuQuant, SixtyFiveThousandColoursMapClosely) {
    Bmp b = Make24(48, 48,
                   [](Integer x, Integer y) { return ImgRGB(Byte(x * 5), Byte(y * 5), Byte(255 - x * 2 - y * 2)); });
    std::vector<TImgRGB> palette(65536, kMarker);
    // With 65536 entries there are more entries than the picture's 2304 pixels.
    TImgQuantizer q(b.get(), palette.data(), 65536);
    EXPECT_EQ(q.GetColorCount(), 65536);
    EXPECT_LE(WorstError(b.get(), q, palette), 70);
    EXPECT_LE(MeanError(b.get(), q, palette), 20);
}

TEST(QuantizeBitmap, ReplacesPixelsByPaletteColours) {
    Bmp b = Make24(32, 8, [](Integer x, Integer y) { return ImgRGB(Byte(x * 8), Byte(y * 30), 100); });
    std::vector<TImgRGB> palette(4, kMarker);
    std::vector<Integer> reports;
    QuantizeBitmap(b.get(), 4, palette.data(),
                   TImgProgressTarget([&](TObject*, Integer p) { reports.push_back(p); }, nullptr));
    std::set<Cardinal> colours;
    for (Integer y = 0; y < 8; ++y)
        for (Integer x = 0; x < 32; ++x) colours.insert(ImgPackRGB(Px(b.get(), x, y)));
    // The picture has 32 * 8 = 256 pixels; after quantizing, at most 4 distinct colours may
    // remain, and each must be a palette entry.
    EXPECT_LE(colours.size(), 4u);
    for (Cardinal c : colours) {
        bool inPalette = false;
        for (const TImgRGB& p : palette) inPalette |= ImgPackRGB(p) == c;
        EXPECT_TRUE(inPalette);
    }
    // Eight reports; the first and last match Trunc(100 * k / 8.5) for k = 1 and 8: 11.76 gives
    // 11, and 94.1 gives 94.
    ASSERT_EQ(reports.size(), 8u);
    EXPECT_EQ(reports.front(), 11);  // Trunc(100 / 8.5)
    EXPECT_EQ(reports.back(), 94);

    Bmp one = Make1(8, 2, [](Integer x, Integer) { return x & 1; });
    // Alternating bits in a 1-bit picture; after the call, bit 1 of row 0 must still be set.
    QuantizeBitmap(one.get(), 4, nullptr);  // not 24-bit: left alone
    EXPECT_TRUE(Bit(one.get(), 1, 0));
}

TEST(TryConvertTo1Bit, TwoColoursGiveOneBitWithTheDarkerAsColourZero) {
    const TImgRGB dark = ImgRGB(0, 0, 40), light = ImgRGB(250, 250, 250);
    for (bool lightFirst : {true, false}) {
        SCOPED_TRACE(lightFirst);
        // lightFirst swaps which colour sits where (x + y) % 3 == 0, so colour 0 is chosen by
        // darkness, not by which colour is met first.
        Bmp b = Make24(10, 3, [&](Integer x, Integer y) { return ((x + y) % 3 == 0) == lightFirst ? light : dark; });
        TImgRGB c0, c1;
        std::unique_ptr<TBitmap> bits(TryConvertTo1Bit(b.get(), c0, c1));
        ASSERT_TRUE(bits);
        EXPECT_EQ(bits->GetPixelFormat(), pf1bit);
        EXPECT_EQ(c0, dark);
        EXPECT_EQ(c1, light);
        for (Integer y = 0; y < 3; ++y)
            for (Integer x = 0; x < 10; ++x) EXPECT_EQ(Bit(bits.get(), x, y), Px(b.get(), x, y) == light);
    }
    TImgRGB c0, c1;
    Bmp single = Make24(4, 4, [](Integer, Integer) { return ImgRGB(9, 9, 9); });
    // One colour or three colours give no 1-bit bitmap.
    EXPECT_EQ(TryConvertTo1Bit(single.get(), c0, c1), nullptr);
    Bmp three = Make24(3, 1, [](Integer x, Integer) { return ImgRGB(Byte(x), 0, 0); });
    EXPECT_EQ(TryConvertTo1Bit(three.get(), c0, c1), nullptr);
}

TEST(PaletteRoutines, NearestIndexAndSwap) {
    TImgRGB palette[4] = {ImgRGB(10, 10, 10), ImgRGB(100, 0, 0), ImgRGB(100, 0, 0), ImgRGB(0, 0, 200)};
    // Entries 1 and 2 are equal, so any colour nearest them ties; the lower index is returned.
    EXPECT_EQ(NearestPaletteIndex(palette, 4, 0x5A0000), 1);  // tie with entry 2: the lower wins
    EXPECT_EQ(NearestPaletteIndex(palette, 4, 0x0000FF), 3);
    EXPECT_EQ(NearestPaletteIndex(palette, 4, 0x000000), 0);
    // Only the first two entries are swapped: entry 1, (100,0,0), becomes (0,0,100).
    SwapPaletteRB(palette, 2);
    EXPECT_EQ(palette[1].b, 100);
    EXPECT_EQ(palette[1].r, 0);
    EXPECT_EQ(palette[3].b, 200);  // beyond Count: untouched
}

TEST(ConvertRowDepth, EveryListedPair) {
    // Entries 6..15 are zero-initialised.
    const TImgRGB pal[16] = {ImgRGB(0, 0, 0), ImgRGB(255, 255, 255), ImgRGB(1, 2, 3), ImgRGB(4, 5, 6),
                             ImgRGB(7, 8, 9), ImgRGB(10, 11, 12)};
    // A quantizer whose palette is black and white.
    Bmp bw = Make24(2, 1, [](Integer x, Integer) { return x ? ImgRGB(255, 255, 255) : ImgRGB(0, 0, 0); });
    TImgRGB qpal[2];
    TImgQuantizer q(bw.get(), qpal, 2);

    const TImgRGB rgb[3] = {ImgRGB(0, 0, 0), ImgRGB(255, 255, 255), ImgRGB(0, 0, 0)};
    // Indices are taken from the quantizer rather than assumed, since the order of its two entries
    // is not fixed here.
    const Integer black = q.RGBToIndex(0), white = q.RGBToIndex(0xFFFFFF);
    const Byte px32[8] = {1, 2, 3, 99, 4, 5, 6, 99};
    const Byte px8[5] = {1, 0, 1, 1, 0};
    const Byte px8pal[3] = {2, 0, 5};
    const Byte px4[2] = {0x25, 0x30};
    const Byte px1[2] = {0xA0, 0x80};
    struct Case {
        const void* src;
        Integer sbits, dbits, count, result;
        std::vector<Byte> expect;
    } cases[] = {
        {rgb, 24, 4, 3, 2, {Byte(black << 4 | white), Byte(black << 4)}},
        {rgb, 24, 8, 3, 3, {Byte(black), Byte(white), Byte(black)}},
        {rgb, 24, 24, 1, 3, {0, 0, 0}},
        {px32, 32, 24, 2, 6, {1, 2, 3, 4, 5, 6}},
        {px8, 8, 1, 5, 1, {0xB0}},
        {px8, 8, 8, 3, 3, {1, 0, 1}},
        {px8pal, 8, 24, 3, 9, {3, 2, 1, 0, 0, 0, 12, 11, 10}},
        {px4, 4, 4, 3, 2, {0x25, 0x30}},
        {px4, 4, 8, 3, 3, {2, 5, 3}},
        {px4, 4, 24, 2, 6, {3, 2, 1, 12, 11, 10}},
        {px1, 1, 1, 9, 2, {0xA0, 0x80}},
        {px1, 1, 4, 3, 2, {0x10, 0x10}},
        {px1, 1, 8, 4, 4, {1, 0, 1, 0}},
        {px1, 1, 24, 2, 6, {255, 255, 255, 0, 0, 0}},
        {px8, 8, 4, 5, 3, {}},   // not listed: nothing written
        {px8, 8, 16, 5, 0, {}},  // unknown destination depth
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sbits << " -> " << c.dbits);
        // The destination starts at zero, so unwritten bytes can be checked.
        std::vector<Byte> dest(16, 0);
        EXPECT_EQ(ConvertRowDepth(c.src, dest.data(), c.sbits, c.dbits, c.count, pal, &q), c.result);
        EXPECT_EQ(std::vector<Byte>(dest.begin(), dest.begin() + Integer(c.expect.size())), c.expect);
        // The byte just after the expected output must remain 0, so nothing is written past the
        // end.
        EXPECT_EQ(dest[c.expect.size()], 0);
    }
}

}  // namespace
