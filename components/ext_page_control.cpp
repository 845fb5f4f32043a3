/*
 * Draws a page control's tabs itself and adds per-tab colours, fonts, glyphs, hot tracking,
 * per-page hints and pages that can be disabled. TExtGlyphs cuts one bitmap into an image list and
 * reports back through GlyphsChanged, and TExtHottrack keeps the hot tab and its colours; both
 * repaint the owning control when changed. Paint fills the background, draws the inactive tabs,
 * then the chosen one, then the scroll arrows; DrawItem sets the brush and font and hands each tab
 * to OnDrawTab or the default DrawTab. BeginUpdate and EndUpdate nest: while updates are open,
 * Paint draws nothing and Change events are held back. Mouse, arrow keys and accelerators skip the
 * tabs of disabled pages.
 */
#include "components/ext_page_control.h"

#include <algorithm>

#include "framework/control_paint.h"
#include "framework/forms.h"
#include "framework/menus.h"
#include "framework/sysutils.h"

using lumora_paint::FillSolid;

// ---- TExtGlyphs ------------------------------------------------------------------------------

TExtGlyphs::TExtGlyphs(TExtPageControl* Control)
    : FControl(Control), FGlyph(new TBitmap), FImages(new TImageList(nullptr)) {}

TExtGlyphs::~TExtGlyphs() {
    // The image list and the bitmap are owned by the glyph settings and freed with them.
    FImages->Free();
    FGlyph->Free();
}

void TExtGlyphs::SetGlyph(TBitmap* Value) {
    // A null bitmap empties the glyph rather than keeping the old one.
    if (Value)
        FGlyph->Assign(Value);
    else
        FGlyph->SetSize(0, 0);
    Rebuild();
}

void TExtGlyphs::SetNumGlyphs(Word Value) {
    FNumGlyphs = Value;
    Rebuild();
}

void TExtGlyphs::SetTransparentColor(TColor Value) {
    FTransparentColor = Value;
    Rebuild();
}

void TExtGlyphs::SetPosition(TExtGlyphPosition Value) {
    FPosition = Value;
    FControl->Invalidate();
}

void TExtGlyphs::SetSpacing(Integer Value) {
    FSpacing = Value;
    FControl->Invalidate();
}

void TExtGlyphs::Rebuild() {
    FImages->Clear();
    // The bitmap is a strip of NumGlyphs equal images. Example: a 64 by 16 strip with NumGlyphs 4
    // gives 16 by 16 images; a strip narrower than the count still gets width 1. With no glyphs or
    // an empty bitmap the list stays empty.
    if (FNumGlyphs > 0 && FGlyph->GetWidth() > 0 && FGlyph->GetHeight() > 0) {
        FImages->SetWidth(std::max(1, FGlyph->GetWidth() / FNumGlyphs));
        FImages->SetHeight(FGlyph->GetHeight());
        FImages->AddMasked(FGlyph, FTransparentColor);
    }
    // Always reported, even when the list was just emptied, so the control can drop its images.
    FControl->GlyphsChanged();
}

// ---- TExtHottrack ----------------------------------------------------------------------------

void TExtHottrack::SetEnabled(bool Value) {
    FEnabled = Value;
    FControl->Invalidate();
}

void TExtHottrack::SetTabActiveColor(TColor Value) {
    FTabActiveColor = Value;
    FControl->Invalidate();
}

void TExtHottrack::SetTabInactiveColor(TColor Value) {
    FTabInactiveColor = Value;
    FControl->Invalidate();
}

// ---- TExtPageControl -------------------------------------------------------------------------

TExtPageControl::TExtPageControl(TComponent* AOwner)
    : TPageControl(AOwner),
      FHottrack(new TExtHottrack(this)),
      FTabGlyphs(new TExtGlyphs(this)),
      FTabActiveFont(new TFont),
      FTabInactiveFont(new TFont),
      FTabHints(new TStringList) {
    // Both tab fonts start as copies of the control's font; any later change to either one
    // re-measures the tabs.
    FTabActiveFont->Assign(GetFont());
    FTabInactiveFont->Assign(GetFont());
    FTabActiveFont->OnChange = [this](TObject*) { UpdateTabs(); };
    FTabInactiveFont->OnChange = [this](TObject*) { UpdateTabs(); };
    // Owner drawing is what routes tab painting through the drawing methods below.
    SetOwnerDraw(true);
}

