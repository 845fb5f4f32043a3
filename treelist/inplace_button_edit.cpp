/*
 * Draws and runs the edit button of in-place editors. The free functions place a popup below an
 * editor and paint a button in a given style, TgxEditButtonPress tracks one mouse press, and
 * TgxInplaceButtonEdit combines them into a masked editor with a button at its right edge. A left
 * press on the button captures the mouse through FPress.Start. Mouse moves then flip the pressed
 * look as the pointer enters or leaves the button rect. The release calls DoButtonClick only if
 * the button is still down, the style has a button and the editor is writable. FReadOnly keeps the
 * editor's own read-only setting, while the underlying edit is also made read-only whenever the
 * caret is hidden.
 */
#include "treelist/inplace_button_edit.h"

#include <algorithm>

#include "framework/system_metrics.h"
#include "framework/windows_gdi.h"

// ---- Shared by the editors with a button -----------------------------------------------------

TPoint PlaceBelowEditor(const TRect& Editor, TPoint Size, const TRect& WorkArea) {
    // Starts at the editor's bottom-left corner, never left of the work area. Example: Editor
    // {100,150,300,170}, Size {250,100}, WorkArea {0,0,320,240}: p starts at (100,170); 100+250 >
    // 320 so X becomes 70; 170+100 > 240 so Y becomes 150−100 = 50, above the editor.
    TPoint p{std::max(Editor.Left, WorkArea.Left), Editor.Bottom};
    if (p.X + Size.X > WorkArea.Right) p.X = WorkArea.Right - Size.X;
    // Flipped above, the window's bottom meets the editor's top; the horizontal correction is
    // kept.
    if (p.Y + Size.Y > WorkArea.Bottom) p.Y = Editor.Top - Size.Y;
    return p;
}

void DrawEditButton(TCanvas* Canvas, const TRect& R, TgxEditButtonStyle Style, bool Down, TBitmap* Glyph) {
    // ebsSimple draws nothing, and neither does an empty or inverted rect, so callers may pass an
    // empty TRect when there is no button area.
    if (Style == ebsSimple || R.Width() <= 0 || R.Height() <= 0) return;
    HDC dc = Canvas->GetHandle();
    TRect r = R;
    if (Style == ebsDown) {
        // ebsDown uses the system combo-box arrow, which draws its own frame, so nothing more is
        // drawn for it.
        DrawFrameControl(dc, &r, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (Down ? DFCS_PUSHED | DFCS_FLAT : 0));
        return;
    }
    // Ellipsis and glyph buttons share a raised edge with a filled face (BF_MIDDLE); a press
    // flattens it.
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE | (Down ? BF_FLAT : 0));
    // d shifts the contents one pixel down and right while pressed.
    const Integer w = R.Width(), h = R.Height(), d = Down ? 1 : 0;
    if (Style == ebsEllipsis) {
        // Dot size in pixels is 1 for buttons up to 7 wide, otherwise w/8 kept within 1..2.
        // Example: w=17 gives 17/8=2, so 2-pixel dots at offsets −4, 0 and +4; w=12 gives 1.
        const Integer s = w <= 7 ? 1 : std::clamp(w / 8, 1, 2);
        const Integer x = R.Left + w / 2 + d - 1, y = R.Top + h / 2 + d - 1;
        // Each dot is a black square, spaced by twice its size.
        for (Integer dx : {-2 * s, 0, 2 * s}) PatBlt(dc, x + dx, y, s, s, BLACKNESS);
        return;
    }
    // With no glyph, or an empty one, only the raised frame is drawn.
    if (!Glyph || Glyph->GetEmpty()) return;
    TRect g = R;
    InflateRect(&g, -2, -2);
    if (Down) OffsetRect(&g, 1, 1);
    // The glyph is cropped, not scaled: only its top-left gw×gh part is copied when the button is
    // smaller than the bitmap.
    const Integer gw = std::min(g.Width(), Glyph->GetWidth()), gh = std::min(g.Height(), Glyph->GetHeight());
    if (gw <= 0 || gh <= 0) return;
    // BrushCopy replaces the glyph's transparent colour with the brush, so the brush is set to the
    // button face colour first.
    Canvas->GetBrush()->SetColor(clBtnFace);
    Canvas->GetBrush()->SetStyle(bsSolid);
    Canvas->BrushCopy(TRect{g.Left, g.Top, g.Left + gw, g.Top + gh}, Glyph, TRect{0, 0, gw, gh},
                      Glyph->GetTransparentColor());
}

void TgxEditButtonPress::Start(TgxInplaceEdit* Editor) {
    // The editor takes the mouse so moves and the release arrive even outside its window; Tracking
    // is set before the button is drawn down.
    SetCapture(Editor);
    Tracking = true;
    SetDown(Editor, true);
}

