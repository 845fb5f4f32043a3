#include "imaging/formats/tiff_codec.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "imaging/bitmap_rows.h"
#include "imaging/formats/ccitt_codec.h"
#include "imaging/formats/codec_support.h"
#include "imaging/formats/give_way_stream.h"
#include "imaging/formats/img_inflater.h"
#include "imaging/formats/lzw_coders.h"
#include "imaging/formats/orientation.h"
#include "imaging/img_utils.h"
#include "imaging/quantizer.h"

// Offsets in a TIFF count from the stream position where its header starts, on reading and on
// writing, so a TIFF after a stream header reads and writes like a file of its own.

namespace {

enum : Word {
    tagImageWidth = 256,
    tagImageLength = 257,
    tagBitsPerSample = 258,
    tagCompression = 259,
    tagPhotometric = 262,
    tagFillOrder = 266,
    tagDocumentName = 269,
    tagImageDescription = 270,
    tagStripOffsets = 273,
    tagOrientation = 274,
    tagSamplesPerPixel = 277,
    tagRowsPerStrip = 278,
    tagStripByteCounts = 279,
    tagXResolution = 282,
    tagYResolution = 283,
    tagPlanarConfiguration = 284,
    tagPageName = 285,
    tagXPosition = 286,
    tagYPosition = 287,
    tagT4Options = 292,
    tagResolutionUnit = 296,
    tagPageNumber = 297,
    tagSoftware = 305,
    tagPredictor = 317,
    tagColorMap = 320,
    tagTileWidth = 322,
    tagTileLength = 323,
    tagExtraSamples = 338,
    tagSampleFormat = 339,
    tagXMP = 700,
    tagIPTC = 33723,
    tagPhotoshop = 34377,
    tagExifIFD = 34665,
    tagICCProfile = 34675,
    tagGPSIFD = 34853,
};

enum : Word {
    ftByte = 1,
    ftAscii = 2,
    ftShort = 3,
    ftLong = 4,
    ftRational = 5,
    ftSByte = 6,
    ftSShort = 8,
    ftSLong = 9,
    ftIfd = 13,
    ftLong8 = 16,
    ftSLong8 = 17,
    ftIfd8 = 18
};

enum : Integer {
    cmNone = 1,
    cmHuffman = 2,
    cmGroup3 = 3,
    cmGroup4 = 4,
    cmLZW = 5,
    cmDeflate = 8,
    cmDeflateOld = 32946,
    cmPackBits = 32773,
};

enum : Integer { sfUnsigned = 1, sfSigned = 2, sfFloat = 3 };

enum : Integer { phWhiteIsZero = 0, phBlackIsZero = 1, phRGB = 2, phPalette = 3, phCMYK = 5, phCIELab = 8 };

// Bytes of one value of a field type (0 for types this codec does not know).
Integer TypeSize(Word Type) {
    switch (Type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 5: case 10: case 12: case 16: case 17: case 18: return 8;
    default: return 0;
    }
}

// Whether values of the field type are whole numbers: BYTE, SHORT, LONG, LONG8, their signed
// kinds and the directory offsets (IFD, IFD8). A number entry of any other type (text, bytes
// of no defined kind, fractions or a type TIFF does not define) holds no number to read.
bool IsIntegerType(Word Type) {
    switch (Type) {
    case ftByte: case ftShort: case ftLong: case ftSByte: case ftSShort: case ftSLong: case ftIfd:
    case ftLong8: case ftSLong8: case ftIfd8: return true;
    default: return false;
    }
}

// ---- reading -----------------------------------------------------------------------------------

// The TIFF in the stream from Base on, in its byte order.
class TTiffFile {
public:
    TTiffFile(TStream* Stream, Int64 Base) : FStream(Stream), FBase(Base), FSize(Stream->GetSize() - Base) {}

    bool BigEndian = false;
    // A BigTIFF: offsets and counts of 8 bytes, directory entries of 20.
    bool Big = false;
    Int64 Size() const { return FSize; }
    // Bytes of an offset, of a directory's entry count and of an entry.
    Integer OffsetBytes() const { return Big ? 8 : 4; }
    Integer CountBytes() const { return Big ? 8 : 2; }
    Integer EntryBytes() const { return Big ? 20 : 12; }

    // Reads Count bytes at Offset; false (nothing read) when they are not all in the file.
    bool ReadAt(Int64 Offset, void* Dest, Int64 Count) {
        if (Offset < 0 || Count < 0 || Offset + Count > FSize) return false;
        FStream->SetPosition(FBase + Offset);
        return FStream->Read(Dest, Count) == Count;
    }
    // Up to Count bytes at Offset (fewer at the end of the file), with room for Spare bytes more.
    std::vector<Byte> ReadUpTo(Int64 Offset, Int64 Count, size_t Spare = 0) {
        std::vector<Byte> data;
        if (Offset < 0 || Offset >= FSize || Count <= 0) return data;
        const size_t n = size_t(std::min(Count, FSize - Offset));
        data.reserve(n + Spare);
        data.resize(n);
        FStream->SetPosition(FBase + Offset);
        data.resize(size_t(std::max<Int64>(FStream->Read(data.data(), Int64(data.size())), 0)));
        return data;
    }

    Word U16(const Byte* p) const { return BigEndian ? Word((p[0] << 8) | p[1]) : LoadLE16(p); }
    Cardinal U32(const Byte* p) const {
        return BigEndian ? (Cardinal(p[0]) << 24) | (Cardinal(p[1]) << 16) | (Cardinal(p[2]) << 8) | p[3]
                         : LoadLE32(p);
    }
    UInt64 U64(const Byte* p) const {
        const UInt64 a = U32(p), b = U32(p + 4);
        return BigEndian ? (a << 32) | b : (b << 32) | a;
    }
    // An offset or a count of the file's own size, a directory's entry count.
    UInt64 Offset(const Byte* p) const { return Big ? U64(p) : U32(p); }
    UInt64 EntryCount(const Byte* p) const { return Big ? U64(p) : U16(p); }

private:
    TStream* FStream;
    Int64 FBase;
    Int64 FSize;
};

struct TEntry {
    Word Tag = 0;
    Word Type = 0;
    UInt64 Count = 0;
    Byte Value[8] = {};
};

// An entry read for its numbers that holds none the reader takes: it is of a type that holds no
// whole numbers, or Negative, of a signed type holding one below 0.
struct TUnreadEntry {
    TEntry Entry;
    bool Negative = false;
};

// The values of entries. Values that fit into the entry's value field (four bytes, eight in a
// BigTIFF) are there (the first one at the start of the field); longer ones are at the offset the
// field holds.
class TEntryReader {
public:
    explicit TEntryReader(TTiffFile& File) : FFile(File) {}

    // Up to Limit numbers of an entry of whole numbers (fewer when the file ends first). An entry
    // of another type, or of a signed type holding a number below 0, gives none, and the first
    // such entry read is kept (Unread): its page is not to be read with a default in its place.
    std::vector<UInt64> Numbers(const TEntry& E, Int64 Limit) {
        std::vector<UInt64> out;
        if (!IsIntegerType(E.Type)) {
            if (!FUnread) FUnread = TUnreadEntry{E, false};
            return out;
        }
        const Integer size = TypeSize(E.Type);
        const bool signedType = E.Type == ftSByte || E.Type == ftSShort || E.Type == ftSLong || E.Type == ftSLong8;
        const Int64 count = Int64(std::min<UInt64>(E.Count, UInt64(std::max<Int64>(Limit, 0))));
        const std::vector<Byte> raw = Raw(E, count * size);
        out.reserve(raw.size() / size_t(size));
        for (size_t at = 0; at + size_t(size) <= raw.size(); at += size_t(size)) {
            const UInt64 n = size == 1   ? raw[at]
                             : size == 2 ? FFile.U16(&raw[at])
                             : size == 4 ? FFile.U32(&raw[at])
                                         : FFile.U64(&raw[at]);
            if (signedType && (n >> (8 * size - 1)) != 0) {
                if (!FUnread) FUnread = TUnreadEntry{E, true};
                return {};
            }
            out.push_back(n);
        }
        return out;
    }
    UInt64 Number(const TEntry& E, UInt64 Default) {
        const std::vector<UInt64> v = Numbers(E, 1);
        return v.empty() ? Default : v[0];
    }
    // A RATIONAL (a zero denominator counts as 1); Default when the entry is no RATIONAL.
    double Rational(const TEntry& E, double Default) {
        if (E.Type != ftRational || E.Count < 1) return Default;
        const std::vector<Byte> raw = Raw(E, 8);
        if (raw.size() < 8) return Default;
        const Cardinal num = FFile.U32(raw.data()), den = FFile.U32(raw.data() + 4);
        return double(num) / double(den == 0 ? 1 : den);
    }
    // The bytes of a BYTE or UNDEFINED entry (fewer when the file ends first).
    std::vector<Byte> Bytes(const TEntry& E) {
        return TypeSize(E.Type) == 1 ? Raw(E, Int64(E.Count)) : std::vector<Byte>{};
    }
    // An ASCII entry up to its first zero.
    std::string Text(const TEntry& E) {
        const std::vector<Byte> raw = Raw(E, Int64(std::min<UInt64>(E.Count, 65536)));
        std::string s(raw.begin(), raw.end());
        const size_t zero = s.find('\0');
        return zero == std::string::npos ? s : s.substr(0, zero);
    }
    const std::optional<TUnreadEntry>& Unread() const { return FUnread; }
    // Whether the values of an entry read lie (in part) past the end of the file.
    bool ValuesCut() const { return FValuesCut; }

private:
    std::vector<Byte> Raw(const TEntry& E, Int64 Bytes) {
        const UInt64 size = UInt64(TypeSize(E.Type));
        if (size == 0) return {};
        const Int64 inside = FFile.OffsetBytes();
        if (E.Count <= UInt64(inside) / size)
            return std::vector<Byte>(E.Value, E.Value + std::min<Int64>(Bytes, Int64(E.Count * size)));
        const UInt64 at = FFile.Offset(E.Value);
        std::vector<Byte> raw;
        if (at <= UInt64(FFile.Size())) raw = FFile.ReadUpTo(Int64(at), Bytes);
        FValuesCut = FValuesCut || Int64(raw.size()) < Bytes;
        return raw;
    }

