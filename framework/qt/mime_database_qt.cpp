// The shared MIME database through QMimeDatabase and theme icons through QIcon.

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QPixmap>

#include "framework/backend.h"
#include "framework/mime_database.h"
#include "framework/qt/gdi_backend.h"

namespace {

TMimeTypeInfo InfoOf(const QMimeType& Type) {
    return {Type.name().toStdString(), Type.comment().toStdString(), Type.iconName().toStdString(),
            Type.genericIconName().toStdString()};
}

QString FromUtf8(const std::string& S) {
    return QString::fromUtf8(S.data(), qsizetype(S.size()));
}

// Without a desktop that names an icon theme (a fresh machine, a session of its own) the toolkit
// may know no theme folders or only "hicolor", which holds no file-type icons. The folders the
// freedesktop rules name are added then, and an installed theme that has the icons is chosen:
// Adwaita (which the program's packages install) first, else the first other one found.
void ChooseIconTheme() {
    static bool chosen = false;
    if (chosen) return;
    chosen = true;
    if (!QIcon::fromTheme("text-x-generic").isNull()) return;
    QStringList paths = QIcon::themeSearchPaths();
    auto add = [&](const QString& Folder) {
        if (!Folder.isEmpty() && QDir::isAbsolutePath(Folder) && !paths.contains(Folder)) paths << Folder;
    };
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    add(QDir::isAbsolutePath(dataHome) ? dataHome + "/icons" : QDir::homePath() + "/.local/share/icons");
    add(QDir::homePath() + "/.icons");
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty()) dataDirs = "/usr/local/share:/usr/share";
    for (const QString& dir : dataDirs.split(':', Qt::SkipEmptyParts)) add(dir + "/icons");
    QIcon::setThemeSearchPaths(paths);
    QStringList candidates{"Adwaita"};
    for (const QString& path : QIcon::themeSearchPaths())
        for (const QString& name : QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            if (name != "hicolor" && !candidates.contains(name)) candidates << name;
    for (const QString& name : candidates) {
        bool found = false;
        for (const QString& path : QIcon::themeSearchPaths())
            if (QFileInfo::exists(path + "/" + name + "/index.theme")) found = true;
        if (!found) continue;
        const QString before = QIcon::themeName();
        QIcon::setThemeName(name);
        if (!QIcon::fromTheme("text-x-generic").isNull()) return;
        QIcon::setThemeName(before);
    }
}

}  // namespace

TMimeTypeInfo MimeTypeOfFile(const std::string& FileName) {
    QMimeDatabase db;
    QFileInfo file(FromUtf8(FileName));
    // An empty file holds no data of any type: it counts as plain text, as the desktop's other
    // programs (gio) see it.
    if (file.isFile() && file.size() == 0) return InfoOf(db.mimeTypeForName("text/plain"));
    return InfoOf(db.mimeTypeForFile(file, QMimeDatabase::MatchDefault));
}

TMimeTypeInfo MimeTypeOfName(const std::string& FileName) {
    QMimeDatabase db;
    return InfoOf(db.mimeTypeForFile(FromUtf8(FileName), QMimeDatabase::MatchExtension));
}

HICON ThemeIcon(const std::string& IconName, Integer Size) {
    if (IconName.empty() || Size <= 0) return nullptr;
    EnsureBackend();
    ChooseIconTheme();
    QIcon icon = QIcon::fromTheme(FromUtf8(IconName));
    if (icon.isNull()) return nullptr;
    QImage image = icon.pixmap(Size, Size).toImage();
    if (image.isNull()) return nullptr;
    if (image.width() != Size || image.height() != Size)
        image = image.scaled(Size, Size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    auto* result = new HICON__;
    result->image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    result->hasAlpha = true;
    return result;
}
