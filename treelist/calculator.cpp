/*
 * Lays out and paints a calculator keypad control, and turns mouse clicks and key presses into
 * presses on the engine held in FEngine. ForClientSize derives every size from one button height
 * fitted to the client area, and ButtonRects places the buttons from those sizes. BuildLayout
 * stores the rectangles in FRects, clears the pressed, grayed and hot state, and resets the
 * engine. The constructor points the engine's callbacks at the control's virtual text accessors
 * and events. A press therefore runs ButtonClick, then FEngine.Press, which reads and writes the
 * display text through GetCalculatorText and SetCalculatorText. TgxPopupCalculator keeps that text
 * in FEditor and closes its popup on certain keys.
 */
#include "treelist/calculator.h"

#include <algorithm>
#include <cstdlib>

#include "framework/clipboard.h"
#include "framework/dialog_service.h"
#include "framework/format_settings.h"
#include "framework/math_utils.h"
#include "framework/windows_gdi.h"
#include "treelist/inplace_popup_edits.h"

namespace {

// One button's caption and text colour; Buttons is indexed by button number.
struct TButtonKind {
    const char* Caption;
    TColor Color;
};

// The values are in TColor's blue-green-red byte order, as the names show: 0x0000FF is red and
// 0xFF0000 is blue.
constexpr TColor clMaroonText = TColor(0x000080), clRedText = TColor(0x0000FF), clBlueText = TColor(0xFF0000),
                 clNavyText = TColor(0x800000);

// Entry i must describe button i, because GetButtonCaption and DrawButton index this table by
// button number; for cbDecimal the caption comes from FormatSettings instead.
const TButtonKind Buttons[CalcButtonCount] = {
    {"Back", clMaroonText}, {"CE", clMaroonText}, {"C", clMaroonText}, {"MC", clRedText},    {"MR", clRedText},
    {"MS", clRedText},      {"M+", clRedText},    {"0", clBlueText},   {"1", clBlueText},    {"2", clBlueText},
    {"3", clBlueText},      {"4", clBlueText},    {"5", clBlueText},   {"6", clBlueText},    {"7", clBlueText},
    {"8", clBlueText},      {"9", clBlueText},    {"+/-", clBlueText}, {",", clBlueText},    {"/", clRedText},
    {"*", clRedText},       {"-", clRedText},     {"+", clRedText},    {"sqrt", clNavyText}, {"%", clNavyText},
    {"1/x", clNavyText},    {"=", clRedText},
};

// The key area, row by row (rows 1 to 4, columns 0 to 4).
const Integer KeyRows[4][5] = {
    {cbDigit0 + 7, cbDigit0 + 8, cbDigit0 + 9, cbDivide, cbSqrt},
    {cbDigit0 + 4, cbDigit0 + 5, cbDigit0 + 6, cbMultiply, cbPercent},
    {cbDigit0 + 1, cbDigit0 + 2, cbDigit0 + 3, cbSubtract, cbReciprocal},
    {cbDigit0, cbSign, cbDecimal, cbAdd, cbEquals},
};

}  // namespace

// ---- TgxCalcLayout ---------------------------------------------------------------------------

TgxCalcLayout TgxCalcLayout::ForClientSize(Integer W, Integer H) {
    // The design size is 207 by 137, the size the constructor sets. The target height is the
    // client height, or less when the width limits it at that same aspect ratio.
    const Integer target = std::min(MulDiv(W, 137, 207), H);
    // This is the distance between the keypad height that button height h gives and the target.
    auto error = [&](Integer h) { return std::abs(5 * h + 6 * MulDiv(h, 4, 22) - target); };
    // The search starts at 22, where the offset is 4 and the height is 5*22 + 6*4 = 134. It only
    // grows, so a client below the design size still gets h = 22, and it stops at the first h
    // whose successor would be farther from the target.
    Integer h = 22;
    while (error(h + 1) < error(h)) ++h;
    TgxCalcLayout l;
    l.ButtonHeight = h;
    // Every size scales with h from its value at h = 22: a button 28 wide, offsets of 4, wide
    // buttons 1.7 button widths, and font size 8.
    l.ButtonWidth = MulDiv(h, 28, 22);
    l.HorzOffset = l.VertOffset = MulDiv(h, 4, 22);
    l.LargeButtonWidth = MulDiv(l.ButtonWidth, 17, 10);
    l.FontSize = MulDiv(h, 8, 22);
    // The height is five rows and six offsets. It matches ButtonRects, where the bottom of row 4
    // is at 5h + 5 offsets, plus one offset of margin below.
    l.CalcHeight = 5 * h + 6 * l.VertOffset;
    // The width is the memory column, a 4 pixel gap, and five key columns, with one offset of
    // margin on the right.
    l.CalcWidth = 6 * l.ButtonWidth + 8 * l.HorzOffset + 4;
    return l;
}

