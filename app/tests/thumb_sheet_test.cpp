// Thumbnail sheets: the layout rules by tables, and on a started program 30 pictures at 6 x 4
// saved as Thumbs.jpg and Thumbs_2.jpg (read back: size, thumbnails where the geometry puts them,
// the heading drawn), printed as two PDF jobs (pdfinfo, pdftoppm), the preview's scale, the
// command's refusal on an empty list, and the kept dialog.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "app/tests/program_test.h"
#include "catalogue/img_functions.h"
#include "dialogs/colour_list.h"
#include "dialogs/thumb_sheet.h"
#include "framework/comctrls.h"
#include "framework/edit_controls.h"
#include "framework/graphics.h"
#include "framework/list_controls.h"
#include "framework/menus.h"
#include "framework/printers.h"
#include "framework/std_controls.h"
#include "framework/testing/ppm_pixels.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"
#include "imaging/img_view.h"

namespace {

using testtools::Near;
using testtools::RunTool;

TEST(ThumbSheetLayout, TheGridAndItsCellsFollowTheMarginsAndTheNamePosition) {
    // The 1024 x 768 sheet gets a heading band of 54 above the grid, so the grid starts at 77 and
    // keeps 30 on the left and right and 23 at the bottom.
    const TSheetGeometry g = SheetGeometry(1024, 768, 3, 3);
    EXPECT_EQ(g.HeadingHeight, 54);
    EXPECT_TRUE(g.Grid == (TRect{30, 77, 994, 745}));
    // Cells of 160 x 167: margins of 10, a name strip of 32.
    const struct {
        Integer Index;
        TSheetNamePosition Position;
        TRect Image, Name;
    } cases[] = {
        {0, snTop, {40, 119, 180, 234}, {40, 87, 180, 119}},
        {0, snBottom, {40, 87, 180, 202}, {40, 202, 180, 234}},
        {0, snNone, {40, 87, 180, 234}, {0, 0, 0, 0}},
        {7, snTop, {200, 286, 340, 401}, {200, 254, 340, 286}},
        {23, snBottom, {840, 588, 980, 703}, {840, 703, 980, 735}},
    };
    // Cells run row by row, six to a row, so index 7 is column 1, row 1: left 30 + 160 + 10 = 200,
    // top 77 + 167 + 10 = 254, and index 23 is column 5, row 3 at 840, 588.
    for (const auto& c : cases) {
        const TSheetCell cell = SheetCell(g.Grid, c.Index, 6, 4, c.Position);
        EXPECT_TRUE(cell.Image == c.Image) << c.Index << " " << c.Position;
        EXPECT_TRUE(cell.Name == c.Name) << c.Index << " " << c.Position;
    }
}

TEST(ThumbSheetLayout, NamesHeadingsAndSizes) {
    // Page 1 keeps the name as given; later pages get "_N" before the extension, and a dot in a
    // folder name is not taken for one.
    EXPECT_EQ(SheetFileName("/p/Thumbs.jpg", 1), "/p/Thumbs.jpg");
    EXPECT_EQ(SheetFileName("/p/Thumbs.jpg", 2), "/p/Thumbs_2.jpg");
    EXPECT_EQ(SheetFileName("/p.q/Thumbs", 3), "/p.q/Thumbs_3");
    EXPECT_EQ(SheetHeading("Holiday", true, 2), "Holiday, Page 2");
    EXPECT_EQ(SheetHeading("", true, 2), "Page 2");
    EXPECT_EQ(SheetHeading("Holiday", false, 2), "Holiday");
    EXPECT_EQ(SheetHeading("", false, 2), "");
    EXPECT_TRUE(IsJPEGSheetName("a.JPEG"));
    EXPECT_TRUE(IsJPEGSheetName("a.jpe"));
    EXPECT_FALSE(IsJPEGSheetName("a.png"));
    Integer w = 0, h = 0;
    // Both limits are two thirds of 1000, 660: the wider picture is held by its width, 768 * 660 /
    // 1024 = 495, and the taller by its height, 100 * 660 / 400 = 165.
    PreviewSize(1024, 768, 1000, 1000, w, h);  // 660 wide
    EXPECT_EQ(w, 660);
    EXPECT_EQ(h, 495);
    PreviewSize(100, 400, 1000, 1000, w, h);  // 660 high, stretched
    EXPECT_EQ(w, 165);
    EXPECT_EQ(h, 660);
    // The size the test accepts is returned, 20 here; when no size is accepted the result is 8.
    EXPECT_EQ(FitFontSize([](Integer Size) { return Size <= 20; }), 20);
    EXPECT_EQ(FitFontSize([](Integer) { return false; }), 8);
    // Ten units a byte: "a lo.." fills 60 exactly, and "cafés" takes 60 since é is two bytes, so
    // it becomes "caf.." at 50 without splitting the é.
    auto width = [](const std::string& T) { return Integer(T.size()) * 10; };
    EXPECT_EQ(ShortenToWidth("short", 50, width), "short");
    EXPECT_EQ(ShortenToWidth("a long name", 60, width), "a lo..");
    EXPECT_EQ(ShortenToWidth("caf\xC3\xA9s", 50, width), "caf..");
}

class ThumbSheetTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        RunOnce();
        print_ = dir_ + "print/";
        ASSERT_TRUE(ForceDirectories(print_));
        // The printouts are expected as PDF files in this folder, which Printed reads back.
        env_.emplace_back("LUMORA_PRINT_DIR", print_);
    }
    // Pictures 0 .. Count-1 named "pNN.jpg", each of one colour.
    void Pictures(Integer Count) {
        TImgFunctions img(nullptr);
        for (Integer i = 0; i < Count; ++i) {
            TBitmap bitmap;
            bitmap.SetPixelFormat(pf24bit);
            bitmap.SetSize(40, 30);
            bitmap.GetCanvas()->GetBrush()->SetColor(Colour(i));
            bitmap.GetCanvas()->FillRect(TRect{0, 0, 40, 30});
            // Names are padded to two digits so that their order by name is their order by number.
            const std::string name = std::string(i < 10 ? "p0" : "p") + std::to_string(i) + ".jpg";
            ASSERT_TRUE(img.SaveBitmapToFile(&bitmap, folder_ + name, false, false, 95));
        }
    }
    // A colour far from black, white and its neighbours.
    static TColor Colour(Integer I) {
        // Each channel stays within 30 .. 229, so no picture is near black or white and the
        // sheet's background can be told apart from it.
        return TColor((I * 37 % 200 + 30) | (I * 71 % 200 + 30) << 8 | (I * 13 % 200 + 30) << 16);
    }
    // Swaps the low and high bytes, turning the colour into 0xRRGGBB, the form Near and the PPM
    // pixels are compared in.
    static uint32_t Rgb(TColor C) { return uint32_t((C & 0xFF) << 16 | (C & 0xFF00) | (C >> 16 & 0xFF)); }
    static uint32_t PixelOf(TBitmap& B, Integer X, Integer Y) { return Rgb(B.GetCanvas()->GetPixels(X, Y)); }
    static Integer Centre(const TRect& R, bool Horizontal) {
        return Horizontal ? (R.Left + R.Right) / 2 : (R.Top + R.Bottom) / 2;
    }
    // Runs the command with the dialog set by Setup, OK pressed; Then answers what follows.
    void Run(std::function<void(TdlgThumbSheet*)> Setup, std::function<void()> Then = nullptr) {
        // The answer is queued before the menu item is clicked; the callback fills the dialog and
        // presses OK itself, and the answers that Then queues are used in turn after it.
        dialogs_.AnswerForm(mrOk, [this, Setup](TCustomForm* Form) {
            dialog_ = dynamic_cast<TdlgThumbSheet*>(Form);
            ASSERT_NE(dialog_, nullptr);
            if (Setup) Setup(dialog_);
            dialog_->btnOKClick(dialog_->btnOK);
        });
        if (Then) Then();
        auto* item = dynamic_cast<TMenuItem*>(frmMain->FindComponent("mkThumbSheets"));
        ASSERT_NE(item, nullptr);
        item->Click();
        // No answer may be left unused, so a question the command no longer asks fails the test.
        EXPECT_EQ(dialogs_.Pending(), 0u);
    }
    // The PDF files printed, in the order they were written.
    std::vector<std::string> Printed() {
        std::vector<std::filesystem::directory_entry> entries(std::filesystem::directory_iterator(print_), {});
        // Sorted by write time, so the list follows the order the jobs were printed in.
        std::sort(entries.begin(), entries.end(),
                  [](const auto& A, const auto& B) { return A.last_write_time() < B.last_write_time(); });
        std::vector<std::string> files;
        for (const auto& e : entries) files.push_back(e.path().string());
        return files;
    }

    std::string print_;
    TdlgThumbSheet* dialog_ = nullptr;
};

