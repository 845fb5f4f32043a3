// The viewer: its rules without a window (zoom steps, default zoom codes, the zoom label, the
// file label per kind), then the main window showing images and text, zooming, the custom zoom
// form, full screen and hide-all, the mouse wheel and the key map.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/tests/program_test.h"
#include "app/viewer_rules.h"
#include "catalogue/file_list.h"
#include "catalogue/temp_db.h"
#include "components/mm_display.h"
#include "components/shell_tree.h"
#include "components/toolbar_button.h"
#include "dbgrid/db_grid.h"
#include "dialogs/zoom.h"
#include "framework/actions.h"
#include "framework/comctrls.h"
#include "framework/graphics.h"
#include "framework/math_utils.h"
#include "framework/media_player.h"
#include "framework/menus.h"
#include "framework/rich_edit.h"
#include "framework/std_controls.h"
#include "framework/testing/other_user.h"
#include "framework/testing/ui_test.h"
#include "framework/tree_view.h"
#include "imaging/formats/imago_io.h"
#include "imaging/formats/lzw_coders.h"
#include "imaging/formats/tests/gif_test_support.h"
#include "imaging/formats/tests/tiff_test_support.h"
#include "imaging/img_view.h"

namespace {

// ---------------------------------------------------------------------------------------------
// The rules

TEST(ViewerRules, ZoomStepsFollowTheirTable) {
    struct Case {
        bool In;
        Integer From;
        std::vector<Integer> Steps;
    } cases[] = {
        {true, 100, {125, 150, 175, 200, 225, 250, 275, 300, 400, 500}},
        {true, 20, {25, 50}},
        {true, 5, {10, 15}},
        {true, 37, {50}},
        {true, 1, {5}},
        {false, 100, {75, 50, 25, 20, 15, 10, 5, 5, 5}},
        {false, 400, {300, 275}},
        {false, 37, {25}},
        {false, 6, {5, 5}},
        {false, 1, {1}},
        {false, 1234, {1200, 1100}},
    };
    for (const Case& c : cases) {
        Integer z = c.From;
        for (Integer expected : c.Steps) {
            const Integer next = ZoomStep(c.In, z);
            EXPECT_EQ(next, expected) << (c.In ? "in" : "out") << " from " << z;
            z = next;
        }
    }
}

TEST(ViewerRules, TheDefaultZoomFollowsTheFitSettingsOfTheKind) {
    struct Case {
        TLMFileTypes Kind;
        bool IStretch, IShrink, VStretch, VShrink;
        Integer Code;
    } cases[] = {
        {lmImage, true, true, false, false, -5},  {lmImage, true, false, true, true, -4},
        {lmImage, false, true, true, true, -3},   {lmImage, false, false, true, true, -1},
        {lmVideo, false, false, true, true, -5},  {lmVideo, true, true, false, true, -3},
        {lmVideo, true, true, true, false, -4},   {lmText, true, true, true, true, -1},
        {lmSound, true, true, true, true, -1},    {lmnone, true, true, true, true, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefaultZoomCode(c.Kind, c.IStretch, c.IShrink, c.VStretch, c.VShrink), c.Code) << int(c.Kind);
    EXPECT_EQ(ZoomLabelText(10000), "Zoom: 10000%");
    EXPECT_EQ(ZoomLabelText(10001), "");
    EXPECT_EQ(ZoomLabelText(20000), "");
}

TEST(ViewerRules, TheFileLabelNamesTheFactsOfEachKind) {
    auto facts = [](TLMFileTypes Kind, const std::string& Name) {
        TFileFacts f;
        f.Kind = Kind;
        f.FullName = Name;
        f.Size = 2048;
        return f;
    };
    TFileFacts image = facts(lmImage, "/p/a.jpg");
    image.Width = 640;
    image.Height = 480;
    image.Bits = 24;
    TFileFacts shortText = facts(lmText, "/p/a.txt");
    shortText.Chars = 1000;
    shortText.Lines = 3;
    TFileFacts longText = shortText;
    longText.Chars = 1001;
    TFileFacts sound = facts(lmSound, "/p/a.wav");
    TFileFacts timedSound = sound;
    timedSound.LengthText = "0:03";
    TFileFacts video = facts(lmVideo, "/p/a.avi");
    video.LengthText = "1:00";
    video.MediaWidth = 320;
    video.MediaHeight = 240;
    TFileFacts office = facts(lmOffice, "/p/a.html");
    TFileFacts other = facts(lmOther, "/p/a.xyz");
    other.InDatabase = true;
    struct Case {
        TFileFacts F;
        const char* Text;
        const char* Hint;
    } cases[] = {
        {image, "  /p/a.jpg  (640x480x24bit, 2 KB)", "/p/a.jpg\n640x480x24bit\n2,048 bytes"},
        {shortText, "  /p/a.txt  (1000 Chars, 2 KB)", "/p/a.txt\n1000 Chars\n2,048 bytes"},
        {longText, "  /p/a.txt  (3 Lines, 2 KB)", "/p/a.txt\n3 Lines\n2,048 bytes"},
        {sound, "  /p/a.wav  (2 KB)", "/p/a.wav\n2,048 bytes"},
        {timedSound, "  /p/a.wav  (0:03, 2 KB)", "/p/a.wav\n0:03\n2,048 bytes"},
        {video, "  /p/a.avi  (320x240, 1:00, 2 KB)", "/p/a.avi\n320x240, 1:00\n2,048 bytes"},
        {office, "  /p/a.html  (.HTML File, 2 KB)", "  /p/a.html  (.HTML File, \n.HTML File\n2,048 bytes"},
        {other, "  /p/a.xyz  (2 KB, DB)", "/p/a.xyz\n2,048 bytes"},
    };
    for (const Case& c : cases) {
        const TFileLabel label = FileLabelFor(c.F);
        EXPECT_EQ(label.Text, c.Text);
        EXPECT_EQ(label.Hint, c.Hint);
    }
}

TEST(ViewerRules, AThumbnailStandsInOnlyForAPictureOfItsProportion) {
    const struct {
        Integer ThumbW, ThumbH, W, H;
        bool Stands;
    } cases[] = {
        {200, 150, 4000, 3000, true},  {200, 149, 4000, 3000, true},  // a pixel the fitting rounded away
        {200, 147, 4000, 3000, false}, {150, 200, 3000, 4000, true},
        {150, 200, 4000, 3000, false},  // turned: the thumbnail of another orientation
        {200, 1, 4000, 10, true},  // a thin picture's thumbnail of one row
        {1, 200, 10, 4000, true},      {200, 50, 4000, 10, false},
        {0, 150, 4000, 3000, false},   {200, 150, 0, 3000, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThumbnailStandsFor(c.ThumbW, c.ThumbH, c.W, c.H), c.Stands)
            << c.ThumbW << "x" << c.ThumbH << " for " << c.W << "x" << c.H;
}

TEST(ViewerRules, TheCustomZoomTrackBarRunsLinearlyThenInStepsOfFive) {
    struct Case {
        Integer Zoom, Track;
    } toTrack[] = {{1, 1}, {100, 100}, {103, 100}, {105, 101}, {600, 200}, {10000, 200}};
    for (const Case& c : toTrack) EXPECT_EQ(TdlgZoom::TrackForZoom(c.Zoom), c.Track) << c.Zoom;
    Case toZoom[] = {{1, 1}, {100, 100}, {105, 101}, {600, 200}};
    for (const Case& c : toZoom) EXPECT_EQ(TdlgZoom::ZoomForTrack(c.Track), c.Zoom) << c.Track;
}

// ---------------------------------------------------------------------------------------------
// The window

// A started program over a folder with a PNG of 20 x 10 red pixels, a JPEG photo, two text files
// of 1000 and 1001 characters and a sound file.
class ViewerTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        folder_ = dir_ + "View/";
        ASSERT_TRUE(ForceDirectories(folder_));
        WriteImage(folder_ + "red.png", 20, 10, clRed);
        WriteImage(folder_ + "photo.jpg", 64, 48, clBlue);
        std::ofstream(folder_ + "short.txt") << std::string(1000, 'a');
        std::ofstream(folder_ + "long.txt") << std::string(499, 'b') << "\n" << std::string(500, 'c');
        std::ofstream(folder_ + "ring.wav") << "RIFF";
        RunOnce();
        StoreFormats("*.jpg;*.png;", "*.txt;", {{"SoundFormat", "*.wav;#3#3#0#"}, {"ImageStretch", "False"},
                                {"ImageShrink", "False"}});
    }

    static void WriteImage(const std::string& Name, Integer W, Integer H, TColor Colour) {
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf24bit);
        bitmap.SetWidth(W);
        bitmap.SetHeight(H);
        bitmap.GetCanvas()->GetBrush()->SetColor(Colour);
        bitmap.GetCanvas()->FillRect(TRect(0, 0, W, H));
        TImagoIO io(nullptr);
        io.SetAttachedBitmap(&bitmap);
        io.SaveToFile(Name);
    }

