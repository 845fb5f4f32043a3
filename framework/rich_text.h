#pragma once
// The rich-text document: paragraphs (alignment, bullet) of runs of text in one character format
// (font face, size, style, colour), read from and written to Rich Text Format and plain text. It
// holds no toolkit types: the rich edit control maps it to its widget and back.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/graphics.h"

// The colour of text that has none of its own (the window's text colour).
constexpr TColor clRichAuto = clDefault;

struct TRichCharFormat {
    std::string Name;        // the font face; empty: the control's own
    int HalfPoints = 24;     // the size in half points
    TFontStyles Style;
    TColor Color = clRichAuto;
    bool operator==(const TRichCharFormat& O) const {
        return Name == O.Name && HalfPoints == O.HalfPoints && Style == O.Style && Color == O.Color;
    }
    bool operator!=(const TRichCharFormat& O) const { return !(*this == O); }
};

enum TRichAlignment : uint8_t { raLeft, raRight, raCenter, raJustify };

struct TRichParaFormat {
    TRichAlignment Alignment = raLeft;
    bool Bullet = false;
    bool operator==(const TRichParaFormat& O) const { return Alignment == O.Alignment && Bullet == O.Bullet; }
    bool operator!=(const TRichParaFormat& O) const { return !(*this == O); }
};

struct TRichRun {
    std::string Text;  // UTF-8; a tab is '\t', a line break inside the paragraph U+2028
    TRichCharFormat Format;
};

struct TRichParagraph {
    TRichParaFormat Format;
    std::vector<TRichRun> Runs;
    // The paragraph's text (its runs joined).
    std::string Text() const;
};

struct TRichDocument {
    // Never empty once read: an empty document is one empty paragraph.
    std::vector<TRichParagraph> Paragraphs;
    // What reading met that the document cannot hold, each named once in the order met
    // ("tables", "pictures", "objects", "fields", "headers and footers", "footnotes",
    // "comments", and kinds of formatting: "numbered lists", "sub- and superscripts",
    // "highlighting", "indents", "paragraph spacing", ... "other formatting"): a document written
    // back lacks them. Text inside a table is kept, a row's cells divided by tabs (none after the
    // last) and its rows as paragraphs.
    std::vector<std::string> Dropped;
    // The paragraphs' texts joined by Break.
    std::string PlainText(std::string_view Break = "\n") const;
    // Adds Text in Format to the last paragraph (made when there is none), joining it to the
    // last run when the formats are equal.
    void Append(std::string_view Text, const TRichCharFormat& Format);
    // Starts a new paragraph.
    void NewParagraph(const TRichParaFormat& Format = {});
};

// The line break inside a paragraph (RTF \line).
constexpr char32_t kRichLineBreak = 0x2028;

// The character a document's text holds for a character read: none (0) for a control character
// other than the tab (NUL, form feed, DEL ...), U+FFFD for a lone surrogate or a byte that was not
// UTF-8 (Utf8Next's U+DC80 + byte). Reading RTF or plain text and writing RTF all pass their
// characters through it, so whatever is read writes and reads back alike.
char32_t RichTextChar(char32_t Ch);

// ---- Rich Text Format ------------------------------------------------------------------------

// True when Data starts (after white space) with "{\rtf".
bool LooksLikeRtf(std::string_view Data);
// Reads an RTF document. Data that is not RTF reads as plain text (one paragraph per line, see
// ReadPlainText). Malformed input never fails: what can be read is kept, groups nested deeper
// than the limit are read as their text, unknown destinations, pictures and binary data skipped;
// the document's Dropped names the content of the file it could not hold.
TRichDocument ReadRtf(std::string_view Data, const TRichCharFormat& Default = {});
// Writes the document as RTF (code page 1252; other characters as \uN).
std::string WriteRtf(const TRichDocument& Doc, const TRichCharFormat& Default = {});

// ---- Plain text ------------------------------------------------------------------------------

// A plain text's lines made the paragraphs of a rich text: the last line break ended the last line
// and starts no paragraph, so an empty last paragraph after it (not the only one) goes.
void EndAtLastLine(TRichDocument& Doc);

// How a plain text file was stored, so that a save writes it the same way.
struct TPlainTextEncoding {
    // A new text, and one of ASCII only, is UTF-8 with LF breaks.
    enum TCharset : uint8_t { ceUtf8, ceUtf8Bom, ceWindows1252 } Charset = ceUtf8;
    enum TBreak : uint8_t { lbLF, lbCRLF, lbCR } Break = lbLF;
    bool operator==(const TPlainTextEncoding&) const = default;
};

// Decodes a plain text file: UTF-8 (with or without a byte order mark) when the bytes are valid
// UTF-8 (ASCII is UTF-8), else Windows-1252 (every byte, the five unassigned ones as U+0081 ... U+009D). Lines end
// at CR LF, LF or CR; the first break found decides the style kept in Encoding.
std::u32string DecodePlainText(std::string_view Data, TPlainTextEncoding& Encoding);
// Encodes text whose lines end at '\n' (CR LF and CR count as one break) in the given encoding; Windows-1252 text turns
// to UTF-8 (without a byte order mark) when a character has no Windows-1252 byte.
std::string EncodePlainText(std::u32string_view Text, TPlainTextEncoding Encoding);

// Windows-1252: the character of a byte, and the byte of a character (-1: none).
char32_t Windows1252ToChar(uint8_t Byte);
int CharToWindows1252(char32_t Ch);
