// Animated GIFs drawn frame by frame on their logical screen (TGIFAnimation over TGIFCompositor).
// The fixtures made by fixtures/make_gif_animation_fixtures.sh (ImageMagick's and gifsicle's
// optimised animations, every disposal method) compose as ImageMagick's -coalesce shows them;
// GIFs built here block by block pin what the tools do not show: transparency by index, the
// disposal table, the canvas's size, the first frame as the codec reads it alone, and frames asked
// for out of order or from a file that changed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/graphics.h"
#include "framework/testing/tool_run.h"
#include "imaging/formats/codec_support.h"
#include "imaging/formats/gif_animation.h"
#include "imaging/formats/gif_codec.h"
#include "imaging/formats/gif_compositor.h"
#include "imaging/formats/tests/gif_test_support.h"
#include "imaging/formats/tests/oracle.h"
#include "imaging/formats/tests/reference_tools.h"
#include "imaging/tests/image_fixture.h"

namespace {

using giftest::TGifBuilder;
using giftest::TRGB;

// A progress record with its own aborting flag.
struct TCompositorRun {
    bool Aborting = false;
    TProgressRec Progress;
    TCompositorRun() { Progress.Aborting = &Aborting; }
};

// The picture of frame Index and the parameters describing it.
struct TComposed {
    bool Ok = false;
    bool Aborted = false;
    TBitmap Picture;
    TIOParamsVals Params;
};
void Compose(TGIFAnimation& Animation, Integer Index, TComposed& Out) {
    TCompositorRun run;
    Out.Ok = Animation.Compose(Index, &Out.Picture, Out.Params, run.Progress);
    Out.Aborted = run.Aborting;
}

// The frame the codec reads alone.
void DecodeAlone(const std::string& File, Integer Index, TBitmap& Bitmap, TIOParamsVals& Params) {
    TCompositorRun run;
    Integer frames = 0;
    Params.GIFImageIndex = Index;
    GIFDecodeFile(File, &Bitmap, frames, Params, run.Progress);
    ASSERT_FALSE(run.Aborting) << File;
}

std::string WriteGif(const std::string& Name, const TGifBuilder& Gif) {
    const std::string path = reftools::TempPath(Name);
    reftools::WriteFile(path, Gif.Bytes);
    return path;
}

// The colours of a row of a composed picture, "rgb" letters by the table below (? for others).
std::string Row(TBitmap& Picture, Integer Y) {
    std::string out;
    for (Integer x = 0; x < Picture.GetWidth(); ++x) {
        const TImgRGB p = Px(&Picture, x, Y);
        out += p == ImgRGB(255, 0, 0)       ? 'r'
               : p == ImgRGB(0, 255, 0)     ? 'g'
               : p == ImgRGB(0, 0, 255)     ? 'b'
               : p == ImgRGB(0, 0, 0)       ? 'k'
               : p == ImgRGB(255, 255, 255) ? 'w'
               : p == ImgRGB(255, 255, 0)   ? 'y'
                                            : '?';
    }
    return out;
}

// Red, green, blue, black, white, yellow, then black.
const std::vector<TRGB> kColours = {{255, 0, 0},     {0, 255, 0},   {0, 0, 255}, {0, 0, 0},
                                    {255, 255, 255}, {255, 255, 0}, {0, 0, 0},   {0, 0, 0}};
constexpr int kRed = 0, kGreen = 1, kBlue = 2, kBlack = 3, kWhite = 4, kYellow = 5, kBlackToo = 6;

// The graphic control packed byte for a disposal method, with the transparency flag.
int Packed(int Disposal, bool Transparent = false) {
    return (Disposal << 2) | (Transparent ? 1 : 0);
}

class GifCompositorTest : public ::testing::Test {
protected:
    giftest::TInstalledCoders coders_;
};

}  // namespace

