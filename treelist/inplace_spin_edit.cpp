/*
 * Edits a number held as text: GetValue parses the text (as a float when FValueType is 1,
 * otherwise as an Int64), and SetValue clamps the value to MinValue..MaxValue and writes it back.
 * Step adds or subtracts GetIncrement, driven by the up and down arrow keys or by a two-half
 * button painted at the right edge. Pressing the button captures the mouse, steps once and starts
 * a one-shot timer: the first wait is 400 ms, then 100 ms for each further step while the capture
 * lasts. StopTracking ends this on button-up or cancel mode. TgxInplaceTimeEdit reuses the
 * machinery for an hh:nn:ss value held as a fraction of a day, stepping whichever part the caret
 * is in.
 */
#include <cmath>
#include <limits>

#include "framework/date_time.h"
#include "framework/dialog_service.h"
#include "framework/format_settings.h"
#include "framework/formatting.h"
#include "framework/sysutils.h"
#include "framework/system_metrics.h"
#include "framework/timer.h"
#include "framework/windows_gdi.h"
#include "treelist/inplace_value_edits.h"

namespace {

constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kFirstRepeat = 400;
constexpr UINT kNextRepeat = 100;

// Converts a fraction of a day to milliseconds and back.
constexpr Int64 kMillisecondsPerDay = 86400000;
// 23:59:59, the last time the editor takes.
constexpr Int64 kLastTime = kMillisecondsPerDay - 1000;

}  // namespace

// ---- TgxInplaceSpinEdit ----------------------------------------------------------------------

TgxInplaceSpinEdit::TgxInplaceSpinEdit(TComponent* AOwner) : TgxInplaceMaskEdit(AOwner) {}

TgxInplaceSpinEdit::~TgxInplaceSpinEdit() {
    // The repeat timer exists only while FRepeatInterval is nonzero.
    if (FRepeatInterval && HandleAllocated()) KillTimer(this, kRepeatTimer);
}

void TgxInplaceSpinEdit::GetButtonRect(TRect& R) {
    R = GetClientRect();
    // A single border takes one pixel from each side before the button strip is cut off the right
    // edge.
    if (GetBorderStyle() == xbsSingle) InflateRect(&R, -1, -1);
    R.Left = R.Right - FButtonWidth;
}

bool TgxInplaceSpinEdit::IsPointOnButton(TPoint P) {
    TRect r;
    GetButtonRect(r);
    return PtInRect(&r, P);
}

void TgxInplaceSpinEdit::AdjustEditArea() {
    // The button is one pixel narrower than a vertical scroll bar.
    FButtonWidth = GetSystemMetrics(SM_CXVSCROLL) - 1;
    SetEditAreaBesideButton(FButtonWidth);
}

void TgxInplaceSpinEdit::LoadContainerSettings() {
    TgxInplaceMaskEdit::LoadContainerSettings();
    const Integer type = GetValueType();
    // The text is re-read under the new value type and rewritten. Text that cannot be parsed under
    // the new type becomes the minimum value.
    if (type == FValueType) return;
    FValueType = type;
    if (!GetText().empty()) SetValue(GetValue());
}

void TgxInplaceSpinEdit::ValidateEdit() {
    TgxInplaceMaskEdit::ValidateEdit();
    // After the mask check, the text is passed through SetValue so that it is clamped and
    // reformatted.
    SetValue(GetValue());
}

bool TgxInplaceSpinEdit::IsValidChar(Char Key) {
    // A disabled editor refuses Backspace and every printable character.
    if (!GetEditorEnabled() && (Key == 8 || Key >= 32)) return false;
    if (Key < 32 || Key == '+' || Key == '-' || (Key >= '0' && Key <= '9')) return true;
    // The decimal separator is accepted only in float mode.
    return FValueType == 1 && Key == Char(FormatSettings.DecimalSeparator);
}

