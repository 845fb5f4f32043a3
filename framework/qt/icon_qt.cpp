// TIcon: Windows icon files (classic bitmaps with an AND mask, 32-bit images with alpha, PNG
// entries) and drawing with transparency.

#include <QImage>

#include <algorithm>
#include <cstring>

#include "framework/byte_order.h"
#include "framework/dib_reader.h"
#include "framework/graphics.h"
#include "framework/resources.h"
#include "framework/stream.h"
#include "framework/qt/gdi_backend.h"

using namespace lumora_gdi;

namespace {

// Every decoding failure in this file ends here, as EInvalidGraphic.
[[noreturn]] void InvalidIcon() {
    throw EInvalidGraphic("Icon image is not valid");
}


// One image of an icon file: a PNG stream or a bitmap whose header counts both masks' rows.
HICON__* DecodeImage(const uint8_t* p, size_t n) {
    // The handle is allocated before any check, so each failing path below deletes it before
    // throwing.
    auto* ic = new HICON__;
    // At least 8 bytes are required before the signature is compared. An entry that begins like a
    // PNG stream is decoded whole by Qt and always counts as having alpha.
    if (n >= 8 && std::memcmp(p, "\x89PNG", 4) == 0) {
        QImage img;
        if (!img.loadFromData(p, qsizetype(n), "PNG")) {
            delete ic;
            InvalidIcon();
        }
        ic->image = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ic->hasAlpha = true;
        return ic;
    }
    // A bitmap whose header counts the rows of both masks: the colour rows, then the AND mask.
    TDibHeader hd;
    const bool read = DibReadHeader(p, n, hd) == TDibError::None;
    // The header's height counts the colour rows and the mask rows together, hence the halving: a
    // 32 x 32 entry has Height 64, giving h 32.
    const int w = int(hd.Width), h = int(hd.Height / 2), bpp = hd.BitCount;
    // Accepted bitmaps are uncompressed and bottom-up, with a header of at least 40 bytes, sides
    // of 1 to 1024, any depth but 16, at most 256 palette entries for depths up to 8, and pixels
    // starting inside the buffer.
    if (!read || hd.HeaderSize < 40 || hd.TopDown || hd.RunLength() || w <= 0 || h <= 0 || w > 1024 || h > 1024 ||
        bpp == 16 || (bpp <= 8 && hd.PaletteCount > 256) || hd.PixelsAt() > n) {
        delete ic;
        InvalidIcon();
    }
    const TDibRowFormat f = hd.RowFormat(p + hd.PaletteAt, n - hd.PaletteAt);
    const size_t xorAt = size_t(hd.PixelsAt());
    // Byte widths of one colour row and one 1-bit mask row, both from DibRowBytes.
    const size_t xorRow = size_t(DibRowBytes(w, bpp)), andRow = size_t(DibRowBytes(w, 1));
    const size_t andAt = xorAt + xorRow * size_t(h);
    // The colour rows must fit whole. A short mask is tolerated (haveAnd false): the mask stays
    // all zero and every pixel stays opaque.
    if (andAt > n) {
        delete ic;
        InvalidIcon();
    }
    const bool haveAnd = andAt + andRow * size_t(h) <= n;
    QImage xr(w, h, QImage::Format_ARGB32);
    QImage am(w, h, QImage::Format_Mono);
    am.fill(0);
    bool anyAlpha = false;
    for (int y = 0; y < h; ++y) {
        // Rows are stored bottom-up, so output row y reads stored row h - 1 - y.
        const uint8_t* row = p + xorAt + xorRow * size_t(h - 1 - y);
        auto* o = reinterpret_cast<uint32_t*>(xr.scanLine(y));
        DibDecodeRow(f, row, w, o);
        for (int x = 0; x < w; ++x) {
            // Only 32-bit rows carry alpha, in the fourth byte of each pixel. Other depths get
            // 0xFF.
            const uint32_t alpha = bpp == 32 ? row[x * 4 + 3] : 0xFF;
            if (bpp == 32 && alpha) anyAlpha = true;
            o[x] |= alpha << 24;
        }
        if (haveAnd) {
            const uint8_t* arow = p + andAt + andRow * size_t(h - 1 - y);
            // Mask bits run most significant first: pixel x is bit 7 - (x & 7) of byte x >> 3, so
            // x 10 is bit 5 of byte 1. A set bit marks the pixel as masked.
            for (int x = 0; x < w; ++x)
                if ((arow[x >> 3] >> (7 - (x & 7))) & 1) am.setPixel(x, y, 1);
        }
    }
    // A 32-bit image with any non-zero alpha uses its alpha alone and ignores the mask. One whose
    // alpha is all zero falls through to the mask path.
    if (bpp == 32 && anyAlpha) {
        ic->image = xr.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ic->hasAlpha = true;
        return ic;
    }
    // The mask path keeps the mask and an opaque colour image beside a flattened ARGB picture.
    QImage xorRgb(w, h, QImage::Format_RGB32);
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        const auto* s = reinterpret_cast<const uint32_t*>(xr.constScanLine(y));
        auto* c = reinterpret_cast<uint32_t*>(xorRgb.scanLine(y));
        auto* o = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            c[x] = 0xFF000000u | s[x];
            const bool transparent = am.pixelIndex(x, y) != 0;
            // A masked pixel becomes transparent in the flattened picture only when its colour is
            // black. A masked pixel with colour stays opaque there.
            o[x] = transparent && (s[x] & 0xFFFFFF) == 0 ? 0u : (0xFF000000u | s[x]);
        }
    }
    ic->andMask = am;
    ic->xorImage = xorRgb;
    ic->image = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return ic;
}

