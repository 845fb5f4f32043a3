// Image lists, pictures and their graphic-class registry, icons, and the named resources with the
// cursor table.

#include <gtest/gtest.h>

#include <cstring>

#include "framework/image_list.h"
#include "framework/drag_image.h"
#include "framework/resources.h"
#include "framework/stream.h"
#include "framework/tests/graphics_fixture.h"

namespace {

using lumora_test::Ink;
using lumora_test::Px;

// Tests derive from GraphicsTest and build their bitmaps with its Bitmap(width, height, colour)
// helper, as Strip does.
class ImageListTest : public lumora_test::GraphicsTest {
protected:
    // A strip of two 3 x 2 images on fuchsia: the first with a red dot at (1, 0), the second
    // with a blue dot at (2, 1).
    TBitmap* Strip() {
        // With the list set to 3 x 2, this 6-wide strip splits into two images, and the blue dot
        // at x = 5 becomes (5 - 3, 1) = (2, 1) in the second image.
        TBitmap* s = Bitmap(6, 2, clFuchsia);
        s->GetCanvas()->SetPixels(1, 0, clRed);
        s->GetCanvas()->SetPixels(5, 1, clBlue);
        return s;
    }
};

TEST_F(ImageListTest, AddMaskedSplitsAStripAndDrawsTransparently) {
    TImageList list(nullptr);
    list.SetWidth(3);
    list.SetHeight(2);
    // AddMasked returns the index of the first image it added, 0 here, and adds one image for each
    // 3-pixel band of the strip, so the count becomes 2.
    EXPECT_EQ(list.AddMasked(Strip(), clFuchsia), 0);
    EXPECT_EQ(list.GetCount(), 2);
    TBitmap* dst = Bitmap(7, 2, clYellow);
    list.Draw(dst->GetCanvas(), 0, 0, 0);
    // The second image drawn at x = 4 puts its dot at (4 + 2, 1) = (6, 1), while the fuchsia
    // pixels of both images leave the yellow beneath them.
    list.Draw(dst->GetCanvas(), 4, 0, 1);
    EXPECT_EQ(Ink(dst, clYellow), "#.#####\n######.\n");
    EXPECT_EQ(Px(dst, 1, 0), clRed);
    EXPECT_EQ(Px(dst, 6, 1), clBlue);
    // No fuchsia is left anywhere, so the mask removed every pixel of the transparent colour.
    EXPECT_EQ(Ink(dst, clFuchsia), ".......\n.......\n");
    // With a background colour the masked pixels take it.
    list.SetBkColor(clAqua);
    list.Draw(dst->GetCanvas(), 0, 0, 0);
    EXPECT_EQ(Px(dst, 0, 0), clAqua);
    // dsTransparent with itImage ignores the background colour set above, so the masked pixel at
    // (4, 1) keeps the yellow already there.
    list.Draw(dst->GetCanvas(), 4, 0, 0, dsTransparent, itImage);
    EXPECT_EQ(Px(dst, 4, 1), clYellow);
}

TEST_F(ImageListTest, ADrawAfterAChangeShowsTheChange) {
    TImageList list(nullptr);
    list.SetWidth(3);
    list.SetHeight(2);
    list.AddMasked(Strip(), clFuchsia);
    TBitmap* dst = Bitmap(3, 2, clYellow);
    // Drawing once before the change means the second draw must show the replacement rather than
    // what image 0 looked like at first.
    list.Draw(dst->GetCanvas(), 0, 0, 0);
    EXPECT_EQ(Px(dst, 1, 0), clRed);
    // A replaced image draws as it now is.
    TBitmap* green = Bitmap(3, 2, clFuchsia);
    green->GetCanvas()->SetPixels(0, 1, clGreen);
    // ReplaceMasked keeps index 0 and masks the new bitmap with fuchsia, so only (0, 1) becomes
    // ink.
    list.ReplaceMasked(0, green, clFuchsia);
    list.Draw(dst->GetCanvas(), 0, 0, 0);
    EXPECT_EQ(Px(dst, 0, 1), clGreen);
    // Unmasked, the transparent colour is drawn too.
    list.SetMasked(false);
    list.Draw(dst->GetCanvas(), 0, 0, 0);
    // With masking off, the whole fuchsia background of the replacement is painted, and only the
    // green pixel at (0, 1) is not fuchsia.
    EXPECT_EQ(Ink(dst, clFuchsia), "###\n.##\n");
}

TEST_F(ImageListTest, AddWithAMaskBitmapAndDrawTheMask) {
    TImageList list(nullptr);
    list.SetWidth(2);
    list.SetHeight(1);
    TBitmap* image = Bitmap(2, 1, clGreen);
    TBitmap mask;
    // In a 1-bit mask a set bit marks a transparent pixel; 0x80 sets the top bit of the first
    // byte, which is pixel 0, and leaves pixel 1 opaque.
    mask.SetPixelFormat(pf1bit);
    mask.SetSize(2, 1);
    static_cast<Byte*>(mask.ScanLine(0))[0] = 0x80;  // pixel 0 transparent
    list.Add(image, &mask);
    TBitmap* dst = Bitmap(2, 1, clYellow);
    list.Draw(dst->GetCanvas(), 0, 0, 0);
    EXPECT_EQ(Px(dst, 0, 0), clYellow);
    EXPECT_EQ(Px(dst, 1, 0), clGreen);
    // itMask draws the mask itself, with transparent pixels white and opaque ones black.
    list.Draw(dst->GetCanvas(), 0, 0, 0, dsNormal, itMask);
    EXPECT_EQ(Px(dst, 0, 0), clWhite);
    EXPECT_EQ(Px(dst, 1, 0), clBlack);
    list.Add(image, nullptr);  // no mask: opaque
    // The second image has no mask, so pixel 0, transparent in image 0, is drawn green here.
    list.Draw(dst->GetCanvas(), 0, 0, 1);
    EXPECT_EQ(Px(dst, 0, 0), clGreen);
}

TEST_F(ImageListTest, SelectedBlendsAndDisabledEmbosses) {
    TImageList list(nullptr);
    list.SetWidth(3);
    list.SetHeight(2);
    list.AddMasked(Strip(), clFuchsia);
    TBitmap* dst = Bitmap(3, 2, clWhite);
    // dsSelected blends only the ink with the highlight colour; the fuchsia pixels stay
    // transparent, so (0, 0) remains white.
    list.Draw(dst->GetCanvas(), 0, 0, 0, dsSelected, itImage);
    // Half red, half the highlight colour (navy).
    EXPECT_EQ(Px(dst, 1, 0), TColor(0x400080));
    EXPECT_EQ(Px(dst, 0, 0), clWhite);
    TBitmap* off = Bitmap(4, 3, clSilver);
    // Passing false draws the image disabled: each ink pixel is drawn gray where it lies and white
    // one pixel right and one down, so the red dot at (1, 0) gives gray there and white at (2, 1);
    // the target is one pixel larger each way so the offset highlight fits.
    list.Draw(off->GetCanvas(), 0, 0, 0, false);
    EXPECT_EQ(Px(off, 1, 0), clGray);   // the ink in shadow
    EXPECT_EQ(Px(off, 2, 1), clWhite);  // and in highlight one pixel down-right
    EXPECT_EQ(Px(off, 0, 0), clSilver);
}

TEST_F(ImageListTest, OverlaysDrawOnTop) {
    TImageList list(nullptr);
    list.SetWidth(3);
    list.SetHeight(2);
    list.AddMasked(Strip(), clFuchsia);
    // Overlay maps image 1 to overlay slot 0 and reports success; index 5 is past the two images,
    // so it returns false.
    EXPECT_TRUE(list.Overlay(1, 0));
    EXPECT_FALSE(list.Overlay(5, 0));
    TBitmap* dst = Bitmap(3, 2, clWhite);
    // Image 0 is drawn and overlay 0 goes over it: the red dot comes from image 0 and the blue dot
    // at (2, 1) from image 1, and neither hides the other because both are masked.
    list.DrawOverlay(dst->GetCanvas(), 0, 0, 0, 0);
    EXPECT_EQ(Px(dst, 1, 0), clRed);
    EXPECT_EQ(Px(dst, 2, 1), clBlue);
}

TEST_F(ImageListTest, EditingTheListAndIndexErrors) {
    TImageList list(nullptr);
    list.SetWidth(3);
    list.SetHeight(2);
    list.AddMasked(Strip(), clFuchsia);
    // Move(0, 1) takes image 0 to index 1, so the red-dot image now draws as image 1.
    list.Move(0, 1);
    TBitmap* dst = Bitmap(3, 2, clWhite);
    list.Draw(dst->GetCanvas(), 0, 0, 1);
    EXPECT_EQ(Px(dst, 1, 0), clRed);
    list.Delete(0);
    EXPECT_EQ(list.GetCount(), 1);
    // Indices out of range, past the end or negative, throw EInvalidOperation.
    EXPECT_THROW(list.Delete(3), EInvalidOperation);
    EXPECT_THROW(list.Replace(-1, dst, nullptr), EInvalidOperation);
    TBitmap* green = Bitmap(3, 2, clGreen);
    // clNone as the mask colour masks nothing, so the whole replacement stays opaque green.
    list.ReplaceMasked(0, green, clNone);
    TBitmap out;
    // GetBitmap copies image 0 into out at the list's 3 x 2 size.
    list.GetBitmap(0, &out);
    EXPECT_EQ(out.GetWidth(), 3);
    EXPECT_EQ(Px(&out, 2, 1), clGreen);
    list.SetWidth(4);  // a new size empties the list
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(ImageListTest, ChangeLinksHearChangesUntilFreed) {
    TImageList list(nullptr);
    int heard = 0, events = 0;
    // OnChange and a registered change link both hear the list's changes, and registration tells
    // the link its sender.
    list.OnChange = [&](TObject*) { ++events; };
    auto* link = new TChangeLink;
    link->OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, &list);
        ++heard;
    };
    list.RegisterChanges(link);
    EXPECT_EQ(link->GetSender(), &list);
    // Between BeginUpdate and EndUpdate the two adds notify nobody; EndUpdate then sends one
    // notice for the batch, to the link and to OnChange alike.
    list.BeginUpdate();
    list.AddMasked(Strip(), clNone);
    list.AddMasked(Strip(), clNone);
    EXPECT_EQ(heard, 0);
    list.EndUpdate();
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(events, 1);
    delete link;  // unregisters itself
    // Clear after the link is gone reaches OnChange only, so events grows to 2 while heard stays
    // 1.
    list.Clear();
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(events, 2);
}

