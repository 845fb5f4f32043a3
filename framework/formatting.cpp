/*
 * Turns floats, fixed-point currency values and dates into text and back under a TFormatSettings;
 * each public function also has an overload that uses the global FormatSettings. Numbers become a
 * decimal digit record that is rounded by digit count. That record is then laid out by a fixed
 * format in FormatRec, or by a user pattern that FormatWithPattern splits into sections, Analyse
 * measures and Render writes. Dates are written by AppendDateTime over a TDateWriting that decodes
 * the value once and caches the named formats it expands. Number texts are normalised for
 * strtold_l, and date texts go to PatternReader first and to Scanner only when that fails.
 */
#include "framework/formatting.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/date_time.h"
#include "framework/exceptions.h"
#include "framework/sysutils.h"

namespace {

// A number as decimal digits (value = 0.<Digits> x 10^Exponent, empty digits for zero), as
// FloatToDecimal gives it.
using FloatRec = TFloatRec;

// Zero is an ordinary record with no digits; StripTrailingZeros gives every value that rounds away
// this form.
bool IsZero(const FloatRec& rec) {
    return rec.Digits.empty() && !rec.Special;
}
bool IsNaN(const FloatRec& rec) {
    return rec.Special && rec.Exponent == 0x8000;
}

// Dropping trailing zeros keeps the value because the digits are a fraction: "1200" with Exponent
// 2 and "12" with Exponent 2 both mean 12. When every digit goes, the record becomes the canonical
// zero.
void StripTrailingZeros(FloatRec& rec) {
    while (!rec.Digits.empty() && rec.Digits.back() == '0') rec.Digits.pop_back();
    if (rec.Digits.empty()) rec.Exponent = 0;
}

// The value at BaseDigits significant digits (15, or 18 for wide precisions).
FloatRec DecimalOf(Extended value, int baseDigits) {
    return FloatToDecimal(static_cast<double>(value), baseDigits, 9999);
}

// Currency counts ten-thousandths, so the digit count minus 4 is the exponent. Example: 12345
// gives "12345" with Exponent 1, that is 1.2345, and 15000 strips to "15" with Exponent 1, that is
// 1.5. The magnitude is negated in unsigned arithmetic so that the most negative value does not
// overflow.
FloatRec DecimalOf(Currency value) {
    FloatRec rec;
    if (value == 0) return rec;
    rec.Negative = value < 0;
    UInt64 magnitude = value < 0 ? UInt64(0) - UInt64(value) : UInt64(value);
    rec.Digits = std::to_string(magnitude);
    rec.Exponent = static_cast<int>(rec.Digits.size()) - 4;
    StripTrailingZeros(rec);
    return rec;
}

// Keeps the first Keep digits, rounding half away from zero.
void RoundTo(FloatRec& rec, int keep) {
    // Only the first dropped digit decides, and a carry runs through trailing nines. A carry out
    // of the first digit prepends '1' and raises Exponent. Example: "1995" with Exponent 1
    // (1.995), kept to 3 digits, gives "199", carries to "200" and strips to "2". Keep 0 still
    // rounds: "6" with Exponent 0 (0.6) becomes "1" with Exponent 1. A negative Keep puts the cut
    // left of every digit, and the result is zero.
    if (IsZero(rec) || keep >= static_cast<int>(rec.Digits.size())) return;
    if (keep < 0) {
        rec.Digits.clear();
        rec.Exponent = 0;
        return;
    }
    bool up = rec.Digits[keep] >= '5';
    rec.Digits.resize(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && rec.Digits[i] == '9') rec.Digits[i--] = '0';
        if (i >= 0) {
            ++rec.Digits[i];
        } else {
            rec.Digits.insert(rec.Digits.begin(), '1');
            ++rec.Exponent;
        }
    }
    StripTrailingZeros(rec);
}

// Exponent plus Decimals is the number of digits before the cut at Decimals places, limited to
// Significant. Example: 123.456 ("123456", Exponent 3) with 2 decimals keeps 5 digits, giving
// 123.46. 0.004 ("4", Exponent -2) keeps 0 digits and rounds down to zero.
void RoundPlaces(FloatRec& rec, int significant, int decimals) {
    if (IsZero(rec)) return;
    int keep = rec.Exponent + decimals;
    if (significant < keep) keep = significant;
    RoundTo(rec, keep);
}

// The separator follows each digit that has a multiple of three digits to its right: "1234567"
// becomes "1,234,567".
std::string Grouped(const std::string& digits, char separator) {
    std::string out;
    int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        out += digits[i];
        int left = n - 1 - i;
        if (left > 0 && left % 3 == 0) out += separator;
    }
    return out;
}

// The digits before the point, zero-padded when Exponent exceeds the digit count: "12" with
// Exponent 4 gives "1200". A value below 1 gives an empty text, which callers replace with "0"
// where needed.
std::string IntegerDigits(const FloatRec& rec) {
    if (rec.Exponent <= 0) return "";
    std::string s = rec.Digits.substr(0, std::min<size_t>(rec.Digits.size(), rec.Exponent));
    s.append(rec.Exponent - s.size(), '0');
    return s;
}

// The digits after the point, led by zeros for a negative Exponent: "5" with Exponent -2 gives
// "005", that is 0.005. An integer gives an empty text.
std::string FractionDigits(const FloatRec& rec) {
    if (IsZero(rec)) return "";
    if (rec.Exponent < 0) return std::string(-rec.Exponent, '0') + rec.Digits;
    if (rec.Exponent >= static_cast<int>(rec.Digits.size())) return "";
    return rec.Digits.substr(rec.Exponent);
}

// Example: ExponentText(-3, 2, false) gives "-03", and ExponentText(3, 2, true) gives "+03".
std::string ExponentText(int exp, int minDigits, bool plusSign) {
    std::string digits = std::to_string(exp < 0 ? -exp : exp);
    if (static_cast<int>(digits.size()) < minDigits) digits.insert(0, minDigits - digits.size(), '0');
    return (exp < 0 ? "-" : plusSign ? "+" : "") + digits;
}

std::string SpecialText(const FloatRec& rec) {
    if (IsNaN(rec)) return "NAN";
    return rec.Negative ? "-INF" : "INF";
}

std::string FormatGeneral(FloatRec rec, int precision, int expDigits, const TFormatSettings& fs) {
    RoundTo(rec, precision);
    if (IsZero(rec)) return "0";
    std::string out = rec.Negative ? "-" : "";
    if (rec.Exponent > precision || rec.Exponent < -4) {
        out += rec.Digits[0];
        if (rec.Digits.size() > 1) {
            out += fs.DecimalSeparator;
            out += rec.Digits.substr(1);
        }
        out += 'E';
        out += ExponentText(rec.Exponent - 1, expDigits, false);
        return out;
    }
    std::string intPart = IntegerDigits(rec);
    out += intPart.empty() ? "0" : intPart;
    std::string frac = FractionDigits(rec);
    if (!frac.empty()) {
        out += fs.DecimalSeparator;
        out += frac;
    }
    return out;
}

