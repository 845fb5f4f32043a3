// Dragging in the tree list: band and column headers dragged with an image and a pair of drop
// arrows to a new place, out of their panel (hidden) or back from the customizing window (shown);
// nodes dragged through the framework's drag manager with expanding over buttons and scrolling at
// the edges; and the paint lock that keeps these transient drawings clear of scrolling and paint.

#include <algorithm>

#include "framework/drag.h"
#include "framework/forms.h"
#include "framework/graphics.h"
#include "framework/image_list.h"
#include "framework/resources.h"
#include "framework/screen_overlay.h"
#include "framework/timer.h"
#include "treelist/tree_list.h"
#include "treelist/tree_list_draw.h"

namespace {

// The interval passed to SetTimer whenever a band, header or node drag starts the edge-scroll
// timer.
constexpr Integer DragScrollInterval = 100;
// The cursor of a drop that hides the dragged band or header.
constexpr TCursor crTreeListDelete = -1124;
// A sentinel screen position meaning "no arrows": CalcDropPosition returns it when there is no
// place to drop, and ToggleDropArrows keeps the overlay hidden while the position equals it.
const TPoint NoArrows{-100, -100};

// True for the hit codes that lie inside a node's row. DragOver moves the focused cell only on
// these, so headers, footers and empty space leave focus alone.
bool IsRowHit(TgxTreeListHitCode Code) {
    switch (Code) {
        case hcButton:
        case hcImage:
        case hcStateImage:
        case hcIndent:
        case hcCell:
        case hcRowEnd:
        case hcRowFooter:
        case hcPreview: return true;
        default: return false;
    }
}

// The midpoint counts as the left half.
bool InLeftHalf(const TRect& R, Integer X) {
    // For example, with Left 10 and Right 30 the half width is 10, so X 20 is in the left half and
    // X 21 is not.
    return X - R.Left <= (R.Right - R.Left) / 2;
}

}  // namespace

// ---- the paint lock ------------------------------------------------------------------------------

void TCustomgxTreeList::HideDragImages() {
    // The lock nests, and only the first call hides anything. The order is size line, drag image,
    // arrows, then the foreign drag object. FLockedLine records that this call did the hiding, so
    // the matching ShowDragImages knows to restore.
    if (FPaintLock++ > 0) return;
    if (FSizeLineShown) DrawSizeLine();
    if (FDragImageList && FDragImageList->GetDragging()) FDragImageList->HideDragImage();
    if (FArrowsShown) ToggleDropArrows();
    if (FDragOverObject) FDragOverObject->HideDragImage();
    FLockedLine = true;
}

void TCustomgxTreeList::ShowDragImages() {
    // Only the call that brings the counter back to zero restores, and a call with the counter
    // already at zero does nothing. Drawings come back in reverse order. Arrows and the size line
    // are redrawn from the current state rather than from what was hidden.
    if (FPaintLock == 0 || --FPaintLock > 0) return;
    if (!FLockedLine) return;
    FLockedLine = false;
    if (FDragOverObject) FDragOverObject->ShowDragImage();
    if ((FState == tsBandDragging || FState == tsColumnDragging) && !FArrowsShown) ToggleDropArrows();
    if (FDragImageList && FDragImageList->GetDragging()) FDragImageList->ShowDragImage();
    if (IsSizingState(FState) && !FSizeLineShown) DrawSizeLine();
}

