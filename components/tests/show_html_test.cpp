// The HTML panel: local pages, text and pictures show; other kinds, remote addresses and missing
// files are refused; the document type is the MIME database's; a view that cannot be made is
// reported.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "components/show_html.h"
#include "framework/dialog_service.h"
#include "framework/html_view.h"
#include "framework/mime_database.h"
#include "framework/testing/tool_run.h"
#include "framework/tests/window_fixture.h"

namespace {

namespace fs = std::filesystem;

class ShowHtmlTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        dir_ = fs::temp_directory_path().string() + "/lumora-html-" + std::to_string(getpid()) + "/";
        fs::create_directories(dir_);
        std::ofstream(dir_ + "page.html")
            << "<html><head><title>T</title></head><body><h1>Holiday pictures</h1>"
               "<img src=\"http://127.0.0.1:9/remote.png\"><a href=\"notes.txt\">notes</a>"
               "<script>document.write('scripted')</script></body></html>";
        std::ofstream(dir_ + "notes.txt") << "plain notes\n";
        std::ofstream(dir_ + "data.bin", std::ios::binary) << std::string(
            "\x7F"
            "ELF\x02\x01\x01\0\0\0",
            10);
        TBitmap b;
        b.SetSize(4, 4);
        b.SaveToFile(dir_ + "pic.bmp");
    }
    void TearDown() override {
        WindowTest::TearDown();
        TShowHTML::SetViewFactoryForTesting(nullptr);
        fs::remove_all(dir_);
    }
    std::string dir_;
};

TEST_F(ShowHtmlTest, ShowsLocalPagesTextAndPicturesOnly) {
    auto* panel = new TShowHTML(Form);
    panel->SetParent(Form);
    panel->SetAlign(alClient);
    uitest::ShowForm(Form);
    ASSERT_NE(panel->GetBrowser(), nullptr);

    ASSERT_TRUE(panel->Navigate(dir_ + "page.html"));
    const std::string text = panel->GetBrowser()->GetDocumentText();
    EXPECT_NE(text.find("Holiday pictures"), std::string::npos);
    EXPECT_EQ(text.find("scripted"), std::string::npos);  // no script ran
    EXPECT_EQ(panel->GetDocumentType(), MimeTypeOfFile(dir_ + "page.html").Comment);
    // GIO's content type of the file, and the shared MIME database's own comment for it.
    if (testtools::RunTool("command -v gio").Status == 0) {
        const std::string gio = testtools::RunTool("gio info -a standard::content-type '" + dir_ + "page.html'").Output;
        const size_t at = gio.find("standard::content-type: ");
        ASSERT_NE(at, std::string::npos) << gio;
        const std::string type = gio.substr(at + 24, gio.find('\n', at) - at - 24);
        const std::string xml = testtools::RunTool("grep -m1 '<comment>' /usr/share/mime/" + type + ".xml").Output;
        EXPECT_EQ(xml.find("<comment>" + panel->GetDocumentType() + "</comment>") != std::string::npos, true)
            << type << ": " << xml;
    }
    struct Case {
        std::string URL;
        bool Shown;
    } cases[] = {
        {"file://" + dir_ + "notes.txt", true},
        {dir_ + "pic.bmp", true},
        {dir_ + "data.bin", false},
        {dir_ + "missing.html", false},
        {"http://127.0.0.1:9/index.html", false},
        {"https://example.org/", false},
        {"notes.txt", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(panel->Navigate(c.URL), c.Shown) << c.URL;
        // A refusal leaves what was shown.
        if (!c.Shown) {
            EXPECT_NE(panel->GetBrowser()->GetDocumentFile(), "");
        }
    }
    panel->Navigate(dir_ + "notes.txt");
    EXPECT_EQ(panel->GetBrowser()->GetDocumentText(), "plain notes\n");
    panel->Clear();
    EXPECT_EQ(panel->GetDocumentType(), "");
    EXPECT_EQ(panel->GetBrowser()->GetDocumentText(), "");
}

TEST_F(ShowHtmlTest, AViewThatCannotBeMadeIsReported) {
    TScriptedDialogs dialogs;
    dialogs.Answer(mrOk);
    TShowHTML::SetViewFactoryForTesting([](TComponent*) -> THtmlView* { throw Exception("no view"); });
    auto* panel = new TShowHTML(Form);
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].Text, "Office and HTML support is not available on this system!");
    EXPECT_EQ(panel->GetBrowser(), nullptr);
    EXPECT_FALSE(panel->Navigate(dir_ + "page.html"));
}

}  // namespace
