// The TIFF codec: libtiff-made fixtures of every layout and compression decode to libtiff's pixels
// (tiff2rgba); pages, parameters and the special sample layouts; files and pages we write pass
// tiffinfo, read back in libtiff and in ours to the same pixels, with the tags in ascending order;
// appending into a page chain; damaged and hostile files.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "framework/testing/skips.h"
#include "imaging/bitmap_routines.h"
#include "imaging/formats/lzw_coders.h"
#include "imaging/formats/tests/tiff_test_support.h"
#include "imaging/formats/tiff_codec.h"
#include "imaging/tests/image_fixture.h"

namespace {

using tifftest::Bytes;
using tifftest::LibtiffPixels;
using tifftest::TTiffBuilder;

struct TRead {
    bool Ok = false;
    Integer Pages = 0;
    std::string Failure;  // the reason the reader gave for a failure
};

// Reads page Index of the bytes with the LZW coders installed in the parameters.
TRead ReadTiff(const Bytes& Data, TBitmap* Bitmap, TIOParamsVals& Params, Integer Index = 0, bool ParamsOnly = false) {
    auto s = reftools::StreamOf(Data);
    reftools::TRun run;
    Params.TIFFImageIndex = Index;
    Params.TIFFLZWDecompress = &TiffLZWDecode;
    TRead r;
    run.Progress.Failure = &r.Failure;
    TIFFDecodeStream(Bitmap, s.get(), r.Pages, &Params, run.Progress, ParamsOnly);
    r.Ok = !run.Aborting;
    return r;
}

// Writes the bitmap as a new TIFF.
Bytes WriteTiff(TBitmap* Bitmap, TIOParamsVals& Params, bool WithLZW = true) {
    TMemoryStream s;
    reftools::TRun run;
    Params.TIFFLZWCompress = WithLZW ? &TiffLZWEncode : nullptr;
    EXPECT_EQ(TIFFEncodeStream(&s, false, Bitmap, Params, run.Progress), 1);
    EXPECT_FALSE(run.Aborting);
    return reftools::BytesOf(s);
}

bool HaveTools() { return tifftest::HaveLibtiffTools() && oracle::HaveTool("tiff2rgba"); }

TEST(TIFFCodec, FixturesDecodeToLibtiffsPixels) {
    if (!HaveTools()) GTEST_SKIP() << "needs libtiff-tools";
    struct TCase {
        const char* File;
        Integer Compression, Photometric, Bits, Samples;
        TPixelFormat Format;
    };
    const TCase cases[] = {
        {"tiff_grey_none_le.tif", ioTIFF_UNCOMPRESSED, ioTIFF_BLACKISZERO, 8, 1, pf24bit},
        {"tiff_grey_lzw2_be.tif", ioTIFF_LZW, ioTIFF_BLACKISZERO, 8, 1, pf24bit},
        {"tiff_grey_packbits_le.tif", ioTIFF_PACKBITS, ioTIFF_BLACKISZERO, 8, 1, pf24bit},
        {"tiff_grey_lsb2msb_le.tif", ioTIFF_UNCOMPRESSED, ioTIFF_BLACKISZERO, 8, 1, pf24bit},
        {"tiff_rgb_none_be.tif", ioTIFF_UNCOMPRESSED, ioTIFF_RGB, 8, 3, pf24bit},
        {"tiff_rgb_lzw2_le.tif", ioTIFF_LZW, ioTIFF_RGB, 8, 3, pf24bit},
        {"tiff_rgb_lzw_strips_be.tif", ioTIFF_LZW, ioTIFF_RGB, 8, 3, pf24bit},
        {"tiff_rgb_packbits_be.tif", ioTIFF_PACKBITS, ioTIFF_RGB, 8, 3, pf24bit},
        {"tiff_rgb_planar_none_le.tif", ioTIFF_UNCOMPRESSED, ioTIFF_RGB, 8, 3, pf24bit},
        {"tiff_rgb_planar_lzw2_be.tif", ioTIFF_LZW, ioTIFF_RGB, 8, 3, pf24bit},
        {"tiff_cmyk_none_le.tif", ioTIFF_UNCOMPRESSED, ioTIFF_CMYK, 8, 4, pf24bit},
        {"tiff_cmyk_lzw2_be.tif", ioTIFF_LZW, ioTIFF_CMYK, 8, 4, pf24bit},
        {"tiff_cmyk_planar_packbits_le.tif", ioTIFF_PACKBITS, ioTIFF_CMYK, 8, 4, pf24bit},
        {"tiff_pal8_lzw_le.tif", ioTIFF_LZW, ioTIFF_RGBPALETTE, 8, 1, pf24bit},
        {"tiff_pal8_packbits_be.tif", ioTIFF_PACKBITS, ioTIFF_RGBPALETTE, 8, 1, pf24bit},
        {"tiff_pal4_none_be.tif", ioTIFF_UNCOMPRESSED, ioTIFF_RGBPALETTE, 4, 1, pf24bit},
        {"tiff_pal8_alpha_lzw_be.tif", ioTIFF_LZW, ioTIFF_RGBPALETTE, 8, 2, pf24bit},  // index, alpha
        {"tiff_grey2_none_le.tif", ioTIFF_UNCOMPRESSED, ioTIFF_BLACKISZERO, 2, 1, pf24bit},
        {"tiff_grey2_miniswhite_packbits_be.tif", ioTIFF_PACKBITS, ioTIFF_WHITEISZERO, 2, 1, pf24bit},
        {"tiff_grey4_miniswhite_lzw_le.tif", ioTIFF_LZW, ioTIFF_WHITEISZERO, 4, 1, pf24bit},
        // Two colours that are not black and white: 24-bit.
        {"tiff_pal1_lzw_le.tif", ioTIFF_LZW, ioTIFF_RGBPALETTE, 1, 1, pf24bit},
        {"tiff_pal1_g4_le.tif", ioTIFF_G4FAX, ioTIFF_RGBPALETTE, 1, 1, pf24bit},
        {"tiff_bw_none_le.tif", ioTIFF_UNCOMPRESSED, ioTIFF_WHITEISZERO, 1, 1, pf1bit},
        {"tiff_bw_packbits_be.tif", ioTIFF_PACKBITS, ioTIFF_WHITEISZERO, 1, 1, pf1bit},
        {"tiff_bw_lzw_le.tif", ioTIFF_LZW, ioTIFF_WHITEISZERO, 1, 1, pf1bit},
        {"tiff_bw_g3_le.tif", ioTIFF_G3FAX1D, ioTIFF_WHITEISZERO, 1, 1, pf1bit},
        {"tiff_bw_g3fill_be.tif", ioTIFF_G3FAX1D, ioTIFF_WHITEISZERO, 1, 1, pf1bit},
        {"tiff_bw_g32d_le.tif", ioTIFF_G3FAX2D, ioTIFF_WHITEISZERO, 1, 1, pf1bit},
        {"tiff_bw_g32d_lsb2msb_le.tif", ioTIFF_G3FAX2D, ioTIFF_WHITEISZERO, 1, 1, pf1bit},
        {"tiff_bw_g4_be.tif", ioTIFF_G4FAX, ioTIFF_WHITEISZERO, 1, 1, pf1bit},
        {"tiff_bw_g4_minisblack_le.tif", ioTIFF_G4FAX, ioTIFF_BLACKISZERO, 1, 1, pf1bit},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        const std::string path = oracle::FixturePath(c.File);
        TBitmap bitmap;
        TIOParamsVals params;
        const TRead r = ReadTiff(reftools::ReadFile(path), &bitmap, params);
        ASSERT_TRUE(r.Ok);
        EXPECT_EQ(r.Pages, 1);
        EXPECT_EQ(params.TIFFCompression, c.Compression);
        EXPECT_EQ(params.TIFFPhotometInterpret, c.Photometric);
        EXPECT_EQ(params.BitsPerSample, c.Bits);
        EXPECT_EQ(params.SamplesPerPixel, c.Samples);
        EXPECT_EQ(bitmap.GetPixelFormat(), c.Format);
        const oracle::TImage theirs = LibtiffPixels(path);
        ASSERT_FALSE(theirs.RGB.empty());
        EXPECT_TRUE(oracle::FromBitmap(&bitmap) == theirs);
    }

    // The fax-coded palette page with its map made black and white, either way round: 1-bit.
    const Bytes pal = reftools::ReadFile(oracle::FixturePath("tiff_pal1_g4_le.tif"));
    const uint32_t map = tifftest::Parse(pal).Pages.at(0).ValueOffsets.at(320);
    for (const bool whiteFirst : {false, true}) {
        SCOPED_TRACE(whiteFirst);
        Bytes bw = pal;
        for (size_t i = 0; i < 6; ++i) {
            const Byte v = (i % 2 == 1) != whiteFirst ? 0xFF : 0;
            bw[map + 2 * i] = bw[map + 2 * i + 1] = v;
        }
        const std::string path = reftools::TempPath("pal_bw_g4.tif");
        reftools::WriteFile(path, bw);
        TBitmap bitmap;
        TIOParamsVals params;
        ASSERT_TRUE(ReadTiff(bw, &bitmap, params).Ok);
        EXPECT_EQ(bitmap.GetPixelFormat(), pf1bit);
        EXPECT_TRUE(oracle::FromBitmap(&bitmap) == LibtiffPixels(path));
    }
}

// Files other programs write, in every compression and layout they offer: each page reads as
// ImageMagick shows it (Deflate and 16-bit samples too), or is refused with its reason when its
// compression (JPEG) or its samples (grey with alpha, YCbCr) are not ours to convert; no page reads
// blank.
TEST(TIFFCodec, ToolMadeFilesEqualImageMagickOrAreRefused) {
    if (!HaveTools() || !oracle::HaveTool("convert")) GTEST_SKIP() << "needs libtiff-tools and ImageMagick";
    struct TSource {
        const char* Name;
        const char* Options;  // how ImageMagick makes the uncompressed file from its rose
        int Photometric, Samples, Bits;
        bool Converts;   // a layout we convert (in any compression we decode)
        bool NoneOnly;   // converted only uncompressed
    };
    const TSource sources[] = {
        {"rgb8", "-depth 8", 2, 3, 8, true, false},
        {"rgba8", "-alpha set -depth 8", 2, 4, 8, true, false},
        {"rgb8_planes", "-depth 8 -interlace plane", 2, 3, 8, true, false},
        {"rgb16", "-depth 16", 2, 3, 16, true, false},
        {"rgba16", "-alpha set -depth 16", 2, 4, 16, true, false},
        // Alpha from clear to nearly opaque across the picture, laid over white as ImageMagick
        // lays it, also where the colours are multiplied by it (associated).
        {"rgba8_clear", "-alpha set -channel A -fx i/w +channel -depth 8", 2, 4, 8, true, false},
        {"rgba8_associated", "-alpha set -channel A -fx i/w +channel -depth 8 -define tiff:alpha=associated", 2, 4, 8,
         true, false},
        {"rgba16_clear", "-alpha set -channel A -fx i/w +channel -depth 16", 2, 4, 16, true, false},
        {"grey8", "-colorspace gray -depth 8", 1, 1, 8, true, false},
        {"grey8_white", "-colorspace gray -depth 8 -define quantum:polarity=min-is-white", 0, 1, 8, true, false},
        {"grey4", "-colorspace gray -depth 4", 1, 1, 4, true, false},
        {"grey16", "-colorspace gray -depth 16", 1, 1, 16, true, false},
        {"grey8_alpha", "-colorspace gray -alpha set -depth 8", 1, 2, 8, false, false},
        {"bw", "-monochrome -depth 1", 1, 1, 1, true, false},
        {"bw_white", "-monochrome -depth 1 -define quantum:polarity=min-is-white", 0, 1, 1, true, false},
        {"pal8", "-colors 200 -type palette", 3, 1, 8, true, false},
        {"pal4", "-colors 16 -type palette -depth 4", 3, 1, 4, true, false},
        {"cmyk8", "-colorspace cmyk -depth 8", 5, 4, 8, true, false},
        {"cmyk16", "-colorspace cmyk -depth 16", 5, 4, 16, true, false},
        {"ycbcr", "-colorspace YCbCr -depth 8", 6, 3, 8, false, false},
    };
    struct TCoding {
        const char* Name;
        const char* Command;  // %s the source, %d the output
        bool Decoded;
    };
    const TCoding codings[] = {
        {"none", "tiffcp -c none %s %d", true},
        {"lzw", "tiffcp -c lzw %s %d", true},
        {"lzw2", "tiffcp -c lzw:2 %s %d", true},
        {"packbits", "tiffcp -c packbits %s %d", true},
        {"be_lzw", "tiffcp -B -c lzw %s %d", true},
        {"zip", "tiffcp -c zip %s %d", true},
        {"zip2", "tiffcp -c zip:2 %s %d", true},
        {"jpeg", "tiffcp -r 16 -c jpeg %s %d", false},
        {"magick_zip", "convert %s -compress zip %d", true},
        {"magick_jpeg", "convert %s -compress jpeg %d", false},
        {"magick_lzw", "convert %s -compress lzw %d", true},
        {"magick_rle", "convert %s -compress rle %d", true},
    };
    auto fill = [](std::string Command, const std::string& From, const std::string& To) {
        Command.replace(Command.find("%s"), 2, "'" + From + "'");
        Command.replace(Command.find("%d"), 2, "'" + To + "'");
        return Command + " 2>/dev/null";
    };
    int loaded = 0, refused = 0;
    for (const TSource& src : sources) {
        const std::string source = reftools::TempPath(std::string(src.Name) + ".tif");
        ASSERT_EQ(reftools::Run("convert rose: " + std::string(src.Options) + " -compress none '" + source + "'"), 0);
        {
            const tifftest::TDirectory d = tifftest::Parse(reftools::ReadFile(source)).Pages.at(0);
            ASSERT_EQ(int(d.Get(262)), src.Photometric) << src.Name;
            ASSERT_EQ(int(d.Get(277, 1)), src.Samples) << src.Name;
            ASSERT_EQ(int(d.Get(258, 1)), src.Bits) << src.Name;
        }
        for (const TCoding& coding : codings) {
            SCOPED_TRACE(std::string(src.Name) + " " + coding.Name);
            const std::string file = reftools::TempPath(std::string(src.Name) + "_" + coding.Name + ".tif");
            // Some tools refuse some layouts (JPEG of a palette, differencing of 4-bit samples).
            if (reftools::Run(fill(coding.Command, source, file)) != 0) continue;
            const Bytes data = reftools::ReadFile(file);
            const uint64_t compression = tifftest::Parse(data).Pages.at(0).Get(259, 1);
            const bool decoded = coding.Decoded || compression == 1;  // a tool may leave it uncompressed
            const bool loads = src.Converts && decoded && (!src.NoneOnly || compression == 1);
            TBitmap bitmap;
            TIOParamsVals params;
            const TRead r = ReadTiff(data, &bitmap, params);
            EXPECT_EQ(r.Pages, 1);
            ASSERT_EQ(r.Ok, loads) << "compression " << compression;
            if (!loads) {
                ++refused;
                EXPECT_FALSE(r.Failure.empty());
                if (compression == 7) {
                    EXPECT_EQ(r.Failure, "TIFF pages with JPEG compression are not read.");
                } else if (src.Photometric == 6) {
                    EXPECT_EQ(r.Failure, "TIFF pages of YCbCr in 3 samples of 8 bits are not read.");
                }
                // The parameters alone still read.
                TIOParamsVals only;
                EXPECT_TRUE(ReadTiff(data, nullptr, only, 0, true).Ok);
                EXPECT_EQ(only.Width, 70);
                continue;
            }
            ++loaded;
            oracle::TImage theirs;
            ASSERT_TRUE(oracle::Magick(file, theirs));
            EXPECT_LE(reftools::MaxDifference(oracle::FromBitmap(&bitmap), theirs), 1);
        }
    }
    EXPECT_GE(loaded, 100);
    EXPECT_GE(refused, 40);

    // Deflate under its older number reads as under its own, and a page of a compression not read
    // among readable ones: the pages are all counted, the others still read.
    const std::string rgb = reftools::TempPath("rgb8.tif"), zip = reftools::TempPath("rgb8_zip.tif");
    const std::string jpeg = reftools::TempPath("rgb8_jpeg.tif");
    Bytes old = reftools::ReadFile(zip);
    const tifftest::TDirectory d = tifftest::Parse(old).Pages.at(0);
    const auto at = std::find(d.Order.begin(), d.Order.end(), 259) - d.Order.begin();
    const size_t value = d.Offset + 2 + size_t(at) * 12 + 8;
    ASSERT_EQ(old.at(value), 8);
    old[value] = Byte(32946 & 0xFF);
    old[value + 1] = Byte(32946 >> 8);
    TBitmap bitmap, current;
    TIOParamsVals params;
    EXPECT_TRUE(ReadTiff(old, &bitmap, params).Ok);
    EXPECT_TRUE(ReadTiff(reftools::ReadFile(zip), &current, params).Ok);
    EXPECT_TRUE(oracle::FromBitmap(&bitmap) == oracle::FromBitmap(&current));
    const std::string pages = reftools::TempPath("mixed_pages.tif");
    ASSERT_EQ(reftools::Run("tiffcp '" + rgb + "' '" + jpeg + "' '" + rgb + "' '" + pages + "'"), 0);
    const Bytes mixed = reftools::ReadFile(pages);
    auto s = reftools::StreamOf(mixed);
    EXPECT_EQ(TIFFCountPages(s.get()), 3);
    for (Integer page : {0, 1, 2}) {
        SCOPED_TRACE(page);
        TIOParamsVals p;
        const TRead r = ReadTiff(mixed, &bitmap, p, page);
        EXPECT_EQ(r.Pages, 3);
        EXPECT_EQ(r.Ok, page != 1);
    }
}

// Signed samples start from the middle of their range: a signed 16-bit grey page of zeros with a
// line of the largest value and a block of the smallest shows mid-grey with a white line and black,
// in either byte order, as ImageMagick shows it; signed bytes read as stored, as ImageMagick reads
// them. Floating-point samples and prediction are refused with their reason.
TEST(TIFFCodec, SignedSamplesReadAsImageMagickReadsThem) {
    if (!oracle::HaveTool("convert")) GTEST_SKIP() << "needs ImageMagick";
    const int w = 6, h = 4;
    for (const int bits : {16, 8})
        for (const bool bigEndian : {false, true}) {
            SCOPED_TRACE(std::to_string(bits) + (bigEndian ? " MM" : " II"));
            TTiffBuilder b;
            b.BigEndian = bigEndian;
            const uint32_t top = bits == 16 ? 0x7FFF : 0x7F, bottom = bits == 16 ? 0x8000 : 0x80;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) b.Put(b.Pixels, y == 1 ? top : (x >= 3 && y > 1 ? bottom : 0), bits / 8);
            b.Image(w, h, {uint32_t(bits)}, 1, 1).Short(339, {2});
            const Bytes file = b.Build();
            TBitmap bitmap;
            TIOParamsVals params;
            ASSERT_TRUE(ReadTiff(file, &bitmap, params).Ok);
            const std::string path = reftools::TempPath("signed.tif");
            reftools::WriteFile(path, file);
            oracle::TImage theirs;
            ASSERT_TRUE(oracle::Magick(path, theirs));
            EXPECT_LE(reftools::MaxDifference(oracle::FromBitmap(&bitmap), theirs), 1);
            if (bits == 16) {
                EXPECT_NEAR(Px(&bitmap, 0, 0).g, 128, 1);
                EXPECT_EQ(Px(&bitmap, 0, 1).g, 255);
                EXPECT_EQ(Px(&bitmap, 5, 3).g, 0);
            }
        }
    const struct {
        int SampleFormat, Predictor;
        const char* Failure;
    } refused[] = {
        {3, 1, "TIFF pages of floating-point samples are not read."},
        {1, 3, "TIFF pages with floating-point prediction are not read."},
    };
    for (const auto& r : refused) {
        TTiffBuilder b;
        b.Pixels = Bytes(8, 0);
        b.Image(2, 1, {32}, 8, 1).Short(339, {uint32_t(r.SampleFormat)}).Short(317, {uint32_t(r.Predictor)});
        TBitmap bitmap;
        TIOParamsVals params;
        const TRead read = ReadTiff(b.Build(), &bitmap, params);
        EXPECT_FALSE(read.Ok);
        EXPECT_EQ(read.Failure, r.Failure);
    }
}

