// The HTML view on a QTextBrowser that loads local files only.

#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

#include "framework/forms.h"
#include "framework/html_view.h"
#include "framework/mime_database.h"
#include "framework/qt/window_qt.h"

namespace {

// Shown documents are read up to 8 MiB (8 << 20 bytes). Pictures and style sheets may be up to 32
// MiB.
constexpr qint64 kDocumentLimit = 8 << 20;
constexpr qint64 kResourceLimit = 32 << 20;

class HtmlBrowser : public QTextBrowser {
public:
    // The browser never follows a link itself. Every click goes to Clicked, which either scrolls,
    // navigates the view or reports the link through the view's OnLinkClicked.
    explicit HtmlBrowser(THtmlView* View) : FView(View) {
        setOpenLinks(false);
        setOpenExternalLinks(false);
        setReadOnly(true);
        setContextMenuPolicy(Qt::NoContextMenu);
        connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& Url) { Clicked(Url); });
    }
    // Clears the back pointer, so a click that arrives after this makes Clicked return at once.
    void Detach() { FView = nullptr; }

    // Pictures and style sheets: local files of a bounded size, nothing from elsewhere.
    QVariant loadResource(int Type, const QUrl& Name) override {
        // Relative names resolve against the base URL that Show sets to the shown file, so
        // "pic.png" in "/docs/a.html" becomes "/docs/pic.png".
        const QUrl url = Name.isRelative() ? document()->baseUrl().resolved(Name) : Name;
        if (!url.isLocalFile()) return {};
        QFileInfo info(url.toLocalFile());
        // Directories, missing files and files over the limit yield an empty QVariant instead of
        // data.
        if (!info.isFile() || info.size() > kResourceLimit) return {};
        return QTextBrowser::loadResource(Type, url);
    }

private:
    void Clicked(const QUrl& Link) {
        if (!FView) return;
        try {
            const QUrl url = Link.isRelative() ? document()->baseUrl().resolved(Link) : Link;
            // A link with a fragment into the file on show only scrolls: "#top" resolves to the
            // same path, and the view jumps to anchor "top".
            if (url.isLocalFile() && url.toLocalFile().toStdString() == FView->GetDocumentFile() && url.hasFragment()) {
                scrollToAnchor(url.fragment());
                return;
            }
            if (url.isLocalFile()) {
                const std::string path = url.toLocalFile().toStdString();
                // Local files whose MIME type maps to a document kind open in the view. If
                // Navigate returns false, the link falls through to the handler.
                if (HtmlDocumentKindOf(MimeTypeOfFile(path).Name) != hdNone && FView->Navigate(path)) return;
            }
            // Every other link, including remote ones, goes to the handler fully encoded, and only
            // when a handler is set.
            if (FView->OnLinkClicked) FView->OnLinkClicked(FView, url.toString(QUrl::FullyEncoded).toStdString());
        } catch (...) {
            // No exception leaves the Qt slot; each one goes to the application's handler.
            Application->HandleException(Application);
        }
    }

    THtmlView* FView;
};

HtmlBrowser* BrowserOf(THtmlView* View) {
    // Null when the view has no widget or its widget is not an HtmlBrowser; every caller checks
    // for this.
    return dynamic_cast<HtmlBrowser*>(lumora_qt::WidgetOf(View));
}

}  // namespace

void THtmlViewBackend::CreateWidget(THtmlView* View, const TCreateParams& Params) {
    auto* b = new HtmlBrowser(View);
    lumora_qt::AdoptNativeWidget(View, b, Params);
}

bool THtmlViewBackend::Show(THtmlView* View, const std::string& FileName, THtmlDocumentKind Kind) {
    HtmlBrowser* b = BrowserOf(View);
    if (!b) return false;
    const QString name = QString::fromStdString(FileName);
    const QUrl base = QUrl::fromLocalFile(name);
    if (Kind == hdImage) {
        b->document()->setBaseUrl(base);
        // An image is shown through a one-tag page. Its escaped URL makes the picture come back
        // through loadResource, with its size check.
        b->setHtml("<img src=\"" + base.toString().toHtmlEscaped() + "\">");
        return true;
    }
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // A longer file is cut at the limit rather than refused.
    const QByteArray data = f.read(kDocumentLimit);
    b->document()->setBaseUrl(base);
    if (Kind == hdHtml) {
        // The charset comes from what encodingForHtml finds in the bytes; when it finds none,
        // UTF-8 is assumed.
        auto encoding = QStringConverter::encodingForHtml(data);
        QStringDecoder decode(encoding.value_or(QStringConverter::Utf8));
        b->setHtml(decode(data));
    } else {
        // Plain text is always decoded as UTF-8.
        b->setPlainText(QString::fromUtf8(data));
    }
    return true;
}

void THtmlViewBackend::Clear(THtmlView* View) {
    if (HtmlBrowser* b = BrowserOf(View)) b->clear();
}

std::string THtmlViewBackend::PlainText(THtmlView* View) {
    HtmlBrowser* b = BrowserOf(View);
    return b ? b->toPlainText().toStdString() : std::string();
}
