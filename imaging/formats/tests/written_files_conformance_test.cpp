// Every file our writers make, at every colour depth and with every option the save options
// offer, is read by ImageMagick and by Pillow without a warning, and both see the pixels we wrote
// (within 1 per channel): the source's own wherever the depth holds all its colours, else what our
// reader makes of the file.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/testing/tool_run.h"
#include "imaging/formats/gif_codec.h"
#include "imaging/formats/imago_io.h"
#include "imaging/formats/io_params.h"
#include "imaging/formats/lzw_coders.h"
#include "imaging/formats/tiff_codec.h"
#include "imaging/formats/tests/oracle.h"
#include "imaging/formats/tests/reference_tools.h"
#include "imaging/tests/image_fixture.h"

namespace {

// Fourteen colours in runs, with two pairs a palette of 5-bit cells would merge (white and 250
// grey, black and 5 grey), on an odd width so that every row ends in padding (or on W).
Bmp FewColours(Integer W = 23) {
    static const TImgRGB colours[] = {
        ImgRGB(0, 0, 0),     ImgRGB(255, 255, 255), ImgRGB(255, 0, 0),   ImgRGB(0, 255, 0),     ImgRGB(0, 0, 255),
        ImgRGB(255, 255, 0), ImgRGB(0, 255, 255),   ImgRGB(255, 0, 255), ImgRGB(128, 128, 128), ImgRGB(255, 128, 0),
        ImgRGB(40, 60, 80),  ImgRGB(250, 250, 250), ImgRGB(5, 5, 5),     ImgRGB(200, 220, 240)};
    return Make24(W, 9, [](Integer x, Integer y) { return colours[size_t((x / 3 + y * 2) % 14)]; });
}

// Black and white, in runs and single pixels.
Bmp TwoColours() {
    return Make24(21, 8, [](Integer x, Integer y) {
        const bool white = (x > 4 && x < 12 && y > 1) || (x + y) % 5 == 0;
        return white ? ImgRGB(255, 255, 255) : ImgRGB(0, 0, 0);
    });
}

// A smooth picture of many colours, for the depths that must reduce it.
Bmp ManyColours() {
    return Make24(37, 11, [](Integer x, Integer y) {
        return ImgRGB(Byte(x * 7 + y), Byte(x < 10 ? 200 : y * 20), Byte((x * y) & 0xFF));
    });
}

enum TSource { srcFew, srcFewEven, srcTwo, srcMany };

// Where an oracle reads a sound file wrong. ImageMagick 6: every one-plane 1-bit PCX inverted
// whatever its palette (pcxtoppm and Pillow show set bits white, as we write them), and the colour
// table after a 64-byte (OS/2 2.x) bitmap header from the wrong place (Pillow reads it as we do).
// Pillow 9: the planes of a 4-plane 1-bit PCX whose lines are padded to an even length (as PCX
// asks) from the wrong places (ImageMagick and pcxtoppm read them as we do); with lines of an even
// length it reads them right.
enum TQuirk { qNone, qMagickInverts, qMagickWrongTable, qPillowPaddedPlanes };

struct TWriteCase {
    const char* Name;  // the file name: its extension chooses the writer
    TSource Source;
    Integer Bits, Samples;
    std::function<void(TIOParamsVals&)> Options;
    bool Exact;  // the file holds the source's colours
    TQuirk Quirk = qNone;
};

// The two pictures are of one size and differ by at most 1 in any sample (MaxDifference gives
// -1 for pictures of two sizes).
::testing::AssertionResult Within1(const oracle::TImage& A, const oracle::TImage& B) {
    const int d = oracle::MaxDifference(A, B);
    if (d >= 0 && d <= 1) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << (d < 0 ? "of another size" : "samples differ by " + std::to_string(d));
}

// Writes the source as the case says to Path and checks that our reader reads it back; Ours gets
// what it reads.
void Write(const TWriteCase& c, TBitmap* Source, const std::string& Path, oracle::TImage& Ours) {
    TImagoIO* io = new TImagoIO(nullptr);
    io->SetAttachedBitmap(Source);
    TIOParamsVals* p = io->GetParams();
    p->BitsPerSample = c.Bits;
    p->SamplesPerPixel = c.Samples;
    c.Options(*p);
    io->SaveToFile(Path);
    const bool failed = io->GetAborting();
    io->Free();
    ASSERT_FALSE(failed) << "not written";
    ASSERT_TRUE(oracle::LoadOurs(Path, Ours)) << "our reader refuses it";
    if (c.Exact) {
        EXPECT_TRUE(Within1(Ours, oracle::FromBitmap(Source))) << "our reader reads other colours";
    }
}

// ImageMagick and Pillow (its answer given) read the file without a word, to our pixels.
void CheckOracles(const TWriteCase& c, const std::string& Path, const oracle::TImage& Ours,
                  const std::string& PillowAnswer) {
    const testtools::TToolRun magick =
        testtools::RunTool("convert -regard-warnings '" + Path + "[0]' -depth 8 ppm:'" + Path + ".im.ppm' 2>&1");
    EXPECT_EQ(magick.Status, 0) << magick.Output;
    EXPECT_EQ(magick.Output, "") << "ImageMagick warns";
    oracle::TImage im;
    if (oracle::RunPNM("cat '" + Path + ".im.ppm'", im)) {
        if (c.Quirk == qMagickInverts)
            for (unsigned char& v : im.RGB) v = (unsigned char)(255 - v);
        if (c.Quirk != qMagickWrongTable) {
            EXPECT_TRUE(Within1(im, Ours)) << "ImageMagick reads other pixels";
        }
    }
    EXPECT_EQ(PillowAnswer, "ok") << "Pillow warns or refuses";
    oracle::TImage pil;
    if (c.Quirk != qPillowPaddedPlanes && oracle::RunPNM("cat '" + Path + ".pil.ppm'", pil)) {
        EXPECT_TRUE(Within1(pil, Ours)) << "Pillow reads other pixels";
    }
}

TEST(WrittenFilesConformance, EveryWriterAndDepthIsReadByImageMagickAndPillowWithoutWarnings) {
    if (!oracle::HaveTool("convert") || oracle::PillowPython().empty()) GTEST_SKIP() << "needs ImageMagick and Pillow";
    InstallLZWCoders();
    auto none = [](TIOParamsVals&) {};
    auto tiff = [](Byte Compression, Byte Photometric = ioTIFF_RGB) {
        return [=](TIOParamsVals& p) {
            p.TIFFCompression = Compression;
            p.TIFFPhotometInterpret = Photometric;
        };
    };
    auto bmp = [](Byte Compression, Byte Version = ioBMP_BM3) {
        return [=](TIOParamsVals& p) {
            p.BMPCompression = Compression;
            p.BMPVersion = Version;
        };
    };
    auto pcx = [](Byte Compression) { return [=](TIOParamsVals& p) { p.PCXCompression = Compression; }; };
    auto tga = [](bool Compressed) { return [=](TIOParamsVals& p) { p.TGACompressed = Compressed; }; };
    auto jpeg = [](Byte Space, Byte Dct, bool Progressive, bool Optimal, Integer Smooth = 0) {
        return [=](TIOParamsVals& p) {
            p.JPEGColorSpace = Space;
            p.JPEGDCTMethod = Dct;
            p.JPEGProgressive = Progressive;
            p.JPEGOptimalHuffman = Optimal;
            p.JPEGSmooth = Smooth;
        };
    };
    // The depths: the save options' colour lists, and what "Image Attributes" leaves (1, 4 and 8
    // bits of one sample, 8 x 2 for 16-bit colour, 8 x 3).
    const TWriteCase cases[] = {
        {"bw.bmp", srcTwo, 1, 1, bmp(0), true},
        {"bw-dithered.bmp", srcFew, 1, 1, bmp(0), false},
        {"c16.bmp", srcFew, 4, 1, bmp(0), true},
        {"c16-rle.bmp", srcFew, 4, 1, bmp(1), true},
        {"c256.bmp", srcFew, 8, 1, bmp(0), true},
        {"c256-rle.bmp", srcFew, 8, 1, bmp(1), true},
        {"c256-reduced.bmp", srcMany, 8, 1, bmp(0), false},
        {"c65536.bmp", srcMany, 5, 3, bmp(0), false},
        {"c32bit.bmp", srcMany, 8, 4, bmp(0), true},
        {"run-length.rle", srcFew, 8, 3, bmp(0), true},
        {"c16bit.bmp", srcMany, 8, 2, bmp(0), true},
        {"c16m.bmp", srcMany, 8, 3, bmp(0), true},
        {"os2-core.bmp", srcFew, 8, 1, bmp(0, ioBMP_BMOS2V1), true},
        {"os2-core24.bmp", srcMany, 8, 3, bmp(0, ioBMP_BMOS2V1), true},
        {"os2-v2-rle.bmp", srcFew, 8, 1, bmp(1, ioBMP_BMOS2V2), true, qMagickWrongTable},
        {"os2-v2.bmp", srcMany, 8, 3, bmp(0, ioBMP_BMOS2V2), true},
        {"bw.pcx", srcTwo, 1, 1, pcx(1), true, qMagickInverts},
        {"bw-raw.pcx", srcTwo, 1, 1, pcx(0), true, qMagickInverts},
        {"c16.pcx", srcFewEven, 4, 1, pcx(1), true},
        {"c16-raw.pcx", srcFewEven, 4, 1, pcx(0), true},
        {"c16-padded.pcx", srcFew, 4, 1, pcx(1), true, qPillowPaddedPlanes},
        {"c256.pcx", srcFew, 8, 1, pcx(1), true},
        {"c256-raw.pcx", srcFew, 8, 1, pcx(0), true},
        {"c16bit.pcx", srcMany, 8, 2, pcx(1), true},
        {"c16m.pcx", srcMany, 8, 3, pcx(1), true},
        {"c16m-raw.pcx", srcMany, 8, 3, pcx(0), true},
        {"bw.gif", srcTwo, 1, 1, none, true},
        {"c4.gif", srcTwo, 2, 1, none, true},
        {"c16.gif", srcFew, 4, 1, none, true},
        {"c32.gif", srcFew, 5, 1, none, true},
        {"c256.gif", srcFew, 8, 1, none, true},
        {"c256-reduced.gif", srcMany, 8, 1, none, false},
        {"interlaced.gif", srcFew, 8, 1, [](TIOParamsVals& p) { p.GIFInterlaced = true; }, true},
        {"transparent.gif", srcFew, 8, 1,
         [](TIOParamsVals& p) {
             p.GIFTransparent = true;
             p.GIFTranspColor = ImgRGB(255, 255, 255);
         },
         true},
        {"bw.png", srcTwo, 1, 1, none, true},
        {"c16.png", srcFew, 4, 1, none, true},
        {"c256.png", srcFew, 8, 1, none, true},
        {"c16bit.png", srcMany, 8, 2, none, true},
        {"c16m.png", srcMany, 8, 3, none, true},
        {"interlaced-paeth.png", srcMany, 8, 3,
         [](TIOParamsVals& p) {
             p.PNGInterlaced = true;
             p.PNGFilter = ioPNG_FILTER_PAETH;
             p.PNGCompression = 9;
         },
         true},
        {"bw.tga", srcTwo, 1, 1, tga(false), true},
        {"c16.tga", srcFew, 4, 1, tga(true), true},
        {"c256.tga", srcFew, 8, 1, tga(false), true},
        {"c256-rle.tga", srcFew, 8, 1, tga(true), true},
        {"grey.tga", srcMany, 8, 1, [](TIOParamsVals& p) { p.TGAGrayLevel = true; }, false},
        {"c16bit.tga", srcMany, 8, 2, tga(true), true},
        {"c16m.tga", srcMany, 8, 3, tga(false), true},
        {"c16m-rle.tga", srcMany, 8, 3, tga(true), true},
        {"bw.tif", srcTwo, 1, 1, tiff(ioTIFF_UNCOMPRESSED), true},
        {"bw-huffman.tif", srcTwo, 1, 1, tiff(ioTIFF_CCITT1D), true},
        {"bw-g3.tif", srcTwo, 1, 1, tiff(ioTIFF_G3FAX1D), true},
        {"bw-g3-2d.tif", srcTwo, 1, 1, tiff(ioTIFF_G3FAX2D), true},
        {"bw-g4.tif", srcTwo, 1, 1, tiff(ioTIFF_G4FAX), true},
        {"bw-g4-black-is-zero.tif", srcTwo, 1, 1, tiff(ioTIFF_G4FAX, ioTIFF_BLACKISZERO), true},
        {"bw-white-is-zero.tif", srcTwo, 1, 1, tiff(ioTIFF_UNCOMPRESSED, ioTIFF_WHITEISZERO), true},
        {"bw-lzw.tif", srcTwo, 1, 1, tiff(ioTIFF_LZW, ioTIFF_WHITEISZERO), true},
        {"bw-packbits.tif", srcTwo, 1, 1, tiff(ioTIFF_PACKBITS, ioTIFF_BLACKISZERO), true},
        {"c16-lzw.tif", srcFew, 4, 1, tiff(ioTIFF_LZW), true},
        {"c256.tif", srcFew, 8, 1, tiff(ioTIFF_UNCOMPRESSED), true},
        {"c65536.tif", srcMany, 16, 1, tiff(ioTIFF_PACKBITS), true},
        {"c16bit.tif", srcMany, 8, 2, tiff(ioTIFF_LZW), true},
        {"c16m.tif", srcMany, 8, 3, tiff(ioTIFF_UNCOMPRESSED), true},
        {"c16m-lzw.tif", srcMany, 8, 3, tiff(ioTIFF_LZW), true},
        {"c16m-packbits.tif", srcMany, 8, 3, tiff(ioTIFF_PACKBITS), true},
        {"cmyk.tif", srcMany, 8, 4, tiff(ioTIFF_LZW, ioTIFF_CMYK), false},
        {"baseline.jpg", srcMany, 8, 3, jpeg(ioJPEG_YCbCr, ioJPEG_ISLOW, false, false), false},
        {"progressive.jpg", srcMany, 8, 3, jpeg(ioJPEG_YCbCr, ioJPEG_IFAST, true, true), false},
        {"float-smooth.jpg", srcMany, 8, 3, jpeg(ioJPEG_YCbCr, ioJPEG_FLOAT, false, true, 30), false},
        {"grey.jpg", srcMany, 8, 3, jpeg(ioJPEG_GRAYLEV, ioJPEG_ISLOW, false, false), false},
        {"rgb.jpg", srcMany, 8, 3, jpeg(ioJPEG_RGB, ioJPEG_ISLOW, false, false), false},
        {"cmyk.jpg", srcMany, 8, 3, jpeg(ioJPEG_CMYK, ioJPEG_ISLOW, false, false), false},
        {"ycck.jpg", srcMany, 8, 3, jpeg(ioJPEG_YCbCrK, ioJPEG_ISLOW, false, false), false},
    };
    std::map<TSource, Bmp> sources;
    sources[srcFew] = FewColours();
    sources[srcFewEven] = FewColours(16);
    sources[srcTwo] = TwoColours();
    sources[srcMany] = ManyColours();
    const size_t n = std::size(cases);
    std::vector<std::string> paths(n);
    std::vector<oracle::TImage> ours(n);
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(cases[i].Name);
        paths[i] = reftools::TempPath(std::string("written-") + cases[i].Name);
        Write(cases[i], sources[cases[i].Source].get(), paths[i], ours[i]);
    }
    const std::vector<std::string> pillow = oracle::PillowStrict(paths);
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(cases[i].Name);
        CheckOracles(cases[i], paths[i], ours[i], pillow[i]);
    }
}

