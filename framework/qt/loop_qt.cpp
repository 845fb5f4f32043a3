// The backend's services: the Qt application and event loop, timers, screens, the cursor,
// hints, the beep.

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

#include "framework/backend.h"
#include "framework/clipboard.h"
#include "framework/forms.h"
#include "framework/image_list.h"
#include "framework/loop_timing.h"
#include "framework/qt/backend_qt.h"
#include "framework/thread.h"
#include "framework/window_backend.h"

namespace {

// Owns the application-wide connections, the queued calls and the timers. Whether it exists also
// marks whether the backend has been wired up.
QObject* gDispatcher = nullptr;

void ConnectApplication() {
    gDispatcher = new QObject();
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, gDispatcher, [](Qt::ApplicationState state) {
        // Only the loss of activation is handled; becoming active needs nothing here.
        if (state == Qt::ApplicationActive) return;
        // Focus moving between our own windows passes through "inactive": look again once it
        // settled.
        QTimer::singleShot(0, gDispatcher, [] {
            if (QGuiApplication::applicationState() == Qt::ApplicationActive || QGuiApplication::focusWindow()) return;
            // The offscreen platform has no real focus, so the application is never deactivated
            // there.
            if (QGuiApplication::platformName() == "offscreen") return;
            try {
                lumora_detail::DeactivateApplication();
            } catch (...) {
                Application->HandleException(Application);
            }
        });
    });
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, gDispatcher, [] {
        try {
            // Tells the framework's clipboard that its contents changed; a failure goes to the
            // application's handler.
            Clipboard()->NotifyChanged();
        } catch (...) {
            Application->HandleException(Application);
        }
    });
}

// Maps timer ids to their QTimers. The function-local static is created on first use.
QHash<Integer, QTimer*>& Timers() {
    static QHash<Integer, QTimer*> t;
    return t;
}

}  // namespace

void lumora_backend::EnsureBackend() {
    // Creates the Qt application only when none exists. The wiring below runs once, guarded by
    // gDispatcher.
    if (!QCoreApplication::instance()) ::EnsureBackend();
    if (!gDispatcher) {
        ConnectApplication();
        // Calls other threads queue for this one run from the loop.
        SetWakeMainThread([] { PostToLoop([] { CheckSynchronize(0); }); });
        // Drag images placed relative to a window's client area.
        TCustomImageList::WindowOrigin = [](void* Window) {
            auto* c = static_cast<TWinControl*>(Window);
            // A control that is no longer live gives the origin 0,0 rather than being touched.
            return lumora_detail::IsLiveControl(c) ? c->GetClientOrigin() : TPoint{};
        };
    }
}

bool lumora_backend::ProcessEvents(bool Wait) {
    EnsureBackend();
    // Pending deleteLater deletions run first, so disposed widgets and stopped timers are freed on
    // every call, even when no other event is waiting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
    // Without a dispatcher, nothing is processed and the answer is false.
    if (!d) return false;
    QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents;
    if (Wait) flags |= QEventLoop::WaitForMoreEvents;
    // With Wait, this blocks until an event arrives. The result says whether any event was
    // processed.
    return d->processEvents(flags);
}

void lumora_backend::WakeMessageLoop() {
    // Wakes a dispatcher blocked in ProcessEvents(true). Does nothing before a dispatcher exists.
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance()) d->wakeUp();
}

void lumora_backend::PostToLoop(std::function<void()> Callback) {
    EnsureBackend();
    // The queued connection runs the callback later, from the loop of gDispatcher's thread, never
    // inside this call.
    QMetaObject::invokeMethod(
        gDispatcher,
        [cb = std::move(Callback)] {
            TLoopWorkScope timing(lwQueued);
            try {
                cb();
            } catch (...) {
                Application->HandleException(Application);
            }
        },
        Qt::QueuedConnection);
}

Integer lumora_backend::StartTimer(Integer Interval, std::function<void()> Callback) {
    EnsureBackend();
    // Ids start at 1 and only grow, so 0 is never returned and a stopped id is never reused.
    static Integer next = 0;
    Integer id = ++next;
    auto* t = new QTimer(gDispatcher);
    // Negative intervals become 0, which makes the timer fire on each pass of the loop.
    t->setInterval(std::max(0, Interval));
    QObject::connect(t, &QTimer::timeout, t, [cb = std::move(Callback)] {
        TLoopWorkScope timing(lwTimer);
        try {
            cb();
        } catch (...) {
            Application->HandleException(Application);
        }
    });
    // The timer is owned by gDispatcher and recorded under its id for StopTimer.
    Timers().insert(id, t);
    t->start();
    return id;
}