TEST_F(ImageListTest, IconsGoInAndComeOut) {
    TImageList list(nullptr);
    TIcon icon;
    // MAINICON is 32 x 32, as the picture test checks, and it goes into a 16 x 16 list; GetIcon
    // gives it back at the list's size.
    icon.LoadFromResourceName(HInstance, "MAINICON");
    list.SetWidth(16);
    list.SetHeight(16);
    EXPECT_EQ(list.AddIcon(&icon), 0);
    TIcon back;
    list.GetIcon(0, &back);
    EXPECT_EQ(back.GetWidth(), 16);
    TBitmap* dst = Bitmap(16, 16, clRed);
    // Drawing the returned icon over red shows its mask came through the list.
    dst->GetCanvas()->Draw(0, 0, &back);
    EXPECT_EQ(Px(dst, 0, 0), clRed);  // the corners of our icon are transparent
}

TEST_F(ImageListTest, DragImageFollowsTheHotSpot) {
    TImageList list(nullptr);
    list.SetWidth(3);
    list.SetHeight(2);
    list.AddMasked(Strip(), clFuchsia);
    EXPECT_FALSE(list.GetDragging());
    // SetDragImage picks image 1 with its hot spot at (2, 1), and the drag image is placed at the
    // cursor point minus the hot spot.
    EXPECT_TRUE(list.SetDragImage(1, 2, 1));
    EXPECT_TRUE(list.BeginDrag(nullptr, 100, 50));
    EXPECT_TRUE(list.GetDragging());
    EXPECT_TRUE(lumora_gdi::DragImageVisible());
    // 100 - 2 = 98 and 50 - 1 = 49.
    EXPECT_EQ(lumora_gdi::DragImagePosition(), Point(98, 49));
    // DragMove keeps the same offset: (110 - 2, 60 - 1) = (108, 59).
    list.DragMove(110, 60);
    EXPECT_EQ(lumora_gdi::DragImagePosition(), Point(108, 59));
    list.HideDragImage();
    EXPECT_FALSE(lumora_gdi::DragImageVisible());
    list.ShowDragImage();
    EXPECT_TRUE(lumora_gdi::DragImageVisible());
    // A new hot spot moves the image under the same point.
    list.SetDragImage(1, 0, 0);
    // With the hot spot at (0, 0), the image sits at the last point, (110, 60).
    EXPECT_EQ(lumora_gdi::DragImagePosition(), Point(110, 60));
    // Window coordinates go through the window layer's origin.
    TCustomImageList::WindowOrigin = [](void*) { return Point(1000, 2000); };
    int window = 0;
    list.DragLock(&window, 5, 5);
    EXPECT_EQ(lumora_gdi::DragImagePosition(), Point(1005, 2005));
    TCustomImageList::WindowOrigin = nullptr;
    // EndDrag hides the image, and after it DragMove returns false because no drag is under way.
    EXPECT_TRUE(list.EndDrag());
    EXPECT_FALSE(list.GetDragging());
    EXPECT_FALSE(lumora_gdi::DragImageVisible());
    EXPECT_FALSE(list.DragMove(1, 1));
}

