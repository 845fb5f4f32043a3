// The RTF reader and writer and the plain text codec: what word processors write reads with its
// formatting, malformed input reads what it can, our RTF reads back the same and is read alike by
// unrtf, and plain text saves byte for byte as it was read.

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "framework/file_utils.h"
#include "framework/rich_text.h"
#include "framework/sysutils.h"
#include "framework/testing/tool_run.h"

namespace {

std::string Texts(const TRichDocument& Doc) { return Doc.PlainText("|"); }

const TRichRun& RunWith(const TRichDocument& Doc, std::string_view Text) {
    for (const TRichParagraph& p : Doc.Paragraphs)
        for (const TRichRun& r : p.Runs)
            if (r.Text.find(Text) != std::string::npos) return r;
    static TRichRun none;
    ADD_FAILURE() << "no run holds " << Text;
    return none;
}

// What WordPad and Word write: a font and colour table, a style sheet and information to skip,
// formatting in groups and by \plain, old and new bullets, code pages and Unicode.
const char* kWordFixture =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033"
    "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman\\fprq2\\fcharset0 Times New Roman{\\*\\falt Times};}"
    "{\\f2\\fnil\\fcharset204{\\*\\panose 02020603050405020304} Courier Cyr;}{\\f3\\fnil\\fcharset2 Symbol;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue255;}\r\n"
    "{\\stylesheet{ Normal;}{\\s1 heading 1;}}{\\info{\\author Someone}{\\title Not text}}\r\n"
    "{\\*\\generator Msftedit 5.41;}\\viewkind4\\uc1\\pard\\f0\\fs20 Plain {\\b bold} {\\i italic} "
    "\\ul under\\ulnone  \\cf1 red\\cf0 , \\f1\\fs32 big times\\plain\\par\r\n"
    "\\pard\\qc centred\\par\r\n\\qr right\\par\r\n\\pard\\qj justified\\par\r\n"
    "\\pard{\\pntext\\f3\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf3\\pnindent0{\\pntxtb\\'B7}}\\fi-200\\li200 one\\par\r\n"
    "{\\pntext\\f3\\'B7\\tab}two\\par\r\n"
    "\\pard{\\listtext\\'95\\tab}\\ls1 three\\par\r\n"
    "\\pard caf\\'e9 \\f2\\'cf\\'f0\\'e8\\f0  \\u8364\\'80 \\uc2\\u20320\\'c4\\'e3 \\uc1\\u-10179?\\u-8704? "
    "{\\pict\\wmetafile8\\picw10 0102ff{}}{\\*\\unknowndest {nested} text}\\bin3 {}xy tab\\tab end\\line next\\par\r\n"
    "}";

}  // namespace

