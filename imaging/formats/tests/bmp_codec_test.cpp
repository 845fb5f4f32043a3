// The Windows bitmap, icon and cursor codecs: fixtures against the reference decoders, our files
// in the reference decoders, the layouts and rules of the format, and the run-length coder.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/byte_order.h"
#include "framework/exceptions.h"
#include "framework/testing/skips.h"
#include "imaging/formats/bmp_codec.h"
#include "imaging/formats/codec_table.h"
#include "imaging/formats/ico_codec.h"
#include "imaging/formats/save_keeps.h"
#include "imaging/formats/tests/codec_bytes.h"
#include "imaging/tests/image_fixture.h"

namespace {

using oracle::MaxDifference;

constexpr TImgRGB kBmpWhite{255, 255, 255};
constexpr TImgRGB kBmpBlack{0, 0, 0};

// A BMP with a 40-byte header; rows are given as stored (bottom row first, padded).
Bytes MakeBMP(int w, int h, int bits, Cardinal compression, const std::vector<TImgRGB>& palette,
              const Bytes& pixels, Cardinal coloursUsed = 0, const Bytes& masks = {}) {
    const Cardinal offset = Cardinal(14 + 40 + masks.size() + palette.size() * 4);
    TBytesBuilder b;
    b.Text("BM").U32(Cardinal(offset + pixels.size())).U32(0).U32(offset);
    b.U32(40).U32(Cardinal(w)).U32(Cardinal(h)).U16(1).U16(unsigned(bits)).U32(compression);
    b.U32(Cardinal(pixels.size())).U32(2835).U32(2835).U32(coloursUsed).U32(0).Raw(masks);
    for (const TImgRGB& c : palette) b.U8(c.b).U8(c.g).U8(c.r).U8(0);
    return b.Raw(pixels).B;
}

bool DecodeBMP(const Bytes& Data, TBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly = false) {
    return Decode(Data, [&](TStream* s, TProgressRec& p) { BMPDecodeStream(s, Bitmap, 0, Params, p, ParamsOnly); });
}

Bytes EncodeBMP(TBitmap* Bitmap, TIOParamsVals& Params) {
    return Encode([&](TStream* s, TProgressRec& p) { BMPEncodeStream(s, Bitmap, Params, p); });
}


TEST(FormatsBmpConformance, FixturesDecodeAsTheReferenceDecodersDo) {
    ExpectFixturesMatch({
        {"bmp_1bit_netpbm.bmp", "bmptopnm"},
        {"bmp_1bit_whiteblack_own.bmp", "bmptopnm"},
        {"bmp_1bit_colour_netpbm.bmp", "bmptopnm"},  // blue and green
        {"bmp_4bit_netpbm.bmp", "bmptopnm"},
        {"bmp_8bit_netpbm.bmp", "bmptopnm"},
        {"bmp_24bit_netpbm.bmp", "bmptopnm"},
        {"bmp_core_8bit_netpbm.bmp", "bmptopnm"},
        {"bmp_core_24bit_netpbm.bmp", "bmptopnm"},
        {"bmp_rle8_magick.bmp", ""},  // its runs pass the row's end, which netpbm refuses
        {"bmp_v5_32bit_magick.bmp", "bmptopnm"},
        {"bmp_v5_565_magick.bmp", "bmptopnm", true, 1},
        {"bmp_v5_555_magick.bmp", "bmptopnm", true, 1},
        {"bmp_16_555_own.bmp", "bmptopnm", true, 1},
        {"bmp_16_565_own.bmp", "", true, 1},  // netpbm misses masks after a 40-byte header
        {"bmp_topdown_own.bmp", "bmptopnm"},
        {"bmp_rle8_delta_own.bmp", ""},  // netpbm reads no delta
        {"bmp_rle4_delta_own.bmp", ""},
        {"ico_1bit_own.ico", ""},  // winicontoppm ignores the mask
        {"ico_4bit_own.ico", ""},
        {"ico_8bit_own.ico", ""},
        {"ico_24bit_own.ico", ""},  // winicontoppm reads no 24-bit icon
        {"ico_netpbm.ico", ""},  // winicontoppm reads no icon that is not square
        {"cur_4bit_own.cur", ""},
        {"ico_png_magick.ico", ""},  // an entry stored as PNG
        {"ico_32bit_alpha_magick.ico", ""},  // 32-bit pixels with alpha
        {"cur_32bit_alpha_own.cur", ""},
    });
    // A 64-byte header's palette has 4-byte entries, which ImageMagick takes for 3-byte ones and
    // netpbm refuses: the file holds the picture of the 8-bit fixture.
    oracle::TImage os2, windows;
    ASSERT_TRUE(oracle::LoadOurs(oracle::FixturePath("bmp_os2v2_64_own.bmp"), os2));
    ASSERT_TRUE(oracle::LoadOurs(oracle::FixturePath("bmp_8bit_netpbm.bmp"), windows));
    EXPECT_TRUE(os2 == windows);
}

TEST(FormatsBmpConformance, WrittenFilesReadTheSameInTheReferenceDecoders) {
    struct TCase {
        const char* Name;
        Integer Bits, Samples;
        Byte Version, Compression;
    };
    const TCase cases[] = {
        {"w1.bmp", 1, 1, ioBMP_BM3, 0},        {"w4.bmp", 4, 1, ioBMP_BM3, 0},
        {"w4rle.bmp", 4, 1, ioBMP_BM3, 1},     {"w8.bmp", 8, 1, ioBMP_BM3, 0},
        {"w8rle.bmp", 8, 1, ioBMP_BM3, 1},     {"w8rle64.bmp", 8, 1, ioBMP_BMOS2V2, 1},
        {"w24.bmp", 8, 3, ioBMP_BM3, 0},       {"w24core.bmp", 8, 3, ioBMP_BMOS2V1, 0},
        {"w8core.bmp", 8, 1, ioBMP_BMOS2V1, 1}, {"w24v0.bmp", 8, 3, ioBMP_BM, 0},
    };
    Bmp colour = Picture();
    Bmp mono = Mono();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TIOParamsVals params;
        params.BitsPerSample = c.Bits;
        params.SamplesPerPixel = c.Samples;
        params.BMPVersion = c.Version;
        params.BMPCompression = c.Compression;
        params.DpiX = params.DpiY = 96;
        TBitmap* source = c.Bits == 1 ? mono.get() : colour.get();
        const Bytes file = EncodeBMP(source, params);
        TBitmap back;
        TIOParamsVals read;
        ASSERT_TRUE(DecodeBMP(file, &back, read));
        const oracle::TImage ours = oracle::FromBitmap(&back);
        if (c.Bits == 1 || (c.Bits == 8 && c.Samples == 3)) {
            EXPECT_TRUE(ours == oracle::FromBitmap(source));
        }
        // The version-0 case is written with a 40-byte header like version 1.
        const Bytes expectHeader = {40, 0, 0, 0};
        if (c.Version == ioBMP_BM) {
            EXPECT_TRUE(std::equal(expectHeader.begin(), expectHeader.end(), file.begin() + 14));
        }
        // Neither reference decoder reads run-length data under a 64-byte header: netpbm refuses the
        // header, ImageMagick decodes other pixels.
        if (c.Version != ioBMP_BMOS2V2) ExpectOraclesAgree(c.Name, file, ours, "bmptopnm");
    }
}

