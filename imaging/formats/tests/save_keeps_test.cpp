// What a save keeps of the file a picture came from: for every kind the readers read and every
// feature they report, a file holding it (made by ImageMagick, exiftool or our writers) is read,
// then written by every writer; the rule's answer (kept, or named in the question before the file
// is written over) must be what the written file holds, read back by the project and by
// ImageMagick (exiftool for Exif). And a save over the file loses nothing the question does not
// name: small files of every kind the format registry reads, holding frames, pages or entries,
// alpha, a colour profile, Exif, XMP, IPTC and comments (made by ImageMagick, exiftool and ffmpeg,
// and built here where no tool writes the form: a JPEG with further pictures in an MPF segment, a
// PNG with its Exif in a text chunk, Targa files with alpha in grey pixels and in 16-bit ones),
// are read and saved as their own kind by the program's components; whatever exiftool (-a -G1)
// and identify see in the file the reader must say it holds, and what they no longer see in the
// saved one must be named, each as the feature exiftool's group says it is. A kind no writer
// writes is not saved over: the save is refused and the file stays as it was.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/formats/format_registry.h"
#include "imaging/formats/save_formats.h"
#include "imaging/formats/save_keeps.h"
#include "imaging/formats/tests/codec_bytes.h"
#include "imaging/formats/tests/gif_test_support.h"
#include "imaging/formats/tests/oracle.h"
#include "imaging/formats/tests/picture_start_check.h"
#include "imaging/formats/tests/png_test_support.h"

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
    static void Write(const std::string& File, const std::string& Data) {
        std::ofstream(File, std::ios::binary) << Data;
    }
    static Bytes Read(const std::string& File) {
        const std::string s = picturestart::ReadWhole(File);
        return Bytes(s.begin(), s.end());
    }
    static std::string AsText(const Bytes& Data) { return std::string(Data.begin(), Data.end()); }

    giftest::TInstalledCoders coders_;
    std::string base_;
    std::vector<std::string> made_;
};

// A colour profile of a header and one tag (its white point), about as small as one can be and
// still be read as a profile by exiftool, which takes none without tags.
std::string SmallProfile() {
    std::string p(164, '\0');
    p[3] = char(164);
    p.replace(4, 4, "none");
    p[8] = 2;
    p[9] = 0x10;
    p.replace(12, 12, "mntrRGB XYZ ");
    p.replace(36, 4, "acsp");
    // The D50 white of the connection space.
    const std::string d50("\0\0\xf6\xd6\0\x01\0\0\0\0\xd3\x2d", 12);
    p.replace(68, 12, d50);
    // One tag: "wtpt" at 144, 20 bytes, an XYZ of D50.
    p[131] = 1;
    p.replace(132, 12, std::string("wtpt\0\0\0\x90\0\0\0\x14", 12));
    p.replace(144, 8, std::string("XYZ \0\0\0\0", 8));
    p.replace(152, 12, d50);
    return p;
}

std::string Quoted(const std::string& File) {
    return "'" + File + "'";
}

// What exiftool sees in each of Files, in one run: "Group:Tag" of every tag.
std::vector<std::set<std::string>> ExiftoolTags(const std::vector<std::string>& Files) {
    std::string command = "exiftool -a -G1 -s -m";
    for (const std::string& f : Files) command += " " + Quoted(f);
    std::map<std::string, std::set<std::string>> tags;
    std::istringstream lines(testtools::RunTool(command + " 2>/dev/null").Output);
    std::string current = Files.size() == 1 ? Files[0] : "";
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("======== ", 0) == 0) current = line.substr(9);
        const size_t close = line.find(']');
        if (line.empty() || line[0] != '[' || close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string tag;
        rest >> tag;
        tags[current].insert(line.substr(1, close - 1) + ":" + tag);
    }
    std::vector<std::set<std::string>> out;
    for (const std::string& f : Files) out.push_back(tags[f]);
    return out;
}

