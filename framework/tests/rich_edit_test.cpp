// The rich edit control: formats of the selection and of typed text, paragraphs, the gate for
// formatting (Modified, OnChange, undo), the clipboard in RTF and text, drops and input methods,
// the caret's line, and files loaded and saved as RTF or as plain text byte for byte.

#include "framework/tests/window_fixture.h"

#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>

#include "framework/clipboard.h"
#include "framework/exceptions.h"
#include "framework/file_utils.h"
#include "framework/rich_edit.h"
#include "framework/rich_edit_backend.h"
#include "framework/stream.h"
#include "framework/sysutils.h"
#include "framework/testing/tool_run.h"

namespace {

class RichEditTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        Rich = Make();
        uitest::ShowForm(Form);
        Rich->SetFocus();
        uitest::ProcessEvents();
    }
    TRichEdit* Make() {
        auto* r = new TRichEdit(Form);
        r->SetParent(Form);
        r->SetBounds(10, 10, 300, 200);
        r->OnChange = [this](TObject*) { ++Changes; };
        r->OnSelectionChange = [this](TObject*) { ++SelectionChanges; };
        return r;
    }
    std::string Path(const std::string& Name) {
        return GetTempPath() + "rich-" + std::to_string(getpid()) + "-" + Name;
    }
    static std::string ReadFile(const std::string& Name) {
        std::ifstream in(Name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void WriteFile(const std::string& Name, const std::string& Data) {
        std::ofstream(Name, std::ios::binary) << Data;
    }
    // The document's runs as "text" or "text[b]" (bold) per run, paragraphs joined by "|".
    std::string Runs() {
        std::string s;
        const TRichDocument doc = Rich->GetDocument();
        for (size_t p = 0; p < doc.Paragraphs.size(); ++p) {
            if (p) s += "|";
            for (const TRichRun& r : doc.Paragraphs[p].Runs)
                s += r.Text + (r.Format.Style.Contains(fsBold) ? "[b]" : "") +
                     (r.Format.Style.Contains(fsItalic) ? "[i]" : "");
        }
        return s;
    }
    TRichEdit* Rich = nullptr;
    int Changes = 0;
    int SelectionChanges = 0;
};

// While it lives, the widget shows a paragraph in pieces of 1,024 characters (its other bounds in
// proportion: a step puts in at most sixteen pieces), so that a text's middle is more than a
// step's characters from its start.
struct TRichEditSmallPieces {
    TRichEditSmallPieces() { TRichEditBackend::SetPieceChars(1024); }
    ~TRichEditSmallPieces() { TRichEditBackend::SetPieceChars(16 * 1024); }
};

}  // namespace

TEST_F(RichEditTest, TypedTextTakesTheCaretFormatAndFormattingPassesTheGate) {
    uitest::TypeText(Rich, "ab");
    Rich->GetSelAttributes()->SetStyle({fsBold});
    EXPECT_EQ(Runs(), "ab") << "with nothing selected only the next typed text is bold";
    uitest::TypeText(Rich, "c");
    EXPECT_EQ(Runs(), "abc[b]");
    EXPECT_EQ(Rich->GetSelStart(), 3);
    uitest::TypeText(Rich, "d");
    EXPECT_EQ(Runs(), "abcd[b]");
    EXPECT_EQ(Rich->GetSelAttributes()->GetStyle(), TFontStyles{fsBold});

    // A selection's format changes through the gate: Modified, OnChange, and undo both ways.
    Rich->SetModified(false);
    const int before = Changes;
    Rich->SetSelStart(1);
    Rich->SetSelLength(2);
    Rich->GetSelAttributes()->SetStyle({fsItalic});
    EXPECT_EQ(Runs(), "a" "bc[i]" "d[b]");
    EXPECT_TRUE(Rich->GetModified());
    EXPECT_EQ(Changes, before + 1);
    EXPECT_TRUE(Rich->GetCanUndo());
    Rich->Undo();
    EXPECT_EQ(Runs(), "abcd[b]");
    Rich->Undo();
    EXPECT_EQ(Runs(), "a" "bc[i]" "d[b]");

    // Size, face and colour of the selection; the text without a colour shows clWindowText.
    Rich->SelectAll();
    EXPECT_EQ(Rich->GetSelAttributes()->GetColor(), clWindowText);
    Rich->GetSelAttributes()->SetSize(20);
    Rich->GetSelAttributes()->SetName("DejaVu Serif");
    Rich->GetSelAttributes()->SetColor(TColor(0x0000FF));
    const TRichDocument doc = Rich->GetDocument();
    for (const TRichRun& r : doc.Paragraphs[0].Runs) {
        EXPECT_EQ(r.Format.HalfPoints, 40);
        EXPECT_EQ(r.Format.Name, "DejaVu Serif");
        EXPECT_EQ(r.Format.Color, TColor(0x0000FF));
    }
    EXPECT_EQ(Rich->GetSelAttributes()->GetSize(), 20);
}

TEST_F(RichEditTest, ParagraphsKeepAlignmentAndBulletsAcrossBreaks) {
    uitest::TypeText(Rich, "one");
    Rich->GetParagraph()->SetNumbering(nsBullet);
    Rich->GetParagraph()->SetAlignment(taCenter);
    uitest::TypeText(Rich, "\rtwo\r");
    // A new paragraph continues the one it was split from.
    TRichDocument doc = Rich->GetDocument();
    ASSERT_EQ(doc.Paragraphs.size(), 3u);
    for (const TRichParagraph& p : doc.Paragraphs) EXPECT_EQ(p.Format, (TRichParaFormat{raCenter, true}));
    Rich->GetParagraph()->SetNumbering(nsNone);
    Rich->GetParagraph()->SetAlignment(taRightJustify);
    EXPECT_EQ(Rich->GetParagraph()->GetAlignment(), taRightJustify);
    // A selection over two paragraphs changes both; joining keeps the first one's format.
    Rich->SetSelStart(0);
    Rich->SetSelLength(6);
    Rich->GetParagraph()->SetAlignment(taLeftJustify);
    doc = Rich->GetDocument();
    EXPECT_EQ(doc.Paragraphs[0].Format, (TRichParaFormat{raLeft, true}));
    EXPECT_EQ(doc.Paragraphs[1].Format, (TRichParaFormat{raLeft, true}));
    EXPECT_EQ(doc.Paragraphs[2].Format, (TRichParaFormat{raRight, false}));
    Rich->SetSelStart(3);
    Rich->SetSelLength(0);
    uitest::PressKey(Rich, VK_DELETE);
    doc = Rich->GetDocument();
    ASSERT_EQ(doc.Paragraphs.size(), 2u);
    EXPECT_EQ(doc.Paragraphs[0].Text(), "onetwo");
    EXPECT_EQ(doc.Paragraphs[1].Format, (TRichParaFormat{raRight, false}));
    // The caret's line and column.
    Rich->SetSelStart(Rich->LineIndex(1));
    EXPECT_EQ(Rich->LineFromChar(-1), 1);
    Rich->SetSelStart(2);
    EXPECT_EQ(Rich->GetCaretPos(), (TPoint{2, 0}));
}

TEST_F(RichEditTest, SelectionChangesAreReportedForKeysAndCode) {
    uitest::TypeText(Rich, "abc");
    const int before = SelectionChanges;
    uitest::PressKey(Rich, VK_LEFT);
    EXPECT_EQ(SelectionChanges, before + 1);
    EXPECT_EQ(Rich->GetSelStart(), 2);
    uitest::PressKey(Rich, VK_HOME, {ssShift});
    uitest::KeyUp(Rich, VK_SHIFT);
    EXPECT_EQ(Rich->GetSelLength(), 2);
    EXPECT_EQ(SelectionChanges, before + 2);
    Rich->SetSelStart(3);
    EXPECT_EQ(SelectionChanges, before + 3);
}

