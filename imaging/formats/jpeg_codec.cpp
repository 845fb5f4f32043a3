#include "imaging/formats/jpeg_codec.h"

// The JPEG reader and writer: an adapter over the installed libjpeg. The library reads from and
// writes to the stream through our own source and destination managers; its fatal errors set the
// caller's aborting flag and leave the library call with a long jump. Every library call runs
// inside JpegGuard, whose frame (and the frames the jump passes over: the library's and our
// callbacks') holds no object with a destructor. Exceptions the stream raises are caught in the
// callbacks, turned into a library error, and raised again once the library object is destroyed.

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

// After jpeglib.h: jerror.h numbers the messages by the library's version and build options, which
// jconfig.h (through jpeglib.h) defines.
#include <jerror.h>

#include "imaging/bitmap_routines.h"
#include "imaging/formats/codec_support.h"
#include "imaging/formats/orientation.h"

#if !defined(JCS_EXTENSIONS)
#error "the JPEG library must offer blue-green-red rows (JCS_EXT_BGR)"
#endif

namespace {

constexpr size_t kStreamBufferSize = 65536;
// The most the library is handed at a time. With less than 512 bytes in hand for each block of
// an MCU libjpeg-turbo takes its careful Huffman decoder, which warns of a code no table holds
// ("bad Huffman code"); its fast one, taken with more in hand, decodes such a code as zero without
// a word, so damage that leaves the scan's length as it was would pass unseen.
constexpr size_t kLibraryWindow = 256;
// Rows asked of the library per call: it hands back what it has, up to this many.
constexpr Integer kRowBatch = 16;

// The error manager: the library's table with our routines, the flag to set on a fatal error
// (null once errors are to be ignored) and where to jump back to.
struct TJpegError {
    jpeg_error_mgr Mgr{};
    bool* Aborting = nullptr;
    bool Failed = false;
    // Whether the library has warned that the data is corrupt (djpeg's "Corrupt JPEG data").
    bool Corrupt = false;
    std::jmp_buf Jump;
};

TJpegError* ErrorOf(j_common_ptr Info) { return reinterpret_cast<TJpegError*>(Info->err); }

[[noreturn]] void JpegErrorExit(j_common_ptr Info) {
    TJpegError* err = ErrorOf(Info);
    err->Failed = true;
    if (err->Aborting) *err->Aborting = true;
    std::longjmp(err->Jump, 1);
}

// Warnings and traces are not reported; a warning that the picture's data is corrupt is kept.
void JpegEmitMessage(j_common_ptr Info, int Level) {
    if (Level >= 0) return;
    switch (Info->err->msg_code) {
        case JWRN_ARITH_BAD_CODE:
        case JWRN_BOGUS_PROGRESSION:
        case JWRN_EXTRANEOUS_DATA:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_MUST_RESYNC:
        case JWRN_NOT_SEQUENTIAL: ErrorOf(Info)->Corrupt = true; break;
        default: break;
    }
}
void JpegOutputMessage(j_common_ptr) {}
void JpegFormatMessage(j_common_ptr, char* Buffer) { Buffer[0] = 0; }
void JpegResetError(j_common_ptr Info) {
    Info->err->msg_code = 0;
    Info->err->num_warnings = 0;
}

void InstallErrorManager(TJpegError& Err, bool* Aborting) {
    jpeg_std_error(&Err.Mgr);
    Err.Mgr.error_exit = JpegErrorExit;
    Err.Mgr.emit_message = JpegEmitMessage;
    Err.Mgr.output_message = JpegOutputMessage;
    Err.Mgr.format_message = JpegFormatMessage;
    Err.Mgr.reset_error_mgr = JpegResetError;
    Err.Aborting = Aborting;
}

// Runs Step (a few library calls); false when the library stopped it with a fatal error. Step
// must not create objects with destructors around a library call.
template <class TStep>
[[gnu::noinline]] bool JpegGuard(TJpegError& Err, TStep&& Step) {
    if (setjmp(Err.Jump)) return false;
    Step();
    return true;
}

// ---- source: the library reads the stream ------------------------------------------------------

struct TJpegSource {
    jpeg_source_mgr Mgr{};
    TStream* Stream = nullptr;
    JOCTET* Buffer = nullptr;
    // The bytes read into Buffer, and how many of them the library has been handed.
    size_t Held = 0;
    size_t Handed = 0;
    bool StartOfFile = true;
    bool Ended = false;  // the data ended before the image's end marker
    std::exception_ptr* Thrown = nullptr;
};

TJpegSource* SourceOf(j_decompress_ptr Info) { return reinterpret_cast<TJpegSource*>(Info->src); }

// The reader's progress monitor: the library calls it for every row of coefficients it takes in
// (every scan of a progressive file while jpeg_start_decompress reads them all) and every batch of
// rows it hands out, and the source calls it before each block it reads after the first. Until
// the rows, which report themselves, it reports, so a caller that stops the read from its progress
// event is heard; it leaves the library call by the long jump once the aborting flag is set: no
// phase of a decode runs on unheard.
struct TJpegMonitor {
    jpeg_progress_mgr Mgr{};
    TProgressRec* Progress = nullptr;
    bool Reports = true;
    std::exception_ptr* Thrown = nullptr;
};

void JpegGiveWay(j_common_ptr Info) {
    TJpegMonitor* monitor = reinterpret_cast<TJpegMonitor*>(Info->progress);
    if (!monitor || !monitor->Progress) return;
    try {
        if (monitor->Reports) monitor->Progress->Report();
    } catch (...) {
        *monitor->Thrown = std::current_exception();
        monitor->Progress->Abort();
    }
    if (monitor->Progress->IsAborting()) std::longjmp(ErrorOf(Info)->Jump, 1);
}

void SourceInit(j_decompress_ptr Info) { SourceOf(Info)->StartOfFile = true; }

boolean SourceFill(j_decompress_ptr Info) {
    TJpegSource* src = SourceOf(Info);
    if (src->Handed >= src->Held) {
        if (!src->StartOfFile) JpegGiveWay(reinterpret_cast<j_common_ptr>(Info));
        Int64 got = 0;
        bool thrown = false;
        try {
            got = src->Stream->Read(src->Buffer, Int64(kStreamBufferSize));
        } catch (...) {
            *src->Thrown = std::current_exception();
            thrown = true;
        }
        if (thrown) ERREXIT(Info, JERR_FILE_READ);
        if (got <= 0) {
            if (src->StartOfFile) ERREXIT(Info, JERR_INPUT_EMPTY);
            // A premature end: the data ends with an inserted end-of-image marker, as a warning.
            WARNMS(Info, JWRN_JPEG_EOF);
            src->Ended = true;
            src->Buffer[0] = 0xFF;
            src->Buffer[1] = JPEG_EOI;
            got = 2;
        }
        src->Held = size_t(got);
        src->Handed = 0;
    }
    const size_t window = std::min(kLibraryWindow, src->Held - src->Handed);
    src->Mgr.next_input_byte = src->Buffer + src->Handed;
    src->Mgr.bytes_in_buffer = window;
    src->Handed += window;
    src->StartOfFile = false;
    return TRUE;
}

void SourceSkip(j_decompress_ptr Info, long Count) {
    TJpegSource* src = SourceOf(Info);
    if (Count <= 0) return;
    while (size_t(Count) > src->Mgr.bytes_in_buffer) {
        Count -= long(src->Mgr.bytes_in_buffer);
        SourceFill(Info);
    }
    src->Mgr.next_input_byte += Count;
    src->Mgr.bytes_in_buffer -= size_t(Count);
}

// At the end of the image the bytes read ahead go back, so the stream stands after the image.
void SourceTerm(j_decompress_ptr Info) {
    TJpegSource* src = SourceOf(Info);
    // What the library holds unread and what it has not been handed yet (not the end marker put
    // in for data that ended).
    const size_t ahead = src->Ended ? 0 : src->Mgr.bytes_in_buffer + (src->Held - src->Handed);
    if (ahead == 0) return;
    try {
        src->Stream->Seek(-Int64(ahead), soCurrent);
        src->Mgr.bytes_in_buffer = 0;
        src->Held = src->Handed = 0;
    } catch (...) {
        *src->Thrown = std::current_exception();
    }
}

// ---- destination: the library writes the stream -------------------------------------------------

struct TJpegDestination {
    jpeg_destination_mgr Mgr{};
    TStream* Stream = nullptr;
    JOCTET* Buffer = nullptr;
    std::exception_ptr* Thrown = nullptr;
};

TJpegDestination* DestinationOf(j_compress_ptr Info) {
    return reinterpret_cast<TJpegDestination*>(Info->dest);
}

void DestinationInit(j_compress_ptr Info) {
    TJpegDestination* dest = DestinationOf(Info);
    dest->Mgr.next_output_byte = dest->Buffer;
    dest->Mgr.free_in_buffer = kStreamBufferSize;
}

// Writes Count bytes of the buffer; a short write or an exception is a fatal error.
void DestinationWrite(j_compress_ptr Info, size_t Count) {
    TJpegDestination* dest = DestinationOf(Info);
    Int64 written = 0;
    bool thrown = false;
    try {
        written = dest->Stream->Write(dest->Buffer, Int64(Count));
    } catch (...) {
        *dest->Thrown = std::current_exception();
        thrown = true;
    }
    if (thrown || written != Int64(Count)) ERREXIT(Info, JERR_FILE_WRITE);
}

boolean DestinationEmpty(j_compress_ptr Info) {
    DestinationWrite(Info, kStreamBufferSize);
    DestinationInit(Info);
    return TRUE;
}

void DestinationTerm(j_compress_ptr Info) {
    TJpegDestination* dest = DestinationOf(Info);
    const size_t count = kStreamBufferSize - dest->Mgr.free_in_buffer;
    if (count > 0) DestinationWrite(Info, count);
}

// ---- shared settings ---------------------------------------------------------------------------

bool DctMethodOf(Byte Method, J_DCT_METHOD& Out) {
    switch (Method) {
    case ioJPEG_ISLOW: Out = JDCT_ISLOW; return true;
    case ioJPEG_IFAST: Out = JDCT_IFAST; return true;
    case ioJPEG_FLOAT: Out = JDCT_FLOAT; return true;
    default: return false;
    }
}

// The scale denominator JPEGScale asks for: 1, 2, 4 or 8; for automatic scaling the one whose
// size comes nearest to JPEGScaleWidth x JPEGScaleHeight (a later one must be strictly nearer); 0 for values that
// keep the library's default.
unsigned ScaleDenominator(const TIOParamsVals& Params, JDIMENSION ImageWidth, JDIMENSION ImageHeight) {
    switch (Params.JPEGScale) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    case 4: return 8;
    case 0: break;
    default: return 0;
    }
    const Int64 wanted = Int64(Params.JPEGScaleWidth) * Int64(Params.JPEGScaleHeight);
    if (wanted == 0) return 1;
    unsigned best = 1;
    Int64 bestDiff = -1;
    for (unsigned d : {1u, 2u, 4u, 8u}) {
        Int64 diff = wanted - Int64(ImageWidth / d) * Int64(ImageHeight / d);
        if (diff < 0) diff = -diff;
        if (bestDiff < 0 || diff < bestDiff) {
            best = d;
            bestDiff = diff;
        }
    }
    return best;
}