// Shown and hidden must alternate: callers toggle once to hide and once to show. If the flag turns
// on while the position is NoArrows, the overlay stays hidden but the flag still flips, so the
// next toggle pairs up.
void TCustomgxTreeList::ToggleDropArrows() {
    // The arrows stand on a screen overlay shaped like them, so what lies under them comes back by
    // itself when they go.
    FArrowsShown = !FArrowsShown;
    if (!FArrowsShown || FDropArrowPos == NoArrows) {
        if (FArrowsOverlay) FArrowsOverlay->Hide();
        return;
    }
    if (!FArrowsOverlay) FArrowsOverlay = new TScreenOverlay;
    // The size comes from FDragArrowRect, which the drag starters set to 11 wide and 18 taller
    // than the panel row.
    const Integer w = FDragArrowRect.Width();
    const Integer h = FDragArrowRect.Height();
    // The down arrow at the top and the up arrow at the bottom, row by row: a shaft 4 pixels wide
    // and a head narrowing from 11 pixels to its tip.
    std::vector<TRect> shape{TRect(3, 0, 8, 3), TRect(3, h - 4, 8, h)};
    // With w = 11, each head runs six rows: from 0..11 on the first row down to 5..6 at the tip.
    // The top head occupies rows 3 to 8 and the bottom head mirrors it upward from h - 5.
    for (Integer i = 0; i <= 5; ++i) {
        shape.push_back(TRect(i, 3 + i, w - i, 4 + i));
        shape.push_back(TRect(i, h - 5 - i, w - i, h - 4 - i));
    }
    const TColor color = FArrowsColor;
    // The overlay is placed at FDropArrowPos in screen coordinates. The paint callback captures
    // size and colour by value, so later changes to the members do not affect a drawing already
    // shown.
    FArrowsOverlay->Show(TRect(FDropArrowPos.X, FDropArrowPos.Y, FDropArrowPos.X + w, FDropArrowPos.Y + h), shape,
                         [w, h, color](TCanvas* Canvas) { DrawDropArrows(Canvas, TRect(0, 0, w, h), color); });
}

// ---- band and header drag images -----------------------------------------------------------------

TCustomImageList* TCustomgxTreeList::GetDragImages() {
    // Returns the image list of the drag in progress, or null between drags.
    return FDragImageList;
}

namespace {

// An image list holding one picture of a header cell, Width x Height, drawn with Font on Color.
TImageList* HeaderDragImage(Integer Width, Integer Height, TFont* Font, TColor Color,
                            const TgxHeaderCellContent& Content) {
    // The caller owns the returned list; BeginBandOrHeaderDrag deletes the previous list before
    // storing this one.
    TBitmap bitmap;
    bitmap.SetWidth(Width);
    bitmap.SetHeight(Height);
    TCanvas* c = bitmap.GetCanvas();
    c->GetFont()->Assign(Font);
    // The brush lives only around the DrawHeaderCell call and is deleted right after.
    HBRUSH brush = CreateSolidBrush(ColorToRGB(Color));
    DrawHeaderCell(c->GetHandle(), TRect(0, 0, Width, Height), brush, Content);
    DeleteObject(brush);
    auto* images = new TImageList(nullptr);
    images->SetWidth(Width);
    images->SetHeight(Height);
    // clNone as the mask colour gives the image no transparent pixels, so the whole cell is drawn.
    images->AddMasked(&bitmap, clNone);
    return images;
}

}  // namespace

void TCustomgxTreeList::StartDragBand(Integer Band) {
    Application->CancelHint();
    // 18 extra pixels give 9 above and 9 below the panel row, matching the Y - 9 offset in
    // CalcDropPosition.
    FDragArrowRect = TRect(0, 0, 11, FBandPanelHeight + 18);
    const Integer visible = GetVisibleBandIndex(Band);
    const bool hidden = IsBandHidden(Band);
    // A hidden band uses its stored width. A shown band uses its laid-out width, and the first
    // visible band also gets the group indent. The clamp keeps the bitmap between 1 pixel and the
    // screen width.
    Integer width = hidden ? GetBandWidth(Band) : CalcBandWidth(visible) + (visible == 0 ? GetGroupIndent() : 0);
    width = std::clamp<Integer>(width, 1, Screen->GetWidth());
    TgxHeaderCellContent content;
    GetBandCaption(Band, content.Text);
    content.Alignment = GetBandAlignment(Band);
    content.MultiLine = GetBandRowCount() > 1;
    content.Flat = FLookAndFeel == lfFlat;
    FDraggedBand = Band;
    BeginBandOrHeaderDrag(
        HeaderDragImage(width, std::max<Integer>(FBandPanelHeight, 1), FBandFont, FBandColor, content),
        TPoint{width / 2, FBandPanelHeight / 2}, tsBandDragging);
    ShowCustomizingPage(true);
}