// Exactly Precision mantissa digits are shown, zero-padded after rounding. Example: 1234.5 with
// Precision 3 and ExpDigits 2 gives "1.23E+03". Zero gives "0.00E+00", and a value that rounds to
// zero loses its minus sign.
std::string FormatExponent(FloatRec rec, int precision, int expDigits, const TFormatSettings& fs) {
    RoundTo(rec, precision);
    std::string digits = rec.Digits;
    digits.append(precision - std::min<size_t>(digits.size(), precision), '0');
    std::string out = rec.Negative && !IsZero(rec) ? "-" : "";
    out += digits[0];
    if (precision > 1) {
        out += fs.DecimalSeparator;
        out += digits.substr(1);
    }
    out += 'E';
    out += ExponentText(IsZero(rec) ? 0 : rec.Exponent - 1, expDigits, true);
    return out;
}

// Fixed, number and currency formats share this: the digits with Decimals decimals.
std::string FixedDigits(FloatRec& rec, int precision, int decimals, bool thousands, const TFormatSettings& fs) {
    // Rec is rounded in place so the caller can see afterwards whether it became zero. The integer
    // part is at least "0", followed by exactly Decimals zero-padded decimals: 1234.5 with 2
    // decimals and grouping gives "1,234.50". The sign is left to the caller.
    RoundPlaces(rec, precision, decimals);
    std::string intPart = IntegerDigits(rec);
    if (intPart.empty()) intPart.push_back('0');
    std::string out = thousands ? Grouped(intPart, fs.ThousandSeparator) : intPart;
    if (decimals > 0) {
        std::string frac = FractionDigits(rec);
        frac.append(decimals - std::min<size_t>(frac.size(), decimals), '0');
        out += fs.DecimalSeparator;
        out += frac;
    }
    return out;
}

// '$' becomes CurrencyString and '1' the unsigned number, so a negative value's sign or
// parentheses come only from its pattern. Out-of-range codes wrap by modulo and never index past
// the tables.
std::string CurrencyPlaced(const std::string& number, bool negative, const TFormatSettings& fs) {
    static const char* const positive[] = {"$1", "1$", "$ 1", "1 $"};
    static const char* const negativeForms[] = {"($1)", "-$1", "$-1", "$1-", "(1$)", "-1$", "1-$", "1$-",
                                                "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};
    const char* pattern = negative ? negativeForms[fs.NegCurrFormat % 16] : positive[fs.CurrencyFormat % 4];
    std::string out;
    for (const char* p = pattern; *p; ++p) {
        if (*p == '$')
            out += fs.CurrencyString;
        else if (*p == '1')
            out += number;
        else
            out += *p;
    }
    return out;
}

// Infinities and NaN print as text before any precision handling. For the general and exponent
// formats Digits is the exponent width, clamped to 0 to 4; for the fixed formats it is the decimal
// count, clamped to 0 to 18.
std::string FormatRec(const FloatRec& value, TFloatFormat format, int precision, int digits,
                      const TFormatSettings& fs) {
    if (value.Special) return SpecialText(value);
    if (precision < 1) precision = 1;
    if (precision > 19) precision = 19;
    switch (format) {
        case ffGeneral:
            return FormatGeneral(value, precision, std::clamp(digits, 0, 4), fs);
        case ffExponent:
            return FormatExponent(value, precision, std::clamp(digits, 0, 4), fs);
        case ffFixed:
        case ffNumber:
        case ffCurrency: {
            if (digits < 0) digits = 0;
            if (digits > 18) digits = 18;
            FloatRec rec = value;
            // An integer part longer than Precision cannot be shown in fixed notation, so the
            // general format takes over: 1e20 with Precision 15 has Exponent 21 and prints "1E20".
            if (rec.Exponent > precision) return FormatGeneral(rec, precision, 0, fs);
            std::string number = FixedDigits(rec, precision, digits, format != ffFixed, fs);
            // The sign is taken from the rounded value, so -0.001 with 2 decimals prints "0.00"
            // without a minus.
            bool negative = value.Negative && !IsZero(rec);
            if (format == ffCurrency) return CurrencyPlaced(number, negative, fs);
            return negative ? "-" + number : number;
        }
    }
    return "";
}

int BaseDigitsFor(int precision) {
    return precision > 15 ? 18 : 15;
}

// ---- FormatFloat -------------------------------------------------------------------------

std::vector<std::string> SplitSections(const std::string& format) {
    // Splits at each ';' outside quotes into the positive, negative and zero sections, keeping the
    // quotes in the text for Analyse and Render. Example: "0.00;(0.00);'none'" gives three
    // sections, while "#';'0" stays one.
    std::vector<std::string> sections(1);
    char quote = 0;
    for (char c : format) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            sections.emplace_back();
            continue;
        }
        sections.back() += c;
    }
    return sections;
}

