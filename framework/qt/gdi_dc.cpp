// Drawing objects, device contexts, their state, regions and clipping.

#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>

#include "framework/dib_reader.h"
#include "framework/graphics.h"
#include "framework/memory_limits.h"
#include "framework/qt/gdi_backend.h"

using namespace lumora_gdi;

namespace lumora_gdi {

// Stock objects are never counted, so AddRef and Release leave them alone and they are never
// freed.
void AddRef(GdiObject* o) {
    if (o && !o->stock) o->refs.fetch_add(1, std::memory_order_relaxed);
}

void Release(GdiObject* o) {
    if (!o || o->stock) return;
    // fetch_sub returns the count before the decrement, so a result of 1 means this call dropped
    // the last reference; acq_rel makes other threads' earlier writes to the object visible before
    // it is deleted.
    if (o->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        // Clearing the tag before the delete makes FromHandle reject this handle from now on.
        o->magic = 0;
        delete o;
    }
}

// A handle is the object's own address; it is accepted only when the object's tag equals
// GdiObject::Magic, and anything else, null included, gives nullptr.
GdiObject* FromHandle(const void* h) {
    if (!h) return nullptr;
    auto* o = static_cast<GdiObject*>(const_cast<void*>(h));
    return o->magic == GdiObject::Magic ? o : nullptr;
}

// Checks the context's own tag in the same way, so DC() doubles as the validity test at the top of
// every context call below.
HDC__* DC(HDC dc) {
    return dc && dc->magic == HDC__::Magic ? dc : nullptr;
}

namespace {

// A rectangle larger than any surface, standing for "no clipping".
const QRect kWhole(-(1 << 27), -(1 << 27), 1 << 28, 1 << 28);

// Maps a region to the GDI kind codes: empty gives NULLREGION, one rectangle gives SIMPLEREGION,
// and several rectangles (an ellipse or an L shape, say) give COMPLEXREGION.
int RegionKind(const QRegion& r) {
    if (r.isEmpty()) return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

template <class T>
T* MakeStock(T* o) {
    // Marking an object stock makes DeleteObject answer true without freeing it, and makes AddRef
    // and Release ignore it.
    o->stock = true;
    return o;
}

HPEN__* StockPen(int style, COLORREF c) {
    auto* p = MakeStock(new HPEN__);
    p->style = style;
    p->color = c;
    return p;
}

HBRUSH__* StockBrush(int style, COLORREF c) {
    auto* b = MakeStock(new HBRUSH__);
    b->style = style;
    b->color = c;
    return b;
}

HFONT__* StockFont(const char* face, int height, int weight, int pitch) {
    auto* f = MakeStock(new HFONT__);
    f->lf.lfHeight = height;
    f->lf.lfWeight = weight;
    f->lf.lfPitchAndFamily = BYTE(pitch);
    // At most LF_FACESIZE - 1 characters are copied, so the last byte of the face name is never
    // overwritten.
    std::strncpy(f->lf.lfFaceName, face, LF_FACESIZE - 1);
    return f;
}

// Holds every shared object: the entries GetStockObject hands out by index, one solid brush per
// system colour, and the 1x1 one-bit bitmap that a new memory context starts with.
struct Stock {
    GdiObject* objects[18] = {};
    HBRUSH__* sysBrushes[SysColorCount] = {};
    HBITMAP__* monoBitmap = nullptr;
    Stock() {
        objects[WHITE_BRUSH] = StockBrush(BS_SOLID, RGB(255, 255, 255));
        objects[LTGRAY_BRUSH] = StockBrush(BS_SOLID, RGB(192, 192, 192));
        objects[GRAY_BRUSH] = StockBrush(BS_SOLID, RGB(128, 128, 128));
        objects[DKGRAY_BRUSH] = StockBrush(BS_SOLID, RGB(64, 64, 64));
        objects[BLACK_BRUSH] = StockBrush(BS_SOLID, RGB(0, 0, 0));
        objects[NULL_BRUSH] = StockBrush(BS_NULL, 0);
        objects[WHITE_PEN] = StockPen(PS_SOLID, RGB(255, 255, 255));
        objects[BLACK_PEN] = StockPen(PS_SOLID, 0);
        objects[NULL_PEN] = StockPen(PS_NULL, 0);
        objects[OEM_FIXED_FONT] = StockFont("Terminal", 12, FW_NORMAL, FIXED_PITCH);
        objects[ANSI_FIXED_FONT] = StockFont("Courier", 13, FW_NORMAL, FIXED_PITCH);
        objects[ANSI_VAR_FONT] = StockFont("MS Sans Serif", 13, FW_NORMAL, VARIABLE_PITCH);
        objects[SYSTEM_FONT] = StockFont("System", 16, FW_BOLD, VARIABLE_PITCH);
        objects[DEVICE_DEFAULT_FONT] = StockFont("System", 16, FW_BOLD, VARIABLE_PITCH);
        objects[SYSTEM_FIXED_FONT] = StockFont("Fixedsys", 15, FW_NORMAL, FIXED_PITCH);
        objects[DEFAULT_GUI_FONT] = StockFont("MS Sans Serif", -11, FW_NORMAL, VARIABLE_PITCH);
        auto* pal = MakeStock(new HPALETTE__);
        // The default palette is filled from the table below, one PALETTEENTRY per colour, each
        // with a flag byte of 0.
        for (int i = 0; i < 20; ++i) {
            // The twenty static colours: the classic sixteen and four extra greys and tints.
            static const COLORREF statics[20] = {
                RGB(0, 0, 0),       RGB(128, 0, 0),     RGB(0, 128, 0),     RGB(128, 128, 0),   RGB(0, 0, 128),
                RGB(128, 0, 128),   RGB(0, 128, 128),   RGB(192, 192, 192), RGB(192, 220, 192), RGB(166, 202, 240),
                RGB(255, 251, 240), RGB(160, 160, 164), RGB(128, 128, 128), RGB(255, 0, 0),     RGB(0, 255, 0),
                RGB(255, 255, 0),   RGB(0, 0, 255),     RGB(255, 0, 255),   RGB(0, 255, 255),   RGB(255, 255, 255)};
            pal->entries.push_back({GetRValue(statics[i]), GetGValue(statics[i]), GetBValue(statics[i]), 0});
        }
        objects[DEFAULT_PALETTE] = pal;
        // The system-colour brushes hold the colour GetSysColor gives at construction; later
        // changes to system colours do not reach them.
        for (int i = 0; i < SysColorCount; ++i) sysBrushes[i] = StockBrush(BS_SOLID, GetSysColor(i));
        monoBitmap = MakeStock(new HBITMAP__);
        // One bit per pixel, one pixel; Allocate pads the row to 4 bytes, and the first byte is
        // then zeroed directly.
        monoBitmap->Allocate(1, 1, 1, 0);
        monoBitmap->bits[0] = 0;
    }
};

Stock& TheStock() {
    // Built on first use (a function-local static initialises safely across threads) and never
    // deleted, so stock handles stay valid until the process ends.
    static Stock* s = new Stock;
    return *s;
}

// The hatch patterns, 8 rows of 8 pixels, the leftmost pixel in the top bit.
const uint8_t kHatch[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal: down left to right
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal: up left to right
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

// With no clip set, the current clip counts as kWhole, so combining with it behaves like combining
// with "everything": AND gives the other region, DIFF gives everything outside it.
QRegion WholeOr(const DCState& st) {
    return st.hasClip ? st.clip : QRegion(kWhole);
}

// The result is the kind of the whole visible region (surface bounds, system clip and the new clip
// together), not of r alone, so clipping to an area off the surface reports NULLREGION.
int SetClip(HDC__* d, const QRegion& r) {
    d->st.hasClip = true;
    d->st.clip = r;
    return RegionKind(d->Visible());
}

}  // namespace

// Built like a memory context and then switched to Image; the Ref to the stock bitmap is dropped,
// because surface() reads the QImage for any kind other than Memory.
HDC CreateImageDC(QImage* image) {
    HDC dc = CreateCompatibleDC(nullptr);
    dc->kind = HDC__::Kind::Image;
    dc->bitmap = Ref<HBITMAP__>();
    dc->image = image;
    return dc;
}

// Retargets only Image contexts; other kinds and invalid handles are left unchanged.
void SetImageDCTarget(HDC dc, QImage* image) {
    if (HDC__* d = DC(dc); d && d->kind == HDC__::Kind::Image) d->image = image;
}

Paint SolidPaint(uint32_t rgb) {
    Paint p;
    p.kind = Paint::Solid;
    p.color = rgb;
    return p;
}

// Turns a brush into the Paint the span painters use; a null brush, BS_NULL and unknown styles
// leave p default-constructed.
Paint BrushPaint(HDC__* dc, HBRUSH__* brush, bool forBlit) {
    Paint p;
    if (!brush) return p;
    switch (brush->style) {
    case BS_SOLID:
        p = SolidPaint(RgbOf(brush->color));
        break;
    case BS_HATCHED: {
        p.kind = Paint::Tile;
        p.tw = p.th = 8;
        p.tile.resize(64);
        // Hatch gaps take the background colour, except on a transparent-mode context outside
        // blits, where the opaque mask keeps only the hatch lines.
        const bool transparent = !forBlit && dc->st.bkMode == TRANSPARENT;
        if (transparent) p.opaque.assign(64, 0);
        const uint32_t fg = RgbOf(brush->color), bg = RgbOf(dc->st.bk);
        // The index is clamped a second time here, so a brush whose hatch field holds anything
        // from 0 to 5 is accepted.
        const int h = std::clamp(brush->hatch, 0, 5);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // Bit 0x80 >> x picks column x of row y, so x = 0 tests the top bit and x = 7 the
                // bottom one.
                const bool on = kHatch[h][y] & (0x80 >> x);
                p.tile[y * 8 + x] = on ? fg : bg;
                if (transparent) p.opaque[y * 8 + x] = on;
            }
        break;
    }
    case BS_PATTERN: {
        // A pattern with no pixels leaves p as it was, apart from the brush origin set below.
        if (brush->patW <= 0 || brush->patH <= 0) break;
        p.kind = Paint::Tile;
        p.tw = brush->patW;
        p.th = brush->patH;
        p.tile = brush->pattern;
        // One-bit patterns hold only 0 or 1 (see CreatePatternBrush); a 0 becomes the text colour
        // and a 1 the background colour of this context, so the same brush draws differently on
        // contexts with different colours.
        if (brush->patBpp == 1) {
            const uint32_t c0 = RgbOf(dc->st.text), c1 = RgbOf(dc->st.bk);
            for (auto& c : p.tile) c = c ? c1 : c0;
        }
        break;
    }
    default:
        break;
    }
    // The tile is anchored at the brush origin, so two fills that share an origin line their
    // patterns up.
    p.ox = dc->st.brushOrg.X;
    p.oy = dc->st.brushOrg.Y;
    // Monochrome surfaces get the paint reduced to black and white after it is built, whatever the
    // brush style.
    if (dc->surface().fmt == PixFmt::Mono) p.ToMonochrome();
    return p;
}

// Paints where an 8-bit coverage mask placed at origin allows it; the mask's pixel (x, y) covers
// device pixel (origin.x + x, origin.y + y), and only the parts inside the visible region are
// walked.
void CompositeMask(HDC__* dc, const QImage& mask, QPoint origin, const Paint& on, const Paint* gap,
                   int rop2, Coverage mode) {
    const Surface s = dc->surface();
    if (!s.valid() || mask.isNull()) return;
    const QRect box(origin, mask.size());
    const VisibleRects vis(dc, box);
    const uint8_t* bits = mask.constBits();
    const qsizetype stride = mask.bytesPerLine();
    for (const QRect& r : vis) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            // The row pointer moves to the mask byte under the first pixel of this visible
            // rectangle; for example origin (10, 20), y = 25 and r.left() = 14 give row 5, byte 4.
            const uint8_t* cov = bits + (y - origin.y()) * stride + (r.left() - origin.x());
            // Non-dual modes pass the coverage row straight through; Blend mixes by coverage, and
            // the other mode hands the same row over with blending off.
            if (mode != Coverage::Dual) {
                PaintSpan(s, r.left(), y, r.width(), on, rop2, cov, mode == Coverage::Blend);
                continue;
            }
            // Runs of 255 take the paint, runs of 128 the gap paint.
            for (int i = 0, n = r.width(); i < n;) {
                const uint8_t v = cov[i];
                const int start = i;
                // SkipRun moves i to the end of the run that starts at start; values other than
                // 255 and 128 are skipped without painting, and so is 128 when there is no gap
                // paint.
                i = SkipRun(cov, i, n, v);
                if (v == 255) PaintSpan(s, r.left() + start, y, i - start, on, rop2, nullptr, false);
                else if (v == 128 && gap) PaintSpan(s, r.left() + start, y, i - start, *gap, rop2, nullptr, false);
            }
        }
    }
}

