/*
 * Checks how numbers, currency amounts and dates are turned into text and read back: FormatFloat
 * patterns, sections and rounding, the FloatToStrF styles, exact Currency text, float parsing,
 * date patterns and parsing, the limits on the short date format, and round trips through the
 * system's locales. Every test uses the Formatting fixture, which puts fixed English settings into
 * the global FormatSettings and restores the saved ones afterwards. The parsing and locale tests
 * fix the clock with SetClockForTesting, so a missing or two-digit year resolves against 2024, and
 * reset it to nullptr at their end. The locale tests run `locale -a` and skip when too few locales
 * are listed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

#include "framework/date_time.h"
#include "framework/exceptions.h"
#include "framework/formatting.h"
#include "framework/testing/tool_run.h"

namespace {

// Every test here runs under fixed English settings and restores the global ones afterwards.
class Formatting : public ::testing::Test {
protected:
    // The global settings are copied before they are replaced, so TearDown can put them back.
    // English settings make expected texts such as "3/5/2024" and "$1,234.50" the same on every
    // machine.
    void SetUp() override {
        saved_ = FormatSettings;
        FormatSettings = TFormatSettings::English();
    }
    // Restores the saved settings even after a test has assigned to the global FormatSettings, as
    // the short date format test does.
    void TearDown() override { FormatSettings = saved_; }

    // Starts from English and changes only separators, two formats and the currency, so day and
    // month names stay English. The '/' in "dd/MM/yyyy" is written as the DateSeparator, which is
    // why DateToStr gives "05.03.2024" below.
    static TFormatSettings German() {
        TFormatSettings fs = TFormatSettings::English();
        fs.DecimalSeparator = ',';
        fs.ThousandSeparator = '.';
        fs.DateSeparator = '.';
        fs.ShortDateFormat = "dd/MM/yyyy";
        // A 24-hour long time format, so DateTimeToStr writes "05.03.2024 14:07:09" with no am/pm
        // marker.
        fs.LongTimeFormat = "hh:nn:ss";
        fs.CurrencyString = "EUR";
        // With these two values the currency tests below expect "1.234,50 EUR" and "-1.234,50
        // EUR": the currency string follows the amount, and a negative amount gets a leading
        // minus.
        fs.CurrencyFormat = 3;
        fs.NegCurrFormat = 8;
        return fs;
    }

private:
    // The global settings as they were before SetUp; only TearDown reads them.
    TFormatSettings saved_;
};

// One FormatFloat case: the pattern, the input, and the exact text expected.
struct PatternCase {
    const char* format;
    double value;
    const char* expected;
};

}  // namespace

// Examples from the table: '#' drops a leading zero, so "#.##" turns 0.5 into ".5", and "#" turns
// 0 into an empty string. "00-00" puts a literal between digit places. "E-00" writes a sign only
// for negative exponents, so 12345 becomes "1.23E04". "00.0E+0" keeps two integer digits, so 12345
// becomes "12.3E+3". An empty pattern falls back to the general form.
TEST_F(Formatting, FormatFloatPatterns) {
    const PatternCase cases[] = {
        {"0.00", 1234.567, "1234.57"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0", -1234567, "-1,234,567"},
        {"#.##", 0.5, ".5"},
        {"0.##", 2, "2"},
        {"0.##", 2.5, "2.5"},
        {"0.0#", 2, "2.0"},
        {"#", 0, ""},
        {"000", 7, "007"},
        {"0", 123456, "123456"},
        {"00-00", 1234, "12-34"},
        {"'$'#,##0.00", 1234.5, "$1,234.50"},
        {"\"Total: \"0", 42, "Total: 42"},
        {"0 'kg'", 3, "3 kg"},
        {"0.00E+00", 12345, "1.23E+04"},
        {"0.00E-00", 12345, "1.23E04"},
        {"0.00E-00", 0.00012345, "1.23E-04"},
        {"0.###E+0", 0.00012345, "1.235E-4"},
        {"00.0E+0", 12345, "12.3E+3"},
        {"0.0E+00", 0, "0.0E+00"},
        {"", 1.5, "1.5"},
        {"0", 1e20, "1E20"},
    };
    // The failure message carries the pattern and the value, so a failing row can be found in the
    // table.
    for (const PatternCase& c : cases)
        EXPECT_EQ(FormatFloat(c.format, c.value), c.expected) << c.format << " " << c.value;
}

// Halves round away from zero, not to even: 2.5 gives "3" and -2.5 gives "-3". 1.005 and 2.675 are
// stored as doubles slightly below the half, yet "1.01" and "2.68" are expected. Carries must
// spread: 9.995 gives "10.00", and 999.5 gives "1,000", which gains a group separator.
TEST_F(Formatting, FormatFloatRoundsHalfAwayFromZero) {
    const PatternCase cases[] = {
        {"0", 0.5, "1"},     {"0", 1.5, "2"},         {"0", 2.5, "3"},       {"0", -2.5, "-3"},
        {"0.00", 0.125, "0.13"}, {"0.00", 1.005, "1.01"}, {"0.00", 2.675, "2.68"}, {"0.0", 0.05, "0.1"},
        {"0.00", 9.995, "10.00"}, {"#,##0", 999.5, "1,000"}, {"0.000", 1.0 / 3, "0.333"},
    };
    for (const PatternCase& c : cases)
        EXPECT_EQ(FormatFloat(c.format, c.value), c.expected) << c.format << " " << c.value;
}

// Semicolons split the pattern into positive, negative and zero sections. A negative section
// writes its own sign, so "(0.0)" turns -12.34 into "(12.3)" with no minus. The zero section is
// chosen by the value after rounding.
TEST_F(Formatting, FormatFloatSections) {
    const PatternCase cases[] = {
        {"0.0;(0.0)", -12.34, "(12.3)"},
        {"0.0;(0.0)", 12.34, "12.3"},
        {"0.0;(0.0);'zero'", 0, "zero"},
        {"0.0;(0.0);'zero'", 5, "5.0"},
        {"0.0;;'zero'", -1.25, "-1.3"},         // empty negative section: the first one with a minus
        {"0.00;-0.00;'nil'", -0.004, "nil"},    // rounds to zero: the zero section
        {"0.00", -0.004, "0.00"},               // ... or the first one, without a sign
        {"0;0;", 0, "0"},                       // empty zero section: the first one
        {"'pos';'neg'", -3, "neg"},
        {"0.0;'a;b'", -1, "a;b"},               // quoted semicolons do not split
    };
    for (const PatternCase& c : cases)
        EXPECT_EQ(FormatFloat(c.format, c.value), c.expected) << c.format << " " << c.value;
}

// The separators swap roles, so 1234.5 becomes "1.234,50". The exponent letter stays 'E'.
TEST_F(Formatting, FormatFloatUsesTheSettings) {
    TFormatSettings de = German();
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, de), "1.234,50");
    EXPECT_EQ(FormatFloat("0.00E+00", 12345, de), "1,23E+04");
    EXPECT_EQ(FloatToStr(-0.25, de), "-0,25");
}

// Precision is the number of significant digits, and digits is the smallest exponent width.
// 1234.5678 at precision 3 has four integer digits, more than three, so it is written as "1.23E3";
// digits 2 widens that to "1.23E03". 99999 at precision 4 rounds to 1.000E5 and is written "1E5".
// 1e15 needs 16 digits and goes exponential, while the 15-digit 123456789012345 stays fixed.
TEST_F(Formatting, GeneralFormatAndPrecision) {
    struct Case { double value; int precision; int digits; const char* expected; };
    const Case cases[] = {
        {1.5, 15, 0, "1.5"},
        {100, 15, 0, "100"},
        {-2.5, 15, 0, "-2.5"},
        {0.1 + 0.2, 15, 0, "0.3"},
        {1.0 / 3, 15, 0, "0.333333333333333"},
        {123456789012345.0, 15, 0, "123456789012345"},
        {1e15, 15, 0, "1E15"},
        {1e20, 15, 0, "1E20"},
        {1.5e-7, 15, 0, "1.5E-7"},
        {0.00001, 15, 0, "0.00001"},
        {0.000001, 15, 0, "1E-6"},
        {0, 15, 0, "0"},
        {1234.5678, 6, 0, "1234.57"},
        {1234.5678, 3, 0, "1.23E3"},
        {1234.5678, 3, 2, "1.23E03"},
        {0.125, 2, 0, "0.13"},
        {99999, 4, 0, "1E5"},
        {0.1, 18, 0, "0.100000000000000006"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToStrF(c.value, ffGeneral, c.precision, c.digits), c.expected)
            << c.value << " p" << c.precision << " d" << c.digits;
    // FloatToStr uses the general form; NaN and negative infinity get fixed texts.
    EXPECT_EQ(FloatToStr(1e20), "1E20");
    EXPECT_EQ(FloatToStr(std::numeric_limits<double>::quiet_NaN()), "NAN");
    EXPECT_EQ(FloatToStr(-std::numeric_limits<double>::infinity()), "-INF");
}

TEST_F(Formatting, OtherFloatFormats) {
    EXPECT_EQ(FloatToStrF(1234.5678, ffExponent, 4, 2), "1.235E+03");
    EXPECT_EQ(FloatToStrF(-0.00012, ffExponent, 3, 0), "-1.20E-4");
    EXPECT_EQ(FloatToStrF(1234.5678, ffFixed, 15, 2), "1234.57");
    EXPECT_EQ(FloatToStrF(0.5, ffFixed, 15, 0), "1");
    EXPECT_EQ(FloatToStrF(-0.001, ffFixed, 15, 2), "0.00");
    EXPECT_EQ(FloatToStrF(1234.5678, ffFixed, 10, 5), "1234.56780");
    EXPECT_EQ(FloatToStrF(1234567.5, ffNumber, 15, 1), "1,234,567.5");
    // The English negative currency form puts the amount in parentheses.
    EXPECT_EQ(FloatToStrF(-1234.5, ffCurrency, 15, 2), "($1,234.50)");
    EXPECT_EQ(FloatToStrF(1234.5, ffCurrency, 15, 2), "$1,234.50");
    TFormatSettings de = German();
    EXPECT_EQ(FloatToStrF(1234.5, ffCurrency, 15, 2, de), "1.234,50 EUR");
    EXPECT_EQ(FloatToStrF(-1234.5, ffCurrency, 15, 2, de), "-1.234,50 EUR");
}

// Currency holds the amount times 10000 in a 64-bit integer: -12500 is "-1.25", and the largest
// value is written digit for digit with four decimals. 123456789 is 12345.6789 and formats as
// "12,345.68". "0.00004" is 0.4 of the smallest unit and reads as 0. "1e20" is out of range and
// throws.
TEST_F(Formatting, CurrencyIsExact) {
    const Currency big = 9223372036854775807LL;  // 922337203685477.5807
    EXPECT_EQ(CurrToStr(big), "922337203685477.5807");
    EXPECT_EQ(CurrToStr(-12500), "-1.25");
    EXPECT_EQ(CurrToStr(0), "0");
    EXPECT_EQ(FormatCurr("#,##0.00", 123456789), "12,345.68");
    EXPECT_EQ(CurrToStrF(123456789, ffNumber, 2), "12,345.68");
    EXPECT_EQ(StrToCurr("12.3456"), 123456);
    EXPECT_EQ(StrToCurr("0.00004"), 0);
    EXPECT_EQ(StrToCurr("-0.5"), -5000);
    EXPECT_EQ(DoubleToCurrency(1.5), 15000);
    EXPECT_THROW(StrToCurr("1e20"), EConvertError);
}

// Surrounding spaces, "+.5" and "7." are accepted, but a lone "." or "1e" is not. "1,5" fails
// under English settings because the comma is not the decimal separator, and "1e999" fails because
// it overflows a double.
TEST_F(Formatting, ParsingFloats) {
    struct Case { const char* text; bool ok; double value; };
    const Case cases[] = {
        {"1.5", true, 1.5},     {" -2.5e3 ", true, -2500}, {"+.5", true, 0.5},  {"7.", true, 7},
        {"1E-2", true, 0.01},   {"", false, 0},            {"  ", false, 0},    {"1,5", false, 0},
        {"1e", false, 0},       {"1.2.3", false, 0},       {"abc", false, 0},   {"1 000", false, 0},
        {"1e999", false, 0},    {".", false, 0},
    };
    for (const Case& c : cases) {
        // Starting from -1 shows whether the value was written; it is compared only when parsing
        // succeeds.
        Double v = -1;
        EXPECT_EQ(TryStrToFloat(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
    // The overload for Extended takes German settings, where the comma is the decimal separator.
    Extended v;
    EXPECT_TRUE(TryStrToFloat("1,5", v, German()));
    EXPECT_EQ(v, 1.5L);
    // FAIL after the call proves the throw happened; the catch then checks the exact message.
    try {
        StrToFloat("abc");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message, "'abc' is not a valid floating point value");
    }
    // On a failed parse StrToFloatDef returns the given default.
    EXPECT_EQ(StrToFloatDef("x", 3), 3);
}

// EncodeTime's 45 milliseconds become "045" under zzz. "c" joins the short date and the long time,
// and the upper-case tokens act like the lower-case ones.
TEST_F(Formatting, DatePatterns) {
    TDateTime dt = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);  // a Tuesday
    struct Case { const char* format; const char* expected; };
    const Case cases[] = {
        {"yyyy-mm-dd hh:nn:ss.zzz", "2024-03-05 14:07:09.045"},
        {"d/m/yy", "5/3/24"},
        {"dddd, mmmm d", "Tuesday, March 5"},
        {"ddd mmm", "Tue Mar"},
        {"hh:mm", "14:07"},  // m after h is minutes
        {"h:n:s z", "14:7:9 45"},
        {"h:nn am/pm", "2:07 pm"},
        {"h:nn AM/PM", "2:07 PM"},
        {"h:nn a/p", "2:07 p"},
        {"h ampm", "2 PM"},
        {"c", "3/5/2024 2:07:09 PM"},
        {"ddddd", "3/5/2024"},
        {"dddddd", "Tuesday, March 5, 2024"},
        {"t", "2:07 PM"},
        {"tt", "2:07:09 PM"},
        {"'Day' d \"of\" m", "Day 5 of 3"},
        {"YYYY/MM/DD", "2024/03/05"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.format, dt), c.expected) << c.format;

    // Hour 0 is written as 12 am and hour 12 as 12 pm.
    EXPECT_EQ(FormatDateTime("h:nn am/pm", EncodeTime(0, 30, 0, 0)), "12:30 am");
    EXPECT_EQ(FormatDateTime("h:nn am/pm", EncodeTime(12, 0, 0, 0)), "12:00 pm");
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5)), "3/5/2024");  // no time at midnight
    EXPECT_EQ(DateToStr(dt), "3/5/2024");
    EXPECT_EQ(TimeToStr(dt), "2:07:09 PM");

    TFormatSettings de = German();
    EXPECT_EQ(DateToStr(dt, de), "05.03.2024");
    EXPECT_EQ(DateTimeToStr(dt, de), "05.03.2024 14:07:09");
    // The settings are built in place by a lambda called at once. The ':' in the pattern is
    // written as the TimeSeparator, which gives "14.07".
    EXPECT_EQ(FormatDateTime("hh:nn", dt, [] {
                  TFormatSettings fs = TFormatSettings::English();
                  fs.TimeSeparator = '.';
                  return fs;
              }()),
              "14.07");
}

// The short date format takes a date's parts and literals, a few dozen tokens of them; one that
// names a format (itself, over and over, made one check of the date editor take seconds) or has
// more tokens is refused, saying why, and the format stays as it was.
TEST_F(Formatting, TheShortDateFormatIsBoundedAndNamesNoFormat) {
    // Five repeats of 8 tokens make exactly 40, the most allowed. The refused list below adds one
    // "d" to reach 41.
    std::string fortyTokens;
    for (int i = 0; i < 5; ++i) fortyTokens += "dddd d MMMM yyyy ";  // 8 tokens each
    // A quoted run of MaxLength-2 letters fills exactly MaxLength bytes with its two quotes. The
    // empty format is also accepted.
    const std::string accepted[] = {
        "M/d/yyyy",
        "dd.MM.yy",
        "yyyy\"\xE5\xB9\xB4\"MM\"\xE6\x9C\x88\"dd\"\xE6\x97\xA5\"",
        "d MMM yyyy, h:nn am/pm",
        "",
        fortyTokens,
        "'" + std::string(TShortDateFormat::MaxLength - 2, 'x') + "'",
    };
    // Each format goes into a fresh copy, and Get must return it unchanged.
    for (const std::string& format : accepted) {
        SCOPED_TRACE(format);
        TFormatSettings fs = TFormatSettings::English();
        fs.ShortDateFormat = format;
        EXPECT_EQ(fs.ShortDateFormat.Get(), format);
    }
    // What the longest is written as stays in step with its tokens.
    FormatSettings.ShortDateFormat = fortyTokens;
    EXPECT_EQ(DateToStr(EncodeDate(2024, 9, 25)), [] {
        std::string s;
        for (int i = 0; i < 5; ++i) s += "Wednesday 25 September 2024 ";
        return s;
    }());

    // Each refused format is paired with the reason its message must contain. The byte limit in
    // the last row comes out as 255 in the message, and the quoted run there is two bytes longer.
    struct Refused {
        std::string format;
        const char* reason;
    } refused[] = {
        {std::string(119, 'c'), "\"c\" names the short date format itself"},
        {std::string(150, 'C'), "\"C\" names the short date format itself"},
        {"M/d/yyyy ddddd", "\"ddddd\" names the short date format itself"},
        {"dddddd", "\"dddddd\" names another format"},
        {"M/d/yyyy tt", "\"tt\" names another format"},
        {"T", "\"T\" names another format"},
        {fortyTokens + "d", "41 tokens, at most 40"},
        {std::string(100, '/'), "100 tokens, at most 40"},
        {"'" + std::string(TShortDateFormat::MaxLength, 'x') + "'", "257 bytes, at most 255"},
    };
    // A valid format is set first, so the check after the catch proves that a refused assignment
    // leaves the old value. The message must stay within 160 bytes even when the refused format is
    // longer.
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.format);
        TFormatSettings fs = TFormatSettings::English();
        fs.ShortDateFormat = "dd.MM.yyyy";
        try {
            fs.ShortDateFormat = r.format;
            ADD_FAILURE() << "taken";
        } catch (const EConvertError& e) {
            EXPECT_NE(e.Message.find("is not a valid short date format: " + std::string(r.reason)), std::string::npos)
                << e.Message;
            EXPECT_LE(e.Message.size(), 160u);
        }
        EXPECT_EQ(fs.ShortDateFormat.Get(), "dd.MM.yyyy");
    }
}

// The clock is fixed at 2024-06-01, so "3/5" takes 2024, and two-digit years resolve around 2024.
TEST_F(Formatting, ParsingDatesAndTimes) {
    SetClockForTesting([] { return EncodeDate(2024, 6, 1); });
    struct Case { const char* text; bool ok; TDateTime value; };
    const Case dates[] = {
        {"3/5/2024", true, EncodeDate(2024, 3, 5)},
        {" 3 / 5 / 2024 ", true, EncodeDate(2024, 3, 5)},
        {"3/5", true, EncodeDate(2024, 3, 5)},       // the current year
        {"3/5/24", true, EncodeDate(2024, 3, 5)},
        {"3/5/80", true, EncodeDate(1980, 3, 5)},    // within 50 years of 2024
        {"3/5/73", true, EncodeDate(2073, 3, 5)},
        {"3/5/0024", true, EncodeDate(24, 3, 5)},    // four digits are taken as written
        {"13/5/2024", false, 0},
        {"2/30/2024", false, 0},
        {"3-5-2024", false, 0},
        {"3/5/2024 x", false, 0},
        {"", false, 0},
    };
    for (const Case& c : dates) {
        // Starts from -1 as in the date loop; the value is compared only on success.
        TDateTime v = -1;
        EXPECT_EQ(TryStrToDate(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    TDateTime v;
    // German settings read day-first with dots.
    ASSERT_TRUE(TryStrToDate("05.03.2024", v, German()));
    EXPECT_EQ(v, EncodeDate(2024, 3, 5));

    // "12:00 am" is midnight, 0. A marker may come before the time. An hour above 12 with PM is
    // refused, and a bare "8" reads as 8:00.
    const Case times[] = {
        {"14:07", true, EncodeTime(14, 7, 0, 0)},
        {"14:07:09.045", true, EncodeTime(14, 7, 9, 45)},
        {"2:07 PM", true, EncodeTime(14, 7, 0, 0)},
        {"12:00 am", true, 0},
        {"PM 1:15", true, EncodeTime(13, 15, 0, 0)},
        {"8", true, EncodeTime(8, 0, 0, 0)},
        {"25:00", false, 0},
        {"13:00 PM", false, 0},
        {"10:61", false, 0},
    };
    for (const Case& c : times) {
        TDateTime t = -1;
        EXPECT_EQ(TryStrToTime(c.text, t), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(t, c.value) << c.text;
        }
    }

    // Date-only and time-only texts are accepted. A time alone is a fraction of a day: 6:00 is
    // 6/24 = 0.25.
    EXPECT_EQ(StrToDateTime("3/5/2024 14:07:09"), EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0));
    EXPECT_EQ(StrToDateTime("3/5/2024"), EncodeDate(2024, 3, 5));
    EXPECT_EQ(StrToDateTime("6:00"), 0.25);
    // What the formatter writes, the parser reads back.
    TDateTime dt = EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 58, 0);
    // English long time keeps seconds, so the round trip is exact.
    EXPECT_EQ(StrToDateTime(DateTimeToStr(dt)), dt);
    EXPECT_EQ(StrToDateTime(DateTimeToStr(dt, German()), German()), dt);

    // The message quotes the input and names the kind of value expected.
    try {
        StrToDate("31/31/2024");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message, "'31/31/2024' is not a valid date");
    }
    EXPECT_THROW(StrToTime("x"), EConvertError);
    try {
        StrToDateTime("3/5/2024 99:00");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message, "'3/5/2024 99:00' is not a valid date and time");
    }
    // Resets the clock for the tests that follow.
    SetClockForTesting(nullptr);
}

// ---- the system's locales -------------------------------------------------------------------

namespace {

// The locales `locale -a` lists (none when the program is missing).
std::vector<std::string> SystemLocales() {
    // Error output is discarded and blank lines skipped, so a missing program gives an empty list.
    std::vector<std::string> names;
    std::istringstream list(testtools::RunTool("locale -a 2>/dev/null").Output);
    for (std::string name; std::getline(list, name);)
        if (!name.empty()) names.push_back(name);
    return names;
}

// What the program writes with a locale's settings, as read at start (dates, times, dates with
// times at both ends of the day and of the year), it reads back to the second, whatever the
// locale's separators, names, literals and clock.
::testing::AssertionResult ReadsBackWhatItWrites(const std::string& Locale) {
    // Returning an AssertionResult lets a failure name the locale and the text it wrote. The
    // values cover both ends of the day and of the year, a leap day, and a date with no time.
    const TFormatSettings fs = TFormatSettings::FromLocale(Locale);
    const TDateTime values[] = {
        EncodeDate(2024, 1, 5) + EncodeTime(9, 4, 3, 0),
        EncodeDate(2024, 12, 25) + EncodeTime(14, 30, 15, 0),
        EncodeDate(2023, 7, 9),
        EncodeDate(2025, 11, 30) + EncodeTime(23, 59, 59, 0),
        EncodeDate(2024, 2, 29) + EncodeTime(12, 0, 1, 0),
        EncodeDate(2024, 3, 1) + EncodeTime(0, 30, 0, 0),
    };
    // Read back to what the text shows (a locale's time may leave out the seconds).
    auto same = [](TDateTime a, TDateTime b) { return std::fabs(a - b) < 60.0 / SecsPerDay; };
    // Three checks for each value. The full text must parse back to within one minute (60.0 /
    // SecsPerDay is one minute in days) and format to the same text again. The date must equal the
    // whole day, std::floor(v). The time must match the fractional part.
    for (TDateTime v : values) {
        const std::string text = DateTimeToStr(v, fs), date = DateToStr(v, fs), time = TimeToStr(v, fs);
        TDateTime back = -1;
        if (!TryStrToDateTime(text, back, fs) || !same(back, v) || DateTimeToStr(back, fs) != text)
            return ::testing::AssertionFailure() << Locale << " writes \"" << text << "\" and reads " << back;
        if (!TryStrToDate(date, back, fs) || back != std::floor(v))
            return ::testing::AssertionFailure() << Locale << " writes the date \"" << date << "\"";
        if (!TryStrToTime(time, back, fs) || !same(back, v - std::floor(v)))
            return ::testing::AssertionFailure() << Locale << " writes the time \"" << time << "\"";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

// A list of fewer than three names is taken as no locales installed, and the test is skipped.
TEST_F(Formatting, DatesReadBackInEveryLocaleOfTheSystem) {
    SetClockForTesting([] { return EncodeDate(2024, 6, 1); });
    const std::vector<std::string> locales = SystemLocales();
    if (locales.size() < 3) GTEST_SKIP() << "the system lists no locales (the locales-all package)";
    for (const std::string& name : locales) EXPECT_TRUE(ReadsBackWhatItWrites(name));
    SetClockForTesting(nullptr);
}

// Only the named locales that are installed are checked; tried counts them so the test can skip
// when none is.
TEST_F(Formatting, DatesReadBackInLocalesWithTheirOwnSeparatorsNamesAndLiterals) {
    SetClockForTesting([] { return EncodeDate(2024, 6, 1); });
    const std::vector<std::string> installed = SystemLocales();
    // A time written with "." (fi_FI, sv_FI, nb_NO), CJK and Hangul literals, month names, a
    // trailing separator (lv_LV), a time zone and a marker before the time (ar_*).
    const char* named[] = {"fi_FI.utf8", "sv_FI.utf8", "nb_NO.utf8", "lv_LV.utf8", "ja_JP.utf8", "zh_CN.utf8",
                           "zh_TW.utf8", "ko_KR.utf8", "ar_EG.utf8", "ar_SA.utf8", "en_US.utf8", "de_DE.utf8"};
    int tried = 0;
    for (const char* name : named) {
        if (std::find(installed.begin(), installed.end(), name) == installed.end()) continue;
        ++tried;
        EXPECT_TRUE(ReadsBackWhatItWrites(name));
    }
    if (tried == 0) GTEST_SKIP() << "none of the locales is installed (the locales-all package)";
    // Finnish writes its time with "." between the fields, and reads it so.
    const TFormatSettings fi = TFormatSettings::FromLocale("fi_FI.UTF-8");
    if (fi.DateSeparator == '.') {
        EXPECT_EQ(fi.TimeSeparator, '.');
        EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 12, 25) + EncodeTime(14, 30, 15, 0), fi), "25.12.2024 14.30.15");
    }
    SetClockForTesting(nullptr);
}
