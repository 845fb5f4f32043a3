// The headless test toolkit: input events made as Qt makes them and delivered to the widgets,
// loop helpers and captures.

#include "framework/testing/ui_test.h"
#include "framework/testing/ui_test_windows.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "framework/drag.h"
#include "framework/drop_files.h"
#include "framework/graphics.h"
#include "framework/ole.h"
#include "framework/qt/backend_qt.h"
#include "framework/qt/screen_overlay_qt.h"
#include "framework/qt/surface_qt.h"
#include "framework/qt/window_qt.h"
#include "framework/system_metrics.h"
#include "framework/window_backend.h"

namespace {

// Kept across calls so moves and the release reach the widget that took the press, as Qt's
// implicit grab does; QPointer clears itself if that widget is destroyed.
QPointer<QWidget> gPressed;  // the widget that got the press (implicit grab)
// The buttons held now, which every mouse and wheel event reports as its buttons state.
Qt::MouseButtons gButtons;
// A clock of our own for event timestamps, so the timing is the same on every run.
ulong gClock = 0;

ulong Tick(ulong step = 1) {
    // The clock starts at 100000 on first use, so the first stamp with step 1 is 100001.
    if (gClock == 0) gClock = 100000;
    gClock += step;
    return gClock;
}

Qt::MouseButton QtButton(TMouseButton b) {
    switch (b) {
    case mbRight: return Qt::RightButton;
    case mbMiddle: return Qt::MiddleButton;
    // The left button and any other button map to Qt's left button.
    default: return Qt::LeftButton;
    }
}

Qt::KeyboardModifiers QtMods(TShiftState s) {
    Qt::KeyboardModifiers m;
    if (s.Contains(ssShift)) m |= Qt::ShiftModifier;
    if (s.Contains(ssCtrl)) m |= Qt::ControlModifier;
    if (s.Contains(ssAlt)) m |= Qt::AltModifier;
    return m;
}

// The window that shows C and where C's client point P is on screen.
TWinControl* WindowOf(TControl* C) {
    // A windowed control is its own window; a graphic control is shown in its parent's window.
    if (auto* w = dynamic_cast<TWinControl*>(C)) return w;
    return C->GetParent();
}

QWidget* WidgetFor(TControl* C) {
    TWinControl* w = WindowOf(C);
    if (!w) throw EInvalidOperation("The control has no window");
    // The handle is created on demand, so the widget exists before any event is sent to it.
    w->HandleNeeded();
    return lumora_qt::WidgetOf(w);
}

// Sends a mouse event at a screen point to the widget real input would reach: the one holding the
// press, else the captured window, else Fallback.
void SendMouseAt(TPoint g, QWidget* Fallback, QEvent::Type type, Qt::MouseButton button, TShiftState shift,
                 ulong time) {
    QWidget* target = nullptr;
    // The target is chosen in order: the widget holding the press, then the captured window, then
    // Fallback.
    HWND capture = GetCapture();
    if (gPressed)
        target = gPressed;
    else if (capture)
        target = lumora_qt::WidgetOf(capture);
    if (!target) target = Fallback;
    if (!target) return;
    if (type == QEvent::MouseButtonPress) {
        gButtons |= button;
        // A press sets the grab; it ends only when every button is up again.
        gPressed = target;
    } else if (type == QEvent::MouseButtonRelease) {
        gButtons &= ~Qt::MouseButtons(button);
    }
    QPointF global(g.X, g.Y);
    // The local point comes from the global point and the target's origin: a global point (300,
    // 200) on a target at (250, 150) gives (50, 50).
    QPointF local = global - QPointF(target->mapToGlobal(QPoint(0, 0)));
    // A move names no button of its own but still reports the buttons held in its buttons state.
    QMouseEvent e(type, local, global, type == QEvent::MouseMove ? Qt::NoButton : button, gButtons, QtMods(shift));
    e.setTimestamp(time);
    QPointer<QWidget> guard = target;
    QApplication::sendEvent(target, &e);
    // The grab is dropped only after the last button is released.
    if (type == QEvent::MouseButtonRelease && gButtons == Qt::NoButton) gPressed = nullptr;
    // Events are processed after each mouse event, so posted work runs before the next input.
    uitest::ProcessEvents();
}

void SendMouse(TControl* C, QEvent::Type type, Integer X, Integer Y, Qt::MouseButton button, TShiftState shift,
               ulong time) {
    uitest::Start();
    TPoint g = C->ClientToScreen({X, Y});
    // While a press or a capture is held, no fallback is passed and WidgetFor is not called, so
    // the event goes to the holder even if the control has no window.
    SendMouseAt(g, gPressed || GetCapture() ? nullptr : WidgetFor(C), type, button, shift, time);
}

void SendKey(QWidget* target, QEvent::Type type, Word key, TShiftState shift, bool autoRepeat, const QString& text) {
    int qtKey = lumora_qt::QtKeyOf(key);
    Qt::KeyboardModifiers mods = QtMods(shift);
    // Keys from VK_NUMPAD0 to VK_DIVIDE also carry the keypad modifier.
    if (key >= VK_NUMPAD0 && key <= VK_DIVIDE) mods |= Qt::KeypadModifier;
    // Qt reports Shift+Tab as Backtab, and widgets look for that key.
    if (qtKey == Qt::Key_Tab && shift.Contains(ssShift)) qtKey = Qt::Key_Backtab;
    QKeyEvent e(type, qtKey, mods, text, autoRepeat);
    e.setTimestamp(Tick());
    QApplication::sendEvent(target, &e);
}

QString TextFor(Word key, TShiftState shift) {
    // With Alt the key still types its character (it becomes WM_SYSCHAR), as the window system
    // reports it; with Ctrl it types none.
    if (shift.Contains(ssCtrl)) return QString();
    bool sh = shift.Contains(ssShift);
    // 'A' with Shift gives "A"; without Shift it gives "a".
    if (key >= 'A' && key <= 'Z') return QString(QChar(sh ? key : key + 32));
    if (key >= '0' && key <= '9') {
        // The characters that shifted digits give, indexed by digit: '2' with Shift gives "@".
        static const char* shifted = ")!@#$%^&*(";
        return QString(QChar(sh ? shifted[key - '0'] : char(key)));
    }
    // Number pad digits type their digit whether or not Shift is held.
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return QString(QChar('0' + key - VK_NUMPAD0));
    switch (key) {
    case VK_SPACE: return " ";
    case VK_RETURN: return "\r";
    case VK_TAB: return "\t";
    case VK_BACK: return "\b";
    case VK_ESCAPE: return QString(QChar(27));
    case VK_OEM_PLUS: return sh ? "+" : "=";
    case VK_OEM_MINUS: return sh ? "_" : "-";
    case VK_OEM_COMMA: return sh ? "<" : ",";
    case VK_OEM_PERIOD: return sh ? ">" : ".";
    case VK_OEM_2: return sh ? "?" : "/";
    case VK_OEM_1: return sh ? ":" : ";";
    case VK_OEM_3: return sh ? "~" : "`";
    case VK_OEM_4: return sh ? "{" : "[";
    case VK_OEM_5: return sh ? "|" : "\\";
    case VK_OEM_6: return sh ? "}" : "]";
    case VK_OEM_7: return sh ? "\"" : "'";
    case VK_MULTIPLY: return "*";
    case VK_ADD: return "+";
    case VK_SUBTRACT: return "-";
    case VK_DECIMAL: return ".";
    case VK_DIVIDE: return "/";
    default: return QString();
    }
}

}  // namespace

