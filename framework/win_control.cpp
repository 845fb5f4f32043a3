/*
 * Manages windowed controls: the backend window, child lists, layout, painting and focus.
 * CreateHandle runs CreateWnd, which builds the style with CreateParams and calls
 * CreateWindowHandle; DestroyHandle takes down the children's windows before its own.
 * UpdateControlState walks up the parent chain and lets UpdateShowing create windows from the
 * outside in. Children live in FControls (windowless) and FWinControls plus FTabList (windowed);
 * AlignControl lays them out through AlignControls. Painting goes into a lazily made backing
 * surface whose client offset comes from the non-client margins cached in FNC, and focus and
 * capture are the shared globals gFocus and gCapture.
 */
#include "framework/controls.h"

#include <algorithm>

#include "framework/controls_internal.h"
#include "framework/forms.h"
#include "framework/graphics.h"
#include "framework/ole.h"
#include "framework/system_metrics.h"
#include "framework/window_backend.h"
#include "framework/window_hooks.h"

using namespace lumora_controls;

// ---- TWinControl: creation and destruction ---------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {
    // The brush starts with the control's colour; CMColorChanged keeps the two in step, and
    // WMEraseBkgnd fills the background with it.
    FBrush = new TBrush();
    FBrush->SetColor(FColor);
    // The surface starts empty and Surface() makes it on first use; FreeSurface is the deleter
    // that runs on reset or destruction.
    FSurface = std::unique_ptr<TPaintSurface, void (*)(TPaintSurface*)>(nullptr, &lumora_backend::FreeSurface);
}

TWinControl::~TWinControl() {
    // Runs only while the control is still registered as live: it drops the global focus and
    // capture, kills timers and the window, and only detaches the children (clears their FParent)
    // rather than freeing them as BeforeDestruction does.
    if (LiveControls().count(this)) {
        // Destroyed with a bare delete: let go of the window and the children.
        if (gFocus == this) gFocus = nullptr;
        if (gCapture == this) gCapture = nullptr;
        lumora_detail::KillWindowTimers(this);
        if (FHandle) TWindowBackend::DestroyWindow(this);
        FHandle = nullptr;
        for (TControl* c : FControls) c->FParent = nullptr;
        for (TControl* c : FWinControls) c->FParent = nullptr;
        FControls.clear();
        FWinControls.clear();
        FTabList.clear();
    }
    // These two run on every path, live or not, so the drop-target registry and the surface never
    // outlive the control.
    lumora_detail::ForgetDropTarget(this);
    FSurface.reset();
    delete FBrush;
}

void TWinControl::BeforeDestruction() {
    // Destroying comes first, so the IsDestroying checks in AlignControl, UpdateControlState and
    // RemoveControl stop relayout and reshowing while the children are freed below.
    Destroying();
    if (LiveControls().count(this)) {
        if (FParent) RemoveFocus(true);
        if (gFocus && IsDescendantOrSelf(gFocus, this)) SetFocusWindow(nullptr);
        if (gCapture && IsDescendantOrSelf(gCapture, this)) ReleaseCapture();
        lumora_detail::KillWindowTimers(this);
        DestroyHandle();
        // Frees the children from the back, windowed ones first; the loop ends only when each Free
        // takes the child out of these lists.
        while (!FControls.empty() || !FWinControls.empty()) {
            TControl* c = !FWinControls.empty() ? static_cast<TControl*>(FWinControls.back()) : FControls.back();
            c->Free();
        }
    }
    TControl::BeforeDestruction();
}

// The control itself serves as the HWND, so asking for the handle only makes sure the window
// exists.
HWND TWinControl::GetHandle() {
    HandleNeeded();
    return this;
}

void TWinControl::HandleNeeded() {
    if (FHandle) return;
    // The parent's window is made first, so WndParent in CreateParams names a window that already
    // exists.
    if (FParent) FParent->HandleNeeded();
    CreateHandle();
}

void TWinControl::CreateHandle() {
    // FCreatingHandle blocks a nested call from inside CreateWnd; it is cleared on a throw so a
    // later call can try again.
    if (FHandle || FCreatingHandle) return;
    FCreatingHandle = true;
    try {
        CreateWnd();
    } catch (...) {
        FCreatingHandle = false;
        throw;
    }
    FCreatingHandle = false;
}

void TWinControl::CreateParams(TCreateParams& Params) {
    // Starts from default parameters each time; descendants that override this add their own
    // styles on top of these.
    Params = TCreateParams{};
    Params.Caption = FText;
    Params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    if (FControlStyle.Contains(csAcceptsControls)) {
        Params.Style |= WS_CLIPCHILDREN;
        Params.ExStyle |= WS_EX_CONTROLPARENT;
    }
    if (!FEnabled) Params.Style |= WS_DISABLED;
    if (FTabStop) Params.Style |= WS_TABSTOP;
    Params.X = FLeft;
    Params.Y = FTop;
    Params.Width = FWidth;
    Params.Height = FHeight;
    // A parented control ignores FParentWindow; with neither set, a WS_CHILD style makes CreateWnd
    // throw.
    Params.WndParent = FParent ? FParent : FParentWindow;
    Params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    Params.WinClassName = ClassName();
}