    void StartIn() { StartListing(folder_); }
    bool Show(const std::string& Name) { return frmMain->LoadFile(folder_ + Name, lhDirect); }

    std::string folder_;
};

TEST_F(ViewerTest, AnImageShowsWithItsFactsAndTextShowsInTheTextView) {
    StartIn();
    ASSERT_TRUE(Show("red.png"));
    EXPECT_FALSE(frmMain->State.LastLoadFailed);
    EXPECT_FALSE(frmMain->State.FileLoading);
    EXPECT_EQ(frmMain->GetCaption(), "Lumora - red.png");
    EXPECT_EQ(frmMain->lblfile->GetCaption(), "  " + folder_ + "red.png  (20x10x24bit, " +
                                                  FileSizeToStr(FileSize(folder_ + "red.png"), 1) + ")");
    EXPECT_EQ(frmMain->lblfile->GetHint(),
              folder_ + "red.png\n20x10x24bit\n" + FileSizeToStr(FileSize(folder_ + "red.png"), 2));
    EXPECT_EQ(frmMain->DisplayMode(), 0);
    EXPECT_TRUE(frmMain->imgimage->GetVisible());
    TBitmap* shown = frmMain->imgimage->GetBitmap();
    ASSERT_EQ(shown->GetWidth(), 20);
    EXPECT_EQ(ColorToRGB(shown->GetCanvas()->GetPixels(5, 5)), ColorToRGB(clRed));
    // Neither fit setting: the default size.
    EXPECT_EQ(frmMain->CurrentZoom, -1);
    EXPECT_EQ(frmMain->imgimage->GetZoom(), 100);
    EXPECT_EQ(frmMain->lblzoom->GetCaption(), "Zoom: 100%");

    ASSERT_TRUE(Show("short.txt"));
    EXPECT_EQ(frmMain->DisplayMode(), 3);
    EXPECT_FALSE(frmMain->imgimage->GetVisible());
    EXPECT_TRUE(frmMain->RTFPanel->GetPlainText());
    EXPECT_EQ(frmMain->lblfile->GetCaption(), "  " + folder_ + "short.txt  (1000 Chars, 1 KB)");
    EXPECT_EQ(frmMain->lblzoom->GetCaption(), "Wrap: On");
    ASSERT_TRUE(Show("long.txt"));
    EXPECT_EQ(frmMain->lblfile->GetCaption(), "  " + folder_ + "long.txt  (2 Lines, 1 KB)");
    frmMain->actWrapText->Execute();
    EXPECT_EQ(frmMain->lblzoom->GetCaption(), "Wrap: Off");
    EXPECT_FALSE(frmMain->RTFPanel->GetWordWrap());

    // A sound the system cannot play shows the load error; the image view is back for the next
    // image.
    Show("ring.wav");
    const std::string said = frmMain->MMPanel->GetPlayer()->GetOpenFailure();
    EXPECT_FALSE(said.empty());
    EXPECT_EQ(frmMain->lblfile->GetCaption().rfind("  Error encountered whilst loading this file.  " + said, 0), 0u)
        << frmMain->lblfile->GetCaption();
    EXPECT_TRUE(frmMain->State.LastLoadFailed);
    EXPECT_EQ(frmMain->lblzoom->GetCaption(), "");
    ASSERT_TRUE(Show("photo.jpg"));
    EXPECT_EQ(frmMain->DisplayMode(), 0);
    EXPECT_EQ(frmMain->imgimage->GetBitmap()->GetWidth(), 64);
    EXPECT_TRUE(dialogs_.Requests().empty());
}

