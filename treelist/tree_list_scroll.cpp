// The vertical and horizontal extent of the tree list: the layout sizes measured from the fonts,
// row heights, the rows that fit, band and column widths, the top row and the horizontal scroll
// position, the two scroll bars and the scroll messages.

#include <algorithm>
#include <cstdlib>

#include "framework/math_utils.h"
#include "framework/system_metrics.h"
#include "treelist/tree_list.h"

namespace {

// Each helper answers 0 when no image list is assigned, so a missing list adds no width or height
// to the layout metrics.
Integer ImageListWidth(TCustomImageList* List) {
    return List ? List->GetWidth() : 0;
}

Integer ImageListHeight(TCustomImageList* List) {
    return List ? List->GetHeight() : 0;
}

}  // namespace

// ---- measuring -------------------------------------------------------------------------------

TCanvas* TCustomgxTreeList::GetMeasureCanvas() {
    // The memory device context is made on first use, compatible with the screen, and then kept.
    // Every measuring call shares this one canvas and assigns its own font before measuring.
    if (!FMeasureCanvas) {
        FMeasureDC = CreateCompatibleDC(nullptr);
        FMeasureCanvas = new TCanvas;
        FMeasureCanvas->SetHandle(FMeasureDC);
    }
    return FMeasureCanvas;
}

// The text "Wg" has both a capital's height and a descender. The shared canvas keeps this font
// afterwards, so a later measure that relies on the canvas font gets this one.
Integer TCustomgxTreeList::MeasureTextHeight(TFont* Font) {
    TCanvas* canvas = GetMeasureCanvas();
    canvas->GetFont()->Assign(Font);
    return canvas->TextHeight("Wg");
}

