// The editors with a button: the button's place and look, pressing it and its click key,
// button-only mode as a plain window, the drop-down's keys, presses and placement, and the press
// dragged from the button into the open window.

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/dialog_service.h"
#include "framework/exceptions.h"
#include "framework/formatting.h"
#include "framework/system_metrics.h"
#include "framework/sysutils.h"
#include "treelist/inplace_popup_edits.h"
#include "treelist/plain_tree_list.h"
#include "treelist/tests/button_editor_fixture.h"

namespace {

class TTestButtonEdit : public TgxInplaceButtonEdit {
    LUMORA_CLASS(TTestButtonEdit, TgxInplaceButtonEdit)
public:
    explicit TTestButtonEdit(TComponent* AOwner) : TgxInplaceButtonEdit(AOwner) {}
    TgxEditButtonStyle Style = ebsEllipsis;
    bool ButtonOnly = false;
    bool HideCursor = false;
    int Clicks = 0;
    std::vector<bool> Moves;
    TgxEditButtonStyle GetEditButtonStyle() override { return Style; }
    bool GetButtonOnly() override { return ButtonOnly; }
    bool GetHideEditCursor() override { return HideCursor; }
    void DoButtonClick() override { ++Clicks; }
    void FocusNeighbourColumn(bool Backward) override { Moves.push_back(Backward); }
    using TgxInplaceButtonEdit::FrameworkPainted;
};

using ButtonEdit = ButtonEditorFixture<TTestButtonEdit>;

int gListClicks = 0;

// The editor a button column gives its cells: clicks are counted across editors.
class TCountingButtonEdit : public TgxInplaceButtonEdit {
    LUMORA_CLASS(TCountingButtonEdit, TgxInplaceButtonEdit)
public:
    explicit TCountingButtonEdit(TComponent* AOwner) : TgxInplaceButtonEdit(AOwner) {}
    void DoButtonClick() override { ++gListClicks; }
};

class TButtonColumn : public TgxTreeListColumn {
    LUMORA_CLASS(TButtonColumn, TgxTreeListColumn)
public:
    explicit TButtonColumn(TComponent* AOwner) : TgxTreeListColumn(AOwner) {}
    TClass GetEditorClass() override { return TCountingButtonEdit::StaticClass(); }
    bool IsShowButton(TPoint, bool) override { return true; }
};
using DropDownEdit = ButtonEditorFixture<TListDropDownEdit>;

}  // namespace

TEST(DropDownEditors, APopupGoesBelowTheEditorInsideTheWorkArea) {
    const TRect work{0, 0, 1024, 740};
    struct Case {
        TRect editor;
        TPoint size;
        TPoint expected;
    } cases[] = {
        {{100, 100, 200, 120}, {150, 120}, {100, 120}},  // below, left edges aligned
        {{-30, 100, 70, 120}, {150, 120}, {0, 120}},  // never left of the work area
        {{950, 100, 1024, 120}, {150, 120}, {874, 120}},  // ends at the right edge
        {{100, 680, 200, 700}, {150, 120}, {100, 560}},  // above at the bottom
        {{100, 600, 200, 620}, {150, 120}, {100, 620}},  // exactly fits
        {{980, 700, 1024, 720}, {150, 120}, {874, 580}},  // both
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.editor.Left * 10000 + c.editor.Top);
        EXPECT_EQ(PlaceBelowEditor(c.editor, c.size, work), c.expected);
    }
}

