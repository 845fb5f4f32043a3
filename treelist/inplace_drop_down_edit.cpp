/*
 * Gives editors their drop-down behaviour. The button is a scroll-bar-wide strip at the right,
 * drawn as a combo arrow. A press on it, or anywhere with click-anywhere, starts tracking and
 * calls DropDown, and dragging into the open window hands the press over as a press there.
 * FDroppedDown holds the open state: descendants set it on open, and it is cleared when the edit
 * window is shown or hidden and on WM_GX_POPUPHIDDEN. With keyboard forwarding, WndProc routes key
 * messages through ForwardKeyMessage. Losing focus, or cancel mode from any other control, closes
 * without accepting.
 */
#include <algorithm>

#include "framework/forms.h"
#include "framework/system_metrics.h"
#include "framework/windows_gdi.h"
#include "treelist/inplace_button_edit.h"

TgxInplaceDropDownEdit::TgxInplaceDropDownEdit(TComponent* AOwner) : TgxInplaceMaskEdit(AOwner) {}

bool TgxInplaceDropDownEdit::IsDropDownKey(Word Key, TShiftState Shift) {
    const bool alt = Shift.Contains(ssAlt);
    // Example: Alt+Down and F4 qualify, Alt+F4 does not.
    return ((Key == VK_UP || Key == VK_DOWN) && alt) || (Key == VK_F4 && !alt);
}

void TgxInplaceDropDownEdit::DropDownKeyDown(Word& Key, TShiftState Shift) {
    const bool alt = Shift.Contains(ssAlt);
    if (IsDropDownKey(Key, Shift)) {
        // The same keys toggle, and closing by them accepts.
        if (FDroppedDown)
            CloseUp(true);
        else
            DropDown();
        Key = 0;
    } else if ((Key == VK_RETURN || Key == VK_ESCAPE) && !alt && FDroppedDown) {
        const bool accept = Key == VK_RETURN;
        CloseUp(accept);
        // The WM_CHAR for Enter is dropped so it is not handled after the close.
        if (accept) DiscardPendingMessage(this, WM_CHAR);
        Key = 0;
    }
}

bool TgxInplaceDropDownEdit::IsButtonAt(Integer X, Integer Y) {
    TCustomgxContainer* c = GetContainer();
    if (!c || !c->IsShowButtonAlways()) return false;
    return IsPointOnButton(ScreenToClient(c->ClientToScreen(TPoint{X, Y})));
}

void TgxInplaceDropDownEdit::PopupMouseUp(TObject*, TMouseButton Button, TShiftState, Integer X, Integer Y) {
    if (Button != mbLeft) return;
    TRect client{};
    // With no window the rect stays empty, so any left release closes without accepting.
    if (FDropDownWindow) client = FDropDownWindow->GetClientRect();
    CloseUp(PtInRect(&client, TPoint{X, Y}));
}

void TgxInplaceDropDownEdit::DoFirstShow() {
    TgxInplaceMaskEdit::DoFirstShow();
    // Opened once the showing has ended.
    if (GetImmediatePopup()) PostMessage(this, WM_GX_IMMEDIATEPOPUP, 0, 0);
}

void TgxInplaceDropDownEdit::ShowEditWindow() {
    // A shown editor always starts closed.
    FDroppedDown = false;
    TgxInplaceMaskEdit::ShowEditWindow();
}

void TgxInplaceDropDownEdit::HideEditWindow() {
    // The open window is closed by a posted WM_CLOSE, handled later.
    if (FDroppedDown && FDropDownWindow) PostMessage(FDropDownWindow, WM_CLOSE, 0, 0);
    FDroppedDown = false;
    TgxInplaceMaskEdit::HideEditWindow();
}

bool TgxInplaceDropDownEdit::IsFlat() {
    // The popup border setting overrides the editor's flatness; pbDefault defers to the base.
    switch (GetPopupBorder()) {
        case pbSingle: return true;
        case pbFrame3D: return false;
        default: return TgxInplaceMaskEdit::IsFlat();
    }
}

bool TgxInplaceDropDownEdit::IsFocused() {
    // Focus in the open drop-down counts as the editor's own.
    return TgxInplaceMaskEdit::IsFocused() ||
           (FDropDownWindow && FDropDownWindow->HandleAllocated() && FDropDownWindow->Focused());
}

