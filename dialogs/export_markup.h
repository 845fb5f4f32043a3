#pragma once
// Text written into the files the export tools make: HTML pages and tables, and comma-separated
// lists. The pages declare "iso-8859-1", so anything beyond ASCII is written as a character
// reference, and every text put into markup is escaped, so a name holding "&", "\"" or "<"
// neither breaks a page nor adds markup to it.

#include <string>
#include <vector>

// Text for an HTML element or a quoted attribute: "&", "<", ">" and "\"" as entities, every
// character beyond ASCII as "&#N;" (N its code point; a byte that is no part of valid UTF-8 is
// taken as the Latin-1 character of that value).
std::string HtmlText(const std::string& Text);
// A relative link or picture source (a file name, or a path with "/"): percent-encoded as a file
// URL's path is (framework/file_url.h), so it resolves to exactly that name.
std::string HtmlRelativeURL(const std::string& Name);

// One field of a comma-separated line: quoted (quotes doubled) when it holds the separator, a
// quote or a line break, else as it is.
std::string CsvField(const std::string& Value);
// The fields quoted as CsvField does, joined with ",".
std::string CsvLine(const std::vector<std::string>& Values);
// The values joined with "," as they are, with no quoting.
std::string PlainCommaLine(const std::vector<std::string>& Values);

// The file list's HTML table: the header lines up to the table's start (Title: the description
// of the file set), one row per call, and the footer.
std::vector<std::string> FileListHtmlHeader(const std::string& Title);
std::vector<std::string> FileListHtmlRow(const std::vector<std::string>& Values);
std::vector<std::string> FileListHtmlFooter();

// Lines joined, each followed by CR LF.
std::string JoinCrLf(const std::vector<std::string>& Lines);
