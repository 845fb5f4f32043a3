// The check editor (its three states drawn 3-D and flat, Space and the mouse), the spin editor
// (rounding checked against Python's decimal, bounds, keys, the repeating press), the time editor
// (steps checked against Python's datetime, the digit filter), the currency editor (decimals
// checked against Python's decimal, paste, validation) and the hyperlink editor (an xdg-open stub
// on PATH records what it is handed).

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/clipboard.h"
#include "framework/dialog_service.h"
#include "framework/format_settings.h"
#include "framework/resources.h"
#include "framework/testing/tool_run.h"
#include "framework/windows_gdi.h"
#include "platform/tests/scoped_env.h"
#include "treelist/inplace_value_edits.h"
#include "treelist/tests/button_editor_fixture.h"

namespace {

bool HavePythonDecimal() {
    // Both modules are needed: decimal for the rounding and currency checks, datetime for the time
    // steps.
    return testtools::RunTool("python3 -c 'import decimal, datetime' >/dev/null 2>&1").Status == 0;
}

// The lines Python prints for Script.
std::vector<std::string> PythonLines(const std::string& Script) {
    // Scripts here use only single quotes inside the shell's double quotes. The exit status is not
    // checked; callers compare the number of lines instead.
    const testtools::TToolRun run = testtools::RunTool("python3 -c \"" + Script + "\"");
    std::vector<std::string> lines;
    std::istringstream in(run.Output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Fixes the background to white and maps the text "1" to checked, "0" to unchecked and anything
// else to grayed. It exposes the border and null style as fields. Toggle counts calls and flips
// between "1" and "0", and neighbour moves are recorded as true for backward.
class TTestCheckEdit : public TgxInplaceCheckEdit {
    LUMORA_CLASS(TTestCheckEdit, TgxInplaceCheckEdit)
public:
    explicit TTestCheckEdit(TComponent* AOwner) : TgxInplaceCheckEdit(AOwner) {}
    TgxShowNullFieldStyle NullStyle = nsGrayedChecked;
    bool Border3D = false;
    int Toggles = 0;
    std::vector<bool> Moves;
    TColor GetBackgroundColor() override { return clWhite; }
    TgxCheckBoxState GetStateFromText(const std::string& Text) override {
        return Text == "1" ? gcbsChecked : Text == "0" ? gcbsUnchecked : gcbsGrayed;
    }
    bool GetBorder3D() override { return Border3D; }
    TgxShowNullFieldStyle GetShowNullFieldStyle() override { return NullStyle; }
    void Toggle() override {
        ++Toggles;
        SetText(GetText() == "1" ? "0" : "1");
    }
    void FocusNeighbourColumn(bool Backward) override { Moves.push_back(Backward); }
};

using CheckSpinTimeCheck = ButtonEditorFixture<TTestCheckEdit>;

// In the tests below, Type 0 keeps whole numbers and Type 1 keeps decimals. Min and Max both 0
// leave the value unbounded. The using declaration lets tests call SetValue directly.
class TTestSpinEdit : public TgxInplaceSpinEdit {
    LUMORA_CLASS(TTestSpinEdit, TgxInplaceSpinEdit)
public:
    explicit TTestSpinEdit(TComponent* AOwner) : TgxInplaceSpinEdit(AOwner) {}
    Integer Type = 0;
    Extended Min = 0, Max = 0, Increment = 1;
    bool EditorEnabled = true;
    bool CtrlIncrement = false;
    Integer GetValueType() override { return Type; }
    Extended GetMinValue() override { return Min; }
    Extended GetMaxValue() override { return Max; }
    Extended GetIncrement() override { return Increment; }
    bool GetEditorEnabled() override { return EditorEnabled; }
    bool GetUseCtrlIncrement() override { return CtrlIncrement; }
    using TgxInplaceSpinEdit::SetValue;
};

using CheckSpinTimeSpin = ButtonEditorFixture<TTestSpinEdit>;
using CheckSpinTimeTime = ButtonEditorFixture<TgxInplaceTimeEdit>;

class TTestCurrencyEdit : public TgxInplaceCurrencyEdit {
    LUMORA_CLASS(TTestCurrencyEdit, TgxInplaceCurrencyEdit)
public:
    explicit TTestCurrencyEdit(TComponent* AOwner) : TgxInplaceCurrencyEdit(AOwner) {}
    Extended Min = 0, Max = 0;
    Extended GetMinValue() override { return Min; }
    Extended GetMaxValue() override { return Max; }
};

using CheckSpinTimeCurrency = ButtonEditorFixture<TTestCurrencyEdit>;

class TTestLinkEdit : public TgxInplaceHyperLinkEdit {
    LUMORA_CLASS(TTestLinkEdit, TgxInplaceHyperLinkEdit)
public:
    explicit TTestLinkEdit(TComponent* AOwner) : TgxInplaceHyperLinkEdit(AOwner) {}
    bool SingleClick = false;
    bool GetSingleClick() override { return SingleClick; }
};

// The link editor with a recording xdg-open first on PATH: each start appends its arguments,
// one per line between < and >, to a file of its own.
struct CheckSpinTimeLink : ButtonEditorFixture<TTestLinkEdit> {
    void SetUp() override {
        ButtonEditorFixture<TTestLinkEdit>::SetUp();
        // The process id in the folder name keeps concurrent test processes apart.
        folder = std::filesystem::temp_directory_path() / ("lumora_link_edit_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "bin");
        record = (folder / "record").string();
        const std::string stub = (folder / "bin" / "xdg-open").string();
        // Looping over "$@" prints each argument on its own line between < and >, so a URL split
        // by a shell shows as several lines. The closing "end" marks one finished start.
        std::ofstream(stub) << "#!/bin/sh\n{ for a in \"$@\"; do printf '<%s>\\n' \"$a\"; done; echo end; } >> \"" +
                                   record + "\"\n";
        // The stub must be executable to be found on PATH.
        chmod(stub.c_str(), 0755);
        // The stub's folder comes first, while /usr/bin and /bin stay reachable for sh and printf.
        path = std::make_unique<ScopedEnv>("PATH", (folder / "bin").string() + ":/usr/bin:/bin");
    }
    void TearDown() override {
        // PATH is restored before the folder holding the stub is removed.
        path.reset();
        std::filesystem::remove_all(folder);
        ButtonEditorFixture<TTestLinkEdit>::TearDown();
    }
    // What the stub recorded once Starts starts have ended.
    std::string Recorded(int Starts) {
        // The opener runs as a separate process, so the record file is polled every 10 ms for up
        // to about 30 seconds. A missing file reads as empty, and a timeout returns an empty
        // string, which fails the comparison.
        for (int i = 0; i < 3000; ++i) {
            std::ifstream in(record);
            std::string all((std::istreambuf_iterator<char>(in)), {});
            int ends = 0;
            for (size_t at = all.find("end\n"); at != std::string::npos; at = all.find("end\n", at + 1)) ++ends;
            if (ends >= Starts) return all;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }
    std::filesystem::path folder;
    std::string record;
    std::unique_ptr<ScopedEnv> path;
};

// The colours in the middle of the check box (7 x 7 pixels around its centre).
struct TBoxColours {
    bool Text = false, Shadow = false, Window = false, Face = false;
};
TBoxColours CentreOf(const uitest::TCapture& Shot) {
    TBoxColours c;
    // For even sizes, (size - 1) / 2 picks the lower of the two middle pixels.
    const Integer cx = (Shot.Width - 1) / 2, cy = (Shot.Height - 1) / 2;
    for (Integer x = cx - 3; x <= cx + 3; ++x)
        for (Integer y = cy - 3; y <= cy + 3; ++y) {
            const TColor p = Shot.Pixel(x, y);
            // Only the low 24 bits of each system colour are kept, so it compares as a plain RGB
            // value. Any single matching pixel sets the flag.
            c.Text = c.Text || p == TColor(GetSysColor(COLOR_WINDOWTEXT) & 0xFFFFFF);
            c.Shadow = c.Shadow || p == TColor(GetSysColor(COLOR_BTNSHADOW) & 0xFFFFFF);
            c.Window = c.Window || p == TColor(GetSysColor(COLOR_WINDOW) & 0xFFFFFF);
            c.Face = c.Face || p == TColor(GetSysColor(COLOR_BTNFACE) & 0xFFFFFF);
        }
    return c;
}

}  // namespace

// ---- the check editor ------------------------------------------------------------------------

TEST_F(CheckSpinTimeCheck, TheThreeStatesDrawAsTheirNullStyleSays) {
    struct Case {
        const char* Text;
        TgxShowNullFieldStyle NullStyle;
        bool Mark, GrayMark, Face, Window;
    } cases[] = {
        {"1", nsGrayedChecked, true, false, false, true},   // checked
        {"0", nsGrayedChecked, false, false, false, true},  // unchecked
        {"", nsUnchecked, false, false, false, true},       // null as unchecked
        {"", nsInactive, false, false, true, false},        // a disabled box
        {"", nsGrayedChecked, false, true, true, true},     // a grayed check on the checker
    };
    // Both borders must draw the same colours in the centre of the box.
    for (bool border3D : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Text) + " " + std::to_string(int(c.NullStyle)) + (border3D ? " 3-D" : " flat"));
            editor->Border3D = border3D;
            editor->NullStyle = c.NullStyle;
            host->Text = c.Text;
            Open(TRect{10, 20, 60, 40});
            const TBoxColours box = CentreOf(uitest::Capture(editor));
            EXPECT_EQ(box.Text, c.Mark);
            EXPECT_EQ(box.Shadow, c.GrayMark);
            EXPECT_EQ(box.Face, c.Face);
            EXPECT_EQ(box.Window, c.Window);
        }
    // The check box is 13 by 13 pixels.
    EXPECT_EQ(CheckBoxSize(), (TPoint{13, 13}));
}

TEST_F(CheckSpinTimeCheck, SpaceOrAClickInsideTogglesOnce) {
    host->Text = "0";
    Open(TRect{10, 20, 60, 40});
    // Repeated key downs only hold the box pressed; the toggle happens once, when Space comes up.
    uitest::KeyDown(editor, VK_SPACE);
    uitest::KeyDown(editor, VK_SPACE, {}, true);
    uitest::KeyDown(editor, VK_SPACE, {}, true);
    EXPECT_TRUE(editor->IsPressed());
    EXPECT_EQ(editor->Toggles, 0);
    uitest::KeyUp(editor, VK_SPACE);
    EXPECT_FALSE(editor->IsPressed());
    EXPECT_EQ(editor->Toggles, 1);
    EXPECT_EQ(editor->GetText(), "1");
    // A press moved out and released outside does not toggle; moved back in, it does.
    uitest::MouseDown(editor, 20, 10);
    EXPECT_TRUE(editor->IsPressed());
    uitest::MouseMove(editor, 80, 10, {ssLeft});
    // The pressed look follows the pointer out of the box.
    EXPECT_FALSE(editor->IsPressed());
    uitest::MouseUp(editor, 80, 10);
    EXPECT_EQ(editor->Toggles, 1);
    uitest::MouseDown(editor, 20, 10);
    uitest::MouseMove(editor, 80, 10, {ssLeft});
    uitest::MouseMove(editor, 25, 10, {ssLeft});
    uitest::MouseUp(editor, 25, 10);
    EXPECT_EQ(editor->Toggles, 2);
    // The click that opens the editor toggles; read-only nothing toggles.
    editor->DoImmediateClick();
    EXPECT_EQ(editor->Toggles, 3);
    editor->SetReadOnly(true);
    uitest::PressKey(editor, VK_SPACE);
    uitest::Click(editor, 20, 10);
    EXPECT_EQ(editor->Toggles, 3);
    // Left and Right ask the host to move focus to a neighbouring column, Left as backward.
    uitest::PressKey(editor, VK_LEFT);
    uitest::PressKey(editor, VK_RIGHT);
    EXPECT_EQ(editor->Moves, (std::vector<bool>{true, false}));
}

// ---- the spin editor -------------------------------------------------------------------------

TEST_F(CheckSpinTimeSpin, ValuesRoundHalvesToEvenAndValidationClampsWhatItReads) {
    if (!HavePythonDecimal()) GTEST_SKIP() << "python3 is missing";
    const char* const values[] = {"2.5", "3.5", "-2.5", "0.5", "1.5", "-0.5", "1000000.5", "7.49", "-7.51"};
    std::string script = "from decimal import *\n";
    for (const char* v : values)
        script += "print(int(Decimal('" + std::string(v) + "').quantize(Decimal(1),rounding=ROUND_HALF_EVEN)))\n";
    const std::vector<std::string> rounded = PythonLines(script);
    // A matching count shows that Python ran and printed every value.
    ASSERT_EQ(rounded.size(), std::size(values));
    Open();
    for (size_t i = 0; i < std::size(values); ++i) {
        editor->SetValue(std::stold(values[i]));
        EXPECT_EQ(editor->GetText(), rounded[i]) << values[i];
    }

    // Type 0 reads only whole numbers. "2.5" does not read and falls to Min, which is 0. With Min
    // 2.5 an empty text takes that minimum rounded half to even, giving 2. Type 1 drops trailing
    // zeros, writes "1e3" as 1000, and keeps 15 significant digits, so the long fraction ends
    // ...346.
    struct Case {
        Integer Type;
        Extended Min, Max;
        const char* Text;
        const char* Validated;
    } cases[] = {
        {0, 0, 0, "12", "12"},      {0, 0, 0, "-40", "-40"},  {0, 1, 10, "12", "10"},  {0, 1, 10, "0", "1"},
        {0, 1, 10, "abc", "1"},     {0, 2.5, 10, "", "2"},    {0, 0, 0, "2.5", "0"},   {1, 0, 0, "2.50", "2.5"},
        {1, 0, 0, "1e3", "1000"},   {1, 0, 0, "0.1", "0.1"},  {1, -1, 1, "7", "1"},    {1, 0.5, 3, "x", "0.5"},
        {1, 0, 0, "0.1234567890123456789", "0.123456789012346"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Text) + " type " + std::to_string(c.Type));
        editor->Type = c.Type;
        editor->Min = c.Min;
        editor->Max = c.Max;
        host->Text = c.Text;
        Open();
        editor->ValidateEdit();
        EXPECT_EQ(editor->GetText(), c.Validated);
    }
    // A column of another kind: the text is written again as that kind writes it.
    editor->Min = editor->Max = 0;
    editor->Type = 0;
    host->Text = "0012";
    Open();
    editor->Type = 1;
    // After the type changes, reloading writes the text again: "0012" becomes "12".
    editor->LoadContainerSettings();
    EXPECT_EQ(editor->GetText(), "12");
}

TEST_F(CheckSpinTimeSpin, ArrowsStepUnlessCtrlIsAskedForOrTheEditorIsReadOnly) {
    // TScriptedDialogs counts the beeps.
    TScriptedDialogs dialogs;
    editor->Min = -5;
    editor->Max = 5;
    editor->Increment = 2;
    host->Text = "1";
    Open();
    // With an increment of 2, 1 becomes 3, then 5, and a further step stays at the maximum 5.
    uitest::PressKey(editor, VK_UP);
    EXPECT_EQ(editor->GetText(), "3");
    uitest::PressKey(editor, VK_UP);
    uitest::PressKey(editor, VK_UP);
    EXPECT_EQ(editor->GetText(), "5");
    uitest::KeyDown(editor, VK_DOWN);
    // A held Down key shows the down button pressed until the key comes up, and the single step
    // takes 5 to 3.
    EXPECT_TRUE(editor->IsDownPressed());
    uitest::KeyUp(editor, VK_DOWN);
    EXPECT_FALSE(editor->IsDownPressed());
    EXPECT_EQ(editor->GetText(), "3");
    // Arrows that step the value are consumed and never reach the host.
    EXPECT_TRUE(host->Keys.empty());
    // With the Ctrl increment plain arrows leave the value and go to the host.
    editor->CtrlIncrement = true;
    uitest::PressKey(editor, VK_UP);
    EXPECT_EQ(editor->GetText(), "3");
    EXPECT_EQ(host->Keys, std::vector<Word>{VK_UP});
    uitest::PressKey(editor, VK_UP, {ssCtrl});
    EXPECT_EQ(editor->GetText(), "5");
    // Read-only: a step beeps and changes nothing.
    editor->SetReadOnly(true);
    uitest::PressKey(editor, VK_DOWN, {ssCtrl});
    EXPECT_EQ(editor->GetText(), "5");
    EXPECT_EQ(dialogs.Beeps(), 1);
}

TEST_F(CheckSpinTimeSpin, OnlyNumbersAreTypedAndNothingWithoutTheEditor) {
    TScriptedDialogs dialogs;
    Open();
    editor->SelectAll();
    // The letter and the point are refused with a beep each, so "-125" is left.
    uitest::TypeText(editor, "-1a2.5");
    EXPECT_EQ(editor->GetText(), "-125");
    EXPECT_EQ(dialogs.Beeps(), 2);
    editor->Type = 1;
    Open();
    editor->SelectAll();
    uitest::TypeText(editor, "2.5");
    EXPECT_EQ(editor->GetText(), "2.5");
    // Without the editor: no typing, no Backspace, Delete or paste.
    editor->EditorEnabled = false;
    // With the editor disabled, typing, Backspace, Delete and paste leave the text unchanged.
    Clipboard()->SetAsText("77");
    editor->MoveCaretToEnd();
    uitest::TypeText(editor, "3");
    uitest::PressKey(editor, VK_BACK);
    editor->SelectAll();
    uitest::PressKey(editor, VK_DELETE);
    uitest::PressKey(editor, 'V', {ssCtrl});
    EXPECT_EQ(editor->GetText(), "2.5");
    EXPECT_EQ(dialogs.Beeps(), 4);
    uitest::PressKey(editor, VK_UP);
    EXPECT_EQ(editor->GetText(), "3.5");  // spinning still works
    Clipboard()->Clear();
}

TEST_F(CheckSpinTimeSpin, AHeldButtonStepsOnceThenAfter400AndEvery100Milliseconds) {
    host->Text = "0";
    Open();
    TRect r;
    // The button's upper edge is the up half and its lower edge the down half.
    editor->GetButtonRect(r);
    const Integer x = (r.Left + r.Right) / 2, up = r.Top + 2, down = r.Bottom - 2;
    uitest::MouseDown(editor, x, up);
    // A press steps once at once and arms a 400 ms delay; the first tick steps again and switches
    // to a 100 ms repeat.
    EXPECT_EQ(editor->GetText(), "1");
    EXPECT_TRUE(editor->IsUpPressed());
    EXPECT_EQ(editor->GetRepeatInterval(), 400u);
    editor->Perform(WM_TIMER, 1, 0);
    EXPECT_EQ(editor->GetText(), "2");
    EXPECT_EQ(editor->GetRepeatInterval(), 100u);
    // Off the button it comes up; the down button never goes down meanwhile.
    uitest::MouseMove(editor, x, down, {ssLeft});
    EXPECT_FALSE(editor->IsUpPressed());
    EXPECT_FALSE(editor->IsDownPressed());
    uitest::MouseMove(editor, x, up, {ssLeft});
    EXPECT_TRUE(editor->IsUpPressed());
    // Held on, it goes on stepping by itself.
    EXPECT_TRUE(uitest::WaitUntil([&] { return editor->GetText() == "5"; }));
    uitest::MouseUp(editor, x, up);
    // Releasing stops the repeat. A late tick, and waiting longer than one 100 ms period, leave
    // the value unchanged.
    EXPECT_EQ(editor->GetRepeatInterval(), 0u);
    const std::string released = editor->GetText();
    editor->Perform(WM_TIMER, 1, 0);
    uitest::Wait(150);
    EXPECT_EQ(editor->GetText(), released);
    // The down half steps down.
    uitest::Click(editor, x, down);
    EXPECT_EQ(editor->GetText(), std::to_string(std::stoi(released) - 1));
}

// ---- the time editor -------------------------------------------------------------------------

TEST_F(CheckSpinTimeTime, UpAndDownStepThePartUnderTheCaretWithinTheDay) {
    if (!HavePythonDecimal()) GTEST_SKIP() << "python3 is missing";
    struct Case {
        const char* Text;
        Integer Caret;
        Word Key;
    } cases[] = {
        {"23:59:30", 4, VK_UP},  {"23:59:30", 4, VK_DOWN}, {"23:59:58", 7, VK_UP}, {"23:59:59", 7, VK_UP},
        {"00:00:00", 0, VK_DOWN}, {"00:00:00", 1, VK_UP},  {"12:59:59", 6, VK_UP}, {"09:00:00", 3, VK_DOWN},
        {"22:30:00", 1, VK_UP},  {"23:30:00", 0, VK_UP},  {"00:00:01", 7, VK_DOWN},
    };
    // Python: the step of the caret's part; a time that leaves the day leaves the text as it was.
    std::string script = "import datetime as d\nday=d.datetime(2000,1,1)\n";
    for (const Case& c : cases) {
        // Carets 0 to 2 are in the hours, 3 to 5 in the minutes and 6 and up in the seconds. For
        // example, "23:59:59" with the caret at 7 going up would pass midnight, so the expected
        // text stays as it was.
        const char* unit = c.Caret < 3 ? "hours" : c.Caret < 6 ? "minutes" : "seconds";
        script += "t=d.datetime.strptime('2000-01-01 " + std::string(c.Text) + "','%Y-%m-%d %H:%M:%S')\n";
        script += "n=t+d.timedelta(" + std::string(unit) + "=" + (c.Key == VK_UP ? "1" : "-1") + ")\n";
        script += "print(n.strftime('%H:%M:%S') if n.date()==day.date() else t.strftime('%H:%M:%S'))\n";
    }
    const std::vector<std::string> expected = PythonLines(script);
    ASSERT_EQ(expected.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.Text) + " at " + std::to_string(c.Caret) + (c.Key == VK_UP ? " up" : " down"));
        host->Text = c.Text;
        Open();
        editor->SetCaret(c.Caret);
        uitest::PressKey(editor, c.Key);
        EXPECT_EQ(editor->GetText(), expected[i]);
        if (expected[i] != c.Text) {
            // One digit of the part stays selected: the second one.
            EXPECT_EQ(editor->GetSelStart(), c.Caret < 3 ? 1 : c.Caret < 6 ? 4 : 7);
            EXPECT_EQ(editor->GetSelLength(), 1);
        }
    }
    // The value text follows the last case's result.
    EXPECT_EQ(editor->GetEditValueText(), expected.back());
}