namespace uitest {

void Start() {
    // An existing value is kept; otherwise Qt runs offscreen, so the tests need no display; it is
    // set before EnsureBackend.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    lumora_backend::EnsureBackend();
}

void ShowForm(TCustomForm* Form) {
    Start();
    Form->Show();
    ProcessEvents();
}

void MouseDown(TControl* C, Integer X, Integer Y, TMouseButton Button, TShiftState Shift) {
    // The press moves the clock on by the double-click time plus one, so it never falls within
    // double-click range of the click before it.
    SendMouse(C, QEvent::MouseButtonPress, X, Y, QtButton(Button), Shift, Tick(GetDoubleClickTime() + 1));
}

void MouseUp(TControl* C, Integer X, Integer Y, TMouseButton Button, TShiftState Shift) {
    SendMouse(C, QEvent::MouseButtonRelease, X, Y, QtButton(Button), Shift, Tick());
}

void MouseMove(TControl* C, Integer X, Integer Y, TShiftState Shift) {
    SendMouse(C, QEvent::MouseMove, X, Y, Qt::NoButton, Shift, Tick());
}

void Click(TControl* C, Integer X, Integer Y, TMouseButton Button, TShiftState Shift) {
    Start();
    // The release goes where the press went, even when the press freed the control.
    TPoint g = C->ClientToScreen({X, Y});
    QWidget* w = WidgetFor(C);
    // The press falls back to the control's widget; the release has no fallback and goes to the
    // widget holding the press or to the capture.
    SendMouseAt(g, w, QEvent::MouseButtonPress, QtButton(Button), Shift, Tick(GetDoubleClickTime() + 1));
    SendMouseAt(g, nullptr, QEvent::MouseButtonRelease, QtButton(Button), Shift, Tick());
}

void DoubleClick(TControl* C, Integer X, Integer Y, TMouseButton Button, TShiftState Shift) {
    Click(C, X, Y, Button, Shift);
    // The double-click event comes 10 ticks after the click, well within the double-click time,
    // followed by its own release: press, release, double-click, release.
    SendMouse(C, QEvent::MouseButtonDblClick, X, Y, QtButton(Button), Shift, Tick(10));
    SendMouse(C, QEvent::MouseButtonRelease, X, Y, QtButton(Button), Shift, Tick());
}

void Wheel(TControl* C, Integer Delta, Integer X, Integer Y, TShiftState Shift) {
    Start();
    TPoint g = C->ClientToScreen({X, Y});
    QWidget* target = WidgetFor(C);
    QPointF global(g.X, g.Y);
    QPointF local = global - QPointF(target->mapToGlobal(QPoint(0, 0)));
    // Delta is sent as a vertical angle delta; the pixel delta is empty, and the held buttons come
    // from gButtons.
    QWheelEvent e(local, global, QPoint(), QPoint(0, Delta), gButtons, QtMods(Shift), Qt::NoScrollPhase, false);
    e.setTimestamp(Tick());
    QApplication::sendEvent(target, &e);
    ProcessEvents();
}

void KeyDown(TWinControl* C, Word Key, TShiftState Shift, bool AutoRepeat) {
    Start();
    SendKey(WidgetFor(C), QEvent::KeyPress, Key, Shift, AutoRepeat, TextFor(Key, Shift));
    ProcessEvents();
}

void KeyUp(TWinControl* C, Word Key, TShiftState Shift) {
    Start();
    SendKey(WidgetFor(C), QEvent::KeyRelease, Key, Shift, false, TextFor(Key, Shift));
    ProcessEvents();
}

void PressKey(TWinControl* C, Word Key, TShiftState Shift) {
    KeyDown(C, Key, Shift);
    // The release is sent only if the control survived the press, for example a key that freed it.
    if (lumora_detail::IsLiveControl(C)) KeyUp(C, Key, Shift);
}

void PressKeyOnFocus(Word Key, TShiftState Shift) {
    // Throws when no window has the focus.
    HWND f = GetFocus();
    if (!f) throw EInvalidOperation("No window has the focus");
    PressKey(f, Key, Shift);
}

void SystemKey(TWinControl* C, Word Key, TSystemKey What) {
    Start();
    // The keys go to the top-level QWindow, not to the widget, so they pass through the window as
    // system keys do.
    QWindow* window = WidgetFor(C)->window()->windowHandle();
    if (!window) throw EInvalidOperation("The control's window is not shown");
    // One timestamp serves both events that a call sends.
    const ulong time = Tick(40);
    auto send = [&](QEvent::Type Type) {
        QKeyEvent e(Type, lumora_qt::QtKeyOf(Key), Qt::NoModifier, TextFor(Key, {}));
        e.setTimestamp(time);
        QApplication::sendEvent(window, &e);
    };
    // skRepeat sends a release followed by a press, skUp only a release, and any other value only
    // a press.
    if (What == skRepeat) send(QEvent::KeyRelease);
    send(What == skUp ? QEvent::KeyRelease : QEvent::KeyPress);
    ProcessEvents();
}

void TypeText(TWinControl* C, const std::string& Text) {
    for (char ch : Text) {
        Word key = 0;
        TShiftState shift;
        // Lower-case letters map to their upper-case key without Shift: 'a' (97) gives the key 65.
        if (ch >= 'a' && ch <= 'z') key = Word(ch - 32);
        else if (ch >= 'A' && ch <= 'Z') { key = Word(ch); shift = {ssShift}; }
        else if (ch >= '0' && ch <= '9') key = Word(ch);
        else if (ch == ' ') key = VK_SPACE;
        else if (ch == '\n' || ch == '\r') key = VK_RETURN;
        else if (ch == '\t') key = VK_TAB;
        else {
            // plain and shifted line up with keys: ';' is at position 5 of plain, so it gives
            // VK_OEM_1; ':' is at position 5 of shifted, so it gives VK_OEM_1 with Shift.
            static const std::string plain = "=-,./;`[\\]'", shifted = "+_<>?:~{|}\"", digitsShifted = ")!@#$%^&*(";
            static const Word keys[] = {VK_OEM_PLUS, VK_OEM_MINUS, VK_OEM_COMMA, VK_OEM_PERIOD, VK_OEM_2, VK_OEM_1,
                                        VK_OEM_3, VK_OEM_4, VK_OEM_5, VK_OEM_6, VK_OEM_7};
            if (auto p = plain.find(ch); p != std::string::npos) key = keys[p];
            else if (auto q = shifted.find(ch); q != std::string::npos) { key = keys[q]; shift = {ssShift};
            } else if (auto d = digitsShifted.find(ch); d != std::string::npos) {
                // '@' is at index 2, so it gives the key '2' with Shift.
                key = Word('0' + d);
                shift = {ssShift};
            }
        }
        // Characters with no key here, such as non-ASCII bytes, are skipped.
        if (!key) continue;
        PressKey(C, key, shift);
    }
}

void DropText(TControl* C, Integer X, Integer Y, const std::string& Text) {
    Start();
    QWidget* top = WidgetFor(C);
    TPoint g = C->ClientToScreen({X, Y});
    QPoint local = top->mapFromGlobal(QPoint(g.X, g.Y));
    // The drop goes to the deepest child under the point, or to the top widget when there is none.
    QWidget* target = top->childAt(local);
    if (!target) target = top;
    QPoint at = target->mapFromGlobal(QPoint(g.X, g.Y));
    // The data lives on the stack; the events use it only while sendEvent runs.
    QMimeData data;
    data.setText(QString::fromStdString(Text));
    QPointer<QWidget> guard = target;
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // Each later step is sent only if the target survived the step before it.
    if (guard) {
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
    }
    if (guard) {
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
    }
    ProcessEvents();
}

namespace {

// What another program's drag carries: each format's bytes exactly as it wrote them (a QMimeData
// of our own would rewrite a URI list through QUrl).
class TRawMimeData : public QMimeData {
public:
    void Put(const std::string& Type, const std::string& Bytes) {
        const QString type = QString::fromStdString(Type);
        const QByteArray bytes(Bytes.data(), qsizetype(Bytes.size()));
        // A format that is put again has its bytes replaced and keeps its place; new formats are
        // appended, so formats() lists them in the order they were first put.
        for (auto& [t, b] : FFormats)
            if (t == type) {
                b = bytes;
                return;
            }
        FFormats.push_back({type, bytes});
    }
    QStringList formats() const override {
        QStringList l;
        for (auto& [type, bytes] : FFormats) l << type;
        return l;
    }
    bool hasFormat(const QString& Type) const override { return formats().contains(Type); }

protected:
    // The bytes are returned as they were put, whatever QMetaType is asked for; an unknown format
    // gives an empty QVariant.
    QVariant retrieveData(const QString& Type, QMetaType) const override {
        for (auto& [type, bytes] : FFormats)
            if (type == Type) return bytes;
        return {};
    }

private:
    std::vector<std::pair<QString, QByteArray>> FFormats;
};

}  // namespace

// Kept across MoveTo calls: the widget the drag is over, the last point and modifiers, and the
// data and actions that every event carries.
struct TForeignDrag::TState {
    TRawMimeData Mime;
    Qt::DropActions Allowed;
    QPointer<QWidget> Over;
    QPoint At;
    Qt::KeyboardModifiers Mods;
};

namespace {

DWORD EffectOfAction(bool Accepted, Qt::DropAction A) {
    // A widget that did not accept the event gives DROPEFFECT_NONE, whatever action it set.
    if (!Accepted) return DROPEFFECT_NONE;
    switch (A) {
        case Qt::CopyAction: return DROPEFFECT_COPY;
        case Qt::MoveAction: return DROPEFFECT_MOVE;
        case Qt::LinkAction: return DROPEFFECT_LINK;
        default: return DROPEFFECT_NONE;
    }
}

}  // namespace

// The allowed effects map bit by bit; any other bits are ignored.
TForeignDrag::TForeignDrag(const TDragOffer& Offer) : F(new TState) {
    Start();
    for (auto& [type, bytes] : Offer.Formats) F->Mime.Put(type, bytes);
    if (Offer.Allowed & DROPEFFECT_COPY) F->Allowed |= Qt::CopyAction;
    if (Offer.Allowed & DROPEFFECT_MOVE) F->Allowed |= Qt::MoveAction;
    if (Offer.Allowed & DROPEFFECT_LINK) F->Allowed |= Qt::LinkAction;
}

TForeignDrag::~TForeignDrag() {
    // A drag destroyed while it is over a widget sends that widget a leave, as an abandoned drag
    // does.
    if (F->Over) Leave();
    delete F;
}

DWORD TForeignDrag::MoveTo(TControl* C, Integer X, Integer Y, TShiftState Shift) {
    QWidget* top = WidgetFor(C);
    const TPoint g = C->ClientToScreen({X, Y});
    QWidget* w = top->childAt(top->mapFromGlobal(QPoint(g.X, g.Y)));
    if (!w) w = top;
    // As the window system does: the innermost widget there that takes drops.
    while (w && !w->acceptDrops() && w != top->window()) w = w->parentWidget();
    // The climb stops at the top-level window; if even that takes no drops, there is no target.
    if (w && !w->acceptDrops()) w = nullptr;
    F->Mods = QtMods(Shift);
    // Moving onto another widget, or onto none, first sends a leave to the previous one.
    if (w != F->Over && F->Over) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(F->Over, &leave);
        F->Over = nullptr;
    }
    if (!w) {
        ProcessEvents();
        return DROPEFFECT_NONE;
    }
    F->At = w->mapFromGlobal(QPoint(g.X, g.Y));
    QPointer<QWidget> guard = w;
    // Enter is sent only when the target changes; a move is sent on every call, and whether it is
    // accepted gives the effect.
    if (w != F->Over) {
        F->Over = w;
        QDragEnterEvent enter(F->At, F->Allowed, &F->Mime, Qt::LeftButton, F->Mods);
        QApplication::sendEvent(w, &enter);
    }
    DWORD effect = DROPEFFECT_NONE;
    if (guard) {
        QDragMoveEvent move(F->At, F->Allowed, &F->Mime, Qt::LeftButton, F->Mods);
        // The event starts out ignored, so the effect comes only from an accept in the widget's
        // handler.
        move.ignore();
        QApplication::sendEvent(w, &move);
        effect = EffectOfAction(move.isAccepted(), move.dropAction());
    }
    ProcessEvents();
    return effect;
}

