#include "imaging/formats/bmp_codec.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/dib_reader.h"
#include "framework/math_utils.h"
#include "imaging/bitmap_routines.h"
#include "imaging/formats/codec_support.h"
#include "imaging/formats/codec_table.h"
#include "imaging/formats/give_way_stream.h"
#include "imaging/img_utils.h"
#include "imaging/quantizer.h"
#include "imaging/resample.h"

namespace {

constexpr Cardinal kRGB = 0, kRLE8 = 1, kRLE4 = 2;

Cardinal PelsPerMetreFromDpi(Integer Dpi) { return Cardinal(Round(Dpi / 2.54 * 100.0)); }

// Run-length data onto the bitmap, from the left end of the bottom row; each end of line is a
// progress step.
class TBitmapRuns : public TDibRunSink {
public:
    TBitmapRuns(TBitmap* Bitmap, const TImgPaletteTable& Palette, TProgressRec& Progress)
        : FBitmap(Bitmap), FPalette(Palette), FProgress(Progress) {}
    void Span(int Row, int X, const uint8_t* Indexes, int Count) override {
        auto* row = static_cast<TImgRGB*>(FBitmap->ScanLine(FBitmap->GetHeight() - 1 - Row));
        for (int i = 0; i < Count; ++i) row[X + i] = FPalette.Colour(Indexes[i]);
    }
    bool NextRow(int Row) override {
        FProgress.Done = Row + 1;
        FProgress.Report();
        return !FProgress.IsAborting();
    }

private:
    TBitmap* FBitmap;
    const TImgPaletteTable& FPalette;
    TProgressRec& FProgress;
};

// The alpha channel of 32-bit pixels, and of 16-bit pixels of colour masks, as the alpha mask of a
// header of 56 bytes or more gives it; none (a mask of 0) for other headers and depths, whose
// spare bits are no alpha.
class TAlphaChannel {
public:
    TAlphaChannel(const TDibHeader& Info, const Byte* Header) : FBytes(Info.BitCount / 8) {
        const bool masked16 = Info.BitCount == 16 && Info.Compression == BI_BITFIELDS;
        if ((Info.BitCount != 32 && !masked16) || Info.Core || Info.HeaderSize < 56) return;
        const Cardinal mask = LoadLE32(Header + 52);
        if (mask == 0 || (masked16 && mask > 0xFFFF)) return;
        while (!((mask >> FShift) & 1)) ++FShift;
        FMask = mask >> FShift;
    }
    explicit operator bool() const { return FMask != 0; }
    // Lays the Width pixels of Row, decoded from the stored row Source, over Back by their alpha;
    // true when one of them is not opaque.
    bool Compose(const Byte* Source, Integer Width, TImgRGB* Row, TImgRGB Back) const {
        bool clear = false;
        for (Integer x = 0; x < Width; ++x) {
            const Byte* p = Source + FBytes * x;
            const Cardinal a = ((FBytes == 2 ? LoadLE16(p) : LoadLE32(p)) >> FShift) & FMask;
            clear = clear || a != FMask;
            Row[x] = ImgOver(Row[x], Byte(UInt64(a) * 255 / FMask), Back);
        }
        return clear;
    }

private:
    Integer FBytes;
    Cardinal FMask = 0;
    Integer FShift = 0;
};

// The colour profile of a header of version 5 (124 bytes; Header its first 64): an embedded
// profile's data (Profile; empty where the file does not hold it whole) or a linked profile's
// file name, which counts too; false for none.
bool ReadProfile(TStream* Stream, Int64 HeaderAt, const TDibHeader& Info, const Byte* Header,
                 std::vector<Byte>& Profile) {
    constexpr Cardinal kEmbedded = 0x4D424544, kLinked = 0x4C494E4B;  // "MBED", "LINK"
    Profile.clear();
    if (Info.Core || Info.HeaderSize < 124) return false;
    const Cardinal space = LoadLE32(Header + 56);
    if (space != kEmbedded && space != kLinked) return false;
    Byte where[8] = {};
    Stream->SetPosition(HeaderAt + 112);
    if (Stream->Read(where, 8) != 8) return false;
    const Cardinal at = LoadLE32(where), size = LoadLE32(where + 4);
    if (size == 0) return false;
    if (space == kEmbedded && HeaderAt + Int64(at) + Int64(size) <= Stream->GetSize()) {
        Profile.resize(size);
        Stream->SetPosition(HeaderAt + Int64(at));
        if (Stream->Read(Profile.data(), size) != Int64(size)) Profile.clear();
    }
    return true;
}

// The sentence a file the reader does not read fails with: what of it is not read.
std::string UnreadBMP(const TDibHeader& Info, TDibError Error) {
    switch (Error) {
        case TDibError::BadMasks: return "This BMP file's colour masks are not valid.";
        case TDibError::Unsupported: break;
        default: return "This BMP file's header is not valid.";
    }
    const std::string bits = std::to_string(Info.BitCount) + (Info.BitCount == 1 ? " bit" : " bits");
    switch (Info.Compression) {
        case BI_RGB: return "BMP files of " + bits + " a pixel are not read.";
        case BI_BITFIELDS:
            if (Info.BitCount == 1) return "BMP files with Huffman compression are not read.";
            break;
        case BI_JPEG:
            // OS/2 files use the code for runs of 24-bit pixels.
            if (Info.BitCount == 24) return "BMP files with 24-bit run-length compression are not read.";
            return "This BMP file's JPEG data is not a JPEG picture.";
        case BI_PNG: return "This BMP file's PNG data is not a PNG picture.";
        default: break;
    }
    if (Info.RunLength() && Info.TopDown) return "Top-down BMP files with run-length compression are not read.";
    const char* names[] = {"no compression", "RLE8 compression", "RLE4 compression", "colour masks"};
    const std::string compression =
        Info.Compression < 4 ? names[Info.Compression] : "compression " + std::to_string(Info.Compression);
    return "BMP files with " + compression + " at " + bits + " a pixel are not read.";
}

// A picture stored whole as a JPEG or PNG file after the headers goes to that format's reader,
// which fills the parameters and the bitmap, joined to what the headers held (a colour profile);
// false when the data is no such file.
bool DecodeEmbedded(TStream* Stream, const TDibHeader& Info, TBitmap* Bitmap, TIOParamsVals& Params,
                    TProgressRec& Progress, bool ParamsOnly) {
    const TImgCodecTable& codecs = ImgCodecs();
    const Int64 at = Stream->GetPosition();
    const bool jpeg = Info.Compression == BI_JPEG && codecs.IsJPEGStream(Stream);
    Stream->SetPosition(at);
    const bool png = Info.Compression == BI_PNG && codecs.IsPNGStream(Stream);
    Stream->SetPosition(at);
    const TIOPictureFields held = Params;
    if (jpeg)
        codecs.JPEGDecodeStream(Stream, ParamsOnly ? nullptr : Bitmap, Params, Progress, ParamsOnly);
    else if (png)
        codecs.PNGDecodeStream(Stream, ParamsOnly ? nullptr : Bitmap, Params, Progress, ParamsOnly);
    if (jpeg || png) Params.JoinHeldFeatures(held, 1);
    return jpeg || png;
}

// Whether the 14 bytes at Head begin a bitmap's information header without the file header before
// it, as a packed bitmap saved whole (the clipboard's form): a header length the format defines,
// one plane and a bit count a bitmap has.
bool IsBareInfoHeader(const Byte* Head) {
    const Cardinal size = LoadLE32(Head);
    const bool core = size == 12;
    if (!core && size != 16 && size != 40 && size != 52 && size != 56 && size != 64 && size != 108 && size != 124)
        return false;
    const Word planes = LoadLE16(Head + (core ? 8 : 12));
    const Word bits = core ? LoadLE16(Head + 10) : 0;
    return planes == 1 && (!core || bits == 1 || bits == 4 || bits == 8 || bits == 24);
}

// How far run-length data reaches, in pixels from the first of the bottom row.
class TRunReach : public TDibRunSink {
public:
    explicit TRunReach(Int64 Width) : FWidth(Width) {}
    void Span(int Row, int X, const uint8_t*, int Count) override {
        Reached = std::max(Reached, Row * FWidth + X + Count);
    }
    bool NextRow(int Row) override {
        Reached = std::max(Reached, Row * FWidth);
        return true;
    }
    Int64 Reached = 0;

private:
    Int64 FWidth;
};

void DecodeBMP(TStream* Stream, TBitmap* Bitmap, Int64 Length, TIOParamsVals& Params,
               TProgressRec& Progress, bool ParamsOnly) {
    const Int64 start = Stream->GetPosition();
    Byte fileHeader[14] = {};
    Stream->Read(fileHeader, 14);
    // A packed bitmap without the file header: its rows follow the colour table.
    const bool bare = (fileHeader[0] != 'B' || fileHeader[1] != 'M') && IsBareInfoHeader(fileHeader);
    const Int64 headersAt = bare ? start : start + 14;
    const Cardinal fileSize = bare ? 0 : LoadLE32(fileHeader + 2);
    if (fileSize != 0 && Length <= 0) Length = fileSize;
    if (!bare && (fileHeader[0] != 'B' || fileHeader[1] != 'M')) {
        Progress.Fail("This file is not a BMP file.");
        return;
    }
    const Cardinal dataOffset = bare ? 0 : LoadLE32(fileHeader + 10);
    // The header and the masks after a short one, as far as the data holds them (the rest 0).
    Byte block[64] = {};
    Stream->SetPosition(headersAt);
    Stream->Read(block, sizeof block);
    TDibHeader info;
    const TDibError error = DibReadHeader(block, sizeof block, info);
    Params.FreePalette();
    Params.BMPVersion = info.Core ? ioBMP_BMOS2V1
                        : info.HeaderSize == 64 ? ioBMP_BMOS2V2
                        : info.HeaderSize == 40 ? ioBMP_BM3
                                                : ioBMP_BM;
    Params.DpiX = ImgDpiFromPelsPerMetre(info.PelsPerMeterX, ImgDefaultDpiX());
    Params.DpiY = ImgDpiFromPelsPerMetre(info.PelsPerMeterY, ImgDefaultDpiY());
    Stream->SetPosition(headersAt + Int64(info.PaletteAt));
    const TImgPaletteTable palette(Stream, Int64(info.PaletteCount), Integer(info.PaletteEntry));
    if (info.Compression == kRGB || info.Compression == BI_BITFIELDS)
        Params.BMPCompression = 0;
    else if (info.RunLength())
        Params.BMPCompression = 1;
    Params.Palette = palette.Colours;

    switch (info.BitCount) {
    case 1: Params.BitsPerSample = 1; Params.SamplesPerPixel = 1; break;
    case 2:
        Params.BitsPerSample = 2;
        Params.SamplesPerPixel = 1;
        break;
    case 4: Params.BitsPerSample = 4; Params.SamplesPerPixel = 1; break;
    case 8: Params.BitsPerSample = 8; Params.SamplesPerPixel = 1; break;
    case 16: Params.BitsPerSample = 5; Params.SamplesPerPixel = 3; break;
    case 24:
    case 32: Params.BitsPerSample = 8; Params.SamplesPerPixel = 3; break;
    default: break;
    }
    Params.Width = Integer(std::clamp<Int64>(info.Width, -ImgCodecMaxPixels, ImgCodecMaxPixels));
    Params.Height = Integer(std::min<Int64>(info.Height, ImgCodecMaxPixels));
    // What the alpha leaves transparent a save of the picture does not keep: reading the pixels,
    // those it leaves not opaque tell (below).
    const TAlphaChannel alpha(info, block);
    Params.FileTransparent = bool(alpha) && ParamsOnly;
    Params.FileColourProfile = ReadProfile(Stream, headersAt, info, block, Params.ICCProfile);

    // The rows start at the file header's offset, or after the headers and colour table when it
    // points inside them; one past the end is the end of a file cut short. Without a file header
    // they follow the colour table.
    uint64_t pixelsAt = 0;
    const uint64_t streamBytes = uint64_t(std::max<Int64>(Stream->GetSize() - start, 0));
    const bool pixelsInFile = bare ? (pixelsAt = info.PixelsAt()) <= streamBytes
                                   : DibFilePixelsAt(dataOffset, info, streamBytes, pixelsAt);
    if (!pixelsInFile) {
        Progress.Fail(ImgCutShortText);
        return;
    }
    Stream->SetPosition(start + Int64(pixelsAt));
    if ((info.Compression == BI_JPEG || info.Compression == BI_PNG) &&
        DecodeEmbedded(Stream, info, Bitmap, Params, Progress, ParamsOnly))
        return;
    // The compressed bytes: up to the end of the image, else (a length that ends before the rows
    // start) as many as the header says, else (a header that leaves its size 0) the rest.
    const Int64 position = Stream->GetPosition();
    const Int64 toEnd = Length - (position - start);
    Int64 compressed = toEnd > 0 ? toEnd : info.ImageSize > 0 ? info.ImageSize : ImgBytesLeft(Stream);
    compressed = std::clamp<Int64>(compressed, 0, ImgBytesLeft(Stream));
    if (ParamsOnly) return;
    // A picture too large to be read says so, before the header's other faults.
    const bool sized = info.Core || info.HeaderSize >= 16;
    if (sized && info.Width >= 0 && !ImgCodecSizeOK(info.Width, info.Height)) {
        ImgCheckCodecSize(Progress, info.Width, info.Height);
        return;
    }
    // A bit count, compression or masks that are not read are refused rather than shown blank.
    if (error != TDibError::None) {
        Progress.Fail(UnreadBMP(info, error));
        return;
    }
    if (!Bitmap) {
        Progress.Abort();
        return;
    }
    const Integer w = Integer(info.Width), h = Integer(info.Height);
    // A header declaring far more than the data holds is refused before the bitmap is made: rows
    // need their bytes, run-length data the pixels its codes reach.
    std::vector<Byte> data;
    if (info.RunLength()) {
        // (Read whole without a row reported: the stream itself gives way to a stop.)
        TGiveWayStream givingWay(Stream, Progress);
        data.resize(static_cast<size_t>(compressed));
        data.resize(size_t(std::max<Int64>(givingWay.Read(data.data(), compressed), 0)));
        if (Progress.IsAborting()) return;
        TRunReach reach(w);
        if (DibDecodeRunLength(data.data(), data.size(), w, h, info.Compression == kRLE4, reach) !=
                TDibRunEnd::Complete &&
            !ImgCheckDataFills(Progress, w, h, Int64(w) * h, reach.Reached))
            return;
    } else if (!ImgCheckDataFills(Progress, w, h, Int64(info.RowBytes()) * h, ImgBytesLeft(Stream))) {
        return;
    }

    // A 1-bit bitmap stays one only for a palette of black and white, in either order; other
    // colours are read as 24-bit.
    const std::vector<TImgRGB>& colours = palette.Colours;
    const TImgRGB black{}, white{255, 255, 255};
    const bool whiteBlack = colours.size() == 2 && colours[0] == white && colours[1] == black;
    const bool mono = info.BitCount == 1 && colours.size() == 2 &&
                      (whiteBlack || (colours[0] == black && colours[1] == white));
    Progress.Done = 0;
    Progress.Factor = 100.0 / h;
    // Rows shrunk as they are read (thumbnails): only the shrunk picture and one row exist at once.
    std::optional<TBlockShrinker> shrinker;
    std::vector<TImgRGB> shrinking;
    if (Params.BMPShrinkFactor >= 2 && !info.RunLength()) {
        shrinker.emplace(Bitmap, w, h, Params.BMPShrinkFactor, !info.TopDown);
        shrinking.resize(static_cast<size_t>(w));
    } else {
        ImgNewBlankBitmap(Bitmap, mono ? pf1bit : pf24bit, w, h);
    }

    if (info.RunLength()) {
        // Pixels the data passes over (a delta, the end code) stay blank; data that ends before
        // the picture does keeps what it drew.
        TBitmapRuns runs(Bitmap, palette, Progress);
        const TDibRunEnd end = DibDecodeRunLength(data.data(), data.size(), w, h, info.Compression == kRLE4, runs);
        if (end == TDibRunEnd::DataEnded || end == TDibRunEnd::CutInside) Progress.Fail(ImgCutShortText);
        return;
    }

    const TDibRowFormat format = palette.RowFormat(info);
    TImgRowReader rows(Stream, Integer(info.RowBytes()), h, Integer((Int64(w) * info.BitCount + 7) / 8));
    for (Integer k = 0; k < h; ++k) {
        Progress.Done = k;
        Progress.Report();
        if (Progress.IsAborting()) break;
        const Byte* src = rows.Next();
        if (!src) {
            // The rows read stay.
            ImgFailPartRead(Progress, shrinker ? nullptr : Bitmap, k, ImgCutShortText);
            break;
        }
        if (shrinker) {
            DibDecodeRowBGR(format, src, w, reinterpret_cast<uint8_t*>(shrinking.data()));
            if (alpha && alpha.Compose(src, w, shrinking.data(), Params.BMPBackground)) Params.FileTransparent = true;
            shrinker->AddRow(shrinking.data());
            continue;
        }
        void* dest = Bitmap->ScanLine(info.TopDown ? k : h - 1 - k);
        if (mono) {
            std::memcpy(dest, src, size_t((w + 7) / 8));
        } else {
            DibDecodeRowBGR(format, src, w, static_cast<uint8_t*>(dest));
            if (alpha && alpha.Compose(src, w, static_cast<TImgRGB*>(dest), Params.BMPBackground))
                Params.FileTransparent = true;
        }
    }
    // A 1-bit bitmap shows a set bit white: a file whose palette is white, black is inverted so
    // that it shows its own colours.
    if (mono && whiteBlack && !shrinker) InvertBitmap1Bit(Bitmap);
}

// ---- writing -----------------------------------------------------------------------------------

// Writes a stretch of pending literal pixels.
Integer FlushStretch(const Byte* p, Integer n, Byte* out, bool Four) {
    Integer o = 0;
    if (n <= 0) return 0;
    if (n == 1) {
        out[o++] = 1;
        out[o++] = Four ? Byte(p[0] << 4) : p[0];
    } else if (n == 2) {
        if (Four) {
            out[o++] = 2;
            out[o++] = Byte((p[0] << 4) | (p[1] & 0x0F));
        } else {
            out[o++] = 1;
            out[o++] = p[0];
            out[o++] = 1;
            out[o++] = p[1];
        }
    } else {
        out[o++] = 0;
        out[o++] = Byte(n);
        Integer bytes;
        if (Four) {
            bytes = (n + 1) / 2;
            for (Integer i = 0; i < bytes; ++i) {
                const Byte hi = Byte(p[2 * i] << 4);
                out[o + i] = 2 * i + 1 < n ? Byte(hi | (p[2 * i + 1] & 0x0F)) : hi;
            }
        } else {
            bytes = n;
            std::memcpy(out + o, p, size_t(n));
        }
        o += bytes;
        if (bytes & 1) out[o++] = 0;
    }
    return o;
}

Integer EncodeRLERow(const Byte* p, Integer Count, Byte* out, bool Four) {
    Integer o = 0, i = 0, literal = 0;
    while (i < Count) {
        if (i - literal == 255) {
            o += FlushStretch(p + literal, i - literal, out + o, Four);
            literal = i;
        }
        if (i + 1 < Count && p[i] == p[i + 1]) {
            o += FlushStretch(p + literal, i - literal, out + o, Four);
            Integer run = 2;
            while (i + run < Count && p[i + run] == p[i] && run < 255) ++run;
            out[o++] = Byte(run);
            out[o++] = Four ? Byte((p[i] << 4) | (p[i] & 0x0F)) : p[i];
            i += run;
            literal = i;
        } else {
            ++i;
        }
    }
    o += FlushStretch(p + literal, Count - literal, out + o, Four);
    out[o++] = 0;
    out[o++] = 0;
    return o;
}

void WritePalette(TImgBlockWriter& Out, const std::vector<TImgRGB>& Palette, bool Core) {
    for (const TImgRGB& c : Palette) {
        const Byte entry[4] = {c.b, c.g, c.r, 0};
        Out.Put(entry, Core ? 3 : 4);
    }
}

void EncodeBMP(TStream* Stream, TBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress) {
    const Integer w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    // A core header holds 16-bit sizes only.
    const bool core = Params.BMPVersion == ioBMP_BMOS2V1 && w <= 0xFFFF && h <= 0xFFFF;
    // Colours of 5 bits are 16-bit pixels (5-5-5); 4 samples of 8 bits are 32-bit pixels (blue,
    // green, red and a fourth byte, written opaque for readers that take it as alpha). A core
    // header holds neither: 24 bits there.
    Integer bits = (Params.BitsPerSample == 1 || Params.BitsPerSample == 4) ? Params.BitsPerSample
                   : Params.SamplesPerPixel == 1                            ? 8
                   : Params.BitsPerSample == 5                              ? 16
                   : Params.SamplesPerPixel == 4                            ? 32
                                                                            : 24;
    if (core && (bits == 16 || bits == 32)) bits = 24;
    const Integer headerLength = core ? 12 : Params.BMPVersion == ioBMP_BMOS2V2 ? 64 : 40;
    const bool rle = !core && Params.BMPCompression == 1 && (bits == 4 || bits == 8);
    const Integer colours = bits <= 8 ? 1 << bits : 0;

    const Int64 start = Stream->GetPosition();
    Byte fileHeader[14] = {'B', 'M'};
    Byte header[64] = {};
    StoreLE32(header, Cardinal(headerLength));
    if (core) {
        StoreLE16(header + 4, Word(w));
        StoreLE16(header + 6, Word(h));
        StoreLE16(header + 8, 1);
    } else {
        StoreLE32(header + 4, Cardinal(w));
        StoreLE32(header + 8, Cardinal(h));
        StoreLE16(header + 12, 1);
        StoreLE32(header + 16, rle ? (bits == 4 ? kRLE4 : kRLE8) : kRGB);
        StoreLE32(header + 24, PelsPerMetreFromDpi(Params.DpiX));
        StoreLE32(header + 28, PelsPerMetreFromDpi(Params.DpiY));
        StoreLE32(header + 32, Cardinal(colours));
        StoreLE32(header + 36, bits <= 8 ? Cardinal(colours) : bits == 24 ? 16777216u : 0u);
    }
    TImgBlockWriter out(Stream);
    out.Put(fileHeader, 14);
    out.Put(header, size_t(headerLength));

    const TImgWriteSource source(Bitmap, std::min<Integer>(bits, 24));
    const std::vector<TImgRGB>& palette = source.Palette;
    if (bits <= 8) {
        Params.Palette = palette;
        WritePalette(out, palette, core);
    }
    const Int64 rowsStart = start + 14 + headerLength + Int64(palette.size()) * (core ? 3 : 4);

    const Integer rowBytes = ImgBitmapRowLen(w, bits);
    std::vector<Byte> indexes(size_t(w) + 1);
    std::vector<Byte> line(std::max<size_t>(size_t(rowBytes), 2 * size_t(w) + 4));
    Progress.Done = 0;
    Progress.Factor = h > 0 ? 100.0 / h : 0;
    for (Integer k = 0; k < h; ++k) {
        Progress.Done = k;
        Progress.Report();
        if (Progress.IsAborting()) break;
        const void* row = source.Bitmap->ScanLine(h - 1 - k);
        std::fill(line.begin(), line.end(), 0);
        Integer n = rowBytes;
        switch (bits) {
        case 1: std::memcpy(line.data(), row, size_t((w + 7) / 8)); break;
        case 24: std::memcpy(line.data(), row, size_t(w) * 3); break;
        case 16:
            for (Integer x = 0; x < w; ++x) {
                const TImgRGB c = static_cast<const TImgRGB*>(row)[x];
                StoreLE16(line.data() + 2 * x, Word(((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3)));
            }
            break;
        case 32:
            for (Integer x = 0; x < w; ++x) {
                const TImgRGB c = static_cast<const TImgRGB*>(row)[x];
                const Byte pixel[4] = {c.b, c.g, c.r, 255};
                std::memcpy(line.data() + 4 * x, pixel, 4);
            }
            break;
        default:
            ConvertRowDepth(row, indexes.data(), 24, 8, w, nullptr, source.Quantizer.get());
            if (rle)
                n = EncodeRLERow(indexes.data(), w, line.data(), bits == 4);
            else if (bits == 8)
                std::memcpy(line.data(), indexes.data(), size_t(w));
            else
                for (Integer x = 0; x < w; ++x) line[size_t(x / 2)] |= Byte(indexes[size_t(x)] << ((x & 1) ? 0 : 4));
            break;
        }
        out.Put(line.data(), size_t(n));
    }
    if (Progress.IsAborting()) {
        out.Flush();
        return;
    }
    if (rle) {
        const Byte end[2] = {0, 1};
        out.Put(end, 2);
    }
    out.Flush();
    const Int64 finish = Stream->GetPosition();
    StoreLE32(fileHeader + 2, Cardinal(finish - start));
    StoreLE32(fileHeader + 10, Cardinal(rowsStart - start));
    if (core) {
        StoreLE16(header + 10, Word(bits));
    } else {
        StoreLE16(header + 14, Word(bits));
        StoreLE32(header + 20, Cardinal(finish - rowsStart));
    }
    Stream->SetPosition(start);
    Stream->WriteBuffer(fileHeader, 14);
    Stream->WriteBuffer(header, headerLength);
    Stream->SetPosition(finish);
}

}  // namespace

void BMPDecodeStream(TStream* Stream, TBitmap* Bitmap, Int64 Length, TIOParamsVals& Params,
                     TProgressRec& Progress, bool ParamsOnly) {
    try {
        DecodeBMP(Stream, Bitmap, Length, Params, Progress, ParamsOnly);
    } catch (...) {
        ImgFailOnException(Progress);
    }
}

bool IsBareDIBStream(TStream* Stream) {
    const Int64 start = Stream->GetPosition();
    Byte head[16] = {};
    bool bare = false;
    try {
        // The bit count of a longer header lies past the first 14 bytes.
        bare = Stream->Read(head, 16) == 16 && IsBareInfoHeader(head) &&
               (LoadLE32(head) == 12 || (LoadLE16(head + 14) != 0 && LoadLE16(head + 14) <= 32));
    } catch (...) {
        bare = false;
    }
    Stream->SetPosition(start);
    return bare;
}

void BMPEncodeStream(TStream* Stream, TBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress) {
    if (!Bitmap) {
        Progress.Abort();
        return;
    }
    try {
        EncodeBMP(Stream, Bitmap, Params, Progress);
    } catch (...) {
        Progress.Abort();
    }
}

Integer BMPEncodeRLE8Row(const Byte* Indexes, Integer Count, Byte* Out) {
    return EncodeRLERow(Indexes, Count, Out, false);
}

Integer BMPEncodeRLE4Row(const Byte* Indexes, Integer Count, Byte* Out) {
    return EncodeRLERow(Indexes, Count, Out, true);
}
