// The image commands and the saving of the shown image: the rules without a window (the save
// filter, the depth entries, the levels stretch), then the started program editing an image
// (checked against ImageMagick and a numpy script of the levels stretch) and saving it through
// the overwrite protocol, with the current file following a save under a new name.

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "app/file_error_rules.h"
#include "app/image_edit_rules.h"
#include "app/tests/image_test_support.h"
#include "app/tests/program_test.h"
#include "catalogue/file_list.h"
#include "catalogue/img_functions.h"
#include "catalogue/temp_db.h"
#include "catalogue/thumb_grid.h"
#include "dialogs/attributes.h"
#include "dialogs/jpeg_quality.h"
#include "dialogs/overwrite.h"
#include "framework/actions.h"
#include "framework/comctrls.h"
#include "framework/graphics.h"
#include "framework/menus.h"
#include "framework/std_controls.h"
#include "framework/testing/tool_run.h"
#include "framework/testing/ui_test.h"
#include "framework/thread.h"
#include "imaging/dialogs/img_file_dialogs.h"
#include "imaging/formats/imago_io.h"
#include "imaging/img_proc.h"
#include "imaging/img_view.h"

namespace {

using testtools::RunTool;

// ---------------------------------------------------------------------------------------------
// The rules

TEST(ImageEditRules, TheSaveFilterEntryFollowsTheDefaultNamesExtension) {
    const std::string filter = ImageSaveFilter();
    EXPECT_EQ(filter.substr(0, 29), "Compuserve GIF (*.GIF)|*.gif|");
    EXPECT_NE(filter.find("|Windows RLE Bitmap (*.RLE)|*.rle"), std::string::npos);
    const struct {
        const char* Name;
        Integer Index;
    } cases[] = {{"/p/a.gif", 1},  {"/p/a.JPG", 2},  {"a.jpeg", 3},  {"a.TIFF", 9},
                 {"a.tif", 8},     {"a.jpe", 0},     {"a.rle", 11},  {"a.targa", 7},
                 {"a", 0},         {"", 0},          {"a.ico", 0}};
    for (const auto& c : cases) EXPECT_EQ(ImageSaveFilterIndex(c.Name), c.Index) << c.Name;
}

TEST(ImageEditRules, DepthsAndTheLevelsStretch) {
    const struct {
        Integer Bits, Entry;
    } depths[] = {{1, 0}, {4, 1}, {8, 2}, {16, 3}, {24, 4}, {2, -1}, {32, -1}};
    for (const auto& d : depths) EXPECT_EQ(DepthEntryOfBits(d.Bits), d.Entry) << d.Bits;

    TLevelStretch levels;
    levels.Low = {50, 0, 10};
    levels.High = {200, 255, 11};
    EXPECT_TRUE(CanStretchLevels(levels));
    const struct {
        int C;
        Integer V;
        Byte Out;
    } cases[] = {{0, 0, 0},     {0, 50, 0},     {0, 125, 128}, {0, 200, 255}, {0, 255, 255},
                 {0, 51, 2},    {1, 77, 77},    {2, 10, 0},    {2, 11, 255},  {2, 9, 0}};
    for (const auto& c : cases) EXPECT_EQ(StretchedLevel(levels, c.C, c.V), c.Out) << c.C << " " << c.V;
    levels.High[1] = 0;
    EXPECT_FALSE(CanStretchLevels(levels));
}

TEST(ImageEditRules, SaveKeepsAJPEGsOwnQualityAndGivesOthersTheQualityTheUserSet) {
    const struct {
        Integer IO, Default;
        bool Advanced, Resaving;
        Integer Written;
    } cases[] = {{kLibraryJPEGQuality, 75, false, false, 75},
                 {60, 90, false, false, 90},
                 {kLibraryJPEGQuality, 80, true, false, 80},
                 {60, 80, true, false, 60},
                 {60, 0, false, false, 60},
                 // Over the JPEG it was read from: the file's own, or what the user chose since.
                 {95, 75, false, true, 95},
                 {95, 75, true, true, 95},
                 {kLibraryJPEGQuality, 75, false, true, kLibraryJPEGQuality}};
    for (const auto& c : cases)
        EXPECT_EQ(QualityForSave(c.IO, c.Default, c.Advanced, c.Resaving), c.Written)
            << c.IO << " " << c.Default << " " << c.Advanced << " " << c.Resaving;
}

class ImageSaveTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        folder_ = dir_ + "Photos/";
        other_ = dir_ + "Other/";
        ASSERT_TRUE(ForceDirectories(folder_));
        ASSERT_TRUE(ForceDirectories(other_));
        RunOnce();
        Store(MainSettingsKey, {{"ImageFormat", "*.jpg;*.png;*.bmp;#3#3#0#"}});
    }
    // Starts the program listing the folder with the named files in it.
    void StartIn(const std::vector<std::string>& Names) {
        for (const std::string& name : Names) std::ofstream(folder_ + name, std::ios::binary) << name;
        StartListing(ExcludeTrailingPathDelimiter(folder_));
        ASSERT_EQ(frmMain->GetDirTreePath(), folder_);
    }
    Integer Key(const std::string& Name) { return dmTempDB->FindKeyIDOfFile(folder_ + Name); }
    static std::string Pixels(const std::string& Path) { return imagetest::PixelText(Path); }
    static std::string PixelsOf(TBitmap* Bitmap) { return imagetest::PixelText(Bitmap); }
    static void WritePattern(const std::string& Path, Integer W, Integer H) { imagetest::WritePattern(Path, W, H); }
    std::string Convert(const std::string& Source, const std::string& Options) {
        return imagetest::PixelText(imagetest::Converted(Source, Options, dir_).get());
    }
    // Shows the file.
    void Show(const std::string& Name) {
        ASSERT_TRUE(frmMain->LoadFile(folder_ + Name, 1));
        ASSERT_FALSE(frmMain->State.LastLoadFailed);
        ASSERT_EQ(frmMain->CurrentFile.Name, Name);
    }
    std::string Shown() { return PixelsOf(frmMain->imgimage->GetBitmap()); }
    static std::string Bytes(const std::string& Path) {
        std::ifstream in(Path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void MakeCurrent(const std::string& Name) {
        ASSERT_TRUE(frmMain->SetCurrentFile(folder_ + Name));
        ASSERT_EQ(frmMain->CurrentFile.Name, Name);
    }

    std::string folder_, other_;
};

TEST_F(ImageSaveTest, TheCurrentFileFollowsANewNameInTheFolderTable) {
    StartIn({"a.jpg", "b.jpg"});
    MakeCurrent("a.jpg");
    const Integer keyA = Key("a.jpg");

    // A new file beside the others gets a row of its own and the focus.
    std::ofstream(folder_ + "c.png") << "c";
    EXPECT_TRUE(frmMain->UpdateCurrentFilename(folder_ + "c.png", true));
    EXPECT_EQ(frmMain->CurrentFile.FullName, folder_ + "c.png");
    EXPECT_EQ(frmMain->CurrentFile.Name, "c.png");
    EXPECT_EQ(frmMain->CurrentFile.Path, folder_);
    EXPECT_GT(Key("c.png"), 0);
    EXPECT_EQ(frmMain->CurrentFile.KeyID, Key("c.png"));
    EXPECT_EQ(frmMain->GridControl->GetFocusedKeyID(), Key("c.png"));
    EXPECT_GT(Key("a.jpg"), 0);
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"a.jpg", "b.jpg", "c.png"}));
    EXPECT_NE(frmMain->lblfile->GetCaption().find(folder_ + "c.png"), std::string::npos);
    EXPECT_FALSE(frmMain->State.FolderRelistPending);

    // The same name again finds its row rather than adding one.
    frmMain->CurrentFile.NewlyCreatedFile = true;
    frmMain->AddCurrentFileToFolderDB(false);
    EXPECT_FALSE(frmMain->CurrentFile.NewlyCreatedFile);
    EXPECT_EQ(ListedNames().size(), 3u);

    // An existing file's row follows it to its new name; a row that held that name goes.
    MakeCurrent("a.jpg");
    std::ofstream(folder_ + "d.jpg") << "d";
    EXPECT_TRUE(frmMain->UpdateCurrentFilename(folder_ + "b.jpg", false));
    EXPECT_EQ(Key("b.jpg"), keyA);
    EXPECT_EQ(Key("a.jpg"), -1);
    EXPECT_EQ(frmMain->GridControl->GetFocusedKeyID(), keyA);

    // A file saved in another folder has the folder listed again after the dialog.
    EXPECT_TRUE(frmMain->UpdateCurrentFilename(other_ + "e.jpg", true));
    EXPECT_EQ(frmMain->CurrentFile.Path, other_);
    EXPECT_TRUE(frmMain->State.FolderRelistPending);
    EXPECT_EQ(Key("e.jpg"), -1);
}