DWORD TForeignDrag::Drop(TShiftState Shift) {
    if (!F->Over) return DROPEFFECT_NONE;
    QPointer<QWidget> w = F->Over;
    // Over is cleared before sending, so the destructor sends no leave after a drop.
    F->Over = nullptr;
    // The drop uses the point of the last MoveTo; without a MoveTo onto a widget that takes drops,
    // Drop returns DROPEFFECT_NONE.
    QDropEvent drop(QPointF(F->At), F->Allowed, &F->Mime, Qt::NoButton, QtMods(Shift));
    drop.ignore();
    QApplication::sendEvent(w, &drop);
    ProcessEvents();
    return EffectOfAction(drop.isAccepted(), drop.dropAction());
}

void TForeignDrag::Render(const std::string& Type, const std::string& Bytes) {
    // Data put during the drag is seen by every later event, since all of them point to the same
    // Mime.
    F->Mime.Put(Type, Bytes);
}

void TForeignDrag::Leave() {
    if (F->Over) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(F->Over, &leave);
        F->Over = nullptr;
    }
    ProcessEvents();
}

TDragOffer FileDragOffer(const std::vector<std::string>& Files, DWORD Allowed) {
    TDragOffer offer;
    offer.Allowed = Allowed;
    offer.Set("text/uri-list", WriteUriList(Files));
    return offer;
}

