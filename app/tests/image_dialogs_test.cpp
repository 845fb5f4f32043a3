// The image dialogs: their rules (the angle passed on, the resize fields' linkage, the merge
// level's caption), then each on the started program changing the shown image: rotate and flip
// against ImageMagick, the colour list, resize against ImageMagick's Lanczos resize, the
// attributes' canvas and depth, a new image, the merge with its delayed preview, and the JPEG
// quality form.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>

#include "app/tests/image_test_support.h"
#include "app/tests/program_test.h"
#include "catalogue/temp_db.h"
#include "dialogs/attributes.h"
#include "dialogs/colour_list.h"
#include "dialogs/jpeg_quality.h"
#include "dialogs/merge.h"
#include "dialogs/resize.h"
#include "dialogs/rotate.h"
#include "framework/actions.h"
#include "framework/comctrls.h"
#include "framework/dialogs.h"
#include "framework/edit_controls.h"
#include "framework/graphics.h"
#include "framework/list_controls.h"
#include "framework/menus.h"
#include "framework/std_controls.h"
#include "framework/testing/tool_run.h"
#include "framework/timer.h"
#include "imaging/formats/imago_io.h"
#include "imaging/img_proc.h"
#include "imaging/img_view.h"

namespace {

using testtools::RunTool;

TEST(ImageDialogRules, TheAngleIsPassedCounterClockwiseAndTheColourListFollowsIt) {
    const struct {
        Integer Degrees, Passed;
        bool Colours;
    } cases[] = {{90, 270, false}, {-90, 450, false}, {270, 90, false}, {45, 315, true},
                 {180, 180, false}, {-360, 720, false}, {1, 359, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(Tdlgrotate::RotationFor(c.Degrees), c.Passed) << c.Degrees;
        EXPECT_EQ(Tdlgrotate::ColourListShown(true, c.Degrees), c.Colours) << c.Degrees;
        EXPECT_FALSE(Tdlgrotate::ColourListShown(false, c.Degrees));
    }
    EXPECT_EQ(TdlgResize::PercentOf(320, 640), 50);
    EXPECT_EQ(TdlgResize::PercentOf(645, 640), 100);
    EXPECT_EQ(TdlgResize::PercentOf(639, 640), 99);
    EXPECT_EQ(TdlgResize::PixelsOf(50, 480), 240);
    EXPECT_EQ(TdlgResize::PixelsOf(50, 5), 2);  // 2.5: halves to even
    EXPECT_EQ(TdlgResize::PixelsOf(150, 5), 8);  // 7.5
    EXPECT_EQ(TdlgMerge::LevelCaption(30), " Merge 70%");
}

class ImageDialogsTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        folder_ = dir_ + "Photos/";
        ASSERT_TRUE(ForceDirectories(folder_));
        RunOnce();
        Store(MainSettingsKey, {{"ImageFormat", "*.jpg;*.png;*.bmp;#3#3#0#"}});
    }
    // A picture of smooth waves, for comparing resampling filters.
    static void WriteWaves(const std::string& Path, Integer W, Integer H) {
        imagetest::WritePicture(Path, W, H, [W](Integer x, Integer y) {
            return ImgRGB(Byte(128 + 90 * std::cos((x + y) / 9.0)), Byte(x * 255 / std::max(1, W - 1)),
                          Byte(128 + 100 * std::sin(x / 6.0) * std::cos(y / 5.0)));
        });
    }
    static void WritePattern(const std::string& Path, Integer W, Integer H) { imagetest::WritePattern(Path, W, H); }
    static std::unique_ptr<TBitmap> Load(const std::string& Path) { return imagetest::LoadPicture(Path); }
    static std::string PixelsOf(TBitmap* B) { return imagetest::PixelText(B); }
    std::unique_ptr<TBitmap> Convert(const std::string& Source, const std::string& Options) {
        return imagetest::Converted(Source, Options, dir_);
    }
    // The peak signal-to-noise ratio of two pictures of one size, in dB.
    static double PSNR(TBitmap* A, TBitmap* B) {
        double sum = 0;
        Int64 n = 0;
        for (Integer y = 0; y < A->GetHeight(); ++y) {
            const Byte* p = static_cast<const Byte*>(A->ScanLine(y));
            const Byte* q = static_cast<const Byte*>(B->ScanLine(y));
            for (Integer x = 0; x < A->GetWidth() * 3; ++x, ++n) sum += double(p[x] - q[x]) * (p[x] - q[x]);
        }
        return sum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / (sum / double(n)));
    }
    void StartOn(const std::string& Name, Integer W, Integer H) {
        WritePattern(folder_ + Name, W, H);
        StartListing(ExcludeTrailingPathDelimiter(folder_));
        ASSERT_TRUE(frmMain->LoadFile(folder_ + Name, 1));
        ASSERT_FALSE(frmMain->State.LastLoadFailed);
        // The warnings the commands show first are not these tests' matter.
        for (Integer w : {15, 20, 31}) frmMain->Settings.WarningVisible[w] = false;
    }
    TBitmap* Shown() { return frmMain->imgimage->GetBitmap(); }

    std::string folder_;
};

