// Where everything lies in the tree list's client area: the areas, the draw record laid out area
// by area (bands and header cells after horizontal scrolling, the displayed rows), the parts of a
// row, and the node, cell and editor rectangles.

#include <algorithm>

#include "treelist/tree_list.h"

namespace {

// An area of no height is absent: an empty rectangle.
void DropIfFlat(TRect& R) {
    // Only the height is checked, so an area of zero width but some height is kept as it is.
    if (R.Bottom <= R.Top) R = TRect();
}

void DropFlatAreas(TgxTreeListAreaInfo& A) {
    // ClientRect and RowsRect are not in this list, so RowsRect keeps its Top and Left even when
    // it has no height; the indicator, the footer, the rows walk and GetTreeOrigin all use those.
    for (TRect* r : {&A.TopPanelRect, &A.BandPanelRect, &A.BandCornerRect, &A.HeaderPanelRect, &A.HeaderCornerRect,
                     &A.NewItemRowRect, &A.IndicatorRect, &A.FooterRect})
        DropIfFlat(*r);
}

}  // namespace

// ---- the areas -------------------------------------------------------------------------------

TgxTreeListAreaInfo TCustomgxTreeList::CalcRectInfo() {
    TgxTreeListAreaInfo a;
    const TRect client = GetClientRect();
    a.ClientRect = client;
    // The band, header and rows areas start here; the indicator column takes client.Left up to
    // this x, and the top panel, new-item row and footer span both.
    const Integer left = client.Left + FIndicatorWidth;
    Integer y = client.Top;
    a.TopPanelRect = TRect(client.Left, y, client.Right, y + FGroupPanelHeight);
    y += FGroupPanelHeight;
    a.BandPanelRect = TRect(left, y, client.Right, y + FBandPanelHeight);
    // The corners are set only while the indicator has width; otherwise they stay as default empty
    // rectangles.
    if (FIndicatorWidth > 0) a.BandCornerRect = TRect(client.Left, y, left, y + FBandPanelHeight);
    y += FBandPanelHeight;
    a.HeaderPanelRect = TRect(left, y, client.Right, y + FHeaderPanelHeight);
    if (FIndicatorWidth > 0) a.HeaderCornerRect = TRect(client.Left, y, left, y + FHeaderPanelHeight);
    y += FHeaderPanelHeight;
    const Integer newItemRow = IsNewItemRowVisible() ? FNewItemRowHeight : 0;
    a.NewItemRowRect = TRect(client.Left, y, client.Right, y + newItemRow);
    y += newItemRow;
    // The rows take whatever is left above the footer, and the max keeps Bottom at or below Top.
    // For example, with panels ending at y=90, client bottom 100 and a footer of 30, 100-30=70 is
    // less than 90, so the rows end at 90 and have no height.
    a.RowsRect = TRect(left, y, client.Right, std::max(y, client.Bottom - FFooterPanelHeight));
    if (FIndicatorWidth > 0) a.IndicatorRect = TRect(client.Left, a.RowsRect.Top, left, a.RowsRect.Bottom);
    // The footer hangs from the rows' bottom, so in the flat case above it lies at 90..120, below
    // the client bottom.
    a.FooterRect = TRect(client.Left, a.RowsRect.Bottom, client.Right, a.RowsRect.Bottom + FFooterPanelHeight);
    // Panels of zero height, such as a hidden top panel, become empty rectangles; the hit test and
    // the layout test this with IsRectEmpty.
    DropFlatAreas(a);
    return a;
}

TRect TCustomgxTreeList::GetRowsAreaRect() {
    TRect rows = CalcRectInfo().RowsRect;
    // RowsRect.Left is client.Left plus the indicator width, so this widens the rows area back to
    // the client's left edge. It runs a full CalcRectInfo on every call.
    rows.Left -= FIndicatorWidth;
    return rows;
}

// ---- the draw record -------------------------------------------------------------------------

// Lays out one draw record from the list's sizes, area by area: the panels, the bands, the header
// cells, the rows, then where the cells, the rows and the tree indent end. The bands and header
// cells are placed by the panels' coordinates rather than their rectangles, so that they keep
// their horizontal extent while the band or header panel is hidden.
class TgxTreeListLayout {
public:
    TgxTreeListLayout(TCustomgxTreeList& List, TgxTreeListDrawInfo& DrawInfo) : L(List), DI(DrawInfo) {}

