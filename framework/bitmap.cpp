// TBitmap: one block of pixels (top row first, rows padded to 4 bytes, 24-bit blue-green-red or
// 1-bit with set bits white), its canvas, pixel-format conversion and the Windows BMP codec.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "framework/atomic_file.h"
#include "framework/byte_order.h"
#include "framework/dib_reader.h"
#include "framework/graphics.h"
#include "framework/gdi/gdi_objects.h"
#include "framework/resources.h"
#include "framework/stream.h"
#include "framework/sysutils.h"

using lumora_gdi::BitmapOf;
using lumora_gdi::NearestIsWhite;
using lumora_gdi::RgbOf;

// Rounds the row's bit count up to a whole number of Alignment-bit units and returns their size in
// bytes, using 32 when Alignment is zero or negative; the product is taken in 64 bits so wide rows
// cannot overflow it. Example: 10 pixels at 24 bits give 240 bits, (240 + 31) / 32 = 8 units,
// times 4 bytes = 32 bytes, while 10 pixels at 1 bit give 1 unit, so 4 bytes.
Integer BytesPerScanline(Integer PixelsPerScanline, Integer BitsPerPixel, Integer Alignment) {
    if (Alignment <= 0) Alignment = 32;
    const int64_t bits = int64_t(PixelsPerScanline) * BitsPerPixel;
    return Integer(((bits + Alignment - 1) / Alignment) * (Alignment / 8));
}

// The canvas of a bitmap: a memory device context with the bitmap's pixels selected.
class TBitmapCanvas : public TCanvas {
    LUMORA_CLASS(TBitmapCanvas, TCanvas)
public:
    explicit TBitmapCanvas(TBitmap* bitmap) : FBitmap(bitmap) {}
    // The handle is detached from the canvas before it is deleted, so the canvas never keeps a
    // deleted device context.
    ~TBitmapCanvas() override {
        HDC dc = CurrentHandle();
        SetHandle(nullptr);
        if (dc) DeleteDC(dc);
    }
    // Selects the bitmap's pixel block again (after the bitmap took another handle).
    void Rebind() {
        // Only a device context that already exists is updated; one made later picks up the
        // current FImage in CreateHandle.
        if (HDC dc = CurrentHandle()) SelectObject(dc, FBitmap->FImage);
    }

protected:
    void CreateHandle() override {
        // The device context is made only when the canvas first needs one, and the bitmap's
        // current block is selected into it before the canvas takes it.
        HDC dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, FBitmap->FImage);
        SetHandle(dc);
    }

private:
    TBitmap* FBitmap;
};