TEST_F(ButtonEdit, TheButtonTakesTheRightEdgeAndSimpleLeavesTheWholeWidthToTheText) {
    const Integer bw = GetSystemMetrics(SM_CXVSCROLL);
    Open();
    TRect r;
    editor->GetButtonRect(r);
    EXPECT_EQ(r, (TRect{120 - bw, 0, 120, 20}));
    EXPECT_TRUE(editor->IsPointOnButton({119, 10}));
    EXPECT_FALSE(editor->IsPointOnButton({120 - bw - 1, 10}));
    // The ellipsis: three black squares of side width div 8 (at most 2) around the middle.
    const uitest::TCapture shot = uitest::Capture(editor);
    const Integer s = std::min(2, bw / 8), x = 120 - bw + bw / 2 - 1, y = 10 - 1;
    for (Integer dx : {-2 * s, 0, 2 * s}) EXPECT_EQ(shot.Pixel(x + dx, y), clBlack) << dx;
    EXPECT_NE(shot.Pixel(x + s, y), clBlack);

    // ebsSimple: no button, and button-only does not apply.
    editor->Style = ebsSimple;
    editor->ButtonOnly = true;
    Open();
    EXPECT_FALSE(editor->IsButtonOnly());
    EXPECT_FALSE(editor->FrameworkPainted());
    EXPECT_FALSE(editor->IsPointOnButton({119, 10}));
    host->Text = "abc";
    Open();
    uitest::TypeText(editor, "xyz");
    EXPECT_EQ(editor->GetText(), "xyz");
    uitest::Click(editor, 118, 10);
    EXPECT_EQ(editor->Clicks, 0);
}

TEST_F(ButtonEdit, AClickNeedsTheReleaseOnTheButtonAndTheClickKeyClicks) {
    host->Text = "abc";
    Open();
    const TPoint b = ButtonCentre();
    uitest::Click(editor, b.X, b.Y);
    EXPECT_EQ(editor->Clicks, 1);
    EXPECT_EQ(editor->GetText(), "abc");
    // Pressed, moved off and released outside: no click; the button comes up while off it.
    uitest::MouseDown(editor, b.X, b.Y);
    EXPECT_TRUE(editor->IsButtonDown());
    uitest::MouseMove(editor, 5, b.Y);
    EXPECT_FALSE(editor->IsButtonDown());
    uitest::MouseUp(editor, 5, b.Y);
    EXPECT_EQ(editor->Clicks, 1);
    // A double click on the button is two presses.
    uitest::DoubleClick(editor, b.X, b.Y);
    EXPECT_EQ(editor->Clicks, 3);
    // The arrow over the button, the text box's cursor over the text (the arrow without a caret).
    uitest::MouseMove(editor, b.X, b.Y);
    EXPECT_EQ(uitest::ShownCursor(editor, b.X, b.Y), crArrow);
    uitest::MouseMove(editor, 5, b.Y);
    EXPECT_NE(uitest::ShownCursor(editor, 5, b.Y), crArrow);  // the text box's own
    editor->HideCursor = true;
    uitest::MouseMove(editor, 6, b.Y);
    EXPECT_EQ(uitest::ShownCursor(editor, 6, b.Y), crArrow);
    editor->HideCursor = false;

    uitest::PressKey(editor, VK_RETURN, {ssCtrl});
    EXPECT_EQ(editor->Clicks, 4);
    EXPECT_EQ(editor->GetText(), "abc");
    EXPECT_TRUE(host->Keys.empty());  // the click key never reaches the host

    // Read-only: neither the button nor the key clicks.
    editor->SetReadOnly(true);
    uitest::Click(editor, b.X, b.Y);
    uitest::PressKey(editor, VK_RETURN, {ssCtrl});
    EXPECT_EQ(editor->Clicks, 4);
}

TEST_F(ButtonEdit, ButtonOnlyIsAPlainWindowWithoutTextWhereArrowsMoveTheColumn) {
    host->Text = "value";
    editor->ButtonOnly = true;
    Open();
    EXPECT_TRUE(editor->IsButtonOnly());
    EXPECT_TRUE(editor->FrameworkPainted());
    EXPECT_FALSE(editor->IsEditWindow());
    EXPECT_FALSE(editor->CanEditText());
    TRect r;
    editor->GetButtonRect(r);
    EXPECT_EQ(r, editor->GetClientRect());
    Integer s = -1, e = -1;
    editor->GetSel(s, e);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 0);

    TScriptedDialogs dialogs;
    uitest::TypeText(editor, "zz");
    uitest::PressKey(editor, VK_BACK);
    EXPECT_EQ(editor->GetEditValueText(), "value");
    uitest::PressKey(editor, VK_LEFT);
    uitest::PressKey(editor, VK_RIGHT);
    EXPECT_EQ(editor->Moves, (std::vector<bool>{true, false}));
    uitest::PressKey(editor, VK_RETURN, {ssCtrl});
    uitest::Click(editor, 3, 3);
    EXPECT_EQ(editor->Clicks, 2);
    // The whole window shows the raised button.
    const uitest::TCapture shot = uitest::Capture(editor);
    EXPECT_EQ(shot.Pixel(1, 1), GetSysColor(COLOR_BTNHIGHLIGHT) & 0xFFFFFF);
    EXPECT_EQ(shot.Pixel(shot.Width / 2 - 1, shot.Height / 2 - 1), clBlack);

    // Back to a text editor: the edit window comes back with the cell's text.
    editor->ButtonOnly = false;
    Open();
    EXPECT_FALSE(editor->FrameworkPainted());
    uitest::TypeText(editor, "typed");
    EXPECT_EQ(editor->GetText(), "typed");
}

