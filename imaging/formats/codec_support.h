#pragma once
// Small pieces the file codecs share: little-endian numbers in byte buffers (framework/byte_order.h),
// the largest image a reader accepts, a fresh blank bitmap to decode into, and progress reports.

#include <memory>
#include <string>
#include <vector>

#include "framework/byte_order.h"
#include "framework/dib_reader.h"
#include "framework/graphics.h"
#include "framework/stream.h"
#include "imaging/img_types.h"

class TImgQuantizer;

// The largest side and the largest pixel count of an image a reader makes a bitmap for; files that
// claim more are refused before anything is allocated.
constexpr Int64 ImgCodecMaxSide = 65535;
constexpr Int64 ImgCodecMaxPixels = Int64(1) << 28;
constexpr bool ImgCodecSizeOK(Int64 Width, Int64 Height) {
    return Width > 0 && Height > 0 && Width <= ImgCodecMaxSide && Height <= ImgCodecMaxSide &&
           Width * Height <= ImgCodecMaxPixels;
}

// Whether a reader makes a bitmap of Width x Height (ImgCodecSizeOK); when it does not, the read
// fails with the reason: a side of 0, a side over the limit or more pixels than the limit.
bool ImgCheckCodecSize(const TProgressRec& Progress, Int64 Width, Int64 Height);

// Whether the data of a file can give its picture, checked before the bitmap is sized: Needed is
// the least data the picture takes (at the best ratio its coding reaches, where it is coded) and
// Have what the file holds for it, in the same unit. A file cut short still shows the part it
// holds down to a sixteenth of its picture; a header declaring a picture its data could not fill
// a sixteenth of is refused with the reason (false), unless the picture is small (65,536 pixels
// at most), which costs little whatever its data.
bool ImgCheckDataFills(const TProgressRec& Progress, Int64 Width, Int64 Height, Int64 Needed, Int64 Have);

// The reason a picture of Width x Height is refused when its file could not hold it.
std::string ImgFarTooSmallText(Int64 Width, Int64 Height);

// Makes the bitmap Width x Height in the format with every pixel blank (the canvas brush colour):
// nothing of the picture it held before survives.
inline void ImgNewBlankBitmap(TBitmap* Bitmap, TPixelFormat Format, Integer Width, Integer Height) {
    Bitmap->SetSize(0, 0);
    Bitmap->SetPixelFormat(Format);
    Bitmap->SetSize(Width, Height);
}

// The bytes from the stream's position to its end (0 when the position is past it).
inline Int64 ImgBytesLeft(TStream* Stream) {
    const Int64 left = Stream->GetSize() - Stream->GetPosition();
    return left > 0 ? left : 0;
}

// Colour C laid over Back by its alpha A (0 transparent, 255 opaque).
inline TImgRGB ImgOver(TImgRGB C, Byte A, TImgRGB Back) {
    auto over = [A](Byte c, Byte b) { return Byte((c * A + b * (255 - A)) / 255); };
    return TImgRGB{over(C.b, Back.b), over(C.g, Back.g), over(C.r, Back.r)};
}

// What a reader fails with when the data ends before the picture does; the rows read stay in the
// bitmap.
inline constexpr const char* ImgCutShortText = "The file ends before the picture does.";
// What a reader fails with when the data holds what no coder writes (a code its table does not
// hold, a run past its row, data that libjpeg calls corrupt, codes that end inside a whole strip)
// though the file goes on; the rows decoded stay in the bitmap, as far as they go.
inline constexpr const char* ImgDamagedText = "The file's picture data is damaged.";

// How a zlib stream (Deflate data with its Adler-32 check) ended: at its end with the check
// matching, in data no coder writes or a check that does not match (damage), or with the data
// before its end.
enum class TImgInflateEnd { Whole, Damaged, Unended };
// Inflates Data (Size bytes) into Out, at most Most bytes, as far as the data gives them; the
// stream is then followed to its end (up to 64 KiB past Most, bytes no picture uses) so that its
// check is made. Every zlib stream a reader inflates goes through TImgInflater (img_inflater.h),
// as this does, so that its end reaches the reader's damage rule.
TImgInflateEnd ImgInflate(const Byte* Data, size_t Size, Int64 Most, std::vector<Byte>& Out);

// Whether a read that failed with Failure leaves the part of its picture it decoded to be shown
// (the file is cut short, or its data damaged): the picture is shown, and the reason says that it
// is not whole.
inline bool ImgShowsPartRead(const std::string& Failure) {
    return Failure == ImgCutShortText || Failure == ImgDamagedText;
}