    TTiffFile& FFile;
    std::optional<TUnreadEntry> FUnread;
    bool FValuesCut = false;
};

// What a page's directory says.
struct TTiffVars {
    Int64 Width = 0;
    Int64 Height = 0;
    Integer Samples = 1;
    Integer Bits = 1;
    bool UnequalBits = false;
    Int64 RowsPerStrip = 0;  // 0: the image length
    Int64 TileWidth = -1;
    Int64 TileLength = -1;
    Integer Photometric = phRGB;
    Integer Planar = 1;
    Integer Compression = cmNone;
    Integer Predictor = 1;
    Integer SampleFormat = sfUnsigned;
    Integer ResolutionUnit = 2;
    double XResolution = 0;
    double YResolution = 0;
    double XPosition = 0;
    double YPosition = 0;
    UInt64 T4Options = 0;
    Integer FillOrder = 1;
    Integer Orientation = 1;
    std::string DocumentName, ImageDescription, PageName, Software;
    Integer PageNumber = 0;
    Integer TotalPages = 0;
    std::vector<UInt64> StripOffsets, StripByteCounts;
    std::vector<UInt64> ColorMap;  // 3 x 2^bits values when present
    bool HasColorMap = false;
    // What the first sample past the colours holds (ExtraSamples): 0 nothing said, 1 alpha the
    // colours are already multiplied by (associated), 2 alpha they are not (unassociated).
    Integer ExtraSample = 0;
    // What the page holds besides its picture, its tags classed (ClassTags): a colour profile (its
    // data), camera data (an Exif or GPS directory), XMP, IPTC (alone or in Photoshop's
    // resources), and how many other tags the reader passes over.
    bool HasICCProfile = false;
    std::vector<Byte> ICCProfile;
    bool HasExif = false;
    bool HasXMP = false;
    bool HasIPTC = false;
    Integer OtherTags = 0;
    bool CountTooLarge = false;  // an entry read declares more values than the whole file holds
    // The first entry read for its numbers that holds none the reader takes.
    std::optional<TUnreadEntry> Unread;
    bool ValuesCut = false;  // the values of an entry read run past the end of the file
};

TTiffVars ReadVars(TTiffFile& File, const std::vector<TEntry>& Entries) {
    TTiffVars v;
    TEntryReader r(File);
    // Arrays are never longer than the file could hold.
    const Int64 most = File.Size() / 2 + 1;
    for (const TEntry& e : Entries) {
        bool read = true;
        switch (e.Tag) {
        case tagImageWidth: v.Width = Int64(std::min<UInt64>(r.Number(e, 0), 0x7FFFFFFF)); break;
        case tagImageLength: v.Height = Int64(std::min<UInt64>(r.Number(e, 0), 0x7FFFFFFF)); break;
        case tagSamplesPerPixel: v.Samples = Integer(std::min<UInt64>(r.Number(e, 1), 65535)); break;
        case tagBitsPerSample: {
            const std::vector<UInt64> bits = r.Numbers(e, 65535);
            if (!bits.empty()) v.Bits = Integer(std::min<UInt64>(bits[0], 65535));
            for (UInt64 b : bits)
                if (b != bits[0]) v.UnequalBits = true;
            break;
        }
        case tagRowsPerStrip: {
            // The largest value, as the 32-bit one, stands for all the rows.
            const UInt64 rows = r.Number(e, 0);
            v.RowsPerStrip = rows >= 0xFFFFFFFFu ? 0 : Int64(rows);
            break;
        }
        case tagTileWidth: v.TileWidth = Int64(std::min<UInt64>(r.Number(e, 0), 0x7FFFFFFF)); break;
        case tagTileLength: v.TileLength = Int64(std::min<UInt64>(r.Number(e, 0), 0x7FFFFFFF)); break;
        case tagPhotometric: v.Photometric = Integer(r.Number(e, phRGB)); break;
        case tagPlanarConfiguration: v.Planar = Integer(r.Number(e, 1)); break;
        case tagCompression: v.Compression = Integer(r.Number(e, cmNone)); break;
        case tagPredictor: v.Predictor = Integer(r.Number(e, 1)); break;
        case tagSampleFormat: v.SampleFormat = Integer(r.Number(e, sfUnsigned)); break;
        case tagResolutionUnit: v.ResolutionUnit = Integer(r.Number(e, 2)); break;
        case tagXResolution: v.XResolution = r.Rational(e, 0); break;
        case tagYResolution: v.YResolution = r.Rational(e, 0); break;
        case tagXPosition: v.XPosition = r.Rational(e, 0); break;
        case tagYPosition: v.YPosition = r.Rational(e, 0); break;
        case tagT4Options: v.T4Options = r.Number(e, 0); break;
        case tagFillOrder: v.FillOrder = Integer(r.Number(e, 1)); break;
        case tagOrientation: v.Orientation = Integer(std::min<UInt64>(r.Number(e, 1), 9)); break;
        case tagDocumentName: v.DocumentName = r.Text(e); break;
        case tagImageDescription: v.ImageDescription = r.Text(e); break;
        case tagPageName: v.PageName = r.Text(e); break;
        case tagSoftware: v.Software = r.Text(e); break;
        case tagPageNumber: {
            const std::vector<UInt64> n = r.Numbers(e, 2);
            v.PageNumber = n.size() > 0 ? Integer(n[0]) : 0;
            v.TotalPages = n.size() > 1 ? Integer(n[1]) : 0;
            break;
        }
        case tagStripOffsets: v.StripOffsets = r.Numbers(e, most); break;
        case tagStripByteCounts: v.StripByteCounts = r.Numbers(e, most); break;
        case tagColorMap:
            v.ColorMap = r.Numbers(e, 3 * 65536);
            v.HasColorMap = true;
            break;
        case tagExtraSamples: v.ExtraSample = Integer(std::min<UInt64>(r.Number(e, 0), 65535)); break;
        default: read = false; break;
        }
        if (read && TypeSize(e.Type) > 0 && e.Count > UInt64(File.Size()) / UInt64(TypeSize(e.Type)))
            v.CountTooLarge = true;
    }
    v.Unread = r.Unread();
    v.ValuesCut = r.ValuesCut();
    return v;
}

// The tags that describe the picture (its size, layout, coding, strips, colours, resolution and
// place) or its texts the writer writes again; every other tag is something the page holds besides.
bool PictureTag(Word Tag) {
    switch (Tag) {
        case 254:  // NewSubfileType
        case 255:  // SubfileType
        case tagImageWidth:
        case tagImageLength:
        case tagBitsPerSample:
        case tagCompression:
        case tagPhotometric:
        case 263:  // Threshholding
        case tagFillOrder:
        case tagDocumentName:
        case tagImageDescription:
        case tagStripOffsets:
        case tagOrientation:
        case tagSamplesPerPixel:
        case tagRowsPerStrip:
        case tagStripByteCounts:
        case 280:  // MinSampleValue
        case 281:  // MaxSampleValue
        case tagXResolution:
        case tagYResolution:
        case tagPlanarConfiguration:
        case tagPageName:
        case tagXPosition:
        case tagYPosition:
        case tagT4Options:
        case 293:  // T6Options
        case tagResolutionUnit:
        case tagPageNumber:
        case tagPredictor:
        case tagColorMap:
        case tagTileWidth:
        case tagTileLength:
        case 324:  // TileOffsets
        case 325:  // TileByteCounts
        case tagExtraSamples:
        case tagSampleFormat:
        case 340:  // SMinSampleValue
        case 341:  // SMaxSampleValue
            return true;
        default: return false;
    }
}

// Classes every tag of a page's directory: the picture's own, a colour profile (read, at most a
// file's worth), camera data, XMP, IPTC, or another tag the reader passes over.
void ClassTags(TTiffFile& File, const std::vector<TEntry>& Entries, TTiffVars& V) {
    for (const TEntry& e : Entries) {
        switch (e.Tag) {
            case tagICCProfile:
                V.HasICCProfile = e.Count > 0;
                if (TypeSize(e.Type) == 1 && e.Count <= UInt64(File.Size())) {
                    V.ICCProfile = TEntryReader(File).Bytes(e);
                    if (V.ICCProfile.size() != e.Count) V.ICCProfile.clear();
                }
                break;
            case tagExifIFD:
            case tagGPSIFD: V.HasExif = V.HasExif || e.Count > 0; break;
            case tagXMP: V.HasXMP = V.HasXMP || e.Count > 0; break;
            case tagIPTC:
            case tagPhotoshop: V.HasIPTC = V.HasIPTC || e.Count > 0; break;
            default:
                if (!PictureTag(e.Tag)) ++V.OtherTags;
                break;
        }
    }
}

// The colour map as a palette of 2^bits entries (at most 65536), each component the high byte of
// its 16-bit value; entries the map does not hold are black.
std::vector<TImgRGB> PaletteOf(const TTiffVars& V) {
    const size_t n = size_t(1) << std::min(std::max(V.Bits, 0), 16);
    std::vector<TImgRGB> p(n);
    const std::vector<UInt64>& m = V.ColorMap;
    for (size_t i = 0; i < n; ++i) {
        auto at = [&](size_t k) { return k < m.size() ? Byte(m[k] >> 8) : Byte(0); };
        p[i] = ImgRGB(at(i), at(n + i), at(2 * n + i));
    }
    return p;
}

// ---- strips ------------------------------------------------------------------------------------

// The most bytes Bytes bytes of strip data can decode to: PackBits repeats one byte at most 128
// times for two; an LZW code takes at least 9 bits and stands for at most 4096 bytes (a string is
// shorter than the table). Fax rows take at least one bit each, whatever their length.
Int64 MostDecoded(Integer Compression, Int64 Bytes) {
    switch (Compression) {
    case cmPackBits: return Bytes * 64;
    case cmLZW: return Bytes * 8 / 9 * 4096 + 4096;
    case cmDeflate:
    case cmDeflateOld: return Bytes * 1032 + 4096;  // Deflate's largest ratio, with a header's slack
    default: return Bytes;
    }
}

bool IsFaxCompression(Integer Compression) {
    return Compression == cmHuffman || Compression == cmGroup3 || Compression == cmGroup4;
}

bool IsDeflate(Integer Compression) {
    return Compression == cmDeflate || Compression == cmDeflateOld;
}

// The compressions whose rows are decoded; a page in another (the JPEG ones) is refused.
bool DecodesCompression(Integer Compression) {
    return Compression == cmNone || Compression == cmLZW || Compression == cmPackBits || IsDeflate(Compression) ||
           IsFaxCompression(Compression);
}

// Whether rows of the compression carry horizontal differencing (the other codings ignore the tag).
bool Predicts(const TTiffVars& V) {
    return V.Compression == cmLZW || IsDeflate(V.Compression);
}

// Horizontal differencing is undone for 8 and 16-bit samples.
bool UndoesPredictor(const TTiffVars& V) {
    return !Predicts(V) || V.Predictor == 1 || (V.Predictor == 2 && (V.Bits == 8 || V.Bits == 16));
}

// PackBits data read across rows: a run or literal block may go on into the next row.
class TPackBitsReader {
public:
    TPackBitsReader(const Byte* Data, size_t Size) : FData(Data), FSize(Size) {}

