// The printer: jobs printed to PDF and checked with poppler's pdfinfo, pdftoppm, pdftotext,
// pdffonts and pdfimages: page size, printable area and orientation, text as text, one file per
// job that never replaces another, aborting, and misuse.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "framework/file_utils.h"
#include "framework/forms.h"
#include "framework/printers.h"
#include "framework/rich_edit.h"
#include "framework/string_list.h"
#include "framework/testing/ui_test.h"
#include "framework/tests/scratch_folder.h"
#include "framework/windows_gdi.h"

namespace {

std::string RunCommand(const std::string& Command) {
    std::string out;
    if (FILE* p = popen(Command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

std::string InfoLine(const std::string& Info, const std::string& Key) {
    std::istringstream in(Info);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(Key + ":", 0) == 0) {
            std::string v = line.substr(Key.size() + 1);
            return v.substr(v.find_first_not_of(' '));
        }
    return {};
}

// A page rendered by pdftoppm (binary PPM).
struct Rendered {
    int Width = 0, Height = 0;
    std::vector<unsigned char> Rgb;
    TColor At(int X, int Y) const {
        size_t i = (size_t(Y) * Width + X) * 3;
        return TColor(Rgb[i] | (Rgb[i + 1] << 8) | (Rgb[i + 2] << 16));
    }
};

Rendered Render(const std::string& Pdf, int Dpi, const std::string& Out) {
    RunCommand("pdftoppm -r " + std::to_string(Dpi) + " -f 1 -l 1 -singlefile '" + Pdf + "' '" + Out + "'");
    Rendered r;
    std::ifstream in(Out + ".ppm", std::ios::binary);
    std::string magic;
    int max = 0;
    in >> magic >> r.Width >> r.Height >> max;
    in.get();
    r.Rgb.resize(size_t(r.Width) * r.Height * 3);
    in.read(reinterpret_cast<char*>(r.Rgb.data()), std::streamsize(r.Rgb.size()));
    return r;
}

// The unprinted edge of a "Print to PDF" page (10 mm) in pixels at 30 pixels per inch.
constexpr int kEdge30 = 12;

// The images a PDF file holds, as pdfimages lists them.
int ImageCount(const std::string& Pdf) {
    std::istringstream in(RunCommand("pdfimages -list '" + Pdf + "'"));
    int lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines - 2;  // the heading and its rule
}

Int64 FileSizeOf(const std::string& Name) {
    std::ifstream in(Name, std::ios::binary | std::ios::ate);
    return in ? Int64(in.tellg()) : -1;
}

bool Reddish(TColor c) { return (c & 0xFF) > 200 && ((c >> 8) & 0xFF) < 60 && ((c >> 16) & 0xFF) < 60; }
bool White(TColor c) { return (c & 0xFF) > 240 && ((c >> 8) & 0xFF) > 240 && ((c >> 16) & 0xFF) > 240; }
bool Dark(TColor c) { return (c & 0xFF) < 100 && ((c >> 8) & 0xFF) < 100 && ((c >> 16) & 0xFF) < 100; }

}  // namespace

class Printing : public ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        uitest::Start();
        Previous = SetPrinter(new TPrinter());
        P = Printer();
    }
    void TearDown() override {
        delete SetPrinter(Previous);
        ScratchFolderTest::TearDown();
    }
    TPrinter* Previous = nullptr;
    TPrinter* P = nullptr;
};

