// The mouse of the tree list: presses, moves and releases start and end the mouse states
// (pressing a node, a band, a header or a corner, sizing, dragging), select nodes, toggle them,
// open the editor and click headers; the window timers of the delayed editor, the scroll-select
// and the drag scrolling; the cursor over edges.

#include <cstdlib>

#include "framework/drag.h"
#include "framework/forms.h"
#include "framework/system_metrics.h"
#include "framework/timer.h"
#include "treelist/inplace_edit.h"
#include "treelist/tree_list.h"

namespace {

// Interval passed to SetTimer for the scroll-select timer that MouseMove starts while a node is
// held above or below the rows.
constexpr Integer ScrollSelectInterval = 60;

// A press becomes a drag once the mouse leaves the square of this many pixels around it.
constexpr Integer DragThreshold = 5;

bool BeyondThreshold(TPoint From, Integer X, Integer Y) {
    // Each axis is tested on its own, so the square is 11 pixels wide. From a press at (100,100),
    // a move to (105,100) stays inside and (106,100) is beyond.
    return std::abs(X - From.X) > DragThreshold || std::abs(Y - From.Y) > DragThreshold;
}

// The parts of a row a right press or a double click acts on.
bool IsItemHit(TgxTreeListHitCode Code) {
    // Buttons, the indicator, edges and headers are not item parts; MouseDown treats a press on
    // the indicator as a separate case.
    switch (Code) {
        case hcImage:
        case hcStateImage:
        case hcCell:
        case hcNewItemRow:
        case hcRowFooter:
        case hcPreview: return true;
        default: return false;
    }
}

}  // namespace

// ---- the delayed editor ------------------------------------------------------------------------

void TCustomgxTreeList::StartEditorTimer() {
    // Without a window handle no timer can run, so the editor is not delayed at all. The old timer
    // is stopped first so each start waits a full double click time. FEditorTimer is true only
    // when SetTimer returned a nonzero id.
    if (!HandleAllocated()) return;
    StopEditorTimer();
    FEditorTimer = SetTimer(this, EditorTimerId, GetDoubleClickTime()) != 0;
}

void TCustomgxTreeList::StopEditorTimer() {
    // Does nothing when no editor timer runs. The flag is cleared first, and KillTimer is called
    // only while the handle exists.
    if (!FEditorTimer) return;
    FEditorTimer = false;
    if (HandleAllocated()) KillTimer(this, EditorTimerId);
}

void TCustomgxTreeList::StopScrollTimer() {
    // All three directions are reset even when no timer runs, so WMTimer's branch choice starts
    // clean. One timer id serves scroll-select and both drag scroll directions.
    FScrollSelectDir = 0;
    FDragScrollX = 0;
    FDragScrollY = 0;
    if (!FScrollTimer) return;
    FScrollTimer = false;
    if (HandleAllocated()) KillTimer(this, ScrollTimerId);
}

