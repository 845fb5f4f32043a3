/*
 * Supplies date arithmetic and two popup controls for picking dates. The free functions truncate
 * dates, move by whole months with the day clamped to the month's length, and place a date in a
 * week that starts on the configured first day. TCustomgxCalendar keeps a selection start and
 * finish, turns left-button drags into a selection and reports a release inside the control
 * through OnDateSelected. TgxGridDatePopup paints caption arrows, day names, six weeks of days and
 * optional Today and Clear buttons. A click on its caption text opens a TAMonthListBox; MouseMove
 * feeds the pointer to the list and MouseUp takes its month back.
 */
#include "treelist/calendar.h"

#include <algorithm>
#include <cmath>

#include "framework/format_settings.h"
#include "framework/math_utils.h"
#include "framework/resources.h"
#include "framework/system_metrics.h"
#include "framework/timer.h"
#include "framework/windows_gdi.h"

namespace {

constexpr TColor clTodayFrame = TColor(0x000080);
// Interval handed to SetTimer for repeating a month step while an arrow is held.
constexpr UINT ArrowRepeat = 170;

std::string MonthCaption(TDateTime Date) {
    Word y = 0, m = 0, d = 0;
    DecodeDate(Date, y, m, d);
    // Month names are indexed from zero, so month m is at m - 1; the caption reads as the month's
    // name, a space and the year.
    return FormatSettings.LongMonthNames[size_t(m - 1)] + " " + std::to_string(y);
}

void Line(TCanvas* C, TColor Color, Integer X1, Integer Y1, Integer X2, Integer Y2) {
    C->GetPen()->SetColor(Color);
    C->MoveTo(X1, Y1);
    C->LineTo(X2, Y2);
}

}  // namespace

// ---- Dates -----------------------------------------------------------------------------------

TDateTime TruncDate(TDateTime X) {
    // The tiny nudge away from zero keeps a date that floating error left just under a whole day,
    // such as 44999.999999999996, from truncating to the day before. Negative values are nudged
    // the other way because trunc rounds toward zero.
    return X >= 0 ? std::trunc(X + 1e-11) : std::trunc(X - 1e-11);
}

// Decoding and re-encoding keeps only hours to milliseconds and drops the day count.
TDateTime GetTimePart(TDateTime X) {
    Word h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(X, h, m, s, ms);
    return EncodeTime(h, m, s, ms);
}

void ShiftMonth(Word& Year, Word& Month, Integer Months) {
    // Counts months from year 0. Example: year 2020, month 11 plus 3 gives 24253, which is year
    // 2021, month 2. The clamp keeps the result between January of year 1 and December of 9999.
    Integer total = Integer(Year) * 12 + Integer(Month) - 1 + Months;
    total = std::clamp(total, 12, 9999 * 12 + 11);
    Year = Word(total / 12);
    Month = Word(total % 12 + 1);
}

TDateTime ShiftDateByMonths(TDateTime Date, Integer Months) {
    Word y = 0, m = 0, d = 0;
    DecodeDate(Date, y, m, d);
    ShiftMonth(y, m, Months);
    // The day is cut to the target month's length, so 31 January plus one month gives the last day
    // of February.
    return EncodeDate(y, m, std::min(d, DaysInAMonth(y, m)));
}

TDateTime FirstDayOfMonth(TDateTime Date) {
    Word y = 0, m = 0, d = 0;
    DecodeDate(Date, y, m, d);
    return EncodeDate(y, m, 1);
}

TDateTime LastDayOfMonth(TDateTime Date) {
    Word y = 0, m = 0, d = 0;
    DecodeDate(Date, y, m, d);
    return EncodeDate(y, m, DaysInAMonth(y, m));
}

Integer CalendarFirstDayOfWeek() {
    // Shifts the configured first day by one and wraps 7 to 0; the result indexes ShortDayNames
    // and feeds WeekOffset.
    const Integer day = FormatSettings.FirstDayOfWeek + 1;
    return day > 6 ? 0 : day;
}

Integer WeekOffset(TDateTime Date, Integer FirstDay) {
    // Gives the date's column, 0 to 6, in a week starting at FirstDay. Example: a DayOfWeek of 3
    // with FirstDay 1 gives 1. Negative results wrap by adding 7.
    const Integer offset = DayOfWeek(Date) - FirstDay - 1;
    return offset < 0 ? offset + 7 : offset;
}

TDateTime FirstVisibleDate(TDateTime FirstDate, Integer FirstDay) {
    const Integer offset = WeekOffset(FirstDate, FirstDay);
    // Steps back to the week's start. When the first date already starts a week, a whole week more
    // is taken, so the grid always opens with days of the month before.
    return FirstDate - offset - (offset == 0 ? 7 : 0);
}

// ---- TCustomgxCalendar -----------------------------------------------------------------------

TCustomgxCalendar::TCustomgxCalendar(TComponent* AOwner)
    : TgxInplacePopupControl(AOwner), FFirstDate(Date()), FSelStart(Date()), FSelFinish(Date()) {
    // Double clicks reach MouseDown with ssDouble, and the mouse is captured during a drag.
    TControlStyle style = GetControlStyle();
    style.Include(csDoubleClicks);
    style.Include(csCaptureMouse);
    SetControlStyle(style);
}

