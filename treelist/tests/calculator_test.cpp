// The calculator pad: its arithmetic over a text (checked against bc), its layout and sizing,
// presses and keys on the pad, what it repaints, and the pad dropped down from a number editor.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "framework/clipboard.h"
#include "framework/dialog_service.h"
#include "framework/formatting.h"
#include "framework/testing/tool_run.h"
#include "treelist/inplace_popup_edits.h"
#include "treelist/tests/button_editor_fixture.h"

namespace {

// Maps one script letter to its button, and anything unknown gives cbNone. Digits map to cbDigit0
// plus the digit, so the digit buttons must be consecutive.
Integer ButtonOf(char C) {
    if (C >= '0' && C <= '9') return cbDigit0 + (C - '0');
    switch (C) {
        case '.': return cbDecimal;
        case '+': return cbAdd;
        case '-': return cbSubtract;
        case '*': return cbMultiply;
        case '/': return cbDivide;
        case '=': return cbEquals;
        case '%': return cbPercent;
        case 'B': return cbBack;
        case 'C': return cbC;
        case 'E': return cbCE;
        case '~': return cbSign;
        case 'S': return cbSqrt;
        case 'R': return cbReciprocal;
        case 'M': return cbMS;
        case 'P': return cbMPlus;
        case 'L': return cbMC;
        case 'r': return cbMR;
        default: return cbNone;
    }
}

// The engine over a text of its own. Script letters: digits, ". + - * / = %", B Back, C, E CE,
// ~ +/-, S sqrt, R 1/x, M MS, P M+, L MC, r MR.
struct Pad {
    TgxCalcEngine Engine;
    std::string Text = "0";
    int Beeps = 0;
    int Errors = 0;
    int Results = 0;
    Pad() {
        // The engine reads and writes Text through these callbacks, and the counters record each
        // beep, error and result.
        Engine.ReadText = [this] { return Text; };
        Engine.WriteText = [this](const std::string& S) { Text = S; };
        Engine.OnBeep = [this] { ++Beeps; };
        Engine.OnError = [this] { ++Errors; };
        Engine.OnResult = [this] { ++Results; };
    }
    // Copying is deleted because the callbacks capture this. A copy would still drive the
    // original's text and counters.
    Pad(const Pad&) = delete;
    Pad& operator=(const Pad&) = delete;
    // Spaces only separate steps and are skipped. The returned reference stays valid while the pad
    // lives.
    const std::string& Run(const std::string& Script) {
        for (char c : Script)
            if (c != ' ') Engine.Press(ButtonOf(c));
        return Text;
    }
};

struct EnglishSettings {
    // saved is set before the constructor body switches to English, and the destructor puts it
    // back, which also undoes a test's own changes to FormatSettings.
    TFormatSettings saved = FormatSettings;
    EnglishSettings() { FormatSettings = TFormatSettings::English(); }
    ~EnglishSettings() { FormatSettings = saved; }
};

// A pad control whose text is its own.
class TTextPad : public TCustomgxCalculator {
    LUMORA_CLASS(TTextPad, TCustomgxCalculator)
public:
    explicit TTextPad(TComponent* AOwner) : TCustomgxCalculator(AOwner) {}
    std::string Text = "0";
    // Holds the clip rectangle of each Paint, so tests can see how much was repainted.
    std::vector<TRect> PaintClips;
    void GetCalculatorText(std::string& T) override { T = Text; }
    void SetCalculatorText(const std::string& T) override { Text = T; }

protected:
    void Paint() override {
        PaintClips.push_back(GetCanvas()->GetClipRect());
        TCustomgxCalculator::Paint();
    }
};

}  // namespace