void TCustomgxTreeList::StartDragHeader(Integer Column) {
    Application->CancelHint();
    FDragArrowRect = TRect(0, 0, 11, FHeaderRowHeight + 18);
    Integer width = 0;
    // A shown column takes the width of its header rectangle in the current layout; if several
    // items match, the last one wins. A hidden column uses its stored width, and 20 is used when
    // neither gives at least one pixel.
    if (IsColumnShown(Column)) {
        TgxTreeListDrawInfo info;
        CalcDrawInfo(info);
        for (const TgxHeaderDrawItem& h : info.Headers)
            if (h.Column == Column) width = h.Rect.Width();
        FreeDrawInfo(info);
    } else {
        width = GetColumnWidth(Column);
    }
    if (width < 1) width = 20;
    width = std::min<Integer>(width, Screen->GetWidth());
    TgxHeaderCellContent content;
    GetHeaderCaption(Column, content.Text);
    content.Alignment = GetHeaderAlignment(Column);
    content.Sorted = GetColumnSorted(Column);
    content.Glyph = HasHeaderGlyph(Column) ? GetHeaderGlyph(Column) : nullptr;
    content.Flat = FLookAndFeel == lfFlat;
    FDraggedColumn = Column;
    BeginBandOrHeaderDrag(
        HeaderDragImage(width, std::max<Integer>(FHeaderRowHeight, 1), FHeaderFont, FHeaderColor, content),
        TPoint{width / 2, FHeaderRowHeight / 2}, tsColumnDragging);
    ShowCustomizingPage(false);
}

// Takes ownership of Images. The drag image must be set before BeginDrag. Toggling with the
// position at NoArrows turns the arrows flag on without drawing anything, so the first move with a
// real position can hide and show as a pair.
void TCustomgxTreeList::BeginBandOrHeaderDrag(TImageList* Images, TPoint HotSpot, TgxTreeListState State) {
    delete FDragImageList;
    FDragImageList = Images;
    const TPoint p = Mouse->GetCursorPos();
    FDragPoint = p;
    FDragHotSpot = HotSpot;
    FDragImageList->SetDragImage(0, FDragHotSpot.X, FDragHotSpot.Y);
    FDropArrowPos = NoArrows;
    ToggleDropArrows();
    FDragImageList->BeginDrag(nullptr, p.X, p.Y);
    SetState(State);
}

// P is in screen coordinates. Each move recomputes the drop place, redraws the arrows only when
// they must move, settles the cursor through the event, moves the image and restarts edge
// scrolling.
void TCustomgxTreeList::MoveDragBandOrHeader(TPoint P) {
    const bool isBand = FState == tsBandDragging;
    if (!isBand && FState != tsColumnDragging) return;
    FDragPoint = P;
    StopScrollTimer();
    TgxHeaderPosInfo position;
    TPoint arrows = P;
    const Integer item = isBand ? FDraggedBand : FDraggedColumn;
    CalcDropPosition(arrows, position, item, isBand ? FPressedBand : FPressedColumn, isBand);
    // Hide at the old place, store the new one, then show again.
    if (!(arrows == FDropArrowPos)) {
        if (FArrowsShown) ToggleDropArrows();
        FDropArrowPos = arrows;
        ToggleDropArrows();
    }
    const TPoint cp = ScreenToClient(P);
    const TgxTreeListAreaInfo a = CalcRectInfo();
    // Inside its own panel the control's cursor is kept. Anywhere else the delete cursor starts
    // out, meaning a drop there hides the item.
    TCursor cursor = PtInRect(isBand ? &a.BandPanelRect : &a.HeaderPanelRect, cp) ? GetCursor() : crTreeListDelete;
    GetHeaderDragCursor(P, cursor);
    bool accept = cursor != crTreeListDelete;
    if (isBand)
        DoDragOverBand(P, item, accept);
    else
        DoDragOverHeader(P, item, accept);
    // The event's verdict wins: a rejected drop shows the delete cursor, and an accepted drop that
    // still carries the delete cursor gets the normal one back.
    if (!accept)
        cursor = crTreeListDelete;
    else if (cursor == crTreeListDelete)
        cursor = GetCursor();
    if (FDragImageList) {
        FDragImageList->HideDragImage();
        FDragImageList->SetDragCursor(cursor);
        FDragImageList->ShowDragImage();
        SetCursorShape(cursor);
        TPoint hotSpot = FDragHotSpot;
        // With the delete cursor the hot spot moves 16 pixels left, so the image sits 16 pixels
        // further right of the cursor.
        if (cursor == crTreeListDelete) hotSpot.X -= 16;
        // A new hot spot takes effect only after the drag is ended and begun again; otherwise the
        // image just follows P.
        if (!(FDragImageList->GetHotSpot() == hotSpot)) {
            FDragImageList->EndDrag();
            FDragImageList->SetDragImage(0, hotSpot.X, hotSpot.Y);
            FDragImageList->BeginDrag(nullptr, P.X, P.Y);
        } else {
            FDragImageList->DragMove(P.X, P.Y);
        }
    }
    // No edge scrolling happens while the cursor is over the customizing form.
    if (IsPointInCustomizingForm(P)) return;
    const TRect scrollable = GetScrollableRect();
    Integer dir = 0;
    // The zones are 12 pixels wide inside the scrollable area. With Left 0 and Right 500, X 0..11
    // scrolls left and X 488..499 scrolls right. When the area is narrower than 24 pixels the
    // zones overlap and right wins.
    if (cp.X >= scrollable.Left && cp.X < scrollable.Left + 12) dir = -1;
    if (cp.X < scrollable.Right && cp.X >= scrollable.Right - 12) dir = 1;
    if (dir != 0) {
        FDragScrollX = dir;
        // StopScrollTimer at the top of each move stops the timer, so scrolling keeps going only
        // while moves stay in a zone.
        FScrollTimer = SetTimer(this, ScrollTimerId, DragScrollInterval) != 0;
    }
}

