// Edit boxes on the toolkit's text widgets. The widgets only show the text and move the caret:
// every change of the text is made by the edit box's gate; a change the widget makes on its own
// (input-method commits, dropped text, any command we do not route) is taken back and handed to
// the gate.

#include <algorithm>

#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "framework/edit_backend.h"
#include "framework/forms.h"
#include "framework/window_backend.h"
#include "framework/qt/backend_qt.h"
#include "framework/qt/gdi_backend.h"
#include "framework/qt/window_qt.h"

namespace {

// Converts code points to a QString; each character above U+FFFF becomes a surrogate pair, so the
// string's length in UTF-16 units can exceed the character count.
QString FromChars(const std::u32string& s) { return QString::fromUcs4(s.data(), qsizetype(s.size())); }

// Converts back to code points: toUcs4 joins each surrogate pair into one value, so the result has
// one element per character, as the gate's text does.
std::u32string ToChars(const QString& s) {
    QList<uint> u = s.toUcs4();
    return std::u32string(u.begin(), u.end());
}

// Characters to UTF-16 units of Text, and back.
int ToUnits(const QString& Text, int Chars) {
    // Walks Text one character at a time, taking two units for a high surrogate that has a unit
    // after it. Example: for a, U+1F600, b (units a, high, low, b), 2 characters give 3 units. A
    // count past the end stops at Text.size(), so an oversized Start or Length is clamped to the
    // end of the text.
    int i = 0;
    for (int c = 0; c < Chars && i < Text.size(); ++c)
        i += (Text.at(i).isHighSurrogate() && i + 1 < Text.size()) ? 2 : 1;
    return i;
}

// The same walk counted the other way. Example: for a, U+1F600, b, 3 units give 2 characters. A
// unit count that lands between the two halves of a pair counts the whole pair: 2 units (a, high)
// also give 2 characters.
int ToCharCount(const QString& Text, int Units) {
    int c = 0;
    for (int i = 0; i < Units && i < Text.size(); ++c)
        i += (Text.at(i).isHighSurrogate() && i + 1 < Text.size()) ? 2 : 1;
    return c;
}

// The classic sunken edge (or a single line) around a widget.
void DrawBorder(QPainter& p, const QRect& r, bool ctl3d) {
    // Without the 3D look the border is one line in the frame colour. The rectangle is shrunk by
    // one on the right and bottom so the line falls on the widget's last pixel column and row, not
    // one past them.
    if (!ctl3d) {
        p.setPen(lumora_qt::ToQColor(clWindowFrame));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        return;
    }
    // With the 3D look the border has two rings: an outer shadow at the top and left with
    // highlight at the bottom and right, and an inner dark shadow and light line one pixel further
    // in. Together they give the two-pixel sunken edge that ApplyStyle reserves as border 2.
    auto line = [&](TColor c, int x1, int y1, int x2, int y2) {
        p.setPen(lumora_qt::ToQColor(c));
        p.drawLine(x1, y1, x2, y2);
    };
    int l = r.left(), t = r.top(), rr = r.right(), b = r.bottom();
    line(clBtnShadow, l, t, rr - 1, t);
    line(clBtnShadow, l, t, l, b - 1);
    line(clBtnHighlight, l, b, rr, b);
    line(clBtnHighlight, rr, t, rr, b);
    line(cl3DDkShadow, l + 1, t + 1, rr - 2, t + 1);
    line(cl3DDkShadow, l + 1, t + 1, l + 1, b - 2);
    line(cl3DLight, l + 1, b - 1, rr - 1, b - 1);
    line(cl3DLight, rr - 1, t + 1, rr - 1, b - 1);
}

// Style proxy for password echo: it supplies the mask character and a mask delay of 0, so typed
// characters are masked at once and never shown briefly.
class PasswordStyle : public QProxyStyle {
public:
    // Parented to the line edit, so it is deleted with it. No base style is passed, so any other
    // hint goes to the application's style.
    explicit PasswordStyle(QObject* Parent) { setParent(Parent); }
    // Set by ApplyStyle from the control's PasswordChar, and read on every styleHint call.
    char32_t Ch = U'*';
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return int(Ch);
        if (hint == SH_LineEdit_PasswordMaskDelay) return 0;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

// Single-line widget. Guard is raised while the backend changes the text or selection itself, so
// those changes are not reported to the gate. ApplyStyle sets Border and Ctl3D, and paintEvent
// reads them.
class EditLine : public QLineEdit {
public:
    explicit EditLine(TCustomEdit* Edit) : FEdit(Edit) {}
    TCustomEdit* FEdit;
    int Guard = 0;
    int Border = 0;
    bool Ctl3D = true;
    PasswordStyle* Password = nullptr;

protected:
    void focusInEvent(QFocusEvent* e) override {
        QLineEdit::focusInEvent(e);
        // Reapplies the style only while the control is live and still owns this widget. The focus
        // change matters because ApplyStyle hides the selection colours when the widget lacks
        // focus.
        if (lumora_detail::IsLiveControl(FEdit) && lumora_qt::WidgetOf(FEdit) == this) TEditBackend::ApplyStyle(FEdit);
    }
    void focusOutEvent(QFocusEvent* e) override {
        QLineEdit::focusOutEvent(e);
        if (lumora_detail::IsLiveControl(FEdit) && lumora_qt::WidgetOf(FEdit) == this) TEditBackend::ApplyStyle(FEdit);
    }
    void paintEvent(QPaintEvent* e) override {
        // The base paint comes first, so the border and the control's own part are drawn on top of
        // the text.
        QLineEdit::paintEvent(e);
        if (Border > 0) {
            QPainter p(this);
            DrawBorder(p, rect(), Ctl3D);
        }
        PaintOwnPart();
    }

private:
    // The part the control draws over the text (an editor's button), through a canvas on an
    // image of that part.
    void PaintOwnPart() {
        // Same liveness and ownership check as the focus handlers: a widget whose control is gone
        // or has another widget draws nothing of its own.
        if (!lumora_detail::IsLiveControl(FEdit) || lumora_qt::WidgetOf(FEdit) != this) return;
        // An empty or inverted rectangle means the control has nothing to draw over the text.
        const TRect r = TEditBackend::PaintOverRect(FEdit);
        if (r.Width() <= 0 || r.Height() <= 0) return;
        QImage img(r.Width(), r.Height(), QImage::Format_RGB32);
        // The image starts in the control's colour, so anything the control leaves unpainted
        // matches the edit's background.
        img.fill(lumora_qt::ToQColor(FEdit->GetColor()));
        {
            TCanvas canvas;
            lumora_qt::BindCanvasToImage(&canvas, &img);
            // The window origin moves to the rectangle's top-left, so the control's drawing, in
            // its own client coordinates, lands at the image's (0, 0).
            SetWindowOrgEx(canvas.GetHandle(), r.Left, r.Top, nullptr);
            Application->Guard(FEdit, [&] { TEditBackend::PaintOver(FEdit, &canvas); });
            // Unbound inside the block, before the canvas is destroyed, so the canvas no longer
            // refers to img once the block ends.
            lumora_qt::BindCanvasToImage(&canvas, nullptr);
        }
        // The rectangle is in client coordinates. Adding the non-client margins places the image
        // in widget coordinates.
        const TRect m = FEdit->GetNonClientMargins();
        QPainter p(this);
        p.drawImage(QPoint(r.Left + m.Left, r.Top + m.Top), img);
    }
};

// Multi-line widget. Shown holds the last text the gate let through, so contentsChanged can tell a
// change the widget made on its own from a repaint or format change that leaves the text as it
// was.
class EditText : public QPlainTextEdit {
public:
    explicit EditText(TCustomEdit* Edit) : FEdit(Edit) {}
    TCustomEdit* FEdit;
    int Guard = 0;
    int Border = 0;
    bool Ctl3D = true;
    QString Shown;  // what the gate let through, as the document's raw text
    void SetMargins(int m) { setViewportMargins(m, m, m, m); }
    // toRawText keeps Qt's paragraph (U+2029) and line (U+2028) separators. Turning both into '\n'
    // lets the text compare equal to Shown and keeps character counts in step with the gate's
    // text.
    QString RawText() const {
        QString s = document()->toRawText();
        s.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        s.replace(QChar::LineSeparator, QLatin1Char('\n'));
        return s;
    }

protected:
    void focusInEvent(QFocusEvent* e) override {
        QPlainTextEdit::focusInEvent(e);
        if (lumora_detail::IsLiveControl(FEdit) && lumora_qt::WidgetOf(FEdit) == this) TEditBackend::ApplyStyle(FEdit);
    }
    void focusOutEvent(QFocusEvent* e) override {
        QPlainTextEdit::focusOutEvent(e);
        if (lumora_detail::IsLiveControl(FEdit) && lumora_qt::WidgetOf(FEdit) == this) TEditBackend::ApplyStyle(FEdit);
    }
    bool event(QEvent* e) override {
        // Only the frame's own paint events come here; the text is painted by the viewport, which
        // SetMargins insets by the border width. With a border, the frame area is filled with the
        // base colour, the border is drawn, and the event is taken so the default frame paint does
        // not run.
        if (e->type() == QEvent::Paint && Border > 0) {
            QPainter p(this);
            p.fillRect(rect(), palette().color(QPalette::Base));
            DrawBorder(p, rect(), Ctl3D);
            return true;
        }
        return QPlainTextEdit::event(e);
    }
};

// dynamic_cast gives null for a widget of another kind, so each backend call tries the line,
// multi-line and rich kinds in turn and does nothing when none matches.
QWidget* WidgetOf(TCustomEdit* Edit) { return lumora_qt::WidgetOf(Edit); }
EditLine* LineOf(TCustomEdit* Edit) { return dynamic_cast<EditLine*>(WidgetOf(Edit)); }
EditText* TextOf(TCustomEdit* Edit) { return dynamic_cast<EditText*>(WidgetOf(Edit)); }
// The rich edit's widget (framework/qt/rich_edit_qt.cpp).
QTextEdit* RichOf(TCustomEdit* Edit) { return dynamic_cast<QTextEdit*>(WidgetOf(Edit)); }

// Raises the count for the length of a scope, however it is left. Nested scopes add up, and the
// count returns to its old value when the last one ends.
struct GuardScope {
    int& Count;
    explicit GuardScope(int& c) : Count(c) { ++Count; }
    ~GuardScope() { --Count; }
};

// Changes to a control that is no longer live are dropped. Otherwise the widget's text is handed
// to the gate as characters.
void Report(TCustomEdit* Edit, const std::u32string& Shown) {
    if (!lumora_detail::IsLiveControl(Edit)) return;
    Application->Guard(Edit, [&] { TEditBackend::Edited(Edit, Shown); });
}

}  // namespace

void TEditBackend::CreateWidget(TCustomEdit* Edit, const TCreateParams& Params) {
    lumora_backend::EnsureBackend();
    QWidget* w;
    // ES_MULTILINE picks the multi-line widget; anything else gets the single-line one.
    if (Params.Style & ES_MULTILINE) {
        auto* t = new EditText(Edit);
        t->setFrameStyle(QFrame::NoFrame);
        // Undo, the context menu and (for the line edit) dragging are switched off, so these
        // widget commands cannot change the text outside the gate.
        t->setUndoRedoEnabled(false);
        t->setContextMenuPolicy(Qt::NoContextMenu);
        t->viewport()->setContextMenuPolicy(Qt::NoContextMenu);
        t->setTabChangesFocus(false);
        // contentsChanged also fires for the backend's own setPlainText. Guard filters out those
        // changes, and comparing with Shown filters out notifications that leave the text
        // unchanged.
        QObject::connect(t->document(), &QTextDocument::contentsChanged, t, [t] {
            if (t->Guard > 0) return;
            QString now = t->RawText();
            if (now == t->Shown) return;
            Report(t->FEdit, ToChars(now));
        });
        w = t;
    } else {
        auto* l = new EditLine(Edit);
        l->setFrame(false);
        // The widget's own length limit is lifted, so it never cuts a text that the gate lets
        // through.
        l->setMaxLength(INT_MAX);
        l->setContextMenuPolicy(Qt::NoContextMenu);
        l->setDragEnabled(false);
        // textEdited is emitted for user edits and not for setText. Guard is still checked in case
        // an edit signal arises during a backend change.
        QObject::connect(l, &QLineEdit::textEdited, l, [l](const QString& text) {
            if (l->Guard > 0) return;
            Report(l->FEdit, ToChars(text));
        });
        w = l;
    }
    lumora_qt::AdoptNativeWidget(Edit, w, Params);
}

void TEditBackend::SetText(TCustomEdit* Edit, const std::u32string& Shown) {
    // The text is only set when it differs. Resetting identical text would move the caret and drop
    // the selection after the gate has accepted a change unaltered.
    if (EditLine* l = LineOf(Edit)) {
        GuardScope g(l->Guard);
        QString s = FromChars(Shown);
        if (l->text() != s) l->setText(s);
    } else if (EditText* t = TextOf(Edit)) {
        GuardScope g(t->Guard);
        QString s = FromChars(Shown);
        // Shown is updated even when the widget already shows the text, so the next
        // contentsChanged is compared with the gate's latest text.
        t->Shown = s;
        if (t->RawText() != s) t->setPlainText(s);
    }
}

void TEditBackend::SetSelection(TCustomEdit* Edit, Integer Start, Integer Length) {
    if (EditLine* l = LineOf(Edit)) {
        GuardScope g(l->Guard);
        QString s = l->text();
        // Start and Length are in characters and are converted to UTF-16 units, clamped to the
        // text. Example: text "ab", Start 1, Length 5 gives a = 1, b = 2, which is a one-unit
        // selection. Length 0 (b equal to a) just places the caret.
        int a = ToUnits(s, Start), b = ToUnits(s, Start + Length);
        if (b > a)
            l->setSelection(a, b - a);
        else
            l->setCursorPosition(a);
    } else if (EditText* t = TextOf(Edit)) {
        GuardScope g(t->Guard);
        QString s = t->RawText();
        // The cursor anchors at the start and moves to the end while keeping the anchor, so the
        // selection runs from Start to Start + Length, both clamped by ToUnits.
        QTextCursor c(t->document());
        c.setPosition(ToUnits(s, Start));
        c.setPosition(ToUnits(s, Start + Length), QTextCursor::KeepAnchor);
        t->setTextCursor(c);
    }
}

bool TEditBackend::GetSelection(TCustomEdit* Edit, Integer& Start, Integer& Length) {
    if (EditLine* l = LineOf(Edit)) {
        QString s = l->text();
        // With no selection, Start is the caret position and Length is 0.
        int a = l->hasSelectedText() ? l->selectionStart() : l->cursorPosition();
        int b = l->hasSelectedText() ? l->selectionEnd() : a;
        Start = ToCharCount(s, a);
        Length = ToCharCount(s, b) - Start;
        return true;
    }
    if (EditText* t = TextOf(Edit)) {
        QString s = t->RawText();
        QTextCursor c = t->textCursor();
        Start = ToCharCount(s, c.selectionStart());
        Length = ToCharCount(s, c.selectionEnd()) - Start;
        return true;
    }
    // False when the control has no plain line or multi-line widget, for example a rich edit.
    return false;
}

TAlignment TEditBackend::Alignment(TCustomEdit* Edit) {
    // Only memos carry an alignment; every other edit is left-justified.
    auto* m = dynamic_cast<TCustomMemo*>(Edit);
    return m ? m->GetAlignment() : taLeftJustify;
}

void TEditBackend::ApplyStyle(TCustomEdit* Edit) {
    QWidget* w = WidgetOf(Edit);
    // An edit control may show a window of its own instead of a text widget.
    if (!LineOf(Edit) && !TextOf(Edit) && !RichOf(Edit)) return;
    // The widget takes the font from the control's font handle through the graphics engine, so its
    // text matches what a canvas draws in that font.
    QFont font = lumora_gdi::EngineOf(Edit->GetFont()->GetHandle())->font;
    w->setFont(font);
    QPalette pal = w->palette();
    QColor base = lumora_qt::ToQColor(Edit->GetColor());
    QColor text = lumora_qt::ToQColor(Edit->GetFont()->GetColor());
    // The same colours go into all three groups, so focus or window activation does not recolour
    // the edit. Only disabled text turns grey.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(g, QPalette::Base, base);
        pal.setColor(g, QPalette::Window, base);
        pal.setColor(g, QPalette::Text, g == QPalette::Disabled ? lumora_qt::ToQColor(clGrayText) : text);
        pal.setColor(g, QPalette::Highlight, lumora_qt::ToQColor(clHighlight));
        pal.setColor(g, QPalette::HighlightedText, lumora_qt::ToQColor(clHighlightText));
    }
    // Without the focus the selection does not show (unless HideSelection is off).
    if (HideSelection(Edit) && !w->hasFocus()) {
        // Setting Highlight to the base colour and HighlightedText to the text colour makes a
        // selection look like plain text. The Disabled group keeps the system highlight.
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
            pal.setColor(g, QPalette::Highlight, base);
            pal.setColor(g, QPalette::HighlightedText, text);
        }
    }
    w->setPalette(pal);
    DWORD ex = DWORD(GetWindowLong(Edit, GWL_EXSTYLE));
    DWORD style = DWORD(GetWindowLong(Edit, GWL_STYLE));
    // A client edge gives a 2-pixel border (DrawBorder's two rings), WS_BORDER gives a 1-pixel
    // line, and neither gives none. The border width also sets the text margins below.
    int border = (ex & WS_EX_CLIENTEDGE) ? 2 : (style & WS_BORDER) ? 1 : 0;
    bool ctl3d = (ex & WS_EX_CLIENTEDGE) != 0;
    if (EditLine* l = LineOf(Edit)) {
        l->Border = border;
        l->Ctl3D = ctl3d;
        const TRect& fr = FormatRect(Edit);
        // The formatting rectangle is used only when it is non-empty. The right and bottom margins
        // are the distance from its edges to the widget's edges, never negative. Example: widget
        // 100 wide, fr.Right 90, so the right margin is 10.
        if (fr.Right > fr.Left && fr.Bottom > fr.Top)
            // The text keeps to the formatting rectangle.
            l->setTextMargins(fr.Left, fr.Top, std::max(0, l->width() - fr.Right),
                              std::max(0, l->height() - fr.Bottom));
        else
            l->setTextMargins(border + 1 + LeftMargin(Edit), border, border + 1 + RightMargin(Edit), border);
        // A non-zero PasswordChar switches to password echo. One style object per widget is
        // created on first need and reused, with only its character changed.
        Char pc = PasswordChar(Edit);
        if (pc) {
            if (!l->Password) l->Password = new PasswordStyle(l);
            l->Password->Ch = pc;
            l->setStyle(l->Password);
            l->setEchoMode(QLineEdit::Password);
        } else {
            l->setEchoMode(QLineEdit::Normal);
        }
        // Single-line text is always left-aligned and vertically centred, whatever the control's
        // alignment.
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        l->update();
    } else if (EditText* t = TextOf(Edit)) {
        t->Border = border;
        t->Ctl3D = ctl3d;
        // Viewport margins equal to the border width keep the text clear of the border that
        // event() paints on the frame.
        t->SetMargins(border);
        t->viewport()->setPalette(pal);
        t->setLineWrapMode(WordWrap(Edit) ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        TScrollStyle sb = ScrollBars(Edit);
        // Plain memos show each requested bar at all times and hide the others entirely. The rich
        // edit below shows its requested bars only as needed.
        t->setVerticalScrollBarPolicy(sb == ssVertical || sb == ssBoth ? Qt::ScrollBarAlwaysOn
                                                                       : Qt::ScrollBarAlwaysOff);
        t->setHorizontalScrollBarPolicy(sb == ssHorizontal || sb == ssBoth ? Qt::ScrollBarAlwaysOn
                                                                           : Qt::ScrollBarAlwaysOff);
        QTextOption opt = t->document()->defaultTextOption();
        TAlignment a = Alignment(Edit);
        opt.setAlignment(a == taRightJustify ? Qt::AlignRight : a == taCenter ? Qt::AlignHCenter : Qt::AlignLeft);
        // Guarded so that any contentsChanged raised by the option or margin change is not
        // reported to the gate as an edit.
        GuardScope g(t->Guard);
        t->document()->setDefaultTextOption(opt);
        t->document()->setDocumentMargin(1);
        t->update();
    } else if (QTextEdit* r = RichOf(Edit)) {
        // (A font set lays the whole document out again, even the one it has.)
        if (r->document()->defaultFont() != font) r->document()->setDefaultFont(font);
        r->viewport()->setPalette(pal);
        r->setLineWrapMode(WordWrap(Edit) ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
        TScrollStyle sb = ScrollBars(Edit);
        r->setVerticalScrollBarPolicy(sb == ssVertical || sb == ssBoth ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        r->setHorizontalScrollBarPolicy(sb == ssHorizontal || sb == ssBoth ? Qt::ScrollBarAsNeeded
                                                                           : Qt::ScrollBarAlwaysOff);
        r->update();
    }
}

void TEditBackend::ScrollCaret(TCustomEdit* Edit) {
    // Only the multi-line widgets are scrolled here; for a single-line edit the call does nothing.
    if (EditText* t = TextOf(Edit)) t->ensureCursorVisible();
    else if (QTextEdit* r = RichOf(Edit)) r->ensureCursorVisible();
}

Integer TEditBackend::CharFromPos(TCustomEdit* Edit, TPoint P) {
    if (EditLine* l = LineOf(Edit)) {
        // P is in client coordinates. The line edit measures in widget coordinates, so the
        // non-client margins are added. The multi-line widget's cursorForPosition works in
        // viewport coordinates and takes P as it is.
        TRect m = Edit->GetNonClientMargins();
        return ToCharCount(l->text(), l->cursorPositionAt(QPoint(P.X + m.Left, P.Y + m.Top)));
    }
    if (EditText* t = TextOf(Edit)) return ToCharCount(t->RawText(), t->cursorForPosition(QPoint(P.X, P.Y)).position());
    // Without a plain text widget the answer is character 0.
    return 0;
}

TPoint TEditBackend::PosFromChar(TCustomEdit* Edit, Integer Pos) {
    if (EditText* t = TextOf(Edit)) {
        QTextCursor c(t->document());
        c.setPosition(ToUnits(t->RawText(), Pos));
        // cursorRect is in viewport coordinates; the rectangle's top-left is returned.
        QRect r = t->cursorRect(c);
        return {r.x(), r.y()};
    }
    if (EditLine* l = LineOf(Edit)) {
        QFontMetrics fm(l->font());
        TRect m = Edit->GetNonClientMargins();
        // x is 1 plus the width of the shown text up to Pos; displayText is used so a password
        // edit measures its mask characters. A Pos past the end measures the whole text. y is
        // always 0.
        return {1 + fm.horizontalAdvance(l->displayText().left(ToUnits(l->text(), Pos))), m.Top > 0 ? 0 : 0};
    }
    return {0, 0};
}

Integer TEditBackend::FirstVisibleLine(TCustomEdit* Edit) {
    // The block under the viewport's top-left corner. A block is a paragraph, so a wrapped
    // paragraph counts as one line.
    if (EditText* t = TextOf(Edit)) return t->cursorForPosition(QPoint(0, 0)).blockNumber();
    return 0;
}