TEST_F(ButtonEdit, TheHostsPressOnTheButtonLandsOnIt) {
    host->ButtonsAlways = true;
    Open();
    // (X, Y) in the host: the editor's top-left is at (10, 20).
    const TPoint b = ButtonCentre();
    editor->MouseDownAt(10 + b.X, 20 + b.Y);
    EXPECT_TRUE(editor->IsButtonDown());
    uitest::MouseUp(editor, b.X, b.Y);
    EXPECT_EQ(editor->Clicks, 1);
    editor->MouseDownAt(15, 25);  // on the text
    EXPECT_FALSE(editor->IsButtonDown());
    host->ButtonsAlways = false;
    editor->MouseDownAt(10 + b.X, 20 + b.Y);
    EXPECT_FALSE(editor->IsButtonDown());
}

TEST_F(DropDownEdit, KeysOpenAndCloseAndGoToTheOpenWindow) {
    host->Text = "abc";
    Open();
    uitest::PressKey(editor, VK_F4);
    ASSERT_TRUE(editor->GetDroppedDown());
    EXPECT_TRUE(editor->List()->IsPoppedUp());
    // Keys go to the open window, not to the text or the host.
    uitest::PressKey(editor, VK_DOWN);
    uitest::TypeText(editor, "x");
    EXPECT_EQ(editor->GetText(), "abc");
    EXPECT_TRUE(host->Keys.empty());
    ASSERT_GE(editor->List()->Log.size(), 1u);
    EXPECT_EQ(editor->List()->Log[0], "key " + std::to_string(VK_DOWN));
    // F4 while open accepts, Alt+Down opens, Esc closes without accepting.
    uitest::PressKey(editor, VK_F4);
    uitest::ProcessEvents();
    EXPECT_FALSE(editor->GetDroppedDown());
    uitest::PressKey(editor, VK_DOWN, {ssAlt});
    uitest::PressKey(editor, VK_ESCAPE);
    uitest::ProcessEvents();
    EXPECT_EQ(editor->Log, (std::vector<std::string>{"drop", "close accept", "drop", "close"}));
    EXPECT_TRUE(host->Keys.empty());
    // Closed, Esc goes to the host again.
    uitest::PressKey(editor, VK_ESCAPE);
    EXPECT_EQ(host->Keys, std::vector<Word>{VK_ESCAPE});
    // A read-only editor never drops down.
    editor->SetReadOnly(true);
    uitest::PressKey(editor, VK_F4);
    EXPECT_FALSE(editor->GetDroppedDown());
}

