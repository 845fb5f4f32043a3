/*
 * Keeps the list of images behind a scrolling grid of thumbnail cells, or a single cell, and plays
 * them in turn as an animation. Each entry holds its picture either as a packed block or as a
 * decoded bitmap, never both: GetImageBitmap unpacks it and counts holds, and ReleaseImageBitmap
 * packs it again when the last hold is released. The selected image keeps one hold, so GetBitmap
 * can hand out its bitmap. An entry with no content is filled at paint time, from OnImageIDRequest
 * or from its file name through the view's own reader. Insertions and deletions are recorded for
 * TakeLastChange and announced through NotifyBitmapChange, and Update lays the cells out again,
 * bounds the view origin and sets the scroll bars.
 */
#include "imaging/controls/imago_mview.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "framework/forms.h"
#include "framework/math_utils.h"
#include "framework/timer.h"
#include "imaging/dib.h"
#include "imaging/formats/imago_io.h"
#include "imaging/img_utils.h"
#include "imaging/resample.h"

namespace {

// The id of the playback timer; WMTimer hands any other id to the base class.
constexpr UINT_PTR kPlayTimer = 1;
// The shortest time a frame is shown: a frame with a delay of 0 is still held for 10 ms.
constexpr Integer kMinFrameDelay = 10;

// The header of a packed image; false for a block that holds none.
bool PackedHeader(HGLOBAL DIB, BITMAPINFOHEADER& Header) {
    // The header is copied out, so the block is unlocked again before the caller reads it.
    if (!DIB || GlobalSize(DIB) < sizeof(BITMAPINFOHEADER)) return false;
    const void* p = GlobalLock(DIB);
    if (!p) return false;
    std::memcpy(&Header, p, sizeof Header);
    GlobalUnlock(DIB);
    return true;
}

// Where the rows of a packed image start: after the header and, for 1 bit, its two colours.
size_t PackedBitsOffset(const BITMAPINFOHEADER& Header) {
    size_t colours = 0;
    // For 8 bits or fewer, a palette sits between header and rows: biClrUsed entries, or 2^bits
    // when that is 0. For example, 1 bit with biClrUsed 0 and a 40-byte header puts the rows at 40
    // + 2*4 = 48.
    if (Header.biBitCount <= 8) colours = Header.biClrUsed ? Header.biClrUsed : (size_t(1) << Header.biBitCount);
    return Header.biSize + colours * sizeof(RGBQUAD);
}

}  // namespace

// The reader loads images on demand, and the DrawDib handle is used by DrawCellImage for every
// cell.
TImagoMView::TImagoMView(TComponent* AOwner) : TImgView(AOwner) {
    FIO = new TImagoIO(this);
    FDrawDib = DrawDibOpen();
    SetBounds(GetLeft(), GetTop(), 180, 90);
}

TImagoMView::~TImagoMView() {
    // The timer is stopped first, so that no playback step runs while the entries are freed.
    StopPlayTimer();
    FPlaying = false;
    ReleaseSelection();
    for (TEntry& image : FImages) FreeCache(image);
    FImages.clear();
    DrawDibClose(FDrawDib);
}

// Takes nothing from the source.
void TImagoMView::Assign(TPersistent*) {}

// ---- The list --------------------------------------------------------------------------------

void TImagoMView::InsertImage(Integer Index) {
    // Playback is stopped first, because SelectImage below is ignored while playing.
    SetPlaying(false);
    // An index outside the list appends; for example, -1 or ImageCount() both insert at the end.
    if (Index < 0 || Index >= ImageCount()) Index = ImageCount();
    TEntry image;
    image.Background = GetBackground();
    FImages.insert(FImages.begin() + Index, std::move(image));
    // Cells before the new one keep their places; Layout redoes them only from Index on.
    FLaidOut = std::min(FLaidOut, size_t(Index));
    // Keeps FSelected naming the same image, so that SelectImage releases the hold on the right
    // entry before moving the selection to the new one.
    if (FSelected >= Index) ++FSelected;
    SelectImage(Index);
    // Read once through TakeLastChange by whoever the notification reaches.
    FLastChange = imgChangeInserted;
    FLastChangeIndex = Index;
    NotifyBitmapChange();
    Update();
}

Integer TImagoMView::AppendImage() {
    InsertImage(ImageCount());
    // The new image is always the last one.
    return ImageCount() - 1;
}

void TImagoMView::DeleteImage(Integer Index) {
    SetPlaying(false);
    if (!Valid(Index)) return;
    // Saved because ReleaseSelection sets FSelected to -1.
    Integer selected = FSelected;
    ReleaseSelection();
    FreeCache(FImages[Index]);
    FImages.erase(FImages.begin() + Index);
    FLaidOut = 0;  // the content may shrink
    // Keeps the selection on the same image, or moves it onto the last one. For example, with 5
    // images and 4 selected, deleting 2 selects 3, and deleting 4 also selects 3. An empty list
    // leaves -1, which SelectImage ignores.
    if (selected > Index) --selected;
    if (selected >= ImageCount()) selected = ImageCount() - 1;
    SelectImage(selected);
    FLastChange = imgChangeDeleted;
    FLastChangeIndex = Index;
    NotifyBitmapChange();
    Update();
}

