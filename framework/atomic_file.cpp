#include "framework/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <tuple>
#include <utility>

#include "framework/exceptions.h"
#include "framework/file_utils.h"
#include "framework/sysutils.h"

namespace {

std::mutex g_hookMutex;
std::function<void(const std::string&)> g_hook;
std::atomic<bool> g_namelessAllowed{true};

// ---- the program's temporary names ---------------------------------------------------------------
//
// "." + the target's name + ".~lumora-" + process id + "-" + machine + "-" + six random letters.
// The machine is a hash of the host name, so that a folder shared between machines is cleaned
// only of this machine's leftovers.

constexpr std::string_view kMarker = ".~lumora-";
constexpr size_t kRandomLetters = 6;
// The part of the target's name kept in a temporary name, so that the whole stays a legal name.
constexpr size_t kNameBytesKept = 120;

const std::string& MachineTag() {
    static const std::string tag = [] {
        char host[HOST_NAME_MAX + 1] = {};
        if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
        uint32_t h = 2166136261u;
        for (const char* p = host; *p; ++p) h = (h ^ uint8_t(*p)) * 16777619u;
        char text[9];
        std::snprintf(text, sizeof text, "%08x", h);
        return std::string(text);
    }();
    return tag;
}

std::string RandomLetters() {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::string out(kRandomLetters, 'a');
    for (char& c : out) c = letters[random() % (sizeof letters - 1)];
    return out;
}

// The target's name cut to a length that leaves room for the rest, at a character's start.
std::string KeptName(const std::string& Name) {
    if (Name.size() <= kNameBytesKept) return Name;
    size_t end = kNameBytesKept;
    while (end > 0 && (uint8_t(Name[end]) & 0xC0) == 0x80) --end;
    return Name.substr(0, end);
}

std::string TemporaryNameFor(const std::string& Folder, const std::string& Target) {
    return (Folder.empty() ? std::string() : IncludeTrailingPathDelimiter(Folder)) + "." +
           KeptName(ExtractFileName(Target)) + std::string(kMarker) + std::to_string(getpid()) + "-" + MachineTag() +
           "-" + RandomLetters();
}

// The process that made a temporary name of this machine, or 0 for any other name.
pid_t OwnerOfTemporaryName(std::string_view Name) {
    if (Name.empty() || Name[0] != '.') return 0;
    const size_t marker = Name.rfind(kMarker);
    if (marker == std::string_view::npos) return 0;
    std::string_view rest = Name.substr(marker + kMarker.size());
    const size_t dash = rest.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash > 10) return 0;
    long pid = 0;
    for (char c : rest.substr(0, dash)) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    rest.remove_prefix(dash + 1);
    const std::string& tag = MachineTag();
    if (rest.size() != tag.size() + 1 + kRandomLetters || rest.substr(0, tag.size()) != tag || rest[tag.size()] != '-')
        return 0;
    return pid > 0 && pid <= INT_MAX ? pid_t(pid) : 0;
}

bool ProcessIsGone(pid_t Pid) {
    return Pid != getpid() && kill(Pid, 0) != 0 && errno == ESRCH;
}

// Folders looked at in this run, by device, inode and name: a folder removed and made again
// under another name may get the inode of one looked at, and is looked at again.
std::mutex g_sweptMutex;
std::set<std::tuple<dev_t, ino_t, std::string>> g_swept;

int Sweep(const std::string& Folder) {
    DIR* dir = opendir(Folder.empty() ? "." : Folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    const int fd = dirfd(dir);
    while (dirent* entry = readdir(dir)) {
        // Only a name this program gives, of a process of this machine that no longer runs, and
        // only what such a write makes: a regular file of the user's with no other name. A name
        // that merely looks temporary (".report.doc.tmp-backup") may be the user's own.
        const pid_t owner = OwnerOfTemporaryName(entry->d_name);
        if (!owner || !ProcessIsGone(owner)) continue;
        struct stat st {};
        if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != geteuid() || st.st_nlink != 1)
            continue;
        if (unlinkat(fd, entry->d_name, 0) == 0) ++removed;
    }
    closedir(dir);
    return removed;
}

// Sweeps Folder unless this run did so already.
void SweepOnce(const std::string& Folder) {
    struct stat st {};
    if (stat(Folder.empty() ? "." : Folder.c_str(), &st) != 0) return;
    {
        std::lock_guard<std::mutex> lock(g_sweptMutex);
        if (!g_swept.insert({st.st_dev, st.st_ino, Folder}).second) return;
    }
    Sweep(Folder);
}

