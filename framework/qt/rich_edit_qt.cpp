// The rich edit control on QTextEdit. The widget shows the control's document and moves the
// caret; every change of the text is made by the control (through the edit gate) and shown here
// as a replaced range. Text dropped on the widget goes to the control; a change the widget makes
// on its own (input-method commits) is taken back and handed to the gate.

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>

#include "framework/edit_backend.h"
#include "framework/forms.h"
#include "framework/rich_edit_backend.h"
#include "framework/window_backend.h"
#include "framework/qt/backend_qt.h"
#include "framework/qt/window_qt.h"

namespace {

class RichText : public QTextEdit {
public:
    explicit RichText(TRichEdit* Edit) : FEdit(Edit) {}
    TRichEdit* FEdit;
    int Guard = 0;
    // The document may hold characters of two UTF-16 units.
    bool Astral = false;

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

bool HasAstral(const std::string& Utf8) {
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
    QObject::connect(t->document(), &QTextDocument::contentsChanged, t, [t] {
        if (t->Guard > 0 || !t->Live()) return;
        QString now = t->document()->toRawText();
        now.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        QList<uint> u = now.toUcs4();
        const std::u32string shown(u.begin(), u.end());
        Application->Guard(t->FEdit, [&] { TEditBackend::Edited(t->FEdit, shown); });
    });
    auto moved = [t] {
        if (t->Guard > 0 || !t->Live()) return;
        Application->Guard(t->FEdit, [&] { t->FEdit->WidgetSelectionMoved(); });
    };
    QObject::connect(t, &QTextEdit::cursorPositionChanged, t, moved);
    QObject::connect(t, &QTextEdit::selectionChanged, t, moved);
    lumora_qt::AdoptNativeWidget(Edit, t, Params);
}

void TRichEditBackend::ShowDocument(TRichEdit* Edit, const TRichDocument& Doc) {
    RichText* t = RichOf(Edit);
    if (!t) return;
    GuardScope g(t->Guard);
    QTextDocument* d = t->document();
    d->clear();
    t->Astral = false;
    QTextCursor c(d);
    c.beginEditBlock();
    if (!Doc.Paragraphs.empty()) c.setBlockCharFormat(BlockChar(Doc.Paragraphs.front()));
    InsertRuns(t, c, Doc);
    ApplyParagraphs(d, 0, Doc, true);
    c.endEditBlock();
}

void TRichEditBackend::Replace(TRichEdit* Edit, Integer Start, Integer OldLength, const TRichDocument& Fragment) {
    RichText* t = RichOf(Edit);
    if (!t) return;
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
    GuardScope g(t->Guard);
    const int last = t->document()->characterCount() - 1;
    QTextCursor c(t->document());
    c.setPosition(std::min(ToUnits(t, Start), last));
    c.setPosition(std::min(ToUnits(t, Start + Length), last), QTextCursor::KeepAnchor);
    t->setTextCursor(c);
}

bool TRichEditBackend::GetSelection(TRichEdit* Edit, Integer& Start, Integer& Length) {
    RichText* t = RichOf(Edit);
    if (!t) return false;
    const QTextCursor c = t->textCursor();
    Start = ToChars(t, c.selectionStart());
    Length = ToChars(t, c.selectionEnd()) - Start;
    return true;
}
