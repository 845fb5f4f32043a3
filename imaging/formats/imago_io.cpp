/*
 * Loads pictures into a target bitmap and saves them from it. The target comes from an attached
 * view, an attached image control or a bare bitmap, and RefreshTarget and the view's change
 * listener keep it current. A load picks its format by file extension or by detected content.
 * Every per-format loader runs BeginLoad first, which resets the flags, starts the picture's
 * parameters and sets the background under transparent pixels, and FinishLoad last, which records
 * the name and type, sets the DPI and updates the target. Saves go through Save, which makes the
 * target 24-bit or 1-bit. Files are encoded to memory and then replaced whole. Stream data can be
 * framed by a 12-byte tagged header. FAborting and FLoadFailure are state shared with the codecs
 * through the progress record.
 */
#include "imaging/formats/imago_io.h"

#include <cstring>
#include <optional>
#include <vector>

#include "framework/atomic_file.h"
#include "framework/byte_order.h"
#include "framework/exceptions.h"
#include "framework/file_utils.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"
#include "imaging/bitmap_routines.h"
#include "imaging/formats/codec_table.h"
#include "imaging/formats/format_registry.h"
#include "imaging/formats/gif_animation.h"
#include "imaging/formats/save_formats.h"
#include "imaging/img_view.h"

namespace {

// The stream header's layout, as SaveWithHeader writes it: a four-letter tag in bytes 0-3, zeros
// in bytes 4-7, and the little-endian length of the image data in bytes 8-11.
constexpr Int64 kImagoHeaderSize = 12;
// The largest side, in pixels, a metafile is drawn at. ImgMetafileDrawSize scales a larger picture
// down to it and keeps the aspect.
constexpr Integer kMetafileMaxSide = 2800;

// Why a file of no format the program reads is not loaded.
constexpr const char* kUnknownFormat = "The file is in none of the formats the program reads.";

// The tag of a stream header: the text of bytes 0-4 up to the first zero byte, so a four-letter
// tag needs byte 4 to be zero.
std::string HeaderTag(const Byte* Header) {
    // For example, "PCX" followed by a zero gives "PCX", and "PCX2" followed by a zero gives
    // "PCX2". "TIFF" followed by a non-zero byte gives five letters, so it matches no four-letter
    // tag; that is why SaveWithHeader leaves byte 4 zero.
    size_t n = 0;
    while (n < 5 && Header[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(Header), n);
}

// The extension of the file name's last part, lower-cased, with its point.
std::string LowerExt(const std::string& FileName) { return LowerCase(ExtractFileExt(FileName)); }

// The same without the point, for the format registry.
std::string RegistryExt(const std::string& FileName) {
    std::string ext = LowerExt(FileName);
    // For example, "photo.PNG" gives "png". A name without an extension gives an empty string,
    // which is passed to the registry as it is.
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    return ext;
}

// The bytes from the stream's position to its end.
Int64 BytesLeft(TStream* Stream) {
    const Int64 left = Stream->GetSize() - Stream->GetPosition();
    // A position past the end counts as 0 bytes left, not as a negative length.
    return left > 0 ? left : 0;
}

// The comparison is exact and case-sensitive, so callers pass the already lower-cased extension.
bool IsOneOf(const std::string& s, std::initializer_list<const char*> list) {
    for (const char* item : list)
        if (s == item) return true;
    return false;
}

}  // namespace

// ---- life --------------------------------------------------------------------------------------

TImagoIO::TImagoIO(TComponent* AOwner) : TComponent(AOwner) {
    // The object owns all three; the destructor frees them.
    FParams = new TIOParamsVals(this);
    FTWainParams = new TImgTWainParams(this);
    FPreviewFont = new TFont();
}

TImagoIO::~TImagoIO() {
    // The listener's callback captures this, so it is removed before anything is freed; otherwise
    // the view could call into a half-destroyed object.
    DetachViewListener();
    delete FParams;
    delete FTWainParams;
    FreeAndNil(FPreviewFont);
}

// ---- attachment --------------------------------------------------------------------------------

void TImagoIO::DetachViewListener() {
    // Only the change listener goes. The view pointer and its free notification stay, so the view
    // stays attached.
    if (FAttachedImago) FAttachedImago->RemoveBitmapChangeListener(this);
}

// Undoes all of SetAttachedImago (listener, free notification and pointer) but leaves FTarget to
// the caller.
void TImagoIO::ForgetView() {
    if (!FAttachedImago) return;
    FAttachedImago->RemoveBitmapChangeListener(this);
    RemoveFreeNotification(FAttachedImago);
    FAttachedImago = nullptr;
}

void TImagoIO::ForgetTImage() {
    if (!FAttachedTImage) return;
    RemoveFreeNotification(FAttachedTImage);
    FAttachedTImage = nullptr;
}

void TImagoIO::SetAttachedImago(TImgView* View) {
    // Read before ForgetView clears the pointer. With no view before and none given, a bare bitmap
    // set earlier stays the target.
    const bool had = FAttachedImago != nullptr;
    ForgetView();
    FAttachedImago = View;
    if (View) {
        // Only one source feeds FTarget: attaching a view makes its bitmap the target and drops
        // any image control. The listener keeps FTarget in step when the view swaps its bitmap.
        FTarget = View->GetBitmap();
        FreeNotification(View);
        ForgetTImage();
        View->AddBitmapChangeListener(this, [this](TObject*) { ViewBitmapChanged(); });
    } else if (had) {
        // The old view's bitmap is not ours to use any more.
        FTarget = nullptr;
    }
}

void TImagoIO::SetAttachedTImage(TImage* Image) {
    DetachViewListener();
    const bool had = FAttachedTImage != nullptr;
    ForgetTImage();
    FAttachedTImage = Image;
    if (Image) {
        // The picture's bitmap is taken now and read again by RefreshTarget before each use.
        FTarget = Image->GetPicture()->GetBitmap();
        FreeNotification(Image);
        ForgetView();
    } else if (had) {
        FTarget = nullptr;
    }
}

void TImagoIO::SetAttachedBitmap(TBitmap* Bitmap) {
    DetachViewListener();
    // A null bitmap is ignored while a view or control is attached, so their bitmap stays the
    // target. A real bitmap detaches both, so RefreshTarget and ViewBitmapChanged no longer
    // overwrite it.
    if (!Bitmap && (FAttachedImago || FAttachedTImage)) return;
    FTarget = Bitmap;
    if (Bitmap) {
        ForgetView();
        ForgetTImage();
    }
}

TBitmap* TImagoIO::GetAttachedBitmap() {
    // Refreshed first so a control's newest bitmap is returned.
    RefreshTarget();
    return FTarget;
}

// The picture of an image control may be given another graphic at any time: its bitmap is read
// again before each use.
void TImagoIO::RefreshTarget() {
    if (FAttachedTImage) FTarget = FAttachedTImage->GetPicture()->GetBitmap();
}

void TImagoIO::ViewBitmapChanged() {
    if (FAttachedImago) FTarget = FAttachedImago->GetBitmap();
}

void TImagoIO::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // Only the removal of the attached view or control matters. The pointer and FTarget are
    // cleared so no later load or save writes into a freed bitmap.
    if (Operation != opRemove || !AComponent) return;
    if (AComponent == FAttachedImago) {
        FAttachedImago->RemoveBitmapChangeListener(this);
        FAttachedImago = nullptr;
        FTarget = nullptr;
    } else if (AComponent == FAttachedTImage) {
        FAttachedTImage = nullptr;
        FTarget = nullptr;
    }
}

