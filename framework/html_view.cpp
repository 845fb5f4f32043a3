#include "framework/html_view.h"

#include <sys/stat.h>

#include "framework/mime_database.h"

namespace {

// A local path for a path or a "file:" URL; "" for anything else.
std::string LocalPath(const std::string& URL) {
    if (URL.rfind("file://", 0) == 0) {
        std::string rest = URL.substr(7);
        if (rest.rfind("localhost/", 0) == 0) rest = rest.substr(9);
        if (rest.empty() || rest[0] != '/') return {};
        // Percent escapes.
        std::string path;
        for (size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] == '%' && i + 2 < rest.size() && isxdigit(uint8_t(rest[i + 1])) &&
                isxdigit(uint8_t(rest[i + 2]))) {
                path += char(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else if (rest[i] == '?' || rest[i] == '#') {
                break;
            } else {
                path += rest[i];
            }
        }
        return path;
    }
    return !URL.empty() && URL[0] == '/' ? URL : std::string();
}

}  // namespace

THtmlDocumentKind HtmlDocumentKindOf(const std::string& MimeType) {
    if (MimeType == "text/html" || MimeType == "application/xhtml+xml") return hdHtml;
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
    const std::string path = LocalPath(URL);
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const THtmlDocumentKind kind = HtmlDocumentKindOf(MimeTypeOfFile(path).Name);
    if (kind == hdNone) return false;
    HandleNeeded();
    if (!THtmlViewBackend::Show(this, path, kind)) return false;
    FDocumentFile = path;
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
