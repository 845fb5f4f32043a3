#pragma once
// THtmlView: a window that shows one local document in the toolkit's HTML view
// (framework/qt/html_view_qt.cpp, on QTextBrowser): an HTML page with its local pictures and style
// sheets, a text file, or a picture. Nothing is fetched from the network and no script runs. A
// link to another local page of those kinds is followed in the view; any other link is handed
// to OnLinkClicked.

#include <functional>
#include <string>

#include "framework/controls.h"

enum THtmlDocumentKind { hdNone, hdHtml, hdText, hdImage };

// The kind a local file is shown as, by its MIME type ("text/html", "text/plain", "image/png");
// hdNone for kinds the view does not show.
THtmlDocumentKind HtmlDocumentKindOf(const std::string& MimeType);

// The local file a path or a "file:" URL names (its escapes decoded, a fragment or query left
// out); "" for anything else.
std::string LocalFileOfURL(const std::string& URL);

class THtmlView : public TWinControl {
    LUMORA_CLASS(THtmlView, TWinControl)
public:
    explicit THtmlView(TComponent* AOwner);

    // Shows the file named by URL (a path, or a "file:" URL); false, with the view unchanged,
    // for remote addresses, missing files and kinds it does not show. Files over 8 MiB show their
    // first 8 MiB.
    bool Navigate(const std::string& URL);
    // Shows a local file as plain text whatever its type (a script); false when it cannot be
    // read.
    bool ShowAsText(const std::string& FileName);
    // Shows nothing.
    void Clear();
    // The file shown ("" when none) and the text the view holds as plain text (for tests).
    const std::string& GetDocumentFile() const { return FDocumentFile; }
    std::string GetDocumentText();

    // A link the view does not follow itself (another kind, a remote address, mail).
    std::function<void(THtmlView* Sender, const std::string& URL)> OnLinkClicked;
    // The view moved to another document (a link it followed, or Navigate).
    std::function<void(THtmlView* Sender)> OnDocumentComplete;

protected:
    void CreateWindowHandle(const TCreateParams& Params) override;
    bool FrameworkPainted() const override { return false; }

private:
    friend struct THtmlViewBackend;
    bool ShowFile(const std::string& FileName, bool AsText);
    std::string FDocumentFile;
};

// The backend (framework/qt/html_view_qt.cpp).
struct THtmlViewBackend {
    static void CreateWidget(THtmlView* View, const TCreateParams& Params);
    static bool Show(THtmlView* View, const std::string& FileName, THtmlDocumentKind Kind);
    static void Clear(THtmlView* View);
    static std::string PlainText(THtmlView* View);
    static void SetDocumentFile(THtmlView* View, const std::string& FileName) { View->FDocumentFile = FileName; }
};