// The tags that describe the picture itself (its size, coding, layout and resolution), which a
// save writes its own way: not something the file holds besides the picture.
bool PictureOwnTag(const std::string& Group, const std::string& Tag) {
    static const std::map<std::string, std::string> own = {
        {"IFD0",
         " SubfileType OldSubfileType ImageWidth ImageHeight BitsPerSample Compression PhotometricInterpretation"
         " Thresholding FillOrder StripOffsets Orientation SamplesPerPixel RowsPerStrip StripByteCounts"
         " MinSampleValue MaxSampleValue XResolution YResolution PlanarConfiguration XPosition YPosition T4Options"
         " T6Options ResolutionUnit PageNumber Predictor ColorMap TileWidth TileLength TileOffsets TileByteCounts"
         " SampleFormat SMinSampleValue SMaxSampleValue "},
        {"PNG", " ImageWidth ImageHeight BitDepth ColorType Compression Filter Interlace Palette BackgroundColor "},
        {"GIF",
         " GIFVersion ImageWidth ImageHeight HasColorMap ColorResolutionDepth BitsPerPixel BackgroundColor"
         " AnimationIterations TransparentColor "},
    };
    const auto names = own.find(Group);
    return names != own.end() && names->second.find(" " + Tag + " ") != std::string::npos;
}

// The feature of the save table (its Name) a tag exiftool finds in a file of Kind is of; empty for
// the picture's own tags and exiftool's own.
std::string FeatureOfTag(Integer Kind, const std::string& Key) {
    const size_t colon = Key.find(':');
    const std::string group = Key.substr(0, colon), tag = Key.substr(colon + 1);
    auto starts = [&](const char* Prefix) { return group.rfind(Prefix, 0) == 0; };
    if (group == "ExifTool" || group == "System" || group == "Composite" || group == "JFIF" || group == "Adobe" ||
        group == "PNG-pHYs")
        return "";
    if (tag == "Comment") return "comments";
    // A bitmap's header: its profile counts, the rest is the picture's own.
    if (group == "File") return tag == "ProfileSize" || tag == "ProfileDataOffset" ? "colour profile" : "";
    // A TIFF's later pages hold their own copies, numbered from 2 ("ICC-header2").
    if (Kind == ioTIFF && !starts("IFD") && std::isdigit(static_cast<unsigned char>(group.back())) &&
        std::atoi(group.c_str() + group.find_last_not_of("0123456789") + 1) >= 2)
        return "more pictures";
    if (starts("XMP")) return "XMP";
    if (group == "IPTC" || group == "Photoshop") return "IPTC";
    if (starts("ICC")) return "colour profile";
    if (starts("MPF") || starts("MPImage")) return "more pictures";
    if (group == "ExifIFD" || group == "GPS" || group == "InteropIFD" || starts("MakerNotes")) return "Exif";
    if (Kind == ioTIFF && starts("IFD") && group != "IFD0") return "more pictures";
    if (Kind != ioTIFF && starts("IFD")) return "Exif";
    if (PictureOwnTag(group, tag)) return "";
    if (group == "IFD0") {
        if (tag == "DocumentName" || tag == "ImageDescription" || tag == "PageName") return "comments";
        if (tag == "ExtraSamples") return "transparency";
    }
    if (group == "PNG") {
        if (tag == "AnimationFrames" || tag == "AnimationPlays") return "more pictures";
        static const std::set<std::string> texts = {"Title",      "Author",  "Description", "Copyright",
                                                    "Disclaimer", "Warning", "Source"};
        if (texts.count(tag)) return "comments";
    }
    if (group == "GIF" && (tag == "FrameCount" || tag == "Duration")) return "more pictures";
    return "other data";
}

// Whether ImageMagick (exiftool for Exif, XMP, IPTC and other data) finds the feature in File.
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
    // XMP, IPTC and what no reader uses, as exiftool's groups class the tags it sees.
    if (Feature == "XMP" || Feature == "IPTC" || Feature == "other data") {
        const std::set<std::string> tags = ExiftoolTags({File})[0];
        return std::any_of(tags.begin(), tags.end(), [&](const std::string& Key) {
            return FeatureOfTag(SaveFileTypeOfName(File), Key) == Feature;
        });
    }
    ADD_FAILURE() << "no outside check for " << Feature;
    return false;
}

// What identify sees: the frames or pages, whether the first is transparent, its comment; and
// what Pillow, where it is installed, sees besides (an animated PNG's frames, a grey Targa file's
// alpha, which ImageMagick does not read).
struct TIdentified {
    int Pictures = 0;
    bool Transparent = false;
    std::string Comment;
};

