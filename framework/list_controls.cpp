/*
 * Implements the item store behind list boxes, plus the list box and check list box controls that
 * draw and select over it. TListControlItems keeps each item's text, object and view state
 * (height, selection, check state, enabled flag) in one vector. It reports inserts, deletes,
 * clears and text or order changes through callbacks, and holds back the change callback while an
 * update is open. TCustomListBox installs those callbacks in its constructor so that caret,
 * anchor, top index, measured heights and scroll bars follow the items. Mouse and navigation-key
 * input funnels into MoveTo, and Paint draws each visible item through DrawItem, which
 * TCheckListBox overrides to add a check box column.
 */
#include "framework/list_controls.h"

#include <algorithm>

#include "framework/control_paint.h"
#include "framework/window_backend.h"

using lumora_detail::IsLiveControl;

// ---- TListControlItems -----------------------------------------------------------------------

void TListControlItems::CheckIndex(int Index) const {
    // Valid positions are 0..Count-1; Error raises with the offending index substituted for %d.
    if (Index < 0 || Index >= int(FItems.size())) Error("List index out of bounds (%d)", Index);
}

// Every per-item accessor goes through here, so any out-of-range index on the list box or check
// list box surfaces as this list index error.
TListControlItems::TItem& TListControlItems::Item(int Index) {
    CheckIndex(Index);
    return FItems[size_t(Index)];
}

const TListControlItems::TItem& TListControlItems::Item(int Index) const {
    CheckIndex(Index);
    return FItems[size_t(Index)];
}

std::string TListControlItems::Get(int Index) const { return Item(Index).Text; }

TObject* TListControlItems::GetObject(int Index) const { return Item(Index).Object; }

// Text edits count as a change: while an update is open only a flag is set, and SetUpdateState
// fires OnChanged once when the update ends.
void TListControlItems::Put(int Index, const std::string& S) {
    Item(Index).Text = S;
    if (FUpdating) {
        FChangedWhileUpdating = true;
        return;
    }
    if (OnChanged) OnChanged();
}

// Replacing the object fires no callback, since nothing the controls draw depends on it.
void TListControlItems::PutObject(int Index, TObject* AObject) { Item(Index).Object = AObject; }

void TListControlItems::Insert(int Index, const std::string& S) { InsertObject(Index, S, nullptr); }

// Insert accepts Index == Count (append). It does not consult FSorted, so only Add and AddObject
// keep a sorted list in order. OnInserted runs after the vector holds the item, so the handler can
// reach it through Item(Index).
void TListControlItems::InsertObject(int Index, const std::string& S, TObject* AObject) {
    if (Index < 0 || Index > int(FItems.size())) Error("List index out of bounds (%d)", Index);
    TItem item;
    item.Text = S;
    item.Object = AObject;
    FItems.insert(FItems.begin() + Index, item);
    if (OnInserted) OnInserted(Index);
}

// upper_bound returns the slot after every item comparing equal by AnsiCompareText, so duplicates
// are appended after their equals. For example, with "a","b","c" adding a second "b" yields index
// 2 and the earlier "b" stays first.
int TListControlItems::SortedIndexOf(const std::string& S) const {
    auto it = std::upper_bound(FItems.begin(), FItems.end(), S,
                               [](const std::string& s, const TItem& i) { return AnsiCompareText(s, i.Text) < 0; });
    return int(it - FItems.begin());
}

int TListControlItems::Add(const std::string& S) { return AddObject(S, nullptr); }

int TListControlItems::AddObject(const std::string& S, TObject* AObject) {
    // Sorted lists ignore append order: the returned index is where the string actually landed,
    // not Count-1.
    int index = FSorted ? SortedIndexOf(S) : int(FItems.size());
    InsertObject(index, S, AObject);
    return index;
}

// OnDeleted fires after the erase, so handlers see the reduced count.
void TListControlItems::Delete(int Index) {
    CheckIndex(Index);
    FItems.erase(FItems.begin() + Index);
    if (OnDeleted) OnDeleted(Index);
}

void TListControlItems::Clear() {
    // Clearing an empty list fires no OnCleared.
    if (FItems.empty()) return;
    FItems.clear();
    if (OnCleared) OnCleared();
}

void TListControlItems::Exchange(int Index1, int Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    std::swap(FItems[size_t(Index1)], FItems[size_t(Index2)]);
    if (FUpdating) {
        FChangedWhileUpdating = true;
        return;
    }
    if (OnChanged) OnChanged();
}

// Both indices are checked against the list before removal, and NewIndex is the item's position
// afterwards. For example, A B C D with Move(0, 3) gives B C D A.
void TListControlItems::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    TItem item = FItems[size_t(CurIndex)];
    FItems.erase(FItems.begin() + CurIndex);
    FItems.insert(FItems.begin() + NewIndex, item);
    if (FUpdating) {
        FChangedWhileUpdating = true;
        return;
    }
    if (OnChanged) OnChanged();
}

