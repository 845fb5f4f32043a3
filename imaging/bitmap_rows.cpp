/*
 * Implements the row kernels on packed byte rows, where the most significant bit of each byte is
 * the leftmost pixel. CopyBitRun copies a run in three parts: single bits up to a byte boundary of
 * Dest, then whole destination bytes, then the remaining bits. Expand1BitRow copies from a
 * 256-entry table that is built once at static initialisation and also handed out by
 * ImgExpandTable. DitherRowOrdered packs each group of 8 pixels into one output byte. PolygonSpans
 * turns the non-horizontal edges into a sorted edge list and walks the rows with an active set to
 * produce even-odd spans.
 */
#include "imaging/bitmap_rows.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

// Bit runs

namespace {

// The 8 bits of Source starting at bit s (most significant first).
inline Byte Fetch8(const Byte* src, Integer s) {
    const Integer i = s >> 3, shift = s & 7;
    if (shift == 0) return src[i];
    // An unaligned start combines two source bytes: s = 11 gives i = 1 and shift = 3, so the low 5
    // bits of src[1] are followed by the top 3 bits of src[2].
    return Byte((src[i] << shift) | (src[i + 1] >> (8 - shift)));
}

// Copies a run of fewer than 8 bits one at a time.
inline void CopyBitsSlow(Byte* dst, const Byte* src, Integer d, Integer n, Integer s) {
    for (Integer k = 0; k < n; ++k) SetRowBit(dst, d + k, GetRowBit(src, s + k));
}

}  // namespace

void CopyBitRun(void* Dest, const void* Source, Integer DestBit, Integer Count, Integer SourceBit) {
    if (Count <= 0) return;
    Byte* dst = static_cast<Byte*>(Dest);
    const Byte* src = static_cast<const Byte*>(Source);

    // Head: up to the next byte boundary of Dest.
    const Integer head = std::min(Count, (8 - (DestBit & 7)) & 7);
    // head is the number of bits up to the next byte boundary of Dest, or 0 when DestBit is
    // aligned: DestBit = 13 gives (8 - 5) & 7 = 3, so bits 13..15 are copied singly and the byte
    // part starts at byte 2.
    CopyBitsSlow(dst, src, DestBit, head, SourceBit);
    DestBit += head;
    SourceBit += head;
    Count -= head;

    // Whole bytes of Dest.
    const Integer bytes = Count >> 3;
    Byte* d = dst + (DestBit >> 3);
    // When the source bit is also on a byte boundary after the head, the bytes are moved directly;
    // otherwise each destination byte is assembled from two source bytes.
    if ((SourceBit & 7) == 0) {
        std::memmove(d, src + (SourceBit >> 3), size_t(bytes));
    } else {
        for (Integer k = 0; k < bytes; ++k) d[k] = Fetch8(src, SourceBit + 8 * k);
    }
    DestBit += bytes * 8;
    SourceBit += bytes * 8;
    Count -= bytes * 8;

    // Tail.
    CopyBitsSlow(dst, src, DestBit, Count, SourceBit);
}

// Expansion of 1-bit rows

namespace {

// Each byte value gets 24 bytes, 3 per bit, with the 0x80 bit first: value 0x80 gives 3 bytes of
// 255 followed by 21 zeros.
std::array<Byte, 256 * 24> MakeExpandTable() {
    std::array<Byte, 256 * 24> t{};
    for (int v = 0; v < 256; ++v)
        for (int bit = 0; bit < 8; ++bit) {
            const Byte c = (v & (0x80 >> bit)) ? 255 : 0;
            for (int k = 0; k < 3; ++k) t[size_t(v * 24 + bit * 3 + k)] = c;
        }
    return t;
}

const std::array<Byte, 256 * 24> kExpandTable = MakeExpandTable();

}  // namespace

const Byte* ImgExpandTable() { return kExpandTable.data(); }

void Expand1BitRow(const Byte* Source, TImgRGB* Dest, Integer Width) {
    Byte* out = reinterpret_cast<Byte*>(Dest);
    const Integer whole = Width >> 3;
    for (Integer i = 0; i < whole; ++i) std::memcpy(out + i * 24, &kExpandTable[Source[i] * 24u], 24);
    const Integer rest = Width & 7;
    // A partial last byte copies only rest pixels of 3 bytes each: Width 10 copies one full
    // 24-byte block, then 6 bytes taken from the entry for Source[1].
    if (rest) std::memcpy(out + whole * 24, &kExpandTable[Source[whole] * 24u], size_t(rest) * 3);
}

// Ordered dithering