class PictureTest : public lumora_test::GraphicsTest {};

TEST_F(PictureTest, RegistryGivesFiltersAndExtensions) {
    // The base class gives every registered format, with an "All" entry that joins their masks
    // first.
    EXPECT_EQ(GraphicFilter(TGraphic::StaticClass()),
              "All (*.bmp;*.ico;*.emf;*.wmf)|*.bmp;*.ico;*.emf;*.wmf|Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico|"
              "Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf");
    EXPECT_EQ(GraphicFilter(TBitmap::StaticClass()), "Bitmaps (*.bmp)|*.bmp");
    EXPECT_EQ(GraphicExtension(TBitmap::StaticClass()), "bmp");
    // A class with several masks gives its first as the extension: TMetafile has *.emf;*.wmf and
    // answers "emf", and TGraphic itself has none.
    EXPECT_EQ(GraphicExtension(TMetafile::StaticClass()), "emf");
    EXPECT_EQ(GraphicExtension(TGraphic::StaticClass()), "");
    EXPECT_EQ(GraphicFileMask(TMetafile::StaticClass()), "*.emf;*.wmf");
    // The lookup takes the extension with its dot and matches it regardless of case.
    EXPECT_EQ(TPicture::FindGraphicClass(".BMP"), TBitmap::StaticClass());
    EXPECT_TRUE(TPicture::SupportsClipboardFormat(2));
    EXPECT_FALSE(TPicture::SupportsClipboardFormat(1));
}