// The 8 x 8 blocks of coefficients the image's components hold, after the header has been read.
Int64 CoefficientBlocks(const jpeg_decompress_struct& Info) {
    int hMax = 1, vMax = 1;
    for (int c = 0; c < Info.num_components; ++c) {
        hMax = std::max(hMax, Info.comp_info[c].h_samp_factor);
        vMax = std::max(vMax, Info.comp_info[c].v_samp_factor);
    }
    Int64 blocks = 0;
    for (int c = 0; c < Info.num_components; ++c) {
        const Int64 w = (Int64(Info.image_width) * std::max(1, Info.comp_info[c].h_samp_factor) + hMax - 1) / hMax;
        const Int64 h = (Int64(Info.image_height) * std::max(1, Info.comp_info[c].v_samp_factor) + vMax - 1) / vMax;
        blocks += ((w + 7) / 8) * ((h + 7) / 8);
    }
    return blocks;
}

// What decoding may cost, bounded by the data. Every block of an entropy-coded scan takes at least
// one bit, so a header declaring more blocks than eight times the bytes that follow it declares
// more than the file holds: such a file is refused before the library sizes anything for it. For
// the rest the library may use the coefficients of every block (a progressive image keeps them
// all) and a few megabytes besides; it raises an error rather than ask for more.
constexpr Int64 kJpegWorkingBytes = Int64(16) << 20;
bool DataHoldsImage(const jpeg_decompress_struct& Info, Int64 Bytes) {
    return CoefficientBlocks(Info) <= Bytes * 8;
}
long MemoryLimit(const jpeg_decompress_struct& Info) {
    return long(CoefficientBlocks(Info) * Int64(DCTSIZE2 * sizeof(JCOEF)) + kJpegWorkingBytes);
}

