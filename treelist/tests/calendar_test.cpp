// The month calendar: its date routines against Python's calendar and datetime, the six-week grid
// for both first days of the week, keys, presses, drags and double clicks, the Today and Clear
// buttons, the repeating arrows, the month list, and what it paints.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "framework/format_settings.h"
#include "framework/formatting.h"
#include "framework/forms.h"
#include "framework/testing/tool_run.h"
#include "framework/testing/ui_test.h"
#include "treelist/calendar.h"

namespace {

// Guards the global FormatSettings for one scope. The saved copy is taken before the constructor
// body replaces the globals, so the destructor puts back whatever was in force before.
// FirstDayOfWeek uses the FormatSettings numbering, in which 0 is Monday and 6 is Sunday.
struct Settings {
    TFormatSettings saved = FormatSettings;
    explicit Settings(Integer FirstDayOfWeek = 0) {
        FormatSettings = TFormatSettings::English();
        FormatSettings.FirstDayOfWeek = FirstDayOfWeek;
    }
    ~Settings() { FormatSettings = saved; }
};

// NullDate is checked before formatting and rendered as "null". This is the text a Clear pick
// leaves in the fixture's picked list.
std::string Iso(TDateTime D) {
    if (D == NullDate) return "null";
    return FormatDateTime("yyyy-mm-dd", D);
}

TDateTime D(Word Y, Word M, Word Day) {
    return EncodeDate(Y, M, Day);
}

// Imports the calendar module with all output discarded. A zero exit status means python3 can run
// the comparison script; otherwise that test is skipped instead of failing.
bool HavePythonCalendar() {
    return testtools::RunTool("python3 -c 'import calendar' >/dev/null 2>&1").Status == 0;
}

}  // namespace

// A value within a tiny tolerance of a whole day snaps to that day, so 3 - 1e-12 gives 3 and -1 +
// 1e-12 gives -1. Otherwise the fraction is dropped toward zero: -1.5 gives -1 and -0.5 gives 0.
TEST(Calendar, TruncDateTakesAHairBelowADayAsThatDay) {
    struct Case {
        TDateTime x, day;
    } cases[] = {{3 - 1e-12, 3}, {3.999, 3}, {-1.5, -1}, {-1 + 1e-12, -1}, {0, 0}, {45000.25, 45000}, {-0.5, 0}};
    for (const Case& c : cases) EXPECT_EQ(TruncDate(c.x), c.day) << c.x;
    // GetTimePart keeps only the fraction, so a whole day has time 0.
    EXPECT_NEAR(GetTimePart(45000.75), 0.75, 1e-9);
    EXPECT_NEAR(GetTimePart(D(2024, 2, 29) + EncodeTime(13, 14, 15, 160)), EncodeTime(13, 14, 15, 160), 1e-9);
    EXPECT_EQ(GetTimePart(45000), 0);
}

TEST(Calendar, MonthShiftsCarryIntoTheYearAndClampTheDay) {
    struct Shift {
        Word y, m;
        Integer by;
        Word toY, toM;
    } shifts[] = {{2024, 2, -3, 2023, 11},  {2024, 1, -1, 2023, 12}, {2023, 12, 1, 2024, 1},
                  {2024, 5, -17, 2022, 12}, {2024, 5, 25, 2026, 6},  {2024, 5, -12, 2023, 5}};
    // ShiftMonth carries whole years in both directions. For example, 2024-05 by -17 goes back 12
    // months to 2023-05, then 5 more to 2022-12.
    for (const Shift& s : shifts) {
        Word y = s.y, m = s.m;
        ShiftMonth(y, m, s.by);
        // Year * 100 + month folds both into one number, so 2023-11 compares as 202311 and a
        // failure shows year and month together.
        EXPECT_EQ(y * 100 + m, s.toY * 100 + s.toM) << s.y << "-" << s.m << " by " << s.by;
    }
    // The day is clamped to the length of the target month, leap years included. January 31 plus
    // one month is February 29 in 2024 but February 28 in 2023, and February 29, 2000 plus twelve
    // months is February 28, 2001.
    EXPECT_EQ(Iso(ShiftDateByMonths(D(2024, 1, 31), 1)), "2024-02-29");
    EXPECT_EQ(Iso(ShiftDateByMonths(D(2023, 1, 31), 1)), "2023-02-28");
    EXPECT_EQ(Iso(ShiftDateByMonths(D(2024, 3, 31), -1)), "2024-02-29");
    EXPECT_EQ(Iso(ShiftDateByMonths(D(2000, 2, 29), 12)), "2001-02-28");
}

