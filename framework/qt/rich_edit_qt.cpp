// The rich edit control on QTextEdit. The widget shows the control's document and moves the
// caret; every change of the text is made by the control (through the edit gate) and shown here
// as a replaced range. Text dropped on the widget goes to the control; a change the widget makes
// on its own (input-method commits) is taken back and handed to the gate.
//
// A whole document is put together in a document of its own, away from the widget, and then
// given to the widget, which lays out what it shows first and the rest in steps of its own on the
// loop (text inserted into the document it shows would be laid out whole at once, as one edit). A
// large document is put together a paragraph at a time in steps of bounded time on the program's
// loop, so that the window answers keys, paints and can be closed while a large file opens.

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QTimer>

#include <chrono>
#include <string_view>

#include "framework/edit_backend.h"
#include "framework/forms.h"
#include "framework/rich_edit_backend.h"
#include "framework/window_backend.h"
#include "framework/qt/backend_qt.h"
#include "framework/qt/window_qt.h"

namespace {

// A document of more characters than this is put together in steps.
constexpr size_t kWholeChars = 64 * 1024;
// A step ends once it has taken this long, after a piece of text of at most kPieceBytes (a run
// of a long paragraph is put in a piece at a time: each insertion into a paragraph costs the
// paragraph's length, so the pieces are large).
constexpr auto kStepTime = std::chrono::milliseconds(20);
constexpr size_t kPieceBytes = 256 * 1024;

// The document being put together for the widget.
struct TFill {
    QTextDocument* Doc = nullptr;
    TRichDocument Source;
    // Where the next step goes on: paragraph, run, and byte of the run's text.
    size_t Para = 0;
    size_t Run = 0;
    size_t Byte = 0;
    QTextCursor Cursor;
    // The selection set meanwhile (display positions), shown once the widget has the document.
    bool HasSelection = false;
    Integer SelStart = 0;
    Integer SelLength = 0;
};

class RichText : public QTextEdit {
public:
    explicit RichText(TRichEdit* Edit) : FEdit(Edit) {
        FillTimer.setSingleShot(true);
        FillTimer.setInterval(0);
    }
    TRichEdit* FEdit;
    int Guard = 0;
    // The document may hold characters of two UTF-16 units.
    bool Astral = false;
    TFill Fill;
    QTimer FillTimer;

protected:
    void focusInEvent(QFocusEvent* e) override {
        QTextEdit::focusInEvent(e);
        if (Live()) TEditBackend::ApplyStyle(FEdit);
    }
    void focusOutEvent(QFocusEvent* e) override {
        QTextEdit::focusOutEvent(e);
        if (Live()) TEditBackend::ApplyStyle(FEdit);
    }
    bool canInsertFromMimeData(const QMimeData* Source) const override {
        return Source->hasText() || Source->hasFormat("text/rtf");
    }
    // Dropped or pasted data goes to the control, which inserts it through its gate.
    void insertFromMimeData(const QMimeData* Source) override {
        if (!Live()) return;
        const QByteArray rtf = Source->hasFormat("text/rtf") ? Source->data("text/rtf") : QByteArray();
        const std::string text = Source->hasText() ? Source->text().toStdString() : std::string();
        TRichEdit* edit = FEdit;
        Application->Guard(edit, [&] {
            edit->WidgetSelectionMoved();
            edit->WidgetDropped(rtf.toStdString(), text);
        });
    }

public:
    bool Live() const { return lumora_detail::IsLiveControl(FEdit) && lumora_qt::WidgetOf(FEdit) == this; }
};

RichText* RichOf(TRichEdit* Edit) { return dynamic_cast<RichText*>(lumora_qt::WidgetOf(Edit)); }

struct GuardScope {
    int& Count;
    explicit GuardScope(int& c) : Count(c) { ++Count; }
    ~GuardScope() { --Count; }
};

// Display characters to positions of the document (UTF-16 units), and back.
int ToUnits(RichText* T, Integer Chars) {
    if (!T->Astral) return int(Chars);
    const QString s = T->document()->toRawText();
    int i = 0;
    for (Integer c = 0; c < Chars && i < s.size(); ++c) i += (s.at(i).isHighSurrogate() && i + 1 < s.size()) ? 2 : 1;
    return i;
}

Integer ToChars(RichText* T, int Units) {
    if (!T->Astral) return Integer(Units);
    const QString s = T->document()->toRawText();
    Integer c = 0;
    for (int i = 0; i < Units && i < s.size(); ++c) i += (s.at(i).isHighSurrogate() && i + 1 < s.size()) ? 2 : 1;
    return c;
}

QTextCharFormat ToQt(const TRichCharFormat& F) {
    QTextCharFormat q;
    if (!F.Name.empty()) q.setFontFamilies(QStringList{QString::fromStdString(F.Name)});
    q.setFontPointSize(F.HalfPoints / 2.0);
    q.setFontWeight(F.Style.Contains(fsBold) ? QFont::Bold : QFont::Normal);
    q.setFontItalic(F.Style.Contains(fsItalic));
    q.setFontUnderline(F.Style.Contains(fsUnderline));
    q.setFontStrikeOut(F.Style.Contains(fsStrikeOut));
    if (F.Color != clRichAuto) q.setForeground(lumora_qt::ToQColor(F.Color));
    return q;
}

bool HasAstral(std::string_view Utf8) {
    for (unsigned char c : Utf8)
        if (c >= 0xF0) return true;
    return false;
}

// The character format of a paragraph's block (its bullet's size and face): its first run's.
QTextCharFormat BlockChar(const TRichParagraph& P) {
    return P.Runs.empty() ? QTextCharFormat() : ToQt(P.Runs.front().Format);
}

void InsertRuns(RichText* T, QTextCursor& C, const TRichDocument& Doc) {
    for (size_t p = 0; p < Doc.Paragraphs.size(); ++p) {
        if (p > 0) C.insertBlock(C.blockFormat(), BlockChar(Doc.Paragraphs[p]));
        for (const TRichRun& r : Doc.Paragraphs[p].Runs) {
            if (HasAstral(r.Text)) T->Astral = true;
            C.insertText(QString::fromStdString(r.Text), ToQt(r.Format));
        }
    }
}

size_t CharCount(const TRichDocument& Doc) {
    size_t n = Doc.Paragraphs.size();
    for (const TRichParagraph& p : Doc.Paragraphs)
        for (const TRichRun& r : p.Runs) n += r.Text.size();
    return n;
}

void ApplyParagraph(QTextCursor& C, const QTextBlock& B, const TRichParaFormat& P) {
    C.setPosition(B.position());
    QTextBlockFormat bf = B.blockFormat();
    const Qt::Alignment a = P.Alignment == raRight    ? Qt::AlignRight
                            : P.Alignment == raCenter ? Qt::AlignHCenter
                            : P.Alignment == raJustify ? Qt::AlignJustify
                                                       : Qt::AlignLeft;
    if (bf.alignment() != a) {
        bf.setAlignment(a);
        C.setBlockFormat(bf);
    }
    QTextList* list = B.textList();
    if (P.Bullet && !list) {
        const QTextBlock prev = B.previous();
        if (prev.isValid() && prev.textList()) prev.textList()->add(B);
        else C.createList(QTextListFormat::ListDisc);
    } else if (!P.Bullet && list) {
        list->remove(B);
        QTextBlockFormat plain = B.blockFormat();
        plain.setIndent(0);
        C.setBlockFormat(plain);
    }
}

// Gives the blocks from the one holding Position on the formats of Doc's paragraphs.
void ApplyParagraphs(QTextDocument* D, int Position, const TRichDocument& Doc, bool OnlyOwn) {
    QTextCursor c(D);
    QTextBlock b = D->findBlock(Position);
    for (const TRichParagraph& p : Doc.Paragraphs) {
        if (!b.isValid()) break;
        if (!OnlyOwn) {
            c.setPosition(b.position());
            c.setBlockCharFormat(BlockChar(p));
        }
        if (!OnlyOwn || p.Format != TRichParaFormat{}) ApplyParagraph(c, b, p.Format);
        b = b.next();
    }
}

// Tells the control of every change of the widget's document the widget made on its own.
void WatchDocument(RichText* T) {
    QObject::connect(T->document(), &QTextDocument::contentsChanged, T, [T] {
        if (T->Guard > 0 || !T->Live()) return;
        QString now = T->document()->toRawText();
        now.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        QList<uint> u = now.toUcs4();
        const std::u32string shown(u.begin(), u.end());
        Application->Guard(T->FEdit, [&] { TEditBackend::Edited(T->FEdit, shown); });
    });
}

void SelectInWidget(RichText* T, Integer Start, Integer Length) {
    const int last = T->document()->characterCount() - 1;
    QTextCursor c(T->document());
    c.setPosition(std::min(ToUnits(T, Start), last));
    c.setPosition(std::min(ToUnits(T, Start + Length), last), QTextCursor::KeepAnchor);
    T->setTextCursor(c);
}

// The widget takes the document put together, with the look of the one it showed, and the
// selection set meanwhile.
void ShowFilled(RichText* T) {
    GuardScope g(T->Guard);
    TFill& f = T->Fill;
    QTextDocument* d = f.Doc;
    ApplyParagraphs(d, 0, f.Source, true);
    QTextDocument* old = T->document();
    d->setDefaultFont(old->defaultFont());
    d->setDocumentMargin(old->documentMargin());
    d->setDefaultTextOption(old->defaultTextOption());
    const bool selection = f.HasSelection;
    const Integer start = f.SelStart, length = f.SelLength;
    f = TFill{};
    // (The widget deletes the document it showed when that was one of these, a child of its.)
    T->setDocument(d);
    WatchDocument(T);
    if (selection) SelectInWidget(T, start, length);
}

// One step of putting the document together: paragraphs until the step's time is up (all of them
// when Whole); the widget takes the document once it is complete.
void FillStep(RichText* T, bool Whole) {
    TFill& f = T->Fill;
    if (!f.Doc) return;
    const auto end = std::chrono::steady_clock::now() + kStepTime;
    const std::vector<TRichParagraph>& paras = f.Source.Paragraphs;
    while (f.Para < paras.size()) {
        const TRichParagraph& p = paras[f.Para];
        if (f.Run == 0 && f.Byte == 0 && f.Para > 0) f.Cursor.insertBlock(f.Cursor.blockFormat(), BlockChar(p));
        if (f.Run < p.Runs.size()) {
            const TRichRun& r = p.Runs[f.Run];
            // A piece ends on a character's first byte.
            size_t to = std::min(r.Text.size(), f.Byte + kPieceBytes);
            while (to < r.Text.size() && (static_cast<unsigned char>(r.Text[to]) & 0xC0) == 0x80) ++to;
            const std::string_view piece(r.Text.data() + f.Byte, to - f.Byte);
            if (HasAstral(piece)) T->Astral = true;
            f.Cursor.insertText(QString::fromUtf8(piece.data(), qsizetype(piece.size())), ToQt(r.Format));
            f.Byte = to;
            if (f.Byte >= r.Text.size()) {
                f.Byte = 0;
                ++f.Run;
            }
        }
        if (f.Run >= p.Runs.size()) {
            f.Run = 0;
            ++f.Para;
        }
        if (!Whole && std::chrono::steady_clock::now() >= end) break;
    }
    if (f.Para < paras.size())
        T->FillTimer.start();
    else
        ShowFilled(T);
}

// Puts Doc together for the widget: at once when it is small, else in steps on the loop.
void StartFill(RichText* T, const TRichDocument& Doc) {
    T->FillTimer.stop();
    delete T->Fill.Doc;
    T->Fill = TFill{};
    T->Astral = false;
    TFill& f = T->Fill;
    f.Doc = new QTextDocument(T);
    f.Doc->setUndoRedoEnabled(false);
    f.Source = Doc;
    f.Cursor = QTextCursor(f.Doc);
    if (!Doc.Paragraphs.empty()) f.Cursor.setBlockCharFormat(BlockChar(Doc.Paragraphs.front()));
    if (CharCount(Doc) <= kWholeChars) {
        FillStep(T, true);
        return;
    }
    // Meanwhile the widget shows an empty page rather than the text it showed before.
    {
        GuardScope g(T->Guard);
        T->document()->clear();
    }
    T->FillTimer.start();
}

// Completes the document being put together, for a change that needs the widget's document.
void FinishFill(RichText* T) {
    if (T->Fill.Doc) {
        T->FillTimer.stop();
        FillStep(T, true);
    }
}

}  // namespace

