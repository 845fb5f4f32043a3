/*
 * Parses and checks bitmap information headers, builds a row format from the colour table and
 * channel masks, and decodes stored rows and run-length data. DibReadBlock runs DibReadHeader
 * first, then checks the colour table and uncompressed rows against the bytes given and builds the
 * TDibRowFormat through TDibHeader::RowFormat. The row decoders take that format and a row
 * pointer, and the caller must supply at least RowBytes bytes a row. DibDecodeRunLength works on
 * raw data and hands palette indexes to a TDibRunSink.
 */
#include "framework/dib_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "framework/byte_order.h"

namespace {

// A 16-bit channel mask must be one run of set bits inside the pixel.
bool GoodMask16(uint32_t m) {
    // A zero mask, or one with bits above the 16-bit pixel, is refused.
    if (m == 0 || m > 0xFFFF) return false;
    // Shifting out the trailing zeros moves the run to bit 0, so 0x03E0 becomes 0x1F.
    const uint32_t run = m >> std::countr_zero(m);
    // A run of ones plus one is the next power of two and shares no bits with it: 0x1F & 0x20 is
    // 0. A gap fails: 0x05 & 0x06 is 4.
    return (run & (run + 1)) == 0;
}

// One channel of a 16 or 32-bit pixel through its mask, widened to 8 bits.
struct TChannel {
    uint32_t Mask = 0;
    int Shift = 0;
    int Width = 0;
    explicit TChannel(uint32_t m) : Mask(m) {
        if (!m) return;
        Shift = std::countr_zero(m);
        // Width counts only the ones directly above Shift, so 0x7C00 gives Shift 10 and Width 5.
        Width = std::countr_one(m >> Shift);
    }
    // A zero mask yields 0 for its channel. With 0x7C00, the value 0x7FFF gives 31, which widens
    // to 255.
    uint32_t operator()(uint32_t v) const { return Width ? DibWidenChannel((v & Mask) >> Shift, Width) : 0; }
};

// Calls Put(x, 0x00RRGGBB) for the pixels of a row of any depth but 24 bits.
template <class F>
void ForEachPixel(const TDibRowFormat& f, const uint8_t* row, int width, F&& put) {
    switch (f.BitCount) {
    case 1:
        // The first pixel is in the top bit, so x = 9 reads bit 6 of row[1].
        for (int x = 0; x < width; ++x) put(x, f.Colour((row[x >> 3] >> (7 - (x & 7))) & 1));
        break;
    case 2:
        // x = 5 reads bits 3 and 2 of row[1].
        for (int x = 0; x < width; ++x) put(x, f.Colour((row[x >> 2] >> (6 - 2 * (x & 3))) & 3));
        break;
    case 4:
        // Even columns take the high nibble.
        for (int x = 0; x < width; ++x) put(x, f.Colour((x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4)));
        break;
    case 8:
        for (int x = 0; x < width; ++x) put(x, f.Colour(row[x]));
        break;
    case 16:
    case 32: {
        const TChannel r(f.Masks[0]), g(f.Masks[1]), b(f.Masks[2]);
        const bool wide = f.BitCount == 32;
        for (int x = 0; x < width; ++x) {
            // Pixels are little-endian, 4 bytes each at 32 bits and 2 at 16.
            const uint32_t v = wide ? LoadLE32(row + size_t(x) * 4) : LoadLE16(row + size_t(x) * 2);
            put(x, (r(v) << 16) | (g(v) << 8) | b(v));
        }
        break;
    }
    default:
        // Any other depth, 24 included, comes out black, so callers must handle 24 bits before
        // calling.
        for (int x = 0; x < width; ++x) put(x, 0u);
        break;
    }
}

}  // namespace

