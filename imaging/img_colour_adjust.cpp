// Colour adjustments: contrast, RGB offsets, HSL and HSV shifts, threshold, levels and
// equalisation.

#include <array>
#include <cmath>
#include <vector>

#include "framework/vector_clones.h"
#include "imaging/img_filters.h"
#include "imaging/img_proc_internal.h"

using img_kernel::ForRows24;
using img_kernel::Unpack;

namespace {

using TLevelTable = std::array<Byte, 256>;

// Applies one 256-entry table per channel to the rectangle.
void ApplyTables(TBitmap* Bitmap, const TLevelTable& R, const TLevelTable& G, const TLevelTable& B, Integer x1,
                 Integer y1, Integer x2, Integer y2, const TImgProgressTarget& Progress) {
    // Each channel is looked up in its own table. TImgRGB stores its bytes blue, green, red in
    // that order, so the brace list takes the blue table's value first and the red table's last.
    ForRows24(Bitmap, x1, y1, x2, y2, Progress, [&](TImgRGB* p, Integer n) {
        for (Integer i = 0; i < n; ++i) p[i] = TImgRGB{B[p[i].b], G[p[i].g], R[p[i].r]};
    });
}

// Picks one byte out of a packed colour: red at shift 16, green at 8, blue at 0. For example,
// 0x123456 with Shift 16 gives 0x12.
Byte Channel(Integer Packed, int Shift) {
    return Byte(Packed >> Shift);
}

}  // namespace

// Averages every pixel of the whole bitmap, ignoring any rectangle, and truncates each mean. Two
// pixels with red 255 and 0 give a red of 127. When the bitmap is not 24-bit or is empty, each
// output stays at 128.
void AverageColor(TBitmap* Bitmap, Integer& Red, Integer& Green, Integer& Blue) {
    Red = Green = Blue = 128;
    if (!img_kernel::Is24(Bitmap)) return;
    // The pixel count is taken as Int64 so that large bitmaps do not overflow Integer. A zero
    // count returns here before the divisions below.
    const Int64 count = Int64(Bitmap->GetWidth()) * Bitmap->GetHeight();
    if (count <= 0) return;
    Int64 r = 0, g = 0, b = 0;
    for (Integer y = 0; y < Bitmap->GetHeight(); ++y) {
        const TImgRGB* row = img_kernel::Row24(Bitmap, y);
        for (Integer x = 0; x < Bitmap->GetWidth(); ++x) {
            r += row[x].r;
            g += row[x].g;
            b += row[x].b;
        }
    }
    Red = Integer(r / count);
    Green = Integer(g / count);
    Blue = Integer(b / count);
}

void AdjustContrast(TBitmap* Bitmap, Integer Contrast, Integer AvgRed, Integer AvgGreen, Integer AvgBlue, Integer x1,
                    Integer y1, Integer x2, Integer y2, const TImgProgressTarget& Progress) {
    // k scales each channel's distance from its average. Contrast -100 gives 0, so every pixel
    // becomes the average; -25 gives 0.5; 0 gives 1, which leaves pixels unchanged; 10 gives 2.
    // Negative values go through a square root, positive ones are linear.
    const double k = Contrast < 0 ? 1 - std::sqrt(double(-Contrast)) / 10 : Contrast / 10.0 + 1;
    auto table = [k](Integer a) {
        TLevelTable t;
        // The channel pivots around its average a. With a = 128, k = 2 and c = 200, the result is
        // 128 + 144 = 272, which is clamped to 255.
        for (Integer c = 0; c < 256; ++c) t[c] = Byte(ImgClampByte(Integer(a + Trunc((c - a) * k))));
        return t;
    };
    ApplyTables(Bitmap, table(AvgRed), table(AvgGreen), table(AvgBlue), x1, y1, x2, y2, Progress);
}

