/*
 * Tracks which top-level window the program counts as active, which forms are modal, and which
 * forms join a modal form's work; it also implements forms and popup windows on top of the window
 * backend. Every activation change goes through SwitchActiveTopLevel, which sends WM_ACTIVATE with
 * WA_INACTIVE to the old window and WA_ACTIVE to the new one; a form's WMActivate then gives the
 * keyboard to its active control. RunModal pushes the form on gModalStack and handles messages
 * until a modal result is set, while AcceptsInput and GiveActivationToModalForm use that stack to
 * shut other windows out. Inside a form, SetFocusedControl sends CM_EXIT up from the old control
 * and CM_ENTER down to the new one. Popups sit in a shared list while open, so that clicks outside
 * them can be reported.
 */
#include "framework/forms.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

#include "framework/dialog_service.h"
#include "framework/drag.h"
#include "framework/full_screen.h"
#include "framework/graphics.h"
#include "framework/std_controls.h"
#include "framework/string_list.h"
#include "framework/system_metrics.h"
#include "framework/window_backend.h"

using lumora_detail::IsLiveControl;

// Static hooks start empty; each use in this file (MenuChangedHook, MenuBarHeightHook,
// MenuAcceleratorHook) tests the hook before calling it.
std::function<bool(TPopupMenu*, TControl*, TPoint)> TPopupMenuHooks::Popup;
std::function<void(TCustomForm*, TMainMenu*)> TCustomForm::MenuChangedHook;
std::function<Integer(TCustomForm*)> TCustomForm::MenuBarHeightHook;
std::function<bool(TCustomForm*, TMessage&)> TCustomForm::MenuAcceleratorHook;
std::function<bool(const std::string&, Integer)> TApplication::HelpHandler;

// ---- Activation of top-level windows ---------------------------------------------------------

namespace {

// The window the program counts as active. It may outlive the control it points to, so readers
// test IsLiveControl first.
TWinControl* gActiveTop = nullptr;
// Modal forms in the order they started; back() is the innermost and is what ModalForm returns. A
// form leaves the stack through RunModal's finish or through BeforeDestruction.
std::vector<TCustomForm*> gModalStack;
// While a modal form hides at its end: the window it was opened from, which the activation goes
// back to.
TWinControl* gHandBackTo = nullptr;

// The forms shown while a modal form runs, which belong to its work (a progress window, a list of
// what it found): the modal form owns each while it is open, so the window system keeps it above
// the modal form and it takes the user's input as the modal form does; each gets back the owner it
// had (Before) when it hides or the modal form ends.
struct TModalWork {
    TCustomForm* Form;
    TCustomForm* Modal;
    TWinControl* Before;
};
// One entry per form that JoinModalWork attached. ModalWorkOf ignores entries whose modal form is
// no longer live.
std::vector<TModalWork> gModalWork;

// The modal form whose work Form belongs to, if any.
TCustomForm* ModalWorkOf(TCustomForm* Form) {
    for (const TModalWork& w : gModalWork)
        if (w.Form == Form && IsLiveControl(w.Modal)) return w.Modal;
    return nullptr;
}

// The forms of the modal form Form's work, or Form itself when it is one, leave it; with GiveBack
// each still there gets its owner back.
void LeaveModalWork(TCustomForm* Form, bool GiveBack) {
    // Removes every entry where Form is either the worker or the modal form. Ending modal form M
    // drops all of M's workers, while hiding worker W drops only W's entry.
    std::vector<TModalWork> leaving;
    for (auto it = gModalWork.begin(); it != gModalWork.end();) {
        if (it->Form == Form || it->Modal == Form) {
            leaving.push_back(*it);
            it = gModalWork.erase(it);
        } else {
            ++it;
        }
    }
    // The destructor passes false, so the entries are dropped without touching any window.
    if (!GiveBack) return;
    // An owner is restored only to a live worker that has a handle and is not being destroyed. If
    // the recorded Before has gone, the worker is left unowned.
    for (const TModalWork& w : leaving)
        if (IsLiveControl(w.Form) && w.Form->HandleAllocated() && !w.Form->GetComponentState().Contains(csDestroying))
            TWindowBackend::SetOwner(w.Form, IsLiveControl(w.Before) ? w.Before : nullptr);
}

// One registered form-wide shortcut handler; Id is the value AddShortCutHandler returned.
struct ShortCutEntry {
    Integer Id;
    TCustomForm::TShortCutHandler Handler;
};

// Function-local static, built on first use and shared by every form.
std::vector<ShortCutEntry>& ShortCutEntries() {
    static std::vector<ShortCutEntry> v;
    return v;
}

}  // namespace

