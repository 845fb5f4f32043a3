// Block transfers: BitBlt, StretchBlt, MaskBlt, PatBlt, device-independent bitmaps, the DrawDib
// stand-in, and icons.

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "framework/dib_reader.h"
#include "framework/qt/gdi_backend.h"

using namespace lumora_gdi;

namespace {

// Source column (or row) for each destination column: the pixel under the destination pixel's
// centre; mirrored when the signs of the extents differ. One to one, the source is the start plus
// the index, and no table is made.
struct AxisMap {
    // Number of destination pixels, never negative.
    int size = 0;
    int start = 0;
    // True when sizes match and nothing is mirrored: index i then maps to start + i and the table
    // stays empty.
    bool direct = true;
    std::vector<int> table;  // when not direct
    int operator[](size_t i) const { return direct ? start + int(i) : table[i]; }
};

// Picks the source pixel under each destination pixel's centre: v = (2i + 1)·sn / (2·dn), rounded
// down, with 64-bit products so large sizes do not overflow. Example: dn 4, sn 2 gives 0, 0, 1, 1;
// dn 2, sn 4 gives 1, 3. The table never decreases, or never increases when flipped.
AxisMap MapAxis(int dn, int sn, int s0, bool flip) {
    AxisMap m;
    m.size = std::max(dn, 0);
    m.start = s0;
    m.direct = dn == sn && !flip;
    if (m.direct) return m;
    m.table.resize(size_t(m.size));
    for (int i = 0; i < dn; ++i) {
        // Equal sizes with a flip skip the division; the mapping is just i, then reversed below.
        int v = dn == sn ? i : int((int64_t(2 * i + 1) * sn) / (int64_t(2) * dn));
        // Mirroring reads the source from its far end: dn 3, sn 3 flipped gives 2, 1, 0.
        if (flip) v = sn - 1 - v;
        m.table[size_t(i)] = s0 + v;
    }
    return m;
}

// The destination index range whose source lies inside [0, limit).
std::pair<int, int> ValidRange(const AxisMap& m, int limit) {
    if (m.direct) {
        // For a direct map the range is found arithmetically, in 64 bits so negating start cannot
        // overflow. Example: start −3, size 10, limit 5 gives a = 3, b = 8, so destination indices
        // 3 to 7 read source columns 0 to 4.
        const int a = std::clamp(-int64_t(m.start), int64_t(0), int64_t(m.size));
        const int b = std::clamp(int64_t(limit) - m.start, int64_t(a), int64_t(m.size));
        return {a, b};
    }
    // A table map is trimmed from both ends only. Because MapAxis tables are monotonic,
    // out-of-range entries can only sit at the ends, so the valid part is one run.
    int a = 0, b = m.size;
    while (a < b && (m[size_t(a)] < 0 || m[size_t(a)] >= limit)) ++a;
    while (b > a && (m[size_t(b - 1)] < 0 || m[size_t(b - 1)] >= limit)) --b;
    return {a, b};
}

// n source pixels of row sy, from the columns the map gives for destination columns from on.
void FetchMapped(const Surface& s, int sy, const AxisMap& map, int from, int n, uint32_t* out) {
    if (map.direct) {
        // A direct map reads contiguous columns, so one ReadSpan fetches the whole run.
        ReadSpan(s, map.start + from, sy, n, out);
        return;
    }
    const int* cols = map.table.data() + from;
    const uint8_t* r = s.row(sy);
    switch (s.fmt) {
    // Monochrome rows hold one bit per pixel with the most significant bit first; a set bit reads
    // as white (0xFFFFFF) and a clear bit as 0.
    case PixFmt::Mono:
        for (int i = 0; i < n; ++i) out[i] = (r[cols[i] >> 3] & (0x80 >> (cols[i] & 7))) ? 0xFFFFFF : 0;
        break;
    // 24-bit pixels are stored blue, green, red and are packed as 0x00RRGGBB.
    case PixFmt::Bgr24:
        for (int i = 0; i < n; ++i) {
            const uint8_t* p = r + cols[i] * 3;
            out[i] = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
        }
        break;
    case PixFmt::Rgb32:
        // The alpha byte is dropped, so every fetched value is 0x00RRGGBB.
        for (int i = 0; i < n; ++i) out[i] = reinterpret_cast<const uint32_t*>(r)[cols[i]] & 0xFFFFFF;
        break;
    // Other formats read as black.
    default: std::memset(out, 0, sizeof(uint32_t) * size_t(n)); break;
    }
}

// SRCCOPY between colour surfaces with nearest sampling, straight on the bytes.
bool FastCopy(const Surface& d, const Surface& s, const QRect& r, const QRect& D, const AxisMap& cols,
              const AxisMap& rows) {
    // Declines monochrome surfaces, and the caller falls back to the general path. r is one
    // visible rectangle inside D, and off is r's position within D, so map index off is the source
    // column for r.left().
    if (d.fmt == PixFmt::Mono || s.fmt == PixFmt::Mono) return false;
    const int n = r.width();
    const int off = r.left() - D.left();
    // No flip reaches here (Blit checks this), so the table never decreases. A table whose first
    // and last entries are exactly n − 1 apart therefore holds consecutive columns and can be
    // copied as one block. Example: 0, 1, 2, 3 for n = 4.
    const bool identity = cols.direct || cols.table[size_t(off + n - 1)] - cols.table[size_t(off)] == n - 1;
    const int first = cols[size_t(off)];
    // The source column of each pixel, for the copies that go pixel by pixel (a table of a one to
    // one map is made only for them).
    std::vector<int> direct;
    const int* cm = cols.direct ? nullptr : cols.table.data() + off;
    // Builds a per-pixel column table for a direct map only when a per-pixel loop needs one.
    auto columns = [&] {
        if (!cm) {
            direct.resize(size_t(n));
            for (int i = 0; i < n; ++i) direct[size_t(i)] = first + i;
            cm = direct.data();
        }
        return cm;
    };
    // When several consecutive destination rows sample the same source row (vertical enlarging),
    // the later ones copy the finished previous destination row instead of converting again.
    int prevSrc = -1;
    uint8_t* prevDst = nullptr;
    const size_t dbpp = d.fmt == PixFmt::Rgb32 ? 4 : 3;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const int sy = rows[size_t(y - D.top())];
        uint8_t* dp = d.row(y) + size_t(r.left()) * dbpp;
        if (sy == prevSrc) {
            std::memcpy(dp, prevDst, size_t(n) * dbpp);
            continue;
        }
        const uint8_t* sr = s.row(sy);
        if (d.fmt == PixFmt::Bgr24 && s.fmt == PixFmt::Bgr24) {
            if (identity) {
                std::memmove(dp, sr + size_t(first) * 3, size_t(n) * 3);
            } else {
                columns();
                for (int i = 0; i < n; ++i) {
                    const uint8_t* p = sr + cm[i] * 3;
                    dp[i * 3] = p[0];
                    dp[i * 3 + 1] = p[1];
                    dp[i * 3 + 2] = p[2];
                }
            }
        } else if (d.fmt == PixFmt::Rgb32 && s.fmt == PixFmt::Rgb32) {
            auto* o = reinterpret_cast<uint32_t*>(dp);
            const auto* p = reinterpret_cast<const uint32_t*>(sr);
            if (identity) {
                std::memmove(o, p + first, size_t(n) * 4);
                // A 32-bit destination is always written opaque.
                for (int i = 0; i < n; ++i) o[i] |= 0xFF000000u;
            } else {
                columns();
                for (int i = 0; i < n; ++i) o[i] = p[cm[i]] | 0xFF000000u;
            }
        } else if (d.fmt == PixFmt::Rgb32) {  // from 24 bits
            // Four bytes read at once hold blue, green, red and the next pixel's first byte,
            // which the alpha byte replaces; the row's last pixel is read byte by byte, so no
            // read passes the end of its row.
            auto* o = reinterpret_cast<uint32_t*>(dp);
            // Index of the source's last column, the one whose four-byte read would run past the
            // end of its row.
            const int last = s.width - 1;
            columns();
            for (int i = 0; i < n; ++i) {
                const uint8_t* p = sr + cm[i] * 3;
                if (cm[i] < last) {
                    uint32_t v;
                    std::memcpy(&v, p, 4);
                    o[i] = v | 0xFF000000u;
                } else {
                    o[i] = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
                }
            }
        } else {  // 32 bits to 24
            // Going to 24 bits keeps blue, green and red and drops the top byte.
            const auto* p = reinterpret_cast<const uint32_t*>(sr);
            columns();
            for (int i = 0; i < n; ++i) {
                const uint32_t v = p[cm[i]];
                dp[i * 3] = uint8_t(v);
                dp[i * 3 + 1] = uint8_t(v >> 8);
                dp[i * 3 + 2] = uint8_t(v >> 16);
            }
        }
        // Set only after a row is fully converted, so the shortcut above always copies a complete
        // row.
        prevSrc = sy;
        prevDst = dp;
    }
    return true;
}