TEST_F(ThumbSheetTest, ThirtyPicturesAtSixByFourAreSavedAsTwoSheets) {
    Pictures(30);
    StartInFolder();
    // With the default compression off, saving asks for the JPEG quality, which the second answer
    // given to Run accepts.
    frmMain->Settings.UseDefaultJPEGComp = false;
    const std::string stem = dir_ + "out/Thumbs.jpg";
    ASSERT_TRUE(ForceDirectories(dir_ + "out"));
    Run(
        [&](TdlgThumbSheet* d) {
            d->rdbSaveSheets->SetChecked(true);
            d->edtsavename->SetText(stem);
            d->Options->edtheader->SetText("Holiday");
        },
        [this] { dialogs_.AnswerForm(mrOk); });  // the JPEG quality
    // 24 cells a sheet at 6 x 4: 30 pictures fill one sheet and put 6 on the second, so no third
    // file may appear.
    ASSERT_TRUE(FileExists(dir_ + "out/Thumbs.jpg"));
    ASSERT_TRUE(FileExists(dir_ + "out/Thumbs_2.jpg"));
    EXPECT_FALSE(FileExists(dir_ + "out/Thumbs_3.jpg"));
    if (LUMORA_PART_NEEDS(RunTool("command -v identify >/dev/null").Status == 0, "ImageMagick")) {
        EXPECT_EQ(Trim(RunTool("identify -format '%m %wx%h' '" + dir_ + "out/Thumbs_2.jpg'").Output), "JPEG 1024x768");
    }
    // The list runs p29 .. p00 (names descending): the second sheet holds p05 .. p00 in its first
    // row, the rest is background; white names on black.
    TImgFunctions img(nullptr);
    TBitmap second;
    ASSERT_TRUE(img.LoadGraphic(&second, dir_ + "out/Thumbs_2.jpg", false));
    const TSheetGeometry g = SheetGeometry(1024, 768, 3, 3);
    // Cells 0 .. 5 hold p05 .. p00; cells 6 and 7 are empty and read as the black background.
    for (Integer c = 0; c < 8; ++c) {
        const TSheetCell cell = SheetCell(g.Grid, c, 6, 4, snTop);
        const uint32_t expected = c < 6 ? Rgb(Colour(5 - c)) : 0x000000;
        EXPECT_TRUE(Near(PixelOf(second, Centre(cell.Image, true), Centre(cell.Image, false)), expected)) << c;
    }
    Integer light = 0;  // the heading "Holiday, Page 2" in white in its band
    // The band is counted on every second column and only by its blue byte, enough to tell white
    // heading pixels from the black band.
    for (Integer y = g.Grid.Top - g.HeadingHeight; y < g.Grid.Top; ++y)
        for (Integer x = g.Grid.Left; x < g.Grid.Right; x += 2) light += (PixelOf(second, x, y) & 0xFF) > 0x80;
    EXPECT_GT(light, 20);
    // The dialog is kept with its settings.
    dialogs_.Clear();
    // Cancelling here only checks that the same dialog object comes back with the name and the
    // choice of saving left from the run above.
    dialogs_.AnswerForm(mrCancel, [&](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgThumbSheet*>(Form);
        EXPECT_EQ(d, dialog_);
        EXPECT_EQ(d->edtsavename->GetText(), stem);
        EXPECT_TRUE(d->rdbSaveSheets->GetChecked());
    });
    dynamic_cast<TMenuItem*>(frmMain->FindComponent("mkThumbSheets"))->Click();
}