// Adobe-inverted CMYK (the values as stored) to blue, green, red.
void CMYKRowToBGR(const JSAMPLE* Source, TImgRGB* Dest, JDIMENSION Width) {
    for (JDIMENSION x = 0; x < Width; ++x, Source += 4) {
        const unsigned k = Source[3];
        Dest[x].b = Byte(Source[2] * k / 255);
        Dest[x].g = Byte(Source[1] * k / 255);
        Dest[x].r = Byte(Source[0] * k / 255);
    }
}

// Blue, green, red to Adobe-inverted CMYK: K' is the largest channel (1 for black).
void BGRRowToCMYK(const TImgRGB* Source, JSAMPLE* Dest, Integer Width) {
    for (Integer x = 0; x < Width; ++x, Dest += 4) {
        const TImgRGB p = Source[x];
        unsigned k = p.r;
        if (p.g > k) k = p.g;
        if (p.b > k) k = p.b;
        if (k == 0) k = 1;
        Dest[0] = JSAMPLE(p.r * 255u / k);
        Dest[1] = JSAMPLE(p.g * 255u / k);
        Dest[2] = JSAMPLE(p.b * 255u / k);
        Dest[3] = JSAMPLE(k);
    }
}

// ---- reading -----------------------------------------------------------------------------------

// Everything one decompression holds; the library object is destroyed with it.
struct TJpegReader {
    jpeg_decompress_struct Info{};
    TJpegError Err;
    TJpegSource Source;
    TJpegMonitor Monitor;
    std::unique_ptr<JOCTET[]> Buffer{new JOCTET[kStreamBufferSize]};
    std::exception_ptr Thrown;