bool TRichEditBackend::RightToLeft(const std::string& Text) {
    return QString::fromStdString(Text).isRightToLeft();
}

void TRichEditBackend::CreateWidget(TRichEdit* Edit, const TCreateParams& Params) {
    lumora_backend::EnsureBackend();
    auto* t = new RichText(Edit);
    t->setFrameStyle(QFrame::NoFrame);
    t->setUndoRedoEnabled(false);
    t->setAcceptRichText(true);
    t->setContextMenuPolicy(Qt::NoContextMenu);
    t->viewport()->setContextMenuPolicy(Qt::NoContextMenu);
    t->setTabChangesFocus(false);
    WatchDocument(t);
    QObject::connect(&t->FillTimer, &QTimer::timeout, t, [t] { FillStep(t, false); });
    auto moved = [t] {
        if (t->Guard > 0 || !t->Live()) return;
        Application->Guard(t->FEdit, [&] { t->FEdit->WidgetSelectionMoved(); });
    };
    QObject::connect(t, &QTextEdit::cursorPositionChanged, t, moved);
    QObject::connect(t, &QTextEdit::selectionChanged, t, moved);
    lumora_qt::AdoptNativeWidget(Edit, t, Params);
}

void TRichEditBackend::ShowDocument(TRichEdit* Edit, const TRichDocument& Doc) {
    if (RichText* t = RichOf(Edit)) StartFill(t, Doc);
}