// A copy of part of a surface (for overlapping copies and smoothed stretching).
struct OwnedSurface {
    std::vector<uint8_t> bits;
    Surface s;
};

// The copy keeps the source's full size, so coordinates need no translating. Only r, clipped to
// the source, is filled; the rest is zero. An empty r leaves the surface without bits, which the
// caller treats as nothing to draw. The copy is always 32-bit.
OwnedSurface CopyOut(const Surface& src, QRect r) {
    OwnedSurface o;
    r &= QRect(0, 0, src.width, src.height);
    if (r.isEmpty()) return o;
    o.s.fmt = PixFmt::Rgb32;
    o.s.width = src.width;
    o.s.height = src.height;
    o.s.stride = ptrdiff_t(src.width) * 4;
    o.bits.assign(size_t(o.s.stride) * size_t(src.height), 0);
    o.s.bits = o.bits.data();
    for (int y = r.top(); y <= r.bottom(); ++y)
        ReadSpan(src, r.left(), y, r.width(), reinterpret_cast<uint32_t*>(o.s.row(y)) + r.left());
    return o;
}

// Filter taps of one axis for smooth stretching: the source pixels under each destination
// pixel with their weights (area when shrinking, linear when enlarging).
struct Tap {
    int index;
    double weight;
};

// scale is source pixels per destination pixel. At 1 or more, each destination pixel averages the
// source pixels its span covers, weighted by overlap. Example: sn 3, dn 2, so pixel 0 spans 0 to
// 1.5 and gets (0, 2/3) and (1, 1/3). Below 1, it blends the two source pixels whose centres
// surround its own.
std::vector<std::vector<Tap>> Taps(int dn, int sn, bool flip) {
    std::vector<std::vector<Tap>> taps(size_t(std::max(dn, 0)));
    const double scale = double(sn) / dn;
    for (int i = 0; i < dn; ++i) {
        double a = i * scale, b = (i + 1) * scale;
        if (flip) {
            // A flip mirrors the span inside [0, sn]: with sn 4, the span 0 to 1 becomes 3 to 4.
            const double na = sn - b, nb = sn - a;
            a = na;
            b = nb;
        }
        auto& t = taps[size_t(i)];
        if (scale >= 1) {
            for (int k = int(std::floor(a)); k < int(std::ceil(b)); ++k) {
                const double overlap = std::min(b, double(k + 1)) - std::max(a, double(k));
                if (overlap > 0) t.push_back({k, overlap / (b - a)});
            }
        } else {
            const double c = (a + b) / 2 - 0.5;
            const int k = int(std::floor(c));
            const double f = c - k;
            // Indices are clamped to the source, so at the edges both taps can name the same
            // pixel. Example: sn 2, dn 4, pixel 0 has c = −0.25, giving (0, 0.25) and (0, 0.75),
            // which is all pixel 0.
            t.push_back({std::clamp(k, 0, sn - 1), 1 - f});
            t.push_back({std::clamp(k + 1, 0, sn - 1), f});
        }
    }
    return taps;
}

}  // namespace