// The quarter turns, the negative and the crop agree with ImageMagick; each flags the file as
// changed, and Save writes what is shown over the file.
TEST_F(ImageSaveTest, EditsAgreeWithImageMagickAndSaveWritesThem) {
    WritePattern(folder_ + "p.png", 7, 5);
    StartIn({});
    Show("p.png");
    const std::string source = dir_ + "source.png";
    ASSERT_TRUE(CopyFileVerified(folder_ + "p.png", source));
    ASSERT_EQ(Shown(), Pixels(source));
    EXPECT_FALSE(frmMain->actSaveFile->GetEnabled());

    frmMain->actImageRotateLeft->Execute();
    EXPECT_EQ(Shown(), Convert(source, "-rotate -90"));
    EXPECT_TRUE(frmMain->CurrentFile.FileHasChanged);
    EXPECT_TRUE(frmMain->actSaveFile->GetEnabled());
    frmMain->actImageRotateRight->Execute();
    frmMain->actImageRotateRight->Execute();
    EXPECT_EQ(Shown(), Convert(source, "-rotate 90"));
    frmMain->actImageRotateLeft->Execute();
    EXPECT_EQ(Shown(), Pixels(source));

    dynamic_cast<TMenuItem*>(frmMain->FindComponent("mkNegative"))->Click();
    EXPECT_EQ(Shown(), Convert(source, "-negate"));

    // Crop needs a selection: without one the rectangle tool comes and nothing changes.
    dialogs_.Answer(mrOk);
    frmMain->actImageCrop->Execute();
    EXPECT_EQ(dialogs_.Requests().back().Text,
              "To crop the current image your must first select the area that you would like to crop to!");
    EXPECT_TRUE(frmMain->actSelectRect->GetChecked());
    EXPECT_EQ(Shown(), Convert(source, "-negate"));
    frmMain->imgimage->SelectRectangle(1, 1, 5, 4);
    frmMain->actImageCrop->Execute();
    EXPECT_EQ(Shown(), Convert(source, "-negate -crop 4x3+1+1 +repage"));

    const std::string before = ReadFile(folder_ + "p.png");
    frmMain->actSaveFile->Execute();
    EXPECT_FALSE(frmMain->CurrentFile.FileHasChanged);
    EXPECT_EQ(Pixels(folder_ + "p.png"), Convert(source, "-negate -crop 4x3+1+1 +repage"));
    EXPECT_NE(ReadFile(folder_ + "p.png"), before);
    const auto identify = RunTool("identify -format '%w x %h %m' '" + folder_ + "p.png'");
    EXPECT_EQ(identify.Output, "4 x 3 PNG");
}

// Auto Colour Enhance stretches every channel between its cut-offs as a numpy script of the
// formula does; a channel of one level stops it before any pixel changes.
TEST_F(ImageSaveTest, AutoColourEnhanceAgreesWithTheFormulaAndChecksEveryChannelFirst) {
    if (RunTool("/usr/bin/python3 -c 'import numpy' 2>&1").Status != 0) GTEST_SKIP() << "python3-numpy is missing";
    // Levels spread over most of the range, with a few stray pixels at both ends.
    unsigned seed = 7;
    auto level = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % 97 == 0 ? Byte((seed >> 4) % 2 ? 3 : 251) : Byte(40 + (seed >> 16) % 150);
    };
    imagetest::WritePicture(folder_ + "e.png", 40, 30, [&](Integer, Integer) {
        const Byte r = level(), g = level();
        return ImgRGB(r, g, level());
    });
    WritePattern(folder_ + "flat.png", 6, 4);
    StartIn({});
    Show("e.png");
    // The numpy script reads and writes rows of "r,g,b;" text.
    const std::string in = dir_ + "in.txt", script = dir_ + "stretch.py";
    std::ofstream(in) << Shown();
    std::ofstream(script) << R"(import sys, numpy as np
head, body = open(sys.argv[1]).read().split(':')
w, h = map(int, head.split('x'))
a = np.array([[int(v) for v in p.split(',')] for p in body.split(';') if p], dtype=np.int64).reshape(h * w, 3)
out = np.empty_like(a)
for c in range(3):
    hist = np.bincount(a[:, c], minlength=256)
    total = hist.sum()
    low = int(np.argmax(np.cumsum(hist) > int(total * 0.002)))
    high = 255 - int(np.argmax(np.cumsum(hist[::-1]) > int(total * 0.004)))
    out[:, c] = np.clip(np.rint((a[:, c] - low) * 255.0 / (high - low)), 0, 255)