// Applies only to column drags. Over the customizing form the drag cursor is shown, except when
// the column is the only visible one and came from the header. A column that disables customizing
// gets the delete cursor there, and with no visible band every place does.
void TCustomgxTreeList::GetHeaderDragCursor(TPoint P, TCursor& Cursor) {
    if (FState != tsColumnDragging) return;
    if (IsPointInCustomizingForm(P)) {
        if (!(GetVisibleColumnCount() == 1 && FPressedColumn >= 0)) Cursor = crDrag;
        if (FDraggedColumn >= 0 && IsColumnDisableCustomizing(FDraggedColumn)) Cursor = crTreeListDelete;
    }
    if (GetVisibleBandCount() == 0) Cursor = crTreeListDelete;
}

// ---- the drop position -----------------------------------------------------------------------------

void TCustomgxTreeList::CalcDropPosition(TPoint& P, TgxHeaderPosInfo& PosInfo, Integer DraggedItem, Integer PressedItem,
                                         bool IsBand) {
    // P comes in as a screen point and goes out as the arrows' screen position, or NoArrows.
    // PosInfo index -2 marks a point inside the panel where a drop changes nothing; -3 marks a
    // real insertion place.
    PosInfo = TgxHeaderPosInfo{};
    const TPoint screen = P;
    P = NoArrows;
    // Over the customizing form nothing is computed, and P stays NoArrows.
    if (IsPointInCustomizingForm(screen)) return;
    const TPoint cp = ScreenToClient(screen);
    TgxTreeListDrawInfo di;
    CalcDrawInfo(di);
    TPoint arrows = NoArrows;
    // Centres the 11-wide arrows on X, kept within the panel edges, and raises them 9 pixels. For
    // example, an edge at X 100 puts the arrows' left at 95, so their middle column sits on 100.
    auto placeArrows = [&](Integer X, Integer Y, const TRect& Panel) {
        arrows = TPoint{std::clamp<Integer>(X - 5, Panel.Left - 5, Panel.Right - 5), Y - 9};
    };
    if (IsBand) {
        if (PtInRect(&di.BandPanelRect, cp)) {
            PosInfo.BandIndex = -2;
            const TgxBandDrawItem* target = nullptr;
            bool before = false;
            // If bands overlap at X, the last one containing it is taken.
            for (const TgxBandDrawItem& b : di.Bands)
                if (cp.X >= b.Rect.Left && cp.X < b.Rect.Right) {
                    target = &b;
                    before = InLeftHalf(b.Rect, cp.X);
                }
            // With no visible band, the only place is index 0 at the panel's left edge.
            if (di.Bands.empty()) {
                PosInfo.BandIndex = 0;
                placeArrows(di.BandPanelRect.Left, di.BandPanelRect.Top, di.BandPanelRect);
            } else if (!target) {
                const TgxBandDrawItem& last = di.Bands.back();
                // Past the last band, the drop goes after it, unless that band is the dragged one
                // or the right fixed band.
                if (cp.X >= last.Rect.Right && last.Band != PressedItem && last.Band != di.RightFixedBand) {
                    target = &last;
                    before = false;
                }
            }
            if (target) {
                const Integer t = target->Band;
                const bool pressed = PressedItem >= 0;
                // These are drops that change nothing or are not allowed: onto itself; just before
                // the next band or just after the previous one, both of which are its current
                // place; before the left fixed band; or after the right fixed band.
                if (t == PressedItem || (pressed && before && t == PressedItem + 1) ||
                    (pressed && !before && t == PressedItem - 1) || (before && t == di.LeftFixedBand) ||
                    (!before && t == di.RightFixedBand)) {
                    PosInfo.BandIndex = -2;
                } else {
                    // The index counts bands after the dragged one has been taken out. With
                    // pressed 1, dropping before band 3 gives 2, and dropping after band 3 gives
                    // 3. With nothing pressed, after band 3 gives 4.
                    Integer index = t;
                    if (before && pressed && t > PressedItem) --index;
                    if (!before && (!pressed || t < PressedItem)) ++index;
                    PosInfo.BandIndex = index;
                    placeArrows(before ? target->Rect.Left : target->Rect.Right, target->Rect.Top, di.BandPanelRect);
                }
            }
        }
    } else if (GetVisibleBandCount() > 0 && PtInRect(&di.HeaderPanelRect, cp)) {
        // Inside the header panel the default is "no change" until a header or band gives a place.
        PosInfo = MakeHeaderPosInfo(-1, -1, -1, -2);
        const TgxHeaderDrawItem* target = nullptr;
        const TgxHeaderDrawItem* pressed = nullptr;
        // target is the last header under the point; pressed is the laid-out item of the column
        // being dragged, if it is shown.
        for (const TgxHeaderDrawItem& h : di.Headers) {
            if (PtInRect(&h.Rect, cp)) target = &h;
            if (h.Column == PressedItem) pressed = &h;
        }
        bool before = target && InLeftHalf(target->Rect, cp.X);
        // Away from every header but left of the last band's right edge, the drop opens a new row
        // under the lowest header spanning X, at that header's column index. If no header spans X,
        // the drop goes to row 0, column 0 of the band under X.
        if (!target) {
            // With no bands, lastRight is the panel's left edge, and the branch past it needs a
            // band, so nothing is found.
            const Integer lastRight = di.Bands.empty() ? di.HeaderPanelRect.Left : di.Bands.back().Rect.Right;
            if (cp.X < lastRight) {
                const TgxHeaderDrawItem* lowest = nullptr;
                for (const TgxHeaderDrawItem& h : di.Headers)
                    if (cp.X >= h.Rect.Left && cp.X < h.Rect.Right && (!lowest || h.Rect.Bottom > lowest->Rect.Bottom))
                        lowest = &h;
                if (lowest) {
                    PosInfo = MakeHeaderPosInfo(lowest->Band, lowest->Row + lowest->RowSpan, lowest->ColIndex, -3);
                    placeArrows(lowest->Rect.Left, lowest->Rect.Bottom, di.HeaderPanelRect);
                } else {
                    for (const TgxBandDrawItem& b : di.Bands)
                        if (cp.X >= b.Rect.Left && cp.X < b.Rect.Right) {
                            PosInfo = MakeHeaderPosInfo(b.Band, 0, 0, -3);
                            placeArrows(b.Rect.Left, di.HeaderPanelRect.Top, di.HeaderPanelRect);
                        }
                }
            } else if (!di.Bands.empty()) {
                // Right of all bands, the target is the header in the last band on the cursor's
                // row with the highest column index, and the drop goes after it.
                const Integer lastBand = di.Bands.back().Band;
                for (const TgxHeaderDrawItem& h : di.Headers)
                    if (h.Band == lastBand && cp.Y >= h.Rect.Top && cp.Y < h.Rect.Bottom &&
                        (!target || h.ColIndex > target->ColIndex))
                        target = &h;
                before = false;
            }
        }
        if (target) {
            // The visible index of the dragged column's band, or -1 when no column is given.
            const Integer sourceBand = DraggedItem >= 0 ? GetVisibleBandIndex(GetColumnBandIndex(DraggedItem)) : -1;
            // Moving between bands is refused when either band takes only its own columns.
            const bool ownColumns =
                sourceBand != target->Band &&
                (IsBandOnlyOwnColumns(target->Band) || (sourceBand >= 0 && IsBandOnlyOwnColumns(sourceBand)));
            const bool sameRow = pressed && pressed->Band == target->Band && pressed->Row == target->Row;
            // No change for a drop onto itself, a refused band change, or the places just beside
            // the dragged header in its own row.
            if (target->Column == PressedItem || ownColumns ||
                (sameRow && ((before && target->ColIndex == pressed->ColIndex + 1) ||
                             (!before && target->ColIndex == pressed->ColIndex - 1)))) {
                PosInfo = MakeHeaderPosInfo(target->Band, target->Row, target->ColIndex, -2);
            } else {
                Integer colIndex = target->ColIndex;
                // Before the target, the index drops by one only when the dragged header sits left
                // of the target in the same row. For example, pressed at 1 and before target 3
                // gives 2.
                if (before) {
                    if (pressed && pressed->Band == target->Band && pressed->ColIndex < target->ColIndex && sameRow &&
                        colIndex > 0)
                        --colIndex;
                } else if (!(sameRow && pressed->ColIndex < target->ColIndex)) {
                    // A header taken out of the same row before the target leaves the target
                    // one place further left.
                    ++colIndex;
                }
                PosInfo = MakeHeaderPosInfo(target->Band, target->Row, colIndex, -3);
                placeArrows(before ? target->Rect.Left : target->Rect.Right, target->Rect.Top, di.HeaderPanelRect);
            }
        }
    }
    FreeDrawInfo(di);
    // Arrows found in client coordinates go back out as a screen point.
    if (!(arrows == NoArrows)) P = ClientToScreen(arrows);
}

