// TIFF damage judged by libtiff (tiffinfo -D reads every strip; tiff2rgba gives its pixels):
// files of ImageMagick's with one field changed (tests/tiff_variants.h) whose strips end inside
// their last row, whose Compression entry is of a type no number has, or that a cut ends inside
// the directory or the last row; and every variant of fuzz/tiff_strip's seeds that the target
// makes, where libtiff failing means ours fails and libtiff reading cleanly means ours reads the
// same pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/formats/codec_support.h"
#include "imaging/formats/tests/gif_test_support.h"
#include "imaging/formats/tests/oracle.h"
#include "imaging/formats/tests/tiff_test_support.h"
#include "imaging/formats/tests/tiff_variants.h"

namespace {

using tifftest::Bytes;

// libtiff's verdict on a file: whether tiffinfo -D read every strip, what it said, and the
// pixels tiff2rgba gives of a file it read without a word.
struct TVerdict {
    bool Fails = false;
    std::string Said;
    oracle::TImage Pixels;
};

// libtiff's verdicts on the files, one shell running the tools over them all.
std::vector<TVerdict> LibtiffVerdicts(const std::vector<std::string>& Paths) {
    const std::string list = reftools::TempPath("verdicts.list");
    {
        std::ofstream out(list);
        for (const std::string& p : Paths) out << p << '\n';
    }
    const std::string each =
        "tiffinfo -D \"$f\" >/dev/null 2>\"$f.said\"; s=$?; echo $s >\"$f.status\"; "
        "if [ $s = 0 ] && ! [ -s \"$f.said\" ]; then tiff2rgba -c none \"$f\" \"$f.rgba\" 2>/dev/null; fi";
    reftools::Run("while IFS= read -r f; do " + each + "; done <'" + list + "'");
    std::vector<TVerdict> verdicts;
    for (const std::string& p : Paths) {
        const Bytes said = reftools::ReadFile(p + ".said"), status = reftools::ReadFile(p + ".status");
        verdicts.push_back({status.empty() || status[0] != '0', std::string(said.begin(), said.end()),
                            tifftest::RgbaFilePixels(reftools::ReadFile(p + ".rgba"))});
        for (const char* end : {".said", ".status", ".rgba"}) std::remove((p + end).c_str());
    }
    std::remove(list.c_str());
    return verdicts;
}

// A small colour picture as a PPM file.
std::string ColourPPM(int W, int H) {
    std::string ppm = "P6\n" + std::to_string(W) + " " + std::to_string(H) + "\n255\n";
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) ppm += {char(x * 13 + y * 50), char(255 - x * 7), char((x ^ y) * 40)};
    return ppm;
}

// ImageMagick's TIFF of a picture file made by its options.
Bytes MagickTIFF(const std::string& Source, const std::string& Name, const std::string& Contents,
                 const std::string& Options) {
    const std::string in = reftools::TempPath(Source), out = reftools::TempPath(Name);
    reftools::WriteFile(in, Bytes(Contents.begin(), Contents.end()));
    EXPECT_EQ(reftools::Run("convert '" + in + "' " + Options + " '" + out + "'"), 0);
    Bytes b = reftools::ReadFile(out);
    std::remove(in.c_str());
    std::remove(out.c_str());
    return b;
}

}  // namespace

