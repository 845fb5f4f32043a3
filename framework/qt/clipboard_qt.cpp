// The clipboard on QClipboard: text, DIBs in a private format (exact bits) plus an ordinary image,
// other formats as MIME data under their names.

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMimeData>

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "framework/clipboard.h"
#include "framework/dib_reader.h"
#include "framework/drop_files.h"
#include "framework/dynlib.h"
#include "framework/forms.h"
#include "framework/graphics.h"
#include "framework/qt/gdi_backend.h"
#include "framework/stream.h"
#include "framework/window_backend.h"

namespace {

// The private type carries the packed DIB bytes unchanged, so this program reads back exactly what
// it put there.
const char* kDibMime = "application/x-lumora-dib";
const QString kTextMime = QStringLiteral("text/plain");

// Clipboard data whose plain text is kept as the UTF-8 bytes it was given and converted only
// when a reader asks for it, so putting a large text there costs neither a copy nor a conversion.
class TTextMimeData : public QMimeData {
public:
    // Takes the string by value and moves it in, so a caller who moves its text pays for no copy.
    void SetPlainText(std::string Text) {
        FText = std::move(Text);
        FHasText = true;
    }
    bool hasFormat(const QString& Mime) const override {
        return (FHasText && Mime == kTextMime) || QMimeData::hasFormat(Mime);
    }
    // Text held in FText is not stored in the base class, so the type list adds text/plain itself,
    // at the front.
    QStringList formats() const override {
        QStringList list = QMimeData::formats();
        if (FHasText && !list.contains(kTextMime)) list.prepend(kTextMime);
        return list;
    }

protected:
    QVariant retrieveData(const QString& Mime, QMetaType Type) const override {
        if (!FHasText || Mime != kTextMime) return QMimeData::retrieveData(Mime, Type);
        // A QString request is converted from UTF-8 here, when it is asked for; any other request
        // gets the raw bytes.
        if (Type.id() == QMetaType::QString) return QString::fromUtf8(FText.data(), qsizetype(FText.size()));
        return QByteArray(FText.data(), qsizetype(FText.size()));
    }

private:
    std::string FText;
    bool FHasText = false;
};

// Registered names by id; ids are given out by RegisterClipboardFormat only.
std::map<UINT, std::string>& FormatNames() {
    static std::map<UINT, std::string> m;
    return m;
}

// Maps a format id to the MIME type it travels under. Standard formats get fixed types and
// registered names go by their kind. Unregistered ids get a private type carrying the number: an
// unnamed 0xC005 gives application/x-lumora-cf;id=49157.
QString MimeOf(UINT Format) {
    switch (Format) {
    case CF_TEXT:
    case CF_OEMTEXT:
    case CF_UNICODETEXT: return "text/plain";
    case CF_DIB:
    case CF_BITMAP: return kDibMime;
    case CF_HDROP: return "text/uri-list";
    default: break;
    }
    auto it = FormatNames().find(Format);
    // Rich text goes to other programs under its own type.
    if (it != FormatNames().end() && it->second == "Rich Text Format") return "text/rtf";
    // A format registered under a MIME type is that type; others go under their names.
    if (it != FormatNames().end() && it->second.find('/') != std::string::npos)
        return QString::fromStdString(it->second);
    // A name that is not a MIME type goes under the form Qt uses for named Windows formats.
    if (it != FormatNames().end())
        return QString("application/x-qt-windows-mime;value=\"") + QString::fromStdString(it->second) + "\"";
    return QString("application/x-lumora-cf;id=%1").arg(Format);
}

const QString kUriListMime = QStringLiteral("text/uri-list");
const QString kCopiedFilesMime = QStringLiteral("x-special/gnome-copied-files");

std::string Bytes(const QByteArray& b) {
    return std::string(b.constData(), size_t(b.size()));
}

// The files on the clipboard: its URI list, else the file managers' copied files.
bool ClipboardFiles(const QMimeData* d, std::vector<std::string>& Paths) {
    bool cut = false;
    // The URI list is preferred; the copied-files list is read only when the URI list is absent or
    // cannot be read.
    if (d->hasFormat(kUriListMime) && ReadUriList(Bytes(d->data(kUriListMime)), Paths)) return true;
    return d->hasFormat(kCopiedFilesMime) && ReadGnomeCopiedFiles(Bytes(d->data(kCopiedFilesMime)), Paths, cut);
}

// Appends x little-endian, the byte order of BMP header fields.
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

// A bitmap's DIB: its BMP file without the 14-byte file header.
std::vector<uint8_t> DibOfBitmap(TBitmap* Bitmap) {
    TMemoryStream ms;
    Bitmap->SaveToStream(&ms);
    const auto* p = static_cast<const uint8_t*>(ms.GetMemory());
    // A stream of 14 bytes or fewer holds nothing after the file header, so the result is empty.
    if (ms.GetSize() <= 14) return {};
    return std::vector<uint8_t>(p + 14, p + ms.GetSize());
}

// A packed DIB as a bitmap: a BMP file whose header says where the rows start.
void LoadBitmapFromDib(TBitmap* Bitmap, const std::vector<uint8_t>& dib) {
    TDibHeader h;
    if (DibReadHeader(dib.data(), dib.size(), h) != TDibError::None) throw EInvalidGraphic("Bitmap image is not valid");
    std::vector<uint8_t> file;
    file.push_back('B');
    file.push_back('M');
    // The file size field: the 14-byte header plus the whole DIB.
    Put32(file, uint32_t(14 + dib.size()));
    Put32(file, 0);
    // The pixel offset counts from the start of the file: 14 plus where the header says the rows
    // begin inside the DIB, which covers any palette or masks in between.
    Put32(file, uint32_t(14 + h.PixelsAt()));
    file.insert(file.end(), dib.begin(), dib.end());
    TMemoryStream ms;
    ms.Write(file.data(), Int64(file.size()));
    ms.SetPosition(0);
    Bitmap->LoadFromStream(&ms);
}

// An ordinary image of a packed DIB, for other programs; a null image when the DIB is not valid.
QImage ImageOfDib(const std::vector<uint8_t>& dib) {
    TBitmap bitmap;
    try {
        // A DIB that fails to load gives a null image, so SetAsBytes still stores the private
        // bytes, just without an ordinary image.
        LoadBitmapFromDib(&bitmap, dib);
    } catch (const Exception&) {
        return QImage();
    }
    if (bitmap.GetEmpty()) return QImage();
    return lumora_gdi::BitmapToImage(lumora_gdi::BitmapOf(bitmap.GetHandle())).convertToFormat(QImage::Format_RGB32);
}

// A DIB of an image from another program: through a 24-bit bitmap.
std::vector<uint8_t> DibOfImage(const QImage& src) {
    // Any source format is flattened to RGB32 first, which makes every pixel opaque.
    QImage img = src.convertToFormat(QImage::Format_RGB32);
    TBitmap bmp;
    bmp.SetPixelFormat(pf24bit);
    bmp.SetSize(img.width(), img.height());
    for (int y = 0; y < img.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        auto* out = static_cast<uint8_t*>(bmp.ScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // The bitmap's rows hold blue, green and red in that order.
            out[3 * x] = uint8_t(qBlue(in[x]));
            out[3 * x + 1] = uint8_t(qGreen(in[x]));
            out[3 * x + 2] = uint8_t(qRed(in[x]));
        }
    }
    return DibOfBitmap(&bmp);
}

QClipboard* Board() {
    // Makes sure the application object exists before its clipboard is asked for.
    lumora_backend::EnsureBackend();
    return QGuiApplication::clipboard();
}

// The registered viewer windows, newest last; only the newest is sent change notices.
std::vector<HWND>& Viewers() {
    static std::vector<HWND> v;
    return v;
}

}  // namespace

