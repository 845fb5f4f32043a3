// Drag and drop on Qt: a drag out of the program is a QDrag of the offer's MIME data; the drag
// events of widgets whose control (or a parent of it) has a registered drop target go to that
// target through one application-wide event filter.

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>

#include "framework/drop_files.h"
#include "framework/forms.h"
#include "framework/ole.h"
#include "framework/qt/window_qt.h"
#include "framework/window_backend.h"

namespace {

DWORD EffectOf(Qt::DropActions Actions) {
    DWORD e = 0;
    if (Actions & Qt::CopyAction) e |= DROPEFFECT_COPY;
    if (Actions & Qt::MoveAction) e |= DROPEFFECT_MOVE;
    if (Actions & Qt::LinkAction) e |= DROPEFFECT_LINK;
    return e;
}

Qt::DropActions ActionsOf(DWORD Effect) {
    Qt::DropActions a;
    if (Effect & DROPEFFECT_COPY) a |= Qt::CopyAction;
    if (Effect & DROPEFFECT_MOVE) a |= Qt::MoveAction;
    if (Effect & DROPEFFECT_LINK) a |= Qt::LinkAction;
    return a;
}

// The one action of an effect, copy before move before link.
Qt::DropAction ActionOf(DWORD Effect) {
    if (Effect & DROPEFFECT_COPY) return Qt::CopyAction;
    if (Effect & DROPEFFECT_MOVE) return Qt::MoveAction;
    if (Effect & DROPEFFECT_LINK) return Qt::LinkAction;
    return Qt::IgnoreAction;
}

DWORD KeyStateOf(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Mods) {
    DWORD k = 0;
    if (Buttons & Qt::LeftButton) k |= MK_LBUTTON;
    if (Buttons & Qt::RightButton) k |= MK_RBUTTON;
    if (Buttons & Qt::MiddleButton) k |= MK_MBUTTON;
    if (Mods & Qt::ShiftModifier) k |= MK_SHIFT;
    if (Mods & Qt::ControlModifier) k |= MK_CONTROL;
    if (Mods & Qt::AltModifier) k |= MK_ALT;
    return k;
}

// What another program's drag offers that a target here can read. Unread tells that a format it
// announced came without its bytes: a source may take the selection its data is read through only
// after its first messages.
TDragOffer OfferOf(const QMimeData* Mime, DWORD Allowed, bool& Unread) {
    TDragOffer offer;
    offer.Allowed = Allowed;
    Unread = false;
    if (!Mime) return offer;
    for (const QString& f : Mime->formats()) {
        const std::string name = f.toStdString();
        if (name == "text/uri-list" || name == "x-special/gnome-copied-files" ||
            ClipboardFormatOfMimeType(name) >= 0xC000) {
            const QByteArray b = Mime->data(f);
            if (b.isEmpty()) Unread = true;
            offer.Set(name, std::string(b.constData(), size_t(b.size())));
        }
    }
    return offer;
}

bool OffersFiles(const QMimeData* Mime) {
    if (!Mime) return false;
    std::vector<std::string> paths;
    bool cut = false;
    return (Mime->hasFormat("text/uri-list") && ReadUriList(Mime->data("text/uri-list").toStdString(), paths)) ||
           (Mime->hasFormat("x-special/gnome-copied-files") &&
            ReadGnomeCopiedFiles(Mime->data("x-special/gnome-copied-files").toStdString(), paths, cut));
}

// The control with a registered target that takes drags over Control: itself or its nearest
// parent within its window.
TWinControl* RegisteredFor(TWinControl* Control) {
    for (TWinControl* c = Control; c; c = c->GetParent()) {
        if (DropTargetOf(c)) return c;
        if (!c->GetParent()) break;
    }
    return nullptr;
}

template <class F>
void Guarded(F&& f) {
    try {
        f();
    } catch (...) {
        Application->HandleException(nullptr);
    }
}

// One drag over the program's windows at a time.
class TDropRouter : public QObject {
public:
    bool eventFilter(QObject* Object, QEvent* Event) override {
        const QEvent::Type t = Event->type();
        if (t != QEvent::DragEnter && t != QEvent::DragMove && t != QEvent::DragLeave && t != QEvent::Drop)
            return false;
        auto* widget = qobject_cast<QWidget*>(Object);
        if (!widget) return false;
        // Qt hands an ignored enter or move on to the parents: answer it once.
        if ((t == QEvent::DragEnter || t == QEvent::DragMove) && Event == FLastEvent && FLastWidget &&
            widget != FLastWidget && widget->isAncestorOf(FLastWidget) &&
            widget->mapToGlobal(static_cast<QDropEvent*>(Event)->position().toPoint()) == FLastGlobal)
            return true;
        if (t == QEvent::DragLeave) {
            if (!FTarget) return false;
            LeaveLater();
            return true;
        }
        auto* drop = static_cast<QDropEvent*>(Event);
        TWinControl* control = lumora_qt::ControlOf(widget);
        TWinControl* target = control && lumora_detail::IsLiveControl(control) ? RegisteredFor(control) : nullptr;
        // Text dragged over an editor of its own goes to the editor.
        if (!target || (!dynamic_cast<LumoraWindow*>(widget) && !OffersFiles(drop->mimeData()))) {
            if (FTarget) LeaveNow();
            return false;
        }
        const POINTL pt = ScreenPoint(widget, drop);
        FLastEvent = Event;
        FLastWidget = widget;
        FLastGlobal = QPoint(pt.x, pt.y);
        const DWORD keys = KeyStateOf(drop->buttons(), drop->modifiers());
        const DWORD allowed = EffectOf(drop->possibleActions());
        DWORD effect = allowed;
        // A target whose window has gone took its drag along; another control may since have been
        // made at its address.
        if (FTarget && !FTargetWidget) End();
        // A target that could not read the offer when the drag came looks at it again: the drag
        // comes to it anew, until the offer can be read.
        const bool again = FTarget == target && !FEntered && FUnread;
        if (FTarget != target || again) {
            if (FTarget) LeaveNow();
            Enter(target, drop, keys, pt, effect);
            if (t == QEvent::Drop) effect = allowed;
        } else {
            FLeavePending = false;
        }
        if (t == QEvent::Drop) {
            if (FEntered)
                DropOn(keys, pt, effect);
            else
                effect = DROPEFFECT_NONE;
            End();
        } else if (t == QEvent::DragMove || (t == QEvent::DragEnter && FEntered && !FJustEntered)) {
            effect = allowed;
            if (FEntered) {
                IDropTarget* dt = DropTargetOf(FTarget);
                if (dt)
                    Guarded([&] { dt->DragOver(keys, pt, &effect); });
                else
                    effect = DROPEFFECT_NONE;
            } else {
                effect = DROPEFFECT_NONE;
            }
        }
        FJustEntered = false;
        // Qt brings no more moves to a widget that ignored the drag's enter. A target that took the
        // drag, taking nothing of it for now, hears its next moves as another target does; one that
        // could not read the offer yet keeps it too, to look at it again.
        if (t == QEvent::DragEnter && (FEntered || FUnread) && !(effect & allowed)) {
            drop->setDropAction(Qt::IgnoreAction);
            drop->accept();
            return true;
        }
        Answer(drop, effect & allowed);
        return true;
    }

private:
    static POINTL ScreenPoint(QWidget* W, QDropEvent* E) {
        const QPoint g = W->mapToGlobal(E->position().toPoint());
        return POINTL{g.x(), g.y()};
    }

