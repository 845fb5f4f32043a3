// The list boxes the pick and image editors drop down, and the pick list's search.

#include <algorithm>
#include <utility>
#include <vector>

#include "framework/dynlib.h"
#include "framework/sysutils.h"
#include "framework/windows_gdi.h"
#include "treelist/inplace_list_edits.h"

namespace {

// A top-level window owned by the editor that owns the list, above the others, never activated;
// its frame is drawn by PaintDropDownFrame.
void PopupListParams(TCreateParams& Params, bool Flat, TComponent* Owner) {
    // Makes the list a top-level popup instead of a child. The child and frame styles are removed.
    // WS_EX_NOACTIVATE keeps clicks from taking activation from the editor's form,
    // WS_EX_TOOLWINDOW keeps it off the taskbar, and the sunken client edge is added only when the
    // list is not flat.
    Params.Style = (Params.Style & ~(WS_CHILD | WS_BORDER | WS_DLGFRAME)) | WS_POPUP | WS_CLIPSIBLINGS;
    Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE | (Flat ? 0 : WS_EX_CLIENTEDGE);
    // dynamic_cast yields null when the owner is not a windowed control, and the popup then has no
    // owner window.
    Params.WndParent = dynamic_cast<TWinControl*>(Owner);
    // CS_SAVEBITS lets the system put back the pixels under the list when it hides, instead of
    // repainting the windows beneath it.
    Params.WindowClass.style |= CS_SAVEBITS;
}

void ShrinkByPopupListFrame(TMessage& Message, bool Flat) {
    // WM_NCCALCSIZE passes the rectangle to shrink in LParam, and a null LParam is left alone. The
    // rectangle loses the frame width on all four sides, which leaves the band that WMNCPaint
    // draws into.
    if (auto* r = reinterpret_cast<TRect*>(Message.LParam)) {
        const Integer d = DropDownFrameWidth(!Flat, Flat);
        InflateRect(r, -d, -d);
    }
}

}  // namespace

// Returns the original index of the first item, in case-insensitive order, that starts with
// Prefix. It returns -1 for a null or empty list, an empty Prefix or no match. Items are sorted
// together with their indices, and the stable sort keeps items that differ only in case in list
// order. Each loop pass moves `at` past the items below the first k code points of Prefix, so `at`
// ends at the lower bound of the whole Prefix. Example: {"beta", "Alpha", "alps"} sorts to
// Alpha(1), alps(2), beta(0), and for "AL" `at` stays 0, so 1 is returned.
Integer FindPickItemByPrefix(TStrings* Items, const std::string& Prefix) {
    if (!Items || Items->GetCount() == 0 || Prefix.empty()) return -1;
    std::vector<std::pair<std::string, Integer>> sorted;
    sorted.reserve(size_t(Items->GetCount()));
    for (Integer i = 0; i < Items->GetCount(); ++i) sorted.emplace_back(Items->Get(i), i);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& A, const auto& B) { return AnsiCompareText(A.first, B.first) < 0; });
    // Prefixes are cut at code points, so a multi-byte UTF-8 character is never split.
    const std::u32string chars = Utf8ToCodePoints(Prefix);
    size_t at = 0;
    for (size_t k = 1; k <= chars.size() && at < sorted.size(); ++k) {
        const std::string start = CodePointsToUtf8(std::u32string_view(chars).substr(0, k));
        while (at < sorted.size() && AnsiCompareText(sorted[at].first, start) < 0) ++at;
    }
    // The lower bound can be an item past Prefix that does not begin with it. With the items
    // above, "AZ" lands on "beta", so -1 is returned.
    if (at >= sorted.size() || !AnsiStartsText(Prefix, sorted[at].first)) return -1;
    return sorted[at].second;
}

// Linear scan that returns the first item equal to Text ignoring case, or -1 for a null list or no
// match.
Integer FindItemIgnoringCase(TStrings* Items, const std::string& Text) {
    if (!Items) return -1;
    for (Integer i = 0; i < Items->GetCount(); ++i)
        if (AnsiSameText(Items->Get(i), Text)) return i;
    return -1;
}