TEST(RichTextRead, WordProcessorDocument) {
    const TRichDocument doc = ReadRtf(kWordFixture);
    ASSERT_EQ(doc.Paragraphs.size(), 8u);
    EXPECT_EQ(Texts(doc),
              "Plain bold italic under red, big times|centred|right|justified|one|two|three|"
              "caf\xC3\xA9 \xD0\x9F\xD1\x80\xD0\xB8 \xE2\x82\xAC \xE4\xBD\xA0 \xF0\x9F\x98\x80 y tab\tend\xE2\x80\xA8next");
    const TRichRun& plain = RunWith(doc, "Plain");
    EXPECT_EQ(plain.Format.Name, "Arial");
    EXPECT_EQ(plain.Format.HalfPoints, 20);
    EXPECT_TRUE(plain.Format.Style.Empty());
    EXPECT_EQ(plain.Format.Color, clRichAuto);
    EXPECT_EQ(RunWith(doc, "bold").Format.Style, TFontStyles{fsBold});
    EXPECT_EQ(RunWith(doc, "italic").Format.Style, TFontStyles{fsItalic});
    EXPECT_EQ(RunWith(doc, "under").Format.Style, TFontStyles{fsUnderline});
    EXPECT_EQ(RunWith(doc, "red").Format.Color, TColor(0x0000FF));
    EXPECT_EQ(RunWith(doc, "red").Format.Style, TFontStyles{});
    EXPECT_EQ(RunWith(doc, ",").Format.Color, clRichAuto);
    EXPECT_EQ(RunWith(doc, "big").Format.Name, "Times New Roman");
    EXPECT_EQ(RunWith(doc, "big").Format.HalfPoints, 32);
    EXPECT_EQ(RunWith(doc, "centred").Format.HalfPoints, 24) << "\\plain resets the size";
    const TRichAlignment aligns[] = {raLeft, raCenter, raRight, raJustify, raLeft, raLeft, raLeft, raLeft};
    const bool bullets[] = {false, false, false, false, true, true, true, false};
    for (size_t i = 0; i < doc.Paragraphs.size(); ++i) {
        EXPECT_EQ(doc.Paragraphs[i].Format.Alignment, aligns[i]) << i;
        EXPECT_EQ(doc.Paragraphs[i].Format.Bullet, bullets[i]) << i;
    }
    EXPECT_EQ(RunWith(doc, "\xD0\x9F").Format.Name, "Courier Cyr");
    // The picture is the one content of the file the document lacks; the style sheet and the
    // information only describe it.
    EXPECT_EQ(doc.Dropped, std::vector<std::string>{"pictures"});
}

// What the document cannot hold is named, once each, in the order met; the text around it (a
// table's cells, a field's result) is kept. Content inside a skipped destination counts as that
// destination's.
TEST(RichTextRead, WhatTheDocumentCannotHoldIsNamed) {
    struct Case {
        const char* Rtf;
        std::vector<std::string> Dropped;
        const char* Text;
    } cases[] = {
        {"{\\rtf1 plain {\\b bold}\\tab x\\par}", {}, "plain bold\tx"},
        {"{\\rtf1 {\\stylesheet{\\s1 h;}}{\\info{\\title T}}{\\*\\generator g;}{\\*\\listtable{\\list x}}text}",
         {},
         "text"},
        {"{\\rtf1\\trowd\\cellx1000\\cellx2000 a\\cell b\\cell\\row\\pard after\\par}", {"tables"}, "a\tb|after"},
        {"{\\rtf1\\trowd\\cellx1000\\intbl only\\par}", {"tables"}, "only"},
        {"{\\rtf1 a{\\*\\shppict{\\pict\\pngblip 89504e47}}{\\nonshppict{\\pict\\wmetafile8 0100}}b}",
         {"pictures"},
         "ab"},
        {"{\\rtf1 {\\object\\objemb{\\*\\objclass Paint}{\\*\\objdata 0105}{\\result x}}}", {"objects"}, ""},
        {"{\\rtf1 see {\\field{\\*\\fldinst HYPERLINK \"http://x/\"}{\\fldrslt link}} here}",
         {"fields"},
         "see link here"},
        {"{\\rtf1 {\\header {\\pict 00}top}{\\footerr {\\field{\\*\\fldinst PAGE}}}body}",
         {"headers and footers"},
         "body"},
        {"{\\rtf1 a{\\super\\chftn}{\\footnote note}{\\*\\atnid me}{\\*\\annotation c} b}",
         {"footnotes", "comments"},
         "a b"},
        {"{\\rtf1 {\\pict 00}\\trowd x\\cell\\row{\\pict 00}\\trowd y\\cell\\row}", {"pictures", "tables"}, "x|y"},
        // A row's cells are divided by tabs, none after the last: empty cells, a cell of two
        // paragraphs, and what Word writes between the last cell and the row's end.
        {"{\\rtf1\\trowd\\cellx9\\cell\\cell c\\cell\\row}", {"tables"}, "\t\tc"},
        {"{\\rtf1\\trowd a\\par b\\cell c\\cell\\row d}", {"tables"}, "a|b\tc|d"},
        {"{\\rtf1\\trowd a\\cell\\par b\\cell\\row}", {"tables"}, "a\t|b"},
        {"{\\rtf1\\pard\\intbl{a\\cell}{b\\cell}\\pard\\intbl{\\trowd\\cellx9\\row}\\pard x}", {"tables"}, "a\tb|x"},
    };
    for (const Case& c : cases) {
        const TRichDocument doc = ReadRtf(c.Rtf);
        EXPECT_EQ(doc.Dropped, c.Dropped) << c.Rtf;
        EXPECT_EQ(Texts(doc), c.Text) << c.Rtf;
    }
    // Plain text holds nothing of the kind.
    EXPECT_TRUE(ReadRtf("a\tb\ncell\\row").Dropped.empty());
}