TEST_F(GifCompositorTest, OptimisedAnimationsComposeAsImageMagickCoalescesThem) {
    if (!oracle::HaveTool("convert")) GTEST_SKIP() << "needs imagemagick";
    for (const char* name :
         {"anim_im_optimize.gif", "anim_im_optimize_plus.gif", "anim_gifsicle_o2.gif", "anim_im_sprites_optimize.gif",
          "anim_gifsicle_sprites_o2.gif", "anim_im_disposals.gif", "gb_frames.gif", "im_anim.gif"}) {
        SCOPED_TRACE(name);
        const std::string file = oracle::FixturePath(name);
        const giftest::TCoalesced theirs = giftest::MagickCoalesce(file);
        ASSERT_GT(theirs.Frames.size(), 1u);
        // Where ImageMagick leaves the screen transparent (nothing drawn, or cleared by a
        // disposal) ours shows the clearing colour: the first frame's transparent colour, else
        // the screen's background colour.
        TBitmap first;
        TIOParamsVals firstParams;
        DecodeAlone(file, 0, first, firstParams);
        const TImgRGB clear = firstParams.GIFTransparent ? firstParams.GIFTranspColor : firstParams.GIFBackground;

        TGIFAnimation animation(file);
        TComposed ours;
        for (size_t i = 0; i < theirs.Frames.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            Compose(animation, Integer(i), ours);
            ASSERT_TRUE(ours.Ok);
            EXPECT_EQ(animation.GetFrameCount(), Integer(theirs.Frames.size()));
            ASSERT_EQ(ours.Picture.GetWidth(), theirs.Width);
            ASSERT_EQ(ours.Picture.GetHeight(), theirs.Height);
            ASSERT_EQ(ours.Picture.GetPixelFormat(), pf24bit);
            EXPECT_EQ(ours.Params.Width, theirs.Width);
            EXPECT_EQ(ours.Params.Height, theirs.Height);
            EXPECT_EQ(ours.Params.GIFXPos, 0);
            EXPECT_EQ(ours.Params.GIFYPos, 0);
            std::string firstWrong;
            const int wrong = giftest::CoalescedDifferences(theirs.Frames[i], &ours.Picture, clear, firstWrong);
            EXPECT_EQ(wrong, 0) << firstWrong;
        }
    }
}

// A first frame that fills the screen is the picture the codec reads alone: the same format (a
// black-and-white frame stays 1-bit), pixels (transparent ones in their own colour) and
// transparency, so that nearly every GIF's first picture is what it was.
TEST_F(GifCompositorTest, AFirstFrameFillingTheScreenIsTheFrameAsReadAlone) {
    for (const char* name : {"gb_bw87a.gif", "gb_redblue.gif", "gb_depth3.gif", "gb_depth8.gif", "gb_frames.gif",
                             "im_transparent.gif", "im_interlaced.gif", "anim_im_optimize.gif"}) {
        SCOPED_TRACE(name);
        const std::string file = oracle::FixturePath(name);
        TBitmap alone;
        TIOParamsVals aloneParams;
        DecodeAlone(file, 0, alone, aloneParams);
        TGIFAnimation animation(file);
        TComposed ours;
        Compose(animation, 0, ours);
        ASSERT_TRUE(ours.Ok);
        EXPECT_EQ(ours.Picture.GetPixelFormat(), alone.GetPixelFormat());
        EXPECT_EQ(oracle::FromBitmap(&ours.Picture), oracle::FromBitmap(&alone));
        EXPECT_EQ(ours.Params.Width, aloneParams.Width);
        EXPECT_EQ(ours.Params.BitsPerSample, aloneParams.BitsPerSample);
        EXPECT_EQ(ours.Params.GIFTransparent, aloneParams.GIFTransparent);
        EXPECT_EQ(ours.Params.GIFTranspColor, aloneParams.GIFTranspColor);
        EXPECT_EQ(ours.Params.GIFDelayTime, aloneParams.GIFDelayTime);
        EXPECT_EQ(ours.Params.GIFLoopCount, aloneParams.GIFLoopCount);
    }
}

// Transparency is the frame's transparent index: another entry of the same colour is drawn.
TEST_F(GifCompositorTest, TransparencyIsTheIndexNotItsColour) {
    TGifBuilder gif("GIF89a", 4, 1, 3, kColours);
    gif.Image(0, 0, 4, 1, {kRed, kRed, kRed, kRed}, 3);
    gif.Control(Packed(1, true), 5, kBlack).Image(0, 0, 4, 1, {kBlack, kBlackToo, kBlack, kWhite}, 3).Trailer();
    TGIFAnimation animation(WriteGif("same_colour.gif", gif));
    TComposed ours;
    Compose(animation, 1, ours);
    ASSERT_TRUE(ours.Ok);
    EXPECT_EQ(Row(ours.Picture, 0), "rkrw");
}

