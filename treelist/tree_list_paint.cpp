// Painting the tree list in one pass from one draw record: the top panel, the band panel, the
// header panel, the new-item row, the indicator strip, the footer, then the rows in two passes
// (the tree area, then the cells with their preview text, row footers and focus frames) and all
// grid lines of the rows at once. Also the cell, preview and node-cell drawing the descendants
// build on.

#include <algorithm>
#include <map>

#include "framework/drag.h"
#include "framework/sysutils.h"
#include "treelist/tree_list_draw.h"

namespace {

// Converts through ColorToRGB and keeps only the low 24 bits, so any high byte is dropped. The
// brush cache keys on this value, so two TColor values that resolve to the same RGB share one
// brush.
COLORREF RGBOf(TColor Color) {
    return COLORREF(ColorToRGB(Color)) & 0xFFFFFF;
}

// Reads the brush's colour with GetObject and returns white when the query fails. DrawCellText
// uses it so that the opaque text background matches the fill of the cell.
COLORREF BrushColor(HBRUSH Brush) {
    LOGBRUSH lb;
    return GetObject(Brush, sizeof(lb), &lb) ? lb.lbColor : RGB(255, 255, 255);
}

// Keeps a device context's clip region and gives it back.
class TClipKeeper {
public:
    // GetClipRgn returns 1 and copies the region into FRegion when the DC has a clip region, and
    // returns 0 when it has none. It needs an existing region handle, which is why an empty one is
    // created first. FHad records which case applied, so the destructor either puts the copy back
    // or removes clipping with a null region.
    explicit TClipKeeper(HDC DC) : FDC(DC), FRegion(CreateRectRgn(0, 0, 0, 0)) { FHad = GetClipRgn(DC, FRegion) == 1; }
    ~TClipKeeper() {
        // SelectClipRgn selects a copy of the region, so FRegion can be deleted right after it.
        SelectClipRgn(FDC, FHad ? FRegion : nullptr);
        DeleteObject(FRegion);
    }
    // Copying is deleted because two keepers would restore the clip twice and delete the same
    // region handle twice.
    TClipKeeper(const TClipKeeper&) = delete;
    TClipKeeper& operator=(const TClipKeeper&) = delete;

private:
    HDC FDC;
    HRGN FRegion;
    bool FHad = false;
};

// Solid brushes of one paint, one per colour, released when the paint ends.
class TBrushCache {
public:
    // Every brush created during this paint is deleted here, so a brush returned by Get is valid
    // only while the cache lives, which is the painter's lifetime.
    ~TBrushCache() {
        for (auto& [color, brush] : FBrushes) DeleteObject(brush);
    }
    HBRUSH Get(TColor Color) {
        // A lookup by RGB value: the first request for a colour creates a solid brush, and later
        // requests for the same RGB return that same handle.
        const COLORREF c = RGBOf(Color);
        auto it = FBrushes.find(c);
        if (it != FBrushes.end()) return it->second;
        HBRUSH brush = CreateSolidBrush(c);
        FBrushes.emplace(c, brush);
        return brush;
    }

private:
    // Maps each RGB value to its brush; entries are only added, never removed, until the
    // destructor runs.
    std::map<COLORREF, HBRUSH> FBrushes;
};

// Calls the node's drawing bracket around a piece of drawing, also when it raises.
class TDrawNodeBracket {
public:
    TDrawNodeBracket(TCustomgxTreeList* List, TgxTreeListNode* Node) : FList(List), FNode(Node) {
        // With a null node nothing is bracketed. Because the destructor runs on any exit from the
        // scope, including an exception, each BeginDrawNode made here is matched by one
        // EndDrawNode.
        if (FNode) FList->BeginDrawNode(FNode);
    }
    ~TDrawNodeBracket() {
        if (FNode) FList->EndDrawNode(FNode);
    }
    TDrawNodeBracket(const TDrawNodeBracket&) = delete;
    TDrawNodeBracket& operator=(const TDrawNodeBracket&) = delete;

private:
    TCustomgxTreeList* FList;
    TgxTreeListNode* FNode;
};

Integer EdgeKindOf(const TgxHeaderDrawItem& H) {
    // A header that is both first and last in its row is tested first, because otherwise the
    // second test would classify it as ekFirst.
    if (H.FirstInRow && H.LastInRow) return ekOnly;
    if (H.FirstInRow) return ekFirst;
    if (H.LastInRow) return ekLast;
    return ekMiddle;
}

}  // namespace

// The painting of one Paint call.
class TgxTreeListPainter {
public:
    TgxTreeListPainter(TCustomgxTreeList& List, TCanvas* Canvas) : L(List), C(Canvas) {
        // CalcDrawInfo fills DI once, and every paint step reads this same layout. The paint
        // bitmap is created lazily as a 24-bit bitmap and stored on the list, where DrawCellText
        // and DrawPreviewText also reach it. Paint frees it when the paint ends.
        L.CalcDrawInfo(DI);
        Focused = L.IsFocusWithin();
        Flat = L.FLookAndFeel == lfFlat;
        if (!L.FPaintBitmap) {
            L.FPaintBitmap = new TBitmap;
            L.FPaintBitmap->SetPixelFormat(pf24bit);
        }
        Buffer = L.FPaintBitmap;
        FontColor = L.GetFont()->GetColor();
        FocusedColumn = L.GetFocusedColumnAbsoluteIndex();
    }

    void Run() {
        // The order matters: PaintIndicator and PaintFooter exclude their rectangles from the clip
        // region so that PaintRows cannot draw over them. The keeper restores the original clip at
        // the end, so those exclusions do not outlive the paint.
        HDC dc = DC();
        TClipKeeper clip(dc);
        PaintTopPanel();
        PaintBandPanel();
        PaintHeaderPanel();
        PaintNewItemRow();
        PaintIndicator();
        PaintFooter();
        PaintRows();
    }

private:
    TCustomgxTreeList& L;
    TCanvas* C;
    // The layout computed once in the constructor and read by every step.
    TgxTreeListDrawInfo DI;
    TBrushCache Brushes;
    // The list's paint bitmap, used as the off-screen buffer for header, indicator and text
    // drawing.
    TBitmap* Buffer = nullptr;
    bool Focused = false;
    bool Flat = false;
    TColor FontColor = clWindowText;
    // The focused column's absolute index, read once in the constructor and compared against each
    // header's Column.
    Integer FocusedColumn = -1;
    // The grid segments of the rows, two points each.
    std::vector<TPoint> Grid;

    HDC DC() { return C->GetHandle(); }
    bool Visible(const TRect& R) {
        // A rectangle counts as visible only when it is non-empty and meets the DC's current clip
        // region, so areas already excluded (the indicator and the footer) count as invisible.
        return !IsRectEmpty(&R) && RectVisible(DC(), &R);
    }
    void Fill(const TRect& R, HBRUSH Brush) {
        if (!IsRectEmpty(&R)) FillRect(DC(), &R, Brush);
    }
    Integer LineHeight() const { return L.FDefaultRowHeight; }
    // Preview grid lines are drawn only when both the grid and the preview grid are switched on.
    bool PreviewGrid() const { return L.FShowGrid && L.FShowPreviewGrid; }

    // ---- colours

    TColor LevelColor(Integer Level) {
        // Starts from the group-node colour; when a level-colour handler exists, it may replace
        // the colour for each level.
        TColor color = L.FGroupNodeColor;
        if (L.HasLevelColor()) L.DoGetLevelColor(Level, color);
        return color;
    }

    // Whether the cell of Column in a row counts as selected.
    bool CellSelected(TgxTreeListNode* Node, bool RowSelected, Integer Column) {
        // Worked cases for a selected row: with RowSelect, or with MultiSelect without
        // InvertSelect, every cell is selected. Otherwise only the focused cell is selected, or,
        // with InvertSelect, every cell except the focused one. While the new-item row has the
        // focus and MultiSelect is off, no row cell counts as selected.
        if (!RowSelected) return false;
        if (L.IsNewItemRowFocused() && !L.IsMultiSelect()) return false;
        if (L.IsRowSelect() || (L.IsMultiSelect() && !L.IsInvertSelect())) return true;
        const bool focusedCell = Node == L.FFocusedNode && Column == FocusedColumn;
        return L.IsInvertSelect() ? !focusedCell : focusedCell;
    }

