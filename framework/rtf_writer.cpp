// The RTF writer: code page 1252, one font table entry per face and one colour table entry per
// colour used, each paragraph ended by \par with its alignment and bullet, each run after the
// character formatting it differs in. Characters beyond ASCII are \'hh when Windows-1252 has them,
// \uN (UTF-16 units, "?" for readers without Unicode) otherwise.

#include <algorithm>

#include "framework/rich_text.h"
#include "framework/sysutils.h"

namespace {

const char* kRtfHex = "0123456789abcdef";

// Writes one byte as \'hh in lowercase hex: 233 (0xE9) gives \'e9.
void Hex(std::string& Out, int Byte) {
    Out += "\\'";
    Out += kRtfHex[(Byte >> 4) & 15];
    Out += kRtfHex[Byte & 15];
}

void Unicode(std::string& Out, char32_t Ch) {
    auto unit = [&](int u) {
        Out += "\\u";
        Out += std::to_string(u >= 0x8000 ? u - 0x10000 : u);
        Out += '?';
    };
    if (Ch >= 0x10000) {
        Ch -= 0x10000;
        unit(int(0xD800 + (Ch >> 10)));
        unit(int(0xDC00 + (Ch & 0x3FF)));
    } else {
        unit(int(Ch));
    }
}

// Printable ASCII is copied directly. Other bytes are decoded as UTF-8, and on that path i
// advances only through Utf8Next.
void WriteText(std::string& Out, std::string_view Text) {
    for (size_t i = 0; i < Text.size();) {
        const uint8_t b = uint8_t(Text[i]);
        if (b >= 0x20 && b < 0x7F) {
            if (b == '\\' || b == '{' || b == '}') Out += '\\';
            Out += char(b);
            ++i;
            continue;
        }
        const char32_t read = Utf8Next(Text, i);
        // Both \n and \r become a line break within the paragraph, not a new paragraph; a mapped 0
        // drops the character.
        const char32_t c = read == U'\n' || read == U'\r' ? kRichLineBreak : RichTextChar(read);
        if (c == U'\t') Out += "\\tab ";
        else if (c == kRichLineBreak) Out += "\\line ";
        else if (c == 0) continue;
        else if (int cp = CharToWindows1252(c); cp >= 0 && (c < 0x80 || c > 0x9F)) Hex(Out, cp);
        else Unicode(Out, c);
    }
}

// The table entries a document uses: the default face first, colour 0 "auto".
struct TTables {
    std::vector<std::string> Fonts;
    // Entry 0 stays clRichAuto and is written as the empty first entry of the colour table.
    std::vector<TColor> Colors{clRichAuto};
    int Font(const std::string& Name) const {
        auto it = std::find(Fonts.begin(), Fonts.end(), Name);
        return it == Fonts.end() ? 0 : int(it - Fonts.begin());
    }
    int Color(TColor C) const {
        auto it = std::find(Colors.begin(), Colors.end(), C);
        return it == Colors.end() ? 0 : int(it - Colors.begin());
    }
};

// \plain clears all character formatting, so only the flags that are on are written and nothing
// carries over from the previous run. The size is in half-points, clamped to 2..3276, and an
// unknown face gives f0.
void WriteFormat(std::string& Out, const TRichCharFormat& F, const TTables& T) {
    Out += "\\plain\\f";
    Out += std::to_string(F.Name.empty() ? 0 : T.Font(F.Name));
    Out += "\\fs";
    Out += std::to_string(std::clamp(F.HalfPoints, 2, 3276));
    if (F.Style.Contains(fsBold)) Out += "\\b";
    if (F.Style.Contains(fsItalic)) Out += "\\i";
    if (F.Style.Contains(fsUnderline)) Out += "\\ul";
    if (F.Style.Contains(fsStrikeOut)) Out += "\\strike";
    if (F.Color != clRichAuto) {
        Out += "\\cf";
        Out += std::to_string(T.Color(F.Color));
    }
    Out += ' ';
}

}  // namespace

// The first pass gathers each face and colour the runs use, in first-seen order and without
// duplicates, so every index is fixed before any text is written.
std::string WriteRtf(const TRichDocument& Doc, const TRichCharFormat& Default) {
    TTables t;
    // The default face is f0, matching \deff0.
    t.Fonts.push_back(Default.Name.empty() ? std::string("Arial") : Default.Name);
    for (const TRichParagraph& p : Doc.Paragraphs)
        for (const TRichRun& r : p.Runs) {
            if (!r.Format.Name.empty() && std::find(t.Fonts.begin(), t.Fonts.end(), r.Format.Name) == t.Fonts.end())
                t.Fonts.push_back(r.Format.Name);
            if (r.Format.Color != clRichAuto && std::find(t.Colors.begin(), t.Colors.end(), r.Format.Color) == t.Colors.end())
                t.Colors.push_back(r.Format.Color);
        }
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl";
    for (size_t i = 0; i < t.Fonts.size(); ++i) {
        out += "{\\f" + std::to_string(i) + "\\fnil\\fcharset0 ";
        // A face name ends at ";" and holds no groups.
        std::string name;
        // A ';' would end the entry early, and braces or backslashes would start groups or control
        // words, so these are dropped.
        for (char c : t.Fonts[i])
            if (c != ';' && c != '{' && c != '}' && c != '\\') name += c;
        WriteText(out, name);
        out += ";}";
    }
    out += "}\r\n{\\colortbl ;";
    for (size_t i = 1; i < t.Colors.size(); ++i) {
        const TColor c = t.Colors[i];
        // Red is the low byte: 0x00FF8000 gives \red0\green128\blue255.
        out += "\\red" + std::to_string(c & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) + "\\blue" +
               std::to_string((c >> 16) & 0xFF) + ";";
    }
    out += "}\r\n\\viewkind4";
    for (const TRichParagraph& p : Doc.Paragraphs) {
        out += "\\pard";
        switch (p.Format.Alignment) {
        case raRight: out += "\\qr"; break;
        case raCenter: out += "\\qc"; break;
        case raJustify: out += "\\qj"; break;
        default: break;
        }
        // \fi-360\li360 indents the paragraph by 360 twips and pulls the first line back for the
        // bullet; \pntext gives the bullet to readers that skip \pn.
        if (p.Format.Bullet) out += "{\\pntext\\'95\\tab}{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\'95}}\\fi-360\\li360";
        // Reset for each paragraph, so each paragraph's first non-empty run writes its whole
        // format and later runs write one only when it differs.
        const TRichCharFormat* last = nullptr;
        for (const TRichRun& r : p.Runs) {
            if (r.Text.empty()) continue;
            if (!last || *last != r.Format) WriteFormat(out, r.Format, t);
            last = &r.Format;
            WriteText(out, r.Text);
        }
        if (!last) out += ' ';
        out += "\\par\r\n";
    }
    out += "}\r\n";
    return out;
}