void TWinControl::CreateWnd() {
    TCreateParams params;
    CreateParams(params);
    if ((params.Style & WS_CHILD) && !params.WndParent)
        throw EInvalidOperation("Control '" + GetName() + "' has no parent window");
    // A new window starts with fresh scroll bars: those its style names are shown at once (range
    // 0..100); a recreated window keeps nothing of the old one's bars.
    for (int bar = 0; bar < 2; ++bar) {
        // Index 0 is the horizontal bar and 1 the vertical one, the same indices StyleOf reads.
        DWORD bit = bar == 0 ? WS_HSCROLL : WS_VSCROLL;
        TWindowScrollBar& sb = FScrollBars[bar];
        sb = TWindowScrollBar{};
        if (params.Style & bit) {
            sb.Shown = true;
            sb.Max = 100;
        }
    }
    // The style is stored before the window exists so that IsTopLevelCached and StyleOf read
    // FStyle once FHandle is set.
    FStyle = params.Style;
    FExStyle = params.ExStyle;
    CreateWindowHandle(params);
    // CreateWindowHandle must leave FHandle set; a null handle here throws.
    if (!FHandle) throw EOutOfResources("Error creating window");
    // The cached margins belonged to the old style, so they are recomputed on the next query.
    FNCValid = false;
    TWindowBackend::SyncGeometry(this);
    TWindowBackend::SyncScrollBars(this);
    if (!FEnabled) TWindowBackend::SetEnabled(this, false);
    // The backend gets the caption only for windows not embedded as child windows; WMSetText keeps
    // it up to date for top-level ones.
    if (!FParent || !(params.Style & WS_CHILD)) TWindowBackend::SetText(this, FText);
    InvalidateFrame();
    // The first paint erases the background unless the control declares itself opaque.
    InvalidateRect(nullptr, !FControlStyle.Contains(csOpaque));
    Perform(WM_CREATE);
    if (GetAutoSize()) AdjustSize();
}

void TWinControl::CreateWindowHandle(const TCreateParams& Params) { TWindowBackend::CreateWindow(this, Params); }

void TWinControl::DestroyHandle() {
    if (!FHandle) return;
    // Depth first: each child's window goes before the parent's own.
    for (TWinControl* c : FWinControls) c->DestroyHandle();
    DestroyWnd();
}

void TWinControl::DestroyWnd() {
    // The csDestroyingHandle flag is held for the whole teardown and cleared again if anything
    // throws.
    FControlState.Include(csDestroyingHandle);
    try {
        lumora_detail::RunDestroyWindowHooks(this);
        if (gCapture == this) ReleaseCapture();
        if (gFocus == this) {
            // The focus leaves with the window (without the form's exit notifications).
            gFocus = nullptr;
            // The focus is cleared first, and the kill-focus message goes only to a control that
            // is still live.
            if (IsLive(this)) Perform(WM_KILLFOCUS, 0);
        }
        Perform(WM_DESTROY);
        DestroyWindowHandle();
    } catch (...) {
        FControlState.Exclude(csDestroyingHandle);
        throw;
    }
    FControlState.Exclude(csDestroyingHandle);
}

void TWinControl::DestroyWindowHandle() {
    TWindowBackend::DestroyWindow(this);
    // Besides the handle, the showing state and the cached margins are reset, so a later CreateWnd
    // starts from scratch.
    FHandle = nullptr;
    FShowing = false;
    FNCValid = false;
    Perform(WM_NCDESTROY);
}

void TWinControl::RecreateWnd() {
    // Goes through a message so descendants can handle CM_RECREATEWND; without a handle there is
    // nothing to recreate.
    if (FHandle) Perform(CM_RECREATEWND);
}

void TWinControl::CMRecreateWnd(TMessage& Message) {
    bool wasFocused = Focused();
    // UpdateControlState makes the window again only if the control should show; focus comes back
    // only when a handle exists again.
    DestroyHandle();
    UpdateControlState();
    if (wasFocused && FHandle) SetFocusWindow(this);
}

void TWinControl::SetParentWindow(HWND Value) {
    if (FParentWindow == Value) return;
    // With a parent, FParentWindow is not used by CreateParams, so it is only stored; without one
    // the window is destroyed and rebuilt under the new host.
    if (FParent) {
        FParentWindow = Value;
        return;
    }
    DestroyHandle();
    FParentWindow = Value;
    UpdateControlState();
}

bool TWinControl::IsTopLevel() {
    DWORD style;
    // With a handle the live style decides; otherwise CreateParams is built anew on every call.
    if (FHandle) {
        style = FStyle;
    } else {
        TCreateParams p;
        CreateParams(p);
        style = p.Style;
    }
    return !(style & WS_CHILD);
}

// ---- Showing ---------------------------------------------------------------------------------

bool TWinControl::IsShowing() const {
    if (!FShowing) return false;
    // A child window shows only if its whole chain up shows; a child with neither parent nor
    // parent window reports false.
    if (FStyle & WS_CHILD) return FParent ? FParent->IsShowing() : (FParentWindow && FParentWindow->IsShowing());
    return true;
}

void TWinControl::UpdateControlState() {
    if (IsDestroying()) return;
    // Only inside a showing form (or a window that hosts it), or inside any other showing
    // window (a pane a dialog embeds), does a control show its window.
    TWinControl* c = this;
    // Stops at the first ancestor not showing; for example, a button in a panel of a hidden form
    // reaches the form, finds FShowing false and returns without touching any window.
    while (c->FParent) {
        c = c->FParent;
        if (!c->FShowing) return;
    }
    if (c != this || dynamic_cast<TCustomForm*>(c) || c->FParentWindow) UpdateShowing();
}

