// Windows on Qt widgets: creating and placing the widget of a windowed control, and turning Qt's
// input, paint and window events into the framework's messages.

#include "framework/qt/window_qt.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <memory>
#include <cstdlib>

#include "framework/dialog_service.h"
#include "framework/drag.h"
#include "framework/forms.h"
#include "framework/loop_timing.h"
#include "framework/message_loop.h"
#include "framework/ole.h"
#include "framework/qt/backend_qt.h"
#include "framework/qt/gdi_backend.h"
#include "framework/qt/menus_qt.h"
#include "framework/qt/surface_qt.h"
#include "framework/system_metrics.h"
#include "framework/window_backend.h"
#include "framework/window_hooks.h"

using lumora_detail::IsLiveControl;
using lumora_detail::TopLevelOf;
using B = TWindowBackend;

namespace {

std::vector<TWinControl*> gTopLevels;  // front first
TControl* gMouseControl = nullptr;      // the control under the mouse (enter/leave)
TWinControl* gMouseWindow = nullptr;    // the window under the mouse (cursor)

// The native widget being fed an input event, and whether the default window procedure let
// the widget have it.
struct RoutedEvent {
    TWinControl* Control = nullptr;
    Cardinal Msg = 0;
    bool PassToWidget = false;
};
RoutedEvent* gRouted = nullptr;
// The part of a native widget that a mouse event being routed was given to.
QPointer<QWidget> gMouseReceiver;

struct LastPress {
    Qt::MouseButton Button = Qt::NoButton;
    TWinControl* Window = nullptr;
    ulong Time = 0;
    QPoint Pos;
    bool Valid = false;
};
LastPress gLastPress;

// The key event last handed on to a native widget. When the widget leaves it (an edit box's Up),
// the toolkit offers the same event to the widget's parents, where it is no new key.
struct PassedKey {
    const QKeyEvent* Event = nullptr;
    QEvent::Type Type = QEvent::None;
    ulong Time = 0;
    int Key = 0;
    bool Is(const QKeyEvent* E) const {
        return E == Event && E->type() == Type && E->timestamp() == Time && E->key() == Key;
    }
};
PassedKey gPassedKey;

void Raise(TWinControl* c) {
    auto it = std::find(gTopLevels.begin(), gTopLevels.end(), c);
    if (it != gTopLevels.end()) gTopLevels.erase(it);
    gTopLevels.insert(gTopLevels.begin(), c);
}

// Where the program puts a top-level window's client area, on the screen.
QRect TopLevelPlace(TWinControl* Control) {
    const TRect sys = B::SystemFrame(Control);
    return QRect(Control->GetLeft() + sys.Left, Control->GetTop() + sys.Top,
                 std::max(0, Control->GetWidth() - sys.Left - sys.Right),
                 std::max(0, Control->GetHeight() - sys.Top - sys.Bottom));
}

// A frameless window being shown (TWindowHandle::HoldPlace) that the window manager put off where
// the program has it by a frame of its own (it placed the frame where the window was asked to be,
// as i3 does when it maps one) is asked once more for the program's place, now that it is mapped,
// and the later showings ask less that shift at once. True while it is on its way back, so that
// the place it is off at is not taken for the user's. Any other first place (the program's, or
// one the manager chose) ends the holding.
bool HeldInPlace(TWinControl* Control, TWindowHandle* Handle, QPoint At) {
    constexpr int kLargestFrame = 64;
    const QPoint shift = At - Handle->Asked;
    const bool frame = shift.x() >= 0 && shift.y() >= 0 && shift.x() <= kLargestFrame && shift.y() <= kLargestFrame;
    Handle->HoldPlace = false;
    if (At == Handle->Asked + Handle->MapShift || !frame) return false;
    Handle->MapShift = shift;
    B::SyncGeometry(Control);
    return true;
}

void Forget(TWinControl* c) {
    gTopLevels.erase(std::remove(gTopLevels.begin(), gTopLevels.end(), c), gTopLevels.end());
    if (gMouseWindow == c) gMouseWindow = nullptr;
    if (gMouseControl == c) gMouseControl = nullptr;
    if (gLastPress.Window == c) gLastPress = LastPress{};
}

// Runs an event handler of the window system; nothing raised leaves it.
template <class F>
void Guarded(TObject* Sender, F&& f) {
    try {
        f();
    } catch (...) {
        Application->HandleException(Sender);
    }
}

// Where the client area starts inside the widget.
TPoint ClientOffset(TWinControl* c) {
    TRect m = c->GetNonClientMargins();
    TRect sys = B::SystemFrame(c);
    return {m.Left - sys.Left, m.Top - sys.Top};
}

WPARAM MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    WPARAM k = 0;
    if (buttons & Qt::LeftButton) k |= MK_LBUTTON;
    if (buttons & Qt::RightButton) k |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) k |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier) k |= MK_SHIFT;
    if (mods & Qt::ControlModifier) k |= MK_CONTROL;
    return k;
}

void NoteModifiers(Qt::KeyboardModifiers mods) {
    lumora_detail::SetKeyDown(VK_SHIFT, (mods & Qt::ShiftModifier) != 0);
    lumora_detail::SetKeyDown(VK_CONTROL, (mods & Qt::ControlModifier) != 0);
    lumora_detail::SetKeyDown(VK_MENU, (mods & Qt::AltModifier) != 0);
}

void NoteButtons(Qt::MouseButtons buttons) {
    lumora_detail::SetKeyDown(VK_LBUTTON, (buttons & Qt::LeftButton) != 0);
    lumora_detail::SetKeyDown(VK_RBUTTON, (buttons & Qt::RightButton) != 0);
    lumora_detail::SetKeyDown(VK_MBUTTON, (buttons & Qt::MiddleButton) != 0);
}

void ApplyCursorTo(TWinControl* Window, TCursor Cursor) {
    TWindowHandle* h = B::HandleOf(Window);
    if (!h || !h->Widget) return;
    if (h->Cursor == Cursor && h->Widget->testAttribute(Qt::WA_SetCursor)) return;
    h->Cursor = Cursor;
    h->Widget->setCursor(lumora_qt::CursorFor(Cursor));
}

// Runs an input message through the application. Handled: a handler took it; PassToWidget: the
// default window procedure let a native widget have it.
struct RouteResult {
    bool Handled = false;
    bool PassToWidget = false;
};

RouteResult DispatchRouted(TMsg& m) {
    RoutedEvent routed{m.hwnd, m.message, false};
    struct Restore {
        RoutedEvent* Outer;
        ~Restore() { gRouted = Outer; }
    } restore{gRouted};
    gRouted = &routed;
    TLoopWorkScope timing(lwInput, m.hwnd, m.message);
    bool handled = Application->DispatchInputMessage(m);
    return {handled, routed.PassToWidget};
}

// Mouse enter and leave between controls (graphic ones included).
void TrackMouseControl(TControl* Now) {
    if (Now == gMouseControl) return;
    TControl* old = gMouseControl;
    gMouseControl = Now;
    if (old && IsLiveControl(old)) Guarded(old, [&] { old->Perform(CM_MOUSELEAVE); });
    if (Now && IsLiveControl(Now) && gMouseControl == Now) Guarded(Now, [&] { Now->Perform(CM_MOUSEENTER); });
}

}  // namespace

// ---- Access ----------------------------------------------------------------------------------

TWindowHandle* TWindowBackend::HandleOf(TWinControl* Control) { return Control ? Control->FHandle : nullptr; }
void TWindowBackend::SetHandle(TWinControl* Control, TWindowHandle* Handle) { Control->FHandle = Handle; }
TWindowScrollBar& TWindowBackend::ScrollState(TWinControl* Control, int Bar) { return Control->FScrollBars[Bar == SB_VERT ? 1 : 0]; }
TRect TWindowBackend::SystemFrame(TWinControl* Control) { return Control->SystemFrame(); }
TRect TWindowBackend::StandardMargins(TWinControl* Control) { return Control->StandardMargins(); }
bool TWindowBackend::FrameworkPainted(TWinControl* Control) { return Control->FrameworkPainted(); }
TPaintSurface* TWindowBackend::Surface(TWinControl* Control) { return Control->Surface(); }

