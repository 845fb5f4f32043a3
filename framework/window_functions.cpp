/*
 * Win32-style window functions over TWinControl objects, where an HWND value is a TWinControl
 * pointer. Each function first checks the control with IsLive, then changes the control's state,
 * mirrors the change on the widget through TWindowBackend and sends the messages a Windows program
 * expects (WM_KILLFOCUS and WM_SETFOCUS, WM_CAPTURECHANGED, WM_SHOWWINDOW, WM_WINDOWPOSCHANGED,
 * WM_SIZE). Focus and capture live in the shared globals gFocus, gCapture and gCaptureControl,
 * which later calls read back. The scroll bar functions all write the control's FScrollBars
 * entries, where index 0 is horizontal and 1 vertical, and then call ScrollBarsChanged, which
 * resizes the client area when a bar appears or goes and syncs the bars with the widget.
 */
#include "framework/controls.h"

#include <algorithm>

#include "framework/controls_internal.h"
#include "framework/forms.h"
#include "framework/system_metrics.h"
#include "framework/window_backend.h"
#include "framework/window_hooks.h"

using namespace lumora_controls;

// ---- Focus and capture -----------------------------------------------------------------------

HWND GetFocus() { return gFocus; }

// Returns the window that had the focus before. A Wnd that is not live leaves the focus as it is,
// and nullptr takes the focus from every window.
HWND SetFocusWindow(HWND Wnd) {
    if (Wnd && !IsLive(Wnd)) return gFocus;
    HWND old = gFocus;
    if (Wnd == old) return old;
    if (Wnd) {
        TWinControl* top = lumora_detail::TopLevelOf(Wnd);
        // The toolkit hands the focus on from a child whose window goes: inside a window that is
        // being destroyed nothing takes it.
        if (top && top->GetComponentState().Contains(csDestroying)) return old;
        // The widget must exist before TWindowBackend::FocusWindow can give it the keyboard.
        Wnd->HandleNeeded();
        // A window is focused inside the active top-level window: activate it first.
        if (top && top != lumora_detail::ActiveTopLevel() && !lumora_detail::NeverActivates(top)) {
            lumora_detail::ActivateTopLevel(top);
            // Activating the top-level window can itself focus Wnd, and then the focus messages
            // have already been sent, so nothing more is done here.
            if (gFocus == Wnd) return old;
        }
    }
    // gFocus changes before WM_KILLFOCUS, so the old window's handler already sees the new focus
    // in GetFocus.
    gFocus = Wnd;
    if (old && IsLive(old)) old->Perform(WM_KILLFOCUS, reinterpret_cast<WPARAM>(Wnd));
    // A WM_KILLFOCUS handler that moved the focus somewhere else wins, and Wnd then gets no
    // WM_SETFOCUS.
    if (gFocus != Wnd) return old;
    if (Wnd) {
        TWindowBackend::FocusWindow(Wnd);
        Wnd->Perform(WM_SETFOCUS, reinterpret_cast<WPARAM>(old));
    }
    return old;
}

HWND GetCapture() { return gCapture; }

// A window that is not live is taken as nullptr, which releases the capture. The old window learns
// of the change through WM_CAPTURECHANGED, with the new capture window in LPARAM.
HWND SetCapture(HWND Wnd) {
    if (Wnd && !IsLive(Wnd)) Wnd = nullptr;
    HWND old = gCapture;
    if (old == Wnd) return old;
    gCapture = Wnd;
    // gCaptureControl survives only when it is the new capture window or a child of it, which is
    // how a control without a window captures through its parent. Otherwise it falls back to Wnd
    // itself.
    if (gCaptureControl && gCaptureControl != Wnd && (!Wnd || gCaptureControl->GetParent() != Wnd))
        gCaptureControl = nullptr;
    if (Wnd && !gCaptureControl) gCaptureControl = Wnd;
    TWindowBackend::CaptureMouse(Wnd);
    if (old && IsLive(old)) old->Perform(WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(Wnd));
    return old;
}

// Returns true even when nothing held the capture.
bool ReleaseCapture() {
    gCaptureControl = nullptr;
    SetCapture(nullptr);
    return true;
}

// The control that gets the captured mouse: gCaptureControl while it still belongs to the capture
// window, else the capture window itself.
TControl* GetCaptureControl() {
    if (!gCapture) return nullptr;
    if (gCaptureControl && (gCaptureControl == gCapture || gCaptureControl->GetParent() == gCapture))
        return gCaptureControl;
    return gCapture;
}