void TCustomgxTreeList::WMTimer(TMessage& Message) {
    switch (Message.WParam) {
        case EditorTimerId:
            StopEditorTimer();
            // The editor opens only if the state is still tsNormal after the wait; a drag, a
            // sizing or an open editor taken meanwhile keeps it closed.
            if (FState == tsNormal) ShowEditor();
            break;
        case ScrollTimerId:
            // Scroll-select, horizontal drag scroll and vertical drag scroll share ScrollTimerId.
            // The first nonzero direction in this order decides, so scroll-select wins when
            // several are set.
            if (FScrollSelectDir != 0) {
                // Scroll-select lives only while a node is held down; once the press has ended,
                // the timer stops itself on its next tick.
                if (FState != tsNodeDown) {
                    StopScrollTimer();
                    break;
                }
                // Each tick moves the focus one row by FScrollSelectDir (-1 up, 1 down). In
                // multiselect the selection follows the focus as a single node.
                SetFocusedAbsoluteIndex(GetFocusedAbsoluteIndex() + FScrollSelectDir);
                if (IsMultiSelect() && FFocusedNode) {
                    ClearSelection();
                    FFocusedNode->SetSelected(true);
                }
            } else if (FDragScrollX != 0) {
                const Integer before = FLeftCoord;
                // Each tick shifts LeftCoord by 32 times the direction. When the coordinate does
                // not change, the timer stops.
                SetLeftCoord(FLeftCoord + 32 * FDragScrollX);
                if (FLeftCoord == before) StopScrollTimer();
            } else if (FDragScrollY != 0) {
                // The cursor is read again on each tick. The focus moves one row only while the
                // cursor is inside the client rect, and the timer stops once the cursor leaves or
                // the focus no longer moves.
                const TPoint p = ScreenToClient(Mouse->GetCursorPos());
                const TRect client = GetClientRect();
                const Integer before = GetFocusedAbsoluteIndex();
                if (PtInRect(&client, p)) SetFocusedAbsoluteIndex(before + FDragScrollY);
                if (!PtInRect(&client, p) || GetFocusedAbsoluteIndex() == before) StopScrollTimer();
            } else {
                StopScrollTimer();
            }
            break;
        case DragExpandTimerId: {
            // The expand timer fires once. It is killed at once and restarted only in the collapse
            // case.
            KillTimer(this, DragExpandTimerId);
            FDragExpandTimer = false;
            TgxTreeListNode* node = FDragExpandNode;
            if (!node) break;
            const TgxTreeListHitInfo hit = GetHitInfo(ScreenToClient(Mouse->GetCursorPos()));
            // Nothing happens unless the cursor still rests on the expand button of the same node
            // that started the wait.
            if (hit.HitCode != hcButton || hit.Node != node) break;
            // With IsDragCollapse the node toggles and the timer restarts at twice
            // FWaitForExpandNodeTime, so a cursor kept on the button keeps toggling it. With a
            // wait of 500, toggles follow every 1000. Otherwise the node only expands, once.
            if (IsDragCollapse()) {
                node->SetExpanded(!node->GetExpanded());
                FDragExpandTimer = SetTimer(this, DragExpandTimerId, 2 * FWaitForExpandNodeTime) != 0;
            } else {
                node->SetExpanded(true);
            }
            break;
        }
        default: TCustomgxContainer::WMTimer(Message); break;
    }
}

// ---- presses -----------------------------------------------------------------------------------

void TCustomgxTreeList::WndProc(TMessage& Message) {
    const Cardinal msg = Message.Msg;
    // During band or column dragging, each move goes straight to MoveDragBandOrHeader in screen
    // coordinates and never reaches the ancestor. The words of LParam are cast to int16_t so
    // positions left of or above the client stay negative.
    if (msg == WM_MOUSEMOVE && (FState == tsBandDragging || FState == tsColumnDragging)) {
        MoveDragBandOrHeader(ClientToScreen(TPoint{int16_t(LOWORD(Message.LParam)), int16_t(HIWORD(Message.LParam))}));
        return;
    }
    if (msg == WM_KEYDOWN && (Message.WParam == VK_ADD || Message.WParam == VK_SUBTRACT) &&
        GetDragMode() == dmAutomatic && Dragging() && TDragManager::Active() && TDragManager::DragObject()) {
        // The node under the dragged image opens or closes.
        const TgxTreeListHitInfo hit = GetHitInfo(ScreenToClient(TDragManager::DragObject()->GetDragPos()));
        // Only nodes that have, or may have, children react: the plus key expands and minus
        // collapses. The key is consumed either way.
        if (hit.Node && (NodeHasChildren(hit.Node) || hit.Node->GetHasChildren()))
            hit.Node->SetExpanded(Message.WParam == VK_ADD);
        return;
    }
    if ((msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) && GetDragMode() == dmAutomatic &&
        !GetComponentState().Contains(csDesigning) && !Dragging()) {
        // The drag starts in MouseMove once the press moved past the threshold.
        TControlState state = GetControlState();
        // csLButtonDown is set by hand and the message is dispatched directly, so in automatic
        // drag mode the ancestor's WndProc is not called for this press.
        state.Include(csLButtonDown);
        SetControlState(state);
        Dispatch(Message);
        return;
    }
    TCustomgxContainer::WndProc(Message);
}