Extended TgxInplaceSpinEdit::GetValue() {
    const std::string text = Trim(GetMaskedText());
    if (FValueType == 1) {
        Extended value = 0;
        // Unreadable text reads as MinValue, truncated to a whole number in integer mode.
        return TryStrToFloat(text, value) ? value : GetMinValue();
    }
    Int64 value = 0;
    return TryStrToInt64(text, value) ? Extended(value) : std::trunc(GetMinValue());
}

void TgxInplaceSpinEdit::SetValue(Extended Value) {
    const Extended low = GetMinValue(), high = GetMaxValue();
    // Equal bounds mean no range: with min 0 and max 10, 12 becomes 10, but with min 0 and max 0
    // nothing is clamped.
    if (low != high) {
        if (Value < low) Value = low;
        if (Value > high) Value = high;
    }
    std::string text;
    if (FValueType == 1) {
        text = FloatToStrF(Value, ffGeneral, 15, 0);
    } else {
        // Halves round to the even neighbour.
        const Extended rounded = std::nearbyint(Value);
        // Values beyond the Int64 range are set to its limits, because converting them would be
        // undefined.
        constexpr Extended limit = Extended(std::numeric_limits<Int64>::max());
        text = IntToStr(rounded >= limit ? std::numeric_limits<Int64>::max()
                        : rounded <= -limit ? std::numeric_limits<Int64>::min()
                                            : Int64(rounded));
    }
    SetMaskedText(text);
}

void TgxInplaceSpinEdit::Step(bool Up) {
    // A read-only editor beeps instead of stepping.
    if (GetReadOnly()) {
        MessageBeep(0);
        return;
    }
    if (CanModify()) SetValue(GetValue() + (Up ? GetIncrement() : -GetIncrement()));
}

void TgxInplaceSpinEdit::SetButtonsPressed(bool Up, bool Down) {
    // The button strip is repainted only when a pressed state actually changes.
    if (FUpPressed == Up && FDownPressed == Down) return;
    FUpPressed = Up;
    FDownPressed = Down;
    TRect r;
    GetButtonRect(r);
    InvalidateRect(&r, false);
}

void TgxInplaceSpinEdit::StartRepeat(UINT Interval) {
    FRepeatInterval = Interval;
    SetTimer(this, kRepeatTimer, Interval);
}

void TgxInplaceSpinEdit::StopTracking() {
    FTracking = false;
    FTrackedButton = 0;
    SetButtonsPressed(false, false);
    if (GetCapture() == this) ReleaseCapture();
    if (FRepeatInterval) {
        KillTimer(this, kRepeatTimer);
        FRepeatInterval = 0;
    }
}

void TgxInplaceSpinEdit::KeyDown(Word& Key, TShiftState Shift) {
    if (Key == VK_DELETE && !GetEditorEnabled()) {
        Key = 0;
        return;
    }
    // Backspace is checked as the character it types (a masked text takes it here).
    if (Key == VK_BACK && !IsValidChar(8)) {
        Key = 0;
        MessageBeep(0);
        return;
    }
    // The arrow keys step unless UseCtrlIncrement asks for Ctrl and Ctrl is not held. KeyUp clears
    // the pressed look.
    if ((Key == VK_UP || Key == VK_DOWN) && (!GetUseCtrlIncrement() || Shift.Contains(ssCtrl))) {
        const bool up = Key == VK_UP;
        SetButtonsPressed(up, !up);
        Step(up);
        Key = 0;
        return;
    }
    TgxInplaceMaskEdit::KeyDown(Key, Shift);
}

void TgxInplaceSpinEdit::KeyUp(Word& Key, TShiftState Shift) {
    if (Key == VK_UP || Key == VK_DOWN) SetButtonsPressed(false, false);
    TgxInplaceMaskEdit::KeyUp(Key, Shift);
}

void TgxInplaceSpinEdit::KeyPress(Char& Key) {
    // Refused characters are swallowed with a beep.
    if ((Key == 8 || Key >= 32) && !IsValidChar(Key)) {
        Key = 0;
        MessageBeep(0);
        return;
    }
    TgxInplaceMaskEdit::KeyPress(Key);
}

