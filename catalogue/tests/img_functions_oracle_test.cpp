// The image-utility component against reference tools (scripts/packages/catalogue.txt): picture
// properties against ImageMagick's identify, scaled JPEG sizes against djpeg, thumbnails against
// ImageMagick's Lanczos resize, and a printed page against pdftoppm. Each test skips when its tool
// is missing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "catalogue/batch_workers.h"
#include "catalogue/img_functions.h"
#include "framework/graphics.h"
#include "framework/printers.h"
#include "framework/testing/tool_run.h"
#include "framework/tests/scratch_folder.h"
#include "imaging/formats/imago_io.h"
#include "platform/file_copy.h"

namespace {

using testtools::RunTool;

bool HaveTool(const std::string& Tool) { return RunTool("command -v " + Tool + " >/dev/null 2>&1").Status == 0; }

std::string Quote(const std::string& S) { return "'" + S + "'"; }

class ImgFunctionsOracleTest : public ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        f = new TImgFunctions(nullptr);
    }
    void TearDown() override {
        f->Free();
        ScratchFolderTest::TearDown();
    }
    // Makes a fixture with ImageMagick from its built-in rose picture.
    std::string Magick(const std::string& Options, const std::string& Name, const std::string& Prefix = "") {
        const std::string path = dir_ + Name;
        EXPECT_EQ(RunTool("convert rose: " + Options + " " + Quote(Prefix + path) + " 2>&1").Status, 0) << Name;
        return path;
    }
    TImgFunctions* f = nullptr;
};

// Bits per pixel as identify sees the file: the sample depth times the channels, except that a
// palette picture counts by its colours.
struct TIdentified {
    Integer Width = 0, Height = 0, Depth = 0, Channels = 0, Colours = 0;
    std::string Type;
};

TIdentified Identify(const std::string& Path) {
    TIdentified r;
    const auto run = RunTool("identify -format '%w %h %z %[channels] %[type] %k\\n' " + Quote(Path) + " 2>/dev/null");
    std::istringstream in(run.Output);
    std::string channels;
    in >> r.Width >> r.Height >> r.Depth >> channels >> r.Type >> r.Colours;
    r.Channels = channels == "gray" ? 1 : channels == "graya" ? 2 : channels == "srgb" ? 3 : channels == "srgba" ? 4 : 0;
    return r;
}

