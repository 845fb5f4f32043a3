/*
 * Builds a TFormatSettings from a C library locale, starting from the English set and overwriting
 * each part the locale supplies. Number separators come from nl_langinfo_l, narrowed to one ASCII
 * character. The locale's strftime date and time formats are converted into FormatDateTime
 * patterns, and the separators they use are recorded in Converted. Currency placement and the
 * first weekday are read only under glibc. The global FormatSettings is built this way when it is
 * initialised, unless the environment names the C or POSIX locale.
 */
#include "framework/format_settings.h"

#include <langinfo.h>
#include <locale.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/date_time.h"
#include "framework/exceptions.h"
#include "framework/formatting.h"

namespace {

// The ASCII stand-in for a separator text of the locale; Fallback when there is none.
char SeparatorChar(const char* text, char fallback) {
    if (!text || !*text) return fallback;
    auto u = reinterpret_cast<const unsigned char*>(text);
    // An ASCII first byte is taken alone, so a separator of several characters keeps only its
    // first. Any multibyte sequence other than the three spaces and the quote gives Fallback. The
    // && chains stop at the first mismatch, so a text that ends early is never read past its
    // terminator.
    if (u[0] < 0x80) return text[0];
    // U+00A0 no-break space, U+202F narrow no-break space, U+2009 thin space
    if ((u[0] == 0xC2 && u[1] == 0xA0) || (u[0] == 0xE2 && u[1] == 0x80 && (u[2] == 0xAF || u[2] == 0x89)))
        return ' ';
    if (u[0] == 0xE2 && u[1] == 0x80 && u[2] == 0x99) return '\'';  // U+2019 right single quote
    return fallback;
}

// The result of one conversion: the pattern built so far and the separators seen in it. dateSep or
// timeSep stays 0 when the format has none, and twelveHour records a 12-hour hour or an AM/PM
// marker.
struct Converted {
    std::string pattern;
    char dateSep = 0;
    char timeSep = 0;
    bool twelveHour = false;
    // A time format: its first "." or ":" separates its fields ("%H.%M.%S"), and no literal of
    // it is taken for the date separator.
    bool time = false;
};

void ConvertStrftime(const char* fmt, Converted& out, locale_t loc, int depth = 0);

// A date format's first "/", "." or "-" is its date separator, a time format's first ":" or "."
// its time separator ("%H.%M.%S"); the pattern writes them as "/" and ":", which stand for the
// separators. Any other letter, quote, "/" or ":" is quoted so that it is written as it is.
void AppendLiteral(Converted& out, char c) {
    // Only the separator of the format's own kind is tracked. The first candidate fixes it, and
    // later copies of that same character also become '/' or ':'. A different candidate falls
    // through to the branches below.
    char& separator = out.time ? out.timeSep : out.dateSep;
    const bool candidate = out.time ? c == ':' || c == '.' : c == '/' || c == '.' || c == '-';
    if (candidate && (!separator || c == separator)) {
        separator = c;
        out.pattern += out.time ? ':' : '/';
    } else if (c == '"') {
        out.pattern += "'\"'";
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '\'' || c == '/' || c == ':') {
        out.pattern += '"';
        out.pattern += c;
        out.pattern += '"';
    } else {
        out.pattern += c;
    }
}

// Turns a C library date or time format ("%d.%m.%Y") into a pattern of FormatDateTime.
void ConvertStrftime(const char* fmt, Converted& out, locale_t loc, int depth) {
    // Example: "%d.%m.%Y" as a date format gives "dd/MM/yyyy" with dateSep '.', since the first
    // '.' fixes the separator and the second matches it.
    for (const char* p = fmt; p && *p; ++p) {
        if (*p != '%') {
            AppendLiteral(out, *p);
            continue;
        }
        // Skips the flag characters after '%', so "%-d" and "%Ed" both read as "%d".
        ++p;
        while (*p == 'E' || *p == 'O' || *p == '-' || *p == '_' || *p == '0' || *p == '^' || *p == '#') ++p;
        switch (*p) {
            case 'd': out.pattern += "dd"; break;
            case 'e': out.pattern += "d"; break;
            case 'm': out.pattern += "MM"; break;
            case 'y': out.pattern += "yy"; break;
            case 'Y': case 'C': case 'G': out.pattern += "yyyy"; break;
            case 'b': case 'h': out.pattern += "MMM"; break;
            case 'B': out.pattern += "MMMM"; break;
            case 'a': out.pattern += "ddd"; break;
            case 'A': out.pattern += "dddd"; break;
            case 'H': out.pattern += "hh"; break;
            case 'k': out.pattern += "h"; break;
            case 'I': out.pattern += "hh"; out.twelveHour = true; break;
            case 'l': out.pattern += "h"; out.twelveHour = true; break;
            case 'M': out.pattern += "nn"; break;
            case 'S': out.pattern += "ss"; break;
            case 'p': case 'P': out.pattern += "AMPM"; out.twelveHour = true; break;
            case 'D': ConvertStrftime("%m/%d/%y", out, loc, depth + 1); break;
            case 'F': ConvertStrftime("%Y-%m-%d", out, loc, depth + 1); break;
            case 'T': ConvertStrftime("%H:%M:%S", out, loc, depth + 1); break;
            case 'R': ConvertStrftime("%H:%M", out, loc, depth + 1); break;
            case 'r':
                // %r expands the locale's own 12-hour format, which may itself contain %r; the
                // depth check stops that recursion after two levels.
                if (depth < 2) ConvertStrftime(nl_langinfo_l(T_FMT_AMPM, loc), out, loc, depth + 1);
                break;
            case 'n': case 't': out.pattern += ' '; break;
            case '%': out.pattern += '%'; break;
            // A '%' at the very end returns here, so the loop's ++p never steps past the
            // terminator.
            case '\0': return;
            default: break;  // time zones and week numbers have no place in these formats
        }
    }
}

// The first non-empty variable among LC_ALL, LC_TIME and LANG decides. With none set the program
// runs in the C locale, so true is returned. A name such as "C.UTF-8" also counts as plain.
bool IsPlainCLocale() {
    const char* names[] = {"LC_ALL", "LC_TIME", "LANG"};
    for (const char* n : names) {
        const char* v = std::getenv(n);
        if (v && *v) return std::strcmp(v, "C") == 0 || std::strcmp(v, "POSIX") == 0 || std::strncmp(v, "C.", 2) == 0;
    }
    return true;
}

// Converted time patterns write their separator as ':', so the first ":ss" is the seconds field:
// "hh:nn:ss" gives "hh:nn". A pattern without seconds comes back unchanged.
std::string WithoutSeconds(std::string pattern) {
    size_t pos = pattern.find(":ss");
    if (pos != std::string::npos) pattern.erase(pos, 3);
    return pattern;
}

void ReadCurrency(TFormatSettings& fs, locale_t loc) {
#ifdef __GLIBC__
    const char* symbol = nl_langinfo_l(CURRENCY_SYMBOL, loc);
    if (symbol && *symbol) fs.CurrencyString = symbol;
    int frac = nl_langinfo_l(FRAC_DIGITS, loc)[0];
    // FRAC_DIGITS arrives as a single char value; anything outside 0 to 9 leaves the default of
    // two decimals.
    if (frac >= 0 && frac < 10) fs.CurrencyDecimals = static_cast<Byte>(frac);
    bool precedes = nl_langinfo_l(P_CS_PRECEDES, loc)[0] == 1;
    bool space = nl_langinfo_l(P_SEP_BY_SPACE, loc)[0] == 1;
    // Only a separation value of exactly 1 counts as a space between symbol and number; the four
    // results are the CurrencyFormat codes.
    fs.CurrencyFormat = static_cast<Byte>(precedes ? (space ? 2 : 0) : (space ? 3 : 1));
    bool nPrecedes = nl_langinfo_l(N_CS_PRECEDES, loc)[0] == 1;
    bool nSpace = nl_langinfo_l(N_SEP_BY_SPACE, loc)[0] == 1;
    int posn = nl_langinfo_l(N_SIGN_POSN, loc)[0];
    if (posn < 0 || posn > 4) posn = 1;
    static const Byte table[4][5] = {
        {0, 1, 3, 1, 2},      // symbol first, no space
        {4, 5, 7, 6, 7},      // symbol last, no space
        {14, 9, 11, 9, 12},   // symbol first, space
        {15, 8, 10, 13, 10},  // symbol last, space
    };
    // The row is chosen by symbol position and spacing, in the order the rows are listed, and the
    // column by the sign position 0 to 4.
    fs.NegCurrFormat = table[(nPrecedes ? 0 : 1) + (nSpace ? 2 : 0)][posn];
#else
    (void)fs;
    (void)loc;
#endif
}

// The week-one item's pointer value is itself the number, read as a date in yyyymmdd form: divided
// by 10000 for the year, by 100 mod 100 for the month, and mod 100 for the day. The first-weekday
// item counts days from that date's weekday, 1 being that day itself. An invalid count or date
// returns Fallback.
Integer ReadFirstDayOfWeek(locale_t loc, Integer fallback) {
#ifdef __GLIBC__
    auto week1 = static_cast<unsigned>(reinterpret_cast<uintptr_t>(nl_langinfo_l(_NL_TIME_WEEK_1STDAY, loc)));
    int first = nl_langinfo_l(_NL_TIME_FIRST_WEEKDAY, loc)[0];
    TDateTime base;
    if (first < 1 || first > 7 ||
        !TryEncodeDate(static_cast<Word>(week1 / 10000), static_cast<Word>(week1 / 100 % 100),
                       static_cast<Word>(week1 % 100), base))
        return fallback;
    // Example: a base date on a Sunday (DayOfWeek 1) with first 2 gives dow 2, Monday in the 1 =
    // Sunday count, and the next line maps it to 0. A first of 1 keeps Sunday, 1, which maps to 6.
    Integer dow = (DayOfWeek(base) - 1 + first - 1) % 7 + 1;  // 1 = Sunday
    return (dow + 5) % 7;                                     // 0 = Monday
#else
    (void)loc;
    return fallback;
#endif
}

}  // namespace

