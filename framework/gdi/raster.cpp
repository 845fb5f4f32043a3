/*
 * Reads, writes and paints pixels on Mono, Bgr24 and Rgb32 surfaces, with colours passed as
 * 0x00RRGGBB and 32-bit pixels always written with alpha 0xFF. PaintRect and PaintSpan are the
 * entry points for pens and brushes. They send one colour copied through FillSolid, partial
 * coverage of one colour through BlendSolid, and everything else through PaintPixels, which reads
 * a row into a buffer, applies the paint, tile opacity and binary raster operation, and writes the
 * row back. Paint::Span and Paint::Pixels make pattern rows that PatternRopRow and Rop3Span
 * combine with the destination for ternary operations. No function checks bounds: callers keep
 * every x, y and n inside the surface.
 */
#include "framework/gdi/raster.h"

#include <algorithm>
#include <cstring>

namespace lumora_gdi {

// Mono rows hold eight pixels a byte, leftmost in the top bit: x = 10 is byte 1, mask 0x80 >> 2 =
// 0x20. Bgr24 stores blue, green, red; Rgb32 drops its alpha byte.
uint32_t ReadPixel(const Surface& s, int x, int y) {
    const uint8_t* r = s.row(y);
    switch (s.fmt) {
    case PixFmt::Mono: return (r[x >> 3] & (0x80 >> (x & 7))) ? 0xFFFFFF : 0;
    case PixFmt::Bgr24: {
        const uint8_t* p = r + x * 3;
        return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }
    case PixFmt::Rgb32: return reinterpret_cast<const uint32_t*>(r)[x] & 0xFFFFFF;
    default: return 0;
    }
}

// A monochrome pixel gets the nearer of black and white; a 32-bit one gets alpha 0xFF.
void WritePixel(const Surface& s, int x, int y, uint32_t rgb) {
    uint8_t* r = s.row(y);
    switch (s.fmt) {
    case PixFmt::Mono:
        if (NearestIsWhite(rgb)) r[x >> 3] |= uint8_t(0x80 >> (x & 7));
        else r[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
        break;
    case PixFmt::Bgr24: {
        uint8_t* p = r + x * 3;
        p[0] = uint8_t(rgb);
        p[1] = uint8_t(rgb >> 8);
        p[2] = uint8_t(rgb >> 16);
        break;
    }
    case PixFmt::Rgb32: reinterpret_cast<uint32_t*>(r)[x] = 0xFF000000u | (rgb & 0xFFFFFF); break;
    default: break;
    }
}

// out must hold n entries; a surface with no format reads as black.
void ReadSpan(const Surface& s, int x, int y, int n, uint32_t* out) {
    const uint8_t* r = s.row(y);
    switch (s.fmt) {
    case PixFmt::Mono:
        for (int i = 0; i < n; ++i) {
            const int xx = x + i;
            out[i] = (r[xx >> 3] & (0x80 >> (xx & 7))) ? 0xFFFFFF : 0;
        }
        break;
    case PixFmt::Bgr24: {
        const uint8_t* p = r + x * 3;
        for (int i = 0; i < n; ++i, p += 3) out[i] = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
        break;
    }
    case PixFmt::Rgb32: {
        const uint32_t* p = reinterpret_cast<const uint32_t*>(r) + x;
        for (int i = 0; i < n; ++i) out[i] = p[i] & 0xFFFFFF;
        break;
    }
    default: std::memset(out, 0, sizeof(uint32_t) * size_t(n)); break;
    }
}

void WriteSpan(const Surface& s, int x, int y, int n, const uint32_t* in) {
    uint8_t* r = s.row(y);
    switch (s.fmt) {
    case PixFmt::Mono:
        for (int i = 0; i < n; ++i) {
            const int xx = x + i;
            if (NearestIsWhite(in[i])) r[xx >> 3] |= uint8_t(0x80 >> (xx & 7));
            else r[xx >> 3] &= uint8_t(~(0x80 >> (xx & 7)));
        }
        break;
    case PixFmt::Bgr24: {
        uint8_t* p = r + x * 3;
        for (int i = 0; i < n; ++i, p += 3) {
            p[0] = uint8_t(in[i]);
            p[1] = uint8_t(in[i] >> 8);
            p[2] = uint8_t(in[i] >> 16);
        }
        break;
    }
    case PixFmt::Rgb32: {
        uint32_t* p = reinterpret_cast<uint32_t*>(r) + x;
        for (int i = 0; i < n; ++i) p[i] = 0xFF000000u | in[i];
        break;
    }
    default: break;
    }
}

// Tile offsets wrap into the tile even left of the origin: x = -3, ox = 0, tw = 8 gives -3 % 8 =
// -3, corrected to 5. Tile paints need tw and th above zero.
void Paint::Span(int x, int y, int n, uint32_t* out) const {
    if (kind != Tile) {
        std::fill(out, out + n, kind == Solid ? color : 0u);
        return;
    }
    int ty = (y - oy) % th;
    if (ty < 0) ty += th;
    int tx = (x - ox) % tw;
    if (tx < 0) tx += tw;
    // The tile's row, copied in runs up to its end.
    const uint32_t* row = tile.data() + size_t(ty) * size_t(tw);
    // The first run goes from tx to the tile's end; the loop's increment sets tx to 0, so every
    // later run starts at the tile's left edge.
    for (int i = 0; i < n; tx = 0) {
        const int run = std::min(tw - tx, n - i);
        std::memcpy(out + i, row + tx, size_t(run) * sizeof(uint32_t));
        i += run;
    }
}

// out receives n * 3 or n * 4 bytes; the 32-bit form leaves the alpha bytes at 0.
void Paint::Pixels(int x, int y, int n, PixFmt fmt, uint8_t* out) const {
    const size_t bpp = fmt == PixFmt::Rgb32 ? 4 : 3;
    uint32_t buf[256];
    // m colours of buf in the surface's layout at o: four bytes a pixel, the fourth of a 24-bit
    // one written over by the next pixel.
    auto pack = [&](int m, uint8_t* o) {
        if (bpp == 4) {
            std::memcpy(o, buf, size_t(m) * 4);
            return;
        }
        // The last 24-bit pixel is written byte by byte, so no byte past m * 3 is touched.
        for (int k = 0; k + 1 < m; ++k) std::memcpy(o + size_t(k) * 3, buf + k, 4);
        const uint32_t last = buf[m - 1];
        uint8_t* l = o + size_t(m - 1) * 3;
        l[0] = uint8_t(last);
        l[1] = uint8_t(last >> 8);
        l[2] = uint8_t(last >> 16);
    };
    // The row repeats every tile width (every pixel for one colour or none): one repeat is made,
    // then copies of what is written, doubling.
    const int period = std::min(kind == Tile ? tw : 1, n);
    // A tile wider than buf is made 256 pixels at a time instead of being repeated.
    if (period > 256) {
        for (int i = 0; i < n; i += 256) {
            const int m = std::min(256, n - i);
            Span(x + i, y, m, buf);
            pack(m, out + size_t(i) * bpp);
        }
        return;
    }
    Span(x, y, period, buf);
    pack(period, out);
    const size_t total = size_t(n) * bpp;
    // Each copy reads only bytes already written, so the source and destination never overlap.
    // With tw = 8, n = 100 and 24 bits, 24 bytes are made, then 24, 48, 96 and the last 108 bytes
    // are copied, 300 in all.
    for (size_t done = size_t(period) * bpp; done < total;) {
        const size_t part = std::min(done, total - done);
        std::memcpy(out + done, out, part);
        done += part;
    }
}

namespace {

// d = f(p, d) over len bytes, 32, then 8, then 4, then 1 at a time; alpha is set in the result
// (the alpha bytes of 32-bit pixels). A 32-byte step reaches its bytes through one address each
// (in the checked builds every address computed is checked, which costs more than the bytes).
typedef uint64_t TFourWords __attribute__((vector_size(32)));
// The 32- and 8-byte steps cover whole pixels of either size. In a 4-byte step, alpha truncated to
// 32 bits covers one pixel's fourth byte. The byte tail runs without alpha, which a 32-bit row,
// whose length is a multiple of 4, never reaches.
template <class F>
void RopBytes(uint8_t* d, const uint8_t* p, size_t len, uint64_t alpha, F f) {
    size_t i = 0;
    for (; i + 32 <= len; i += 32) {
        TFourWords a, b;
        std::memcpy(&a, d + i, 32);
        std::memcpy(&b, p + i, 32);
        a[0] = f(b[0], a[0]) | alpha;
        a[1] = f(b[1], a[1]) | alpha;
        a[2] = f(b[2], a[2]) | alpha;
        a[3] = f(b[3], a[3]) | alpha;
        std::memcpy(d + i, &a, 32);
    }
    for (; i + 8 <= len; i += 8) {
        uint64_t a, b;
        std::memcpy(&a, d + i, 8);
        std::memcpy(&b, p + i, 8);
        a = f(b, a) | alpha;
        std::memcpy(d + i, &a, 8);
    }
    if (i + 4 <= len) {
        uint32_t a, b;
        std::memcpy(&a, d + i, 4);
        std::memcpy(&b, p + i, 4);
        a = uint32_t(f(uint64_t(b), uint64_t(a)) | alpha);
        std::memcpy(d + i, &a, 4);
        i += 4;
    }
    for (; i < len; ++i) d[i] = uint8_t(f(uint64_t(p[i]), uint64_t(d[i])));
}

}  // namespace

// p holds n pixels in the surface's own byte layout, as Paint::Pixels makes them.
void PatternRopRow(const Surface& s, int x, int y, int n, const uint8_t* p, uint8_t idx) {
    const bool wide = s.fmt == PixFmt::Rgb32;
    const size_t bpp = wide ? 4 : 3;
    uint8_t* d = s.row(y) + size_t(x) * bpp;
    const size_t len = size_t(n) * bpp;
    // 32-bit pixels come out opaque whatever the operation, as WriteSpan writes them.
    const uint64_t alpha = wide ? 0xFF000000FF000000ull : 0;
    using W = uint64_t;
    switch (idx) {
        // Destination kept: a 24-bit row is left as it is, and a 32-bit one only has its alpha
        // set.
        case 0xAA:
            if (wide) RopBytes(d, p, len, alpha, [](W, W b) { return b; });
            return;
        case 0xF0: RopBytes(d, p, len, alpha, [](W a, W) { return a; }); return;
        case 0xA0: RopBytes(d, p, len, alpha, [](W a, W b) { return a & b; }); return;
        case 0xFA: RopBytes(d, p, len, alpha, [](W a, W b) { return a | b; }); return;
        case 0x5A: RopBytes(d, p, len, alpha, [](W a, W b) { return a ^ b; }); return;
        case 0x55: RopBytes(d, p, len, alpha, [](W, W b) { return ~b; }); return;
        case 0x00: RopBytes(d, p, len, alpha, [](W, W) { return W(0); }); return;
        case 0xFF: RopBytes(d, p, len, alpha, [](W, W) { return ~W(0); }); return;
        default: break;
    }
    // The four cases of a pattern bit and a destination bit, by index bits 5, 4, 1 and 0 (the
    // source bit clear).
    const W pd = (idx & 0x20) ? ~W(0) : 0, pn = (idx & 0x10) ? ~W(0) : 0;
    const W nd = (idx & 0x02) ? ~W(0) : 0, nn = (idx & 0x01) ? ~W(0) : 0;
    RopBytes(d, p, len, alpha, [=](W a, W b) { return (pd & a & b) | (pn & a & ~b) | (nd & ~a & b) | (nn & ~a & ~b); });
}

// The common operations run as plain loops; any other index goes to Rop3 pixel by pixel.
void Rop3Span(uint8_t idx, const uint32_t* p, const uint32_t* s, uint32_t* d, int n) {
    switch (idx) {
    case 0xAA: return;
    case 0xCC: std::copy(s, s + n, d); return;
    case 0xF0: std::copy(p, p + n, d); return;
    case 0xA0: for (int i = 0; i < n; ++i) d[i] &= p[i]; return;
    case 0xFA: for (int i = 0; i < n; ++i) d[i] |= p[i]; return;
    case 0x5A: for (int i = 0; i < n; ++i) d[i] ^= p[i]; return;
    case 0x88: for (int i = 0; i < n; ++i) d[i] &= s[i]; return;
    case 0xEE: for (int i = 0; i < n; ++i) d[i] |= s[i]; return;
    case 0x66: for (int i = 0; i < n; ++i) d[i] ^= s[i]; return;
    default: for (int i = 0; i < n; ++i) d[i] = Rop3(idx, p[i], s[i], d[i]); return;
    }
}

void Paint::ToMonochrome() {
    color = ToMono(color);
    for (auto& c : tile) c = ToMono(c);
}

// all repeats Value in every byte, so one compare checks eight bytes. The byte loop then finds the
// exact position within the eight that differed.
int SkipRun(const uint8_t* c, int i, int n, uint8_t Value) {
    const uint64_t all = 0x0101010101010101ull * Value;
    for (uint64_t w; i + 8 <= n; i += 8) {
        std::memcpy(&w, c + i, 8);
        if (w != all) break;
    }
    while (i < n && c[i] == Value) ++i;
    return i;
}

namespace {

// Rounds to the nearest value: a = 255 returns src exactly, a = 0 returns dst, and src 255, dst 0,
// a = 128 gives (32640 + 127) / 255 = 128.
inline uint32_t Mix(uint32_t src, uint32_t dst, unsigned a) {
    const unsigned ia = 255 - a;
    const uint32_t r = (((src >> 16) & 0xFF) * a + ((dst >> 16) & 0xFF) * ia + 127) / 255;
    const uint32_t g = (((src >> 8) & 0xFF) * a + ((dst >> 8) & 0xFF) * ia + 127) / 255;
    const uint32_t b = ((src & 0xFF) * a + (dst & 0xFF) * ia + 127) / 255;
    return (r << 16) | (g << 8) | b;
}

// Fast path: one colour copied over a full span.
void FillSolid(const Surface& s, int x, int y, int n, uint32_t rgb) {
    uint8_t* r = s.row(y);
    switch (s.fmt) {
    case PixFmt::Bgr24: {
        uint8_t* p = r + x * 3;
        const uint8_t b = uint8_t(rgb), g = uint8_t(rgb >> 8), rr = uint8_t(rgb >> 16);
        // A grey colour has three equal bytes, so the whole span is one memset.
        if (b == g && g == rr) {
            std::memset(p, b, size_t(n) * 3);
        } else if (n < 16) {
            for (int i = 0; i < n; ++i, p += 3) { p[0] = b; p[1] = g; p[2] = rr; }
        } else {
            // One pixel, then copies of what is written, doubling.
            p[0] = b;
            p[1] = g;
            p[2] = rr;
            const size_t total = size_t(n) * 3;
            for (size_t done = 3; done < total;) {
                const size_t part = std::min(done, total - done);
                std::memcpy(p + done, p, part);
                done += part;
            }
        }
        break;
    }
    case PixFmt::Rgb32: {
        uint32_t* p = reinterpret_cast<uint32_t*>(r) + x;
        const uint32_t v = 0xFF000000u | rgb;
        for (int i = 0; i < n; ++i) p[i] = v;
        break;
    }
    case PixFmt::Mono: {
        const bool white = NearestIsWhite(rgb);
        int i = 0;
        // Monochrome fills in three steps: single bits up to a byte boundary, whole bytes by
        // memset, then the trailing bits. For x = 5, n = 20 that is 3 bits, 2 bytes (pixels 8 to
        // 23), then 1 bit.
        for (; i < n && ((x + i) & 7); ++i) {
            const int xx = x + i;
            if (white) r[xx >> 3] |= uint8_t(0x80 >> (xx & 7));
            else r[xx >> 3] &= uint8_t(~(0x80 >> (xx & 7)));
        }
        const int whole = (n - i) / 8;
        if (whole > 0) {
            std::memset(r + ((x + i) >> 3), white ? 0xFF : 0x00, size_t(whole));
            i += whole * 8;
        }
        for (; i < n; ++i) {
            const int xx = x + i;
            if (white) r[xx >> 3] |= uint8_t(0x80 >> (xx & 7));
            else r[xx >> 3] &= uint8_t(~(0x80 >> (xx & 7)));
        }
        break;
    }
    default: break;
    }
}

// One colour mixed into pixels x .. x + n - 1 of a colour row, each by its coverage (as PaintPixels
// mixes a solid paint, without the row buffer).
void BlendSolid(const Surface& s, int x, int y, int n, uint32_t rgb, const uint8_t* cov) {
    uint8_t* r = s.row(y);
    // Only colour rows come here: PaintSpan sends BlendSolid no monochrome or formatless surface.
    if (s.fmt == PixFmt::Rgb32) {
        uint32_t* p = reinterpret_cast<uint32_t*>(r) + x;
        for (int i = 0; i < n; ++i) p[i] = 0xFF000000u | Mix(rgb, p[i] & 0xFFFFFF, cov[i]);
        return;
    }
    uint8_t* p = r + x * 3;
    for (int i = 0; i < n; ++i, p += 3) {
        const uint32_t v = Mix(rgb, (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0], cov[i]);
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
    }
}

// Where, from i, the first byte of c[.. n] of at least 128 lies, and the first byte below 128
// (n when there is none); eight bytes are looked at a time.
constexpr uint64_t kHighBits = 0x8080808080808080ull;
int SkipBelowHalf(const uint8_t* c, int i, int n) {
    for (uint64_t w; i + 8 <= n; i += 8) {
        std::memcpy(&w, c + i, 8);
        // A word with any top bit set holds a byte of at least 128; the byte loop then finds
        // which.
        if (w & kHighBits) break;
    }
    while (i < n && c[i] < 128) ++i;
    return i;
}
int SkipFromHalf(const uint8_t* c, int i, int n) {
    for (uint64_t w; i + 8 <= n; i += 8) {
        std::memcpy(&w, c + i, 8);
        // All eight top bits set means all eight bytes are at least 128, so the run goes on.
        if ((w & kHighBits) != kHighBits) break;
    }
    while (i < n && c[i] >= 128) ++i;
    return i;
}

// Paints pixels x .. x + n - 1 of a row with the paint, each at full strength or by its coverage.
void PaintPixels(const Surface& s, int x, int y, int n, const Paint& paint, int rop2, const uint8_t* cov,
                 bool blend) {
    uint32_t buf[512];
    const bool mono = s.fmt == PixFmt::Mono;
    // The row goes through buf 512 pixels at a time. The destination is read first because raster
    // operations and mixing use it, and written back only when some pixel changed.
    for (int start = 0; start < n; start += 512) {
        const int m = n - start < 512 ? n - start : 512;
        ReadSpan(s, x + start, y, m, buf);
        bool changed = false;
        for (int i = 0; i < m; ++i) {
            unsigned a = 255;
            if (cov) {
                a = cov[start + i];
                if (a == 0) continue;
                // Coverage is mixed only for copy mode on a colour surface with blend on;
                // otherwise a pixel is painted in full at 128 or more and skipped below.
                if (!blend || rop2 != R2_COPYPEN || mono) {
                    if (a < 128) continue;
                    a = 255;
                }
            }
            bool op;
            uint32_t p = paint.At(x + start + i, y, op);
            // Transparent tile pixels, such as hatch gaps, leave the destination alone.
            if (!op) continue;
            if (mono) p = ToMono(p);
            uint32_t v = rop2 == R2_COPYPEN ? p : Rop2(rop2, p, buf[i]);
            if (a < 255) v = Mix(v, buf[i], a);
            buf[i] = v;
            changed = true;
        }
        if (changed) WriteSpan(s, x + start, y, m, buf);
    }
}

}  // namespace

void PaintSpan(const Surface& s, int x, int y, int n, const Paint& paint, int rop2, const uint8_t* cov,
               bool blend) {
    // With no paint, or R2_NOP, nothing is drawn.
    if (n <= 0 || paint.kind == Paint::None || rop2 == R2_NOP) return;
    const bool solidCopy = paint.kind == Paint::Solid && rop2 == R2_COPYPEN;
    const uint32_t solid = s.fmt == PixFmt::Mono ? ToMono(paint.color) : paint.color;
    if (!cov) {
        if (solidCopy) FillSolid(s, x, y, n, solid);
        else PaintPixels(s, x, y, n, paint, rop2, nullptr, false);
        return;
    }
    // Coverage goes run by run: pixels left alone are skipped, runs painted at full strength
    // are painted whole (one colour filled at once), and the rest are mixed pixel by pixel.
    const bool partial = blend && rop2 == R2_COPYPEN && s.fmt != PixFmt::Mono;
    int i = 0;
    while (i < n) {
        // Example with partial on and cov = 0, 0, 255, 255, 100, 50, 0. The zeros are skipped to
        // 2, and the 255 run ends at 4, so pixels 2 and 3 are filled in full. From 4 the 0xFF skip
        // moves nowhere, so pixels 4 and 5 are mixed. Skipping the last zero reaches n. Without
        // partial, every run starts at a byte of 128 or more, so it is always full.
        i = partial ? SkipRun(cov, i, n, 0x00) : SkipBelowHalf(cov, i, n);
        if (i == n) break;
        const int start = i;
        i = partial ? SkipRun(cov, i, n, 0xFF) : SkipFromHalf(cov, i, n);
        const bool full = i > start;
        if (!full)
            while (i < n && cov[i] != 0 && cov[i] != 0xFF) ++i;
        // Full runs of one colour are filled without mixing. Partial runs of one copied colour are
        // mixed by BlendSolid, and everything else goes to PaintPixels with the coverage only when
        // the run is partial.
        if (solidCopy && full) FillSolid(s, x + start, y, i - start, solid);
        else if (solidCopy && partial && s.fmt != PixFmt::None)
            BlendSolid(s, x + start, y, i - start, solid, cov + start);
        else PaintPixels(s, x + start, y, i - start, paint, rop2, full ? nullptr : cov + start, blend);
    }
}

void PaintRect(const Surface& s, int x, int y, int w, int h, const Paint& paint, int rop2) {
    if (w <= 0 || h <= 0 || paint.kind == Paint::None || rop2 == R2_NOP) return;
    if (paint.kind == Paint::Solid && rop2 == R2_COPYPEN) {
        const uint32_t solid = s.fmt == PixFmt::Mono ? ToMono(paint.color) : paint.color;
        FillSolid(s, x, y, w, solid);
        // Monochrome rows are refilled bit by bit, as x need not fall on a byte boundary.
        if (s.fmt != PixFmt::Bgr24 && s.fmt != PixFmt::Rgb32) {
            for (int row = y + 1; row < y + h; ++row) FillSolid(s, x, row, w, solid);
            return;
        }
        // The other rows are copies of the first.
        const size_t bpp = s.fmt == PixFmt::Rgb32 ? 4 : 3;
        const uint8_t* first = s.row(y) + size_t(x) * bpp;
        // Each row address comes from row(), so this works with a negative stride as well.
        for (int row = y + 1; row < y + h; ++row) std::memcpy(s.row(row) + size_t(x) * bpp, first, size_t(w) * bpp);
        return;
    }
    // Other paints go row by row, since a tile's colours depend on y.
    for (int row = y; row < y + h; ++row) PaintSpan(s, x, row, w, paint, rop2, nullptr, false);
}

}  // namespace lumora_gdi