namespace {

// A pixel block of a bitmap, device-independent unless said otherwise. Raises the framework's
// exceptions for a size that cannot be had.
HBITMAP NewBlock(int w, int h, int bpp, uint32_t fill, bool dib = true) {
    // Starts from an empty 24-bit handle that Allocate then resizes to w by h at bpp, filled with
    // fill. If Allocate throws, the handle is deleted before rethrowing, so a failed size leaks no
    // handle.
    HBITMAP b = CreateBitmap(0, 0, 1, 24, nullptr);
    try {
        BitmapOf(b)->Allocate(w, h, bpp, fill);
    } catch (...) {
        DeleteObject(b);
        throw;
    }
    BitmapOf(b)->dib = dib;
    return b;
}

[[noreturn]] void InvalidBitmap() {
    throw EInvalidGraphic("Bitmap image is not valid");
}


// Run-length data onto a pixel block, the first row stored at the bottom.
class TBlockRuns : public TDibRunSink {
public:
    TBlockRuns(const lumora_gdi::Surface& Surface, const TDibRowFormat& Format) : FSurface(Surface), FFormat(Format) {}
    void Span(int Row, int X, const uint8_t* Indexes, int Count) override {
        // Run-length rows count from the bottom, so with a height of 5, Row 0 lands on y = 4; each
        // index is turned into a colour through the palette.
        const int y = FSurface.height - 1 - Row;
        for (int i = 0; i < Count; ++i) lumora_gdi::WritePixel(FSurface, X + i, y, FFormat.Colour(Indexes[i]));
    }

private:
    const lumora_gdi::Surface& FSurface;
    const TDibRowFormat& FFormat;
};

// Decodes a device-independent bitmap (header at dib, pixels at pix) into a new pixel block.
HBITMAP DecodeDib(const uint8_t* dib, size_t dibSize, const uint8_t* pix, size_t pixSize) {
    TDibBlock d;
    // Any error reading the header or locating the pixels becomes EInvalidGraphic.
    if (DibReadBlock(dib, dibSize, pix, pixSize, d) != TDibError::None) InvalidBitmap();
    const TDibHeader& h = d.Header;
    const TDibRowFormat& f = d.Format;
    const int w = int(h.Width), ht = int(h.Height), bpp = h.BitCount;
    // An empty image still gets a handle: a 0 by 0 block that is 1-bit when the source is 1-bit
    // and 24-bit otherwise.
    if (h.Empty()) return NewBlock(0, 0, bpp == 1 ? 1 : 24, 0xFFFFFF);

    // A 1-bit bitmap stays one when its colours are black and white.
    const bool blackWhite = bpp == 1 && f.PaletteCount >= 2 && f.Colour(0) == 0 && f.Colour(1) == 0xFFFFFF;
    const bool whiteBlack = bpp == 1 && f.PaletteCount >= 2 && f.Colour(0) == 0xFFFFFF && f.Colour(1) == 0;
    // A 1-bit image with any other two colours is expanded to 24-bit so that its colours survive.
    const bool mono = bpp == 1 && (blackWhite || whiteBlack || f.PaletteCount < 2);
    // Pixels run-length data leaves out show the first colour.
    HBITMAP out = NewBlock(w, ht, mono ? 1 : 24, h.RunLength() ? f.Colour(0) : 0);
    HBITMAP__* b = BitmapOf(out);
    const lumora_gdi::Surface s = b->surface();
    try {
        if (h.RunLength()) {
            TBlockRuns runs(s, f);
            // Only data that ends cut off inside a run is refused; any other ending keeps whatever
            // was decoded.
            if (DibDecodeRunLength(d.Pixels, d.PixelBytes, w, ht, h.Compression == BI_RLE4, runs) == TDibRunEnd::CutInside)
                InvalidBitmap();
            return out;
        }
        const size_t rowBytes = h.RowBytes();
        for (int y = 0; y < ht; ++y) {
            // Bottom-up data stores the last row first: with a height of 3 and no TopDown, y = 0
            // reads stored row 2.
            const uint8_t* row = d.Pixels + rowBytes * size_t(h.TopDown ? y : ht - 1 - y);
            uint8_t* dst = s.row(y);
            if (mono) {
                // Copies only the bytes that hold pixels, for example 2 bytes for a width of 10;
                // the white-first palette is inverted because set bits in the block mean white.
                std::memcpy(dst, row, size_t((w + 7) / 8));
                if (whiteBlack)
                    for (int i = 0; i < (w + 7) / 8; ++i) dst[i] = uint8_t(~dst[i]);
            } else {
                // Every other depth is converted through the row format into blue-green-red bytes.
                DibDecodeRowBGR(f, row, w, dst);
            }
        }
    } catch (...) {
        // The new block is deleted on any failure, so a failed decode leaks nothing.
        DeleteObject(out);
        throw;
    }
    return out;
}

}  // namespace

// A bitmap always holds a block, 0 by 0 and 24-bit to start with, so FImage is never null.
TBitmap::TBitmap() : FImage(NewBlock(0, 0, 24, 0xFFFFFF)) {}

TBitmap::~TBitmap() {
    // The canvas goes first because its device context has FImage selected; the mask and then the
    // image follow.
    if (FCanvas) FCanvas->Free();
    if (FMaskHandle) DeleteObject(FMaskHandle);
    DeleteObject(FImage);
}

bool TBitmap::GetEmpty() {
    const HBITMAP__* b = BitmapOf(FImage);
    return b->width == 0 || b->height == 0;
}