    // Whether a row counts as selected for what is drawn without a column.
    bool RowSelected(const TgxRowDrawItem& Row) {
        // Serves the parts drawn without a column (row background, preview, empty band areas). In
        // plain single-cell selection this returns false, so only the focused cell shows the
        // highlight.
        if (!Row.Selected) return false;
        if (L.IsNewItemRowFocused() && !L.IsMultiSelect()) return false;
        return L.IsRowSelect() || L.IsInvertSelect() || L.IsMultiSelect();
    }

    void CellColors(TgxTreeListNode* Node, bool Selected, Integer Column, TColor& Back, TColor& Text) {
        // During a drag while the list lacks the focus, the focused node still gets the highlight
        // colours. This case is checked before any selection state.
        if (TDragManager::DragObject() && !Focused && Node && Node == L.FFocusedNode) {
            Back = L.FHighlightColor;
            Text = L.FHighlightTextColor;
            return;
        }
        // Unselected cells, and selected ones while HideSelection is on and the list is unfocused,
        // get normal colours. Group nodes, and in Outlook style any node with children, take their
        // level's colour, and their text uses the font colour when FGroupNodeTextColor is clNone.
        // A Column of -1 falls back to the list colour.
        if (!Selected || (L.FHideSelection && !Focused)) {
            if (Node && (L.IsGroupNode(Node) || (L.FPaintStyle == psOutlook && Node->GetHasChildren()))) {
                Back = LevelColor(Node->GetLevel());
                Text = L.FGroupNodeTextColor == clNone ? FontColor : L.FGroupNodeTextColor;
            } else {
                const TColor column = Column >= 0 ? L.GetColumnColor(Column) : L.GetColor();
                Back = column != L.GetColor() ? column : L.GetColor();
                Text = FontColor;
            }
        } else if (Focused) {
            Back = L.FHighlightColor;
            Text = L.FHighlightTextColor;
        } else {
            Back = L.FHideSelectionColor;
            Text = L.FHideSelectionTextColor;
        }
    }

    // The focus frame: dotted while the list has the focus, inverted while it has not (unless
    // HideFocusRect or a drag is running).
    void FocusFrame(const TRect& R) {
        // Empty rectangles are skipped, so no frame is drawn for a cell or row whose visible part
        // is empty.
        if (IsRectEmpty(&R)) return;
        if (Focused) {
            if (!L.IsHideFocusRect()) DrawFocusRectangle(DC(), R);
        } else if (!L.FHideFocusRect && !TDragManager::DragObject()) {
            InvertFrame(DC(), R);
        }
    }

    // ---- panels

    void PaintTopPanel() {
        // The top panel is handed a brush of the header colour from the cache.
        if (Visible(DI.TopPanelRect)) L.DrawTopPanel(C, DI.TopPanelRect, Brushes.Get(L.FHeaderColor));
    }

    void FixedBandSeparators(Integer Top, Integer Bottom) {
        // Draws a strip w pixels wide at the inner edge of each fixed band: the right edge of the
        // left band and the left edge of the right band. A band index below 0 means there is no
        // such band. Example: with LeftFixedBandRect.Right 120 and w 2, the strip covers x 118 to
        // 120.
        HBRUSH brush = Brushes.Get(L.FFixedBandLineColor);
        const Integer w = L.FFixedBandLineWidth;
        if (DI.LeftFixedBand >= 0)
            Fill(TRect(DI.LeftFixedBandRect.Right - w, Top, DI.LeftFixedBandRect.Right, Bottom), brush);
        if (DI.RightFixedBand >= 0)
            Fill(TRect(DI.RightFixedBandRect.Left, Top, DI.RightFixedBandRect.Left + w, Bottom), brush);
    }

    void PaintBandPanel() {
        // The corner cell is drawn even when the band panel itself is clipped away.
        if (Visible(DI.BandCornerRect))
            DrawCornerCell(DC(), DI.BandCornerRect, Brushes.Get(L.FBandColor), L.FBandCornerPressed, Flat);
        if (!Visible(DI.BandPanelRect)) return;
        C->GetFont()->Assign(L.FBandFont);
        for (const TgxBandDrawItem& item : DI.Bands) {
            if (!Visible(item.Clip)) continue;
            TgxHeaderCellContent content;
            L.GetVisibleBandCaption(item.Band, content.Text);
            content.Alignment = L.GetVisibleBandAlignment(item.Band);
            content.MultiLine = L.FLayoutBandRows > 1;
            content.Pressed = item.Band == L.FPressedBand && L.FPressedBandShown;
            content.Flat = Flat;
            TColor color = L.FBandColor;
            bool done = false;
            // The handler may change the canvas font, so the font is saved in FInternalFont first
            // and assigned back afterwards. It may also change color, and the default drawing then
            // takes its brush from the cache for the new colour.
            if (L.HasCustomDrawBand()) {
                L.FInternalFont->Assign(C->GetFont());
                {
                    // The clip is narrowed to the band's visible part only while the handler runs;
                    // the inner block restores it before the default drawing, which receives Clip
                    // explicitly.
                    TClipKeeper clip(DC());
                    if (!(item.Clip == item.Rect))
                        IntersectClipRect(DC(), item.Clip.Left, item.Clip.Top, item.Clip.Right, item.Clip.Bottom);
                    L.DoCustomDrawBand(item.Band, C, item.Rect, content.Text, color, C->GetFont(), content.Alignment,
                                       done);
                }
                // done set by the handler means it drew the band itself, so the default drawing is
                // skipped.
                if (!done)
                    DrawHeaderCellBuffered(DC(), Buffer, item.Rect, item.Clip, Brushes.Get(color), C->GetFont(),
                                           C->GetFont()->GetColor(), content);
                C->GetFont()->Assign(L.FInternalFont);
                continue;
            }
            DrawHeaderCellBuffered(DC(), Buffer, item.Rect, item.Clip, Brushes.Get(color), C->GetFont(),
                                   C->GetFont()->GetColor(), content);
        }
        // The separators are drawn after all bands, so they lie on top of the band cells.
        FixedBandSeparators(DI.BandPanelRect.Top, DI.BandPanelRect.Bottom);
    }

