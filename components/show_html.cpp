#include "components/show_html.h"

#include <cstring>
#include <fstream>

#include "framework/dialog_service.h"
#include "framework/file_utils.h"
#include "framework/html_view.h"
#include "framework/mime_database.h"
#include "framework/sysutils.h"
#include "platform/launch.h"

namespace {

std::function<THtmlView*(TComponent*)>& ViewFactory() {
    static std::function<THtmlView*(TComponent*)> factory;
    return factory;
}

}  // namespace

void TShowHTML::SetViewFactoryForTesting(std::function<THtmlView*(TComponent* Owner)> Factory) {
    ViewFactory() = std::move(Factory);
}

TShowHTML::TShowHTML(TComponent* AOwner) : TPanel(AOwner) {
    SetCaption("");
    SetBevelOuter(bvNone);
    try {
        FBrowser = ViewFactory() ? ViewFactory()(this) : new THtmlView(this);
    } catch (...) {
        FBrowser = nullptr;
    }
    if (!FBrowser) {
        ShowMessage("Office and HTML support is not available on this system!");
        return;
    }
    FBrowser->SetParent(this);
    FBrowser->SetAlign(alClient);
    FBrowser->OnDocumentComplete = [this](THtmlView* View) {
        FDocumentType = MimeTypeOfFile(View->GetDocumentFile()).Comment;
    };
    FBrowser->OnLinkClicked = [this](THtmlView*, const std::string& URL) { OpenLink(URL); };
    // The view's mouse moves are the panel's (the viewer's handlers see them).
    FBrowser->OnMouseMove = [this](TObject*, TShiftState Shift, Integer X, Integer Y) {
        if (OnMouseMove) OnMouseMove(this, Shift, X + FBrowser->GetLeft(), Y + FBrowser->GetTop());
    };
}

namespace {

// Addresses handed to the desktop; other schemes may name handlers that run programs.
bool IsWebAddress(const std::string& URL) {
    for (const char* scheme : {"http://", "https://", "ftp://", "mailto:"})
        if (URL.size() > std::strlen(scheme) && SameText(URL.substr(0, std::strlen(scheme)), scheme)) return true;
    return false;
}

// The file begins with text (a script, a desktop entry): no NUL byte in its first 4 KiB.
bool LooksLikeText(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    char head[4096];
    in.read(head, sizeof head);
    return in.gcount() > 0 && std::memchr(head, 0, size_t(in.gcount())) == nullptr;
}

}  // namespace

void TShowHTML::OpenLink(const std::string& URL) {
    if (IsWebAddress(URL)) {
        StartDetached({"xdg-open", URL}, "");
        return;
    }
    const std::string path = LocalFileOfURL(URL);
    if (path.empty()) {
        ShowMessage("The link \"" + URL + "\" was not opened.");
        return;
    }
    if (!FileExists(path) && !DirectoryExists(path)) {
        ShowMessage("The file \"" + path + "\" was not found.");
        return;
    }
    if (!StartsAProgram(path)) {
        // The name is absolute, so it is never taken for an option.
        StartDetached({"xdg-open", path}, "");
        return;
    }
    // A program is never started from a page: a script is shown as the text it is.
    if (FBrowser && (FBrowser->Navigate(path) || (LooksLikeText(path) && FBrowser->ShowAsText(path)))) return;
    ShowMessage("\"" + ExtractFileName(path) + "\" is a program; it was not started.");
}

bool TShowHTML::Navigate(const std::string& URL) {
    if (!FBrowser) return false;
    try {
        return FBrowser->Navigate(URL);
    } catch (...) {
        return false;
    }
}

void TShowHTML::Clear() {
    FDocumentType.clear();
    if (FBrowser) FBrowser->Clear();
}