Integer TBitmap::GetWidth() {
    return BitmapOf(FImage)->width;
}

Integer TBitmap::GetHeight() {
    return BitmapOf(FImage)->height;
}

void TBitmap::SetWidth(Integer Value) {
    SetSize(Value, GetHeight());
}

void TBitmap::SetHeight(Integer Value) {
    SetSize(GetWidth(), Value);
}

// The canvas brush colour, or white when there is no canvas yet, fills the area a resize adds.
TColor TBitmap::FillColor() {
    return FCanvas ? FCanvas->GetBrush()->GetColor() : clWhite;
}

// Builds a new block of the requested size and format, copies the overlap when asked, then swaps
// the pixels into the existing handle.
void TBitmap::NewImage(Integer W, Integer H, TPixelFormat PF, bool KeepPixels, TColor Fill) {
    HBITMAP__* old = BitmapOf(FImage);
    const int bpp = PF == pf1bit ? 1 : 24;
    // Negative sizes become 0, giving an empty image rather than an error.
    W = std::max(0, W);
    H = std::max(0, H);
    const uint32_t fill = RgbOf(COLORREF(ColorToRGB(Fill)));
    // The new block is device-independent only while the handle type is bmDIB.
    HBITMAP fresh = NewBlock(W, H, bpp, fill, FHandleType == bmDIB);
    HBITMAP__* nb = BitmapOf(fresh);
    if (KeepPixels) {
        // Only the overlap is copied: going from 100 by 50 to 40 by 80 copies 40 by 50, and the
        // rest keeps the fill.
        const int w = std::min(W, old->width), h = std::min(H, old->height);
        const lumora_gdi::Surface src = old->surface(), dst = nb->surface();
        if (w > 0 && h > 0) {
            if (old->bpp == bpp && bpp == 24) {
                // A straight byte copy of w * 3 bytes per row is only possible when both blocks
                // are 24-bit.
                for (int y = 0; y < h; ++y) std::memcpy(dst.row(y), src.row(y), size_t(w) * 3);
            } else {
                // Pixel by pixel: between formats, and for the bits of a partial byte.
                std::vector<uint32_t> row(static_cast<size_t>(w));
                for (int y = 0; y < h; ++y) {
                    lumora_gdi::ReadSpan(src, 0, y, w, row.data());
                    lumora_gdi::WriteSpan(dst, 0, y, w, row.data());
                }
            }
        }
    }
    // The block changes in place, so handles and device contexts that hold it stay valid.
    old->SwapPixels(*nb);
    // After the swap, fresh holds the old pixels, so deleting it frees them.
    DeleteObject(fresh);
    // Notifies listeners and discards the cached mask, which no longer matches the pixels.
    Changed(this);
}

void TBitmap::ExchangePixels(TBitmap* Other) {
    // A null or identical bitmap is ignored. Pixels and handle types are swapped between the two,
    // and each bitmap notifies its own listeners.
    if (!Other || Other == this) return;
    BitmapOf(FImage)->SwapPixels(*BitmapOf(Other->FImage));
    std::swap(FHandleType, Other->FHandleType);
    Changed(this);
    Other->Changed(Other);
}

void TBitmap::SharePixels(TBitmap* Source) {
    if (!Source || Source == this) return;
    // Takes Source's pixels through CopyPixels with its second argument set, along with its handle
    // type; only this bitmap is notified.
    BitmapOf(FImage)->CopyPixels(*BitmapOf(Source->FImage), true);
    FHandleType = Source->FHandleType;
    Changed(this);
}

bool TBitmap::SharesPixelsWith(TBitmap* Other) {
    // False for null or self; otherwise the pixel storage itself reports whether the two bitmaps
    // share it.
    return Other && Other != this && BitmapOf(FImage)->bits.SharedWith(BitmapOf(Other->FImage)->bits);
}