// 'E' or 'e' is an exponent only when a sign follows it; otherwise it is an ordinary literal.
bool IsExponentAt(const std::string& s, size_t i) {
    return (s[i] == 'E' || s[i] == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-');
}

// IntCount and FracCount are the placeholders before and after the point. MinInt is the number of
// integer digits always shown, from the first '0' on, and MinFrac the decimals always shown, up to
// the last '0'.
struct Layout {
    int IntCount = 0;
    int MinInt = 0;
    int FracCount = 0;
    int MinFrac = 0;
    bool Thousands = false;
    bool Scientific = false;
};

// Example: "#,##0.0#" gives IntCount 4, MinInt 1, FracCount 2, MinFrac 1 and Thousands. Counting
// stops at the exponent, so its '0's are not placeholders, and any '.' after the first changes
// nothing.
Layout Analyse(const std::string& section) {
    Layout l;
    int firstZero = -1;
    bool afterPoint = false;
    char quote = 0;
    for (size_t i = 0; i < section.size(); ++i) {
        char c = section[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '0' || c == '#') {
            if (afterPoint) {
                ++l.FracCount;
                if (c == '0') l.MinFrac = l.FracCount;
            } else {
                if (c == '0' && firstZero < 0) firstZero = l.IntCount;
                ++l.IntCount;
            }
        } else if (c == '.') {
            afterPoint = true;
        } else if (c == ',') {
            l.Thousands = true;
        } else if (IsExponentAt(section, i)) {
            l.Scientific = true;
            break;
        }
    }
    l.MinInt = firstZero < 0 ? 0 : l.IntCount - firstZero;
    return l;
}

// Splits the rounded digits into integer and fraction texts and pads them to MinInt and MinFrac.
// It then walks the section, writing digits for placeholders and every other character as it
// stands.
std::string Render(const std::string& section, const Layout& l, const FloatRec& rec, bool minus,
                   const TFormatSettings& fs) {
    std::string intStr, fracStr;
    int exponent = 0;
    if (l.Scientific) {
        // In scientific form the mantissa gets IntCount integer digits and the exponent makes up
        // the rest. Example: "0.00E+00" with 1234.5 rounds to "123" with Exponent 4, giving
        // integer "1", fraction "23" and exponent 3, written "1.23E+03".
        intStr = rec.Digits.substr(0, std::min<size_t>(rec.Digits.size(), l.IntCount));
        intStr.append(l.IntCount - intStr.size(), '0');
        if (rec.Digits.size() > static_cast<size_t>(l.IntCount)) fracStr = rec.Digits.substr(l.IntCount);
        exponent = IsZero(rec) ? 0 : rec.Exponent - l.IntCount;
        // '#' placeholders drop leading zeros of the mantissa's integer part
        size_t strip = 0;
        while (strip < intStr.size() && intStr[strip] == '0' && static_cast<int>(intStr.size() - strip) > l.MinInt)
            ++strip;
        intStr.erase(0, strip);
    } else {
        intStr = IntegerDigits(rec);
        fracStr = FractionDigits(rec);
    }
    if (static_cast<int>(intStr.size()) < l.MinInt) intStr.insert(0, l.MinInt - intStr.size(), '0');
    if (static_cast<int>(fracStr.size()) < l.MinFrac) fracStr.append(l.MinFrac - fracStr.size(), '0');

    std::string out = minus ? "-" : "";
    const int len = static_cast<int>(intStr.size());
    auto emitDigit = [&](int idx) {
        out += intStr[idx];
        int left = len - 1 - idx;
        if (l.Thousands && left > 0 && left % 3 == 0) out += fs.ThousandSeparator;
    };
    int intIndex = 0, fracIndex = 0;
    bool afterPoint = false, pointSeen = false;
    char quote = 0;
    for (size_t i = 0; i < section.size(); ++i) {
        char c = section[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                out += c;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '0' || c == '#') {
            if (afterPoint) {
                if (fracIndex < static_cast<int>(fracStr.size())) out += fracStr[fracIndex];
                ++fracIndex;
            } else {
                // Integer digits beyond the placeholders all go out at the first placeholder, and
                // placeholders beyond the digits (negative idx) write nothing. Example: "0" with
                // 1234 prints "1234", and "##0" with 5 prints "5".
                int extra = len - l.IntCount;
                if (intIndex == 0)
                    for (int k = 0; k < extra; ++k) emitDigit(k);
                int idx = extra + intIndex;
                if (idx >= 0) emitDigit(idx);
                ++intIndex;
            }
        } else if (c == '.') {
            if (!pointSeen) {
                pointSeen = afterPoint = true;
                // The decimal separator is written only when there are decimals to show, so "#.##"
                // with 5 prints "5".
                if (!fracStr.empty()) out += fs.DecimalSeparator;
            }
        } else if (c == ',') {
            // grouping only
        } else if (l.Scientific && IsExponentAt(section, i)) {
            out += c;
            bool plus = section[i + 1] == '+';
            // Skips the letter and its sign and counts the '0's that set the exponent's minimum
            // width, then steps back one because the loop advances again.
            i += 2;
            int zeros = 0;
            while (i < section.size() && section[i] == '0') {
                ++zeros;
                ++i;
            }
            --i;
            out += ExponentText(exponent, zeros, plus);
            afterPoint = true;  // nothing after the exponent takes digits
            fracIndex = static_cast<int>(fracStr.size());
        } else {
            out += c;
        }
    }
    return out;
}

using RecSource = std::function<FloatRec(int baseDigits)>;

// Source gives the digits at a requested base precision, and the 15-digit value picks the section.
// A negative value takes the second section without a minus, since its literals carry the sign, or
// else the first section with a minus. Zero takes the third section when one exists. An empty
// chosen section falls back to General.
std::string FormatWithPattern(const std::string& format, const RecSource& source, const TFormatSettings& fs,
                              const std::function<std::string()>& general) {
    FloatRec value = source(15);
    if (value.Special) return SpecialText(value);
    if (format.empty()) return general();
    std::vector<std::string> sections = SplitSections(format);
    const std::string& positive = sections[0];
    const std::string negative = sections.size() > 1 ? sections[1] : std::string();
    const std::string zero = sections.size() > 2 ? sections[2] : std::string();

    const std::string* chosen = &positive;
    bool minus = false;
    if (IsZero(value)) {
        if (!zero.empty()) chosen = &zero;
    } else if (value.Negative) {
        if (!negative.empty())
            chosen = &negative;
        else
            minus = true;
    }
    if (chosen->empty()) return general();

    Layout layout = Analyse(*chosen);
    FloatRec rec;
    if (layout.Scientific) {
        int precision = std::clamp(layout.IntCount + layout.FracCount, 1, 18);
        // Scientific sections round to their total placeholder count, clamped to 1 to 18, and so
        // may need the 18-digit conversion.
        rec = source(BaseDigitsFor(precision));
        RoundTo(rec, precision);
    } else {
        rec = value;
        if (rec.Exponent > 18) return general();
        RoundPlaces(rec, 18, layout.FracCount);
    }
    if (IsZero(rec) && !IsZero(value)) {
        // rounded away: the zero section, else the positive one without a sign
        minus = false;
        // Example: "0;(0)" with -0.4 picks "(0)", rounds to zero, and prints "0" from the positive
        // section.
        chosen = zero.empty() ? &positive : &zero;
        if (chosen->empty()) return general();
        layout = Analyse(*chosen);
    }
    return Render(*chosen, layout, rec, minus, fs);
}

// ---- number parsing ------------------------------------------------------------------------

locale_t CLocale() {
    // Created once on first use and kept for the whole run; reading with it makes '.' the point
    // whatever locale the process has set.
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

bool IsSpaceOrTab(char c) {
    return c == ' ' || c == '\t';
}

// Checks the syntax and rewrites the number with a '.' point for the C library.
bool NormalizeNumber(const std::string& s, const TFormatSettings& fs, std::string& out) {
    // Accepts blanks and tabs around the number, an optional sign, and digits with an optional
    // DecimalSeparator and fraction, at least one digit in all. An optional exponent must have
    // digits, and thousand separators are refused. With ',' as separator, " -1,5e3 " becomes
    // "-1.5e3" and ",5" becomes ".5", while "e5" and "1e" are refused. Out is appended to.
    size_t i = 0, n = s.size();
    while (i < n && IsSpaceOrTab(s[i])) ++i;
    while (n > i && IsSpaceOrTab(s[n - 1])) --n;
    if (i < n && (s[i] == '+' || s[i] == '-')) out += s[i++];
    size_t digits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) {
        out += s[i++];
        ++digits;
    }
    if (i < n && s[i] == fs.DecimalSeparator) {
        out += '.';
        ++i;
        while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) {
            out += s[i++];
            ++digits;
        }
    }
    if (digits == 0) return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        out += 'e';
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) out += s[i++];
        size_t expDigits = 0;
        while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) {
            out += s[i++];
            ++expDigits;
        }
        if (expDigits == 0) return false;
    }
    return i == n;
}

[[noreturn]] void FloatError(const std::string& s) {
    throw EConvertError("'" + s + "' is not a valid floating point value");
}

// ---- dates -----------------------------------------------------------------------------------

std::string Padded(int value, int width) {
    // Only pads and never truncates: Padded(7, 2) is "07", but Padded(123, 2) stays "123", which
    // is why two-digit years are taken mod 100 first.
    std::string s = std::to_string(value);
    if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), '0');
    return s;
}

bool StartsWithNoCase(const std::string& s, size_t pos, std::string_view text) {
    return pos <= s.size() && SameText(std::string_view(s).substr(pos, text.size()), text);
}