TEST(Calculator, OperatorsApplyStrictlyLeftToRight) {
    EnglishSettings settings;
    // Each operator first finishes the pending one, so "2+3*" shows 5 and "2+3*4=" gives 20, not
    // 14. % takes a percentage of the first operand, so "50+10%" adds 5 to 50. "1+=" and "1+=="
    // leave 1. A digit after = starts a new entry ("3+4=5"). The sign applies to the entry being
    // typed ("12~3" gives -123). CE after an operator clears the entry to 0.
    struct Case {
        const char* script;
        const char* shown;
    } cases[] = {
        {"12+", "12"},     {"12+3", "3"},
        {"12+3=", "15"},   {"2+3*", "5"},
        {"2+3*4=", "20"},  {"50+10%", "55"},
        {"200*5%", "10"},  {"100/8%", "1250"},
        {"100-10%", "90"}, {"12~3", "-123"},
        {"5B", "0"},       {"5~B", "0"},
        {"123B", "12"},    {"9S", "3"},
        {"4R", "0.25"},    {"2+9S=", "5"},
        {"1+=", "1"},      {"1+==", "1"},
        {".5+.5=", "1"},   {"1..5", "1.5"},
        {"3+4=5", "5"},    {"1/3=", "0.3333333333333"},
        {"7-9=", "-2"},    {"0~", "0"},
        {"5*E", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Pad pad;
        EXPECT_EQ(pad.Run(c.script), c.shown);
        // No case beeps.
        EXPECT_EQ(pad.Beeps, 0);
    }
}

TEST(Calculator, AnErrorStaysUntilCAndKeepsTheOperand) {
    EnglishSettings settings;
    // Dividing by zero, taking the square root of a negative, and taking the reciprocal of zero
    // each show Error.
    for (const char* script : {"8/0=", "4~S", "0R"}) {
        SCOPED_TRACE(script);
        Pad pad;
        EXPECT_EQ(pad.Run(script), "Error");
        EXPECT_EQ(pad.Engine.Status, TgxCalcEngine::csError);
        EXPECT_EQ(pad.Errors, 1);
        EXPECT_EQ(pad.Run("5"), "Error");  // any key but C and CE is refused again
        // The refused key counts as an error and beeps like the first one.
        EXPECT_EQ(pad.Errors, 2);
        EXPECT_EQ(pad.Beeps, 2);
        // CE clears the error to 0, and the pad then calculates normally again.
        EXPECT_EQ(pad.Run("E"), "0");
        EXPECT_EQ(pad.Run("7+1="), "8");
    }
    // A result beyond the range of numbers is an error too.
    Pad huge;
    // 1e300 times 1e12 is 1e312, which is past the largest double.
    huge.Text = "1e300";
    EXPECT_EQ(huge.Run("*1000000000000="), "Error");
    EXPECT_EQ(huge.Run("C"), "0");
    Pad pad;
    // The failed division leaves Operand at 6, and the MS before it stored 6 in memory.
    pad.Run("6M/0=");
    EXPECT_EQ(pad.Engine.Operand, 6);
    EXPECT_EQ(pad.Engine.Memory, 6);
    // With BeepOnError off, the refused key stays silent and Beeps keeps the first error's 1.
    pad.Engine.BeepOnError = false;
    pad.Run("5");
    EXPECT_EQ(pad.Beeps, 1);
}

TEST(Calculator, TypingStopsAtThePrecisionWithTheSeparatorCountedAndTheSignNot) {
    EnglishSettings settings;
    struct Case {
        Byte precision;
        const char* script;
        const char* shown;
        int beeps;
    } cases[] = {
        {13, "12345678901234567", "1234567890123", 4},
        {13, "1.2345678901234", "1.23456789012", 2},
        {13, "1~234567890123456", "-1234567890123", 3},
        {1, "123", "12", 1},  // never fewer than two
        {5, "12345.", "12345.", 0},
    };
    // Precision limits the typed characters, counting the separator but not the minus sign.
    // "1.2345678901234" keeps "1." and 11 digits, 13 characters in all, and beeps for the 2 digits
    // left over. Precision 1 still allows two characters, and a separator typed at precision 5's
    // limit is accepted without a beep.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Pad pad;
        pad.Engine.Precision = c.precision;
        EXPECT_EQ(pad.Run(c.script), c.shown);
        EXPECT_EQ(pad.Beeps, c.beeps);
    }
    // Results are shown with the precision's significant digits.
    Pad pad;
    // 2/3 with four significant digits shows 0.6667.
    pad.Engine.Precision = 4;
    EXPECT_EQ(pad.Run("2/3="), "0.6667");
}