// The caption names the file as soon as its load starts, as the file label does, and says only
// "Lumora" once a load failed.
TEST_F(ViewerTest, TheCaptionNamesTheFileWhileItLoads) {
    StartIn();
    ASSERT_TRUE(Show("red.png"));
    TImagoIO* io = frmMain->imgimageio;
    const TProgressEvent progress = io->OnProgress;
    std::vector<std::string> captions;
    io->OnProgress = [&](TObject* Sender, Integer Percent) {
        captions.push_back(frmMain->GetCaption());
        progress(Sender, Percent);
    };
    ASSERT_TRUE(Show("photo.jpg"));
    io->OnProgress = progress;
    ASSERT_FALSE(captions.empty());
    EXPECT_EQ(std::count(captions.begin(), captions.end(), "Lumora - photo.jpg"), Integer(captions.size()));
    std::remove((folder_ + "red.png").c_str());
    Show("red.png");
    EXPECT_EQ(frmMain->GetCaption(), "Lumora");
}

// The viewer goes on showing the picture before while the next one loads, rather than an empty
// view, and shows the next once it is there.
TEST_F(ViewerTest, TheViewerShowsThePictureBeforeUntilTheNextIsThere) {
    StartIn();
    ASSERT_TRUE(Show("red.png"));
    ASSERT_EQ(uitest::Capture(frmMain->imgimage).Pixel(5, 5), ColorToRGB(clRed));
    TImagoIO* io = frmMain->imgimageio;
    const TProgressEvent progress = io->OnProgress;
    std::vector<TColor> meanwhile;
    io->OnProgress = [&](TObject* Sender, Integer Percent) {
        if (meanwhile.empty()) meanwhile.push_back(uitest::Capture(frmMain->imgimage).Pixel(5, 5));
        progress(Sender, Percent);
    };
    ASSERT_TRUE(Show("photo.jpg"));
    io->OnProgress = progress;
    ASSERT_FALSE(meanwhile.empty());
    EXPECT_EQ(meanwhile[0], ColorToRGB(clRed));
    const TColor shown = uitest::Capture(frmMain->imgimage).Pixel(5, 5);
    EXPECT_TRUE(GetRValue(shown) < 8 && GetGValue(shown) < 8 && GetBValue(shown) > 247) << std::hex << shown;
}

// Warning 16 says that a file of the kind "other" cannot be shown: it comes for such a file
// only, never over a file the viewer shows, whatever the random source draws.
TEST_F(ViewerTest, OnlyAFileOfTheKindOtherRaisesTheUnknownTypeWarning) {
    std::ofstream(folder_ + "data.xyz") << "xyz";
    Store(MainSettingsKey, {{"OtherFormat", "*.xyz;#3#3#0#"}});
    StartIn();
    frmMain->Settings.WarningVisible[16] = true;
    // Seeds of the random source whose next draw out of sixty is 15 and is not.
    LongWord hit = 0, miss = 0;
    for (LongWord seed = 1; hit == 0 || miss == 0; ++seed) {
        RandSeed = seed;
        (Random(60) == 15 ? hit : miss) = seed;
    }
    for (LongWord seed : {hit, miss})
        for (const char* name : {"red.png", "photo.jpg", "short.txt", "ring.wav", "data.xyz"}) {
            RandSeed = seed;
            Show(name);
            EXPECT_EQ(frmMain->State.DeferredWarning == 16, name == std::string("data.xyz")) << name;
            frmMain->State.DeferredWarning = -1;
        }
}

// A picture larger than the readers take says why it is not shown; a file that holds no picture
// keeps the plain message (the test above).
TEST_F(ViewerTest, APictureTooLargeSaysWhyItIsNotShown) {
    // A BMP header of 70,000 x 70,000 pixels and a row's worth of data.
    std::string bmp = "BM";
    auto put = [&bmp](uint32_t V, int Bytes) {
        for (int i = 0; i < Bytes; ++i) bmp += char((V >> (8 * i)) & 0xFF);
    };
    put(54 + 64, 4), put(0, 4), put(54, 4), put(40, 4), put(70000, 4), put(70000, 4), put(1, 2), put(24, 2);
    put(0, 4), put(0, 4), put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
    bmp += std::string(64, '\x40');
    std::ofstream(folder_ + "huge.bmp", std::ios::binary) << bmp;
    Store(MainSettingsKey, {{"ImageFormat", "*.jpg;*.png;*.bmp;#3#3#0#"}});
    StartIn();
    Show("huge.bmp");
    EXPECT_TRUE(frmMain->State.LastLoadFailed);
    EXPECT_EQ(frmMain->lblfile->GetCaption(),
              "  Error encountered whilst loading this file.  Its picture of 70000 x 70000 pixels is too large to be "
              "shown.");
}

// A file the user may not read says so. Its mode holds only for a user other than root: run as
// root, the case runs again as another user.
constexpr const char* kUnreadableAsAnotherUser = "LUMORA_VIEWER_UNREADABLE_AS_ANOTHER_USER";

TEST_F(ViewerTest, AFileTheUserMayNotReadSaysWhyItIsNotShown) {
    if (geteuid() == 0) {
        if (!otheruser::CanRunAsNonRoot()) GTEST_SKIP() << otheruser::WhyNoOtherUser();
        // The folder tree lists its way down to the folder shown.
        otheruser::TPassableTo listed(dir_, S_IXOTH | S_IROTH);
        EXPECT_TRUE(otheruser::RunTestsAs("ViewerTest.AFileTheUserMayNotReadSaysWhyItIsNotShown",
                                          kUnreadableAsAnotherUser, dir_, 1));
    } else {
        StartIn();
        ASSERT_EQ(chmod((folder_ + "photo.jpg").c_str(), 0), 0);
        Show("photo.jpg");
        EXPECT_TRUE(frmMain->State.LastLoadFailed);
        EXPECT_EQ(frmMain->lblfile->GetCaption(), "  Error encountered whilst loading this file.  Permission denied.");
        chmod((folder_ + "photo.jpg").c_str(), 0644);
    }
}