namespace lumora_detail {

// Returns nullptr rather than a pointer to a destroyed control.
TWinControl* ActiveTopLevel() { return IsLiveControl(gActiveTop) ? gActiveTop : nullptr; }

// Reads the WS_EX_NOACTIVATE extended style; a null window counts as activating.
bool NeverActivates(TWinControl* Wnd) {
    if (!Wnd) return false;
    return (GetWindowLong(Wnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE) != 0;
}

namespace {

// Makes Wnd the active top-level window; the window system is asked for it only when the
// program activates it, never when the window system reported it (asking again would bring
// another report, and two windows would pass the activation back and forth).
void SwitchActiveTopLevel(TWinControl* Wnd, bool AskWindowSystem) {
    // Drops a stale pointer, so a destroyed window is neither compared with Wnd nor sent
    // WM_ACTIVATE.
    if (!IsLiveControl(gActiveTop)) gActiveTop = nullptr;
    if (Wnd == gActiveTop) return;
    // A window that never activates (a non-activating popup) is ignored, and the current active
    // window stays active.
    if (Wnd && NeverActivates(Wnd)) return;
    // A window being destroyed is not activated again when the toolkit hands the focus from its
    // child that goes to another of its children.
    if (Wnd && Wnd->GetComponentState().Contains(csDestroying)) return;
    TWinControl* old = gActiveTop;
    gActiveTop = Wnd;
    // The old window learns the new one through LPARAM. Its handler may itself activate another
    // window, which changes gActiveTop.
    if (old) old->Perform(WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(Wnd));
    // If handling the deactivation moved the activation elsewhere, Wnd gets no WA_ACTIVE. With a
    // null Wnd, the old window is only deactivated and the application state is left as it is.
    if (gActiveTop != Wnd || !Wnd) return;
    Application->SetActiveState(true);
    // gActiveTop already equals Wnd here. Any report the window system sends back for Wnd
    // therefore stops at the equality check above.
    if (AskWindowSystem) TWindowBackend::ActivateWindow(Wnd);
    Wnd->Perform(WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
}

}  // namespace

// Used when the program itself chooses the window, so the window system is asked to activate it.
void ActivateTopLevel(TWinControl* Wnd) {
    SwitchActiveTopLevel(Wnd, true);
}

// Used when the window system reported the activation, so it is not asked again.
void TakeReportedActivation(TWinControl* Wnd) {
    SwitchActiveTopLevel(Wnd, false);
}

// Unlike activating nullptr, this also cancels the mouse capture and marks the application
// inactive.
void DeactivateApplication() {
    if (!IsLiveControl(gActiveTop)) gActiveTop = nullptr;
    TWinControl* old = gActiveTop;
    gActiveTop = nullptr;
    if (old) old->Perform(WM_ACTIVATE, WA_INACTIVE, 0);
    // WM_CANCELMODE lets the control holding the capture end a drag or sizing that was in
    // progress.
    if (GetCapture()) GetCapture()->Perform(WM_CANCELMODE);
    Application->SetActiveState(false);
}

// Another visible top-level window takes the activation from Wnd, which hides: the one the user
// sees in front. A window that stays on top stands above the others, so it comes first (a
// floating bar or palette excepted: it stands above the window it serves, which keeps the
// keyboard); among the rest, the one activated last.
void ActivateNextAfter(TWinControl* Wnd) {
    // Only the active window hands the activation on; hiding an inactive window changes nothing.
    if (Wnd != ActiveTopLevel()) return;
    // While a modal form other than Wnd runs, it always takes the activation. A worker window that
    // hides therefore returns it to the modal form.
    if (!gModalStack.empty() && gModalStack.back() != Wnd && IsLiveControl(gModalStack.back())) {
        ActivateTopLevel(gModalStack.back());
        return;
    }
    auto takes = [Wnd](TWinControl* F) {
        return F != Wnd && IsLiveControl(F) && IsWindowVisible(F) && F->GetEnabled() && !NeverActivates(F);
    };
    // gHandBackTo is set only by RunModal while the ending modal form hides, so the window it was
    // opened from wins over the screen order.
    if (takes(gHandBackTo)) {
        ActivateTopLevel(gHandBackTo);
        return;
    }
    auto inFront = [](TCustomForm* F) {
        const TFormBorderStyle border = F->GetBorderStyle();
        return F->GetFormStyle() == fsStayOnTop && border != bsToolWindow && border != bsSizeToolWin;
    };
    // Two passes over Screen's forms: the first accepts only stay-on-top forms that are not tool
    // windows, and the second accepts any form that can take the activation.
    for (bool front : {true, false})
        for (int i = 0; i < Screen->GetCustomFormCount(); ++i) {
            TCustomForm* f = Screen->GetCustomForm(i);
            if (takes(f) && (!front || inFront(f))) {
                ActivateTopLevel(f);
                return;
            }
        }
    // No candidate: the old window is deactivated and no window becomes active.
    ActivateTopLevel(nullptr);
}

// The innermost modal form, or nullptr when none runs.
TCustomForm* ModalForm() { return gModalStack.empty() ? nullptr : gModalStack.back(); }

// Picks the window a new dialog should stand above. It falls back from the modal form, to the
// active window, to the owning form, to the main form, and returns nullptr when none of them is
// usable.
TWinControl* DialogOwner() {
    auto usable = [](TWinControl* w) {
        return w && IsLiveControl(w) && !w->GetComponentState().Contains(csDestroying) && IsWindowVisible(w) &&
               !NeverActivates(w);
    };
    TWinControl* from = ModalForm();
    // A window of the modal form's work that is active (a progress window whose Cancel asks) is
    // where a dialog comes from: the dialog stands above it.
    TWinControl* active = ActiveTopLevel();
    // Example: modal form M is open and its progress window P is active and accepts input; the
    // dialog's owner becomes P rather than M.
    if (from && active != from && usable(active) && AcceptsInput(active)) from = active;
    if (!usable(from)) from = ActiveTopLevel();
    // A window that is not a form (a floating bar, a drop-down) lends its place to the form that
    // owns it: it may go while the dialog is open.
    for (int guard = 0; guard < 8 && from && !dynamic_cast<TCustomForm*>(from); ++guard)
        from = TWindowBackend::Owner(from);
    if (!usable(from)) from = Application->GetMainForm();
    return usable(from) ? from : nullptr;
}

// While a form is modal, only it (and the windows it owns, those of its work included) take input.
bool AcceptsInput(TWinControl* Wnd) {
    TCustomForm* modal = ModalForm();
    if (!modal || !Wnd) return true;
    TWinControl* top = TopLevelOf(Wnd);
    // At most 32 steps; running out of steps counts as blocked.
    for (int guard = 0; top && guard < 32; ++guard) {
        if (top == modal) return true;
        auto* form = dynamic_cast<TCustomForm*>(top);
        if (form && form != modal) {
            TCustomForm* work = ModalWorkOf(form);
            // A form that is neither the modal form nor part of its work is shut out.
            if (!work) return false;
            top = work;
            continue;
        }
        // A popup: look at the window that owns it.
        TCreateParams p;
        // The owner is the parent window first, then a popup's own owner window, and last the
        // parent control.
        HWND owner = top->GetParentWindow();
        if (auto* popup = dynamic_cast<TCustomPopupWindow*>(top); popup && !owner) owner = popup->GetOwnerWindow();
        if (!owner) {
            TWinControl* parent = top->GetParent();
            owner = parent;
        }
        // A window with no owner ends the loop with top null, which returns false.
        top = owner ? TopLevelOf(owner) : nullptr;
    }
    return false;
}

// Returns true only when Wnd is blocked by a visible, live modal form and the activation was sent
// to that form instead.
bool GiveActivationToModalForm(TWinControl* Wnd) {
    TCustomForm* modal = ModalForm();
    if (!modal || !Wnd || AcceptsInput(Wnd) || !IsLiveControl(modal) || !IsWindowVisible(modal)) return false;
    // The program may still count the form active while the window system made the blocked window
    // active: the window system is asked again then.
    if (ActiveTopLevel() == modal)
        TWindowBackend::ActivateWindow(modal);
    else
        ActivateTopLevel(modal);
    return true;
}

}  // namespace lumora_detail

// Ids start at 1 and grow by one with each call, so 0 is never returned.
Integer TCustomForm::AddShortCutHandler(TShortCutHandler Handler) {
    static Integer next = 0;
    ShortCutEntries().push_back({++next, std::move(Handler)});
    return next;
}

void TCustomForm::RemoveShortCutHandler(Integer Id) {
    auto& v = ShortCutEntries();
    // Removes every entry with this Id; an unknown Id removes nothing.
    v.erase(std::remove_if(v.begin(), v.end(), [Id](const ShortCutEntry& e) { return e.Id == Id; }), v.end());
}

// ---- TCustomForm -----------------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
    // fsCreating stays set until AfterConstruction clears it and then fires OnCreate.
    FFormState.Include(fsCreating);
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    // A new form is hidden, uses clBtnFace and measures 320 by 240.
    FVisible = false;
    FParentColor = false;
    FParentFont = false;
    FColor = clBtnFace;
    FBrush->SetColor(FColor);
    FWidth = 320;
    FHeight = 240;
    FIcon = new TIcon();
    // Changes to the icon are routed through CM_ICONCHANGED, so the window icon follows them
    // whenever a handle exists.
    FIcon->OnChange = [this](TObject*) { Perform(CM_ICONCHANGED); };
    // Registration puts the form in the list that ActivateNextAfter scans through Screen.
    Screen->AddForm(this);
}

namespace {

// The forms full screen now (framework/full_screen.h).
std::set<const TCustomForm*>& FullScreenForms() {
    // Forms are listed here, not tested through GetFullScreen; a destroyed form is erased by the
    // destructor.
    static std::set<const TCustomForm*> forms;
    return forms;
}

}  // namespace

TCustomForm::~TCustomForm() {
    // The destructor leaves modal work with GiveBack false, so no other window's owner changes
    // here.
    FullScreenForms().erase(this);
    LeaveModalWork(this, false);
    // Screen removal is repeated here, guarded by IsLiveControl; BeforeDestruction also removes
    // the form while it is live.
    if (IsLiveControl(this)) Screen->RemoveForm(this);
    delete FIcon;
}

void TCustomForm::AfterConstruction() {
    // OnCreate runs only after base construction has finished and fsCreating is cleared.
    TWinControl::AfterConstruction();
    FFormState.Exclude(fsCreating);
    DoCreate();
}

void TCustomForm::BeforeDestruction() {
    Destroying();
    if (IsLiveControl(this)) {
        // The form leaves the modal stack first, so ModalForm no longer returns it while OnDestroy
        // and the handover run.
        gModalStack.erase(std::remove(gModalStack.begin(), gModalStack.end(), this), gModalStack.end());
        DoDestroy();
        if (gActiveTop == this) {
            lumora_detail::ActivateNextAfter(this);
            // Cleared in case the handover left this form active, so gActiveTop never points at a
            // form being freed.
            if (gActiveTop == this) gActiveTop = nullptr;
        }
        Screen->RemoveForm(this);
        // The application stops naming a freed form as its main form.
        if (Application->GetMainForm() == this) Application->SetMainForm(nullptr);
    }
    TWinControl::BeforeDestruction();
}

void TCustomForm::DoCreate() {
    // OnCreate and OnDestroy run under Application->Guard. OnShow, OnHide, OnClose and the other
    // events are called directly, so their exceptions reach the caller.
    if (OnCreate) Application->Guard(this, [&] { OnCreate(this); });
}

void TCustomForm::DoDestroy() {
    if (OnDestroy) Application->Guard(this, [&] { OnDestroy(this); });
}

void TCustomForm::DoShow() {
    if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
    if (OnHide) OnHide(this);
}

void TCustomForm::DoClose(TCloseAction& Action) {
    if (OnClose) OnClose(this, Action);
}

void TCustomForm::Activate() {
    if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
    if (OnDeactivate) OnDeactivate(this);
}

void TCustomForm::Paint() {
    if (OnPaint) OnPaint(this);
}

// The DC argument is unused; a form paints only through OnPaint.
void TCustomForm::PaintWindow(TCanvas* DC) { Paint(); }

TCanvas* TCustomForm::GetCanvas() { return SurfaceCanvas(); }

void TCustomForm::SetParent(TWinControl* AParent) {
    if (GetParent() == AParent) return;
    // The handle is destroyed before reparenting because CreateParams builds different styles for
    // top-level and parented forms.
    DestroyHandle();
    TWinControl::SetParent(AParent);
}

void TCustomForm::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    // A parented form keeps the base control's parameters; only a top-level form gets a frame.
    if (GetParent()) return;
    // Style is assigned rather than or-ed, so anything the base set is dropped.
    Params.Style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    Params.ExStyle &= ~WS_EX_CONTROLPARENT;
    if (!GetEnabled()) Params.Style |= WS_DISABLED;
    Params.WndParent = GetParentWindow();
    // Example: bsSizeToolWin gives a caption, a thick frame and WS_EX_TOOLWINDOW, but never
    // minimize or maximize boxes.
    switch (FBorderStyle) {
    case bsNone: Params.Style |= WS_POPUP; break;
    case bsSingle:
    case bsToolWindow: Params.Style |= WS_CAPTION; break;
    case bsSizeable:
    case bsSizeToolWin: Params.Style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog:
        Params.Style |= WS_POPUP | WS_CAPTION;
        Params.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
        break;
    }
    if (FBorderStyle == bsToolWindow || FBorderStyle == bsSizeToolWin) Params.ExStyle |= WS_EX_TOOLWINDOW;
    if (FBorderStyle != bsNone) {
        if (FBorderIcons.Contains(biSystemMenu)) Params.Style |= WS_SYSMENU;
        // Dialogs and tool windows get no minimize or maximize box even when FBorderIcons asks for
        // one.
        if (FBorderStyle != bsDialog && FBorderStyle != bsToolWindow && FBorderStyle != bsSizeToolWin) {
            if (FBorderIcons.Contains(biMinimize)) Params.Style |= WS_MINIMIZEBOX;
            if (FBorderIcons.Contains(biMaximize)) Params.Style |= WS_MAXIMIZEBOX;
        }
        if (FBorderIcons.Contains(biHelp)) Params.ExStyle |= WS_EX_CONTEXTHELP;
    }
    if (FFormStyle == fsStayOnTop) Params.ExStyle |= WS_EX_TOPMOST;
    // The window class is named after the form's class.
    Params.WinClassName = ClassName();
}