    TJpegReader(TStream* Stream, TProgressRec& Progress) {
        InstallErrorManager(Err, Progress.Aborting);
        Info.err = &Err.Mgr;
        Monitor.Mgr.progress_monitor = JpegGiveWay;
        Monitor.Progress = &Progress;
        Monitor.Thrown = &Thrown;
        Source.Stream = Stream;
        Source.Buffer = Buffer.get();
        Source.Thrown = &Thrown;
        Source.Mgr.init_source = SourceInit;
        Source.Mgr.fill_input_buffer = SourceFill;
        Source.Mgr.skip_input_data = SourceSkip;
        Source.Mgr.resync_to_restart = jpeg_resync_to_restart;
        Source.Mgr.term_source = SourceTerm;
    }
    ~TJpegReader() { jpeg_destroy_decompress(&Info); }
    TJpegReader(const TJpegReader&) = delete;
    TJpegReader& operator=(const TJpegReader&) = delete;

    // The exception the stream raised, if any, goes on to the caller now.
    void PassThrown() {
        if (Thrown) {
            std::exception_ptr e = Thrown;
            Thrown = nullptr;
            std::rethrow_exception(e);
        }
    }
};

// The file's colour space chooses JPEGColorSpace and the rows the library hands out: blue, green,
// red for grey, RGB and YCbCr files, CMYK for CMYK and YCCK files. False for other colour spaces,
// whose rows cannot be shown.
bool ChooseOutput(jpeg_decompress_struct& Info, TIOParamsVals& Params) {
    switch (Info.jpeg_color_space) {
    case JCS_GRAYSCALE: Params.JPEGColorSpace = ioJPEG_GRAYLEV; Info.out_color_space = JCS_EXT_BGR; return true;
    case JCS_RGB: Params.JPEGColorSpace = ioJPEG_RGB; Info.out_color_space = JCS_EXT_BGR; return true;
    case JCS_YCbCr: Params.JPEGColorSpace = ioJPEG_YCbCr; Info.out_color_space = JCS_EXT_BGR; return true;
    case JCS_CMYK: Params.JPEGColorSpace = ioJPEG_CMYK; Info.out_color_space = JCS_CMYK; return true;
    case JCS_YCCK: Params.JPEGColorSpace = ioJPEG_YCbCrK; Info.out_color_space = JCS_CMYK; return true;
    default: return false;
    }
}

// The resolution the JFIF marker states; a file without one (or with a zero density) takes the
// default resolution.
void TakeDensity(const jpeg_decompress_struct& Info, TIOParamsVals& Params) {
    if (!Info.saw_JFIF_marker || Info.X_density == 0 || Info.Y_density == 0) {
        Params.DpiX = ImgDefaultDpiX();
        Params.DpiY = ImgDefaultDpiY();
        return;
    }
    switch (Info.density_unit) {
    case 0:
    case 1:
        Params.DpiX = Info.X_density;
        Params.DpiY = Info.Y_density;
        break;
    case 2:
        Params.DpiX = Integer(Info.X_density * 2.54);
        Params.DpiY = Integer(Info.Y_density * 2.54);
        break;
    default: break;
    }
}

// The first Exif block (jpeg_save_markers kept the APP1 segments); null without one.
jpeg_saved_marker_ptr ExifMarkerOf(const jpeg_decompress_struct& Info) {
    for (jpeg_saved_marker_ptr m = Info.marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1 && IsExifBlock(m->data, m->data_length)) return m;
    return nullptr;
}

// The colour profile the APP2 segments hold ("ICC_PROFILE", a zero, the segment's number from 1
// and their count, then its part of the profile), its parts in order; empty without one, or when
// the segments do not make one whole (a part missing or twice).
std::vector<Byte> ICCProfileOf(const jpeg_decompress_struct& Info, bool& Present) {
    constexpr unsigned kHead = 14;
    static const Byte kName[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
    std::vector<jpeg_saved_marker_ptr> parts;
    Present = false;
    unsigned count = 0;
    for (jpeg_saved_marker_ptr m = Info.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 2 || m->data_length < kHead || std::memcmp(m->data, kName, 12) != 0) continue;
        Present = true;
        if (count == 0) {
            count = m->data[13];
            parts.assign(count, nullptr);
        }
        const unsigned n = m->data[12];
        if (m->data[13] != count || n < 1 || n > count || parts[n - 1]) return {};
        parts[n - 1] = m;
    }
    std::vector<Byte> profile;
    for (jpeg_saved_marker_ptr m : parts) {
        if (!m) return {};
        profile.insert(profile.end(), m->data + kHead, m->data + m->data_length);
    }
    return profile;
}

// The segments the reader keeps whole: Exif and XMP (APP1), a colour profile and further pictures
// (APP2). Of every other application segment the first bytes tell its kind.
constexpr unsigned kKindBytes = 32;

bool Starts(jpeg_saved_marker_ptr M, const char* Signature, size_t Length) {
    return M->data_length >= Length && std::memcmp(M->data, Signature, Length) == 0;
}