TEST_F(ImgFunctionsOracleTest, PropertiesMatchIdentifyForEveryFormatWeRead) {
    if (!HaveTool("identify") || !HaveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    // Depth: the bits per pixel our readers report where they differ from what identify counts:
    // the JPEG reader delivers colour whatever the file holds, and icons are read without their
    // alpha channel.
    struct Fixture {
        std::string Name, Options, Prefix;
        Integer Type;
        Integer Depth = 0;
    };
    const Fixture fixtures[] = {
        {"rgb.tif", "-resize 40x30!", "", 1},   {"pal.gif", "-resize 40x30!", "", 2},
        {"photo.jpg", "", "", 3},               {"gray.jpg", "-colorspace gray", "", 3, 24},
        {"rgb.pcx", "-resize 41x29!", "", 4},   {"rgb.bmp", "", "BMP3:", 5},
        {"mono.bmp", "-monochrome", "BMP3:", 5}, {"icon.ico", "-resize 32x32!", "", 6, 24},
        {"rgb.png", "", "", 8},                 {"gray.png", "-colorspace gray -depth 8", "", 8},
        {"pal.png", "-colors 16", "PNG8:", 8},  {"rgb.tga", "-resize 33x17!", "", 11},
    };
    for (const Fixture& fx : fixtures) {
        SCOPED_TRACE(fx.Name);
        const std::string path = Magick(fx.Options, fx.Name, fx.Prefix);
        const TIdentified id = Identify(path);
        TImageProperties p;
        ASSERT_TRUE(f->GetImageFileProperties(path, p));
        EXPECT_EQ(p.FileType, fx.Type);
        EXPECT_EQ(p.FileTypeText, TImgFunctions::FileTypeToStr(fx.Type));
        EXPECT_EQ(p.Width, id.Width);
        EXPECT_EQ(p.Height, id.Height);
        if (fx.Depth) {
            EXPECT_EQ(p.BitDepth, fx.Depth);
        } else if (id.Type == "Palette" || id.Type == "Bilevel") {
            EXPECT_LE(p.BitDepth, 8);
            EXPECT_GE(1 << p.BitDepth, id.Colours);
        } else {
            EXPECT_EQ(p.BitDepth, id.Depth * id.Channels);
        }
        EXPECT_EQ(p.ColoursText, TImgFunctions::BitDepthToStr(p.BitDepth));
        std::string ext = fx.Name.substr(fx.Name.find('.'));
        if (ext == ".tif") ext = ".tiff";
        EXPECT_EQ(TImgFunctions::GetFormatExtension(path), ext);
    }
}

TEST_F(ImgFunctionsOracleTest, ScaledJPEGSizesMatchDjpeg) {
    if (!HaveTool("djpeg") || !HaveTool("convert")) GTEST_SKIP() << "djpeg or ImageMagick is not installed";
    const std::string path = Magick("-resize 1001x667!", "big.jpg");
    struct Box {
        Integer W, H, Eighths;
    };
    for (const Box& b : {Box{90, 75, 1}, Box{250, 170, 2}, Box{400, 300, 4}, Box{1000, 600, 8}, Box{10, 10, 1}}) {
        const auto run = RunTool("djpeg -scale " + std::to_string(b.Eighths) + "/8 -pnm " + Quote(path) + " | head -c 20");
        std::istringstream in(run.Output);
        std::string magic;
        Integer w = 0, h = 0;
        in >> magic >> w >> h;
        TBitmap bitmap;
        ASSERT_TRUE(f->LoadGraphicAtSize(&bitmap, path, false, b.W, b.H));
        EXPECT_EQ(bitmap.GetWidth(), w) << b.W << "x" << b.H;
        EXPECT_EQ(bitmap.GetHeight(), h) << b.W << "x" << b.H;
    }
}

TEST_F(ImgFunctionsOracleTest, ThumbnailsAgreeWithALanczosResize) {
    if (!HaveTool("convert") || !HaveTool("compare")) GTEST_SKIP() << "ImageMagick is not installed";
    const std::string source = Magick("-resize 280x184!", "source.png");
    f->CreateThumbnailFile(source, dir_ + "ours.png", false, true, 0, 90, 75);
    TImageProperties p;
    ASSERT_TRUE(f->GetImageFileProperties(dir_ + "ours.png", p));
    ASSERT_EQ(RunTool("convert " + Quote(source) + " -filter Lanczos -resize " + std::to_string(p.Width) + "x" +
                      std::to_string(p.Height) + "! " + Quote(dir_ + "theirs.png"))
                  .Status,
              0);
    const auto run = RunTool("compare -metric PSNR " + Quote(dir_ + "ours.png") + " " + Quote(dir_ + "theirs.png") +
                             " null: 2>&1");
    const double psnr = std::atof(run.Output.c_str());
    EXPECT_GT(psnr, 25.0) << run.Output;
    EXPECT_EQ(p.Width, 90);
    EXPECT_EQ(p.Height, 59);
}

// How near two pictures are (ImageMagick's peak signal-to-noise ratio; 0 when their sizes differ).
double Psnr(const std::string& A, const std::string& B) {
    const auto run = RunTool("compare -metric PSNR " + Quote(A) + " " + Quote(B) + " null: 2>&1");
    return run.Output.rfind("inf", 0) == 0 ? 100.0 : std::atof(run.Output.c_str());
}

// Photographs recording each of the eight Exif orientations stand upright as ImageMagick's
// -auto-orient shows them: in the viewer (the off-thread load of the main window), in thumbnails
// and in batch conversion, whose JPEG holds upright pixels and no orientation to turn them again.
TEST_F(ImgFunctionsOracleTest, PhotosOfEveryOrientationStandUprightInTheViewerThumbnailsAndConversions) {
    if (!HaveTool("convert") || !HaveTool("compare") || !HaveTool("exiftool"))
        GTEST_SKIP() << "ImageMagick or exiftool is not installed";
    for (Integer o = 1; o <= 8; ++o) {
        SCOPED_TRACE(o);
        const std::string n = std::to_string(o);
        const std::string path = Magick("-resize 120x72! -quality 95", "photo" + n + ".jpg");
        ASSERT_EQ(RunTool("exiftool -q -overwrite_original -Orientation#=" + n + " " + Quote(path)).Status, 0);
        const std::string upright = dir_ + "upright" + n + ".png";
        ASSERT_EQ(RunTool("convert " + Quote(path) + " -auto-orient " + Quote(upright)).Status, 0);
        const bool turned = o >= 5;

        TBitmap shown;
        auto* io = new TImagoIO(nullptr);
        io->SetAttachedBitmap(&shown);
        f->LoadIOFromFileOffThread(io, path);
        io->Free();
        EXPECT_EQ(shown.GetWidth(), turned ? 72 : 120);
        ASSERT_TRUE(f->SaveBitmapToFile(&shown, dir_ + "shown.png", false, false, 0));
        EXPECT_GT(Psnr(dir_ + "shown.png", upright), 40.0);

        TBitmap thumb;
        ASSERT_TRUE(f->LoadThumbnail(&thumb, path, false, true, 60, 60));
        EXPECT_EQ(thumb.GetWidth(), turned ? 36 : 60);
        EXPECT_EQ(thumb.GetHeight(), turned ? 60 : 36);
        ASSERT_TRUE(f->SaveBitmapToFile(&thumb, dir_ + "thumb.png", false, false, 0));
        ASSERT_EQ(RunTool("convert " + Quote(upright) + " -filter Lanczos -resize " + std::to_string(thumb.GetWidth()) +
                          "x" + std::to_string(thumb.GetHeight()) + "! " + Quote(dir_ + "theirs.png"))
                      .Status,
                  0);
        EXPECT_GT(Psnr(dir_ + "thumb.png", dir_ + "theirs.png"), 25.0);

        TBatchResult result;
        result.Job = {0, path, dir_ + "converted" + n + ".jpg", {}};
        ConvertBatchFile(f, result);
        ASSERT_TRUE(result.File);
        result.File->Commit(result.Job.Target, false);
        const TIdentified id = Identify(result.Job.Target);
        EXPECT_EQ(id.Width, turned ? 72 : 120);
        EXPECT_EQ(id.Height, turned ? 120 : 72);
        const auto tag = RunTool("exiftool -s3 -n -Orientation " + Quote(result.Job.Target));
        EXPECT_TRUE(tag.Output.empty() || tag.Output == "1\n") << tag.Output;
        EXPECT_GT(Psnr(result.Job.Target, upright), 30.0);
    }
}

// Reads a binary PPM (P6).
bool ReadPPM(const std::string& Path, Integer& W, Integer& H, std::string& Pixels) {
    std::ifstream in(Path, std::ios::binary);
    std::string magic;
    Integer max = 0;
    in >> magic >> W >> H >> max;
    in.get();
    Pixels.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return magic == "P6" && Pixels.size() >= size_t(W) * size_t(H) * 3;
}

// A picture of one pixel is a picture: JPEGs whose XMP segment is padded or has no namespace
// header before its packet, and a PNG, load as ImageMagick reads them. A read that leaves no
// picture (a GIF without an image) fails also where the bitmap held a picture before.
TEST_F(ImgFunctionsOracleTest, OnePixelPicturesLoadAndAReadWithoutAPictureFails) {
    if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    const std::string plain = dir_ + "plain.jpg";
    ASSERT_EQ(RunTool("convert -size 1x1 xc:'#c83214' " + Quote(plain)).Status, 0);
    std::ifstream in(plain, std::ios::binary);
    const std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto withSegment = [&](const std::string& Name, const std::string& Payload) {
        const size_t n = Payload.size() + 2;
        const std::string segment = std::string("\xFF\xE1") + char(n >> 8) + char(n & 0xFF) + Payload;
        std::ofstream(dir_ + Name, std::ios::binary) << jpeg.substr(0, 2) + segment + jpeg.substr(2);
        return dir_ + Name;
    };
    const std::string packet =
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    const std::string files[] = {
        plain,
        withSegment("padded.jpg", std::string("http://ns.adobe.com/xap/1.0/") + '\0' + packet + std::string(2048, ' ') +
                                      "<?xpacket end='w'?>" + std::string(64, '\0')),
        withSegment("unprefixed.jpg", packet + "<?xpacket end='w'?>"),
        Magick("-resize 1x1!", "one.png"),
    };
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const auto theirs = RunTool("convert " + Quote(path) + " -depth 8 rgb:- | od -An -tu1");
        std::istringstream values(theirs.Output);
        Integer r = -1, g = -1, b = -1;
        values >> r >> g >> b;
        TBitmap bitmap;
        ASSERT_TRUE(f->LoadGraphic(&bitmap, path, false));
        ASSERT_EQ(bitmap.GetWidth(), 1);
        ASSERT_EQ(bitmap.GetHeight(), 1);
        const auto* pixel = static_cast<const Byte*>(bitmap.ScanLine(0));
        EXPECT_LE(std::abs(pixel[2] - r), 1);
        EXPECT_LE(std::abs(pixel[1] - g), 1);
        EXPECT_LE(std::abs(pixel[0] - b), 1);
    }
    // A GIF of a screen and no image: ImageMagick finds no image, and the picture loaded before
    // does not pass for this file's.
    std::ofstream(dir_ + "empty.gif", std::ios::binary) << std::string("GIF89a\x08\x00\x08\x00\x00\x00\x00\x3B", 14);
    EXPECT_NE(RunTool("convert " + Quote(dir_ + "empty.gif") + " ppm:- >/dev/null 2>&1").Status, 0);
    TBitmap bitmap;
    ASSERT_TRUE(f->LoadGraphic(&bitmap, Magick("", "rose.png"), false));
    EXPECT_FALSE(f->LoadGraphic(&bitmap, dir_ + "empty.gif", false));
}