std::array<TRect, CalcButtonCount> TgxCalcLayout::ButtonRects() const {
    std::array<TRect, CalcButtonCount> r{};
    // Row 0 holds Back, CE and C; rows 1 to 4 hold the memory column and the keys.
    auto top = [&](Integer row) { return VertOffset + row * (ButtonHeight + VertOffset); };
    // This needs the four memory constants to be consecutive from cbMC, in the table's order MC,
    // MR, MS, M+.
    for (Integer row = 1; row <= 4; ++row)
        r[size_t(cbMC + row - 1)] = {HorzOffset, top(row), HorzOffset + ButtonWidth, top(row) + ButtonHeight};
    // The key block starts after the memory column, one offset, and 4 extra pixels that separate
    // the groups.
    const Integer x0 = 2 * HorzOffset + ButtonWidth + 4;
    auto left = [&](Integer column) { return x0 + HorzOffset + column * (ButtonWidth + HorzOffset); };
    for (Integer row = 1; row <= 4; ++row)
        for (Integer column = 0; column < 5; ++column)
            r[size_t(KeyRows[row - 1][column])] = {left(column), top(row), left(column) + ButtonWidth,
                                                   top(row) + ButtonHeight};
    // The wide buttons align with the right edge of the key block and are placed right to left, C,
    // CE, then Back, with one offset between them.
    const Integer right = left(4) + ButtonWidth;
    r[cbC] = {right - LargeButtonWidth, top(0), right, top(0) + ButtonHeight};
    r[cbCE] = {r[cbC].Left - HorzOffset - LargeButtonWidth, top(0), r[cbC].Left - HorzOffset, top(0) + ButtonHeight};
    r[cbBack] = {r[cbCE].Left - HorzOffset - LargeButtonWidth, top(0), r[cbCE].Left - HorzOffset,
                 top(0) + ButtonHeight};
    return r;
}

// ---- TCustomgxCalculator ---------------------------------------------------------------------

TCustomgxCalculator::TCustomgxCalculator(TComponent* AOwner) : TgxInplacePopupControl(AOwner) {
    // Text goes through the virtual accessors, so a subclass decides where the number lives. The
    // event lambdas check the handlers on each call, so handlers assigned later still fire.
    FEngine.ReadText = [this] {
        std::string t;
        GetCalculatorText(t);
        return t;
    };
    FEngine.WriteText = [this](const std::string& Text) { SetCalculatorText(Text); };
    FEngine.OnDisplayChange = [this] {
        if (OnDisplayChange) OnDisplayChange(this);
    };
    FEngine.OnError = [this] {
        if (OnError) OnError(this);
    };
    FEngine.OnResult = [this] {
        if (OnResult) OnResult(this);
    };
    // UpdateMemoryButtons grays MC and MR while memory is zero.
    FEngine.OnMemoryChange = [this] { UpdateMemoryButtons(); };
    FEngine.OnBeep = [] { MessageBeep(0); };
    SetActivating(true);
    SetBounds(GetLeft(), GetTop(), 207, 137);
    TControlStyle style = GetControlStyle();
    style.Include(csCaptureMouse);
    style.Include(csOpaque);
    // Double clicks are off here and in CreateParams, so a quick second click arrives as another
    // MouseDown and counts as a second press.
    style.Exclude(csDoubleClicks);
    SetControlStyle(style);
    SetColor(clBtnFace);
    SetParentColor(false);
    SetCtl3D(false);
    SetParentCtl3D(false);
    SetTabStop(true);
    // The control owns this offscreen bitmap and deletes it in the destructor. DrawButton draws
    // each button into it before copying it to the screen.
    FButtonImage = new TBitmap();
    // This fills FRects from the current FLayout; the fit to the real client area follows in
    // CreateWnd.
    BuildLayout();
}