DWORD DropFiles(TControl* C, Integer X, Integer Y, const std::vector<std::string>& Files, TShiftState Shift,
                DWORD Allowed) {
    TForeignDrag drag(FileDragOffer(Files, Allowed));
    // A refused move ends with a leave and DROPEFFECT_NONE; no drop is sent.
    if (drag.MoveTo(C, X, Y, Shift) == DROPEFFECT_NONE) {
        drag.Leave();
        return DROPEFFECT_NONE;
    }
    return drag.Drop(Shift);
}

void InputMethodCommit(TWinControl* C, const std::string& Text, Integer From, Integer Length) {
    Start();
    QWidget* target = WidgetFor(C);
    QInputMethodEvent e;
    // From and Length give the text to replace, relative to the cursor, as QInputMethodEvent
    // defines them.
    e.setCommitString(QString::fromStdString(Text), From, Length);
    QApplication::sendEvent(target, &e);
    ProcessEvents();
}

void InputMethodCompose(TWinControl* C, const std::string& Text) {
    Start();
    // Preedit text with no attributes: the text is composed but nothing is committed.
    QInputMethodEvent e(QString::fromStdString(Text), {});
    QApplication::sendEvent(WidgetFor(C), &e);
    ProcessEvents();
}

void ScrollBarAction(TWinControl* C, Integer Bar, Word Code) {
    Start();
    TWindowHandle* h = TWindowBackend::HandleOf(C);
    // Bars[1] is the vertical bar; any Bar other than SB_VERT selects Bars[0].
    QScrollBar* qb = h ? h->Bars[Bar == SB_VERT ? 1 : 0] : nullptr;
    if (!qb || !qb->isVisible()) throw EInvalidOperation("The window has no such scroll bar");
    QAbstractSlider::SliderAction a = QAbstractSlider::SliderNoAction;
    switch (Code) {
    case SB_LINEUP: a = QAbstractSlider::SliderSingleStepSub; break;
    case SB_LINEDOWN: a = QAbstractSlider::SliderSingleStepAdd; break;
    case SB_PAGEUP: a = QAbstractSlider::SliderPageStepSub; break;
    case SB_PAGEDOWN: a = QAbstractSlider::SliderPageStepAdd; break;
    case SB_TOP: a = QAbstractSlider::SliderToMinimum; break;
    case SB_BOTTOM: a = QAbstractSlider::SliderToMaximum; break;
    default: throw EInvalidOperation("Not a scroll bar click");
    }
    // triggerAction moves the value as a click on that part of the bar would.
    qb->triggerAction(a);
    // The button is let go: the scroll ends.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(qb->mapToGlobal(QPoint(1, 1))),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(qb, &release);
    ProcessEvents();
}