// Whether the six bytes of an icon file's header name icons or cursors, at least one.
bool IconFileHeader(const uint8_t* p) {
    // All three words are little-endian: reserved 0, type 1 or 2, and a non-zero count.
    return LoadLE16(p) == 0 && (LoadLE16(p + 2) == 1 || LoadLE16(p + 2) == 2) && LoadLE16(p + 4) > 0;
}

// The icon file's directory: the entry nearest 32 x 32, the deepest colour among equals.
HICON__* DecodeIconFile(const uint8_t* p, size_t n) {
    if (n < 6 || !IconFileHeader(p)) InvalidIcon();
    const int count = LoadLE16(p + 4);
    // count directory entries of 16 bytes follow the 6-byte header, so 3 entries need 54 bytes.
    if (n < 6 + size_t(count) * 16) InvalidIcon();
    int best = -1, bestScore = 0, bestDepth = -1;
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = p + 6 + size_t(i) * 16;
        // A size byte of 0 stands for 256.
        const int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
        const uint32_t size = LoadLE32(e + 8), off = LoadLE32(e + 12);
        // Entries whose data lies outside the buffer are skipped. Comparing size with n - off
        // avoids computing off + size.
        if (off >= n || size > n - off) continue;
        int depth = LoadLE16(e + 6);
        // An entry with depth 0 takes the bit count from its own image header.
        if (!depth) {
            TDibHeader image;
            DibReadHeader(p + off, size, image);
            depth = image.BitCount;
        }
        // The score is the distance from 32 x 32: 48 x 48 and 16 x 16 both score 32, and the
        // deeper one wins. On a full tie the earlier entry stays.
        const int score = std::abs(w - 32) + std::abs(h - 32);
        if (best < 0 || score < bestScore || (score == bestScore && depth > bestDepth)) {
            best = i;
            bestScore = score;
            bestDepth = depth;
        }
    }
    if (best < 0) InvalidIcon();
    const uint8_t* e = p + 6 + size_t(best) * 16;
    // The chosen entry passed the bounds check in the loop, so exactly its size bytes are handed
    // over.
    return DecodeImage(p + LoadLE32(e + 12), LoadLE32(e + 8));
}