TCustomgxCalculator::~TCustomgxCalculator() {
    delete FButtonImage;
}

// Each of these setters repaints only when the value actually changes.
void TCustomgxCalculator::SetAutoFontSize(bool Value) {
    if (FAutoFontSize == Value) return;
    FAutoFontSize = Value;
    Invalidate();
}

void TCustomgxCalculator::SetButtonStyle(TgxButtonStyle Value) {
    if (FButtonStyle == Value) return;
    FButtonStyle = Value;
    Invalidate();
}

void TCustomgxCalculator::SetShowButtonFrame(bool Value) {
    if (FShowButtonFrame == Value) return;
    FShowButtonFrame = Value;
    Invalidate();
}

void TCustomgxCalculator::SetShowFocus(bool Value) {
    if (FShowFocus == Value) return;
    FShowFocus = Value;
    Invalidate();
}

std::string TCustomgxCalculator::GetButtonCaption(Integer Button) const {
    // An out-of-range button, cbNone included, gets an empty caption.
    if (Button < 0 || Button >= CalcButtonCount) return {};
    if (Button == cbDecimal) return std::string(1, FormatSettings.DecimalSeparator);
    return Buttons[Button].Caption;
}

// Called from the constructor and from FitToClient, so a resize also ends any press in progress
// and resets the engine.
void TCustomgxCalculator::BuildLayout() {
    FRects = FLayout.ButtonRects();
    FDown.fill(false);
    FGrayed.fill(false);
    FHotButton = FMousePressed = FKeyPressed = cbNone;
    FTracking = false;
    FEngine.Reset();
    Invalidate();
}

void TCustomgxCalculator::UpdateMemoryButtons() {
    // Memory counts as empty only when it equals exactly zero.
    const bool empty = FEngine.Memory == 0;
    for (Integer b : {cbMC, cbMR}) {
        FGrayed[size_t(b)] = empty;
        InvalidateButton(b);
    }
}

void TCustomgxCalculator::ButtonClick(Integer Button) {
    // The handler sees the button before the engine acts on it.
    if (OnButtonClick) OnButtonClick(this, Button);
    FEngine.Press(Button);
}

void TCustomgxCalculator::CopyToClipboard() {
    std::string text;
    GetCalculatorText(text);
    Clipboard()->SetAsText(text);
}

void TCustomgxCalculator::PasteFromClipboard() {
    // Only text is taken from the clipboard; the engine decides what to do with it.
    if (Clipboard()->HasFormat(CF_TEXT)) FEngine.Paste(Clipboard()->GetAsText());
}

Integer TCustomgxCalculator::ButtonAt(Integer X, Integer Y) const {
    // The first rectangle that holds the point wins; points in the gaps between buttons give
    // cbNone.
    for (Integer b = 0; b < CalcButtonCount; ++b)
        if (PtInRect(&FRects[size_t(b)], TPoint{X, Y})) return b;
    return cbNone;
}

void TCustomgxCalculator::InvalidateButton(Integer Button) {
    // The range check lets callers pass cbNone or a stale hot button without testing it first.
    if (Button < 0 || Button >= CalcButtonCount) return;
    InvalidateRect(&FRects[size_t(Button)], false);
}

void TCustomgxCalculator::SetDown(Integer Button, bool Value) {
    // Skipping unchanged values avoids needless repaints during mouse tracking and key repeat.
    if (Button < 0 || Button >= CalcButtonCount || FDown[size_t(Button)] == Value) return;
    FDown[size_t(Button)] = Value;
    InvalidateButton(Button);
}

