/*
 * Reduces 24-bit bitmaps to a palette of at most a requested number of colours, and maps any
 * colour to an index in that palette. TImgQuantizer chooses one strategy and forwards RGBToIndex
 * and GetColorCount to it. If the picture's distinct colours fit, TImgExactPalette keeps them as
 * they are. Otherwise, for up to 256 colours, TImgBoxQuantizer splits a 32-per-channel cube of
 * 5-bit cells into boxes. Above 256 colours, TImgNeuQuant trains a chain of neurons on sampled
 * pixels. The routines at the end rewrite bitmaps in place, build 1-bit copies and convert single
 * rows between bit depths.
 */
#include "imaging/quantizer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "framework/math_utils.h"
#include "imaging/bitmap_routines.h"
#include "imaging/img_lists.h"

namespace {

// Channels of a colour packed as red, green and blue in bits 23..16, 15..8 and 7..0.
inline Integer RedOf(Cardinal c) { return Integer((c >> 16) & 0xFF); }
inline Integer GreenOf(Cardinal c) { return Integer((c >> 8) & 0xFF); }
inline Integer BlueOf(Cardinal c) { return Integer(c & 0xFF); }

// Only 24-bit bitmaps are read; every routine below returns early, or returns null, for anything
// else.
bool Usable(TBitmap* Bitmap) { return Bitmap && Bitmap->GetPixelFormat() == pf24bit; }

}  // namespace

// ---- Box splitting ---------------------------------------------------------------------------

namespace {
// The score of a channel whose split failed; a split is taken only below it.
constexpr double kNoSplit = 17523.6;
}  // namespace

// FInverse starts at 0 for every cell, so a colour whose cell ends up in no box maps to palette
// index 0. An unusable bitmap returns here with no boxes and leaves the palette untouched.
TImgBoxQuantizer::TImgBoxQuantizer(TBitmap* Bitmap, TImgRGB* Palette, Integer Colours) : FInverse(kCells, 0) {
    if (!Usable(Bitmap)) return;
    const Integer w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    FTotal = Int64(w) * h;
    // Beside each cell's count, the sums of its pixels' exact channel values: a box's palette
    // colour is the true mean of the pixels it holds, not the lower end of its 8-wide bins (which
    // would turn white into 248 grey and shift every colour of a one-colour picture). Only the
    // cells met have a record: a small picture's pixels are sorted by cell, a larger one's found
    // through a table over the whole cube.
    auto add = [](TCell& c, const TImgRGB& p) {
        ++c.Count;
        c.Sum[0] += p.r;
        c.Sum[1] += p.g;
        c.Sum[2] += p.b;
    };
    // A cell is a pixel's channels with their low 3 bits dropped, so each cell spans 8 values of
    // each channel.
    auto cellOf = [](const TImgRGB& p) { return Word(Cell(p.r >> 3, p.g >> 3, p.b >> 3)); };
    if (FTotal <= kSmallPicture) {
        // Key layout: the cell number sits above bit 24 and the exact colour in the low 24 bits.
        // Sorting therefore groups pixels by cell, and FCells comes out in cell order. FSlot stays
        // empty on this path, which later makes Recount walk the cell list.
        std::vector<UInt64> keyed;
        keyed.reserve(size_t(FTotal));
        for (Integer y = 0; y < h; ++y) {
            const auto* row = static_cast<const TImgRGB*>(Bitmap->ScanLine(y));
            for (Integer x = 0; x < w; ++x)
                keyed.push_back((UInt64(cellOf(row[x])) << 24) | (Cardinal(row[x].r) << 16) |
                                (Cardinal(row[x].g) << 8) | row[x].b);
        }
        std::sort(keyed.begin(), keyed.end());
        for (const UInt64 k : keyed) {
            const Word cell = Word(k >> 24);
            // A new record starts only where the cell number changes, so each cell met gets
            // exactly one record.
            if (FCells.empty() || FCells.back().Index != cell) FCells.push_back(TCell{cell});
            add(FCells.back(), ImgRGB(Byte(k >> 16), Byte(k >> 8), Byte(k)));
        }
    } else {
        // FSlot maps a cell to the 1-based position of its record in FCells; 0 means the cell has
        // not been met yet. For example, the first pixel's cell gets slot 1, which is FCells[0].
        FSlot.assign(kCells, 0);
        for (Integer y = 0; y < h; ++y) {
            const auto* row = static_cast<const TImgRGB*>(Bitmap->ScanLine(y));
            for (Integer x = 0; x < w; ++x) {
                Word& slot = FSlot[cellOf(row[x])];
                if (slot == 0) {
                    FCells.push_back(TCell{cellOf(row[x])});
                    slot = Word(FCells.size());
                }
                add(FCells[size_t(slot) - 1], row[x]);
            }
        }
    }
    // The first box holds every pixel. Recount then fills its per-channel histograms from the cell
    // records, and Statistics derives its means and variance from them.
    FBoxes.emplace_back();
    TBox& first = FBoxes.back();
    first.Count = FTotal;
    Recount(first);
    Statistics(first);

    // There are at most 256 boxes, so each box number fits the Byte stored in FInverse.
    const size_t limit = size_t(std::clamp(Colours, 1, 256));
    while (FBoxes.size() < limit) {
        // The box of largest variance; the first of equals.
        size_t best = FBoxes.size();
        double bestVariance = 0;
        for (size_t i = 0; i < FBoxes.size(); ++i)
            if (FBoxes[i].Variance > bestVariance) {
                bestVariance = FBoxes[i].Variance;
                best = i;
            }
        // No box has positive variance, so none can be split further and the loop ends with fewer
        // boxes than asked.
        if (best == FBoxes.size()) break;
        // A failed split zeroes the box's variance so it is never picked again; this guarantees
        // the loop terminates.
        if (!Split(best)) FBoxes[best].Variance = 0;
    }

    for (size_t i = 0; i < FBoxes.size(); ++i) {
        const TBox& b = FBoxes[i];
        // Where two boxes cover the same cell, the later box's index wins because it is written
        // last.
        for (Integer r = b.Lower[0]; r < b.Upper[0]; ++r)
            for (Integer g = b.Lower[1]; g < b.Upper[1]; ++g)
                for (Integer bl = b.Lower[2]; bl < b.Upper[2]; ++bl) FInverse[size_t(Cell(r, g, bl))] = Byte(i);
    }

    // Each box's colour: the mean of the pixels whose cells map to it; a box that lost all its
    // cells to a later one keeps the centre of its bins' mean.
    std::vector<Int64> boxSums(FBoxes.size() * 4, 0);
    // Sums each cell's exact channel totals and pixel count into the box its cell now maps to.
    for (const TCell& c : FCells) {
        Int64* t = &boxSums[size_t(FInverse[c.Index]) * 4];
        t[0] += c.Sum[0];
        t[1] += c.Sum[1];
        t[2] += c.Sum[2];
        t[3] += c.Count;
    }
    // The palette gets at most Colours entries, even though up to 256 boxes may exist.
    const Integer written = std::min(Integer(FBoxes.size()), std::max(Colours, 0));
    for (Integer i = 0; i < written; ++i) {
        const Int64* t = &boxSums[size_t(i) * 4];
        if (t[3] > 0) {
            // A rounded integer mean. For example, channel sums of 765 over 3 pixels give (765 +
            // 1) / 3 = 255.
            auto mean = [&](int c) { return Byte((t[c] + t[3] / 2) / t[3]); };
            Palette[i] = ImgRGB(mean(0), mean(1), mean(2));
        } else {
            const TBox& b = FBoxes[size_t(i)];
            // Mean is in cell units. Multiplying by 8 gives the start of the bin, and adding 3.5
            // moves to its middle. For example, a mean of 10.3 gives 82.4 + 3.5 = 85.9, which
            // rounds to 86.
            auto centre = [&](int c) { return Byte(std::clamp<Int64>(Round(b.Mean[c] * 8 + 3.5), 0, 255)); };
            Palette[i] = ImgRGB(centre(0), centre(1), centre(2));
        }
    }
}

