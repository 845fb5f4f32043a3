// Video frames in 4:2:0 turned into 32-bit pixels row by row: the colours of the media engine's
// own conversion (Qt Multimedia's, read off QVideoFrame::toImage), and the same pixels from any
// column, in any run length and in either chroma layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "framework/gdi/yuv420.h"

namespace {

using namespace lumora_gdi;

TEST(Yuv420Test, ColoursAreThoseOfTheEnginesOwnConversion) {
    // Y, U, V and what QVideoFrame::toImage gives for them (Qt 6.4, a 2 x 2 YUV420P frame),
    // the clamped corners and the one-off white included.
    struct Case {
        uint8_t y, u, v;
        uint32_t rgb;
    } cases[] = {
        {16, 128, 128, 0xFF000000},  {235, 128, 128, 0xFFFFFEFF}, {0, 0, 0, 0xFF008600},
        {255, 255, 255, 0xFFFF7CFF}, {81, 90, 240, 0xFFFF0000},   {145, 54, 34, 0xFF00FE01},
        {41, 240, 110, 0xFF0000FF},  {128, 0, 255, 0xFFFF4C00},   {200, 255, 0, 0xFF0AFFFF},
        {100, 128, 128, 0xFF626162}, {60, 200, 60, 0xFF004DC4},
    };
    for (const Case& c : cases) {
        const uint8_t luma[4] = {c.y, c.y, c.y, c.y};
        Yuv420Picture picture{2, 2, luma, &c.u, &c.v, 2, 1, 1};
        uint32_t out[2] = {};
        Yuv420RowToRgb32(picture, 1, 0, 2, out);
        EXPECT_EQ(out[0], c.rgb) << int(c.y) << "," << int(c.u) << "," << int(c.v);
        EXPECT_EQ(out[1], c.rgb);
    }
}

TEST(Yuv420Test, AnyRunOfARowGivesTheRowsPixelsInEitherLayout) {
    // An odd size, so the last column and row have chroma of their own.
    const int w = 37, h = 5, cw = (w + 1) / 2, ch = (h + 1) / 2;
    std::mt19937 rng(7);
    std::vector<uint8_t> y(size_t(w) * h), u(size_t(cw) * ch), v(u.size()), uv(u.size() * 2);
    for (uint8_t& b : y) b = uint8_t(rng());
    // Rows 0 to 2 have the same luma, so only their chroma rows tell them apart.
    std::copy_n(y.begin(), w, y.begin() + w);
    std::copy_n(y.begin(), w, y.begin() + 2 * w);
    for (size_t i = 0; i < u.size(); ++i) {
        u[i] = uv[2 * i] = uint8_t(rng());
        v[i] = uv[2 * i + 1] = uint8_t(rng());
    }
    const Yuv420Picture planar{w, h, y.data(), u.data(), v.data(), w, cw, 1};
    const Yuv420Picture paired{w, h, y.data(), uv.data(), uv.data() + 1, w, 2 * cw, 2};
    std::vector<std::vector<uint32_t>> rows;
    for (int row = 0; row < h; ++row) {
        SCOPED_TRACE(row);
        std::vector<uint32_t> whole(w), pairedRow(w);
        Yuv420RowToRgb32(planar, row, 0, w, whole.data());
        Yuv420RowToRgb32(paired, row, 0, w, pairedRow.data());
        EXPECT_EQ(pairedRow, whole);
        rows.push_back(whole);
        // Runs starting on even and odd columns, of even and odd lengths, touch only their pixels.
        for (int x = 0; x < w; ++x)
            for (int n : {1, 2, 3, w - x}) {
                if (x + n > w) continue;
                std::vector<uint32_t> run(size_t(n) + 1, 0x12345678);
                Yuv420RowToRgb32(row % 2 ? paired : planar, row, x, n, run.data());
                EXPECT_EQ(run.back(), 0x12345678u) << x << "+" << n;
                run.pop_back();
                EXPECT_EQ(run, std::vector<uint32_t>(whole.begin() + x, whole.begin() + x + n)) << x << "+" << n;
            }
    }
    // A chroma row serves two rows of pixels.
    EXPECT_EQ(rows[1], rows[0]);
    EXPECT_NE(rows[2], rows[1]);
}

}  // namespace