TEST_F(RichEditTest, ClipboardCarriesRtfAndTextAndPlainPastesPlain) {
    uitest::TypeText(Rich, "plain ");
    Rich->GetSelAttributes()->SetStyle({fsBold});
    uitest::TypeText(Rich, "bold");
    Rich->SetSelStart(4);
    Rich->SetSelLength(6);
    Rich->CopyToClipboard();
    EXPECT_EQ(Clipboard()->GetAsText(), "n bold");
    ASSERT_TRUE(Clipboard()->HasFormat(TRichEdit::RtfClipboardFormat()));
    EXPECT_TRUE(Rich->GetCanPaste());

    TRichEdit* other = Make();
    other->SetSelStart(0);
    other->PasteFromClipboard();
    TRichDocument doc = other->GetDocument();
    ASSERT_EQ(doc.Paragraphs[0].Runs.size(), 2u);
    EXPECT_EQ(doc.Paragraphs[0].Runs[1].Text, "bold");
    EXPECT_TRUE(doc.Paragraphs[0].Runs[1].Format.Style.Contains(fsBold));

    TRichEdit* plain = Make();
    plain->SetPlainText(true);
    plain->PasteFromClipboard();
    doc = plain->GetDocument();
    ASSERT_EQ(doc.Paragraphs[0].Runs.size(), 1u);
    EXPECT_EQ(doc.Paragraphs[0].Runs[0].Text, "n bold");

    // Cut takes the text away; a read-only control refuses it.
    Rich->SetReadOnly(true);
    Rich->CutToClipboard();
    EXPECT_EQ(Rich->GetText(), "plain bold");
    Rich->SetReadOnly(false);
    Rich->CutToClipboard();
    EXPECT_EQ(Rich->GetText(), "plai");
}

TEST_F(RichEditTest, DropsAndInputMethodsPassTheGate) {
    uitest::TypeText(Rich, "ab");
    Rich->SetSelStart(1);
    uitest::InputMethodCommit(Rich, "X");
    EXPECT_EQ(Rich->GetText(), "aXb");
    uitest::DropText(Rich, 2, 2, "dropped ");
    EXPECT_NE(Rich->GetText().find("dropped "), std::string::npos);
    EXPECT_TRUE(Rich->GetModified());
    Rich->SetReadOnly(true);
    const std::string before = Rich->GetText();
    uitest::InputMethodCommit(Rich, "Y");
    EXPECT_EQ(Rich->GetText(), before);
}

TEST_F(RichEditTest, FilesLoadAndSaveAsRtfOrPlainText) {
    // RTF from a word processor shows with its formatting and saves as RTF that reads the same.
    const std::string rtf = Path("in.rtf"), out = Path("out.rtf");
    WriteFile(rtf, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 x {\\b bold}\\par\\pard\\qc\\i mid\\par}");
    Rich->SetPlainText(false);
    Rich->GetLines()->LoadFromFile(rtf);
    EXPECT_EQ(Runs(), "x bold[b]|mid[i]");
    EXPECT_EQ(Rich->GetDocument().Paragraphs[1].Format.Alignment, raCenter);
    EXPECT_FALSE(Rich->GetModified());
    EXPECT_FALSE(Rich->GetCanUndo());
    Rich->GetLines()->SaveToFile(out);
    const TRichDocument back = ReadRtf(ReadFile(out));
    EXPECT_EQ(back.PlainText("|"), "x bold|mid");
    EXPECT_EQ(back.Paragraphs[1].Format.Alignment, raCenter);

    // A Windows-1252 text with CR LF, edited and undone, saves byte for byte.
    const std::string txt = Path("in.txt");
    const std::string bytes = "caf\xE9 \x80\r\nline \x81\x9D two\r\n";
    WriteFile(txt, bytes);
    Rich->SetPlainText(true);
    Rich->GetLines()->LoadFromFile(txt);
    EXPECT_EQ(Rich->GetLineCount(), 2);
    Rich->SetSelStart(2);
    uitest::TypeText(Rich, "Z");
    Rich->Undo();
    Rich->GetLines()->SaveToFile(txt);
    EXPECT_EQ(ReadFile(txt), bytes);
    // A character Windows-1252 lacks saves the text as UTF-8.
    Rich->SetSelStart(0);
    Rich->SetSelText("\xE4\xBD\xA0");
    Rich->GetLines()->SaveToFile(txt);
    EXPECT_EQ(ReadFile(txt), "\xE4\xBD\xA0" "caf\xC3\xA9 \xE2\x82\xAC\r\nline \xC2\x81\xC2\x9D two\r\n");
    // Made rich text, a plain text's lines are its paragraphs: its last line break starts none,
    // whether it was read as plain text or as rich text that was not RTF, and after an edit.
    for (const bool readPlain : {true, false}) {
        WriteFile(txt, "one\ntwo\n");
        Rich->SetPlainText(readPlain);
        Rich->GetLines()->LoadFromFile(txt);
        Rich->SetPlainText(false);
        Rich->GetLines()->SaveToFile(out);
        EXPECT_EQ(ReadRtf(ReadFile(out)).PlainText("|"), "one|two") << readPlain;
        Rich->SetSelStart(0);
        uitest::TypeText(Rich, "\r");
        Rich->GetLines()->SaveToFile(out);
        EXPECT_EQ(ReadRtf(ReadFile(out)).PlainText("|"), "|one|two") << readPlain;
    }
    // A rich text's empty last paragraph is its own.
    Rich->GetLines()->LoadFromFile(out);
    Rich->SetSelStart(Rich->GetTextLength());
    uitest::TypeText(Rich, "\r");
    Rich->GetLines()->SaveToFile(out);
    EXPECT_EQ(ReadRtf(ReadFile(out)).PlainText("|"), "|one|two|");
    // A file that cannot be written raises and leaves the old one as it was.
    EXPECT_THROW(Rich->GetLines()->SaveToFile(GetTempPath() + "no-such-folder-" + std::to_string(getpid()) + "/x.txt"),
                 EFCreateError);
    std::remove(rtf.c_str());
    std::remove(out.c_str());
    std::remove(txt.c_str());
}

// The widget shows what the control holds: a text made by typing, formatting and deleting
// looks the same as the same document shown whole, and unlike the text without its formats.
TEST_F(RichEditTest, TheWidgetShowsTheDocumentAfterEveryKindOfChange) {
    uitest::TypeText(Rich, "plain words\rsecond line here\rthird");
    Rich->SetSelStart(6);
    Rich->SetSelLength(5);
    Rich->GetSelAttributes()->SetStyle({fsBold});
    Rich->GetSelAttributes()->SetSize(16);
    Rich->SetSelStart(14);
    Rich->GetParagraph()->SetAlignment(taCenter);
    Rich->GetParagraph()->SetNumbering(nsBullet);
    Rich->SetSelStart(Rich->GetTextLength());
    uitest::PressKey(Rich, VK_BACK);
    Rich->SetSelStart(0);
    Rich->SetSelLength(1);
    Rich->GetSelAttributes()->SetColor(TColor(0x0000FF));
    // Changes undone: the widget is shown what each undo took back.
    Rich->GetSelAttributes()->SetStyle({fsItalic});
    uitest::PressKey(Rich, 'Z', {ssCtrl});
    Rich->SetSelStart(15);
    uitest::TypeText(Rich, "\r");
    uitest::PressKey(Rich, 'Z', {ssCtrl});
    Rich->SetSelStart(Rich->GetTextLength());
    TRichEdit* whole = Make();
    whole->SetDocument(Rich->GetDocument());
    TRichEdit* unformatted = Make();
    unformatted->SetText(Rich->GetText());
    for (TRichEdit* r : {Rich, whole, unformatted}) {
        r->SetSelStart(r->GetTextLength());
        r->SetLeft(10);
    }
    auto* sink = new TEdit(Form);
    sink->SetParent(Form);
    sink->SetFocus();
    uitest::ProcessEvents();
    const uitest::TCapture a = uitest::Capture(Rich), b = uitest::Capture(whole), c = uitest::Capture(unformatted);
    EXPECT_EQ(a.Pixels, b.Pixels);
    EXPECT_NE(a.Pixels, c.Pixels);
}

