// What a save keeps of the file a picture came from: for every kind the readers read and every
// feature they report, a file holding it (made by ImageMagick, exiftool or our writers) is read,
// then written by every writer; the rule's answer (kept, or named in the question before the file
// is written over) must be what the written file holds, read back by the project and by
// ImageMagick (exiftool for Exif).

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "imaging/formats/save_keeps.h"
#include "imaging/formats/tests/gif_test_support.h"
#include "imaging/formats/tests/oracle.h"
#include "imaging/formats/tests/picture_start_check.h"

namespace {

using picturestart::TComponentOnBitmap;

class SaveKeeps : public ::testing::Test {
protected:
    void SetUp() override {
        if (!oracle::HaveTool("convert") || !oracle::HaveTool("identify") || !oracle::HaveTool("exiftool"))
            GTEST_SKIP() << "ImageMagick or exiftool is not installed";
        const char* tmp = std::getenv("TMPDIR");
        base_ = std::string(tmp ? tmp : "/tmp") + "/save-keeps-" + std::to_string(getpid()) + "-";
    }
    void TearDown() override {
        for (const std::string& f : made_) std::remove(f.c_str());
    }
    std::string Path(const std::string& Name) {
        made_.push_back(base_ + Name);
        return base_ + Name;
    }
    static std::string Run(const std::string& Command) {
        const testtools::TToolRun run = testtools::RunTool(Command);
        EXPECT_EQ(run.Status, 0) << Command << "\n" << run.Output;
        return run.Output;
    }
    static void Write(const std::string& File, const std::string& Bytes) {
        std::ofstream(File, std::ios::binary) << Bytes;
    }

