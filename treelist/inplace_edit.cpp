/*
 * Implements the in-place cell editor, the base for its drop-down popups, and two helpers for key
 * and date handling. The editor keeps no settings of its own: it fetches colour, font, mask,
 * border, read-only state and edit permission from FContainer at each call, and gets neutral
 * answers when no container is set. Keyboard, mouse and clipboard messages pass through WndProc,
 * KeyDown and KeyPress. These hand cell-leaving keys to the container and drop edits that
 * CanModify refuses, before the edit window sees them. The popup acts as an ordinary child
 * control, or, with FDropDown, as a framed popup owned by the editor's form.
 */
#include "treelist/inplace_edit.h"

#include <algorithm>
#include <vector>

#include "framework/dialog_service.h"
#include "framework/format_settings.h"
#include "framework/formatting.h"
#include "framework/forms.h"
#include "framework/sysutils.h"
#include "framework/system_metrics.h"
#include "framework/windows_gdi.h"

// ---- TgxInplaceEdit --------------------------------------------------------------------------

TgxInplaceEdit::TgxInplaceEdit(TComponent* AOwner) : TCustomEdit(AOwner) {
    TControlStyle style = GetControlStyle();
    // Removing csFixedHeight lets the height set in ShowEditorAt follow the cell.
    style.Exclude(csFixedHeight);
    SetControlStyle(style);
    TControl::SetAutoSize(false);
    SetParentCtl3D(false);
    SetCtl3D(false);
    SetTabStop(false);
    // The editor starts hidden and out of the tab order; ShowEditWindow makes it visible.
    SetVisible(false);
}

// Without a container no edit is allowed.
bool TgxInplaceEdit::CanModify() { return FContainer && FContainer->CanEditModify(); }

// Without a container this answers false (not read-only), while CanModify still refuses edits.
bool TgxInplaceEdit::GetReadOnly() { return FContainer && FContainer->GetEditReadOnly(); }

void TgxInplaceEdit::DoFocusLost(HWND NewFocus) {
    // A focus move into the container window is not reported, so EditorFocusChanged hears only of
    // focus leaving for elsewhere.
    if (FContainer && NewFocus != FContainer) FContainer->EditorFocusChanged();
}

void TgxInplaceEdit::SetEditValueText(const std::string& Text) {
    // A refused change is dropped silently, and the text keeps its previous value.
    if (CanModify()) SetText(Text);
}

void TgxInplaceEdit::LoadContainerSettings() {
    FClosing = false;
    // The closing flag and the previous cell's text are cleared before the new cell's colour and
    // font apply.
    SetText("");
    // The screen shows every colour as it is.
    SetColor(GetContainerEditColor());
    // Assign copies the font, so a later change to the container's font needs another call.
    if (FContainer) GetFont()->Assign(FContainer->GetEditFont());
}

TgxEditBorderStyle TgxInplaceEdit::GetBorderStyle() {
    // Only bsSingle maps to xbsSingle; every other framework border reads as xbsNone.
    return TCustomEdit::GetBorderStyle() == bsSingle ? xbsSingle : xbsNone;
}

void TgxInplaceEdit::SetBorderStyle(TgxEditBorderStyle Value) {
    TCustomEdit::SetBorderStyle(Value == xbsSingle ? bsSingle : bsNone);
}

bool TgxInplaceEdit::IsFlat() { return FContainer && FContainer->IsFlatLook(); }

bool TgxInplaceEdit::IsShowButtonAlways() { return FContainer && FContainer->IsShowButtonAlways(); }

bool TgxInplaceEdit::IsPointInEditor(TPoint P) {
    // The button area always counts, and the rest of the client area counts only with
    // FClickAnywhere. In this class IsPointOnButton is false, so FClickAnywhere alone decides.
    if (IsPointOnButton(P)) return true;
    const TRect client = GetClientRect();
    return FClickAnywhere && PtInRect(&client, P);
}

void TgxInplaceEdit::ShowEditWindow() {
    SetVisible(true);
    FShown = true;
}

void TgxInplaceEdit::HideEditWindow() {
    // FShown drops even when the window is already hidden, so the next ShowEditorAt counts as a
    // first show.
    FShown = false;
    if (!GetVisible()) return;
    // The bounds are read before hiding, and the container invalidates them without erasing, so
    // the cell under the editor is repainted.
    const TRect area = GetBoundsRect();
    SetVisible(false);
    if (FContainer && FContainer->HandleAllocated()) ::InvalidateRect(FContainer, &area, false);
}