sys.stdout.write(head + ':' + ''.join('%d,%d,%d;' % tuple(p) for p in out))
)";
    const auto oracle = RunTool("/usr/bin/python3 '" + script + "' '" + in + "' 2>&1");
    ASSERT_EQ(oracle.Status, 0) << oracle.Output;
    dynamic_cast<TMenuItem*>(frmMain->FindComponent("AutoColourEnhance1"))->Click();
    EXPECT_EQ(Shown(), oracle.Output);
    EXPECT_TRUE(frmMain->CurrentFile.FileHasChanged);
    EXPECT_TRUE(dialogs_.Requests().empty());

    // Green is one level in every pixel: the message, nothing changed, nothing flagged.
    frmMain->SetFileChanged(false);
    Show("flat.png");
    TBitmap* shown = frmMain->imgimage->GetBitmap();
    for (Integer y = 0; y < 4; ++y) {
        Byte* p = static_cast<Byte*>(shown->ScanLine(y));
        for (Integer x = 0; x < 6; ++x) p[x * 3 + 1] = 90;
    }
    const std::string flat = Shown();
    dialogs_.Answer(mrOk);
    dynamic_cast<TMenuItem*>(frmMain->FindComponent("AutoColourEnhance1"))->Click();
    EXPECT_EQ(dialogs_.Requests().back().Text, "Error encountered whilst performing colour enhancement on your image!");
    EXPECT_EQ(Shown(), flat);
    EXPECT_FALSE(frmMain->CurrentFile.FileHasChanged);
}

// Save as: the JPEG quality question follows the settings, the overwrite question comes with
// the new file already made beside the old one, and a refusal or a failure keeps the old file.
TEST_F(ImageSaveTest, SaveAsAsksTheQualityAndTheOverwriteQuestionAndKeepsTheOldFileOnRefusal) {
    WritePattern(folder_ + "p.png", 7, 5);
    WritePattern(folder_ + "taken.jpg", 3, 3);
    StartIn({});
    Show("p.png");
    frmMain->Settings.UseDefaultJPEGComp = false;
    frmMain->Settings.DefaultJPEGQuality = 60;
    dynamic_cast<TMenuItem*>(frmMain->FindComponent("mkNegative"))->Click();
    const std::string taken = ReadFile(folder_ + "taken.jpg");

    // The dialog offers the current name with its filter entry; the quality form starts at the
    // default and its answer becomes the default; the overwrite question is answered "No".
    dialogs_.AnswerFiles(mrOk, {folder_ + "taken.jpg"});
    dialogs_.AnswerForm(mrOk, [](TCustomForm* Form) {
        auto* jpeg = dynamic_cast<TdlgJPEG*>(Form);
        ASSERT_NE(jpeg, nullptr);
        EXPECT_EQ(jpeg->QualityTrack->GetPosition(), 60);
        EXPECT_TRUE(jpeg->Chksetasdefault->GetVisible());
        jpeg->QualityTrack->SetPosition(90);
    });
    dialogs_.AnswerForm(mrNo, [&](TCustomForm* Form) { EXPECT_NE(dynamic_cast<TdlgOverwrite*>(Form), nullptr); });
    frmMain->mkSaveAs->Click();
    const TDialogRequest& save = dialogs_.Requests().front();
    EXPECT_EQ(save.Caption, "Please choose a filename");
    EXPECT_EQ(save.FilterIndex, 5);
    EXPECT_EQ(frmMain->Settings.DefaultJPEGQuality, 90);
    EXPECT_EQ(ReadFile(folder_ + "taken.jpg"), taken);
    EXPECT_EQ(frmMain->CurrentFile.Name, "p.png");
    EXPECT_TRUE(frmMain->CurrentFile.FileHasChanged);
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"p.png", "taken.jpg"}));

    // "Yes" replaces it: the current file is the JPEG now, at the quality chosen.
    dialogs_.Clear();
    frmMain->Settings.UseDefaultJPEGComp = true;
    dialogs_.AnswerFiles(mrOk, {folder_ + "taken.jpg"});
    dialogs_.AnswerForm(mrYes);
    frmMain->mkSaveAs->Click();
    EXPECT_EQ(dialogs_.Requests().size(), 2u);  // no quality question
    EXPECT_EQ(frmMain->CurrentFile.FullName, folder_ + "taken.jpg");
    EXPECT_FALSE(frmMain->CurrentFile.FileHasChanged);
    EXPECT_EQ(RunTool("identify -format '%w x %h %m %Q' '" + folder_ + "taken.jpg'").Output, "7 x 5 JPEG 90");

    // With the advanced options on the dialog offers them and no quality is asked.
    dialogs_.Clear();
    frmMain->Settings.AdvancedSave = true;
    frmMain->Settings.UseDefaultJPEGComp = false;
    dynamic_cast<TMenuItem*>(frmMain->FindComponent("mkNegative"))->Click();
    dialogs_.AnswerFiles(mrOk, {folder_ + "advanced.jpg"});
    frmMain->mkSaveAs->Click();
    EXPECT_EQ(dialogs_.Requests().size(), 1u);
    EXPECT_TRUE(frmMain->imgSaveDialog->GetExOptions().Contains(sdShowAdvanced));
    EXPECT_TRUE(FileExists(folder_ + "advanced.jpg"));
    frmMain->Settings.AdvancedSave = false;
    frmMain->Settings.UseDefaultJPEGComp = true;

    // A name no writer takes: the error saying why, nothing written, the state kept.
    dialogs_.Clear();
    dynamic_cast<TMenuItem*>(frmMain->FindComponent("mkNegative"))->Click();
    dialogs_.AnswerFiles(mrOk, {folder_ + "x.ico"});
    dialogs_.Answer(mrOk);
    frmMain->mkSaveAs->Click();
    EXPECT_EQ(dialogs_.Requests().back().Text,
              "An error was encountered saving the file, " + folder_ +
                  "x.ico!  Pictures cannot be saved as .ico files: save it under a name ending in .gif, .jpg, .pcx, "
                  ".png, .tga, .tif or .bmp (Save as..).");
    EXPECT_FALSE(FileExists(folder_ + "x.ico"));
    EXPECT_TRUE(frmMain->CurrentFile.FileHasChanged);
    EXPECT_EQ(frmMain->CurrentFile.Name, "advanced.jpg");
}