void TBitmap::SetSize(Integer AWidth, Integer AHeight) {
    // An unchanged size fires nothing; otherwise pixels and format are kept and any new area gets
    // FillColor.
    if (AWidth == GetWidth() && AHeight == GetHeight()) return;
    NewImage(AWidth, AHeight, GetPixelFormat(), true, FillColor());
}

void TBitmap::SetTransparent(bool Value) {
    TGraphic::SetTransparent(Value);
}

TPixelFormat TBitmap::GetPixelFormat() {
    return BitmapOf(FImage)->bpp == 1 ? pf1bit : pf24bit;
}

void TBitmap::SetPixelFormat(TPixelFormat Value) {
    // Any value other than pf1bit is stored as pf24bit, and a format that already matches fires
    // nothing.
    const TPixelFormat target = Value == pf1bit ? pf1bit : pf24bit;
    if (target == GetPixelFormat()) return;
    NewImage(GetWidth(), GetHeight(), target, true, FillColor());
}

bool TBitmap::GetMonochrome() {
    return GetPixelFormat() == pf1bit;
}

void TBitmap::SetMonochrome(bool Value) {
    // A monochrome bitmap made this way is device-dependent, as the framework makes it.
    if (Value) SetHandleType(bmDDB);
    SetPixelFormat(Value ? pf1bit : pf24bit);
}

void TBitmap::SetHandleType(TBitmapHandleType Value) {
    // Changes only the handle type and the block's flag; the pixels stay the same and no change is
    // reported.
    FHandleType = Value;
    BitmapOf(FImage)->dib = Value == bmDIB;
}

void* TBitmap::ScanLine(Integer Row) {
    HBITMAP__* b = BitmapOf(FImage);
    // Row 0 is the top row; the row's address is Row * stride bytes into the block.
    if (Row < 0 || Row >= b->height) throw EInvalidGraphicOperation("Scan line index out of range");
    return b->bits.data() + size_t(Row) * size_t(b->stride);
}

const void* TBitmap::ReadScanLine(Integer Row) {
    const HBITMAP__* b = BitmapOf(FImage);
    if (Row < 0 || Row >= b->height) throw EInvalidGraphicOperation("Scan line index out of range");
    return b->bits.ReadOnly() + size_t(Row) * size_t(b->stride);
}

TCanvas* TBitmap::GetCanvas() {
    if (!FCanvas) {
        // The canvas is made on first request, and its OnChange is routed into Changed so drawing
        // also discards the cached mask.
        FCanvas = new TBitmapCanvas(this);
        FCanvas->OnChange = [this](TObject* s) { Changed(s); };
    }
    return FCanvas;
}

HBITMAP TBitmap::GetHandle() {
    return FImage;
}

void TBitmap::SetHandle(HBITMAP Value) {
    // Handles that BitmapOf does not recognise, and the current handle, are ignored. The bitmap
    // then owns Value: the canvas is rebound before the old handle is deleted, so its device
    // context never holds a deleted block.
    if (!BitmapOf(Value) || Value == FImage) return;
    HBITMAP old = FImage;
    FImage = Value;
    FHandleType = BitmapOf(Value)->dib ? bmDIB : bmDDB;
    if (FCanvas) static_cast<TBitmapCanvas*>(FCanvas)->Rebind();
    DeleteObject(old);
    Changed(this);
}

HBITMAP TBitmap::ReleaseHandle() {
    HBITMAP__* b = BitmapOf(FImage);
    // Returns a new handle holding a copy of the pixels with the same depth and
    // device-independence. FImage stays with this bitmap, and the caller owns the copy.
    HBITMAP copy = NewBlock(0, 0, b->bpp, 0, b->dib);
    BitmapOf(copy)->CopyPixels(*b);
    return copy;
}