TEST_F(CheckSpinTimeTime, DigitsAreRefusedWhereThePartCannotTakeThem) {
    TScriptedDialogs dialogs;
    host->Text = "11:11:11";
    Open();
    struct Case {
        Integer Caret;
        char Key;
        bool Taken;
    } cases[] = {{0, '3', false}, {0, '2', true}, {1, '4', false}, {1, '3', true}, {3, '6', false},
                 {3, '5', true},  {6, '9', false}, {7, '9', true},  {0, '\b', false}};
    Integer beeps = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Caret) + " " + c.Key);
        editor->SetCaret(c.Caret);
        if (c.Key == '\b')
            uitest::PressKey(editor, VK_BACK);
        else
            uitest::TypeText(editor, std::string(1, c.Key));
        if (!c.Taken) ++beeps;
        EXPECT_EQ(dialogs.Beeps(), beeps);
    }
    // The accepted keys build "23:51:19" out of "11:11:11".
    EXPECT_EQ(editor->GetText(), "23:51:19");
    // Esc brings the loaded time back; an unreadable time validates to midnight.
    uitest::PressKey(editor, VK_ESCAPE);
    EXPECT_EQ(editor->GetText(), "11:11:11");
    host->Text = "99:99:99";
    Open();
    editor->ValidateEdit();
    EXPECT_EQ(editor->GetText(), "00:00:00");
}

