#pragma once
// The HTML panel: `TShowHTML` is a panel holding an HTML view (framework/html_view.h) that shows
// local web pages, text files and pictures in the viewer. `Navigate` answers False for other
// kinds and for remote addresses; nothing is fetched and no script runs. Links the view does not
// follow go to OpenLink. When the view cannot be made, the panel says "Office and HTML support is
// not available on this system!" and stays empty.

#include <functional>
#include <string>

#include "framework/std_controls.h"

class THtmlView;

class TShowHTML : public TPanel {
    LUMORA_CLASS(TShowHTML, TPanel)
public:
    explicit TShowHTML(TComponent* AOwner);

    // Shows a file (a path or a "file:" URL); False when the view refuses it or fails.
    bool Navigate(const std::string& URL);
    // Shows nothing.
    void Clear();
    // A link the view does not follow itself. A web address or a local document (a "file:" URL
    // with its escapes decoded, or a path) opens in the desktop's default application through
    // "xdg-open", given as its one argument. A page is content from anywhere, so a link never
    // starts a program (platform/launch.h, StartsAProgram): one the view shows, or a script it
    // shows as text, is shown here; of any other the user is told that it was not started.
    // Other addresses are not opened, which the user is told too.
    void OpenLink(const std::string& URL);
    // The MIME database's name of the type of the document shown ("HTML document").
    const std::string& GetDocumentType() const { return FDocumentType; }
    // The view (nullptr when it could not be made).
    THtmlView* GetBrowser() const { return FBrowser; }

    // How the view is made (tests make one that fails).
    static void SetViewFactoryForTesting(std::function<THtmlView*(TComponent* Owner)> Factory);

private:
    THtmlView* FBrowser = nullptr;
    std::string FDocumentType;
};
