// The picture editor's floating toolbar and its settings.

#include <algorithm>

#include "framework/clipboard.h"
#include "framework/resources.h"
#include "framework/windows_gdi.h"
#include "treelist/inplace_graphic_edit.h"

namespace {

// Names the resources of one standard button: the bitmap resource for its glyph, and the string
// resource numbers for its caption and hint.
struct TToolButtonText {
    const char* Glyph;
    Integer Caption;
    Integer Hint;
};

// Cut, Copy, Paste, Delete, Load, Save; the custom button has neither glyph nor texts.
constexpr TToolButtonText kToolButtons[6] = {
    {"GXTOOL_CUT", 38914, 38920},    {"GXTOOL_COPY", 38915, 38921}, {"GXTOOL_PASTE", 38916, 38922},
    {"GXTOOL_DELETE", 38917, 38923}, {"GXTOOL_LOAD", 38918, 38924}, {"GXTOOL_SAVE", 38919, 38925},
};

// Lists every button in the order used for layout and lookup. kToolButtons is indexed by these
// values for every button except ptbCustom, so ptbCut to ptbSave must match the table's six
// entries in order.
constexpr TgxPopupToolBarButton kAllButtons[7] = {ptbCut, ptbCopy, ptbPaste, ptbDelete, ptbLoad, ptbSave, ptbCustom};

}  // namespace

// Returns true as soon as any clipboard format is one that TPicture can read. An empty clipboard
// gives false.
bool ClipboardHasPicture() {
    TClipboard* clipboard = Clipboard();
    const int count = clipboard->GetFormatCount();
    for (int i = 0; i < count; ++i)
        if (TPicture::SupportsClipboardFormat(Word(clipboard->GetFormat(i)))) return true;
    return false;
}

// 63 sets the six lowest bits of the button set.
TgxPopupToolBarButtons DefaultToolBarButtons() { return TgxPopupToolBarButtons::FromBits(63); }

TPoint PlacePopupToolBar(TgxPopupToolBarAlignment Alignment, const TRect& Editor, TPoint Size,
                         const TRect& WorkArea) {
    // Starts at the editor's top-left corner. The chosen side moves one coordinate, and the bar
    // flips to the opposite side when it would leave the work area. Example: ptaRight with
    // Editor.Right 1850, width 100 and WorkArea.Right 1920 would end at 1950, so the bar goes to
    // Editor.Left - 100.
    TPoint p{Editor.Left, Editor.Top};
    switch (Alignment) {
    case ptaLeft:
        p.X = Editor.Left - Size.X;
        if (p.X < WorkArea.Left) p.X = Editor.Right;
        break;
    case ptaRight:
        p.X = Editor.Right;
        if (p.X + Size.X > WorkArea.Right) p.X = Editor.Left - Size.X;
        break;
    case ptaTop:
        p.Y = Editor.Top - Size.Y;
        if (p.Y < WorkArea.Top) p.Y = Editor.Bottom;
        break;
    case ptaBottom:
        // Above the editor where the bar would pass the bottom, as on the other sides (kept on
        // the screen by the moves below, it would cover the editor).
        p.Y = Editor.Bottom;
        if (p.Y + Size.Y > WorkArea.Bottom) p.Y = Editor.Top - Size.Y;
        break;
    }
    // Clamps the bar into the work area, right edge before left and bottom before top. A bar
    // larger than the area therefore lines up with the area's left or top edge.
    if (p.X + Size.X > WorkArea.Right) p.X = WorkArea.Right - Size.X;
    if (p.X < WorkArea.Left) p.X = WorkArea.Left;
    if (p.Y + Size.Y > WorkArea.Bottom) p.Y = WorkArea.Bottom - Size.Y;
    if (p.Y < WorkArea.Top) p.Y = WorkArea.Top;
    return p;
}

// ---- TgxPopupToolBarWindow -------------------------------------------------------------------

TgxPopupToolBarWindow::~TgxPopupToolBarWindow() { delete FCustomButtonGlyph; }

