/*
 * Tests the multi-image reader and writer attached to a multi-image view. Each test fills the view
 * with generated pattern images, saves them as GIF, TIFF or AVI into a per-process temporary
 * folder, clears the view and loads the file back. It then checks the images, their delays, the
 * per-frame parameter objects and the aborting flag. The fixture builds a form that owns both the
 * view and the IO and removes the folder on teardown. TCodecSwap swaps codec-table entries to
 * inject failing frames, the AVI fixture answers the save-options dialog through a scripted dialog
 * service, and tests that need external command-line tools skip when those are absent.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/dialog_service.h"
#include "framework/exceptions.h"
#include "framework/forms.h"
#include "framework/std_controls.h"
#include "framework/testing/ui_test.h"
#include "imaging/controls/imago_mio.h"
#include "imaging/controls/imago_mview.h"
#include "imaging/formats/avi_save_options.h"
#include "imaging/formats/codec_table.h"
#include "imaging/formats/imago_io.h"
#include "imaging/formats/lzw_coders.h"
#include "imaging/formats/tests/avi_test_support.h"
#include "imaging/formats/tests/oracle.h"
#include "imaging/tests/image_fixture.h"

namespace fs = std::filesystem;

namespace {

// Pixel (x, y) of the test pattern of image k.
TImgRGB Pattern(Integer k, Integer x, Integer y) {
    // Red depends only on k, so images can be told apart by red alone: image 0 has red 20, image 2
    // has 100 and image 4 has 180. Green and blue follow x and y; for example x = 3 gives green
    // 24.
    return ImgRGB(Byte(40 * k + 20), Byte(x * 8), Byte(y * 8));
}

// Reads the file as raw bytes. A file that cannot be opened yields an empty string, because the
// stream buffer reports end of input at once.
std::string ReadAll(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Puts a function into an entry of the codec table for the test's lifetime.
template <class F>
class TCodecSwap {
public:
    // Copies the current entry before overwriting it so the destructor can restore it. Entry is
    // held by reference, so it must outlive this object, and swaps in one scope are undone in
    // reverse order of declaration.
    TCodecSwap(F& Entry, F Replacement) : FEntry(Entry), FOld(Entry) { Entry = Replacement; }
    ~TCodecSwap() { FEntry = FOld; }

private:
    F& FEntry;
    F FOld;
};

class ImagoMIOTest : public ::testing::Test {
protected:
    // The IO is attached only after the view exists, so it can keep one parameter object per image
    // from the first image on.
    void SetUp() override {
        uitest::Start();
        InstallLZWCoders();
        Form = new TForm(nullptr);
        View = new TImagoMView(Form);
        View->SetParent(Form);
        IO = new TImagoMIO(Form);
        IO->SetAttachedMView(View);
        // The process id in the folder name keeps test processes running at the same time from
        // sharing files.
        Dir = fs::temp_directory_path() / ("lumora_mio_" + std::to_string(getpid()));
        fs::create_directories(Dir);
    }
    void TearDown() override {
        // Freeing the form also frees the view and the IO, since the form owns both.
        Form->Free();
        fs::remove_all(Dir);
    }

    // Appends n images of w x h showing the patterns first, first + 1, ...
    void Add(Integer n, Integer w = 16, Integer h = 12, Integer first = 0) {
        // Image k shows Pattern(k, ...), so Add(2, 16, 12, 5) appends two images showing patterns
        // 5 and 6.
        for (Integer k = first; k < first + n; ++k) {
            Bmp b = Make24(w, h, [k](Integer x, Integer y) { return Pattern(k, x, y); });
            View->SetImage(View->AppendImage(), b.get());
        }
    }
    // Whether image i of the view shows the pattern of image k.
    bool Shows(Integer i, Integer k) {
        // The expected bitmap is made at the image's own size, so a frame loaded at another size
        // is still compared pixel for pixel. Every GetImageBitmap is paired with
        // ReleaseImageBitmap.
        TBitmap* b = View->GetImageBitmap(i);
        Bmp want = Make24(b->GetWidth(), b->GetHeight(), [k](Integer x, Integer y) { return Pattern(k, x, y); });
        const bool same = SameRGBPixels(b, want.get());
        View->ReleaseImageBitmap(i);
        return same;
    }
    std::string File(const char* name) const { return (Dir / name).string(); }

    TForm* Form = nullptr;
    TImagoMView* View = nullptr;
    TImagoMIO* IO = nullptr;
    fs::path Dir;
};

TEST_F(ImagoMIOTest, KeepsOneRenumberedParameterObjectPerImage) {
    Add(3);
    ASSERT_EQ(IO->GetFrameParamsCount(), 3);
    IO->GetFrameParams(2)->JPEGQuality = 77;
    View->InsertImage(2);  // copies the options of the image it pushes back
    // The inserted image at index 2 carries the quality 77 set on the image that it pushed to
    // index 3.
    EXPECT_EQ(IO->GetFrameParams(2)->JPEGQuality, 77);
    // The view holds four images here; deleting index 1 twice leaves the first image and the one
    // pushed back, which are renumbered to 0 and 1.
    View->DeleteImage(1);
    View->DeleteImage(1);
    ASSERT_EQ(IO->GetFrameParamsCount(), 2);
    for (Integer i = 0; i < 2; ++i) {
        EXPECT_EQ(IO->GetFrameParams(i)->GIFImageIndex, i);
        EXPECT_EQ(IO->GetFrameParams(i)->TIFFImageIndex, i);
    }
    // Asking past the last image gives null rather than raising.
    EXPECT_EQ(IO->GetFrameParams(2), nullptr);
    View->Clear();
    EXPECT_EQ(IO->GetFrameParamsCount(), 0);
    // A view that already holds images when attached gets one object each.
    Add(2);
    // This IO has no owner, so it is a stack object destroyed at the end of the test.
    TImagoMIO other(nullptr);
    other.SetAttachedMView(View);
    EXPECT_EQ(other.GetFrameParamsCount(), 2);
}

TEST_F(ImagoMIOTest, GIFFramesRoundTripWithTheirDelays) {
    Add(3);
    // GIF delays are set on the frame parameters before saving.
    const Integer delays[] = {0, 50, 0};
    for (Integer i = 0; i < 3; ++i) IO->GetFrameParams(i)->GIFDelayTime = delays[i];
    std::vector<Integer> percents;
    IO->OnProgress = [&](TObject* Sender, Integer Percent) {
        EXPECT_EQ(Sender, IO);
        percents.push_back(Percent);
    };
    IO->SaveToFile(File("anim.gif"));
    ASSERT_FALSE(IO->GetAborting());
    // Progress is reported before each frame as index * 100 / count, which gives 0, 33 and 66 for
    // three frames; 100 is never reported.
    EXPECT_EQ(percents, (std::vector<Integer>{0, 33, 66}));

    View->Clear();
    percents.clear();
    IO->LoadFromFile(File("anim.gif"));
    ASSERT_FALSE(IO->GetAborting());
    ASSERT_EQ(View->ImageCount(), 3);
    // The test expects the first frame's delay of 0 to load as 10 ms, the 50 to load as 500 ms,
    // and the third frame's 0 to repeat the 500 before it.
    const Integer expected[] = {10, 500, 500};
    for (Integer i = 0; i < 3; ++i) {
        EXPECT_EQ(View->GetImageDelay(i), expected[i]) << i;
        EXPECT_EQ(IO->GetFrameParams(i)->FileType, ioGIF);
        EXPECT_EQ(IO->GetFrameParams(i)->GIFImageIndex, i);
        // GIF frames record no file name, unlike AVI frames, which keep theirs.
        EXPECT_TRUE(IO->GetFrameParams(i)->FileName.empty());
        EXPECT_TRUE(Shows(i, i)) << i;
    }
    EXPECT_EQ(percents, (std::vector<Integer>{0, 33, 66}));
}

TEST_F(ImagoMIOTest, TIFFPagesRoundTripAt100Milliseconds) {
    Add(4);
    IO->SaveToFile(File("pages.tiff"));
    ASSERT_FALSE(IO->GetAborting());
    View->Clear();
    IO->LoadFromFile(File("pages.tiff"));
    ASSERT_FALSE(IO->GetAborting());
    ASSERT_EQ(View->ImageCount(), 4);
    for (Integer i = 0; i < 4; ++i) {
        // TIFF pages carry no delay and load at 100 ms each.
        EXPECT_EQ(View->GetImageDelay(i), 100);
        EXPECT_EQ(IO->GetFrameParams(i)->FileType, ioTIFF);
        EXPECT_EQ(IO->GetFrameParams(i)->TIFFImageIndex, i);
        EXPECT_TRUE(Shows(i, i)) << i;
    }
}

// A page in a compression the reader refuses (JPEG, made by tiffcp) is still counted; loading
// the pages stops there with the load error, as for any page that fails, keeping those before it.
TEST_F(ImagoMIOTest, ARefusedTIFFPageIsCountedAndEndsTheLoading) {
    if (!oracle::HaveTool("tiffcp")) GTEST_SKIP() << "libtiff-tools are not installed";
    Add(1);
    IO->SaveToFile(File("one.tif"));
    ASSERT_FALSE(IO->GetAborting());
    const std::string one = File("one.tif"), jpeg = File("jpeg.tif"), pages = File("mixed.tif");
    // Makes a JPEG-compressed copy with 16 rows per strip, then joins plain, JPEG and plain pages
    // into a three-page file. std::system returns 0 only when both commands succeed.
    ASSERT_EQ(std::system(("tiffcp -r 16 -c jpeg '" + one + "' '" + jpeg + "' && tiffcp '" + one + "' '" + jpeg +
                           "' '" + one + "' '" + pages + "'")
                              .c_str()),
              0);
    TImagoIO* counter = new TImagoIO(nullptr);
    // Counting pages does not decode them, so the refused JPEG page is still counted.
    EXPECT_EQ(counter->TIFFPageCount(pages), 3);
    counter->Free();
    View->Clear();
    IO->LoadFromFile(pages);
    // Loading stops at the second page with the flag set. Only the first page stays, even though
    // the third page is readable.
    EXPECT_TRUE(IO->GetAborting());
    ASSERT_EQ(View->ImageCount(), 1);
    EXPECT_TRUE(Shows(0, 0));
}

// The files we write read back frame by frame in ImageMagick (scripts/packages/formats-gif.txt)
// as we read them.
TEST_F(ImagoMIOTest, SavedFilesReadFrameByFrameInImageMagick) {
    if (!oracle::HaveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    for (const char* name : {"magick.gif", "magick.tif"}) {
        View->Clear();
        Add(3);
        IO->SaveToFile(File(name));
        View->Clear();
        IO->LoadFromFile(File(name));
        ASSERT_EQ(View->ImageCount(), 3) << name;
        for (Integer k = 0; k < 3; ++k) {
            oracle::TImage theirs;
            // Reads frame k with the external convert tool and compares its pixels with the loaded
            // image.
            ASSERT_TRUE(oracle::Magick(File(name), theirs, int(k))) << name << k;
            EXPECT_EQ(oracle::FromBitmap(View->GetImageBitmap(k)), theirs) << name << k;
            View->ReleaseImageBitmap(k);
        }
    }
}

TEST_F(ImagoMIOTest, LoadsFromTheSelectedImageOnPushingTheRestBack) {
    // These two images show patterns 5 and 6, so after the load they can be told apart from the
    // view's own images.
    Add(2, 16, 12, 5);
    IO->SaveToFile(File("two.tif"));
    View->Clear();
    Add(5);
    // The selection decides where the loaded frames are inserted.
    View->SetSelectedImage(3);
    IO->LoadFromFile(File("two.tif"));
    ASSERT_FALSE(IO->GetAborting());
    ASSERT_EQ(View->ImageCount(), 7);
    // The two frames land at indexes 3 and 4, and the images that were at 3 and 4 move to 5 and 6.
    const Integer shows[] = {0, 1, 2, 5, 6, 3, 4};
    for (Integer i = 0; i < 7; ++i) EXPECT_TRUE(Shows(i, shows[i])) << i;
    ASSERT_EQ(IO->GetFrameParamsCount(), 7);
    EXPECT_EQ(IO->GetFrameParams(4)->FileType, ioTIFF);
    // The image that moved from index 4 to index 6 has its parameters renumbered to 6.
    EXPECT_EQ(IO->GetFrameParams(6)->GIFImageIndex, 6);
}

TEST_F(ImagoMIOTest, OtherExtensionsDoNothingButClearTheFlag) {
    Add(2);
    // Files with no GIF, TIFF or AVI extension write nothing, load nothing and only clear the
    // flag; the two images stay.
    for (const char* name : {"x.bmp", "x.png", "x"}) {
        IO->SetAborting(true);
        IO->SaveToFile(File(name));
        EXPECT_FALSE(IO->GetAborting());
        EXPECT_FALSE(fs::exists(File(name)));
        IO->SetAborting(true);
        IO->LoadFromFile(File(name));
        EXPECT_FALSE(IO->GetAborting());
    }
    EXPECT_EQ(View->ImageCount(), 2);
}

// A frame that fails to write stops the save with the flag set, and the file keeps what it held.
TEST_F(ImagoMIOTest, AFailingFrameStopsTheSaveAndKeepsTheOldFile) {
    // Both wrappers fail the third frame (index 2): they set the flag through the progress
    // record's pointer when it is present and return 0. Every other frame goes to the real codec.
    auto failGIF = [](TStream* s, TBitmap* b, TIOParamsVals& p, TProgressRec& r) -> Integer {
        if (p.GIFImageIndex == 2) {
            if (r.Aborting) *r.Aborting = true;
            return 0;
        }
        return GIFInsertFrame(s, b, p, r);
    };
    auto failTIFF = [](TStream* s, bool Append, TBitmap* b, TIOParamsVals& p, TProgressRec& r) -> Integer {
        if (p.TIFFImageIndex == 2) {
            if (r.Aborting) *r.Aborting = true;
            return 0;
        }
        return TIFFEncodeStream(s, Append, b, p, r);
    };
    // The unary plus turns each captureless lambda into a plain function pointer, so that F is
    // deduced as the codec table's pointer type.
    TCodecSwap gif(ImgCodecs().GIFInsertFrame, +failGIF);
    TCodecSwap tiff(ImgCodecs().TIFFEncodeStream, +failTIFF);
    Add(4);
    for (const char* name : {"old.gif", "old.tif"}) {
        { std::ofstream(File(name)) << "old content"; }
        IO->SaveToFile(File(name));
        EXPECT_TRUE(IO->GetAborting()) << name;
        // After the failed save the file still holds its earlier bytes.
        EXPECT_EQ(ReadAll(File(name)), "old content") << name;
    }
}

// A frame that fails to read ends the loading: the image being loaded goes, the flag stays set.
TEST_F(ImagoMIOTest, AFailingFrameEndsTheLoading) {
    Add(4);
    IO->SaveToFile(File("four.tif"));
    View->Clear();
    // The third page is decoded normally before the flag is raised, so the test checks that a
    // decoded page is still dropped.
    auto failThird = [](TBitmap* b, TStream* s, Int64 directory, TIOParamsVals& p, TProgressRec& r) {
        TIFFDecodePage(b, s, directory, p, r);
        if (p.TIFFImageIndex == 2) *r.Aborting = true;
    };
    TCodecSwap swap(ImgCodecs().TIFFDecodePage, +failThird);
    IO->LoadFromFile(File("four.tif"));
    EXPECT_TRUE(IO->GetAborting());
    // Pages 0 and 1 remain; the image created for page 2 and its parameter object are both
    // removed.
    EXPECT_EQ(View->ImageCount(), 2);
    EXPECT_EQ(IO->GetFrameParamsCount(), 2);
}

TEST_F(ImagoMIOTest, DataOfAnotherKindLoadsNothingAndSetsTheFlag) {
    Add(1);
    for (const char* name : {"text.gif", "text.tif"}) {
        { std::ofstream(File(name)) << "not an image at all"; }
        // Text under an image extension adds nothing, and the one existing image and its
        // parameters are left untouched.
        IO->LoadFromFile(File(name));
        EXPECT_TRUE(IO->GetAborting()) << name;
        EXPECT_EQ(View->ImageCount(), 1) << name;
        EXPECT_EQ(IO->GetFrameParamsCount(), 1) << name;
    }
}

TEST_F(ImagoMIOTest, ShowPreviewsAnswersFalse) {
    Add(1);
    // The test expects false for frame 0 and page value 16.
    EXPECT_FALSE(IO->ShowPreviews(0, 16));
}

// ---- AVI -------------------------------------------------------------------------------------

class ImagoMIOAviTest : public ImagoMIOTest {
protected:
    // The scripted service is installed after the base set-up and removed before the base
    // teardown, so its queued answers cannot reach later tests.
    void SetUp() override {
        ImagoMIOTest::SetUp();
        SetDialogService(&Dialogs);
    }
    void TearDown() override {
        SetDialogService(nullptr);
        ImagoMIOTest::TearDown();
    }
    void Write(const std::string& name, const avitest::TBytes& bytes) {
        std::ofstream(File(name.c_str()), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Saves the view as name, answering the options dialog with the given compressor.
    void SaveAVI(const char* name, bool motionJPEG = false) {
        // Queues an OK answer whose callback selects compression item 1 for motion JPEG and item 0
        // otherwise before the dialog closes.
        Dialogs.AnswerForm(mrOk, [motionJPEG](TCustomForm* f) {
            static_cast<TAviSaveOptionsDialog*>(f)->CompressionGroup->SetItemIndex(motionJPEG ? 1 : 0);
        });
        IO->SaveToFile(File(name));
    }
    TScriptedDialogs Dialogs;
};

TEST_F(ImagoMIOAviTest, LoadsFramesAtTheStreamRate) {
    avitest::TAvi avi;
    // A 4 x 2 frame format at 8 bits per pixel with a two-entry palette: index 0 is red and index
    // 1 is blue.
    avi.Format = avitest::BitmapInfo(4, 2, 8, BI_RGB, {ImgRGB(255, 0, 0), ImgRGB(0, 0, 255)});
    // Each frame is 8 bytes, one palette index per pixel. The three frames are all index 0, all
    // index 1, then all index 0.
    avi.Frames = {avitest::TBytes(8, 0), avitest::TBytes(8, 1), avitest::TBytes(8, 0)};
    Write("clip.avi", avitest::Build(avi));
    Add(1);
    IO->LoadFromFile(File("clip.avi"));
    ASSERT_FALSE(IO->GetAborting());
    // Three frames plus the one image that was already there.
    ASSERT_EQ(View->ImageCount(), 4);
    for (Integer i = 0; i < 3; ++i) {
        EXPECT_EQ(View->GetImageDelay(i), 125);
        const TIOParamsVals* p = IO->GetFrameParams(i);
        // The frame delay is also stored in GIFDelayTime. The 8-bit paletted format reads as 8
        // bits per sample with one sample per pixel.
        EXPECT_EQ(p->GIFDelayTime, 125);
        EXPECT_EQ(p->BitsPerSample, 8);
        EXPECT_EQ(p->SamplesPerPixel, 1);
        EXPECT_EQ(p->Width, 4);
        EXPECT_EQ(p->Height, 2);
        EXPECT_EQ(p->FileName, File("clip.avi"));
        EXPECT_EQ(p->FileType, ioUnknown);
        EXPECT_EQ(p->GIFImageIndex, i);
    }
    TBitmap* second = View->GetImageBitmap(1);
    // Pixel (3, 1) of the second frame has palette index 1, so it is blue.
    EXPECT_EQ(Px(second, 3, 1), ImgRGB(0, 0, 255));
    View->ReleaseImageBitmap(1);
    // The frames are inserted before the image that was already in the view.
    EXPECT_TRUE(Shows(3, 0)) << "the image that was there comes after the frames";
}

TEST_F(ImagoMIOAviTest, FilesThatCannotBeReadSetTheFlag) {
    avitest::TAvi avi;
    // A four-character code the reader cannot decode.
    avi.Format = avitest::BitmapInfo(4, 2, 24, AviFourCC("XVID"));
    avi.Frames = {avitest::TBytes(24, 0)};
    Write("xvid.avi", avitest::Build(avi));
    Write("text.avi", {'h', 'e', 'l', 'l', 'o'});
    // Each name, whether an undecodable codec, plain text or a missing file, sets the flag and
    // leaves the empty view empty.
    for (const char* name : {"xvid.avi", "text.avi", "missing.avi"}) {
        IO->LoadFromFile(File(name));
        EXPECT_TRUE(IO->GetAborting()) << name;
        EXPECT_EQ(View->ImageCount(), 0) << name;
    }
}

// Every frame has the first image's size and format and the frame rate is the first image's
// delay; an image of another size is fitted into the video (scaled with its sides in proportion,
// centred on black), never replaced by another frame.
TEST_F(ImagoMIOAviTest, SavesEveryFrameInTheFirstImagesSizeAndFormat) {
    // The first two images, 20 x 10, fix the video's frame size.
    Add(2, 20, 10, 0);
    Add(1, 10, 10, 2);  // fits as it is, with black at the sides
    Add(1, 20, 40, 3);  // halved, with black at the sides
    Add(1, 40, 10, 4);  // halved, with black above and below
    // A 1-bit image whose even columns are set.
    Bmp mono = Make1(20, 10, [](Integer x, Integer) { return x % 2 == 0; });
    View->SetImage(View->AppendImage(), mono.get());
    // The first image's delay becomes the video's frame rate.
    View->SetImageDelay(0, 125);
    SaveAVI("out.avi");
    ASSERT_FALSE(IO->GetAborting());
    View->Clear();
    IO->LoadFromFile(File("out.avi"));
    ASSERT_FALSE(IO->GetAborting());
    ASSERT_EQ(View->ImageCount(), 6);
    EXPECT_EQ(View->GetImageDelay(0), 125);
    EXPECT_TRUE(Shows(0, 0));
    EXPECT_TRUE(Shows(1, 1));
    // Each fitted frame: inside the box the image's own pixels (its red is the pattern's, the same
    // all over, within the resampling's rounding, far from any other image's; a 10 x 10 image is
    // unscaled), black around it.
    struct Fitted {
        Integer Frame, Left, Top, Width, Height;
    } fitted[] = {{2, 5, 0, 10, 10}, {3, 7, 0, 5, 10}, {4, 0, 2, 20, 5}};
    for (const Fitted& f : fitted) {
        SCOPED_TRACE(f.Frame);
        TBitmap* frame = View->GetImageBitmap(f.Frame);
        ASSERT_EQ(frame->GetWidth(), 20);
        ASSERT_EQ(frame->GetHeight(), 10);
        for (Integer y = 0; y < 10; ++y)
            for (Integer x = 0; x < 20; ++x) {
                const bool inside = x >= f.Left && x < f.Left + f.Width && y >= f.Top && y < f.Top + f.Height;
                const TImgRGB p = Px(frame, x, y);
                if (!inside)
                    EXPECT_EQ(p, ImgRGB(0, 0, 0)) << x << "," << y;
                else if (f.Frame == 2)
                    EXPECT_EQ(p, Pattern(2, x - f.Left, y)) << x << "," << y;
                else
                    EXPECT_NEAR(p.r, 40 * f.Frame + 20, 4) << x << "," << y;
            }
        View->ReleaseImageBitmap(f.Frame);
    }
    TBitmap* last = View->GetImageBitmap(5);
    EXPECT_EQ(last->GetPixelFormat(), pf24bit);
    // The 1-bit image comes back as 24-bit: the set column 0 is white and the clear column 1 is
    // black.
    EXPECT_EQ(Px(last, 0, 0), ImgRGB(255, 255, 255));
    EXPECT_EQ(Px(last, 1, 0), ImgRGB(0, 0, 0));
    View->ReleaseImageBitmap(5);
    EXPECT_EQ(IO->GetFrameParams(5)->BitsPerSample, 8);
    EXPECT_EQ(IO->GetFrameParams(5)->SamplesPerPixel, 3);
}

TEST_F(ImagoMIOAviTest, SavesMotionJPEGWhenChosen) {
    Add(2, 16, 16);
    SaveAVI("mjpeg.avi", true);
    ASSERT_FALSE(IO->GetAborting());
    // The motion JPEG four-character code appears somewhere in the written bytes.
    EXPECT_NE(ReadAll(File("mjpeg.avi")).find("MJPG"), std::string::npos);
    View->Clear();
    IO->LoadFromFile(File("mjpeg.avi"));
    EXPECT_FALSE(IO->GetAborting());
    EXPECT_EQ(View->ImageCount(), 2);
    // Only the save asks the dialog; loading the file asks nothing.
    EXPECT_EQ(Dialogs.Requests().size(), 1u);
}

// Cancel writes nothing: a new file stays empty, an existing one as it was, the flag clear.
TEST_F(ImagoMIOAviTest, CancelWritesNothing) {
    Add(2);
    { std::ofstream(File("old.avi")) << "old content"; }
    for (const char* name : {"new.avi", "old.avi"}) {
        // Each save gets its own queued Cancel answer.
        Dialogs.AnswerForm(mrCancel);
        IO->SaveToFile(File(name));
        EXPECT_FALSE(IO->GetAborting());
    }
    // The new file is empty and the existing file keeps its bytes.
    EXPECT_EQ(ReadAll(File("new.avi")), "");
    EXPECT_EQ(ReadAll(File("old.avi")), "old content");
}

TEST_F(ImagoMIOAviTest, AFileThatCannotBeCreatedRaises) {
    Add(1);
    // A file that cannot be created raises EInvalidGraphic instead of only setting the flag.
    EXPECT_THROW(IO->SaveToFile(File("no such folder/x.avi")), EInvalidGraphic);
}

}  // namespace