TEST_F(ThumbSheetTest, PrintingMakesOneJobASheetWithThePicturesInTheirCells) {
    if (RunTool("command -v pdfinfo >/dev/null && command -v pdftoppm >/dev/null").Status != 0)
        GTEST_SKIP() << "pdfinfo and pdftoppm (poppler-utils) are needed";
    Pictures(30);
    StartInFolder();
    // The last printer of the list is chosen.
    Printer()->SetPrinterIndex(Printer()->GetPrinters()->GetCount() - 1);
    Run(
        [](TdlgThumbSheet* d) {
            d->rdbPrintSheets->SetChecked(true);
            d->Options->cmbFileNamePosition->SetItemIndex(2);  // None
        },
        [this] { dialogs_.Answer(mrOk); });
    EXPECT_EQ(dialogs_.Requests().back().Text, "The 2 printouts were saved as PDF files in " + print_);
    const std::vector<std::string> jobs = Printed();
    // Each job is named after its sheet's heading.
    ASSERT_EQ(jobs, (std::vector<std::string>{print_ + "Lumora Thumbnails, Page 1.pdf",
                                              print_ + "Lumora Thumbnails, Page 2.pdf"}));
    // Page 1 is rendered at 30 dpi into page.ppm, which the pixel checks read.
    RunTool("pdftoppm -r 30 -f 1 -l 1 -singlefile '" + jobs[0] + "' '" + dir_ + "page'");
    const std::string page = ReadFile(dir_ + "page.ppm");
    int w = 0, h = 0;
    testtools::PpmSize(page, w, h);
    ASSERT_GT(w, 0);
    const Integer pw = Printer()->GetPageWidth(), ph = Printer()->GetPageHeight();
    const TSheetGeometry g = SheetGeometry(pw, ph, 3, 3);
    // Cell centres are scaled from the printer's page size to the rendered image; the first sheet
    // holds p29 first, so cell c shows picture 29 - c.
    for (Integer c : {0, 5, 23}) {
        const TSheetCell cell = SheetCell(g.Grid, c, 6, 4, snNone);
        const int x = int(int64_t(Centre(cell.Image, true)) * w / pw),
                  y = int(int64_t(Centre(cell.Image, false)) * h / ph);
        EXPECT_TRUE(Near(testtools::PpmPixel(page, x, y), Rgb(Colour(29 - c)))) << c;
    }
    // Black names and heading on white: the margin stays white.
    EXPECT_TRUE(Near(testtools::PpmPixel(page, 1, h - 2), 0xFFFFFF));
}