void TImagoMView::Clear() {
    SetPlaying(false);
    ReleaseSelection();
    Update();
    // Nothing is recorded or announced when the list was already empty.
    if (!FImages.empty()) {
        for (TEntry& image : FImages) FreeCache(image);
        FImages.clear();
        FLaidOut = 0;
        FLastChange = imgChangeDeleted;
        FLastChangeIndex = 0;
        NotifyBitmapChange();
    }
    Update();
}

Integer TImagoMView::TakeLastChange() {
    // Resets to none, so each change is reported only once.
    const Integer change = FLastChange;
    FLastChange = imgChangeNone;
    return change;
}

// ---- Image content ---------------------------------------------------------------------------

void TImagoMView::FreeCache(TEntry& Image) {
    // Resets the hold count with the content. An entry left empty this way is loaded again on
    // demand if it has an ID or a file name.
    if (Image.DIB) GlobalFree(Image.DIB);
    Image.DIB = nullptr;
    Image.Bitmap.reset();
    Image.Lock = 0;
}

void TImagoMView::FitSize(Integer w, Integer h, Integer maxW, Integer maxH, Integer& fitW, Integer& fitH) {
    fitW = fitH = 0;
    if (w <= 0 || h <= 0) return;
    // The smaller ratio keeps the sides in proportion, and the image may grow as well as shrink.
    // For example, 300x100 into 120x80 gives min(0.8, 0.4) = 0.4, so 120x40; 50x50 into 120x80
    // gives 1.6, so 80x80.
    const double s = std::min(double(maxH) / h, double(maxW) / w);
    fitW = std::max<Integer>(Integer(Trunc(w * s)), 0);
    fitH = std::max<Integer>(Integer(Trunc(h * s)), 0);
}

// Replaces the entry's content with a packed copy. The caller keeps the bitmap, and a null bitmap
// leaves the entry empty.
void TImagoMView::StoreBitmap(Integer Index, TBitmap* Bitmap) {
    TEntry& image = FImages[Index];
    FreeCache(image);
    if (!Bitmap) return;
    // Packed images are 24-bit or 1-bit: other formats are drawn into a 24-bit copy first.
    std::unique_ptr<TBitmap> wide;
    const TPixelFormat format = Bitmap->GetPixelFormat();
    // An empty bitmap is packed as it is.
    if (format != pf24bit && format != pf1bit && Bitmap->GetWidth() > 0 && Bitmap->GetHeight() > 0) {
        wide.reset(new TBitmap());
        wide->SetPixelFormat(pf24bit);
        wide->SetSize(Bitmap->GetWidth(), Bitmap->GetHeight());
        wide->GetCanvas()->Draw(0, 0, Bitmap);
        Bitmap = wide.get();
    }
    // In thumbnail mode only a copy fitted to the cell's inner height (between the gaps) is kept,
    // so the memory per image stays bounded by the cell size.
    if (FStoreType == ietThumb) {
        Integer w, h;
        FitSize(Bitmap->GetWidth(), Bitmap->GetHeight(), FThumbWidth, FThumbHeight - FBottomGap - FUpperGap, w, h);
        // An image that fits in less than one pixel leaves the entry empty.
        if (w < 1 || h < 1) return;
        std::unique_ptr<TBitmap> thumb(new TBitmap());
        thumb->SetPixelFormat(Bitmap->GetPixelFormat() == pf1bit ? pf1bit : pf24bit);
        thumb->SetSize(w, h);
        StretchPlain(Bitmap, thumb.get());
        image.DIB = BitmapToDIB(thumb.get());
    } else {
        image.DIB = BitmapToDIB(Bitmap);
    }
}

void TImagoMView::SetImage(Integer Index, TBitmap* Bitmap) {
    if (!Valid(Index)) return;
    StoreBitmap(Index, Bitmap);
    Update();
    // StoreBitmap cleared the selection's hold; taking it again unpacks the new content, so
    // GetBitmap still returns the selected image.
    if (Index == FSelected) GetImageBitmap(Index);
    Update();
}

void TImagoMView::TakeImage(Integer Index, std::unique_ptr<TBitmap> Bitmap) {
    if (!Valid(Index)) return;
    const TPixelFormat format = Bitmap ? Bitmap->GetPixelFormat() : pf24bit;
    // The bitmap is adopted without packing only for the selected image, in normal store mode,
    // when it is a non-empty 24-bit or 1-bit bitmap. Every other case is copied and the bitmap
    // freed on return.
    if (Index != FSelected || FStoreType != ietNormal || !Bitmap || (format != pf24bit && format != pf1bit) ||
        Bitmap->GetWidth() <= 0 || Bitmap->GetHeight() <= 0) {
        SetImage(Index, Bitmap.get());
        return;
    }
    TEntry& image = FImages[Index];
    FreeCache(image);
    image.Bitmap = std::move(Bitmap);
    // This is the selection's hold, the same one that GetImageBitmap would have taken.
    image.Lock = 1;
    Update();
}

// Every call adds a hold, which ReleaseImageBitmap must match. Only the first hold unpacks the
// block, loading the entry first if it is empty.
TBitmap* TImagoMView::GetImageBitmap(Integer Index) {
    if (!Valid(Index)) return nullptr;
    if (FImages[Index].Lock++ > 0) return FImages[Index].Bitmap.get();
    if (!FImages[Index].DIB) LoadImageOnDemand(Index);
    TEntry& image = FImages[Index];
    if (!image.DIB) {
        // A failed unpack counts no hold, so a later call tries again.
        image.Lock = 0;
        return nullptr;
    }
    std::unique_ptr<TBitmap> bitmap(new TBitmap());
    if (DIBToBitmap(image.DIB, bitmap.get()) == 0) {
        image.Lock = 0;
        return nullptr;
    }
    // The block is dropped once decoded, so the entry holds the bitmap form alone.
    GlobalFree(image.DIB);
    image.DIB = nullptr;
    image.Bitmap = std::move(bitmap);
    return image.Bitmap.get();
}