TEST(TIFFCodec, PagesAreCountedAndChosen) {
    const Bytes file = reftools::ReadFile(oracle::FixturePath("tiff_pages3_le.tif"));
    auto s = reftools::StreamOf(file);
    EXPECT_EQ(TIFFCountPages(s.get()), 3);
    TBitmap bitmap;
    TIOParamsVals params;
    TRead r = ReadTiff(file, &bitmap, params, 2);
    EXPECT_TRUE(r.Ok);
    EXPECT_EQ(r.Pages, 3);
    EXPECT_EQ(bitmap.GetPixelFormat(), pf1bit);  // the third page: the fax page
    EXPECT_EQ(bitmap.GetWidth(), 203);
    if (LUMORA_PART_NEEDS(HaveTools(), "libtiff-tools")) {
        EXPECT_TRUE(oracle::FromBitmap(&bitmap) == LibtiffPixels(oracle::FixturePath("tiff_pages3_le.tif"), 2));
    }
    // Past the last page: nothing read, and the read fails.
    TBitmap untouched;
    untouched.SetPixelFormat(pf24bit);
    untouched.SetSize(2, 2);
    r = ReadTiff(file, &untouched, params, 5);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Pages, 3);
    EXPECT_EQ(untouched.GetWidth(), 2);
    // Counting alone, and through the I/O component's file function.
    Integer pages = 0;
    reftools::TRun run;
    s->SetPosition(0);
    TIFFDecodeStream(nullptr, s.get(), pages, nullptr, run.Progress, false);
    EXPECT_EQ(pages, 3);
}

