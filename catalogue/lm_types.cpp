/*
 * Implements the vocabulary declared in lm_types.h with free functions that share only the
 * constant kind table below. File kinds go through that table in both directions. A record is
 * emptied or refilled from a full path. A cache key joins two hashes of the name around the file
 * date's digits. The rest are small text, number and rectangle helpers. MakeCacheKey depends on
 * NameHash31 and NameWordSumHash, so changing either hash changes every key the caches file images
 * under.
 */
#include "catalogue/lm_types.h"

#include <cmath>

#include "framework/file_utils.h"
#include "framework/formatting.h"
#include "framework/sysutils.h"

// ---------------------------------------------------------------------------------------------
// File kinds

namespace {

// One row per stored kind; lookups scan it in order and take the first match.
struct TKindCode {
    TLMFileTypes Kind;
    Integer Code;
    const char* Caption;
};
// The codes skip 6 and 7, and the enum order is not the code order (lmSound is third in the enum
// but stores 4). lmnone has no row, so it falls to each lookup's default.
constexpr TKindCode kKinds[] = {
    {lmImage, 1, "Image file"},   {lmText, 2, "Text file"},     {lmVideo, 3, "Video file"}, {lmSound, 4, "Sound file"},
    {lmOffice, 5, "Office file"}, {lmCustom, 8, "Custom file"}, {lmOther, 9, "Other file"},
};

}  // namespace

TLMFileTypes IntToLMFileType(Integer Code) {
    for (const TKindCode& row : kKinds)
        if (row.Code == Code) return row.Kind;
    return lmnone;
}

Integer LMFileTypeToInt(TLMFileTypes Kind) {
    for (const TKindCode& row : kKinds)
        if (row.Kind == Kind) return row.Code;
    return -1;
}

std::string LMFileTypeToStr(TLMFileTypes Kind) {
    for (const TKindCode& row : kKinds)
        if (row.Kind == Kind) return row.Caption;
    return "Unknown file";
}

// ---------------------------------------------------------------------------------------------
// The record of one file

void ClearFileRecord(TFileRecord& Rec) {
    // Saves KeyID before the record is reset to its defaults, then restores it.
    const Integer key = Rec.KeyID;
    Rec = TFileRecord{};
    Rec.KeyID = key;
}

void FileRecordFromPath(TFileRecord& Rec, const std::string& FullName) {
    Rec.FullName = FullName;
    // -1 is the record's empty mark: the path has not been looked up, so any earlier PathID no
    // longer holds.
    Rec.PathID = -1;
    Rec.Name = ExtractFileName(FullName);
    Rec.Path = AddTrailingDelimiter(ExtractFilePath(FullName));
}

// ---------------------------------------------------------------------------------------------
// The cache key

Cardinal NameHash31(const std::string& FileName) {
    Cardinal h = 0;
    // Over unsigned 32-bit arithmetic this wraps. For "abc": 97, then 97*31+98 = 3105, then
    // 3105*31+99 = 96354.
    for (unsigned char c : FileName) h = h * 31u + c;
    return h & 0x7FFFFFFu;
}