    // True when no byte is left to give.
    bool Ended() const { return FRepeat == 0 && FPos >= FSize; }

    // Gives Count bytes; false when the data ends before them (the rest of Out is then zeros).
    bool Read(Byte* Out, size_t Count) {
        size_t done = 0;
        while (done < Count) {
            if (FRepeat > 0) {
                const size_t n = std::min(FRepeat, Count - done);
                std::memset(Out + done, FValue, n);
                FRepeat -= n;
                done += n;
                continue;
            }
            if (FLiteral > 0) {
                const size_t n = std::min({FLiteral, Count - done, FSize - FPos});
                if (n == 0) break;
                std::memcpy(Out + done, FData + FPos, n);
                FPos += n;
                FLiteral -= n;
                done += n;
                continue;
            }
            if (FPos >= FSize) break;
            const auto n = static_cast<signed char>(FData[FPos++]);
            if (n >= 0) {
                FLiteral = size_t(n) + 1;
            } else if (n != -128) {
                if (FPos >= FSize) break;
                FRepeat = size_t(1 - n);
                FValue = FData[FPos++];
            }
        }
        if (done < Count) {
            std::memset(Out + done, 0, Count - done);
            FLiteral = 0;
        }
        return done == Count;
    }

private:
    const Byte* FData;
    size_t FSize;
    size_t FPos = 0;
    size_t FRepeat = 0;
    size_t FLiteral = 0;
    Byte FValue = 0;
};

// The rows of one strip (or one strip of a plane), decoded one at a time: from its Data, or for
// Deflate from its Source, inflated a row at a time as the rows are asked for (so that a reader
// that stops between rows stops inside a long strip too).
class TStripRows {
public:
    TStripRows(const TTiffVars& V, std::vector<Byte> Data, TImgInflater::TSource Source, Int64 RowLength,
               TTIFFLZWDecompress LZW)
        : FVars(V), FData(std::move(Data)), FRowLength(RowLength), FLZW(LZW), FPackBits(nullptr, 0) {
        if (IsDeflate(V.Compression)) FInflater = std::make_unique<TImgInflater>(std::move(Source));
        FDataSize = FData.size();
        FData.push_back(0);  // never an empty buffer: the LZW decoder takes its address
        // Fill order 2 stores the bits of each byte least significant first; the fax decoders
        // read them so, other data is turned round first.
        if (V.FillOrder == 2 && !IsFax())
            for (Byte& b : FData) ReverseBits8(b);
        FPackBits = TPackBitsReader(FData.data(), FDataSize);
        if (IsFax()) FReference.assign(size_t((V.Width + 7) / 8), 0xFF);
    }
    ~TStripRows() {
        if (FState) FLZW(nullptr, 0, FState, 0);
    }
    TStripRows(const TStripRows&) = delete;
    TStripRows& operator=(const TStripRows&) = delete;

    // Decodes the next row into Out (RowLength bytes). True only when the strip's data gave the
    // whole row soundly; a row its data ends inside (a strip cut short, a stream or runs that stop
    // early), or holds codes no coder writes in, gives false, whatever the compression: such a row
    // is not shown, and the page's read stops there saying why.
    bool Next(Byte* Out) {
        const Integer width = Integer(FVars.Width);
        switch (FVars.Compression) {
            case cmDeflate:
            case cmDeflateOld: {
                const size_t n = FInflater->Read(Out, size_t(FRowLength));
                std::memset(Out + n, 0, size_t(FRowLength) - n);
                // (Fill order 2 stores the bits of each byte least significant first.)
                if (FVars.FillOrder == 2)
                    for (size_t i = 0; i < n; ++i) ReverseBits8(Out[i]);
                return Int64(n) == FRowLength;
            }
            case cmNone: {
                const size_t n = FPos < FDataSize ? size_t(std::min<Int64>(FRowLength, Int64(FDataSize - FPos))) : 0;
                if (n) std::memcpy(Out, FData.data() + FPos, n);
                std::memset(Out + n, 0, size_t(FRowLength) - n);
                FPos += size_t(FRowLength);
                return Int64(n) == FRowLength;
            }
        case cmPackBits: return FPackBits.Read(Out, size_t(FRowLength));
        // A fax row with codes no run or mode has is damage: the rows from it on are not shown.
        case cmHuffman: {
            const size_t at = std::min(FPos, FDataSize);
            bool damaged = false, cut = false;
            FPos = at + size_t(CCITTDecodeMH(Out, FData.data() + at, Int64(FDataSize - at), width, FVars.FillOrder,
                                             &damaged, &cut));
            return !damaged && !cut;
        }
        case cmGroup3:
        case cmGroup4: {
            bool damaged = false, cut = false;
            if (FVars.Compression == cmGroup4 || (FVars.T4Options & 1))
                FBit = CCITTDecode2D(Out, FData.data(), Int64(FDataSize), width, FVars.FillOrder, FBit,
                                     FReference.data(), &damaged, &cut);
            else
                FBit = CCITTDecode1D(Out, FData.data(), Int64(FDataSize), width, FVars.FillOrder, FBit, &damaged, &cut);
            return !damaged && !cut;
        }
        // The program's own decoder tells a row its data ends inside (it gives zeros for it).
        case cmLZW: {
            const Byte* row =
                FLZW(FData.data(), Integer(FRowLength), FState, Integer(std::min<size_t>(FDataSize, 0x7FFFFFFF)));
            if (!row) return false;
            std::memcpy(Out, row, size_t(FRowLength));
            FDecoded += FRowLength;
            return !(FLZW == &TiffLZWDecode && TiffLZWDecodeShort(FState));
        }
        default:  // pages in other compressions are refused before any row
            std::memset(Out, 0, size_t(FRowLength));
            return true;
        }
    }

    bool IsFax() const { return IsFaxCompression(FVars.Compression); }

    // Whether the strip's coded data did not end as its coding ends (a Deflate stream with data
    // no coder writes, a check that does not match, or no end): its rows are not to be trusted.
    bool EndedBadly() { return FInflater && FInflater->End() != TImgInflateEnd::Whole; }

    // True when the strip's data can give no further row (for LZW: when the rows given are as many
    // bytes as its data can decode to); the rows left are not decoded.
    bool Exhausted() const {
        switch (FVars.Compression) {
            case cmNone:
            case cmHuffman: return FPos >= FDataSize;
            case cmDeflate:
            case cmDeflateOld: return FInflater->Ended();
            case cmPackBits: return FPackBits.Ended();
            case cmGroup3:
            case cmGroup4: return FBit >= Int64(FDataSize) * 8;
            case cmLZW: return FDecoded >= MostDecoded(cmLZW, Int64(FDataSize));
            default: return true;
        }
    }

private:
    const TTiffVars& FVars;
    std::vector<Byte> FData;
    size_t FDataSize = 0;
    Int64 FRowLength;
    TTIFFLZWDecompress FLZW;
    std::unique_ptr<TImgInflater> FInflater;
    void* FState = nullptr;
    size_t FPos = 0;
    Int64 FBit = 0;
    Int64 FDecoded = 0;
    std::vector<Byte> FReference;
    TPackBitsReader FPackBits;
};

// ---- converting rows ---------------------------------------------------------------------------

// An 8-bit CIELab pixel (L* over 0..255 for 0..100, a* and b* signed bytes) in sRGB: the
// colour's XYZ under the D50 white the format refers to, adapted to the D65 white of sRGB
// (Bradford), through sRGB's primaries and transfer curve.
void CIELabPixel(Byte L, Byte A, Byte B, TImgRGB& Out) {
    const double ls = L * 100.0 / 255.0;
    const double as = static_cast<signed char>(A), bs = static_cast<signed char>(B);
    constexpr double kEpsilon = 216.0 / 24389.0, kKappa = 24389.0 / 27.0;
    auto inverse = [&](double f) { return f * f * f > kEpsilon ? f * f * f : (116 * f - 16) / kKappa; };
    const double fy = (ls + 16) / 116;
    const double x = 0.96422 * inverse(fy + as / 500);
    const double y = ls > kKappa * kEpsilon ? fy * fy * fy : ls / kKappa;
    const double z = 0.82521 * inverse(fy - bs / 200);
    // D50 to D65, then to linear sRGB, in one matrix.
    const double r = 3.1338561 * x - 1.6168667 * y - 0.4906146 * z;
    const double g = -0.9787684 * x + 1.9161415 * y + 0.0334540 * z;
    const double b = 0.0719453 * x - 0.2289914 * y + 1.4052427 * z;
    auto encode = [](double c) {
        c = std::clamp(c, 0.0, 1.0);
        const double v = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
        return Byte(std::lround(v * 255));
    };
    Out.r = encode(r);
    Out.g = encode(g);
    Out.b = encode(b);
}

// How the decoded rows of a page become bitmap rows.
class TRowConverter {
public:
    TRowConverter(const TTiffVars& V, bool BigEndian) : FVars(V), FBigEndian(BigEndian) {
        FFax = IsFaxCompression(V.Compression);
        FLookAtDarra = V.Software.compare(0, 15, "Look@Darra v1.1") == 0;
        FAlphaSample = AlphaSampleOf(V);
        if (V.Photometric == phPalette) FPalette = V.HasColorMap ? PaletteOf(V) : GreyRamp(V.Bits);
        // A 1-bit palette page stays 1-bit only for a map of black and white.
        FMono = V.Bits == 1 && V.Samples == 1;
        if (FMono && V.Photometric == phPalette) {
            const TImgRGB black = ImgRGB(0, 0, 0), white = ImgRGB(255, 255, 255);
            if (FPalette[0] == black && FPalette[1] == white)
                FPaletteInvert = false;
            else if (FPalette[0] == white && FPalette[1] == black)
                FPaletteInvert = true;
            else
                FMono = false;
        }
    }

    bool Mono() const { return FMono; }

    // The sample of a pixel that holds its alpha: the first past its colours, where the file says
    // that it is alpha; -1 for none.
    static Integer AlphaSampleOf(const TTiffVars& V) {
        if (V.ExtraSample != 1 && V.ExtraSample != 2) return -1;
        const Integer ph = V.Photometric;
        const Integer colours = ph == phRGB || ph == phCIELab ? 3 : ph == phCMYK ? 4 : 1;
        return V.Samples > colours ? colours : -1;
    }