// The file a write to Target really changes (a link's target when it has one).
std::string Resolved(const std::string& Target) {
    struct stat st {};
    if (lstat(Target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return Target;
    char* real = realpath(Target.c_str(), nullptr);
    if (!real) return Target;  // a dangling link is replaced by a new file
    std::string resolved = real;
    free(real);
    return resolved;
}

bool WriteWhole(const std::string& FileName, std::string_view Content, Integer Mode, bool Flush,
                bool ReadBack = false) {
    const std::string target = Resolved(FileName);
    struct stat st {};
    const bool exists = stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    // A file the user made read-only keeps its content and its protection.
    if (exists && FileIsReadOnly(target)) {
        errno = EACCES;
        return false;
    }
    const int mode = Mode >= 0 ? int(Mode & 07777) : exists ? int(st.st_mode & 07777) : -1;
    std::unique_ptr<TNamelessFile> file;
    int error = 0;
    try {
        file = std::make_unique<TNamelessFile>(target, mode, target);
        file->Write(Content, target);
        if (Flush) file->Flush(target);
    } catch (const Exception&) {
        error = errno ? errno : EIO;
        file.reset();
        errno = error;
        return false;
    }
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = g_hook;
    }
    if (hook) hook(target);
    // What the disk gives back must be what was written, or the old file stays.
    if (ReadBack && !file->Holds(Content)) {
        error = errno ? errno : EIO;
        file.reset();
        errno = error;
        return false;
    }
    try {
        file->Commit(target, true, Flush, target);
    } catch (const Exception&) {
        error = errno ? errno : EIO;
        file.reset();
        errno = error;
        return false;
    }
    return true;
}

}  // namespace

// ---- TNamelessFile ---------------------------------------------------------------------------------

