#pragma once
// Qt's own plain and rich text views, as the peers of the text view benchmark (built into
// bench/text_view only).

#include <string>

namespace lumora_bench {

// Milliseconds from reading the UTF-8 file File to the first paint of a QPlainTextEdit of
// Width x Height showing it, wrapped at the widget's width, in the font Face of Points points; the
// best of Runs. Answers a negative number when the file cannot be read.
double QtPlainTextViewMs(const std::string& File, int Width, int Height, const std::string& Face, int Points, int Runs);
// The same for a QTextEdit showing the HTML file File.
double QtRichTextViewMs(const std::string& File, int Width, int Height, const std::string& Face, int Points, int Runs);

}  // namespace lumora_bench
