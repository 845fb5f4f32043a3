#include "imaging/formats/pcx_codec.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "imaging/formats/codec_support.h"
#include "imaging/formats/give_way_stream.h"
#include "imaging/quantizer.h"

namespace {

constexpr Int64 kPcxHeaderSize = 128;
constexpr Int64 kPaletteSize = 768;

// Red, green, blue triples to palette entries.
std::vector<TImgRGB> PaletteFromRGB(const Byte* Data, size_t Count) {
    std::vector<TImgRGB> palette(Count);
    for (size_t i = 0; i < Count; ++i) palette[i] = ImgRGB(Data[3 * i], Data[3 * i + 1], Data[3 * i + 2]);
    return palette;
}

// The plane lines of the data, one after the other. A run that passes the end of a line goes on
// at the start of the next one, as ImageMagick reads it, but is no run of a PCX writer's making
// (each codes its lines alone): the decoder is then damaged. Data that ends early leaves the rest
// of the line zero and the decoder short.
class TLineDecoder {
public:
    TLineDecoder(const Byte* Data, size_t Size, bool Encoded, Integer BytesPerLine)
        : FData(Data), FStart(Data), FEnd(Data + Size), FEncoded(Encoded), FLength(BytesPerLine) {}

    void Read(Byte* Line) {
        Integer filled = 0;
        if (!FEncoded) {
            filled = Integer(std::min<Int64>(FLength, FEnd - FData));
            if (filled > 0) std::memcpy(Line, FData, size_t(filled));
            FData += filled;
        } else {
            if (FPending > 0) {
                const Integer n = std::min(FPending, FLength);
                std::memset(Line, FValue, size_t(n));
                FPending -= n;
                filled = n;
            }
            while (filled < FLength && FData < FEnd) {
                const Byte b = *FData++;
                if (b < 0xC0) {
                    Line[filled++] = b;
                    continue;
                }
                if (FData >= FEnd) break;
                const Integer count = b & 0x3F;
                const Byte value = *FData++;
                const Integer n = std::min(count, FLength - filled);
                std::memset(Line + filled, value, size_t(n));
                filled += n;
                if (count > n) {
                    FPending = count - n;
                    FValue = value;
                    FDamaged = true;
                }
            }
        }
        if (filled < FLength) {
            std::memset(Line + filled, 0, size_t(FLength - filled));
            FShort = true;
        }
    }
    // Whether a line has been cut by the end of the data.
    bool Short() const { return FShort; }
    // Whether a run has passed the end of its line.
    bool Damaged() const { return FDamaged; }
    // The bytes taken so far.
    size_t Used() const { return size_t(FData - FStart); }

private:
    const Byte* FData;
    const Byte* FStart;
    const Byte* FEnd;
    bool FEncoded;
    Integer FLength;
    Integer FPending = 0;
    Byte FValue = 0;
    bool FShort = false;
    bool FDamaged = false;
};

// The layouts read: one plane of 1, 2, 4 or 8 bits; 2 to 4 planes of 1 bit, each giving one bit of
// a pixel's index into the header's colours; 2 to 4 planes of 8 bits, read as ImageMagick reads
// them: the planes' bytes taken in turn, pixel by pixel, three bytes a pixel (red, green, blue;
// with 4 planes a fourth, alpha, by which the pixel is laid over PCXAlphaBackground).
bool ReadsLayout(Integer Bits, Integer Planes) {
    if (Planes == 1) return Bits == 1 || Bits == 2 || Bits == 4 || Bits == 8;
    return Planes >= 2 && Planes <= 4 && (Bits == 1 || Bits == 8);
}

void DecodePCX(TStream* Stream, TBitmap* Bitmap, TIOParamsVals& Params, Int64 Length,
               TProgressRec& Progress, bool ParamsOnly) {
    const Int64 start = Stream->GetPosition();
    Length = std::min(Length, ImgBytesLeft(Stream));
    Byte h[kPcxHeaderSize] = {};
    const Int64 got = Stream->Read(h, kPcxHeaderSize);
    const Integer bits = h[3], planes = h[65];
    if (got < kPcxHeaderSize || h[0] != 0x0A) {
        Progress.Fail(got < kPcxHeaderSize && got > 0 && h[0] == 0x0A ? ImgCutShortText
                                                                      : "This file is not a PCX file.");
        return;
    }
    if (h[2] > 1) {
        Progress.Fail("PCX files with encoding " + std::to_string(h[2]) + " are not read.");
        return;
    }
    if (bits > 8) {
        Progress.Fail("PCX files of " + std::to_string(bits) + " bits a plane are not read.");
        return;
    }
    const bool encoded = h[2] == 1;
    const Int64 width = Int64(LoadLE16(h + 8)) - LoadLE16(h + 4) + 1;
    const Int64 height = Int64(LoadLE16(h + 10)) - LoadLE16(h + 6) + 1;
    const Integer bytesPerLine = LoadLE16(h + 66);
    Integer dpiX = LoadLE16(h + 12), dpiY = LoadLE16(h + 14);
    if (dpiX == 0 || dpiY == 0) {
        dpiX = ImgDefaultDpiX();
        dpiY = ImgDefaultDpiY();
    }
    const std::vector<TImgRGB> palette16 = PaletteFromRGB(h + 16, 16);
    const bool palette256Wanted = planes == 1 && bits == 8;
    // The 256 colours without a colour table: the header's 16, then black, as ImageMagick has them.
    std::vector<TImgRGB> palette256(256);
    std::copy(palette16.begin(), palette16.end(), palette256.begin());
    const Int64 dataSize = std::max<Int64>(Length - kPcxHeaderSize, 0);

    Params.FreePalette();
    Params.BitsPerSample = bits;
    Params.SamplesPerPixel = planes;
    if (planes >= 2 && planes <= 4 && bits == 1) {
        Params.BitsPerSample = planes;
        Params.SamplesPerPixel = 1;
        Params.Palette.assign(palette16.begin(), palette16.begin() + (1 << planes));
    } else if (bits < 8) {
        // The header holds 16 colours, which 5 to 7 bits would pass.
        Params.Palette.assign(palette16.begin(), palette16.begin() + std::min(1 << bits, 16));
    }
    Params.PCXVersion = h[1];
    Params.Width = Integer(width);
    Params.Height = Integer(height);
    Params.DpiX = dpiX;
    Params.DpiY = dpiY;
    // The fourth plane of 8 bits is alpha, which a save of the picture does not keep: reading the
    // pixels, those it leaves not opaque tell (below).
    Params.FileTransparent = planes == 4 && bits == 8 && ParamsOnly;
    if (ParamsOnly) {
        // The colour table of the parameters: the last 768 bytes of the data, when it has them.
        if (palette256Wanted && dataSize >= kPaletteSize) {
            Byte raw[kPaletteSize] = {};
            Stream->SetPosition(start + Length - kPaletteSize);
            Stream->Read(raw, kPaletteSize);
            Params.Palette = PaletteFromRGB(raw, 256);
        } else if (palette256Wanted) {
            Params.Palette = palette256;
        }
        return;
    }
    if (!ReadsLayout(bits, planes)) {
        Progress.Fail("PCX files of " + std::to_string(planes) + (planes == 1 ? " plane of " : " planes of ") +
                      std::to_string(bits) + (bits == 1 ? " bit" : " bits") + " are not read.");
        return;
    }
    if (bytesPerLine == 0) {
        Progress.Fail("This PCX file's header is not valid.");
        return;
    }
    if (!Bitmap) {
        Progress.Abort();
        return;
    }
    if (!ImgCheckCodecSize(Progress, width, height)) return;
    // At best two bytes give a run of 63.
    const Int64 lineBytes = Int64(bytesPerLine) * planes * height;
    if (!ImgCheckDataFills(Progress, width, height, encoded ? lineBytes * 2 / 63 : lineBytes, dataSize)) return;

    const Integer w = Integer(width), ht = Integer(height);
    ImgNewBlankBitmap(Bitmap, planes == 1 && bits == 1 ? pf1bit : pf24bit, w, ht);
    // (Read whole without a row reported: the stream itself gives way to a stop.)
    TGiveWayStream givingWay(Stream, Progress);
    std::vector<Byte> data(static_cast<size_t>(dataSize));
    const Int64 dataBytes = givingWay.Read(data.data(), Int64(data.size()));
    if (Progress.IsAborting()) return;
    TLineDecoder lines(data.data(), size_t(dataBytes), encoded, bytesPerLine);
    // Room for what a row needs even when the header's line length is shorter.
    const size_t lineSize = size_t(std::max(bytesPerLine, w)) + 8;
    std::vector<Byte> buffers(lineSize * size_t(planes), 0);
    auto line = [&](Integer p) { return buffers.data() + lineSize * size_t(p); };
    // Planes of 8 bits taken in turn, and the bytes after them zero, as ImageMagick reads them.
    std::vector<Byte> interleaved(bits == 8 && planes > 1 ? std::max(size_t(w) * 3, lineSize * size_t(planes)) : 0);

    // The rows are decoded into indexes first when a colour table after them gives their colours.
    std::vector<Byte> indexes(palette256Wanted ? size_t(w) * size_t(ht) : 0);
    Integer rowsRead = 0;
    Progress.Done = 0;
    Progress.Factor = 100.0 / ht;
    for (Integer y = 0; y < ht; ++y) {
        Progress.Done = y;
        Progress.Report();
        if (Progress.IsAborting()) break;
        for (Integer p = 0; p < planes; ++p) lines.Read(line(p));
        if (lines.Short()) {
            // A row whose data the file does not hold whole is not shown.
            break;
        }
        rowsRead = y + 1;
        void* dest = Bitmap->ScanLine(y);
        auto* out = static_cast<TImgRGB*>(dest);
        if (planes == 1) {
            const Byte* s = line(0);
            if (bits == 8)
                std::memcpy(indexes.data() + size_t(y) * size_t(w), s, size_t(w));
            else if (bits == 4)
                for (Integer x = 0; x < w; ++x) out[x] = palette16[(x & 1) ? (s[x >> 1] & 0x0F) : (s[x >> 1] >> 4)];
            else if (bits == 2)
                for (Integer x = 0; x < w; ++x) out[x] = palette16[(s[x >> 2] >> (6 - 2 * (x & 3))) & 3];
            else
                std::memcpy(dest, s, size_t((w + 7) / 8));
        } else if (bits == 8) {
            const size_t n = size_t(std::min(bytesPerLine, w));
            for (Integer p = 0; p < planes; ++p)
                for (size_t x = 0; x < n; ++x) interleaved[x * size_t(planes) + size_t(p)] = line(p)[x];
            const Integer step = planes == 4 ? 4 : 3;
            for (Integer x = 0; x < w; ++x) {
                const Byte* px = interleaved.data() + size_t(x) * size_t(step);
                out[x] = ImgRGB(px[0], px[1], px[2]);
                // The fourth plane is alpha: the pixel is laid over the background given.
                if (planes == 4) {
                    if (px[3] != 255) Params.FileTransparent = true;
                    out[x] = ImgOver(out[x], px[3], Params.PCXAlphaBackground);
                }
            }
        } else {
            for (Integer x = 0; x < w; ++x) {
                const Integer shift = 7 - (x & 7), at = x >> 3;
                Integer index = 0;
                for (Integer p = 0; p < planes; ++p) index |= ((line(p)[at] >> shift) & 1) << p;
                out[x] = palette16[size_t(index)];
            }
        }
    }
    bool cut = rowsRead < ht && !Progress.IsAborting();
    if (palette256Wanted) {
        // The colour table follows the rows after its marker byte, as far as the file holds it;
        // without the marker it is the last 768 bytes of the data.
        const size_t after = lines.Used();
        if (!cut && after < size_t(dataBytes) && data[after] == 0x0C) {
            const size_t n = std::min<size_t>(size_t(dataBytes) - after - 1, kPaletteSize);
            Byte raw[kPaletteSize] = {};
            std::memcpy(raw, data.data() + after + 1, n);
            const std::vector<TImgRGB> read = PaletteFromRGB(raw, n / 3);
            std::copy(read.begin(), read.end(), palette256.begin());
            cut = n < size_t(kPaletteSize);
        } else if (!cut && dataBytes - Int64(after) >= kPaletteSize) {
            palette256 = PaletteFromRGB(data.data() + dataBytes - kPaletteSize, 256);
        } else {
            cut = true;
        }
        Params.Palette = palette256;
        for (Integer y = 0; y < rowsRead; ++y) {
            auto* out = static_cast<TImgRGB*>(Bitmap->ScanLine(y));
            const Byte* s = indexes.data() + size_t(y) * size_t(w);
            for (Integer x = 0; x < w; ++x) out[x] = palette256[s[x]];
        }
    }
    if (lines.Damaged())
        ImgFailPartRead(Progress, Bitmap, rowsRead, ImgDamagedText);
    else if (cut)
        ImgFailPartRead(Progress, Bitmap, rowsRead, ImgCutShortText);
}

void EncodePCX(TStream* Stream, TBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress) {
    Integer depth = Params.BitsPerSample == 1 ? 1 : Params.BitsPerSample * Params.SamplesPerPixel;
    // Depths PCX files do not hold are written as 24-bit.
    if (depth != 1 && depth != 4 && depth != 8) depth = 24;
    const Integer w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    // PCX defines run-length coded lines only (other readers take every line so): without
    // compression each byte is written alone, runs of one where the coding needs it.
    const bool encoded = Params.PCXCompression != 0;

    const TImgWriteSource source(Bitmap, depth);
    const std::vector<TImgRGB>& palette = source.Palette;
    Byte header[kPcxHeaderSize] = {};
    // 16 colours are four planes of one bit (bit 1 of the index in the first plane, 8 in the
    // fourth): the layout every reader takes for them.
    const Integer planes = depth == 24 ? 3 : depth == 4 ? 4 : 1;
    Integer bytesPerLine = depth == 1 || depth == 4 ? (w + 7) / 8 : w;
    const Integer rowBytes = bytesPerLine;
    if (bytesPerLine & 1) ++bytesPerLine;

    header[0] = 0x0A;
    header[1] = Byte(Params.PCXVersion);
    header[2] = 1;
    header[3] = Byte(depth == 24 || depth == 8 ? 8 : 1);
    StoreLE16(header + 8, Word(w - 1));
    StoreLE16(header + 10, Word(h - 1));
    StoreLE16(header + 12, Word(Params.DpiX));
    StoreLE16(header + 14, Word(Params.DpiY));
    if (depth == 1 || depth == 4)
        for (size_t i = 0; i < palette.size(); ++i) {
            header[16 + 3 * i] = palette[i].r;
            header[17 + 3 * i] = palette[i].g;
            header[18 + 3 * i] = palette[i].b;
        }
    header[65] = Byte(planes);
    StoreLE16(header + 66, Word(bytesPerLine));
    StoreLE16(header + 68, depth == 24 ? 0 : 1);
    TImgBlockWriter out(Stream);
    out.Put(header, kPcxHeaderSize);

    std::vector<Byte> indexes(size_t(w) + 1);
    std::vector<Byte> packed(size_t(bytesPerLine) + 1);
    std::vector<Byte> coded(2 * size_t(std::max(w, bytesPerLine)) + 2);
    // One plane line: Count bytes from Source[Offset + i x Stride], coded with runs or byte by
    // byte, padded to the bytes per line.
    auto putLine = [&](const Byte* Source, Integer Count, Integer Stride, Integer Offset) {
        if (encoded) {
            out.Put(coded.data(), size_t(PCXEncodeLine(coded.data(), Source, Count, Stride, Offset)));
            return;
        }
        size_t o = 0;
        for (Integer i = 0; i < bytesPerLine; ++i) {
            const Byte v = i < Count ? Source[Offset + i * Stride] : 0;
            if (v >= 0xC0) coded[o++] = 0xC1;
            coded[o++] = v;
        }
        out.Put(coded.data(), o);
    };
    Progress.Done = 0;
    Progress.Factor = h > 0 ? 100.0 / h : 0;
    for (Integer y = 0; y < h; ++y) {
        Progress.Done = y;
        Progress.Report();
        if (Progress.IsAborting()) break;
        const Byte* row = static_cast<const Byte*>(source.Bitmap->ScanLine(y));
        switch (depth) {
        case 24:
            for (Integer offset : {2, 1, 0}) putLine(row, w, 3, offset);
            break;
        case 8:
            ConvertRowDepth(row, indexes.data(), 24, 8, w, nullptr, source.Quantizer.get());
            putLine(indexes.data(), w, 1, 0);
            break;
        case 4:
            ConvertRowDepth(row, indexes.data(), 24, 8, w, nullptr, source.Quantizer.get());
            for (Integer plane = 0; plane < 4; ++plane) {
                std::fill(packed.begin(), packed.end(), 0);
                for (Integer x = 0; x < w; ++x)
                    if ((indexes[size_t(x)] >> plane) & 1) packed[size_t(x >> 3)] |= Byte(0x80u >> (x & 7));
                putLine(packed.data(), rowBytes, 1, 0);
            }
            break;
        default: putLine(row, rowBytes, 1, 0); break;
        }
    }
    if (depth == 8 && !Progress.IsAborting()) {
        // The marker byte before the palette is what other readers look for; ours takes the last
        // 768 bytes whatever comes before them.
        const Byte marker = 0x0C;
        out.Put(&marker, 1);
        Byte raw[kPaletteSize];
        for (size_t i = 0; i < 256; ++i) {
            raw[3 * i] = palette[i].r;
            raw[3 * i + 1] = palette[i].g;
            raw[3 * i + 2] = palette[i].b;
        }
        out.Put(raw, kPaletteSize);
    }
    out.Flush();
}

}  // namespace