TEST(FormatsBmpConformance, RowsStartAtTheDataOffset) {
    // The 13 x 7 picture at 24 and 8 bits (a palette of its twelve colours), written by us, then
    // with the rows moved behind a gap of junk that the file header's offset skips.
    Bmp colour = Picture();
    for (const Integer samples : {3, 1}) {
        SCOPED_TRACE(samples);
        TIOParamsVals params;
        params.BitsPerSample = 8;
        params.SamplesPerPixel = samples;
        params.BMPVersion = ioBMP_BM3;
        const Bytes plain = EncodeBMP(colour.get(), params);
        const Cardinal offset = LoadLE32(&plain[10]);
        TBitmap decoded;
        TIOParamsVals plainParams;
        ASSERT_TRUE(DecodeBMP(plain, &decoded, plainParams));
        const oracle::TImage expected = oracle::FromBitmap(&decoded);
        for (const size_t gap : {size_t(2), size_t(37)}) {
            Bytes file(plain.begin(), plain.begin() + offset);
            file.insert(file.end(), gap, 0x55);
            file.insert(file.end(), plain.begin() + offset, plain.end());
            StoreLE32(&file[2], Cardinal(file.size()));
            StoreLE32(&file[10], Cardinal(offset + gap));
            TBitmap back;
            TIOParamsVals read;
            ASSERT_TRUE(DecodeBMP(file, &back, read));
            const oracle::TImage ours = oracle::FromBitmap(&back);
            EXPECT_TRUE(ours == expected) << gap;
            const std::string name = "lumora-gap-" + std::to_string(getpid()) + ".bmp";
            ExpectOraclesAgree(name, file, ours, "");
            std::remove((::testing::TempDir() + name).c_str());
        }
        // An offset inside the headers (0 too), or inside a colour table of indexes, reads the rows
        // from right after the table, in the codec and in a TBitmap.
        std::vector<Cardinal> inside = {0, 20, 14 + 40 - 1};
        if (samples == 1) inside.push_back(14 + 40 + 4 * 5);
        for (const Cardinal at : inside) {
            Bytes file = plain;
            StoreLE32(&file[10], at);
            TBitmap back;
            TIOParamsVals read;
            ASSERT_TRUE(DecodeBMP(file, &back, read)) << at;
            EXPECT_TRUE(oracle::FromBitmap(&back) == expected) << at;
            TBitmap graphic;
            graphic.LoadFromBytes(file.data(), file.size());
            graphic.SetPixelFormat(pf24bit);
            EXPECT_TRUE(oracle::FromBitmap(&graphic) == expected) << at;
        }
        // An offset past the end of the file is refused, as ImageMagick refuses it.
        {
            Bytes file = plain;
            StoreLE32(&file[10], Cardinal(plain.size() + 1));
            TBitmap back;
            TIOParamsVals read;
            EXPECT_FALSE(DecodeBMP(file, &back, read));
            TBitmap graphic;
            EXPECT_THROW(graphic.LoadFromBytes(file.data(), file.size()), EInvalidGraphic);
            if (LUMORA_PART_NEEDS(oracle::HaveTool("convert"), "ImageMagick")) {
                const std::string path = TempFile("lumora-bad-" + std::to_string(getpid()) + ".bmp", file);
                oracle::TImage magick;
                EXPECT_FALSE(oracle::Magick(path, magick));
                std::remove(path.c_str());
            }
        }
        // A TBitmap reads the gap file the same way.
        Bytes file(plain.begin(), plain.begin() + offset);
        file.insert(file.end(), 5, 0x55);
        file.insert(file.end(), plain.begin() + offset, plain.end());
        StoreLE32(&file[10], Cardinal(offset + 5));
        TBitmap graphic;
        graphic.LoadFromBytes(file.data(), file.size());
        graphic.SetPixelFormat(pf24bit);
        EXPECT_TRUE(oracle::FromBitmap(&graphic) == expected);
    }
}