void TImagoMView::ReleaseImageBitmap(Integer Index) {
    if (!Valid(Index)) return;
    TEntry& image = FImages[Index];
    // The count never drops below zero, so an extra release does no harm.
    if (image.Lock > 0) --image.Lock;
    if (image.Lock == 0 && image.Bitmap) {
        // The last release packs the bitmap back and frees it.
        image.DIB = BitmapToDIB(image.Bitmap.get());
        image.Bitmap.reset();
    }
}

bool TImagoMView::IsImageDecoded(Integer Index) const {
    return Valid(Index) && FImages[Index].Bitmap != nullptr;
}

Integer TImagoMView::GetImageWidth(Integer Index) {
    if (!Valid(Index)) return 0;
    const TEntry& image = FImages[Index];
    BITMAPINFOHEADER h;
    // Heights are negative for top-down rows, hence the absolute value. An entry not yet loaded
    // reports 0.
    if (PackedHeader(image.DIB, h)) return std::abs(h.biWidth);
    return image.Bitmap ? image.Bitmap->GetWidth() : 0;
}

Integer TImagoMView::GetImageHeight(Integer Index) {
    if (!Valid(Index)) return 0;
    const TEntry& image = FImages[Index];
    BITMAPINFOHEADER h;
    if (PackedHeader(image.DIB, h)) return std::abs(h.biHeight);
    return image.Bitmap ? image.Bitmap->GetHeight() : 0;
}

HGLOBAL TImagoMView::GetImageDIB(Integer Index) const {
    // Null while the image is decoded, or before it is loaded.
    return Valid(Index) ? FImages[Index].DIB : nullptr;
}

TColor TImagoMView::GetImageBackground(Integer Index) const {
    return Valid(Index) ? FImages[Index].Background : 0;
}

void TImagoMView::SetImageBackground(Integer Index, TColor Color) {
    if (!Valid(Index)) return;
    FImages[Index].Background = Color;
    Update();
}

Integer TImagoMView::GetImageDelay(Integer Index) const {
    return Valid(Index) ? FImages[Index].Delay : 0;
}

void TImagoMView::SetImageDelay(Integer Index, Integer Milliseconds) {
    // Read by PlayNextFrame as the time this frame stays shown.
    if (Valid(Index)) FImages[Index].Delay = Milliseconds;
}

std::string TImagoMView::GetImageFileName(Integer Index) const {
    return Valid(Index) ? FImages[Index].FileName : std::string();
}

void TImagoMView::SetImageFileName(Integer Index, const std::string& FileName) {
    if (Valid(Index)) FImages[Index].FileName = FileName;
}

Integer TImagoMView::GetImageID(Integer Index) const {
    return Valid(Index) ? FImages[Index].ID : -1;
}

void TImagoMView::SetImageID(Integer Index, Integer ID) {
    if (Valid(Index)) FImages[Index].ID = ID;
}

// Returns false only when the reader set its aborting flag. An index outside the list, an entry
// with nothing to load, and one filled from the ID handler all count as success.
bool TImagoMView::LoadImageOnDemand(Integer Index) {
    if (!Valid(Index)) return true;
    // An ID of 0 or more is preferred over the file name, but only when a handler is set.
    if (FImages[Index].ID >= 0 && OnImageIDRequest) {
        TBitmap* bitmap = nullptr;
        OnImageIDRequest(this, FImages[Index].ID, bitmap);
        // The handler may have changed the list, so the index is checked again. The bitmap it gave
        // is copied and not freed here.
        if (Valid(Index)) StoreBitmap(Index, bitmap);
        return true;
    }
    if (FImages[Index].FileName.empty()) return true;
    std::unique_ptr<TBitmap> bitmap(new TBitmap());
    // The reader loads into this 1x1 placeholder, which it resizes.
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(1, 1);
    FIO->SetBackground(FImages[Index].Background);
    FIO->SetAttachedBitmap(bitmap.get());
    FIO->OnProgress = OnIOProgress;
    TIOParamsVals* params = FIO->GetParams();
    if (FStoreType == ietThumb) {
        params->JPEGScale = 0;
        params->JPEGScaleWidth = FThumbWidth;
        params->JPEGScaleHeight = FThumbHeight;
    } else {
        params->JPEGScale = 1;
    }
    // Copied because loading can run OnIOProgress, which may change the list and move the entry.
    const std::string fileName = FImages[Index].FileName;
    FIO->LoadFromFile(fileName);
    // Detached so that the reader keeps no pointer to the local bitmap after it is freed.
    FIO->SetAttachedBitmap(nullptr);
    // PaintPass then removes the image when RemoveCorrupted is set.
    if (FIO->GetAborting()) return false;
    if (!Valid(Index)) return true;
    FImages[Index].Background = FIO->GetBackground();
    StoreBitmap(Index, bitmap.get());
    return true;
}

// ---- Selection -------------------------------------------------------------------------------