// Copies every setting from another TgxPopupToolBarWindow, and hands other sources to
// TPersistent::Assign. Assigning an object to itself returns at once.
void TgxPopupToolBarWindow::Assign(TPersistent* Source) {
    auto* other = dynamic_cast<TgxPopupToolBarWindow*>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    if (other == this) return;
    FAlignment = other->FAlignment;
    FButtons = other->FButtons;
    FShowCaptions = other->FShowCaptions;
    FCustomButtonCaption = other->FCustomButtonCaption;
    // The glyph goes through the setter, so each object keeps its own bitmap. A source without a
    // glyph frees this object's glyph.
    SetCustomButtonGlyph(other->FCustomButtonGlyph);
    FVisible = other->FVisible;
}

// Creates the bitmap on first use, so callers never get null. This object owns the bitmap and the
// destructor deletes it.
TBitmap* TgxPopupToolBarWindow::GetCustomButtonGlyph() {
    if (!FCustomButtonGlyph) FCustomButtonGlyph = new TBitmap();
    return FCustomButtonGlyph;
}

void TgxPopupToolBarWindow::SetCustomButtonGlyph(TBitmap* Value) {
    if (!Value) {
        delete FCustomButtonGlyph;
        FCustomButtonGlyph = nullptr;
        return;
    }
    // Passing this object's own bitmap does nothing. Any other bitmap is copied into the owned
    // one, which is created if needed.
    if (Value != FCustomButtonGlyph) GetCustomButtonGlyph()->Assign(Value);
}

// ---- TgxPopupToolBar -------------------------------------------------------------------------

TgxPopupToolBar::TgxPopupToolBar(TComponent* AOwner) : TForm(AOwner) {
    // Glyph sizes start at 16x16 and follow each loaded glyph. ptbCustom comes last in
    // kAllButtons, so its blank glyph takes the size of the Save glyph and matches the others.
    Integer glyphWidth = 16, glyphHeight = 16;
    for (TgxPopupToolBarButton b : kAllButtons) {
        auto* glyph = new TBitmap();
        if (b == ptbCustom) {
            glyph->SetSize(glyphWidth, glyphHeight);
            glyph->GetCanvas()->GetBrush()->SetColor(clBtnFace);
            glyph->GetCanvas()->FillRect(TRect{0, 0, glyphWidth, glyphHeight});
        } else {
            // kToolButtons is indexed only for the six standard buttons, because ptbCustom takes
            // the other branch.
            glyph->LoadFromResourceName(HInstance, kToolButtons[b].Glyph);
            glyphWidth = glyph->GetWidth();
            glyphHeight = glyph->GetHeight();
        }
        auto* button = new TSpeedButton(this);
        button->SetParent(this);
        button->SetFlat(true);
        // The custom button gets no caption or hint here. LayoutButtons later gives it
        // FCustomCaption.
        if (b != ptbCustom) {
            button->SetCaption(LoadStr(kToolButtons[b].Caption));
            button->SetHint(LoadStr(kToolButtons[b].Hint));
        }
        button->SetGlyph(glyph);
        delete glyph;
        button->SetMargin(4);
        // All buttons share ButtonClick, which finds the clicked button by comparing Sender with
        // FSpeedButtons.
        button->OnClick = [this](TObject* Sender) { ButtonClick(Sender); };
        FSpeedButtons[b] = button;
    }
    // Uses a tool-window frame with only the system menu's close box, keeps the bar above other
    // windows, and shows hints, which glyph-only buttons need.
    TBorderIcons icons;
    icons.Include(biSystemMenu);
    SetBorderIcons(icons);
    SetBorderStyle(bsToolWindow);
    SetCaption(LoadStr(38926));
    SetFormStyle(fsStayOnTop);
    SetShowHint(true);
}

// Leaves the clipboard chain if still in it. LeaveClipboardChain does nothing on a second call, so
// DestroyWnd, WM_NCDESTROY and the destructor can all call it.
TgxPopupToolBar::~TgxPopupToolBar() { LeaveClipboardChain(); }

// Each setter returns when the value is unchanged. Otherwise it lays the bar out again, which also
// refreshes the enabled states.
void TgxPopupToolBar::SetAlignment(TgxPopupToolBarAlignment Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    LayoutButtons();
}

void TgxPopupToolBar::SetButtons(TgxPopupToolBarButtons Value) {
    if (FButtons == Value) return;
    FButtons = Value;
    LayoutButtons();
}

