/*
 * Gathers helpers that the picture readers and writers share. TImgWriteSource turns a source
 * bitmap into the bitmap and palette that a writer of a given depth needs, and owns any converted
 * copy in FOwn. The size and data checks report through Progress.Fail, using the text builders
 * below, and return false. ImgFailOnException rethrows the exception in flight, so it may only be
 * called inside a catch block. TImgRowReader hands out rows from blocks of about a megabyte, and
 * ImgInflate unpacks a buffer in memory up to a limit.
 */
#include "imaging/formats/codec_support.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "framework/math_utils.h"
#include "imaging/bitmap_routines.h"
#include "imaging/formats/img_inflater.h"
#include "imaging/quantizer.h"

namespace {

// A 1-bit copy of a 24-bit bitmap whose pixels all have one colour, else null. A light colour is
// held by set bits and a dark one by clear bits, so a white picture stays white and a black one
// black also where only the bits are written; Colour0 and Colour1 are the palette that shows it
// (the other entry black or white).
TBitmap* OneColourTo1Bit(TBitmap* Bitmap, TImgRGB& Colour0, TImgRGB& Colour1) {
    if (Bitmap->GetPixelFormat() != pf24bit) return nullptr;
    const Integer w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    if (w <= 0 || h <= 0) return nullptr;
    const TImgRGB colour = static_cast<const TImgRGB*>(Bitmap->ScanLine(0))[0];
    for (Integer y = 0; y < h; ++y) {
        const auto* row = static_cast<const TImgRGB*>(Bitmap->ScanLine(y));
        for (Integer x = 0; x < w; ++x)
            if (!(row[x] == colour)) return nullptr;
    }
    const bool light = ImgRGBGrayLevel(colour) >= 128;
    Colour0 = light ? TImgRGB{0, 0, 0} : colour;
    Colour1 = light ? colour : TImgRGB{255, 255, 255};
    auto bits = std::make_unique<TBitmap>();
    ImgPrepareBitmap(bits.get(), pf1bit, w, h);
    // Whole bytes are filled, so padding bits match too. For pure white, the grey level is 128 or
    // more, so the bits are all 1, Colour1 is white and Colour0 is black.
    for (Integer y = 0; y < h; ++y) std::memset(bits->ScanLine(y), light ? 0xFF : 0, size_t((w + 7) / 8));
    return bits.release();
}

}  // namespace

TImgWriteSource::TImgWriteSource(TBitmap* Source, Integer Depth) : Bitmap(Source) {
    const bool mono = Source->GetPixelFormat() == pf1bit;
    // For depth 1, a 1-bit source is used as it is. Otherwise an exact conversion is tried first,
    // then a one-colour copy, and last an ordered-dithered clone that keeps the black-and-white
    // palette.
    if (Depth == 1) {
        Palette = {TImgRGB{0, 0, 0}, TImgRGB{255, 255, 255}};
        if (mono) return;
        TImgRGB c0, c1;
        FOwn.reset(TryConvertTo1Bit(Source, c0, c1));
        if (!FOwn) FOwn.reset(OneColourTo1Bit(Source, c0, c1));
        if (FOwn) {
            Palette = {c0, c1};
        } else {
            FOwn.reset(CloneBitmap(Source));
            DitherTo1BitOrdered(FOwn.get());
        }
        Bitmap = FOwn.get();
        return;
    }
    // A 1-bit source is expanded to 24 bits first, so the quantizer and the writer see 24-bit
    // pixels.
    if (mono) {
        FOwn.reset(Create<TBitmap>());
        Expand1BitTo24Bit(Source, FOwn.get());
        Bitmap = FOwn.get();
    }
    if (Depth >= 2 && Depth <= 8) {
        // The palette gets 2^Depth entries for the quantizer to fill; Depth 4 gives 16.
        Palette.assign(size_t(1) << Depth, TImgRGB{});
        Quantizer = std::make_unique<TImgQuantizer>(Bitmap, Palette.data(), Integer(Palette.size()));
    }
}

TImgWriteSource::~TImgWriteSource() = default;

static_assert(ImgCodecMaxSide == 65535 && ImgCodecMaxPixels == 268435456, "the reasons below name the limits");

bool ImgCheckCodecSize(const TProgressRec& Progress, Int64 Width, Int64 Height) {
    if (ImgCodecSizeOK(Width, Height)) return true;
    // The message chosen follows this order: no pixels, then a side over the limit, then too many
    // pixels.
    if (Width <= 0 || Height <= 0)
        Progress.Fail("The picture has no pixels: its width or height is not above 0.");
    else if (Width > ImgCodecMaxSide || Height > ImgCodecMaxSide)
        Progress.Fail("Pictures wider or taller than 65,535 pixels are not read.");
    else
        Progress.Fail("Pictures of more than 268,435,456 pixels are not read.");
    return false;
}

bool ImgCheckDataFills(const TProgressRec& Progress, Int64 Width, Int64 Height, Int64 Needed, Int64 Have) {
    // Small pictures are let through whatever their data: they cost little.
    constexpr Int64 kSmall = Int64(1) << 16;
    // The check passes when the data holds at least a sixteenth of the bytes needed, or when the
    // picture has at most 65,536 pixels. Negative Have counts as 0. Example: Needed 1,600,000 and
    // Have 50,000 give 800,000, which is short, so 1000 x 1000 fails.
    if (Needed <= 16 * std::max<Int64>(Have, 0) || Width * Height <= kSmall) return true;
    Progress.Fail(ImgFarTooSmallText(Width, Height));
    return false;
}

