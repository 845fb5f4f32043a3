// What a save writes is what its options and its name ask for, as libtiff's tiffinfo, file(1) and
// ImageMagick's identify read the file, and the options of one picture's save never reach the save
// of a picture loaded after it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "framework/testing/tool_run.h"
#include "imaging/formats/imago_io.h"
#include "imaging/formats/io_params.h"
#include "imaging/formats/tests/gif_test_support.h"
#include "imaging/formats/tests/oracle.h"
#include "imaging/formats/tests/reference_tools.h"
#include "imaging/tests/image_fixture.h"

namespace {

// Black and white in runs and single pixels, and twelve colours in runs.
Bmp BlackAndWhite() {
    return Make24(19, 7, [](Integer x, Integer y) {
        return (x > 3 && x < 11 && y > 1) || (x + y) % 4 == 0 ? ImgRGB(255, 255, 255) : ImgRGB(0, 0, 0);
    });
}
Bmp TwelveColours() {
    return Make24(21, 6, [](Integer x, Integer y) {
        const Integer i = (x / 3 + y) % 12;
        return ImgRGB(Byte(i * 20), Byte(255 - i * 20), Byte((i * 70) & 0xFF));
    });
}

std::string Tool(const std::string& Command) {
    return testtools::RunTool(Command + " 2>&1").Output;
}

// Writes Source through an I/O component to Path with the options Set gives.
void Save(TBitmap* Source, const std::string& Path, const std::function<void(TIOParamsVals&)>& Set) {
    TImagoIO* io = new TImagoIO(nullptr);
    io->SetAttachedBitmap(Source);
    Set(*io->GetParams());
    io->SaveToFile(Path);
    const bool failed = io->GetAborting();
    io->Free();
    ASSERT_FALSE(failed) << Path;
}

bool Within(const oracle::TImage& A, const oracle::TImage& B, int Tolerance) {
    const int d = oracle::MaxDifference(A, B);
    return d >= 0 && d <= Tolerance;
}

}  // namespace

