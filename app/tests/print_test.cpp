// Printing from the main window through the print dialog to PDF files (one a job, in
// LUMORA_PRINT_DIR), read back with pdfinfo and pdftoppm: copies of a text file and their
// titles, the margins of a printed picture, the orientation a wide picture chooses, a selection
// that stops at a file of another kind, and the kinds that print nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/tests/program_test.h"
#include "catalogue/img_functions.h"
#include "dialogs/file_list_export.h"
#include "dialogs/print_dialog.h"
#include "framework/comctrls.h"
#include "framework/dialogs.h"
#include "framework/graphics.h"
#include "framework/list_controls.h"
#include "framework/menus.h"
#include "framework/printers.h"
#include "framework/rich_edit.h"
#include "framework/std_controls.h"
#include "framework/testing/ppm_pixels.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"

namespace {

using testtools::Near;
using testtools::PpmPixel;
using testtools::RunTool;

constexpr uint32_t kRed = 0xFF0000, kWhite = 0xFFFFFF;
// The unprinted edge of a "Print to PDF" page (10 mm) at 30 pixels per inch.
constexpr double kEdge30 = 10 / 25.4 * 30;

// The program over a folder whose format records know PNG images, text and WAVE sound, printing
// with a printer of the test's own.
class PrintFixture : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        previous_ = SetPrinter(new TPrinter());
        RunOnce();
        StoreFormats("*.png;", "*.txt;", {{"SoundFormat", "*.wav;#3#3#0#"}});
    }
    void TearDown() override {
        if (previous_) delete SetPrinter(previous_);
        ProgramFolderTest::TearDown();
    }

    // A red picture of W x H saved as a PNG in the folder.
    void RedPicture(const std::string& Name, Integer W, Integer H) {
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf24bit);
        bitmap.SetSize(W, H);
        bitmap.GetCanvas()->GetBrush()->SetColor(clRed);
        bitmap.GetCanvas()->FillRect({0, 0, W, H});
        TImgFunctions img(nullptr);
        ASSERT_TRUE(img.SaveBitmapToFile(&bitmap, folder_ + Name, false, false, 0));
    }
    // Shows a file as the current one.
    void Show(const std::string& Name) {
        Select({Name});
        frmMain->DoLoadFile();
        Settle();
        ASSERT_EQ(frmMain->CurrentFile.FullName, folder_ + Name);
    }
    // Answers the print dialog: Setup, then OK.
    void AnswerPrintDialog(std::function<void(TdlgPrinter*)> Setup) {
        dialogs_.AnswerForm(mrOk, [Setup](TCustomForm* Form) {
            auto* d = dynamic_cast<TdlgPrinter*>(Form);
            ASSERT_NE(d, nullptr);
            if (Setup) Setup(d);
            d->OKbtnClick(d->OKbtn);
        });
    }
    TPrinter* previous_ = nullptr;
};

// Jobs printed to PDF files, one a job, in a folder of the test's own.
class PrintTest : public PrintFixture {
protected:
    void SetUp() override {
        if (RunTool("command -v pdfinfo >/dev/null && command -v pdftoppm >/dev/null").Status != 0)
            GTEST_SKIP() << "pdfinfo and pdftoppm (poppler-utils) are needed";
        PrintFixture::SetUp();
        print_ = dir_ + "print/";
        ASSERT_TRUE(ForceDirectories(print_));
        env_.emplace_back("LUMORA_PRINT_DIR", print_);
        Printer()->SetPrinterIndex(Printer()->GetPrinters()->GetCount() - 1);
    }