// The rectangle is in device coordinates; it is cut to the surface first and then split into the
// rectangles of the visible region.
void FillDeviceRect(HDC__* dc, QRect r, const Paint& paint, int rop2) {
    const Surface s = dc->surface();
    if (!s.valid() || paint.empty() || r.isEmpty()) return;
    r &= dc->SurfaceRect();
    if (r.isEmpty()) return;
    for (const QRect& a : VisibleRects(dc, r)) PaintRect(s, a.left(), a.top(), a.width(), a.height(), paint, rop2);
}

// The region is intersected with the visible region and painted one scan line at a time, so
// complex regions cost one span per row of each rectangle.
void FillDeviceRegion(HDC__* dc, const QRegion& rgn, const Paint& paint, int rop2) {
    const Surface s = dc->surface();
    if (!s.valid() || paint.empty()) return;
    for (const QRect& a : dc->Visible() & rgn)
        for (int y = a.top(); y <= a.bottom(); ++y) PaintSpan(s, a.left(), y, a.width(), paint, rop2, nullptr, false);
}

// Produces an opaque 32-bit copy; an invalid or empty bitmap gives a null QImage.
QImage BitmapToImage(HBITMAP__* bmp) {
    if (!bmp || bmp->width <= 0 || bmp->height <= 0) return QImage();
    QImage img(bmp->width, bmp->height, QImage::Format_RGB32);
    const Surface s = bmp->surface();
    for (int y = 0; y < bmp->height; ++y)
        ReadSpan(s, 0, y, bmp->width, reinterpret_cast<uint32_t*>(img.scanLine(y)));
    // Format_RGB32 expects 0xFF in the top byte of each pixel, so the alpha is forced on after the
    // spans are read.
    for (int y = 0; y < bmp->height; ++y) {
        auto* p = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int x = 0; x < bmp->width; ++x) p[x] |= 0xFF000000u;
    }
    return img;
}

}  // namespace lumora_gdi