TColor TImagoIO::GetBackground() const {
    // With a view attached, the background lives in the view, so SetBackground changes the view's
    // colour and leaves FBackground as it was.
    return FAttachedImago ? FAttachedImago->GetBackground() : FBackground;
}

void TImagoIO::SetBackground(TColor Color) {
    if (FAttachedImago)
        FAttachedImago->SetBackground(Color);
    else
        FBackground = Color;
}

// The settings are copied into the owned font; the caller keeps its own font.
void TImagoIO::SetPreviewFont(TFont* Font) { FPreviewFont->Assign(Font); }

// ---- shared steps ------------------------------------------------------------------------------

TProgressRec TImagoIO::MakeProgress() {
    TProgressRec rec;
    rec.OnProgress = OnProgress;
    rec.Sender = this;
    // The record points at this object's fields, so a codec's abort and failure reason land
    // directly in FAborting and FLoadFailure. The record must not outlive this object.
    rec.Aborting = &FAborting;
    rec.Failure = &FLoadFailure;
    return rec;
}

void TImagoIO::ApplyViewDPI() {
    // Only a view takes a resolution; a bare bitmap or an image control gets none here.
    if (FAttachedImago) FAttachedImago->SetDPI(FParams->DpiX, FParams->DpiY);
}

void TImagoIO::MakeTargetSavable() {
    const TPixelFormat f = FTarget->GetPixelFormat();
    // For example, an 8-bit or 32-bit target becomes 24-bit. 24-bit and 1-bit targets are left as
    // they are.
    if (f != pf24bit && f != pf1bit) FTarget->SetPixelFormat(pf24bit);
}

void TImagoIO::BackgroundFromGIF() {
    // The file's transparent colour wins when it has one; otherwise its background colour is used.
    SetBackground(ImgRGBToColor(FParams->GIFTransparent ? FParams->GIFTranspColor
                                                        : FParams->GIFBackground));
}

void TImagoIO::BackgroundUnderTransparency() {
    // Every format's transparency background gets the same colour. For example, a white background
    // gives (255,255,255) to all seven fields.
    const TImgRGB back = ColorToImgRGB(GetBackground());
    FParams->BMPBackground = back;
    FParams->ICOBackground = back;
    FParams->CURBackground = back;
    FParams->PNGAlphaBackground = back;
    FParams->TGAAlphaBackground = back;
    FParams->PCXAlphaBackground = back;
    FParams->TIFFAlphaBackground = back;
}

void TImagoIO::UpdateTarget() {
    // Refreshed first so the bitmap now in an image control is the one marked as modified.
    RefreshTarget();
    if (FAttachedImago) {
        // A view is repainted and told its image changed; a bare bitmap is only marked as
        // modified.
        FAttachedImago->Update();
        FAttachedImago->ImageChange();
    } else if (FTarget) {
        FTarget->SetModified(true);
    }
}

void TImagoIO::ClearToBackground() {
    RefreshTarget();
    if (!FTarget) return;
    TCanvas* canvas = FTarget->GetCanvas();
    canvas->GetBrush()->SetColor(GetBackground());
    canvas->GetBrush()->SetStyle(bsSolid);
    // Covers the whole bitmap in a solid background. Metafiles are drawn over it so that parts
    // they leave undrawn show the background.
    canvas->FillRect(Rect(0, 0, FTarget->GetWidth(), FTarget->GetHeight()));
}

void TImagoIO::AssignParams(TObject* Source) {
    // Takes the parameters of another TImagoIO or a TIOParamsVals; any other source is ignored
    // without error.
    if (auto* io = dynamic_cast<TImagoIO*>(Source))
        FParams->Assign(io->GetParams());
    else if (auto* params = dynamic_cast<TIOParamsVals*>(Source))
        FParams->Assign(params);
}

// Reads the 12-byte header; false (the bytes stay read) when its tag is not Tag.
bool TImagoIO::ReadStreamHeader(TStream* Stream, const char* Tag, Int64& Length) {
    // Zeroed, so a stream with fewer than 12 bytes leaves zeros and fails the tag test instead of
    // matching stale data.
    Byte header[kImagoHeaderSize] = {};
    Stream->Read(header, kImagoHeaderSize);
    if (HeaderTag(header) != Tag) return false;
    // Only bytes 0-4 are checked by HeaderTag; bytes 5-7 are not looked at.
    Length = LoadLE32(header + 8);
    return true;
}

// Runs Encode, surrounded by a stream header when StreamHeaders is set: 12 placeholder bytes
// first, then the tag, four zero bytes and the length of what Encode wrote.
template <class Encode>
void TImagoIO::SaveWithHeader(TStream* Stream, const char* Tag, bool KeepPlaceholderOnAbort,
                              Encode&& EncodeImage) {
    if (!FStreamHeaders) {
        EncodeImage();
        return;
    }
    const Int64 start = Stream->GetPosition();
    const Byte zeros[kImagoHeaderSize] = {};
    // The length is known only after encoding, so room for the header is kept first and filled in
    // afterwards.
    Stream->WriteBuffer(zeros, kImagoHeaderSize);
    EncodeImage();
    const Int64 end = Stream->GetPosition();
    // Used only for PCX2 (see SaveStream): an aborted encode leaves the 12 zero bytes, so a reader
    // finds no tag there.
    if (KeepPlaceholderOnAbort && FAborting) return;
    // For example, start 100 and end 1112 give a length of 1000.
    const Cardinal length = Cardinal(end - start - kImagoHeaderSize);
    Byte header[kImagoHeaderSize] = {};
    // Every caller passes a four-letter tag ("TIFF", "JFIF", "PCX2"). It is copied without its
    // terminating zero; byte 4 stays zero so HeaderTag reads the tag back.
    std::memcpy(header, Tag, 4);
    // Little-endian, the order ReadStreamHeader reads with LoadLE32.
    for (int i = 0; i < 4; ++i) header[8 + i] = Byte(length >> (8 * i));
    Stream->SetPosition(start);
    Stream->WriteBuffer(header, kImagoHeaderSize);
    // The stream is left just after the image, so whatever comes next is appended after it.
    Stream->SetPosition(end);
}