TEditCharCase TgxInplaceEdit::GetContainerCharCase() { return FContainer ? FContainer->GetEditCharCase() : ecNormal; }

std::string TgxInplaceEdit::GetContainerEditMask() {
    std::string mask;
    if (FContainer) FContainer->GetEditMask(mask);
    return mask;
}

std::string TgxInplaceEdit::GetContainerEditText() {
    std::string text;
    if (FContainer) FContainer->GetEditText(text);
    return text;
}

Integer TgxInplaceEdit::GetContainerMaxLength() { return FContainer ? FContainer->GetEditMaxLength() : 0; }

TColor TgxInplaceEdit::GetContainerEditColor() { return FContainer ? FContainer->GetEditColor() : GetColor(); }

Integer TgxInplaceEdit::CalcWidthForButton(Integer ButtonWidth) {
    Integer width = GetWidth();
    // For example, a width of 50 with ButtonWidth 40 and widening allowed gives max(50, 60) = 60;
    // without permission the width stays 50.
    if (FContainer && FContainer->CanWidenEditorForButton()) width = std::max(width, ButtonWidth + 20);
    return width;
}

void TgxInplaceEdit::ShowEditorAt(const TRect& R, bool Focus) {
    // An empty or inverted rectangle hides the editor instead. For example, R = (10,10,10,30) has
    // zero width.
    if (R.Right <= R.Left || R.Bottom <= R.Top) {
        HideEditWindow();
        return;
    }
    // The border is set before the bounds. With a single border R grows by one pixel per side, so
    // (10,20,110,40) becomes (9,19,111,41).
    SetBorderStyle(FContainer ? FContainer->GetEditBorderStyle() : xbsNone);
    TRect r = R;
    if (GetBorderStyle() == xbsSingle) InflateRect(&r, 1, 1);
    SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    AdjustEditArea();
    // wasShown is read before ShowEditWindow sets FShown, so DoFirstShow runs only when a hidden
    // editor is placed while no BeginShowUpdate is pending.
    const bool wasShown = FShown;
    ShowEditWindow();
    // Focus is taken only when asked for and possible; SelectAll runs either way.
    if (Focus && CanFocus()) SetFocus();
    SelectAll();
    if (!wasShown && FShowUpdateCount == 0) DoFirstShow();
}

void TgxInplaceEdit::SetPlainWindow(bool Value) {
    // An unchanged value skips the window re-creation; a change re-creates it so
    // CreateWindowHandle builds the other kind.
    if (FPlainWindow == Value) return;
    FPlainWindow = Value;
    RecreateWnd();
}

void TgxInplaceEdit::CreateWindowHandle(const TCreateParams& Params) {
    // FPlainMade records the kind actually created, so FrameworkPainted describes the existing
    // handle even if FPlainWindow changes before the next re-creation.
    FPlainMade = FPlainWindow;
    if (FPlainWindow)
        TWinControl::CreateWindowHandle(Params);
    else
        TCustomEdit::CreateWindowHandle(Params);
}

void TgxInplaceEdit::DefaultHandler(TMessage& Message) {
    if (FrameworkPainted()) {
        // A plain window does nothing with keys, characters and the clipboard.
        switch (Message.Msg) {
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
            case WM_KEYUP:
            case WM_SYSKEYUP:
            case WM_CHAR:
            case WM_SYSCHAR:
            case WM_CUT:
            case WM_COPY:
            case WM_PASTE:
            case WM_CLEAR:
            case WM_UNDO:
            case EM_UNDO:
            case WM_RBUTTONUP: TWinControl::DefaultHandler(Message); return;
            default: break;
        }
    }
    TCustomEdit::DefaultHandler(Message);
}

void TgxInplaceEdit::WMContextMenu(TMessage& Message) {
    if (FrameworkPainted())
        TWinControl::WMContextMenu(Message);
    else
        TCustomEdit::WMContextMenu(Message);
}

// The range and inserted text are ignored: only the container's permission decides.
bool TgxInplaceEdit::AcceptUserEdit(Integer, Integer, const std::u32string&) { return CanModify(); }

