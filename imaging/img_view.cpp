/*
 * Implements the image view control: a scrolled, zoomed window over an owned working bitmap, drawn
 * through DrawDib either straight to the window or through a back buffer. Property setters and
 * size changes call Update, which refuses re-entry and runs UpdateLayout to settle the zoom, clamp
 * the origin, size the scroll bars and work out the zoomed extent and centring offsets that
 * painting and the coordinate conversions read. Paint shows either a screen copy and placeholder
 * handed in while a picture is still loading, or the bitmap region picked by SourceRect, resampled
 * with the zoom filter when enlarging. A 150 ms timer redraws selection outlines and counts down
 * the pause after which filtered drawing resumes. Bitmap-change listeners are kept in a list and
 * called from a copy of it.
 */
#include "imaging/img_view.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "framework/math_utils.h"
#include "framework/timer.h"
#include "imaging/bitmap_routines.h"
#include "imaging/dib.h"
#include "imaging/resample.h"

namespace {

// The screen's logical resolution, read once.
TPoint ScreenDpi() {
    // Worked out once by the static initializer; a zero or negative device answer falls back to
    // the framework's screen resolution.
    static const TPoint dpi = [] {
        HDC dc = CreateCompatibleDC(nullptr);
        TPoint p{GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY)};
        DeleteDC(dc);
        if (p.X <= 0) p.X = ScreenPixelsPerInch();
        if (p.Y <= 0) p.Y = ScreenPixelsPerInch();
        return p;
    }();
    return dpi;
}

// The view's cursors, in the order of their numbers from crImgZoomOut on.
const char* const kCursorNames[] = {"ZOOMMENO", "ZOOMPIU", "CROCE", "GOMMA", "MANO",  "PENNA", "CROCE1",
                                    "CROCE2",   "MOVE2",   "MOVEY", "MOVE1", "MOVEX", "MOVE"};

void LoadViewCursors() {
    TCursor id = crImgZoomOut;
    for (const char* name : kCursorNames) {
        // Each name takes the next cursor number whether or not it loads, so a missing resource
        // leaves a gap instead of shifting the later cursors.
        if (HCURSOR c = LoadCursor(HInstance, name)) SetCursorTableEntry(id, c);
        ++id;
    }
}

constexpr Int64 kMaxZoomed = ImgMaxZoomedSize;

Integer ClampZoomed(double v) {
    // The negated test is also true for NaN, so NaN and non-positive sizes give 0; others are
    // capped at kMaxZoomed before rounding, keeping the double in range, and again after it.
    if (!(v > 0)) return 0;
    return Integer(std::min<Int64>(Round(std::min(v, double(kMaxZoomed))), kMaxZoomed));
}

// The bitwise complement of a colour's RGB value.
TColor Complement(TColor c) { return TColor(~Cardinal(ColorToRGB(c)) & 0x00FFFFFFu); }

// Only the six hatch styles map to hatched brushes; any other style falls back to solid, while
// DrawBackground handles chessboard and diagonals itself.
TBrushStyle HatchOf(TImgBackgroundStyle s) {
    switch (s) {
    case iebsHorizontal: return bsHorizontal;
    case iebsVertical: return bsVertical;
    case iebsFDiagonal: return bsFDiagonal;
    case iebsBDiagonal: return bsBDiagonal;
    case iebsCross: return bsCross;
    case iebsDiagCross: return bsDiagCross;
    default: return bsSolid;
    }
}

}  // namespace

void ImgSetViewScrollBar(TWinControl* Control, Integer Bar, Integer Max, Integer Page, Integer Pos) {
    // Nothing to scroll, so the bar is hidden. Otherwise the range 0..Page + Max - 1 lets a page
    // of Page units put the thumb at exactly Max: a 300-pixel client over 800 zoomed pixels gives
    // Max 500 and range 0..799.
    if (Max < 1) {
        ShowScrollBar(Control, Bar, false);
        return;
    }
    TScrollInfo si;
    si.fMask = SIF_RANGE;
    si.nMin = 0;
    si.nMax = Page + Max - 1;
    SetScrollInfo(Control, Bar, si, false);
    // Range, page and position go in separate calls; only the page call asks for a redraw.
    si.fMask = SIF_PAGE;
    si.nPage = UINT(std::max(Page, 0));
    SetScrollInfo(Control, Bar, si, true);
    si.fMask = SIF_POS;
    si.nPos = Pos;
    SetScrollInfo(Control, Bar, si, false);
    ShowScrollBar(Control, Bar, true);
}

// Line steps move one pixel, page steps a client size; the result is 64-bit so Current + Page
// cannot overflow before the caller clamps it. False means the message leaves the view alone.
bool ImgScrollTarget(const TMessage& Message, Integer Current, Integer Page, Integer Max, Int64& Target) {
    switch (ScrollCode(Message)) {
    case SB_LINEUP: Target = Int64(Current) - 1; return true;
    case SB_LINEDOWN: Target = Int64(Current) + 1; return true;
    case SB_PAGEUP: Target = Int64(Current) - Page; return true;
    case SB_PAGEDOWN: Target = Int64(Current) + Page; return true;
    case SB_THUMBTRACK: Target = ScrollPos(Message); return true;
    case SB_TOP: Target = 0; return true;
    case SB_BOTTOM: Target = Max; return true;
    default: return false;  // the final thumb position and the end of scrolling change nothing
    }
}

// ---- TImgView --------------------------------------------------------------------------------

TImgView::TImgView(TComponent* AOwner) : TCustomControl(AOwner), FBackground(clBtnFace) {
    TControlStyle style = GetControlStyle();
    // Opaque because the view paints its whole client area itself (erasing is also swallowed in
    // WMEraseBkgnd); child controls may be dropped onto it.
    style.Include(csOpaque);
    style.Include(csAcceptsControls);
    SetControlStyle(style);
}