void TWindowBackend::WindowMovedByUser(TWinControl* Control, const TRect& Rect) {
    TRect sys = Control->SystemFrame();
    Integer l = Rect.Left - sys.Left, t = Rect.Top - sys.Top;
    Integer w = Rect.Width() + sys.Left + sys.Right, h = Rect.Height() + sys.Top + sys.Bottom;
    // A size the user gives keeps to the window's limits.
    if (w != Control->GetWidth() || h != Control->GetHeight()) {
        TMinMaxInfo limits = lumora_detail::WindowSizeLimits(Control);
        w = std::max(std::min(w, limits.ptMaxTrackSize.X), limits.ptMinTrackSize.X);
        h = std::max(std::min(h, limits.ptMaxTrackSize.Y), limits.ptMinTrackSize.Y);
    }
    if (l == Control->GetLeft() && t == Control->GetTop() && w == Control->GetWidth() && h == Control->GetHeight()) return;
    Control->FBackendMoving = true;
    try {
        Control->SetBounds(l, t, w, h);
    } catch (...) {
        Control->FBackendMoving = false;
        throw;
    }
    Control->FBackendMoving = false;
}

void TWindowBackend::WindowStateChangedByUser(TWinControl* Control, int State) {
    auto* form = dynamic_cast<TCustomForm*>(Control);
    if (!form) return;
    if (form->FWindowState == TWindowState(State)) return;
    // (The window system reports the new state before the new size.)
    if (form->FWindowState == wsNormal) form->FNormalBounds = form->GetBoundsRect();
    form->FWindowState = TWindowState(State);
    TRect cr = form->GetClientRect();
    WPARAM kind = State == wsMinimized ? SIZE_MINIMIZED : State == wsMaximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
    form->Perform(WM_SIZE, kind, MAKELPARAM(Word(cr.Right), Word(cr.Bottom)));
    lumora_detail::TopLevelPosChanged(form, SWP_FRAMECHANGED);
    if (State == wsMinimized && Application->OnMinimize && Application->GetMainForm() == form) Application->OnMinimize(Application);
}

// ---- The widget ------------------------------------------------------------------------------

LumoraWindow::LumoraWindow(TWinControl* Control, QWidget* Parent, Qt::WindowFlags Flags)
    : QWidget(Parent, Flags), FControl(Control) {
    setAttribute(Qt::WA_NoMousePropagation);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
}

LumoraWindow::~LumoraWindow() = default;

bool LumoraWindow::event(QEvent* e) {
    TWinControl* c = FControl;
    if (!c || !IsLiveControl(c)) return QWidget::event(e);
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        lumora_qt::RouteMouseEvent(c, static_cast<QMouseEvent*>(e));
        e->accept();
        return true;
    case QEvent::Wheel:
        lumora_qt::RouteWheelEvent(c, static_cast<QWheelEvent*>(e));
        e->accept();
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        lumora_qt::RouteKeyEvent(c, static_cast<QKeyEvent*>(e));
        e->accept();
        return true;
    case QEvent::ShortcutOverride:
        e->accept();
        return true;
    case QEvent::Enter:
        lumora_qt::RouteEnterLeave(c, true);
        return true;
    case QEvent::Leave:
        lumora_qt::RouteEnterLeave(c, false);
        return true;
    case QEvent::FocusIn:
        lumora_qt::RouteFocusIn(c, static_cast<QFocusEvent*>(e)->reason());
        return true;
    case QEvent::FocusOut:
        return true;
    case QEvent::WindowActivate:
        if (isWindow()) Guarded(c, [&] { lumora_qt::WindowSystemActivated(c); });
        return true;
    case QEvent::WindowDeactivate:
        return true;
    case QEvent::Close:
        e->ignore();
        if (isWindow()) Guarded(c, [&] { c->Perform(WM_SYSCOMMAND, SC_CLOSE); });
        return true;
    case QEvent::Resize:
    case QEvent::Move: {
        TWindowHandle* h = B::HandleOf(c);
        if (isWindow() && h && h->HoldPlace && !h->Syncing && isVisible() && e->type() == QEvent::Move &&
            HeldInPlace(c, h, geometry().topLeft()))
            return QWidget::event(e);
        if (isWindow() && h && !h->Syncing && isVisible() && !(windowState() & Qt::WindowFullScreen)) {
            QRect g = geometry();
            Guarded(c, [&] { B::WindowMovedByUser(c, {g.x(), g.y(), g.x() + g.width(), g.y() + g.height()}); });
        }
        // The menu bar spans the window at any size the window system gave it.
        if (e->type() == QEvent::Resize && isWindow() && IsLiveControl(c) && c == FControl)
            if (auto* form = dynamic_cast<TCustomForm*>(c)) lumora_qt::PlaceMenuBar(form, this);
        return QWidget::event(e);
    }
    case QEvent::WindowStateChange:
        if (isWindow()) {
            int state = (windowState() & Qt::WindowMinimized) ? wsMinimized : (windowState() & Qt::WindowMaximized) ? wsMaximized : wsNormal;
            Guarded(c, [&] { B::WindowStateChangedByUser(c, state); });
        }
        return QWidget::event(e);
    case QEvent::ContextMenu:
        e->accept();
        return true;
    default:
        return QWidget::event(e);
    }
}

void LumoraWindow::paintEvent(QPaintEvent* e) {
    TWinControl* c = FControl;
    if (!c || !IsLiveControl(c)) return;
    TLoopWorkScope timing(lwPaint, c);
    TPaintSurface* s = B::Surface(c);
    s->Showing = true;
    Guarded(c, [&] {
        if (lumora_backend::SurfaceFrameInvalid(s)) c->Perform(WM_NCPAINT, 1);
        if (IsLiveControl(c) && lumora_backend::SurfaceHasInvalid(s)) c->Perform(WM_PAINT);
    });
    if (!IsLiveControl(c) || c != FControl) return;
    s = B::Surface(c);
    s->Showing = false;
    QPainter p(this);
    lumora_qt::PaintSurfaceOn(s, p, e->rect());
}

// ---- Window handles --------------------------------------------------------------------------

