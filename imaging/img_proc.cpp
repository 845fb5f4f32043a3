/*
 * Applies image operations through TImagoProc, a component that finds its bitmap through a
 * TImgView, which it follows with a change listener, through a TImage's picture, or through a bare
 * bitmap, together with the rectangle kernels for grey, negative and colour counts. Each edit
 * calls SyncImage, checks the pixel format, saves an undo copy when FAutoUndo is set, changes the
 * bitmap, and ends with UpdateTarget to refresh the view or mark the bitmap modified. The
 * selection comes from a TImagoView when one is selected, and is otherwise the whole bitmap. A
 * non-rectangular selection is handled by working on a copied region and drawing it back through
 * the polygon. The preview dialog is reached only through the runner installed with
 * SetImgPreviewsRunner.
 */
#include "imaging/img_proc.h"

#include <algorithm>
#include <memory>

#include "framework/math_utils.h"
#include "framework/std_controls.h"
#include "imaging/bitmap_routines.h"
#include "imaging/img_lists.h"
#include "imaging/img_proc_internal.h"
#include "imaging/img_view.h"
#include "imaging/quantizer.h"

// ---- Kernels ---------------------------------------------------------------------------------

using img_kernel::ClipRect;
using img_kernel::ForRows24;

void GrayscaleRect(TBitmap* Bitmap, Integer x1, Integer y1, Integer x2, Integer y2,
                   const TImgProgressTarget& Progress) {
    ForRows24(Bitmap, x1, y1, x2, y2, Progress, [](TImgRGB* p, Integer n) {
        for (Integer i = 0; i < n; ++i) {
            const Byte g = Byte(ImgRGBGreyValue(p[i]));
            p[i] = TImgRGB{g, g, g};
        }
    });
}

void NegativeRect(TBitmap* Bitmap, Integer x1, Integer y1, Integer x2, Integer y2, const TImgProgressTarget& Progress) {
    // 1-bit rows hold eight pixels per byte, most significant bit first, and XOR flips one pixel.
    // For x = 10 that is byte 1 with mask 0x20. This path reports no progress.
    if (Bitmap && Bitmap->GetPixelFormat() == pf1bit) {
        if (!ClipRect(Bitmap, x1, y1, x2, y2)) return;
        for (Integer y = y1; y <= y2; ++y) {
            Byte* row = static_cast<Byte*>(Bitmap->ScanLine(y));
            for (Integer x = x1; x <= x2; ++x) row[x >> 3] ^= Byte(0x80u >> (x & 7));
        }
        return;
    }
    ForRows24(Bitmap, x1, y1, x2, y2, Progress, [](TImgRGB* p, Integer n) {
        Byte* b = reinterpret_cast<Byte*>(p);
        // A 24-bit pixel is three bytes, so n pixels invert as n * 3 channel bytes.
        for (Integer i = 0; i < n * 3; ++i) b[i] = Byte(255 - b[i]);
    });
}

Integer CountRectColors(TBitmap* Bitmap, Integer x1, Integer y1, Integer x2, Integer y2) {
    // The answer is 0 when there is no bitmap or the bitmap is not 24-bit. Otherwise each pixel of
    // the rectangle is inserted as a packed colour, and the set's count is returned.
    if (!Bitmap || Bitmap->GetPixelFormat() != pf24bit) return 0;
    THash1 colours(13);
    ForRows24(Bitmap, x1, y1, x2, y2, {}, [&](TImgRGB* p, Integer n) {
        for (Integer i = 0; i < n; ++i) colours.Insert(ImgPackRGB(p[i]));
    });
    return colours.GetCount();
}

// ---- The preview dialog's seam ---------------------------------------------------------------

namespace {
TImgPreviewsRunner& PreviewsRunner() {
    // The runner is a function-local static, so it exists before any SetImgPreviewsRunner call.
    // While it is empty, ShowPreviews answers false.
    static TImgPreviewsRunner runner;
    return runner;
}
}  // namespace

void SetImgPreviewsRunner(TImgPreviewsRunner Runner) { PreviewsRunner() = std::move(Runner); }

// ---- TImagoProc: life and attachment ---------------------------------------------------------