// Formatting the document cannot hold is named by its kind where text is read in it (a paragraph's
// also where an empty one shows it), once, in the order met; what it can hold names nothing (a
// bullet's own indent and tab stop included), nor what only describes the document. A word
// processor's numbered list reads as a bulleted one, and says so.
TEST(RichTextRead, FormattingTheDocumentCannotHoldIsNamed) {
    const std::string lists =
        "{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext \\'02\\'00.;}}{\\listlevel\\levelnfc23}\\listid7}"
        "{\\list{\\listlevel\\levelnfc23{\\leveltext \\'01\\u8226 ?;}\\fi-283\\li709}\\listid9}}"
        "{\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}"
        "{\\listoverride\\listid9\\listoverridecount0\\ls2}}";
    const std::string word =
        "\\pard\\plain \\ltrpar\\s0\\ql \\li0\\ri0\\widctlpar\\wrapdefault\\aspalpha\\aspnum\\faauto"
        "\\adjustright\\rin0\\lin0\\itap0\\pararsid123 \\rtlch\\fcs1 \\af31507\\afs22\\alang1025 \\ltrch\\fcs0 "
        "\\fs22\\lang1033\\langfe1033\\loch\\f0\\hich\\af0\\dbch\\af31505\\cgrid\\langnp1033\\langfenp1033 "
        "{\\rtlch\\fcs1 \\af31507 \\ltrch\\fcs0 \\insrsid12345 text}\\par ";
    struct Case {
        std::string Rtf;
        std::vector<std::string> Dropped;
        std::string Text;
    } cases[] = {
        {lists + "{\\listtext 1.\\tab}\\ls1\\ilvl0\\li709\\fi-283\\tx709 one\\par", {"numbered lists"}, "one"},
        {lists + "\\ls1\\ilvl1\\li709\\fi-283 bullet\\par\\pard\\ls2\\li709\\fi-283\\tx709 too\\par", {}, "bullet|too"},
        {lists + "\\ls2 x\\par\\pard\\ls1\\par", {"numbered lists"}, "x|"},
        {"{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec{\\pntxta .}}one\\par", {"numbered lists"}, "one"},
        {"{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}\\li360\\fi-360 dot\\par", {}, "dot"},
        {"E = mc{\\super 2} and H{\\up6 2}O", {"sub- and superscripts"}, "E = mc2 and H2O"},
        {"{\\sub\\nosupersub x}{\\super}{\\dn0 y}", {}, "xy"},
        {"{\\highlight7 marked}, {\\chcbpat3 shaded} and \\highlight0 not", {"highlighting"}, "marked, shaded and not"},
        {"\\li720 in\\par\\pard out\\par\\pard\\li0\\fi0\\ri0 zero\\par", {"indents"}, "in|out|zero"},
        {"{\\li720 }\\pard\\plain x\\li720\\par", {}, "x"},
        {"\\sa200\\sl276\\slmult1 x\\par", {"paragraph spacing"}, "x"},
        {"\\pard\\sb240\\par\\pard\\fi720\\tx720\\par", {"paragraph spacing"}, "|"},
        {"\\tx1440\\tqr\\tx4000 a\\tab b", {"tab stops"}, "a\tb"},
        {"\\brdrb\\brdrs\\brdrw10 ruled\\par", {"borders and shading"}, "ruled"},
        {"{\\expndtw20 wide}{\\charscalex100 same}", {"character spacing"}, "widesame"},
        {"{\\scaps small}{\\v hidden}{\\outl outlined}",
         {"capitals", "hidden text", "text effects"},
         "smallhiddenoutlined"},
        {"{\\uldb double} {\\ul single}", {"underline styles"}, "double single"},
        {"\\rtlpar x", {"right-to-left paragraphs"}, "x"},
        {"\\paperw12240\\margl1440 a\\page b", {"page layout"}, "a|b"},
        {"a\\sect b", {"page layout"}, "a|b"},
        {"\\trowd\\trgaph108\\clvertalc\\cellx9 a\\cell\\row", {"tables"}, "a"},
        {"\\madeupword1 x", {"other formatting"}, "x"},
        {word, {}, "text"},
        {"{\\stylesheet{\\s1\\li720\\super heading;}}{\\info{\\author \\caps A}}\\deflang1033\\viewkind4 x", {}, "x"},
        {"\\li720{\\super\\highlight1 a}\\madeup b\\par",
         {"sub- and superscripts", "highlighting", "indents", "other formatting"},
         "ab"},
    };
    for (const Case& c : cases) {
        const TRichDocument doc = ReadRtf("{\\rtf1\\ansi " + c.Rtf + "}");
        EXPECT_EQ(doc.Dropped, c.Dropped) << c.Rtf;
        EXPECT_EQ(Texts(doc), c.Text) << c.Rtf;
    }
    // The list items read as bulleted paragraphs.
    const TRichDocument numbered = ReadRtf("{\\rtf1" + lists + "\\ls1 one\\par\\pard two\\par\\pard\\ls2 three\\par}");
    ASSERT_EQ(numbered.Paragraphs.size(), 3u);
    EXPECT_TRUE(numbered.Paragraphs[0].Format.Bullet);
    EXPECT_FALSE(numbered.Paragraphs[1].Format.Bullet);
    EXPECT_TRUE(numbered.Paragraphs[2].Format.Bullet);
}

