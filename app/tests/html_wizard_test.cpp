// The HTML index wizard on a started program: its pages and their checks, a web index of a folder
// of pictures whose names hold "&", "\"", "<", "," and "é" (pages, copies and thumbnails, every
// link resolving, tidy content), a second run into a new folder, a local index of the selection
// with file URLs and thumbnails beside the pictures, and which files qualify.

#include <gtest/gtest.h>

#include <regex>

#include "app/tests/export_oracles.h"
#include "app/tests/program_test.h"
#include "catalogue/img_functions.h"
#include "dialogs/html_wizard.h"
#include "framework/comctrls.h"
#include "framework/edit_controls.h"
#include "framework/graphics.h"
#include "framework/list_controls.h"
#include "framework/menus.h"
#include "framework/std_controls.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"

namespace {

using exporttest::LinkCheck;
using exporttest::TidyFaults;
using testtools::RunTool;

// Each row holds a page index, whether the move is forward (1) or back (0), whether web publishing
// is chosen, and the page FollowingPage must return. For example, {1, 1, 0, 3} moves forward from
// page 1 without web publishing and lands on 3, while {1, 1, 1, 2} with it stops at 2. {0, 0, 1,
// 0} shows that going back from page 0 stays on page 0.
TEST(HtmlWizardRules, PagesFollowTheKindOfIndex) {
    using W = TdlgHTMLWizard;
    // page, forward, web publishing, page reached
    const Integer cases[][4] = {{0, 1, 1, 1}, {1, 1, 1, 2}, {1, 1, 0, 3}, {2, 1, 1, 4}, {3, 1, 0, 4}, {4, 0, 1, 2},
                                {4, 0, 0, 3}, {3, 0, 0, 1}, {2, 0, 1, 1}, {8, 1, 1, 9}, {9, 0, 1, 8}, {0, 0, 1, 0}};
    for (const auto& c : cases) EXPECT_EQ(W::FollowingPage(c[0], c[1], c[2]), c[3]) << c[0] << " " << c[1] << c[2];
    // colortohtmlhex reverses the byte order of the colour value: 0x0000FF becomes "#FF0000" and
    // 0x80FF20 becomes "#20FF80", so the lowest byte is written first.
    EXPECT_EQ(W::colortohtmlhex(TColor(0x0000FF)), "#FF0000");
    EXPECT_EQ(W::colortohtmlhex(TColor(0x80FF20)), "#20FF80");
}

// Each test starts the program once, stores the image and text formats the wizard sees, and makes
// the web_ output folder under dir_ before it writes any pictures.
class HtmlWizardTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        RunOnce();
        // The stored image list includes .bmp. The conversion test relies on this to show that a
        // listed bitmap is still left out of a web index unless conversion is on.
        StoreFormats("*.jpg;*.jpeg;*.gif;*.png;*.bmp;", "*.txt;");
        web_ = dir_ + "web/";
        ASSERT_TRUE(ForceDirectories(web_));
    }

    // Writes a flat-coloured 24-bit picture of W by H (40 by 30 unless given) into folder_ under
    // Name, using the program's own save routine. A failed save stops the test and names the file.
    void Picture(const std::string& Name, Integer W = 40, Integer H = 30) {
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf24bit);
        bitmap.SetSize(W, H);
        bitmap.GetCanvas()->GetBrush()->SetColor(TColor(0x3080C0));
        bitmap.GetCanvas()->FillRect(TRect{0, 0, W, H});
        TImgFunctions img(nullptr);
        ASSERT_TRUE(img.SaveBitmapToFile(&bitmap, folder_ + Name, false, false, 90)) << Name;
    }
    // Runs the wizard's command; Setup sets the pages up before Finish. Then answers the
    // questions of the run.
    void Run(std::function<void(TdlgHTMLWizard*)> Setup, std::function<void()> Then) {
        // The answer to the wizard form is queued before the menu click. When the command opens
        // the form, the callback keeps it in wizard_, runs Setup and presses Create as a user
        // would.
        dialogs_.AnswerForm(mrOk, [this, Setup](TCustomForm* Form) {
            auto* d = dynamic_cast<TdlgHTMLWizard*>(Form);
            ASSERT_NE(d, nullptr);
            wizard_ = d;
            if (Setup) Setup(d);
            d->btnCreateHTMLClick(d->btnCreateHTML);
        });
        // Then queues its answers after the form's answer, in the order the run asks its
        // questions. The Pending() check at the end fails if any queued answer was never used.
        Then();
        // The command is reached through its menu item, found by component name, so it takes the
        // same path as a user's click.
        auto* item = dynamic_cast<TMenuItem*>(frmMain->FindComponent("mkCreateHTML"));
        ASSERT_NE(item, nullptr);
        item->Click();
        EXPECT_EQ(dialogs_.Pending(), 0u);
    }
    // Chooses web publishing with web_ as the target. The runs below then write into a Thumb_Index
    // folder under it.
    void WebSetup(TdlgHTMLWizard* D) {
        D->rdbInternet->SetChecked(true);
        D->edtSaveHTMLDirectory->SetText(web_);
    }
    // The questions of a web run that completes: the new folder, then the end (not viewed).
    void AnswerWebRun() {
        dialogs_.Answer(mrOk);
        dialogs_.Answer(mrNo);
    }
    // Lists the requests in the order they came, a form as its class name and any other request as
    // its text. One comparison then checks both which questions came and their wording.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const TDialogRequest& r : dialogs_.Requests()) texts.push_back(r.Kind == dkForm ? r.DialogClass : r.Text);
        return texts;
    }
    // Splits only at CRLF pairs. Text after the last CRLF is dropped, and a lone LF stays inside a
    // line.
    static std::vector<std::string> Lines(const std::string& File) {
        std::vector<std::string> lines;
        const std::string text = ReadFile(File);
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find("\r\n", at);
            if (end == std::string::npos) break;
            lines.push_back(text.substr(at, end - at));
            at = end + 2;
        }
        return lines;
    }
    // The search restarts one character past each hit, so overlapping matches count: "aa" in "aaa"
    // gives 2.
    static Integer Count(const std::string& Text, const std::string& What) {
        Integer n = 0;
        for (size_t at = Text.find(What); at != std::string::npos; at = Text.find(What, at + 1)) ++n;
        return n;
    }
    std::string web_;
    TdlgHTMLWizard* wizard_ = nullptr;
};