    // The order is required. Panels sets the coordinates that Bands reads, Headers walks DI.Bands,
    // and Ends reads ScrollableEnd, SpanRight, LeftItem and RowsEnd. FreeDrawInfo comes first
    // because every step only appends to the lists.
    void Run() {
        L.FreeDrawInfo(DI);
        Panels();
        Bands();
        Headers();
        Rows();
        Ends();
        // This runs again because Ends may have cut IndicatorRect down to the last row, which
        // leaves it flat when no row is displayed.
        DropFlatAreas(DI);
    }

private:
    TCustomgxTreeList& L;
    TgxTreeListDrawInfo& DI;
    // PanelRight starts at the client's right and is pulled in to the bands' total width when the
    // bands are narrower.
    Integer PanelLeft = 0;
    Integer PanelRight = 0;
    // These come from the list's sizes, not from the area rectangles, so they stay valid after a
    // hidden panel's rectangle has been emptied.
    Integer BandsTop = 0;
    Integer BandsBottom = 0;
    Integer HeadersTop = 0;
    Integer HeadersBottom = 0;
    // Where the fixed bands' rectangles end: at the header panel, or above the new-item row.
    Integer FixedBottom = 0;
    Integer BandCount = 0;
    Integer Indent = 0;
    // Between the fixed bands: where the scrollable bands show and where they end when scrolled.
    Integer SpanLeft = 0;
    Integer SpanRight = 0;
    // This is the scrolled right end of all scrollable bands, shown or not, so it can lie beyond
    // SpanRight.
    Integer ScrollableEnd = 0;
    // It stays default (band -1, empty rectangles) without a left fixed band, and Ends reads it
    // only when band 0 is the left fixed band.
    TgxBandDrawItem LeftItem;
    // Below the last displayed row.
    Integer RowsEnd = 0;

    // The shown width of a band: the first one carries the grouping indent.
    Integer BandWidth(Integer Band) { return L.CalcBandWidth(Band) + (Band == 0 ? Indent : 0); }

    void Panels() {
        // Only the area part of DI is assigned here; its lists and the other fields are left
        // alone.
        static_cast<TgxTreeListAreaInfo&>(DI) = L.CalcRectInfo();
        const TRect& client = DI.ClientRect;
        PanelLeft = client.Left + L.FIndicatorWidth;
        PanelRight = client.Right;
        BandsTop = client.Top + L.FGroupPanelHeight;
        BandsBottom = BandsTop + L.FBandPanelHeight;
        HeadersTop = BandsBottom;
        // The headers' height counts header rows times the row height, not FHeaderPanelHeight.
        HeadersBottom = HeadersTop + L.FHeaderRowHeight * L.FLayoutHeaderRows;
        const Integer separator = L.FLookAndFeel == lfFlat ? 5 : 6;
        // While the new-item row shows, the fixed band rectangles stop a distance above the rows
        // that depends on the look and feel; otherwise they stop at the header panel's bottom.
        FixedBottom = L.IsNewItemRowVisible() ? DI.RowsRect.Top - separator : HeadersTop + L.FHeaderPanelHeight;
        BandCount = L.GetVisibleBandCount();
        Indent = L.GetGroupIndent();
        DI.LeftFixedBand = L.GetLeftFixedBand();
        DI.RightFixedBand = L.GetRightFixedBand();
        // This is set again only when ScrollableBands pushes a band.
        DI.LastScrollableBand = -1;
        // These are set only under conditions, so a record that is reused must not keep the last
        // layout's rectangles.
        DI.EmptyRightRect = DI.EmptyBottomRect = DI.LeftFixedBandRect = DI.RightFixedBandRect = TRect();
    }

    // ---- the bands