    static void Answer(QDropEvent* E, DWORD Effect) {
        const Qt::DropAction a = ActionOf(Effect);
        if (a == Qt::IgnoreAction) {
            E->setDropAction(Qt::IgnoreAction);
            E->ignore();
        } else {
            E->setDropAction(a);
            E->accept();
        }
    }

    void Enter(TWinControl* Target, QDropEvent* E, DWORD Keys, POINTL Pt, DWORD& Effect) {
        FTarget = Target;
        FTargetWidget = lumora_qt::WidgetOf(Target);
        FEntered = false;
        FJustEntered = true;
        FLeavePending = false;
        FData = NewOfferDataObject(OfferOf(E->mimeData(), Effect, FUnread));
        IDropTarget* dt = DropTargetOf(Target);
        HRESULT r = E_FAIL;
        if (dt) Guarded([&] { r = dt->DragEnter(FData, Keys, Pt, &Effect); });
        FEntered = SUCCEEDED(r);
        if (!FEntered) Effect = DROPEFFECT_NONE;
    }

    void DropOn(DWORD Keys, POINTL Pt, DWORD& Effect) {
        IDropTarget* dt = DropTargetOf(FTarget);
        if (!dt) {
            Effect = DROPEFFECT_NONE;
            return;
        }
        Guarded([&] { dt->Drop(FData, Keys, Pt, &Effect); });
    }