uint32_t TDibRowFormat::Colour(size_t Index) const {
    // The count may be below 2^bits when the table was clamped, so indexes past it give black
    // instead of reading beyond the table.
    if (Index >= PaletteCount) return 0;
    const uint8_t* e = Palette + Index * PaletteEntry;
    // Entries are stored blue, green, red.
    return (uint32_t(e[2]) << 16) | (uint32_t(e[1]) << 8) | e[0];
}

TDibRowFormat TDibHeader::RowFormat(const uint8_t* Table, size_t Bytes) const {
    TDibRowFormat f;
    f.BitCount = BitCount;
    f.Palette = Table;
    f.PaletteEntry = PaletteEntry;
    // The count is clamped to the stated count, to 256, and to the whole entries inside Bytes. For
    // example, 256 stated with 4-byte entries and Bytes 100 gives 25, and a null table gives 0.
    f.PaletteCount = size_t(std::min<uint64_t>({PaletteCount, 256, Table ? Bytes / PaletteEntry : 0}));
    std::copy(Masks, Masks + 3, f.Masks);
    return f;
}

TDibError DibReadHeader(const void* Block, size_t Size, TDibHeader& H) {
    // Resetting keeps fields that a short header lacks at their defaults.
    H = TDibHeader{};
    const auto* b = static_cast<const uint8_t*>(Block);
    if (!b || Size < 4) return TDibError::Truncated;
    const uint32_t hs = H.HeaderSize = LoadLE32(b);
    // The core header has 16-bit unsigned sides, and the bit count sits at 10.
    if (hs == 12) {
        if (Size < 12) return TDibError::Truncated;
        H.Core = true;
        H.Width = LoadLE16(b + 4);
        H.Height = LoadLE16(b + 6);
        H.BitCount = LoadLE16(b + 10);
        H.PaletteAt = 12;
        H.PaletteEntry = 3;
    } else if (hs >= 16) {
        // The fields of the 40-byte header and the masks of the longer ones; a shorter header
        // leaves the fields it does not hold 0.
        const size_t known = std::min<size_t>(hs, 52);
        // Capping at 52 reads the masks of longer headers from inside them, and only those bytes
        // must be present.
        if (Size < known) return TDibError::Truncated;
        // Fields past the header read 0. A 16-byte header gets width, height and bit count, and
        // compression 0 (BI_RGB).
        auto field = [&](size_t at) { return at + 4 <= known ? LoadLE32(b + at) : 0u; };
        H.Width = int32_t(field(4));
        // Holding the height in 64 bits lets the most negative 32-bit height be negated without
        // overflow.
        const int64_t height = int32_t(field(8));
        H.TopDown = height < 0;
        H.Height = height < 0 ? -height : height;
        H.BitCount = LoadLE16(b + 14);
        H.Compression = field(16);
        H.ImageSize = field(20);
        H.PelsPerMeterX = int32_t(field(24));
        H.PelsPerMeterY = int32_t(field(28));
        H.ColorsUsed = field(32);
        H.PaletteAt = hs;
    } else {
        return TDibError::BadHeader;
    }
    const int bits = H.BitCount;
    // Up to 8 bits, a core header or a ColorsUsed of 0 implies 2^bits entries, so 4 bits gives 16.
    // Deeper pixels have a table only when ColorsUsed says so.
    if (bits <= 8)
        H.PaletteCount = H.Core || !H.ColorsUsed ? uint64_t(1) << bits : H.ColorsUsed;
    else
        H.PaletteCount = H.Core ? 0 : H.ColorsUsed;

    if (H.Compression == BI_BITFIELDS) {
        // Later header versions carry the masks inside; a shorter header is followed by them.
        const size_t at = hs >= 52 ? 40 : hs;
        if (Size < at + 12) return TDibError::Truncated;
        for (int i = 0; i < 3; ++i) H.Masks[i] = LoadLE32(b + at + size_t(i) * 4);
        if (hs < 52) H.PaletteAt += 12;
    }
    // Depth defaults apply when no mask is stored. The exception is 16-bit bit fields, whose
    // all-zero masks are left so that the mask check below refuses them.
    if (!H.Masks[0] && !H.Masks[1] && !H.Masks[2] && (bits != 16 || H.Compression != BI_BITFIELDS)) {
        const bool five = bits == 16;
        H.Masks[0] = five ? 0x7C00 : 0xFF0000;
        H.Masks[1] = five ? 0x03E0 : 0xFF00;
        H.Masks[2] = five ? 0x001F : 0xFF;
    }

    // Both sides are at most 65535 here, so the 64-bit product cannot overflow.
    if (H.Width < 0 || H.Width > DibMaxSide || H.Height > DibMaxSide || H.Width * H.Height > DibMaxPixels)
        return TDibError::BadHeader;
    bool known;
    switch (H.Compression) {
        case BI_RGB:
            known = bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
            break;
        // Run-length data must be bottom-up.
        case BI_RLE8: known = bits == 8 && !H.TopDown; break;
        case BI_RLE4: known = bits == 4 && !H.TopDown; break;
        case BI_BITFIELDS: known = bits == 16 || bits == 32; break;
        default: known = false; break;
    }
    if (!known) return TDibError::Unsupported;
    // Only 16-bit masks are checked.
    if (bits == 16 && !std::all_of(H.Masks, H.Masks + 3, GoodMask16)) return TDibError::BadMasks;
    return TDibError::None;
}

