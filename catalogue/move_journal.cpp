#include "catalogue/move_journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <set>

#include "catalogue/descriptions.h"
#include "framework/atomic_file.h"
#include "framework/file_utils.h"
#include "framework/ini_file.h"

namespace {

const char kFile[] = "move";
const char kFileAlone[] = "move-without-description";
const char kFolder[] = "folder";
const char kFollowed[] = "followed";
const char kPrefix[] = "moves.";
const char kSuffix[] = ".journal";

struct TJournal {
    std::string Folder;
    std::string File;
    int Fd = -1;
    int Depth = 0;
    bool Keep = false;
    // A record failed and could not be taken back: nothing more is recorded.
    bool Broken = false;
    // The folders the moves recorded took names from and gave names to.
    std::set<std::string> Folders;
    // The last move recorded, until its followers are.
    std::string LastOld, LastNew;
};

TJournal& Journal() {
    static TJournal journal;
    return journal;
}

// A field as it is written, and back: only the exact escaped form of a text reads as that text.
std::string Field(const std::string& Text) {
    return EscapeIniKeyName(Text);
}

bool ReadField(std::string_view Field, std::string& Text) {
    Text = UnescapeIniKeyName(Field);
    // No name or description holds a NUL, escaped or not.
    return EscapeIniKeyName(Text) == Field && Text.find('\0') == std::string::npos;
}

std::string Line(const char* Kind, const std::vector<std::string>& Fields) {
    std::string line = Kind;
    for (const std::string& f : Fields) line += "\t" + Field(f);
    return line + "\n";
}

// The start time of the process Pid (the 22nd field of its stat file), "" when there is none.
std::string StartTimeOf(const std::string& Pid) {
    std::ifstream in("/proc/" + Pid + "/stat");
    const std::string stat{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The name in parentheses may hold anything; the fields after it are plain.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return {};
    size_t at = close + 1;
    for (int field = 3; field <= 22; ++field) {
        at = stat.find_first_not_of(' ', at);
        if (at == std::string::npos) return {};
        const size_t end = std::min(stat.find(' ', at), stat.size());
        if (field == 22) return stat.substr(at, end - at);
        at = end;
    }
    return {};
}

std::string OwnJournalName() {
    const std::string pid = std::to_string(getpid());
    return kPrefix + pid + "." + StartTimeOf(pid) + kSuffix;
}

// Writes a record; with Durably it is on the disk when this answers true (errno tells why not).
bool Append(const std::string& Text, bool Durably) {
    TJournal& j = Journal();
    if (j.Folder.empty()) {
        errno = 0;
        return false;
    }
    if (j.Fd < 0) {
        j.File = j.Folder + OwnJournalName();
        j.Fd = open(j.File.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (j.Fd < 0) return false;
        // The journal's name reaches the disk before anything it records is done.
        if (!SyncFolder(j.Folder)) {
            const int error = errno;
            close(j.Fd);
            j.Fd = -1;
            unlink(j.File.c_str());
            errno = error;
            return false;
        }
    }
    if (j.Broken) {
        errno = EIO;
        return false;
    }
    const off_t end = lseek(j.Fd, 0, SEEK_END);
    if (AppendToFile(j.Fd, Text, Durably)) return true;
    const int error = errno;
    // What follows a move recorded before may be left undone for the next start; a record cut
    // short that could not be cut away would run into the next, which is then not written.
    j.Keep = true;
    if (end < 0 || lseek(j.Fd, 0, SEEK_END) != end) j.Broken = true;
    errno = error;
    return false;
}

bool AllDigits(std::string_view Text) {
    return !Text.empty() && std::all_of(Text.begin(), Text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string MoveJournalText(const TJournalMove& Move) {
    std::string text = Move.Folder ? Line(kFolder, {Move.OldName, Move.NewName})
                                   : Line(Move.DescriptionFollows ? kFile : kFileAlone,
                                          {Move.OldName, Move.NewName, Move.Description});
    if (Move.Followed) text += Line(kFollowed, {Move.OldName, Move.NewName});
    return text;
}

std::vector<TJournalMove> ParseMoveJournal(std::string_view Text) {
    std::vector<TJournalMove> moves;
    for (size_t at = 0; at < Text.size();) {
        const size_t end = Text.find('\n', at);
        // A line without its end was cut short.
        if (end == std::string_view::npos) break;
        std::string_view line = Text.substr(at, end - at);
        at = end + 1;
        std::vector<std::string> fields;
        bool valid = line.find('\0') == std::string_view::npos;
        for (size_t p = 0; valid;) {
            const size_t tab = line.find('\t', p);
            const std::string_view raw =
                line.substr(p, tab == std::string_view::npos ? std::string_view::npos : tab - p);
            std::string field;
            if (fields.empty())
                field = std::string(raw);
            else
                valid = ReadField(raw, field);
            fields.push_back(std::move(field));
            if (tab == std::string_view::npos) break;
            p = tab + 1;
        }
        if (!valid || fields.size() < 3 || fields[1].empty() || fields[2].empty()) continue;
        const std::string& kind = fields[0];
        if (kind == kFollowed && fields.size() == 3) {
            if (!moves.empty() && moves.back().OldName == fields[1] && moves.back().NewName == fields[2])
                moves.back().Followed = true;
        } else if (kind == kFolder && fields.size() == 3) {
            moves.push_back({true, fields[1], fields[2], "", false, false});
        } else if ((kind == kFile || kind == kFileAlone) && fields.size() == 4) {
            moves.push_back({false, fields[1], fields[2], fields[3], kind == kFile, false});
        }
    }
    return moves;
}

bool ReadMoveJournal(const std::string& FileName, std::vector<TJournalMove>& Moves) {
    Moves.clear();
    std::ifstream in(FileName, std::ios::binary);
    if (!in) return false;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return false;
    Moves = ParseMoveJournal(text);
    return true;
}

bool MoveTookPlace(const TJournalMove& Move, const std::function<bool(const std::string& Name)>& Exists) {
    return Move.Followed || !Exists(Move.OldName);
}

void SetMoveJournalFolder(const std::string& Folder) {
    TJournal& j = Journal();
    if (j.Fd >= 0) close(j.Fd);
    j.Fd = -1;
    j.File.clear();
    j.Keep = false;
    j.Broken = false;
    j.Folders.clear();
    j.Folder = Folder.empty() ? std::string() : IncludeTrailingPathDelimiter(Folder);
}

bool MovesAreJournaled() {
    return !Journal().Folder.empty();
}

const std::string& MoveJournalFile() {
    return Journal().File;
}

namespace {

bool Record(const TJournalMove& Move) {
    TJournal& j = Journal();
    j.LastOld.clear();
    j.LastNew.clear();
    if (!Append(MoveJournalText(Move), true)) return false;
    j.Folders.insert(ExtractFileDir(ExcludeTrailingPathDelimiter(Move.OldName)));
    j.Folders.insert(ExtractFileDir(ExcludeTrailingPathDelimiter(Move.NewName)));
    j.LastOld = Move.OldName;
    j.LastNew = Move.NewName;
    return true;
}

}  // namespace

bool JournalFileMove(const std::string& OldName, const std::string& NewName, bool DescriptionFollows) {
    if (Journal().Folder.empty()) return false;
    return Record({false, OldName, NewName, ReadStoredDescription(OldName), DescriptionFollows, false});
}

bool JournalFolderMove(const std::string& OldFolder, const std::string& NewFolder) {
    if (Journal().Folder.empty()) return false;
    return Record({true, OldFolder, NewFolder, "", false, false});
}

void JournalMoveFollowed() {
    TJournal& j = Journal();
    if (j.Fd < 0 || j.LastOld.empty()) return;
    // Not flushed: a start that misses it completes the move's followers again, which finds
    // them done.
    Append(Line(kFollowed, {j.LastOld, j.LastNew}), false);
    j.LastOld.clear();
    j.LastNew.clear();
}

void KeepMoveJournal() {
    Journal().Keep = true;
}

bool MoveJournalKept() {
    return Journal().Keep;
}

TMoveJournalScope::TMoveJournalScope() {
    ++Journal().Depth;
}

TMoveJournalScope::~TMoveJournalScope() {
    TJournal& j = Journal();
    if (--j.Depth > 0 || j.Keep || j.Fd < 0) return;
    // The moves' new names reach the disk before the record of them goes: a power cut after
    // that finds each file under its new name with its followers.
    for (const std::string& folder : j.Folders)
        if (!SyncFolder(folder) && errno == EIO) {
            j.Keep = true;
            return;
        }
    j.Folders.clear();
    close(j.Fd);
    j.Fd = -1;
    unlink(j.File.c_str());
    j.LastOld.clear();
    j.LastNew.clear();
}

std::vector<std::string> EndedRunsMoveJournals(const std::string& Folder) {
    std::vector<std::string> found;
    const std::string folder = IncludeTrailingPathDelimiter(Folder);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return found;
    const std::string own = OwnJournalName();
    const std::string_view prefix = kPrefix, suffix = kSuffix;
    while (dirent* e = readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name.size() <= prefix.size() + suffix.size() || name.substr(0, prefix.size()) != prefix ||
            name.substr(name.size() - suffix.size()) != suffix || name == own)
            continue;
        // "<pid>.<start time>": a process of that id that started then is a copy running now.
        const std::string_view id = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        const size_t dot = id.find('.');
        if (dot == std::string_view::npos || !AllDigits(id.substr(0, dot)) || !AllDigits(id.substr(dot + 1))) continue;
        if (StartTimeOf(std::string(id.substr(0, dot))) == id.substr(dot + 1)) continue;
        found.push_back(folder + std::string(name));
    }
    closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}