// Linear scan by AnsiCompareText that returns the first match, even when the list is sorted.
int TListControlItems::IndexOf(const std::string& S) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (AnsiCompareText(FItems[i].Text, S) == 0) return int(i);
    return -1;
}

// Turning sorting off keeps the present order. Turning it on sorts stably, so equal texts keep
// their relative order, and OnChanged is called directly even during an update.
void TListControlItems::SetSorted(bool Value) {
    if (FSorted == Value) return;
    FSorted = Value;
    if (!Value) return;
    std::stable_sort(FItems.begin(), FItems.end(),
                     [](const TItem& a, const TItem& b) { return AnsiCompareText(a.Text, b.Text) < 0; });
    if (OnChanged) OnChanged();
}

// Ending an update fires at most one OnChanged, however many Put, Exchange or Move calls happened
// inside it.
void TListControlItems::SetUpdateState(bool Updating) {
    FUpdating = Updating;
    if (!Updating && FChangedWhileUpdating) {
        FChangedWhileUpdating = false;
        if (OnChanged) OnChanged();
    }
}

// ---- TCustomListBox --------------------------------------------------------------------------

TCustomListBox::TCustomListBox(TComponent* AOwner) : TCustomControl(AOwner), FItems(new TListControlItems) {
    SetControlStyle(TControlStyle{csSetCaption, csDoubleClicks, csCaptureMouse, csOpaque});
    SetBounds(0, 0, 121, 97);
    SetTabStop(true);
    SetColor(clWindow);
    // The list box mirrors the item list through these callbacks; any insertion, deletion or
    // reorder made directly on Items keeps caret, anchor and scroll state in step.
    FItems->OnInserted = [this](int i) { ItemInserted(i); };
    FItems->OnDeleted = [this](int i) { ItemDeleted(i); };
    FItems->OnCleared = [this] { ItemsCleared(); };
    // Runs after reorders and text edits. Variable-height items are re-measured, and in
    // single-select mode the caret is rebuilt from the selection flags. Those flags travel with
    // their items, so the caret follows the moved item; if several are flagged, the last one wins.
    FItems->OnChanged = [this] {
        if (FStyle == lbOwnerDrawVariable)
            for (int i = 0; i < FItems->GetCount(); ++i) {
                Integer h = FItemHeight;
                MeasureItem(i, h);
                FItems->Item(i).Height = h;
            }
        if (!FMultiSelect) {
            FCaret = -1;
            for (int i = 0; i < FItems->GetCount(); ++i)
                if (FItems->Item(i).Selected) FCaret = i;
        }
        UpdateScrollBar();
        Invalidate();
    };
}

TCustomListBox::~TCustomListBox() { delete FItems; }

void TCustomListBox::SetItems(TStrings* Value) { FItems->Assign(Value); }

void TCustomListBox::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    lumora_paint::AddBorderStyle(Params, FBorderStyle, GetCtl3D());
}

void TCustomListBox::CreateWnd() {
    TCustomControl::CreateWnd();
    UpdateScrollBar();
}

// Items start at FItemHeight and are measured only in variable-height style. Caret and anchor at
// or after the insertion point shift down one so they keep naming the same item. For example,
// caret 2 with an insert at 2 becomes 3.
void TCustomListBox::ItemInserted(int Index) {
    TListControlItems::TItem& it = FItems->Item(Index);
    it.Height = FItemHeight;
    if (FStyle == lbOwnerDrawVariable) {
        Integer h = FItemHeight;
        MeasureItem(Index, h);
        it.Height = h;
    }
    if (FCaret >= Index) ++FCaret;
    if (FAnchor >= Index) ++FAnchor;
    UpdateScrollBar();
    Invalidate();
}

void TCustomListBox::ItemDeleted(int Index) {
    // GetCount is already the reduced count. A multi-select caret on the deleted item moves to
    // whatever slid into its slot, or to the new last item (-1 once empty); a single-select caret
    // is dropped.
    if (FCaret == Index) FCaret = FMultiSelect ? std::min(Index, GetCount() - 1) : -1;
    else if (FCaret > Index) --FCaret;
    // An anchor on or after the deleted position moves up one, so one on the deleted item lands on
    // its predecessor; it never goes below -1.
    if (FAnchor >= Index) FAnchor = std::max(-1, FAnchor - 1);
    if (FTopIndex >= GetCount()) FTopIndex = std::max(0, GetCount() - 1);
    UpdateScrollBar();
    Invalidate();
}

void TCustomListBox::ItemsCleared() {
    FCaret = -1;
    FAnchor = -1;
    FTopIndex = 0;
    UpdateScrollBar();
    Invalidate();
}