// A control without a window of its own captures through its parent window. A control with neither
// a window nor a parent releases the capture.
void SetCaptureControl(TControl* Control) {
    if (!Control) {
        ReleaseCapture();
        return;
    }
    HWND wnd = dynamic_cast<TWinControl*>(Control);
    if (!wnd) wnd = Control->GetParent();
    if (!wnd) {
        ReleaseCapture();
        return;
    }
    if (gCapture == wnd) {
        gCaptureControl = Control;
        return;
    }
    // Set before SetCapture so that SetCapture keeps it as a child of wnd. It is set again
    // afterwards in case the old window's WM_CAPTURECHANGED handler changed it.
    gCaptureControl = Control;
    SetCapture(wnd);
    gCaptureControl = Control;
}

TWinControl* FindControl(HWND Handle) { return IsLive(Handle) ? Handle : nullptr; }

// Walks to the root of the parent chain. Null when that root is not a form.
TCustomForm* GetParentForm(TControl* Control) {
    if (!Control) return nullptr;
    while (Control->GetParent()) Control = Control->GetParent();
    return dynamic_cast<TCustomForm*>(Control);
}

// Like GetParentForm, but throws EInvalidOperation instead of returning null.
TCustomForm* ValidParentForm(TControl* Control) {
    TCustomForm* f = GetParentForm(Control);
    if (!f)
        throw EInvalidOperation("Control '" + (Control ? Control->GetName() : std::string()) + "' has no parent form");
    return f;
}

TWinControl* FindVCLWindow(TPoint Pos) { return lumora_detail::WindowAtScreenPoint(Pos); }

// The control under Pos inside the windowed control found there, or that window itself when no
// child control is hit.
TControl* FindDragTarget(TPoint Pos, bool AllowDisabled) {
    TWinControl* w = lumora_detail::WindowAtScreenPoint(Pos);
    if (!w) return nullptr;
    TControl* c = w->ControlAtPos(w->ScreenToClient(Pos), AllowDisabled);
    return c ? c : w;
}

// ---- Windows ---------------------------------------------------------------------------------

