// The HTML panel: local pages, text and pictures show; other kinds, remote addresses and missing
// files are refused; the document type is the MIME database's; a view that cannot be made is
// reported.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "components/show_html.h"
#include "framework/dialog_service.h"
#include "framework/file_url.h"
#include "framework/html_view.h"
#include "framework/mime_database.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"
#include "framework/tests/window_fixture.h"

namespace {

namespace fs = std::filesystem;

class ShowHtmlTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Each process gets its own folder, named after its pid, and the path ends in a slash so
        // that file names can be appended to it directly.
        dir_ = fs::temp_directory_path().string() + "/lumora-html-" + std::to_string(getpid()) + "/";
        fs::create_directories(dir_);
        std::ofstream(dir_ + "page.html")
            << "<html><head><title>T</title></head><body><h1>Holiday pictures</h1>"
               "<img src=\"http://127.0.0.1:9/remote.png\"><a href=\"notes.txt\">notes</a>"
               "<script>document.write('scripted')</script></body></html>";
        std::ofstream(dir_ + "notes.txt") << "plain notes\n";
        // The explicit length of 10 keeps the embedded zero bytes. The literal is split after the
        // first escape because a hex escape takes every hex digit that follows it.
        std::ofstream(dir_ + "data.bin", std::ios::binary) << std::string(
            "\x7F"
            "ELF\x02\x01\x01\0\0\0",
            10);
        // A 4 x 4 bitmap saved to disk is the picture case that Navigate must accept.
        TBitmap b;
        b.SetSize(4, 4);
        b.SaveToFile(dir_ + "pic.bmp");
    }
    void TearDown() override {
        WindowTest::TearDown();
        // The view factory is a static setting, so it is put back to nullptr here. Otherwise the
        // throwing factory from the last test would affect any panel made later.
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

    // The page holds a remote image, a relative link and a script, so the checks below show that
    // loading it neither runs the script nor fails.
    ASSERT_TRUE(panel->Navigate(dir_ + "page.html"));
    const std::string text = panel->GetBrowser()->GetDocumentText();
    EXPECT_NE(text.find("Holiday pictures"), std::string::npos);
    EXPECT_EQ(text.find("scripted"), std::string::npos);  // no script ran
    EXPECT_EQ(panel->GetDocumentType(), MimeTypeOfFile(dir_ + "page.html").Comment);
    // GIO's content type of the file, and the shared MIME database's own comment for it.
    if (LUMORA_PART_NEEDS(testtools::RunTool("command -v gio").Status == 0, "gio")) {
        const std::string gio = testtools::RunTool("gio info -a standard::content-type '" + dir_ + "page.html'").Output;
        const size_t at = gio.find("standard::content-type: ");
        ASSERT_NE(at, std::string::npos) << gio;
        // The label "standard::content-type: " is 24 characters long. For example, if the label
        // starts at position 10 and its line ends at 43, the type runs from 34 for 9 characters.
        const std::string type = gio.substr(at + 24, gio.find('\n', at) - at - 24);
        // The type names the database file: a type of text/html gives
        // /usr/share/mime/text/html.xml, and the first comment line of that file should carry the
        // panel's type text.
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
    // The panel already shows page.html before this loop, so the file name checked after a refusal
    // is never empty.
    for (const Case& c : cases) {
        EXPECT_EQ(panel->Navigate(c.URL), c.Shown) << c.URL;
        // A refusal leaves what was shown.
        if (!c.Shown) {
            EXPECT_NE(panel->GetBrowser()->GetDocumentFile(), "");
        }
    }
    panel->Navigate(dir_ + "notes.txt");
    EXPECT_EQ(panel->GetBrowser()->GetDocumentText(), "plain notes\n");
    // Clear empties both the type and the text.
    panel->Clear();
    EXPECT_EQ(panel->GetDocumentType(), "");
    EXPECT_EQ(panel->GetBrowser()->GetDocumentText(), "");
}

TEST_F(ShowHtmlTest, ALinkOpensAddressesAndDocumentsButNeverStartsAProgram) {
    // A recording xdg-open first on PATH: each call leaves a file with its arguments, a line each,
    // written beside the folder the test reads and renamed into it once complete.
    const std::string bin = dir_ + "bin/", calls = dir_ + "calls/", writing = dir_ + "writing/";
    fs::create_directories(bin);
    fs::create_directories(calls);
    fs::create_directories(writing);
    // The stub writes its arguments into a mktemp file under writing/, then moves the file into
    // calls/. The reader therefore only ever sees complete files.
    std::ofstream(bin + "xdg-open") << "#!/bin/sh\nf=$(mktemp '" << writing
                                    << "call.XXXXXX')\nprintf '%s\\n' \"$@\" > \"$f\"\nmv \"$f\" '" << calls
                                    << "'\n";
    // owner_all gives the owner the run bit, so the shell can run the stub as xdg-open.
    fs::permissions(bin + "xdg-open", fs::perms::owner_all);
    const std::string oldPath = std::getenv("PATH");
    // Putting the stub folder first on PATH makes the panel's xdg-open calls reach the stub.
    setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
    // A script with its run bit that leaves a mark when it runs, a program, and a document whose
    // name needs escapes.
    const std::string mark = dir_ + "ran";
    std::ofstream(dir_ + "run.sh") << "#!/bin/sh\necho ran > '" << mark << "'\n";
    fs::permissions(dir_ + "run.sh", fs::perms::owner_all);
    fs::copy_file("/bin/true", dir_ + "prog");
    fs::permissions(dir_ + "prog", fs::perms::owner_all);
    // The space, '#', '%' and non-ASCII bytes in this name all have to be percent-encoded in a
    // file URL and decoded again before the file is handed on.
    const std::string document = dir_ + "odd #1 100% caf\xc3\xa9.pdf";
    std::ofstream(document) << "%PDF-1.4\n";
    // If the Exec line were ever run, it would create the mark file checked at the end.
    std::ofstream(dir_ + "entry.desktop")
        << "[Desktop Entry]\nType=Application\nExec=sh -c 'echo ran > " << mark << "'\n";

    TScriptedDialogs dialogs;
    auto* panel = new TShowHTML(Form);
    panel->SetParent(Form);
    panel->SetAlign(alClient);
    uitest::ShowForm(Form);
    ASSERT_TRUE(panel->Navigate(dir_ + "page.html"));
    struct Case {
        std::string URL;
        std::string Shown;  // the file the panel shows afterwards
        std::string Told;  // what the user is told, "" for nothing
    } cases[] = {
        {"file://" + dir_ + "run.sh", dir_ + "run.sh", ""},
        {dir_ + "entry.desktop", dir_ + "entry.desktop", ""},
        {"file://" + dir_ + "prog#start", dir_ + "entry.desktop", "\"prog\" is a program; it was not started."},
        {"smb://server/share/run.sh", dir_ + "entry.desktop", "The link \"smb://server/share/run.sh\" was not opened."},
        {"file://" + dir_ + "missing.pdf", dir_ + "entry.desktop",
         "The file \"" + dir_ + "missing.pdf\" was not found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.URL);
        dialogs.Clear();
        // An answer is queued only when a message is expected, and the check below asserts how
        // many messages were asked for.
        if (!c.Told.empty()) dialogs.Answer(mrOk);
        // The view's link handler is called directly, in place of a real click.
        panel->GetBrowser()->OnLinkClicked(panel->GetBrowser(), c.URL);
        EXPECT_EQ(panel->GetBrowser()->GetDocumentFile(), c.Shown);
        ASSERT_EQ(dialogs.Requests().size(), c.Told.empty() ? 0u : 1u);
        if (!c.Told.empty()) {
            EXPECT_EQ(dialogs.Requests()[0].Text, c.Told);
        }
    }
    EXPECT_NE(panel->GetBrowser()->GetDocumentText().find("[Desktop Entry]"), std::string::npos);

    // Documents and web addresses go to xdg-open, one argument each, escapes decoded.
    panel->GetBrowser()->OnLinkClicked(panel->GetBrowser(), "file://" + PercentEncodePath(document) + "#page=2");
    panel->GetBrowser()->OnLinkClicked(panel->GetBrowser(), "https://example.org/a%20b?x=1#top");
    std::multiset<std::string> got;
    // Polls until both call files exist. A multiset is used because the two calls may arrive in
    // either order.
    ASSERT_TRUE(uitest::WaitUntil([&] {
        got.clear();
        for (const auto& entry : fs::directory_iterator(calls)) {
            std::ifstream in(entry.path());
            got.insert(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
        return got.size() >= 2;
    }));
    EXPECT_EQ(got, (std::multiset<std::string>{document + "\n", "https://example.org/a%20b?x=1#top\n"}));
    // No mark file means neither the script nor the desktop entry ran.
    EXPECT_FALSE(fs::exists(mark));
    setenv("PATH", oldPath.c_str(), 1);
}

TEST_F(ShowHtmlTest, AViewThatCannotBeMadeIsReported) {
    TScriptedDialogs dialogs;
    // The answer is queued before the panel is built, because the failure is reported inside the
    // constructor.
    dialogs.Answer(mrOk);
    TShowHTML::SetViewFactoryForTesting([](TComponent*) -> THtmlView* { throw Exception("no view"); });
    auto* panel = new TShowHTML(Form);
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].Text, "Office and HTML support is not available on this system!");
    EXPECT_EQ(panel->GetBrowser(), nullptr);
    // A panel without a view refuses every page.
    EXPECT_FALSE(panel->Navigate(dir_ + "page.html"));
}

}  // namespace