    void PaintHeaderPanel() {
        // Like the band corner, the header corner is drawn even when the header panel itself is
        // not visible.
        if (Visible(DI.HeaderCornerRect))
            DrawCornerCell(DC(), DI.HeaderCornerRect, Brushes.Get(L.FHeaderColor), L.FHeaderCornerPressed, Flat);
        if (!Visible(DI.HeaderPanelRect)) return;
        C->GetFont()->Assign(L.FHeaderFont);
        HBRUSH shadow = GetSysColorBrush(COLOR_BTNSHADOW);
        for (const TgxHeaderDrawItem& h : DI.Headers) {
            // Fills the empty area under a header that spans fewer rows than its band. It is
            // trimmed horizontally to the column's clip and is drawn before the header's own
            // visibility test, because it can be visible while the header is not.
            const TRect below =
                IntersectionOf(h.EmptyRect, TRect(h.Clip.Left, h.EmptyRect.Top, h.Clip.Right, h.EmptyRect.Bottom));
            if (Visible(below)) Fill(below, shadow);
            if (!Visible(h.Clip)) continue;
            TgxHeaderCellContent content;
            L.GetHeaderCaption(h.Column, content.Text);
            content.Alignment = L.GetHeaderAlignment(h.Column);
            content.Sorted = L.GetColumnSorted(h.Column);
            // A header without a glyph passes a null glyph.
            content.Glyph = L.HasHeaderGlyph(h.Column) ? L.GetHeaderGlyph(h.Column) : nullptr;
            content.EdgeKind = EdgeKindOf(h);
            content.MultiLine = h.RowSpan > 1 || L.FLayoutHeaderLines > 1;
            content.Pressed = h.Column == L.FPressedColumn && L.FPressedColumnShown;
            content.Flat = Flat;
            TColor color = L.FHeaderColor;
            bool done = false;
            // The custom-draw path mirrors the band panel: the font is saved before the handler
            // and restored afterwards, and the clip is narrowed only for the handler's call.
            const bool custom = L.HasCustomDrawHeader(h.Column);
            if (custom) {
                L.FInternalFont->Assign(C->GetFont());
                TClipKeeper clip(DC());
                if (!(h.Clip == h.Rect)) IntersectClipRect(DC(), h.Clip.Left, h.Clip.Top, h.Clip.Right, h.Clip.Bottom);
                L.DoCustomDrawHeader(h.Column, C, h.Rect, content.Text, color, C->GetFont(), content.Alignment,
                                     content.Sorted, done);
            }
            if (!done)
                DrawHeaderCellBuffered(DC(), Buffer, h.Rect, h.Clip, Brushes.Get(color), C->GetFont(),
                                       C->GetFont()->GetColor(), content);
            // The font is restored only when it was saved, which happens only on the custom path.
            if (custom) C->GetFont()->Assign(L.FInternalFont);
        }
        // Bands without columns are filled with the shadow colour, trimmed to the matching band's
        // visible clip; without a matching band item, the whole rectangle is used.
        for (const TgxEmptyBandDrawItem& band : DI.EmptyBands) {
            TRect r = band.Rect;
            for (const TgxBandDrawItem& item : DI.Bands)
                if (item.Band == band.Band)
                    r = IntersectionOf(r, TRect(item.Clip.Left, r.Top, item.Clip.Right, r.Bottom));
            if (Visible(r)) Fill(r, shadow);
        }
        FixedBandSeparators(DI.HeaderPanelRect.Top, DI.HeaderPanelRect.Bottom);
    }

    // ---- the new-item row

    void PaintNewItemRow() {
        // The row's bottom 5 pixels (flat) or 6 pixels hold a separator strip, and the cells use
        // the rest. Example: Top 40, Bottom 62, not flat: cellsBottom is 56, the cells span 40 to
        // 56 and the strip spans 56 to 62.
        if (!Visible(DI.NewItemRowRect)) return;
        const TRect& row = DI.NewItemRowRect;
        const Integer separator = Flat ? 5 : 6;
        const Integer cellsBottom = row.Bottom - separator;
        HBRUSH header = Brushes.Get(L.FHeaderColor);
        // The separator strip below the cells, as wide as the bands.
        TRect strip(DI.RowsRect.Left, cellsBottom, std::min(DI.CellsRight + 1, row.Right), row.Bottom);
        // The strip ends at CellsRight + 1 so it never reaches past the last band.
        if (Visible(strip)) {
            TClipKeeper clip(DC());
            IntersectClipRect(DC(), strip.Left, strip.Top, strip.Right, strip.Bottom);
            DrawHeaderFrame(DC(), strip, header, ekOnly, false, Flat);
        }
        // The indicator part of the row, from row.Left to where the rows start, shows the insert
        // image.
        if (L.FIndicatorWidth > 0) {
            const TRect indicator(row.Left, row.Top, DI.RowsRect.Left, row.Bottom);
            DrawIndicatorCell(DC(), Buffer, indicator, indicator, header, iiInsert, Flat);
        }
        // The cells show the new-item text (kind 2), but their colours and selection come from the
        // focused node, and a cell counts as selected only while this row has the focus.
        TgxTreeListNode* node = L.FFocusedNode;
        const bool focused = L.IsNewItemRowFocused();
        C->GetFont()->Assign(L.GetFont());
        // These segments are collected and drawn within this method; they are kept apart from
        // Grid, which PaintRows draws.
        std::vector<TPoint> grid;
        for (const TgxHeaderDrawItem& h : DI.Headers) {
            // A cell is one line high, less one pixel when preview grid lines are on.
            TRect cell(h.Rect.Left, row.Top, h.Rect.Right, row.Top + LineHeight() - (PreviewGrid() ? 1 : 0));
            if (L.FShowGrid) {
                // With the grid on, the cell gives up its right pixel, and a vertical line is
                // recorded there from the row top down to the separator strip.
                --cell.Right;
                grid.insert(grid.end(), {TPoint(cell.Right, row.Top), TPoint(cell.Right, cellsBottom)});
            }
            const TRect clip(h.Clip.Left, cell.Top, h.Clip.Right, cell.Bottom);
            if (!Visible(IntersectionOf(cell, clip))) continue;
            const bool selected = focused && node && CellSelected(node, node->GetSelected(), h.Column);
            TColor back;
            TColor text;
            CellColors(node, selected, h.Column, back, text);
            C->GetFont()->SetColor(text);
            // Each cell draws under its column's clip, and the keeper restores the clip before the
            // next cell.
            TClipKeeper keep(DC());
            IntersectClipRect(DC(), clip.Left, clip.Top, clip.Right, clip.Bottom);
            L.DrawNodeCell(C, cell, h.LastColumnOfLastBand, h.FirstColumnOfFirstBand, 2, false, Brushes.Get(back), back,
                           focused && h.Column == FocusedColumn, selected, -1, h.Column, node);
            // Only in cell-selection mode does the focused cell get its own frame; RowSelect and
            // InvertSelect frame the whole row below instead.
            if (focused && !L.IsRowSelect() && !L.IsInvertSelect() && h.Column == FocusedColumn) FocusFrame(cell);
        }
        // Empty band areas are filled with the list colour, limited to the cells' height and to
        // the row.
        for (const TgxEmptyBandDrawItem& band : DI.EmptyBands)
            Fill(IntersectionOf(TRect(band.Rect.Left, row.Top, band.Rect.Right, cellsBottom), row),
                 Brushes.Get(L.GetColor()));
        if (focused && (L.IsRowSelect() || L.IsInvertSelect()))
            FocusFrame(TRect(DI.RowsRect.Left, row.Top, DI.CellsRight + 1, cellsBottom));
        // Besides the collected verticals, one horizontal line is drawn one pixel above the strip,
        // running to CellsRight + 1; nothing is drawn when no column added a line.
        if (L.FShowGrid && !grid.empty()) {
            grid.insert(grid.end(),
                        {TPoint(DI.RowsRect.Left, cellsBottom - 1), TPoint(DI.CellsRight + 1, cellsBottom - 1)});
            DrawSegments(grid, L.GetGridLineColor());
        }
    }

    // ---- the indicator strip and the footer

    void PaintIndicator() {
        // Each row gets one indicator cell, clipped to the strip so that rows cut off at the edges
        // draw only inside it.
        if (IsRectEmpty(&DI.IndicatorRect)) return;
        HBRUSH header = Brushes.Get(L.FHeaderColor);
        for (const TgxRowDrawItem& row : DI.Rows) {
            const TRect cell(DI.IndicatorRect.Left, row.Top, DI.IndicatorRect.Right, row.Bottom());
            const TRect clip = IntersectionOf(cell, DI.IndicatorRect);
            if (Visible(clip)) DrawIndicatorCell(DC(), Buffer, cell, clip, header, row.IndicatorImage, Flat);
        }
        // Removing the strip from the clip keeps the later row painting out of it; Run's keeper
        // brings it back.
        ExcludeClipRect(DC(), DI.IndicatorRect.Left, DI.IndicatorRect.Top, DI.IndicatorRect.Right,
                        DI.IndicatorRect.Bottom);
    }