// A plain text's lines are the paragraphs it reads as: its last line break starts no paragraph.
TEST(RichTextRead, APlainTextsLastLineBreakEndsItsLastLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"a\nb\n", "a|b"}, {"a\r\nb", "a|b"}, {"a\n\n", "a|"}, {"\n", ""}, {"", ""}, {"a\r\r", "a|"},
    };
    for (const auto& [plain, text] : cases) {
        const TRichDocument doc = ReadRtf(plain);
        EXPECT_EQ(Texts(doc), text) << plain;
        EXPECT_EQ(Texts(ReadRtf(WriteRtf(doc))), text) << plain;
    }
}

// Whatever the input, the reader ends, keeps what it can read and never reads out of bounds.
TEST(RichTextRead, MalformedInput) {
    struct Case {
        std::string Data;
        std::string Text;
    } cases[] = {
        {"", ""},
        {"plain\r\nlines\nhere", "plain|lines|here"},
        {"{\\rtf", ""},
        {"{\\rtf1 unclosed {\\b group", "unclosed group"},
        {"{\\rtf1 a}} trailing}", "a"},
        {"{\\rtf1 a\\", "a"},
        {"{\\rtf1 a\\'", "a"},
        {"{\\rtf1 a\\'4", "a"},
        {"{\\rtf1 bad hex\\'zz!}", "bad hexzz!"},
        {"{\\rtf1 \\u}", ""},
        {"{\\rtf1 \\u99999999999999999999 x}", "\xEF\xBF\xBD"},
        {"{\\rtf1 \\uc100000\\u65 abc}", "A"},
        {"{\\rtf1 \\u-10179 lone}", "\xEF\xBF\xBD" "one"},
        {"{\\rtf1 \\bin999999999 {x}", ""},
        {"{\\rtf1 \\bin-5 x}", "x"},
        {"{\\rtf1 {\\fonttbl{\\f0 A;}{\\f99999999999 B}\\f-1 C;} \\f99999999999 t}", " t"},
        {"{\\rtf1 {\\colortbl;\\red999\\green-3;;} \\cf2 x\\cf9999 y}", " xy"},
        {"{\\rtf1 \\fs-5 \\fs99999999 s}", "s"},
        {"{\\rtf1 " + std::string(5000, '{') + "deep" + std::string(5000, '}') + " after}", "deep after"},
        {"{\\rtf1 " + std::string(100, 'a') + "\\" + std::string(100, 'b') + " x}", std::string(100, 'a') + "x"},
        {"{\\rtf1 \\ansicpg99999 \\'e9\\'ff}", "\xC3\xA9\xC3\xBF"},
        {"{\\rtf1 {\\fonttbl{\\f0\\fcharset128 J;}}\\f0 \\'82\\'a0\\'82}", "\xE3\x81\x82\xEF\xBF\xBD"},
        {std::string("{\\rtf1 nul\0byte}", 15), "nulbyte"},
        {"{\\rtf1 {\\*}{\\*\\*}{}\\*x}", "x"},
        // Plain text after a byte still to be decoded, or after \uN with its fallback to skip.
        {"{\\rtf1 caf\\'e9s, \\u8212?dash\\uc2\\u8212??two}", "caf\xC3\xA9s, \xE2\x80\x94" "dash\xE2\x80\x94" "two"},
        // Control characters but the tab are no text, in RTF and plain text alike; a byte that is
        // not UTF-8 in a file marked UTF-8 reads as U+FFFD.
        {"{\\rtf1 del\x7F\\u127?\\u12?\\u0?\x0C ok}", "del ok"},
        {"{" + std::string(26, '\0') + "\\rtf1 \x01x\x1F}", "{\\rtf1 x}"},
        {std::string("\xEF\xBB\xBF\xA9" "c\x0C\x7F" "d\r\n\t\0e", 13), "\xEF\xBF\xBD" "cd|\te"},
    };
    for (const Case& c : cases) {
        const TRichDocument doc = ReadRtf(c.Data);
        ASSERT_FALSE(doc.Paragraphs.empty()) << c.Data.substr(0, 60);
        EXPECT_EQ(Texts(doc), c.Text) << c.Data.substr(0, 60);
        // Whatever was read writes and reads back alike.
        EXPECT_EQ(Texts(ReadRtf(WriteRtf(doc))), c.Text) << c.Data.substr(0, 60);
    }
}