// ---- loading by name and by content ------------------------------------------------------------

void TImagoIO::LoadFromFile(const std::string& FileName) {
    RefreshTarget();
    if (!FTarget) return;
    const std::string ext = LowerExt(FileName);
    // The format is chosen by extension alone, not by content; the lower-casing makes ".JPG" work
    // as well.
    if (IsOneOf(ext, {".jpg", ".jpeg", ".jpe"}))
        LoadFromFileJPEG(FileName);
    else if (ext == ".png")
        LoadFromFilePNG(FileName);
    else if (IsOneOf(ext, {".tif", ".tiff"}))
        LoadFromFileTIFF(FileName);
    else if (ext == ".pcx")
        LoadFromFilePCX(FileName);
    else if (ext == ".gif")
        LoadFromFileGIF(FileName);
    else if (IsOneOf(ext, {".wmf", ".emf"}))
        LoadFromFileMetafile(FileName, -1, -1);
    else if (IsOneOf(ext, {".bmp", ".dib", ".rle"}))
        LoadFromFileBMP(FileName);
    else if (ext == ".cur")
        LoadFromFileCUR(FileName);
    else if (ext == ".ico")
        LoadFromFileICO(FileName);
    else if (IsOneOf(ext, {".tga", ".targa", ".vda", ".icb", ".vst", ".win"}))
        LoadFromFileTGA(FileName);
    else {
        // Cleared before the lookup, so a failed lookup leaves no stale name or type from an
        // earlier picture.
        FParams->FileName.clear();
        FParams->FileType = ioUnknown;
        FLoadFailure.clear();
        const TImgFileFormatInfo* info = FindFormatByExt(RegistryExt(FileName));
        if (!info || !info->Reader) {
            FAborting = true;
            FLoadFailure = kUnknownFormat;
            return;
        }
        // LoadFile's BeginLoad clears the abort flag and the failure again before the registry's
        // reader runs.
        LoadFile(FileName, info->FileType, [&](TStream* stream, TProgressRec& progress) {
            info->Reader(stream, FTarget, *FParams, progress, false);
        });
    }
}

void TImagoIO::LoadFromStream(TStream* Stream) {
    const Int64 start = Stream->GetPosition();
    const Integer code = DetectStreamType(Stream);
    // Each stream loader starts reading at the position the caller gave.
    Stream->SetPosition(start);
    // The built-in codes go to their own loaders; any other code, ioUnknown included, is looked up
    // in the registry.
    switch (code) {
    case ioTIFF: LoadFromStreamTIFF(Stream); return;
    case ioGIF: LoadFromStreamGIF(Stream); return;
    case ioJPEG: LoadFromStreamJPEG(Stream); return;
    case ioPCX: LoadFromStreamPCX(Stream); return;
    case ioBMP: LoadFromStreamBMP(Stream); return;
    case ioICO: LoadFromStreamICO(Stream); return;
    case ioCUR: LoadFromStreamCUR(Stream); return;
    case ioPNG: LoadFromStreamPNG(Stream); return;
    case ioTGA: LoadFromStreamTGA(Stream); return;
    default: break;
    }
    FParams->FileName.clear();
    FParams->FileType = ioUnknown;
    FLoadFailure.clear();
    const TImgFileFormatInfo* info = FindFormatByType(code);
    if (!info || !info->Reader) {
        FAborting = true;
        FLoadFailure = kUnknownFormat;
        return;
    }
    if (!BeginLoad()) return;
    TProgressRec progress = MakeProgress();
    info->Reader(Stream, FTarget, *FParams, progress, false);
    FinishLoad("", info->FileType, true);
}

// ---- per-format loaders ------------------------------------------------------------------------

// Every load clears the flag and does nothing more without a target; the picture's part of the
// parameters starts afresh (TIOParamsVals::StartPicture) and the readers lay transparent pixels
// over the background. Afterwards the file name and type are recorded, the view takes the
// resolution where the format asks for it, and the target is updated, also when the reader
// failed.
bool TImagoIO::BeginLoad() {
    FAborting = false;
    FLoadFailure.clear();
    RefreshTarget();
    // FAborting was just cleared, so a missing target returns false without being reported as an
    // abort.
    if (!FTarget) return false;
    FParams->StartPicture();
    BackgroundUnderTransparency();
    return true;
}

// Readies the parameters for a fresh picture without reading anything: the flags are cleared, the
// parameters started and the view given their resolution. A target is not required.
void TImagoIO::NewPicture() {
    FAborting = false;
    FLoadFailure.clear();
    RefreshTarget();
    FParams->StartPicture();
    ApplyViewDPI();
}

void TImagoIO::FinishLoad(const std::string& FileName, Integer FileType, bool ApplyDPI) {
    FParams->FileName = FileName;
    FParams->FileType = FileType;
    // The GIF, BMP, ICO, CUR and TGA stream loaders pass false, so the view keeps the resolution
    // it had.
    if (ApplyDPI) ApplyViewDPI();
    UpdateTarget();
}

void TImagoIO::TakeLoadFrom(TImagoIO* Source) {
    RefreshTarget();
    TBitmap* loaded = Source ? Source->GetAttachedBitmap() : nullptr;
    // Without a target on either side nothing is touched and the load counts as aborted.
    if (!FTarget || !loaded) {
        FAborting = true;
        return;
    }
    // The pixels are exchanged, so Source's bitmap afterwards holds what this target had. Source's
    // abort flag and failure reason are taken over as well.
    FTarget->ExchangePixels(loaded);
    FAborting = Source->GetAborting();
    FLoadFailure = Source->GetLoadFailure();
    const TIOParamsVals* params = Source->GetParams();
    FParams->AssignPicture(*params);
    FinishLoad(params->FileName, params->FileType, true);
}

