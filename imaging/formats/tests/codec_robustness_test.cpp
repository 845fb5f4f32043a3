// Damaged and hostile files for the BMP, icon, cursor, PCX and Targa readers: each is refused
// with its reason or read as far as it goes, and none reads or writes outside its buffers (the
// test build runs under AddressSanitizer).

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <iterator>

#include "imaging/formats/bmp_codec.h"
#include "imaging/formats/ico_codec.h"
#include "imaging/formats/pcx_codec.h"
#include "imaging/formats/tga_codec.h"
#include "imaging/formats/tests/codec_bytes.h"

namespace {

// Picks which decoder ReadReason calls. ICO and CUR files are both built with IconHead and differ
// only in the type word it is given (1 or 2).
enum class TKind { BMP, ICO, CUR, PCX, TGA };

// The reason the read failed with, "" when it loaded.
std::string ReadReason(TKind Kind, const Bytes& Data, TBitmap* Bitmap) {
    // The parameter set is made fresh for each read, so one case's settings cannot carry into the
    // next. The lambda below captures it, Kind, Bitmap and Data by reference; it runs before
    // ReadReason returns, so the references stay valid.
    TIOParamsVals params;
    // DecodeReason puts Data in a memory stream and hands the decoder a progress record. It
    // returns "" when the aborting flag stays clear, otherwise the failure text the decoder set,
    // or "(none)" if it set none.
    return DecodeReason(Data, [&](TStream* s, TProgressRec& p) {
        switch (Kind) {
        case TKind::BMP: BMPDecodeStream(s, Bitmap, 0, params, p, false); break;
        case TKind::ICO: ICODecodeStream(s, Bitmap, params, false, p); break;
        case TKind::CUR: CURDecodeStream(s, Bitmap, params, false, p); break;
        // Only the PCX decoder takes the input's length as an argument. Here that is the whole
        // vector's size, so truncated inputs report their real length.
        case TKind::PCX: PCXDecodeStream(s, Bitmap, params, Int64(Data.size()), p, false); break;
        case TKind::TGA: TGADecodeStream(s, Bitmap, params, false, p); break;
        }
    });
}

// True exactly when the decoder left the aborting flag clear. The failure text is dropped.
bool Read(TKind Kind, const Bytes& Data, TBitmap* Bitmap) { return ReadReason(Kind, Data, Bitmap).empty(); }

// Writes the 14-byte file header and a 40-byte info header: 54 bytes with no palette. A data
// offset of 54 means pixels follow at once. An offset of 118 is 54 plus 16 four-byte palette
// entries, 1078 is 54 plus 256 entries, and 66 is 54 plus three 4-byte masks. Width and height are
// cast to unsigned, so a negative height such as INT_MIN keeps its bit pattern.
TBytesBuilder BMPHead(Cardinal fileSize, Cardinal offset, int32_t w, int32_t h, int bits, Cardinal compression,
                      Cardinal coloursUsed = 0, Cardinal headerLength = 40) {
    TBytesBuilder b;
    b.Text("BM").U32(fileSize).U32(0).U32(offset).U32(headerLength).U32(Cardinal(w)).U32(Cardinal(h));
    b.U16(1).U16(unsigned(bits)).U32(compression).U32(0).U32(0).U32(0).U32(coloursUsed).U32(0);
    return b;
}

// Builds a 6-byte directory with one entry and a 16-byte entry whose size is always 100. The entry
// is followed directly by a 40-byte info header, so an offset of 22 (6 + 16) points at it. The 24
// zero bytes fill the header out past planes and bits. Callers give a header height twice the
// width, as icon headers count the image and its mask together.
TBytesBuilder IconHead(int type, int w, int h, int colours, Cardinal offset, Cardinal headerLength,
                       int32_t headerW, int32_t headerH, int bits) {
    TBytesBuilder b;
    b.U16(0).U16(unsigned(type)).U16(1).U8(unsigned(w)).U8(unsigned(h)).U8(unsigned(colours)).U8(0);
    b.U16(1).U16(unsigned(bits)).U32(100).U32(offset);
    b.U32(headerLength).U32(Cardinal(headerW)).U32(Cardinal(headerH)).U16(1).U16(unsigned(bits)).Zeros(24);
    return b;
}

// Builds the 128-byte PCX header with manufacturer 0x0A, version 5 and run-length encoding. The
// width is x2 - x1 + 1 and the height y2 + 1, so x2 = 3999 means 4000 columns, and x1 = 5 with x2
// = 0 gives a window that ends before it starts. The 16-colour palette and the tail are zeros.
TBytesBuilder PCXHead(int bits, int planes, int bytesPerLine, int x2, int y2, int x1 = 0) {
    TBytesBuilder b;
    b.U8(0x0A).U8(5).U8(1).U8(unsigned(bits)).U16(unsigned(x1)).U16(0).U16(unsigned(x2)).U16(unsigned(y2));
    b.U16(72).U16(72).Zeros(48).U8(0).U8(unsigned(planes)).U16(unsigned(bytesPerLine)).U16(1).Zeros(58);
    return b;
}

// Builds the 18-byte Targa header with a zero origin. A descriptor of 0x10 sets bit 4, which
// orders pixels right to left.
TBytesBuilder TGAHead(int idLength, int mapType, int type, int first, int count, int entry, int w, int h, int bits,
                      int descriptor = 0) {
    TBytesBuilder b;
    b.U8(unsigned(idLength)).U8(unsigned(mapType)).U8(unsigned(type)).U16(unsigned(first)).U16(unsigned(count));
    b.U8(unsigned(entry)).U16(0).U16(0).U16(unsigned(w)).U16(unsigned(h)).U8(unsigned(bits)).U8(unsigned(descriptor));
    return b;
}

// Each refused file says why; data that ends before its picture says so, and a header declaring a
// picture its data could not come near is refused before any bitmap is made.
TEST(FormatsCodecRobustness, MalformedInputs) {
    // Twenty runs of 255 pixels of index 1, then an absolute escape (0, 255) announcing 255
    // literal pixels, backed by 300 bytes of 7. Every run overruns a 1-pixel row.
    const Bytes rle255 = [] {
        Bytes d;
        for (int i = 0; i < 20; ++i) d.insert(d.end(), {255, 1});
        d.insert(d.end(), {0, 255});
        d.insert(d.end(), 300, 7);
        return d;
    }();
    // 253 bytes declaring 2554 x 18803 at 4 bits, run-length coded: its runs draw a few rows and
    // end without the end code.
    const Bytes rle4Huge = [] {
        // 54 header bytes and 64 palette bytes give offset 118. The loop appends 66 two-byte runs,
        // reaching 250 bytes and 16,830 pixels, about 6.6 rows of 2554. The tail adds an
        // end-of-line code and a lone 255, totalling 253 bytes, the declared file size.
        TBytesBuilder b = BMPHead(253, 118, 2554, 18803, 4, 2, 16);
        b.Zeros(64);
        while (b.B.size() < 250) b.Raw({255, 0x12});
        return b.Raw({0, 0, 255}).B;
    }();
    // Ten bytes stop after the x origin, before the y origin, width, height and depth fields.
    Bytes shortTGA = TGAHead(0, 0, 2, 0, 0, 0, 2, 2, 24).B;
    shortTGA.resize(10);
    // These messages are compared whole, so a decoder's wording must match them character for
    // character.
    constexpr const char* kCut = "The file ends before the picture does.";
    constexpr const char* kDamaged = "The file's picture data is damaged.";
    constexpr const char* kWide = "Pictures wider or taller than 65,535 pixels are not read.";
    constexpr const char* kEmpty = "The picture has no pixels: its width or height is not above 0.";
    // Failure is compared as a string with ReadReason's result; "" means the file must load.
    struct TCase {
        const char* Name;
        TKind Kind;
        Bytes Data;
        const char* Failure;  // "" when it loads
    };
    // Worked examples: 65535 x 65535 is about 4.29 billion pixels, above the 268,435,456 limit,
    // though each side is within 65,535. INT_MIN as a height has magnitude 2^31, so it counts as
    // too tall. 8-bit pixels with indexes 200 or 255 over a 16-colour palette must still load.
    const TCase cases[] = {
        {"bmp: not BM", TKind::BMP, TBytesBuilder().Text("MB").Zeros(60).B, "This file is not a BMP file."},
        {"bmp: empty", TKind::BMP, {}, "This file is not a BMP file."},
        {"bmp: absurd width", TKind::BMP, BMPHead(0, 54, 100000, 10, 24, 0).Zeros(64).B, kWide},
        {"bmp: absurd pixel count", TKind::BMP, BMPHead(0, 54, 65535, 65535, 24, 0).Zeros(64).B,
         "Pictures of more than 268,435,456 pixels are not read."},
        {"bmp: smallest height", TKind::BMP, BMPHead(0, 54, 10, INT_MIN, 24, 0).Zeros(64).B, kWide},
        {"bmp: zero width", TKind::BMP, BMPHead(0, 54, 0, 10, 24, 0).Zeros(64).B, kEmpty},
        {"bmp: header length past the file", TKind::BMP, BMPHead(0, 54, 4, 4, 24, 0, 0, 0xFFFFFFF0u).B, kCut},
        {"bmp: truncated rows", TKind::BMP, BMPHead(0, 54, 40, 40, 24, 0).Zeros(100).B, kCut},
        {"bmp: rows far beyond the data", TKind::BMP, BMPHead(0, 54, 4000, 4000, 24, 0).Zeros(1000).B,
         "The file is far too small for a picture of 4000 x 4000 pixels: it is damaged."},
        {"bmp: indexes past 16 colours", TKind::BMP,
         BMPHead(0, 118, 4, 1, 8, 0, 16).Zeros(64).Raw({200, 255, 16, 17}).B, ""},
        {"bmp: indexes past 16 colours, RLE8", TKind::BMP,
         BMPHead(0, 118, 4, 1, 8, 1, 16).Zeros(64).Raw({4, 200, 0, 1}).B, ""},
        {"bmp: colours used 2^32 - 1", TKind::BMP, BMPHead(0, 54, 2, 2, 8, 0, 0xFFFFFFFFu).Zeros(2000).B, ""},
        {"bmp: file size below the data offset", TKind::BMP,
         BMPHead(20, 1078, 8, 8, 8, 1).Zeros(1024).Raw({8, 1, 0, 1}).B, ""},
        {"bmp: runs and literals past a 1-pixel row", TKind::BMP, BMPHead(0, 54, 1, 3, 8, 1).Raw(rle255).B, kCut},
        {"bmp: run-length data without its end", TKind::BMP, BMPHead(0, 54, 4, 4, 8, 1).Raw({4, 1, 0, 0}).B, kCut},
        {"bmp: run-length data ending in the last row", TKind::BMP,
         BMPHead(0, 54, 2, 2, 8, 1).Raw({2, 1, 0, 0, 2, 3}).B, ""},
        {"bmp: RLE4 literal past the data", TKind::BMP, BMPHead(0, 54, 9, 2, 4, 2).Raw({0, 200, 0x12}).B, kCut},
        {"bmp: 253 bytes of run-length data for 48 megapixels", TKind::BMP, rle4Huge,
         "The file is far too small for a picture of 2554 x 18803 pixels: it is damaged."},
        {"bmp: delta far past the image", TKind::BMP, BMPHead(0, 54, 4, 4, 8, 1).Raw({0, 2, 255, 255, 3, 1}).B, ""},
        {"bmp: empty bit-field masks", TKind::BMP, BMPHead(0, 66, 2, 2, 16, 3).Zeros(12).Zeros(8).B,
         "This BMP file's colour masks are not valid."},
        {"bmp: 1-bit run-length", TKind::BMP, BMPHead(0, 62, 8, 8, 1, 1).Zeros(8).Raw({8, 1}).B,
         "BMP files with RLE8 compression at 1 bit a pixel are not read."},
        {"ico: PNG entry of absurd size", TKind::ICO,
         TBytesBuilder()
             .U16(0)
             .U16(1)
             .U16(1)
             .Zeros(8)
             .U32(40)
             .U32(22)
             .Raw({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})
             .U32(0x0D000000)
             .Text("IHDR")
             .Raw({0x0A, 0x1A, 0x0A, 0x0D, 0x0A, 0x1A, 0x0A, 0x0D})
             .Zeros(20)
             .B,
         kWide},
        {"ico: header length not 40, 108 or 124", TKind::ICO, IconHead(1, 16, 16, 0, 22, 64, 16, 32, 8).Zeros(500).B,
         "This icon's picture header is not valid."},
        {"ico: entry past the file", TKind::ICO, IconHead(1, 16, 16, 0, 0x7FFFFFF0, 40, 16, 32, 8).B, kCut},
        {"ico: entries past the file", TKind::ICO, TBytesBuilder().U16(0).U16(1).U16(65535).Zeros(30).B, kCut},
        {"ico: no entries", TKind::ICO, TBytesBuilder().U16(0).U16(1).U16(0).Zeros(30).B,
         "This icon file holds no pictures."},
        {"ico: negative header height", TKind::ICO, IconHead(1, 0, 0, 0, 22, 40, 16, -32, 4).Zeros(200).B, kEmpty},
        {"ico: huge header, small entry, short data", TKind::ICO,
         IconHead(1, 255, 255, 0, 22, 40, 1 << 30, 1 << 30, 8).Zeros(100).B, kCut},
        {"ico: 1 bit with 255 colours", TKind::ICO, IconHead(1, 8, 8, 255, 22, 40, 8, 16, 1).Zeros(40).B, kCut},
        {"ico: no bit count", TKind::ICO, IconHead(1, 8, 8, 0, 22, 40, 8, 16, 0).Zeros(40).B,
         "This icon does not say how many bits its pixels have."},
        {"cur: absurd entry size from the header", TKind::CUR, IconHead(2, 0, 0, 0, 22, 40, 70000, 4, 1).Zeros(40).B,
         kWide},
        {"cur: 24 bits", TKind::CUR, IconHead(2, 2, 2, 0, 22, 40, 2, 4, 24).Zeros(40).B, ""},
        {"pcx: not a PCX file", TKind::PCX, TBytesBuilder().Text("GIF89a").Zeros(200).B,
         "This file is not a PCX file."},
        {"pcx: short header", TKind::PCX, TBytesBuilder().U8(0x0A).Zeros(60).B, kCut},
        {"pcx: window ends before it starts", TKind::PCX, PCXHead(8, 1, 2, 0, 0, 5).Zeros(20).B, kEmpty},
        {"pcx: absurd size", TKind::PCX, PCXHead(8, 3, 2, 65535, 65535).Zeros(20).B, kWide},
        {"pcx: far beyond its data", TKind::PCX, PCXHead(8, 3, 4000, 3999, 3999).Zeros(20).B,
         "The file is far too small for a picture of 4000 x 4000 pixels: it is damaged."},
        // A run of 63 over lines of 4: it passes its line, which no writer codes.
        {"pcx: 8 bits too short for a palette", TKind::PCX, PCXHead(8, 1, 4, 3, 3).Raw({0xFF, 3}).B, kDamaged},
        {"pcx: zero bytes per line", TKind::PCX, PCXHead(8, 3, 0, 9, 9).Raw({0xFF, 3, 0xFF, 4}).B,
         "This PCX file's header is not valid."},
        {"pcx: lines shorter than the width", TKind::PCX, PCXHead(4, 1, 1, 200, 2).Raw({0xFF, 0x12}).B, kDamaged},
        {"pcx: runs past the data", TKind::PCX, PCXHead(1, 4, 2, 15, 3).Raw({0xFF}).B, kCut},
        {"pcx: 7 bits a pixel", TKind::PCX, PCXHead(7, 1, 2, 1, 1).Zeros(8).B,
         "PCX files of 1 plane of 7 bits are not read."},
        {"pcx: 4 planes of 8 bits", TKind::PCX, PCXHead(8, 4, 2, 1, 1).Zeros(16).B, ""},
        {"tga: unaccepted type", TKind::TGA, TGAHead(0, 0, 4, 0, 0, 0, 2, 2, 24).Zeros(12).B,
         "Targa files of image type 4 are not read."},
        {"tga: zero width", TKind::TGA, TGAHead(0, 0, 2, 0, 0, 0, 0, 2, 24).Zeros(12).B, kEmpty},
        {"tga: short header", TKind::TGA, shortTGA, kCut},
        {"tga: map far past 256 entries", TKind::TGA, TGAHead(0, 1, 1, 65535, 65535, 32, 2, 2, 8).Zeros(64).B, kCut},
        {"tga: map of a count past 256", TKind::TGA, TGAHead(0, 1, 1, 0, 1000, 24, 2, 2, 8).Zeros(3004).B, ""},
        {"tga: run packets past the image", TKind::TGA,
         TGAHead(0, 0, 10, 0, 0, 0, 3, 3, 24).Raw({0xFF, 1, 2, 3, 0xFF, 4, 5, 6}).B, kDamaged},
        {"tga: raw packet past the data", TKind::TGA, TGAHead(0, 0, 11, 0, 0, 0, 300, 3, 8).Raw({0x7F, 1}).B, kCut},
        {"tga: run-length far beyond its data", TKind::TGA,
         TGAHead(0, 0, 10, 0, 0, 0, 4000, 4000, 24).Raw({0xFF, 1, 2, 3}).B,
         "The file is far too small for a picture of 4000 x 4000 pixels: it is damaged."},
        {"tga: ID past the data", TKind::TGA, TGAHead(255, 0, 2, 0, 0, 0, 2, 2, 32).Raw({1, 2}).B, kCut},
        {"tga: footer pointing past the file", TKind::TGA,
         TGAHead(0, 0, 3, 0, 0, 0, 1, 1, 8).Raw({9}).U32(0xFFFFFFF0u).U32(0).Text("TRUEVISION-XFILE.").U8(0).B, ""},
        {"tga: 16-bit RLE crossing rows", TKind::TGA, TGAHead(0, 0, 10, 0, 0, 0, 1, 5, 16).Raw({0x84, 0xFF, 0x7F}).B,
         ""},
        {"tga: 4 bits, right to left", TKind::TGA,
         TGAHead(0, 1, 1, 0, 16, 24, 3, 2, 4, 0x10).Zeros(48).Raw({0x12, 0x30, 0x45, 0x60}).B, ""},
        {"tga: grey of 4 bits", TKind::TGA, TGAHead(0, 0, 3, 0, 0, 0, 3, 2, 4).Raw({0x12, 0x30, 0x45, 0x60}).B,
         "Grey Targa files of 4 bits a pixel are not read."},
    };
    // Each case decodes into a new bitmap, so the width check below sees only that case's effect.
    for (const TCase& c : cases) {
        TBitmap bitmap;
        EXPECT_EQ(ReadReason(c.Kind, c.Data, &bitmap), c.Failure) << c.Name;
        // A picture refused before its bitmap is made leaves none.
        if (std::string(c.Failure).find("far too small") != std::string::npos) {
            // These cases declare thousands of pixels a side. A width of at most 1 shows that the
            // declared size never reached the bitmap.
            EXPECT_LE(bitmap.GetWidth(), 1) << c.Name;
        }
    }
}

// A file that cannot be opened yields an empty vector, which the caller's ASSERT_FALSE catches.
Bytes FileBytes(const std::string& Path) {
    std::ifstream f(Path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Every fixture cut short at each length, and with each of its first bytes set to 0xFF: the
// readers may refuse or load, but stay inside their buffers.
TEST(FormatsCodecRobustness, TruncatedAndCorruptedFixtures) {
    // Each fixture is paired with the decoder that reads it. The set covers the five kinds and
    // several bit depths and codings.
    const std::pair<const char*, TKind> fixtures[] = {
        {"bmp_4bit_netpbm.bmp", TKind::BMP},       {"bmp_rle8_magick.bmp", TKind::BMP},
        {"bmp_rle4_delta_own.bmp", TKind::BMP},    {"bmp_v5_565_magick.bmp", TKind::BMP},
        {"bmp_core_8bit_netpbm.bmp", TKind::BMP},  {"ico_4bit_own.ico", TKind::ICO},
        {"ico_1bit_own.ico", TKind::ICO},          {"cur_4bit_own.cur", TKind::CUR},
        {"pcx_8bit_netpbm.pcx", TKind::PCX},       {"pcx_4planes_netpbm.pcx", TKind::PCX},
        {"pcx_24bit_netpbm.pcx", TKind::PCX},      {"tga_cmap_rle_crossing_own.tga", TKind::TGA},
        {"tga_rgb_rle_netpbm.tga", TKind::TGA},    {"tga_32bit_topdown_own.tga", TKind::TGA},
    };
    for (const auto& [name, kind] : fixtures) {
        const Bytes data = FileBytes(oracle::FixturePath(name));
        // An empty read means the fixture is missing; without this assertion the damage loops
        // would test nothing.
        ASSERT_FALSE(data.empty()) << name;
        TBitmap bitmap;
        // The intact file must load first, so later refusals come from the damage and not the
        // reader.
        EXPECT_TRUE(Read(kind, data, &bitmap)) << name;
        // Prefixes run from 0 bytes (an empty input) to one byte short of the file. Files over 400
        // bytes step by 3 to bound the run time. The same bitmap is reused, so each read starts
        // from what the last one left.
        for (size_t n = 0; n < data.size(); n += data.size() > 400 ? 3 : 1)
            Read(kind, Bytes(data.begin(), data.begin() + Integer(n)), &bitmap);
        // The first 160 bytes cover the 18-byte Targa, 54-byte BMP and 128-byte PCX headers and
        // the start of palettes. Results are ignored: only a fault inside a decoder can fail here.
        for (size_t at = 0; at < std::min<size_t>(data.size(), 160); ++at) {
            // A fresh copy each pass means only byte at differs from the fixture, first as 0xFF
            // and then as 0x00.
            Bytes bad = data;
            bad[at] = 0xFF;
            Read(kind, bad, &bitmap);
            bad[at] = 0x00;
            Read(kind, bad, &bitmap);
        }
    }
}

}  // namespace