// ---- the currency editor ---------------------------------------------------------------------

TEST_F(CheckSpinTimeCurrency, TypedCharactersKeepANumberWithAtMostTheDecimals) {
    if (!HavePythonDecimal()) GTEST_SKIP() << "python3 is missing";
    struct Case {
        const char* Text;
        Integer Start, Length;
        char Key;
    } cases[] = {
        {"12.3", 4, 0, '4'}, {"12.34", 5, 0, '5'}, {"", 0, 0, '-'},  {"1", 1, 0, 'e'},   {"15", 1, 0, 'e'},
        {"12.34", 0, 0, '1'}, {"12.34", 3, 2, '9'}, {"-", 1, 0, '5'}, {"5", 0, 0, '+'},   {"5", 1, 0, '+'},
        {"1.5", 1, 0, '.'},   {"", 0, 0, '.'},     {"1", 1, 0, '.'},  {"12.34", 1, 0, '7'}, {"1.2e5", 3, 0, '9'},
        {"7", 0, 1, 'x'},
    };
    // Python: a number (decimal reads it) with at most 2 digits after the point and before an
    // exponent; a lone minus sign starts one.
    std::string script = "from decimal import Decimal\nimport re\n";
    for (const Case& c : cases) {
        // The candidate is the text with the selection removed and the key inserted at its start.
        // For example, "12.34" with positions 3 and 4 selected and '9' typed gives "12.9", while
        // '5' typed at the end of "12.34" gives three decimals.
        std::string candidate = std::string(c.Text).erase(size_t(c.Start), size_t(c.Length));
        const bool lone = c.Key == '-' && candidate.empty();
        candidate.insert(size_t(c.Start), 1, c.Key);
        script += "c='" + candidate + "'\n";
        script += "m=re.fullmatch('[+-]?[0-9]*([.]([0-9]*))?([eE][+-]?[0-9]+)?',c)\n";
        script += "print(" + std::string(lone ? "True" : "False") +
                  " or (m is not None and re.search('[0-9]',c.split('e')[0].split('E')[0]) is not None and "
                  "len(m.group(2) or '')<=2 and Decimal(c) is not None))\n";
    }
    const std::vector<std::string> expected = PythonLines(script);
    ASSERT_EQ(expected.size(), std::size(cases));
    for (const char* separator : {".", ","}) {
        // Each case runs with both separators. A '.' in the case text and the '.' key become the
        // current separator, while the expected answer stays the same.
        FormatSettings.DecimalSeparator = *separator;
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            std::string text = c.Text;
            for (char& ch : text)
                if (ch == '.') ch = *separator;
            SCOPED_TRACE(text + " + " + c.Key + " at " + std::to_string(c.Start));
            host->Text = text;
            Open();
            editor->SetSelStart(c.Start);
            editor->SetSelLength(c.Length);
            // IsValidChar judges the key against the selection set just before.
            EXPECT_EQ(editor->IsValidChar(c.Key == '.' ? Char(*separator) : Char(c.Key)) ? "True" : "False",
                      expected[i]);
        }
    }
    // "." and "," both type the separator.
    FormatSettings.DecimalSeparator = ',';
    host->Text = "3";
    Open();
    editor->MoveCaretToEnd();
    // With ',' as the separator, typing '.' enters ','.
    uitest::TypeText(editor, ".5");
    EXPECT_EQ(editor->GetText(), "3,5");
}