// How many letters the pattern token at At has: the run of Upper (either case) that starts there.
int TokenLength(const std::string& format, size_t at, char upper) {
    // Example: "ddddd" at 0 with 'D' counts 5; later letters may differ in case, so "dD" counts 2.
    size_t k = 1;
    while (at + k < format.size() && AsciiUpper(format[at + k]) == upper) ++k;
    return static_cast<int>(k);
}

// An unquoted marker anywhere in the format makes every 'h' of that format a 12-hour hour; named
// formats decide for themselves.
bool HasAmPm(const std::string& format) {
    char quote = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (StartsWithNoCase(format, i, "am/pm") || StartsWithNoCase(format, i, "a/p") ||
                   StartsWithNoCase(format, i, "ampm")) {
            return true;
        }
    }
    return false;
}

// One formatting of a date and time: its parts decoded once, and each of the settings' formats
// that a token stands for (the short and long date and time formats) written once at each depth
// and copied wherever it is named again, so that a format costs in step with what it writes
// however often its tokens name the others.
struct TDateWriting {
    TDateTime Value;
    const TFormatSettings& Settings;
    Word Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Sec = 0, MSec = 0;
    // The text of each named format (short date, long date, short time, long time) at depths 1 to
    // 3, once written.
    std::optional<std::string> Named[4][4];
    TDateWriting(TDateTime DT, const TFormatSettings& FS) : Value(DT), Settings(FS) {
        DecodeDate(DT, Year, Month, Day);
        DecodeTime(DT, Hour, Minute, Sec, MSec);
    }
};

void AppendDateTime(std::string& out, const std::string& format, TDateWriting& w, int depth);

enum TNamedFormat { nfShortDate, nfLongDate, nfShortTime, nfLongTime };

// Appends the settings' format Which as written at Depth.
void AppendNamed(std::string& out, TNamedFormat Which, TDateWriting& w, int depth) {
    // Depth is the nesting level; beyond 2 nothing is written, which ends chains of formats that
    // name each other. Each named format is written once per depth and its text reused, so "ddddd
    // ddddd" decodes the short date once.
    if (depth > 2) return;
    std::optional<std::string>& text = w.Named[Which][depth];
    if (!text) {
        const TFormatSettings& fs = w.Settings;
        const std::string& format = Which == nfShortDate   ? fs.ShortDateFormat.Get()
                                    : Which == nfLongDate  ? fs.LongDateFormat
                                    : Which == nfShortTime ? fs.ShortTimeFormat
                                                           : fs.LongTimeFormat;
        std::string written;
        AppendDateTime(written, format, w, depth);
        text = std::move(written);
    }
    out += *text;
}

