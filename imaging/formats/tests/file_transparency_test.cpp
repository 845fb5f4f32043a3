// A reader says when its file holds transparency that the picture shows laid over a background:
// a save of the (opaque) picture would not keep it, and saving over the file asks first.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "framework/testing/skips.h"
#include "imaging/formats/save_keeps.h"
#include "imaging/formats/tests/gif_test_support.h"
#include "imaging/formats/tests/oracle.h"
#include "imaging/formats/tests/picture_start_check.h"

namespace {

TEST(FileTransparency, EveryReaderOfAlphaSaysItsFileHoldsTransparency) {
    if (!oracle::HaveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    giftest::TInstalledCoders coders;
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = std::string(tmp ? tmp : "/tmp") + "/file-transparency-" + std::to_string(getpid()) + "-";
    const std::string clear = "-size 6x4 xc:none -fill red -draw 'rectangle 0,0 2,3' ";
    const std::string opaque = "-size 6x4 xc:blue ";
    const char* source = std::getenv("LUMORA_TEST_SOURCE_DIR");
    const std::string pcx = std::string(source ? source : ".") + "/fuzz/corpus/pcx/four_planes_with_alpha.pcx";
    const struct {
        std::string Name;
        std::string Make;  // ImageMagick's arguments that write the file; empty for a file we made
        bool Transparent;
    } cases[] = {
        {"clear.png", clear + "PNG32:", true},
        {"opaque.png", opaque + "PNG24:", false},
        // An alpha channel that leaves every pixel opaque holds no transparency.
        {"opaque-alpha.png", opaque + "PNG32:", false},
        {"clear.gif", clear + "GIF:", true},
        {"opaque.gif", opaque + "GIF:", false},
        {"clear.bmp", clear + "BMP:", true},
        {"opaque.bmp", opaque + "-type TrueColor BMP:", false},
        {"clear.tga", clear + "TGA:", true},
        {"opaque.tga", opaque + "-type TrueColor TGA:", false},
        {pcx, "", true},
        // Alpha samples, unassociated (ImageMagick's own) and associated, of 8 and 16 bits.
        {"clear.tif", clear + "-depth 8 TIFF:", true},
        {"clear-associated.tif", clear + "-define tiff:alpha=associated TIFF:", true},
        {"clear16.tif", clear + "-depth 16 TIFF:", true},
        {"opaque-alpha.tif", opaque + "-alpha set TIFF:", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string file = c.Name;
        if (!c.Make.empty()) {
            file = base + c.Name;
            ASSERT_EQ(testtools::RunTool("convert " + c.Make + "'" + file + "'").Status, 0);
        }
        picturestart::TComponentOnBitmap io;
        io.IO->LoadFromFile(file);
        EXPECT_FALSE(io.IO->GetAborting()) << io.IO->GetLoadFailure();
        const TIOParamsVals& params = *io.IO->GetParams();
        EXPECT_EQ(params.FileTransparent, c.Transparent);
        // Saved as the same kind of file, the opaque picture loses what the file held; a GIF
        // keeps its transparent colour, and so its transparent pixels.
        const std::vector<std::string> unkept = UnkeptBySave(params, &io.Bitmap, {params.FileType});
        EXPECT_EQ(std::find(unkept.begin(), unkept.end(), "transparent areas") != unkept.end(),
                  c.Transparent && params.FileType != ioGIF);
        if (!c.Make.empty()) std::remove(file.c_str());
    }
}

}  // namespace
