// Pictures in cell values: the picture-field header (checked against Python's struct), reading a
// value with each graphic class, where a picture goes in a cell and what the cell shows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/exceptions.h"
#include "framework/resources.h"
#include "framework/testing/metafile_writer.h"
#include "framework/testing/tool_run.h"
#include "framework/testing/ui_test.h"
#include "framework/windows_gdi.h"
#include "treelist/picture_value.h"
#include "treelist/tests/picture_bytes.h"

namespace {

// A picture-field header before Data (the words 1 and $100 and the length of what follows).
std::string Headed(const std::string& Data, uint32_t Length) {
    std::string h(8, '\0');
    StoreLE16(reinterpret_cast<uint8_t*>(h.data()), 1);
    StoreLE16(reinterpret_cast<uint8_t*>(h.data()) + 2, 0x100);
    StoreLE32(reinterpret_cast<uint8_t*>(h.data()) + 4, Length);
    return h + Data;
}

TColor Px(TBitmap* B, Integer X, Integer Y) { return GetPixel(B->GetCanvas()->GetHandle(), X, Y) & 0xFFFFFF; }

struct PictureBlob : testing::Test {
    void SetUp() override { uitest::Start(); }
};

}  // namespace

TEST_F(PictureBlob, TheHeaderCountsOnlyWithBothWordsAndTheExactLength) {
    if (testtools::RunTool("python3 -c 'import struct' >/dev/null 2>&1").Status != 0) GTEST_SKIP() << "python3";
    struct Case {
        int Word1, Word2, Length, Payload;
        Integer Offset;
    } cases[] = {
        {1, 0x100, 5, 5, 8},      // headed: read from byte 8
        {1, 0x100, 0, 0, 8},      // a header with nothing after it
        {1, 0x100, 6, 5, 0},      // wrong length: from byte 0
        {1, 0x100, 4, 5, 0},      //
        {0, 0x100, 5, 5, 0},      // wrong first word
        {1, 0x001, 5, 5, 0},      // the second word byte-swapped
        {0x100, 1, 5, 5, 0},      // the words swapped
        {1, 0x100, 70000, 70000, 8},  // a length above 16 bits
    };
    std::string script = "import struct,sys\n";
    for (const Case& c : cases)
        script += "sys.stdout.write((struct.pack('<HHI'," + std::to_string(c.Word1) + "," + std::to_string(c.Word2) +
                  "," + std::to_string(c.Length) + ")+b'x'*" + std::to_string(c.Payload) + ").hex()+'\\n')\n";
    const testtools::TToolRun run = testtools::RunTool("python3 -c \"" + script + "\"");
    ASSERT_EQ(run.Status, 0);
    size_t at = 0;
    for (const Case& c : cases) {
        const size_t end = run.Output.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        std::string blob;
        for (size_t i = at; i + 1 < end; i += 2) blob += char(std::stoi(run.Output.substr(i, 2), nullptr, 16));
        at = end + 1;
        EXPECT_EQ(PictureDataOffset(blob), c.Offset) << c.Word1 << " " << c.Word2 << " " << c.Length;
    }
    EXPECT_EQ(PictureDataOffset(std::string(7, '\x01')), 0);
}

TEST_F(PictureBlob, AValueIsReadByItsClassAfterAnyHeader) {
    const std::string bmp = BitmapBytes(3, 2, clRed);
    TPicture picture;
    LoadPictureFromVariant(&picture, nullptr, Variant(bmp));
    ASSERT_NE(dynamic_cast<TBitmap*>(picture.GetGraphic()), nullptr);
    EXPECT_EQ(picture.GetWidth(), 3);
    const std::string larger = BitmapBytes(5, 4, clBlue);
    LoadPictureFromVariant(&picture, nullptr, Variant(Headed(larger, uint32_t(larger.size()))));
    EXPECT_EQ(picture.GetWidth(), 5);
    // The same bytes with a wrong length are read from byte 0, where no bitmap starts: the
    // bitmap's own error, and the picture keeps what it held.
    EXPECT_THROW(LoadPictureFromVariant(&picture, nullptr, Variant(Headed(bmp, uint32_t(bmp.size()) + 1))),
                 EInvalidGraphic);
    EXPECT_EQ(picture.GetWidth(), 5);

    // Every class the framework registers reads its own bytes, headed or not.
    TIcon icon;
    icon.LoadFromResourceName(HInstance, "MAINICON");
    lumora_test::TWmfWriter wmf(true, TRect(0, 0, 40, 20));
    wmf.Rectangle(0, 0, 40, 20);
    lumora_test::TEmfWriter emf(TRect(0, 0, 30, 10), TRect(0, 0, 794, 265));
    struct Case {
        TGraphicClass Class;
        std::string Data;
        bool Headed;
    } cases[] = {{TIcon::StaticClass(), Bytes(icon.SaveToBytes()), false},
                 {TIcon::StaticClass(), Bytes(icon.SaveToBytes()), true},
                 {TMetafile::StaticClass(), Bytes(wmf.Bytes()), true},
                 {TMetafile::StaticClass(), Bytes(emf.Bytes()), false},
                 {TBitmap::StaticClass(), bmp, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Class->Name) + (c.Headed ? " headed" : ""));
        TPicture p;
        LoadPictureFromVariant(&p, c.Class, Variant(c.Headed ? Headed(c.Data, uint32_t(c.Data.size())) : c.Data));
        ASSERT_NE(p.GetGraphic(), nullptr);
        EXPECT_EQ(p.GetGraphic()->ClassType(), c.Class);
        EXPECT_FALSE(p.GetGraphic()->GetEmpty());
    }
    EXPECT_THROW(LoadPictureFromVariant(&picture, TIcon::StaticClass(), Variant(bmp)), EInvalidGraphic);

    // No picture: Null, numbers, an empty string, fewer than 8 bytes, a header with nothing after.
    for (const Variant& none : {Variant::Null(), Variant(Integer(5)), Variant(std::string()), Variant(bmp.substr(0, 7)),
                                Variant(Headed("", 0))}) {
        LoadPictureFromVariant(&picture, nullptr, Variant(bmp));
        LoadPictureFromVariant(&picture, nullptr, none);
        EXPECT_EQ(picture.GetGraphic(), nullptr) << VarTypeAsText(VarType(none));
    }
}