TImgView::~TImgView() = default;

void TImgView::SetBackground(TColor Color) { FBackground = Color; }

void TImgView::SetBorderStyle(TBorderStyle Value) {
    // The border is read in CreateParams, so a change needs a new window.
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    RecreateWnd();
}

void TImgView::SetDPI(Integer DpiX, Integer DpiY) {
    SetDpiX(DpiX);
    SetDpiY(DpiY);
}

void TImgView::AddBitmapChangeListener(TObject* Listener, TNotifyEvent Handler) {
    FListeners.push_back({Listener, std::move(Handler)});
}

void TImgView::RemoveBitmapChangeListener(TObject* Listener) {
    // Removes only the first entry of this listener; one registered twice stays registered once.
    auto it = std::find_if(FListeners.begin(), FListeners.end(),
                           [Listener](const TListener& l) { return l.Owner == Listener; });
    if (it != FListeners.end()) FListeners.erase(it);
}

void TImgView::NotifyBitmapChange() {
    // A listener may add or remove listeners while it runs: call copies.
    const std::vector<TListener> list = FListeners;
    // A listener removed by an earlier handler in this round is still called, since it is in the
    // copy; entries with no handler are skipped.
    for (const TListener& l : list)
        if (l.Handler) l.Handler(this);
}

void TImgView::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    // A single border becomes the sunken client edge with Ctl3D, else a flat window border.
    if (FBorderStyle == bsSingle) {
        if (GetCtl3D())
            Params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            Params.Style |= WS_BORDER;
    }
    // Without the redraw-on-resize class styles a resize does not repaint the whole window; WMSize
    // runs Update, which invalidates.
    Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TImgView::CMCtl3DChanged(TMessage& Message) {
    TCustomControl::CMCtl3DChanged(Message);
    // The border's kind depends on Ctl3D, so the window is recreated only when a border is shown.
    if (FBorderStyle == bsSingle) RecreateWnd();
}

// ---- TImagoView: life ------------------------------------------------------------------------

TImagoView::TImagoView(TComponent* AOwner) : TImgView(AOwner) {
    FBitmap = new TBitmap();
    FBitmap->SetPixelFormat(pf24bit);
    // Two DrawDib contexts: Paint swaps them while rendering into the back buffer, so the buffer
    // and the final blit to the window use different ones.
    FDrawDib[0] = DrawDibOpen();
    FDrawDib[1] = DrawDibOpen();
    LoadViewCursors();
    TControl::SetCursor(FCursor);
    SetBounds(GetLeft(), GetTop(), 105, 105);
    const TPoint dpi = ScreenDpi();
    SetDPI(dpi.X, dpi.Y);
    // Starts with one selection record, owned by FSelections, as the current selection.
    FSelections.push_back(std::make_unique<TImgSelectionRecord>());
    FSelection = FSelections.back().get();
    // The timer belongs to the view; it ticks and a back buffer exists only outside the designer.
    FTimer = new TTimer(this);
    FTimer->SetEnabled(false);
    FTimer->SetInterval(150);
    FTimer->OnTimer = [this](TObject* Sender) { TimerTick(Sender); };
    if (!Designing()) {
        FTimer->SetEnabled(true);
        FBackBuffer = new TBitmap();
        FBackBuffer->SetPixelFormat(pf24bit);
    }
}

TImagoView::~TImagoView() {
    delete FBitmap;
    delete FBackBuffer;
    // The timer's handler captures this view, so it is cleared before the view goes.
    FTimer->OnTimer = nullptr;
    DrawDibClose(FDrawDib[0]);
    DrawDibClose(FDrawDib[1]);
}

void TImagoView::SetCursor(TCursor Value) {
    FCursor = Value;
    TControl::SetCursor(Value);
}

void TImagoView::CreateParams(TCreateParams& Params) { TImgView::CreateParams(Params); }

// ---- Properties that take effect through Update ----------------------------------------------

void TImagoView::SetBackground(TColor Color) {
    TImgView::SetBackground(Color);
    // At design time the bitmap itself is filled with the new colour so the designer shows it.
    if (Designing()) {
        FBitmap->GetCanvas()->GetBrush()->SetColor(Color);
        FBitmap->GetCanvas()->GetBrush()->SetStyle(bsSolid);
        FBitmap->GetCanvas()->FillRect(Rect(0, 0, FBitmap->GetWidth(), FBitmap->GetHeight()));
    }
    Update();
    ImageChange();
}

void TImagoView::ImageChange() {
    // A screen copy or placeholder stands for a picture still loading; once the image changes they
    // no longer match it.
    FScreenCopy.reset();
    FPlaceholder.reset();
    TImgView::ImageChange();
    if (OnImageChange) OnImageChange(this);
}

void TImagoView::SetZoomFilter(TResampleFilter Value) {
    FZoomFilter = Value;
    Update();
}

void TImagoView::SetBackgroundStyle(TImgBackgroundStyle Value) {
    FBackgroundStyle = Value;
    Update();
}

void TImagoView::SetCenter(bool Value) {
    if (FCenter == Value) return;
    FCenter = Value;
    Update();
}

void TImagoView::SetScrollBars(TScrollStyle Value) {
    FScrollBars = Value;
    // Bars no longer allowed are hidden here; Update shows and sizes the allowed ones.
    if (Value != ssVertical && Value != ssBoth) ShowScrollBar(this, SB_VERT, false);
    if (Value != ssHorizontal && Value != ssBoth) ShowScrollBar(this, SB_HORZ, false);
    Update();
}