void TWinControl::UpdateShowing() {
    // Hidden while the control is invisible, reading its state, loading or being destroyed.
    bool show = FVisible && !FControlState.Contains(csReadingState) && !IsLoading() && !IsDestroying();
    if (show) {
        // Own window first, then each windowed child in list order, so children find their parent
        // window made.
        if (!FHandle) CreateHandle();
        for (size_t i = 0; i < FWinControls.size(); ++i) FWinControls[i]->UpdateShowing();
    }
    // Acts only on a real change, and puts FShowing back if the showing handler throws.
    if (FHandle && FShowing != show) {
        FShowing = show;
        try {
            Perform(CM_SHOWINGCHANGED);
        } catch (...) {
            FShowing = !show;
            throw;
        }
        // Top-level windows also report the show or hide as a position change.
        if (!FParent) lumora_detail::TopLevelPosChanged(this, show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
    }
}

void TWinControl::CMShowingChanged(TMessage& Message) {
    TWindowBackend::ShowWindow(this, FShowing, false);
}

void TWinControl::CMVisibleChanged(TMessage& Message) {
    // Focus leaves before hiding; UpdateControlState may stop early (e.g. a hidden parent), so a
    // hidden control still showing is hidden explicitly.
    if (!FVisible && FParent) RemoveFocus(false);
    UpdateControlState();
    if (!FVisible && FHandle && FShowing) {
        FShowing = false;
        Perform(CM_SHOWINGCHANGED);
    }
}

// ---- Children --------------------------------------------------------------------------------

TControl* TWinControl::GetControl(int Index) const {
    // One index space: windowless controls first, then windowed; with 2 windowless and 3 windowed,
    // index 3 is FWinControls[1].
    int n = int(FControls.size());
    if (Index < 0 || Index >= GetControlCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    if (Index < n) return FControls[size_t(Index)];
    return FWinControls[size_t(Index - n)];
}

bool TWinControl::ContainsControl(TControl* Control) const {
    // Walks up from Control, so a control counts as containing itself.
    for (TControl* c = Control; c; c = c->GetParent())
        if (c == this) return true;
    return false;
}

void TWinControl::InsertControl(TControl* AControl) {
    // Windowed children join the end of the tab order as well as the z-order list.
    AControl->FParent = this;
    if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
        FWinControls.push_back(w);
        FTabList.push_back(w);
    } else {
        FControls.push_back(AControl);
    }
    // WParam is the control and LParam 1 for an insertion (RemoveControl sends 0).
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(AControl), 1);
    // While the child is loading, its parent-following colour, font and hint are not pulled in.
    if (!AControl->IsLoading()) {
        if (AControl->FParentColor) AControl->Perform(CM_PARENTCOLORCHANGED);
        if (AControl->FParentFont) AControl->Perform(CM_PARENTFONTCHANGED);
        if (AControl->FParentShowHint) AControl->Perform(CM_PARENTSHOWHINTCHANGED);
    }
    if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
        if (w->FParentCtl3D) w->Perform(CM_PARENTCTL3DCHANGED);
    }
    AControl->UpdateAnchorRules();
    AControl->RequestAlign();
    // A windowed child may get its window now if the chain shows; a windowless one only asks to be
    // redrawn.
    if (auto* w = dynamic_cast<TWinControl*>(AControl))
        w->UpdateControlState();
    else
        AControl->Invalidate();
}

void TWinControl::RemoveControl(TControl* AControl) {
    // A control belonging to another parent is ignored.
    if (AControl->FParent != this) return;
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(AControl), 0);
    if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
        // Focus and capture leave the child and its descendants before its window is destroyed.
        w->RemoveFocus(true);
        if (gCapture && IsDescendantOrSelf(gCapture, w)) ReleaseCapture();
        w->DestroyHandle();
        FWinControls.erase(std::remove(FWinControls.begin(), FWinControls.end(), w), FWinControls.end());
        FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), w), FTabList.end());
    } else {
        if (gCaptureControl == AControl) ReleaseCapture();
        // Repaints the area the windowless control covered before it is taken from the list.
        AControl->InvalidateControl(AControl->FVisible, false);
        FControls.erase(std::remove(FControls.begin(), FControls.end(), AControl), FControls.end());
    }
    AControl->FParent = nullptr;
    // The remaining children close up, except while the parent itself is being destroyed.
    if (!IsDestroying()) Realign();
}

TControl* TWinControl::ControlAtPos(TPoint P, bool AllowDisabled, bool AllowWinControls) {
    // Bounds are half-open: with bounds {10,10,60,30}, point (60,15) misses; a hit also needs a
    // nonzero CM_HITTEST answer for the point in the control's own coordinates.
    auto hit = [&](TControl* c) {
        if (!c->FVisible || (!AllowDisabled && !c->FEnabled)) return false;
        TRect r = c->GetBoundsRect();
        if (P.X < r.Left || P.X >= r.Right || P.Y < r.Top || P.Y >= r.Bottom) return false;
        TPoint local{P.X - r.Left, P.Y - r.Top};
        return c->Perform(CM_HITTEST, 0, PointToLParam(local)) != 0;
    };
    // Lists are walked from the back, so the most recently added (topmost) control wins; windowed
    // children beat windowless ones and top-level windows are skipped.
    if (AllowWinControls)
        for (auto it = FWinControls.rbegin(); it != FWinControls.rend(); ++it)
            if (!(*it)->IsTopLevelCached() && hit(*it)) return *it;
    for (auto it = FControls.rbegin(); it != FControls.rend(); ++it)
        if (hit(*it)) return *it;
    return nullptr;
}

void TWinControl::Broadcast(TMessage& Message) {
    for (int i = 0; i < GetControlCount(); ++i) {
        // Stops at the first child that sets a nonzero Result, which stays in Message for the
        // caller.
        GetControl(i)->WndProc(Message);
        if (Message.Result != 0) return;
    }
}

void TWinControl::NotifyControls(Cardinal Msg) {
    TMessage m{Msg, 0, 0, 0};
    Broadcast(m);
}

