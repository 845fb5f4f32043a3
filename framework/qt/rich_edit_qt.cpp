// The rich edit control on QTextEdit. The widget shows the control's document and moves the
// caret; every change of the text is made by the control (through the edit gate) and shown here
// as a replaced range. Text dropped on the widget and an input method's text go to the control; a
// change the widget makes on its own (an input method taking away text around the caret) is taken
// back and handed to the gate.
//
// A whole document is put together in a document of its own, away from the widget, and then
// given to the widget, which lays out what it shows first and the rest in steps of its own on the
// loop (text inserted into the document it shows is laid out at once). A document of more than
// WholeChars characters is put together in steps of bounded time on the program's loop, so that
// the window answers keys, paints and can be closed while a large file opens: the first step puts
// in its beginning (about WholeChars characters) and the widget then shows it, and each further
// step appends to the document shown, as many characters as the steps before managed in kStepTime
// with their layout. Each step is one edit of the document; lines (paragraphs of one run in the
// default paragraph format) go in many at a time, as one text of lines. Until the last step the
// control's selection is kept for later when the part shown does not reach it yet. An edit
// meanwhile waits for no more of the text: it is made in the part put in, the steps going on
// after it, or, where it reaches past that part, the part is taken away from the edit's start and
// the steps go on from there with the control's text as it now is, the first of them at once
// (ResumeFrom). (A change the widget makes on its own completes the document first.)
//
// Qt lays out a block whole, in time that grows faster than its length, so a paragraph of more
// than PieceChars characters is shown as several blocks, its pieces, each ending after a space
// near its bound where there is one. Such a block break is the widget's alone: the block that
// continues a paragraph is marked (kPieceState) and takes the paragraph's alignment, direction and
// bullet indent. The marks are what the text is: Pieces lists the positions where a marked block
// starts, which every mapping between display positions and the widget's positions counts, and it
// is counted again from the blocks after every change of the document, whoever made it (Recount).
// Where a change joins blocks, Qt keeps the last one's mark; the joined block takes the first
// one's, which holds the start of its text. Text the widget hands out itself (a drag, the X
// selection, what goes to the control) holds no line break at a piece's start. A known limit: a
// long paragraph's line ends early at each piece's end.
//
// Qt lays out the document shown a part at a time on the loop, after the widget takes it and
// after its page width or font changes. A change made to the document meanwhile ends that layout
// where it stands: the blocks it had not reached keep no lines, so the view draws them as nothing
// and of no height, and the end of a long text is beyond the scroll bar's reach. So after every
// change of the document shown the rest is laid out where that happened (LayOutRest).

#include <QAbstractTextDocumentLayout>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/edit_backend.h"
#include "framework/forms.h"
#include "framework/rich_edit_backend.h"
#include "framework/window_backend.h"
#include "framework/qt/backend_qt.h"
#include "framework/qt/window_qt.h"

namespace {

// A step ends once it has taken this long, after a piece or a text of lines.
constexpr auto kStepTime = std::chrono::milliseconds(10);

// The bounds in characters, all in proportion to a piece's (which checks may lower, so that texts
// of a few hundred characters meet them all).
struct TBounds {
    // A paragraph of more characters than this is shown in blocks of at most this many, each ending
    // after the last space among its last PieceSlack characters when there is one.
    Integer PieceChars = 16 * 1024;
    Integer PieceSlack() const { return PieceChars / 8; }
    // A document of more characters than this is put together in steps.
    Integer WholeChars() const { return PieceChars * 4; }
    // The bounds of the characters a step appends to the document the widget shows.
    Integer StepCharsMin() const { return PieceChars / 2; }
    Integer StepCharsMax() const { return PieceChars * 16; }
    // Lines go in as one text of at most about this many bytes (and no more than the step has left).
    size_t LinesBytes() const { return size_t(PieceChars) * 4; }
} gBounds;

// The user state of a block that continues a paragraph.
constexpr int kPieceState = 1;

// The blocks of a document of at most this many characters keep their shaped text after they are
// laid out, so that painting them and placing the caret in them does not shape it again; those of
// a larger one give it up (its memory grows with the text), until it is half as long again.
constexpr int kKeepGlyphsChars = 64 * 1024;

// The document being put together for the widget.
struct TFill {
    QTextDocument* Doc = nullptr;
    TRichDocument Source;
    // Where the next step goes on: paragraph, run, and byte of the run's text.
    size_t Para = 0;
    size_t Run = 0;
    size_t Byte = 0;
    // Whether the first paragraph goes on in the block the cursor is in (the source was taken
    // again from the control's text there, after an edit), rather than starting it.
    bool Resumed = false;
    // The format of the paragraph being put in, which the pieces that continue it take.
    TRichParaFormat ParaFormat;
    // Display characters put in, and those of the block being filled.
    Integer Chars = 0;
    Integer InBlock = 0;
    // Whether the block's text so far ends with a space.
    bool AfterSpace = false;
    // The direction of the paragraph being put in pieces, once it has more than one.
    Qt::LayoutDirection Direction = Qt::LayoutDirectionAuto;
    QTextCursor Cursor;
    // Whether the widget shows the document already, and the characters the next step puts in.
    bool Shown = false;
    Integer StepChars = gBounds.WholeChars();
    // The selection set meanwhile (display positions), shown once the widget has it.
    bool HasSelection = false;
    Integer SelStart = 0;
    Integer SelLength = 0;
};

class RichText;
void RecountAll(RichText* T, int Pos);

class RichText : public QTextEdit {
public:
    explicit RichText(TRichEdit* Edit) : FEdit(Edit) {
        FillTimer.setSingleShot(true);
        FillTimer.setInterval(0);
    }
    TRichEdit* FEdit;
    int Guard = 0;
    // Of the document shown, or of the one being put together for it (Tracked), in order: the
    // positions (UTF-16 units) where a character of two units starts, and where a block that
    // continues a paragraph starts.
    std::vector<int> Pairs;
    std::vector<int> Pieces;
    // Whether its blocks keep their shaped text (kKeepGlyphsChars).
    bool KeepGlyphs = true;
    // The document's characters when Pieces was last counted, and where the selection the widget
    // last handed out started (a drag of it the widget may take away itself, before a drop).
    int Counted = 0;
    mutable int HandedFrom = -1;
    TFill Fill;
    QTimer FillTimer;
    // The steps edits took at once since the document shown was set (rather than the loop), one
    // that put in more than its characters counting as many as it put in of them.
    int EditSteps = 0;

