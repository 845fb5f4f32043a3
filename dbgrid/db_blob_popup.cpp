// The blob popup: a memo or a picture above a bar of buttons, sized by its grip, and the blob
// editor that opens it and saves what it holds.

#include <algorithm>
#include <memory>

#include "dbgrid/db_edit_popup.h"
#include "framework/clipboard.h"
#include "framework/dataset.h"
#include "framework/dialogs.h"
#include "framework/exceptions.h"
#include "framework/forms.h"
#include "framework/math_utils.h"
#include "framework/menus.h"
#include "framework/system_metrics.h"
#include "framework/windows_gdi.h"
#include "treelist/inplace_graphic_edit.h"
#include "treelist/picture_value.h"

namespace {

// The captions are indexed by CaptionIndex: OK 0, Cancel 1, Close 2. The '&' marks the access key.
const char* const kButtonCaptions[] = {"&OK", "&Cancel", "&Close"};
// The picture menu passes each item's index as the command, so this order has to match the pc
// command values.
const char* const kPictureCommands[] = {"Cu&t", "&Copy", "&Paste", "&Delete", "&Save to file...",
                                        "&Load from file..."};

// Strips every '&' so the caption can be measured as drawn; "&&" would lose both characters.
std::string WithoutPrefix(const std::string& Caption) {
    std::string s;
    for (char c : Caption)
        if (c != '&') s += c;
    return s;
}

// Line breaks as CR LF.
std::string CrLfText(const std::string& Text) {
    std::string s;
    for (size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '\r') {
            s += "\r\n";
            // Skips the LF of a CR LF pair so it isn't doubled. Example: "a\nb\r\nc\rd" becomes
            // "a\r\nb\r\nc\r\nd".
            if (i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
        } else if (Text[i] == '\n') {
            s += "\r\n";
        } else {
            s += Text[i];
        }
    }
    return s;
}

// The bar's button order from the right: Close, Cancel, OK.
const Integer kButtonOrder[] = {bpClose, bpCancel, bpOK};

Integer CaptionIndex(Integer Button) {
    // Any value other than OK or Cancel takes the Close caption.
    return Button == bpOK ? 0 : Button == bpCancel ? 1 : 2;
}

}  // namespace

TRect PlaceBlobPopup(const TgxBlobPopupPlacement& P) {
    const TRect& wa = P.WorkArea;
    const Integer below = wa.Bottom - P.Point.Y;
    // space is the larger of the room below the point and the room above the editor; the height is
    // capped by it, so the popup fits on whichever side is larger.
    const Integer above = P.Point.Y - P.EditorHeight - wa.Top;
    const Integer space = std::max(below, above);
    // Wanted includes the frame; subtracting it gives the client size. The Int64 type keeps the
    // aspect products below from overflowing.
    Int64 cx = P.Wanted.X - P.Frame.X, cy = P.Wanted.Y - P.Frame.Y;
    // An auto-sized picture replaces the wanted size and is scaled down keeping its aspect ratio.
    // Example: 1600x900 with a work area 1280 wide and space 500 gives 1280x720, then 888x500.
    if (P.Picture.X > 0 && P.Picture.Y > 0) {
        cx = P.Picture.X;
        cy = P.Picture.Y;
        if (cx > wa.Width()) {
            cy = cy * wa.Width() / cx;
            cx = wa.Width();
        }
        if (cy > space) {
            cx = cx * space / cy;
            cy = space;
        }
    }
    // The result is clamped up to the minimum size, then down to the work area, so the work area
    // wins when the two conflict.
    Integer width = std::min<Integer>(std::max<Integer>(Integer(cx) + P.Frame.X, P.MinSize.X), wa.Width());
    Integer height = std::min<Integer>(std::max<Integer>(Integer(cy) + P.Frame.Y, P.MinSize.Y), space);
    Integer x = std::max(P.Point.X, wa.Left);
    // Shifts the popup left so its right edge stays inside the work area.
    if (x + width > wa.Right) x = wa.Right - width;
    Integer y = P.Point.Y;
    // If the popup runs past the bottom, it flips above the editor, ending where the editor
    // begins.
    if (y + height > wa.Bottom) y = P.Point.Y - P.EditorHeight - height;
    return TRect{x, y, x + width, y + height};
}

// The memo inside the popup: its keys go through the popup, and it hides the popup when the
// focus leaves both.
class TgxBlobPopupMemo : public TMemo {
    LUMORA_CLASS(TgxBlobPopupMemo, TMemo)
public:
    explicit TgxBlobPopupMemo(TComponent* AOwner) : TMemo(AOwner) {}
    TCustomgxBlobPopup* Popup = nullptr;

protected:
    void KeyDown(Word& Key, TShiftState Shift) override {
        if (Popup) Popup->PopupKeyDown(Key, Shift);
        if (Key) TMemo::KeyDown(Key, Shift);
    }
    void KeyPress(Char& Key) override {
        // A line feed (Ctrl+Enter) with OK shown accepts instead.
        if (Key == 10 && Popup && (Popup->GetButtons() & bpOK)) Key = 0;
        if (Key) TMemo::KeyPress(Key);
    }
    void WMKillFocus(TMessage& Message) override {
        TMemo::WMKillFocus(Message);
        // WParam is the window receiving the focus. The popup is hidden without accepting unless
        // the focus moves to the popup itself.
        auto* to = reinterpret_cast<TWinControl*>(Message.WParam);
        if (Popup && to != Popup && Popup->IsPoppedUp()) Popup->HidePopup(false);
    }
};