TEST(Calendar, SixWeekGridsAndDaysAgreeWithPython) {
    if (!HavePythonCalendar()) GTEST_SKIP() << "python3 is missing";
    // Python's Calendar takes 0 for Monday and 6 for Sunday, the same numbering as FormatSettings.
    // When a month's grid would open on its own 1st, the script moves back a week, because the
    // popup always leads with a row of the previous month. Day numbers count from 1899-12-30 in
    // steps of 7. The weekday is printed as isoweekday() % 7 + 1, so Sunday is 1, Monday 2 and
    // Saturday 7.
    const char* script = R"(
import calendar, datetime
for first, name in ((0, 0), (6, 6)):
    c = calendar.Calendar(first)
    for y in range(1899, 2101):
        for m in range(1, 13):
            d = c.monthdatescalendar(y, m)[0][0]
            if d.day == 1 and d.month == m:
                d -= datetime.timedelta(7)
            print('g', name, y, m, d.year, d.month, d.day)
epoch = datetime.date(1899, 12, 30)
for n in range(-363, 73415, 7):
    d = epoch + datetime.timedelta(n)
    print('d', n, d.year, d.month, d.day, d.isoweekday() % 7 + 1)
)";
    // The script holds only single quotes and no dollar signs, so wrapping it in double quotes for
    // the shell leaves it intact.
    const testtools::TToolRun run = testtools::RunTool("python3 -c \"" + std::string(script) + "\"");
    ASSERT_EQ(run.Status, 0) << run.Output;
    std::istringstream lines(run.Output);
    std::string kind;
    int grids = 0, days = 0;
    // The output is read token by token. The first token of each line says whether it describes a
    // grid ("g") or a day ("d").
    while (lines >> kind) {
        if (kind == "g") {
            int fdw, y, m, fy, fm, fd;
            lines >> fdw >> y >> m >> fy >> fm >> fd;
            // Each grid line installs its own first day of the week before FirstVisibleDate is
            // asked.
            Settings settings(fdw);
            const TDateTime first = FirstVisibleDate(D(Word(y), Word(m), 1), CalendarFirstDayOfWeek());
            ASSERT_EQ(Iso(first), Iso(D(Word(fy), Word(fm), Word(fd)))) << y << "-" << m << " first day " << fdw;
            ++grids;
        } else {
            long n;
            int y, m, d, dow;
            lines >> n >> y >> m >> d >> dow;
            // A quarter day is added away from zero, so truncation must land back on n from either
            // side. For example, n = -8 gives -8.25, which truncates to -8.
            const TDateTime day = TruncDate(n < 0 ? n - 0.25 : n + 0.25);
            ASSERT_EQ(day, TDateTime(n));
            ASSERT_EQ(Iso(day), Iso(D(Word(y), Word(m), Word(d)))) << n;
            ASSERT_EQ(DayOfWeek(day), dow) << n;
            // A hair below the next whole day already counts as that day.
            ASSERT_EQ(TruncDate(n + 1 - 1e-12), TDateTime(n + 1)) << n;
            ++days;
        }
    }
    // The count is 2 first days × 202 years (1899 to 2100) × 12 months = 4848 grids.
    EXPECT_EQ(grids, 2 * 202 * 12);
    // The day range yields 10540 values, so this check catches output that was cut short.
    EXPECT_GT(days, 10000);
}