void lumora_backend::StopTimer(Integer Id) {
    auto it = Timers().find(Id);
    // Unknown or already stopped ids are ignored.
    if (it == Timers().end()) return;
    QTimer* t = it.value();
    Timers().erase(it);
    t->stop();
    // deleteLater rather than delete, so a timer stopped from its own timeout handler is not freed
    // while that handler runs.
    t->deleteLater();
}

bool lumora_qt::Offscreen() {
    // The answer is cached once an application exists. Asked before that, it returns false and
    // asks again on the next call.
    static int offscreen = -1;
    if (offscreen < 0 && QCoreApplication::instance())
        offscreen = QGuiApplication::platformName() == "offscreen" ? 1 : 0;
    return offscreen == 1;
}

void lumora_qt::DisposeWidget(QWidget* Widget) {
    // Hidden at once; the widget is deleted later from the loop.
    Widget->hide();
    Widget->deleteLater();
}

// ---- Screens ---------------------------------------------------------------------------------

TRect lumora_backend::PrimaryScreenRect() {
    EnsureBackend();
    QScreen* s = QGuiApplication::primaryScreen();
    // With no primary screen, the answer is 0,0,1024,768.
    return s ? ToTRect(s->geometry()) : TRect{0, 0, 1024, 768};
}

TRect lumora_backend::PrimaryWorkArea() {
    EnsureBackend();
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? ToTRect(s->availableGeometry()) : TRect{0, 0, 1024, 768};
}

Integer lumora_backend::PrimaryScreenDepth() {
    EnsureBackend();
    QScreen* s = QGuiApplication::primaryScreen();
    // Answers 24 when there is no screen or the depth is not positive.
    return s && s->depth() > 0 ? Integer(s->depth()) : 24;
}

Integer lumora_backend::MonitorCount() {
    EnsureBackend();
    return Integer(QGuiApplication::screens().size());
}

TRect lumora_backend::MonitorRect(Integer Index) {
    EnsureBackend();
    auto s = QGuiApplication::screens();
    // An index out of range gives an empty rectangle.
    return Index >= 0 && Index < s.size() ? ToTRect(s[Index]->geometry()) : TRect{};
}

TRect lumora_backend::MonitorWorkArea(Integer Index) {
    EnsureBackend();
    auto s = QGuiApplication::screens();
    return Index >= 0 && Index < s.size() ? ToTRect(s[Index]->availableGeometry()) : TRect{};
}

Integer lumora_backend::MonitorPrimaryIndex() {
    EnsureBackend();
    // indexOf gives -1 when the primary screen is missing from the list.
    return Integer(QGuiApplication::screens().indexOf(QGuiApplication::primaryScreen()));
}

TPoint lumora_backend::CursorPos() {
    EnsureBackend();
    // Without a real pointer the last input message tells where the mouse is.
    if (QGuiApplication::platformName() == "offscreen") return GetMessagePos();
    QPoint p = QCursor::pos();
    return {p.x(), p.y()};
}

void lumora_backend::SetCursorPos(TPoint P) {
    EnsureBackend();
    // The message position is updated first, so CursorPos reads the new point offscreen, where the
    // pointer itself is not moved.
    lumora_detail::SetMessageTimeAndPos(GetMessageTime(), P);
    if (QGuiApplication::platformName() != "offscreen") QCursor::setPos(P.X, P.Y);
}

void lumora_backend::SetOverrideCursor(TCursor Cursor) {
    EnsureBackend();
    // Cursor 0 removes every stacked override, not just the top one.
    if (Cursor == 0) {
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
        return;
    }
    // Only one override stays on Qt's stack: an existing one is changed rather than a second one
    // pushed.
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(lumora_qt::CursorFor(Cursor));
    else
        QGuiApplication::setOverrideCursor(lumora_qt::CursorFor(Cursor));
}

std::vector<std::string> lumora_backend::FontFamilies() {
    EnsureBackend();
    std::vector<std::string> v;
    for (const QString& f : QFontDatabase::families()) v.push_back(f.toStdString());
    return v;
}

void lumora_backend::ShowHintText(const std::string& Text, TPoint ScreenPos, TColor Color) {
    EnsureBackend();
    QToolTip::showText(QPoint(ScreenPos.X, ScreenPos.Y), QString::fromStdString(Text));
}

void lumora_backend::HideHintText() {
    // Does not create the application just to hide a hint.
    if (QCoreApplication::instance()) QToolTip::hideText();
}

void lumora_backend::Beep() {
    EnsureBackend();
    QApplication::beep();
}

std::string lumora_backend::ExecutablePath() {
    EnsureBackend();
    return QCoreApplication::applicationFilePath().toStdString();
}