// The second frame covers the middle of a red screen; after it a third frame is drawn in a
// corner. What the middle shows then follows the second frame's disposal method.
TEST_F(GifCompositorTest, EachDisposalMethodLeavesClearsOrRestoresTheFramesRectangle) {
    const struct {
        int Disposal;
        const char* Shown;  // after the third frame
    } cases[] = {
        {0, "rggy"}, {1, "rggy"}, {2, "rbby"},  // cleared to the screen's background colour (blue)
        {3, "rrry"}, {4, "rrry"},  // 4: the "previous" some writers give
        {5, "rggy"}, {7, "rggy"},  // undefined: left in place
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Disposal);
        TGifBuilder gif("GIF89a", 4, 1, 3, kColours, kBlue);
        gif.Control(Packed(1), 5, 0).Image(0, 0, 4, 1, {kRed, kRed, kRed, kRed}, 3);
        gif.Control(Packed(c.Disposal), 5, 0).Image(1, 0, 2, 1, {kGreen, kGreen}, 3);
        gif.Control(Packed(1), 5, 0).Image(3, 0, 1, 1, {kYellow}, 3).Trailer();
        TGIFAnimation animation(WriteGif("disposal.gif", gif));
        TComposed ours;
        Compose(animation, 1, ours);
        EXPECT_EQ(Row(ours.Picture, 0), "rggr");
        Compose(animation, 2, ours);
        ASSERT_TRUE(ours.Ok);
        EXPECT_EQ(Row(ours.Picture, 0), c.Shown);
    }
}

// The canvas is the logical screen, widened to hold the first frame; a screen far larger than a
// small first frame (which a file of a few bytes can declare) is not held, and the frames are
// then shown alone.
TEST_F(GifCompositorTest, TheCanvasIsTheScreenWidenedToTheFirstFrame) {
    const struct {
        Integer ScreenW, ScreenH, X, Y, W, H, CanvasW, CanvasH;
    } cases[] = {
        {10, 8, 2, 3, 4, 2, 10, 8},
        {0, 0, 0, 0, 5, 4, 5, 4},  // no screen given
        {4, 4, 1, 0, 6, 3, 7, 4},  // a first frame past the screen
        {65535, 65535, 0, 0, 2, 2, 0, 0},  // a screen beyond what is held
        {4096, 4096, 0, 0, 2, 2, 0, 0},  // larger than kGIFCanvasPixels around a small frame
        {4096, 4096, 0, 0, 4096, 4096, 4096, 4096},  // ... but not when the first frame fills it
        {2896, 2896, 0, 0, 1, 1, 2896, 2896},  // within kGIFCanvasPixels
        {0, 0, 0, 0, 0, 0, 0, 0},  // nothing at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.ScreenW) + "x" + std::to_string(c.ScreenH));
        TIOParamsVals p;
        p.GIFWinWidth = c.ScreenW;
        p.GIFWinHeight = c.ScreenH;
        p.GIFXPos = c.X;
        p.GIFYPos = c.Y;
        p.Width = c.W;
        p.Height = c.H;
        const TGIFCanvasSize size = GIFCanvasSize(p);
        EXPECT_EQ(size.Width, c.CanvasW);
        EXPECT_EQ(size.Height, c.CanvasH);
    }

    // A first frame past the screen is kept whole; a later frame past the canvas is cut at its edge.
    TGifBuilder wide("GIF89a", 3, 1, 3, kColours, kBlack);
    wide.Control(Packed(1), 5, 0).Image(1, 0, 3, 1, {kRed, kGreen, kBlue}, 3);
    wide.Control(Packed(1), 5, 0).Image(2, 0, 4, 1, {kYellow, kYellow, kYellow, kYellow}, 3).Trailer();
    TGIFAnimation animation(WriteGif("wide.gif", wide));
    TComposed ours;
    Compose(animation, 0, ours);
    EXPECT_EQ(Row(ours.Picture, 0), "krgb");
    Compose(animation, 1, ours);
    ASSERT_TRUE(ours.Ok);
    EXPECT_EQ(Row(ours.Picture, 0), "kryy");

    // A screen too large to hold: each frame alone, as the codec reads it.
    TGifBuilder huge("GIF89a", 65535, 65535, 3, kColours);
    huge.Control(Packed(1), 5, 0).Image(7, 9, 2, 1, {kRed, kGreen}, 3);
    huge.Control(Packed(1), 5, 0).Image(1, 1, 1, 1, {kBlue}, 3).Trailer();
    TGIFAnimation alone(WriteGif("huge.gif", huge));
    Compose(alone, 1, ours);
    ASSERT_TRUE(ours.Ok);
    EXPECT_EQ(Row(ours.Picture, 0), "b");
    EXPECT_EQ(ours.Params.GIFXPos, 1);
}