void TImagoView::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
    TImgView::SetBounds(ALeft, ATop, AWidth, AHeight);
    const TComponentState st = GetComponentState();
    // While the control is read, loaded or designed, the bitmap follows its size and is filled
    // with the background.
    if (FBitmap && (st.Contains(csReading) || st.Contains(csDesigning) || st.Contains(csLoading))) {
        FBitmap->SetSize(GetWidth(), GetHeight());
        FBitmap->GetCanvas()->GetBrush()->SetColor(FBackground);
        FBitmap->GetCanvas()->GetBrush()->SetStyle(bsSolid);
        FBitmap->GetCanvas()->FillRect(Rect(0, 0, GetWidth(), GetHeight()));
    }
}

// ---- Zoom and origin -------------------------------------------------------------------------

Integer TImagoView::ZoomedSize(Integer Size) const { return ClampZoomed(Size * double(FZoom) / 100); }

void TImagoView::SetZoom(Integer Value) {
    if (Value <= 0 || Value == FZoom) return;
    // With the delayed filter, filtered drawing pauses for two timer ticks, so rapid zooming is
    // drawn unfiltered.
    if (FDelayZoomFilter) FFilterDelay = 2;
    // While the lock is up, a Paint reached during the layout (from an OnViewChange handler, say)
    // draws nothing; the explicit Paint then draws once, and OnViewChange gets 1 for a zoom
    // change, 0 for a move.
    ++FUpdateLock;
    FZoom = Value;
    Update();
    if (FUpdateLock > 0) --FUpdateLock;
    Paint();
    DoViewChange(1);
}

// The zoomed size minus the client size, never below 0: 400 x 300 at zoom 200 in a 500 x 400
// client gives 300 and 200. An empty zoomed picture gives 0, and so does one that fits the
// control's outer size, which it would if the bars were gone.
void TImagoView::GetMaxViewXY(Integer& MaxX, Integer& MaxY) {
    MaxX = MaxY = 0;
    const Integer zw = ZoomedSize(FBitmap->GetWidth());
    const Integer zh = ZoomedSize(FBitmap->GetHeight());
    if (zw <= 0 || zh <= 0) return;
    MaxX = std::max(zw - GetClientWidth(), 0);
    MaxY = std::max(zh - GetClientHeight(), 0);
    if (GetWidth() >= zw && GetHeight() >= zh) MaxX = MaxY = 0;
}

void TImagoView::SetViewX(Integer Value) {
    if (Value != FViewX) MoveView(Value, FViewY, true, false);
}

void TImagoView::SetViewY(Integer Value) {
    if (Value != FViewY) MoveView(FViewX, Value, false, true);
}

void TImagoView::SetViewXY(Integer X, Integer Y) {
    if (X != FViewX || Y != FViewY) MoveView(X, Y, true, true);
}

void TImagoView::MoveView(Integer X, Integer Y, bool Horizontal, bool Vertical) {
    if (FDelayZoomFilter) FFilterDelay = 2;
    Integer mx, my;
    GetMaxViewXY(mx, my);
    // The origin is clamped to 0..max, so out-of-range values from scroll messages stop at an
    // edge.
    FViewX = std::clamp(X, 0, mx);
    FViewY = std::clamp(Y, 0, my);
    FNeedRepaint = true;
    Paint();
    DoViewChange(0);
    // Outlines are redrawn over the moved image; a scroll bar's thumb moves only for an axis asked
    // to change and only when that bar is allowed.
    if (FSelected) ShowSelectionOutline();
    if (Horizontal && (FScrollBars == ssHorizontal || FScrollBars == ssBoth)) SetScrollPos(this, SB_HORZ, FViewX, true);
    if (Vertical && (FScrollBars == ssVertical || FScrollBars == ssBoth)) SetScrollPos(this, SB_VERT, FViewY, true);
}

void TImagoView::ZoomToFit() {
    const Integer bw = FBitmap->GetWidth(), bh = FBitmap->GetHeight();
    if (bw == 0 || bh == 0) return;
    // The largest whole percentage at which both sides fit the outer size: 800 x 600 in 400 x 400
    // gives min(50, 66) = 50. A control under 1% of the picture gives 0, which SetZoom ignores.
    SetZoom(Integer(std::min(Trunc(GetWidth() / (bw / 100.0)), Trunc(GetHeight() / (bh / 100.0)))));
}

void TImagoView::ZoomAt(Integer X, Integer Y, Integer NewZoom) {
    // The lock makes the Paint calls in SetZoom and MoveView draw nothing; EndUpdate lays out once
    // with the final zoom and origin.
    BeginUpdate();
    const Integer bx = XScr2Bmp(X), by = YScr2Bmp(Y);
    SetZoom(NewZoom);
    const double z = FZoom / 100.0;
    // Centres the bitmap point that was under (X, Y): point (100, 50) at zoom 200 in a 400 x 300
    // client asks for origin (0, -50), which MoveView clamps to (0, 0).
    SetViewXY(Integer(Trunc(bx * z - GetClientWidth() / 2)), Integer(Trunc(by * z - GetClientHeight() / 2)));
    EndUpdate();
}

// Adds the origin, takes away the centring offset and divides by the zoom, in 64 bits: zoom 200,
// origin 100, offset 0 and screen x 50 give Round(0.5 * 150) = 75.
Integer TImagoView::XScr2Bmp(Integer X) const { return Integer(Round(100.0 / FZoom * (Int64(X) + FViewX - FOffX))); }

Integer TImagoView::YScr2Bmp(Integer Y) const { return Integer(Round(100.0 / FZoom * (Int64(Y) + FViewY - FOffY))); }

// The inverse: bitmap x 75 at zoom 200 with origin 100 gives Round(150 - 100) = 50.
Integer TImagoView::XBmp2Scr(Integer X) const { return Integer(Round(double(X) * FZoom / 100 + (FOffX - FViewX))); }