void TgxPopupToolBar::SetCustomButtonCaption(const std::string& Value) {
    if (FCustomCaption == Value) return;
    FCustomCaption = Value;
    LayoutButtons();
}

// A non-empty bitmap becomes the glyph. Null or an empty bitmap is replaced by a blank clBtnFace
// square the size of the Save glyph, so the custom button keeps the same size as the others.
void TgxPopupToolBar::SetCustomButtonGlyph(TBitmap* Value) {
    TSpeedButton* button = FSpeedButtons[ptbCustom];
    if (Value && !Value->GetEmpty()) {
        button->SetGlyph(Value);
        return;
    }
    TBitmap* previous = FSpeedButtons[ptbSave]->GetGlyph();
    TBitmap blank;
    blank.SetSize(previous->GetWidth(), previous->GetHeight());
    blank.GetCanvas()->GetBrush()->SetColor(clBtnFace);
    blank.GetCanvas()->FillRect(TRect{0, 0, blank.GetWidth(), blank.GetHeight()});
    button->SetGlyph(&blank);
}

void TgxPopupToolBar::LayoutButtons() {
    TCanvas* canvas = GetCanvas();
    canvas->SetFont(GetFont());
    // The button height is the font's "Wg" height plus 9, and never less than 22. Example:
    // 13-pixel text gives 22 and 16-pixel text gives 25.
    const Integer h = std::max<Integer>(22, canvas->TextHeight("Wg") + 9);
    const bool horizontal = FAlignment == ptaTop || FAlignment == ptaBottom;
    Integer widest = 0, count = 0;
    for (TgxPopupToolBarButton b : kAllButtons) {
        if (!FButtons.Contains(b)) continue;
        std::string caption;
        // Captions appear only on a vertical bar with FShowCaptions set. A horizontal bar clears
        // every caption, which keeps its buttons square.
        if (FShowCaptions && !horizontal) caption = b == ptbCustom ? FCustomCaption : LoadStr(kToolButtons[b].Caption);
        FSpeedButtons[b]->SetCaption(caption);
        widest = std::max(widest, canvas->TextWidth(caption));
        ++count;
    }
    // Each button is one pixel wider than it is tall, and a vertical bar adds the widest caption.
    // Example: six buttons with h 22 give a 138 x 22 horizontal client, or 23 x 132 vertical
    // without captions.
    Integer w = h + 1;
    if (horizontal) {
        SetClientWidth(count * w);
        SetClientHeight(h);
    } else {
        w += widest;
        SetClientWidth(w);
        SetClientHeight(count * h);
    }
    Integer i = 0;
    for (TgxPopupToolBarButton b : kAllButtons) {
        TSpeedButton* button = FSpeedButtons[b];
        // Buttons missing from FButtons are hidden. The rest are packed in kAllButtons order with
        // no gaps, and with none chosen the bar has zero length.
        if (!FButtons.Contains(b)) {
            button->SetVisible(false);
            continue;
        }
        button->SetBounds(horizontal ? i * w : 0, horizontal ? 0 : i * h, w, h);
        button->SetVisible(true);
        ++i;
    }
    UpdateButtonStates();
}

void TgxPopupToolBar::UpdateButtonStates() {
    // Cut and Delete need a picture and a writable editor. Copy and Save need only a picture, and
    // Load needs only writability. Paste needs writability and a clipboard format a picture can
    // read. The custom button is always enabled.
    const bool picture = !FPictureEmpty, writable = !FReadOnly;
    FSpeedButtons[ptbCut]->SetEnabled(picture && writable);
    FSpeedButtons[ptbCopy]->SetEnabled(picture);
    FSpeedButtons[ptbPaste]->SetEnabled(writable && ClipboardHasPicture());
    FSpeedButtons[ptbDelete]->SetEnabled(picture && writable);
    FSpeedButtons[ptbLoad]->SetEnabled(writable);
    FSpeedButtons[ptbSave]->SetEnabled(picture);
    FSpeedButtons[ptbCustom]->SetEnabled(true);
}

