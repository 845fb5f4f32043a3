/*
 * Text and number helpers: integer parsing and printing, UTF-8 decoding that keeps invalid bytes,
 * simple case mapping, byte-wise and collated comparison, quoting, replacing, 1-based substrings,
 * decimal rounding of doubles and the Format interpreter. Utf8Next and Utf8Put are the core that
 * case mapping, folding, collation and code-point counts pass through: an invalid byte decodes to
 * a code point in 0xDC80–0xDCFF and is written back as that same byte. Collation uses either a
 * locale, resolved lazily in one mutex-guarded state, or a built-in multi-level order whose sort
 * keys compare byte-wise like its comparisons. Format walks its pattern once and takes arguments
 * in order unless a directive names an index.
 */
#include "framework/sysutils.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>
#include <locale.h>
#include <mutex>

#include "framework/format_settings.h"
#include "framework/formatting.h"
#include "framework/large_blocks.h"

// ---------------------------------------------------------------------------------------------
// Integer conversions

namespace lumora_detail {

std::string SignedToStr(Int64 Value) {
    // 24 bytes hold the longest Int64, which is 20 characters for the minimum with its sign.
    // to_chars writes no terminator, so the string is built from the written range.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, Value);
    return std::string(buf, r.ptr);
}

std::string UnsignedToStr(UInt64 Value) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, Value);
    return std::string(buf, r.ptr);
}

std::string HexDigits(UInt64 Value, Integer Digits) {
    static const char hex[] = "0123456789ABCDEF";
    std::string s;
    do {
        // Digits come out lowest first, are padded with '0' and then reversed. Example: Value 0x1F
        // with Digits 4 gives F1, then F100, then 001F. Value 0 still gives one digit, and a
        // Digits below the needed count never cuts.
        s.push_back(hex[Value & 15]);
        Value >>= 4;
    } while (Value);
    if (Digits > 32) Digits = 32;
    while (static_cast<Integer>(s.size()) < Digits) s.push_back('0');
    std::reverse(s.begin(), s.end());
    return s;
}

}  // namespace lumora_detail

int HexDigitValue(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    // -1 marks a character that is not a hex digit.
    return -1;
}

namespace {

// Parses S as the framework's integer syntax into a 64-bit value. Bits gives the width of the
// target (32 or 64): decimal values must fit it signed, hexadecimal ones unsigned.
bool ParseInteger(std::string_view s, int bits, Int64& out) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    bool hex = false;
    // A '$' or 0x prefix selects hexadecimal and may follow the sign. At least one digit must
    // remain after the prefix.
    if (i < s.size() && s[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i >= s.size()) return false;
    UInt64 value = 0;
    const UInt64 hexLimit = bits == 32 ? 0xFFFFFFFFull : ~0ull;
    for (; i < s.size(); ++i) {
        char c = s[i];
        unsigned d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        if (hex) {
            // Hex digits must fit the target width as unsigned. For 32 bits a ninth significant
            // digit fails, while leading zeros are harmless.
            if (value > (hexLimit >> 4)) return false;
            value = value << 4 | d;
        } else {
            // Decimal accumulation fails only on UInt64 overflow; the signed range is checked
            // after the loop.
            if (value > (~0ull - d) / 10) return false;
            value = value * 10 + d;
        }
    }
    if (hex) {
        if (bits == 32) {
            // A 32-bit hex value is read as the bit pattern of an int32_t, so $FFFFFFFF gives -1,
            // and the sign is then applied to that.
            auto v = static_cast<Int64>(static_cast<int32_t>(static_cast<uint32_t>(value)));
            out = negative ? -v : v;
        } else {
            auto v = static_cast<Int64>(value);
            // Negation goes through UInt64 so that negating $8000000000000000 does not overflow a
            // signed value.
            out = negative ? static_cast<Int64>(0 - static_cast<UInt64>(v)) : v;
        }
        return true;
    }
    const UInt64 maxPositive = bits == 32 ? 0x7FFFFFFFull : 0x7FFFFFFFFFFFFFFFull;
    // The negative side allows one more than the positive: -2147483648 is accepted for 32 bits,
    // 2147483648 is not.
    if (value > maxPositive + (negative ? 1 : 0)) return false;
    out = negative ? static_cast<Int64>(0 - value) : static_cast<Int64>(value);
    return true;
}

[[noreturn]] void InvalidInteger(std::string_view s) {
    throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
}

}  // namespace

Integer StrToInt(std::string_view S) {
    Int64 v;
    if (!ParseInteger(S, 32, v)) InvalidInteger(S);
    return static_cast<Integer>(v);
}

Int64 StrToInt64(std::string_view S) {
    Int64 v;
    if (!ParseInteger(S, 64, v)) InvalidInteger(S);
    return v;
}

Integer StrToIntDef(std::string_view S, Integer Default) {
    Int64 v;
    return ParseInteger(S, 32, v) ? static_cast<Integer>(v) : Default;
}

Int64 StrToInt64Def(std::string_view S, Int64 Default) {
    Int64 v;
    return ParseInteger(S, 64, v) ? v : Default;
}

bool TryStrToInt(std::string_view S, Integer& Value) {
    Int64 v;
    if (!ParseInteger(S, 32, v)) return false;
    Value = static_cast<Integer>(v);
    return true;
}

bool TryStrToInt64(std::string_view S, Int64& Value) {
    // Value is left untouched when the parse fails, because ParseInteger writes its result only on
    // success.
    return ParseInteger(S, 64, Value);
}

// ---------------------------------------------------------------------------------------------
// UTF-8

char32_t Utf8Next(std::string_view S, size_t& Pos) {
    // Pos must be below S.size(). It advances by the sequence length on success and by one byte
    // otherwise.
    auto b0 = static_cast<unsigned char>(S[Pos]);
    if (b0 < 0x80) {
        ++Pos;
        return b0;
    }
    int len;
    char32_t cp;
    // Lead bytes 0xC0 and 0xC1 are excluded because they could only start overlong two-byte forms.
    // 0x80–0xBF and 0xF5 and above fall to the stray branch.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        ++Pos;
        // A byte that starts no valid sequence becomes 0xDC00 plus the byte. Since the byte is at
        // least 0x80, this lies in 0xDC80–0xDCFF, which Utf8Put writes back as the single byte.
        // Example: byte 0xFF decodes to 0xDCFF.
        return 0xDC00 + b0;
    }
    // A sequence cut off by the end of the text yields its lead byte as a stray; the continuation
    // bytes after it then decode one by one as strays too.
    if (Pos + len > S.size()) {
        ++Pos;
        return 0xDC00 + b0;
    }
    for (int k = 1; k < len; ++k) {
        auto b = static_cast<unsigned char>(S[Pos + k]);
        if ((b & 0xC0) != 0x80) {
            ++Pos;
            return 0xDC00 + b0;
        }
        cp = cp << 6 | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are stray bytes too.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++Pos;
        return 0xDC00 + b0;
    }
    Pos += len;
    return cp;
}