Integer TImagoView::YBmp2Scr(Integer Y) const { return Integer(Round(double(Y) * FZoom / 100 + (FOffY - FViewY))); }

Integer TImagoView::GetZoomedControlWidth() {
    // The zoomed width capped at kMaxZoomed plus one pixel; the outer-minus-client width is added
    // when a horizontal bar may show.
    Integer w = Integer(std::min<Int64>(Trunc(FBitmap->GetWidth() / 100.0 * FZoom), kMaxZoomed)) + 1;
    if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) w += GetWidth() - GetClientWidth();
    return w;
}

Integer TImagoView::GetZoomedControlHeight() {
    Integer h = Integer(std::min<Int64>(Trunc(FBitmap->GetHeight() / 100.0 * FZoom), kMaxZoomed)) + 1;
    if (FScrollBars == ssVertical || FScrollBars == ssBoth) h += GetHeight() - GetClientHeight();
    return h;
}

void TImagoView::DoViewChange(Integer Change) {
    if (OnViewChange) OnViewChange(this, Change);
}

// ---- Update ----------------------------------------------------------------------------------

void TImagoView::Update() {
    // Lays out only in exactly no state, only csDesigning or only csFreeNotification; reading,
    // loading, destroying and mixed states leave it to a later Update.
    const TComponentState st = GetComponentState();
    if (!(st == TComponentState{} || st == TComponentState{csDesigning} ||
          st == TComponentState{csFreeNotification}))
        return;
    // A view placed nowhere has nothing to lay out; one inside a window that is no form (a pane
    // a file dialog hosts) lays out as on a form.
    if (!GetParentForm(this) && !GetParentWindow() && !GetParent()) return;
    if (FInUpdate) {
        // A scroll bar appeared or went while the layout was being made: the running Update
        // sees the new client size and starts again.
        FSizedInUpdate = true;
        return;
    }
    // FInUpdate is cleared before rethrowing so a failed layout does not block every later Update.
    FInUpdate = true;
    try {
        UpdateLayout();
    } catch (...) {
        FInUpdate = false;
        throw;
    }
    FInUpdate = false;
}

Integer TImagoView::AutomaticZoom(Integer bw, Integer bh) const {
    const Integer cw = GetWidth(), ch = GetHeight();
    // 0 means no automatic zoom applies. AutoFit both stretches and shrinks.
    if (!(FAutoStretch || FAutoShrink || FAutoFit) || bw < 1 || bh < 1 || cw < 1 || ch < 1) return 0;
    const bool stretch = FAutoStretch || FAutoFit, shrink = FAutoShrink || FAutoFit;
    const Integer fit = Integer(std::min(Trunc(cw / (bw / 100.0)), Trunc(ch / (bh / 100.0))));
    Integer zoom;
    // The axis with the larger picture-to-control ratio decides. 800 x 300 in 400 x 400: 2 > 0.75,
    // the width overflows, so with shrinking allowed the zoom is min(50, 133) = 50, else 100.
    if (double(bw) / cw > double(bh) / ch)
        zoom = bw > cw ? (shrink ? fit : 100) : (stretch ? fit : 100);
    else
        zoom = bh > ch ? (shrink ? fit : 100) : (stretch ? fit : 100);
    return std::max(zoom, 1);
}

void TImagoView::UpdateLayout() {
    const bool designing = Designing();
    const Integer bw = FBitmap->GetWidth(), bh = FBitmap->GetHeight();
    // Showing a bar can hide the other one and so on; a few rounds always settle.
    for (int round = 0; round < 4; ++round) {
        // Cleared each round so a nested Update raised by a bar showing in this round is noticed.
        FSizedInUpdate = false;
        // Automatic zoom. It never stores a zoom below 1, which would leave nothing to draw and
        // the coordinate conversions without meaning.
        if (const Integer zoom = AutomaticZoom(bw, bh)) {
            FZoom = zoom;
            DoViewChange(1);
        }
        // A bitmap of a new size drops any selection.
        if (FLastBitmapSize.cx != bw || FLastBitmapSize.cy != bh) {
            FLastBitmapSize = TSize{bw, bh};
            if (FSelected) Deselect();
        }
        if (!designing) {
            const Integer clientW = GetClientWidth(), clientH = GetClientHeight();
            Integer mx, my;
            GetMaxViewXY(mx, my);
            bool lowered = false;
            // The origin is only lowered to the new maximum; listeners get a move notice just when
            // it changed.
            if (FViewX > mx) {
                FViewX = mx;
                lowered = true;
            }
            if (FViewY > my) {
                FViewY = my;
                lowered = true;
            }
            if (lowered) DoViewChange(0);
            if (FScrollBars == ssHorizontal || FScrollBars == ssBoth)
                ImgSetViewScrollBar(this, SB_HORZ, mx, clientW, FViewX);
            if (FScrollBars == ssVertical || FScrollBars == ssBoth)
                ImgSetViewScrollBar(this, SB_VERT, my, clientH, FViewY);
            // Another round when the bars changed the client size, directly or through a nested
            // Update; after four rounds the last layout stands.
            if (FSizedInUpdate || clientW != GetClientWidth() || clientH != GetClientHeight()) continue;
            // The selection is shown again only once the layout has settled.
            if (FSelected) FSelection->Visible = true;
        }
        break;
    }
    // The extent is the visible part of the zoomed picture; with Center a smaller picture is
    // centred, so a 300-wide extent in a 500 client gives FOffX 100.
    FZoomedW = ClampZoomed(bw / 100.0 * FZoom);
    FZoomedH = ClampZoomed(bh / 100.0 * FZoom);
    FOffX = FOffY = 0;
    if (designing) {
        // At design time the outer size bounds the extent and no offset applies.
        FExtX = std::min(FZoomedW, GetWidth());
        FExtY = std::min(FZoomedH, GetHeight());
    } else {
        const Integer clientW = GetClientWidth(), clientH = GetClientHeight();
        FExtX = std::min(FZoomedW, clientW);
        FExtY = std::min(FZoomedH, clientH);
        if (FCenter) {
            if (FExtX < clientW) FOffX = (clientW - FExtX) / 2;
            if (FExtY < clientH) FOffY = (clientH - FExtY) / 2;
        }
    }
    FNeedRepaint = true;
    Invalidate();
}