namespace {

// Lines of Text laid out word-wrapped (tabs expanded, no prefix characters) Width pixels wide:
// the measured height div LineHeight, at most MaxLineCount unless that is -1.
Integer WrappedLineCount(TCanvas* Canvas, TFont* Font, const std::string& Text, Integer Width, Integer LineHeight,
                         Integer MaxLineCount) {
    // Empty text, a zero line limit or a non-positive line height give 0 lines, which also keeps
    // the division below from dividing by zero.
    if (Text.empty() || MaxLineCount == 0 || LineHeight <= 0) return 0;
    Canvas->GetFont()->Assign(Font);
    // With DT_CALCRECT, DrawText grows the bottom of the rect to fit the wrapped text and draws
    // nothing. The width is at least 1 so the wrap always has a column to work in.
    TRect rect(0, 0, std::max(Width, 1), 0);
    DrawText(Canvas->GetHandle(), Text, &rect, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    // Integer division drops a partial line. For example, a measured height of 50 with a line
    // height of 16 gives 3 lines.
    Integer lines = rect.Height() / LineHeight;
    if (MaxLineCount != -1 && lines > MaxLineCount) lines = MaxLineCount;
    return lines;
}

}  // namespace

Integer TCustomgxTreeList::MeasureLineCount(TFont* Font, const std::string& Text, Integer Width, Integer TextHeight,
                                            Integer MaxLineCount, Integer GridWidth) {
    // The text gets the column width less the grid width and a 4-pixel margin. For example, a
    // 100-pixel column with a 1-pixel grid wraps at 95 pixels.
    return WrappedLineCount(GetMeasureCanvas(), Font, Text, Width - GridWidth - 4, TextHeight, MaxLineCount);
}

// A column without its own font answers 0, so only columns with their own fonts can raise the row
// line height above the list font's.
Integer TCustomgxTreeList::GetColumnLineHeight(TCanvas* /*Canvas*/, Integer Column) {
    if (!IsColumnFontAssigned(Column)) return 0;
    return MeasureTextHeight(GetColumnFont(Column)) + 3;
}

// The tallest own-font line over the shown columns. It is 0 when no shown column has its own font.
Integer TCustomgxTreeList::GetMaxColumnLineHeight(TCanvas* Canvas) {
    Integer highest = 0;
    ForEachShownColumn([&](Integer, Integer, Integer, Integer Column) {
        highest = std::max(highest, GetColumnLineHeight(Canvas, Column));
    });
    return highest;
}

// ---- the layout ------------------------------------------------------------------------------

void TCustomgxTreeList::CalcLayoutMetrics() {
    // While loading or destroying, nothing is measured and every stored metric keeps its old
    // value.
    if (IsLoading() || IsDestroying()) return;
    // The standard look adds one pixel to the band, header and footer panels.
    const Integer standard = FLookAndFeel == lfStandard ? 1 : 0;
    FLayoutBandRows = GetBandRowCount();
    FLayoutHeaderRows = GetHeaderPanelRowCount();
    FLayoutHeaderLines = GetHeaderMinRowCount();
    FBandTextHeight = MeasureTextHeight(FBandFont);
    // For example, a band text height of 13 with two band rows in the standard look gives 13 * 2 +
    // 5 + 1 = 32.
    FBandPanelHeight = FShowBands ? FBandTextHeight * FLayoutBandRows + 5 + standard : 0;
    FHeaderRowHeight = MeasureTextHeight(FHeaderFont) * FLayoutHeaderLines + 5 + standard;
    FHeaderPanelHeight = FShowHeader ? FHeaderRowHeight * FLayoutHeaderRows : 0;
    FDragArrowRect = TRect(0, 0, 11, FHeaderRowHeight + 18);
    FGroupPanelHeight = GetGroupPanelHeight();
    FIndicatorWidth = FShowIndicator ? GetGrIndicatorWidth() : 0;
    FTextHeight = MeasureTextHeight(GetFont());
    // This is measured after the font assignment on the line above, so it uses the list font. It
    // is also the horizontal line-scroll step in WMHScroll.
    FDigitWidth = GetMeasureCanvas()->TextWidth("0");
    FFooterCellHeight = FTextHeight + 7;
    FFooterPanelHeight = FShowFooter ? FFooterCellHeight * FLayoutHeaderRows + 3 + standard : 0;
    const Integer grid = FShowGrid && FShowPreviewGrid ? 1 : 0;
    // Unlike the footer panel, the row footer height is set whatever FShowFooter is.
    // GetRowFooterCount decides whether any row uses it.
    FRowFooterHeight = FFooterCellHeight * FLayoutHeaderRows + 2 + grid;
    FImageWidth = ImageListWidth(FImages);
    FImageHeight = ImageListHeight(FImages);
    FStateImageWidth = ImageListWidth(FStateImages);
    FStateImageHeight = ImageListHeight(FStateImages);

    // The least row line: a text line with its margins, a button, the images and the columns'
    // own fonts.
    Integer least = std::max(FTextHeight + 3, 16);
    // An image taller than all header rows of text lines sets the line height. For example, least
    // 16 with a 1-pixel grid and one header row gives 17, so a 20-pixel image makes least 20. The
    // grid is added later, giving 21.
    for (const Integer image : {FImageHeight, FStateImageHeight})
        if ((least + grid) * FLayoutHeaderRows < image) least = image;
    const Integer columns = GetMaxColumnLineHeight(GetMeasureCanvas());
    // A column font taller than the line, grid included, sets the line height instead.
    if (least + grid < columns) least = columns;
    least += grid;
    if (IsInvertSelect()) least += 2;
    FMinRowLineHeight = least;
    // The default row height is never below the least line. An unassigned default always follows
    // the least line.
    if (!FDefaultRowHeightAssigned || FDefaultRowHeight < least) FDefaultRowHeight = least;
    // A default equal to the least line counts as unassigned again, so it follows the least line
    // on later recalculations.
    if (FDefaultRowHeight == least) FDefaultRowHeightAssigned = false;

    // The new item row exists only with a single header row and at least one visible band. It is
    // the default row height plus 6 in the standard look, or plus 5 otherwise.
    FNewItemRowHeight = FShowNewItemRow && GetVisibleBandCount() > 0 && FLayoutHeaderRows == 1
                            ? FDefaultRowHeight + (standard ? 6 : 5)
                            : 0;
    FPreviewTextHeight = MeasureTextHeight(FPreviewFont);
    FStandardPaint = FPaintStyle == psStandard;

    // The order matters here. UpdateScrollBars recounts the visible rows before
    // ClampScrollPositions reads FFullVisibleRowCount. The cache is then refreshed, and refreshed
    // a second time only if AfterLayoutChanged left it unbuilt. Scroll bars are removed only once
    // the final sizes are known.
    ClearCache();
    PrepareLayout();
    // The scroll bars walk the displayed rows: through the display order, not node by node.
    BuildDisplayOrder();
    UpdateScrollBars();
    ClampScrollPositions();
    RefreshCache();
    AfterLayoutChanged();
    if (!FCacheBuilt) RefreshCache();
    RemoveUnneededScrollBars();
    Invalidate();
}

// The height left for rows after the group, band, header, new item and footer panels. It is 0
// rather than negative when the panels fill the client area.
Integer TCustomgxTreeList::GetRowsHeight() {
    const TRect client = GetClientRect();
    const Integer height = client.Height() - FGroupPanelHeight - FBandPanelHeight - FHeaderPanelHeight -
                           (IsNewItemRowVisible() ? FNewItemRowHeight : 0) - FFooterPanelHeight;
    return std::max(height, 0);
}

// ---- row heights -----------------------------------------------------------------------------

Integer TCustomgxTreeList::CalcRowHeight(TgxTreeListNode* Node, Integer LineHeight, bool NoCache) {
    // A stored height of 0 means nothing is stored. A stored height is returned whatever
    // LineHeight is passed, until the node's cached value is replaced.
    if (UseRowHeightCache() && !NoCache && Node && Node->GetCachedRowHeight() != 0) return Node->GetCachedRowHeight();
    const bool preview = IsPreviewVisible();
    const Integer previewLines = preview ? GetPreviewLineCount(Node) : 0;
    const Integer gridWidth = FShowGrid ? GetRowSeparatorLineWidth() : 0;
    const bool previewGrid = FShowGrid && FShowPreviewGrid;
    // Auto height applies only to single-header-row layouts without preview. GetRowLineCount may
    // replace lineHeight through DoCalcRowLineHeight.
    if (!preview && FLayoutHeaderRows == 1 && IsRowAutoHeight()) {
        Integer lineHeight = LineHeight;
        const Integer lines = GetRowLineCount(Node, lineHeight);
        // When no handler changed the line height, each extra wrapped line adds one text height.
        // For example, a 17-pixel line, 13-pixel text and 3 lines give 17 + 2 * 13 = 43. A larger
        // line height from a handler wins through the max below.
        if (lines > 1 && lineHeight == LineHeight) LineHeight += (lines - 1) * FTextHeight;
        LineHeight = std::max(LineHeight, lineHeight);
    }
    // The grid line below the row starts the sum; a group row counts it once.
    Integer height = gridWidth;
    const bool group = IsGroupNode(Node);
    if (group)
        height += LineHeight;
    else
        height += FLayoutHeaderRows * LineHeight + previewLines * FPreviewTextHeight +
                  (previewLines > 0 && previewGrid ? 1 : 0);
    // An Outlook-style parent row without a grid gets one extra pixel.
    if (!FShowGrid && Node && Node->GetHasChildren() && FPaintStyle == psOutlook) ++height;
    if (previewLines > 0 && !group) height += 2;
    // For example, a 1-pixel grid, an 18-pixel line, one header row and 2 preview lines of 13 with
    // the preview grid give 1 + 18 + 26 + 1, plus 2 for the preview, minus 1, which is 47.
    if (previewGrid) --height;
    height += GetRowFooterCount(Node) * FRowFooterHeight;
    // Heights computed with NoCache are returned without being stored, so they do not replace a
    // cached value.
    if (!NoCache && Node) Node->SetCachedRowHeight(height);
    return height;
}

Integer TCustomgxTreeList::GetRowFooterCount(TgxTreeListNode* Node) {
    // Only a childless node that is its parent's last child closes footer levels.
    if (!IsShowRowFooter() || !Node || Node->GetCount() > 0 || !Node->IsLast()) return 0;
    Integer count = 0;
    // The walk climbs while each ancestor is its parent's last child, counting the levels that
    // have a footer. For example, if B and its parent A both have footer levels, and B is last but
    // A is not, the count is 2 and the walk stops after A.
    for (TgxTreeListNode* parent = Node->GetParent(); parent; parent = parent->GetParent()) {
        if (IsLevelFooter(parent->GetLevel())) ++count;
        if (!parent->IsLast()) break;
    }
    return count;
}

Integer TCustomgxTreeList::GetRowFooterLevel(TgxTreeListNode* Node, Integer Index) {
    // Out-of-range indexes give -1. The walk below matches GetRowFooterCount's, so indexes 0 up to
    // the count minus 1 map to footer levels, innermost first.
    if (Index < 0 || Index >= GetRowFooterCount(Node)) return -1;
    for (TgxTreeListNode* parent = Node->GetParent(); parent; parent = parent->GetParent()) {
        const Integer level = parent->GetLevel();
        // The post-decrement compares before counting down, so Index 1 passes the first footer
        // level and returns the second.
        if (IsLevelFooter(level) && Index-- == 0) return level;
        if (!parent->IsLast()) break;
    }
    return -1;
}

Integer TCustomgxTreeList::GetRowLineCount(TgxTreeListNode* Node, Integer& LineHeight) {
    // A group row is always one line.
    if (IsGroupNode(Node)) return 1;
    const Integer grid = FShowGrid && FShowPreviewGrid ? 1 : 0;
    Integer treeStart = 0;
    Integer treeEnd = 0;
    GetNodeIndent(Node, treeStart, treeEnd);
    // The count starts at -1, so a node with no shown columns answers -1. In CalcRowHeight that
    // adds no extra lines.
    Integer highest = -1;
    std::string text;
    ForEachShownColumn([&](Integer Band, Integer, Integer Position, Integer Column) {
        GetCellText(Node, Column, text);
        Integer width = CalcColumnWidth(Column);
        // The first column of the first band holds the tree, so the width taken by the node's
        // indent is not available for text there.
        if (Band == 0 && Position == 0) width -= treeEnd;
        Integer lines = 0;
        // A handler may give both the line count and the line height. LineHeight is shared across
        // the columns, so one column's handler changes it for the columns measured after it.
        if (!DoCalcRowLineHeight(Node, Column, text, width, FTextHeight, FMaxRowLineCount, IsInvertSelect(), grid != 0,
                                 lines, LineHeight))
            lines = MeasureLineCount(GetFont(), text, width, FTextHeight, FMaxRowLineCount, grid);
        highest = std::max(highest, lines);
    });
    return highest;
}

Integer TCustomgxTreeList::GetPreviewLineCount(TgxTreeListNode* Node) {
    // PreviewLines -1 means "as many as the text needs" when the lines are measured, and gives
    // no preview lines otherwise: a row never gets shorter than its text.
    if (!Node || !IsAutoCalcPreviewLines()) return std::max(FPreviewLines, 0);
    std::string text;
    GetPreviewText(Node, text);
    if (text.empty()) return 0;
    Integer treeStart = 0;
    Integer treeEnd = 0;
    GetNodeIndent(Node, treeStart, treeEnd);
    // The preview spans all bands, less the grid line, the node's tree indent and FIndentDesc.
    const Integer width = GetBandsWidth() - (FShowGrid ? 1 : 0) - treeEnd - FIndentDesc;
    return std::max(WrappedLineCount(GetMeasureCanvas(), FPreviewFont, text, width, FPreviewTextHeight, FPreviewLines),
                    0);
}

// ---- the rows that fit -----------------------------------------------------------------------

Integer TCustomgxTreeList::CalcVisibleRows(TgxTreeListNode* StartNode, Integer Height, Integer& FullCount,
                                           Integer& Count) {
    Integer sum = 0;
    FullCount = 0;
    Count = 0;
    // A row that does not wholly fit is counted as partly visible and ends the walk.
    auto take = [&](TgxTreeListNode* Node) {
        const Integer h = CalcRowHeight(Node, FDefaultRowHeight, false);
        if (sum + h <= Height) {
            sum += h;
            ++FullCount;
            ++Count;
            return true;
        }
        if (sum <= Height) ++Count;
        sum += h;
        return false;
    };
    bool open = true;
    for (TgxTreeListNode* node = StartNode; node && open; node = GetNextVisible(node)) open = take(node);
    // The page is filled upwards when the rows after the start do not fill it.
    if (open)
        for (TgxTreeListNode* node = GetPrevVisible(StartNode); node && open; node = GetPrevVisible(node))
            open = take(node);
    // Both counts are at least 1, even with no rows or a first row taller than the area. The
    // returned sum includes the partly visible row, so it can exceed Height.
    FullCount = std::max(FullCount, 1);
    Count = std::max(Count, 1);
    return sum;
}

void TCustomgxTreeList::UpdateVisibleRowCounts() {
    // These counts, taken from the current top row, are the page size used by the scroll bars and
    // by page scrolling.
    CalcVisibleRows(FTopVisibleNode, GetRowsHeight(), FFullVisibleRowCount, FVisibleRowCount);
}

bool TCustomgxTreeList::IsLastVisibleNode(TgxTreeListNode* Node) {
    // A null node is never the last visible node.
    return Node && Node == GetAbsoluteNode(GetAbsoluteCount() - 1);
}

// ---- vertical scrolling ----------------------------------------------------------------------

Integer TCustomgxTreeList::GetTopIndex() const {
    // -1 when there is no top row.
    return FTopVisibleNode ? GetAbsoluteIndex(FTopVisibleNode) : -1;
}

// A negative Rows sums the heights of rows from the top downwards, giving a negative distance
// (content moves up). A positive Rows sums the rows above the top. For example, Rows -2 with rows
// of 18 and 20 gives -38. The walk stops early when rows run out.
Integer TCustomgxTreeList::GetScrollDistance(Integer Rows) {
    Integer distance = 0;
    TgxTreeListNode* node = FTopVisibleNode;
    if (Rows < 0) {
        for (Integer i = 0; i < -Rows && node; ++i, node = GetNextVisible(node))
            distance -= CalcRowHeight(node, FDefaultRowHeight, false);
    } else {
        node = GetPrevVisible(node);
        for (Integer i = 0; i < Rows && node; ++i, node = GetPrevVisible(node))
            distance += CalcRowHeight(node, FDefaultRowHeight, false);
    }
    return distance;
}

void TCustomgxTreeList::SetTopIndex(Integer Index) {
    // The editor is hidden even when the top row does not change.
    HideEditor();
    const Integer old = GetTopIndex();
    if (Index == old) return;
    if (Index < 0) Index = 0;
    const Integer count = GetAbsoluteCount();
    // With fewer than two rows there is nothing to scroll.
    if (count < 2) return;
    // Past the end means the last row: the page is measured from a row that exists.
    if (Index > count - 1) Index = count - 1;
    Integer full = 0;
    Integer visible = 0;
    CalcVisibleRows(GetAbsoluteNode(Index), GetRowsHeight(), full, visible);
    // The top is pulled back so the page stays full. For example, with 50 rows, a page of 10 full
    // rows and index 45, the top becomes 40. The page measured at row 45 fills upwards, so it
    // still counts 10 rows.
    if (Index + full > count) Index = std::max(count - full, 0);
    if (Index == old) return;

    // The focused row's rectangle is taken before the top changes, so its old place can be
    // repainted.
    const bool focusOnScreen = FFocusedNode && HandleAllocated();
    const TRect oldFocus = focusOnScreen ? GetNodeRect(FFocusedNode) : TRect();
    // The rows between the two tops are measured while the old top still stands.
    const Integer moved = std::abs(old - Index);
    // A distance is measured only for a known old top and a move of at most one page plus one row.
    // Otherwise it stays 0.
    const Integer distance = old >= 0 && moved <= std::max(FVisibleRowCount, FFullVisibleRowCount) + 1
                                 ? GetScrollDistance(old - Index)
                                 : 0;
    ChangeTopVisibleNode(GetAbsoluteNode(Index));
    UpdateScrollBars();
    // While updating, or without a window, only the top row and the scroll bars change.
    if (IsUpdating() || !HandleAllocated()) return;
    if (oldFocus.Top >= 0 && oldFocus.Bottom > oldFocus.Top) InvalidateArea(oldFocus);
    if (focusOnScreen) InvalidateNode(FFocusedNode);
    // The whole list is repainted when there was no old top, when the move is more than a page, or
    // when rows moved but no distance was measured.
    if (old < 0 || moved > FFullVisibleRowCount || (distance == 0 && moved > 0)) {
        Invalidate();
        return;
    }
    // Drag images are hidden while the window contents scroll, so they are not copied along with
    // the rows.
    HideDragImages();
    ScrollVert(distance);
    ShowDragImages();
}

void TCustomgxTreeList::ScrollVert(Integer DY) {
    if (!HandleAllocated()) return;
    const TRect rows = GetRowsAreaRect();
    // Only the rows area moves. SW_INVALIDATE marks the uncovered strip for painting.
    ScrollWindowEx(this, 0, DY, &rows, &rows, nullptr, SW_INVALIDATE);
    if (FPaintStyle == psStandard && FTreeLineStyle == tlDot && GetVisibleBandCount() > 0) {
        // Dotted lines scrolled by an odd distance would be out of phase: they are drawn again.
        const TgxTreeListAreaInfo area = CalcRectInfo();
        // The strip runs to the end of the first band and its group indent. It moves with the
        // horizontal position unless a left fixed band stays in place.
        Integer right = area.RowsRect.Left + CalcBandWidth(0) + GetGroupIndent();
        if (GetLeftFixedBand() < 0) right -= FLeftCoord;
        const TRect strip(area.RowsRect.Left, area.RowsRect.Top, std::min(right, area.RowsRect.Right),
                          area.RowsRect.Bottom);
        if (strip.Right > strip.Left) InvalidateArea(strip);
    }
}

Integer TCustomgxTreeList::GetTopIndexForLastRow(Integer Index) {
    // Finds the top index that shows row Index as the last full row. For example, with a height of
    // 100 and 30-pixel rows, Index and the two rows above fill 90, and a third would make 120, so
    // the top is Index - 2.
    TgxTreeListNode* node = GetAbsoluteNode(Index);
    // Without that row, the page size gives the estimate.
    if (!node) return std::max(Index - FFullVisibleRowCount + 1, 0);
    const Integer height = GetRowsHeight();
    Integer total = CalcRowHeight(node, FDefaultRowHeight, false);
    Integer top = Index;
    for (node = GetPrevVisible(node); node; node = GetPrevVisible(node)) {
        const Integer h = CalcRowHeight(node, FDefaultRowHeight, false);
        if (total + h > height) break;
        total += h;
        --top;
    }
    return top >= 0 ? top : Index - FFullVisibleRowCount + 1;
}

void TCustomgxTreeList::ResetToFirstNode() {
    TgxTreeListNode* first = GetFirstNode();
    // Focus and the top row both go to the first node. Nothing is repainted and the scroll bars
    // are not updated here.
    FFocusedNode = first;
    ChangeTopVisibleNode(first);
}

// ---- horizontal scrolling --------------------------------------------------------------------

void TCustomgxTreeList::SetLeftCoord(Integer Value) {
    // The editor is hidden even when the position does not change.
    HideEditor();
    if (Value == FLeftCoord) return;
    if (Value < 0) Value = 0;
    const Integer bands = GetScrollableBandsWidth();
    const Integer area = GetScrollableAreaWidth();
    // The position is clamped to 0 through bands minus area. For example, scrollable bands 800
    // pixels wide in a 300-pixel area allow at most 500.
    if (Value + area > bands) Value = std::max(bands - area, 0);
    if (Value == FLeftCoord) return;
    const Integer old = FLeftCoord;
    FLeftCoord = Value;
    UpdateScrollBars();
    // During an update only the position and scroll bars change, and DoChangeLeftCoord is not
    // called.
    if (IsUpdating()) return;
    if (HandleAllocated()) {
        // A footer, a move wider than the area, or a fixed band makes the whole list repaint
        // instead of scrolling pixels.
        if (FShowFooter || std::abs(old - Value) > area || GetLeftFixedBand() >= 0 || GetRightFixedBand() >= 0) {
            Invalidate();
        } else {
            HideDragImages();
            ScrollHorz(old - Value);
            ShowDragImages();
        }
    }
    DoChangeLeftCoord();
}

void TCustomgxTreeList::ScrollHorz(Integer DX) {
    if (!HandleAllocated()) return;
    const TRect area = GetScrollableRect();
    // Only the scrollable rect moves, so the indicator, the group panel and any fixed bands stay
    // in place.
    ScrollWindowEx(this, DX, 0, &area, &area, nullptr, SW_INVALIDATE);
}

void TCustomgxTreeList::MakeBandVisible(Integer VisibleBand) {
    // With fewer than two bands, or for a fixed band, nothing scrolls.
    if (VisibleBand < 0 || VisibleBand >= GetVisibleBandCount() || GetVisibleBandCount() < 2) return;
    if (VisibleBand == GetLeftFixedBand() || VisibleBand == GetRightFixedBand()) return;
    const Integer left = GetBandOffset(VisibleBand);
    // The band offset already holds the group indent for later bands, so only the first band adds
    // it here.
    const Integer right = left + CalcBandWidth(VisibleBand) + (VisibleBand == 0 ? GetGroupIndent() : 0);
    const Integer width = GetScrollableAreaWidth();
    if (left >= FLeftCoord && right <= FLeftCoord + width) return;
    // A band left of the view is aligned to the left edge. Otherwise its right edge is aligned to
    // the area's right, but never past its left. For example, left 400, right 700 and a 200-pixel
    // area scroll to min(400, 500) = 400, so the band's left part shows.
    SetLeftCoord(left >= FLeftCoord ? std::min(left, right - width) : left);
}

void TCustomgxTreeList::MakeColumnVisible(Integer Column) {
    // Column is a visible index. The search below uses the absolute index.
    const Integer column = VisibleToAbsoluteIndex(Column);
    if (column < 0) return;
    Integer band = -1;
    Integer row = -1;
    Integer position = -1;
    // The column's band, band row and position in that row are found among the shown columns. A
    // column not shown leaves the band at -1 and nothing scrolls.
    ForEachShownColumn([&](Integer Band, Integer Row, Integer Position, Integer Index) {
        if (Index == column) {
            band = Band;
            row = Row;
            position = Position;
        }
    });
    if (band < 0 || band == GetLeftFixedBand() || band == GetRightFixedBand()) return;
    Integer left = GetBandOffset(band);
    // The column starts at its band's offset plus the widths of the columns before it in the same
    // band row.
    for (Integer i = 0; i < position; ++i) left += CalcColumnWidth(GetBandRowColumnIndex(band, row, i));
    const Integer right = left + CalcColumnWidth(column);
    const Integer width = GetScrollableAreaWidth();
    if (left >= FLeftCoord && right <= FLeftCoord + width) return;
    SetLeftCoord(left >= FLeftCoord ? std::min(left, right - width) : left);
}

// ---- band and column widths ------------------------------------------------------------------

Integer TCustomgxTreeList::GetBandMinWidth(Integer VisibleBand) {
    // A sizable band starts from its minimum width, and any other band starts from its own width.
    // Either is raised to the widest band row's sum of column minimums.
    Integer width = IsBandSizing(VisibleBand) ? GetVisibleBandMinWidth(VisibleBand) : GetVisibleBandWidth(VisibleBand);
    const Integer rows = GetBandUsedRowCount(VisibleBand);
    for (Integer row = 0; row < rows; ++row) {
        Integer sum = 0;
        for (Integer i = 0; i < GetBandRowColumnCount(VisibleBand, row); ++i)
            sum += GetColumnMinWidth(GetBandRowColumnIndex(VisibleBand, row, i));
        width = std::max(width, sum);
    }
    return width;
}

Integer TCustomgxTreeList::GetBandPreferredWidth(Integer VisibleBand) {
    Integer width = 0;
    // With header widths, the preferred width is the widest band row's sum of column widths. A
    // result of 0 falls back to the band's width, and it is never below the band minimum.
    if (IsBandHeaderWidth()) {
        const Integer rows = GetBandUsedRowCount(VisibleBand);
        for (Integer row = 0; row < rows; ++row) {
            Integer sum = 0;
            for (Integer i = 0; i < GetBandRowColumnCount(VisibleBand, row); ++i)
                sum += GetColumnWidth(GetBandRowColumnIndex(VisibleBand, row, i));
            width = std::max(width, sum);
        }
    }
    if (width == 0) width = GetVisibleBandWidth(VisibleBand);
    return std::max(width, GetBandMinWidth(VisibleBand));
}

Integer TCustomgxTreeList::GetBandsWidth() {
    const Integer bands = GetVisibleBandCount();
    if (bands == 0) return 0;
    const Integer indent = GetGroupIndent();
    // Without auto width, the bands keep their computed widths plus the group indent.
    if (!IsAutoWidth()) {
        Integer width = indent;
        for (Integer band = 0; band < bands; ++band) width += CalcBandWidth(band);
        return width;
    }
    const Integer client = GetClientRect().Width() - FIndicatorWidth;
    Integer least = indent;
    bool sizable = false;
    for (Integer band = 0; band < bands; ++band) {
        least += GetBandMinWidth(band);
        sizable = sizable || IsBandSizing(band);
    }
    // With auto width, the bands fill the client width less the indicator. For example, a
    // 600-pixel client with a 12-pixel indicator gives 588. The sum of minimums is used when it is
    // wider, or when no band is sizable.
    return client < least || !sizable ? least : client;
}

Integer TCustomgxTreeList::CalcBandWidth(Integer VisibleBand) {
    if (!IsAutoWidth()) return GetBandPreferredWidth(VisibleBand);
    const Integer bands = GetVisibleBandCount();
    if (VisibleBand < 0 || VisibleBand >= bands) return 0;
    const Integer total = GetBandsWidth() - GetGroupIndent();
    // The last band takes what the other bands leave, so auto widths add up to exactly the total.
    // It is 0 if they already use it all.
    if (VisibleBand == bands - 1) {
        Integer width = total;
        for (Integer band = 0; band < bands - 1; ++band) width -= CalcBandWidth(band);
        return std::max(width, 0);
    }
    const Integer preferred = GetBandPreferredWidth(VisibleBand);
    if (!IsBandSizing(VisibleBand)) return preferred;
    Integer preferredSum = 0;
    Integer leastSum = 0;
    for (Integer band = 0; band < bands; ++band) {
        preferredSum += GetBandPreferredWidth(band);
        leastSum += GetBandMinWidth(band);
    }
    // The preferred widths of the sizable bands that get more than their minimum.
    Integer growingSum = 0;
    for (Integer band = 0; band < bands; ++band) {
        const Integer p = GetBandPreferredWidth(band);
        // A sizable band grows when its proportional share of the total exceeds its minimum.
        if (IsBandSizing(band) && GetBandMinWidth(band) < MulDiv(total, p, preferredSum)) growingSum += p;
    }
    const Integer share = MulDiv(total, preferred, preferredSum);
    const Integer least = GetBandMinWidth(VisibleBand);
    Integer width;
    // When every band grows, each takes its proportional share. Otherwise a growing band gets its
    // minimum plus its part of the space beyond all minimums, and the others get their minimum.
    // For example, a total of 600 with preferred widths 100, 200 and 300, all growing, gives band
    // 0 a width of 100.
    if (preferredSum == growingSum)
        width = share;
    else if (least < share)
        width = least + MulDiv(total - leastSum, preferred, growingSum);
    else
        width = least;
    // MulDiv answers -1 for a zero divisor: a band is never narrower than nothing.
    return std::max(width, 0);
}

Integer TCustomgxTreeList::CalcColumnWidth(Integer Column) {
    const Integer band = GetVisibleBandIndex(GetColumnBandIndex(Column));
    // A column whose band is not visible keeps its own width.
    if (band < 0) return GetColumnWidth(Column);
    // The band row that holds the column.
    Integer row = -1;
    for (Integer r = 0; r < GetBandUsedRowCount(band) && row < 0; ++r)
        for (Integer i = 0; i < GetBandRowColumnCount(band, r); ++i)
            if (GetBandRowColumnIndex(band, r, i) == Column) row = r;
    if (row < 0) return GetColumnWidth(Column);
    const Integer count = GetBandRowColumnCount(band, row);
    const Integer bandWidth = CalcBandWidth(band);
    Integer width = bandWidth;
    Integer widthSum = 0;
    Integer leastSum = 0;
    for (Integer i = 0; i < count; ++i) {
        const Integer column = GetBandRowColumnIndex(band, row, i);
        widthSum += GetColumnWidth(column);
        leastSum += GetColumnMinWidth(column);
    }
    // The widths of the sizable columns whose share is above their minimum, and whether some
    // sizable column's share is not.
    Integer growingSum = 0;
    bool held = false;
    for (Integer i = 0; i < count; ++i) {
        const Integer column = GetBandRowColumnIndex(band, row, i);
        if (!IsColumnSizing(column)) continue;
        // These two figures are taken once from the full band row, before the loop below takes
        // fixed columns out of the pool.
        if (MulDiv(width, GetColumnWidth(column), widthSum) > GetColumnMinWidth(column))
            growingSum += GetColumnWidth(column);
        else
            held = true;
    }
    const Integer indent = band == 0 ? GetGroupIndent() : 0;
    Integer given = 0;
    for (Integer i = 0; i < count; ++i) {
        const Integer column = GetBandRowColumnIndex(band, row, i);
        Integer result;
        // The last column takes the band width left by the others, so the row fills its band
        // exactly.
        if (i == count - 1) {
            result = bandWidth - given;
        } else if (!IsColumnSizing(column)) {
            result = GetColumnWidth(column);
            width -= result;
            widthSum -= result;
            leastSum -= GetColumnMinWidth(column);
        } else {
            // For example, a 300-pixel band with a fixed column of 100 and two sizable columns of
            // 100 (minimum 20) gives 100, then 200 * 100 / 200 = 100, and the last column takes
            // 300 - 200 = 100.
            const Integer share = MulDiv(width, GetColumnWidth(column), widthSum);
            const Integer least = GetColumnMinWidth(column);
            if (growingSum == widthSum)
                result = share;
            else if (least >= share)
                result = least;
            else if (held)
                result = least + MulDiv(width - leastSum, GetColumnWidth(column), growingSum);
            else
                result = share;
        }
        result = std::max(result, 0);
        // The first column of the first band gets the group indent added to its answer. The indent
        // is not part of the widths shared inside the band.
        if (column == Column) return result + (i == 0 ? indent : 0);
        given += result;
    }
    return GetColumnWidth(Column);
}

Integer TCustomgxTreeList::GetBandOffset(Integer VisibleBand) {
    const Integer bands = GetVisibleBandCount();
    if (bands < 2 || VisibleBand < 0 || VisibleBand >= bands) return 0;
    const Integer leftFixed = GetLeftFixedBand();
    // Fixed bands do not scroll, so they have no offset.
    if (VisibleBand == leftFixed || VisibleBand == GetRightFixedBand()) return 0;
    const Integer first = leftFixed >= 0 ? leftFixed + 1 : 0;
    // Offsets count from the first scrolling band. The group indent comes first when the first
    // band scrolls too.
    Integer offset = first == 0 && VisibleBand > 0 ? GetGroupIndent() : 0;
    for (Integer band = first; band < VisibleBand; ++band) offset += CalcBandWidth(band);
    return offset;
}

Integer TCustomgxTreeList::GetScrollableBandsWidth() {
    Integer width = GetBandsWidth();
    const Integer leftFixed = GetLeftFixedBand();
    const Integer rightFixed = GetRightFixedBand();
    // A left fixed band takes the group indent out of scrolling along with its own width.
    if (leftFixed >= 0) width -= CalcBandWidth(leftFixed) + GetGroupIndent();
    if (rightFixed >= 0) width -= CalcBandWidth(rightFixed);
    return width;
}

TRect TCustomgxTreeList::GetScrollableRect() {
    TRect rect = GetClientRect();
    if (FShowIndicator) rect.Left += FIndicatorWidth;
    rect.Top += FGroupPanelHeight;
    // Fixed bands are taken out of the rect only without auto width.
    if (!IsAutoWidth()) {
        const Integer leftFixed = GetLeftFixedBand();
        const Integer rightFixed = GetRightFixedBand();
        if (leftFixed >= 0) rect.Left += CalcBandWidth(leftFixed) + GetGroupIndent();
        if (rightFixed >= 0) rect.Right -= CalcBandWidth(rightFixed);
    }
    // The width is never negative.
    if (rect.Right < rect.Left) rect.Right = rect.Left;
    return rect;
}

Integer TCustomgxTreeList::GetScrollableAreaWidth() {
    return GetScrollableRect().Width();
}

// ---- scroll bars -----------------------------------------------------------------------------

void TCustomgxTreeList::GetVertScrollInfo(Integer& Min, Integer& Max, Integer& Page, Integer& Pos) {
    const Integer count = GetAbsoluteCount();
    Min = 0;
    Page = FFullVisibleRowCount;
    // The range is in rows. It is 0 to 0 when every row fits, so the bar has nothing to scroll.
    // The position is the top index, which may be -1 with no rows.
    Max = count > FFullVisibleRowCount ? count - 1 : 0;
    Pos = GetTopIndex();
}

void TCustomgxTreeList::UpdateScrollBars() {
    if (!HandleAllocated()) return;
    // Showing or hiding one bar changes the client area and so the other bar's range. The second
    // pass lets each bar see the other's result.
    UpdateVertScrollBar();
    UpdateHorzScrollBar();
    UpdateVertScrollBar();
    UpdateHorzScrollBar();
}

namespace {

// Sets a window scroll bar only when one of its values differs.
void SetScrollBarWhenChanged(TWinControl* Control, Integer Bar, Integer Min, Integer Max, Integer Page, Integer Pos) {
    TScrollInfo current;
    current.fMask = SIF_ALL;
    GetScrollInfo(Control, Bar, current);
    // A top index of -1 is raised to the range minimum.
    Pos = std::max(Pos, Min);
    // The bar is left alone when nothing differs, which avoids redundant scroll bar updates.
    if (current.nMin == Min && current.nMax == Max && Integer(current.nPage) == Page && current.nPos == Pos) return;
    TScrollInfo info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = Min;
    info.nMax = Max;
    info.nPage = UINT(std::max(Page, 0));
    info.nPos = Pos;
    SetScrollInfo(Control, Bar, info, true);
}

}  // namespace

void TCustomgxTreeList::UpdateVertScrollBar() {
    if (!HandleAllocated()) return;
    // The row counts are updated even without a vertical bar, because page scrolling and clamping
    // read them.
    UpdateVisibleRowCounts();
    if (!HasVertScrollBar()) return;
    Integer min = 0;
    Integer max = 0;
    Integer page = 0;
    Integer pos = 0;
    GetVertScrollInfo(min, max, page, pos);
    HideDragImages();
    SetScrollBarWhenChanged(this, SB_VERT, min, max, page, pos);
    ShowDragImages();
}

void TCustomgxTreeList::UpdateHorzScrollBar() {
    if (!HandleAllocated() || !HasHorzScrollBar()) return;
    const Integer page = GetScrollableAreaWidth();
    const Integer width = GetScrollableBandsWidth();
    HideDragImages();
    // The range spans the scrollable bands width when it is wider than the area, and is 0
    // otherwise. The page is the area width.
    SetScrollBarWhenChanged(this, SB_HORZ, 0, page < width ? width - 1 : 0, page, FLeftCoord);
    ShowDragImages();
}

void TCustomgxTreeList::ClampScrollPositions() {
    if (!HandleAllocated()) return;
    const Integer count = GetAbsoluteCount();
    // The top is pulled back so no page ends in empty space below the last row.
    if (GetTopIndex() + FFullVisibleRowCount > count) SetTopIndex(std::max(count - FFullVisibleRowCount, 0));
    const Integer area = GetScrollableAreaWidth();
    const Integer bands = GetScrollableBandsWidth();
    if (area < bands) {
        if (FLeftCoord + area > bands) {
            // The position is set directly here, without scrolling pixels, updating the bars or
            // calling DoChangeLeftCoord, and the list is repainted.
            FLeftCoord = bands - area;
            Invalidate();
        }
    } else if (FLeftCoord != 0) {
        SetLeftCoord(0);
    }
}

void TCustomgxTreeList::RemoveUnneededScrollBars() {
    if (!HandleAllocated() || KeepScrollBars()) return;
    // Both bars are removed together, and only when both show and neither would be needed once the
    // other is gone.
    if (!ScrollBarState(SB_HORZ).Shown || !ScrollBarState(SB_VERT).Shown) return;
    Integer full = 0;
    Integer count = 0;
    // The rows are counted as if the horizontal bar's height were returned to them. The bands are
    // compared as if the vertical bar's width were returned.
    CalcVisibleRows(FTopVisibleNode, GetRowsHeight() + GetSystemMetrics(SM_CYHSCROLL), full, count);
    if (GetAbsoluteCount() > full) return;
    if (GetScrollableBandsWidth() > GetScrollableAreaWidth() + GetSystemMetrics(SM_CXVSCROLL)) return;
    ShowScrollBar(this, SB_BOTH, false);
}

// ---- messages --------------------------------------------------------------------------------

namespace {

// Where the thumb of a window scroll bar is being dragged.
Integer TrackPosition(TWinControl* Control, Integer Bar) {
    TScrollInfo info;
    // SIF_TRACKPOS gives the thumb position while it is dragged, not the bar's last set position.
    info.fMask = SIF_TRACKPOS;
    GetScrollInfo(Control, Bar, info);
    return info.nTrackPos;
}

}  // namespace

void TCustomgxTreeList::WMVScroll(TMessage& Message) {
    if (!CanScroll()) return;
    const Integer count = GetAbsoluteCount();
    const Integer top = GetTopIndex();
    Integer index;
    switch (ScrollCode(Message)) {
    case SB_LINEUP: index = top - 1; break;
    case SB_LINEDOWN: index = top + 1; break;
    case SB_PAGEUP: index = top - FFullVisibleRowCount; break;
    case SB_PAGEDOWN: index = top + FFullVisibleRowCount; break;
    case SB_TOP: index = 0; break;
    // Past the end is allowed. SetTopIndex clamps it to the last full page.
    case SB_BOTTOM: index = count; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        const Integer track = TrackPosition(this, SB_VERT);
        // The thumb position is clamped to 0 through count. SetTopIndex clamps it further.
        index = track <= 0 ? 0 : track < count ? track : count;
        break;
    }
    default: return;
    }
    SetTopIndex(index);
}