const Byte ImgDitherMatrix[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

void DitherRowOrdered(const TImgRGB* Source, Byte* Dest, Integer Width, Integer Y) {
    Byte threshold[8];
    // The matrix column for row Y is read once; threshold[k] then serves every pixel whose x mod 8
    // is k, because each output byte starts at a multiple of 8.
    for (int k = 0; k < 8; ++k) threshold[k] = ImgDitherMatrix[k][Y & 7];
    Integer x = 0;
    for (Integer i = 0; x < Width; ++i) {
        Byte b = 0;
        // n is 8 except in a last partial byte, whose unused low bits stay 0. Grey 255 scales to
        // 64, above every matrix entry (at most 63), and grey 0 scales to 0, which is never above
        // one.
        const Integer n = std::min<Integer>(8, Width - x);
        for (Integer k = 0; k < n; ++k, ++x)
            if (ImgRGBGreyValue(Source[x]) * 64 / 255 > threshold[k]) b |= Byte(0x80u >> k);
        Dest[i] = b;
    }
}

// Polygons

bool ImgIsRectangle(const TPoint* Points, Integer Count) {
    if (Count != 4 || !Points) return false;
    auto vertical = [](const TPoint& a, const TPoint& b) { return a.X == b.X && a.Y != b.Y; };
    auto horizontal = [](const TPoint& a, const TPoint& b) { return a.X != b.X && a.Y == b.Y; };
    // Both orders are tracked together, and each flag drops at the first edge that breaks its
    // alternation: (0,0),(0,5),(4,5),(4,0) keeps only startsVertical.
    bool startsVertical = true, startsHorizontal = true;
    for (Integer i = 0; i < 4; ++i) {
        const TPoint& a = Points[i];
        const TPoint& b = Points[(i + 1) % 4];
        const bool even = i % 2 == 0;
        startsVertical = startsVertical && (even ? vertical(a, b) : horizontal(a, b));
        startsHorizontal = startsHorizontal && (even ? horizontal(a, b) : vertical(a, b));
    }
    return startsVertical || startsHorizontal;
}

void ForEachPolygon(const TPoint* Points, Integer Count,
                    const std::function<void(const TPoint*, Integer)>& Fn) {
    Integer start = 0;
    // Running i up to Count treats the end of the list as a final separator; a leading separator
    // or two in a row gives i == start and so no call.
    for (Integer i = 0; i <= Count; ++i) {
        if (i == Count || Points[i].X == ImgPolygonSeparator) {
            if (i > start) Fn(Points + start, i - start);
            start = i + 1;
        }
    }
}

namespace {

struct Edge {
    Int64 x0, y0, dx, dy;  // upper end and direction, dy > 0
    Integer top, bottom;    // rows top <= y < bottom cross the edge's span
};

// Floor and ceiling of n / d for d > 0.
inline Int64 CeilDiv(Int64 n, Int64 d) { return n >= 0 ? (n + d - 1) / d : -((-n) / d); }

}  // namespace

void PolygonSpans(const TPoint* Points, Integer Count, Integer Top, Integer Bottom,
                  const std::function<void(Integer y, Integer x1, Integer x2)>& Span) {
    if (Count < 3 || Top >= Bottom) return;
    std::vector<Edge> edges;
    edges.reserve(size_t(Count));
    for (Integer i = 0; i < Count; ++i) {
        TPoint a = Points[i], b = Points[(i + 1) % Count];
        // Horizontal edges cross no row centre line, so they add no crossings.
        if (a.Y == b.Y) continue;
        // Each edge is stored pointing downward, so dy > 0; since bottom is exclusive, a vertex
        // joining two edges is counted by only one of them in its row.
        if (a.Y > b.Y) std::swap(a, b);
        edges.push_back(Edge{a.X, a.Y, Int64(b.X) - a.X, Int64(b.Y) - a.Y, a.Y, b.Y});
    }
    if (edges.empty()) return;
    std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.top < r.top; });

    // Rows begin at Top or the highest edge top, whichever is lower on screen, and end at the
    // lowest edge bottom, clipped to Bottom.
    Integer yStart = std::max(Top, edges.front().top);
    Integer yEnd = Top;
    for (const Edge& e : edges) yEnd = std::max(yEnd, e.bottom);
    yEnd = std::min(yEnd, Bottom);

    std::vector<const Edge*> active;
    std::vector<Int64> xs;
    size_t next = 0;
    for (Integer y = yStart; y < yEnd; ++y) {
        while (next < edges.size() && edges[next].top <= y) active.push_back(&edges[next++]);
        active.erase(std::remove_if(active.begin(), active.end(),
                                    [y](const Edge* e) { return e->bottom <= y; }),
                     active.end());
        if (active.empty()) continue;
        xs.clear();
        for (const Edge* e : active) {
            // First pixel whose centre lies at or right of the crossing at the row's centre line:
            // ceil(x0 + (y + 0.5 - y0) * dx / dy - 0.5), computed exactly.
            const Int64 n = (2 * e->x0 - 1) * e->dy + (2 * (Int64(y) - e->y0) + 1) * e->dx;
            // Example: x0 = 0, y0 = 0, dx = 4, dy = 2 at row y = 0 gives n = -2 + 4 = 2 and
            // CeilDiv(2, 4) = 1, which matches ceil(1 - 0.5).
            xs.push_back(CeilDiv(n, 2 * e->dy));
        }
        std::sort(xs.begin(), xs.end());
        // Sorted crossings pair up as entering and leaving, which gives the even-odd rule; a pair
        // with equal x yields no span.
        for (size_t k = 0; k + 1 < xs.size(); k += 2)
            if (xs[k] < xs[k + 1]) Span(y, Integer(xs[k]), Integer(xs[k + 1]));
    }
}