namespace lumora_gdi {

namespace {

// An operation of the pattern and the destination alone on a colour surface: the pattern's rows
// across the visible area are made once each in the surface's byte layout, as many as a buffer on
// the stack holds (else one at a time), and each row of pixels is combined with its pattern row at
// once. A tile row like one made already (a checker's rows alternate) is copied from it.
void PatternBlit(HDC__* dst, const Surface& ds, const VisibleRects& vis, uint8_t idx, bool usesP) {
    if (idx == 0xAA && ds.fmt == PixFmt::Bgr24) return;
    Paint pattern;
    // The brush is only turned into a paint when the operation reads the pattern; otherwise the
    // pattern stays the default paint.
    if (usesP) pattern = BrushPaint(dst, dst->st.brush.get(), true);
    const QRect box = vis.boundingRect();
    const size_t bpp = ds.fmt == PixFmt::Rgb32 ? 4 : 3;
    const size_t rowBytes = size_t(box.width()) * bpp;
    // A solid paint, or none, is alike on every row; a tile repeats every th rows.
    const int period = pattern.kind == Paint::Tile ? pattern.th : 1;
    constexpr size_t kStackBytes = 8192;
    constexpr int kMaxKept = 32;
    // The number of kept rows is limited by the tile period, the box height, 32, and what fits in
    // 8192 bytes, but is never below 1. Example: a box 100 pixels wide at 4 bytes per pixel is 400
    // bytes per row, 20 rows fit, so an 8-row tile keeps all 8.
    const int kept = std::max(1, std::min({period, box.height(), kMaxKept, int(kStackBytes / rowBytes)}));
    uint8_t stackRows[kStackBytes];
    std::vector<uint8_t> heapRow;
    uint8_t* rows = stackRows;
    // A row wider than the stack buffer gets a one-row heap buffer. kept is then 1, since 8192 /
    // rowBytes is 0.
    if (rowBytes > kStackBytes) {
        heapRow.resize(rowBytes);
        rows = heapRow.data();
    }
    // For each slot, the tile row it currently holds, or −1 while it is empty.
    int madeFor[kMaxKept];
    std::fill(madeFor, madeFor + kept, -1);
    for (const QRect& r : vis) {
        const size_t offset = size_t(r.left() - box.left()) * bpp;
        for (int yy = r.top(); yy <= r.bottom(); ++yy) {
            int ty = 0;
            if (period > 1) {
                // The tile row for a destination row, made non-negative for rows above the pattern
                // origin. Example: period 8, oy 3, yy 1 gives −2, which becomes 6.
                ty = (yy - pattern.oy) % period;
                if (ty < 0) ty += period;
            }
            // With fewer slots than tile rows, slots are overwritten as rows cycle, and madeFor
            // tells whether a slot still holds the wanted row.
            const int slot = ty % kept;
            uint8_t* row = rows + size_t(slot) * rowBytes;
            if (madeFor[slot] != ty) {
                // A tile row with the same pixels as one already built in another slot is copied
                // from it, not built again.
                int like = kept;
                if (period > 1) {
                    const size_t tileBytes = size_t(pattern.tw) * sizeof(uint32_t);
                    const uint32_t* tileRow = pattern.tile.data() + size_t(ty) * size_t(pattern.tw);
                    for (like = 0; like < kept; ++like)
                        if (madeFor[like] >= 0 && like != slot &&
                            std::memcmp(pattern.tile.data() + size_t(madeFor[like]) * size_t(pattern.tw), tileRow,
                                        tileBytes) == 0)
                            break;
                }
                if (like < kept)
                    std::memcpy(row, rows + size_t(like) * rowBytes, rowBytes);
                else
                    pattern.Pixels(box.left(), yy, box.width(), ds.fmt, row);
                madeFor[slot] = ty;
            }
            // offset picks this rectangle's part of the box-wide row.
            PatternRopRow(ds, r.left(), yy, r.width(), row + offset, idx);
        }
    }
}

}  // namespace

bool Blit(HDC__* dst, int x, int y, int w, int h, const BlitSource* src, int sx, int sy, int sw, int sh,
          DWORD rop, int stretchMode, const Surface* mask, int mx, int my, DWORD backRop, int64_t key) {
    const Surface ds = dst->surface();
    // A destination without pixels takes nothing, and the call counts as done.
    if (!ds.valid()) return true;
    // The ternary raster operation is bits 16 to 23 of the code. backRop gives the operation for
    // pixels where the mask is clear.
    const uint8_t idx = uint8_t(rop >> 16);
    const uint8_t bidx = uint8_t(backRop >> 16);
    const bool usesS = RopUsesSource(idx) || (mask && RopUsesSource(bidx));
    const bool usesP = RopUsesPattern(idx) || (mask && RopUsesPattern(bidx));
    // An operation that reads a source fails when no source is given, and succeeds without drawing
    // when the given source has no pixels.
    if (usesS && (!src || !src->surface.valid())) return src != nullptr;
    if (!usesS) {
        // Without a source, the source extents copy the destination's, so the stretch and mirror
        // logic below sees a one-to-one blit.
        sw = w;
        sh = h;
        sx = sy = 0;
    }
    bool flipX = false, flipY = false;
    // A negative extent moves the origin to the other corner and toggles mirroring; negative
    // extents on both sides cancel. Example: x 20, w −10 becomes x 10, w 10, mirrored.
    if (w < 0) { x += w; w = -w; flipX = !flipX; }
    if (h < 0) { y += h; h = -h; flipY = !flipY; }
    if (sw < 0) { sx += sw; sw = -sw; flipX = !flipX; }
    if (sh < 0) { sy += sh; sh = -sh; flipY = !flipY; }
    // An empty extent on either side draws nothing.
    if (w == 0 || h == 0 || sw == 0 || sh == 0) return true;

    Surface ss = usesS ? src->surface : Surface{};
    OwnedSurface owned;
    if (usesS) {
        const bool stretched = w != sw || h != sh;
        // Only HALFTONE filters; every other stretch mode samples the nearest pixel through the
        // axis maps.
        if (stretched && stretchMode == HALFTONE) {
            // Smooth stretching: the visible part of the destination is filtered from the source
            // first (averaging when shrinking, interpolating when enlarging), then copied 1:1.
            const QRect vb = (dst->Visible() & QRect(x, y, w, h)).boundingRect();
            if (vb.isEmpty()) return true;
            const std::vector<std::vector<Tap>> tx = Taps(w, sw, flipX), ty = Taps(h, sh, flipY);
            owned.s.fmt = PixFmt::Rgb32;
            owned.s.width = vb.width();
            owned.s.height = vb.height();
            owned.s.stride = ptrdiff_t(vb.width()) * 4;
            owned.bits.assign(size_t(vb.width()) * size_t(vb.height()) * 4, 0);
            owned.s.bits = owned.bits.data();
            auto sample = [&](int col, int row) -> uint32_t {
                // Taps near the edges can fall outside the rectangle, so reads are clamped to the
                // source surface. A monochrome source going to a colour destination is turned into
                // its two colours before averaging.
                col = std::clamp(sx + col, 0, ss.width - 1);
                row = std::clamp(sy + row, 0, ss.height - 1);
                uint32_t v = ReadPixel(ss, col, row);
                if (ss.fmt == PixFmt::Mono && ds.fmt != PixFmt::Mono) v = v ? src->mono1 : src->mono0;
                return v;
            };
            for (int yy = 0; yy < vb.height(); ++yy) {
                auto* o = reinterpret_cast<uint32_t*>(owned.s.row(yy));
                // Tap tables are indexed from the destination rectangle's top-left, hence the
                // offset of vb within it.
                const auto& wy = ty[size_t(vb.top() + yy - y)];
                for (int xx = 0; xx < vb.width(); ++xx) {
                    const auto& wx = tx[size_t(vb.left() + xx - x)];
                    double r = 0, g = 0, b = 0;
                    for (const Tap& py : wy)
                        for (const Tap& px : wx) {
                            const uint32_t v = sample(px.index, py.index);
                            const double k = px.weight * py.weight;
                            r += k * ((v >> 16) & 0xFF);
                            g += k * ((v >> 8) & 0xFF);
                            b += k * (v & 0xFF);
                        }
                    auto ch = [](double c) { return uint32_t(std::clamp(int(std::lround(c)), 0, 255)); };
                    o[xx] = 0xFF000000u | (ch(r) << 16) | (ch(g) << 8) | ch(b);
                }
            }
            // The filtered pixels become a one-to-one source at vb. The flips are cleared because
            // the taps already mirrored the picture.
            ss = owned.s;
            x = vb.left();
            y = vb.top();
            w = sw = vb.width();
            h = sh = vb.height();
            sx = sy = 0;
            flipX = flipY = false;
        } else if (ss.bits == ds.bits) {
            // When source and destination share bits, the source rectangle is copied out first, so
            // an overlapping blit reads the original pixels and not ones it has just written.
            owned = CopyOut(ss, QRect(sx, sy, sw, sh));
            if (!owned.s.valid()) return true;
            ss = owned.s;
        }
    }
    const bool srcMonoToColour = usesS && ss.fmt == PixFmt::Mono && ds.fmt != PixFmt::Mono;
    const bool srcColourToMono = usesS && ss.fmt != PixFmt::Mono && ds.fmt == PixFmt::Mono;

    const QRect D(x, y, w, h);
    AxisMap cols, rows;
    // valid narrows the destination to the rows and columns whose source pixel lies inside the
    // source surface; the rest of the destination is left untouched.
    QRect valid = D;
    if (usesS) {
        cols = MapAxis(w, sw, sx, flipX);
        rows = MapAxis(h, sh, sy, flipY);
        const auto [c0, c1] = ValidRange(cols, ss.width);
        const auto [r0, r1] = ValidRange(rows, ss.height);
        if (c0 >= c1 || r0 >= r1) return true;
        valid = QRect(x + c0, y + r0, c1 - c0, r1 - r0);
    }
    const VisibleRects vis(dst, valid);
    if (vis.isEmpty()) return true;

    // An operation of pattern and destination alone on a colour surface goes to PatternBlit.
    if (!usesS && !mask && key < 0 && ds.fmt != PixFmt::Mono) {
        PatternBlit(dst, ds, vis, idx, usesP);
        return true;
    }
    if (idx == 0xCC && !mask && key < 0 && usesS && !srcMonoToColour && !srcColourToMono && !flipX && !flipY) {
        bool all = true;
        // A plain copy is tried rectangle by rectangle. FastCopy declines only because of the
        // surface formats, which are the same for every rectangle, so it either copies all of them
        // or none.
        for (const QRect& r : vis) all = FastCopy(ds, ss, r, D, cols, rows) && all;
        if (all) return true;
    }

    if (mask && mask->fmt == PixFmt::Mono && ((idx == 0xCC && bidx == 0xAA) || (idx == 0xAA && bidx == 0xCC)) &&
        key < 0 && !srcMonoToColour && !srcColourToMono && ds.fmt != PixFmt::Mono) {
        // A masked copy (an image list's picture): the source where the mask picks the copy, the
        // destination left alone elsewhere. Outside the mask the background operation holds.
        const bool copySet = idx == 0xCC, copyUnset = bidx == 0xCC;
        std::vector<uint32_t> sbuf;
        for (const QRect& r : vis) {
            const int n = r.width();
            sbuf.resize(size_t(n));
            for (int yy = r.top(); yy <= r.bottom(); ++yy) {
                const int myy = my + (yy - D.top());
                // Mask rows outside the mask count as clear. When clear pixels keep the
                // destination, such a row is skipped whole.
                const uint8_t* mbits = myy >= 0 && myy < mask->height ? mask->row(myy) : nullptr;
                if (!mbits && !copyUnset) continue;
                FetchMapped(ss, rows[size_t(yy - D.top())], cols, r.left() - D.left(), n, sbuf.data());
                uint8_t* drow = ds.row(yy);
                for (int i = 0; i < n; ++i) {
                    const int mxx = mx + (r.left() + i - D.left());
                    const bool set =
                        mbits && mxx >= 0 && mxx < mask->width && (mbits[mxx >> 3] & (0x80 >> (mxx & 7))) != 0;
                    // Pixels whose operation keeps the destination are skipped.
                    if (set ? !copySet : !copyUnset) continue;
                    const int xx = r.left() + i;
                    const uint32_t v = sbuf[size_t(i)];
                    if (ds.fmt == PixFmt::Rgb32) {
                        reinterpret_cast<uint32_t*>(drow)[xx] = 0xFF000000u | v;
                    } else {
                        drow[xx * 3] = uint8_t(v);
                        drow[xx * 3 + 1] = uint8_t(v >> 8);
                        drow[xx * 3 + 2] = uint8_t(v >> 16);
                    }
                }
            }
        }
        return true;
    }

    Paint pattern;
    if (usesP) pattern = BrushPaint(dst, dst->st.brush.get(), true);
    // A monochrome destination gets a pattern reduced to black and white.
    if (ds.fmt == PixFmt::Mono) pattern.ToMonochrome();
    const bool patterned = usesP && !pattern.empty();
    // Rows of source, pattern and destination pixels (zeros for an operand the operation leaves
    // out); without a mask or a colour key the operation runs over the whole row at once.
    std::vector<uint32_t> sbuf, pbuf, dbuf;
    std::vector<uint8_t> keyed;
    for (const QRect& r : vis) {
        const int n = r.width();
        // Source and pattern buffers are zeroed for each rectangle, so an operand the operation
        // leaves out reads as 0.
        sbuf.assign(size_t(n), 0);
        pbuf.assign(size_t(n), 0);
        dbuf.resize(size_t(n));
        for (int yy = r.top(); yy <= r.bottom(); ++yy) {
            if (usesS) {
                FetchMapped(ss, rows[size_t(yy - D.top())], cols, r.left() - D.left(), n, sbuf.data());
                if (key >= 0) {
                    keyed.resize(size_t(n));
                    // The key is compared with the source's own colours, before any monochrome
                    // conversion; TransparentBlt converts the key for a monochrome source.
                    for (int i = 0; i < n; ++i) keyed[size_t(i)] = sbuf[size_t(i)] == uint32_t(key);
                }
                if (srcMonoToColour) {
                    for (auto& v : sbuf) v = v ? src->mono1 : src->mono0;
                } else if (srcColourToMono) {
                    for (auto& v : sbuf)
                        v = (src->matchBk ? v == (src->bk & 0xFFFFFF) : NearestIsWhite(v)) ? 0xFFFFFF : 0;
                }
            }
            if (patterned) pattern.Span(r.left(), yy, n, pbuf.data());
            ReadSpan(ds, r.left(), yy, n, dbuf.data());
            if (!mask && key < 0) {
                Rop3Span(idx, pbuf.data(), sbuf.data(), dbuf.data(), n);
            } else {
                for (int i = 0; i < n; ++i) {
                    // A keyed pixel keeps the destination value read above, so WriteSpan writes it
                    // back unchanged.
                    if (key >= 0 && keyed[size_t(i)]) continue;
                    uint8_t op = idx;
                    if (mask) {
                        const int mxx = mx + (r.left() + i - D.left()), myy = my + (yy - D.top());
                        // A mask position outside the mask counts as clear and uses the background
                        // operation.
                        const bool set = mxx >= 0 && myy >= 0 && mxx < mask->width && myy < mask->height &&
                                         ReadPixel(*mask, mxx, myy) != 0;
                        if (!set) op = bidx;
                    }
                    dbuf[size_t(i)] = Rop3(op, pbuf[size_t(i)], sbuf[size_t(i)], dbuf[size_t(i)]);
                }
            }
            WriteSpan(ds, r.left(), yy, n, dbuf.data());
        }
    }
    return true;
}

}  // namespace lumora_gdi

