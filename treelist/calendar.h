#pragma once
// The month calendar that drops down from the date cell editor, and the date routines it uses.
//
// TCustomgxCalendar: the first date shown and a selected range; presses and drags select, and a
// release picks the date (OnDateSelected).
// TgxGridDatePopup: one month as 6 weeks x 7 days under a caption with scroll arrows, with
// optional Today and Clear buttons and keyboard moves; it always selects one date.
// TAMonthListBox: seven consecutive months that open from the calendar's caption while the mouse
// is held, scrolling while the pointer is above or below them.
//
// The null date (NullDate) stands for no date everywhere here.

#include <string>

#include "framework/date_time.h"
#include "framework/graphics.h"
#include "framework/timer.h"
#include "treelist/inplace_edit.h"

constexpr TDateTime NullDate = -700000;

// The day of X; a value a hair (1e-11) below a whole day counts as that day (3 - 1e-12 gives 3,
// -1.5 gives -1).
TDateTime TruncDate(TDateTime X);
// The time of day of X.
TDateTime GetTimePart(TDateTime X);
// Month by Months months later (earlier when negative), the year carried.
void ShiftMonth(Word& Year, Word& Month, Integer Months);
// The same day Months months later, clamped into that month (Jan 31 + 1 gives Feb 28 or 29).
TDateTime ShiftDateByMonths(TDateTime Date, Integer Months);
TDateTime FirstDayOfMonth(TDateTime Date);
TDateTime LastDayOfMonth(TDateTime Date);
// The first day of the week in DayOfWeek's numbering (1 Monday, 0 Sunday), from
// FormatSettings.FirstDayOfWeek.
Integer CalendarFirstDayOfWeek();
// 0 for the first day of the week through 6 for the last.
Integer WeekOffset(TDateTime Date, Integer FirstDay);
// The first date of the six weeks that show the month of FirstDate: the first day of its week,
// or a week earlier when the month starts a week.
TDateTime FirstVisibleDate(TDateTime FirstDate, Integer FirstDay);

class TCustomgxCalendar : public TgxInplacePopupControl {
    LUMORA_CLASS(TCustomgxCalendar, TgxInplacePopupControl)
public:
    explicit TCustomgxCalendar(TComponent* AOwner);

    bool GetFlat() const { return FFlat; }
    void SetFlat(bool Value);
    TDateTime GetFirstDate() const { return FFirstDate; }
    TDateTime GetSelStart() const { return FSelStart; }
    TDateTime GetSelFinish() const { return FSelFinish; }

    // -- new virtual operations
    virtual TDateTime GetFirstVisibleDate() { return FFirstDate; }
    virtual TDateTime GetLastVisibleDate() { return GetLastDate(); }
    virtual TDateTime GetLastDate() = 0;
    virtual TDateTime GetSelectionStart();
    virtual TDateTime GetSelectionFinish();
    virtual void SetFirstDate(TDateTime Value);
    virtual void SelectDate(TDateTime Value);
    virtual void SetSelFinish(TDateTime Value);
    virtual void MakeSelectionVisible() = 0;
    virtual TDateTime GetDateAtPos(TPoint P) = 0;

    TNotifyEvent OnDateSelected;

protected:
    // Fires OnDateSelected.
    virtual void DoDateSelected();
    // The selection goes back to the date pressed last (a drag that left the control).
    void ExtendToAnchor();
    void StoreFirstDate(TDateTime Value) { FFirstDate = Value; }
    void StoreSelStart(TDateTime Value) { FSelStart = Value; }
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void WMEraseBkgnd(TMessage& Message) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

private:
    TDateTime FAnchor = NullDate;
    bool FFlat = true;
    TDateTime FFirstDate;
    TDateTime FSelStart;
    TDateTime FSelFinish;
    // The press was the second of a double click: its release picks nothing.
    bool FDoubleClick = false;
};

class TAMonthListBox;

class TgxGridDatePopup : public TCustomgxCalendar {
    LUMORA_CLASS(TgxGridDatePopup, TCustomgxCalendar)
public:
    explicit TgxGridDatePopup(TComponent* AOwner);
    ~TgxGridDatePopup() override;