void TImagoMView::SelectImage(Integer Index) {
    // Ignored during playback or for an index outside the list; the old selection and its hold
    // then stay as they were.
    if (FPlaying || !Valid(Index)) return;
    ReleaseSelection();
    FSelected = Index;
    GetImageBitmap(Index);
}

void TImagoMView::ReleaseSelection() {
    if (Valid(FSelected)) ReleaseImageBitmap(FSelected);
    FSelected = -1;
}

void TImagoMView::SetSelectedImage(Integer Index) {
    if (FPlaying) return;
    SelectImage(Index);
    // Fires even when Index was refused, passing the unchanged selection.
    if (OnImageSelect) OnImageSelect(this, FSelected);
    Update();
}

TBitmap* TImagoMView::GetBitmap() {
    return Valid(FSelected) ? FImages[FSelected].Bitmap.get() : nullptr;
}

TRect TImagoMView::CellRect(const TEntry& Image) const {
    // In client coordinates: the layout place minus the view origin.
    const Integer left = Image.Left - FViewX, top = Image.Top - FViewY;
    return Rect(left, top, left + FThumbWidth, top + FThumbHeight);
}

Integer TImagoMView::IsImageVisible(Integer Index) {
    if (!Valid(Index)) return 0;
    const TRect cell = CellRect(FImages[Index]);
    return ImgRectRelation(0, 0, GetClientWidth(), GetClientHeight(), cell.Left, cell.Top, cell.Right, cell.Bottom);
}

TPoint TImagoMView::GetImagePosition(Integer Index) const {
    return Valid(Index) ? TPoint{FImages[Index].Left, FImages[Index].Top} : TPoint{0, 0};
}

TPoint TImagoMView::GetImageGridPlace(Integer Index) const {
    return Valid(Index) ? TPoint{FImages[Index].Column, FImages[Index].Row} : TPoint{0, 0};
}

// ---- Properties ------------------------------------------------------------------------------

void TImagoMView::SetScrollBars(TScrollStyle Value) {
    FScrollBars = Value;
    if (GetParentForm(this) || GetParentWindow()) {
        if (Value == ssHorizontal || Value == ssBoth) ShowScrollBar(this, SB_HORZ, false);
        if (Value == ssVertical || Value == ssBoth) ShowScrollBar(this, SB_VERT, false);
    }
    Update();
}

// The setters that store their value and lay the view out again.
#define LUMORA_MVIEW_UPDATING_SETTER(Name, Type, Field) \
    void TImagoMView::Set##Name(Type Value) {           \
        Field = Value;                                  \
        Update();                                       \
    }
// Layout compares the grid values with the last ones it used and redoes every cell when one of
// them changed.
LUMORA_MVIEW_UPDATING_SETTER(ThumbWidth, Integer, FThumbWidth)
LUMORA_MVIEW_UPDATING_SETTER(ThumbHeight, Integer, FThumbHeight)
LUMORA_MVIEW_UPDATING_SETTER(HorizBorder, Integer, FHorizBorder)
LUMORA_MVIEW_UPDATING_SETTER(VertBorder, Integer, FVertBorder)
LUMORA_MVIEW_UPDATING_SETTER(BottomGap, Integer, FBottomGap)
LUMORA_MVIEW_UPDATING_SETTER(UpperGap, Integer, FUpperGap)
LUMORA_MVIEW_UPDATING_SETTER(VisibleSelection, bool, FVisibleSelection)
LUMORA_MVIEW_UPDATING_SETTER(GridWidth, Integer, FGridWidth)
LUMORA_MVIEW_UPDATING_SETTER(SelectionWidth, Integer, FSelectionWidth)
LUMORA_MVIEW_UPDATING_SETTER(SelectionColor, TColor, FSelectionColor)
LUMORA_MVIEW_UPDATING_SETTER(RemoveCorrupted, bool, FRemoveCorrupted)
LUMORA_MVIEW_UPDATING_SETTER(DrawImageBackground, bool, FDrawImageBackground)
#undef LUMORA_MVIEW_UPDATING_SETTER

void TImagoMView::SetBackground(TColor Color) {
    FBackground = Color;
    Update();
}

void TImagoMView::SetMouseInteract(TImgMMouseInteract Value) {
    FMouseInteract = Value;
}

void TImagoMView::SetKeyInteract(TImgMKeyInteract Value) {
    FKeyInteract = Value;
}

void TImagoMView::SetDisplayMode(TImgMDisplayMode Value) {
    if (FPlaying) {
        // Kept until playback ends, when SetPlaying applies it.
        FRestoreMode = Value;
        return;
    }
    FDisplayMode = Value;
    Update();
}

// ---- Layout ----------------------------------------------------------------------------------

Integer TImagoMView::Columns() {
    // A fixed count, which may be 0, or with -1 as many as fit. For example, client 500, border 10
    // and thumb 110 give (500-10)/120 = 4.
    if (FGridWidth != -1) return FGridWidth;
    const Integer pitch = FHorizBorder + FThumbWidth;
    return pitch > 0 ? (GetClientWidth() - FHorizBorder) / pitch : 0;
}