// ---- painting

void TCustomgxCalculator::Paint() {
    TCanvas* canvas = GetCanvas();
    canvas->GetFont()->Assign(GetFont());
    if (FAutoFontSize) {
        canvas->GetFont()->SetSize(FLayout.FontSize);
        TFontStyles style;
        // With automatic sizing the font turns bold once the layout's size reaches 10.
        if (FLayout.FontSize >= 10) style.Include(fsBold);
        canvas->GetFont()->SetStyle(style);
    }
    HDC dc = canvas->GetHandle();
    const TRect client = GetClientRect();
    // The region starts as the whole client area. Each painted button's rectangle is cut out, so
    // the final fill covers only the gaps and buttons are not painted over.
    HRGN rest = CreateRectRgnIndirect(&client);
    for (Integer b = 0; b < CalcButtonCount; ++b) {
        const TRect& r = FRects[size_t(b)];
        // Buttons outside the update area are neither drawn nor cut out; painting outside the
        // update area is clipped anyway.
        if (!RectVisible(dc, &r)) continue;
        DrawButton(canvas, b);
        HRGN button = CreateRectRgnIndirect(&r);
        CombineRgn(rest, rest, button, RGN_DIFF);
        DeleteObject(button);
    }
    canvas->GetBrush()->SetColor(GetColor());
    canvas->GetBrush()->SetStyle(bsSolid);
    // The gaps get the control's colour here, because WMEraseBkgnd reports the background as
    // already erased.
    FillRgn(dc, rest, canvas->GetBrush()->GetHandle());
    DeleteObject(rest);
}