// ---- Alignment -------------------------------------------------------------------------------

void TWinControl::DisableAlign() { ++FAlignLevel; }

void TWinControl::EnableAlign() {
    // Only when the outermost disabling ends, and only if alignment was asked for meanwhile.
    if (--FAlignLevel == 0 && FControlState.Contains(csAlignmentNeeded)) Realign();
}

void TWinControl::Realign() { AlignControl(nullptr); }

void TWinControl::AlignControl(TControl* AControl) {
    if (IsDestroying()) return;
    // FAligning blocks re-entry from the SetBounds calls that aligning makes.
    if (FAligning) return;
    // Deferred rather than lost: the csAlignmentNeeded flag is picked up by EnableAlign or Loaded.
    if (FAlignLevel > 0 || IsLoading()) {
        FControlState.Include(csAlignmentNeeded);
        return;
    }
    DisableAlign();
    try {
        TRect r = GetClientRectForAlign();
        AlignControls(AControl, r);
    } catch (...) {
        FControlState.Exclude(csAlignmentNeeded);
        --FAlignLevel;
        throw;
    }
    FControlState.Exclude(csAlignmentNeeded);
    --FAlignLevel;
    // Runs after the flag and level are restored, so an AutoSize resize can align again.
    AdjustSize();
}

namespace {

bool InsertBefore(TControl* C1, TControl* C2, TAlign A) {
    // Orders controls within one alignment; for alTop equal tops keep list order, while for
    // alBottom a later control with an equal bottom edge goes first and lands nearest the bottom.
    switch (A) {
    case alTop: return C1->GetTop() < C2->GetTop();
    case alBottom: return C1->GetTop() + C1->GetHeight() >= C2->GetTop() + C2->GetHeight();
    case alLeft: return C1->GetLeft() < C2->GetLeft();
    case alRight: return C1->GetLeft() + C1->GetWidth() >= C2->GetLeft() + C2->GetWidth();
    default: return false;
    }
}

}  // namespace

void TWinControl::AlignControls(TControl* AControl, TRect& Rect) {
    // The border width shrinks the area on every side before anything is placed.
    if (FBorderWidth > 0) {
        Rect.Left += FBorderWidth;
        Rect.Top += FBorderWidth;
        Rect.Right -= FBorderWidth;
        Rect.Bottom -= FBorderWidth;
    }
    FAligning = true;
    try {
        auto doAlign = [&](TAlign a) {
            std::vector<TControl*> list;
            // The control that triggered the alignment is placed first in its group, ahead of the
            // sorted ones.
            if (AControl && AControl->FParent == this && AControl->FAlign == a && AControl->FVisible) list.push_back(AControl);
            for (int i = 0; i < GetControlCount(); ++i) {
                TControl* c = GetControl(i);
                if (c == AControl || c->FAlign != a || !c->FVisible) continue;
                if (auto* w = dynamic_cast<TWinControl*>(c); w && w->IsTopLevelCached()) continue;
                size_t j = 0;
                while (j < list.size() && !InsertBefore(c, list[j], a)) ++j;
                list.insert(list.begin() + long(j), c);
            }
            for (TControl* c : list) {
                // Each case replaces only the fields its alignment owns; alCustom and others keep
                // their current bounds.
                Integer l = c->FLeft, t = c->FTop, w = c->FWidth, h = c->FHeight;
                switch (a) {
                case alTop: l = Rect.Left; t = Rect.Top; w = Rect.Width(); break;
                case alBottom: l = Rect.Left; w = Rect.Width(); t = Rect.Bottom - h; break;
                case alLeft: l = Rect.Left; t = Rect.Top; h = Rect.Height(); break;
                case alRight: t = Rect.Top; h = Rect.Height(); l = Rect.Right - w; break;
                case alClient: l = Rect.Left; t = Rect.Top; w = Rect.Width(); h = Rect.Height(); break;
                default: break;
                }
                // Once the area is used up its width or height can go negative; sizes are clamped
                // to zero.
                if (w < 0) w = 0;
                if (h < 0) h = 0;
                c->SetBounds(l, t, w, h);
                // The control may have refused part of the size (constraints): the rest of the
                // area follows what it took.
                switch (a) {
                // The area shrinks by the size the control took: a top control asked for 30 but
                // held to 20 moves Rect.Top down by 20.
                case alTop: Rect.Top += c->FHeight; break;
                // With Rect.Bottom 200 and height 50 the control is put at 150; if it keeps only
                // 40, Rect.Bottom becomes 160 and the control moves down to 160 so it still meets
                // the edge.
                case alBottom: Rect.Bottom -= c->FHeight; if (c->FTop != Rect.Bottom) c->SetBounds(c->FLeft, Rect.Bottom, c->FWidth, c->FHeight); break;
                case alLeft: Rect.Left += c->FWidth; break;
                case alRight: Rect.Right -= c->FWidth; if (c->FLeft != Rect.Right) c->SetBounds(Rect.Right, c->FTop, c->FWidth, c->FHeight); break;
                default: break;
                }
            }
        };
        // Top and bottom take the full width first, left and right then get the height that
        // remains, and client takes the rest.
        doAlign(alTop);
        doAlign(alBottom);
        doAlign(alLeft);
        doAlign(alRight);
        doAlign(alClient);
        doAlign(alCustom);
        // Anchored controls keep their distances to the anchored sides.
        TRect cr = GetClientRect();
        for (int i = 0; i < GetControlCount(); ++i) {
            TControl* c = GetControl(i);
            // Only unaligned controls with a recorded parent size (X not negative) and anchors
            // other than the plain left-top pair are moved.
            if (c->FAlign != alNone || c->FAnchorParentSize.X < 0) continue;
            if (c->FAnchors == TAnchors{akLeft, akTop}) continue;
            if (auto* w = dynamic_cast<TWinControl*>(c); w && w->IsTopLevelCached()) continue;
            // With a control at left 20 and width 50 anchored right only, a parent grown from 300
            // to 340 gives dx 40 and left 60; with neither side anchored it moves by dx/2, 20.
            Integer dx = cr.Width() - c->FAnchorParentSize.X;
            Integer dy = cr.Height() - c->FAnchorParentSize.Y;
            const TRect& o = c->FAnchorOrigin;
            Integer l = o.Left, w = o.Width(), t = o.Top, h = o.Height();
            bool ak_l = c->FAnchors.Contains(akLeft), ak_r = c->FAnchors.Contains(akRight);
            bool ak_t = c->FAnchors.Contains(akTop), ak_b = c->FAnchors.Contains(akBottom);
            if (ak_l && ak_r) w += dx;
            else if (ak_r) l += dx;
            else if (!ak_l) l += dx / 2;
            if (ak_t && ak_b) h += dy;
            else if (ak_b) t += dy;
            else if (!ak_t) t += dy / 2;
            // Positions come from the recorded origin, not the current bounds, so repeated resizes
            // do not add up.
            c->SetBounds(l, t, std::max(0, w), std::max(0, h));
        }
    } catch (...) {
        FAligning = false;
        throw;
    }
    FAligning = false;
}