    void Bands() {
        DI.Bands.reserve(size_t(BandCount));
        // This runs first because the fixed bands are placed against PanelRight.
        EndPanelsWithBands();
        SpanLeft = PanelLeft;
        SpanRight = PanelRight;
        // Bands are pushed left to right: the left fixed band, the scrollable ones, then the right
        // fixed one. The hit test takes DI.Bands.back() as the rightmost band.
        LeftFixedBand();
        // SpanRight must be narrowed before the scrollable bands are clipped to it, but the right
        // fixed band is pushed last to keep the order.
        RightFixedBandRoom();
        ScrollableBands();
        RightFixedBand();
    }

    // Bands narrower than the panels: the panels end with them.
    void EndPanelsWithBands() {
        const Integer bandsWidth = L.GetBandsWidth();
        // For example, with PanelLeft 20, bands 300 wide and PanelRight 500, EmptyRightRect covers
        // x 320..500 and the panels end at 320. With no bands, or bands as wide as the panels,
        // nothing changes.
        if (BandCount <= 0 || PanelLeft + bandsWidth >= PanelRight) return;
        DI.EmptyRightRect = TRect(PanelLeft + bandsWidth, BandsTop, PanelRight, DI.RowsRect.Bottom);
        PanelRight = PanelLeft + bandsWidth;
        // Only panels that are present get trimmed; RowsRect and the footer keep their width.
        for (TRect* r : {&DI.BandPanelRect, &DI.HeaderPanelRect, &DI.NewItemRowRect})
            if (!IsRectEmpty(r)) r->Right = PanelRight;
    }

    void LeftFixedBand() {
        if (DI.LeftFixedBand < 0) return;
        // With PanelLeft 20, width 100 and a line width of 2, Rect is 20..120 and Clip is 20..118;
        // the scrollable span then starts at 120.
        const Integer right = PanelLeft + BandWidth(DI.LeftFixedBand);
        DI.LeftFixedBandRect = TRect(PanelLeft, BandsTop, right, FixedBottom);
        LeftItem = {DI.LeftFixedBand, TRect(PanelLeft, BandsTop, right, BandsBottom),
                    TRect(PanelLeft, BandsTop, std::max(PanelLeft, right - L.FFixedBandLineWidth), BandsBottom)};
        SpanLeft = right;
        DI.Bands.push_back(LeftItem);
    }

    void RightFixedBandRoom() {
        if (DI.RightFixedBand < 0) return;
        // The max keeps the right fixed band from reaching into the left one; when they would
        // overlap, the scrollable span becomes empty. Its width here does not include the grouping
        // indent.
        const Integer left = std::max(PanelRight - L.CalcBandWidth(DI.RightFixedBand), SpanLeft);
        DI.RightFixedBandRect = TRect(left, BandsTop, PanelRight, FixedBottom);
        SpanRight = left;
    }

    // The scrollable bands moved left by LeftCoord: those that show between the fixed bands.
    void ScrollableBands() {
        const Integer first = DI.LeftFixedBand >= 0 ? DI.LeftFixedBand + 1 : 0;
        const Integer last = DI.RightFixedBand >= 0 ? DI.RightFixedBand - 1 : BandCount - 1;
        // For example, with SpanLeft 120 and LeftCoord 50, the first band of width 80 lies at
        // 70..150 and shows clipped to 120..150; a next band of width 100 lies at 150..250 and,
        // with SpanRight 200, is clipped to 150..200.
        Integer x = SpanLeft - L.FLeftCoord;
        ScrollableEnd = x;
        for (Integer band = first; band <= last; ++band) ScrollableEnd += BandWidth(band);
        // The walk stops at the first band that starts at or beyond SpanRight. Bands that end at
        // or before SpanLeft are skipped, but x still advances past them.
        for (Integer band = first; band <= last && x < SpanRight; ++band) {
            const Integer w = BandWidth(band);
            if (x + w > SpanLeft) {
                DI.Bands.push_back({band, TRect(x, BandsTop, x + w, BandsBottom),
                                    TRect(std::max(x, SpanLeft), BandsTop, std::min(x + w, SpanRight), BandsBottom)});
                DI.LastScrollableBand = band;
            }
            x += w;
        }
    }