void TCustomgxTreeList::WMLButtonDown(TMessage& Message) {
    // A second press within the double click time stops the pending editor. The press time is
    // handed to the in-place editor before the ancestor raises MouseDown.
    StopEditorTimer();
    if (FInplaceEditor) FInplaceEditor->SetClickTime(GetMessageTime());
    TCustomgxContainer::WMLButtonDown(Message);
}

void TCustomgxTreeList::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    // handled keeps the ancestor MouseDown from running; pan asks for mouse panning after the
    // bracket.
    bool handled = false;
    bool pan = false;
    // All selection changes of the press happen inside InSelectionBracket. A return in the lambda
    // only leaves the bracket; the two flags decide what follows.
    InSelectionBracket([&] {
        // An open editor that needs no validation closes first; one that needs validation is
        // closed further down.
        if (FState == tsEditing && FInplaceEditor && !FInplaceEditor->NeedsValidation()) HideEditorAndFocus();
        // These three flags describe only the current press and are read by MouseMove and MouseUp.
        FCtrlShiftClicked = false;
        FDownOnSelected = false;
        FEditorOnRelease = false;
        // wasFocused is taken before SetFocus, so the first click into an unfocused list never
        // starts the delayed editor.
        const bool wasFocused = Focused();
        if (!GetComponentState().Contains(csDesigning) && (CanFocus() || !GetParentForm(this))) {
            if (!Focused()) SetFocus();
            // If focus is still elsewhere after SetFocus, the capture is released and the press
            // ends here.
            if (!Focused()) {
                SetMouseCapture(false);
                handled = true;
                return;
            }
        }
        const TgxTreeListHitInfo hit = GetHitInfo(TPoint{X, Y});
        // FDownPoint feeds the drag threshold in MouseMove. FDownHit lets MouseUp open the editor
        // only when release and press hit the same cell.
        FDownHit = hit;
        FDownPoint = TPoint{X, Y};
        const bool dbl = Shift.Contains(ssDouble);
        // A right press while sizing, dragging or holding down a header part cancels that state.
        if (FState != tsNormal && FState != tsEditing && Button == mbRight) CancelSizingAndDragging();

        // Edges start sizing, bands, headers and corners are held down.
        if (Button == mbLeft && FState == tsNormal) {
            // The sizing line starts at the press, on X for bands and columns and on Y for panels
            // and rows. FSizeLineStart keeps the starting position.
            auto startSizing = [&](TgxTreeListState State, Integer Pos) {
                SetState(State);
                FSizeLinePos = FSizeLineStart = Pos;
                DrawSizeLine();
                handled = true;
            };
            switch (hit.HitCode) {
                case hcBandEdge:
                    // A negative band index is ignored, and the press goes on as an ordinary one.
                    if (hit.Band < 0) break;
                    // A double click on an edge best-fits the band instead of sizing it; the
                    // column edge below works the same way.
                    if (dbl) {
                        ApplyBandBestFit(hit.Band);
                        handled = true;
                        return;
                    }
                    FSizingBand = hit.Band;
                    startSizing(tsBandSizing, X);
                    return;
                case hcHeaderEdge:
                    if (hit.Column < 0) break;
                    if (dbl) {
                        ApplyColumnBestFit(hit.Column);
                        handled = true;
                        return;
                    }
                    FSizingColumn = hit.Column;
                    startSizing(tsColumnSizing, X);
                    return;
                case hcBandPanelEdge: startSizing(tsBandPanelSizing, Y); return;
                case hcHeaderPanelEdge: startSizing(tsHeaderPanelSizing, Y); return;
                case hcRowEdge:
                    FSizingNode = hit.Node;
                    startSizing(tsRowSizing, Y);
                    return;
                // Bands, headers and corners only enter a down state and repaint as pressed. The
                // click itself comes in MouseUp, if the release is still over them.
                case hcBand:
                    SetState(tsBandDown);
                    FPressedBand = hit.Band;
                    FPressedBandShown = true;
                    InvalidateArea(CalcRectInfo().BandPanelRect);
                    break;
                case hcHeader:
                    SetState(tsColumnDown);
                    FPressedColumn = hit.Column;
                    FPressedColumnShown = true;
                    InvalidateArea(CalcRectInfo().HeaderPanelRect);
                    break;
                case hcBandCorner:
                    // A corner is pressable only when IsBandButtonClicking allows it; otherwise
                    // the press goes on as an ordinary one.
                    if (!IsBandButtonClicking()) break;
                    SetState(tsBandCornerDown);
                    FBandCornerPressed = true;
                    InvalidateArea(CalcRectInfo().BandCornerRect);
                    break;
                case hcHeaderCorner:
                    if (!IsHeaderButtonClicking()) break;
                    SetState(tsHeaderCornerDown);
                    FHeaderCornerPressed = true;
                    InvalidateArea(CalcRectInfo().HeaderCornerRect);
                    break;
                default: break;
            }
        }
        // An editor still open here, one that needed validation, is closed after the edge and
        // header cases.
        if (FState == tsEditing) HideEditorAndFocus();
        // Right presses outside row parts and all middle presses skip the node handling but still
        // reach the double click check and panning.
        const bool skipToEnd = (Button == mbRight && !IsItemHit(hit.HitCode)) || Button == mbMiddle;
        if (!skipToEnd) {
            // Buttons and double clicks toggle.
            if (hit.Node && (hit.HitCode == hcButton || (dbl && IsItemHit(hit.HitCode)))) {
                // The pending editor is stopped so no editor follows the toggle. A button press
                // always toggles, a double click only with FDblClkExpanding, and the press ends
                // without changing the selection.
                StopEditorTimer();
                if (FDblClkExpanding || hit.HitCode == hcButton) hit.Node->SetExpanded(!hit.Node->GetExpanded());
                if (dbl && CanDblClick()) DblClick();
                handled = true;
                return;
            }
            // Presses on row parts other than the new item row, or on the indicator, focus the
            // node and select it.
            if (hit.Node && ((IsItemHit(hit.HitCode) && hit.HitCode != hcNewItemRow) || hit.HitCode == hcIndicator)) {
                // Only a left press on a row part enters tsNodeDown, which MouseMove uses for
                // dragging and scroll-select; an indicator press focuses without it.
                if (Button == mbLeft && hit.HitCode != hcIndicator) SetState(tsNodeDown);
                FDragNode = hit.Node;
                SetNewItemRowFocused(false);
                const bool nodeWasFocused = hit.Node == FFocusedNode;
                // hit.Column is absolute and is turned into a visible index before the comparison.
                // A press outside any column keeps the focused column.
                const Integer column = hit.Column >= 0 ? AbsoluteToVisibleIndex(hit.Column) : GetFocusedColumn();
                const bool cellWasFocused = nodeWasFocused && column == GetFocusedColumn();
                // FPressedNode keeps the focus from before this press; Ctrl+Shift uses it as the
                // start of the range.
                FPressedNode = FFocusedNode;
                SetFocusedCell(hit.Node, column, true);
                if (IsMultiSelect()) {
                    const bool ctrl = Shift.Contains(ssCtrl);
                    const bool shift = Shift.Contains(ssShift);
                    if (ctrl || shift) {
                        FCtrlShiftClicked = true;
                        // Shift alone selects only the range from the anchor to the node: with the
                        // anchor on row 3, a click on row 7 selects rows 3 to 7. Ctrl+Shift adds
                        // the range from the old focus without clearing. Ctrl alone toggles the
                        // node and moves the anchor there.
                        if (shift) {
                            // Without an anchor, the old focus becomes the anchor.
                            if (!GetSelectionAnchor()) SetSelectionAnchor(FPressedNode);
                            if (!ctrl) {
                                ClearSelection();
                                if (GetSelectionAnchor())
                                    SelectNodeRange(GetSelectionAnchor(), hit.Node);
                                else
                                    hit.Node->SetSelected(true);
                            } else if (FPressedNode) {
                                SelectNodeRange(FPressedNode, hit.Node);
                            } else {
                                hit.Node->SetSelected(!hit.Node->GetSelected());
                            }
                        } else {
                            hit.Node->SetSelected(!hit.Node->GetSelected());
                            SetSelectionAnchor(hit.Node);
                        }
                        handled = true;
                        return;
                    }
                    // A left press on an already selected node leaves the selection as it is until
                    // the release; MouseUp then narrows it to the focused node.
                    if (hit.Node->GetSelected()) {
                        FDownOnSelected = Button == mbLeft;
                    } else {
                        ClearSelection();
                        hit.Node->SetSelected(true);
                        SetSelectionAnchor(hit.Node);
                    }
                }
                // A left press on a cell in cell mode opens the editor either at once, when an
                // editor button is under the press, or after the double click time, when the same
                // cell was already focused in a focused list.
                if (Button == mbLeft && hit.HitCode == hcCell && hit.Column >= 0 && !IsRowSelect()) {
                    if (IsEditorButtonAt(X, Y, nodeWasFocused)) {
                        SetState(tsNormal);
                        ShowEditorAndClick(X, Y);
                    } else if (cellWasFocused && wasFocused && FState != tsEditing && !FEditorTimer) {
                        StartEditorTimer();
                    }
                }
            } else if (hit.HitCode == hcNewItemRow) {
                // Without a focused node, the new item row is activated at once. Otherwise it
                // takes the focus, and the editor opens on release or from the timer.
                if (!FFocusedNode) {
                    ActivateNewItemRow();
                } else {
                    const Integer column = hit.Column >= 0 ? AbsoluteToVisibleIndex(hit.Column) : GetFocusedColumn();
                    const bool columnWasFocused = IsNewItemRowFocused() && column == GetFocusedColumn();
                    SetFocusedColumn(column);
                    SetNewItemRowFocused(true);
                    FEditorOnRelease = true;
                    if (Button == mbLeft && columnWasFocused && wasFocused && FState != tsEditing && !FEditorTimer)
                        StartEditorTimer();
                }
            }
        }
        // Double clicks outside rows raise DblClick here. The range check covers the hit codes
        // declared from hcButton to hcOutside.
        if (Button == mbLeft && dbl &&
            (hit.HitCode == hcNowhere || (hit.HitCode >= hcButton && hit.HitCode <= hcOutside)) && CanDblClick())
            DblClick();
        // Only a middle press in tsNormal asks for panning.
        pan = Button == mbMiddle && FState == tsNormal;
    });
    if (handled) return;
    // When DoMousePanning returns false, the ancestor MouseDown is not called.
    if (pan && !DoMousePanning(ClientToScreen(TPoint{X, Y}))) return;
    TCustomgxContainer::MouseDown(Button, Shift, X, Y);
}