TEST_F(PictureTest, LoadsByExtensionAndKeepsCopies) {
    const std::string name = ::testing::TempDir() + "picture_test.bmp";
    TBitmap* b = Bitmap(4, 3, clOlive);
    // The .bmp name is what makes LoadFromFile pick TBitmap.
    b->SaveToFile(name);
    TPicture pic;
    int changes = 0;
    pic.OnChange = [&](TObject*) { ++changes; };
    pic.LoadFromFile(name);
    ASSERT_NE(pic.GetGraphic(), nullptr);
    EXPECT_EQ(pic.GetGraphic()->ClassType(), TBitmap::StaticClass());
    EXPECT_EQ(pic.GetWidth(), 4);
    // Loading raises OnChange at least once; the exact count is not fixed.
    EXPECT_GE(changes, 1);
    try {
        // An unregistered extension throws EInvalidGraphic, and the picture keeps its 4 x 3
        // bitmap.
        pic.LoadFromFile(::testing::TempDir() + "picture.xyz");
        FAIL();
    } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), "Unknown picture file extension (.xyz)");
    }
    EXPECT_EQ(pic.GetWidth(), 4);  // unchanged
    // Graphic assignment copies; changes of the picture's graphic reach OnChange.
    pic.SetGraphic(b);
    // SetGraphic stores a copy, so the picture's graphic is another object than b.
    EXPECT_NE(pic.GetGraphic(), b);
    const int before = changes;
    // Drawing on the picture's own bitmap canvas is reported through the picture's OnChange.
    pic.GetBitmap()->GetCanvas()->SetPixels(0, 0, clRed);
    EXPECT_GT(changes, before);
    // Asking for an icon replaces the bitmap with an empty icon.
    pic.GetIcon();
    EXPECT_TRUE(pic.GetGraphic()->GetEmpty());
    TPicture other;
    // Assign copies the graphic's class as well, so other holds a TIcon too.
    other.Assign(&pic);
    EXPECT_EQ(other.GetGraphic()->ClassType(), TIcon::StaticClass());
    // Assigning null empties the picture.
    pic.Assign(nullptr);
    EXPECT_EQ(pic.GetGraphic(), nullptr);
}