    // The right fixed band starts after its separator line.
    void RightFixedBand() {
        if (DI.RightFixedBand < 0) return;
        const Integer left = DI.RightFixedBandRect.Left + L.FFixedBandLineWidth;
        DI.Bands.push_back({DI.RightFixedBand, TRect(left, BandsTop, PanelRight, BandsBottom),
                            TRect(std::min(left, PanelRight), BandsTop, PanelRight, BandsBottom)});
    }

    // ---- the header cells

    // Band by band, row by row; a band without columns is an empty band.
    void Headers() {
        // Only bands pushed to DI.Bands get header items, so the cells of bands scrolled out of
        // view never appear.
        for (const TgxBandDrawItem& item : DI.Bands) {
            const Integer rows = L.GetBandUsedRowCount(item.Band);
            if (rows == 0) {
                const TRect r(item.Rect.Left, HeadersTop, item.Rect.Right, HeadersBottom);
                // The rectangle uses the band's whole extent; Cut records that the band's clip
                // ends before its right edge.
                DI.EmptyBands.push_back({item.Band, r, item.Clip.Right < r.Right});
                continue;
            }
            for (Integer row = 0; row < rows; ++row) HeaderRow(item, row, rows);
        }
    }

    // The cells of one header row of a band, those that show; a cell of the band's last row
    // reaches down over the rows the band leaves empty, as far as its column's row count says.
    void HeaderRow(const TgxBandDrawItem& Item, Integer Row, Integer Rows) {
        const Integer count = L.GetBandRowColumnCount(Item.Band, Row);
        const Integer top = HeadersTop + Row * L.FHeaderRowHeight;
        // For example, with 3 layout rows, a band using 2 rows and Row 1, rowsLeft is 2. A column
        // row count of 1 gives a span of 1 and an EmptyRect down to HeadersBottom; a count of 0,
        // or one larger than 2, gives a span of 2.
        const Integer rowsLeft = std::max(L.FLayoutHeaderRows - Row, 1);
        Integer left = Item.Rect.Left;
        for (Integer position = 0; position < count; ++position) {
            const Integer column = L.GetBandRowColumnIndex(Item.Band, Row, position);
            const Integer w = L.CalcColumnWidth(column);
            Integer span = 1;
            if (Row == Rows - 1) {
                span = L.GetColumnRowCount(column);
                if (span <= 0 || span > rowsLeft) span = rowsLeft;
            }
            const TRect r(left, top, left + w, top + span * L.FHeaderRowHeight);
            // This advances before the visibility test, so skipped cells still push later cells
            // right. ColIndex and FirstInRow/LastInRow refer to positions in the row, not to the
            // cells that show.
            left += w;
            if (r.Right <= Item.Clip.Left || r.Left >= Item.Clip.Right) continue;
            TgxHeaderDrawItem h;
            h.Column = column;
            h.Band = Item.Band;
            h.Row = Row;
            h.ColIndex = position;
            h.RowSpan = span;
            h.Rect = r;
            h.Clip = TRect(std::max(r.Left, Item.Clip.Left), r.Top, std::min(r.Right, Item.Clip.Right), r.Bottom);
            if (Row == Rows - 1 && r.Bottom < HeadersBottom)
                h.EmptyRect = TRect(r.Left, r.Bottom, r.Right, HeadersBottom);
            h.FirstInRow = position == 0;
            h.LastInRow = position == count - 1;
            h.FirstColumnOfFirstBand = Item.Band == 0 && position == 0;
            h.LastColumnOfLastBand = Item.Band == BandCount - 1 && h.LastInRow;
            h.MultiLine = L.IsColumnMultiLine(column);
            DI.Headers.push_back(h);
        }
    }

    // ---- the rows