// ---- ending a band or header drag --------------------------------------------------------------------

void TCustomgxTreeList::FinishBandOrHeaderDrag(bool Band, Integer& Pressed, Integer& Dragged) {
    // The state is reset only if it still belongs to this kind of drag. The pressed and dragged
    // members are handed back and cleared before any drop handling, and the panel is invalidated
    // so the pressed look is redrawn.
    if (FState == (Band ? tsBandDragging : tsColumnDragging)) SetState(tsNormal);
    if (FDragImageList) FDragImageList->EndDrag();
    delete FDragImageList;
    FDragImageList = nullptr;
    if (FArrowsShown) ToggleDropArrows();
    FDropArrowPos = NoArrows;
    StopScrollTimer();
    Integer& pressed = Band ? FPressedBand : FPressedColumn;
    Integer& dragged = Band ? FDraggedBand : FDraggedColumn;
    Pressed = pressed;
    Dragged = dragged;
    pressed = dragged = -1;
    (Band ? FPressedBandShown : FPressedColumnShown) = false;
    const TgxTreeListAreaInfo a = CalcRectInfo();
    InvalidateArea(Band ? a.BandPanelRect : a.HeaderPanelRect);
}

void TCustomgxTreeList::EndDragBand(bool Drop) {
    Integer pressed = -1, band = -1;
    FinishBandOrHeaderDrag(true, pressed, band);
    // Drop false cancels; a negative band means nothing was being dragged.
    if (!Drop || band < 0) return;
    TPoint p = FDragPoint;
    TgxHeaderPosInfo position;
    Integer target = -1;
    // The place is recomputed from the last move point with the saved pressed value. Over the
    // customizing form target stays -1.
    if (!IsPointInCustomizingForm(p)) {
        TPoint arrows = p;
        CalcDropPosition(arrows, position, band, pressed, true);
        target = position.BandIndex;
    }
    bool accept = true;
    DoDragEndBand(p, band, accept, target, pressed);
    if (!accept) return;
    // With no pressed band the drop can only show the band, and only while customizing. -1 hides
    // it unless it disables customizing; -2 does nothing.
    if (pressed < 0) {
        if (IsCustomizing() && target >= 0) ShowBand(target, band);
    } else if (target >= 0 && target != pressed) {
        MoveBand(pressed, target);
        MakeBandVisible(target);
    } else if ((IsCustomizing() || IsExtCustomizing()) && target == -1) {
        if (!IsBandDisableCustomizing(band)) HideBand(band);
    }
}