// The pages found once and read from their directories equal the pages read by number, also for a
// TIFF behind a stream header; data of another kind has no pages.
TEST(TIFFCodec, PagesReadFromTheirDirectories) {
    const Bytes file = reftools::ReadFile(oracle::FixturePath("tiff_pages3_le.tif"));
    Bytes headed = {'h', 'e', 'a', 'd'};
    headed.insert(headed.end(), file.begin(), file.end());
    auto s = reftools::StreamOf(headed);
    s->SetPosition(4);
    std::vector<Int64> directories;
    ASSERT_TRUE(TIFFPageLayout(s.get(), directories));
    EXPECT_EQ(s->GetPosition(), 4);
    ASSERT_EQ(directories.size(), 3u);
    for (Integer i = 0; i < 3; ++i) {
        TBitmap byNumber, byDirectory;
        TIOParamsVals numbered, direct;
        ASSERT_TRUE(ReadTiff(file, &byNumber, numbered, i).Ok);
        reftools::TRun run;
        direct.TIFFLZWDecompress = &TiffLZWDecode;
        s->SetPosition(4);
        TIFFDecodePage(&byDirectory, s.get(), directories[size_t(i)], direct, run.Progress);
        EXPECT_FALSE(run.Aborting) << i;
        EXPECT_TRUE(oracle::FromBitmap(&byDirectory) == oracle::FromBitmap(&byNumber)) << i;
        EXPECT_EQ(direct.TIFFCompression, numbered.TIFFCompression) << i;
    }
    auto text = reftools::StreamOf(Bytes{'n', 'o', ' ', 't', 'i', 'f', 'f', '!', 0, 0});
    EXPECT_FALSE(TIFFPageLayout(text.get(), directories));
    EXPECT_TRUE(directories.empty());
    reftools::TRun run;
    TBitmap none;
    TIOParamsVals params;
    TIFFDecodePage(&none, text.get(), 8, params, run.Progress);
    EXPECT_TRUE(run.Aborting);
}