TImagoProc::TImagoProc(TComponent* AOwner) : TComponent(AOwner) {
    // The component owns the preview font and the undo bitmap and frees both in its destructor.
    FPreviewFont = new TFont();
    FUndo = new TBitmap();
}

TImagoProc::~TImagoProc() {
    // The listener is removed before anything is freed, so the view can no longer call back into
    // this object.
    StopListening();
    delete FUndo;
    delete FPreviewFont;
}

void TImagoProc::StopListening() {
    // Only a TImgView attachment registers a listener.
    if (FAttachedImago) FAttachedImago->RemoveBitmapChangeListener(this);
}

// The previous listener is dropped first. The view's bitmap is taken, FreeNotification lets
// Notification learn when the view is removed, and the listener keeps FBitmap current when the
// view replaces its bitmap. Passing nil clears FBitmap only when a view was attached, so a bitmap
// set with SetAttachedBitmap survives.
void TImagoProc::SetAttachedImago(TImgView* Value) {
    StopListening();
    const bool hadView = FAttachedImago != nullptr;
    FAttachedImago = Value;
    if (Value) {
        FBitmap = Value->GetBitmap();
        Value->FreeNotification(this);
        FAttachedTImage = nullptr;
        Value->AddBitmapChangeListener(this, [this](TObject* Sender) { ViewBitmapChanged(Sender); });
    } else if (hadView) {
        // The bitmap was the view's.
        FBitmap = nullptr;
    }
}

// Attaching a TImage replaces a view attachment. A TImage gets no listener; SyncImage refreshes
// the bitmap before each operation instead.
void TImagoProc::SetAttachedTImage(TImage* Value) {
    StopListening();
    const bool hadImage = FAttachedTImage != nullptr;
    FAttachedTImage = Value;
    if (Value) {
        FBitmap = Value->GetPicture()->GetBitmap();
        Value->FreeNotification(this);
        FAttachedImago = nullptr;
    } else if (hadImage || FAttachedImago) {
        // The bitmap was the picture's, or a view's that is no longer followed.
        FBitmap = nullptr;
    }
}

void TImagoProc::SyncImage() {
    // The dynamic_cast gives nil when the picture holds a graphic other than a TBitmap, and the
    // operations then do nothing.
    if (FAttachedTImage) FBitmap = dynamic_cast<TBitmap*>(FAttachedTImage->GetPicture()->GetGraphic());
}

void TImagoProc::SetAttachedBitmap(TBitmap* Bitmap) {
    StopListening();
    // A non-nil bitmap drops both attachments, so neither SyncImage nor a listener can replace it
    // later.
    FBitmap = Bitmap;
    if (Bitmap) {
        FAttachedImago = nullptr;
        FAttachedTImage = nullptr;
    }
}

void TImagoProc::ViewBitmapChanged(TObject* Sender) {
    if (FAttachedImago) FBitmap = FAttachedImago->GetBitmap();
}

void TImagoProc::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // On removal of an attached component, both the component and its bitmap are forgotten, so
    // later calls do not touch freed objects.
    if (Operation != opRemove || !AComponent) return;
    if (AComponent == FAttachedImago) {
        StopListening();
        FAttachedImago = nullptr;
        FBitmap = nullptr;
    } else if (AComponent == FAttachedTImage) {
        FAttachedTImage = nullptr;
        FBitmap = nullptr;
    }
}

// With a view attached, the view's background is used, and setting the background goes to the
// view; otherwise the local FBackground is read and written.
TColor TImagoProc::GetBackground() const { return FAttachedImago ? FAttachedImago->GetBackground() : FBackground; }

void TImagoProc::SetBackground(TColor Value) {
    if (FAttachedImago)
        FAttachedImago->SetBackground(Value);
    else
        FBackground = Value;
}

// The given font is copied into the owned font, and the caller keeps its own.
void TImagoProc::SetPreviewFont(TFont* Value) { FPreviewFont->Assign(Value); }