// Quoted runs are copied, and an unclosed quote runs to the end. '/' and ':' become the settings'
// separators and other non-letters are copied. Each letter run is handled by its upper-case
// letter, with k set to the characters it uses.
void AppendDateTime(std::string& out, const std::string& format, TDateWriting& w, int depth) {
    if (depth > 2) return;
    const TFormatSettings& fs = w.Settings;
    const TDateTime dt = w.Value;
    const Word year = w.Year, month = w.Month, day = w.Day, hour = w.Hour, minute = w.Minute, sec = w.Sec,
               msec = w.MSec;
    const bool twelve = HasAmPm(format);
    char lastToken = 0;
    size_t i = 0;
    const size_t n = format.size();
    auto count = [&](char upper) { return TokenLength(format, i, upper); };
    while (i < n) {
        char c = format[i];
        char token = AsciiUpper(c);
        if (c == '"' || c == '\'') {
            size_t end = format.find(c, i + 1);
            if (end == std::string::npos) end = n;
            out.append(format, i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (!(token >= 'A' && token <= 'Z')) {
            if (c == '/')
                out += fs.DateSeparator;
            else if (c == ':')
                out += fs.TimeSeparator;
            else
                out += c;
            ++i;
            continue;
        }
        // An 'm' run right after an hour token means minutes. lastToken skips non-letters, so
        // "h:mm" and "h mm" both give minutes.
        if (token == 'M' && lastToken == 'H') token = 'N';
        int k = 1;
        switch (token) {
            case 'C':
                AppendNamed(out, nfShortDate, w, depth + 1);
                // The "c" form adds the long time only when the time of day is not exactly
                // midnight.
                if (hour || minute || sec || msec) {
                    out += ' ';
                    AppendNamed(out, nfLongTime, w, depth + 1);
                }
                break;
            case 'D':
                k = count('D');
                if (k == 1)
                    out += std::to_string(day);
                else if (k == 2)
                    out += Padded(day, 2);
                else if (k == 3)
                    out += fs.ShortDayNames[DayOfWeek(dt) - 1];
                else if (k == 4)
                    out += fs.LongDayNames[DayOfWeek(dt) - 1];
                else if (k == 5)
                    AppendNamed(out, nfShortDate, w, depth + 1);
                else
                    AppendNamed(out, nfLongDate, w, depth + 1);
                break;
            case 'M':
                k = count('M');
                // A month of 0 writes zeros for the numeric forms and nothing for names, so the
                // name arrays are never indexed at -1.
                if (month < 1)
                    out += k <= 2 ? std::string(k, '0') : "";
                else if (k == 1)
                    out += std::to_string(month);
                else if (k == 2)
                    out += Padded(month, 2);
                else if (k == 3)
                    out += fs.ShortMonthNames[month - 1];
                else
                    out += fs.LongMonthNames[month - 1];
                break;
            case 'Y':
            case 'E':
                k = count(token);
                // Two letters or fewer write the last two digits and more pad to four: year 987
                // gives "87" and "0987".
                out += k <= 2 ? Padded(year % 100, 2) : Padded(year, 4);
                break;
            case 'G':
                k = count('G');  // no eras
                break;
            case 'H': {
                k = count('H');
                int h = hour;
                // In 12-hour form hour 0 shows as 12, and 13 to 23 show as 1 to 11.
                if (twelve) {
                    h %= 12;
                    if (h == 0) h = 12;
                }
                out += k == 1 ? std::to_string(h) : Padded(h, 2);
                break;
            }
            case 'N':
                // An 'm' turned into minutes counts its run as M's, an 'n' as N's.
                k = count(c == 'm' || c == 'M' ? 'M' : 'N');
                out += k == 1 ? std::to_string(minute) : Padded(minute, 2);
                break;
            case 'S':
                k = count('S');
                out += k == 1 ? std::to_string(sec) : Padded(sec, 2);
                break;
            case 'Z':
                k = count('Z');
                // One or two 'z' write the milliseconds unpadded; three or more pad them to three
                // digits.
                out += k < 3 ? std::to_string(msec) : Padded(msec, 3);
                break;
            case 'T':
                k = count('T');
                AppendNamed(out, k == 1 ? nfShortTime : nfLongTime, w, depth + 1);
                break;
            case 'A':
                if (StartsWithNoCase(format, i, "am/pm")) {
                    // "am/pm" and "a/p" copy their half from the format itself, keeping its case:
                    // "AM/PM" at hour 13 writes "PM". Only "ampm" takes the settings' strings.
                    out.append(format, hour < 12 ? i : i + 3, 2);
                    k = 5;
                } else if (StartsWithNoCase(format, i, "a/p")) {
                    out += format[hour < 12 ? i : i + 2];
                    k = 3;
                } else if (StartsWithNoCase(format, i, "ampm")) {
                    out += hour < 12 ? fs.TimeAMString : fs.TimePMString;
                    k = 4;
                } else {
                    out += c;
                }
                break;
            default:
                out += c;
                break;
        }
        lastToken = token;
        i += k;
    }
}

// A year read with Digits digits: one of two digits or fewer falls within
// TwoDigitYearCenturyWindow years of the current year, as the formats' "yy" shows it.
int WindowedYear(int year, int digits, const TFormatSettings& fs) {
    // Base is the current year minus the window; a short year goes into base's century and moves
    // up one century when it falls below base. With base 1974, 30 becomes 1930 and then 2030, and
    // 80 becomes 1980. With window 0, base is the current year and no year moves.
    if (year > 99 || digits > 2) return year;
    Word currentYear, m, d;
    DecodeDate(Now(), currentYear, m, d);
    const int window = fs.TwoDigitYearCenturyWindow;
    const int base = currentYear - window;
    year += base / 100 * 100;
    if (window > 0 && year < base) year += 100;
    return year;
}

// The loose fallback reader takes numbers joined by the settings' date or time separator, with
// blanks allowed around every part and the field order taken from the short date format. Date and
// Time rewind on failure, so a caller can try the other form at the same place.
class Scanner {
public:
    Scanner(const std::string& s, const TFormatSettings& fs) : s_(s), fs_(fs) {}

    bool AtEnd() {
        SkipBlanks();
        return pos_ >= s_.size();
    }
    void SkipBlanks() {
        while (pos_ < s_.size() && IsSpaceOrTab(s_[pos_])) ++pos_;
    }
    bool Number(int& value, int& length) {
        SkipBlanks();
        size_t start = pos_;
        value = 0;
        // At most 9 digits are read, so the value fits an int; Length reports the count, which
        // decides the year's windowing.
        while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_])) && pos_ - start < 9)
            value = value * 10 + (s_[pos_++] - '0');
        length = static_cast<int>(pos_ - start);
        return length > 0;
    }
    bool Char(char c) {
        SkipBlanks();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool Text(const std::string& text) {
        SkipBlanks();
        // An empty text never matches, so an empty marker in the settings cannot match everywhere.
        if (text.empty() || !StartsWithNoCase(s_, pos_, text)) return false;
        pos_ += text.size();
        return true;
    }

    bool Date(TDateTime& value) {
        size_t save = pos_;
        if (!ScanDate(value)) {
            pos_ = save;
            return false;
        }
        return true;
    }
    bool Time(TDateTime& value) {
        size_t save = pos_;
        if (!ScanTime(value)) {
            pos_ = save;
            return false;
        }
        return true;
    }

private:
    enum Order { MDY, DMY, YMD };

    // The first D, M or Y/E letter of the short date format decides: "yyyy/MM/dd" is YMD,
    // "dd.MM.yyyy" is DMY, and anything else is MDY.
    Order DateOrder() const {
        for (char c : fs_.ShortDateFormat.Get()) {
            char u = AsciiUpper(c);
            if (u == 'D') return DMY;
            if (u == 'Y' || u == 'E') return YMD;
            if (u == 'M') return MDY;
        }
        return MDY;
    }

    bool ScanDate(TDateTime& value) {
        int n1, n2, n3 = 0, l1, l2, l3 = 0;
        if (!Number(n1, l1) || !Char(fs_.DateSeparator) || !Number(n2, l2)) return false;
        bool three = false;
        if (Char(fs_.DateSeparator)) {
            if (!Number(n3, l3)) return false;
            three = true;
        }
        Word currentYear, cm, cd;
        DecodeDate(Now(), currentYear, cm, cd);
        int y, m, d, yearLength = 4;
        Order order = DateOrder();
        // Two numbers are a day and month in the current year, day first only for DMY; YMD formats
        // read them month first.
        if (!three) {
            y = currentYear;
            if (order == DMY) {
                d = n1;
                m = n2;
            } else {
                m = n1;
                d = n2;
            }
        } else {
            switch (order) {
                case MDY: m = n1; d = n2; y = n3; yearLength = l3; break;
                case DMY: d = n1; m = n2; y = n3; yearLength = l3; break;
                default: y = n1; m = n2; d = n3; yearLength = l1; break;
            }
            // Only a year read as the third number is windowed, by its own digit count, so
            // "5/6/07" has a two-digit year.
            y = WindowedYear(y, yearLength, fs_);
        }
        // The ranges are checked before the casts to Word, so large numbers cannot wrap into valid
        // ones.
        if (y < 0 || y > 9999 || m < 0 || m > 12 || d < 0 || d > 31) return false;
        return TryEncodeDate(static_cast<Word>(y), static_cast<Word>(m), static_cast<Word>(d), value);
    }

    // Returns the hour offset of a marker, 0 or 12, or -1 without one; the English "AM" and "PM"
    // are accepted besides the settings' strings.
    int AmPm() {
        if (Text(fs_.TimeAMString) || Text("AM")) return 0;
        if (Text(fs_.TimePMString) || Text("PM")) return 12;
        return -1;
    }

    bool ScanTime(TDateTime& value) {
        int base = AmPm();
        int hour, minute = 0, sec = 0, msec = 0, len;
        if (!Number(hour, len)) return false;
        if (Char(fs_.TimeSeparator)) {
            if (!Number(minute, len)) return false;
            if (Char(fs_.TimeSeparator)) {
                if (!Number(sec, len)) return false;
                // Milliseconds follow the seconds after the decimal separator; a separator without
                // digits fails the time.
                if (Char(fs_.DecimalSeparator) && !Number(msec, len)) return false;
            }
        }
        // The marker may stand before or after the numbers, so "PM 3:15" and "3:15 PM" read alike.
        if (base < 0) base = AmPm();
        if (base >= 0) {
            // A marked hour must be 1 to 12, and 12 counts as 0, so "12 AM" is 0:00 and "12 PM" is
            // 12:00.
            if (hour == 0 || hour > 12) return false;
            if (hour == 12) hour = 0;
            hour += base;
        }
        if (hour > 23 || minute > 59 || sec > 59 || msec > 999) return false;
        return TryEncodeTime(static_cast<Word>(hour), static_cast<Word>(minute), static_cast<Word>(sec),
                             static_cast<Word>(msec), value);
    }

    const std::string& s_;
    const TFormatSettings& fs_;
    size_t pos_ = 0;
};

// Reads a text the way FormatDateTime writes it with a pattern, token by token: the separators,
// literals, names and markers of the pattern, the numbers in its places. So every text the program
// writes in a locale reads back, whatever that locale puts around or between the numbers (month
// and day names, CJK or Hangul words, a trailing separator, a time written with ".").
class PatternReader {
public:
    PatternReader(const std::string& s, const TFormatSettings& fs) : s_(s), fs_(fs) {}