// Only the cells from the first one a list change moved on are laid out again, unless the grid
// itself changed, so that adding images one by one takes time in step with their number.
void TImagoMView::Layout() {
    const Integer columns = Columns();
    const bool single = FDisplayMode == mdSingle;
    const TLayoutKey key{columns, single, FThumbWidth, FThumbHeight, FHorizBorder, FVertBorder};
    if (!(key == FLayoutKey)) {
        FLayoutKey = key;
        FLaidOut = 0;
    }
    // Extents only grow while appending, so they start from zero whenever every cell is redone.
    if (FLaidOut == 0) FContentW = FContentH = 0;
    for (size_t i = FLaidOut; i < FImages.size(); ++i) {
        TEntry& image = FImages[i];
        // Without a column count (0 or less) every image goes into the first row.
        image.Row = single || columns <= 0 ? 0 : Integer(i / size_t(columns));
        // In single mode every cell lands at the same place, column 0 of row 0.
        image.Column = single ? 0 : (columns <= 0 ? Integer(i) : Integer(i % size_t(columns)));
        // For example, column 2 with border 10 and thumb 110 starts at 10 + 2*120 = 250.
        image.Left = FHorizBorder + image.Column * (FThumbWidth + FHorizBorder);
        image.Top = FVertBorder + image.Row * (FThumbHeight + FVertBorder);
        FContentW = std::max(FContentW, image.Left + FThumbWidth + FHorizBorder);
        FContentH = std::max(FContentH, image.Top + FThumbHeight + FVertBorder);
    }
    FLaidOut = FImages.size();
}

void TImagoMView::GetMaxViewXY(Integer& MaxX, Integer& MaxY) {
    // 0 when the content fits the client area.
    MaxX = std::max(FContentW - GetClientWidth(), 0);
    MaxY = std::max(FContentH - GetClientHeight(), 0);
}

void TImagoMView::Update() {
    const TComponentState st = GetComponentState();
    // Layout runs only in a plain state, or while designing or awaiting free notification alone;
    // loading, destroying and the like skip it.
    if (!(st == TComponentState{} || st == TComponentState{csDesigning} || st == TComponentState{csFreeNotification}))
        return;
    // A nested call during UpdateLayout, for example from a resize caused by a scroll bar, only
    // asks for another round.
    if (FInUpdate) {
        FSizedInUpdate = true;
        return;
    }
    // A view inside a window that is no form (a pane a file dialog hosts) lays out as on a form.
    if (!GetComponentState().Contains(csDesigning) && (GetParentForm(this) || GetParentWindow() || GetParent())) {
        FInUpdate = true;
        try {
            UpdateLayout();
        } catch (...) {
            FInUpdate = false;
            throw;
        }
        FInUpdate = false;
        NotifyBitmapChange();
    } else {
        // Without a parent, or while designing, only the cells are placed; no scroll bars are set.
        Layout();
    }
    Invalidate();
}

void TImagoMView::UpdateLayout() {
    // Showing a bar can hide the other one and so on; a few rounds always settle.
    for (int round = 0; round < 4; ++round) {
        FSizedInUpdate = false;
        const Integer clientW = GetClientWidth(), clientH = GetClientHeight();
        Layout();
        Integer mx, my;
        GetMaxViewXY(mx, my);
        // A shrunk content can leave the origin past the new maximum, so it is pulled back and
        // reported through OnViewChange.
        const Integer x = ImgIntLimit(FViewX, 0, mx), y = ImgIntLimit(FViewY, 0, my);
        if (x != FViewX || y != FViewY) {
            FViewX = x;
            FViewY = y;
            DoViewChange(0);
        }
        try {
            if (FScrollBars == ssHorizontal || FScrollBars == ssBoth)
                ImgSetViewScrollBar(this, SB_HORZ, mx, clientW, FViewX);
            if (FScrollBars == ssVertical || FScrollBars == ssBoth)
                ImgSetViewScrollBar(this, SB_VERT, my, clientH, FViewY);
        } catch (...) {}
        // Stops when a round changed neither the client size nor triggered a nested Update.
        if (!FSizedInUpdate && clientW == GetClientWidth() && clientH == GetClientHeight()) break;
    }
}

void TImagoMView::DoViewChange(Integer Change) {
    if (OnViewChange) OnViewChange(this, Change);
}

// ---- View origin -----------------------------------------------------------------------------

void TImagoMView::SetViewX(Integer Value) {
    // Unchanged values move nothing and touch no scroll bar.
    if (Value != FViewX) MoveView(Value, FViewY, true, false);
}

void TImagoMView::SetViewY(Integer Value) {
    if (Value != FViewY) MoveView(FViewX, Value, false, true);
}

void TImagoMView::SetViewXY(Integer X, Integer Y) {
    if (X != FViewX || Y != FViewY) MoveView(X, Y, true, true);
}

// Clamps to the content. For example, content 600 high with a 400-high client allows at most 200,
// so a request for 350 ends at 200. Only the asked axes update their bar, and only when that bar
// is enabled.
void TImagoMView::MoveView(Integer X, Integer Y, bool Horizontal, bool Vertical) {
    Integer mx, my;
    GetMaxViewXY(mx, my);
    FViewX = ImgIntLimit(X, 0, mx);
    FViewY = ImgIntLimit(Y, 0, my);
    Invalidate();
    if (Horizontal && (FScrollBars == ssHorizontal || FScrollBars == ssBoth)) SetScrollPos(this, SB_HORZ, FViewX, true);
    if (Vertical && (FScrollBars == ssVertical || FScrollBars == ssBoth)) SetScrollPos(this, SB_VERT, FViewY, true);
}