// ---------------------------------------------------------------------------------------------

// Sizes, strides and offsets of pixel blocks are Integer throughout the framework, so a row or a
// block of more than 2^31 - 1 bytes is refused before anything is allocated: a row that long is
// not a valid bitmap (EInvalidGraphic), a block that large is more than the system gives
// (EOutOfResources). A block the memory cannot hold raises EOutOfMemory. On any failure the
// bitmap keeps its old pixels.
void HBITMAP__::Allocate(int w, int h, int newBpp, uint32_t fill) {
    // Negative sizes count as 0, which gives a zero-byte block and an empty bitmap.
    w = std::max(0, w);
    h = std::max(0, h);
    // Only two depths exist: any request other than 1 becomes 24 bits.
    const int newBits = newBpp == 1 ? 1 : 24;
    // Rows are padded to a multiple of 4 bytes: width 10 at 24 bits gives (240 + 31) / 32 * 4 = 32
    // bytes, and at 1 bit (10 + 31) / 32 * 4 = 4 bytes.
    const int64_t rowBytes = ((int64_t(w) * newBits + 31) / 32) * 4;
    if (rowBytes > INT32_MAX) throw EInvalidGraphic("Bitmap image is not valid");
    const uint64_t bytes = uint64_t(rowBytes) * uint64_t(h);
    if (bytes > uint64_t(INT32_MAX)) throw EOutOfResources("Out of system resources");
    if (!MemoryCanHold(bytes)) OutOfMemoryError();
    // Every byte is written once, row by row: the fill (its nearest of black and white for 1 bit,
    // the padding included), and zero padding after 24-bit pixels.
    std::vector<uint8_t> row(size_t(rowBytes), 0);
    if (newBits == 1) {
        if (NearestIsWhite(fill)) std::fill(row.begin(), row.end(), 0xFF);
    } else {
        for (int x = 0; x < w; ++x) {
            // Pixels are stored blue, green, red: the low byte of fill goes first, so fill
            // 0x00RRGGBB becomes bytes BB GG RR.
            row[size_t(x) * 3] = uint8_t(fill);
            row[size_t(x) * 3 + 1] = uint8_t(fill >> 8);
            row[size_t(x) * 3 + 2] = uint8_t(fill >> 16);
        }
    }
    // The new block is built on the side; width, height, bpp, stride and bits change only after it
    // exists, so a throw from AllocateOrRaise leaves the bitmap as it was.
    std::optional<TPixelBlock::TStore> block;
    AllocateOrRaise([&] { block.emplace(size_t(bytes)); });
    // A zero-byte block has no rows to copy.
    if (bytes > 0)
        for (int y = 0; y < h; ++y)
            std::memcpy(block->data() + size_t(rowBytes) * size_t(y), row.data(), size_t(rowBytes));
    width = w;
    height = h;
    bpp = newBits;
    stride = int(rowBytes);
    bits = TPixelBlock(std::move(*block));
}

Surface HBITMAP__::surface() {
    Surface s;
    s.bits = bits.data();
    s.width = width;
    s.height = height;
    s.stride = stride;
    // A bitmap with no pixel block reports PixFmt::None, so callers testing valid() draw nothing
    // on it.
    s.fmt = bits.empty() ? PixFmt::None : (bpp == 1 ? PixFmt::Mono : PixFmt::Bgr24);
    return s;
}

Surface HDC__::surface() {
    // Memory contexts draw into their selected bitmap; with none selected the surface is empty.
    if (kind == Kind::Memory) return bitmap ? bitmap->surface() : Surface{};
    Surface s;
    if (!image || image->isNull()) return s;
    // Only these QImage formats are drawable; any other format gives an empty Surface, and every
    // drawing path then returns early.
    switch (image->format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: s.fmt = PixFmt::Rgb32; break;
    case QImage::Format_BGR888: s.fmt = PixFmt::Bgr24; break;
    case QImage::Format_Mono: s.fmt = PixFmt::Mono; break;
    default: return s;
    }
    s.bits = image->bits();
    s.width = image->width();
    s.height = image->height();
    s.stride = image->bytesPerLine();
    return s;
}

QRect HDC__::SurfaceRect() {
    const Surface s = surface();
    return s.valid() ? QRect(0, 0, s.width, s.height) : QRect();
}

// The pixel must be inside the surface, then inside the system clip when there is one, then inside
// the context's own clip when there is one.
bool HDC__::PixelVisible(int x, int y) {
    const Surface s = surface();
    if (!s.valid() || x < 0 || y < 0 || x >= s.width || y >= s.height) return false;
    if (hasSystemClip && !systemClip.contains(QPoint(x, y))) return false;
    return !st.hasClip || st.clip.contains(QPoint(x, y));
}

// Answers false, leaving r untouched, when either clip has more than one rectangle; the caller
// must then use the full region. Otherwise r is cut to the surface and to each clip's bounding
// box, which equals the clip itself.
bool HDC__::VisibleRect(QRect& r) {
    if ((st.hasClip && st.clip.rectCount() > 1) || (hasSystemClip && systemClip.rectCount() > 1)) return false;
    r &= SurfaceRect();
    if (st.hasClip) r &= st.clip.boundingRect();
    if (hasSystemClip) r &= systemClip.boundingRect();
    return true;
}

// Everything here is in device pixels: surface rectangle, system clip and the context's clip,
// intersected.
QRegion HDC__::Visible() {
    QRegion v(SurfaceRect());
    if (hasSystemClip) v &= systemClip;
    if (st.hasClip) v &= st.clip;
    return v;
}

// ---------------------------------------------------------------------------------------------
// Objects

HGDIOBJ GetStockObject(int index) {
    // Indexes outside the stock table give null instead of reading past it.
    if (index < 0 || index >= 18) return nullptr;
    return TheStock().objects[index];
}

HBRUSH GetSysColorBrush(int index) {
    if (index < 0 || index >= SysColorCount) return nullptr;
    return TheStock().sysBrushes[index];
}

COLORREF GetNearestColor(HDC dc, COLORREF color) {
    HDC__* d = DC(dc);
    // Only monochrome surfaces change a colour, reducing it to black or white; everywhere else the
    // colour comes back with its top byte cleared.
    if (d && d->surface().fmt == PixFmt::Mono) return ColorRefOf(ToMono(RgbOf(color)));
    return color & 0x00FFFFFF;
}