    bool GetShowTodayButton() const { return FShowTodayButton; }
    void SetShowTodayButton(bool Value) { FShowTodayButton = Value; }
    bool GetShowClearButton() const { return FShowClearButton; }
    void SetShowClearButton(bool Value) { FShowClearButton = Value; }
    TAMonthListBox* GetMonthList() const { return FMonthList; }
    // The id of the timer repeating an arrow's step (0 when it does not run).
    UINT_PTR GetArrowTimer() const { return FArrowTimer; }

    // Sizes the window to hold the month (and the buttons).
    void UpdateSize();

    TDateTime GetFirstVisibleDate() override;
    TDateTime GetLastVisibleDate() override { return GetFirstVisibleDate() + 41; }
    TDateTime GetLastDate() override { return LastDayOfMonth(GetFirstDate()); }
    void SetFirstDate(TDateTime Value) override;
    void SetSelFinish(TDateTime Value) override;
    void MakeSelectionVisible() override;
    TDateTime GetDateAtPos(TPoint P) override;
    void HidePopup(bool Accept) override;

    // The parts in client coordinates.
    TRect CaptionRect();
    TRect CaptionTextRect();
    TRect ArrowRect(bool Right);
    TRect DayCellRect(Integer Column, Integer Row);
    TRect TodayButtonRect();
    TRect ClearButtonRect();
    Integer GetCellWidth() const { return FCellWidth; }
    Integer GetRowHeight() const { return FRowHeight; }

protected:
    void Paint() override;
    void CreateParams(TCreateParams& Params) override;
    bool HasDialogFrame() override { return true; }
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void WMNCCalcSize(TMessage& Message) override;
    void WMNCPaint(TMessage& Message) override;
    void WMSize(TMessage& Message) override;
    void WMTimer(TMessage& Message) override;
    void WMDestroy(TMessage& Message) override;
    void CMFontChanged(TMessage& Message) override;

private:
    // The metrics from the font.
    void UpdateMetrics();
    TRect MonthAreaRect();
    Integer ButtonsAreaHeight() const;
    void StepMonth(bool Forward);
    void StopArrowTimer();
    void FreeMonthList();
    void InvalidateButton(bool Today);

    Integer FCellWidth = 0;
    Integer FSideMargin = 0;
    Integer FRowHeight = 0;
    Integer FCaptionHeight = 0;
    Integer FDayNameHeight = 0;
    Integer FTodayWidth = 0;
    Integer FClearWidth = 0;
    Integer FButtonGap = 0;
    Integer FButtonHeight = 0;
    bool FShowTodayButton = true;
    bool FShowClearButton = false;
    TAMonthListBox* FMonthList = nullptr;
    UINT_PTR FArrowTimer = 0;
    bool FTodayTracking = false;
    bool FTodayDown = false;
    bool FClearTracking = false;
    bool FClearDown = false;
    bool FSizing = false;
};

class TAMonthListBox : public TCustomPopupWindow {
    LUMORA_CLASS(TAMonthListBox, TCustomPopupWindow)
public:
    explicit TAMonthListBox(TComponent* AOwner);
    ~TAMonthListBox() override;

    TDateTime GetTopDate() const { return FTopDate; }
    void SetTopDate(TDateTime Value);
    Integer GetSelectedRow() const { return FSelectedRow; }
    Integer GetRowHeight() const { return FRowHeight; }
    // Row height and size from the calendar's caption height and cell width.
    void SetMetrics(Integer CaptionHeight, Integer CellWidth);
    // The month chosen: the null date when no row is selected.
    TDateTime GetChosenMonth();
    // The pointer moved to P (client coordinates) while the mouse is held.
    void PointerMovedTo(TPoint P);
    // The scroll timer's id (0 when it does not run) and interval.
    UINT_PTR GetScrollTimer() const { return FScrollTimer; }
    UINT GetScrollInterval() const { return FScrollInterval; }

protected:
    void Paint() override;
    void CreateParams(TCreateParams& Params) override;
    void WMEraseBkgnd(TMessage& Message) override;
    // A one-pixel line around the list, drawn here (see TgxInplacePopupControl).
    void WMNCCalcSize(TMessage& Message) override;
    void WMNCPaint(TMessage& Message) override;
    void WMTimer(TMessage& Message) override;
    void WMDestroy(TMessage& Message) override;

private:
    void StopScrollTimer();
    void InvalidateRow(Integer Row);

    TDateTime FTopDate = NullDate;
    Integer FSelectedRow = -1;
    Integer FRowHeight = 0;
    UINT_PTR FScrollTimer = 0;
    UINT FScrollInterval = 0;
};