// A writer that left its colour table of 252 entries out of the data offset (54) and wrote one
// byte short: the rows are read after the table, as ImageMagick reads the file with the right offset.
TEST(FormatsBmpConformance, AnOffsetInsideTheColourTableMeansTheRowsAfterIt) {
    if (!oracle::HaveTool("convert")) GTEST_SKIP() << "needs ImageMagick";
    std::vector<TImgRGB> palette;
    for (int i = 0; i < 252; ++i) palette.push_back(ImgRGB(Byte(i), Byte(255 - i), Byte(i * 7)));
    const int w = 13, h = 7, stride = 16;
    Bytes rows(size_t(stride * h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) rows[size_t(y * stride + x)] = Byte((x * 19 + y * 37) % 252);
    const Bytes sound = MakeBMP(w, h, 8, 0, palette, rows, 252);
    Bytes broken(sound.begin(), sound.end() - 1);
    StoreLE32(&broken[2], Cardinal(broken.size()));
    StoreLE32(&broken[10], 54);
    const std::string path = TempFile("lumora-sound-" + std::to_string(getpid()) + ".bmp", sound);
    oracle::TImage magick;
    ASSERT_TRUE(oracle::Magick(path, magick));
    std::remove(path.c_str());
    TBitmap back;
    TIOParamsVals read;
    ASSERT_TRUE(DecodeBMP(broken, &back, read));
    EXPECT_EQ(read.GetPaletteCount(), 252);
    EXPECT_TRUE(oracle::FromBitmap(&back) == magick);
    TBitmap graphic;
    graphic.LoadFromBytes(broken.data(), broken.size());
    graphic.SetPixelFormat(pf24bit);
    EXPECT_TRUE(oracle::FromBitmap(&graphic) == magick);
}

// The bytes of a file ImageMagick makes with Options (written as Name, after the format prefix
// Prefix when given).
Bytes MagickFile(const std::string& Options, const std::string& Name, const std::string& Prefix = "") {
    const std::string path = ::testing::TempDir() + "lumora-" + std::to_string(getpid()) + "-" + Name;
    EXPECT_EQ(std::system(("convert " + Options + " '" + Prefix + path + "'").c_str()), 0) << Options;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    Bytes data;
    for (int c; f && (c = std::fgetc(f)) != EOF;) data.push_back(Byte(c));
    if (f) std::fclose(f);
    std::remove(path.c_str());
    return data;
}

// Bitmap variants whose format is defined are read where the project has what they need: 2-bit
// palettes (as their 4-bit twin reads in ImageMagick), a packed bitmap without the file header
// (as ImageMagick reads it with one), a PNG or JPEG file stored whole as the pixels (as ImageMagick
// reads that file). Every other variant is refused with its reason, which
// ImageMagick refuses too, and data that ends before the picture keeps the rows it holds and says
// it was cut short.
TEST(FormatsBmpConformance, VariantsAreReadOrRefusedWithTheirReason) {
    if (!oracle::HaveTool("convert")) GTEST_SKIP() << "needs ImageMagick";
    const std::vector<TImgRGB> four = {ImgRGB(200, 20, 10), ImgRGB(10, 180, 40), ImgRGB(30, 60, 220),
                                       ImgRGB(250, 250, 240)};
    auto index = [](int x, int y) { return (x * 3 + y * 5 + x * y) % 4; };
    Bytes rows2, rows4;
    for (int y = 6; y >= 0; --y) {  // bottom row first
        Bytes r2(4, 0), r4(8, 0);
        for (int x = 0; x < 13; ++x) {
            r2[size_t(x / 4)] |= Byte(index(x, y) << (6 - 2 * (x % 4)));
            r4[size_t(x / 2)] |= Byte(index(x, y) << (x % 2 ? 0 : 4));
        }
        rows2.insert(rows2.end(), r2.begin(), r2.end());
        rows4.insert(rows4.end(), r4.begin(), r4.end());
    }
    const Bytes png = MagickFile("rose: -resize 13x7!", "rose.png");
    const Bytes jpeg = MagickFile("rose: -resize 13x7! -quality 90", "rose.jpg");
    // A 24-bit run-length file under a 64-byte header: a run of three red pixels, then the end.
    TBytesBuilder rle24;
    rle24.Text("BM").U32(0).U32(0).U32(14 + 64).U32(64).U32(3).U32(1).U16(1).U16(24).U32(4).Zeros(44);
    rle24.Raw({3, 0, 0, 255, 0, 1});
    const Bytes whole24 = MagickFile("rose: -resize 13x7!", "rose.bmp", "BMP3:");
    struct TCase {
        const char* Name;
        Bytes File;
        Bytes Theirs;  // the file ImageMagick reads for the expected picture; empty: refused
        const char* Failure;
        int Tolerance = 0;
    };
    const Bytes bare4 = MakeBMP(13, 7, 4, BI_RGB, four, rows4, 4);
    const TCase cases[] = {
        {"2 bits", MakeBMP(13, 7, 2, BI_RGB, four, rows2), bare4, ""},
        {"no file header", Bytes(bare4.begin() + 14, bare4.end()), bare4, ""},
        {"PNG inside", MakeBMP(13, 7, 0, BI_PNG, {}, png), png, ""},
        {"JPEG inside", MakeBMP(13, 7, 0, BI_JPEG, {}, jpeg), jpeg, "", 1},
        {"24-bit run-length", rle24.B, {}, "BMP files with 24-bit run-length compression are not read."},
        {"PNG compression, other data",
         MakeBMP(13, 7, 0, BI_PNG, {}, jpeg),
         {},
         "This BMP file's PNG data is not a PNG picture."},
        {"64 bits", MakeBMP(1, 1, 64, BI_RGB, {}, Bytes(8, 0)), {}, "BMP files of 64 bits a pixel are not read."},
        {"1-bit run-length",
         MakeBMP(8, 1, 1, BI_RLE8, {kBmpBlack, kBmpWhite}, {8, 1, 0, 1}),
         {},
         "BMP files with RLE8 compression at 1 bit a pixel are not read."},
        {"Huffman",
         MakeBMP(8, 1, 1, BI_BITFIELDS, {kBmpBlack, kBmpWhite}, Bytes(4, 0)),
         {},
         "BMP files with Huffman compression are not read."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = TempFile("lumora-variant-" + std::to_string(getpid()) + ".bmp", c.File);
        const oracle::TLoad ours = oracle::LoadAny(path);
        oracle::TImage magick;
        const bool magickReads = oracle::Magick(path, magick);
        std::remove(path.c_str());
        if (c.Theirs.empty()) {
            EXPECT_FALSE(ours.Ok);
            EXPECT_EQ(ours.Failure, c.Failure);
            EXPECT_EQ(ours.Image.Width, 0);  // nothing of a picture
            EXPECT_FALSE(magickReads);
            continue;
        }
        EXPECT_TRUE(ours.Ok) << ours.Failure;
        const std::string theirs = TempFile("lumora-twin-" + std::to_string(getpid()), c.Theirs);
        ASSERT_TRUE(oracle::Magick(theirs, magick));
        std::remove(theirs.c_str());
        EXPECT_LE(MaxDifference(ours.Image, magick), c.Tolerance);
    }
    // Cut short in its third row from the bottom: the two rows read show as ImageMagick shows
    // them in the whole file, the rest stays blank, and the load says why it failed.
    const Cardinal at = LoadLE32(&whole24[10]);
    const size_t row = ((13 * 3 + 3) / 4) * 4;
    const Bytes cut(whole24.begin(), whole24.begin() + at + 2 * row + 5);
    const std::string path = TempFile("lumora-cut-" + std::to_string(getpid()) + ".bmp", cut);
    const oracle::TLoad ours = oracle::LoadAny(path);
    std::remove(path.c_str());
    const std::string whole = TempFile("lumora-whole-" + std::to_string(getpid()) + ".bmp", whole24);
    oracle::TImage magick;
    ASSERT_TRUE(oracle::Magick(whole, magick));
    std::remove(whole.c_str());
    EXPECT_FALSE(ours.Ok);
    EXPECT_EQ(ours.Failure, "The file ends before the picture does.");
    ASSERT_EQ(ours.Image.Height, 7);
    const size_t bytes = 13 * 3;
    EXPECT_TRUE(std::equal(magick.RGB.end() - 2 * bytes, magick.RGB.end(), ours.Image.RGB.end() - 2 * bytes));
}

TEST(FormatsBmp, OneBitPalettes) {
    // Index 0 everywhere except pixel (1, 0). Only black and white stay 1-bit; other colours, a
    // palette of one entry too, are read as 24-bit.
    const Bytes rows = {0x40, 0, 0, 0};
    const TImgRGB red = ImgRGB(255, 0, 0), blue = ImgRGB(0, 0, 255);
    struct TCase {
        std::vector<TImgRGB> Palette;
        TPixelFormat Format;
        TImgRGB Zero, One;
    };
    const TCase cases[] = {
        {{kBmpWhite, kBmpBlack}, pf1bit, kBmpWhite, kBmpBlack},
        {{kBmpBlack, kBmpWhite}, pf1bit, kBmpBlack, kBmpWhite},
        {{red, blue}, pf24bit, red, blue},
        {{kBmpBlack, kBmpBlack}, pf24bit, kBmpBlack, kBmpBlack},
        {{kBmpWhite}, pf24bit, kBmpWhite, kBmpBlack},
    };
    for (const TCase& c : cases) {
        TBitmap b;
        TIOParamsVals p;
        ASSERT_TRUE(DecodeBMP(MakeBMP(2, 1, 1, 0, c.Palette, rows, Cardinal(c.Palette.size())), &b, p));
        ASSERT_EQ(b.GetPixelFormat(), c.Format);
        if (c.Format == pf1bit) {
            EXPECT_EQ(Bit(&b, 0, 0), c.Zero == kBmpWhite);
            EXPECT_EQ(Bit(&b, 1, 0), c.One == kBmpWhite);
        } else {
            EXPECT_EQ(Px(&b, 0, 0), c.Zero);
            EXPECT_EQ(Px(&b, 1, 0), c.One);
        }
        EXPECT_EQ(p.Palette, c.Palette);
        EXPECT_EQ(p.BitsPerSample, 1);
    }
}

TEST(FormatsBmp, SixteenBitMasks) {
    const Bytes pixel = {0xFF, 0xFF, 0, 0};
    TBitmap b;
    TIOParamsVals p;
    TBytesBuilder masks;
    masks.U32(0xF800).U32(0x07E0).U32(0x001F);
    // White is white: the top bits are repeated below them.
    ASSERT_TRUE(DecodeBMP(MakeBMP(1, 1, 16, 3, {}, pixel, 0, masks.B), &b, p));
    EXPECT_EQ(Px(&b, 0, 0), ImgRGB(255, 255, 255));
    EXPECT_EQ(p.BitsPerSample, 5);
    EXPECT_EQ(p.SamplesPerPixel, 3);
    ASSERT_TRUE(DecodeBMP(MakeBMP(1, 1, 16, 0, {}, pixel), &b, p));
    EXPECT_EQ(Px(&b, 0, 0), ImgRGB(255, 255, 255));
}

TEST(FormatsBmp, RunLengthDecoding) {
    const std::vector<TImgRGB> palette = {kBmpWhite, ImgRGB(255, 0, 0), ImgRGB(0, 0, 255)};
    // Bottom row: two red pixels, then a delta one right and one up (to column 3 of the row
    // above, counted from the current column), one blue pixel there; then a literal that runs
    // past the row's end and an index past the palette, which are dropped and black.
    const Bytes rle8 = {2, 1, 0, 2, 1, 1, 1, 2, 0, 0, 0, 5, 2, 2, 9, 2, 2, 0, 0, 1};
    TBitmap b;
    TIOParamsVals p;
    ASSERT_TRUE(DecodeBMP(MakeBMP(4, 3, 8, 1, palette, rle8), &b, p));
    EXPECT_EQ(p.BMPCompression, 1);
    EXPECT_EQ(Px(&b, 0, 2), ImgRGB(255, 0, 0));
    EXPECT_EQ(Px(&b, 1, 2), ImgRGB(255, 0, 0));
    EXPECT_EQ(Px(&b, 2, 2), kBmpWhite);  // blank
    EXPECT_EQ(Px(&b, 1, 1), kBmpWhite);
    EXPECT_EQ(Px(&b, 3, 1), ImgRGB(0, 0, 255));
    EXPECT_EQ(Px(&b, 0, 0), ImgRGB(0, 0, 255));
    EXPECT_EQ(Px(&b, 2, 0), kBmpBlack);  // index 9: past the palette
    // RLE4: a run alternates the two nibbles; a literal takes two pixels a byte.
    const Bytes rle4 = {5, 0x12, 0, 0, 0, 3, 0x21, 0x00, 0, 1};
    ASSERT_TRUE(DecodeBMP(MakeBMP(4, 2, 4, 2, palette, rle4), &b, p));
    EXPECT_EQ(Px(&b, 0, 1), ImgRGB(255, 0, 0));
    EXPECT_EQ(Px(&b, 1, 1), ImgRGB(0, 0, 255));
    EXPECT_EQ(Px(&b, 3, 1), ImgRGB(0, 0, 255));
    EXPECT_EQ(Px(&b, 0, 0), ImgRGB(0, 0, 255));
    EXPECT_EQ(Px(&b, 1, 0), ImgRGB(255, 0, 0));
    EXPECT_EQ(Px(&b, 2, 0), kBmpWhite);
}

// Run-length data with deltas in the middle of rows and over whole rows, as bitmaps with skipped
// areas hold them: every pixel the data draws is where ImageMagick draws it, and the pixels the
// deltas pass over stay blank (ImageMagick shows them in the first palette colour, which no code
// here draws).
TEST(FormatsBmpConformance, RunLengthDeltasMoveOnFromTheCurrentPixel) {
    if (!oracle::HaveTool("convert")) GTEST_SKIP() << "needs ImageMagick";
    const std::vector<TImgRGB> palette = {ImgRGB(10, 20, 30), ImgRGB(255, 0, 0), ImgRGB(0, 160, 0),
                                          ImgRGB(0, 0, 255), ImgRGB(250, 200, 0)};
    // 9 x 5, bottom row first: two red, three skipped, two green; a literal of blue, yellow,
    // red, then two right and two up, three yellow; the top row green.
    const Bytes rle8 = {2, 1, 0, 2, 3, 0, 2, 2, 0, 0, 0, 3, 3, 4, 1, 0,
                        0, 2, 2, 2, 3, 4, 0, 0, 9, 2, 0, 0, 0, 1};
    const Bytes rle4 = {2, 0x11, 0, 2, 3, 0, 2, 0x22, 0, 0, 0, 3, 0x34, 0x10, 0,
                        2, 2, 2, 3, 0x44, 0, 0, 9, 0x22, 0, 0, 0, 1};
    for (const bool four : {false, true}) {
        SCOPED_TRACE(four ? "RLE4" : "RLE8");
        const Bytes file = MakeBMP(9, 5, four ? 4 : 8, four ? BI_RLE4 : BI_RLE8, palette, four ? rle4 : rle8, 5);
        const std::string path = TempFile("lumora-delta-" + std::to_string(getpid()) + ".bmp", file);
        const oracle::TLoad ours = oracle::LoadAny(path);
        oracle::TImage magick;
        const bool read = oracle::Magick(path, magick);
        std::remove(path.c_str());
        ASSERT_TRUE(read);
        ASSERT_TRUE(ours.Ok) << ours.Failure;
        ASSERT_EQ(ours.Image.RGB.size(), magick.RGB.size());
        int skipped = 0;
        for (size_t i = 0; i < magick.RGB.size(); i += 3) {
            const bool passed = magick.RGB[i] == 10 && magick.RGB[i + 1] == 20 && magick.RGB[i + 2] == 30;
            skipped += passed;
            for (size_t c = 0; c < 3; ++c)
                EXPECT_EQ(ours.Image.RGB[i + c], passed ? 255 : magick.RGB[i + c]) << "pixel " << i / 3;
        }
        EXPECT_EQ(skipped, 5 + 6 + 9 + 6);
    }
}

TEST(FormatsBmp, RunLengthRowCoder) {
    struct TCase {
        Bytes Row;
        bool Four;
        Bytes Expected;
    };
    Bytes distinct(300);
    for (size_t i = 0; i < distinct.size(); ++i) distinct[i] = Byte(i % 2);
    Bytes expect300 = {0, 255};
    expect300.insert(expect300.end(), distinct.begin(), distinct.begin() + 255);
    expect300.push_back(0);  // pad: 255 index bytes
    expect300.insert(expect300.end(), {0, 45});
    expect300.insert(expect300.end(), distinct.begin() + 255, distinct.end());
    expect300.insert(expect300.end(), {0, 0, 0});  // pad, end of line
    const TCase cases[] = {
        {distinct, false, expect300},
        {{1, 2, 3, 4, 5}, true, {0, 5, 0x12, 0x34, 0x50, 0, 0, 0}},
        {{7, 3, 3}, false, {1, 7, 2, 3, 0, 0}},
        {{3, 3, 7}, false, {2, 3, 1, 7, 0, 0}},
        {{4, 5}, false, {1, 4, 1, 5, 0, 0}},
        {{4, 5}, true, {2, 0x45, 0, 0}},
        {{6}, true, {1, 0x60, 0, 0}},
        {{9, 9, 9, 9}, true, {4, 0x99, 0, 0}},
    };
    for (const TCase& c : cases) {
        Bytes out(2 * c.Row.size() + 4);
        const Integer n = c.Four ? BMPEncodeRLE4Row(c.Row.data(), Integer(c.Row.size()), out.data())
                                 : BMPEncodeRLE8Row(c.Row.data(), Integer(c.Row.size()), out.data());
        out.resize(static_cast<size_t>(n));
        EXPECT_EQ(out, c.Expected);
    }
    // The worst rows (single pixels between pairs) stay inside 2 x width + 4 bytes.
    for (int w = 1; w <= 40; ++w)
        for (int pattern = 0; pattern < 3; ++pattern) {
            Bytes row(static_cast<size_t>(w));
            for (int x = 0; x < w; ++x) row[size_t(x)] = Byte(pattern == 0 ? x : pattern == 1 ? (x + 1) / 2 : (x / 3) * 2 + (x % 3 == 2));
            for (bool four : {false, true}) {
                std::vector<Byte> out(size_t(2 * w + 4));
                const Integer n = four ? BMPEncodeRLE4Row(row.data(), w, out.data()) : BMPEncodeRLE8Row(row.data(), w, out.data());
                EXPECT_LE(n, 2 * w + 4);
            }
        }
}

TEST(FormatsBmp, WrittenHeaders) {
    Bmp colour = Picture();
    TIOParamsVals p;
    p.BitsPerSample = 8;
    p.SamplesPerPixel = 1;
    p.BMPVersion = ioBMP_BMOS2V2;
    p.BMPCompression = 1;
    p.DpiX = 72;
    p.DpiY = 300;
    Bytes file = EncodeBMP(colour.get(), p);
    EXPECT_EQ(LoadLE32(&file[14]), 64u);
    EXPECT_EQ(LoadLE32(&file[14 + 16]), 1u);  // RLE8
    EXPECT_EQ(LoadLE32(&file[14 + 24]), 2835u);
    EXPECT_EQ(LoadLE32(&file[14 + 28]), 11811u);
    EXPECT_EQ(Bytes(file.begin() + 14 + 40, file.begin() + 14 + 64), Bytes(24, 0));
    EXPECT_EQ(Bytes(file.end() - 2, file.end()), (Bytes{0, 1}));
    EXPECT_EQ(p.GetPaletteCount(), 256);
    TIOParamsVals read;
    ASSERT_TRUE(DecodeBMP(file, nullptr, read, true));
    EXPECT_EQ(read.DpiX, 72);
    EXPECT_EQ(read.DpiY, 300);
    EXPECT_EQ(read.BMPVersion, ioBMP_BMOS2V2);

    p.SamplesPerPixel = 3;
    p.BMPVersion = ioBMP_BM3;
    file = EncodeBMP(colour.get(), p);
    EXPECT_EQ(LoadLE32(&file[2]), file.size());
    EXPECT_EQ(LoadLE32(&file[14 + 32]), 0u);
    EXPECT_EQ(LoadLE32(&file[14 + 36]), 16777216u);
    EXPECT_EQ(LoadLE32(&file[10]), 54u);

    // A two-colour picture written at 1 bit keeps its colours, the darker first.
    Bmp two = Make24(5, 2, [](Integer x, Integer) { return x % 2 ? ImgRGB(255, 0, 0) : ImgRGB(0, 0, 255); });
    p.BitsPerSample = 1;
    file = EncodeBMP(two.get(), p);
    EXPECT_EQ(p.Palette, (std::vector<TImgRGB>{ImgRGB(0, 0, 255), ImgRGB(255, 0, 0)}));
    EXPECT_EQ(file[14 + 40], 255);  // the first entry, blue: blue, green, red, 0
    EXPECT_EQ(file[14 + 40 + 2], 0);
}

TEST(FormatsBmp, AbortingDuringWriteLeavesThePlaceholderHeaders) {
    Bmp colour = Picture();
    TIOParamsVals p;
    TMemoryStream s;
    bool aborting = false;
    TProgressRec progress;
    progress.Aborting = &aborting;
    int calls = 0;
    progress.OnProgress = [&](TObject*, Integer) {
        if (++calls == 3) aborting = true;
    };
    BMPEncodeStream(&s, colour.get(), p, progress);
    const Bytes file = BytesOf(s);
    EXPECT_EQ(LoadLE32(&file[2]), 0u);
    EXPECT_EQ(file.size(), 54u + 2 * 40);
}

// An icon or cursor file of one entry: 1, 4 or 8 bits with a palette and mask, or 24 or 32 bits.
Bytes MakeIcon(int type, int entryW, int entryH, int headerW, int headerH, int bits, Word field4 = 1,
               Word field6 = 0, Byte colours = 0) {
    const int w = headerW, h = headerH / 2;
    const size_t xorRow = size_t(((w * bits + 31) / 32) * 4), maskRow = size_t(((w + 31) / 32) * 4);
    const size_t paletteSize = bits <= 8 ? (colours ? colours : 1u << bits) * 4 : 0;
    const size_t size = 40 + paletteSize + (xorRow + maskRow) * size_t(h);
    TBytesBuilder b;
    b.U16(0).U16(unsigned(type)).U16(1);
    b.U8(unsigned(entryW)).U8(unsigned(entryH)).U8(colours).U8(0).U16(field4).U16(field6 ? field6 : Word(bits));
    b.U32(Cardinal(size)).U32(22);
    b.U32(40).U32(Cardinal(headerW)).U32(Cardinal(headerH)).U16(1).U16(unsigned(bits)).U32(0).U32(0).U32(3780).U32(0).U32(0).U32(0);
    // Palette: entry 0 red, entry 1 green, the rest black.
    for (size_t i = 0; i < paletteSize / 4; ++i) b.Raw(i == 0 ? Bytes{0, 0, 255, 0} : i == 1 ? Bytes{0, 255, 0, 0} : Bytes{0, 0, 0, 0});
    // Colour rows: every pixel index 1 (or light grey); mask: the left pixel of each row transparent.
    for (int y = 0; y < h; ++y) {
        Bytes row(xorRow, 0);
        for (int x = 0; x < w; ++x) {
            if (bits == 1) row[size_t(x / 8)] |= Byte(0x80 >> (x % 8));
            if (bits == 4) row[size_t(x / 2)] |= Byte(x % 2 ? 1 : 0x10);
            if (bits == 8) row[size_t(x)] = 1;
            if (bits >= 24) std::fill_n(row.begin() + x * (bits / 8), 3, Byte(200));
        }
        b.Raw(row);
    }
    for (int y = 0; y < h; ++y) {
        Bytes row(maskRow, 0);
        row[0] = 0x80;
        b.Raw(row);
    }
    return b.B;
}

bool DecodeIcon(const Bytes& Data, TBitmap* Bitmap, TIOParamsVals& Params, bool Cursor = false) {
    return Decode(Data, [&](TStream* s, TProgressRec& p) {
        if (Cursor)
            CURDecodeStream(s, Bitmap, Params, false, p);
        else
            ICODecodeStream(s, Bitmap, Params, false, p);
    });
}

TEST(FormatsIco, EntriesAndHeaders) {
    struct TCase {
        int EntryW, EntryH, HeaderW, HeaderH, Bits;
        Integer W, H;
        TPixelFormat Format;
    };
    const TCase cases[] = {
        {32, 32, 48, 96, 8, 48, 48, pf24bit},  // the header wins a disagreement
        {0, 0, 16, 32, 4, 16, 16, pf24bit},    // width 0: the header's
        {4, 4, 4, 8, 1, 4, 4, pf24bit},  // 1 bit of red and green: in those colours
        {3, 2, 3, 4, 24, 3, 2, pf24bit},
        {5, 5, 5, 10, 32, 5, 5, pf24bit},  // 32 bits without alpha: the mask decides
        {16, 32, 16, 32, 8, 16, 16, pf24bit},  // the entry's height counts the mask: the header's half
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Bits);
        TBitmap b;
        TIOParamsVals p;
        ASSERT_TRUE(DecodeIcon(MakeIcon(1, c.EntryW, c.EntryH, c.HeaderW, c.HeaderH, c.Bits), &b, p));
        EXPECT_EQ(b.GetWidth(), c.W);
        EXPECT_EQ(b.GetHeight(), c.H);
        EXPECT_EQ(b.GetPixelFormat(), c.Format);
        EXPECT_EQ(p.DpiX, 96);
        if (c.Bits == 4 || c.Bits == 8) {
            EXPECT_EQ(Px(&b, 0, 0), kBmpWhite);  // transparent: ICOBackground
            EXPECT_EQ(Px(&b, 1, 0), ImgRGB(0, 255, 0));
            EXPECT_EQ(p.BitsPerSample, c.Bits);
            EXPECT_EQ(p.SamplesPerPixel, 1);
        }
        if (c.Bits == 1) {
            EXPECT_EQ(Px(&b, 0, 0), kBmpWhite);  // transparent: ICOBackground
            EXPECT_EQ(Px(&b, 1, 0), ImgRGB(0, 255, 0));
        }
        if (c.Bits == 24) {
            EXPECT_EQ(Px(&b, 0, 0), kBmpWhite);  // transparent: ICOBackground
            EXPECT_EQ(Px(&b, 1, 0), ImgRGB(200, 200, 200));
        }
        if (c.Bits == 32) {
            EXPECT_EQ(Px(&b, 0, 2), kBmpWhite);
            EXPECT_EQ(Px(&b, 2, 2), ImgRGB(200, 200, 200));
        }
    }
    // ImageMagick reads the icon whose entry counts the mask rows the same way.
    {
        const Bytes icon = MakeIcon(1, 16, 32, 16, 32, 8);
        TBitmap b;
        TIOParamsVals p;
        ASSERT_TRUE(DecodeIcon(icon, &b, p));
        const std::string name = "lumora-tall-" + std::to_string(getpid()) + ".ico";
        ExpectOraclesAgree(name, icon, oracle::FromBitmap(&b), "");
        std::remove((::testing::TempDir() + name).c_str());
    }
    // On a coloured background the transparent pixels take it, a 1-bit icon's too (it is read in
    // colour); on black a 1-bit icon of two colours shows them, its transparent pixels black.
    TBitmap b;
    TIOParamsVals p;
    p.ICOBackground = ImgRGB(1, 2, 3);
    ASSERT_TRUE(DecodeIcon(MakeIcon(1, 2, 2, 2, 4, 8), &b, p));
    EXPECT_EQ(Px(&b, 0, 1), ImgRGB(1, 2, 3));
    ASSERT_TRUE(DecodeIcon(MakeIcon(1, 2, 2, 2, 4, 1), &b, p));
    ASSERT_EQ(b.GetPixelFormat(), pf24bit);
    EXPECT_EQ(Px(&b, 0, 1), ImgRGB(1, 2, 3));
    p.ICOBackground = kBmpBlack;
    ASSERT_TRUE(DecodeIcon(MakeIcon(1, 2, 2, 2, 4, 1), &b, p));
    ASSERT_EQ(b.GetPixelFormat(), pf24bit);
    EXPECT_EQ(Px(&b, 0, 1), kBmpBlack);
    EXPECT_EQ(Px(&b, 1, 1), ImgRGB(0, 255, 0));
}

TEST(FormatsIco, CursorsAndEntryChoice) {
    TBitmap b;
    TIOParamsVals p;
    ASSERT_TRUE(DecodeIcon(MakeIcon(2, 4, 4, 4, 8, 4, 3, 2), &b, p, true));
    EXPECT_EQ(p.CURXHotSpot, 3);
    EXPECT_EQ(p.CURYHotSpot, 2);
    EXPECT_EQ(Px(&b, 1, 1), ImgRGB(0, 255, 0));
    // An index past the entries changes nothing and is no failure.
    p.Width = 77;
    p.CURImageIndex = 1;
    ASSERT_TRUE(DecodeIcon(MakeIcon(2, 4, 4, 4, 8, 4, 3, 2), &b, p, true));
    EXPECT_EQ(p.Width, 77);
    // A header without a bit count takes it from the colour count; with neither it fails.
    Bytes file = MakeIcon(1, 2, 2, 2, 4, 4, 1, 0, 16);
    file[22 + 14] = 0;
    file[6 + 6] = 0;
    p.ICOImageIndex = 0;
    ASSERT_TRUE(DecodeIcon(file, &b, p));
    EXPECT_EQ(p.BitsPerSample, 4);
    file[6 + 2] = 0;
    EXPECT_FALSE(DecodeIcon(file, &b, p));
}

TEST(FormatsIco, BitmapUnderAnIconName) {
    Bmp colour = Picture();
    TIOParamsVals p;
    const Bytes file = EncodeBMP(colour.get(), p);
    TBitmap b;
    ASSERT_TRUE(DecodeIcon(file, &b, p));
    EXPECT_TRUE(oracle::FromBitmap(&b) == oracle::FromBitmap(colour.get()));
}

TEST(FormatsIco, PNGEntriesGoToThePNGCodec) {
    TImgCodecTable saved = ImgCodecs();
    Int64 seenAt = -1;
    ImgCodecs().PNGDecodeStream = [](TStream* s, TBitmap*, TIOParamsVals& p, TProgressRec&, bool) {
        p.Width = Integer(s->GetPosition());
    };
    auto pngIcon = [](Cardinal w, Cardinal h) {
        TBytesBuilder b;
        b.U16(0).U16(1).U16(1).Raw({0, 0, 0, 0}).U16(1).U16(32).U32(33).U32(22);
        b.Raw({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}).U32(0x0D000000).Text("IHDR");
        b.U8(w >> 24).U8(w >> 16).U8(w >> 8).U8(w).U8(h >> 24).U8(h >> 16).U8(h >> 8).U8(h).Zeros(5);
        return b.B;
    };
    TBitmap b;
    TIOParamsVals p;
    EXPECT_TRUE(DecodeIcon(pngIcon(256, 256), &b, p));
    seenAt = p.Width;
    EXPECT_EQ(seenAt, 22);
    // A size no bitmap should take is refused before the PNG codec sees it.
    p.Width = 0;
    EXPECT_FALSE(DecodeIcon(pngIcon(0x0A1A0A0D, 0x0A1A0A0D), &b, p));
    EXPECT_EQ(p.Width, 0);
    ImgCodecs() = saved;
}

// An icon (type 1) or cursor (type 2) file of one entry of w x h pixels at the bit count, with its
// colour table, colour rows and mask rows as stored (bottom row first).
Bytes IconFile(int Type, int W, int H, int Bits, const std::vector<TImgRGB>& Palette, const Bytes& Rows,
               const Bytes& Mask) {
    TBytesBuilder b;
    const size_t size = 40 + Palette.size() * 4 + Rows.size() + Mask.size();
    const unsigned colours = unsigned(Palette.size());
    b.U16(0).U16(unsigned(Type)).U16(1).U8(unsigned(W)).U8(unsigned(H)).U8(colours).U8(0).U16(1).U16(unsigned(Bits));
    b.U32(Cardinal(size)).U32(22);
    b.U32(40).U32(Cardinal(W)).U32(Cardinal(H * 2)).U16(1).U16(unsigned(Bits)).Zeros(16).U32(colours).U32(0);
    for (const TImgRGB& c : Palette) b.U8(c.b).U8(c.g).U8(c.r).U8(0);
    return b.Raw(Rows).Raw(Mask).B;
}

// Icons and cursors of every depth their format defines are read, transparent pixels showing the
// background: 16-bit icons as Pillow reads them, 2-bit ones as their 4-bit twin reads in
// ImageMagick, 24-bit cursors as their icon twin. Other depths are refused with their reason, and
// an entry whose rows end early keeps those read and says it was cut short, as one whose mask
// ends early does (ImageMagick refuses both).
TEST(FormatsIco, EveryDefinedDepthIsReadAndTheRestRefused) {
    if (!oracle::HaveTool("convert") || oracle::PillowPython().empty()) GTEST_SKIP() << "needs ImageMagick and Pillow";
    const int w = 5, h = 3;
    // The mask: pixel (1, 0) of the top row transparent, the rest opaque; rows of 4 bytes.
    Bytes mask(12, 0);
    mask[8] = 0x40;
    Bytes rows16, rows2, rows4, rows24;
    const std::vector<TImgRGB> four = {ImgRGB(200, 20, 10), ImgRGB(10, 180, 40), ImgRGB(30, 60, 220), ImgRGB(0, 0, 0)};
    for (int y = h - 1; y >= 0; --y) {
        Bytes r16(12, 0), r2(4, 0), r4(4, 0), r24(16, 0);
        for (int x = 0; x < w; ++x) {
            const Word v = Word(((x * 7 + y) % 32) << 10 | ((x * 3 + y * 11) % 32) << 5 | (x * 13 + y * 5) % 32);
            StoreLE16(&r16[size_t(x) * 2], v);
            const int i = (x + 2 * y) % 4;
            r2[size_t(x / 4)] |= Byte(i << (6 - 2 * (x % 4)));
            r4[size_t(x / 2)] |= Byte(i << (x % 2 ? 0 : 4));
            r24[size_t(x) * 3] = Byte(x * 50);
            r24[size_t(x) * 3 + 1] = Byte(y * 90);
            r24[size_t(x) * 3 + 2] = Byte(200 - x * 10);
        }
        rows16.insert(rows16.end(), r16.begin(), r16.end());
        rows2.insert(rows2.end(), r2.begin(), r2.end());
        rows4.insert(rows4.end(), r4.begin(), r4.end());
        rows24.insert(rows24.end(), r24.begin(), r24.end());
    }
    const Bytes opaque(12, 0);
    auto loaded = [](const char* Ext, const Bytes& File) {
        const std::string path = TempFile("lumora-icon-" + std::to_string(getpid()) + Ext, File);
        oracle::TLoad load = oracle::LoadAny(path);
        std::remove(path.c_str());
        return load;
    };
    auto read = [](bool UsePillow, const Bytes& File) {
        const std::string path = TempFile("lumora-theirs-" + std::to_string(getpid()) + ".ico", File);
        oracle::TImage theirs;
        EXPECT_TRUE(UsePillow ? oracle::Pillow(path, theirs) : oracle::Magick(path, theirs));
        std::remove(path.c_str());
        return theirs;
    };
    {
        SCOPED_TRACE("16 bits");
        const Bytes icon = IconFile(1, w, h, 16, {}, rows16, mask);
        const oracle::TLoad ours = loaded(".ico", icon);
        EXPECT_TRUE(ours.Ok) << ours.Failure;
        EXPECT_LE(MaxDifference(ours.Image, read(true, icon)), 1);
    }
    {
        SCOPED_TRACE("2 bits");
        const oracle::TLoad ours = loaded(".ico", IconFile(1, w, h, 2, four, rows2, mask));
        EXPECT_TRUE(ours.Ok) << ours.Failure;
        EXPECT_EQ(MaxDifference(ours.Image, read(false, IconFile(1, w, h, 4, four, rows4, mask))), 0);
    }
    {
        SCOPED_TRACE("24-bit cursor");
        const oracle::TLoad ours = loaded(".cur", IconFile(2, w, h, 24, {}, rows24, opaque));
        EXPECT_TRUE(ours.Ok) << ours.Failure;
        EXPECT_EQ(MaxDifference(ours.Image, read(false, IconFile(1, w, h, 24, {}, rows24, opaque))), 0);
    }
    {
        SCOPED_TRACE("64 bits");
        const Bytes icon = IconFile(1, w, h, 64, {}, Bytes(120, 0), mask);
        const oracle::TLoad ours = loaded(".ico", icon);
        EXPECT_FALSE(ours.Ok);
        EXPECT_EQ(ours.Failure, "Icons of 64 bits a pixel are not read.");
        oracle::TImage theirs;
        const std::string path = TempFile("lumora-theirs-" + std::to_string(getpid()) + ".ico", icon);
        EXPECT_FALSE(oracle::Magick(path, theirs));
        std::remove(path.c_str());
    }
    {
        SCOPED_TRACE("cut short");
        const Bytes whole = IconFile(1, w, h, 4, four, rows4, mask);
        const oracle::TLoad ours = loaded(".ico", Bytes(whole.begin(), whole.begin() + 22 + 40 + 16 + 4 + 2));
        EXPECT_FALSE(ours.Ok);
        EXPECT_EQ(ours.Failure, "The file ends before the picture does.");
        const oracle::TImage theirs = read(false, whole);
        ASSERT_EQ(ours.Image.Height, h);
        // The bottom row was read (the mask was not: none of it shows the background).
        const size_t row = size_t(w) * 3;
        EXPECT_TRUE(std::equal(theirs.RGB.end() - row, theirs.RGB.end(), ours.Image.RGB.end() - row));
    }
    {
        SCOPED_TRACE("cut inside the mask");
        const Bytes whole = IconFile(1, w, h, 24, {}, rows24, mask);
        const Bytes cut(whole.begin(), whole.end() - 6);
        const oracle::TLoad ours = loaded(".ico", cut);
        EXPECT_FALSE(ours.Ok);
        EXPECT_EQ(ours.Failure, "The file ends before the picture does.");
        EXPECT_EQ(ours.Image.Height, h);  // its colours are shown
        const std::string path = TempFile("lumora-theirs-" + std::to_string(getpid()) + ".ico", cut);
        const std::string said = oracle::FirstComplaints("convert", {path}).front();
        EXPECT_NE(said.find("end-of-file"), std::string::npos) << said;
        std::remove(path.c_str());
    }
}

// A 24-bit entry's mask leaves its pixels transparent as at the other depths, and the reader says
// its file held transparency, so that a save that drops it asks first: an icon the test writes
// and its cursor twin, and a 24-bit twin of an icon ImageMagick makes from a picture with
// transparent pixels (its colours without their alpha, its own mask), each as ImageMagick reads it.
TEST(FormatsIco, TwentyFourBitEntriesApplyTheirMask) {
    if (!oracle::HaveTool("convert")) GTEST_SKIP() << "needs ImageMagick";
    const int w = 5, h = 3;
    Bytes mask(12, 0);
    mask[8] = 0x40;  // pixel (1, 0) of the top row transparent
    Bytes rows;
    for (int y = h - 1; y >= 0; --y) {
        Bytes r(16, 0);
        for (int x = 0; x < w; ++x) {
            r[size_t(x) * 3] = Byte(x * 50);
            r[size_t(x) * 3 + 1] = Byte(y * 90);
            r[size_t(x) * 3 + 2] = Byte(200 - x * 10);
        }
        rows.insert(rows.end(), r.begin(), r.end());
    }
    // ImageMagick's icon (32-bit pixels with alpha, and a mask), made 24-bit.
    const std::string source = ::testing::TempDir() + "lumora-magick-" + std::to_string(getpid()) + ".ico";
    const std::string make = "convert -size 7x5 gradient:red-blue -alpha set -channel A -fx 'i<3&&j<2?0:1' +channel '";
    ASSERT_EQ(std::system((make + source + "'").c_str()), 0);
    std::ifstream in(source, std::ios::binary);
    const Bytes magick((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(source.c_str());
    ASSERT_GT(magick.size(), 22u + 40u);
    const size_t at = LoadLE32(magick.data() + 18);
    ASSERT_EQ(LoadLE16(magick.data() + at + 14), 32) << "ImageMagick wrote no 32-bit icon";
    const int mw = int(LoadLE32(magick.data() + at + 4)), mh = int(LoadLE32(magick.data() + at + 8)) / 2;
    Bytes magickRows;
    for (int k = 0; k < mh; ++k) {
        Bytes r(size_t((mw * 3 + 3) / 4 * 4), 0);
        for (int x = 0; x < mw; ++x)
            std::copy_n(magick.begin() + std::ptrdiff_t(at + 40 + size_t(k * mw + x) * 4), 3, r.begin() + x * 3);
        magickRows.insert(magickRows.end(), r.begin(), r.end());
    }
    const size_t maskAt = at + 40 + size_t(mw * mh) * 4;
    const size_t maskBytes = size_t((mw + 31) / 32 * 4 * mh);
    ASSERT_LE(maskAt + maskBytes, magick.size());
    const Bytes magickMask(magick.begin() + std::ptrdiff_t(maskAt),
                           magick.begin() + std::ptrdiff_t(maskAt + maskBytes));
    ASSERT_TRUE(std::any_of(magickMask.begin(), magickMask.end(), [](Byte b) { return b != 0; }));
    struct TCase {
        const char* Name;
        const char* Ext;
        Bytes File;
        Bytes Twin;  // an icon ImageMagick reads as the file should read
    };
    const TCase cases[] = {
        {"written icon", ".ico", IconFile(1, w, h, 24, {}, rows, mask), IconFile(1, w, h, 24, {}, rows, mask)},
        {"written cursor", ".cur", IconFile(2, w, h, 24, {}, rows, mask), IconFile(1, w, h, 24, {}, rows, mask)},
        {"ImageMagick's icon made 24-bit", ".ico", IconFile(1, mw, mh, 24, {}, magickRows, magickMask), magick},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = TempFile("lumora-masked-" + std::to_string(getpid()) + c.Ext, c.File);
        const std::string twin = TempFile("lumora-twin-" + std::to_string(getpid()) + ".ico", c.Twin);
        const oracle::TLoad ours = oracle::LoadAny(path);
        EXPECT_TRUE(ours.Ok) << ours.Failure;
        oracle::TImage theirs;
        ASSERT_TRUE(oracle::Magick(twin, theirs));
        EXPECT_EQ(MaxDifference(ours.Image, theirs), 0);
        EXPECT_EQ(ours.Image.RGB[3], 255);  // pixel (1, 0) shows the white laid under it
        // The reader says its file held transparency, and a save as a bitmap would lose it.
        TBitmap bitmap;
        TImagoIO* io = new TImagoIO(nullptr);
        io->SetAttachedBitmap(&bitmap);
        io->LoadFromFile(path);
        const TIOParamsVals& read = *io->GetParams();
        EXPECT_TRUE(read.FileTransparent);
        const std::vector<std::string> unkept = UnkeptBySave(read, &bitmap, {ioBMP});
        EXPECT_NE(std::find(unkept.begin(), unkept.end(), "transparent areas"), unkept.end());
        io->Free();
        std::remove(path.c_str());
        std::remove(twin.c_str());
    }
}

// A 1-bit icon or cursor whose two colours are not black and white shows those colours, its
// transparent pixels the background, as ImageMagick and Pillow read it; one of black and white
// stays a 1-bit picture of them.
TEST(FormatsIco, OneBitEntriesShowTheirTwoColours) {
    if (!oracle::HaveTool("convert") || oracle::PillowPython().empty()) GTEST_SKIP() << "needs ImageMagick and Pillow";
    const int w = 5, h = 3;
    Bytes mask(12, 0);
    mask[8] = 0x40;  // pixel (1, 0) of the top row transparent
    Bytes rows;
    for (int y = h - 1; y >= 0; --y) {
        Bytes r(4, 0);
        for (int x = 0; x < w; ++x)
            if ((x + y) % 2) r[0] |= Byte(0x80 >> x);
        rows.insert(rows.end(), r.begin(), r.end());
    }
    const std::vector<TImgRGB> colours = {ImgRGB(200, 20, 10), ImgRGB(30, 60, 220)};
    for (int type : {1, 2}) {
        SCOPED_TRACE(type == 1 ? "icon" : "cursor");
        const std::string ext = type == 1 ? ".ico" : ".cur";
        const std::string path = TempFile("lumora-two-colours-" + std::to_string(getpid()) + ext,
                                          IconFile(type, w, h, 1, colours, rows, mask));
        const oracle::TLoad ours = oracle::LoadAny(path);
        EXPECT_TRUE(ours.Ok) << ours.Failure;
        oracle::TImage magick, pillow;
        ASSERT_TRUE(oracle::Magick(path, magick));
        EXPECT_EQ(MaxDifference(ours.Image, magick), 0);
        if (type == 1) {
            ASSERT_TRUE(oracle::Pillow(path, pillow));
            EXPECT_EQ(MaxDifference(ours.Image, pillow), 0);
        }
        std::remove(path.c_str());
    }
    // Black and white: a 1-bit picture.
    const std::string path = TempFile("lumora-black-white-" + std::to_string(getpid()) + ".ico",
                                      IconFile(1, w, h, 1, {ImgRGB(0, 0, 0), ImgRGB(255, 255, 255)}, rows, mask));
    TBitmap b;
    TImagoIO* io = new TImagoIO(nullptr);
    io->SetAttachedBitmap(&b);
    io->SetBackground(clWhite);
    io->LoadFromFile(path);
    EXPECT_FALSE(io->GetAborting());
    io->Free();
    std::remove(path.c_str());
    EXPECT_EQ(b.GetPixelFormat(), pf1bit);
}

// Pixels of 32 bits with their alpha, bottom row first: red fading out to the right, a blue
// opaque pixel, a green one half transparent.
Bytes AlphaRows(int W, int H) {
    Bytes rows;
    for (int y = H - 1; y >= 0; --y)
        for (int x = 0; x < W; ++x) {
            const Byte a = Byte(255 - x * 255 / (W - 1));
            const bool blue = x == 1 && y == 1, green = x == 2 && y == 0;
            rows.insert(rows.end(), {Byte(blue ? 255 : 0), Byte(green ? 200 : 0), Byte(blue || green ? 0 : 220),
                                     Byte(blue    ? 255
                                          : green ? 128
                                                  : a)});
        }
    return rows;
}

// An information header of version 5 (124 bytes) for W x H pixels of 32 bits with an alpha mask.
TBytesBuilder& VersionFiveHeader(TBytesBuilder& b, int W, int H, Cardinal Compression) {
    b.U32(124).U32(Cardinal(W)).U32(Cardinal(H)).U16(1).U16(32).U32(Compression).U32(0).U32(2835).U32(2835);
    b.U32(0).U32(0).U32(0x00FF0000).U32(0x0000FF00).U32(0x000000FF).U32(0xFF000000).Text("BGRs");
    return b.Zeros(124 - 60);
}

// A 32-bit bitmap whose header gives an alpha mask shows its pixels laid over the background by
// their alpha, as ImageMagick and Pillow lay them over white; the same icon entry with a header
// of version 5 is read so too, as Pillow reads it (ImageMagick 6 reads such an entry's pixels from
// inside its header).
TEST(FormatsBmpConformance, AlphaOfThirtyTwoBitPixelsShowsTheBackground) {
    if (!oracle::HaveTool("convert") || oracle::PillowPython().empty()) GTEST_SKIP() << "needs ImageMagick and Pillow";
    const int w = 6, h = 3;
    const Bytes rows = AlphaRows(w, h);
    TBytesBuilder bmp;
    bmp.Text("BM").U32(Cardinal(14 + 124 + rows.size())).U32(0).U32(14 + 124);
    VersionFiveHeader(bmp, w, h, BI_BITFIELDS).Raw(rows);
    TBytesBuilder icon;
    icon.U16(0).U16(1).U16(1).U8(unsigned(w)).U8(unsigned(h)).U8(0).U8(0).U16(1).U16(32);
    icon.U32(Cardinal(124 + rows.size() + 4 * h)).U32(22);
    VersionFiveHeader(icon, w, h * 2, BI_RGB).Raw(rows).Zeros(size_t(4 * h));
    for (const auto& [name, file] : {std::pair{".bmp", bmp.B}, std::pair{".ico", icon.B}}) {
        SCOPED_TRACE(name);
        const std::string path = TempFile("lumora-alpha-" + std::to_string(getpid()) + name, file);
        const oracle::TLoad ours = oracle::LoadAny(path);
        ASSERT_TRUE(ours.Ok) << ours.Failure;
        oracle::TImage theirs;
        ASSERT_TRUE(oracle::Pillow(path, theirs));
        EXPECT_LE(MaxDifference(ours.Image, theirs), 1);
        if (std::string(name) == ".bmp") {
            ASSERT_TRUE(oracle::Magick(path, theirs));
            EXPECT_LE(MaxDifference(ours.Image, theirs), 1);
        }
        std::remove(path.c_str());
    }
    // On another background the transparent pixels show it; without an alpha mask (a header of
    // 40 bytes) the fourth byte is no alpha.
    TBitmap b;
    TIOParamsVals p;
    p.BMPBackground = ImgRGB(10, 20, 30);
    ASSERT_TRUE(DecodeBMP(bmp.B, &b, p));
    EXPECT_EQ(Px(&b, w - 1, 0), ImgRGB(10, 20, 30));
    EXPECT_EQ(Px(&b, 1, 1), ImgRGB(0, 0, 255));
    ASSERT_TRUE(DecodeBMP(MakeBMP(w, h, 32, 0, {}, rows), &b, p));
    EXPECT_EQ(Px(&b, w - 1, 0), ImgRGB(220, 0, 0));
}

// The entry an icon file shows most of: the largest, and of those the deepest, wherever the
// directory lists it.
TEST(FormatsIco, TheLargestDeepestEntryIsFound) {
    auto directory = [](std::vector<std::array<int, 3>> Entries) {
        TBytesBuilder b;
        b.U16(0).U16(1).U16(unsigned(Entries.size()));
        for (const auto& e : Entries) {
            b.U8(unsigned(e[0] & 0xFF)).U8(unsigned(e[0] & 0xFF)).U8(e[2] <= 8 ? 1u << e[2] & 0xFF : 0).U8(0);
            b.U16(1).U16(unsigned(e[1])).U32(40).U32(0);
        }
        return b.B;
    };
    const struct {
        std::vector<std::array<int, 3>> Entries;  // side (256 as 0), bit count, colour bits
        Integer Best;
    } cases[] = {
        {{{32, 4, 4}, {48, 32, 32}, {16, 32, 32}}, 1},
        {{{48, 8, 8}, {48, 32, 32}, {48, 4, 4}}, 1},
        {{{16, 32, 32}, {256, 32, 32}, {48, 32, 32}}, 1},
        {{{32, 0, 2}, {32, 0, 4}}, 1},  // no bit count: the colour count's
        {{{32, 32, 32}}, 0},
    };
    for (const auto& c : cases) {
        TMemoryStream s;
        StreamOf(directory(c.Entries), s);
        EXPECT_EQ(ICOLargestEntry(&s), c.Best);
        EXPECT_EQ(s.GetPosition(), 0);
    }
}

TEST(FormatsIco, ContentTests) {
    const Bytes icon = MakeIcon(1, 2, 2, 2, 4, 1);
    const Bytes cursor = MakeIcon(2, 2, 2, 2, 4, 1);
    TMemoryStream s;
    StreamOf(icon, s);
    s.SetPosition(0);
    EXPECT_TRUE(IsICOStream(&s));
    EXPECT_EQ(s.GetPosition(), 0);
    EXPECT_FALSE(IsCURStream(&s));
    StreamOf(cursor, s);
    EXPECT_TRUE(IsCURStream(&s));
    EXPECT_FALSE(IsICOStream(&s));
    StreamOf(Bytes(icon.begin(), icon.begin() + 22), s);
    EXPECT_FALSE(IsICOStream(&s));
    Bytes intoDirectory = icon;
    intoDirectory[6 + 12] = 21;  // the image would start inside the entry
    StreamOf(intoDirectory, s);
    EXPECT_FALSE(IsICOStream(&s));
    Bytes reserved = icon;
    reserved[6 + 3] = 1;
    StreamOf(reserved, s);
    EXPECT_FALSE(IsICOStream(&s));
}

}  // namespace