void TCustomgxCalculator::DrawButton(TCanvas* Canvas, Integer Button) {
    const TRect& r = FRects[size_t(Button)];
    const Integer w = r.Width(), h = r.Height();
    // An empty rectangle, for example from a zero-sized layout, is skipped.
    if (w <= 0 || h <= 0) return;
    // The bitmap only grows, so one image can hold the largest button and is reused for all of
    // them.
    if (FButtonImage->GetWidth() < w) FButtonImage->SetWidth(w);
    if (FButtonImage->GetHeight() < h) FButtonImage->SetHeight(h);
    TCanvas* c = FButtonImage->GetCanvas();
    HDC dc = c->GetHandle();
    c->GetFont()->Assign(Canvas->GetFont());
    c->GetBrush()->SetColor(GetColor());
    c->GetBrush()->SetStyle(bsSolid);
    TRect b{0, 0, w, h};
    c->FillRect(b);
    const bool grayed = FGrayed[size_t(Button)];
    // A grayed button never looks pressed.
    const bool down = FDown[size_t(Button)] && !grayed;
    c->GetFont()->SetColor(grayed ? clBtnShadow : Buttons[Button].Color);
    TRect frame = b;
    switch (FButtonStyle) {
        case bsStandard: DrawFrameControl(dc, &frame, DFC_BUTTON, DFCS_BUTTONPUSH | (down ? DFCS_PUSHED : 0)); break;
        case bsFlat: DrawEdge(dc, &frame, down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT); break;
        case bsExtraFlat:
            // The extra-flat style draws an edge only while the button is pressed or under the
            // pointer.
            if (down || Button == FHotButton) DrawEdge(dc, &frame, down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
            break;
    }
    TRect text = b;
    InflateRect(&text, -2, -2);
    // The caption of a pressed button moves 2 pixels right and down.
    if (down) {
        text.Left += 2;
        text.Top += 2;
    }
    const UINT flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS;
    const std::string caption = GetButtonCaption(Button);
    SetBkMode(dc, TRANSPARENT);
    // When disabled, the caption is drawn first in highlight 1 pixel lower right, then in shadow
    // on top, which gives an etched look.
    if (!GetEnabled()) {
        TRect shifted = text;
        OffsetRect(&shifted, 1, 1);
        c->GetFont()->SetColor(clBtnHighlight);
        DrawText(c->GetHandle(), caption, &shifted, flags);
        c->GetFont()->SetColor(clBtnShadow);
    }
    DrawText(c->GetHandle(), caption, &text, flags);
    if (FShowButtonFrame) {
        TRect f = b;
        InflateRect(&f, -3, -3);
        if (down) OffsetRect(&f, 1, 1);
        c->GetPen()->SetColor(clBtnShadow);
        c->GetBrush()->SetStyle(bsClear);
        c->RoundRect(f.Left, f.Top, f.Right, f.Bottom, f.Height() - 4, f.Height() - 4);
    }
    // The whole button is copied to the screen at once from the bitmap.
    Canvas->CopyRect(r, c, b);
    // Focus shows only on the "=" button, which is why the focus messages invalidate just that
    // button.
    if (Button == cbEquals && FShowFocus && Focused()) {
        TRect focus = r;
        InflateRect(&focus, -3, -3);
        Canvas->DrawFocusRect(focus);
    }
}

void TCustomgxCalculator::CreateParams(TCreateParams& Params) {
    TgxInplacePopupControl::CreateParams(Params);
    Params.Style |= WS_CLIPCHILDREN | WS_TABSTOP;
    Params.WindowClass.style &= ~CS_DBLCLKS;
}

void TCustomgxCalculator::WMEraseBkgnd(TMessage& Message) {
    TgxInplacePopupControl::WMEraseBkgnd(Message);
    // Returning 1 tells Windows the background is done; Paint fills the gaps itself.
    Message.Result = 1;
}

void TCustomgxCalculator::WMGetDlgCode(TMessage& Message) {
    // This asks the dialog manager to pass arrow keys to the control.
    Message.Result = DLGC_WANTARROWS;
}

void TCustomgxCalculator::FitToClient() {
    // SetClientSize sends WMSize, which calls back into this method; FSizing makes that nested
    // call return. The flag is cleared before an exception is rethrown, so later resizes still
    // fit.
    if (FSizing) return;
    const TRect client = GetClientRect();
    // The layout is fitted to the current client area, and the client is then set to the layout's
    // exact size.
    FLayout = TgxCalcLayout::ForClientSize(client.Width(), client.Height());
    BuildLayout();
    FSizing = true;
    try {
        SetClientSize(TPoint{FLayout.CalcWidth, FLayout.CalcHeight});
    } catch (...) {
        FSizing = false;
        throw;
    }
    FSizing = false;
}

void TCustomgxCalculator::CreateWnd() {
    TgxInplacePopupControl::CreateWnd();
    // The client area is known once the window has its frame.
    FitToClient();
}

void TCustomgxCalculator::WMSize(TMessage& Message) {
    TgxInplacePopupControl::WMSize(Message);
    // Before the window exists the client size means nothing; CreateWnd does the first fit.
    if (HandleAllocated()) FitToClient();
}

void TCustomgxCalculator::WMSetFocus(TMessage& Message) {
    TgxInplacePopupControl::WMSetFocus(Message);
    InvalidateButton(cbEquals);
}

void TCustomgxCalculator::WMKillFocus(TMessage& Message) {
    TgxInplacePopupControl::WMKillFocus(Message);
    InvalidateButton(cbEquals);
}

void TCustomgxCalculator::CMFontChanged(TMessage& Message) {
    TgxInplacePopupControl::CMFontChanged(Message);
    Invalidate();
}

void TCustomgxCalculator::CMEnabledChanged(TMessage& Message) {
    TgxInplacePopupControl::CMEnabledChanged(Message);
    Invalidate();
}

void TCustomgxCalculator::CMMouseLeave(TMessage& Message) {
    TgxInplacePopupControl::CMMouseLeave(Message);
    const Integer hot = FHotButton;
    // The hot button is cleared before the repaint, so the button loses its extra-flat edge.
    FHotButton = cbNone;
    InvalidateButton(hot);
}

// ---- mouse and keys

void TCustomgxCalculator::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    // A click takes focus, except at design time or in drop-down mode.
    if (!GetComponentState().Contains(csDesigning) && !FDropDownMode && CanFocus() && !Focused()) SetFocus();
    TgxInplacePopupControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    const Integer b = ButtonAt(X, Y);
    if (b == cbNone) return;
    // Capture makes MouseUp arrive here even when the pointer leaves the control.
    if (GetCapture() != this) SetCapture(this);
    FTracking = true;
    FMousePressed = b;
    SetDown(b, true);
}