    giftest::TInstalledCoders coders_;
    std::string base_;
    std::vector<std::string> made_;
};

// A colour profile of a header and no tags, as small as one can be.
std::string SmallProfile() {
    std::string p(132, '\0');
    p[3] = char(132);
    p.replace(4, 4, "none");
    p[8] = 2;
    p[9] = 0x10;
    p.replace(12, 12, "mntrRGB XYZ ");
    p.replace(36, 4, "acsp");
    // The D50 white of the connection space.
    p.replace(68, 12, std::string("\0\0\xf6\xd6\0\x01\0\0\0\0\xd3\x2d", 12));
    return p;
}

// Whether ImageMagick (exiftool for Exif) finds the feature in File.
bool OutsideReaderFinds(const std::string& Feature, const std::string& File) {
    const std::string q = "'" + File + "'";
    auto run = [](const std::string& Command) { return testtools::RunTool(Command).Output; };
    if (Feature == "more pictures") return std::atoi(run("identify -format '%n\\n' " + q).c_str()) > 1;
    if (Feature == "transparency") {
        std::string opaque = run("identify -format '%[opaque]' '" + File + "[0]'");
        std::transform(opaque.begin(), opaque.end(), opaque.begin(), ::tolower);
        return opaque.rfind("false", 0) == 0;
    }
    // ImageMagick 6 does not read a PNG's Exif chunk; exiftool reads every kind's.
    if (Feature == "Exif") return run("exiftool -s3 -DateTimeOriginal " + q).find("2020:01:02") != std::string::npos;
    if (Feature == "colour profile") return run("identify -verbose " + q).find("Profile-icc") != std::string::npos;
    if (Feature == "comments") return run("identify -format '%c' '" + File + "[0]'").find("hello") != std::string::npos;
    ADD_FAILURE() << "no outside check for " << Feature;
    return false;
}

const TFileFeature& FeatureNamed(const std::string& Name) {
    for (const TFileFeature& f : FileFeatures())
        if (Name == f.Name) return f;
    throw std::runtime_error("no feature " + Name);
}

TEST_F(SaveKeeps, EveryFeatureEveryReaderSeesIsKeptByTheWriterOrNamed) {
    const std::string profile = Path("small.icc");
    Write(profile, SmallProfile());
    const std::string clear = "-size 6x4 xc:none -fill red -draw 'rectangle 0,0 2,3' ";
    const std::string three = "-size 16x16 xc:red xc:green xc:blue ";
    const std::string commented = "-size 6x4 xc:red -set comment hello ";
    const std::string profiled = "-size 6x4 xc:red -profile '" + profile + "' ";
    const char* source = std::getenv("LUMORA_TEST_SOURCE_DIR");
    const std::string pcx = std::string(source ? source : ".") + "/fuzz/corpus/pcx/four_planes_with_alpha.pcx";
    struct TCase {
        std::string Name;
        std::string Make;  // a command writing the file named after it; empty for a file made otherwise
        const char* Feature;
        Integer Kind;
    };
    const TCase cases[] = {
        {"pages.tif", "convert " + three + "TIFF:", "more pictures", ioTIFF},
        {"frames.gif", "convert " + three + "GIF:", "more pictures", ioGIF},
        {"entries.ico", "convert " + three + "ICO:", "more pictures", ioICO},
        {"entries.cur", "", "more pictures", ioCUR},
        {"clear.gif", "convert " + clear + "GIF:", "transparency", ioGIF},
        {"clear.png", "convert " + clear + "PNG32:", "transparency", ioPNG},
        {"clear.bmp", "convert " + clear + "BMP:", "transparency", ioBMP},
        {"clear.tga", "convert " + clear + "TGA:", "transparency", ioTGA},
        {"clear.ico", "convert " + clear + "ICO:", "transparency", ioICO},
        {pcx, "", "transparency", ioPCX},
        // Alpha the colours are not multiplied by (ImageMagick's own), and alpha they are.
        {"clear.tif", "convert " + clear + "TIFF:", "transparency", ioTIFF},
        {"clear-associated.tif", "convert " + clear + "-define tiff:alpha=associated TIFF:", "transparency", ioTIFF},
        {"camera.jpg", "convert -size 6x4 xc:red JPEG:", "Exif", ioJPEG},
        {"camera.png", "convert -size 6x4 xc:red PNG:", "Exif", ioPNG},
        {"camera.tif", "convert -size 6x4 xc:red TIFF:", "Exif", ioTIFF},
        {"profile.jpg", "convert " + profiled + "JPEG:", "colour profile", ioJPEG},
        {"profile.png", "convert " + profiled + "PNG:", "colour profile", ioPNG},
        {"profile.tif", "convert " + profiled + "TIFF:", "colour profile", ioTIFF},
        {"comment.gif", "convert " + commented + "GIF:", "comments", ioGIF},
        {"comment.jpg", "convert " + commented + "JPEG:", "comments", ioJPEG},
        {"comment.png", "convert " + commented + "PNG:", "comments", ioPNG},
        {"comment.tif", "convert " + commented + "TIFF:", "comments", ioTIFF},
        {"comment.tga", "convert " + commented + "TGA:", "comments", ioTGA},
    };
    // Every feature of the table and every kind the readers read has its files.
    std::set<std::string> features;
    std::set<Integer> kinds;
    for (const TCase& c : cases) {
        features.insert(c.Feature);
        kinds.insert(c.Kind);
    }
    for (const TFileFeature& f : FileFeatures()) EXPECT_TRUE(features.count(f.Name)) << f.Name;
    for (Integer kind : {ioTIFF, ioGIF, ioJPEG, ioPCX, ioBMP, ioICO, ioCUR, ioPNG, ioTGA})
        EXPECT_TRUE(kinds.count(kind)) << kind;

    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every file but the one we made is made in the temporary folder.
        const std::string file = c.Name == pcx ? pcx : Path(c.Name);
        if (!c.Make.empty()) Run(c.Make + "'" + file + "'");
        // A JPEG's Exif segment, a PNG's Exif chunk, a TIFF's Exif directory.
        if (c.Name.rfind("camera.", 0) == 0)
            Run("exiftool -q -overwrite_original -Make=Phone '-DateTimeOriginal=2020:01:02 03:04:05' '" + file + "'");
        if (c.Name == "entries.cur") {
            // The icons' directory with the cursor's type.
            Run("convert " + three + "ICO:'" + file + "'");
            std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
            f.seekp(2);
            f.put(2);
        }
        const TFileFeature& feature = FeatureNamed(c.Feature);
        {
            TComponentOnBitmap io;
            io.IO->LoadFromFile(file);
            ASSERT_FALSE(io.IO->GetAborting()) << io.IO->GetLoadFailure();
            EXPECT_EQ(io.IO->GetParams()->FileType, c.Kind);
            EXPECT_GT(feature.Held(*io.IO->GetParams()), 0) << "the reader does not say its file holds it";
        }
        for (const auto& [type, ext] : picturestart::WrittenTypes()) {
            SCOPED_TRACE(ext);
            TComponentOnBitmap io;
            io.IO->LoadFromFile(file);
            const TIOParamsVals& read = *io.IO->GetParams();
            const std::vector<std::string> unkept = UnkeptBySave(read, &io.Bitmap, {type});
            const bool named =
                std::find(unkept.begin(), unkept.end(), feature.Words(read, feature.Held(read))) != unkept.end();
            const std::string written = Path("written" + ext);
            Write(written, picturestart::Saved(*io.IO, type));
            TComponentOnBitmap back;
            back.IO->LoadFromFile(written);
            ASSERT_FALSE(back.IO->GetAborting()) << back.IO->GetLoadFailure();
            EXPECT_EQ(feature.Held(*back.IO->GetParams()) > 0, !named) << "read back by the project";
            EXPECT_EQ(OutsideReaderFinds(c.Feature, written), !named) << "read back by ImageMagick";
        }
    }
}