// ---- Update lock, filling, assigning ---------------------------------------------------------

void TImagoView::BeginUpdate() { ++FUpdateLock; }

// Update runs only when the last lock goes; UnlockUpdate lowers the count without laying out. Both
// answer the count left, never below 0.
Integer TImagoView::EndUpdate() {
    if (FUpdateLock > 0) --FUpdateLock;
    if (FUpdateLock == 0) Update();
    return FUpdateLock;
}

Integer TImagoView::UnlockUpdate() {
    if (FUpdateLock > 0) --FUpdateLock;
    return FUpdateLock;
}

void TImagoView::FillWithBackground() {
    // A loading copy or placeholder no longer matches the filled bitmap, so both go; the bitmap
    // keeps its size.
    FScreenCopy.reset();
    FPlaceholder.reset();
    TCanvas* c = FBitmap->GetCanvas();
    c->GetBrush()->SetColor(FBackground);
    c->GetBrush()->SetStyle(bsSolid);
    c->FillRect(Rect(0, 0, FBitmap->GetWidth(), FBitmap->GetHeight()));
    Update();
}

void TImagoView::ClearImage() {
    // 1 x 1 is the size the loading code treats as no picture yet.
    FBitmap->SetSize(1, 1);
    FillWithBackground();
}

void TImagoView::Assign(TPersistent* Source) {
    // A null source fills the current bitmap with the background, with no change notice.
    if (!Source) {
        FillWithBackground();
        return;
    }
    if (auto* view = dynamic_cast<TImagoView*>(Source)) {
        // Self-assignment does nothing.
        if (view == this) return;
        CopyBitmap(view->GetBitmap(), FBitmap);
        FBackground = view->GetBackground();
        FDpiX = view->GetDpiX();
        FDpiY = view->GetDpiY();
    } else if (auto* bmp = dynamic_cast<TBitmap*>(Source)) {
        if (bmp == FBitmap) return;
        const TPixelFormat f = bmp->GetPixelFormat();
        if (f == pf24bit || f == pf1bit) {
            CopyBitmap(bmp, FBitmap);
        } else {
            // Other formats become 24-bit: reduced to 1 x 1 before the format changes, resized,
            // then the source is drawn onto the canvas.
            FBitmap->SetSize(1, 1);
            FBitmap->SetPixelFormat(pf24bit);
            FBitmap->SetSize(bmp->GetWidth(), bmp->GetHeight());
            FBitmap->GetCanvas()->Draw(0, 0, bmp);
        }
    } else {
        // Any other source type is ignored: no update, no change notice.
        return;
    }
    Update();
    ImageChange();
}

// ---- The screen copy and holding the picture ------------------------------------------------

void TImagoView::SetScreenCopy(std::shared_ptr<TBitmap> Copy, Integer FullWidth, Integer FullHeight, Integer Rows) {
    // Usable only when non-empty, no larger than the full picture it stands for, and Rows is not
    // 0.
    const bool usable = Copy && Copy->GetWidth() >= 1 && Copy->GetHeight() >= 1 && FullWidth >= Copy->GetWidth() &&
                        FullHeight >= Copy->GetHeight() && Rows != 0;
    // More rows of the copy already drawn: only the rows they add are painted again.
    TRect before, after;
    const bool more = usable && Copy == FScreenCopy && TSize{FullWidth, FullHeight} == FScreenCopyOf &&
                      (FHold || !FNeedRepaint) && Rows > FScreenCopyRows && CopyBand(before);
    // Rows below 0 means every row is ready; otherwise it is capped at the copy's height.
    FScreenCopyRows = usable ? (Rows < 0 ? Copy->GetHeight() : std::min(Rows, Copy->GetHeight())) : 0;
    FScreenCopy = usable ? std::move(Copy) : nullptr;
    FScreenCopyOf = usable ? TSize{FullWidth, FullHeight} : TSize{0, 0};
    const bool whole = FScreenCopy && FScreenCopyRows >= FScreenCopy->GetHeight();
    // Once every row is in, the placeholder is dropped; while rows are missing, FRowsOverHeld lets
    // Paint lay them over a held picture.
    if (!FScreenCopy || whole) FPlaceholder.reset();
    FRowsOverHeld = FScreenCopy && !whole;
    // Any other change restarts the painted-band bookkeeping.
    if (!more) FBandPainted = 0;
    // Only the strip between the old and new band bottoms is invalidated, across the client width:
    // a band that ended at 120 and now ends at 180 repaints y 120..180.
    if (more && CopyBand(after)) {
        const TRect added = Rect(0, before.Bottom, GetClientWidth(), after.Bottom);
        FRowsAdded = true;
        InvalidateRect(&added, false);
        return;
    }
    FNeedRepaint = true;
    Invalidate();
}

void TImagoView::SetPlaceholder(std::shared_ptr<TBitmap> Picture, Integer FullWidth, Integer FullHeight) {
    // Accepted only while the view's bitmap is 1 x 1 or smaller; accepted or refused, a full
    // repaint follows.
    const bool usable = Picture && Picture->GetWidth() >= 1 && Picture->GetHeight() >= 1 && FullWidth >= 1 &&
                        FullHeight >= 1 && FBitmap->GetWidth() <= 1 && FBitmap->GetHeight() <= 1;
    FPlaceholder = usable ? std::move(Picture) : nullptr;
    FPlaceholderOf = usable ? TSize{FullWidth, FullHeight} : TSize{0, 0};
    FNeedRepaint = true;
    Invalidate();
}