TEST_F(ThumbSheetTest, ThePreviewShowsTheFirstSheetWithinTwoThirdsOfTheScreen) {
    Pictures(3);
    StartInFolder();
    // The preview's answer is queued inside the main dialog's callback, so it is the next form
    // shown; the main dialog is then cancelled, so nothing is saved.
    dialogs_.AnswerForm(mrCancel, [this](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgThumbSheet*>(Form);
        ASSERT_NE(d, nullptr);
        d->rdbSaveSheets->SetChecked(true);
        d->rdbSaveSheetsClick(nullptr);
        dialogs_.AnswerForm(mrOk, [](TCustomForm* Preview) {
            auto* p = dynamic_cast<TdlgPreview*>(Preview);
            ASSERT_NE(p, nullptr);
            TBitmap* b = p->imgpreview->GetBitmap();
            // The +1 allows for rounding of two thirds of the screen, and the next line for one
            // pixel of rounding in keeping the 1024 : 768 shape.
            EXPECT_LE(b->GetWidth(), Screen->GetWidth() * 66 / 100 + 1);
            EXPECT_LE(b->GetHeight(), Screen->GetHeight() * 66 / 100 + 1);
            EXPECT_LE(std::abs(b->GetWidth() * 768 / 1024 - b->GetHeight()), 1);
            // The caption's percentage is the preview's width against the 1024 of the sheet,
            // rounded to the nearest whole number.
            const Integer percent = Integer(std::nearbyint(b->GetWidth() * 100.0 / 1024));
            EXPECT_EQ(p->GetCaption(), "Preview of First Thumbnail Sheet (Scaled to " + std::to_string(percent) + "%)");
        });
        d->btnPreviewClick(d->btnPreview);
    });
    dynamic_cast<TMenuItem*>(frmMain->FindComponent("mkThumbSheets"))->Click();
    EXPECT_EQ(dialogs_.Pending(), 0u);
}

// No pictures are made, so the folder shown lists no files; only the message is expected, and no
// dialog of the command.
TEST_F(ThumbSheetTest, AnEmptyListIsRefused) {
    StartInFolder();
    dialogs_.Answer(mrOk);
    dynamic_cast<TMenuItem*>(frmMain->FindComponent("mkThumbSheets"))->Click();
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
    EXPECT_EQ(dialogs_.Requests()[0].Text, "There are no files for which to create thumbnails!");
}

}  // namespace