Integer TCustomListBox::GetItemHeight() const {
    // Standard style derives the height from the font's "Wg" text height, floored at 1 so the
    // divisions in SetBounds and VisibleItems never see zero.
    if (FStyle == lbStandard) return std::max(1, lumora_paint::MeasureCanvas(GetFont())->TextHeight("Wg"));
    return FItemHeight;
}

void TCustomListBox::SetItemHeight(Integer Value) {
    // Non-positive heights are ignored, which keeps FItemHeight usable as a divisor and as a
    // default row height.
    if (Value <= 0 || FItemHeight == Value) return;
    FItemHeight = Value;
    UpdateScrollBar();
    Invalidate();
}

void TCustomListBox::SetStyle(TListBoxStyle Value) {
    if (FStyle == Value) return;
    FStyle = Value;
    FItems->OnChanged();
}

void TCustomListBox::SetMultiSelect(bool Value) {
    if (FMultiSelect == Value) return;
    FMultiSelect = Value;
    Invalidate();
}

bool TCustomListBox::GetSorted() const { return FItems->GetSorted(); }
void TCustomListBox::SetSorted(bool Value) { FItems->SetSorted(Value); }

void TCustomListBox::SetIntegralHeight(bool Value) {
    if (FIntegralHeight == Value) return;
    FIntegralHeight = Value;
    // Re-applies the current bounds so SetBounds can round the height under the new setting.
    SetBounds(GetLeft(), GetTop(), GetWidth(), GetHeight());
}

void TCustomListBox::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
    // Rounds the client height down to whole rows and keeps the frame. For example, frame 4, rows
    // 13, requested 97: client 93 becomes 91, so the height is 95. This is skipped while loading
    // and for variable-height rows.
    if (FIntegralHeight && FStyle != lbOwnerDrawVariable && !IsLoading()) {
        Integer frame = GetHeight() - GetClientHeight();
        Integer item = GetItemHeight();
        Integer client = std::max(0, AHeight - frame);
        AHeight = client / item * item + frame;
    }
    TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TCustomListBox::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    RecreateWnd();
    FrameChanged();
}

void TCustomListBox::SetScrollWidth(Integer Value) {
    if (FScrollWidth == Value) return;
    FScrollWidth = std::max(0, Value);
    UpdateScrollBar();
    Invalidate();
}

Integer TCustomListBox::HeightOf(Integer Index) const {
    // Out-of-range indices fall back to the common row height, which ItemRect and MakeVisible rely
    // on.
    if (FStyle == lbOwnerDrawVariable && Index >= 0 && Index < GetCount()) return FItems->Item(Index).Height;
    return GetItemHeight();
}

// Gives the item's y offset from item 0, not from the top index. Variable style sums the stored
// heights, which costs linear time in Index.
Integer TCustomListBox::TopOf(Integer Index) const {
    if (FStyle != lbOwnerDrawVariable) return Index * GetItemHeight();
    Integer y = 0;
    for (Integer i = 0; i < Index && i < GetCount(); ++i) y += FItems->Item(i).Height;
    return y;
}

// Counts only fully visible rows and never returns less than 1. For example, client 91 with row 13
// gives 7; variable style sums rows from FTopIndex until the next would cross the bottom.
Integer TCustomListBox::VisibleItems() const {
    Integer h = const_cast<TCustomListBox*>(this)->GetClientHeight();
    if (FStyle != lbOwnerDrawVariable) return std::max(1, h / GetItemHeight());
    Integer n = 0, y = 0;
    for (Integer i = FTopIndex; i < GetCount() && y + HeightOf(i) <= h; ++i, ++n) y += HeightOf(i);
    return std::max(1, n);
}

TRect TCustomListBox::ItemRect(Integer Index) {
    // Relative to the first shown item, so rows above FTopIndex get negative tops.
    Integer top = TopOf(Index) - TopOf(FTopIndex);
    return {0, top, GetClientWidth(), top + HeightOf(Index)};
}

// A point in the client area but below all rows returns GetCount() when Existing is false; points
// outside the client area return -1.
Integer TCustomListBox::ItemAtPos(TPoint Pos, bool Existing) {
    TRect cr = GetClientRect();
    if (PtInRect(&cr, Pos)) {
        for (Integer i = FTopIndex; i < GetCount(); ++i) {
            TRect r = ItemRect(i);
            if (r.Top > cr.Bottom) break;
            if (PtInRect(&r, Pos)) return i;
        }
        if (!Existing) return GetCount();
    }
    return -1;
}

Integer TCustomListBox::GetItemIndex() const {
    // Multi-select reports the caret; single-select reports the first selected item, or -1.
    if (FMultiSelect) return FCaret;
    for (Integer i = 0; i < GetCount(); ++i)
        if (FItems->Item(i).Selected) return i;
    return -1;
}