// Unlike the button editor there is no button-only mode; FButtonWidth comes from AdjustEditArea.
void TgxInplaceDropDownEdit::GetButtonRect(TRect& R) {
    R = GetClientRect();
    if (GetBorderStyle() == xbsSingle) InflateRect(&R, -1, -1);
    R.Left = R.Right - FButtonWidth;
}

bool TgxInplaceDropDownEdit::IsPointOnButton(TPoint P) {
    TRect r;
    GetButtonRect(r);
    return PtInRect(&r, P);
}

void TgxInplaceDropDownEdit::DoImmediateClick() {
    // With click-anywhere, an immediate click opens the drop-down when it is closed.
    if (GetClickAnywhere() && !FDroppedDown) DropDown();
    TgxInplaceMaskEdit::DoImmediateClick();
}

void TgxInplaceDropDownEdit::MouseDownAt(Integer X, Integer Y) {
    TgxInplaceMaskEdit::MouseDownAt(X, Y);
    TCustomgxContainer* c = GetContainer();
    // The press is replayed on the button only while closed.
    if (!c || !IsButtonAt(X, Y) || FDroppedDown) return;
    const TPoint p = ScreenToClient(c->ClientToScreen(TPoint{X, Y}));
    Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(p));
}

void TgxInplaceDropDownEdit::AdjustEditArea() {
    FButtonWidth = GetSystemMetrics(SM_CXVSCROLL);
    SetEditAreaBesideButton(FButtonWidth);
}

void TgxInplaceDropDownEdit::PlaceDropDownWindow(TWinControl* Window) {
    TPoint origin{GetLeft(), GetTop()};
    // Left and top are in the parent's client coordinates and are turned into screen ones; with no
    // parent they are used as they are.
    if (TWinControl* parent = GetParent()) origin = parent->ClientToScreen(origin);
    const TRect editor{origin.X, origin.Y, origin.X + GetWidth(), origin.Y + GetHeight()};
    const TPoint p =
        PlaceBelowEditor(editor, TPoint{Window->GetWidth(), Window->GetHeight()}, Screen->GetWorkAreaRect());
    Window->SetBounds(p.X, p.Y, Window->GetWidth(), Window->GetHeight());
}

bool TgxInplaceDropDownEdit::ForwardKeyMessage(TMessage& Message) {
    // Key messages other than characters go through DropDownKeyDown first, even while closed; Key
    // 0 means it took the key, and a changed key is written back.
    if (Message.Msg != WM_CHAR) {
        Word key = Word(Message.WParam);
        DropDownKeyDown(key, KeyDataToShiftState(Message.LParam));
        if (key == 0) return true;
        Message.WParam = key;
    }
    // While closed, the editor handles the key itself.
    if (!FDroppedDown || !FDropDownWindow) return false;
    // Without edit-while-dropped, every key message goes to the open window.
    if (!FEditWhileDropped) {
        FDropDownWindow->Perform(Message.Msg, Message.WParam, Message.LParam);
        return true;
    }
    const Word key = Word(Message.WParam);
    // Typing, Backspace and Delete edit the text here, and the popup is told the new text.
    if (Message.Msg == WM_CHAR || (Message.Msg == WM_KEYDOWN && (key == VK_BACK || key == VK_DELETE))) {
        TgxInplaceMaskEdit::WndProc(Message);
        UpdatePopupSelection(GetMaskedText());
        return true;
    }
    // Navigation keys go to the open window; every other key message is swallowed.
    if (Message.Msg == WM_KEYDOWN) switch (key) {
            case VK_PRIOR:
            case VK_NEXT:
            case VK_END:
            case VK_HOME:
            case VK_LEFT:
            case VK_UP:
            case VK_RIGHT:
            case VK_DOWN: FDropDownWindow->Perform(Message.Msg, Message.WParam, Message.LParam); break;
            default: break;
        }
    return true;
}