void ScrollBarDrag(TWinControl* C, Integer Bar, const std::vector<Integer>& Positions) {
    Start();
    TWindowHandle* h = TWindowBackend::HandleOf(C);
    QScrollBar* qb = h ? h->Bars[Bar == SB_VERT ? 1 : 0] : nullptr;
    if (!qb || !qb->isVisible()) throw EInvalidOperation("The window has no such scroll bar");
    QPointer<QScrollBar> guard = qb;
    // While the slider is down, each position counts as a drag position; setting it down again
    // ends the drag.
    qb->setSliderDown(true);
    for (Integer p : Positions) {
        // The drag stops if the bar is destroyed partway through.
        if (!guard) return;
        qb->setSliderPosition(p);
        ProcessEvents();
    }
    if (guard) qb->setSliderDown(false);
    ProcessEvents();
}

bool ScrollBarVisible(TWinControl* C, Integer Bar) {
    TWindowHandle* h = TWindowBackend::HandleOf(C);
    QScrollBar* qb = h ? h->Bars[Bar == SB_VERT ? 1 : 0] : nullptr;
    return qb && qb->isVisible();
}

void DeactivateProgram() {
    Start();
    // The other program's window takes the activation: ours lose it, and the capture ends.
    lumora_detail::DeactivateApplication();
    Application->ProcessMessages();
}