    // The PDF files printed, sorted by name.
    std::vector<std::string> Printed() {
        std::vector<std::string> files;
        for (auto& e : std::filesystem::directory_iterator(print_)) files.push_back(e.path().string());
        std::sort(files.begin(), files.end());
        return files;
    }
    // A line of pdfinfo's report without its key, "" when the document has none.
    static std::string Info(const std::string& Pdf, const std::string& Key) {
        std::istringstream out(RunTool("pdfinfo '" + Pdf + "'").Output);
        for (std::string line; std::getline(out, line);)
            if (line.rfind(Key + ":", 0) == 0) return Trim(line.substr(Key.size() + 1));
        return "";
    }
    // The first page at 30 pixels per inch.
    std::string Render(const std::string& Pdf) {
        RunTool("pdftoppm -r 30 -f 1 -l 1 -singlefile '" + Pdf + "' '" + dir_ + "page'");
        return ReadFile(dir_ + "page.ppm");
    }

    std::string print_;
};

TEST_F(PrintTest, ThreeCopiesOfATextFileAreThreeJobsTitledByItsNameUnlessTitlesAreOff) {
    Make(folder_ + "notes.txt", "first line\nsecond line\n");
    StartInFolder();
    Show("notes.txt");
    AnswerPrintDialog([](TdlgPrinter* d) { d->spnCopies->SetValue(3); });
    dialogs_.Answer(mrOk);
    frmMain->actFilePrint->Execute();
    EXPECT_EQ(dialogs_.Requests().back().Text, "The 3 printouts were saved as PDF files in " + print_);
    std::vector<std::string> jobs = Printed();
    ASSERT_EQ(jobs.size(), 3u);
    for (const std::string& pdf : jobs) {
        EXPECT_EQ(Info(pdf, "Title"), "notes.txt") << pdf;
        EXPECT_EQ(Info(pdf, "Pages"), "1") << pdf;
    }
    // The two lines at the top of the printable area, as text in a font: no picture of them.
    const std::string page = Render(jobs[0]);
    int w = 0, h = 0, dark = 0, edge = 0;
    testtools::PpmSize(page, w, h);
    const int top = int(kEdge30);
    for (int y = 0; y < top + 12; ++y)
        for (int x = 0; x < w / 4; ++x)
            (y < top - 1 || x < top - 1 ? edge : dark) += !Near(PpmPixel(page, x, y), kWhite);
    EXPECT_GT(dark, 10);
    EXPECT_EQ(edge, 0);
    EXPECT_TRUE(Near(PpmPixel(page, w / 2, h / 2), kWhite));
    EXPECT_EQ(RunTool("pdftotext '" + jobs[0] + "' -").Output.substr(0, 22), "first line\nsecond line");
    EXPECT_NE(RunTool("pdffonts '" + jobs[0] + "'").Output.find("TrueType"), std::string::npos);
    EXPECT_EQ(RunTool("pdfimages -list '" + jobs[0] + "' | tail -n +3 | wc -l").Output, "0\n");

    std::filesystem::remove_all(print_);
    ASSERT_TRUE(ForceDirectories(print_));
    frmMain->Settings.NoTextFileTitles = true;
    AnswerPrintDialog(nullptr);
    dialogs_.Answer(mrOk);
    frmMain->actFilePrint->Execute();
    jobs = Printed();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(Info(jobs[0], "Title"), "");
}