// ---- moves -------------------------------------------------------------------------------------

void TCustomgxTreeList::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    const TgxTreeListHitInfo hit = GetHitInfo(TPoint{X, Y});
    // A node press whose left button is no longer down is dropped before the state is examined.
    if (FState == tsNodeDown && !Shift.Contains(ssLeft)) SetState(tsNormal);
    switch (FState) {
        case tsColumnSizing:
        case tsBandSizing:
        case tsBandPanelSizing:
        case tsHeaderPanelSizing:
        case tsRowSizing: {
            // The line follows X for bands and columns and Y for panels and rows, clamped by
            // ClampSizeLine. It is drawn again at the old and the new position only when the
            // clamped position changes.
            const Integer pos = ClampSizeLine(FState == tsColumnSizing || FState == tsBandSizing ? X : Y);
            if (pos != FSizeLinePos) {
                DrawSizeLine();
                FSizeLinePos = pos;
                DrawSizeLine();
            }
            break;
        }
        case tsBandDragging:
        case tsColumnDragging: MoveDragBandOrHeader(ClientToScreen(TPoint{X, Y})); break;
        case tsBandDown:
            // Past the threshold, a band that may be dragged starts dragging; StartDragBand takes
            // its absolute index.
            if (BeyondThreshold(FDownPoint, X, Y) && FPressedBand >= 0 && CanBandDragging(FPressedBand)) {
                StartDragBand(GetAbsoluteBandIndex(FPressedBand));
                break;
            }
            // Within the threshold, the pressed look follows whether the cursor is over the same
            // band, and the panel repaints only when that changes.
            if ((hit.HitCode == hcBand && hit.Band == FPressedBand) != FPressedBandShown) {
                FPressedBandShown = !FPressedBandShown;
                InvalidateArea(CalcRectInfo().BandPanelRect);
            }
            break;
        case tsColumnDown:
            if (BeyondThreshold(FDownPoint, X, Y) && FPressedColumn >= 0 && CanHeaderDragging(FPressedColumn)) {
                StartDragHeader(FPressedColumn);
                break;
            }
            if ((hit.HitCode == hcHeader && hit.Column == FPressedColumn) != FPressedColumnShown) {
                FPressedColumnShown = !FPressedColumnShown;
                InvalidateArea(CalcRectInfo().HeaderPanelRect);
            }
            break;
        case tsBandCornerDown:
            if ((hit.HitCode == hcBandCorner) != FBandCornerPressed) {
                FBandCornerPressed = !FBandCornerPressed;
                InvalidateArea(CalcRectInfo().BandCornerRect);
            }
            break;
        case tsHeaderCornerDown:
            if ((hit.HitCode == hcHeaderCorner) != FHeaderCornerPressed) {
                FHeaderCornerPressed = !FHeaderCornerPressed;
                InvalidateArea(CalcRectInfo().HeaderCornerRect);
            }
            break;
        case tsNodeDown:
            // In automatic drag mode a node press becomes a drag once past the threshold. The
            // pressed node, or else the one under the cursor, is focused and selected, alone
            // unless it was a Ctrl or Shift click. The press flags are cleared so MouseUp neither
            // narrows the selection nor opens the editor.
            if (GetDragMode() == dmAutomatic) {
                if (!BeyondThreshold(FDownPoint, X, Y)) break;
                TgxTreeListNode* node = FDragNode ? FDragNode : hit.Node;
                if (node) {
                    if (!FCtrlShiftClicked) ClearSelection();
                    SetFocusedCell(node, GetFocusedColumn(), true);
                    node->SetSelected(true);
                }
                FCtrlShiftClicked = false;
                FDownOnSelected = false;
                FEditorOnRelease = false;
                BeginDrag(false);
            } else if (IsMouseScrollMode() && GetFirstNode()) {
                const TRect rows = GetRowsAreaRect();
                auto startScroll = [&](Integer Dir) {
                    // Called on every move, so the timer restarts only when the direction changes
                    // or no timer runs.
                    if (FScrollSelectDir == Dir && FScrollTimer) return;
                    StopScrollTimer();
                    FScrollSelectDir = Dir;
                    FScrollTimer = SetTimer(this, ScrollTimerId, ScrollSelectInterval) != 0;
                };
                if (Y < rows.Top) {
                    SetFocusedCell(FTopVisibleNode, GetFocusedColumn(), true);
                    startScroll(-1);
                } else if (Y >= rows.Bottom) {
                    // The last fully shown row is the target: top index 10 with 20 full rows gives
                    // absolute index 29. If no node is there, the last visible node is used.
                    TgxTreeListNode* last = GetAbsoluteNode(GetTopIndex() + FFullVisibleRowCount - 1);
                    if (!last) last = GetLastVisibleNode();
                    if (last != FFocusedNode) SetFocusedCell(last, GetFocusedColumn(), true);
                    startScroll(1);
                } else {
                    StopScrollTimer();
                    if (hit.Node && hit.Node != FFocusedNode) {
                        SetFocusedCell(hit.Node, GetFocusedColumn(), true);
                        if (IsMultiSelect()) {
                            ClearSelection();
                            hit.Node->SetSelected(true);
                        }
                    }
                }
            }
            break;
        default: break;
    }
    TCustomgxContainer::MouseMove(Shift, X, Y);
}