    QTextDocument* Tracked() const { return Fill.Doc ? Fill.Doc : document(); }

    // The widget's raw text of [From, To) (UTF-16 units, a block break U+2029) without the breaks
    // between the pieces of a paragraph.
    QString JoinedText(int From, int To) const {
        const QString raw = document()->toRawText();
        QString text;
        for (QTextBlock b = document()->findBlock(From).next(); b.isValid() && b.position() <= To; b = b.next()) {
            if (b.userState() != kPieceState) continue;
            text += QStringView(raw).mid(From, b.position() - 1 - From);
            From = b.position();
        }
        return text.append(QStringView(raw).mid(From, To - From));
    }

protected:
    void focusInEvent(QFocusEvent* e) override {
        QTextEdit::focusInEvent(e);
        if (Live()) TEditBackend::ApplyStyle(FEdit);
    }
    void focusOutEvent(QFocusEvent* e) override {
        QTextEdit::focusOutEvent(e);
        if (Live()) TEditBackend::ApplyStyle(FEdit);
    }
    // (Nothing goes into the empty page shown before a large text's first step.)
    bool canInsertFromMimeData(const QMimeData* Source) const override {
        return (!Fill.Doc || Fill.Shown) && (Source->hasText() || Source->hasFormat("text/rtf"));
    }
    // Dropped or pasted data goes to the control, which inserts it through its gate where the
    // widget's caret is (the drop's point, rather than a selection set meanwhile and kept for a
    // part not shown yet).
    void insertFromMimeData(const QMimeData* Source) override {
        if (!Live() || (Fill.Doc && !Fill.Shown)) return;
        Fill.HasSelection = false;
        // A drag of the widget's own text moved: it took the text away (in the edit the drop is
        // part of, whose signal comes at its end), so its pieces are counted now.
        if (document()->characterCount() != Counted) RecountAll(this, HandedFrom);
        const QByteArray rtf = Source->hasFormat("text/rtf") ? Source->data("text/rtf") : QByteArray();
        const std::string text = Source->hasText() ? Source->text().toStdString() : std::string();
        TRichEdit* edit = FEdit;
        Application->Guard(edit, [&] {
            edit->WidgetSelectionMoved();
            edit->WidgetDropped(rtf.toStdString(), text);
        });
    }
    // An input method's text goes to the control, which puts it through its gate at its selection,
    // as a typed one (rather than the widget putting it into the document, which the control would
    // then take whole again); the composition goes on in the widget. A commit to the empty page
    // shown before a large text's first step is gone with it. One that only takes away text around
    // the caret is the widget's own change, told to the control after; a composition alone changes
    // no text (though the document signals a change).
    void inputMethodEvent(QInputMethodEvent* Event) override {
        const QString commit = Event->commitString();
        if (!Live() || commit.isEmpty()) {
            if (Live() && Event->replacementLength() == 0)
                Compose(Event);
            else
                QTextEdit::inputMethodEvent(Event);
            return;
        }
        if (!Fill.Doc || Fill.Shown) {
            // (Text around the widget's caret, rather than a selection kept for a part not shown.)
            if (Event->replacementStart() != 0 || Event->replacementLength() > 0) {
                const int last = document()->characterCount() - 1;
                const int at = std::clamp(textCursor().position() + Event->replacementStart(), 0, last);
                QTextCursor c = textCursor();
                c.setPosition(at);
                c.setPosition(std::min(at + Event->replacementLength(), last), QTextCursor::KeepAnchor);
                setTextCursor(c);
                Fill.HasSelection = false;
            }
            TRichEdit* edit = FEdit;
            const std::string text = commit.toStdString();
            Application->Guard(edit, [&] {
                edit->WidgetSelectionMoved();
                edit->WidgetDropped(std::string(), text);
            });
            if (!Live()) return;
        }
        QInputMethodEvent rest(Event->preeditString(), Event->attributes());
        Compose(&rest);
    }
    void Compose(QInputMethodEvent* Event) {
        ++Guard;
        QTextEdit::inputMethodEvent(Event);
        --Guard;
    }
    // The selection the widget drags out or offers as the X selection: across the pieces of a
    // paragraph, its text alone.
    QMimeData* createMimeDataFromSelection() const override {
        HandedFrom = textCursor().selectionStart();
        QMimeData* data = QTextEdit::createMimeDataFromSelection();
        if (Pieces.empty() || !data) return data;
        const QTextCursor c = textCursor();
        const QString text = HandedOut(c.selectionStart(), c.selectionEnd());
        if (text == data->text()) return data;
        delete data;
        data = new QMimeData;
        data->setText(text);
        return data;
    }

public:
    // The text the widget hands out for [From, To): without the breaks between pieces, a line
    // break '\n', a no-break space a space.
    QString HandedOut(int From, int To) const {
        QString text = JoinedText(From, To);
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        text.replace(QChar::LineSeparator, QLatin1Char('\n'));
        text.replace(QChar::Nbsp, QLatin1Char(' '));
        return text;
    }
    QString HandedOutSelection() const {
        const std::unique_ptr<QMimeData> data(createMimeDataFromSelection());
        return data ? data->text() : QString();
    }
    bool Live() const { return lumora_detail::IsLiveControl(FEdit) && lumora_qt::WidgetOf(FEdit) == this; }
};

RichText* RichOf(TRichEdit* Edit) { return dynamic_cast<RichText*>(lumora_qt::WidgetOf(Edit)); }

struct RichGuardScope {
    int& Count;
    explicit RichGuardScope(int& c) : Count(c) { ++Count; }
    ~RichGuardScope() { --Count; }
};

// Characters of the widget's text (a block break one) before a position (UTF-16 units), one the
// position splits included.
Integer UnitsToPoints(RichText* T, int Units) {
    const std::vector<int>& q = T->Pairs;
    const int units = std::min(Units, T->document()->characterCount() - 1);
    return Integer(units) - Integer(std::upper_bound(q.begin(), q.end(), units - 2) - q.begin());
}

Integer ToChars(RichText* T, int Units) {
    const std::vector<int>& p = T->Pieces;
    return UnitsToPoints(T, Units) - Integer(std::upper_bound(p.begin(), p.end(), Units) - p.begin());
}

// Display characters to positions of the widget's document (UTF-16 units), and back: the break
// in front of a piece (the unit before its start) is no display character. Where a piece starts,
// a display position is the piece's start, or the end of the piece before when AtEnd (the end of
// a range that stops there).
int ToUnits(RichText* T, Integer Chars, bool AtEnd = false) {
    const std::vector<int>& p = T->Pieces;
    if (T->Pairs.empty()) {
        // The break in front of Pieces[i] is at display position Pieces[i] - 1 - i.
        size_t lo = 0, hi = p.size();
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            const Integer at = p[mid] - 1 - Integer(mid);
            if (at < Chars || (!AtEnd && at == Chars))
                lo = mid + 1;
            else
                hi = mid;
        }
        return int(Chars + Integer(lo));
    }
    // With characters of two units, a search of the positions, whose display characters grow with
    // them: the last position that has Chars before it, or the first when AtEnd (not inside a
    // character).
    const int size = T->document()->characterCount() - 1;
    const Integer want = AtEnd ? Chars : Chars + 1;
    int lo = 0, hi = size + 1;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (ToChars(T, mid) < want)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (!AtEnd) return std::clamp(lo - 1, 0, size);
    if (lo > size) return size;
    return lo + int(std::binary_search(T->Pairs.begin(), T->Pairs.end(), lo - 1));
}