    // The whole text as Formats in turn (each one a pattern, the parts joined by a blank), blanks
    // around it allowed; true with the value when one of them reads it.
    bool ReadAs(std::initializer_list<std::initializer_list<const std::string*>> formats, TDateTime& value) {
        // Each alternative starts over with cleared fields; its parts must be separated by at
        // least one blank and must use the whole text. Value then checks that what was read forms
        // a valid date or time.
        for (const auto& parts : formats) {
            pos_ = 0;
            fields_ = Fields{};
            Blanks(false);
            bool ok = true;
            bool first = true;
            for (const std::string* part : parts) {
                if (!first && !Blanks(true)) ok = false;
                first = false;
                if (!ok || !Read(*part, 0)) {
                    ok = false;
                    break;
                }
            }
            Blanks(false);
            if (ok && pos_ == s_.size() && Value(value)) return true;
        }
        return false;
    }

private:
    struct Fields {
        // -1 marks a field not read; minutes, seconds and milliseconds default to 0, so a pattern
        // without them still gives a time.
        int year = -1, yearDigits = 4, month = -1, day = -1;
        int hour = -1, minute = 0, sec = 0, msec = 0;
        int pm = -1;  // 0 before noon, 1 after, -1 without a marker
    };

    // Skips blanks; with Needed at least one.
    bool Blanks(bool needed) {
        const size_t start = pos_;
        while (pos_ < s_.size() && IsSpaceOrTab(s_[pos_])) ++pos_;
        return !needed || pos_ > start;
    }
    bool Literal(std::string_view text) {
        if (!StartsWithNoCase(s_, pos_, text)) return false;
        pos_ += text.size();
        return true;
    }
    // At most MaxDigits digits, after any blanks.
    bool Number(int maxDigits, int& value, int* digits = nullptr) {
        Blanks(false);
        const size_t start = pos_;
        value = 0;
        // The digit limit lets adjacent fields split: "ddMMyyyy" reads "01022000" as day 1, month
        // 2, year 2000.
        while (pos_ < s_.size() && pos_ - start < size_t(maxDigits) &&
               std::isdigit(static_cast<unsigned char>(s_[pos_])))
            value = value * 10 + (s_[pos_++] - '0');
        if (digits) *digits = static_cast<int>(pos_ - start);
        return pos_ > start;
    }
    // The longest of Names at the position (index into Names), after any blanks.
    template <size_t N>
    bool Name(const std::array<std::string, N>& names, int& index) {
        // The longest matching name wins, so when one name begins another the full one is taken;
        // Index is left untouched when nothing matches.
        Blanks(false);
        size_t best = 0;
        for (size_t k = 0; k < N; ++k) {
            if (names[k].size() > best && StartsWithNoCase(s_, pos_, names[k])) {
                best = names[k].size();
                index = static_cast<int>(k);
            }
        }
        pos_ += best;
        return best > 0;
    }
    // Sets fields_.pm to 0 for the first text and 1 for the second; an empty text never matches.
    bool Marker(std::string_view am, std::string_view pm) {
        Blanks(false);
        // The longer first: neither may be taken for the start of the other.
        const bool amFirst = am.size() >= pm.size();
        for (int k = 0; k < 2; ++k) {
            const bool isAm = (k == 0) == amFirst;
            const std::string_view text = isAm ? am : pm;
            if (!text.empty() && Literal(text)) {
                fields_.pm = isAm ? 0 : 1;
                return true;
            }
        }
        return false;
    }

    // Matches the text against one pattern, token by token as AppendDateTime writes them, and
    // fills fields_. A failure leaves pos_ where it stopped, and ReadAs resets it. Beyond depth 2
    // a named format fails and does not recurse.
    bool Read(const std::string& format, int depth) {
        if (depth > 2) return false;
        char lastToken = 0;
        size_t i = 0;
        const size_t n = format.size();
        auto count = [&](char upper) { return TokenLength(format, i, upper); };
        while (i < n) {
            const char c = format[i];
            char token = AsciiUpper(c);
            if (c == '"' || c == '\'') {
                size_t end = format.find(c, i + 1);
                if (end == std::string::npos) end = n;
                if (!Literal(std::string_view(format).substr(i + 1, end - i - 1))) return false;
                i = end + 1;
                continue;
            }
            if (!(token >= 'A' && token <= 'Z')) {
                // A blank in the pattern matches any run of blanks, even an empty one; '/' and ':'
                // match the settings' separators, and any other character matches itself.
                const bool ok = IsSpaceOrTab(c) ? Blanks(false)
                                : c == '/'      ? Literal(std::string_view(&fs_.DateSeparator, 1))
                                : c == ':'      ? Literal(std::string_view(&fs_.TimeSeparator, 1))
                                                : Literal(std::string_view(&c, 1));
                if (!ok) return false;
                ++i;
                continue;
            }
            if (token == 'M' && lastToken == 'H') token = 'N';
            int k = 1;
            bool ok = true;
            int ignored = 0;
            switch (token) {
                case 'C':
                    ok = Read(fs_.ShortDateFormat, depth + 1);
                    // The time after a "c" date is optional: when no blank and long time follow,
                    // the position goes back to the end of the date.
                    if (ok && pos_ < s_.size()) {
                        const size_t save = pos_;
                        if (!Blanks(true) || !Read(fs_.LongTimeFormat, depth + 1)) pos_ = save;
                    }
                    break;
                case 'D':
                    k = count('D');
                    // Weekday names are read but not kept, so they are not checked against the
                    // date.
                    ok = k <= 2   ? Number(2, fields_.day)
                         : k == 3 ? Name(fs_.ShortDayNames, ignored)
                         : k == 4 ? Name(fs_.LongDayNames, ignored)
                         : k == 5 ? Read(fs_.ShortDateFormat, depth + 1)
                                  : Read(fs_.LongDateFormat, depth + 1);
                    break;
                case 'M':
                    k = count('M');
                    if (k <= 2) {
                        ok = Number(2, fields_.month);
                    } else {
                        ok =
                            k == 3 ? Name(fs_.ShortMonthNames, fields_.month) : Name(fs_.LongMonthNames, fields_.month);
                        ++fields_.month;
                    }
                    break;
                case 'Y':
                case 'E':
                    k = count(token);
                    // yearDigits records how many digits the year had, so that WindowedYear moves
                    // only short years.
                    ok = Number(k <= 2 ? 2 : 4, fields_.year, &fields_.yearDigits);
                    break;
                case 'G': k = count('G'); break;
                case 'H':
                    k = count('H');
                    ok = Number(2, fields_.hour);
                    break;
                case 'N':
                    k = count(c == 'm' || c == 'M' ? 'M' : 'N');
                    ok = Number(2, fields_.minute);
                    break;
                case 'S':
                    k = count('S');
                    ok = Number(2, fields_.sec);
                    break;
                case 'Z':
                    k = count('Z');
                    ok = Number(3, fields_.msec);
                    break;
                case 'T':
                    k = count('T');
                    ok = Read(k == 1 ? fs_.ShortTimeFormat : fs_.LongTimeFormat, depth + 1);
                    break;
                case 'A':
                    if (StartsWithNoCase(format, i, "am/pm")) {
                        ok = Marker("am", "pm");
                        k = 5;
                    } else if (StartsWithNoCase(format, i, "a/p")) {
                        ok = Marker("a", "p");
                        k = 3;
                    } else if (StartsWithNoCase(format, i, "ampm")) {
                        ok = Marker(fs_.TimeAMString, fs_.TimePMString);
                        k = 4;
                    } else {
                        ok = Literal(std::string_view(&c, 1));
                    }
                    break;
                default: ok = Literal(std::string_view(&c, 1)); break;
            }
            if (!ok) return false;
            lastToken = token;
            i += k;
        }
        return true;
    }