// Flips and turns by any angle: the preview follows the choice, the colour list shows only for
// an angle off the quarter turns, OK changes the shown image as ImageMagick does, and a whole
// turn changes nothing.
TEST_F(ImageDialogsTest, RotateAndFlipChangeTheImageAsImageMagickDoes) {
    StartOn("p.png", 12, 9);
    const std::string source = folder_ + "p.png";
    frmMain->Settings.ShowPreview = true;
    auto transform = [&](std::function<void(Tdlgrotate*)> Choose, TModalResult Result = mrOk) {
        dialogs_.AnswerForm(Result, [&](TCustomForm* Form) {
            auto* d = dynamic_cast<Tdlgrotate*>(Form);
            ASSERT_NE(d, nullptr);
            EXPECT_TRUE(d->chkPreview->GetChecked());
            Choose(d);
            if (Result == mrOk) d->btnok->Click();
        });
        frmMain->actImageFreeRotate->Execute();
    };
    transform([](Tdlgrotate* d) {
        d->rdbFlipHorz->SetChecked(true);
        EXPECT_FALSE(d->cmbbgcolour->GetVisible());
        EXPECT_EQ(d->ImagoView1->GetBitmap()->GetWidth(), 12);
    });
    EXPECT_EQ(PixelsOf(Shown()), PixelsOf(Convert(source, "-flop").get()));
    EXPECT_TRUE(frmMain->CurrentFile.FileHasChanged);
    transform([](Tdlgrotate* d) { d->rdbFlipVert->SetChecked(true); });
    EXPECT_EQ(PixelsOf(Shown()), PixelsOf(Convert(source, "-flop -flip").get()));
    transform([](Tdlgrotate* d) {
        d->edtrotate->SetText("90");
        EXPECT_TRUE(d->rdbrotate->GetChecked());
        // The preview is turned too: 12 x 9 becomes 9 wide and 12 high.
        EXPECT_EQ(d->ImagoView1->GetBitmap()->GetWidth(), 9);
    });
    EXPECT_EQ(PixelsOf(Shown()), PixelsOf(Convert(source, "-flop -flip -rotate 90").get()));
    transform([](Tdlgrotate* d) { d->edtrotate->SetText("-90"); });
    EXPECT_EQ(PixelsOf(Shown()), PixelsOf(Convert(source, "-flop -flip").get()));

    // A whole turn and a cancelled dialog change nothing.
    frmMain->SetFileChanged(false);
    const std::string before = PixelsOf(Shown());
    transform([](Tdlgrotate* d) { d->edtrotate->SetText("360"); });
    transform([](Tdlgrotate* d) { d->edtrotate->SetText("0"); });
    transform([](Tdlgrotate* d) { d->rdbFlipVert->SetChecked(true); }, mrCancel);
    EXPECT_EQ(PixelsOf(Shown()), before);
    EXPECT_FALSE(frmMain->CurrentFile.FileHasChanged);

    // 45 degrees shows the colour list; its colour fills the uncovered corners; 180 hides it.
    transform([&](Tdlgrotate* d) {
        dialogs_.AnswerDialog(mrOk, [](TObject* Dialog) { static_cast<TColorDialog*>(Dialog)->SetColor(clLime); });
        d->edtrotate->SetText("45");
        EXPECT_TRUE(d->cmbbgcolour->GetVisible());
        EXPECT_TRUE(d->Label3->GetVisible());
        d->cmbbgcolour->SetItemIndex(TColourList::OtherItem);
        d->cmbbgcolourChange(d->cmbbgcolour);
        EXPECT_EQ(d->cmbbgcolour->GetChosenColour(), clLime);
        EXPECT_EQ(d->cmbbgcolour->GetItemIndex(), -1);
        d->edtrotate->SetText("180");
        EXPECT_FALSE(d->cmbbgcolour->GetVisible());
        d->edtrotate->SetText("45");
    });
    EXPECT_GT(Shown()->GetWidth(), 12);
    EXPECT_EQ(ColorToRGB(Shown()->GetCanvas()->GetPixels(0, 0)), ColorToRGB(clLime));
    EXPECT_EQ(frmMain->imgimageproc->GetBackground(), frmMain->Settings.BackgroundColour);

    // The list's codes: item 6 is code 7, red.
    auto* list = new TColourList(frmMain);
    list->SetItemIndex(6);
    EXPECT_EQ(list->PickColour(clBlack), clRed);
    list->SetItemIndex(-1);
    EXPECT_EQ(list->PickColour(clBlack), clWhite);  // none: code 1
    dialogs_.AnswerDialog(mrCancel, nullptr);
    list->SetItemIndex(TColourList::OtherItem);
    EXPECT_EQ(list->PickColour(clNavy), clNavy);  // a cancelled colour dialog: the fallback
    list->Free();
}