void TgxInplaceEdit::KeyDown(Word& Key, TShiftState Shift) {
    TCustomgxContainer* c = FContainer;
    // Without a container every key goes straight to the editor's own handling.
    if (!c) {
        EditKeyDown(Key, Shift);
        return;
    }
    // This is true only when none of Shift, Ctrl or Alt is held.
    const bool plain = !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt);
    // Cell-leaving keys go to the container and are consumed, so the edit never sees them. Alt+Tab
    // is the exception and continues below.
    if (IsCellLeavingKey(Key) && !(Key == VK_TAB && Shift.Contains(ssAlt))) {
        c->EditorKeyDown(Key, Shift);
        Key = 0;
        return;
    }
    switch (Key) {
    // Plain Insert goes to the container. Shift+Insert (paste) is swallowed when edits are
    // refused. Other Insert combinations continue to the common path.
    case VK_INSERT:
        if (plain) {
            c->EditorKeyDown(Key, Shift);
            Key = 0;
            return;
        }
        if (Shift.Contains(ssShift) && !c->CanEditModify()) {
            Key = 0;
            return;
        }
        break;
    case VK_F2:
        // The container may consume or change F2. If it stays F2 the caret moves to the end. In
        // both cases F2 never reaches EditKeyDown.
        c->DoEditKeyDown(Key, Shift);
        if (Key == VK_F2) {
            MoveCaretToEnd();
            Key = 0;
        }
        return;
    case VK_DELETE:
        // Delete is consumed when edits are refused, so the edit cannot remove text with it.
        if (!c->CanEditModify()) {
            Key = 0;
            return;
        }
        break;
    default: break;
    }
    // Every other key goes to the container first, and the editor acts only if the container left
    // Key nonzero.
    c->DoEditKeyDown(Key, Shift);
    if (Key != 0) EditKeyDown(Key, Shift);
}

void TgxInplaceEdit::KeyPress(Char& Key) {
    if (FContainer) {
        // The container sees the character first and may change it. A printable character it then
        // rejects is dropped with a beep.
        FContainer->EditorKeyPress(Key);
        if (Key >= 32 && !FContainer->IsValidEditChar(Key)) {
            Key = 0;
            MessageBeep(0);
        }
    }
    // Backspace (8), Ctrl+V (22), Ctrl+X (24) and printable characters are dropped when edits are
    // refused. Other control characters, such as Ctrl+C, still pass.
    if ((Key == 8 || Key == 22 || Key == 24 || Key >= 32) && !CanModify()) Key = 0;
    // Tab and Esc characters are always dropped, since the container handles those keys in
    // KeyDown.
    if (Key == 9 || Key == 27) Key = 0;
    if (Key != 0) TCustomEdit::KeyPress(Key);
}

void TgxInplaceEdit::KeyUp(Word& Key, TShiftState Shift) {
    if (FContainer) FContainer->EditorKeyUp(Key, Shift);
}

void TgxInplaceEdit::DblClick() {
    if (FContainer) FContainer->EditorDblClick();
}

void TgxInplaceEdit::WMGetDlgCode(TMessage& Message) {
    TCustomEdit::WMGetDlgCode(Message);
    // Like a many-line edit window it wants Enter and Esc (the container gets them).
    Message.Result |= DLGC_WANTALLKEYS;
    // Tab is claimed only when the container asks for it; otherwise the dialog manager keeps it.
    if (FContainer && FContainer->WantTabs()) Message.Result |= DLGC_WANTTAB;
}

void TgxInplaceEdit::WMSetFocus(TMessage& Message) {
    // The base handler runs first, so the window already has focus when the container is told.
    TCustomEdit::WMSetFocus(Message);
    if (FContainer) FContainer->EditorFocusChanged();
    DoFocusGained();
}

void TgxInplaceEdit::WMKillFocus(TMessage& Message) {
    // WParam names the window receiving focus; the editor reports the loss before the base handler
    // runs.
    DoFocusLost(reinterpret_cast<HWND>(Message.WParam));
    TCustomEdit::WMKillFocus(Message);
}

