// The metafile player against reference renderings: the fixtures of
// framework/tests/fixtures/metafiles (Inkscape's EMF and WMF export of SVG drawings, and an EMF
// written with libuemf) were rendered once by Inkscape (EMF) and libwmf's wmf2gd (WMF) by
// make_metafile_fixtures.sh. We play each at the reference's size on white and compare: a pixel
// matches when one of the reference pixels around it (3 x 3) is within 96 of it in every channel,
// which takes in the references' smoothed edges and a pixel's shift of an edge; at most 2% of the
// pixels may miss. The drawings hold no text. Windows metafiles we write here, with the drawing
// inside, over and off its window, are rendered by wmf2gd as the test runs.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/graphics.h"
#include "framework/testing/metafile_writer.h"
#include "imaging/formats/tests/oracle.h"

namespace {

std::string MetafileFixture(const std::string& Name) {
    const char* root = std::getenv("LUMORA_TEST_SOURCE_DIR");
    return std::string(root ? root : ".") + "/framework/tests/fixtures/metafiles/" + Name;
}

// The share of our pixels with no reference pixel near them of about their colour.
double Mismatch(const oracle::TImage& Ours, const oracle::TImage& Ref) {
    int missed = 0;
    for (int y = 0; y < Ours.Height; ++y)
        for (int x = 0; x < Ours.Width; ++x) {
            const unsigned char* o = &Ours.RGB[(size_t(y) * Ours.Width + x) * 3];
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int rx = x + dx, ry = y + dy;
                    if (rx < 0 || ry < 0 || rx >= Ref.Width || ry >= Ref.Height) continue;
                    const unsigned char* r = &Ref.RGB[(size_t(ry) * Ref.Width + rx) * 3];
                    near = std::abs(o[0] - r[0]) <= 96 && std::abs(o[1] - r[1]) <= 96 && std::abs(o[2] - r[2]) <= 96;
                }
            if (!near) ++missed;
        }
    return double(missed) / (double(Ours.Width) * Ours.Height);
}

// The metafile played into Width x Height pixels on white.
oracle::TImage PlayAt(const std::vector<uint8_t>& Bytes, int Width, int Height) {
    TMetafile m;
    m.LoadFromBytes(Bytes.data(), Bytes.size());
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.GetCanvas()->GetBrush()->SetColor(clWhite);
    b.SetSize(Width, Height);
    b.GetCanvas()->StretchDraw(TRect(0, 0, Width, Height), &m);
    return oracle::FromBitmap(&b);
}

bool Inked(const oracle::TImage& Image, size_t Pixel) {
    const unsigned char* p = &Image.RGB[Pixel * 3];
    return p[0] + p[1] + p[2] < 600;
}

// The inked pixels both pictures share over those either inks (1 when neither inks any).
double InkOverlap(const oracle::TImage& A, const oracle::TImage& B) {
    size_t both = 0, either = 0;
    for (size_t i = 0; i < size_t(A.Width) * size_t(A.Height); ++i) {
        const bool a = Inked(A, i), b = Inked(B, i);
        both += a && b;
        either += a || b;
    }
    return either ? double(both) / double(either) : 1;
}

}  // namespace