// Each file fails in libtiff, and ours fails saying why, where it was read as whole before: the
// rows a strip gives are counted against its rows for every compression, an entry read for its
// numbers must hold numbers, and a directory must be in the file.
TEST(TIFFDamage, AChangedFieldOrACutIsSaidDamaged) {
    if (!oracle::HaveTool("convert") || !tifftest::HaveLibtiffTools())
        GTEST_SKIP() << "needs ImageMagick and libtiff-tools";
    giftest::TInstalledCoders coders;
    using namespace tiffvariants;
    const int w = 16, h = 4;
    const std::string ppm = ColourPPM(w, h);
    const Bytes zip = MagickTIFF("s.ppm", "zip.tif", ppm, "-compress Zip");
    const Bytes packbits = MagickTIFF("s.ppm", "rle.tif", ppm, "-compress RLE");
    // Black and white, its last row a run of changes that its codes take bytes to say.
    std::string pbm = "P4\n64 6\n";
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) pbm += char(y == 5 ? 0x55 : y == 2 ? 0x0F : 0);
    const Bytes g4 = MagickTIFF("s.pbm", "g4.tif", pbm, "-compress Group4");
    ASSERT_FALSE(zip.empty() || packbits.empty() || g4.empty());
    ASSERT_EQ(tifftest::Parse(zip).Pages.front().Get(259), 8u);
    ASSERT_EQ(tifftest::Parse(packbits).Pages.front().Get(259), 32773u);
    ASSERT_EQ(tifftest::Parse(g4).Pages.front().Get(259), 4u);

    // Uncompressed rows, the directory before them (as scanners write), cut inside the last row.
    Bytes plain;
    Bytes rows;
    for (int i = 0; i < w * h * 3; ++i) rows.push_back(Byte(i * 7));
    {
        auto build = [&](uint32_t StripAt) {
            tifftest::TTiffBuilder b;
            b.Long(256, {uint32_t(w)}).Long(257, {uint32_t(h)}).Short(258, {8, 8, 8}).Short(259, {1});
            b.Short(262, {2}).Long(273, {StripAt}).Short(277, {3}).Long(278, {uint32_t(h)});
            b.Long(279, {uint32_t(rows.size())});
            return b.Build();
        };
        plain = build(uint32_t(build(0).size()));
        plain.insert(plain.end(), rows.begin(), rows.end());
    }
    const TLayout zipLayout = Layout(zip);
    size_t compression = 0;
    while (zipLayout.Entries[compression].Tag != 259) ++compression;
    struct TCase {
        const char* What;
        Bytes File;
        std::string Failure;
        int Height;  // of the picture shown (the rows before the damage), 0 when refused
    };
    const TCase cases[] = {
        {"uncompressed rows cut inside the last", Bytes(plain.begin(), plain.end() - 5), ImgCutShortText, h},
        {"a Deflate strip a pixel short of its rows", Wider(zip, zipLayout).Data, ImgDamagedText, h},
        {"PackBits runs a pixel short of their rows", Wider(packbits, Layout(packbits)).Data, ImgDamagedText, h},
        {"Group 4 codes ending inside the last row", WithByteCountLess(g4, Layout(g4), 0, 5).Data, ImgDamagedText, 6},
        {"a Compression entry of type 99", WithEntryType(zip, zipLayout, compression, 99).Data,
         "TIFF pages whose Compression entry is of type 99 are not read.", 0},
        {"a directory cut after 9 of its entries", CutAt(zip, zipLayout.Directory + 2 + 9 * 12).Data, ImgCutShortText,
         0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string path = reftools::TempPath("changed.tif");
        reftools::WriteFile(path, c.File);
        // libtiff fails, or for the fax codes warns of their early end.
        const TVerdict libtiff = LibtiffVerdicts({path}).front();
        EXPECT_TRUE(libtiff.Fails || !libtiff.Said.empty()) << "libtiff reads it without a word";
        const oracle::TLoad ours = oracle::LoadAny(path);
        EXPECT_FALSE(ours.Ok) << "read as whole";
        EXPECT_EQ(ours.Failure, c.Failure);
        EXPECT_EQ(ours.Image.Height, c.Height);
        std::remove(path.c_str());
    }
    // The rows before the cut are the file's, the row it cuts is not shown.
    const std::string path = reftools::TempPath("cut.tif");
    reftools::WriteFile(path, cases[0].File);
    const oracle::TLoad cut = oracle::LoadAny(path);
    std::remove(path.c_str());
    ASSERT_EQ(cut.Image.RGB.size(), rows.size());
    EXPECT_TRUE(std::equal(rows.begin(), rows.end() - w * 3, cut.Image.RGB.begin()));
    EXPECT_TRUE(std::all_of(cut.Image.RGB.end() - w * 3, cut.Image.RGB.end(), [](Byte b) { return b == 255; }));
}

