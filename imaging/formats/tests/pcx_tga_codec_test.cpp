// The PCX and Targa codecs: fixtures against the reference decoders, our files in the reference
// decoders, and the rules of each format.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>

#include "framework/date_time.h"
#include "framework/testing/tool_run.h"
#include "imaging/formats/pcx_codec.h"
#include "imaging/formats/tga_codec.h"
#include "imaging/formats/tests/codec_bytes.h"
#include "imaging/tests/image_fixture.h"

namespace {

// ---- PCX ---------------------------------------------------------------------------------------

bool DecodePCX(const Bytes& Data, TBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly = false) {
    return Decode(Data, [&](TStream* s, TProgressRec& p) {
        PCXDecodeStream(s, Bitmap, Params, Int64(Data.size()), p, ParamsOnly);
    });
}

Bytes EncodePCX(TBitmap* Bitmap, TIOParamsVals& Params) {
    return Encode([&](TStream* s, TProgressRec& p) { PCXEncodeStream(s, Bitmap, Params, p); });
}

// A PCX header for one or more planes of the given window.
TBytesBuilder PCXHeader(int bits, int planes, int bytesPerLine, int x1 = 0, int y1 = 0, int x2 = 0, int y2 = 0,
                        int dpiX = 72, int dpiY = 72, bool encoded = true) {
    TBytesBuilder b;
    b.U8(0x0A).U8(5).U8(encoded ? 1 : 0).U8(unsigned(bits)).U16(unsigned(x1)).U16(unsigned(y1)).U16(unsigned(x2));
    b.U16(unsigned(y2)).U16(unsigned(dpiX)).U16(unsigned(dpiY));
    for (int i = 0; i < 16; ++i) b.U8(i * 16).U8(0).U8(255 - i * 16);
    b.U8(0).U8(unsigned(planes)).U16(unsigned(bytesPerLine)).U16(1).Zeros(58);
    return b;
}

TEST(FormatsPcxTgaConformance, PCXFixturesDecodeAsTheReferenceDecodersDo) {
    ExpectFixturesMatch({{"pcx_8bit_netpbm.pcx", "pcxtoppm"},
                         {"pcx_24bit_netpbm.pcx", "pcxtoppm"},
                         {"pcx_4planes_netpbm.pcx", "pcxtoppm"},
                         {"pcx_packed4_netpbm.pcx", "pcxtoppm"},
                         // ImageMagick shows this file inverted: its palette and netpbm agree with us.
                         {"pcx_1bit_netpbm.pcx", "pcxtoppm", false},
                         {"pcx_magick.pcx", "pcxtoppm"}});
}

TEST(FormatsPcxTgaConformance, WrittenPCXFilesReadTheSameInTheReferenceDecoders) {
    struct TCase {
        const char* Name;
        Integer Bits, Samples;
        Byte Compression;
    };
    const TCase cases[] = {{"w1.pcx", 1, 1, 1},  {"w1raw.pcx", 1, 1, 0}, {"w4.pcx", 4, 1, 1},   {"w8.pcx", 8, 1, 1},
                           {"w8raw.pcx", 8, 1, 0}, {"w24.pcx", 8, 3, 1}, {"w24raw.pcx", 8, 3, 0}, {"w15.pcx", 5, 3, 1}};
    Bmp colour = Picture(), mono = Mono();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TIOParamsVals params;
        params.BitsPerSample = c.Bits;
        params.SamplesPerPixel = c.Samples;
        params.PCXCompression = c.Compression;
        params.DpiX = params.DpiY = 96;
        TBitmap* source = c.Bits == 1 ? mono.get() : colour.get();
        const Bytes file = EncodePCX(source, params);
        TBitmap back;
        TIOParamsVals read;
        ASSERT_TRUE(DecodePCX(file, &back, read));
        const oracle::TImage ours = oracle::FromBitmap(&back);
        if (c.Bits != 4 && c.Bits != 8) {
            EXPECT_TRUE(ours == oracle::FromBitmap(source));
        }
        if (c.Bits == 8 && c.Samples == 1) {
            EXPECT_EQ(read.GetPaletteCount(), 256);
        }
        // Every line is run-length coded, also without compression (bytes alone), so pcxtoppm
        // reads each file; ImageMagick shows 1-bit files inverted against their palette (as it
        // does netpbm's own).
        EXPECT_EQ(file[2], 1);
        ExpectOraclesAgree(c.Name, file, ours, "pcxtoppm", c.Bits != 1);
    }
}

TEST(FormatsPcx, LineCoder) {
    struct TCase {
        Bytes Line;
        Integer Stride, Offset, Count;
        Bytes Expected;
    };
    const TCase cases[] = {
        {{0xC5, 0x41}, 1, 0, 2, {0xC1, 0xC5, 0x41}},
        {Bytes(70, 7), 1, 0, 70, {0xFF, 7, 0xC7, 7}},
        {{1, 2, 3}, 1, 0, 3, {1, 2, 3, 0}},  // odd count: a pad byte
        {{10, 20, 30, 10, 21, 30}, 3, 1, 2, {20, 21}},
    };
    for (const TCase& c : cases) {
        Bytes out(2 * size_t(c.Count) + 1);
        out.resize(size_t(PCXEncodeLine(out.data(), c.Line.data(), c.Count, c.Stride, c.Offset)));
        EXPECT_EQ(out, c.Expected);
    }
}