    // From the top row down to the bottom of the rows area.
    void Rows() {
        const bool preview = L.IsPreviewVisible();
        // Auto height applies only with no preview and a single header row; otherwise LineCount
        // keeps its default of -1, which GetRowCellRect tests.
        const bool autoHeight = !preview && L.FLayoutHeaderRows == 1 && L.IsRowAutoHeight();
        // The floor of 1 only guards the division in the capacity estimate.
        const Integer lineHeight = std::max(L.FDefaultRowHeight, 1);
        DI.Rows.reserve(size_t(DI.RowsRect.Height() / lineHeight + 1));
        Integer y = DI.RowsRect.Top;
        // With no top visible node no rows are laid out. The last row may reach past the rows
        // area's bottom.
        for (TgxTreeListNode* node = L.FTopVisibleNode; node && y < DI.RowsRect.Bottom; node = L.GetNextVisible(node)) {
            TgxRowDrawItem r;
            r.Node = node;
            r.Top = y;
            r.GroupNode = L.IsGroupNode(node);
            r.Selected = node->GetSelected();
            r.Height = L.CalcRowHeight(node, L.FDefaultRowHeight, false);
            r.FooterCount = L.GetRowFooterCount(node);
            r.FooterHeight = r.FooterCount * L.FRowFooterHeight;
            r.IndicatorImage = L.GetIndicatorImage(node, r.Selected);
            r.PreviewLineCount = preview ? L.GetPreviewLineCount(node) : 0;
            if (autoHeight) {
                Integer lh = L.FDefaultRowHeight;
                r.LineCount = L.GetRowLineCount(node, lh);
            }
            DI.Rows.push_back(r);
            y += r.Height;
        }
        RowsEnd = y;
    }

    // ---- the ends

    // Where the cells end, where the rows end, how far the tree indent reaches.
    void Ends() {
        // With a right fixed band the cells reach the trimmed panel's right edge; otherwise they
        // end at the scrolled end of the bands or at the span's right, whichever comes first.
        const Integer cellsEnd = DI.RightFixedBand >= 0 ? PanelRight : std::min(ScrollableEnd, SpanRight);
        // With no bands this is PanelLeft - 1, so every point in the rows area counts as right of
        // the cells (hcRowEnd).
        DI.CellsRight = (BandCount > 0 ? cellsEnd : PanelLeft) - 1;
        if (RowsEnd < DI.RowsRect.Bottom) {
            DI.LastRowBottom = RowsEnd - 1;
            // The empty area starts at the client's left, so it also covers the indicator column
            // under the last row.
            DI.EmptyBottomRect = TRect(DI.ClientRect.Left, RowsEnd, DI.CellsRight + 1, DI.RowsRect.Bottom);
            if (!IsRectEmpty(&DI.IndicatorRect)) DI.IndicatorRect.Bottom = RowsEnd;
        } else {
            DI.LastRowBottom = -1;
        }
        Integer indentRight = PanelLeft;
        if (BandCount > 0) {
            if (DI.LeftFixedBand == 0)
                indentRight = LeftItem.Clip.Right;
            else
                indentRight = std::min(L.GetTreeOrigin(DI) + BandWidth(0), SpanRight);
        }
        DI.IndentWidth = std::max(indentRight - DI.RowsRect.Left, 0);
        DI.GridLineWidth = L.FShowGrid ? L.GetRowSeparatorLineWidth() : 0;
    }
};

void TCustomgxTreeList::FreeDrawInfo(TgxTreeListDrawInfo& DrawInfo) {
    // Only the lists are cleared; the rectangles and indices are overwritten by the next layout.
    // std::vector::clear keeps the capacity.
    DrawInfo.Bands.clear();
    DrawInfo.Headers.clear();
    DrawInfo.EmptyBands.clear();
    DrawInfo.Rows.clear();
}

void TCustomgxTreeList::CalcDrawInfo(TgxTreeListDrawInfo& DrawInfo) {
    // The record is built in place in the caller's record, replacing its lists.
    TgxTreeListLayout(*this, DrawInfo).Run();
}

Integer TCustomgxTreeList::GetTreeOrigin(const TgxTreeListDrawInfo& DrawInfo) {
    // This is the x where a level-0 tree indent starts. It moves with horizontal scrolling only
    // while there is no left fixed band.
    return DrawInfo.RowsRect.Left - (DrawInfo.LeftFixedBand < 0 ? FLeftCoord : 0);
}

// ---- rows and cells --------------------------------------------------------------------------