HBITMAP TBitmap::GetMaskHandle() {
    const TColor key = GetTransparentColor();
    // The cached mask is reused while the transparent colour has not changed; Changed deletes the
    // cache.
    if (FMaskHandle && FMaskColor == key) return FMaskHandle;
    if (FMaskHandle) DeleteObject(FMaskHandle);
    HBITMAP__* b = BitmapOf(FImage);
    // The mask is a 1-bit, device-dependent block of the same size, in which key-coloured pixels
    // become white and all others black.
    FMaskHandle = NewBlock(b->width, b->height, 1, 0, false);
    FMaskColor = key;
    const lumora_gdi::Surface src = b->surface(), dst = BitmapOf(FMaskHandle)->surface();
    // For a 1-bit image the key is reduced with ToMono so that it can match the values ReadSpan
    // gives for that image.
    const uint32_t k =
        b->bpp == 1 ? lumora_gdi::ToMono(RgbOf(COLORREF(ColorToRGB(key)))) : RgbOf(COLORREF(ColorToRGB(key)));
    std::vector<uint32_t> row(size_t(b->width));
    for (int y = 0; y < b->height; ++y) {
        lumora_gdi::ReadSpan(src, 0, y, b->width, row.data());
        for (auto& v : row) v = v == k ? 0xFFFFFF : 0;
        lumora_gdi::WriteSpan(dst, 0, y, b->width, row.data());
    }
    return FMaskHandle;
}

HBITMAP TBitmap::ReleaseMaskHandle() {
    // The caller takes the mask and must delete it; the next GetMaskHandle builds a new one.
    HBITMAP m = GetMaskHandle();
    FMaskHandle = nullptr;
    return m;
}

void TBitmap::Mask(TColor TransparentColor) {
    SetTransparentColor(TransparentColor);
    HBITMAP m = ReleaseMaskHandle();
    // The image's own pixels are replaced by its 1-bit mask, and the bitmap becomes
    // device-dependent.
    BitmapOf(FImage)->SwapPixels(*BitmapOf(m));
    DeleteObject(m);
    FHandleType = bmDDB;
    Changed(this);
}

TColor TBitmap::GetTransparentColor() {
    // An explicit colour wins, then white for monochrome and clDefault for an empty image;
    // otherwise the bottom-left pixel (row height - 1) is used, with 0x02000000 set in its value.
    if (FTransparentColor != clDefault) return FTransparentColor;
    if (GetMonochrome()) return clWhite;
    if (GetEmpty()) return clDefault;
    HBITMAP__* b = BitmapOf(FImage);
    const uint32_t rgb = lumora_gdi::ReadPixel(b->surface(), 0, b->height - 1);
    return TColor(lumora_gdi::ColorRefOf(rgb) | 0x02000000);
}

void TBitmap::SetTransparentColor(TColor Value) {
    if (Value == FTransparentColor) return;
    FTransparentColor = Value;
    // Setting clDefault switches to automatic mode, and any other colour to fixed mode.
    FTransparentMode = Value == clDefault ? tmAuto : tmFixed;
    Changed(this);
}

void TBitmap::SetTransparentMode(TTransparentMode Value) {
    if (Value == FTransparentMode) return;
    // Switching to fixed mode freezes the colour that is derived at that moment.
    if (Value == tmAuto) SetTransparentColor(clDefault);
    else SetTransparentColor(GetTransparentColor());
}

void TBitmap::Changed(TObject* Sender) {
    // Any change drops the cached mask before the base class notifies listeners.
    if (FMaskHandle) {
        DeleteObject(FMaskHandle);
        FMaskHandle = nullptr;
    }
    TGraphic::Changed(Sender);
}

void TBitmap::Assign(TPersistent* Source) {
    // Assigning null empties the image to 0 by 0 and keeps the pixel format.
    if (!Source) {
        NewImage(0, 0, GetPixelFormat(), false, clWhite);
        return;
    }
    if (auto* src = dynamic_cast<TBitmap*>(Source)) {
        if (src == this) return;
        // Copies pixels, handle type and every transparency setting; assigning a bitmap to itself
        // does nothing.
        BitmapOf(FImage)->CopyPixels(*BitmapOf(src->FImage));
        FHandleType = src->FHandleType;
        FTransparentColor = src->FTransparentColor;
        FTransparentMode = src->FTransparentMode;
        FTransparent = src->FTransparent;
        Changed(this);
        return;
    }
    if (auto* pic = dynamic_cast<TPicture*>(Source)) {
        // A picture hands over its graphic, which is then assigned through this same method.
        Assign(pic->GetGraphic());
        return;
    }
    if (auto* g = dynamic_cast<TGraphic*>(Source)) {
        // Any other graphic is drawn onto a new 24-bit block of its size.
        NewImage(g->GetWidth(), g->GetHeight(), pf24bit, false, FillColor());
        GetCanvas()->Draw(0, 0, g);
        return;
    }
    TGraphic::Assign(Source);
}