    void PaintFooter() {
        if (IsRectEmpty(&DI.FooterRect)) return;
        // In flat style a sunken top edge is drawn and BF_ADJUST shrinks r past it; otherwise a
        // window-frame border is drawn and r is inset by one. A raised inner edge and a
        // header-colour fill follow in both styles.
        if (Visible(DI.FooterRect)) {
            TRect r = DI.FooterRect;
            if (Flat) {
                DrawEdge(DC(), &r, BDR_SUNKENOUTER, BF_TOP | BF_ADJUST);
            } else {
                FrameRect(DC(), &r, GetSysColorBrush(COLOR_WINDOWFRAME));
                InflateRect(&r, -1, -1);
            }
            HBRUSH header = Brushes.Get(L.FHeaderColor);
            DrawEdge(DC(), &r, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
            Fill(r, header);
            C->GetFont()->Assign(L.GetFont());
            for (const TgxHeaderDrawItem& h : DI.Headers) {
                // Footer cells stack by the header's row. Example: FFooterCellHeight 20, r.Top
                // 300, h.Row 1, RowSpan 1 gives 320 to 340, which the inset turns into 321 to 339.
                // The first column gives up one more pixel on the left, and the last column two
                // more on the right.
                TRect cell(h.Rect.Left, r.Top + h.Row * L.FFooterCellHeight, h.Rect.Right,
                           r.Top + (h.Row + h.RowSpan) * L.FFooterCellHeight);
                InflateRect(&cell, -1, -1);
                if (h.FirstColumnOfFirstBand) ++cell.Left;
                if (h.LastColumnOfLastBand) cell.Right -= 2;
                const TRect clip = IntersectionOf(TRect(h.Clip.Left, r.Top, h.Clip.Right, r.Bottom), r);
                // Columns without a footer cell are skipped, as are cells whose clipped part is
                // not visible.
                if (!L.IsExistFooterCell(h.Column) || !Visible(IntersectionOf(cell, clip))) continue;
                TClipKeeper keep(DC());
                IntersectClipRect(DC(), clip.Left, clip.Top, clip.Right, clip.Bottom);
                // The sunken edge is drawn inside the column's clip, and BF_ADJUST shrinks the
                // cell so the text sits within the edge.
                DrawEdge(DC(), &cell, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
                C->GetFont()->SetColor(FontColor);
                // Kind 1 with footer index -1 and no node draws the footer panel's text.
                L.DrawNodeCell(C, cell, h.LastColumnOfLastBand, h.FirstColumnOfFirstBand, 1, false, header,
                               L.FHeaderColor, false, false, -1, h.Column, nullptr);
            }
        }
        // The footer is excluded from the clip even when it was not visible, so the rows never
        // draw into it.
        ExcludeClipRect(DC(), DI.FooterRect.Left, DI.FooterRect.Top, DI.FooterRect.Right, DI.FooterRect.Bottom);
    }

    // ---- the rows

    Integer TreeX(Integer Level) {
        // Gives the left edge of a level's cell. Without ShowRoot, every level moves one indent to
        // the left. Example: origin 20, LevelIndent 16, level 2: 52 with ShowRoot and 36 without.
        return L.GetTreeOrigin(DI) + (Level - (L.GetShowRoot() ? 0 : 1)) * LevelIndent;
    }

    Integer TreeEnd(TgxTreeListNode* Node) {
        // Takes the end of the node's indent from GetNodeIndent and clamps it between the rows'
        // left edge and the end of the tree area. Group cells, previews and row focus frames start
        // at this x.
        Integer start = 0;
        Integer end = 0;
        L.GetNodeIndent(Node, start, end);
        return std::max(std::min(L.GetTreeOrigin(DI) + end, DI.RowsRect.Left + DI.IndentWidth), DI.RowsRect.Left);
    }

    void PaintRows() {
        // The empty right and bottom areas are filled with the list colour before the clip is
        // narrowed to the rows' vertical span, so those fills are not cut by it.
        HBRUSH window = Brushes.Get(L.GetColor());
        if (Visible(DI.EmptyRightRect)) Fill(DI.EmptyRightRect, window);
        if (Visible(DI.EmptyBottomRect)) Fill(DI.EmptyBottomRect, window);
        TClipKeeper clip(DC());
        IntersectClipRect(DC(), DI.ClientRect.Left, DI.RowsRect.Top, DI.ClientRect.Right, DI.RowsRect.Bottom);
        // First pass: the tree areas of all visible rows.
        for (size_t i = 0; i < DI.Rows.size(); ++i) {
            const TgxRowDrawItem& row = DI.Rows[i];
            const TRect whole(DI.RowsRect.Left, row.Top, DI.RowsRect.Right, row.Bottom());
            if (!Visible(whole)) continue;
            PaintTreeArea(row);
        }
        // Second pass: the cells, which start from the list font, and each row receives the next
        // drawn row so RowGrid can shape its bottom line.
        C->GetFont()->Assign(L.GetFont());
        for (size_t i = 0; i < DI.Rows.size(); ++i) {
            const TgxRowDrawItem& row = DI.Rows[i];
            const TRect whole(DI.RowsRect.Left, row.Top, DI.RowsRect.Right, row.Bottom());
            if (!Visible(whole)) continue;
            PaintCells(row, i + 1 < DI.Rows.size() ? &DI.Rows[i + 1] : nullptr);
        }
        // A final vertical line at CellsRight closes the grid on the right; it stops one pixel
        // below the last row when LastRowBottom is known, and otherwise runs to the rows' bottom.
        if (L.FShowGrid && !DI.Rows.empty()) {
            const Integer bottom = DI.LastRowBottom >= 0 ? DI.LastRowBottom + 1 : DI.RowsRect.Bottom;
            AddVertical(DI.CellsRight, DI.RowsRect.Top, bottom);
        }
        // Grid can hold segments with the grid off, namely Outlook level lines and parent bottom
        // lines, so it is drawn in the list colour then.
        DrawSegments(Grid, L.FShowGrid ? L.GetGridLineColor() : L.GetColor());
    }

    void PaintTreeArea(const TgxRowDrawItem& Row) {
        // The bracket and the clip keep all of this row's tree drawing inside its indent area.
        TgxTreeListNode* node = Row.Node;
        const TRect area(DI.RowsRect.Left, Row.Top, DI.RowsRect.Left + DI.IndentWidth, Row.Bottom());
        if (!Visible(area)) return;
        TDrawNodeBracket bracket(&L, node);
        TClipKeeper clip(DC());
        IntersectClipRect(DC(), area.Left, area.Top, area.Right, area.Bottom);
        const bool standard = L.FPaintStyle == psStandard;
        const Integer level = node->GetLevel();
        const bool children = node->GetHasChildren();
        const Integer top = Row.Top;
        const Integer bottom = Row.Bottom();
        // middle lies halfway between the row top and the top of its row footers, so buttons and
        // lines centre on the node's own lines and not on the whole row.
        const Integer middle = top + (GetFootersTop(Row) - top) / 2;
        HBRUSH window = Brushes.Get(L.GetColor());

        // The level cells.
        const Integer cells = level + (children || standard ? 1 : 0);
        // Worked: a level-2 leaf in Outlook style gets 2 level cells, an Outlook parent at level 2
        // gets 3, and any level-2 node in standard style gets 3. Standard style fills them with
        // the list colour, Outlook style with each level's colour.
        for (Integer i = 0; i < cells; ++i) {
            const TRect cell(TreeX(i), top, TreeX(i) + LevelIndent, bottom);
            Fill(cell, standard ? window : Brushes.Get(LevelColor(i)));
        }
        // The state image and the image.
        const Integer stateIndex = L.GetStateIndex(node);
        // Images start after the node's own level cell; an Outlook leaf has no such cell, so they
        // move one indent to the left.
        Integer imageLeft = TreeX(level + 1) - (!standard && !children ? LevelIndent : 0);
        // The state image is drawn only for an index other than -1 and a positive image width, and
        // it moves the image to its right.
        if (stateIndex != -1 && L.FStateImageWidth > 0) {
            const TRect cell(imageLeft, top, imageLeft + L.FStateImageWidth, GetFootersTop(Row));
            Fill(cell, window);
            DrawImageCentered(C, cell, L.FStateImages, stateIndex);
            imageLeft += L.FStateImageWidth;
        }
        if (L.FImageWidth > 0) {
            const TRect cell(imageLeft, top, imageLeft + L.FImageWidth, GetFootersTop(Row));
            Fill(cell, window);
            // A selected row shows its selected image index instead of its normal one.
            const Integer index = Row.Selected ? L.GetSelectedIndex(node) : L.GetImageIndex(node);
            if (index != -1) DrawImageCentered(C, cell, L.FImages, index);
        }
        // Tree lines exist only in standard style; the button is an expand button in standard
        // style and an Outlook button otherwise.
        if (standard && L.FShowLines) TreeLines(Row, middle);
        if (L.FShowButtons && children) {
            const TRect cell(TreeX(level), top, TreeX(level) + LevelIndent, GetFootersTop(Row));
            if (standard)
                DrawExpandButton(DC(), cell, middle, node->GetExpanded());
            else
                DrawOutlookButton(C, cell, node->GetExpanded());
        }
    }

    // The row's bottom less its row footers, which is where the node's own content ends.
    Integer GetFootersTop(const TgxRowDrawItem& Row) { return Row.Bottom() - Row.FooterHeight; }

    void TreeLines(const TgxRowDrawItem& Row, Integer Middle) {
        // The DC's text and background colours are set to the line colour and the list colour
        // while the lines are drawn, and they are restored, along with the brush origin, at the
        // end.
        TgxTreeListNode* node = Row.Node;
        HDC dc = DC();
        const bool dotted = L.FTreeLineStyle == tlDot;
        HBRUSH brush = dotted ? TreeListCheckerBrush() : Brushes.Get(L.FTreeLineColor);
        const COLORREF text = SetTextColor(dc, RGBOf(L.FTreeLineColor));
        const COLORREF back = SetBkColor(dc, RGBOf(L.GetColor()));
        TPoint origin;
        // The dots keep their phase on the screen, whatever is painted when.
        SetBrushOrgEx(dc, DI.RowsRect.Left % 2, DI.RowsRect.Top % 2, &origin);
        // Each level's line runs 7 pixels into that level's cell.
        auto lineX = [&](Integer Level) { return TreeX(Level) + 7; };
        auto vertical = [&](Integer X, Integer Y0, Integer Y1) {
            if (Y1 > Y0) {
                const TRect r(X, Y0, X + 1, Y1);
                FillRect(dc, &r, brush);
            }
        };
        const Integer level = node->GetLevel();
        const bool button = node->GetHasChildren() && L.FShowButtons;
        const bool first = L.IsFirstNode(node);
        const bool last = node->IsLast();
        const Integer x = lineX(level);
        // With a button, the horizontal line starts 5 pixels right of the vertical so it clears
        // the button. It runs to the next level's cell, and is skipped when that span is empty.
        const TRect horizontal(x + (button ? 5 : 0), Middle, TreeX(level + 1), Middle + 1);
        if (horizontal.Right > horizontal.Left) FillRect(dc, &horizontal, brush);
        if (button) {
            // Around a button the vertical line is split: the upper part ends at Middle - 4 and is
            // left out for the first node, and the lower part starts at Middle + 5 and is left out
            // for the last node.
            if (!first) vertical(x, Row.Top, Middle - 4);
            if (!last) vertical(x, Middle + 5, Row.Bottom());
        } else {
            // Without a button, one vertical line is drawn: it starts at the middle for the first
            // node and ends just below the middle for the last node, which forms an L shape.
            vertical(x, first ? Middle : Row.Top, last ? Middle + 1 : Row.Bottom());
        }
        for (TgxTreeListNode* p = node->GetParent(); p; p = p->GetParent())
            if (!p->IsLast()) vertical(lineX(p->GetLevel()), Row.Top, Row.Bottom());
        SetBrushOrgEx(dc, origin.X, origin.Y, nullptr);
        SetTextColor(dc, text);
        SetBkColor(dc, back);
    }

    void PaintCells(const TgxRowDrawItem& Row, const TgxRowDrawItem* Next) {
        // The bracket wraps all of this row's cell drawing. rowBack and rowText, computed with
        // column -1, serve the parts without a column.
        TgxTreeListNode* node = Row.Node;
        TDrawNodeBracket bracket(&L, node);
        const TgxRowParts parts = L.GetRowParts(Row);
        const bool newItemFocused = L.IsNewItemRowFocused();
        const bool rowSelected = RowSelected(Row);
        TColor rowBack;
        TColor rowText;
        CellColors(node, rowSelected, -1, rowBack, rowText);
        HBRUSH rowBrush = Brushes.Get(rowBack);
        const Integer treeEnd = TreeEnd(node);
        const Integer firstColumn = L.VisibleToAbsoluteIndex(0);

        // A group row draws one wide cell from the tree end to CellsRight + 1 with the first
        // visible column's text, through the default kind (3). Without any visible column, the
        // area is only filled.
        if (Row.GroupNode) {
            const TRect cell(treeEnd, parts.CellsTop, DI.CellsRight + 1, parts.PreviewBottom);
            if (Visible(cell)) {
                TColor back;
                TColor text;
                CellColors(node, CellSelected(node, Row.Selected, firstColumn), firstColumn, back, text);
                C->GetFont()->SetColor(text);
                if (firstColumn >= 0)
                    L.DrawNodeCell(C, cell, true, true, 3, false, Brushes.Get(back), back,
                                   node == L.FFocusedNode, Row.Selected, -1, firstColumn, node);
                else
                    Fill(cell, Brushes.Get(back));
                if (node == L.FFocusedNode && !newItemFocused) FocusFrame(cell);
            }
        } else {
            // In normal rows, the fixed-band separators run from the row top down to where the
            // preview starts.
            FixedBandSeparators(Row.Top, parts.PreviewTop);
            // In Outlook style without a grid, a parent's row is painted in its level colour from
            // after its tree cells down to where the cells start.
            if (L.FPaintStyle == psOutlook && !L.FShowGrid && node->GetHasChildren())
                Fill(TRect(TreeX(node->GetLevel() + 1), Row.Top, DI.CellsRight + 1, parts.CellsTop),
                     Brushes.Get(LevelColor(node->GetLevel())));
            for (const TgxHeaderDrawItem& h : DI.Headers) PaintCell(Row, parts, h);
            // Empty band areas take the row colour, trimmed to the band's visible clip.
            for (const TgxEmptyBandDrawItem& band : DI.EmptyBands) {
                TRect r(band.Rect.Left, parts.CellsTop, band.Rect.Right, parts.PreviewTop);
                for (const TgxBandDrawItem& item : DI.Bands)
                    if (item.Band == band.Band)
                        r = IntersectionOf(r, TRect(item.Clip.Left, r.Top, item.Clip.Right, r.Bottom));
                if (Visible(r)) Fill(r, rowBrush);
            }
        }
        if (Row.PreviewLineCount > 0 && !Row.GroupNode) {
            // With the grid on, the preview stops one pixel short so the right grid line stays
            // clear.
            const TRect preview(treeEnd, parts.PreviewTop, DI.CellsRight + 1 - (L.FShowGrid ? 1 : 0),
                                parts.PreviewBottom);
            if (Visible(preview)) L.DrawPreview(C, preview, rowSelected, rowBrush, rowText, rowBack, node);
        }
        for (Integer f = 0; f < Row.FooterCount; ++f) PaintRowFooter(Row, f);
        // RowSelect and InvertSelect frame the whole focused row, except while the new-item row
        // holds the focus.
        if (!Row.GroupNode && !newItemFocused && (L.IsRowSelect() || L.IsInvertSelect()) && node == L.FFocusedNode)
            FocusFrame(TRect(treeEnd, parts.CellsTop, DI.CellsRight + 1, parts.PreviewBottom));
        // The grid is only recorded here; PaintRows draws all rows' segments at once.
        RowGrid(Row, parts, Next);
        // The cells changed the canvas font's colour, so the list font is assigned again for the
        // next row.
        C->GetFont()->Assign(L.GetFont());
    }

    void PaintCell(const TgxRowDrawItem& Row, const TgxRowParts& Parts, const TgxHeaderDrawItem& H) {
        TgxTreeListNode* node = Row.Node;
        TRect cell = L.GetRowCellRect(DI, H, Row);
        // With the grid on, the cell gives up its right pixel to the vertical line. With preview
        // grid lines, that line runs one pixel further to meet a horizontal line recorded under
        // the cell.
        if (L.FShowGrid) {
            --cell.Right;
            AddVertical(cell.Right, cell.Top, PreviewGrid() ? cell.Bottom + 1 : cell.Bottom, H.Clip);
            if (PreviewGrid()) AddHorizontal(cell.Bottom, cell.Left, cell.Right + 1, H.Clip);
        }
        // The band's empty header rows below a cell of its last row.
        if (!IsRectEmpty(&H.EmptyRect) && L.FLayoutHeaderRows > 1) {
            // Fills the band area between the cell's bottom and the preview top with the row
            // colour, trimmed to the column's clip.
            const TRect below(cell.Left, cell.Bottom + (PreviewGrid() ? 1 : 0), cell.Right + (L.FShowGrid ? 1 : 0),
                              Parts.PreviewTop);
            const TRect clipped = IntersectionOf(below, TRect(H.Clip.Left, below.Top, H.Clip.Right, below.Bottom));
            TColor back;
            TColor text;
            CellColors(node, RowSelected(Row), -1, back, text);
            if (Visible(clipped)) Fill(clipped, Brushes.Get(back));
        }
        const TRect clip(H.Clip.Left, cell.Top, H.Clip.Right, cell.Bottom);
        if (!Visible(IntersectionOf(cell, clip))) return;
        const bool selected = CellSelected(node, Row.Selected, H.Column);
        TColor back;
        TColor text;
        CellColors(node, selected, H.Column, back, text);
        C->GetFont()->SetColor(text);
        const bool focusedCell = node == L.FFocusedNode && H.Column == FocusedColumn;
        const bool multiLine = H.RowSpan > 1 || Row.LineCount > 1 || L.IsColumnMultiLine(H.Column);
        // An explicit clip is set only when the cell reaches beyond its column's clip on either
        // side; otherwise the cell is drawn directly.
        const bool clipped = cell.Left < clip.Left || cell.Right > clip.Right;
        if (clipped) {
            TClipKeeper keep(DC());
            IntersectClipRect(DC(), clip.Left, clip.Top, clip.Right, clip.Bottom);
            L.DrawNodeCell(C, cell, H.LastColumnOfLastBand, H.FirstColumnOfFirstBand, 0, multiLine, Brushes.Get(back),
                           back, focusedCell, selected, -1, H.Column, node);
        } else {
            L.DrawNodeCell(C, cell, H.LastColumnOfLastBand, H.FirstColumnOfFirstBand, 0, multiLine, Brushes.Get(back),
                           back, focusedCell, selected, -1, H.Column, node);
        }
        // The frame covers only the visible part of the cell, and only in cell-selection mode
        // while the new-item row is not focused.
        if (focusedCell && !L.IsNewItemRowFocused() && !L.IsRowSelect() && !L.IsInvertSelect())
            FocusFrame(IntersectionOf(cell, clip));
    }

    void PaintRowFooter(const TgxRowDrawItem& Row, Integer Index) {
        // The whole footer is filled first, so areas without cells keep the row-footer colour.
        const TRect r = L.GetRowFooterRect(DI, Row, Index);
        if (!Visible(r)) return;
        HBRUSH brush = Brushes.Get(L.FRowFooterColor);
        Fill(r, brush);
        for (const TgxHeaderDrawItem& h : DI.Headers) {
            if (!L.IsExistRowFooterCell(Row.Node, h.Column, Index)) continue;
            // A cell starts no further left than the footer rectangle, and its vertical place
            // follows h.Row and RowSpan as in the footer panel. Example: r.Top 100, height 18, Row
            // 0, RowSpan 2 gives 100 to 136 before the inset.
            TRect cell(std::max(h.Rect.Left, r.Left), r.Top + h.Row * L.FFooterCellHeight, h.Rect.Right,
                       r.Top + (h.Row + h.RowSpan) * L.FFooterCellHeight);
            InflateRect(&cell, -1, -1);
            const TRect clip(h.Clip.Left, r.Top, h.Clip.Right, r.Bottom);
            if (!Visible(IntersectionOf(cell, clip))) continue;
            TClipKeeper keep(DC());
            IntersectClipRect(DC(), clip.Left, clip.Top, clip.Right, clip.Bottom);
            DrawEdge(DC(), &cell, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
            C->GetFont()->SetColor(L.FRowFooterTextColor);
            // Kind 1 with this Index makes DrawNodeCell ask for row-footer text and alignment.
            L.DrawNodeCell(C, cell, h.LastColumnOfLastBand, h.FirstColumnOfFirstBand, 1, false, brush,
                           L.FRowFooterColor, false, false, Index, h.Column, Row.Node);
        }
    }

    // ---- grid lines

    // The segments of one row: the level lines of the tree area and the row's bottom line.
    void RowGrid(const TgxRowDrawItem& Row, const TgxRowParts& Parts, const TgxRowDrawItem* Next) {
        // The level lines sit on the last pixel of each level cell, clipped to the tree area.
        // Outlook style draws one line per ancestor level, standard style draws level + 1 lines
        // with the grid on, and none with it off.
        TgxTreeListNode* node = Row.Node;
        const Integer level = node->GetLevel();
        const bool outlook = L.FPaintStyle == psOutlook;
        const TRect tree(DI.RowsRect.Left, Row.Top, DI.RowsRect.Left + DI.IndentWidth, Parts.FootersTop);
        const Integer levels = outlook ? level : L.FShowGrid ? level + 1 : 0;
        for (Integer i = 0; i < levels; ++i) AddVertical(TreeX(i) + LevelIndent - 1, Row.Top, Parts.FootersTop, tree);
        // The bottom line is drawn only with the grid on, or for Outlook parents.
        if (!L.FShowGrid && !(outlook && node->GetHasChildren())) return;
        // x is where the bottom line starts. Example with LevelIndent 16 at level 1: an expanded
        // node with children gives 31, so the line begins past its own cell; a last leaf gives 0,
        // so the line reaches back to its parent's level.
        Integer x = level * LevelIndent;
        if (node->GetExpanded() && node->GetCount() > 0)
            x += LevelIndent - 1;
        else if (!node->GetHasChildren() && node->IsLast())
            x -= LevelIndent;
        // When the next drawn row is at a shallower level, the line starts at that row's level.
        // For the last drawn row, it spans from the left edge (x 0) when no visible node follows.
        if (!Next)
            x = L.GetNextVisible(node) ? x : 0;
        else if (Next->Node->GetLevel() < level)
            x = Next->Node->GetLevel() * LevelIndent;
        if (!L.GetShowRoot()) x -= LevelIndent;
        const Integer origin = L.GetTreeOrigin(DI);
        // The start is clamped like TreeEnd. GridLineWidth lines, at least one, are stacked upward
        // from the footers' top.
        const Integer left = std::max(std::min(origin + x, DI.RowsRect.Left + DI.IndentWidth), DI.RowsRect.Left);
        const Integer lines = std::max(DI.GridLineWidth, 1);
        for (Integer k = 1; k <= lines; ++k)
            AddHorizontal(Parts.FootersTop - k, left, DI.CellsRight + 1, DI.RowsRect);
    }

    // Segments left out where they cross a fixed band's separator or leave Clip.
    void AddHorizontal(Integer Y, Integer X0, Integer X1, const TRect& Clip) {
        // The span is first cut to Clip and then split around each fixed-band separator, from left
        // to right. Example: 0 to 300 with a left gap of 118 to 120 gives 0 to 118 and 120 to 300.
        // A span that ends at or before its start adds nothing.
        X0 = std::max(X0, Clip.Left);
        X1 = std::min(X1, Clip.Right);
        std::vector<std::pair<Integer, Integer>> gaps;
        const Integer w = L.FFixedBandLineWidth;
        if (DI.LeftFixedBand >= 0) gaps.emplace_back(DI.LeftFixedBandRect.Right - w, DI.LeftFixedBandRect.Right);
        if (DI.RightFixedBand >= 0) gaps.emplace_back(DI.RightFixedBandRect.Left, DI.RightFixedBandRect.Left + w);
        Integer x = X0;
        for (const auto& [g0, g1] : gaps) {
            if (g1 <= x || g0 >= X1) continue;
            if (g0 > x) Grid.insert(Grid.end(), {TPoint(x, Y), TPoint(g0, Y)});
            x = g1;
        }
        if (X1 > x) Grid.insert(Grid.end(), {TPoint(x, Y), TPoint(X1, Y)});
    }

    void AddVertical(Integer X, Integer Y0, Integer Y1, const TRect& Clip) {
        // X must lie within [Clip.Left, Clip.Right), and empty or inverted spans are dropped; Y is
        // not clipped.
        if (X < Clip.Left || X >= Clip.Right || Y1 <= Y0) return;
        Grid.insert(Grid.end(), {TPoint(X, Y0), TPoint(X, Y1)});
    }

    // Without a clip given, the client rectangle serves as the clip.
    void AddVertical(Integer X, Integer Y0, Integer Y1) { AddVertical(X, Y0, Y1, DI.ClientRect); }

    void DrawSegments(const std::vector<TPoint>& Points, TColor Color) {
        // All segments are drawn with one one-pixel pen in a single PolyPolyline call, with a
        // count of 2 per polyline. An odd trailing point falls out through the integer division.
        if (Points.empty()) return;
        HDC dc = DC();
        HPEN pen = CreatePen(PS_SOLID, 1, RGBOf(Color));
        HGDIOBJ old = SelectObject(dc, pen);
        std::vector<DWORD> counts(Points.size() / 2, 2);
        PolyPolyline(dc, Points.data(), counts.data(), int(counts.size()));
        SelectObject(dc, old);
        DeleteObject(pen);
    }
};

// ---- Paint -----------------------------------------------------------------------------------

void TCustomgxTreeList::Paint() {
    // The drag images are hidden for the paint. TShowAgain's destructor runs on both normal and
    // exceptional exit: it shows them again, frees the paint bitmap and refreshes the canvas.
    HideDragImages();
    struct TShowAgain {
        TCustomgxTreeList* List;
        ~TShowAgain() {
            List->ShowDragImages();
            // The paint's bitmap goes with it.
            if (List->FPaintBitmap) {
                List->FPaintBitmap->Free();
                List->FPaintBitmap = nullptr;
            }
            List->GetCanvas()->Refresh();
        }
    } again{this};
    // painter is declared after again, so it is destroyed first: its brushes are deleted and its
    // clip restored before the bitmap is freed.
    TgxTreeListPainter painter(*this, GetCanvas());
    painter.Run();
}

// ---- cells and previews ----------------------------------------------------------------------

namespace {

// Where a single-line cell text TextWidth wide starts: 2 pixels in from the left, ending 2 pixels
// before the right edge, or centred in the cell.
Integer CellTextLeft(const TRect& R, TAlignment Alignment, Integer TextWidth) {
    // Example: R from 100 to 200 and text 40 wide: right-justified text starts at 158, centred at
    // 130, left-justified at 102.
    if (Alignment == taRightJustify) return R.Right - 2 - TextWidth;
    if (Alignment == taCenter) return R.Left + R.Width() / 2 - TextWidth / 2;
    return R.Left + 2;
}

// Fills R with Brush and draws Text in Format inside Inner, through Buffer when given.
void FillAndDrawText(TCanvas* Canvas, TBitmap* Buffer, const TRect& R, const TRect& Inner, HBRUSH Brush,
                     const std::string& Text, UINT Format) {
    // Without a buffer, the fill and the text go straight to the canvas. With one, both are drawn
    // into the bitmap at its origin, with Inner shifted by R's top-left corner, and the result is
    // copied to R in one BitBlt. An empty R draws nothing on the buffered path.
    if (!Buffer) {
        HDC dc = Canvas->GetHandle();
        FillRect(dc, &R, Brush);
        TRect inner = Inner;
        const int mode = SetBkMode(dc, TRANSPARENT);
        DrawText(dc, Text, &inner, Format);
        SetBkMode(dc, mode);
        return;
    }
    if (R.Width() <= 0 || R.Height() <= 0) return;
    EnsureBitmapSize(Buffer, R.Width(), R.Height());
    TCanvas* canvas = Buffer->GetCanvas();
    // The bitmap's canvas takes the target canvas's font, so the buffered text matches the direct
    // drawing.
    canvas->GetFont()->Assign(Canvas->GetFont());
    HDC dc = canvas->GetHandle();
    const TRect all(0, 0, R.Width(), R.Height());
    FillRect(dc, &all, Brush);
    TRect inner(Inner.Left - R.Left, Inner.Top - R.Top, Inner.Right - R.Left, Inner.Bottom - R.Top);
    const int mode = SetBkMode(dc, TRANSPARENT);
    DrawText(dc, Text, &inner, Format);
    SetBkMode(dc, mode);
    BitBlt(Canvas->GetHandle(), R.Left, R.Top, R.Width(), R.Height(), canvas->GetHandle(), 0, 0, SRCCOPY);
}

}  // namespace

void TCustomgxTreeList::DrawCellText(TCanvas* ACanvas, const TRect& ARect, HBRUSH ABrush, const std::string& AText,
                                     TAlignment AAlignment, bool AMultiLine) {
    // Empty cells draw nothing.
    if (ARect.Width() <= 0 || ARect.Height() <= 0) return;
    const bool ellipsis = IsDrawEndEllipsis();
    // The single-line path without ellipsis uses one opaque, clipped ExtTextOut. The text sits 1
    // pixel below the top, or 2 pixels with InvertSelect.
    if (!AMultiLine && !ellipsis) {
        HDC dc = ACanvas->GetHandle();
        TSize size;
        GetTextExtentPoint32(dc, AText.c_str(), int(AText.size()), &size);
        const Integer x = CellTextLeft(ARect, AAlignment, size.cx);
        const Integer y = ARect.Top + (IsInvertSelect() ? 2 : 1);
        // Text stops 2 pixels before the right edge, so that strip is filled separately; non-left
        // alignments reserve and fill a 2-pixel strip on the left too.
        const TRect right(ARect.Right - 2, ARect.Top, ARect.Right, ARect.Bottom);
        FillRect(dc, &right, ABrush);
        TRect inner(ARect.Left, ARect.Top, ARect.Right - 2, ARect.Bottom);
        if (AAlignment != taLeftJustify) {
            const TRect left(ARect.Left, ARect.Top, ARect.Left + 2, ARect.Bottom);
            FillRect(dc, &left, ABrush);
            inner.Left += 2;
        }
        // Keeps inner from turning inverted in very narrow cells. Example: ARect 100 to 103,
        // centred: inner.Left 102 and Right 101, so Right becomes 102.
        if (inner.Right < inner.Left) inner.Right = inner.Left;
        // ETO_OPAQUE paints inner in the background colour, which is therefore set to the brush's
        // colour and restored afterwards.
        const COLORREF back = SetBkColor(dc, BrushColor(ABrush));
        const int mode = SetBkMode(dc, OPAQUE);
        ExtTextOut(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &inner, AText.c_str(), int(AText.size()), nullptr);
        SetBkMode(dc, mode);
        SetBkColor(dc, back);
        return;
    }
    // The general path insets the text by 2 pixels on each side and by the same vertical offset at
    // the top and bottom. Multi-line text word-wraps; single-line text is centred vertically; the
    // ellipsis and the alignment are added to the format flags.
    const Integer dy = IsInvertSelect() ? 2 : 1;
    const TRect inner(ARect.Left + 2, ARect.Top + dy, ARect.Right - 2, ARect.Bottom - dy);
    UINT format = AMultiLine ? DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX
                             : DT_VCENTER | DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX;
    if (ellipsis) format |= DT_END_ELLIPSIS;
    format |= AlignmentFormat(AAlignment);
    // Drawing goes through the paint bitmap only when IsUseBitmap is on.
    FillAndDrawText(ACanvas, IsUseBitmap() ? FPaintBitmap : nullptr, ARect, inner, ABrush, AText, format);
}

void TCustomgxTreeList::DrawPreviewText(TCanvas* ACanvas, const TRect& ARect, HBRUSH ABrush, const std::string& AText,
                                        TColor ATextColor) {
    // The preview text uses the preview font in the given colour. It is inset 1 pixel on each side
    // and moved a further FIndentDesc pixels to the right, and it wraps with an end ellipsis.
    if (ARect.Width() <= 0 || ARect.Height() <= 0) return;
    ACanvas->GetFont()->Assign(FPreviewFont);
    ACanvas->GetFont()->SetColor(ATextColor);
    TRect inner(ARect.Left + 1, ARect.Top + 1, ARect.Right - 1, ARect.Bottom - 1);
    inner.Left += FIndentDesc;
    FillAndDrawText(ACanvas, IsUseBitmap() ? FPaintBitmap : nullptr, ARect, inner, ABrush, AText,
                    DT_WORDBREAK | DT_END_ELLIPSIS | DT_EXPANDTABS | DT_NOPREFIX);
}

void TCustomgxTreeList::DrawPreview(TCanvas* ACanvas, TRect ARect, bool ASelected, HBRUSH ABrush, TColor ATextColor,
                                    TColor AColor, TgxTreeListNode* ANode) {
    std::string text;
    GetPreviewText(ANode, text);
    // On a highlighted background the caller's text colour is kept; otherwise the preview font's
    // own colour is used.
    TColor textColor = AColor == FHighlightColor ? ATextColor : FPreviewFont->GetColor();
    TColor color = AColor;
    bool done = false;
    // The handler may draw everything (done) or change the text colour and the background colour
    // used below.
    if (HasCustomDrawPreview()) {
        ACanvas->GetFont()->Assign(FPreviewFont);
        ACanvas->GetFont()->SetColor(textColor);
        DoCustomDrawPreview(ACanvas, ARect, ANode, ASelected, text, color, textColor, ACanvas->GetFont(), done);
    }
    if (done) return;
    // A background colour the handler changed gets a temporary brush, which is deleted once the
    // text is drawn.
    if (color != AColor) {
        HBRUSH brush = CreateSolidBrush(RGBOf(color));
        DrawPreviewText(ACanvas, ARect, brush, text, textColor);
        DeleteObject(brush);
    } else {
        DrawPreviewText(ACanvas, ARect, ABrush, text, textColor);
    }
}

void TCustomgxTreeList::DrawNodeCell(TCanvas* ACanvas, TRect ARect, bool ALastColumn, bool AFirstColumn, Integer AKind,
                                     bool AMultiLine, HBRUSH ABrush, TColor AColor, bool AFocused, bool ASelected,
                                     Integer AFooterIndex, Integer AColumn, TgxTreeListNode* ANode) {
    // The bracket wraps the whole cell, including the custom-draw handler.
    TDrawNodeBracket bracket(this, ANode);
    std::string text;
    TAlignment alignment = taLeftJustify;
    // Kind 1 asks for row-footer text (the footer panel passes index -1 and no node), kind 2 for
    // new-item-row text, and any other kind for the node's cell text.
    switch (AKind) {
    case 1:
        GetRowFooterCellText(ANode, AColumn, AFooterIndex, text);
        alignment = GetRowFooterCellAlignment(ANode, AColumn, AFooterIndex);
        break;
    case 2:
        GetNewItemRowText(AColumn, text);
        alignment = GetColumnAlignment(ANode, AColumn);
        break;
    default:
        GetCellText(ANode, AColumn, text);
        alignment = GetColumnAlignment(ANode, AColumn);
        break;
    }
    // A column's own font applies only to cell and new-item kinds. The custom-draw hook is the
    // footer hook for kind 1 and the cell hook otherwise, and neither runs without a column.
    const bool ownFont = (AKind == 0 || AKind == 2) && AColumn >= 0 && IsColumnFontAssigned(AColumn);
    const bool custom = AColumn >= 0 && (AKind == 1 ? HasCustomDrawFooter(AFooterIndex) : HasCustomDrawCell(AColumn));
    TFont* font = ACanvas->GetFont();
    const TColor textColor = font->GetColor();
    // The canvas font is saved in FInternalFont whenever it may change, and fontBack assigns it
    // back when the method leaves, even on an exception.
    if (custom || ownFont) FInternalFont->Assign(font);
    struct TFontBack {
        TFont* Font;
        TFont* Saved;
        bool Active;
        ~TFontBack() {
            if (Active) Font->Assign(Saved);
        }
    } fontBack{font, FInternalFont, custom || ownFont};
    if (ownFont) {
        font->Assign(GetColumnFont(AColumn));
        // A selected cell keeps the selection text colour instead of the column font's colour.
        if (ASelected) font->SetColor(textColor);
    }
    TColor color = AColor;
    bool done = false;
    if (custom) {
        if (AKind == 1)
            DoCustomDrawFooter(ACanvas, ARect, ANode, AColumn, AFooterIndex, text, color, font, alignment, done);
        else
            DoCustomDrawCell(ACanvas, ARect, ANode, AColumn, ASelected, AFocused, AKind == 2, ALastColumn, AFirstColumn,
                             ABrush, text, color, font, alignment, done);
    }
    HBRUSH brush = ABrush;
    if (!done) {
        // A background colour the handler changed gets a temporary brush for the text, which is
        // deleted right after.
        HBRUSH own = color != AColor ? CreateSolidBrush(RGBOf(color)) : nullptr;
        if (own) brush = own;
        DrawCellText(ACanvas, ARect, brush, text, alignment, AMultiLine);
        if (own) DeleteObject(own);
    }
    // The incremental search: the characters typed so far stand out in the focused cell.
    if (AKind == 0 && FSearching && ANode == FFocusedNode && AColumn == GetFocusedColumnAbsoluteIndex() &&
        AColumn == FSearchColumn && !FSearchText.empty()) {
        // With a search colour of clNone, the inverse of the cell's colour is used; a white
        // background, for example, gives black behind the typed characters.
        HDC dc = ACanvas->GetHandle();
        const COLORREF cellBack = RGBOf(color);
        const COLORREF cellText = RGBOf(font->GetColor());
        const COLORREF back = FAutoSearchColor == clNone ? ~cellBack & 0xFFFFFF : RGBOf(FAutoSearchColor);
        const COLORREF fore = FAutoSearchTextColor == clNone ? ~cellText & 0xFFFFFF : RGBOf(FAutoSearchTextColor);
        // typed holds as many leading UTF-8 characters of the cell text as the search text has.
        const std::string typed = Utf8Copy(text, 1, Utf8Length(FSearchText));
        TSize size;
        // The start x comes from the width of the whole text, so the typed prefix lies exactly
        // over the start of the text drawn above.
        GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &size);
        const Integer x = CellTextLeft(ARect, alignment, size.cx);
        const TRect clip(ARect.Left, ARect.Top, ARect.Right - 2, ARect.Bottom);
        const COLORREF oldBack = SetBkColor(dc, back);
        const COLORREF oldText = SetTextColor(dc, fore);
        const int mode = SetBkMode(dc, OPAQUE);
        ExtTextOut(dc, x, ARect.Top + (IsInvertSelect() ? 2 : 1), ETO_CLIPPED, &clip, typed.c_str(), int(typed.size()),
                   nullptr);
        SetBkMode(dc, mode);
        SetTextColor(dc, oldText);
        SetBkColor(dc, oldBack);
        // In RowSelect or InvertSelect, the inset frame is widened by a pixel on each side that
        // borders another cell.
        TRect frame = ARect;
        InflateRect(&frame, -1, -1);
        if (IsRowSelect() || IsInvertSelect()) {
            if (!AFirstColumn) --frame.Left;
            if (!ALastColumn) ++frame.Right;
        }
        DrawFocusRectangle(dc, frame);
    }
}
