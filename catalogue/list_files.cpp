#include "catalogue/list_files.h"

#include <fstream>
#include <iterator>

#include "framework/atomic_file.h"
#include "framework/file_utils.h"

std::vector<std::string> ParseListText(std::string_view Text) {
    std::vector<std::string> lines;
    size_t p = Text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (p < Text.size()) {
        const size_t end = Text.find_first_of("\r\n", p);
        const std::string_view line = Text.substr(p, end == std::string_view::npos ? std::string_view::npos : end - p);
        if (line.find('\0') == std::string_view::npos) lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        p = end + (Text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

bool ReadListFile(const std::string& FileName, std::vector<std::string>& Lines) {
    Lines.clear();
    if (DirectoryExists(FileName)) return false;
    std::ifstream in(FileName, std::ios::binary);
    if (!in) return false;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return false;
    Lines = ParseListText(text);
    return true;
}

std::string ListFileText(const std::vector<std::string>& Lines) {
    // The reader skips one byte-order mark: a first entry that begins with one gets another.
    std::string text = !Lines.empty() && Lines[0].compare(0, 3, "\xEF\xBB\xBF") == 0 ? "\xEF\xBB\xBF" : "";
    for (const std::string& line : Lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

bool WriteListFile(const std::string& FileName, const std::vector<std::string>& Lines) {
    return WriteFileAtomically(FileName, ListFileText(Lines));
}