// The colour of a GIF's transparent entry may be another entry's too: reading it gives the
// transparent pixels a colour of their own, so a save makes exactly them transparent again; once
// the pixels change colour the save names the transparency it loses.
TEST_F(SaveKeeps, AGifKeepsExactlyItsTransparentPixels) {
    // Red, green, blue, red, red transparent; then the green entry made red too.
    TComponentOnBitmap made;
    made.Bitmap.SetPixelFormat(pf24bit);
    made.Bitmap.SetSize(4, 1);
    auto* row = static_cast<TImgRGB*>(made.Bitmap.ScanLine(0));
    row[0] = row[3] = ImgRGB(255, 0, 0);
    row[1] = ImgRGB(0, 255, 0);
    row[2] = ImgRGB(0, 0, 255);
    made.IO->GetParams()->GIFTransparent = true;
    made.IO->GetParams()->GIFTranspColor = ImgRGB(255, 0, 0);
    std::string bytes = picturestart::Saved(*made.IO, ioGIF);
    ASSERT_GT(bytes.size(), 13u);
    ASSERT_TRUE(static_cast<Byte>(bytes[10]) & 0x80);
    const size_t entries = size_t(2) << (bytes[10] & 7);
    for (size_t i = 0; i < entries; ++i)
        if (bytes.compare(13 + 3 * i, 3, std::string("\0\xff\0", 3)) == 0) bytes.replace(13 + 3 * i, 3, "\xff\0\0", 3);
    const std::string file = Path("shared.gif");
    Write(file, bytes);
    const std::string alphas =
        "-format '%[fx:p{0,0}.a] %[fx:p{1,0}.a] %[fx:p{2,0}.a] %[fx:p{3,0}.a] %[fx:p{1,0}.r]' info:";
    ASSERT_EQ(Run("convert '" + file + "' " + alphas), "0 1 1 0 1");

    TComponentOnBitmap io;
    io.IO->LoadFromFile(file);
    ASSERT_FALSE(io.IO->GetAborting()) << io.IO->GetLoadFailure();
    EXPECT_TRUE(io.IO->GetParams()->FileTransparent);
    EXPECT_TRUE(UnkeptBySave(*io.IO->GetParams(), &io.Bitmap, {ioGIF}).empty());
    const std::string again = Path("again.gif");
    Write(again, picturestart::Saved(*io.IO, ioGIF));
    EXPECT_EQ(Run("convert '" + again + "' " + alphas), "0 1 1 0 1");

    // Every colour changed: no pixel is of the transparent colour any more.
    for (Integer x = 0; x < 4; ++x) {
        TImgRGB& p = static_cast<TImgRGB*>(io.Bitmap.ScanLine(0))[x];
        p = ImgRGB(Byte(255 - p.r), Byte(255 - p.g), Byte(255 - p.b));
    }
    EXPECT_EQ(UnkeptBySave(*io.IO->GetParams(), &io.Bitmap, {ioGIF}), std::vector<std::string>{"transparent areas"});
}

}  // namespace