TEST_F(PictureTest, IconFilesRoundTripWithTransparency) {
    TIcon icon;
    icon.LoadFromResourceName(HInstance, "MAINICON");
    EXPECT_EQ(icon.GetWidth(), 32);
    // An icon's size comes from its image, so setting it throws EInvalidGraphicOperation.
    EXPECT_THROW(icon.SetWidth(16), EInvalidGraphicOperation);
    TMemoryStream s;
    icon.SaveToStream(&s);
    // The stream is rewound before the icon just written is read back.
    s.SetPosition(0);
    TIcon back;
    back.LoadFromStream(&s);
    EXPECT_EQ(back.GetWidth(), 32);
    EXPECT_EQ(back.GetHeight(), 32);
    TBitmap* a = Bitmap(32, 32, clRed);
    TBitmap* b = Bitmap(32, 32, clRed);
    a->GetCanvas()->Draw(0, 0, &icon);
    b->GetCanvas()->Draw(0, 0, &back);
    // Both icons drawn over the same red give identical pixels, so the mask came through the
    // stream; the corner stays red and the centre is covered.
    EXPECT_EQ(Pixels(a), Pixels(b));
    EXPECT_EQ(Px(a, 0, 0), clRed);
    EXPECT_NE(Px(a, 16, 16), clRed);
    // A classic 1-bit icon: AND mask set = transparent.
    std::vector<uint8_t> ico = {0, 0, 1, 0, 1, 0, 8, 8, 2, 0, 1, 0, 1, 0, 0, 0, 0, 0, 22, 0, 0, 0};
    const size_t start = ico.size();
    // After the directory bytes come a 40-byte BITMAPINFOHEADER, two 4-byte palette entries and
    // two 8-row masks of 4 bytes a row (8 * 4 * 2 = 64), the XOR image first and the AND mask
    // after it.
    ico.resize(start + 40 + 8 + 8 * 4 * 2, 0);
    // The height of 16 is twice the 8-pixel image because the XOR and AND masks are stacked; 1 bit
    // per pixel and 2 colours used.
    const BITMAPINFOHEADER h{40, 8, 16, 1, 1, BI_RGB, 0, 0, 0, 2, 0};
    std::memcpy(ico.data() + start, &h, sizeof h);
    uint8_t* pal = ico.data() + start + 40;
    pal[4] = pal[5] = pal[6] = 0xFF;  // entry 1 white
    uint8_t* xr = pal + 8;
    uint8_t* am = xr + 32;
    for (int y = 0; y < 8; ++y) {
        // Each row is padded to 4 bytes, and only its first byte holds the 8 pixels, most
        // significant bit first, so 0xF0 sets pixels 0 to 3.
        xr[y * 4] = 0xF0;  // left half white
        am[y * 4] = 0x0F;  // right half transparent
    }
    // The byte count of everything after the directory is written into the directory bytes at
    // offset 14 once the buffer is complete.
    const uint32_t size = uint32_t(ico.size() - start);
    std::memcpy(ico.data() + 14, &size, 4);
    TIcon classic;
    classic.LoadFromBytes(ico.data(), ico.size());
    TBitmap* c = Bitmap(8, 8, clRed);
    c->GetCanvas()->Draw(0, 0, &classic);
    // Only the first row is compared: the left four pixels are white and the right four keep the
    // red background.
    EXPECT_EQ(Ink(c, clWhite).substr(0, 9), "####....\n");
    // (6, 3) lies in the masked right half.
    EXPECT_EQ(Px(c, 6, 3), clRed);
    std::vector<uint8_t> broken = ico;
    // With one directory byte changed, the data no longer loads and LoadFromBytes throws
    // EInvalidGraphic.
    broken[2] = 9;
    EXPECT_THROW(classic.LoadFromBytes(broken.data(), broken.size()), EInvalidGraphic);
}