TNamelessFile::TNamelessFile(const std::string& Target, int Mode, const std::string& DisplayName)
    : FTarget(Target), FFolder(ExtractFileDir(Target)) {
    SweepOnce(FFolder);
    const std::string folder = FFolder.empty() ? std::string(".") : FFolder;
    // A new file's mode: what the file mode mask leaves (the system applies it), and nothing for
    // group and others in a folder closed to them.
    const bool privateFolder = FolderClosedToOthers(folder);
    // Open for reading too, so that what was written can be read back before it is named.
    if (g_namelessAllowed) FFd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (FFd < 0) {
        for (int tries = 0; FFd < 0 && tries < 100; ++tries) {
            FName = TemporaryName();
            FFd = open(FName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (FFd < 0 && errno != EEXIST) break;
        }
        if (FFd < 0) throw EFCreateError(FileFailureMessage("Cannot create file", DisplayName, errno));
        FNamed = true;
    }
    struct stat st {};
    mode_t mode = Mode >= 0 ? mode_t(Mode) : fstat(FFd, &st) == 0 ? (st.st_mode & 07777) : 0600;
    if (Mode < 0 && privateFolder) mode &= 0700;
    fchmod(FFd, mode);
}

TNamelessFile::~TNamelessFile() {
    Discard();
}

std::string TNamelessFile::TemporaryName() const {
    return TemporaryNameFor(FFolder, FTarget);
}

void TNamelessFile::Write(std::string_view Data, const std::string& DisplayName) {
    if (FFd < 0) throw EWriteError(FileFailureMessage("Cannot write file", DisplayName, EBADF));
    FFlushed = false;
    while (!Data.empty()) {
        const ssize_t n = ::write(FFd, Data.data(), Data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw EWriteError(FileFailureMessage("Cannot write file", DisplayName, n < 0 ? errno : ENOSPC));
        Data.remove_prefix(size_t(n));
    }
}

void TNamelessFile::Flush(const std::string& DisplayName) {
    if (fsync(FFd) != 0) throw EWriteError(FileFailureMessage("Cannot write file", DisplayName, errno));
    FFlushed = true;
}

bool TNamelessFile::Holds(std::string_view Content) {
    struct stat st {};
    if (FFd < 0 || fstat(FFd, &st) != 0) return false;
    // Pages already on the disk are dropped from memory, so that they are read from the disk.
    if (FFlushed) posix_fadvise(FFd, 0, 0, POSIX_FADV_DONTNEED);
    bool same = UInt64(st.st_size) == Content.size();
    std::string block(size_t(1) << 16, '\0');
    for (size_t at = 0; same && at < Content.size();) {
        const ssize_t n = pread(FFd, block.data(), std::min(block.size(), Content.size() - at), off_t(at));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        same = n > 0 && Content.compare(at, size_t(n), block.data(), size_t(n)) == 0;
        at += size_t(n);
    }
    if (!same) errno = EIO;
    return same;
}

void TNamelessFile::Discard() {
    if (FFd >= 0) close(FFd);
    FFd = -1;
    if (FNamed) unlink(FName.c_str());
    FNamed = false;
}

void TNamelessFile::Commit(const std::string& Name, bool Replace, bool Flush, const std::string& DisplayName) {
    if (FFd < 0) throw EFCreateError(FileFailureMessage("Cannot create file", DisplayName, EBADF));
    if (Flush && !FFlushed) this->Flush(DisplayName);
    if (!FNamed) {
        const std::string self = "/proc/self/fd/" + std::to_string(FFd);
        auto link = [&](const std::string& To) {
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, To.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
            // Without /proc, the file is named through its descriptor where the process may.
            return errno == ENOENT && linkat(FFd, "", AT_FDCWD, To.c_str(), AT_EMPTY_PATH) == 0;
        };
        // A new name appears with the whole file at once; a taken one is replaced through a
        // temporary name.
        if (link(Name)) {
            Finish(Flush, DisplayName);
            return;
        }
        if (errno != EEXIST || !Replace) throw EFCreateError(FileFailureMessage("Cannot create file", DisplayName, errno));
        for (int tries = 0; !FNamed; ++tries) {
            const std::string name = TemporaryName();
            if (link(name)) {
                FName = name;
                FNamed = true;
            } else if (errno != EEXIST || tries > 100) {
                throw EFCreateError(FileFailureMessage("Cannot create file", DisplayName, errno));
            }
        }
    }
    const bool named = Replace ? rename(FName.c_str(), Name.c_str()) == 0 : RenameFile(FName, Name);
    if (!named) throw EFCreateError(FileFailureMessage("Cannot create file", DisplayName, errno));
    FNamed = false;
    Finish(Flush, DisplayName);
}

void TNamelessFile::Finish(bool Flush, const std::string& DisplayName) {
    const int fd = FFd;
    FFd = -1;
    if (close(fd) != 0) throw EWriteError(FileFailureMessage("Cannot write file", DisplayName, errno));
    // The new name reaches the disk with the folder.
    if (Flush) SyncFolder(FFolder);
}

// ---- whole files -------------------------------------------------------------------------------------

bool WriteFileAtomically(const std::string& FileName, std::string_view Content) {
    return WriteWhole(FileName, Content, -1, true);
}

bool WriteFileAtomically(const std::string& FileName, std::string_view Content, Integer Mode) {
    return WriteWhole(FileName, Content, Mode, true);
}

bool WriteFileAtomicallyReadBack(const std::string& FileName, std::string_view Content) {
    return WriteWhole(FileName, Content, -1, true, true);
}

bool WriteCacheFileAtomically(const std::string& FileName, std::string_view Content) {
    return WriteWhole(FileName, Content, -1, false);
}

bool AppendToFile(int Fd, std::string_view Data, bool Flush) {
    const off_t end = lseek(Fd, 0, SEEK_END);
    bool written = end >= 0;
    while (written && !Data.empty()) {
        const ssize_t n = ::write(Fd, Data.data(), Data.size());
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing is a full disk.
        if (n == 0) errno = ENOSPC;
        written = n > 0;
        if (written) Data.remove_prefix(size_t(n));
    }
    if (written && (!Flush || fdatasync(Fd) == 0)) return true;
    const int error = errno;
    if (end >= 0 && ftruncate(Fd, end) == 0 && Flush) fdatasync(Fd);
    errno = error;
    return false;
}

bool SyncFolder(const std::string& Folder) {
    const int fd = open(Folder.empty() ? "." : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = fsync(fd) == 0;
    const int error = errno;
    close(fd);
    errno = error;
    return synced;
}

int RemoveStaleTemporaryFiles(const std::string& Folder) {
    return Sweep(Folder);
}

void RemoveStaleTemporaryFilesOnce(const std::string& Folder) {
    SweepOnce(Folder);
}

TFileStamp FileStampOf(const std::string& FileName) {
    TFileStamp s;
    struct stat st {};
    if (::stat(FileName.c_str(), &st) != 0) return s;
    s.Exists = true;
    s.Device = st.st_dev;
    s.Inode = st.st_ino;
    s.Size = st.st_size;
    s.MTimeNs = static_cast<Int64>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return s;
}

void SetAtomicWriteHookForTesting(std::function<void(const std::string& FileName)> Hook) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_hook = std::move(Hook);
}

void SetNamelessFilesForTesting(bool Allowed) {
    g_namelessAllowed = Allowed;
}
