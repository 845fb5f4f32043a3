#include "platform/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "framework/atomic_file.h"
#include "framework/file_utils.h"
#include "framework/sysutils.h"

namespace {

TFileCopyIO& CopyIO() {
    static TFileCopyIO io;
    return io;
}

long ReadSome(int Fd, void* Buffer, size_t Count) {
    const TFileCopyIO& io = CopyIO();
    return io.Read ? io.Read(Fd, Buffer, Count) : ::read(Fd, Buffer, Count);
}

long WriteSome(int Fd, const void* Buffer, size_t Count) {
    const TFileCopyIO& io = CopyIO();
    return io.Write ? io.Write(Fd, Buffer, Count) : ::write(Fd, Buffer, Count);
}

// Reads up to Count bytes, retrying interrupted reads; raises EReadError on an error.
size_t ReadChunk(int Fd, char* Buffer, size_t Count, const std::string& FileName) {
    for (;;) {
        long n = ReadSome(Fd, Buffer, Count);
        if (n >= 0) return static_cast<size_t>(n);
        if (errno != EINTR) throw EReadError(FileFailureMessage("Cannot read file", FileName, errno));
    }
}

// Writes all of Count bytes; raises EWriteError on an error (a write that takes nothing is a
// full disk).
void WriteAll(int Fd, const char* Buffer, size_t Count, const std::string& FileName) {
    while (Count > 0) {
        long n = WriteSome(Fd, Buffer, Count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw EWriteError(FileFailureMessage("Cannot write file", FileName, n < 0 ? errno : ENOSPC));
        Buffer += n;
        Count -= static_cast<size_t>(n);
    }
}

constexpr size_t CopyBufferSize = 1 << 20;

// An open file descriptor, closed when it goes.
class TFd {
public:
    explicit TFd(int Fd) : FFd(Fd) {}
    ~TFd() {
        if (FFd >= 0) close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    // Closes now; answers close's errno (0 on success).
    int Close() {
        int result = close(FFd) == 0 ? 0 : errno;
        FFd = -1;
        return result;
    }

private:
    int FFd;
};

// Where a copy of Source to Dest goes: the expanded Dest, inside it when it is a folder.
std::string CopyTarget(const std::string& Source, const std::string& Dest) {
    std::string target = ExpandFileName(Dest);
    if (DirectoryExists(target)) target = IncludeTrailingPathDelimiter(target) + ExtractFileName(Source);
    return target;
}

// The file a write to Target really changes (a link's target when it has one) and its status;
// Exists is false when there is none.
std::string ResolvedTarget(const std::string& Target, struct stat& St, bool& Exists) {
    Exists = lstat(Target.c_str(), &St) == 0;
    if (!Exists || !S_ISLNK(St.st_mode)) return Target;
    char* real = realpath(Target.c_str(), nullptr);
    if (!real) {
        Exists = false;  // a dangling link is replaced by a new file
        return Target;
    }
    std::string resolved = real;
    free(real);
    Exists = stat(resolved.c_str(), &St) == 0;
    return resolved;
}

// Whether two open files hold the same bytes from their current positions on, compared in
// chunks of BufferSize bytes.
bool SameContent(int A, int B, const std::string& NameA, const std::string& NameB, size_t BufferSize) {
    // Left uninitialised: only what was read is compared.
    std::unique_ptr<char[]> a(new char[BufferSize]), b(new char[BufferSize]);
    for (;;) {
        size_t n = ReadChunk(A, a.get(), BufferSize, NameA);
        size_t filled = 0;
        while (filled < n) {
            size_t m = ReadChunk(B, b.get() + filled, n - filled, NameB);
            if (m == 0) return false;
            filled += m;
        }
        if (n == 0) return ReadChunk(B, b.get(), 1, NameB) == 0;
        if (std::memcmp(a.get(), b.get(), n) != 0) return false;
    }
}

// Source's bytes in a new nameless file for Target (a link's target when Target is a link).
// With Verify the copy is flushed and compared with the source. Raises on any failure; nothing
// on disk has changed then. Resolved is the file a commit replaces.
std::unique_ptr<TNamelessFile> CopyToNamelessFile(const std::string& Source, const std::string& Target,
                                                  const std::string& DisplayDest, bool Verify, std::string& Resolved,
                                                  bool& Replacing) {
    TFd in(FileOpen(Source, fmOpenRead | fmShareDenyWrite));
    if (in.Get() < 0) throw EFOpenError(FileFailureMessage("Cannot open file", Source, errno));
    struct stat src {
    }, old{};
    fstat(in.Get(), &src);
    Replacing = false;
    Resolved = ResolvedTarget(Target, old, Replacing);
    if (Replacing && old.st_dev == src.st_dev && old.st_ino == src.st_ino)
        throw EFCreateError(Format("Cannot create file %s. It is the file being copied", {DisplayDest}));
    if (Replacing && S_ISDIR(old.st_mode)) throw EFCreateError(FileFailureMessage("Cannot create file", DisplayDest, EISDIR));
    auto out = std::make_unique<TNamelessFile>(Resolved, Replacing ? int(old.st_mode & 07777) : -1, DisplayDest);
    posix_fadvise(in.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    // A small file needs no large buffer (its size is only a hint: the loop reads to the end).
    size_t bufferSize = std::clamp(size_t(std::max<off_t>(src.st_size, 0)) + 1, size_t(4096), CopyBufferSize);
    std::unique_ptr<char[]> buffer(new char[bufferSize]);
    // Chunks read, and the bytes of the last one.
    size_t chunks = 0, last = 0;
    for (;;) {
        size_t n = ReadChunk(in.Get(), buffer.get(), bufferSize, Source);
        if (n == 0) break;
        WriteAll(out->Fd(), buffer.get(), n, DisplayDest);
        ++chunks;
        last = n;
    }
    out->Written();
    if (Verify) {
        out->Flush(DisplayDest);
        // A source read in one chunk is still in the buffer; a longer one is read again, beside the
        // copy read through a descriptor of its own.
        bool same = false;
        if (chunks <= 1) {
            same = out->Holds(std::string_view(buffer.get(), last));
        } else {
            TFd check(open(("/proc/self/fd/" + std::to_string(out->Fd())).c_str(), O_RDONLY | O_CLOEXEC));
            same = check.Get() >= 0 && lseek(in.Get(), 0, SEEK_SET) == 0 &&
                   SameContent(in.Get(), check.Get(), Source, DisplayDest, bufferSize);
        }
        if (!same) throw EWriteError(FileFailureMessage("Cannot write file", DisplayDest, EIO));
    }
    return out;
}

// Copies Source to Target through a nameless file. With Verify the copy is flushed and compared
// with the source before it replaces Target. Raises on any failure; Target is then unchanged.
void CopyThroughPendingFile(const std::string& Source, const std::string& Target, const std::string& DisplayDest,
                            bool Verify) {
    std::string resolved;
    bool replacing = false;
    std::unique_ptr<TNamelessFile> out = CopyToNamelessFile(Source, Target, DisplayDest, Verify, resolved, replacing);
    if (replacing && FileIsReadOnly(resolved))
        throw EFCreateError(FileFailureMessage("Cannot create file", DisplayDest, EACCES));
    // A file that replaces an old one is on the disk before the old one goes.
    out->Commit(resolved, true, Verify || replacing, DisplayDest);
}

// Whether Path and the folder of Target lie on one file system.
bool OnSameFileSystem(const std::string& Path, const std::string& Target) {
    struct stat a {
    }, b{};
    return lstat(Path.c_str(), &a) == 0 && stat(ExtractFileDir(Target).c_str(), &b) == 0 && a.st_dev == b.st_dev;
}

}  // namespace

void CopyFileTo(const std::string& Source, const std::string& Dest) {
    std::string target = CopyTarget(Source, Dest);
    CopyThroughPendingFile(Source, target, target, false);
}

void MoveFileTo(const std::string& Source, const std::string& Dest) {
    std::string target = ExpandFileName(Dest);
    if (SameFile(Source, target)) throw EFCantMove(Format("Cannot move file %s", {Source}));
    if (RenameFile(Source, target)) return;
    if (errno == EXDEV) {
        MoveFileReplacing(Source, CopyTarget(Source, target));
        return;
    }
    if (FileIsReadOnly(Source)) throw EFCantMove(Format("Cannot move file %s", {Source}));
    CopyFileTo(Source, target);
}

void CopyFileExactly(const std::string& Source, const std::string& Target, bool Check) {
    std::string target = ExpandFileName(Target);
    CopyThroughPendingFile(Source, target, target, Check);
}

void MoveFileReplacing(const std::string& Source, const std::string& Target) {
    const std::string target = ExpandFileName(Target);
    TPendingFile::Move(Source, target)->Commit(target, true);
}

// ---------------------------------------------------------------------------------------------
// Pending files

struct TPendingFile::TImpl {
    std::string Target;
    std::string Source;
    // The file's content (for a move on one file system: none, the source is renamed).
    std::unique_ptr<TNamelessFile> File;
    bool Move = false;
    bool Committed = false;
    std::function<void(const std::string& Name)> BeforeCommit;
};

TPendingFile::TPendingFile(std::unique_ptr<TImpl> Impl) : F(std::move(Impl)) {}

TPendingFile::TPendingFile(const std::string& Target) : F(std::make_unique<TImpl>()) {
    F->Target = ExpandFileName(Target);
    struct stat st {};
    bool exists = false;
    std::string resolved = ResolvedTarget(F->Target, st, exists);
    F->File = std::make_unique<TNamelessFile>(resolved, exists ? int(st.st_mode & 07777) : -1, F->Target);
}

TPendingFile::~TPendingFile() = default;

std::unique_ptr<TPendingFile> TPendingFile::Copy(const std::string& Source, const std::string& Target) {
    auto impl = std::make_unique<TImpl>();
    impl->Target = ExpandFileName(Target);
    impl->Source = Source;
    std::string resolved;
    bool replacing = false;
    impl->File = CopyToNamelessFile(Source, impl->Target, impl->Target, true, resolved, replacing);
    return std::unique_ptr<TPendingFile>(new TPendingFile(std::move(impl)));
}

std::unique_ptr<TPendingFile> TPendingFile::Move(const std::string& Source, const std::string& Target) {
    auto impl = std::make_unique<TImpl>();
    impl->Target = ExpandFileName(Target);
    impl->Source = Source;
    impl->Move = true;
    if (SameFile(Source, impl->Target)) throw EFCantMove(Format("Cannot move file %s", {Source}));
    struct stat st {};
    if (lstat(Source.c_str(), &st) != 0) throw EFCantMove(FileFailureMessage("Cannot move file", Source, errno));
    if (!OnSameFileSystem(Source, impl->Target)) {
        std::string resolved;
        bool replacing = false;
        impl->File = CopyToNamelessFile(Source, impl->Target, impl->Target, true, resolved, replacing);
    }
    return std::unique_ptr<TPendingFile>(new TPendingFile(std::move(impl)));
}

const std::string& TPendingFile::GetTarget() const {
    return F->Target;
}

const std::string& TPendingFile::GetSource() const {
    return F->Source;
}

bool TPendingFile::GetCommitted() const {
    return F->Committed;
}

void TPendingFile::Write(std::string_view Data) {
    if (!F->File || !F->File->Open()) throw EWriteError(FileFailureMessage("Cannot write file", F->Target, EBADF));
    F->File->Written();
    WriteAll(F->File->Fd(), Data.data(), Data.size(), F->Target);
}

void TPendingFile::Commit(const std::string& Name, bool Replace) {
    if (F->Committed) throw EFCreateError(FileFailureMessage("Cannot create file", Name, EALREADY));
    std::string name = ExpandFileName(Name);
    // The name as the caller knows it (a link replaced names the file it points to below).
    if (F->BeforeCommit) F->BeforeCommit(name);
    if (Replace) {
        struct stat st {};
        bool exists = false;
        name = ResolvedTarget(name, st, exists);
    }
    if (F->Move && !F->File) {
        // One file system: the source takes the name.
        bool named = Replace ? rename(F->Source.c_str(), name.c_str()) == 0 : RenameFile(F->Source, name);
        if (named) {
            F->Committed = true;
            return;
        }
        if (errno != EXDEV) throw EFCantMove(FileFailureMessage("Cannot move file", F->Source, errno));
        // The same device seen through another mount: the copy is made now.
        std::string resolved;
        bool replacing = false;
        F->File = CopyToNamelessFile(F->Source, name, name, true, resolved, replacing);
    }
    if (!F->File || !F->File->Open()) throw EFCreateError(FileFailureMessage("Cannot create file", Name, EBADF));
    F->File->Commit(name, Replace, true, Name);
    F->Committed = true;
    if (F->Move && unlink(F->Source.c_str()) != 0) throw EFCantMove(FileFailureMessage("Cannot move file", F->Source, errno));
}

void TPendingFile::SetBeforeCommit(std::function<void(const std::string& Name)> Hook) {
    F->BeforeCommit = std::move(Hook);
}

void TPendingFile::Discard() {
    if (F->File) F->File->Discard();
}

Int64 GetFileSizeByName(const std::string& Path) {
    TSearchRec rec;
    if (FindFirst(ExpandFileName(Path), faAnyFile, rec) != 0) return -1;
    Int64 size = (rec.Attr & faDirectory) ? 0 : rec.Size;
    FindClose(rec);
    return size;
}

TDateTime GetFileDateTime(const std::string& Path) {
    Int64 age = FileAge(Path);
    return age == -1 ? 0 : FileDateToDateTime(age);
}

bool FileHasAttr(const std::string& Path, Integer Attributes) {
    Integer attr = FileGetAttr(Path);
    return attr != -1 && (attr & Attributes) == Attributes;
}

void SetFileCopyIOForTesting(TFileCopyIO IO) {
    CopyIO() = std::move(IO);
}