TEST_F(PictureTest, MetafileSizesComeFromTheHeader) {
    // A placeable metafile 1440 units per inch, 2 inches by 1 inch.
    std::vector<uint8_t> wmf(22 + 18, 0);
    const uint32_t magic = 0x9AC6CDD7;
    std::memcpy(wmf.data(), &magic, 4);
    const int16_t box[4] = {0, 0, 2880, 1440};
    std::memcpy(wmf.data() + 6, box, 8);
    const uint16_t inch = 1440;
    std::memcpy(wmf.data() + 14, &inch, 2);
    TMetafile m;
    m.LoadFromBytes(wmf.data(), wmf.size());
    // The size is the box in inches at 96 pixels per inch: 2880 / 1440 * 96 = 192 and 1440 / 1440
    // * 96 = 96.
    EXPECT_EQ(m.GetWidth(), 192);
    EXPECT_EQ(m.GetHeight(), 96);
    // A placeable header gives a plain metafile, not an enhanced one.
    EXPECT_FALSE(m.GetEnhanced());
    const uint8_t junk[30] = {1, 2, 3};
    // Thirty bytes without a recognised header throw EInvalidGraphic.
    EXPECT_THROW(m.LoadFromBytes(junk, sizeof junk), EInvalidGraphic);
}

class ResourceTest : public lumora_test::GraphicsTest {};

TEST_F(ResourceTest, NamedBitmapsHaveTheirSizes) {
    struct Case {
        const char* name;
        int w, h;
    };
    // A name given in lowercase, gxgrid_insert, is found as well.
    const Case cases[] = {
        {"GXGRID_ARROW", 5, 9},       {"GXGRID_MULTIARROW", 5, 9}, {"GXGRID_VERSCROLLBITMAP", 28, 28},
        {"GXTOOL_SAVE", 16, 16},      {"GXINPLACE_OLE_NULL", 16, 16}, {"IDB_PLAY", 16, 16},
        {"gxgrid_insert", 5, 9},
    };
    for (const Case& c : cases) {
        TBitmap b;
        b.LoadFromResourceName(HInstance, c.name);
        // The streamed name tells which case failed.
        EXPECT_EQ(b.GetWidth(), c.w) << c.name;
        EXPECT_EQ(b.GetHeight(), c.h) << c.name;
    }
    TBitmap arrow;
    arrow.LoadFromResourceName(HInstance, "GXGRID_ARROW");
    EXPECT_EQ(Px(&arrow, 0, 0), clWhite);  // white is the mask colour of the indicator images
    EXPECT_EQ(Px(&arrow, 0, 4), clBlack);
    TBitmap none;
    // A name with no resource throws EResNotFound.
    EXPECT_THROW(none.LoadFromResourceName(HInstance, "NO_SUCH_BITMAP"), EResNotFound);
    // The system check-box bitmap is a grid four boxes across and three down, each 13 x 13, as the
    // divisions check.
    HBITMAP boxes = LoadBitmap(nullptr, MAKEINTRESOURCE(OBM_CHECKBOXES));
    BITMAP info;
    // GetObject fills in the bitmap's size, and the handle is deleted after.
    GetObject(boxes, sizeof info, &info);
    EXPECT_EQ(info.bmWidth / 4, 13);
    EXPECT_EQ(info.bmHeight / 3, 13);
    DeleteObject(boxes);
}

