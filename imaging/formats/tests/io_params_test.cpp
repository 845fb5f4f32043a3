/*
 * Tests the global format registry (lookups by code and by extension), the text
 * DescribeImageParams builds from a TIOParamsVals, and how SetDefaults and TImagoIO::AssignParams
 * reset or copy parameter fields. The registry is process-wide state, so the test that frees it
 * must register the built-in formats again before it ends. The global LZW hook pointers are also
 * shared, and they are set only around the single SetDefaults call that reads them.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/date_time.h"
#include "imaging/formats/format_registry.h"
#include "imaging/formats/imago_io.h"
#include "imaging/formats/io_params.h"
#include "imaging/formats/lzw_hooks.h"
#include "imaging/tests/image_fixture.h"

namespace {

// Empty functions with the hook signatures; only their addresses matter, for comparing what
// SetDefaults copied into the params.
void NoGIFDecoder(TStream*, Integer, Integer, bool, Byte*) {}
Byte* NoTIFFDecoder(const Byte*, Integer, void*&, Integer) { return nullptr; }

}  // namespace

TEST(FormatRegistry, ExtensionsByCode) {
    EXPECT_EQ(GetFormatExtCount(ioTIFF), 2);
    EXPECT_EQ(GetFormatExtCount(ioTGA), 6);
    EXPECT_EQ(GetFormatExtCount(ioUnknown), 0);
    EXPECT_EQ(GetFormatExt(ioTIFF, 0), "TIF");
    EXPECT_EQ(GetFormatExt(ioTIFF, 1), "TIFF");
    // Index 2 is one past TIFF's two extensions, and 99 is not a known code; both give an empty
    // string instead of failing.
    EXPECT_EQ(GetFormatExt(ioTIFF, 2), "");
    EXPECT_EQ(GetFormatExt(ioTGA, 5), "PIX");
    EXPECT_EQ(GetFormatExt(99, 0), "");
    ASSERT_NE(FindFormatByType(ioEMF), nullptr);
    EXPECT_EQ(FindFormatByType(ioEMF)->Name, "Enhanced Windows Metafile");
    EXPECT_EQ(FindFormatByType(99), nullptr);
    // The built-in entries come in code order and carry no codec.
    Integer code = 0;
    // The pre-increment makes the first entry code 1. With the final check of 11, this requires
    // exactly eleven entries numbered 1 to 11 with no gaps.
    for (auto& info : ImgFileFormats()) {
        EXPECT_EQ(info->FileType, ++code);
        EXPECT_FALSE(info->Reader || info->Writer || info->Detector);
    }
    EXPECT_EQ(code, 11);
}

TEST(FormatRegistry, FindByExtension) {
    const struct {
        const char* ext;
        Integer code;  // 0: no entry
    } cases[] = {
        {"Tiff", ioTIFF}, {"tif", ioTIFF}, {".tif", 0},   {"JPE", ioJPEG}, {"rle", ioBMP},
        {"pix", ioTGA},   {"win", 0},      {"emf", ioEMF}, {"", 0},        {"tiff;", 0},
    };
    for (const auto& c : cases) {
        const TImgFileFormatInfo* info = FindFormatByExt(c.ext);
        // A null result maps to 0 so it compares against the table's "no entry" value; the
        // streamed extension labels any failure.
        EXPECT_EQ(info ? info->FileType : 0, c.code) << c.ext;
    }
}

TEST(IOParams, DescribeImageParams) {
    TIOParamsVals p;
    const struct {
        Integer type;
        std::function<void(TIOParamsVals&)> set;
        const char* expected;
    } cases[] = {
        {ioTIFF, [](TIOParamsVals& v) { v.TIFFCompression = ioTIFF_LZW; }, "TIFF Bitmap (TIF) LZW"},
        {ioTIFF, [](TIOParamsVals& v) { v.TIFFCompression = ioTIFF_PACKBITS; },
         "TIFF Bitmap (TIF) PackBits RLE"},
        {ioJPEG, [](TIOParamsVals& v) { v.JPEGColorSpace = ioJPEG_CMYK; }, "JPEG Bitmap (JPG) CMYK"},
        {ioJPEG, [](TIOParamsVals& v) { v.JPEGColorSpace = ioJPEG_RGB; }, "JPEG Bitmap (JPG)"},
        {ioGIF, [](TIOParamsVals& v) { v.GIFInterlaced = true; }, "CompuServe Bitmap (GIF) Interlaced"},
        {ioGIF, [](TIOParamsVals&) {}, "CompuServe Bitmap (GIF)"},
        {ioPCX, [](TIOParamsVals& v) { v.PCXCompression = 0; }, "PaintBrush (PCX) Uncompressed"},
        {ioBMP, [](TIOParamsVals& v) { v.BMPVersion = ioBMP_BMOS2V2; }, "Windows Bitmap (BMP) OS/2 v.2"},
        {ioPNG, [](TIOParamsVals& v) { v.PNGInterlaced = true; },
         "Portable Network Graphics (PNG) Interlaced"},
        {ioTGA, [](TIOParamsVals&) {}, "Targa Bitmap (TGA) Compressed"},
        {ioTGA, [](TIOParamsVals& v) { v.TGACompressed = false; }, "Targa Bitmap (TGA) Uncompressed"},
        {ioWMF, [](TIOParamsVals&) {}, "Windows Metafile (WMF)"},
        {ioUnknown, [](TIOParamsVals&) {}, ""},
    };
    for (const auto& c : cases) {
        // Reset before each case so a field set in one case does not leak into the next. The TGA
        // case with no setter reads "Compressed", so TGACompressed defaults to true.
        p.SetDefaults();
        p.FileType = c.type;
        c.set(p);
        EXPECT_EQ(DescribeImageParams(&p), c.expected);
    }
    // Without a registry entry only the option words are left.
    FreeFormatRegistry();
    p.SetDefaults();
    p.FileType = ioTGA;
    // The leading space shows the name part is empty once the registry is gone. The option word
    // still comes from the params.
    EXPECT_EQ(DescribeImageParams(&p), " Compressed");
    // Restores the shared registry so tests run after this one still find the built-in entries.
    RegisterBuiltinFormats();
}

TEST(IOParams, SetDefaultsWithoutOwner) {
    TIOParamsVals p;
    p.Width = 640;
    p.Height = 480;
    p.DpiX = 300;
    p.DpiY = 150;
    p.CURXHotSpot = 5;
    p.CURYHotSpot = 7;
    p.FileName = "a.png";
    p.FileType = ioPNG;
    p.BitsPerSample = 1;
    p.SamplesPerPixel = 1;
    p.JPEGQuality = 90;
    p.TGAGamma = 1.0;
    p.Palette.assign(16, ImgRGB(1, 2, 3));
    // Set just before SetDefaults and cleared right after, so no other test sees them; the params
    // keep their own copies, checked below.
    DefGIFLZWDecompress = &NoGIFDecoder;
    DefTIFFLZWDecompress = &NoTIFFDecoder;
    p.SetDefaults();
    DefGIFLZWDecompress = nullptr;
    DefTIFFLZWDecompress = nullptr;

    // Without an owner, size and resolution survive SetDefaults. Hot spots, name, type, sample
    // layout, quality, gamma and palette go back to defaults.
    EXPECT_EQ(p.Width, 640);
    EXPECT_EQ(p.Height, 480);
    EXPECT_EQ(p.DpiX, 300);
    EXPECT_EQ(p.DpiY, 150);
    EXPECT_EQ(p.CURXHotSpot, 0);
    EXPECT_EQ(p.CURYHotSpot, 0);
    EXPECT_EQ(p.FileName, "");
    EXPECT_EQ(p.FileType, ioUnknown);
    EXPECT_EQ(p.BitsPerSample, 8);
    EXPECT_EQ(p.SamplesPerPixel, 3);
    EXPECT_EQ(p.JPEGQuality, 50);
    EXPECT_EQ(p.TGAGamma, 2.2);
    EXPECT_EQ(p.GetPaletteCount(), 0);
    EXPECT_EQ(p.GIFLZWDecompress, &NoGIFDecoder);
    EXPECT_EQ(p.TIFFLZWDecompress, &NoTIFFDecoder);
    EXPECT_EQ(p.GIFLZWCompress, nullptr);
    EXPECT_EQ(p.GIFVersion, "GIF89a");
    EXPECT_EQ(p.JPEGScale, 1);
    EXPECT_EQ(p.ICOBackground, ImgRGB(255, 255, 255));
    EXPECT_EQ(p.TGADate, 0);  // none: a save dates the file the day it writes it
}

TEST(IOParams, SetDefaultsTakeTheOwnersTargetSize) {
    // Created without a parent and released with Free, not delete.
    TImagoIO* io = new TImagoIO(nullptr);
    Bmp target = Make24(33, 17, [](Integer, Integer) { return TImgRGB{}; });
    io->SetAttachedBitmap(target.get());
    io->GetParams()->DpiX = 120;
    io->GetParams()->SetDefaults();
    // With an attached 33x17 bitmap, SetDefaults takes the size from that bitmap instead of
    // keeping the old values.
    EXPECT_EQ(io->GetParams()->Width, 33);
    EXPECT_EQ(io->GetParams()->Height, 17);
    EXPECT_EQ(io->GetParams()->DpiX, 120);  // no view: kept
    EXPECT_EQ(io->GetParams()->GetOwner(), io);
    io->Free();
}

TEST(IOParams, AssignCopiesEverythingButTheOwner) {
    TImagoIO* io = new TImagoIO(nullptr);
    TIOParamsVals src;
    src.FileName = "x.tif";
    src.FileType = ioTIFF;
    src.Width = 9;
    src.DpiY = 200;
    src.TIFFDocumentName = "doc";
    src.TGADate = 1234.0;
    src.GIFLZWDecompress = &NoGIFDecoder;
    src.Palette = {ImgRGB(1, 2, 3), ImgRGB(4, 5, 6)};

    TIOParamsVals* dst = io->GetParams();
    // Starts the target with 200 entries so the count of 2 proves the palette is replaced, not
    // merged.
    dst->Palette.assign(200, TImgRGB{});
    io->AssignParams(&src);
    EXPECT_EQ(dst->GetOwner(), io);
    EXPECT_EQ(dst->FileName, "x.tif");
    EXPECT_EQ(dst->FileType, ioTIFF);
    EXPECT_EQ(dst->Width, 9);
    EXPECT_EQ(dst->DpiY, 200);
    EXPECT_EQ(dst->TIFFDocumentName, "doc");
    EXPECT_EQ(dst->TGADate, 1234.0);
    EXPECT_EQ(dst->GIFLZWDecompress, &NoGIFDecoder);
    ASSERT_EQ(dst->GetPaletteCount(), 2);
    // Changing the source after the copy must not reach the destination.
    src.Palette[0] = ImgRGB(9, 9, 9);
    EXPECT_EQ(dst->Palette[0], ImgRGB(1, 2, 3));  // a copy of its own

    // From another component; anything else is ignored.
    TImagoIO* other = new TImagoIO(nullptr);
    other->GetParams()->JPEGQuality = 77;
    // A whole TImagoIO is accepted as the source and its params are copied; a TBitmap changes
    // nothing, so 77 stays.
    io->AssignParams(other);
    EXPECT_EQ(dst->JPEGQuality, 77);
    TBitmap notParams;
    io->AssignParams(&notParams);
    EXPECT_EQ(dst->JPEGQuality, 77);
    other->Free();
    io->Free();
}