void TCustomgxTreeList::EndDragHeader(bool Drop) {
    Integer pressed = -1, column = -1;
    FinishBandOrHeaderDrag(false, pressed, column);
    if (!Drop || column < 0) return;
    TPoint p = FDragPoint;
    TgxHeaderPosInfo position;
    if (!IsPointInCustomizingForm(p)) {
        TPoint arrows = p;
        CalcDropPosition(arrows, position, column, pressed, false);
    }
    bool accept = true;
    DoDragEndHeader(p, column, accept, position);
    if (!accept) return;
    // A hidden column is shown only for an index other than -1 and -2. A shown column moves on -3
    // and hides on -1, unless it disables customizing or is the last visible column.
    if (!IsColumnShown(column)) {
        if (IsCustomizing() && position.ColumnIndex != -1 && position.ColumnIndex != -2)
            ShowHeader(column, position.BandIndex, position.RowIndex, position.ColIndex);
    } else if (position.ColumnIndex == -3) {
        MoveHeader(column, position.BandIndex, position.RowIndex, position.ColIndex);
    } else if ((IsCustomizing() || IsExtCustomizing()) && position.ColumnIndex == -1) {
        if (!IsColumnDisableCustomizing(column) && GetVisibleColumnCount() > 1) HideHeader(column);
    }
}