TEST(Calendar, TheWeekStartsOnTheLocalesFirstDay) {
    struct Case {
        Integer locale;  // FormatSettings: 0 Monday ... 6 Sunday
        Integer first;  // DayOfWeek numbering
    } cases[] = {{0, 1}, {6, 0}, {5, 6}, {2, 3}};
    for (const Case& c : cases) {
        Settings settings(c.locale);
        // The mapping is (locale + 1) % 7, so locale 0 (Monday) gives 1, 6 (Sunday) gives 0 and 5
        // gives 6.
        EXPECT_EQ(CalendarFirstDayOfWeek(), c.first);
        // The first day of the week has offset 0, the day before it 6.
        const TDateTime monday = D(2024, 4, 1);
        // April 1, 2024 is a Monday. Adding (first + 6) % 7 days lands on the locale's first
        // weekday: 0 days when Monday is first, 6 days (Sunday, April 7) when Sunday is first.
        EXPECT_EQ(WeekOffset(monday + (c.first + 6) % 7, c.first), 0);
        EXPECT_EQ(WeekOffset(monday + (c.first + 5) % 7, c.first), 6);
    }
}

// ---- the popup ---------------------------------------------------------------------------------

namespace {

// Records the clip rectangle of every paint before delegating to the base class, so a test can see
// which area an action invalidated.
class TRecordingCalendar : public TgxGridDatePopup {
    LUMORA_CLASS(TRecordingCalendar, TgxGridDatePopup)
public:
    explicit TRecordingCalendar(TComponent* AOwner) : TgxGridDatePopup(AOwner) {}
    std::vector<TRect> PaintClips;

protected:
    void Paint() override {
        PaintClips.push_back(GetCanvas()->GetClipRect());
        TgxGridDatePopup::Paint();
    }
};

// The calendar has no owner and shows its Clear button. Each OnDateSelected appends the ISO start
// of the selection to picked, so picked lists every pick in order.
struct CalendarPopup : testing::Test {
    void SetUp() override {
        uitest::Start();
        cal = new TRecordingCalendar(nullptr);
        cal->SetShowClearButton(true);
        cal->OnDateSelected = [this](TObject*) { picked.push_back(Iso(cal->GetSelectionStart())); };
    }
    void TearDown() override {
        // The calendar is freed explicitly, and queued events are then processed before the next
        // test starts.
        cal->Free();
        uitest::ProcessEvents();
    }
    // Sets the shown month and the selection, sizes the window to its contents, and places it at
    // 100,100. It then pops it up and processes events, so the layout is in place before cells are
    // hit-tested.
    void Show(TDateTime Selected) {
        cal->SetFirstDate(Selected);
        cal->SelectDate(Selected);
        cal->UpdateSize();
        cal->SetBounds(100, 100, cal->GetWidth(), cal->GetHeight());
        cal->ShowPopup();
        uitest::ProcessEvents();
    }
    TPoint Centre(const TRect& R) { return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }
    // Hit tests aim at the centre of a cell, clear of its edges.
    TPoint Cell(Integer Column, Integer Row) { return Centre(cal->DayCellRect(Column, Row)); }
    void Click(TPoint P) { uitest::Click(cal, P.X, P.Y); }
    // Constructed with the fixture, so every popup test starts with English settings and Monday
    // first, and the globals are restored afterwards.
    Settings settings;  // Monday first
    TRecordingCalendar* cal = nullptr;
    std::vector<std::string> picked;
};

}  // namespace

TEST_F(CalendarPopup, EveryCellGivesItsDateAndAMonthStartingAWeekBeginsAWeekEarlier) {
    for (Integer locale : {0, 6}) {
        // This writes the globals directly; the fixture's Settings member restores them when the
        // test ends.
        FormatSettings.FirstDayOfWeek = locale;
        // April 2024 starts on a Monday, September 2024 on a Sunday.
        for (TDateTime month : {D(2024, 4, 1), D(2024, 9, 1), D(2024, 2, 1)}) {
            Show(month);
            const TDateTime first = cal->GetFirstVisibleDate();
            for (Integer r = 0; r < 6; ++r)
                for (Integer c = 0; c < 7; ++c) ASSERT_EQ(Iso(cal->GetDateAtPos(Cell(c, r))), Iso(first + 7 * r + c));
            // When the 1st falls on the locale's first weekday, row 0 is a whole week of the
            // previous month and the 1st sits at row 1, column 0. February 2024 starts on a
            // Thursday, so it never does this.
            const bool startsWeek = (locale == 0 && month == D(2024, 4, 1)) || (locale == 6 && month == D(2024, 9, 1));
            EXPECT_EQ(cal->GetDateAtPos(Cell(0, 1)) == month, startsWeek) << Iso(month) << " locale " << locale;
            // Six rows of seven days make 42 cells, so the last visible date is first + 41.
            EXPECT_EQ(cal->GetLastVisibleDate(), first + 41);
        }
    }
    // Points on the caption or outside the window hit no day.
    EXPECT_EQ(cal->GetDateAtPos(Centre(cal->CaptionRect())), NullDate);
    EXPECT_EQ(cal->GetDateAtPos({-5, 40}), NullDate);
    // The window holds the month and the buttons.
    EXPECT_EQ(cal->GetClientWidth(), 2 * 2 * cal->GetCellWidth() / 3 + 7 * cal->GetCellWidth());
}