std::string ImgNoSuchPictureText(const char* What, Integer Index, Integer Count) {
    // Index is zero-based and shown one-based. The Int64 keeps the + 1 from overflowing.
    return std::string("The file holds ") + std::to_string(Count) + " " + What + (Count == 1 ? "" : "s") + "; " +
           What + " " + std::to_string(Int64(Index) + 1) + " was asked for.";
}

std::string ImgFarTooSmallText(Int64 Width, Int64 Height) {
    return "The file is far too small for a picture of " + std::to_string(Width) + " x " + std::to_string(Height) +
           " pixels: it is damaged.";
}

void ImgFailPartRead(const TProgressRec& Progress, TBitmap* Bitmap, Int64 Decoded, const char* Why) {
    // The bitmap is emptied only when no row was decoded, so a partial read keeps its rows.
    if (Decoded <= 0 && Bitmap) Bitmap->SetSize(0, 0);
    Progress.Fail(Why);
}

void ImgFailOnException(const TProgressRec& Progress) {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        Progress.Fail("There is not enough memory to read this picture.");
    } catch (...) {
        Progress.Fail("The file's data could not be read.");
    }
}

Integer ImgDpiFromPelsPerMetre(Int64 PelsPerMetre, Integer Default) {
    // Metres become centimetres, then inches. Example: 3780 gives 37.8 * 2.54 = 96.012, which
    // rounds to 96. A count whose result rounds to 0, such as 19, also gives Default.
    const Int64 dpi = PelsPerMetre > 0 ? Round(double(PelsPerMetre) / 100.0 * 2.54) : 0;
    return dpi > 0 ? Integer(dpi) : Default;
}

TImgRowReader::TImgRowReader(TStream* Stream, Integer RowBytes, Integer Rows, Integer UsedBytes)
    : FStream(Stream),
      FRowBytes(std::max(RowBytes, 1)),
      FRowsLeft(Rows),
      FUsedBytes(UsedBytes > 0 ? std::min(UsedBytes, FRowBytes) : FRowBytes) {
    // A block holds as many rows as fit in 1 MiB, clamped to between 1 and Rows. A RowBytes of
    // 3000 gives 349.
    FBlockRows = std::clamp<Integer>(Integer((Int64(1) << 20) / FRowBytes), 1, std::max(Rows, 1));
    FBuffer.resize(size_t(FBlockRows) * size_t(FRowBytes));
}

const Byte* TImgRowReader::Next() {
    if (FIndex >= FValid) {
        const Integer rows = std::min(FBlockRows, FRowsLeft);
        if (rows <= 0) return nullptr;
        const Int64 got = std::max<Int64>(FStream->Read(FBuffer.data(), Int64(rows) * FRowBytes), 0);
        FValid = Integer(got / FRowBytes);
        const Integer part = Integer(got % FRowBytes);
        // FUsedBytes is at least 1, so a short last row counts only when at least that many bytes
        // arrived; the rest of it is zeroed. Example: RowBytes 12, UsedBytes 10 and 58 bytes read
        // give 5 rows.
        if (part >= FUsedBytes) {
            std::memset(FBuffer.data() + got, 0, size_t(FRowBytes - part));
            ++FValid;
        }
        // A short read sets FRowsLeft to 0, so once the buffered rows are handed out, Next returns
        // null.
        FRowsLeft = FValid < rows ? 0 : FRowsLeft - rows;
        FIndex = 0;
        if (FValid == 0) return nullptr;
    }
    return FBuffer.data() + size_t(FIndex++) * size_t(FRowBytes);
}

TImgPaletteTable::TImgPaletteTable(TStream* Stream, Int64 Count, Integer EntrySize) : FEntrySize(EntrySize) {
    // At most 256 entries are kept, and the rest are skipped in the stream. Bytes not read stay 0.
    // EntrySize must be at least 3, because three bytes of each entry are read.
    const Int64 kept = std::clamp<Int64>(Count, 0, 256);
    FRaw.assign(size_t(kept * EntrySize), 0);
    Stream->Read(FRaw.data(), Int64(FRaw.size()));
    if (Count > kept) Stream->Seek((Count - kept) * EntrySize, soCurrent);
    Colours.resize(size_t(kept));
    for (size_t i = 0; i < Colours.size(); ++i) {
        const Byte* e = FRaw.data() + i * size_t(EntrySize);
        Colours[i] = TImgRGB{e[0], e[1], e[2]};
    }
}

TDibRowFormat TImgPaletteTable::RowFormat(const TDibHeader& Header) const {
    TDibRowFormat f = Header.RowFormat(FRaw.data(), FRaw.size());
    f.PaletteEntry = size_t(FEntrySize);
    f.PaletteCount = Colours.size();
    return f;
}

TImgInflateEnd ImgInflate(const Byte* Data, size_t Size, Int64 Most, std::vector<Byte>& Out) {
    // The callback advances Data and Size by reference as the inflater pulls bytes, and returns 0
    // once they run out.
    TImgInflater inflater([&Data, &Size](Byte* Buffer, size_t Count) {
        const size_t n = std::min(Count, Size);
        if (n > 0) std::memcpy(Buffer, Data, n);
        Data += n;
        Size -= n;
        return n;
    });
    // Out is sized to Most, with a negative Most counting as 0, and then cut to the bytes
    // produced.
    Out.assign(static_cast<size_t>(std::max<Int64>(Most, 0)), 0);
    Out.resize(inflater.Read(Out.data(), Out.size()));
    return inflater.End();
}