namespace {

// The kind of top-level window the window manager is told of. A dialog is one only while another
// window owns it: the toolkit marks a dialog transient, one without an owner for the whole
// program, and xfwm4 then stacks the program's other windows that stay on top over it each time
// it is raised (the keyboard would be in a window they hide).
//
// A popup list (a drop-down, a completion list, a grid's popup bar: a window that pops up without a
// caption of its own, never activates and saves what is under it, as it goes at the next click
// elsewhere) is not the window manager's at all: a tiling manager would give it a tile, or float
// it behind the dialog it drops from, and a stacking one place it by its own rules. It stands
// where the program puts it, above the window it belongs to, as the toolkit's own menus do (an
// override-redirect window). Every other owned window with a caption is a dialog, transient for
// its owner.
bool IsPopupList(const TCreateParams& Params) {
    return (Params.Style & WS_POPUP) && (Params.ExStyle & WS_EX_NOACTIVATE) &&
           (Params.WindowClass.style & CS_SAVEBITS) && (Params.Style & WS_CAPTION) != WS_CAPTION &&
           !(Params.Style & WS_THICKFRAME);
}

Qt::WindowFlags TopLevelType(DWORD Style, DWORD ExStyle, bool Owned, bool PopupList) {
    const bool decorated = (Style & (WS_CAPTION | WS_THICKFRAME | WS_DLGFRAME)) != 0;
    const bool popup = (Style & WS_POPUP) && !decorated;
    if (PopupList) return Qt::Tool | Qt::BypassWindowManagerHint;
    if (popup || (ExStyle & WS_EX_TOOLWINDOW)) return Qt::Tool;
    if (Owned) return Qt::Dialog;
    return Qt::Window;
}

// What TopLevelType decides, for a window whose owner changes.
constexpr Qt::WindowFlags kTopLevelTypeFlags = Qt::WindowType_Mask | Qt::BypassWindowManagerHint;

Qt::WindowFlags FlagsFor(const TCreateParams& p, bool topLevel, bool owned) {
    if (!topLevel) return Qt::Widget;
    Qt::WindowFlags f = TopLevelType(p.Style, p.ExStyle, owned, IsPopupList(p));
    bool decorated = (p.Style & (WS_CAPTION | WS_THICKFRAME | WS_DLGFRAME)) != 0;
    if (!decorated || (f & Qt::BypassWindowManagerHint))
        f |= Qt::FramelessWindowHint;
    else {
        f |= Qt::CustomizeWindowHint;
        if ((p.Style & WS_CAPTION) == WS_CAPTION) f |= Qt::WindowTitleHint;
        if (p.Style & WS_SYSMENU) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (p.Style & WS_MINIMIZEBOX) f |= Qt::WindowMinimizeButtonHint;
        if (p.Style & WS_MAXIMIZEBOX) f |= Qt::WindowMaximizeButtonHint;
        if (p.ExStyle & WS_EX_CONTEXTHELP) f |= Qt::WindowContextHelpButtonHint;
    }
    if (p.ExStyle & WS_EX_TOPMOST) f |= Qt::WindowStaysOnTopHint;
    if (p.ExStyle & WS_EX_NOACTIVATE) f |= Qt::WindowDoesNotAcceptFocus;
    return f;
}

QWidget* ParentWidgetFor(TWinControl* Control, const TCreateParams& p, bool topLevel) {
    HWND parent = p.WndParent;
    if (!parent) return nullptr;
    if (!topLevel) {
        // A child lives inside its parent window.
        parent->HandleNeeded();
    } else if (!parent->HandleAllocated()) {
        return nullptr;
    }
    TWindowHandle* h = B::HandleOf(parent);
    if (!h) return nullptr;
    // A top-level window's "parent" is its owner: its top-level widget keeps it above.
    return topLevel ? h->Widget->window() : h->Widget.data();
}

void SetupHandle(TWinControl* Control, QWidget* w, const TCreateParams& p, bool native) {
    auto* h = new TWindowHandle;
    h->Widget = w;
    h->Native = native;
    h->TopLevel = w->isWindow();
    h->PopupList = h->TopLevel && IsPopupList(p);
    B::SetHandle(Control, h);
    if (h->TopLevel) {
        if (p.ExStyle & WS_EX_NOACTIVATE) w->setAttribute(Qt::WA_ShowWithoutActivating);
        w->setWindowTitle(QString::fromStdString(p.Caption));
        gTopLevels.push_back(Control);
    }
    if (!native) w->setAttribute(Qt::WA_DeleteOnClose, false);
    // A drop target's registration outlives the window (RecreateWnd).
    if (DropTargetOf(Control)) lumora_detail::AcceptDropsOn(Control, true);
}

}  // namespace

void TWindowBackend::CreateWindow(TWinControl* Control, const TCreateParams& Params) {
    lumora_backend::EnsureBackend();
    bool topLevel = !(Params.Style & WS_CHILD);
    QWidget* parent = ParentWidgetFor(Control, Params, topLevel);
    auto* w = new LumoraWindow(Control, parent, FlagsFor(Params, topLevel, parent != nullptr));
    SetupHandle(Control, w, Params, false);
}

void TWindowBackend::DestroyWindow(TWinControl* Control) {
    TWindowHandle* h = HandleOf(Control);
    if (!h) return;
    // The windows it owns (popups) go first, as on Windows.
    if (h->Widget) {
        std::vector<TWinControl*> owned;
        for (TWinControl* t : gTopLevels)
            if (t != Control && IsLiveControl(t)) {
                TWindowHandle* th = HandleOf(t);
                if (th && th->Widget && th->Widget->parentWidget() && th->Widget->parentWidget()->window() == h->Widget->window() &&
                    h->TopLevel)
                    owned.push_back(t);
            }
        for (TWinControl* t : owned)
            if (IsLiveControl(t)) t->DestroyHandle();
    }
    Forget(Control);
    if (GetCapture() == Control) TWindowBackend::CaptureMouse(nullptr);
    QWidget* w = h->Widget;
    if (w) {
        if (auto* lw = dynamic_cast<LumoraWindow*>(w)) lw->Detach();
        // Child windows go with their own controls; keep Qt from deleting them twice.
        for (QObject* child : w->children())
            if (auto* cw = qobject_cast<QWidget*>(child))
                if (lumora_qt::ControlOf(cw) && lumora_qt::ControlOf(cw) != Control && cw->parentWidget() == w) cw->setParent(nullptr);
        w->hide();
        lumora_qt::DisposeWidget(w);
    }
    delete h;
    Control->FHandle = nullptr;
}

void lumora_qt::AdoptNativeWidget(TWinControl* Control, QWidget* Widget, const TCreateParams& Params) {
    lumora_backend::EnsureBackend();
    bool topLevel = !(Params.Style & WS_CHILD);
    QWidget* parent = ParentWidgetFor(Control, Params, topLevel);
    Widget->setParent(parent, FlagsFor(Params, topLevel, parent != nullptr));
    SetupHandle(Control, Widget, Params, true);
    lumora_qt::InstallInputRouter(Control, Widget);
}

// ---- Placing ---------------------------------------------------------------------------------

void TWindowBackend::SyncGeometry(TWinControl* Control) {
    TWindowHandle* h = HandleOf(Control);
    if (!h || !h->Widget) return;
    QWidget* w = h->Widget;
    h->Syncing = true;
    TRect sys = Control->SystemFrame();
    QRect r;
    if (h->Embedded) {
        // Placed by its host's layout.
    } else if (h->TopLevel) {
        r = TopLevelPlace(Control);
        // A frameless window being shown is asked for its place less the shift the window
        // manager gave it at an earlier showing, so that it comes where the program has it.
        if (h->HoldPlace) {
            r.translate(-h->MapShift);
            h->Asked = r.topLeft();
        }
        DWORD style = DWORD(GetWindowLong(Control, GWL_STYLE));
        bool sizeable = (style & WS_THICKFRAME) != 0;
        if (!sizeable && (style & WS_CAPTION)) {
            w->setFixedSize(r.size());
        } else {
            // The window manager keeps the window's limits while the user sizes it; the size the
            // program gives stays even outside them.
            TSizeConstraints* c = Control->GetConstraints();
            TMinMaxInfo limits = lumora_detail::WindowSizeLimits(Control);
            Integer minW = std::max(c->GetMinWidth(), limits.ptMinTrackSize.X);
            Integer minH = std::max(c->GetMinHeight(), limits.ptMinTrackSize.Y);
            Integer maxW = limits.ptMaxTrackSize.X, maxH = limits.ptMaxTrackSize.Y;
            if (c->GetMaxWidth() > 0) maxW = std::min(maxW, c->GetMaxWidth());
            if (c->GetMaxHeight() > 0) maxH = std::min(maxH, c->GetMaxHeight());
            minW = std::min(minW, Control->GetWidth());
            minH = std::min(minH, Control->GetHeight());
            maxW = std::max(maxW, Control->GetWidth());
            maxH = std::max(maxH, Control->GetHeight());
            auto client = [](Integer v, Integer frame) { return std::clamp(v - frame, 0, QWIDGETSIZE_MAX); };
            w->setMinimumSize(client(minW, sys.Left + sys.Right), client(minH, sys.Top + sys.Bottom));
            w->setMaximumSize(client(maxW, sys.Left + sys.Right), client(maxH, sys.Top + sys.Bottom));
        }
        // A window whose client area covers a whole screen is shown full screen (a form full
        // screen has no menu bar: framework/full_screen.h).
        bool full = false;
        for (QScreen* s : QGuiApplication::screens())
            if (s->geometry() == r) full = true;
        if (full && w->isVisible()) {
            if (!(w->windowState() & Qt::WindowFullScreen)) {
                // There, whatever the window manager does with the state: one without it leaves the
                // window where it is put.
                w->setGeometry(r);
                w->showFullScreen();
            }
        } else {
            if ((w->windowState() & Qt::WindowFullScreen) && w->isVisible()) w->showNormal();
            // A maximized window the program moves or sizes is maximized no more: the window
            // manager is told, and the form follows (Qt would drop the state without a word).
            if ((w->windowState() & Qt::WindowMaximized) && w->isVisible() && w->geometry() != r)
                w->setWindowState(w->windowState() & ~Qt::WindowMaximized);
            w->setGeometry(r);
        }
    } else {
        TPoint off{0, 0};
        if (TWinControl* p = Control->GetParent()) off = ClientOffset(p);
        r = QRect(off.X + Control->GetLeft(), off.Y + Control->GetTop(), Control->GetWidth(), Control->GetHeight());
        w->setGeometry(r);
    }
    h->Syncing = false;
    if (h->TopLevel)
        if (auto* form = dynamic_cast<TCustomForm*>(Control)) lumora_qt::PlaceMenuBar(form, w);
    // The children sit inside this window's client area, which may have moved.
    for (int i = 0; i < Control->GetControlCount(); ++i)
        if (auto* child = dynamic_cast<TWinControl*>(Control->GetControl(i)))
            if (TWindowHandle* ch = HandleOf(child); ch && !ch->TopLevel) {
                TPoint off = ClientOffset(Control);
                QRect cr(off.X + child->GetLeft(), off.Y + child->GetTop(), child->GetWidth(), child->GetHeight());
                if (ch->Widget && ch->Widget->geometry() != cr) {
                    ch->Syncing = true;
                    ch->Widget->setGeometry(cr);
                    ch->Syncing = false;
                }
            }
    SyncScrollBars(Control);
}

