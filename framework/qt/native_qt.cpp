// Controls made of native Qt widgets: their input takes the framework's path first and reaches
// the widget when the default window procedure is reached.

#include <QEvent>
#include <QFocusEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QWheelEvent>

#include "framework/forms.h"
#include "framework/window_backend.h"
#include "framework/qt/backend_qt.h"
#include "framework/qt/window_qt.h"

namespace {

// Maps each widget given to InstallInputRouter to its control; the entry is removed when the
// widget is destroyed, and lookups still check that the control is live.
QHash<QWidget*, TWinControl*>& NativeControls() {
    static QHash<QWidget*, TWinControl*> h;
    return h;
}

// Event filter shared by a native widget and every child widget it has at install time; it sends
// that input to the framework's routing for one control.
class InputRouter : public QObject {
public:
    InputRouter(TWinControl* Control, QObject* Parent) : QObject(Parent), FControl(Control) {}

protected:
    // Returning true keeps the event from the widget. Mouse, wheel and key events follow the Route
    // functions' answers; focus and enter/leave are reported but still reach the widget. If the
    // control is dead or has no handle, every event passes through.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!lumora_detail::IsLiveControl(FControl) || !TWindowBackend::HandleOf(FControl)) return false;
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            return lumora_qt::RouteMouseEvent(FControl, static_cast<QMouseEvent*>(e), qobject_cast<QWidget*>(o));
        case QEvent::Wheel:
            return lumora_qt::RouteWheelEvent(FControl, static_cast<QWheelEvent*>(e));
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return lumora_qt::RouteKeyEvent(FControl, static_cast<QKeyEvent*>(e));
        case QEvent::FocusIn:
            lumora_qt::RouteFocusIn(FControl, static_cast<QFocusEvent*>(e)->reason());
            return false;
        case QEvent::Enter:
            lumora_qt::RouteEnterLeave(FControl, true);
            return false;
        case QEvent::Leave:
            lumora_qt::RouteEnterLeave(FControl, false);
            return false;
        case QEvent::Close:
            // Closing a top-level widget is ignored and becomes a WM_SYSCOMMAND with SC_CLOSE, so
            // the control decides whether it closes.
            if (static_cast<QWidget*>(o)->isWindow()) {
                e->ignore();
                TWinControl* c = FControl;
                Application->Guard(c, [&] { c->Perform(WM_SYSCOMMAND, SC_CLOSE); });
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    TWinControl* FControl;
};

// Walks only the children present now; widgets added later get no filter.
void Install(TWinControl* Control, QWidget* w, QObject* router) {
    w->installEventFilter(router);
    for (QObject* child : w->children())
        if (auto* cw = qobject_cast<QWidget*>(child)) Install(Control, cw, router);
}

}  // namespace

void lumora_qt::InstallInputRouter(TWinControl* Control, QWidget* Widget) {
    NativeControls().insert(Widget, Control);
    QObject::connect(Widget, &QObject::destroyed, [Widget] { NativeControls().remove(Widget); });
    // The router is parented to the widget, so it is deleted along with it.
    Install(Control, Widget, new InputRouter(Control, Widget));
}

TWinControl* lumora_qt::NativeControlOf(QWidget* Widget) {
    auto it = NativeControls().find(Widget);
    if (it == NativeControls().end()) return nullptr;
    return lumora_detail::IsLiveControl(it.value()) ? it.value() : nullptr;
}

// Only cut, copy, paste and undo are forwarded, as slot names through Qt's meta-object system. The
// result is false for a null widget, for any other message, or when the widget has no such method.
bool lumora_qt::NativeDefaultProc(TWinControl* Control, QWidget* Widget, TMessage& Message) {
    if (!Widget) return false;
    const char* method = nullptr;
    switch (Message.Msg) {
    case WM_CUT: method = "cut"; break;
    case WM_COPY: method = "copy"; break;
    case WM_PASTE: method = "paste"; break;
    case WM_UNDO: method = "undo"; break;
    default: return false;
    }
    return QMetaObject::invokeMethod(Widget, method);
}
