/*
 * Converts one row of a 4:2:0 picture to 32-bit pixels. Each pair of luma samples shares the U and
 * V sample at column / 2 of chroma row Row / 2. The public function converts an odd leading column
 * by itself, hands the even-aligned pairs to a loop specialised on the chroma step, and converts a
 * trailing odd column by itself.
 */
#include "framework/gdi/yuv420.h"

#include "framework/vector_clones.h"

namespace lumora_gdi {

namespace {

inline uint32_t Clamp255(int v) {
    return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Fixed point with 8 fraction bits, where the +128 rounds before the shift. Y=16 with U=V=128
// gives yy=0, so each channel is (0+128)>>8 = 0 and the result is 0xFF000000. Y=235 gives
// yy=65262, so each channel is 65390>>8 = 255.
inline uint32_t Pixel(int Y, int U, int V) {
    const int uu = U - 128, vv = V - 128;
    const int yy = (Y - 16) * 298;
    return 0xFF000000u | Clamp255((yy + 409 * vv + 128) >> 8) << 16 |
           Clamp255((yy - (100 * uu + 208 * vv + 128)) >> 8) << 8 | Clamp255((yy + 516 * uu + 128) >> 8);
}

// Pairs of pixels sharing a chroma pair: Y[2k], Y[2k + 1] with U[k * Step], V[k * Step].
template <int Step>
inline __attribute__((always_inline)) void PairsOf(const uint8_t* __restrict Y, const uint8_t* __restrict U,
                                                   const uint8_t* __restrict V, int Pairs, uint32_t* __restrict Out) {
    for (int k = 0; k < Pairs; ++k) {
        const int u = U[k * Step], v = V[k * Step];
        Out[2 * k] = Pixel(Y[2 * k], u, v);
        Out[2 * k + 1] = Pixel(Y[2 * k + 1], u, v);
    }
}

// The chroma step as a constant, so that the loops vectorise.
LUMORA_VECTOR_CLONES void PlanarPairs(const uint8_t* __restrict Y, const uint8_t* __restrict U,
                                      const uint8_t* __restrict V, int Pairs, uint32_t* __restrict Out) {
    PairsOf<1>(Y, U, V, Pairs, Out);
}
LUMORA_VECTOR_CLONES void InterleavedPairs(const uint8_t* __restrict Y, const uint8_t* __restrict U,
                                           const uint8_t* __restrict V, int Pairs, uint32_t* __restrict Out) {
    PairsOf<2>(Y, U, V, Pairs, Out);
}

}  // namespace

void Yuv420RowToRgb32(const Yuv420Picture& Picture, int Row, int X, int Count, uint32_t* Out) {
    if (Count <= 0) return;
    const uint8_t* y = Picture.y + ptrdiff_t(Row) * Picture.yStride;
    const ptrdiff_t chromaRow = ptrdiff_t(Row / 2) * Picture.chromaStride;
    const uint8_t* u = Picture.u + chromaRow;
    const uint8_t* v = Picture.v + chromaRow;
    const int step = Picture.chromaStep;
    auto one = [&](int x) { return Pixel(y[x], u[ptrdiff_t(x / 2) * step], v[ptrdiff_t(x / 2) * step]); };
    // An odd first column shares its chroma with the column before it.
    if (X % 2 != 0) {
        *Out++ = one(X++);
        --Count;
    }
    // Example with X=3 and Count=6: column 3 is converted alone, which leaves X=4 and Count=5. Two
    // pairs then cover columns 4 to 7, and the tail converts column 8.
    const int pairs = Count / 2;
    const ptrdiff_t c = ptrdiff_t(X / 2) * step;
    (step == 1 ? PlanarPairs : InterleavedPairs)(y + X, u + c, v + c, pairs, Out);
    if (Count % 2 != 0) Out[2 * pairs] = one(X + 2 * pairs);
}

}  // namespace lumora_gdi