    // Bytes of one unpacked sample row for a row of Width pixels of Samples samples.
    Int64 UnpackedLength(Integer Samples) const {
        return Unpacks() ? FVars.Width * Samples : (FVars.Width * Samples * FVars.Bits + 7) / 8;
    }

    // Turns a decoded row of Samples samples a pixel into one byte a sample where the layout asks
    // for it (Raw to Out, which holds UnpackedLength bytes), swaps 16-bit samples of big-endian
    // files and undoes horizontal differencing.
    void Unpack(const Byte* Raw, Byte* Out, Integer Samples) const {
        const Int64 count = FVars.Width * Samples;
        const Integer bits = FVars.Bits;
        if (Unpacks()) {
            // Fax rows come with 1 for white runs, where the file's bits hold 0.
            const Cardinal top = (1u << bits) - 1, flip = FFax ? top : 0;
            if (8 % bits == 0) {
                // Samples never straddle a byte: each is a shift and a mask.
                const Integer perByte = 8 / bits;
                for (Int64 i = 0; i < count; ++i) {
                    const Integer shift = 8 - bits * Integer(i % perByte + 1);
                    Out[i] = Byte(((Raw[i / perByte] >> shift) & top) ^ flip);
                }
            } else {
                Int64 bit = 0;
                for (Int64 i = 0; i < count; ++i, bit += bits) {
                    Cardinal v = 0;
                    for (Integer k = 0; k < bits; ++k) {
                        const Int64 b = bit + k;
                        v = (v << 1) | ((Raw[b >> 3] >> (7 - (b & 7))) & 1);
                    }
                    Out[i] = Byte(v ^ flip);
                }
            }
        } else {
            std::memcpy(Out, Raw, size_t(UnpackedLength(Samples)));
            if (bits == 16 && FBigEndian)
                for (Int64 i = 0; i + 1 < count * 2; i += 2) std::swap(Out[i], Out[i + 1]);
        }
        if (FVars.Predictor == 2 && Predicts(FVars) && bits == 8) {
            for (Int64 i = Samples; i < count; ++i) Out[i] = Byte(Out[i] + Out[i - Samples]);
        } else if (FVars.Predictor == 2 && Predicts(FVars) && bits == 16) {
            for (Int64 i = Samples; i < count; ++i)
                StoreLE16(Out + 2 * i, Word(LoadLE16(Out + 2 * i) + LoadLE16(Out + 2 * (i - Samples))));
        }
        // Signed 16-bit samples start from the middle of the range: their top bit turned round,
        // they read as unsigned ones (an index is never signed). Signed bytes are taken as they
        // are stored, as ImageMagick takes them.
        if (FVars.SampleFormat == sfSigned && FVars.Photometric != phPalette && bits == 16)
            for (Int64 i = 0; i < count; ++i) Out[2 * i + 1] ^= 0x80;
        // Grey samples of fewer bits spread over 0..255, so the largest value is white.
        if (Unpacks() && (FVars.Photometric == phWhiteIsZero || FVars.Photometric == phBlackIsZero)) {
            const Cardinal top = (1u << bits) - 1;
            for (Int64 i = 0; i < count; ++i) Out[i] = Byte(Out[i] * 255u / top);
        }
    }

    // Whether Convert has a case for the page's layout; a page without one is refused.
    bool Converts() const {
        const TTiffVars& v = FVars;
        const Integer s = v.Samples, bits = v.Bits, ph = v.Photometric;
        const bool grey = ph == phWhiteIsZero || ph == phBlackIsZero;
        if (FMono) return grey || ph == phPalette;
        return (ph == phRGB && (s == 3 || s == 4) && (bits == 8 || bits == 16)) ||
               (ph == phRGB && s == 1 && bits == 16) || (ph == phPalette && s >= 1 && bits <= 8) ||
               (grey && s == 1 && (bits == 8 || bits == 4 || bits == 2)) || (grey && s == 1 && bits == 16) ||
               (ph == phCMYK && s == 4 && (bits == 8 || bits == 16)) || (ph == phCIELab && s == 3 && bits == 8);
    }

    // Converts an unpacked chunky row into bitmap row Dest (a layout Converts answers for), each
    // pixel laid over Back by its alpha where the page has one; true when a pixel of the row is not
    // opaque.
    bool Convert(const Byte* Row, void* Dest, const TImgRGB& Back) const {
        ConvertColours(Row, Dest);
        return FAlphaSample >= 0 && !FMono && LayOver(Row, static_cast<TImgRGB*>(Dest), Back);
    }

private:
    void ConvertColours(const Byte* Row, void* Dest) const {
        const TTiffVars& v = FVars;
        const Integer w = Integer(v.Width);
        const Integer s = v.Samples, bits = v.Bits;
        auto* rgb = static_cast<TImgRGB*>(Dest);
        const Integer ph = v.Photometric;
        const bool grey = ph == phWhiteIsZero || ph == phBlackIsZero;
        if (FMono) {
            const size_t n = size_t((w + 7) / 8);
            auto* out = static_cast<Byte*>(Dest);
            bool invert;
            if (ph == phPalette)
                invert = FPaletteInvert != FFax;  // fax rows hold 1 for the file's 0 bits
            else if (grey)
                invert = FFax ? ph == phBlackIsZero : ph == phWhiteIsZero;
            else
                return;
            for (size_t i = 0; i < n; ++i) out[i] = invert ? Byte(~Row[i]) : Row[i];
            return;
        }
        if (ph == phRGB && (s == 3 || s == 4) && bits == 8) {
            for (Integer x = 0; x < w; ++x, Row += s) rgb[x] = ImgRGB(Row[0], Row[1], Row[2]);
        } else if (ph == phRGB && (s == 3 || s == 4) && bits == 16) {
            // 16-bit samples (in little-endian order by now) keep their high byte.
            for (Integer x = 0; x < w; ++x, Row += 2 * s) rgb[x] = ImgRGB(Row[1], Row[3], Row[5]);
        } else if (ph == phRGB && s == 1 && bits == 16) {
            for (Integer x = 0; x < w; ++x) {
                const Word p = LoadLE16(Row + 2 * x);
                rgb[x] = ImgRGB(DibWidenChannel(p >> 10, 5), DibWidenChannel(p >> 5, 5), DibWidenChannel(p, 5));
            }
        } else if (ph == phPalette && s >= 1 && bits <= 8) {
            // The index is the first sample of a pixel; an alpha sample is laid over afterwards.
            for (Integer x = 0; x < w; ++x, Row += s) rgb[x] = Row[0] < FPalette.size() ? FPalette[Row[0]] : TImgRGB{};
        } else if (grey && s == 1 && (bits == 8 || bits == 4 || bits == 2)) {
            for (Integer x = 0; x < w; ++x) {
                const Byte g = ph == phBlackIsZero ? Row[x] : Byte(255 - Row[x]);
                rgb[x] = ImgRGB(g, g, g);
            }
        } else if (grey && s == 1 && bits == 16) {
            const Integer shift = FLookAtDarra ? 4 : 8;
            for (Integer x = 0; x < w; ++x) {
                Cardinal p = LoadLE16(Row + 2 * x);
                if (ph == phWhiteIsZero) p = 65535 - p;
                const Byte g = Byte(p >> shift);
                rgb[x] = ImgRGB(g, g, g);
            }
        } else if (ph == phCMYK && s == 4 && bits == 8) {
            for (Integer x = 0; x < w; ++x, Row += 4) {
                const Integer k = 255 - Row[3];
                rgb[x] = ImgRGB(Byte((255 - Row[0]) * k / 255), Byte((255 - Row[1]) * k / 255),
                                Byte((255 - Row[2]) * k / 255));
            }
        } else if (ph == phCMYK && s == 4 && bits == 16) {
            // Worked out in 16 bits and rounded to 8 (little-endian samples by now).
            auto channel = [](Cardinal ink, Cardinal k) { return Byte(((65535 - ink) * k / 65535 + 128) / 257); };
            for (Integer x = 0; x < w; ++x, Row += 8) {
                const Cardinal k = 65535 - LoadLE16(Row + 6);
                rgb[x] =
                    ImgRGB(channel(LoadLE16(Row), k), channel(LoadLE16(Row + 2), k), channel(LoadLE16(Row + 4), k));
            }
        } else if (ph == phCIELab && s == 3 && bits == 8) {
            for (Integer x = 0; x < w; ++x, Row += 3) CIELabPixel(Row[0], Row[1], Row[2], rgb[x]);
        }
    }

    // Lays the converted pixels of Row over Back by their alpha samples (16-bit ones by their high
    // byte); true when one of them is not opaque. Associated alpha has already weighted the colours.
    bool LayOver(const Byte* Row, TImgRGB* Pixels, const TImgRGB& Back) const {
        const Integer s = FVars.Samples, bits = FVars.Bits;
        const Cardinal top = (1u << std::clamp(bits, 1, 16)) - 1;
        const bool associated = FVars.ExtraSample == 1;
        auto add = [](Byte C, Byte A, Byte B) { return Byte(std::min(255, C + (B * (255 - A) + 127) / 255)); };
        bool clear = false;
        for (Int64 x = 0; x < FVars.Width; ++x) {
            const Int64 i = x * s + FAlphaSample;
            const Byte a = bits == 16 ? Row[2 * i + 1] : Unpacks() ? Byte(Row[i] * 255u / top) : Row[i];
            if (a == 255) continue;
            clear = true;
            TImgRGB& p = Pixels[x];
            p = associated ? TImgRGB{add(p.b, a, Back.b), add(p.g, a, Back.g), add(p.r, a, Back.r)}
                           : ImgOver(p, a, Back);
        }
        return clear;
    }

    // Samples other than 8 and 16 bits become one byte each, except the 1-bit rows of a 1-bit
    // bitmap (fax rows of a palette page of two colours included).
    bool Unpacks() const { return FVars.Bits < 8 && !FMono; }

    static std::vector<TImgRGB> GreyRamp(Integer Bits) {
        const size_t n = size_t(1) << std::min(std::max(Bits, 0), 16);
        std::vector<TImgRGB> p(n);
        for (size_t i = 0; i < n; ++i) {
            const Byte g = Byte(n > 1 ? i * 255 / (n - 1) : 0);
            p[i] = ImgRGB(g, g, g);
        }
        return p;
    }