    void LeaveNow() {
        if (FEntered && FTarget && lumora_detail::IsLiveControl(FTarget))
            if (IDropTarget* dt = DropTargetOf(FTarget)) Guarded([&] { dt->DragLeave(); });
        End();
    }

    // Qt leaves one widget before it enters the next: the target hears the leave only when the
    // drag has not come back to it by the next turn of the loop.
    void LeaveLater() {
        FLeavePending = true;
        const unsigned generation = ++FGeneration;
        lumora_backend::PostToLoop([this, generation] {
            if (FLeavePending && generation == FGeneration) LeaveNow();
        });
    }

    void End() {
        if (FData) FData->Release();
        FData = nullptr;
        FTarget = nullptr;
        FTargetWidget = nullptr;
        FEntered = false;
        FLeavePending = false;
        ++FGeneration;
    }

    TWinControl* FTarget = nullptr;
    QPointer<QWidget> FTargetWidget;  // FTarget's window, to see it go
    IDataObject* FData = nullptr;
    bool FEntered = false;
    bool FJustEntered = false;
    bool FUnread = false;  // a format of FData's came without its bytes
    bool FLeavePending = false;
    unsigned FGeneration = 0;
    const QEvent* FLastEvent = nullptr;
    QPointer<QWidget> FLastWidget;
    QPoint FLastGlobal;
};

TDropRouter* Router() {
    static TDropRouter* r = [] {
        lumora_backend::EnsureBackend();
        auto* router = new TDropRouter;
        qApp->installEventFilter(router);
        return router;
    }();
    return r;
}

}  // namespace

void lumora_detail::AcceptDropsOn(TWinControl* Control, bool Accept) {
    Router();
    if (QWidget* w = lumora_qt::WidgetOf(Control)) w->setAcceptDrops(Accept);
}

DWORD lumora_detail::RunDragLoop(const TDragOffer& Offer, IDropSource* Source) {
    lumora_backend::EnsureBackend();
    Router();
    auto* mime = new QMimeData;
    for (auto& [type, bytes] : Offer.Formats)
        mime->setData(QString::fromStdString(type), QByteArray(bytes.data(), qsizetype(bytes.size())));
    // The window system hands the data to the target after the drag has ended, so the drag (and
    // its data) stays with the application until the window system lets it go.
    QPointer<QDrag> drag = new QDrag(qApp);
    drag->setMimeData(mime);
    QObject::connect(drag, &QDrag::actionChanged, drag,
                     [Source](Qt::DropAction Action) { Guarded([&] { Source->GiveFeedback(EffectOf(Action)); }); });
    const Qt::DropAction done = drag->exec(ActionsOf(Offer.Allowed), ActionOf(Offer.Allowed));
    return EffectOf(done);
}
