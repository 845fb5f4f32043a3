#include "imaging/formats/ico_codec.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/dib_reader.h"
#include "imaging/bitmap_rows.h"
#include "imaging/formats/bmp_codec.h"
#include "imaging/formats/codec_support.h"
#include "imaging/formats/codec_table.h"
#include "imaging/img_utils.h"

namespace {

constexpr TImgRGB kWhite{255, 255, 255};
constexpr Byte kPNGSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

bool IsIconDirectory(TStream* Stream, Word Type) {
    const Int64 start = Stream->GetPosition();
    bool ok = false;
    try {
        Byte d[6] = {};
        if (Stream->GetSize() - start > 22 && Stream->Read(d, 6) == 6 && LoadLE16(d) == 0 &&
            LoadLE16(d + 2) == Type && LoadLE16(d + 4) != 0) {
            ok = true;
            for (Integer i = 0, n = LoadLE16(d + 4); ok && i < n; ++i) {
                Byte e[16];
                ok = Stream->Read(e, 16) == 16 && e[3] == 0 && LoadLE32(e + 8) != 0 &&
                     Int64(LoadLE32(e + 12)) >= Stream->GetPosition() - start;
            }
        }
    } catch (...) {
        ok = false;
    }
    Stream->SetPosition(start);
    return ok;
}

inline Cardinal LoadBE32(const Byte* p) {
    return (Cardinal(p[0]) << 24) | (Cardinal(p[1]) << 16) | (Cardinal(p[2]) << 8) | Cardinal(p[3]);
}

void DecodeIconImage(TStream* Stream, TBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                     TProgressRec& Progress, bool Cursor) {
    const Int64 start = Stream->GetPosition();
    Byte directory[6] = {};
    Stream->Read(directory, 6);
    if (!Cursor && directory[0] == 'B' && directory[1] == 'M') {
        // A bitmap under an icon's name.
        Stream->SetPosition(start);
        BMPDecodeStream(Stream, Bitmap, Stream->GetSize() - start, Params, Progress, ParamsOnly);
        return;
    }
    const Integer count = LoadLE16(directory + 4);
    const Integer index = Cursor ? Params.CURImageIndex : Params.ICOImageIndex;
    const char* kind = Cursor ? "cursor" : "icon";
    if (count == 0 && !ParamsOnly) {
        Progress.Fail(std::string("This ") + kind + " file holds no pictures.");
        return;
    }
    Params.FilePictures = count;
    if (index < 0 || index >= count) return;
    Byte entry[16] = {};
    for (Integer i = 0; i <= index; ++i) Stream->Read(entry, 16);
    if (Cursor) {
        Params.CURXHotSpot = LoadLE16(entry + 4);
        Params.CURYHotSpot = LoadLE16(entry + 6);
    }
    Stream->SetPosition(start + LoadLE32(entry + 12));
    const Int64 imageStart = Stream->GetPosition();
    // Room for the longest information header (version 5) and its masks.
    Byte header[124] = {};
    const Int64 headerBytes = Stream->Read(header, 40);

    if (std::memcmp(header, kPNGSignature, 8) == 0) {
        // An image stored as PNG goes to the PNG codec once its size is known to be sane.
        if (std::memcmp(header + 12, "IHDR", 4) != 0) {
            Progress.Fail(std::string("This ") + kind + "'s PNG picture is not valid.");
            return;
        }
        if (!ImgCheckCodecSize(Progress, LoadBE32(header + 16), LoadBE32(header + 20))) return;
        Stream->SetPosition(imageStart);
        const TIOPictureFields held = Params;
        ImgCodecs().PNGDecodeStream(Stream, ParamsOnly ? nullptr : Bitmap, Params, Progress, ParamsOnly);
        Params.JoinHeldFeatures(held, count);
        return;
    }
    // The entry's bitmap: an information header (of 40 bytes, or a version 4 or 5 one of 108 or
    // 124) whose height counts the colour rows and the mask's; the colour table follows it.
    const Cardinal headerSize = LoadLE32(header);
    if (headerBytes < 40 || (headerSize > 40 && headerSize <= sizeof header &&
                             Stream->Read(header + 40, headerSize - 40) < Int64(headerSize) - 40)) {
        Progress.Fail(ImgCutShortText);
        return;
    }
    if (headerSize != 40 && headerSize != 108 && headerSize != 124) {
        Progress.Fail(std::string("This ") + kind + "'s picture header is not valid.");
        return;
    }
    TDibHeader info;
    DibReadHeader(header, sizeof header, info);
    Params.DpiX = ImgDpiFromPelsPerMetre(info.PelsPerMeterX, ImgDefaultDpiX());
    Params.DpiY = ImgDpiFromPelsPerMetre(info.PelsPerMeterY, ImgDefaultDpiY());

    const Integer entryColours = entry[2];
    Integer bits = Cursor ? 0 : LoadLE16(entry + 6);
    if (info.BitCount != 0) bits = info.BitCount;
    if (bits == 0 && entryColours != 0) bits = MaskTopBit(Cardinal(entryColours));
    if (bits <= 0) {
        Progress.Fail(std::string("This ") + kind + " does not say how many bits its pixels have.");
        return;
    }
    const Integer colours = entryColours != 0 ? entryColours : bits <= 8 ? 1 << bits : 0;
    if (Cursor) {
        Params.BitsPerSample = bits;
        Params.SamplesPerPixel = 1;
    } else {
        Params.BitsPerSample = bits <= 8 ? bits : 8;
        Params.SamplesPerPixel = bits <= 8 ? 1 : 3;
    }

    const Int64 headerWidth = int32_t(LoadLE32(header + 4));
    const Int64 headerHeight = int32_t(LoadLE32(header + 8));
    Int64 width = entry[0] != 0 ? entry[0] : headerWidth;
    Int64 height = entry[1] != 0 ? entry[1] : headerHeight / 2;
    // Where the entry and the header disagree (an entry that counts the mask rows in its height
    // too), the header's width and halved height rule.
    const bool disagree = (entry[0] != 0 && entry[0] != headerWidth) || (entry[1] != 0 && entry[1] != headerHeight / 2);
    if (!Cursor && disagree && headerWidth != 0 && headerWidth < 2048 && headerHeight < 2048) {
        width = headerWidth;
        height = headerHeight / 2;
    }

    Params.FreePalette();
    const TImgPaletteTable palette(Stream, bits <= 8 ? colours : 0, 4);
    Params.Palette = palette.Colours;
    Params.Width = Integer(std::clamp<Int64>(width, -ImgCodecMaxPixels, ImgCodecMaxPixels));
    Params.Height = Integer(std::clamp<Int64>(height, -ImgCodecMaxPixels, ImgCodecMaxPixels));
    // Every entry's mask can leave pixels transparent; reading them, those it does tell (below).
    Params.FileTransparent = ParamsOnly;
    if (ParamsOnly) return;
    if (!Bitmap) {
        Progress.Abort();
        return;
    }
    if (!ImgCheckCodecSize(Progress, width, height)) return;

    // Other depths and compressed colour rows are refused rather than shown blank.
    const char* kinds = Cursor ? "Cursors" : "Icons";
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        Progress.Fail(std::string(kinds) + " of " + std::to_string(bits) + " bits a pixel are not read.");
        return;
    }
    const bool masked = info.Compression == BI_BITFIELDS && headerSize > 40 && (bits == 16 || bits == 32);
    if (info.Compression != BI_RGB && !masked) {
        Progress.Fail(std::string(kinds) + " with compression " + std::to_string(info.Compression) + " are not read.");
        return;
    }