// One 32-bit image with alpha and its AND mask, as an icon file.
std::vector<Byte> EncodeIcon(HICON__* ic) {
    // Always writes a single 32-bit entry. An icon decoded through the mask path is written from
    // its flattened image.
    const QImage img = ic->image.convertToFormat(QImage::Format_ARGB32);
    const int w = img.width(), h = img.height();
    const size_t xorRow = size_t(w) * 4, andRow = size_t(DibRowBytes(w, 1));
    // Image data is the 40-byte header, then unpadded colour rows of 4 bytes per pixel, then the
    // mask rows. A 16 x 16 icon takes 40 + 1024 + 16 * andRow bytes.
    const size_t imgBytes = 40 + xorRow * size_t(h) + andRow * size_t(h);
    std::vector<Byte> v(6 + 16 + imgBytes, 0);
    StoreLE16(v.data() + 2, 1);
    StoreLE16(v.data() + 4, 1);
    // Sides of 256 or more are written as 0.
    v[6] = Byte(w >= 256 ? 0 : w);
    v[7] = Byte(h >= 256 ? 0 : h);
    StoreLE16(v.data() + 10, 1);
    StoreLE16(v.data() + 12, 32);
    StoreLE32(v.data() + 14, uint32_t(imgBytes));
    // The image data starts at 22, right after the 6-byte header and the single 16-byte entry.
    StoreLE32(v.data() + 18, 22);
    const size_t at = 22;
    StoreLE32(v.data() + at, 40);
    StoreLE32(v.data() + at + 4, uint32_t(w));
    // The stored height is doubled to count the mask rows, which DecodeImage halves again.
    StoreLE32(v.data() + at + 8, uint32_t(h * 2));
    StoreLE16(v.data() + at + 12, 1);
    StoreLE16(v.data() + at + 14, 32);
    StoreLE32(v.data() + at + 20, uint32_t(xorRow * size_t(h) + andRow * size_t(h)));
    for (int y = 0; y < h; ++y) {
        const auto* s = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        Byte* xo = v.data() + at + 40 + xorRow * size_t(h - 1 - y);
        Byte* ao = v.data() + at + 40 + xorRow * size_t(h) + andRow * size_t(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            std::memcpy(xo + x * 4, &s[x], 4);
            // Fully transparent pixels get their mask bit set. All other bits stay zero from the
            // vector's initial fill.
            if ((s[x] >> 24) == 0) ao[x >> 3] |= Byte(0x80 >> (x & 7));
        }
    }
    return v;
}

}  // namespace

TIcon::TIcon() = default;

TIcon::~TIcon() {
    Clear();
}

// Destroys the handle and drops the saved file bytes together.
void TIcon::Clear() {
    if (FHandle) DestroyIcon(FHandle);
    FHandle = nullptr;
    FData.clear();
}

void TIcon::Assign(TPersistent* Source) {
    // A null source empties the icon and still reports a change.
    if (!Source) {
        Clear();
        Changed(this);
        return;
    }
    if (auto* src = dynamic_cast<TIcon*>(Source)) {
        if (src == this) return;
        Clear();
        // Copies the handle and the source's file bytes, so the copy saves exactly what the source
        // was loaded from.
        FHandle = src->FHandle ? CopyIcon(src->FHandle) : nullptr;
        FData = src->FData;
        Changed(this);
        return;
    }
    // Sources other than icons go to TGraphic's handling.
    TGraphic::Assign(Source);
}

bool TIcon::GetEmpty() {
    return FHandle == nullptr;
}

Integer TIcon::GetHeight() {
    return GetIconSize(FHandle).cy;
}

Integer TIcon::GetWidth() {
    return GetIconSize(FHandle).cx;
}

void TIcon::SetHeight(Integer) {
    // An icon keeps the size it was decoded with.
    throw EInvalidGraphicOperation("Cannot change the size of an icon");
}

void TIcon::SetWidth(Integer) {
    throw EInvalidGraphicOperation("Cannot change the size of an icon");
}

HICON TIcon::GetHandle() {
    return FHandle;
}