void TImagoMView::ScrollMessage(TMessage& Message, bool Vertical) {
    Integer mx, my;
    GetMaxViewXY(mx, my);
    Int64 target;
    // Given the cell size along the axis and that axis's maximum; messages it does not handle move
    // nothing.
    if (!ImgScrollTarget(Message, Vertical ? FViewY : FViewX, Vertical ? FThumbHeight : FThumbWidth,
                         Vertical ? my : mx, target))
        return;
    // The target is clamped into the Integer range before MoveView clamps it to the content.
    const Integer v = Integer(std::clamp<Int64>(target, 0, std::numeric_limits<Integer>::max()));
    if (Vertical)
        SetViewY(v);
    else
        SetViewX(v);
}

void TImagoMView::WMHScroll(TMessage& Message) {
    ScrollMessage(Message, false);
}

void TImagoMView::WMVScroll(TMessage& Message) {
    ScrollMessage(Message, true);
}

// ---- Painting --------------------------------------------------------------------------------

void TImagoMView::Paint() {
    PaintTo(GetCanvas());
}

void TImagoMView::PaintTo(TCanvas* Canvas) {
    if (!Canvas) return;
    // A pass returns false after deleting a corrupted image; the indexes have shifted, so the
    // whole pass starts again.
    while (!PaintPass(Canvas)) {}
}

void TImagoMView::DrawCellImage(TCanvas* Canvas, TEntry& Image, const TRect& Cell, TColor CellColor) {
    // A decoded image is described in place; a packed one is drawn from its block.
    TImgDrawDIB described;
    const BITMAPINFOHEADER* header = nullptr;
    const void* bits = nullptr;
    const void* locked = nullptr;
    if (Image.DIB) {
        locked = GlobalLock(Image.DIB);
        if (locked && GlobalSize(Image.DIB) >= sizeof(BITMAPINFOHEADER)) {
            header = static_cast<const BITMAPINFOHEADER*>(locked);
            const size_t offset = PackedBitsOffset(*header);
            // No bits are used when the palette would reach past the end of the block, and the
            // cell is then only filled.
            if (offset <= GlobalSize(Image.DIB)) bits = static_cast<const Byte*>(locked) + offset;
        }
    } else if (Image.Bitmap && ImgDescribeBitmap(Image.Bitmap.get(), described)) {
        header = &described.Header;
        bits = described.Bits;
    }
    Integer w = 0, h = 0;
    if (header && bits) {
        w = std::abs(header->biWidth);
        h = std::abs(header->biHeight);
    }
    const Integer innerH = FThumbHeight - FBottomGap - FUpperGap;
    Integer fw, fh;
    FitSize(w, h, FThumbWidth, innerH, fw, fh);
    TBrush* brush = Canvas->GetBrush();
    brush->SetStyle(bsSolid);
    brush->SetColor(CellColor);
    if (fw < 1 || fh < 1) {
        Canvas->FillRect(Cell);
    } else {
        // Centred in the cell's inner area. For example, thumb 120x90 with upper gap 0 and bottom
        // gap 10 leaves 80 high; a 300x100 image fits as 120x40, drawn at x + 0 and y + (80-40)/2
        // = 20.
        const Integer x = Cell.Left + (FThumbWidth - fw) / 2;
        const Integer y = Cell.Top + FUpperGap + (innerH - fh) / 2;
        DrawDibDraw(FDrawDib, Canvas->GetHandle(), x, y, fw, fh, header, bits, 0, 0, w, h, 0);
        // Only the four margins around the picture are filled, so the picture itself is not
        // overdrawn.
        Canvas->FillRect(Rect(Cell.Left, Cell.Top, Cell.Right, y));
        Canvas->FillRect(Rect(Cell.Left, y + fh, Cell.Right, Cell.Bottom));
        Canvas->FillRect(Rect(Cell.Left, y, x, y + fh));
        Canvas->FillRect(Rect(x + fw, y, Cell.Right, y + fh));
    }
    if (locked) GlobalUnlock(Image.DIB);
}