// The fields follow each other; OK resamples when the pixels differ from the old size, close to
// ImageMagick's Lanczos resize.
TEST_F(ImageDialogsTest, ResizeLinksItsFieldsAndActsOnAnyChangeOfPixels) {
    WriteWaves(folder_ + "big.png", 64, 48);
    StartListing(ExcludeTrailingPathDelimiter(folder_));
    ASSERT_TRUE(frmMain->LoadFile(folder_ + "big.png", 1));
    frmMain->Settings.WarningVisible[15] = false;
    dialogs_.AnswerForm(mrOk, [](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgResize*>(Form);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->edtwidth->GetText(), "64");
        EXPECT_EQ(d->spnwidth->GetValue(), 64);
        EXPECT_EQ(d->Spnheight->GetValue(), 48);
        d->spnwidth->SetValue(32);
        EXPECT_EQ(d->spnwidthperc->GetValue(), 50);
        EXPECT_EQ(d->spnheightperc->GetValue(), 50);
        EXPECT_EQ(d->Spnheight->GetValue(), 24);
        d->spnheightperc->SetValue(25);
        EXPECT_EQ(d->Spnheight->GetValue(), 12);
        EXPECT_EQ(d->spnwidth->GetValue(), 16);
        d->spnwidthperc->SetValue(50);
        EXPECT_EQ(d->spnwidth->GetValue(), 32);
        d->btnok->Click();
    });
    frmMain->actImageResize->Execute();
    ASSERT_EQ(Shown()->GetWidth(), 32);
    ASSERT_EQ(Shown()->GetHeight(), 24);
    EXPECT_TRUE(frmMain->CurrentFile.FileHasChanged);
    auto oracle = Convert(folder_ + "big.png", "-filter Lanczos -resize 32x24!");
    EXPECT_GT(PSNR(Shown(), oracle.get()), 30.0);

    // One pixel more is still 100 %, and still a change; the aspect off lets height stand.
    dialogs_.AnswerForm(mrOk, [](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgResize*>(Form);
        d->chkMaintainAspect->SetChecked(false);
        d->spnwidth->SetValue(33);
        EXPECT_EQ(d->spnwidthperc->GetValue(), 103);
        EXPECT_EQ(d->Spnheight->GetValue(), 24);
        d->btnok->Click();
    });
    frmMain->actImageResize->Execute();
    EXPECT_EQ(Shown()->GetWidth(), 33);
    EXPECT_EQ(Shown()->GetHeight(), 24);
    frmMain->SetFileChanged(false);
    dialogs_.AnswerForm(mrOk, [](TCustomForm* Form) { dynamic_cast<TdlgResize*>(Form)->btnok->Click(); });
    frmMain->actImageResize->Execute();
    EXPECT_FALSE(frmMain->CurrentFile.FileHasChanged);
}