// An undo in a large text shows the widget the change it takes back, as any edit does, rather than
// the whole text again (which is put together in steps); undone again, the change is back.
TEST_F(RichEditTest, AnUndoShowsTheWidgetOnlyWhatItTakesBack) {
    std::string text;
    for (int i = 0; text.size() < 100000; ++i) text += "line " + std::to_string(i) + " of a long text\r\n";
    std::string shown = text;
    for (size_t at; (at = shown.find("\r\n")) != std::string::npos;) shown.erase(at, 1);
    Rich->SetText(text);
    ASSERT_TRUE(uitest::WaitUntil([&] { return !TRichEditBackend::Filling(Rich); }));
    Rich->SetSelStart(5);
    uitest::TypeText(Rich, "x");
    // (Whether the widget was given the whole text to put together, as the change is told.)
    int wholes = 0;
    Rich->OnChange = [&](TObject*) { wholes += TRichEditBackend::Filling(Rich); };
    uitest::PressKey(Rich, 'Z', {ssCtrl});
    EXPECT_EQ(Rich->GetText(), text);
    EXPECT_EQ(TRichEditBackend::WidgetText(Rich), shown);
    uitest::PressKey(Rich, 'Z', {ssCtrl});
    EXPECT_EQ(wholes, 0) << "an undo showed the whole text again";
    EXPECT_EQ(Rich->GetText(), text.substr(0, 5) + "x" + text.substr(5));
    EXPECT_EQ(TRichEditBackend::WidgetText(Rich), shown.substr(0, 5) + "x" + shown.substr(5));
}

// The blocks of a small text keep their shaped text for painting and the caret; a large text's give
// it up (its memory would grow with the text), and take it again once the text is small again.
TEST_F(RichEditTest, OnlyASmallTextKeepsItsShapedText) {
    Rich->SetText("one\r\ntwo\r\nthree");
    uitest::ProcessEvents();
    EXPECT_EQ(TRichEditBackend::BlocksKeepingGlyphs(Rich), 3);
    std::string text;
    int lines = 0;
    for (; text.size() < 80000; ++lines) text += "line " + std::to_string(lines) + " of a long text\r\n";
    Rich->SetText(text);
    ASSERT_TRUE(uitest::WaitUntil([&] { return !TRichEditBackend::Filling(Rich); }));
    EXPECT_EQ(TRichEditBackend::BlocksKeepingGlyphs(Rich), 0);
    // Typed into, it stays without; cut to a fifth, every block keeps it again.
    Rich->SetSelStart(3);
    uitest::TypeText(Rich, "x");
    EXPECT_EQ(TRichEditBackend::BlocksKeepingGlyphs(Rich), 0);
    const std::string kept = text.substr(0, text.find("\r\n", 16000) + 2);
    Rich->SetSelStart(Integer(kept.size()) + 1);
    Rich->SetSelLength(Rich->GetTextLength());
    uitest::PressKey(Rich, VK_DELETE);
    ASSERT_EQ(Rich->GetText().size(), kept.size() + 1);
    EXPECT_EQ(TRichEditBackend::BlocksKeepingGlyphs(Rich), Integer(std::count(kept.begin(), kept.end(), '\n')) + 1);
}

// A document set whole goes to the widget as it stands, not read back from the control: what the
// widget shows is still what the control holds, a line break inside a run, an empty run, runs of
// one format side by side, bytes that are not UTF-8 and a document of no paragraph included (the
// same document set again as the control gives it back shows alike, pixel for pixel and in the
// widget's own text).
TEST_F(RichEditTest, ADocumentSetWholeIsShownAsTheControlHoldsIt) {
    TRichCharFormat plain, bold, big;
    bold.Style = {fsBold};
    big.HalfPoints = 40;
    auto doc = [](std::vector<std::vector<TRichRun>> Paragraphs) {
        TRichDocument d;
        for (auto& runs : Paragraphs) {
            d.NewParagraph();
            d.Paragraphs.back().Runs = std::move(runs);
        }
        return d;
    };
    auto bulleted = [](TRichDocument D) {
        D.Paragraphs.front().Format.Bullet = true;
        return D;
    };
    const struct {
        const char* What;
        TRichDocument Doc;
        std::string Text;  // the control's text
    } cases[] = {
        {"breaks inside runs", doc({{{"one\ntwo\r\nthree\rfour", plain}, {"five", bold}}}),
         "one\u2028two\u2028\u2028three\u2028four" "five"},
        {"a break inside a bulleted paragraph's run", bulleted(doc({{{"first\nsecond", plain}}, {{"next", bold}}})),
         "first\u2028second\r\nnext"},
        {"empty runs", doc({{{"", bold}, {"a", plain}, {"", big}, {"b", bold}}, {{"", big}}}), "ab\r\n"},
        {"runs of one format", doc({{{"a", bold}, {"b", bold}, {"c", plain}, {"d", plain}}, {{"e", big}}}),
         "abcd\r\ne"},
        {"not UTF-8", doc({{{"caf\xE9 \xC3(", plain}, {"\xED\xA0\x80!", bold}}}), ""},
        {"no paragraph", TRichDocument{}, ""},
    };
    // The focus elsewhere, so that neither shows a caret.
    auto* sink = new TEdit(Form);
    sink->SetParent(Form);
    sink->SetTop(250);
    sink->SetFocus();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Rich->SetDocument(c.Doc);
        TRichEdit* again = Make();
        again->SetDocument(Rich->GetDocument());
        if (!c.Text.empty()) {
            EXPECT_EQ(Rich->GetText(), c.Text);
        }
        for (TRichEdit* r : {Rich, again}) r->SetLeft(10);
        uitest::ProcessEvents();
        EXPECT_EQ(uitest::Capture(Rich).Pixels, uitest::Capture(again).Pixels);
        Rich->SelectAll();
        again->SelectAll();
        EXPECT_EQ(TRichEditBackend::WidgetSelectionText(Rich), TRichEditBackend::WidgetSelectionText(again));
        EXPECT_EQ(Rich->GetDocument().Paragraphs.size(), again->GetDocument().Paragraphs.size());
        again->SetVisible(false);
    }
}

// A large text reaches the widget in steps on the loop: meanwhile the control's selection stands
// and a typed character goes in at once, the steps going on after it; either way the widget then
// holds the whole text, in order, as the control holds it (the caret it is given at the end stays
// there), and no text it showed before.
TEST_F(RichEditTest, ALargeTextIsShownInStepsAndThenWhole) {
    std::string text;
    for (int i = 0; text.size() < 100000; ++i) text += "line " + std::to_string(i) + " of a long text\r\n";
    const Integer end = Integer(text.size()) - 2;
    text += std::string(50000, 'w');
    // The caret at the text's end, as the widget has it.
    auto caretAtEnd = [](TRichEdit* R) {
        R->SetSelStart(R->GetTextLength());
        return R->GetSelStart() == R->GetTextLength();
    };
    // The widget's own text of all it shows against the control's.
    auto expectWholeText = [](TRichEdit* R) {
        std::string held = R->GetText();
        for (size_t at; (at = held.find("\r\n")) != std::string::npos;) held.erase(at, 1);
        R->SelectAll();
        EXPECT_EQ(TRichEditBackend::WidgetSelectionText(R), held) << "the widget shows other text than the control";
    };

    Rich->SetText(text);
    ASSERT_TRUE(TRichEditBackend::Filling(Rich)) << "the text was shown at once";
    Rich->SetSelStart(end);
    EXPECT_EQ(Rich->GetSelStart(), end);
    ASSERT_TRUE(uitest::WaitUntil([&] { return !TRichEditBackend::Filling(Rich); }));
    EXPECT_EQ(Rich->GetSelStart(), end) << "the selection set meanwhile was lost";
    EXPECT_TRUE(caretAtEnd(Rich));
    expectWholeText(Rich);

    TRichEdit* typed = Make();
    typed->SetFocus();
    typed->SetText(text);
    ASSERT_TRUE(TRichEditBackend::Filling(typed));
    typed->SetSelStart(end);
    uitest::TypeText(typed, "x");
    EXPECT_LE(TRichEditBackend::EditSteps(typed), 1) << "the key waited for the whole text";
    EXPECT_EQ(typed->GetText(), text.substr(0, size_t(end)) + "x" + text.substr(size_t(end)));
    ASSERT_TRUE(uitest::WaitUntil([&] { return !TRichEditBackend::Filling(typed); }));
    EXPECT_EQ(typed->GetSelStart(), end + 1);
    EXPECT_TRUE(caretAtEnd(typed));
    expectWholeText(typed);

    // Each text shown takes the place of the one before: the widget keeps no other.
    for (const std::string& t : {text, std::string("short"), text, text.substr(0, 1000)}) {
        typed->SetText(t);
        ASSERT_TRUE(uitest::WaitUntil([&] { return !TRichEditBackend::Filling(typed); }));
        uitest::ProcessEvents();
        EXPECT_EQ(TRichEditBackend::DocumentsHeld(typed), 1);
    }
}