void TgxInplaceDropDownEdit::WndProc(TMessage& Message) {
    switch (Message.Msg) {
        // Posted by DoFirstShow, so the drop-down opens after showing ends.
        case WM_GX_IMMEDIATEPOPUP: DropDown(); return;
        // Only clears the open flag.
        case WM_GX_POPUPHIDDEN: FDroppedDown = false; return;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_CHAR:
            if (FKeyboardForwarding && ForwardKeyMessage(Message)) return;
            break;
        default: break;
    }
    TgxInplaceMaskEdit::WndProc(Message);
}

TRect TgxInplaceDropDownEdit::GetPaintOverRect() {
    TRect r;
    GetButtonRect(r);
    return r;
}

void TgxInplaceDropDownEdit::PaintOver(TCanvas* Canvas) {
    // Always drawn as the combo arrow.
    DrawEditButton(Canvas, GetPaintOverRect(), ebsDown, FPress.Down, nullptr);
}

void TgxInplaceDropDownEdit::WMLButtonDown(TMessage& Message) {
    // With click-anywhere, any press goes on to the drop-down logic.
    if (!IsPointOnButton(MessagePoint(Message)) && !GetClickAnywhere()) {
        TgxInplaceMaskEdit::WMLButtonDown(Message);
        return;
    }
    // With forwarding on, a press while open closes without accepting instead of reopening.
    if (FDropDownWindow && FDroppedDown && FKeyboardForwarding) {
        CloseUp(false);
        return;
    }
    if (FDroppedDown) return;
    SendCancelMode(this);
    // Tracking starts before DropDown, so moves during the open are seen.
    FPress.Start(this);
    DropDown();
}

void TgxInplaceDropDownEdit::WMMouseMove(TMessage& Message) {
    if (!FPress.Tracking) {
        TgxInplaceMaskEdit::WMMouseMove(Message);
        return;
    }
    const TPoint p = MessagePoint(Message);
    FPress.SetDown(this, IsPointOnButton(p));
    TWinControl* w = FDropDownWindow;
    // Handed over only while open with a window handle and with the pointer inside its client
    // area.
    if (!FDroppedDown || !w || !w->HandleAllocated()) return;
    const TPoint q = w->ScreenToClient(ClientToScreen(p));
    const TRect client = w->GetClientRect();
    if (!PtInRect(&client, q)) return;
    // The press moves on into the open window, which takes the mouse from here.
    FPress.Stop(this);
    // The press is replayed in the window's client coordinates.
    w->Perform(WM_LBUTTONDOWN, 0, PointToLParam(q));
}

void TgxInplaceDropDownEdit::WMLButtonUp(TMessage& Message) {
    if (!FPress.Tracking) {
        TgxInplaceMaskEdit::WMLButtonUp(Message);
        return;
    }
    // The drop-down opened on the press, so a release only ends tracking.
    FPress.Stop(this);
}

void TgxInplaceDropDownEdit::WMKillFocus(TMessage& Message) {
    TgxInplaceMaskEdit::WMKillFocus(Message);
    // Losing focus closes without accepting.
    CloseUp(false);
}

void TgxInplaceDropDownEdit::WMCancelMode(TMessage& Message) {
    FPress.Stop(this);
    TgxInplaceMaskEdit::WMCancelMode(Message);
}

void TgxInplaceDropDownEdit::WMCaptureChanged(TMessage& Message) {
    // A loss of capture ends the press, leaving the button up.
    FPress.Stop(this);
    TgxInplaceMaskEdit::WMCaptureChanged(Message);
}

void TgxInplaceDropDownEdit::WMSetCursor(TMessage& Message) {
    // The arrow cursor is used over the button within the client area.
    if (int16_t(LOWORD(Message.LParam)) == HTCLIENT && IsPointOnButton(ScreenToClient(GetMessagePos()))) {
        SetCursorShape(crArrow);
        Message.Result = 1;
        return;
    }
    TgxInplaceMaskEdit::WMSetCursor(Message);
}

void TgxInplaceDropDownEdit::CMCancelMode(TMessage& Message) {
    auto* sender = reinterpret_cast<TControl*>(Message.LParam);
    // LParam is read as the sender; cancel mode from this editor or its own drop-down window does
    // not close it.
    if (sender != this && sender != FDropDownWindow) CloseUp(false);
    TgxInplaceMaskEdit::CMCancelMode(Message);
}