TEST_F(Printing, OnePageOfTextAndABitmapMakesAnA4Pdf) {
    P->SetFileName(dir_ + "page.pdf");
    P->SetTitle("Page test");
    // A4 (595 x 842 points) less 10 mm on each side, at 300 pixels per inch.
    EXPECT_EQ(P->GetPageWidth(), 2245);
    EXPECT_EQ(P->GetPageHeight(), 3274);
    P->BeginDoc();
    EXPECT_TRUE(P->GetPrinting());
    EXPECT_EQ(P->GetPageNumber(), 1);
    TCanvas* c = P->GetCanvas();
    EXPECT_EQ(GetDeviceCaps(c->GetHandle(), LOGPIXELSX), 300);
    EXPECT_EQ(GetDeviceCaps(c->GetHandle(), HORZRES), 2245);
    c->GetFont()->SetName("DejaVu Sans");
    c->GetFont()->SetSize(48);
    EXPECT_GT(c->TextHeight("Wg"), 180);  // 48 points at 300 pixels per inch
    c->TextOut(300, 300, "Lumora");
    TBitmap red;
    red.SetSize(600, 400);
    red.GetCanvas()->GetBrush()->SetColor(clRed);
    red.GetCanvas()->FillRect({0, 0, 600, 400});
    c->Draw(1200, 1800, &red);
    P->EndDoc();
    EXPECT_FALSE(P->GetPrinting());
    EXPECT_EQ(P->GetOutputFile(), dir_ + "page.pdf");

    std::string info = RunCommand("pdfinfo '" + dir_ + "page.pdf'");
    EXPECT_EQ(InfoLine(info, "Pages"), "1");
    EXPECT_EQ(InfoLine(info, "Page size"), "595 x 842 pts (A4)");
    EXPECT_EQ(InfoLine(info, "Title"), "Page test");

    // At 30 pixels per inch a printer pixel is a tenth of a rendered one; the printable area
    // starts at the edge.
    Rendered page = Render(dir_ + "page.pdf", 30, dir_ + "page");
    ASSERT_EQ(page.Width, 248);  // 595 points at 30 pixels per inch
    ASSERT_EQ(page.Height, 351);
    auto at = [&](int X, int Y) { return page.At(kEdge30 + X, kEdge30 + Y); };
    EXPECT_TRUE(Reddish(at(150, 200)));
    EXPECT_TRUE(Reddish(at(125, 185)));
    EXPECT_TRUE(White(at(115, 200)));
    EXPECT_TRUE(White(at(185, 200)));
    int dark = 0;
    for (int y = 30; y < 55; ++y)
        for (int x = 30; x < 90; ++x) dark += Dark(at(x, y));
    EXPECT_GT(dark, 40);  // the text
    EXPECT_TRUE(White(at(10, 320)));
    // The text is text, in a font of its own; the picture is the one image.
    EXPECT_NE(RunCommand("pdftotext '" + dir_ + "page.pdf' -").find("Lumora"), std::string::npos);
    EXPECT_NE(RunCommand("pdffonts '" + dir_ + "page.pdf'").find("DejaVuSans"), std::string::npos);
    EXPECT_EQ(ImageCount(dir_ + "page.pdf"), 1);
}

// A page of text only holds no picture: the text goes onto the paper as text, its colour and
// place kept, and nothing reaches the unprinted edge.
TEST_F(Printing, APageOfTextIsTextInsideThePrintableArea) {
    P->SetFileName(dir_ + "text.pdf");
    P->BeginDoc();
    TCanvas* c = P->GetCanvas();
    c->GetFont()->SetName("Liberation Serif");
    c->GetFont()->SetSize(12);
    c->GetFont()->SetColor(clBlue);
    for (int line = 0; line < 60; ++line)
        c->TextOut(0, line * c->TextHeight("Wg"), "Line " + std::to_string(line) + " of plain words");
    P->EndDoc();
    EXPECT_EQ(ImageCount(dir_ + "text.pdf"), 0);
    EXPECT_LT(FileSizeOf(dir_ + "text.pdf"), 60000);
    const std::string text = RunCommand("pdftotext -layout '" + dir_ + "text.pdf' -");
    EXPECT_NE(text.find("Line 0 of plain words"), std::string::npos) << text;
    EXPECT_NE(text.find("Line 59 of plain words"), std::string::npos);
    EXPECT_NE(RunCommand("pdffonts '" + dir_ + "text.pdf'").find("LiberationSerif"), std::string::npos);
    Rendered page = Render(dir_ + "text.pdf", 30, dir_ + "text");
    ASSERT_GT(page.Width, 0);
    int blue = 0, outside = 0;
    for (int y = 0; y < page.Height; ++y)
        for (int x = 0; x < page.Width; ++x) {
            const TColor c = page.At(x, y);
            if (White(c)) continue;
            const bool inside =
                x >= kEdge30 - 1 && y >= kEdge30 - 1 && x < page.Width - kEdge30 + 1 && y < page.Height - kEdge30 + 1;
            outside += !inside;
            blue += ((c >> 16) & 0xFF) > 150 && (c & 0xFF) < 120;
        }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(blue, 30);
}

