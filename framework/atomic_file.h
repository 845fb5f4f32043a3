#pragma once
// Replacing a file as a whole. The new content goes into a file without a name in the target's
// folder, is flushed to disk and only then takes the target's name (through a temporary name and
// a rename when the name is taken), so a crash at any moment leaves either the old file or the
// new one, never a mixture, and nothing that lives on. Where the file system cannot make files
// without a name, the content is written under a temporary name of the program's own instead:
// hidden, after the target, and naming the process that made it, so that a name a crash left
// behind is recognised and removed: at the program's next start for the folders it knows (its
// data folders, the folder it shows), and at the first write into any other.
//
// Used by the INI files, the registry store, the caches, and everything that rewrites a user's
// file. A file the user cannot write (read-only) is never replaced: the write fails and the file
// stays as it was.

#include <functional>
#include <string>
#include <string_view>

#include "framework/types.h"

// Answers false when the file cannot be written (the old file, if any, is left as it was; errno
// tells why, EACCES for a read-only file). A symbolic link is followed, so the file it points to
// is replaced. An existing file keeps its mode; a new one gets the usual mode of a new file (the
// process's file mode mask applies), without access for group and others when its folder grants
// them none.
bool WriteFileAtomically(const std::string& FileName, std::string_view Content);
// The same, the file getting the permission bits Mode (for example 0600) whether it existed or
// not.
bool WriteFileAtomically(const std::string& FileName, std::string_view Content, Integer Mode);
// The same, and what the disk then holds is read back before the file takes its name: a write
// that reads back otherwise fails (EIO) and the old file stays.
bool WriteFileAtomicallyReadBack(const std::string& FileName, std::string_view Content);
// A cache file, made again when it is lost: replaced the same way, but not flushed to disk first.
bool WriteCacheFileAtomically(const std::string& FileName, std::string_view Content);

// A new file in its target's folder that takes a name only when it is committed. Until then it
// has no name (or, where the file system cannot make nameless files, one of the program's
// temporary names, removed when it goes), so a failure or a crash leaves no partial file.
class TNamelessFile {
public:
    // A new empty file in the folder of Target (a name, not a link). Mode: its permission bits,
    // or -1 for those of a new file (as WriteFileAtomically gives them). DisplayName names the
    // file in messages. Raises EFCreateError "Cannot create file <DisplayName>. <reason>".
    TNamelessFile(const std::string& Target, int Mode, const std::string& DisplayName);
    ~TNamelessFile();
    TNamelessFile(const TNamelessFile&) = delete;
    TNamelessFile& operator=(const TNamelessFile&) = delete;

    int Fd() const { return FFd; }
    bool Open() const { return FFd >= 0; }

    // Appends Data. Raises EWriteError "Cannot write file <DisplayName>. <reason>" (a write that
    // takes nothing is a full disk).
    void Write(std::string_view Data, const std::string& DisplayName);
    // Puts what was written on the disk; raises EWriteError. A commit that follows with nothing
    // written since flushes no more.
    void Flush(const std::string& DisplayName);
    // Whether the file holds exactly Content, read back from the disk once flushed (errno EIO
    // when it holds something else).
    bool Holds(std::string_view Content);
    // Something was written through Fd() after the last flush.
    void Written() { FFlushed = false; }
    // Drops the file; nothing on disk changes.
    void Discard();

    // Flushes (when asked), names the file Name (replacing a file there when Replace, else
    // refusing a taken name) and closes it. Raises EWriteError or EFCreateError naming
    // DisplayName; the file is then still here to be committed again or discarded.
    void Commit(const std::string& Name, bool Replace, bool Flush, const std::string& DisplayName);

private:
    std::string TemporaryName() const;
    void Finish(bool Flush, const std::string& DisplayName);

    std::string FTarget;
    std::string FFolder;
    std::string FName;
    int FFd = -1;
    bool FNamed = false;
    bool FFlushed = false;
};

// Removes from Folder the temporary files this program's writes left behind: a name of the
// program's own (its marker, a process of this machine that no longer runs), on a regular file
// of this user's with no other name. Nothing else goes, however temporary its name looks
// (".report.doc.tmp-backup" may be the user's). Each folder is looked at once per run, at the
// first write into it; this call looks again. Answers how many it removed.
int RemoveStaleTemporaryFiles(const std::string& Folder);
// The same, unless this run looked at Folder already: for the folders the program knows (its
// data folders, the folder it shows), looked at when it first meets them.
void RemoveStaleTemporaryFilesOnce(const std::string& Folder);

// Appends Data to the file open as Fd (opened to append) and, with Flush, puts it on the disk
// before answering: the way a journal's records are written, so that a record answered for
// outlasts a power cut. False (errno tells why) when it could not all be written or flushed; the
// file then ends where it ended before, where it can be cut back.
bool AppendToFile(int Fd, std::string_view Data, bool Flush);
// Puts Folder's entries on the disk: the names made, renamed or removed in it. False (errno)
// when the folder cannot be opened or flushed.
bool SyncFolder(const std::string& Folder);

// What tells whether a file was replaced or changed since it was last looked at.
struct TFileStamp {
    bool Exists = false;
    UInt64 Device = 0;
    UInt64 Inode = 0;
    Int64 Size = 0;
    Int64 MTimeNs = 0;
    bool operator==(const TFileStamp&) const = default;
};
TFileStamp FileStampOf(const std::string& FileName);

// Tests: called with the name of the file being replaced once its new content is complete, just
// before it takes the name (a test may end the process there to play a crash). An empty
// function removes the hook.
void SetAtomicWriteHookForTesting(std::function<void(const std::string& FileName)> Hook);
// Tests: whether files without a name are made where the file system allows them (true, the
// default) or the program's temporary names are always used.
void SetNamelessFilesForTesting(bool Allowed);