TEST(FormatsPcx, RunsCrossLinesAndHeaderFields) {
    // Three planes of 6 bytes a line, 1 row: a run of 10 fills the red line and 4 of the green, as
    // ImageMagick reads it; no writer codes a run past its line, so the read says the data is
    // damaged (Pillow refuses it).
    Bytes file = PCXHeader(8, 3, 6, 0, 0, 5, 0).Raw({0xCA, 9, 1, 2, 0xC6, 3}).B;
    TBitmap b;
    TIOParamsVals p;
    EXPECT_EQ(DecodeReason(
                  file, [&](TStream* s, TProgressRec& r) { PCXDecodeStream(s, &b, p, Int64(file.size()), r, false); }),
              ImgDamagedText);
    EXPECT_EQ(Px(&b, 5, 0), ImgRGB(9, 2, 3));
    EXPECT_EQ(Px(&b, 3, 0), ImgRGB(9, 9, 3));
    EXPECT_EQ(p.SamplesPerPixel, 3);
    EXPECT_EQ(p.GetPaletteCount(), 0);
    // A window from (10, 20) to (109, 69) is 100 x 50; a resolution of 0 gives both the default.
    file = PCXHeader(8, 1, 100, 10, 20, 109, 69, 300, 0).B;
    ASSERT_TRUE(DecodePCX(file, nullptr, p, true));
    EXPECT_EQ(p.Width, 100);
    EXPECT_EQ(p.Height, 50);
    EXPECT_EQ(p.DpiX, 96);
    EXPECT_EQ(p.DpiY, 96);
    // Four planes of 1 bit: 4 bits, one sample, the header's 16 colours.
    file = PCXHeader(1, 4, 2, 0, 0, 7, 0).Raw({0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0}).B;
    ASSERT_TRUE(DecodePCX(file, &b, p));
    EXPECT_EQ(p.BitsPerSample, 4);
    EXPECT_EQ(p.SamplesPerPixel, 1);
    EXPECT_EQ(p.GetPaletteCount(), 16);
    EXPECT_EQ(Px(&b, 0, 0), ImgRGB(15 * 16, 0, 255 - 15 * 16));
    EXPECT_EQ(Px(&b, 1, 0), ImgRGB(0, 0, 255));
    // A header whose line is shorter than the width: the rest of the row is index 0, and an
    // 8-bit file too short to hold a palette gets none read from before its start: it is cut
    // short, its rows shown with the header's colours.
    file = PCXHeader(8, 1, 2, 0, 0, 3, 0).Raw({5, 6}).B;
    EXPECT_FALSE(DecodePCX(file, &b, p));
    EXPECT_EQ(Px(&b, 3, 0), ImgRGB(0, 0, 255));
    // Refused headers.
    for (int at : {0, 2, 3}) {
        Bytes bad = PCXHeader(8, 1, 2, 0, 0, 1, 0).Raw({1, 2}).B;
        bad[size_t(at)] = 9;
        EXPECT_FALSE(DecodePCX(bad, &b, p)) << at;
    }
}

// A PCX file of w x h pixels: the header, then for each row the plane lines Line(y, plane) gives
// (bytes per line long), run-length coded, then Tail.
Bytes PCXFile(int Bits, int Planes, int BytesPerLine, int W, int H, const std::function<Bytes(int, int)>& Line,
              const Bytes& Tail = {}) {
    TBytesBuilder b = PCXHeader(Bits, Planes, BytesPerLine, 0, 0, W - 1, H - 1);
    for (int y = 0; y < H; ++y)
        for (int p = 0; p < Planes; ++p) {
            const Bytes line = Line(y, p);
            Bytes coded(line.size() * 2 + 2);
            coded.resize(size_t(PCXEncodeLine(coded.data(), line.data(), Integer(line.size()), 1, 0)));
            b.Raw(coded);
        }
    return b.Raw(Tail).B;
}