namespace {

// The bytes Utf8Put writes for Ch.
size_t Utf8Size(char32_t Ch) {
    // Must agree byte for byte with Utf8Put, because CodePointsToUtf8 sizes its output with it
    // before writing through a raw pointer.
    if (Ch < 0x80 || (Ch >= 0xDC80 && Ch <= 0xDCFF)) return 1;
    return Ch < 0x800 ? 2 : Ch < 0x10000 ? 3 : 4;
}

// Writes Ch at O; answers the end of what it wrote.
char* Utf8Put(char* O, char32_t Ch) {
    // O needs room for up to four bytes. Surrogate values outside the stray range are written as
    // three-byte sequences.
    if (Ch < 0x80) {
        *O++ = static_cast<char>(Ch);
    } else if (Ch < 0x800) {
        *O++ = static_cast<char>(0xC0 | Ch >> 6);
        *O++ = static_cast<char>(0x80 | (Ch & 0x3F));
    } else if (Ch >= 0xDC80 && Ch <= 0xDCFF) {
        *O++ = static_cast<char>(Ch - 0xDC00);  // a stray byte read by Utf8Next
    } else if (Ch < 0x10000) {
        *O++ = static_cast<char>(0xE0 | Ch >> 12);
        *O++ = static_cast<char>(0x80 | (Ch >> 6 & 0x3F));
        *O++ = static_cast<char>(0x80 | (Ch & 0x3F));
    } else {
        *O++ = static_cast<char>(0xF0 | Ch >> 18);
        *O++ = static_cast<char>(0x80 | (Ch >> 12 & 0x3F));
        *O++ = static_cast<char>(0x80 | (Ch >> 6 & 0x3F));
        *O++ = static_cast<char>(0x80 | (Ch & 0x3F));
    }
    return O;
}

}  // namespace

void Utf8Append(std::string& S, char32_t Ch) {
    if (Ch < 0x80) {
        S.push_back(static_cast<char>(Ch));
        return;
    }
    char bytes[4];
    // Only non-ASCII code points go through Utf8Put, into a four-byte stack buffer.
    S.append(bytes, size_t(Utf8Put(bytes, Ch) - bytes));
}

Integer Utf8Length(std::string_view S) {
    Integer n = 0;
    // Counts code points, each stray byte as one.
    for (size_t p = 0; p < S.size(); ++n) Utf8Next(S, p);
    return n;
}

size_t Utf8CharToByte(std::string_view S, Integer CharIndex) {
    size_t p = 0;
    // CharIndex is zero-based. The offset stops at the end of the text when CharIndex is past the
    // last code point.
    for (Integer i = 0; i < CharIndex && p < S.size(); ++i) Utf8Next(S, p);
    return p;
}

Integer Utf8ByteToChar(std::string_view S, size_t ByteOffset) {
    Integer n = 0;
    size_t p = 0;
    while (p < S.size()) {
        Utf8Next(S, p);
        // Gives the zero-based index of the code point containing ByteOffset. Example: for a
        // followed by a two-byte character, offsets 1 and 2 both give 1; an offset at or past the
        // end gives the count.
        if (p > ByteOffset) return n;
        ++n;
    }
    return n;
}

std::string Utf8Copy(std::string_view S, Integer Index, Integer Count) {
    // Index is 1-based in code points and clamped up to 1. Count is in code points and stops at
    // the end of the text.
    if (Index < 1) Index = 1;
    if (Count <= 0) return {};
    size_t from = Utf8CharToByte(S, Index - 1);
    size_t to = from;
    for (Integer i = 0; i < Count && to < S.size(); ++i) Utf8Next(S, to);
    return std::string(S.substr(from, to - from));
}

std::u32string Utf8ToCodePoints(std::string_view S) {
    std::u32string out;
    // Code points never outnumber bytes, so the byte count is enough capacity.
    out.reserve(S.size());
    for (size_t p = 0; p < S.size();) {
        const auto c = static_cast<unsigned char>(S[p]);
        if (c < 0x80) {
            out.push_back(c);
            ++p;
        } else {
            out.push_back(Utf8Next(S, p));
        }
    }
    return out;
}

