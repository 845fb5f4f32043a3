#pragma once
// File URLs ("file:///home/me/a%20b.jpg") for paths handed to other programs: the desktop's
// settings, pages that link local files.

#include <string>

// The path, made absolute (ExpandFileName), as a file URL: every byte but the unreserved
// characters (letters, digits, "-", ".", "_", "~") and "/" is written as "%" and two upper-case
// hex digits, so a UTF-8 name is encoded byte by byte.
std::string FileNameToURL(const std::string& FileName);
// An absolute path as a file URL, encoded the same way, exactly as it stands.
std::string PathToFileURL(const std::string& Path);
// The path part of such a URL: Path encoded the same way (a relative link keeps its "/").
std::string PercentEncodePath(const std::string& Path);