// Registering a name again returns its first id. New ids count up from 0xC000 in order of
// registration, so the third name gets 0xC002.
UINT RegisterClipboardFormat(const std::string& Name) {
    auto& names = FormatNames();
    for (auto& [id, n] : names)
        if (n == Name) return id;
    UINT id = UINT(0xC000 + names.size());
    names[id] = Name;
    return id;
}

std::string GetClipboardFormatName(UINT Format) {
    auto it = FormatNames().find(Format);
    return it == FormatNames().end() ? std::string() : it->second;
}

std::string MimeTypeOfClipboardFormat(UINT Format) {
    return MimeOf(Format).toStdString();
}

// Standard formats are tried first, so text/plain maps to CF_TEXT rather than its variants; 0
// means no format matches.
UINT ClipboardFormatOfMimeType(const std::string& Mime) {
    const QString m = QString::fromStdString(Mime);
    for (UINT f : {CF_TEXT, CF_DIB, CF_HDROP})
        if (MimeOf(f) == m) return f;
    for (auto& [id, name] : FormatNames())
        if (MimeOf(id) == m) return id;
    return 0;
}

// ---- TClipboard ------------------------------------------------------------------------------

struct TClipboard::Pending {
    // Owned while pending; Commit hands it to the clipboard and clears this pointer.
    TTextMimeData* Data = nullptr;
};