// Twenty-six pictures qualify: the five hostile names and p00 to p20. The first page's 25 cells in
// 5 rows mean 5 per row and 25 per page, which leaves one file for a second page.
TEST_F(HtmlWizardTest, TwentySixFilesMakeTwoWebPagesWhoseLinksAllResolve) {
    const std::vector<std::string> hostile{"a & b.jpg", "say \"cheese\".jpg", "x<y.jpg", "one, two.jpg",
                                           "caf\xC3\xA9.jpg"};
    for (const std::string& n : hostile) Picture(n);
    // Names are zero-padded to two digits, giving p00 to p20.
    for (int i = 0; i < 21; ++i) Picture("p" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".jpg");
    Picture("old_THB.jpg");  // a thumbnail of an earlier index: never included
    // Our pictures of the page links beside the program.
    const std::string data = std::string(std::getenv("LUMORA_TEST_SOURCE_DIR")) + "/app/data/";
    for (const char* name : {"htmlprev.gif", "htmlnext.gif"})
        ASSERT_TRUE(CopyFileVerified(data + name, program_ + name));
    StartInFolder();
    Run([this](TdlgHTMLWizard* d) { WebSetup(d); }, [this] { AnswerWebRun(); });
    const std::string out = web_ + "Thumb_Index/";
    // The wizard form, then the create-folder question (answered Ok), then the closing message
    // (answered No, so nothing is viewed).
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "TdlgHTMLWizard",
                           "The directory, " + web_ + "Thumb_Index does not exist.  Would you like to create it?",
                           "Your HTML index and its files have been saved to: \r\n" + out +
                               "\r\n\r\nThe main HTML Index page is located at:\r\n" + out +
                               "Index.html\r\n\r\nWould you like to view it now?"}));
    ASSERT_TRUE(FileExists(out + "Index.html"));
    ASSERT_TRUE(FileExists(out + "Index_2.html"));
    EXPECT_FALSE(FileExists(out + "Index_3.html"));
    for (const std::string& n : hostile) {
        EXPECT_TRUE(FileExists(out + n)) << n;
        // Each copied picture gets a thumbnail named with _THB.jpg in place of its extension; for
        // example, "a & b.jpg" gets "a & b_THB.jpg".
        EXPECT_TRUE(FileExists(out + ChangeFileExt(n, "") + "_THB.jpg")) << n;
    }
    EXPECT_FALSE(FileExists(out + "old_THB.jpg"));

    const std::string first = ReadFile(out + "Index.html"), second = ReadFile(out + "Index_2.html");
    EXPECT_EQ(Count(first, "<td><center>"), 25);
    EXPECT_EQ(Count(first, "<tr ALIGN=CENTER VALIGN=BOTTOM>"), 5);
    EXPECT_EQ(Count(second, "<td><center>"), 1);
    EXPECT_EQ(Count(second, "<tr ALIGN=CENTER VALIGN=BOTTOM>"), 1);
    // The second page: one file in its row, then four empty cells; a link to the previous page only.
    const std::vector<std::string> lines = Lines(out + "Index_2.html");
    // The four lines after the row's opening tag hold the one file's cell. The slice from row+5
    // expects the four padding cells and the row's close.
    const auto row = std::find(lines.begin(), lines.end(), "<tr ALIGN=CENTER VALIGN=BOTTOM>");
    ASSERT_NE(row, lines.end());
    EXPECT_EQ(std::vector<std::string>(row + 5, row + 10),
              (std::vector<std::string>{"<td>&nbsp;</td>", "<td>&nbsp;</td>", "<td>&nbsp;</td>", "<td>&nbsp;</td>",
                                        "</tr>"}));
    EXPECT_NE(
        second.find("<td><a href=\"Index.html\"><img SRC=\"htmlprev.gif\" BORDER=0 ALT=\"Previous Set\"></a></td>\r\n"
                    "<td><div align=right>&nbsp;</div>\r\n"),
        std::string::npos);
    EXPECT_NE(first.find("<td>&nbsp;</td>\r\n<td><div align=right><a href=\"Index_2.html\"><img SRC=\"htmlnext.gif\" "
                         "BORDER=0 ALT=\"Next Set\"></a></div>"),
              std::string::npos);
    EXPECT_TRUE(FileExists(out + "htmlprev.gif"));
    // Names render as text: escaped in markup, encoded in links.
    EXPECT_NE((first + second)
                  .find("<a href=\"a%20%26%20b.jpg\"><img SRC=\"a%20%26%20b_THB.jpg\" BORDER=2 ALT=\"Click to display "
                        "the file, a &amp; b.jpg\"></a>"),
              std::string::npos);
    // In text, quotes, < and é become &quot;, &lt; and &#233;. In href and SRC, a space becomes
    // %20 and & becomes %26, while the ALT text uses &amp;.
    EXPECT_NE((first + second).find(">say &quot;cheese&quot;.jpg</a>"), std::string::npos);
    EXPECT_NE((first + second).find(">x&lt;y.jpg</a>"), std::string::npos);
    EXPECT_NE((first + second).find(">caf&#233;.jpg</a>"), std::string::npos);
    EXPECT_NE(first.find("<title> Thumbnails: All files in " + folder_ + "</title>"), std::string::npos);
    EXPECT_NE(first.find("Created with <a href=\"https://lumora.example/\">Lumora</a>"), std::string::npos);
    // Both pages are passed as quoted arguments in one call; "ok" means every link between them
    // and to their files resolves.
    EXPECT_EQ(LinkCheck("'" + out + "Index.html' '" + out + "Index_2.html'"), "ok");
    EXPECT_EQ(TidyFaults(out + "Index.html"), "");
    EXPECT_EQ(TidyFaults(out + "Index_2.html"), "");
    // Runs only where ImageMagick's identify exists. The 40 by 30 source gives a 100 by 75
    // thumbnail, scaled 2.5 times and kept at 4:3.
    if (LUMORA_PART_NEEDS(RunTool("command -v identify >/dev/null").Status == 0, "ImageMagick")) {
        EXPECT_EQ(Trim(RunTool("identify -format '%m %wx%h' '" + out + "p00_THB.jpg'").Output), "JPEG 100x75");
    }

    // A second run into the same folder makes a new one; the wizard kept its settings.
    dialogs_.Clear();
    // Setup only checks that the first run's folder is still in the field. Because Thumb_Index
    // exists, the output goes to Thumb_Index_2, and the same 26 files again give an Index_2.html.
    Run([this](TdlgHTMLWizard* d) { EXPECT_EQ(d->edtSaveHTMLDirectory->GetText(), web_); }, [this] { AnswerWebRun(); });
    EXPECT_TRUE(FileExists(web_ + "Thumb_Index_2/Index_2.html"));
}