TEST(TIFFCodec, SampleLayoutsAndParameters) {
    // 12-bit scans in 16-bit samples: shifted by 4 after the "Look@Darra v1.1" software, else by 8;
    // white-is-zero takes 65535 - v first; big-endian samples are swapped.
    for (bool be : {false, true})
        for (const char* software : {"Look@Darra v1.1 scanner", "Other"}) {
            TTiffBuilder b;
            b.BigEndian = be;
            for (uint32_t v : {0x0123u, 0x0FFFu, 0x0800u}) b.Put(b.Pixels, v, 2);
            b.Image(3, 1, {16}, 1, 1).Ascii(305, software);
            TBitmap bitmap;
            TIOParamsVals params;
            ASSERT_TRUE(ReadTiff(b.Build(), &bitmap, params).Ok);
            const bool darra = software[0] == 'L';
            EXPECT_EQ(Px(&bitmap, 0, 0).g, darra ? 0x12 : 0x01);
            EXPECT_EQ(Px(&bitmap, 1, 0).g, darra ? 0xFF : 0x0F);
            EXPECT_EQ(Px(&bitmap, 2, 0).r, darra ? 0x80 : 0x08);
        }
    // A 2-bit palette image of width 5: rows of 2 bytes.
    {
        TTiffBuilder b;
        b.Pixels = {0x1B, 0x40, 0xE4, 0xC0};  // 0 1 2 3 | 1 ; 3 2 1 0 | 3
        b.Image(5, 2, {2}, 1, 3);
        std::vector<uint32_t> map(12, 0);
        for (int i = 0; i < 4; ++i) map[size_t(i)] = uint32_t(i * 0x4000), map[size_t(8 + i)] = 0xFF00;
        b.Short(320, map);
        TBitmap bitmap;
        TIOParamsVals params;
        ASSERT_TRUE(ReadTiff(b.Build(), &bitmap, params).Ok);
        const int indexes[2][5] = {{0, 1, 2, 3, 1}, {3, 2, 1, 0, 3}};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 5; ++x) EXPECT_EQ(Px(&bitmap, x, y), ImgRGB(Byte(indexes[y][x] * 0x40), 0, 0xFF));
        ASSERT_EQ(params.GetPaletteCount(), 4);
        EXPECT_EQ(params.Palette[3], ImgRGB(0xC0, 0, 0xFF));
    }
    // 5-5-5 pixels of one 16-bit sample, each channel widened with its top bits repeated.
    {
        TBitmap bitmap;
        TIOParamsVals params;
        TTiffBuilder f;
        f.Put(f.Pixels, (31u << 10) | (1u << 5) | 16u, 2);
        f.Image(1, 1, {16}, 1, 2);
        ASSERT_TRUE(ReadTiff(f.Build(), &bitmap, params).Ok);
        EXPECT_EQ(Px(&bitmap, 0, 0), ImgRGB(255, 8, 132));
    }
    // Resolution in centimetres, positions, names and page numbers.
    {
        TTiffBuilder b;
        b.Pixels = {1, 2};
        b.Image(2, 1, {8}, 1, 1).Rational(282, 118, 1).Rational(283, 300, 0).Short(296, {3});
        b.Rational(286, 5, 2).Ascii(269, "doc").Ascii(270, "a description").Ascii(285, "page").Short(297, {4, 9});
        TBitmap bitmap;
        TIOParamsVals params;
        ASSERT_TRUE(ReadTiff(b.Build(), &bitmap, params, 0, true).Ok);
        EXPECT_EQ(params.DpiX, 299);
        EXPECT_EQ(params.DpiY, 762);
        EXPECT_EQ(params.TIFFXPos, 6);
        EXPECT_EQ(params.TIFFDocumentName, "doc");
        EXPECT_EQ(params.TIFFImageDescription, "a description");
        EXPECT_EQ(params.TIFFPageName, "page");
        EXPECT_EQ(params.TIFFPageNumber, 4);
        EXPECT_EQ(params.TIFFTotalPages, 9);
        EXPECT_EQ(bitmap.GetWidth(), 0);  // parameters only
    }
}

// ---- writing -----------------------------------------------------------------------------------

Bmp Colour(Integer w = 37, Integer h = 11) {
    return Make24(w, h, [](Integer x, Integer y) {
        return ImgRGB(Byte(x * 7 + y), Byte(x < 10 ? 200 : y * 20), Byte((x * y) & 0xFF));
    });
}
Bmp BlackWhite(Integer w = 203, Integer h = 29) {
    return Make1(w, h, [](Integer x, Integer y) { return !((x > 20 && x < 60 && y > 3) || (x * 3 + y) % 17 == 0); });
}

TEST(TIFFCodec, WrittenFilesPassLibtiffAndReadBack) {
    if (!HaveTools()) GTEST_SKIP() << "needs libtiff-tools";
    struct TCase {
        const char* Name;
        bool Mono;
        Byte Compression, Photometric;
        Integer Bits, Samples;
        // What the file holds: compression, photometric, samples, predictor.
        Integer FileCompression, FilePhotometric, FileSamples, FilePredictor;
    };
    const TCase cases[] = {
        {"rgb none", false, ioTIFF_UNCOMPRESSED, ioTIFF_RGB, 8, 3, 1, 2, 3, 1},
        {"rgb lzw", false, ioTIFF_LZW, ioTIFF_RGB, 8, 3, 5, 2, 3, 2},
        {"rgb packbits", false, ioTIFF_PACKBITS, ioTIFF_RGB, 8, 3, 32773, 2, 3, 1},
        {"rgb with a fax compression", false, ioTIFF_G4FAX, ioTIFF_RGB, 8, 3, 1, 2, 3, 1},
        {"rgb, black-is-zero chosen", false, ioTIFF_UNCOMPRESSED, ioTIFF_BLACKISZERO, 8, 3, 1, 2, 3, 1},
        {"rgb lzw, white-is-zero chosen", false, ioTIFF_LZW, ioTIFF_WHITEISZERO, 8, 3, 5, 2, 3, 2},
        {"cmyk none", false, ioTIFF_UNCOMPRESSED, ioTIFF_CMYK, 8, 4, 1, 5, 4, 1},
        {"cmyk lzw, 4 samples read last", false, ioTIFF_LZW, ioTIFF_CMYK, 8, 4, 5, 5, 4, 1},
        {"cmyk lzw, 3 samples read last", false, ioTIFF_LZW, ioTIFF_CMYK, 8, 3, 5, 5, 4, 2},
        {"cmyk packbits", false, ioTIFF_PACKBITS, ioTIFF_CMYK, 8, 4, 32773, 5, 4, 1},
        {"bw none, rgb chosen", true, ioTIFF_UNCOMPRESSED, ioTIFF_RGB, 1, 1, 1, 1, 1, 1},
        {"bw lzw, cmyk chosen", true, ioTIFF_LZW, ioTIFF_CMYK, 1, 1, 5, 1, 1, 1},
        {"bw packbits, white-is-zero chosen", true, ioTIFF_PACKBITS, ioTIFF_WHITEISZERO, 1, 1, 32773, 0, 1, 1},
        {"bw modified huffman", true, ioTIFF_CCITT1D, ioTIFF_RGB, 1, 1, 2, 0, 1, 1},
        {"bw g3", true, ioTIFF_G3FAX1D, ioTIFF_RGB, 1, 1, 3, 0, 1, 1},
        {"bw g3 2d, black-is-zero chosen", true, ioTIFF_G3FAX2D, ioTIFF_BLACKISZERO, 1, 1, 3, 1, 1, 1},
        {"bw g4", true, ioTIFF_G4FAX, ioTIFF_RGB, 1, 1, 4, 0, 1, 1},
        {"colour as bw g4 (dithered)", false, ioTIFF_G4FAX, ioTIFF_RGB, 1, 1, 4, 0, 1, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Bmp source = c.Mono ? BlackWhite() : Colour();
        TIOParamsVals params;
        params.TIFFCompression = c.Compression;
        params.TIFFPhotometInterpret = c.Photometric;
        params.BitsPerSample = c.Bits;
        params.SamplesPerPixel = c.Samples;
        params.DpiX = 300;
        params.DpiY = 200;
        const Bytes file = WriteTiff(source.get(), params);
        const tifftest::TFile parsed = tifftest::Parse(file);
        ASSERT_EQ(parsed.Pages.size(), 1u);
        const tifftest::TDirectory& d = parsed.Pages[0];
        EXPECT_EQ(d.Get(259), uint64_t(c.FileCompression));
        EXPECT_EQ(d.Get(262, 99), uint64_t(c.FilePhotometric));
        EXPECT_EQ(d.Get(277), uint64_t(c.FileSamples));
        EXPECT_EQ(d.Get(317, 1), uint64_t(c.FilePredictor));
        EXPECT_EQ(d.Get(282), 300u);
        const std::string path = reftools::TempPath("written.tif");
        reftools::WriteFile(path, file);
        const tifftest::TToolRun info = tifftest::RunTool("tiffinfo -D '" + path + "' >/dev/null");
        EXPECT_EQ(info.Status, 0);
        EXPECT_EQ(info.Output.find("rror"), std::string::npos) << info.Output;
        EXPECT_EQ(info.Output.find("arning"), std::string::npos) << info.Output;
        // Ours and libtiff's read the same pixels; they are the source's unless it was dithered.
        TBitmap back;
        TIOParamsVals again;
        ASSERT_TRUE(ReadTiff(file, &back, again).Ok);
        const oracle::TImage ours = oracle::FromBitmap(&back);
        EXPECT_TRUE(LibtiffPixels(path) == ours);
        if (c.FilePhotometric == 5) {
            EXPECT_LE(reftools::MaxDifference(ours, oracle::FromBitmap(source.get())), 1);
        } else if (c.Mono || c.Bits != 1) {
            EXPECT_TRUE(ours == oracle::FromBitmap(source.get()));
        }
    }
}

// A file that ends inside its pixel data (its directory before the data, as many scanners lay it
// out) keeps the rows the data holds and the load says it was cut short; the rows past the end
// stay blank.
TEST(TIFFCodec, AFileEndingInsideItsDataKeepsItsRowsAndSaysSo) {
    const Integer w = 10, h = 8;
    Bytes pixels;
    for (Integer i = 0; i < w * h; ++i) pixels.insert(pixels.end(), {Byte(i), Byte(200 - i), Byte(i * 3)});
    // The directory first, its strip after it at the end of the file.
    auto build = [&](uint32_t StripAt) {
        TTiffBuilder b;
        b.Long(256, {uint32_t(w)}).Long(257, {uint32_t(h)}).Short(258, {8, 8, 8}).Short(259, {1}).Short(262, {2});
        b.Long(273, {StripAt}).Short(277, {3}).Long(278, {uint32_t(h)}).Long(279, {uint32_t(pixels.size())});
        return b.Build();
    };
    Bytes file = build(uint32_t(build(0).size()));
    file.insert(file.end(), pixels.begin(), pixels.end());
    TBitmap whole, cut;
    TIOParamsVals p;
    ASSERT_TRUE(ReadTiff(file, &whole, p).Ok);
    const TRead r = ReadTiff(Bytes(file.begin(), file.end() - long(pixels.size() / 2)), &cut, p);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Failure, "The file ends before the picture does.");
    ASSERT_EQ(cut.GetWidth(), w);
    ASSERT_EQ(cut.GetHeight(), h);
    for (Integer y = 0; y < h; ++y)
        for (Integer x = 0; x < w; ++x) {
            const TImgRGB shown = static_cast<const TImgRGB*>(cut.ScanLine(y))[x];
            const TImgRGB expected = y < h / 2 ? static_cast<const TImgRGB*>(whole.ScanLine(y))[x] : ImgRGB(255, 255, 255);
            EXPECT_TRUE(shown == expected) << x << "," << y;
        }
}