// Rebuilds the box's three channel histograms, in cell units 0..31, from the occupied cells inside
// its bounds. It does not touch Box.Count, which the caller must keep equal to the histogram
// totals.
void TImgBoxQuantizer::Recount(TBox& Box) const {
    for (auto& channel : Box.Hist) std::fill(std::begin(channel), std::end(channel), 0);
    auto add = [&Box](Integer r, Integer g, Integer b, Int64 v) {
        Box.Hist[0][r] += v;
        Box.Hist[1][g] += v;
        Box.Hist[2][b] += v;
    };
    // The occupied cells inside the box, found through whichever is shorter: the list of the
    // cells met or the box's own cells.
    const Int64 volume =
        Int64(Box.Upper[0] - Box.Lower[0]) * (Box.Upper[1] - Box.Lower[1]) * (Box.Upper[2] - Box.Lower[2]);
    // For example, with 50 cells met and a 4×4×4 box (volume 64), the list is shorter and is
    // walked. With no FSlot table, the list is the only option.
    if (FSlot.empty() || Int64(FCells.size()) < volume) {
        for (const TCell& c : FCells) {
            // Decodes a cell number into its 5-bit red, green and blue coordinates.
            const Integer r = c.Index >> 10, g = (c.Index >> 5) & 31, b = c.Index & 31;
            if (r >= Box.Lower[0] && r < Box.Upper[0] && g >= Box.Lower[1] && g < Box.Upper[1] && b >= Box.Lower[2] &&
                b < Box.Upper[2])
                add(r, g, b, c.Count);
        }
        return;
    }
    // Visits each cell of the box and adds only those that have a record.
    for (Integer r = Box.Lower[0]; r < Box.Upper[0]; ++r)
        for (Integer g = Box.Lower[1]; g < Box.Upper[1]; ++g)
            for (Integer b = Box.Lower[2]; b < Box.Upper[2]; ++b)
                if (const Word slot = FSlot[size_t(Cell(r, g, b))]) add(r, g, b, FCells[size_t(slot) - 1].Count);
}

// Per channel, s = Σ j·h[j] and q = Σ j²·h[j], so q − mean²·Count is that channel's sum of squared
// deviations.
void TImgBoxQuantizer::Statistics(TBox& Box) const {
    if (Box.Count == 0) {
        Box.Variance = 0;
        return;
    }
    // The three channels' deviations are summed and divided by the whole picture's pixel count,
    // not the box's. The resulting variance is the box's share of the total error, so crowded
    // boxes rank higher.
    double sum = 0;
    for (int c = 0; c < 3; ++c) {
        Int64 s = 0, q = 0;
        for (Integer j = Box.Lower[c]; j < Box.Upper[c]; ++j) {
            s += j * Box.Hist[c][j];
            q += Int64(j) * j * Box.Hist[c][j];
        }
        const double mean = double(s) / double(Box.Count);
        Box.Mean[c] = mean;
        sum += double(q) - mean * mean * double(Box.Count);
    }
    Box.Variance = sum / double(FTotal);
}