void TCustomgxTreeList::WMHScroll(TMessage& Message) {
    // Without a visible column, horizontal scrolling is ignored.
    if (!CanScroll() || VisibleToAbsoluteIndex(0) < 0) return;
    const Integer bands = GetScrollableBandsWidth();
    const Integer area = GetScrollableAreaWidth();
    Integer value;
    switch (ScrollCode(Message)) {
    // One line is the width of a digit in the list font.
    case SB_LINELEFT: value = FLeftCoord - FDigitWidth; break;
    case SB_LINERIGHT: value = FLeftCoord + FDigitWidth; break;
    case SB_PAGELEFT: value = FLeftCoord - area; break;
    case SB_PAGERIGHT: value = FLeftCoord + area; break;
    case SB_LEFT: value = 0; break;
    case SB_RIGHT: value = bands; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        const Integer track = TrackPosition(this, SB_HORZ);
        // The thumb moves in steps of 4 pixels; its last positions reach the exact end.
        if (track <= 0)
            value = 0;
        else if (track >= bands)
            value = bands;
        else if (area + track + 1 >= bands)
            value = track + 1;
        else
            value = ((track + 1) / 4) * 4;
        break;
    }
    default: return;
    }
    SetLeftCoord(value);
}

void TCustomgxTreeList::WMMouseWheel(TMessage& Message) {
    TCustomgxContainer::WMMouseWheel(Message);
    // The signed wheel delta is in the high word of WParam. A positive delta scrolls up and any
    // other scrolls down, one row per message whatever the delta's size.
    const Integer delta = int16_t(Message.WParam >> 16);
    Perform(WM_VSCROLL, delta <= 0 ? SB_LINEDOWN : SB_LINEUP);
}

