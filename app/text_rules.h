#pragma once
// Rules of the text view that need no window: which names are rich text, the caret position in
// the file label, and the width of the font-name box.

#include <string>

// True for the extensions ".doc" and ".rtf" (any letter case).
bool IsRichTextFile(const std::string& FileName);
// The file label with the caret's position: the label cut before an earlier "  Pos:", trimmed,
// then "  Pos: Line: L, Col: C" (Line and Col from 1).
std::string CursorPosCaption(const std::string& Label, int Line, int Col);
// The font-name box is as wide as the size box on a side dock, else 145 pixels at 96 dots per
// inch scaled to the screen (ScaledWidth is 145 scaled).
int FontNameBoxWidth(bool SideDock, int SizeBoxWidth, int ScaledWidth);
// The name a plain text file takes when it is converted to rich text.
std::string RichTextName(const std::string& FullName);