bool TWinControl::CanAutoSize(Integer& NewWidth, Integer& NewHeight) {
    // Fit the visible children (aligned ones keep their own extent).
    Integer right = 0, bottom = 0;
    bool any = false;
    for (int i = 0; i < GetControlCount(); ++i) {
        TControl* c = GetControl(i);
        if (!c->FVisible) continue;
        any = true;
        // Controls aligned across the width count only their width, not their position; a control
        // at left 10 and width 50 counts 60 unless top-, bottom- or client-aligned, then 50.
        if (c->FAlign != alClient && c->FAlign != alTop && c->FAlign != alBottom) right = std::max(right, c->FLeft + c->FWidth);
        else right = std::max(right, c->FWidth);
        if (c->FAlign != alClient && c->FAlign != alLeft && c->FAlign != alRight) bottom = std::max(bottom, c->FTop + c->FHeight);
        else bottom = std::max(bottom, c->FHeight);
    }
    // With no visible child there is nothing to fit, and the size is left alone.
    if (!any) return false;
    TRect m = GetNonClientMargins();
    NewWidth = right + FBorderWidth + m.Left + m.Right;
    NewHeight = bottom + FBorderWidth + m.Top + m.Bottom;
    return true;
}

void TWinControl::Loaded() {
    TControl::Loaded();
    // Realigns when alignment was deferred during loading or there are any children, then shows
    // the window if the chain allows.
    if (FControlState.Contains(csAlignmentNeeded) || !FControls.empty() || !FWinControls.empty()) Realign();
    UpdateControlState();
}

void TWinControl::SetZOrder(bool TopMost) {
    if (!FParent) {
        if (FHandle) TWindowBackend::SetZOrder(this, TopMost);
        return;
    }
    // Moving within FWinControls changes which child ControlAtPos finds first and the order
    // AlignControls reads; the end of the list is the top.
    auto& list = FParent->FWinControls;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    list.erase(it);
    if (TopMost)
        list.push_back(this);
    else
        list.insert(list.begin(), this);
    if (FHandle) TWindowBackend::SetZOrder(this, TopMost);
}

void TWinControl::ChangeScale(Integer M, Integer D) {
    // Alignment is held off while children scale, and EnableAlign realigns once at the end if any
    // scaling asked for it.
    DisableAlign();
    try {
        for (int i = 0; i < GetControlCount(); ++i) GetControl(i)->ChangeScale(M, D);
        TControl::ChangeScale(M, D);
    } catch (...) {
        EnableAlign();
        throw;
    }
    EnableAlign();
}

// ---- TWinControl: geometry -------------------------------------------------------------------

void TWinControl::StyleOf(DWORD& Style, DWORD& ExStyle) {
    if (FHandle) {
        Style = FStyle;
        ExStyle = FExStyle;
        return;
    }
    TCreateParams p;
    CreateParams(p);
    Style = p.Style;
    ExStyle = p.ExStyle;
    // Without a handle the scroll bars' shown state adds their style bits to what CreateParams
    // gives.
    if (FScrollBars[0].Shown) Style |= WS_HSCROLL;
    if (FScrollBars[1].Shown) Style |= WS_VSCROLL;
}