HPEN CreatePen(int style, int width, COLORREF color) {
    auto* p = new HPEN__;
    // Styles outside PS_SOLID..PS_INSIDEFRAME fall back to PS_SOLID, and negative widths become 0.
    p->style = (style < PS_SOLID || style > PS_INSIDEFRAME) ? PS_SOLID : style;
    p->width = std::max(0, width);
    p->color = color;
    return p;
}

HPEN CreatePenIndirect(const LOGPEN* lp) {
    // Only the X field of lopnWidth is used as the width.
    return lp ? CreatePen(int(lp->lopnStyle), lp->lopnWidth.X, lp->lopnColor) : nullptr;
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles) {
    const bool geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
    const DWORD kind = style & PS_STYLE_MASK;
    const bool hollow = !brush || brush->lbStyle == BS_NULL;
    // A missing or BS_NULL brush gives a PS_NULL pen; PS_ALTERNATE is drawn as PS_DOT and
    // PS_USERSTYLE as solid, with the dash array kept below. Geometric pens keep their width up to
    // 0x7FFF; cosmetic pens are always 1 wide.
    HPEN p = CreatePen(hollow ? PS_NULL : kind == PS_ALTERNATE ? PS_DOT : kind == PS_USERSTYLE ? PS_SOLID : int(kind),
                       geometric ? int(std::min<DWORD>(width, 0x7FFF)) : 1, brush ? brush->lbColor : 0);
    p->endCap = style & PS_ENDCAP_MASK;
    p->join = style & PS_JOIN_MASK;
    // A dash array is kept only with PS_USERSTYLE and from 1 to 16 entries; otherwise userDashes
    // stays empty.
    if (kind == PS_USERSTYLE && styles && styleCount > 0 && styleCount <= 16)
        p->userDashes.assign(styles, styles + styleCount);
    return p;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto* b = new HBRUSH__;
    b->style = BS_SOLID;
    b->color = color;
    return b;
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    auto* b = new HBRUSH__;
    b->style = BS_HATCHED;
    // Hatch indexes outside 0..5 are clamped to the nearest end, so -3 gives 0 and 9 gives 5.
    b->hatch = std::clamp(hatch, 0, 5);
    b->color = color;
    return b;
}

// Takes a copy of the bitmap's pixels at creation time, so later drawing on that bitmap does not
// change the brush.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    auto* bmp = ObjectAs<HBITMAP__>(bitmap, ObjKind::Bitmap);
    if (!bmp || bmp->width <= 0 || bmp->height <= 0) return nullptr;
    auto* b = new HBRUSH__;
    b->style = BS_PATTERN;
    b->patW = bmp->width;
    b->patH = bmp->height;
    b->patBpp = bmp->bpp;
    b->pattern.resize(size_t(bmp->width) * size_t(bmp->height));
    const Surface s = bmp->surface();
    for (int y = 0; y < bmp->height; ++y) {
        ReadSpan(s, 0, y, bmp->width, b->pattern.data() + size_t(y) * size_t(bmp->width));
        if (bmp->bpp == 1)
            for (int x = 0; x < bmp->width; ++x) {
                uint32_t& c = b->pattern[size_t(y) * size_t(bmp->width) + size_t(x)];
                // One-bit pixels are reduced to 0 or 1 so that BrushPaint can later map them to
                // the context's text and background colours.
                c = c ? 1 : 0;
            }
    }
    return b;
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
    if (!lb) return nullptr;
    switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    case BS_HATCHED: return CreateHatchBrush(int(lb->lbHatch), lb->lbColor);
    // For BS_PATTERN the lbHatch field carries the bitmap handle.
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    // Any other style, BS_NULL included, becomes a brush that paints nothing.
    default: {
        auto* b = new HBRUSH__;
        b->style = BS_NULL;
        return b;
    }
    }
}

HFONT CreateFontIndirect(const LOGFONT* lf) {
    if (!lf) return nullptr;
    auto* f = new HFONT__;
    f->lf = *lf;
    // Forces a terminator, so a face name that fills the whole array is cut by one character.
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return f;
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, UINT italic,
                 UINT underline, UINT strikeOut, UINT charSet, UINT outPrecision, UINT clipPrecision,
                 UINT quality, UINT pitchAndFamily, const char* faceName) {
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    // Non-zero flags are stored as 1, so italic = 5 is saved as 1.
    lf.lfItalic = BYTE(italic != 0);
    lf.lfUnderline = BYTE(underline != 0);
    lf.lfStrikeOut = BYTE(strikeOut != 0);
    lf.lfCharSet = BYTE(charSet);
    lf.lfOutPrecision = BYTE(outPrecision);
    lf.lfClipPrecision = BYTE(clipPrecision);
    lf.lfQuality = BYTE(quality);
    lf.lfPitchAndFamily = BYTE(pitchAndFamily);
    if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

namespace {

// Sizes the pixels of a new bitmap; the Windows calls answer null when that fails, so the bitmap
// is released then.
bool AllocateOrFail(HBITMAP__* b, int width, int height, int bpp) {
    try {
        b->Allocate(width, height, bpp, 0);
        return true;
    } catch (const Exception&) {
        Release(b);
        return false;
    }
}

}  // namespace

// Negative sizes are refused; a zero width or height gives an empty bitmap with no pixels to copy.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (width < 0 || height < 0) return nullptr;
    auto* b = new HBITMAP__;
    // The product of planes and bits is the source depth: exactly 1 gives a one-bit bitmap, every
    // other value gives 24 bits.
    const int bpp = (planes * bitsPerPixel) == 1 ? 1 : 24;
    if (!AllocateOrFail(b, width, height, bpp)) return nullptr;
    if (bits && width > 0 && height > 0) {
        // The Windows call takes rows padded to 2 bytes, at the given depth.
        const int depth = int(planes * bitsPerPixel);
        // Source rows are padded to 2 bytes: width 10 at 24 bits gives (240 + 15) / 16 * 2 = 30
        // bytes, and at 1 bit (10 + 15) / 16 * 2 = 2 bytes.
        const int srcStride = ((width * depth + 15) / 16) * 2;
        const auto* src = static_cast<const uint8_t*>(bits);
        const Surface s = b->surface();
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = src + size_t(y) * size_t(srcStride);
            if (depth == 1) {
                // One-bit rows copy only their (width + 7) / 8 pixel bytes; the destination's
                // padding keeps the zeros Allocate wrote.
                std::memcpy(s.row(y), row, size_t((width + 7) / 8));
            } else {
                for (int x = 0; x < width; ++x) {
                    // Depths other than 16, 24 and 32 leave rgb at 0, so every pixel is written as
                    // 0.
                    uint32_t rgb = 0;
                    if (depth == 24)
                        rgb = (uint32_t(row[x * 3 + 2]) << 16) | (uint32_t(row[x * 3 + 1]) << 8) | row[x * 3];
                    else if (depth == 32)
                        rgb = (uint32_t(row[x * 4 + 2]) << 16) | (uint32_t(row[x * 4 + 1]) << 8) | row[x * 4];
                    else if (depth == 16) {
                        // The 16-bit pixel is little-endian; red, green and blue are taken from
                        // bits 10, 5 and 0 and each passed through DibWidenChannel with a width of
                        // 5.
                        const unsigned v = row[x * 2] | (unsigned(row[x * 2 + 1]) << 8);
                        rgb = uint32_t(DibWidenChannel(v >> 10, 5)) << 16 | uint32_t(DibWidenChannel(v >> 5, 5)) << 8 |
                              DibWidenChannel(v, 5);
                    }
                    WritePixel(s, x, y, rgb);
                }
            }
        }
    }
    return b;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    HDC__* d = DC(dc);
    int bpp = 24;
    // A new memory context holds the one-bit stock bitmap, so a bitmap made compatible with a
    // fresh memory context is one-bit; any other valid or null context gives 24 bits.
    if (d && d->kind == HDC__::Kind::Memory && d->bitmap && d->bitmap->bpp == 1) bpp = 1;
    if (!d) bpp = 24;
    auto* b = new HBITMAP__;
    return AllocateOrFail(b, width, height, bpp) ? b : nullptr;
}