void SizeWindowAsUser(TWinControl* W, Integer Width, Integer Height) {
    Start();
    W->HandleNeeded();
    QWidget* widget = lumora_qt::WidgetOf(W);
    if (!widget || !widget->isWindow()) throw EInvalidOperation("The control is not a top-level window");
    // The window manager sizes the widget within its limits; the frame stays as it is.
    TRect inner, outer;
    TWindowBackend::WidgetScreenRect(W, inner);
    // The frame size is outer minus inner: asking for 820 x 640 with an 820 x 640 window and an
    // 800 x 600 widget gives the widget 800 x 600.
    GetWindowRect(W, outer);
    widget->resize(std::max(0, Width - (outer.Width() - inner.Width())),
                   std::max(0, Height - (outer.Height() - inner.Height())));
    Application->ProcessMessages();
}

std::vector<TShownOverlay> ShownOverlays() {
    std::vector<TShownOverlay> v;
    for (const TScreenOverlay* o : ShownScreenOverlays()) {
        TShownOverlay s{o->GetBounds(), {}};
        // Shape rectangles are relative to the overlay; adding Bounds' top left makes them screen
        // rectangles.
        for (TRect r : o->GetShape()) s.Shape.push_back({r.Left + s.Bounds.Left, r.Top + s.Bounds.Top,
                                                          r.Right + s.Bounds.Left, r.Bottom + s.Bounds.Top});
        v.push_back(s);
    }
    return v;
}

void ProcessEvents() {
    Start();
    Application->ProcessMessages();
}

void IdleTurns(int N) {
    Start();
    for (int i = 0; i < N; ++i) {
        Application->ProcessMessages();
        // Each turn processes the pending messages and then runs one idle turn.
        Application->IdleTurn(false);
    }
}