TRect TWinControl::SystemFrame() {
    DWORD style, ex;
    StyleOf(style, ex);
    TRect f;
    // Child windows and undecorated ones have no system frame.
    if ((style & WS_CHILD) || !Decorated(style)) return f;
    Integer frame;
    // Frame thickness comes from the style: sizable, dialog or thin border metric.
    if (style & WS_THICKFRAME)
        frame = GetSystemMetrics(SM_CXFRAME);
    else if ((style & WS_DLGFRAME) || (ex & WS_EX_DLGMODALFRAME))
        frame = GetSystemMetrics(SM_CXDLGFRAME);
    else
        frame = GetSystemMetrics(SM_CXBORDER);
    f = {frame, frame, frame, frame};
    if ((style & WS_CAPTION) == WS_CAPTION)
        f.Top += GetSystemMetrics((ex & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    return f;
}

TRect TWinControl::StandardMargins() {
    DWORD style, ex;
    StyleOf(style, ex);
    TRect m = SystemFrame();
    // Top-level windows also count the menu bar height, added to the top margin.
    bool top = !(style & WS_CHILD);
    // The menu bar lies inside the window, above the client area.
    if (top) m.Top += MenuBarHeight();
    Integer b = 0;
    // For child or undecorated windows the border styles are counted here, since SystemFrame
    // returned nothing for them.
    if (!top || !Decorated(style)) {
        if (style & WS_THICKFRAME)
            b += GetSystemMetrics(SM_CXFRAME);
        else if (style & WS_DLGFRAME)
            b += GetSystemMetrics(SM_CXDLGFRAME);
        else if (style & WS_BORDER)
            b += GetSystemMetrics(SM_CXBORDER);
    }
    if (ex & WS_EX_CLIENTEDGE) b += GetSystemMetrics(SM_CXEDGE);
    if (ex & WS_EX_STATICEDGE) b += GetSystemMetrics(SM_CXBORDER);
    m.Left += b;
    m.Top += b;
    m.Right += b;
    m.Bottom += b;
    return m;
}

TRect TWinControl::GetNonClientMargins() {
    // Margins are cached only while a handle exists; CreateWnd, FrameChanged and
    // DestroyWindowHandle clear the cache.
    if (FHandle && FNCValid) return FNC;
    TRect window{0, 0, FWidth, FHeight};
    TRect rc = window;
    // WM_NCCALCSIZE shrinks the full window rectangle to the client one; for a 200x100 window
    // returned as {2,22,198,98}, the margins are {2,22,2,2}.
    Perform(WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&rc));
    TRect m{rc.Left - window.Left, rc.Top - window.Top, window.Right - rc.Right, window.Bottom - rc.Bottom};
    if (FHandle) {
        FNC = m;
        FNCValid = true;
    }
    return m;
}

void TWinControl::WMNCCalcSize(TMessage& Message) { DefaultHandler(Message); }

void TWinControl::FrameChanged() {
    FNCValid = false;
    if (FHandle) {
        TWindowBackend::SyncGeometry(this);
        TWindowBackend::SyncScrollBars(this);
        InvalidateFrame();
    }
}

TRect TWinControl::ClientRectOf() {
    TRect m = GetNonClientMargins();
    // Clamped so a window smaller than its margins gives an empty client area, not negative sizes.
    return {0, 0, std::max(0, FWidth - m.Left - m.Right), std::max(0, FHeight - m.Top - m.Bottom)};
}

TPoint TWinControl::GetClientOriginOf() {
    TRect m = GetNonClientMargins();
    TPoint o;
    // A child's origin adds its position to the parent's client origin; a top-level window uses
    // its own Left and Top.
    if (FParent && !IsTopLevelCached()) {
        TPoint p = FParent->GetClientOrigin();
        o = {p.X + FLeft, p.Y + FTop};
    } else {
        o = {FLeft, FTop};
    }
    return {o.X + m.Left, o.Y + m.Top};
}

bool TWinControl::IsTopLevelCached() {
    if (FHandle) return !(FStyle & WS_CHILD);
    // A parentless control without a handle counts as top-level without building parameters.
    if (!FParent) return true;
    return IsTopLevel();
}

void TWinControl::WMSetText(TMessage& Message) {
    TControl::WMSetText(Message);
    if (FHandle && IsTopLevelCached()) TWindowBackend::SetText(this, FText);
}

void TWinControl::WMWindowPosChanged(TMessage& Message) {
    // The geometry is not pushed back to the backend while FBackendMoving is set.
    if (FHandle && !FBackendMoving) TWindowBackend::SyncGeometry(this);
    // WParam bit 1 marks a size change (sends WM_SIZE with the client size) and bit 2 a move
    // (sends WM_MOVE with the client origin, cast through 16 bits so negatives survive).
    if (Message.WParam & 1) {
        TRect cr = GetClientRect();
        Perform(WM_SIZE, SIZE_RESTORED, MAKELPARAM(Word(cr.Right), Word(cr.Bottom)));
        InvalidateFrame();
    }
    if (Message.WParam & 2) {
        TPoint o = GetClientOrigin();
        Perform(WM_MOVE, 0, MAKELPARAM(Word(int16_t(o.X)), Word(int16_t(o.Y))));
    }
}

void TWinControl::WMSize(TMessage& Message) {
    DefaultHandler(Message);
    // Children are realigned first, then OnResize-style handling runs unless loading.
    Realign();
    if (!IsLoading()) Resize();
}

void TWinControl::WMMove(TMessage& Message) { DefaultHandler(Message); }

void TWinControl::SetBorderWidth(Integer Value) {
    if (FBorderWidth == Value) return;
    FBorderWidth = Value;
    Realign();
    Invalidate();
}

void TWinControl::SetCtl3D(bool Value) {
    // An explicit value turns off following the parent, even when the value itself does not
    // change.
    if (FCtl3D == Value && !FParentCtl3D) return;
    FCtl3D = Value;
    FParentCtl3D = false;
    Perform(CM_CTL3DCHANGED);
}

void TWinControl::SetParentCtl3D(bool Value) {
    if (FParentCtl3D == Value) return;
    FParentCtl3D = Value;
    if (Value && FParent) Perform(CM_PARENTCTL3DCHANGED);
}

void TWinControl::CMCtl3DChanged(TMessage& Message) {
    for (TWinControl* c : FWinControls) c->Perform(CM_PARENTCTL3DCHANGED);
}

void TWinControl::CMParentCtl3DChanged(TMessage& Message) {
    if (FParentCtl3D && FParent) {
        // Copies the parent's setting and passes the change down only when it differs.
        bool v = FParent->GetCtl3D();
        if (v != FCtl3D) {
            FCtl3D = v;
            Perform(CM_CTL3DCHANGED);
        }
        FParentCtl3D = true;
    }
}

void TWinControl::CMColorChanged(TMessage& Message) {
    // The brush follows the colour before the children, which may follow the parent's colour, are
    // told.
    FBrush->SetColor(FColor);
    TControl::CMColorChanged(Message);
    for (int i = 0; i < GetControlCount(); ++i) GetControl(i)->Perform(CM_PARENTCOLORCHANGED);
}

void TWinControl::CMFontChanged(TMessage& Message) {
    TControl::CMFontChanged(Message);
    for (int i = 0; i < GetControlCount(); ++i) GetControl(i)->Perform(CM_PARENTFONTCHANGED);
}

void TWinControl::FontChanged() { TControl::FontChanged(); }

void TWinControl::CMEnabledChanged(TMessage& Message) {
    // Disabling moves focus away and cancels any capture held inside this control.
    if (!FEnabled && FParent) RemoveFocus(false);
    if (!FEnabled && gCapture && IsDescendantOrSelf(gCapture, this)) gCapture->Perform(WM_CANCELMODE);
    if (FHandle) TWindowBackend::SetEnabled(this, FEnabled);
    TControl::CMEnabledChanged(Message);
}

// ---- TWinControl: painting -------------------------------------------------------------------

TPaintSurface* TWinControl::Surface() {
    // The surface covers the window minus the system frame; its client rectangle is offset by the
    // margins beyond that frame, and the geometry is reset on every call.
    if (!FSurface) FSurface.reset(lumora_backend::NewSurface(this));
    TRect sys = SystemFrame();
    TRect m = GetNonClientMargins();
    Integer w = std::max(0, FWidth - sys.Left - sys.Right);
    Integer h = std::max(0, FHeight - sys.Top - sys.Bottom);
    TRect client{m.Left - sys.Left, m.Top - sys.Top, 0, 0};
    TRect cr = GetClientRect();
    client.Right = client.Left + cr.Right;
    client.Bottom = client.Top + cr.Bottom;
    lumora_backend::SurfaceSetGeometry(FSurface.get(), w, h, client);
    return FSurface.get();
}

TCanvas* TWinControl::SurfaceCanvas() { return lumora_backend::SurfaceCanvas(Surface()); }

TCanvas* TWinControl::GetWindowCanvas() {
    TPaintSurface* s = Surface();
    lumora_backend::SurfaceTouched(s);
    return lumora_backend::SurfaceWindowCanvas(s);
}

void TWinControl::InvalidateRect(const TRect* R, bool Erase) {
    if (FrameworkPainted()) lumora_backend::SurfaceInvalidate(Surface(), R, Erase);
    if (!FHandle) return;
    // Only the client area is shown again: the frame and the scroll bars along it keep theirs.
    const TRect r = R ? *R : ClientRectOf();
    TRect m = GetNonClientMargins();
    TRect sys = SystemFrame();
    TRect wr{r.Left + m.Left - sys.Left, r.Top + m.Top - sys.Top, r.Right + m.Left - sys.Left,
             r.Bottom + m.Top - sys.Top};
    TWindowBackend::InvalidateWindow(this, &wr);
}

void TWinControl::ValidateRect(const TRect* R) {
    if (FrameworkPainted()) lumora_backend::SurfaceValidate(Surface(), R);
}

void TWinControl::InvalidateFrame() {
    if (!FrameworkPainted()) return;
    lumora_backend::SurfaceInvalidateFrame(Surface());
    if (FHandle) TWindowBackend::InvalidateWindow(this, nullptr);
}

void TWinControl::Invalidate() { InvalidateRect(nullptr, !FControlStyle.Contains(csOpaque)); }

void TWinControl::Update() {
    // Paint what is marked, into the backing image, then show it.
    if (FrameworkPainted()) {
        TPaintSurface* s = Surface();
        // The frame is painted before the client area, each only when marked invalid, and the
        // window is then shown.
        if (lumora_backend::SurfaceFrameInvalid(s)) Perform(WM_NCPAINT, 1);
        if (lumora_backend::SurfaceHasInvalid(s)) Perform(WM_PAINT);
    }
    if (FHandle) TWindowBackend::UpdateWindow(this);
}

void TWinControl::Repaint() {
    Invalidate();
    Update();
}

void TWinControl::WMPaint(TMessage& Message) { PaintHandler(Message); }

void TWinControl::PaintHandler(TMessage& Message) {
    if (!FrameworkPainted()) {
        DefaultHandler(Message);
        return;
    }
    TPaintSurface* s = Surface();
    bool erase = false;
    TRect clip;
    // A false start means nothing is to be painted; once started, the paint is always ended, even
    // on a throw.
    if (!lumora_backend::SurfaceBeginPaint(s, erase, clip)) return;
    try {
        TCanvas* dc = lumora_backend::SurfaceCanvas(s);
        // Background first, then the control's own painting, then windowless children on top.
        if (erase) Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc));
        PaintWindow(dc);
        PaintControls(dc, nullptr);
    } catch (...) {
        lumora_backend::SurfaceEndPaint(s);
        throw;
    }
    lumora_backend::SurfaceEndPaint(s);
}