namespace {

// Between formats a device-independent bitmap goes by its palette (black, white) and the nearest
// colour; a device-dependent monochrome bitmap by the text and background colours.
BlitSource SourceOf(HDC__* dst, HDC__* src) {
    BlitSource b;
    b.surface = src->surface();
    // A device-independent bitmap's monochrome source maps to black and white. Any other
    // monochrome source takes the destination's text colour for clear bits and its background
    // colour for set bits. A destination that is not a device-independent bitmap matches the
    // source's background colour.
    const bool srcDib = src->kind == HDC__::Kind::Memory && src->bitmap && src->bitmap->dib;
    const bool dstDib = dst->kind == HDC__::Kind::Memory && dst->bitmap && dst->bitmap->dib;
    b.mono0 = srcDib ? 0x000000 : RgbOf(dst->st.text);
    b.mono1 = srcDib ? 0xFFFFFF : RgbOf(dst->st.bk);
    b.matchBk = !dstDib;
    b.bk = RgbOf(src->st.bk);
    return b;
}

// A source over a device-independent bitmap; formats the engine cannot read directly are
// converted into owned.
bool DibSource(const BITMAPINFO* info, const void* bits, BlitSource& out, std::vector<uint8_t>& owned) {
    if (!info) return false;
    // The caller's structure holds what its header says it holds, so it is read without a limit.
    TDibHeader h;
    // An unreadable, empty or run-length encoded bitmap gives no source.
    if (DibReadHeader(info, SIZE_MAX, h) != TDibError::None || h.Empty() || h.RunLength()) return false;
    const auto* start = reinterpret_cast<const uint8_t*>(info);
    const TDibRowFormat f = h.RowFormat(start + h.PaletteAt, SIZE_MAX);
    const int w = int(h.Width), ht = int(h.Height), bpp = h.BitCount;
    const bool bottomUp = !h.TopDown;
    const DWORD comp = h.Compression;
    // With no bits given, the pixels are taken to follow the header and palette in the same block.
    if (!bits) bits = start + h.PixelsAt();
    const int stride = int(h.RowBytes());
    auto* base = static_cast<uint8_t*>(const_cast<void*>(bits));
    Surface s;
    s.width = w;
    s.height = ht;
    // A bottom-up bitmap starts at its last stored row and uses a negative stride, so row 0 is the
    // top row on screen.
    if (bottomUp) {
        s.bits = base + size_t(stride) * size_t(ht - 1);
        s.stride = -stride;
    } else {
        s.bits = base;
        s.stride = stride;
    }
    if (bpp == 1) {
        s.fmt = PixFmt::Mono;
        out.surface = s;
        out.mono0 = f.Colour(0);
        // A palette of one entry leaves set bits white.
        out.mono1 = f.PaletteCount > 1 ? f.Colour(1) : 0xFFFFFF;
        return true;
    }
    // Uncompressed 24- and 32-bit pixels are read in place, without copying.
    if (bpp == 24 && comp == BI_RGB) {
        s.fmt = PixFmt::Bgr24;
        out.surface = s;
        return true;
    }
    if (bpp == 32 && comp == BI_RGB) {
        s.fmt = PixFmt::Rgb32;
        out.surface = s;
        return true;
    }
    // 4, 8 and 16 bits, and bit fields: convert to 32 bits.
    if (bpp != 4 && bpp != 8 && bpp != 16 && bpp != 32 && bpp != 24) return false;
    // Other depths are decoded row by row into owned as opaque 32-bit pixels; owned must live as
    // long as the returned surface.
    owned.assign(size_t(w) * size_t(ht) * 4, 0);
    for (int y = 0; y < ht; ++y) {
        auto* o = reinterpret_cast<uint32_t*>(owned.data() + size_t(y) * size_t(w) * 4);
        DibDecodeRow(f, s.row(y), w, o);
        for (int x = 0; x < w; ++x) o[x] |= 0xFF000000u;
    }
    Surface c;
    c.bits = owned.data();
    c.width = w;
    c.height = ht;
    c.stride = ptrdiff_t(w) * 4;
    c.fmt = PixFmt::Rgb32;
    out.surface = c;
    return true;
}

}  // namespace