void TCustomForm::CreateWnd() {
    // Once the handle exists, state kept while there was none is applied: the icon, a non-normal
    // window state and full screen.
    TWinControl::CreateWnd();
    if (!FIcon->GetEmpty()) TWindowBackend::SetIcon(this, FIcon->GetHandle());
    if (FWindowState != wsNormal) TWindowBackend::SetWindowState(this, int(FWindowState));
    if (IsFormFullScreen(this)) TWindowBackend::SetFullScreen(this, true);
}

Integer TCustomForm::MenuBarHeight() {
    // The menu bar counts only for a top-level, non-full-screen form that has a menu and a height
    // hook; otherwise the height is 0.
    if (FMenu && MenuBarHeightHook && !GetParent() && !IsFormFullScreen(this)) return MenuBarHeightHook(this);
    return 0;
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    FNCValid = false;
    // Border style reaches the window only through CreateParams, so the window is recreated.
    RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons Value) {
    if (FBorderIcons == Value) return;
    FBorderIcons = Value;
    RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle Value) {
    if (FFormStyle == Value) return;
    FFormStyle = Value;
    // Unlike the border style, topmost changes on the live window without recreating it.
    if (HandleAllocated()) TWindowBackend::SetTopMost(this, Value == fsStayOnTop);
}

