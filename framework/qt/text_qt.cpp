// Fonts and text output: the Windows font names mapped to installed fonts, text metrics,
// TextOut/ExtTextOut and DrawText with its formatting flags.

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QStringList>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "framework/backend.h"
#include "framework/graphics.h"
#include "framework/qt/gdi_backend.h"
#include "framework/sysutils.h"

using namespace lumora_gdi;

// Returns the primary screen's logical vertical DPI, rounded. If there is no screen or the value
// is not positive, it returns 96. The value is cached only once the backend has started, so a call
// made before startup returns 96 without fixing that value for later calls.
int ScreenPixelsPerInch() {
    static std::atomic<int> cached{0};
    if (int v = cached.load()) return v;
    int dpi = 96;
    if (BackendStarted()) {
        if (QScreen* s = QGuiApplication::primaryScreen()) dpi = int(std::lround(s->logicalDotsPerInchY()));
        if (dpi <= 0) dpi = 96;
        cached.store(dpi);
    }
    return dpi;
}

namespace lumora_gdi {

namespace {

// Guards the check and set of each font's engine and the recent-engines list in EngineOf. Without
// it, two threads measuring the same font could each build an engine.
std::mutex g_fontMutex;

// Windows face names and the installed families that stand in for them.
const std::map<std::string, const char*>& Substitutes() {
    // Keys must be lower case, because SubstituteFontName lowercases the requested name before
    // looking it up. A mixed-case key here would never match.
    static const std::map<std::string, const char*> table = {
        {"ms sans serif", "Liberation Sans"},
        {"microsoft sans serif", "Liberation Sans"},
        {"ms shell dlg", "Liberation Sans"},
        {"ms shell dlg 2", "Liberation Sans"},
        {"tahoma", "Liberation Sans"},
        {"arial", "Liberation Sans"},
        {"helv", "Liberation Sans"},
        {"helvetica", "Liberation Sans"},
        {"system", "Liberation Sans"},
        {"small fonts", "Liberation Sans"},
        {"segoe ui", "Liberation Sans"},
        {"trebuchet ms", "Liberation Sans"},
        {"comic sans ms", "Liberation Sans"},
        {"arial narrow", "Liberation Sans Narrow"},
        {"verdana", "DejaVu Sans"},
        {"lucida sans unicode", "DejaVu Sans"},
        {"marlett", "DejaVu Sans"},
        {"wingdings", "DejaVu Sans"},
        {"symbol", "DejaVu Sans"},
        {"times new roman", "Liberation Serif"},
        {"times", "Liberation Serif"},
        {"ms serif", "Liberation Serif"},
        {"tms rmn", "Liberation Serif"},
        {"georgia", "Liberation Serif"},
        {"book antiqua", "Liberation Serif"},
        {"garamond", "Liberation Serif"},
        {"courier new", "Liberation Mono"},
        {"courier", "Liberation Mono"},
        {"fixedsys", "Liberation Mono"},
        {"terminal", "Liberation Mono"},
        {"lucida console", "Liberation Mono"},
        {"consolas", "Liberation Mono"},
    };
    return table;
}

// Caches the result of a full family scan for each exact string, so a family's first answer is
// kept for the life of the process. The scan itself ignores case, but the cache key does not, so
// "Arial" and "arial" are each scanned once.
bool FamilyInstalled(const QString& family) {
    static std::map<QString, bool> known;
    auto it = known.find(family);
    if (it != known.end()) return it->second;
    const bool ok = QFontDatabase::families().contains(family, Qt::CaseInsensitive);
    known[family] = ok;
    return ok;
}

}  // namespace

QString SubstituteFontName(const std::string& name, int pitch) {
    std::string key(name);
    // Only the table lookup uses the lowered key. The install check below uses the name as given.
    std::transform(key.begin(), key.end(), key.begin(), AsciiLower);
    // An installed family is itself; only a missing one takes its stand-in.
    QString fam = QString::fromUtf8(name.c_str());
    if (fam.isEmpty() || !FamilyInstalled(fam)) {
        const auto& t = Substitutes();
        auto it = t.find(key);
        if (it != t.end()) fam = QString::fromLatin1(it->second);
    }
    // The low two bits of the pitch-and-family byte hold the pitch. Only FIXED_PITCH picks a
    // monospaced fallback; default and variable pitch both take the sans family.
    if (fam.isEmpty() || !FamilyInstalled(fam))
        fam = (pitch & 3) == FIXED_PITCH ? QStringLiteral("Liberation Mono") : QStringLiteral("Liberation Sans");
    if (!FamilyInstalled(fam))
        fam = (pitch & 3) == FIXED_PITCH ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans");
    return fam;
}

namespace {

// Whether two fonts make the same engine (the fields EngineOf reads are equal).
bool SameEngine(const LOGFONT& A, const LOGFONT& B) {
    // Fields not listed here, such as the charset and orientation, are ignored, so fonts that
    // differ only in those share one engine. The face compare is bounded by LF_FACESIZE, so a name
    // that fills the buffer still compares correctly.
    return A.lfHeight == B.lfHeight && A.lfWidth == B.lfWidth && A.lfEscapement == B.lfEscapement &&
           A.lfWeight == B.lfWeight && A.lfItalic == B.lfItalic && A.lfUnderline == B.lfUnderline &&
           A.lfStrikeOut == B.lfStrikeOut && A.lfQuality == B.lfQuality && A.lfPitchAndFamily == B.lfPitchAndFamily &&
           std::strncmp(A.lfFaceName, B.lfFaceName, LF_FACESIZE) == 0;
}

// The engines of the fonts made last, the latest first. A canvas whose font is assigned again and
// again (a control measuring the line height of each of its fonts) gets a new font each time,
// and the engine of an equal one. Never destroyed: the fonts must not outlive the toolkit.
constexpr size_t kRecentEngines = 16;
std::deque<std::pair<LOGFONT, std::shared_ptr<FontEngine>>>& RecentEngines() {
    // The list is ordered most recently used first and trimmed to kRecentEngines in EngineOf. The
    // engines are held by shared_ptr, so a dropped entry survives while any font still holds it.
    static auto* recent = new std::deque<std::pair<LOGFONT, std::shared_ptr<FontEngine>>>;
    return *recent;
}

}  // namespace

// Returns the font's engine, building it at most once per font. First it uses the font's own
// engine, then an equal font's engine from the recent list, else it builds a new QFont from the
// LOGFONT and records its metrics. All of this runs under g_fontMutex.
std::shared_ptr<FontEngine> EngineOf(HFONT__* f) {
    std::lock_guard<std::mutex> lock(g_fontMutex);
    // Once a font has an engine, it is returned as is and never rebuilt.
    if (f->engine) return f->engine;
    const LOGFONT& lf = f->lf;
    auto& recent = RecentEngines();
    for (auto it = recent.begin(); it != recent.end(); ++it)
        if (SameEngine(it->first, lf)) {
            f->engine = it->second;
            // Moving a hit to the front keeps the list in recency order, so pop_back below always
            // drops the least recently used engine.
            if (it != recent.begin()) {
                auto entry = std::move(*it);
                recent.erase(it);
                recent.push_front(std::move(entry));
            }
            return f->engine;
        }
    // The backend is started only on a miss, just before the first QFont is built here. Cache hits
    // above need no backend.
    EnsureBackend();
    auto fe = std::make_shared<FontEngine>();
    QFont font(SubstituteFontName(lf.lfFaceName, lf.lfPitchAndFamily));
    // A weight of 0 means FW_NORMAL. The value is clamped to the 1..1000 range that QFont::Weight
    // accepts.
    font.setWeight(QFont::Weight(std::clamp(lf.lfWeight ? int(lf.lfWeight) : FW_NORMAL, 1, 1000)));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    font.setKerning(false);
    if ((lf.lfPitchAndFamily & 3) == FIXED_PITCH) font.setStyleHint(QFont::Monospace);
    if (lf.lfQuality == NONANTIALIASED_QUALITY) font.setStyleStrategy(QFont::NoAntialias);
    // A height of 0 keeps this 12-pixel default.
    int px = 12;
    // A negative height is the character (em) height, used directly as the pixel size.
    if (lf.lfHeight < 0) {
        px = -lf.lfHeight;
    } else if (lf.lfHeight > 0) {
        // A positive height is the cell height: find the character size whose cell fits it.
        px = lf.lfHeight;
        font.setPixelSize(px);
        int cell = QFontMetrics(font).height();
        // Scales the first guess by the ratio of wanted to measured cell. For example, with
        // lfHeight 16 and a 19-pixel cell at 16px, px = round(16*16/19) = 13. The loop then steps
        // down at most four times while the cell still exceeds 16. It never grows, so a smaller
        // cell may remain.
        if (cell > 0) px = std::max(1, int(std::lround(double(lf.lfHeight) * px / cell)));
        for (int i = 0; i < 4; ++i) {
            font.setPixelSize(px);
            cell = QFontMetrics(font).height();
            if (cell > lf.lfHeight && px > 1) --px;
            else break;
        }
    }
    font.setPixelSize(std::max(1, px));
    // A positive width sets the stretch percentage against the average character width. For
    // example, asking for 8 with an average of 7 gives 8*100/7 = 114. The clamp keeps the value
    // inside Qt's 1..4000 stretch range.
    if (lf.lfWidth > 0) {
        const int avg = QFontMetrics(font).averageCharWidth();
        if (avg > 0) font.setStretch(std::clamp(int(lf.lfWidth * 100 / avg), 1, 4000));
    }
    QFontMetrics fm(font);
    fe->font = font;
    fe->ascent = fm.ascent();
    fe->descent = fm.descent();
    fe->height = fe->ascent + fe->descent;
    // Internal leading is the cell height minus the em pixel size, floored at 0.
    fe->internalLeading = std::max(0, fe->height - font.pixelSize());
    fe->externalLeading = std::max(0, fm.leading());
    fe->aveCharWidth = fm.averageCharWidth();
    fe->maxCharWidth = fm.maxWidth();
    // Reports the requested weight, not the weight Qt actually resolved.
    fe->weight = lf.lfWeight ? int(lf.lfWeight) : FW_NORMAL;
    fe->escapement = lf.lfEscapement;
    f->engine = fe;
    // The new engine goes to the front of the recent list, and the oldest entry is dropped past
    // 16.
    recent.emplace_front(lf, fe);
    if (recent.size() > kRecentEngines) recent.pop_back();
    return fe;
}

// Memoizes the advance of each exact string under widthsLock_, because one engine is shared by
// several fonts and threads. At 4096 entries the whole map is cleared before the new width is
// inserted. An empty string returns 0 without taking the lock.
int FontEngine::Advance(const QString& text) const {
    if (text.isEmpty()) return 0;
    std::lock_guard<std::mutex> lock(widthsLock_);
    auto it = widths_.constFind(text);
    if (it != widths_.constEnd()) return it.value();
    // A bounded memory: texts seen once (a long listing scrolled through) are forgotten in bulk.
    if (widths_.size() >= 4096) widths_.clear();
    const int width = QFontMetrics(font).horizontalAdvance(text);
    widths_.insert(text, width);
    return width;
}

// Converts UTF-8 to UTF-16 first, so the width cache is keyed by the converted text.
int TextWidthOf(const FontEngine& fe, const std::string& text) {
    if (text.empty()) return 0;
    return fe.Advance(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

namespace {

// The width of a text drawn with the given advances (one per UTF-16 unit), or its own. Summed in
// 64 bits and kept within what a device coordinate can take: advances come from files.
int CellWidth(const FontEngine& fe, const QString& qs, const int* dx) {
    // dx must hold one entry per UTF-16 unit, which is qs.size(), so a surrogate pair needs two
    // entries. With no dx, the font's own advance is used. The clamp bound 1 << 28 is 268435456.
    if (!dx) return fe.Advance(qs);
    int64_t w = 0;
    for (qsizetype i = 0; i < qs.size(); ++i) w += dx[i];
    constexpr int64_t limit = 1 << 28;
    return int(std::clamp<int64_t>(w, -limit, limit));
}

// Escapement is in tenths of a degree, counterclockwise. Qt's rotate turns clockwise on a y-down
// device, hence the negation: 900 becomes rotate(-90).
QTransform CellTransform(const FontEngine& fe, int x, int y) {
    QTransform t;
    t.translate(x, y);
    if (fe.escapement) t.rotate(-fe.escapement / 10.0);
    return t;
}

}  // namespace

// Draws text with (x, y) as the top-left of the unrotated cell, in coordinates already shifted by
// the DC offsets. A textSink is offered the text first, with the visible area cut to the extra
// clip; if it returns true, nothing else is drawn. Otherwise glyphs are rendered into an alpha
// mask covering the rotated cell, and the text colour is composited through it.
void RenderText(HDC__* dc, const FontEngine& fe, int x, int y, const std::string& text, const QRegion* clip,
                const int* dx) {
    if (text.empty()) return;
    const QString qs = QString::fromUtf8(text.data(), qsizetype(text.size()));
    const int w = CellWidth(fe, qs, dx);
    // A margin of one line height plus 2 on every side leaves room for glyphs that overhang the
    // cell, such as italics, accents and underlines.
    const int margin = fe.height + 2;
    const QTransform t = CellTransform(fe, x, y);
    if (dc->textSink) {
        QRegion area = dc->Visible();
        if (clip) area &= *clip;
        if (dc->textSink(fe, t, qs, area, dx, RgbOf(dc->st.text))) return;
    }
    // Mapping the rotated rectangle gives its axis-aligned bounds, so the mask covers the whole
    // turned cell.
    QRect box = t.mapRect(QRectF(-margin, -margin, w + 2 * margin, fe.height + 2 * margin)).toAlignedRect();
    QRegion area = dc->Visible();
    if (clip) area &= *clip;
    // The box is only cut to the visible area's bounding rectangle. Finer clipping is left to the
    // mask and to CompositeMask.
    box &= area.boundingRect();
    if (box.isEmpty()) return;
    QImage mask(box.size(), QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::TextAntialiasing, !(fe.font.styleStrategy() & QFont::NoAntialias));
        p.setFont(fe.font);
        // Only alpha is kept in an Alpha8 image, so a white pen yields full coverage where glyphs
        // are solid.
        p.setPen(Qt::white);
        QTransform tt = t;
        // Shifts drawing by the box origin, so mask pixel (0, 0) lines up with box.topLeft() on
        // the DC.
        tt *= QTransform::fromTranslate(-box.left(), -box.top());
        p.setTransform(tt);
        if (dx) {
            int at = 0;
            for (qsizetype i = 0; i < qs.size(); ++i) {
                // Each UTF-16 unit is drawn on its own at the running sum of the given advances,
                // with the baseline at ascent. This replaces the font's own spacing.
                p.drawText(QPointF(at, fe.ascent), QString(qs[i]));
                at += dx[i];
            }
        } else {
            p.drawText(QPointF(0, fe.ascent), qs);
        }
    }
    if (clip) {
        // Remove coverage outside the extra clip.
        const QRegion outside = QRegion(box) - (*clip & box);
        for (const QRect& r : outside)
            for (int yy = r.top(); yy <= r.bottom(); ++yy)
                std::memset(mask.scanLine(yy - box.top()) + (r.left() - box.left()), 0, size_t(r.width()));
    }
    Paint paint = SolidPaint(RgbOf(dc->st.text));
    // On monochrome surfaces the text colour is reduced to monochrome before compositing.
    if (dc->surface().fmt == PixFmt::Mono) paint.ToMonochrome();
    CompositeMask(dc, mask, box.topLeft(), paint, nullptr, R2_COPYPEN, Coverage::Blend);
}

}  // namespace lumora_gdi

namespace {

// Uses the stock SYSTEM_FONT when the DC has no font selected. The caller's hold keeps the engine
// alive while the returned reference is in use.
FontEngine& DCFont(HDC__* d, std::shared_ptr<FontEngine>& hold) {
    HFONT__* f = d->st.font.get();
    hold = EngineOf(f ? f : static_cast<HFONT__*>(FromHandle(GetStockObject(SYSTEM_FONT))));
    return *hold;
}

// A negative count means the text is NUL-terminated. Otherwise exactly count bytes are taken. A
// null pointer gives an empty string.
std::string Slice(const char* text, int count) {
    if (!text) return {};
    return count < 0 ? std::string(text) : std::string(text, size_t(count));
}

// Fills the text cell (rotated with the font) with the background colour.
void FillCell(HDC__* d, const FontEngine& fe, int x, int y, int w, const QRegion* clip) {
    // Rotated cells become a polygon region; unrotated cells become a plain rectangle of the text
    // width and font height.
    const QTransform t = CellTransform(fe, x, y);
    QRegion cell;
    if (fe.escapement) {
        const QPolygon turned = t.map(QPolygon(QRect(0, 0, w, fe.height)));
        // A region is made row by row over the polygon's whole height: a turned cell reaching far
        // past the device (a long text, a huge font) is cut to a margin around it first, so that
        // its cost is the device's.
        const QRect around = d->Visible().boundingRect().adjusted(-64, -64, 64, 64);
        // A turned cell inside the margin is used whole, one that crosses it is cut to it, and one
        // wholly outside leaves the region empty, so nothing is filled.
        if (around.contains(turned.boundingRect()))
            cell = QRegion(turned, Qt::OddEvenFill);
        else if (around.intersects(turned.boundingRect()))
            cell = QRegion(QPolygonF(turned).intersected(QPolygonF(QRectF(around))).toPolygon(), Qt::OddEvenFill);
    } else {
        cell = QRegion(x, y, w, fe.height);
    }
    if (clip) cell &= *clip;
    Paint bk = SolidPaint(RgbOf(d->st.bk));
    FillDeviceRegion(d, cell, bk, R2_COPYPEN);
}

}  // namespace

// Turns the reference point into the cell's top-left using the text alignment, handles the
// optional opaque fill and clip rectangle, fills the cell background in OPAQUE mode, then renders.
// Returns false only for an invalid DC.
bool ExtTextOut(HDC dc, int x, int y, UINT options, const TRect* rect, const char* text, int count, const int* dx) {
    HDC__* d = DC(dc);
    if (!d) return false;
    std::shared_ptr<FontEngine> hold;
    const FontEngine& fe = DCFont(d, hold);
    const std::string s = Slice(text, count);
    const UINT align = d->st.textAlign;
    // With TA_UPDATECP, the given x and y are ignored and the DC's current position is used
    // instead.
    if (align & TA_UPDATECP) {
        x = d->st.pos.X;
        y = d->st.pos.Y;
    }
    const int w = dx ? CellWidth(fe, QString::fromUtf8(s.data(), qsizetype(s.size())), dx) : TextWidthOf(fe, s);
    // Reference point to the cell's top-left corner, along the text's direction.
    double ox = 0, oy = 0;
    // TA_CENTER is matched on all of its bits before TA_RIGHT is tested. The offset uses integer
    // halving: a width of 101 gives -50.
    if ((align & TA_CENTER) == TA_CENTER) ox = -w / 2;
    else if (align & TA_RIGHT) ox = -w;
    // TA_BASELINE is likewise matched whole before TA_BOTTOM. For baseline alignment the cell top
    // sits ascent pixels above y, for example 13.
    if ((align & TA_BASELINE) == TA_BASELINE) oy = -fe.ascent;
    else if (align & TA_BOTTOM) oy = -fe.height;
    // The offset turns with the font, so alignment follows the text's direction. With escapement
    // 900, the baseline offset (0, -13) maps to (-13, 0).
    const QPointF off = CellTransform(fe, 0, 0).map(QPointF(ox, oy));
    const int cx = x + d->dx() + int(std::lround(off.x()));
    const int cy = y + d->dy() + int(std::lround(off.y()));
    QRegion clipRgn;
    const QRegion* clip = nullptr;
    if (rect) {
        // The TRect edges become a QRect whose width is Right - Left and height Bottom - Top,
        // moved by the DC offsets.
        const QRect r(rect->Left + d->dx(), rect->Top + d->dy(), rect->Right - rect->Left, rect->Bottom - rect->Top);
        // ETO_OPAQUE fills the whole rectangle whatever the background mode is, and the cell fill
        // below is then skipped.
        if (options & ETO_OPAQUE) FillDeviceRect(d, r, SolidPaint(RgbOf(d->st.bk)), R2_COPYPEN);
        // Only ETO_CLIPPED makes the rectangle a clip for both the text and the cell fill. Without
        // it, the rectangle only bounds the opaque fill.
        if (options & ETO_CLIPPED) {
            clipRgn = QRegion(r);
            clip = &clipRgn;
        }
    }
    if (!(options & ETO_OPAQUE) && d->st.bkMode == OPAQUE && w > 0) FillCell(d, fe, cx, cy, w, clip);
    RenderText(d, fe, cx, cy, s, clip, dx);
    // The current position moves along x only, by the unrotated width, and does not move at all
    // for right-aligned text.
    if (align & TA_UPDATECP) d->st.pos.X += (align & TA_RIGHT) ? 0 : w;
    return true;
}

bool TextOut(HDC dc, int x, int y, const char* text, int count) {
    return ExtTextOut(dc, x, y, 0, nullptr, text, count, nullptr);
}

// The width is the plain advance of the bytes (negative count reads up to the NUL), with no tab
// expansion. The height is the cell height.
bool GetTextExtentPoint32(HDC dc, const char* text, int count, TSize* size) {
    HDC__* d = DC(dc);
    if (!d || !size) return false;
    std::shared_ptr<FontEngine> hold;
    const FontEngine& fe = DCFont(d, hold);
    size->cx = TextWidthOf(fe, Slice(text, count));
    size->cy = fe.height;
    return true;
}

// Size fields come from the engine. Style fields come from the selected font; with no font
// selected, they stay zero from the reset. Both digitized aspects are the screen DPI.
bool GetTextMetrics(HDC dc, TEXTMETRIC* tm) {
    HDC__* d = DC(dc);
    if (!d || !tm) return false;
    std::shared_ptr<FontEngine> hold;
    const FontEngine& fe = DCFont(d, hold);
    *tm = TEXTMETRIC();
    tm->tmHeight = fe.height;
    tm->tmAscent = fe.ascent;
    tm->tmDescent = fe.descent;
    tm->tmInternalLeading = fe.internalLeading;
    tm->tmExternalLeading = fe.externalLeading;
    tm->tmAveCharWidth = fe.aveCharWidth;
    tm->tmMaxCharWidth = fe.maxCharWidth;
    tm->tmWeight = fe.weight;
    tm->tmOverhang = 0;
    tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = ScreenPixelsPerInch();
    HFONT__* f = d->st.font.get();
    if (f) {
        tm->tmItalic = f->lf.lfItalic;
        tm->tmUnderlined = f->lf.lfUnderline;
        tm->tmStruckOut = f->lf.lfStrikeOut;
        tm->tmPitchAndFamily = (f->lf.lfPitchAndFamily & 3) == FIXED_PITCH ? 0 : 1;  // set bit: variable pitch
        tm->tmCharSet = f->lf.lfCharSet;
    }
    return true;
}

// With a null buffer, returns the name length plus the terminator. Otherwise copies at most count
// - 1 characters, terminates the buffer and returns the number copied: "Arial" with count 3 gives
// "Ar" and 2. Unlike the other calls here, it returns 0 when no font is selected rather than using
// the stock font.
int GetTextFace(HDC dc, int count, char* faceName) {
    HDC__* d = DC(dc);
    if (!d || !d->st.font) return 0;
    const char* name = d->st.font->lf.lfFaceName;
    const int len = int(std::strlen(name));
    if (!faceName) return len + 1;
    if (count <= 0) return 0;
    const int n = std::min(len, count - 1);
    std::memcpy(faceName, name, size_t(n));
    faceName[n] = 0;
    return n;
}

// ---------------------------------------------------------------------------------------------
// DrawText

namespace {

// Bundles what the DrawText helpers need. tabWidth is in pixels. fe is held by reference, so the
// engine must outlive the layout; DrawText keeps it through hold.
struct TextLayout {
    const FontEngine& fe;
    QFontMetrics fm;
    int tabWidth;
    bool expandTabs;
    explicit TextLayout(const FontEngine& f, int tab, bool expand)
        : fe(f), fm(f.font), tabWidth(tab), expandTabs(expand) {}