// The picture inside the popup, shown stretched or at its own size under window scroll bars.
class TgxBlobPicturePane : public TCustomControl {
    LUMORA_CLASS(TgxBlobPicturePane, TCustomControl)
public:
    explicit TgxBlobPicturePane(TComponent* AOwner) : TCustomControl(AOwner) {}
    TCustomgxBlobPopup* Popup = nullptr;

protected:
    void Paint() override {
        if (Popup) Popup->PaintPicture(GetCanvas(), GetClientRect());
    }
    void Resize() override {
        TCustomControl::Resize();
        if (Popup) Popup->UpdateScrollBars();
    }
    void WMHScroll(TMessage& Message) override { Scroll(Message, false); }
    void WMVScroll(TMessage& Message) override { Scroll(Message, true); }
    // Clicks on the picture do not activate the popup window, so the focus stays where it was.
    void WMMouseActivate(TMessage& Message) override { Message.Result = MA_NOACTIVATE; }

private:
    void Scroll(TMessage& Message, bool Vertical) {
        TScrollInfo info;
        // Only the track position is fetched; ScrollAction uses it just for the thumb codes.
        info.fMask = SIF_TRACKPOS;
        GetScrollInfo(this, Vertical ? SB_VERT : SB_HORZ, info);
        if (Popup) Popup->ScrollAction(Vertical, ScrollCode(Message), info.nTrackPos);
    }
};

TCustomgxBlobPopup::TCustomgxBlobPopup(TComponent* AOwner) : TgxInplacePopupControl(AOwner) {
    SetDropDown(true);
    SetVisible(false);
    SetTabStop(true);
    // The memo is created visible and the pane hidden, matching the default Kind 0. The 185x89
    // bounds are only a starting size until Place runs.
    auto* memo = new TgxBlobPopupMemo(this);
    memo->Popup = this;
    memo->SetBorderStyle(bsNone);
    memo->SetWantTabs(true);
    memo->SetWordWrap(true);
    memo->SetScrollBars(ssBoth);
    memo->SetParent(this);
    memo->OnChange = [this](TObject* Sender) { MemoChanged(Sender); };
    FMemo = memo;
    FPane = new TgxBlobPicturePane(this);
    FPane->Popup = this;
    FPane->SetVisible(false);
    FPane->SetParent(this);
    FPicture = new TPicture;
    SetBounds(0, 0, 185, 89);
}

TCustomgxBlobPopup::~TCustomgxBlobPopup() {
    delete FPicture;
}

void TCustomgxBlobPopup::CreateParams(TCreateParams& Params) {
    TgxInplacePopupControl::CreateParams(Params);
    // The frame, a dialog frame with a sunken edge when not flat, is drawn by the popup base.
    Params.Style = (Params.Style & ~(WS_BORDER | WS_DLGFRAME | WS_CAPTION)) | WS_POPUP;
    // The extended style is replaced outright rather than combined with the base class's.
    Params.ExStyle = WS_EX_TOOLWINDOW | (FFlat ? 0 : WS_EX_CLIENTEDGE);
}

TWinControl* TCustomgxBlobPopup::GetPicturePane() const {
    return FPane;
}

void TCustomgxBlobPopup::SetKind(Integer Value) {
    FKind = Value;
    // Kind 0 shows the memo and 1 the picture pane; Relayout sizes both to the same rectangle.
    FMemo->SetVisible(FKind == 0);
    FPane->SetVisible(FKind == 1);
    Relayout();
}

void TCustomgxBlobPopup::SetFlat(bool Value) {
    if (FFlat == Value) return;
    FFlat = Value;
    // The flat setting feeds CreateParams, so an existing window has to be recreated to pick it
    // up.
    if (HandleAllocated()) RecreateWnd();
}

void TCustomgxBlobPopup::SetMaxLength(Integer Value) {
    FMaxLength = Value;
    FMemo->SetMaxLength(Value);
}

void TCustomgxBlobPopup::SetReadOnly(bool Value) {
    FReadOnly = Value;
    FMemo->SetReadOnly(Value);
}

void TCustomgxBlobPopup::SetScrollBars(TScrollStyle Value) {
    FScrollBars = Value;
    FMemo->SetScrollBars(Value);
}

void TCustomgxBlobPopup::SetSizeable(bool Value) {
    FSizeable = Value;
    Relayout();
}

void TCustomgxBlobPopup::SetWantTabs(bool Value) {
    FWantTabs = Value;
    FMemo->SetWantTabs(Value);
}

void TCustomgxBlobPopup::SetWordWrap(bool Value) {
    FWordWrap = Value;
    FMemo->SetWordWrap(Value);
}

