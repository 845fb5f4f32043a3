/*
 * Paints a check box editor and toggles its value. CheckBoxSize reads the system check-box size
 * once. CheckBoxFrameState turns the check state, null style, press and border into
 * DrawFrameControl flags, and DrawCheckBoxInSquare draws the box with a 3D or a flat border.
 * TgxInplaceCheckEdit is a plain window whose text holds the value. Space and left presses show a
 * pressed look, and a release toggles the value only while still pressed and writable. Mouse
 * tracking holds capture, which StopTracking releases on release or cancel mode.
 */
#include "framework/resources.h"
#include "framework/windows_gdi.h"
#include "treelist/inplace_value_edits.h"

TPoint CheckBoxSize() {
    // Computed once, on first call, as a static local; falls back to 13×13 when the bitmap cannot
    // be loaded or read.
    static const TPoint size = [] {
        TPoint s{13, 13};
        if (HBITMAP boxes = LoadBitmap(nullptr, MAKEINTRESOURCE(OBM_CHECKBOXES))) {
            BITMAP info{};
            // The bitmap is divided into four columns and three rows of boxes, and one cell gives
            // the size.
            if (GetObject(boxes, sizeof info, &info)) s = TPoint{info.bmWidth / 4, info.bmHeight / 3};
            DeleteObject(boxes);
        }
        return s;
    }();
    return size;
}

UINT CheckBoxFrameState(TgxCheckBoxState State, TgxShowNullFieldStyle NullStyle, bool Pressed, bool Border3D) {
    UINT flags = 0;
    if (State == gcbsChecked) flags |= DFCS_CHECKED;
    // A grayed state uses the three-state look; nsInactive dims it and nsGrayedChecked adds a
    // check. Example: grayed, nsGrayedChecked, not pressed, flat gives
    // DFCS_BUTTON3STATE|DFCS_CHECKED|DFCS_FLAT.
    if (State == gcbsGrayed) {
        flags |= DFCS_BUTTON3STATE;
        if (NullStyle == nsInactive) flags |= DFCS_INACTIVE;
        if (NullStyle == nsGrayedChecked) flags |= DFCS_CHECKED;
    }
    if (Pressed) flags |= DFCS_PUSHED;
    if (!Border3D) flags |= DFCS_FLAT;
    return flags;
}

void DrawCheckBoxInSquare(HDC DC, const TRect& Box, UINT State, bool Border3D) {
    TRect box = Box;
    if (Border3D) {
        DrawFrameControl(DC, &box, DFC_BUTTON, DFCS_BUTTONCHECK | State);
        return;
    }
    // The box one pixel larger on every side, its edge clipped away, and a flat frame around.
    const TPoint size = CheckBoxSize();
    // A system-sized box centred in Box. Example: Box from 0 to 20 wide and size 13 gives left 3,
    // right 16.
    const TRect check{box.Left + (box.Width() - size.X) / 2, box.Top + (box.Height() - size.Y) / 2,
                      box.Left + (box.Width() - size.X) / 2 + size.X, box.Top + (box.Height() - size.Y) / 2 + size.Y};
    // The clip is saved and restored so it limits only the enlarged box's drawing.
    const int saved = SaveDC(DC);
    IntersectClipRect(DC, check.Left, check.Top, check.Right, check.Bottom);
    TRect larger = check;
    InflateRect(&larger, 1, 1);
    DrawFrameControl(DC, &larger, DFC_BUTTON, DFCS_BUTTONCHECK | State);
    RestoreDC(DC, saved);
    // The flat frame, in the shadow colour, stands in for the clipped-away edge.
    FrameRect(DC, &check, GetSysColorBrush(COLOR_BTNSHADOW));
}

TgxInplaceCheckEdit::TgxInplaceCheckEdit(TComponent* AOwner) : TgxInplaceEdit(AOwner) {
    TControlStyle style = GetControlStyle();
    style.Include(csClickEvents);
    style.Include(csSetCaption);
    style.Include(csDoubleClicks);
    style.Include(csFixedHeight);
    SetControlStyle(style);
    SetParentColor(false);
    SetPlainWindow(true);
}