void TgxEditButtonPress::SetDown(TgxInplaceEdit* Editor, bool Value) {
    // Repaints only on a real change, and only the button rect without erasing, so repeated moves
    // over the same side cause no redraw.
    if (Down == Value) return;
    Down = Value;
    TRect r;
    Editor->GetButtonRect(r);
    Editor->InvalidateRect(&r, false);
}

void TgxEditButtonPress::Stop(TgxInplaceEdit* Editor) {
    // Stop may be called several times (release, cancel mode); the Tracking check makes later
    // calls do nothing. The capture is released only while the editor still holds it.
    if (!Tracking) return;
    Tracking = false;
    SetDown(Editor, false);
    if (GetCapture() == Editor) ReleaseCapture();
}

// ---- TgxInplaceButtonEdit --------------------------------------------------------------------

TgxInplaceButtonEdit::TgxInplaceButtonEdit(TComponent* AOwner) : TgxInplaceMaskEdit(AOwner) {}

bool TgxInplaceButtonEdit::IsButtonAt(Integer X, Integer Y) {
    TCustomgxContainer* c = GetContainer();
    // Returns false unless the container shows buttons always; the point goes from container
    // client through screen to editor client coordinates.
    if (!c || !c->IsShowButtonAlways()) return false;
    return IsPointOnButton(ScreenToClient(c->ClientToScreen(TPoint{X, Y})));
}

TShortCut TgxInplaceButtonEdit::GetClickKey() {
    // Ctrl+Enter clicks the button by default.
    return ShortCut(VK_RETURN, TShiftState{ssCtrl});
}

void TgxInplaceButtonEdit::SetButtonOnly(bool Value) {
    if (FButtonOnly == Value) return;
    FButtonOnly = Value;
    SetPlainWindow(Value);
}

void TgxInplaceButtonEdit::LoadContainerSettings() {
    FButtonStyle = GetEditButtonStyle();
    // FButtonStyle is read first because button-only mode is refused for ebsSimple, where there is
    // no button to fill the window.
    SetButtonOnly(GetButtonOnly() && FButtonStyle != ebsSimple);
    TgxInplaceMaskEdit::LoadContainerSettings();
}

void TgxInplaceButtonEdit::GetSel(Integer& Start, Integer& End) {
    // In button-only mode there is no text, so an empty selection at 0 is reported.
    if (FButtonOnly) {
        Start = 0;
        End = 0;
        return;
    }
    TgxInplaceMaskEdit::GetSel(Start, End);
}

void TgxInplaceButtonEdit::GetButtonRect(TRect& R) {
    // Button-only mode uses the whole client rect. Otherwise the rect is a strip FButtonWidth wide
    // at the right, inside a 1-pixel single border; FButtonWidth comes from AdjustEditArea.
    R = GetClientRect();
    if (FButtonOnly) return;
    if (GetBorderStyle() == xbsSingle) InflateRect(&R, -1, -1);
    R.Left = R.Right - FButtonWidth;
}

bool TgxInplaceButtonEdit::IsPointOnButton(TPoint P) {
    // ebsSimple has no hit area even though GetButtonRect still yields a rect.
    if (!HasButton()) return false;
    TRect r;
    GetButtonRect(r);
    return PtInRect(&r, P);
}

void TgxInplaceButtonEdit::MouseDownAt(Integer X, Integer Y) {
    TgxInplaceMaskEdit::MouseDownAt(X, Y);
    TCustomgxContainer* c = GetContainer();
    // A press the container sees over the button is replayed as WM_LBUTTONDOWN in the editor's
    // coordinates, so the same press starts tracking the button.
    if (!c || !IsButtonAt(X, Y)) return;
    const TPoint p = ScreenToClient(c->ClientToScreen(TPoint{X, Y}));
    Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(p));
}

void TgxInplaceButtonEdit::AdjustEditArea() {
    // Three layouts: with no button, width 0 and the base layout; in button-only mode, a button as
    // wide as the client area; otherwise a scroll-bar-wide button with the text area set beside
    // it.
    if (!HasButton()) {
        FButtonWidth = 0;
        TgxInplaceMaskEdit::AdjustEditArea();
    } else if (FButtonOnly) {
        FButtonWidth = GetClientWidth();
    } else {
        FButtonWidth = GetSystemMetrics(SM_CXVSCROLL);
        SetEditAreaBesideButton(FButtonWidth);
    }
    // Without a caret the window takes no typing; the editor's own read-only state stays.
    TgxInplaceMaskEdit::SetReadOnly(FReadOnly || GetHideEditCursor());
}