void Wait(int Milliseconds) {
    Start();
    QEventLoop loop;
    // A local loop runs timers and events for the whole wait, not only those already queued.
    QTimer::singleShot(Milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    Application->ProcessMessages();
}

void RunLater(int Milliseconds, std::function<void()> Action) {
    Start();
    // The timer is tied to the application object, so the action runs from its event loop after
    // the delay.
    QTimer::singleShot(Milliseconds, QApplication::instance(), std::move(Action));
}

bool WaitUntil(const std::function<bool()>& Condition, int TimeoutMilliseconds) {
    Start();
    QElapsedTimer clock;
    clock.start();
    while (!Condition()) {
        // Once the time is up, the condition is checked one last time, so a success at the last
        // moment still counts.
        if (clock.elapsed() > TimeoutMilliseconds) return Condition();
        QEventLoop loop;
        // The loop polls every 5 ms.
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
        Application->ProcessMessages();
    }
    return true;
}

TColor TCapture::Pixel(Integer X, Integer Y) const {
    if (X < 0 || Y < 0 || X >= Width || Y >= Height) return clNone;
    // Pixels are stored row by row, Width to a row.
    uint32_t p = Pixels[size_t(Y) * size_t(Width) + size_t(X)];
    // Red and blue swap places and alpha is dropped: 0xFF102030 gives the TColor 0x302010.
    return TColor(((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16));
}

bool TCapture::SavePng(const std::string& FileName) const {
    if (Width <= 0 || Height <= 0) return false;
    // Pixels hold ARGB32 values of 4 bytes each, the same layout as the image, and are copied row
    // by row through scanLine.
    QImage img(Width, Height, QImage::Format_ARGB32);
    for (Integer y = 0; y < Height; ++y)
        std::memcpy(img.scanLine(y), Pixels.data() + size_t(y) * size_t(Width), size_t(Width) * 4);
    return img.save(QString::fromStdString(FileName), "PNG");
}

namespace {

TCapture CaptureOf(const QImage& Image) {
    // Converting to ARGB32 gives every capture the same pixel layout, whatever the source's
    // format.
    const QImage img = Image.convertToFormat(QImage::Format_ARGB32);
    TCapture cap;
    cap.Width = img.width();
    cap.Height = img.height();
    cap.Pixels.resize(size_t(cap.Width) * size_t(cap.Height));
    for (Integer y = 0; y < cap.Height; ++y)
        std::memcpy(cap.Pixels.data() + size_t(y) * size_t(cap.Width), img.constScanLine(y), size_t(cap.Width) * 4);
    return cap;
}

}  // namespace

TCursor ShownCursor(TControl* C, Integer X, Integer Y) {
    // The order is: a drag's cursor, then a cursor set for the whole screen, then the cursor of
    // the window with the capture, then that of the window under the point.
    if (TDragManager::Active()) return TDragManager::CurrentCursor();
    if (Screen->GetCursor() != crDefault) return Screen->GetCursor();
    TWinControl* w = GetCapture();
    if (!w || !lumora_detail::IsLiveControl(w)) w = lumora_detail::WindowAtScreenPoint(C->ClientToScreen(TPoint{X, Y}));
    TWindowHandle* h = w ? TWindowBackend::HandleOf(w) : nullptr;
    return h ? h->Cursor : crDefault;
}

TCapture Capture(TControl* C) {
    Start();
    ProcessEvents();
    TWinControl* w = WindowOf(C);
    if (!w) throw EInvalidOperation("The control has no window");
    w->HandleNeeded();
    QImage img;
    QWidget* widget = lumora_qt::WidgetOf(w);
    if (widget) {
        // Update runs before the grab, so pending paints are in the image.
        w->Update();
        img = widget->grab().toImage();
    }
    TRect part;
    if (dynamic_cast<TWinControl*>(C)) {
        // The whole window, or for a top-level window its widget (the window manager draws
        // the caption and the frame).
        part = {0, 0, img.width(), img.height()};
    } else {
        // A graphic control is cut from its window's grab at its offset: a control at screen (120,
        // 80) in a widget at (100, 50) gives the part (20, 30) of the control's size.
        TPoint o = C->ClientToScreen({0, 0});
        QPoint wo = widget->mapToGlobal(QPoint(0, 0));
        part = {o.X - wo.x(), o.Y - wo.y(), o.X - wo.x() + C->GetWidth(), o.Y - wo.y() + C->GetHeight()};
    }
    return CaptureOf(img.copy(QRect(part.Left, part.Top, part.Width(), part.Height())));
}

namespace {

// A window the window manager frames: its frame in the button face and a caption strip over the
// widget, as a plain window manager draws them.
void PaintSystemFrame(QPainter& P, TWinControl* W, const QRect& Outer, const QRect& Inner) {
    P.fillRect(Outer, lumora_qt::ToQColor(clBtnFace));
    // With less than 4 pixels above the client area, only the frame colour is drawn, with no
    // caption.
    if (Inner.top() - Outer.top() < 4) return;
    const bool active = lumora_detail::ActiveTopLevel() == W;
    // The caption starts 2 pixels inside the frame and stops before the client: with the frame top
    // at 0 and the client top at 24, it covers rows 2 to 22.
    QRect caption(Outer.left() + 2, Outer.top() + 2, Outer.width() - 4, Inner.top() - Outer.top() - 3);
    P.fillRect(caption, lumora_qt::ToQColor(active ? clActiveCaption : clInactiveCaption));
    P.setPen(lumora_qt::ToQColor(active ? clCaptionText : clInactiveCaptionText));
    P.drawText(caption.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               QString::fromStdString(W->GetText()));
}

}  // namespace

TCapture CaptureScreen() {
    Start();
    ProcessEvents();
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen, the desktop is taken to be 800 x 600.
    const QRect desk = screen ? screen->virtualGeometry() : QRect(0, 0, 800, 600);
    QImage img(desk.size(), QImage::Format_ARGB32);
    img.fill(lumora_qt::ToQColor(clBackground));
    QPainter painter(&img);
    // The translation lets windows be drawn at their screen coordinates, even when the desktop's
    // origin is not at (0, 0).
    painter.translate(-desk.topLeft());
    // Back to front, each window right under the windows it owns.
    std::vector<TWinControl*> backToFront;
    // TopLevelOrder is walked from its end, and only live, visible windows are kept.
    for (auto it = lumora_qt::TopLevelOrder().rbegin(); it != lumora_qt::TopLevelOrder().rend(); ++it)
        if (lumora_detail::IsLiveControl(*it) && TWindowBackend::IsWindowVisible(*it)) backToFront.push_back(*it);
    std::vector<TWinControl*> order;
    // For each owner, its owned windows follow in back-to-front order, each followed at once by
    // the windows it owns; so when A owns B, B is drawn after A and over it.
    std::function<void(TWinControl*)> stack = [&](TWinControl* Owner) {
        for (TWinControl* w : backToFront)
            if (TWindowBackend::Owner(w) == Owner && std::find(order.begin(), order.end(), w) == order.end()) {
                order.push_back(w);
                stack(w);
            }
    };
    stack(nullptr);
    // Owners that are not shown: their windows as they come.
    for (TWinControl* w : backToFront)
        if (std::find(order.begin(), order.end(), w) == order.end()) order.push_back(w);
    // The ordinary windows, then those that stay on top.
    for (int pass = 0; pass < 2; ++pass)
        for (TWinControl* w : order) {
            // Pass 0 draws ordinary windows and pass 1 draws topmost ones, so topmost windows
            // cover the others whatever their order.
            const bool topmost = (GetWindowLong(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
            if ((pass == 1) != topmost) continue;
            TRect inner, outer;
            // Windows without a widget rectangle are skipped.
            if (!TWindowBackend::WidgetScreenRect(w, inner)) continue;
            GetWindowRect(w, outer);
            w->Update();
            const QRect in(inner.Left, inner.Top, inner.Width(), inner.Height());
            const QRect out(outer.Left, outer.Top, outer.Width(), outer.Height());
            // The frame is drawn only when the outer rectangle differs from the inner one and
            // contains it.
            if (out != in && out.contains(in)) PaintSystemFrame(painter, w, out, in);
            painter.drawImage(in.topLeft(), lumora_qt::WidgetOf(w)->grab().toImage());
        }
    // The overlays above everything, only their shapes showing.
    for (const TScreenOverlay* o : ShownScreenOverlays()) {
        TRect b = o->GetBounds();
        QRegion shape;
        for (TRect r : o->GetShape()) shape += QRect(b.Left + r.Left, b.Top + r.Top, r.Width(), r.Height());
        // Clipping to the shape lets only the overlay's shaped parts show.
        painter.setClipRegion(shape);
        painter.drawImage(QPoint(b.Left, b.Top), lumora_qt::OverlayPicture(o));
        painter.setClipping(false);
    }
    painter.end();
    return CaptureOf(img);
}

uint64_t NativeWindowId(TWinControl* W) {
    Start();
    W->HandleNeeded();
    QWidget* widget = lumora_qt::WidgetOf(W);
    // Returns 0 when the control has no widget.
    return widget ? uint64_t(widget->winId()) : 0;
}

uint64_t NativeTopLevelId(TControl* C) {
    Start();
    TWinControl* w = dynamic_cast<TWinControl*>(C);
    if (!w) w = C->GetParent();
    if (!w) return 0;
    w->HandleNeeded();
    QWidget* widget = lumora_qt::WidgetOf(w);
    return widget ? uint64_t(widget->window()->winId()) : 0;
}

TCapture CaptureOpenDialog() {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog) throw EInvalidOperation("No dialog is open");
    // Throws when no modal widget is open.
    return CaptureOf(dialog->grab().toImage());
}

void WhenDialogOpens(std::function<void()> Action) {
    Start();
    // Parented to qApp, the timer outlives this call; it checks every 5 ms for a modal widget,
    // then stops and deletes itself.
    auto* poll = new QTimer(qApp);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, Action] {
        if (!QApplication::activeModalWidget()) return;
        // The timer stops before the action runs, so the action is not run again, even if it
        // blocks in a dialog's loop.
        poll->stop();
        poll->deleteLater();
        try {
            Action();
        } catch (...) {
            // Exceptions go to Application's handler instead of leaving through Qt's event loop.
            Application->HandleException(Application);
        }
    });
    poll->start();
}

void AcceptFileDialog(const std::string& Name) {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) throw EInvalidOperation("No file dialog is open");
    // The name is typed into the file name field, found by its object name; if there is no such
    // field, the dialog is accepted as it stands.
    if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) edit->setText(QString::fromStdString(Name));
    // Direct connection: accept runs now, before ProcessEvents.
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    ProcessEvents();
}