    // Width of a line with tabs stopping at multiples of the tab width.
    int Width(const QString& s) const {
        if (!expandTabs || !s.contains('\t')) return fe.Advance(s);
        int x = 0;
        qsizetype start = 0;
        for (;;) {
            const qsizetype tab = s.indexOf('\t', start);
            x += fe.Advance(s.mid(start, tab < 0 ? -1 : tab - start));
            if (tab < 0) break;
            // A tab always moves to the next multiple of tabWidth, even from an exact stop. With
            // 56, x 60 becomes 112 and x 56 also becomes 112. With 0, tabs add nothing.
            x = tabWidth > 0 ? (x / tabWidth + 1) * tabWidth : x;
            start = tab + 1;
        }
        return x;
    }
};

struct WrappedLine {
    QString text;
    qsizetype start = 0;  // offset in the prefix-free text, -1 when changed by an ellipsis
};

// Greedy word wrapping of one paragraph into lines that fit the width.
void WrapParagraph(const TextLayout& lay, const QString& para, qsizetype base, int width,
                   std::vector<WrappedLine>& out) {
    // An empty paragraph still yields one empty line, so blank lines keep their height.
    if (para.isEmpty()) {
        out.push_back({QString(), base});
        return;
    }
    auto isSpace = [](QChar c) { return c == ' ' || c == '\t'; };
    qsizetype lineStart = 0;
    qsizetype i = 0;
    const qsizetype n = para.size();
    while (lineStart < n) {
        qsizetype lastFit = -1;  // end (exclusive) of the last word that fits
        i = lineStart;
        while (i < n) {
            // Each step extends the candidate by the following spaces and then the next word.
            qsizetype e = i;
            while (e < n && isSpace(para[e])) ++e;
            while (e < n && !isSpace(para[e])) ++e;
            QString candidate = para.mid(lineStart, e - lineStart);
            while (!candidate.isEmpty() && isSpace(candidate.back())) candidate.chop(1);
            // A word is added if it fits or if nothing fits yet. An over-wide word is therefore
            // placed alone on its own line and never broken.
            if (lay.Width(candidate) <= width || lastFit < 0) {
                lastFit = e;
                i = e;
                if (lay.Width(candidate) > width) break;  // a lone word wider than the line
            } else {
                break;
            }
        }
        // Trailing spaces are dropped here, and the next line skips its leading spaces below.
        // Offsets therefore jump over the spaces at a break.
        QString text = para.mid(lineStart, lastFit - lineStart);
        while (!text.isEmpty() && isSpace(text.back())) text.chop(1);
        // base + lineStart locates the line in the whole prefix-free text, which DrawText needs to
        // place the underline.
        out.push_back({text, base + lineStart});
        lineStart = lastFit;
        while (lineStart < n && isSpace(para[lineStart])) ++lineStart;
    }
}

// Chops one UTF-16 unit at a time until text plus "..." fits. If nothing fits, it returns "..."
// alone, even when that is wider than the line.
QString EllipsizeEnd(const TextLayout& lay, const QString& s, int width) {
    const QString dots = QStringLiteral("...");
    QString t = s;
    while (!t.isEmpty() && lay.Width(t + dots) > width) t.chop(1);
    return t + dots;
}

// Keeps the last path component with its separator and shortens the head: "C:\dir\file.txt" may
// become "C:\d...\file.txt". A separator at position 0 or none at all falls back to an end
// ellipsis.
QString EllipsizePath(const TextLayout& lay, const QString& s, int width) {
    const QString dots = QStringLiteral("...");
    const qsizetype slash = std::max(s.lastIndexOf('/'), s.lastIndexOf('\\'));
    if (slash <= 0) return EllipsizeEnd(lay, s, width);
    const QString tail = s.mid(slash);
    QString head = s.left(slash);
    while (!head.isEmpty() && lay.Width(head + dots + tail) > width) head.chop(1);
    // When even "..." plus the tail is too wide, the end ellipsis is applied to that whole string.
    if (head.isEmpty() && lay.Width(dots + tail) > width) return EllipsizeEnd(lay, dots + tail, width);
    return head + dots + tail;
}

}  // namespace

// Strips prefix marks, splits the text into lines (wrapping if asked), applies ellipses and
// measures. DT_CALCRECT stops there. Otherwise each line is aligned and drawn with its background,
// tab stops and underline. Returns 0 for a missing DC or rect.
int DrawText(HDC dc, const char* text, int count, TRect* rect, UINT format) {
    HDC__* d = DC(dc);
    if (!d || !rect) return 0;
    std::shared_ptr<FontEngine> hold;
    const FontEngine& fe = DCFont(d, hold);
    const std::string src = Slice(text, count);
    int tabChars = 8;
    // DT_TABSTOP reads the tab size in characters from bits 8-15, so (4 << 8) | DT_TABSTOP means
    // 4. Those bits are then cleared, so they are not read as other flags.
    if (format & DT_TABSTOP) {
        tabChars = int((format >> 8) & 0xFF);
        format &= ~0xFF00u;
        format |= DT_TABSTOP;
    }
    const bool single = format & DT_SINGLELINE;
    const bool expand = format & DT_EXPANDTABS;
    // Tab stops are measured in average character widths, for example 8 * 7 = 56 pixels. A zero
    // average counts as 1.
    TextLayout lay(fe, tabChars * std::max(1, fe.aveCharWidth), expand);
    // External leading widens only the line spacing, never the background cell.
    const int lineH = fe.height + ((format & DT_EXTERNALLEADING) ? fe.externalLeading : 0);

    // Prefix characters: "&x" underlines x, "&&" is a literal ampersand.
    QString raw = QString::fromUtf8(src.data(), qsizetype(src.size()));
    QString plain;
    qsizetype underline = -1;
    if (format & DT_NOPREFIX) {
        plain = raw;
    } else {
        // An '&' before another character is dropped and that character is kept; only the first
        // such position is recorded for underlining. "&File" gives "File" with underline 0, "A&&B"
        // gives "A&B", and a trailing lone '&' is dropped.
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw[i] == '&') {
                if (i + 1 < raw.size() && raw[i + 1] == '&') {
                    plain += '&';
                    ++i;
                } else if (i + 1 < raw.size()) {
                    if (underline < 0) underline = plain.size();
                }
                continue;
            }
            plain += raw[i];
        }
    }
    // Without DT_EXPANDTABS, tabs become single spaces for both measuring and drawing.
    if (!expand) plain.replace('\t', ' ');

    const int width = rect->Right - rect->Left;
    std::vector<WrappedLine> lines;
    // In single-line mode, line breaks are removed rather than turned into spaces.
    if (single) {
        QString s = plain;
        s.remove('\r');
        s.remove('\n');
        lines.push_back({s, 0});
    } else {
        qsizetype start = 0;
        // The loop runs one past the end so the last paragraph is emitted, including an empty one
        // after a trailing break. "\r\n" counts as one break, so "a\r\nb" gives "a" at 0 and "b"
        // at 3.
        for (qsizetype i = 0; i <= plain.size(); ++i) {
            const bool end = i == plain.size();
            if (!end && plain[i] != '\r' && plain[i] != '\n') continue;
            const QString para = plain.mid(start, i - start);
            if (format & DT_WORDBREAK) WrapParagraph(lay, para, start, width, lines);
            else lines.push_back({para, start});
            if (!end && plain[i] == '\r' && i + 1 < plain.size() && plain[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    // DT_PATH_ELLIPSIS takes precedence; DT_END_ELLIPSIS and DT_WORD_ELLIPSIS both cut at the end.
    // A shortened line's start becomes -1, so it gets no underline.
    if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) {
        for (WrappedLine& l : lines) {
            if (lay.Width(l.text) <= width) continue;
            l.text = (format & DT_PATH_ELLIPSIS) ? EllipsizePath(lay, l.text, width) : EllipsizeEnd(lay, l.text, width);
            l.start = -1;
        }
    }

    int maxW = 0;
    for (const WrappedLine& l : lines) maxW = std::max(maxW, lay.Width(l.text));
    // Empty source text reports height 0, even though it produced one empty line.
    const int total = src.empty() ? 0 : int(lines.size()) * lineH;
    // Only measures: Right becomes Left plus the widest line and Bottom becomes Top plus the total
    // height. Wrapping used the incoming width.
    if (format & DT_CALCRECT) {
        rect->Right = rect->Left + (src.empty() ? 0 : maxW);
        rect->Bottom = rect->Top + total;
        return total;
    }
    if (src.empty()) return 0;

    int y = rect->Top;
    if (single) {
        // Vertical placement applies only to single lines; multi-line text always starts at Top. A
        // 30-pixel rect with a 16-pixel line gives y = Top + 7.
        if (format & DT_VCENTER) y = rect->Top + (rect->Bottom - rect->Top - lineH) / 2;
        else if (format & DT_BOTTOM) y = rect->Bottom - lineH;
    }
    // For vertically placed single lines, the result is the line's bottom measured from Top, for
    // example 7 + 16 = 23. Otherwise it is the total height.
    const int result = single && (format & (DT_VCENTER | DT_BOTTOM)) ? y - rect->Top + lineH : total;
    QRegion clipRgn;
    const QRegion* clip = nullptr;
    if (!(format & DT_NOCLIP)) {
        clipRgn = QRegion(rect->Left + d->dx(), rect->Top + d->dy(), width, rect->Bottom - rect->Top);
        clip = &clipRgn;
    }
    Paint ink = SolidPaint(RgbOf(d->st.text));
    if (d->surface().fmt == PixFmt::Mono) ink.ToMonochrome();
    for (const WrappedLine& l : lines) {
        const int lw = lay.Width(l.text);
        int x = rect->Left;
        // Centering uses (width - lw) / 2, which goes negative for a line wider than the rect, so
        // the line extends left of it.
        if (format & DT_CENTER) x = rect->Left + (width - lw) / 2;
        else if (format & DT_RIGHT) x = rect->Right - lw;
        const int dxp = x + d->dx(), dyp = y + d->dy();
        // In OPAQUE mode, each line's background is its own width by the font height, not the full
        // rect or the line spacing.
        if (d->st.bkMode == OPAQUE && lw > 0 && !(format & DT_PREFIXONLY)) {
            QRegion cell(dxp, dyp, lw, fe.height);
            if (clip) cell &= *clip;
            FillDeviceRegion(d, cell, SolidPaint(RgbOf(d->st.bk)), R2_COPYPEN);
        }
        if (!(format & DT_PREFIXONLY)) {
            // Tab-separated pieces at their tab stops.
            qsizetype start = 0;
            int at = 0;
            for (;;) {
                const qsizetype tab = expand ? l.text.indexOf('\t', start) : -1;
                const QString piece = l.text.mid(start, tab < 0 ? -1 : tab - start);
                // Each tab-separated piece is converted back to UTF-8 for RenderText and drawn at
                // its stop.
                RenderText(d, fe, dxp + at, dyp, piece.toStdString(), clip);
                if (tab < 0) break;
                at += fe.Advance(piece);
                // Uses the same stop rule as TextLayout::Width, so drawn positions match measured
                // widths.
                at = lay.tabWidth > 0 ? (at / lay.tabWidth + 1) * lay.tabWidth : at;
                start = tab + 1;
            }
        }
        // The underline is drawn only when the line was not ellipsized, it contains the marked
        // position, and DT_HIDEPREFIX is off. With DT_PREFIXONLY, the underline is all that is
        // drawn.
        if (underline >= 0 && l.start >= 0 && !(format & DT_HIDEPREFIX) && underline >= l.start &&
            underline < l.start + l.text.size()) {
            const qsizetype k = underline - l.start;
            const int ux = lay.Width(l.text.left(k));
            const int uw = lay.fm.horizontalAdvance(l.text.mid(k, 1));
            // A 1-pixel line one pixel below the baseline, as wide as the marked character and at
            // least 1 pixel wide.
            QRegion ul(dxp + ux, dyp + fe.ascent + 1, std::max(1, uw), 1);
            if (clip) ul &= *clip;
            FillDeviceRegion(d, ul, ink, R2_COPYPEN);
        }
        y += lineH;
    }
    return result;
}

// Passes the byte size, so embedded NULs are kept rather than ending the text.
int DrawText(HDC dc, const std::string& text, TRect* rect, UINT format) {
    return DrawText(dc, text.data(), int(text.size()), rect, format);
}
