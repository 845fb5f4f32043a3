// The text the export tools write: escaping and encoding of names in markup, comma-separated
// lines read back by Python's csv module, and the gallery's pages line for line, checked by tidy
// and a link checker.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/tests/export_oracles.h"
#include "dialogs/export_markup.h"
#include "dialogs/gallery_pages.h"
#include "framework/file_url.h"
#include "framework/sysutils.h"
#include "framework/testing/tool_run.h"
#include "framework/tests/scratch_folder.h"

namespace {

using testtools::RunTool;

// Writes the bytes as given; binary mode keeps CR LF pairs and bytes beyond ASCII unchanged, so
// what the checks read is exactly what the export functions made.
void WriteText(const std::string& Name, const std::string& Text) {
    std::ofstream(Name, std::ios::binary) << Text;
}
// Reads the whole file, bytes unchanged, through its stream buffer into one string.
std::string ReadFileText(const std::string& Name) {
    std::ifstream in(Name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// HtmlText replaces the markup characters with entities and turns each character beyond ASCII into
// a decimal character reference, reading a UTF-8 sequence as one character; a line break becomes a
// space.
TEST(ExportMarkup, TextInMarkupIsEscapedAndBeyondAsciiIsACharacterReference) {
    const struct {
        std::string In, Out;
    } cases[] = {
        {"plain name.jpg", "plain name.jpg"},
        {"Tom & \"Jerry\" <b>.jpg", "Tom &amp; &quot;Jerry&quot; &lt;b&gt;.jpg"},
        {"caf\xC3\xA9.jpg", "caf&#233;.jpg"},
        {"\xE2\x82\xAC and \xF0\x9F\x98\x80", "&#8364; and &#128512;"},
        {"stray \xE9 byte", "stray &#233; byte"},  // not UTF-8: the Latin-1 character
        {"two\nlines", "two lines"},
    };
    for (const auto& c : cases) EXPECT_EQ(HtmlText(c.In), c.Out) << c.In;
    // The relative URL percent-encodes byte by byte, so the two bytes of the UTF-8 character
    // become two escapes; the comma is escaped too.
    EXPECT_EQ(HtmlRelativeURL("a b&c\"<,\xC3\xA9.jpg"), "a%20b%26c%22%3C%2C%C3%A9.jpg");
    // A path becomes a file URL with three slashes, its space escaped as in the relative URL.
    EXPECT_EQ(PathToFileURL("/home/me/a b.jpg"), "file:///home/me/a%20b.jpg");
}

class ExportFiles : public ScratchFolderTest {};

// CsvLine quotes a field only when it holds a comma, a quote or a line break, doubling each quote
// inside; the empty value stays empty between two commas. PlainCommaLine joins the raw values, so
// its commas can no longer be told apart.
TEST_F(ExportFiles, CsvQuotesOnlyWhatNeedsItAndPythonReadsTheValuesBack) {
    const std::vector<std::string> values{"plain", "1,234,567 bytes", "say \"hi\"", "two\r\nlines", "", "caf\xC3\xA9"};
    EXPECT_EQ(CsvLine(values), "plain,\"1,234,567 bytes\",\"say \"\"hi\"\"\",\"two\r\nlines\",,caf\xC3\xA9");
    EXPECT_EQ(PlainCommaLine(values), "plain,1,234,567 bytes,say \"hi\",two\r\nlines,,caf\xC3\xA9");

    const std::string file = dir_ + "list.csv";
    // The two lines are joined with CR LF, so the reader must tell the break between records from
    // the CR LF kept inside the quoted field.
    WriteText(file, JoinCrLf({CsvLine(values), CsvLine({"a", "b"})}));
    // Python opens the file with newline="" as its csv module needs for quoted line breaks, and
    // prints the rows as JSON with ensure_ascii off so the UTF-8 value comes back as written; the
    // path sits in single quotes for the shell.
    const auto r = RunTool(
        "/usr/bin/python3 -c 'import csv,sys,json\n"
        "rows=list(csv.reader(open(sys.argv[1],newline=\"\",encoding=\"utf-8\")))\n"
        "print(json.dumps(rows,ensure_ascii=False))' '" +
        file + "'");
    ASSERT_EQ(r.Status, 0);
    // Trim drops the newline that print adds; in the JSON each inner quote reads \" and the kept
    // line break reads \r\n.
    EXPECT_EQ(Trim(r.Output),
              "[[\"plain\", \"1,234,567 bytes\", \"say \\\"hi\\\"\", \"two\\r\\nlines\", \"\", \"caf\xC3\xA9\"], "
              "[\"a\", \"b\"]]");
}

// An empty value gets a cell holding a single space rather than an empty cell; other values are
// escaped as HtmlText does.
TEST(ExportMarkup, FileListTableRowsEscapeValuesAndGiveEmptyCellsABlank) {
    EXPECT_EQ(FileListHtmlRow({"a&b.jpg", ""}),
              (std::vector<std::string>{"<tr>", "<td>a&amp;b.jpg</td>", "<td> </td>", "</tr>"}));
    // Entry 6 of the header is the title line, and the folder name in it is escaped.
    EXPECT_EQ(FileListHtmlHeader("All files in /p/<x>/")[6], "   <title>All files in /p/&lt;x&gt;/</title>");
    EXPECT_EQ(FileListHtmlFooter(), (std::vector<std::string>{"</table>", "</body>", "</html>"}));
}

// Page 1 keeps the main page's name; a later page puts "_" and its number before the last
// extension only, as "my.pics_12.htm" shows, or at the end when there is no extension.
TEST(GalleryPages, PageNamesCountFromTheMainPage) {
    EXPECT_EQ(GalleryPageName("Index.html", 1), "Index.html");
    EXPECT_EQ(GalleryPageName("Index.html", 2), "Index_2.html");
    EXPECT_EQ(GalleryPageName("my.pics.htm", 12), "my.pics_12.htm");
    EXPECT_EQ(GalleryPageName("Index", 3), "Index_3");
}

TEST(GalleryPages, APageIsWrittenLineForLine) {
    TGalleryStyle s;
    s.Title = s.Heading = " Thumbnails: All files in /p/";
    s.Columns = 2;
    s.MakerPage = "https://lumora.example/";
    // The page collects its text as a list of entries; BeginRow, AddFile or AddEmptyCell and
    // EndRow build the table, and Finish adds the navigation and the footer.
    TGalleryPage page(s);
    page.BeginRow();
    page.AddFile("a%26b.jpg", "a%26b_THB.jpg", "a&b.jpg", "");
    page.AddEmptyCell();
    page.EndRow();
    page.Finish("Index.html", "");
    // The first entry holds the whole fixed head, its lines joined with CR LF, up to the opening
    // centre tag; later entries are one line each. The file cell uses its URLs as given, already
    // percent-encoded, while the ALT text and the shown name are escaped. With a previous page
    // only, Finish puts a blank where the next link would go.
    const std::vector<std::string> expected{
        "<!doctype html public \"-//w3c//dtd html 4.0 transitional//en\">\r\n<html>\r\n<head>\r\n"
        "   <meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\r\n"
        "   <meta name=\"Author\" content=\"LM\">\r\n"
        "   <meta name=\"GENERATOR\" content=\"Lumora HTML Utility\">\r\n"
        "   <title> Thumbnails: All files in /p/</title>\r\n</head>\r\n"
        "<body text=\"#FFFFFF\" bgcolor=\"#000000\" link=\"#FF0000\" vlink=\"#FF8080\" alink=\"#FF0000\" >\r\n"
        "<center>",
        "<H3> Thumbnails: All files in /p/</H3></center>",
        "<center><table CELLPADDING=12>",
        "<tr ALIGN=CENTER VALIGN=BOTTOM>",
        "<td><center>",
        "<a href=\"a%26b.jpg\"><img SRC=\"a%26b_THB.jpg\" BORDER=2 ALT=\"Click to display the file, a&amp;b.jpg\"></a>",
        "<br><a href=\"a%26b.jpg\">a&amp;b.jpg</a>",
        "</center></td>",
        "<td>&nbsp;</td>",
        "</tr>",
        "</table></center>",
        "<br>&nbsp;",
        "<center><table COLS=2 ><tr>",
        "<td><a href=\"Index.html\"><b>Previous Set</b></a></td>",
        "<td><div align=right>&nbsp;</div>",
        "</td>\r\n</tr>\r\n</table></center>\r\n<center>\r\n"
        "<p><font size=-1>Created with <a href=\"https://lumora.example/\">Lumora</a></font></center>\r\n"
        "</body>\r\n</html>",
    };
    EXPECT_EQ(page.Lines(), expected);
}

// Each option set here changes its lines: Border adds BORDER to the table, Descriptions adds a
// cell after each picture cell, ShowNames off drops the name under the picture, and the navigation
// images replace the text links.
TEST(GalleryPages, TheOptionsChangeTheirLines) {
    TGalleryStyle s;
    s.Heading = "Holiday <2024>";
    s.HeadingTag = "H1";
    s.Descriptions = true;
    s.Border = true;
    s.ShowNames = false;
    s.ImageBorder = 0;
    s.BackgroundImage = "back%20ground.gif";
    s.PreviousImage = "htmlprev.gif";
    s.NextImage = "htmlnext.gif";
    s.HomeLink = "https://example.org/?a=1&b=2";
    TGalleryPage page(s);
    page.BeginRow();
    page.AddFile("file:///p/x.jpg", "x_THB.jpg", "x.jpg", "A <b>bold</b> claim");
    page.EndRow();
    page.BeginRow();
    page.AddEmptyCell();
    page.EndRow();
    page.Finish("Index_2.html", "Index_4.html");
    const std::vector<std::string>& l = page.Lines();
    // The background image follows the body's link colours, inside the first entry.
    EXPECT_NE(l[0].find("alink=\"#FF0000\" BACKGROUND=\"back%20ground.gif\">\r\n<center>"), std::string::npos);
    EXPECT_EQ(l[1], "<H1>Holiday &lt;2024&gt;</H1></center>");
    EXPECT_EQ(l[2], "<center><table CELLPADDING=12 BORDER>");
    // Entries 3 to 12 are the two rows: the file cell has no name line, the description is
    // escaped, and the empty row's description cell holds a single space.
    const std::vector<std::string> rows(l.begin() + 3, l.begin() + 13);
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "<tr ALIGN=CENTER VALIGN=BOTTOM>", "<td><center>",
                        "<a href=\"file:///p/x.jpg\"><img SRC=\"x_THB.jpg\" BORDER=0 ALT=\"Click to display the file, "
                        "x.jpg\"></a>",
                        "</center></td>", "<td valign=center>A &lt;b&gt;bold&lt;/b&gt; claim</td>", "</tr>",
                        "<tr ALIGN=CENTER VALIGN=BOTTOM>", "<td>&nbsp;</td>", "<td valign=center> </td>", "</tr>"}));
    // Entries 13 to 15 close the table and open the navigation table, so 16 and 17 are the
    // previous and next links, drawn with their images and BORDER=0.
    EXPECT_EQ(l[16], "<td><a href=\"Index_2.html\"><img SRC=\"htmlprev.gif\" BORDER=0 ALT=\"Previous Set\"></a></td>");
    EXPECT_EQ(
        l[17],
        "<td><div align=right><a href=\"Index_4.html\"><img SRC=\"htmlnext.gif\" BORDER=0 ALT=\"Next Set\"></a></div>");
    // The home link's ampersand is escaped inside the href.
    EXPECT_NE(l[18].find("<p><a href=\"https://example.org/?a=1&amp;b=2\">Home Page</a>\r\n"), std::string::npos);
}