TDibError DibReadBlock(const void* Block, size_t Size, const void* Pixels, size_t PixelsSize, TDibBlock& Out) {
    Out = TDibBlock{};
    const TDibError e = DibReadHeader(Block, Size, Out.Header);
    if (e != TDibError::None) return e;
    const TDibHeader& H = Out.Header;
    const auto* b = static_cast<const uint8_t*>(Block);
    // An indexed table of more than 256 entries is refused outright, not clamped.
    if (H.BitCount <= 8 && H.PaletteCount > 256) return TDibError::BadHeader;
    // Checking PaletteAt first keeps Size - PaletteAt from wrapping.
    if (H.PaletteAt > Size || H.PaletteCount * H.PaletteEntry > Size - H.PaletteAt) return TDibError::Truncated;
    Out.Format = H.RowFormat(b + H.PaletteAt, Size - H.PaletteAt);
    if (Pixels) {
        Out.Pixels = static_cast<const uint8_t*>(Pixels);
        Out.PixelBytes = PixelsSize;
    } else {
        // The previous check keeps PixelsAt within Size.
        const size_t at = size_t(H.PixelsAt());
        Out.Pixels = b + at;
        Out.PixelBytes = Size - at;
    }
    // Run-length data is not measured here. Uncompressed rows need RowBytes × Height bytes, so a
    // 3-pixel 24-bit row needs 12 bytes.
    if (!H.RunLength() && uint64_t(H.RowBytes()) * uint64_t(H.Height) > Out.PixelBytes) return TDibError::Truncated;
    return TDibError::None;
}

bool DibFilePixelsAt(uint32_t dataOffset, const TDibHeader& h, uint64_t fileSize, uint64_t& pixelsAt) {
    // Only a table of indexes whose length the header states is passed over: an implied one of
    // 2^bits entries is often written shorter, and deeper pixels need no table.
    uint64_t table = 0;
    if (h.BitCount <= 8 && h.ColorsUsed != 0 && !h.Core)
        table = std::min<uint64_t>(h.ColorsUsed, uint64_t(1) << h.BitCount) * h.PaletteEntry;
    const uint64_t first = DibFileHeaderSize + h.PaletteAt + table;
    // For example, an 8-bit table with ColorsUsed 2 and a 40-byte header gives first = 14 + 40 + 8
    // = 62. An offset of 54 becomes 62, while 1078 is kept.
    pixelsAt = std::max<uint64_t>(dataOffset, first);
    return pixelsAt <= fileSize;
}