void TgxInplaceSpinEdit::WndProc(TMessage& Message) {
    // Cut and paste are ignored while the editor is disabled or read-only.
    if ((Message.Msg == WM_CUT || Message.Msg == WM_PASTE) && (!GetEditorEnabled() || GetReadOnly())) return;
    TgxInplaceMaskEdit::WndProc(Message);
}

TRect TgxInplaceSpinEdit::GetPaintOverRect() {
    TRect r;
    GetButtonRect(r);
    return r;
}

void TgxInplaceSpinEdit::PaintOver(TCanvas* Canvas) {
    const TRect r = GetPaintOverRect();
    if (r.Width() <= 0 || r.Height() <= 0) return;
    HDC dc = Canvas->GetHandle();
    // The upper half gets the floor of half the height, so an odd height gives the extra pixel to
    // the lower button.
    TRect up{r.Left, r.Top, r.Right, r.Top + r.Height() / 2};
    TRect down{r.Left, up.Bottom, r.Right, r.Bottom};
    DrawFrameControl(dc, &up, DFC_SCROLL, DFCS_SCROLLUP | (FUpPressed ? DFCS_PUSHED : 0));
    DrawFrameControl(dc, &down, DFC_SCROLL, DFCS_SCROLLDOWN | (FDownPressed ? DFCS_PUSHED : 0));
}

void TgxInplaceSpinEdit::WMLButtonDown(TMessage& Message) {
    const TPoint p = MessagePoint(Message);
    if (!IsPointOnButton(p)) {
        TgxInplaceMaskEdit::WMLButtonDown(Message);
        return;
    }
    TRect r;
    GetButtonRect(r);
    // The half under the pointer picks the direction; FTrackedButton is 1 for up and 2 for down.
    const bool up = p.Y < r.Top + r.Height() / 2;
    SetCapture(this);
    FTracking = true;
    FTrackedButton = up ? 1 : 2;
    SetButtonsPressed(up, !up);
    Step(up);
    StartRepeat(kFirstRepeat);
}

void TgxInplaceSpinEdit::WMMouseMove(TMessage& Message) {
    if (!FTracking) {
        TgxInplaceMaskEdit::WMMouseMove(Message);
        return;
    }
    TRect r;
    GetButtonRect(r);
    const TPoint p = MessagePoint(Message);
    const Integer middle = r.Top + r.Height() / 2;
    TRect half = r;
    // Moving the pointer only changes how the tracked half looks: it shows pressed while the
    // pointer is over it. The timer keeps stepping regardless.
    if (FTrackedButton == 1)
        half.Bottom = middle;
    else
        half.Top = middle;
    const bool over = PtInRect(&half, p);
    SetButtonsPressed(FTrackedButton == 1 && over, FTrackedButton == 2 && over);
}

void TgxInplaceSpinEdit::WMLButtonUp(TMessage& Message) {
    if (!FTracking) {
        TgxInplaceMaskEdit::WMLButtonUp(Message);
        return;
    }
    StopTracking();
}

void TgxInplaceSpinEdit::WMCancelMode(TMessage& Message) {
    StopTracking();
    TgxInplaceMaskEdit::WMCancelMode(Message);
}

void TgxInplaceSpinEdit::WMSetCursor(TMessage& Message) {
    // Over the button the arrow cursor is shown instead of the base class's cursor.
    if (int16_t(LOWORD(Message.LParam)) == HTCLIENT && IsPointOnButton(ScreenToClient(GetMessagePos()))) {
        SetCursorShape(crArrow);
        Message.Result = 1;
        return;
    }
    TgxInplaceMaskEdit::WMSetCursor(Message);
}