void TCustomForm::SetWindowState(TWindowState Value) {
    if (FWindowState == Value) return;
    // Bounds are saved only when leaving wsNormal. Going from maximized to minimized therefore
    // keeps the normal bounds from before maximizing.
    if (FWindowState == wsNormal) FNormalBounds = GetBoundsRect();
    FWindowState = Value;
    if (HandleAllocated()) {
        TWindowBackend::SetWindowState(this, int(Value));
        lumora_detail::TopLevelPosChanged(this, SWP_FRAMECHANGED);
    }
}

bool TCustomForm::GetFullScreen() {
    // Full screen here means the client rectangle equals some monitor's bounds, whatever the
    // full-screen set says. Example: a client origin of (0,0) with a size of 1920x1080 matches a
    // monitor of (0,0,1920,1080).
    TRect client{GetClientOrigin(), GetClientOrigin()};
    client.Right += GetClientWidth();
    client.Bottom += GetClientHeight();
    for (int i = 0; i < Screen->GetMonitorCount(); ++i)
        if (Screen->GetMonitor(i)->BoundsRect == client) return true;
    return false;
}

void SetFormFullScreen(TCustomForm* Form, bool FullScreen) {
    if (!Form || IsFormFullScreen(Form) == FullScreen) return;
    // Membership changes first, so MenuBarHeight sees the new state when the frame is recalculated
    // just below.
    if (FullScreen)
        FullScreenForms().insert(Form);
    else
        FullScreenForms().erase(Form);
    // The menu bar hides or shows again.
    SetWindowPos(Form, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (FullScreen) {
        const TRect monitor = Screen->MonitorFromRect(Form->GetBoundsRect())->BoundsRect;
        const TRect m = Form->GetNonClientMargins();
        // The frame is widened by the nonclient margins so the client area covers the monitor.
        // Example: monitor (0,0,1920,1080) with margins 8,30,8,8 gives bounds of -8,-30,1936,1118.
        Form->SetBounds(monitor.Left - m.Left, monitor.Top - m.Top, monitor.Width() + m.Left + m.Right,
                        monitor.Height() + m.Top + m.Bottom);
    }
    if (Form->HandleAllocated()) TWindowBackend::SetFullScreen(Form, FullScreen);
}

bool IsFormFullScreen(const TCustomForm* Form) { return FullScreenForms().count(Form) != 0; }

void TCustomForm::SetIcon(TIcon* Value) {
    // Assign copies Value into the icon the form owns; the caller keeps Value.
    FIcon->Assign(Value);
    Perform(CM_ICONCHANGED);
}

void TCustomForm::CMIconChanged(TMessage& Message) {
    // An empty icon clears the window's icon.
    if (HandleAllocated()) TWindowBackend::SetIcon(this, FIcon->GetEmpty() ? nullptr : FIcon->GetHandle());
}

void TCustomForm::SetMenu(TMainMenu* Value) {
    if (FMenu == Value) return;
    FMenu = Value;
    // The hook hears about the change first; FrameChanged then recomputes the frame for the new
    // menu bar height.
    if (MenuChangedHook) MenuChangedHook(this, Value);
    FrameChanged();
}

// ---- Showing, closing ------------------------------------------------------------------------

void TCustomForm::Show() {
    SetVisible(true);
    // Showing also raises the form above its siblings.
    BringToFront();
}

void TCustomForm::Hide() { SetVisible(false); }

void TCustomForm::ApplyPosition() {
    // Positioning happens once per form (FPositioned) and never for a parented form.
    if (FPositioned || GetParent()) return;
    FPositioned = true;
    TRect area = Screen->GetWorkAreaRect();
    auto center = [&](const TRect& r) {
        SetBounds(r.Left + (r.Width() - GetWidth()) / 2, r.Top + (r.Height() - GetHeight()) / 2, GetWidth(),
                  GetHeight());
    };
    switch (FPosition) {
    case poScreenCenter:
    // Centres on the first monitor, or on the work area when no monitor is reported.
    case poDesktopCenter: center(Screen->GetMonitorCount() > 0 ? Screen->GetMonitor(0)->BoundsRect : area); break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
        TCustomForm* ref = FPosition == poMainFormCenter ? Application->GetMainForm()
                                                         : dynamic_cast<TCustomForm*>(GetOwner());
        // Falls back to the work area when there is no reference form or the reference is this
        // form.
        if (ref && ref != this) {
            TRect r{ref->GetLeft(), ref->GetTop(), ref->GetLeft() + ref->GetWidth(), ref->GetTop() + ref->GetHeight()};
            center(r);
        } else {
            center(area);
        }
        break;
    }
    case poDefault:
    case poDefaultPosOnly: {
        // The counter is shared by every form, so offsets cycle through 0, 24, up to 168; the
        // ninth form cascaded returns to the area's corner.
        static Integer cascade = 0;
        SetBounds(area.Left + 24 * (cascade % 8), area.Top + 24 * (cascade % 8), GetWidth(), GetHeight());
        ++cascade;
        break;
    }
    default: break;
    }
}

void TCustomForm::CMShowingChanged(TMessage& Message) {
    // A parented form shows like any child control; only top-level forms take the path below.
    if (GetParent()) {
        TWinControl::CMShowingChanged(Message);
        return;
    }
    if (IsShowing()) {
        ApplyPosition();
        // fsShowing marks the span of OnShow or OnHide. It is cleared even when the handler
        // throws, before the exception is rethrown.
        FFormState.Include(fsShowing);
        try {
            DoShow();
        } catch (...) {
            FFormState.Exclude(fsShowing);
            throw;
        }
        FFormState.Exclude(fsShowing);
        // OnShow may have hidden the form again, in which case nothing more is done.
        if (!IsShowing()) return;
        if (!FActiveControl) {
            // The first focusable control becomes the active control unless one is already chosen.
            TWinControl* first = FindNextControl(nullptr, true, true, false);
            if (first) FActiveControl = first;
        }
        // Joining runs before the window shows, so the modal form already owns it when it appears.
        JoinModalWork();
        // A window already shown by ShowWindow (without activation) stays as it is.
        if (TWindowBackend::IsWindowVisible(this)) return;
        // A minimized or never-activating form shows without taking the activation.
        bool activate = !lumora_detail::NeverActivates(this) && FWindowState != wsMinimized;
        TWindowBackend::ShowWindow(this, true, activate);
        if (activate) lumora_detail::ActivateTopLevel(this);
    } else {
        FFormState.Include(fsShowing);
        try {
            DoHide();
        } catch (...) {
            FFormState.Exclude(fsShowing);
            throw;
        }
        FFormState.Exclude(fsShowing);
        // The activation is passed on and the keyboard taken from the form's controls before the
        // window hides.
        if (gActiveTop == this) lumora_detail::ActivateNextAfter(this);
        if (GetFocus() && ContainsControl(GetFocus())) SetFocusWindow(nullptr);
        TWindowBackend::ShowWindow(this, false, false);
        // A worker of a modal form gets its earlier owner back; a modal form releases all its
        // workers.
        LeaveModalWork(this, true);
    }
}