bool TImagoProc::GetSelection(Integer& x1, Integer& y1, Integer& x2, Integer& y2, const TPoint*& Points,
                              Integer& Count) {
    SyncImage();
    Count = 0;
    Points = nullptr;
    // Only a TImagoView with an active selection supplies one; the points belong to the view.
    // Otherwise the whole bitmap is used, and without a bitmap x2 and y2 are -1, so loops from x1
    // to x2 run no times.
    if (auto* view = dynamic_cast<TImagoView*>(FAttachedImago); view && view->GetSelected()) {
        x1 = view->GetSelX1();
        y1 = view->GetSelY1();
        x2 = view->GetSelX2();
        y2 = view->GetSelY2();
        Points = view->GetSelectionPoints();
        Count = view->GetSelectionPointCount();
        return true;
    }
    x1 = y1 = 0;
    x2 = FBitmap ? FBitmap->GetWidth() - 1 : -1;
    y2 = FBitmap ? FBitmap->GetHeight() - 1 : -1;
    return false;
}

void TImagoProc::UpdateTarget() {
    SyncImage();
    if (FAttachedImago) {
        FAttachedImago->Update();
        FAttachedImago->ImageChange();
    } else if (FBitmap) {
        FBitmap->SetModified(true);
    }
}

// ---- Undo ------------------------------------------------------------------------------------

void TImagoProc::SaveUndo() {
    SyncImage();
    if (!FBitmap) return;
    // FUndo is first shrunk to 1 x 1, which CanUndo treats as holding nothing, and it is filled
    // only from a non-empty bitmap.
    ClearUndo();
    if (FBitmap->GetWidth() >= 1 && FBitmap->GetHeight() >= 1) CopyBitmap(FBitmap, FUndo);
}

void TImagoProc::Undo() {
    SyncImage();
    if (!FBitmap || !CanUndo()) return;
    // FUndo is kept after the copy, so undoing again restores the same state.
    CopyBitmap(FUndo, FBitmap);
    UpdateTarget();
}

void TImagoProc::ClearUndo() { FUndo->SetSize(1, 1); }

bool TImagoProc::CanUndo() const { return FUndo->GetWidth() >= 2 && FUndo->GetHeight() >= 2; }

// ---- Preview dialog --------------------------------------------------------------------------

bool TImagoProc::ShowPreviews(Word Pages) {
    SyncImage();
    // The dialog needs a 24-bit bitmap of at least 2 x 2 pixels.
    if (!FBitmap || FBitmap->GetPixelFormat() != pf24bit || FBitmap->GetWidth() < 2 || FBitmap->GetHeight() < 2)
        return false;
    Integer x1, y1, x2, y2, count;
    const TPoint* points;
    GetSelection(x1, y1, x2, y2, points, count);
    // The runner is copied, so a replacement made while the dialog runs does not affect this call.
    const TImgPreviewsRunner runner = PreviewsRunner();
    if (!runner) return false;
    std::unique_ptr<TBitmap> image(new TBitmap());
    // The dialog works on a copy of the selection's bounding rectangle. FBitmap is left unchanged
    // unless the runner answers true.
    CopyRegion(FBitmap, image.get(), x1, y1, x2, y2);
    if (!runner(this, image.get(), Pages)) return false;
    // The dialog may have changed the selection: read it again.
    GetSelection(x1, y1, x2, y2, points, count);
    // The undo copy is taken only after the dialog is accepted, and before the result is written
    // back.
    if (FAutoUndo) SaveUndo();
    const bool whole = x1 <= 0 && y1 <= 0 && x2 >= FBitmap->GetWidth() - 1 && y2 >= FBitmap->GetHeight() - 1;
    // For a whole-image or point-less selection, the bitmap takes the result's size, so a page
    // that changes the dimensions resizes the image.
    if (count < 1 || whole) {
        FBitmap->SetSize(image->GetWidth(), image->GetHeight());
        FBitmap->GetCanvas()->Draw(x1, y1, image.get());
    } else {
        DrawThroughPolygon(FBitmap, image.get(), x1, y1, points, count);
    }
    UpdateTarget();
    return true;
}

// ---- Simple conversions ----------------------------------------------------------------------