// Gives the block B the mark Pieces has for its start (where a change joined blocks, Qt gave the
// joined one the last one's mark, while its text starts with the first one's).
void KeepMark(RichText* T, QTextBlock B) {
    const std::vector<int>& p = T->Pieces;
    const bool piece = std::binary_search(p.begin(), p.end(), B.position());
    if ((B.userState() == kPieceState) != piece) B.setUserState(piece ? kPieceState : -1);
}

// Replaces the positions [First, Last) of List with Counted, and moves those after them by Shift.
void Splice(std::vector<int>& List, std::vector<int>::iterator First, std::vector<int>::iterator Last, int Shift,
            const std::vector<int>& Counted) {
    for (auto i = Last; i != List.end(); ++i) *i += Shift;
    List.insert(List.erase(First, Last), Counted.begin(), Counted.end());
}

// Keeps Pieces and Pairs true of the document D after a change of [Pos, Pos + Removed) into
// [Pos, Pos + Added) (UTF-16 units), made here: the block holding Pos starts where it did and keeps
// the mark it had, and the blocks after it up to the change's end are counted again. (At once, not
// at the document's signal: a change made here may be part of an edit of the widget's own, whose
// signal comes at its end.)
void Recount(RichText* T, QTextDocument* D, int Pos, int Removed, int Added) {
    if (D != T->Tracked()) return;
    std::vector<int>& p = T->Pieces;
    QTextBlock b = D->findBlock(Pos);
    if (!b.isValid()) b = D->lastBlock();
    const int head = b.position();
    KeepMark(T, b);
    // (A block's position is a search of the document's tree; the walk adds up their lengths.)
    std::vector<int> counted, pairs;
    int end = head;
    for (; b.isValid() && end <= Pos + Added; b = b.next()) {
        const int at = end;
        if (at > head && b.userState() == kPieceState) counted.push_back(at);
        const QString text = b.text();
        for (int i = 0; i + 1 < text.size(); ++i) {
            if (!text.at(i).isHighSurrogate() || !text.at(i + 1).isLowSurrogate()) continue;
            pairs.push_back(at + i);
            ++i;
        }
        end = at + b.length();
    }
    const int shift = Added - Removed;
    const auto first = std::upper_bound(p.begin(), p.end(), head);
    Splice(p, first, std::upper_bound(first, p.end(), Pos + Removed), shift, counted);
    // Characters of two units: those of the blocks counted (which ended at end less the change's
    // growth before) are counted again, those after them move with the change.
    std::vector<int>& q = T->Pairs;
    const auto gone = std::lower_bound(q.begin(), q.end(), head);
    Splice(q, gone, std::lower_bound(gone, q.end(), end - shift), shift, pairs);
    T->Counted = D->characterCount();
    // The blocks counted keep their shaped text as the document's length says; all of them when
    // that changed.
    const bool keep = D->characterCount() <= (T->KeepGlyphs ? kKeepGlyphsChars : kKeepGlyphsChars / 2);
    QTextBlock k = D->findBlock(head);
    int at = head, to = Pos + Added;
    if (keep != T->KeepGlyphs) {
        T->KeepGlyphs = keep;
        k = D->begin();
        at = 0;
        to = D->characterCount();
    }
    for (; k.isValid() && at <= to; at += k.length(), k = k.next())
        if (k.layout()->cacheEnabled() != keep) k.layout()->setCacheEnabled(keep);
}