void TCustomgxCalendar::SetFlat(bool Value) {
    if (FFlat == Value) return;
    FFlat = Value;
    RecreateWnd();
    // The frame changes the metrics, so the window is rebuilt and the font change is replayed to
    // measure again.
    Perform(CM_FONTCHANGED);
}

TDateTime TCustomgxCalendar::GetSelectionStart() {
    // Returns the earlier end of the selection; a null finish leaves the start.
    return FSelFinish != NullDate && FSelFinish <= FSelStart ? FSelFinish : FSelStart;
}

TDateTime TCustomgxCalendar::GetSelectionFinish() {
    return std::max(FSelStart, FSelFinish);
}

void TCustomgxCalendar::SetFirstDate(TDateTime Value) {
    if (FFirstDate == Value) return;
    FFirstDate = Value;
    Invalidate();
}

// Clearing the finish first keeps SetSelFinish's equality check from skipping when Value equals
// the old finish. The selection thus always collapses to one day and is made visible.
void TCustomgxCalendar::SelectDate(TDateTime Value) {
    FSelStart = Value;
    FSelFinish = NullDate;
    SetSelFinish(Value);
}

void TCustomgxCalendar::SetSelFinish(TDateTime Value) {
    if (FSelFinish == Value) return;
    MakeSelectionVisible();
    FSelFinish = Value;
    MakeSelectionVisible();
    Invalidate();
}

void TCustomgxCalendar::DoDateSelected() {
    if (OnDateSelected) OnDateSelected(this);
}

void TCustomgxCalendar::ExtendToAnchor() {
    // Nothing is done when the selection already ends at the anchor or when no anchor was taken.
    if (FAnchor == GetSelectionFinish() || FAnchor == NullDate) return;
    const TDateTime old = FSelFinish;
    SetSelFinish(FAnchor);
    // An unchanged finish skipped the repaint inside SetSelFinish, so the repaint is requested
    // here.
    if (FSelFinish == old) Invalidate();
}

void TCustomgxCalendar::CreateParams(TCreateParams& Params) {
    TgxInplacePopupControl::CreateParams(Params);
    Params.Style |= WS_CLIPCHILDREN;
}

void TCustomgxCalendar::CreateWnd() {
    TgxInplacePopupControl::CreateWnd();
    // The metrics exist before the first paint.
    Perform(CM_FONTCHANGED);
}

void TCustomgxCalendar::WMEraseBkgnd(TMessage& Message) {
    // The background is never erased, because Paint covers the whole client area.
    Message.Result = 1;
}

void TCustomgxCalendar::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    // A double click is ignored from press to release: MouseMove skips it and MouseUp only clears
    // the flag.
    FDoubleClick = Shift.Contains(ssDouble);
    if (FDoubleClick) return;
    TgxInplacePopupControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    // The anchor is the start of the selection as it was before this click.
    FAnchor = GetSelectionStart();
    const TDateTime d = GetDateAtPos(TPoint{X, Y});
    if (d != NullDate) SelectDate(d);
}

void TCustomgxCalendar::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    TgxInplacePopupControl::MouseMove(Shift, X, Y);
    if (!Shift.Contains(ssLeft) || FDoubleClick) return;
    const TDateTime d = GetDateAtPos(TPoint{X, Y});
    if (d != NullDate) SetSelFinish(d);
    const TRect client = GetClientRect();
    // Dragging out of the client area draws the selection back to its anchor. Update repaints at
    // once while the mouse moves.
    if (!PtInRect(&client, TPoint{X, Y})) ExtendToAnchor();
    Update();
}

void TCustomgxCalendar::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TgxInplacePopupControl::MouseUp(Button, Shift, X, Y);
    if (FDoubleClick) {
        FDoubleClick = false;
        return;
    }
    const TRect client = GetClientRect();
    // Only a release inside the control reports a selected date.
    if (PtInRect(&client, TPoint{X, Y})) DoDateSelected();
}

// ---- TgxGridDatePopup ------------------------------------------------------------------------

TgxGridDatePopup::TgxGridDatePopup(TComponent* AOwner) : TCustomgxCalendar(AOwner) {
    // Shows the current month. The 20 by 20 bounds are provisional; UpdateSize sets the real size
    // from the metrics when WM_SIZE arrives.
    StoreFirstDate(FirstDayOfMonth(Date()));
    SetBounds(GetLeft(), GetTop(), 20, 20);
    SetDropDown(true);
    SetColor(clWindow);
    UpdateMetrics();
}

TgxGridDatePopup::~TgxGridDatePopup() {
    StopArrowTimer();
    FreeMonthList();
}

void TgxGridDatePopup::CreateParams(TCreateParams& Params) {
    TCustomgxCalendar::CreateParams(Params);
    // The dialog frame is drawn by the popup base (HasDialogFrame).
    Params.Style = (Params.Style & ~(WS_BORDER | WS_DLGFRAME | WS_CAPTION)) | WS_POPUP;
    Params.ExStyle = WS_EX_TOOLWINDOW | (GetFlat() ? 0 : WS_EX_CLIENTEDGE);
}