TEST_F(HtmlWizardTest, ALocalIndexOfTheSelectionLinksTheFilesWhereTheyAre) {
    for (int i = 0; i < 10; ++i) Picture("f" + std::to_string(i) + ".jpg");
    Picture("photo.gif");
    Picture("photo.jpg");
    StartInFolder();
    Select({"f2.jpg", "photo.gif", "photo.jpg"});
    const std::string page = web_ + "mine";
    Run(
        [&](TdlgHTMLWizard* d) {
            d->rdbselectedfiles->SetChecked(true);
            d->rdblocalsite->SetChecked(true);
            d->edtHTMLfile->SetText(page);
            d->rdbSaveToImageDir->SetChecked(true);
            d->rdbdescr->SetChecked(true);
        },
        [this] { dialogs_.Answer(mrNo); });
    const std::string text = ReadFile(web_ + "mine.html");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(Count(text, "<td><center>"), 3);
    EXPECT_NE(text.find("<a href=\"file://" + folder_ + "f2.jpg\">"), std::string::npos);
    EXPECT_EQ(text.find("file:////"), std::string::npos);
    EXPECT_EQ(text.find("f3.jpg"), std::string::npos);
    // The two photographs' thumbnails beside them do not overwrite each other.
    EXPECT_TRUE(FileExists(folder_ + "photo_THB.jpg"));
    // photo.gif and photo.jpg share the stem "photo", so the second thumbnail gets a _2 suffix
    // instead of replacing the first.
    EXPECT_TRUE(FileExists(folder_ + "photo_THB_2.jpg"));
    EXPECT_NE(text.find("<td valign=center> </td>"), std::string::npos);
    // The heading names the folder as a link.
    EXPECT_NE(text.find("<H3>Lumora Thumbnails: All images in <A HREF=\"file://" + folder_ + "\">" + folder_ +
                        "</A></H3></center>"),
              std::string::npos);
    EXPECT_EQ(LinkCheck("'" + web_ + "mine.html'"), "ok");
    EXPECT_EQ(TidyFaults(web_ + "mine.html"), "");
}