bool TRichEditBackend::Filling(TRichEdit* Edit) {
    RichText* t = RichOf(Edit);
    return t && t->Fill.Doc;
}

void TRichEditBackend::Replace(TRichEdit* Edit, Integer Start, Integer OldLength, const TRichDocument& Fragment) {
    RichText* t = RichOf(Edit);
    if (!t) return;
    FinishFill(t);
    GuardScope g(t->Guard);
    QTextDocument* d = t->document();
    const int a = ToUnits(t, Start), b = ToUnits(t, Start + OldLength);
    QTextCursor c(d);
    c.beginEditBlock();
    c.setPosition(a);
    c.setPosition(std::min(b, d->characterCount() - 1), QTextCursor::KeepAnchor);
    c.removeSelectedText();
    InsertRuns(t, c, Fragment);
    ApplyParagraphs(d, a, Fragment, false);
    c.endEditBlock();
}

void TRichEditBackend::SetSelection(TRichEdit* Edit, Integer Start, Integer Length) {
    RichText* t = RichOf(Edit);
    if (!t) return;
    if (t->Fill.Doc) {
        t->Fill.HasSelection = true;
        t->Fill.SelStart = Start;
        t->Fill.SelLength = Length;
        return;
    }
    GuardScope g(t->Guard);
    SelectInWidget(t, Start, Length);
}

bool TRichEditBackend::GetSelection(TRichEdit* Edit, Integer& Start, Integer& Length) {
    RichText* t = RichOf(Edit);
    // While the document is put together the control's selection stands.
    if (!t || t->Fill.Doc) return false;
    const QTextCursor c = t->textCursor();
    Start = ToChars(t, c.selectionStart());
    Length = ToChars(t, c.selectionEnd()) - Start;
    return true;
}