    // The date, the time or both that the fields hold.
    bool Value(TDateTime& value) const {
        // A date needs both day and month, and its year defaults to the current one; a text that
        // gave neither date fields nor an hour is refused. With a marker, hour % 12 + 12 * pm
        // turns 12 AM into 0, 12 PM into 12 and 3 PM into 15. A time alone has no date part.
        const Fields& f = fields_;
        const bool hasDate = f.day >= 0 || f.month >= 0 || f.year >= 0;
        if (!hasDate && f.hour < 0) return false;
        TDateTime date = 0, time = 0;
        if (hasDate) {
            if (f.day < 0 || f.month < 0) return false;
            Word currentYear, m, d;
            DecodeDate(Now(), currentYear, m, d);
            const int year = f.year < 0 ? currentYear : WindowedYear(f.year, f.yearDigits, fs_);
            if (year > 9999 || f.month > 12 || f.day > 31 ||
                !TryEncodeDate(static_cast<Word>(year), static_cast<Word>(f.month), static_cast<Word>(f.day), date))
                return false;
        }
        if (f.hour >= 0) {
            int hour = f.hour;
            if (f.pm >= 0) {
                if (hour == 0 || hour > 12) return false;
                hour = hour % 12 + 12 * f.pm;
            }
            if (hour > 23 || f.minute > 59 || f.sec > 59 ||
                !TryEncodeTime(static_cast<Word>(hour), static_cast<Word>(f.minute), static_cast<Word>(f.sec),
                               static_cast<Word>(f.msec), time))
                return false;
        }
        value = hasDate ? CombineDateTime(date, time) : time;
        return true;
    }

    const std::string& s_;
    const TFormatSettings& fs_;
    size_t pos_ = 0;
    Fields fields_;
};

}  // namespace

// ---- floats -----------------------------------------------------------------------------------

std::string FloatToStrF(Extended Value, TFloatFormat Format, Integer Precision, Integer Digits,
                        const TFormatSettings& Settings) {
    // Precision is clamped to 1 to 18 here, before choosing between the 15- and 18-digit
    // conversions.
    int precision = std::clamp<int>(Precision, 1, 18);
    return FormatRec(DecimalOf(Value, BaseDigitsFor(precision)), Format, precision, Digits, Settings);
}

std::string FloatToStrF(Extended Value, TFloatFormat Format, Integer Precision, Integer Digits) {
    return FloatToStrF(Value, Format, Precision, Digits, FormatSettings);
}

std::string FloatToStr(Extended Value, const TFormatSettings& Settings) {
    return FloatToStrF(Value, ffGeneral, 15, 0, Settings);
}

std::string FloatToStr(Extended Value) {
    return FloatToStr(Value, FormatSettings);
}

std::string FormatFloat(const std::string& Format, Extended Value, const TFormatSettings& Settings) {
    // Source converts at whatever base precision FormatWithPattern asks for; an empty or unusable
    // pattern gives FloatToStr's text.
    return FormatWithPattern(
        Format, [&](int base) { return DecimalOf(Value, base); }, Settings,
        [&] { return FloatToStr(Value, Settings); });
}

std::string FormatFloat(const std::string& Format, Extended Value) {
    return FormatFloat(Format, Value, FormatSettings);
}

bool TryStrToFloat(const std::string& S, Extended& Value, const TFormatSettings& Settings) {
    std::string normalized;
    if (!NormalizeNumber(S, Settings, normalized)) return false;
    char* end = nullptr;
    // Reads in the C locale because NormalizeNumber has already turned the decimal separator into
    // '.'. An overflow gives infinity and is refused.
    Extended v = strtold_l(normalized.c_str(), &end, CLocale());
    if (!end || *end != '\0' || std::isinf(v)) return false;
    Value = v;
    return true;
}

bool TryStrToFloat(const std::string& S, Extended& Value) {
    return TryStrToFloat(S, Value, FormatSettings);
}

bool TryStrToFloat(const std::string& S, Double& Value, const TFormatSettings& Settings) {
    Extended v;
    if (!TryStrToFloat(S, v, Settings)) return false;
    // A value that fits long double but not double, such as 1e400 where long double is wider, is
    // refused and does not become infinity.
    if (std::fabs(v) > std::numeric_limits<double>::max()) return false;
    Value = static_cast<Double>(v);
    return true;
}

bool TryStrToFloat(const std::string& S, Double& Value) {
    return TryStrToFloat(S, Value, FormatSettings);
}

Extended StrToFloat(const std::string& S, const TFormatSettings& Settings) {
    Extended v;
    if (!TryStrToFloat(S, v, Settings)) FloatError(S);
    return v;
}

Extended StrToFloat(const std::string& S) {
    return StrToFloat(S, FormatSettings);
}

Extended StrToFloatDef(const std::string& S, Extended Default) {
    Extended v;
    return TryStrToFloat(S, v) ? v : Default;
}

// ---- currency ---------------------------------------------------------------------------------

namespace {
// Value in units of 1/10000, halves to even; false when that does not fit a Currency.
bool TryScaleToCurrency(Extended Value, Currency& Result) {
    // nearbyint follows the current rounding mode: under the default one a scaled 2.5 becomes 2
    // and 3.5 becomes 4. The negated comparison refuses NaN too, since every comparison with NaN
    // is false.
    Extended scaled = std::nearbyint(Value * 10000.0L);
    if (!(std::fabs(scaled) < 9.2233720368547758e18L)) return false;
    Result = static_cast<Currency>(scaled);
    return true;
}
}  // namespace

Currency DoubleToCurrency(Extended Value) {
    Currency result;
    if (!TryScaleToCurrency(Value, result)) throw EOverflow("Floating point overflow");
    return result;
}

Extended CurrencyToDouble(Currency Value) {
    return static_cast<Extended>(Value) / 10000.0L;
}

std::string CurrToStr(Currency Value, const TFormatSettings& Settings) {
    return FormatRec(DecimalOf(Value), ffGeneral, 19, 0, Settings);
}

std::string CurrToStr(Currency Value) {
    return CurrToStr(Value, FormatSettings);
}

std::string CurrToStrF(Currency Value, TFloatFormat Format, Integer Digits, const TFormatSettings& Settings) {
    return FormatRec(DecimalOf(Value), Format, 19, Digits, Settings);
}

std::string CurrToStrF(Currency Value, TFloatFormat Format, Integer Digits) {
    return CurrToStrF(Value, Format, Digits, FormatSettings);
}

std::string FormatCurr(const std::string& Format, Currency Value, const TFormatSettings& Settings) {
    // The currency's digits are exact, so the base precision the pattern asks for is ignored.
    return FormatWithPattern(
        Format, [&](int) { return DecimalOf(Value); }, Settings, [&] { return CurrToStr(Value, Settings); });
}

std::string FormatCurr(const std::string& Format, Currency Value) {
    return FormatCurr(Format, Value, FormatSettings);
}

bool TryStrToCurr(const std::string& S, Currency& Value, const TFormatSettings& Settings) {
    Extended v;
    // The text is parsed as a long double first, so a very long digit string is rounded to that
    // precision before scaling.
    return TryStrToFloat(S, v, Settings) && TryScaleToCurrency(v, Value);
}