// Chooses a cut on channel c and fills First with the bins up to the cut and Second with the rest.
// It returns false if the channel is one bin wide or either half would be empty.
bool TImgBoxQuantizer::SplitChannel(const TBox& Box, Integer c, TBox& First, TBox& Second) const {
    const Integer lo = Box.Lower[c], hi = Box.Upper[c];
    if (lo + 1 == hi) return false;
    const double m = Box.Mean[c];
    const Int64 n = Box.Count;
    // The cut is searched only between the midpoint of lo and the mean and the midpoint of the
    // mean and hi. For example, lo 0, hi 8 and mean 3.2 give bins 2 to Round(5.6) = 6.
    const Integer start = Integer(Round((lo + m) * 0.5));
    const Integer stop = Integer(Round((m + hi) * 0.5));
    const Int64* hist = Box.Hist[c];
    Int64 below = 0;
    // below starts as the pixel count of the bins before the search range.
    for (Integer k = std::max(lo, 0); k < start && k < 32; ++k) below += hist[k];
    double best = -1, acc = 0;
    Integer cut = start;
    Int64 cutCount = n;
    // The running count reaches the box's count at its last non-empty bin, so the walk never
    // goes past bin 31.
    for (Integer k = start; k <= stop && k < 32; ++k) {
        // below includes bin k, so the cut at k puts bins ≤ k in First.
        below += hist[k];
        if (below == n) break;
        // acc sums k·h[k]/n only over the bins from start to k. The score is below/(n − below)·(m
        // − acc)², and the highest score wins.
        acc += double(hist[k] * k) / double(n);
        const double d = m - acc;
        const double score = double(below) / double(n - below) * d * d;
        if (score > best) {
            cut = k;
            cutCount = below;
            best = score;
        }
    }
    // If no bin scored, cut stays at start and cutCount at n. Second then has no pixels and the
    // split fails.
    First = Box;
    First.Count = cutCount;
    First.Upper[c] = cut + 1;
    Second = Box;
    Second.Count = n - cutCount;
    Second.Lower[c] = cut + 1;
    // Count is taken from channel c's histogram alone, so this test rejects an empty half before
    // any recounting happens.
    if (First.Count == 0 || Second.Count == 0) return false;
    // Only First is recounted from the cells. Second's histograms are the parent's minus First's,
    // which is valid only while the parent's histograms match its cells exactly.
    Recount(First);
    for (int ch = 0; ch < 3; ++ch)
        for (int j = 0; j < 32; ++j) Second.Hist[ch][j] = Box.Hist[ch][j] - First.Hist[ch][j];
    // Each half's bounds shrink on every channel to its non-empty bins, so later splits and
    // FInverse cover only occupied ranges.
    for (TBox* b : {&First, &Second}) {
        for (int ch = 0; ch < 3; ++ch) {
            Integer lower = 32, upper = 1;
            for (Integer j = 0; j < 32; ++j)
                if (b->Hist[ch][j] != 0) {
                    if (lower == 32) lower = j;
                    upper = j + 1;
                }
            b->Lower[ch] = lower;
            b->Upper[ch] = upper;
        }
        Statistics(*b);
    }
    return true;
}

// Replaces box Index with the first half of its best split and appends the second half as a new
// box.
bool TImgBoxQuantizer::Split(size_t Index) {
    // A copy is taken because FBoxes[Index] is overwritten and push_back may reallocate before the
    // copy is used.
    const TBox box = FBoxes[Index];
    if (box.Variance == 0 || box.Count == 0) return false;
    TBox first[3], second[3];
    Integer chosen = -1;
    // A channel is chosen only if its halves' summed variance is below the starting score. If no
    // channel qualifies, chosen stays −1 and the box stays whole.
    double bestScore = kNoSplit;
    for (Integer c = 0; c < 3; ++c) {
        double score = kNoSplit;
        if (SplitChannel(box, c, first[c], second[c])) score = first[c].Variance + second[c].Variance;
        if (score < bestScore) {
            bestScore = score;
            chosen = c;
        }
    }
    if (chosen < 0) return false;
    FBoxes[Index] = first[chosen];
    FBoxes.push_back(second[chosen]);
    return true;
}

// Looks up the colour's 5-bit cell in the table built by the constructor, so any colour resolves
// in constant time.
Integer TImgBoxQuantizer::RGBToIndex(Cardinal Color) const {
    return FInverse[size_t(Cell(RedOf(Color) >> 3, GreenOf(Color) >> 3, BlueOf(Color) >> 3))];
}

// ---- NeuQuant --------------------------------------------------------------------------------