std::string CodePointsToUtf8(std::u32string_view S) {
    // Sized first, so that a long text is written once.
    size_t size = 0;
    for (char32_t c : S) size += Utf8Size(c);
    std::string out;
    ReserveOnLargePages(out, size);
    out.resize(size);
    char* o = out.data();
    // ASCII is stored directly. The size was summed with Utf8Size, so the pointer ends exactly at
    // the end of out.
    for (char32_t c : S)
        if (c < 0x80) *o++ = static_cast<char>(c);
        else o = Utf8Put(o, c);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Unicode case mapping (simple, one code point to one code point)

namespace {

// Upper-case code points First, First+Step, ... Last map to lower case by adding Delta, and back.
struct CaseRule {
    char32_t First;
    char32_t Last;
    int32_t Delta;
    int32_t Step;
};

// Rules are tried in order, and the first one covering a code point wins in both directions. A
// Step of 2 marks ranges where each upper-case letter is followed by its lower case.
constexpr CaseRule kCaseRules[] = {
    {0x0041, 0x005A, 32, 1},       // Basic Latin
    {0x00C0, 0x00D6, 32, 1},       // Latin-1 Supplement
    {0x00D8, 0x00DE, 32, 1},
    {0x0100, 0x012E, 1, 2},        // Latin Extended-A
    {0x0132, 0x0136, 1, 2},
    {0x0139, 0x0147, 1, 2},
    {0x014A, 0x0176, 1, 2},
    {0x0178, 0x0178, -121, 1},     // Ÿ ÿ
    {0x0179, 0x017D, 1, 2},
    {0x0181, 0x0181, 210, 1},      // Latin Extended-B
    {0x0182, 0x0184, 1, 2},
    {0x0186, 0x0186, 206, 1},
    {0x0187, 0x0187, 1, 1},
    {0x0189, 0x018A, 205, 1},
    {0x018B, 0x018B, 1, 1},
    {0x018E, 0x018E, 79, 1},
    {0x018F, 0x018F, 202, 1},
    {0x0190, 0x0190, 203, 1},
    {0x0191, 0x0191, 1, 1},
    {0x0193, 0x0193, 205, 1},
    {0x0194, 0x0194, 207, 1},
    {0x0196, 0x0196, 211, 1},
    {0x0197, 0x0197, 209, 1},
    {0x0198, 0x0198, 1, 1},
    {0x019C, 0x019C, 211, 1},
    {0x019D, 0x019D, 213, 1},
    {0x019F, 0x019F, 214, 1},
    {0x01A0, 0x01A4, 1, 2},
    {0x01A7, 0x01A7, 1, 1},
    {0x01A9, 0x01A9, 218, 1},
    {0x01AC, 0x01AC, 1, 1},
    {0x01AE, 0x01AE, 218, 1},
    {0x01AF, 0x01AF, 1, 1},
    {0x01B1, 0x01B2, 217, 1},
    {0x01B3, 0x01B5, 1, 2},
    {0x01B7, 0x01B7, 219, 1},
    {0x01B8, 0x01B8, 1, 1},
    {0x01BC, 0x01BC, 1, 1},
    {0x01C4, 0x01C4, 2, 1},        // DŽ Dž dž and the like: the title-case forms are one-way below
    {0x01C7, 0x01C7, 2, 1},
    {0x01CA, 0x01CA, 2, 1},
    {0x01CD, 0x01DB, 1, 2},
    {0x01DE, 0x01EE, 1, 2},
    {0x01F1, 0x01F1, 2, 1},
    {0x01F4, 0x01F4, 1, 1},
    {0x01F8, 0x021E, 1, 2},
    {0x0222, 0x0232, 1, 2},
    {0x0246, 0x024E, 1, 2},
    {0x0386, 0x0386, 38, 1},       // Greek
    {0x0388, 0x038A, 37, 1},
    {0x038C, 0x038C, 64, 1},
    {0x038E, 0x038F, 63, 1},
    {0x0391, 0x03A1, 32, 1},
    {0x03A3, 0x03AB, 32, 1},
    {0x03CF, 0x03CF, 8, 1},
    {0x03D8, 0x03EE, 1, 2},
    {0x03F7, 0x03F7, 1, 1},
    {0x03FA, 0x03FA, 1, 1},
    {0x0400, 0x040F, 80, 1},       // Cyrillic
    {0x0410, 0x042F, 32, 1},
    {0x0460, 0x0480, 1, 2},
    {0x048A, 0x04BE, 1, 2},
    {0x04C0, 0x04C0, 15, 1},
    {0x04C1, 0x04CD, 1, 2},
    {0x04D0, 0x052E, 1, 2},
    {0x0531, 0x0556, 48, 1},       // Armenian
    {0x10A0, 0x10C5, 7264, 1},     // Georgian
    {0x1E00, 0x1E94, 1, 2},        // Latin Extended Additional
    {0x1EA0, 0x1EFE, 1, 2},
    {0x2160, 0x216F, 16, 1},       // Roman numerals
    {0x24B6, 0x24CF, 26, 1},       // circled letters
    {0xFF21, 0xFF3A, 32, 1},       // fullwidth Latin
};

struct OneWay {
    char32_t From;
    char32_t To;
};

// Mappings that have no way back.
constexpr OneWay kLowerOnly[] = {
    {0x0130, 0x0069},  // İ -> i
    {0x01C5, 0x01C6}, {0x01C8, 0x01C9}, {0x01CB, 0x01CC}, {0x01F2, 0x01F3},
    {0x1E9E, 0x00DF},  // ẞ -> ß
};
constexpr OneWay kUpperOnly[] = {
    {0x0131, 0x0049},  // ı -> I
    {0x017F, 0x0053},  // ſ -> S
    {0x01C5, 0x01C4}, {0x01C8, 0x01C7}, {0x01CB, 0x01CA}, {0x01F2, 0x01F1},
    {0x03C2, 0x03A3},  // final sigma
};

}  // namespace

char32_t CharLower(char32_t Ch) {
    if (Ch < 0x80) return (Ch >= 'A' && Ch <= 'Z') ? Ch + 32 : Ch;
    // One-way mappings are checked before the rules, so they override any rule covering the same
    // code point.
    for (const auto& o : kLowerOnly)
        if (o.From == Ch) return o.To;
    for (const auto& r : kCaseRules)
        if (Ch >= r.First && Ch <= r.Last && (Ch - r.First) % r.Step == 0) return Ch + r.Delta;
    return Ch;
}

char32_t CharUpper(char32_t Ch) {
    if (Ch < 0x80) return (Ch >= 'a' && Ch <= 'z') ? Ch - 32 : Ch;
    for (const auto& o : kUpperOnly)
        if (o.From == Ch) return o.To;
    for (const auto& r : kCaseRules) {
        // The reverse direction shifts the rule's range by Delta and tests membership there.
        // Example: 0x0101 lies in 0x0101–0x012F for the rule starting at 0x0100, at an even
        // offset, so it maps to 0x0100.
        char32_t first = r.First + r.Delta, last = r.Last + r.Delta;
        if (Ch >= first && Ch <= last && (Ch - first) % r.Step == 0) return Ch - r.Delta;
    }
    return Ch;
}

bool IsCharUpper(char32_t Ch) {
    // Upper case means having a lower-case mapping, so a character with no mapping is not upper
    // case.
    return CharLower(Ch) != Ch;
}

bool IsCharLower(char32_t Ch) {
    // Three listed code points are counted as lower case in addition to those with an upper-case
    // mapping.
    return CharUpper(Ch) != Ch || Ch == 0xDF || Ch == 0x0138 || Ch == 0x0149;
}

bool IsCharAlpha(char32_t Ch) {
    if (Ch < 0x80) return (Ch >= 'A' && Ch <= 'Z') || (Ch >= 'a' && Ch <= 'z');
    struct Range {
        char32_t First, Last;
    };
    static constexpr Range kLetters[] = {
        {0x00AA, 0x00AA}, {0x00B5, 0x00B5}, {0x00BA, 0x00BA}, {0x00C0, 0x00D6}, {0x00D8, 0x00F6},
        {0x00F8, 0x02AF}, {0x0370, 0x0373}, {0x0376, 0x0377}, {0x037B, 0x037D}, {0x0386, 0x0386},
        {0x0388, 0x03F5}, {0x03F7, 0x0481}, {0x048A, 0x052F}, {0x0531, 0x0556}, {0x0561, 0x0587},
        {0x05D0, 0x05EA}, {0x0620, 0x064A}, {0x0E01, 0x0E30}, {0x10A0, 0x10FF}, {0x1E00, 0x1FFF},
        {0x3041, 0x3096}, {0x30A1, 0x30FA}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3},
        {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A}, {0xFF66, 0xFF9F},
    };
    for (const auto& r : kLetters)
        if (Ch >= r.First && Ch <= r.Last) return Ch != 0x03A2;
    return CharUpper(Ch) != Ch || CharLower(Ch) != Ch;
}

bool IsCharAlphaNumeric(char32_t Ch) {
    // Digits are ASCII 0–9, 0x0660–0x0669 and the fullwidth 0xFF10–0xFF19.
    return (Ch >= '0' && Ch <= '9') || (Ch >= 0x0660 && Ch <= 0x0669) || (Ch >= 0xFF10 && Ch <= 0xFF19) ||
           IsCharAlpha(Ch);
}

namespace {

template <class Map>
std::string MapCodePoints(std::string_view s, Map map) {
    std::string out;
    out.reserve(s.size());
    for (size_t p = 0; p < s.size();) {
        auto b = static_cast<unsigned char>(s[p]);
        // ASCII bytes are mapped without decoding and narrowed back to one byte. This holds for
        // CharUpper, CharLower and Fold, which all keep ASCII within ASCII.
        if (b < 0x80) {
            out.push_back(static_cast<char>(map(b)));
            ++p;
        } else {
            Utf8Append(out, map(Utf8Next(s, p)));
        }
    }
    return out;
}

}  // namespace

std::string AnsiUpperCase(std::string_view S) {
    return MapCodePoints(S, [](char32_t c) { return CharUpper(c); });
}

std::string AnsiLowerCase(std::string_view S) {
    return MapCodePoints(S, [](char32_t c) { return CharLower(c); });
}

