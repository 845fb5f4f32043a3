#pragma once
// The journal of files and folders on their way to new names. What follows a file that moves
// or is renamed (its description in "descrip.dat", its bookmarks, its permanent thumbnail) is
// stored after the file has its new name, and a batch stores the descriptions once, at its end.
// So that a crash in between leaves no description, bookmark or thumbnail naming a file that is
// gone, each move is recorded here before the file takes its new name, and again once its
// bookmarks and thumbnail have followed; the next start completes what the records name, and a
// run's journal goes once everything that follows its moves is stored.
//
// Each run keeps its own journal in the data folder, "moves.<process id>.<start time>.journal"
// (a copy of the program running beside keeps its own). One record a line: its kind, the old
// name, the new name and, for a file, its description as the store held it when the file moved,
// separated by tabs; each is escaped as the descriptions store escapes the names it cannot hold
// (framework/ini_file.h), so no record holds a tab or a line break of its own. Only whole lines
// count: a record a crash cut short is no record.
//
// Everything here runs on the user-interface thread.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct TJournalMove {
    bool Folder = false;
    std::string OldName;
    std::string NewName;
    // A file's stored description (markers included) when it moved, and whether the description
    // goes with the file (a move that leaves the description behind deletes it).
    std::string Description;
    bool DescriptionFollows = true;
    // Its bookmark lists and permanent thumbnail(s) followed it.
    bool Followed = false;
    bool operator==(const TJournalMove&) const = default;
};

// The records of one move as lines: the move, and with Followed the record that says so.
std::string MoveJournalText(const TJournalMove& Move);
// The moves of a journal's text (malformed and cut lines left out), and of a journal file (false
// when it cannot be read).
std::vector<TJournalMove> ParseMoveJournal(std::string_view Text);
bool ReadMoveJournal(const std::string& FileName, std::vector<TJournalMove>& Moves);

// Whether a recorded move took place: its bookmarks and thumbnail followed it, or its old name
// (Exists answers for a file or a folder) is no longer there. The moves of a run come one after
// the other, so only the last can have been cut short by a crash before its file moved.
bool MoveTookPlace(const TJournalMove& Move, const std::function<bool(const std::string& Name)>& Exists);

// The folder this run keeps its journal in ("" records nothing); set once what earlier runs left
// was completed.
void SetMoveJournalFolder(const std::string& Folder);
// Whether a folder is set: moves are then recorded, and one that cannot be is not to be made.
bool MovesAreJournaled();
// This run's journal (named once its first record was tried).
const std::string& MoveJournalFile();
// Records that the file OldName is about to become NewName, with its description as the store
// holds it now. The record is on the disk (flushed, and the journal's name with its folder) when
// this answers true; false when it could not be recorded: no folder, or the write failed (errno
// tells why; what the record began is taken back).
bool JournalFileMove(const std::string& OldName, const std::string& NewName, bool DescriptionFollows);
bool JournalFolderMove(const std::string& OldFolder, const std::string& NewFolder);
// The last move recorded has its bookmark lists and thumbnails stored.
void JournalMoveFollowed();
// What follows a moved file could not be stored (a description, a bookmark list): this run's
// journal stays for the next start to complete.
void KeepMoveJournal();
// Whether KeepMoveJournal was called since the folder was last set.
bool MoveJournalKept();

// A run of moves and renames with what follows them: when the outermost scope ends, the journal
// goes (once the folders the moves renamed in are flushed to the disk), unless something that
// follows a move could not be stored (KeepMoveJournal).
class TMoveJournalScope {
public:
    TMoveJournalScope();
    ~TMoveJournalScope();
    TMoveJournalScope(const TMoveJournalScope&) = delete;
    TMoveJournalScope& operator=(const TMoveJournalScope&) = delete;
};

// The journals in Folder of runs that ended (neither this run's nor that of a copy running now).
std::vector<std::string> EndedRunsMoveJournals(const std::string& Folder);