namespace {

// Quality −1 picks the factor from the pixel count: under 2000 pixels gives 1, and more gives a
// linear rise, for example 300000 pixels → 298000·13/148000 + 2 ≈ 28.2 → 28. Otherwise quality 100
// gives 1, 0 gives 30, and 50 gives Trunc(14.5) + 1 = 15. Out-of-range results are clamped to
// 1..30.
Integer SampleFactor(TBitmap* Bitmap, Integer Quality) {
    Int64 f;
    if (Quality == -1) {
        const Int64 pixels = Usable(Bitmap) ? Int64(Bitmap->GetWidth()) * Bitmap->GetHeight() : 0;
        f = pixels < 2000 ? 1 : Round(double(pixels - 2000) * 13 / 148000 + 2);
    } else {
        f = Trunc((100 - Quality) / 100.0 * 29) + 1;
    }
    return Integer(std::clamp<Int64>(f, 1, 30));
}

}  // namespace

// Out[i] = Alpha·⌊(Rad² − i²)·256/Rad²⌋, falling towards zero at distance Rad. For example, with
// Alpha 1024 and Rad 4, i = 2 gives 1024·192 = 196608. Entries past Out's size are skipped.
void TImgNeuQuant::RadPowers(Int64 Alpha, Int64 Rad, std::vector<Int64>& Out) {
    const Int64 rr = Rad * Rad;
    for (Int64 i = 0; i < Rad && i < Int64(Out.size()); ++i) Out[size_t(i)] = Alpha * (((rr - i * i) * 256) / rr);
}

// The net has at least one neuron. Neuron channels are kept at 16 times the 8-bit scale during
// learning.
TImgNeuQuant::TImgNeuQuant(TBitmap* Bitmap, TImgRGB* Palette, Integer Colours, Integer Quality)
    : FNetSize(std::max(Colours, 1)), FSampleFac(SampleFactor(Bitmap, Quality)) {
    const size_t n = size_t(FNetSize);
    FNetwork.resize(n);
    FBias.assign(n, 0);
    // Each neuron starts with an equal share of 65536 as its frequency.
    FFreq.assign(n, 65536 / FNetSize);
    FRadPower.assign(n / 8, 0);
    // Neurons start evenly along the grey diagonal. For example, with 512 neurons, neuron 256
    // starts at 2048 on each channel.
    for (Integer i = 0; i < FNetSize; ++i) {
        const Integer v = Integer(Int64(i) * 4096 / FNetSize);
        FNetwork[size_t(i)] = TNeuron{v, v, v, i};
    }
    // Without a usable bitmap the palette is that grey ramp.
    if (Usable(Bitmap)) Learn(Bitmap);
    // Back to 8 bits per channel; each neuron keeps its palette index through the sort.
    for (Integer i = 0; i < FNetSize; ++i) {
        TNeuron& p = FNetwork[size_t(i)];
        // Dividing by 16 returns to the 8-bit scale.
        p.b /= 16;
        p.g /= 16;
        p.r /= 16;
        // Index records the palette position before BuildIndex reorders the net, so RGBToIndex can
        // still return palette positions.
        p.Index = i;
        if (i < Colours) Palette[i] = ImgRGB(Byte(ImgClampByte(p.r)), Byte(ImgClampByte(p.g)), Byte(ImgClampByte(p.b)));
    }
    BuildIndex();
}

// Presents sampled pixels to the net, moving the winner and its neighbours towards each sample.
// The learning rate alpha and the neighbourhood radius shrink about 100 times over the run.
void TImgNeuQuant::Learn(TBitmap* Bitmap) {
    const Integer w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    const Int64 pixels = Int64(w) * h;
    // lengthCount counts bytes (3 per pixel), so samplePixels works out to pixels / FSampleFac. An
    // empty picture gives 0 samples, so the loop below never divides by a zero width.
    const Int64 lengthCount = 3 * pixels;
    // Higher sample factors decay alpha more slowly, since fewer samples are taken.
    const Int64 alphaDec = 30 + (FSampleFac - 1) / 3;
    const Int64 samplePixels = lengthCount / (3 * Int64(FSampleFac));
    // Decay happens every delta samples; the minimum of 1 keeps i % delta defined.
    const Int64 delta = std::max<Int64>(samplePixels / 100, 1);
    Int64 alpha = 1024;
    // rad is the neighbourhood in neurons: radius is 64 per neuron, and neighbours are moved only
    // once radius reaches 128. For example, 512 neurons give radius 4096 and rad 64, which matches
    // FRadPower's 512/8 entries.
    Int64 radius = Int64(FNetSize / 8) * 64;
    Int64 rad = radius < 128 ? 0 : radius >> 6;
    RadPowers(alpha, rad, FRadPower);

    // The four strides are primes other than 3, so each divides lengthCount only if it divides the
    // pixel count. A stride that does not divide the pixel count walks through every pixel before
    // repeating. If the first three all divide it, 503 is used without being checked.
    Int64 step = 499;
    if (lengthCount % 499 == 0) {
        step = 491;
        if (lengthCount % 491 == 0) {
            step = 487;
            if (lengthCount % 487 == 0) step = 503;
        }
    }
    // Rows are fetched once per sample; keep their addresses.
    std::vector<const TImgRGB*> rows(size_t(std::max(h, 0)));
    for (Integer y = 0; y < h; ++y) rows[size_t(y)] = static_cast<const TImgRGB*>(Bitmap->ScanLine(y));

    Int64 pos = 0;
    for (Int64 i = 1; i <= samplePixels; ++i) {
        // pos is a linear pixel index; the extra % h is a bound on the row.
        const TImgRGB& p = rows[size_t((pos / w) % h)][pos % w];
        // Samples are scaled by 16 to the neurons' scale.
        const Integer b = p.b << 4, g = p.g << 4, r = p.r << 4;
        const Integer j = Contest(b, g, r);
        AlterSingle(alpha, j, b, g, r);
        if (rad > 0) AlterNeighbours(Integer(rad), j, b, g, r);
        // The stride is below 504 and pos is below pixels, so one subtraction wraps it back into
        // range.
        pos += step;
        if (pos >= pixels) pos -= pixels;
        // Alpha loses 1/alphaDec and radius loses 1/30 of itself at each decay; the neighbour
        // weights are then recomputed.
        if (i % delta == 0) {
            alpha -= alpha / alphaDec;
            radius -= radius / 30;
            rad = radius < 128 ? 0 : radius >> 6;
            RadPowers(alpha, rad, FRadPower);
        }
    }
}