bool TImagoMView::PaintPass(TCanvas* Canvas) {
    const Integer count = ImageCount();
    const Integer clientW = GetClientWidth(), clientH = GetClientHeight();
    HDC dc = Canvas->GetHandle();
    const int saved = SaveDC(dc);
    // During playback, or in single mode with images, only the current frame is drawn.
    const bool one = (FDisplayMode == mdSingle && count > 0) || FPlaying;
    const Integer total = one ? std::min(count, 1) : count;
    const Integer first = one ? ImgIntLimit(FCurrentFrame, 0, std::max(count - 1, 0)) : 0;
    const bool progress = OnDrawProgress && total > 1;
    const bool focused = Focused();
    for (Integer counter = 0; counter < total; ++counter) {
        // count is at least 1 whenever the loop runs, so the modulo is defined.
        const Integer index = (first + counter) % count;
        if (progress) OnDrawProgress(this, Integer(Trunc(double(counter) / total * 100)), index);
        if (!Valid(index)) break;
        const TRect cell = CellRect(FImages[index]);
        if (ImgRectsOverlap(cell.Left, cell.Top, cell.Right - 1, cell.Bottom - 1, 0, 0, clientW - 1, clientH - 1)) {
            // Only a cell on screen with an empty entry is loaded, so off-screen images cost
            // nothing until they are scrolled into view.
            if (!FImages[index].DIB && !FImages[index].Bitmap) {
                if (!LoadImageOnDemand(index) && FRemoveCorrupted && Valid(index)) {
                    RestoreDC(dc, saved);
                    DeleteImage(index);
                    return false;
                }
                // The ID handler or the reader's events may have shortened the list.
                if (!Valid(index)) break;
            }
            TEntry& image = FImages[index];
            const TColor cellColor = FDrawImageBackground ? image.Background : GetBackground();
            DrawCellImage(Canvas, image, cell, cellColor);
            if (OnImageDraw) OnImageDraw(this, index, cell.Left, cell.Top, Canvas);
            if (index == FSelected && FVisibleSelection) {
                const Integer width = focused ? FSelectionWidth : 1;
                TPen* pen = Canvas->GetPen();
                pen->SetWidth(1);
                pen->SetStyle(psSolid);
                pen->SetMode(pmCopy);
                pen->SetColor(FSelectionColor);
                Canvas->GetBrush()->SetStyle(bsClear);
                // The frame is drawn as nested one-pixel rectangles outside the cell:
                // FSelectionWidth of them while focused, one otherwise.
                for (Integer b = 1; b <= width; ++b)
                    Canvas->Rectangle(cell.Left - b, cell.Top - b, cell.Right + b, cell.Bottom + b);
                ExcludeClipRect(dc, cell.Left - width, cell.Top - width, cell.Right + width, cell.Bottom + width);
            } else {
                // Each drawn cell is cut out of the clip region, so the final fill paints only the
                // gaps between cells.
                ExcludeClipRect(dc, cell.Left, cell.Top, cell.Right, cell.Bottom);
            }
        } else {
            TEntry& image = FImages[index];
            // Off-screen packed entries lose their block when nothing holds them, they are not the
            // selection and HasSource holds; painting loads them again later.
            if (index != FSelected && image.DIB && HasSource(image) && image.Lock == 0) FreeCache(image);
        }
    }
    TBrush* brush = Canvas->GetBrush();
    brush->SetStyle(bsSolid);
    brush->SetColor(GetBackground());
    Canvas->FillRect(Rect(0, 0, clientW, clientH));
    RestoreDC(dc, saved);
    if (progress) OnDrawProgress(this, 100, 0);
    return true;
}

// ---- Playback --------------------------------------------------------------------------------

void TImagoMView::SetPlaying(bool Value) {
    if (Value == FPlaying) return;
    if (Value) {
        // The selection is released, since SelectImage refuses changes while playing.
        FRestoreMode = FDisplayMode;
        FRestoreSelected = FSelected;
        ReleaseSelection();
        Update();
    }
    FPlaying = Value;
    // When starting, shows the current frame and sets the timer. When stopping, only kills the
    // timer.
    PlayNextFrame();
    // Restored only here; playback that ends at the last frame without looping restores nothing.
    if (!FPlaying) {
        SetDisplayMode(FRestoreMode);
        SetSelectedImage(FRestoreSelected);
    }
}

void TImagoMView::StopPlayTimer() {
    // FPlayTimerInterval is non-zero only after SetTimer succeeded, so only a timer that was set
    // is killed.
    if (FPlayTimerInterval > 0) KillTimer(this, kPlayTimer);
    FPlayTimerInterval = 0;
}

void TImagoMView::PlayNextFrame() {
    // Paint and Update below can reach this method again; the flag makes such calls do nothing.
    if (FInPlayStep || Destroying()) return;
    FInPlayStep = true;
    StopPlayTimer();
    if (FPlaying) {
        if (FDisplayMode != mdSingle) {
            FDisplayMode = mdSingle;
            Update();
        }
        // Images may have been deleted since the last step.
        if (FCurrentFrame > ImageCount() - 1) FCurrentFrame = ImageCount() - 1;
        if (ImageCount() == 0) {
            // Nothing left to play: playback ends, so that it can start again later.
            FCurrentFrame = 0;
            FPlaying = false;
            FInPlayStep = false;
            return;
        }
        Paint();
        // The frame was just painted, so the pending repaint is dropped.
        ValidateRect(nullptr);
        const Integer shown = FCurrentFrame;
        // For example, with 3 frames and frame 2 shown, the next is 0. Without looping, playback
        // stops after the last frame.
        if (FCurrentFrame == ImageCount() - 1) {
            FCurrentFrame = 0;
            NotifyBitmapChange();
            if (!FPlayLoop) {
                FPlaying = false;
                FInPlayStep = false;
                return;
            }
        } else {
            ++FCurrentFrame;
        }
        // The wait is the delay of the frame just shown, not of the next one.
        const Integer interval = std::max(FImages[shown].Delay, kMinFrameDelay);
        if (SetTimer(this, kPlayTimer, UINT(interval)) != 0) FPlayTimerInterval = interval;
    }
    FInPlayStep = false;
}

void TImagoMView::WMTimer(TMessage& Message) {
    if (Message.WParam == kPlayTimer) {
        // The timer is one-shot: the step sets the next one.
        KillTimer(this, kPlayTimer);
        FPlayTimerInterval = 0;
        PlayNextFrame();
        return;
    }
    TImgView::WMTimer(Message);
}

// ---- Messages, mouse and keys ----------------------------------------------------------------

void TImagoMView::WMSize(TMessage& Message) {
    TImgView::WMSize(Message);
    Update();
}

void TImagoMView::WMEraseBkgnd(TMessage& Message) {
    // Claims the erase, since every paint pass fills the whole client area itself.
    Message.Result = 1;
}

void TImagoMView::WMSetFocus(TMessage& Message) {
    TImgView::WMSetFocus(Message);
    // The selection frame's width depends on focus.
    Invalidate();
}