// A frame the file cuts short (or whose data is damaged: the seed's frames end their codes after a
// pixel) fails each time its picture is asked for, saying why, not only the first time: the
// picture is drawn as far as the frame goes every time.
TEST_F(GifCompositorTest, ACutFrameFailsEveryTimeItIsComposed) {
    const char* root = std::getenv("LUMORA_TEST_SOURCE_DIR");
    TGIFAnimation animation(std::string(root ? root : ".") + "/fuzz/corpus/gif_compose/cut_in_the_last_frame.gif");
    TComposed ours;
    Compose(animation, 0, ours);
    const Integer last = animation.GetFrameCount() - 1;
    ASSERT_GT(last, 0);
    oracle::TImage firstPicture;
    for (int time = 0; time < 3; ++time) {
        SCOPED_TRACE(time);
        bool aborting = false;
        std::string why;
        TProgressRec progress;
        progress.Aborting = &aborting;
        progress.Failure = &why;
        TBitmap picture;
        TIOParamsVals params;
        EXPECT_FALSE(animation.Compose(last, &picture, params, progress));
        EXPECT_TRUE(aborting);
        EXPECT_TRUE(ImgShowsPartRead(why)) << why;
        const oracle::TImage shown = oracle::FromBitmap(&picture);
        EXPECT_GT(shown.Width, 0);
        if (time == 0) firstPicture = shown;
        EXPECT_TRUE(shown == firstPicture);
    }
}

// Frames asked for in order are drawn on; one before the last shown starts again from the first;
// a file rewritten meanwhile is read again; a frame the file does not hold, or cannot be decoded,
// fails with the aborting flag set.
TEST_F(GifCompositorTest, FramesOutOfOrderAChangedFileAndMissingFrames) {
    auto build = [](int Frames, bool Damaged) {
        TGifBuilder gif("GIF89a", 3, 1, 3, kColours, kBlack);
        for (int i = 0; i < Frames; ++i) {
            gif.Control(Packed(1), 5, 0);
            if (Damaged && i == Frames - 1)
                gif.ImageData(i, 0, 1, 1, {3, 1, 0xFF, 0});  // a code past the table
            else
                gif.Image(i, 0, 1, 1, {Byte(i == 0 ? kRed : i == 1 ? kGreen : kBlue)}, 3);
        }
        gif.Trailer();
        return gif;
    };
    const std::string file = WriteGif("steps.gif", build(3, false));
    TGIFAnimation animation(file);
    TComposed ours;
    const char* const expected[] = {"r", "rg", "rgb"};
    for (Integer i : {0, 1, 2, 1, 1, 0, 2}) {
        Compose(animation, i, ours);
        ASSERT_TRUE(ours.Ok) << i;
        EXPECT_EQ(Row(ours.Picture, 0), std::string(expected[i]) + std::string(size_t(2 - i), 'k')) << i;
    }
    Compose(animation, 3, ours);
    EXPECT_FALSE(ours.Ok);
    EXPECT_TRUE(ours.Aborted);

    reftools::WriteFile(file, build(2, false).Bytes);
    Compose(animation, 2, ours);
    EXPECT_FALSE(ours.Ok);
    EXPECT_EQ(animation.GetFrameCount(), 2);
    Compose(animation, 1, ours);
    EXPECT_TRUE(ours.Ok);
    EXPECT_EQ(Row(ours.Picture, 0), "rgk");

    reftools::WriteFile(file, build(3, true).Bytes);
    Compose(animation, 1, ours);
    EXPECT_TRUE(ours.Ok);
    Compose(animation, 2, ours);
    EXPECT_FALSE(ours.Ok);
    EXPECT_TRUE(ours.Aborted);

    std::remove(file.c_str());
    Compose(animation, 0, ours);
    EXPECT_FALSE(ours.Ok);
    TGIFAnimation none(reftools::TempPath("none.gif"));
    Compose(none, 0, ours);
    EXPECT_FALSE(ours.Ok);
    EXPECT_TRUE(ours.Aborted);
    EXPECT_EQ(none.GetFrameCount(), 0);
}