// The pictures an MPF segment ("MPF", a zero, then a TIFF header and directory) says the file
// holds: its NumberOfImages entry (0xB001, one LONG); 0 when it says none.
Integer MPFPictureCount(const Byte* Data, size_t Size) {
    if (Size < 4 + 8 || std::memcmp(Data, "MPF", 4) != 0) return 0;
    const Byte* t = Data + 4;
    const size_t n = Size - 4;
    const bool big = t[0] == 'M' && t[1] == 'M';
    if (!big && !(t[0] == 'I' && t[1] == 'I')) return 0;
    auto u16 = [&](size_t At) { return big ? Word((t[At] << 8) | t[At + 1]) : LoadLE16(t + At); };
    auto u32 = [&](size_t At) {
        return big ? (Cardinal(t[At]) << 24) | (Cardinal(t[At + 1]) << 16) | (Cardinal(t[At + 2]) << 8) | t[At + 3]
                   : LoadLE32(t + At);
    };
    const size_t directory = u32(4);
    if (directory > n || n - directory < 2) return 0;
    const size_t entries = u16(directory);
    for (size_t i = 0; i < entries && directory + 2 + (i + 1) * 12 <= n; ++i) {
        const size_t at = directory + 2 + i * 12;
        if (u16(at) == 0xB001 && u16(at + 2) == 4) return Integer(std::min<Cardinal>(u32(at + 8), 0x7FFFFFFF));
    }
    return 0;
}

// Classes every segment the file holds besides the picture's own (the frame, scans and tables):
// Exif and the colour profile are read elsewhere; XMP, IPTC (Photoshop's resources), comments and
// further pictures (MPF) are noted; JFIF (whose density is read) and Adobe's colour transform
// (which the library reads) belong to the picture; every other segment counts as one passed over.
void ClassSegments(const jpeg_decompress_struct& Info, TIOParamsVals& Params) {
    Params.FileXMP = Params.FileIPTC = Params.FileComments = false;
    Params.FileOtherData = 0;
    Params.FilePictures = 1;
    for (jpeg_saved_marker_ptr m = Info.marker_list; m; m = m->next) {
        const int app = m->marker - JPEG_APP0;
        if (m->marker == JPEG_COM)
            Params.FileComments = true;
        else if (app == 0 && Starts(m, "JFIF", 5))
            continue;
        else if (app == 1 && IsExifBlock(m->data, m->data_length))
            continue;
        else if (app == 1 &&
                 (Starts(m, "http://ns.adobe.com/xap/1.0/", 29) || Starts(m, "http://ns.adobe.com/xmp/extension/", 35)))
            Params.FileXMP = true;
        else if (app == 2 && Starts(m, "ICC_PROFILE", 12))
            continue;
        else if (app == 2 && Starts(m, "MPF", 4))
            Params.FilePictures = std::max<Integer>(Params.FilePictures, MPFPictureCount(m->data, m->data_length));
        else if (app == 13 && Starts(m, "Photoshop 3.0", 14))
            Params.FileIPTC = true;
        else if (app == 14 && Starts(m, "Adobe", 5))
            continue;
        else
            ++Params.FileOtherData;
    }
}

// The JPEG standard's example quantisation tables (natural order), which libjpeg scales by its
// quality setting.
constexpr Byte kStandardLuminance[DCTSIZE2] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                               14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                               18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                               49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr Byte kStandardChrominance[DCTSIZE2] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                                 24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                                 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                                 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// How far a table is from the standard one scaled for Quality as libjpeg scales it (baseline
// values, at most 255).
long TableDistance(const JQUANT_TBL* Table, const Byte* Standard, Integer Quality) {
    const long scale = Quality < 50 ? 5000 / Quality : 200 - 2 * Quality;
    long distance = 0;
    for (int i = 0; i < DCTSIZE2; ++i) {
        const long scaled = std::clamp<long>((Standard[i] * scale + 50) / 100, 1, 255);
        distance += std::abs(scaled - long(Table->quantval[i]));
    }
    return distance;
}

// The file's quality: the setting whose scaled standard tables come nearest to the file's
// luminance table (and its colour table, when it has one); -1 without tables.
Integer EstimateQuality(const jpeg_decompress_struct& Info) {
    auto tableOf = [&](int Component) -> const JQUANT_TBL* {
        if (Component >= Info.num_components) return nullptr;
        const int n = Info.comp_info[Component].quant_tbl_no;
        return n >= 0 && n < NUM_QUANT_TBLS ? Info.quant_tbl_ptrs[n] : nullptr;
    };
    const JQUANT_TBL* luminance = tableOf(0);
    const JQUANT_TBL* chrominance = Info.jpeg_color_space == JCS_YCbCr ? tableOf(1) : nullptr;
    if (!luminance) return -1;
    Integer best = -1;
    long bestDistance = 0;
    for (Integer q = 1; q <= 100; ++q) {
        long d = TableDistance(luminance, kStandardLuminance, q);
        if (chrominance) d += TableDistance(chrominance, kStandardChrominance, q);
        if (best < 0 || d < bestDistance) {
            best = q;
            bestDistance = d;
        }
    }
    return best;
}

