/*
 * Reads and writes three file-list formats: a binary drop-files block whose header is followed by
 * NUL-terminated paths ending in an empty one, a URI list of file URLs, and the GNOME copied-files
 * text, whose first line is copy or cut. Each reader clears Paths first and leaves it empty on
 * failure, and any malformed entry fails the whole list. The two text readers split lines with
 * SplitLines and convert each URL through FileURLToPath, which accepts only URLs naming this host.
 * The writers produce the matching layouts, with PathToFileURL making the URLs.
 */
#include "framework/drop_files.h"

#include <unistd.h>

#include "framework/byte_order.h"
#include "framework/file_url.h"
#include "framework/sysutils.h"

namespace {

// One zero-terminated UTF-16 string from Pos; false when the block ends first or a surrogate is
// unpaired.
bool ReadWide(const uint8_t* Data, size_t Size, size_t& Pos, std::string& Out) {
    Out.clear();
    for (;;) {
        // Pos never exceeds Size here, so the subtraction cannot wrap.
        if (Size - Pos < 2) return false;
        char32_t c = LoadLE16(Data + Pos);
        Pos += 2;
        if (c == 0) return true;
        // A low surrogate without a high one before it is refused.
        if (c >= 0xDC00 && c < 0xE000) return false;
        if (c >= 0xD800 && c < 0xDC00) {
            if (Size - Pos < 2) return false;
            const char32_t lo = LoadLE16(Data + Pos);
            if (lo < 0xDC00 || lo >= 0xE000) return false;
            Pos += 2;
            // For example, D83D DE00 gives 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
        }
        Out += CodePointsToUtf8(std::u32string_view(&c, 1));
    }
}

bool ReadNarrow(const uint8_t* Data, size_t Size, size_t& Pos, std::string& Out) {
    Out.clear();
    // Bytes are copied as they are, with no encoding check.
    for (size_t i = Pos; i < Size; ++i) {
        if (Data[i] == 0) {
            Out.assign(reinterpret_cast<const char*>(Data + Pos), i - Pos);
            Pos = i + 1;
            return true;
        }
    }
    return false;
}

bool SameHostName(const std::string& Host) {
    // An empty host and "localhost", in any case, both mean this machine.
    if (Host.empty() || CompareText(Host, "localhost") == 0) return true;
    char name[256] = {};
    // Passing one byte less keeps the name terminated even if it is truncated. A failed lookup
    // counts as another host.
    if (gethostname(name, sizeof name - 1) != 0) return false;
    return CompareText(Host, name) == 0;
}

// The lines of a list text (CR LF or LF), without a NUL padding at its end.
bool SplitLines(std::string Text, std::vector<std::string>& Lines) {
    while (!Text.empty() && Text.back() == '\0') Text.pop_back();
    // A NUL inside the text is refused once the trailing padding is gone.
    if (Text.find('\0') != std::string::npos) return false;
    size_t start = 0;
    while (start < Text.size()) {
        size_t end = Text.find('\n', start);
        if (end == std::string::npos) end = Text.size();
        std::string line = Text.substr(start, end - start);
        // CR LF endings lose their CR.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Lines.push_back(std::move(line));
        // A last line without a newline is kept, and a final newline adds no empty line.
        start = end + 1;
    }
    return true;
}

bool ReadURLLines(const std::vector<std::string>& Lines, size_t First, std::vector<std::string>& Paths) {
    for (size_t i = First; i < Lines.size(); ++i) {
        const std::string& line = Lines[i];
        // Blank lines and lines starting with # are skipped.
        if (line.empty() || line[0] == '#') continue;
        std::string path;
        // One bad URL fails the whole list.
        if (!FileURLToPath(line, path)) {
            Paths.clear();
            return false;
        }
        Paths.push_back(std::move(path));
    }
    // A list holding only comments counts as failure.
    return !Paths.empty();
}

}  // namespace