void DibDecodeRow(const TDibRowFormat& f, const uint8_t* row, int width, uint32_t* out) {
    if (f.BitCount == 24) {
        // Stored bytes are blue, green, red.
        for (int x = 0; x < width; ++x, row += 3) out[x] = (uint32_t(row[2]) << 16) | (uint32_t(row[1]) << 8) | row[0];
        return;
    }
    ForEachPixel(f, row, width, [out](int x, uint32_t rgb) { out[x] = rgb; });
}

void DibDecodeRowBGR(const TDibRowFormat& f, const uint8_t* row, int width, uint8_t* out) {
    if (f.BitCount == 24) {
        // The stored order already matches the output, so the bytes are copied unchanged.
        std::memcpy(out, row, size_t(width) * 3);
        return;
    }
    ForEachPixel(f, row, width, [out](int x, uint32_t rgb) {
        uint8_t* p = out + size_t(x) * 3;
        p[0] = uint8_t(rgb);
        p[1] = uint8_t(rgb >> 8);
        p[2] = uint8_t(rgb >> 16);
    });
}

TDibRunEnd DibDecodeRunLength(const uint8_t* p, size_t n, int w, int h, bool four, TDibRunSink& sink) {
    // A code counts at most 255 pixels, so 256 slots suffice.
    uint8_t idx[256];
    int x = 0, y = 0;
    // Hands idx[0..count) on at the current place; the column saturates at the row's end.
    auto emit = [&](int count) {
        // A span is cut at the row's end, and pixels past the width are dropped.
        if (count > 0 && y < h && x < w) sink.Span(y, x, idx, std::min(count, w - x));
        x = std::min(x + count, w);
    };
    auto nibble = [four](const uint8_t* bytes, int k) {
        // Nibble k of bytes, with even k in the high half.
        return four ? uint8_t((k & 1) ? (bytes[k / 2] & 0x0F) : (bytes[k / 2] >> 4)) : bytes[k];
    };
    // The data may end without its end code once the last row is full.
    auto ended = [&] { return y >= h || (y == h - 1 && x >= w) ? TDibRunEnd::Complete : TDibRunEnd::DataEnded; };
    size_t i = 0;
    while (y < h) {
        // Every code needs two bytes.
        if (i + 1 >= n) return ended();
        const uint8_t count = p[i], value = p[i + 1];
        i += 2;
        if (count) {
            const uint8_t pair[2] = {value, value};
            // An RLE4 run alternates the two nibbles of value, so count 5 with 0x12 gives 1, 2, 1,
            // 2, 1.
            for (int k = 0; k < count; ++k) idx[k] = four ? nibble(pair, k & 1) : value;
            emit(count);
        } else if (value == 0) {
            x = 0;
            // NextRow is called only for rows inside the picture.
            if (++y < h && !sink.NextRow(y)) return TDibRunEnd::Stopped;
        } else if (value == 1) {
            return TDibRunEnd::Complete;
        } else if (value == 2) {
            // A delta needs its two offset bytes.
            if (i + 1 >= n) return TDibRunEnd::CutInside;
            x = std::min(x + p[i], w);
            // The row may pass the height, which ends the loop as Complete, and NextRow is not
            // called for rows a delta skips.
            y += p[i + 1];
            i += 2;
        } else {
            // A literal run holds value pixels. Under RLE4 they take half as many bytes, rounded
            // up, so 5 pixels take 3 bytes.
            const size_t bytes = four ? size_t(value + 1) / 2 : value;
            const size_t have = std::min(bytes, n - i);
            // A cut literal still hands on the pixels that are present.
            const int pixels = int(std::min<size_t>(value, four ? have * 2 : have));
            for (int k = 0; k < pixels; ++k) idx[k] = nibble(p + i, k);
            emit(pixels);
            if (have < bytes) return TDibRunEnd::CutInside;
            // Literal runs are padded to an even byte count, so 3 bytes advance i by 4.
            i += bytes + (bytes & 1);
        }
    }
    return TDibRunEnd::Complete;
}