// Each TIFF photometric and depth, BMP depth and run-length name is written as chosen: the file
// says so, and ImageMagick and our reader see the picture (16-bit pixels hold 5 bits a colour).
TEST(SavedOptions, EachOptionIsWrittenAsChosen) {
    if (!oracle::HaveTool("tiffinfo") || !oracle::HaveTool("file") || !oracle::HaveTool("identify"))
        GTEST_SKIP() << "needs libtiff's tools, file and ImageMagick";
    giftest::TInstalledCoders coders;
    const Bmp two = BlackAndWhite(), few = TwelveColours();
    struct TCase {
        const char* Name;
        TBitmap* Source;
        Integer Bits, Samples;
        Byte Compression, Photometric;  // TIFF
        const char* Command;  // run on the file, its output holds each part of Says (parts end at ';')
        const char* Says;
        int Tolerance;
    };
    const char* const tiffinfo = "tiffinfo";
    const char* const file = "file -b";
    const TCase cases[] = {
        {"white-is-zero.tif", two.get(), 1, 1, ioTIFF_UNCOMPRESSED, ioTIFF_WHITEISZERO, tiffinfo, "min-is-white", 0},
        {"black-is-zero.tif", two.get(), 1, 1, ioTIFF_UNCOMPRESSED, ioTIFF_BLACKISZERO, tiffinfo, "min-is-black", 0},
        {"black-is-zero-lzw.tif", two.get(), 1, 1, ioTIFF_LZW, ioTIFF_BLACKISZERO, tiffinfo, "min-is-black", 0},
        {"g4-black-is-zero.tif", two.get(), 1, 1, ioTIFF_G4FAX, ioTIFF_BLACKISZERO, tiffinfo, "min-is-black", 0},
        {"g4-white-is-zero.tif", two.get(), 1, 1, ioTIFF_G4FAX, ioTIFF_WHITEISZERO, tiffinfo, "min-is-white", 0},
        {"g3-black-is-zero.tif", two.get(), 1, 1, ioTIFF_G3FAX2D, ioTIFF_BLACKISZERO, tiffinfo, "min-is-black", 0},
        {"c16.tif", few.get(), 4, 1, ioTIFF_UNCOMPRESSED, ioTIFF_RGB, tiffinfo, "Bits/Sample: 4;palette color", 0},
        {"c256.tif", few.get(), 8, 1, ioTIFF_UNCOMPRESSED, ioTIFF_RGB, tiffinfo, "Bits/Sample: 8;palette color", 0},
        {"c256-lzw.tif", few.get(), 8, 1, ioTIFF_LZW, ioTIFF_RGB, tiffinfo, "Bits/Sample: 8;palette color;LZW", 0},
        {"c65536.bmp", few.get(), 5, 3, 0, 0, file, " x 16,", 8},
        {"c32bit.bmp", few.get(), 8, 4, 0, 0, file, " x 32,", 0},
        {"c16m.rle", few.get(), 8, 3, 0, 0, file, " x 8, 1 compression", 0},
        {"c16.rle", few.get(), 4, 1, 0, 0, file, " x 4, 2 compression", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = reftools::TempPath(c.Name);
        Save(c.Source, path, [&](TIOParamsVals& p) {
            p.BitsPerSample = c.Bits;
            p.SamplesPerPixel = c.Samples;
            p.TIFFCompression = c.Compression;
            p.TIFFPhotometInterpret = c.Photometric;
        });
        const std::string says = Tool(std::string(c.Command) + " '" + path + "'");
        for (std::string_view rest = c.Says; !rest.empty();) {
            const size_t end = std::min(rest.find(';'), rest.size());
            EXPECT_NE(says.find(rest.substr(0, end)), std::string::npos) << says;
            rest.remove_prefix(std::min(end + 1, rest.size()));
        }
        const oracle::TImage source = oracle::FromBitmap(c.Source);
        oracle::TImage magick, ours;
        ASSERT_TRUE(oracle::Magick(path, magick));
        ASSERT_TRUE(oracle::LoadOurs(path, ours));
        EXPECT_TRUE(Within(magick, source, c.Tolerance)) << "ImageMagick reads other pixels";
        EXPECT_TRUE(Within(ours, source, c.Tolerance)) << "our reader reads other pixels";
        std::remove(path.c_str());
    }
}

// CMYK, progressive and quality 30 chosen for one JPEG are its own picture's (the save dialog's
// Advanced page shows them again for it): a picture loaded afterwards is saved with the options a
// fresh component has (and the transparency of a GIF read before does not reach it either).
TEST(SavedOptions, TheOptionsOfOneSaveStayWithItsPicture) {
    if (!oracle::HaveTool("identify")) GTEST_SKIP() << "needs ImageMagick";
    const Bmp first = TwelveColours(), second = BlackAndWhite();
    const std::string firstFile = reftools::TempPath("options_first.bmp"),
                      secondFile = reftools::TempPath("options_second.bmp");
    Save(first.get(), firstFile, [](TIOParamsVals&) {});
    Save(second.get(), secondFile, [](TIOParamsVals&) {});
    auto written = [](const std::string& Path) {
        return Tool("identify -format '%[colorspace] %[interlace] %Q' '" + Path + "'");
    };

    TBitmap shown;
    TImagoIO* io = new TImagoIO(nullptr);
    io->SetAttachedBitmap(&shown);
    io->LoadFromFile(firstFile);
    TIOParamsVals* p = io->GetParams();
    p->JPEGColorSpace = ioJPEG_CMYK;
    p->JPEGProgressive = true;
    p->JPEGQuality = 30;
    p->GIFTransparent = true;
    const std::string chosen = reftools::TempPath("options_chosen.jpg");
    io->SaveToFile(chosen);
    EXPECT_EQ(written(chosen), "CMYK JPEG 30");

    io->LoadFromFile(secondFile);
    ASSERT_FALSE(io->GetAborting());
    EXPECT_FALSE(io->GetParams()->GIFTransparent);
    const std::string plain = reftools::TempPath("options_plain.jpg");
    io->SaveToFile(plain);
    EXPECT_EQ(written(plain), "sRGB None " + std::to_string(TIOParamsFields().JPEGQuality));
    io->Free();
    for (const std::string& f : {firstFile, secondFile, chosen, plain}) std::remove(f.c_str());
}

// A GIF saved with "Transparent" makes transparent the pixels of exactly the transparent colour,
// as Pillow and ImageMagick read the file: a colour the picture does not hold (the swatch's black
// beside a blue and red picture) makes nothing transparent, nor does one only near a colour a
// photograph of many colours holds; a colour it holds makes those pixels transparent, and no
// others.
TEST(SavedOptions, AGIFsTransparentColourIsMatchedExactly) {
    if (!oracle::HaveTool("convert") || oracle::PillowPython().empty()) GTEST_SKIP() << "needs ImageMagick and Pillow";
    giftest::TInstalledCoders coders;
    const TImgRGB blue = ImgRGB(0, 0, 255), red = ImgRGB(255, 0, 0), white = ImgRGB(255, 255, 255);
    const Bmp halves = Make24(12, 6, [&](Integer x, Integer) { return x < 6 ? blue : red; });
    // Many colours, none of them black.
    const Bmp photo = Make24(40, 30, [](Integer x, Integer y) {
        return ImgRGB(Byte(3 + x * 6), Byte(2 + y * 8), Byte(1 + (x * y) % 200));
    });
    const struct {
        const char* Name;
        TBitmap* Picture;
        TImgRGB Transparent;
        TImgRGB Left, Right;  // as read, on white
    } cases[] = {
        {"absent", halves.get(), ImgRGB(0, 0, 0), blue, red},
        {"present", halves.get(), red, blue, white},
        {"near", photo.get(), ImgRGB(0, 0, 0), ImgRGB(0, 0, 0), ImgRGB(0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = reftools::TempPath(std::string("transparent_") + c.Name + ".gif");
        Save(c.Picture, path, [&](TIOParamsVals& p) {
            p.GIFTransparent = true;
            p.GIFTranspColor = c.Transparent;
        });
        oracle::TImage pillow, magick;
        ASSERT_TRUE(oracle::Pillow(path, pillow));
        ASSERT_TRUE(oracle::Magick(path, magick));
        for (const oracle::TImage* read : {&pillow, &magick}) {
            ASSERT_EQ(read->Width, c.Picture->GetWidth());
            auto at = [&](Integer x, Integer y) {
                const unsigned char* s = &read->RGB[(size_t(y) * size_t(read->Width) + size_t(x)) * 3];
                return ImgRGB(s[0], s[1], s[2]);
            };
            if (c.Picture == photo.get()) {
                // Nothing turned white: every pixel within the palette's reach of its own colour.
                const oracle::TImage ours = oracle::FromBitmap(c.Picture);
                EXPECT_LE(oracle::MaxDifference(*read, ours), 64);
                continue;
            }
            EXPECT_EQ(at(1, 1), c.Left);
            EXPECT_EQ(at(10, 4), c.Right);
        }
        std::remove(path.c_str());
    }
}