// A new image whose name is taken asks before it replaces the file; a failed save shows the
// save error and keeps the file and the changed state.
TEST_F(ImageSaveTest, SaveOfANewImageAsksBeforeReplacingAndAFailedSaveKeepsEverything) {
    WritePattern(folder_ + "p.png", 7, 5);
    StartIn({});
    Show("p.png");
    // A new image is named in the current folder (the test environment puts it back).
    ASSERT_TRUE(SetCurrentDir(folder_));
    const std::string newName = frmMain->GetFolder(5) + "NewImage.jpg";
    ASSERT_EQ(newName, folder_ + "NewImage.jpg");
    WritePattern(newName, 2, 2);
    const std::string old = ReadFile(newName);
    frmMain->SetUpNewImage();
    EXPECT_TRUE(frmMain->CurrentFile.NewlyCreatedFile);
    EXPECT_EQ(frmMain->CurrentFile.FullName, newName);
    dialogs_.AnswerForm(mrNo, [](TCustomForm* Form) { EXPECT_NE(dynamic_cast<TdlgOverwrite*>(Form), nullptr); });
    frmMain->actSaveFile->Execute();
    EXPECT_EQ(ReadFile(newName), old);
    EXPECT_TRUE(frmMain->CurrentFile.FileHasChanged);
    EXPECT_TRUE(frmMain->CurrentFile.NewlyCreatedFile);

    dialogs_.AnswerForm(mrYes);
    frmMain->actSaveFile->Execute();
    EXPECT_FALSE(frmMain->CurrentFile.FileHasChanged);
    EXPECT_FALSE(frmMain->CurrentFile.NewlyCreatedFile);
    EXPECT_EQ(RunTool("identify -format '%w x %h %m' '" + newName + "'").Output, "7 x 5 JPEG");
    std::remove(newName.c_str());

    // A folder in the way of the file: the write fails, the save error shows and names the cause.
    Show("p.png");
    dynamic_cast<TMenuItem*>(frmMain->FindComponent("mkNegative"))->Click();
    const std::string before = ReadFile(folder_ + "p.png");
    frmMain->CurrentFile.FullName = folder_ + "blocked.png";
    ASSERT_TRUE(ForceDirectories(folder_ + "blocked.png/inside"));
    dialogs_.Answer(mrOk);
    frmMain->actSaveFile->Execute();
    EXPECT_EQ(dialogs_.Requests().back().Text,
              "An error was encountered saving the file, " + folder_ + "blocked.png!  Is a directory.");
    EXPECT_TRUE(DirectoryExists(folder_ + "blocked.png/inside"));
    EXPECT_TRUE(frmMain->CurrentFile.FileHasChanged);
    EXPECT_EQ(ReadFile(folder_ + "p.png"), before);
}

// Grey scale agrees with ImageMagick's Rec. 709 luma; Undo takes back the last change; Copy and
// Paste as New make the clipboard's picture a new image.
TEST_F(ImageSaveTest, GreyScaleUndoAndTheClipboardMakeANewImage) {
    WritePattern(folder_ + "p.png", 7, 5);
    StartIn({});
    Show("p.png");
    const std::string source = folder_ + "p.png";
    const std::string original = Shown();
    dynamic_cast<TMenuItem*>(frmMain->FindComponent("mkGreyScale"))->Click();
    // Each pixel turns grey at the level of its luma, within two levels of ImageMagick's (the
    // library weighs the channels in whole hundredths).
    const std::unique_ptr<TBitmap> luma = imagetest::Converted(source, "-grayscale Rec709Luma", dir_);
    TBitmap* grey = frmMain->imgimage->GetBitmap();
    ASSERT_EQ(grey->GetPixelFormat(), pf24bit);
    ASSERT_EQ(grey->GetWidth(), luma->GetWidth());
    ASSERT_EQ(grey->GetHeight(), luma->GetHeight());
    int off = 0;
    std::string first;
    for (Integer y = 0; y < grey->GetHeight(); ++y) {
        const auto* ours = static_cast<const TImgRGB*>(grey->ScanLine(y));
        const auto* theirs = static_cast<const TImgRGB*>(luma->ScanLine(y));
        for (Integer x = 0; x < grey->GetWidth(); ++x) {
            const TImgRGB o = ours[x];
            if (o.r == o.g && o.g == o.b && std::abs(int(o.g) - int(theirs[x].g)) <= 2) continue;
            if (off++ == 0)
                first = std::to_string(x) + "," + std::to_string(y) + ": ours " + std::to_string(o.r) + "," +
                        std::to_string(o.g) + "," + std::to_string(o.b) + ", luma " + std::to_string(theirs[x].g);
        }
    }
    EXPECT_EQ(off, 0) << "pixels off, the first at " << first;
    EXPECT_TRUE(frmMain->CurrentFile.FileHasChanged);

    frmMain->UpdateButtonDisplay();
    ASSERT_TRUE(frmMain->actImageUndo->GetEnabled());
    frmMain->actImageUndo->Execute();
    EXPECT_EQ(Shown(), original);
    EXPECT_FALSE(frmMain->actImageUndo->GetEnabled());
    EXPECT_TRUE(frmMain->CurrentFile.FileHasChanged);  // the changed state stays

    frmMain->actImageCopyExecute(nullptr);
    ASSERT_TRUE(frmMain->ClipboardContainsImageFormat());
    ASSERT_TRUE(SetCurrentDir(folder_));
    dialogs_.Answer(mrNo);  // the changed p.png is not saved
    frmMain->actImagePasteAsNewExecute(nullptr);
    EXPECT_EQ(dialogs_.Requests().back().Text,
              "The image, " + folder_ + "p.png has changed.  Do you want to save your changes?");
    EXPECT_EQ(frmMain->CurrentFile.FullName, folder_ + "NewImage.jpg");
    EXPECT_TRUE(frmMain->CurrentFile.NewlyCreatedFile);
    EXPECT_TRUE(frmMain->CurrentFile.FileHasChanged);
    EXPECT_EQ(Shown(), original);
    EXPECT_EQ(Pixels(source), original);
}

// A photograph larger than the viewer shows from a copy reduced for the screen, but whatever uses
// its pixels has the whole picture: copied, the clipboard holds it whole; turned and saved, it is
// written at its whole size.
TEST_F(ImageSaveTest, APictureShownFromAReducedCopyIsCopiedTurnedAndSavedWhole) {
    ASSERT_EQ(RunTool("convert -size 2400x1800 gradient:red-blue -quality 90 '" + folder_ + "big.jpg'").Status, 0);
    StartIn({});
    Show("big.jpg");
    TImagoView* view = frmMain->imgimage;
    ASSERT_TRUE(view->HasScreenCopy()) << "a viewer of " << view->GetWidth() << " x " << view->GetHeight();
    EXPECT_EQ(view->GetBitmap()->GetWidth(), 2400);
    EXPECT_EQ(view->GetBitmap()->GetHeight(), 1800);
    EXPECT_LT(view->GetZoom(), 100);
    EXPECT_NE(frmMain->lblfile->GetCaption().find("(2400x1800x24bit"), std::string::npos);

    frmMain->actImageCopyExecute(nullptr);
    EXPECT_EQ(uitest::ClipboardImage().Width, 2400);
    EXPECT_EQ(uitest::ClipboardImage().Height, 1800);

    frmMain->actImageRotateLeft->Execute();
    EXPECT_FALSE(view->HasScreenCopy());
    frmMain->actSaveFile->Execute();
    EXPECT_FALSE(frmMain->CurrentFile.FileHasChanged);
    EXPECT_EQ(RunTool("identify -format '%w x %h' '" + folder_ + "big.jpg'").Output, "1800 x 2400");
}