namespace {

// Pixels of noise in Colours colours, the same for the same seed.
std::vector<Byte> Noise(size_t Count, int Colours, unsigned Seed) {
    std::vector<Byte> out(Count);
    for (Byte& b : out) {
        Seed = Seed * 1103515245u + 12345u;
        b = Byte((Seed >> 16) % unsigned(Colours));
    }
    return out;
}

// A frame of a file as the codec reads it there: its colour indexes, palette and place.
struct TReadFrame {
    bool Ok = false;  // the frame is read, whole or as far as the file holds it
    bool Cut = false;  // the file cuts it short
    TGIFFrameIndexes Frame;
    TIOParamsVals Params;
};
void ReadFrame(const std::string& File, Integer Index, TReadFrame& r) {
    TCompositorRun run;
    Integer frames = 0;
    r.Params.GIFImageIndex = Index;
    TFileStream stream(File, fmOpenRead);
    GIFDecodeIndexes(&stream, r.Frame, frames, r.Params, run.Progress);
    r.Cut = !r.Frame.Missing.empty();
    r.Ok = (!run.Aborting || r.Cut) && frames > Index;
}

// Where the picture of the last frame of a cut file differs from what the file holds: around the
// frame and under its transparent pixels what the whole file's frame shows there (ImageMagick's
// coalescing), elsewhere the frame's own pixels as the codec reads them from the cut file. Under
// transparent pixels the cut file holds no longer (the file ends before them) nothing is known.
std::string CutFrameDifference(TBitmap& Shown, const std::vector<Byte>& Whole, const TReadFrame& WholeFrame,
                               const TReadFrame& Cut, TImgRGB Clear) {
    TBitmap picture;
    picture.Assign(&Shown);
    picture.SetPixelFormat(pf24bit);
    const TIOParamsVals& p = Cut.Params;
    const Integer transparent = Cut.Frame.Transparent;
    for (Integer y = 0; y < picture.GetHeight(); ++y)
        for (Integer x = 0; x < picture.GetWidth(); ++x) {
            const bool inside = x >= p.GIFXPos && x < p.GIFXPos + p.Width && y >= p.GIFYPos && y < p.GIFYPos + p.Height;
            const size_t at = inside ? size_t(y - p.GIFYPos) * size_t(p.Width) + size_t(x - p.GIFXPos) : 0;
            const Byte* theirs = &Whole[(size_t(y) * size_t(picture.GetWidth()) + size_t(x)) * 4];
            const TImgRGB beneath = theirs[3] == 0 ? Clear : ImgRGB(theirs[0], theirs[1], theirs[2]);
            TImgRGB expected = beneath;
            const bool missing = inside && !Cut.Frame.Missing.empty() && Cut.Frame.Missing[at];
            // What lies beneath a pixel the data does not reach is known where the whole frame
            // is transparent.
            if (missing && WholeFrame.Frame.Indexes[at] != transparent)
                continue;
            else if (inside && !missing && Cut.Frame.Indexes[at] != transparent)
                expected = Cut.Frame.Indexes[at] < Cut.Params.Palette.size() ? Cut.Params.Palette[Cut.Frame.Indexes[at]]
                                                                             : TImgRGB{};
            else if (inside && WholeFrame.Frame.Indexes[at] != transparent)
                continue;
            if (Px(&picture, x, y) != expected) return "at (" + std::to_string(x) + "," + std::to_string(y) + ")";
        }
    return "";
}

}  // namespace