bool PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    HDC__* d = DC(dc);
    if (!d) return false;
    // PatBlt has no source, so an operation that reads one is refused.
    if (RopUsesSource(uint8_t(rop >> 16))) return false;
    // Logical coordinates become device coordinates through the context's origins.
    return Blit(d, x + d->dx(), y + d->dy(), width, height, nullptr, 0, 0, width, height, rop, d->st.stretchMode);
}

bool BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
    // A one-to-one StretchBlt.
    return StretchBlt(dst, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

bool StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, DWORD rop) {
    HDC__* d = DC(dst);
    if (!d) return false;
    HDC__* s = DC(src);
    // A missing source is accepted only for operations that do not read one.
    if (!s) {
        if (RopUsesSource(uint8_t(rop >> 16))) return false;
        return Blit(d, x + d->dx(), y + d->dy(), width, height, nullptr, 0, 0, width, height, rop, d->st.stretchMode);
    }
    const BlitSource bs = SourceOf(d, s);
    // The source position goes through the source context's own origins.
    return Blit(d, x + d->dx(), y + d->dy(), width, height, &bs, xSrc + s->dx(), ySrc + s->dy(), srcWidth, srcHeight,
                rop, d->st.stretchMode);
}

bool TransparentBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                    int srcHeight, UINT transparent) {
    HDC__* d = DC(dst);
    HDC__* s = DC(src);
    if (!d || !s) return false;
    const BlitSource bs = SourceOf(d, s);
    uint32_t key = RgbOf(transparent);
    // A monochrome source reads as 0 or 0xFFFFFF, so the key is reduced to one of those.
    if (bs.surface.fmt == PixFmt::Mono) key = ToMono(key);
    return Blit(d, x + d->dx(), y + d->dy(), width, height, &bs, xSrc + s->dx(), ySrc + s->dy(), srcWidth, srcHeight,
                SRCCOPY, d->st.stretchMode == HALFTONE ? COLORONCOLOR : d->st.stretchMode, nullptr, 0, 0, 0, key);
}

