/*
 * Label controls. TCustomLabel, a graphic control, paints its caption on its canvas with
 * alignment, vertical layout, ellipsis and a disabled emboss. TCustomStaticText is a custom
 * control whose border comes from its window styles. Both size themselves to their caption by
 * measuring it with DT_CALCRECT whenever text, font or a property that changes the size changes.
 * They skip this while loading and catch up in Loaded. An accelerator key focuses FFocusControl,
 * which is dropped when that control is removed.
 */
#include "framework/std_controls.h"

#include <algorithm>
#include <cmath>

#include "framework/control_paint.h"

// ---- TCustomLabel ----------------------------------------------------------------------------

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
    // Starts opaque; SetTransparent removes csOpaque to make the label transparent.
    SetControlStyle(GetControlStyle() + TControlStyle{csOpaque, csReplicatable});
    SetBounds(0, 0, 65, 17);
    // The base setter, so the override's AdjustBounds does not measure during construction; sizing
    // happens on a text or font change, or in Loaded.
    TControl::SetAutoSize(true);
}

TCustomLabel::~TCustomLabel() = default;

std::string TCustomLabel::GetLabelText() { return GetCaption(); }

// With DT_CALCRECT this only measures, on a canvas made for the font, and Rect receives the text's
// extent. Otherwise it draws on the control's canvas. A disabled label is drawn twice: highlight
// shifted by 1,1, then shadow in place.
void TCustomLabel::DoDrawText(TRect& Rect, UINT Flags) {
    std::string text = GetLabelText();
    // An empty caption, or a lone "&" that draws nothing when prefixes are on, is measured as a
    // space so the label keeps one line's height.
    if ((Flags & DT_CALCRECT) && (text.empty() || (FShowAccelChar && text == "&"))) text += ' ';
    if (!FShowAccelChar) Flags |= DT_NOPREFIX;
    TCanvas* c = (Flags & DT_CALCRECT) ? lumora_paint::MeasureCanvas(GetFont()) : GetCanvas();
    if (!(Flags & DT_CALCRECT)) c->SetFont(GetFont());
    if (!GetEnabled() && !(Flags & DT_CALCRECT)) {
        TRect r = Rect;
        OffsetRect(&r, 1, 1);
        c->GetFont()->SetColor(clBtnHighlight);
        DrawText(c->GetHandle(), text, &r, Flags);
        c->GetFont()->SetColor(clBtnShadow);
        DrawText(c->GetHandle(), text, &Rect, Flags);
    } else {
        DrawText(c->GetHandle(), text, &Rect, Flags);
    }
}

void TCustomLabel::Paint() {
    TCanvas* c = GetCanvas();
    if (!GetTransparent()) {
        c->GetBrush()->SetColor(GetColor());
        c->GetBrush()->SetStyle(bsSolid);
        c->FillRect(GetClientRect());
    }
    c->GetBrush()->SetStyle(bsClear);
    TRect r = GetClientRect();
    // The same flags are used for the measuring below, before the ellipsis flags are added.
    UINT flags = DT_EXPANDTABS | (FWordWrap ? DT_WORDBREAK : 0) | lumora_paint::AlignmentFlags(FAlignment);
    // Shifts the text down by the room left under it: for a height of 40 and text 16 high, bottom
    // layout moves it 24 and center 12.
    if (FLayout != tlTop) {
        TRect calc = r;
        DoDrawText(calc, flags | DT_CALCRECT);
        if (FLayout == tlBottom)
            OffsetRect(&r, 0, GetHeight() - calc.Bottom);
        else
            OffsetRect(&r, 0, (GetHeight() - calc.Bottom) / 2);
    }
    // Ellipsis applies only to single-line text, picked from the table by FEllipsisPosition.
    if (!FWordWrap) {
        static const UINT ellipsis[] = {0, DT_PATH_ELLIPSIS, DT_END_ELLIPSIS, DT_WORD_ELLIPSIS};
        flags |= ellipsis[FEllipsisPosition];
    }
    DoDrawText(r, flags);
}

// Measures within the client rect, so with word wrap the current width bounds the lines; without
// it, the width follows the text.
void TCustomLabel::AdjustBounds() {
    if (IsLoading() || !GetAutoSize()) return;
    TRect r = GetClientRect();
    DoDrawText(r, DT_EXPANDTABS | DT_CALCRECT | (FWordWrap ? DT_WORDBREAK : 0));
    Integer x = GetLeft();
    // Right-justified labels keep their right edge: left 100, width 80 and measured width 60 give
    // x = 120, still ending at 180.
    if (FAlignment == taRightJustify) x += GetWidth() - r.Right;
    SetBounds(x, GetTop(), r.Right, r.Bottom);
}

void TCustomLabel::SetAutoSize(bool Value) {
    if (GetAutoSize() == Value) return;
    TControl::SetAutoSize(Value);
    // Resizes at once when turned on; AdjustBounds does nothing when off.
    AdjustBounds();
}

void TCustomLabel::SetEllipsisPosition(TEllipsisPosition Value) {
    if (FEllipsisPosition == Value) return;
    FEllipsisPosition = Value;
    Invalidate();
}

void TCustomLabel::SetAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout Value) {
    if (FLayout == Value) return;
    FLayout = Value;
    Invalidate();
}