// A file that ends inside a frame's data shows what it holds of that frame, as the codec reads it
// from the file, and fails saying so: the frames before it as ImageMagick coalesces them, the cut
// frame's pixels that the file holds over them, and what lies beneath where it holds none. A cut
// anywhere in the last frame, at a sub-block's length byte or inside its data, of an animation
// made here (frames of noise spanning many sub-blocks, transparency, offsets and disposal) and of
// ImageMagick's.
TEST_F(GifCompositorTest, AFileCutInsideTheLastFrameShowsWhatItHolds) {
    if (!oracle::HaveTool("convert")) GTEST_SKIP() << "needs imagemagick";
    std::vector<TRGB> palette;
    for (int i = 0; i < 16; ++i) palette.push_back({Byte(i * 17), Byte(255 - i * 13), Byte(i * 5 % 256)});
    TGifBuilder made("GIF89a", 40, 30, 4, palette, 2);
    made.Control(Packed(1), 5, 0).Image(0, 0, 40, 30, Noise(40 * 30, 16, 1), 4);
    made.Control(Packed(2, true), 5, 3).Image(5, 4, 20, 16, Noise(20 * 16, 8, 2), 3, 3, palette);
    made.Control(Packed(1, true), 5, 7).Image(8, 6, 30, 20, Noise(30 * 20, 16, 3), 4, 0, {}, true).Trailer();
    const std::string madeFile = WriteGif("noise_anim.gif", made);

    for (const std::string& file :
         {madeFile, oracle::FixturePath("anim_im_optimize.gif"), oracle::FixturePath("anim_im_disposals.gif")}) {
        SCOPED_TRACE(file);
        const std::vector<Byte> bytes = reftools::ReadFile(file);
        const giftest::TCoalesced theirs = giftest::MagickCoalesce(file);
        ASSERT_GT(theirs.Frames.size(), 1u);
        const Integer last = Integer(theirs.Frames.size()) - 1;
        TReadFrame wholeLast;
        ReadFrame(file, last, wholeLast);
        ASSERT_TRUE(wholeLast.Ok);
        TBitmap first;
        TIOParamsVals firstParams;
        DecodeAlone(file, 0, first, firstParams);
        const TImgRGB clear = firstParams.GIFTransparent ? firstParams.GIFTranspColor : firstParams.GIFBackground;
        // Where the last frame starts: its image separator, found as the codec's layout finds it.
        TFileStream layoutStream(file, fmOpenRead);
        Int64 headerEnd = 0;
        std::vector<Int64> bounds;
        ASSERT_TRUE(GIFFrameLayout(&layoutStream, headerEnd, bounds));
        ASSERT_EQ(Integer(bounds.size()), last + 2);

        int cuts = 0, failed = 0, wrong = 0;
        std::string firstFault;
        const std::string cutFile = reftools::TempPath("cut.gif");
        for (size_t size = size_t(bounds[size_t(last)]); size < bytes.size(); ++size) {
            reftools::WriteFile(cutFile, std::vector<Byte>(bytes.begin(), bytes.begin() + long(size)));
            TReadFrame cut;
            ReadFrame(cutFile, last, cut);
            TGIFAnimation animation(cutFile);
            TComposed ours;
            for (Integer i = 0; i < last; ++i) {
                Compose(animation, i, ours);
                ASSERT_TRUE(ours.Ok) << size;
                std::string where;
                ASSERT_EQ(giftest::CoalescedDifferences(theirs.Frames[size_t(i)], &ours.Picture, clear, where), 0)
                    << size << " frame " << i << " " << where;
            }
            TComposed lastPicture;
            Compose(animation, last, lastPicture);
            ++cuts;
            std::string fault;
            const bool shown = lastPicture.Ok || (cut.Cut && lastPicture.Aborted && lastPicture.Picture.GetWidth() > 0);
            if (shown != cut.Ok)
                fault = shown ? "shown where the codec reads nothing" : "not shown";
            else if (shown && lastPicture.Ok == cut.Cut)
                fault = cut.Cut ? "not said to be cut short" : "said to be cut short";
            else if (shown)
                fault = CutFrameDifference(lastPicture.Picture, theirs.Frames[size_t(last)], wholeLast, cut, clear);
            if (fault.empty()) continue;
            (shown ? wrong : failed) += 1;
            if (firstFault.empty()) firstFault = "cut at " + std::to_string(size) + ": " + fault;
        }
        std::remove(cutFile.c_str());
        EXPECT_GT(cuts, 20);
        EXPECT_EQ(failed, 0) << firstFault;
        EXPECT_EQ(wrong, 0) << firstFault;
    }
    std::remove(madeFile.c_str());
}