TEST_F(PrintTest, MarginsAreShareOfThePageAndAWidePictureTurnsThePageWithThePreview) {
    RedPicture("tall.png", 300, 400);
    RedPicture("wide.png", 800, 300);
    StartInFolder();
    struct Case {
        const char* Name;
        Integer Margin;
        bool Preview;
        const char* PageSize;
        // Where red and white lie across the middle of the picture, as shares of the printable
        // width.
        std::vector<std::pair<double, uint32_t>> Across;
    } cases[] = {
        {"tall.png", 0, false, "595 x 842 pts (A4)", {{0.01, kRed}, {0.99, kRed}}},
        {"tall.png", 20, false, "595 x 842 pts (A4)", {{0.15, kWhite}, {0.25, kRed}, {0.75, kRed}, {0.85, kWhite}}},
        {"wide.png", 0, true, "842 x 595 pts (A4)", {{0.01, kRed}, {0.99, kRed}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(c.Margin));
        std::filesystem::remove_all(print_);
        ASSERT_TRUE(ForceDirectories(print_));
        Printer()->SetOrientation(poPortrait);
        Show(c.Name);
        frmMain->Settings.ShowPreview = c.Preview;
        AnswerPrintDialog([&c](TdlgPrinter* d) {
            d->spnHorzBorder->SetValue(c.Margin);
            d->spnVertBorder->SetValue(c.Margin);
            EXPECT_EQ(d->chkpreview->GetChecked(), c.Preview);
            EXPECT_TRUE(d->chkAUtoOrient->GetChecked());
        });
        dialogs_.Answer(mrOk);
        frmMain->actFilePrint->Execute();
        const std::vector<std::string> jobs = Printed();
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(Info(jobs[0], "Page size"), c.PageSize);
        const std::string page = Render(jobs[0]);
        int w = 0, h = 0;
        testtools::PpmSize(page, w, h);
        ASSERT_GT(w, 0);
        // The picture starts at the top margin of the printable area.
        const double pw = w - 2 * kEdge30, ph = h - 2 * kEdge30;
        const int y = int(kEdge30 + ph * c.Margin / 100.0) + 3;
        for (auto [share, colour] : c.Across)
            EXPECT_TRUE(Near(PpmPixel(page, int(kEdge30 + pw * share), y), colour)) << share;
        // Nothing reaches the unprinted edge.
        EXPECT_TRUE(Near(PpmPixel(page, int(kEdge30) - 2, y), kWhite));
    }
    // Cancel leaves the orientation as it was.
    Printer()->SetOrientation(poPortrait);
    frmMain->Settings.ShowPreview = true;
    dialogs_.AnswerForm(mrCancel, [](TCustomForm* Form) {
        auto* d = static_cast<TdlgPrinter*>(Form);
        EXPECT_EQ(Printer()->GetOrientation(), poLandscape);
        d->CancelbtnClick(d->Cancelbtn);
    });
    frmMain->actFilePrint->Execute();
    EXPECT_EQ(Printer()->GetOrientation(), poPortrait);
}

// Text prints upright unless the user turned the page: after a wide picture turned it (its
// preview on and the automatic orientation checked), a text prints on a portrait page, with the
// box it cannot use checked and greyed; a selection of both prints the picture as the page is
// turned for it and the text upright; a landscape page the user sets up prints text so.
TEST_F(PrintTest, TextPrintsUprightUnlessTheUserTurnsThePage) {
    RedPicture("wide.png", 800, 300);
    Make(folder_ + "notes.txt", "first line\nsecond line\n");
    StartInFolder();
    Printer()->SetOrientation(poPortrait);
    frmMain->Settings.ShowPreview = true;
    const std::string portrait = "595 x 842 pts (A4)", landscape = "842 x 595 pts (A4)";
    auto print = [&](const std::vector<std::string>& Names, std::function<void(TdlgPrinter*)> Setup) {
        std::filesystem::remove_all(print_);
        EXPECT_TRUE(ForceDirectories(print_));
        Show(Names.front());
        if (Names.size() > 1) {
            // The first stays shown with the others selected.
            Select(Names);
            frmMain->DoLoadFile();
            Settle();
            EXPECT_EQ(frmMain->GridControl->GetSelectedCount(), Integer(Names.size()));
        }
        AnswerPrintDialog(std::move(Setup));
        dialogs_.Answer(mrOk);
        frmMain->actFilePrint->Execute();
        EXPECT_EQ(dialogs_.Pending(), 0u);
        std::vector<std::string> sizes;
        for (const std::string& pdf : Printed()) sizes.push_back(Info(pdf, "Page size"));
        return sizes;
    };
    EXPECT_EQ(print({"wide.png"}, nullptr), std::vector<std::string>{landscape});
    EXPECT_EQ(print({"notes.txt"},
                    [](TdlgPrinter* d) {
                        EXPECT_TRUE(d->chkAUtoOrient->GetChecked());
                        EXPECT_FALSE(d->chkAUtoOrient->GetEnabled());
                    }),
              std::vector<std::string>{portrait});
    // (Printed() sorts the jobs by name: notes.txt before wide.png.)
    EXPECT_EQ(print({"wide.png", "notes.txt"}, [](TdlgPrinter* d) { d->rdbPrintSelection->SetChecked(true); }),
              (std::vector<std::string>{portrait, landscape}));
    // Setup..: the user turns the page.
    EXPECT_EQ(print({"notes.txt"},
                    [this](TdlgPrinter* d) {
                        dialogs_.AnswerDialog(mrOk, [](TObject*) { Printer()->SetOrientation(poLandscape); });
                        d->setupbtn->Click();
                    }),
              std::vector<std::string>{landscape});
}

// A line in a right-to-left script prints as the viewer shows it: from the right edge of the
// printable area, its words and punctuation in the order they read, as poppler reads them back;
// a line in a left-to-right script still starts at the left edge.
TEST_F(PrintTest, TextPrintsInItsOwnDirection) {
    if (RunTool("command -v pdftotext >/dev/null && command -v python3 >/dev/null").Status != 0)
        GTEST_SKIP() << "pdftotext and python3 are needed";
    // "Hello world, how are you?" in Arabic, its comma and question mark Arabic too.
    const std::string arabic =
        "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645\u060c "
        "\u0643\u064a\u0641 \u062d\u0627\u0644\u0643\u061f";
    Make(folder_ + "arabic.txt", arabic + "\nplain words\n");
    StartInFolder();
    Show("arabic.txt");
    AnswerPrintDialog(nullptr);
    dialogs_.Answer(mrOk);
    frmMain->actFilePrint->Execute();
    const std::vector<std::string> jobs = Printed();
    ASSERT_EQ(jobs.size(), 1u);
    // The glyphs poppler finds (pdftotext -bbox), by line: read from the right and from the left
    // (each glyph's presentation form taken back to its letter, NFKC), with the line's leftmost
    // and rightmost point.
    const char* const script =
        "import re, sys, unicodedata\n"
        "lines = {}\n"
        "for m in re.finditer(r'<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\"[^>]*>([^<]*)<', "
        "sys.stdin.read()):\n"
        "    lines.setdefault(round(float(m[2])), []).append((float(m[1]), float(m[3]), m[4]))\n"
        "for top in sorted(lines):\n"
        "    g = sorted(lines[top])\n"
        "    text = [unicodedata.normalize('NFKC', t) for _, _, t in g]\n"
        "    print(''.join(reversed(text)) + '|' + ''.join(text) + '|%d|%d' % (g[0][0], max(r for _, r, _ in g)))\n";
    std::ofstream(dir_ + "glyphs.py") << script;
    const std::string lines = RunTool("pdftotext -bbox '" + jobs[0] + "' - | python3 '" + dir_ + "glyphs.py'").Output;
    std::string withoutBlanks = arabic;
    withoutBlanks.erase(std::remove(withoutBlanks.begin(), withoutBlanks.end(), ' '), withoutBlanks.end());
    // The printable area of an A4 page of 595 points less 10 mm on each side.
    const int left = int(10 / 25.4 * 72), right = 595 - left;
    std::istringstream in(lines);
    std::string rtl, ltr;
    int from = 0, to = 0;
    char bar;
    ASSERT_TRUE(std::getline(in, rtl, '|') && std::getline(in, ltr, '|') && in >> from >> bar >> to) << lines;
    EXPECT_EQ(rtl, withoutBlanks) << lines;
    EXPECT_NEAR(to, right, 3);
    EXPECT_GT(from, 595 / 2);
    in.ignore(1);
    ASSERT_TRUE(std::getline(in, rtl, '|') && std::getline(in, ltr, '|') && in >> from) << lines;
    EXPECT_EQ(ltr, "plainwords");
    EXPECT_NEAR(from, left, 3);
}

TEST_F(PrintTest, ASelectionPrintsUpToTheFirstFileOfAnotherKind) {
    RedPicture("a.png", 40, 30);
    Make(folder_ + "b.wav", "RIFF");
    RedPicture("c.png", 40, 30);
    StartInFolder();
    Show("a.png");
    Select({"a.png", "b.wav", "c.png"});
    frmMain->Settings.BeepOnAction = true;
    const Integer beeps = dialogs_.Beeps();
    AnswerPrintDialog([](TdlgPrinter* d) {
        EXPECT_TRUE(d->rdbPrintSelection->GetEnabled());
        d->rdbPrintSelection->SetChecked(true);
    });
    dialogs_.Answer(mrOk);
    frmMain->actFilePrint->Execute();
    const std::vector<std::string> jobs = Printed();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(jobs[0] == print_ + "a.png.pdf" || jobs[0] == print_ + "c.png.pdf") << jobs[0];
    // No error, where the page went, the action beep.
    EXPECT_EQ(dialogs_.Requests().size(), 2u);
    EXPECT_EQ(dialogs_.Requests().back().Text, "The printout was saved as " + jobs[0]);
    ASSERT_EQ(dialogs_.Beeps(), beeps + 1);
    EXPECT_EQ(dialogs_.BeepTypes().back(), MB_OK);
}

TEST_F(PrintTest, ThreeSelectedOfTenPrintExactlyThoseInTheListsOrder) {
    for (int i = 0; i < 10; ++i) RedPicture("p" + std::to_string(i) + ".png", 40 + i, 30);
    StartInFolder();
    Select({"p6.png", "p1.png", "p8.png"});
    Printer()->SetTitle("");
    AnswerPrintDialog([](TdlgPrinter* d) { d->rdbPrintSelection->SetChecked(true); });
    dialogs_.Answer(mrOk);
    frmMain->actFilePrint->Execute();
    EXPECT_EQ(dialogs_.Requests().back().Text, "The 3 printouts were saved as PDF files in " + print_);
    const std::vector<std::string> jobs = Printed();
    // Each job is a file named after the picture it prints, with its name as title, one page
    // with the picture at the margin.
    ASSERT_EQ(jobs, (std::vector<std::string>{print_ + "p1.png.pdf", print_ + "p6.png.pdf", print_ + "p8.png.pdf"}));
    for (const std::string& pdf : jobs) {
        EXPECT_EQ(Info(pdf, "Title"), ExtractFileName(ChangeFileExt(pdf, ""))) << pdf;
        EXPECT_EQ(Info(pdf, "Pages"), "1") << pdf;
        const std::string page = Render(pdf);
        int w = 0, h = 0;
        testtools::PpmSize(page, w, h);
        EXPECT_TRUE(Near(PpmPixel(page, w / 2, int(kEdge30 + (h - 2 * kEdge30) * 3 / 100) + 3), kRed)) << pdf;
    }
}

TEST_F(PrintTest, SoundPrintsNothingAndOneFileCannotPrintTheSelection) {
    Make(folder_ + "ring.wav", "RIFF");
    RedPicture("a.png", 40, 30);
    StartInFolder();
    Show("a.png");
    AnswerPrintDialog([](TdlgPrinter* d) { EXPECT_FALSE(d->rdbPrintSelection->GetEnabled()); });
    dialogs_.Answer(mrOk);
    frmMain->actFilePrint->Execute();
    EXPECT_EQ(Printed().size(), 1u);
    // A sound file: no dialog, no job.
    frmMain->CurrentFile.FullName = folder_ + "ring.wav";
    frmMain->CurrentFile.FileType = lmSound;
    frmMain->actFilePrintExecute(nullptr);
    EXPECT_EQ(dialogs_.Requests().size(), 2u);
    EXPECT_EQ(Printed().size(), 1u);
}

// The file list printed to a PDF file: the file is named after the list's description and
// titled by it, and the user is told where it went; a print that fails is told as well.
TEST_F(PrintTest, AFileListPrintedToPdfIsNamedAfterTheListAndTold) {
    Make(folder_ + "notes.txt", "first line\n");
    RedPicture("a.png", 40, 30);
    StartInFolder();
    auto printList = [this] {
        dialogs_.AnswerForm(mrOk, [](TCustomForm* Form) {
            auto* d = dynamic_cast<TdlgFileList*>(Form);
            ASSERT_NE(d, nullptr);
            d->rdbPrintList->SetChecked(true);
            d->btnOKClick(d->btnOK);
        });
        dialogs_.AnswerDialog(mrOk, [](TObject* D) { static_cast<TPrintDialog*>(D)->SetCopies(1); });
        dialogs_.Answer(mrOk);
        dynamic_cast<TMenuItem*>(frmMain->FindComponent("mkFileList"))->Click();
        EXPECT_EQ(dialogs_.Pending(), 0u);
    };
    printList();
    const std::string title = "All files in " + folder_;
    std::string name = title;
    std::replace(name.begin(), name.end(), '/', '_');
    ASSERT_EQ(Printed(), std::vector<std::string>{print_ + name + ".pdf"});
    EXPECT_EQ(Info(print_ + name + ".pdf", "Title"), title);
    EXPECT_EQ(dialogs_.Requests().back().Text, "The printout was saved as " + print_ + name + ".pdf");

    // The print folder lies below a file, so the job cannot start.
    Make(dir_ + "blocker", "x");
    ScopedEnv blocked("LUMORA_PRINT_DIR", dir_ + "blocker/print/");
    printList();
    EXPECT_EQ(dialogs_.Requests().back().Text, "An error was encountered printing the file list!");
}

// A queue of a private CUPS server (app/tests/cups_print.sh starts it and names it): each copy
// is a job the server completes, read back with lpstat.
class CupsPrint : public PrintFixture {
protected:
    void SetUp() override {
        const char* queue = std::getenv("LUMORA_CUPS_QUEUE");
        if (!queue || !*queue) LUMORA_CHILD_CASE_ONLY() << "runs under app/tests/cups_print.sh";
        queue_ = queue;
        PrintFixture::SetUp();
    }
    // The queue's completed jobs, one line each.
    std::vector<std::string> Completed() {
        std::istringstream out(
            RunTool("lpstat -h '" + std::string(std::getenv("CUPS_SERVER")) + "' -W completed -o " + queue_).Output);
        std::vector<std::string> jobs;
        for (std::string line; std::getline(out, line);)
            if (!Trim(line).empty()) jobs.push_back(line);
        return jobs;
    }
    std::string queue_;
};

TEST_F(CupsPrint, ThreeCopiesOfATextFileAreThreeJobsOfTheQueue) {
    Make(folder_ + "notes.txt", "first line\nsecond line\n");
    StartInFolder();
    Show("notes.txt");
    Printer()->Refresh();
    const Integer index = Printer()->GetPrinters()->IndexOf(queue_);
    ASSERT_GE(index, 0) << "the queue is not offered";
    AnswerPrintDialog([this, index](TdlgPrinter* d) {
        d->PrintersCombo->SetItemIndex(index);
        d->PrintersComboChange(d->PrintersCombo);
        EXPECT_EQ(Printer()->GetPrinters()->Get(Printer()->GetPrinterIndex()), queue_);
        d->spnCopies->SetValue(3);
    });
    frmMain->actFilePrint->Execute();
    EXPECT_TRUE(Printer()->GetOutputFile().empty());
    std::vector<std::string> jobs;
    for (int i = 0; i < 300 && (jobs = Completed()).size() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(jobs.size(), 3u);
}

TEST(PrintRules, TheOrientationFollowsTheWiderFit) {
    struct Case {
        Integer W, H, Margin;
        TPrinterOrientation Best;
    } cases[] = {{800, 300, 3, poLandscape},
                 {300, 800, 3, poPortrait},
                 {1000, 1000, 0, poPortrait},
                 {1000, 999, 20, poLandscape},
                 {1500, 1000, 0, poLandscape}};
    for (const Case& c : cases)
        EXPECT_EQ(BestOrientation(c.W, c.H, 2479, 3508, c.Margin, c.Margin), c.Best) << c.W << "x" << c.H;
}

}  // namespace
