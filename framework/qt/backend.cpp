#include "framework/backend.h"

#include "framework/file_utils.h"
#include "framework/graphics.h"
#include "framework/qt/backend_qt.h"
#include "framework/registry.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSettings>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

namespace {

std::once_flag g_once;

// Qt keeps settings of its own: the file dialogs remember the folders they showed
// ("QtProject.conf"). They are the user's alone, as the program's settings are: they go beside
// the settings store, in its folder closed to others (0700), in a file only its owner reads
// (0600, which Qt keeps when it replaces the file), not into the shared configuration folder
// with the modes of a new file.
void KeepToolkitSettingsPrivate() {
    const std::string folder = RegistryFolder();
    if (!ForceDirectories(folder)) return;
    chmod(folder.c_str(), 0700);
    const int fd = open((folder + "QtProject.conf").c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        fchmod(fd, 0600);
        close(fd);
    }
    const QString path = QString::fromStdString(folder);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path);
}

}  // namespace

void EnsureBackend() {
    if (QCoreApplication::instance()) return;
    std::call_once(g_once, [] {
        if (QCoreApplication::instance()) return;
        // The application object keeps references to argc and argv for its whole life.
        static int argc = 1;
        static char name[] = "lumora";
        static char* argv[] = {name, nullptr};
        if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // The windows are made for X11 (their placement, stacking and focus, the shaped screen
        // overlay); in a Wayland session they go through its X server when it has one.
        if (const char* display = std::getenv("DISPLAY"); display && *display) setenv("QT_QPA_PLATFORM", "xcb", 0);
        // Every window is painted from its backing image; nothing draws with OpenGL. Without
        // the X11 OpenGL integration the media engine hands its video frames over in ordinary
        // memory (the media panel draws them itself), and its GL context cannot disturb the
        // painting of the windows, which it did on software-rendered displays.
        setenv("QT_XCB_GL_INTEGRATION", "none", 0);
        KeepToolkitSettingsPrivate();
        new QApplication(argc, argv);
        lumora_qt::InstallKeystrokeOwners();
    });
}

bool BackendStarted() {
    return QCoreApplication::instance() != nullptr;
}

bool SaveBitmapAsPng(TBitmap* Bitmap, const std::string& FileName) {
    if (!Bitmap || Bitmap->GetEmpty()) return false;
    EnsureBackend();
    const int w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        const auto* row = static_cast<const uint8_t*>(Bitmap->ScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            if (Bitmap->GetPixelFormat() == pf1bit)
                out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 0xFFFFFFFFu : 0xFF000000u;
            else out[x] = qRgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
        }
    }
    return img.save(QString::fromStdString(FileName), "PNG");
}