    const TTiffVars& FVars;
    bool FBigEndian;
    bool FFax = false;
    bool FMono = false;
    bool FPaletteInvert = false;
    bool FLookAtDarra = false;
    Integer FAlphaSample = -1;
    std::vector<TImgRGB> FPalette;
};

// The longest row a reader decodes, and the most compressed bytes read for a strip whose byte
// count is missing (a generous bound over what any coding needs for its rows).
constexpr Int64 kMaxRowLength = Int64(1) << 27;

// The bytes a strip of RawBytes bytes of rows is read from: its byte count of them, or when that
// is missing a generous bound over what any coding needs for the rows. Uncompressed rows are read
// whole from the strip's offset whatever its byte count says, as the other readers read them.
Int64 StripBytes(const TTiffVars& V, size_t Index, Int64 RawBytes) {
    const UInt64 given = Index < V.StripByteCounts.size() ? V.StripByteCounts[Index] : 0;
    Int64 count = Int64(std::min<UInt64>(given, UInt64(1) << 62));
    if (count == 0) count = RawBytes * 16 + 4096;
    if (V.Compression == cmNone) count = std::max(count, RawBytes);
    return count;
}

std::vector<Byte> StripData(TTiffFile& File, const TTiffVars& V, size_t Index, Int64 RawBytes) {
    if (Index >= V.StripOffsets.size() || V.StripOffsets[Index] > UInt64(File.Size())) return {};
    // Room for the end byte TStripRows adds.
    return File.ReadUpTo(Int64(V.StripOffsets[Index]), StripBytes(V, Index, RawBytes), 1);
}

// The same bytes a part at a time, for a Deflate stream inflated as its rows are asked for.
TImgInflater::TSource StripSource(TTiffFile& File, const TTiffVars& V, size_t Index, Int64 RawBytes) {
    Int64 at = 0, left = 0;
    if (Index < V.StripOffsets.size() && V.StripOffsets[Index] <= UInt64(File.Size())) {
        at = Int64(V.StripOffsets[Index]);
        left = std::min(StripBytes(V, Index, RawBytes), File.Size() - at);
    }
    return [&File, at, left](Byte* Buffer, size_t Count) mutable {
        const Int64 n = std::min(Int64(Count), left);
        if (n <= 0 || !File.ReadAt(at, Buffer, n)) return size_t(0);
        at += n;
        left -= n;
        return size_t(n);
    };
}

// True when the strip's bytes go past the end of the file.
bool StripCutShort(const TTiffFile& File, const TTiffVars& V, size_t Index, Int64 RawBytes) {
    if (Index >= V.StripOffsets.size()) return false;
    if (Index >= V.StripByteCounts.size() && V.Compression != cmNone) return false;
    return V.StripOffsets[Index] >= UInt64(File.Size()) ||
           StripBytes(V, Index, RawBytes) > File.Size() - Int64(V.StripOffsets[Index]);
}

// What the header at the stream's position is.
enum class TTiffHeader { Classic, Big, NotTIFF, OtherVersion };

// Opens the TIFF at the stream's position: its byte order, whether it is a BigTIFF and where its
// first directory is.
TTiffHeader OpenTIFF(TTiffFile& File, UInt64& FirstDirectory) {
    Byte head[16] = {};
    if (!File.ReadAt(0, head, 8) || !((head[0] == 'I' && head[1] == 'I') || (head[0] == 'M' && head[1] == 'M')))
        return TTiffHeader::NotTIFF;
    File.BigEndian = head[0] == 'M';
    const Word version = File.U16(head + 2);
    if (version == 42) {
        FirstDirectory = File.U32(head + 4);
        return TTiffHeader::Classic;
    }
    // A BigTIFF names the size of its offsets, 8.
    if (version != 43 || File.U16(head + 4) != 8 || File.U16(head + 6) != 0) return TTiffHeader::OtherVersion;
    File.Big = true;
    FirstDirectory = File.ReadAt(8, head + 8, 8) ? File.U64(head + 8) : 0;
    return TTiffHeader::Big;
}

bool IsOpen(TTiffHeader Header) { return Header == TTiffHeader::Classic || Header == TTiffHeader::Big; }

// Why the header at the stream's position opens no TIFF.
std::string UnopenedTIFF(TTiffHeader Header) {
    return Header == TTiffHeader::OtherVersion ? "This TIFF file's header names a version that is not read."
                                               : "This file is not a TIFF file.";
}

// The directory chain from First, up to its end or a directory met before: each directory whose
// entry count is in the file is a page.
std::vector<Int64> WalkDirectories(TTiffFile& File, UInt64 First) {
    std::vector<Int64> pages;
    std::set<UInt64> visited;
    UInt64 ifd = First;
    const Integer countBytes = File.CountBytes(), offsetBytes = File.OffsetBytes();
    while (ifd != 0 && ifd < UInt64(File.Size()) && visited.insert(ifd).second) {
        Byte count[8];
        if (!File.ReadAt(Int64(ifd), count, countBytes)) break;
        pages.push_back(Int64(ifd));
        const UInt64 entries = File.EntryCount(count);
        if (entries > UInt64(File.Size()) / UInt64(File.EntryBytes())) break;
        Byte next[8];
        if (!File.ReadAt(Int64(ifd) + countBytes + Int64(entries) * File.EntryBytes(), next, offsetBytes)) break;
        ifd = File.Offset(next);
    }
    return pages;
}

// The entries of the directory at Directory (as many as are in the file); Cut tells whether the
// file ends before the entries its count declares (a next directory's offset the file's end cuts
// off only ends the chain, as it does in libtiff).
std::vector<TEntry> ReadDirectory(TTiffFile& File, Int64 Directory, bool& Cut) {
    std::vector<TEntry> entries;
    Byte count[8];
    const Integer countBytes = File.CountBytes(), entryBytes = File.EntryBytes();
    Cut = !File.ReadAt(Directory, count, countBytes);
    if (Cut) return entries;
    const UInt64 declared = File.EntryCount(count);
    const UInt64 n = std::min<UInt64>(declared, UInt64(File.Size()) / UInt64(entryBytes));
    const std::vector<Byte> raw = File.ReadUpTo(Directory + countBytes, Int64(n) * entryBytes);
    Cut = raw.size() / size_t(entryBytes) < declared;
    entries.reserve(raw.size() / size_t(entryBytes));
    for (size_t at = 0; at + size_t(entryBytes) <= raw.size(); at += size_t(entryBytes)) {
        TEntry e;
        e.Tag = File.U16(&raw[at]);
        e.Type = File.U16(&raw[at + 2]);
        e.Count = File.Big ? File.U64(&raw[at + 4]) : File.U32(&raw[at + 4]);
        std::memcpy(e.Value, &raw[at + (File.Big ? 12 : 8)], size_t(File.OffsetBytes()));
        entries.push_back(e);
    }
    return entries;
}

// The name of an entry the reader reads for its numbers.
std::string EntryName(Word Tag) {
    switch (Tag) {
        case tagImageWidth: return "ImageWidth";
        case tagImageLength: return "ImageLength";
        case tagBitsPerSample: return "BitsPerSample";
        case tagCompression: return "Compression";
        case tagPhotometric: return "PhotometricInterpretation";
        case tagFillOrder: return "FillOrder";
        case tagStripOffsets: return "StripOffsets";
        case tagOrientation: return "Orientation";
        case tagSamplesPerPixel: return "SamplesPerPixel";
        case tagRowsPerStrip: return "RowsPerStrip";
        case tagStripByteCounts: return "StripByteCounts";
        case tagPlanarConfiguration: return "PlanarConfiguration";
        case tagT4Options: return "T4Options";
        case tagResolutionUnit: return "ResolutionUnit";
        case tagPageNumber: return "PageNumber";
        case tagPredictor: return "Predictor";
        case tagColorMap: return "ColorMap";
        case tagTileWidth: return "TileWidth";
        case tagTileLength: return "TileLength";
        case tagExtraSamples: return "ExtraSamples";
        case tagSampleFormat: return "SampleFormat";
        default: return "tag " + std::to_string(Tag);
    }
}

// The name of a compression a page may have.
std::string CompressionName(Integer Compression) {
    switch (Compression) {
        case 6: return "old-style JPEG compression";
        case 7: return "JPEG compression";
        case 34712: return "JPEG 2000 compression";
        case 34925: return "LZMA compression";
        case 50000: return "Zstandard compression";
        case 50001: return "WebP compression";
        default: return "compression " + std::to_string(Compression);
    }
}

// The sentence a page the reader does not read fails with: what of it is not read; empty for a
// page that is read.
std::string UnreadTIFF(const TTiffVars& V, bool Converts, bool PlanesDecoded) {
    const std::string bits = std::to_string(V.Bits) + (V.Bits == 1 ? " bit" : " bits");
    if (V.TileWidth > 0 || V.TileLength > 0) return "Tiled TIFF pages are not read.";
    if (!DecodesCompression(V.Compression))
        return "TIFF pages with " + CompressionName(V.Compression) + " are not read.";
    if (V.SampleFormat == sfFloat) return "TIFF pages of floating-point samples are not read.";
    if (V.SampleFormat == sfSigned && V.Photometric != phPalette && V.Bits != 8 && V.Bits != 16)
        return "TIFF pages of signed samples of " + bits + " are not read.";
    if (V.SampleFormat != sfUnsigned && V.SampleFormat != sfSigned)
        return "TIFF pages of sample format " + std::to_string(V.SampleFormat) + " are not read.";
    if (!UndoesPredictor(V)) {
        if (V.Predictor == 3) return "TIFF pages with floating-point prediction are not read.";
        if (V.Predictor == 2) return "TIFF pages with horizontal differencing of samples of " + bits + " are not read.";
        return "TIFF pages with predictor " + std::to_string(V.Predictor) + " are not read.";
    }
    if (!Converts) {
        std::string kind;
        switch (V.Photometric) {
            case phWhiteIsZero: kind = "white-is-zero grey"; break;
            case phBlackIsZero: kind = "grey"; break;
            case phRGB: kind = "RGB"; break;
            case phPalette: kind = "palette colours"; break;
            case 4: kind = "a transparency mask"; break;
            case phCMYK: kind = "CMYK"; break;
            case 6: kind = "YCbCr"; break;
            case phCIELab: kind = "CIELab"; break;
            default: kind = "photometric interpretation " + std::to_string(V.Photometric); break;
        }
        return "TIFF pages of " + kind + " in " + std::to_string(V.Samples) +
               (V.Samples == 1 ? " sample" : " samples") + " of " + bits + " are not read.";
    }
    if (!PlanesDecoded) return "TIFF pages in separate planes of " + bits + " are not read.";
    if (V.StripOffsets.empty()) return "TIFF pages without strips are not read.";
    return "";
}

// The page whose directory is at Directory, reported upright; Orientation becomes the orientation
// to turn the bitmap by once a bitmap is made for the page's rows.
void DecodePage(TBitmap* Bitmap, TTiffFile& file, Int64 Directory, TIOParamsVals& p, TProgressRec& Progress,
                bool ParamsOnly, Integer& Orientation) {
    bool cut = false;
    const std::vector<TEntry> entries = ReadDirectory(file, Directory, cut);
    // A directory the file's end cuts off describes no page: what its missing entries say (the
    // compression, the strips) is not to be guessed.
    if (cut) {
        Progress.Fail(ImgCutShortText);
        return;
    }
    TTiffVars v = ReadVars(file, entries);
    ClassTags(file, entries, v);
    if (v.Unread) {
        const std::string entry = "TIFF pages whose " + EntryName(v.Unread->Entry.Tag) + " entry ";
        Progress.Fail(v.Unread->Negative
                          ? entry + "holds a number below 0 are not read."
                          : entry + "is of type " + std::to_string(v.Unread->Entry.Type) + " are not read.");
        return;
    }
    if (v.CountTooLarge) {
        Progress.Fail("This TIFF file's directory gives more values than the file holds.");
        return;
    }
    if (v.ValuesCut) {
        Progress.Fail(ImgCutShortText);
        return;
    }
    if (v.UnequalBits) {
        Progress.Fail("TIFF pages whose samples differ in depth are not read.");
        return;
    }
    p.BitsPerSample = v.Bits;
    p.SamplesPerPixel = v.Samples;
    p.Width = Integer(std::min<Int64>(v.Width, 0x7FFFFFFF));
    p.Height = Integer(std::min<Int64>(v.Height, 0x7FFFFFFF));
    ImgOrientSize(p, v.Orientation);
    switch (v.Compression) {
    case 1: p.TIFFCompression = ioTIFF_UNCOMPRESSED; break;
    case 2: p.TIFFCompression = ioTIFF_CCITT1D; break;
    case 3: p.TIFFCompression = (v.T4Options & 1) ? ioTIFF_G3FAX2D : ioTIFF_G3FAX1D; break;
    case 4: p.TIFFCompression = ioTIFF_G4FAX; break;
    case 5: p.TIFFCompression = ioTIFF_LZW; break;
    case 6: p.TIFFCompression = ioTIFF_OLDJPEG; break;
    case 7: p.TIFFCompression = ioTIFF_JPEG; break;
    case cmPackBits: p.TIFFCompression = ioTIFF_PACKBITS; break;
    default: break;
    }
    if (v.Photometric >= 0 && v.Photometric <= 6) p.TIFFPhotometInterpret = Byte(v.Photometric);
    if (v.Photometric == phCIELab) p.TIFFPhotometInterpret = ioTIFF_CIELAB;
    p.TIFFPlanarConf = v.Planar;
    p.TIFFDocumentName = v.DocumentName;
    p.TIFFImageDescription = v.ImageDescription;
    p.TIFFPageName = v.PageName;
    p.TIFFPageNumber = v.PageNumber;
    p.TIFFTotalPages = v.TotalPages;
    p.FileColourProfile = v.HasICCProfile;
    p.ICCProfile = v.ICCProfile;
    p.FileExif = v.HasExif;
    p.FileXMP = v.HasXMP;
    p.FileIPTC = v.HasIPTC;
    p.FileOtherData = v.OtherTags;
    // What the alpha leaves transparent a save of the picture does not keep: reading the pixels,
    // those it leaves not opaque tell (below).
    p.FileTransparent = TRowConverter::AlphaSampleOf(v) >= 0 && ParamsOnly;
    p.FileComments = !v.DocumentName.empty() || !v.ImageDescription.empty() || !v.PageName.empty();
    if (v.HasColorMap)
        p.Palette = PaletteOf(v);
    else
        p.FreePalette();
    const double factor = v.ResolutionUnit == 3 ? 2.54 : 1;
    auto truncated = [](double d) { return Integer(std::clamp(d, -2147483648.0, 2147483647.0)); };
    p.DpiX = truncated(v.XResolution * factor);
    p.DpiY = truncated(v.YResolution * factor);
    if (p.DpiX == 0) p.DpiX = ImgDefaultDpiX();
    if (p.DpiY == 0) p.DpiY = ImgDefaultDpiY();
    p.TIFFXPos = truncated(v.XPosition * factor);
    p.TIFFYPos = truncated(v.YPosition * factor);

    TTIFFLZWDecompress lzw = nullptr;
    if (v.Compression == cmLZW) {
        lzw = p.TIFFLZWDecompress ? p.TIFFLZWDecompress : DefTIFFLZWDecompress;
        if (!lzw) {
            Progress.Fail("LZW-compressed TIFF pages cannot be read without an LZW decoder.");
            return;
        }
    }
    if (ParamsOnly) return;

    const TRowConverter convert(v, file.BigEndian);
    if (!ImgCheckCodecSize(Progress, v.Width, v.Height)) return;
    const Integer width = Integer(v.Width), height = Integer(v.Height);
    // Planes are decoded only with 8-bit samples (one sample a pixel is laid out as a chunky row).
    const bool planar = v.Planar == 2 && v.Samples > 1;
    const bool planesDecoded = v.Planar == 1 || (planar && v.Bits == 8) || (v.Planar == 2 && v.Samples == 1);
    // A page whose pixels would not be the file's picture is refused rather than shown blank or
    // in wrong colours, with what of it is not read.
    const std::string unread = UnreadTIFF(v, convert.Converts(), planesDecoded);
    if (!unread.empty()) {
        Progress.Fail(unread);
        return;
    }
    const bool fax = IsFaxCompression(v.Compression);
    if (fax && v.Bits * v.Samples != 1) {
        Progress.Fail("Fax-coded TIFF pages of " + std::to_string(v.Bits * v.Samples) + " bits a pixel are not read.");
        return;
    }
    const Integer rowSamples = planar ? 1 : v.Samples;
    const Integer planes = planar ? v.Samples : 1;
    const Int64 rowLength = (v.Width * rowSamples * v.Bits + 7) / 8;
    // A row longer than the whole file decodes to, or a page far beyond it, is a layout the file
    // cannot hold (a fax row takes at least a bit).
    const Int64 most = fax ? file.Size() * 8 * rowLength : MostDecoded(v.Compression, file.Size());
    if (rowLength <= 0 || rowLength > kMaxRowLength) {
        Progress.Fail("This TIFF page's rows are too long to be read.");
        return;
    }
    if (!fax && rowLength > most) {
        Progress.Fail(ImgFarTooSmallText(width, height));
        return;
    }
    if (!ImgCheckDataFills(Progress, width, height, rowLength * planes * v.Height, most)) return;
    ImgNewBlankBitmap(Bitmap, convert.Mono() ? pf1bit : pf24bit, width, height);
    Orientation = v.Orientation;
    Int64 rowsPerStrip = v.RowsPerStrip > 0 ? std::min<Int64>(v.RowsPerStrip, v.Height) : v.Height;
    // One strip a plane holds all the rows, whatever the rows per strip say.
    if (Int64(v.StripOffsets.size()) == planes) rowsPerStrip = v.Height;
    // Planes of several strips each whose rows per strip reach past the picture (or are missing)
    // share the rows among their strips, as the strips' count tells: each plane's strips are
    // found where they are, not taken from the first plane's.
    const Int64 strips = Int64(v.StripOffsets.size());
    if (planar && rowsPerStrip >= v.Height && strips > planes && strips % planes == 0) {
        const Int64 each = std::min<Int64>(strips / planes, v.Height);
        rowsPerStrip = (v.Height + each - 1) / each;
    }
    const Int64 stripsPerPlane = (v.Height + rowsPerStrip - 1) / rowsPerStrip;

    std::vector<Byte> raw(static_cast<size_t>(rowLength));
    std::vector<Byte> unpacked(size_t(convert.UnpackedLength(rowSamples)) + 8);
    std::vector<Byte> chunky(planar ? size_t(v.Width * v.Samples) : 0);
    Progress.Done = 0;
    Progress.Factor = 100.0 / height;
    for (Int64 strip = 0; strip < stripsPerPlane && !Progress.IsAborting(); ++strip) {
        const Int64 first = strip * rowsPerStrip;
        const Int64 rows = std::min(rowsPerStrip, v.Height - first);
        std::vector<std::unique_ptr<TStripRows>> sources;
        // A strip the file's end cuts off, or one it does not have: the rows it does not reach
        // end the picture, and the load says why (the rows read stay). Data that the file holds
        // whole but that ends before its rows, or holds codes no coder writes, is damaged. With
        // no row read the picture is refused.
        bool cut = false;
        for (Integer plane = 0; plane < planes; ++plane) {
            const size_t index = size_t(plane * stripsPerPlane + strip);
            if (index >= v.StripOffsets.size()) {
                ImgFailPartRead(Progress, Bitmap, first, ImgCutShortText);
                return;
            }
            cut = cut || StripCutShort(file, v, index, rows * rowLength);
            if (IsDeflate(v.Compression))
                sources.push_back(std::make_unique<TStripRows>(
                    v, std::vector<Byte>(), StripSource(file, v, index, rows * rowLength), rowLength, lzw));
            else
                sources.push_back(std::make_unique<TStripRows>(v, StripData(file, v, index, rows * rowLength),
                                                               TImgInflater::TSource(), rowLength, lzw));
            // (The file's reads give way to a stop: a strip read then is cut short.)
            if (Progress.IsAborting()) return;
        }
        Int64 r = 0;
        // (A strip the stop cut short says nothing.)
        auto stop = [&] {
            if (!Progress.IsAborting())
                ImgFailPartRead(Progress, Bitmap, first + r, cut ? ImgCutShortText : ImgDamagedText);
        };
        for (; r < rows; ++r) {
            // Rows the strip's data does not reach stay blank.
            if (std::all_of(sources.begin(), sources.end(), [](const auto& s) { return s->Exhausted(); })) {
                stop();
                return;
            }
            const Byte* row = nullptr;
            if (planar) {
                for (Integer plane = 0; plane < planes; ++plane) {
                    if (!sources[size_t(plane)]->Next(raw.data())) {
                        stop();
                        return;
                    }
                    convert.Unpack(raw.data(), unpacked.data(), 1);
                    for (Int64 x = 0; x < v.Width; ++x) chunky[size_t(x * planes + plane)] = unpacked[size_t(x)];
                }
                row = chunky.data();
            } else {
                // A row the strip's data does not give whole is not shown: it and the rows after it
                // stay blank.
                if (!sources[0]->Next(raw.data())) {
                    stop();
                    return;
                }
                convert.Unpack(raw.data(), unpacked.data(), rowSamples);
                row = unpacked.data();
            }
            if (convert.Convert(row, Bitmap->ScanLine(Integer(first + r)), p.TIFFAlphaBackground))
                p.FileTransparent = true;
            Progress.Step();
            if (Progress.IsAborting()) return;
        }
        // LZW rows past the end of the data come out as zeros: a strip the file's end cuts off
        // gave its rows only as far as its data went.
        if (cut && v.Compression == cmLZW) {
            ImgFailPartRead(Progress, Bitmap, first + rows, ImgCutShortText);
            return;
        }
        // A strip whose stream ended in error gave its rows, but they are not the picture's: the
        // read stops after them, saying why.
        if (std::any_of(sources.begin(), sources.end(), [](const auto& s) { return s->EndedBadly(); })) {
            r = rows;
            stop();
            return;
        }
    }
}

void DecodeTIFF(TBitmap* Bitmap, TStream* Stream, Integer& PageCount, TIOParamsVals* Params, TProgressRec& Progress,
                bool ParamsOnly) {
    PageCount = 0;
    // Directories and strips are read whole without a row reported (a Deflate strip's data a part
    // at a time, as its rows are inflated): the stream itself gives way to a stop.
    TGiveWayStream givingWay(Stream, Progress);
    TTiffFile file(&givingWay, Stream->GetPosition());
    UInt64 first = 0;
    const TTiffHeader header = OpenTIFF(file, first);
    if (!IsOpen(header)) {
        Progress.Fail(UnopenedTIFF(header));
        return;
    }
    const std::vector<Int64> pages = WalkDirectories(file, first);
    PageCount = Integer(pages.size());
    if (PageCount == 0 && Params && !ParamsOnly) {
        Progress.Fail("This TIFF file holds no pages.");
        return;
    }
    if (!Params) return;
    if (Params->TIFFImageIndex < 0 || Params->TIFFImageIndex >= PageCount) {
        Progress.Fail(ImgNoSuchPictureText("page", Params->TIFFImageIndex, PageCount));
        return;
    }
    Integer orientation = 1;
    Params->FilePictures = PageCount;
    DecodePage(Bitmap, file, pages[size_t(Params->TIFFImageIndex)], *Params, Progress, ParamsOnly, orientation);
    ImgOrientUpright(Bitmap, orientation);
}

// ---- writing -----------------------------------------------------------------------------------

// PackBits coding of one row: runs of 4 to 128 equal bytes as 1 - n and the byte, everything else
// in literal blocks of at most 128 bytes (n - 1 and the bytes).
void PackBitsRow(const Byte* Row, size_t Length, std::vector<Byte>& Out) {
    size_t literal = 0;  // start of the pending literal block
    size_t i = 0;
    auto flush = [&](size_t end) {
        while (literal < end) {
            const size_t n = std::min<size_t>(end - literal, 128);
            Out.push_back(Byte(n - 1));
            Out.insert(Out.end(), Row + literal, Row + literal + n);
            literal += n;
        }
    };
    while (i < Length) {
        size_t run = 1;
        while (i + run < Length && run < 128 && Row[i + run] == Row[i]) ++run;
        if (run >= 4) {
            flush(i);
            Out.push_back(Byte(1 - Integer(run)));
            Out.push_back(Row[i]);
            i += run;
            literal = i;
        } else {
            i += run;
            if (i - literal >= 128) flush(literal + 128);
        }
    }
    flush(Length);
}

// The directory under construction: values longer than four bytes are written to the stream at
// once and the entry holds their offset; the entries are written in ascending order of their tags,
// as TIFF requires (readers warn about a directory out of order).
class TDirectoryWriter {
public:
    TDirectoryWriter(TStream* Stream, Int64 Base) : FStream(Stream), FBase(Base) {}

