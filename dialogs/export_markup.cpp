/*
 * Escaping and joining helpers for exported pages and lists. HtmlText decodes the text one code
 * point at a time and writes everything beyond ASCII as a numeric reference, so a page is pure
 * ASCII. The CSV helpers quote field by field. The file-list functions return lines that JoinCrLf
 * turns into one text.
 */
#include "dialogs/export_markup.h"

#include "framework/file_url.h"
#include "framework/sysutils.h"

std::string HtmlText(const std::string& Text) {
    std::string out;
    out.reserve(Text.size());
    for (size_t pos = 0; pos < Text.size();) {
        char32_t c = Utf8Next(Text, pos);
        // A stray byte decodes to U+DC80 + byte: it stands for the Latin-1 character.
        if (c >= 0xDC80 && c <= 0xDCFF) c -= 0xDC00;
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default:
                // For example, "é" (U+00E9) becomes "&#233;", and a lone byte 0xE9 gives the same.
                if (c >= 0x80)
                    out += "&#" + std::to_string(uint32_t(c)) + ";";
                else if (c < 0x20 && c != '\t')
                    out += ' ';  // no control character is allowed in a page
                else
                    out += char(c);
        }
    }
    return out;
}

std::string HtmlRelativeURL(const std::string& Name) {
    return PercentEncodePath(Name);
}

std::string CsvField(const std::string& Value) {
    // A field without a comma, quote or line break is returned unchanged, so abc stays abc.
    if (Value.find_first_of(",\"\r\n") == std::string::npos) return Value;
    std::string out = "\"";
    for (char c : Value) {
        // Each quote is doubled: a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string CsvLine(const std::vector<std::string>& Values) {
    std::string line;
    // An empty list gives an empty line, and a single value gets no comma.
    for (size_t i = 0; i < Values.size(); ++i) line += (i ? "," : "") + CsvField(Values[i]);
    return line;
}

std::string PlainCommaLine(const std::vector<std::string>& Values) {
    std::string line;
    for (size_t i = 0; i < Values.size(); ++i) line += (i ? "," : "") + Values[i];
    return line;
}

std::vector<std::string> FileListHtmlHeader(const std::string& Title) {
    return {"<!doctype html public \"-//w3c//dtd html 4.0 transitional//en\">",
            "<html>",
            "<head>",
            "   <meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">",
            "   <meta name=\"Author\" content=\"Qorvex\">",
            "   <meta name=\"GENERATOR\" content=\"Qorvex Software HTML Engine\">",
            "   <title>" + HtmlText(Title) + "</title>",
            "</head>",
            "<body>",
            "<table BORDER >"};
}

std::vector<std::string> FileListHtmlRow(const std::vector<std::string>& Values) {
    std::vector<std::string> lines{"<tr>"};
    // An empty value is written as a single space instead of an empty cell.
    for (const std::string& value : Values) lines.push_back("<td>" + (value.empty() ? " " : HtmlText(value)) + "</td>");
    lines.push_back("</tr>");
    return lines;
}

std::vector<std::string> FileListHtmlFooter() {
    return {"</table>", "</body>", "</html>"};
}

std::string JoinCrLf(const std::vector<std::string>& Lines) {
    std::string text;
    // The last line also ends with CR LF; an empty list gives an empty text.
    for (const std::string& line : Lines) text += line + "\r\n";
    return text;
}