// ---- TPopupListbox ---------------------------------------------------------------------------

TPopupListbox::TPopupListbox(TComponent* AOwner) : TCustomListBox(AOwner) {
    SetVisible(false);
    SetTabStop(false);
}

void TPopupListbox::SetFlat(bool Value) {
    if (FFlat == Value) return;
    FFlat = Value;
    // Window styles are fixed when the window is created, so a change of frame style rebuilds the
    // window and PopupListParams runs again.
    RecreateWnd();
}

void TPopupListbox::CreateParams(TCreateParams& Params) {
    TCustomListBox::CreateParams(Params);
    PopupListParams(Params, FFlat, GetOwner());
}

void TPopupListbox::KeyPress(Char& Key) {
    // Backspace (8) and Esc (27) drop the typed search text. Other control characters pass to the
    // base class untouched.
    if (Key == 8 || Key == 27) {
        FSearchText.clear();
    } else if (Key >= 32) {
        const DWORD now = GetTickCount();
        // Keys more than 2000 ms apart start a new search. DWORD subtraction still gives the right
        // gap when the tick counter wraps. Example: "ab" typed quickly, then a 3-second pause and
        // "c", searches for "c" alone.
        if (now - FLastKeyTime > 2000) FSearchText.clear();
        FLastKeyTime = now;
        // Once the text reaches 32 code points it stops growing, but the selection is still sought
        // with it.
        if (Utf8Length(FSearchText) < 32) FSearchText += CharToUtf8(Key);
        Perform(LB_SELECTSTRING, 0xFFFF, reinterpret_cast<LPARAM>(&FSearchText));
        // Zeroing Key stops the base class from acting on a key already used for the search.
        Key = 0;
    }
    TCustomListBox::KeyPress(Key);
}

void TPopupListbox::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TCustomListBox::MouseUp(Button, Shift, X, Y);
    // A release inside the list's client area accepts the selection and a release outside cancels
    // it. In both cases the owning drop-down editor closes the list.
    if (auto* editor = dynamic_cast<TgxInplaceDropDownEdit*>(GetOwner()))
        editor->CloseUp(X >= 0 && X < GetWidth() && Y >= 0 && Y < GetHeight());
}

// Clicks never activate the list, so the editor keeps the focus while the list is used.
void TPopupListbox::WMMouseActivate(TMessage& Message) { Message.Result = MA_NOACTIVATE; }

void TPopupListbox::WMNCCalcSize(TMessage& Message) {
    TCustomListBox::WMNCCalcSize(Message);
    ShrinkByPopupListFrame(Message, FFlat);
}

void TPopupListbox::WMNCPaint(TMessage&) {
    // Draws the drop-down frame over the whole window in the band that WMNCCalcSize reserved. The
    // base non-client painting is not called.
    PaintDropDownFrame(GetWindowCanvas(), TRect{0, 0, GetWidth(), GetHeight()}, !FFlat, FFlat, !FFlat);
}

// Closing only hides the window, so the list and its items remain for the next drop-down.
void TPopupListbox::WMClose(TMessage&) { ShowWindow(this, SW_HIDE); }

// ---- TCustomgxImageListBox -------------------------------------------------------------------

TCustomgxImageListBox::TCustomgxImageListBox(TComponent* AOwner) : TCustomListBox(AOwner) {
    // With variable owner-draw, MeasureItem sets each item's height and DrawItem paints each item.
    SetStyle(lbOwnerDrawVariable);
}

void TCustomgxImageListBox::SetImages(TCustomImageList* Value) {
    if (FImages == Value) return;
    // The free notification moves with the pointer. Notification can then clear FImages when the
    // current image list is destroyed, and a list no longer used stops notifying this box.
    if (FImages) FImages->RemoveFreeNotification(this);
    FImages = Value;
    if (FImages) FImages->FreeNotification(this);
    Invalidate();
}