void TImagoIO::ShareLoadOf(TImagoIO* Source) {
    RefreshTarget();
    TBitmap* shown = Source ? Source->GetAttachedBitmap() : nullptr;
    if (!FTarget || !shown) {
        FAborting = true;
        return;
    }
    // Nothing was loaded here, so the flags start clear. Source keeps its picture, since its
    // pixels are shared rather than exchanged.
    FAborting = false;
    FLoadFailure.clear();
    FTarget->SharePixels(shown);
    const TIOParamsVals* params = Source->GetParams();
    FParams->AssignPicture(*params);
    FinishLoad(params->FileName, params->FileType, true);
}

// Opens the file for reading, hands it to Decode and closes it, also on an exception.
template <class Decode>
void TImagoIO::LoadFile(const std::string& FileName, Integer FileType, Decode&& DecodeImage) {
    if (!BeginLoad()) return;
    TProgressRec progress = MakeProgress();
    {
        // The stream is closed before FinishLoad. An exception from opening or decoding skips
        // FinishLoad, so no name or type is recorded and the target is not updated.
        TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
        DecodeImage(&stream, progress);
    }
    FinishLoad(FileName, FileType, true);
}

// No stream header is handled here; the reader starts at the stream's current position.
template <class Decode>
void TImagoIO::LoadStream(Integer FileType, bool ApplyDPI, Decode&& DecodeImage) {
    if (!BeginLoad()) return;
    TProgressRec progress = MakeProgress();
    DecodeImage(progress);
    FinishLoad("", FileType, ApplyDPI);
}

Integer TImagoIO::LoadFromFileGIF(const std::string& FileName) {
    // Returns the decoder's frame count, or 0 without a target.
    if (!BeginLoad()) return 0;
    TProgressRec progress = MakeProgress();
    Integer frames = 0;
    ImgCodecs().GIFDecodeFile(FileName, FTarget, frames, *FParams, progress);
    // Done after decoding, because the decoder fills in the GIF colours that BackgroundFromGIF
    // reads.
    BackgroundFromGIF();
    FinishLoad(FileName, ioGIF, true);
    return frames;
}

Integer TImagoIO::LoadFromStreamGIF(TStream* Stream) {
    if (!BeginLoad()) return 0;
    TProgressRec progress = MakeProgress();
    Integer frames = 0;
    ImgCodecs().GIFDecodeStream(Stream, FTarget, frames, *FParams, progress, false);
    BackgroundFromGIF();
    FinishLoad("", ioGIF, false);
    return frames;
}

Integer TImagoIO::LoadFromGIFAnimation(TGIFAnimation& Animation, Integer Index) {
    if (!BeginLoad()) return 0;
    TProgressRec progress = MakeProgress();
    // Frame Index is composed into the target. The returned value is the animation's frame count,
    // not the index.
    Animation.Compose(Index, FTarget, *FParams, progress);
    // A picture drawn over a screen colour shows that colour where it is transparent, and so does
    // the view around it.
    if (const std::optional<TImgRGB> screen = Animation.GetScreenColour())
        SetBackground(ImgRGBToColor(*screen));
    else
        BackgroundFromGIF();
    FinishLoad(Animation.GetFileName(), ioGIF, true);
    return Animation.GetFrameCount();
}

Integer TImagoIO::LoadFromFileTIFF(const std::string& FileName) {
    Integer pages = 0;
    LoadFile(FileName, ioTIFF, [&](TStream* stream, TProgressRec& progress) {
        // The page count comes from the decoder; it stays 0 when there is no target.
        ImgCodecs().TIFFDecodeStream(FTarget, stream, pages, FParams, progress, false);
    });
    return pages;
}

Integer TImagoIO::LoadFromStreamTIFF(TStream* Stream) {
    if (!BeginLoad()) return 0;
    Int64 length = 0;
    Int64 dataStart = -1;
    if (FStreamHeaders) {
        // With StreamHeaders on, a stream that does not start with a "TIFF" header is aborted
        // without decoding; its 12 bytes stay read.
        if (!ReadStreamHeader(Stream, "TIFF", length)) {
            FAborting = true;
            return 0;
        }
        dataStart = Stream->GetPosition();
    }
    TProgressRec progress = MakeProgress();
    Integer pages = 0;
    ImgCodecs().TIFFDecodeStream(FTarget, Stream, pages, FParams, progress, false);
    // The position is set from the header's length, wherever the decoder stopped. For example, a
    // header at 0 with length 5000 leaves the stream at 5012, the start of the next object.
    if (dataStart >= 0) Stream->SetPosition(dataStart + length);
    FinishLoad("", ioTIFF, true);
    return pages;
}

void TImagoIO::LoadFromFileJPEG(const std::string& FileName) {
    LoadFile(FileName, ioJPEG, [&](TStream* stream, TProgressRec& progress) {
        ImgCodecs().JPEGDecodeStream(stream, FTarget, *FParams, progress, false);
    });
}

void TImagoIO::LoadFromStreamJPEG(TStream* Stream) {
    if (!BeginLoad()) return;
    // A "JFIF" header is taken whatever StreamHeaders says.
    const Int64 start = Stream->GetPosition();
    Int64 length = 0;
    const bool header = ReadStreamHeader(Stream, "JFIF", length);
    // Without the header the 12 bytes are given back, so the decoder sees the image's first byte.
    if (!header) Stream->SetPosition(start);
    TProgressRec progress = MakeProgress();
    ImgCodecs().JPEGDecodeStream(Stream, FTarget, *FParams, progress, false);
    // With the header, the stream ends just past the image, as in the TIFF loader.
    if (header) Stream->SetPosition(start + kImagoHeaderSize + length);
    FinishLoad("", ioJPEG, true);
}

void TImagoIO::LoadFromFilePCX(const std::string& FileName) {
    BackgroundUnderTransparency();
    if (!BeginLoad()) return;
    TProgressRec progress = MakeProgress();
    FParams->FileName = FileName;
    FParams->FileType = ioPCX;
    ImgCodecs().PCXDecodeFile(FileName, FTarget, *FParams, progress);
    FinishLoad(FileName, ioPCX, true);
}

void TImagoIO::LoadFromStreamPCX(TStream* Stream) {
    if (!BeginLoad()) return;
    const Int64 start = Stream->GetPosition();
    bool tagged = false;
    Int64 length = 0;
    if (FStreamHeaders) {
        Byte header[kImagoHeaderSize] = {};
        Stream->Read(header, kImagoHeaderSize);
        // Both header forms start with "PCX"; anything else aborts.
        if (std::memcmp(header, "PCX", 3) != 0) {
            FAborting = true;
            return;
        }
        // For example, "PCX2", four zero bytes and then E8 03 00 00 give a length of 1000, and the
        // stream ends at start + 1012.
        if (HeaderTag(header) == "PCX2") {
            tagged = true;
            length = LoadLE32(header + 8);
        } else {
            // The older form: the data follows "PCX" and a zero byte, with no length given.
            Stream->SetPosition(start + 4);
        }
    }
    // Without a length in a header the image has the bytes that remain in the stream.
    if (!tagged) length = BytesLeft(Stream);
    TProgressRec progress = MakeProgress();
    ImgCodecs().PCXDecodeStream(Stream, FTarget, *FParams, length, progress, false);
    if (tagged) Stream->SetPosition(start + kImagoHeaderSize + length);
    FinishLoad("", ioPCX, true);
}