TEST_F(ViewerTest, AVanishedFileAndABrokenImageFailAndATruncatedJPEGShowsWhatDecoded) {
    ASSERT_EQ(symlink("loop.png", (folder_ + "loop.png").c_str()), 0);
    StartIn();
    std::remove((folder_ + "red.png").c_str());
    EXPECT_TRUE(Show("red.png"));  // the load ran; the display failed
    EXPECT_TRUE(frmMain->State.LastLoadFailed);
    EXPECT_EQ(frmMain->lblfile->GetCaption(), "  Unable to locate file " + folder_ + "red.png.");
    EXPECT_EQ(frmMain->lblfile->GetHint(), "");
    EXPECT_FALSE(frmMain->State.FileLoading);
    // A link that leads round in a circle is listed, but cannot be reached: the cause is named.
    EXPECT_TRUE(Show("loop.png"));
    EXPECT_TRUE(frmMain->State.LastLoadFailed);
    EXPECT_EQ(frmMain->lblfile->GetCaption(),
              "  Unable to locate file " + folder_ + "loop.png.  Too many levels of symbolic links.");

    std::ofstream(folder_ + "photo.jpg", std::ios::trunc) << "not a picture";
    Show("photo.jpg");
    EXPECT_TRUE(frmMain->State.LastLoadFailed);
    EXPECT_EQ(frmMain->lblfile->GetCaption(), "  Error encountered whilst loading this file.  This file is not a JPEG file.");

    // A JPEG cut in half: its upper part shows, and the status line says it is cut short.
    WriteImage(folder_ + "photo.jpg", 256, 256, clGreen);
    const Int64 size = FileSize(folder_ + "photo.jpg");
    std::filesystem::resize_file(folder_ + "photo.jpg", size / 2);
    Show("photo.jpg");
    EXPECT_TRUE(frmMain->State.LastLoadFailed);
    EXPECT_EQ(frmMain->lblfile->GetCaption(),
              "  Error encountered whilst loading this file.  The file ends before the picture does.");
    ASSERT_EQ(frmMain->imgimage->GetBitmap()->GetWidth(), 256);
    const TColor top = ColorToRGB(frmMain->imgimage->GetBitmap()->GetCanvas()->GetPixels(10, 10));
    EXPECT_LT(GetRValue(top), 40);
    EXPECT_GT(GetGValue(top), 90);
    EXPECT_TRUE(dialogs_.Requests().empty());
}

// A picture its reader refuses (a TIFF page in JPEG compression) leaves no white rectangle that
// would pass for a blank picture: the view says that it could not be read and why, as does the
// status line. A file cut short (an 8-bit PCX without its colour table) shows the rows it holds,
// the status line saying it was cut short; the next picture shows as ever.
TEST_F(ViewerTest, ARefusedPictureSaysWhyInTheViewAndACutOneShowsWhatItHolds) {
    Store(MainSettingsKey, {{"ImageFormat", "*.jpg;*.png;*.tif;*.pcx;#3#3#0#"}});
    // A little-endian TIFF of 70 x 46 RGB pixels in one strip of JPEG data.
    std::string tiff("II\x2A\x00\x08\x00\x00\x00", 8);
    const std::pair<int, int> entries[] = {{256, 70},  {257, 46}, {258, 8},  {259, 7}, {262, 2},
                                           {273, 200}, {277, 3},  {278, 46}, {279, 16}};
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) tiff += char(v >> (8 * i));
    };
    put(uint32_t(std::size(entries)), 2);
    for (const auto& [tag, value] : entries) {
        put(uint32_t(tag), 2);
        put(tag == 273 || tag == 279 ? 4 : 3, 2);
        put(1, 4);
        put(uint32_t(value), 4);
    }
    put(0, 4);
    tiff.resize(216, '\xFF');
    std::ofstream(folder_ + "jpeg.tif", std::ios::binary) << tiff;
    // A PCX of 4 x 2 pixels of index 1 (the header's second colour, green) and no colour table.
    std::string pcx(128, '\0');
    pcx[0] = 0x0A, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8, pcx[8] = 3, pcx[10] = 1, pcx[12] = 72, pcx[14] = 72;
    pcx[16 + 4] = char(255);
    pcx[65] = 1, pcx[66] = 4;
    pcx += std::string(8, '\x01');
    std::ofstream(folder_ + "cut.pcx", std::ios::binary) << pcx;
    StartIn();

    Show("jpeg.tif");
    EXPECT_TRUE(frmMain->State.LastLoadFailed);
    EXPECT_EQ(frmMain->lblfile->GetCaption(),
              "  Error encountered whilst loading this file.  TIFF pages with JPEG compression are not read.");
    EXPECT_LE(frmMain->imgimage->GetBitmap()->GetWidth(), 1);
    EXPECT_TRUE(frmMain->lblLoadFailure->GetVisible());
    EXPECT_EQ(frmMain->lblLoadFailure->GetParent(), frmMain->imgimage);
    EXPECT_EQ(frmMain->lblLoadFailure->GetCaption(),
              "This picture could not be read.\nTIFF pages with JPEG compression are not read.");

    Show("cut.pcx");
    EXPECT_TRUE(frmMain->State.LastLoadFailed);
    EXPECT_EQ(frmMain->lblfile->GetCaption(),
              "  Error encountered whilst loading this file.  The file ends before the picture does.");
    EXPECT_FALSE(frmMain->lblLoadFailure->GetVisible());
    TBitmap* shown = frmMain->imgimage->GetBitmap();
    ASSERT_EQ(shown->GetWidth(), 4);
    EXPECT_EQ(ColorToRGB(shown->GetCanvas()->GetPixels(3, 1)), ColorToRGB(clLime));

    Show("red.png");
    EXPECT_FALSE(frmMain->State.LastLoadFailed);
    EXPECT_FALSE(frmMain->lblLoadFailure->GetVisible());
    EXPECT_EQ(frmMain->imgimage->GetBitmap()->GetWidth(), 20);
}