TEST_F(ExportFiles, GalleryPagesWithHostileNamesPassTidyAndEveryLinkResolves) {
    if (!exporttest::HaveTidy()) GTEST_SKIP() << "tidy is not installed";
    // The names hold markup characters, quotes, a comma and a character beyond ASCII; each gets a
    // thumbnail beside it so every picture on the page has a file to find.
    const std::vector<std::string> names{"a&b.jpg", "say \"cheese\".jpg", "x<y>.jpg", "caf\xC3\xA9 1,2.jpg"};
    for (const std::string& n : names) {
        WriteText(dir_ + n, "picture");
        WriteText(dir_ + ChangeFileExt(n, "") + "_THB.jpg", "thumb");
    }
    TGalleryStyle s;
    s.Title = s.Heading = " Thumbnails: All files in " + dir_ + "<&>";
    s.Descriptions = true;
    s.HomeLink = "https://example.org/?a=1&b=2";
    s.MakerPage = "https://lumora.example/";
    TGalleryPage page(s);
    for (size_t i = 0; i < names.size(); ++i) {
        page.BeginRow();
        // The first link is a file URL, as a local index writes it.
        const std::string link = i == 0 ? PathToFileURL(dir_ + names[i]) : HtmlRelativeURL(names[i]);
        // The description holds a closing cell tag and a script tag; it must reach the file
        // escaped, which the search for "<script>" below checks.
        page.AddFile(link, HtmlRelativeURL(ChangeFileExt(names[i], "") + "_THB.jpg"), names[i], "</td><script>");
        page.EndRow();
    }
    // No previous page and Index_2.html as the next one; that page is written too so its link
    // resolves.
    page.Finish("", "Index_2.html");
    WriteText(dir_ + "Index.html", page.Text());
    WriteText(dir_ + "Index_2.html", "next");

    // TidyFaults drops the fixed warnings the page markup always draws, and LinkCheck takes the
    // page quoted for the shell, answering "ok" when every link and picture resolves.
    EXPECT_EQ(exporttest::TidyFaults(dir_ + "Index.html"), "");
    EXPECT_EQ(ReadFileText(dir_ + "Index.html").find("<script>"), std::string::npos);
    EXPECT_EQ(exporttest::LinkCheck("'" + dir_ + "Index.html'"), "ok");
}

}  // namespace