void TCustomForm::JoinModalWork() {
    // Shown while a modal form runs, which would shut it out: it belongs to that form's work (a
    // form the modal form already owns, a window that never activates and the modal form itself
    // stay as they are).
    TCustomForm* modal = lumora_detail::ModalForm();
    // Skipped when no modal form runs, when this is the modal form or modal itself, when it is
    // already a worker, when it already takes input (for example one the modal form owns), when
    // the modal form is dead, or when it never activates.
    if (!modal || modal == this || FFormState.Contains(fsModal) || ModalWorkOf(this) ||
        lumora_detail::AcceptsInput(this) || !IsLiveControl(modal) || lumora_detail::NeverActivates(this))
        return;
    // A handle is needed so the current owner can be read and replaced.
    HandleNeeded();
    gModalWork.push_back({this, modal, TWindowBackend::Owner(this)});
    TWindowBackend::SetOwner(this, modal);
}

TModalResult TCustomForm::ShowModal() {
    // Visible, disabled, already modal or MDI-child forms cannot become modal.
    if (GetVisible() || !GetEnabled() || FFormState.Contains(fsModal) || FFormStyle == fsMDIChild)
        throw EInvalidOperation("Cannot make a visible window modal");
    // Any mouse capture ends, so a drag in progress does not continue under the modal form.
    if (GetCapture()) GetCapture()->Perform(WM_CANCELMODE);
    ReleaseCapture();
    TDialogRequest req;
    req.Kind = dkForm;
    req.Caption = GetCaption();
    req.DialogClass = ClassName();
    req.DialogName = GetName();
    req.HelpContext = GetHelpContext();
    req.Subject = this;
    // The modal run is handed to the dialog service with a description of the form.
    return DialogService()->ShowModal(this, req);
}

TModalResult TCustomForm::RunModal(const std::function<void(TCustomForm*)>& FirstTurn) {
    if (GetVisible() || FFormState.Contains(fsModal)) throw EInvalidOperation("Cannot make a visible window modal");
    // Saved so that this window takes the activation back when the form ends.
    TWinControl* previous = lumora_detail::ActiveTopLevel();
    // While it is open the window it was opened from owns it, so the window system keeps it above
    // that window (a full-screen one included) rather than with the program's other windows.
    TWinControl* owner = GetParentWindow() ? nullptr : lumora_detail::DialogOwner();
    // A form can't own itself, so it is left unowned when DialogOwner returns this form.
    if (owner == this) owner = nullptr;
    if (owner) {
        HandleNeeded();
        TWindowBackend::SetOwner(this, owner);
    }
    FFormState.Include(fsModal);
    gModalStack.push_back(this);
    Application->ModalStarted();
    FModalResult = mrNone;
    // Undoes the modal bookkeeping; used on both the normal path and the exception path.
    auto finish = [&] {
        gModalStack.erase(std::remove(gModalStack.begin(), gModalStack.end(), this), gModalStack.end());
        LeaveModalWork(this, true);
        FFormState.Exclude(fsModal);
        Application->ModalFinished();
    };
    auto disown = [&] {
        if (owner && HandleAllocated()) TWindowBackend::SetOwner(this, nullptr);
    };
    try {
        Show();
        bool first = true;
        do {
            // On the first turn, FirstTurn runs instead of handling a message; every later turn
            // handles one message.
            if (first && FirstTurn) {
                first = false;
                FirstTurn(this);
            } else {
                Application->HandleMessage();
            }
            // If the form was freed during a message (caFree, then the posted CM_RELEASE), the
            // loop ends and mrCancel is returned without touching the form.
            if (!IsLiveControl(this)) break;
            // Termination forces mrCancel without asking. Otherwise a set result goes through
            // CloseModal, which may reset it to mrNone and so keep the loop running.
            if (Application->GetTerminated())
                FModalResult = mrCancel;
            else if (FModalResult != mrNone)
                CloseModal();
        } while (FModalResult == mrNone);
    } catch (...) {
        // On an exception a live form is unwound, hidden and disowned, and the exception is
        // rethrown.
        if (IsLiveControl(this)) {
            finish();
            Hide();
            disown();
        }
        throw;
    }
    if (!IsLiveControl(this)) return mrCancel;
    TModalResult result = FModalResult;
    finish();
    // The window it was opened from takes the activation back as it hides, so that no other window
    // is activated in between.
    {
        // During Hide, gHandBackTo names the window the form was opened from. The destructor
        // restores the earlier value even if Hide throws, so nested modal forms unwind in order.
        struct THandBack {
            TWinControl* Before;
            ~THandBack() { gHandBackTo = Before; }
        } handBack{std::exchange(gHandBackTo, previous)};
        Hide();
    }
    disown();
    // The window the form was opened from is activated again if it is still there and visible.
    if (IsLiveControl(previous) && IsWindowVisible(previous)) lumora_detail::ActivateTopLevel(previous);
    return result;
}

void TCustomForm::CloseModal() {
    try {
        // A refused CloseQuery leaves caNone, which resets the result to mrNone and keeps the
        // modal loop running.
        TCloseAction action = caNone;
        if (CloseQuery()) {
            action = caHide;
            DoClose(action);
        }
        switch (action) {
        case caNone: FModalResult = mrNone; break;
        // caFree keeps the result, so the loop ends; the form is freed later by the posted
        // CM_RELEASE.
        case caFree: Release(); break;
        default: break;
        }
    } catch (...) {
        // An exception from the close events keeps the form open and is reported to the
        // application.
        FModalResult = mrNone;
        Application->HandleException(this);
    }
}

bool TCustomForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::Close() {
    if (FFormState.Contains(fsModal)) {
        // A modal form only sets mrCancel; the modal loop then runs CloseQuery and OnClose through
        // CloseModal.
        FModalResult = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone) return;
    // Closing the main form terminates the application. Only caHide also hides it; caMinimize and
    // caFree do nothing more.
    if (Application->GetMainForm() == this) {
        Application->Terminate();
        if (action == caHide) Hide();
        return;
    }
    switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    default: break;
    }
}

// Posted, so the form is freed after the current message returns rather than inside its own
// handler.
void TCustomForm::Release() { PostMessage(this, CM_RELEASE, 0, 0); }

void TCustomForm::CMRelease(TMessage& Message) { Free(); }

void TCustomForm::WMClose(TMessage& Message) { Close(); }