    const Integer w = Integer(width), h = Integer(height);
    if (!ImgCheckDataFills(Progress, w, h, Int64(ImgBitmapRowLen(w, bits)) * h, ImgBytesLeft(Stream))) return;
    const TImgRGB background = Cursor ? Params.CURBackground : Params.ICOBackground;
    // A 1-bit bitmap of black and white shows a transparent pixel only on a white or black
    // background; on any other, and with any other two colours, the picture is read in colour (its
    // palette's), its transparent pixels the background's.
    const bool blackWhite =
        palette.Colours.size() == 2 && palette.Colours[0] == TImgRGB{} && palette.Colours[1] == kWhite;
    const bool twoColour = bits == 1 && colours == 2 && blackWhite && (background == kWhite || background == TImgRGB{});
    ImgNewBlankBitmap(Bitmap, twoColour ? pf1bit : pf24bit, w, h);

    TDibHeader layout = info;
    layout.BitCount = bits;
    layout.Width = w;
    TDibRowFormat format = palette.RowFormat(layout);
    if (bits == 16 && !masked) {
        // Five bits a channel.
        const uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
        std::copy(masks, masks + 3, format.Masks);
    }
    const Integer rowBytes = Integer(layout.RowBytes());
    const Integer maskBytes = ImgBitmapRowLen(w, 1);
    // The colour rows, then the mask, read at once as far as the data goes; the mask leaves pixels
    // transparent at every depth (at 32 bits only where no pixel has alpha).
    const Int64 need = (Int64(rowBytes) + maskBytes) * h;
    std::vector<Byte> data(size_t(std::min(need, ImgBytesLeft(Stream))));
    const Int64 got = Stream->Read(data.data(), Int64(data.size()));
    auto colourRow = [&](Integer k) -> const Byte* {
        const Int64 at = Int64(k) * rowBytes;
        return at + rowBytes <= got ? data.data() + at : nullptr;
    };
    auto maskRow = [&](Integer k) -> const Byte* {
        const Int64 at = Int64(rowBytes) * h + Int64(k) * maskBytes;
        return at + maskBytes <= got ? data.data() + at : nullptr;
    };
    // 32-bit pixels with an alpha channel are laid over the background by their alpha and the mask
    // is not used; without any alpha the mask decides as for the other depths.
    bool alpha = false;
    if (bits == 32)
        for (Integer k = 0; k < h && !alpha; ++k)
            if (const Byte* src = colourRow(k))
                for (Integer x = 0; x < w && !alpha; ++x) alpha = src[x * 4 + 3] != 0;
    // A mask the file's end cuts off leaves the picture's colours, but not what is transparent.
    bool maskCut = false;
    for (Integer k = 0; k < h; ++k) {
        const Byte* src = colourRow(k);
        if (!src) {
            ImgFailPartRead(Progress, Bitmap, k, ImgCutShortText);
            return;
        }
        const Byte* mask = maskRow(k);
        maskCut = maskCut || (!mask && !alpha);
        void* dest = Bitmap->ScanLine(h - 1 - k);
        if (twoColour) {
            std::memcpy(dest, src, size_t((w + 7) / 8));
            // A transparent pixel shows the background: on white it is white and an inverting
            // pixel black, on any other background the reverse.
            const bool white = background == kWhite;
            if (mask)
                for (Integer x = 0; x < w; ++x)
                    if (GetRowBit(mask, x)) {
                        SetRowBit(dest, x, (GetRowBit(src, x) != 0) != white);
                        Params.FileTransparent = true;
                    }
        } else {
            auto* out = static_cast<TImgRGB*>(dest);
            DibDecodeRowBGR(format, src, w, reinterpret_cast<uint8_t*>(out));
            if (alpha) {
                for (Integer x = 0; x < w; ++x) {
                    if (src[x * 4 + 3] != 255) Params.FileTransparent = true;
                    out[x] = ImgOver(out[x], src[x * 4 + 3], background);
                }
            } else if (mask) {
                for (Integer x = 0; x < w; ++x)
                    if (GetRowBit(mask, x)) {
                        out[x] = background;
                        Params.FileTransparent = true;
                    }
            }
        }
    }
    if (maskCut) ImgFailPartRead(Progress, Bitmap, h, ImgCutShortText);
}

}  // namespace