void TgxInplaceButtonEdit::SetReadOnly(bool Value) {
    // FReadOnly keeps the caller's value for GetReadOnly, while the base edit is also read-only
    // when the caret is hidden. Example: Value false with a hidden caret makes the base read-only,
    // but GetReadOnly stays false, so the button still clicks.
    FReadOnly = Value;
    TgxInplaceMaskEdit::SetReadOnly(Value || GetHideEditCursor());
}

void TgxInplaceButtonEdit::KeyDown(Word& Key, TShiftState Shift) {
    // Left and Right move focus in button-only mode but still fall through to the base handler.
    if (FButtonOnly && (Key == VK_LEFT || Key == VK_RIGHT)) FocusNeighbourColumn(Key == VK_LEFT);
    // The click key only fires with a button and a writable editor; Key 0 skips keys already
    // handled.
    if (Key != 0 && HasButton() && ShortCut(Key, Shift) == GetClickKey() && !GetReadOnly()) {
        // The character message already queued for this keystroke is discarded, so it is not
        // handled after the click.
        DiscardPendingMessage(this, WM_CHAR);
        DoButtonClick();
        Key = 0;
        return;
    }
    TgxInplaceMaskEdit::KeyDown(Key, Shift);
}

TRect TgxInplaceButtonEdit::GetPaintOverRect() {
    // No overlay in button-only mode, where PaintWindow draws the whole window; the empty rect
    // makes DrawEditButton return at once.
    if (!HasButton() || FButtonOnly) return TRect{};
    TRect r;
    GetButtonRect(r);
    return r;
}

void TgxInplaceButtonEdit::PaintOver(TCanvas* Canvas) {
    DrawEditButton(Canvas, GetPaintOverRect(), FButtonStyle, FPress.Down, GetGlyph());
}

void TgxInplaceButtonEdit::PaintWindow(TCanvas* DC) {
    TRect r;
    GetButtonRect(r);
    // Used for the plain window of button-only mode, where the button rect is the whole client
    // area.
    DrawEditButton(DC, r, FButtonStyle, FPress.Down, GetGlyph());
}

void TgxInplaceButtonEdit::WMLButtonDown(TMessage& Message) {
    const TPoint p = MessagePoint(Message);
    // Presses off the button go to the edit control as usual.
    if (!IsPointOnButton(p)) {
        TgxInplaceMaskEdit::WMLButtonDown(Message);
        return;
    }
    // The press is the button's: the text keeps its caret.
    SendCancelMode(this);
    FPress.Start(this);
}

void TgxInplaceButtonEdit::WMMouseMove(TMessage& Message) {
    if (!FPress.Tracking) {
        TgxInplaceMaskEdit::WMMouseMove(Message);
        return;
    }
    // While tracking, moves only update the pressed look; the base never sees them, so dragging
    // selects no text.
    FPress.SetDown(this, IsPointOnButton(MessagePoint(Message)));
}

void TgxInplaceButtonEdit::WMLButtonUp(TMessage& Message) {
    if (!FPress.Tracking) {
        TgxInplaceMaskEdit::WMLButtonUp(Message);
        return;
    }
    // Whether to click is decided before Stop clears Down; a release off the button gives no
    // click. DoButtonClick runs after the mouse has been released.
    const bool click = FPress.Down && HasButton() && !GetReadOnly();
    FPress.Stop(this);
    if (click) DoButtonClick();
}

void TgxInplaceButtonEdit::WMCancelMode(TMessage& Message) {
    // The press ends before the base handles cancel mode, so the button is left up.
    FPress.Stop(this);
    TgxInplaceMaskEdit::WMCancelMode(Message);
}

void TgxInplaceButtonEdit::WMGetDlgCode(TMessage& Message) {
    TgxInplaceMaskEdit::WMGetDlgCode(Message);
    // Arrow keys are kept from dialog navigation so Left and Right reach KeyDown.
    Message.Result |= DLGC_WANTARROWS;
}

void TgxInplaceButtonEdit::WMSetCursor(TMessage& Message) {
    // Only for the client hit-test code in lParam's low word. Over the button, or anywhere when
    // the caret is hidden, the arrow cursor is set, and Result 1 ends cursor handling.
    if (HasButton() && int16_t(LOWORD(Message.LParam)) == HTCLIENT) {
        const TPoint p = ScreenToClient(GetMessagePos());
        if (GetHideEditCursor() || IsPointOnButton(p)) {
            SetCursorShape(crArrow);
            Message.Result = 1;
            return;
        }
    }
    TgxInplaceMaskEdit::WMSetCursor(Message);
}