bool MaskBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, HBITMAP mask, int xMask,
             int yMask, DWORD rop4) {
    HDC__* d = DC(dst);
    if (!d) return false;
    HBITMAP__* mb = BitmapOf(mask);
    // The foreground operation is the low 24 bits. The background operation is the top byte,
    // shifted into bits 16 to 23 where Blit reads it. Example: 0xAACC0020 gives fore 0xCC0020 and
    // back 0xAA0000, the masked copy of Blit.
    const DWORD fore = rop4 & 0x00FFFFFF;
    const DWORD back = (rop4 >> 8) & 0x00FF0000;
    // Without a mask, only the foreground operation runs, as a BitBlt.
    if (!mb) return BitBlt(dst, x, y, width, height, src, xSrc, ySrc, fore);
    // Only a 1-bit mask is accepted.
    if (mb->bpp != 1) return false;
    const Surface ms = mb->surface();
    HDC__* s = DC(src);
    BlitSource bs;
    if (s) bs = SourceOf(d, s);
    // Source and destination sizes are equal, so nothing stretches; the mask is read from (xMask,
    // yMask) in bitmap pixels.
    return Blit(d, x + d->dx(), y + d->dy(), width, height, s ? &bs : nullptr, s ? xSrc + s->dx() : 0,
                s ? ySrc + s->dy() : 0, width, height, fore, COLORONCOLOR, &ms, xMask, yMask, back);
}

int StretchDIBits(HDC dc, int xDst, int yDst, int dstWidth, int dstHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT, DWORD rop) {
    HDC__* d = DC(dc);
    if (!d || !info) return 0;
    BlitSource bs;
    std::vector<uint8_t> owned;
    if (!DibSource(info, bits, bs, owned)) return 0;
    const int ht = bs.surface.height;
    // Bottom-up bitmaps count source rows from the bottom.
    const int top = info->bmiHeader.biHeight > 0 ? ht - ySrc - srcHeight : ySrc;
    Blit(d, xDst + d->dx(), yDst + d->dy(), dstWidth, dstHeight, &bs, xSrc, top, srcWidth, srcHeight, rop,
         d->st.stretchMode);
    // Reports the source height as the row count, whether or not anything was drawn.
    return std::abs(srcHeight);
}