void TIcon::SetHandle(HICON Value) {
    // Setting the current handle again does nothing. Any other handle destroys the old one and
    // drops the file bytes, so a later save re-encodes.
    if (Value == FHandle) return;
    Clear();
    FHandle = Value;
    Changed(this);
}

// Gives up ownership without destroying the handle or calling Changed. The caller must destroy it.
HICON TIcon::ReleaseHandle() {
    HICON h = FHandle;
    FHandle = nullptr;
    FData.clear();
    return h;
}

void TIcon::LoadFromBytes(const void* Data, size_t Size) {
    const auto* p = static_cast<const uint8_t*>(Data);
    if (!p) InvalidIcon();
    // Decoding happens before Clear, so a failed load throws with the old icon intact.
    HICON__* ic = DecodeIconFile(p, Size);
    Clear();
    FHandle = ic;
    // The raw bytes are kept so that SaveToBytes can return them unchanged.
    FData.assign(p, p + Size);
    Changed(this);
}

std::vector<Byte> TIcon::SaveToBytes() {
    // Bytes from the last load come back as they were. Only a handle set by other means is
    // re-encoded.
    if (!FData.empty()) return FData;
    HICON__* ic = IconOf(FHandle);
    if (!ic) return {};
    return EncodeIcon(ic);
}

// Reads only the bytes the icon file spans: the header, the directory, and up to the furthest end
// of any entry. A stream holding more data is left positioned right after the icon.
void TIcon::LoadFromStream(TStream* Stream) {
    Byte head[6];
    Stream->ReadBuffer(head, 6);
    const int count = head[4] | (head[5] << 8);
    // A header LoadFromBytes refuses fails before the rest is taken in (unless its directory runs
    // past the end, which fails the reading first, as it always has).
    if (!IconFileHeader(head) && Int64(count) * 16 <= Stream->GetSize() - Stream->GetPosition()) InvalidIcon();
    std::vector<Byte> data(head, head + 6);
    // The directory is read whole, so a stream too short for it fails inside ReadBuffer.
    data.resize(6 + size_t(count) * 16);
    if (count > 0) Stream->ReadBuffer(data.data() + 6, Int64(count) * 16);
    size_t end = data.size();
    for (int i = 0; i < count; ++i) {
        const Byte* e = data.data() + 6 + size_t(i) * 16;
        // end grows to the furthest offset plus size. For example, entries at 38 of 744 bytes and
        // at 782 of 296 bytes give 1078.
        end = std::max<size_t>(end, size_t(LoadLE32(e + 12)) + LoadLE32(e + 8));
    }
    const size_t have = data.size();
    const Int64 rest = Stream->GetSize() - Stream->GetPosition();
    // Fails before reading when the stream has fewer bytes left than the entries claim.
    if (Int64(end - have) > rest) InvalidIcon();
    data.resize(end);
    if (end > have) Stream->ReadBuffer(data.data() + have, Int64(end - have));
    // The collected bytes then pass through the full validation of LoadFromBytes.
    LoadFromBytes(data.data(), data.size());
}

void TIcon::SaveToStream(TStream* Stream) {
    const std::vector<Byte> v = SaveToBytes();
    // An empty icon writes nothing.
    if (!v.empty()) Stream->WriteBuffer(v.data(), Int64(v.size()));
}

void TIcon::LoadFromResourceName(void*, const std::string& ResName) {
    // The first argument is ignored; the lookup always uses HInstance.
    HICON h = LoadIcon(HInstance, ResName);
    if (!h) throw EResNotFound("Resource " + ResName + " not found");
    SetHandle(h);
}

void TIcon::Draw(TCanvas* ACanvas, const TRect& Rect) {
    if (!FHandle) return;
    // An empty icon draws nothing. Otherwise it is drawn at Rect's width and height.
    DrawIconEx(ACanvas->GetHandle(), Rect.Left, Rect.Top, FHandle, Rect.Width(), Rect.Height(), 0, nullptr, DI_NORMAL);
}
