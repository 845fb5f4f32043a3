#pragma once
// The program's list files: bookmark lists (".bkmk"), "bkmks.lst", "favdir.txt", "dirs.lst" and
// "recent.lst" in the data folder. Each is UTF-8 text with one entry a line. They are read with
// any line end (CR LF, LF or CR), a leading byte-order mark skipped and lines holding a NUL (no
// path can) left out, and written whole through a temporary file with CR LF after every line,
// read back before it takes the list's name, so a failed write keeps the old file. An entry holding a line break, or beginning with "%", is
// written as "%" and the entry with each such character as "%" and two hex digits (as the
// descriptions store writes such names, framework/ini_file.h); any other line is its entry as it
// stands.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/file_lock.h"

// False when the file cannot be read (Lines then empty).
bool ReadListFile(const std::string& FileName, std::vector<std::string>& Lines);
// The lines of a list file's content.
std::vector<std::string> ParseListText(std::string_view Text);
// False when the file cannot be written, or when what it then holds would not read back as
// Lines (the disk gives back other bytes, or an entry holds a NUL): the old file then stays, and
// errno and the last OS error (framework/file_utils.h) tell why.
bool WriteListFile(const std::string& FileName, const std::vector<std::string>& Lines);
std::string ListFileText(const std::vector<std::string>& Lines);

// How a list that another copy of the program may have written since this copy read it is
// written: from Base (what this copy read or wrote last), Ours (its list now) and Disk (what the
// file holds now), the lines to write.
using TListMerge = std::function<std::vector<std::string>(
    const std::vector<std::string>& Base, const std::vector<std::string>& Ours, const std::vector<std::string>& Disk)>;
// Writes Merge of the list into the file as WriteListFile does; on success Base becomes Ours, what
// the file holds from this copy now. The file is read, merged and written back in this copy's
// turn at its folder (TSharedFolderTurn), so that no copy writes over what another wrote after it
// read the file; a turn not had fails the write (errno and the last OS error EWOULDBLOCK while
// another copy keeps it), and the list is written at the next save.
bool WriteMergedListFile(const std::string& FileName, std::vector<std::string>& Base,
                         const std::vector<std::string>& Ours, const TListMerge& Merge);

// This copy's turn at a file that copies of the program sharing its folder read, merge and write
// back (the list files, the descriptions store): an advisory lock on the folder's "lumora.lock"
// (framework/file_lock.h) held for the object's life, waited for two seconds at most. Not held
// when another copy kept it longer (Error() EWOULDBLOCK) or the lock file cannot be made; where
// the file system has no locks, the turn counts as had.
class TSharedFolderTurn {
public:
    explicit TSharedFolderTurn(const std::string& FileName);
    bool Had() const { return FHad; }
    int Error() const { return FError; }

private:
    TFileLock FLock;
    bool FHad = false;
    int FError = 0;
};
// Tests: how long a turn is waited for (0: not at all).
void SetSharedFolderWaitForTesting(int Milliseconds);