void TImagoMView::WMKillFocus(TMessage& Message) {
    TImgView::WMKillFocus(Message);
    Invalidate();
}

void TImagoMView::CMWantSpecialKey(TMessage& Message) {
    switch (Word(Message.WParam)) {
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        // The view takes these keys for itself, so they reach KeyDown.
        case VK_END: Message.Result = 1; break;
        default: TImgView::CMWantSpecialKey(Message);
    }
}

void TImagoMView::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    if (CanFocus()) SetFocus();
    FPress = TPoint{X, Y};
    // The origin at the press, from which dragging scrolls.
    FPressOrigin = TPoint{FViewX, FViewY};
    TImgView::MouseDown(Button, Shift, X, Y);
}

void TImagoMView::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    TImgView::MouseMove(Shift, X, Y);
    const bool held = Shift.Contains(ssLeft) || Shift.Contains(ssRight) || Shift.Contains(ssMiddle);
    if (held && FMouseInteract.Contains(mmiScroll))
        SetViewXY(FPressOrigin.X + FPress.X - X, FPressOrigin.Y + FPress.Y - Y);
}

void TImagoMView::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TImgView::MouseUp(Button, Shift, X, Y);
    if (FPlaying) return;
    if (FMouseInteract.Contains(mmiSelect)) {
        for (Integer i = 0; i < ImageCount(); ++i) {
            const TRect cell = CellRect(FImages[i]);
            // The hit test reaches one row below the cell.
            if (ImgPointInRect(X, Y, cell.Left, cell.Top, cell.Right - 1, cell.Bottom)) {
                SelectImage(i);
                if (FVisibleSelection) Update();
                if (OnImageSelect) OnImageSelect(this, FSelected);
                NotifyBitmapChange();
                break;
            }
        }
    }
    // The last drag position is applied once more on release.
    if (FMouseInteract.Contains(mmiScroll)) SetViewXY(FPressOrigin.X + FPress.X - X, FPressOrigin.Y + FPress.Y - Y);
}

void TImagoMView::KeyDown(Word& Key, TShiftState Shift) {
    TImgView::KeyDown(Key, Shift);
    if (FPlaying) return;
    const Integer count = ImageCount();
    const Integer columns = Columns();
    const Integer clientW = GetClientWidth(), clientH = GetClientHeight();
    const Integer pitchY = FVertBorder + FThumbHeight;
    // Images per page: columns times the whole rows that fit. For example, 4 columns, client 400
    // high, border 10 and thumb 90 give 4 * (390/100) = 12.
    const Integer rowsPerPage = pitchY > 0 ? columns * ((clientH - FVertBorder) / pitchY) : 0;
    const Integer sel = FSelected;
    auto whollyVisible = [this]() { return IsImageVisible(FSelected) == 2; };
    auto scrollUp = [&] {
        if (!Valid(FSelected) || whollyVisible()) return;
        const TEntry& c = FImages[FSelected];
        // Brings the selected cell to the top edge, or to the left edge if that is not enough.
        SetViewY(c.Top - FVertBorder);
        if (!whollyVisible()) SetViewX(c.Left - FHorizBorder);
    };
    auto scrollDown = [&] {
        if (!Valid(FSelected) || whollyVisible()) return;
        const TEntry& c = FImages[FSelected];
        // Brings the selected cell to the bottom edge, or to the right edge if that is not enough.
        SetViewY(c.Top + FThumbHeight + FVertBorder - clientH);
        if (!whollyVisible()) SetViewX(c.Left + FThumbWidth + FHorizBorder - clientW);
    };
    switch (Key) {
        case VK_HOME:
            SetSelectedImage(0);
            SetViewXY(0, 0);
            break;
        case VK_END:
            SetSelectedImage(count - 1);
            scrollDown();
            break;
        case VK_LEFT:
            if (sel < 0) return;
            // At 0 this asks for -1, which SelectImage ignores, so the selection stays;
            // OnImageSelect still fires.
            SetSelectedImage(sel - 1);
            if (Valid(FSelected) && !whollyVisible()) {
                const TEntry& c = FImages[FSelected];
                SetViewXY(c.Left - FHorizBorder, c.Top - FVertBorder);
            }
            break;
        case VK_RIGHT:
            if (sel < 0) return;
            SetSelectedImage(sel + 1);
            if (Valid(FSelected) && !whollyVisible()) {
                const TEntry& c = FImages[FSelected];
                SetViewXY(c.Left + FThumbWidth + FHorizBorder - clientW, c.Top + FThumbHeight + FVertBorder - clientH);
            }
            break;
        case VK_UP:
            if (sel < 0) return;
            // With a non-zero grid width this moves one row, never below 0; with a grid width of 0
            // it moves one image.
            SetSelectedImage(FGridWidth != 0 ? std::max(sel - columns, 0) : sel - 1);
            scrollUp();
            break;
        case VK_DOWN:
            if (sel < 0) return;
            SetSelectedImage(FGridWidth != 0 ? std::min(sel + columns, count - 1) : sel + 1);
            scrollDown();
            break;
        case VK_NEXT:
            if (sel < 0) return;
            // A target past the end is ignored, leaving the selection where it was.
            SetSelectedImage(sel + rowsPerPage);
            scrollDown();
            break;
        case VK_PRIOR:
            if (sel < 0) return;
            SetSelectedImage(sel - rowsPerPage);
            scrollUp();
            break;
        default: return;
    }
    Update();
}