void TCustomLabel::SetWordWrap(bool Value) {
    if (FWordWrap == Value) return;
    FWordWrap = Value;
    // Wrapping changes the measured extent, so size comes before the repaint.
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool Value) {
    if (FShowAccelChar == Value) return;
    FShowAccelChar = Value;
    // Whether "&" is drawn changes the text's width.
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetTransparent(bool Value) {
    if (GetTransparent() == Value) return;
    TControlStyle s = GetControlStyle();
    if (Value)
        s.Exclude(csOpaque);
    else
        s.Include(csOpaque);
    SetControlStyle(s);
    Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* Value) { lumora_paint::SetLinkedControl(this, FFocusControl, Value); }

// Clears the link when the focus control goes away, so an accelerator never focuses a freed
// control.
void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation) {
    TGraphicControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

void TCustomLabel::Loaded() {
    TGraphicControl::Loaded();
    AdjustBounds();
}

void TCustomLabel::Dispatch(TMessage& Message) {
    // Handled here, not by the base class, which sees the message only for other kinds.
    if (Message.Msg == CM_DIALOGCHAR) {
        CMDialogChar(Message);
        return;
    }
    TGraphicControl::Dispatch(Message);
}

// Repaints and then resizes, since the measured extent follows the text.
void TCustomLabel::CMTextChanged(TMessage& Message) {
    Invalidate();
    AdjustBounds();
}

void TCustomLabel::CMFontChanged(TMessage& Message) {
    TGraphicControl::CMFontChanged(Message);
    AdjustBounds();
}

// Result 1 marks the key as used. Otherwise the message is left as it came.
void TCustomLabel::CMDialogChar(TMessage& Message) {
    if (lumora_paint::FocusByAccelerator(FFocusControl, GetEnabled(), FShowAccelChar, Word(Message.WParam),
                                         GetCaption()))
        Message.Result = 1;
}

// ---- TCustomStaticText -----------------------------------------------------------------------

TCustomStaticText::TCustomStaticText(TComponent* AOwner) : TCustomControl(AOwner) {
    // Replaces the inherited style flags with exactly these.
    SetControlStyle(TControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csReplicatable, csDoubleClicks});
    SetBounds(0, 0, 65, 17);
    TControl::SetAutoSize(true);
}

// sbsSingle gives a plain border, sbsSunken a static edge, and any other style neither.
void TCustomStaticText::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    if (FBorderStyle == sbsSingle) Params.Style |= WS_BORDER;
    if (FBorderStyle == sbsSunken) Params.ExStyle |= WS_EX_STATICEDGE;
}

// Always fills its background and always wraps words; when disabled, the text is drawn in gray.
void TCustomStaticText::Paint() {
    TCanvas* c = GetCanvas();
    TRect r = GetClientRect();
    c->GetBrush()->SetColor(GetColor());
    c->GetBrush()->SetStyle(bsSolid);
    c->FillRect(r);
    c->GetBrush()->SetStyle(bsClear);
    c->SetFont(GetFont());
    UINT flags =
        DT_EXPANDTABS | DT_WORDBREAK | lumora_paint::AlignmentFlags(FAlignment) | (FShowAccelChar ? 0 : DT_NOPREFIX);
    if (!GetEnabled()) c->GetFont()->SetColor(clGrayText);
    DrawText(c->GetHandle(), GetCaption(), &r, flags);
}

void TCustomStaticText::AdjustBounds() {
    if (IsLoading() || !GetAutoSize()) return;
    // Measured from a zero rect without DT_WORDBREAK, so lines break only at the caption's own
    // line breaks.
    TRect r{0, 0, 0, 0};
    std::string text = GetCaption();
    if (text.empty()) text = " ";
    DrawText(lumora_paint::MeasureCanvas(GetFont())->GetHandle(), text, &r,
             DT_EXPANDTABS | DT_CALCRECT | (FShowAccelChar ? 0 : DT_NOPREFIX));
    TRect m = GetNonClientMargins();
    // The border's margins are added: text of 50 by 13 with margins of 1 on each side gives 52 by
    // 15.
    Integer w = r.Right + m.Left + m.Right, h = r.Bottom + m.Top + m.Bottom;
    Integer x = GetLeft();
    if (FAlignment == taRightJustify) x += GetWidth() - w;
    SetBounds(x, GetTop(), w, h);
}

void TCustomStaticText::SetAutoSize(bool Value) {
    if (GetAutoSize() == Value) return;
    TControl::SetAutoSize(Value);
    AdjustBounds();
}

void TCustomStaticText::SetAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    Invalidate();
}

void TCustomStaticText::SetBorderStyle(TStaticBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    // The border comes from CreateParams, read when the window is made, so the window is made
    // again. Its margins change, so the size follows.
    RecreateWnd();
    FrameChanged();
    AdjustBounds();
}

void TCustomStaticText::SetShowAccelChar(bool Value) {
    if (FShowAccelChar == Value) return;
    FShowAccelChar = Value;
    AdjustBounds();
    Invalidate();
}

void TCustomStaticText::SetFocusControl(TWinControl* Value) {
    lumora_paint::SetLinkedControl(this, FFocusControl, Value);
}

void TCustomStaticText::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

void TCustomStaticText::Loaded() {
    TCustomControl::Loaded();
    AdjustBounds();
}

void TCustomStaticText::CMTextChanged(TMessage& Message) {
    Invalidate();
    AdjustBounds();
}

void TCustomStaticText::CMFontChanged(TMessage& Message) {
    TCustomControl::CMFontChanged(Message);
    AdjustBounds();
}

void TCustomStaticText::CMDialogChar(TMessage& Message) {
    if (lumora_paint::FocusByAccelerator(FFocusControl, GetEnabled(), FShowAccelChar, Word(Message.WParam),
                                         GetCaption())) {
        Message.Result = 1;
        return;
    }
    // Unlike the label, passes an unused key on to the base class.
    TCustomControl::CMDialogChar(Message);
}