// BigTIFF files (offsets and counts of 8 bytes), of either byte order and in the compressions
// read, and their pages, read as ImageMagick reads them.
TEST(TIFFCodec, BigTIFFFilesReadAsImageMagickReadsThem) {
    if (!HaveTools() || !oracle::HaveTool("convert")) GTEST_SKIP() << "needs libtiff-tools and ImageMagick";
    const std::string rose = reftools::TempPath("big_rose.tif"), grey = reftools::TempPath("big_grey.tif");
    ASSERT_EQ(reftools::Run("convert rose: -depth 8 -compress none '" + rose + "'"), 0);
    ASSERT_EQ(reftools::Run("convert rose: -colorspace gray -depth 8 -compress none '" + grey + "'"), 0);
    for (const std::string options : {"-c none", "-c lzw", "-c zip", "-B -c packbits", "-r 7 -c lzw:2"}) {
        SCOPED_TRACE(options);
        const std::string file = reftools::TempPath("big.tif");
        ASSERT_EQ(reftools::Run("tiffcp -8 " + options + " '" + rose + "' '" + grey + "' '" + file + "'"), 0);
        const Bytes data = reftools::ReadFile(file);
        ASSERT_EQ(data.at(2) + data.at(3), 43);
        for (const Integer page : {0, 1}) {
            TBitmap bitmap;
            TIOParamsVals params;
            const TRead r = ReadTiff(data, &bitmap, params, page);
            ASSERT_TRUE(r.Ok) << r.Failure;
            EXPECT_EQ(r.Pages, 2);
            oracle::TImage magick;
            ASSERT_TRUE(oracle::Magick(file, magick, page));
            EXPECT_EQ(reftools::MaxDifference(oracle::FromBitmap(&bitmap), magick), 0) << page;
        }
    }
}

// 8-bit CIELab pages (L* over 0..255, a* and b* signed) are shown in sRGB as a colour manager turns
// the format's D50 colours into sRGB: Pillow's ImageCms, unapproximated.
TEST(TIFFCodec, CIELabPagesShowTheirSRGBColours) {
    if (oracle::PillowPython().empty()) GTEST_SKIP() << "needs Pillow";
    const std::vector<std::array<int, 3>> colours = {
        {128, 100, 0}, {0, 0, 0},     {255, 0, 0},    {40, 25, -40},  {100, -10, 20}, {100, 45, -40},
        {160, -40, 45}, {160, 25, -40}, {220, -40, 0}, {220, 0, 45},  {60, -70, 30},  {200, 60, 80}};
    TTiffBuilder b;
    for (const auto& c : colours)
        for (const int v : c) b.Pixels.push_back(Byte(v & 0xFF));
    b.Image(int(colours.size()), 1, {8, 8, 8}, 1, 8);
    const Bytes file = b.Build();
    const std::string path = reftools::TempPath("lab.tif");
    reftools::WriteFile(path, file);
    const oracle::TImage pillow = reftools::ReferencePixels(
        oracle::PillowPython() +
        " -c 'import sys; from PIL import Image, ImageCms; i = Image.open(sys.argv[1]); "
        "t = ImageCms.buildTransformFromOpenProfiles(ImageCms.createProfile(\"LAB\"), ImageCms.createProfile(\"sRGB\"), "
        "\"LAB\", \"RGB\", flags=ImageCms.FLAGS[\"NOTPRECALC\"]); o = ImageCms.applyTransform(i, t); "
        "sys.stdout.buffer.write(b\"P6 %d %d 255\\n\" % o.size + o.tobytes())' '" +
        path + "'");
    if (pillow.Width == 0) GTEST_SKIP() << "Pillow has no colour management here";
    TBitmap bitmap;
    TIOParamsVals params;
    ASSERT_TRUE(ReadTiff(file, &bitmap, params).Ok);
    EXPECT_LE(reftools::MaxDifference(oracle::FromBitmap(&bitmap), pillow), 1);
    EXPECT_EQ(params.TIFFPhotometInterpret, ioTIFF_CIELAB);
}

// Strips that do not match the rows per strip: one strip a page holds every row whatever the
// rows per strip say, and uncompressed rows are read whole from a strip whose byte count falls
// short, as Pillow reads both; a page with fewer strips than its rows need keeps the rows it has
// and says the file ends before the picture does.
TEST(TIFFCodec, StripsThatDoNotMatchTheirRowsPerStrip) {
    if (oracle::PillowPython().empty()) GTEST_SKIP() << "needs Pillow";
    const int w = 8, h = 60;
    Bytes rows;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) rows.push_back(Byte(x * 30 + y * 4));
    auto page = [&](std::vector<uint32_t> Offsets, std::vector<uint32_t> Counts, uint32_t RowsPerStrip) {
        TTiffBuilder b;
        b.Pixels = rows;
        b.Image(w, h, {8}, 1, 1);
        for (auto& e : b.Entries) {
            TTiffBuilder values;
            if (e.Tag == 273) e = values.Long(273, Offsets).Entries[0];
            if (e.Tag == 279) e = values.Long(279, Counts).Entries[0];
            if (e.Tag == 278) e = values.Long(278, {RowsPerStrip}).Entries[0];
        }
        return b.Build();
    };
    const uint32_t all = uint32_t(rows.size());
    struct TCase {
        const char* Name;
        Bytes File;
    };
    const TCase read[] = {
        {"one strip, 20 rows per strip", page({8}, {all}, 20)},
        {"byte counts of half the rows", page({8, 8 + 160, 8 + 320}, {80, 80, 80}, 20)},
    };
    for (const TCase& c : read) {
        SCOPED_TRACE(c.Name);
        const std::string path = reftools::TempPath("strips.tif");
        reftools::WriteFile(path, c.File);
        oracle::TImage pillow;
        ASSERT_TRUE(oracle::Pillow(path, pillow));
        TBitmap bitmap;
        TIOParamsVals params;
        const TRead r = ReadTiff(c.File, &bitmap, params);
        EXPECT_TRUE(r.Ok) << r.Failure;
        EXPECT_EQ(reftools::MaxDifference(oracle::FromBitmap(&bitmap), pillow), 0);
    }
    TBitmap bitmap;
    TIOParamsVals params;
    const TRead r = ReadTiff(page({8, 8 + 160}, {160, 160}, 20), &bitmap, params);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Failure, "The file ends before the picture does.");
    EXPECT_EQ(Px(&bitmap, 1, 39).g, Byte(30 + 39 * 4));
    EXPECT_EQ(Px(&bitmap, 1, 40).g, 255);
}

