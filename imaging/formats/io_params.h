#pragma once
// The parameters of an image on its way into or out of a file: size, resolution, sample layout,
// palette, file name and type, the options of every format, and the LZW coders the GIF and TIFF
// codecs are to use. A reader fills them from the file; a writer takes its choices from them.
// What belongs to one picture (TIOPictureFields) is held apart from what directs the reading
// (TIOReadingFields): every picture an I/O component is given starts its part afresh, so what one
// was read with, or chosen to be written with, never reaches the save of another.

#include <string>
#include <vector>

#include "framework/object.h"
#include "imaging/formats/lzw_hooks.h"
#include "imaging/img_lists.h"
#include "imaging/img_types.h"

class TImagoIO;

// File type codes.
constexpr Integer ioUnknown = 0;
constexpr Integer ioTIFF = 1;
constexpr Integer ioGIF = 2;
constexpr Integer ioJPEG = 3;
constexpr Integer ioPCX = 4;
constexpr Integer ioBMP = 5;
constexpr Integer ioICO = 6;
constexpr Integer ioCUR = 7;
constexpr Integer ioPNG = 8;
constexpr Integer ioWMF = 9;
constexpr Integer ioEMF = 10;
constexpr Integer ioTGA = 11;

// TIFFCompression codes.
enum : Byte {
    ioTIFF_UNCOMPRESSED,
    ioTIFF_CCITT1D,
    ioTIFF_G3FAX1D,
    ioTIFF_G3FAX2D,
    ioTIFF_G4FAX,
    ioTIFF_LZW,
    ioTIFF_OLDJPEG,
    ioTIFF_JPEG,
    ioTIFF_PACKBITS
};
// TIFFPhotometInterpret codes.
enum : Byte {
    ioTIFF_WHITEISZERO,
    ioTIFF_BLACKISZERO,
    ioTIFF_RGB,
    ioTIFF_RGBPALETTE,
    ioTIFF_TRANSPMASK,
    ioTIFF_CMYK,
    ioTIFF_YCBCR,
    ioTIFF_CIELAB
};
// JPEGColorSpace codes.
enum : Byte { ioJPEG_RGB, ioJPEG_GRAYLEV, ioJPEG_YCbCr, ioJPEG_CMYK, ioJPEG_YCbCrK };
// JPEGDCTMethod codes.
enum : Byte { ioJPEG_ISLOW, ioJPEG_IFAST, ioJPEG_FLOAT };
// BMPVersion codes.
enum : Byte { ioBMP_BM, ioBMP_BM3, ioBMP_BMOS2V1, ioBMP_BMOS2V2 };
// PNGFilter codes.
enum : Byte { ioPNG_FILTER_NONE, ioPNG_FILTER_SUB, ioPNG_FILTER_PAETH };

// The library's default resolution: the screen's logical pixels per inch, used for images whose
// file states none.
Integer ImgDefaultDpiX();
Integer ImgDefaultDpiY();
// Test seam: makes the default resolution Dpi in both directions; 0 or less goes back to the
// screen's.
void SetImgDefaultDpiOverride(Integer Dpi);