// Layouts ImageMagick reads are read as it reads them: one plane of 2 bits and 2 or 3 planes of
// 1 bit through the header's colours, 2 or 4 planes of 8 bits with the planes' bytes taken in
// turn, three a pixel (four with 4 planes, the fourth an alpha not read). Other layouts are
// refused with their reason. An 8-bit file cut short keeps the rows it holds and the colours of
// its table that are there, as ImageMagick shows them, and says it was cut short.
TEST(FormatsPcxTgaConformance, PCXLayoutsAreReadAsImageMagickReadsThem) {
    if (!oracle::HaveTool("convert")) GTEST_SKIP() << "needs ImageMagick";
    const int w = 11, h = 5;
    auto index = [](int x, int y) { return (x * 5 + y * 3 + x * y) % 16; };
    auto bitPlane = [&](int y, int p) {
        Bytes line(2, 0);
        for (int x = 0; x < w; ++x)
            if ((index(x, y) >> p) & 1) line[size_t(x / 8)] |= Byte(0x80 >> (x % 8));
        return line;
    };
    auto twoBits = [&](int y, int) {
        Bytes line(4, 0);
        for (int x = 0; x < w; ++x) line[size_t(x / 4)] |= Byte((index(x, y) & 3) << (6 - 2 * (x % 4)));
        return line;
    };
    auto bytePlane = [&](int y, int p) {
        Bytes line(12, 0);
        for (int x = 0; x < w; ++x) line[size_t(x)] = p == 3 ? 255 : Byte(x * 23 + y * 41 + p * 70);
        return line;
    };
    // An 8-bit picture whose indexes stay below 16, with a table whose first 16 colours are the
    // header's: the rows read before a cut show the same colours with the table or without.
    Bytes table = {0x0C};
    for (int i = 0; i < 256; ++i) table.insert(table.end(), {Byte(i * 16), 0, Byte(255 - i * 16)});
    const Bytes indexed = PCXFile(
        8, 1, 12, w, h,
        [&](int y, int) {
            Bytes line(12, 0);
            for (int x = 0; x < w; ++x) line[size_t(x)] = Byte(index(x, y));
            return line;
        },
        table);
    struct TCase {
        const char* Name;
        Bytes File;
        const char* Failure;
        size_t ImageMagickFrom = 0;  // ImageMagick's picture: of the file cut at this length (0: whole)
        int RowsShown = h;
    };
    const TCase cases[] = {
        {"1 plane of 2 bits", PCXFile(2, 1, 4, w, h, twoBits), ""},
        {"2 planes of 1 bit", PCXFile(1, 2, 2, w, h, bitPlane), ""},
        {"3 planes of 1 bit", PCXFile(1, 3, 2, w, h, bitPlane), ""},
        {"2 planes of 8 bits", PCXFile(8, 2, 12, w, h, bytePlane), ""},
        {"4 planes of 8 bits", PCXFile(8, 4, 12, w, h, bytePlane), ""},
        {"2 planes of 4 bits", PCXFile(4, 2, 6, w, h, bitPlane), "PCX files of 2 planes of 4 bits are not read."},
        {"5 planes of 1 bit", PCXFile(1, 5, 2, w, h, bitPlane), "PCX files of 5 planes of 1 bit are not read."},
        {"1 plane of 7 bits", PCXFile(7, 1, 12, w, h, bytePlane), "PCX files of 1 plane of 7 bits are not read."},
        {"cut in the colour table", Bytes(indexed.begin(), indexed.end() - 700),
         "The file ends before the picture does.", indexed.size() - 700},
        {"cut in the rows", Bytes(indexed.begin(), indexed.begin() + 128 + 30),
         "The file ends before the picture does.", indexed.size(), 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = TempFile("lumora-pcx-" + std::to_string(getpid()) + ".pcx", c.File);
        const oracle::TLoad ours = oracle::LoadAny(path);
        std::remove(path.c_str());
        EXPECT_EQ(ours.Ok, !*c.Failure);
        EXPECT_EQ(ours.Failure, c.Failure);
        if (std::string(c.Failure).find("not read") != std::string::npos) {
            EXPECT_EQ(ours.Image.Width, 0);
            continue;
        }
        const Bytes theirsFile =
            c.ImageMagickFrom ? Bytes(indexed.begin(), indexed.begin() + c.ImageMagickFrom) : c.File;
        const std::string theirsPath = TempFile("lumora-pcx-theirs-" + std::to_string(getpid()) + ".pcx", theirsFile);
        oracle::TImage theirs;
        ASSERT_TRUE(oracle::Magick(theirsPath, theirs));
        std::remove(theirsPath.c_str());
        ASSERT_EQ(ours.Image.Height, h);
        const size_t shown = size_t(c.RowsShown) * size_t(w) * 3;
        EXPECT_TRUE(std::equal(theirs.RGB.begin(), theirs.RGB.begin() + shown, ours.Image.RGB.begin()));
    }
}

// Four planes of 8 bits are red, green, blue and alpha: each pixel is laid over the background
// by its alpha, as ImageMagick lays it over white (Pillow 9 refuses the layout), and transparent
// parts are not black.
TEST(FormatsPcxTgaConformance, TheFourthPlaneOfEightBitsIsAlpha) {
    if (!oracle::HaveTool("convert")) GTEST_SKIP() << "needs ImageMagick";
    const int w = 7, h = 3;
    const Bytes file = PCXFile(8, 4, 8, w, h, [&](int y, int p) {
        Bytes line(8, 0);
        for (int x = 0; x < w; ++x)
            line[size_t(x)] = p == 3 ? Byte(x * 255 / (w - 1)) : Byte(30 + x * 20 + y * 50 + p * 40);
        return line;
    });
    const std::string path = TempFile("lumora-pcx-alpha-" + std::to_string(getpid()) + ".pcx", file);
    const oracle::TLoad ours = oracle::LoadAny(path);
    oracle::TImage magick;
    ASSERT_TRUE(oracle::Magick(path, magick));
    std::remove(path.c_str());
    EXPECT_TRUE(ours.Ok) << ours.Failure;
    EXPECT_LE(MaxDifference(ours.Image, magick), 1);
    // The transparent first column is the white background.
    EXPECT_EQ(ours.Image.RGB[0], 255);
}

TEST(FormatsPcx, WrittenLayouts) {
    // A 3-pixel 24-bit image coded: 4 bytes a line, each plane line ending with the extra 0.
    Bmp three = Make24(3, 1, [](Integer x, Integer) { return ImgRGB(Byte(x + 1), 5, 0xC8); });
    TIOParamsVals p;
    Bytes file = EncodePCX(three.get(), p);
    EXPECT_EQ(LoadLE16(&file[66]), 4);
    EXPECT_EQ(file[65], 3);
    EXPECT_EQ(Bytes(file.begin() + 128, file.end()), (Bytes{1, 2, 3, 0, 0xC3, 5, 0, 0xC3, 0xC8, 0}));
    // A red and blue picture at 1 bit: the header palette blue (the darker), then red.
    Bmp two = Make24(4, 2, [](Integer x, Integer) { return x % 2 ? ImgRGB(255, 0, 0) : ImgRGB(0, 0, 255); });
    p.BitsPerSample = 1;
    file = EncodePCX(two.get(), p);
    EXPECT_EQ(Bytes(file.begin() + 16, file.begin() + 22), (Bytes{0, 0, 255, 255, 0, 0}));
    EXPECT_EQ(file[3], 1);
    // 8 bits: the palette follows the last line after the marker byte 12.
    Bmp colour = Picture();
    p.BitsPerSample = 8;
    p.SamplesPerPixel = 1;
    p.PCXCompression = 0;
    file = EncodePCX(colour.get(), p);
    ASSERT_EQ(file.size(), 128u + 14u * 7u + 1u + 768u);
    EXPECT_EQ(file[128 + 14 * 7], 0x0C);
    TBitmap back;
    TIOParamsVals read;
    ASSERT_TRUE(DecodePCX(file, &back, read));
    EXPECT_EQ(read.Palette[file[128]], Px(&back, 0, 0));
}

// ---- Targa -------------------------------------------------------------------------------------

bool DecodeTGA(const Bytes& Data, TBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly = false) {
    return Decode(Data, [&](TStream* s, TProgressRec& p) { TGADecodeStream(s, Bitmap, Params, ParamsOnly, p); });
}

Bytes EncodeTGA(TBitmap* Bitmap, TIOParamsVals& Params) {
    return Encode([&](TStream* s, TProgressRec& p) { TGAEncodeStream(s, Bitmap, Params, p); });
}

TBytesBuilder TGAHeader(int type, int bits, int w, int h, int descriptor, int mapType = 0, int first = 0,
                        int count = 0, int entry = 0, int idLength = 0) {
    TBytesBuilder b;
    b.U8(unsigned(idLength)).U8(unsigned(mapType)).U8(unsigned(type)).U16(unsigned(first)).U16(unsigned(count));
    b.U8(unsigned(entry)).U16(0).U16(0).U16(unsigned(w)).U16(unsigned(h)).U8(unsigned(bits)).U8(unsigned(descriptor));
    return b;
}

TEST(FormatsPcxTgaConformance, TargaFixturesDecodeAsTheReferenceDecodersDo) {
    ExpectFixturesMatch({{"tga_rgb_rle_netpbm.tga", "tgatoppm"},
                         {"tga_rgb_netpbm.tga", "tgatoppm"},
                         {"tga_cmap_rle_netpbm.tga", "tgatoppm"},
                         {"tga_cmap_netpbm.tga", "tgatoppm"},
                         {"tga_grey_magick.tga", "tgatoppm"},
                         {"tga_rgb_rle_magick.tga", "tgatoppm"},
                         {"tga_16bit_own.tga", "tgatoppm", true, 1},
                         {"tga_32bit_topdown_own.tga", "tgatoppm"},
                         {"tga_cmap_rle_crossing_own.tga", "tgatoppm"}});
}

// Targa variants: a colour map of one-byte entries is read as grey levels, as ImageMagick reads
// it (Pillow too, in the first row); a colour-mapped image without a map, grey pixels of 24 bits and colour-map
// indexes of 16 bits are refused with their reason, as a reference decoder refuses each; rows cut
// short stay as read, as ImageMagick shows them in the whole file, and the load says so.
TEST(FormatsPcxTgaConformance, TargaVariantsAreReadOrRefusedWithTheirReason) {
    if (!oracle::HaveTool("convert") || oracle::PillowPython().empty()) GTEST_SKIP() << "needs ImageMagick and Pillow";
    const int w = 5, h = 3;
    Bytes indexes, rgb;
    for (int i = 0; i < w * h; ++i) {
        indexes.push_back(Byte(i % 4));
        rgb.insert(rgb.end(), {Byte(i * 17), Byte(255 - i * 9), Byte(i * 5)});
    }
    Bytes wide;
    for (const Byte i : indexes) wide.insert(wide.end(), {i, 0});
    const Bytes truecolour = TGAHeader(2, 24, w, h, 0x20).Raw(rgb).B;
    struct TCase {
        const char* Name;
        Bytes File;
        const char* Failure;
        bool PillowRefuses = false;
    };
    const TCase cases[] = {
        {"map of grey bytes", TGAHeader(1, 8, w, h, 0x20, 1, 0, 4, 8).Raw({0, 90, 180, 255}).Raw(indexes).B, ""},
        {"colour-mapped without a map", TGAHeader(1, 8, w, h, 0x20).Raw(indexes).B,
         "Colour-mapped Targa files without a colour map are not read."},
        {"grey of 24 bits", TGAHeader(3, 24, w, h, 0x20).Raw(rgb).B,
         "Grey Targa files of 24 bits a pixel are not read.", true},
        {"16-bit indexes", TGAHeader(1, 16, w, h, 0x20, 1, 0, 4, 24).Zeros(12).Raw(wide).B,
         "Colour-mapped Targa files of 16 bits a pixel are not read.", true},
        {"cut short", Bytes(truecolour.begin(), truecolour.end() - 20), "The file ends before the picture does."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = TempFile("lumora-tga-" + std::to_string(getpid()) + ".tga", c.File);
        const oracle::TLoad ours = oracle::LoadAny(path);
        oracle::TImage magick, pillow;
        const bool magickReads = oracle::Magick(path, magick);
        const bool pillowReads = oracle::Pillow(path, pillow);
        std::remove(path.c_str());
        EXPECT_EQ(ours.Ok, !*c.Failure);
        EXPECT_EQ(ours.Failure, c.Failure);
        if (ours.Ok) {
            EXPECT_TRUE(magickReads && ours.Image == magick);
            EXPECT_TRUE(pillowReads &&
                        std::equal(pillow.RGB.begin(), pillow.RGB.begin() + w * 3, ours.Image.RGB.begin()));
        } else if (std::string(c.Failure).find("not read") != std::string::npos) {
            EXPECT_EQ(ours.Image.Width, 0);
            EXPECT_FALSE(c.PillowRefuses ? pillowReads : magickReads);
        } else {
            const std::string whole = TempFile("lumora-tga-whole-" + std::to_string(getpid()) + ".tga", truecolour);
            ASSERT_TRUE(oracle::Magick(whole, magick));
            std::remove(whole.c_str());
            const size_t rows = size_t((rgb.size() - 20) / (w * 3)) * w * 3;
            ASSERT_EQ(ours.Image.Height, h);
            EXPECT_TRUE(std::equal(magick.RGB.begin(), magick.RGB.begin() + rows, ours.Image.RGB.begin()));
        }
    }
}

// Every origin the descriptor gives (bit 4 right to left, bit 5 top down), and 5-bit channels of
// 16-bit pixels and of 15 and 16-bit colour maps, read as ImageMagick and Pillow read them; where
// the descriptor gives 16-bit pixels 1 attribute bit, their top bit, as ImageMagick reads it, is
// their alpha (clear: transparent).
TEST(FormatsPcxTgaConformance, OriginsAndFiveBitChannelsReadAsTheOtherReadersReadThem) {
    if (!oracle::HaveTool("convert") || oracle::PillowPython().empty()) GTEST_SKIP() << "needs ImageMagick and Pillow";
    const int w = 4, h = 3;
    Bytes rgb, pixels16, attributed16, indexes;
    for (int i = 0; i < w * h; ++i) {
        rgb.insert(rgb.end(), {Byte(i * 21), Byte(250 - i * 13), Byte(i % 3 * 120)});
        // 5-5-5 colours from black to white through odd values.
        const unsigned v = unsigned(i * 0x0C63 + (i == w * h - 1 ? 0x7FFF : 0)) & 0x7FFF;
        pixels16.insert(pixels16.end(), {Byte(v), Byte(v >> 8)});
        attributed16.insert(attributed16.end(), {Byte(v), Byte((v >> 8) | (i % 3 ? 0x80 : 0))});
        indexes.push_back(Byte(i % 5));
    }
    auto map16 = [](TBytesBuilder b) {
        for (const unsigned v : {0x0000u, 0x7FFFu, 0x001Fu, 0x03E0u, 0x4210u}) b.U16(v);
        return b;
    };
    struct TCase {
        const char* Name;
        Bytes File;
        // Pillow 9 takes the entries of a 15-bit map for other colours, and an attribute bit for
        // none.
        bool Pillow = true;
        bool Transparent = false;
    };
    const TCase cases[] = {
        {"bottom left", TGAHeader(2, 24, w, h, 0x00).Raw(rgb).B},
        {"bottom right", TGAHeader(2, 24, w, h, 0x10).Raw(rgb).B},
        {"top left", TGAHeader(2, 24, w, h, 0x20).Raw(rgb).B},
        {"top right", TGAHeader(2, 24, w, h, 0x30).Raw(rgb).B},
        {"16-bit pixels", TGAHeader(2, 16, w, h, 0x20).Raw(pixels16).B},
        {"16-bit pixels with an attribute bit", TGAHeader(2, 16, w, h, 0x21).Raw(attributed16).B, false, true},
        {"16-bit pixels with an attribute bit, run-length coded",
         TGAHeader(10, 16, w, h, 0x21).U8(w * h - 1).Raw(attributed16).B, false, true},
        {"16-bit colour map", map16(TGAHeader(1, 8, w, h, 0x20, 1, 0, 5, 16)).Raw(indexes).B},
        {"15-bit colour map", map16(TGAHeader(1, 8, w, h, 0x20, 1, 0, 5, 15)).Raw(indexes).B, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = TempFile("lumora-origin-" + std::to_string(getpid()) + ".tga", c.File);
        const oracle::TLoad ours = oracle::LoadAny(path);
        oracle::TImage magick, pillow;
        const bool magickReads = oracle::Magick(path, magick), pillowReads = oracle::Pillow(path, pillow);
        std::remove(path.c_str());
        ASSERT_TRUE(ours.Ok) << ours.Failure;
        ASSERT_TRUE(magickReads && pillowReads);
        const int toMagick = oracle::MaxDifference(ours.Image, magick);
        const int toPillow = oracle::MaxDifference(ours.Image, pillow);
        EXPECT_TRUE(toMagick >= 0 && toMagick <= 1) << "ImageMagick differs by " << toMagick;
        EXPECT_TRUE(!c.Pillow || (toPillow >= 0 && toPillow <= 1)) << "Pillow differs by " << toPillow;
        // What a save that drops it asks about.
        TBitmap b;
        TIOParamsVals p;
        ASSERT_TRUE(DecodeTGA(c.File, &b, p));
        EXPECT_EQ(p.FileTransparent, c.Transparent);
    }
}

TEST(FormatsPcxTgaConformance, GreyPixelsWithAlphaShowTheirGrey) {
    // 16-bit grey and alpha pixels, raw from the bottom row and run-length coded from the top one.
    // ImageMagick and netpbm read them as 5-5-5 colours, so the pictures are compared with the
    // grey picture the fixture script wrote beside them.
    oracle::TImage grey;
    ASSERT_TRUE(oracle::RunPNM("cat '" + oracle::FixturePath("tga_grey_alpha_own.pgm") + "'", grey));
    for (const char* file : {"tga_grey_alpha_own.tga", "tga_grey_alpha_rle_topdown_own.tga"}) {
        SCOPED_TRACE(file);
        oracle::TImage ours;
        ASSERT_TRUE(oracle::LoadOurs(oracle::FixturePath(file), ours));
        EXPECT_TRUE(ours == grey);
    }
}

// A 32-bit Targa file's alpha lays its pixels over the background, as ImageMagick and Pillow lay
// them over white; on another background the transparent pixels show it, and without attribute
// bits in the descriptor the fourth byte is no alpha.
TEST(FormatsPcxTgaConformance, AlphaOfThirtyTwoBitPixelsShowsTheBackground) {
    if (!oracle::HaveTool("convert") || oracle::PillowPython().empty()) GTEST_SKIP() << "needs ImageMagick and Pillow";
    const std::string path = "/tmp/lumora-tga-alpha-" + std::to_string(getpid()) + ".tga";
    // Opaque red, half-transparent blue, a quarter of green, and transparent black elsewhere.
    ASSERT_EQ(testtools::RunTool("convert -size 4x2 xc:none -fill 'rgba(255,0,0,1)' -draw 'point 0,0' "
                                 "-fill 'rgba(0,0,255,0.5)' -draw 'point 1,0' -fill 'rgba(0,128,0,0.25)' "
                                 "-draw 'point 2,1' -compress none -depth 8 '" + path + "' 2>&1")
                  .Status,
              0);
    Bytes file;
    {
        std::ifstream in(path, std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(file.size(), 18u);
    ASSERT_EQ(file[16], 32);
    const oracle::TLoad ours = oracle::LoadAny(path);
    ASSERT_TRUE(ours.Ok) << ours.Failure;
    oracle::TImage magick, pillow;
    ASSERT_TRUE(oracle::Magick(path, magick));
    ASSERT_TRUE(oracle::Pillow(path, pillow));
    std::remove(path.c_str());
    EXPECT_LE(oracle::MaxDifference(ours.Image, magick), 1);
    EXPECT_LE(oracle::MaxDifference(ours.Image, pillow), 1);

    TBitmap b;
    TIOParamsVals p;
    p.TGAAlphaBackground = ImgRGB(10, 20, 30);
    ASSERT_TRUE(DecodeTGA(file, &b, p));
    EXPECT_EQ(Px(&b, 3, 0), ImgRGB(10, 20, 30));
    file[17] &= 0xF0;
    ASSERT_TRUE(DecodeTGA(file, &b, p));
    EXPECT_EQ(Px(&b, 3, 0), ImgRGB(0, 0, 0));
}

TEST(FormatsPcxTgaConformance, WrittenTargaFilesReadTheSameInTheReferenceDecoders) {
    struct TCase {
        const char* Name;
        Integer Bits, Samples;
        bool Compressed, Grey;
    };
    const TCase cases[] = {{"w24.tga", 8, 3, false, false}, {"w24rle.tga", 8, 3, true, false},
                           {"w8.tga", 8, 1, false, false},  {"w8rle.tga", 8, 1, true, false},
                           {"w8grey.tga", 8, 1, true, true}, {"w4.tga", 4, 1, true, false}};
    Bmp colour = Picture();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TIOParamsVals params;
        params.BitsPerSample = c.Bits;
        params.SamplesPerPixel = c.Samples;
        params.TGACompressed = c.Compressed;
        params.TGAGrayLevel = c.Grey;
        params.TGADescriptor = "lumora";
        const Bytes file = EncodeTGA(colour.get(), params);
        TBitmap back;
        TIOParamsVals read;
        ASSERT_TRUE(DecodeTGA(file, &back, read));
        EXPECT_EQ(read.TGADescriptor, std::string("lumora") + '\0');
        const oracle::TImage ours = oracle::FromBitmap(&back);
        if (c.Samples == 3) {
            EXPECT_TRUE(ours == oracle::FromBitmap(colour.get()));
        }
        // 16 colours are written as 8-bit indexes into a map of 16 entries.
        if (c.Bits == 4) {
            EXPECT_EQ(file[16], 8);
            EXPECT_EQ(LoadLE16(&file[5]), 16);
        }
        ExpectOraclesAgree(c.Name, file, ours, "tgatoppm");
    }
}

TEST(FormatsTga, ContentTest) {
    struct TCase {
        Bytes Head;
        bool Targa;
    };
    Bytes valid = TGAHeader(2, 24, 1, 1, 0).B;
    Bytes pnm = valid, pnmA = valid, badType = valid, badBits = valid;
    pnm[0] = 'P', pnm[1] = '6', pnm[2] = '\n';  // a valid Targa header behind the PNM signature
    pnmA[0] = 'P', pnmA[1] = '6';
    Bytes pnm2 = TGAHeader(2, 24, 1, 1, 0).B;
    pnm2[0] = 'P', pnm2[1] = '3', pnm2[2] = 2;  // type 2 is no PNM separator: judged by the header
    badType[2] = 4;
    badBits[16] = 15;
    const TCase cases[] = {{valid, true}, {pnm, false}, {pnmA, true}, {pnm2, true}, {badType, false},
                           {badBits, false}, {Bytes(valid.begin(), valid.begin() + 17), false}};
    for (const TCase& c : cases) {
        TMemoryStream s;
        StreamOf(c.Head, s);
        EXPECT_EQ(IsTGAStream(&s), c.Targa);
        EXPECT_EQ(s.GetPosition(), 0);
    }
}

// netpbm names its Targa files with a 10-byte image ID, so they start with the PCX manufacturer
// byte: content detection must still find Targa, and the file must load by content.
TEST(FormatsTga, TargaWithATenByteIdIsNotTakenForPCX) {
    TFileStream s(oracle::FixturePath("tga_rgb_netpbm.tga"), fmOpenRead);
    Byte first = 0;
    ASSERT_GT(s.GetSize(), 129);
    s.ReadBuffer(&first, 1);
    s.SetPosition(0);
    ASSERT_EQ(first, 0x0A);
    EXPECT_EQ(DetectStreamType(&s), ioTGA);
}

TEST(FormatsTga, ColourMapsAndOrientation) {
    // A map from index 10 with 5 entries: pixels use entries 10 to 14, the parameters' palette
    // holds entries 0 to 4 (3-3-2 levels).
    TBytesBuilder mapped = TGAHeader(1, 8, 2, 1, 0x20, 1, 10, 5, 24);
    for (int i = 0; i < 5; ++i) mapped.U8(unsigned(i)).U8(100).U8(200);
    mapped.U8(12).U8(3);
    TBitmap b;
    TIOParamsVals p;
    ASSERT_TRUE(DecodeTGA(mapped.B, &b, p));
    EXPECT_EQ(Px(&b, 0, 0), ImgRGB(200, 100, 2));
    EXPECT_EQ(Px(&b, 1, 0), ImgRGB(28, 28, 60 + 3 * 64));
    ASSERT_EQ(p.GetPaletteCount(), 5);
    EXPECT_EQ(p.Palette[1], ImgRGB(28, 28, 124));
    EXPECT_FALSE(p.TGAGrayLevel);
    // A map past entry 255 is kept inside the working palette; its bytes are read past.
    TBytesBuilder over = TGAHeader(1, 8, 1, 1, 0, 1, 250, 20, 24);
    for (int i = 0; i < 20; ++i) over.U8(unsigned(i)).U8(0).U8(0);
    over.U8(255);
    ASSERT_TRUE(DecodeTGA(over.B, &b, p));
    EXPECT_EQ(Px(&b, 0, 0), ImgRGB(0, 0, 5));
    EXPECT_EQ(p.GetPaletteCount(), 20);
    // A map of one-byte entries holds grey levels; a map of an entry size that is not read is
    // refused rather than shown in the working palette's colours.
    TBytesBuilder greyMap = TGAHeader(1, 8, 1, 1, 0, 1, 0, 2, 8);
    greyMap.U8(90).U8(200).U8(1);
    ASSERT_TRUE(DecodeTGA(greyMap.B, &b, p));
    EXPECT_EQ(Px(&b, 0, 0), ImgRGB(200, 200, 200));
    TBytesBuilder skipped = TGAHeader(1, 8, 1, 1, 0, 1, 0, 2, 12);
    skipped.U8(1).U8(2).U8(3).U8(4).U8(0);
    EXPECT_FALSE(DecodeTGA(skipped.B, &b, p));
    // Descriptor 0x10: right to left, and (bit 5 clear) the bottom row first; 24 and 8 bits.
    TBytesBuilder mirrored = TGAHeader(2, 24, 2, 2, 0x10);
    mirrored.Raw({1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4});
    ASSERT_TRUE(DecodeTGA(mirrored.B, &b, p));
    EXPECT_EQ(Px(&b, 0, 0), (TImgRGB{4, 4, 4}));
    EXPECT_EQ(Px(&b, 1, 0), (TImgRGB{3, 3, 3}));
    EXPECT_EQ(Px(&b, 0, 1), (TImgRGB{2, 2, 2}));
    TBytesBuilder grey = TGAHeader(3, 8, 3, 1, 0x10);
    grey.Raw({10, 20, 30});
    ASSERT_TRUE(DecodeTGA(grey.B, &b, p));
    EXPECT_EQ(Px(&b, 0, 0), (TImgRGB{30, 30, 30}));
    EXPECT_EQ(Px(&b, 2, 0), (TImgRGB{10, 10, 10}));
    EXPECT_TRUE(p.TGAGrayLevel);
    // Run-length packets that cross rows go on in the next row.
    TBytesBuilder crossing = TGAHeader(10, 24, 2, 2, 0x20);
    crossing.Raw({0x82, 7, 8, 9, 0x00, 1, 2, 3});
    ASSERT_TRUE(DecodeTGA(crossing.B, &b, p));
    EXPECT_EQ(Px(&b, 0, 1), (TImgRGB{7, 8, 9}));
    EXPECT_EQ(Px(&b, 1, 1), (TImgRGB{1, 2, 3}));
    EXPECT_TRUE(p.TGACompressed);
}

TEST(FormatsTga, ExtensionAreaAndFooter) {
    Bmp colour = Picture();
    TIOParamsVals p;
    p.TGADescriptor = "abc";
    p.TGAAuthor = "Ann";
    p.TGAImageName = "job";
    p.TGADate = EncodeDate(2024, 2, 29) + EncodeTime(13, 14, 15, 0);
    p.TGABackground = ImgRGB(1, 2, 3);
    p.TGAGamma = 2.2;
    p.TGAAspectRatio = 1.0;
    // Written after 5 bytes of something else: offsets count from the image's start.
    TMemoryStream s;
    s.WriteBuffer("xxxxx", 5);
    bool aborting = false;
    TProgressRec progress;
    progress.Aborting = &aborting;
    TGAEncodeStream(&s, colour.get(), p, progress);
    const Bytes all = BytesOf(s);
    const Bytes file(all.begin() + 5, all.end());
    EXPECT_EQ(file[0], 4);
    EXPECT_EQ(std::string(file.begin() + 18, file.begin() + 22), std::string("abc") + '\0');
    const size_t extension = LoadLE32(&file[file.size() - 26]);
    EXPECT_EQ(extension, file.size() - 26 - 495);
    EXPECT_EQ(LoadLE16(&file[extension + 474]), 10000);
    EXPECT_EQ(LoadLE16(&file[extension + 478]), 22000);
    EXPECT_EQ(LoadLE16(&file[extension + 480]), 10000);
    EXPECT_EQ(std::string(file.end() - 18, file.end()), std::string("TRUEVISION-XFILE.") + '\0');

    s.SetPosition(5);
    TBitmap back;
    TIOParamsVals read;
    TGADecodeStream(&s, &back, read, false, progress);
    ASSERT_FALSE(aborting);
    EXPECT_EQ(read.TGADescriptor, std::string("abc") + '\0');
    EXPECT_EQ(read.TGAAuthor, "Ann");
    EXPECT_EQ(read.TGAImageName, "job");
    EXPECT_DOUBLE_EQ(read.TGADate, p.TGADate);
    EXPECT_EQ(read.TGABackground, ImgRGB(1, 2, 3));
    EXPECT_DOUBLE_EQ(read.TGAGamma, 2.2);
    EXPECT_DOUBLE_EQ(read.TGAAspectRatio, 1.0);
    EXPECT_TRUE(oracle::FromBitmap(&back) == oracle::FromBitmap(colour.get()));

    // Without the footer the values keep their reading defaults; an impossible date is ignored.
    Bytes noFooter(file.begin(), file.end() - 26);
    Bytes badDate = file;
    badDate[extension + 367] = 13;  // month 13
    for (const Bytes& f : {noFooter, badDate}) {
        read.TGAAuthor = "old";
        ASSERT_TRUE(DecodeTGA(f, &back, read, true));
        EXPECT_DOUBLE_EQ(read.TGADate, 0);  // none: a save dates it the day it writes
    }
    EXPECT_EQ(read.TGAAuthor, "Ann");
    EXPECT_EQ(read.TGAGamma, 2.2);
    ASSERT_TRUE(DecodeTGA(noFooter, &back, read, true));
    EXPECT_EQ(read.TGAAuthor, "");
    // A gamma that does not fit the 16-bit numerator is held at 65535.
    p.TGAGamma = 7.5;
    const Bytes big = EncodeTGA(colour.get(), p);
    EXPECT_EQ(LoadLE16(&big[big.size() - 26 - 495 + 478]), 65535);
}

TEST(FormatsTga, RowCoderAndOneBit) {
    struct TCase {
        Bytes Row;
        std::vector<int> Packets;  // header bytes in order
    };
    Bytes distinct(300), equal(200, 5);
    for (size_t i = 0; i < distinct.size(); ++i) distinct[i] = Byte(i % 3);
    const TCase cases[] = {
        {distinct, {127, 127, 43}}, {equal, {0xFF, 0x80 + 71}}, {{1, 2, 2}, {0, 0x81}}, {{1, 2}, {1}}};
    for (const TCase& c : cases) {
        Bytes out(c.Row.size() * 2);
        out.resize(size_t(TGAEncodeRLERow(c.Row.data(), Integer(c.Row.size()), 1, out.data())));
        std::vector<int> heads;
        for (size_t i = 0; i < out.size();) {
            heads.push_back(out[i]);
            i += 1 + (out[i] >= 0x80 ? 1 : (out[i] & 0x7F) + 1);
        }
        EXPECT_EQ(heads, c.Packets);
    }
    // Black and white is an 8-bit grey image of 0 and 255, which every reader takes (none reads
    // 1-bit pixels); asked for compression it is written uncompressed and the choice is dropped.
    Bmp mono = Mono();
    TIOParamsVals p;
    p.BitsPerSample = 1;
    p.SamplesPerPixel = 1;
    p.TGACompressed = true;
    const Bytes file = EncodeTGA(mono.get(), p);
    EXPECT_EQ(file[1], 0);
    EXPECT_EQ(file[2], 3);
    EXPECT_EQ(file[16], 8);
    EXPECT_FALSE(p.TGACompressed);
    TBitmap back;
    TIOParamsVals read;
    ASSERT_TRUE(DecodeTGA(file, &back, read));
    EXPECT_TRUE(oracle::FromBitmap(&back) == oracle::FromBitmap(mono.get()));
    EXPECT_EQ(read.BitsPerSample, 8);
    EXPECT_TRUE(read.TGAGrayLevel);
}

}  // namespace