// The first run shows b.bmp left out with no conversion, leaving one cell. The second run, with
// conversion on, goes to Thumb_Index_2 because Thumb_Index exists, and turns the bitmap into
// b.jpg.
TEST_F(HtmlWizardTest, ConversionDecidesWhetherOtherPicturesAreIncluded) {
    Picture("a.jpg");
    Picture("b.bmp");
    StartInFolder();
    Run([this](TdlgHTMLWizard* d) { WebSetup(d); }, [this] { AnswerWebRun(); });
    EXPECT_TRUE(FileExists(web_ + "Thumb_Index/a.jpg"));
    EXPECT_FALSE(FileExists(web_ + "Thumb_Index/b.bmp"));
    EXPECT_EQ(Count(ReadFile(web_ + "Thumb_Index/Index.html"), "<td><center>"), 1);

    dialogs_.Clear();
    Run(
        [this](TdlgHTMLWizard* d) {
            WebSetup(d);
            d->chkconvertimages->SetChecked(true);
        },
        [this] { AnswerWebRun(); });
    const std::string out = web_ + "Thumb_Index_2/";
    EXPECT_TRUE(FileExists(out + "b.jpg"));
    EXPECT_FALSE(FileExists(out + "b.bmp"));
    EXPECT_NE(ReadFile(out + "Index.html").find("<a href=\"b.jpg\"><img SRC=\"b_THB.jpg\""), std::string::npos);
    EXPECT_EQ(LinkCheck("'" + out + "Index.html'"), "ok");
}