bool DeleteObject(HGDIOBJ obj) {
    GdiObject* o = FromHandle(obj);
    if (!o) return false;
    // Stock objects report success but stay alive.
    if (o->stock) return true;
    bool expected = false;
    // Only the first DeleteObject on an object wins the exchange and drops the reference; later
    // calls answer false. A context that still holds the object keeps it alive until it lets go.
    if (!o->deleted.compare_exchange_strong(expected, true)) return false;
    Release(o);
    return true;
}

int GetObjectType(HGDIOBJ obj) {
    // Contexts are tested first, since a context handle is not a GdiObject; memory and image
    // contexts are told apart by kind.
    if (HDC__* d = DC(static_cast<HDC>(obj))) return d->kind == HDC__::Kind::Memory ? OBJ_MEMDC : OBJ_DC;
    GdiObject* o = FromHandle(obj);
    if (!o) return 0;
    switch (o->kind) {
    case ObjKind::Pen: return OBJ_PEN;
    case ObjKind::Brush: return OBJ_BRUSH;
    case ObjKind::Font: return OBJ_FONT;
    case ObjKind::Bitmap: return OBJ_BITMAP;
    case ObjKind::Region: return OBJ_REGION;
    case ObjKind::Palette: return OBJ_PAL;
    default: return 0;
    }
}

// As with the Windows call, a null buffer returns the size needed, and a buffer smaller than that
// returns 0 with nothing copied. Regions, palettes and unknown kinds give 0.
int GetObject(HGDIOBJ obj, int size, void* buffer) {
    GdiObject* o = FromHandle(obj);
    if (!o) return 0;
    switch (o->kind) {
    case ObjKind::Pen: {
        auto* p = static_cast<HPEN__*>(o);
        LOGPEN lp;
        lp.lopnStyle = UINT(p->style);
        // Only the X field carries the width; Y is always 0.
        lp.lopnWidth = TPoint(p->width, 0);
        lp.lopnColor = p->color;
        if (!buffer) return sizeof(LOGPEN);
        if (size < int(sizeof(LOGPEN))) return 0;
        std::memcpy(buffer, &lp, sizeof lp);
        return sizeof(LOGPEN);
    }
    case ObjKind::Brush: {
        auto* b = static_cast<HBRUSH__*>(o);
        LOGBRUSH lb;
        lb.lbStyle = UINT(b->style);
        lb.lbColor = b->color;
        lb.lbHatch = uintptr_t(b->hatch);
        if (!buffer) return sizeof(LOGBRUSH);
        if (size < int(sizeof(LOGBRUSH))) return 0;
        std::memcpy(buffer, &lb, sizeof lb);
        return sizeof(LOGBRUSH);
    }
    case ObjKind::Font: {
        auto* f = static_cast<HFONT__*>(o);
        if (!buffer) return sizeof(LOGFONT);
        if (size < int(sizeof(LOGFONT))) return 0;
        std::memcpy(buffer, &f->lf, sizeof(LOGFONT));
        return sizeof(LOGFONT);
    }
    case ObjKind::Bitmap: {
        auto* b = static_cast<HBITMAP__*>(o);
        BITMAP bm;
        bm.bmWidth = b->width;
        bm.bmHeight = b->height;
        bm.bmWidthBytes = b->stride;
        bm.bmBitsPixel = WORD(b->bpp);
        // bmBits points at the live pixel block, so it is valid only while the bitmap keeps its
        // current pixels.
        bm.bmBits = b->bits.empty() ? nullptr : b->bits.data();
        if (!buffer) return sizeof(BITMAP);
        if (size < int(sizeof(BITMAP))) return 0;
        std::memcpy(buffer, &bm, sizeof bm);
        return sizeof(BITMAP);
    }
    default: return 0;
    }
}