// Windows metafiles whose drawing lies inside, over or off the window they set, with and without
// the placeable header, in the text and anisotropic mapping modes: wmf2gd shows the box the
// drawing covers over the whole picture, and so do we (the inked areas overlap by 90 %).
TEST(MetafileConformance, WindowsMetafilesShowTheirDrawingAsWmf2gdDoes) {
    if (!oracle::HaveTool("wmf2gd")) GTEST_SKIP() << "wmf2gd (libwmf-bin) is not installed";
    struct TCase {
        const char* Name;
        bool Placeable;
        TRect Box;  // the placeable header's
        int Inch, MapMode;
        TPoint WinOrg, WinExt;
        TRect Drawing;  // the box the drawing covers, in logical units
    };
    const TRect box(0, 0, 200, 100), circle(263, 263, 1587, 1587);
    const TCase cases[] = {
        {"inside, placeable, anisotropic", true, box, 72, 8, {0, 0}, {200, 100}, TRect(50, 25, 150, 75)},
        {"inside, placeable, text", true, box, 72, 1, {0, 0}, {200, 100}, TRect(50, 25, 150, 75)},
        {"inside, plain, anisotropic", false, {}, 72, 8, {0, 0}, {200, 100}, TRect(50, 25, 150, 75)},
        {"inside, plain, text", false, {}, 72, 1, {0, 0}, {200, 100}, TRect(50, 25, 150, 75)},
        {"larger, placeable, anisotropic", true, box, 72, 8, {0, 0}, {200, 100}, TRect(-50, -25, 250, 125)},
        {"larger, plain, anisotropic", false, {}, 72, 8, {0, 0}, {200, 100}, TRect(-50, -25, 250, 125)},
        {"larger, plain, text", false, {}, 72, 1, {0, 0}, {200, 100}, TRect(-50, -25, 250, 125)},
        {"offset, placeable, anisotropic", true, box, 72, 8, {0, 0}, {200, 100}, TRect(100, 50, 300, 150)},
        {"offset, placeable, text", true, box, 72, 1, {0, 0}, {200, 100}, TRect(100, 50, 300, 150)},
        {"offset, plain, anisotropic", false, {}, 72, 8, {0, 0}, {200, 100}, TRect(100, 50, 300, 150)},
        {"offset, plain, text", false, {}, 72, 1, {0, 0}, {200, 100}, TRect(100, 50, 300, 150)},
        {"window origin, placeable", true, box, 72, 8, {100, 50}, {200, 100}, TRect(100, 50, 300, 150)},
        {"box beside the window", true, TRect(100, 50, 300, 150), 72, 8, {0, 0}, {200, 100}, TRect(0, 0, 200, 100)},
        {"y up, placeable, anisotropic", true, box, 72, 8, {0, 100}, {200, -100}, TRect(0, 0, 200, 100)},
        {"y up, plain, text", false, {}, 72, 1, {0, 100}, {200, -100}, TRect(20, 10, 180, 90)},
        // A circle of 69 points from 263 to 1587 in a window 1369 wide, as a drawing program wrote.
        {"circle past its window", true, TRect(0, 0, 1369, 1369), 1440, 8, {0, 0}, {1369, 1369}, circle},
    };
    const std::string base = ::testing::TempDir() + "lumora-wmf-" + std::to_string(getpid());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        lumora_test::TWmfWriter w(c.Placeable, c.Box, uint16_t(c.Inch));
        w.Rec(0x0103, {c.MapMode});
        w.WindowOrg(c.WinOrg.X, c.WinOrg.Y);
        w.WindowExt(c.WinExt.X, c.WinExt.Y);
        w.Pen(PS_NULL, 0, 0);
        w.Brush(BS_SOLID, 0xFF0000);
        w.Select(0);
        w.Select(1);
        const TRect& d = c.Drawing;
        const int l = d.Left, t = d.Top, r = d.Right, b = d.Bottom, cx = (l + r) / 2, cy = (t + b) / 2;
        if (std::string(c.Name).rfind("circle", 0) == 0) {
            std::vector<TPoint> circle;
            for (int i = 0; i < 69; ++i)
                circle.emplace_back(int(std::lround(cx + (r - l) / 2.0 * std::cos(2 * M_PI * i / 69))),
                                    int(std::lround(cy + (b - t) / 2.0 * std::sin(2 * M_PI * i / 69))));
            w.Polygon(circle);
        } else {
            // A triangle over the top left half and a block at the bottom right, both as polygons
            // (wmf2gd leaves out rectangles whose corners a flipped window turns round).
            w.Polygon({{l, t}, {r, t}, {l, b}});
            w.Polygon({{cx + (r - cx) / 2, cy}, {r, cy}, {r, b}, {cx + (r - cx) / 2, b}});
        }
        const std::vector<uint8_t> bytes = w.Bytes();
        const std::string wmf = base + ".wmf", png = base + ".png";
        if (FILE* f = std::fopen(wmf.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        const std::string command = "wmf2gd -t png -o '" + png + "' '" + wmf + "' >/dev/null 2>&1";
        oracle::TImage ref;
        const bool rendered = std::system(command.c_str()) == 0 && oracle::LoadOurs(png, ref);
        std::remove(wmf.c_str());
        std::remove(png.c_str());
        ASSERT_TRUE(rendered);
        EXPECT_GE(InkOverlap(PlayAt(bytes, ref.Width, ref.Height), ref), 0.9) << ref.Width << " x " << ref.Height;
    }
}

TEST(MetafileConformance, FixturesMatchTheirReferenceRenderings) {
    const char* fixtures[] = {"inkscape_shapes.emf", "inkscape_curves.emf", "uemf_drawing.emf",
                              "inkscape_shapes.wmf", "inkscape_curves.wmf"};
    for (const char* name : fixtures) {
        oracle::TImage ref;
        ASSERT_TRUE(oracle::LoadOurs(MetafileFixture(std::string(name) + ".ref.png"), ref)) << name;
        std::ifstream in(MetafileFixture(name), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const oracle::TImage ours = PlayAt(bytes, ref.Width, ref.Height);
        EXPECT_LE(Mismatch(ours, ref), 0.02) << name;
        // Something was drawn: the drawings cover far more than their white page's edge.
        int inked = 0;
        for (size_t i = 0; i < ours.RGB.size(); i += 3) inked += ours.RGB[i] + ours.RGB[i + 1] + ours.RGB[i + 2] < 600;
        EXPECT_GT(inked, ours.Width * ours.Height / 10) << name;
    }
}