// Separate planes whose rows per strip overflow (2^31 + 1, as a fuzzed file had it) with several
// strips a plane: each plane's rows are read from its own strips, shared out by their count (13
// strips of 2 rows a plane here), never the red plane's strips taken for all three.
TEST(TIFFCodec, PlanesWhoseRowsPerStripOverflowReadFromTheirOwnStrips) {
    const int w = 6, h = 26, perPlane = 13;
    auto sample = [](int Plane, int X, int Y) {
        return Byte(Plane == 0 ? 10 + X * 40 : Plane == 1 ? Y * 9 : 250 - X * 7);
    };
    TTiffBuilder b;
    std::vector<uint32_t> offsets, counts;
    for (int plane = 0; plane < 3; ++plane)
        for (int strip = 0; strip < perPlane; ++strip) {
            offsets.push_back(uint32_t(8 + b.Pixels.size()));
            counts.push_back(uint32_t(2 * w));
            for (int y = strip * 2; y < strip * 2 + 2; ++y)
                for (int x = 0; x < w; ++x) b.Pixels.push_back(sample(plane, x, y));
        }
    b.Long(256, {uint32_t(w)}).Long(257, {uint32_t(h)}).Short(258, {8, 8, 8}).Short(259, {1}).Short(262, {2});
    b.Long(273, offsets).Short(277, {3}).Long(278, {0x80000001u}).Long(279, counts).Short(284, {2});
    TBitmap bitmap;
    TIOParamsVals params;
    const TRead r = ReadTiff(b.Build(), &bitmap, params);
    ASSERT_TRUE(r.Ok) << r.Failure;
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            wrong += Px(&bitmap, x, y) != ImgRGB(sample(0, x, y), sample(1, x, y), sample(2, x, y));
    EXPECT_EQ(wrong, 0);
}

// An LZW strip whose data ends before its rows do (its codes run out, no end code) inside a file
// that holds the strip whole keeps the rows its data gives, and the read says the data is damaged,
// as ImageMagick reading it through libtiff says the strip is "not terminated".
TEST(TIFFCodec, AnLZWStripThatEndsEarlyKeepsItsRowsAndSaysSo) {
    const int w = 16, h = 20;
    Bytes rows;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) rows.push_back(Byte((x * 37 + y * 101) % 251));
    // The whole strip coded, then cut to its first third.
    TMemoryStream coded;
    void* state = nullptr;
    TiffLZWEncode(rows.data(), Integer(rows.size()), &coded, state);
    TiffLZWEncode(nullptr, 0, &coded, state);
    const Byte* data = static_cast<const Byte*>(coded.GetMemory());
    TTiffBuilder b;
    b.Pixels.assign(data, data + coded.GetSize() / 3);
    b.Image(w, h, {8}, 5, 1);
    const Bytes file = b.Build();
    TBitmap bitmap;
    TIOParamsVals params;
    const TRead r = ReadTiff(file, &bitmap, params);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Failure, "The file's picture data is damaged.");
    ASSERT_EQ(bitmap.GetHeight(), h);
    EXPECT_EQ(Px(&bitmap, 3, 1).g, rows[size_t(w + 3)]);
    // The rows the data does not reach stay blank.
    EXPECT_EQ(Px(&bitmap, 3, h - 1), ImgRGB(255, 255, 255));
    if (!oracle::HaveTool("convert")) GTEST_SKIP() << "needs ImageMagick";
    const std::string path = reftools::TempPath("lzw_short.tif");
    reftools::WriteFile(path, file);
    EXPECT_NE(tifftest::RunTool("convert '" + path + "' null:").Output.find("not terminated"), std::string::npos);
    std::remove(path.c_str());
}

// Fax pages read as ImageMagick reads them; one whose data is damaged in its middle keeps the
// rows before the damage, as ImageMagick shows them in the sound file, shows nothing of the
// garbled rows after it and says its data is damaged.
TEST(TIFFCodec, DamagedFaxDataKeepsTheRowsBeforeItAndSaysSo) {
    if (!HaveTools() || !oracle::HaveTool("convert")) GTEST_SKIP() << "needs libtiff-tools and ImageMagick";
    const std::string source = reftools::TempPath("fax_source.tif");
    ASSERT_EQ(reftools::Run("convert rose: -resize 283x96! -monochrome -depth 1 -compress none '" + source + "'"), 0);
    for (const std::string coding : {"g4", "g3:2d", "g3:1d", "g3:1d:fill"}) {
        SCOPED_TRACE(coding);
        const std::string file = reftools::TempPath("fax.tif");
        ASSERT_EQ(reftools::Run("tiffcp -c " + coding + " '" + source + "' '" + file + "'"), 0);
        const Bytes sound = reftools::ReadFile(file);
        oracle::TImage magick;
        ASSERT_TRUE(oracle::Magick(file, magick));
        TBitmap bitmap;
        TIOParamsVals params;
        ASSERT_TRUE(ReadTiff(sound, &bitmap, params).Ok);
        EXPECT_TRUE(oracle::FromBitmap(&bitmap) == magick);
        // Zero bits, which read as an end of line in the middle of a row, and bits of no code.
        const tifftest::TDirectory d = tifftest::Parse(sound).Pages.at(0);
        const size_t at = size_t(d.Get(273) + d.Get(279) / 2);
        Bytes damaged = sound;
        const Bytes junk = {0x00, 0x00, 0x5A, 0xC3, 0x00, 0x00, 0x3C, 0x00};
        std::copy(junk.begin(), junk.end(), damaged.begin() + long(at));
        TBitmap broken;
        TIOParamsVals again;
        const TRead r = ReadTiff(damaged, &broken, again);
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Failure, "The file's picture data is damaged.");
        const oracle::TImage ours = oracle::FromBitmap(&broken);
        ASSERT_EQ(ours.RGB.size(), magick.RGB.size());
        const size_t row = size_t(magick.Width) * 3;
        size_t kept = 0;
        while (kept < size_t(magick.Height) &&
               std::equal(magick.RGB.begin() + long(kept * row), magick.RGB.begin() + long((kept + 1) * row),
                          ours.RGB.begin() + long(kept * row)))
            ++kept;
        EXPECT_GT(kept, 10u);
        EXPECT_LT(kept, size_t(magick.Height));
        EXPECT_TRUE(std::all_of(ours.RGB.begin() + long(kept * row), ours.RGB.end(), [](Byte v) { return v == 255; }));
    }
}

// Entries come by their tags, as TIFF asks (libtiff warns of a directory out of order, as one
// with the Predictor before the resolutions).
TEST(TIFFCodec, WrittenEntriesComeInTheOrderOfTheirTags) {
    Bmp source = Colour(5, 3);
    TIOParamsVals params;
    params.TIFFCompression = ioTIFF_LZW;
    params.TIFFDocumentName = "Document";
    params.TIFFPageName = "p1";
    params.TIFFPageNumber = 2;
    params.TIFFTotalPages = 7;
    params.TIFFXPos = 3;
    const tifftest::TFile f = tifftest::Parse(WriteTiff(source.get(), params));
    ASSERT_EQ(f.Pages.size(), 1u);
    const tifftest::TDirectory& d = f.Pages[0];
    EXPECT_EQ(d.Order, (std::vector<int>{256, 257, 258, 259, 262, 269, 273, 277, 278, 279, 282, 283, 285, 286, 287, 296,
                                         297, 317}));
    EXPECT_EQ(d.Types.at(258), 4);  // BitsPerSample as LONGs
    EXPECT_EQ(d.Get(297, 0, 0), 2u);
    EXPECT_EQ(d.Get(297, 0, 1), 7u);
    EXPECT_EQ(d.Get(286, 0, 0), 30000u);
    EXPECT_EQ(d.Get(286, 0, 1), 10000u);
    EXPECT_EQ(d.Text(285), "p1");
    EXPECT_EQ(d.Offset % 2, 0u);
    // Group 3 carries T4Options; LZW without an encoder writes uncompressed data, no Predictor.
    Bmp mono = BlackWhite(20, 4);
    TIOParamsVals fax;
    fax.BitsPerSample = fax.SamplesPerPixel = 1;
    fax.TIFFCompression = ioTIFF_G3FAX2D;
    const tifftest::TFile g3 = tifftest::Parse(WriteTiff(mono.get(), fax));
    EXPECT_EQ(g3.Pages[0].Get(292, 9), 1u);
    params.TIFFCompression = ioTIFF_LZW;
    const tifftest::TFile plain = tifftest::Parse(WriteTiff(source.get(), params, false));
    EXPECT_EQ(plain.Pages[0].Get(259), 1u);
    EXPECT_FALSE(plain.Pages[0].Has(317));
}