TEST(Calculator, MemoryRecallStartsAnEntryAndPasteDropsTheCurrency) {
    EnglishSettings settings;
    Pad pad;
    // MS stores 7, C clears the display but not the memory, and MR brings 7 back.
    EXPECT_EQ(pad.Run("7M C r"), "7");
    EXPECT_EQ(pad.Run("1"), "71");  // the recalled text goes on
    // M+ adds the shown 71 to the stored 7, so MR recalls 78. MC then empties the memory, and MR
    // gives 0.
    EXPECT_EQ(pad.Run("P r"), "78");
    EXPECT_EQ(pad.Run("L r"), "0");
    FormatSettings.CurrencyString = "EUR";
    // Paste drops spaces and the currency string, and the pasted text starts an entry that typing
    // extends. "twelve", and "1e400" because it is out of range, both leave 0.
    pad.Engine.Paste(" EUR 12.5 ");
    EXPECT_EQ(pad.Text, "12.5");
    EXPECT_EQ(pad.Run("3"), "12.53");
    pad.Engine.Paste("twelve");
    EXPECT_EQ(pad.Text, "0");
    pad.Engine.Paste("1e400");
    EXPECT_EQ(pad.Text, "0");
    // With a decimal comma.
    FormatSettings.DecimalSeparator = ',';
    Pad comma;
    // The . button types the separator in force, so 1.5+1 shows "2,5".
    EXPECT_EQ(comma.Run("1.5+1="), "2,5");
    comma.Engine.Paste("0,25");
    EXPECT_EQ(comma.Run("*4="), "1");
    // A text that is not a number stops an action with the conversion error.
    pad.Text = "abc";
    // "+" needs the value of "abc", and the engine lets the resulting EConvertError pass through.
    EXPECT_THROW(pad.Run("+"), EConvertError);
}

TEST(Calculator, ResultsAgreeWithBcToThirteenDigits) {
    EnglishSettings settings;
    // The test is skipped where the shell's command -v cannot find bc.
    if (testtools::RunTool("command -v bc >/dev/null 2>&1").Status != 0) GTEST_SKIP() << "bc is not installed";
    struct Case {
        const char* script;
        const char* bc;
    } cases[] = {
        {"1/3=", "1/3"},
        {"2S", "sqrt(2)"},
        {"7R", "1/7"},
        {"22/7=", "22/7"},
        {"123456789*987654321=", "123456789*987654321"},
        {"0.1+0.2=", "0.1+0.2"},
        {"5.5-10.25=", "5.5-10.25"},
        {"2/3*3=", "2/3*3"},
        {"1000000*1000000*1000000=", "10^18"},
        {"3S*3S=", "sqrt(3)*sqrt(3)"},
        {"355/113=", "355/113"},
        {"50+10%", "50+50*10/100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Pad pad;
        const std::string shown = pad.Run(c.script);
        const testtools::TToolRun run =
            testtools::RunTool(std::string("echo 'scale=40; ") + c.bc + "' | BC_LINE_LENGTH=0 bc -l");
        ASSERT_EQ(run.Status, 0) << run.Output;
        const long double exact = std::strtold(run.Output.c_str(), nullptr);
        const long double ours = StrToFloat(shown);
        // The tolerance is relative, 5e-13 of the exact value. For 1/3 it is about 1.7e-13, while
        // "0.3333333333333" is off by about 3.3e-14.
        const long double tolerance = std::fabs(exact) * 5e-13L;
        EXPECT_LE(std::fabs(ours - exact), tolerance) << shown << " against " << run.Output;
    }
}

TEST(Calculator, TheLayoutScalesFromTheButtonHeightAndNeverShrinks) {
    // The constructor's metrics: the key columns, the rows and the top row.
    const auto r = TgxCalcLayout{}.ButtonRects();
    EXPECT_EQ(r[cbDigit0 + 7], (TRect{44, 30, 72, 52}));
    EXPECT_EQ(r[cbSqrt], (TRect{172, 30, 200, 52}));
    EXPECT_EQ(r[cbEquals], (TRect{172, 108, 200, 130}));
    EXPECT_EQ(r[cbDigit0], (TRect{44, 108, 72, 130}));
    EXPECT_EQ(r[cbMC], (TRect{4, 30, 32, 52}));
    EXPECT_EQ(r[cbMPlus], (TRect{4, 108, 32, 130}));
    EXPECT_EQ(r[cbBack], (TRect{51, 4, 98, 26}));
    EXPECT_EQ(r[cbCE], (TRect{102, 4, 149, 26}));
    EXPECT_EQ(r[cbC], (TRect{153, 4, 200, 26}));
    struct Case {
        Integer w, h, buttonHeight, buttonWidth, offset, large, font, calcWidth, calcHeight;
    } cases[] = {
        {100, 100, 22, 28, 4, 48, 8, 204, 134},       {204, 134, 22, 28, 4, 48, 8, 204, 134},
        {207, 137, 23, 29, 4, 49, 8, 210, 139},       {250, 160, 26, 33, 5, 56, 9, 242, 160},
        {414, 274, 45, 57, 8, 97, 16, 410, 273},      {600, 200, 33, 42, 6, 71, 12, 304, 201},
        {1000, 700, 108, 137, 20, 233, 39, 986, 660},
    };
    // A client smaller than the default 204 x 134 keeps the default metrics, while 207 x 137
    // already steps every metric up. The pad's own size can differ from the client it is offered:
    // 207 x 137 gives 210 x 139, and 414 x 274 gives 410 x 273.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const TgxCalcLayout l = TgxCalcLayout::ForClientSize(c.w, c.h);
        EXPECT_EQ(l.ButtonHeight, c.buttonHeight);
        EXPECT_EQ(l.ButtonWidth, c.buttonWidth);
        EXPECT_EQ(l.HorzOffset, c.offset);
        EXPECT_EQ(l.VertOffset, c.offset);
        EXPECT_EQ(l.LargeButtonWidth, c.large);
        EXPECT_EQ(l.FontSize, c.font);
        EXPECT_EQ(l.CalcWidth, c.calcWidth);
        EXPECT_EQ(l.CalcHeight, c.calcHeight);
    }
}