int SetDIBitsToDevice(HDC dc, int xDst, int yDst, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
    if (!info) return 0;
    // The bits hold `lines` rows from startScan on; describe them as a bitmap of their own.
    std::vector<uint8_t> hdr(sizeof(BITMAPINFOHEADER) + 256 * 4 + 12);
    const size_t hsize = info->bmiHeader.biSize ? info->bmiHeader.biSize : 40;
    // At most the buffer's size is copied, however large the header says it is.
    std::memcpy(hdr.data(), info, std::min(hdr.size(), hsize + 256 * 4 + 12));
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(hdr.data());
    const bool bottomUp = info->bmiHeader.biHeight > 0;
    // The copy describes only the rows the bits hold, keeping the original's row order.
    h->biHeight = bottomUp ? LONG(lines) : -LONG(lines);
    // ySrc becomes relative to the first row the bits hold. Example: ySrc 50, startScan 40 gives
    // 10.
    const int ys = bottomUp ? ySrc - int(startScan) : ySrc - int(startScan);
    StretchDIBits(dc, xDst, yDst, int(width), int(height), xSrc, ys, int(width), int(height), bits,
                  reinterpret_cast<const BITMAPINFO*>(hdr.data()), usage, SRCCOPY);
    return int(lines);
}

// ---------------------------------------------------------------------------------------------
// DrawDib stand-in

struct HDRAWDIB__ {
    int unused = 0;
};

// A handle only, holding no state; DrawDibDraw just needs it to be non-null.
HDRAWDIB DrawDibOpen() {
    return new HDRAWDIB__;
}

bool DrawDibClose(HDRAWDIB hdd) {
    delete hdd;
    // Answers whether a handle was given; deleting null does nothing.
    return hdd != nullptr;
}

bool DrawDibDraw(HDRAWDIB hdd, HDC dc, int xDst, int yDst, int dxDst, int dyDst, const BITMAPINFOHEADER* header,
                 const void* bits, int xSrc, int ySrc, int dxSrc, int dySrc, UINT) {
    HDC__* d = DC(dc);
    if (!hdd || !d || !header) return false;
    // Only 1-bit and 24-bit bitmaps are drawn.
    if (header->biBitCount != 1 && header->biBitCount != 24) return false;
    BlitSource bs;
    std::vector<uint8_t> owned;
    if (!DibSource(reinterpret_cast<const BITMAPINFO*>(header), bits, bs, owned)) return false;
    // Negative extents stand for the whole bitmap on the source side, and for the source size on
    // the destination side.
    if (dxSrc < 0) dxSrc = bs.surface.width;
    if (dySrc < 0) dySrc = bs.surface.height;
    if (dxDst < 0) dxDst = dxSrc;
    if (dyDst < 0) dyDst = dySrc;
    return Blit(d, xDst + d->dx(), yDst + d->dy(), dxDst, dyDst, &bs, xSrc, ySrc, dxSrc, dySrc, SRCCOPY, COLORONCOLOR);
}

// Nothing to realize; always 0.
UINT DrawDibRealize(HDRAWDIB, HDC, bool) {
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Icons

HICON__* lumora_gdi::IconOf(HICON h) { return ObjectAs<HICON__>(h, ObjKind::Icon); }

HBITMAP__* lumora_gdi::BitmapOf(HBITMAP h) { return ObjectAs<HBITMAP__>(h, ObjKind::Bitmap); }

HICON CreateIconIndirect(const ICONINFO* info) {
    if (!info) return nullptr;
    HBITMAP__* mask = BitmapOf(info->hbmMask);
    HBITMAP__* color = BitmapOf(info->hbmColor);
    // A mask is required. Without a colour bitmap, the mask holds the AND half on top and the
    // colour (XOR) half below.
    if (!mask) return nullptr;
    auto* ic = new HICON__;
    ic->isIcon = info->fIcon;
    ic->hotX = int(info->xHotspot);
    ic->hotY = int(info->yHotspot);
    const int w = mask->width;
    // Without a colour bitmap the icon is half the mask's height. Example: a 32×64 mask gives a
    // 32×32 icon whose colours come from rows 32 to 63.
    const int h = color ? color->height : mask->height / 2;
    QImage andImg(w, h, QImage::Format_Mono);
    QImage xorImg(w, h, QImage::Format_RGB32);
    const Surface ms = mask->surface();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Mask rows past the mask's height count as clear, which means opaque.
            const bool set = y < ms.height && ReadPixel(ms, x, y) != 0;
            andImg.setPixel(x, y, set ? 1 : 0);
            uint32_t c = 0;
            if (color) {
                if (x < color->width && y < color->height) c = ReadPixel(color->surface(), x, y);
            } else if (y + h < ms.height) {
                c = ReadPixel(ms, x, y + h);
            }
            reinterpret_cast<uint32_t*>(xorImg.scanLine(y))[x] = 0xFF000000u | c;
        }
    }
    ic->andMask = andImg;
    ic->xorImage = xorImg;
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool transparent = andImg.pixelIndex(x, y) != 0;
            const uint32_t c = reinterpret_cast<const uint32_t*>(xorImg.constScanLine(y))[x];
            // A pixel becomes fully transparent only where the AND bit is set and the XOR colour
            // is black. A set AND bit with a non-black XOR colour, which inverts on screen, is
            // kept as that opaque colour.
            reinterpret_cast<uint32_t*>(img.scanLine(y))[x] = transparent && (c & 0xFFFFFF) == 0 ? 0u : c;
        }
    ic->image = img;
    return ic;
}

