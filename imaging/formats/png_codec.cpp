#include "imaging/formats/png_codec.h"

// The PNG reader and writer: an adapter over the installed libpng. The library reads and writes
// through the stream; its errors leave the library call with a long jump to png_jmpbuf. Every
// library call runs inside PngGuard, whose frame (and the frames the jump passes over: the
// library's and our callbacks') holds no object with a destructor. Exceptions the stream raises
// are caught in the callbacks, turned into a library error, and raised again once the library
// structures are destroyed.
//
// Images arrive as 1-bit rows (grey or black-and-white palette images of depth 1 without
// transparency) or as 24-bit blue-green-red rows; transparent pixels are composed onto the
// background here, with the library's rounding and no gamma correction. With a reducing box in
// the parameters the rows are averaged into blocks as they arrive, so a large picture is never
// held at full size.

#include <png.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <string_view>
#include <vector>

#include "framework/exceptions.h"
#include "imaging/bitmap_routines.h"
#include "imaging/formats/codec_support.h"
#include "imaging/formats/give_way_stream.h"
#include "imaging/quantizer.h"
#include "imaging/resample.h"

namespace {

// What the library's callbacks reach through its io and error pointers.
struct TPngContext {
    TStream* Stream = nullptr;
    bool* Aborting = nullptr;  // set on a reading error
    bool Failed = false;
    // The library warned of damage it reads past: a chunk whose CRC does not match, or image
    // data whose stream ends wrongly (its Adler-32 check, data after its end).
    bool Damaged = false;
    std::exception_ptr Thrown;
    // What the skipped chunks held, each classed as it passed: a colour profile (the iCCP
    // chunk's data kept), texts a person writes, camera data, XMP, IPTC, the frames of an
    // animation (acTL's count; whether a frame control came before the image data, so that the
    // image is the first frame), and how many chunks of no such kind there were.
    bool Profile = false;
    std::vector<png_byte> ProfileChunk;
    bool Comments = false;
    bool Exif = false;
    bool XMP = false;
    bool IPTC = false;
    bool Animated = false;
    png_uint_32 AnimationFrames = 0;
    bool FrameBeforeImage = false;
    bool PastImageStart = false;
    Integer Other = 0;
    // The library passed over a chunk longer than it may hold (kMaxChunkBytes) without handing
    // it over to be classed.
    bool PassedOverLong = false;
};

TPngContext* ContextOf(png_structp Png) { return static_cast<TPngContext*>(png_get_error_ptr(Png)); }

[[noreturn]] void PngError(png_structp Png, png_const_charp) {
    TPngContext* ctx = ContextOf(Png);
    ctx->Failed = true;
    if (ctx->Aborting) *ctx->Aborting = true;
    png_longjmp(Png, 1);
}

// Warnings are not shown; those of damage are kept: a CRC error in any chunk, and whatever the
// library says of the image data's own chunks ("IDAT: incorrect data check", "IDAT: Extra
// compressed data"), which it reads past as benign errors.
void PngWarning(png_structp Png, png_const_charp Message) {
    const std::string_view said = Message ? Message : "";
    if (said.find("CRC error") != std::string_view::npos || said.substr(0, 4) == "IDAT") ContextOf(Png)->Damaged = true;
    // Its words for an ancillary chunk it skips for its length, unclassed (see NoteLongChunks).
    if (said.find("exceeds memory limits") != std::string_view::npos) ContextOf(Png)->PassedOverLong = true;
}

void PngRead(png_structp Png, png_bytep Data, size_t Length) {
    auto* ctx = static_cast<TPngContext*>(png_get_io_ptr(Png));
    Int64 got = 0;
    bool thrown = false;
    try {
        got = ctx->Stream->Read(Data, Int64(Length));
    } catch (...) {
        ctx->Thrown = std::current_exception();
        thrown = true;
    }
    // A read the stop cut short leaves without a failure of its own.
    if (!thrown && got != Int64(Length) && ctx->Aborting && *ctx->Aborting) png_longjmp(Png, 1);
    if (thrown || got != Int64(Length)) png_error(Png, "Read error");
}

void PngWrite(png_structp Png, png_bytep Data, size_t Length) {
    auto* ctx = static_cast<TPngContext*>(png_get_io_ptr(Png));
    Int64 written = 0;
    bool thrown = false;
    try {
        written = ctx->Stream->Write(Data, Int64(Length));
    } catch (...) {
        ctx->Thrown = std::current_exception();
        thrown = true;
    }
    if (thrown || written != Int64(Length)) png_error(Png, "Write error");
}

void PngFlush(png_structp) {}

// Runs Step (a few library calls); false when the library stopped it with an error. Step must
// not create objects with destructors around a library call.
template <class TStep>
[[gnu::noinline]] bool PngGuard(png_structp Png, TStep&& Step) {
    if (setjmp(png_jmpbuf(Png))) return false;
    Step();
    return true;
}

// Pixels per metre <-> pixels per inch, rounded to the nearest with halves to even.
Integer DpiFromPixelsPerMetre(png_uint_32 Ppm) { return Integer(std::nearbyint(Ppm / 100.0 * 2.54)); }
// A resolution past what the file's 31 bits hold (or below none) is held there.
png_uint_32 PixelsPerMetreFromDpi(Integer Dpi) {
    return png_uint_32(std::clamp(std::nearbyint(Dpi * 100.0 / 2.54), 0.0, 2147483647.0));
}

// Where pass P of the seven-pass interlace puts its pixels: rows RowStart + k * RowStep,
// columns ColStart + k * ColStep.
constexpr Integer kRowStart[7] = {0, 0, 4, 0, 2, 0, 1};
constexpr Integer kRowStep[7] = {8, 8, 8, 4, 4, 2, 2};
constexpr Integer kColStart[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr Integer kColStep[7] = {8, 8, 4, 4, 2, 2, 1};

// The library's compositing of one channel at gamma 1.0.
inline Byte Compose(unsigned Fore, unsigned Alpha, unsigned Back) {
    const unsigned t = Fore * Alpha + Back * (255 - Alpha) + 128;
    return Byte((t + (t >> 8)) >> 8);
}

// Composes the pixels X0, X0 + Step, ... of a blue-green-red-alpha row onto Back; true when one
// of them is not opaque.
bool ComposeRow(const png_byte* Source, TImgRGB* Dest, Integer Width, Integer X0, Integer Step, const TImgRGB& Back) {
    unsigned all = 255;
    for (Integer x = X0; x < Width; x += Step) {
        const png_byte* p = Source + size_t(x) * 4;
        const unsigned a = p[3];
        all &= a;
        Dest[x].b = Compose(p[0], a, Back.b);
        Dest[x].g = Compose(p[1], a, Back.g);
        Dest[x].r = Compose(p[2], a, Back.r);
    }
    return all != 255;
}

// The factor a Width x Height picture is reduced by for the box BoxW x BoxH: the largest that
// keeps it at least twice the size it takes fitted into the box; 1 when there is no box or the
// picture is already that small.
Integer ReduceFactor(png_uint_32 Width, png_uint_32 Height, Integer BoxW, Integer BoxH) {
    if (BoxW < 1 || BoxH < 1 || Width == 0 || Height == 0) return 1;
    const double scale = std::min(double(BoxW) / Width, double(BoxH) / Height);
    const double fitW = std::max(1.0, std::round(Width * scale)), fitH = std::max(1.0, std::round(Height * scale));
    const double factor = std::floor(std::min(Width / (2 * fitW), Height / (2 * fitH)));
    return factor >= 2 ? Integer(factor) : 1;
}

// The file's background colour as 8-bit values: a palette entry, a grey level scaled from the
// image's depth, or the high bytes of 16-bit samples.
bool FileBackground(png_structp Png, png_infop Info, Integer Depth, Integer ColorType,
                    const std::vector<TImgRGB>& Palette, TImgRGB& Out) {
    png_color_16p bg = nullptr;
    if (!png_get_bKGD(Png, Info, &bg) || !bg) return false;
    auto level = [&](unsigned v) -> Byte {
        if (Depth == 16) return Byte(v >> 8);
        if (Depth == 8) return Byte(v);
        const unsigned max = (1u << Depth) - 1;
        return Byte((v & max) * 255 / max);
    };
    if (ColorType == PNG_COLOR_TYPE_PALETTE) {
        if (bg->index >= Palette.size()) return false;
        Out = Palette[bg->index];
    } else if ((ColorType & PNG_COLOR_MASK_COLOR) == 0) {
        const Byte g = level(bg->gray);
        Out = ImgRGB(g, g, g);
    } else {
        Out = ImgRGB(level(bg->red), level(bg->green), level(bg->blue));
    }
    return true;
}

// A made read structure and its info structure, destroyed together.
struct TPngReadState {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    ~TPngReadState() {
        if (Png) png_destroy_read_struct(&Png, Info ? &Info : nullptr, nullptr);
    }
};

struct TPngWriteState {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    ~TPngWriteState() {
        if (Png) png_destroy_write_struct(&Png, Info ? &Info : nullptr);
    }
};

[[noreturn]] void RaiseCreatingError() { throw EInvalidGraphic("Error on creating PNG"); }

// The most the library may allocate for one chunk's data, and the most ancillary chunks it keeps.
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t(1) << 20;
constexpr png_uint_32 kMaxCachedChunks = 64;
// The largest colour profile kept for the picture's saves, and the largest written uncompressed.
constexpr Int64 kMaxProfileBytes = Int64(16) << 20;
constexpr size_t kStoredProfileBytes = 8192;

// The texts a person writes, by the keywords the PNG standard gives them (not the software's
// name nor a time).
bool PersonsText(const png_byte* Data, size_t Length) {
    static const char* const kKeywords[] = {"Title",      "Author",  "Description", "Copyright",
                                            "Disclaimer", "Warning", "Source",      "Comment"};
    const size_t n = std::find(Data, Data + Length, png_byte(0)) - Data;
    for (const char* k : kKeywords)
        if (std::strlen(k) == n && strncasecmp(k, reinterpret_cast<const char*>(Data), n) == 0) return true;
    return false;
}

// The classes of a text chunk by its keyword: the raw profiles ImageMagick and exiftool write
// ("Raw profile type exif" ...), Adobe's XMP, a person's text, or another text.
enum class TTextKind { Exif, XMP, IPTC, Profile, Comment, Other };

TTextKind TextKindOf(const png_byte* Data, size_t Length) {
    const size_t n = std::find(Data, Data + Length, png_byte(0)) - Data;
    const std::string_view keyword(reinterpret_cast<const char*>(Data), n);
    if (keyword == "XML:com.adobe.xmp") return TTextKind::XMP;
    constexpr std::string_view kRaw = "Raw profile type ";
    if (keyword.size() > kRaw.size() && strncasecmp(keyword.data(), kRaw.data(), kRaw.size()) == 0) {
        const std::string_view type = keyword.substr(kRaw.size());
        auto is = [&](const char* t) {
            return type.size() == std::strlen(t) && strncasecmp(type.data(), t, type.size()) == 0;
        };
        if (is("exif") || is("app1")) return TTextKind::Exif;
        if (is("xmp")) return TTextKind::XMP;
        if (is("iptc") || is("8bim")) return TTextKind::IPTC;
        if (is("icc") || is("icm")) return TTextKind::Profile;
        return TTextKind::Other;
    }
    return PersonsText(Data, Length) ? TTextKind::Comment : TTextKind::Other;
}

// Classes an ancillary chunk the reader does not use (all but bKGD, pHYs and tRNS, which the
// library reads for the picture) from its data, Size bytes, or from the start of its data where
// Whole is false: a colour profile (its data kept from a whole chunk), Exif, texts by their
// keywords, an animation's chunks, and every other chunk counted as one the reader passed over.
void ClassChunk(TPngContext* ctx, std::string_view name, const png_byte* Data, size_t Size, bool Whole) {
    if (name == "iCCP") {
        ctx->Profile = true;
        try {
            if (ctx->ProfileChunk.empty() && Whole) ctx->ProfileChunk.assign(Data, Data + Size);
        } catch (...) {
            ctx->ProfileChunk.clear();
        }
    } else if (name == "eXIf") {
        ctx->Exif = true;
    } else if (name == "tEXt" || name == "zTXt" || name == "iTXt") {
        switch (TextKindOf(Data, Size)) {
            case TTextKind::Exif: ctx->Exif = true; break;
            case TTextKind::XMP: ctx->XMP = true; break;
            case TTextKind::IPTC: ctx->IPTC = true; break;
            case TTextKind::Profile: ctx->Profile = true; break;
            case TTextKind::Comment: ctx->Comments = true; break;
            case TTextKind::Other: ++ctx->Other; break;
        }
    } else if (name == "acTL" && !ctx->Animated && !ctx->PastImageStart && Size >= 8) {
        ctx->Animated = true;
        ctx->AnimationFrames = png_get_uint_32(Data);
    } else if ((name == "fcTL" || name == "fdAT") && ctx->Animated) {
        if (name == "fcTL" && !ctx->PastImageStart) ctx->FrameBeforeImage = true;
    } else {
        ++ctx->Other;
    }
}

// The library hands over every ancillary chunk the reader does not use to be classed (a critical
// chunk no reader knows is the library's to refuse); none is kept by the library (1).
int NoteSkippedChunk(png_structp Png, png_unknown_chunkp Chunk) {
    if ((Chunk->name[0] & 0x20) == 0) return 0;
    ClassChunk(static_cast<TPngContext*>(png_get_user_chunk_ptr(Png)),
               std::string_view(reinterpret_cast<const char*>(Chunk->name), 4), Chunk->data, Chunk->size, true);
    return 1;
}

// The ancillary chunks longer than kMaxChunkBytes the library passed over unclassed, from the
// PNG stream starting at Start up to its image data (or its end where WholeFile): each is classed
// from the first bytes of its data, which hold a text's keyword, as the library would have had it
// classed. Only their headers and those bytes are read; the stream is left where it was.
void NoteLongChunks(TPngContext& Ctx, Int64 Start, bool WholeFile) {
    TStream* stream = Ctx.Stream;
    const Int64 was = stream->GetPosition(), size = stream->GetSize();
    for (Int64 at = Start + 8; at + 12 <= size;) {
        png_byte header[8];
        stream->SetPosition(at);
        if (stream->Read(header, 8) != 8) break;
        const png_uint_32 length = png_get_uint_32(header);
        const std::string_view name(reinterpret_cast<const char*>(header + 4), 4);
        if (length > PNG_UINT_31_MAX || name == "IEND" || (name == "IDAT" && !WholeFile)) break;
        static constexpr std::string_view kLibrarysOwn[] = {"bKGD", "pHYs", "tRNS"};
        if ((header[4] & 0x20) != 0 && length > kMaxChunkBytes &&
            std::find(std::begin(kLibrarysOwn), std::end(kLibrarysOwn), name) == std::end(kLibrarysOwn)) {
            // A keyword of 79 bytes at most and its zero.
            png_byte first[80];
            const Int64 got = stream->Read(first, sizeof first);
            ClassChunk(&Ctx, name, first, size_t(std::max<Int64>(got, 0)), false);
        }
        at += 12 + Int64(length);
    }
    stream->SetPosition(was);
}

// What the chunks classed so far say the file holds besides the picture.
void TakeChunkNotes(TPngContext& Ctx, TIOParamsVals& Params) {
    Params.FileColourProfile = Ctx.Profile;
    Params.FileComments = Ctx.Comments;
    Params.FileExif = Ctx.Exif;
    Params.FileXMP = Ctx.XMP;
    Params.FileIPTC = Ctx.IPTC;
    Params.FileOtherData = Ctx.Other;
    // The animation's frames, and the image itself when it is not the first of them.
    const Int64 frames = Int64(Ctx.AnimationFrames) + (Ctx.FrameBeforeImage ? 0 : 1);
    Params.FilePictures = Ctx.Animated ? Integer(std::clamp<Int64>(frames, 1, 0x7FFFFFFF)) : 1;
    // The profile's data: a keyword, a zero, the compression method (0), then a zlib stream.
    Params.ICCProfile.clear();
    const std::vector<png_byte>& chunk = Ctx.ProfileChunk;
    const size_t zero = size_t(std::find(chunk.begin(), chunk.end(), png_byte(0)) - chunk.begin());
    if (zero + 2 < chunk.size() && chunk[zero + 1] == 0 &&
        ImgInflate(chunk.data() + zero + 2, chunk.size() - zero - 2, kMaxProfileBytes, Params.ICCProfile) !=
            TImgInflateEnd::Whole)
        Params.ICCProfile.clear();
}

// The reader keeps only the chunks it uses: every other ancillary chunk (text, profiles, Exif,
// suggested palettes, unknown ones) is skipped as it is read (a profile, a person's text or Exif
// only noted), each held at most kMaxChunkBytes whatever length it declares, so a short file cannot
// make the library allocate and clear a large buffer; a longer one the library passes over is
// classed from its first bytes (NoteLongChunks). Images larger than any bitmap a reader
// makes fail at their header. Called inside PngGuard.
void LimitReading(png_structp Png) {
    png_set_user_limits(Png, png_uint_32(ImgCodecMaxSide), png_uint_32(ImgCodecMaxSide));
    png_set_chunk_malloc_max(Png, kMaxChunkBytes);
    png_set_chunk_cache_max(Png, kMaxCachedChunks);
    png_set_keep_unknown_chunks(Png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    static const png_byte kept[] = "bKGD\0pHYs\0";
    png_set_keep_unknown_chunks(Png, PNG_HANDLE_CHUNK_AS_DEFAULT, kept, 2);
    png_set_read_user_chunk_fn(Png, png_get_error_ptr(Png), NoteSkippedChunk);
}

}  // namespace

bool IsPNGStream(TStream* Stream) {
    const Int64 start = Stream->GetPosition();
    png_byte b[8] = {};
    const Int64 got = Stream->Read(b, 8);
    Stream->SetPosition(start);
    return got == 8 && png_sig_cmp(b, 0, 8) == 0;
}

void PNGDecodeStream(TStream* Stream, TBitmap* Bitmap, TIOParamsVals& Params,
                     TProgressRec& Progress, bool ParamsOnly) {
    const Int64 start = Stream->GetPosition();
    // The chunks before the image data (a large profile, text or unknown chunk) are read whole
    // without a row reported: the stream itself gives way to a stop.
    TGiveWayStream givingWay(Stream, Progress);
    TPngContext ctx;
    ctx.Stream = &givingWay;
    ctx.Aborting = Progress.Aborting;
    TPngReadState s;
    s.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, PngError, PngWarning);
    if (s.Png) s.Info = png_create_info_struct(s.Png);
    if (!s.Png || !s.Info) {
        Progress.Fail("There is not enough memory to read this picture.");
        return;
    }
    png_structp png = s.Png;
    png_infop info = s.Info;
    png_set_read_fn(png, &ctx, PngRead);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
    bool ok = PngGuard(png, [&] {
        LimitReading(png);
        png_read_info(png, info);
        ctx.PastImageStart = true;
        png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
    });
    // (Stopped: nothing more to say.)
    if (!ok && !ctx.Failed) return;
    if (!ok) {
        const bool ended = ImgBytesLeft(Stream) == 0;
        Stream->SetPosition(start);
        Progress.Fail(!IsPNGStream(Stream) ? "This file is not a PNG file."
                      : ended              ? ImgCutShortText
                                           : "This PNG file's header is not valid.");
        if (ctx.Thrown) std::rethrow_exception(ctx.Thrown);
        return;
    }

    const Integer reduce = interlace == PNG_INTERLACE_NONE
                               ? ReduceFactor(width, height, Params.PNGReduceWidth, Params.PNGReduceHeight)
                               : 1;
    Params.Width = Integer(width);
    Params.Height = Integer(height);
    Params.BitsPerSample = depth;
    switch (colorType) {
    case PNG_COLOR_TYPE_RGB: Params.SamplesPerPixel = 3; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: Params.SamplesPerPixel = 2; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: Params.SamplesPerPixel = 4; break;
    default: Params.SamplesPerPixel = 1; break;  // grey, palette
    }
    Params.DpiX = DpiFromPixelsPerMetre(png_get_x_pixels_per_meter(png, info));
    Params.DpiY = DpiFromPixelsPerMetre(png_get_y_pixels_per_meter(png, info));
    if (Params.DpiX == 0) Params.DpiX = ImgDefaultDpiX();
    if (Params.DpiY == 0) Params.DpiY = ImgDefaultDpiY();
    Params.FreePalette();
    png_colorp plte = nullptr;
    int plteCount = 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(png, info, &plte, &plteCount) && plte) {
        for (int i = 0; i < plteCount; ++i)
            Params.Palette.push_back(ImgRGB(plte[i].red, plte[i].green, plte[i].blue));
    }
    Params.PNGInterlaced = interlace != PNG_INTERLACE_NONE;
    TImgRGB fileBack;
    if (FileBackground(png, info, depth, colorType, Params.Palette, fileBack)) Params.PNGBackground = fileBack;
    const bool transparent = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
    // Reading the pixels, those the alpha leaves not opaque tell (below).
    Params.FileTransparent = transparent && ParamsOnly;
    if (ParamsOnly && ctx.PassedOverLong) NoteLongChunks(ctx, start, false);
    TakeChunkNotes(ctx, Params);
    if (ParamsOnly) return;

