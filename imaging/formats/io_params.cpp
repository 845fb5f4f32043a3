/*
 * Sets and describes the parameters a TImagoIO keeps. It supplies the default resolution, either
 * the screen's or a value set for the whole process. TIOParamsVals treats itself as two slices,
 * TIOParamsFields (everything) and TIOPictureFields (the picture's part), and resets or copies a
 * whole slice in one assignment. It also joins features from held pictures into one record, builds
 * a one-line description of a file's format, and resets the scanning parameters.
 */
#include "imaging/formats/io_params.h"

#include <algorithm>

#include "framework/graphics.h"
#include "framework/sysutils.h"
#include "imaging/formats/format_registry.h"
#include "imaging/formats/imago_io.h"
#include "imaging/img_view.h"

namespace {

// A value of 0 or less means no override, so both default resolutions follow the screen.
Integer gDpiOverride = 0;

}  // namespace

Integer ImgDefaultDpiX() { return gDpiOverride > 0 ? gDpiOverride : ScreenPixelsPerInch(); }

Integer ImgDefaultDpiY() { return gDpiOverride > 0 ? gDpiOverride : ScreenPixelsPerInch(); }

void SetImgDefaultDpiOverride(Integer Dpi) { gDpiOverride = Dpi; }

// ---- TIOParamsVals ---------------------------------------------------------------------------

TIOParamsVals::TIOParamsVals(TImagoIO* Owner) : FOwner(Owner) { SetDefaults(); }

void TIOParamsVals::SetDefaults() {
    // Size and resolution survive the reset: they are saved before the fields return to their
    // defaults and restored afterwards. They are then replaced by the target's size and the view's
    // resolution where those exist.
    const Integer width = Width, height = Height, dpiX = DpiX, dpiY = DpiY;
    static_cast<TIOParamsFields&>(*this) = TIOParamsFields();
    Width = width;
    Height = height;
    DpiX = dpiX;
    DpiY = dpiY;
    if (FOwner) {
        if (TBitmap* target = FOwner->GetAttachedBitmap()) {
            Width = target->GetWidth();
            Height = target->GetHeight();
        }
        if (TImgView* view = FOwner->GetAttachedImago()) {
            DpiX = view->GetDpiX();
            DpiY = view->GetDpiY();
        }
    }
    // The LZW coder settings come from the DefTIFFLZW and DefGIFLZW values, not from the defaults
    // of TIOParamsFields.
    TIFFLZWDecompress = DefTIFFLZWDecompress;
    TIFFLZWCompress = DefTIFFLZWCompress;
    GIFLZWDecompress = DefGIFLZWDecompress;
    GIFLZWCompress = DefGIFLZWCompress;
}

void TIOParamsVals::Assign(const TIOParamsVals* Source) {
    // A null source or the object itself copies nothing; otherwise only the TIOParamsFields slice
    // is copied, so FOwner stays.
    if (!Source || Source == this) return;
    static_cast<TIOParamsFields&>(*this) = static_cast<const TIOParamsFields&>(*Source);
}

void TIOParamsVals::StartPicture() {
    // Only the picture's slice starts afresh; the other settings are kept, as a load needs.
    static_cast<TIOPictureFields&>(*this) = TIOPictureFields();
    if (TBitmap* target = FOwner ? FOwner->GetAttachedBitmap() : nullptr) {
        Width = target->GetWidth();
        Height = target->GetHeight();
    }
}

void TIOParamsVals::AssignPicture(const TIOPictureFields& Source) {
    // Assigning the object's own slice to itself is skipped.
    if (&Source == static_cast<TIOPictureFields*>(this)) return;
    static_cast<TIOPictureFields&>(*this) = Source;
}

// ---- DescribeImageParams ---------------------------------------------------------------------