bool GetIconInfo(HICON icon, ICONINFO* info) {
    HICON__* ic = IconOf(icon);
    if (!ic || !info) return false;
    const int w = ic->image.width(), h = ic->image.height();
    info->fIcon = ic->isIcon;
    // An icon reports its centre as the hot spot; a cursor reports its stored one.
    info->xHotspot = DWORD(ic->isIcon ? w / 2 : ic->hotX);
    info->yHotspot = DWORD(ic->isIcon ? h / 2 : ic->hotY);
    HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
    HBITMAP color = CreateBitmap(w, h, 1, 24, nullptr);
    const Surface ms = BitmapOf(mask)->surface();
    const Surface cs = BitmapOf(color)->surface();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool transparent;
            uint32_t c;
            // Images with alpha, or without an AND mask, count a pixel as transparent below half
            // alpha; transparent pixels get black colour.
            if (ic->hasAlpha || ic->andMask.isNull()) {
                const QRgb p = ic->image.pixel(x, y);
                transparent = qAlpha(p) < 128;
                c = transparent ? 0 : (qRgb(qRed(p), qGreen(p), qBlue(p)) & 0xFFFFFF);
            } else {
                transparent = ic->andMask.pixelIndex(x, y) != 0;
                c = ic->xorImage.pixel(x, y) & 0xFFFFFF;
            }
            // Transparent pixels are set bits in the mask.
            WritePixel(ms, x, y, transparent ? 0xFFFFFF : 0);
            WritePixel(cs, x, y, c);
        }
    info->hbmMask = mask;
    info->hbmColor = color;
    return true;
}

HICON CopyIcon(HICON icon) {
    HICON__* ic = IconOf(icon);
    if (!ic) return nullptr;
    auto* c = new HICON__;
    c->isIcon = ic->isIcon;
    c->hotX = ic->hotX;
    c->hotY = ic->hotY;
    // copy() gives each new icon its own pixels, so changing or destroying one icon leaves the
    // other intact.
    c->image = ic->image.copy();
    c->andMask = ic->andMask.copy();
    c->xorImage = ic->xorImage.copy();
    c->hasAlpha = ic->hasAlpha;
    c->standardShape = ic->standardShape;
    return c;
}

bool DestroyIcon(HICON icon) {
    return DeleteObject(icon);
}

bool DestroyCursor(HCURSOR cursor) {
    return DeleteObject(cursor);
}

TSize GetIconSize(HICON icon) {
    HICON__* ic = IconOf(icon);
    if (!ic) return TSize{};
    return TSize{ic->image.width(), ic->image.height()};
}

bool DrawIcon(HDC dc, int x, int y, HICON icon) {
    return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

bool DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH flickerFree, UINT flags) {
    HDC__* d = DC(dc);
    HICON__* ic = IconOf(icon);
    if (!d || !ic || ic->image.isNull()) return false;
    // With no size given, DI_DEFAULTSIZE draws at 32×32; otherwise the image's own size is used.
    if (width <= 0) width = (flags & DI_DEFAULTSIZE) ? 32 : ic->image.width();
    if (height <= 0) height = (flags & DI_DEFAULTSIZE) ? 32 : ic->image.height();
    if (flickerFree) {
        TRect r(x, y, x + width, y + height);
        // The flicker-free brush fills the target first, in logical coordinates, as FillRect takes
        // them.
        FillRect(dc, &r, flickerFree);
    }
    const Surface ds = d->surface();
    if (!ds.valid()) return true;
    const int iw = ic->image.width(), ih = ic->image.height();
    const QRect D(x + d->dx(), y + d->dy(), width, height);
    // The icon is scaled to the target with nearest sampling.
    const AxisMap cols = MapAxis(width, iw, 0, false);
    const AxisMap rows = MapAxis(height, ih, 0, false);
    // The AND/XOR pair is used only when the icon has no alpha and has a mask.
    const bool classic = !ic->hasAlpha && !ic->andMask.isNull();
    std::vector<uint32_t> buf;
    for (const QRect& r : VisibleRects(d, D)) {
        buf.resize(size_t(r.width()));
        for (int yy = r.top(); yy <= r.bottom(); ++yy) {
            const int sy = rows[size_t(yy - D.top())];
            ReadSpan(ds, r.left(), yy, r.width(), buf.data());
            for (int i = 0; i < r.width(); ++i) {
                const int sx = cols[size_t(r.left() + i - D.left())];
                uint32_t& v = buf[size_t(i)];
                if (classic) {
                    const bool andBit = ic->andMask.pixelIndex(sx, sy) != 0;
                    const uint32_t xr =
                        reinterpret_cast<const uint32_t*>(ic->xorImage.constScanLine(sy))[sx] & 0xFFFFFF;
                    // With both flags, set AND bits keep the destination and clear ones black it
                    // out, then the XOR colour is applied. DI_IMAGE alone writes the colour,
                    // DI_MASK alone writes white or black, and neither leaves the pixel as it was.
                    if ((flags & DI_MASK) && (flags & DI_IMAGE)) v = (andBit ? v : 0) ^ xr;
                    else if (flags & DI_IMAGE) v = xr;
                    else if (flags & DI_MASK) v = andBit ? 0xFFFFFF : 0;
                } else {
                    const QRgb p = reinterpret_cast<const QRgb*>(ic->image.constScanLine(sy))[sx];  // premultiplied
                    const unsigned a = qAlpha(p);
                    if (!(flags & DI_IMAGE)) {
                        // The mask alone of an alpha icon is white where alpha is below half.
                        v = a < 128 ? 0xFFFFFF : 0;
                        continue;
                    }
                    if (!(flags & DI_MASK)) {
                        // The image alone copies the premultiplied colour as it is.
                        v = p & 0xFFFFFF;
                        continue;
                    }
                    // Premultiplied blending: icon colour plus the destination scaled by (255 −
                    // alpha) / 255, rounded and capped at 255. Example: alpha 128, icon red 100,
                    // destination red 200 gives 100 + 100 = 200.
                    const unsigned ia = 255 - a;
                    const uint32_t r8 = qRed(p) + (((v >> 16) & 0xFF) * ia + 127) / 255;
                    const uint32_t g8 = qGreen(p) + (((v >> 8) & 0xFF) * ia + 127) / 255;
                    const uint32_t b8 = qBlue(p) + ((v & 0xFF) * ia + 127) / 255;
                    v = (std::min(r8, 255u) << 16) | (std::min(g8, 255u) << 8) | std::min(b8, 255u);
                }
            }
            WriteSpan(ds, r.left(), yy, r.width(), buf.data());
        }
    }
    return true;
}