    Cardinal Offset() const { return Cardinal(FStream->GetPosition() - FBase); }

    void Add(Word Tag, Word Type, Cardinal Count, const std::vector<Byte>& Data) {
        Byte e[12];
        StoreLE16(e, Tag);
        StoreLE16(e + 2, Type);
        StoreLE32(e + 4, Count);
        std::memset(e + 8, 0, 4);
        if (Data.size() <= 4) {
            std::memcpy(e + 8, Data.data(), Data.size());
        } else {
            StoreLE32(e + 8, Offset());
            FStream->WriteBuffer(Data.data(), Int64(Data.size()));
        }
        FEntries.insert(FEntries.end(), e, e + 12);
        ++FCount;
    }
    void Short(Word Tag, Word Value) { Shorts(Tag, {Value}); }
    void Shorts(Word Tag, std::initializer_list<Word> Values) { Shorts(Tag, std::vector<Word>(Values)); }
    void Shorts(Word Tag, const std::vector<Word>& Values) {
        std::vector<Byte> d;
        for (Word v : Values) d.insert(d.end(), {Byte(v), Byte(v >> 8)});
        Add(Tag, ftShort, Cardinal(Values.size()), d);
    }
    void Long(Word Tag, Cardinal Value) { Longs(Tag, std::vector<Cardinal>{Value}); }
    void Longs(Word Tag, const std::vector<Cardinal>& Values) {
        std::vector<Byte> d(Values.size() * 4);
        for (size_t i = 0; i < Values.size(); ++i) StoreLE32(&d[i * 4], Values[i]);
        Add(Tag, ftLong, Cardinal(Values.size()), d);
    }
    void Rational(Word Tag, Cardinal Numerator, Cardinal Denominator) {
        std::vector<Byte> d(8);
        StoreLE32(d.data(), Numerator);
        StoreLE32(d.data() + 4, Denominator);
        Add(Tag, ftRational, 1, d);
    }
    void Ascii(Word Tag, const std::string& Text) {
        if (Text.empty()) return;
        std::vector<Byte> d(Text.begin(), Text.end());
        d.push_back(0);
        Add(Tag, ftAscii, Cardinal(d.size()), d);
    }