void TgxPopupToolBar::ShowToolBar() {
    // Shows the bar without activating it and raises it to the topmost band without moving or
    // resizing it, so the editor keeps the focus.
    ShowWindow(this, SW_SHOWNOACTIVATE);
    SetWindowPos(this, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

void TgxPopupToolBar::HideToolBar() {
    // Until the window handle exists there is nothing to hide.
    if (HandleAllocated()) ShowWindow(this, SW_HIDE);
}

void TgxPopupToolBar::ButtonClick(TObject* Sender) {
    // A Sender that is none of the buttons fires no event.
    for (TgxPopupToolBarButton b : kAllButtons)
        if (FSpeedButtons[b] == Sender) {
            if (OnToolButtonClick) OnToolButtonClick(this, b);
            return;
        }
}

void TgxPopupToolBar::CreateParams(TCreateParams& Params) {
    TForm::CreateParams(Params);
    // Clicks on the bar leave the activation and the focus where they are.
    Params.ExStyle |= WS_EX_NOACTIVATE;
    // CS_SAVEBITS puts back what the bar covered when it hides, without repainting the windows
    // beneath it.
    Params.WindowClass.style |= CS_SAVEBITS;
}

void TgxPopupToolBar::CreateWnd() {
    TForm::CreateWnd();
    // Each new window handle joins the clipboard viewer chain. The next viewer it returns is kept
    // so chain messages can be forwarded to it, and WM_DRAWCLIPBOARD then keeps Paste up to date.
    FNextViewer = SetClipboardViewer(this);
    FInChain = true;
}

void TgxPopupToolBar::DestroyWnd() {
    // The chain must be left while the handle still exists, because ChangeClipboardChain names
    // this window.
    LeaveClipboardChain();
    TForm::DestroyWnd();
}

void TgxPopupToolBar::LeaveClipboardChain() {
    if (!FInChain) return;
    // FInChain is cleared first, so any later call returns at once.
    FInChain = false;
    ChangeClipboardChain(this, FNextViewer);
    FNextViewer = nullptr;
}

void TgxPopupToolBar::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_CHANGECBCHAIN:
        // When the viewer after this one leaves, its successor (LParam) becomes the next viewer.
        // Otherwise the message is passed down the chain.
        if (reinterpret_cast<HWND>(Message.WParam) == FNextViewer)
            FNextViewer = reinterpret_cast<HWND>(Message.LParam);
        else if (FNextViewer)
            SendMessage(FNextViewer, Message.Msg, Message.WParam, Message.LParam);
        break;
    case WM_DRAWCLIPBOARD:
        // The clipboard changed, so Paste may need enabling or disabling. The message is passed on
        // so later viewers see it too.
        UpdateButtonStates();
        if (FNextViewer) SendMessage(FNextViewer, Message.Msg, Message.WParam, Message.LParam);
        break;
    // Leaves the chain when the window is destroyed without going through DestroyWnd.
    case WM_NCDESTROY: LeaveClipboardChain(); break;
    default: break;
    }
    // The base class still sees every message, including the ones handled above.
    TForm::Dispatch(Message);
}

void TgxPopupToolBar::WMActivate(TMessage& Message) {
    TForm::WMActivate(Message);
    // Enabled states are refreshed on every activation change.
    UpdateButtonStates();
}

void TgxPopupToolBar::WMClose(TMessage& Message) {
    TForm::WMClose(Message);
    // After the base handling, the close is marked as the user's and the bar is hidden.
    FClosedByUser = true;
    HideToolBar();
}

void TgxPopupToolBar::WMKillFocus(TMessage& Message) {
    TForm::WMKillFocus(Message);
    // In WM_KILLFOCUS, WParam is the window gaining focus. Focus moving to the owning editor keeps
    // the bar, and focus moving anywhere else hides it.
    if (reinterpret_cast<HWND>(Message.WParam) != dynamic_cast<TWinControl*>(GetOwner())) HideToolBar();
}

void TgxPopupToolBar::WMMouseActivate(TMessage& Message) {
    TForm::WMMouseActivate(Message);
    // The base runs first, then its result is replaced so that clicks never activate the bar.
    Message.Result = MA_NOACTIVATE;
}

// Left empty so the base handling of showing changes does not run. The bar is shown and hidden
// through ShowWindow in ShowToolBar and HideToolBar.
void TgxPopupToolBar::CMShowingChanged(TMessage&) {}