// The file's chroma sampling as JPEGSamplingH and JPEGSamplingV; other colour spaces keep the
// library's.
void TakeSampling(const jpeg_decompress_struct& Info, TIOParamsVals& Params) {
    Params.JPEGSamplingH = 2;
    Params.JPEGSamplingV = 2;
    if (Info.jpeg_color_space != JCS_YCbCr || Info.num_components != 3) return;
    const jpeg_component_info& y = Info.comp_info[0];
    const jpeg_component_info& c = Info.comp_info[1];
    if (c.h_samp_factor < 1 || c.v_samp_factor < 1 || y.h_samp_factor % c.h_samp_factor != 0 ||
        y.v_samp_factor % c.v_samp_factor != 0)
        return;
    Params.JPEGSamplingH = y.h_samp_factor / c.h_samp_factor;
    Params.JPEGSamplingV = y.v_samp_factor / c.v_samp_factor;
}

// Decodes the rows into the bitmap, a batch at a time, counting each row; stops when the aborting
// flag is set. False when the library failed.
bool ReadRows(TJpegReader& R, TBitmap* Bitmap, TProgressRec& Progress) {
    jpeg_decompress_struct& info = R.Info;
    const JDIMENSION width = info.output_width;
    const JDIMENSION height = info.output_height;
    Byte* const top = static_cast<Byte*>(Bitmap->ScanLine(0));
    const ptrdiff_t step = height > 1 ? static_cast<Byte*>(Bitmap->ScanLine(1)) - top : 0;
    const bool cmyk = info.out_color_space == JCS_CMYK;
    std::vector<JSAMPLE> cmykRows(cmyk ? size_t(width) * 4 * kRowBatch : 0);
    JSAMPROW rows[kRowBatch];
    bool stalled = false;
    R.Monitor.Reports = false;
    const bool ok = JpegGuard(R.Err, [&] {
        while (info.output_scanline < height && !Progress.IsAborting()) {
            const JDIMENSION first = info.output_scanline;
            const JDIMENSION want = JDIMENSION(ImgIntMin(kRowBatch, Integer(height - first)));
            for (JDIMENSION i = 0; i < want; ++i)
                rows[i] = cmyk ? cmykRows.data() + size_t(i) * width * 4 : top + ptrdiff_t(first + i) * step;
            const JDIMENSION got = jpeg_read_scanlines(&info, rows, want);
            if (got == 0) {
                stalled = true;
                return;
            }
            for (JDIMENSION i = 0; i < got && !Progress.IsAborting(); ++i) {
                if (cmyk) CMYKRowToBGR(rows[i], reinterpret_cast<TImgRGB*>(top + ptrdiff_t(first + i) * step), width);
                Progress.Step();
            }
        }
    });
    if (stalled) Progress.Fail(ImgCutShortText);
    return ok && !stalled;
}

// Why the library stopped: a variant it does not decode, data that ends, or damaged data.
std::string FailureText(const TJpegReader& R) {
    const jpeg_error_mgr& err = R.Err.Mgr;
    switch (err.msg_code) {
        case JERR_BAD_PRECISION:
            return "JPEG files of " + std::to_string(err.msg_parm.i[0]) + " bits a sample are not read.";
        case JERR_SOF_UNSUPPORTED: {
            // Processes 3, 7, 11 and 15 are lossless, 5 to 7 and 13 to 15 hierarchical.
            const int process = err.msg_parm.i[0] & 0x0F;
            if (process == 3 || process == 7 || process == 11 || process == 15)
                return "Lossless JPEG files are not read.";
            if ((process >= 5 && process <= 7) || process >= 13) return "Hierarchical JPEG files are not read.";
            return "JPEG files of coding process " + std::to_string(process) + " are not read.";
        }
        case JERR_ARITH_NOTIMPL: return "JPEG files with arithmetic coding are not read.";
        case JERR_INPUT_EMPTY: return ImgCutShortText;
        default: return R.Source.Ended ? ImgCutShortText : ImgDamagedText;
    }
}

}  // namespace