// ---- the pad control ---------------------------------------------------------------------------

namespace {

struct PadControl : testing::Test {
    void SetUp() override {
        uitest::Start();
        form = new TForm(nullptr);
        form->SetBounds(100, 100, 400, 300);
        pad = new TTextPad(form);
        pad->SetParent(form);
        // The pad starts at its default 204 x 134 size and gets the focus, so typed keys reach it.
        pad->SetBounds(10, 10, 204, 134);
        pad->SetVisible(true);
        uitest::ShowForm(form);
        pad->SetFocus();
        uitest::ProcessEvents();
    }
    void TearDown() override {
        form->Free();
        uitest::ProcessEvents();
    }
    TPoint Centre(Integer Button) {
        const TRect r = pad->GetButtonRect(Button);
        // Finds the button's centre by integer halving of its rectangle.
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    void Click(Integer Button) {
        const TPoint p = Centre(Button);
        uitest::Click(pad, p.X, p.Y);
    }
    EnglishSettings settings;
    TScriptedDialogs dialogs;
    TForm* form = nullptr;
    TTextPad* pad = nullptr;
};

}  // namespace

TEST_F(PadControl, APressActsOnReleaseOverTheButton) {
    Click(cbDigit0 + 1);
    Click(cbDigit0 + 2);
    Click(cbAdd);
    Click(cbDigit0 + 3);
    Click(cbEquals);
    EXPECT_EQ(pad->Text, "15");
    // Pressed, moved off (the button comes up) and released outside: nothing.
    const TPoint five = Centre(cbDigit0 + 5);
    uitest::MouseDown(pad, five.X, five.Y);
    EXPECT_TRUE(pad->IsButtonDown(cbDigit0 + 5));
    uitest::MouseMove(pad, 2, 2);
    EXPECT_FALSE(pad->IsButtonDown(cbDigit0 + 5));
    uitest::MouseUp(pad, 2, 2);
    EXPECT_EQ(pad->Text, "15");
    // MC and MR are grayed while the memory is empty.
    EXPECT_TRUE(pad->IsButtonGrayed(cbMC));
    EXPECT_TRUE(pad->IsButtonGrayed(cbMR));
    Click(cbMS);
    EXPECT_FALSE(pad->IsButtonGrayed(cbMC));
    EXPECT_FALSE(pad->IsButtonGrayed(cbMR));
    Click(cbC);
    Click(cbMS);  // a value of 0
    // A stored 0 counts as an empty memory, so MR is grayed again.
    EXPECT_TRUE(pad->IsButtonGrayed(cbMR));
}

TEST_F(PadControl, KeysMapToButtonsAndOnlyBackspaceRepeats) {
    uitest::TypeText(pad, "12+3");
    // Enter acts as = and Esc acts as C.
    uitest::PressKey(pad, VK_RETURN);
    EXPECT_EQ(pad->Text, "15");
    uitest::PressKey(pad, VK_ESCAPE);
    EXPECT_EQ(pad->Text, "0");
    uitest::TypeText(pad, "2");
    // F9 changes the sign and R takes the reciprocal: 1/-2 is -0.5.
    uitest::PressKey(pad, VK_F9);
    EXPECT_EQ(pad->Text, "-2");
    uitest::PressKey(pad, 'R');
    EXPECT_EQ(pad->Text, "-0.5");
    // Ctrl+M stores -0.5, and after Delete, Ctrl+R recalls it.
    uitest::PressKey(pad, 'M', {ssCtrl});
    uitest::PressKey(pad, VK_DELETE);
    uitest::PressKey(pad, 'R', {ssCtrl});
    EXPECT_EQ(pad->Text, "-0.5");
    // "@" turns -0.5 into Error, which C then clears.
    uitest::TypeText(pad, "@");
    EXPECT_EQ(pad->Text, "Error");
    uitest::PressKey(pad, 'C');
    // Held keys: Backspace deletes on every repeat, "5" types once.
    uitest::TypeText(pad, "98765");
    // The last argument marks each press after the first as a repeat. Backspace deletes on all
    // three, taking 98765 to 98, while the held 5 adds only one digit, giving 985.
    for (int i = 0; i < 3; ++i) uitest::KeyDown(pad, VK_BACK, {}, i > 0);
    uitest::KeyUp(pad, VK_BACK);
    EXPECT_EQ(pad->Text, "98");
    for (int i = 0; i < 3; ++i) uitest::KeyDown(pad, '5', {}, i > 0);
    uitest::KeyUp(pad, '5');
    EXPECT_EQ(pad->Text, "985");
    // Copy and paste.
    uitest::PressKey(pad, VK_INSERT, {ssCtrl});
    EXPECT_EQ(Clipboard()->GetAsText(), "985");
    Clipboard()->SetAsText("42");
    uitest::PressKey(pad, 'V', {ssCtrl});
    EXPECT_EQ(pad->Text, "42");
}

TEST_F(PadControl, APressedButtonRepaintsOnlyItsRectangle) {
    // Pending paints are flushed first, so only the press's paints are counted.
    uitest::ProcessEvents();
    pad->Update();
    pad->PaintClips.clear();
    const TPoint five = Centre(cbDigit0 + 5);
    uitest::MouseDown(pad, five.X, five.Y);
    pad->Update();
    ASSERT_EQ(pad->PaintClips.size(), 1u);
    // The press invalidates only the rectangle of button 5, and the release does the same.
    EXPECT_EQ(pad->PaintClips[0], pad->GetButtonRect(cbDigit0 + 5));
    pad->PaintClips.clear();
    uitest::MouseUp(pad, five.X, five.Y);
    pad->Update();
    ASSERT_EQ(pad->PaintClips.size(), 1u);
    EXPECT_EQ(pad->PaintClips[0], pad->GetButtonRect(cbDigit0 + 5));
    // A key press repaints its button at once.
    pad->PaintClips.clear();
    // The key's button is painted during KeyDown itself, before any Update.
    uitest::KeyDown(pad, '7');
    ASSERT_FALSE(pad->PaintClips.empty());
    EXPECT_EQ(pad->PaintClips[0], pad->GetButtonRect(cbDigit0 + 7));
    uitest::KeyUp(pad, '7');
}

TEST_F(PadControl, SizingKeepsTheDefaultBelowItAndScalesAbove) {
    // Below the default size, the pad keeps 22-high buttons and its 204 x 134 client.
    pad->SetBounds(10, 10, 150, 100);
    EXPECT_EQ(pad->GetLayout().ButtonHeight, 22);
    EXPECT_EQ(pad->GetClientWidth(), 204);
    EXPECT_EQ(pad->GetClientHeight(), 134);
    // 414 x 274 gives 45-high buttons and a 410-wide client, with the layout's offset of 8 at the
    // right edge.
    pad->SetBounds(10, 10, 414, 274);
    EXPECT_EQ(pad->GetLayout().ButtonHeight, 45);
    EXPECT_EQ(pad->GetClientWidth(), 410);
    EXPECT_EQ(pad->GetButtonRect(cbEquals).Right, 410 - 8);  // one offset from the right edge
}

// ---- the pad dropped down from a number editor -------------------------------------------------

namespace {

// A calculator editor whose QuickClose answer comes from the Quick field.
class TQuickCalcEdit : public TgxInplaceCalcEdit {
    LUMORA_CLASS(TQuickCalcEdit, TgxInplaceCalcEdit)
public:
    explicit TQuickCalcEdit(TComponent* AOwner) : TgxInplaceCalcEdit(AOwner) {}
    bool Quick = false;
    bool GetQuickClose() override { return Quick; }
};

using CalcEdit = ButtonEditorFixture<TQuickCalcEdit>;

}  // namespace

TEST_F(CalcEdit, EnterComputesAndClosesAndEscBringsTheCellTextBack) {
    EnglishSettings settings;
    // The host's 12 is the cell value that Esc in the editor restores.
    host->Text = "12";
    Open();
    // F4 drops the pad down and gives it the focus. The pad's top-left corner lines up with the
    // editor's bottom-left corner on screen.
    uitest::PressKey(editor, VK_F4);
    TgxPopupCalculator* pad = editor->GetCalculator();
    ASSERT_TRUE(pad && pad->IsPoppedUp());
    EXPECT_EQ(GetFocus(), pad);
    const TPoint below = editor->ClientToScreen({0, editor->GetHeight()});
    EXPECT_EQ(pad->GetBoundsRect().Left, below.X);
    EXPECT_EQ(pad->GetBoundsRect().Top, below.Y);
    uitest::TypeText(pad, "+3");
    // The editor follows the pad's display, so after "+3" it shows 3, and Enter then completes
    // 12+3.
    EXPECT_EQ(editor->GetText(), "3");
    uitest::PressKey(pad, VK_RETURN);
    uitest::ProcessEvents();
    EXPECT_FALSE(pad->IsPoppedUp());
    EXPECT_FALSE(editor->GetDroppedDown());
    EXPECT_EQ(editor->GetText(), "15");
    // Closing with Enter hands the focus back to the editor.
    EXPECT_EQ(GetFocus(), editor);

    // Esc on the pad closes it; Esc in the editor then brings the cell's text back.
    uitest::PressKey(editor, VK_DOWN, {ssAlt});
    ASSERT_TRUE(pad->IsPoppedUp());
    uitest::TypeText(pad, "*2=");
    EXPECT_EQ(editor->GetText(), "30");
    EXPECT_TRUE(pad->IsPoppedUp());  // "=" computes; the pad stays without QuickClose
    uitest::PressKey(pad, VK_ESCAPE);
    uitest::ProcessEvents();
    EXPECT_FALSE(pad->IsPoppedUp());
    // Esc closes the pad without undoing its result, and the editor stays modified.
    EXPECT_EQ(editor->GetText(), "30");
    EXPECT_TRUE(editor->GetModified());
    host->Keys.clear();
    uitest::PressKey(editor, VK_ESCAPE);
    // The editor's own Esc then brings back the host's 12.
    EXPECT_EQ(editor->GetText(), "12");
}

TEST_F(CalcEdit, QuickCloseClosesOnATypedEqualsButNotOnAClickedOne) {
    EnglishSettings settings;
    editor->Quick = true;
    host->Text = "7";
    Open();
    uitest::PressKey(editor, VK_F4);
    TgxPopupCalculator* pad = editor->GetCalculator();
    ASSERT_TRUE(pad->IsPoppedUp());
    uitest::TypeText(pad, "*6");
    // The clicked = gives 7*6 = 42 and leaves the pad open. The typed = in "+1=" gives 43 and
    // closes it.
    const TRect eq = pad->GetButtonRect(cbEquals);
    uitest::Click(pad, (eq.Left + eq.Right) / 2, (eq.Top + eq.Bottom) / 2);
    EXPECT_EQ(editor->GetText(), "42");
    EXPECT_TRUE(pad->IsPoppedUp());
    uitest::TypeText(pad, "+1=");
    uitest::ProcessEvents();
    EXPECT_EQ(editor->GetText(), "43");
    EXPECT_FALSE(pad->IsPoppedUp());
    // A read-only editor keeps its pad closed.
    editor->SetReadOnly(true);
    // F4 on a read-only editor does nothing.
    uitest::PressKey(editor, VK_F4);
    EXPECT_FALSE(pad->IsPoppedUp());
}

TEST_F(CalcEdit, AtTheScreensBottomThePadOpensAboveTheEditor) {
    const TRect work = Screen->GetWorkAreaRect();
    // The form sits 120 pixels above the bottom of the work area, so the pad has no room below the
    // editor.
    form->SetBounds(work.Left + 20, work.Bottom - 120, 400, 110);
    uitest::ProcessEvents();
    host->Text = "1";
    Open(TRect{10, 20, 130, 40});
    uitest::PressKey(editor, VK_F4);
    TgxPopupCalculator* pad = editor->GetCalculator();
    ASSERT_TRUE(pad->IsPoppedUp());
    const TPoint top = editor->ClientToScreen({0, 0});
    // The pad's bottom edge meets the editor's top edge and stays inside the work area.
    EXPECT_EQ(pad->GetBoundsRect().Bottom, top.Y);
    EXPECT_LE(pad->GetBoundsRect().Bottom, work.Bottom);
}