TEST(RichTextWrite, RoundTripKeepsEveryFormat) {
    TRichDocument doc;
    TRichCharFormat f;
    f.Name = "DejaVu Sans";
    doc.NewParagraph({raCenter, false});
    doc.Append("Title {with} \\braces\\", f);
    TRichCharFormat b = f;
    b.Style = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
    b.HalfPoints = 37;
    b.Color = TColor(0x123456);
    doc.Append(" styled", b);
    doc.NewParagraph({raRight, true});
    TRichCharFormat u = f;
    u.Name = "Caf\xC3\xA9 Font";
    u.Color = TColor(0x00FF00);
    doc.Append("Ünïcödé € — \xE4\xBD\xA0 \xF0\x9F\x98\x80\ttab\xE2\x80\xA8line", u);
    doc.NewParagraph({raJustify, true});
    doc.NewParagraph({raLeft, false});
    doc.Append("last", f);
    doc.NewParagraph({raCenter, false});

    const std::string rtf = WriteRtf(doc, f);
    EXPECT_NE(rtf.find("\\ansicpg1252"), std::string::npos);
    for (unsigned char c : rtf) EXPECT_LT(c, 0x80) << "RTF is ASCII";
    const TRichDocument back = ReadRtf(rtf);
    ASSERT_EQ(back.Paragraphs.size(), doc.Paragraphs.size());
    for (size_t i = 0; i < doc.Paragraphs.size(); ++i) {
        EXPECT_EQ(back.Paragraphs[i].Format, doc.Paragraphs[i].Format) << i;
        ASSERT_EQ(back.Paragraphs[i].Runs.size(), doc.Paragraphs[i].Runs.size()) << i;
        for (size_t r = 0; r < doc.Paragraphs[i].Runs.size(); ++r) {
            EXPECT_EQ(back.Paragraphs[i].Runs[r].Text, doc.Paragraphs[i].Runs[r].Text);
            EXPECT_EQ(back.Paragraphs[i].Runs[r].Format, doc.Paragraphs[i].Runs[r].Format) << i << " " << r;
        }
    }
}