TEST_F(ImgFunctionsOracleTest, APrintedPictureFillsThePageCentred) {
    if (!HaveTool("pdftoppm")) GTEST_SKIP() << "poppler-utils is not installed";
    TBitmap red;
    red.SetPixelFormat(pf24bit);
    red.SetSize(50, 50);
    red.GetCanvas()->GetBrush()->SetColor(clRed);
    red.GetCanvas()->FillRect(TRect{0, 0, 50, 50});
    ASSERT_TRUE(f->SaveBitmapToFile(&red, dir_ + "red.bmp", false, false, 0));

    const std::string pdf = dir_ + "page.pdf";
    Printer()->SetFileName(pdf);
    const bool printed = f->PrintImageFile(dir_ + "red.bmp", 0, false, true, true, 0);
    Printer()->SetFileName("");
    ASSERT_TRUE(printed);
    ASSERT_EQ(RunTool("pdftoppm -r 10 -singlefile " + Quote(pdf) + " " + Quote(dir_ + "page")).Status, 0);
    Integer w = 0, h = 0;
    std::string px;
    ASSERT_TRUE(ReadPPM(dir_ + "page.ppm", w, h, px));
    ASSERT_GT(h, w);
    // The colour at (x, y) is near red (or white), allowing for the renderer's rounding.
    auto near = [&](Integer x, Integer y, Byte R, Byte G, Byte B) {
        const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 3;
        return std::abs(Byte(px[i]) - R) <= 6 && std::abs(Byte(px[i + 1]) - G) <= 6 && std::abs(Byte(px[i + 2]) - B) <= 6;
    };
    // A square on a portrait page: the printable area's full width (the paper less 10 mm, four
    // pixels here, on each side), centred in height, white above and below.
    EXPECT_TRUE(near(w / 2, h / 2, 255, 0, 0));
    EXPECT_TRUE(near(2, h / 2, 255, 255, 255));
    EXPECT_TRUE(near(5, h / 2, 255, 0, 0));
    EXPECT_TRUE(near(w - 6, h / 2, 255, 0, 0));
    EXPECT_TRUE(near(w / 2, 1, 255, 255, 255));
    EXPECT_TRUE(near(w / 2, h - 2, 255, 255, 255));
}

}  // namespace