TEST_F(PictureBlob, APictureStretchesKeepingItsShapeOrIsCentredAtItsSize) {
    struct Case {
        TRect Cell;
        Integer W, H;
        bool Stretch;
        TRect Expected;
    } cases[] = {
        {{0, 0, 60, 60}, 100, 50, true, {0, 0, 60, 30}},       // full width, at the top-left corner
        {{10, 5, 70, 65}, 50, 100, true, {10, 5, 40, 65}},     // full height
        {{0, 0, 70, 20}, 3, 1, true, {0, 0, 60, 20}},          // widths by integer division
        {{0, 0, 60, 60}, 20, 10, false, {20, 25, 40, 35}},     // centred
        {{0, 0, 60, 60}, 100, 10, false, {0, 25, 100, 35}},    // wider than the cell: at the left
        {{0, 0, 60, 60}, 10, 100, false, {25, 0, 35, 100}},
        {{0, 0, 60, 60}, 0, 10, true, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H) + (c.Stretch ? " stretched" : ""));
        EXPECT_EQ(PictureRectIn(c.Cell, c.W, c.H, c.Stretch), c.Expected);
    }
}

TEST_F(PictureBlob, TheCellShowsThePictureOnTheBrushAndTheHighlightWhenSelected) {
    TBitmap target;
    target.SetPixelFormat(pf24bit);
    target.SetSize(80, 80);
    TCanvas* c = target.GetCanvas();
    c->GetBrush()->SetColor(clBlack);
    c->FillRect(TRect{0, 0, 80, 80});
    c->GetBrush()->SetColor(clBlue);
    TPicture picture;
    LoadPictureFromVariant(&picture, nullptr, Variant(BitmapBytes(100, 50, clRed)));
    const TRect cell{10, 10, 70, 70};
    DrawPictureInRect(c, cell, &picture, true, false, false, nullptr);
    EXPECT_EQ(Px(&target, 10, 10), clRed);
    EXPECT_EQ(Px(&target, 69, 39), clRed);
    EXPECT_EQ(Px(&target, 69, 40), clBlue);  // the rest of the cell
    EXPECT_EQ(Px(&target, 5, 5), clBlack);   // outside the cell nothing is drawn

    // An empty picture fills the cell.
    TPicture empty;
    DrawPictureInRect(c, cell, &empty, true, false, false, nullptr);
    EXPECT_EQ(Px(&target, 10, 10), clBlue);
    EXPECT_EQ(Px(&target, 5, 5), clBlack);

    // A transparent icon is drawn over the filled cell: its transparent corner shows the brush.
    TIcon icon;
    icon.LoadFromResourceName(HInstance, "MAINICON");
    picture.SetGraphic(&icon);
    c->GetBrush()->SetColor(clLime);
    DrawPictureInRect(c, cell, &picture, false, false, false, nullptr);
    EXPECT_EQ(Px(&target, 24, 24), clLime);  // the icon's top-left corner (centred 32 x 32)
    EXPECT_EQ(Px(&target, 11, 11), clLime);

    // Selected: every other pixel takes the highlight, drawn through the buffer, which grows.
    TBitmap buffer;
    buffer.SetSize(4, 4);
    c->GetBrush()->SetColor(clBlue);
    DrawPictureInRect(c, cell, &empty, true, false, true, &buffer);
    EXPECT_GE(buffer.GetWidth(), 60);
    const TColor highlight = GetSysColor(COLOR_HIGHLIGHT) & 0xFFFFFF;
    EXPECT_NE(Px(&target, 10, 10) == highlight, Px(&target, 11, 10) == highlight);
    EXPECT_EQ(Px(&target, 10, 10), Px(&target, 11, 11));
    EXPECT_EQ(Px(&target, 5, 5), clBlack);
}