TEST_F(ResourceTest, StringsByNumber) {
    EXPECT_EQ(LoadStr(38903), "Today");
    EXPECT_EQ(LoadStr(38919), "&Save To...");
    EXPECT_EQ(LoadStr(38927), "Invalid Date");
    // Ids with no string give an empty string instead of throwing.
    EXPECT_EQ(LoadStr(38811), "");
    EXPECT_EQ(LoadStr(1), "");
    char buf[4];
    // LoadString copies at most the buffer size minus one characters and ends them with a
    // terminator, so a 4-byte buffer returns 3 and holds "Err".
    EXPECT_EQ(LoadString(HInstance, 38951, buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "Err");
}

TEST_F(ResourceTest, CursorTableHoldsStandardAndRegisteredCursors) {
    const char* names[] = {"ZOOMMENO", "ZOOMPIU", "CROCE", "GOMMA", "MANO", "PENNA", "CROCE1", "CROCE2",
                           "MOVE2", "MOVEY", "MOVE1", "MOVEX", "MOVE"};
    // The 13 names are registered under ids 1778 to 1790, one after another in the order listed.
    for (int i = 0; i < 13; ++i) {
        HCURSOR c = LoadCursor(HInstance, names[i]);
        ASSERT_NE(c, nullptr) << names[i];
        EXPECT_EQ(GetIconSize(c), (TSize{32, 32}));
        SetCursorTableEntry(TCursor(1778 + i), c);
    }
    // 1785 is 1778 + 7, the id given to names[7], "CROCE2".
    EXPECT_TRUE(CursorTableHas(1785));
    ICONINFO info;
    // GetIconInfo makes mask and colour bitmaps that the caller deletes, as done below; fIcon
    // false marks a cursor, whose hot spot x is 15.
    ASSERT_TRUE(GetIconInfo(GetCursorTableEntry(1785), &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 15u);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    // Registering an id again replaces its cursor.
    SetCursorTableEntry(-1124, LoadCursor(HInstance, "GXTLDELETECURSOR"));
    HCURSOR first = GetCursorTableEntry(-1124);
    // The second registration stores the new handle in place of the first.
    SetCursorTableEntry(-1124, LoadCursor(HInstance, "GXTLDELETECURSOR"));
    EXPECT_NE(GetCursorTableEntry(-1124), first);
    // Unknown ids give the default cursor; standard ids have their own.
    EXPECT_EQ(GetCursorTableEntry(4242), GetCursorTableEntry(crDefault));
    EXPECT_NE(GetCursorTableEntry(crHourGlass), GetCursorTableEntry(crDefault));
    // A null cursor removes a registered id but not one of the standard ids.
    SetCursorTableEntry(-1124, nullptr);
    EXPECT_FALSE(CursorTableHas(-1124));
    SetCursorTableEntry(crHourGlass, nullptr);  // standard entries stay
    EXPECT_TRUE(CursorTableHas(crHourGlass));
    EXPECT_EQ(LoadCursor(HInstance, "NO_SUCH_CURSOR"), nullptr);
    // A null instance loads a system cursor.
    EXPECT_NE(LoadCursor(nullptr, IDC_WAIT), nullptr);
}

}  // namespace