void TImagoProc::ApplyToSelection(const std::function<void(TBitmap*, Integer, Integer, Integer, Integer)>& Kernel) {
    // The undo copy is taken before the kernel runs, so it holds the state before this change.
    // Callers have already checked FBitmap.
    if (FAutoUndo) SaveUndo();
    Integer x1, y1, x2, y2, count;
    const TPoint* points;
    GetSelection(x1, y1, x2, y2, points, count);
    // A rectangle is changed in place. A polygon is first copied by its bounding box, the kernel
    // runs on the whole copy in the copy's own coordinates, and the copy is drawn back through the
    // polygon so that pixels outside it stay unchanged.
    if (count < 1 || ImgIsRectangle(points, count)) {
        Kernel(FBitmap, x1, y1, x2, y2);
    } else {
        std::unique_ptr<TBitmap> part(new TBitmap());
        CopyRegion(FBitmap, part.get(), x1, y1, x2, y2);
        Kernel(part.get(), 0, 0, part->GetWidth() - 1, part->GetHeight() - 1);
        DrawThroughPolygon(FBitmap, part.get(), x1, y1, points, count);
    }
    UpdateTarget();
}

void TImagoProc::ConvertToGrayscale() {
    SyncImage();
    if (!FBitmap || FBitmap->GetPixelFormat() != pf24bit) return;
    ApplyToSelection([this](TBitmap* b, Integer x1, Integer y1, Integer x2, Integer y2) {
        GrayscaleRect(b, x1, y1, x2, y2, Progress());
    });
}

void TImagoProc::Negative() {
    SyncImage();
    if (!FBitmap) return;
    const TPixelFormat f = FBitmap->GetPixelFormat();
    // The negative works on 1-bit and 24-bit bitmaps; other formats are left untouched.
    if (f != pf24bit && f != pf1bit) return;
    ApplyToSelection([this](TBitmap* b, Integer x1, Integer y1, Integer x2, Integer y2) {
        NegativeRect(b, x1, y1, x2, y2, Progress());
    });
}

void TImagoProc::ConvertToBlackWhite() {
    SyncImage();
    if (!FBitmap || FBitmap->GetPixelFormat() != pf24bit) return;
    if (FAutoUndo) SaveUndo();
    // The dither covers the whole bitmap and ignores any selection.
    DitherTo1BitOrdered(FBitmap, Progress());
    UpdateTarget();
}

void TImagoProc::ConvertTo24Bit() {
    SyncImage();
    if (!FBitmap || FBitmap->GetPixelFormat() != pf1bit) return;
    if (FAutoUndo) SaveUndo();
    Expand1BitTo24Bit(FBitmap, FBitmap, Progress());
    UpdateTarget();
}

Integer TImagoProc::CountColors() {
    SyncImage();
    if (!FBitmap) return 0;
    const TPixelFormat f = FBitmap->GetPixelFormat();
    // A 1-bit bitmap answers 2 without scanning, and other non-24-bit formats answer 0. A 24-bit
    // count covers the selection's bounding rectangle.
    if (f == pf1bit) return 2;
    if (f != pf24bit) return 0;
    Integer x1, y1, x2, y2, count;
    const TPoint* points;
    GetSelection(x1, y1, x2, y2, points, count);
    return CountRectColors(FBitmap, x1, y1, x2, y2);
}

void TImagoProc::ReduceTo(Integer N, TImgRGB* Palette) {
    SyncImage();
    if (!FBitmap || FBitmap->GetPixelFormat() != pf24bit) return;
    if (FAutoUndo) SaveUndo();
    // Above 2 colours the bitmap is quantized. Otherwise it becomes 1-bit by ordered dithering,
    // and when a palette is given, its first two entries are set to black and white, so it must
    // hold at least two.
    if (N > 2) {
        QuantizeBitmap(FBitmap, N, Palette, Progress());
    } else {
        DitherTo1BitOrdered(FBitmap, Progress());
        if (Palette) {
            Palette[0] = ImgRGB(0, 0, 0);
            Palette[1] = ImgRGB(255, 255, 255);
        }
    }
    UpdateTarget();
}

void TImagoProc::ReduceColors(Integer N) { ReduceTo(N, nullptr); }

void TImagoProc::ReduceColorsGetPalette(Integer N, TImgRGB* Palette) { ReduceTo(N, Palette); }

void TImagoProc::ReduceTo16BitColour() {
    SyncImage();
    if (!FBitmap || FBitmap->GetPixelFormat() != pf24bit) return;
    if (FAutoUndo) SaveUndo();
    // The reduction covers the whole bitmap and ignores any selection.
    ReduceBitmapTo16BitColour(FBitmap, Progress());
    UpdateTarget();
}