void TBitmap::Draw(TCanvas* ACanvas, const TRect& Rect) {
    if (GetEmpty()) return;
    HDC dst = ACanvas->GetHandle();
    HDC src = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(src, FImage);
    const int oldMode = GetStretchBltMode(dst);
    // Colour images are stretched with COLORONCOLOR unless halftone is already chosen; the
    // destination's mode is restored afterwards.
    if (!GetMonochrome() && oldMode != HALFTONE) SetStretchBltMode(dst, COLORONCOLOR);
    const int w = GetWidth(), h = GetHeight();
    if (GetTransparent()) {
        const TColor key = GetTransparentColor();
        // Only the low 24 bits of the key go to TransparentBlt.
        TransparentBlt(dst, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), src, 0, 0, w, h,
                       COLORREF(ColorToRGB(key)) & 0xFFFFFF);
    } else {
        StretchBlt(dst, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), src, 0, 0, w, h,
                   DWORD(ACanvas->GetCopyMode()));
    }
    SetStretchBltMode(dst, oldMode);
    SelectObject(src, old);
    DeleteDC(src);
}

void TBitmap::LoadFromBytes(const void* Data, size_t Size) {
    const auto* p = static_cast<const uint8_t*>(Data);
    // Needs at least the 14-byte file header plus a 12-byte smallest info header, starting with
    // "BM"; the pixel offset is at byte 10.
    if (!p || Size < 14 + 12 || p[0] != 'B' || p[1] != 'M') InvalidBitmap();
    const uint32_t off = LoadLE32(p + 10);
    const uint8_t* dib = p + 14;
    const size_t dibSize = Size - 14;
    TDibHeader h;
    DibReadHeader(dib, dibSize, h);
    uint64_t pixelsAt = 0;
    // Fails when the pixel position worked out from the offset and the header does not fit the
    // file.
    if (!DibFilePixelsAt(off, h, Size, pixelsAt)) InvalidBitmap();
    const size_t pixAt = size_t(pixelsAt);
    // A file cut short in the padding of its last row alone keeps all its pixels.
    std::vector<uint8_t> padded;
    const uint64_t rows = uint64_t(h.RowBytes()) * uint64_t(h.Height);
    const uint64_t used = (uint64_t(h.Width) * uint64_t(h.BitCount) + 7) / 8;
    // Example: width 10, 24 bits, height 2, rows of 32 bytes: rows = 64 and used = 30, so 62 or
    // more remaining bytes are accepted and zero-padded to 64.
    if (!h.RunLength() && h.Height > 0 && Size - pixAt < rows && Size - pixAt >= rows - h.RowBytes() + used) {
        padded.assign(p + pixAt, p + Size);
        padded.resize(size_t(rows), 0);
    }
    HBITMAP fresh = padded.empty() ? DecodeDib(dib, dibSize, p + pixAt, Size - pixAt)
                                   : DecodeDib(dib, dibSize, padded.data(), padded.size());
    // The decoded pixels are swapped into the existing handle, so holders of that handle see the
    // new image.
    BitmapOf(FImage)->SwapPixels(*BitmapOf(fresh));
    DeleteObject(fresh);
    FHandleType = bmDIB;
    Changed(this);
}