// While a photograph larger than the viewer loads, the thumbnail the grid holds of it stands in,
// enlarged, until its rows come; what the program then holds, saves and names is the picture. A
// photograph whose data is cut short still says that it could not be read, and one whose load a
// key stops leaves no thumbnail behind.
TEST_F(ImageSaveTest, TheThumbnailOfAPhotoStandsInWhileItLoads) {
    ASSERT_EQ(RunTool("convert -size 2400x1800 xc:red -quality 90 '" + folder_ + "big.jpg'").Status, 0);
    ASSERT_EQ(RunTool("cp '" + folder_ + "big.jpg' '" + folder_ + "stop.jpg'").Status, 0);
    {
        std::ifstream in(folder_ + "big.jpg", std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(folder_ + "cut.jpg", std::ios::binary) << data.substr(0, data.size() / 3);
    }
    StartIn({});
    TBitmap thumbnail;
    thumbnail.SetPixelFormat(pf24bit);
    thumbnail.SetSize(120, 90);
    thumbnail.GetCanvas()->GetBrush()->SetColor(clLime);
    thumbnail.GetCanvas()->FillRect(TRect(0, 0, 120, 90));
    TImagoView* view = frmMain->imgimage;
    // The middle of where the 4:3 picture shows fitted.
    const Integer w = view->GetClientWidth(), h = view->GetClientHeight();
    const Integer placeW = std::min(w, h * 4 / 3), placeH = placeW * 3 / 4;
    const Integer midX = (view->GetCenter() ? (w - placeW) / 2 : 0) + placeW / 2;
    const Integer midY = (view->GetCenter() ? (h - placeH) / 2 : 0) + placeH / 2;
    for (const char* name : {"big.jpg", "cut.jpg"}) {
        SCOPED_TRACE(name);
        const bool cut = std::string(name) == "cut.jpg";
        // The test's own thumbnail is the one the grid holds, whatever its workers made first.
        frmMain->ThumbGrid->InvalidateThumbnail(0, folder_ + name);
        frmMain->ThumbGrid->AddToMemoryCache(&thumbnail, folder_ + name);
        // The decoding waits until the viewer has been looked at with the thumbnail in it: at the
        // copy's first rows, and after the copy, for a photo cut short shows no rows (else the
        // whole load may end before the window takes a turn).
        std::atomic<bool> looked{false};
        TColor middle = clNone;
        auto untilLooked = [&] {
            for (int turn = 0; turn < 30000 && !looked.load(); ++turn) TThread::Synchronize(nullptr, [] {});
        };
        TImgFunctions::SetCopyRowsHookForTesting([&](Integer) { untilLooked(); });
        TImgFunctions::SetOffThreadHookForTesting(untilLooked);
        TImagoIO* io = frmMain->imgimageio;
        const TProgressEvent progress = io->OnProgress;
        io->OnProgress = [&](TObject* Sender, Integer Percent) {
            if (!looked && view->HasPlaceholder()) {
                EXPECT_EQ(view->GetBitmap()->GetWidth(), 1);
                middle = uitest::Capture(view).Pixel(midX, midY);
                looked = true;
            }
            progress(Sender, Percent);
        };
        frmMain->LoadFile(folder_ + name, 1);
        io->OnProgress = progress;
        TImgFunctions::SetCopyRowsHookForTesting(nullptr);
        TImgFunctions::SetOffThreadHookForTesting(nullptr);
        EXPECT_TRUE(looked);
        EXPECT_EQ(middle, clLime) << std::hex << middle;
        EXPECT_FALSE(view->HasPlaceholder());
        EXPECT_EQ(frmMain->State.LastLoadFailed, cut);
        EXPECT_EQ(
            frmMain->lblfile->GetCaption().find("Error encountered whilst loading this file.") != std::string::npos,
            cut);
        EXPECT_NE(uitest::Capture(view).Pixel(midX, midY), clLime);
        if (cut) continue;
        EXPECT_EQ(view->GetBitmap()->GetWidth(), 2400);
        EXPECT_NE(frmMain->lblfile->GetCaption().find("(2400x1800x24bit"), std::string::npos);
        frmMain->actImageRotateLeft->Execute();
        frmMain->actSaveFile->Execute();
        EXPECT_EQ(RunTool("identify -format '%w x %h' '" + folder_ + "big.jpg'").Output, "1800 x 2400");
    }
    // A key while it loads stops the load, and the thumbnail goes with it.
    frmMain->ThumbGrid->AddToMemoryCache(&thumbnail, folder_ + "stop.jpg");
    TImagoIO* io = frmMain->imgimageio;
    const TProgressEvent progress = io->OnProgress;
    std::atomic<bool> stopped{false};
    TImgFunctions::SetCopyRowsHookForTesting([&](Integer) {
        for (int turn = 0; turn < 30000 && !stopped.load(); ++turn) TThread::Synchronize(nullptr, [] {});
    });
    io->OnProgress = [&](TObject* Sender, Integer Percent) {
        if (!stopped && view->HasPlaceholder()) stopped = frmMain->State.LoadCancelRequested = true;
        progress(Sender, Percent);
    };
    frmMain->LoadFile(folder_ + "stop.jpg", 1);
    io->OnProgress = progress;
    TImgFunctions::SetCopyRowsHookForTesting(nullptr);
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(frmMain->State.ReloadPending);
    EXPECT_FALSE(view->HasPlaceholder());
    EXPECT_FALSE(view->HasScreenCopy());
}

// Leaving a new image asks to save it; in bookmarks mode the saved file joins the bookmark list.
TEST_F(ImageSaveTest, ANewImageSavedWhenLeftInBookmarksModeJoinsTheList) {
    WritePattern(folder_ + "p.png", 7, 5);
    StartIn({});
    frmMain->SetTabToMode(4);
    ASSERT_EQ(frmMain->Mode, 4);
    ASSERT_TRUE(SetCurrentDir(folder_));
    frmMain->SetUpNewImage();
    frmMain->Settings.UseDefaultJPEGComp = true;
    dialogs_.Answer(mrYes);
    dialogs_.AnswerFiles(mrOk, {folder_ + "drawing.png"});
    EXPECT_TRUE(frmMain->prompttosavecurrentfile());
    EXPECT_EQ(dialogs_.Requests().front().Text, "The file, NewImage.jpg, has changed.  Do you want to save it?");
    EXPECT_TRUE(FileExists(folder_ + "drawing.png"));
    EXPECT_EQ(frmMain->CurrentFile.FullName, folder_ + "drawing.png");
    EXPECT_GT(dmTempDB->FindKeyIDOfFile(folder_ + "drawing.png"), 0);

    // A cancelled save dialog keeps the user with the new image.
    frmMain->SetUpNewImage();
    dialogs_.Answer(mrYes);
    dialogs_.AnswerFiles(mrCancel, {});
    EXPECT_FALSE(frmMain->prompttosavecurrentfile());
    EXPECT_TRUE(frmMain->CurrentFile.FileHasChanged);
}

// Adjust Colours and Image Effects open the processing previews inside the dialog bracket; the
// file counts as changed only when they were applied.
TEST_F(ImageSaveTest, ThePreviewPagesFlagTheFileOnlyWhenApplied) {
    WritePattern(folder_ + "p.png", 7, 5);
    StartIn({});
    Show("p.png");
    for (const char* item : {"mkEditColours", "mkImageEffects"}) {
        SCOPED_TRACE(item);
        frmMain->SetFileChanged(false);
        bool bracketOpen = false;
        dialogs_.AnswerForm(mrCancel, [&](TCustomForm*) { bracketOpen = !frmMain->State.NoDialogOpen; });
        dynamic_cast<TMenuItem*>(frmMain->FindComponent(item))->Click();
        EXPECT_TRUE(bracketOpen);
        EXPECT_TRUE(frmMain->State.NoDialogOpen);
        EXPECT_FALSE(frmMain->CurrentFile.FileHasChanged);
        dialogs_.AnswerForm(mrOk);
        dynamic_cast<TMenuItem*>(frmMain->FindComponent(item))->Click();
        EXPECT_TRUE(frmMain->CurrentFile.FileHasChanged);
    }
    EXPECT_EQ(dialogs_.Requests().size(), 4u);
}

// The Image menu shows its submenus; their commands' keys reach them from the file list.
// Ctrl+S over a JPEG writes it at its own quality and chroma sampling, whatever the default
// quality, unless the user chose a quality in the save options since; a new JPEG is written at
// the default quality.
TEST_F(ImageSaveTest, SaveKeepsAJPEGsOwnQualityAndSampling) {
    ASSERT_EQ(RunTool("convert -size 40x30 gradient:red-blue -quality 95 '" + folder_ + "photo.jpg'").Status, 0);
    StartIn({});
    Show("photo.jpg");
    auto written = [&](const std::string& Name) {
        return RunTool("identify -format '%wx%h %Q %[jpeg:sampling-factor]' '" + folder_ + Name + "'").Output;
    };
    ASSERT_EQ(written("photo.jpg"), "40x30 95 1x1,1x1,1x1");
    const struct {
        Integer Default;
        bool Advanced;
        Integer ChosenQuality;  // 0: none chosen
        const char* Written;
    } cases[] = {
        {75, false, 0, "30x40 95 1x1,1x1,1x1"},  // as a fresh store has it
        {90, false, 0, "40x30 95 1x1,1x1,1x1"},  // the default does not reach it
        {80, true, 0, "30x40 95 1x1,1x1,1x1"},   // nor do the advanced options, untouched
        {80, true, 60, "40x30 60 1x1,1x1,1x1"},  // the advanced options' own
        {75, false, 0, "30x40 60 1x1,1x1,1x1"},  // and it stays the file's
    };
    frmMain->FileGrid->SetFocus();
    for (const auto& c : cases) {
        frmMain->Settings.DefaultJPEGQuality = c.Default;
        frmMain->Settings.AdvancedSave = c.Advanced;
        if (c.ChosenQuality) frmMain->imgimageio->GetParams()->JPEGQuality = c.ChosenQuality;
        uitest::PressKeyOnFocus(VK_OEM_COMMA, {ssAlt});
        uitest::PressKeyOnFocus('S', {ssCtrl});
        EXPECT_FALSE(frmMain->CurrentFile.FileHasChanged);
        EXPECT_EQ(written("photo.jpg"), c.Written) << c.Default << " " << c.Advanced << " " << c.ChosenQuality;
    }

    // A new image saved as "NewImage.jpg" takes the default quality and the library's sampling.
    ASSERT_TRUE(SetCurrentDir(folder_));
    frmMain->Settings.DefaultJPEGQuality = 70;
    frmMain->Settings.AdvancedSave = false;
    dialogs_.AnswerForm(mrOk);
    dynamic_cast<TMenuItem*>(frmMain->FindComponent("ImageFile1"))->Click();
    ASSERT_TRUE(frmMain->CurrentFile.NewlyCreatedFile);
    frmMain->actSaveFile->Execute();
    EXPECT_EQ(written("NewImage.jpg"), "50x50 70 2x2,1x1,1x1");
}

// A picture given to the view afresh takes nothing of the picture shown before: after a CMYK
// progressive JPEG, a picture pasted as a new image and a new image are saved as baseline sRGB
// JPEGs, and after a picture of 256 colours the new image's attributes offer its 24 bits.
TEST_F(ImageSaveTest, ANewOrPastedPictureTakesNothingOfTheOneBefore) {
    ASSERT_EQ(RunTool("convert -size 40x30 gradient:red-blue -colorspace CMYK -interlace JPEG '" + folder_ +
                      "cmyk.jpg'")
                  .Status,
              0);
    ASSERT_EQ(RunTool("convert -size 40x30 gradient:red-blue -colors 200 PNG8:'" + folder_ + "few.png'").Status, 0);
    auto written = [&](const std::string& Name) {
        return RunTool("identify -format '%[colorspace] %[interlace]' '" + folder_ + Name + "'").Output;
    };
    ASSERT_EQ(written("cmyk.jpg"), "CMYK JPEG");
    StartIn({});
    ASSERT_TRUE(SetCurrentDir(folder_));
    auto saveNew = [&] {
        EXPECT_TRUE(frmMain->CurrentFile.NewlyCreatedFile);
        ASSERT_EQ(frmMain->CurrentFile.FullName, folder_ + "NewImage.jpg");
        frmMain->actSaveFile->Execute();
        EXPECT_EQ(written("NewImage.jpg"), "sRGB None");
        ASSERT_TRUE(DeleteFile(folder_ + "NewImage.jpg"));
    };
    Show("cmyk.jpg");
    frmMain->actImageCopyExecute(nullptr);
    frmMain->actImagePasteAsNewExecute(nullptr);
    saveNew();

    Integer depth = -1;
    auto newImage = [&] {
        dialogs_.AnswerForm(mrOk, [&](TCustomForm* Form) {
            depth = dynamic_cast<TdlgAttributes*>(Form)->cmbDepth->GetItemIndex();
        });
        dynamic_cast<TMenuItem*>(frmMain->FindComponent("ImageFile1"))->Click();
    };
    Show("cmyk.jpg");
    newImage();
    saveNew();
    Show("few.png");
    newImage();
    EXPECT_EQ(depth, DepthEntryOfBits(24));
}

// A photo turned and saved keeps its camera data: the Exif block the file held is written again,
// saying the pixels stand upright, as exiftool reads it.
TEST_F(ImageSaveTest, APhotoTurnedAndSavedKeepsItsCameraData) {
    if (RunTool("command -v exiftool").Status != 0) GTEST_SKIP() << "needs exiftool";
    const std::string photo = folder_ + "photo.jpg";
    ASSERT_EQ(RunTool("convert -size 40x30 gradient:red-blue '" + photo + "'").Status, 0);
    ASSERT_EQ(RunTool("exiftool -q -overwrite_original -Make=Phone -Model=P1 '-DateTimeOriginal=2024:01:02 03:04:05' "
                      "-ExposureTime=0.01 -Orientation#=6 '" + photo + "'")
                  .Status,
              0);
    auto camera = [&] {
        return RunTool("exiftool -s3 -n -Make -Model -DateTimeOriginal -ExposureTime -Orientation '" + photo + "'")
            .Output;
    };
    ASSERT_EQ(camera(), "Phone\nP1\n2024:01:02 03:04:05\n0.01\n6\n");
    StartIn({});
    Show("photo.jpg");
    EXPECT_EQ(frmMain->imgimage->GetBitmap()->GetWidth(), 30);
    frmMain->FileGrid->SetFocus();
    uitest::PressKeyOnFocus(VK_OEM_COMMA, {ssAlt});
    uitest::PressKeyOnFocus('S', {ssCtrl});
    EXPECT_FALSE(frmMain->CurrentFile.FileHasChanged);
    EXPECT_EQ(RunTool("identify -format '%wx%h' '" + photo + "'").Output, "40x30");
    EXPECT_EQ(camera(), "Phone\nP1\n2024:01:02 03:04:05\n0.01\n1\n");
}

// A picture whose file holds transparency is not saved over that file without a word: the
// question names what would be lost and offers another name; Cancel leaves the file, No writes
// it. An opaque picture is saved without the question.
TEST_F(ImageSaveTest, SavingOverAFileThatHoldsTransparencyAsksFirst) {
    const std::string clear = folder_ + "clear.png", opaque = folder_ + "opaque.png";
    // Without ImageMagick's gamma, chromaticities and dates, which a save loses too.
    const std::string png = "-define png:exclude-chunks=date,time,gAMA,cHRM PNG";
    ASSERT_EQ(
        RunTool("convert -size 10x8 xc:none -fill red -draw 'rectangle 0,0 4,7' " + png + "32:'" + clear + "'").Status,
        0);
    ASSERT_EQ(RunTool("convert -size 10x8 xc:blue " + png + "24:'" + opaque + "'").Status, 0);
    const std::string original = Bytes(clear);
    StartIn({});
    Show("clear.png");
    frmMain->FileGrid->SetFocus();
    uitest::PressKeyOnFocus(VK_OEM_COMMA, {ssAlt});
    const size_t asked = dialogs_.Requests().size();
    dialogs_.Answer(mrCancel);
    uitest::PressKeyOnFocus('S', {ssCtrl});
    ASSERT_EQ(dialogs_.Requests().size(), asked + 1);
    EXPECT_EQ(dialogs_.Requests().back().Text,
              UnkeptContentQuestion(clear, {"transparent areas"}, "the image editor"));
    EXPECT_EQ(Bytes(clear), original);
    EXPECT_TRUE(frmMain->CurrentFile.FileHasChanged);
    dialogs_.Answer(mrNo);
    uitest::PressKeyOnFocus('S', {ssCtrl});
    EXPECT_EQ(dialogs_.Requests().size(), asked + 2);
    EXPECT_FALSE(frmMain->CurrentFile.FileHasChanged);
    EXPECT_EQ(RunTool("identify -format '%wx%h' '" + clear + "'").Output, "8x10");

    Show("opaque.png");
    frmMain->FileGrid->SetFocus();
    uitest::PressKeyOnFocus(VK_OEM_COMMA, {ssAlt});
    uitest::PressKeyOnFocus('S', {ssCtrl});
    EXPECT_EQ(dialogs_.Requests().size(), asked + 2);
    EXPECT_FALSE(frmMain->CurrentFile.FileHasChanged);
}

// Every kind the window shows, holding each feature its reader sees, turned and saved over
// itself: where its own kind's writer loses the feature, Save (Ctrl+S) and Save as onto it ask
// first, naming what goes, and Cancel, or Yes and a cancelled offer of another name (the kind's
// extension kept), leave the file's bytes as they were; No to Save as onto it writes it, that
// question the only one asked of it (no overwrite question besides); where the writer keeps it,
// the file is saved without a word and still holds it (exiftool and ImageMagick read it back).
TEST_F(ImageSaveTest, SavingOverItsOwnFileAsksForWhatTheWriterLosesAndKeepsTheRest) {
    Store(MainSettingsKey, {{"ImageFormat", "*.jpg;*.png;*.bmp;*.gif;*.tif;*.tga;#3#3#0#"}});
    const std::string icc = dir_ + "small.icc";
    {
        // A colour profile of a header and no tags.
        std::string p(132, '\0');
        p[3] = char(132);
        p.replace(4, 4, "none");
        p[8] = 2;
        p.replace(12, 12, "mntrRGB XYZ ");
        p.replace(36, 4, "acsp");
        p.replace(68, 12, std::string("\0\0\xf6\xd6\0\x01\0\0\0\0\xd3\x2d", 12));
        std::ofstream(icc, std::ios::binary) << p;
    }
    const std::string three = "-size 8x6 xc:red xc:green xc:blue ";
    const std::string clear = "-size 8x6 xc:none -fill red -draw 'rectangle 0,0 3,5' ";
    const std::string one = "-size 8x6 xc:red ";
    // Without ImageMagick's gamma, chromaticities and dates, which every save loses (and names):
    // each file holds the one feature it is made for. Its TIFFs' white point and primaries are
    // taken out below.
    const std::string png = "-define png:exclude-chunks=date,time,gAMA,cHRM PNG";
    const struct {
        const char* Name;
        std::string Make;  // ImageMagick's arguments before the file
        std::vector<std::string> Lost;
        std::string Check;  // for what is kept: a command on the file and what it prints
        std::string Kept;
    } cases[] = {
        {"pages.tif", three + "TIFF:", {"2 more pages"}, "", ""},
        {"frames.gif", three + "GIF:", {"2 more frames"}, "", ""},
        {"clear.gif", clear + "GIF:", {"transparent areas"}, "", ""},
        {"clear.png", clear + png + "32:", {"transparent areas"}, "", ""},
        {"clear.bmp", clear + "BMP:", {"transparent areas"}, "", ""},
        {"clear.tga", clear + "TGA:", {"transparent areas"}, "", ""},
        {"clear.tif", clear + "TIFF:", {"transparent areas"}, "", ""},
        // exiftool's Make goes to a text chunk of the PNG and a tag of the TIFF's own directory.
        {"camera.png", one + png + ":", {"camera data (Exif)", "1 other chunk"}, "", ""},
        {"camera.tif", one + "TIFF:", {"camera data (Exif)", "1 other tag"}, "", ""},
        // libpng writes no profile without tags (a TIFF or JPEG holds any).
        {"profile.png", one + "-profile '" + icc + "' " + png + ":", {"a colour profile"}, "", ""},
        {"profile.tif", one + "-profile '" + icc + "' TIFF:", {}, "identify -verbose", "Profile-icc: 132 bytes"},
        {"comment.gif", one + "-set comment hello GIF:", {"comments"}, "", ""},
        {"comment.jpg", one + "-set comment hello JPEG:", {"comments"}, "", ""},
        {"comment.png", one + "-set comment hello " + png + ":", {"comments"}, "", ""},
        {"camera.jpg", one + "JPEG:", {}, "exiftool -s3 -Make", "Phone\n"},
        {"profile.jpg", one + "-profile '" + icc + "' JPEG:", {}, "identify -verbose", "Profile-icc: 132 bytes"},
        {"comment.tif", one + "-set comment hello TIFF:", {}, "identify -format '%c'", "hello"},
        {"comment.tga", one + "-set comment hello TGA:", {}, "identify -format '%c'", "hello"},
    };
    for (const auto& c : cases) {
        const std::string file = folder_ + c.Name;
        ASSERT_EQ(RunTool("convert " + c.Make + "'" + file + "'").Status, 0) << c.Name;
        if (std::string(c.Name).ends_with(".tif")) {
            ASSERT_EQ(
                RunTool("exiftool -q -overwrite_original -WhitePoint= -PrimaryChromaticities= '" + file + "'").Status,
                0);
        }
        if (std::string(c.Name).rfind("camera.", 0) == 0) {
            ASSERT_EQ(RunTool("exiftool -q -overwrite_original -Make=Phone '-DateTimeOriginal=2020:01:02 03:04:05' '" +
                              file + "'")
                          .Status,
                      0);
        }
    }
    StartIn({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = folder_ + c.Name;
        const std::string original = Bytes(file);
        Show(c.Name);
        frmMain->FileGrid->SetFocus();
        uitest::PressKeyOnFocus(VK_OEM_COMMA, {ssAlt});
        dialogs_.Clear();
        if (c.Lost.empty()) {
            uitest::PressKeyOnFocus('S', {ssCtrl});
            EXPECT_TRUE(dialogs_.Requests().empty()) << dialogs_.Requests()[0].Text;
            EXPECT_FALSE(frmMain->CurrentFile.FileHasChanged);
            EXPECT_EQ(RunTool("identify -format '%wx%h' '" + file + "'").Output, "6x8");
            EXPECT_NE(RunTool(c.Check + " '" + file + "'").Output.find(c.Kept), std::string::npos)
                << RunTool(c.Check + " '" + file + "'").Output;
            continue;
        }
        const std::string question = UnkeptContentQuestion(file, c.Lost, "the image editor");
        dialogs_.Answer(mrCancel);
        uitest::PressKeyOnFocus('S', {ssCtrl});
        ASSERT_EQ(dialogs_.Requests().size(), 1u);
        EXPECT_EQ(dialogs_.Requests()[0].Text, question);
        EXPECT_EQ(Bytes(file), original);
        EXPECT_TRUE(frmMain->CurrentFile.FileHasChanged);
        // Yes offers another name with the kind's extension in the save dialog; cancelled there,
        // nothing is written. So does Save as onto the file.
        const std::string offered = ChangeFileExt(file, "") + "_2" + ExtractFileExt(file);
        dialogs_.Clear();
        dialogs_.Answer(mrYes).Answer(mrCancel);
        uitest::PressKeyOnFocus('S', {ssCtrl});
        ASSERT_EQ(dialogs_.Requests().size(), 2u);
        EXPECT_EQ(dialogs_.Requests()[1].Value, offered);
        EXPECT_EQ(Bytes(file), original);
        dialogs_.Clear();
        dialogs_.AnswerFiles(mrOk, {file}).Answer(mrYes).Answer(mrCancel);
        frmMain->mkSaveAs->Click();
        ASSERT_EQ(dialogs_.Requests().size(), 3u);
        EXPECT_EQ(dialogs_.Requests()[1].Text, question);
        EXPECT_EQ(dialogs_.Requests()[2].Value, offered);
        EXPECT_EQ(Bytes(file), original);
        EXPECT_FALSE(FileExists(offered));
        EXPECT_EQ(frmMain->CurrentFile.FullName, file);
        EXPECT_TRUE(frmMain->CurrentFile.FileHasChanged);
        dialogs_.Clear();
        dialogs_.AnswerFiles(mrOk, {file}).Answer(mrNo);
        frmMain->mkSaveAs->Click();
        ASSERT_EQ(dialogs_.Requests().size(), 2u);
        EXPECT_EQ(dialogs_.Requests()[1].Text, question);
        EXPECT_EQ(RunTool("identify -format '%wx%h' '" + file + "'").Output, "6x8");
        EXPECT_FALSE(frmMain->CurrentFile.FileHasChanged);
        EXPECT_EQ(frmMain->CurrentFile.FullName, file);
    }
}

// A file no writer writes (an icon): Save (Ctrl+S) and Save as onto it say why it cannot be saved,
// without first asking about what saving over it would lose, and the file stays as it was.
TEST_F(ImageSaveTest, AFileNoWriterWritesSaysWhyWithoutAskingFirst) {
    Store(MainSettingsKey, {{"ImageFormat", "*.jpg;*.png;*.ico;#3#3#0#"}});
    const std::string icon = folder_ + "entries.ico";
    ASSERT_EQ(RunTool("convert -size 16x16 xc:red xc:green xc:blue 'ICO:" + icon + "'").Status, 0);
    const std::string original = Bytes(icon);
    StartIn({});
    Show("entries.ico");
    frmMain->FileGrid->SetFocus();
    uitest::PressKeyOnFocus(VK_OEM_COMMA, {ssAlt});
    ASSERT_FALSE(UnwrittenNameText(icon).empty());
    dialogs_.Clear();
    dialogs_.Answer(mrOk);
    uitest::PressKeyOnFocus('S', {ssCtrl});
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
    EXPECT_EQ(dialogs_.Requests()[0].Text, SaveFileErrorText(icon, 0, UnwrittenNameText(icon)));
    dialogs_.Clear();
    dialogs_.AnswerFiles(mrOk, {icon}).Answer(mrOk);
    frmMain->mkSaveAs->Click();
    ASSERT_EQ(dialogs_.Requests().size(), 2u);
    EXPECT_EQ(dialogs_.Requests()[1].Text, SavePromptErrorText(icon, 0, UnwrittenNameText(icon)));
    EXPECT_EQ(Bytes(icon), original);
    EXPECT_TRUE(frmMain->CurrentFile.FileHasChanged);
    frmMain->SetFileChanged(false);
}

TEST_F(ImageSaveTest, TheImageMenuShowsItsCommandsAndTheirKeysWork) {
    WritePattern(folder_ + "p.png", 7, 5);
    StartIn({});
    Show("p.png");
    for (const char* name : {"EditImage1", "mkEffects", "mkattributes", "mkMergeImage", "AutoColourEnhance1"})
        EXPECT_TRUE(dynamic_cast<TMenuItem*>(frmMain->FindComponent(name))->GetVisible()) << name;
    frmMain->FileGrid->SetFocus();
    uitest::PressKeyOnFocus(VK_OEM_COMMA, {ssAlt});
    EXPECT_EQ(frmMain->imgimage->GetBitmap()->GetWidth(), 5);
    uitest::PressKeyOnFocus(VK_OEM_PERIOD, {ssAlt});
    EXPECT_EQ(frmMain->imgimage->GetBitmap()->GetWidth(), 7);
    dialogs_.Answer(mrOk);
    uitest::PressKeyOnFocus('C', {ssAlt});
    EXPECT_EQ(dialogs_.Requests().size(), 1u);  // crop without a selection
    uitest::PressKeyOnFocus('S', {ssCtrl});
    EXPECT_FALSE(frmMain->CurrentFile.FileHasChanged);
}

}  // namespace