TEST(RichTextWrite, EmptyDocumentsRoundTrip) {
    for (size_t n : {1u, 2u, 3u}) {
        TRichDocument doc;
        for (size_t i = 0; i < n; ++i) doc.NewParagraph();
        EXPECT_EQ(ReadRtf(WriteRtf(doc)).Paragraphs.size(), n);
    }
}

TEST(PlainText, DecodesAndEncodesByteForByte) {
    std::string all1252;
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n') all1252 += char(b);
    struct Case {
        std::string Bytes;
        TPlainTextEncoding::TCharset Charset;
        TPlainTextEncoding::TBreak Break;
        std::string Utf8;  // the text with '\n' breaks
    } cases[] = {
        {"ascii\nonly\n", TPlainTextEncoding::ceUtf8, TPlainTextEncoding::lbLF, "ascii\nonly\n"},
        {"caf\xC3\xA9\r\n\xE2\x82\xAC", TPlainTextEncoding::ceUtf8, TPlainTextEncoding::lbCRLF, "caf\xC3\xA9\n\xE2\x82\xAC"},
        {"\xEF\xBB\xBFmark\r\n", TPlainTextEncoding::ceUtf8Bom, TPlainTextEncoding::lbCRLF, "mark\n"},
        {"caf\xE9\r\n\x80 \x81\r\n", TPlainTextEncoding::ceWindows1252, TPlainTextEncoding::lbCRLF,
         "caf\xC3\xA9\n\xE2\x82\xAC \xC2\x81\n"},
        {"old\rmac\r", TPlainTextEncoding::ceUtf8, TPlainTextEncoding::lbCR, "old\nmac\n"},
        {"\xC0\x80 overlong", TPlainTextEncoding::ceWindows1252, TPlainTextEncoding::lbLF, "\xC3\x80\xE2\x82\xAC overlong"},
        {"", TPlainTextEncoding::ceUtf8, TPlainTextEncoding::lbLF, ""},
    };
    for (const Case& c : cases) {
        TPlainTextEncoding e;
        const std::u32string text = DecodePlainText(c.Bytes, e);
        EXPECT_EQ(e.Charset, c.Charset) << c.Bytes;
        EXPECT_EQ(e.Break, c.Break) << c.Bytes;
        EXPECT_EQ(CodePointsToUtf8(text), c.Utf8) << c.Bytes;
        EXPECT_EQ(EncodePlainText(text, e), c.Bytes);
    }
    TPlainTextEncoding e;
    const std::u32string text = DecodePlainText(all1252, e);
    EXPECT_EQ(e.Charset, TPlainTextEncoding::ceWindows1252);
    EXPECT_EQ(EncodePlainText(text, e), all1252);
    // A character Windows-1252 lacks turns the file to UTF-8.
    EXPECT_EQ(EncodePlainText(U"\u00e9\u4f60\n", e), "\xC3\xA9\xE4\xBD\xA0\n");
}

