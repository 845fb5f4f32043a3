/*
 * Drives the I/O previews form through scripted dialog answers and checks what it shows and what
 * it writes back to the component's parameters. The fixture attaches a generated bitmap to a
 * component. Run registers a form answer whose callback receives the live form, then calls
 * ShowPreviews with a page set. Every check on controls runs inside that callback while the form
 * is open, and the parameters are compared after ShowPreviews returns, so the Cancel and OK paths
 * can be told apart. Page reproduces the page control's changing/change pair, which decides
 * whether a page's edits are kept.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/comctrls.h"
#include "framework/dialog_service.h"
#include "framework/edit_controls.h"
#include "framework/list_controls.h"
#include "framework/std_controls.h"
#include "framework/testing/ui_test.h"
#include "imaging/controls/imago.h"
#include "imaging/dialogs/install_dialogs.h"
#include "imaging/dialogs/io_previews_form.h"
#include "imaging/formats/imago_io.h"
#include "imaging/palette_dialog.h"
#include "imaging/tests/image_fixture.h"

namespace {

// Gives each pixel a colour that depends on its position, e.g. x 10, y 20 gives red 20, green 60
// and blue 200; the Byte casts wrap larger products.
TImgRGB IOPattern(Integer x, Integer y) {
    return ImgRGB(Byte(x * 2), Byte(y * 3), Byte((x * y) & 255));
}

// An I/O component on a bare 100 x 10 bitmap, the dialogs installed; Run shows the form with a
// script that runs Action in it.
class IOPreviewsTest : public ::testing::Test {
protected:
    // The UI harness starts before the dialogs are installed and the component is created; the
    // component has no owner, so TearDown frees it.
    void SetUp() override {
        uitest::Start();
        InstallImgDialogs();
        Image = Make24(100, 10, IOPattern);
        IO = new TImagoIO(nullptr);
        IO->SetAttachedBitmap(Image.get());
    }
    // Resets the previews runner and drains pending events so that state set during one test does
    // not carry into the next.
    void TearDown() override {
        IO->Free();
        SetImgIOPreviewsRunner(nullptr);
        uitest::ProcessEvents();
    }
    // Result is what the scripted form answer returns, mrCancel by default, so nothing is written
    // unless Action presses OK. Shown is true only when the registered answer was used up, that
    // is, the form really opened; the return value is ShowPreviews' own.
    bool Run(Word Pages, const std::function<void(TfIOPreviews*)>& Action, Integer Result = mrCancel) {
        TScriptedDialogs dialogs;
        dialogs.AnswerForm(Result, [&](TCustomForm* f) {
            auto* form = dynamic_cast<TfIOPreviews*>(f);
            // ASSERT_NE inside the lambda returns only from the lambda, so a form of the wrong
            // type skips Action while Run carries on.
            ASSERT_NE(form, nullptr);
            Action(form);
        });
        const bool result = IO->ShowPreviews(Pages);
        Shown = dialogs.Pending() == 0;
        return result;
    }
    // Picks the entry Text of a list, as a user does.
    static void Choose(TComboBox* List, const std::string& Text) {
        const Integer i = List->GetItems()->IndexOf(Text);
        // IndexOf gives -1 for a missing entry; the streamed text names the entry that was not
        // found.
        ASSERT_GE(i, 0) << Text;
        List->SetItemIndex(i);
    }
    // Calls the changing handler before the switch and the change handler after it, so the form
    // sees the same sequence as a page switch made by a user.
    static void Page(TfIOPreviews* f, Integer Index) {
        f->PageControl1Changing();
        f->PageControl1->SetActivePage(f->TabSheets[Index]);
        f->PageControl1Change();
    }
    // Captions of the tabs left visible, in TabSheets order; the tests expect the first of them to
    // be the active page.
    static std::vector<std::string> VisibleTabs(TfIOPreviews* f) {
        std::vector<std::string> tabs;
        for (TTabSheet* sheet : f->TabSheets)
            if (sheet->GetTabVisible()) tabs.push_back(sheet->GetCaption());
        return tabs;
    }
    TIOParamsVals* P() { return IO->GetParams(); }

    Bmp Image;
    TImagoIO* IO = nullptr;
    bool Shown = false;
};

// Each case pairs a file type and a page set with the tabs expected. As the cases show, bit 1
// shows every page, bit 2 adds the file type's own page, and 16 and 32 each add the single page
// asserted.
TEST_F(IOPreviewsTest, PageSetsAndTheFileTypePage) {
    // 2 alone with a file type that has no page: the form is not shown.
    for (Integer type : {0, 6, 7, 9, 10}) {
        P()->FileType = type;
        EXPECT_FALSE(Run(2, [](TfIOPreviews*) {}));
        EXPECT_FALSE(Shown) << type;
    }
    struct Case {
        Integer fileType;
        Word pages;
        std::vector<std::string> tabs;
    };
    const Case cases[] = {
        {ioJPEG, 2, {"JPEG"}},
        {ioUnknown, 1, {"JPEG", "TIFF", "GIF", "BMP", "PCX", "PNG", "TGA"}},
        {ioUnknown, 16, {"GIF"}},
        {ioPNG, 2 | 32, {"BMP", "PNG"}},
    };
    for (const Case& c : cases) {
        P()->FileType = c.fileType;
        std::vector<std::string> tabs;
        std::string active;
        Run(c.pages, [&](TfIOPreviews* f) {
            tabs = VisibleTabs(f);
            active = f->PageControl1->GetActivePage()->GetCaption();
        });
        EXPECT_TRUE(Shown);
        EXPECT_EQ(tabs, c.tabs) << c.pages;
        // The first visible tab must also be the page the form opens on.
        EXPECT_EQ(active, c.tabs[0]);
    }
}

// The edit follows the track bar: non-numeric text leaves it at 50, a value over 100 is clamped to
// 100, and each time the edit is rewritten to match. Working() shows that the form's copy of the
// parameters changes with it.
TEST_F(IOPreviewsTest, QualityEditIsLimitedByTheTrackBar) {
    P()->JPEGQuality = 75;
    Run(4, [](TfIOPreviews* f) {
        EXPECT_EQ(f->Edit22->GetText(), "75");
        f->Edit22->SetText("abc");
        EXPECT_EQ(f->TrackBar13->GetPosition(), 50);
        EXPECT_EQ(f->Edit22->GetText(), "50");
        EXPECT_EQ(f->Working().P.JPEGQuality, 50);
        f->Edit22->SetText("150");
        EXPECT_EQ(f->TrackBar13->GetPosition(), 100);
        EXPECT_EQ(f->Edit22->GetText(), "100");
        EXPECT_EQ(f->Working().P.JPEGQuality, 100);
    });
    EXPECT_EQ(P()->JPEGQuality, 75);  // Cancel writes nothing
}

// Edits are lost once their page is left, so quality 20 reverts to 75. OK writes back only the
// page open at that moment, here BMP, so the second JPEG edit of 30 never reaches the parameters
// either.
TEST_F(IOPreviewsTest, LeavingAPageDropsItsChangesAndOKWritesOnlyTheActivePage) {
    P()->JPEGQuality = 75;
    P()->BitsPerSample = 8;
    P()->SamplesPerPixel = 3;
    EXPECT_TRUE(Run(1, [](TfIOPreviews* f) {
        f->Edit22->SetText("20");
        Page(f, 3);  // BMP
        Page(f, 0);
        EXPECT_EQ(f->Edit22->GetText(), "75");
        f->Edit22->SetText("30");
        Page(f, 3);
        EXPECT_EQ(f->ComboBox7->GetItemIndex(), 4);  // a 24-bit picture shows "16M"
        f->ComboBox7->SetItemIndex(5);  // "16M (32bit)"
        f->ComboBox6->SetItemIndex(1);
        f->ComboBox6Change();
        // Clicking Button1 accepts the form, as every OK path in these tests does.
        uitest::Click(f->Button1, 5, 5);
    }));
    EXPECT_EQ(P()->JPEGQuality, 75);
    EXPECT_EQ(P()->BMPCompression, 1);
    EXPECT_EQ(P()->BitsPerSample, 8);
    EXPECT_EQ(P()->SamplesPerPixel, 4);  // 32-bit pixels
}

// Choosing a photometric and calling ComboBox2Click applies the rule. CMYK forces the colour list
// to 16M with 8 bits and 4 samples and locks it, WHITEISZERO forces the first entry and 1 bit, and
// RGB unlocks the list again.
TEST_F(IOPreviewsTest, TiffPhotometricRuleDrivesTheColoursList) {
    P()->TIFFPhotometInterpret = ioTIFF_RGB;
    EXPECT_TRUE(Run(8, [](TfIOPreviews* f) {
        EXPECT_TRUE(f->ComboBox4->GetEnabled());
        Choose(f->ComboBox3, "CMYK");
        // Choose only sets the index, so the handler is called explicitly to apply the choice.
        f->ComboBox2Click();
        EXPECT_EQ(f->ComboBox4->GetItemIndex(), 3);  // "16M"
        EXPECT_FALSE(f->ComboBox4->GetEnabled());
        EXPECT_EQ(f->Working().TiffBits, 8);
        EXPECT_EQ(f->Working().TiffSamples, 4);
        Choose(f->ComboBox3, "WHITEISZERO");
        f->ComboBox2Click();
        EXPECT_EQ(f->ComboBox4->GetItemIndex(), 0);
        EXPECT_FALSE(f->ComboBox4->GetEnabled());
        EXPECT_EQ(f->Working().TiffBits, 1);
        Choose(f->ComboBox3, "RGB");
        f->ComboBox2Click();
        EXPECT_EQ(f->ComboBox4->GetItemIndex(), 3);  // "16M"
        EXPECT_TRUE(f->ComboBox4->GetEnabled());
        Choose(f->ComboBox3, "CMYK");
        f->ComboBox2Click();
        f->Edit4->SetText("Scan");
        uitest::Click(f->Button1, 5, 5);
    }));
    // OK stores the photometric, the bits and samples it implied, and the document name typed on
    // the page.
    EXPECT_EQ(P()->TIFFPhotometInterpret, ioTIFF_CMYK);
    EXPECT_EQ(P()->BitsPerSample, 8);
    EXPECT_EQ(P()->SamplesPerPixel, 4);
    EXPECT_EQ(P()->TIFFDocumentName, "Scan");
}

// The TIFF page offers the compressions and photometrics the writer writes, and no others; a
// page read with another shows what a save writes for it, and OK stores the codes chosen.
TEST_F(IOPreviewsTest, TiffListsOfferWhatTheWriterWrites) {
    // Neither JPEG compression nor the YCbCr photometric is in the lists, so the form opens on
    // UNCOMPRESSED and RGB for them.
    P()->TIFFCompression = ioTIFF_JPEG;
    P()->TIFFPhotometInterpret = ioTIFF_YCBCR;
    EXPECT_TRUE(Run(8, [](TfIOPreviews* f) {
        auto items = [](TComboBox* List) {
            std::vector<std::string> out;
            for (Integer i = 0; i < List->GetItems()->GetCount(); ++i) out.push_back(List->GetItems()->Get(i));
            return out;
        };
        EXPECT_EQ(items(f->ComboBox2), (std::vector<std::string>{"UNCOMPRESSED", "CCITT1D", "G3FAX1D", "G3FAX2D",
                                                                 "G4FAX", "LZW", "PACKBITS"}));
        EXPECT_EQ(items(f->ComboBox3), (std::vector<std::string>{"WHITEISZERO", "BLACKISZERO", "RGB", "CMYK"}));
        EXPECT_EQ(f->ComboBox2->GetItemIndex(), 0);  // UNCOMPRESSED
        EXPECT_EQ(f->ComboBox3->GetItemIndex(), 2);  // RGB
        Choose(f->ComboBox2, "PACKBITS");
        Choose(f->ComboBox3, "BLACKISZERO");
        f->ComboBox2Click();
        uitest::Click(f->Button1, 5, 5);
    }));
    EXPECT_EQ(P()->TIFFCompression, ioTIFF_PACKBITS);
    EXPECT_EQ(P()->TIFFPhotometInterpret, ioTIFF_BLACKISZERO);
    // Black-is-zero implies 1 bit per sample, as white-is-zero did above.
    EXPECT_EQ(P()->BitsPerSample, 1);
}

// The 256 entry sets 8 bits per sample but leaves SamplesPerPixel at 3; ticking transparency
// enables the colour swatch Panel3.
TEST_F(IOPreviewsTest, GifBitsLeaveTheSamplesAlone) {
    P()->SamplesPerPixel = 3;
    EXPECT_TRUE(Run(16, [](TfIOPreviews* f) {
        f->ComboBox5->SetItemIndex(7);  // "256"
        f->ComboBox5Click();
        f->Edit12->SetText("25");
        f->CheckBox4->SetChecked(true);
        EXPECT_TRUE(f->Panel3->GetEnabled());
        uitest::Click(f->Button1, 5, 5);
    }));
    EXPECT_EQ(P()->BitsPerSample, 8);
    EXPECT_EQ(P()->SamplesPerPixel, 3);
    EXPECT_EQ(P()->GIFDelayTime, 25);
    EXPECT_TRUE(P()->GIFTransparent);
}

// The size labels are indexed by page in tab order: 0 is JPEG, 2 is GIF and 5 is PNG.
TEST_F(IOPreviewsTest, SizesAndResults) {
    // The uncompressed size of 100 x 10: 24-bit rows of 300 bytes, 1-bit rows of 16.
    std::string original24, original1, compressed;
    Run(4, [&](TfIOPreviews* f) {
        original24 = f->OriginalSize[0]->GetCaption();
        compressed = f->CompressedSize[0]->GetCaption();
        // The result is the decoded JPEG: same size, close but not identical pixels.
        TBitmap* result = f->Imago2->GetBitmap();
        EXPECT_EQ(result->GetWidth(), 100);
        EXPECT_EQ(result->GetHeight(), 10);
        // PNG: 256 colours keep the picture 24-bit with at most 256 colours, whose palette the
        // preview parameters hold; black and white makes it 1-bit.
        Page(f, 5);
        f->ComboBox10->SetItemIndex(1);
        f->ComboBox10Change();
        // Button3 runs the preview, so Imago2 and the preview component's palette reflect the new
        // choice.
        uitest::Click(f->Button3, 5, 5);
        EXPECT_EQ(f->Imago2->GetBitmap()->GetPixelFormat(), pf24bit);
        EXPECT_EQ(f->GetPreviewIO()->GetParams()->GetPaletteCount(), 256);
        f->ComboBox10->SetItemIndex(0);
        f->ComboBox10Change();
        uitest::Click(f->Button3, 5, 5);
        EXPECT_EQ(f->Imago2->GetBitmap()->GetPixelFormat(), pf1bit);
        EXPECT_EQ(f->GetPreviewIO()->GetParams()->GetPaletteCount(), 2);
        // Once the PNG preview has run, a compressed size replaces the --- placeholder.
        EXPECT_NE(f->CompressedSize[5]->GetCaption(), "---");
    });
    EXPECT_EQ(original24, "3000 bytes");
    EXPECT_NE(compressed, "---");
    // The label ends with the unit after the byte count.
    EXPECT_EQ(compressed.substr(compressed.size() - 6), " bytes");

    // A 1-bit row of 100 pixels takes 13 bytes and is padded to the 4-byte boundary of 16, so 10
    // rows give 160 bytes.
    Image = Make1(100, 10, [](Integer x, Integer) { return x % 2 == 0; });
    // Attached again so that the component works on the new bitmap.
    IO->SetAttachedBitmap(Image.get());
    Run(16, [&](TfIOPreviews* f) { original1 = f->OriginalSize[2]->GetCaption(); });
    EXPECT_EQ(original1, "160 bytes");
}

// Two forms are answered in order: first the previews form, whose swatch click opens the palette
// dialog, then that dialog.
TEST_F(IOPreviewsTest, SwatchesChooseFromThePaletteOrTheColourDialog) {
    // A 1-bit source: the GIF palette offers black and white.
    Image = Make1(8, 8, [](Integer x, Integer y) { return (x + y) % 2 == 0; });
    IO->SetAttachedBitmap(Image.get());
    TScriptedDialogs dialogs;
    Integer paletteCells = -1;
    dialogs.AnswerForm(mrOk, [&](TCustomForm* form) {
        auto* f = static_cast<TfIOPreviews*>(form);
        f->CheckBox4->SetChecked(true);
        f->Panel3Click();
        EXPECT_EQ(f->Panel3->GetColor(), TColor(0xFFFFFF));
        uitest::Click(f->Button1, 5, 5);
    });
    dialogs.AnswerForm(mrOk, [&](TCustomForm* form) {
        auto* d = dynamic_cast<TImagoPaletteDialog*>(form);
        ASSERT_NE(d, nullptr);
        // Probes a third 16-pixel cell; CellAt gives a negative index there when the palette holds
        // only black and white.
        paletteCells = d->CellAt(1 + 16 * 2, 1) < 0 ? 2 : 3;
        EXPECT_EQ(d->CancelButton->GetCaption(), "&Cancel");
        // The pointer crosses the cells before the click, as a user's hover would, and the click
        // lands on the white cell.
        uitest::MouseMove(d, 5, 5);
        uitest::MouseMove(d, 16 + 5, 5);  // the second cell: white
        uitest::Click(d, 16 + 5, 5);
    });
    EXPECT_TRUE(IO->ShowPreviews(16));
    EXPECT_EQ(paletteCells, 2);
    EXPECT_EQ(P()->GIFTranspColor, ImgRGB(255, 255, 255));

    // PNG at 16M keeps no palette: the colour dialog is asked.
    dialogs.Clear();
    Image = Make24(8, 8, IOPattern);
    IO->SetAttachedBitmap(Image.get());
    dialogs.AnswerForm(mrOk, [&](TCustomForm* form) {
        auto* f = static_cast<TfIOPreviews*>(form);
        f->ComboBox10->SetItemIndex(2);
        f->ComboBox10Change();
        uitest::Click(f->Button3, 5, 5);
        // With no palette the swatch opens the colour dialog, whose scripted answer is the string
        // queued below.
        uitest::Click(f->Panel1, 5, 5);
        uitest::Click(f->Button1, 5, 5);
    });
    dialogs.Answer(mrOk, "$000080FF");
    EXPECT_TRUE(IO->ShowPreviews(128));
    // The stored background is the colour that the colour dialog returned.
    EXPECT_EQ(P()->PNGBackground, ImgRGB(0xFF, 0x80, 0x00));
}

// ShowPreviews turns an 8-bit target into 24-bit. OnIOPreview gets the component as sender and a
// form that shares the component's parameter object. With no bitmap attached, ShowPreviews returns
// false.
TEST_F(IOPreviewsTest, ShowPreviewsFiresOnIOPreviewAndMakesTheTarget24Bit) {
    Image->SetPixelFormat(pf8bit);
    TfIOPreviews* seen = nullptr;
    IO->OnIOPreview = [&](TObject* Sender, TfIOPreviews* Form) {
        EXPECT_EQ(Sender, IO);
        seen = Form;
        EXPECT_EQ(Form->Params, P());
    };
    Run(4, [](TfIOPreviews*) {});
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(Image->GetPixelFormat(), pf24bit);
    IO->SetAttachedBitmap(nullptr);
    EXPECT_FALSE(IO->ShowPreviews(4));
}

}  // namespace