void TgxInplaceEdit::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
        // While the container ignores editor keys, key-down and character messages are discarded
        // before any handling.
        if (FContainer && FContainer->IgnoreEditKeys()) return;
        // Tab and Return key-downs remove the WM_CHAR they would produce, so no character follows
        // a key the container acts on.
        if (Message.Msg == WM_KEYDOWN && (Message.WParam == VK_TAB || Message.WParam == VK_RETURN))
            DiscardPendingMessage(this, WM_CHAR);
        break;
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
        // Cut, paste and clear are dropped when edits are refused, while copy still works.
        if (!CanModify()) return;
        break;
    case WM_LBUTTONDOWN:
        // For an immediate editor, a press soon enough after the host's opening press (FClickTime)
        // becomes a double-click. For example, opened at 1000 ms and pressed at 1300 ms with a 500
        // ms limit. Clearing FClickTime limits this to the first press.
        if (FContainer && FContainer->IsImmediateEditor() && FClickTime != 0 &&
            GetMessageTime() - FClickTime < GetDoubleClickTime())
            Message.Msg = WM_LBUTTONDBLCLK;
        FClickTime = 0;
        break;
    case WM_LBUTTONDBLCLK:
        // A double-click on the button is handled as a plain press.
        if (IsPointOnButton(MessagePoint(Message))) Message.Msg = WM_LBUTTONDOWN;
        break;
    case WM_MOUSEWHEEL:
        if (FContainer) {
            // The container's mode is cancelled and the wheel is forwarded to it; the edit still
            // receives the message afterwards.
            FContainer->Perform(CM_CANCELMODE, 0, 0);
            FContainer->Perform(Message.Msg, Message.WParam, Message.LParam);
        }
        break;
    default: break;
    }
    TCustomEdit::WndProc(Message);
}

// Left and Right are not included, so in a text editor they stay with the caret.
bool IsCellLeavingKey(Word Key) {
    switch (Key) {
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN: return true;
    default: return false;
    }
}

// ---- TgxInplacePopupControl ------------------------------------------------------------------

TgxInplacePopupControl::TgxInplacePopupControl(TComponent* AOwner) : TCustomPopupWindow(AOwner) {
    SetActivating(true);
}

bool TgxInplacePopupControl::CanFocus() {
    // Without FDropDown, focus, window creation and mouse activation use plain control behaviour,
    // and the frame code below is skipped.
    return FDropDown ? TCustomPopupWindow::CanFocus() : TCustomControl::CanFocus();
}

void TgxInplacePopupControl::CreateParams(TCreateParams& Params) {
    if (!FDropDown) {
        TCustomControl::CreateParams(Params);
        return;
    }
    TCustomPopupWindow::CreateParams(Params);
    // The popup is owned by the editor's form, which is why SetOwnerEdit re-creates a drop-down
    // window.
    if (FOwnerEdit) Params.WndParent = GetParentForm(FOwnerEdit);
}

void TgxInplacePopupControl::WMNCCalcSize(TMessage& Message) {
    TCustomPopupWindow::WMNCCalcSize(Message);
    auto* r = reinterpret_cast<TRect*>(Message.LParam);
    // The client rectangle shrinks by the frame width on each side. For example, a dialog frame
    // metric of 3 plus a single frame gives d = 4.
    if (!r || !FDropDown) return;
    const Integer d = DropDownFrameWidth(HasDialogFrame(), HasSingleFrame());
    InflateRect(r, -d, -d);
}

void TgxInplacePopupControl::WMNCPaint(TMessage& Message) {
    if (!FDropDown) {
        TCustomPopupWindow::WMNCPaint(Message);
        return;
    }
    // For drop-downs the whole frame is painted here, and the base non-client painting is not
    // called.
    const bool clientEdge = (DWORD(GetWindowLong(this, GWL_EXSTYLE)) & WS_EX_CLIENTEDGE) != 0;
    PaintDropDownFrame(GetWindowCanvas(), TRect{0, 0, GetWidth(), GetHeight()}, HasDialogFrame(), HasSingleFrame(),
                       clientEdge);
}

Integer DropDownFrameWidth(bool DialogFrame, bool SingleFrame) {
    return (DialogFrame ? GetSystemMetrics(SM_CXDLGFRAME) : 0) + (SingleFrame ? 1 : 0);
}