void TgxInplaceSpinEdit::WMTimer(TMessage& Message) {
    if (Message.WParam != kRepeatTimer) {
        TgxInplaceMaskEdit::WMTimer(Message);
        return;
    }
    // The timer is one-shot: it is killed and restarted, which gives one 400 ms wait and then 100
    // ms waits.
    KillTimer(this, kRepeatTimer);
    FRepeatInterval = 0;
    // Repeating stops once tracking has ended or the capture has moved elsewhere.
    if (FTrackedButton == 0 || GetCapture() != this) return;
    try {
        Step(FTrackedButton == 1);
    } catch (const Exception&) {
        // The press keeps repeating.
    }
    StartRepeat(kNextRepeat);
}

// ---- TgxInplaceTimeEdit ----------------------------------------------------------------------

TgxInplaceTimeEdit::TgxInplaceTimeEdit(TComponent* AOwner) : TgxInplaceSpinEdit(AOwner) { SetRawValue(true); }

// The selection start picks a letter of "hh:nn:ss", clamped to positions 1..8. On a colon the
// letter before it is used: s=2 gives ':' and then 'h', returning 'H'.
char TgxInplaceTimeEdit::GetCurrentPart() {
    static const char kFormat[] = "hh:nn:ss";
    Integer s = 0, e = 0;
    GetSel(s, e);
    const Integer pos = std::clamp<Integer>(s + 1, 1, 8);
    char c = kFormat[pos - 1];
    if (c == ':') c = kFormat[pos - 2];
    return AsciiUpper(c);
}

// Digit limits by caret position: the first hour digit is 0..2, the second is 0..3 after a leading
// "2", and the tens of minutes and of seconds are 0..5.
bool TgxInplaceTimeEdit::IsValidChar(Char Key) {
    Integer s = 0, e = 0;
    GetSel(s, e);
    auto within = [Key](char Low, char High) { return Key >= Char(Low) && Key <= Char(High); };
    if (s == 0) return within('0', '2');
    if (s == 1 && GetText().rfind('2', 0) == 0) return within('0', '3');
    if (s == 3 || s == 6) return within('0', '5');
    return true;
}

// Increments are fractions of a day: one hour, one minute or one second.
Extended TgxInplaceTimeEdit::GetIncrement() {
    switch (GetCurrentPart()) {
    case 'H': return 1.0L / 24;
    case 'N': return 1.0L / (24 * 60);
    default: return 1.0L / (24 * 60 * 60);
    }
}

Extended TgxInplaceTimeEdit::GetValue() {
    TFormatSettings settings = FormatSettings;
    settings.TimeSeparator = ':';
    TDateTime value = 0;
    // The separator is forced to ':' so the fixed format parses under any locale. Unreadable text
    // reads as 0, midnight.
    return TryStrToTime(GetText(), value, settings) ? value : 0;
}

void TgxInplaceTimeEdit::SetValue(Extended Value) {
    // Whole milliseconds: 23:59:58 and a second more is 23:59:59, whatever the last bits say.
    const Extended ms = std::nearbyint(Value * kMillisecondsPerDay);
    // A value below midnight or past 23:59:59 (or NaN) is ignored and the text stays as it was.
    if (!(ms >= 0 && ms <= kLastTime)) return;
    Integer s = 0, e = 0;
    GetSel(s, e);
    std::string text;
    try {
        text = FormatDateTime("hh:nn:ss", TDateTime(ms / kMillisecondsPerDay));
    } catch (const Exception&) {
        text = FormatDateTime(FormatSettings.LongTimeFormat, Now());
    }
    SetMaskedText(text);
    // The caret goes back to the second digit of the part it was in (1, 4 or 7) with one character
    // selected.
    SetSelStart(s < 3 ? 1 : s < 6 ? 4 : 7);
    SetSelLength(1);
}

void TgxInplaceTimeEdit::KeyDown(Word& Key, TShiftState Shift) {
    // Esc restores the text before the spin and mask handling runs.
    if (Key == VK_ESCAPE) RestoreText();
    TgxInplaceSpinEdit::KeyDown(Key, Shift);
}
