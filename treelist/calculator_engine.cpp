/*
 * Runs the pad's arithmetic on a text it never stores: every read goes through ReadText and every
 * change through WriteText, so the holder of the text owns the shown number. Press dispatches a
 * button. Digits, the separator and Back edit the text; sign, sqrt and reciprocal replace the
 * value; the memory buttons work on Memory. An operator first applies PendingOperator to Operand
 * and the entered value, then becomes pending itself. Status decides whether the next digit
 * appends (csEntering) or starts a new number (csResult), and csError shuts out every button but
 * CE and C.
 */
#include <cmath>

#include "framework/format_settings.h"
#include "framework/formatting.h"
#include "framework/math_utils.h"
#include "framework/resources.h"
#include "framework/sysutils.h"
#include "treelist/calculator.h"

namespace {

bool IsArithmetic(Integer B) {
    return B == cbDivide || B == cbMultiply || B == cbSubtract || B == cbAdd;
}

// Numbers are shown within the range of doubles.
bool Representable(Extended X) {
    // The cast to double turns a long double beyond the double range into an infinity, so such a
    // value is refused too.
    return std::isfinite(static_cast<double>(X));
}

}  // namespace

// ---- TgxCalcEngine ---------------------------------------------------------------------------

TgxCalcEngine::TgxCalcEngine() : ErrorText(LoadStr(38951)) {}

std::string TgxCalcEngine::Text() const {
    return ReadText ? ReadText() : std::string();
}

void TgxCalcEngine::Show(const std::string& Text) {
    // An unchanged text is neither written nor reported, so OnDisplayChange fires only on a real
    // change.
    if (Text == this->Text()) return;
    if (WriteText) WriteText(Text);
    if (OnDisplayChange) OnDisplayChange();
}

Extended TgxCalcEngine::GetValue() {
    if (Status == csError) return 0;
    std::string s = Trim(Text());
    if (s.empty()) s = "0";
    return StrToFloat(s);
}

void TgxCalcEngine::SetValue(Extended X) {
    // A result beyond the range of numbers is an error, not a text that reads as none.
    if (!Representable(X)) {
        EnterError();
        return;
    }
    // A zero is never shown with a sign.
    if (X == 0) X = 0;
    Show(FloatToStrF(X, ffGeneral, Digits(), 0));
}

void TgxCalcEngine::Reset() {
    PendingOperator = cbEquals;
    Status = csResult;
    Memory = 0;
    MemoryChanged();
}

void TgxCalcEngine::Paste(const std::string& Text) {
    std::string s = Text;
    if (!FormatSettings.CurrencyString.empty())
        s = StringReplace(s, FormatSettings.CurrencyString, "", TReplaceFlags{rfReplaceAll});
    Extended x = 0;
    if (TryStrToFloat(Trim(s), x) && Representable(x)) {
        SetValue(x);
        // Set after SetValue, so the next digit appends to the pasted number.
        Status = csEntering;
    } else {
        SetValue(0);
    }
}

void TgxCalcEngine::StartEntry() {
    if (Status != csResult) return;
    Status = csEntering;
    // The next digit clears this "0", so the first digit replaces it.
    Show("0");
}

void TgxCalcEngine::EnterError() {
    Status = csError;
    if (WriteText) WriteText(ErrorText);
    if (OnDisplayChange) OnDisplayChange();
    if (BeepOnError && OnBeep) OnBeep();
    if (OnError) OnError();
}

void TgxCalcEngine::MemoryChanged() {
    if (OnMemoryChange) OnMemoryChange();
}

void TgxCalcEngine::Press(Integer B) {
    if (B < 0 || B >= CalcButtonCount) return;
    // Each refused press calls EnterError again, which rewrites the error text and beeps again.
    if (Status == csError && B != cbCE && B != cbC) {
        EnterError();
        return;
    }
    const char separator = FormatSettings.DecimalSeparator;
    switch (B) {
        case cbDecimal: {
            StartEntry();
            const std::string t = Text();
            if (t.find(separator) == std::string::npos) Show(t + separator);
            return;
        }
        case cbBack: {
            StartEntry();
            const std::string t = Text();
            // Example: "7" and "-7" fall back to "0", while "12" becomes "1".
            if (t.size() <= 1 || (t.size() == 2 && t[0] == '-'))
                Show("0");
            else
                Show(t.substr(0, t.size() - 1));
            return;
        }
        case cbSign: SetValue(-GetValue()); return;
        case cbSqrt:
        case cbReciprocal: {
            // With an arithmetic operator pending, the result counts as entered, so the next
            // operator applies that pending one to it.
            Status = IsArithmetic(PendingOperator) ? csEntering : csResult;
            const Extended v = GetValue();
            if ((B == cbSqrt && v < 0) || (B == cbReciprocal && v == 0)) {
                EnterError();
                return;
            }
            SetValue(B == cbSqrt ? std::sqrt(v) : 1 / v);
            return;
        }
        case cbCE:
        case cbC:
            Status = csResult;
            SetValue(0);
            PendingOperator = cbEquals;
            return;
        case cbMS:
        case cbMPlus: {
            Status = csResult;
            const Extended v = GetValue();
            Memory = B == cbMS ? v : Memory + v;
            MemoryChanged();
            return;
        }
        case cbMC:
            Memory = 0;
            MemoryChanged();
            return;
        case cbMR:
            Status = csResult;
            // Status is forced to csResult first so that StartEntry switches to entering; the
            // recalled value then takes part in the next operator.
            StartEntry();
            SetValue(Memory);
            return;
        default: break;
    }
    if (B >= cbDigit0 && B <= cbDigit0 + 9) {
        StartEntry();
        std::string t = Text();
        if (t == "0") t.clear();
        // A minus sign does not count toward the limit, but the decimal separator does. With
        // Precision 13, "-123" has room up to 14 characters.
        const size_t limit = size_t(Digits()) + (t.find('-') != std::string::npos ? 1 : 0);
        if (t.size() < limit)
            Show(t + char('0' + (B - cbDigit0)));
        else if (BeepOnError && OnBeep)
            OnBeep();
        return;
    }
    // The operators: the pending one is applied first, without precedence.
    if (Status == csEntering) {
        Status = csResult;
        Extended v = GetValue();
        if (B == cbPercent) {
            // Example: Operand 200, add pending and 10 shown gives v = 200*10/100 = 20 and a
            // result of 220; with multiply pending, v becomes 0.1 instead.
            if (PendingOperator == cbDivide || PendingOperator == cbMultiply)
                v = v / 100;
            else if (PendingOperator == cbSubtract || PendingOperator == cbAdd)
                v = Operand * v / 100;
        }
        switch (PendingOperator) {
            case cbDivide:
                if (v == 0) {
                    // The operand and the pending operator stay as they were.
                    EnterError();
                    return;
                }
                SetValue(Operand / v);
                break;
            case cbMultiply: SetValue(Operand * v); break;
            case cbSubtract: SetValue(Operand - v); break;
            case cbAdd: SetValue(Operand + v); break;
            default: break;
        }
    }
    // When no number was entered since the last operator, only the pending operator is replaced.
    PendingOperator = B;
    Operand = GetValue();
    if ((B == cbPercent || B == cbEquals) && OnResult) OnResult();
}