void TWindowBackend::SyncScrollBars(TWinControl* Control) {
    TWindowHandle* h = HandleOf(Control);
    if (!h || !h->Widget || h->Native) return;
    QWidget* w = h->Widget;
    // The bars lie along the client area's right and bottom edges, inside whatever frame the
    // window's non-client calculation leaves around them.
    const TRect sys = Control->SystemFrame();
    const TRect m = Control->GetNonClientMargins();
    const Integer cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    const Integer left = m.Left - sys.Left, top = m.Top - sys.Top;
    const Integer right = std::max(left, w->width() - (m.Right - sys.Right));
    const Integer bottom = std::max(top, w->height() - (m.Bottom - sys.Bottom));
    for (int bar = 0; bar < 2; ++bar) {
        const TWindowScrollBar& sb = Control->FScrollBars[bar];
        QScrollBar*& qb = h->Bars[bar];
        if (!sb.Shown) {
            if (qb) qb->hide();
            continue;
        }
        if (!qb) qb = lumora_qt::NewWindowScrollBar(Control, w, bar == 1 ? SB_VERT : SB_HORZ);
        const QRect g = bar == 1 ? QRect(right, top, cx, bottom - top) : QRect(left, bottom, right - left, cy);
        qb->setGeometry(g);
        lumora_qt::UpdateScrollBarWidget(qb, sb);
        qb->show();
    }
}

namespace {

// The shown windows a top-level window owns stay above it, in their order, as on Windows: the
// X server without a window manager stacks only what it is told.
void RaiseOwnedWindows(TWinControl* Owner) {
    TWindowHandle* oh = B::HandleOf(Owner);
    if (!oh || !oh->Widget || !oh->TopLevel) return;
    std::vector<TWinControl*> owned;
    for (TWinControl* t : gTopLevels) {
        if (t == Owner || !IsLiveControl(t)) continue;
        TWindowHandle* th = B::HandleOf(t);
        if (th && th->TopLevel && th->Widget && th->Widget->isVisible() && th->Widget->parentWidget() &&
            th->Widget->parentWidget()->window() == oh->Widget)
            owned.push_back(t);
    }
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
        if (!lumora_qt::Offscreen()) B::HandleOf(*it)->Widget->raise();
        Raise(*it);
    }
}

// The owner of a dialog shown without one (a form with a caption that has a dialog frame or stays
// on top: the tip of the day, a first start's questions): the modal form it comes from, else the
// main window once it has one, so that the dialog is transient for it. Not another modeless
// window that happens to be active (the tip of the day): it would take the dialog with it as it
// closes. Nullptr for other windows.
TWinControl* OwnerForDialog(TWinControl* Control) {
    auto* form = dynamic_cast<TCustomForm*>(Control);
    TCustomForm* main = Application->GetMainForm();
    if (!form || form == main || form->GetParent()) return nullptr;
    const DWORD style = DWORD(GetWindowLong(Control, GWL_STYLE)), exStyle = DWORD(GetWindowLong(Control, GWL_EXSTYLE));
    if ((style & WS_CAPTION) != WS_CAPTION || !(exStyle & (WS_EX_DLGMODALFRAME | WS_EX_TOPMOST))) return nullptr;
    auto usable = [Control](TWinControl* W) {
        return W && W != Control && IsLiveControl(W) && W->HandleAllocated() &&
               !W->GetComponentState().Contains(csDestroying);
    };
    if (TCustomForm* modal = lumora_detail::ModalForm(); usable(modal)) return modal;
    return usable(main) ? main : nullptr;
}

}  // namespace

void TWindowBackend::ShowWindow(TWinControl* Control, bool Show, bool Activate) {
    TWindowHandle* h = HandleOf(Control);
    if (!h || !h->Widget) return;
    QWidget* w = h->Widget;
    if (Show) {
        if (h->TopLevel) {
            if (!w->parentWidget())
                if (TWinControl* owner = OwnerForDialog(Control)) SetOwner(Control, owner);
            w->setAttribute(Qt::WA_ShowWithoutActivating, !Activate || lumora_detail::NeverActivates(Control));
            h->ShownWithoutActivation = !Activate;
            h->HoldPlace = !w->isVisible() && !lumora_qt::Offscreen() && (w->windowFlags() & Qt::FramelessWindowHint) &&
                           !(w->windowFlags() & Qt::BypassWindowManagerHint);
            if (h->HoldPlace) SyncGeometry(Control);
            Raise(Control);
            if (Activate) ++h->ExpectedActivations;
            auto* form = dynamic_cast<TCustomForm*>(Control);
            // A form a modal loop shows is modal for the window system too: the window manager
            // then keeps the keyboard with it, not with a window it blocks that the user clicks.
            if (form) w->setWindowModality(IsModalForm(form) ? Qt::ApplicationModal : Qt::NonModal);
            if (form && form->GetWindowState() == wsMinimized)
                w->showMinimized();
            else if (form && form->GetWindowState() == wsMaximized)
                w->showMaximized();
            else
                w->show();
            SyncGeometry(Control);
            // No window manager stacks a popup list: it goes above what is there.
            if ((w->windowFlags() & Qt::BypassWindowManagerHint) && !lumora_qt::Offscreen()) w->raise();
            RaiseOwnedWindows(Control);
            if (Activate) w->activateWindow();
        } else {
            w->show();
        }
    } else {
        h->HoldPlace = false;
        w->hide();
        if (gMouseWindow && (gMouseWindow == Control || Control->ContainsControl(gMouseWindow))) {
            gMouseWindow = nullptr;
            TrackMouseControl(nullptr);
        }
    }
}

bool TWindowBackend::IsWindowVisible(TWinControl* Control) {
    TWindowHandle* h = HandleOf(Control);
    return h && h->Widget && h->Widget->isVisible();
}

bool TWindowBackend::IsWindowOnScreen(TWinControl* Control) {
    TWindowHandle* h = HandleOf(Control);
    if (!h || !h->Widget || !h->Widget->isVisible()) return false;
    // (The test platform shows a window at once.)
    if (lumora_qt::Offscreen()) return true;
    QWindow* window = h->Widget->window()->windowHandle();
    return window && window->isExposed();
}

void TWindowBackend::SetEnabled(TWinControl* Control, bool Enabled) {
    TWindowHandle* h = HandleOf(Control);
    if (h && h->Widget) h->Widget->setEnabled(Enabled);
}

void TWindowBackend::SetText(TWinControl* Control, const std::string& Text) {
    TWindowHandle* h = HandleOf(Control);
    if (h && h->Widget && h->TopLevel) h->Widget->setWindowTitle(QString::fromStdString(Text));
}

void TWindowBackend::SetZOrder(TWinControl* Control, bool TopMost) {
    TWindowHandle* h = HandleOf(Control);
    if (!h || !h->Widget) return;
    bool platformWindow = h->TopLevel && lumora_qt::Offscreen();  // no stacking there
    if (TopMost) {
        if (!platformWindow) h->Widget->raise();
        if (h->TopLevel) {
            Raise(Control);
            RaiseOwnedWindows(Control);
        }
    } else {
        if (!platformWindow) h->Widget->lower();
        if (h->TopLevel) {
            Forget(Control);
            gTopLevels.push_back(Control);
        }
    }
}