// The variants fuzz/tiff_strip makes of its seeds (cuts over the file, the first and last strips'
// streams shortened, the page widened, every entry's type changed): where libtiff fails to read the strips ours
// fails; where libtiff reads the file without a word, ours reads it to libtiff's pixels. Where
// libtiff reads on with a warning (an entry of the wrong type ignored, a fax strip's early end)
// either may stand. Two readings of ours differ from libtiff's by design: uncompressed rows are
// read whole from a strip whose byte count falls short (as Pillow reads them), so no such variant
// is made of an uncompressed page; and a Deflate stream cut before its check is damage to ours,
// though libtiff, having its rows, does not look for the check.
TEST(TIFFDamage, VariantsOfTheStripSeedsFollowLibtiffsVerdict) {
    if (!tifftest::HaveLibtiffTools() || !oracle::HaveTool("tiff2rgba")) GTEST_SKIP() << "needs libtiff-tools";
    giftest::TInstalledCoders coders;
    const char* root = std::getenv("LUMORA_TEST_SOURCE_DIR");
    const std::filesystem::path seeds = std::filesystem::path(root ? root : ".") / "fuzz/corpus/tiff_strip";
    ASSERT_TRUE(std::filesystem::is_directory(seeds)) << seeds;
    struct TCase {
        std::string What;
        std::string Path;
        bool DeflateCut;  // a Deflate stream that a cut may end before its check
    };
    std::vector<TCase> cases;
    size_t sources = 0;
    for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
        const Bytes seed = reftools::ReadFile(entry.path().string());
        const tiffvariants::TLayout layout = tiffvariants::Layout(seed);
        const tifftest::TFile parsed = tifftest::Parse(seed);
        if (layout.Entries.empty() || parsed.Pages.empty()) continue;
        ++sources;
        // Each seed's entries take the types in turn, so that each entry meets each of them over
        // the seeds.
        const uint64_t coding = parsed.Pages.front().Get(259, 1);
        const bool deflate = coding == 8 || coding == 32946;
        std::vector<std::pair<tiffvariants::TVariant, bool>> variants;
        for (size_t k = 1; k < 5; ++k) variants.push_back({tiffvariants::CutAt(seed, seed.size() * k / 5), deflate});
        if (coding != 1) {
            // The first strip and the last.
            for (size_t s : {size_t(0), layout.ByteCountAt.size() - 1})
                for (uint32_t less : {1u, 40u})
                    if (s < layout.ByteCountAt.size())
                        variants.push_back({tiffvariants::WithByteCountLess(seed, layout, s, less), deflate});
            variants.push_back({tiffvariants::Wider(seed, layout), false});
        }
        for (size_t e = 0; e < layout.Entries.size(); ++e) {
            const std::vector<uint16_t> types = tiffvariants::ChangedTypes(layout.Entries[e].Type);
            variants.push_back(
                {tiffvariants::WithEntryType(seed, layout, e, types[(e + sources) % types.size()]), false});
        }
        for (auto& [variant, deflateCut] : variants) {
            if (variant.Data.empty()) continue;
            const std::string path = reftools::TempPath("variant" + std::to_string(cases.size()) + ".tif");
            reftools::WriteFile(path, variant.Data);
            cases.push_back({entry.path().filename().string() + ": " + variant.What, path, deflateCut});
        }
    }
    ASSERT_GE(sources, 6u);
    std::vector<std::string> paths;
    for (const TCase& c : cases) paths.push_back(c.Path);
    const std::vector<TVerdict> libtiff = LibtiffVerdicts(paths);
    size_t failed = 0, clean = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].What + ": libtiff \"" + libtiff[i].Said + "\"");
        const oracle::TLoad ours = oracle::LoadAny(cases[i].Path);
        if (libtiff[i].Fails) {
            ++failed;
            EXPECT_FALSE(ours.Ok) << "read as whole";
        } else if (libtiff[i].Said.empty()) {
            ++clean;
            if (cases[i].DeflateCut && !ours.Ok) {
                EXPECT_EQ(ours.Failure, ImgDamagedText);
            } else {
                EXPECT_TRUE(ours.Ok) << ours.Failure;
                EXPECT_TRUE(ours.Image == libtiff[i].Pixels) << "other pixels than libtiff's";
            }
        }
        std::remove(cases[i].Path.c_str());
    }
    // Both kinds of verdict were met.
    EXPECT_GT(failed, 20u);
    EXPECT_GT(clean, 20u);
    std::printf("%zu variants: libtiff fails %zu, reads %zu cleanly\n", cases.size(), failed, clean);
}