TEST_F(CheckSpinTimeCurrency, APasteThatLeavesNoNumberIsUndoneAndValidationClamps) {
    host->Text = "12.5";
    Open();
    editor->SelectAll();
    Clipboard()->SetAsText("abc");
    uitest::PressKey(editor, 'V', {ssCtrl});
    // A paste that leaves no number is undone, and the whole text stays selected.
    EXPECT_EQ(editor->GetText(), "12.5");
    EXPECT_EQ(editor->GetSelLength(), 4);
    Clipboard()->SetAsText("7.25");
    uitest::PressKey(editor, 'V', {ssCtrl});
    EXPECT_EQ(editor->GetText(), "7.25");
    Clipboard()->Clear();
    struct Case {
        Extended Min, Max;
        const char* Text;
        const char* Validated;
    } cases[] = {{0, 0, "", "0"},          {1, 5, "7", "5"},   {1, 5, "x", "1"}, {0, 0, "-3.50", "-3.5"},
                 {0, 0, "3.14159265358979323", "3.14159265358979"}, {0, 0, "1e3", "1000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        editor->Min = c.Min;
        editor->Max = c.Max;
        host->Text = c.Text;
        Open();
        editor->ValidateEdit();
        EXPECT_EQ(editor->GetText(), c.Validated);
    }
}

// ---- the hyperlink editor --------------------------------------------------------------------

TEST_F(CheckSpinTimeLink, CtrlEnterOrAClickOpensTheTrimmedTextAsOneArgument) {
    // The spaces around the text are trimmed, but the inner space, ';' and '$(x)' must reach the
    // opener untouched as one argument.
    host->Text = "  https://example.com/a b;$(x)  ";
    Open();
    EXPECT_EQ(editor->GetFont()->GetColor(), TColor(0xFF0000));
    EXPECT_TRUE(editor->GetFont()->GetStyle().Contains(fsUnderline));
    EXPECT_EQ(editor->GetColor(), TColor(0xFFFFFF));
    uitest::PressKey(editor, VK_RETURN, {ssCtrl});
    // Ctrl+Enter opens the link and is not passed to the host.
    EXPECT_EQ(Recorded(1), "<https://example.com/a b;$(x)>\nend\n");
    EXPECT_TRUE(host->Keys.empty());
    uitest::Click(editor, 5, 5);
    EXPECT_EQ(Recorded(2), "<https://example.com/a b;$(x)>\nend\n<https://example.com/a b;$(x)>\nend\n");
    // A blank text opens nothing; the next link is the only one recorded after it.
    std::filesystem::remove(record);
    host->Text = "   ";
    Open();
    uitest::PressKey(editor, VK_RETURN, {ssCtrl});
    uitest::Click(editor, 5, 5);
    editor->SingleClick = true;
    editor->DoImmediateClick();
    editor->SetText("file:///tmp");
    editor->DoImmediateClick();
    EXPECT_EQ(Recorded(1), "<file:///tmp>\nend\n");
    // Plain Enter leaves the cell; the hand is shown over the text.
    uitest::PressKey(editor, VK_RETURN);
    EXPECT_EQ(host->Keys, std::vector<Word>{VK_RETURN});
    EXPECT_EQ(uitest::ShownCursor(editor, 5, 5), crGxHandPoint);
    // The hand cursor must be registered with the screen.
    EXPECT_NE(Screen->GetCursors(crGxHandPoint), nullptr);
}
