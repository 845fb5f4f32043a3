/*
 * Checks the text and number routines against fixed expectations: integer parsing and printing,
 * Format directives, the decimal digits of a float, trimming and case mapping, collation order and
 * its sort keys, quoting, replacement, one-based substrings and UTF-8 helpers. ConvertErrorOf
 * turns a raised EConvertError into its message, so a missing or different error shows up as a
 * plain string mismatch. Two tests change process-wide state, FormatSettings and the collation
 * locale, and put it back at their end so later tests see the defaults.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <locale.h>

#include "framework/format_settings.h"
#include "framework/sysutils.h"

namespace {

// Runs f and returns the message of the EConvertError it raises, or "(no error)" when it raises
// none; any other exception passes through and fails the test.
std::string ConvertErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EConvertError& e) {
        return e.Message;
    }
    return "(no error)";
}

}  // namespace

TEST(IntegerConversion, StrToIntAcceptsDecimalAndHexForms) {
    struct Case {
        const char* text;
        Integer value;
    } cases[] = {
        {"123", 123},       {"  -42", -42},           {"+7", 7},           {"$FF", 255},
        {"0x1f", 31},       {"-$10", -16},            {"$FFFFFFFF", -1},   {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<Integer>::min()}, {"007", 7},
    };
    // Leading blanks and a sign are accepted, and hex takes either "$" or "0x"; hex wraps into the
    // 32-bit range, so "$FFFFFFFF" reads as -1, while decimal must fit.
    for (const auto& c : cases) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
}

TEST(IntegerConversion, StrToIntRejectsWithTheFrameworkMessage) {
    for (const char* bad : {"", " ", "12 ", "2147483648", "-2147483649", "1.5", "$", "abc", "--1", "$100000000",
                            "0x"}) {
        // Each bad text is checked three ways: StrToInt raises the message quoting the text,
        // TryStrToInt returns false, and StrToIntDef returns the default.
        EXPECT_EQ(ConvertErrorOf([&] { StrToInt(bad); }), "'" + std::string(bad) + "' is not a valid integer value")
            << bad;
        // Starting from 99 shows that a failed TryStrToInt leaves its output untouched.
        Integer v = 99;
        EXPECT_FALSE(TryStrToInt(bad, v));
        EXPECT_EQ(v, 99);
        EXPECT_EQ(StrToIntDef(bad, -3), -3);
    }
}

TEST(IntegerConversion, SixtyFourBitForms) {
    EXPECT_EQ(StrToInt64("9223372036854775807"), std::numeric_limits<Int64>::max());
    EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<Int64>::min());
    // Sixteen hex digits wrap to -1 as eight do for Integer, yet one past the largest decimal
    // still raises.
    EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
    EXPECT_EQ(StrToInt64("5000000000"), 5000000000LL);
    EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
    EXPECT_EQ(StrToInt64Def("x", 5), 5);
}

TEST(IntegerConversion, IntToStrAndIntToHex) {
    EXPECT_EQ(IntToStr(-5), "-5");
    EXPECT_EQ(IntToStr(std::numeric_limits<Int64>::min()), "-9223372036854775808");
    EXPECT_EQ(IntToStr(size_t(4000000000u)), "4000000000");
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    EXPECT_EQ(IntToHex(0, 0), "0");
    // A negative value is printed as its two's complement at the argument's width, so 32-bit -1
    // gives eight digits although only two were asked for, and Int64 -1 gives sixteen.
    EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
    EXPECT_EQ(IntToHex(Int64(-1), 1), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(IntToHex(Int64(0x1234567890), 12), "001234567890");
}

TEST(FormatDirectives, Table) {
    // The table's separators and currency sign assume the English settings, so the global ones are
    // saved here and restored at the end.
    const TFormatSettings saved = FormatSettings;
    FormatSettings = TFormatSettings::English();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string fmt;
        std::vector<TVarRec> args;
        std::string expected;
    } cases[] = {
        {"%d of %s", {3, "ten"}, "3 of ten"},
        {"[%5d|%-5d]", {42, 42}, "[   42|42   ]"},
        {"%.4d", {-7}, "-0007"},
        {"%*d", {6, 42}, "    42"},
        {"%-*.*d|", {6, 3, 5}, "005   |"},
        {"%u", {-1}, "4294967295"},
        {"%d", {Int64(-5000000000)}, "-5000000000"},
        {"%x", {255}, "FF"},
        {"%.8x", {255}, "000000FF"},
        {"%x", {-1}, "FFFFFFFF"},
        {"%x", {Int64(-1)}, "FFFFFFFFFFFFFFFF"},
        {"%1:s %0:s %s", {"a", "b"}, "b a b"},
        {"%*:s", {1, "a", "b"}, "a"},
        {"%s%s", {'c', std::string("d")}, "cd"},
        {"%.2s|%6s|%-6s|", {"h\xC3\xA9llo", "h\xC3\xA9llo", "h\xC3\xA9llo"}, "h\xC3\xA9| h\xC3\xA9llo|h\xC3\xA9llo |"},
        {"100%% %D", {5}, "100% 5"},
        {"%e", {1234.5}, "1.23450000000000E+003"},
        {"%.3e", {-0.000123456}, "-1.23E-004"},
        {"%.1e", {0.0}, "0E+000"},
        {"%f", {2.5}, "2.50"},
        {"%.0f", {2.5}, "3"},
        {"%.0f", {-2.5}, "-3"},
        {"%.2f", {0.125}, "0.13"},
        {"%.2f", {2.675}, "2.67"},
        {"%.1f", {-0.04}, "0.0"},
        {"%8.3f", {3.14159}, "   3.142"},
        {"%.3f", {0.0005}, "0.001"},
        {"%g", {0.5}, "0.5"},
        {"%g", {100.0}, "100"},
        {"%g", {123456789.0}, "123456789"},
        {"%g", {1e20}, "1E020"},
        {"%g", {0.0001}, "0.0001"},
        {"%g", {0.000001}, "1E-006"},
        {"%.3g", {3.14159}, "3.14"},
        {"%.3g", {99.96}, "100"},
        {"%g", {inf}, "INF"},
        {"%f", {-inf}, "-INF"},
        {"%n", {1234567.891}, "1,234,567.89"},
        {"%.0n", {-1234.5}, "-1,235"},
        {"%n", {999.999}, "1,000.00"},
        {"%m", {1234.5}, "$1,234.50"},
        {"%m", {-2.0}, "($2.00)"},
        {"%.0m", {7.0}, "$7"},
        {"%p", {reinterpret_cast<void*>(0x1234)}, "0000000000001234"},
        {"%p", {nullptr}, "0000000000000000"},
    };
    // Worked traces from the table: "%1:s %0:s %s" prints b, a, then b, since a plain directive
    // continues after the last index used; in "%*:s" the star reads the index 1 from the first
    // argument, giving "a"; "%-*.*d" takes width 6 and precision 3, so 5 becomes "005" padded to
    // six. Halves round away from zero ("%.0f" of -2.5 is "-3"), but 2.675 gives "2.67" because
    // the stored double lies just below it, and "%.1f" of -0.04 loses its minus sign.
    for (const auto& c : cases) EXPECT_EQ(Format(c.fmt, c.args), c.expected) << c.fmt;

    // The separators and currency layout come from the format settings.
    FormatSettings.DecimalSeparator = ',';
    FormatSettings.ThousandSeparator = '.';
    FormatSettings.CurrencyString = "EUR";
    FormatSettings.CurrencyFormat = 3;
    FormatSettings.NegCurrFormat = 8;
    // With these settings 0.25 prints as "0,3": the value is exact in binary, so the half rounds
    // up.
    EXPECT_EQ(Format("%n|%m|%m|%.1f", {1234.5, 1234.5, -2.0, 0.25}), "1.234,50|1.234,50 EUR|-2,00 EUR|0,3");
    FormatSettings = saved;
}

TEST(FormatDirectives, BadFormatsAndMismatchedArgumentsRaise) {
    struct Case {
        std::string fmt;
        std::vector<TVarRec> args;
    } invalid[] = {
        {"%d", {1.5}},      {"%f", {3}},         {"%s", {3}},      {"%d", {"x"}},      {"%z", {1}},
        {"abc %", {1}},     {"%5-d", {1}},       {"%d", {true}},   {"%*d", {"x", 1}},  {"%p", {1}},
        {"%x", {2.0}},      {"%:d", {1}},        {"%.", {1}},
    };
    // Every mismatch between a directive and its argument raises the same message, among them a
    // double for %d, a bool for %d, an integer for %p, a string for the star width and an empty or
    // truncated index.
    for (const auto& c : invalid)
        EXPECT_EQ(ConvertErrorOf([&] { Format(c.fmt, c.args); }),
                  "Format '" + c.fmt + "' invalid or incompatible with argument")
            << c.fmt;
    // Too few arguments raise a different message; "%2:d" asks for index 2 while only 0 and 1
    // exist.
    EXPECT_EQ(ConvertErrorOf([] { Format("%d %d", {1}); }), "No argument for format '%d %d'");
    EXPECT_EQ(ConvertErrorOf([] { Format("%2:d", {1, 2}); }), "No argument for format '%2:d'");
}

TEST(FloatDecimal, RoundsHalvesAwayFromZeroOnTheExactValue) {
    // 0.125 is exact in binary, so at two digits it rounds up to "13"; Exponent 0 places the
    // digits right after the point, meaning 0.13.
    TFloatRec r = FloatToDecimal(0.125, 2, 9999);
    EXPECT_EQ(r.Digits, "13");
    EXPECT_EQ(r.Exponent, 0);
    r = FloatToDecimal(-9.995, 15, 2);  // 9.9949999... in binary
    EXPECT_EQ(r.Digits, "999");
    EXPECT_TRUE(r.Negative);
    // 12500 at two significant digits gives "13" with Exponent 5, that is 0.13 times ten to the
    // fifth.
    r = FloatToDecimal(12500, 2, 9999);
    EXPECT_EQ(r.Digits, "13");
    EXPECT_EQ(r.Exponent, 5);
    // Rounded to two decimals, 0.004 has no digits left, and the result is an empty Digits string
    // rather than "0".
    r = FloatToDecimal(0.004, 18, 2);
    EXPECT_TRUE(r.Digits.empty());
    EXPECT_TRUE(FloatToDecimal(std::nan(""), 15, 2).Special);
}

TEST(TextRoutines, TrimRemovesBlanksAndControlCharacters) {
    // Both ends lose ASCII blanks and control bytes from 0x01 up to 0x1F; other bytes stay.
    EXPECT_EQ(Trim("\t a b \r\n"), "a b");
    EXPECT_EQ(TrimLeft("\x01 x "), "x ");
    EXPECT_EQ(TrimRight(" x \x1F"), " x");
    EXPECT_EQ(Trim("\xC2\xA0x\xC2\xA0"), "\xC2\xA0x\xC2\xA0");  // non-ASCII bytes are not blanks
    EXPECT_EQ(Trim("   "), "");
}

TEST(TextRoutines, PlainCaseRoutinesTouchAsciiOnly) {
    EXPECT_EQ(UpperCase("stra\xC3\x9F" "e \xC3\xA9"), "STRA\xC3\x9F" "E \xC3\xA9");
    EXPECT_EQ(LowerCase("\xC3\x80" "B"), "\xC3\x80" "b");
    EXPECT_LT(CompareText("abc", "ABD"), 0);
    EXPECT_EQ(CompareText("Hello", "hELLO"), 0);
    EXPECT_GT(CompareText("abc", "AB"), 0);
    EXPECT_TRUE(SameText("Hello", "hELLO"));
    EXPECT_FALSE(SameText("\xC3\xA9", "\xC3\x89"));
    // CompareStr compares bytes, so upper-case "B" comes before lower-case "a".
    EXPECT_LT(CompareStr("B", "a"), 0);
}

TEST(TextRoutines, AnsiCaseMappingCoversLatinGreekAndCyrillic) {
    struct Case {
        const char* lower;
        const char* upper;
    } pairs[] = {
        {"\xC3\xA0\xC3\xA9\xC3\xAE\xC3\xB5\xC3\xBC\xC3\xBF",
         "\xC3\x80\xC3\x89\xC3\x8E\xC3\x95\xC3\x9C\xC5\xB8"},  // àéîõüÿ
        {"\xC4\x9F\xC5\x82\xC5\x93\xC5\xBE\xC4\x91", "\xC4\x9E\xC5\x81\xC5\x92\xC5\xBD\xC4\x90"},  // ğłœžđ
        {"\xCE\xB1\xCE\xB2\xCE\xB3\xCE\xB4\xCF\x89 \xCE\xAC\xCE\xAD\xCF\x8E",
         "\xCE\x91\xCE\x92\xCE\x93\xCE\x94\xCE\xA9 \xCE\x86\xCE\x88\xCE\x8F"},  // αβγδω άέώ
        {"\xD0\xB6\xD1\x91\xD1\x8F \xD1\x97", "\xD0\x96\xD0\x81\xD0\xAF \xD0\x87"},  // жёя ї
    };
    // Each pair is mapped both ways, so upper- and lower-casing must be inverse for these letters;
    // the cases below the loop are one-way mappings or bytes that are not valid UTF-8, which pass
    // through unchanged.
    for (const auto& p : pairs) {
        EXPECT_EQ(AnsiUpperCase(p.lower), p.upper) << p.lower;
        EXPECT_EQ(AnsiLowerCase(p.upper), p.lower) << p.upper;
    }
    EXPECT_EQ(AnsiUpperCase("stra\xC3\x9F" "e"), "STRA\xC3\x9F" "E");  // ß has no single upper case
    EXPECT_EQ(AnsiUpperCase("\xCF\x82"), "\xCE\xA3");                 // final sigma
    EXPECT_EQ(AnsiUpperCase("\xC4\xB1"), "I");                        // dotless i
    EXPECT_EQ(AnsiUpperCase("a\xFF" "b\xE9"), "A\xFF" "B\xE9");       // stray bytes survive
    EXPECT_TRUE(AnsiSameText("\xC3\x84rger", "\xC3\xA4RGER"));
    EXPECT_FALSE(AnsiSameText("abc", "abcd"));
    EXPECT_TRUE(AnsiStartsText("\xD0\x96\xD0\xA3", "\xD0\xB6\xD1\x83\xD0\xBA"));
}

TEST(TextRoutines, CharacterClassification) {
    for (char32_t c : {U'a', U'Z', U'\u00E9', U'\u03B1', U'\u0416', U'\u65E5', U'\u00DF'}) EXPECT_TRUE(IsCharAlpha(c));
    for (char32_t c : {U'1', U'-', U' ', U'\u00D7', U'\u20AC'}) EXPECT_FALSE(IsCharAlpha(c));
    EXPECT_TRUE(IsCharAlphaNumeric(U'7'));
    EXPECT_TRUE(IsCharUpper(U'\u0416'));
    EXPECT_TRUE(IsCharLower(U'\u00DF'));
}

TEST(Collation, BuiltInOrderSortsLikeADictionary) {
    // A locale name the system lacks makes the comparison fall back to the built-in order tested
    // here.
    SetCollationLocale("xx_NOWHERE.UTF-8");  // a locale the system lacks falls back to the built-in order
    std::vector<std::string> expected = {
        "_x",      "10",       "2x",     "\xC3\x84pfel", "apple",         "Apple",
        "banana",  "coop",     "co-op",  "eclair",       "\xC3\xA9" "clair", "zebra",
        "Zebra",   "\xCE\xA9mega", "\xD0\x96\xD1\x83\xD0\xBA",
    };
    // The shuffle uses each of the fifteen indices once, so a correct sort must rebuild the
    // expected list exactly.
    std::vector<std::string> shuffled = {expected[8], expected[3], expected[13], expected[0], expected[11],
                                         expected[5], expected[14], expected[1], expected[9],  expected[4],
                                         expected[12], expected[2], expected[7], expected[10], expected[6]};
    std::sort(shuffled.begin(), shuffled.end(),
              [](const std::string& a, const std::string& b) { return AnsiCompareStr(a, b) < 0; });
    // The expected order shows the built-in rules: "_x" before digits, "10" before "2x" because
    // digits compare one character at a time, "coop" before "co-op" because the hyphen only breaks
    // ties, and lower case before upper case when letters are otherwise equal.
    EXPECT_EQ(shuffled, expected);

    EXPECT_EQ(AnsiCompareText("\xC3\x84PFEL", "\xC3\xA4pfel"), 0);
    // AnsiCompareStr returns exactly -1, 0 or 1, with lower case first, whereas AnsiCompareText
    // treats the two cases as equal.
    EXPECT_EQ(AnsiCompareStr("apple", "APPLE"), -1);
    EXPECT_EQ(AnsiCompareText("apple", "APPLE"), 0);
    EXPECT_EQ(AnsiCompareText("b", "A"), 1);
    EXPECT_EQ(AnsiCompareStr("same", "same"), 0);
    // The global collation locale is reset so later tests compare in the C order.
    SetCollationLocale("C");
}

// Sort keys order texts as the collation compares them, in the built-in order and in the
// system's locales: letter case, accents (precomposed and combining), ligatures, ignorable
// punctuation, digits of several scripts, symbols, empty texts, null characters and stray bytes.
TEST(Collation, SortKeysOrderTextsAsTheComparisonDoes) {
    const std::vector<std::string> texts = {
        "", " ", "a", "A", "b", "B", "ab", "aB", "Ab", "a b", "a-b", "ab-", "-ab", "a'b", "coop", "co-op", "Co-op",
        "\xC3\xA4", "\xC3\x84", "ae", "\xC3\xA6", "AE", "ss", "\xC3\x9F", "eclair", "\xC3\xA9" "clair",
        "\xC3\x89" "clair", "e\xCC\x81" "clair", "\xC5\x93uvre", "oeuvre", "1", "01", "10", "2", "1.5", "\xC2\xB9",
        "\xD9\xA1", "_x", "x_", "!", "~", "\t", "\x7F", "\xCE\xA9mega", "\xCF\x89", "\xCE\xAC",
        "\xD0\x96\xD1\x83\xD0\xBA", "\xD1\x91", "\xD0\xB5", "\xE6\x97\xA5", std::string("a\0b", 3),
        std::string("a\0c", 3), std::string(1, '\0'),
        "\xFF", "a\xFF", "\xE9t\xE9", "abcdefghij", "abcdefghiJ", "abcdefgh", "zebra", "Zebra", "\xC3\xA5", "z",
    };
    for (const char* name : {"C", "en_US.UTF-8", "de_DE.UTF-8", "sv_SE.UTF-8", "fr_FR.UTF-8"}) {
        SCOPED_TRACE(name);
        if (std::string(name) != "C") {
            // The system locale is opened only to make sure it exists, then freed;
            // SetCollationLocale below installs the collation itself.
            locale_t system = newlocale(LC_COLLATE_MASK, name, static_cast<locale_t>(nullptr));
            ASSERT_TRUE(system) << "the system lacks the locale (package locales-all)";
            freelocale(system);
        }
        SetCollationLocale(name);
        std::vector<std::string> keys;
        // Each text's key is computed once per locale, before the pairwise checks.
        for (const std::string& text : texts) keys.push_back(AnsiSortKey(text));
        for (size_t i = 0; i < texts.size(); ++i)
            for (size_t j = 0; j < texts.size(); ++j) {
                const int order = keys[i].compare(keys[j]);
                // For every ordered pair, including a text with itself, the byte-wise order of the
                // two keys, reduced to -1, 0 or 1, must equal AnsiCompareStr, so texts that
                // compare equal must also get equal keys.
                EXPECT_EQ(order < 0 ? -1 : order > 0 ? 1 : 0, AnsiCompareStr(texts[i], texts[j])) << i << ", " << j;
            }
    }
    SetCollationLocale("C");
}

TEST(TextRoutines, QuotingRoundTrips) {
    EXPECT_EQ(QuotedStr("it's"), "'it''s'");
    EXPECT_EQ(QuotedStr(""), "''");
    // AnsiDequotedStr halves doubled quotes; a text that does not start with the quote, lacks a
    // closing one or is a lone quote comes back unchanged.
    EXPECT_EQ(AnsiDequotedStr("'it''s'", '\''), "it's");
    EXPECT_EQ(AnsiDequotedStr("\"a\"\"b\"", '"'), "a\"b");
    EXPECT_EQ(AnsiDequotedStr("abc", '\''), "abc");
    EXPECT_EQ(AnsiDequotedStr("'abc", '\''), "'abc");
    EXPECT_EQ(AnsiDequotedStr("'", '\''), "'");
    size_t pos = 0;
    EXPECT_EQ(AnsiExtractQuotedStr("'a''b' rest", pos, '\''), "a'b");
    // Position 6 is the blank just after the closing quote, as "'a''b'" spans bytes 0 to 5.
    EXPECT_EQ(pos, 6u);
    pos = 0;
    EXPECT_EQ(AnsiExtractQuotedStr("'open", pos, '\''), "open");
    // An unterminated text yields the rest of the input and leaves the position at its end.
    EXPECT_EQ(pos, 5u);
}

TEST(TextRoutines, StringReplace) {
    EXPECT_EQ(StringReplace("a-b-c", "-", "+", {}), "a+b-c");
    EXPECT_EQ(StringReplace("a-b-c", "-", "+", {rfReplaceAll}), "a+b+c");
    // Matches are taken left to right without overlap: "aa" replaces the first two letters of
    // "aaa", leaving "ba".
    EXPECT_EQ(StringReplace("aaa", "aa", "b", {rfReplaceAll}), "ba");
    EXPECT_EQ(StringReplace("abc", "", "x", {rfReplaceAll}), "abc");
    EXPECT_EQ(StringReplace("One one ONE", "one", "2", {rfReplaceAll, rfIgnoreCase}), "2 2 2");
    EXPECT_EQ(StringReplace("One one", "one", "2", {rfIgnoreCase}), "2 one");
    // Case-insensitive over letters whose forms differ in byte length.
    EXPECT_EQ(StringReplace("x\xC4\xB1y Iy", "iy", "-", {rfReplaceAll, rfIgnoreCase}), "x- -");
    EXPECT_EQ(
        StringReplace("\xC3\x84\xC3\x96 \xC3\xA4\xC3\xB6!", "\xC3\xA4\xC3\xB6", "-", {rfReplaceAll, rfIgnoreCase}),
        "- -!");
}

TEST(TextRoutines, OneBasedSubstringRoutines) {
    // Positions are one-based and 0 means not found; an empty pattern is never found.
    EXPECT_EQ(Pos("lo", "hello"), 4);
    EXPECT_EQ(Pos("", "hello"), 0);
    EXPECT_EQ(Pos("x", "hello"), 0);
    EXPECT_EQ(PosEx("l", "hello", 4), 4);
    // From position 5 onward "hello" has no "l", since its two are at 3 and 4.
    EXPECT_EQ(PosEx("l", "hello", 5), 0);
    EXPECT_EQ(PosEx("l", "hello", 0), 0);
    EXPECT_EQ(Copy("hello", 2, 3), "ell");
    // Copy treats an index below 1 as 1 and clips the count to the text; a negative count gives an
    // empty result.
    EXPECT_EQ(Copy("hello", 0, 2), "he");
    EXPECT_EQ(Copy("hello", 4, 100), "lo");
    EXPECT_EQ(Copy("hello", 6, 1), "");
    EXPECT_EQ(Copy("hello", 2, -1), "");
    EXPECT_EQ(Copy("hello", 3), "llo");

    std::string s = "hello";
    Delete(s, 2, 2);
    EXPECT_EQ(s, "hlo");
    // Delete ignores an index below 1.
    Delete(s, 0, 2);
    EXPECT_EQ(s, "hlo");
    Delete(s, 2, 100);
    EXPECT_EQ(s, "h");
    s = "abc";
    Insert("XY", s, 2);
    EXPECT_EQ(s, "aXYbc");
    Insert("<", s, 0);
    Insert(">", s, 100);
    // Insert puts text at the front for an index below 1 and at the end for one past the length.
    EXPECT_EQ(s, "<aXYbc>");

    EXPECT_EQ(StringOfChar('-', 3), "---");
    EXPECT_EQ(StringOfChar('-', -1), "");
    EXPECT_TRUE(IsDelimiter("/.", "a/b", 2));
    EXPECT_FALSE(IsDelimiter("/.", "a/b", 4));
    // LastDelimiter gives the one-based position of the last byte found in the delimiter set, here
    // the "/" at 6.
    EXPECT_EQ(LastDelimiter("/.", "a/b.c/d"), 6);
    EXPECT_EQ(LastDelimiter("/", "abc"), 0);
}

TEST(TextRoutines, AdjustLineBreaks) {
    // Each of CR, LF, CR LF and LF CR counts as one break and becomes CR LF by default; tlbsLF
    // turns each into LF, including a trailing CR.
    EXPECT_EQ(AdjustLineBreaks("a\rb\nc\r\nd\n\re"), "a\r\nb\r\nc\r\nd\r\ne");
    EXPECT_EQ(AdjustLineBreaks("a\r\n\r\nb\r", tlbsLF), "a\n\nb\n");
}

TEST(Utf8, CodePointHelpers) {
    const std::string s = "h\xC3\xA9llo";  // héllo
    EXPECT_EQ(Utf8Length(s), 5);
    // Character index 2 is zero-based here: the first letter takes one byte and the second takes
    // two, so the third starts at byte 3; an index past the end gives the text's size.
    EXPECT_EQ(Utf8CharToByte(s, 2), 3u);
    EXPECT_EQ(Utf8CharToByte(s, 9), s.size());
    EXPECT_EQ(Utf8ByteToChar(s, 2), 1);  // inside é
    EXPECT_EQ(Utf8ByteToChar(s, 3), 2);
    // Utf8Copy takes a one-based character index and a count of characters: the second character
    // alone, three bytes long.
    EXPECT_EQ(Utf8Copy("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 2, 1), "\xE6\x9C\xAC");
    const std::string stray = "a\xE9\xFF\xF0\x9F\x98\x80\xC0\xAF";  // stray bytes, an emoji, an overlong form
    EXPECT_EQ(CodePointsToUtf8(Utf8ToCodePoints(stray)), stray);
    // Each byte that is not valid UTF-8 counts as one character, including each byte of the
    // overlong pair: a, two stray bytes, the four-byte character and two more bytes make 6.
    EXPECT_EQ(Utf8Length(stray), 6);
    // A whole text is written as each character is appended, characters of every length and the
    // stray bytes' stand-ins at their bounds among them.
    const std::u32string every = {U'a',    0x7F,   0x80,   0x7FF,   0x800,    0xD800,   0xDC7F,  0xDC80,
                                  0xDCFF,  0xDD00, 0xFFFF, 0x10000, 0x10FFFF, 0x110000, U'z'};
    std::string appended;
    for (char32_t c : every) Utf8Append(appended, c);
    EXPECT_EQ(CodePointsToUtf8(every), appended);
    // The sum is 36 bytes: 0xDC80 and 0xDCFF are written as one byte each, while 0xDC7F and 0xDD00
    // just outside that range take three like any other three-byte value, and 0x110000 takes four.
    EXPECT_EQ(appended.size(), 1 + 1 + 2 + 2 + 3 + 3 + 3 + 1 + 1 + 3 + 3 + 4 + 4 + 4 + 1u);
}