// Finds the nearest neuron by summed absolute channel difference, and separately the nearest once
// each neuron's bias is subtracted. It returns the biased winner.
Integer TImgNeuQuant::Contest(Integer b, Integer g, Integer r) {
    Int64 bestDist = std::numeric_limits<Int64>::max(), bestBiasDist = bestDist;
    Integer bestPos = 0, bestBiasPos = 0;
    const TNeuron* net = FNetwork.data();
    Int64* bias = FBias.data();
    Int64* freq = FFreq.data();
    for (Integer i = 0; i < FNetSize; ++i) {
        const TNeuron& n = net[i];
        const Int64 dist = std::abs(n.b - b) + std::abs(n.g - g) + std::abs(n.r - r);
        if (dist < bestDist) {
            bestDist = dist;
            bestPos = i;
        }
        // A neuron's bias pulls its distance down, so neurons that rarely win get picked more
        // often.
        const Int64 biasDist = dist - (bias[i] >> 12);
        if (biasDist < bestBiasDist) {
            bestBiasDist = biasDist;
            bestBiasPos = i;
        }
        // Every neuron's frequency decays by 1/1024 and its bias rises by the same amount scaled
        // by 1024.
        const Int64 betaFreq = freq[i] >> 10;
        freq[i] -= betaFreq;
        bias[i] += betaFreq << 10;
    }
    // The unbiased winner gains frequency and loses bias, so frequent winners are held back in
    // later contests.
    freq[bestPos] += 64;
    bias[bestPos] -= 65536;
    return bestBiasPos;
}

// Moves neuron j towards the sample by Alpha/1024 of the gap; alpha 1024 lands exactly on the
// sample.
void TImgNeuQuant::AlterSingle(Int64 Alpha, Integer j, Integer b, Integer g, Integer r) {
    TNeuron& n = FNetwork[size_t(j)];
    n.b -= Integer((n.b - b) * Alpha / 1024);
    n.g -= Integer((n.g - g) * Alpha / 1024);
    n.r -= Integer((n.r - r) * Alpha / 1024);
}

void TImgNeuQuant::AlterNeighbours(Integer Rad, Integer j, Integer b, Integer g, Integer r) {
    // lo and hi are exclusive bounds clipped to the net, so neurons up to Rad − 1 positions away
    // on each side are moved.
    const Integer lo = std::max(j - Rad, -1), hi = std::min(j + Rad, FNetSize);
    Integer k = j + 1, m = j - 1;
    // q is the distance from j and indexes FRadPower, so it never reaches Rad.
    size_t q = 1;
    auto move = [&](TNeuron& n, Int64 a) {
        n.b -= Integer(Int64(n.b - b) * a / 262144);
        n.g -= Integer(Int64(n.g - g) * a / 262144);
        n.r -= Integer(Int64(n.r - r) * a / 262144);
    };
    while (k < hi || m > lo) {
        // The weight is divided by 262144 (1024·256). For example, with alpha 1024 and rad 4, a
        // neighbour 2 away moves 196608/262144 = 3/4 of the gap.
        const Int64 a = FRadPower[q++];
        if (k < hi) move(FNetwork[size_t(k++)], a);
        if (m > lo) move(FNetwork[size_t(m--)], a);
    }
}