TEST_F(DropDownEdit, APressOnTheOpenButtonClosesAndAPressDraggedIntoTheWindowLandsThere) {
    Open();
    const TPoint b = ButtonCentre();
    uitest::Click(editor, b.X, b.Y);
    ASSERT_TRUE(editor->GetDroppedDown());
    EXPECT_FALSE(editor->IsButtonDown());
    // The window is below the editor, left edges aligned.
    const TPoint below = editor->ClientToScreen({0, editor->GetHeight()});
    EXPECT_EQ(editor->List()->GetBoundsRect().Left, below.X);
    EXPECT_EQ(editor->List()->GetBoundsRect().Top, below.Y);

    uitest::Click(editor, b.X, b.Y);
    uitest::ProcessEvents();
    EXPECT_FALSE(editor->GetDroppedDown());
    EXPECT_EQ(editor->Log, (std::vector<std::string>{"drop", "close"}));

    // Pressed on the button and dragged into the window: the window gets the press, then the
    // moves and the release.
    uitest::MouseDown(editor, b.X, b.Y);
    ASSERT_TRUE(editor->GetDroppedDown());
    EXPECT_TRUE(editor->IsButtonDown());
    EXPECT_EQ(GetCapture(), editor);
    TRecordingDropDown* list = editor->List();
    list->Log.clear();
    const TPoint inList = editor->ScreenToClient(list->ClientToScreen({30, 20}));
    uitest::MouseMove(editor, inList.X, inList.Y);
    uitest::MouseMove(editor, inList.X, inList.Y + 10);
    uitest::MouseUp(editor, inList.X, inList.Y + 10);
    EXPECT_EQ(list->Log, (std::vector<std::string>{"down 30,20", "move 30,30", "up 30,30"}));
    EXPECT_FALSE(editor->IsButtonDown());
}

TEST_F(DropDownEdit, AnImmediatePopupOpensAfterTheShowAndHidingTheEditorClosesIt) {
    editor->Immediate = true;
    editor->LoadContainerSettings();
    editor->ShowEditorAt(TRect{10, 20, 130, 40});
    EXPECT_FALSE(editor->GetDroppedDown());
    uitest::ProcessEvents();
    ASSERT_TRUE(editor->GetDroppedDown());
    EXPECT_TRUE(editor->List()->IsPoppedUp());
    editor->HideEditWindow();
    uitest::ProcessEvents();
    EXPECT_FALSE(editor->GetDroppedDown());
    EXPECT_FALSE(editor->List()->IsPoppedUp());
}

TEST(DropDownEditors, APressOnACellsButtonOpensTheEditorAndClicksIt) {
    uitest::Start();
    auto* form = new TForm(nullptr);
    form->SetBounds(100, 100, 420, 300);
    auto* list = new TgxTreeList(form);
    list->SetParent(form);
    list->SetBounds(10, 10, 380, 200);
    list->CreateColumn(TButtonColumn::StaticClass(), form)->SetWidth(150);
    TgxTreeListOptions options = list->GetOptions();
    options.Exclude(aoRowSelect);
    list->SetOptions(options);
    TgxTreeListOptionsEx ex = list->GetOptionsEx();
    ex.Include(aoShowButtonAlways);
    list->SetOptionsEx(ex);
    list->SetNodeString(list->Add(), 0, "a");
    list->SetNodeString(list->Add(), 0, "b");
    uitest::ShowForm(form);
    list->SetFocus();
    gListClicks = 0;
    const TRect cell = list->GetCellRect(list->GetItem(1), 0);
    uitest::Click(list, cell.Right - 3, (cell.Top + cell.Bottom) / 2);
    ASSERT_EQ(list->GetState(), tsEditing);
    EXPECT_EQ(list->GetFocusedNode(), list->GetItem(1));
    EXPECT_EQ(gListClicks, 1);
    EXPECT_EQ(list->GetInplaceEditor()->GetText(), "b");
    // A press on the text part of a cell does not click.
    uitest::Click(list, cell.Left + 3, list->GetCellRect(list->GetItem(0), 0).Top + 3);
    EXPECT_EQ(gListClicks, 1);
    form->Free();
    uitest::ProcessEvents();
}

// ---- the date editor -------------------------------------------------------------------------

