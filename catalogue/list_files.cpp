#include "catalogue/list_files.h"

#include <cerrno>
#include <fstream>
#include <iterator>

#include "framework/atomic_file.h"
#include "framework/file_utils.h"
#include "framework/ini_file.h"

namespace {

// How long a copy waits for its turn at a shared folder.
int g_turnWait = 2000;

// An entry a line cannot hold as it stands: one with a line break, and one that begins with "%",
// the mark of the escaped form.
bool NeedsEscape(std::string_view Entry) {
    return Entry.find_first_of("\r\n") != std::string_view::npos || (!Entry.empty() && Entry[0] == '%');
}

// An entry as its line: escaped as the descriptions store escapes names it cannot hold.
std::string EntryLine(const std::string& Entry) {
    return NeedsEscape(Entry) ? EscapeIniKeyName(Entry) : Entry;
}

// A line as its entry: only the exact escaped form of an entry that needs it is read escaped, so
// lines written before (raw names with "%" among them) read as they stand.
std::string LineEntry(std::string_view Line) {
    if (Line.empty() || Line[0] != '%') return std::string(Line);
    std::string entry = UnescapeIniKeyName(Line);
    // No name holds a NUL.
    if (NeedsEscape(entry) && entry.find('\0') == std::string::npos && EscapeIniKeyName(entry) == Line) return entry;
    return std::string(Line);
}

}  // namespace

std::vector<std::string> ParseListText(std::string_view Text) {
    std::vector<std::string> lines;
    size_t p = Text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (p < Text.size()) {
        const size_t end = Text.find_first_of("\r\n", p);
        const std::string_view line = Text.substr(p, end == std::string_view::npos ? std::string_view::npos : end - p);
        if (line.find('\0') == std::string_view::npos) lines.push_back(LineEntry(line));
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
        text += EntryLine(line);
        text += "\r\n";
    }
    return text;
}

bool WriteMergedListFile(const std::string& FileName, std::vector<std::string>& Base,
                         const std::vector<std::string>& Ours, const TListMerge& Merge) {
    const TSharedFolderTurn turn(FileName);
    if (!turn.Had()) {
        SetLastOSError(turn.Error());
        errno = turn.Error();
        return false;
    }
    std::vector<std::string> disk;
    ReadListFile(FileName, disk);
    if (!WriteListFile(FileName, Merge(Base, Ours, disk))) return false;
    Base = Ours;
    return true;
}

TSharedFolderTurn::TSharedFolderTurn(const std::string& FileName)
    : FLock(IncludeTrailingPathDelimiter(ExtractFileDir(ExpandFileName(FileName))) + "lumora.lock", g_turnWait) {
    FError = FLock.Error();
    FHad = FLock.Locked() || FError == ENOLCK || FError == EOPNOTSUPP || FError == ENOSYS;
}

void SetSharedFolderWaitForTesting(int Milliseconds) {
    g_turnWait = Milliseconds;
}

bool WriteListFile(const std::string& FileName, const std::vector<std::string>& Lines) {
    const std::string text = ListFileText(Lines);
    // A list the file cannot hold (an entry with a NUL) would read back as another list.
    if (ParseListText(text) != Lines) {
        errno = EINVAL;
    } else if (WriteFileAtomicallyReadBack(FileName, text)) {
        return true;
    }
    SetLastOSError(errno);
    return false;
}
