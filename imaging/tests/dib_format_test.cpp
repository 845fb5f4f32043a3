/*
 * Tests the parser ImgParseDIB and the row converter ImgDIBRowTo24Bit on small DIBs built byte by
 * byte with Dib and Put32. The refusal test damages one field of an otherwise valid block and
 * expects a particular TImgDIBError. The layout test checks what the parser writes into
 * TImgDIBLayout: size, orientation, palette count, row length, masks and where the pixels start.
 * That start is inside the block, or in a second buffer when one is passed. The conversion test
 * traces 4-bit and 16-bit pixels through a parsed layout to RGB.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "imaging/dib_format.h"
#include "imaging/tests/image_fixture.h"

namespace {

// Stores v as four little-endian bytes starting at offset at; b must already hold at least at + 4
// bytes.
void Put32(std::vector<Byte>& b, size_t at, Cardinal v) {
    for (int k = 0; k < 4; ++k) b[at + size_t(k)] = Byte(v >> (8 * k));
}

// An uncompressed 4 x 2 DIB of the given depth with a full colour table (for 8 bits and less) or
// masks (compression 3), and zeroed rows.
std::vector<Byte> Dib(Integer bits, Cardinal compression = 0, Integer width = 4, Integer height = 2) {
    // Rows are padded to whole 32-bit words: 24 bits at width 4 gives (96 + 31) / 32 * 4 = 12
    // bytes, and 4 bits at width 5 gives (20 + 31) / 32 * 4 = 4.
    const Integer rowLen = ((width * bits + 31) / 32) * 4;
    // 2^bits entries of 4 bytes each, so 8 bits gives 1024 bytes; 16 and 24 bits get no table.
    const size_t palette = bits <= 8 ? (size_t(1) << bits) * 4 : 0;
    // The three masks follow the 40-byte header at offsets 40, 44 and 48.
    const size_t masks = compression == 3 ? 12 : 0;
    // A negative height marks a top-down DIB, so the buffer is sized by its magnitude; the bytes
    // start zeroed, which leaves the colour count at offset 32 at 0.
    std::vector<Byte> b(40 + palette + masks + size_t(rowLen) * size_t(height > 0 ? height : -height));
    Put32(b, 0, 40);
    Put32(b, 4, Cardinal(width));
    Put32(b, 8, Cardinal(height));
    // Only the low bytes of the plane count and bit count are written; their high bytes stay zero
    // from the vector's initialisation.
    b[12] = 1;
    b[14] = Byte(bits);
    Put32(b, 16, compression);
    if (compression == 3) {
        // 5-6-5 masks, the layout the mask cases below then damage one field at a time.
        Put32(b, 40, 0xF800);
        Put32(b, 44, 0x07E0);
        Put32(b, 48, 0x001F);
    }
    return b;
}

// One refusal case: a name printed on failure, an optional damage applied after Dib builds the
// block, the depth and compression given to Dib, and the error expected.
struct Malformed {
    const char* name;
    std::function<void(std::vector<Byte>&)> damage;
    Integer bits;
    Cardinal compression;
    TImgDIBError expected;
};

}  // namespace

TEST(IeBitmapRoutines, MalformedDIBsAreRefused) {
    const Malformed cases[] = {
        {"RLE8", nullptr, 8, 1, TImgDIBError::Compressed},
        {"RLE4", nullptr, 4, 2, TImgDIBError::Compressed},
        {"JPEG compression", nullptr, 24, 4, TImgDIBError::Unsupported},
        {"24-bit bit fields", nullptr, 24, 3, TImgDIBError::Unsupported},
        {"3 bits per pixel", nullptr, 3, 0, TImgDIBError::Unsupported},
        {"unknown four-character code", nullptr, 16, FourCC("ABCD"), TImgDIBError::Unsupported},
        {"rows cut short", [](auto& b) { b.resize(b.size() - 1); }, 24, 0, TImgDIBError::Truncated},
        {"colour table cut short", [](auto& b) { b.resize(40 + 100); }, 8, 0, TImgDIBError::Truncated},
        {"masks cut short", [](auto& b) { b.resize(46); }, 16, 3, TImgDIBError::Truncated},
        {"header only half there", [](auto& b) { b.resize(20); }, 24, 0, TImgDIBError::Truncated},
        {"header size beyond the block", [](auto& b) { Put32(b, 0, 4000); }, 24, 0, TImgDIBError::Truncated},
        {"header size too small", [](auto& b) { Put32(b, 0, 12); }, 24, 0, TImgDIBError::BadHeader},
        {"zero width", [](auto& b) { Put32(b, 4, 0); }, 24, 0, TImgDIBError::BadHeader},
        {"negative width", [](auto& b) { Put32(b, 4, Cardinal(-4)); }, 24, 0, TImgDIBError::BadHeader},
        {"zero height", [](auto& b) { Put32(b, 8, 0); }, 24, 0, TImgDIBError::BadHeader},
        {"absurd width", [](auto& b) { Put32(b, 4, 0x7FFFFFFF); }, 24, 0, TImgDIBError::BadHeader},
        {"absurd pixel count",
         [](auto& b) {
             // 60000 x 60000 is 3.6e9 pixels, past the signed 32-bit range, and is expected as
             // BadHeader rather than Truncated even at one bit per pixel.
             Put32(b, 4, 60000);
             Put32(b, 8, 60000);
         },
         1, 0, TImgDIBError::BadHeader},
        {"most negative height", [](auto& b) { Put32(b, 8, 0x80000000u); }, 24, 0, TImgDIBError::BadHeader},
        {"width that overflows the rows", [](auto& b) { Put32(b, 4, 65535); }, 32, 0, TImgDIBError::Truncated},
        {"colour count over 256", [](auto& b) { Put32(b, 32, 257); }, 8, 0, TImgDIBError::BadHeader},
        {"colour count past the block", [](auto& b) { Put32(b, 32, 0x40000000); }, 24, 0, TImgDIBError::Truncated},
        {"zero red mask", [](auto& b) { Put32(b, 40, 0); }, 16, 3, TImgDIBError::BadMasks},
        {"all masks zero",
         [](auto& b) {
             // With all three masks zero, BadMasks is still the answer and not a division or shift
             // on an empty mask.
             Put32(b, 40, 0);
             Put32(b, 44, 0);
             Put32(b, 48, 0);
         },
         16, 3, TImgDIBError::BadMasks},
        {"split green mask", [](auto& b) { Put32(b, 44, 0x0660); }, 16, 3, TImgDIBError::BadMasks},
        {"mask wider than a pixel", [](auto& b) { Put32(b, 48, 0x1F0000); }, 16, 3, TImgDIBError::BadMasks},
        {"YUV without pixels", nullptr, 16, FourCC("YUY2"), TImgDIBError::MissingPixels},
    };
    // Each case starts from a fresh valid block and passes no separate pixel buffer, so the rows
    // must lie inside b.
    for (const Malformed& c : cases) {
        std::vector<Byte> b = Dib(c.bits, c.compression);
        if (c.damage) c.damage(b);
        TImgDIBLayout layout;
        EXPECT_EQ(ImgParseDIB(b.data(), b.size(), nullptr, 0, layout), c.expected) << c.name;
    }
    TImgDIBLayout layout;
    // An absent block of zero length counts as truncated.
    EXPECT_EQ(ImgParseDIB(nullptr, 0, nullptr, 0, layout), TImgDIBError::Truncated);
}

TEST(IeBitmapRoutines, DIBLayoutsAccepted) {
    TImgDIBLayout l;
    // 4 bits at width 5 gives rows of 4 bytes; height -3 is reported as 3 with TopDown set, and
    // the rows follow the 40-byte header and the 64-byte table of 16 entries.
    std::vector<Byte> b = Dib(4, 0, 5, -3);  // top-down, odd width
    ASSERT_EQ(ImgParseDIB(b.data(), b.size(), nullptr, 0, l), TImgDIBError::None);
    EXPECT_EQ(l.Width, 5);
    EXPECT_EQ(l.Height, 3);
    EXPECT_TRUE(l.TopDown);
    EXPECT_EQ(l.PaletteCount, 16);
    EXPECT_EQ(l.RowBytes, 4);
    EXPECT_EQ(l.Pixels, b.data() + 40 + 64);

    // A short colour table moves the rows up; the rows may come separately.
    b = Dib(8);
    // A colour count of 2 shrinks the table to 8 bytes, so the rows start at 48; the block is cut
    // to two 4-byte rows.
    Put32(b, 32, 2);
    b.resize(40 + 8 + 8);
    ASSERT_EQ(ImgParseDIB(b.data(), b.size(), nullptr, 0, l), TImgDIBError::None);
    EXPECT_EQ(l.PaletteCount, 2);
    EXPECT_EQ(l.Pixels, b.data() + 48);
    const std::vector<Byte> rows(8);
    // With a second buffer the header block is just 48 bytes and Pixels points into rows; 7 bytes
    // for two 4-byte rows is short by one.
    ASSERT_EQ(ImgParseDIB(b.data(), 48, rows.data(), rows.size(), l), TImgDIBError::None);
    EXPECT_EQ(l.Pixels, rows.data());
    EXPECT_EQ(ImgParseDIB(b.data(), 48, rows.data(), 7, l), TImgDIBError::Truncated);

    // Default 16-bit masks are 5-5-5; a longer header carries its own masks.
    b = Dib(16);
    // With compression 0 at 16 bits the parser fills in the 5-5-5 masks itself.
    ASSERT_EQ(ImgParseDIB(b.data(), b.size(), nullptr, 0, l), TImgDIBError::None);
    EXPECT_EQ(l.Masks[0], 0x7C00u);
    EXPECT_EQ(l.Masks[2], 0x1Fu);
    // A 108-byte header with 16 bytes of rows (4 x 2 at 2 bytes each); its masks lie inside the
    // header, so Pixels starts right after it at 108.
    std::vector<Byte> v4(108 + 16);
    Put32(v4, 0, 108);
    Put32(v4, 4, 4);
    Put32(v4, 8, 2);
    v4[14] = 16;
    Put32(v4, 16, 3);
    Put32(v4, 40, 0xF800);
    Put32(v4, 44, 0x07E0);
    Put32(v4, 48, 0x001F);
    ASSERT_EQ(ImgParseDIB(v4.data(), v4.size(), nullptr, 0, l), TImgDIBError::None);
    EXPECT_EQ(l.Masks[1], 0x07E0u);
    EXPECT_EQ(l.Pixels, v4.data() + 108);

    // YUV frames: the width must fit the packing and the data must cover the frame.
    b = Dib(16, FourCC("YUY2"), 6, 2);
    std::vector<Byte> frame(6 * 2 * 2);
    EXPECT_EQ(ImgParseDIB(b.data(), 40, frame.data(), frame.size(), l), TImgDIBError::None);
    EXPECT_EQ(ImgParseDIB(b.data(), 40, frame.data(), frame.size() - 1, l), TImgDIBError::Truncated);
    // Width 6 is refused for Y41P with BadYUVSize, before the data length matters.
    b = Dib(12, FourCC("Y41P"), 6, 2);
    EXPECT_EQ(ImgParseDIB(b.data(), 40, frame.data(), frame.size(), l), TImgDIBError::BadYUVSize);
    // Height 3 gives two chroma rows of width 2 in each of two chroma planes: 12 + 2 * 2 * 2 = 20
    // bytes.
    b = Dib(12, FourCC("I420"), 4, 3);  // odd height: two chroma rows
    frame.assign(4 * 3 + 2 * 2 * 2, 0);
    EXPECT_EQ(ImgParseDIB(b.data(), 40, frame.data(), frame.size(), l), TImgDIBError::None);
    EXPECT_EQ(ImgParseDIB(b.data(), 40, frame.data(), frame.size() - 1, l), TImgDIBError::Truncated);
}

TEST(IeBitmapRoutines, DIBRowsTo24Bit) {
    // 4 bits, odd width: high nibble first, the last byte's low nibble ignored; an index past a
    // short colour table gives black.
    std::vector<Byte> b = Dib(4, 0, 3, 1);
    // Width 3 at 4 bits gives one 4-byte row after a 3-entry, 12-byte table, so the row starts at
    // 52.
    Put32(b, 32, 3);
    b.resize(40 + 12 + 4);
    const Byte palette[] = {1, 2, 3, 0, 10, 20, 30, 0, 100, 110, 120, 0};
    std::memcpy(b.data() + 40, palette, sizeof palette);
    // 0x21 gives indices 2 then 1, and 0x5F gives index 5, past the 3-entry table, with its low
    // nibble F unused.
    b[52] = 0x21;
    b[53] = 0x5F;
    TImgDIBLayout l;
    ASSERT_EQ(ImgParseDIB(b.data(), b.size(), nullptr, 0, l), TImgDIBError::None);
    TImgRGB row[3];
    ImgDIBRowTo24Bit(l, l.Pixels, row);
    EXPECT_EQ(row[0], (TImgRGB{100, 110, 120}));
    EXPECT_EQ(row[1], (TImgRGB{10, 20, 30}));
    EXPECT_EQ(row[2], (TImgRGB{0, 0, 0}));

    // 16 bits with 5-6-5 masks, and with masks in blue-green-red order: narrow channels widened
    // with their top bits repeated, so that the largest value is white.
    struct Case16 {
        Cardinal r, g, b;
        Word pixel;
        TImgRGB expected;
    };
    // With 5-6-5 masks, 0x8410 has red 10000, green 100000 and blue 10000; repeating the top bits
    // gives 0x84, 0x82 and 0x84. In the 4-4-4 case, 0x0F5A gives F, 5 and A, widened to 0xFF, 0x55
    // and 0xAA.
    const Case16 cases[] = {
        {0xF800, 0x07E0, 0x001F, 0xFFFF, ImgRGB(0xFF, 0xFF, 0xFF)},
        {0xF800, 0x07E0, 0x001F, 0x8410, ImgRGB(0x84, 0x82, 0x84)},
        {0x7C00, 0x03E0, 0x001F, 0x7C00, ImgRGB(0xFF, 0, 0)},
        {0x001F, 0x03E0, 0x7C00, 0x001F, ImgRGB(0xFF, 0, 0)},
        {0x0F00, 0x00F0, 0x000F, 0x0F5A, ImgRGB(0xFF, 0x55, 0xAA)},
    };
    for (const Case16& c : cases) {
        // A 1 x 1 block with masks: the row is 4 bytes at 52, holding the pixel little-endian in
        // its first two.
        b = Dib(16, 3, 1, 1);
        Put32(b, 40, c.r);
        Put32(b, 44, c.g);
        Put32(b, 48, c.b);
        b[52] = Byte(c.pixel);
        b[53] = Byte(c.pixel >> 8);
        ASSERT_EQ(ImgParseDIB(b.data(), b.size(), nullptr, 0, l), TImgDIBError::None);
        TImgRGB p;
        ImgDIBRowTo24Bit(l, l.Pixels, &p);
        EXPECT_EQ(p, c.expected) << std::hex << c.r << " " << c.pixel;
    }
}