    // Bytes of no type (UNDEFINED), as a colour profile is held.
    void Undefined(Word Tag, const std::vector<Byte>& Data) {
        if (!Data.empty() && Data.size() <= 0xFFFFFFFFu) Add(Tag, 7, Cardinal(Data.size()), Data);
    }

    // Writes the entry count, the entries by tag and the next-directory pointer.
    void Write(Cardinal Next) {
        Byte n[2];
        StoreLE16(n, Word(FCount));
        FStream->WriteBuffer(n, 2);
        std::vector<std::array<Byte, 12>> entries(static_cast<size_t>(FCount));
        std::memcpy(entries.data(), FEntries.data(), FEntries.size());
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return LoadLE16(a.data()) < LoadLE16(b.data()); });
        FStream->WriteBuffer(entries.data(), Int64(FEntries.size()));
        Byte next[4];
        StoreLE32(next, Next);
        FStream->WriteBuffer(next, 4);
    }

private:
    TStream* FStream;
    Int64 FBase;
    std::vector<Byte> FEntries;
    Integer FCount = 0;
};

// For appending: the directory pointers of the chain (the header's first), and the pages.
struct TChain {
    std::vector<Int64> Positions;  // where each pointer is, relative to the TIFF's start
    std::vector<Cardinal> Values;
    Integer Pages = 0;
};

bool WalkChain(TStream* Stream, Int64 Base, TChain& Chain) {
    TTiffFile file(Stream, Base);
    Byte head[8];
    // Pages are added to little-endian classic files only.
    if (!file.ReadAt(0, head, 4) || head[0] != 'I' || head[1] != 'I' || head[2] != 42 || head[3] != 0) return false;
    Byte first[4];
    Cardinal value = file.ReadAt(4, first, 4) ? LoadLE32(first) : 0;
    Chain.Positions.push_back(4);
    Chain.Values.push_back(value);
    // The bytes the header and each directory taken so far cover. A directory that overlaps one
    // of them ends the chain, so that patching a pointer never changes another directory.
    std::map<Int64, Int64> covered = {{0, 8}};  // start -> end, none overlapping
    while (value != 0) {
        Byte count[2], next[4];
        if (!file.ReadAt(value, count, 2)) break;
        const Int64 at = Int64(value) + 2 + Int64(LoadLE16(count)) * 12;
        if (!file.ReadAt(at, next, 4)) break;
        const Int64 from = value, to = at + 4;
        const auto after = covered.upper_bound(from);
        if ((after != covered.end() && after->first < to) || std::prev(after)->second > from) break;
        covered.emplace(from, to);
        ++Chain.Pages;
        value = LoadLE32(next);
        Chain.Positions.push_back(at);
        Chain.Values.push_back(value);
    }
    // The last pointer ends the chain: whatever it held (a directory seen before, one overlapping
    // another, or one outside the file) is not followed after the new page.
    Chain.Values.back() = 0;
    return true;
}