TClipboard::TClipboard() = default;

TClipboard::~TClipboard() {
    if (FPending) {
        delete FPending->Data;
        delete FPending;
    }
}

void TClipboard::Open() {
    // Only the outermost Open resets FEmptied, so the first write in a bracket starts fresh data
    // and later writes add to it.
    if (FOpenRefCount == 0) FEmptied = false;
    ++FOpenRefCount;
}

void TClipboard::Close() {
    // An unmatched Close does nothing; the last Close of a bracket publishes.
    if (FOpenRefCount == 0) return;
    if (--FOpenRefCount == 0) Commit();
}

// A bracket around Adding alone publishes an empty data object, which clears the clipboard.
void TClipboard::Clear() {
    Open();
    Adding();
    Close();
}

void TClipboard::Adding() {
    // The pending data is replaced only on the first write of a bracket, dropping anything left
    // unpublished.
    if (!FPending) FPending = new Pending;
    if (!FEmptied) {
        delete FPending->Data;
        FPending->Data = new TTextMimeData;
        FEmptied = true;
    }
}

void TClipboard::Commit() {
    if (!FPending || !FPending->Data) return;
    QMimeData* data = FPending->Data;
    FPending->Data = nullptr;
    // setMimeData takes ownership of the object, so the pending pointer is cleared first.
    Board()->setMimeData(data);
}

namespace {

// What a reader sees: the data being written inside a bracket, else the clipboard's.
const QMimeData* Current(TClipboard::Pending* pending, Integer openCount) {
    // A bracket that has written shows its unpublished data to readers, so a read after a write in
    // the same bracket sees that write.
    if (openCount > 0 && pending && pending->Data) return pending->Data;
    return Board()->mimeData();
}

}  // namespace

bool TClipboard::HasFormat(UINT Format) {
    const QMimeData* d = Current(FPending, FOpenRefCount);
    if (!d) return false;
    switch (Format) {
    case CF_TEXT:
    case CF_OEMTEXT:
    case CF_UNICODETEXT: return d->hasText();
    case CF_DIB:
    // Either this program's private DIB or another program's image counts.
    case CF_BITMAP: return d->hasFormat(kDibMime) || d->hasImage();
    case CF_HDROP: {
        std::vector<std::string> paths;
        return ClipboardFiles(d, paths);
    }
    // Registered and unknown formats are present when their MIME type is.
    default: return d->hasFormat(MimeOf(Format));
    }
}

int TClipboard::GetFormatCount() {
    int n = 0;
    // Each standard format is counted once; the three text formats are counted once, as CF_TEXT,
    // while CF_BITMAP and CF_DIB are both counted when an image is there.
    for (UINT f : {CF_TEXT, CF_BITMAP, CF_DIB, CF_HDROP})
        if (HasFormat(f)) ++n;
    for (auto& [id, name] : FormatNames())
        if (HasFormat(id)) ++n;
    return n;
}