// Page Down and Page Up move a month with the day clamped. Home and End go to the ends of the
// week: Wednesday, February 14 gives Monday the 12th and Sunday the 18th. Ctrl+Home and Ctrl+End
// go to the ends of the month. Left and Right move one day, Up and Down one week, so February 28
// plus 7 is March 6 in 2024.
TEST_F(CalendarPopup, KeysMoveTheDateAndEnterPicksIt) {
    struct Case {
        TDateTime from;
        Word key;
        TShiftState shift;
        const char* to;
    } cases[] = {
        {D(2024, 1, 31), VK_NEXT, {}, "2024-02-29"},      {D(2023, 1, 31), VK_NEXT, {}, "2023-02-28"},
        {D(2024, 3, 31), VK_PRIOR, {}, "2024-02-29"},     {D(2024, 2, 14), VK_HOME, {}, "2024-02-12"},
        {D(2024, 2, 14), VK_END, {}, "2024-02-18"},       {D(2024, 2, 14), VK_HOME, {ssCtrl}, "2024-02-01"},
        {D(2024, 2, 14), VK_END, {ssCtrl}, "2024-02-29"}, {D(2024, 2, 14), VK_LEFT, {}, "2024-02-13"},
        {D(2024, 2, 29), VK_RIGHT, {}, "2024-03-01"},     {D(2024, 2, 14), VK_UP, {}, "2024-02-07"},
        {D(2024, 2, 28), VK_DOWN, {}, "2024-03-06"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Iso(c.from) + " key " + std::to_string(c.key));
        Show(c.from);
        uitest::PressKey(cal, c.key, c.shift);
        EXPECT_EQ(Iso(cal->GetSelectionStart()), c.to);
        // Keys select a single day, so the selection finish always equals its start.
        EXPECT_EQ(cal->GetSelectionFinish(), cal->GetSelectionStart());
        EXPECT_TRUE(cal->IsPoppedUp());
        // The month of the date is shown.
        EXPECT_LE(cal->GetFirstVisibleDate(), cal->GetSelectionStart());
        EXPECT_GE(cal->GetLastVisibleDate(), cal->GetSelectionStart());
    }
    // Page Up from March 3 shows January: February 3 is among its trailing days.
    Show(D(2024, 3, 3));
    uitest::PressKey(cal, VK_PRIOR);
    EXPECT_EQ(Iso(cal->GetFirstDate()), "2024-01-01");
    EXPECT_TRUE(picked.empty());
    // Only Enter picks, and it also closes the popup.
    uitest::PressKey(cal, VK_RETURN);
    EXPECT_FALSE(cal->IsPoppedUp());
    EXPECT_EQ(picked, std::vector<std::string>{"2024-02-03"});
    // Escape and F4 close the popup without picking.
    for (Word key : {VK_ESCAPE, VK_F4}) {
        Show(D(2024, 3, 3));
        uitest::PressKey(cal, key);
        EXPECT_FALSE(cal->IsPoppedUp());
    }
    Show(D(2024, 3, 3));
    // Alt+Down closes it too, and picked still holds a single entry, so none of these three closes
    // picked.
    uitest::PressKey(cal, VK_DOWN, {ssAlt});
    EXPECT_FALSE(cal->IsPoppedUp());
    EXPECT_EQ(picked.size(), 1u);
}