void AdjustRGB(TBitmap* Bitmap, Integer DRed, Integer DGreen, Integer DBlue, Integer x1, Integer y1, Integer x2,
               Integer y2, const TImgProgressTarget& Progress) {
    auto table = [](Integer d) {
        TLevelTable t;
        // Adds the offset and clamps to 0..255. The sum is done in Int64 so that large offsets
        // cannot overflow; d = -300 maps every level to 0.
        for (Integer c = 0; c < 256; ++c) t[c] = Byte(std::clamp<Int64>(Int64(c) + d, 0, 255));
        return t;
    };
    ApplyTables(Bitmap, table(DRed), table(DGreen), table(DBlue), x1, y1, x2, y2, Progress);
}

// ---- HSL -------------------------------------------------------------------------------------

namespace {

// The conversions, inline for the per-pixel loop.
inline void ToHSL(Integer Packed, double& H, double& S, double& L) {
    // H, S and L come out in 0..1. A grey pixel, where max equals min, gets S and H of 0 and
    // returns early.
    const double r = Channel(Packed, 16) / 255.0, g = Channel(Packed, 8) / 255.0, b = Channel(Packed, 0) / 255.0;
    const double mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
    L = (mx + mn) / 2;
    if (mx == mn) {
        S = 0;
        H = 0;
        return;
    }
    const double d = mx - mn;
    // Example: r = 1, g = 0.5, b = 0 gives L = 0.5 and d = 1, so S = 1 / (2 - 1) = 1. Red is the
    // maximum, so H = 0.5 / 1, and after the division by 6 below, H = 0.0833, which is 30 degrees.
    S = L >= 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    // Red is tested first, then a maximum that is not green must be blue. On ties, red wins over
    // green, and green wins over blue.
    if (mx == r)
        H = (g - b) / d;
    else if (mx != g)
        H = (r - g) / d + 4;
    else
        H = (b - r) / d + 2;
    // Turns the 0..6 sector value into 0..1. A negative value from the red sector, when blue
    // exceeds green, wraps: -0.5 / 6 = -0.0833 becomes 0.9167.
    H /= 6;
    if (H < 0) H += 1;
}

// ToRGB clamps H to 0..1 before calling this with H + 1/3 or H - 1/3, so t lies in -1/3..4/3 and a
// single wrap brings it into 0..1. q is the larger bound and p the smaller.
inline double Hue(double t, double q, double p) {
    if (t < 0)
        t += 1;
    else if (t > 1)
        t -= 1;
    // The curve rises from p to q over t in 0..1/6, holds q up to 1/2, falls back to p by 2/3, and
    // stays at p after that.
    if (6 * t < 1) return p + (q - p) * 6 * t;
    if (2 * t < 1) return q;
    if (3 * t < 2) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

inline void ToRGB(double H, double S, double L, TImgRGB& Pixel) {
    // The inputs may leave 0..1 because AdjustHSL adds shifts to them, so each one is held to 0..1
    // first.
    H = std::clamp(H, 0.0, 1.0);
    S = std::clamp(S, 0.0, 1.0);
    L = std::clamp(L, 0.0, 1.0);
    // v lies in 0..1, so the product truncates within a byte.
    auto byte = [](double v) { return Byte(ImgClampByte(Integer(std::clamp(v * 255, -1.0, 256.0)))); };
    if (S == 0) {
        // With no saturation all channels take the lightness. L = 0.5 gives 127.5, which is
        // truncated to 127.
        Pixel.r = Pixel.g = Pixel.b = byte(L);
        return;
    }
    // Example: L = 0.5 and S = 1 give q = 1 and p = 0. Then H = 0 yields red 255, green 0 and blue
    // 0, because Hue returns q at t = 1/3 and p at t = 0 and at t = 2/3.
    const double q = L <= 0.5 ? L * (1 + S) : L + S - L * S;
    const double p = 2 * L - q;
    Pixel.r = byte(Hue(H + 1.0 / 3, q, p));
    Pixel.g = byte(Hue(H, q, p));
    Pixel.b = byte(Hue(H - 1.0 / 3, q, p));
}

}  // namespace

// These have external linkage for other files; the loops in this file call the inline forms
// directly.
void RGBToHSL(Integer Packed, double& H, double& S, double& L) {
    ToHSL(Packed, H, S, L);
}
double HueToRGB(double t, double q, double p) {
    return Hue(t, q, p);
}
void HSLToRGB(double H, double S, double L, TImgRGB& Pixel) {
    ToRGB(H, S, L, Pixel);
}

void AdjustHSL(TBitmap* Bitmap, Integer DHue, Integer DSat, Integer DLum, Integer x1, Integer y1, Integer x2,
               Integer y2, const TImgProgressTarget& Progress) {
    // The hue shift is in degrees and becomes a fraction of a turn, so 180 gives 0.5. The
    // saturation and lightness shifts are percentages, so 50 gives 0.5.
    const double dh = DHue / 360.0, ds = DSat / 100.0, dl = DLum / 100.0;
    ForRows24(Bitmap, x1, y1, x2, y2, Progress, [&](TImgRGB* p, Integer n) {
        // Neighbouring pixels are often alike: a one-entry cache saves most conversions.
        TImgRGB last{}, lastOut{};
        // The cache starts empty on each call, so the first pixel of every row run is always
        // converted.
        bool have = false;
        for (Integer i = 0; i < n; ++i) {
            if (!have || p[i] != last) {
                last = p[i];
                double h, s, l;
                ToHSL(Integer(ImgPackRGB(p[i])), h, s, l);
                ToRGB(h + dh, s + ds, l + dl, lastOut);
                have = true;
            }
            // A pixel equal to the cached input gets the cached output without being converted
            // again.
            p[i] = lastOut;
        }
    });
}

// ---- HSV -------------------------------------------------------------------------------------

void MaxMin3(Integer a, Integer b, Integer c, Integer& Max, Integer& Min) {
    Max = std::max({a, b, c});
    Min = std::min({a, b, c});
}

namespace {

// Round(v / 255 * 99) for each byte, and Round(v / 99 * 255) for each 0..99 value.
struct THSVScales {
    // Example: byte 128 maps to Round(49.69) = 50 in To99, and From99[50] is Round(128.79) = 129.
    // A round trip through these tables can move a level by one.
    Byte To99[256];
    Byte From99[100];
    THSVScales() {
        for (Integer v = 0; v < 256; ++v) To99[v] = Byte(Round(v / 255.0 * 99));
        for (Integer v = 0; v < 100; ++v) From99[v] = Byte(Round(v / 99.0 * 255));
    }
};
const THSVScales& HSVScales() {
    // The tables are built once, on first use, as a function-local static.
    static const THSVScales s;
    return s;
}

}  // namespace

void RGBToHSV(Integer Packed, Integer& H, Integer& S, Integer& V) {
    const THSVScales& sc = HSVScales();
    // Channels are scaled to 0..99 before the maximum, minimum and hue are computed. For example,
    // 255, 128, 0 becomes 99, 50, 0, so V = 99, S = 99 and H = 50 * 60 / 99 = 30.
    const Integer r = sc.To99[Channel(Packed, 16)], g = sc.To99[Channel(Packed, 8)], b = sc.To99[Channel(Packed, 0)];
    Integer mn;
    MaxMin3(r, g, b, V, mn);
    const Integer d = V - mn;
    // The V == 0 test keeps black from dividing by zero.
    S = V == 0 ? 0 : d * 99 / V;
    if (S == 0)
        H = 0;
    else if (r == V)
        H = (g - b) * 60 / d;
    else if (g == V)
        H = (b - r) * 60 / d + 120;
    else
        H = (r - g) * 60 / d + 240;
    // Example: 99, 0, 50 gives (0 - 50) * 60 / 99 = -30 under integer division, which becomes 330.
    if (H < 0) H += 360;
}

void HSVToRGB(Integer H, Integer S, Integer V, TImgRGB& Pixel) {
    // Shifted inputs are held to H 0..359, S 0..99 and V 0..99, so H / 60 below is 0..5 and the
    // From99 indexes stay within 0..99.
    H = ImgIntLimit(H, 0, 359);
    S = ImgIntLimit(S, 0, 99);
    V = ImgIntLimit(V, 0, 99);
    Integer r = V, g = V, b = V;
    if (S != 0) {
        const Integer h = H % 60;
        // h is the position within a 60-degree sector, and 5940 is 60 * 99. f is the smallest
        // channel, e rises toward V across the sector, and t falls from V. Example: H = 30, S =
        // 99, V = 99 gives d = 49 and e = 50. Case 0 then yields 99, 50, 0, which maps to 255,
        // 129, 0.
        const Integer d = S * V * h / 5940, e = V - S * V * (60 - h) / 5940, f = V - S * V / 99, t = V - d;
        switch (H / 60) {
            case 0: g = e, b = f; break;
            case 1: r = t, b = f; break;
            case 2: r = f, b = e; break;
            case 3: r = f, g = t; break;
            case 4: r = e, g = f; break;
            default: g = f, b = t; break;
        }
    }
    const THSVScales& sc = HSVScales();
    Pixel = ImgRGB(sc.From99[r], sc.From99[g], sc.From99[b]);
}

void AdjustHSV(TBitmap* Bitmap, Integer DHue, Integer DSat, Integer DVal, Integer x1, Integer y1, Integer x2,
               Integer y2, const TImgProgressTarget& Progress) {
    // There is no cache here: every pixel is converted both ways. Because of the 0..99 scaling,
    // zero shifts can still move levels, for example 128 becomes 129.
    ForRows24(Bitmap, x1, y1, x2, y2, Progress, [&](TImgRGB* p, Integer n) {
        for (Integer i = 0; i < n; ++i) {
            Integer h, s, v;
            RGBToHSV(Integer(ImgPackRGB(p[i])), h, s, v);
            HSVToRGB(h + DHue, s + DSat, v + DVal, p[i]);
        }
    });
}

// ---- Threshold and levels --------------------------------------------------------------------

void ThresholdRect(TBitmap* Bitmap, Integer Low, Integer High, Integer BelowColour, Integer AboveColour, Integer x1,
                   Integer y1, Integer x2, Integer y2, const TImgProgressTarget& Progress) {
    // Low black together with High white is treated as no threshold, and the bitmap is left as it
    // is.
    if ((Low & 0xFFFFFF) == 0 && (High & 0xFFFFFF) == 0xFFFFFF) return;
    auto table = [&](int shift) {
        TLevelTable t;
        for (Integer c = 0; c < 256; ++c) {
            Integer v = c;
            // The tests run in order on the already replaced value. A level at or below Low's
            // channel takes Below's channel, and if that value exceeds High's channel it is
            // replaced again by Above's. Example: Low 100, Below 250, High 200 sends level 50 to
            // Above.
            if (v <= Channel(Low, shift)) v = Channel(BelowColour, shift);
            if (v > Channel(High, shift)) v = Channel(AboveColour, shift);
            t[c] = Byte(v);
        }
        return t;
    };
    // Shifts 16, 8 and 0 build the red, green and blue tables, matching the order of ApplyTables'
    // parameters.
    ApplyTables(Bitmap, table(16), table(8), table(0), x1, y1, x2, y2, Progress);
}

void StretchLevels(TBitmap* Bitmap, Integer WhitePoint, Integer BlackPoint, Integer x1, Integer y1, Integer x2,
                   Integer y2, const TImgProgressTarget& Progress) {
    TImgRGB white = Unpack(WhitePoint);
    // Each white channel is at least 1 so that the division on the second table pass cannot be by
    // zero. If white then equals black, nothing is stretched.
    white.r = std::max<Byte>(white.r, 1);
    white.g = std::max<Byte>(white.g, 1);
    white.b = std::max<Byte>(white.b, 1);
    const TImgRGB black = Unpack(BlackPoint);
    if (white == black) return;
    auto table = [](Byte w, Byte b) {
        // A black channel of 255 would make the first divisor zero, so 1 is used instead.
        const Integer m = 255 - b == 0 ? 1 : 255 - b;
        TLevelTable blk, t;
        // Two passes: first black maps to 0 while 255 stays 255, then the white channel maps to
        // 255. Example: b = 50, w = 200 and v = 125 gives 75 / 205 * 255, which is 93, then 93 /
        // 200 * 255, which is 119.
        for (Integer v = 0; v < 256; ++v) blk[v] = ImgRoundClampByte((v - b) / double(m) * 255);
        for (Integer v = 0; v < 256; ++v) t[v] = ImgRoundClampByte(blk[v] / double(w) * 255);
        return t;
    };
    ApplyTables(Bitmap, table(white.r, black.r), table(white.g, black.g), table(white.b, black.b), x1, y1, x2, y2,
                Progress);
}

namespace {

// The grey levels of Count pixels.
LUMORA_VECTOR_CLONES void GreyLevels(const TImgRGB* __restrict Pixels, Byte* __restrict Grey, Integer Count) {
    // p points at the blue byte of the first pixel, and the weights 7, 71 and 21 apply to blue,
    // green and red. Their sum is 99, so white gives 25245 / 100 = 252, not 255.
    const Byte* p = &Pixels->b;
    // The weighted sum stays below 65536, so the sums and the division fit 16-bit lanes.
    for (Integer i = 0; i < Count; ++i)
        Grey[i] =
            Byte(uint16_t(uint16_t(p[3 * i] * 7) + uint16_t(p[3 * i + 1] * 71) + uint16_t(p[3 * i + 2] * 21)) / 100);
}

// Sum[j] = A[j] + B[j] + C[j].
LUMORA_VECTOR_CLONES void SumOfRows(const Byte* __restrict A, const Byte* __restrict B, const Byte* __restrict C,
                                    uint16_t* __restrict Sum, size_t Count) {
    // The largest sum, 765, fits in 16 bits.
    for (size_t j = 0; j < Count; ++j) Sum[j] = uint16_t(A[j] + B[j] + C[j]);
}

// Average[j]: a ninth of the column sums of byte j and of the same channel one and two pixels on.
LUMORA_VECTOR_CLONES void NinthOfColumns(const uint16_t* __restrict Columns, Byte* __restrict Average, size_t Count) {
    // Byte j reads entries j, j + 3 and j + 6, which are the same channel in the pixels left of,
    // at and right of pixel j / 3. Columns must therefore hold Count + 6 entries. The sum is at
    // most 2295, so the ninth fits a byte.
    for (size_t j = 0; j < Count; ++j) Average[j] = Byte(uint16_t(Columns[j] + Columns[j + 3] + Columns[j + 6]) / 9);
}

}  // namespace

void EqualizeHistogram(TBitmap* Bitmap, Integer x1, Integer y1, Integer x2, Integer y2,
                       const TImgProgressTarget& Progress) {
    if (!img_kernel::Is24(Bitmap)) return;
    const Integer w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    // y1 before clipping is kept for progress reporting, because ClipRect narrows the coordinates
    // in place.
    const Integer top = y1;
    if (!img_kernel::ClipRect(Bitmap, x1, y1, x2, y2)) return;
    // The grey histogram of the whole bitmap, counted in four parts so that neighbouring pixels
    // of one level do not wait on each other.
    std::vector<Byte> grey(static_cast<size_t>(w)), averageGrey(grey.size());
    std::array<std::array<Int64, 256>, 4> parts{};
    for (Integer y = 0; y < h; ++y) {
        GreyLevels(img_kernel::Row24(Bitmap, y), grey.data(), w);
        Integer x = 0;
        for (; x + 4 <= w; x += 4) {
            ++parts[0][grey[size_t(x)]];
            ++parts[1][grey[size_t(x) + 1]];
            ++parts[2][grey[size_t(x) + 2]];
            ++parts[3][grey[size_t(x) + 3]];
        }
        for (; x < w; ++x) ++parts[0][grey[size_t(x)]];
    }
    // n is the number of pixels each output level would get in a flat histogram; a 100 x 100
    // bitmap gives 39. The value is at least 1.
    const Int64 n = std::max<Int64>(Int64(w) * h / 256, 1);
    Byte low[256], high[256];
    // low[L] and high[L] bound the output levels given to grey level L: o is the running count in
    // units of n, taken before and after adding L's pixels. Example with n = 39: when level 0 has
    // 100 pixels, s becomes 22 and o becomes 2, so low is 0 and high is 2.
    Int64 s = 0, o = 0;
    for (Integer L = 0; L < 256; ++L) {
        low[L] = Byte(std::min<Int64>(o, 255));
        s += parts[0][size_t(L)] + parts[1][size_t(L)] + parts[2][size_t(L)] + parts[3][size_t(L)];
        if (s > n) {
            const Int64 steps = (s - 1) / n;  // the number of times s > n holds while taking n away
            s -= steps * n;
            o += steps;
        }
        high[L] = Byte(std::min<Int64>(o, 255));
    }

    // The 3 x 3 neighbourhoods read the image as it was: the rows above, at and below stay as
    // copies while the results go into the bitmap. Sums are per channel byte; columns beyond the
    // edges repeat the edge, so each row copy has one more pixel at each end.
    const size_t bytes = size_t(w + 2) * 3;
    std::vector<Byte> rows[3] = {std::vector<Byte>(bytes), std::vector<Byte>(bytes), std::vector<Byte>(bytes)};
    // Row indexes are held within the image, so row -1 repeats row 0 and row h repeats row h - 1.
    // The w pixels are copied after a one-pixel pad, then the first and last pixels are copied
    // into the pads.
    auto load = [&](std::vector<Byte>& Into, Integer y) {
        const Byte* src = static_cast<const Byte*>(Bitmap->ScanLine(ImgIntLimit(y, 0, h - 1)));
        std::copy_n(src, size_t(w) * 3, Into.begin() + 3);
        std::copy_n(src, 3, Into.begin());
        std::copy_n(src + size_t(w - 1) * 3, 3, Into.begin() + 3 + size_t(w) * 3);
    };
    // The rows above and at y1 are loaded once. Each pass then loads only the row below into
    // rows[2].
    load(rows[0], y1 - 1);
    load(rows[1], y1);
    const Integer count = x2 - x1 + 1;
    // There are column sums for the count + 2 pixels from x1 - 1 to x2 + 1, three channels each,
    // which gives the six extra entries that NinthOfColumns reads.
    std::vector<uint16_t> columns(size_t(count + 2) * 3);
    std::vector<TImgRGB> average(static_cast<size_t>(count));
    for (Integer y = y1; y <= y2; ++y) {
        load(rows[2], y + 1);
        // Padded pixel x1 is the left neighbour of pixel x1.
        const size_t first = size_t(x1) * 3;
        SumOfRows(rows[0].data() + first, rows[1].data() + first, rows[2].data() + first, columns.data(),
                  columns.size());
        NinthOfColumns(columns.data(), &average.data()->b, size_t(count) * 3);
        // The + 1 skips the left pad, so cur[i] is original pixel x1 + i.
        const TImgRGB* cur = reinterpret_cast<const TImgRGB*>(rows[1].data()) + x1 + 1;
        GreyLevels(cur, grey.data(), count);
        GreyLevels(average.data(), averageGrey.data(), count);
        TImgRGB* out = img_kernel::Row24(Bitmap, y) + x1;
        for (Integer i = 0; i < count; ++i) {
            const Byte g = grey[size_t(i)], ag = averageGrey[size_t(i)];
            const Byte lo = low[g], hi = high[g];
            // When the level's range is not empty and the neighbourhood's grey lies within it, the
            // pixel takes the 3 x 3 mean colour. Otherwise each channel of the original pixel goes
            // through high when the neighbourhood is brighter than the range, and through low in
            // every other case. Example: low 40 and high 42 with a neighbourhood grey of 41 takes
            // the mean; with 50 it takes high.
            if (lo != hi && ag >= lo && ag <= hi) {
                out[i] = average[size_t(i)];
            } else {
                const Byte* t = lo != hi && ag > hi ? high : low;
                const TImgRGB p = cur[i];
                out[i] = TImgRGB{t[p.b], t[p.g], t[p.r]};
            }
        }
        // Starting from A, B, C, the two swaps give B, C, A: the old current row becomes the row
        // above, the old row below becomes current, and the stale buffer is refilled on the next
        // pass.
        std::swap(rows[0], rows[1]);
        std::swap(rows[1], rows[2]);
        img_kernel::ReportRow(Progress, y, top, y2);
    }
}