void TCustomForm::WMSysCommand(TMessage& Message) {
    // The low four bits are masked off so the value compares with the SC_ constants.
    switch (Message.WParam & 0xFFF0) {
    case SC_MINIMIZE: SetWindowState(wsMinimized); break;
    case SC_MAXIMIZE: SetWindowState(wsMaximized); break;
    case SC_RESTORE: SetWindowState(wsNormal); break;
    // Routed through WM_CLOSE and Close, so OnCloseQuery and OnClose apply.
    case SC_CLOSE: Perform(WM_CLOSE); break;
    default: DefaultHandler(Message); break;
    }
}

void TCustomForm::WMSize(TMessage& Message) {
    // Records minimized or maximized states reported by the window system; other size kinds leave
    // FWindowState unchanged.
    if (Message.WParam == SIZE_MINIMIZED) FWindowState = wsMinimized;
    else if (Message.WParam == SIZE_MAXIMIZED) FWindowState = wsMaximized;
    TWinControl::WMSize(Message);
}

void TCustomForm::Dispatch(TMessage& Message) {
    // Handles the listed messages here and passes every other message to the base control.
    switch (Message.Msg) {
    case WM_SYSCOMMAND: WMSysCommand(Message); break;
    case CM_RELEASE: CMRelease(Message); break;
    case CM_ICONCHANGED: CMIconChanged(Message); break;
    case CM_MENUCHANGED: FrameChanged(); break;
    default: TWinControl::Dispatch(Message); break;
    }
}

// ---- Activation and focus --------------------------------------------------------------------

void TCustomForm::WMActivate(TMessage& Message) {
    // A parented form takes no part in top-level activation.
    if (GetParent()) {
        DefaultHandler(Message);
        return;
    }
    if (LOWORD(Message.WParam) != WA_INACTIVE) {
        FActive = true;
        // Activated again (a dialog it opened closing), the form gives the keyboard back where it
        // was: to its active control, or to itself when it had it itself (the control that had it
        // hid); only its first activation gives it to its first control.
        const bool again = FFormState.Contains(fsActivated);
        FFormState.Include(fsActivated);
        // Screen hears of the activation before the focus moves, and OnActivate fires last.
        Screen->FormActivated(this);
        if (!FActiveControl && !again) {
            TWinControl* first = FindNextControl(nullptr, true, true, false);
            if (first) FActiveControl = first;
        }
        SetWindowFocus();
        Screen->SetActiveControl(FActiveControl);
        Activate();
    } else {
        FActive = false;
        // On deactivation, the keyboard is taken from any control inside the form.
        if (GetFocus() && ContainsControl(GetFocus())) SetFocusWindow(nullptr);
        Deactivate();
    }
}

void TCustomForm::SetWindowFocus() {
    // Falls back to the form itself when there is no active control or it has been destroyed.
    TWinControl* target = FActiveControl && IsLiveControl(FActiveControl) ? FActiveControl : this;
    if (GetFocus() != target) SetFocusWindow(target);
}

// A form's focusability ignores its parents: it only needs to be visible and enabled.
bool TCustomForm::CanFocus() { return GetVisible() && GetEnabled(); }

void TCustomForm::SetFocus() {
    if (GetParent()) {
        TWinControl::SetFocus();
        return;
    }
    if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    HandleNeeded();
    // ActivateTopLevel sets FActive through WMActivate. If the activation is refused (for example
    // a never-activating window), the focus is not moved.
    if (!FActive) lumora_detail::ActivateTopLevel(this);
    if (FActive) SetWindowFocus();
}

void TCustomForm::SetActiveControl(TWinControl* Control) {
    // Choosing the same control again only restores the keyboard to it when the form is active and
    // not loading.
    if (FActiveControl == Control) {
        if (Control && FActive && GetFocus() != Control && !IsLoading()) SetWindowFocus();
        return;
    }
    // Control must lie inside this form, not be the form itself, and be focusable (not checked
    // while loading); nullptr is always accepted.
    if (Control && !(Control != this && GetParentForm(Control) == this && (IsLoading() || Control->CanFocus())))
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    FActiveControl = Control;
    if (!IsLoading()) {
        if (FActive) SetWindowFocus();
        if (FActive) Screen->SetActiveControl(Control);
    }
}

void TCustomForm::FocusControl(TWinControl* Control) {
    // An inactive form is activated after its active control is set, so WMActivate gives the
    // keyboard to that control.
    bool wasActive = FActive;
    SetActiveControl(Control);
    if (!wasActive) SetFocus();
}

void TCustomForm::DefocusControl(TWinControl* Control, bool Removing) {
    // When Control is removed, a remembered focused control inside it moves to Control's parent,
    // or to nullptr when that parent is the form.
    if (Removing && FFocusedControl && Control->ContainsControl(FFocusedControl)) {
        TWinControl* p = Control->GetParent();
        FFocusedControl = p == this ? nullptr : p;
    }
    if (FActiveControl && Control->ContainsControl(FActiveControl)) {
        FActiveControl = nullptr;
        // While the form is being destroyed, the keyboard is not handed back to it.
        if (FActive && !IsDestroying()) SetWindowFocus();
        if (FActive) Screen->SetActiveControl(nullptr);
    }
    // Focus inside Control goes to the form when it is active and alive, and otherwise to no
    // window.
    if (GetFocus() && Control->ContainsControl(GetFocus())) SetFocusWindow(FActive && !IsDestroying() ? this : nullptr);
}

namespace {

// Each SetFocusedControl call takes a stamp. A CM_EXIT or CM_ENTER handler that moves the focus
// again bumps the counter, and the older call stops.
Integer gFocusChanges = 0;

TWinControl* CommonAncestor(TWinControl* a, TWinControl* b) {
    // Returns the nearest of a and its parents that contains b, or nullptr.
    for (TWinControl* x = a; x; x = x->GetParent())
        if (x->ContainsControl(b)) return x;
    return nullptr;
}

}  // namespace

// Example: E1 in panel P1 loses focus to E2 in panel P2, both in the form. The common ancestor is
// the form, so CM_EXIT goes to E1 then P1, CM_ENTER to P2 then E2, and then CM_FOCUSCHANGED is
// sent.
bool TCustomForm::SetFocusedControl(TWinControl* Control) {
    if (!Control) return false;
    Integer stamp = ++gFocusChanges;
    if (Control != this) FActiveControl = Control;
    if (FActive || GetFocus() == Control) Screen->SetActiveControl(Control);
    TWinControl* old = FFocusedControl;
    if (old && !IsLiveControl(old)) old = nullptr;
    // Same target as before: FFocusedControl is refreshed and no enter or exit message is sent.
    if (old == Control || (!old && Control == this)) {
        FFocusedControl = Control == this ? nullptr : Control;
        return true;
    }
    TWinControl* common = old ? CommonAncestor(old, Control) : this;
    if (!common) common = this;
    try {
        // Climbs from the old control up to, but not including, the common ancestor or the form.
        for (TWinControl* x = old; x && x != common && x != this; x = x->GetParent()) {
            x->Perform(CM_EXIT);
            if (gFocusChanges != stamp) return false;
        }
    } catch (...) {
        // The control being left refused: the focus goes back to it.
        if (old && IsLiveControl(old)) {
            FActiveControl = old;
            SetFocusWindow(old);
            Screen->SetActiveControl(old);
        }
        throw;
    }
    // Set before the CM_ENTER messages, so their handlers already see the new focused control.
    FFocusedControl = Control == this ? nullptr : Control;
    std::vector<TWinControl*> chain;
    for (TWinControl* x = Control; x && x != common && x != this; x = x->GetParent()) chain.push_back(x);
    // Reversed, so outer containers are entered before the control itself.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        (*it)->Perform(CM_ENTER);
        if (gFocusChanges != stamp) return false;
    }
    Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(Control));
    return true;
}