// The attributes show the size and depth; a wider canvas adds white on the right, a lower one
// cuts the bottom; another depth goes through the depth reduction. A new image starts there.
TEST_F(ImageDialogsTest, AttributesChangeTheCanvasAndTheDepthAndStartANewImage) {
    StartOn("p.png", 12, 9);
    dialogs_.AnswerForm(mrOk, [](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgAttributes*>(Form);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetCaption(), "Image Attributes");
        EXPECT_EQ(d->spnWidth->GetValue(), 12);
        EXPECT_EQ(d->spnHeight->GetValue(), 9);
        EXPECT_EQ(d->cmbDepth->GetItemIndex(), 4);
        d->spnWidth->SetValue(20);
        d->spnHeight->SetValue(5);
    });
    dynamic_cast<TMenuItem*>(frmMain->FindComponent("mkattributes"))->Click();
    ASSERT_EQ(Shown()->GetWidth(), 20);
    ASSERT_EQ(Shown()->GetHeight(), 5);
    EXPECT_TRUE(frmMain->CurrentFile.FileHasChanged);
    for (Integer y = 0; y < 5; ++y) {
        EXPECT_EQ(ColorToRGB(Shown()->GetCanvas()->GetPixels(12, y)), ColorToRGB(clWhite));
        EXPECT_EQ(ColorToRGB(Shown()->GetCanvas()->GetPixels(19, y)), ColorToRGB(clWhite));
    }
    auto original = Load(folder_ + "p.png");
    EXPECT_EQ(Shown()->GetCanvas()->GetPixels(11, 4), original->GetCanvas()->GetPixels(11, 4));

    dialogs_.AnswerForm(mrOk, [](TCustomForm* Form) { dynamic_cast<TdlgAttributes*>(Form)->cmbDepth->SetItemIndex(0); });
    dynamic_cast<TMenuItem*>(frmMain->FindComponent("mkattributes"))->Click();
    EXPECT_EQ(frmMain->imgimageio->GetParams()->SamplesPerPixel * frmMain->imgimageio->GetParams()->BitsPerSample, 1);

    // A new image: 50 x 50 offered, then white at the size chosen, named NewImage.jpg.
    ASSERT_TRUE(SetCurrentDir(folder_));
    frmMain->SetFileChanged(false);
    dialogs_.AnswerForm(mrOk, [](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgAttributes*>(Form);
        EXPECT_EQ(d->spnWidth->GetValue(), 50);
        d->spnWidth->SetValue(30);
        d->spnHeight->SetValue(20);
    });
    dynamic_cast<TMenuItem*>(frmMain->FindComponent("ImageFile1"))->Click();
    EXPECT_EQ(frmMain->CurrentFile.FullName, folder_ + "NewImage.jpg");
    EXPECT_TRUE(frmMain->CurrentFile.NewlyCreatedFile);
    EXPECT_TRUE(frmMain->CurrentFile.FileHasChanged);
    ASSERT_EQ(Shown()->GetWidth(), 30);
    ASSERT_EQ(Shown()->GetHeight(), 20);
    EXPECT_EQ(ColorToRGB(Shown()->GetCanvas()->GetPixels(29, 19)), ColorToRGB(clWhite));
    // Its first Save writes it and lists it.
    frmMain->actSaveFile->Execute();
    EXPECT_EQ(RunTool("identify -format '%w x %h %m' '" + folder_ + "NewImage.jpg'").Output, "30 x 20 JPEG");
    EXPECT_FALSE(frmMain->CurrentFile.NewlyCreatedFile);
    EXPECT_EQ(frmMain->GridControl->GetFocusedKeyID(), dmTempDB->FindKeyIDOfFile(folder_ + "NewImage.jpg"));
}