// The values of a parameter object fall in two parts.
//
// What directs the reading, set by whoever loads for a view or a list (the page, frame or entry
// asked for, a scaled or shrunk reading, the colours laid under transparent pixels) and the LZW
// coders of the process. It stays from one picture to the next.
struct TIOReadingFields {
    // The TIFF page, GIF frame, icon and cursor entry to read (or to write at, for the GIF frame
    // inserted and the TIFF page appended); from 0.
    Integer TIFFImageIndex = 0;
    Integer GIFImageIndex = 0;
    Integer ICOImageIndex = 0;
    Integer CURImageIndex = 0;
    // 0 automatic (the scale nearest to JPEGScaleWidth x JPEGScaleHeight), 1 full, 2 half,
    // 3 quarter, 4 eighth.
    Byte JPEGScale = 1;
    Integer JPEGScaleWidth = 0;
    Integer JPEGScaleHeight = 0;
    // With 2 or more: a bitmap file of rows (not run-length, nor a JPEG or PNG inside) is shrunk
    // by this whole factor as its rows arrive, each pixel the average of its block, 24-bit
    // (TBlockShrinker), so the full-size picture never exists; Width and Height stay the file's.
    Integer BMPShrinkFactor = 0;
    // When both are set: shrink a PNG as its rows arrive, by the largest whole factor that keeps
    // it at least twice the size it takes fitted into this box (each pixel the average of its
    // block, 24-bit). Interlaced files and pictures too small to halve are read whole.
    Integer PNGReduceWidth = 0;
    Integer PNGReduceHeight = 0;
    // The colour under the pixels a file leaves transparent, each laid over it by its alpha: of a
    // 32-bit bitmap whose alpha mask says so, of icons and cursors, of a PNG with alpha or a
    // transparent colour, of a Targa file with alpha, of a PCX file with an alpha plane.
    TImgRGB BMPBackground{255, 255, 255};
    TImgRGB ICOBackground{255, 255, 255};
    TImgRGB CURBackground{255, 255, 255};
    TImgRGB PNGAlphaBackground{};
    TImgRGB TGAAlphaBackground{255, 255, 255};
    // ... and of a PCX file of four 8-bit planes (red, green, blue, alpha).
    TImgRGB PCXAlphaBackground{255, 255, 255};
    // ... and of a TIFF page with an alpha sample (associated or not).
    TImgRGB TIFFAlphaBackground{255, 255, 255};
    TTIFFLZWDecompress TIFFLZWDecompress = nullptr;
    TTIFFLZWCompress TIFFLZWCompress = nullptr;
    TGIFLZWDecompress GIFLZWDecompress = nullptr;
    TGIFLZWCompress GIFLZWCompress = nullptr;
};