// ---- Keys ------------------------------------------------------------------------------------

bool TCustomForm::FormShortCut(TMessage& Message) {
    bool handled = false;
    // The form's own OnShortCut runs before the registered handlers.
    if (OnShortCut) OnShortCut(Message, handled);
    if (handled) return true;
    // Copy: a handler may register or remove handlers.
    auto entries = ShortCutEntries();
    for (auto& e : entries) {
        // A handler may free the form; the key then counts as handled.
        if (!IsLiveControl(this)) return true;
        if (e.Handler(this, Message)) return true;
    }
    return false;
}

namespace {

// A button of the control, or of a control inside it, that Esc (a Cancel button) or Enter (a
// default button) presses.
bool HasButtonFor(TWinControl* Parent, Word Key) {
    // The search descends into windowed children that are not buttons, at any depth.
    for (int i = 0; i < Parent->GetControlCount(); ++i) {
        auto* control = dynamic_cast<TWinControl*>(Parent->GetControl(i));
        if (!control) continue;
        if (auto* button = dynamic_cast<TCustomButton*>(control)) {
            // Esc looks for a Cancel button and Enter for a default one; only a focusable button
            // counts.
            if ((Key == VK_ESCAPE ? button->GetCancel() : button->GetDefault()) && button->CanFocus()) return true;
        } else if (HasButtonFor(control, Key)) {
            return true;
        }
    }
    return false;
}

// Esc or Enter without a modifier, in a form whose own button answers it.
bool IsOwnDialogKey(TCustomForm* Form, const TMessage& Message) {
    const Word key = Word(Message.WParam);
    // Any modifier held means this is not the form's own dialog key.
    return (key == VK_ESCAPE || key == VK_RETURN) && KeyDataToShiftState(Message.LParam).Empty() &&
           HasButtonFor(Form, key);
}

}  // namespace

bool TCustomForm::IsShortCut(TMessage& Message) {
    if (FormShortCut(Message)) return true;
    bool handled = false;
    if (Application->OnShortCut) Application->OnShortCut(Message, handled);
    // Returns true when the application handled the key or a handler freed the form.
    if (handled || !IsLiveControl(this)) return true;
    // The main form's shortcuts serve the other forms too, unless a modal form shuts it out, or
    // the key is the form's own Esc or Enter: the tip of the day's Esc closes it, rather than
    // running the main form's Esc command.
    TCustomForm* main = Application->GetMainForm();
    // The main form is tried only when it is another live, enabled form that a modal form does not
    // shut out.
    if (main && main != this && IsLiveControl(main) && main->GetEnabled() && lumora_detail::AcceptsInput(main) &&
        !IsOwnDialogKey(this, Message) && main->FormShortCut(Message))
        return true;
    if (!IsLiveControl(this)) return true;
    // Menu accelerators come last, and only through the hook.
    return MenuAcceleratorHook && MenuAcceleratorHook(this, Message);
}

void TCustomForm::CMDialogKey(TMessage& Message) {
    // GetKeyState is negative while a key is down, so these keys act only when Alt is not held.
    if (GetKeyState(VK_MENU) >= 0) {
        switch (Word(Message.WParam)) {
        case VK_TAB:
            if (GetKeyState(VK_CONTROL) >= 0) {
                // Tab without Ctrl moves to the next control; with Shift held it moves back.
                SelectNext(FActiveControl, GetKeyState(VK_SHIFT) >= 0, true);
                Message.Result = 1;
                return;
            }
            break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            if (FActiveControl && FActiveControl->GetParent()) {
                bool forward = Word(Message.WParam) == VK_RIGHT || Word(Message.WParam) == VK_DOWN;
                // Arrow keys move among the siblings inside the active control's parent.
                FActiveControl->GetParent()->SelectNext(FActiveControl, forward, false);
                Message.Result = 1;
            }
            // Arrow keys never reach the base handler, even when there is no active control.
            return;
        default: break;
        }
    }
    TWinControl::CMDialogKey(Message);
}

void TCustomForm::MouseWheelHandler(TMessage& Message) {
    TShiftState shift = KeysToShiftState(Message.WParam & 0xFFFF);
    // The high word of WParam is the signed delta and the low word is the key flags. Example:
    // 0xFF880000 gives a delta of -120.
    Integer delta = int16_t(Message.WParam >> 16);
    TPoint pos = LParamToPoint(Message.LParam);
    if (DoMouseWheel(shift, delta, pos)) {
        Message.Result = 1;
        return;
    }
    // Then the control under the pointer and its parents.
    TControl* start = FindDragTarget(pos, false);
    // A control found outside this form is ignored.
    if (start && !ContainsControl(start)) start = nullptr;
    // The message climbs from the control under the pointer until one returns nonzero or the form
    // is reached.
    for (TControl* c = start; c && c != this && !Message.Result; c = c->GetParent())
        Message.Result = c->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
}

// A null form is not modal.
bool IsModalForm(TCustomForm* Form) { return Form && Form->GetFormState().Contains(fsModal); }

// ---- TCustomPopupWindow ----------------------------------------------------------------------

namespace {

std::vector<TCustomPopupWindow*>& OpenPopups() {
    // Open popups in the order they first popped up.
    static std::vector<TCustomPopupWindow*> v;
    return v;
}

}  // namespace

namespace lumora_detail {

// Reports a mouse press at a screen point to the shown popups it falls outside of.
void ReportOutsideClick(TPoint ScreenPos, TWinControl* Target) {
    // Copied because a popup's handler may close it and so erase it from the list.
    auto popups = OpenPopups();
    for (TCustomPopupWindow* p : popups) {
        if (!IsLiveControl(p) || !p->IsPoppedUp()) continue;
        // A press on a control inside the popup does not count as outside.
        if (Target && p->ContainsControl(Target)) continue;
        TRect r;
        GetWindowRect(p, r);
        if (PtInRect(&r, ScreenPos)) continue;
        // Each popup's handler runs under Guard, so one failing popup does not stop the others
        // from hearing of the press.
        Application->Guard(p, [&] { p->Perform(CM_POPUPOUTSIDECLICK, 0, PointToLParam(ScreenPos)); });
    }
}

// True while any popup is registered, even a hidden one that has not been closed.
bool AnyPopupOpen() { return !OpenPopups().empty(); }

}  // namespace lumora_detail