void TImgNeuQuant::BuildIndex() {
    // A selection sort by green: each position in turn takes the first neuron of smallest green
    // among the rest, by exchange. A tournament tree over the unsorted positions finds that
    // neuron (smallest green, then lowest position) in log N steps, with the same exchanges.
    const Integer n = FNetSize;
    // The tree's leaves are the positions 0..n−1 padded to a power of two, and −1 marks an empty
    // leaf. Each inner node holds the better of its two children.
    size_t size = 1;
    while (size < size_t(n)) size <<= 1;
    std::vector<Integer> tree(2 * size, -1);
    // Lower green wins, and on equal green the lower position wins; −1 loses to anything.
    auto better = [this](Integer a, Integer b) {
        if (a < 0) return b;
        if (b < 0) return a;
        const Integer ga = FNetwork[size_t(a)].g, gb = FNetwork[size_t(b)].g;
        return (ga < gb || (ga == gb && a < b)) ? a : b;
    };
    // Writes a leaf and recomputes every node on its path to the root.
    auto set = [&](size_t leaf, Integer value) {
        size_t t = size + leaf;
        tree[t] = value;
        for (t >>= 1; t >= 1; t >>= 1) tree[t] = better(tree[2 * t], tree[2 * t + 1]);
    };
    // With n = 1 the tree has a single leaf at node 1, so the bottom-up loop has nothing to do.
    for (Integer i = 0; i < n; ++i) tree[size + size_t(i)] = i;
    for (size_t t = size - 1; t >= 1; --t) tree[t] = better(tree[2 * t], tree[2 * t + 1]);

    // FNetIndex[v] becomes the middle position of the run of neurons with green v. Greens with no
    // neurons point to the next run's first position, and greens above the last point to n−1. For
    // example, greens 0,0,3,3,3 give index 1 for green 0, 2 for greens 1 to 3, and 4 for greens 4
    // to 255.
    Integer previous = 0, start = 0;
    for (Integer i = 0; i < n; ++i) {
        const Integer smallPos = tree[1];
        const Integer smallVal = FNetwork[size_t(smallPos)].g;
        // The neuron displaced from i moves to smallPos, so its leaf is refilled with that
        // position; leaf i is then retired.
        if (smallPos != i) {
            std::swap(FNetwork[size_t(i)], FNetwork[size_t(smallPos)]);
            set(size_t(smallPos), smallPos);
        }
        set(size_t(i), -1);
        if (smallVal != previous) {
            FNetIndex[size_t(previous)] = (start + i) >> 1;
            for (Integer j = previous + 1; j < smallVal; ++j) FNetIndex[size_t(j)] = i;
            previous = smallVal;
            start = i;
        }
    }
    FNetIndex[size_t(previous)] = (start + n - 1) >> 1;
    for (Integer j = previous + 1; j < 256; ++j) FNetIndex[size_t(j)] = n - 1;
}

// Searches outwards from the entry for the colour's green, in both directions, and keeps the
// nearest neuron by summed absolute difference. It returns that neuron's palette position.
Integer TImgNeuQuant::RGBToIndex(Cardinal Color) const {
    const Integer r = RedOf(Color), g = GreenOf(Color), b = BlueOf(Color);
    Integer i = FNetIndex[size_t(g)], j = i - 1;
    // 1000 is above the largest possible distance, 3·255, so the first neuron considered always
    // becomes the best so far.
    Integer bestDist = 1000, best = -1;
    const TNeuron* net = FNetwork.data();
    // A neuron whose green differs by dg: blue is added first, red only while it can still win.
    auto consider = [&](const TNeuron& p, Integer dg) {
        Integer dist = std::abs(dg) + std::abs(p.b - b);
        if (dist >= bestDist) return;
        dist += std::abs(p.r - r);
        if (dist < bestDist) {
            bestDist = dist;
            best = p.Index;
        }
    };
    // Outwards from the first neuron of that green, each way until green alone is too far.
    while (i < FNetSize || j >= 0) {
        // Neurons are sorted by green, so once the green difference alone reaches the best
        // distance, no neuron further in that direction can win.
        if (i < FNetSize) {
            const Integer dg = net[i].g - g;
            if (dg >= bestDist)
                i = FNetSize;
            else
                consider(net[i++], dg);
        }
        if (j >= 0) {
            const Integer dg = g - net[j].g;
            if (dg >= bestDist)
                j = -1;
            else
                consider(net[j--], dg);
        }
    }
    return best;
}

// ---- TImgQuantizer ---------------------------------------------------------------------------

// ---- Exact palette ---------------------------------------------------------------------------

std::unique_ptr<TImgExactPalette> TImgExactPalette::Find(TBitmap* Bitmap, TImgRGB* Palette, Integer Colours) {
    // Collects the picture's distinct colours in the order they are first seen. It gives up with
    // null as soon as there are more than Colours of them.
    if (!Usable(Bitmap) || Colours < 1) return nullptr;
    auto exact = std::unique_ptr<TImgExactPalette>(new TImgExactPalette());
    // Insert reports whether the colour is new, as used below.
    THash1 seen(10);
    const Integer w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    for (Integer y = 0; y < h; ++y) {
        const auto* row = static_cast<const TImgRGB*>(Bitmap->ScanLine(y));
        Cardinal last = 0xFFFFFFFFu;  // no colour packs to this
        for (Integer x = 0; x < w; ++x) {
            const Cardinal c = ImgPackRGB(row[x]);
            if (c == last) continue;
            last = c;
            // Skipping a repeat of the previous pixel in the row spares a hash lookup on runs of
            // one colour.
            if (!seen.Insert(c)) continue;
            if (seen.GetCount() > Colours) return nullptr;
            // FSorted pairs each colour with its palette position, for binary search in
            // RGBToIndex.
            exact->FSorted.emplace_back(c, Integer(exact->FPalette.size()));
            exact->FPalette.push_back(row[x]);
        }
    }
    std::sort(exact->FSorted.begin(), exact->FSorted.end());
    // The caller's palette is written only on success, and only with as many entries as there are
    // distinct colours.
    std::copy(exact->FPalette.begin(), exact->FPalette.end(), Palette);
    return exact;
}

Integer TImgExactPalette::RGBToIndex(Cardinal Color) const {
    // Bits above the 24 colour bits are dropped before the search.
    Color &= 0xFFFFFF;
    // Palette positions are never negative, so pairing the colour with 0 lands on that colour's
    // entry if it exists.
    const auto at = std::lower_bound(FSorted.begin(), FSorted.end(), std::pair<Cardinal, Integer>(Color, 0));
    if (at != FSorted.end() && at->first == Color) return at->second;
    // A colour not in the picture gets the nearest palette entry instead.
    return NearestPaletteIndex(FPalette.data(), GetColorCount(), Color);
}