namespace {

// The document the other programs read: a plain and a bold run in one face, a centred red italic
// paragraph in another face and size, and a bullet with underlined text and braces.
TRichDocument OracleDocument(TRichCharFormat& Default) {
    TRichDocument doc;
    Default.Name = "DejaVu Sans";
    doc.NewParagraph();
    doc.Append("plain caf\xC3\xA9 \xE2\x82\xAC ", Default);
    TRichCharFormat b = Default;
    b.Style = {fsBold};
    doc.Append("boldword", b);
    doc.NewParagraph({raCenter, false});
    TRichCharFormat i = Default;
    i.Name = "Liberation Serif";
    i.HalfPoints = 32;
    i.Style = {fsItalic};
    i.Color = TColor(0x0000FF);
    doc.Append("reditalic", i);
    doc.NewParagraph({raLeft, true});
    TRichCharFormat u = Default;
    u.Style = {fsUnderline};
    doc.Append("underlined {braces}", u);
    return doc;
}

}  // namespace

// unrtf reads our RTF's text, styles, fonts and colours as we wrote them.
TEST(RichTextWrite, UnrtfReadsOurRtf) {
    if (testtools::RunTool("command -v unrtf").Status != 0) GTEST_SKIP() << "unrtf is not installed";
    TRichCharFormat f;
    const TRichDocument doc = OracleDocument(f);
    const std::string path = GetTempPath() + "unrtf-" + std::to_string(getpid()) + ".rtf";
    {
        std::ofstream out(path, std::ios::binary);
        out << WriteRtf(doc, f);
    }
    const testtools::TToolRun text = testtools::RunTool("unrtf --nopict --text '" + path + "' 2>/dev/null");
    const testtools::TToolRun html = testtools::RunTool("unrtf --nopict --html '" + path + "' 2>/dev/null");
    std::remove(path.c_str());
    ASSERT_EQ(text.Status, 0);
    // The text comes in Latin-1.
    EXPECT_NE(text.Output.find("plain caf\xE9 "), std::string::npos) << text.Output;
    for (const char* t : {"boldword", "reditalic", "underlined {braces}"})
        EXPECT_NE(text.Output.find(t), std::string::npos) << t << " in " << text.Output;
    ASSERT_EQ(html.Status, 0);
    // The tags the HTML opens just before a text.
    auto before = [&](const std::string& Text) {
        const size_t at = html.Output.find(Text);
        if (at == std::string::npos) return std::string();
        const size_t from = at < 160 ? 0 : at - 160;
        return html.Output.substr(from, at - from);
    };
    EXPECT_NE(html.Output.find("plain caf&eacute; &euro; </font></font><b>boldword"), std::string::npos) << html.Output;
    for (const char* tag : {"<i>", "#ff0000", "Liberation Serif"})
        EXPECT_NE(before("reditalic").find(tag), std::string::npos) << tag << " in " << html.Output;
    EXPECT_NE(before("underlined {braces}").find("<u>"), std::string::npos) << html.Output;
    EXPECT_NE(before("underlined {braces}").find("&bull;"), std::string::npos) << html.Output;
    EXPECT_NE(before("plain caf").find("DejaVu Sans"), std::string::npos) << html.Output;
}