// The view lays a text out a part at a time on the loop, when it takes the text and again when
// its width or font changes. Whatever changes the text meanwhile, by the user or by the program,
// near the text's start or far from it, every line is laid out in the end: none is left out of the
// view, and the scroll bar reaches the text's end. (Bounds lowered to pieces of 1,024 characters,
// so that the text's middle is more than a step's characters from its start.)
TEST_F(RichEditTest, EveryLineIsLaidOutWhenTheTextChangesWhileTheViewLaysItOut) {
    const TRichEditSmallPieces pieces;
    std::string text;
    for (int i = 0; text.size() < 60000; ++i) text += "line " + std::to_string(i) + " of a text\r\n";
    TEdit* other = Add<TEdit>(TRect(10, 220, 100, 240));
    // What makes the view lay the text out again (the text set before it, at once).
    const std::vector<std::pair<const char*, std::function<void(TRichEdit*)>>> layouts = {
        {"the text set", [&](TRichEdit* R) { R->SetText(text); }},
        {"a narrower view", [](TRichEdit* R) { R->SetBounds(10, 10, 200, 200); }},
        {"a larger font", [](TRichEdit* R) { R->GetFont()->SetHeight(-17); }},
        {"the focus gone and back", [&](TRichEdit* R) {
             other->SetFocus();
             R->SetFocus();
         }},
    };
    // What changes the text then, at the caret.
    const std::vector<std::pair<const char*, std::function<void(TRichEdit*)>>> changes = {
        {"a typed key", [](TRichEdit* R) { uitest::TypeText(R, "x"); }},
        {"Delete", [](TRichEdit* R) { uitest::PressKey(R, VK_DELETE); }},
        {"an undo", [](TRichEdit* R) { uitest::PressKey(R, 'Z', {ssCtrl}); }},
        {"a paste", [](TRichEdit* R) {
             Clipboard()->SetAsText("pasted");
             uitest::PressKey(R, 'V', {ssCtrl});
         }},
        {"a drop", [](TRichEdit* R) { uitest::DropText(R, 5, 5, "dropped"); }},
        {"an input method's commit over the text before the caret", [](TRichEdit* R) {
             uitest::InputMethodCommit(R, "y", -1, 1);
         }},
        {"an input method's composition", [](TRichEdit* R) { uitest::InputMethodCompose(R, "z"); }},
        {"the program", [](TRichEdit* R) { R->SetSelText("code"); }},
    };
    for (const bool nearStart : {true, false})
        for (const auto& [layout, relayOut] : layouts)
            for (const auto& [change, make] : changes) {
                SCOPED_TRACE(std::string(layout) + ", then " + change + (nearStart ? " near the start" : " in the middle"));
                TRichEdit* r = Make();
                r->SetFocus();
                r->SetText(text);
                ASSERT_TRUE(uitest::WaitUntil([&] { return !TRichEditBackend::Filling(r); }));
                ASSERT_EQ(TRichEditBackend::BlocksLeftUnlaid(r), 0);
                const Integer at = nearStart ? 7 : r->GetTextLength() / 2;
                // (Something to undo.)
                r->SetSelStart(at);
                uitest::TypeText(r, "w");
                relayOut(r);
                r->SetSelStart(at);
                make(r);
                uitest::PressKey(r, VK_END, {ssCtrl});
                EXPECT_EQ(TRichEditBackend::BlocksLeftUnlaid(r), 0);
                r->Free();
            }
}

// A large text's beginning is shown after the first step, while the rest is still to be appended:
// a selection set then in the part shown is the widget's at once, a caret the user takes to the end
// of the part shown stays there as the rest comes, and a character typed or committed by an input
// method replaces the selection there while the rest still comes, the widget then holding the
// whole text; one committed to the empty page shown before the first step replaces nothing.
TEST_F(RichEditTest, TheBeginningOfALargeTextIsShownWhileTheRestIsAppended) {
    std::string text;
    for (int i = 0; text.size() < 300000; ++i) text += "line " + std::to_string(i) + " of a long text\r\n";
    // Turns of the loop (a message each, at most a step) until the view shows a part of the text or all of it.
    auto showsPart = [](TRichEdit* R) {
        for (int i = 0; i < 1000 && !TRichEditBackend::ShowingPart(R) && TRichEditBackend::Filling(R); ++i)
            Application->ProcessMessage();
        return TRichEditBackend::ShowingPart(R);
    };

    Rich->SetText(text);
    ASSERT_TRUE(showsPart(Rich)) << "the view showed nothing of the text before it had all of it";
    Rich->SetSelStart(5);
    Rich->SetSelLength(6);
    EXPECT_EQ(TRichEditBackend::WidgetSelectionText(Rich), "0 of a");
    // (The key goes in while the view shows a part; the loop runs the steps after it.)
    uitest::PressKey(Rich, VK_END, {ssCtrl});
    const Integer shownEnd = Rich->GetSelStart();
    EXPECT_EQ(text.substr(size_t(shownEnd), 2), "\r\n") << "the caret is not at the end of a line shown";
    ASSERT_TRUE(uitest::WaitUntil([&] { return !TRichEditBackend::Filling(Rich); }));
    EXPECT_EQ(Rich->GetSelStart(), shownEnd) << "the caret moved on with the text appended";
    EXPECT_EQ(Rich->GetText(), text);

    for (const bool key : {true, false}) {
        SCOPED_TRACE(key ? "typed" : "input method");
        TRichEdit* typed = Make();
        typed->SetFocus();
        typed->SetText(text);
        ASSERT_TRUE(showsPart(typed));
        typed->SetSelStart(5);
        typed->SetSelLength(1);
        if (key) uitest::TypeText(typed, "x");
        else uitest::InputMethodCommit(typed, "x");
        EXPECT_EQ(TRichEditBackend::EditSteps(typed), 0) << "the edit waited for more of the text";
        EXPECT_EQ(typed->GetText(), "line x" + text.substr(6));
        EXPECT_EQ(typed->GetSelStart(), 6);
        ASSERT_TRUE(uitest::WaitUntil([&] { return !TRichEditBackend::Filling(typed); }));
        EXPECT_EQ(typed->GetSelStart(), 6);
        std::string shown = "line x" + text.substr(6);
        std::erase(shown, '\r');
        EXPECT_EQ(TRichEditBackend::WidgetText(typed), shown);
    }

    // Before the first step the view shows an empty page: what an input method commits there
    // replaces nothing of the text.
    TRichEdit* early = Make();
    early->SetFocus();
    early->SetText(text);
    ASSERT_FALSE(TRichEditBackend::ShowingPart(early));
    uitest::InputMethodCommit(early, "x");
    ASSERT_TRUE(uitest::WaitUntil([&] { return !TRichEditBackend::Filling(early); }));
    EXPECT_EQ(early->GetText(), text);
}