std::vector<Integer> ICOEntriesByPreference(TStream* Stream) {
    const Int64 start = Stream->GetPosition();
    struct TEntry {
        Integer Index;
        Int64 Pixels;
        Integer Bits;
    };
    std::vector<TEntry> entries;
    try {
        Byte d[6] = {};
        if (Stream->Read(d, 6) == 6 && LoadLE16(d) == 0)
            for (Integer i = 0, n = LoadLE16(d + 4); i < n; ++i) {
                Byte e[16];
                if (Stream->Read(e, 16) != 16) break;
                const Int64 pixels = Int64(e[0] ? e[0] : 256) * (e[1] ? e[1] : 256);
                const Integer bits = LoadLE16(e + 6) ? Integer(LoadLE16(e + 6)) : e[2] ? MaskTopBit(e[2]) : 0;
                entries.push_back({i, pixels, bits});
            }
    } catch (...) {
        entries.clear();
    }
    Stream->SetPosition(start);
    std::stable_sort(entries.begin(), entries.end(), [](const TEntry& A, const TEntry& B) {
        return A.Pixels != B.Pixels ? A.Pixels > B.Pixels : A.Bits > B.Bits;
    });
    std::vector<Integer> order;
    for (const TEntry& e : entries) order.push_back(e.Index);
    return order;
}

Integer ICOLargestEntry(TStream* Stream) {
    const std::vector<Integer> order = ICOEntriesByPreference(Stream);
    return order.empty() ? 0 : order.front();
}

bool IsICOStream(TStream* Stream) { return IsIconDirectory(Stream, 1); }

bool IsCURStream(TStream* Stream) { return IsIconDirectory(Stream, 2); }

void ICODecodeStream(TStream* Stream, TBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                     TProgressRec& Progress) {
    try {
        DecodeIconImage(Stream, Bitmap, Params, ParamsOnly, Progress, false);
    } catch (...) {
        ImgFailOnException(Progress);
    }
}

void CURDecodeStream(TStream* Stream, TBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                     TProgressRec& Progress) {
    try {
        DecodeIconImage(Stream, Bitmap, Params, ParamsOnly, Progress, true);
    } catch (...) {
        ImgFailOnException(Progress);
    }
}