bool TCustomgxTreeList::FocusedRowFullyShown() const {
    if (!FFocusedNode || !FTopVisibleNode) return false;
    const Integer index = GetAbsoluteIndex(FFocusedNode), top = GetTopIndex();
    // Full visibility is judged by index within the full page from the top row.
    return index >= top && index < top + FFullVisibleRowCount;
}

void TCustomgxTreeList::WMSize(TMessage& Message) {
    // The focused row the list showed in full stays in view when the list grows shorter (its
    // window placed or maximised after the row was chosen, or made smaller by the user); one
    // scrolled out of view stays where it was.
    const bool focusShown = FocusedRowFullyShown();
    // Row heights are cleared because a new width can change word-wrapped heights. Unneeded bars
    // are removed before the base class sizes the window.
    ClearRowHeightCache();
    HideEditor();
    RemoveUnneededScrollBars();
    TCustomgxContainer::WMSize(Message);
    UpdateScrollBars();
    ClampScrollPositions();
    if (focusShown && !FocusedRowFullyShown()) MakeNodeVisible(FFocusedNode);
}

// ---- repainting parts ------------------------------------------------------------------------

void TCustomgxTreeList::InvalidateArea(const TRect& R) {
    // The area is invalidated without erasing the background.
    InvalidateRect(&R, false);
}