TEST_F(Printing, PagesAndLandscapeOrientation) {
    P->SetFileName(dir_ + "wide.pdf");
    P->SetOrientation(poLandscape);
    EXPECT_EQ(P->GetPageWidth(), 3274);
    EXPECT_EQ(P->GetPageHeight(), 2245);
    P->BeginDoc();
    EXPECT_THROW(P->SetOrientation(poPortrait), EPrinter);
    P->GetCanvas()->Rectangle(0, 0, 100, 100);
    P->NewPage();
    EXPECT_EQ(P->GetPageNumber(), 2);
    // The new page starts white.
    EXPECT_EQ(P->GetCanvas()->GetPixels(50, 50), clWhite);
    P->EndDoc();
    std::string info = RunCommand("pdfinfo '" + dir_ + "wide.pdf'");
    EXPECT_EQ(InfoLine(info, "Pages"), "2");
    EXPECT_EQ(InfoLine(info, "Page size"), "842 x 595 pts (A4)");
}

TEST_F(Printing, EveryJobWithoutAFileNameIsANewPdfNamedAfterItsTitle) {
    std::string folder = IncludeTrailingPathDelimiter(std::getenv("LUMORA_PRINT_DIR"));
    ASSERT_GT(P->GetPrinters()->GetCount(), 0);
    EXPECT_EQ(P->GetPrinters()->Get(P->GetPrinters()->GetCount() - 1), "Print to PDF");
    P->SetPrinterIndex(P->GetPrinters()->GetCount() - 1);
    P->SetTitle("Notes: day/one");
    std::vector<std::string> files;
    for (int copy = 0; copy < 3; ++copy) {
        P->BeginDoc();
        P->GetCanvas()->TextOut(100, 100, "copy");
        P->EndDoc();
        files.push_back(P->GetOutputFile());
    }
    EXPECT_EQ(files, (std::vector<std::string>{folder + "Notes_ day_one.pdf", folder + "Notes_ day_one (2).pdf",
                                               folder + "Notes_ day_one (3).pdf"}));
    for (const auto& f : files) EXPECT_TRUE(FileExists(f)) << f;

    // An aborted job leaves no file.
    P->BeginDoc();
    std::string aborted = P->GetOutputFile();
    P->Abort();
    EXPECT_TRUE(P->GetAborted());
    EXPECT_FALSE(P->GetPrinting());
    EXPECT_FALSE(FileExists(aborted));
    for (const auto& f : files) DeleteFile(f);
}

// A file of the job's name is never replaced, and a title too long for a file name is cut (at a
// character's end) so that the job still finds a name.
TEST_F(Printing, AJobTakesAFreeNameShortenedToFitTheFileSystem) {
    std::string folder = IncludeTrailingPathDelimiter(std::getenv("LUMORA_PRINT_DIR"));
    P->SetPrinterIndex(P->GetPrinters()->GetCount() - 1);
    const std::string taken = folder + "Holiday.pdf";
    ASSERT_TRUE(ForceDirectories(folder));
    std::ofstream(taken) << "the user's own";
    // 260 bytes of two-byte letters: with ".pdf" the name would pass 255 bytes.
    std::string longTitle;
    for (int i = 0; i < 130; ++i) longTitle += "\u00e9";
    std::vector<std::string> files;
    for (const std::string& title : {std::string("Holiday"), longTitle, longTitle}) {
        P->SetTitle(title);
        P->BeginDoc();
        P->GetCanvas()->TextOut(100, 100, "page");
        P->EndDoc();
        files.push_back(P->GetOutputFile());
        EXPECT_TRUE(FileExists(files.back())) << files.back();
    }
    EXPECT_EQ(files[0], folder + "Holiday (2).pdf");
    std::ifstream in(taken);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's own");
    EXPECT_EQ(files[1], folder + longTitle.substr(0, 250) + ".pdf");
    EXPECT_EQ(files[2], folder + longTitle.substr(0, 246) + " (2).pdf");
    for (const auto& f : files) DeleteFile(f);
    DeleteFile(taken);
}