bool IsJPEGStream(TStream* Stream) {
    const Int64 start = Stream->GetPosition();
    Byte b[3] = {0, 0, 0};
    const Int64 got = Stream->Read(b, 3);
    Stream->SetPosition(start);
    return got == 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

void JPEGDecodeStream(TStream* Stream, TBitmap* Bitmap, TIOParamsVals& Params,
                      TProgressRec& Progress, bool ParamsOnly) {
    if (!IsJPEGStream(Stream)) {
        Progress.Fail("This file is not a JPEG file.");
        return;
    }
    const Int64 bytes = ImgBytesLeft(Stream);
    TJpegReader r(Stream, Progress);
    jpeg_decompress_struct& info = r.Info;
    bool ok = JpegGuard(r.Err, [&] {
        jpeg_create_decompress(&info);
        info.src = &r.Source.Mgr;
        info.progress = &r.Monitor.Mgr;
        for (int app = 0; app < 16; ++app)
            jpeg_save_markers(&info, JPEG_APP0 + app, app == 1 || app == 2 ? 0xFFFF : kKindBytes);
        // Only that there are comments.
        jpeg_save_markers(&info, JPEG_COM, 1);
        jpeg_read_header(&info, TRUE);
        info.mem->max_memory_to_use = MemoryLimit(info);
    });
    bool shown = ok;
    if (ok) {
        shown = ChooseOutput(info, Params);
        J_DCT_METHOD method;
        if (DctMethodOf(Params.JPEGDCTMethod, method)) info.dct_method = method;
        TakeDensity(info, Params);
        Params.BitsPerSample = 8;
        Params.SamplesPerPixel = 3;
        Params.FreePalette();
        Params.JPEGProgressive = info.progressive_mode != 0;
        if (const Integer quality = EstimateQuality(info); quality > 0) Params.JPEGQuality = quality;
        TakeSampling(info, Params);
        if (const unsigned d = ScaleDenominator(Params, info.image_width, info.image_height)) {
            info.scale_num = 1;
            info.scale_denom = d;
        }
        // Reading the parameters needs only the output size, not the decoded data.
        ok = JpegGuard(r.Err, [&] { jpeg_calc_output_dimensions(&info); });
    }
    // The picture is reported and decoded upright, as the file's Exif orientation says; the block
    // is kept for the picture's saves.
    const jpeg_saved_marker_ptr exif = ok ? ExifMarkerOf(info) : nullptr;
    const Integer orientation = exif ? ExifOrientation(exif->data, exif->data_length) : 1;
    if (exif) Params.JPEGExif.assign(exif->data, exif->data + exif->data_length);
    Params.FileExif = exif != nullptr;
    // So is the colour profile; comments are not kept.
    if (ok) {
        bool profile = false;
        Params.ICCProfile = ICCProfileOf(info, profile);
        Params.FileColourProfile = profile;
        ClassSegments(info, Params);
    }
    if (ok) {
        Params.Width = Integer(info.output_width);
        Params.Height = Integer(info.output_height);
        ImgOrientSize(Params, orientation);
    }
    // Colour spaces that cannot be shown, images larger than any bitmap a reader makes and headers
    // that declare more than the data holds are refused before decoding starts.
    if (ok && !shown) {
        Progress.Fail(info.jpeg_color_space == JCS_UNKNOWN
                          ? "JPEG files of " + std::to_string(info.num_components) + " colour components are not read."
                          : "JPEG files in colour space " + std::to_string(int(info.jpeg_color_space)) +
                                " are not read.");
    } else if (ok && !ParamsOnly &&
               (!ImgCheckCodecSize(Progress, info.output_width, info.output_height) || !DataHoldsImage(info, bytes))) {
        Progress.Fail(ImgFarTooSmallText(info.output_width, info.output_height));
        shown = false;
    }
    if (ok && shown && !ParamsOnly) ok = JpegGuard(r.Err, [&] { jpeg_start_decompress(&info); });
    bool prepared = false;
    if (ok && shown && !ParamsOnly) {
        ImgPrepareBitmap(Bitmap, pf24bit, Integer(info.output_width), Integer(info.output_height));
        prepared = true;
        Progress.Factor = info.output_height ? 100.0 / info.output_height : 0;
        Progress.Done = 0;
        if (ReadRows(r, Bitmap, Progress) && !Progress.IsAborting()) {
            // Errors while finishing do not stop the read; they and its warnings are told.
            r.Err.Aborting = nullptr;
            JpegGuard(r.Err, [&] { jpeg_finish_decompress(&info); });
            // Data that ended before the rows did gave the rest as the library fills them (grey);
            // the rows stay, and the read says the file is cut short, or, where the library
            // found corrupt data in a file that goes on, that its data is damaged.
            if (r.Source.Ended)
                Progress.Fail(ImgCutShortText);
            else if (r.Err.Corrupt)
                Progress.Fail(ImgDamagedText);
        }
        ImgOrientUpright(Bitmap, orientation);
    }
    if (r.Err.Failed) {
        // A library error in the rows keeps those decoded before it; with none, nothing is shown.
        const std::string why = FailureText(r);
        if (prepared && ImgShowsPartRead(why))
            ImgFailPartRead(Progress, Bitmap, Int64(info.output_scanline), why.c_str());
        else
            Progress.Fail(why);
    }
    r.PassThrown();
}

void JPEGEncodeStream(TStream* Stream, TBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress) {
    if (Progress.IsAborting()) return;
    // A 1-bit bitmap goes through a 24-bit copy.
    std::unique_ptr<TBitmap> expanded;
    TBitmap* source = Bitmap;
    if (Bitmap->GetPixelFormat() == pf1bit) {
        expanded.reset(new TBitmap());
        Expand1BitTo24Bit(Bitmap, expanded.get(), ImgSilentProgress());
        source = expanded.get();
    }
    const Integer width = source->GetWidth();
    const Integer height = source->GetHeight();

    struct TWriter {
        jpeg_compress_struct Info{};
        TJpegError Err;
        TJpegDestination Destination;
        std::unique_ptr<JOCTET[]> Buffer{new JOCTET[kStreamBufferSize]};
        std::exception_ptr Thrown;
        ~TWriter() { jpeg_destroy_compress(&Info); }
    } w;
    InstallErrorManager(w.Err, Progress.Aborting);
    w.Info.err = &w.Err.Mgr;
    w.Destination.Stream = Stream;
    w.Destination.Buffer = w.Buffer.get();
    w.Destination.Thrown = &w.Thrown;
    w.Destination.Mgr.init_destination = DestinationInit;
    w.Destination.Mgr.empty_output_buffer = DestinationEmpty;
    w.Destination.Mgr.term_destination = DestinationTerm;
    jpeg_compress_struct& info = w.Info;

    J_COLOR_SPACE fileSpace = JCS_RGB;
    bool cmykInput = false;
    switch (Params.JPEGColorSpace) {
    case ioJPEG_GRAYLEV: fileSpace = JCS_GRAYSCALE; break;
    case ioJPEG_YCbCr: fileSpace = JCS_YCbCr; break;
    case ioJPEG_CMYK: fileSpace = JCS_CMYK; cmykInput = true; break;
    case ioJPEG_YCbCrK: fileSpace = JCS_YCCK; cmykInput = true; break;
    default: break;
    }
    std::vector<JSAMPLE> cmykRow(cmykInput ? size_t(width) * 4 : 0);
    // The Exif block of the file the picture came from, saying the pixels stand upright.
    std::vector<Byte> exif = Params.JPEGExif;
    if (exif.size() > 65533) exif.clear();
    ExifMarkUpright(exif.data(), exif.size());
    const std::vector<Byte>& profile = Params.ICCProfile;
    bool ok = JpegGuard(w.Err, [&] {
        jpeg_create_compress(&info);
        info.dest = &w.Destination.Mgr;
        info.image_width = JDIMENSION(width);
        info.image_height = JDIMENSION(height);
        // The library takes the bitmap's blue, green, red rows as they are.
        info.input_components = cmykInput ? 4 : 3;
        info.in_color_space = cmykInput ? JCS_CMYK : JCS_EXT_BGR;
        jpeg_set_defaults(&info);
        jpeg_set_colorspace(&info, fileSpace);
        info.density_unit = 1;
        info.X_density = UINT16(Params.DpiX);
        info.Y_density = UINT16(Params.DpiY);
        J_DCT_METHOD method;
        if (DctMethodOf(Params.JPEGDCTMethod, method)) info.dct_method = method;
        info.optimize_coding = Params.JPEGOptimalHuffman ? TRUE : FALSE;
        info.smoothing_factor = ImgIntLimit(Params.JPEGSmooth, 0, 100);
        jpeg_set_quality(&info, Params.JPEGQuality, TRUE);
        // The luminance's sampling against the colours' (which the library samples once a block);
        // a factor the library refuses, or one that makes too many blocks, keeps its own.
        const Integer h = Params.JPEGSamplingH, v = Params.JPEGSamplingV;
        if ((fileSpace == JCS_YCbCr || fileSpace == JCS_YCCK) && h >= 1 && h <= MAX_SAMP_FACTOR && v >= 1 &&
            v <= MAX_SAMP_FACTOR && h * v <= 4) {
            info.comp_info[0].h_samp_factor = int(h);
            info.comp_info[0].v_samp_factor = int(v);
            if (fileSpace == JCS_YCCK) {
                info.comp_info[3].h_samp_factor = int(h);
                info.comp_info[3].v_samp_factor = int(v);
            }
        }
        if (Params.JPEGProgressive) jpeg_simple_progression(&info);
        jpeg_start_compress(&info, TRUE);
        if (!exif.empty()) jpeg_write_marker(&info, JPEG_APP0 + 1, exif.data(), unsigned(exif.size()));
        if (!profile.empty()) jpeg_write_icc_profile(&info, profile.data(), unsigned(profile.size()));
    });
    if (ok && height > 0) {
        Progress.Factor = 100.0 / height;
        Progress.Done = 0;
        Byte* const top = static_cast<Byte*>(source->ScanLine(0));
        const ptrdiff_t step = height > 1 ? static_cast<Byte*>(source->ScanLine(1)) - top : 0;
        ok = JpegGuard(w.Err, [&] {
            while (info.next_scanline < info.image_height && !Progress.IsAborting()) {
                auto* line = reinterpret_cast<TImgRGB*>(top + ptrdiff_t(info.next_scanline) * step);
                JSAMPROW row = reinterpret_cast<JSAMPROW>(line);
                if (cmykInput) {
                    BGRRowToCMYK(line, cmykRow.data(), width);
                    row = cmykRow.data();
                }
                jpeg_write_scanlines(&info, &row, 1);
                Progress.Step();
            }
        });
    }
    if (ok && !Progress.IsAborting()) JpegGuard(w.Err, [&] { jpeg_finish_compress(&info); });
    if (w.Err.Failed) Progress.Abort();
    if (w.Thrown) std::rethrow_exception(w.Thrown);
}