void TgxInplaceCheckEdit::LoadContainerSettings() {
    TgxInplaceEdit::LoadContainerSettings();
    // The value is the container's edit text, turned into a state by GetStateFromText when
    // painting.
    SetText(GetContainerEditText());
}

void TgxInplaceCheckEdit::SetPressed(bool Value) {
    if (FPressed == Value) return;
    FPressed = Value;
    Invalidate();
}

void TgxInplaceCheckEdit::StopTracking() {
    FTracking = false;
    SetPressed(false);
    if (GetCapture() == this) ReleaseCapture();
}

void TgxInplaceCheckEdit::PaintWindow(TCanvas* DC) {
    TRect r = GetClientRect();
    DC->GetBrush()->SetColor(GetBackgroundColor());
    DC->GetBrush()->SetStyle(bsSolid);
    DC->FillRect(r);
    InflateRect(&r, -1, -1);
    const Integer side = r.Height();
    if (side <= 0 || r.Width() <= 0) return;
    // The box is a square as tall as the client area less a 1-pixel margin, centred across;
    // nothing is drawn when that leaves no room.
    TRect box{r.Left + (r.Width() - side) / 2, r.Top, 0, r.Bottom};
    box.Right = box.Left + side;
    const bool border3D = GetBorder3D();
    const UINT state = CheckBoxFrameState(GetStateFromText(GetText()), GetShowNullFieldStyle(), FPressed, border3D);
    DrawCheckBoxInSquare(DC->GetHandle(), box, state, border3D);
}

void TgxInplaceCheckEdit::KeyDown(Word& Key, TShiftState Shift) {
    // Space only presses; the toggle waits for KeyUp.
    if (Key == VK_SPACE) SetPressed(true);
    if (Key == VK_LEFT || Key == VK_RIGHT) FocusNeighbourColumn(Key == VK_LEFT);
    TgxInplaceEdit::KeyDown(Key, Shift);
}

void TgxInplaceCheckEdit::KeyUp(Word& Key, TShiftState Shift) {
    // FPressed makes sure the press began here, so a space released after the press was cancelled
    // does not toggle.
    if (Key == VK_SPACE && FPressed) {
        SetPressed(false);
        if (!GetReadOnly()) Toggle();
    }
    TgxInplaceEdit::KeyUp(Key, Shift);
}

void TgxInplaceCheckEdit::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    if (Button == mbLeft) {
        SetCapture(this);
        FTracking = true;
        const TRect client = GetClientRect();
        // Pressed only while the pointer is inside the client area; capture makes the release
        // arrive even outside.
        SetPressed(PtInRect(&client, TPoint{X, Y}));
    }
    TgxInplaceEdit::MouseDown(Button, Shift, X, Y);
}

void TgxInplaceCheckEdit::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    if (FTracking) {
        const TRect client = GetClientRect();
        SetPressed(PtInRect(&client, TPoint{X, Y}));
    }
    TgxInplaceEdit::MouseMove(Shift, X, Y);
}

void TgxInplaceCheckEdit::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    if (FTracking) {
        // Read before StopTracking clears it; a release of another button ends tracking without
        // toggling.
        const bool pressed = FPressed;
        StopTracking();
        if (Button == mbLeft && pressed && !GetReadOnly()) Toggle();
    }
    TgxInplaceEdit::MouseUp(Button, Shift, X, Y);
}

void TgxInplaceCheckEdit::WMGetDlgCode(TMessage& Message) {
    TgxInplaceEdit::WMGetDlgCode(Message);
    // All keys, arrows included, reach KeyDown instead of dialog navigation.
    Message.Result |= DLGC_WANTARROWS | DLGC_WANTALLKEYS;
}

// The background is not erased, since PaintWindow fills the whole client rect.
void TgxInplaceCheckEdit::WMEraseBkgnd(TMessage& Message) { Message.Result = 1; }

void TgxInplaceCheckEdit::WMCancelMode(TMessage& Message) {
    StopTracking();
    TgxInplaceEdit::WMCancelMode(Message);
}