bool ReadDropFiles(const uint8_t* Data, size_t Size, std::vector<std::string>& Paths, TDropFilesInfo* Info) {
    Paths.clear();
    // The header holds the list offset at 0, the point at 4 and 8, the non-client flag at 12 and
    // the wide flag at 16.
    if (!Data || Size < DropFilesHeaderSize) return false;
    const uint32_t offset = LoadLE32(Data);
    TDropFilesInfo info;
    info.X = int32_t(LoadLE32(Data + 4));
    info.Y = int32_t(LoadLE32(Data + 8));
    info.NonClient = LoadLE32(Data + 12) != 0;
    info.Wide = LoadLE32(Data + 16) != 0;
    // The list must start after the header and inside the block.
    if (offset < DropFilesHeaderSize || offset >= Size) return false;
    size_t pos = offset;
    std::string path;
    for (;;) {
        if (!(info.Wide ? ReadWide(Data, Size, pos, path) : ReadNarrow(Data, Size, pos, path))) {
            Paths.clear();
            return false;
        }
        // An empty string ends the list.
        if (path.empty()) break;
        // Relative paths are refused.
        if (path[0] != '/') {
            Paths.clear();
            return false;
        }
        Paths.push_back(path);
    }
    // Info is written even when the list is empty and false is returned.
    if (Info) *Info = info;
    return !Paths.empty();
}

std::vector<uint8_t> WriteDropFiles(const std::vector<std::string>& Paths, bool Wide) {
    // The zeroed header leaves the point and the non-client flag at 0.
    std::vector<uint8_t> block(DropFilesHeaderSize, 0);
    StoreLE32(block.data(), uint32_t(DropFilesHeaderSize));
    StoreLE32(block.data() + 16, Wide ? 1 : 0);
    for (const std::string& p : Paths) {
        if (Wide) {
            for (char32_t c : Utf8ToCodePoints(p)) {
                auto put = [&](uint32_t u) {
                    block.push_back(uint8_t(u));
                    block.push_back(uint8_t(u >> 8));
                };
                if (c >= 0x10000) {
                    // Code points above 0xFFFF become surrogate pairs, so 0x1F600 gives D83D DE00.
                    put(0xD800 + ((c - 0x10000) >> 10));
                    put(0xDC00 + ((c - 0x10000) & 0x3FF));
                } else {
                    put(c);
                }
            }
            block.push_back(0);
            block.push_back(0);
        } else {
            block.insert(block.end(), p.begin(), p.end());
            block.push_back(0);
        }
    }
    // The closing empty string is one NUL narrow and two bytes wide, so an empty list still reads
    // back as an empty list.
    block.push_back(0);
    if (Wide) block.push_back(0);
    return block;
}

bool FileURLToPath(const std::string& URL, std::string& Path) {
    Path.clear();
    // The scheme is matched in any case, and at least one character must follow it.
    if (URL.size() < 6 || CompareText(URL.substr(0, 5), "file:") != 0) return false;
    std::string rest = URL.substr(5);
    if (rest.compare(0, 2, "//") == 0) {
        const size_t slash = rest.find('/', 2);
        if (slash == std::string::npos) return false;
        if (!SameHostName(rest.substr(2, slash - 2))) return false;
        rest.erase(0, slash);
    }
    // "file:a" is refused because the path must be absolute.
    if (rest.empty() || rest[0] != '/') return false;
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        // Queries, fragments and control characters make the URL unusable.
        if (c == '?' || c == '#' || c == '\0' || c == '\r' || c == '\n') return false;
        if (c != '%') {
            path += c;
            continue;
        }
        // A % needs two more characters.
        if (i + 2 >= rest.size()) return false;
        const int hi = HexDigitValue(rest[i + 1]), lo = HexDigitValue(rest[i + 2]);
        // %00 is refused so that the path cannot hold a NUL.
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return false;
        // For example, %2F gives '/'.
        path += char(hi * 16 + lo);
        i += 2;
    }
    Path = std::move(path);
    return true;
}

bool ReadUriList(const std::string& Text, std::vector<std::string>& Paths) {
    Paths.clear();
    std::vector<std::string> lines;
    return SplitLines(Text, lines) && ReadURLLines(lines, 0, Paths);
}

std::string WriteUriList(const std::vector<std::string>& Paths) {
    std::string text;
    // Each URL ends with CR LF.
    for (const std::string& p : Paths) text += PathToFileURL(p) + "\r\n";
    return text;
}

bool ReadGnomeCopiedFiles(const std::string& Text, std::vector<std::string>& Paths, bool& Cut) {
    Paths.clear();
    std::vector<std::string> lines;
    if (!SplitLines(Text, lines) || lines.empty()) return false;
    if (lines[0] != "copy" && lines[0] != "cut") return false;
    Cut = lines[0] == "cut";
    return ReadURLLines(lines, 1, Paths);
}

std::string WriteGnomeCopiedFiles(const std::vector<std::string>& Paths, bool Cut) {
    std::string text = Cut ? "cut" : "copy";
    // Lines are joined with LF, with no newline after the last.
    for (const std::string& p : Paths) text += "\n" + PathToFileURL(p);
    return text;
}
