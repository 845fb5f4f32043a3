/*
 * Tests the AVI reader, frame decoder and writer. Each test builds an AVI file in memory from a
 * TAvi description, decodes every frame through TAviReader and TAviFrameReader, and compares the
 * pixels as 24-bit colours. The cases cover each uncompressed layout, run-length frames that paint
 * over earlier ones, every kind of index, timing and frame count from the stream header, round
 * trips through TAviWriter, Motion JPEG frames without Huffman tables, and damaged files that must
 * be refused or cut short.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/formats/avi_file.h"
#include "imaging/formats/jpeg_codec.h"
#include "imaging/formats/tests/avi_test_support.h"
#include "imaging/formats/tests/reference_tools.h"
#include "imaging/tests/image_fixture.h"

using namespace avitest;

namespace {

// kBlackPixel is value-initialised, so all its channels are zero.
const TImgRGB kRedPixel{0, 0, 255}, kGreenPixel{0, 255, 0}, kBluePixel{255, 0, 0}, kWhitePixel{255, 255, 255},
    kBlackPixel{};

// The pixels of a decoded frame, top row first, as 24-bit colours (1-bit frames black and white).
std::vector<TImgRGB> Pixels(TBitmap* b) {
    std::vector<TImgRGB> out;
    // Rows are walked top first and then left to right, so pixel (x, y) lands at index y * width +
    // x. A 1-bit frame is mapped bit by bit to white or black.
    for (Integer y = 0; y < b->GetHeight(); ++y)
        for (Integer x = 0; x < b->GetWidth(); ++x)
            out.push_back(b->GetPixelFormat() == pf1bit ? (Bit(b, x, y) ? kWhitePixel : kBlackPixel) : Px(b, x, y));
    return out;
}

// Bits holds GetFrame's result for every frame tried, including the zero of the failing one. It
// can therefore be one entry longer than Frames and Formats.
struct TDecoded {
    bool Opened = false;
    bool Supported = false;
    std::vector<Integer> Bits;
    std::vector<std::vector<TImgRGB>> Frames;
    std::vector<TPixelFormat> Formats;
};

// Opens the file and decodes every frame (stopping at the first that fails).
TDecoded DecodeAvi(const TBytes& file) {
    TMemoryStream s;
    Fill(s, file);
    TDecoded d;
    TAviReader reader;
    d.Opened = reader.Open(&s);
    // When Open fails, Supported, Bits and Frames stay empty, so callers check only Opened.
    if (!d.Opened) return d;
    TAviFrameReader frames(reader);
    d.Supported = frames.Supported();
    for (Integer i = 0; i < reader.GetFrameCount(); ++i) {
        TBitmap b;
        const Integer bits = frames.GetFrame(i, &b);
        d.Bits.push_back(bits);
        // Frames ends up as the count of frames decoded before the first failure, which the
        // malformed-file cases compare.
        if (!bits) break;
        d.Frames.push_back(Pixels(&b));
        d.Formats.push_back(b.GetPixelFormat());
    }
    return d;
}

// The frames of 4 x 2 pictures used below: top row red, green, blue, white; bottom row reversed.
const std::vector<TImgRGB> kPicture = {kRedPixel,   kGreenPixel, kBluePixel,  kWhitePixel,
                                       kWhitePixel, kBluePixel,  kGreenPixel, kRedPixel};
// Index i holds colour i, so an 8-bit row of 3 2 1 0 reads white, blue, green, red.
const std::vector<TImgRGB> kPalette = {kRedPixel, kGreenPixel, kBluePixel, kWhitePixel};

TEST(AviFrames, DecodeEveryFrameLayout) {
    struct Case {
        const char* name;
        TBytes format;
        TBytes frame;  // rows bottom first unless the layout says otherwise
        Integer bits;
        std::vector<TImgRGB> expected;
    };
    // These are 5-5-5 words: red in bits 10 to 14, green in 5 to 9 and blue in 0 to 4. All bits
    // set is white.
    const Word red555 = 0x7C00, green555 = 0x03E0, blue555 = 0x001F, white555 = 0x7FFF;
    auto le16 = [](std::initializer_list<Word> words) {
        TBytes v;
        for (Word w : words) Put16(v, w);
        return v;
    };
    // A negative height stores the rows top first, so this layout's frame bytes follow the picture
    // order instead of reversing the rows.
    TBytes topDown = BitmapInfo(4, -2, 8, BI_RGB, kPalette);
    // Every case decodes to the same 4 x 2 picture. At 4 bits, the bottom row's bytes 0x32 0x10
    // are the nibbles 3 2 1 0, padded to 4 bytes. At 1 bit, 0x50 is the bits 0101, so under a
    // white-then-black palette the bottom row reads white, black, white, black. YUY2 pairs luma
    // 235 or 16 with neutral chroma 128 for white or black.
    const std::vector<Case> cases = {
        {"8 bits", BitmapInfo(4, 2, 8, BI_RGB, kPalette), {3, 2, 1, 0, 0, 1, 2, 3}, 8, kPicture},
        {"8 bits top-down", topDown, {0, 1, 2, 3, 3, 2, 1, 0}, 8, kPicture},
        {"4 bits", BitmapInfo(4, 2, 4, BI_RGB, kPalette), {0x32, 0x10, 0, 0, 0x01, 0x23, 0, 0}, 4, kPicture},
        {"16 bits", BitmapInfo(4, 2, 16, BI_RGB),
         le16({white555, blue555, green555, red555, red555, green555, blue555, white555}), 16, kPicture},
        {"24 bits",
         BitmapInfo(4, 2, 24, BI_RGB),
         {255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255},
         24,
         kPicture},
        {"32 bits",
         BitmapInfo(4, 2, 32, BI_RGB),
         {255, 255, 255, 0, 255, 0,   0, 0, 0,   255, 0, 0, 0,   0,   255, 0,
          0,   0,   255, 0, 0,   255, 0, 0, 255, 0,   0, 0, 255, 255, 255, 0},
         32,
         kPicture},
        {"1 bit, white first",
         BitmapInfo(4, 2, 1, BI_RGB, {kWhitePixel, kBlackPixel}),
         {0x50, 0, 0, 0, 0xA0, 0, 0, 0},
         1,
         {kBlackPixel, kWhitePixel, kBlackPixel, kWhitePixel, kWhitePixel, kBlackPixel, kWhitePixel, kBlackPixel}},
        {"1 bit, two colours",
         BitmapInfo(4, 2, 1, BI_RGB, {kRedPixel, kBluePixel}),
         {0x50, 0, 0, 0, 0xA0, 0, 0, 0},
         1,
         {kBluePixel, kRedPixel, kBluePixel, kRedPixel, kRedPixel, kBluePixel, kRedPixel, kBluePixel}},
        {"YUY2, rows top first",
         BitmapInfo(4, 2, 16, AviFourCC("YUY2")),
         {235, 128, 235, 128, 16, 128, 16, 128, 16, 128, 16, 128, 235, 128, 235, 128},
         16,
         {kWhitePixel, kWhitePixel, kBlackPixel, kBlackPixel, kBlackPixel, kBlackPixel, kWhitePixel, kWhitePixel}},
        {"uncompressed under a code",
         BitmapInfo(4, 2, 8, AviFourCC("DIB "), kPalette),
         {3, 2, 1, 0, 0, 1, 2, 3},
         8,
         kPicture},
    };
    for (const Case& c : cases) {
        TAvi avi;
        avi.Format = c.format;
        avi.Frames = {c.frame};
        const TDecoded d = DecodeAvi(Build(avi));
        // ASSERT ends the test on failure before Bits[0] and Frames[0] are indexed.
        ASSERT_TRUE(d.Opened) << c.name;
        ASSERT_EQ(d.Frames.size(), 1u) << c.name;
        EXPECT_EQ(d.Bits[0], c.bits) << c.name;
        EXPECT_EQ(d.Frames[0], c.expected) << c.name;
    }
}

// Run-length frames paint over the frame before; a jump back starts again at the key frame.
TEST(AviFrames, RunLengthFramesBuildOnThePreviousOne) {
    for (const bool four : {false, true}) {
        TAvi avi;
        avi.Format = BitmapInfo(4, 2, four ? 4 : 8, four ? BI_RLE4 : BI_RLE8, kPalette);
        if (four) {
            // Bottom row 3 2 1 0 as literal nibbles, top row 0 1 2 3; then a delta to (1, 1) and one pixel 3.
            avi.Frames = {{0, 4, 0x32, 0x10, 0, 0, 0, 4, 0x01, 0x23, 0, 0, 0, 1}, {0, 2, 1, 1, 1, 0x33, 0, 1}};
        } else {
            // Frame 0 is an absolute run (0, 4) of 3 2 1 0, an end of line (0, 0), an absolute run
            // 0 1 2 3, then the end of picture (0, 1). Frame 1 is a delta (0, 2) of one right and
            // one up from the bottom-left corner, then a run of one index 3. Only the top row's
            // second pixel turns white.
            avi.Frames = {{0, 4, 3, 2, 1, 0, 0, 0, 0, 4, 0, 1, 2, 3, 0, 1}, {0, 2, 1, 1, 1, 3, 0, 1}};
        }
        // Frame 1 is not a key frame, so it can only be drawn over the pixels of frame 0.
        avi.NotKey = {false, true};
        std::vector<TImgRGB> second = kPicture;
        second[1] = kWhitePixel;
        TMemoryStream s;
        Fill(s, Build(avi));
        TAviReader reader;
        ASSERT_TRUE(reader.Open(&s));
        TAviFrameReader frames(reader);
        TBitmap b;
        // Asking for frame 1 first makes the decoder paint frame 0 itself. Asking for frame 0
        // afterwards is the jump back, which must not keep frame 1's white pixel.
        EXPECT_EQ(frames.GetFrame(1, &b), four ? 4 : 8);
        EXPECT_EQ(Pixels(&b), second) << four;
        EXPECT_EQ(frames.GetFrame(0, &b), four ? 4 : 8);
        EXPECT_EQ(Pixels(&b), kPicture) << four;
    }
}

TEST(AviFrames, FindTheFramesThroughEveryKindOfIndex) {
    for (const TIndex index :
         {TIndex::Idx1, TIndex::Idx1FromFileStart, TIndex::None, TIndex::NoneInRecLists, TIndex::OpenDML}) {
        for (const bool audioFirst : {false, true}) {
            TAvi avi;
            avi.Format = BitmapInfo(4, 2, 8, BI_RGB, kPalette);
            // The middle frame is empty, and the third is all index 0, which is red. Every index
            // kind, with or without audio chunks first, must locate all three.
            avi.Frames = {{3, 2, 1, 0, 0, 1, 2, 3}, {}, {0, 0, 0, 0, 0, 0, 0, 0}};
            avi.Index = index;
            avi.AudioFirst = audioFirst;
            const TDecoded d = DecodeAvi(Build(avi));
            ASSERT_TRUE(d.Opened);
            ASSERT_EQ(d.Frames.size(), 3u) << int(index) << audioFirst;
            EXPECT_EQ(d.Frames[0], kPicture);
            EXPECT_EQ(d.Frames[1], kPicture) << "an empty frame repeats the one before";
            EXPECT_EQ(d.Frames[2], std::vector<TImgRGB>(8, kRedPixel));
        }
    }
}

TEST(AviFrames, DelayAndCountFollowTheStreamHeader) {
    struct Case {
        Cardinal scale, rate;
        Integer length, delay, frames;
    };
    // The delay is scale / rate seconds, in milliseconds: 1/8 gives 125, and 1001/30000 is about
    // 33.4, expected as 33. A zero scale or rate gives 100. The count follows the length: 0 gives
    // no frames, 2 gives two, and 1000 is held to the three frames present.
    for (const Case& c : std::vector<Case>{{1, 8, -1, 125, 3},
                                           {1001, 30000, -1, 33, 3},
                                           {0, 8, -1, 100, 3},
                                           {1, 0, -1, 100, 3},
                                           {1, 8, 0, 125, 0},
                                           {1, 8, 2, 125, 2},
                                           {1, 8, 1000, 125, 3}}) {
        TAvi avi;
        avi.Format = BitmapInfo(4, 2, 8, BI_RGB, kPalette);
        avi.Frames.assign(3, TBytes(8, 0));
        avi.Scale = c.scale;
        avi.Rate = c.rate;
        avi.Length = c.length;
        TMemoryStream s;
        Fill(s, Build(avi));
        TAviReader reader;
        ASSERT_TRUE(reader.Open(&s));
        EXPECT_EQ(reader.FrameDelay(), c.delay) << c.scale << "/" << c.rate;
        EXPECT_EQ(reader.GetFrameCount(), c.frames) << c.length;
    }
}

TEST(AviFrames, WriterRoundTripsEveryStreamFormat) {
    // The colours vary across both axes, so a swapped row or channel would show in the comparison.
    Bmp colour = Make24(16, 8, [](Integer x, Integer y) { return ImgRGB(Byte(x * 12), Byte(y * 20), 70); });
    Bmp mono = Make1(16, 8, [](Integer x, Integer y) { return (x + y) % 2 == 0; });
    struct Case {
        Integer streamBits;
        bool jpeg;
    };
    for (const Case& c : std::vector<Case>{{24, false}, {1, false}, {24, true}}) {
        TMemoryStream s;
        TAviWriteOptions options;
        options.MotionJPEG = c.jpeg;
        options.Quality = 100;
        // The 1 and 8 after the bit depth are read back at the end as a 125 ms delay.
        TAviWriter writer(&s, 16, 8, c.streamBits, 1, 8, options);
        EXPECT_TRUE(writer.AddFrame(colour.get()));
        EXPECT_TRUE(writer.AddFrame(mono.get()));
        Bmp small = Make24(15, 8, [](Integer, Integer) { return kRedPixel; });
        // A frame narrower than the stream is refused and adds nothing, so exactly two frames
        // decode.
        EXPECT_FALSE(writer.AddFrame(small.get()));
        writer.Finish();
        const TBytes bytes(static_cast<const Byte*>(s.GetMemory()),
                           static_cast<const Byte*>(s.GetMemory()) + s.GetSize());
        // The RIFF size at byte 4 must count everything after the 8-byte header, so the writer
        // must have set it.
        EXPECT_EQ(LoadLE32(bytes.data() + 4), bytes.size() - 8);
        const TDecoded d = DecodeAvi(bytes);
        ASSERT_TRUE(d.Opened);
        ASSERT_EQ(d.Frames.size(), 2u) << c.streamBits << c.jpeg;
        // Every frame comes back in the stream's format, whatever the source bitmap was.
        for (size_t i = 0; i < 2; ++i)
            EXPECT_EQ(d.Formats[i], c.streamBits == 1 ? pf1bit : pf24bit) << "one format for every frame";
        // Only the mono frame can be compared exactly in a 1-bit stream, because the colour frame
        // loses its colours at 1 bit.
        if (c.streamBits == 1) {
            EXPECT_EQ(d.Frames[1], Pixels(mono.get()));
        } else if (!c.jpeg) {
            EXPECT_EQ(d.Frames[0], Pixels(colour.get()));
            EXPECT_EQ(d.Frames[1], Pixels(mono.get()));
        } else {
            const std::vector<TImgRGB> want = Pixels(colour.get());
            double sum = 0;
            for (size_t p = 0; p < want.size(); ++p)
                sum += std::abs(d.Frames[0][p].r - want[p].r) + std::abs(d.Frames[0][p].g - want[p].g) +
                       std::abs(d.Frames[0][p].b - want[p].b);
            // Motion JPEG loses detail even at quality 100, so the mean absolute error per channel
            // only has to stay below 8.
            EXPECT_LT(sum / double(3 * want.size()), 8);
        }
        TMemoryStream again;
        Fill(again, bytes);
        TAviReader reader;
        ASSERT_TRUE(reader.Open(&again));
        EXPECT_EQ(reader.FrameDelay(), 125);
    }
}

// Motion JPEG frames often leave out the Huffman tables, which are then the standard ones.
TEST(AviFrames, MotionJPEGFramesWithoutHuffmanTables) {
    Bmp picture = Make24(16, 16, [](Integer x, Integer y) { return ImgRGB(Byte(x * 16), Byte(y * 16), 128); });
    TIOParamsVals params;
    params.JPEGQuality = 90;
    const TBytes frame = reftools::EncodeWith(JPEGEncodeStream, picture.get(), params);
    TBytes stripped;
    // Drop every DHT segment (FF C4) before the scan.
    size_t at = 2;
    stripped.assign(frame.begin(), frame.begin() + 2);
    // The walk stops at the start of scan (FF DA) or at a byte that is not a marker. The at + 4
    // check keeps the two length bytes inside the frame.
    while (at + 4 <= frame.size() && frame[at] == 0xFF && frame[at + 1] != 0xDA) {
        // The big-endian length counts its own two bytes, and the + 2 adds the marker. A length of
        // 67 therefore spans 69 bytes.
        const size_t length = (size_t(frame[at + 2]) << 8 | frame[at + 3]) + 2;
        if (frame[at + 1] != 0xC4)
            stripped.insert(stripped.end(), frame.begin() + long(at), frame.begin() + long(at + length));
        at += length;
    }
    // At least 100 bytes must have been dropped, which shows the encoder wrote tables for the test
    // to remove.
    ASSERT_LT(stripped.size() + 100, frame.size());
    stripped.insert(stripped.end(), frame.begin() + long(at), frame.end());
    TAvi avi;
    avi.Format = BitmapInfo(16, 16, 24, AviFourCC("MJPG"));
    avi.Frames = {frame, stripped};
    const TDecoded d = DecodeAvi(Build(avi));
    ASSERT_EQ(d.Frames.size(), 2u);
    // Equal pixels show that the tables the decoder supplies match the ones the encoder wrote.
    EXPECT_EQ(d.Frames[0], d.Frames[1]);
}

// Damaged and hostile files are refused or end their frames early, never read out of bounds.
TEST(AviFrames, MalformedFilesAreRefusedOrCutShort) {
    TAvi good;
    good.Format = BitmapInfo(4, 2, 8, BI_RGB, kPalette);
    good.Frames = {{3, 2, 1, 0, 0, 1, 2, 3}, {3, 2, 1, 0, 0, 1, 2, 3}};
    const TBytes file = Build(good);
    // The lambda returns the offset of the first occurrence of the code, or 0 when there is none.
    // A missing code would therefore patch the RIFF header itself.
    auto find = [&](const TBytes& bytes, const char(&code)[5]) {
        for (size_t i = 0; i + 4 <= bytes.size(); ++i)
            if (LoadLE32(bytes.data() + i) == AviFourCC(code)) return i;
        return size_t(0);
    };
    struct Case {
        const char* name;
        std::function<void(TBytes&)> damage;
        bool opens;
        size_t frames;  // frames decoded before the first that fails
    };
    // Offsets are counted from the found code: + 4 is a chunk's size field and + 8 its data. So
    // strf + 12 and + 16 are the width and height, strf + 8 + 16 the compression and strf + 8 + 32
    // the colour count. strh + 8 + 32 is the stream length. idx1 + 16 and + 32 are the first two
    // 16-byte entries' offsets, and idx1 + 20 is the first entry's size. hdrl - 4 is its list's
    // size.
    const std::vector<Case> cases = {
        {"empty", [](TBytes& v) { v.clear(); }, false, 0},
        {"not RIFF", [](TBytes& v) { v[0] = 'X'; }, false, 0},
        {"another RIFF form", [&](TBytes& v) { v[8] = 'W'; }, false, 0},
        {"no video stream", [&](TBytes& v) { v[find(v, "vids")] = 'a'; }, false, 0},
        {"format cut to 20 bytes", [&](TBytes& v) { Patch32(v, find(v, "strf") + 4, 20); }, false, 0},
        {"width past the limit", [&](TBytes& v) { Patch32(v, find(v, "strf") + 12, 70000); }, false, 0},
        {"pixels past the limit",
         [&](TBytes& v) {
             // Neither side is 70000, the width refused in the case above. The product of 1.6
             // billion pixels is what must be refused here.
             Patch32(v, find(v, "strf") + 12, 40000);
             Patch32(v, find(v, "strf") + 16, 40000);
         },
         false, 0},
        {"header list larger than the file", [&](TBytes& v) { Patch32(v, find(v, "hdrl") - 4, 0x7FFFFFF0); }, true, 0},
        {"RIFF size 0", [](TBytes& v) { Patch32(v, 4, 0); }, true, 2},
        {"RIFF size past the end", [](TBytes& v) { Patch32(v, 4, 0xFFFFFFF0); }, true, 2},
        {"truncated in the second frame", [&](TBytes& v) { v.resize(find(v, "idx1") - 6); }, true, 1},
        {"index offsets past the end, found in the movie list",
         [&](TBytes& v) {
             // Both index entries point past the file, yet both frames must still decode.
             Patch32(v, find(v, "idx1") + 16, 0xFFFFFF00);
             Patch32(v, find(v, "idx1") + 32, 0xFFFFFF00);
         },
         true, 2},
        {"index size past the end", [&](TBytes& v) { Patch32(v, find(v, "idx1") + 4, 0xFFFFFFF0); }, true, 2},
        {"frame sizes past the end", [&](TBytes& v) { Patch32(v, find(v, "idx1") + 20, 0x7FFFFFFF); }, true, 1},
        {"a frame too short for the picture", [&](TBytes& v) { Patch32(v, find(v, "idx1") + 20, 3); }, true, 0},
        {"colour table longer than the format", [&](TBytes& v) { Patch32(v, find(v, "strf") + 8 + 32, 5000); }, true,
         0},
        {"unread codec", [&](TBytes& v) { Patch32(v, find(v, "strf") + 8 + 16, AviFourCC("XVID")); }, true, 0},
        {"huge stream length", [&](TBytes& v) { Patch32(v, find(v, "strh") + 8 + 32, 0xFFFFFFFF); }, true, 2},
    };
    for (const Case& c : cases) {
        TBytes damaged = file;
        c.damage(damaged);
        const TDecoded d = DecodeAvi(damaged);
        EXPECT_EQ(d.Opened, c.opens) << c.name;
        // The cut-short cases show how far decoding gets before the first frame that fails.
        EXPECT_EQ(d.Frames.size(), c.frames) << c.name;
    }
    // A super index pointing anywhere at all.
    good.Index = TIndex::OpenDML;
    TBytes opendml = Build(good);
    // + 8 skips the indx chunk header and + 24 the super index header. The patch therefore lands
    // on the low 32 bits of the first entry's offset.
    const size_t entry = find(opendml, "indx") + 8 + 24;
    // The offsets tried are the file start, an odd offset, one near 4 GiB and one 4 bytes before
    // the end. Whatever the super index says, the file must still open.
    for (const Cardinal offset : {0u, 7u, 0xFFFFFFF0u, Cardinal(opendml.size() - 4)}) {
        TBytes damaged = opendml;
        Patch32(damaged, entry, offset);
        EXPECT_TRUE(DecodeAvi(damaged).Opened);
    }
}

}  // namespace