TShortDateFormat& TShortDateFormat::operator=(const std::string& Value) {
    const std::string refusal = Refusal(Value);
    if (!refusal.empty()) throw EConvertError(refusal);
    FText = Value;
    return *this;
}

TFormatSettings TFormatSettings::English() {
    return TFormatSettings{};
}

TFormatSettings TFormatSettings::FromSystemLocale() {
    return IsPlainCLocale() ? English() : FromLocale("");
}

// Starting from English() means every field the locale cannot supply keeps its English value, as
// does the whole set when newlocale fails. freelocale comes last because the nl_langinfo_l results
// belong to loc until they are copied.
TFormatSettings TFormatSettings::FromLocale(const std::string& Name) {
    TFormatSettings fs = English();
    locale_t loc = newlocale(LC_ALL_MASK, Name.c_str(), static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return fs;

    fs.DecimalSeparator = SeparatorChar(nl_langinfo_l(RADIXCHAR, loc), '.');
    // The thousand separator defaults to whichever of ',' and '.' is not the decimal separator. It
    // is forced to that character when the locale gives the decimal one, so the two never
    // coincide.
    fs.ThousandSeparator = SeparatorChar(nl_langinfo_l(THOUSEP, loc), fs.DecimalSeparator == ',' ? '.' : ',');
    if (fs.ThousandSeparator == fs.DecimalSeparator) fs.ThousandSeparator = fs.DecimalSeparator == ',' ? '.' : ',';
    fs.ListSeparator = fs.DecimalSeparator == ',' ? ';' : ',';

    Converted date;
    ConvertStrftime(nl_langinfo_l(D_FMT, loc), date, loc);
    // A locale's format that cannot be the short date format leaves the English one.
    if (!date.pattern.empty() && TShortDateFormat::Refusal(date.pattern).empty()) {
        fs.ShortDateFormat = date.pattern;
        if (date.dateSep) fs.DateSeparator = date.dateSep;
        // The order of the first 'd', 'M' and 'y' picks the long date layout, and a missing letter
        // gives npos and sorts last. Example: "dd/MM/yyyy" has d at 0, M at 3 and y at 6, and
        // takes "dddd, d MMMM yyyy".
        size_t d = date.pattern.find('d'), m = date.pattern.find('M'), y = date.pattern.find('y');
        if (y < d && y < m)
            fs.LongDateFormat = "yyyy MMMM d, dddd";
        else if (d < m)
            fs.LongDateFormat = "dddd, d MMMM yyyy";
        else
            fs.LongDateFormat = "dddd, MMMM d, yyyy";
    }
    Converted time;
    // This is set before converting, so ':' or '.' in the format become the time separator and not
    // the date separator.
    time.time = true;
    ConvertStrftime(nl_langinfo_l(T_FMT, loc), time, loc);
    if (!time.pattern.empty()) {
        // Any non-empty converted time pattern replaces both English time formats; the short one
        // is the long one without its seconds.
        fs.LongTimeFormat = time.pattern;
        fs.ShortTimeFormat = WithoutSeconds(time.pattern);
        if (time.timeSep) fs.TimeSeparator = time.timeSep;
    }
    const char* am = nl_langinfo_l(AM_STR, loc);
    const char* pm = nl_langinfo_l(PM_STR, loc);
    // The markers are taken only as a pair of non-empty texts, so a locale without them keeps "AM"
    // and "PM".
    if (am && *am && pm && *pm) {
        fs.TimeAMString = am;
        fs.TimePMString = pm;
    }
    for (int i = 0; i < 12; ++i) {
        fs.ShortMonthNames[i] = nl_langinfo_l(static_cast<nl_item>(ABMON_1 + i), loc);
        fs.LongMonthNames[i] = nl_langinfo_l(static_cast<nl_item>(MON_1 + i), loc);
    }
    for (int i = 0; i < 7; ++i) {
        fs.ShortDayNames[i] = nl_langinfo_l(static_cast<nl_item>(ABDAY_1 + i), loc);
        fs.LongDayNames[i] = nl_langinfo_l(static_cast<nl_item>(DAY_1 + i), loc);
    }
    ReadCurrency(fs, loc);
    fs.FirstDayOfWeek = ReadFirstDayOfWeek(loc, fs.FirstDayOfWeek);
    freelocale(loc);
    return fs;
}

TFormatSettings FormatSettings = TFormatSettings::FromSystemLocale();
