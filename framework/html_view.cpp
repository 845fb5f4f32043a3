/*
 * Turns a path or a "file:" URL into a local file, picks how to show it from its MIME type, and
 * hands regular files to THtmlViewBackend, which draws into the widget it creates for the view.
 * Navigate and ShowAsText both go through ShowFile. ShowFile records the file and fires
 * OnDocumentComplete only after the backend reports success, so a failed call leaves FDocumentFile
 * as it was.
 */
#include "framework/html_view.h"

#include <sys/stat.h>

#include "framework/drop_files.h"
#include "framework/mime_database.h"

std::string LocalFileOfURL(const std::string& URL) {
    // A string starting with '/' is taken as a path unchanged. Anything else goes to FileURLToPath
    // with everything from the first '?' or '#' removed, and gives "" when that conversion fails.
    if (!URL.empty() && URL[0] == '/') return URL;
    std::string path;
    return FileURLToPath(URL.substr(0, URL.find_first_of("?#")), path) ? path : std::string();
}

THtmlDocumentKind HtmlDocumentKindOf(const std::string& MimeType) {
    if (MimeType == "text/html" || MimeType == "application/xhtml+xml") return hdHtml;
    // rfind at position 0 is a prefix test, so any other "text/..." type, such as "text/css", is
    // shown as text.
    if (MimeType.rfind("text/", 0) == 0) return hdText;
    if (MimeType == "image/png" || MimeType == "image/jpeg" || MimeType == "image/gif" || MimeType == "image/bmp" ||
        MimeType == "image/svg+xml")
        return hdImage;
    return hdNone;
}

THtmlView::THtmlView(TComponent* AOwner) : TWinControl(AOwner) {
    SetWidth(185);
    SetHeight(41);
    SetTabStop(true);
}

void THtmlView::CreateWindowHandle(const TCreateParams& Params) {
    THtmlViewBackend::CreateWidget(this, Params);
}

bool THtmlView::Navigate(const std::string& URL) {
    const std::string path = LocalFileOfURL(URL);
    return !path.empty() && ShowFile(path, false);
}

bool THtmlView::ShowAsText(const std::string& FileName) {
    return ShowFile(FileName, true);
}

bool THtmlView::ShowFile(const std::string& FileName, bool AsText) {
    struct stat st;
    // Directories, devices and missing files are refused before the MIME lookup.
    if (stat(FileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const THtmlDocumentKind kind = AsText ? hdText : HtmlDocumentKindOf(MimeTypeOfFile(FileName).Name);
    if (kind == hdNone) return false;
    // The backend needs the widget, so the handle is created before Show.
    HandleNeeded();
    if (!THtmlViewBackend::Show(this, FileName, kind)) return false;
    FDocumentFile = FileName;
    if (OnDocumentComplete) OnDocumentComplete(this);
    return true;
}

void THtmlView::Clear() {
    FDocumentFile.clear();
    if (HandleAllocated()) THtmlViewBackend::Clear(this);
}

std::string THtmlView::GetDocumentText() {
    return HandleAllocated() ? THtmlViewBackend::PlainText(this) : std::string();
}