    // Depth 1 without transparency stays 1-bit when it is black and white: grey, or a palette of
    // black and white either way round; everything else (a palette of other colours too) becomes
    // blue, green, red, with an alpha channel to compose over PNGAlphaBackground when the image
    // has transparency.
    const TImgRGB black = ImgRGB(0, 0, 0), white = ImgRGB(255, 255, 255);
    const std::vector<TImgRGB>& pal = Params.Palette;
    const bool whiteBlack = pal.size() == 2 && pal[0] == white && pal[1] == black;
    const bool blackWhite = pal.size() == 2 && pal[0] == black && pal[1] == white;
    const bool oneBit =
        depth == 1 && !transparent && reduce == 1 && (colorType == PNG_COLOR_TYPE_GRAY || whiteBlack || blackWhite);
    const TImgRGB back = Params.PNGAlphaBackground;
    Integer passes = 1;
    ok = PngGuard(png, [&] {
        if (!oneBit) {
            if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
            if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
            if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
            if (depth == 16) png_set_strip_16(png);
            if ((colorType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
            png_set_bgr(png);
        }
        passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
    });
    const size_t rowBytes = ok ? png_get_rowbytes(png, info) : 0;
    const size_t pixelBytes = transparent ? 4 : 3;
    if (ok && ((!oneBit && rowBytes != size_t(width) * pixelBytes) || !ImgCheckCodecSize(Progress, width, height))) {
        // The library would hand out rows of another layout than asked for, or the image is
        // larger than any bitmap a reader makes.
        ok = false;
        Progress.Fail("PNG files of this layout are not read.");
    }
    // Whether the bitmap was made for the rows, and whether a pixel of them is not opaque.
    bool made = false;
    bool clear = false;
    if (ok && reduce > 1) {
        made = true;
        // Each row goes from the library (composed when transparent) straight into the blocks.
        TBlockShrinker shrinker(Bitmap, Integer(width), Integer(height), reduce);
        Progress.Factor = 100.0 / double(height);
        Progress.Done = 0;
        std::vector<png_byte> row(rowBytes);
        std::vector<TImgRGB> composed(transparent ? size_t(width) : 0);
        const TImgRGB* rgb = transparent ? composed.data() : reinterpret_cast<const TImgRGB*>(row.data());
        ok = PngGuard(png, [&] {
            for (Integer y = 0; y < Integer(height) && !Progress.IsAborting(); ++y) {
                png_read_row(png, row.data(), nullptr);
                if (transparent && ComposeRow(row.data(), composed.data(), Integer(width), 0, 1, back)) clear = true;
                shrinker.AddRow(rgb);
                Progress.Step();
            }
            if (!Progress.IsAborting()) png_read_end(png, info);
        });
    } else if (ok) {
        ImgPrepareBitmap(Bitmap, oneBit ? pf1bit : pf24bit, Integer(width), Integer(height));
        made = true;
        Progress.Factor = height ? 100.0 / (double(height) * passes) : 0;
        Progress.Done = 0;
        std::vector<png_byte> alphaRow(transparent ? rowBytes : 0);
        ok = PngGuard(png, [&] {
            for (Integer pass = 0; pass < passes && !Progress.IsAborting(); ++pass) {
                for (Integer y = 0; y < Integer(height) && !Progress.IsAborting(); ++y) {
                    auto* line = static_cast<png_bytep>(Bitmap->ScanLine(y));
                    if (!transparent) {
                        png_read_row(png, line, nullptr);
                    } else {
                        png_read_row(png, alphaRow.data(), nullptr);
                        if (passes == 1)
                            clear |= ComposeRow(alphaRow.data(), reinterpret_cast<TImgRGB*>(line), Integer(width), 0, 1,
                                                back);
                        else if (y >= kRowStart[pass] && (y - kRowStart[pass]) % kRowStep[pass] == 0)
                            clear |= ComposeRow(alphaRow.data(), reinterpret_cast<TImgRGB*>(line), Integer(width),
                                                kColStart[pass], kColStep[pass], back);
                    }
                    Progress.Step();
                }
            }
            if (!Progress.IsAborting()) png_read_end(png, info);
        });
        // The library shows a set bit white: a white-then-black palette is shown the right way
        // round by inverting the bits.
        if (oneBit && whiteBlack) InvertBitmap1Bit(Bitmap);
    }
    Params.FileTransparent = clear;
    // The chunks after the image data count too.
    if (ctx.PassedOverLong) NoteLongChunks(ctx, start, true);
    TakeChunkNotes(ctx, Params);
    // The library's errors: data that ends, or data it cannot decode; and the damage it warned of
    // and read past (the picture is then whole, but not to be trusted). The rows decoded before
    // stay; a picture of none is refused.
    if (ctx.Failed)
        ImgFailPartRead(Progress, made ? Bitmap : nullptr, Progress.Done,
                        ImgBytesLeft(Stream) == 0 ? ImgCutShortText : ImgDamagedText);
    else if (ok && ctx.Damaged && !Progress.IsAborting())
        ImgFailPartRead(Progress, made ? Bitmap : nullptr, Progress.Done, ImgDamagedText);
    if (ctx.Thrown) std::rethrow_exception(ctx.Thrown);
}

bool PNGWritesProfile(const TIOPictureFields& Params) {
    const std::vector<Byte>& profile = Params.ICCProfile;
    if (profile.empty() || profile.size() > 0xFFFFFFFFu) return false;
    // The library's own checks of the profile against the colours written (grey for 1-bit, a
    // palette for one sample per pixel, else RGB), on a header of that kind.
    TPngContext ctx;
    TPngWriteState s;
    s.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx, PngError, PngWarning);
    if (s.Png) s.Info = png_create_info_struct(s.Png);
    if (!s.Png || !s.Info) return false;
    const int colours = Params.BitsPerSample == 1     ? PNG_COLOR_TYPE_GRAY
                        : Params.SamplesPerPixel == 1 ? PNG_COLOR_TYPE_PALETTE
                                                      : PNG_COLOR_TYPE_RGB;
    bool taken = false;
    PngGuard(s.Png, [&] {
        png_set_benign_errors(s.Png, 1);
        png_set_IHDR(s.Png, s.Info, 1, 1, colours == PNG_COLOR_TYPE_GRAY ? 1 : 8, colours, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_iCCP(s.Png, s.Info, "ICC Profile", PNG_COMPRESSION_TYPE_BASE, profile.data(),
                     png_uint_32(profile.size()));
        taken = png_get_valid(s.Png, s.Info, PNG_INFO_iCCP) != 0;
    });
    return taken;
}

void PNGEncodeStream(TStream* Stream, TBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress) {
    TPngContext ctx;
    ctx.Stream = Stream;
    TPngWriteState s;
    s.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx, PngError, PngWarning);
    if (s.Png) s.Info = png_create_info_struct(s.Png);
    if (!s.Png || !s.Info) RaiseCreatingError();
    png_structp png = s.Png;
    png_infop info = s.Info;
    png_set_write_fn(png, &ctx, PngWrite, PngFlush);

    // The working bitmap: 1-bit for BitsPerSample 1 (the two colours of a two-colour image, else
    // a dithered copy), quantized to a 256-entry palette for one sample per pixel, 24-bit
    // otherwise. A 1-bit working bitmap is written as 1-bit grey, whatever SamplesPerPixel says.
    // An empty bitmap is refused as the library would refuse its header.
    if (Bitmap->GetWidth() <= 0 || Bitmap->GetHeight() <= 0) RaiseCreatingError();
    const bool grey1 = Params.BitsPerSample == 1;
    const bool palette = !grey1 && Params.SamplesPerPixel == 1;
    TImgWriteSource source(Bitmap, grey1 ? 1 : (palette ? 8 : 24));
    TBitmap* work = source.Bitmap;
    const Integer width = work->GetWidth();
    const Integer height = work->GetHeight();
    png_color plte[256] = {};
    std::vector<png_byte> indexRow;
    if (palette) {
        for (size_t i = 0; i < source.Palette.size() && i < 256; ++i)
            plte[i] = png_color{source.Palette[i].r, source.Palette[i].g, source.Palette[i].b};
        indexRow.resize(size_t(width));
    }
    const TImgRGB back = Params.PNGBackground;
    png_color_16 bkgd{};
    if (palette) {
        bkgd.index = png_byte(source.Quantizer->RGBToIndex(ImgPackRGB(back)));
    } else if (!grey1) {
        bkgd.red = back.r;
        bkgd.green = back.g;
        bkgd.blue = back.b;
    }

    Integer passes = 1;
    bool ok = PngGuard(png, [&] {
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), grey1 ? 1 : 8,
                     grey1 ? PNG_COLOR_TYPE_GRAY : (palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB),
                     Params.PNGInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (palette) png_set_PLTE(png, info, plte, 256);
        if (Params.DpiX > 0 && Params.DpiY > 0)
            png_set_pHYs(png, info, PixelsPerMetreFromDpi(Params.DpiX), PixelsPerMetreFromDpi(Params.DpiY),
                         PNG_RESOLUTION_METER);
        switch (Params.PNGFilter) {
        case ioPNG_FILTER_NONE: png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE); break;
        case ioPNG_FILTER_SUB: png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB); break;
        case ioPNG_FILTER_PAETH: png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH); break;
        default: break;
        }
        png_set_bKGD(png, info, &bkgd);
        // The picture's colour profile where the library takes it for the colours written. A
        // reading library refuses an iCCP chunk shorter than a keyword's longest room (81 bytes)
        // and a zlib stream's least (11), so a small profile is stored, not compressed.
        if (PNGWritesProfile(Params)) {
            if (Params.ICCProfile.size() <= kStoredProfileBytes) png_set_text_compression_level(png, 0);
            png_set_benign_errors(png, 1);
            png_set_iCCP(png, info, "ICC Profile", PNG_COMPRESSION_TYPE_BASE, Params.ICCProfile.data(),
                         png_uint_32(Params.ICCProfile.size()));
        }
        png_set_compression_level(png, ImgIntLimit(Params.PNGCompression, 0, 9));
        png_set_bgr(png);
        png_write_info(png, info);
        passes = png_set_interlace_handling(png);
    });
    if (ok) {
        Progress.Factor = height ? 100.0 / (double(height) * passes) : 0;
        Progress.Done = 0;
        ok = PngGuard(png, [&] {
            for (Integer pass = 0; pass < passes && !Progress.IsAborting(); ++pass) {
                for (Integer y = 0; y < height && !Progress.IsAborting(); ++y) {
                    auto* line = static_cast<png_bytep>(work->ScanLine(y));
                    if (palette) {
                        ConvertRowDepth(line, indexRow.data(), 24, 8, width, source.Palette.data(),
                                        source.Quantizer.get());
                        line = indexRow.data();
                    }
                    png_write_row(png, line);
                    Progress.Step();
                }
            }
            if (!Progress.IsAborting()) png_write_end(png, nullptr);
        });
    }
    if (ctx.Thrown) std::rethrow_exception(ctx.Thrown);
    if (!ok) RaiseCreatingError();
}