void TCustomgxTreeList::InvalidateNode(TgxTreeListNode* Node) {
    if (!Node || !HandleAllocated() || IsUpdating()) return;
    const TRect rect = GetNodeRect(Node);
    // Only a row with a non-empty rectangle at or below the client top is repainted.
    if (rect.Bottom > rect.Top && rect.Top >= 0) InvalidateArea(rect);
}

void TCustomgxTreeList::InvalidateRowsFrom(TgxTreeListNode* Node) {
    if (!Node || !HandleAllocated() || IsUpdating()) return;
    const TgxTreeListAreaInfo area = CalcRectInfo();
    TRect rect = GetNodeRect(Node);
    if (rect.Top < 0) {
        // Above the top row every row moves; below the last one nothing shows.
        if (GetAbsoluteIndex(Node) >= GetTopIndex()) return;
        rect.Top = area.RowsRect.Top;
    }
    // The area runs across the whole client width, from the row's top to the bottom of the rows
    // area.
    InvalidateArea(TRect(area.ClientRect.Left, rect.Top, area.ClientRect.Right, area.RowsRect.Bottom));
}

void TCustomgxTreeList::InvalidateNewItemRow() {
    if (!IsNewItemRowVisible() || !HandleAllocated() || IsUpdating()) return;
    // Nothing is repainted while the new item row is hidden, during an update, or without a
    // window.
    InvalidateArea(CalcRectInfo().NewItemRowRect);
}
