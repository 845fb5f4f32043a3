/*
 * Text-view rules that need no window: rich-text extensions, the caret caption rebuilt from the
 * file label, and the font-name box width.
 */
#include "app/text_rules.h"

#include "framework/file_utils.h"
#include "framework/sysutils.h"

bool IsRichTextFile(const std::string& FileName) {
    const std::string ext = LowerCase(ExtractFileExt(FileName));
    return ext == ".doc" || ext == ".rtf";
}

std::string CursorPosCaption(const std::string& Label, int Line, int Col) {
    std::string text = Label;
    const size_t at = text.find("  Pos:");
    // Trim drops the two kept spaces, so "a.txt  Pos: Line: 3, Col: 1" becomes "a.txt" before the
    // new position is appended.
    if (at != std::string::npos) text.resize(at + 2);
    return Trim(text) + "  Pos: Line: " + std::to_string(Line) + ", Col: " + std::to_string(Col);
}

int FontNameBoxWidth(bool SideDock, int SizeBoxWidth, int ScaledWidth) { return SideDock ? SizeBoxWidth : ScaledWidth; }

std::string RichTextName(const std::string& FullName) { return ChangeFileExt(FullName, ".rtf"); }