void ChooseFileType(const std::string& Shown) {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) throw EInvalidOperation("No file dialog is open");
    auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
    const int index = types ? types->findText(QString::fromStdString(Shown)) : -1;
    if (index < 0) throw EInvalidOperation("The file dialog offers no type " + Shown);
    // What a choice in the list's drop-down does.
    types->setCurrentIndex(index);
    // setCurrentIndex emits no activated signals, so both are emitted here as a user's choice
    // would emit them.
    emit types->activated(index);
    emit types->textActivated(types->itemText(index));
    ProcessEvents();
}

std::vector<std::string> FileDialogNames() {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) throw EInvalidOperation("No file dialog is open");
    auto* list = dialog->findChild<QListView*>("listView");
    if (!list || !list->model()) throw EInvalidOperation("The file dialog shows no list of files");
    std::vector<std::string> names;
    const QModelIndex folder = list->rootIndex();
    // Only the rows of the folder shown are listed, not the whole model.
    for (int row = 0; row < list->model()->rowCount(folder); ++row)
        names.push_back(list->model()->index(row, 0, folder).data().toString().toStdString());
    return names;
}

void CancelDialog() {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) throw EInvalidOperation("No dialog is open");
    // reject closes the dialog with the rejected result and ends its loop.
    dialog->reject();
}

TCapture CaptureOpenMenu() {
    // Only a popup that is a QMenu counts as an open menu.
    QWidget* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) throw EInvalidOperation("No menu is open");
    return CaptureOf(menu->grab().toImage());
}

bool SavePng(TControl* C, const std::string& FileName) { return Capture(C).SavePng(FileName); }

TCapture ClipboardImage() {
    Start();
    const QMimeData* d = QGuiApplication::clipboard()->mimeData();
    // Without an image on the clipboard, a default TCapture is returned.
    if (!d || !d->hasImage()) return {};
    return CaptureOf(qvariant_cast<QImage>(d->imageData()));
}

void SetClipboardImageFromOtherProgram(const TCapture& Image) {
    Start();
    QImage img(Image.Width, Image.Height, QImage::Format_ARGB32);
    for (Integer y = 0; y < Image.Height; ++y)
        std::memcpy(img.scanLine(y), Image.Pixels.data() + size_t(y) * size_t(Image.Width), size_t(Image.Width) * 4);
    // The clipboard takes ownership of the data it is given.
    auto* data = new QMimeData;
    data->setImageData(img);
    QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace uitest