void TCustomgxBlobPopup::SetPictureAutoSize(bool Value) {
    FPictureAutoSize = Value;
    UpdateScrollBars();
}

void TCustomgxBlobPopup::SetButtons(Integer Value) {
    FButtons = Value;
    Relayout();
}

std::string TCustomgxBlobPopup::GetText() const {
    return FMemo->GetText();
}

void TCustomgxBlobPopup::SetText(const std::string& Value) {
    FMemo->SetText(Value);
    if (FMemo->GetText() != Value) {
        // Refused: the placeholder is shown, and never saved.
        FMemo->SetText(std::string("(") + TextExceedsMemoCapacity + ")");
        SetReadOnly(true);
    }
    // Loading text is no edit, so OK stays disabled. Clearing FLastModified keeps TextChanged's
    // repaint check in step.
    FMemo->SetModified(false);
    FLastModified = false;
}

bool TCustomgxBlobPopup::GetModified() const {
    // The modified state comes from the visible kind; SetModified sets both sources together.
    return FKind == 0 ? FMemo->GetModified() : FPictureModified;
}

void TCustomgxBlobPopup::SetModified(bool Value) {
    FMemo->SetModified(Value);
    FPictureModified = Value;
    TextChanged();
}

TCustomgxBlobPopup::TBarMetrics TCustomgxBlobPopup::BarMetrics() {
    TBarMetrics m;
    // Measures on a scratch bitmap's canvas with the popup's font, so the metrics are available
    // before the popup has a window. ButtonHeight is the font size times 5/2, e.g. 20 for size 8.
    TBitmap measure;
    TCanvas* c = measure.GetCanvas();
    c->SetFont(GetFont());
    m.TopGap = FFlat ? 2 : 4;
    m.RightMargin = FSizeable ? GetSystemMetrics(SM_CXVSCROLL) : c->TextWidth("0");
    m.InnerMargin = c->TextHeight("Wg") / 3;
    m.Gap = c->TextWidth("0");
    m.ButtonHeight = MulDiv(GetFont()->GetSize(), 5, 2);
    for (Integer b : kButtonOrder)
        if (FButtons & b)
            m.ButtonWidth =
                std::max(m.ButtonWidth, c->TextWidth(WithoutPrefix(kButtonCaptions[CaptionIndex(b)]) + "00"));
    return m;
}

TPoint TCustomgxBlobPopup::MinSize() {
    const TBarMetrics m = BarMetrics();
    Integer count = 0;
    for (Integer b : kButtonOrder) count += (FButtons & b) ? 1 : 0;
    const Integer dlg = GetSystemMetrics(SM_CXDLGFRAME);
    const Integer barHeight = 2 * m.InnerMargin + m.TopGap + m.ButtonHeight;
    // The width covers both dialog frames, the margins on both sides and every shown button with
    // its gap, less the trailing gap, plus the edge when not flat. The height holds three
    // scroll-bar heights and the bar.
    return TPoint{2 * dlg + 2 * m.RightMargin + (m.ButtonWidth + m.Gap) * count + (FFlat ? 0 : 2) - m.Gap + 2,
                  3 * GetSystemMetrics(SM_CYHSCROLL) + barHeight};
}

TPoint TCustomgxBlobPopup::FrameSize() {
    const TBarMetrics m = BarMetrics();
    const Integer dlg = GetSystemMetrics(SM_CXDLGFRAME);
    // These are the parts outside the content area: frames, the button bar and edges.
    // PlaceBlobPopup subtracts them from the wanted size to get the content size.
    return TPoint{2 * dlg + (FFlat ? 0 : 2) + 2,
                  2 * dlg + m.TopGap + 2 * m.InnerMargin + m.ButtonHeight + (FFlat ? 0 : 2) + 2};
}

void TCustomgxBlobPopup::Place(TPoint Point, Integer EditorHeight, Integer Width, Integer Height) {
    // Each placement starts the picture unscrolled.
    FScroll = {0, 0};
    TgxBlobPopupPlacement p;
    p.Point = Point;
    p.EditorHeight = EditorHeight;
    p.Wanted = {Width, Height};
    p.Frame = FrameSize();
    p.MinSize = MinSize();
    p.WorkArea = Screen->GetWorkAreaRect();
    // Only a non-empty, auto-sized picture drives the size; otherwise the stored popup width and
    // height are used.
    if (FKind == 1 && FPictureAutoSize && FPicture->GetGraphic() && !FPicture->GetGraphic()->GetEmpty())
        p.Picture = {FPicture->GetWidth(), FPicture->GetHeight()};
    const TRect r = PlaceBlobPopup(p);
    SetBounds(r.Left, r.Top, r.Width(), r.Height());
    Relayout();
}

TRect TCustomgxBlobPopup::ContentRect() {
    TRect r = GetClientRect();
    // The content area is the client area above the bar, and its height never goes below zero.
    r.Bottom = std::max(r.Top, r.Bottom - FBarHeight);
    return r;
}