// The first edit made while a large text is put together waits for a step of it at most: in the
// part shown, at its end, in a long paragraph shown in pieces, over a selection reaching past the
// part shown, or before the first step, it is in the control's text and in what a save writes at
// once, the widget shows it, and the steps go on after it; undone and done again meanwhile, each
// the same; the widget then holds the whole text, the edit where it was made, every line laid
// out. (Bounds lowered to pieces of 1,024 characters: a step puts in at most sixteen.)
TEST_F(RichEditTest, AnEditWhileALargeTextIsPutTogetherWaitsForAStepAtMost) {
    const TRichEditSmallPieces pieces;
    // A long paragraph with spaces at the start (in pieces), then lines.
    std::string text;
    for (int i = 0; text.size() < 6000; ++i) text += "word" + std::to_string(i) + " ";
    text += "\r\n";
    for (int i = 0; text.size() < 200000; ++i) text += "line " + std::to_string(i) + " of a long text\r\n";
    auto lf = [](std::string S) {
        std::erase(S, '\r');
        return S;
    };
    auto saved = [](TRichEdit* R) {
        TMemoryStream s;
        R->SetPlainText(true);
        R->GetLines()->SaveToStream(&s);
        R->SetPlainText(false);
        return std::string(static_cast<const char*>(s.GetMemory()), size_t(s.GetSize()));
    };
    auto typeX = [](TRichEdit* R) { uitest::TypeText(R, "x"); };
    struct TCase {
        const char* What;
        bool FirstStep;
        // The selection (control positions; -1: the caret Ctrl+End takes to the end of the part
        // shown), the key, and the text that takes the selection's place.
        Integer Start, Length;
        std::function<void(TRichEdit*)> Make;
        std::string Insert;
    };
    const std::vector<TCase> cases = {
        {"a typed key in the part shown", true, 5, 0, typeX, "x"},
        {"Enter in the part shown", true, 5, 0, [](TRichEdit* R) { uitest::TypeText(R, "\r"); }, "\r\n"},
        {"Delete over a selection", true, 5, 3, [](TRichEdit* R) { uitest::PressKey(R, VK_DELETE); }, ""},
        {"Backspace over a paragraph's end", true, 6001, 3, [](TRichEdit* R) { uitest::PressKey(R, VK_BACK); }, ""},
        {"a typed key in the long paragraph's second piece", true, 1500, 0, typeX, "x"},
        {"a paste of lines", true, 100, 0,
         [](TRichEdit* R) {
             Clipboard()->SetAsText("pasted\nmore");
             uitest::PressKey(R, 'V', {ssCtrl});
         },
         "pasted\r\nmore"},
        {"a typed key at the end of the part shown", true, -1, 0, typeX, "x"},
        {"a typed key over a selection reaching past the part shown", true, 10, 150000, typeX, "x"},
        {"a typed key over everything", true, 0, Integer(text.size()), typeX, "x"},
        {"a typed key before the first step", false, 5, 0, typeX, "x"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TRichEdit* r = Make();
        r->SetFocus();
        r->SetText(text);
        ASSERT_TRUE(TRichEditBackend::Filling(r));
        for (int i = 0; c.FirstStep && i < 1000 && !TRichEditBackend::ShowingPart(r); ++i)
            Application->ProcessMessage();
        ASSERT_EQ(TRichEditBackend::ShowingPart(r), c.FirstStep);
        if (c.Start < 0) {
            uitest::PressKey(r, VK_END, {ssCtrl});
        } else {
            r->SetSelStart(c.Start);
            r->SetSelLength(c.Length);
        }
        const Integer start = r->GetSelStart(), length = r->GetSelLength();
        const std::string edited = text.substr(0, size_t(start)) + c.Insert + text.substr(size_t(start + length));
        c.Make(r);
        EXPECT_LE(TRichEditBackend::EditSteps(r), 1) << "the edit waited for more of the text";
        EXPECT_EQ(r->GetText(), edited);
        EXPECT_EQ(saved(r), lf(edited));
        EXPECT_TRUE(r->GetModified());
        const std::string shown = TRichEditBackend::WidgetText(r);
        EXPECT_EQ(shown, lf(edited).substr(0, shown.size())) << "the widget shows other text";
        EXPECT_GE(shown.size(), lf(edited.substr(0, size_t(start) + c.Insert.size())).size())
            << "the widget does not show the edit";
        for (const std::string& now : {text, edited}) {
            const int before = TRichEditBackend::EditSteps(r);
            uitest::PressKey(r, 'Z', {ssCtrl});
            EXPECT_LE(TRichEditBackend::EditSteps(r) - before, 1) << "the undo waited for more of the text";
            EXPECT_EQ(r->GetText(), now);
            EXPECT_EQ(saved(r), lf(now));
        }
        ASSERT_TRUE(uitest::WaitUntil([&] { return !TRichEditBackend::Filling(r); }));
        EXPECT_EQ(TRichEditBackend::WidgetText(r), lf(edited));
        EXPECT_EQ(r->GetText(), edited);
        EXPECT_EQ(TRichEditBackend::BlocksLeftUnlaid(r), 0);
        r->Free();
    }
}

// A paragraph too long for the widget to lay out as one block is shown in pieces (blocks the
// widget alone has). Whatever the pieces, the control's text, its selection read back from the
// widget, the widget's own copy of its selection, and edits made across and beside a piece's
// start stay those of the control's text: with words of two-unit characters beside the pieces'
// ends, in a run without spaces (a hard cut), and in runs of several formats with a bullet.
TEST_F(RichEditTest, ALongParagraphShownInPiecesKeepsItsTextPositionsAndEdits) {
    const std::string astral = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units
    std::string words;
    while (words.size() < 150000) words += astral + " ab " + astral + "cd ";
    std::string solid;
    for (int i = 0; i < 60000; ++i) solid += astral;
    TRichDocument formatted;
    formatted.NewParagraph({raCenter, true});
    TRichCharFormat bold;
    bold.Style = {fsBold};
    for (int i = 0; i < 90; ++i)
        formatted.Append(std::string(600, 'a' + char(i % 26)) + " ", i % 2 ? bold : TRichCharFormat{});
    formatted.NewParagraph();
    formatted.Append("after", TRichCharFormat{});

    struct TCase {
        const char* Name;
        std::string Text;  // set as text unless empty
        TRichDocument Doc;
        bool Spaces;  // each piece ends after a space
    };
    const TCase cases[] = {{"words", words + "\r\nnext line", {}, true},
                           {"no spaces", solid + "\r\n" + solid.substr(0, 40), {}, false},
                           {"formats", "", formatted, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Text.empty()) Rich->SetDocument(c.Doc);
        else Rich->SetText(c.Text);
        ASSERT_TRUE(uitest::WaitUntil([&] { return !TRichEditBackend::Filling(Rich); }));
        const std::string text = Rich->GetText();
        auto widgetText = [&] {
            Rich->SelectAll();
            std::string s = TRichEditBackend::WidgetSelectionText(Rich);
            Rich->SetSelLength(0);
            return s;
        };
        auto expectShownAsHeld = [&] {
            std::string held = Rich->GetText();
            for (size_t at; (at = held.find("\r\n")) != std::string::npos;) held.erase(at, 1);
            EXPECT_EQ(widgetText(), held) << "the widget shows other text than the control holds";
        };
        // The pieces: more than one, none longer than the bound, each ending after a space where
        // the text has them.
        std::vector<Integer> starts = TRichEditBackend::PieceStarts(Rich);
        ASSERT_GE(starts.size(), 2u) << "the long paragraph was shown as one block";
        const std::u32string all = Utf8ToCodePoints(text);
        for (size_t i = 0; i < starts.size(); ++i) {
            EXPECT_LE(starts[i] - (i ? starts[i - 1] : 0), 16 * 1024);
            if (c.Spaces) {
                EXPECT_EQ(all[size_t(starts[i]) - 1], U' ');
            }
        }
        expectShownAsHeld();
        // Positions beside each piece's start read back as set (all in the first paragraph,
        // where the control's positions are the display ones), and the widget hands out its
        // selection across one without a break.
        for (Integer s : starts)
            for (Integer at = s - 3; at <= s + 2; ++at)
                for (Integer length : {0, 3}) {
                    Rich->SetSelStart(at);
                    Rich->SetSelLength(length);
                    EXPECT_EQ(Rich->GetSelStart(), at);
                    EXPECT_EQ(Rich->GetSelLength(), length);
                    EXPECT_EQ(TRichEditBackend::WidgetSelectionText(Rich), Rich->GetSelText());
                }
        // Typing over a piece's start, at one, deleting the character before one, an input
        // method's text at one, and a whole piece deleted: the text is the control's, and later
        // positions read back.
        const Integer s = starts[0];
        Rich->SetSelStart(s - 2);
        Rich->SetSelLength(4);
        uitest::TypeText(Rich, "Z");
        EXPECT_EQ(Rich->GetText(), CodePointsToUtf8(all.substr(0, size_t(s - 2))) + "Z" +
                                       CodePointsToUtf8(all.substr(size_t(s + 2))));
        Rich->SetSelStart(s - 1);
        uitest::TypeText(Rich, "Q");
        uitest::PressKey(Rich, VK_BACK);
        uitest::PressKey(Rich, VK_BACK);
        uitest::InputMethodCommit(Rich, "IM");
        expectShownAsHeld();
        starts = TRichEditBackend::PieceStarts(Rich);
        ASSERT_GE(starts.size(), 2u);
        Rich->SetSelStart(starts[0]);
        Rich->SetSelLength(starts[1] - starts[0]);
        uitest::PressKey(Rich, VK_DELETE);
        expectShownAsHeld();
        const std::vector<Integer> after = TRichEditBackend::PieceStarts(Rich);
        EXPECT_TRUE(std::adjacent_find(after.begin(), after.end(), std::greater_equal<>()) == after.end());
        for (Integer at : after) {
            Rich->SetSelStart(at + 1);
            EXPECT_EQ(Rich->GetSelStart(), at + 1);
        }
    }
}

// A change whose range joins two blocks of the widget, one of them the piece of a long paragraph,
// keeps every paragraph break where the text has it: a range from inside a paragraph's first
// block into its second piece (the breaks before it are real ones), and one from inside a piece
// into the next paragraph's first block (the break left inside it is a piece's). Made by each way
// a user changes a range (the Delete key, a typed character, an input method's text, an input
// method taking the range away around the caret (the widget's own change, which it hands whole to
// the control), bold, a cut, a paste, and the first while the text is still put together in
// steps), followed by an input method's text at the end, and undone: the control's text, the text
// the widget hands out for all of it and the bytes saved are the text with the range replaced.
TEST_F(RichEditTest, AChangeJoiningAPieceToItsNeighbourKeepsEveryParagraphBreak) {
    std::u32string letters;
    for (int i = 0; i < 40000; ++i) letters += char32_t(U'a' + i % 26);
    std::u32string lines;
    for (int i = 0; lines.size() < 70000; ++i) lines += U"\nline " + Utf8ToCodePoints(std::to_string(i));
    // Display text: a line break is one character.
    const std::u32string shortest = U"short line\n" + letters;
    const std::u32string mirror = U"short line\n" + letters + U"\nnext paragraph";
    const Integer piece = 11 + 16384;
    enum TWay { wDelete, wTyped, wInputMethod, wInputMethodAround, wBold, wCut, wPaste };
    const struct {
        const char* What;
        std::u32string Text;
        Integer Start, Length;
        TWay Way;
    } cases[] = {
        {"delete into a piece", shortest, 16, 16384, wDelete},
        {"type into a piece", shortest, 16, 16384, wTyped},
        {"input method into a piece", shortest, 16, 16384, wInputMethod},
        {"input method taking away into a piece", shortest, 16, 16384, wInputMethodAround},
        {"bold into a piece", shortest, 16, 16384, wBold},
        {"cut into a piece", shortest, 16, 16384, wCut},
        {"paste into a piece", shortest, 16, 16384, wPaste},
        {"delete into a piece while put together", shortest + lines, 16, 16384, wDelete},
        {"delete from a piece", mirror, piece + 100, 40000 - 16384 - 100 + 1 + 4, wDelete},
        {"type from a piece", mirror, piece + 100, 40000 - 16384 - 100 + 1 + 4, wTyped},
        {"input method from a piece", mirror, piece + 100, 40000 - 16384 - 100 + 1 + 4, wInputMethod},
        {"input method taking away from a piece", mirror, piece + 100, 40000 - 16384 - 100 + 1 + 4, wInputMethodAround},
        {"bold from a piece", mirror, piece + 100, 40000 - 16384 - 100 + 1 + 4, wBold},
        {"cut from a piece", mirror, piece + 100, 40000 - 16384 - 100 + 1 + 4, wCut},
    };
    // Display positions to the control's (a line break is two there).
    auto control = [](const std::u32string& Text, Integer At) {
        return At + Integer(std::count(Text.begin(), Text.begin() + At, U'\n'));
    };
    auto expectHolds = [&](const std::u32string& Text, const char* When) {
        SCOPED_TRACE(When);
        std::string withBreaks;
        for (char32_t c : Text) {
            if (c == U'\n') withBreaks += '\r';
            Utf8Append(withBreaks, c);
        }
        EXPECT_EQ(Rich->GetText(), withBreaks) << "the control's text";
        Rich->SelectAll();
        EXPECT_EQ(TRichEditBackend::WidgetSelectionText(Rich), CodePointsToUtf8(Text)) << "the widget's text";
        Rich->SetSelLength(0);
        TMemoryStream saved;
        Rich->SetPlainText(true);
        Rich->GetLines()->SaveToStream(&saved);
        Rich->SetPlainText(false);
        EXPECT_EQ(std::string(static_cast<const char*>(saved.GetMemory()), size_t(saved.GetSize())),
                  CodePointsToUtf8(Text))
            << "the bytes saved";
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        std::string text;
        for (char32_t ch : c.Text) {
            if (ch == U'\n') text += '\r';
            Utf8Append(text, ch);
        }
        // (Shown anew, in pieces, even where the case before left the same text.)
        Rich->SetText("");
        Rich->SetText(text);
        if (c.Text.size() < 64 * 1024) {
            ASSERT_FALSE(TRichEditBackend::Filling(Rich));
        } else {
            // Steps in until the range is shown (into the paragraph's second piece), the rest still
            // to come. (How much a step adds follows the pace the machine gives it.)
            auto rangeShown = [&] {
                return TRichEditBackend::ShowingPart(Rich) && TRichEditBackend::PieceStarts(Rich).size() >= 2;
            };
            for (int i = 0; i < 100000 && TRichEditBackend::Filling(Rich) && !rangeShown(); ++i)
                Application->ProcessMessage();
            ASSERT_TRUE(TRichEditBackend::ShowingPart(Rich));
        }
        ASSERT_GE(TRichEditBackend::PieceStarts(Rich).size(), 2u);
        Rich->SetSelStart(control(c.Text, c.Start));
        Rich->SetSelLength(control(c.Text, c.Start + c.Length) - control(c.Text, c.Start));
        std::u32string now = c.Text;
        std::u32string insert;
        if (c.Way == wDelete) uitest::PressKey(Rich, VK_DELETE);
        if (c.Way == wTyped) {
            uitest::TypeText(Rich, "T");
            insert = U"T";
        }
        if (c.Way == wInputMethod) {
            uitest::InputMethodCommit(Rich, "\xC3\xA9");
            insert = U"\u00E9";
        }
        if (c.Way == wInputMethodAround) {
            // From the caret at the range's end, in the widget's characters (a piece's break one;
            // at the end, the caret is after it).
            const std::vector<Integer> starts = TRichEditBackend::PieceStarts(Rich);
            const auto inside = std::count_if(starts.begin(), starts.end(),
                                              [&](Integer s) { return s > c.Start && s <= c.Start + c.Length; });
            Rich->SetSelStart(control(c.Text, c.Start + c.Length));
            const Integer units = c.Length + Integer(inside);
            uitest::InputMethodCommit(Rich, "", -units, units);
        }
        if (c.Way == wBold) {
            Rich->GetSelAttributes()->SetStyle({fsBold});
            insert = c.Text.substr(size_t(c.Start), size_t(c.Length));
        }
        if (c.Way == wCut) uitest::PressKey(Rich, 'X', {ssCtrl});
        if (c.Way == wPaste) {
            Clipboard()->SetAsText("P");
            uitest::PressKey(Rich, 'V', {ssCtrl});
            insert = U"P";
        }
        now.replace(size_t(c.Start), size_t(c.Length), insert);
        expectHolds(now, "after the change");
        Rich->SetSelStart(Rich->GetTextLength());
        uitest::InputMethodCommit(Rich, "!");
        expectHolds(now + U"!", "after an input method's text");
        uitest::PressKey(Rich, 'Z', {ssCtrl});
        expectHolds(now, "undone");
    }
}

// A large file loads on a worker while the caller's loop turns (Waiting is called until it is
// ready): the control then holds what LoadFromFile gives of the same file (RTF with its formats,
// paragraphs and what it dropped; plain text in its encoding with its line count), refusing the
// user's edits meanwhile. Waiting answering false, or a change of the text meanwhile, abandons it
// and leaves the text as it then is; a small file loads at once; a missing one raises.
TEST_F(RichEditTest, ALargeFileLoadsOnAWorkerWhileTheLoopTurns) {
    std::string body;
    for (int i = 0; body.size() < 400000; ++i)
        body += "line " + std::to_string(i) + (i % 7 ? " \\b bold\\b0  rest\\par\n" : "\\pard\\qc centred\\par\n");
    const std::string rtf = Path("large.rtf"), txt = Path("large.txt"), small = Path("small.txt");
    WriteFile(rtf, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 " + body + "{\\pict 00}end}");
    std::string lines;
    for (int i = 0; lines.size() < 400000; ++i) lines += "caf\xE9 " + std::to_string(i) + "\r\n";
    WriteFile(txt, lines);
    WriteFile(small, "small\r\n");
    auto runLoop = [](int& Turns) {
        return [&Turns] {
            ++Turns;
            Application->HandleMessage();
            return true;
        };
    };
    for (const auto& [file, plain] : {std::pair{rtf, false}, std::pair{txt, true}}) {
        SCOPED_TRACE(file);
        TRichEdit* once = Make();
        once->SetPlainText(plain);
        once->GetLines()->LoadFromFile(file);
        Rich->SetPlainText(plain);
        Rich->SetText("before");
        int turns = 0;
        bool typed = false;
        ASSERT_TRUE(Rich->LoadFromFileWhile(file, [&] {
            // The user's key meanwhile changes nothing.
            if (!typed) uitest::TypeText(Rich, "x");
            typed = true;
            return runLoop(turns)();
        }));
        EXPECT_GE(turns, 1);
        EXPECT_EQ(Rich->GetText(), once->GetText());
        EXPECT_EQ(Runs(), [&] {
            std::swap(Rich, once);
            std::string r = Runs();
            std::swap(Rich, once);
            return r;
        }());
        EXPECT_EQ(Rich->GetLineCount(), once->GetLineCount());
        EXPECT_EQ(Rich->GetDroppedContent(), once->GetDroppedContent());
        EXPECT_EQ(Rich->GetDroppedContent().empty(), plain) << "the picture the RTF held was not named";
        EXPECT_EQ(Rich->GetPlainEncoding(), once->GetPlainEncoding());
        EXPECT_FALSE(Rich->GetModified());
        EXPECT_FALSE(Rich->GetCanUndo());
        ASSERT_TRUE(uitest::WaitUntil([&] { return !TRichEditBackend::Filling(Rich); }));
        EXPECT_EQ(TRichEditBackend::WidgetText(Rich), TRichEditBackend::WidgetText(once));
        once->SetVisible(false);
    }
    Rich->SetPlainText(true);
    Rich->SetText("kept");
    EXPECT_FALSE(Rich->LoadFromFileWhile(txt, [] { return false; }));
    EXPECT_EQ(Rich->GetText(), "kept");
    EXPECT_FALSE(Rich->LoadFromFileWhile(txt, [&] {
        Rich->SetText("changed meanwhile");
        return true;
    }));
    EXPECT_EQ(Rich->GetText(), "changed meanwhile");
    int turns = 0;
    ASSERT_TRUE(Rich->LoadFromFileWhile(small, runLoop(turns)));
    EXPECT_EQ(turns, 0);
    EXPECT_EQ(Rich->GetText(), "small\r\n");
    EXPECT_THROW(Rich->LoadFromFileWhile(Path("missing.txt"), runLoop(turns)), EFOpenError);
    for (const std::string& f : {rtf, txt, small}) std::remove(f.c_str());
}

namespace {

// What LibreOffice shows of a document, from its HTML export ("HTML (StarWriter)"): each element
// ("<ol>"), each attribute of one ("<img src>", "<p align=center>"), each style property ("style
// margin-left") and each word of the text ("word two"), the elements and styles inside a table
// marked "table ". Left out: what only carries attributes and styles (span, font) or breaks a line,
// the page's defaults (the body's attributes), the style classes LibreOffice names its paragraphs
// by, and the default alignment.
std::set<std::string> ShownFeatures(const std::string& Html) {
    std::set<std::string> features;
    std::string text;
    int tables = 0;
    size_t at = Html.find("<body");
    while (at != std::string::npos && at < Html.size()) {
        const size_t open = Html.find('<', at);
        text += Html.substr(at, open == std::string::npos ? std::string::npos : open - at);
        if (open == std::string::npos) break;
        if (Html.compare(open, 4, "<!--") == 0) {
            at = Html.find("-->", open);
            at = at == std::string::npos ? at : at + 3;
            continue;
        }
        const size_t close = Html.find('>', open);
        if (close == std::string::npos) break;
        std::string tag = Html.substr(open + 1, close - open - 1);
        at = close + 1;
        if (tag.empty()) continue;
        if (tag[0] == '/') {
            if (tag == "/table") --tables;
            continue;
        }
        size_t i = 0;
        while (i < tag.size() && std::isalnum(static_cast<unsigned char>(tag[i]))) ++i;
        const std::string name = LowerCase(tag.substr(0, i));
        const std::string in = tables && name != "table" ? "table " : "";
        // An element that is not inline text divides words.
        if (name != "span" && name != "font" && name != "sup" && name != "sub" && name != "b" && name != "i" &&
            name != "u")
            text += ' ';
        if (name != "span" && name != "font" && name != "br") features.insert(in + "<" + name + ">");
        if (name == "table") ++tables;
        if (name == "body") continue;
        while (i < tag.size()) {
            while (i < tag.size() && (std::isspace(static_cast<unsigned char>(tag[i])) || tag[i] == '/')) ++i;
            const size_t n = i;
            while (i < tag.size() && tag[i] != '=' && !std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
            const std::string attribute = LowerCase(tag.substr(n, i - n));
            std::string value;
            if (i < tag.size() && tag[i] == '=') {
                ++i;
                const char quote = i < tag.size() && (tag[i] == '"' || tag[i] == '\'') ? tag[i++] : ' ';
                const size_t v = i;
                while (i < tag.size() && tag[i] != quote) ++i;
                value = tag.substr(v, i - v);
                ++i;
            }
            if (attribute.empty() || attribute == "class" || (attribute == "align" && value == "left")) continue;
            if (attribute == "align") {
                features.insert(in + "<" + name + " align=" + LowerCase(value) + ">");
            } else if (attribute != "style") {
                features.insert(in + "<" + name + " " + attribute + ">");
            } else {
                for (size_t p = 0; p < value.size();) {
                    const size_t end = std::min(value.find(';', p), value.size());
                    const std::string property = value.substr(p, end - p);
                    const std::string key = Trim(property.substr(0, property.find(':')));
                    if (!key.empty()) features.insert(in + "style " + LowerCase(key));
                    p = end + 1;
                }
            }
        }
    }
    // LibreOffice writes the second of two spaces as a narrow one (U+2006).
    for (size_t narrow; (narrow = text.find("\xE2\x80\x86")) != std::string::npos;) text.replace(narrow, 3, " ");
    std::string word;
    for (const char c : text + ' ') {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            word += c;
        } else if (!word.empty()) {
            features.insert("word " + word);
            word.clear();
        }
    }
    return features;
}

// The kind of content a save's question names for a feature LibreOffice shows ("" for none: text
// and the formatting the rich edit keeps are never lost).
std::string KindOfFeature(const std::string& Feature) {
    if (Feature.rfind("table ", 0) == 0 || Feature.rfind("<table", 0) == 0) return "tables";
    if (Feature.rfind("<img", 0) == 0) return "pictures";
    if (Feature.rfind("<ol", 0) == 0) return "numbered lists";
    if (Feature.rfind("<sup", 0) == 0 || Feature.rfind("<sub", 0) == 0) return "sub- and superscripts";
    if (Feature == "style background") return "highlighting";
    if (Feature == "style margin-left" || Feature == "style margin-right" || Feature == "style text-indent")
        return "indents";
    if (Feature == "style margin-top" || Feature == "style margin-bottom" || Feature == "style line-height")
        return "paragraph spacing";
    if (Feature == "style orphans" || Feature == "style widows") return "page layout";
    return "";
}

}  // namespace

// Documents a word processor wrote (LibreOffice, from HTML), each loaded in the rich edit and
// saved over: whatever LibreOffice shows of one before that it no longer shows after was named by
// the rich edit's dropped content (the save's question), and what the rich edit keeps (bullets,
// plain paragraphs) is neither lost nor named; LibreOffice's own formatting controls are all
// known. A plain text made rich text has as many paragraphs as it had lines.
TEST_F(RichEditTest, ASaveOverAWordProcessorsDocumentNamesWhatItLoses) {
    if (testtools::RunTool("command -v soffice").Status != 0) GTEST_SKIP() << "LibreOffice is not installed";
    const std::string dir = GetTempPath() + "rich-lo-" + std::to_string(getpid()) + "/";
    ASSERT_TRUE(ForceDirectories(dir));
    struct TRemove {
        std::string Dir;
        ~TRemove() { testtools::RunTool("rm -rf '" + Dir + "'"); }
    } remove{dir};
    // A green pixel.
    const std::string png =
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGNg+M8AAAMBAQDJ/pLvAAAAAElFTkSuQmCC";
    const std::map<std::string, std::string> sources = {
        {"plain", "<p>First paragraph</p><p>Second <b>bold</b> <i>italic</i></p>"},
        {"numbered", "<p>Before</p><ol><li>first item</li><li>second item</li></ol><p>After</p>"},
        {"bulleted", "<p>Before</p><ul><li>first item</li><li>second item</li></ul><p>After</p>"},
        {"scripts", "<p>E = mc<sup>2</sup> and H<sub>2</sub>O</p>"},
        {"highlight", "<p>some <span style=\"background: #ffff00\">highlighted</span> words</p>"},
        {"indent", "<p>flush</p><p style=\"margin-left: 1in\">indented paragraph</p>"},
        {"table", "<table border=\"1\"><tr><td>a1</td><td>b1</td></tr><tr><td>a2</td><td>b2</td></tr></table>"},
        {"picture", "<p>picture <img src=\"data:image/png;base64," + png + "\" width=\"20\" height=\"20\"> here</p>"},
        {"mixed",
         "<ol><li>one</li></ol><p style=\"margin-left: 0.5in\">x<sup>2</sup> <span "
         "style=\"background: #00ff00\">marked</span></p><table><tr><td>c</td><td>d</td></tr></table>"},
    };
    for (const auto& [name, body] : sources) WriteFile(dir + name + ".html", "<html><body>" + body + "</body></html>");
    WriteFile(dir + "lines.txt", "one\ntwo\n");
    // A start of LibreOffice takes seconds on an idle machine and minutes on a busy one: one makes
    // every document, one shows them all.
    const std::string soffice = "soffice -env:UserInstallation=file://" + dir + "profile --headless ";
    testtools::RunTool("cd '" + dir + "' && " + soffice +
                           "--infilter=HTML --convert-to 'rtf:Rich Text Format' --outdir made *.html > /dev/null 2>&1",
                       420);
    std::map<std::string, std::vector<std::string>> named;
    for (const auto& [name, body] : sources) {
        SCOPED_TRACE(name);
        const std::string made = ReadFile(dir + "made/" + name + ".rtf");
        ASSERT_TRUE(LooksLikeRtf(made));
        const std::string saved = dir + "made/" + name + ".saved.rtf";
        WriteFile(saved, made);
        Rich->SetPlainText(false);
        Rich->GetLines()->LoadFromFile(saved);
        named[name] = Rich->GetDroppedContent();
        Rich->GetLines()->SaveToFile(saved);
    }
    Rich->SetPlainText(true);
    Rich->GetLines()->LoadFromFile(dir + "lines.txt");
    Rich->SetPlainText(false);
    Rich->GetLines()->SaveToFile(dir + "made/lines.rtf");
    testtools::RunTool("cd '" + dir + "made' && " + soffice +
                           "--convert-to 'html:HTML (StarWriter)' --outdir ../shown *.rtf > /dev/null 2>&1",
                       420);

    // What each document shows, that it should, before the save.
    const std::map<std::string, std::string> shows = {
        {"numbered", "<ol>"},
        {"bulleted", "<ul>"},
        {"scripts", "<sup>"},
        {"highlight", "style background"},
        {"indent", "style margin-left"},
        {"table", "<table>"},
        {"picture", "<img>"},
        {"plain", "<b>"},
    };
    for (const auto& [name, body] : sources) {
        SCOPED_TRACE(name);
        const std::string beforeHtml = ReadFile(dir + "shown/" + name + ".html");
        const std::string afterHtml = ReadFile(dir + "shown/" + name + ".saved.html");
        ASSERT_FALSE(beforeHtml.empty());
        ASSERT_FALSE(afterHtml.empty());
        const std::set<std::string> before = ShownFeatures(beforeHtml), after = ShownFeatures(afterHtml);
        if (shows.count(name)) {
            EXPECT_TRUE(before.count(shows.at(name))) << beforeHtml;
        }
        const std::vector<std::string>& question = named[name];
        for (const std::string& feature : before) {
            if (after.count(feature)) continue;
            const std::string kind = KindOfFeature(feature);
            EXPECT_FALSE(kind.empty()) << feature << " was lost, which the rich edit keeps\n" << afterHtml;
            if (!kind.empty()) {
                EXPECT_NE(std::find(question.begin(), question.end(), kind), question.end())
                    << feature << " was lost without a word of " << kind;
            }
        }
        EXPECT_EQ(std::find(question.begin(), question.end(), "other formatting"), question.end())
            << "a control LibreOffice writes is not known";
    }
    for (const char* kept : {"plain", "bulleted"})
        EXPECT_EQ(std::find(named[kept].begin(), named[kept].end(), "numbered lists"), named[kept].end()) << kept;
    auto paragraphs = [](const std::string& Html) {
        size_t n = 0;
        for (size_t at = Html.find("<p"); at != std::string::npos; at = Html.find("<p", at + 2))
            n += Html.compare(at, 3, "<p>") == 0 || Html.compare(at, 3, "<p ") == 0;
        return n;
    };
    // The plain text has two lines (as wc -l counts them).
    const std::string lines = ReadFile(dir + "shown/lines.html");
    EXPECT_EQ(paragraphs(lines), 2u) << lines;
}