void TCustomgxImageListBox::SetMultiLines(bool Value) {
    if (FMultiLines == Value) return;
    FMultiLines = Value;
    Invalidate();
}

void TCustomgxImageListBox::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomListBox::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FImages) FImages = nullptr;
}

void TCustomgxImageListBox::MeasureItem(Integer, Integer& Height) {
    TCanvas* c = GetCanvas();
    c->SetFont(GetFont());
    Height = c->TextHeight("Wg");
    // The item index is ignored, so every item gets the same height: the larger of the font's "Wg"
    // height and the image height plus 2. Example: 13-pixel text with 16-pixel images gives 18.
    if (FImages && FImages->GetHeight() + 2 > Height) Height = FImages->GetHeight() + 2;
    FMeasuredHeight = Height;
}

void TCustomgxImageListBox::DrawItem(Integer Index, TRect Rect, TOwnerDrawState State) {
    // A negative index has no item, so the base class draws it.
    if (Index < 0) {
        TCustomListBox::DrawItem(Index, Rect, State);
        return;
    }
    TCanvas* c = GetCanvas();
    c->FillRect(Rect);
    // The image index is stored in the item's object pointer. An index outside the image list
    // draws no image but still leaves imageWidth of space for one.
    const auto image = Integer(reinterpret_cast<intptr_t>(GetItems()->GetObject(Index)));
    const Integer imageWidth = FImages ? FImages->GetWidth() : 0;
    if (FImages && image >= 0 && image < FImages->GetCount())
        FImages->Draw(c, Rect.Left + 1, Rect.Top + (Rect.Height() - FImages->GetHeight()) / 2, image);
    const std::string text = GetItems()->Get(Index);
    // A clear brush lets the text keep the background filled above. The brush is set back to solid
    // at the end so later fills paint.
    c->GetBrush()->SetStyle(bsClear);
    if (FMultiLines) {
        TRect r = Rect;
        InflateRect(&r, -2, -2);
        // Multi-line text sits 2 pixels inside the row, starts one pixel past the image column,
        // and wraps with an ellipsis where it overflows.
        r.Left += imageWidth + 1;
        DrawText(c->GetHandle(), text, &r, DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_END_ELLIPSIS);
    } else {
        // Single-line text starts imageWidth + 3 from the left, which is 3 pixels when there are
        // no images, and is centred vertically. Example: an 18-pixel row with 13-pixel text draws
        // it at Top + 2.
        c->TextOut(Rect.Left + imageWidth + 3, Rect.Top + (Rect.Height() - c->TextHeight(text)) / 2, text);
    }
    c->GetBrush()->SetStyle(bsSolid);
}

// ---- TgxPopupImageListBox --------------------------------------------------------------------

TgxPopupImageListBox::TgxPopupImageListBox(TComponent* AOwner) : TCustomgxImageListBox(AOwner) {
    // Has the same popup behaviour as TPopupListbox, but without its typed search or its closing
    // on mouse release.
    SetVisible(false);
    SetTabStop(false);
}

void TgxPopupImageListBox::SetFlat(bool Value) {
    if (FFlat == Value) return;
    FFlat = Value;
    RecreateWnd();
}

void TgxPopupImageListBox::CreateParams(TCreateParams& Params) {
    TCustomgxImageListBox::CreateParams(Params);
    PopupListParams(Params, FFlat, GetOwner());
}

void TgxPopupImageListBox::WMMouseActivate(TMessage& Message) { Message.Result = MA_NOACTIVATE; }

void TgxPopupImageListBox::WMNCCalcSize(TMessage& Message) {
    TCustomgxImageListBox::WMNCCalcSize(Message);
    ShrinkByPopupListFrame(Message, FFlat);
}

void TgxPopupImageListBox::WMNCPaint(TMessage&) {
    PaintDropDownFrame(GetWindowCanvas(), TRect{0, 0, GetWidth(), GetHeight()}, !FFlat, FFlat, !FFlat);
}

void TgxPopupImageListBox::WMClose(TMessage&) { ShowWindow(this, SW_HIDE); }