// ---- releases ----------------------------------------------------------------------------------

void TCustomgxTreeList::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    // The state is kept before the bracket because the code inside resets it; Click uses the state
    // that the release found.
    const TgxTreeListState stateAtRelease = FState;
    InSelectionBracket([&] {
        const TgxTreeListHitInfo hit = GetHitInfo(TPoint{X, Y});
        switch (FState) {
            case tsBandSizing:
            case tsColumnSizing:
            case tsBandPanelSizing:
            case tsHeaderPanelSizing:
            case tsRowSizing: EndSizing(); break;
            case tsBandDown: {
                const Integer band = FPressedBand;
                // The click fires only if the release is over the same pressed band. The state is
                // cancelled first, so the handler runs in tsNormal.
                const bool over = hit.HitCode == hcBand && hit.Band == band;
                CancelSizingAndDragging();
                if (over) DoBandClick(band);
                break;
            }
            // Releases pass true to EndDragBand and EndDragHeader; CancelSizingAndDragging passes
            // false.
            case tsBandDragging: EndDragBand(true); break;
            case tsColumnDown: {
                const Integer column = FPressedColumn;
                const bool over = hit.HitCode == hcHeader && hit.Column == column;
                CancelSizingAndDragging();
                if (over) ClickColumn(column, Shift);
                break;
            }
            case tsColumnDragging: EndDragHeader(true); break;
            case tsBandCornerDown:
            case tsHeaderCornerDown: {
                // The pressed flag and the kind of corner are read before CancelSizingAndDragging
                // clears both.
                const bool pressed = FState == tsBandCornerDown ? FBandCornerPressed : FHeaderCornerPressed;
                const bool band = FState == tsBandCornerDown;
                CancelSizingAndDragging();
                if (pressed) {
                    if (band)
                        DoBandButtonClick();
                    else
                        DoHeaderButtonClick();
                }
                break;
            }
            default: break;
        }
        StopScrollTimer();
        // A press on a selected node that became neither a drag nor a Ctrl or Shift click now
        // narrows the selection to the focused node.
        if (FDownOnSelected && FFocusedNode) {
            ClearSelection();
            FFocusedNode->SetSelected(true);
            SetSelectionAnchor(FFocusedNode);
        }
        FDownOnSelected = false;
        const bool nodeState = FState == tsEditing || FState == tsNodeDragging || FState == tsNodeDown;
        // The immediate editor opens only on a left release over the same cell or new item row
        // part as the press, in cell mode, on the focused node or the new item row. Shift or Ctrl
        // keep it closed.
        if (IsImmediateEditor() && (nodeState || FEditorOnRelease) && !IsRowSelect() && Button == mbLeft &&
            (hit.HitCode == hcCell || hit.HitCode == hcNewItemRow) && hit.HitCode == FDownHit.HitCode &&
            hit.Column == FDownHit.Column && hit.Node == FDownHit.Node && hit.Row == FDownHit.Row &&
            (hit.Node == FFocusedNode || hit.HitCode == hcNewItemRow)) {
            SetState(tsNormal);
            if (!Shift.Contains(ssShift) && !Shift.Contains(ssCtrl)) ShowEditorAndOpen();
        }
        FEditorOnRelease = false;
        if (FState == tsNodeDown) SetState(tsNormal);
    });
    // Click is raised after the bracket, only for releases that found a node press, node drag or
    // editing state.
    if (stateAtRelease == tsEditing || stateAtRelease == tsNodeDragging || stateAtRelease == tsNodeDown) Click();
    TCustomgxContainer::MouseUp(Button, Shift, X, Y);
}