void TCustomgxCalculator::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    TgxInplacePopupControl::MouseMove(Shift, X, Y);
    if (FTracking) {
        // While tracking, the pressed button looks down only while the pointer is over it, so
        // releasing elsewhere cancels the click.
        SetDown(FMousePressed, ButtonAt(X, Y) == FMousePressed);
        return;
    }
    // Hot tracking is done only in the extra-flat style and only while the control is enabled.
    if (FButtonStyle != bsExtraFlat || !GetEnabled()) return;
    const Integer hot = ButtonAt(X, Y);
    if (hot == FHotButton) return;
    InvalidateButton(FHotButton);
    FHotButton = hot;
    InvalidateButton(hot);
}

void TCustomgxCalculator::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    const Integer pressed = FMousePressed;
    // This is decided before the state is reset: a click counts only when the left button is
    // released while the tracked button still shows down. The click fires after capture is
    // released and after the base handler runs.
    const bool act = FTracking && pressed != cbNone && FDown[size_t(pressed)] && Button == mbLeft;
    if (FTracking) {
        FTracking = false;
        FMousePressed = cbNone;
        SetDown(pressed, false);
        if (GetCapture() == this) ReleaseCapture();
    }
    TgxInplacePopupControl::MouseUp(Button, Shift, X, Y);
    if (act) ButtonClick(pressed);
}

void TCustomgxCalculator::KeyPressButton(Integer Button) {
    // Key auto-repeat sends the same button again, and this check ignores it until KeyUp clears
    // FKeyPressed.
    if (Button == FKeyPressed) return;
    SetDown(FKeyPressed, false);
    FKeyPressed = Button;
    SetDown(Button, true);
    // Update paints the pressed look before the engine acts.
    Update();
    // Back is left to KeyPress, which clicks it on every repeat.
    if (Button != cbBack) ButtonClick(Button);
}

void TCustomgxCalculator::KeyDown(Word& Key, TShiftState Shift) {
    TgxInplacePopupControl::KeyDown(Key, Shift);
    // Shift+Insert pastes and Ctrl+Insert copies; the key can still map to a button below.
    if (Key == VK_INSERT && OnlyModifier(Shift, ssShift)) PasteFromClipboard();
    if (Key == VK_INSERT && OnlyModifier(Shift, ssCtrl)) CopyToClipboard();
    const bool ctrl = Shift.Contains(ssCtrl);
    Integer b = cbNone;
    switch (Key) {
        case VK_RETURN: b = cbEquals; break;
        case VK_ESCAPE: b = cbC; break;
        case VK_DELETE: b = cbCE; break;
        // Ctrl+C is left to KeyPress, where it arrives as character 3 and copies.
        case 'C':
            if (!ctrl) b = cbC;
            break;
        case 'L':
            if (ctrl) b = cbMC;
            break;
        case 'R': b = ctrl ? cbMR : cbReciprocal; break;
        case 'M':
            if (ctrl) b = cbMS;
            break;
        case 'P':
            if (ctrl) b = cbMPlus;
            break;
        case VK_F9: b = cbSign; break;
        default: break;
    }
    if (b != cbNone) KeyPressButton(b);
}