void TCustomgxBlobPopup::Relayout() {
    // Setters and Resize can run while the constructor has not yet created the memo; nothing is
    // laid out until it exists.
    if (!FMemo) return;
    const TBarMetrics m = BarMetrics();
    FBarHeight = 2 * m.InnerMargin + m.TopGap + m.ButtonHeight;
    const TPoint min = MinSize();
    // The minimum constraints stop sizing with the grip from squeezing the button bar.
    GetConstraints()->SetMinWidth(min.X);
    GetConstraints()->SetMinHeight(min.Y);
    const TRect content = ContentRect();
    FMemo->SetBounds(content.Left, content.Top, content.Width(), content.Height());
    FPane->SetBounds(content.Left, content.Top, content.Width(), content.Height());
    UpdateScrollBars();
    Invalidate();
}

void TCustomgxBlobPopup::Resize() {
    TgxInplacePopupControl::Resize();
    Relayout();
}

TRect TCustomgxBlobPopup::ButtonRect(Integer Button) {
    // A hidden button gets an empty rectangle, which ButtonAt and Paint skip through its zero
    // width.
    if (!(FButtons & Button)) return {};
    const TBarMetrics m = BarMetrics();
    const TRect client = GetClientRect();
    Integer right = client.Right - m.RightMargin;
    const Integer top = client.Bottom - FBarHeight + m.TopGap + m.InnerMargin;
    // Buttons are placed from the right: with OK and Cancel shown, Cancel is rightmost and OK is
    // to its left.
    for (Integer b : kButtonOrder) {
        if (!(FButtons & b)) continue;
        const TRect r{right - m.ButtonWidth, top, right, top + m.ButtonHeight};
        if (b == Button) return r;
        right -= m.ButtonWidth + m.Gap;
    }
    return {};
}

Integer TCustomgxBlobPopup::ButtonAt(TPoint P) {
    for (Integer b : kButtonOrder) {
        const TRect r = ButtonRect(b);
        if (r.Width() > 0 && PtInRect(&r, P)) return b;
    }
    return 0;
}

Integer TCustomgxBlobPopup::SizingAreaAt(TPoint P) {
    if (!FSizeable) return 0;
    const TRect client = GetClientRect();
    const Integer grip = GetSystemMetrics(SM_CXVSCROLL);
    const bool right = P.X >= client.Right - 4, bottom = P.Y >= client.Bottom - 4;
    // The grip corner is a square the width of a scroll bar; the right and bottom edges are 4
    // pixels wide. The results are hit-test codes for WMNCHitTest.
    if (P.X >= client.Right - grip && P.Y >= client.Bottom - grip) return HTBOTTOMRIGHT;
    if (right) return HTRIGHT;
    if (bottom) return HTBOTTOM;
    return 0;
}

TRect TCustomgxBlobPopup::PictureRect() {
    const TRect area = FPane->GetClientRect();
    // Auto size fits the picture into the pane. Otherwise it is drawn at its own size, shifted by
    // the scroll offset.
    if (FPictureAutoSize) return PictureRectIn(area, FPicture->GetWidth(), FPicture->GetHeight(), true);
    return TRect{area.Left - FScroll.X, area.Top - FScroll.Y, area.Left - FScroll.X + FPicture->GetWidth(),
                 area.Top - FScroll.Y + FPicture->GetHeight()};
}

void TCustomgxBlobPopup::UpdateScrollBars() {
    if (!FPane || !FPicture) return;
    // The scroll bars get a range only for a non-auto-sized, non-empty picture.
    const bool scrolled = !FPictureAutoSize && FPicture->GetGraphic() && !FPicture->GetGraphic()->GetEmpty();
    for (Integer bar : {SB_HORZ, SB_VERT}) {
        TScrollInfo info;
        info.fMask = SIF_ALL;
        if (scrolled) {
            // nMax is the size less 1 and nPage the visible extent. Example: a picture 500 wide in
            // a client 200 wide thumbs from 0 to 300.
            info.nMax = (bar == SB_HORZ ? FPicture->GetWidth() : FPicture->GetHeight()) - 1;
            info.nPage = UINT(std::max<Integer>(0, bar == SB_HORZ ? FPane->GetClientWidth() : FPane->GetClientHeight()));
            info.nPos = bar == SB_HORZ ? FScroll.X : FScroll.Y;
        }
        SetScrollInfo(FPane, bar, info, true);
    }
    // Re-clamps the kept offset, since a resize or a new picture can make it too large.
    ScrollTo(FScroll);
}

void TCustomgxBlobPopup::ScrollTo(TPoint Offset) {
    const Integer maxX = std::max(0, FPicture->GetWidth() - FPane->GetClientWidth());
    const Integer maxY = std::max(0, FPicture->GetHeight() - FPane->GetClientHeight());
    // Clamps to the scrollable range, e.g. 0..300 for a picture 500 wide in a client 200 wide, or
    // 0..0 when the picture is smaller.
    const TPoint clamped{std::clamp(Offset.X, 0, maxX), std::clamp(Offset.Y, 0, maxY)};
    const bool moved = clamped.X != FScroll.X || clamped.Y != FScroll.Y;
    FScroll = clamped;
    if (!FPictureAutoSize) {
        SetScrollPos(FPane, SB_HORZ, FScroll.X, true);
        SetScrollPos(FPane, SB_VERT, FScroll.Y, true);
    }
    if (moved) FPane->Invalidate();
}