// ---- cancelling --------------------------------------------------------------------------------

void TCustomgxTreeList::CancelSizingAndDragging() {
    // Each sizing or down state returns to tsNormal with its fields reset and its area repainted,
    // and drag states go to EndDrag with false. Other states do nothing, so the method may be
    // called in any state.
    switch (FState) {
        case tsColumnSizing:
        case tsBandSizing:
        case tsBandPanelSizing:
        case tsHeaderPanelSizing:
        case tsRowSizing:
            DrawSizeLine();
            FSizingBand = FSizingColumn = -1;
            FSizingNode = nullptr;
            SetState(tsNormal);
            // The cursor shape goes back to the control's own cursor.
            SetCursorShape(GetCursor());
            break;
        case tsBandDown:
            SetState(tsNormal);
            FPressedBand = -1;
            FPressedBandShown = false;
            InvalidateArea(CalcRectInfo().BandPanelRect);
            break;
        case tsBandDragging: EndDragBand(false); break;
        case tsColumnDown:
            SetState(tsNormal);
            FPressedColumn = -1;
            FPressedColumnShown = false;
            InvalidateArea(CalcRectInfo().HeaderPanelRect);
            break;
        case tsColumnDragging: EndDragHeader(false); break;
        case tsBandCornerDown:
        case tsHeaderCornerDown:
            SetState(tsNormal);
            FBandCornerPressed = false;
            FHeaderCornerPressed = false;
            // Corners repaint the whole control.
            Invalidate();
            break;
        default: break;
    }
}