void TgxGridDatePopup::WMNCCalcSize(TMessage& Message) {
    TCustomgxCalendar::WMNCCalcSize(Message);
    auto* r = reinterpret_cast<TRect*>(Message.LParam);
    // When flat, the client area shrinks one pixel on each side, leaving room for the sunken edge
    // that WMNCPaint draws.
    if (r && GetFlat()) InflateRect(r, -1, -1);
}

void TgxGridDatePopup::WMNCPaint(TMessage& Message) {
    TCustomgxCalendar::WMNCPaint(Message);
    if (!GetFlat()) return;
    const Integer d = GetSystemMetrics(SM_CXDLGFRAME);
    TRect r{d, d, GetWidth() - d, GetHeight() - d};
    DrawEdge(GetWindowCanvas()->GetHandle(), &r, BDR_SUNKENOUTER, BF_RECT);
}

void TgxGridDatePopup::UpdateMetrics() {
    // Measured before the window exists too.
    TBitmap measure;
    // A bitmap canvas measures the font whether or not the window handle exists.
    TCanvas* c = measure.GetCanvas();
    c->GetFont()->Assign(GetFont());
    // Example: a "0" 7 wide and 13 high gives cells of 21, margins of 14, rows of 15, a caption of
    // 17 (18 when flat) and day names 16 high.
    const Integer zw = c->TextWidth("0"), zh = c->TextHeight("0");
    FCellWidth = 3 * zw;
    FSideMargin = 2 * zw;
    FRowHeight = zh + 2;
    FCaptionHeight = zh + 4 + (GetFlat() ? 1 : 0);
    FDayNameHeight = zh + 3;
    FTodayWidth = c->TextWidth(LoadStr(38903)) + FCellWidth;
    FClearWidth = c->TextWidth(LoadStr(38904)) + FCellWidth;
    const Integer size = GetFont()->GetSize();
    FButtonGap = size / 2;
    // MulDiv rounds size times 5/2. Font size 8 gives a gap of 4, buttons 20 high and a
    // ButtonsAreaHeight of 6 + 20 + 4 = 30.
    FButtonHeight = MulDiv(size, 5, 2);
}

Integer TgxGridDatePopup::ButtonsAreaHeight() const {
    return GetFont()->GetSize() * 3 / 4 + FButtonHeight + FButtonGap;
}

void TgxGridDatePopup::UpdateSize() {
    const TRect nc = GetNonClientMargins();
    const Integer ncw = nc.Left + nc.Right, nch = nc.Top + nc.Bottom;
    // The size follows from the metrics alone: with the example above, the client width is 2*14 +
    // 7*21 = 175.
    const Integer w = ncw + 2 * FSideMargin + 7 * FCellWidth;
    Integer h = nch + FCaptionHeight + FDayNameHeight + 6 * FRowHeight + 1 + (GetFlat() ? 0 : 1);
    if (FShowTodayButton || FShowClearButton) h += ButtonsAreaHeight();
    if (w == GetWidth() && h == GetHeight()) return;
    // SetBounds sends WM_SIZE, which calls UpdateSize again. FSizing stops that nesting and is
    // cleared even when SetBounds throws.
    FSizing = true;
    try {
        SetBounds(GetLeft(), GetTop(), w, h);
    } catch (...) {
        FSizing = false;
        throw;
    }
    FSizing = false;
}

void TgxGridDatePopup::CMFontChanged(TMessage& Message) {
    TCustomgxCalendar::CMFontChanged(Message);
    UpdateMetrics();
    // WM_SIZE runs UpdateSize with the new metrics.
    Perform(WM_SIZE);
}

void TgxGridDatePopup::WMSize(TMessage& Message) {
    TCustomgxCalendar::WMSize(Message);
    if (!FSizing) UpdateSize();
}

// ---- geometry

TRect TgxGridDatePopup::CaptionRect() {
    return {0, 0, GetClientWidth(), FCaptionHeight};
}

TRect TgxGridDatePopup::MonthAreaRect() {
    const Integer f = GetFlat() ? 1 : 0;
    // The month area starts under the caption, one pixel lower when not flat to make room for the
    // caption's dark bottom line.
    const Integer top = (1 - f) + FCaptionHeight;
    return {0, top, GetClientWidth(), top + FDayNameHeight + 6 * FRowHeight + 1};
}

TRect TgxGridDatePopup::ArrowRect(bool Right) {
    const Integer f = GetFlat() ? 1 : 0, w = GetClientWidth();
    if (!Right) return {1, 1, FCellWidth - 1, FCaptionHeight - 1};
    // Each arrow takes one cell width at an end of the caption; the right one keeps clear of the
    // extra right line drawn when not flat.
    return {w - FCellWidth, 1, w - (1 - f) - 1, FCaptionHeight - 1};
}

TRect TgxGridDatePopup::CaptionTextRect() {
    const Integer f = GetFlat() ? 1 : 0;
    const TRect month = MonthAreaRect();
    TRect r;
    r.Left = month.Left + FCellWidth;
    r.Right = month.Right - (1 - f) - FCellWidth;
    // The text sits between the arrows and ends just above the month area, a little shorter than
    // the caption.
    r.Bottom = month.Top - (1 - f) - 1;
    r.Top = r.Bottom - FCaptionHeight + 2;
    return r;
}

