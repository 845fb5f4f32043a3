/*
 * Keeps a currency editor's text a number. KeyPress maps comma and period to the locale's decimal
 * separator. IsValidChar then builds the text as it would be once the key replaces the selection,
 * and accepts the key only if that text parses as a float with no more decimals than allowed.
 * ValidateEdit clamps the final value into the min..max range and rewrites it, and a paste that
 * leaves no number is undone.
 */
#include <algorithm>

#include "framework/dialog_service.h"
#include "framework/format_settings.h"
#include "framework/formatting.h"
#include "framework/sysutils.h"
#include "treelist/inplace_value_edits.h"

bool TgxInplaceCurrencyEdit::IsValidChar(Char Key) {
    const Char separator = Char(FormatSettings.DecimalSeparator);
    const bool digit = Key >= '0' && Key <= '9';
    // Characters that cannot appear in a number are refused at once.
    if (!digit && Key != '+' && Key != '-' && Key != 'E' && Key != 'e' && Key != separator) return false;
    std::u32string candidate = Utf8ToCodePoints(GetText());
    // The selection is clamped to the text, counted in code points.
    const Integer start = std::clamp(GetSelStart(), 0, Integer(candidate.size()));
    const Integer length = std::clamp(GetSelLength(), 0, Integer(candidate.size()) - start);
    candidate.erase(size_t(start), size_t(length));
    // A minus into empty text is let through, though alone it does not parse, so a negative number
    // can be started.
    if (Key == '-' && candidate.empty()) return true;
    candidate.insert(size_t(start), 1, Key);
    const size_t point = candidate.find(separator);
    if (point != std::u32string::npos) {
        // Decimals are counted up to an exponent. Example: with 2 places, "1.2" plus "5" gives 2
        // decimals and is kept, and a further "7" makes 3 and is refused.
        size_t end = candidate.find_first_of(U"Ee", point);
        if (end == std::u32string::npos) end = candidate.size();
        if (Integer(end - point - 1) > GetDecimalPlaces()) return false;
    }
    Extended value = 0;
    return TryStrToFloat(CodePointsToUtf8(candidate), value);
}

void TgxInplaceCurrencyEdit::KeyPress(Char& Key) {
    if (Key == ',' || Key == '.') Key = Char(FormatSettings.DecimalSeparator);
    // Control characters below 32, such as backspace, skip the check.
    if (Key >= 32 && !IsValidChar(Key)) {
        Key = 0;
        MessageBeep(0);
        return;
    }
    TgxInplaceTextEdit::KeyPress(Key);
}

void TgxInplaceCurrencyEdit::ValidateEdit() {
    TgxInplaceTextEdit::ValidateEdit();
    Extended value = 0;
    // Text that does not parse becomes the minimum value.
    if (!TryStrToFloat(Trim(GetText()), value)) value = GetMinValue();
    const Extended low = GetMinValue(), high = GetMaxValue();
    // Equal minimum and maximum mean no range is applied.
    if (low != high) {
        if (value < low) value = low;
        if (value > high) value = high;
    }
    // Rewritten with up to 15 significant digits.
    SetText(FloatToStrF(value, ffGeneral, 15, 0));
}

void TgxInplaceCurrencyEdit::WndProc(TMessage& Message) {
    if (Message.Msg != WM_PASTE || GetReadOnly()) {
        TgxInplaceTextEdit::WndProc(Message);
        return;
    }
    const std::string before = GetText();
    TgxInplaceTextEdit::WndProc(Message);
    Extended value = 0;
    if (TryStrToFloat(GetText(), value)) return;
    // A paste that leaves no number is undone.
    SetText(before);
    TCustomEdit::SelectAll();
}