TEST_F(Printing, MisuseRaisesThePrintersMessages) {
    P->SetFileName(dir_ + "x.pdf");
    auto message = [](auto&& f) {
        try {
            f();
        } catch (EPrinter& e) {
            return e.Message;
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([&] { P->EndDoc(); }), "Printer is not currently printing");
    EXPECT_EQ(message([&] { P->NewPage(); }), "Printer is not currently printing");
    EXPECT_EQ(message([&] { P->SetPrinterIndex(P->GetPrinters()->GetCount()); }), "Printer selected is not valid");
    P->BeginDoc();
    EXPECT_EQ(message([&] { P->BeginDoc(); }), "Printing in progress");
    EXPECT_EQ(message([&] { P->SetTitle("late"); }), "Printing in progress");
    P->EndDoc();
    // Outside a job the canvas still measures text.
    EXPECT_GT(P->GetCanvas()->TextWidth("abc"), 0);
}

TEST_F(Printing, ARichEditPrintsItsRunsInTheirSizesAndItsParagraphsAligned) {
    P->SetFileName(dir_ + "rich.pdf");
    TForm form(nullptr);
    auto* edit = new TRichEdit(&form);
    edit->SetParent(&form);
    TRichDocument doc;
    TRichCharFormat big;
    big.Name = "DejaVu Sans";
    big.HalfPoints = 96;
    big.Style = {fsBold};
    TRichCharFormat small = big;
    small.HalfPoints = 20;
    small.Style = {};
    doc.Append("Title", big);
    doc.Paragraphs.back().Format.Alignment = raCenter;
    doc.NewParagraph();
    doc.Append("left words", small);
    edit->SetDocument(doc);
    edit->Print("Rich");
    EXPECT_EQ(InfoLine(RunCommand("pdfinfo '" + dir_ + "rich.pdf'"), "Title"), "Rich");
    // At 30 pixels per inch: the title's ink stands in the middle and is far taller than the
    // line below it, which starts at the left edge.
    Rendered page = Render(dir_ + "rich.pdf", 30, dir_ + "rich");
    ASSERT_GT(page.Width, 0);
    // The first band of rows with ink between X0 and X1, from Y0 on ({-1, -1}: none before Y1).
    auto inkRows = [&](int X0, int X1, int Y0, int Y1) {
        int first = -1, last = -1;
        for (int y = Y0; y < Y1; ++y) {
            bool ink = false;
            for (int x = X0; x < X1 && !ink; ++x) ink = !White(page.At(x, y));
            if (ink) {
                if (first < 0) first = y;
                last = y;
            } else if (first >= 0) {
                break;
            }
        }
        return std::pair<int, int>(first, last);
    };
    const auto [titleTop, titleBottom] = inkRows(0, page.Width, 0, 60);
    ASSERT_GE(titleTop, 0);
    const auto [lineTop, lineBottom] = inkRows(0, page.Width, titleBottom + 1, 80);
    ASSERT_GE(lineTop, 0);
    EXPECT_GT(titleBottom - titleTop, 2 * (lineBottom - lineTop));
    EXPECT_EQ(inkRows(0, page.Width / 3, titleTop, titleBottom + 1).first, -1);  // nothing at the left
    // The left line starts where the printable area does, not before.
    EXPECT_EQ(inkRows(0, kEdge30 - 1, lineTop, lineBottom + 1).first, -1);
    EXPECT_GE(inkRows(kEdge30 - 1, kEdge30 + 3, lineTop, lineBottom + 1).first, 0);
    EXPECT_GE(titleTop, kEdge30 - 1);
    const std::string text = RunCommand("pdftotext '" + dir_ + "rich.pdf' -");
    EXPECT_NE(text.find("Title"), std::string::npos) << text;
    EXPECT_NE(text.find("left words"), std::string::npos) << text;
}