void TImagoView::HoldPicture(bool Value) {
    // Holding keeps the back buffer as last painted; letting go invalidates so the pending repaint
    // runs.
    if (FHold == Value) return;
    FHold = Value;
    if (!FHold) Invalidate();
}

bool TImagoView::LoadingPlace(TSize Full, TRect& Place) {
    // Where the layout will place the picture once loaded (as UpdateLayout does, for a picture
    // that needs no scroll bar).
    const Integer cw = GetClientWidth(), ch = GetClientHeight();
    const Integer zoom = AutomaticZoom(Full.cx, Full.cy);
    if (zoom == 0) return false;
    const Integer zw = ClampZoomed(Full.cx / 100.0 * zoom);
    const Integer zh = ClampZoomed(Full.cy / 100.0 * zoom);
    // No automatic zoom, or a zoomed picture that would not fit the client, predicts nothing. 1000
    // x 500 with AutoShrink in 400 x 300: zoom min(40, 60) = 40, 400 x 200, centred at (0, 50).
    if (zw < 1 || zh < 1 || zw > cw || zh > ch) return false;
    const Integer x = FCenter ? (cw - zw) / 2 : 0, y = FCenter ? (ch - zh) / 2 : 0;
    Place = Rect(x, y, x + zw, y + zh);
    return true;
}

bool TImagoView::CopyBand(TRect& Band) {
    // Only while the bitmap is 1 x 1 or smaller and the copy has at least as many pixels as the
    // place.
    if (!FScreenCopy || FBitmap->GetWidth() > 1 || FBitmap->GetHeight() > 1) return false;
    TRect place;
    if (!LoadingPlace(FScreenCopyOf, place)) return false;
    const Integer copyW = FScreenCopy->GetWidth(), copyH = FScreenCopy->GetHeight();
    if (place.Width() > copyW || place.Height() > copyH) return false;
    // The place's height scaled by rows decoded over copy height: a 200-high place with 150 of 300
    // rows gives a band 100 high.
    Band =
        Rect(place.Left, place.Top, place.Right, place.Top + Integer(Int64(place.Height()) * FScreenCopyRows / copyH));
    return true;
}

// True when it painted something; false lets PaintTo draw the bitmap itself.
bool TImagoView::PaintScreenCopy(TCanvas* Canvas, bool OverHeld, Integer FromY) {
    const Integer cw = GetClientWidth();
    const Integer bw = FBitmap->GetWidth(), bh = FBitmap->GetHeight();
    HDC dc = Canvas->GetHandle();
    TImgDrawDIB dib;
    if (FScreenCopy && bw == FScreenCopyOf.cx && bh == FScreenCopyOf.cy) {
        // The loaded picture, shown whole at no more pixels than the whole copy holds.
        const Integer copyW = FScreenCopy->GetWidth(), copyH = FScreenCopy->GetHeight();
        // The copy stands in only when it is complete, the zoomed picture is shown whole without
        // scrolling, and the copy is no smaller than the zoomed size, so it is shrunk, never
        // enlarged.
        if (FScreenCopyRows < copyH || FExtX != FZoomedW || FExtY != FZoomedH || FZoomedW > copyW || FZoomedH > copyH ||
            FExtX < 1 || FExtY < 1 || !ImgDescribeBitmap(FScreenCopy.get(), dib))
            return false;
        const TRect place = Rect(FOffX, FOffY, FOffX + FExtX, FOffY + FExtY);
        DrawBackgroundAround(Canvas, place);
        DrawDibDraw(FDrawDib[0], dc, place.Left, place.Top, place.Width(), place.Height(), &dib.Header, dib.Bits, 0, 0,
                    copyW, copyH, 0);
        return true;
    }
    // A loaded bitmap the copy does not match is drawn normally.
    if (bw > 1 || bh > 1) return false;
    // The picture still loading: the rows of its copy decoded so far, over the placeholder, the
    // held picture or the background.
    TRect band, place;
    const bool rows = CopyBand(band) && band.Height() >= 1;
    // The placeholder is used only if it stands for the same picture as the copy, or there is no
    // copy, and never over a held picture.
    const bool placeholder = !OverHeld && FPlaceholder && (!FScreenCopy || FPlaceholderOf == FScreenCopyOf) &&
                             LoadingPlace(FPlaceholderOf, place);
    if (!rows && !placeholder) return false;
    // The DC is saved so the clip added below is undone at the end.
    const int saved = SaveDC(dc);
    // Over what the canvas shows already, only from FromY down to the rows' end.
    if (OverHeld || FromY > 0) IntersectClipRect(dc, 0, FromY, cw, rows ? band.Bottom : FromY);
    DrawBackgroundAround(Canvas, placeholder ? place : band);
    if (placeholder && ImgDescribeBitmap(FPlaceholder.get(), dib))
        DrawDibDraw(FDrawDib[0], dc, place.Left, place.Top, place.Width(), place.Height(), &dib.Header, dib.Bits, 0, 0,
                    FPlaceholder->GetWidth(), FPlaceholder->GetHeight(), 0);
    // Only the decoded rows of the copy are stretched into the band, so the band grows as rows
    // arrive.
    if (rows && ImgDescribeBitmap(FScreenCopy.get(), dib))
        DrawDibDraw(FDrawDib[0], dc, band.Left, band.Top, band.Width(), band.Height(), &dib.Header, dib.Bits, 0, 0,
                    FScreenCopy->GetWidth(), FScreenCopyRows, 0);
    RestoreDC(dc, saved);
    return true;
}

