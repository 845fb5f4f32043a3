// The clipboard: DIBs kept bit for bit, text, brackets and the change notification.

#include <gtest/gtest.h>

#include <cstring>

#include "framework/clipboard.h"
#include "framework/drop_files.h"
#include "framework/graphics.h"
#include "framework/testing/ui_test.h"

namespace {

// A packed DIB: header, colour table, rows bottom-up padded to 4 bytes.
std::vector<uint8_t> MakeDib(int w, int h, int bpp) {
    // Colour table entries are 2 to the power bpp up to 8 bits per pixel and none above: bpp 4
    // gives 16 entries, which is 64 bytes.
    int colors = bpp <= 8 ? 1 << bpp : 0;
    // Each row's bits are rounded up to a multiple of 32 and turned into bytes; for w 13, 13 bits
    // become 4 bytes and 312 bits (24 bpp) become 40 bytes.
    size_t stride = ((size_t(w) * size_t(bpp) + 31) / 32) * 4;
    // The size is a 40-byte header, then 4 bytes per colour entry, then h rows of stride bytes
    // each.
    std::vector<uint8_t> d(40 + size_t(colors) * 4 + stride * size_t(h));
    // The memcpy writes each field in host byte order at its header offset.
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&d[at], &v, 4); };
    // Header size, width and a positive height, which means rows run bottom-up.
    put32(0, 40);
    put32(4, uint32_t(w));
    put32(8, uint32_t(h));
    // The plane count is 1 and the bit count sits at offset 14; compression at 16 stays zero.
    d[12] = 1;
    d[14] = uint8_t(bpp);
    put32(20, uint32_t(stride * size_t(h)));
    for (int i = 0; i < colors; ++i) {
        // Entries are stored blue, green, red, with the fourth byte left zero; each index gets its
        // own mix, so a reordered table would be noticed.
        d[40 + 4 * size_t(i)] = uint8_t(i * 37);
        d[41 + 4 * size_t(i)] = uint8_t(255 - i);
        d[42 + 4 * size_t(i)] = uint8_t(i * 91);
    }
    // Every byte of the rows, padding included, gets its own value.
    for (size_t i = 40 + size_t(colors) * 4; i < d.size(); ++i) d[i] = uint8_t(i * 131 + 7);
    return d;
}

}  // namespace

// The clipboard offers CF_BITMAP for a DIB it was never given, but it must not offer text.
TEST(ClipboardTest, DibsComeBackBitForBit) {
    uitest::Start();
    for (int bpp : {1, 4, 8, 24, 32}) {
        std::vector<uint8_t> dib = MakeDib(13, 7, bpp);
        Clipboard()->SetAsBytes(CF_DIB, dib);
        EXPECT_TRUE(Clipboard()->HasFormat(CF_DIB)) << bpp;
        EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP)) << bpp;
        EXPECT_FALSE(Clipboard()->HasFormat(CF_TEXT)) << bpp;
        EXPECT_EQ(Clipboard()->GetAsBytes(CF_DIB), dib) << bpp;
    }
    // Through global memory blocks as well.
    std::vector<uint8_t> dib = MakeDib(3, 2, 24);
    // The block is unlocked before the clipboard takes it; the handle read back is a separate
    // block that the test frees itself.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, dib.size());
    std::memcpy(GlobalLock(h), dib.data(), dib.size());
    GlobalUnlock(h);
    Clipboard()->SetAsHandle(CF_DIB, h);
    HGLOBAL back = Clipboard()->GetAsHandle(CF_DIB);
    ASSERT_NE(back, nullptr);
    // The size must match exactly: any rounding up of the block would fail here.
    ASSERT_EQ(GlobalSize(back), dib.size());
    EXPECT_EQ(std::memcmp(GlobalLock(back), dib.data(), dib.size()), 0);
    GlobalUnlock(back);
    GlobalFree(back);
}