std::vector<Byte> TBitmap::SaveToBytes() {
    HBITMAP__* b = BitmapOf(FImage);
    const bool mono = b->bpp == 1;
    // A 1-bit image gets a two-entry palette of 4 bytes each; the layout is a 14-byte file header,
    // a 40-byte info header, the palette, then the rows.
    const size_t palBytes = mono ? 8 : 0;
    const size_t rowBytes = size_t(DibRowBytes(b->width, b->bpp));
    const size_t pixBytes = rowBytes * size_t(b->height);
    const size_t off = 14 + 40 + palBytes;
    std::vector<Byte> v(off + pixBytes, 0);
    v[0] = 'B';
    v[1] = 'M';
    StoreLE32(v.data() + 2, uint32_t(v.size()));
    StoreLE32(v.data() + 10, uint32_t(off));
    StoreLE32(v.data() + 14, 40);
    StoreLE32(v.data() + 18, uint32_t(b->width));
    StoreLE32(v.data() + 22, uint32_t(b->height));
    StoreLE16(v.data() + 26, 1);
    StoreLE16(v.data() + 28, uint16_t(b->bpp));
    StoreLE32(v.data() + 30, BI_RGB);
    StoreLE32(v.data() + 34, uint32_t(pixBytes));
    if (mono) {
        // Palette: black, white.
        v[58] = v[59] = v[60] = 0xFF;
    }
    // A positive height means bottom-up rows, so block row y is stored at position height - 1 - y.
    for (int y = 0; y < b->height; ++y)
        std::memcpy(v.data() + off + rowBytes * size_t(b->height - 1 - y),
                    b->bits.ReadOnly() + size_t(y) * size_t(b->stride), rowBytes);
    return v;
}

void TBitmap::LoadFromStream(TStream* Stream) {
    Byte fh[14];
    Stream->ReadBuffer(fh, sizeof fh);
    // Bytes that start no bitmap file are refused before the rest is taken in.
    if (fh[0] != 'B' || fh[1] != 'M') InvalidBitmap();
    // The size field at byte 2 is trusted only when it is above 14 and fits the stream: with 1000
    // declared and 2000 left, 986 bytes are read; with 0 declared, everything left is read.
    const uint32_t size = LoadLE32(fh + 2);
    const Int64 rest = Stream->GetSize() - Stream->GetPosition();
    const Int64 need = (size > 14 && Int64(size) - 14 <= rest) ? Int64(size) - 14 : rest;
    // Every byte is read into the block (ReadBuffer raises short of them): none is cleared first.
    const size_t total = size_t(14 + std::max<Int64>(0, need));
    const std::unique_ptr<Byte[]> data(new Byte[total]);
    std::memcpy(data.get(), fh, 14);
    if (need > 0) Stream->ReadBuffer(data.get() + 14, need);
    LoadFromBytes(data.get(), total);
}

void TBitmap::SaveToStream(TStream* Stream) {
    const std::vector<Byte> v = SaveToBytes();
    Stream->WriteBuffer(v.data(), Int64(v.size()));
}

void TBitmap::LoadFromResourceName(void* Instance, const std::string& ResName) {
    // A missing resource raises EResNotFound.
    if (!LoadBitmapResource(ResName, this)) throw EResNotFound("Resource " + ResName + " not found");
}

void TBitmap::LoadFromResourceID(void* Instance, Integer ResID) {
    // The ID is looked up as a name, for example 101 becomes "#101".
    LoadFromResourceName(Instance, "#" + std::to_string(ResID));
}

void TGraphic::LoadFromFile(const std::string& FileName) {
    // The file stays open to other readers, but writers are refused while it loads.
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream);
}

void TGraphic::SaveToFile(const std::string& FileName) {
    // The file is replaced as a whole: a failed save leaves the old one as it was.
    TMemoryStream stream;
    // The whole image is serialised into memory first, so nothing touches the file until the full
    // content exists.
    SaveToStream(&stream);
    const std::string_view content(static_cast<const char*>(stream.GetMemory()), size_t(stream.GetSize()));
    if (!WriteFileAtomically(FileName, content))
        throw EFCreateError(Format("Cannot create file \"%s\". %s", {FileName, std::strerror(errno)}));
}