Integer EncodeTIFF(TStream* Stream, bool Append, TBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress) {
    const Integer width = Bitmap->GetWidth(), height = Bitmap->GetHeight();
    if (width <= 0 || height <= 0) {
        Progress.Abort();
        return 0;
    }
    const bool mono = Params.BitsPerSample == 1 && Params.SamplesPerPixel == 1;
    // 16 and 256 colours are a palette page of 4 or 8 bits, unless CMYK is chosen.
    const bool mapped = !mono && Params.SamplesPerPixel == 1 && (Params.BitsPerSample == 4 || Params.BitsPerSample == 8) &&
                        Params.TIFFPhotometInterpret != ioTIFF_CMYK;
    const Integer depth = mono ? 1 : mapped ? Params.BitsPerSample : 24;
    const TImgWriteSource source(Bitmap, depth);
    TBitmap* work = source.Bitmap;

    // 24-bit pages are CMYK or RGB: a grey choice still writes three samples, which only RGB
    // describes.
    Integer photometric = mapped ? phPalette : Params.TIFFPhotometInterpret == ioTIFF_CMYK ? phCMYK : phRGB;
    Integer compression = cmNone;
    bool twoD = false;
    TTIFFLZWCompress lzw = nullptr;
    switch (Params.TIFFCompression) {
    case ioTIFF_CCITT1D: compression = cmHuffman; break;
    case ioTIFF_G3FAX1D: compression = cmGroup3; break;
    case ioTIFF_G3FAX2D:
        compression = cmGroup3;
        twoD = true;
        break;
    case ioTIFF_G4FAX: compression = cmGroup4; break;
    case ioTIFF_LZW:
        lzw = Params.TIFFLZWCompress ? Params.TIFFLZWCompress : DefTIFFLZWCompress;
        compression = lzw ? cmLZW : cmNone;
        break;
    case ioTIFF_PACKBITS: compression = cmPackBits; break;
    default: break;
    }
    const bool fax = IsFaxCompression(compression);
    if (fax && !mono) compression = cmNone;
    // 1-bit pages: white-is-zero or black-is-zero as chosen; with another choice white-is-zero for
    // the fax codings, else black-is-zero. The bitmap's set bits are white, so white-is-zero
    // stores them inverted (the fax coders code 0 bits as white runs).
    if (mono) {
        if (Params.TIFFPhotometInterpret == ioTIFF_WHITEISZERO)
            photometric = phWhiteIsZero;
        else if (Params.TIFFPhotometInterpret == ioTIFF_BLACKISZERO)
            photometric = phBlackIsZero;
        else
            photometric = fax ? phWhiteIsZero : phBlackIsZero;
    }
    const bool invert = mono && photometric == phWhiteIsZero;
    const Integer samples = mono || mapped ? 1 : (photometric == phCMYK ? 4 : 3);
    // Horizontal differencing of the 8-bit samples with LZW (palette indexes are no samples to
    // difference).
    const bool predictor = compression == cmLZW && !mono && !mapped && Params.BitsPerSample == 8 &&
                           (Params.SamplesPerPixel == 1 || Params.SamplesPerPixel == 3);

    const Int64 base = Stream->GetPosition();
    Integer result = 1;
    TChain chain;
    size_t patch = 0;
    if (Append) {
        if (!WalkChain(Stream, base, chain)) {
            Progress.Abort();
            return 0;
        }
        patch = size_t(std::clamp<Int64>(Params.TIFFImageIndex, 0, Int64(chain.Positions.size()) - 1));
        result = chain.Pages + 1;
        Stream->SetPosition(Stream->GetSize());
    } else {
        const Byte placeholder[8] = {};
        Stream->WriteBuffer(placeholder, 8);
    }

    TDirectoryWriter dir(Stream, base);
    dir.Long(tagImageWidth, Cardinal(width));
    dir.Long(tagImageLength, Cardinal(height));
    if (mono || mapped)
        dir.Short(tagBitsPerSample, Word(depth));
    else
        dir.Longs(tagBitsPerSample, std::vector<Cardinal>(size_t(samples), 8));
    dir.Short(tagCompression, Word(compression));
    dir.Short(tagPhotometric, Word(photometric));
    if (mapped) {
        // All reds, then all greens, then all blues, each of 16 bits.
        const std::vector<TImgRGB>& palette = source.Palette;
        std::vector<Word> map(palette.size() * 3);
        for (size_t i = 0; i < palette.size(); ++i) {
            map[i] = Word(palette[i].r * 257);
            map[palette.size() + i] = Word(palette[i].g * 257);
            map[2 * palette.size() + i] = Word(palette[i].b * 257);
        }
        dir.Shorts(tagColorMap, map);
        Params.Palette = palette;
    }
    dir.Ascii(tagDocumentName, Params.TIFFDocumentName);
    dir.Ascii(tagImageDescription, Params.TIFFImageDescription);
    const Cardinal stripAt = dir.Offset();
    dir.Long(tagStripOffsets, stripAt);

    // The pixel data: one strip.
    const Int64 dataStart = Stream->GetPosition();
    const size_t rowBytes = mono            ? size_t((width + 7) / 8)
                            : depth == 4      ? size_t((width + 1) / 2)
                                              : size_t(width) * size_t(samples);
    std::vector<Byte> row(std::max(rowBytes, size_t(width)) + 4);
    std::vector<Byte> packed;
    TCCITTEncodeState faxState;
    void* lzwState = nullptr;
    for (Integer y = 0; y < height; ++y) {
        ReportPercent(Progress, Integer(Int64(y) * 100 / height));
        if (Progress.IsAborting()) break;
        const void* line = work->ScanLine(y);
        if (mono) {
            std::memcpy(row.data(), line, rowBytes);
            if (invert)
                for (size_t i = 0; i < rowBytes; ++i) row[i] = Byte(~row[i]);
        } else if (mapped) {
            ConvertRowDepth(line, row.data(), 24, 8, width, nullptr, source.Quantizer.get());
            // Two indexes a byte, the first in the high half.
            if (depth == 4)
                for (Integer x = 0; x < width; ++x)
                    row[size_t(x / 2)] = Byte((x & 1) ? (row[size_t(x / 2)] | row[size_t(x)])
                                                      : (row[size_t(x)] << 4));
        } else {
            const auto* px = static_cast<const TImgRGB*>(line);
            Byte* out = row.data();
            for (Integer x = 0; x < width; ++x, out += samples) {
                const TImgRGB c = px[x];
                if (photometric == phCMYK) {
                    const Integer k = std::max({c.r, c.g, c.b, Byte(1)});
                    out[0] = Byte(255 - c.r * 255 / k);
                    out[1] = Byte(255 - c.g * 255 / k);
                    out[2] = Byte(255 - c.b * 255 / k);
                    out[3] = Byte(255 - k);
                } else {
                    out[0] = c.r;
                    out[1] = c.g;
                    out[2] = c.b;
                }
            }
            if (predictor)
                for (size_t i = rowBytes; i-- > size_t(samples);) row[i] = Byte(row[i] - row[i - size_t(samples)]);
        }
        switch (compression) {
        case cmHuffman: CCITTEncodeMH(row.data(), width, Stream); break;
        case cmGroup3:
            if (twoD)
                CCITTEncode2D(row.data(), width, Stream, faxState);
            else
                CCITTEncode1D(row.data(), width, Stream, faxState);
            break;
        case cmGroup4: CCITTEncodeG4(row.data(), width, Stream, faxState); break;
        case cmLZW: lzw(row.data(), Integer(rowBytes), Stream, lzwState); break;
        case cmPackBits:
            packed.clear();
            PackBitsRow(row.data(), rowBytes, packed);
            Stream->WriteBuffer(packed.data(), Int64(packed.size()));
            break;
        default: Stream->WriteBuffer(row.data(), Int64(rowBytes)); break;
        }
    }
    if (compression == cmLZW && lzwState) lzw(nullptr, 0, Stream, lzwState);
    if (Progress.IsAborting()) return 0;
    if (compression == cmGroup3) {
        if (twoD)
            CCITTEncode2D(nullptr, width, Stream, faxState);
        else
            CCITTEncode1D(nullptr, width, Stream, faxState);
    }
    if (compression == cmGroup4) CCITTEncodeG4(nullptr, width, Stream, faxState);
    const Int64 dataBytes = Stream->GetPosition() - dataStart;

    dir.Short(tagSamplesPerPixel, Word(samples));
    dir.Long(tagRowsPerStrip, Cardinal(height));
    dir.Long(tagStripByteCounts, Cardinal(dataBytes));
    if (predictor) dir.Short(tagPredictor, 2);
    const Integer dpiX = Params.DpiX > 0 ? Params.DpiX : ImgDefaultDpiX();
    const Integer dpiY = Params.DpiY > 0 ? Params.DpiY : ImgDefaultDpiY();
    dir.Rational(tagXResolution, Cardinal(dpiX), 1);
    dir.Rational(tagYResolution, Cardinal(dpiY), 1);
    dir.Ascii(tagPageName, Params.TIFFPageName);
    dir.Undefined(tagICCProfile, Params.ICCProfile);
    auto position = [](Integer v) { return Cardinal(std::clamp<Int64>(Int64(v) * 10000, 0, 0xFFFFFFFF)); };
    dir.Rational(tagXPosition, position(Params.TIFFXPos), 10000);
    dir.Rational(tagYPosition, position(Params.TIFFYPos), 10000);
    if (compression == cmGroup3) dir.Long(tagT4Options, twoD ? 1 : 0);
    dir.Short(tagResolutionUnit, 2);
    if (Params.TIFFPageNumber != 0 || Params.TIFFTotalPages != 0)
        dir.Shorts(tagPageNumber, {Word(Params.TIFFPageNumber), Word(Params.TIFFTotalPages)});

    if ((Stream->GetPosition() - base) & 1) {
        const Byte pad = 0;
        Stream->WriteBuffer(&pad, 1);
    }
    const Cardinal dirAt = Cardinal(Stream->GetPosition() - base);
    Byte pointer[4];
    StoreLE32(pointer, dirAt);
    if (Append) {
        Stream->SetPosition(base + chain.Positions[patch]);
        Stream->WriteBuffer(pointer, 4);
    } else {
        const Byte header[4] = {'I', 'I', 42, 0};
        Stream->SetPosition(base);
        Stream->WriteBuffer(header, 4);
        Stream->WriteBuffer(pointer, 4);
    }
    Stream->SetPosition(base + dirAt);
    dir.Write(Append ? chain.Values[patch] : 0);
    ReportPercent(Progress, 100);
    return result;
}

}  // namespace

void TIFFDecodeStream(TBitmap* Bitmap, TStream* Stream, Integer& PageCount, TIOParamsVals* Params,
                      TProgressRec& Progress, bool ParamsOnly) {
    try {
        DecodeTIFF(Bitmap, Stream, PageCount, Params, Progress, ParamsOnly);
    } catch (...) {
        ImgFailOnException(Progress);
    }
}

bool TIFFPageLayout(TStream* Stream, std::vector<Int64>& Directories) {
    Directories.clear();
    const Int64 start = Stream->GetPosition();
    TTiffFile file(Stream, start);
    UInt64 first = 0;
    const bool tiff = IsOpen(OpenTIFF(file, first));
    if (tiff) Directories = WalkDirectories(file, first);
    Stream->SetPosition(start);
    return tiff;
}

void TIFFDecodePage(TBitmap* Bitmap, TStream* Stream, Int64 Directory, TIOParamsVals& Params, TProgressRec& Progress) {
    try {
        TTiffFile file(Stream, Stream->GetPosition());
        UInt64 first = 0;
        const TTiffHeader header = OpenTIFF(file, first);
        if (!IsOpen(header)) {
            Progress.Fail(UnopenedTIFF(header));
            return;
        }
        Integer orientation = 1;
        DecodePage(Bitmap, file, Directory, Params, Progress, false, orientation);
        ImgOrientUpright(Bitmap, orientation);
    } catch (...) {
        ImgFailOnException(Progress);
    }
}

Integer TIFFCountPages(TStream* Stream) {
    bool aborting = false;
    TProgressRec own;
    own.Aborting = &aborting;
    Integer pages = 0;
    TIFFDecodeStream(nullptr, Stream, pages, nullptr, own, true);
    return pages;
}

Integer TIFFEncodeStream(TStream* Stream, bool Append, TBitmap* Bitmap, TIOParamsVals& Params,
                         TProgressRec& Progress) {
    try {
        return EncodeTIFF(Stream, Append, Bitmap, Params, Progress);
    } catch (...) {
        Progress.Abort();
        return 0;
    }
}