TEST(ClipboardTest, BracketsReplaceOnceAndNotifyOnClose) {
    uitest::Start();
    int changes = 0;
    TObject key;
    // The listener is keyed by &key, and that same key removes it at the end.
    Clipboard()->AddChangeListener(&key, [&](TObject*) { ++changes; });
    Clipboard()->SetAsText("before");
    // Notifications arrive through the event loop, so they are counted only after processing
    // events.
    uitest::ProcessEvents();
    int afterFirst = changes;
    EXPECT_GE(afterFirst, 1);

    // Registering the same name twice gives the same id, and registered ids start at 0xC000.
    UINT names = RegisterClipboardFormat("FileNameList");
    EXPECT_EQ(RegisterClipboardFormat("FileNameList"), names);
    EXPECT_GE(names, 0xC000u);
    // Inside Open/Close the writes add formats side by side, and the change notification waits for
    // Close.
    Clipboard()->Open();
    Clipboard()->SetAsText("text");
    Clipboard()->SetAsBytes(names, {1, 2, 3});
    EXPECT_EQ(changes, afterFirst);  // nothing until Close
    Clipboard()->Close();
    uitest::ProcessEvents();
    EXPECT_GT(changes, afterFirst);
    EXPECT_EQ(Clipboard()->GetAsText(), "text");
    EXPECT_EQ(Clipboard()->GetAsBytes(names), (std::vector<uint8_t>{1, 2, 3}));

    // Outside a bracket a write replaces everything.
    Clipboard()->SetAsText("alone");
    // The write outside a bracket dropped the registered format.
    EXPECT_FALSE(Clipboard()->HasFormat(names));
    Clipboard()->Clear();
    EXPECT_FALSE(Clipboard()->HasFormat(CF_TEXT));
    Clipboard()->RemoveChangeListener(&key);
}

TEST(ClipboardTest, TextKeepsItsBytesBesideAPicture) {
    uitest::Start();
    // The string mixes multi-byte UTF-8, a tab and doubled CRLF; it must come back byte for byte,
    // with no line-ending change.
    const std::string text = "Gr\xC3\xB6\xC3\x9F" "e\t\xE2\x82\xAC\r\n\r\nend";
    std::vector<uint8_t> dib = MakeDib(2, 2, 24);
    Clipboard()->Open();
    Clipboard()->SetAsText(text);
    Clipboard()->SetAsBytes(CF_DIB, dib);
    Clipboard()->Close();
    EXPECT_TRUE(Clipboard()->HasFormat(CF_TEXT));
    EXPECT_EQ(Clipboard()->GetAsText(), text);
    // The raw CF_TEXT bytes equal the string with no terminating zero added.
    EXPECT_EQ(Clipboard()->GetAsBytes(CF_TEXT), std::vector<uint8_t>(text.begin(), text.end()));
    EXPECT_EQ(Clipboard()->GetAsBytes(CF_DIB), dib);
    // Other programs still see the picture that was put next to the text.
    EXPECT_EQ(uitest::ClipboardImage().Width, 2);
    // Text given as bytes replaces it.
    Clipboard()->SetAsBytes(CF_TEXT, {'a', 'b'});
    EXPECT_EQ(Clipboard()->GetAsText(), "ab");
    EXPECT_FALSE(Clipboard()->HasFormat(CF_DIB));
}

// 24-bit bitmaps must go on as a 24 bpp DIB; byte 14 is the header's bit count.
TEST(ClipboardTest, BitmapsGoOnAsDibsAndComeBack) {
    uitest::Start();
    TBitmap bmp;
    bmp.SetPixelFormat(pf24bit);
    bmp.SetSize(5, 3);
    bmp.GetCanvas()->GetBrush()->SetColor(clBlue);
    bmp.GetCanvas()->FillRect({0, 0, 5, 3});
    // A lone red corner pixel catches a vertical flip, because DIB rows are stored bottom-up.
    bmp.GetCanvas()->SetPixels(4, 2, clRed);
    Clipboard()->Assign(&bmp);
    EXPECT_TRUE(Clipboard()->HasFormat(CF_DIB));
    std::vector<uint8_t> dib = Clipboard()->GetAsBytes(CF_DIB);
    ASSERT_GE(dib.size(), 40u);
    EXPECT_EQ(dib[14], 24);  // bits per pixel

    TBitmap back;
    back.Assign(Clipboard());
    EXPECT_EQ(back.GetWidth(), 5);
    EXPECT_EQ(back.GetHeight(), 3);
    EXPECT_EQ(back.GetCanvas()->GetPixels(0, 0), clBlue);
    EXPECT_EQ(back.GetCanvas()->GetPixels(4, 2), clRed);

    Clipboard()->SetAsText("no picture");
    // With only text on the clipboard, Assign raises instead of leaving the bitmap unchanged.
    EXPECT_THROW(back.Assign(Clipboard()), EInvalidGraphic);
}

