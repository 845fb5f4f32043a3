#include "components/show_html.h"

#include "framework/dialog_service.h"
#include "framework/html_view.h"
#include "framework/mime_database.h"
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
    FBrowser->OnLinkClicked = [](THtmlView*, const std::string& URL) {
        const std::string target = URL.rfind("file://", 0) == 0 ? URL.substr(7) : URL;
        ShellExecuteFile(target, "", "", 1);
    };
    // The view's mouse moves are the panel's (the viewer's handlers see them).
    FBrowser->OnMouseMove = [this](TObject*, TShiftState Shift, Integer X, Integer Y) {
        if (OnMouseMove) OnMouseMove(this, Shift, X + FBrowser->GetLeft(), Y + FBrowser->GetTop());
    };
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