bool UnrealizeObject(HGDIOBJ obj) {
    // Only checks that the handle is a live object; nothing is reset.
    return FromHandle(obj) != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Device contexts

namespace {

// The objects a new device context starts with (stock objects, never freed).
GdiObject* FirstObject(ObjKind kind) {
    Stock& s = TheStock();
    switch (kind) {
    case ObjKind::Pen: return s.objects[BLACK_PEN];
    case ObjKind::Brush: return s.objects[WHITE_BRUSH];
    case ObjKind::Font: return s.objects[SYSTEM_FONT];
    case ObjKind::Bitmap: return s.monoBitmap;
    case ObjKind::Palette: return s.objects[DEFAULT_PALETTE];
    default: return nullptr;
    }
}

// A deleted object stays usable where a device context still holds it (selected or in a saved
// state), but that context lets go of it at its next selection or RestoreDC and it is freed then.
// So a context never hands its handle out: it answers with its first object of the kind instead,
// and whoever selects that back leaves the context as it started.
template <class T>
HGDIOBJ HandOut(const Ref<T>& held, ObjKind kind) {
    T* o = held.get();
    return o && o->deleted.load() ? FirstObject(kind) : o;
}

}  // namespace

// The argument is ignored; every new context starts as a memory context holding the stock pen,
// brush, font, palette and one-bit bitmap.
HDC CreateCompatibleDC(HDC) {
    auto* d = new HDC__;
    d->bitmap = static_cast<HBITMAP__*>(FirstObject(ObjKind::Bitmap));
    d->palette = static_cast<HPALETTE__*>(FirstObject(ObjKind::Palette));
    d->st.pen = static_cast<HPEN__*>(FirstObject(ObjKind::Pen));
    d->st.brush = static_cast<HBRUSH__*>(FirstObject(ObjKind::Brush));
    d->st.font = static_cast<HFONT__*>(FirstObject(ObjKind::Font));
    return d;
}

bool DeleteDC(HDC dc) {
    HDC__* d = DC(dc);
    if (!d) return false;
    // Clearing the tag first makes DC() reject this handle afterwards.
    d->magic = 0;
    delete d;
    return true;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj) {
    HDC__* d = DC(dc);
    GdiObject* o = FromHandle(obj);
    // Deleted objects cannot be selected, even by a context that still holds them.
    if (!d || !o || o->deleted.load()) return nullptr;
    switch (o->kind) {
    case ObjKind::Pen: {
        HGDIOBJ old = HandOut(d->st.pen, o->kind);
        d->st.pen = static_cast<HPEN__*>(o);
        return old;
    }
    case ObjKind::Brush: {
        HGDIOBJ old = HandOut(d->st.brush, o->kind);
        d->st.brush = static_cast<HBRUSH__*>(o);
        return old;
    }
    case ObjKind::Font: {
        HGDIOBJ old = HandOut(d->st.font, o->kind);
        d->st.font = static_cast<HFONT__*>(o);
        return old;
    }
    case ObjKind::Bitmap: {
        // Only memory contexts accept a bitmap; image contexts draw into their QImage.
        if (d->kind != HDC__::Kind::Memory) return nullptr;
        HGDIOBJ old = HandOut(d->bitmap, o->kind);
        d->bitmap = static_cast<HBITMAP__*>(o);
        return old;
    }
    case ObjKind::Region:
        // Selecting a region sets the clip instead; the region kind (NULLREGION, SIMPLEREGION,
        // COMPLEXREGION or RGN_ERROR) comes back as a pointer-sized value.
        return reinterpret_cast<HGDIOBJ>(intptr_t(SelectClipRgn(dc, static_cast<HRGN>(obj))));
    default:
        return nullptr;
    }
}

// Palettes and other types give null here; SelectPalette is the only way to read the palette back.
HGDIOBJ GetCurrentObject(HDC dc, int objType) {
    HDC__* d = DC(dc);
    if (!d) return nullptr;
    switch (objType) {
    case OBJ_PEN: return HandOut(d->st.pen, ObjKind::Pen);
    case OBJ_BRUSH: return HandOut(d->st.brush, ObjKind::Brush);
    case OBJ_FONT: return HandOut(d->st.font, ObjKind::Font);
    case OBJ_BITMAP: return HandOut(d->bitmap, ObjKind::Bitmap);
    default: return nullptr;
    }
}

int SaveDC(HDC dc) {
    HDC__* d = DC(dc);
    if (!d) return 0;
    // A copy of the whole state is pushed, including its Refs, so the selected objects stay alive
    // while they are saved. The result is the new depth, 1 for the first save.
    d->saved.push_back(d->st);
    return int(d->saved.size());
}

bool RestoreDC(HDC dc, int savedDC) {
    HDC__* d = DC(dc);
    if (!d || savedDC == 0) return false;
    const int n = int(d->saved.size());
    // Negative values count back from the newest save: with 3 saves, -1 gives level 3 and -3 gives
    // level 1, while -4 gives 0 and is refused.
    const int level = savedDC < 0 ? n + 1 + savedDC : savedDC;
    if (level < 1 || level > n) return false;
    d->st = d->saved[size_t(level - 1)];
    // Restoring level k also discards every save above it, so restoring 2 of 3 leaves only save 1.
    d->saved.resize(size_t(level - 1));
    return true;
}

// Declares d in the calling function and returns ret there when the handle is not a live context.
#define DC_OR(ret)        \
    HDC__* d = DC(dc);    \
    if (!d) return ret;

COLORREF SetTextColor(HDC dc, COLORREF color) {
    DC_OR(CLR_INVALID)
    return std::exchange(d->st.text, color);
}
COLORREF GetTextColor(HDC dc) {
    DC_OR(CLR_INVALID)
    return d->st.text;
}
COLORREF SetBkColor(HDC dc, COLORREF color) {
    DC_OR(CLR_INVALID)
    return std::exchange(d->st.bk, color);
}
COLORREF GetBkColor(HDC dc) {
    DC_OR(CLR_INVALID)
    return d->st.bk;
}
int SetBkMode(HDC dc, int mode) {
    DC_OR(0)
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    return std::exchange(d->st.bkMode, mode);
}
int GetBkMode(HDC dc) {
    DC_OR(0)
    return d->st.bkMode;
}
int SetROP2(HDC dc, int rop2) {
    DC_OR(0)
    if (rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
    return std::exchange(d->st.rop2, rop2);
}
int GetROP2(HDC dc) {
    DC_OR(0)
    return d->st.rop2;
}
int SetPolyFillMode(HDC dc, int mode) {
    DC_OR(0)
    if (mode != ALTERNATE && mode != WINDING) return 0;
    return std::exchange(d->st.fillMode, mode);
}
int GetPolyFillMode(HDC dc) {
    DC_OR(0)
    return d->st.fillMode;
}
int SetStretchBltMode(HDC dc, int mode) {
    DC_OR(0)
    if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
    return std::exchange(d->st.stretchMode, mode);
}
int GetStretchBltMode(HDC dc) {
    DC_OR(0)
    return d->st.stretchMode;
}
UINT SetTextAlign(HDC dc, UINT align) {
    DC_OR(0xFFFFFFFF)
    return std::exchange(d->st.textAlign, align);
}
UINT GetTextAlign(HDC dc) {
    DC_OR(0xFFFFFFFF)
    return d->st.textAlign;
}
int SetArcDirection(HDC dc, int dir) {
    DC_OR(0)
    if (dir != AD_COUNTERCLOCKWISE && dir != AD_CLOCKWISE) return 0;
    return std::exchange(d->st.arcDirection, dir);
}
int GetArcDirection(HDC dc) {
    DC_OR(0)
    return d->st.arcDirection;
}
bool SetBrushOrgEx(HDC dc, int x, int y, TPoint* old) {
    DC_OR(false)
    if (old) *old = d->st.brushOrg;
    d->st.brushOrg = TPoint(x, y);
    return true;
}
bool GetBrushOrgEx(HDC dc, TPoint* p) {
    DC_OR(false)
    if (p) *p = d->st.brushOrg;
    return true;
}
bool SetViewportOrgEx(HDC dc, int x, int y, TPoint* old) {
    DC_OR(false)
    if (old) *old = d->st.viewportOrg;
    d->st.viewportOrg = TPoint(x, y);
    return true;
}
bool GetViewportOrgEx(HDC dc, TPoint* p) {
    DC_OR(false)
    if (p) *p = d->st.viewportOrg;
    return true;
}
bool OffsetViewportOrgEx(HDC dc, int dx, int dy, TPoint* old) {
    DC_OR(false)
    if (old) *old = d->st.viewportOrg;
    d->st.viewportOrg.X += dx;
    d->st.viewportOrg.Y += dy;
    return true;
}
bool SetWindowOrgEx(HDC dc, int x, int y, TPoint* old) {
    DC_OR(false)
    if (old) *old = d->st.windowOrg;
    d->st.windowOrg = TPoint(x, y);
    return true;
}
bool GetWindowOrgEx(HDC dc, TPoint* p) {
    DC_OR(false)
    if (p) *p = d->st.windowOrg;
    return true;
}
bool MoveToEx(HDC dc, int x, int y, TPoint* old) {
    DC_OR(false)
    if (old) *old = d->st.pos;
    d->st.pos = TPoint(x, y);
    return true;
}
bool GetCurrentPositionEx(HDC dc, TPoint* p) {
    DC_OR(false)
    if (p) *p = d->st.pos;
    return true;
}

int GetDeviceCaps(HDC dc, int index) {
    HDC__* d = DC(dc);
    const Surface s = d ? d->surface() : Surface{};
    switch (index) {
    case LOGPIXELSX:
    // A context-specific dpi is used when positive; otherwise the screen's value.
    case LOGPIXELSY: return d && d->dpi > 0 ? d->dpi : ScreenPixelsPerInch();
    // A null or unsupported surface reports 24 bits, and 0 for its width and height.
    case BITSPIXEL: return s.fmt == PixFmt::Mono ? 1 : (s.fmt == PixFmt::Rgb32 ? 32 : 24);
    case PLANES: return 1;
    case HORZRES: return s.width;
    case VERTRES: return s.height;
    // -1 marks more than 256 colours.
    case NUMCOLORS: return s.fmt == PixFmt::Mono ? 2 : -1;
    case RASTERCAPS: return 0x0001 | 0x0008 | 0x0200 | 0x0800;  // bitblt, bitmap64, dibtodev, stretchblt
    case SIZEPALETTE: return 0;
    default: return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Regions

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    auto* r = new HRGN__;
    // NormRect takes the coordinates in either order; an empty rectangle gives an empty region.
    r->rgn = QRegion(NormRect(left, top, right, bottom));
    return r;
}

HRGN CreateRectRgnIndirect(const TRect* r) {
    return r ? CreateRectRgn(r->Left, r->Top, r->Right, r->Bottom) : nullptr;
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
    auto* r = new HRGN__;
    const QRect rc = NormRect(left, top, right, bottom);
    // An empty rectangle leaves the region empty instead of building an ellipse from it.
    if (!rc.isEmpty()) r->rgn = QRegion(rc, QRegion::Ellipse);
    return r;
}

HRGN CreateEllipticRgnIndirect(const TRect* r) {
    return r ? CreateEllipticRgn(r->Left, r->Top, r->Right, r->Bottom) : nullptr;
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height) {
    auto* r = new HRGN__;
    const QRect rc = NormRect(left, top, right, bottom);
    if (!rc.isEmpty()) {
        QPainterPath path;
        // The width and height are corner ellipse diameters, so they are halved into radii; signs
        // are dropped.
        path.addRoundedRect(QRectF(rc), std::abs(width) / 2.0, std::abs(height) / 2.0);
        // The curved outline is flattened to a polygon and rounded to whole pixels before becoming
        // a region.
        r->rgn = QRegion(path.toFillPolygon().toPolygon(), Qt::OddEvenFill);
    }
    return r;
}

HRGN CreatePolygonRgn(const TPoint* points, int count, int fillMode) {
    auto* r = new HRGN__;
    // Fewer than 3 points give an empty region.
    if (points && count > 2) {
        QPolygon poly;
        for (int i = 0; i < count; ++i) poly << QPoint(points[i].X, points[i].Y);
        r->rgn = QRegion(poly, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    }
    return r;
}

HRGN CreatePolyPolygonRgn(const TPoint* points, const int* counts, int polygons, int fillMode) {
    auto* r = new HRGN__;
    if (!points || !counts) return r;
    int at = 0;
    for (int k = 0; k < polygons; ++k) {
        QPolygon poly;
        for (int i = 0; i < counts[k]; ++i) poly << QPoint(points[at + i].X, points[at + i].Y);
        // The points of each polygon are consumed even when it is skipped for having fewer than 3,
        // so later polygons still start at the right point.
        at += counts[k];
        if (poly.size() < 3) continue;
        const QRegion one(poly, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
        // WINDING unites the polygons; ALTERNATE XORs them, so areas covered by two polygons drop
        // out as even-odd filling requires.
        r->rgn = fillMode == WINDING ? (r->rgn | one) : (r->rgn ^ one);
    }
    return r;
}

namespace {
HRGN__* Rgn(HRGN h) { return ObjectAs<HRGN__>(h, ObjKind::Region); }
}  // namespace

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
    HRGN__* d = Rgn(dst);
    HRGN__* ra = Rgn(a);
    HRGN__* rb = Rgn(b);
    // RGN_COPY needs only the first source, so b may be null there.
    if (!d || !ra || (mode != RGN_COPY && !rb)) return RGN_ERROR;
    QRegion res;
    switch (mode) {
    case RGN_AND: res = ra->rgn & rb->rgn; break;
    case RGN_OR: res = ra->rgn | rb->rgn; break;
    case RGN_XOR: res = ra->rgn ^ rb->rgn; break;
    case RGN_DIFF: res = ra->rgn - rb->rgn; break;
    case RGN_COPY: res = ra->rgn; break;
    default: return RGN_ERROR;
    }
    // The result is built in a local first, so dst may be the same region as a or b.
    d->rgn = res;
    return RegionKind(res);
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
    HRGN__* r = Rgn(rgn);
    if (!r) return RGN_ERROR;
    r->rgn.translate(dx, dy);
    return RegionKind(r->rgn);
}

bool SetRectRgn(HRGN rgn, int left, int top, int right, int bottom) {
    HRGN__* r = Rgn(rgn);
    if (!r) return false;
    r->rgn = QRegion(NormRect(left, top, right, bottom));
    return true;
}

bool PtInRegion(HRGN rgn, int x, int y) {
    HRGN__* r = Rgn(rgn);
    return r && r->rgn.contains(QPoint(x, y));
}

bool RectInRegion(HRGN rgn, const TRect* rc) {
    HRGN__* r = Rgn(rgn);
    if (!r || !rc) return false;
    return r->rgn.intersects(NormRect(rc->Left, rc->Top, rc->Right, rc->Bottom));
}

int GetRgnBox(HRGN rgn, TRect* rc) {
    HRGN__* r = Rgn(rgn);
    if (!r || !rc) return RGN_ERROR;
    const QRect b = r->rgn.boundingRect();
    *rc = b.isEmpty() ? TRect() : TRect(b.left(), b.top(), b.right() + 1, b.bottom() + 1);
    return RegionKind(r->rgn);
}

bool EqualRgn(HRGN a, HRGN b) {
    HRGN__* ra = Rgn(a);
    HRGN__* rb = Rgn(b);
    // Compares the covered areas, so two regions built differently but covering the same pixels
    // are equal.
    return ra && rb && ra->rgn == rb->rgn;
}

namespace {
// Region handles hold logical coordinates; adding the context's offsets gives device pixels for
// painting.
QRegion ToDevice(HDC__* d, const QRegion& r) {
    return r.translated(d->dx(), d->dy());
}
HBRUSH__* BrushOf(HBRUSH h) { return ObjectAs<HBRUSH__>(h, ObjKind::Brush); }
}  // namespace

bool FillRgn(HDC dc, HRGN rgn, HBRUSH brush) {
    HDC__* d = DC(dc);
    HRGN__* r = Rgn(rgn);
    HBRUSH__* b = BrushOf(brush);
    if (!d || !r || !b) return false;
    // FillRgn always copies the brush, ignoring the context's raster operation.
    FillDeviceRegion(d, ToDevice(d, r->rgn), BrushPaint(d, b), R2_COPYPEN);
    return true;
}

bool PaintRgn(HDC dc, HRGN rgn) {
    HDC__* d = DC(dc);
    HRGN__* r = Rgn(rgn);
    if (!d || !r) return false;
    FillDeviceRegion(d, ToDevice(d, r->rgn), BrushPaint(d, d->st.brush.get()), d->st.rop2);
    return true;
}

bool FrameRgn(HDC dc, HRGN rgn, HBRUSH brush, int width, int height) {
    HDC__* d = DC(dc);
    HRGN__* r = Rgn(rgn);
    HBRUSH__* b = BrushOf(brush);
    if (!d || !r || !b) return false;
    const QRegion& g = r->rgn;
    // inner keeps each point whose neighbours width pixels to the left and right and height pixels
    // up and down are all in the region; for a region spanning columns 0..9 and width 1, inner
    // spans 1..8, so the frame is columns 0 and 9.
    const QRegion inner = g & g.translated(width, 0) & g.translated(-width, 0) & g.translated(0, height) &
                          g.translated(0, -height);
    FillDeviceRegion(d, ToDevice(d, g - inner), BrushPaint(d, b), R2_COPYPEN);
    return true;
}

bool InvertRgn(HDC dc, HRGN rgn) {
    HDC__* d = DC(dc);
    HRGN__* r = Rgn(rgn);
    if (!d || !r) return false;
    // R2_NOT inverts the destination whatever the paint colour; the black paint is there only so
    // the fill is not skipped as empty.
    FillDeviceRegion(d, ToDevice(d, r->rgn), SolidPaint(0), R2_NOT);
    return true;
}

int SelectClipRgn(HDC dc, HRGN rgn) {
    HDC__* d = DC(dc);
    if (!d) return RGN_ERROR;
    // A null region removes the clip, leaving only the surface and the system clip.
    if (!rgn) {
        d->st.hasClip = false;
        d->st.clip = QRegion();
        return SIMPLEREGION;
    }
    HRGN__* r = Rgn(rgn);
    if (!r) return RGN_ERROR;
    // The region is stored as given, taken as device pixels, with no viewport or window offset
    // applied.
    return SetClip(d, r->rgn);
}

int ExtSelectClipRgn(HDC dc, HRGN rgn, int mode) {
    HDC__* d = DC(dc);
    if (!d) return RGN_ERROR;
    if (mode == RGN_COPY) return SelectClipRgn(dc, rgn);
    HRGN__* r = Rgn(rgn);
    if (!r) return RGN_ERROR;
    // With no clip set, the current clip counts as everything, so RGN_DIFF leaves all but the
    // region.
    const QRegion cur = WholeOr(d->st);
    switch (mode) {
    case RGN_AND: return SetClip(d, cur & r->rgn);
    case RGN_OR: return SetClip(d, cur | r->rgn);
    case RGN_XOR: return SetClip(d, cur ^ r->rgn);
    case RGN_DIFF: return SetClip(d, cur - r->rgn);
    default: return RGN_ERROR;
    }
}

int GetClipRgn(HDC dc, HRGN rgn) {
    HDC__* d = DC(dc);
    HRGN__* r = Rgn(rgn);
    if (!d || !r) return -1;
    // 0 means no clip is set and rgn is left unchanged; 1 means rgn now holds a copy of the clip
    // in device pixels.
    if (!d->st.hasClip) return 0;
    r->rgn = d->st.clip;
    return 1;
}

int GetClipBox(HDC dc, TRect* rc) {
    HDC__* d = DC(dc);
    if (!d || !rc) return RGN_ERROR;
    const QRegion vis = d->Visible();
    const QRect b = vis.boundingRect();
    if (b.isEmpty()) {
        *rc = TRect();
        return NULLREGION;
    }
    *rc = TRect(b.left() - d->dx(), b.top() - d->dy(), b.right() + 1 - d->dx(), b.bottom() + 1 - d->dy());
    return RegionKind(vis);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
    HDC__* d = DC(dc);
    if (!d) return RGN_ERROR;
    // The rectangle is given in logical coordinates and moved into device pixels before it changes
    // the clip.
    const QRect r = NormRect(left, top, right, bottom).translated(d->dx(), d->dy());
    return SetClip(d, WholeOr(d->st) - r);
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    HDC__* d = DC(dc);
    if (!d) return RGN_ERROR;
    const QRect r = NormRect(left, top, right, bottom).translated(d->dx(), d->dy());
    return SetClip(d, WholeOr(d->st) & r);
}

int OffsetClipRgn(HDC dc, int dx, int dy) {
    HDC__* d = DC(dc);
    if (!d) return RGN_ERROR;
    // Without a clip there is nothing to move; the result still reports the visible region.
    if (d->st.hasClip) d->st.clip.translate(dx, dy);
    return RegionKind(d->Visible());
}

bool RectVisible(HDC dc, const TRect* rc) {
    HDC__* d = DC(dc);
    if (!d || !rc) return false;
    // The rectangle is taken as logical coordinates; an empty one is never visible.
    const QRect r = NormRect(rc->Left, rc->Top, rc->Right, rc->Bottom).translated(d->dx(), d->dy());
    if (r.isEmpty()) return false;
    return d->Visible().intersects(r);
}

bool PtVisible(HDC dc, int x, int y) {
    HDC__* d = DC(dc);
    if (!d) return false;
    // The point is in logical coordinates; the offsets move it into device pixels.
    return d->Visible().contains(QPoint(x + d->dx(), y + d->dy()));
}

// ---------------------------------------------------------------------------------------------
// Palettes

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    if (!palette) return nullptr;
    auto* p = new HPALETTE__;
    // palNumEntries entries are copied, so later changes to the caller's array do not reach the
    // palette.
    p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return p;
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, bool) {
    HDC__* d = DC(dc);
    auto* p = ObjectAs<HPALETTE__>(palette, ObjKind::Palette);
    // Deleted palettes are refused, as in SelectObject; the handle returned for the previous
    // palette follows the HandOut rule.
    if (!d || !p || p->deleted.load()) return nullptr;
    auto old = static_cast<HPALETTE>(HandOut(d->palette, ObjKind::Palette));
    d->palette = p;
    return old;
}

UINT RealizePalette(HDC dc) {
    // Does no work and always returns 0.
    return 0;
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
    auto* p = ObjectAs<HPALETTE__>(palette, ObjKind::Palette);
    if (!p) return 0;
    const auto& e = p->entries;
    // A null buffer returns the total number of entries.
    if (!entries) return UINT(e.size());
    UINT n = 0;
    // Copies at most count entries from start onward; a start at or past the end copies nothing
    // and returns 0.
    for (UINT i = start; i < e.size() && n < count; ++i) entries[n++] = e[i];
    return n;
}