std::vector<TIdentified> Identify(const std::vector<std::string>& Files) {
    std::vector<TIdentified> seen(Files.size());
    std::string pillow = oracle::PillowPython().empty()
                             ? ""
                             : oracle::PillowPython() +
                                   " -c 'import sys\nfrom PIL import Image\nfor f in sys.argv[1:]:\n"
                                   " try:\n  i = Image.open(f)\n"
                                   "  a = i.convert(\"RGBA\").getchannel(\"A\").getextrema()[0] < 255\n"
                                   "  print(getattr(i, \"n_frames\", 1), int(a))\n"
                                   " except Exception:\n  print(0, 0)'";
    for (size_t i = 0; i < Files.size(); ++i) {
        TIdentified& s = seen[i];
        const std::string out =
            testtools::RunTool("identify -format '%n|%[opaque]|%c\\n' " + Quoted(Files[i]) + " 2>/dev/null").Output;
        const size_t bar = out.find('|'), bar2 = out.find('|', bar + 1), end = out.find('\n');
        if (bar2 != std::string::npos) {
            s.Pictures = std::atoi(out.c_str());
            std::string opaque = out.substr(bar + 1, bar2 - bar - 1);
            std::transform(opaque.begin(), opaque.end(), opaque.begin(), ::tolower);
            s.Transparent = opaque == "false";
            s.Comment = out.substr(bar2 + 1, end == std::string::npos ? std::string::npos : end - bar2 - 1);
        }
        pillow += " " + Quoted(Files[i]);
    }
    if (oracle::PillowPython().empty()) return seen;
    std::istringstream lines(testtools::RunTool(pillow + " 2>/dev/null").Output);
    for (TIdentified& s : seen) {
        int frames = 0, clear = 0;
        lines >> frames >> clear;
        s.Pictures = std::max(s.Pictures, frames);
        s.Transparent = s.Transparent || clear != 0;
    }
    return seen;
}

std::string Hex(const Bytes& Data) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < Data.size(); ++i) {
        if (i % 36 == 0) out += '\n';
        out += digits[Data[i] >> 4];
        out += digits[Data[i] & 15];
    }
    return out + "\n";
}

// The data of the first segment of a JPEG with the marker (after its length) that starts with
// Signature; empty for none.
Bytes Segment(const Bytes& Jpeg, Byte Marker, const std::string& Signature) {
    for (size_t at = 2; at + 4 <= Jpeg.size() && Jpeg[at] == 0xFF && Jpeg[at + 1] != 0xDA;) {
        const size_t length = size_t(Jpeg[at + 2]) << 8 | Jpeg[at + 3];
        if (Jpeg[at + 1] == Marker && length >= 2 + Signature.size() &&
            std::equal(Signature.begin(), Signature.end(), Jpeg.begin() + Int64(at) + 4))
            return Bytes(Jpeg.begin() + Int64(at) + 4, Jpeg.begin() + Int64(at + 2 + length));
        at += 2 + length;
    }
    return {};
}