// With Monday first, Cell(1, 0) is January 30, a day of the previous month, yet clicking it still
// picks and closes.
TEST_F(CalendarPopup, AClickPicksAGrayDayTooADragFollowsAndADoubleClickPicksOnce) {
    Show(D(2024, 2, 14));
    // The grid starts on Monday January 29.
    Click(Cell(1, 0));
    EXPECT_EQ(picked, std::vector<std::string>{"2024-01-30"});
    EXPECT_FALSE(cal->IsPoppedUp());

    Show(D(2024, 2, 14));
    picked.clear();
    // From January 29, Cell(2, 2) is 16 days on (February 14) and Cell(4, 3) is 25 days on
    // (February 23).
    const TPoint a = Cell(2, 2), b = Cell(4, 3);
    uitest::MouseDown(cal, a.X, a.Y);
    // A press only selects; a pick waits for the release.
    EXPECT_EQ(Iso(cal->GetSelectionStart()), "2024-02-14");
    uitest::MouseMove(cal, b.X, b.Y, {ssLeft});
    EXPECT_EQ(Iso(cal->GetSelectionStart()), "2024-02-23");
    uitest::MouseMove(cal, -20, b.Y, {ssLeft});  // outside: back to the date pressed last
    EXPECT_EQ(Iso(cal->GetSelectionStart()), "2024-02-14");
    uitest::MouseUp(cal, -20, b.Y);
    // Releasing outside the grid picks nothing and leaves the popup open.
    EXPECT_TRUE(picked.empty());
    EXPECT_TRUE(cal->IsPoppedUp());

    picked.clear();
    // Cell(3, 3) is 24 days after January 29, which is February 22.
    const TPoint c = Cell(3, 3);
    uitest::DoubleClick(cal, c.X, c.Y);
    EXPECT_EQ(picked, std::vector<std::string>{"2024-02-22"});
}

TEST_F(CalendarPopup, TodayAndClearActOnAReleaseOverThemAndRepaintOnlyThemselves) {
    Show(D(2024, 2, 14));
    // Update flushes painting that is still pending, so PaintClips afterwards holds only what the
    // press causes.
    cal->Update();
    cal->PaintClips.clear();
    const TPoint today = Centre(cal->TodayButtonRect());
    uitest::MouseDown(cal, today.X, today.Y);
    cal->Update();
    ASSERT_EQ(cal->PaintClips.size(), 1u);
    // Pressing Today repaints just its button, as one paint clipped to that rectangle.
    EXPECT_EQ(cal->PaintClips[0], cal->TodayButtonRect());
    // The press is dragged off the button and released there, which neither picks nor closes.
    uitest::MouseMove(cal, today.X, 5, {ssLeft});
    uitest::MouseUp(cal, today.X, 5);
    EXPECT_TRUE(cal->IsPoppedUp());
    EXPECT_EQ(Iso(cal->GetSelectionStart()), "2024-02-14");
    EXPECT_TRUE(picked.empty());

    Click(today);
    EXPECT_FALSE(cal->IsPoppedUp());
    // A full click on Today picks the current date with its time part dropped.
    EXPECT_EQ(picked, std::vector<std::string>{Iso(TruncDate(Date()))});

    Show(D(2024, 2, 14));
    Click(Centre(cal->ClearButtonRect()));
    EXPECT_FALSE(cal->IsPoppedUp());
    // Clear empties the selection and still fires OnDateSelected, which records "null".
    EXPECT_EQ(cal->GetSelectionStart(), NullDate);
    EXPECT_EQ(picked.back(), "null");
}