TEST(ClipboardTest, OtherProgramsSeeAnOrdinaryImageAndGiveOne) {
    uitest::Start();
    // A 2 x 2 DIB of 1 bit per pixel with a red and blue palette, rows bottom-up.
    std::vector<uint8_t> dib = MakeDib(2, 2, 1);
    const uint8_t palette[8] = {0, 0, 255, 0, 255, 0, 0, 0};  // red, blue (blue, green, red, 0)
    // At 1 bpp and width 2 the stride is 4 bytes and the table is 8 bytes, so rows start at 48
    // (bottom) and 52 (top). The high bit is the leftmost pixel.
    std::memcpy(&dib[40], palette, 8);
    dib[48] = 0x40;  // bottom row: red, blue
    dib[52] = 0x80;  // top row: blue, red
    Clipboard()->SetAsBytes(CF_DIB, dib);
    // Row 0 of the capture is the top row, taken from byte 52.
    uitest::TCapture seen = uitest::ClipboardImage();
    ASSERT_EQ(seen.Width, 2);
    EXPECT_EQ(seen.Pixel(0, 0), clBlue);
    EXPECT_EQ(seen.Pixel(1, 0), clRed);
    EXPECT_EQ(seen.Pixel(0, 1), clRed);
    EXPECT_EQ(seen.Pixel(1, 1), clBlue);

    uitest::TCapture given;
    given.Width = 3;
    given.Height = 1;
    // Pixels are 0xAARRGGBB; full green maps to clLime.
    given.Pixels = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};  // red, green, blue
    uitest::SetClipboardImageFromOtherProgram(given);
    EXPECT_TRUE(Clipboard()->HasFormat(CF_DIB));
    TBitmap bmp;
    bmp.Assign(Clipboard());
    EXPECT_EQ(bmp.GetCanvas()->GetPixels(0, 0), clRed);
    EXPECT_EQ(bmp.GetCanvas()->GetPixels(1, 0), clLime);
    EXPECT_EQ(bmp.GetCanvas()->GetPixels(2, 0), clBlue);
}

TEST(ClipboardTest, FileListsGoOnAsUriListsAndCopiedFilesAndComeBackAsBlocks) {
    uitest::Start();
    // The paths hold a space, a percent sign, a hash and a non-ASCII letter, to test escaping.
    const std::vector<std::string> files = {"/tmp/a b.jpg", "/tmp/100%#.png", "/tmp/ü.txt"};
    Clipboard()->SetAsBytes(CF_HDROP, WriteDropFiles(files));
    ASSERT_TRUE(Clipboard()->HasFormat(CF_HDROP));
    // Each URI is percent-encoded byte by byte and ends with CRLF.
    std::vector<uint8_t> list = Clipboard()->GetAsBytes(RegisterClipboardFormat("text/uri-list"));
    EXPECT_EQ(std::string(list.begin(), list.end()),
              "file:///tmp/a%20b.jpg\r\nfile:///tmp/100%25%23.png\r\nfile:///tmp/%C3%BC.txt\r\n");
    std::vector<uint8_t> copied = Clipboard()->GetAsBytes(RegisterClipboardFormat("x-special/gnome-copied-files"));
    // The 27 characters are the 5 of "copy\n", the 21 of the first URI and its newline.
    EXPECT_EQ(std::string(copied.begin(), copied.end()).substr(0, 27), "copy\nfile:///tmp/a%20b.jpg\n");
    std::vector<uint8_t> block = Clipboard()->GetAsBytes(CF_HDROP);
    std::vector<std::string> back;
    ASSERT_TRUE(ReadDropFiles(block.data(), block.size(), back));
    EXPECT_EQ(back, files);

    // A damaged block puts no file list there.
    std::vector<uint8_t> damaged = WriteDropFiles(files);
    // Cutting one byte off must make the block unreadable; the clipboard then keeps no file list
    // and returns empty bytes.
    damaged.pop_back();
    Clipboard()->SetAsBytes(CF_HDROP, damaged);
    EXPECT_FALSE(Clipboard()->HasFormat(CF_HDROP));
    EXPECT_TRUE(Clipboard()->GetAsBytes(CF_HDROP).empty());
}
