// The orientation a file records: the Exif reader on blocks of every shape (damaged and hostile
// ones too), and JPEG (Exif set by exiftool) and TIFF files (ImageMagick's -orient) of each of the
// eight orientations read upright, as ImageMagick's -auto-orient shows them, in size and pixels,
// also when only the parameters are read and when a JPEG is read scaled.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "framework/testing/tool_run.h"
#include "imaging/formats/imago_io.h"
#include "imaging/formats/jpeg_codec.h"
#include "imaging/formats/orientation.h"
#include "imaging/formats/tests/reference_tools.h"
#include "imaging/formats/tiff_codec.h"

using namespace reftools;

namespace {

// ImageMagick's names of the orientations 1 to 8.
const char* const kOrientationNames[] = {"TopLeft", "TopRight", "BottomRight", "BottomLeft",
                                         "LeftTop", "RightTop", "RightBottom", "LeftBottom"};

// An Exif block whose first directory holds Entries (tag, type, count, value), in either byte
// order, the directory at DirectoryAt from the TIFF header's start.
Bytes ExifBlock(bool BigEndian, const std::vector<std::array<Cardinal, 4>>& Entries, Cardinal DirectoryAt = 8,
                Cardinal EntryCount = Cardinal(-1)) {
    Bytes b = {'E', 'x', 'i', 'f', 0, 0};
    auto u16 = [&](Cardinal v) {
        if (BigEndian)
            b.insert(b.end(), {Byte(v >> 8), Byte(v)});
        else
            b.insert(b.end(), {Byte(v), Byte(v >> 8)});
    };
    auto u32 = [&](Cardinal v) {
        if (BigEndian)
            b.insert(b.end(), {Byte(v >> 24), Byte(v >> 16), Byte(v >> 8), Byte(v)});
        else
            b.insert(b.end(), {Byte(v), Byte(v >> 8), Byte(v >> 16), Byte(v >> 24)});
    };
    b.insert(b.end(), BigEndian ? std::initializer_list<Byte>{'M', 'M'} : std::initializer_list<Byte>{'I', 'I'});
    u16(42);
    u32(DirectoryAt);
    u16(EntryCount == Cardinal(-1) ? Cardinal(Entries.size()) : EntryCount);
    for (const auto& e : Entries) {
        u16(e[0]);
        u16(e[1]);
        u32(e[2]);
        // A SHORT sits at the start of the value field.
        u16(e[3]);
        u16(0);
    }
    u32(0);
    return b;
}

TEST(ExifOrientation, ReadsAndMarksTheFirstDirectorysTagAndNothingOutsideTheBlock) {
    const std::array<Cardinal, 4> width = {0x0100, 3, 1, 640};
    struct Case {
        const char* What;
        Bytes Block;
        Integer Expected;
    } cases[] = {
        {"little-endian 6", ExifBlock(false, {width, {0x0112, 3, 1, 6}}), 6},
        {"big-endian 8", ExifBlock(true, {{0x0112, 3, 1, 8}, width}), 8},
        {"big-endian 3", ExifBlock(true, {{0x0112, 3, 1, 3}}), 3},
        {"no orientation", ExifBlock(false, {width}), 1},
        {"value 0", ExifBlock(false, {{0x0112, 3, 1, 0}}), 1},
        {"value 9", ExifBlock(true, {{0x0112, 3, 1, 9}}), 1},
        {"a LONG", ExifBlock(false, {{0x0112, 4, 1, 6}}), 1},
        {"count 0", ExifBlock(false, {{0x0112, 3, 0, 6}}), 1},
        {"directory past the block", ExifBlock(false, {{0x0112, 3, 1, 6}}, 4000), 1},
        {"directory at the last byte", ExifBlock(false, {{0x0112, 3, 1, 6}}, 0xFFFFFFFF), 1},
        {"more entries than the block holds", ExifBlock(false, {width, {0x0112, 3, 1, 5}}, 8, 65535), 5},
        {"entries past the block", ExifBlock(false, {{0x0112, 3, 1, 6}}, 8, 65535), 6},
        {"no Exif signature", Bytes{'E', 'x', 'i', 'f', 0, 1, 'I', 'I', 42, 0, 8, 0, 0, 0}, 1},
        {"another TIFF version", Bytes{'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 43, 0, 8, 0, 0, 0}, 1},
        {"signature alone", Bytes{'E', 'x', 'i', 'f', 0, 0}, 1},
        {"empty", Bytes{}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // The block is copied to a buffer of its own size, so that a read past it is seen.
        const std::vector<Byte> exact(c.Block.begin(), c.Block.end());
        EXPECT_EQ(ExifOrientation(exact.empty() ? nullptr : exact.data(), exact.size()), c.Expected);
        // Marked upright (as a JPEG saved of the picture keeps it), it reads 1, and nothing but the
        // value read changed.
        std::vector<Byte> marked = exact;
        ExifMarkUpright(marked.empty() ? nullptr : marked.data(), marked.size());
        EXPECT_EQ(ExifOrientation(marked.empty() ? nullptr : marked.data(), marked.size()), 1);
        size_t changed = 0;
        for (size_t i = 0; i < exact.size(); ++i) changed += marked[i] != exact[i];
        EXPECT_LE(changed, 2u);
    }
    // A block cut anywhere reads no further than its end.
    const Bytes whole = ExifBlock(true, {width, {0x0112, 3, 1, 7}});
    for (size_t n = 0; n < whole.size(); ++n) {
        const std::vector<Byte> cut(whole.begin(), whole.begin() + ptrdiff_t(n));
        const Integer o = ExifOrientation(cut.data(), cut.size());
        EXPECT_TRUE(o == 1 || o == 7) << n;
    }
}

class OrientedFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!oracle::HaveTool("convert"))
            GTEST_SKIP() << "ImageMagick is missing (scripts/packages/formats-jpeg-png.txt)";
    }
    // A picture wider than high, in which every turn and mirror shows.
    std::string Picture(const std::string& Name, const std::string& Options) {
        const std::string path = TempPath(Name);
        EXPECT_EQ(reftools::Run("convert rose: -resize 40x24! " + Options + " '" + path + "'"), 0) << Name;
        return path;
    }
};

// Decodes the file whole and with the parameters only; the bitmap's pixels.
oracle::TImage Decoded(TDecoder Decoder, const std::string& Path, Integer& ParamsWidth, Integer& ParamsHeight,
                       Byte Scale = 1) {
    TBitmap bitmap;
    TIOParamsVals params, only;
    params.JPEGScale = only.JPEGScale = Scale;
    EXPECT_TRUE(DecodeWith(Decoder, ReadFile(Path), &bitmap, params));
    EXPECT_TRUE(DecodeWith(Decoder, ReadFile(Path), nullptr, only, true));
    EXPECT_EQ(params.Width, bitmap.GetWidth());
    EXPECT_EQ(params.Height, bitmap.GetHeight());
    ParamsWidth = only.Width;
    ParamsHeight = only.Height;
    return Shown(&bitmap);
}

void TiffDecoder(TStream* Stream, TBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress, bool ParamsOnly) {
    Integer pages = 0;
    TIFFDecodeStream(Bitmap, Stream, pages, &Params, Progress, ParamsOnly);
}

TEST_F(OrientedFiles, JPEGsReadUprightAsImageMagickShowsThem) {
    if (!oracle::HaveTool("exiftool")) GTEST_SKIP() << "exiftool is missing (scripts/packages/formats-jpeg-png.txt)";
    if (!oracle::HaveTool("djpeg")) GTEST_SKIP() << "djpeg is missing (scripts/packages/formats-jpeg-png.txt)";
    for (Integer o = 1; o <= 8; ++o) {
        SCOPED_TRACE(o);
        const std::string path = Picture("oriented" + std::to_string(o) + ".jpg", "-quality 95");
        ASSERT_EQ(
            reftools::Run("exiftool -q -overwrite_original -Orientation#=" + std::to_string(o) + " '" + path + "'"), 0);
        oracle::TImage magick;
        ASSERT_TRUE(oracle::Magick(path, magick));
        Integer w = 0, h = 0;
        const oracle::TImage ours = Decoded(JPEGDecodeStream, path, w, h);
        EXPECT_EQ(w, magick.Width);
        EXPECT_EQ(h, magick.Height);
        // Both decode with libjpeg; ImageMagick's colour conversion rounds on its own.
        EXPECT_LE(MaxDifference(ours, magick), 2);
        // Scaled as thumbnails read it: djpeg's half-size pixels turned as ImageMagick turns them.
        const oracle::TImage half = ReferencePixels("djpeg -pnm -scale 1/2 '" + path + "' | convert - -orient " +
                                                    kOrientationNames[o - 1] + " -auto-orient ppm:-");
        Integer hw = 0, hh = 0;
        EXPECT_EQ(MaxDifference(Decoded(JPEGDecodeStream, path, hw, hh, 2), half), 0);
        EXPECT_EQ(hw, half.Width);
        EXPECT_EQ(hh, half.Height);
        // Saved again, the file keeps its Exif block saying that the pixels stand upright, and
        // ImageMagick shows it as before.
        const std::string again = TempPath("again" + std::to_string(o) + ".jpg");
        TBitmap picture;
        TImagoIO* io = new TImagoIO(nullptr);
        io->SetAttachedBitmap(&picture);
        io->LoadFromFile(path);
        io->SaveToFile(again);
        io->Free();
        EXPECT_EQ(testtools::RunTool("exiftool -s3 -n -Orientation '" + again + "'").Output, "1\n");
        oracle::TImage resaved;
        ASSERT_TRUE(oracle::Magick(again, resaved));
        EXPECT_LE(MaxDifference(resaved, magick), 40);
    }
}

TEST_F(OrientedFiles, TIFFsReadUprightAsImageMagickShowsThem) {
    for (const char* kind : {"-compress none", "-monochrome -compress group4"}) {
        for (Integer o = 1; o <= 8; ++o) {
            SCOPED_TRACE(std::string(kind) + " " + std::to_string(o));
            const std::string path = Picture("oriented" + std::to_string(o) + ".tif",
                                             std::string(kind) + " -orient " + kOrientationNames[o - 1]);
            oracle::TImage magick;
            ASSERT_TRUE(oracle::Magick(path, magick));
            Integer w = 0, h = 0;
            EXPECT_EQ(MaxDifference(Decoded(TiffDecoder, path, w, h), magick), 0);
            EXPECT_EQ(w, magick.Width);
            EXPECT_EQ(h, magick.Height);
        }
    }
}

}  // namespace