TCustomPopupWindow::TCustomPopupWindow(TComponent* AOwner) : TCustomControl(AOwner) {
    // A popup starts hidden and painted with clWindow.
    FVisible = false;
    FParentColor = false;
    FColor = clWindow;
    FBrush->SetColor(FColor);
}

TCustomPopupWindow::~TCustomPopupWindow() {
    // A freed popup leaves the open list, so ReportOutsideClick never reaches it.
    auto& v = OpenPopups();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void TCustomPopupWindow::SetActivating(bool Value) {
    if (FActivating == Value) return;
    FActivating = Value;
    // Both settings are read only in CreateParams, so the window is recreated when either changes.
    RecreateWnd();
}

void TCustomPopupWindow::SetOwnerWindow(HWND Value) {
    if (FOwnerWindow == Value) return;
    FOwnerWindow = Value;
    RecreateWnd();
}

void TCustomPopupWindow::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    // Style is assigned outright, so styles the base set are dropped.
    Params.Style = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER;
    Params.ExStyle = WS_EX_TOOLWINDOW;
    // A non-activating popup also stays topmost, because it can't come forward by being activated.
    if (!FActivating) Params.ExStyle |= WS_EX_NOACTIVATE | WS_EX_TOPMOST;
    HWND owner = FOwnerWindow;
    // Without an explicit owner window, a parented popup is owned by its parent form.
    if (!owner && GetParent()) owner = GetParentForm(this);
    Params.WndParent = owner;
    Params.WindowClass.style |= CS_SAVEBITS;
}

void TCustomPopupWindow::Popup(TPoint P) {
    // Moves to P and keeps the current size.
    SetBounds(P.X, P.Y, GetWidth(), GetHeight());
    HandleNeeded();
    auto& v = OpenPopups();
    // Registered at most once, however often it pops up.
    if (std::find(v.begin(), v.end(), this) == v.end()) v.push_back(this);
    if (FActivating) {
        ShowWindow(this, SW_SHOW);
        lumora_detail::ActivateTopLevel(this);
        // An activating popup takes the activation and the keyboard.
        SetFocusWindow(this);
    } else {
        ShowWindow(this, SW_SHOWNA);
        // A non-activating popup is raised topmost without taking the activation.
        SetWindowPos(this, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

void TCustomPopupWindow::ClosePopup() {
    auto& v = OpenPopups();
    // The popup leaves the list even when it is already hidden.
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    if (!IsWindowVisible(this)) return;
    bool wasActive = lumora_detail::ActiveTopLevel() == this;
    ShowWindow(this, SW_HIDE);
    if (wasActive) {
        // If it was active, the activation goes back to its owner's top-level window when that is
        // visible; otherwise it goes to whatever ActivateNextAfter picks.
        HWND owner = FOwnerWindow ? FOwnerWindow : (GetParent() ? GetParentForm(this) : nullptr);
        TWinControl* top = owner ? lumora_detail::TopLevelOf(owner) : nullptr;
        if (top && IsWindowVisible(top))
            lumora_detail::ActivateTopLevel(top);
        else
            lumora_detail::ActivateNextAfter(this);
    }
}

bool TCustomPopupWindow::IsPoppedUp() { return IsWindowVisible(this); }

// Only an activating popup can take the keyboard.
bool TCustomPopupWindow::CanFocus() { return FActivating && GetEnabled(); }

void TCustomPopupWindow::WMMouseActivate(TMessage& Message) {
    // A mouse press activates the popup only when it is an activating one.
    Message.Result = FActivating ? MA_ACTIVATE : MA_NOACTIVATE;
}

void TCustomPopupWindow::WMActivate(TMessage& Message) {
    DefaultHandler(Message);
    // OnDeactivate fires after default handling, only for WA_INACTIVE.
    if (LOWORD(Message.WParam) == WA_INACTIVE && OnDeactivate) OnDeactivate(this);
}

void TCustomPopupWindow::WMLButtonDown(TMessage& Message) {
    const TPoint screen = ClientToScreen(MessagePoint(Message));
    const LRESULT hit = Perform(WM_NCHITTEST, 0, PointToLParam(screen));
    // Only presses on the right edge, the bottom edge or the bottom-right corner start a resize;
    // any other press is handled normally.
    if (hit != HTRIGHT && hit != HTBOTTOM && hit != HTBOTTOMRIGHT) {
        TCustomControl::WMLButtonDown(Message);
        return;
    }
    FSizing = hit;
    FSizeStart = screen;
    FSizeOrigin = {GetWidth(), GetHeight()};
    // The capture keeps the mouse moves coming while the pointer leaves the popup.
    SetCapture(this);
}

void TCustomPopupWindow::WMMouseMove(TMessage& Message) {
    if (!FSizing) {
        TCustomControl::WMMouseMove(Message);
        return;
    }
    const TPoint now = ClientToScreen(MessagePoint(Message));
    Integer width = FSizeOrigin.X, height = FSizeOrigin.Y;
    // Example: a start width of 200, start X of 500 and now X of 530 gives 230, raised to the
    // minimum width if that is larger. Sizing from the bottom edge keeps the width.
    if (FSizing != HTBOTTOM) width = std::max(GetConstraints()->GetMinWidth(), FSizeOrigin.X + now.X - FSizeStart.X);
    if (FSizing != HTRIGHT) height = std::max(GetConstraints()->GetMinHeight(), FSizeOrigin.Y + now.Y - FSizeStart.Y);
    // Each side stays at least 1.
    SetBounds(GetLeft(), GetTop(), std::max<Integer>(width, 1), std::max<Integer>(height, 1));
}

void TCustomPopupWindow::WMLButtonUp(TMessage& Message) {
    if (!FSizing) {
        TCustomControl::WMLButtonUp(Message);
        return;
    }
    FSizing = 0;
    // Releasing the capture also sends the capture-changed message, which clears the sizing as
    // well.
    if (GetCapture() == this) ReleaseCapture();
}

void TCustomPopupWindow::WMCaptureChanged(TMessage& Message) {
    // Losing the capture in any way ends a resize.
    FSizing = 0;
    TCustomControl::WMCaptureChanged(Message);
}

void TCustomPopupWindow::OutsideClick(TPoint ScreenPos) {
    if (OnOutsideClick) OnOutsideClick(this, ScreenPos);
}

void TCustomPopupWindow::Dispatch(TMessage& Message) {
    // The screen point that ReportOutsideClick packed into LParam is unpacked for OutsideClick.
    if (Message.Msg == CM_POPUPOUTSIDECLICK) {
        OutsideClick(LParamToPoint(Message.LParam));
        return;
    }
    TCustomControl::Dispatch(Message);
}