// What belongs to one picture: what its file says (read by its reader) and the options of its
// saves. Every picture an I/O component is given starts with all of it at these defaults
// (TIOParamsVals::StartPicture), so nothing of one picture reaches the save of another. The list
// makes the fields (type, name, default); tests walk it, so a field added here is covered.
#define LUMORA_IO_PICTURE_FIELDS(X)                                                                 \
    /* The palette read or to write (blue, green, red entries); empty means none. */                \
    X(std::vector<TImgRGB>, Palette, {})                                                            \
    X(Integer, BitsPerSample, 8)                                                                    \
    X(Integer, SamplesPerPixel, 3)                                                                  \
    X(Integer, Width, 0)                                                                            \
    X(Integer, Height, 0)                                                                           \
    /* Reading: the orientation the file records (orientation.h), 1 when none; the picture read */  \
    /* is already upright and Width and Height are its upright size. */                             \
    X(Integer, Orientation, 1)                                                                      \
    /* 0: the picture states no resolution. */                                                      \
    X(Integer, DpiX, 0)                                                                             \
    X(Integer, DpiY, 0)                                                                             \
    X(Integer, FileType, ioUnknown)                                                                 \
    /* The file last read; empty after reading a stream. */                                         \
    X(std::string, FileName, {})                                                                    \
    /* Reading: what the file holds besides the picture's pixels, as its reader saw it (what a */   \
    /* save over the file keeps of it: save_keeps.h). Pixels the file leaves transparent (by an */  \
    /* alpha channel, a transparent colour or an icon's mask), which the picture shows laid over */ \
    /* a background; with only the parameters read, a channel or colour that can. */                \
    X(bool, FileTransparent, false)                                                                 \
    /* The pictures the file holds in all: its pages, frames or an icon's entries. */               \
    X(Integer, FilePictures, 1)                                                                     \
    /* A colour profile (ICC). */                                                                   \
    X(bool, FileColourProfile, false)                                                               \
    /* Camera data: a JPEG's Exif block, a PNG's Exif chunk or text, a TIFF's Exif or GPS */        \
    /* directory. */                                                                                \
    X(bool, FileExif, false)                                                                        \
    /* An XMP packet: a JPEG's XMP segments, a PNG's XMP text, a TIFF's XMP tag, a GIF's XMP */     \
    /* application block. */                                                                        \
    X(bool, FileXMP, false)                                                                         \
    /* IPTC data (a photo's caption, keywords, credit ...), in Photoshop's resources or alone: a */ \
    /* JPEG's Photoshop segment, a PNG's IPTC text, a TIFF's IPTC or Photoshop tag. */              \
    X(bool, FileIPTC, false)                                                                        \
    /* Comments or descriptions: a GIF's comment blocks, a JPEG's comment segments, a PNG's */      \
    /* texts a person writes (a comment, a title, an author ...), a TIFF's document name, */        \
    /* description, page name, artist or copyright, a Targa file's identification, author or */     \
    /* image name. */                                                                               \
    X(bool, FileComments, false)                                                                    \
    /* How many of the file's chunks, segments, tags or extension blocks its reader passed over */  \
    /* without a use for them: every one not of a kind above nor read into the picture. */          \
    X(Integer, FileOtherData, 0)                                                                    \
    X(Byte, TIFFCompression, ioTIFF_UNCOMPRESSED)                                                   \
    X(Byte, TIFFPhotometInterpret, ioTIFF_RGB)                                                      \
    X(Integer, TIFFPlanarConf, 1)                                                                   \
    X(Integer, TIFFXPos, 0)                                                                         \
    X(Integer, TIFFYPos, 0)                                                                         \
    X(std::string, TIFFDocumentName, {})                                                            \
    X(std::string, TIFFImageDescription, {})                                                        \
    X(std::string, TIFFPageName, {})                                                                \
    X(Integer, TIFFPageNumber, 0)                                                                   \
    X(Integer, TIFFTotalPages, 0)                                                                   \
    X(std::string, GIFVersion, "GIF89a")                                                            \
    X(Integer, GIFXPos, 0)                                                                          \
    X(Integer, GIFYPos, 0)                                                                          \
    /* Hundredths of a second. */                                                                   \
    X(Integer, GIFDelayTime, 0)                                                                     \
    X(bool, GIFTransparent, false)                                                                  \
    X(TImgRGB, GIFTranspColor, {})                                                                  \
    X(bool, GIFInterlaced, false)                                                                   \
    X(Integer, GIFWinWidth, 0)                                                                      \
    X(Integer, GIFWinHeight, 0)                                                                     \
    X(TImgRGB, GIFBackground, {})                                                                   \
    X(Integer, GIFRatio, 0)                                                                         \
    /* The frame's disposal method (bits 2-4 of its graphic control extension): 0 none given, */    \
    /* 1 left in place, 2 restored to the background, 3 restored to what was there before. */       \
    X(Integer, GIFDisposal, 2)                                                                      \
    /* How often the animation repeats as the file's looping application extension says (0 for */   \
    /* ever); -1 when the file has none, and then none is written. */                               \
    X(Integer, GIFLoopCount, -1)                                                                    \
    X(Byte, JPEGColorSpace, ioJPEG_YCbCr)                                                           \
    /* Reading a JPEG sets the quality and the chroma sampling to the file's own (the quality */    \
    /* estimated from its quantisation tables), so that it is written again as it came. */          \
    X(Integer, JPEGQuality, 50)                                                                     \
    /* The luminance's horizontal and vertical sampling factors against the colours' in YCbCr */    \
    /* files: 2 and 2 is 4:2:0 (the library's), 2 and 1 is 4:2:2, 1 and 1 is 4:4:4. */              \
    X(Integer, JPEGSamplingH, 2)                                                                    \
    X(Integer, JPEGSamplingV, 2)                                                                    \
    X(Byte, JPEGDCTMethod, ioJPEG_ISLOW)                                                            \
    X(bool, JPEGOptimalHuffman, false)                                                              \
    X(Integer, JPEGSmooth, 0)                                                                       \
    X(bool, JPEGProgressive, false)                                                                 \
    /* The file's Exif block (an APP1 segment's data after its length), written again into a */     \
    /* JPEG saved of the picture with its orientation 1, the pixels being upright. */               \
    X(std::vector<Byte>, JPEGExif, {})                                                              \
    /* The file's colour profile (ICC), written again into a JPEG, PNG or TIFF saved of it. */      \
    X(std::vector<Byte>, ICCProfile, {})                                                            \
    X(Integer, PCXVersion, 5)                                                                       \
    /* 0 uncompressed, 1 run-length. */                                                             \
    X(Byte, PCXCompression, 1)                                                                      \
    X(Byte, BMPVersion, ioBMP_BM3)                                                                  \
    /* 0 uncompressed, 1 run-length. */                                                             \
    X(Byte, BMPCompression, 0)                                                                      \
    X(Integer, CURXHotSpot, 0)                                                                      \
    X(Integer, CURYHotSpot, 0)                                                                      \
    X(bool, PNGInterlaced, false)                                                                   \
    /* The file's background chunk, and the one written. */                                         \
    X(TImgRGB, PNGBackground, {})                                                                   \
    X(Byte, PNGFilter, ioPNG_FILTER_NONE)                                                           \
    X(Integer, PNGCompression, 5)                                                                   \
    X(Integer, TGAXPos, 0)                                                                          \
    X(Integer, TGAYPos, 0)                                                                          \
    X(bool, TGACompressed, true)                                                                    \
    X(std::string, TGADescriptor, {})                                                               \
    X(std::string, TGAAuthor, {})                                                                   \
    /* The file's date; 0 for none, and then a file is written with the day it is written. */       \
    X(TDateTime, TGADate, 0)                                                                        \
    X(std::string, TGAImageName, {})                                                                \
    X(TImgRGB, TGABackground, {})                                                                   \
    X(double, TGAAspectRatio, 1.0)                                                                  \
    X(double, TGAGamma, 2.2)                                                                        \
    X(bool, TGAGrayLevel, false)