// ---- Quantizer -------------------------------------------------------------------------------

TImgQuantizer::TImgQuantizer(TBitmap* Bitmap, TImgRGB* Palette, Integer Colours, Integer Quality) {
    // Exactly one of FExact, FBox and FNeu is set here, and RGBToIndex and GetColorCount forward
    // to whichever it is.
    if (Colours <= 256) {
        FExact = TImgExactPalette::Find(Bitmap, Palette, Colours);
        if (!FExact) FBox = std::make_unique<TImgBoxQuantizer>(Bitmap, Palette, Colours);
    } else {
        FNeu = std::make_unique<TImgNeuQuant>(Bitmap, Palette, Colours, Quality);
    }
}

TImgQuantizer::~TImgQuantizer() = default;

Integer TImgQuantizer::RGBToIndex(Cardinal Color) const {
    return FExact ? FExact->RGBToIndex(Color) : FNeu ? FNeu->RGBToIndex(Color) : FBox->RGBToIndex(Color);
}

Integer TImgQuantizer::GetColorCount() const {
    return FExact ? FExact->GetColorCount() : FNeu ? FNeu->GetColorCount() : FBox->GetColorCount();
}

// ---- Routines --------------------------------------------------------------------------------

void QuantizeBitmap(TBitmap* Bitmap, Integer N, TImgRGB* Palette, const TImgProgressTarget& Progress) {
    // Replaces each pixel with its palette colour in place. Without a caller palette a local one
    // is used, which is discarded on return.
    if (!Usable(Bitmap) || N < 1) return;
    std::vector<TImgRGB> own;
    if (!Palette) {
        own.resize(size_t(N));
        Palette = own.data();
    }
    // Quality −1 makes the neural path pick its sample factor from the picture size.
    const TImgQuantizer q(Bitmap, Palette, N, -1);
    const Integer w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    for (Integer y = 0; y < h; ++y) {
        auto* row = static_cast<TImgRGB*>(Bitmap->ScanLine(y));
        // Neighbouring pixels are often equal: look a colour up once per run.
        Cardinal last = 0xFFFFFFFFu;
        TImgRGB mapped;
        for (Integer x = 0; x < w; ++x) {
            const Cardinal c = ImgPackRGB(row[x]);
            // The sentinel never equals a packed colour, so mapped is set at the first pixel of
            // each row before it is used.
            if (c != last) {
                last = c;
                mapped = Palette[q.RGBToIndex(c)];
            }
            row[x] = mapped;
        }
        // The percentage is Trunc(100/(h + 0.5)·(y + 1)); for example, with 10 rows the last row
        // reports 95.
        if (Progress.OnProgress) Progress.OnProgress(Progress.Sender, Integer(Trunc((100 / (h + 0.5)) * (y + 1))));
    }
}

void ReduceBitmapTo16BitColour(TBitmap* Bitmap, const TImgProgressTarget& Progress) {
    if (!Usable(Bitmap)) return;
    // For each 8-bit value the nearest widened level of 5 and of 6 bits.
    static const auto nearest = [] {
        std::array<std::array<Byte, 256>, 2> t{};
        for (int k = 0; k < 2; ++k) {
            const int bits = k ? 6 : 5, top = (1 << bits) - 1;
            for (int v = 0; v < 256; ++v) {
                int best = 0;
                for (int l = 0; l <= top; ++l) {
                    const int widened = (l << (8 - bits)) | (l >> (2 * bits - 8));
                    if (std::abs(widened - v) < std::abs(best - v)) best = widened;
                }
                t[size_t(k)][size_t(v)] = Byte(best);
            }
        }
        return t;
    }();
    const Integer w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    for (Integer y = 0; y < h; ++y) {
        auto* row = static_cast<TImgRGB*>(Bitmap->ScanLine(y));
        // Red and blue use the 5-bit table and green the 6-bit one.
        for (Integer x = 0; x < w; ++x)
            row[x] = ImgRGB(nearest[0][row[x].r], nearest[1][row[x].g], nearest[0][row[x].b]);
        Progress.ReportRows(y + 1, h);
    }
}

// Returns a new 1-bit bitmap, owned by the caller, only if the picture has exactly two colours.
// Colour0 and Colour1 may be written even when null is returned.
TBitmap* TryConvertTo1Bit(TBitmap* Bitmap, TImgRGB& Colour0, TImgRGB& Colour1) {
    if (!Usable(Bitmap)) return nullptr;
    const Integer w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    // Once a row ends with more than two colours, the remaining rows are skipped; the result is
    // discarded below anyway.
    THash1 seen(13);
    std::unique_ptr<TBitmap> bits(new TBitmap());
    ImgPrepareBitmap(bits.get(), pf1bit, w, h);
    for (Integer y = 0; y < h && seen.GetCount() <= 2; ++y) {
        const auto* row = static_cast<const TImgRGB*>(Bitmap->ScanLine(y));
        Byte* out = static_cast<Byte*>(bits->ScanLine(y));
        for (Integer x = 0; x < w; ++x) {
            if (seen.Insert(ImgPackRGB(row[x]))) {
                if (seen.GetCount() == 1)
                    Colour0 = row[x];
                else
                    Colour1 = row[x];
            }
            // Bit 0 marks Colour0, and every other colour gets bit 1.
            SetRowBit(out, x, row[x] == Colour0 ? 0 : 1);
        }
    }
    if (seen.GetCount() != 2) return nullptr;
    // Weighted brightness. If Colour1 is darker, the bits are inverted and the colours swapped, so
    // Colour0 is always the darker one.
    auto grey = [](const TImgRGB& c) { return Round((c.r * 21 + c.g * 71 + c.b * 7) / 100.0); };
    if (grey(Colour1) < grey(Colour0)) {
        InvertBitmap1Bit(bits.get());
        std::swap(Colour0, Colour1);
    }
    return bits.release();
}