TExtPageControl::~TExtPageControl() {
    FTabHints->Free();
    FTabInactiveFont->Free();
    FTabActiveFont->Free();
    FTabGlyphs->Free();
    FHottrack->Free();
}

void TExtPageControl::Loaded() {
    TPageControl::Loaded();
    // Kept as the hint shown when the mouse is not over a tab.
    FDesignHint = GetHint();
    // The form is still being made: the page changes without events (a disabled one does not).
    if (FInitialPage >= 0 && FInitialPage < GetPageCount() && GetPage(FInitialPage)->GetEnabled())
        TPageControl::SetActivePage(GetPage(FInitialPage));
}

// A disabled page cannot be chosen, and choosing the current page does nothing.
void TExtPageControl::SetActivePage(TTabSheet* Value) {
    if (Value && !Value->GetEnabled()) return;
    if (Value == GetActivePage()) return;
    // While the form loads, the page is set with no CanChange check and no Change event.
    if (GetComponentState().Contains(csLoading)) {
        TPageControl::SetActivePage(Value);
        return;
    }
    // CanChange lets the handler refuse the switch before anything moves.
    if (!CanChange()) return;
    TPageControl::SetActivePage(Value);
    AlignPages(false);
    // The Change event is held back while an update is open.
    if (FUpdateCount == 0) TCustomTabControl::Change();
}

void TExtPageControl::Change() {
    // The page follows the tab the user chose; the event waits for the updates to end.
    if (FTabIndex >= 0) TPageControl::SetActivePage(PageForTab(FTabIndex));
    if (FUpdateCount == 0) TCustomTabControl::Change();
}

void TExtPageControl::SetTabActiveColor(TColor Value) {
    FTabActiveColor = Value;
    InvalidateTabs();
}

void TExtPageControl::SetTabInactiveColor(TColor Value) {
    FTabInactiveColor = Value;
    InvalidateTabs();
}

void TExtPageControl::ApplyTabSize() {
    // Example: tabs on the left with width 70 and height 35 set the framework's height to 70 and
    // its width to 35, so the sizes keep their on-screen meaning whatever the side.
    const bool vertical = FExtTabPosition == tabPosLeft || FExtTabPosition == tabPosRight;
    // The framework's tab height is the strip's thickness and its width a tab's length along it.
    TPageControl::SetTabHeight(vertical ? FExtTabWidth : FExtTabHeight);
    TPageControl::SetTabWidth(vertical ? FExtTabHeight : FExtTabWidth);
    AlignPages(false);
}

void TExtPageControl::SetTabHeight(Word Value) {
    FExtTabHeight = Value;
    ApplyTabSize();
}

void TExtPageControl::SetTabWidth(Word Value) {
    FExtTabWidth = Value;
    ApplyTabSize();
}