struct TIOPictureFields {
#define LUMORA_IO_PICTURE_FIELD(Type, Name, Default) Type Name = Default;
    LUMORA_IO_PICTURE_FIELDS(LUMORA_IO_PICTURE_FIELD)
#undef LUMORA_IO_PICTURE_FIELD
    Integer GetPaletteCount() const { return Integer(Palette.size()); }
    void FreePalette() { Palette.clear(); }
    // A reader that hands its data on to another format's reader (an icon's PNG entry, a
    // bitmap's PNG or JPEG pixels) joins what its own file held besides the picture, Held (the
    // fields as it left them before the hand-over), to what the other reader found: each feature
    // either holds, the profile of the picture read first, and the file's pictures are its Entries
    // (the one handed over among them) with the other reader's further ones.
    void JoinHeldFeatures(const TIOPictureFields& Held, Integer Entries);
};

// The values of a parameter object, with their defaults.
struct TIOParamsFields : TIOReadingFields, TIOPictureFields {};

class TIOParamsVals : public TObject, public TIOParamsFields {
    LUMORA_CLASS(TIOParamsVals, TObject)
public:
    // Owner (an I/O component or null) gives SetDefaults the target's size and the view's
    // resolution.
    explicit TIOParamsVals(TImagoIO* Owner = nullptr);

    // Frees the palette, empties FileName, FileType 0, BitsPerSample 8, SamplesPerPixel 3; the
    // owner's target size and its view's resolution when there are such (else Width, Height,
    // DpiX and DpiY stay); every format option its default; the LZW coders copied from the
    // process-wide hooks.
    void SetDefaults();
    // Copies every field of Source except the owner, the palette as a fresh copy.
    void Assign(const TIOParamsVals* Source);
    // A new picture: every field of the picture's part at its default, Width and Height the
    // owner's target's size when it has one; what directs the reading stays.
    void StartPicture();
    // Copies the picture's part of Source, the palette as a fresh copy.
    void AssignPicture(const TIOPictureFields& Source);

    TImagoIO* GetOwner() const { return FOwner; }

private:
    TImagoIO* FOwner;
};

// A text describing the image for lists and dialogs: the format's registered name and first
// extension, then the options that tell the file apart ("TIFF Bitmap (TIF) LZW").
std::string DescribeImageParams(const TIOParamsVals* Params);

// Scanner settings held for an I/O component. The acquisition code creates, resets and frees them
// and reads none of them.
class TImgTWainParams : public TObject {
    LUMORA_CLASS(TImgTWainParams, TObject)
public:
    explicit TImgTWainParams(TObject* Owner = nullptr);
    ~TImgTWainParams() override;
    TImgTWainParams(const TImgTWainParams&) = delete;
    TImgTWainParams& operator=(const TImgTWainParams&) = delete;

    void Reset();
    TObject* GetOwner() const { return FOwner; }

    bool VisibleDialog = true;
    std::vector<std::vector<Byte>> Records;  // allocated capability records
    Integer AcquireMode = 0;
    bool BufferedTransfer = false;
    bool CompressedTransfer = false;
    TImgDoubleList XResolution;
    TImgDoubleList YResolution;
    TImgDoubleList Contrast;
    TImgDoubleList Brightness;
    TImgIntegerList PixelType;
    double Gamma = 2.2;
    Integer FrameLeft = 0;
    Integer FrameTop = 0;
    Integer FrameRight = 0;
    Integer FrameBottom = 0;
    bool FrameSet = false;
    TImgIntegerList BitDepth;
    bool ShowProgress = true;
    Byte Reserved[16] = {};
    bool AutoFeed = true;
    std::string Manufacturer;
    std::string ProductFamily;
    std::string ProductName;
    std::string Version;

private:
    TObject* FOwner;
};