TEST_F(CalendarPopup, AnArrowHeldDownStepsMonthsWhileThePointerStaysOnIt) {
    // The repeat timer's own ticks are held back: the test delivers each tick itself.
    struct Restore {
        // Saves the application's message hook; the destructor restores it even when an assertion
        // leaves the test early.
        TMessageEvent saved = Application->OnMessage;
        ~Restore() { Application->OnMessage = saved; }
    } restore;
    // Marks WM_TIMER messages for the calendar as handled, so the real timer never steps the month
    // and only Perform calls do.
    Application->OnMessage = [this](TMsg& Msg, bool& Handled) { Handled = Msg.message == WM_TIMER && Msg.hwnd == cal; };
    Show(D(2024, 2, 14));
    const TPoint right = Centre(cal->ArrowRect(true));
    uitest::MouseDown(cal, right.X, right.Y);
    // A press on the right arrow steps once at once, from February to March.
    EXPECT_EQ(Iso(cal->GetFirstDate()), "2024-03-01");
    const UINT_PTR timer = cal->GetArrowTimer();
    ASSERT_NE(timer, 0u);
    auto tick = [&] { cal->Perform(WM_TIMER, timer, 0); };
    tick();
    tick();
    // Two delivered ticks step two more months, to May.
    EXPECT_EQ(Iso(cal->GetFirstDate()), "2024-05-01");
    uitest::MouseMove(cal, 5, 60, {ssLeft});  // off the arrow: no more steps
    tick();
    tick();
    EXPECT_EQ(Iso(cal->GetFirstDate()), "2024-05-01");
    uitest::MouseMove(cal, right.X, right.Y, {ssLeft});  // back on it: the steps go on
    tick();
    EXPECT_EQ(Iso(cal->GetFirstDate()), "2024-06-01");
    uitest::MouseUp(cal, 5, 60);
    // Releasing the button kills the repeat timer, so a stray tick afterwards changes nothing.
    EXPECT_EQ(cal->GetArrowTimer(), 0u);
    tick();
    EXPECT_EQ(Iso(cal->GetFirstDate()), "2024-06-01");
    EXPECT_TRUE(picked.empty());
    // The selection stays where it was.
    EXPECT_EQ(Iso(cal->GetSelectionStart()), "2024-02-14");
    const TPoint left = Centre(cal->ArrowRect(false));
    Click(left);
    // The left arrow steps one month back.
    EXPECT_EQ(Iso(cal->GetFirstDate()), "2024-05-01");
}

TEST_F(CalendarPopup, TheMonthListOpensOnTheCaptionAndScrollsFasterFurtherAway) {
    Show(D(2024, 2, 15));
    const TPoint caption = Centre(cal->CaptionTextRect());
    uitest::MouseDown(cal, caption.X, caption.Y);
    TAMonthListBox* list = cal->GetMonthList();
    ASSERT_NE(list, nullptr);
    // The list shows seven rows, and February 2024 sits in the middle one, three months after
    // November 2023.
    EXPECT_EQ(Iso(list->GetTopDate()), "2023-11-01");  // the month shown is in the middle row
    // The list is centred on the caption.
    const TPoint centre = cal->ClientToScreen(caption);
    const TRect bounds = list->GetBoundsRect();
    // A tolerance of one pixel allows for integer halving of the bounds.
    EXPECT_LE(std::abs((bounds.Left + bounds.Right) / 2 - centre.X), 1);
    EXPECT_LE(std::abs((bounds.Top + bounds.Bottom) / 2 - centre.Y), 1);
    // Rows follow the pointer; above and below the list a timer scrolls it.
    const Integer rowHeight = list->GetRowHeight();
    // During the drag, moves are sent to the calendar, so list coordinates are converted through
    // screen coordinates into calendar coordinates.
    auto moveTo = [&](Integer ListY) {
        const TPoint p = cal->ScreenToClient(cal->GetMonthList()->ClientToScreen({10, ListY}));
        uitest::MouseMove(cal, p.X, p.Y, {ssLeft});
    };
    // Two pixels into row 5 selects that row, and no scroll timer runs inside the list.
    moveTo(5 * rowHeight + 2);
    EXPECT_EQ(list->GetSelectedRow(), 5);
    EXPECT_EQ(list->GetScrollTimer(), 0u);
    // Outside the list, no row is selected and a scroll timer runs. Each distance band has its own
    // timer id, and farther bands have shorter intervals: 1 pixel above scrolls every 500 ms, 200
    // pixels above every 50 ms.
    struct Speed {
        Integer y;  // list client coordinates
        UINT_PTR id;
        UINT interval;
    } speeds[] = {{-1, 4, 500},
                  {-13, 3, 250},
                  {-30, 2, 100},
                  {-200, 1, 50},
                  {7 * rowHeight, 6, 500},
                  {7 * rowHeight + 12, 7, 250},
                  {7 * rowHeight + 40, 9, 50}};
    for (const Speed& s : speeds) {
        moveTo(s.y);
        EXPECT_EQ(list->GetSelectedRow(), -1) << s.y;
        EXPECT_EQ(list->GetScrollTimer(), s.id) << s.y;
        EXPECT_EQ(list->GetScrollInterval(), s.interval) << s.y;
    }
    const TDateTime top = list->GetTopDate();
    // The last band was below the list, so one delivered tick moves the top row one month forward.
    list->Perform(WM_TIMER, list->GetScrollTimer(), 0);
    EXPECT_EQ(Iso(list->GetTopDate()), Iso(ShiftDateByMonths(top, 1)));
    moveTo(2 * rowHeight + 1);
    EXPECT_EQ(list->GetScrollTimer(), 0u);
    // Row 2 is two months after the top row; releasing over it shows that month without picking a
    // day.
    const TDateTime chosen = ShiftDateByMonths(list->GetTopDate(), 2);
    const TPoint p = cal->ScreenToClient(list->ClientToScreen({10, 2 * rowHeight + 1}));
    uitest::MouseUp(cal, p.X, p.Y);
    EXPECT_EQ(cal->GetMonthList(), nullptr);
    EXPECT_EQ(Iso(cal->GetFirstDate()), Iso(chosen));
    EXPECT_TRUE(cal->IsPoppedUp());
    EXPECT_TRUE(picked.empty());
    // Released with no row chosen: the month stays.
    uitest::MouseDown(cal, caption.X, caption.Y);
    moveTo(-100);
    uitest::MouseUp(cal, caption.X, caption.Y - 200);
    EXPECT_EQ(Iso(cal->GetFirstDate()), Iso(chosen));
}