UINT TClipboard::GetFormat(int Index) {
    int n = -1;
    // Walks in the same order as GetFormatCount, so index i is the i-th format counted there; n
    // starts at -1 so the first match is index 0.
    for (UINT f : {CF_TEXT, CF_BITMAP, CF_DIB, CF_HDROP})
        if (HasFormat(f) && ++n == Index) return f;
    for (auto& [id, name] : FormatNames())
        if (HasFormat(id) && ++n == Index) return id;
    // An index outside that count raises EListError.
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

std::string TClipboard::GetAsText() {
    const QMimeData* d = Current(FPending, FOpenRefCount);
    return d && d->hasText() ? d->text().toStdString() : std::string();
}

void TClipboard::SetAsText(std::string Value) {
    Open();
    // Close runs on both paths, so a failure does not leave the bracket open; when this is the
    // outermost bracket, its Close publishes the text.
    try {
        Adding();
        FPending->Data->SetPlainText(std::move(Value));
    } catch (...) {
        Close();
        throw;
    }
    Close();
}

std::vector<uint8_t> TClipboard::GetAsBytes(UINT Format) {
    const QMimeData* d = Current(FPending, FOpenRefCount);
    if (!d) return {};
    if (Format == CF_DIB || Format == CF_BITMAP) {
        if (d->hasFormat(kDibMime)) {
            QByteArray b = d->data(kDibMime);
            return std::vector<uint8_t>(b.begin(), b.end());
        }
        // An image from another program is turned into a 24-bit DIB.
        if (d->hasImage()) return DibOfImage(qvariant_cast<QImage>(d->imageData()));
        return {};
    }
    if (Format == CF_TEXT || Format == CF_OEMTEXT || Format == CF_UNICODETEXT) {
        // Every text format returns the UTF-8 bytes, without a terminating zero.
        std::string s = d->text().toStdString();
        return std::vector<uint8_t>(s.begin(), s.end());
    }
    if (Format == CF_HDROP) {
        std::vector<std::string> paths;
        return ClipboardFiles(d, paths) ? WriteDropFiles(paths) : std::vector<uint8_t>();
    }
    // Any other format is read under its MIME type; when that type is absent the result is empty.
    QByteArray b = d->data(MimeOf(Format));
    return std::vector<uint8_t>(b.begin(), b.end());
}

void TClipboard::SetAsBytes(UINT Format, const std::vector<uint8_t>& Data) {
    Open();
    try {
        Adding();
        QByteArray bytes(reinterpret_cast<const char*>(Data.data()), qsizetype(Data.size()));
        if (Format == CF_DIB || Format == CF_BITMAP) {
            // Both the exact bytes and, when the DIB loads, an ordinary image are stored, so this
            // program and others can both paste it.
            FPending->Data->setData(kDibMime, bytes);
            QImage img = ImageOfDib(Data);
            if (!img.isNull()) FPending->Data->setImageData(img);
        } else if (Format == CF_TEXT || Format == CF_OEMTEXT || Format == CF_UNICODETEXT) {
            FPending->Data->SetPlainText(std::string(Data.begin(), Data.end()));
        } else if (Format == CF_HDROP) {
            // File managers paste the copied-files list; other programs read the URI list.
            std::vector<std::string> paths;
            // A drop-files block that cannot be read puts nothing on the clipboard for this
            // format.
            if (ReadDropFiles(Data.data(), Data.size(), paths)) {
                FPending->Data->setData(kUriListMime, QByteArray::fromStdString(WriteUriList(paths)));
                FPending->Data->setData(kCopiedFilesMime,
                                        QByteArray::fromStdString(WriteGnomeCopiedFiles(paths, false)));
            }
        } else {
            FPending->Data->setData(MimeOf(Format), bytes);
        }
    } catch (...) {
        Close();
        throw;
    }
    Close();
}

HGLOBAL TClipboard::GetAsHandle(UINT Format) {
    std::vector<uint8_t> bytes = GetAsBytes(Format);
    // Empty data gives no handle rather than a zero-size block.
    if (bytes.empty()) return nullptr;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!h) return nullptr;
    // The caller owns the returned block.
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

void TClipboard::SetAsHandle(UINT Format, HGLOBAL Value) {
    if (!Value) return;
    size_t n = GlobalSize(Value);
    const auto* p = static_cast<const uint8_t*>(GlobalLock(Value));
    // The bytes are copied out before the block is freed below.
    std::vector<uint8_t> bytes(p, p + n);
    GlobalUnlock(Value);
    SetAsBytes(Format, bytes);
    // The clipboard owns the block now.
    GlobalFree(Value);
}

void TClipboard::AddChangeListener(TObject* Key, TNotifyEvent Listener) {
    // Adding under a key already present replaces its listener, so each key is called at most once
    // per change.
    RemoveChangeListener(Key);
    FListeners.push_back({Key, std::move(Listener)});
}

void TClipboard::RemoveChangeListener(TObject* Key) {
    FListeners.erase(std::remove_if(FListeners.begin(), FListeners.end(), [Key](auto& e) { return e.first == Key; }),
                     FListeners.end());
}

void TClipboard::NotifyChanged() {
    // Iterates over a copy, so a listener may add or remove listeners during the call.
    auto listeners = FListeners;
    for (auto& [key, fn] : listeners)
        if (fn) fn(this);
    auto& viewers = Viewers();
    // Only the newest viewer is sent WM_DRAWCLIPBOARD, and only while it is still a live control.
    if (!viewers.empty() && lumora_detail::IsLiveControl(viewers.back()))
        SendMessage(viewers.back(), WM_DRAWCLIPBOARD, 0, 0);
}

TClipboard* Clipboard() {
    // Made on first use and never freed.
    static TClipboard* c = new TClipboard();
    return c;
}

// ---- The viewer chain ------------------------------------------------------------------------

HWND SetClipboardViewer(HWND Wnd) {
    auto& v = Viewers();
    // Returns the previous newest viewer as the caller's next; the new viewer is sent
    // WM_DRAWCLIPBOARD at once.
    HWND next = v.empty() ? nullptr : v.back();
    v.push_back(Wnd);
    SendMessage(Wnd, WM_DRAWCLIPBOARD, 0, 0);
    return next;
}

bool ChangeClipboardChain(HWND Remove, HWND Next) {
    auto& v = Viewers();
    auto it = std::find(v.begin(), v.end(), Remove);
    // A window that is not in the chain gives false.
    if (it == v.end()) return false;
    v.erase(it);
    // The newest remaining viewer is told which window left and which window came after it.
    if (!v.empty() && lumora_detail::IsLiveControl(v.back()))
        SendMessage(v.back(), WM_CHANGECBCHAIN, reinterpret_cast<WPARAM>(Remove), reinterpret_cast<LPARAM>(Next));
    return true;
}

// The newest viewer, or nullptr when there is none.
HWND GetClipboardViewer() { return Viewers().empty() ? nullptr : Viewers().back(); }

// ---- Pictures --------------------------------------------------------------------------------


void TClipboard::Assign(TPersistent* Source) {
    // A picture contributes its graphic; a source that is neither a picture nor a graphic goes to
    // the base class.
    TGraphic* graphic = dynamic_cast<TGraphic*>(Source);
    if (auto* pic = dynamic_cast<TPicture*>(Source)) graphic = pic->GetGraphic();
    if (graphic) {
        if (auto* bmp = dynamic_cast<TBitmap*>(graphic)) {
            // A bitmap goes on as its exact DIB.
            SetAsBytes(CF_DIB, DibOfBitmap(bmp));
            return;
        }
        // Other pictures go on as what they look like.
        TBitmap tmp;
        tmp.SetPixelFormat(pf24bit);
        tmp.SetSize(graphic->GetWidth(), graphic->GetHeight());
        tmp.GetCanvas()->Draw(0, 0, graphic);
        SetAsBytes(CF_DIB, DibOfBitmap(&tmp));
        return;
    }
    TPersistent::Assign(Source);
}

void TClipboard::AssignTo(TPersistent* Dest) {
    TBitmap* bmp = dynamic_cast<TBitmap*>(Dest);
    // A picture is filled through its bitmap.
    if (auto* pic = dynamic_cast<TPicture*>(Dest)) bmp = pic->GetBitmap();
    if (bmp) {
        std::vector<uint8_t> dib = GetAsBytes(CF_DIB);
        // With neither a private DIB nor an image on the clipboard, EInvalidGraphic is raised.
        if (dib.empty()) throw EInvalidGraphic("Clipboard does not contain a supported graphic format");
        LoadBitmapFromDib(bmp, dib);
        return;
    }
    TPersistent::AssignTo(Dest);
}