void TCustomgxCalculator::KeyPress(Char& Key) {
    TgxInplacePopupControl::KeyPress(Key);
    // 22 and 3 are the control characters that Ctrl+V and Ctrl+C produce.
    if (Key == 22) PasteFromClipboard();
    if (Key == 3) CopyToClipboard();
    Integer b = cbNone;
    // 8 is Backspace.
    if (Key == 8)
        b = cbBack;
    else if (Key >= '0' && Key <= '9')
        b = cbDigit0 + (Key - '0');
    else if (Key == Char(FormatSettings.DecimalSeparator))
        b = cbDecimal;
    else
        switch (Key) {
            case '%': b = cbPercent; break;
            case '*': b = cbMultiply; break;
            case '+': b = cbAdd; break;
            case '-': b = cbSubtract; break;
            case '/': b = cbDivide; break;
            case '=': b = cbEquals; break;
            case '@': b = cbSqrt; break;
            default: break;
        }
    // Backspace also goes through KeyPressButton, so it shows as down, and is then clicked on
    // every press, including the first.
    if (b != cbNone) KeyPressButton(b);
    // Backspace acts on every press the keyboard repeats; other keys once until released.
    if (FKeyPressed == cbBack) ButtonClick(cbBack);
}

void TCustomgxCalculator::KeyUp(Word& Key, TShiftState Shift) {
    TgxInplacePopupControl::KeyUp(Key, Shift);
    // Releasing any key lifts the key-pressed button.
    SetDown(FKeyPressed, false);
    FKeyPressed = cbNone;
}

// ---- TgxPopupCalculator ----------------------------------------------------------------------

TgxPopupCalculator::TgxPopupCalculator(TComponent* AOwner) : TCustomgxCalculator(AOwner) {
    // This runs the control in drop-down mode.
    SetDropDown(true);
}

void TgxPopupCalculator::SetFlat(bool Value) {
    if (FFlat == Value) return;
    FFlat = Value;
    // The edge is part of the window's extended style, so it applies only when the window is made
    // again.
    RecreateWnd();
}

void TgxPopupCalculator::GetCalculatorText(std::string& Text) {
    // Without an editor the calculator starts from "0".
    Text = FEditor ? FEditor->GetMaskedText() : "0";
}

void TgxPopupCalculator::SetCalculatorText(const std::string& Text) {
    // Writes are dropped when there is no editor or the editor cannot be modified.
    if (!FEditor || !FEditor->CanModify()) return;
    try {
        FEditor->SetMaskedText(Text);
    } catch (...) {
        // The popup is closed without accepting the value, and the error is passed on.
        HidePopup(false);
        throw;
    }
}

void TgxPopupCalculator::CreateParams(TCreateParams& Params) {
    TCustomgxCalculator::CreateParams(Params);
    // The frame, a line or a dialog frame, is drawn by the popup base.
    Params.Style = WS_POPUP;
    Params.ExStyle = WS_EX_TOOLWINDOW | (FFlat ? 0 : WS_EX_CLIENTEDGE);
}

void TgxPopupCalculator::ResetEntryText() {
    if (FEditor) FEditor->ResetEntryText();
}

void TgxPopupCalculator::KeyDown(Word& Key, TShiftState Shift) {
    const bool alt = Shift.Contains(ssAlt);
    // Alt+Up, Alt+Down, F4 without Alt, and Escape cancel: the entry text is restored and the
    // popup closed. Escape therefore never reaches the base's mapping to C.
    if (((Key == VK_UP || Key == VK_DOWN) && alt) || (Key == VK_F4 && !alt) || Key == VK_ESCAPE) {
        ResetEntryText();
        HidePopup(false);
        Key = 0;
        return;
    }
    if (Key == VK_RETURN) {
        // The base maps Enter to "=" first, so the result is in the editor before the popup closes
        // and accepts it.
        TCustomgxCalculator::KeyDown(Key, Shift);
        HidePopup(true);
        Key = 0;
        return;
    }
    TCustomgxCalculator::KeyDown(Key, Shift);
}

void TgxPopupCalculator::KeyPress(Char& Key) {
    // The typed character is kept because Key is passed by reference through the base handlers.
    const Char typed = Key;
    TCustomgxCalculator::KeyPress(Key);
    if (FQuickClose && typed == '=') HidePopup(true);
}