// A JPEG cut in half, a GIF cut inside its picture's data and a TIFF whose LZW strip ends before
// its rows each show the rows they hold, the rest not black (a GIF's shows the view's background,
// a JPEG's is the library's grey, a TIFF's rows stay blank), and the status line says the file ends
// before the picture does, as a cut PCX's does, or, for the TIFF, whose file holds its strip
// whole, that its data is damaged.
TEST_F(ViewerTest, CutJPEGGIFAndLZWTIFFFilesShowWhatTheyHoldAndSaySo) {
    Store(MainSettingsKey, {{"ImageFormat", "*.jpg;*.gif;*.tif;#3#3#0#"}, {"BackgroundColour", "$00FF00"}});
    auto write = [&](const std::string& Name, const std::vector<Byte>& Bytes, size_t Keep) {
        std::ofstream(folder_ + Name, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()), long(Keep));
    };
    WriteImage(folder_ + "whole.jpg", 200, 200, clBlue);
    std::vector<Byte> jpeg;
    {
        std::ifstream in(folder_ + "whole.jpg", std::ios::binary);
        jpeg.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    write("half.jpg", jpeg, jpeg.size() / 2);
    giftest::TInstalledCoders coders;
    giftest::TGifBuilder gif("GIF89a", 32, 32, 1, {{255, 0, 0}, {0, 0, 255}});
    const size_t data = gif.Bytes.size() + 10;
    gif.Image(0, 0, 32, 32, std::vector<Byte>(32 * 32, 0), 2).Trailer();
    write("cut.gif", gif.Bytes, data + 1 + 1 + 6);
    std::vector<Byte> rows(16 * 20, 77);
    TMemoryStream coded;
    void* state = nullptr;
    TiffLZWEncode(rows.data(), Integer(rows.size()), &coded, state);
    TiffLZWEncode(nullptr, 0, &coded, state);
    tifftest::TTiffBuilder tiff;
    tiff.Pixels.assign(static_cast<const Byte*>(coded.GetMemory()),
                       static_cast<const Byte*>(coded.GetMemory()) + coded.GetSize() / 2);
    tiff.Image(16, 20, {8}, 5, 1);
    const std::vector<Byte> tiffBytes = tiff.Build();
    write("short.tif", tiffBytes, tiffBytes.size());
    StartIn();
    const struct {
        const char* Name;
        Integer Width;
        TColor Top, Bottom;
        const char* Why;
    } cases[] = {
        {"half.jpg", 200, clBlue, TColor(0x808080), "The file ends before the picture does."},
        {"cut.gif", 32, clRed, TColor(0x00FF00), "The file ends before the picture does."},
        {"short.tif", 16, TColor(0x4D4D4D), clWhite, "The file's picture data is damaged."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Show(c.Name);
        EXPECT_TRUE(frmMain->State.LastLoadFailed);
        EXPECT_EQ(frmMain->lblfile->GetCaption(),
                  std::string("  Error encountered whilst loading this file.  ") + c.Why);
        TBitmap* shown = frmMain->imgimage->GetBitmap();
        ASSERT_EQ(shown->GetWidth(), c.Width);
        const TColor top = ColorToRGB(shown->GetCanvas()->GetPixels(1, 0));
        EXPECT_LE(std::abs(GetRValue(top) - GetRValue(c.Top)) + std::abs(GetBValue(top) - GetBValue(c.Top)), 8);
        const TColor bottom = ColorToRGB(shown->GetCanvas()->GetPixels(1, shown->GetHeight() - 1));
        EXPECT_LE(std::abs(GetGValue(bottom) - GetGValue(c.Bottom)), 8) << std::hex << bottom;
    }
}

// A whole GIF whose data holds a code no coder writes (a code past the table after a clear code)
// shows the row it decoded, the rest the view's background, and the status line says its data is
// damaged; a PNG cut before its first row is refused as other refusals are, the view saying that it
// could not be read and why, with no blank picture.
TEST_F(ViewerTest, DamagedDataShowsWhatDecodedAndAPictureOfNoRowIsRefused) {
    Store(MainSettingsKey, {{"ImageFormat", "*.gif;*.png;#3#3#0#"}, {"BackgroundColour", "$00FF00"}});
    giftest::TInstalledCoders coders;
    // Codes of 3 bits, then 4: clear, four pixels of index 1, clear, 7 (past the table), no end.
    giftest::TGifBuilder gif("GIF89a", 4, 2, 1, {{255, 0, 0}, {0, 0, 255}});
    gif.ImageData(0, 0, 4, 2, {2, 3, 0x4C, 0x12, 0x74, 0}).Trailer();
    std::ofstream(folder_ + "damaged.gif", std::ios::binary)
        .write(reinterpret_cast<const char*>(gif.Bytes.data()), std::streamsize(gif.Bytes.size()));
    WriteImage(folder_ + "whole.png", 64, 64, clBlue);
    std::string png;
    {
        std::ifstream in(folder_ + "whole.png", std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::ofstream(folder_ + "cut.png", std::ios::binary) << png.substr(0, png.find("IDAT") + 4 + 6);
    StartIn();

    Show("damaged.gif");
    EXPECT_TRUE(frmMain->State.LastLoadFailed);
    EXPECT_EQ(frmMain->lblfile->GetCaption(),
              "  Error encountered whilst loading this file.  The file's picture data is damaged.");
    EXPECT_FALSE(frmMain->lblLoadFailure->GetVisible());
    TBitmap* shown = frmMain->imgimage->GetBitmap();
    ASSERT_EQ(shown->GetWidth(), 4);
    EXPECT_EQ(ColorToRGB(shown->GetCanvas()->GetPixels(3, 0)), ColorToRGB(TColor(0xFF0000)));
    EXPECT_EQ(ColorToRGB(shown->GetCanvas()->GetPixels(3, 1)), ColorToRGB(TColor(0x00FF00)));

    Show("cut.png");
    EXPECT_TRUE(frmMain->State.LastLoadFailed);
    EXPECT_EQ(frmMain->lblfile->GetCaption(),
              "  Error encountered whilst loading this file.  The file ends before the picture does.");
    EXPECT_LE(frmMain->imgimage->GetBitmap()->GetWidth(), 1);
    EXPECT_TRUE(frmMain->lblLoadFailure->GetVisible());
    EXPECT_EQ(frmMain->lblLoadFailure->GetCaption(),
              "This picture could not be read.\nThe file ends before the picture does.");
}

// The image load reports every row; the window takes each percentage once, and a cancel asked
// for meanwhile at any report, repeated or not.
TEST_F(ViewerTest, TheLoadProgressShowsEachPercentageOnceAndACancelAtAnyReport) {
    StartIn();
    ASSERT_TRUE(Show("photo.jpg"));
    TImagoIO* io = frmMain->imgimageio;
    io->OnProgress(io, 40);
    EXPECT_EQ(frmMain->pbrload->GetPosition(), 40);
    frmMain->pbrload->SetPosition(0);
    io->OnProgress(io, 40);
    EXPECT_EQ(frmMain->pbrload->GetPosition(), 0);
    io->OnProgress(io, 41);
    EXPECT_EQ(frmMain->pbrload->GetPosition(), 41);
    frmMain->State.LoadCancelRequested = true;
    io->OnProgress(io, 41);
    EXPECT_FALSE(frmMain->State.LoadCancelRequested);
    EXPECT_TRUE(io->GetAborting());
    EXPECT_TRUE(frmMain->State.ReloadPending);
    EXPECT_TRUE(frmMain->State.LastLoadFailed);
    // A load after the cancel shows as before.
    io->SetAborting(false);
    frmMain->State.ReloadPending = false;
    ASSERT_TRUE(Show("photo.jpg"));
    EXPECT_FALSE(frmMain->State.LastLoadFailed);
    EXPECT_EQ(frmMain->imgimage->GetBitmap()->GetWidth(), 64);
}

TEST_F(ViewerTest, ZoomingStepsFromTheShownZoomAndTheLabelEmptiesAboveTenThousand) {
    StartIn();
    ASSERT_TRUE(Show("red.png"));
    // The main bar's zoom buttons step in and out.
    auto* in = dynamic_cast<TToolbarButtonX*>(frmMain->FindComponent("btnzoomin"));
    auto* out = dynamic_cast<TToolbarButtonX*>(frmMain->FindComponent("btnzoomout"));
    ASSERT_TRUE(in && out);
    EXPECT_TRUE(in->GetVisible() && in->GetEnabled() && out->GetEnabled());
    in->Click();
    EXPECT_EQ(frmMain->CurrentZoom, 125);
    out->Click();
    EXPECT_EQ(frmMain->CurrentZoom, 100);
    frmMain->ZoomInOut(true);
    EXPECT_EQ(frmMain->CurrentZoom, 125);
    EXPECT_EQ(frmMain->imgimage->GetZoom(), 125);
    EXPECT_EQ(frmMain->lblzoom->GetCaption(), "Zoom: 125%");
    // From a fit, the step starts at the zoom the view shows.
    frmMain->CurrentZoom = -5;
    frmMain->imgimage->SetZoom(37);
    frmMain->ZoomInOut(false);
    EXPECT_EQ(frmMain->CurrentZoom, 25);
    frmMain->DoZoom(20000);
    EXPECT_EQ(frmMain->imgimage->GetZoom(), 20000);
    EXPECT_EQ(frmMain->lblzoom->GetCaption(), "");
    // Zooming in stops where the view would pass the largest size it draws (2000 pixels at
    // 53,687,091 %).
    WriteImage(folder_ + "red.png", 2000, 1000, clRed);
    ASSERT_TRUE(Show("red.png"));
    frmMain->CurrentZoom = 53680000;
    frmMain->DoZoom(frmMain->CurrentZoom);
    for (int i = 0; i < 100; ++i) frmMain->ZoomInOut(true);
    EXPECT_EQ(frmMain->CurrentZoom, 53687000);
    EXPECT_EQ(frmMain->imgimage->GetZoom(), 53687000);
    EXPECT_EQ(ZoomStep(true, 2147483600), 2147483600);

    // The zoom quality: none draws unfiltered, 1 filters after a pause, 2 filters at once.
    struct Quality {
        Integer Setting;
        TResampleFilter Filter;
        bool Delayed;
    } qualities[] = {{0, rfNone, true}, {1, rfLanczos3, true}, {2, rfLanczos3, false}};
    for (const Quality& q : qualities) {
        frmMain->Settings.ZoomQuality = q.Setting;
        frmMain->setzoomproperties();
        EXPECT_EQ(frmMain->imgimage->GetZoomFilter(), q.Filter) << q.Setting;
        EXPECT_EQ(frmMain->imgimage->GetDelayZoomFilter(), q.Delayed) << q.Setting;
    }

    // Fit toggles follow the settings and fit the picture again (a small one, which stretches).
    WriteImage(folder_ + "red.png", 20, 10, clRed);
    ASSERT_TRUE(Show("red.png"));
    frmMain->actStretchToFit->Execute();
    EXPECT_TRUE(frmMain->Settings.ImageStretch);
    EXPECT_EQ(frmMain->CurrentZoom, -4);
    EXPECT_TRUE(frmMain->imgimage->GetAutoStretch());
    EXPECT_GT(frmMain->imgimage->GetZoom(), 100);
    EXPECT_TRUE(frmMain->actStretchToFit->GetChecked());
}

TEST_F(ViewerTest, TheCustomZoomTakesOnlyAValueAboveZeroConfirmedWithOK) {
    StartIn();
    ASSERT_TRUE(Show("red.png"));
    TMenuItem custom(nullptr);
    custom.SetTag(-1);
    auto answer = [&](TModalResult Result, const char* Text) {
        dialogs_.AnswerForm(Result, [Text](TCustomForm* Form) {
            auto* zoom = dynamic_cast<TdlgZoom*>(Form);
            ASSERT_NE(zoom, nullptr);
            EXPECT_EQ(zoom->GetCaption(), "Custom Zoom");
            zoom->spnzoom->SetText(Text);
        });
        frmMain->mkZoomClick(&custom);
    };
    answer(mrOk, "250");
    EXPECT_EQ(frmMain->CurrentZoom, 250);
    EXPECT_EQ(frmMain->imgimage->GetZoom(), 250);
    answer(mrOk, "0");
    answer(mrCancel, "300");
    EXPECT_EQ(frmMain->CurrentZoom, 250);
    EXPECT_TRUE(frmMain->State.NoDialogOpen);

    // The menus' items carry their percentage.
    frmMain->GenerateZoomMenuItems(frmMain->pukZoom, 250);
    ASSERT_EQ(frmMain->pukZoom->GetCount(), 10);
    frmMain->GenerateZoomMenuItems(frmMain->pukZoom, 75);
    EXPECT_TRUE(frmMain->pukZoom->GetItem(3)->GetChecked());
    EXPECT_EQ(frmMain->pukZoom->GetItem(9)->GetCaption(), "Custom..");
    frmMain->pukZoom->GetItem(0)->Click();
    EXPECT_EQ(frmMain->imgimage->GetZoom(), 10);
}

TEST_F(ViewerTest, FullScreenNeedsFilesAndGivesBackTheExactBounds) {
    Start();
    Settle();
    const std::string empty = dir_ + "Empty/";
    ASSERT_TRUE(ForceDirectories(empty));
    frmMain->DirTree->SetPath(empty);
    frmMain->DirTreeClick(frmMain->DirTree);
    Settle();
    frmMain->actFullScreenExecute(nullptr);
    EXPECT_FALSE(frmMain->FullScreen);
    frmMain->SetHideAll(true);
    EXPECT_FALSE(frmMain->HideAll);

    frmMain->DirTree->SetPath(folder_);
    frmMain->DirTreeClick(frmMain->DirTree);
    Settle();
    frmMain->SetBounds(33, 44, 640, 480);
    const TRect before = frmMain->GetBoundsRect();
    frmMain->actFullScreenExecute(nullptr);
    ASSERT_TRUE(frmMain->FullScreen);
    EXPECT_TRUE(frmMain->actFullScreen->GetChecked());
    EXPECT_FALSE(frmMain->LeftPanel->GetVisible());
    EXPECT_EQ(frmMain->GetClientWidth(), Screen->GetWidth());
    EXPECT_EQ(frmMain->GetClientHeight(), Screen->GetHeight());
    frmMain->actFullScreenExecute(nullptr);
    EXPECT_FALSE(frmMain->FullScreen);
    EXPECT_EQ(frmMain->GetBoundsRect(), before);
    EXPECT_TRUE(frmMain->LeftPanel->GetVisible());

    // A double-click on the picture hides everything but the viewer, another brings it back.
    ASSERT_TRUE(Show("red.png"));
    uitest::DoubleClick(frmMain->imgimage, 5, 5);
    EXPECT_TRUE(frmMain->HideAll);
    EXPECT_TRUE(frmMain->FullScreen);
    uitest::DoubleClick(frmMain->imgimage, 5, 5);
    EXPECT_FALSE(frmMain->HideAll);
    EXPECT_FALSE(frmMain->FullScreen);
    EXPECT_EQ(frmMain->GetBoundsRect(), before);
}

TEST_F(ViewerTest, TheMouseModesKeepExactlyOneCheckedAndTheWheelStepsOnlyWhenAsked) {
    StartIn();
    ASSERT_TRUE(Show("red.png"));
    frmMain->actSelectRect->Execute();
    EXPECT_TRUE(frmMain->actSelectRect->GetChecked());
    EXPECT_FALSE(frmMain->actImageDragger->GetChecked());
    EXPECT_TRUE(frmMain->imgimage->GetMouseInteract().Contains(miSelect));
    EXPECT_EQ(frmMain->imgimage->GetSelectionColor1(), clRed);
    // A load keeps the mode chosen.
    ASSERT_TRUE(Show("photo.jpg"));
    EXPECT_TRUE(frmMain->actSelectRect->GetChecked());
    frmMain->actImageDragger->Execute();
    EXPECT_TRUE(frmMain->imgimage->GetMouseInteract().Contains(miScroll));
    EXPECT_EQ(frmMain->imgimage->GetCursor(), crImgHand);

    frmMain->FileButtonAsked = TfrmMain::fbFirst;
    bool handled = false;
    frmMain->FormMouseWheel(frmMain, {}, -120, TPoint(0, 0), handled);
    EXPECT_FALSE(handled);
    EXPECT_EQ(frmMain->FileButtonAsked, TfrmMain::fbFirst);
    frmMain->Settings.UseMouseWheel = true;
    frmMain->Navigation.Next = true;
    frmMain->Navigation.Previous = false;
    frmMain->FormMouseWheel(frmMain, {}, -120, TPoint(0, 0), handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(frmMain->FileButtonAsked, TfrmMain::fbNext);
    // The step went to the next file; with no previous one the wheel up asks for nothing.
    frmMain->FileButtonAsked = TfrmMain::fbFirst;
    frmMain->Navigation.Previous = false;
    frmMain->FormMouseWheel(frmMain, {}, 120, TPoint(0, 0), handled);
    EXPECT_EQ(frmMain->FileButtonAsked, TfrmMain::fbFirst);
}

// ---------------------------------------------------------------------------------------------
// The keys

class KeyMapTest : public ViewerTest {
protected:
    // Runs Key (going up) through the window's key map; answers what is left of it.
    Word Up(Word Key, TShiftState Shift = {}) {
        frmMain->FormKeyUp(frmMain, Key, Shift);
        return Key;
    }
    // Counts the runs of an action.
    int* Count(TAction* Action) {
        counts_.push_back(std::make_unique<int>(0));
        int* n = counts_.back().get();
        Action->OnExecute = [n](TObject*) { ++*n; };
        // A command that has its work takes its place on the next display update.
        frmMain->UpdateButtonDisplay();
        return n;
    }
    std::vector<std::unique_ptr<int>> counts_;
};

TEST_F(KeyMapTest, SingleKeysRunTheirCommandsAndAreConsumed) {
    StartIn();
    ASSERT_TRUE(Show("red.png"));
    // Typed where the window's keys act: in the file list.
    frmMain->FileGrid->SetFocus();
    ASSERT_TRUE(frmMain->FileGrid->Focused());
    struct Case {
        Word Key;
        TAction* Action;
    } cases[] = {
        {VK_DELETE, frmMain->actDelete}, {'N', frmMain->actNewWindow}, {'R', frmMain->actRename},
        {VK_F2, frmMain->actRename},     {'C', frmMain->actMoveCopy},  {'B', frmMain->actBookmark},
    };
    for (const Case& c : cases) {
        int* runs = Count(c.Action);
        EXPECT_EQ(Up(c.Key), 0);
        EXPECT_EQ(*runs, 1) << c.Key;
    }
    EXPECT_FALSE(frmMain->MoveCopyIsMove);
    Up('X');
    EXPECT_TRUE(frmMain->MoveCopyIsMove);

    // Bookmarking: Shift+B does, Ctrl+B and Alt+B do not.
    int* bookmarks = Count(frmMain->actBookmark);
    Up('B', {ssShift});
    Up('B', {ssCtrl});
    Up('B', {ssAlt});
    EXPECT_EQ(*bookmarks, 1);

    // The keypad zooms; "*" and "/" ask for a random file.
    Up(VK_ADD);
    EXPECT_EQ(frmMain->CurrentZoom, 125);
    Up(VK_SUBTRACT);
    Up(VK_SUBTRACT);
    EXPECT_EQ(frmMain->CurrentZoom, 75);
    frmMain->FileButtonAsked = TfrmMain::fbFirst;
    Up(VK_OEM_2);
    EXPECT_EQ(frmMain->FileButtonAsked, TfrmMain::fbRandom);
    // Ctrl with the keypad toggles the fit settings.
    Up(VK_ADD, {ssCtrl});
    EXPECT_TRUE(frmMain->Settings.ImageStretch);
    Up(VK_SUBTRACT, {ssCtrl});
    EXPECT_TRUE(frmMain->Settings.ImageShrink);

    // Navigation keys and F10 are left for others.
    EXPECT_EQ(Up(VK_F10), VK_F10);
    EXPECT_EQ(Up('Q'), 0);
}

TEST_F(KeyMapTest, SpaceTogglesTheFolderInTheTreeAndFullScreenElsewhere) {
    ASSERT_TRUE(ForceDirectories(folder_ + "Sub"));
    StartIn();
    uitest::ProcessEvents();
    frmMain->DirTree->SetFocus();
    ASSERT_TRUE(frmMain->DirTree->Focused());
    TTreeNode* node = frmMain->DirTree->GetSelected();
    ASSERT_NE(node, nullptr);
    const bool expanded = node->GetExpanded();
    EXPECT_EQ(Up(VK_SPACE), 0);
    EXPECT_NE(node->GetExpanded(), expanded);
    EXPECT_FALSE(frmMain->FullScreen);

    frmMain->FileGrid->SetFocus();
    EXPECT_EQ(Up(VK_SPACE), 0);
    EXPECT_TRUE(frmMain->FullScreen);
    Up(VK_F11);
    EXPECT_FALSE(frmMain->FullScreen);
    Up('A');
    EXPECT_TRUE(frmMain->HideAll);
    Up('A');
    EXPECT_FALSE(frmMain->FullScreen);
}

TEST_F(KeyMapTest, KeypadZeroCancelsARunningLoadThenReloads) {
    StartIn();
    ASSERT_TRUE(Show("red.png"));
    frmMain->FileGrid->SetFocus();
    frmMain->State.FileLoading = true;
    Up(VK_NUMPAD0);
    EXPECT_TRUE(frmMain->State.LoadCancelRequested);
    frmMain->State.FileLoading = false;
    frmMain->State.LoadCancelRequested = false;
    WriteImage(folder_ + "red.png", 30, 10, clRed);
    Up(VK_NUMPAD0);
    EXPECT_EQ(frmMain->imgimage->GetBitmap()->GetWidth(), 30);
}

TEST_F(KeyMapTest, ArrowsAndTheDelayKeysFollowTheSlideshowAndBackspaceOnlyActsInFolders) {
    StartIn();
    frmMain->FileGrid->SetFocus();
    frmMain->State.SlideshowActive = true;
    frmMain->FileButtonAsked = TfrmMain::fbFirst;
    EXPECT_EQ(Up(VK_RIGHT), VK_RIGHT);
    EXPECT_EQ(frmMain->FileButtonAsked, TfrmMain::fbNext);
    Up(VK_UP);
    EXPECT_EQ(frmMain->FileButtonAsked, TfrmMain::fbPrevious);
    int* volume = Count(frmMain->actVolumeUp);
    EXPECT_EQ(Up(VK_OEM_PERIOD), 0);
    EXPECT_EQ(*volume, 0);
    frmMain->State.SlideshowActive = false;

    // Backspace goes up a folder in folders mode, and nowhere in bookmarks mode.
    Up(VK_BACK);
    EXPECT_EQ(frmMain->GetDirTreePath(), dir_);
    frmMain->Mode = 4;
    Up(VK_BACK);
    EXPECT_EQ(frmMain->GetDirTreePath(), dir_);
}

TEST_F(KeyMapTest, KeysTypedInTheWindowReachTheMapAndDigitsScrollThePicture) {
    StartIn();
    WriteImage(folder_ + "red.png", 2000, 2000, clRed);
    ASSERT_TRUE(Show("red.png"));
    frmMain->FileGrid->SetFocus();
    uitest::PressKey(frmMain->FileGrid, VK_ADD);
    EXPECT_EQ(frmMain->CurrentZoom, 125);
    frmMain->imgimage->SetViewXY(100, 100);
    uitest::PressKey(frmMain->FileGrid, '6');
    uitest::PressKey(frmMain->FileGrid, '2');
    EXPECT_EQ(frmMain->imgimage->GetViewX(), 108);
    EXPECT_EQ(frmMain->imgimage->GetViewY(), 108);
    uitest::PressKey(frmMain->FileGrid, VK_HOME, {ssAlt});
    EXPECT_EQ(frmMain->imgimage->GetViewX(), 28);
}

}  // namespace