void TImagoIO::LoadFromFileBMP(const std::string& FileName) {
    LoadFile(FileName, ioBMP, [&](TStream* stream, TProgressRec& progress) {
        // A file's image has the file's whole size.
        ImgCodecs().BMPDecodeStream(stream, FTarget, stream->GetSize(), *FParams, progress, false);
    });
}

void TImagoIO::LoadFromStreamBMP(TStream* Stream) {
    LoadStream(ioBMP, false, [&](TProgressRec& progress) {
        // A stream gets 0 as the length, unlike a file.
        ImgCodecs().BMPDecodeStream(Stream, FTarget, 0, *FParams, progress, false);
    });
}

void TImagoIO::LoadFromFileICO(const std::string& FileName) {
    LoadFile(FileName, ioICO, [&](TStream* stream, TProgressRec& progress) {
        ImgCodecs().ICODecodeStream(stream, FTarget, *FParams, false, progress);
    });
}

void TImagoIO::LoadFromStreamICO(TStream* Stream) {
    LoadStream(ioICO, false, [&](TProgressRec& progress) {
        ImgCodecs().ICODecodeStream(Stream, FTarget, *FParams, false, progress);
    });
}

void TImagoIO::LoadFromFileCUR(const std::string& FileName) {
    LoadFile(FileName, ioCUR, [&](TStream* stream, TProgressRec& progress) {
        ImgCodecs().CURDecodeStream(stream, FTarget, *FParams, false, progress);
    });
}

void TImagoIO::LoadFromStreamCUR(TStream* Stream) {
    LoadStream(ioCUR, false, [&](TProgressRec& progress) {
        ImgCodecs().CURDecodeStream(Stream, FTarget, *FParams, false, progress);
    });
}

// A PNG's transparent pixels show the background, as every other format's do, whatever
// background chunk the file holds (which its parameters keep for its saves).
void TImagoIO::LoadFromFilePNG(const std::string& FileName) {
    LoadFile(FileName, ioPNG, [&](TStream* stream, TProgressRec& progress) {
        ImgCodecs().PNGDecodeStream(stream, FTarget, *FParams, progress, false);
    });
}

void TImagoIO::LoadFromStreamPNG(TStream* Stream) {
    // Of the stream loaders that use LoadStream, only PNG passes the file's resolution to the
    // view.
    LoadStream(ioPNG, true, [&](TProgressRec& progress) {
        ImgCodecs().PNGDecodeStream(Stream, FTarget, *FParams, progress, false);
    });
}

void TImagoIO::LoadFromFileTGA(const std::string& FileName) {
    LoadFile(FileName, ioTGA, [&](TStream* stream, TProgressRec& progress) {
        ImgCodecs().TGADecodeStream(stream, FTarget, *FParams, false, progress);
    });
}

void TImagoIO::LoadFromStreamTGA(TStream* Stream) {
    LoadStream(ioTGA, false, [&](TProgressRec& progress) {
        ImgCodecs().TGADecodeStream(Stream, FTarget, *FParams, false, progress);
    });
}

// ---- metafiles ---------------------------------------------------------------------------------

bool ImgMetafileDrawSize(Integer MetaWidth, Integer MetaHeight, Integer Width, Integer Height,
                         Integer& OutWidth, Integer& OutHeight) {
    Int64 w, h;
    // Both sides given: they are used as they are.
    if (Width >= 0 && Height >= 0) {
        w = Width;
        h = Height;
    } else if (Width < 0 && Height >= 0) {
        // Only the height given: the width keeps the aspect. For example, a 400x300 metafile at
        // height 150 gives width 150*400/300 = 200. The arithmetic is in Int64 so the product
        // cannot overflow.
        w = MetaHeight != 0 ? Int64(Height) * MetaWidth / MetaHeight : 0;
        h = Height;
    } else if (Height < 0 && Width >= 0) {
        // Only the width given: the height follows the same way.
        h = MetaWidth != 0 ? Int64(Width) * MetaHeight / MetaWidth : 0;
        w = Width;
    } else {
        // Neither side given: the metafile's own size is used.
        w = MetaWidth;
        h = MetaHeight;
    }
    // A zero or negative size fails. For example, a height of 0 in the metafile with only Height
    // given gives a width of 0.
    if (w <= 0 || h <= 0) return false;
    if (w > kMetafileMaxSide || h > kMetafileMaxSide) {
        // The longer side becomes 2800 and the other keeps the ratio. For example, 5600x1400
        // becomes 2800x700.
        if (h > w) {
            w = w * kMetafileMaxSide / h;
            h = kMetafileMaxSide;
        } else {
            h = h * kMetafileMaxSide / w;
            w = kMetafileMaxSide;
        }
        // A very thin picture can round to 0. For example, 10000x2 gives a height of 2*2800/10000
        // = 0, and the call fails.
        if (w <= 0 || h <= 0) return false;
    }
    OutWidth = Integer(w);
    OutHeight = Integer(h);
    return true;
}