// LibreOffice reads our RTF with its text, styles, fonts, colours, alignment and bullets (its
// flat document format shows them), and we read its RTF export of the same document alike.
TEST(RichTextWrite, LibreOfficeReadsOursAndWeReadItsExport) {
    if (testtools::RunTool("command -v soffice").Status != 0) GTEST_SKIP() << "LibreOffice is not installed";
    TRichCharFormat f;
    const TRichDocument doc = OracleDocument(f);

    const std::string dir = GetTempPath() + "lo-" + std::to_string(getpid()) + "/";
    ASSERT_TRUE(ForceDirectories(dir));
    {
        std::ofstream out(dir + "ours.rtf", std::ios::binary);
        out << WriteRtf(doc, f);
    }
    // A start of LibreOffice takes seconds on an idle machine and minutes on a busy one.
    const std::string soffice = "cd '" + dir + "' && soffice -env:UserInstallation=file://" + dir + "profile --headless ";
    testtools::RunTool(soffice + "--convert-to fodt --outdir flat ours.rtf > /dev/null 2>&1", 420);
    testtools::RunTool(soffice + "--convert-to rtf --outdir back flat/ours.fodt > /dev/null 2>&1", 420);
    std::ifstream flatIn(dir + "flat/ours.fodt"), backIn(dir + "back/ours.rtf", std::ios::binary);
    const std::string flat((std::istreambuf_iterator<char>(flatIn)), std::istreambuf_iterator<char>());
    const std::string back((std::istreambuf_iterator<char>(backIn)), std::istreambuf_iterator<char>());
    testtools::RunTool("rm -rf '" + dir + "'");
    ASSERT_FALSE(flat.empty());

    // The properties of the style a span or paragraph of the flat document names.
    auto styleOf = [&](const std::string& Name) {
        const size_t at = flat.find("<style:style style:name=\"" + Name + "\"");
        return at == std::string::npos ? std::string() : flat.substr(at, flat.find("</style:style>", at) - at);
    };
    auto spanStyle = [&](const std::string& Text) {
        const size_t end = flat.find("\">" + Text + "</text:span>");
        if (end == std::string::npos) return std::string();
        const size_t start = flat.rfind("text:style-name=\"", end) + 17;
        return styleOf(flat.substr(start, end - start));
    };
    EXPECT_NE(spanStyle("boldword").find("fo:font-weight=\"bold\""), std::string::npos) << flat;
    EXPECT_EQ(spanStyle("plain caf\xC3\xA9 \xE2\x82\xAC ").find("bold"), std::string::npos);
    const std::string red = spanStyle("reditalic");
    for (const char* p : {"fo:font-style=\"italic\"", "fo:color=\"#ff0000\"", "Liberation Serif", "fo:font-size=\"16pt\""})
        EXPECT_NE(red.find(p), std::string::npos) << p << " in " << red;
    EXPECT_NE(spanStyle("underlined {braces}").find("text-underline-style=\"solid\""), std::string::npos);
    EXPECT_NE(spanStyle("plain caf\xC3\xA9 \xE2\x82\xAC ").find("DejaVu Sans"), std::string::npos);
    const size_t redPara = flat.rfind("<text:p text:style-name=\"", flat.find(">reditalic<"));
    const std::string paraName = flat.substr(redPara + 25, flat.find('"', redPara + 25) - redPara - 25);
    EXPECT_NE(styleOf(paraName).find("fo:text-align=\"center\""), std::string::npos) << paraName;
    EXPECT_NE(flat.rfind("<text:list-item>", flat.find(">underlined {braces}<")), std::string::npos);
    EXPECT_EQ(flat.rfind("<text:list-item>", flat.find(">reditalic<")), std::string::npos);

    // Its RTF reads as the document we wrote.
    const TRichDocument theirs = ReadRtf(back);
    ASSERT_EQ(theirs.Paragraphs.size(), 3u) << back;
    EXPECT_EQ(theirs.PlainText("|"), "plain caf\xC3\xA9 \xE2\x82\xAC boldword|reditalic|underlined {braces}");
    EXPECT_EQ(RunWith(theirs, "boldword").Format.Style, TFontStyles{fsBold});
    EXPECT_TRUE(RunWith(theirs, "plain").Format.Style.Empty());
    EXPECT_EQ(RunWith(theirs, "plain").Format.Name, "DejaVu Sans");
    const TRichRun& r = RunWith(theirs, "reditalic");
    EXPECT_EQ(r.Format.Style, TFontStyles{fsItalic});
    EXPECT_EQ(r.Format.Color, TColor(0x0000FF));
    EXPECT_EQ(r.Format.Name, "Liberation Serif");
    EXPECT_EQ(r.Format.HalfPoints, 32);
    EXPECT_EQ(RunWith(theirs, "underlined").Format.Style, TFontStyles{fsUnderline});
    EXPECT_EQ(theirs.Paragraphs[0].Format, (TRichParaFormat{raLeft, false}));
    EXPECT_EQ(theirs.Paragraphs[1].Format, (TRichParaFormat{raCenter, false}));
    EXPECT_EQ(theirs.Paragraphs[2].Format, (TRichParaFormat{raLeft, true}));
}