// Returns the first entry with the smallest summed absolute channel difference, or 0 when Count is
// 0 or less.
Integer NearestPaletteIndex(const TImgRGB* Palette, Integer Count, Cardinal Color) {
    const Integer r = RedOf(Color), g = GreenOf(Color), b = BlueOf(Color);
    Integer best = 0, bestDist = std::numeric_limits<Integer>::max();
    for (Integer i = 0; i < Count; ++i) {
        const Integer d = std::abs(Palette[i].r - r) + std::abs(Palette[i].g - g) + std::abs(Palette[i].b - b);
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

void SwapPaletteRB(TImgRGB* Palette, Integer Count) {
    for (Integer i = 0; i < Count; ++i) std::swap(Palette[i].b, Palette[i].r);
}

// Converts Count pixels from one depth to another and returns the number of destination bytes for
// DestBits. For example, 10 pixels at 4 bits give 5 bytes; an unknown DestBits gives 0.
Integer ConvertRowDepth(const void* Source, void* Dest, Integer SourceBits, Integer DestBits, Integer Count,
                        const TImgRGB* Palette, const TImgQuantizer* Quantizer) {
    const auto* s = static_cast<const Byte*>(Source);
    auto* d = static_cast<Byte*>(Dest);
    const auto* rgb = static_cast<const TImgRGB*>(Source);
    auto* out = static_cast<TImgRGB*>(Dest);
    const size_t n = size_t(std::max(Count, 0));
    // Four-bit pixels are packed two per byte with the high nibble first, and one-bit pixels eight
    // per byte with the most significant bit first.
    auto nibble = [s](size_t i) { return Byte(i & 1 ? s[i >> 1] & 0x0F : s[i >> 1] >> 4); };
    auto bit = [s](size_t i) { return Byte((s[i >> 3] >> (7 - (i & 7))) & 1); };
    // The case key combines both depths; for example, 24 to 8 bits is 2408. Unlisted pairs leave
    // Dest untouched.
    switch (SourceBits * 100 + DestBits) {
    case 2404:
        // Indices are ORed into Dest, so the caller must zero it first. Without a quantizer
        // nothing is written.
        if (Quantizer)
            for (size_t i = 0; i < n; ++i)
                d[i >> 1] |= Byte((Quantizer->RGBToIndex(ImgPackRGB(rgb[i])) & 0x0F) << (i & 1 ? 0 : 4));
        break;
    case 2408:
        if (Quantizer)
            for (size_t i = 0; i < n; ++i) d[i] = Byte(Quantizer->RGBToIndex(ImgPackRGB(rgb[i])));
        break;
    case 2424: std::memmove(d, s, n * 3); break;
    case 3224:
        // Drops each pixel's fourth byte. memmove allows Source and Dest to be the same row, since
        // each write starts at or before its read.
        for (size_t i = 0; i < n; ++i) std::memmove(d + i * 3, s + i * 4, 3);
        break;
    case 801:
        // Dest is cleared here before the low bit of each 8-bit value is ORed in.
        std::memset(d, 0, (n + 7) / 8);
        for (size_t i = 0; i < n; ++i) d[i >> 3] |= Byte((s[i] & 1) << (7 - (i & 7)));
        break;
    case 808: std::memmove(d, s, n); break;
    case 824:
        for (size_t i = 0; i < n; ++i) out[i] = Palette[s[i]];
        break;
    case 404: std::memmove(d, s, (n + 1) / 2); break;
    case 408:
        for (size_t i = 0; i < n; ++i) d[i] = nibble(i);
        break;
    case 424:
        for (size_t i = 0; i < n; ++i) out[i] = Palette[nibble(i)];
        break;
    case 101: std::memmove(d, s, (n + 7) / 8); break;
    case 104:
        // ORs into Dest like case 2404, so Dest must start zeroed.
        for (size_t i = 0; i < n; ++i) d[i >> 1] |= Byte(bit(i) << (i & 1 ? 0 : 4));
        break;
    case 108:
        for (size_t i = 0; i < n; ++i) d[i] = bit(i);
        break;
    case 124:
        for (size_t i = 0; i < n; ++i) out[i] = Palette[bit(i)];
        break;
    default: break;
    }
    // The returned byte count depends on DestBits alone, even when no conversion case matched.
    switch (DestBits) {
    case 1: return Integer((n + 7) / 8);
    case 4: return Integer((n + 1) / 2);
    case 8: return Integer(n);
    case 24: return Integer(n * 3);
    default: return 0;
    }
}