// A background picture that cannot be copied (it was deleted after it was chosen) asks whether
// to go on, naming the cause (no disk space is guessed at): No stops the run, says so and takes
// the empty new folder away again; Yes makes the index without the picture, so every link of its
// page resolves.
TEST_F(HtmlWizardTest, ASupportingPictureThatCannotBeCopiedAsksWhetherToGoOn) {
    Picture("a.jpg");
    StartInFolder();
    const std::string gone = dir_ + "gone.jpg";
    // gone.jpg is never written, so the wizard's copy of the background picture fails with the
    // system's "No such file or directory" text.
    auto setup = [&](TdlgHTMLWizard* d) {
        WebSetup(d);
        d->chkLinkButtons->SetChecked(false);
        d->chkBackgroundImage->SetChecked(true);
        d->Edtbgimage->SetText(gone);
    };
    const std::string created = "The directory, " + web_ + "Thumb_Index does not exist.  Would you like to create it?";
    const std::string question = "An error was encountered copying the file, " + gone +
                                 ".  No such file or directory.  Do you want to continue processing?";
    // Ok creates the folder, No at the copy question stops the run, and Ok dismisses the message
    // saying the index was not created.
    Run(setup, [this] {
        dialogs_.Answer(mrOk);
        dialogs_.Answer(mrNo);
        dialogs_.Answer(mrOk);
    });
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{"TdlgHTMLWizard", created, question, "The HTML index was not created."}));
    // The stopped run reports itself as not completed, and the folder it had just made is gone
    // again.
    EXPECT_FALSE(wizard_->GetRunCompleted());
    EXPECT_FALSE(DirectoryExists(web_ + "Thumb_Index"));

    dialogs_.Clear();
    // Yes goes on without the picture and No declines viewing, so there are four requests: form,
    // folder, question and closing message.
    Run(setup, [this] {
        dialogs_.Answer(mrOk);
        dialogs_.Answer(mrYes);
        dialogs_.Answer(mrNo);
    });
    ASSERT_EQ(Texts().size(), 4u);
    EXPECT_EQ(Texts()[2], question);
    EXPECT_TRUE(wizard_->GetRunCompleted());
    const std::string page = web_ + "Thumb_Index/Index.html";
    // The page has no BACKGROUND attribute because the picture was left out, so it has nothing
    // unresolved to link.
    EXPECT_EQ(ReadFile(page).find("BACKGROUND="), std::string::npos);
    EXPECT_EQ(LinkCheck("'" + page + "'"), "ok");
}