namespace {

// A date editor as a column binds it: the settings are fields, a picked date is written into it.
class TTestDateEdit : public TgxInplaceDateEdit {
    LUMORA_CLASS(TTestDateEdit, TgxInplaceDateEdit)
public:
    explicit TTestDateEdit(TComponent* AOwner) : TgxInplaceDateEdit(AOwner) {}
    bool UseMask = false;
    bool Validation = false;
    TDateOnError OnError = deToday;
    TgxDateValidateInput Validate;
    int Picked = 0;
    bool GetUseEditMask() override { return UseMask; }
    bool GetDateValidation() override { return Validation; }
    TDateOnError GetDateOnError() override { return OnError; }
    void DoDateValidateInput(const std::string& Text, TDateTime& Date, std::string& Message, bool& Error) override {
        if (Validate) Validate(this, Text, Date, Message, Error);
    }
    void PopupDateSelected(TObject*) override {
        ++Picked;
        SetText(DateText(GetCalendar()->GetSelectionStart()));
        SetModified(true);
    }
};

using DateEdit = ButtonEditorFixture<TTestDateEdit>;

std::string Dmy(TDateTime D) {
    return FormatDateTime("mm/dd/yyyy", D);
}

}  // namespace

TEST(DropDownEditors, TheDateMaskAndDisplayFormatFollowTheShortDateFormat) {
    struct Case {
        const char* format;
        const char* mask;
        const char* display;
    } cases[] = {
        {"d.M.yy", "!99.99.99;1; ", "dd.MM.yy"},
        {"dd/MM/yyyy", "!99/99/9999;1; ", "dd/MM/yyyy"},
        {"M/d/yyyy", "!99/99/9999;1; ", "MM/dd/yyyy"},
        {"yyyy-MM-dd", "!9999-99-99;1; ", "yyyy-MM-dd"},
        {"d MMM y", "!99 lll 99;1; ", "dd MMM y"},
        {"ddd d", "!lll 99;1; ", "ddd dd"},
        {"", "!;1; ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(DateEditMask(c.format), c.mask);
        EXPECT_EQ(DateDisplayFormat(c.format), c.display);
    }
}

TEST(DropDownEditors, TheGermanAndAmericanLocalesGiveTheirMasksAndWeeks) {
    const TFormatSettings saved = FormatSettings;
    const char* old = std::getenv("LC_ALL");
    const std::string previous = old ? old : "";
    struct Case {
        const char* locale;
        const char* shown;  // February 29, 2024
        const char* blank;
        Integer firstDay;
        const char* firstName;
    } cases[] = {{"de_DE.UTF-8", "29.02.2024", "  .  .    ", 1, "M"},
                 {"en_US.UTF-8", "02/29/2024", "  /  /    ", 0, "S"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        setenv("LC_ALL", c.locale, 1);
        const locale_t installed = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
        if (installed == static_cast<locale_t>(0)) {
            std::printf("%s is not installed\n", c.locale);
            continue;
        }
        freelocale(installed);
        FormatSettings = TFormatSettings::FromSystemLocale();
        const std::string format = FormatSettings.ShortDateFormat;
        EXPECT_EQ(FormatDateTime(DateDisplayFormat(format), EncodeDate(2024, 2, 29)), c.shown);
        EXPECT_EQ(CodePointsToUtf8(TgxEditMask(DateEditMask(format)).Empty()), c.blank);
        EXPECT_EQ(CalendarFirstDayOfWeek(), c.firstDay);
        EXPECT_EQ(FormatSettings.ShortDayNames[size_t(c.firstDay)].substr(0, 1), c.firstName);
    }
    if (old)
        setenv("LC_ALL", previous.c_str(), 1);
    else
        unsetenv("LC_ALL");
    FormatSettings = saved;
}

TEST_F(DateEdit, ADateShowsItsTimeOnlyWithoutAMask) {
    const TDateTime day = EncodeDate(2024, 2, 29);
    EXPECT_EQ(editor->DateText(day), "02/29/2024");
    EXPECT_EQ(editor->DateText(day + EncodeTime(13, 14, 15, 0)), "02/29/2024 13:14:15");
    EXPECT_EQ(editor->DateText(NullDate), "");
    editor->UseMask = true;
    EXPECT_EQ(editor->DateText(day + EncodeTime(13, 14, 15, 0)), "02/29/2024");
    EXPECT_EQ(editor->DateText(NullDate), "  /  /    ");
    FormatSettings.ShortDateFormat = "d.M.yy";
    FormatSettings.DateSeparator = '.';
    host->Text = "29.02.24";
    Open();
    EXPECT_EQ(editor->GetEditMask(), "!99.99.99;1; ");
    EXPECT_EQ(editor->GetText(), "29.02.24");
    EXPECT_EQ(editor->DateText(day), "29.02.24");
}

// The editor's check reads what the short date format writes, which grows with the format's
// tokens and no faster, up to the longest format there can be; the formats that made one check
// take seconds (each token naming the format itself) are refused and the editor keeps its own.
TEST_F(DateEdit, TheCheckGrowsWithTheFormatsTokensUpToTheLongestFormat) {
    const TDateTime day = EncodeDate(2024, 9, 25);
    for (int repeats : {1, 2, 5}) {
        std::string format;
        for (int i = 0; i < repeats; ++i) format += "dddd d MMMM yyyy ";  // 8 tokens
        SCOPED_TRACE(format);
        FormatSettings.ShortDateFormat = format;
        const std::string shown = editor->DateText(day);
        EXPECT_EQ(shown.size(), size_t(repeats) * std::string("Wednesday 25 September 2024 ").size());
        host->Text = "";
        Open();
        editor->SetText(shown);
        editor->SetModified(true);
        editor->ValidateEdit();
        EXPECT_EQ(editor->GetText(), shown);
    }
    FormatSettings.ShortDateFormat = "d.M.yy";
    for (const std::string& format : {std::string(119, 'c'), std::string(150, 'C')}) {
        EXPECT_THROW(FormatSettings.ShortDateFormat = format, EConvertError);
        EXPECT_EQ(editor->DateText(day), "25.09.24");
    }
}

TEST_F(DateEdit, AnUnreadableDateFallsBackOrRaisesAndClosingKeepsTheCell) {
    const std::string today = Dmy(Date());
    struct Case {
        const char* typed;
        TDateOnError onError;
        bool validation;
        bool closing;
        const char* handlerMessage;  // the handler refuses with this message
        const char* shown;  // after validation ("today": today's date)
        const char* raised;  // the message raised, or nothing
    } cases[] = {
        {"xyz", deNull, false, false, nullptr, "", nullptr},
        {"xyz", deToday, false, false, nullptr, "today", nullptr},
        {"", deToday, false, false, nullptr, "", nullptr},
        {"3/4/2005", deToday, false, false, nullptr, "03/04/2005", nullptr},
        {"38354e8", deNull, false, false, nullptr, "", nullptr},  // a number, but no date
        {"xyz", deToday, true, false, nullptr, "xyz", "Invalid Date"},
        {"3/4/2005", deNull, true, false, nullptr, "03/04/2005", nullptr},
        {"3/4/2005", deNull, true, false, "Not on a Friday", "3/4/2005", "Not on a Friday"},
        // The host closing the editor: the cell keeps its value.
        {"xyz", deNull, false, true, nullptr, "02/01/2003", nullptr},
        {"3/4/2005", deNull, true, true, nullptr, "02/01/2003", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.validation ? " validated" : "") + (c.closing ? " closing" : ""));
        TScriptedDialogs dialogs;
        host->Text = "02/01/2003";
        editor->OnError = c.onError;
        editor->Validation = c.validation;
        editor->Validate = nullptr;
        if (c.handlerMessage)
            editor->Validate = [&](TObject*, const std::string&, TDateTime&, std::string& Message, bool& Error) {
                Message = c.handlerMessage;
                Error = true;
            };
        Open();
        editor->SelectAll();
        if (*c.typed)
            uitest::TypeText(editor, c.typed);
        else
            uitest::PressKey(editor, VK_DELETE);
        ASSERT_TRUE(editor->GetModified());
        editor->SetClosing(c.closing);
        std::string raised;
        try {
            editor->ValidateEdit();
        } catch (const Exception& e) {
            raised = e.Message;
        }
        EXPECT_EQ(raised, c.raised ? c.raised : "");
        EXPECT_EQ(dialogs.Beeps(), c.raised ? 1 : 0);
        EXPECT_EQ(editor->GetText(), std::string(c.shown) == "today" ? today : std::string(c.shown));
    }
    // An unmodified text is left alone.
    editor->Validation = true;
    Open();
    editor->ValidateEdit();
    EXPECT_EQ(editor->GetText(), "02/01/2003");
    // With the mask the blank text is no date.
    editor->UseMask = true;
    Open();
    editor->SelectAll();
    editor->Perform(WM_CLEAR, 0, 0);
    editor->ValidateEdit();
    EXPECT_EQ(editor->GetText(), "  /  /    ");
    EXPECT_EQ(editor->GetEditValueText(), "");
}

TEST_F(DateEdit, TheCalendarOpensOnTheEditorsDateAndKeysPickInIt) {
    host->Text = "02/14/2024";
    Open();
    uitest::PressKey(editor, VK_F4);
    TgxGridDatePopup* cal = editor->GetCalendar();
    ASSERT_TRUE(cal && cal->IsPoppedUp());
    EXPECT_EQ(GetFocus(), cal);
    EXPECT_EQ(Dmy(cal->GetSelectionStart()), "02/14/2024");
    EXPECT_EQ(Dmy(cal->GetFirstDate()), "02/01/2024");
    const TPoint below = editor->ClientToScreen({0, editor->GetHeight()});
    EXPECT_EQ(cal->GetBoundsRect().Left, below.X);
    EXPECT_EQ(cal->GetBoundsRect().Top, below.Y);
    uitest::PressKeyOnFocus(VK_NEXT);
    uitest::PressKeyOnFocus(VK_RIGHT);
    uitest::PressKeyOnFocus(VK_RETURN);
    uitest::ProcessEvents();
    EXPECT_FALSE(cal->IsPoppedUp());
    EXPECT_FALSE(editor->GetDroppedDown());
    EXPECT_EQ(editor->Picked, 1);
    EXPECT_EQ(editor->GetText(), "03/15/2024");
    EXPECT_EQ(GetFocus(), editor);

    // An unreadable text opens on today; Esc closes without picking.
    editor->SetText("no date");
    uitest::PressKey(editor, VK_DOWN, {ssAlt});
    ASSERT_TRUE(cal->IsPoppedUp());
    EXPECT_EQ(cal->GetSelectionStart(), TruncDate(Date()));
    uitest::PressKeyOnFocus(VK_ESCAPE);
    uitest::ProcessEvents();
    EXPECT_FALSE(cal->IsPoppedUp());
    EXPECT_EQ(editor->Picked, 1);
    EXPECT_EQ(editor->GetText(), "no date");
    // A read-only editor never drops down, by key or button.
    editor->SetReadOnly(true);
    uitest::PressKey(editor, VK_F4);
    const TPoint b = ButtonCentre();
    uitest::Click(editor, b.X, b.Y);
    EXPECT_FALSE(cal->IsPoppedUp());
}

TEST_F(DateEdit, APressOnTheButtonDraggedIntoTheCalendarSelectsThere) {
    host->Text = "02/14/2024";
    Open();
    const TPoint b = ButtonCentre();
    uitest::MouseDown(editor, b.X, b.Y);
    TgxGridDatePopup* cal = editor->GetCalendar();
    ASSERT_TRUE(cal && cal->IsPoppedUp());
    // Into the cell of February 21 (Wednesday of the fourth row, Monday first).
    FormatSettings.FirstDayOfWeek = 0;
    cal->Invalidate();
    const TRect cell = cal->DayCellRect(2, 3);
    const TPoint into = editor->ScreenToClient(cal->ClientToScreen({(cell.Left + cell.Right) / 2, cell.Top + 2}));
    uitest::MouseMove(editor, into.X, into.Y, {ssLeft});
    uitest::MouseMove(editor, into.X + 1, into.Y, {ssLeft});
    EXPECT_EQ(Dmy(cal->GetSelectionStart()), Dmy(cal->GetDateAtPos({(cell.Left + cell.Right) / 2, cell.Top + 2})));
    uitest::MouseUp(editor, into.X + 1, into.Y);
    uitest::ProcessEvents();
    EXPECT_FALSE(cal->IsPoppedUp());
    EXPECT_EQ(editor->Picked, 1);
    EXPECT_EQ(editor->GetText(), Dmy(cal->GetSelectionStart()));
}