void TCustomgxBlobPopup::ScrollAction(bool Vertical, Word Code, Integer Track) {
    const Integer line = GetSystemMetrics(Vertical ? SM_CYHSCROLL : SM_CXVSCROLL);
    const Integer page = Vertical ? FPane->GetClientHeight() : FPane->GetClientWidth();
    const Integer size = Vertical ? FPicture->GetHeight() : FPicture->GetWidth();
    const Integer at = Vertical ? FScroll.Y : FScroll.X;
    const Integer last = std::max(0, size - page);
    Integer value;
    switch (Code) {
        case SB_LINEUP: value = at - line; break;
        case SB_LINEDOWN: value = at + line; break;
        case SB_PAGEUP: value = at - page; break;
        case SB_PAGEDOWN: value = at + page; break;
        case SB_TOP: value = 0; break;
        case SB_BOTTOM: value = last; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            // Steps of 4 pixels; the last positions reach the exact end.
            value = Track + 4 > last ? Track : Track / 4 * 4;
            break;
        default: return;
    }
    ScrollTo(Vertical ? TPoint{FScroll.X, value} : TPoint{value, FScroll.Y});
}

void TCustomgxBlobPopup::PaintPicture(TCanvas* Canvas, const TRect& Area) {
    Canvas->GetBrush()->SetColor(GetColor());
    Canvas->GetBrush()->SetStyle(bsSolid);
    Canvas->FillRect(Area);
    // PictureRect is the picture's own size when not auto-sized, so the StretchDraw call then
    // draws it unscaled.
    if (FPicture->GetGraphic() && !FPicture->GetGraphic()->GetEmpty())
        Canvas->StretchDraw(PictureRect(), FPicture->GetGraphic());
}