void TCustomgxTreeList::GetNodeIndent(TgxTreeListNode* Node, Integer& Start, Integer& End) {
    const Integer level = Node->GetLevel();
    // Offsets are measured from the tree origin. For example, a level-2 parent with root shown
    // gets Start 48; with a state image of 16 and an image of 16, End is 80. Without root they are
    // 32 and 64.
    Start = Node->GetHasChildren() || FPaintStyle == psStandard ? LevelIndent * (level + 1) : LevelIndent * level;
    if (!GetShowRoot()) Start -= LevelIndent;
    End = Start + (GetStateIndex(Node) != -1 ? FStateImageWidth : 0) + FImageWidth;
}

TgxRowParts TCustomgxTreeList::GetRowParts(const TgxRowDrawItem& Row) {
    TgxRowParts parts;
    const bool previewGrid = FShowGrid && FShowPreviewGrid;
    const Integer grid = FShowGrid ? GetRowSeparatorLineWidth() : 0;
    parts.Bottom = Row.Top + Row.Height;
    parts.FootersTop = parts.Bottom - Row.FooterHeight;
    // The row's own bottom line: with preview grid lines the last pixel of every row line is a
    // grid line, so only a preview below the lines needs one of its own.
    Integer bottomLine = grid;
    // For example, with a grid of 1 and no preview, bottomLine becomes 0 and the preview ends at
    // FootersTop.
    if (previewGrid) bottomLine += Row.PreviewLineCount > 0 && !Row.GroupNode ? 0 : -1;
    if (Row.GroupNode) bottomLine = grid;
    parts.PreviewBottom = parts.FootersTop - std::max(bottomLine, 0);
    parts.PreviewTop = parts.PreviewBottom;
    if (Row.PreviewLineCount > 0 && !Row.GroupNode)
        parts.PreviewTop -= Row.PreviewLineCount * FPreviewTextHeight + 2;
    parts.CellsTop = Row.Top;
    // In Outlook style without a grid, the cells of rows with children start one pixel lower.
    if (!FShowGrid && FPaintStyle == psOutlook && Row.Node && Row.Node->GetHasChildren()) ++parts.CellsTop;
    return parts;
}

TRect TCustomgxTreeList::GetRowCellRect(const TgxTreeListDrawInfo& DI, const TgxHeaderDrawItem& Header,
                                        const TgxRowDrawItem& Row) {
    const TgxRowParts parts = GetRowParts(Row);
    const bool previewGrid = FShowGrid && FShowPreviewGrid;
    TRect r;
    // The header's Rect is used, not its Clip, so a partly scrolled cell keeps its full width.
    r.Left = Header.Rect.Left;
    r.Right = Header.Rect.Right;
    if (Header.FirstColumnOfFirstBand) {
        Integer start = 0;
        Integer end = 0;
        GetNodeIndent(Row.Node, start, end);
        // The first cell starts after the node's images, but never beyond the indent limit and
        // never left of its header.
        r.Left = std::max(r.Left, std::min(GetTreeOrigin(DI) + end, DI.RowsRect.Left + DI.IndentWidth));
    }
    r.Top = parts.CellsTop + Header.Row * FDefaultRowHeight;
    // Single-line layouts and auto-height rows fill down to the preview; otherwise a cell covers
    // its header row's span of lines.
    if (FLayoutHeaderRows == 1 || Row.LineCount >= 0)
        r.Bottom = parts.PreviewTop - (previewGrid ? 1 : 0);
    else
        r.Bottom = r.Top + Header.RowSpan * FDefaultRowHeight - (previewGrid ? 1 : 0);
    if (r.Bottom < r.Top) r.Bottom = r.Top;
    return r;
}

TRect TCustomgxTreeList::GetRowFooterRect(const TgxTreeListDrawInfo& DI, const TgxRowDrawItem& Row, Integer Index) {
    const TgxRowParts parts = GetRowParts(Row);
    Integer level = GetRowFooterLevel(Row.Node, Index);
    if (!GetShowRoot()) --level;
    // The footer is indented by its level from the tree origin, but never starts left of the rows
    // area. For example, level 2 with the root shown at origin 20 starts at 52.
    const Integer left = GetTreeOrigin(DI) + std::max(level, 0) * LevelIndent;
    const Integer top = parts.FootersTop + Index * FRowFooterHeight;
    return TRect(std::max(left, DI.RowsRect.Left), top, DI.CellsRight + 1, top + FRowFooterHeight);
}