TEST(TIFFCodec, OurGroup4StripsEqualLibtiffs) {
    if (!HaveTools()) GTEST_SKIP() << "needs libtiff-tools";
    // libtiff codes the page from its white-is-zero rows (our bitmap's rows inverted).
    Bmp page = BlackWhite(1728, 60);
    Bytes raw;
    for (Integer y = 0; y < 60; ++y)
        for (Integer i = 0; i < 1728 / 8; ++i) raw.push_back(Byte(~static_cast<const Byte*>(page->ScanLine(y))[i]));
    const std::string plain = reftools::TempPath("g4_plain.tif"), theirs = reftools::TempPath("g4_theirs.tif");
    reftools::WriteFile(plain, tifftest::OneStripBilevel(1728, 60, raw, 1, 0));
    ASSERT_EQ(reftools::Run("tiffcp -r 100000 -c g4 '" + plain + "' '" + theirs + "'"), 0);
    TIOParamsVals params;
    params.BitsPerSample = params.SamplesPerPixel = 1;
    params.TIFFCompression = ioTIFF_G4FAX;
    const Bytes ours = WriteTiff(page.get(), params), libtiffs = reftools::ReadFile(theirs);
    const auto a = tifftest::Strips(ours, tifftest::Parse(ours).Pages.at(0));
    const auto b = tifftest::Strips(libtiffs, tifftest::Parse(libtiffs).Pages.at(0));
    ASSERT_EQ(a.size(), 1u);
    EXPECT_TRUE(a == b);
}

// ---- appending ---------------------------------------------------------------------------------

Integer Append(TMemoryStream& Stream, TBitmap* Bitmap, Integer Index, bool* Aborted = nullptr) {
    TIOParamsVals params;
    params.TIFFImageIndex = Index;
    reftools::TRun run;
    Stream.SetPosition(0);
    const Integer pages = TIFFEncodeStream(&Stream, true, Bitmap, params, run.Progress);
    if (Aborted) *Aborted = run.Aborting;
    return pages;
}

TEST(TIFFCodec, AppendingInsertsIntoThePageChain) {
    Bmp a = Colour(4, 3), b = Colour(6, 2), c = Colour(3, 5), d = Colour(2, 2);
    TMemoryStream s;
    {
        TIOParamsVals params;
        reftools::TRun run;
        EXPECT_EQ(TIFFEncodeStream(&s, false, a.get(), params, run.Progress), 1);
    }
    EXPECT_EQ(Append(s, b.get(), 5), 2);  // past the end: appended
    const Bytes two = reftools::BytesOf(s);
    const tifftest::TFile before = tifftest::Parse(two);
    EXPECT_EQ(Append(s, c.get(), 0), 3);  // first
    EXPECT_EQ(Append(s, d.get(), 2), 4);  // between the second and third
    const Bytes file = reftools::BytesOf(s);
    const tifftest::TFile after = tifftest::Parse(file);
    ASSERT_EQ(after.Pages.size(), 4u);
    EXPECT_EQ(tifftest::Load(file, 4, 4, false), after.Pages[0].Offset);
    EXPECT_EQ(after.Pages[1].Offset, before.Pages[0].Offset);  // the new first page leads to the old
    const Integer widths[] = {3, 4, 2, 6};
    for (Integer i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after.Pages[size_t(i)].Get(256), uint64_t(widths[i]));
        TBitmap page;
        TIOParamsVals params;
        const TRead r = ReadTiff(file, &page, params, i);
        EXPECT_TRUE(r.Ok);
        EXPECT_EQ(r.Pages, 4);
        EXPECT_EQ(page.GetWidth(), widths[i]);
    }
    if (LUMORA_PART_NEEDS(HaveTools(), "libtiff-tools")) {
        const std::string path = reftools::TempPath("appended.tif");
        reftools::WriteFile(path, file);
        const tifftest::TToolRun info = tifftest::RunTool("tiffinfo -D '" + path + "' >/dev/null");
        EXPECT_EQ(info.Status, 0);
        EXPECT_EQ(info.Output.find("rror"), std::string::npos) << info.Output;
        EXPECT_EQ(info.Output.find("arning"), std::string::npos) << info.Output;
        TBitmap page;
        TIOParamsVals params;
        ReadTiff(file, &page, params, 3);
        EXPECT_TRUE(LibtiffPixels(path, 3) == oracle::FromBitmap(b.get()));
    }

    // A chain that loops back on itself: the walk stops and the page goes in at its end.
    Bytes looped = two;
    const tifftest::TFile p = tifftest::Parse(looped);
    const uint32_t last = p.Pages[1].Offset;
    const size_t next = last + 2 + tifftest::Load(looped, last, 2, false) * 12;
    for (int i = 0; i < 4; ++i) looped[next + size_t(i)] = Byte(p.Pages[0].Offset >> (8 * i));
    TMemoryStream ls;
    ls.WriteBuffer(looped.data(), Int64(looped.size()));
    EXPECT_EQ(Append(ls, d.get(), 99), 3);
    EXPECT_EQ(tifftest::Parse(reftools::BytesOf(ls)).Pages.size(), 3u);

    // Directories that overlap the header or each other end the chain before them, so patching a
    // pointer cannot change another: an empty directory at 5 has its next pointer in the first one.
    {
        Bytes overlapping = {'I', 'I', 42, 0, 5, 0, 0, 0, 0, 0, 0, 0};
        TMemoryStream os;
        os.WriteBuffer(overlapping.data(), Int64(overlapping.size()));
        EXPECT_EQ(Append(os, d.get(), 1), 1);
        const tifftest::TFile parsed = tifftest::Parse(reftools::BytesOf(os));
        ASSERT_EQ(parsed.Pages.size(), 1u);
        EXPECT_EQ(parsed.Pages[0].Get(256), 2u);
    }

    // Not a little-endian TIFF: nothing appended.
    TMemoryStream be;
    be.WriteBuffer("MM\0*\0\0\0\0", 8);
    bool aborted = false;
    EXPECT_EQ(Append(be, d.get(), 0, &aborted), 0);
    EXPECT_TRUE(aborted);
    EXPECT_EQ(be.GetSize(), 8);
}

TEST(TIFFCodec, StreamHeadersAndTheImageIO) {
    // Offsets count from the TIFF's own start, so a TIFF after a 12-byte stream header reads.
    Bmp source = Colour(9, 4);
    TBitmap target;
    CopyBitmap(source.get(), &target);
    TImagoIO* io = new TImagoIO(nullptr);
    io->SetAttachedBitmap(&target);
    io->SetStreamHeaders(true);
    io->GetParams()->TIFFCompression = ioTIFF_PACKBITS;
    TMemoryStream s;
    s.WriteBuffer("xyz", 3);
    io->SaveToStreamTIFF(&s);
    EXPECT_FALSE(io->GetAborting());
    s.SetPosition(3);
    TBitmap loaded;
    io->SetAttachedBitmap(&loaded);
    EXPECT_EQ(io->LoadFromStreamTIFF(&s), 1);
    EXPECT_FALSE(io->GetAborting());
    EXPECT_TRUE(oracle::FromBitmap(&loaded) == oracle::FromBitmap(source.get()));
    io->Free();
}

// ---- damaged and hostile files -------------------------------------------------------------------