TEST_F(CalendarPopup, TodayIsFramedTheSelectionHighlightedAndOtherMonthsGray) {
    // Today is fixed at noon on February 20, 2024, so the framed cell does not depend on the real
    // date.
    SetClockForTesting([] { return D(2024, 2, 20) + 0.5; });
    Show(D(2024, 2, 14));
    const uitest::TCapture shot = uitest::Capture(cal);
    const TRect m = cal->GetNonClientMargins();
    // The capture includes the non-client border, so client coordinates are shifted by its
    // margins.
    auto pixel = [&](Integer X, Integer Y) { return shot.Pixel(X + m.Left, Y + m.Top); };
    // Text is smoothed: a cell's darkest and brightest grey levels tell its colours.
    auto levels = [&](const TRect& R) {
        int dark = 255, bright = 0;
        for (Integer y = R.Top; y < R.Bottom; ++y)
            for (Integer x = R.Left; x < R.Right; ++x) {
                const TColor c = pixel(x, y);
                // The grey level of a pixel is the average of its three channels, from 0 to 255.
                const int level = (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3;
                dark = std::min(dark, level);
                bright = std::max(bright, level);
            }
        return std::pair<int, int>{dark, bright};
    };
    // February 20 (Tuesday, third row): a maroon frame.
    const TRect today = cal->DayCellRect(1, 3);
    EXPECT_EQ(pixel(today.Left, today.Top), TColor(0x000080));
    EXPECT_EQ(pixel(today.Right - 1, today.Bottom - 1), TColor(0x000080));
    // February 14: highlighted text on the button face of the flat look.
    const TRect selected = cal->DayCellRect(2, 2);
    // Inside the selected cell the background is the button face, and text brighter than 0xF0
    // shows the highlight colour.
    EXPECT_EQ(pixel(selected.Left + 1, selected.Top + 1), ColorToRGB(clBtnFace));
    EXPECT_GT(levels(selected).second, 0xF0);
    // January 30 and March 6 are gray; February 5 is black.
    for (const TRect& gray : {cal->DayCellRect(1, 0), cal->DayCellRect(2, 5)}) {
        EXPECT_GT(levels(gray).first, 0x60);
        EXPECT_LT(levels(gray).first, 0xA0);
    }
    // Cell(0, 1) is February 5: black text on the window colour.
    EXPECT_LT(levels(cal->DayCellRect(0, 1)).first, 0x40);
    EXPECT_EQ(pixel(cal->DayCellRect(0, 1).Left + 1, cal->DayCellRect(0, 1).Top + 1), ColorToRGB(clWindow));
    // Restores the real clock for later tests.
    SetClockForTesting(nullptr);
}