// A single picture cut anywhere in its data shows the rows the file holds, as the codec reads them
// alone (an interlaced one its passes so far), the rest in the screen's background, and both say
// the file is cut short.
TEST_F(GifCompositorTest, ASinglePictureCutInsideItsDataIsWhatTheCodecReads) {
    std::vector<TRGB> palette;
    for (int i = 0; i < 256; ++i) palette.push_back({Byte(i), Byte(255 - i), Byte(i * 7 % 256)});
    TGifBuilder made("GIF89a", 40, 24, 8, palette);
    made.Image(0, 0, 40, 24, Noise(40 * 24, 64, 4), 8).Trailer();
    const std::string madeFile = WriteGif("noise_one.gif", made);
    for (const std::string& file :
         {madeFile, oracle::FixturePath("im_interlaced.gif"), oracle::FixturePath("gb_depth8.gif")}) {
        SCOPED_TRACE(file);
        const std::vector<Byte> bytes = reftools::ReadFile(file);
        TFileStream layoutStream(file, fmOpenRead);
        Int64 headerEnd = 0;
        std::vector<Int64> bounds;
        ASSERT_TRUE(GIFFrameLayout(&layoutStream, headerEnd, bounds));
        int cuts = 0, faults = 0;
        std::string firstFault;
        const std::string cutFile = reftools::TempPath("cut_one.gif");
        for (size_t size = size_t(bounds[0]); size < bytes.size(); ++size) {
            reftools::WriteFile(cutFile, std::vector<Byte>(bytes.begin(), bytes.begin() + long(size)));
            TBitmap alone;
            TIOParamsVals params;
            TCompositorRun run;
            Integer frames = 0;
            GIFDecodeFile(cutFile, &alone, frames, params, run.Progress);
            const bool read = frames > 0 && alone.GetWidth() > 0;
            TGIFAnimation animation(cutFile);
            TComposed ours;
            Compose(animation, 0, ours);
            ++cuts;
            std::string fault;
            const bool shown = ours.Picture.GetWidth() > 0;
            if (shown != read)
                fault = shown ? "shown where the codec reads nothing" : "not shown";
            else if (ours.Ok == run.Aborting)
                fault = "cut short said otherwise";
            else if (read && oracle::FromBitmap(&ours.Picture) != oracle::FromBitmap(&alone))
                fault = "other pixels";
            if (fault.empty()) continue;
            ++faults;
            if (firstFault.empty()) firstFault = "cut at " + std::to_string(size) + ": " + fault;
        }
        std::remove(cutFile.c_str());
        EXPECT_GT(cuts, 10);
        EXPECT_EQ(faults, 0) << firstFault;
    }
    std::remove(madeFile.c_str());
}

// What a viewer shows where a picture is transparent or its file holds no data: its own screen
// colour, a frame of one picture as much as an animation; the pixels a cut frame's data does not
// reach leave what lies beneath (the frame before, or the screen), never black, and the picture
// fails saying the file is cut short.
TEST_F(GifCompositorTest, TransparentAndMissingPixelsShowWhatLiesBeneath) {
    const TImgRGB screen = ImgRGB(255, 255, 0);
    auto compose = [&](const TGifBuilder& Gif, Integer Index, TComposed& Out, std::string& Why) {
        const std::string file = WriteGif("beneath.gif", Gif);
        TGIFAnimation animation(file);
        animation.SetScreenColour(screen);
        bool aborting = false;
        TProgressRec progress;
        progress.Aborting = &aborting;
        progress.Failure = &Why;
        for (Integer i = 0; i <= Index; ++i) Out.Ok = animation.Compose(i, &Out.Picture, Out.Params, progress);
        Out.Aborted = aborting;
        std::remove(file.c_str());
    };
    // One frame, transparent on its right half.
    std::vector<Byte> half(8 * 2);
    for (size_t i = 0; i < half.size(); ++i) half[i] = (i % 8) < 4 ? kRed : kBlue;
    TGifBuilder one("GIF89a", 8, 2, 3, kColours, kBlack);
    one.Control(Packed(1, true), 0, kBlue).Image(0, 0, 8, 2, half, 3).Trailer();
    TComposed shown;
    std::string why;
    compose(one, 0, shown, why);
    EXPECT_TRUE(shown.Ok);
    EXPECT_EQ(Row(shown.Picture, 0), "rrrryyyy");

    // Green over red, the green frame's data cut after its first sub-block's length and a few
    // bytes; and a single green frame cut so.
    const std::vector<Byte> red(32 * 32, kRed), green(32 * 32, kGreen);
    for (const bool animated : {true, false}) {
        SCOPED_TRACE(animated ? "animation" : "one frame");
        TGifBuilder gif("GIF89a", 32, 32, 3, kColours, kBlack);
        if (animated) gif.Control(Packed(1), 5, 0).Image(0, 0, 32, 32, red, 3);
        gif.Control(Packed(1), 5, 0);
        const size_t data = gif.Bytes.size() + 10;
        gif.Image(0, 0, 32, 32, green, 3);
        gif.Bytes.resize(data + 1 + 1 + 6);
        TComposed cut;
        why.clear();
        compose(gif, animated ? 1 : 0, cut, why);
        EXPECT_FALSE(cut.Ok);
        EXPECT_TRUE(cut.Aborted);
        EXPECT_EQ(why, "The file ends before the picture does.");
        ASSERT_EQ(cut.Picture.GetWidth(), 32);
        EXPECT_EQ(Row(cut.Picture, 0).substr(0, 4), "gggg");
        EXPECT_EQ(Row(cut.Picture, 31), std::string(32, animated ? 'r' : 'y'));
    }

    // A file cut before its first picture is refused with the reason.
    TGifBuilder early("GIF89a", 8, 2, 3, kColours, kBlack);
    early.Control(Packed(1), 5, 0);
    TComposed none;
    why.clear();
    compose(early, 0, none, why);
    EXPECT_FALSE(none.Ok);
    EXPECT_EQ(why, "The file ends before the picture does.");
}