void TExtPageControl::SetTabPosition(TExtTabPosition Value) {
    // The update bracket stops painting and Change events part-way through; the catch closes it
    // before rethrowing.
    BeginUpdate();
    try {
        const bool wasVertical = FExtTabPosition == tabPosLeft || FExtTabPosition == tabPosRight;
        const bool vertical = Value == tabPosLeft || Value == tabPosRight;
        // Sizes are filled in only when moving from top or bottom to a side and only where they
        // are still zero.
        if (vertical && !wasVertical) {
            if (FExtTabHeight == 0) FExtTabHeight = 35;
            if (FExtTabWidth == 0) FExtTabWidth = 70;
        }
        FExtTabPosition = Value;
        // Button style is kept only for tabs on top; any other side falls back to default tabs.
        if (Value != tabPosTop && FExtTabStyle == tabStButton) {
            FExtTabStyle = tabStDefault;
            SetStyle(tsTabs);
        }
        // Indexed by Value, so the enum's order must match left, right, top, bottom.
        static constexpr TTabPosition kPositions[] = {tpLeft, TTabPosition::tpRight, tpTop, tpBottom};
        TCustomTabControl::SetTabPosition(kPositions[Value]);
        ApplyTabSize();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TExtPageControl::SetTabStyle(TExtTabStyle Value) {
    // Buttons need the tabs on top, so they move there first; that call leaves the style alone
    // because its target is the top.
    if (Value == tabStButton && FExtTabPosition != tabPosTop) SetTabPosition(tabPosTop);
    FExtTabStyle = Value;
    SetStyle(Value == tabStButton ? tsButtons : tsTabs);
}

void TExtPageControl::SetTabWordWrap(bool Value) {
    FTabWordWrap = Value;
    InvalidateTabs();
}

Integer TExtPageControl::GetPageIndexByTabIndex(Integer TabIndex) {
    // The search starts at TabIndex, or at 0 for a negative one, so a page before that position is
    // never found; finding no page raises EExtPageInvalidCall with the index.
    for (Integer i = std::max(0, TabIndex); i < GetPageCount(); ++i)
        if (GetPage(i)->GetTabIndex() == TabIndex) return i;
    throw EExtPageInvalidCall(
        Format("Function GetPageIndexByTabIndex of component %s of class %s was called with an invalid parameter "
               "(CurrentTabIndex = %d).",
               {GetName(), std::string(ClassName()), TabIndex}));
}

void TExtPageControl::BeginUpdate() {
    // The erase count rises with the update count, so the background is not painted until both
    // have dropped.
    ++FEraseCount;
    ++FUpdateCount;
}

void TExtPageControl::EndUpdate() {
    // Both counts are clamped at zero, so an unmatched EndUpdate cannot go negative; the control
    // repaints once both reach zero.
    FEraseCount = std::max(0, FEraseCount - 1);
    FUpdateCount = std::max(0, FUpdateCount - 1);
    if (FEraseCount == 0 && FUpdateCount == 0) Invalidate();
}

void TExtPageControl::DestroyInactivePageHandles() {
    for (Integer i = 0; i < GetPageCount(); ++i) {
        TTabSheet* page = GetPage(i);
        // Frees the window handles of every page but the shown one.
        if (page != GetActivePage() && page->HandleAllocated()) page->DestroyHandle();
    }
}

void TExtPageControl::UpdateTabs() {
    // The tabs are measured in the wider of the two fonts.
    TFont* wider = FTabActiveFont;
    // The width of "W" decides which font is wider; the control's own font takes it so tabs are
    // sized for either state.
    if (lumora_paint::MeasureCanvas(FTabInactiveFont)->TextWidth("W") >
        lumora_paint::MeasureCanvas(FTabActiveFont)->TextWidth("W"))
        wider = FTabInactiveFont;
    GetFont()->Assign(wider);
    Invalidate();
}

void TExtPageControl::GlyphsChanged() {
    TImageList* images = FTabGlyphs->GetImages();
    // An empty image list is passed as null, so tabs get no room for glyphs.
    SetImages(images->GetCount() > 0 ? images : nullptr);
    Invalidate();
}

void TExtPageControl::GetPageAreaRect(TRect& Rect) {
    // The display rect grows 2 pixels toward the tabs, then 4 on every side. Example: with tabs on
    // top, (10,30,200,150) becomes (6,24,204,154).
    Rect = DisplayRect();
    switch (FExtTabPosition) {
        case tabPosLeft: Rect.Left -= 2; break;
        case tabPosRight: Rect.Right += 2; break;
        case tabPosTop: Rect.Top -= 2; break;
        case tabPosBottom: Rect.Bottom += 2; break;
    }
    InflateRect(&Rect, 4, 4);
}

Integer TExtPageControl::TabIndexAtPoint(TPoint Point) {
    // Without a window handle there are no tabs to hit, so -1 is returned.
    return HandleAllocated() ? IndexOfTabAt(Point.X, Point.Y) : -1;
}

void TExtPageControl::GetTabRect(Integer Index, TRect& Rect) {
    Rect = TabRect(Index);
}

void TExtPageControl::InvalidateTabs() {
    Invalidate();
}

void TExtPageControl::AlignPages(bool Force) {
    // Skipped while the control is hidden or has no handle, unless Force is set; every page gets
    // the same display rect.
    if (!Force && !(HandleAllocated() && GetVisible())) return;
    const TRect r = DisplayRect();
    for (Integer i = 0; i < GetPageCount(); ++i) GetPage(i)->SetBoundsRect(r);
    Invalidate();
}

bool TExtPageControl::PageEnabled(Integer TabIndex) const {
    TTabSheet* page = PageForTab(TabIndex);
    // A tab with no page counts as enabled.
    return !page || page->GetEnabled();
}

// ---- Painting --------------------------------------------------------------------------------

void TExtPageControl::DrawTabBackground(const TRect& Rect, TColor Color) {
    FillSolid(GetCanvas(), Rect, Color);
}

TRect TExtPageControl::ItemRect(Integer TabIndex, bool Active) {
    TRect r = TabRect(TabIndex);
    // An empty rect, such as for a tab that is not shown, comes back unchanged and callers skip
    // it.
    if (r.Right <= r.Left) return r;
    if (Active && FExtTabStyle == tabStDefault) {
        // The chosen tab stands out and joins the page area.
        switch (FExtTabPosition) {
            // Example: a top tab at (10,2,60,22) becomes (8,0,62,23): 2 pixels outward on three
            // sides and 1 into the page area.
            case tabPosTop: r = {r.Left - 2, r.Top - 2, r.Right + 2, r.Bottom + 1}; break;
            case tabPosBottom: r = {r.Left - 2, r.Top - 1, r.Right + 2, r.Bottom + 2}; break;
            case tabPosLeft: r = {r.Left - 2, r.Top - 2, r.Right + 1, r.Bottom + 2}; break;
            case tabPosRight: r = {r.Left - 1, r.Top - 2, r.Right + 2, r.Bottom + 2}; break;
        }
    }
    return r;
}

void TExtPageControl::PaintBackground(TCanvas* C) {
    HDC dc = C->GetHandle();
    const TRect client = GetClientRect();
    TRect page;
    GetPageAreaRect(page);
    IntersectRect(&page, &page, &client);
    // Aligns pattern brushes with the control's position; 8 is the size of a pattern brush.
    SetBrushOrgEx(dc, GetLeft() % 8, GetTop() % 8, nullptr);
    // Outside the page area and the tabs: the parent's colour.
    TColor outside = GetParent() ? GetParent()->GetColor() : GetColor();
    // The region is the client area less the page area and less each visible tab, so only what
    // lies around them gets the parent's colour.
    HRGN rest = CreateRectRgnIndirect(&client);
    HRGN cut = CreateRectRgnIndirect(&page);
    CombineRgn(rest, rest, cut, RGN_DIFF);
    DeleteObject(cut);
    for (Integer i = GetFirstVisibleTab(); i < GetTabs()->GetCount(); ++i) {
        TRect r = ItemRect(i, i == GetTabIndex());
        if (r.Right <= r.Left) continue;
        HRGN tab = CreateRectRgnIndirect(&r);
        CombineRgn(rest, rest, tab, RGN_DIFF);
        DeleteObject(tab);
    }
    C->GetBrush()->SetStyle(bsSolid);
    C->GetBrush()->SetColor(outside);
    FillRgn(dc, rest, C->GetBrush()->GetHandle());
    // The region is deleted right after the event, so a handler may use it only during the call.
    if (OnDrawBkgndOutside) OnDrawBkgndOutside(this, dc, rest);
    DeleteObject(rest);
    // The page area in the control's colour, framed in tab style.
    FillSolid(C, page, GetColor());
    if (OnDrawBkgndInside) OnDrawBkgndInside(this, dc, GetActivePageIndex(), page);
    // Button style draws no frame around the page area.
    if (FExtTabStyle == tabStDefault) DrawEdge(dc, &page, EDGE_RAISED, BF_RECT | BF_SOFT);
}

void TExtPageControl::Paint() {
    // Nothing is drawn while an update is open; with only the erase count raised, the tabs are
    // drawn without the background.
    if (FUpdateCount > 0) return;
    TCanvas* c = GetCanvas();
    if (FEraseCount == 0) PaintBackground(c);
    auto drawOne = [&](Integer i, bool active) {
        TRect bg = ItemRect(i, active);
        if (bg.Right <= bg.Left) return;
        // Each tab gets its colour first and an edge after, then its contents inset by 2 pixels.
        DrawTabBackground(bg, active ? FTabActiveColor : FTabInactiveColor);
        UINT sides = BF_RECT;
        // The chosen tab in default style leaves out the edge facing the page, so the two look
        // joined.
        if (FExtTabStyle == tabStDefault && active) {
            switch (FExtTabPosition) {
                case tabPosTop: sides = BF_LEFT | BF_TOP | BF_RIGHT; break;
                case tabPosBottom: sides = BF_LEFT | BF_BOTTOM | BF_RIGHT; break;
                case tabPosLeft: sides = BF_LEFT | BF_TOP | BF_BOTTOM; break;
                case tabPosRight: sides = BF_RIGHT | BF_TOP | BF_BOTTOM; break;
            }
        }
        TRect edge = bg;
        // A chosen button is drawn pressed.
        DrawEdge(c->GetHandle(), &edge, FExtTabStyle == tabStButton && active ? EDGE_SUNKEN : EDGE_RAISED,
                 sides | BF_SOFT);
        TRect fg = bg;
        InflateRect(&fg, -2, -2);
        TOwnerDrawState state;
        if (active) state.Include(odSelected);
        if (!PageEnabled(i)) state.Include(odDisabled);
        DrawItem(i, active, fg, bg, state);
    };
    // Inactive tabs come first so the chosen tab, drawn last, overlaps its neighbours with its
    // enlarged rect.
    for (Integer i = GetFirstVisibleTab(); i < GetTabs()->GetCount(); ++i)
        if (i != GetTabIndex()) drawOne(i, false);
    // A chosen tab scrolled out before the first visible one, or no chosen tab, is not drawn.
    if (GetTabIndex() >= GetFirstVisibleTab()) drawOne(GetTabIndex(), true);
    TRect scroller = ScrollerRect();
    if (scroller.Right > scroller.Left) {
        const bool vertical = FExtTabPosition == tabPosLeft || FExtTabPosition == tabPosRight;
        TRect a = scroller, b = scroller;
        if (vertical) {
            // The scroller is split into two halves, the second taking the odd pixel: a width of
            // 33 gives 16 and 17.
            a.Bottom = b.Top = a.Top + scroller.Height() / 2;
        } else {
            a.Right = b.Left = a.Left + scroller.Width() / 2;
        }
        DrawFrameControl(
            c->GetHandle(), &a, DFC_SCROLL,
            (vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | (GetFirstVisibleTab() == 0 ? DFCS_INACTIVE : 0));
        DrawFrameControl(c->GetHandle(), &b, DFC_SCROLL, vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT);
    }
}

void TExtPageControl::DrawTab(Integer TabIndex, const TRect& Rect, bool Active) {
    TOwnerDrawState state;
    if (Active) state.Include(odSelected);
    if (!PageEnabled(TabIndex)) state.Include(odDisabled);
    // Foreground and background are both the given rect here, with no inset.
    DrawItem(TabIndex, Active, Rect, Rect, state);
}

void TExtPageControl::DrawItem(Integer Index, bool ActiveTab, const TRect& RectFg, const TRect& RectBg,
                               TOwnerDrawState State) {
    TCanvas* c = GetCanvas();
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(ActiveTab ? FTabActiveColor : FTabInactiveColor);
    c->SetFont(ActiveTab ? FTabActiveFont : FTabInactiveFont);
    // A hot tab's font colour changes only when the hot-track colour for its state is not clNone.
    if (FHottrack->FEnabled && Index == FHottrack->FHotTab) {
        TColor hot = ActiveTab ? FHottrack->FTabActiveColor : FHottrack->FTabInactiveColor;
        if (hot != clNone) c->GetFont()->SetColor(hot);
    }
    c->FillRect(RectFg);
    // A handler replaces the default drawing entirely; the brush, font and fill set above apply to
    // both.
    if (OnDrawTab)
        OnDrawTab(this, Index, ActiveTab, RectFg, RectBg, State);
    else
        DrawTab(Index, ActiveTab, RectFg, RectBg, State);
}

TPoint TExtPageControl::DrawTabText(const std::string& Text, TRect Rect, UINT Alignment, bool Disabled) {
    TCanvas* c = GetCanvas();
    HDC dc = c->GetHandle();
    InflateRect(&Rect, -2, -2);
    const UINT lines = FTabWordWrap ? DT_WORDBREAK : DT_SINGLELINE;
    TRect measure = Rect;
    // DT_CALCRECT only measures the text, so its size can be used to centre it before the real
    // draw.
    DrawText(dc, Text.c_str(), -1, &measure, lines | Alignment | DT_CALCRECT);
    TRect r = Rect;
    // Example: a 20-pixel-high rect with 14-pixel text moves the text down 3 pixels.
    r.Top += (Rect.Height() - measure.Height()) / 2;
    r.Bottom = r.Top + measure.Height();
    if (Alignment == DT_CENTER) {
        // A caption wider than the tab starts at its left.
        r.Left += std::max(0, (Rect.Width() - measure.Width()) / 2);
        r.Right = r.Left + measure.Width();
    }
    c->GetBrush()->SetStyle(bsClear);
    // Disabled text is drawn twice, a highlight copy shifted one pixel down and right under the
    // shadow-coloured text, and the font colour is put back afterwards.
    if (Disabled) {
        const TColor colour = c->GetFont()->GetColor();
        TRect shadow = r;
        OffsetRect(&shadow, 1, 1);
        c->GetFont()->SetColor(clBtnHighlight);
        DrawText(dc, Text.c_str(), -1, &shadow, lines | Alignment);
        c->GetFont()->SetColor(clBtnShadow);
        DrawText(dc, Text.c_str(), -1, &r, lines | Alignment);
        c->GetFont()->SetColor(colour);
    } else {
        DrawText(dc, Text.c_str(), -1, &r, lines | Alignment);
    }
    c->GetBrush()->SetStyle(bsSolid);
    // Returns the top-left corner where the text was placed.
    return {r.Left, r.Top};
}

void TExtPageControl::DrawTab(Integer Index, bool ActiveTab, const TRect& RectFg, const TRect& RectBg,
                              TOwnerDrawState State) {
    // Tabs 3 pixels or less across in either direction are left blank.
    if (RectFg.Width() <= 3 || RectFg.Height() <= 3) return;
    TTabSheet* page = PageForTab(Index);
    const std::string caption = page ? page->GetCaption() : GetTabs()->Get(Index);
    const bool disabled = State.Contains(odDisabled);
    const bool vertical = FExtTabPosition == tabPosLeft || FExtTabPosition == tabPosRight;
    TImageList* images = FTabGlyphs->GetImages();
    // The glyph is chosen by page index, so a tab with no page never has one.
    const Integer glyph = page ? GetGlyphIndex(page->GetPageIndex()) : -1;
    const bool hasGlyph = glyph >= 0 && glyph < images->GetCount();
    TCanvas* c = GetCanvas();
    // A disabled page shows its caption only, without the glyph; a side tab without a glyph is
    // left-aligned 8 pixels in.
    if (!hasGlyph || disabled) {
        if (!hasGlyph && vertical) {
            TRect r = RectFg;
            r.Left += 8;
            DrawTabText(caption, r, DT_LEFT, disabled);
        } else {
            DrawTabText(caption, RectFg, DT_CENTER, disabled);
        }
        return;
    }
    const Integer gw = images->GetWidth(), gh = images->GetHeight(), spacing = FTabGlyphs->GetSpacing();
    // The hotkey marker is stripped for measuring, since it is not drawn.
    const TSize text = caption.empty() ? TSize{0, 0} : c->TextExtent(StripHotkey(caption));
    if (FTabGlyphs->GetPosition() == glPosLeft) {
        const Integer y = RectFg.Top + (RectFg.Height() - gh) / 2;
        if (vertical) {
            images->Draw(c, RectFg.Left + 8, y, glyph);
            TRect r = RectFg;
            r.Left += 8 + gw + spacing - 2;
            DrawTabText(caption, r, DT_LEFT, false);
        } else {
            // The glyph, spacing and text are centred as one block. Example: glyph 16, spacing 4
            // and text 40 make 60; in a 100-wide rect the glyph starts 20 pixels in and the text
            // rect at 38, 2 less than 40 to offset the inset in DrawTabText.
            const Integer total = gw + (caption.empty() ? 0 : spacing + text.cx);
            const Integer x = RectFg.Left + (RectFg.Width() - total) / 2;
            images->Draw(c, x, y, glyph);
            TRect r = RectFg;
            r.Left = x + gw + spacing - 2;
            DrawTabText(caption, r, DT_LEFT, false);
        }
        return;
    }
    // Glyph above the caption, the two centred as one block.
    if (caption.empty()) {
        images->Draw(c, RectFg.Left + (RectFg.Width() - gw) / 2, RectFg.Top + (RectFg.Height() - gh) / 2, glyph);
        return;
    }
    // The text rect is widened by 2 above and below to offset the inset in DrawTabText.
    const Integer block = gh + spacing + text.cy;
    const Integer top = RectFg.Top + (RectFg.Height() - block) / 2;
    images->Draw(c, RectFg.Left + (RectFg.Width() - gw) / 2, top, glyph);
    TRect r{RectFg.Left, top + gh + spacing - 2, RectFg.Right, top + block + 2};
    DrawTabText(caption, r, DT_CENTER, false);
}

// ---- Mouse, keys and hints -------------------------------------------------------------------

void TExtPageControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    const Integer tab = IndexOfTabAt(X, Y);
    // A left click on a disabled page's tab is swallowed; other buttons pass on.
    if (Button == mbLeft && tab >= 0 && !PageEnabled(tab)) return;  // a disabled page's tab
    TPageControl::MouseDown(Button, Shift, X, Y);
}

void TExtPageControl::SetHotTab(Integer Tab) {
    // Only a change of hot tab repaints, and only when hot tracking is on.
    if (Tab == FHottrack->FHotTab) return;
    FHottrack->FHotTab = Tab;
    if (FHottrack->FEnabled) InvalidateTabs();
    if (GetShowHint()) {
        std::string hint;
        if (TTabSheet* page = Tab >= 0 ? PageForTab(Tab) : nullptr) {
            const Integer index = page->GetPageIndex();
            // Hints are looked up by page index, not tab index; a page past the end of the list
            // gets an empty hint.
            if (index < FTabHints->GetCount()) hint = FTabHints->Get(index);
        }
        SetHint(Tab >= 0 ? hint : FDesignHint);
        // Cancelling the shown hint lets the new text appear for the new tab.
        Application->CancelHint();
    }
}

void TExtPageControl::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    SetHotTab(IndexOfTabAt(X, Y));
    TPageControl::MouseMove(Shift, X, Y);
}

void TExtPageControl::CMMouseLeave(TMessage& Message) {
    TPageControl::CMMouseLeave(Message);
    // Leaving the control clears the hot tab and restores the design hint even when hints are off.
    SetHotTab(-1);
    SetHint(FDesignHint);
}

void TExtPageControl::CMHintShow(TMessage& Message) {
    TPageControl::CMHintShow(Message);
    auto* info = reinterpret_cast<THintInfo*>(Message.LParam);
    const Integer tab = IndexOfTabAt(info->CursorPos.X, info->CursorPos.Y);
    if (tab < 0) return;
    const TRect r = TabRect(tab);
    // The hint area is limited to the tab, so moving to another tab shows its hint anew; the hint
    // sits just under the tab, 3 pixels in.
    info->CursorRect = r;
    info->HintPos = ClientToScreen({r.Left + 3, r.Bottom + 1});
}

void TExtPageControl::CMDialogChar(TMessage& Message) {
    for (Integer i = 0; i < GetTabs()->GetCount(); ++i)
        if (IsAccel(Word(Message.WParam), GetTabs()->Get(i)) && !PageEnabled(i)) return;
    TPageControl::CMDialogChar(Message);
}

void TExtPageControl::KeyDown(Word& Key, TShiftState Shift) {
    // Arrow keys step over the tabs of disabled pages.
    Integer step = 0;
    if (Key == VK_LEFT || Key == VK_UP) step = -1;
    if (Key == VK_RIGHT || Key == VK_DOWN) step = 1;
    const Integer count = GetTabs()->GetCount();
    // Example: tabs 0 to 4 with 2 and 3 disabled and tab 1 chosen: Right moves to 4. When no
    // enabled tab lies that way, nothing is chosen, but the key is still eaten.
    if (step && GetTabIndex() + step >= 0 && GetTabIndex() + step < count && !PageEnabled(GetTabIndex() + step)) {
        Integer target = GetTabIndex() + step;
        while (target >= 0 && target < count && !PageEnabled(target)) target += step;
        if (target >= 0 && target < count) UserSelectTab(target);
        Key = 0;
        return;
    }
    // Home or End is swallowed when the first or last page is disabled.
    if ((Key == VK_HOME || Key == VK_END) && count > 0 && !PageEnabled(Key == VK_HOME ? 0 : count - 1)) {
        Key = 0;
        return;
    }
    TPageControl::KeyDown(Key, Shift);
}