// Files of several pictures: TIFF pages appended to a file and GIF frames inserted into one (as a
// multi-frame save writes them) are read by both whole, every page and frame without a warning, to
// the pixels our reader reads.
TEST(WrittenFilesConformance, AppendedPagesAndInsertedFramesAreReadWithoutWarnings) {
    if (!oracle::HaveTool("convert") || oracle::PillowPython().empty()) GTEST_SKIP() << "needs ImageMagick and Pillow";
    InstallLZWCoders();
    // Pages of their own sizes; frames of the screen's, each covering the one before.
    const Bmp pages[] = {FewColours(), ManyColours(), TwoColours()};
    const Bmp frames[] = {FewColours(20),
                          Make24(20, 9, [](Integer x, Integer y) { return ImgRGB(Byte(x * 12), Byte(y * 28), 90); }),
                          Make24(20, 9, [](Integer x, Integer y) {
                              return (x + y) % 3 ? ImgRGB(255, 255, 255) : ImgRGB(0, 0, 0);
                          })};
    bool aborting = false;
    TProgressRec progress;
    progress.Aborting = &aborting;
    const struct {
        const char* Name;
        const Bmp* Pictures;  // three
        std::function<Integer(TStream*, TBitmap*, Integer)> Add;  // returns the pictures now held
    } kinds[] = {
        {"pages.tif", pages,
         [&](TStream* s, TBitmap* b, Integer n) {
             TIOParamsVals p;
             p.TIFFCompression = n == 1 ? ioTIFF_LZW : ioTIFF_UNCOMPRESSED;
             p.TIFFImageIndex = n;
             s->SetPosition(0);
             return TIFFEncodeStream(s, n > 0, b, p, progress);
         }},
        {"frames.gif", frames,
         [&](TStream* s, TBitmap* b, Integer n) -> Integer {
             TIOParamsVals p;
             p.BitsPerSample = 8;
             p.GIFImageIndex = n;
             s->SetPosition(0);
             if (n == 0) {
                 GIFEncodeStream(s, b, p, progress);
                 return 1;
             }
             return GIFInsertFrame(s, b, p, progress);
         }},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.Name);
        TMemoryStream s;
        for (Integer n = 0; n < 3; ++n) ASSERT_EQ(k.Add(&s, k.Pictures[n].get(), n), n + 1);
        ASSERT_FALSE(aborting);
        const std::string path = reftools::TempPath(std::string("written-") + k.Name);
        reftools::WriteFile(path, reftools::BytesOf(s));
        const testtools::TToolRun magick = testtools::RunTool("convert -regard-warnings '" + path + "' -depth 8 '" +
                                                              path + "-%d.ppm' 2>&1");
        EXPECT_EQ(magick.Status, 0) << magick.Output;
        EXPECT_EQ(magick.Output, "") << "ImageMagick warns";
        const std::string pillow =
            testtools::RunTool(oracle::PillowPython() +
                               " -c 'import sys, warnings\n"
                               "warnings.simplefilter(\"error\")\n"
                               "from PIL import Image, ImageSequence\n"
                               "with Image.open(sys.argv[1]) as f:\n"
                               "    for n, i in enumerate(ImageSequence.Iterator(f)):\n"
                               "        i.convert(\"RGB\").save(\"%s-pil-%d.ppm\" % (sys.argv[1], n), \"PPM\")\n"
                               "    print(n + 1)\n"
                               "' '" + path + "' 2>&1")
                .Output;
        EXPECT_EQ(pillow, "3\n") << "Pillow warns or refuses";
        for (int n = 0; n < 3; ++n) {
            SCOPED_TRACE(n);
            TBitmap read;
            TImagoIO* io = new TImagoIO(nullptr);
            io->SetAttachedBitmap(&read);
            io->GetParams()->TIFFImageIndex = io->GetParams()->GIFImageIndex = n;
            io->LoadFromFile(path);
            const bool failed = io->GetAborting();
            io->Free();
            ASSERT_FALSE(failed) << "our reader refuses it";
            const oracle::TImage ours = oracle::FromBitmap(&read);
            oracle::TImage im, pil;
            const std::string at = path + "-" + std::to_string(n) + ".ppm";
            const std::string pilAt = path + "-pil-" + std::to_string(n) + ".ppm";
            ASSERT_TRUE(oracle::RunPNM("cat '" + at + "'", im));
            ASSERT_TRUE(oracle::RunPNM("cat '" + pilAt + "'", pil));
            EXPECT_TRUE(Within1(im, ours)) << "ImageMagick reads other pixels";
            EXPECT_TRUE(Within1(pil, ours)) << "Pillow reads other pixels";
        }
    }
}

}  // namespace