// ---- Painting --------------------------------------------------------------------------------

void TImagoView::Paint() {
    TCanvas* canvas = GetCanvas();
    // At design time only the background is painted, straight to the window.
    if (Designing()) {
        PaintTo(canvas);
        return;
    }
    // Nothing is drawn while updates are locked; the release runs Update, which invalidates.
    if (FUpdateLock > 0) return;
    if (FDoubleBuffer && FBackBuffer) {
        const Integer cw = GetClientWidth(), ch = GetClientHeight();
        // A held picture stays as painted while the buffer fits the client area.
        bool keep = FHold;
        // A buffer of the wrong size is remade and painted whole, even when holding.
        if (FBackBuffer->GetWidth() != cw || FBackBuffer->GetHeight() != ch) {
            ImgPrepareBitmap(FBackBuffer, pf24bit, cw, ch);
            FNeedRepaint = true;
            keep = false;
        }
        if (FNeedRepaint && !keep) {
            // The buffer is painted with the second DrawDib context and the blit below uses the
            // first; the swap back restores their order.
            std::swap(FDrawDib[0], FDrawDib[1]);
            PaintTo(FBackBuffer->GetCanvas());
            std::swap(FDrawDib[0], FDrawDib[1]);
            FNeedRepaint = FRowsAdded = false;
            TRect band;
            // How far the loading band reached, so later rows are painted from there down.
            FBandPainted = CopyBand(band) ? band.Bottom : 0;
        } else if ((keep && FRowsOverHeld) || FRowsAdded) {
            // Rows of the copy that came meanwhile, painted where they add to those painted:
            // over a held picture they cover it as they come, and the whole is painted once it is
            // let go (FNeedRepaint stays).
            PaintScreenCopy(FBackBuffer->GetCanvas(), keep, FBandPainted);
            // FNeedRepaint is left set here, so a held picture is painted whole once let go.
            FRowsAdded = false;
            TRect band;
            if (CopyBand(band)) FBandPainted = std::max(FBandPainted, band.Bottom);
        }
        TImgDrawDIB dib;
        if (ImgDescribeBitmap(FBackBuffer, dib))
            DrawDibDraw(FDrawDib[0], canvas->GetHandle(), 0, 0, cw, ch, &dib.Header, dib.Bits, 0, 0, cw, ch, 0);
    } else {
        PaintTo(canvas);
    }
    // The rubber band of a polygon being drawn goes on top after each paint.
    if (FPolygonDrawing) DrawRubberBand();
}

void TImagoView::DrawBackground(TCanvas* Canvas) {
    const Integer cw = GetClientWidth(), ch = GetClientHeight();
    TBrush* brush = Canvas->GetBrush();
    switch (FBackgroundStyle) {
    // 16-pixel squares alternate the background and its bitwise complement (white pairs with
    // black); the top-left square takes the complement.
    case iebsChessboard: {
        brush->SetStyle(bsSolid);
        const TColor colours[2] = {Complement(FBackground), FBackground};
        for (Integer y = 0, row = 0; y < ch; y += 16, ++row)
            for (Integer x = 0, col = 0; x < cw; x += 16, ++col) {
                brush->SetColor(colours[(row + col) & 1]);
                Canvas->FillRect(Rect(x, y, x + 16, y + 16));
            }
        break;
    }
    // The background with both diagonals of the client area in its complement.
    case iebsDiagonals: {
        brush->SetStyle(bsSolid);
        brush->SetColor(FBackground);
        Canvas->FillRect(Rect(0, 0, cw, ch));
        TPen* pen = Canvas->GetPen();
        pen->SetColor(Complement(FBackground));
        pen->SetStyle(psSolid);
        pen->SetWidth(1);
        pen->SetMode(pmCopy);
        Canvas->MoveTo(0, 0);
        Canvas->LineTo(cw, ch);
        Canvas->MoveTo(cw, 0);
        Canvas->LineTo(0, ch);
        break;
    }
    default:
        brush->SetColor(FBackground);
        brush->SetStyle(HatchOf(FBackgroundStyle));
        Canvas->FillRect(Rect(0, 0, cw, ch));
        // The brush is left solid so later fills are not hatched.
        brush->SetStyle(bsSolid);
        break;
    }
}

void TImagoView::DrawBackgroundAround(TCanvas* Canvas, const TRect& Keep) {
    // Excluding Keep from the clip makes the background fill everything around it; the DC is
    // restored afterwards.
    HDC dc = Canvas->GetHandle();
    const int saved = SaveDC(dc);
    ExcludeClipRect(dc, Keep.Left, Keep.Top, Keep.Right, Keep.Bottom);
    DrawBackground(Canvas);
    RestoreDC(dc, saved);
}

TRect TImagoView::SourceRect(bool LastPixelCorrection) const {
    // One axis: the first source pixel and how many the extent shows.
    auto axis = [LastPixelCorrection](Integer size, Integer zoomed, Integer view, Integer extent, Integer& from,
                                      Integer& to) {
        from = to = 0;
        if (zoomed == 0) return;
        const double scale = double(size) / zoomed;
        from = Integer(Round(view * scale));
        Integer count = Integer(Round(extent * scale));
        if (LastPixelCorrection && from + count > size) --count;
        to = from + count;
    };
    TRect r;
    axis(FBitmap->GetWidth(), FZoomedW, FViewX, FExtX, r.Left, r.Right);
    axis(FBitmap->GetHeight(), FZoomedH, FViewY, FExtY, r.Top, r.Bottom);
    return r;
}