const TgxHeaderDrawItem* TCustomgxTreeList::FindHeaderItem(const TgxTreeListDrawInfo& DI, Integer X, Integer Row) {
    for (const TgxHeaderDrawItem& h : DI.Headers)
        if (X >= h.Clip.Left && X < h.Clip.Right && (Row < 0 || (Row >= h.Row && Row < h.Row + h.RowSpan))) return &h;
    return nullptr;
}

TRect TCustomgxTreeList::GetNodeRect(TgxTreeListNode* Node) {
    const TRect none(-1, -1, -1, -1);
    if (!Node || !FTopVisibleNode) return none;
    const Integer index = GetAbsoluteIndex(Node);
    const Integer top = GetTopIndex();
    // Nodes before the top row return the sentinel rectangle without walking.
    if (index < 0 || index < top) return none;
    const TgxTreeListAreaInfo area = CalcRectInfo();
    Integer y = area.RowsRect.Top;
    // The walk repeats the row layout of the draw record; a node below the rows area's bottom is
    // not reached and gets the sentinel.
    for (TgxTreeListNode* n = FTopVisibleNode; n && y < area.RowsRect.Bottom; n = GetNextVisible(n)) {
        const Integer h = CalcRowHeight(n, FDefaultRowHeight, false);
        if (n == Node)
            return TRect(FShowIndicator ? area.ClientRect.Left : area.RowsRect.Left, y, area.RowsRect.Right, y + h);
        y += h;
    }
    return none;
}

TRect TCustomgxTreeList::GetCellRect(TgxTreeListNode* Node, Integer Column) {
    const TRect none(-1, -1, -1, -1);
    // Column is a visible index; it is converted to the absolute index that header items hold.
    const Integer column = VisibleToAbsoluteIndex(Column);
    if (!Node || column < 0) return none;
    TgxTreeListDrawInfo di;
    // A fresh local draw record is laid out on every call.
    CalcDrawInfo(di);
    for (const TgxRowDrawItem& row : di.Rows) {
        if (row.Node != Node) continue;
        for (const TgxHeaderDrawItem& h : di.Headers)
            if (h.Column == column) return GetRowCellRect(di, h, row);
        // The node is displayed, but its column has no header item, for example because it is
        // scrolled out of view, so there is no rectangle.
        return none;
    }
    return none;
}

TRect TCustomgxTreeList::GetEditRect(TgxTreeListNode* Node, Integer Column) {
    const Integer column = VisibleToAbsoluteIndex(Column);
    TRect r = GetCellRect(Node, Column);
    if (column < 0 || r.Top < 0) return r;
    TgxTreeListDrawInfo di;
    // A second full layout is needed here for the header flags.
    CalcDrawInfo(di);
    const TgxHeaderDrawItem* header = nullptr;
    for (const TgxHeaderDrawItem& h : di.Headers)
        if (h.Column == column) header = &h;
    if (!header) return r;
    const bool grid = FShowGrid && FShowPreviewGrid;
    if (!grid) {
        if (header->LastColumnOfLastBand) --r.Right;
    } else if (!header->LastInRow || !(header->Band == di.LeftFixedBand ||
                                       (di.RightFixedBand >= 0 && header->Band == di.RightFixedBand - 1))) {
        --r.Right;
    }
    if (IsNewItemRowFocused()) {
        if (header->FirstColumnOfFirstBand) {
            Integer start = 0;
            Integer end = 0;
            GetNodeIndent(Node, start, end);
            // The first cell of the new-item row also takes in the space of the node's indent.
            r.Left -= end;
        }
        r.Top = di.NewItemRowRect.Top;
        r.Bottom = r.Top + FDefaultRowHeight - (grid ? 1 : 0);
    }
    if (IsInvertSelect()) {
        // Under inverted selection the rectangle is inset by one pixel at the top and bottom, and
        // at the outer left and right edges.
        ++r.Top;
        --r.Bottom;
        if (header->FirstColumnOfFirstBand) ++r.Left;
        if (header->LastColumnOfLastBand) --r.Right;
    }
    return r;
}
