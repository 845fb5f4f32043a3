#pragma once
// The lists of files that drag and drop and the clipboard carry between programs, one checked
// reader and one writer per form:
// - the DROPFILES block (CF_HDROP): a 20-byte header (offset of the list, drop point, non-client
//   flag, wide flag), then zero-terminated full paths, wide (UTF-16) or 8-bit (UTF-8 here), ended
//   by an empty one;
// - "text/uri-list": one file URL a line (CR LF), "#" lines are comments;
// - "x-special/gnome-copied-files": "copy" or "cut", then one file URL a line, as the desktop's
//   file managers paste it.
// A reader takes only absolute local paths: a URL names this machine (no host, "localhost" or
// this host's name) and its escapes decode to a path without NUL. Anything else, or a list
// without a file, refuses the whole list: nothing is acted upon by halves.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t DropFilesHeaderSize = 20;

struct TDropFilesInfo {
    int32_t X = 0;
    int32_t Y = 0;
    bool NonClient = false;
    bool Wide = false;
};

// The paths of a DROPFILES block; false (Paths empty) when the block is malformed or lists none.
bool ReadDropFiles(const uint8_t* Data, size_t Size, std::vector<std::string>& Paths, TDropFilesInfo* Info = nullptr);
// A DROPFILES block of Paths: offset 20, point (0, 0), 8-bit or wide strings.
std::vector<uint8_t> WriteDropFiles(const std::vector<std::string>& Paths, bool Wide = false);

// The local path of a file URL ("file:///a%20b", "file://localhost/a", "file:/a"); false for any
// other URL, another host, a query or fragment, a bad escape or an escaped NUL.
bool FileURLToPath(const std::string& URL, std::string& Path);
// The paths of a "text/uri-list" text; false when a line is not a local file URL or none is there.
bool ReadUriList(const std::string& Text, std::vector<std::string>& Paths);
// One file URL a line, each line ended by CR LF.
std::string WriteUriList(const std::vector<std::string>& Paths);

// The paths of an "x-special/gnome-copied-files" text and whether they were cut.
bool ReadGnomeCopiedFiles(const std::string& Text, std::vector<std::string>& Paths, bool& Cut);
std::string WriteGnomeCopiedFiles(const std::vector<std::string>& Paths, bool Cut);