TEST(TIFFCodec, MalformedInputs) {
    auto grey = [](int w, int h) {
        TTiffBuilder b;
        b.Pixels.assign(size_t(w * h), 0x80);
        return b.Image(w, h, {8}, 1, 1);
    };
    auto with = [](TTiffBuilder b, const std::function<void(TTiffBuilder&)>& Change) {
        Change(b);
        return b.Build();
    };
    auto entry = [](TTiffBuilder& b, int Tag) -> TTiffBuilder::TEntry& {
        for (auto& e : b.Entries)
            if (e.Tag == Tag) return e;
        return b.Entries.front();
    };
    auto setLong = [&](int Tag, std::vector<uint32_t> Values, int Type = 4) {
        return [=](TTiffBuilder& b) {
            auto& e = entry(b, Tag);
            TTiffBuilder tmp;
            tmp.BigEndian = b.BigEndian;
            tmp.Numbers(Tag, Type, Values);
            e = tmp.Entries[0];
        };
    };
    auto drop = [](int Tag) {
        return [Tag](TTiffBuilder& b) {
            b.Entries.erase(
                std::remove_if(b.Entries.begin(), b.Entries.end(), [&](const auto& e) { return e.Tag == Tag; }),
                b.Entries.end());
        };
    };
    Bytes loop = grey(2, 2).Build();
    {
        // The next pointer leads back to the directory itself.
        const uint32_t ifd = tifftest::Load(loop, 4, 4, false);
        const size_t at = ifd + 2 + tifftest::Load(loop, ifd, 2, false) * 12;
        for (int i = 0; i < 4; ++i) loop[at + size_t(i)] = Byte(ifd >> (8 * i));
    }
    TTiffBuilder packbits;
    packbits.Pixels = {0x81, 7, 0x81, 9, 0x7F, 1};  // runs of 128 over rows of 3, a literal past the data
    packbits.Image(3, 4, {8}, 32773, 1);
    TTiffBuilder palette1;
    palette1.Pixels = {0xA5, 0x5A};
    palette1.Image(8, 2, {1}, 1, 3);
    TTiffBuilder shortMap = palette1;
    shortMap.Short(320, {0, 65535, 0});

    constexpr const char* kNotTIFF = "This file is not a TIFF file.";
    constexpr const char* kTooMany = "This TIFF file's directory gives more values than the file holds.";
    struct TCase {
        const char* Name;
        Bytes Data;
        const char* Failure;  // "" when it loads
    };
    const TCase cases[] = {
        {"empty", {}, kNotTIFF},
        {"no byte order", Bytes{'X', 'X', 42, 0, 8, 0, 0, 0}, kNotTIFF},
        {"another version", Bytes{'I', 'I', 44, 0, 8, 0, 0, 0}, "This TIFF file's header names a version that is not read."},
        {"directory past the end", Bytes{'I', 'I', 42, 0, 0xFF, 0xFF, 0, 0}, "This TIFF file holds no pages."},
        {"unequal sample depths", with(grey(2, 2), setLong(258, {8, 8, 4}, 3)),
         "TIFF pages whose samples differ in depth are not read."},
        {"tiled", with(grey(2, 2), [](TTiffBuilder& b) { b.Long(322, {16}); }), "Tiled TIFF pages are not read."},
        {"zero width", with(grey(2, 2), setLong(256, {0})), "The picture has no pixels: its width or height is not above 0."},
        {"absurd size", with(grey(2, 2), setLong(257, {70000})), "Pictures wider or taller than 65,535 pixels are not read."},
        {"absurd samples", with(grey(2, 2), setLong(277, {65535}, 3)),
         "TIFF pages of grey in 65535 samples of 8 bits are not read."},
        {"LZW data that is no LZW", with(grey(2, 2), setLong(259, {5}, 3)), "The file's picture data is damaged."},
        {"strip past the file", with(grey(2, 2), setLong(273, {0x7FFFFFF0})), "The file ends before the picture does."},
        {"byte count past the file", with(grey(2, 2), setLong(279, {0xFFFFFFF0})), ""},
        {"fewer offsets than strips", with(grey(4, 4), [&](TTiffBuilder& b) { setLong(278, {1})(b); }), ""},
        {"no byte counts", with(grey(4, 4), drop(279)), ""},
        {"no strip offsets", with(grey(4, 4), drop(273)), "TIFF pages without strips are not read."},
        {"PackBits runs past their rows", packbits.Build(), ""},
        {"1-bit palette without a colour map", palette1.Build(), ""},
        {"short colour map", shortMap.Build(), ""},
        {"directory chain in a loop", loop, ""},
        {"entry count past the file", Bytes{'I', 'I', 42, 0, 8, 0, 0, 0, 0xFF, 0xFF, 1, 1},
         "The file ends before the picture does."},
        // Counts that the whole file cannot hold fail the page.
        {"huge colour map count",
         with(palette1,
              [](TTiffBuilder& b) {
                  b.Entries.push_back({320, 3, 0xFFFFFFFFu, Bytes{16, 0, 0, 0}});
              }),
         kTooMany},
        {"samples with a count of 2^25 + 1",
         with(grey(2, 2), [&](TTiffBuilder& b) { entry(b, 277) = {277, 3, 33554433u, Bytes{0, 0, 0, 0}}; }), kTooMany},
        {"width with a count past the file",
         with(grey(2, 2), [&](TTiffBuilder& b) { entry(b, 256) = {256, 3, 65549u, Bytes{0, 0, 0, 0}}; }), kTooMany},
        {"fax compression with 8 bits", with(grey(2, 2), setLong(259, {4}, 3)),
         "Fax-coded TIFF pages of 8 bits a pixel are not read."},
        {"unknown compression", with(grey(2, 2), setLong(259, {34712}, 3)),
         "TIFF pages with JPEG 2000 compression are not read."},
        {"rows per strip 2^32 - 1", with(grey(2, 2), setLong(278, {0xFFFFFFFFu})), ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmap bitmap;
        TIOParamsVals params;
        const TRead r = ReadTiff(c.Data, &bitmap, params);
        EXPECT_EQ(r.Ok, !*c.Failure);
        EXPECT_EQ(r.Failure, c.Failure);
    }
    // LZW with no decoder anywhere.
    {
        TBitmap bitmap;
        TIOParamsVals params;
        auto s = reftools::StreamOf(with(grey(2, 2), setLong(259, {5}, 3)));
        reftools::TRun run;
        Integer pages = 0;
        const TTIFFLZWDecompress saved = DefTIFFLZWDecompress;
        DefTIFFLZWDecompress = nullptr;
        params.TIFFLZWDecompress = nullptr;
        TIFFDecodeStream(&bitmap, s.get(), pages, &params, run.Progress, false);
        DefTIFFLZWDecompress = saved;
        EXPECT_TRUE(run.Aborting);
    }
    // A 1-bit palette of other colours than black and white gives their colours.
    {
        TTiffBuilder p = palette1;
        p.Short(320, {65535, 0, 0, 65535, 0, 0});
        TBitmap bitmap;
        TIOParamsVals params;
        ASSERT_TRUE(ReadTiff(p.Build(), &bitmap, params).Ok);
        EXPECT_EQ(bitmap.GetPixelFormat(), pf24bit);
        EXPECT_EQ(Px(&bitmap, 0, 0), ImgRGB(0, 255, 0));  // 0xA5: index 1 first
        EXPECT_EQ(Px(&bitmap, 1, 0), ImgRGB(255, 0, 0));
    }
    // PackBits: runs go on into the next row.
    {
        TBitmap bitmap;
        TIOParamsVals params;
        ASSERT_TRUE(ReadTiff(packbits.Build(), &bitmap, params).Ok);
        EXPECT_EQ(Px(&bitmap, 0, 1).g, 7);
        EXPECT_EQ(Px(&bitmap, 0, 3).g, 7);
    }
}

TEST(TIFFCodec, WorkIsBoundedByTheData) {
    // Pages whose rows are longer than all the file's bytes decode to fail before any row work:
    // 18,761 one-bit samples a pixel on 18,761 pixels make 44 MB rows.
    for (const int compression : {1, 5, 32773}) {
        SCOPED_TRACE(compression);
        TTiffBuilder b;
        b.Pixels = {0x80, 0x00, 0x80, 0x01};
        b.Image(18761, 7, {1}, compression, 3);
        for (auto& e : b.Entries)
            if (e.Tag == 277) e = {277, 3, 1, Bytes{0x49, 0x49, 0, 0}};
        TBitmap bitmap;
        TIOParamsVals params;
        EXPECT_FALSE(ReadTiff(b.Build(), &bitmap, params).Ok);
    }
    // Rows past the end of a strip's data are not decoded and stay blank, and the load says the
    // data is damaged (the file holds the strip whole).
    TTiffBuilder b;
    b.Pixels = {Byte(-3), 7};
    b.Image(4, 4, {8}, 32773, 1);
    TBitmap bitmap;
    TIOParamsVals params;
    const TRead r = ReadTiff(b.Build(), &bitmap, params);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Failure, "The file's picture data is damaged.");
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Px(&bitmap, x, y).g, y == 0 ? 7 : 255) << x << "," << y;
}

TEST(TIFFCodec, TruncatedAndCorruptedFixtures) {
    for (const char* name : {"tiff_rgb_lzw2_le.tif", "tiff_rgb_planar_lzw2_be.tif", "tiff_bw_g32d_le.tif",
                             "tiff_bw_g4_be.tif", "tiff_bw_g3fill_be.tif", "tiff_pal8_packbits_be.tif",
                             "tiff_cmyk_planar_packbits_le.tif", "tiff_pages3_le.tif"}) {
        SCOPED_TRACE(name);
        const Bytes data = reftools::ReadFile(oracle::FixturePath(name));
        ASSERT_FALSE(data.empty());
        TBitmap bitmap;
        for (size_t n = 0; n < data.size(); n += 5) {
            TIOParamsVals params;
            ReadTiff(Bytes(data.begin(), data.begin() + long(n)), &bitmap, params);
        }
        for (size_t at = 0; at < data.size(); at += 3) {
            for (Byte v : {Byte(0xFF), Byte(0x00), Byte(data[at] ^ 0x10)}) {
                Bytes bad = data;
                bad[at] = v;
                TIOParamsVals params;
                ReadTiff(bad, &bitmap, params, at % 3 == 0 ? 0 : 2);
            }
        }
    }
}

}  // namespace