// After a change the widget made on its own, starting at Pos (its document's signal, spanning all
// it changed): the block holding Pos keeps its mark, and every block is counted again.
void RecountAll(RichText* T, int Pos) {
    QTextDocument* d = T->Tracked();
    if (Pos >= 0) KeepMark(T, d->findBlock(Pos));
    T->Pieces.clear();
    T->Pairs.clear();
    Recount(T, d, 0, 0, d->characterCount());
}

// Removes C's selection; where that joins blocks, the joined block keeps the first one's format
// and mark (Qt gives it the last one's).
void RemoveSelected(QTextCursor& C) {
    const QTextBlock first = C.document()->findBlock(C.selectionStart());
    const bool joins = C.document()->findBlock(C.selectionEnd()) != first;
    const QTextBlockFormat format = first.blockFormat();
    const int state = first.userState();
    C.removeSelectedText();
    if (!joins) return;
    if (C.block().userState() != state) C.block().setUserState(state);
    if (C.block().blockFormat() != format) C.setBlockFormat(format);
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

Integer CodePoints(std::string_view Utf8) {
    Integer n = 0;
    for (unsigned char c : Utf8) n += (c & 0xC0) != 0x80;
    return n;
}

// Whether a document has more than Limit display characters (a paragraph break one), counted
// only as far as that.
bool LongerThan(const TRichDocument& Doc, Integer Limit) {
    Integer n = Doc.Paragraphs.empty() ? 0 : Integer(Doc.Paragraphs.size()) - 1;
    if (n > Limit) return true;
    for (const TRichParagraph& p : Doc.Paragraphs)
        for (const TRichRun& r : p.Runs)
            for (unsigned char c : r.Text)
                if ((c & 0xC0) != 0x80 && ++n > Limit) return true;
    return false;
}

// The character format of a paragraph's block (its bullet's size and face): its first run's.
QTextCharFormat BlockChar(const TRichParagraph& P) {
    return P.Runs.empty() ? QTextCharFormat() : ToQt(P.Runs.front().Format);
}

Qt::Alignment ToQt(TRichAlignment A) {
    return A == raRight ? Qt::AlignRight : A == raCenter ? Qt::AlignHCenter : A == raJustify ? Qt::AlignJustify : Qt::AlignLeft;
}

// The block format of a piece that continues a paragraph: the paragraph's alignment and
// direction, and a bulleted one's indent.
QTextBlockFormat PieceFormat(const TRichParaFormat& P, Qt::LayoutDirection Direction) {
    QTextBlockFormat f;
    f.setAlignment(ToQt(P.Alignment));
    if (P.Bullet) f.setIndent(1);
    f.setLayoutDirection(Direction);
    return f;
}

Qt::LayoutDirection DirectionOf(const QTextBlock& Head) {
    return Head.text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

// Gives a paragraph's first block its format.
void ApplyParagraph(QTextCursor& C, const QTextBlock& B, const TRichParaFormat& P) {
    C.setPosition(B.position());
    QTextBlockFormat bf = B.blockFormat();
    const Qt::Alignment a = ToQt(P.Alignment);
    // (A piece's direction and indent, when the block was one.)
    if (bf.alignment() != a || bf.hasProperty(QTextFormat::LayoutDirection) || (!B.textList() && bf.indent() != 0)) {
        bf.setAlignment(a);
        bf.clearProperty(QTextFormat::LayoutDirection);
        if (!B.textList()) bf.setIndent(0);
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

// Gives the paragraphs from the one holding Position the formats of Doc's paragraphs: each one's
// first block its own, and the pieces that continue it theirs.
void ApplyParagraphs(QTextDocument* D, int Position, const TRichDocument& Doc) {
    QTextCursor c(D);
    QTextBlock b = D->findBlock(Position);
    while (b.isValid() && b.userState() == kPieceState) b = b.previous();
    for (const TRichParagraph& p : Doc.Paragraphs) {
        if (!b.isValid()) break;
        c.setPosition(b.position());
        c.setBlockCharFormat(BlockChar(p));
        ApplyParagraph(c, b, p.Format);
        const QTextBlock head = b;
        b = b.next();
        if (!b.isValid() || b.userState() != kPieceState) continue;
        const QTextBlockFormat piece = PieceFormat(p.Format, DirectionOf(head));
        for (; b.isValid() && b.userState() == kPieceState; b = b.next()) {
            if (b.blockFormat() == piece) continue;
            c.setPosition(b.position());
            c.setBlockFormat(piece);
        }
    }
}

// Inserts Doc's paragraphs at C, each whole.
void InsertRuns(QTextCursor& C, const TRichDocument& Doc) {
    for (size_t p = 0; p < Doc.Paragraphs.size(); ++p) {
        if (p > 0) C.insertBlock(QTextBlockFormat(), BlockChar(Doc.Paragraphs[p]));
        for (const TRichRun& r : Doc.Paragraphs[p].Runs) C.insertText(QString::fromStdString(r.Text), ToQt(r.Format));
    }
}

// Takes out the break in front of the piece starting at At (units), and of each one then there,
// while the piece or the block before it is empty.
void DropEmptyPieces(QTextDocument* D, int At) {
    for (;;) {
        const QTextBlock after = D->findBlock(At);
        if (At <= 0 || !after.isValid() || after.position() != At || after.userState() != kPieceState) return;
        if (after.length() > 1 && after.previous().length() > 1) return;
        QTextCursor c(D);
        c.setPosition(At - 1);
        c.setPosition(At, QTextCursor::KeepAnchor);
        RemoveSelected(c);
    }
}

void FinishFill(RichText* T);

// After a change of the document shown, where its layout stopped short of its end (its last block
// has no lines; a layout stopped this way does not go on by itself): near the text's start (the
// caret and the view within a step's characters of it) the document is laid out again on the
// loop, from the start as after a change of its width; else the blocks from the first without
// lines on are laid out at once (the part shown had been laid out before, as far as it).
void LayOutRest(RichText* T) {
    QTextDocument* d = T->document();
    if (d->pageSize().isNull() || d->lastBlock().layout()->lineCount() > 0) return;
    const int shown = T->cursorForPosition(QPoint(0, T->viewport()->height() - 1)).position();
    if (std::max(shown, T->textCursor().position()) <= gBounds.StepCharsMax()) {
        d->setPageSize(d->pageSize());
        return;
    }
    QTextBlock b = d->begin();
    while (b.isValid() && b.layout()->lineCount() > 0) b = b.next();
    if (b.isValid()) d->markContentsDirty(b.position(), d->characterCount() - b.position());
}

// Watches a document made for the widget: after every change its pieces are counted again, and
// the control is told of a change the widget made on its own to the document it shows (in one
// shown while it is put together, once the rest is in; one made to the empty page shown before
// is gone with it).
void Watch(RichText* T, QTextDocument* D) {
    QObject::connect(D, &QTextDocument::contentsChange, T, [T, D](int Pos, int, int) {
        // (A change made here is counted where it is made.)
        if (T->Guard == 0 && D == T->Tracked()) RecountAll(T, Pos);
    });
    QObject::connect(D, &QTextDocument::contentsChanged, T, [T, D] {
        // (Text a step appends is laid out as far as the layout had gone, which then goes on.)
        if (D == T->document() && !T->Fill.Doc) LayOutRest(T);
        if (T->Guard > 0 || !T->Live() || D != T->document() || (T->Fill.Doc && !T->Fill.Shown)) return;
        FinishFill(T);
        QString now = T->Pieces.empty() ? D->toRawText() : T->JoinedText(0, D->characterCount() - 1);
        now.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        QList<uint> u = now.toUcs4();
        const std::u32string shown(u.begin(), u.end());
        Application->Guard(T->FEdit, [&] { TEditBackend::Edited(T->FEdit, shown); });
    });
}

void SelectInWidget(RichText* T, Integer Start, Integer Length) {
    const int last = T->document()->characterCount() - 1;
    const int a = std::min(ToUnits(T, Start), last);
    QTextCursor c(T->document());
    c.setPosition(a);
    c.setPosition(Length > 0 ? std::min(ToUnits(T, Start + Length, true), last) : a, QTextCursor::KeepAnchor);
    T->setTextCursor(c);
}

// The widget takes the document being put together, with the look of the one it showed.
void GiveWidget(RichText* T) {
    QTextDocument* d = T->Fill.Doc;
    QTextDocument* old = T->document();
    d->setDefaultFont(old->defaultFont());
    d->setDocumentMargin(old->documentMargin());
    d->setDefaultTextOption(old->defaultTextOption());
    // The document shown before goes when it was one of these (the widget deletes only its own
    // first one), once the loop turns: this may run inside a signal of it.
    if (old->parent() == T) old->deleteLater();
    T->setDocument(d);
    T->Fill.Shown = true;
}

// Shows the selection set meanwhile once the document shown reaches its end (or it is complete).
void ShowKeptSelection(RichText* T, bool Complete) {
    TFill& f = T->Fill;
    if (!f.HasSelection || (!Complete && f.SelStart + f.SelLength > f.Chars)) return;
    f.HasSelection = false;
    SelectInWidget(T, f.SelStart, f.SelLength);
}

// The document is complete: the widget shows it, and the selection set meanwhile.
void ShowFilled(RichText* T) {
    RichGuardScope g(T->Guard);
    if (!T->Fill.Shown) GiveWidget(T);
    ShowKeptSelection(T, true);
    T->Fill = TFill{};
}

// The paragraphs put in, up to To, give up their memory at once, so that the document's text and
// layout take the memory they held (a few bytes more than their text, for each of a large text's
// lines) rather than fresh memory. The step goes on from To.
void GiveUpParagraphs(TFill& F, size_t To) {
    for (; F.Para < To; ++F.Para) F.Source.Paragraphs[F.Para].Runs = {};
}

// Whether a paragraph goes in among lines: in the default paragraph format, of one run (or
// none) short enough for one block.
bool IsLine(const TRichParagraph& P) {
    return P.Format == TRichParaFormat{} &&
           (P.Runs.empty() || (P.Runs.size() == 1 && P.Runs.front().Text.size() <= size_t(gBounds.PieceChars)));
}

// Puts in lines from the next paragraph, a line: those that follow it in the same format (and
// empty ones), as one text of about Bytes bytes at most.
void PutLines(RichText* T, size_t Bytes) {
    TFill& f = T->Fill;
    const std::vector<TRichParagraph>& paras = f.Source.Paragraphs;
    const TRichCharFormat& format = paras[f.Para].Runs.front().Format;
    const QTextCharFormat qformat = ToQt(format);
    // The first line's block is a plain one (a line break in the text would take the format of the
    // block before); the lines after it take its format.
    if (f.Para > 0) {
        f.Cursor.insertBlock(QTextBlockFormat(), qformat);
        ++f.Chars;
    }
    std::string text;
    size_t p = f.Para;
    for (; p < paras.size() && text.size() < std::min(Bytes, gBounds.LinesBytes()) && IsLine(paras[p]) &&
           (paras[p].Runs.empty() || paras[p].Runs.front().Format == format);
         ++p) {
        if (p > f.Para) text += '\n';
        if (!paras[p].Runs.empty()) text += paras[p].Runs.front().Text;
    }
    f.Cursor.insertText(QString::fromUtf8(text.data(), qsizetype(text.size())), qformat);
    f.Chars += CodePoints(text);
    GiveUpParagraphs(f, p);
}

// Puts in the next piece of a paragraph: the rest of the current run, or as much of it as the
// block holds, the block then continued by a new one.
void PutPiece(RichText* T) {
    TFill& f = T->Fill;
    const TRichParagraph& p = f.Source.Paragraphs[f.Para];
    if (f.Run == 0 && f.Byte == 0 && !(f.Para == 0 && f.Resumed)) {
        if (f.Para > 0) {
            f.Cursor.insertBlock(QTextBlockFormat(), BlockChar(p));
            ++f.Chars;
        }
        if (p.Format != TRichParaFormat{}) {
            QTextCursor c(f.Doc);
            ApplyParagraph(c, f.Cursor.block(), p.Format);
        }
        f.InBlock = 0;
        f.AfterSpace = false;
        f.Direction = Qt::LayoutDirectionAuto;
        f.ParaFormat = p.Format;
    }
    if (f.Run < p.Runs.size()) {
        const TRichRun& r = p.Runs[f.Run];
        const std::string& s = r.Text;
        const Integer room = gBounds.PieceChars - f.InBlock;
        size_t to = f.Byte, space = 0;
        Integer n = 0, spaceN = 0;
        while (to < s.size() && n < room) {
            const char c = s[to++];
            while (to < s.size() && (static_cast<unsigned char>(s[to]) & 0xC0) == 0x80) ++to;
            ++n;
            if (c == ' ' && n > room - gBounds.PieceSlack()) {
                space = to;
                spaceN = n;
            }
        }
        // The block is full before the run ends: it ends after the space, else before the run
        // when the text before it ends with a space near the bound, else here.
        const bool full = to < s.size();
        if (full && space > 0) {
            to = space;
            n = spaceN;
        } else if (full && f.AfterSpace && f.InBlock > gBounds.PieceChars - gBounds.PieceSlack()) {
            to = f.Byte;
            n = 0;
        }
        const std::string_view piece(s.data() + f.Byte, to - f.Byte);
        if (!piece.empty()) f.Cursor.insertText(QString::fromUtf8(piece.data(), qsizetype(piece.size())), ToQt(r.Format));
        f.Chars += n;
        f.InBlock += n;
        if (to > f.Byte) f.AfterSpace = s[to - 1] == ' ';
        f.Byte = to;
        if (full) {
            if (f.Direction == Qt::LayoutDirectionAuto) f.Direction = DirectionOf(f.Cursor.block());
            f.Cursor.insertBlock(PieceFormat(f.ParaFormat, f.Direction), ToQt(r.Format));
            f.Cursor.block().setUserState(kPieceState);
            f.InBlock = 0;
            f.AfterSpace = false;
        }
        if (f.Byte >= s.size()) {
            f.Byte = 0;
            ++f.Run;
        }
    }
    if (f.Run >= p.Runs.size()) {
        f.Run = 0;
        GiveUpParagraphs(f, f.Para + 1);
    }
}

// One step of putting the document together, as one edit: until the step's time is up or it has
// put in its characters (all of it when Whole). The widget takes the document after the first
// step; a caret it has at the document's end stays where it is rather than moving on with the text
// appended. Answers the steps it stood for: one, or for a whole one as many as it put in of a
// step's characters.
int FillStep(RichText* T, bool Whole) {
    TFill& f = T->Fill;
    if (!f.Doc) return 0;
    RichGuardScope g(T->Guard);
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + kStepTime;
    const Integer from = f.Chars, limit = f.Chars + f.StepChars;
    const int anchor = T->textCursor().anchor(), caret = T->textCursor().position();
    const std::vector<TRichParagraph>& paras = f.Source.Paragraphs;
    const int at = f.Cursor.position(), count = f.Doc->characterCount();
    f.Cursor.beginEditBlock();
    while (f.Para < paras.size()) {
        const TRichParagraph& p = paras[f.Para];
        if (f.Run == 0 && f.Byte == 0 && !p.Runs.empty() && IsLine(p) && !(f.Para == 0 && f.Resumed))
            PutLines(T, Whole ? gBounds.LinesBytes() : size_t(std::max<Integer>(1, limit - f.Chars)));
        else PutPiece(T);
        if (!Whole && (f.Chars >= limit || std::chrono::steady_clock::now() >= end)) break;
    }
    f.Cursor.endEditBlock();
    const int steps = Whole ? int(std::max<Integer>(1, (f.Chars - from + f.StepChars - 1) / f.StepChars)) : 1;
    Recount(T, f.Doc, at, 0, f.Doc->characterCount() - count);
    if (f.Shown && (T->textCursor().anchor() != anchor || T->textCursor().position() != caret)) {
        QTextCursor c(f.Doc);
        c.setPosition(anchor);
        c.setPosition(caret, QTextCursor::KeepAnchor);
        T->setTextCursor(c);
    }
    if (f.Para >= paras.size()) {
        ShowFilled(T);
        return steps;
    }
    if (f.Shown) {
        // The next step appends as much as fits in its time with its layout, by this one's pace.
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const double pace = double(f.Chars - from) / std::max(ms, 1.0);
        f.StepChars =
            std::clamp(Integer(pace * double(kStepTime.count())), gBounds.StepCharsMin(), gBounds.StepCharsMax());
    } else {
        GiveWidget(T);
        // The first step the widget lays out is a small one, which finds the pace.
        f.StepChars = gBounds.StepCharsMin();
    }
    ShowKeptSelection(T, false);
    T->FillTimer.start();
    return steps;
}

// Puts Doc together for the widget: at once when it is small, else in steps on the loop.
void StartFill(RichText* T, TRichDocument Doc) {
    T->FillTimer.stop();
    // (A document the widget shows is its own.)
    if (!T->Fill.Shown) delete T->Fill.Doc;
    T->Fill = TFill{};
    T->EditSteps = 0;
    T->Pairs.clear();
    T->Pieces.clear();
    T->KeepGlyphs = true;
    TFill& f = T->Fill;
    f.Doc = new QTextDocument(T);
    Watch(T, f.Doc);
    f.Doc->setUndoRedoEnabled(false);
    // Its layout is made now, without a page, so that it lays out nothing while the text goes in
    // and, once the widget gives it its page, lays out lazily (a layout made for the whole text
    // would lay all of it out at once).
    f.Doc->setPageSize(QSizeF(0, 0));
    f.Doc->documentLayout();
    f.Source = std::move(Doc);
    f.Cursor = QTextCursor(f.Doc);
    if (!f.Source.Paragraphs.empty()) f.Cursor.setBlockCharFormat(BlockChar(f.Source.Paragraphs.front()));
    if (!LongerThan(f.Source, gBounds.WholeChars())) {
        FillStep(T, true);
        return;
    }
    // Until the first step the widget shows an empty page rather than the text it showed before.
    {
        RichGuardScope g(T->Guard);
        T->document()->clear();
    }
    T->FillTimer.start();
}

// Completes the document being put together, for a change that needs the widget's document.
void FinishFill(RichText* T) {
    if (T->Fill.Doc) {
        T->FillTimer.stop();
        T->EditSteps += FillStep(T, true);
    }
}

// The display characters of a document (a paragraph break one).
Integer DisplayChars(const TRichDocument& Doc) {
    Integer n = Doc.Paragraphs.empty() ? 0 : Integer(Doc.Paragraphs.size()) - 1;
    for (const TRichParagraph& p : Doc.Paragraphs)
        for (const TRichRun& r : p.Runs) n += CodePoints(r.Text);
    return n;
}

// The fill goes on in the block its cursor is in as that now is, after an edit of the part put in:
// from the block's characters and last one, in the direction of the paragraph it continues (once
// that has pieces), the pieces to come taking Format.
void ResumeInBlock(TFill& F, const TRichParaFormat& Format) {
    const QTextBlock b = F.Cursor.block();
    const QString text = b.text();
    F.InBlock = text.size();
    F.AfterSpace = !text.isEmpty() && text.back() == QLatin1Char(' ');
    QTextBlock head = b;
    while (head.userState() == kPieceState && head.previous().isValid()) head = head.previous();
    F.Direction = head == b ? Qt::LayoutDirectionAuto : DirectionOf(head);
    F.ParaFormat = Format;
}

// An edit that reaches past the part put in (or comes before the first step): that part is taken
// away from display position From on, and the fill goes on from there with the control's text as
// it now is, the edit in it, continuing the paragraph there.
void ResumeFrom(RichText* T, TRichEdit* Edit, Integer From) {
    TFill& f = T->Fill;
    RichGuardScope g(T->Guard);
    QTextDocument* d = f.Doc;
    const int count = d->characterCount();
    const int a = std::min(ToUnits(T, From, true), count - 1);
    if (a < count - 1) {
        QTextCursor c(d);
        c.beginEditBlock();
        c.setPosition(a);
        c.setPosition(count - 1, QTextCursor::KeepAnchor);
        RemoveSelected(c);
        c.endEditBlock();
        const int from = std::max(0, a - 1), removed = count - from;
        Recount(T, d, from, removed, removed + d->characterCount() - count);
    }
    f.Source = Edit->DisplayDocument(From, Edit->DisplayLength());
    f.Para = f.Run = f.Byte = 0;
    f.Chars = From;
    f.Resumed = true;
    f.Cursor.movePosition(QTextCursor::End);
    const TRichParagraph& first = f.Source.Paragraphs.front();
    if (f.Cursor.block().length() == 1 && f.Cursor.block().userState() != kPieceState) {
        // The paragraph starts here: the block takes its formats.
        f.Cursor.setBlockCharFormat(BlockChar(first));
        QTextCursor c(d);
        ApplyParagraph(c, f.Cursor.block(), first.Format);
    }
    ResumeInBlock(f, first.Format);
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
    Watch(t, t->document());
    QObject::connect(&t->FillTimer, &QTimer::timeout, t, [t] { FillStep(t, false); });
    auto moved = [t] {
        if (t->Guard > 0 || !t->Live()) return;
        Application->Guard(t->FEdit, [&] { t->FEdit->WidgetSelectionMoved(); });
    };
    QObject::connect(t, &QTextEdit::cursorPositionChanged, t, moved);
    QObject::connect(t, &QTextEdit::selectionChanged, t, moved);
    lumora_qt::AdoptNativeWidget(Edit, t, Params);
}

void TRichEditBackend::ShowDocument(TRichEdit* Edit, TRichDocument Doc) {
    if (RichText* t = RichOf(Edit)) StartFill(t, std::move(Doc));
}

bool TRichEditBackend::Filling(TRichEdit* Edit) {
    RichText* t = RichOf(Edit);
    return t && t->Fill.Doc;
}

bool TRichEditBackend::ShowingPart(TRichEdit* Edit) {
    RichText* t = RichOf(Edit);
    return t && t->Fill.Doc && t->Fill.Shown;
}

void TRichEditBackend::Replace(TRichEdit* Edit, Integer Start, Integer OldLength, const TRichDocument& Fragment) {
    RichText* t = RichOf(Edit);
    if (!t) return;
    // A large text goes in as a whole document does, in pieces and in steps.
    if (LongerThan(Fragment, gBounds.WholeChars())) {
        StartFill(t, Edit->GetDocument());
        return;
    }
    // While the document is put together, an edit of the part put in is made there and the steps
    // go on after it; one past it is put in by the steps, the first of them at once (so that the
    // edit shows).
    TFill& f = t->Fill;
    if (f.Doc && (!f.Shown || Start + OldLength > f.Chars)) {
        ResumeFrom(t, Edit, std::min(Start, f.Chars));
        t->FillTimer.stop();
        t->EditSteps += FillStep(t, false);
        return;
    }
    RichGuardScope g(t->Guard);
    QTextDocument* d = t->document();
    // The range keeps the breaks at its ends and takes those inside it.
    const int count = d->characterCount();
    const int a = ToUnits(t, Start), b = std::min(OldLength > 0 ? ToUnits(t, Start + OldLength, true) : a, count - 1);
    QTextCursor c(d);
    c.beginEditBlock();
    c.setPosition(a);
    c.setPosition(b, QTextCursor::KeepAnchor);
    RemoveSelected(c);
    InsertRuns(c, Fragment);
    DropEmptyPieces(d, c.position() + 1);
    DropEmptyPieces(d, a);
    ApplyParagraphs(d, a, Fragment);
    c.endEditBlock();
    // From the break before the range (a piece's break there may have gone) to the one after it.
    const int from = std::max(0, a - 1), removed = b + 1 - from;
    Recount(t, d, from, removed, removed + d->characterCount() - count);
    if (f.Doc) {
        // The paragraph the steps go on with takes the fragment's last format when the edit ended
        // in it.
        f.Chars += DisplayChars(Fragment) - OldLength;
        QTextBlock head = f.Cursor.block();
        while (head.userState() == kPieceState && head.previous().isValid()) head = head.previous();
        ResumeInBlock(f, head.position() <= c.position() && !Fragment.Paragraphs.empty()
                             ? Fragment.Paragraphs.back().Format
                             : f.ParaFormat);
    }
}

void TRichEditBackend::SetSelection(TRichEdit* Edit, Integer Start, Integer Length) {
    RichText* t = RichOf(Edit);
    if (!t) return;
    if (t->Fill.Doc) {
        t->Fill.HasSelection = true;
        t->Fill.SelStart = Start;
        t->Fill.SelLength = Length;
        if (!t->Fill.Shown) return;
    }
    RichGuardScope g(t->Guard);
    if (t->Fill.Doc) ShowKeptSelection(t, false);
    else SelectInWidget(t, Start, Length);
}

bool TRichEditBackend::GetSelection(TRichEdit* Edit, Integer& Start, Integer& Length) {
    RichText* t = RichOf(Edit);
    // While the document is put together the control's selection stands, unless the widget shows
    // the part it is in.
    if (!t || (t->Fill.Doc && (!t->Fill.Shown || t->Fill.HasSelection))) return false;
    const QTextCursor c = t->textCursor();
    Start = ToChars(t, c.selectionStart());
    Length = ToChars(t, c.selectionEnd()) - Start;
    return true;
}

std::vector<Integer> TRichEditBackend::PieceStarts(TRichEdit* Edit) {
    RichText* t = RichOf(Edit);
    std::vector<Integer> starts;
    if (t && (!t->Fill.Doc || t->Fill.Shown))
        for (int p : t->Pieces) starts.push_back(ToChars(t, p));
    return starts;
}

std::string TRichEditBackend::WidgetSelectionText(TRichEdit* Edit) {
    RichText* t = RichOf(Edit);
    return t ? t->HandedOutSelection().toStdString() : std::string();
}

std::string TRichEditBackend::WidgetText(TRichEdit* Edit) {
    RichText* t = RichOf(Edit);
    return t ? t->HandedOut(0, t->document()->characterCount() - 1).toStdString() : std::string();
}

int TRichEditBackend::BlocksKeepingGlyphs(TRichEdit* Edit) {
    RichText* t = RichOf(Edit);
    int n = 0;
    if (t)
        for (QTextBlock b = t->document()->begin(); b.isValid(); b = b.next()) n += b.layout()->cacheEnabled();
    return n;
}

int TRichEditBackend::BlocksLeftUnlaid(TRichEdit* Edit) {
    RichText* t = RichOf(Edit);
    if (!t) return 0;
    // (Asking for the document's size lays out what the layout has still to do.)
    t->document()->documentLayout()->documentSize();
    int n = 0;
    for (QTextBlock b = t->document()->begin(); b.isValid(); b = b.next()) n += b.layout()->lineCount() == 0;
    return n;
}

int TRichEditBackend::EditSteps(TRichEdit* Edit) {
    RichText* t = RichOf(Edit);
    return t ? t->EditSteps : 0;
}

int TRichEditBackend::DocumentsHeld(TRichEdit* Edit) {
    RichText* t = RichOf(Edit);
    return t ? int(t->findChildren<QTextDocument*>(Qt::FindDirectChildrenOnly).size()) +
                   (t->document()->parent() != t ? 1 : 0)
             : 0;
}

void TRichEditBackend::SetPieceChars(Integer Chars) {
    gBounds.PieceChars = std::max<Integer>(8, Chars);
}