void TCustomgxBlobPopup::Paint() {
    TCanvas* c = GetCanvas();
    const TRect client = GetClientRect();
    c->GetBrush()->SetColor(GetColor());
    c->GetBrush()->SetStyle(bsSolid);
    // The bar.
    TRect bar = client;
    bar.Top = client.Bottom - FBarHeight;
    c->GetBrush()->SetColor(clBtnFace);
    c->FillRect(bar);
    c->SetFont(GetFont());
    c->GetBrush()->SetStyle(bsClear);
    for (Integer b : kButtonOrder) {
        TRect r = ButtonRect(b);
        if (r.Width() <= 0) continue;
        // A button looks pressed only while it is tracked and the mouse is over it.
        const bool down = FTracked == b && FPressedLook;
        HDC dc = c->GetHandle();
        if (FFlat)
            DrawEdge(dc, &r, down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
        else
            DrawEdge(dc, &r, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        // OK is grayed until something is modified; MouseDown refuses it in the same case.
        const bool enabled = b != bpOK || GetModified();
        SetTextColor(dc, ColorToRGB(enabled ? clBtnText : clGrayText));
        if (down) OffsetRect(&r, 1, 1);
        DrawText(dc, kButtonCaptions[CaptionIndex(b)], &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    if (FSizeable) {
        const Integer grip = GetSystemMetrics(SM_CXVSCROLL);
        TRect g{client.Right - grip, client.Bottom - grip, client.Right, client.Bottom};
        DrawFrameControl(c->GetHandle(), &g, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
    }
}

void TCustomgxBlobPopup::WMNCHitTest(TMessage& Message) {
    TgxInplacePopupControl::WMNCHitTest(Message);
    // Only client hits become sizing codes; hits the base class already classified stay as they
    // are.
    if (Message.Result != HTCLIENT) return;
    // The grip and the right and bottom edges size the popup (the framework's popup does it).
    if (Integer area = SizingAreaAt(ScreenToClient(MessagePoint(Message)))) Message.Result = area;
}

void TCustomgxBlobPopup::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TgxInplacePopupControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    const Integer b = ButtonAt({X, Y});
    // Clicks off the buttons, or on OK while nothing is modified, start no tracking.
    if (!b || (b == bpOK && !GetModified())) return;
    FTracked = b;
    FPressedLook = true;
    // Capturing the mouse makes the release arrive here even when it happens outside the popup.
    SetCapture(this);
    Invalidate();
}

void TCustomgxBlobPopup::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    TgxInplacePopupControl::MouseMove(Shift, X, Y);
    if (!FTracked) return;
    const bool over = ButtonAt({X, Y}) == FTracked;
    if (over != FPressedLook) {
        FPressedLook = over;
        Invalidate();
    }
}

void TCustomgxBlobPopup::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TgxInplacePopupControl::MouseUp(Button, Shift, X, Y);
    const Integer tracked = FTracked;
    FTracked = 0;
    FPressedLook = false;
    if (GetCapture() == this) ReleaseCapture();
    Invalidate();
    // A button acts only when the mouse is released over the same button it went down on.
    if (tracked && ButtonAt({X, Y}) == tracked) ButtonClick(tracked);
}

void TCustomgxBlobPopup::ButtonClick(Integer Button) {
    // Cancel and Close set FClosed, so the SaveValue call that HidePopup makes under
    // AlwaysSaveText does not fire OnClosed.
    if (Button == bpCancel || Button == bpClose) FClosed = true;
    HidePopup(Button == bpOK);
    // The popup is hidden first because HidePopup captures FSavedText, which is the text the save
    // writes.
    if (Button == bpOK) SaveValue();
}

void TCustomgxBlobPopup::TextChanged() {
    const bool modified = GetModified();
    if (OnChange) OnChange(this);
    // Repaints only when the modified state flips, which is when OK changes between enabled and
    // gray.
    if (modified != FLastModified) {
        FLastModified = modified;
        Invalidate();
    }
}

void TCustomgxBlobPopup::MemoChanged(TObject*) {
    TextChanged();
}

void TCustomgxBlobPopup::NotifySize() {
    if (OnSize) OnSize(GetWidth(), GetHeight());
}

void TCustomgxBlobPopup::SaveValue() {
    // OnClosed fires at most once per opening, and only with changes; DropDown clears FClosed for
    // the next opening.
    if (GetModified() && !FClosed && OnClosed) {
        FClosed = true;
        OnClosed(this);
    }
    FClosed = true;
}

void TCustomgxBlobPopup::HidePopup(bool Accept) {
    const bool visible = IsPoppedUp();
    // The text is taken before the base class hides the popup, so the save sees what was in the
    // memo.
    FSavedText = GetText();
    TgxInplacePopupControl::HidePopup(Accept);
    if (visible) NotifySize();
    // With AlwaysSaveText, every hide saves, unless a Cancel, Close, Tab, Escape or F4 path has
    // already set FClosed.
    if (FAlwaysSaveText) SaveValue();
}

void TCustomgxBlobPopup::ShowPopup() {
    TgxInplacePopupControl::ShowPopup();
    // A popup is no form: its memo's or picture's window is shown with it by hand.
    ShowWindow(FMemo, FKind == 0 ? SW_SHOWNA : SW_HIDE);
    ShowWindow(FPane, FKind == 1 ? SW_SHOWNA : SW_HIDE);
    UpdateScrollBars();
    if (FKind == 0) SetFocusWindow(FMemo);
}

void TCustomgxBlobPopup::WMKillFocus(TMessage& Message) {
    // The memo inside takes the focus without closing the popup.
    if (reinterpret_cast<TWinControl*>(Message.WParam) == FMemo) return;
    TgxInplacePopupControl::WMKillFocus(Message);
}

void TCustomgxBlobPopup::KeyDown(Word& Key, TShiftState Shift) {
    PopupKeyDown(Key, Shift);
    if (Key) TgxInplacePopupControl::KeyDown(Key, Shift);
}

void TCustomgxBlobPopup::KeyPress(Char& Key) {
    if (FKind == 1) {
        // Ctrl+C, Ctrl+V and Ctrl+X as characters.
        switch (Key) {
            case 3: PictureCommand(pcCopy); Key = 0; break;
            case 22: PictureCommand(pcPaste); Key = 0; break;
            case 24: PictureCommand(pcCut); Key = 0; break;
            default: break;
        }
    }
    // The line feed of Ctrl+Enter is dropped when OK is shown, since PopupKeyDown accepts on that
    // key.
    if (Key == 10 && (FButtons & bpOK)) Key = 0;
    // A character the editor passes on while the memo is still empty (the one typed into the
    // cell as the popup opened) starts the memo's text.
    if (FKind == 0 && Key >= 32 && FMemo && GetText().empty()) {
        FMemo->Perform(WM_CHAR, WPARAM(Key), 0);
        Key = 0;
    }
    if (Key) TgxInplacePopupControl::KeyPress(Key);
}

void TCustomgxBlobPopup::PopupKeyDown(Word& Key, TShiftState Shift) {
    const bool alt = Shift.Contains(ssAlt), ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift);
    auto done = [&Key] { Key = 0; };
    // Tab without WantTabs closes the popup without saving and moves the editor to the next
    // column, or the previous one with Shift.
    if (Key == VK_TAB && !FWantTabs) {
        FClosed = true;
        HidePopup(false);
        if (FEditor) FEditor->FocusAdjacentColumn(shift);
        return done();
    }
    // Alt+Up, Alt+Down and F4 close the popup without saving.
    if (((Key == VK_UP || Key == VK_DOWN) && alt) || (Key == VK_F4 && !alt)) {
        FClosed = true;
        HidePopup(false);
        return done();
    }
    // Escape and Alt+C press Cancel when it is shown, else Close.
    if (Key == VK_ESCAPE || (alt && Key == 'C' && (FButtons & (bpCancel | bpClose)))) {
        ButtonClick(FButtons & bpCancel ? bpCancel : bpClose);
        return done();
    }
    // The key is consumed even when OK is hidden, so Ctrl+Enter never reaches the memo as a line
    // break.
    if ((ctrl && Key == VK_RETURN) || (alt && Key == 'O' && (FButtons & bpOK))) {
        if (FButtons & bpOK) ButtonClick(bpOK);
        return done();
    }
    if (FKind == 1) {
        if (ctrl && Key == VK_INSERT) {
            PictureCommand(pcCopy);
            return done();
        }
        if (shift && Key == VK_INSERT) {
            PictureCommand(pcPaste);
            return done();
        }
        if (shift && Key == VK_DELETE) {
            PictureCommand(pcCut);
            return done();
        }
        if (!FPictureAutoSize && (Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN)) {
            // The arrow keys scroll by one scroll-bar width, and ScrollTo clamps the result.
            const Integer step = GetSystemMetrics(SM_CXVSCROLL);
            ScrollTo({FScroll.X + (Key == VK_LEFT ? -step : Key == VK_RIGHT ? step : 0),
                      FScroll.Y + (Key == VK_UP ? -step : Key == VK_DOWN ? step : 0)});
            return done();
        }
    }
}

bool TCustomgxBlobPopup::ClipboardHasGraphic() {
    return ClipboardHasPicture();
}

bool TCustomgxBlobPopup::PictureCommandEnabled(Integer Command) {
    const bool picture = FPicture->GetGraphic() && !FPicture->GetGraphic()->GetEmpty();
    switch (Command) {
        case pcCut:
        // Cut and Delete need a picture and a writable popup; Copy and Save need only a picture;
        // Paste needs a writable popup and a picture on the clipboard.
        case pcDelete: return picture && !FReadOnly;
        case pcCopy:
        case pcSave: return picture;
        case pcPaste: return !FReadOnly && ClipboardHasGraphic();
        case pcLoad: return !FReadOnly;
        default: return false;
    }
}

void TCustomgxBlobPopup::PictureCommand(Integer Command) {
    if (!PictureCommandEnabled(Command)) return;
    auto changed = [this] {
        FPictureModified = true;
        TextChanged();
        UpdateScrollBars();
        FPane->Invalidate();
    };
    switch (Command) {
        case pcCut:
            // The picture is copied to the clipboard before it is emptied.
            Clipboard()->Assign(FPicture);
            FPicture->Assign(nullptr);
            changed();
            break;
        case pcCopy: Clipboard()->Assign(FPicture); break;
        case pcDelete:
            FPicture->Assign(nullptr);
            changed();
            break;
        case pcPaste:
            try {
                FPicture->Assign(Clipboard());
            } catch (...) {
                // A failed paste closes the popup without accepting, then rethrows.
                HidePopup(false);
                throw;
            }
            changed();
            break;
        case pcSave: {
            std::unique_ptr<TSavePictureDialog> dialog(new TSavePictureDialog(nullptr));
            TGraphic* graphic = FPicture->GetGraphic();
            dialog->SetFilter(GraphicFilter(graphic->ClassType()));
            dialog->SetDefaultExt(GraphicExtension(graphic->ClassType()));
            if (dialog->Execute()) FPicture->SaveToFile(dialog->GetFileName());
            // The popup is shown again after the dialog closes, whether or not the dialog was
            // accepted.
            ShowPopup();
            break;
        }
        case pcLoad: {
            std::unique_ptr<TOpenPictureDialog> dialog(new TOpenPictureDialog(nullptr));
            bool loaded = false;
            if (dialog->Execute()) {
                try {
                    FPicture->LoadFromFile(dialog->GetFileName());
                    loaded = true;
                } catch (...) {
                    HidePopup(false);
                    throw;
                }
            }
            ShowPopup();
            // Marks the change only after a successful load, once the popup is shown again.
            if (loaded) changed();
            break;
        }
        default: break;
    }
}

// ---- the blob editor's popup ------------------------------------------------------------------------

TgxInplaceBlobEdit::~TgxInplaceBlobEdit() {
    delete FPictureMenu;
    // DropDown creates the popup with no owner, so the editor frees it here together with the
    // menu.
    if (FPopup) FPopup->Free();
}

void TgxInplaceBlobEdit::MakePictureMenu() {
    // The menu is built once and reused across openings.
    if (FPictureMenu) return;
    FPictureMenu = new TPopupMenu(nullptr);
    for (Integer i = 0; i < 6; ++i) {
        auto* item = new TMenuItem(FPictureMenu);
        item->SetCaption(kPictureCommands[i]);
        item->OnClick = [this, i](TObject*) {
            if (FPopup) FPopup->PictureCommand(i);
        };
        FPictureMenu->GetItems()->Add(item);
    }
    FPictureMenu->OnPopup = [this](TObject*) { EnablePictureMenu(); };
}

void TgxInplaceBlobEdit::EnablePictureMenu() {
    if (!FPictureMenu || !FPopup) return;
    const bool extra = GetShowExPopupItems();
    for (Integer i = 0; i < 6; ++i) {
        TMenuItem* item = FPictureMenu->GetItems()->GetItem(i);
        item->SetEnabled(FPopup->PictureCommandEnabled(i));
        // Save and Load are the last two items; they are shown only when the extra popup items are
        // enabled.
        if (i >= pcSave) item->SetVisible(extra);
    }
}

void TgxInplaceBlobEdit::DropDown() {
    if (GetDroppedDown()) return;
    const Integer kind = GetBlobEditKind();
    // DoButtonClick runs unless the editor is read-only; a kind of -1 then opens no popup.
    if (!GetReadOnly()) DoButtonClick();
    if (kind == -1) return;
    if (!FPopup) {
        FPopup = new TCustomgxBlobPopup(nullptr);
        FPopup->SetEditor(this);
        FPopup->SetOwnerEdit(this);
    }
    TCustomgxBlobPopup* p = FPopup;
    // One popup object is reused, so every opening resets all of its state. SetText("") and
    // SetReadOnly(false) clear a placeholder left by a refused text.
    p->SetPopupMenu(nullptr);
    p->SetAlwaysSaveText(GetAlwaysSaveText());
    p->SetPictureAutoSize(GetPictureAutoSize());
    p->SetColor(GetColor());
    p->GetFont()->Assign(GetFont());
    p->SetFlat(IsFlat());
    p->SetText("");
    p->SetSavedText("");
    p->SetClosed(false);
    p->SetReadOnly(false);
    p->SetKind(kind);
    p->SetSizeable(GetSizeablePopup());
    p->SetScrollBars(GetMemoScrollBars());
    p->SetWantTabs(GetMemoWantTabs());
    p->SetWordWrap(GetMemoWordWrap());
    if (kind == 0) {
        p->SetMaxLength(GetMemoMaxLength());
        TField* field = GetBlobField();
        // The field's text is converted to CR LF line breaks before it goes into the memo.
        p->SetText(CrLfText(field ? field->GetAsString() : std::string()));
    } else if (kind == 1) {
        p->SetGraphicClass(GetGraphicClass());
        try {
            TField* field = GetBlobField();
            LoadPictureFromVariant(p->GetPicture(), GetGraphicClass(), field ? field->GetAsVariant() : Variant());
        } catch (const Exception&) {
            p->GetPicture()->Assign(nullptr);
        }
        MakePictureMenu();
        EnablePictureMenu();
        if (GetShowPicturePopup()) p->SetPopupMenu(FPictureMenu);
    } else {
        p->SetText(GetBlobText());
    }
    const bool readOnly = GetReadOnly();
    // This runs after the text is loaded, so a refused text's read-only state survives. A
    // read-only popup shows only Close.
    if (readOnly) p->SetReadOnly(true);
    // Clears the modified state set while loading, so OK starts out disabled.
    p->SetModified(false);
    p->SetButtons(p->GetReadOnly() ? bpClose : bpOK | bpCancel);
    p->OnClosed = [this](TObject* Sender) { PopupClosed(Sender); };
    p->OnSize = [this](Integer Width, Integer Height) { StorePopupSize(Width, Height); };
    TPoint origin{GetLeft(), GetTop()};
    if (TWinControl* parent = GetParent()) origin = parent->ClientToScreen(origin);
    // The popup is placed at the editor's bottom-left in screen coordinates; passing the editor
    // height lets PlaceBlobPopup flip it above.
    p->Place(TPoint{origin.X, origin.Y + GetHeight()}, GetHeight(), GetPopupWidth(), GetPopupHeight());
    SetDropDownWindow(p);
    SetDroppedDown(true);
    Invalidate();
    p->ShowPopup();
}

void TgxInplaceBlobEdit::PopupClosed(TObject* Popup) {
    TField* field = GetBlobField();
    // Ignores a popup that is not the current one, a missing field, or a field that cannot be
    // modified.
    if (!FPopup || Popup != FPopup || !field || !CanModify()) return;
    TDataSet* dataSet = field->GetDataSet();
    // A browsing dataset is put into edit mode before the field is written.
    if (dataSet && dataSet->GetState() == dsBrowse) dataSet->Edit();
    if (FPopup->GetKind() == 0) {
        // Writes the text that HidePopup captured, not the memo's live text.
        field->SetAsString(FPopup->GetSavedText());
        return;
    }
    TPicture* picture = FPopup->GetPicture();
    // An empty picture clears the field.
    if (!picture->GetGraphic() || picture->GetGraphic()->GetEmpty()) {
        field->Clear();
        return;
    }
    DoAssignPicture(picture);
    // Bitmaps are assigned to the field directly; other graphics go through
    // SaveGraphicToBlobField.
    if (dynamic_cast<TBitmap*>(picture->GetGraphic()))
        field->Assign(picture);
    else
        SaveGraphicToBlobField(picture->GetGraphic(), field);
}

void TgxInplaceBlobEdit::WMLButtonDown(TMessage& Message) {
    TgxInplaceDropDownEdit::WMLButtonDown(Message);
    // A left click opens the popup when it is not already dropped down.
    if (!GetDroppedDown()) DropDown();
}