// The colours ImageMagick reads from a file, each once, as "r,g,b" texts.
std::set<std::string> MagickColours(const std::string& Path) {
    const auto run = RunTool("convert '" + Path + "' -depth 8 -unique-colors txt:- 2>&1");
    std::set<std::string> colours;
    for (size_t at = run.Output.find(": ("); at != std::string::npos; at = run.Output.find(": (", at + 1))
        colours.insert(run.Output.substr(at + 3, run.Output.find(')', at) - at - 3));
    return colours;
}

// "Image Attributes" changes the depth and keeps what the depth holds: a one-colour picture stays
// its colour wherever the depth has it (black and white at "Monochrome", which dithers only the
// tones between; any colour at 16 and 256 colours), and "16-Bit Colour Image" takes every colour
// to the nearest one 5-6-5 pixels hold. What Save writes is read by ImageMagick.
TEST_F(ImageDialogsTest, ColourDepthsKeepTheColoursTheyHold) {
    const struct {
        TImgRGB Colour;
        Integer Depth;
        const char* Shown;
    } cases[] = {
        {ImgRGB(255, 255, 255), 0, "255,255,255"}, {ImgRGB(0, 0, 0), 0, "0,0,0"},
        {ImgRGB(200, 13, 77), 1, "200,13,77"},     {ImgRGB(250, 250, 250), 2, "250,250,250"},
        {ImgRGB(255, 0, 255), 3, "255,0,255"},     {ImgRGB(0, 255, 0), 3, "0,255,0"},
        {ImgRGB(128, 128, 128), 3, "132,130,132"}, {ImgRGB(30, 200, 90), 3, "33,199,90"},
    };
    const std::string file = folder_ + "one.png";
    imagetest::WritePicture(file, 21, 13, [](Integer, Integer) { return ImgRGB(0, 0, 0); });
    StartListing(ExcludeTrailingPathDelimiter(folder_));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Shown) + " at " + std::to_string(c.Depth));
        imagetest::WritePicture(file, 21, 13, [&](Integer, Integer) { return c.Colour; });
        ASSERT_TRUE(frmMain->LoadFile(file, 1));
        dialogs_.AnswerForm(mrOk, [&](TCustomForm* Form) {
            auto* d = dynamic_cast<TdlgAttributes*>(Form);
            EXPECT_EQ(d->cmbDepth->GetItemIndex(), 4);
            d->cmbDepth->SetItemIndex(c.Depth);
        });
        dynamic_cast<TMenuItem*>(frmMain->FindComponent("mkattributes"))->Click();
        frmMain->actSaveFile->Execute();
        EXPECT_FALSE(frmMain->CurrentFile.FileHasChanged);
        EXPECT_EQ(MagickColours(file), std::set<std::string>{c.Shown});
        if (c.Depth == 0) {
            // Black and white is written as 1 bit, and the attributes show "Monochrome" again.
            EXPECT_EQ(RunTool("identify -format '%[png:IHDR.bit-depth-orig] %[type]' '" + file + "'").Output,
                      "1 Bilevel");
            dialogs_.AnswerForm(mrCancel, [](TCustomForm* Form) {
                EXPECT_EQ(dynamic_cast<TdlgAttributes*>(Form)->cmbDepth->GetItemIndex(), 0);
            });
            dynamic_cast<TMenuItem*>(frmMain->FindComponent("mkattributes"))->Click();
        }
    }
}