void lumora_detail::TopLevelPosChanged(TWinControl* Wnd, UINT Flags) {
    // Only live windows without a parent are told. The current bounds go out with NOSIZE, NOMOVE,
    // NOZORDER and NOACTIVATE added, so a handler reads only the show, hide or frame change in
    // Flags.
    if (!IsLive(Wnd) || Wnd->GetParent()) return;
    TWindowPos pos{Wnd, nullptr, Wnd->GetLeft(), Wnd->GetTop(), Wnd->GetWidth(), Wnd->GetHeight(),
                   Flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE};
    SendMessage(Wnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

// The maximised size covers the union of all monitors, starting from the primary screen, plus the
// system frame, and the maximised position pushes the frame off screen. For example, a union 1920
// wide with 8-pixel side frames gives ptMaxSize.x 1936 and ptMaxPosition (-8, -8). The control may
// still change the values in WM_GETMINMAXINFO.
TMinMaxInfo lumora_detail::WindowSizeLimits(TWinControl* Wnd) {
    TRect screens = lumora_backend::PrimaryScreenRect();
    for (Integer i = 0; i < lumora_backend::MonitorCount(); ++i) {
        TRect m = lumora_backend::MonitorRect(i);
        UnionRect(&screens, &screens, &m);
    }
    TRect f = TWindowBackend::SystemFrame(Wnd);
    TMinMaxInfo info;
    info.ptMaxSize = {screens.Width() + f.Left + f.Right, screens.Height() + f.Left + f.Right};
    info.ptMaxPosition = {-f.Left, -f.Left};
    info.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    info.ptMaxTrackSize = info.ptMaxSize;
    if (IsLive(Wnd)) Wnd->Perform(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return info;
}

// Unlike most functions here, this one also needs an allocated handle, so a live control whose
// widget does not exist yet is not a window.
bool IsWindow(HWND Wnd) { return IsLive(Wnd) && Wnd->HandleAllocated(); }

bool IsWindowVisible(HWND Wnd) { return IsWindow(Wnd) && TWindowBackend::IsWindowVisible(Wnd); }

bool IsWindowOnScreen(HWND Wnd) {
    return IsWindow(Wnd) && TWindowBackend::IsWindowOnScreen(Wnd);
}

bool IsWindowEnabled(HWND Wnd) { return IsLive(Wnd) && Wnd->GetEnabled(); }

// Returns true when the window was disabled before the call, as the Win32 function does.
bool EnableWindow(HWND Wnd, bool Enable) {
    if (!IsLive(Wnd)) return false;
    bool wasDisabled = !Wnd->GetEnabled();
    Wnd->SetEnabled(Enable);
    return wasDisabled;
}

// Returns whether the widget was visible before the call. Minimising and maximising change the
// window state (1 and 2 as TWindowState) without showing a hidden window.
bool ShowWindow(HWND Wnd, Integer CmdShow) {
    if (!IsLive(Wnd)) return false;
    // The window itself, apart from the Visible property (as on Windows).
    Wnd->HandleNeeded();
    bool wasVisible = TWindowBackend::IsWindowVisible(Wnd);
    switch (CmdShow) {
    case SW_HIDE:
        if (wasVisible) {
            Wnd->Perform(WM_SHOWWINDOW, 0);
            TWindowBackend::ShowWindow(Wnd, false, false);
            lumora_detail::TopLevelPosChanged(Wnd, SWP_HIDEWINDOW);
            // A hidden window cannot keep the focus, and the focus is cleared before another
            // top-level window is activated.
            if (gFocus && IsDescendantOrSelf(gFocus, Wnd)) SetFocusWindow(nullptr);
            if (Wnd == lumora_detail::ActiveTopLevel()) lumora_detail::ActivateNextAfter(Wnd);
        }
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        TWindowBackend::SetWindowState(Wnd, 1);
        lumora_detail::TopLevelPosChanged(Wnd, SWP_FRAMECHANGED);
        break;
    case SW_SHOWMAXIMIZED:
        TWindowBackend::SetWindowState(Wnd, 2);
        lumora_detail::TopLevelPosChanged(Wnd, SWP_FRAMECHANGED);
        break;
    default: {
        // SW_SHOWNA, SW_SHOWNOACTIVATE and the other show commands show the window without
        // activating it.
        bool activate = CmdShow == SW_SHOW || CmdShow == SW_SHOWNORMAL || CmdShow == SW_RESTORE;
        if (!wasVisible) {
            Wnd->Perform(WM_SHOWWINDOW, 1);
            TWindowBackend::ShowWindow(Wnd, true, false);
            lumora_detail::TopLevelPosChanged(Wnd, SWP_SHOWWINDOW);
        }
        if (CmdShow == SW_RESTORE || CmdShow == SW_SHOWNORMAL) {
            TWindowBackend::SetWindowState(Wnd, 0);
            lumora_detail::TopLevelPosChanged(Wnd, SWP_FRAMECHANGED);
        }
        // Only top-level windows that may be activated are activated, and a child is shown in
        // place.
        if (activate && Wnd->IsTopLevelCached() && !lumora_detail::NeverActivates(Wnd))
            lumora_detail::ActivateTopLevel(Wnd);
        break;
    }
    }
    return wasVisible;
}

bool SetWindowPos(HWND Wnd, HWND InsertAfter, Integer X, Integer Y, Integer CX, Integer CY, UINT Flags) {
    if (!IsLive(Wnd)) return false;
    // A frame change recalculates the non-client margins, and WM_SIZE follows only when the client
    // rectangle came out different.
    if (Flags & SWP_FRAMECHANGED) {
        TRect before = Wnd->GetClientRect();
        Wnd->FrameChanged();
        TRect after = Wnd->GetClientRect();
        if (!(before == after)) Wnd->Perform(WM_SIZE, SIZE_RESTORED, MAKELPARAM(Word(after.Right), Word(after.Bottom)));
        lumora_detail::TopLevelPosChanged(Wnd, SWP_FRAMECHANGED);
    }
    // Both X, Y and CX, CY apply only when neither NOMOVE nor NOSIZE is given, and with both flags
    // the bounds stay as they are.
    if (!(Flags & (SWP_NOMOVE | SWP_NOSIZE)))
        Wnd->SetBounds(X, Y, CX, CY);
    else if (!(Flags & SWP_NOMOVE))
        Wnd->SetBounds(X, Y, Wnd->GetWidth(), Wnd->GetHeight());
    else if (!(Flags & SWP_NOSIZE))
        Wnd->SetBounds(Wnd->GetLeft(), Wnd->GetTop(), CX, CY);
    if (!(Flags & SWP_NOZORDER)) {
        // TOPMOST is kept in FExStyle as well, so GetWindowLong(GWL_EXSTYLE) reports it.
        if (InsertAfter == HWND_TOPMOST || InsertAfter == HWND_NOTOPMOST) {
            Wnd->HandleNeeded();
            // The extended style says whether the window stays on top.
            if (InsertAfter == HWND_TOPMOST)
                Wnd->FExStyle |= WS_EX_TOPMOST;
            else
                Wnd->FExStyle &= ~DWORD(WS_EX_TOPMOST);
            TWindowBackend::SetTopMost(Wnd, InsertAfter == HWND_TOPMOST);
        } else if (InsertAfter == HWND_TOP) {
            Wnd->SetZOrder(true);
        } else if (InsertAfter == HWND_BOTTOM) {
            Wnd->SetZOrder(false);
        }
    }
    // Showing and hiding go through ShowWindow, so they send the same messages, and SWP_NOACTIVATE
    // picks SW_SHOWNA.
    if (Flags & SWP_HIDEWINDOW) ShowWindow(Wnd, SW_HIDE);
    if (Flags & SWP_SHOWWINDOW) ShowWindow(Wnd, (Flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    return true;
}

// Only the window handle goes, and the control object stays. Returns false when no handle was
// allocated.
bool DestroyWindow(HWND Wnd) {
    if (!IsWindow(Wnd)) return false;
    Wnd->DestroyHandle();
    return true;
}

bool GetWindowRect(HWND Wnd, TRect& R) {
    if (!IsLive(Wnd)) return false;
    // A window without a parent, or one marked top-level, has its Left and Top in screen
    // coordinates. A child has them relative to its parent's client area, so the parent's client
    // origin is added.
    TPoint o{Wnd->GetLeft(), Wnd->GetTop()};
    if (Wnd->GetParent() && !Wnd->IsTopLevelCached()) {
        TPoint p = Wnd->GetParent()->GetClientOrigin();
        o = {o.X + p.X, o.Y + p.Y};
    }
    R = {o.X, o.Y, o.X + Wnd->GetWidth(), o.Y + Wnd->GetHeight()};
    return true;
}

bool GetClientRect(HWND Wnd, TRect& R) {
    if (!IsLive(Wnd)) return false;
    R = Wnd->GetClientRect();
    return true;
}

bool ClientToScreen(HWND Wnd, TPoint& P) {
    if (!IsLive(Wnd)) return false;
    P = Wnd->ClientToScreen(P);
    return true;
}

bool ScreenToClient(HWND Wnd, TPoint& P) {
    if (!IsLive(Wnd)) return false;
    P = Wnd->ScreenToClient(P);
    return true;
}

bool InvalidateRect(HWND Wnd, const TRect* R, bool Erase) {
    if (!IsLive(Wnd)) return false;
    Wnd->InvalidateRect(R, Erase);
    return true;
}

bool ValidateRect(HWND Wnd, const TRect* R) {
    if (!IsLive(Wnd)) return false;
    Wnd->ValidateRect(R);
    return true;
}

bool UpdateWindow(HWND Wnd) {
    if (!IsLive(Wnd)) return false;
    Wnd->Update();
    return true;
}

// The top-level window is activated both in the framework's bookkeeping and in the window system.
bool SetForegroundWindow(HWND Wnd) {
    if (!IsLive(Wnd)) return false;
    TWinControl* top = lumora_detail::TopLevelOf(Wnd);
    lumora_detail::ActivateTopLevel(top);
    TWindowBackend::ActivateWindow(top);
    return true;
}

HWND GetWindowOwner(HWND Wnd) { return IsLive(Wnd) ? TWindowBackend::Owner(Wnd) : nullptr; }

void SetWindowOwner(HWND Wnd, HWND Owner) {
    // A window cannot own itself, and an owner that is not live is ignored. The owner needs a
    // widget before the backend can attach Wnd to it.
    if (!IsLive(Wnd) || (Owner && !IsLive(Owner)) || Owner == Wnd) return;
    if (Owner) Owner->HandleNeeded();
    TWindowBackend::SetOwner(Wnd, Owner);
}

// Both functions report the same window: the framework keeps a single active top-level window.
HWND GetActiveWindow() { return lumora_detail::ActiveTopLevel(); }
HWND GetForegroundWindow() { return lumora_detail::ActiveTopLevel(); }

LongInt GetWindowLong(HWND Wnd, Integer Index) {
    if (!IsLive(Wnd)) return 0;
    DWORD style, ex;
    // The scroll bar bits and WS_VISIBLE come from the live state, not from the stored style.
    // Indexes other than GWL_STYLE and GWL_EXSTYLE give 0.
    Wnd->StyleOf(style, ex);
    if (Index == GWL_STYLE) {
        if (Wnd->FScrollBars[0].Shown) style |= WS_HSCROLL; else style &= ~WS_HSCROLL;
        if (Wnd->FScrollBars[1].Shown) style |= WS_VSCROLL; else style &= ~WS_VSCROLL;
        if (Wnd->IsShowing()) style |= WS_VISIBLE;
        return LongInt(style);
    }
    if (Index == GWL_EXSTYLE) return LongInt(ex);
    return 0;
}

// Returns the old value as GetWindowLong reports it.
LongInt SetWindowLong(HWND Wnd, Integer Index, LongInt Value) {
    if (!IsLive(Wnd)) return 0;
    LongInt old = GetWindowLong(Wnd, Index);
    Wnd->HandleNeeded();
    if (Index == GWL_STYLE) {
        // The scroll bar and visibility bits are not stored in FStyle: the scroll bars keep them
        // in Shown, and setting WS_VISIBLE does not show the window.
        Wnd->FStyle = DWORD(Value) & ~(WS_HSCROLL | WS_VSCROLL | WS_VISIBLE);
        Wnd->FScrollBars[0].Shown = (DWORD(Value) & WS_HSCROLL) != 0;
        Wnd->FScrollBars[1].Shown = (DWORD(Value) & WS_VSCROLL) != 0;
    } else if (Index == GWL_EXSTYLE) {
        Wnd->FExStyle = DWORD(Value);
        // A top-level window that is activated from now on may take the keyboard.
        if ((DWORD(old) ^ DWORD(Value)) & WS_EX_NOACTIVATE)
            TWindowBackend::SetAcceptsFocus(Wnd, !(DWORD(Value) & WS_EX_NOACTIVATE));
    }
    return old;
}

// ---- Window scroll bars ----------------------------------------------------------------------

namespace {

void ClampScrollBar(TWindowScrollBar& sb) {
    // The range is computed in 64 bits so that Max - Min + 1 cannot overflow. For example, Min 0,
    // Max 99 and Page 10 give range 100 and maxPos 90, so a Pos of 95 becomes 90. A Page larger
    // than the range is cut down to it.
    int64_t range = int64_t(sb.Max) - sb.Min + 1;
    if (range < 0) range = 0;
    if (int64_t(sb.Page) > range) sb.Page = UINT(range);
    int64_t maxPos = int64_t(sb.Max) - std::max<int64_t>(int64_t(sb.Page) - 1, 0);
    if (maxPos < sb.Min) maxPos = sb.Min;
    if (sb.Pos < sb.Min) sb.Pos = sb.Min;
    if (sb.Pos > maxPos) sb.Pos = Integer(maxPos);
}

// The bar is needed while the page shows less than the whole range. With Min 0 and Max 99, a Page
// of 99 needs the bar and a Page of 100 does not.
bool ScrollNeeded(const TWindowScrollBar& sb) {
    return sb.Max > sb.Min && int64_t(sb.Page) <= int64_t(sb.Max) - sb.Min;
}

}  // namespace

// FrameChange means a bar appeared or went. FNCValid is cleared so that ClientRectOf recomputes
// the margins, and WM_SIZE with a repaint follows only when the client rectangle changed.
void TWinControl::ScrollBarsChanged(bool FrameChange) {
    if (FrameChange) {
        TRect before = ClientRectOf();
        FNCValid = false;
        TRect after = ClientRectOf();
        if (FHandle) {
            TWindowBackend::SyncGeometry(this);
            InvalidateFrame();
        }
        if (!(before == after)) {
            Perform(WM_SIZE, SIZE_RESTORED, MAKELPARAM(Word(after.Right), Word(after.Bottom)));
            Invalidate();
        }
    }
    if (FHandle) TWindowBackend::SyncScrollBars(this);
}

// Returns the position after clamping, or 0 for a window that is not live or a bar other than
// SB_HORZ and SB_VERT. Visibility is decided again only when the range, the page or
// SIF_DISABLENOSCROLL is given, so a call that sets only the position keeps the bar as it is.
Integer SetScrollInfo(HWND Wnd, Integer Bar, const TScrollInfo& Info, bool Redraw) {
    if (!IsLive(Wnd) || (Bar != SB_HORZ && Bar != SB_VERT)) return 0;
    TWindowScrollBar& sb = Wnd->FScrollBars[Bar == SB_VERT ? 1 : 0];
    if (Info.fMask & SIF_RANGE) {
        sb.Min = Info.nMin;
        sb.Max = Info.nMax;
    }
    if (Info.fMask & SIF_PAGE) sb.Page = Info.nPage;
    if (Info.fMask & SIF_POS) sb.Pos = Info.nPos;
    ClampScrollBar(sb);
    bool wasShown = sb.Shown;
    if (Info.fMask & (SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL)) {
        bool needed = ScrollNeeded(sb);
        // With SIF_DISABLENOSCROLL a bar that is not needed stays shown but disabled. A bar that
        // was hidden and is still not needed stays hidden.
        if (Info.fMask & SIF_DISABLENOSCROLL) {
            if (needed || sb.Shown) sb.Shown = true;
            sb.Disabled = !needed;
        } else {
            sb.Shown = needed;
            sb.Disabled = false;
        }
    }
    Wnd->ScrollBarsChanged(wasShown != sb.Shown);
    return sb.Pos;
}

bool GetScrollInfo(HWND Wnd, Integer Bar, TScrollInfo& Info) {
    if (!IsLive(Wnd) || (Bar != SB_HORZ && Bar != SB_VERT)) return false;
    const TWindowScrollBar& sb = Wnd->FScrollBars[Bar == SB_VERT ? 1 : 0];
    if (Info.fMask & SIF_RANGE) {
        Info.nMin = sb.Min;
        Info.nMax = sb.Max;
    }
    if (Info.fMask & SIF_PAGE) Info.nPage = sb.Page;
    if (Info.fMask & SIF_POS) Info.nPos = sb.Pos;
    // While the thumb is not being dragged, the track position is the position.
    if (Info.fMask & SIF_TRACKPOS) Info.nTrackPos = sb.Tracking ? sb.TrackPos : sb.Pos;
    return true;
}

// Returns the position before the call, not the clamped new one.
Integer SetScrollPos(HWND Wnd, Integer Bar, Integer Pos, bool Redraw) {
    if (!IsLive(Wnd) || (Bar != SB_HORZ && Bar != SB_VERT)) return 0;
    Integer old = Wnd->FScrollBars[Bar == SB_VERT ? 1 : 0].Pos;
    TScrollInfo si;
    si.fMask = SIF_POS;
    si.nPos = Pos;
    SetScrollInfo(Wnd, Bar, si, Redraw);
    return old;
}

Integer GetScrollPos(HWND Wnd, Integer Bar) {
    TScrollInfo si;
    si.fMask = SIF_POS;
    return GetScrollInfo(Wnd, Bar, si) ? si.nPos : 0;
}

bool SetScrollRange(HWND Wnd, Integer Bar, Integer Min, Integer Max, bool Redraw) {
    TScrollInfo si;
    si.fMask = SIF_RANGE;
    si.nMin = Min;
    si.nMax = Max;
    if (!IsLive(Wnd)) return false;
    SetScrollInfo(Wnd, Bar, si, Redraw);
    return true;
}

bool GetScrollRange(HWND Wnd, Integer Bar, Integer& Min, Integer& Max) {
    TScrollInfo si;
    si.fMask = SIF_RANGE;
    if (!GetScrollInfo(Wnd, Bar, si)) return false;
    Min = si.nMin;
    Max = si.nMax;
    return true;
}

// SB_BOTH sets both bars. The frame is recalculated only when a bar's Shown actually changed.
bool ShowScrollBar(HWND Wnd, Integer Bar, bool Show) {
    if (!IsLive(Wnd)) return false;
    bool changed = false;
    auto set = [&](int i) {
        if (Wnd->FScrollBars[i].Shown != Show) {
            Wnd->FScrollBars[i].Shown = Show;
            changed = true;
        }
    };
    if (Bar == SB_HORZ || Bar == SB_BOTH) set(0);
    if (Bar == SB_VERT || Bar == SB_BOTH) set(1);
    Wnd->ScrollBarsChanged(changed);
    return true;
}

bool EnableScrollBar(HWND Wnd, UINT SBFlags, UINT Arrows) {
    if (!IsLive(Wnd)) return false;
    // Only ESB_DISABLE_BOTH disables, and any other Arrows value enables the whole bar. Shown is
    // unchanged, so the frame is not recalculated.
    bool disable = Arrows == ESB_DISABLE_BOTH;
    if (SBFlags == UINT(SB_HORZ) || SBFlags == UINT(SB_BOTH)) Wnd->FScrollBars[0].Disabled = disable;
    if (SBFlags == UINT(SB_VERT) || SBFlags == UINT(SB_BOTH)) Wnd->FScrollBars[1].Disabled = disable;
    Wnd->ScrollBarsChanged(false);
    return true;
}

Integer ScrollWindowEx(HWND Wnd, Integer DX, Integer DY, const TRect* Scroll, const TRect* Clip, TRect* Update,
                       UINT Flags) {
    if (!IsLive(Wnd)) return 0;
    TRect client = Wnd->GetClientRect();
    // Both rectangles are cut to the client area, and nullptr means the whole client area.
    TRect scroll = Scroll ? IntersectionOf(*Scroll, client) : client;
    TRect clip = Clip ? IntersectionOf(*Clip, client) : client;
    TRect area = IntersectionOf(scroll, clip);
    // The pixels move in the framework's backing image and in the widget alike, so both stay in
    // step.
    if (Wnd->FrameworkPainted()) lumora_backend::SurfaceScroll(Wnd->Surface(), DX, DY, scroll, clip);
    if (Wnd->HandleAllocated()) TWindowBackend::ScrollWindow(Wnd, DX, DY, scroll, clip);
    // What the moved pixels no longer cover must be painted again.
    TRect moved = IntersectionOf({scroll.Left + DX, scroll.Top + DY, scroll.Right + DX, scroll.Bottom + DY}, area);
    TRect strips[2];
    int n = 0;
    // A shift at least as large as the area leaves nothing of the moved pixels inside it, so the
    // whole area is exposed. Otherwise one strip is exposed per axis. For example, in area
    // {0,0,100,100} with DY 10, moved is {0,10,100,100} and the strip {0,0,100,10} is exposed.
    if (IsRectEmpty(&moved)) {
        strips[n++] = area;
    } else {
        if (DX > 0) strips[n++] = {area.Left, area.Top, moved.Left, area.Bottom};
        if (DX < 0) strips[n++] = {moved.Right, area.Top, area.Right, area.Bottom};
        if (DY > 0) strips[n++] = {area.Left, area.Top, area.Right, moved.Top};
        if (DY < 0) strips[n++] = {area.Left, moved.Bottom, area.Right, area.Bottom};
    }
    TRect upd;
    for (int i = 0; i < n; ++i)
        if (!IsRectEmpty(&strips[i])) {
            upd = UnionOf(upd, strips[i]);
            if (Flags & SW_INVALIDATE) Wnd->InvalidateRect(&strips[i], (Flags & SW_ERASE) != 0);
        }
    // Every child control whose bounds touch the scroll rectangle moves by DX and DY along with
    // the pixels.
    if (Flags & SW_SCROLLCHILDREN) {
        for (int i = 0; i < Wnd->GetControlCount(); ++i) {
            TControl* c = Wnd->GetControl(i);
            TRect b = c->GetBoundsRect();
            if (TRect hit; IntersectRect(&hit, &b, &scroll))
                c->SetBounds(b.Left + DX, b.Top + DY, b.Width(), b.Height());
        }
    }
    if (Update) *Update = upd;
    // Two exposed strips, from scrolling on both axes, make COMPLEXREGION.
    if (IsRectEmpty(&upd)) return NULLREGION;
    return n > 1 ? COMPLEXREGION : SIMPLEREGION;
}

// Scrolling the whole client area also moves the child controls. Returns false when ScrollWindowEx
// returns 0, which it does for a window that is not live.
bool ScrollWindow(HWND Wnd, Integer DX, Integer DY, const TRect* Scroll, const TRect* Clip) {
    return ScrollWindowEx(Wnd, DX, DY, Scroll, Clip, nullptr,
                          SW_INVALIDATE | SW_ERASE | (Scroll ? 0 : SW_SCROLLCHILDREN)) != 0;
}

// Returns the cursor that was shown before.
TCursor SetCursorShape(TCursor Cursor) { return lumora_detail::SetCurrentCursor(Cursor); }
