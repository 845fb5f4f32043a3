// A keystroke belongs to the window its press went to. When the press closes that window (Esc or
// Enter in a dialog, a letter that answers a question) or opens another one (Esc asking a
// question), the held key's repeats and its release reach a window that never had the press:
// they are not that window's keys, and it never sees them. Otherwise a held Esc that closed a
// dialog would ask the main window's Esc question again and again, each repeat answering the
// question the one before asked, and the release of a question's answer would run the letter's
// command in the window below. Nor is a key whose press went to another program ours.

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>

#include <map>

#include "framework/qt/backend_qt.h"
#include "framework/qt/window_qt.h"

namespace {

class KeystrokeOwners : public QObject {
public:
    explicit KeystrokeOwners(QObject* Parent) : QObject(Parent) {}

protected:
    bool eventFilter(QObject* Receiver, QEvent* Event) override {
        const QEvent::Type type = Event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
        // The window system hands each key to a window first; its widgets get it from there.
        if (!Receiver->isWindowType()) return false;
        auto* key = static_cast<QKeyEvent*>(Event);
        QWindow* window = static_cast<QWindow*>(Receiver);
        while (window->parent()) window = window->parent();
        const quint32 id = key->nativeScanCode() != 0 ? key->nativeScanCode() : 0x80000000u | quint32(key->key());
        const bool press = type != QEvent::KeyRelease;
        auto stroke = FStrokes.find(id);
        // A held key repeats as a release and a press at the same time (the toolkit does not
        // always see the pair, when the press has not come in yet as it reads the release).
        const bool repeat = key->isAutoRepeat() || (press && stroke != FStrokes.end() && stroke->second.Released &&
                                                    stroke->second.ReleaseTime == key->timestamp());
        if (press && !repeat) {
            FStrokes[id] = {window, false, 0};
            return false;
        }
        if (stroke != FStrokes.end() && !press) {
            stroke->second.Released = true;
            stroke->second.ReleaseTime = key->timestamp();
        }
        // The window had the press, or another one, one that is gone, or another program.
        if (stroke != FStrokes.end() && stroke->second.Window.data() == window) return false;
        if (press) {
            // Taken as the window's own key, so that no shortcut of the window acts on it either.
            Event->accept();
        } else {
            lumora_qt::NoteKeyReleased(key);
        }
        return true;
    }

private:
    struct Stroke {
        QPointer<QWindow> Window;  // where its press went
        bool Released;
        ulong ReleaseTime;
    };
    // Keys by their scan code (the key code where there is none).
    std::map<quint32, Stroke> FStrokes;
};

}  // namespace

void lumora_qt::InstallKeystrokeOwners() {
    qApp->installEventFilter(new KeystrokeOwners(qApp));
}