void TWindowBackend::SetTopMost(TWinControl* Control, bool TopMost) {
    TWindowHandle* h = HandleOf(Control);
    if (!h || !h->Widget || !h->TopLevel) return;
    QWidget* w = h->Widget;
    Qt::WindowFlags flags = w->windowFlags();
    if (((flags & Qt::WindowStaysOnTopHint) != 0) != TopMost) {
        flags.setFlag(Qt::WindowStaysOnTopHint, TopMost);
        if (w->isVisible()) {
            // Changed on the shown window, which stays shown and keeps or leaves the activation
            // as it is (setWindowFlags would hide it and show it again, activated).
            w->overrideWindowFlags(flags);
            if (QWindow* window = w->windowHandle()) window->setFlags(flags);
        } else {
            w->setWindowFlags(flags);
        }
    }
    if (TopMost) Raise(Control);
}

TWinControl* TWindowBackend::Owner(TWinControl* Control) {
    TWindowHandle* h = HandleOf(Control);
    if (!h || !h->Widget || !h->TopLevel || !h->Widget->parentWidget()) return nullptr;
    return lumora_qt::ControlOf(h->Widget->parentWidget()->window());
}

void TWindowBackend::SetOwner(TWinControl* Control, TWinControl* Owner) {
    TWindowHandle* h = HandleOf(Control);
    if (!h || !h->Widget || !h->TopLevel) return;
    TWindowHandle* oh = Owner ? HandleOf(Owner) : nullptr;
    QWidget* owner = oh && oh->Widget ? oh->Widget->window() : nullptr;
    QWidget* w = h->Widget;
    // While a window system dialog runs modally (a file dialog, whose pane may open a form), it
    // blocks every window it does not own: a window given an owner then belongs to that dialog,
    // above it and taking the user's input, as it would to the active dialog on Windows.
    QWidget* modal = Owner ? QApplication::activeModalWidget() : nullptr;
    if (modal && modal != owner && modal != w->window() && !lumora_qt::ControlOf(modal)) owner = modal;
    if (w->parentWidget() == owner) return;
    // Qt hides a widget given a new parent: show it again the way it was shown.
    const bool visible = w->isVisible();
    DWORD style = 0, exStyle = 0;
    Control->StyleOf(style, exStyle);
    w->setParent(
        owner, (w->windowFlags() & ~kTopLevelTypeFlags) | TopLevelType(style, exStyle, owner != nullptr, h->PopupList));
    SyncGeometry(Control);
    if (visible) {
        const bool quiet = w->testAttribute(Qt::WA_ShowWithoutActivating);
        w->setAttribute(Qt::WA_ShowWithoutActivating, true);
        w->show();
        w->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
    }
    Raise(Control);
}

void TWindowBackend::SetIcon(TWinControl* Control, HICON Icon) {
    TWindowHandle* h = HandleOf(Control);
    if (!h || !h->Widget || !h->TopLevel) return;
    if (!Icon) {
        h->Widget->setWindowIcon(QIcon());
        return;
    }
    h->Widget->setWindowIcon(QIcon(QPixmap::fromImage(Icon->image)));
}

void TWindowBackend::InvalidateWindow(TWinControl* Control, const TRect* WindowRect) {
    TWindowHandle* h = HandleOf(Control);
    if (!h || !h->Widget || h->Native) return;
    if (WindowRect)
        h->Widget->update(ToQRect(*WindowRect));
    else
        h->Widget->update();
}

void TWindowBackend::UpdateWindow(TWinControl* Control) {
    TWindowHandle* h = HandleOf(Control);
    if (!h || !h->Widget || !h->Widget->isVisible()) return;
    if (h->Native) {
        h->Widget->repaint();
        return;
    }
    // The client area now, with whatever else of the window is marked (the toolkit paints every
    // marked part of the window with it): a frame or a scroll bar not marked is not painted again.
    const TRect sys = Control->SystemFrame();
    const TRect m = Control->GetNonClientMargins();
    const QRect client = ToQRect(Control->GetClientRect()).translated(m.Left - sys.Left, m.Top - sys.Top);
    if (client.isEmpty())
        h->Widget->repaint();
    else
        h->Widget->repaint(client);
}

void TWindowBackend::FocusWindow(TWinControl* Control) {
    TWindowHandle* h = HandleOf(Control);
    if (h && h->Widget && h->Widget->focusPolicy() == Qt::NoFocus) h->Widget->setFocusPolicy(Qt::NoFocus);
    if (h && h->Widget && QApplication::focusWidget() != h->Widget) h->Widget->setFocus(Qt::OtherFocusReason);
}

void TWindowBackend::CaptureMouse(TWinControl* Control) {
    // The framework routes captured input itself; the window system only keeps the mouse for
    // the application while a button is up.
    static QPointer<QWidget> grabbed;
    if (grabbed) {
        grabbed->releaseMouse();
        grabbed = nullptr;
    }
    TWindowHandle* h = HandleOf(Control);
    if (h && h->Widget && h->Widget->isVisible() && QGuiApplication::platformName() != "offscreen") {
        // A native widget's part that got the press (a scroll area's viewport, which alone acts on
        // clicks) keeps the mouse, not the widget around it.
        QWidget* w = h->Widget;
        if (gMouseReceiver && w->isAncestorOf(gMouseReceiver) && gMouseReceiver->isVisible()) w = gMouseReceiver;
        w->grabMouse();
        grabbed = w;
    }
}

void TWindowBackend::ShowCursor(TWinControl* Control, TCursor Cursor) { ApplyCursorTo(Control, Cursor); }

namespace {

// The timer that follows the window system's choice once its reports have stopped for a moment
// (FollowWindowSystemLater), null until first needed, and the time since it was last started.
QTimer* gFollowTimer = nullptr;
QElapsedTimer gFollowStarted;

void StartFollowTimer() {
    gFollowTimer->start();
    gFollowStarted.start();
}

}  // namespace

void TWindowBackend::ActivateWindow(TWinControl* Control) {
    TWindowHandle* h = HandleOf(Control);
    if (!h || !h->Widget || !h->TopLevel) return;
    Raise(Control);
    h->ShownWithoutActivation = false;
    if (!h->Widget->isVisible()) return;
    if (QApplication::activeWindow() == h->Widget) {
        // The toolkit's active window may lag behind a request for another one that the window
        // system has not answered yet (a window closed at once by the click that activated it):
        // the window system is asked again, which brings no activation event.
        h->Widget->activateWindow();
        return;
    }
    ++h->ExpectedActivations;
    // A window system still answering earlier requests gets its moment from this one on: what it
    // reports active before it has answered this one is not its choice yet (the program may have
    // taken a click long after the press, on a loaded machine).
    if (gFollowTimer && gFollowTimer->isActive()) StartFollowTimer();
    if (!lumora_qt::Offscreen()) h->Widget->raise();
    RaiseOwnedWindows(Control);
    h->Widget->activateWindow();
}

namespace {

// The window system's answer holds: it is taken, never asked for again.
void TakeActivation(TWinControl* Control) {
    TWindowHandle* h = B::HandleOf(Control);
    if (!h || !h->Widget || lumora_detail::NeverActivates(Control) || !h->Widget->isVisible()) return;
    // A window a modal form blocks is not made active: the form is, as a click on it would.
    if (lumora_detail::GiveActivationToModalForm(Control)) return;
    h->ExpectedActivations = 0;
    lumora_detail::TakeReportedActivation(Control);
}

// A window manager may decline a request (to keep the focus where the user was): once its
// reports and the program's requests have stopped for a moment, the window it made active is the
// active one.
void FollowWindowSystemLater() {
    QTimer*& timer = gFollowTimer;
    if (!timer) {
        timer = new QTimer(qApp);
        timer->setSingleShot(true);
        timer->setInterval(400);
        QObject::connect(timer, &QTimer::timeout, [] {
            // Late, the loop was held up: the window system's reports of the moment may still be
            // waiting behind the timer, so it looks again once they have been taken.
            if (gFollowStarted.elapsed() > gFollowTimer->interval() + 100) {
                StartFollowTimer();
                return;
            }
            QWidget* window = QApplication::activeWindow();
            TWinControl* c = window ? lumora_qt::ControlOf(window) : nullptr;
            if (!c || !IsLiveControl(c) || c == lumora_detail::ActiveTopLevel()) return;
            TWindowHandle* h = B::HandleOf(c);
            if (h && h->TopLevel && h->Widget == window) Guarded(c, [&] { TakeActivation(c); });
        });
    }
    StartFollowTimer();
}

}  // namespace