// ---- node dragging -------------------------------------------------------------------------------

void TCustomgxTreeList::DoStartDrag(TDragObject*& DragObject) {
    if (FState == tsEditing) HideEditor();
    TCustomgxContainer::DoStartDrag(DragObject);
    // When no drag node was set beforehand, the node under the cursor is used.
    if (!FDragNode) {
        const TPoint p = ScreenToClient(Mouse->GetCursorPos());
        FDragNode = GetNodeAt(p.X, p.Y);
    }
    if (FDragNode) {
        DoBeginDragNode(FDragNode);
        // The image leaves a 20-pixel blank on the left, draws three nested focus rectangles from
        // x 20 as a frame, and draws the text from x 24.
        const Integer width = GetNodeDragWidth() + 26;
        const Integer height = FDefaultRowHeight + 6;
        TBitmap bitmap;
        bitmap.SetWidth(width);
        bitmap.SetHeight(height);
        TCanvas* c = bitmap.GetCanvas();
        c->GetBrush()->SetColor(GetColor());
        c->FillRect(TRect(0, 0, width, height));
        for (Integer i = 0; i < 3; ++i) c->DrawFocusRect(TRect(20 + i, i, width - i, height - i));
        std::string text;
        GetNodeDragText(FDragNode, GetFocusedColumnAbsoluteIndex(), text);
        c->GetFont()->Assign(GetFont());
        c->GetBrush()->SetStyle(bsClear);
        TRect r(24, 3, width - 3, height - 3);
        DrawText(c->GetHandle(), text, &r, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        delete FDragImageList;
        FDragImageList = new TImageList(nullptr);
        FDragImageList->SetWidth(width);
        FDragImageList->SetHeight(height);
        // Masking with the control colour makes the filled background transparent, so only the
        // frame and text show. The hot spot 0,0 pins the image's top-left corner to the cursor.
        FDragImageList->AddMasked(&bitmap, GetColor());
        FDragImageList->SetDragImage(0, 0, 0);
        SetState(tsNodeDragging);
    }
    SetDragOverObject(nullptr);
}

void TCustomgxTreeList::DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) {
    TCustomgxContainer::DragOver(Source, X, Y, State, Accept);
    // The scroll timer stops on every call and starts again only while a zone applies.
    StopScrollTimer();
    if (State == dsDragLeave) return;
    const TgxTreeListHitInfo hit = GetHitInfo(TPoint{X, Y});
    // Hovering over an expand button starts the expand timer. It is restarted only when the node
    // changes or the timer is not running, so staying on one button lets it fire after
    // FWaitForExpandNodeTime.
    if (IsDragExpand() && hit.HitCode == hcButton && hit.Node) {
        if (FDragExpandNode != hit.Node || !FDragExpandTimer) {
            FDragExpandNode = hit.Node;
            if (FDragExpandTimer) KillTimer(this, DragExpandTimerId);
            FDragExpandTimer = SetTimer(this, DragExpandTimerId, FWaitForExpandNodeTime) != 0;
        }
    }
    if (!CanDragScroll()) return;
    const TRect scrollable = GetScrollableRect();
    if (X >= scrollable.Left && X < scrollable.Left + 12)
        FDragScrollX = -1;
    else if (X < scrollable.Right && X >= scrollable.Right - 12)
        FDragScrollX = 1;
    // Horizontal scrolling takes precedence: the row focus and vertical checks are skipped.
    if (FDragScrollX != 0) {
        FScrollTimer = SetTimer(this, ScrollTimerId, DragScrollInterval) != 0;
        return;
    }
    if (!IsRowHit(hit.HitCode) || !hit.Node) return;
    // The hit column is converted to a visible index unless rows are selected whole or no column
    // was hit; otherwise the focused column is kept.
    const Integer column = hit.Column >= 0 && !IsRowSelect() ? AbsoluteToVisibleIndex(hit.Column) : GetFocusedColumn();
    SetFocusedCell(hit.Node, column, true);
    Update();
    const Integer index = GetAbsoluteIndex(hit.Node);
    // Over the top visible node that is not the first, scroll up. At or past the last fully
    // visible row that is not the last visible node, scroll down. For example, with top index 10
    // and 20 full rows, index 29 or more scrolls down.
    if (hit.Node == FTopVisibleNode && !IsFirstNode(hit.Node))
        FDragScrollY = -1;
    else if (index >= GetTopIndex() + FFullVisibleRowCount - 1 && !IsLastVisibleNode(hit.Node))
        FDragScrollY = 1;
    if (FDragScrollY != 0) FScrollTimer = SetTimer(this, ScrollTimerId, DragScrollInterval) != 0;
}