Integer PCXEncodeLine(Byte* Out, const Byte* Source, Integer Count, Integer Stride, Integer Offset) {
    Integer o = 0, i = 0;
    while (i < Count) {
        const Byte v = Source[Offset + i * Stride];
        Integer run = 1;
        while (i + run < Count && run < 63 && Source[Offset + (i + run) * Stride] == v) ++run;
        if (run > 1 || v >= 0xC0) Out[o++] = Byte(0xC0 | run);
        Out[o++] = v;
        i += run;
    }
    if (Count & 1) Out[o++] = 0;
    return o;
}

void PCXDecodeStream(TStream* Stream, TBitmap* Bitmap, TIOParamsVals& Params, Int64 Length,
                     TProgressRec& Progress, bool ParamsOnly) {
    try {
        DecodePCX(Stream, Bitmap, Params, Length, Progress, ParamsOnly);
    } catch (...) {
        ImgFailOnException(Progress);
    }
}

void PCXDecodeFile(const std::string& FileName, TBitmap* Bitmap, TIOParamsVals& Params,
                   TProgressRec& Progress) {
    // A file that cannot be opened raises, as it does for the other formats' files.
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    PCXDecodeStream(&stream, Bitmap, Params, stream.GetSize(), Progress, false);
}

void PCXEncodeStream(TStream* Stream, TBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress) {
    if (!Bitmap) {
        Progress.Abort();
        return;
    }
    try {
        EncodePCX(Stream, Bitmap, Params, Progress);
    } catch (...) {
        Progress.Abort();
    }
}