void lumora_qt::WindowSystemActivated(TWinControl* Control) {
    TWindowHandle* h = B::HandleOf(Control);
    if (!h || !h->Widget) return;
    TWinControl* active = lumora_detail::ActiveTopLevel();
    if (Control == active) {
        if (h->ExpectedActivations > 0) --h->ExpectedActivations;
        return;
    }
    if (h->ExpectedActivations > 0) {
        --h->ExpectedActivations;
        // The answer to an earlier request, while the answer to the program's later request for
        // the active window is still to come.
        TWindowHandle* ah = active ? B::HandleOf(active) : nullptr;
        if (ah && ah->ExpectedActivations > 0) {
            // (The test platform answers every request.)
            if (!lumora_qt::Offscreen()) FollowWindowSystemLater();
            return;
        }
    } else if (h->ShownWithoutActivation) {
        return;  // not asked for
    }
    TakeActivation(Control);
}

void TWindowBackend::SetAcceptsFocus(TWinControl* Control, bool Accepts) {
    TWindowHandle* h = HandleOf(Control);
    if (!h || !h->Widget || !h->TopLevel) return;
    QWidget* w = h->Widget;
    Qt::WindowFlags flags = w->windowFlags();
    flags.setFlag(Qt::WindowDoesNotAcceptFocus, !Accepts);
    if (flags == w->windowFlags()) return;
    // Changed on the shown window: setWindowFlags would make the window again, hidden.
    w->overrideWindowFlags(flags);
    if (QWindow* window = w->windowHandle()) window->setFlags(flags);
}

void TWindowBackend::SetWindowState(TWinControl* Control, int State) {
    TWindowHandle* h = HandleOf(Control);
    if (!h || !h->Widget || !h->TopLevel) return;
    QWidget* w = h->Widget;
    Qt::WindowStates s = w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (State == 1) s |= Qt::WindowMinimized;
    if (State == 2) s |= Qt::WindowMaximized;
    w->setWindowState(s);
}

void TWindowBackend::SetFullScreen(TWinControl* Control, bool FullScreen) {
    TWindowHandle* h = HandleOf(Control);
    if (!h || !h->Widget || !h->TopLevel) return;
    QWidget* w = h->Widget;
    if (FullScreen == bool(w->windowState() & Qt::WindowFullScreen)) return;
    if (FullScreen) {
        SyncGeometry(Control);
        return;
    }
    w->setWindowState(w->windowState() & ~Qt::WindowFullScreen);
}

bool TWindowBackend::DefaultWindowProc(TWinControl* Control, TMessage& Message) {
    TWindowHandle* h = HandleOf(Control);
    if (!h || !h->Native) return false;
    if (gRouted && gRouted->Control == Control && gRouted->Msg == Message.Msg) {
        gRouted->PassToWidget = true;
        return true;
    }
    return lumora_qt::NativeDefaultProc(Control, h->Widget, Message);
}

void TWindowBackend::ScrollWindow(TWinControl* Control, Integer DX, Integer DY, const TRect& Scroll, const TRect& Clip) {
    TWindowHandle* h = HandleOf(Control);
    if (!h || !h->Widget) return;
    if (h->Native) {
        h->Widget->scroll(DX, DY, ToQRect(Scroll));
        return;
    }
    TPoint off = ClientOffset(Control);
    QRect r = ToQRect(Scroll).translated(off.X, off.Y);
    h->Widget->update(r);
}