void PaintDropDownFrame(TCanvas* Canvas, TRect R, bool DialogFrame, bool SingleFrame, bool ClientEdge) {
    HDC dc = Canvas->GetHandle();
    if (DialogFrame) {
        // BF_ADJUST removes the two-pixel raised edge from R. The loop then fills the rest of the
        // dialog frame width with button-face lines, so an SM_CXDLGFRAME of 3 adds one line.
        DrawEdge(dc, &R, EDGE_RAISED, BF_RECT | BF_ADJUST);
        Canvas->GetBrush()->SetColor(clBtnFace);
        for (Integer i = 2; i < GetSystemMetrics(SM_CXDLGFRAME); ++i) {
            Canvas->FrameRect(R);
            InflateRect(&R, -1, -1);
        }
    }
    // The single line is drawn inside the dialog frame, and the sunken client edge goes innermost.
    if (SingleFrame) {
        Canvas->GetBrush()->SetColor(clWindowFrame);
        Canvas->FrameRect(R);
        InflateRect(&R, -1, -1);
    }
    if (ClientEdge) DrawEdge(dc, &R, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
}

void TgxInplacePopupControl::WMMouseActivate(TMessage& Message) {
    if (FDropDown)
        TCustomPopupWindow::WMMouseActivate(Message);
    else
        TCustomControl::WMMouseActivate(Message);
}

void TgxInplacePopupControl::SetOwnerEdit(TgxInplaceEdit* Value) {
    if (FOwnerEdit == Value) return;
    FOwnerEdit = Value;
    // The window belongs to the editor's form.
    if (FDropDown) RecreateWnd();
}

void TgxInplacePopupControl::ShowPopup() {
    // The popup opens where the control stands, so callers set Left and Top first.
    Popup(TPoint{GetLeft(), GetTop()});
}

void TgxInplacePopupControl::HidePopup(bool /*Accept*/) {
    // Focus returns to the editor only if the popup was open and the application is active. The
    // hidden notice is posted in every case, even when the popup was already closed.
    if (IsPoppedUp()) {
        ClosePopup();
        if (FOwnerEdit && Application->GetActive() && FOwnerEdit->CanFocus()) FOwnerEdit->SetFocus();
    }
    if (FOwnerEdit) PostMessage(FOwnerEdit, WM_GX_POPUPHIDDEN, 0, 0);
}

void TgxInplacePopupControl::WMKillFocus(TMessage& Message) {
    TCustomPopupWindow::WMKillFocus(Message);
    // A drop-down that loses focus closes, then reports the loss through the editor, whose
    // container hears of it unless focus moved to it.
    if (!FDropDown) return;
    HidePopup(false);
    if (FOwnerEdit) FOwnerEdit->DoFocusLost(reinterpret_cast<HWND>(Message.WParam));
}

void TgxInplacePopupControl::WMClose(TMessage&) {
    // The base handler is not called, so closing hides the popup instead of destroying it.
    HidePopup(false);
}

// ---- Dates -----------------------------------------------------------------------------------

TDateTime DateTextToDateTime(const std::string& Text) {
    std::string s = Text;
    // Dots become blanks, so "5.6.07 14:30" splits into the words 5, 6, 07 and 14:30.
    std::replace(s.begin(), s.end(), '.', ' ');
    // The leading numbers separated by blanks are the date, read in FormatSettings' order; what
    // follows them (a time) stays as it is.
    std::vector<std::string> words;
    std::string word;
    for (char c : s + ' ') {
        if (c != ' ') {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    std::string date, rest;
    size_t i = 0;
    // Up to three leading all-digit words are joined with the locale's date separator. With '/',
    // date becomes "5/6/07" and rest " 14:30", which keeps its leading space.
    for (; i < words.size() && i < 3 &&
           std::all_of(words[i].begin(), words[i].end(), [](char c) { return c >= '0' && c <= '9'; });
         ++i)
        date += (i ? std::string(1, FormatSettings.DateSeparator) : std::string()) + words[i];
    for (; i < words.size(); ++i) rest += ' ' + words[i];
    TDateTime value = 0;
    // The rebuilt text is tried first, then the original text. If both fail, today's date is
    // returned.
    if (!date.empty() && TryStrToDateTime(date + rest, value, FormatSettings)) return value;
    if (!Text.empty() && TryStrToDateTime(Text, value, FormatSettings)) return value;
    return Date();
}