void TCustomgxTreeList::WMCancelMode(TMessage& Message) {
    // The ancestor handles the message first; then any sizing, down or drag state is dropped.
    TCustomgxContainer::WMCancelMode(Message);
    CancelSizingAndDragging();
}

void TCustomgxTreeList::CMCancelMode(TMessage& Message) {
    CancelSizingAndDragging();
    TCustomgxContainer::CMCancelMode(Message);
    // The in-place editor gets its own CM_CANCELMODE, with the same parameters, when it has a
    // handle.
    if (FInplaceEditor && FInplaceEditor->HandleAllocated())
        FInplaceEditor->Perform(CM_CANCELMODE, Message.WParam, Message.LParam);
}

// ---- the cursor ----------------------------------------------------------------------------------

void TCustomgxTreeList::WMSetCursor(TMessage& Message) {
    // While panning, the panning cursor takes precedence over every other cursor.
    if (FPanning) {
        SetCursorShape(FPanningCursor);
        Message.Result = 1;
        return;
    }
    TCursor cursor = 0;
    // Only messages for this window over its client area pick a split cursor. A zero cursor means
    // none was chosen, and the ancestor decides.
    if (reinterpret_cast<HWND>(Message.WParam) == this && int16_t(LOWORD(Message.LParam)) == HTCLIENT) {
        if (FState == tsNormal || FState == tsEditing) {
            // In tsNormal and tsEditing, the hit at the message position shows which edge a press
            // would size. Band edges need a band index of at least 0, matching MouseDown.
            const TgxTreeListHitInfo hit = GetHitInfo(ScreenToClient(GetMessagePos()));
            if ((hit.HitCode == hcBandEdge && hit.Band >= 0) || hit.HitCode == hcHeaderEdge)
                cursor = crHSplit;
            else if (hit.HitCode == hcBandPanelEdge || hit.HitCode == hcHeaderPanelEdge || hit.HitCode == hcRowEdge)
                cursor = crVSplit;
        } else if (FState == tsColumnSizing || FState == tsBandSizing) {
            // During sizing the split cursor stays even when the cursor leaves the edge.
            cursor = crHSplit;
        } else if (IsSizingState(FState)) {
            cursor = crVSplit;
        }
    }
    if (cursor != 0) {
        SetCursorShape(cursor);
        Message.Result = 1;
        return;
    }
    TCustomgxContainer::WMSetCursor(Message);
}

void TCustomgxTreeList::DoExit() {
    TCustomgxContainer::DoExit();
    // Losing focus closes the in-place editor after the ancestor's exit handling.
    HideEditor();
}