TRect TgxGridDatePopup::DayCellRect(Integer Column, Integer Row) {
    const Integer left = FSideMargin + Column * FCellWidth;
    const Integer top = MonthAreaRect().Top + FDayNameHeight + Row * FRowHeight;
    return {left, top, left + FCellWidth, top + FRowHeight};
}

TRect TgxGridDatePopup::TodayButtonRect() {
    if (!FShowTodayButton) return {};
    const Integer w = GetClientWidth(), top = GetClientHeight() + FButtonGap - ButtonsAreaHeight();
    // With both buttons, the free width is split into three equal gaps. Example: width 203, Today
    // 60 and Clear 50 give gaps of 31, with Today at 31 to 91 and Clear at 122 to 172. A lone
    // button is centred.
    const Integer left = FShowClearButton ? (w - FTodayWidth - FClearWidth) / 3 : (w - FTodayWidth) / 2;
    return {left, top, left + FTodayWidth, top + FButtonHeight};
}

TRect TgxGridDatePopup::ClearButtonRect() {
    if (!FShowClearButton) return {};
    const Integer w = GetClientWidth(), top = GetClientHeight() + FButtonGap - ButtonsAreaHeight();
    const Integer right =
        FShowTodayButton ? w - (w - FTodayWidth - FClearWidth) / 3 : (w - FClearWidth) / 2 + FClearWidth;
    return {right - FClearWidth, top, right, top + FButtonHeight};
}

TDateTime TgxGridDatePopup::GetFirstVisibleDate() {
    return FirstVisibleDate(GetFirstDate(), CalendarFirstDayOfWeek());
}

void TgxGridDatePopup::SetFirstDate(TDateTime Value) {
    // The first date is always the first day of its month.
    TCustomgxCalendar::SetFirstDate(FirstDayOfMonth(Value));
}

void TgxGridDatePopup::SetSelFinish(TDateTime Value) {
    if (Value == GetSelFinish()) return;
    // The start moves with the finish, so a selection here is always one day.
    StoreSelStart(Value);
    TCustomgxCalendar::SetSelFinish(Value);
}

void TgxGridDatePopup::MakeSelectionVisible() {
    const TDateTime start = GetSelStart();
    // Without a start, the shown month stays as it is.
    if (start == NullDate) return;
    if (GetFirstVisibleDate() > start) SetFirstDate(ShiftDateByMonths(start, -1));
    if (GetLastVisibleDate() < start) SetFirstDate(TruncDate(start));
}

TDateTime TgxGridDatePopup::GetDateAtPos(TPoint P) {
    const TRect client = GetClientRect();
    if (!PtInRect(&client, P)) return NullDate;
    const TRect month = MonthAreaRect();
    const TRect days{FSideMargin, month.Top + FDayNameHeight, month.Right - FSideMargin,
                     month.Top + FDayNameHeight + 6 * FRowHeight};
    // No date is hit outside the six week rows, or while the metrics are not yet measured.
    if (!PtInRect(&days, P) || FCellWidth <= 0 || FRowHeight <= 0) return NullDate;
    // Example: a point 50 pixels right of the first column, with cells of 21, gives column 2.
    const Integer c = (P.X - days.Left) / FCellWidth, r = (P.Y - days.Top) / FRowHeight;
    if (c > 6 || r > 5) return NullDate;
    // One month: every cell of the six weeks holds a date.
    return GetFirstVisibleDate() + 7 * r + c;
}

// ---- painting