bool TryStrToCurr(const std::string& S, Currency& Value) {
    return TryStrToCurr(S, Value, FormatSettings);
}

Currency StrToCurr(const std::string& S, const TFormatSettings& Settings) {
    Currency v;
    if (!TryStrToCurr(S, v, Settings)) FloatError(S);
    return v;
}

Currency StrToCurr(const std::string& S) {
    return StrToCurr(S, FormatSettings);
}

// ---- dates ------------------------------------------------------------------------------------

std::string TShortDateFormat::Refusal(const std::string& Format) {
    const std::string shown = Format.size() <= 40 ? Format : Format.substr(0, 40) + "...";
    const std::string refused = "'" + shown + "' is not a valid short date format: ";
    if (Format.size() > MaxLength)
        return refused + std::to_string(Format.size()) + " bytes, at most " + std::to_string(MaxLength);
    // The tokens as AppendDateTime takes them.
    size_t tokens = 0;
    char lastToken = 0;
    // Tokens are counted the way AppendDateTime reads them: a quoted run, any other non-letter,
    // and each letter token count as one. Example: "dd/MM/yyyy" has 5 tokens.
    for (size_t i = 0; i < Format.size(); ++tokens) {
        const char c = Format[i];
        char token = AsciiUpper(c);
        if (c == '"' || c == '\'') {
            const size_t end = Format.find(c, i + 1);
            i = end == std::string::npos ? Format.size() : end + 1;
            continue;
        }
        if (!(token >= 'A' && token <= 'Z')) {
            ++i;
            continue;
        }
        if (token == 'M' && lastToken == 'H') token = 'N';
        int k = 1;
        // The run is counted with the letter as written, so an 'm' read as minutes still counts
        // M's, as the writer does.
        if (std::string_view("DMYEGHNSZT").find(token) != std::string_view::npos)
            k = TokenLength(Format, i, AsciiUpper(c));
        else if (token == 'A')
            k = StartsWithNoCase(Format, i, "am/pm")  ? 5
                : StartsWithNoCase(Format, i, "a/p")  ? 3
                : StartsWithNoCase(Format, i, "ampm") ? 4
                                                      : 1;
        const std::string text = Format.substr(i, size_t(k));
        if (token == 'C' || (token == 'D' && k == 5))
            return refused + "\"" + text + "\" names the short date format itself";
        if ((token == 'D' && k > 5) || token == 'T') return refused + "\"" + text + "\" names another format";
        lastToken = token;
        i += size_t(k);
    }
    // The token limit is checked only after the whole text, so a naming token is reported first
    // even in an over-long format.
    if (tokens > MaxTokens) return refused + std::to_string(tokens) + " tokens, at most " + std::to_string(MaxTokens);
    return {};
}

std::string FormatDateTime(const std::string& Format, TDateTime DateTime, const TFormatSettings& Settings) {
    std::string out;
    TDateWriting writing(DateTime, Settings);
    AppendDateTime(out, Format.empty() ? std::string("c") : Format, writing, 0);
    return out;
}

std::string FormatDateTime(const std::string& Format, TDateTime DateTime) {
    return FormatDateTime(Format, DateTime, FormatSettings);
}

std::string DateToStr(TDateTime Date, const TFormatSettings& Settings) {
    return FormatDateTime("ddddd", Date, Settings);
}
std::string DateToStr(TDateTime Date) {
    return DateToStr(Date, FormatSettings);
}
std::string TimeToStr(TDateTime Time, const TFormatSettings& Settings) {
    return FormatDateTime("tt", Time, Settings);
}
std::string TimeToStr(TDateTime Time) {
    return TimeToStr(Time, FormatSettings);
}
std::string DateTimeToStr(TDateTime DateTime, const TFormatSettings& Settings) {
    return FormatDateTime("c", DateTime, Settings);
}
std::string DateTimeToStr(TDateTime DateTime) {
    return DateTimeToStr(DateTime, FormatSettings);
}

bool TryStrToDate(const std::string& S, TDateTime& Value, const TFormatSettings& Settings) {
    // The short date pattern is tried first; Scanner runs only when it fails, and it too must
    // reach the end of the text.
    if (PatternReader(S, Settings).ReadAs({{&Settings.ShortDateFormat.Get()}}, Value)) return true;
    Scanner sc(S, Settings);
    TDateTime d;
    if (!sc.Date(d) || !sc.AtEnd()) return false;
    Value = d;
    return true;
}
bool TryStrToDate(const std::string& S, TDateTime& Value) {
    return TryStrToDate(S, Value, FormatSettings);
}

bool TryStrToTime(const std::string& S, TDateTime& Value, const TFormatSettings& Settings) {
    if (PatternReader(S, Settings).ReadAs({{&Settings.LongTimeFormat}, {&Settings.ShortTimeFormat}}, Value))
        return true;
    Scanner sc(S, Settings);
    TDateTime t;
    if (!sc.Time(t) || !sc.AtEnd()) return false;
    Value = t;
    return true;
}
bool TryStrToTime(const std::string& S, TDateTime& Value) {
    return TryStrToTime(S, Value, FormatSettings);
}

bool TryStrToDateTime(const std::string& S, TDateTime& Value, const TFormatSettings& Settings) {
    const std::string *date = &Settings.ShortDateFormat.Get(), *time = &Settings.LongTimeFormat,
                      *shortTime = &Settings.ShortTimeFormat;
    if (PatternReader(S, Settings).ReadAs({{date, time}, {date}, {date, shortTime}, {time}, {shortTime}}, Value))
        return true;
    Scanner sc(S, Settings);
    TDateTime d = 0, t = 0;
    if (sc.Date(d)) {
        // After a date, Scanner accepts either the end or a time that reaches the end; a date
        // alone gets time 0.
        if (!sc.AtEnd() && (!sc.Time(t) || !sc.AtEnd())) return false;
        Value = CombineDateTime(d, t);
        return true;
    }
    if (!sc.Time(t) || !sc.AtEnd()) return false;
    Value = t;
    return true;
}
bool TryStrToDateTime(const std::string& S, TDateTime& Value) {
    return TryStrToDateTime(S, Value, FormatSettings);
}

TDateTime StrToDate(const std::string& S, const TFormatSettings& Settings) {
    TDateTime v;
    if (!TryStrToDate(S, v, Settings)) throw EConvertError("'" + S + "' is not a valid date");
    return v;
}
TDateTime StrToDate(const std::string& S) {
    return StrToDate(S, FormatSettings);
}
TDateTime StrToTime(const std::string& S, const TFormatSettings& Settings) {
    TDateTime v;
    if (!TryStrToTime(S, v, Settings)) throw EConvertError("'" + S + "' is not a valid time");
    return v;
}
TDateTime StrToTime(const std::string& S) {
    return StrToTime(S, FormatSettings);
}
TDateTime StrToDateTime(const std::string& S, const TFormatSettings& Settings) {
    TDateTime v;
    if (!TryStrToDateTime(S, v, Settings)) throw EConvertError("'" + S + "' is not a valid date and time");
    return v;
}
TDateTime StrToDateTime(const std::string& S) {
    return StrToDateTime(S, FormatSettings);
}