Cardinal NameWordSumHash(const std::string& FileName) {
    if (FileName.empty()) return 0;
    std::string bytes(4, '\0');
    const Cardinal length = Cardinal(FileName.size());
    for (int i = 0; i < 4; ++i) bytes[i] = char((length >> (8 * i)) & 0xFF);
    bytes += FileName;
    // The number of 4-byte words needed to cover the name. Words are taken from the end backwards,
    // so when the length is not a multiple of 4 the first word reaches into the length prefix.
    const size_t words = (FileName.size() - 1) / 4 + 1;
    Cardinal sum = 0;
    for (size_t k = 1; k <= words; ++k) {
        const size_t at = bytes.size() - 4 * k;
        Cardinal word = 0;
        // Assembles the word little-endian. For "abc", bytes are 03 00 00 00 61 62 63 and the
        // single word starts at byte 3, giving 0x63626100.
        for (int i = 0; i < 4; ++i) word |= Cardinal(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
        sum += word;
    }
    // 0x6362 ^ 0x6100 = 0x262 = 610, the "F610" of "abc".
    return (sum >> 16) ^ (sum & 0xFFFFu);
}

std::string MakeCacheKey(const std::string& FileName, TDateTime FileDate) {
    std::string date;
    if (FileDate != 0) {
        try {
            date = FloatToStrF(FileDate, ffFixed, 10, 5);
            // The date has five decimals, and its first two characters are dropped. For example,
            // 45123.5 gives "45123.50000", then "123.50000", and after the point is removed,
            // "12350000".
            date.erase(0, std::min<size_t>(2, date.size()));
            date = StringReplace(date, ".", "", {rfReplaceAll});
        } catch (const Exception&) {
            // A formatting failure leaves the key without its date part rather than failing.
            date.clear();
        }
    }
    return IntToStr(NameHash31(FileName)) + date + "F" + IntToStr(NameWordSumHash(FileName));
}

// ---------------------------------------------------------------------------------------------
// Texts and numbers

std::string BoolToText(bool B) { return B ? "True" : "False"; }

bool TextToBoolDef(const std::string& S, bool Default) {
    if (SameText(S, "TRUE")) return true;
    if (SameText(S, "FALSE")) return false;
    return Default;
}

Integer StrToIntRange(const std::string& S, Integer Min, Integer Max, Integer Default) {
    Integer value = 0;
    if (!TryStrToInt(S, value) || value < Min || value > Max) return Default;
    return value;
}

std::string FileSizeToStr(Int64 Size, Integer Level) {
    const std::string plain = IntToStr(Size);
    const Int64 digits = Int64(plain.size());
    // Level 0 sends every size to MB or KB. Level 1 with 5,000,000 has 7 digits (more than 6), so
    // b = 5,000,512, which is below 10 MB, giving "4.77 MB".
    if (digits > 6 * Int64(Level) && Size >= 1048576) {
        const Int64 b = Size + 512;
        if (b < 10485760) return Format("%.2f", {double(b) / 1048576.0}) + " MB";
        return IntToStr(b / 1048576) + " MB";
    }
    // Adding 512 rounds to the nearest KB: 2048 at level 1 gives (2048+512)/1024 = 2 KB.
    if (digits > 3 * Int64(Level)) return IntToStr((Size + 512) / 1024) + " KB";
    // Every group of three digits is set off, also in the sizes past 999,999,999 that 64-bit
    // totals reach.
    std::string text = plain;
    // Skips a minus sign so no separator follows it. For "-123456", one comma goes in at 4, giving
    // "-123,456".
    const size_t first = text[0] == '-' ? 1 : 0;
    for (size_t at = text.size(); at > first + 3; at -= 3) text.insert(at - 3, ",");
    return text + " bytes";
}

std::string MoveCopyWord(bool IsMove, bool Capitalised) {
    if (IsMove) return Capitalised ? "Move" : "move";
    return Capitalised ? "Copy" : "copy";
}

void IncWrap(Integer& N, Integer Max) {
    ++N;
    // With Max 3, N = 3 becomes 0.
    if (N > Max) N = 0;
}

Integer LargerOf(Integer A, Integer B) { return A > B ? A : B; }
Integer SmallerOf(Integer A, Integer B) { return A < B ? A : B; }
// The product is taken in 64 bits so large values do not overflow before the division; the
// quotient truncates toward zero.
Integer PercentOf(Integer Value, Integer Percent) { return Integer(Int64(Value) * Percent / 100); }

Integer PercentRatio(Integer Part, Integer Whole) {
    if (Whole == 0) return 0;
    return Integer(Int64(Part) * 100 / Whole);
}

std::string RemoveAllSubstr(const std::string& S, const std::string& Sub) {
    if (Sub.empty()) return S;
    std::string text = S;
    // Each search restarts at the front, so pieces joined by an erase are removed too: "aabb"
    // without "ab" becomes "ab", then "".
    for (size_t at = text.find(Sub); at != std::string::npos; at = text.find(Sub)) text.erase(at, Sub.size());
    return text;
}

std::string DeleteLeadingChars(const std::string& S, Integer N) {
    if (N <= 0) return S;
    // Utf8Copy counts characters from 1, so copying from N + 1 drops exactly N characters.
    return Utf8Copy(S, N + 1);
}

std::string TextAfter(const std::string& S, const std::string& Sep) {
    const size_t at = Sep.empty() ? std::string::npos : S.find(Sep);
    if (at == std::string::npos) return S;
    return S.substr(at + 1);
}

std::string ReplaceDelimiter(const std::string& S, char Delim, const std::string& Terminator) {
    if (S.empty() || S == std::string(1, Delim)) return {};
    std::string text = S;
    // Closing the last item with Delim lets the loop end each item the same way. For "a,b" this
    // gives "a\r\nb\r\n", and ",a" keeps its empty first item.
    if (text.back() != Delim) text += Delim;
    std::string result;
    size_t start = 0;
    for (size_t at = text.find(Delim); at != std::string::npos; at = text.find(Delim, start)) {
        result += text.substr(start, at - start) + Terminator;
        start = at + 1;
    }
    return result;
}

std::string DelimitedToLines(const std::string& S, char Delim) { return ReplaceDelimiter(S, Delim, "\r\n"); }

// ---------------------------------------------------------------------------------------------
// Geometry

TRect FitRectInBox(Integer W, Integer H, Integer BoxW, Integer BoxH, Integer Left, Integer Top, bool Stretch,
                   bool Shrink, bool CenterV, bool CenterH) {
    if (W <= 0 || H <= 0 || BoxW <= 0 || BoxH <= 0) return Rect(Left, Top, 0, 0);
    const double rw = double(W) / BoxW;
    const double rh = double(H) / BoxH;
    // The side with the larger ratio to its box limits the fit; on a tie the height limits.
    const bool widthLimits = rw > rh;
    const bool larger = widthLimits ? W > BoxW : H > BoxH;
    Integer newW = W;
    Integer newH = H;
    // For a 400 x 200 picture in a 100 x 100 box, r = 4 and the result is 100 x 50 when Shrink is
    // set.
    if (larger ? Shrink : Stretch) {
        const double r = widthLimits ? rw : rh;
        newW = Integer(std::nearbyint(W / r));
        newH = Integer(std::nearbyint(H / r));
    }
    // Centres only when the box exceeds the picture by more than one pixel. In the 100 x 50 case
    // Top moves down by 25 and Left stays put.
    if (CenterV && BoxH - 1 > newH) Top += Integer(std::nearbyint(BoxH / 2.0 - newH / 2.0));
    if (CenterH && BoxW - 1 > newW) Left += Integer(std::nearbyint(BoxW / 2.0 - newW / 2.0));
    return Rect(Left, Top, Left + newW, Top + newH);
}