bool TWindowBackend::WidgetScreenRect(TWinControl* Control, TRect& R) {
    TWindowHandle* h = HandleOf(Control);
    if (!h || !h->Widget) return false;
    QRect g(h->Widget->mapToGlobal(QPoint(0, 0)), h->Widget->size());
    R = {g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
    return true;
}

// ---- Finding windows -------------------------------------------------------------------------

QWidget* lumora_qt::WidgetOf(TWinControl* Control) {
    TWindowHandle* h = B::HandleOf(Control);
    return h ? h->Widget.data() : nullptr;
}

QWidget* lumora_qt::DialogParent() {
    TWinControl* from = lumora_detail::DialogOwner();
    return from ? WidgetOf(from) : nullptr;
}

TWinControl* lumora_qt::ControlOf(QWidget* Widget) {
    for (QWidget* w = Widget; w; w = w->parentWidget()) {
        if (auto* lw = dynamic_cast<LumoraWindow*>(w)) return lw->Control();
        if (TWinControl* c = lumora_qt::NativeControlOf(w)) return c;
        if (w->isWindow()) break;
    }
    return nullptr;
}

const std::vector<TWinControl*>& lumora_qt::TopLevelOrder() { return gTopLevels; }

TWinControl* lumora_detail::WindowAtScreenPoint(TPoint Pos) {
    auto inside = [&](TWinControl* c) {
        TRect r;
        GetWindowRect(c, r);
        return PtInRect(&r, Pos);
    };
    TWinControl* top = nullptr;
    // Stay-on-top windows first, then the others, each front first.
    for (int pass = 0; pass < 2 && !top; ++pass)
        for (TWinControl* c : gTopLevels) {
            if (!IsLiveControl(c) || !B::IsWindowVisible(c)) continue;
            bool topmost = (GetWindowLong(c, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
            if ((pass == 0) != topmost) continue;
            if (inside(c)) {
                top = c;
                break;
            }
        }
    if (!top) return nullptr;
    TWinControl* w = top;
    for (;;) {
        TControl* c = w->ControlAtPos(w->ScreenToClient(Pos), true, true);
        auto* wc = dynamic_cast<TWinControl*>(c);
        if (!wc || !wc->HandleAllocated() || !B::IsWindowVisible(wc)) break;
        w = wc;
    }
    return w;
}

TCursor lumora_detail::SetCurrentCursor(TCursor Cursor) {
    static TCursor current = 0;
    TCursor old = current;
    current = Cursor;
    if (gMouseWindow && IsLiveControl(gMouseWindow)) ApplyCursorTo(gMouseWindow, Cursor);
    return old;
}

// ---- Mouse input -----------------------------------------------------------------------------

namespace {

// Presses that closed a popup menu, delivered once the menu's loop has returned (as the window
// system replays them): the window they reached, the event and the message they stand for.
struct DeferredPress {
    QPointer<QWidget> Widget;
    TWinControl* Window;
    std::unique_ptr<QMouseEvent> Event;
    TMsg Msg;
};
std::deque<DeferredPress> gDeferredPresses;

void DeliverDeferredPress() {
    if (gDeferredPresses.empty()) return;
    DeferredPress d = std::move(gDeferredPresses.front());
    gDeferredPresses.pop_front();
    if (d.Widget && IsLiveControl(d.Window)) lumora_qt::RouteMouseEvent(d.Window, d.Event.get());
}

// A press reaching a window while a menu of ours is open closes the menus and comes again later.
bool DeferPressUnderMenu(TWinControl* Window, QMouseEvent* Event) {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return false;
    for (int guard = 0; guard < 16 && QApplication::activePopupWidget(); ++guard) QApplication::activePopupWidget()->close();
    QPoint gp = Event->globalPosition().toPoint();
    TPoint client = Window->ScreenToClient({gp.x(), gp.y()});
    Qt::MouseButton b = Event->button();
    UINT base = b == Qt::RightButton ? WM_RBUTTONDOWN : b == Qt::MiddleButton ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
    UINT msg = Event->type() == QEvent::MouseButtonDblClick ? base + 2 : base;
    DeferredPress d{lumora_qt::WidgetOf(Window), Window,
                    std::unique_ptr<QMouseEvent>(static_cast<QMouseEvent*>(Event->clone())),
                    TMsg{Window, msg, 0, PointToLParam(client), DWORD(Event->timestamp()), {gp.x(), gp.y()}}};
    gDeferredPresses.push_back(std::move(d));
    if (!lumora_qt::PopupMenuRunning()) lumora_backend::PostToLoop(DeliverDeferredPress);
    return true;
}

}  // namespace

void lumora_qt::ReleaseDeferredPresses() {
    for (size_t i = 0; i < gDeferredPresses.size(); ++i) lumora_backend::PostToLoop(DeliverDeferredPress);
}

void PurgeMouseButtonMessages(const std::function<bool(const TMsg&)>& Keep) {
    for (auto it = gDeferredPresses.begin(); it != gDeferredPresses.end();)
        it = Keep(it->Msg) ? std::next(it) : gDeferredPresses.erase(it);
}

bool lumora_qt::RouteMouseEvent(TWinControl* Window, QMouseEvent* Event, QWidget* Receiver) {
    struct Restore {
        QPointer<QWidget> Outer;
        ~Restore() { gMouseReceiver = Outer; }
    } restore{gMouseReceiver};
    gMouseReceiver = Receiver;
    if ((Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::MouseButtonDblClick) &&
        DeferPressUnderMenu(Window, Event))
        return true;
    QPoint gp = Event->globalPosition().toPoint();
    TPoint global{gp.x(), gp.y()};
    DWORD time = DWORD(Event->timestamp());
    lumora_detail::SetMessageTimeAndPos(time, global);
    NoteModifiers(Event->modifiers());
    NoteButtons(Event->buttons());
    QEvent::Type type = Event->type();
    bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    bool release = type == QEvent::MouseButtonRelease;
    bool taken = true;
    Guarded(Window, [&] {
        if (press && lumora_detail::AnyPopupOpen()) lumora_detail::ReportOutsideClick(global, Window);
        if (!IsLiveControl(Window)) return;
        if (!lumora_detail::AcceptsInput(Window)) {
            if (press) {
                MessageBeep(0);
                // The form that blocks the window clicked stands for it: it gets the activation.
                lumora_detail::GiveActivationToModalForm(TopLevelOf(Window));
            }
            return;
        }
        // A drag in progress gets the mouse first.
        if (type == QEvent::MouseMove && TDragManager::MouseMove(global)) return;
        if (release && Event->button() == Qt::LeftButton && TDragManager::MouseUp(mbLeft, global)) return;
        if (TDragManager::Active()) return;

        HWND capture = GetCapture();
        TWinControl* target = capture && IsLiveControl(capture) ? capture : Window;
        TPoint client = target->ScreenToClient(global);
        if (!capture) {
            TRect cr = target->GetClientRect();
            bool inClient = client.X >= 0 && client.Y >= 0 && client.X < cr.Right && client.Y < cr.Bottom;
            // Outside the client area the window says what is there: a part it calls client
            // gets ordinary mouse messages, the others the non-client left-button messages.
            LRESULT hit = inClient ? HTCLIENT : target->Perform(WM_NCHITTEST, 0, PointToLParam(global));
            if (!IsLiveControl(target)) return;
            if (hit != HTCLIENT) {
                if (type == QEvent::MouseMove) {
                    TrackMouseControl(target);
                    gMouseWindow = target;
                    target->Perform(WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                                    MAKELPARAM(Word(int16_t(hit)), Word(WM_MOUSEMOVE)));
                    if (!IsLiveControl(target)) return;
                }
                bool left = Event->button() == Qt::LeftButton;
                Cardinal nc = type == QEvent::MouseMove ? WM_NCMOUSEMOVE
                              : !left                   ? 0
                              : release                 ? WM_NCLBUTTONUP
                              : type == QEvent::MouseButtonDblClick ? WM_NCLBUTTONDBLCLK
                                                                    : WM_NCLBUTTONDOWN;
                if (nc) target->Perform(nc, WPARAM(hit), PointToLParam(global));
                return;
            }
        }
        // The cursor shape follows the window under the mouse.
        if (type == QEvent::MouseMove || press) {
            gMouseWindow = target;
            LRESULT hit = target->Perform(WM_NCHITTEST, 0, PointToLParam(global));
            if (!IsLiveControl(target)) return;
            target->Perform(WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                            MAKELPARAM(Word(int16_t(hit)), Word(press ? WM_LBUTTONDOWN : WM_MOUSEMOVE)));
            if (!IsLiveControl(target)) return;
        }
        Cardinal msg = WM_MOUSEMOVE;
        if (press || release) {
            Qt::MouseButton b = Event->button();
            Cardinal base = b == Qt::RightButton ? WM_RBUTTONDOWN : b == Qt::MiddleButton ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
            if (b != Qt::LeftButton && b != Qt::RightButton && b != Qt::MiddleButton) return;
            if (release) {
                msg = base + 1;
            } else {
                // A second press of the same button soon enough and close enough is a double click.
                bool dbl = gLastPress.Valid && gLastPress.Button == b && gLastPress.Window == target &&
                           ulong(time) - gLastPress.Time <= GetDoubleClickTime() &&
                           std::abs(gp.x() - gLastPress.Pos.x()) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                           std::abs(gp.y() - gLastPress.Pos.y()) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
                msg = dbl ? base + 2 : base;
                gLastPress = dbl ? LastPress{} : LastPress{b, target, ulong(time), gp, true};
                // Clicking a window that is not active activates it unless it declines.
                TWinControl* top = TopLevelOf(target);
                if (top != lumora_detail::ActiveTopLevel()) {
                    LRESULT r = target->Perform(WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), MAKELPARAM(HTCLIENT, Word(msg)));
                    if (!IsLiveControl(target)) return;
                    if ((r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT) && !lumora_detail::NeverActivates(top)) lumora_detail::ActivateTopLevel(top);
                    if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT) return;
                    if (!IsLiveControl(target)) return;
                }
            }
        }
        TMsg m{target, msg, MouseKeys(Event->buttons(), Event->modifiers()), PointToLParam(client), time, global};
        if (release) {
            // The button released is no longer down.
            if (Event->button() == Qt::LeftButton) m.wParam &= ~MK_LBUTTON;
            if (Event->button() == Qt::RightButton) m.wParam &= ~MK_RBUTTON;
            if (Event->button() == Qt::MiddleButton) m.wParam &= ~MK_MBUTTON;
        }
        taken = !DispatchRouted(m).PassToWidget;
        if (type == QEvent::MouseMove && IsLiveControl(target)) {
            TControl* under = capture ? GetCaptureControl() : target->ControlAtPos(client, false);
            TrackMouseControl(under ? under : target);
        }
    });
    return taken;
}

bool lumora_qt::RouteWheelEvent(TWinControl* Window, QWheelEvent* Event) {
    QPoint gp = Event->globalPosition().toPoint();
    TPoint global{gp.x(), gp.y()};
    lumora_detail::SetMessageTimeAndPos(DWORD(Event->timestamp()), global);
    NoteModifiers(Event->modifiers());
    int delta = Event->angleDelta().y();
    if (delta == 0) delta = Event->angleDelta().x();
    if (delta == 0) return true;
    bool taken = true;
    Guarded(Window, [&] {
        if (!lumora_detail::AcceptsInput(Window) || TDragManager::Active()) return;
        // On this desktop the wheel goes to the window under the pointer, focused or not.
        TWinControl* target = Window;
        WPARAM w = (MouseKeys(Event->buttons(), Event->modifiers()) & 0xFFFF) | (WPARAM(Word(int16_t(delta))) << 16);
        TMsg m{target, WM_MOUSEWHEEL, w, PointToLParam(global), DWORD(Event->timestamp()), global};
        taken = !DispatchRouted(m).PassToWidget;
    });
    return taken;
}

void lumora_qt::RouteEnterLeave(TWinControl* Window, bool Enter) {
    if (Enter) {
        gMouseWindow = Window;
        TrackMouseControl(Window);
    } else if (gMouseControl && (gMouseControl == Window || Window->ContainsControl(gMouseControl))) {
        TrackMouseControl(nullptr);
        Application->CancelHint();
    }
}

void lumora_qt::RouteFocusIn(TWinControl* Window, Qt::FocusReason Reason) {
    HWND focus = GetFocus();
    if (focus == Window) return;
    if (Reason == Qt::MouseFocusReason || Reason == Qt::TabFocusReason || Reason == Qt::BacktabFocusReason ||
        Reason == Qt::ShortcutFocusReason) {
        Guarded(Window, [&] { SetFocusWindow(Window); });
        return;
    }
    // The window system restored the focus on its own: the framework's focus holds.
    if (focus && IsLiveControl(focus) && TopLevelOf(focus) == TopLevelOf(Window)) B::FocusWindow(focus);
}

// ---- Keys ------------------------------------------------------------------------------------

Word lumora_qt::VirtualKeyOf(int k, Qt::KeyboardModifiers mods) {
    bool keypad = (mods & Qt::KeypadModifier) != 0;
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return Word('A' + (k - Qt::Key_A));
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return keypad ? Word(VK_NUMPAD0 + (k - Qt::Key_0)) : Word('0' + (k - Qt::Key_0));
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return Word(VK_F1 + (k - Qt::Key_F1));
    switch (k) {
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return VK_MENU;
    case Qt::Key_Meta: return VK_LWIN;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Asterisk: return keypad ? VK_MULTIPLY : Word('8');
    case Qt::Key_Plus: return keypad ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus: return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Slash: return keypad ? VK_DIVIDE : VK_OEM_2;
    case Qt::Key_Period: return keypad ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Comma: return keypad ? VK_DECIMAL : VK_OEM_COMMA;
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Underscore: return VK_OEM_MINUS;
    case Qt::Key_Less: return VK_OEM_COMMA;
    case Qt::Key_Greater: return VK_OEM_PERIOD;
    case Qt::Key_Question: return VK_OEM_2;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return VK_OEM_7;
    case Qt::Key_Exclam: return Word('1');
    case Qt::Key_At: return Word('2');
    case Qt::Key_NumberSign: return Word('3');
    case Qt::Key_Dollar: return Word('4');
    case Qt::Key_Percent: return Word('5');
    case Qt::Key_AsciiCircum: return Word('6');
    case Qt::Key_Ampersand: return Word('7');
    case Qt::Key_ParenLeft: return Word('9');
    case Qt::Key_ParenRight: return Word('0');
    default: return 0;
    }
}

int lumora_qt::QtKeyOf(Word vk) {
    if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + (vk - 'A');
    if (vk >= '0' && vk <= '9') return Qt::Key_0 + (vk - '0');
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return Qt::Key_0 + (vk - VK_NUMPAD0);
    if (vk >= VK_F1 && vk <= VK_F24) return Qt::Key_F1 + (vk - VK_F1);
    switch (vk) {
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_TAB: return Qt::Key_Tab;
    case VK_BACK: return Qt::Key_Backspace;
    case VK_RETURN: return Qt::Key_Return;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_PAUSE: return Qt::Key_Pause;
    case VK_SNAPSHOT: return Qt::Key_Print;
    case VK_CLEAR: return Qt::Key_Clear;
    case VK_HOME: return Qt::Key_Home;
    case VK_END: return Qt::Key_End;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_SHIFT: return Qt::Key_Shift;
    case VK_CONTROL: return Qt::Key_Control;
    case VK_MENU: return Qt::Key_Alt;
    case VK_LWIN: return Qt::Key_Meta;
    case VK_APPS: return Qt::Key_Menu;
    case VK_CAPITAL: return Qt::Key_CapsLock;
    case VK_NUMLOCK: return Qt::Key_NumLock;
    case VK_SCROLL: return Qt::Key_ScrollLock;
    case VK_HELP: return Qt::Key_Help;
    case VK_SPACE: return Qt::Key_Space;
    case VK_MULTIPLY: return Qt::Key_Asterisk;
    case VK_ADD: return Qt::Key_Plus;
    case VK_SUBTRACT: return Qt::Key_Minus;
    case VK_DIVIDE: return Qt::Key_Slash;
    case VK_DECIMAL: return Qt::Key_Period;
    case VK_OEM_PLUS: return Qt::Key_Equal;
    case VK_OEM_MINUS: return Qt::Key_Minus;
    case VK_OEM_COMMA: return Qt::Key_Comma;
    case VK_OEM_PERIOD: return Qt::Key_Period;
    case VK_OEM_2: return Qt::Key_Slash;
    case VK_OEM_1: return Qt::Key_Semicolon;
    case VK_OEM_3: return Qt::Key_QuoteLeft;
    case VK_OEM_4: return Qt::Key_BracketLeft;
    case VK_OEM_5: return Qt::Key_Backslash;
    case VK_OEM_6: return Qt::Key_BracketRight;
    case VK_OEM_7: return Qt::Key_Apostrophe;
    default: return 0;
    }
}

Char lumora_qt::CharOf(QKeyEvent* Event, Word vk) {
    Qt::KeyboardModifiers mods = Event->modifiers();
    bool ctrl = (mods & Qt::ControlModifier) != 0;
    bool alt = (mods & Qt::AltModifier) != 0;
    switch (vk) {
    case VK_BACK: return ctrl ? Char(127) : Char(8);
    case VK_TAB: return Char(9);
    case VK_RETURN: return ctrl ? Char(10) : Char(13);
    case VK_ESCAPE: return Char(27);
    default: break;
    }
    if (ctrl && !alt) {
        if (vk >= 'A' && vk <= 'Z') return Char(vk - 'A' + 1);
        if (vk == VK_OEM_4) return Char(27);
        if (vk == VK_OEM_5) return Char(28);
        if (vk == VK_OEM_6) return Char(29);
        return 0;
    }
    QString text = Event->text();
    if (text.isEmpty()) return 0;
    char32_t cp = text.toUcs4().value(0);
    if (cp < 32 || cp == 127) return 0;
    return Char(cp);
}

void lumora_qt::NoteKeyReleased(QKeyEvent* Event) {
    NoteModifiers(Event->modifiers());
    if (Word vk = VirtualKeyOf(Event->key(), Event->modifiers())) lumora_detail::SetKeyDown(vk, false);
}

bool lumora_qt::RouteKeyEvent(TWinControl* Window, QKeyEvent* Event) {
    if (gPassedKey.Is(Event)) return true;
    bool pressed = Event->type() == QEvent::KeyPress;
    Qt::KeyboardModifiers mods = Event->modifiers();
    Word vk = VirtualKeyOf(Event->key(), mods);
    // Windows sends no release for each repeat.
    if (!pressed && Event->isAutoRepeat()) return true;
    NoteModifiers(pressed ? mods : mods);
    if (vk) lumora_detail::SetKeyDown(vk, pressed);
    if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) lumora_detail::SetKeyDown(vk, pressed);
    lumora_detail::SetMessageTimeAndPos(DWORD(Event->timestamp()), lumora_backend::CursorPos());
    bool alt = (mods & Qt::AltModifier) != 0 && !(mods & Qt::ControlModifier);
    LPARAM keyData = 1 | (LPARAM(Event->nativeScanCode() & 0xFF) << 16);
    if (alt) keyData |= KF_ALTDOWN;
    if (pressed && Event->isAutoRepeat()) keyData |= KF_REPEAT;
    if (!pressed) keyData |= KF_REPEAT | KF_UP;
    bool taken = true;
    Guarded(Window, [&] {
        if (!lumora_detail::AcceptsInput(Window)) return;
        if (pressed && TDragManager::KeyDown(vk)) return;
        bool pass = true;
        if (vk) {
            Cardinal msg = pressed ? (alt || vk == VK_F10 ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
            TMsg m{Window, msg, vk, keyData, DWORD(Event->timestamp()), GetMessagePos()};
            lumora_detail::SetDiscardChar(false);
            lumora_detail::SetInKeyDown(pressed);
            struct EndKeyDown {
                ~EndKeyDown() { lumora_detail::SetInKeyDown(false); }
            } endKeyDown;
            RouteResult r = DispatchRouted(m);
            bool handled = r.Handled;
            pass = r.PassToWidget;
            if (!pressed || handled || m.wParam == 0 || lumora_detail::GetDiscardChar() || !IsLiveControl(Window)) {
                lumora_detail::SetDiscardChar(false);
                taken = !pass || handled;
                return;
            }
        }
        // The character the key types.
        Char ch = CharOf(Event, vk);
        if (ch == 0) {
            taken = !pass;
            return;
        }
        Cardinal cmsg = alt ? WM_SYSCHAR : WM_CHAR;
        TMsg cm{Window, cmsg, WPARAM(ch), keyData, DWORD(Event->timestamp()), GetMessagePos()};
        bool charToWidget = DispatchRouted(cm).PassToWidget;
        taken = !(pass && charToWidget);
    });
    if (!taken) gPassedKey = {Event, Event->type(), Event->timestamp(), Event->key()};
    return taken;
}