void TIOPictureFields::JoinHeldFeatures(const TIOPictureFields& Held, Integer Entries) {
    // The sums are taken in Int64 and capped at this value so they cannot overflow. For example,
    // Entries 3 with FilePictures 1 gives 3, and Entries 0 with FilePictures 1 gives 0, which is
    // raised to 1.
    constexpr Int64 kMost = 0x7FFFFFFF;
    FileTransparent = FileTransparent || Held.FileTransparent;
    FilePictures = Integer(std::clamp<Int64>(Int64(Entries) + FilePictures - 1, 1, kMost));
    FileColourProfile = FileColourProfile || Held.FileColourProfile;
    // The held profile is taken only when this record has none of its own.
    if (ICCProfile.empty()) ICCProfile = Held.ICCProfile;
    FileExif = FileExif || Held.FileExif;
    FileXMP = FileXMP || Held.FileXMP;
    FileIPTC = FileIPTC || Held.FileIPTC;
    FileComments = FileComments || Held.FileComments;
    FileOtherData = Integer(std::min<Int64>(Int64(FileOtherData) + Held.FileOtherData, kMost));
}

std::string DescribeImageParams(const TIOParamsVals* Params) {
    // A null parameter object gives an empty description.
    if (!Params) return "";
    std::string s;
    // An unknown file type leaves the text empty and adds only the format's detail words below.
    if (const TImgFileFormatInfo* info = FindFormatByType(Params->FileType))
        s = info->Name + " (" + UpperCase(GetFormatExt(info->FileType, 0)) + ")";
    switch (Params->FileType) {
    case ioTIFF: {
        static const char* const kCompression[] = {" Uncompressed", " Huffman",  " Group 3 Fax",
                                                   " Group 3 Fax 2D", " Group 4 Fax", " LZW",
                                                   " Jpeg v.5",   " Jpeg",     " PackBits RLE"};
        // The detail word is added only when the code falls within the table; other codes add
        // nothing.
        if (Params->TIFFCompression <= ioTIFF_PACKBITS) s += kCompression[Params->TIFFCompression];
        break;
    }
    case ioGIF:
        if (Params->GIFInterlaced) s += " Interlaced";
        break;
    case ioJPEG: {
        static const char* const kSpace[] = {"", " Gray level", " YCbCr", " CMYK", " YCbCrK"};
        if (Params->JPEGColorSpace <= ioJPEG_YCbCrK) s += kSpace[Params->JPEGColorSpace];
        break;
    }
    case ioPCX:
        if (Params->PCXCompression == 0) s += " Uncompressed";
        break;
    case ioBMP: {
        static const char* const kVersion[] = {" ver.1", " ver.3", " OS/2 v.1", " OS/2 v.2"};
        if (Params->BMPVersion <= ioBMP_BMOS2V2) s += kVersion[Params->BMPVersion];
        break;
    }
    case ioPNG:
        if (Params->PNGInterlaced) s += " Interlaced";
        break;
    case ioTGA:
        // A TGA description always ends with one of the two words.
        s += Params->TGACompressed ? " Compressed" : " Uncompressed";
        break;
    default:
        break;
    }
    return s;
}

// ---- TImgTWainParams -------------------------------------------------------------------------

TImgTWainParams::TImgTWainParams(TObject* Owner) : FOwner(Owner) { Reset(); }

// The destructor resets too, which empties the records and the device strings.
TImgTWainParams::~TImgTWainParams() { Reset(); }

void TImgTWainParams::Reset() {
    VisibleDialog = true;
    Records.clear();
    AcquireMode = 0;
    BufferedTransfer = false;
    CompressedTransfer = false;
    XResolution.Clear();
    YResolution.Clear();
    Contrast.Clear();
    Brightness.Clear();
    PixelType.Clear();
    Gamma = 2.2;
    FrameLeft = FrameTop = FrameRight = FrameBottom = 0;
    FrameSet = false;
    BitDepth.Clear();
    ShowProgress = true;
    for (Byte& b : Reserved) b = 0;
    AutoFeed = true;
    Manufacturer.clear();
    ProductFamily.clear();
    ProductName.clear();
    Version.clear();
}