void TImagoIO::LoadFromFileMetafile(const std::string& FileName, Integer Width, Integer Height) {
    if (!BeginLoad()) return;
    // -1 (as LoadFromFile passes) means the side follows from the metafile. 0 is rejected before
    // the file is even opened.
    if (Width == 0 || Height == 0) {
        FAborting = true;
        FLoadFailure = "The picture has no pixels: its width or height is not above 0.";
        return;
    }
    TMetafile metafile;
    try {
        metafile.LoadFromFile(FileName);
    } catch (const EInvalidGraphic&) {
        // A file that opens but holds no metafile the player draws: the caller gets the error,
        // and the reason is kept for the user.
        FAborting = true;
        FLoadFailure = "This file is neither a Windows metafile nor an enhanced metafile.";
        // The flag and the reason are set before the exception is re-thrown, so a caller that
        // catches it can show them.
        throw;
    }
    Integer w = 0, h = 0;
    if (!ImgMetafileDrawSize(metafile.GetWidth(), metafile.GetHeight(), Width, Height, w, h)) {
        FAborting = true;
        FLoadFailure = "This metafile gives its picture no size.";
        return;
    }
    metafile.SetWidth(w);
    metafile.SetHeight(h);
    ImgPrepareBitmap(FTarget, pf24bit, w - 1, h - 1);
    FParams->FileName = FileName;
    FParams->FileType = metafile.GetEnhanced() ? ioEMF : ioWMF;
    FParams->BitsPerSample = 8;
    FParams->SamplesPerPixel = 3;
    // Taken from the bitmap as prepared, not from the requested sizes.
    FParams->Width = FTarget->GetWidth();
    FParams->Height = FTarget->GetHeight();
    // The default resolution is used, not one read from the metafile.
    FParams->DpiX = ImgDefaultDpiX();
    FParams->DpiY = ImgDefaultDpiY();
    FParams->FreePalette();
    ApplyViewDPI();
    ClearToBackground();
    FTarget->GetCanvas()->Draw(0, 0, &metafile);
    UpdateTarget();
}

// ---- saving ------------------------------------------------------------------------------------

namespace {

// Files are written whole: the encoded image goes to memory first, and only a complete one
// replaces the file, through a temporary file in the same folder renamed over it. A failed or
// aborted save (Aborting set by the encoder) leaves an existing file as it was; a file that
// cannot be written raises EFCreateError.
template <class Encode>
void ReplaceFile(const std::string& FileName, const bool& Aborting, Encode&& EncodeImage) {
    TMemoryStream data;
    // The encoder writes into memory, so the file on disk is not touched until the whole image
    // exists.
    EncodeImage(static_cast<TStream*>(&data));
    // An abort signalled during encoding leaves any existing file as it was.
    if (Aborting) return;
    const std::string_view bytes(static_cast<const char*>(data.GetMemory()), static_cast<size_t>(data.GetSize()));
    if (!WriteFileAtomically(FileName, bytes)) {
        // The system error is recorded and also put in the message.
        SetLastOSError(errno);
        throw EFCreateError(Format("Cannot create file \"%s\". %s", {FileName, std::strerror(errno)}));
    }
}

}  // namespace

void TImagoIO::SaveToFile(const std::string& FileName) {
    RefreshTarget();
    const Integer type = SaveFileTypeOfName(FileName);
    // The seven built-in savable types go through SaveAsNameAsks, so ".rle" gets its coding. Other
    // names fall back to the registry's writer.
    if (type != ioUnknown) {
        SaveAsNameAsks(FileName, [&] { SaveToFileOfType(FileName, type); });
        return;
    }
    if (!FTarget) return;
    const TImgFileFormatInfo* info = FindFormatByExt(RegistryExt(FileName));
    // A registered format without a writer, or none at all, counts as an aborted save.
    if (!info || !info->Writer) {
        FAborting = true;
        return;
    }
    Save([&](TProgressRec& progress) {
        ReplaceFile(FileName, FAborting, [&](TStream* stream) { info->Writer(stream, FTarget, *FParams, progress); });
    });
}

void TImagoIO::SaveToFileOfType(const std::string& FileName, Integer FileType) {
    // Only seven formats are saved. Any other type, ICO, CUR and metafiles among them, aborts.
    switch (FileType) {
        case ioJPEG: SaveToFileJPEG(FileName); return;
        case ioPCX: SaveToFilePCX(FileName); return;
        case ioGIF: SaveToFileGIF(FileName); return;
        case ioTIFF: SaveToFileTIFF(FileName); return;
        case ioPNG: SaveToFilePNG(FileName); return;
        case ioBMP: SaveToFileBMP(FileName); return;
        case ioTGA: SaveToFileTGA(FileName); return;
        default: FAborting = true;
    }
}

void TImagoIO::SaveToStreamOfType(TStream* Stream, Integer FileType) {
    const bool headers = FStreamHeaders;
    // Turned off so the stream gets the bare format's bytes with no tagged header. The old value
    // is restored also when the save throws.
    FStreamHeaders = false;
    try {
        switch (FileType) {
        case ioJPEG: SaveToStreamJPEG(Stream); break;
        case ioPCX: SaveToStreamPCX(Stream); break;
        case ioGIF: SaveToStreamGIF(Stream); break;
        case ioTIFF: SaveToStreamTIFF(Stream); break;
        case ioPNG: SaveToStreamPNG(Stream); break;
        case ioBMP: SaveToStreamBMP(Stream); break;
        case ioTGA: SaveToStreamTGA(Stream); break;
        default: FAborting = true;
        }
    } catch (...) {
        FStreamHeaders = headers;
        throw;
    }
    FStreamHeaders = headers;
}

void TImagoIO::SaveToStreamForName(TStream* Stream, const std::string& FileName) {
    const Integer type = SaveFileTypeOfName(FileName);
    // An unknown name gives ioUnknown, which SaveToStreamOfType turns into an abort.
    SaveAsNameAsks(FileName, [&] { SaveToStreamOfType(Stream, type); });
}

