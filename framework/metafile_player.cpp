// The playback device of the metafile players: coordinate spaces, drawing objects made at the
// scale they are drawn at, saved states, the path and clipping, all drawn through the device
// context. Axis-aligned shapes go to the device context's own calls; under a rotating transform
// and inside a path they are flattened into polygons first.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "framework/byte_order.h"
#include "framework/dib_reader.h"
#include "framework/messages.h"
#include "framework/metafile_player_internal.h"

namespace lumora_meta {

namespace {

// Output coordinates are kept within this distance of the origin; drawing further out is off
// every picture and would only cost time.
constexpr double kCoordLimit = 16384;

// Rounds a coordinate to a whole output pixel within ±kCoordLimit. A NaN fails `v == v` and
// becomes 0. For example, 20000.4 gives 16384 and -3.5 gives -4, because lround rounds halves away
// from zero.
int Clamp(double v) {
    if (!(v == v)) return 0;
    return int(std::lround(std::clamp(v, -kCoordLimit, kCoordLimit)));
}

// Infinities and NaN are replaced by the caller's fallback, so they never reach the rounding or
// size limits that follow.
double Finite(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

// ---- records ------------------------------------------------------------------------------------

const uint8_t* TRecord::At(uint64_t at, uint64_t bytes) {
    // When Has rejects the range, the record is marked bad and null comes back. The typed readers
    // below then yield 0, so parsing can go on while FBad stays set for the caller to check.
    if (!Has(at, bytes)) {
        FBad = true;
        return nullptr;
    }
    return FData + at;
}

// Each typed reader goes through At and falls back to 0 for bytes past the end. Multi-byte values
// are little-endian.
uint8_t TRecord::U8(uint64_t at) {
    const uint8_t* p = At(at, 1);
    return p ? *p : 0;
}

uint16_t TRecord::U16(uint64_t at) {
    const uint8_t* p = At(at, 2);
    return p ? LoadLE16(p) : 0;
}

uint32_t TRecord::U32(uint64_t at) {
    const uint8_t* p = At(at, 4);
    return p ? LoadLE32(p) : 0;
}

// The 32 bits are copied into a float, not converted. A NaN or infinity, and any out-of-range read
// (bits 0), comes out as 0.0f, so no non-finite value reaches the transform arithmetic.
float TRecord::F32(uint64_t at) {
    const uint32_t bits = U32(at);
    float f;
    std::memcpy(&f, &bits, 4);
    return std::isfinite(f) ? f : 0.0f;
}

// Composes two transforms: this one is applied first, then n, with x' = A·x + C·y + E and y' = B·x
// + D·y + F. For example, scale 2 (A = D = 2) then n = shift by 10 (n.E = 10) gives r.A = 2 and
// r.E = 10, so (1,0) maps to 12.
TAffine TAffine::Then(const TAffine& n) const {
    TAffine r;
    r.A = n.A * A + n.C * B;
    r.B = n.B * A + n.D * B;
    r.C = n.A * C + n.C * D;
    r.D = n.B * C + n.D * D;
    r.E = n.A * E + n.C * F + n.E;
    r.F = n.B * E + n.D * F + n.F;
    return r;
}

// ---- text and bitmaps ---------------------------------------------------------------------------

namespace {
// Each code point is appended as its UTF-8 bytes through the framework's CharToUtf8.
void AppendUtf8(std::string& s, uint32_t c) {
    s += CharToUtf8(Char(c));
}
}  // namespace

// Stops at count or at the first zero byte, whichever comes first. Bytes 0x80..0x9F are looked up
// in the table. Every other byte is taken as the code point of the same number, so 0xE9 becomes
// U+00E9, two UTF-8 bytes.
std::string Latin1ToUtf8(const uint8_t* text, size_t count) {
    // The Windows Latin page: 0x80..0x9F hold punctuation where ISO Latin 1 has control codes.
    static const uint16_t k80[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                     0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    // Starts empty, so a null first byte or a zero count yields an empty string.
    std::string s;
    for (size_t i = 0; i < count && text[i]; ++i)
        AppendUtf8(s, text[i] >= 0x80 && text[i] < 0xA0 ? k80[text[i] - 0x80] : text[i]);
    return s;
}

// Reads count little-endian 16-bit units; text must hold 2·count bytes. A zero unit ends the text
// early. For example, D83D DE00 combines to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
std::string Utf16ToUtf8(const uint8_t* text, size_t count) {
    std::string s;
    for (size_t i = 0; i < count; ++i) {
        uint32_t c = LoadLE16(text + 2 * i);
        if (c == 0) break;
        // A high surrogate pairs only when a further unit exists within count and is a low
        // surrogate. If so, the extra unit is consumed.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count) {
            const uint32_t lo = LoadLE16(text + 2 * i + 2);
            if (lo >= 0xDC00 && lo < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                ++i;
            }
        }
        // Any surrogate still standing, whether an unpaired high or a stray low, becomes U+FFFD
        // rather than producing invalid UTF-8.
        if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
        AppendUtf8(s, c);
    }
    return s;
}

namespace {
// Receives decoded run-length spans of palette indexes and writes their colours, fully opaque,
// straight into the decoded bitmap. Rows are in the order the decoder reports them.
class TRunPixels : public TDibRunSink {
public:
    TRunPixels(TDecodedDib& d, const TDibRowFormat& f) : FDib(d), FFormat(f) {}
    void Span(int row, int x, const uint8_t* indexes, int count) override {
        // The span must lie inside the bitmap; the offset is row·Width + x with no further check
        // here.
        uint32_t* out = FDib.Pixels.data() + size_t(row) * size_t(FDib.Width) + size_t(x);
        for (int i = 0; i < count; ++i) out[i] = FFormat.Colour(indexes[i]) | 0xFF000000u;
    }

private:
    TDecodedDib& FDib;
    const TDibRowFormat& FFormat;
};
}  // namespace

// Returns false on a missing header, a read error, an empty or oversized bitmap, or too few pixel
// bytes. On success out.Pixels is always top row first, and BottomUp only records the source's row
// order.
bool DecodeDib(const uint8_t* bmi, size_t bmiSize, const uint8_t* bits, size_t bitsSize, TDecodedDib& out) {
    if (!bmi || bmiSize == 0) return false;
    TDibBlock b;
    if (DibReadBlock(bmi, bmiSize, bits, bits ? bitsSize : 0, b) != TDibError::None)
        return false;
    const TDibHeader& h = b.Header;
    // The pixel count is capped before the buffer is allocated, so a forged size cannot demand a
    // huge allocation.
    if (h.Empty() || h.Width * h.Height > MetafileMaxBitmapPixels) return false;
    out.Width = int(h.Width);
    out.Height = int(h.Height);
    out.BottomUp = !h.TopDown;
    out.HasAlpha = false;
    // Pre-filled with opaque black, so pixels a short run-length stream never reaches stay opaque
    // black.
    out.Pixels.assign(size_t(h.Width) * size_t(h.Height), 0xFF000000u);
    if (h.RunLength()) {
        // Run-length rows count from the bottom; turned top first below.
        TRunPixels sink(out, b.Format);
        DibDecodeRunLength(b.Pixels, b.PixelBytes, out.Width, out.Height, h.Compression == BI_RLE4, sink);
        if (!h.TopDown) {
            // Swaps row y with row Height-1-y. For Height 5 that swaps 0↔4 and 1↔3 and leaves row
            // 2 alone.
            for (int y = 0; y < out.Height / 2; ++y)
                std::swap_ranges(out.Pixels.begin() + ptrdiff_t(y) * out.Width,
                                 out.Pixels.begin() + ptrdiff_t(y + 1) * out.Width,
                                 out.Pixels.begin() + ptrdiff_t(out.Height - 1 - y) * out.Width);
        }
        return true;
    }
    const size_t rowBytes = h.RowBytes();
    // Every row must be present in full. The product is taken in 64 bits so it cannot wrap.
    if (uint64_t(rowBytes) * uint64_t(h.Height) > b.PixelBytes) return false;
    std::vector<uint32_t> line(size_t(out.Width));
    uint32_t alphaSeen = 0;
    for (int y = 0; y < out.Height; ++y) {
        const uint8_t* row = b.Pixels + rowBytes * size_t(y);
        // Bottom-up sources are written from the last output row upwards, so the result is top
        // first either way.
        const int to = h.TopDown ? y : out.Height - 1 - y;
        uint32_t* dst = out.Pixels.data() + size_t(to) * size_t(out.Width);
        DibDecodeRow(b.Format, row, out.Width, line.data());
        // For uncompressed 32-bit pixels the colour comes from the row decoder and the alpha from
        // the raw fourth byte of each pixel.
        if (h.BitCount == 32 && h.Compression == BI_RGB) {
            for (int x = 0; x < out.Width; ++x) {
                const uint32_t a = row[4 * x + 3];
                alphaSeen |= a;
                dst[x] = (line[size_t(x)] & 0xFFFFFF) | (a << 24);
            }
        } else {
            for (int x = 0; x < out.Width; ++x) dst[x] = line[size_t(x)] | 0xFF000000u;
        }
    }
    // If every fourth byte was zero, alphaSeen stays 0 and the whole bitmap is made opaque instead
    // of invisible.
    if (h.BitCount == 32 && h.Compression == BI_RGB) {
        // Without any alpha the fourth byte is padding: the pixels are opaque.
        out.HasAlpha = alphaSeen != 0;
        if (!out.HasAlpha)
            for (uint32_t& p : out.Pixels) p |= 0xFF000000u;
    }
    return true;
}

// ---- the device ---------------------------------------------------------------------------------

TMetaDevice::TMetaDevice(HDC dc, const TRect& rect) : FDc(dc), FRect(rect) {
    // The caller's device context state is saved first. The destructor restores this level, and
    // RestoreState numbers its levels above it.
    FSaveLevel = SaveDC(FDc);
    TPoint vp, win;
    GetViewportOrgEx(FDc, &vp);
    GetWindowOrgEx(FDc, &win);
    // The gap between the viewport and window origins. Region coordinates in RegionOf and
    // ClipRects are shifted by it, because regions do not pass through the device context's origin
    // mapping.
    FDcDx = vp.X - win.X;
    FDcDy = vp.Y - win.Y;
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn returns 1 only when a clip region exists. It is kept so that SelectClip can
    // intersect every later clip with it and playback stays inside the caller's clip.
    if (GetClipRgn(FDc, r) == 1) FInitialClip = r;
    else DeleteObject(r);
    // The visible box bounds the work in RegionOf and in blended bitmaps.
    GetClipBox(FDc, &FVisibleBox);
    // Fresh serials that no selected object has, so Realize builds the pen, brush and font on
    // their first use. Width 0 is a one-pixel pen that never scales.
    St.Pen.Width = 0;
    St.Pen.Serial = NextSerial++;
    St.Brush.Serial = NextSerial++;
    St.Font.Serial = NextSerial++;
    std::strcpy(St.Font.Font.lfFaceName, "Arial");
    St.Font.Font.lfHeight = 12;
    // Starts with the window mapping onto the output rectangle; PlaceEnhanced or FitWindows
    // replace it later.
    PlaceWindows();
}

// RestoreDC to the first level also unwinds any nested SaveState levels. It runs before the
// deletes so none of our objects is still selected when it is deleted.
TMetaDevice::~TMetaDevice() {
    if (FSaveLevel > 0) RestoreDC(FDc, FSaveLevel);
    if (FPen) DeleteObject(FPen);
    if (FBrush) DeleteObject(FBrush);
    if (FFont) DeleteObject(FFont);
    if (FInitialClip) DeleteObject(FInitialClip);
}

// The window starts as the output rectangle itself, so one logical unit is one output pixel until
// a record changes the window.
void TMetaDevice::PlaceWindows() {
    FEnhanced = false;
    FPlacement = TAffine{};
    St.MapMode = MM_ANISOTROPIC;
    St.WinOrg = {double(FRect.Left), double(FRect.Top)};
    St.WinExt = {double(FRect.Width()), double(FRect.Height())};
    TransformChanged();
}

// Stretches the measured box onto the output rectangle. For example, lo.X = 100, hi.X = 300 with a
// rectangle from 0 wide 400 gives A = 2 and E = -200, so 100 maps to 0 and 300 to 400. An axis
// narrower than 1e-6 keeps the identity.
void TMetaDevice::FitWindows(TPointD lo, TPointD hi) {
    FPlacement = TAffine{};
    if (hi.X - lo.X > 1e-6) {
        FPlacement.A = FRect.Width() / (hi.X - lo.X);
        FPlacement.E = FRect.Left - lo.X * FPlacement.A;
    }
    if (hi.Y - lo.Y > 1e-6) {
        FPlacement.D = FRect.Height() / (hi.Y - lo.Y);
        FPlacement.F = FRect.Top - lo.Y * FPlacement.D;
    }
    TransformChanged();
}

bool TMetaDevice::DrawnBox(TPointD& lo, TPointD& hi) const {
    lo = FDrawnLo;
    hi = FDrawnHi;
    return FDrawn;
}

// Does nothing and returns false unless measuring. When measuring it grows the output box and
// returns true so the caller skips drawing. Stroked points are widened by the pen width in logical
// units: width 3 around (10,10) adds (7,7) and (13,13) before Out. Non-finite results are skipped.
bool TMetaDevice::Measured(const std::vector<TPointD>& points, bool stroked) {
    if (!FMeasuring) return false;
    const double grow = stroked && (St.Pen.Style & PS_STYLE_MASK) != PS_NULL ? std::abs(Finite(St.Pen.Width, 0)) : 0;
    for (const TPointD& p : points)
        for (const TPointD& q : {TPointD{p.X - grow, p.Y - grow}, TPointD{p.X + grow, p.Y + grow}}) {
            const TPointD o = Out(q);
            if (!std::isfinite(o.X) || !std::isfinite(o.Y)) continue;
            if (!FDrawn) FDrawnLo = FDrawnHi = o;
            FDrawnLo = {std::min(FDrawnLo.X, o.X), std::min(FDrawnLo.Y, o.Y)};
            FDrawnHi = {std::max(FDrawnHi.X, o.X), std::max(FDrawnHi.Y, o.Y)};
            FDrawn = true;
        }
    return true;
}

// Maps the frame given by origin and size onto the output rectangle, with each size kept at least
// 1 to avoid dividing by zero. The page state restarts as MM_TEXT with identity window and
// viewport, and the pixels per millimetre serve the metric map modes.
void TMetaDevice::PlaceEnhanced(TPointD origin, TPointD size, double pxPerMmX, double pxPerMmY) {
    FEnhanced = true;
    FPxPerMmX = pxPerMmX;
    FPxPerMmY = pxPerMmY;
    const double fw = std::max(1.0, size.X), fh = std::max(1.0, size.Y);
    FPlacement = TAffine{};
    FPlacement.A = FRect.Width() / fw;
    FPlacement.D = FRect.Height() / fh;
    FPlacement.E = FRect.Left - origin.X * FPlacement.A;
    FPlacement.F = FRect.Top - origin.Y * FPlacement.D;
    St.MapMode = MM_TEXT;
    St.WinOrg = St.VpOrg = {};
    St.WinExt = St.VpExt = {1, 1};
    TransformChanged();
}

// FXform is reused while FXformValid holds. Callers that change the mapping call TransformChanged
// afterwards. Windows metafiles use the window and placement only; enhanced ones apply the world
// transform, then the page mapping, then the placement.
const TAffine& TMetaDevice::ToOutput() {
    if (FXformValid) return FXform;
    TAffine page;
    if (!FEnhanced) {
        // The window maps onto the output rectangle.
        const double wx = St.WinExt.X != 0 ? St.WinExt.X : 1, wy = St.WinExt.Y != 0 ? St.WinExt.Y : 1;
        page.A = FRect.Width() / wx;
        page.D = FRect.Height() / wy;
        page.E = FRect.Left - St.WinOrg.X * page.A;
        page.F = FRect.Top - St.WinOrg.Y * page.D;
        FXform = page.Then(FPlacement);
        FXformValid = true;
        return FXform;
    }
    double sx = 1, sy = 1;
    switch (St.MapMode) {
    // Metric modes have y growing upward, hence the negative sy. At 4 px/mm, MM_LOMETRIC (tenths
    // of a millimetre) gives sx = 0.4 and sy = -0.4. The English modes and twips convert through
    // 25.4 mm per inch.
    case MM_LOMETRIC: sx = FPxPerMmX / 10, sy = -FPxPerMmY / 10; break;
    case MM_HIMETRIC: sx = FPxPerMmX / 100, sy = -FPxPerMmY / 100; break;
    case MM_LOENGLISH: sx = FPxPerMmX * 25.4 / 100, sy = -FPxPerMmY * 25.4 / 100; break;
    case MM_HIENGLISH: sx = FPxPerMmX * 25.4 / 1000, sy = -FPxPerMmY * 25.4 / 1000; break;
    case MM_TWIPS: sx = FPxPerMmX * 25.4 / 1440, sy = -FPxPerMmY * 25.4 / 1440; break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC: {
        const double wx = St.WinExt.X != 0 ? St.WinExt.X : 1, wy = St.WinExt.Y != 0 ? St.WinExt.Y : 1;
        sx = St.VpExt.X / wx;
        sy = St.VpExt.Y / wy;
        // Isotropic mode takes the smaller scale magnitude for both axes and keeps each sign. For
        // example, sx = 2 and sy = -0.5 become 0.5 and -0.5.
        if (St.MapMode == MM_ISOTROPIC) {
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        break;
    }
    default: break;
    }
    page.A = sx;
    page.D = sy;
    // Chosen so that the window origin lands exactly on the viewport origin.
    page.E = St.VpOrg.X - St.WinOrg.X * sx;
    page.F = St.VpOrg.Y - St.WinOrg.Y * sy;
    FXform = St.World.Then(page).Then(FPlacement);
    FXformValid = true;
    return FXform;
}

// Rounds and clamps through Clamp.
TPoint TMetaDevice::OutInt(TPointD p) {
    const TPointD o = Out(p);
    return TPoint(Clamp(o.X), Clamp(o.Y));
}

// The square root of the transform's area factor, the geometric mean of the axis scales: x scaled
// by 4 and y by 1 gives 2. This keeps pen widths meaningful under uneven scaling.
double TMetaDevice::PenScale() {
    const TAffine& t = ToOutput();
    return std::sqrt(std::abs(t.Det()));
}

// Refuses beyond MetafileMaxSavedStates. Each saved state is paired with one SaveDC, so entry i
// sits at device level FSaveLevel + 1 + i.
bool TMetaDevice::SaveState() {
    if (int(FSaved.size()) >= MetafileMaxSavedStates) return false;
    FSaved.push_back(St);
    SaveDC(FDc);
    return true;
}

void TMetaDevice::RestoreState(int which) {
    // A negative level counts back from the latest state, a positive one names it.
    const int n = int(FSaved.size());
    // With three saved states, -1 gives index 2 (the latest) and 1 gives index 0 (the first).
    // Anything out of range is ignored.
    int to = which < 0 ? n + which : which - 1;
    if (to < 0 || to >= n) return;
    // Restoring that level also discards every later one, which is why FSaved is cut to the same
    // length.
    RestoreDC(FDc, FSaveLevel + 1 + to);
    St = FSaved[size_t(to)];
    FSaved.resize(size_t(to));
    TransformChanged();
    // The device context took back the objects it had; ours are selected again when drawn with.
    FPenSerial = FBrushSerial = FFontSerial = 0;
}

// Returns null for a hollow brush, and the caller then selects the stock NULL_BRUSH. A pattern
// without pixels falls back to a solid brush in the brush colour.
HBRUSH TMetaDevice::MakeBrush(const TMetaBrush& b) {
    switch (b.Style) {
    case BS_NULL: return nullptr;
    case BS_HATCHED: return CreateHatchBrush(b.Hatch, b.Color);
    case BS_PATTERN:
        if (b.Pattern && b.Pattern->Width > 0 && b.Pattern->Height > 0) {
            const TPattern& p = *b.Pattern;
            // 24-bit rows padded to an even byte count: width 3 gives (9+1)&~1 = 10 bytes, width 2
            // gives 7&~1 = 6.
            const int stride = (p.Width * 3 + 1) & ~1;
            std::vector<uint8_t> bits(size_t(stride) * size_t(p.Height));
            for (int y = 0; y < p.Height; ++y)
                for (int x = 0; x < p.Width; ++x) {
                    const uint32_t c = p.Pixels[size_t(y) * size_t(p.Width) + size_t(x)];
                    uint8_t* o = bits.data() + size_t(y) * size_t(stride) + size_t(x) * 3;
                    // The low byte of each pattern pixel is written first, then the next two.
                    o[0] = uint8_t(c);
                    o[1] = uint8_t(c >> 8);
                    o[2] = uint8_t(c >> 16);
                }
            HBITMAP bmp = CreateBitmap(p.Width, p.Height, 1, 24, bits.data());
            HBRUSH br = CreatePatternBrush(bmp);
            DeleteObject(bmp);
            return br;
        }
        return CreateSolidBrush(b.Color);
    default: return CreateSolidBrush(b.Color);
    }
}

// The mode settings are pushed on every call. Pen, brush and font are rebuilt only when their
// serial differs from the selected one, or when the pen or font scale changed.
void TMetaDevice::Realize(bool pen, bool brush, bool font) {
    SetTextColor(FDc, St.Text);
    SetBkColor(FDc, St.Bk);
    SetBkMode(FDc, St.BkMode);
    SetROP2(FDc, St.Rop2);
    SetPolyFillMode(FDc, St.FillMode);
    SetStretchBltMode(FDc, St.StretchMode);
    SetArcDirection(FDc, St.ArcDirection);
    if (pen) {
        const double scale = PenScale();
        // A zero-width pen ignores scale changes, since it is always one pixel wide.
        if (FPenSerial != St.Pen.Serial || (St.Pen.Width > 0 && scale != FPenScale)) {
            const TMetaPen& p = St.Pen;
            HPEN made = nullptr;
            const DWORD kind = p.Style & PS_STYLE_MASK;
            if (kind != PS_NULL) {
                // The scaled width is rounded, at least 1 and at most 4096. Width 2 at scale 2.5
                // gives 5.
                const double w = p.Width > 0 ? std::max(1.0, std::round(p.Width * scale)) : 1;
                const int iw = int(std::min(w, 4096.0));
                // Inside-frame pens and thin solid ones use CreatePen. Wider or dashed ones become
                // geometric pens whose dash lengths are scaled and kept between 1 and 4096.
                if (kind == PS_INSIDEFRAME || (iw <= 1 && p.Dashes.empty())) {
                    made = CreatePen(int(kind), iw, p.Color);
                } else {
                    LOGBRUSH lb;
                    lb.lbColor = p.Color;
                    std::vector<DWORD> dashes;
                    for (DWORD d : p.Dashes) dashes.push_back(DWORD(std::min(4096.0, std::max(1.0, d * scale))));
                    made = ExtCreatePen(PS_GEOMETRIC | p.Style, DWORD(iw), &lb, DWORD(dashes.size()),
                                        dashes.empty() ? nullptr : dashes.data());
                }
            }
            // The new object is selected before the old one is deleted, so the deleted object is
            // never the one in use.
            SelectObject(FDc, made ? HGDIOBJ(made) : GetStockObject(NULL_PEN));
            if (FPen) DeleteObject(FPen);
            FPen = made;
            FPenSerial = St.Pen.Serial;
            FPenScale = scale;
        }
    }
    if (brush && FBrushSerial != St.Brush.Serial) {
        HBRUSH made = MakeBrush(St.Brush);
        SelectObject(FDc, made ? HGDIOBJ(made) : GetStockObject(NULL_BRUSH));
        if (FBrush) DeleteObject(FBrush);
        FBrush = made;
        FBrushSerial = St.Brush.Serial;
    }
    if (font) {
        const TAffine& t = ToOutput();
        // The font height scales with the length of the transformed y unit vector (C, D), and the
        // width with that of the x vector (A, B).
        const double scale = std::sqrt(t.C * t.C + t.D * t.D);
        if (FFontSerial != St.Font.Serial || scale != FFontScale) {
            LOGFONT lf = St.Font.Font;
            const double h = lf.lfHeight * scale;
            lf.lfHeight = LONG(std::lround(std::clamp(Finite(h, 0), -2000.0, 2000.0)));
            // A height that rounds to 0 would ask for the default size, so it becomes ±1 with the
            // sign of the scaled height.
            if (lf.lfHeight == 0) lf.lfHeight = h < 0 ? -1 : 1;
            const double width = Finite(lf.lfWidth * std::sqrt(t.A * t.A + t.B * t.B), 0);
            lf.lfWidth = LONG(std::lround(std::clamp(width, 0.0, 2000.0)));
            // The transform's turn adds to the escapement; a mirrored y axis turns the other way.
            const double turn = std::atan2(-t.B, t.A) * 1800 / std::numbers::pi;
            const double esc = (t.Det() < 0 ? -lf.lfEscapement : lf.lfEscapement) + turn;
            lf.lfEscapement = LONG(std::lround(std::fmod(Finite(esc, 0), 3600.0)));
            HFONT made = CreateFontIndirect(&lf);
            SelectObject(FDc, made);
            if (FFont) DeleteObject(FFont);
            FFont = made;
            FFontSerial = St.Font.Serial;
            FFontScale = scale;
        }
    }
}

// ---- figures ------------------------------------------------------------------------------------

void TMetaDevice::AddFigure(std::vector<TPointD> points, bool closed) {
    // Points are stored in output coordinates, so later transform changes leave the path
    // unaffected. A figure that would push the path past MetafileMaxPathPoints is dropped whole.
    // An open figure lets the next segment drawn from the current position join it.
    if (points.empty()) return;
    if (FPathPoints + points.size() > MetafileMaxPathPoints) return;
    FPathPoints += points.size();
    for (TPointD& p : points) p = Out(p);
    FPath.push_back({std::move(points), closed});
    FFigureOpen = !closed;
}

// Figures must already be in output coordinates. When filling with a stroke and every figure
// closed, one PolyPolygon draws both fill and outline. Otherwise the fill is drawn with the null
// pen and the outlines follow as polylines.
void TMetaDevice::Draw(const std::vector<TFigure>& figures, bool fill, bool stroke) {
    std::vector<TPoint> pts;
    size_t total = 0;
    // One extra slot per figure, for the repeated closing point or the doubled single point.
    for (const TFigure& f : figures) total += f.Points.size() + 1;
    pts.reserve(total);
    if (fill) {
        std::vector<int> counts;
        for (const TFigure& f : figures) {
            if (f.Points.size() < 2) continue;
            for (const TPointD& p : f.Points) pts.emplace_back(Clamp(p.X), Clamp(p.Y));
            counts.push_back(int(f.Points.size()));
        }
        if (!counts.empty()) {
            Realize(stroke, true, false);
            // A pen drawn over the fill on its own below when some figures stay open.
            bool allClosed = true;
            for (const TFigure& f : figures) allClosed = allClosed && (f.Closed || f.Points.size() < 2);
            if (!stroke || !allClosed) {
                SelectObject(FDc, GetStockObject(NULL_PEN));
                // The stock pen is selected behind Realize's back, so its serial is cleared to
                // force the real pen to be selected again next time.
                FPenSerial = 0;
            }
            PolyPolygon(FDc, pts.data(), counts.data(), int(counts.size()));
            if (stroke && allClosed) return;
        }
    }
    if (!stroke) return;
    pts.clear();
    std::vector<DWORD> counts;
    for (const TFigure& f : figures) {
        if (f.Points.empty()) continue;
        for (const TPointD& p : f.Points) pts.emplace_back(Clamp(p.X), Clamp(p.Y));
        size_t n = f.Points.size();
        // A closed figure repeats its first point to close the outline. A lone point is doubled so
        // it still draws a zero-length line.
        if (f.Closed && n > 1) {
            pts.emplace_back(Clamp(f.Points[0].X), Clamp(f.Points[0].Y));
            ++n;
        } else if (n == 1) {
            pts.push_back(pts.back());
            ++n;
        }
        counts.push_back(DWORD(n));
    }
    if (counts.empty()) return;
    Realize(true, false, false);
    PolyPolyline(FDc, pts.data(), counts.data(), int(counts.size()));
}

void TMetaDevice::LineTo(TPointD p) {
    Polyline({p}, true);
}

// Measures, extends the path, or draws, depending on the device's mode. In every mode, drawing
// from the current position moves it to the last logical point.
void TMetaDevice::Polyline(const std::vector<TPointD>& points, bool fromCurrent) {
    if (points.empty()) return;
    if (FMeasuring) {
        std::vector<TPointD> all;
        if (fromCurrent) all.push_back(St.Pos);
        all.insert(all.end(), points.begin(), points.end());
        Measured(all, true);
    } else if (FInPath) {
        // Continuing from the current position joins the still-open last figure. Otherwise a new
        // open figure starts, at the current position when there is one.
        if (fromCurrent && FFigureOpen && !FPath.empty()) {
            if (FPathPoints + points.size() > MetafileMaxPathPoints) return;
            FPathPoints += points.size();
            for (const TPointD& p : points) FPath.back().Points.push_back(Out(p));
        } else {
            std::vector<TPointD> all;
            if (fromCurrent) all.push_back(St.Pos);
            all.insert(all.end(), points.begin(), points.end());
            AddFigure(std::move(all), false);
        }
    } else {
        std::vector<TPoint> pts;
        if (fromCurrent) pts.push_back(OutInt(St.Pos));
        for (const TPointD& p : points) pts.push_back(OutInt(p));
        // A single point with no current position draws nothing.
        if (pts.size() >= 2) {
            Realize(true, false, false);
            ::Polyline(FDc, pts.data(), int(pts.size()));
        }
    }
    if (fromCurrent) St.Pos = points.back();
}

// In a path each polygon becomes a closed figure, and the next line starts a new figure. When
// drawing, polygons of fewer than two points are skipped.
void TMetaDevice::Polygons(const std::vector<std::vector<TPointD>>& polys) {
    if (FMeasuring) {
        for (const auto& p : polys) Measured(p, true);
        return;
    }
    if (FInPath) {
        for (const auto& p : polys) AddFigure(p, true);
        FFigureOpen = false;
        return;
    }
    size_t total = 0;
    for (const auto& p : polys) total += p.size();
    std::vector<TPoint> pts;
    std::vector<int> counts;
    pts.reserve(total);
    counts.reserve(polys.size());
    for (const auto& p : polys) {
        if (p.size() < 2) continue;
        for (const TPointD& q : p) {
            const TPointD o = Out(q);
            pts.emplace_back(Clamp(o.X), Clamp(o.Y));
        }
        counts.push_back(int(p.size()));
    }
    if (counts.empty()) return;
    Realize(true, true, false);
    PolyPolygon(FDc, pts.data(), counts.data(), int(counts.size()));
}

// Outlines only; each line of at least two points goes through Draw without a fill.
void TMetaDevice::Polylines(const std::vector<std::vector<TPointD>>& polys) {
    if (FMeasuring) {
        for (const auto& p : polys) Measured(p, true);
        return;
    }
    if (FInPath) {
        for (const auto& p : polys) AddFigure(p, false);
        return;
    }
    std::vector<TFigure> figures;
    figures.reserve(polys.size());
    for (const auto& p : polys) {
        if (p.size() < 2) continue;
        TFigure& f = figures.emplace_back();
        f.Points.reserve(p.size());
        for (const TPointD& q : p) f.Points.push_back(Out(q));
    }
    Draw(figures, false, true);
}

namespace {
// Appends the cubic curve from p0 through c1, c2 to p3 (output coordinates), p0 left out.
void FlattenCubic(std::vector<TPointD>& out, TPointD p0, TPointD c1, TPointD c2, TPointD p3) {
    // The segment count follows the control polygon's length in output units, one segment per 3
    // units and between 1 and 64. A length of 90 gives 30 segments, and a length of 1 gives a
    // single chord.
    const double len = std::hypot(c1.X - p0.X, c1.Y - p0.Y) + std::hypot(c2.X - c1.X, c2.Y - c1.Y) +
                       std::hypot(p3.X - c2.X, p3.Y - c2.Y);
    const int n = int(std::clamp(Finite(len, 0) / 3, 1.0, 64.0));
    for (int i = 1; i <= n; ++i) {
        const double t = double(i) / n, u = 1 - t;
        // The cubic Bernstein weights; they sum to 1 for every t.
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        out.push_back({a * p0.X + b * c1.X + c * c2.X + d * p3.X, a * p0.Y + b * c1.Y + c * c2.Y + d * p3.Y});
    }
}
}  // namespace

// The control points come in groups of three after the start point, with the current position as
// the start when drawing from it. Points left over beyond a full group are not drawn. Curves are
// flattened in output coordinates.
void TMetaDevice::Bezier(const std::vector<TPointD>& points, bool fromCurrent) {
    std::vector<TPointD> ctl;
    if (fromCurrent) ctl.push_back(St.Pos);
    ctl.insert(ctl.end(), points.begin(), points.end());
    if (ctl.size() < 4) return;
    for (TPointD& p : ctl) p = Out(p);
    std::vector<TPointD> flat{ctl[0]};
    for (size_t i = 1; i + 2 < ctl.size(); i += 3) FlattenCubic(flat, ctl[i - 1], ctl[i], ctl[i + 1], ctl[i + 2]);
    // The current position becomes the end of the last complete curve; for 6 points that is
    // points[5].
    if (fromCurrent && !points.empty()) St.Pos = points[((points.size()) / 3) * 3 - 1];
    if (FInPath) {
        if (FPathPoints + flat.size() > MetafileMaxPathPoints) return;
        FPathPoints += flat.size();
        if (fromCurrent && FFigureOpen && !FPath.empty()) {
            // flat[0] repeats the open figure's last point, so it is skipped. The whole curve is
            // dropped if it would exceed the path's point limit.
            FPath.back().Points.insert(FPath.back().Points.end(), flat.begin() + 1, flat.end());
        } else {
            FPath.push_back({std::move(flat), false});
            FFigureOpen = true;
        }
        return;
    }
    Draw({TFigure{std::move(flat), false}}, false, true);
}

// Start and end are the same left-middle point. ArcPoints turns the resulting zero sweep into a
// full turn.
std::vector<TPointD> TMetaDevice::EllipsePoints(TPointD a, TPointD b) const {
    return ArcPoints(a, b, {a.X, (a.Y + b.Y) / 2}, {a.X, (a.Y + b.Y) / 2});
}

// Angles are measured on the ellipse scaled to a unit circle, so start and end only give
// directions. The sweep is brought into (0, 2π], with 96 segments per full turn and at least 4: a
// quarter turn gives 24.
std::vector<TPointD> TMetaDevice::ArcPoints(TPointD a, TPointD b, TPointD start, TPointD end) const {
    // Logical points of the arc; the sweep runs counter-clockwise on the output by default.
    const double cx = (a.X + b.X) / 2, cy = (a.Y + b.Y) / 2;
    const double rx = std::abs(b.X - a.X) / 2, ry = std::abs(b.Y - a.Y) / 2;
    const double t1 = std::atan2((start.Y - cy) / std::max(ry, 1e-9), (start.X - cx) / std::max(rx, 1e-9));
    double t2 = std::atan2((end.Y - cy) / std::max(ry, 1e-9), (end.X - cx) / std::max(rx, 1e-9));
    // With y growing downwards on the output, counter-clockwise is a falling parameter.
    const bool yDown = (FXformValid ? FXform.Det() : 1) > 0;
    const bool ccw = St.ArcDirection == AD_COUNTERCLOCKWISE;
    // Counter-clockwise on a y-down output (positive determinant) makes the parameter fall, dir =
    // -1.
    const double dir = (ccw == yDown) ? -1 : 1;
    double sweep = (t2 - t1) * dir;
    while (sweep <= 1e-9) sweep += 2 * std::numbers::pi;
    while (sweep > 2 * std::numbers::pi + 1e-9) sweep -= 2 * std::numbers::pi;
    const int n = std::clamp(int(sweep / (2 * std::numbers::pi) * 96), 4, 96);
    std::vector<TPointD> pts;
    for (int i = 0; i <= n; ++i) {
        const double t = t1 + dir * sweep * i / n;
        pts.push_back({cx + rx * std::cos(t), cy + ry * std::sin(t)});
    }
    (void)t2;
    return pts;
}

// In a path, or whenever Rotated() holds, the four logical corners go through Polygons so the
// transform turns them. Otherwise the device context draws the mapped corners directly.
void TMetaDevice::Rectangle(TPointD a, TPointD b) {
    if (Measured({a, b}, true)) return;
    if (FInPath || Rotated()) {
        Polygons({{a, {b.X, a.Y}, b, {a.X, b.Y}}});
        return;
    }
    const TPoint p = OutInt(a), q = OutInt(b);
    Realize(true, true, false);
    ::Rectangle(FDc, p.X, p.Y, q.X, q.Y);
}

void TMetaDevice::RoundRect(TPointD a, TPointD b, double w, double h) {
    if (Measured({a, b}, true)) return;
    if (FInPath || Rotated()) {
        // Flattened: a rectangle whose corners are quarter ellipses of w x h.
        const double l = std::min(a.X, b.X), r = std::max(a.X, b.X), t = std::min(a.Y, b.Y), bt = std::max(a.Y, b.Y);
        const double rx = std::min(std::abs(w) / 2, (r - l) / 2), ry = std::min(std::abs(h) / 2, (bt - t) / 2);
        std::vector<TPointD> pts;
        const TPointD centres[4] = {{r - rx, t + ry}, {l + rx, t + ry}, {l + rx, bt - ry}, {r - rx, bt - ry}};
        // Each corner has 9 points. Corner 0, centred near the top right, runs from angle 0 at (r,
        // t+ry) to -π/2 at (r-rx, t). The next corners continue round, 36 points in all.
        for (int q = 0; q < 4; ++q)
            for (int i = 0; i <= 8; ++i) {
                const double ang = -std::numbers::pi / 2 * q - std::numbers::pi / 2 * i / 8;
                pts.push_back({centres[q].X + rx * std::cos(ang), centres[q].Y + ry * std::sin(ang)});
            }
        Polygons({pts});
        return;
    }
    const TPoint p = OutInt(a), q = OutInt(b);
    // Without rotation the corner ellipse scales by the axis scales |A| and |D|.
    const TAffine& t = ToOutput();
    Realize(true, true, false);
    ::RoundRect(FDc, p.X, p.Y, q.X, q.Y, Clamp(w * std::abs(t.A)), Clamp(h * std::abs(t.D)));
}

void TMetaDevice::Ellipse(TPointD a, TPointD b) {
    if (Measured({a, b}, true)) return;
    if (FInPath || Rotated()) {
        // Fills the transform cache so ArcPoints picks the right direction.
        ToOutput();
        std::vector<TPointD> pts = EllipsePoints(a, b);
        Polygons({pts});
        return;
    }
    const TPoint p = OutInt(a), q = OutInt(b);
    Realize(true, true, false);
    ::Ellipse(FDc, p.X, p.Y, q.X, q.Y);
}

void TMetaDevice::Arc(TArcKind kind, TPointD a, TPointD b, TPointD start, TPointD end) {
    // ArcTo is measured through Polyline instead, which also counts the line from the current
    // position.
    if (kind != TArcKind::ArcTo && Measured({a, b}, true)) return;
    // ArcTo is always flattened so that the line from the current position and the new current
    // position come from Polyline. A pie adds the centre, so the polygon closes through it.
    if (FInPath || Rotated() || kind == TArcKind::ArcTo) {
        ToOutput();
        std::vector<TPointD> pts = ArcPoints(a, b, start, end);
        switch (kind) {
        case TArcKind::Arc: Polylines({pts}); break;
        case TArcKind::ArcTo: Polyline(pts, true); break;
        case TArcKind::Chord: Polygons({pts}); break;
        case TArcKind::Pie:
            pts.push_back({(a.X + b.X) / 2, (a.Y + b.Y) / 2});
            Polygons({pts});
            break;
        }
        return;
    }
    const TPoint p = OutInt(a), q = OutInt(b), s = OutInt(start), e = OutInt(end);
    Realize(true, kind != TArcKind::Arc, false);
    // The device context's direction is on the output; a mirrored axis turns it round.
    const bool flip = ToOutput().Det() < 0;
    const int dir = (St.ArcDirection == AD_COUNTERCLOCKWISE) != flip ? AD_COUNTERCLOCKWISE : AD_CLOCKWISE;
    SetArcDirection(FDc, dir);
    switch (kind) {
    case TArcKind::Arc: ::Arc(FDc, p.X, p.Y, q.X, q.Y, s.X, s.Y, e.X, e.Y); break;
    case TArcKind::Chord: ::Chord(FDc, p.X, p.Y, q.X, q.Y, s.X, s.Y, e.X, e.Y); break;
    default: ::Pie(FDc, p.X, p.Y, q.X, q.Y, s.X, s.Y, e.X, e.Y); break;
    }
}

void TMetaDevice::AngleArc(TPointD c, double radius, double start, double sweep) {
    // A line from the current position to the arc's start, then the arc (angles counter-clockwise
    // from the x axis, in degrees).
    const int n = int(std::clamp(Finite(std::abs(sweep), 0) / 360 * 96, 2.0, 96.0));
    std::vector<TPointD> pts;
    for (int i = 0; i <= n; ++i) {
        const double a = (start + sweep * i / n) * std::numbers::pi / 180;
        pts.push_back({c.X + radius * std::cos(a), c.Y - radius * std::sin(a)});
    }
    // Drawing from the current position draws the line to the arc's start and leaves the position
    // at the arc's end.
    Polyline(pts, true);
}

// Only the low 24 bits of the colour are passed on.
void TMetaDevice::SetPixel(TPointD p, COLORREF color) {
    if (Measured({p}, false)) return;
    const TPoint q = OutInt(p);
    ::SetPixelV(FDc, q.X, q.Y, color & 0xFFFFFF);
}

// Fills rectangles with a temporary brush and raster operation and no outline. Logical rectangles
// go through Polygons with path mode switched off, so they draw even while a path is open. Output
// rectangles are mapped by the placement alone and drawn at once. Only logical rectangles are
// measured.
void TMetaDevice::FillRects(const std::vector<TRect>& rects, bool logical, const TMetaBrush* brush, int rop2) {
    if (FMeasuring) {
        for (const TRect& r : rects)
            if (logical) Measured({{double(r.Left), double(r.Top)}, {double(r.Right), double(r.Bottom)}}, false);
        return;
    }
    const TMetaBrush saved = St.Brush;
    const int savedRop = St.Rop2;
    if (brush) St.Brush = *brush;
    St.Rop2 = rop2;
    const TMetaPen savedPen = St.Pen;
    St.Pen = TMetaPen{};
    St.Pen.Style = PS_NULL;
    // A fresh serial makes Realize select the null pen rather than keep the current one.
    St.Pen.Serial = NextSerial++;
    std::vector<std::vector<TPointD>> polys;
    for (const TRect& r : rects) {
        TPointD a{double(r.Left), double(r.Top)}, b{double(r.Right), double(r.Bottom)};
        if (!logical) {
            // Output rectangles are drawn as they stand.
            a = FPlacement.Map(a);
            b = FPlacement.Map(b);
            const TAffine& t = ToOutput();
            // Back to logical units is not needed: draw them straight on the device context.
            (void)t;
            std::vector<TPoint> pts{TPoint(Clamp(a.X), Clamp(a.Y)), TPoint(Clamp(b.X), Clamp(a.Y)),
                                    TPoint(Clamp(b.X), Clamp(b.Y)), TPoint(Clamp(a.X), Clamp(b.Y))};
            Realize(true, true, false);
            ::Polygon(FDc, pts.data(), 4);
            continue;
        }
        polys.push_back({a, {b.X, a.Y}, b, {a.X, b.Y}});
    }
    if (!polys.empty()) {
        const bool inPath = FInPath;
        FInPath = false;
        Polygons(polys);
        FInPath = inPath;
    }
    St.Pen = savedPen;
    St.Brush = saved;
    St.Rop2 = savedRop;
    // The restored pen, and the brush if it was replaced, get new serials because the device
    // context still holds the temporary objects. The next Realize then rebuilds them.
    if (brush) St.Brush.Serial = NextSerial++;
    St.Pen.Serial = NextSerial++;
}

void TMetaDevice::PatBlt(TPointD a, TPointD b, DWORD rop) {
    if (Measured({a, b}, false)) return;
    const TPoint p = OutInt(a), q = OutInt(b);
    // The corners are put in order so the width and height passed on are never negative.
    Realize(false, true, false);
    ::PatBlt(FDc, std::min(p.X, q.X), std::min(p.Y, q.Y), std::abs(q.X - p.X), std::abs(q.Y - p.Y), rop);
}

// Skipped inside a path. With TA_UPDATECP the anchor is the current position and the flag is
// stripped, so the device context keeps no position of its own. The position then advances by the
// sum of the logical advances, or not at all without them.
void TMetaDevice::Text(TPointD p, const std::string& utf8, UINT options, const TRect* rect, bool rectLogical,
                       const std::vector<double>* dx) {
    if (FInPath) return;
    if (FMeasuring) {
        // The anchor and the rectangle: the text's own extent depends on the fonts at hand.
        std::vector<TPointD> pts{(St.TextAlign & TA_UPDATECP) ? St.Pos : p};
        if (rect && rectLogical)
            pts.insert(pts.end(),
                       {{double(rect->Left), double(rect->Top)}, {double(rect->Right), double(rect->Bottom)}});
        Measured(pts, false);
        return;
    }
    Realize(false, false, true);
    UINT align = St.TextAlign;
    TPointD at = p;
    if (align & TA_UPDATECP) at = St.Pos;
    SetTextAlign(FDc, align & ~UINT(TA_UPDATECP));
    const TPoint q = OutInt(at);
    TRect r;
    if (rect) {
        TPointD a{double(rect->Left), double(rect->Top)}, b{double(rect->Right), double(rect->Bottom)};
        a = rectLogical ? Out(a) : FPlacement.Map(a);
        b = rectLogical ? Out(b) : FPlacement.Map(b);
        r = TRect(Clamp(std::min(a.X, b.X)), Clamp(std::min(a.Y, b.Y)), Clamp(std::max(a.X, b.X)),
                  Clamp(std::max(a.Y, b.Y)));
    }
    std::vector<int> adv;
    const TAffine& t = ToOutput();
    const double sx = std::sqrt(t.A * t.A + t.B * t.B);
    // A lead byte takes its character's advance scaled by the x-axis length, and continuation
    // bytes take 0. "é" with dx {10} at scale 2 gives {20, 0}.
    if (dx && !dx->empty()) {
        // The advances are per character; ExtTextOut takes them per byte of UTF-8.
        size_t ci = 0;
        for (size_t i = 0; i < utf8.size(); ++i) {
            const bool lead = (uint8_t(utf8[i]) & 0xC0) != 0x80;
            const double v = lead && ci < dx->size() ? (*dx)[ci++] * sx : 0;
            adv.push_back(Clamp(v));
        }
    }
    ::ExtTextOut(FDc, q.X, q.Y, options & (ETO_OPAQUE | ETO_CLIPPED), rect ? &r : nullptr, utf8.data(),
                 int(utf8.size()), adv.empty() ? nullptr : adv.data());
    if (align & TA_UPDATECP) {
        double w = 0;
        if (dx)
            for (double v : *dx) w += v;
        St.Pos = {at.X + w, at.Y};
    }
}

void TMetaDevice::Bitmap(TPointD a, TPointD b, const TDecodedDib& dib, int64_t sx, int64_t sy, int64_t sw, int64_t sh,
                         DWORD rop, int alpha, int64_t key) {
    // The destination shrinks in step with the cut source. For example, sx = -10 and sw = 100 on a
    // bitmap 50 wide give x0 = 0 and x1 = 50, so fx0 = 0.1 and fx1 = 0.6, and the picture covers
    // 10% to 60% of the way from a to b.
    if (FInPath || Measured({a, b}, false)) return;
    // The source rectangle cut to the bitmap (the record's fields are 32 bits each: their sums and
    // differences fit in 64).
    const int x0 = int(std::clamp<int64_t>(sx, 0, dib.Width)), y0 = int(std::clamp<int64_t>(sy, 0, dib.Height));
    const int x1 = int(std::clamp<int64_t>(sx + sw, 0, dib.Width));
    const int y1 = int(std::clamp<int64_t>(sy + sh, 0, dib.Height));
    // Negative source sizes and sources entirely outside the bitmap draw nothing.
    if (sw < 0 || sh < 0 || x1 <= x0 || y1 <= y0) return;
    const int w = x1 - x0, h = y1 - y0;
    // Where the cut source lands.
    const double fx0 = sw ? double(x0 - sx) / sw : 0, fx1 = sw ? double(x1 - sx) / sw : 1;
    const double fy0 = sh ? double(y0 - sy) / sh : 0, fy1 = sh ? double(y1 - sy) / sh : 1;
    const TPointD da{a.X + (b.X - a.X) * fx0, a.Y + (b.Y - a.Y) * fy0};
    const TPointD db{a.X + (b.X - a.X) * fx1, a.Y + (b.Y - a.Y) * fy1};
    const TPoint p = OutInt(da), q = OutInt(db);
    // A destination collapsed to zero width or height draws nothing.
    if (p.X == q.X || p.Y == q.Y) return;
    // Blended or keyed pixels are mixed with what is there, read back from the device context.
    const bool blend = alpha < 255 || dib.HasAlpha || key >= 0;
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        std::copy_n(dib.Pixels.begin() + ptrdiff_t(y0 + y) * dib.Width + x0, w, px.begin() + ptrdiff_t(y) * w);
    // A 40-byte header for 32 bits per pixel with a negative height, so rows run top first as they
    // are stored.
    struct {
        BITMAPINFOHEADER h;
    } info{};
    info.h.biSize = 40;
    info.h.biWidth = w;
    info.h.biHeight = -h;
    info.h.biPlanes = 1;
    info.h.biBitCount = 32;
    info.h.biCompression = BI_RGB;
    Realize(false, true, false);
    if (!blend) {
        // Opaque copies clear the fourth byte and go through StretchDIBits with the record's
        // raster operation.
        for (uint32_t& c : px) c &= 0xFFFFFF;
        StretchDIBits(FDc, p.X, p.Y, q.X - p.X, q.Y - p.Y, 0, 0, w, h, px.data(),
                      reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, rop);
        return;
    }
    // Scaled here to the output size (nearest pixel) and mixed pixel by pixel with the device, over
    // the part of the output that can show.
    const int ow = std::abs(q.X - p.X), oh = std::abs(q.Y - p.Y);
    const int ox = std::min(p.X, q.X), oy = std::min(p.Y, q.Y);
    // Only the part inside the visible box is computed, since each pixel costs a GetPixel.
    const int x0c = std::max(ox, FVisibleBox.Left), x1c = std::min(ox + ow, FVisibleBox.Right);
    const int y0c = std::max(oy, FVisibleBox.Top), y1c = std::min(oy + oh, FVisibleBox.Bottom);
    if (x1c <= x0c || y1c <= y0c) return;
    const int cw = x1c - x0c, ch = y1c - y0c;
    std::vector<uint32_t> out(size_t(cw) * size_t(ch));
    for (int y = 0; y < ch; ++y) {
        int syy = int(int64_t(y + y0c - oy) * h / oh);
        // Source rows and columns are taken by nearest pixel, read backwards when the destination
        // corners are reversed.
        if (q.Y < p.Y) syy = h - 1 - syy;
        for (int x = 0; x < cw; ++x) {
            int sxx = int(int64_t(x + x0c - ox) * w / ow);
            if (q.X < p.X) sxx = w - 1 - sxx;
            const uint32_t s = px[size_t(syy) * size_t(w) + size_t(sxx)];
            const COLORREF dref = GetPixel(FDc, x + x0c, y + y0c);
            // The device colour is moved into the same 0xRRGGBB layout as the source pixel.
            const uint32_t d = (GetRValue(dref) << 16) | (GetGValue(dref) << 8) | GetBValue(dref);
            uint32_t r;
            if (key >= 0) {
                // With a key, pixels whose colour equals the key show the destination and all
                // others replace it.
                r = (s & 0xFFFFFF) == uint32_t(key) ? d : s;
            } else {
                // Premultiplied source over the destination, scaled by the constant alpha.
                const uint32_t sa = dib.HasAlpha ? (s >> 24) : 255;
                // Without per-pixel alpha, at constant alpha 128 a channel of 200 over 100 gives
                // 200·128/255 = 100 plus 100·127/255 = 49, so 149. Per-pixel alpha sources are
                // taken as premultiplied and scaled only by the constant alpha.
                const uint32_t a = sa * uint32_t(alpha) / 255;
                r = 0;
                for (int sh2 = 0; sh2 < 24; sh2 += 8) {
                    const uint32_t sc = (s >> sh2) & 0xFF, dc = (d >> sh2) & 0xFF;
                    const uint32_t srcPart = dib.HasAlpha ? sc * uint32_t(alpha) / 255 : sc * a / 255;
                    r |= std::min<uint32_t>(255, srcPart + dc * (255 - a) / 255) << sh2;
                }
            }
            out[size_t(y) * size_t(cw) + size_t(x)] = r & 0xFFFFFF;
        }
    }
    info.h.biWidth = cw;
    info.h.biHeight = -ch;
    StretchDIBits(FDc, x0c, y0c, cw, ch, 0, 0, cw, ch, out.data(), reinterpret_cast<const BITMAPINFO*>(&info),
                  DIB_RGB_COLORS, SRCCOPY);
}

// ---- paths and clipping -------------------------------------------------------------------------

void TMetaDevice::BeginPath() {
    // Any unfinished path is thrown away first.
    AbortPath();
    FInPath = true;
}

void TMetaDevice::AbortPath() {
    FInPath = false;
    FFigureOpen = false;
    FPath.clear();
    FPathPoints = 0;
}

void TMetaDevice::CloseFigure() {
    // Closes only the open last figure, so a second call does nothing.
    if (!FPath.empty() && FFigureOpen) FPath.back().Closed = true;
    FFigureOpen = false;
}

void TMetaDevice::DrawPath(bool fill, bool stroke) {
    // Filling closes every figure, so a fill with a stroke outlines them all through the single
    // polygon call.
    if (fill)
        for (TFigure& f : FPath) f.Closed = true;
    Draw(FPath, fill, stroke);
    AbortPath();
}

namespace {
// The part of a polygon inside a box (each side in turn); inside the box the winding of every
// point is kept, so either fill rule gives the same area there.
std::vector<TPointD> ClipToBox(const std::vector<TPointD>& poly, double l, double t, double r, double b) {
    // Clips against one box side at a time. Crossing points are computed only for edges that
    // straddle the side, so the division never has a zero span. For example, with side l = 0, p =
    // (-2,0) and q = (2,4) give k = 0.5 and the point (0,2).
    std::vector<TPointD> in = poly, out;
    for (int side = 0; side < 4 && !in.empty(); ++side) {
        auto inside = [&](const TPointD& p) {
            return side == 0 ? p.X >= l : side == 1 ? p.X <= r : side == 2 ? p.Y >= t : p.Y <= b;
        };
        auto cross = [&](const TPointD& p, const TPointD& q) {
            const double edge = side == 0 ? l : side == 1 ? r : side == 2 ? t : b;
            const double k = side < 2 ? (edge - p.X) / (q.X - p.X) : (edge - p.Y) / (q.Y - p.Y);
            return TPointD{p.X + (q.X - p.X) * k, p.Y + (q.Y - p.Y) * k};
        };
        out.clear();
        for (size_t i = 0; i < in.size(); ++i) {
            const TPointD& p = in[i];
            const TPointD& q = in[(i + 1) % in.size()];
            if (inside(p)) {
                out.push_back(p);
                if (!inside(q)) out.push_back(cross(p, q));
            } else if (inside(q)) {
                out.push_back(cross(p, q));
            }
        }
        std::swap(in, out);
    }
    return in;
}
}  // namespace

HRGN TMetaDevice::RegionOf(const std::vector<TFigure>& figures) {
    // Only the part over the drawing surface matters; the rest would only cost time.
    const TRect& box = FVisibleBox;
    // The box is widened by 2 pixels so that clipped edges fall just outside the visible area.
    const double l = box.Left - 2.0, t = box.Top - 2.0, r = box.Right + 2.0, b = box.Bottom + 2.0;
    std::vector<TPoint> pts;
    std::vector<int> counts;
    for (const TFigure& f : figures) {
        if (f.Points.size() < 3) continue;
        const std::vector<TPointD> part = ClipToBox(f.Points, l, t, r, b);
        if (part.size() < 3) continue;
        // Shifted by the origin difference taken in the constructor, since regions are in device
        // coordinates.
        for (const TPointD& p : part) pts.emplace_back(Clamp(p.X) + FDcDx, Clamp(p.Y) + FDcDy);
        counts.push_back(int(part.size()));
    }
    // With no figure of three or more points left, the region is empty, which clips everything
    // away.
    if (counts.empty()) return CreateRectRgn(0, 0, 0, 0);
    return CreatePolyPolygonRgn(pts.data(), counts.data(), int(counts.size()), St.FillMode);
}

void TMetaDevice::SelectClip(HRGN rgn, int mode) {
    // A mode outside the known range is taken as a copy. The caller's initial clip is intersected
    // again after every change.
    if (mode < RGN_AND || mode > RGN_COPY) mode = RGN_COPY;
    ExtSelectClipRgn(FDc, rgn, mode);
    if (FInitialClip) ExtSelectClipRgn(FDc, FInitialClip, RGN_AND);
}

void TMetaDevice::SelectClipPath(int mode) {
    // The path is consumed whether or not it yielded a region.
    HRGN r = RegionOf(FPath);
    SelectClip(r, mode);
    DeleteObject(r);
    AbortPath();
}

void TMetaDevice::IntersectClip(TPointD a, TPointD b, bool exclude) {
    // The corners pass through the full transform, so under rotation the clip is the turned
    // rectangle.
    std::vector<TFigure> f{TFigure{{Out(a), Out({b.X, a.Y}), Out(b), Out({a.X, b.Y})}, true}};
    HRGN r = RegionOf(f);
    if (exclude) {
        // What is visible now, less the rectangle.
        HRGN now = CreateRectRgn(0, 0, 0, 0);
        // With no clip yet, a square of ±kCoordLimit stands for "everything" before the rectangle
        // is taken out.
        if (GetClipRgn(FDc, now) != 1) {
            DeleteObject(now);
            now = CreateRectRgn(-int(kCoordLimit), -int(kCoordLimit), int(kCoordLimit), int(kCoordLimit));
        }
        CombineRgn(now, now, r, RGN_DIFF);
        SelectClip(now, RGN_COPY);
        DeleteObject(now);
    } else {
        HRGN now = CreateRectRgn(0, 0, 0, 0);
        if (GetClipRgn(FDc, now) == 1) CombineRgn(r, r, now, RGN_AND);
        DeleteObject(now);
        SelectClip(r, RGN_COPY);
    }
    DeleteObject(r);
}

void TMetaDevice::ClipRects(const std::vector<TRect>* rects, int mode, bool logical) {
    // Without rectangles only a copy is honoured: it returns to the caller's initial clip, or
    // removes clipping if there was none.
    if (!rects) {
        if (mode != RGN_COPY) return;
        SelectClipRgn(FDc, FInitialClip);
        return;
    }
    HRGN all = CreateRectRgn(0, 0, 0, 0);
    for (const TRect& r : *rects) {
        const TPointD a =
            logical ? Out({double(r.Left), double(r.Top)}) : FPlacement.Map({double(r.Left), double(r.Top)});
        const TPointD b =
            logical ? Out({double(r.Right), double(r.Bottom)}) : FPlacement.Map({double(r.Right), double(r.Bottom)});
        HRGN one = CreateRectRgn(Clamp(std::min(a.X, b.X)) + FDcDx, Clamp(std::min(a.Y, b.Y)) + FDcDy,
                                 Clamp(std::max(a.X, b.X)) + FDcDx, Clamp(std::max(a.Y, b.Y)) + FDcDy);
        // The rectangles are combined by union into one region before the mode is applied.
        CombineRgn(all, all, one, RGN_OR);
        DeleteObject(one);
    }
    SelectClip(all, mode);
    DeleteObject(all);
}

void TMetaDevice::OffsetClip(TPointD offset) {
    const TAffine& t = ToOutput();
    // Only the linear part of the transform applies, because an offset is a distance. A = 2 and D
    // = -1 turn (5,3) into (10,-3).
    OffsetClipRgn(FDc, Clamp(t.A * offset.X + t.C * offset.Y), Clamp(t.B * offset.X + t.D * offset.Y));
}

}  // namespace lumora_meta

// ---- the public calls ---------------------------------------------------------------------------

using namespace lumora_meta;

// Checked in this order: the placeable key with room for its 22-byte header plus the 18-byte
// metafile header, then an enhanced header with its signature at offset 40, then a plain header of
// type 1 or 2 with a header size of 9 words.
TMetafileKind MetafileKindOf(const uint8_t* data, size_t size) {
    if (!data) return TMetafileKind::None;
    if (size >= 22 + 18 && LoadLE32(data) == 0x9AC6CDD7u) return TMetafileKind::Placeable;
    if (size >= 88 && LoadLE32(data) == 1 && LoadLE32(data + 40) == 0x464D4520u) return TMetafileKind::Enhanced;
    if (size >= 18 && (LoadLE16(data) == 1 || LoadLE16(data) == 2) && LoadLE16(data + 2) == 9)
        return TMetafileKind::Windows;
    return TMetafileKind::None;
}

bool MetafileBounds(const uint8_t* data, size_t size, TRect& bounds) {
    auto i16 = [&](size_t at) { return int(int16_t(LoadLE16(data + at))); };
    auto i32 = [&](size_t at) { return int32_t(LoadLE32(data + at)); };
    switch (MetafileKindOf(data, size)) {
    case TMetafileKind::Placeable:
        // Placeable bounds are four signed 16-bit values from offset 6. Enhanced bounds are four
        // signed 32-bit values from offset 24.
        bounds = TRect(i16(6), i16(8), i16(10), i16(12));
        return true;
    case TMetafileKind::Enhanced:
        bounds = TRect(i32(24), i32(28), i32(32), i32(36));
        return true;
    case TMetafileKind::Windows: {
        // The first window origin and extent the records set.
        bool ext = false, hasOrg = false;
        TPoint org, size2;
        size_t at = 18;
        // Walks records of a 32-bit word count and a 16-bit function number. It stops at function
        // 0, at a record that does not fit, or once both values are found.
        while (at + 6 <= size && !(ext && hasOrg)) {
            const uint64_t words = LoadLE32(data + at);
            const uint16_t fn = LoadLE16(data + at + 4);
            // At least 3 words for the record header. The size is compared against what remains,
            // so the sum cannot overflow.
            if (words < 3 || words * 2 > size - at || fn == 0) break;
            if (fn == 0x020B && words >= 5 && !hasOrg) {
                // Parameters are stored y first, so at+6 holds y and at+8 holds x. Five words
                // leave room for both.
                org = TPoint(i16(at + 8), i16(at + 6));
                hasOrg = true;
            } else if (fn == 0x020C && words >= 5 && !ext) {
                size2 = TPoint(i16(at + 8), i16(at + 6));
                ext = true;
            }
            at += size_t(words) * 2;
        }
        // Without an extent the bounds are unknown. A missing origin counts as (0,0).
        if (!ext) return false;
        bounds = TRect(org.X, org.Y, org.X + size2.X, org.Y + size2.Y);
        return true;
    }
    default: return false;
    }
}

bool PlayMetafileBytes(HDC dc, const TRect& rect, const uint8_t* data, size_t size) {
    const TMetafileKind kind = MetafileKindOf(data, size);
    if (kind == TMetafileKind::None || !dc) return false;
    // An empty rectangle succeeds without drawing anything.
    if (rect.Width() == 0 || rect.Height() == 0) return true;
    if (kind == TMetafileKind::Enhanced) {
        TMetaDevice device(dc, rect);
        return PlayEnhancedMetafile(device, data, size);
    }
    // A Windows metafile is played twice: once to measure the box its drawing covers, which then
    // fills the rectangle, whatever the window says (a drawing larger than its window or off it
    // shows whole, one inside it fills the picture).
    TPointD lo, hi;
    bool drawn;
    {
        // The scope matters: the probe's destructor restores the device context before the second
        // device saves it again.
        TMetaDevice probe(dc, rect);
        probe.StartMeasuring();
        PlayWindowsMetafile(probe, data, size);
        drawn = probe.DrawnBox(lo, hi);
    }
    TMetaDevice device(dc, rect);
    // When nothing was drawn, the window mapping set by the constructor stays.
    if (drawn) device.FitWindows(lo, hi);
    return PlayWindowsMetafile(device, data, size);
}
