// The desktop session's end through Qt's session manager, and closing the toolkit's modal
// dialogs.

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QSessionManager>
#include <QWidget>

#include "framework/session_end.h"
#include "framework/window_backend.h"

namespace lumora_backend {

void WatchDesktopSessionEnd() {
    EnsureBackend();
    static bool connected = false;
    if (connected || !qApp) return;
    connected = true;
    // The session manager asks the program to keep its data now: the handler writes it and ends
    // the program; what it cannot keep asks nothing.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, [](QSessionManager&) { EndSessionNow(); });
}

}  // namespace lumora_backend

void CancelOpenDialogs() {
    // Each dialog closed returns its loop later; the next one up is then the active one.
    for (int i = 0; i < 32; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal) return;
    }
}