// Ends a read that decoded part of its picture, Why being ImgCutShortText or ImgDamagedText: the
// read fails with it, the rows decoded staying in Bitmap; with nothing decoded (Decoded 0) the picture
// is refused as any other, its bitmap emptied, so that no blank picture passes for it.
void ImgFailPartRead(const TProgressRec& Progress, TBitmap* Bitmap, Int64 Decoded, const char* Why);

// What a reader fails with when the page or frame asked for (Index, from 0) is not among the Count
// the file holds ("page", "frame"): the picture the target held stays, and nothing is read.
std::string ImgNoSuchPictureText(const char* What, Integer Index, Integer Count);

// Called inside a reader's catch block: fails the read with what went wrong, no memory for the
// picture or data that could not be read.
void ImgFailOnException(const TProgressRec& Progress);

// Tells the progress handler how far a reader or writer has come, in percent.
inline void ReportPercent(const TProgressRec& Progress, Integer Percent) {
    if (Progress.OnProgress) Progress.OnProgress(Progress.Sender, Percent);
}

// Pixels per metre as dots per inch, rounded half to even; a result that is not positive gives
// Default.
Integer ImgDpiFromPelsPerMetre(Int64 PelsPerMetre, Integer Default);

// The rows of a stored image, read from the stream in order a block at a time. A row the data
// does not hold in full is not handed out, unless only its padding is missing.
class TImgRowReader {
public:
    // Rows of RowBytes bytes whose first UsedBytes hold pixels (0: all of them); a last row cut
    // short in its padding alone is still given, its missing bytes zero.
    TImgRowReader(TStream* Stream, Integer RowBytes, Integer Rows, Integer UsedBytes = 0);
    // The next row, or null once the data has ended.
    const Byte* Next();

private:
    TStream* FStream;
    Integer FRowBytes, FRowsLeft, FBlockRows = 1, FUsedBytes;
    Integer FIndex = 0, FValid = 0;
    std::vector<Byte> FBuffer;
};

// The colour table of a stored bitmap (framework/dib_reader.h), read from the stream: Count entries
// of EntrySize bytes, blue, green, red first. At most 256 are kept, the rest are read past.
class TImgPaletteTable {
public:
    TImgPaletteTable(TStream* Stream, Int64 Count, Integer EntrySize);
    std::vector<TImgRGB> Colours;
    // Entry Index; black past the table.
    TImgRGB Colour(unsigned Index) const { return Index < Colours.size() ? Colours[Index] : TImgRGB{}; }
    // The format of the bitmap's rows with this table.
    TDibRowFormat RowFormat(const TDibHeader& Header) const;

private:
    std::vector<Byte> FRaw;
    Integer FEntrySize;
};

// Output collected in memory and written to the stream a block at a time (WriteBuffer: a failed
// write raises). The buffer grows with what is put, so a small image costs a small buffer.
class TImgBlockWriter {
public:
    explicit TImgBlockWriter(TStream* Stream) : FStream(Stream) {}
    void Put(const void* Data, size_t Count) {
        const Byte* b = static_cast<const Byte*>(Data);
        FBuffer.insert(FBuffer.end(), b, b + Count);
        if (FBuffer.size() >= kBlock) Flush();
    }
    void Flush() {
        if (!FBuffer.empty()) FStream->WriteBuffer(FBuffer.data(), Int64(FBuffer.size()));
        FBuffer.clear();
    }

private:
    static constexpr size_t kBlock = size_t(1) << 18;
    TStream* FStream;
    std::vector<Byte> FBuffer;
};

// The pixels a writer writes at Depth bits (1, 4, 8 or 24) and their palette. At 1 bit: a 1-bit
// bitmap as it is with the colours black, white; a 24-bit bitmap of exactly two colours as the
// 1-bit image of those colours, the darker first; one of a single colour as set bits (a light
// colour, after black) or clear bits (a dark one, before white), so that it is written exactly;
// any other bitmap as a copy dithered to black and white. Deeper: a 24-bit bitmap as it is, a 1-bit one expanded; at 2 to 8 bits a quantizer over
// it fills a palette of 2^Depth entries (entries it does not fill are black).
class TImgWriteSource {
public:
    TImgWriteSource(TBitmap* Source, Integer Depth);
    ~TImgWriteSource();
    TBitmap* Bitmap;
    std::vector<TImgRGB> Palette;
    std::unique_ptr<TImgQuantizer> Quantizer;

private:
    std::unique_ptr<TBitmap> FOwn;
};