void TCustomgxTreeList::DoEndDrag(TObject* Target, Integer X, Integer Y) {
    TCustomgxContainer::DoEndDrag(Target, X, Y);
    FDragNode = nullptr;
    SetDragOverObject(nullptr);
    if (FState == tsNodeDragging) SetState(tsNormal);
    StopScrollTimer();
    // The timer is killed only while the window handle exists; the flag is cleared either way.
    if (FDragExpandTimer && HandleAllocated()) KillTimer(this, DragExpandTimerId);
    FDragExpandTimer = false;
    delete FDragImageList;
    FDragImageList = nullptr;
}

void TCustomgxTreeList::CMDrag(TMessage& Message) {
    TCustomgxContainer::CMDrag(Message);
    // While the control drags its own node, foreign drag objects are not tracked.
    if (FState == tsNodeDragging) return;
    auto* rec = reinterpret_cast<TDragRec*>(Message.LParam);
    if (!rec) return;
    switch (TDragMessage(Message.WParam)) {
        case dmDragEnter:
            // A foreign drag object is tracked only when an OnDragOver handler is assigned.
            if (OnDragOver) SetDragOverObject(rec->Source);
            break;
        case dmDragLeave:
        case dmDragDrop:
        case dmDragCancel: SetDragOverObject(nullptr); break;
        default: break;
    }
}

void TCustomgxTreeList::SetDragOverObject(TDragObject* Object) {
    if (Object == FDragOverObject) return;
    TDragObject* old = FDragOverObject;
    FDragOverObject = Object;
    // The old object's image is hidden while the focused node repaints, then shown again, so the
    // repaint does not draw over it.
    if (!Object && old) {
        old->HideDragImage();
        InvalidateNode(FFocusedNode);
        Update();
        old->ShowDragImage();
    }
    // Clearing the object also stops any pending drag-expand.
    if (!Object) {
        FDragExpandNode = nullptr;
        if (FDragExpandTimer && HandleAllocated()) KillTimer(this, DragExpandTimerId);
        FDragExpandTimer = false;
    }
}
