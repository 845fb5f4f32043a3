// The rich-text document's own operations and the plain text codec (UTF-8 or Windows-1252, with
// the line breaks the file had).

#include "framework/rich_text.h"

#include <algorithm>

#include "framework/large_blocks.h"
#include "framework/sysutils.h"

namespace {

// Windows-1252 from 0x80 to 0x9F; the five bytes it leaves unassigned keep their C1 code points.
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Strict UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
bool ValidUtf8(std::string_view S) {
    // Reads one sequence per step: the lead byte sets its length and the smallest code point that
    // length may carry, so the overlong C0 80 decodes to 0, below 0x80, and fails.
    size_t i = 0;
    const size_t n = S.size();
    while (i < n) {
        const uint8_t b = uint8_t(S[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        int len;
        char32_t min;
        char32_t c;
        if ((b & 0xE0) == 0xC0) {
            len = 2;
            min = 0x80;
            c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3;
            min = 0x800;
            c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4;
            min = 0x10000;
            c = b & 0x07;
        } else {
            // A continuation byte (10xxxxxx) or a byte from F8 up cannot start a sequence.
            return false;
        }
        // A sequence cut short by the end of the data fails instead of reading past it.
        if (i + size_t(len) > n) return false;
        for (int k = 1; k < len; ++k) {
            const uint8_t t = uint8_t(S[i + size_t(k)]);
            if ((t & 0xC0) != 0x80) return false;
            c = (c << 6) | (t & 0x3F);
        }
        // E.g. ED A0 80 decodes to 0xD800, a surrogate, and F4 90 80 80 to 0x110000, past the
        // range; both fail.
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += size_t(len);
    }
    return true;
}

}  // namespace

char32_t Windows1252ToChar(uint8_t Byte) {
    // Only 0x80 to 0x9F go through the table; every other byte is the code point of the same
    // value, so 0xE9 stays U+00E9.
    return Byte >= 0x80 && Byte < 0xA0 ? char32_t(kHigh1252[Byte - 0x80]) : char32_t(Byte);
}

int CharToWindows1252(char32_t Ch) {
    // Code points that are their own byte return at once; the rest are looked up, so U+20AC gives
    // 0x80 + 0 = 0x80, while U+0080, which the table does not hold, gives -1.
    if (Ch < 0x80 || (Ch >= 0xA0 && Ch <= 0xFF)) return int(Ch);
    for (int i = 0; i < 32; ++i)
        if (char32_t(kHigh1252[i]) == Ch) return 0x80 + i;
    return -1;
}

char32_t RichTextChar(char32_t Ch) {
    if ((Ch < 0x20 && Ch != U'\t') || Ch == 0x7F) return 0;
    if (Ch >= 0xD800 && Ch <= 0xDFFF) return 0xFFFD;
    return Ch;
}

std::string TRichParagraph::Text() const {
    std::string s;
    // Runs are joined as they stand, with no separator between them.
    for (const TRichRun& r : Runs) s += r.Text;
    return s;
}

std::string TRichDocument::PlainText(std::string_view Break) const {
    std::string s;
    for (size_t i = 0; i < Paragraphs.size(); ++i) {
        // No break follows the last paragraph: paragraphs "a" and "b" with Break CR LF give a, CR
        // LF, b.
        if (i > 0) s += Break;
        for (const TRichRun& r : Paragraphs[i].Runs) s += r.Text;
    }
    return s;
}

void TRichDocument::Append(std::string_view Text, const TRichCharFormat& Format) {
    // An empty Text still creates the first paragraph, so after any Append the document has one.
    if (Paragraphs.empty()) NewParagraph();
    if (Text.empty()) return;
    std::vector<TRichRun>& runs = Paragraphs.back().Runs;
    if (!runs.empty() && runs.back().Format == Format) runs.back().Text += Text;
    else runs.push_back({std::string(Text), Format});
}

void TRichDocument::NewParagraph(const TRichParaFormat& Format) {
    Paragraphs.emplace_back();
    Paragraphs.back().Format = Format;
}

void EndAtLastLine(TRichDocument& Doc) {
    // A lone paragraph stays even when empty, so an empty text remains one empty paragraph.
    if (Doc.Paragraphs.size() < 2) return;
    const TRichParagraph& last = Doc.Paragraphs.back();
    // (One the user gave a format of its own is a paragraph of the rich text.)
    if (last.Format == TRichParaFormat{} && last.Text().empty()) Doc.Paragraphs.pop_back();
}

std::u32string DecodePlainText(std::string_view Data, TPlainTextEncoding& Encoding) {
    Encoding = {};
    std::u32string text;
    // Room too for each LF to become CR LF, as a memo keeps its breaks, and for the edits after.
    ReserveOnLargePages(text, WithEditRoom(Data.size() + size_t(std::count(Data.begin(), Data.end(), '\n'))));
    // A byte order mark settles UTF-8 without validating the rest, which then goes through
    // Utf8Next.
    if (Data.substr(0, 3) == "\xEF\xBB\xBF") {
        Encoding.Charset = TPlainTextEncoding::ceUtf8Bom;
        Data.remove_prefix(3);
    } else if (!ValidUtf8(Data)) {
        Encoding.Charset = TPlainTextEncoding::ceWindows1252;
    }
    bool breakSeen = false;
    auto lineBreak = [&](TPlainTextEncoding::TBreak b) {
        if (!breakSeen) Encoding.Break = b;
        breakSeen = true;
        text.push_back(U'\n');
    };
    const bool cp1252 = Encoding.Charset == TPlainTextEncoding::ceWindows1252;
    for (size_t i = 0; i < Data.size();) {
        const char c = Data[i];
        if (c == '\r') {
            // CR LF is taken as one break; e.g. a, CR LF, b, LF, c keeps lbCRLF, the first style
            // met, and decodes to a, LF, b, LF, c.
            const bool crlf = i + 1 < Data.size() && Data[i + 1] == '\n';
            lineBreak(crlf ? TPlainTextEncoding::lbCRLF : TPlainTextEncoding::lbCR);
            i += crlf ? 2 : 1;
        } else if (c == '\n') {
            lineBreak(TPlainTextEncoding::lbLF);
            ++i;
        } else if (static_cast<unsigned char>(c) < 0x80) {
            text.push_back(char32_t(c));
            ++i;
        } else if (cp1252) {
            text.push_back(Windows1252ToChar(uint8_t(c)));
            ++i;
        } else {
            text.push_back(Utf8Next(Data, i));
        }
    }
    return text;
}

std::string EncodePlainText(std::u32string_view Text, TPlainTextEncoding Encoding) {
    // A single character without a Windows-1252 byte switches the whole text to UTF-8 before any
    // byte is written, so the output never mixes encodings.
    if (Encoding.Charset == TPlainTextEncoding::ceWindows1252)
        for (char32_t c : Text)
            if (CharToWindows1252(c) < 0) {
                Encoding.Charset = TPlainTextEncoding::ceUtf8;
                break;
            }
    const char* brk = Encoding.Break == TPlainTextEncoding::lbCRLF ? "\r\n"
                      : Encoding.Break == TPlainTextEncoding::lbCR ? "\r"
                                                                   : "\n";
    std::string out;
    out.reserve(Text.size() + Text.size() / 16);
    if (Encoding.Charset == TPlainTextEncoding::ceUtf8Bom) out = "\xEF\xBB\xBF";
    for (size_t i = 0; i < Text.size(); ++i) {
        const char32_t c = Text[i];
        if (c == U'\r' || c == U'\n') {
            // A CR LF pair writes one break, as does a lone CR or LF, each in the chosen style.
            if (c == U'\r' && i + 1 < Text.size() && Text[i + 1] == U'\n') ++i;
            out += brk;
        } else if (Encoding.Charset == TPlainTextEncoding::ceWindows1252) {
            // The scan above guarantees a byte for every character here, so -1 never reaches the
            // cast.
            out.push_back(char(CharToWindows1252(c)));
        } else {
            Utf8Append(out, c);
        }
    }
    return out;
}