void TImagoView::PaintTo(TCanvas* Canvas) {
    if (Designing()) {
        DrawBackground(Canvas);
        return;
    }
    // A loading copy, when it applies, replaces the normal drawing.
    if (PaintScreenCopy(Canvas)) return;
    const Integer cw = GetClientWidth(), ch = GetClientHeight();
    const Integer bw = FBitmap->GetWidth(), bh = FBitmap->GetHeight();
    // Without centring the background fills right of and below the extent; an empty bitmap has a
    // zero extent, so it is all background.
    if (((FExtX < cw || FExtY < ch) && !FCenter) || bh == 0) DrawBackgroundAround(Canvas, Rect(0, 0, FExtX, FExtY));
    if (bh < 1) return;
    const TRect src = SourceRect(true);
    if (FCenter) DrawBackgroundAround(Canvas, Rect(FOffX, FOffY, FOffX + FExtX, FOffY + FExtY));
    // Filtering only enlarges (zoom above 100), once the delay has run out, and for pictures of at
    // least 2 x 2; otherwise DrawDib stretches the source itself.
    const bool filtered = FZoomFilter != rfNone && FFilterDelay <= 0 && FZoom > 100 && bw >= 2 && bh >= 2 &&
                          src.Width() >= 1 && src.Height() >= 1 && FExtX >= 1 && FExtY >= 1;
    if (filtered) {
        std::unique_ptr<TBitmap> part(new TBitmap());
        // Copies only the visible source pixels, corners inclusive; a 1-bit part is widened to
        // 24-bit before resampling.
        CopyRegion(FBitmap, part.get(), src.Left, src.Top, src.Right - 1, src.Bottom - 1);
        if (part->GetPixelFormat() == pf1bit) {
            std::unique_ptr<TBitmap> wide(new TBitmap());
            Expand1BitTo24Bit(part.get(), wide.get());
            part = std::move(wide);
        }
        std::unique_ptr<TBitmap> zoomed(new TBitmap());
        ImgPrepareBitmap(zoomed.get(), pf24bit, FExtX, FExtY);
        ResampleEnlarge(part.get(), zoomed.get(), FZoomFilter);
        TImgDrawDIB dib;
        if (ImgDescribeBitmap(zoomed.get(), dib))
            DrawDibDraw(FDrawDib[0], Canvas->GetHandle(), FOffX, FOffY, FExtX, FExtY, &dib.Header, dib.Bits, 0, 0,
                        FExtX, FExtY, 0);
        return;
    }
    TImgDrawDIB dib;
    if (ImgDescribeBitmap(FBitmap, dib))
        DrawDibDraw(FDrawDib[0], Canvas->GetHandle(), FOffX, FOffY, FExtX, FExtY, &dib.Header, dib.Bits, src.Left,
                    src.Top, src.Width(), src.Height(), 0);
}

// Draws what the view shows from the canvas's top-left, without offsets; unlike PaintTo it filters
// at any zoom but 100, shrinking too, and skips the last-pixel correction.
void TImagoView::DrawVisibleImageTo(TCanvas* Canvas) {
    if (!Canvas || FBitmap->GetHeight() < 1 || FExtX < 1 || FExtY < 1) return;
    const TRect src = SourceRect(false);
    if (FZoomFilter != rfNone && FZoom != 100 && src.Width() >= 1 && src.Height() >= 1) {
        std::unique_ptr<TBitmap> part(new TBitmap());
        CopyRegion(FBitmap, part.get(), src.Left, src.Top, src.Right - 1, src.Bottom - 1);
        std::unique_ptr<TBitmap> zoomed(new TBitmap());
        ImgPrepareBitmap(zoomed.get(), pf24bit, FExtX, FExtY);
        ResampleFiltered(part.get(), zoomed.get(), FZoomFilter);
        Canvas->Draw(0, 0, zoomed.get());
        return;
    }
    TImgDrawDIB dib;
    if (ImgDescribeBitmap(FBitmap, dib))
        DrawDibDraw(FDrawDib[0], Canvas->GetHandle(), 0, 0, FExtX, FExtY, &dib.Header, dib.Bits, src.Left, src.Top,
                    src.Width(), src.Height(), 0);
}

// ---- Messages and the timer ------------------------------------------------------------------

void TImagoView::WMSize(TMessage& Message) {
    TImgView::WMSize(Message);
    Update();
}

// Reports the background as erased so the system does not fill it; PaintTo draws background and
// image.
void TImagoView::WMEraseBkgnd(TMessage& Message) { Message.Result = 1; }

void TImagoView::ScrollMessage(TMessage& Message, bool Vertical) {
    Integer mx, my;
    GetMaxViewXY(mx, my);
    Int64 target;
    if (!ImgScrollTarget(Message, Vertical ? FViewY : FViewX, Vertical ? GetClientHeight() : GetClientWidth(),
                         Vertical ? my : mx, target))
        return;
    // Cut to the range kMaxZoomed allows; SetViewX and SetViewY ignore an unchanged value and
    // MoveView clamps to 0..max.
    const Integer v = Integer(std::clamp<Int64>(target, -kMaxZoomed, kMaxZoomed));
    if (Vertical)
        SetViewY(v);
    else
        SetViewX(v);
}

void TImagoView::WMHScroll(TMessage& Message) { ScrollMessage(Message, false); }

void TImagoView::WMVScroll(TMessage& Message) { ScrollMessage(Message, true); }

void TImagoView::TimerTick(TObject* Sender) {
    // The argument tells DrawSelectionOutlines whether the call came from the view's timer.
    DrawSelectionOutlines(Sender == FTimer);
    // Counts down the pause SetZoom and MoveView start; at zero, Update invalidates so the
    // filtered image is drawn.
    if (FFilterDelay > 0) {
        --FFilterDelay;
        if (FFilterDelay == 0) Update();
    }
}