// First with a further picture, Second, after it: an MPF segment (little-endian) after its start
// lists both, as a camera's depth or gain map is held.
Bytes WithFurtherPicture(const Bytes& First, const Bytes& Second) {
    // "MPF", a zero, the header, a directory of three entries, then the two pictures' entries.
    TBytesBuilder mpf;
    mpf.Text(std::string("MPF\0", 4)).Text("II").U16(42).U32(8).U16(3);
    mpf.U16(0xB000).U16(7).U32(4).Text("0100");
    mpf.U16(0xB001).U16(4).U32(1).U32(2);
    mpf.U16(0xB002).U16(7).U32(32).U32(8 + 2 + 36 + 4);
    mpf.U32(0);
    const size_t segment = 4 + mpf.B.size() + 32;
    const size_t header = 2 + 4 + 4;  // where the header stands: after the start, the marker and "MPF\0"
    const size_t firstSize = First.size() + segment;
    mpf.U32(0x20030000).U32(Cardinal(firstSize)).U32(0).U16(0).U16(0);
    mpf.U32(0).U32(Cardinal(Second.size())).U32(Cardinal(firstSize - header)).U16(0).U16(0);
    Bytes out(First.begin(), First.begin() + 2);
    out.insert(out.end(), {0xFF, 0xE2, Byte((segment - 2) >> 8), Byte(segment - 2)});
    out.insert(out.end(), mpf.B.begin(), mpf.B.end());
    out.insert(out.end(), First.begin() + 2, First.end());
    out.insert(out.end(), Second.begin(), Second.end());
    return out;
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
        {"xmp.jpg", "convert -size 6x4 xc:red JPEG:", "XMP", ioJPEG},
        {"xmp.png", "convert -size 6x4 xc:red PNG:", "XMP", ioPNG},
        {"xmp.tif", "convert -size 6x4 xc:red TIFF:", "XMP", ioTIFF},
        {"xmp.gif", "convert -size 6x4 xc:red GIF:", "XMP", ioGIF},
        {"iptc.jpg", "convert -size 6x4 xc:red JPEG:", "IPTC", ioJPEG},
        {"iptc.tif", "convert -size 6x4 xc:red TIFF:", "IPTC", ioTIFF},
        // ImageMagick's gamma, chromaticities and dates; its white point and primaries.
        {"other.png", "convert -size 6x4 xc:red PNG:", "other data", ioPNG},
        {"other.tif", "convert -size 6x4 xc:red TIFF:", "other data", ioTIFF},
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
        if (c.Name.rfind("xmp.", 0) == 0)
            Run("exiftool -q -overwrite_original -XMP-dc:Description=seaside '" + file + "'");
        if (c.Name.rfind("iptc.", 0) == 0) Run("exiftool -q -overwrite_original -IPTC:Keywords=harbour '" + file + "'");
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

TEST_F(SaveKeeps, EverythingASaveOverTheFileLosesIsNamedFirst) {
    if (!oracle::HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    const std::string profile = Path("small.icc");
    Write(profile, SmallProfile());
    const std::string clear = "-size 6x4 xc:none -fill red -draw 'rectangle 0,0 2,3' ";
    const std::string more = "-size 6x4 xc:blue xc:green ";
    const std::string described = "-profile " + Quoted(profile) + " -set comment hello ";
    // What exiftool adds: Exif, XMP and IPTC; for a TIFF its own texts too.
    const std::string camera =
        "exiftool -q -q -overwrite_original -Make=Phone '-DateTimeOriginal=2020:01:02 03:04:05' ";
    const std::string xmp = "-XMP-dc:Description=seaside -XMP-xmp:Rating=4 ";
    const std::string iptc = "-IPTC:Keywords=harbour ";
    const std::string icons =
        "-size 16x16 xc:none -fill red -draw 'rectangle 0,0 7,15' \\( +clone -resize 32x32 \\) "
        "\\( +clone -resize 48x48 \\) ";
    const char* source = std::getenv("LUMORA_TEST_SOURCE_DIR");
    const std::string corpus = std::string(source ? source : ".") + "/fuzz/corpus/";
    struct TCase {
        std::string Name;
        Integer Kind;
        std::vector<std::string> Commands;  // each followed by the file's name; none for a file built here
        std::vector<const char*> Holds;  // features the outside tools must see in it
        std::string Copied = {};  // a file of the fuzz corpus it is a copy of
    };
    const std::vector<TCase> cases = {
        {"all.tif",
         ioTIFF,
         {"convert " + clear + more + described + "TIFF:",
          camera + xmp + iptc + "-Artist=Ann -Copyright=Ann -HostComputer=box"},
         {"more pictures", "transparency", "colour profile", "Exif", "XMP", "IPTC", "comments", "other data"}},
        {"all.gif",
         ioGIF,
         {"convert " + clear + more + "-set comment hello GIF:", camera + xmp},
         {"more pictures", "transparency", "comments", "XMP"}},
        {"all.jpg",
         ioJPEG,
         {"convert -size 6x4 xc:red " + described + "JPEG:", camera + xmp + iptc},
         {"colour profile", "Exif", "XMP", "IPTC", "comments"}},
        {"further.jpg", ioJPEG, {}, {"more pictures"}},
        {"all.png",
         ioPNG,
         {"convert " + clear + described + "PNG32:", camera + xmp + iptc},
         {"transparency", "colour profile", "Exif", "XMP", "IPTC", "comments", "other data"}},
        {"animated.png",
         ioPNG,
         {"ffmpeg -v error -y -f lavfi -i color=red:s=6x4:d=0.3:r=10 -plays 0 -f apng"},
         {"more pictures"}},
        {"exif-text.png", ioPNG, {}, {"Exif"}},
        // An XMP packet padded past what libpng holds of a chunk.
        {"long-xmp.png", ioPNG, {}, {"XMP"}},
        {"all.bmp",
         ioBMP,
         {"convert " + clear + "-profile " + Quoted(profile) + " BMP:"},
         {"transparency", "colour profile"}},
        {"alpha16.bmp", ioBMP, {"convert " + clear + "-define bmp:subtype=ARGB4444 BMP:"}, {"transparency"}},
        // Its pixels a PNG file, its colour profile in its header.
        {"png-pixels.bmp", ioBMP, {}, {"colour profile"}},
        {"all.tga", ioTGA, {"convert " + clear + "-set comment hello TGA:"}, {"transparency", "comments"}},
        {"grey-alpha.tga", ioTGA, {}, {"transparency"}},
        {"attribute-bit.tga", ioTGA, {}, {"transparency"}},
        {"alpha.pcx", ioPCX, {}, {"transparency"}, corpus + "pcx/four_planes_with_alpha.pcx"},
        {"clear.pcx", ioPCX, {"convert " + clear + "PCX:"}, {"transparency"}},
        // Kinds the program reads and does not write: a save over the file is refused.
        {"entries.ico", ioICO, {"convert " + icons + "ICO:"}, {"more pictures", "transparency"}},
        // A large entry held as a PNG file, beside a small one.
        {"png-entry.ico",
         ioICO,
         {"convert -size 256x256 xc:none -fill red -draw 'rectangle 0,0 99,99' \\( +clone -resize 16x16 \\) ICO:"},
         {"more pictures", "transparency"}},
        // Entries of two colours, transparent by their masks alone.
        {"masks.ico", ioICO, {"convert " + icons + "-type PaletteAlpha ICO:"}, {"more pictures", "transparency"}},
        {"entries.cur", ioCUR, {"convert " + icons + "ICO:"}, {"more pictures", "transparency"}},
        // No tool here writes metafiles or reads what they hold (ImageMagick has no metafile
        // coder; exiftool reads neither kind): ours.
        {"drawing.wmf", ioWMF, {}, {}, corpus + "wmf/wmf_shapes_text_dib"},
        {"drawing.emf", ioEMF, {}, {}, corpus + "emf/emf_paths_pens_bitmaps_text"},
    };
    // Every kind the program reads has its files: the kinds of the format registry the component
    // reads with its own codecs (every entry but those given a reader of their own, as the tests'
    // made-up formats are).
    std::set<Integer> kinds;
    for (const TCase& c : cases) kinds.insert(c.Kind);
    for (const auto& format : ImgFileFormats())
        if (!format->Reader) {
            EXPECT_TRUE(kinds.count(format->FileType)) << format->Name << " is read, and no file of it is saved over";
        }
    for (const auto& [type, ext] : picturestart::WrittenTypes()) EXPECT_TRUE(kinds.count(type)) << ext;

    std::vector<std::string> files, saved;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = Path(c.Name);
        files.push_back(file);
        saved.push_back(Path("saved-" + c.Name));
        for (const std::string& command : c.Commands) Run(command + (command.back() == ':' ? "" : " ") + Quoted(file));
        if (!c.Copied.empty()) Write(file, picturestart::ReadWhole(c.Copied));
        if (c.Name == "entries.cur") {
            // ImageMagick writes no cursors: its icons' directory with the cursor's type.
            std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
            f.seekp(2);
            f.put(2);
        } else if (c.Name == "further.jpg") {
            const std::string first = Path("first.jpg"), second = Path("second.jpg");
            Run("convert -size 6x4 xc:red JPEG:" + Quoted(first));
            Run("convert -size 3x2 xc:blue JPEG:" + Quoted(second));
            Write(file, AsText(WithFurtherPicture(Read(first), Read(second))));
        } else if (c.Name == "exif-text.png") {
            // ImageMagick's form of a raw profile: its name, its length, its bytes in hexadecimal.
            const std::string jpeg = Path("camera.jpg"), png = Path("plain.png");
            Run("convert -size 6x4 xc:red JPEG:" + Quoted(jpeg));
            Run(camera + Quoted(jpeg));
            Run("convert -size 6x4 xc:red -define png:exclude-chunks=all PNG24:" + Quoted(png));
            const Bytes exif = Segment(Read(jpeg), 0xE1, std::string("Exif\0\0", 6));
            ASSERT_FALSE(exif.empty());
            const std::string text =
                std::string("Raw profile type exif", 21) + '\0' + "\nexif\n" + std::to_string(exif.size()) + Hex(exif);
            Write(file, AsText(AfterHeader(Read(png), MakeChunk("tEXt", Bytes(text.begin(), text.end())))));
        } else if (c.Name == "png-pixels.bmp") {
            const std::string png = Path("pixels.png");
            Run("convert -size 6x4 xc:red -define png:exclude-chunks=all PNG24:" + Quoted(png));
            const Bytes pixels = Read(png);
            const std::string icc = SmallProfile();
            // A version 5 header: PNG compression (5), an embedded profile ("MBED") after the pixels.
            TBytesBuilder bmp;
            bmp.Text("BM").U32(Cardinal(14 + 124 + pixels.size() + icc.size())).U32(0).U32(14 + 124);
            bmp.U32(124).U32(6).U32(4).U16(1).U16(0).U32(5).U32(Cardinal(pixels.size())).U32(2835).U32(2835);
            bmp.U32(0).U32(0).Zeros(16).U32(0x4D424544).Zeros(48).U32(4);
            bmp.U32(Cardinal(124 + pixels.size())).U32(Cardinal(icc.size())).U32(0);
            bmp.Raw(pixels).Text(icc);
            Write(file, AsText(bmp.B));
        } else if (c.Name == "long-xmp.png") {
            const std::string png = Path("plain-for-xmp.png");
            Run("convert -size 6x4 xc:red -define png:exclude-chunks=all PNG24:" + Quoted(png));
            const std::string packet =
                "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
                "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
                "xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:description><rdf:Alt><rdf:li xml:lang='x-default'>"
                "seaside</rdf:li></rdf:Alt></dc:description></rdf:Description></rdf:RDF></x:xmpmeta>" +
                std::string(size_t(3) << 19, ' ') + "<?xpacket end='w'?>";
            // The keyword, a zero, no compression, no language, no translated keyword.
            const std::string data = std::string("XML:com.adobe.xmp\0\0\0\0\0", 22) + packet;
            Write(file, AsText(AfterHeader(Read(png), MakeChunk("iTXt", Bytes(data.begin(), data.end())))));
        } else if (c.Name == "grey-alpha.tga") {
            // 6 x 4 grey pixels, each a level and an alpha byte (8 attribute bits), rows from the top.
            TBytesBuilder tga;
            tga.U8(0).U8(0).U8(3).Zeros(5).U16(0).U16(0).U16(6).U16(4).U8(16).U8(0x28);
            for (int i = 0; i < 24; ++i) tga.U8(Byte(i * 10)).U8(i % 6 < 3 ? 255 : 0);
            Write(file, AsText(tga.B));
        } else if (c.Name == "attribute-bit.tga") {
            // 6 x 4 colour pixels of 1-5-5-5 bits (1 attribute bit), the top bit clear in the right half.
            TBytesBuilder tga;
            tga.U8(0).U8(0).U8(2).Zeros(5).U16(0).U16(0).U16(6).U16(4).U8(16).U8(0x21);
            for (int i = 0; i < 24; ++i) tga.U16(0x7C00 | unsigned(i) | (i % 6 < 3 ? 0x8000 : 0));
            Write(file, AsText(tga.B));
        }
    }
    // What the outside tools see in the files, and what the questions name of them.
    const std::vector<std::set<std::string>> before = ExiftoolTags(files);
    const std::vector<TIdentified> seenBefore = Identify(files);
    std::vector<std::set<std::string>> named(cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(c.Name);
        std::set<std::string> held;
        for (const std::string& key : before[i])
            if (const std::string f = FeatureOfTag(c.Kind, key); !f.empty()) held.insert(f);
        if (seenBefore[i].Pictures > 1) held.insert("more pictures");
        if (seenBefore[i].Transparent) held.insert("transparency");
        if (!seenBefore[i].Comment.empty()) held.insert("comments");
        for (const char* f : c.Holds) EXPECT_TRUE(held.count(f)) << "the tools see no " << f;

        // Read, and every feature the tools see is one the reader says its file holds.
        TComponentOnBitmap io;
        io.IO->LoadFromFile(files[i]);
        ASSERT_FALSE(io.IO->GetAborting()) << io.IO->GetLoadFailure();
        const TIOParamsVals& read = *io.IO->GetParams();
        ASSERT_EQ(read.FileType, c.Kind);
        for (const std::string& f : held) EXPECT_GT(FeatureNamed(f).Held(read), 0) << "the reader sees no " << f;
        if (SaveExtensionOfType(c.Kind).empty()) {
            // A kind no writer writes: the save over the file is refused and leaves it as it was.
            ASSERT_TRUE(FindFormatByType(c.Kind) && !FindFormatByType(c.Kind)->Writer);
            Write(saved[i], picturestart::ReadWhole(files[i]));
            io.IO->SaveToFile(saved[i]);
            EXPECT_TRUE(io.IO->GetAborting());
            EXPECT_EQ(picturestart::ReadWhole(saved[i]), picturestart::ReadWhole(files[i]));
            continue;
        }
        // Saved as its own kind, as a save over the file writes it.
        const std::vector<std::string> unkept = UnkeptBySave(read, &io.Bitmap, {c.Kind});
        for (const TFileFeature& f : FileFeatures())
            if (const Integer n = f.Held(read);
                n > 0 && std::find(unkept.begin(), unkept.end(), f.Words(read, n)) != unkept.end())
                named[i].insert(f.Name);
        const std::string bytes = picturestart::Saved(*io.IO, c.Kind);
        ASSERT_EQ(bytes.rfind("(", 0), std::string::npos) << bytes.substr(0, 20);
        Write(saved[i], bytes);
    }

    // Everything gone is named, each as the feature it is.
    const std::vector<std::set<std::string>> after = ExiftoolTags(saved);
    const std::vector<TIdentified> seenAfter = Identify(saved);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        for (const std::string& key : before[i]) {
            const std::string f = FeatureOfTag(cases[i].Kind, key);
            EXPECT_TRUE(f.empty() || after[i].count(key) || named[i].count(f))
                << key << " is lost, and the question names no " << f;
        }
        EXPECT_TRUE(seenAfter[i].Pictures >= seenBefore[i].Pictures || named[i].count("more pictures"));
        EXPECT_TRUE(!seenBefore[i].Transparent || seenAfter[i].Transparent || named[i].count("transparency"));
        EXPECT_TRUE(seenAfter[i].Comment == seenBefore[i].Comment || named[i].count("comments"))
            << seenBefore[i].Comment << " became " << seenAfter[i].Comment;
    }
}

// Saved as a PNG or TIFF, a JPEG's colour profile goes with it (each kind holds one, as a JPEG
// does), and the question names none.
TEST_F(SaveKeeps, AJpegsColourProfileIsKeptByEveryKindThatHoldsOne) {
    const std::string profile = Path("small.icc");
    Write(profile, SmallProfile());
    const std::string jpeg = Path("profile.jpg");
    Run("convert -size 6x4 xc:red -profile " + Quoted(profile) + " JPEG:" + Quoted(jpeg));
    for (const Integer kind : {ioJPEG, ioPNG, ioTIFF}) {
        SCOPED_TRACE(kind);
        TComponentOnBitmap io;
        io.IO->LoadFromFile(jpeg);
        ASSERT_FALSE(io.IO->GetAborting()) << io.IO->GetLoadFailure();
        EXPECT_EQ(UnkeptBySave(*io.IO->GetParams(), &io.Bitmap, {kind}), std::vector<std::string>{});
        const std::string saved = Path("saved-profile" + std::to_string(kind));
        Write(saved, picturestart::Saved(*io.IO, kind));
        EXPECT_NE(Run("identify -verbose " + Quoted(saved) + " 2>&1").find("Profile-icc: 164 bytes"),
                  std::string::npos);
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