void TgxGridDatePopup::Paint() {
    TCanvas* c = GetCanvas();
    HDC dc = c->GetHandle();
    c->GetFont()->Assign(GetFont());
    const TDateTime today = TruncDate(Date()), last = GetLastDate(), first = GetFirstDate();
    const Integer w = GetClientWidth(), h = GetClientHeight();
    const bool flat = GetFlat();
    const TRect client = GetClientRect();
    // rest starts as the whole client area, and each part painted is cut out of it. What remains
    // is filled with the window colour at the end, so no pixel is painted twice.
    HRGN rest = CreateRectRgnIndirect(&client);
    auto painted = [&](const TRect& r) {
        HRGN part = CreateRectRgnIndirect(&r);
        CombineRgn(rest, rest, part, RGN_DIFF);
        DeleteObject(part);
    };
    SetBkMode(dc, OPAQUE);

    // The caption strip: arrows and "Month Year".
    TRect caption = CaptionRect();
    c->GetBrush()->SetColor(clBtnFace);
    c->GetBrush()->SetStyle(bsSolid);
    c->FillRect(caption);
    if (!flat) {
        // When not flat, a dark line closes the caption's bottom and right sides, and the raised
        // edge is drawn inside it.
        Line(c, clBtnText, caption.Left, caption.Bottom - 1, caption.Right, caption.Bottom - 1);
        Line(c, clBtnText, caption.Right - 1, caption.Top, caption.Right - 1, caption.Bottom);
        caption.Bottom -= 1;
        caption.Right -= 1;
    }
    TRect edge = caption;
    DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT);
    TRect inner = caption;
    InflateRect(&inner, -1, -1);
    // The arrow height is made odd so the tip lands on the middle row: a caption of 17 gives 9,
    // spanning cy - 4 to cy + 4.
    Integer a = FCaptionHeight / 2;
    if (a % 2 == 0) ++a;
    const Integer cy = (inner.Top + inner.Bottom) / 2;
    c->GetPen()->SetColor(clBtnText);
    c->GetBrush()->SetColor(clBtnText);
    const Integer lx = inner.Left + FSideMargin - 2, rx = inner.Right - (FSideMargin - 1);
    // The left triangle points left from lx, and the right one points right from rx.
    c->Polygon({TPoint{lx, cy - a / 2}, TPoint{lx, cy + a / 2}, TPoint{lx - a / 2, cy}});
    c->Polygon({TPoint{rx, cy - a / 2}, TPoint{rx, cy + a / 2}, TPoint{rx + a / 2, cy}});
    TRect text = CaptionTextRect();
    c->GetBrush()->SetColor(clBtnFace);
    c->GetFont()->SetColor(clBtnText);
    SetBkMode(dc, TRANSPARENT);
    DrawText(c->GetHandle(), MonthCaption(first), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SetBkMode(dc, OPAQUE);
    painted(CaptionRect());

    // The day names.
    const TRect month = MonthAreaRect();
    const Integer firstDay = CalendarFirstDayOfWeek();
    c->GetBrush()->SetColor(clWindow);
    c->FillRect(TRect{0, month.Top, w, month.Top + FDayNameHeight});
    for (Integer col = 0; col < 7; ++col) {
        // Columns start at the first day of the week. Only the first character of each name is
        // drawn, right-aligned like the day numbers.
        const std::string& name = FormatSettings.ShortDayNames[size_t((firstDay + col) % 7)];
        TRect cell{FSideMargin + col * FCellWidth, month.Top, FSideMargin + (col + 1) * FCellWidth - 3,
                   month.Top + FDayNameHeight - 2};
        c->GetFont()->SetColor(clBtnText);
        DrawText(c->GetHandle(), name.substr(0, 1), &cell, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // A shadow line with a window-coloured line beneath it separates the names from the days.
    Line(c, clBtnShadow, FSideMargin, month.Top + FDayNameHeight - 2, w - FSideMargin, month.Top + FDayNameHeight - 2);
    Line(c, clWindow, FSideMargin, month.Top + FDayNameHeight - 1, w - FSideMargin, month.Top + FDayNameHeight - 1);
    painted(TRect{0, month.Top, w, month.Top + FDayNameHeight});

    // The days: six weeks from the first visible date.
    const TDateTime firstVisible = GetFirstVisibleDate();
    const TDateTime selStart = GetSelectionStart(), selFinish = GetSelectionFinish();
    for (Integer row = 0; row < 6; ++row)
        for (Integer col = 0; col < 7; ++col) {
            const TDateTime day = firstVisible + 7 * row + col;
            TRect cell = DayCellRect(col, row);
            // A null selection start selects nothing.
            const bool selected = selStart != NullDate && selStart <= day && day <= selFinish;
            c->GetBrush()->SetColor(selected ? (flat ? clBtnFace : clHighlight) : clWindow);
            // Today gets a one-pixel frame, and the cell shrinks so the fill leaves the frame in
            // place.
            if (day == today) {
                c->GetBrush()->SetColor(clTodayFrame);
                c->FrameRect(cell);
                InflateRect(&cell, -1, -1);
                c->GetBrush()->SetColor(selected ? (flat ? clBtnFace : clHighlight) : clWindow);
            }
            // Days outside the shown month are grey unless selected.
            TColor color = clGrayText;
            if (selected)
                color = clHighlightText;
            else if (day >= first && day <= last)
                color = clWindowText;
            c->GetFont()->SetColor(color);
            c->FillRect(cell);
            Word y = 0, m = 0, d = 0;
            DecodeDate(day, y, m, d);
            TRect number = cell;
            number.Right -= 3;
            DrawText(c->GetHandle(), std::to_string(d), &number, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
    painted(TRect{FSideMargin, month.Top + FDayNameHeight, FSideMargin + 7 * FCellWidth,
                  month.Top + FDayNameHeight + 6 * FRowHeight});

    // The buttons.
    if (FShowTodayButton || FShowClearButton) {
        // The separator line lies one pixel above the buttons area.
        const Integer area = h - ButtonsAreaHeight();
        Line(c, clBtnShadow, FSideMargin, area - 1, w - FSideMargin, area - 1);
        painted(TRect{FSideMargin, area - 1, w - FSideMargin, area});
        for (bool isToday : {true, false}) {
            if (isToday ? !FShowTodayButton : !FShowClearButton) continue;
            TRect r = isToday ? TodayButtonRect() : ClearButtonRect();
            // A button looks pressed only while it is tracked and the pointer is over it.
            const bool down = isToday ? FTodayTracking && FTodayDown : FClearTracking && FClearDown;
            if (down) {
                TRect f = r;
                DrawFrameControl(dc, &f, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);
            } else {
                Line(c, clBtnText, r.Left, r.Bottom - 1, r.Right, r.Bottom - 1);
                Line(c, clBtnText, r.Right - 1, r.Top, r.Right - 1, r.Bottom);
                Line(c, clBtnFace, r.Left, r.Top, r.Right - 1, r.Top);
                Line(c, clBtnFace, r.Left, r.Top, r.Left, r.Bottom - 1);
                Line(c, clBtnShadow, r.Left + 1, r.Bottom - 2, r.Right - 1, r.Bottom - 2);
                Line(c, clBtnShadow, r.Right - 2, r.Top + 1, r.Right - 2, r.Bottom - 1);
                Line(c, clBtnHighlight, r.Left + 1, r.Top + 1, r.Right - 2, r.Top + 1);
                Line(c, clBtnHighlight, r.Left + 1, r.Top + 1, r.Left + 1, r.Bottom - 2);
                SetPixel(dc, r.Right - 2, r.Top + 1, ColorToRGB(clBtnFace));
            }
            TRect face = r;
            InflateRect(&face, -2, -2);
            c->GetBrush()->SetColor(clBtnFace);
            c->FillRect(face);
            // A pressed caption moves one pixel right and one pixel down.
            if (down) OffsetRect(&face, 1, 1);
            c->GetFont()->SetColor(clBtnText);
            SetBkMode(dc, TRANSPARENT);
            DrawText(c->GetHandle(), LoadStr(isToday ? 38903 : 38904), &face,
                     DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            SetBkMode(dc, OPAQUE);
            painted(r);
        }
    }
    c->GetBrush()->SetColor(clWindow);
    FillRgn(dc, rest, c->GetBrush()->GetHandle());
    DeleteObject(rest);
}

void TgxGridDatePopup::InvalidateButton(bool Today) {
    const TRect r = Today ? TodayButtonRect() : ClearButtonRect();
    // Passing false means the area is not erased first.
    InvalidateRect(&r, false);
}

// ---- mouse, keys and timers

void TgxGridDatePopup::StepMonth(bool Forward) {
    SetFirstDate(ShiftDateByMonths(GetFirstDate(), Forward ? 1 : -1));
    Invalidate();
}

void TgxGridDatePopup::StopArrowTimer() {
    if (!FArrowTimer) return;
    // KillTimer needs the window; without one, the timer is only forgotten.
    if (HandleAllocated()) KillTimer(this, FArrowTimer);
    FArrowTimer = 0;
}

void TgxGridDatePopup::FreeMonthList() {
    TAMonthListBox* list = FMonthList;
    // The field is cleared before Free, so nothing reached during Free still sees the list.
    FMonthList = nullptr;
    if (list) list->Free();
}

void TgxGridDatePopup::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    const TPoint p{X, Y};
    // A press on Today or Clear starts tracking that button and selects no date. A press elsewhere
    // in the buttons area does nothing.
    if (Button == mbLeft && !Shift.Contains(ssDouble)) {
        const TRect today = TodayButtonRect(), clear = ClearButtonRect();
        if (FShowTodayButton && PtInRect(&today, p)) {
            FTodayTracking = FTodayDown = true;
            InvalidateButton(true);
            return;
        }
        if (FShowClearButton && PtInRect(&clear, p)) {
            FClearTracking = FClearDown = true;
            InvalidateButton(false);
            return;
        }
        if ((FShowTodayButton || FShowClearButton) && Y >= GetClientHeight() - ButtonsAreaHeight()) return;
    }
    // The base may select the date under the pointer before the caption parts are tested.
    TCustomgxCalendar::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || Shift.Contains(ssDouble)) return;
    const TRect text = CaptionTextRect(), left = ArrowRect(false), right = ArrowRect(true);
    if (PtInRect(&text, p)) {
        FreeMonthList();
        FMonthList = new TAMonthListBox(this);
        FMonthList->SetOwnerWindow(this);
        FMonthList->GetFont()->Assign(GetFont());
        FMonthList->SetMetrics(FCaptionHeight, FCellWidth);
        // The list starts three months earlier, so the shown month lands in the middle of its
        // seven rows; the list is centred on the caption text.
        FMonthList->SetTopDate(ShiftDateByMonths(GetFirstDate(), -3));
        const TPoint centre = ClientToScreen({(text.Left + text.Right) / 2, (text.Top + text.Bottom) / 2});
        FMonthList->Popup({centre.X - FMonthList->GetWidth() / 2, centre.Y - FMonthList->GetHeight() / 2});
    } else if (PtInRect(&left, p) || PtInRect(&right, p)) {
        const bool forward = PtInRect(&right, p);
        StepMonth(forward);
        // One step is taken at once. The timer id, 2 for forward and 1 for back, tells WMTimer the
        // direction.
        if (!FArrowTimer) FArrowTimer = SetTimer(this, forward ? 2 : 1, ArrowRepeat);
    }
}

void TgxGridDatePopup::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    // While an arrow repeats, moves do nothing; with the month list open, moves go to it in its
    // own coordinates.
    if (FArrowTimer) return;
    if (FMonthList) {
        FMonthList->PointerMovedTo(FMonthList->ScreenToClient(ClientToScreen({X, Y})));
        return;
    }
    if (FTodayTracking || FClearTracking) {
        const TRect r = FTodayTracking ? TodayButtonRect() : ClearButtonRect();
        bool& down = FTodayTracking ? FTodayDown : FClearDown;
        const bool over = PtInRect(&r, TPoint{X, Y});
        // The button repaints only when the pointer crosses its edge.
        if (over != down) {
            down = over;
            InvalidateButton(FTodayTracking);
        }
        return;
    }
    TCustomgxCalendar::MouseMove(Shift, X, Y);
}

void TgxGridDatePopup::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    // A release ends an arrow repeat and does nothing else.
    if (FArrowTimer) {
        StopArrowTimer();
        return;
    }
    if (FMonthList) {
        const TDateTime chosen = FMonthList->GetChosenMonth();
        FreeMonthList();
        // A release outside the list's rows leaves the shown month unchanged.
        if (chosen != NullDate) SetFirstDate(chosen);
        Invalidate();
        return;
    }
    if (FTodayTracking || FClearTracking) {
        const bool today = FTodayTracking, down = today ? FTodayDown : FClearDown;
        FTodayTracking = FTodayDown = FClearTracking = FClearDown = false;
        InvalidateButton(today);
        // Released off the button, nothing is selected and the popup stays open. Otherwise Today
        // selects today and Clear leaves no date selected.
        if (!down) return;
        SelectDate(today ? TruncDate(Date()) : NullDate);
    }
    const TRect client = GetClientRect();
    // The popup closes with acceptance before the base reports the date.
    if (PtInRect(&client, TPoint{X, Y})) HidePopup(true);
    TCustomgxCalendar::MouseUp(Button, Shift, X, Y);
}

void TgxGridDatePopup::KeyDown(Word& Key, TShiftState Shift) {
    TCustomgxCalendar::KeyDown(Key, Shift);
    // Navigation starts from the selection start, or from today when nothing is selected.
    TDateTime s = GetSelectionStart();
    if (s == NullDate) s = TruncDate(Date());
    const bool ctrl = OnlyModifier(Shift, ssCtrl), alt = OnlyModifier(Shift, ssAlt);
    switch (Key) {
        case VK_RETURN:
            // Return does nothing while the month list is open.
            if (FMonthList) return;
            HidePopup(true);
            DoDateSelected();
            break;
        case VK_ESCAPE:
        case VK_F4: HidePopup(false); break;
        case VK_PRIOR: SelectDate(ShiftDateByMonths(s, -1)); break;
        case VK_NEXT: SelectDate(ShiftDateByMonths(s, 1)); break;
        // End and Home move to the week's last or first day, or to the month's with Ctrl. Example:
        // a WeekOffset of 3 takes Home back 3 days and End forward 3.
        case VK_END: SelectDate(ctrl ? LastDayOfMonth(s) : s + 6 - WeekOffset(s, CalendarFirstDayOfWeek())); break;
        case VK_HOME: SelectDate(ctrl ? FirstDayOfMonth(s) : s - WeekOffset(s, CalendarFirstDayOfWeek())); break;
        case VK_LEFT: SelectDate(s - 1); break;
        case VK_RIGHT: SelectDate(s + 1); break;
        case VK_UP:
            if (alt)
                HidePopup(false);
            else
                SelectDate(s - 7);
            break;
        case VK_DOWN:
            if (alt)
                HidePopup(false);
            else
                SelectDate(s + 7);
            break;
        default: return;
    }
    // Handled keys are consumed; the others returned before this line.
    Key = 0;
}

void TgxGridDatePopup::WMTimer(TMessage& Message) {
    // Timers other than the arrow's go to the base.
    if (Message.WParam != FArrowTimer || !FArrowTimer) {
        TCustomgxCalendar::WMTimer(Message);
        return;
    }
    // The step repeats while the pointer stays over the arrow pressed.
    const bool forward = FArrowTimer == 2;
    const TRect arrow = ArrowRect(forward);
    if (PtInRect(&arrow, ScreenToClient(Mouse->GetCursorPos()))) StepMonth(forward);
}

void TgxGridDatePopup::WMDestroy(TMessage& Message) {
    // The timer is stopped while the window still exists.
    StopArrowTimer();
    TCustomgxCalendar::WMDestroy(Message);
}

void TgxGridDatePopup::HidePopup(bool Accept) {
    // Capture, the arrow timer, the month list and the button tracking are dropped only when the
    // popup is shown.
    if (IsPoppedUp()) {
        if (GetCapture() == this) ReleaseCapture();
        StopArrowTimer();
        FreeMonthList();
        FTodayTracking = FTodayDown = FClearTracking = FClearDown = false;
    }
    TCustomgxCalendar::HidePopup(Accept);
}

// ---- TAMonthListBox --------------------------------------------------------------------------

TAMonthListBox::TAMonthListBox(TComponent* AOwner) : TCustomPopupWindow(AOwner) {
    SetColor(clWindow);
}

TAMonthListBox::~TAMonthListBox() {
    StopScrollTimer();
}

void TAMonthListBox::CreateParams(TCreateParams& Params) {
    TCustomPopupWindow::CreateParams(Params);
    Params.Style = WS_POPUP;
    // The list stays on top of the calendar and is not activated, so focus stays with the
    // calendar.
    Params.ExStyle |= WS_EX_TOPMOST | WS_EX_NOACTIVATE;
}

void TAMonthListBox::WMNCCalcSize(TMessage& Message) {
    TCustomPopupWindow::WMNCCalcSize(Message);
    if (auto* r = reinterpret_cast<TRect*>(Message.LParam))
        InflateRect(r, -GetSystemMetrics(SM_CXBORDER), -GetSystemMetrics(SM_CYBORDER));
}

void TAMonthListBox::WMNCPaint(TMessage&) {
    TCanvas* c = GetWindowCanvas();
    c->GetBrush()->SetColor(clWindowFrame);
    c->FrameRect(TRect{0, 0, GetWidth(), GetHeight()});
}

void TAMonthListBox::WMEraseBkgnd(TMessage& Message) {
    Message.Result = 1;
}

void TAMonthListBox::SetMetrics(Integer CaptionHeight, Integer CellWidth) {
    // Rows are two pixels shorter than the calendar caption, at least 1. The list is six cells
    // wide and seven rows high.
    FRowHeight = std::max(1, CaptionHeight - 2);
    SetBounds(GetLeft(), GetTop(), 2 * GetSystemMetrics(SM_CXBORDER) + 6 * CellWidth,
              2 * GetSystemMetrics(SM_CYBORDER) + 7 * FRowHeight);
}

void TAMonthListBox::SetTopDate(TDateTime Value) {
    // A null date stays null; any other date becomes the first of its month.
    FTopDate = Value == NullDate ? Value : FirstDayOfMonth(Value);
    Invalidate();
}

TDateTime TAMonthListBox::GetChosenMonth() {
    // The chosen month is the selected row's offset from the top month; a row of -1 means none.
    if (FSelectedRow < 0 || FTopDate == NullDate) return NullDate;
    return ShiftDateByMonths(FTopDate, FSelectedRow);
}

void TAMonthListBox::InvalidateRow(Integer Row) {
    if (Row < 0) return;
    const TRect r{0, Row * FRowHeight, GetClientWidth(), (Row + 1) * FRowHeight};
    InvalidateRect(&r, false);
}

void TAMonthListBox::StopScrollTimer() {
    if (!FScrollTimer) return;
    if (HandleAllocated()) KillTimer(this, FScrollTimer);
    FScrollTimer = 0;
    FScrollInterval = 0;
}

void TAMonthListBox::PointerMovedTo(TPoint P) {
    const TRect client = GetClientRect();
    if (PtInRect(&client, P)) {
        StopScrollTimer();
        // Inside the list, the row under the pointer is selected, capped at the last of the seven,
        // and scrolling stops.
        const Integer row = std::min(6, P.Y / std::max(1, FRowHeight));
        if (row != FSelectedRow) {
            InvalidateRow(FSelectedRow);
            FSelectedRow = row;
            InvalidateRow(row);
        }
        return;
    }
    InvalidateRow(FSelectedRow);
    FSelectedRow = -1;
    if (P.Y >= 0 && P.Y < client.Bottom) return;  // beside the list
    // Above the list dy is negative; below it, dy counts from 1. Example: 30 pixels below gives
    // step 1 + 2 = 3, timer id 8 and interval 100. Five pixels above gives step -1, id 4 and
    // interval 500.
    const Integer dy = P.Y < 0 ? P.Y : P.Y - client.Bottom + 1;
    const Integer step = std::clamp((dy > 0 ? 1 : -1) + dy / 12, -4, 4);
    static const UINT intervals[4] = {500, 250, 100, 50};
    const UINT_PTR id = UINT_PTR(step + 5);
    // The same speed and direction keeps the running timer, so only a change of band restarts it.
    if (FScrollTimer == id) return;
    StopScrollTimer();
    FScrollInterval = intervals[std::abs(step) - 1];
    FScrollTimer = SetTimer(this, id, FScrollInterval);
}

void TAMonthListBox::WMTimer(TMessage& Message) {
    if (!FScrollTimer || Message.WParam != FScrollTimer) {
        TCustomPopupWindow::WMTimer(Message);
        return;
    }
    // Ids below 6 scroll up by a month; the others scroll down.
    SetTopDate(ShiftDateByMonths(FTopDate, FScrollTimer < 6 ? -1 : 1));
}

void TAMonthListBox::WMDestroy(TMessage& Message) {
    StopScrollTimer();
    TCustomPopupWindow::WMDestroy(Message);
}

void TAMonthListBox::Paint() {
    TCanvas* c = GetCanvas();
    HDC dc = c->GetHandle();
    c->GetFont()->Assign(GetFont());
    const Integer w = GetClientWidth();
    for (Integer row = 0; row < 7; ++row) {
        TRect r{0, row * FRowHeight, w, (row + 1) * FRowHeight};
        const bool selected = row == FSelectedRow;
        c->GetBrush()->SetColor(selected ? clWindowText : clWindow);
        c->FillRect(r);
        c->GetFont()->SetColor(selected ? clWindow : clWindowText);
        // Without a top date, rows are filled but show no text.
        if (FTopDate == NullDate) continue;
        SetBkMode(dc, TRANSPARENT);
        DrawText(c->GetHandle(), MonthCaption(ShiftDateByMonths(FTopDate, row)), &r,
                 DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // Any height beyond the seven rows is filled with the window colour.
    const TRect below{0, 7 * FRowHeight, w, GetClientHeight()};
    if (below.Bottom > below.Top) {
        c->GetBrush()->SetColor(clWindow);
        c->FillRect(below);
    }
}