// A view shows a transparent GIF over its own background colour (the main window's animation);
// no save afterwards takes that colour for a transparent one: neither the GIF itself saved as
// shown nor the pictures loaded after it or after the GIF read alone. ImageMagick and Pillow read
// every saved GIF opaque, with the pixels saved.
TEST_F(GifCompositorTest, AGIFSavedAfterATransparentGIFWasViewedIsOpaqueAndRight) {
    if (!oracle::HaveTool("convert") || oracle::PillowPython().empty()) GTEST_SKIP() << "needs ImageMagick and Pillow";
    // Red, blue and transparent (its entry white) pixels, shown over a white background.
    const std::vector<Byte> indexes = {kRed, kWhite, kBlue,  kWhite, kBlue,  kWhite,
                                       kRed, kWhite, kWhite, kRed,   kWhite, kBlue};
    const std::string viewed = WriteGif("viewed_transparent.gif", TGifBuilder("GIF89a", 4, 3, 3, kColours)
                                                                      .Control(Packed(1, true), 0, kWhite)
                                                                      .Image(0, 0, 4, 3, indexes, 3)
                                                                      .Trailer());
    const Bmp white = Make24(6, 4, [](Integer, Integer) { return ImgRGB(255, 255, 255); });
    const Bmp squares = Make24(
        8, 6, [](Integer x, Integer y) { return (x / 2 + y / 2) % 2 ? ImgRGB(255, 255, 255) : ImgRGB(0, 0, 0); });
    const Bmp sixteen = Make24(16, 3, [](Integer x, Integer y) {
        return x == 0 && y == 1 ? ImgRGB(255, 255, 255) : ImgRGB(Byte(x * 17), Byte(255 - x * 17), Byte(y * 100));
    });
    struct TPicture {
        const char* Name;
        TBitmap* Bitmap;
    };
    const TPicture pictures[] = {{"white", white.get()}, {"squares", squares.get()}, {"sixteen", sixteen.get()}};

    TBitmap shown;
    TImagoIO* io = new TImagoIO(nullptr);
    io->SetAttachedBitmap(&shown);
    TGIFAnimation animation(viewed);
    animation.SetScreenColour(ImgRGB(255, 255, 255));
    // Saved as read back: opaque, and the pixels Expected holds.
    auto savedRight = [&](const std::string& Name, const oracle::TImage& Expected) {
        SCOPED_TRACE(Name);
        const std::string path = reftools::TempPath(Name + ".gif");
        io->SaveToFile(path);
        ASSERT_FALSE(io->GetAborting());
        EXPECT_EQ(testtools::RunTool("convert '" + path + "' -alpha extract -format '%[fx:minima]' info:").Output, "1")
            << "transparent pixels";
        oracle::TImage magick, pillow;
        ASSERT_TRUE(oracle::Magick(path, magick));
        ASSERT_TRUE(oracle::Pillow(path, pillow));
        EXPECT_EQ(magick, Expected);
        EXPECT_EQ(pillow, Expected);
        std::remove(path.c_str());
    };

    ASSERT_EQ(io->LoadFromGIFAnimation(animation, 0), 1);
    ASSERT_FALSE(io->GetAborting());
    EXPECT_EQ(Row(shown, 0), "rwbw");
    EXPECT_FALSE(io->GetParams()->GIFTransparent);  // the save options' "Transparent" unticked
    savedRight("viewed", oracle::FromBitmap(&shown));
    for (const TPicture& p : pictures) {
        const std::string bmp = reftools::TempPath(std::string(p.Name) + ".bmp");
        TImagoIO* writer = new TImagoIO(nullptr);
        writer->SetAttachedBitmap(p.Bitmap);
        writer->SaveToFile(bmp);
        writer->Free();
        // The GIF read alone says where it is transparent.
        io->LoadFromFile(viewed);
        ASSERT_TRUE(io->GetParams()->GIFTransparent);
        io->LoadFromFile(bmp);
        ASSERT_FALSE(io->GetAborting()) << p.Name;
        EXPECT_FALSE(io->GetParams()->GIFTransparent) << p.Name;
        savedRight(p.Name, oracle::FromBitmap(p.Bitmap));
        std::remove(bmp.c_str());
    }
    io->Free();
}