void TWinControl::PaintWindow(TCanvas* DC) {
    TMessage m{WM_PAINT, reinterpret_cast<WPARAM>(DC), 0, 0};
    DefaultHandler(m);
}

void TWinControl::PaintControls(TCanvas* DC, TControl* First) {
    // Starts from First when it is a windowless child, else from the start; windowed children
    // paint through their own surfaces.
    size_t start = 0;
    if (First) {
        auto it = std::find(FControls.begin(), FControls.end(), First);
        if (it != FControls.end()) start = size_t(it - FControls.begin());
    }
    TRect clip = DC ? DC->GetClipRect() : GetClientRect();
    for (size_t i = start; i < FControls.size(); ++i) {
        auto* c = dynamic_cast<TGraphicControl*>(FControls[i]);
        if (!c || !c->FVisible) continue;
        TRect b = c->GetBoundsRect();
        // Children entirely outside the clip rectangle are skipped.
        if (b.Right <= clip.Left || b.Left >= clip.Right || b.Bottom <= clip.Top || b.Top >= clip.Bottom) continue;
        c->PaintOn(Surface());
    }
}

void TWinControl::WMEraseBkgnd(TMessage& Message) {
    auto* dc = reinterpret_cast<TCanvas*>(Message.WParam);
    if (dc) {
        dc->GetBrush()->SetColor(FBrush->GetColor());
        dc->GetBrush()->SetStyle(bsSolid);
        dc->FillRect(dc->GetClipRect());
    }
    // Reports the background as erased even when no canvas came with the message.
    Message.Result = 1;
}

