#include "catalogue/img_functions.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "catalogue/format_records.h"
#include "catalogue/lm_types.h"
#include "framework/dialog_service.h"
#include "framework/exceptions.h"
#include "framework/file_utils.h"
#include "framework/forms.h"
#include "framework/graphics.h"
#include "framework/printers.h"
#include "framework/stream.h"
#include "framework/sysutils.h"
#include "framework/thread.h"
#include "framework/window_backend.h"
#include "imaging/bitmap_routines.h"
#include "imaging/dialogs/img_file_dialogs.h"
#include "imaging/formats/gif_animation.h"
#include "imaging/formats/gif_compositor.h"
#include "imaging/formats/ico_codec.h"
#include "imaging/formats/imago_io.h"
#include "imaging/formats/save_formats.h"
#include "imaging/img_proc.h"

void ClearImageProperties(TImageProperties& Props) { Props = TImageProperties{}; }

namespace {

// Loads and header reads open regular files only: reading a pipe, socket or device could wait
// for ever.
bool RegularFileExists(const std::string& FileName) {
    struct stat st{};
    return !FileName.empty() && stat(FileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A load starts from an empty target, so that a reader that reads no picture (an icon entry or a
// frame that is not there, a GIF without an image) leaves none; a picture of one pixel is one.
void EmptyTarget(TImagoIO* IO) {
    if (TBitmap* target = IO->GetAttachedBitmap()) target->SetSize(0, 0);
}
bool NoPicture(TBitmap* Bitmap) {
    return !Bitmap || Bitmap->GetWidth() < 1 || Bitmap->GetHeight() < 1;
}

[[noreturn]] void LoadError() { throw Exception("Load Error"); }
[[noreturn]] void SaveError() { throw Exception("Save Error"); }

// Attaches a caller's bitmap to a component and detaches it again whatever happens.
template <class C>
class TAttached {
public:
    TAttached(C* Component, TBitmap* Bitmap) : FComponent(Component) { Component->SetAttachedBitmap(Bitmap); }
    ~TAttached() { FComponent->SetAttachedBitmap(nullptr); }
    TAttached(const TAttached&) = delete;
    TAttached& operator=(const TAttached&) = delete;

private:
    C* FComponent;
};

// A GIF's picture: its first frame drawn on its logical screen, as its animation starts. Where the
// screen is bare or the picture transparent it shows the component's background (a view's own), as
// a PNG's transparent pixels do, a frame of one picture as much as an animation.
void LoadComposedGIF(TImagoIO* IO, const std::string& FileName) {
    TGIFAnimation animation(FileName);
    animation.SetScreenColour(ColorToImgRGB(IO->GetBackground()));
    IO->LoadFromGIFAnimation(animation, 0);
}

// An icon file shows its largest and deepest picture that reads whole, whatever entry its
// directory lists first: an entry that is damaged, cut short or not read gives way to the next
// best. Where none reads whole, the best shows what it holds, or says why it cannot be read.
void LoadIconFile(TImagoIO* IO, const std::string& FileName) {
    std::vector<Integer> order;
    {
        TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
        order = ICOEntriesByPreference(&file);
    }
    if (order.empty()) order.push_back(0);
    for (const Integer entry : order) {
        EmptyTarget(IO);
        IO->GetParams()->ICOImageIndex = entry;
        IO->LoadFromFileICO(FileName);
        if (!IO->GetAborting() && !NoPicture(IO->GetAttachedBitmap())) return;
    }
    if (order.size() == 1) return;
    EmptyTarget(IO);
    IO->GetParams()->ICOImageIndex = order.front();
    IO->LoadFromFileICO(FileName);
}

}  // namespace

// Keeps the events quiet for an operation called with Notify False, until it ends.
class TImgFunctions::TQuiet {
public:
    TQuiet(TImgFunctions* Owner, bool Notify) : FOwner(Owner), FSaved(Owner->FSilent) {
        if (!Notify) Owner->FSilent = true;
    }
    ~TQuiet() { FOwner->FSilent = FSaved; }
    TQuiet(const TQuiet&) = delete;
    TQuiet& operator=(const TQuiet&) = delete;

private:
    TImgFunctions* FOwner;
    bool FSaved;
};

TImgFunctions::TImgFunctions(TComponent* AOwner) : TComponent(AOwner) {
    FIO = new TImagoIO(this);
    FProc = new TImagoProc(this);
    FProc->SetAutoUndo(false);
    auto relay = [this](TObject*, Integer per) {
        if (!FSilent && OnProgress) OnProgress(this, per);
    };
    FIO->OnProgress = relay;
    FProc->OnProgress = relay;
}

void TImgFunctions::EndOperation(bool Notify) {
    if (Notify && !FSilent && OnProgressEnd) OnProgressEnd(this);
}

// ---- Loading -----------------------------------------------------------------------------------

void TImgFunctions::LoadIOFromFile(TImagoIO* IO, const std::string& FileName, bool RetryFalseExt) {
    if (!TryLoadIOFromFile(IO, FileName, RetryFalseExt)) LoadError();
}

bool TImgFunctions::TryLoadIOFromFile(TImagoIO* IO, const std::string& FileName, bool RetryFalseExt) {
    try {
        if (!RegularFileExists(FileName)) return false;
        EmptyTarget(IO);
        const std::string ext = LowerCase(ExtractFileExt(FileName));
        if (ext == ".gif") {
            LoadComposedGIF(IO, FileName);
        } else {
            if (ext == ".ico")
                LoadIconFile(IO, FileName);
            else
                IO->LoadFromFile(FileName);
        }
        if (!IO->GetAborting() && !NoPicture(IO->GetAttachedBitmap())) return true;
        if (!RetryFalseExt || !IsFalseExtension(FileName)) return false;
        LoadByDetectedFormat(IO, FileName);
        return true;
    } catch (...) {
        return false;
    }
}

void TImgFunctions::LoadByDetectedFormat(TImagoIO* IO, const std::string& FileName) {
    if (!RegularFileExists(FileName)) LoadError();
    EmptyTarget(IO);
    switch (DetectFileType(FileName, false)) {
    case ioTIFF: IO->LoadFromFileTIFF(FileName); break;
    case ioGIF: LoadComposedGIF(IO, FileName); break;
    case ioJPEG: IO->LoadFromFileJPEG(FileName); break;
    case ioPCX: IO->LoadFromFilePCX(FileName); break;
    case ioBMP: IO->LoadFromFileBMP(FileName); break;
    case ioICO: LoadIconFile(IO, FileName); break;
    case ioCUR: IO->LoadFromFileCUR(FileName); break;
    case ioPNG: IO->LoadFromFilePNG(FileName); break;
    case ioTGA: IO->LoadFromFileTGA(FileName); break;
    default: LoadError();
    }
    if (IO->GetAborting() || NoPicture(IO->GetAttachedBitmap())) LoadError();
}

// ---- Loading on a thread of its own --------------------------------------------------------------

namespace {

// Wakes the user-interface thread's loop (a queued call that does nothing).
void WakeUserInterface() {
    TThread::Queue(nullptr, [] {});
}

// What the decoding thread and the user-interface thread share.
struct TOffThreadLoad {
    std::atomic<Integer> Percent{-1};
    std::atomic<bool> Cancel{false};
    std::atomic<bool> Done{false};
    bool Loaded = false;  // written by the thread before Done
    // The screen copy: its bitmap and the whole picture's size, written by the thread before
    // CopyReady (the size also before the first rows) and not touched by it after.
    std::atomic<bool> CopyReady{false};
    std::atomic<bool> SizeReady{false};
    Integer FullWidth = 0;
    Integer FullHeight = 0;
    // The screen copy's rows decoded so far, for showing while the rest is decoded: the thread
    // makes the bitmap and copies each batch into it from its own; under RowsMutex it publishes
    // the bitmap and how many rows it holds, which the user-interface thread only reads, and
    // writes no row below those published after.
    std::mutex RowsMutex;
    std::shared_ptr<TBitmap> Rows;
    Integer RowsDone = 0;
    // The thread's own: the rows' place in that bitmap.
    Byte* RowsTop = nullptr;
    ptrdiff_t RowsStep = 0;
    // Whether the copy's rows are published as they come: the thread's alone.
    bool PublishRows = false;
};

// Copies the rows of the thread's own copy bitmap decoded since the last batch into the shared
// rows, once a sixteenth of them has come; true when it did. Rows: those decoded whole; all of
// them come as the whole copy instead.
bool PublishCopyRows(TOffThreadLoad& Shared, TBitmap* Copy, Integer Rows) {
    const Integer w = Copy->GetWidth(), h = Copy->GetHeight();
    if (Copy->GetPixelFormat() != pf24bit || w < 1 || h < 1 || Rows >= h) return false;
    Integer done = 0;
    {
        std::lock_guard<std::mutex> lock(Shared.RowsMutex);
        if (Shared.Rows && (Shared.Rows->GetWidth() != w || Shared.Rows->GetHeight() != h)) return false;
        done = Shared.RowsDone;
    }
    if (Rows - done < std::max<Integer>(1, h / 16)) return false;
    std::shared_ptr<TBitmap> made;
    if (!Shared.RowsTop) {
        made = std::make_shared<TBitmap>();
        ImgPrepareBitmap(made.get(), pf24bit, w, h);
        Shared.RowsTop = static_cast<Byte*>(made->ScanLine(0));
        Shared.RowsStep = h > 1 ? static_cast<Byte*>(made->ScanLine(1)) - Shared.RowsTop : 0;
    }
    const size_t rowBytes = size_t(w) * 3;
    for (Integer y = done; y < Rows; ++y)
        std::memcpy(Shared.RowsTop + ptrdiff_t(y) * Shared.RowsStep, Copy->ReadScanLine(y), rowBytes);
    {
        std::lock_guard<std::mutex> lock(Shared.RowsMutex);
        if (made) Shared.Rows = std::move(made);
        Shared.RowsDone = Rows;
    }
    WakeUserInterface();
    return true;
}

// The JPEGScale value of a reduction by 1, 2, 4 or 8.
Byte JPEGScaleOf(Integer Reduction) {
    switch (Reduction) {
        case 2: return 2;
        case 4: return 3;
        case 8: return 4;
        default: return 1;
    }
}

std::function<void()>& OffThreadHook() {
    static std::function<void()> hook;
    return hook;
}

std::function<void(Integer)>& CopyRowsHook() {
    static std::function<void(Integer)> hook;
    return hook;
}

}  // namespace

void TImgFunctions::SetOffThreadHookForTesting(std::function<void()> Hook) {
    OffThreadHook() = std::move(Hook);
}

void TImgFunctions::SetCopyRowsHookForTesting(std::function<void(Integer Rows)> Hook) {
    CopyRowsHook() = std::move(Hook);
}

bool TImgFunctions::DecodesOffThread(const std::string& FileName) {
    // Formats whose readers touch nothing but their file and their bitmap; a GIF also sets the
    // view's background, a metafile draws text.
    const std::string ext = LowerCase(ExtractFileExt(FileName));
    for (const char* e : {".jpg", ".jpeg", ".jpe", ".png", ".tif", ".tiff", ".bmp", ".dib", ".pcx", ".tga"})
        if (ext == e) return true;
    return false;
}

Integer TImgFunctions::ScreenCopyReduction(Integer Width, Integer Height, Integer BoxWidth, Integer BoxHeight) {
    if (Width < 1 || Height < 1 || BoxWidth < 1 || BoxHeight < 1) return 1;
    if (Width <= BoxWidth && Height <= BoxHeight) return 1;
    Integer w = Width, h = Height;
    FitImageSize(w, h, BoxWidth, BoxHeight);
    for (Integer d : {8, 4, 2})
        if ((Width + d - 1) / d >= w && (Height + d - 1) / d >= h) return d;
    return 1;
}

void TImgFunctions::LoadIOFromFileOffThread(TImagoIO* IO, const std::string& FileName, const TScreenCopyRequest& Copy) {
    if (!DecodesOffThread(FileName) || !IsMainThread() || Application->GetTerminated()) {
        LoadIOFromFile(IO, FileName, false);
        return;
    }
    // The loop that the thread's calls wake.
    lumora_backend::EnsureBackend();
    // The thread's own component and bitmap, made here and used there alone until it has ended.
    auto shared = std::make_shared<TOffThreadLoad>();
    TBitmap bitmap;
    std::unique_ptr<TImagoIO, void (*)(TImagoIO*)> io(new TImagoIO(nullptr), [](TImagoIO* C) { C->Free(); });
    io->SetAttachedBitmap(&bitmap);
    io->SetBackground(IO->GetBackground());
    io->GetParams()->Assign(IO->GetParams());
    io->GetParams()->FileName.clear();
    io->OnProgress = [shared, own = io.get()](TObject*, Integer Percent) {
        if (shared->Cancel.load()) own->SetAborting(true);
        if (shared->Percent.exchange(Percent) != Percent) WakeUserInterface();
    };
    // The screen copy's component and bitmap, likewise the thread's alone until CopyReady.
    const bool copyWanted =
        (Copy.OnCopy || Copy.OnSize) && Copy.BoxWidth > 0 && Copy.BoxHeight > 0 && IsJPEGFile(FileName);
    auto copyBitmap = copyWanted ? std::make_shared<TBitmap>() : nullptr;
    std::unique_ptr<TImagoIO, void (*)(TImagoIO*)> copyIO(copyWanted ? new TImagoIO(nullptr) : nullptr,
                                                          [](TImagoIO* C) { C->Free(); });
    if (copyWanted) {
        copyIO->SetAttachedBitmap(copyBitmap.get());
        copyIO->GetParams()->Assign(IO->GetParams());
        copyIO->OnProgress = [shared, own = copyIO.get(), hook = CopyRowsHook()](TObject*, Integer Percent) {
            if (shared->Cancel.load()) own->SetAborting(true);
            // A report of P per cent comes once P hundredths of the rows are decoded whole.
            if (!shared->PublishRows || own->GetAborting()) return;
            TBitmap* b = own->GetAttachedBitmap();
            const Integer rows = Integer(Int64(std::clamp<Integer>(Percent, 0, 100)) * b->GetHeight() / 100);
            if (PublishCopyRows(*shared, b, rows) && hook) hook(rows);
        };
    }
    const Integer boxW = Copy.BoxWidth, boxH = Copy.BoxHeight;
    // The copy first, from the header's size; no copy where the picture fits the box or the copy
    // does not decode.
    const bool copyShown = bool(Copy.OnCopy);
    auto makeCopy = [this, shared, copy = copyIO.get(), FileName, boxW, boxH, copyShown] {
        try {
            TIOParamsVals* params = copy->GetParams();
            params->JPEGScale = 1;
            copy->ParamsFromFile(FileName);
            const Integer fullW = params->Width, fullH = params->Height;
            if (copy->GetAborting() || fullW < 1 || fullH < 1) return;
            {
                std::lock_guard<std::mutex> lock(shared->RowsMutex);
                shared->FullWidth = fullW;
                shared->FullHeight = fullH;
            }
            shared->SizeReady = true;
            WakeUserInterface();
            const Integer reduction = ScreenCopyReduction(fullW, fullH, boxW, boxH);
            if (reduction <= 1 || !copyShown || shared->Cancel.load()) return;
            params->JPEGScale = JPEGScaleOf(reduction);
            // Rows show as they are decoded where they are the picture's own rows: a picture the
            // reader turns upright is turned only once all of it is read.
            shared->PublishRows = params->Orientation == 1;
            const bool loaded = TryLoadIOFromFile(copy, FileName, false);
            shared->PublishRows = false;
            if (!loaded || shared->Cancel.load()) return;
            shared->CopyReady = true;
            WakeUserInterface();
        } catch (...) {}
    };
    bool copyGiven = false, sizeGiven = false;
    Integer rowsGiven = 0;
    auto giveCopy = [&] {
        if (copyGiven || IO->GetAborting()) return;
        Integer fullW = 0, fullH = 0, rows = 0;
        std::shared_ptr<TBitmap> partial;
        {
            std::lock_guard<std::mutex> lock(shared->RowsMutex);
            fullW = shared->FullWidth;
            fullH = shared->FullHeight;
            rows = shared->RowsDone;
            partial = shared->Rows;
        }
        if (!sizeGiven && shared->SizeReady.load()) {
            sizeGiven = true;
            if (Copy.OnSize) Copy.OnSize(fullW, fullH);
        }
        if (!Copy.OnCopy) return;
        if (shared->CopyReady.load()) {
            copyGiven = true;
            Copy.OnCopy(copyBitmap, fullW, fullH, copyBitmap->GetHeight());
        } else if (partial && rows > rowsGiven) {
            rowsGiven = rows;
            Copy.OnCopy(partial, fullW, fullH, rows);
        }
    };
    {
        // Waited for whatever happens here (a handler raising, the program ending).
        struct TJoin {
            TOffThreadLoad& Shared;
            std::thread Thread;
            ~TJoin() {
                Shared.Cancel = true;
                if (Thread.joinable()) Thread.join();
            }
        } decoder{*shared,
                  std::thread([this, shared, own = io.get(), FileName, hook = OffThreadHook(), copyWanted, makeCopy] {
                      if (copyWanted) makeCopy();
                      if (hook) hook();
                      // Reads no member of this component: TryLoadIOFromFile works on the one given.
                      shared->Loaded = !shared->Cancel.load() && TryLoadIOFromFile(own, FileName, false);
                      shared->Done = true;
                      WakeUserInterface();
                  })};
        IO->SetAborting(false);
        while (!shared->Done.load() && !Application->GetTerminated()) {
            // Also when the decode has not moved on (a screen copy made first reports nothing):
            // a stop asked for by the messages handled last is seen at once.
            if (IO->OnProgress) IO->OnProgress(IO, std::max<Integer>(shared->Percent.load(), 0));
            if (IO->GetAborting()) shared->Cancel = true;
            giveCopy();
            // What waits (input, paints, posted messages, queued calls) is handled as a load's
            // progress here always handled it, then this thread sleeps until more comes or the
            // decoding thread wakes it.
            Application->ProcessMessages();
            try {
                CheckSynchronize(0);
            } catch (...) {
                Application->HandleException(Application);
            }
            if (!shared->Done.load() && !Application->GetTerminated()) lumora_backend::ProcessEvents(true);
        }
        // A last report after the last messages handled, so that a cancel among them is seen.
        if (IO->OnProgress) IO->OnProgress(IO, std::max<Integer>(shared->Percent.load(), 0));
        if (IO->GetAborting()) shared->Cancel = true;
    }
    // A copy made after the last turn is given still, for the view to keep drawing.
    if (!Application->GetTerminated()) giveCopy();
    // A cancel stays a cancel even when the decode was through before it saw it.
    const bool cancelled = IO->GetAborting();
    // A load that ran its course (to the end, or to a cancel) is taken over; a file that could
    // not be read leaves the target as it was.
    if (!io->GetParams()->FileName.empty()) IO->TakeLoadFrom(io.get());
    if (cancelled) IO->SetAborting(true);
    if (!shared->Loaded || IO->GetAborting()) LoadError();
}

TOpenImagoDialog* TImgFunctions::GetOpenDialog() {
    if (!FOpenDialog) FOpenDialog = new TOpenImagoDialog(this);
    return FOpenDialog;
}

bool TImgFunctions::OpenImageDialog(TImagoIO* IO, const std::string& Title, std::string& FileName,
                                    const std::string& Filter) {
    TOpenImagoDialog* dialog = GetOpenDialog();
    dialog->SetTitle(Title.empty() ? "Please select an Image" : Title);
    dialog->SetAutoSetFilter(Filter.empty());
    if (!Filter.empty()) dialog->SetFilter(Filter);
    if (!dialog->Execute()) return false;
    FileName = dialog->GetFileName();
    if (TryLoadIOFromFile(IO, FileName, true)) return true;
    MessageDlg("An error was encountered whilst loading the file, " + FileName +
                   ".  It may be corrupted or no longer available",
               mtWarning, {mbOK});
    FileName.clear();
    return false;
}

bool TImgFunctions::OpenImageToBitmap(TBitmap* Bitmap, const std::string& Title, std::string& FileName,
                                      const std::string& Filter) {
    bool ok = false;
    {
        TAttached<TImagoIO> attached(FIO, Bitmap);
        ok = OpenImageDialog(FIO, Title, FileName, Filter);
    }
    EndOperation(true);
    return ok;
}

bool TImgFunctions::LoadGraphic(TBitmap* Graphic, const std::string& FileName, bool Notify) {
    TQuiet quiet(this, Notify);
    bool ok = false;
    {
        TAttached<TImagoIO> attached(FIO, Graphic);
        ok = TryLoadIOFromFile(FIO, FileName, true);
    }
    EndOperation(Notify);
    return ok;
}

bool TImgFunctions::LoadGraphicAtSize(TBitmap* Graphic, const std::string& FileName, bool Notify, Integer W,
                                      Integer H) {
    if (W <= 1 || H <= 1) return LoadGraphic(Graphic, FileName, Notify);
    if (IsJPEGFile(FileName)) return LoadGraphicScaledJPEG(Graphic, FileName, Notify, W, H);
    // A PNG is reduced while it is read, to about twice the box.
    TIOParamsVals* params = FIO->GetParams();
    params->PNGReduceWidth = W;
    params->PNGReduceHeight = H;
    bool ok = false;
    try {
        ok = LoadGraphic(Graphic, FileName, Notify);
    } catch (...) {
        params->PNGReduceWidth = params->PNGReduceHeight = 0;
        throw;
    }
    params->PNGReduceWidth = params->PNGReduceHeight = 0;
    return ok;
}

bool TImgFunctions::LoadGraphicScaledJPEG(TBitmap* Graphic, const std::string& FileName, bool Notify, Integer W,
                                          Integer H) {
    TQuiet quiet(this, Notify);
    bool ok = false;
    {
        TAttached<TImagoIO> attached(FIO, Graphic);
        ok = LoadJPEGScaled(FIO, FileName, W, H);
    }
    EndOperation(Notify);
    return ok;
}

bool TImgFunctions::LoadJPEGScaled(TImagoIO* IO, const std::string& FileName, Integer W, Integer H) {
    TIOParamsVals* params = IO->GetParams();
    const Byte savedScale = params->JPEGScale;
    try {
        if (!RegularFileExists(FileName)) return false;
        if (W >= 1 && H >= 1) {
            params->JPEGScaleWidth = W;
            params->JPEGScaleHeight = H;
            params->JPEGScale = 0;
        } else {
            params->JPEGScale = 1;
        }
        EmptyTarget(IO);
        IO->LoadFromFileJPEG(FileName);
        params->JPEGScale = savedScale;
        return !IO->GetAborting() && !NoPicture(IO->GetAttachedBitmap());
    } catch (...) {
        params->JPEGScale = savedScale;
        return false;
    }
}

bool TImgFunctions::LoadThumbnail(TBitmap* Bitmap, const std::string& FileName, bool Notify, bool HighQuality,
                                  Integer W, Integer H) {
    TQuiet quiet(this, Notify);
    bool ok = false;
    try {
        {
            TAttached<TImagoIO> attached(FIO, Bitmap);
            ok = IsJPEGFile(FileName) && (W > 1 || H > 1) ? LoadJPEGScaled(FIO, FileName, W, H)
                                                          : TryLoadIOFromFile(FIO, FileName, true);
        }
        if (ok) {
            Integer w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
            FitImageSize(w, h, W, H);
            ok = ResampleBitmap(Bitmap, w, Notify, false, HighQuality, h);
        }
    } catch (...) {
        ok = false;
    }
    EndOperation(Notify);
    return ok;
}

// ---- Saving ------------------------------------------------------------------------------------

bool TImgFunctions::TrySaveIOToFile(TImagoIO* IO, const std::string& FileName, bool AsJPEG, Integer Quality) {
    try {
        if (Quality > 0) IO->GetParams()->JPEGQuality = Quality;
        if (AsJPEG)
            IO->SaveToFileJPEG(FileName);
        else if (IsFalseExtension(FileName))
            SaveByDetectedFormat(IO, FileName);
        else
            IO->SaveToFile(FileName);
        return !IO->GetAborting();
    } catch (...) {
        return false;
    }
}

bool TImgFunctions::EncodeIOForFile(TImagoIO* IO, const std::string& FileName, Integer Quality,
                                    TMemoryStream& Data) {
    try {
        if (Quality > 0) IO->GetParams()->JPEGQuality = Quality;
        IO->SetAborting(false);
        if (!IsFalseExtension(FileName))
            IO->SaveToStreamForName(&Data, FileName);
        else
            IO->SaveToStreamOfType(&Data, SaveTypeOfName(FileName));
        if (!IO->GetAborting() && Data.GetSize() > 0) return true;
    } catch (...) {
    }
    Data.Clear();
    return false;
}

void TImgFunctions::SaveIOToFile(TImagoIO* IO, const std::string& FileName, Integer Quality) {
    if (!TrySaveIOToFile(IO, FileName, false, Quality)) SaveError();
}

void TImgFunctions::SaveByDetectedFormat(TImagoIO* IO, const std::string& FileName) {
    IO->SaveToFileOfType(FileName, SaveTypeOfName(FileName));
    if (IO->GetAborting()) SaveError();
}

bool TImgFunctions::SaveGraphic(TBitmap* Graphic, const std::string& FileName, bool Notify, bool Reduce256,
                                bool AsJPEG, Integer Quality) {
    TQuiet quiet(this, Notify);
    bool ok = false;
    try {
        if (Reduce256) {
            TAttached<TImagoProc> attached(FProc, Graphic);
            FProc->ReduceColors(256);
        }
        TAttached<TImagoIO> attached(FIO, Graphic);
        ok = TrySaveIOToFile(FIO, FileName, AsJPEG, Quality);
    } catch (...) {
        ok = false;
    }
    EndOperation(Notify);
    return ok;
}

bool TImgFunctions::SaveGraphicAsJPEG(TBitmap* Graphic, const std::string& FileName, bool Notify, bool Reduce256,
                                      Integer Quality) {
    return SaveGraphic(Graphic, FileName, Notify, Reduce256, true, Quality);
}

bool TImgFunctions::SaveBitmapToFile(TBitmap* Bitmap, const std::string& FileName, bool Notify, bool Reduce256,
                                     Integer Quality) {
    return SaveGraphic(Bitmap, FileName, Notify, Reduce256, false, Quality);
}

bool TImgFunctions::ConvertImageFile(const std::string& Source, const std::string& Dest, bool Notify, Integer Quality) {
    if (Source == Dest) return true;
    bool ok = false;
    try {
        TBitmap bitmap;
        ok = LoadGraphic(&bitmap, Source, Notify) && SaveBitmapToFile(&bitmap, Dest, Notify, false, Quality);
    } catch (...) {
        ok = false;
    }
    if (!ok) MessageDlg("An error was encountered whilst converting the image, " + Source + "!", mtWarning, {mbOK});
    return ok;
}

void TImgFunctions::CreateThumbnailFile(const std::string& Source, const std::string& Dest, bool Notify,
                                        bool HighQuality, Integer Quality, Integer W, Integer H) {
    TBitmap bitmap;
    if (!LoadThumbnail(&bitmap, Source, Notify, HighQuality, W, H)) LoadError();
    TQuiet quiet(this, Notify);
    TAttached<TImagoIO> attached(FIO, &bitmap);
    SaveIOToFile(FIO, Dest, Quality);
}

bool TImgFunctions::ReduceColourDepth(TImagoProc* Proc, TImagoIO* IO, Integer Level) {
    try {
        TIOParamsVals* params = IO->GetParams();
        auto depth = [&](Integer Bits, Integer Samples) {
            params->BitsPerSample = Bits;
            params->SamplesPerPixel = Samples;
        };
        switch (Level) {
        case 0:
            // One bit of one sample: what the writers write as black and white, and what the
            // attributes show as "Monochrome" again.
            Proc->ConvertToBlackWhite();
            depth(1, 1);
            break;
        case 1:
            if (Proc->CountColors() > 16) Proc->ReduceColors(16);
            depth(4, 1);
            break;
        case 2:
            if (Proc->CountColors() > 256) Proc->ReduceColors(256);
            depth(8, 1);
            break;
        case 3:
            Proc->ReduceTo16BitColour();
            depth(8, 2);
            break;
        case 4:
            Proc->ConvertTo24Bit();
            depth(8, 3);
            break;
        default: return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

// ---- Processing --------------------------------------------------------------------------------

bool TImgFunctions::ResampleBitmap(TBitmap* Bitmap, Integer W, bool Notify, bool Reduce256, bool HighQuality,
                                   Integer H) {
    if (Bitmap->GetWidth() == W && Bitmap->GetHeight() == H) return true;
    TQuiet quiet(this, Notify);
    TAttached<TImagoProc> attached(FProc, Bitmap);
    return ResampleProc(FProc, W, Reduce256, HighQuality, H);
}

bool TImgFunctions::ResampleProc(TImagoProc* Proc, Integer W, bool Reduce256, bool HighQuality, Integer H) {
    try {
        const TResampleFilter filter = HighQuality && (W >= 10 || H >= 10) ? rfLanczos3 : rfNone;
        try {
            Proc->Resample(W, H, filter);
        } catch (...) {
            if (filter == rfNone) throw;
            Proc->Resample(W, H, rfNone);
        }
        if (Reduce256) Proc->ReduceColors(256);
        return true;
    } catch (...) {
        return false;
    }
}

void TImgFunctions::RotateProc(TImagoProc* Proc, Integer Angle, bool Antialias) {
    Proc->Rotate(std::abs(360 - Angle), Antialias);
}

bool TImgFunctions::CopyBitmapToClipboard(TBitmap* Bitmap) {
    try {
        TAttached<TImagoProc> attached(FProc, Bitmap);
        FProc->CopyToClipboard();
        return true;
    } catch (...) {
        MessageDlg("An error was encountered copying the image to the clipboard!", mtWarning, {mbOK});
        return false;
    }
}

void TImgFunctions::FitImageSize(Integer& W, Integer& H, Integer BoxW, Integer BoxH) {
    const TRect r = FitRectInBox(W, H, BoxW, BoxH, 0, 0, true, true, false, false);
    W = r.Width();
    H = r.Height();
}

// ---- Measuring and naming ----------------------------------------------------------------------

bool TImgFunctions::GetImageFileProperties(const std::string& FileName, TImageProperties& Props) {
    ClearImageProperties(Props);
    try {
        if (!RegularFileExists(FileName)) return false;
        TImagoIO io(nullptr);
        if (IsFalseExtension(FileName)) {
            // Read as what the content shows, as loading does.
            TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
            io.ParamsFromStream(&stream);
        } else {
            io.ParamsFromFile(FileName);
        }
        const TIOParamsVals* params = io.GetParams();
        // A header that says nothing about the size is no picture (a file cut short).
        if (params->FileType == ioUnknown || params->Width < 1 || params->Height < 1) return false;
        GetIOImageProperties(&io, Props);
        // A GIF's picture is its first frame on its logical screen, the size it is shown at.
        if (params->FileType == ioGIF) {
            const TGIFCanvasSize canvas = GIFCanvasSize(*params);
            if (!canvas.Empty()) {
                Props.Width = canvas.Width;
                Props.Height = canvas.Height;
            }
        }
        return true;
    } catch (...) {
        ClearImageProperties(Props);
        return false;
    }
}

void TImgFunctions::GetIOImageProperties(TImagoIO* IO, TImageProperties& Props) {
    const TIOParamsVals* params = IO->GetParams();
    Props.FileType = params->FileType;
    Props.FileTypeText = FileTypeToStr(params->FileType);
    Props.Width = params->Width;
    Props.Height = params->Height;
    Props.BitDepth = params->BitsPerSample * params->SamplesPerPixel;
    if (Props.BitDepth == 15) Props.BitDepth = 16;
    Props.ColoursText = BitDepthToStr(Props.BitDepth);
}

std::string TImgFunctions::FileTypeToStr(Integer Code) {
    switch (Code) {
    case ioTIFF: return "TIFF Image";
    case ioGIF: return "Compuserve GIF";
    case ioJPEG: return "JPEG Image";
    case ioPCX: return "PCX Image";
    case ioBMP: return "Windows Bitmap";
    case ioICO: return "Icon Resource";
    case ioCUR: return "Windows Cursor";
    case ioPNG: return "PNG Image";
    case ioWMF: return "Windows Metafile";
    case ioEMF: return "Enhanced Windows Metafile";
    default: return "Unknown";
    }
}

std::string TImgFunctions::BitDepthToStr(Integer Bits) {
    switch (Bits) {
    case 1: return "2";
    case 2: return "4";
    case 3: return "8";
    case 4: return "16";
    case 5: return "32";
    case 6: return "64";
    case 7: return "128";
    case 8: return "256";
    case 16: return "65,536";
    case 24: return "16 Million";
    case 32: return "4 Billion";
    default: return "Unknown";
    }
}

std::string TImgFunctions::GetFormatExtension(const std::string& FileName) {
    try {
        if (!RegularFileExists(FileName)) return "";
        switch (DetectFileType(FileName, false)) {
        case ioTIFF: return ".tiff";
        case ioGIF: return ".gif";
        case ioJPEG: return ".jpg";
        case ioPCX: return ".pcx";
        case ioBMP: return ".bmp";
        case ioICO: return ".ico";
        case ioCUR: return ".cur";
        case ioPNG: return ".png";
        case ioWMF: return ".wmf";
        case ioEMF: return ".emf";
        case ioTGA: return ".tga";
        default: return "";
        }
    } catch (...) {
        return "";
    }
}

bool TImgFunctions::IsFalseExtension(const std::string& FileName) {
    return ExtensionInList(ExtractFileExt(FileName), FalseExtensions);
}

Integer TImgFunctions::SaveTypeOfName(const std::string& FileName) {
    if (!IsFalseExtension(FileName)) return SaveFileTypeOfName(FileName);
    return RegularFileExists(FileName) ? DetectFileType(FileName, false) : ioUnknown;
}

bool TImgFunctions::IsJPEGFile(const std::string& FileName) {
    return SaveFileTypeOfName(FileName) == ioJPEG;
}

// ---- Printing ----------------------------------------------------------------------------------

bool TImgFunctions::PrintBitmap(TBitmap* Bitmap, Integer MarginX, bool CenterH, bool CenterV, Integer MarginY) {
    TPrinter* printer = Printer();
    try {
        printer->BeginDoc();
        const Integer boxW = printer->GetPageWidth() - 2 * MarginX;
        const Integer boxH = printer->GetPageHeight() - 2 * MarginY;
        const TRect r = FitRectInBox(Bitmap->GetWidth(), Bitmap->GetHeight(), boxW, boxH, MarginX, MarginY, true, true,
                                     CenterV, CenterH);
        DrawBitmapStretched(printer->GetCanvas(), r, Bitmap);
        printer->EndDoc();
        return true;
    } catch (...) {
        if (printer->GetPrinting()) printer->Abort();
        return false;
    }
}

bool TImgFunctions::PrintImageFile(const std::string& FileName, Integer MarginX, bool Notify, bool CenterH,
                                   bool CenterV, Integer MarginY) {
    TBitmap bitmap;
    return LoadGraphic(&bitmap, FileName, Notify) && PrintBitmap(&bitmap, MarginX, CenterH, CenterV, MarginY);
}

void TImgFunctions::DrawBitmapStretched(TCanvas* Canvas, const TRect& Rect, TBitmap* Bitmap) {
    Canvas->StretchDraw(Rect, Bitmap);
}