void TCustomListBox::SetItemIndex(Integer Value) {
    // Any out-of-range value clears instead of raising.
    if (Value < -1 || Value >= GetCount()) Value = -1;
    // In multi-select only the caret moves; selection flags and anchor are left alone.
    if (FMultiSelect) {
        FCaret = Value;
        if (Value >= 0) MakeVisible(Value);
        Invalidate();
        return;
    }
    for (Integer i = 0; i < GetCount(); ++i) FItems->Item(i).Selected = i == Value;
    FCaret = Value;
    FAnchor = Value;
    if (Value >= 0) MakeVisible(Value);
    Invalidate();
}

bool TCustomListBox::GetSelected(Integer Index) const {
    // Unlike SetItemIndex, out-of-range indices here raise EListError.
    if (Index < 0 || Index >= GetCount()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FItems->Item(Index).Selected;
}

void TCustomListBox::SetSelected(Integer Index, bool Value) {
    if (Index < 0 || Index >= GetCount()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    // In single-select mode, true selects exclusively and false clears only if this very item was
    // selected.
    if (!FMultiSelect) {
        if (Value)
            SetItemIndex(Index);
        else if (FItems->Item(Index).Selected)
            SetItemIndex(-1);
        return;
    }
    // Multi-select changes just this flag and repaints just this row; caret and anchor are
    // untouched.
    FItems->Item(Index).Selected = Value;
    InvalidateItem(Index);
}

Integer TCustomListBox::GetSelCount() const {
    // Single-select boxes report -1 rather than 0 or 1.
    if (!FMultiSelect) return -1;
    Integer n = 0;
    for (Integer i = 0; i < GetCount(); ++i)
        if (FItems->Item(i).Selected) ++n;
    return n;
}

void TCustomListBox::SetTopIndex(Integer Value) {
    // Allows the last item as top row; the scroll handlers apply the tighter limit of Count minus
    // visible rows.
    Integer maxTop = std::max(0, GetCount() - 1);
    Value = std::clamp(Value, 0, maxTop);
    if (Value == FTopIndex) return;
    FTopIndex = Value;
    UpdateScrollBar();
    Invalidate();
}

void TCustomListBox::Clear() { FItems->Clear(); }

void TCustomListBox::ClearSelection() {
    // Caret and anchor are kept, so a later Shift extension still starts from the old anchor.
    for (Integer i = 0; i < GetCount(); ++i) FItems->Item(i).Selected = false;
    Invalidate();
}

void TCustomListBox::SelectAll() {
    if (!FMultiSelect) return;
    for (Integer i = 0; i < GetCount(); ++i) FItems->Item(i).Selected = true;
    Invalidate();
}

void TCustomListBox::DeleteSelected() {
    FItems->BeginUpdate();
    // Walks from the end so each deletion only shifts items already visited.
    for (Integer i = GetCount() - 1; i >= 0; --i)
        if (FItems->Item(i).Selected) FItems->Delete(i);
    FItems->EndUpdate();
}

void TCustomListBox::InvalidateItem(Integer Index) {
    if (Index < 0 || Index >= GetCount()) return;
    TRect r = ItemRect(Index);
    InvalidateRect(&r, false);
}

void TCustomListBox::MakeVisible(Integer Index) {
    if (Index < 0 || Index >= GetCount()) return;
    if (Index < FTopIndex) {
        SetTopIndex(Index);
        return;
    }
    Integer ch = GetClientHeight();
    Integer top = FTopIndex;
    while (top < Index && TopOf(Index) + HeightOf(Index) - TopOf(top) > ch) ++top;
    SetTopIndex(top);
}

void TCustomListBox::UpdateScrollBar() {
    // Without a handle there is no scroll bar; CreateWnd and Loaded call this again once one
    // exists.
    if (!HandleAllocated() || IsDestroying()) return;
    TScrollInfo si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // The vertical bar counts items with a page of fully visible rows, while the horizontal bar
    // counts pixels up to FScrollWidth.
    si.nMax = std::max(0, GetCount() - 1);
    si.nPage = UINT(VisibleItems());
    si.nPos = FTopIndex;
    // The position SetScrollInfo hands back is stored into FTopIndex, and into FLeftPos below, so
    // the scroll state follows the bar's own limits.
    FTopIndex = SetScrollInfo(this, SB_VERT, si, true);
    TScrollInfo hi;
    hi.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    hi.nMax = FScrollWidth > 0 ? FScrollWidth - 1 : 0;
    hi.nPage = UINT(GetClientWidth());
    hi.nPos = FLeftPos;
    FLeftPos = SetScrollInfo(this, SB_HORZ, hi, true);
}

void TCustomListBox::Loaded() {
    TCustomControl::Loaded();
    UpdateScrollBar();
}

void TCustomListBox::WMSize(TMessage& Message) {
    TCustomControl::WMSize(Message);
    UpdateScrollBar();
    Invalidate();
}

void TCustomListBox::WMVScroll(TMessage& Message) {
    Integer top = FTopIndex;
    switch (ScrollCode(Message)) {
    case SB_LINEUP: --top; break;
    case SB_LINEDOWN: ++top; break;
    // Paging moves by one row less than a page, so one row stays in view across the jump.
    case SB_PAGEUP: top -= std::max(1, VisibleItems() - 1); break;
    case SB_PAGEDOWN: top += std::max(1, VisibleItems() - 1); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: top = ScrollPos(Message); break;
    case SB_TOP: top = 0; break;
    case SB_BOTTOM: top = GetCount(); break;
    default: return;
    }
    // Caps the top so the last page is full. For example, 20 items with 7 visible allow a top of
    // 13 at most; SB_BOTTOM's GetCount is reduced to that.
    SetTopIndex(std::min(top, std::max(0, GetCount() - VisibleItems())));
}

void TCustomListBox::WMHScroll(TMessage& Message) {
    Integer pos = FLeftPos;
    switch (ScrollCode(Message)) {
    // Line scrolling steps 8 pixels; all results are clamped so the right edge never passes
    // FScrollWidth.
    case SB_LINELEFT: pos -= 8; break;
    case SB_LINERIGHT: pos += 8; break;
    case SB_PAGELEFT: pos -= GetClientWidth(); break;
    case SB_PAGERIGHT: pos += GetClientWidth(); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = ScrollPos(Message); break;
    default: return;
    }
    pos = std::clamp(pos, 0, std::max(0, FScrollWidth - GetClientWidth()));
    if (pos == FLeftPos) return;
    FLeftPos = pos;
    UpdateScrollBar();
    Invalidate();
}

// Reports the background as erased because Paint fills the whole client area itself.
void TCustomListBox::WMEraseBkgnd(TMessage& Message) { Message.Result = 1; }

void TCustomListBox::DefaultDrawItem(Integer Index, TRect Rect) {
    TCanvas* c = GetCanvas();
    // Fills with whatever brush Paint set (highlight or control color) before the range check, so
    // a stray index still clears its rectangle.
    c->FillRect(Rect);
    if (Index < 0 || Index >= GetCount()) return;
    // Text starts 2 pixels in and shifts left by the horizontal scroll offset; the clear brush
    // keeps DrawText from painting over the fill.
    Rect.Left += 2 - FLeftPos;
    c->GetBrush()->SetStyle(bsClear);
    DrawText(c->GetHandle(), FItems->Get(Index), &Rect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void TCustomListBox::DrawItem(Integer Index, TRect Rect, TOwnerDrawState State) {
    // The owner-draw event is ignored in lbStandard style.
    if (OnDrawItem && FStyle != lbStandard)
        OnDrawItem(this, Index, Rect, State);
    else
        DefaultDrawItem(Index, Rect);
}

void TCustomListBox::MeasureItem(Integer Index, Integer& Height) {
    if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

void TCustomListBox::Paint() {
    TCanvas* c = GetCanvas();
    TRect cr = GetClientRect();
    c->GetBrush()->SetColor(GetColor());
    c->GetBrush()->SetStyle(bsSolid);
    c->FillRect(cr);
    bool focused = DrawsFocused();
    for (Integer i = FTopIndex; i < GetCount(); ++i) {
        TRect r = ItemRect(i);
        if (r.Top >= cr.Bottom) break;
        TOwnerDrawState state;
        bool selected = FItems->Item(i).Selected;
        if (selected) state.Include(odSelected);
        if (focused && i == FCaret) state.Include(odFocused);
        if (!GetEnabled()) state.Include(odDisabled);
        // Font and brush are reset for every row because an owner-draw handler may leave the
        // canvas changed.
        c->SetFont(GetFont());
        c->GetBrush()->SetStyle(bsSolid);
        c->GetBrush()->SetColor(GetColor());
        if (selected) {
            c->GetBrush()->SetColor(clHighlight);
            c->GetFont()->SetColor(clHighlightText);
        } else if (!GetEnabled()) {
            c->GetFont()->SetColor(clGrayText);
        }
        {
            // The clip scope confines DrawItem to its row and ends before the focus rectangle is
            // drawn.
            lumora_paint::TClipScope clip(c, r);
            DrawItem(i, r, state);
        }
        if (state.Contains(odFocused)) {
            c->GetBrush()->SetStyle(bsSolid);
            c->GetBrush()->SetColor(selected ? TColor(clHighlight) : GetColor());
            c->GetFont()->SetColor(selected ? TColor(clHighlightText) : GetFont()->GetColor());
            c->DrawFocusRect(r);
        }
    }
    // A focused empty box still shows a focus rectangle one row high at the top.
    if (focused && GetCount() == 0) {
        c->GetFont()->SetColor(GetFont()->GetColor());
        c->GetBrush()->SetColor(GetColor());
        c->DrawFocusRect({0, 0, cr.Right, GetItemHeight()});
    }
}

void TCustomListBox::SelectionChanged() { Click(); }

bool TCustomListBox::MoveTo(Integer Index, TShiftState Shift, bool ByMouse) {
    if (GetCount() == 0) return false;
    // Out-of-range targets are clamped, so callers may pass caret+page or -1 freely.
    Index = std::clamp(Index, 0, GetCount() - 1);
    // Snapshot of the selection flags so the change test after the update covers every item.
    std::vector<char> was(static_cast<size_t>(GetCount()));
    for (Integer i = 0; i < GetCount(); ++i) was[size_t(i)] = FItems->Item(i).Selected;
    Integer oldCaret = FCaret;
    if (!FMultiSelect) {
        for (Integer i = 0; i < GetCount(); ++i) FItems->Item(i).Selected = i == Index;
        FAnchor = Index;
    } else if (!FExtendedSelect) {
        if (ByMouse) FItems->Item(Index).Selected = !FItems->Item(Index).Selected;
        FAnchor = Index;
    } else if (Shift.Contains(ssShift) && FAnchor >= 0) {
        Integer a = std::min(FAnchor, Index), b = std::max(FAnchor, Index);
        for (Integer i = 0; i < GetCount(); ++i) {
            bool in = i >= a && i <= b;
            if (Shift.Contains(ssCtrl))
                FItems->Item(i).Selected = FItems->Item(i).Selected || in;
            else
                FItems->Item(i).Selected = in;
        }
    } else if (Shift.Contains(ssCtrl)) {
        if (ByMouse) FItems->Item(Index).Selected = !FItems->Item(Index).Selected;
        FAnchor = Index;
    } else {
        for (Integer i = 0; i < GetCount(); ++i) FItems->Item(i).Selected = i == Index;
        FAnchor = Index;
    }
    FCaret = Index;
    MakeVisible(Index);
    // True when the caret or any selection flag changed, and only then does it repaint.
    bool changed = oldCaret != FCaret;
    for (Integer i = 0; i < GetCount(); ++i)
        if (bool(was[size_t(i)]) != FItems->Item(i).Selected) changed = true;
    if (changed) Invalidate();
    return changed;
}

void TCustomListBox::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    if (Button == mbLeft) {
        // Taking focus can run handlers that destroy this control, so the liveness check must come
        // before touching items.
        if (CanFocus() && !Focused()) SetFocus();
        if (!IsLiveControl(this)) return;
        Integer i = ItemAtPos({X, Y}, true);
        // ItemClicked returning true means a subclass consumed the click and the selection stays
        // as is.
        if (i >= 0 && !ItemClicked(i, {X, Y})) {
            MoveTo(i, Shift, true);
            // A double click does not start drag tracking, so no drag selection follows it.
            FTracking = !Shift.Contains(ssDouble);
        }
        if (i >= 0 && Shift.Contains(ssDouble)) {
            // The double-click path calls the inherited handler itself and returns, so it is not
            // run twice.
            TCustomControl::MouseDown(Button, Shift, X, Y);
            DblClick();
            return;
        }
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomListBox::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    // Drag selection applies only to single-select and extended multi-select boxes.
    if (FTracking && (!FMultiSelect || FExtendedSelect) && GetCount() > 0) {
        Integer ch = GetClientHeight();
        Integer i;
        // Above the client area the target is the row before the top, below it the row after the
        // last visible one; MoveTo's MakeVisible then scrolls, giving auto-scroll while dragging.
        if (Y < 0) {
            i = std::max(0, FTopIndex - 1);
        } else if (Y >= ch) {
            i = std::min(GetCount() - 1, FTopIndex + VisibleItems());
        } else {
            i = ItemAtPos({std::clamp(X, 0, std::max(0, GetClientWidth() - 1)), Y}, true);
            // Empty space below the last row picks the last item.
            if (i < 0) i = GetCount() - 1;
        }
        // Multi-select drags pass Shift so MoveTo selects the span from the anchor.
        if (i != FCaret) MoveTo(i, FMultiSelect ? TShiftState{ssShift} : TShiftState{}, false);
    }
    TCustomControl::MouseMove(Shift, X, Y);
}

void TCustomListBox::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    bool wasTracking = FTracking;
    FTracking = false;
    TCustomControl::MouseUp(Button, Shift, X, Y);
    // Click fires only when a left press on an item started tracking, after tracking is cleared.
    if (Button == mbLeft && wasTracking && GetCount() > 0 && IsLiveControl(this)) SelectionChanged();
}

void TCustomListBox::WMTimer(TMessage& Message) { TCustomControl::WMTimer(Message); }

void TCustomListBox::KeyDown(Word& Key, TShiftState Shift) {
    // The inherited handler runs first and may zero Key to consume it.
    TCustomControl::KeyDown(Key, Shift);
    if (Key == 0 || GetCount() == 0) return;
    Integer caret = FCaret < 0 ? 0 : FCaret;
    Integer target;
    Integer page = std::max(1, VisibleItems() - 1);
    switch (Key) {
    case VK_UP:
    // With no caret the first arrow press lands on item 0 instead of moving from -1.
    case VK_LEFT: target = FCaret < 0 ? 0 : caret - 1; break;
    case VK_DOWN:
    case VK_RIGHT: target = FCaret < 0 ? 0 : caret + 1; break;
    case VK_PRIOR: target = caret - page; break;
    case VK_NEXT: target = caret + page; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = GetCount() - 1; break;
    case VK_SPACE:
        // SpacePressed returning true means a subclass handled Space and the default toggle is
        // skipped.
        if (SpacePressed()) return;
        if (FMultiSelect && FCaret >= 0) {
            FItems->Item(FCaret).Selected = !FItems->Item(FCaret).Selected;
            FAnchor = FCaret;
            InvalidateItem(FCaret);
            SelectionChanged();
        }
        return;
    default: return;
    }
    TShiftState s = Shift;
    if (FMultiSelect && !FExtendedSelect) s = TShiftState{ssCtrl};
    MoveTo(target, s, false);
    // SelectionChanged (Click) fires after every navigation key, even when MoveTo reports no
    // change.
    SelectionChanged();
}

void TCustomListBox::KeyPress(Char& Key) {
    TCustomControl::KeyPress(Key);
    // Control characters below 32 are left to other handlers.
    if (Key < 32 || GetCount() == 0) return;
    Integer i = FTypeAhead.Find(Key, 500, FAutoComplete, GetCount(), FCaret, [&](Integer n) { return FItems->Get(n); });
    // A negative result means no item matched and the selection stays.
    if (i < 0) return;
    MoveTo(i, {}, false);
    SelectionChanged();
}

bool TCustomListBox::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
    if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
    // Positive deltas scroll up. For example, 3 wheel lines and a delta of one WHEEL_DELTA lower
    // the top by 3; the upper clamp keeps the last page full and SetTopIndex clamps at 0.
    Integer lines = Mouse->GetWheelScrollLines() * WheelDelta / WHEEL_DELTA;
    SetTopIndex(std::min(FTopIndex - lines, std::max(0, GetCount() - VisibleItems())));
    // The wheel is always reported as handled, even when the top did not move.
    return true;
}

void TCustomListBox::DefaultHandler(TMessage& Message) {
    if (Message.Msg != LB_SELECTSTRING) {
        TCustomControl::DefaultHandler(Message);
        return;
    }
    Message.Result = LB_ERR;
    // LParam is read as a pointer to a std::string prefix, not a character buffer.
    const auto* prefix = reinterpret_cast<const std::string*>(Message.LParam);
    const Integer count = GetCount();
    if (!prefix || count == 0) return;
    const Integer after = Integer(Message.WParam);
    // WParam names the item after which to search; an out-of-range value starts at item 0. The
    // scan wraps around, so with 5 items and WParam 3 it tries 4, 0, 1, 2, 3.
    const Integer start = after < 0 || after >= count ? 0 : after + 1;
    for (Integer n = 0; n < count; ++n) {
        const Integer i = (start + n) % count;
        if (!AnsiStartsText(*prefix, FItems->Get(i))) continue;
        // The first item starting with the prefix is selected and its index returned; with no
        // match the result stays LB_ERR.
        SetItemIndex(i);
        Message.Result = i;
        return;
    }
}

// Asks the dialog manager to pass arrow and character keys on, so KeyDown and KeyPress receive
// them.
void TCustomListBox::WMGetDlgCode(TMessage& Message) { Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; }

void TCustomListBox::WMSetFocus(TMessage& Message) {
    TCustomControl::WMSetFocus(Message);
    Invalidate();
}

void TCustomListBox::WMKillFocus(TMessage& Message) {
    // Tracking is dropped so a mouse-up lost to another window does not leave drag selection
    // active.
    FTracking = false;
    TCustomControl::WMKillFocus(Message);
    Invalidate();
}

void TCustomListBox::CMFontChanged(TMessage& Message) {
    TCustomControl::CMFontChanged(Message);
    // Standard-style row height depends on the font, so visible rows and scroll page change with
    // it.
    UpdateScrollBar();
}

// ---- TCheckListBox ---------------------------------------------------------------------------

namespace {
// The check box is 13 pixels square, and each row reserves a 17-pixel column for it.
constexpr Integer kCheckWidth = 13;
constexpr Integer kCheckSpace = kCheckWidth + 4;
}  // namespace

TCheckListBox::TCheckListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}

// Out-of-range indices raise the list index error through Item.
bool TCheckListBox::GetChecked(Integer Index) const { return FItems->Item(Index).State == cbChecked; }

void TCheckListBox::SetChecked(Integer Index, bool Value) { SetState(Index, Value ? cbChecked : cbUnchecked); }

TCheckBoxState TCheckListBox::GetState(Integer Index) const { return FItems->Item(Index).State; }

void TCheckListBox::SetState(Integer Index, TCheckBoxState Value) {
    if (FItems->Item(Index).State == Value) return;
    FItems->Item(Index).State = Value;
    InvalidateItem(Index);
}

bool TCheckListBox::GetItemEnabled(Integer Index) const { return FItems->Item(Index).Enabled; }

void TCheckListBox::SetItemEnabled(Integer Index, bool Value) {
    if (FItems->Item(Index).Enabled == Value) return;
    FItems->Item(Index).Enabled = Value;
    InvalidateItem(Index);
}

void TCheckListBox::SetFlat(bool Value) {
    if (FFlat == Value) return;
    FFlat = Value;
    Invalidate();
}

TRect TCheckListBox::ItemContentRect(Integer Index, TRect Rect) {
    Rect.Left += kCheckSpace;
    return Rect;
}

void TCheckListBox::DrawItem(Integer Index, TRect Rect, TOwnerDrawState State) {
    TCanvas* c = GetCanvas();
    // Brush and font colors set by Paint are saved; the check column is filled with the control
    // color so selection highlight covers only the text part.
    TRect box{Rect.Left, Rect.Top, Rect.Left + kCheckSpace, Rect.Bottom};
    TColor brush = c->GetBrush()->GetColor(), font = c->GetFont()->GetColor();
    c->GetBrush()->SetColor(GetColor());
    c->FillRect(box);
    // Centers the box vertically. For example, a 17-pixel row puts it 2 pixels below the row top.
    Integer top = Rect.Top + (Rect.Height() - kCheckWidth) / 2;
    TRect check{Rect.Left + 2, top, Rect.Left + 2 + kCheckWidth, top + kCheckWidth};
    UINT flags = DFCS_BUTTONCHECK | (FFlat ? DFCS_FLAT : 0);
    const TListControlItems::TItem& item = FItems->Item(Index);
    if (item.State == cbChecked) flags |= DFCS_CHECKED;
    // Grayed is drawn as a checked three-state box.
    if (item.State == cbGrayed) flags |= DFCS_BUTTON3STATE | DFCS_CHECKED;
    if (!item.Enabled || !GetEnabled()) flags |= DFCS_INACTIVE;
    DrawFrameControl(c->GetHandle(), &check, DFC_BUTTON, flags);
    c->GetBrush()->SetColor(brush);
    // The saved colors are restored for the text, and a disabled item is grayed even when the
    // whole control is enabled.
    c->GetFont()->SetColor(item.Enabled ? font : TColor(clGrayText));
    TRect content = ItemContentRect(Index, Rect);
    // Unlike the base class, the owner-draw event is used in every style, and it receives only the
    // area right of the check column.
    if (OnDrawItem)
        OnDrawItem(this, Index, content, State);
    else
        DefaultDrawItem(Index, content);
}

void TCheckListBox::Toggle(Integer Index) {
    // Out-of-range and disabled items ignore toggles, so neither clicks nor Space change them.
    if (Index < 0 || Index >= GetCount() || !FItems->Item(Index).Enabled) return;
    TCheckBoxState s = FItems->Item(Index).State;
    switch (s) {
    // The cycle is unchecked, grayed (only when allowed), checked, then unchecked. OnClickCheck
    // fires after every toggle, even when SetState left the state unchanged.
    case cbUnchecked: s = FAllowGrayed ? cbGrayed : cbChecked; break;
    case cbChecked: s = cbUnchecked; break;
    case cbGrayed: s = cbChecked; break;
    }
    SetState(Index, s);
    ClickCheck();
}

void TCheckListBox::ClickCheck() {
    if (OnClickCheck) OnClickCheck(this);
}

bool TCheckListBox::ItemClicked(Integer Index, TPoint Pos) {
    // A click inside the check column toggles the item. Returning false still lets MouseDown move
    // the selection to it.
    if (Pos.X - ItemRect(Index).Left < kCheckSpace) Toggle(Index);
    return false;
}

bool TCheckListBox::SpacePressed() {
    // Toggles the selected item, or the caret when nothing is selected; returning true keeps the
    // base class from also flipping the multi-select flag.
    Toggle(GetItemIndex() >= 0 ? GetItemIndex() : FCaret);
    return true;
}