// Cancel at the question about the new folder ends the run as asked, without an error; a folder
// that cannot be made says why.
TEST_F(HtmlWizardTest, CancelAtTheNewFolderIsNoErrorAndAFolderThatCannotBeMadeSaysWhy) {
    Picture("a.jpg");
    StartInFolder();
    const std::string created = "The directory, " + web_ + "Thumb_Index does not exist.  Would you like to create it?";
    // Only the form and the folder question come up, with no error message after Cancel, and no
    // folder is made.
    Run([this](TdlgHTMLWizard* d) { WebSetup(d); }, [this] { dialogs_.Answer(mrCancel); });
    EXPECT_EQ(Texts(), (std::vector<std::string>{"TdlgHTMLWizard", created}));
    EXPECT_FALSE(DirectoryExists(web_ + "Thumb_Index"));

    // A file stands where a folder of the path should be.
    Make(dir_ + "taken", "a file");
    const std::string folder = dir_ + "taken/web/Thumb_Index";
    dialogs_.Clear();
    Run(
        [this](TdlgHTMLWizard* d) {
            WebSetup(d);
            d->edtSaveHTMLDirectory->SetText(dir_ + "taken/web");
        },
        [this] {
            // Ok to create the folder, then Ok to the error message.
            dialogs_.Answer(mrOk);
            dialogs_.Answer(mrOk);
        });
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{
                  "TdlgHTMLWizard", "The directory, " + folder + " does not exist.  Would you like to create it?",
                  "An error was encountered creating the directory, " + folder + "!  File exists."}));
    EXPECT_EQ(ReadFile(dir_ + "taken"), "a file");
}

// The checks run inside the form callback. The queued mrCancel then closes the wizard, so no index
// is made.
TEST_F(HtmlWizardTest, PagesCheckTheirEntriesAndTheCaptionCountsTheSteps) {
    Picture("a.jpg");
    StartInFolder();
    dialogs_.AnswerForm(mrCancel, [this](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgHTMLWizard*>(Form);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetCaption(), "HTML Index Wizard (Step 1 of 8)");
        d->DefaultNextPreviousClick(d->btnNext);
        d->DefaultNextPreviousClick(d->btnNext);
        EXPECT_EQ(d->ActivePageIndex(), 2);
        EXPECT_EQ(d->GetCaption(), "HTML Index Wizard (Step 3 of 8)");
        d->DefaultNextPreviousClick(d->btnNext);  // no folder
        EXPECT_EQ(d->ActivePageIndex(), 2);
        d->edtSaveHTMLDirectory->SetText(web_);
        d->edtHTMLName->SetText("/some/where/Gallery.html");
        // Web publishing is on by default here, so Next goes from page 2 straight to 4 and cuts
        // the name given with a path down to "Gallery.html". After local site is chosen, Previous
        // from page 4 goes to 3.
        d->DefaultNextPreviousClick(d->btnNext);
        EXPECT_EQ(d->ActivePageIndex(), 4);
        EXPECT_EQ(d->edtHTMLName->GetText(), "Gallery.html");
        d->rdblocalsite->SetChecked(true);
        d->DefaultNextPreviousClick(d->btnPrevious);
        EXPECT_EQ(d->ActivePageIndex(), 3);
        // Reaching page 3 fills the page path with the folder GetFolder(5) gives, followed by
        // "Index.html".
        EXPECT_EQ(d->edtHTMLfile->GetText(), frmMain->GetFolder(5) + "Index.html");
        // The steps are counted for 8 pages, so page 9's caption has no step count.
        d->GoToPage(9);
        EXPECT_EQ(d->GetCaption(), "HTML Index Wizard");
    });
    dialogs_.Answer(mrOk);
    auto* item = dynamic_cast<TMenuItem*>(frmMain->FindComponent("mkCreateHTML"));
    item->Click();
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{"TdlgHTMLWizard", "Please specify a directory to create this HTML site in"}));
}

}  // namespace