// The merge: OK waits for a source; the preview follows the track bar once its timer fires;
// OK blends the source in at the level.
TEST_F(ImageDialogsTest, MergeBlendsTheSourceAtTheLevelWithADelayedPreview) {
    StartOn("p.png", 12, 9);
    WritePattern(folder_ + "other.png", 12, 9);
    // The other picture: the pattern turned upside down.
    ASSERT_EQ(RunTool("convert '" + folder_ + "other.png' -flip '" + folder_ + "other.png'").Status, 0);
    auto base = Load(folder_ + "p.png");
    auto other = Load(folder_ + "other.png");
    dialogs_.AnswerForm(mrOk, [&](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgMerge*>(Form);
        ASSERT_NE(d, nullptr);
        EXPECT_FALSE(d->btnok->GetEnabled());
        EXPECT_FALSE(d->LoadSource(folder_ + "missing.png"));
        EXPECT_FALSE(d->btnok->GetEnabled());
        EXPECT_EQ(d->Edit1->GetText(), "");
        ASSERT_TRUE(d->LoadSource(folder_ + "other.png"));
        EXPECT_TRUE(d->btnok->GetEnabled());
        const std::string at50 = PixelsOf(d->ImagoView1->GetBitmap());
        d->TrackBar1->SetPosition(40);
        d->TrackBar1->SetPosition(30);
        EXPECT_EQ(d->GroupBox2->GetCaption(), " Merge 70%");
        EXPECT_TRUE(d->Timer1->GetEnabled());
        EXPECT_EQ(d->Timer1->GetInterval(), TdlgMerge::PreviewDelay);
        EXPECT_EQ(PixelsOf(d->ImagoView1->GetBitmap()), at50);  // not before the timer fires
        d->Timer1->OnTimer(d->Timer1);
        EXPECT_FALSE(d->Timer1->GetEnabled());
        EXPECT_NE(PixelsOf(d->ImagoView1->GetBitmap()), at50);
        d->btnok->Click();
    });
    dynamic_cast<TMenuItem*>(frmMain->FindComponent("mkMergeImage"))->Click();
    EXPECT_TRUE(frmMain->CurrentFile.FileHasChanged);
    // 30 % of the image and 70 % of the source, to the level.
    for (auto [x, y] : {std::pair{0, 0}, {5, 4}, {11, 8}}) {
        const Byte* p = static_cast<const Byte*>(Shown()->ScanLine(y)) + x * 3;
        const Byte* a = static_cast<const Byte*>(base->ScanLine(y)) + x * 3;
        const Byte* b = static_cast<const Byte*>(other->ScanLine(y)) + x * 3;
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], (a[c] * 30 + b[c] * 70) / 100.0, 1.0) << x << "," << y << " " << c;
    }
}

TEST_F(ImageDialogsTest, TheJPEGQualityEditAndTrackBarFollowEachOther) {
    Start();
    auto* d = new TdlgJPEG(frmMain);
    d->QualityTrack->SetPosition(42);
    EXPECT_EQ(d->QualityEdit->GetText(), "42");
    d->QualityEdit->SetText("88");
    EXPECT_EQ(d->QualityTrack->GetPosition(), 88);
    d->QualityEdit->SetText("abc");
    EXPECT_EQ(d->QualityTrack->GetPosition(), 75);
    Word key = VK_RETURN;
    d->QualityEditKeyDown(d->QualityEdit, key, {});
    EXPECT_EQ(d->QualityEdit->GetText(), "75");
    d->Free();
}

}  // namespace