// A name that asks for run-length coding (".rle", a Windows RLE bitmap) is written so, with the
// 16 or 256 colours that coding holds, whatever the options say; the options are as they were
// afterwards.
template <class Encode>
void TImagoIO::SaveAsNameAsks(const std::string& FileName, Encode&& EncodeImage) {
    if (!RunLengthName(FileName)) {
        EncodeImage();
        return;
    }
    TIOParamsVals& p = *FParams;
    // The four fields that are changed are saved so restore puts them back on both the normal and
    // the exception path.
    const Byte compression = p.BMPCompression, version = p.BMPVersion;
    const Integer bits = p.BitsPerSample, samples = p.SamplesPerPixel;
    auto restore = [&] {
        p.BMPCompression = compression;
        p.BMPVersion = version;
        p.BitsPerSample = bits;
        p.SamplesPerPixel = samples;
    };
    p.BMPCompression = 1;
    // OS/2 core header.
    if (p.BMPVersion == ioBMP_BMOS2V1) p.BMPVersion = ioBMP_BM3;  // a core header holds no coding
    // A 16-colour picture (1 sample of 4 bits) stays at 4 bits. Anything else, for example 24-bit
    // RGB (3 samples of 8 bits), is written as 256 colours (1 sample of 8 bits).
    if (!(samples == 1 && bits == 4)) {
        p.BitsPerSample = 8;
        p.SamplesPerPixel = 1;
    }
    try {
        EncodeImage();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// Every save clears the flag, does nothing without a target, and hands the writer a target that
// is 24-bit or 1-bit.
template <class Encode>
void TImagoIO::Save(Encode&& EncodeImage) {
    // Cleared first so an earlier abort does not stop this save. Without a target the flag stays
    // clear and nothing is written.
    FAborting = false;
    RefreshTarget();
    if (!FTarget) return;
    MakeTargetSavable();
    TProgressRec progress = MakeProgress();
    EncodeImage(progress);
}

// Writes the file through Writer (replacing an existing one).
void TImagoIO::SaveFile(const std::string& FileName, TImgStreamWriter Writer) {
    Save([&](TProgressRec& progress) {
        ReplaceFile(FileName, FAborting, [&](TStream* stream) { Writer(stream, FTarget, *FParams, progress); });
    });
}

void TImagoIO::SaveStream(TStream* Stream, TImgStreamWriter Writer, const char* HeaderTag) {
    Save([&](TProgressRec& progress) {
        auto encode = [&] { Writer(Stream, FTarget, *FParams, progress); };
        // Only the JPEG ("JFIF") and PCX ("PCX2") stream savers pass a tag, and only PCX2 keeps
        // the zero placeholder on abort.
        if (HeaderTag)
            SaveWithHeader(Stream, HeaderTag, std::strcmp(HeaderTag, "PCX2") == 0, encode);
        else
            encode();
    });
}

void TImagoIO::SaveToFileGIF(const std::string& FileName) { SaveFile(FileName, ImgCodecs().GIFEncodeStream); }

void TImagoIO::SaveToStreamGIF(TStream* Stream) { SaveStream(Stream, ImgCodecs().GIFEncodeStream); }

void TImagoIO::SaveToFileTIFF(const std::string& FileName) {
    Save([&](TProgressRec& progress) {
        ReplaceFile(FileName, FAborting, [&](TStream* stream) {
            ImgCodecs().TIFFEncodeStream(stream, false, FTarget, *FParams, progress);
        });
    });
}

void TImagoIO::SaveToStreamTIFF(TStream* Stream) {
    Save([&](TProgressRec& progress) {
        // TIFF always gets its header filled in, even after an abort.
        SaveWithHeader(Stream, "TIFF", false, [&] {
            ImgCodecs().TIFFEncodeStream(Stream, false, FTarget, *FParams, progress);
        });
    });
}

void TImagoIO::SaveToFileJPEG(const std::string& FileName) { SaveFile(FileName, ImgCodecs().JPEGEncodeStream); }

void TImagoIO::SaveToStreamJPEG(TStream* Stream) { SaveStream(Stream, ImgCodecs().JPEGEncodeStream, "JFIF"); }

void TImagoIO::SaveToFilePCX(const std::string& FileName) { SaveFile(FileName, ImgCodecs().PCXEncodeStream); }

void TImagoIO::SaveToStreamPCX(TStream* Stream) { SaveStream(Stream, ImgCodecs().PCXEncodeStream, "PCX2"); }

void TImagoIO::SaveToFileBMP(const std::string& FileName) { SaveFile(FileName, ImgCodecs().BMPEncodeStream); }

void TImagoIO::SaveToStreamBMP(TStream* Stream) { SaveStream(Stream, ImgCodecs().BMPEncodeStream); }

void TImagoIO::SaveToFilePNG(const std::string& FileName) { SaveFile(FileName, ImgCodecs().PNGEncodeStream); }

void TImagoIO::SaveToStreamPNG(TStream* Stream) { SaveStream(Stream, ImgCodecs().PNGEncodeStream); }

void TImagoIO::SaveToFileTGA(const std::string& FileName) { SaveFile(FileName, ImgCodecs().TGAEncodeStream); }

void TImagoIO::SaveToStreamTGA(TStream* Stream) { SaveStream(Stream, ImgCodecs().TGAEncodeStream); }

// ---- parameters only ---------------------------------------------------------------------------

namespace {

// Calls the reader of the file type with ParamsOnly set and the silent progress record. Length is
// what the PCX and BMP readers are told the image's size is.
void ReadParamsOnly(TStream* Stream, Integer FileType, Int64 Length, TBitmap* Target,
                    TIOParamsVals& Params) {
    // Uses the shared silent progress record, so no OnProgress handler runs and this object's
    // flags are not touched.
    TImgCodecTable& codecs = ImgCodecs();
    TProgressRec& silent = ImgSilentProgress();
    Integer count = 0;
    switch (FileType) {
    // The TIFF reader alone takes the parameters by pointer.
    case ioTIFF: codecs.TIFFDecodeStream(Target, Stream, count, &Params, silent, true); break;
    case ioGIF: codecs.GIFDecodeStream(Stream, Target, count, Params, silent, true); break;
    case ioJPEG: codecs.JPEGDecodeStream(Stream, Target, Params, silent, true); break;
    case ioPCX: codecs.PCXDecodeStream(Stream, Target, Params, Length, silent, true); break;
    case ioBMP: codecs.BMPDecodeStream(Stream, Target, Length, Params, silent, true); break;
    case ioICO: codecs.ICODecodeStream(Stream, Target, Params, true, silent); break;
    case ioCUR: codecs.CURDecodeStream(Stream, Target, Params, true, silent); break;
    case ioPNG: codecs.PNGDecodeStream(Stream, Target, Params, silent, true); break;
    case ioTGA: codecs.TGADecodeStream(Stream, Target, Params, true, silent); break;
    default:
        // Types without a built-in reader use the registry's reader, if one exists.
        if (const TImgFileFormatInfo* info = FindFormatByType(FileType); info && info->Reader)
            info->Reader(Stream, Target, Params, silent, true);
        break;
    }
}

}  // namespace

void TImagoIO::ParamsFromFile(const std::string& FileName) {
    RefreshTarget();
    FParams->StartPicture();
    // With the extension checked, a file whose content and name disagree is typed ioUnknown.
    FParams->FileType = DetectFileType(FileName, true);
    try {
        TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
        ReadParamsOnly(&stream, FParams->FileType, stream.GetSize(), FTarget, *FParams);
    } catch (...) {
        // Any failure, from opening or from reading, leaves the type unknown. Fields already
        // filled by the reader stay, and the file name is recorded anyway.
        FParams->FileType = ioUnknown;
    }
    FParams->FileName = FileName;
}

void TImagoIO::ParamsFromStream(TStream* Stream) {
    RefreshTarget();
    FParams->StartPicture();
    try {
        // Detection restores the position, so the reader starts where the caller left the stream.
        // Afterwards the stream stays where the reader stopped, and no file name is set.
        FParams->FileType = DetectStreamType(Stream);
        ReadParamsOnly(Stream, FParams->FileType, BytesLeft(Stream), FTarget, *FParams);
    } catch (...) {
        FParams->FileType = ioUnknown;
    }
}

// ---- counting ----------------------------------------------------------------------------------

Integer TImagoIO::GIFFrameCount(const std::string& FileName) {
    try {
        // The count is whatever GIFDeleteFrame returns when called with -1 and false. Any
        // exception gives 0.
        return ImgCodecs().GIFDeleteFrame(FileName, -1, false);
    } catch (...) {
        return 0;
    }
}

Integer TImagoIO::TIFFPageCount(const std::string& FileName) {
    // Unlike the GIF count, a failure to open or read the file propagates to the caller.
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    return ImgCodecs().TIFFCountPages(&stream);
}

// ---- content detection -------------------------------------------------------------------------

namespace {

// The built-in tests, in order; each reads from Start and goes back there. A test that needs N
// bytes runs only when the stream's whole size is above N.
Integer DetectBuiltin(TStream* Stream, Int64 Start, Int64 Size) {
    TImgCodecTable& codecs = ImgCodecs();
    Byte b[128];
    // Clears the buffer and reads at most 128 bytes from Start. A short stream leaves zeros, and
    // the position is put back each time.
    auto read = [&](Int64 n) {
        std::memset(b, 0, sizeof b);
        Stream->SetPosition(Start);
        Stream->Read(b, n);
        Stream->SetPosition(Start);
        return b;
    };
    // The JPEG codec's own test runs first; its effect on the position is undone on the next line.
    if (codecs.IsJPEGStream(Stream)) return ioJPEG;
    Stream->SetPosition(Start);
    if (Size > 12 && HeaderTag(read(12)) == "JFIF") return ioJPEG;
    if (Size > 13 && std::memcmp(read(13), "GIF", 3) == 0) return ioGIF;
    if (Size > 12 && HeaderTag(read(12)) == "PCX2") return ioPCX;
    // The older PCX header: "PCX" ended by a zero within the first four bytes.
    if (Size > 4) {
        read(4);
        size_t n = 0;
        while (n < 4 && b[n] != 0) ++n;
        if (std::string(reinterpret_cast<const char*>(b), n) == "PCX") return ioPCX;
    }
    if (Size > 14 && std::memcmp(read(14), "BM", 2) == 0) return ioBMP;
    // A PCX header: manufacturer 10, a known version, run-length or plain encoding and a real
    // bit depth. The last two keep out Targa files whose image ID happens to be 10 bytes long.
    if (Size > 128 && read(128)[0] == 0x0A && b[1] <= 5 && b[2] <= 1 &&
        (b[3] == 1 || b[3] == 2 || b[3] == 4 || b[3] == 8))
        return ioPCX;
    if (Size > 12 && HeaderTag(read(12)) == "TIFF") return ioTIFF;
    // The byte-order marks of a TIFF file: "II" for little-endian, "MM" for big-endian.
    if (Size > 8 && (std::memcmp(read(8), "II", 2) == 0 || std::memcmp(b, "MM", 2) == 0))
        return ioTIFF;
    if (Size > 8 && codecs.IsPNGStream(Stream)) return ioPNG;
    // The codec tests that follow may move the position, so it is reset before each one.
    Stream->SetPosition(Start);
    if (codecs.IsICOStream(Stream)) return ioICO;
    Stream->SetPosition(Start);
    if (codecs.IsCURStream(Stream)) return ioCUR;
    Stream->SetPosition(Start);
    if (codecs.IsTGAStream(Stream)) return ioTGA;
    Stream->SetPosition(Start);
    // The last resort: a DIB with no file header is taken as a BMP.
    if (codecs.IsBareDIBStream(Stream)) return ioBMP;
    return ioUnknown;
}

}  // namespace

Integer DetectStreamType(TStream* Stream) {
    Integer result = ioUnknown;
    const Int64 start = Stream->GetPosition();
    try {
        const Int64 size = Stream->GetSize();
        // Registered detectors run first, in registry order, so a registered format can claim a
        // stream before the built-in tests see it. Each starts at the original position.
        for (auto& info : ImgFileFormats()) {
            if (!info->Detector) continue;
            Stream->SetPosition(start);
            const bool hit = info->Detector(Stream);
            Stream->SetPosition(start);
            if (hit) {
                result = info->FileType;
                break;
            }
        }
        if (result == ioUnknown) result = DetectBuiltin(Stream, start, size);
    } catch (...) {
        // Detection ends with what was found so far.
    }
    // The position is restored even after an exception, and a failure to restore it is swallowed
    // too, so detection itself never throws.
    try {
        Stream->SetPosition(start);
    } catch (...) {
    }
    return result;
}

Integer DetectFileType(const std::string& FileName, bool CheckExtension) {
    Integer result = ioUnknown;
    try {
        // A file that cannot be opened gives ioUnknown rather than an exception.
        TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
        result = DetectStreamType(&stream);
    } catch (...) {
        return ioUnknown;
    }
    if (CheckExtension) {
        const TImgFileFormatInfo* info = FindFormatByExt(RegistryExt(FileName));
        // When checking the extension, the result stands only if the registry's type for the
        // extension matches the detected one. For example, PNG data named ".jpg" gives ioUnknown,
        // and so does an extension the registry does not know.
        if (!info || info->FileType != result) return ioUnknown;
    }
    return result;
}

// ---- The save-parameters form ----------------------------------------------------------------

namespace {

TImgIOPreviewsRunner& IOPreviewsRunner() {
    // A function-local static, so the runner is created on first use.
    static TImgIOPreviewsRunner runner;
    return runner;
}

}  // namespace

void SetImgIOPreviewsRunner(TImgIOPreviewsRunner Runner) {
    // Replaces the runner for every TImagoIO. An empty one makes ShowPreviews return false.
    IOPreviewsRunner() = std::move(Runner);
}

bool TImagoIO::ShowPreviews(Word Pages) {
    RefreshTarget();
    if (!FTarget) return false;
    // The form gets a 24-bit or 1-bit target, as in MakeTargetSavable.
    if (FTarget->GetPixelFormat() != pf24bit && FTarget->GetPixelFormat() != pf1bit) FTarget->SetPixelFormat(pf24bit);
    const TImgIOPreviewsRunner runner = IOPreviewsRunner();
    // Without a runner the result is false and nothing is shown.
    const bool result = runner && runner(this, FTarget, Pages);
    // The target is updated whether or not the form reported success.
    UpdateTarget();
    return result;
}