std::string UpperCase(std::string_view S) {
    // Changes ASCII letters only; every other byte, including UTF-8 sequences, is copied
    // unchanged.
    std::string out(S);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

std::string LowerCase(std::string_view S) {
    std::string out(S);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Trimming and byte-wise comparison

namespace {

bool IsTrimmable(char c) {
    // Every byte up to space counts, control characters included. Bytes of UTF-8 sequences are
    // 0x80 or above and are never trimmed.
    return static_cast<unsigned char>(c) <= ' ';
}

}  // namespace

std::string Trim(std::string_view S) {
    size_t b = 0, e = S.size();
    while (b < e && IsTrimmable(S[b])) ++b;
    while (e > b && IsTrimmable(S[e - 1])) --e;
    return std::string(S.substr(b, e - b));
}

std::string TrimLeft(std::string_view S) {
    size_t b = 0;
    while (b < S.size() && IsTrimmable(S[b])) ++b;
    return std::string(S.substr(b));
}

std::string TrimRight(std::string_view S) {
    size_t e = S.size();
    while (e > 0 && IsTrimmable(S[e - 1])) --e;
    return std::string(S.substr(0, e));
}

Integer CompareStr(std::string_view S1, std::string_view S2) {
    size_t n = std::min(S1.size(), S2.size());
    for (size_t i = 0; i < n; ++i) {
        // Returns the difference of the first unequal bytes, not just its sign, or -1/1 when one
        // text is a prefix of the other. Example: a against c gives -2.
        int d = static_cast<unsigned char>(S1[i]) - static_cast<unsigned char>(S2[i]);
        if (d) return d;
    }
    return S1.size() < S2.size() ? -1 : S1.size() > S2.size() ? 1 : 0;
}

Integer CompareText(std::string_view S1, std::string_view S2) {
    auto up = [](char c) -> int {
        auto b = static_cast<unsigned char>(c);
        // Only ASCII letters are folded, and they are folded to upper case.
        return (b >= 'a' && b <= 'z') ? b - 32 : b;
    };
    size_t n = std::min(S1.size(), S2.size());
    for (size_t i = 0; i < n; ++i) {
        int d = up(S1[i]) - up(S2[i]);
        if (d) return d;
    }
    return S1.size() < S2.size() ? -1 : S1.size() > S2.size() ? 1 : 0;
}

bool SameStr(std::string_view S1, std::string_view S2) {
    return S1 == S2;
}

bool SameText(std::string_view S1, std::string_view S2) {
    // The size check comes first, so texts of unequal length skip the comparison.
    return S1.size() == S2.size() && CompareText(S1, S2) == 0;
}

// ---------------------------------------------------------------------------------------------
// Collation

namespace {

// Case-folded code point for case-insensitive matching.
char32_t Fold(char32_t c) {
    // Upper then lower makes variant forms meet. Example: final sigma 0x03C2 goes to 0x03A3
    // through the one-way table and then to 0x03C3, the same as ordinary sigma.
    return CharLower(CharUpper(c));
}

// Latin letters with diacritics: the base letter and an accent number per code point.
// '*' marks a ligature that sorts as two letters, '#' thorn (after z), '-' no letter.
constexpr char kLatin1Base[] = "aaaaaa*ceeeeiiiidnooooo-ouuuuy#*aaaaaa*ceeeeiiiidnooooo-ouuuuy#y";
constexpr char kLatin1Accent[] = "2134560721352135F4213450821351002134560721352135F421345082135105";
constexpr char kLatinABase[] =
    "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiii**jjkkkllllllllllnnnnnnnnnoooooo**rrrrrrsssssss"
    "sttttttuuuuuuuuuuuuwwyyyzzzzzzs";
constexpr char kLatinAAccent[] =
    "AABBCC1133DD999988AABBDDCC9933BBDD77338844AABBCCDF003377F117799DD88117799FFFAABBEE00117799113377"
    "9977998844AABB66EECC3333511DD99F";
// Each table has one entry per code point of its block plus the terminator, so ElementsOf can
// index it by lc minus the block start.
static_assert(sizeof(kLatin1Base) == 65 && sizeof(kLatin1Accent) == 65);
static_assert(sizeof(kLatinABase) == 129 && sizeof(kLatinAAccent) == 129);

// One collation element with three levels: Primary orders base characters, Secondary orders
// accents, and Tertiary orders case.
struct Element {
    uint32_t Primary;
    uint8_t Secondary;
    uint8_t Tertiary;
};

// The bands make symbols sort before digits, digits before Latin letters, and Latin letters before
// all other letters; the largest symbol weight, 0x100 plus 0xFEFF, stays below kDigitBase.
constexpr uint32_t kSymbolBase = 0x100;
constexpr uint32_t kDigitBase = 0x20000;
constexpr uint32_t kLatinBase = 0x30000;
constexpr uint32_t kLetterBase = 0x40000;

uint32_t LatinPrimary(char base) {
    // Latin letters are spaced two apart: a at 0, b at 2, up to z at 50, with '#' at 52 after z.
    return base == '#' ? kLatinBase + 26 * 2 : kLatinBase + (base - 'a') * 2;
}

int AccentOf(char hex) {
    // Reads one hex digit from an accent table as a number from 0 to 15.
    return hex <= '9' ? hex - '0' : hex - 'A' + 10;
}

// Hyphens, apostrophes and control characters only decide between otherwise equal texts.
bool IsIgnorable(char32_t c) {
    return c == '-' || c == '\'' || c == 0xAD || c == 0x2010 || c == 0x2011 || c == 0x2019 || c < 0x20 ||
           (c >= 0x7F && c <= 0x9F);
}

// The collation elements of one code point (none for ignorables, two for ligatures).
int ElementsOf(char32_t c, Element out[2]) {
    if (IsIgnorable(c)) return 0;
    char32_t lc = CharLower(c);
    // The tertiary weight is 1 when the character had a lower-case form, so with case kept a sorts
    // before A.
    uint8_t tertiary = lc != c ? 1 : 0;
    if (lc < 0x80) {
        if (lc >= 'a' && lc <= 'z')
            out[0] = {LatinPrimary(static_cast<char>(lc)), 0, tertiary};
        else if (lc >= '0' && lc <= '9')
            out[0] = {kDigitBase + (lc - '0'), 0, 0};
        else
            out[0] = {kSymbolBase + lc, 0, 0};
        return 1;
    }
    auto latin = [&](char base, char accent) {
        if (base == '*') {
            // The lowered code point picks the two letters of a ligature; any other ligature entry
            // becomes oe.
            const char* pair = lc == 0xDF ? "ss" : lc == 0xE6 ? "ae" : lc == 0x0133 ? "ij" : "oe";
            out[0] = {LatinPrimary(pair[0]), 0, tertiary};
            out[1] = {LatinPrimary(pair[1]), 0, tertiary};
            return 2;
        }
        out[0] = {LatinPrimary(base), static_cast<uint8_t>(AccentOf(accent)), tertiary};
        return 1;
    };
    if (lc >= 0xC0 && lc <= 0xFF && kLatin1Base[lc - 0xC0] != '-')
        return latin(kLatin1Base[lc - 0xC0], kLatin1Accent[lc - 0xC0]);
    if (lc >= 0x100 && lc <= 0x17F) return latin(kLatinABase[lc - 0x100], kLatinAAccent[lc - 0x100]);
    if (lc == 0xB9 || lc == 0xB2 || lc == 0xB3) {
        // 0xB9, 0xB2 and 0xB3 sort as the digits 1, 2 and 3 at secondary weight 1, and
        // 0x0660–0x0669 sort as 0 to 9 at secondary 2. Both therefore tie with the ASCII digits at
        // the first level.
        out[0] = {kDigitBase + (lc == 0xB9 ? 1u : lc - 0xB0), 1, 0};
        return 1;
    }
    if (lc >= 0x0660 && lc <= 0x0669) {
        out[0] = {kDigitBase + (lc - 0x0660), 2, 0};
        return 1;
    }
    if (IsCharAlpha(lc)) {
        char32_t base = lc;
        uint8_t accent = 0;
        switch (lc) {  // Greek tonos and dialytika, Cyrillic yo
        case 0x03AC: base = 0x03B1; accent = 1; break;
        case 0x03AD: base = 0x03B5; accent = 1; break;
        case 0x03AE: base = 0x03B7; accent = 1; break;
        case 0x03AF: base = 0x03B9; accent = 1; break;
        case 0x03CC: base = 0x03BF; accent = 1; break;
        case 0x03CD: base = 0x03C5; accent = 1; break;
        case 0x03CE: base = 0x03C9; accent = 1; break;
        case 0x03CA: base = 0x03B9; accent = 5; break;
        case 0x03CB: base = 0x03C5; accent = 5; break;
        case 0x0390: base = 0x03B9; accent = 15; break;
        case 0x03B0: base = 0x03C5; accent = 15; break;
        case 0x03C2: base = 0x03C3; accent = 15; break;
        case 0x0451: base = 0x0435; accent = 5; break;
        default: break;
        }
        // Other letters use their own code point as primary, after the switch has replaced a few
        // accented forms with their base letter.
        out[0] = {kLetterBase + base, accent, tertiary};
        return 1;
    }
    // Everything else is a symbol. Code points above 0xFEFF all share one primary weight and are
    // told apart only by the final comparisons.
    out[0] = {kSymbolBase + std::min<uint32_t>(lc, 0xFEFF), 0, 0};
    return 1;
}

// Walks the collation elements of a text.
class ElementCursor {
public:
    explicit ElementCursor(std::string_view s) : s_(s) {}
    bool Next(Element& e) {
        // Loops because a code point can yield no elements. Two slots suffice, since ElementsOf
        // returns at most two.
        while (index_ >= count_) {
            if (pos_ >= s_.size()) return false;
            count_ = ElementsOf(Utf8Next(s_, pos_), buf_);
            index_ = 0;
        }
        e = buf_[index_++];
        return true;
    }

private:
    std::string_view s_;
    size_t pos_ = 0;
    Element buf_[2];
    int count_ = 0, index_ = 0;
};

int SignOf(int64_t v) {
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// Compares one level of the elements of two texts.
template <class Key>
int CompareLevel(std::string_view a, std::string_view b, Key key) {
    ElementCursor ca(a), cb(b);
    Element ea, eb;
    for (;;) {
        bool ha = ca.Next(ea), hb = cb.Next(eb);
        // A text whose elements run out first sorts first.
        if (!ha || !hb) return ha ? 1 : hb ? -1 : 0;
        int64_t d = static_cast<int64_t>(key(ea)) - static_cast<int64_t>(key(eb));
        if (d) return SignOf(d);
    }
}

int CompareIgnorables(std::string_view a, std::string_view b) {
    std::u32string ia, ib;
    for (size_t p = 0; p < a.size();)
        if (char32_t c = Utf8Next(a, p); IsIgnorable(c)) ia.push_back(c);
    for (size_t p = 0; p < b.size();)
        if (char32_t c = Utf8Next(b, p); IsIgnorable(c)) ib.push_back(c);
    // Compares only the sequences of ignorable code points, so co-op sorts after coop once every
    // level ties.
    return SignOf(ia.compare(ib));
}

std::string FoldText(std::string_view s) {
    return MapCodePoints(s, Fold);
}

// Levels are tried in turn until one differs: primary, secondary, tertiary (skipped when case is
// ignored), the ignorables, then the folded or raw text. Only identical texts, or identically
// folded ones, compare equal. Example: a and A tie on the first two levels, and a comes first on
// the tertiary one.
int BuiltinCompare(std::string_view a, std::string_view b, bool ignoreCase) {
    if (int d = CompareLevel(a, b, [](const Element& e) { return e.Primary; })) return d;
    if (int d = CompareLevel(a, b, [](const Element& e) { return e.Secondary; })) return d;
    if (!ignoreCase)
        if (int d = CompareLevel(a, b, [](const Element& e) { return e.Tertiary; })) return d;
    if (int d = CompareIgnorables(a, b)) return d;
    if (ignoreCase) return SignOf(FoldText(a).compare(FoldText(b)));
    return SignOf(a.compare(b));
}

struct CollationState {
    std::mutex Mutex;
    bool Resolved = false;
    std::string Name;
    locale_t Locale = nullptr;                 // null: the built-in collation
    std::vector<locale_t> Keep;                 // locales stay valid for comparisons under way
    ~CollationState() {
        for (locale_t kept : Keep) freelocale(kept);
    }
};

CollationState& Collation() {
    static CollationState state;
    return state;
}

bool IsPlainLocale(const std::string& name) {
    return name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0;
}

locale_t CurrentCollationLocale() {
    CollationState& st = Collation();
    std::lock_guard<std::mutex> lock(st.Mutex);
    // Resolved lazily under the mutex, so the first comparison after SetCollationLocale recomputes
    // the locale. An explicit name wins; otherwise the first non-empty value of LC_ALL, LC_COLLATE
    // and LANG is used.
    if (!st.Resolved) {
        st.Resolved = true;
        std::string name = st.Name;
        if (name.empty())
            for (const char* var : {"LC_ALL", "LC_COLLATE", "LANG"})
                if (const char* v = std::getenv(var); v && *v) {
                    name = v;
                    break;
                }
        st.Locale = nullptr;
        // C, POSIX, C.* and an empty name select the built-in collation, and so does a name
        // newlocale cannot load, since Locale then stays null. Every loaded locale is kept until
        // the state is destroyed, so one handed out earlier stays usable after a switch.
        if (!IsPlainLocale(name)) {
            st.Locale = newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(nullptr));
            if (st.Locale) st.Keep.push_back(st.Locale);
        }
    }
    return st.Locale;
}

std::wstring ToWide(std::string_view s, bool fold) {
    std::wstring w;
    w.reserve(s.size());
    for (size_t p = 0; p < s.size();) {
        char32_t c = Utf8Next(s, p);
        // When folding, each code point is folded before it is widened.
        w.push_back(static_cast<wchar_t>(fold ? Fold(c) : c));
    }
    return w;
}

// Appends the Bytes low bytes of Value, most significant first.
void AppendBigEndian(std::string& key, uint32_t value, int bytes) {
    // Example: value 0x012345 with 3 bytes appends 0x01, 0x23 and 0x45.
    for (int i = bytes - 1; i >= 0; --i) key.push_back(static_cast<char>(value >> (8 * i)));
}

// One level of the built-in collation as key bytes: each element's weight plus one in Bytes bytes,
// then a zero, which sorts before every element as a text that runs out first does.
template <class Key>
void AppendLevel(std::string& key, std::string_view s, int bytes, Key weight) {
    ElementCursor cursor(s);
    Element e;
    while (cursor.Next(e)) AppendBigEndian(key, weight(e) + 1, bytes);
    AppendBigEndian(key, 0, bytes);
}

// The levels of BuiltinCompare (case kept) one after another, then the bytes themselves.
std::string BuiltinSortKey(std::string_view s) {
    std::string key;
    key.reserve(8 * s.size() + 16);
    AppendLevel(key, s, 3, [](const Element& e) { return e.Primary; });  // below 0x150000
    AppendLevel(key, s, 1, [](const Element& e) { return uint32_t(e.Secondary); });
    AppendLevel(key, s, 1, [](const Element& e) { return uint32_t(e.Tertiary); });
    // Ignorable code points follow as three-byte values plus one, ending in zero, to match the
    // CompareIgnorables step. The raw bytes come last and break any remaining tie.
    for (size_t p = 0; p < s.size();)
        if (char32_t c = Utf8Next(s, p); IsIgnorable(c)) AppendBigEndian(key, uint32_t(c) + 1, 3);
    AppendBigEndian(key, 0, 3);
    key.append(s);
    return key;
}

// Wide characters compare as signed numbers: with the sign bit flipped, as unsigned bytes.
void AppendWide(std::string& key, wchar_t c) {
    AppendBigEndian(key, static_cast<uint32_t>(c) ^ 0x80000000u, 4);
}

int CollateCompare(std::string_view a, std::string_view b, bool ignoreCase) {
    locale_t loc = CurrentCollationLocale();
    if (!loc) return BuiltinCompare(a, b, ignoreCase);
    // With a locale, case is ignored by folding both texts first. wcscoll_l decides, and a plain
    // code-unit comparison breaks its ties, so only equal wide texts compare equal.
    std::wstring wa = ToWide(a, ignoreCase), wb = ToWide(b, ignoreCase);
    if (int d = SignOf(wcscoll_l(wa.c_str(), wb.c_str(), loc))) return d;
    return SignOf(wa.compare(wb));
}

}  // namespace

void SetCollationLocale(const std::string& Name) {
    CollationState& st = Collation();
    std::lock_guard<std::mutex> lock(st.Mutex);
    st.Name = Name;
    // Only marks the state unresolved; the locale is looked up on the next comparison or sort key.
    st.Resolved = false;
}

Integer AnsiCompareStr(std::string_view S1, std::string_view S2) {
    return CollateCompare(S1, S2, false);
}

std::string AnsiSortKey(std::string_view S) {
    locale_t loc = CurrentCollationLocale();
    if (!loc) return BuiltinSortKey(S);
    // The locale's transformed text (its order is the locale comparison's, ending at the first
    // null character as the comparison does) and its end, then the characters that break ties.
    const std::wstring wide = ToWide(S, false);
    // Starts with a guess of four units per character. wcsxfrm_l returns the full length it needs,
    // and when that does not fit, the call is repeated with exactly enough room plus the
    // terminator.
    std::wstring transformed(4 * wide.size() + 16, L'\0');
    size_t length = wcsxfrm_l(transformed.data(), wide.c_str(), transformed.size(), loc);
    if (length >= transformed.size()) {
        transformed.assign(length + 1, L'\0');
        length = wcsxfrm_l(transformed.data(), wide.c_str(), transformed.size(), loc);
    }
    transformed.resize(length);
    std::string key;
    key.reserve(4 * (transformed.size() + wide.size() + 1));
    for (wchar_t c : transformed) AppendWide(key, c);
    AppendWide(key, L'\0');
    for (wchar_t c : wide) AppendWide(key, c);
    return key;
}

Integer AnsiCompareText(std::string_view S1, std::string_view S2) {
    return CollateCompare(S1, S2, true);
}

bool AnsiSameStr(std::string_view S1, std::string_view S2) {
    return S1 == S2;
}

bool AnsiSameText(std::string_view S1, std::string_view S2) {
    size_t p1 = 0, p2 = 0;
    while (p1 < S1.size() && p2 < S2.size())
        if (Fold(Utf8Next(S1, p1)) != Fold(Utf8Next(S2, p2))) return false;
    return p1 == S1.size() && p2 == S2.size();
}

bool AnsiStartsText(std::string_view SubText, std::string_view Text) {
    size_t p1 = 0, p2 = 0;
    while (p1 < SubText.size()) {
        if (p2 >= Text.size()) return false;
        // Each code point of SubText must match Text's at the same place after folding. An empty
        // SubText always matches.
        if (Fold(Utf8Next(SubText, p1)) != Fold(Utf8Next(Text, p2))) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Quoting and replacing

std::string AnsiQuotedStr(std::string_view S, char Quote) {
    std::string out;
    out.reserve(S.size() + 2);
    out.push_back(Quote);
    for (char c : S) {
        out.push_back(c);
        // Each quote inside is doubled: it's quoted with ' gives 'it''s'.
        if (c == Quote) out.push_back(c);
    }
    out.push_back(Quote);
    return out;
}

std::string QuotedStr(std::string_view S) {
    return AnsiQuotedStr(S, '\'');
}

std::string AnsiExtractQuotedStr(std::string_view S, size_t& Pos, char Quote) {
    // Returns empty and leaves Pos alone unless Pos is at a quote. Otherwise doubled quotes become
    // one, the closing quote ends the text and Pos moves past it. With no closing quote, the rest
    // of S is taken and Pos becomes its size.
    if (Pos >= S.size() || S[Pos] != Quote) return {};
    std::string out;
    size_t i = Pos + 1;
    while (i < S.size()) {
        if (S[i] == Quote) {
            if (i + 1 < S.size() && S[i + 1] == Quote) {
                out.push_back(Quote);
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        out.push_back(S[i++]);
    }
    Pos = i;
    return out;
}

std::string AnsiDequotedStr(std::string_view S, char Quote) {
    // Only text that starts and ends with Quote is dequoted. Anything after the first unpaired
    // quote inside is dropped, so 'a'b' gives a.
    if (S.size() < 2 || S.front() != Quote || S.back() != Quote) return std::string(S);
    size_t pos = 0;
    return AnsiExtractQuotedStr(S, pos, Quote);
}

std::string StringReplace(std::string_view S, std::string_view OldPattern, std::string_view NewPattern,
                          TReplaceFlags Flags) {
    // An empty pattern would match everywhere, so the text is returned unchanged.
    if (OldPattern.empty()) return std::string(S);
    const bool all = Flags.Contains(rfReplaceAll);
    std::string out;
    out.reserve(S.size());
    if (!Flags.Contains(rfIgnoreCase)) {
        size_t from = 0;
        for (;;) {
            size_t at = S.find(OldPattern, from);
            if (at == std::string_view::npos) break;
            out.append(S.substr(from, at - from));
            out.append(NewPattern);
            from = at + OldPattern.size();
            // Without rfReplaceAll only the first match is replaced.
            if (!all) break;
        }
        out.append(S.substr(from));
        return out;
    }
    // Case-insensitive: match folded code points, copy the original bytes.
    std::u32string pattern;
    for (size_t p = 0; p < OldPattern.size();) pattern.push_back(Fold(Utf8Next(OldPattern, p)));
    std::u32string text;
    std::vector<size_t> offsets;
    for (size_t p = 0; p < S.size();) {
        // offsets maps each folded code point back to its starting byte. It has one extra entry
        // for the end, so offsets[from] is valid even after a match at the very end.
        offsets.push_back(p);
        text.push_back(Fold(Utf8Next(S, p)));
    }
    offsets.push_back(S.size());
    size_t from = 0;  // in code points
    for (;;) {
        size_t at = text.find(pattern, from);
        if (at == std::u32string::npos) break;
        // Text between matches is copied from the original bytes, so its case and form are kept.
        out.append(S.substr(offsets[from], offsets[at] - offsets[from]));
        out.append(NewPattern);
        from = at + pattern.size();
        if (!all) break;
    }
    out.append(S.substr(offsets[from]));
    return out;
}

// ---------------------------------------------------------------------------------------------
// 1-based substring routines

Integer Pos(std::string_view Substr, std::string_view S) {
    return PosEx(Substr, S, 1);
}

Integer PosEx(std::string_view Substr, std::string_view S, Integer Offset) {
    // Offset is 1-based and must lie inside S. The result is the 1-based match position, or 0.
    // Example: PosEx(b, abcb, 3) gives 4.
    if (Substr.empty() || Offset < 1 || static_cast<size_t>(Offset) > S.size()) return 0;
    size_t at = S.find(Substr, static_cast<size_t>(Offset) - 1);
    return at == std::string_view::npos ? 0 : static_cast<Integer>(at) + 1;
}

std::string Copy(std::string_view S, Integer Index, Integer Count) {
    if (Index < 1) Index = 1;
    // An Index below 1 is treated as 1, and a Count past the end is clipped, so Copy(abc, 2, 10)
    // gives bc.
    if (Count <= 0 || static_cast<size_t>(Index) > S.size()) return {};
    return std::string(S.substr(static_cast<size_t>(Index) - 1, static_cast<size_t>(Count)));
}

void Delete(std::string& S, Integer Index, Integer Count) {
    // Unlike Copy, an Index below 1 deletes nothing.
    if (Index < 1 || static_cast<size_t>(Index) > S.size() || Count <= 0) return;
    S.erase(static_cast<size_t>(Index) - 1, static_cast<size_t>(Count));
}

void Insert(std::string_view Source, std::string& S, Integer Index) {
    if (Index < 1) Index = 1;
    // Index is clamped to the range 1 through length plus one, so a large Index appends.
    size_t at = std::min(static_cast<size_t>(Index) - 1, S.size());
    S.insert(at, Source);
}

std::string StringOfChar(char Ch, Integer Count) {
    return Count > 0 ? std::string(static_cast<size_t>(Count), Ch) : std::string();
}

bool IsDelimiter(std::string_view Delimiters, std::string_view S, Integer Index) {
    if (Index < 1 || static_cast<size_t>(Index) > S.size()) return false;
    return Delimiters.find(S[static_cast<size_t>(Index) - 1]) != std::string_view::npos;
}

Integer LastDelimiter(std::string_view Delimiters, std::string_view S) {
    size_t at = S.find_last_of(Delimiters);
    return at == std::string_view::npos ? 0 : static_cast<Integer>(at) + 1;
}

std::string AdjustLineBreaks(std::string_view S, TTextLineBreakStyle Style) {
    const char* lineBreak = Style == tlbsCRLF ? "\r\n" : "\n";
    std::string out;
    out.reserve(S.size() + S.size() / 16);
    for (size_t i = 0; i < S.size(); ++i) {
        char c = S[i];
        if (c == '\r' || c == '\n') {
            char other = c == '\r' ? '\n' : '\r';
            // CR LF and LF CR each count as one break, a lone CR or LF as one, and CR CR as two.
            // Every break becomes lineBreak. TStrings::SetText, by contrast, counts LF CR as two
            // breaks.
            if (i + 1 < S.size() && S[i + 1] == other) ++i;
            out += lineBreak;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Decimal form of floating values

namespace {

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// True when x (positive) lies exactly halfway between two multiples of 10^-q.
bool IsHalfway(double x, int q) {
    if (q >= 0) {
        // For q above 1100, x times 2^(q+1) is an even integer for every positive double, so no
        // halfway case is possible.
        if (q > 1100) return false;
        // x * 10^q = k + 1/2 exactly when x * 2^(q+1) is an odd integer.
        double m = std::ldexp(x, q + 1);
        return m == std::floor(m) && std::fmod(m, 2.0) == 1.0;
    }
    int r = -q;
    // Negative q checks the remainder modulo 10^r. Example: 15 with q = -1 leaves 5, so it lies
    // halfway between 10 and 20.
    if (r > 22) return false;
    return std::fmod(x, kPowersOfTen[r]) == 5 * kPowersOfTen[r - 1];
}

}  // namespace

// Gives the digits and decimal exponent of Value rounded to at most Precision significant digits
// and at most Decimals places after the point, where Value equals 0.Digits times 10^Exponent. NaN
// and infinity come back as Special with exponents 0x8000 and 0x7FFF. Zero, and values that round
// to zero, come back with no digits.
TFloatRec FloatToDecimal(double Value, Integer Precision, Integer Decimals) {
    TFloatRec r;
    if (std::isnan(Value)) {
        r.Special = true;
        r.Exponent = 0x8000;
        return r;
    }
    if (std::isinf(Value)) {
        r.Special = true;
        r.Exponent = 0x7FFF;
        r.Negative = Value < 0;
        return r;
    }
    if (Value == 0) return r;
    double x = std::fabs(Value);
    Precision = std::clamp(Precision, 1, 20);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.16e", x);
    const int e = std::atoi(std::strchr(buf, 'e') + 1);  // x = d.ddd * 10^e
    // The digit count is the smaller of Precision and the number of digits up to Decimals places.
    // Example: 123.456 with Precision 15 and Decimals 2 has e = 2 and keeps 5 digits, giving 12346
    // with Exponent 3.
    const Int64 digits = std::min<Int64>(Precision, Int64(e) + 1 + Decimals);
    if (digits < 0) return r;
    if (digits == 0) {
        // Below one unit of the last decimal: it rounds to 0 or to that unit.
        bool up;
        // Example: 0.004 with 2 decimals has e = -3 and no digits; printed to 2 places it shows
        // 0.00, so the result is zero. 0.006 prints 0.01 and becomes Digits 1 with Exponent -1.
        if (Decimals == 0) {
            up = x >= 0.5;
        } else {
            std::snprintf(buf, sizeof buf, "%.*f", static_cast<int>(std::min(Decimals, 40)), x);
            up = buf[std::strlen(buf) - 1] == '1';
        }
        if (!up) return r;
        r.Negative = Value < 0;
        r.Digits = "1";
        r.Exponent = 1 - Decimals;
        return r;
    }
    const int p = static_cast<int>(digits);
    // printf rounds exact ties by the current rounding mode, which normally prints 0.125 to two
    // places as 0.12. A halfway value is therefore nudged up one ulp, so it rounds away from zero
    // and gives 0.13.
    double y = IsHalfway(x, p - 1 - e) ? std::nextafter(x, HUGE_VAL) : x;
    std::snprintf(buf, sizeof buf, "%.*e", p - 1, y);
    const char* ePos = std::strchr(buf, 'e');
    for (const char* c = buf; c < ePos; ++c)
        if (*c >= '0' && *c <= '9') r.Digits.push_back(*c);
    while (!r.Digits.empty() && r.Digits.back() == '0') r.Digits.pop_back();
    // The exponent is read from the rounded print, so a carry is reflected: 9.99 kept to one digit
    // prints 1e+01 and gives Digits 1 with Exponent 2. Trailing zeros are dropped first.
    r.Exponent = std::atoi(ePos + 1) + 1;
    r.Negative = Value < 0;
    return r;
}

// ---------------------------------------------------------------------------------------------
// Format

namespace {

std::string IntegerText(UInt64 magnitude, bool negative, int minDigits) {
    std::string digits = lumora_detail::UnsignedToStr(magnitude);
    // Pads with zeros to minDigits (at most 64) before the sign is added. Example: 42, negative,
    // with 5 gives -00042.
    if (minDigits > 0 && static_cast<int>(digits.size()) < minDigits)
        digits.insert(0, static_cast<size_t>(std::min(minDigits, 64)) - digits.size(), '0');
    return negative ? "-" + digits : digits;
}

class Formatter {
public:
    Formatter(std::string_view fmt, const TVarRec* args, size_t count) : fmt_(fmt), args_(args), count_(count) {}

    std::string Run() {
        std::string out;
        out.reserve(fmt_.size() + 16);
        const size_t n = fmt_.size();
        while (i_ < n) {
            // Literal text is copied up to each %. %% gives one %, and a % at the very end raises
            // EConvertError.
            size_t pct = fmt_.find('%', i_);
            if (pct == std::string_view::npos) pct = n;
            out.append(fmt_.substr(i_, pct - i_));
            i_ = pct;
            if (i_ >= n) break;
            ++i_;
            if (i_ >= n) Invalid();
            if (fmt_[i_] == '%') {
                out.push_back('%');
                ++i_;
                continue;
            }
            Directive(out);
        }
        return out;
    }

private:
    [[noreturn]] void Invalid() const {
        throw EConvertError("Format '" + std::string(fmt_) + "' invalid or incompatible with argument");
    }

    const TVarRec& NextArg() {
        if (arg_ >= count_) throw EConvertError("No argument for format '" + std::string(fmt_) + "'");
        return args_[arg_++];
    }

    // Digits or "*" (the next argument, which must be an integer).
    bool Number(Int64& value) {
        // A * takes its value from the next argument, which must be an integer kind. Typed digits
        // saturate at 0x7FFFFFFF.
        if (i_ < fmt_.size() && fmt_[i_] == '*') {
            ++i_;
            const TVarRec& a = NextArg();
            if (a.Kind != TVarRec::vtInteger && a.Kind != TVarRec::vtInt64) Invalid();
            value = a.VInt64;
            return true;
        }
        if (i_ >= fmt_.size() || fmt_[i_] < '0' || fmt_[i_] > '9') return false;
        value = 0;
        while (i_ < fmt_.size() && fmt_[i_] >= '0' && fmt_[i_] <= '9') {
            value = std::min<Int64>(value * 10 + (fmt_[i_] - '0'), 0x7FFFFFFF);
            ++i_;
        }
        return true;
    }

    void Directive(std::string& out) {
        bool left = false;
        Int64 width = -1, precision = -1, v = 0;
        bool haveFirst = Number(v);
        // A number followed by ':' is an argument index. It moves the argument cursor, and later
        // directives continue from there. Example: %1:s %0:s %s takes arguments 1, 0 and then 1.
        if (i_ < fmt_.size() && fmt_[i_] == ':') {
            if (!haveFirst || v < 0) Invalid();
            arg_ = static_cast<size_t>(v);
            ++i_;
            haveFirst = false;
        }
        if (haveFirst) {
            width = v;
        } else {
            // A '-' for left alignment is read only when no number came first, so it must come
            // right after % or after the index.
            if (i_ < fmt_.size() && fmt_[i_] == '-') {
                left = true;
                ++i_;
            }
            if (Number(v)) width = v;
        }
        if (i_ < fmt_.size() && fmt_[i_] == '.') {
            ++i_;
            // A '.' with no number means precision 0. A negative * precision counts as no
            // precision.
            precision = Number(v) ? v : 0;
            if (precision < 0) precision = -1;
        }
        if (i_ >= fmt_.size()) Invalid();
        char type = fmt_[i_++];
        // Type letters are case-insensitive.
        if (type >= 'a' && type <= 'z') type = static_cast<char>(type - 32);
        const TVarRec& a = NextArg();
        std::string text = Convert(type, a, static_cast<int>(std::min<Int64>(precision, 0x7FFF)));
        // Width counts code points, not bytes. Padding is spaces, capped at 1<<20, and a zero or
        // negative width pads nothing.
        if (width > 0) {
            Integer len = Utf8Length(text);
            if (len < width) {
                std::string pad(static_cast<size_t>(std::min<Int64>(width - len, 1 << 20)), ' ');
                text = left ? text + pad : pad + text;
            }
        }
        out += text;
    }

    std::string Convert(char type, const TVarRec& a, int precision) {
        const bool isInt = a.Kind == TVarRec::vtInteger || a.Kind == TVarRec::vtInt64;
        const bool isFloat = a.Kind == TVarRec::vtExtended;
        switch (type) {
        case 'D': {
            if (!isInt) Invalid();
            bool neg = a.VInt64 < 0;
            // The magnitude is taken in UInt64 so that the minimum Int64 negates without overflow.
            // Precision sets the minimum digit count.
            UInt64 mag = neg ? 0 - static_cast<UInt64>(a.VInt64) : static_cast<UInt64>(a.VInt64);
            return IntegerText(mag, neg, precision);
        }
        case 'U': {
            if (!isInt) Invalid();
            // A 32-bit argument is read as its unsigned bit pattern: %u of -1 gives 4294967295,
            // and %x gives FFFFFFFF.
            UInt64 mag = a.Kind == TVarRec::vtInteger ? static_cast<uint32_t>(a.VInt64) : static_cast<UInt64>(a.VInt64);
            return IntegerText(mag, false, precision);
        }
        case 'X': {
            if (!isInt) Invalid();
            UInt64 bits =
                a.Kind == TVarRec::vtInteger ? static_cast<uint32_t>(a.VInt64) : static_cast<UInt64>(a.VInt64);
            return lumora_detail::HexDigits(bits, precision);
        }
        // Defaults: E and G use 15 significant digits, F and N use 2 decimals, and M uses the
        // currency decimals from FormatSettings.
        case 'E':
            if (!isFloat) Invalid();
            return FloatToStrF(a.VExtended, ffExponent, precision < 0 ? 15 : precision, 3);
        case 'F':
            if (!isFloat) Invalid();
            return FloatToStrF(a.VExtended, ffFixed, 18, precision < 0 ? 2 : precision);
        case 'N':
            if (!isFloat) Invalid();
            return FloatToStrF(a.VExtended, ffNumber, 18, precision < 0 ? 2 : precision);
        case 'G':
            if (!isFloat) Invalid();
            return FloatToStrF(a.VExtended, ffGeneral, precision < 0 ? 15 : precision, 3);
        case 'M':
            if (!isFloat) Invalid();
            return FloatToStrF(a.VExtended, ffCurrency, 18,
                               precision < 0 ? FormatSettings.CurrencyDecimals : precision);
        case 'P':
            if (a.Kind != TVarRec::vtPointer) Invalid();
            // Pointers print as hex padded to two digits per byte of a pointer.
            return lumora_detail::HexDigits(reinterpret_cast<uintptr_t>(a.VPointer), 2 * sizeof(void*));
        case 'S':
            if (a.Kind != TVarRec::vtString && a.Kind != TVarRec::vtChar) Invalid();
            // A precision cuts the string to that many code points.
            return precision >= 0 ? Utf8Copy(a.VString, 1, precision) : a.VString;
        default:
            Invalid();
        }
    }

    std::string_view fmt_;
    const TVarRec* args_;
    size_t count_;
    size_t i_ = 0;
    size_t arg_ = 0;
};

}  // namespace

std::string Format(std::string_view Fmt, std::initializer_list<TVarRec> Args) {
    // Both overloads run one Formatter over a contiguous argument array.
    return Formatter(Fmt, Args.begin(), Args.size()).Run();
}

std::string Format(std::string_view Fmt, const std::vector<TVarRec>& Args) {
    return Formatter(Fmt, Args.data(), Args.size()).Run();
}