void TWinControl::WMNCPaint(TMessage& Message) { DefaultHandler(Message); }

void TWinControl::PaintTo(TCanvas* Canvas, Integer X, Integer Y) {
    if (FrameworkPainted()) {
        // Painting pending regions first makes the copied image current; windowless children are
        // part of this surface.
        Update();
        lumora_backend::SurfaceDrawTo(Surface(), Canvas, X, Y);
    }
    // Windowed children are drawn after, at their offsets, recursing through their own children;
    // top-level ones are left out.
    for (TWinControl* c : FWinControls) {
        if (!c->FVisible || c->IsTopLevelCached()) continue;
        c->PaintTo(Canvas, X + c->FLeft, Y + c->FTop);
    }
}

// ---- TWinControl: focus and tab order --------------------------------------------------------

Integer TWinControl::GetTabOrder() const {
    // -1 when there is no parent or the control is not in its tab list.
    if (!FParent) return -1;
    auto& l = FParent->FTabList;
    auto it = std::find(l.begin(), l.end(), this);
    return it == l.end() ? -1 : Integer(it - l.begin());
}

void TWinControl::SetTabOrder(Integer Value) {
    if (!FParent) return;
    auto& l = FParent->FTabList;
    auto it = std::find(l.begin(), l.end(), this);
    if (it == l.end()) return;
    l.erase(it);
    // The position is clamped: with three other controls a Value of 7 puts this one last, at 3.
    if (Value < 0) Value = 0;
    if (size_t(Value) > l.size()) Value = Integer(l.size());
    l.insert(l.begin() + Value, this);
}

void TWinControl::SetTabStop(bool Value) {
    if (FTabStop == Value) return;
    FTabStop = Value;
    Perform(CM_TABSTOPCHANGED);
}

bool TWinControl::CanFocus() {
    TCustomForm* form = GetParentForm(this);
    // Outside a form, the control must be visible, enabled and top-level.
    if (!form) return FVisible && FEnabled && IsTopLevelCached();
    // Inside a form every control up to, but not including, the form must be visible and enabled.
    for (TControl* c = this; c && c != form; c = c->GetParent())
        if (!c->FVisible || !c->FEnabled) return false;
    return true;
}

bool TWinControl::Focused() { return FHandle && gFocus == this; }

void TWinControl::SetFocus() {
    TCustomForm* form = GetParentForm(this);
    // Inside a form the form decides, through FocusControl; otherwise an unfocusable control
    // throws.
    if (form && form != this) {
        form->FocusControl(this);
        return;
    }
    if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    HandleNeeded();
    SetFocusWindow(this);
}

void TWinControl::RemoveFocus(bool Removing) {
    if (TCustomForm* form = GetParentForm(this)) form->DefocusControl(this, Removing);
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) {
    // Pre-order: each control is followed by its own tab list, so nested controls follow their
    // container.
    for (TWinControl* c : FTabList) {
        List.push_back(c);
        c->GetTabOrderList(List);
    }
}

TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent) {
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty()) return nullptr;
    int n = int(list.size());
    auto found = std::find(list.begin(), list.end(), CurControl);
    // Without CurControl, forward starts at the last entry so the first step wraps to 0, and
    // backward starts at 0 so the first step goes to n-1.
    int start = found == list.end() ? (GoForward ? n - 1 : 0) : int(found - list.begin());
    int i = start;
    // One full cycle at most: with 4 entries and CurControl at 3, forward tries 0, 1, 2, then 3,
    // which is skipped as CurControl, and returns null.
    do {
        if (GoForward) {
            if (++i == n) i = 0;
        } else {
            if (i == 0) i = n;
            --i;
        }
        TWinControl* c = list[size_t(i)];
        if (c != CurControl && (!CheckTabStop || c->FTabStop) && (!CheckParent || c->FParent == this) && c->CanFocus())
            return c;
    } while (i != start);
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
    // When tab stops are ignored only direct children qualify, and the other way round.
    TWinControl* c = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop);
    if (c) c->SetFocus();
}

void TWinControl::DoEnter() {
    if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}

void TWinControl::CMEnter(TMessage& Message) { DoEnter(); }
void TWinControl::CMExit(TMessage& Message) { DoExit(); }
// The focus change goes to every child until one sets a nonzero result.
void TWinControl::CMFocusChanged(TMessage& Message) { Broadcast(Message); }

void TWinControl::WMSetFocus(TMessage& Message) { DefaultHandler(Message); }
void TWinControl::WMKillFocus(TMessage& Message) { DefaultHandler(Message); }
