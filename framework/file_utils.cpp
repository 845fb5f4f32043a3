/*
 * Gives POSIX versions of path, attribute, date, search, handle and command-line helpers whose
 * results follow Windows conventions. Failures come back as ERROR_ codes through ErrnoToOSError,
 * as -1 or as false, and several helpers also record the errno in a per-thread slot read by
 * GetLastOSError. Path helpers work on the text alone, with "/" as the only delimiter. Attributes
 * come from stat: folder, the write bit of the caller's permission class, and a leading dot. A
 * search keeps its open folder in a FindState shared through the TSearchRec, so FindNext needs a
 * successful FindFirst before it.
 */
#include "framework/file_utils.h"

#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <vector>

#include "framework/exceptions.h"
#include "framework/sysutils.h"

namespace {

std::string Str(std::string_view s) {
    return std::string(s);
}

}  // namespace

// Any errno not listed, including EIO or ENOMEM, becomes ERROR_GEN_FAILURE.
Integer ErrnoToOSError(int Errno) {
    switch (Errno) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBUSY: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENOTSUP: return ERROR_NOT_SUPPORTED;
    default: return ERROR_GEN_FAILURE;
    }
}

namespace {
// One slot per thread, so a failure on one thread never overwrites what another thread reads back.
thread_local int g_lastOSError = 0;
}  // namespace

int GetLastOSError() {
    return g_lastOSError;
}

void SetLastOSError(int Errno) {
    g_lastOSError = Errno;
}

// Records Error as this thread's last error and formats "What FileName. reason". The reason comes
// from std::strerror, so it follows the process locale, unlike SysErrorMessage.
std::string FileFailureMessage(const char* What, const std::string& FileName, int Error) {
    SetLastOSError(Error);
    return Format("%s %s. %s", {What, FileName, std::strerror(Error)});
}

std::string SysErrorMessage(int Errno) {
    // The "C" locale is made once, on the first call, and kept, so messages stay in English
    // whatever locale the program sets. If making it fails, the text falls back to the process
    // locale.
    static const locale_t english = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return english ? strerror_l(Errno, english) : std::strerror(Errno);
}

std::string FailureCause(int Errno, const std::string& Advice) {
    // An errno of 0 means no system reason is known, so the caller's advice stands in for it.
    if (Errno == 0) return Advice;
    return SysErrorMessage(Errno) + ".";
}

bool IsReadOnlyFileError(std::string_view FileName, int Errno) {
    // A file the user made read-only is refused whatever its folder allows.
    return (Errno == EACCES || Errno == EPERM) && FileIsReadOnly(FileName);
}

std::string WriteFailureCause(std::string_view FileName, int Errno) {
    if (Errno == 0) return {};
    if (IsReadOnlyFileError(FileName, Errno)) return "The file is read-only.";
    return SysErrorMessage(Errno) + ".";
}

int FileReadError(std::string_view FileName) {
    // O_NONBLOCK keeps opening a FIFO with no writer from hanging; the file is only opened to
    // learn the errno, then closed at once.
    const int fd = open(Str(FileName).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno;
    close(fd);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Path parts

std::string ExtractFileName(std::string_view FileName) {
    // "dir/" gives "", and a name without "/" comes back whole.
    size_t slash = FileName.rfind('/');
    return Str(slash == std::string_view::npos ? FileName : FileName.substr(slash + 1));
}

namespace {

// Byte offset of the point that starts the extension, npos when the name part has none.
size_t ExtensionStart(std::string_view name) {
    // A dot before the last "/" belongs to a folder name: "a.b/c" has no extension, while
    // "/x/.bashrc" has the extension ".bashrc".
    size_t dot = name.rfind('.');
    size_t slash = name.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::string_view::npos;
    return dot;
}

}  // namespace

std::string ExtractFileExt(std::string_view FileName) {
    size_t dot = ExtensionStart(FileName);
    return dot == std::string_view::npos ? std::string() : Str(FileName.substr(dot));
}

std::string ExtractFilePath(std::string_view FileName) {
    size_t slash = FileName.rfind('/');
    return slash == std::string_view::npos ? std::string() : Str(FileName.substr(0, slash + 1));
}

std::string ExtractFileDir(std::string_view FileName) {
    // Example: "/a/b" gives "/a", "/a" gives "/", and "a//b" gives "a//", because a doubled "/"
    // before the name is kept.
    size_t slash = FileName.rfind('/');
    if (slash == std::string_view::npos) return {};
    if (slash == 0) return "/";
    if (FileName[slash - 1] == '/') return Str(FileName.substr(0, slash + 1));
    return Str(FileName.substr(0, slash));
}

std::string ExtractFileDrive(std::string_view FileName) {
    return !FileName.empty() && FileName[0] == '/' ? "/" : "";
}

std::string ChangeFileExt(std::string_view FileName, std::string_view Extension) {
    size_t dot = ExtensionStart(FileName);
    return Str(dot == std::string_view::npos ? FileName : FileName.substr(0, dot)) + Str(Extension);
}

bool IsPathDelimiter(std::string_view S, Integer Index) {
    // Index is 1-based, so Index 1 tests S[0]; 0 or anything past the end gives false.
    return Index >= 1 && static_cast<size_t>(Index) <= S.size() && S[static_cast<size_t>(Index) - 1] == '/';
}

std::string IncludeTrailingPathDelimiter(std::string_view S) {
    if (!S.empty() && S.back() == '/') return Str(S);
    return Str(S) + "/";
}

std::string IncludeTrailingBackslash(std::string_view S) {
    return IncludeTrailingPathDelimiter(S);
}

std::string ExcludeTrailingPathDelimiter(std::string_view S) {
    // Only one "/" is removed, and "/" alone stays as the root.
    if (S.size() > 1 && S.back() == '/') S.remove_suffix(1);
    return Str(S);
}

std::string ExcludeTrailingBackslash(std::string_view S) {
    return ExcludeTrailingPathDelimiter(S);
}

// Rewrites Path when it lies in OldFolder or is OldFolder itself. Example: "/a/b/c" with OldFolder
// "/a/b/" and NewFolder "/x" becomes "/x/c". "/a/bc" is not inside "/a/b" and is left alone. The
// root and an empty folder are refused, since every absolute path would match them.
bool MovePathWithFolder(std::string& Path, std::string_view OldFolder, std::string_view NewFolder) {
    const std::string old = ExcludeTrailingPathDelimiter(OldFolder);
    if (old.empty() || old == "/" || Path.compare(0, old.size(), old) != 0) return false;
    if (Path.size() > old.size() && Path[old.size()] != '/') return false;
    Path = ExcludeTrailingPathDelimiter(NewFolder) + Path.substr(old.size());
    return true;
}

namespace {

// Empty pieces from "//" or from a leading or trailing "/" are dropped.
std::vector<std::string> SplitPath(std::string_view path) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        if (j > i) parts.emplace_back(path.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}

}  // namespace

// Resolves "." and ".." on the text alone, following no links; a ".." at the root is dropped.
// Example with the current folder "/home/u": "../x/./y" gives "/home/x/y". A trailing "/" on the
// input is kept on the result.
std::string ExpandFileName(std::string_view FileName) {
    if (FileName.empty()) return {};
    std::string full =
        FileName[0] == '/' ? Str(FileName) : IncludeTrailingPathDelimiter(GetCurrentDir()) + Str(FileName);
    std::vector<std::string> out;
    for (std::string& part : SplitPath(full)) {
        if (part == ".") continue;
        if (part == "..") {
            if (!out.empty()) out.pop_back();
            continue;
        }
        out.push_back(std::move(part));
    }
    std::string result;
    for (const std::string& part : out) result += "/" + part;
    if (result.empty()) return "/";
    if (FileName.back() == '/') result += "/";
    return result;
}

// Only the folders are compared; the name part is appended at the end. Example: base "/a/b/f.txt"
// and dest "/a/c/g.txt" give "../c/g.txt". If one path is absolute and the other relative,
// DestName comes back unchanged.
std::string ExtractRelativePath(std::string_view BaseName, std::string_view DestName) {
    std::string basePath = ExtractFilePath(BaseName);
    std::string destPath = ExtractFilePath(DestName);
    if (ExtractFileDrive(basePath) != ExtractFileDrive(destPath)) return Str(DestName);
    std::vector<std::string> base = SplitPath(basePath), dest = SplitPath(destPath);
    size_t common = 0;
    while (common < base.size() && common < dest.size() && base[common] == dest[common]) ++common;
    std::string result;
    for (size_t i = common; i < base.size(); ++i) result += "../";
    for (size_t i = common; i < dest.size(); ++i) result += dest[i] + "/";
    return result + ExtractFileName(DestName);
}

std::string ExtractShortPathName(std::string_view FileName) {
    return Str(FileName);
}

namespace {

char32_t FoldChar(char32_t c) {
    // Going through upper case and then lower makes both cases of a letter compare equal.
    return CharLower(CharUpper(c));
}

// Glob matching over code points: "*", "?" and, when sets is true, "[...]" sets with ranges and
// "!" for the complement. A "[" without its "]" is an ordinary character.
bool Glob(const std::u32string& name, const std::u32string& mask, bool sets) {
    // starMask and starName remember the last "*" and where in the name it began to match. On a
    // mismatch the star takes one more character and matching resumes after it. Example: "*.jpg"
    // against "a.b.jpg" fails at ".b", then retries until the "*" covers "a.b".
    size_t n = 0, m = 0, starMask = std::u32string::npos, starName = 0;
    auto matchSet = [&](size_t& mpos, char32_t c, bool& ok) -> bool {
        // mpos at '['; returns false when the set is not closed.
        size_t k = mpos + 1;
        bool negate = k < mask.size() && mask[k] == '!';
        if (negate) ++k;
        // The search for "]" starts one past the first member, so a "]" right after "[" or "[!" is
        // a member rather than the end of the set.
        size_t close = mask.find(U']', k == mask.size() ? k : k + 1);
        if (close == std::u32string::npos) return false;
        bool in = false;
        for (size_t i = k; i < close; ++i) {
            char32_t lo = FoldChar(mask[i]), hi = lo;
            // "x-y" is a range between the folded ends; a "-" first or last in the set is an
            // ordinary member.
            if (i + 2 < close && mask[i + 1] == '-') {
                hi = FoldChar(mask[i + 2]);
                i += 2;
            }
            char32_t fc = FoldChar(c);
            if (fc >= lo && fc <= hi) in = true;
        }
        ok = in != negate;
        mpos = close + 1;
        return true;
    };
    while (n < name.size()) {
        if (m < mask.size()) {
            char32_t mc = mask[m];
            if (mc == '*') {
                starMask = m++;
                starName = n;
                continue;
            }
            if (mc == '[' && sets) {
                size_t mpos = m;
                bool ok = false;
                // If the set has no "]", matchSet returns false and the "[" falls through to be
                // compared as an ordinary character.
                if (matchSet(mpos, name[n], ok)) {
                    if (ok) {
                        m = mpos;
                        ++n;
                        continue;
                    }
                    goto backtrack;
                }
            }
            if (mc == '?' || FoldChar(mc) == FoldChar(name[n])) {
                ++m;
                ++n;
                continue;
            }
        }
    backtrack:
        if (starMask == std::u32string::npos) return false;
        m = starMask + 1;
        n = ++starName;
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

// The matching rules of directory searches.
bool SearchMaskMatches(const std::string& name, const std::string& mask) {
    // Matching here uses no "[...]" sets, so brackets in a search mask are ordinary characters.
    if (mask == "*" || mask == "*.*") return true;
    std::u32string n = Utf8ToCodePoints(name), m = Utf8ToCodePoints(mask);
    if (Glob(n, m, false)) return true;
    // "name.*" also matches "name"; "name." matches "name" without an extension.
    if (m.size() >= 2 && m.ends_with(U".*")) return Glob(n, m.substr(0, m.size() - 2), false);
    if (m.size() >= 2 && m.back() == '.' && m != U"..")
        return name.find('.') == std::string::npos && Glob(n, m.substr(0, m.size() - 1), false);
    return false;
}

bool HasWildcards(std::string_view s) {
    return s.find_first_of("*?") != std::string_view::npos;
}

}  // namespace

// Matches case-insensitively by code point and, unlike directory searches, understands "[...]"
// sets.
bool MatchesMask(std::string_view FileName, std::string_view Mask) {
    return Glob(Utf8ToCodePoints(FileName), Utf8ToCodePoints(Mask), true);
}

bool SameFile(std::string_view FileName1, std::string_view FileName2) {
    // If both paths exist, they are the same file when device and inode agree, which also catches
    // hard links. Otherwise only the expanded names are compared.
    struct stat a{}, b{};
    if (stat(Str(FileName1).c_str(), &a) == 0 && stat(Str(FileName2).c_str(), &b) == 0)
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    return ExpandFileName(FileName1) == ExpandFileName(FileName2);
}

// ---------------------------------------------------------------------------------------------
// Attributes

namespace {

bool InGroup(gid_t gid) {
    // Checks the effective group first, then the supplementary groups; if they cannot be read, the
    // answer is no.
    if (getegid() == gid) return true;
    int n = getgroups(0, nullptr);
    if (n <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    n = getgroups(n, groups.data());
    for (int i = 0; i < n; ++i)
        if (groups[static_cast<size_t>(i)] == gid) return true;
    return false;
}

// The write bit of the permission class the current user falls in (root counts as the owner).
mode_t UserWriteBit(const struct stat& st) {
    uid_t uid = geteuid();
    // Root counts as the owner, so root sees a file as read-only only when the owner's write bit
    // is clear.
    if (uid == 0 || uid == st.st_uid) return S_IWUSR;
    if (InGroup(st.st_gid)) return S_IWGRP;
    return S_IWOTH;
}

bool IsHiddenName(std::string_view name) {
    // "." and ".." are not hidden; any other name starting with "." is.
    return name.size() > 1 && name[0] == '.' && name != "..";
}

// The name part of a path, ignoring a trailing "/".
std::string NamePart(std::string_view path) {
    if (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return ExtractFileName(path);
}

Integer AttributesOf(std::string_view name, const struct stat& st) {
    Integer attr = 0;
    if (S_ISDIR(st.st_mode)) attr |= faDirectory;
    if (!(st.st_mode & UserWriteBit(st))) attr |= faReadOnly;
    if (IsHiddenName(name)) attr |= faHidden;
    return attr;
}

// stat following links, or the link itself when it leads nowhere.
bool StatEntry(const std::string& path, struct stat& st) {
    // A link that leads nowhere is described by lstat, so it still has attributes rather than
    // looking missing.
    return stat(path.c_str(), &st) == 0 || lstat(path.c_str(), &st) == 0;
}

}  // namespace

Integer FileGetAttr(std::string_view FileName) {
    struct stat st{};
    if (FileName.empty() || !StatEntry(Str(FileName), st)) return -1;
    return AttributesOf(NamePart(FileName), st);
}

Integer FileSetAttr(std::string_view FileName, Integer Attr) {
    std::string path = Str(FileName);
    struct stat st{};
    if (path.empty() || stat(path.c_str(), &st) != 0) {
        const int error = path.empty() ? ENOENT : errno;
        SetLastOSError(error);
        return ErrnoToOSError(error);
    }
    // Hidden comes from the name alone, so asking to change it is refused rather than ignored.
    if (((Attr & faHidden) != 0) != IsHiddenName(NamePart(FileName))) return ERROR_ACCESS_DENIED;
    const mode_t perms = st.st_mode & 07777;
    const bool readOnly = !(st.st_mode & UserWriteBit(st));
    mode_t wanted = perms;
    // Setting read-only clears all three write bits. Clearing it adds back only the write bit of
    // the caller's class.
    if ((Attr & faReadOnly) && !readOnly)
        wanted = perms & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    else if (!(Attr & faReadOnly) && readOnly)
        wanted = perms | UserWriteBit(st);
    // chmod runs only when the bits would change.
    if (wanted != perms && chmod(path.c_str(), wanted) != 0) {
        const int error = errno;
        SetLastOSError(error);
        return ErrnoToOSError(error);
    }
    return ERROR_SUCCESS;
}

bool FileIsReadOnly(std::string_view FileName) {
    Integer attr = FileGetAttr(FileName);
    return attr != -1 && (attr & faReadOnly);
}

Int64 FileSize(std::string_view FileName) {
    struct stat st{};
    // Folders and missing files both give -1.
    if (stat(Str(FileName).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
    return static_cast<Int64>(st.st_size);
}

// ---------------------------------------------------------------------------------------------
// Files and folders

bool FileExists(std::string_view FileName) {
    struct stat st{};
    return !FileName.empty() && stat(Str(FileName).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(std::string_view Directory) {
    struct stat st{};
    return !Directory.empty() && stat(Str(Directory).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// Ok, or false with the errno of the failure recorded as this thread's last.
bool Recorded(bool Ok) {
    // If errno is 0, as after CreateDir's empty-name check, ENOENT is recorded instead.
    if (!Ok) SetLastOSError(errno ? errno : ENOENT);
    return Ok;
}

}  // namespace

bool CreateDir(std::string_view Dir) {
    errno = 0;
    // errno is cleared first, so a failure that skipped mkdir records ENOENT rather than a stale
    // value. The 0777 mode is narrowed by the umask.
    return Recorded(!Dir.empty() && mkdir(Str(Dir).c_str(), 0777) == 0);
}

bool RemoveDir(std::string_view Dir) {
    return !Dir.empty() && rmdir(Str(Dir).c_str()) == 0;
}

bool ForceDirectories(std::string_view Dir) {
    // Works up from the deepest folder. Example: for "/a/b/c" with only "/a" present, the calls
    // recurse to "/a", then make "/a/b" and then "/a/b/c". At the root, the parent equals the
    // path, which ends the recursion.
    if (Dir.empty()) throw EInOutError("Unable to create directory");
    std::string full = ExcludeTrailingPathDelimiter(ExpandFileName(Dir));
    if (DirectoryExists(full)) return true;
    std::string parent = ExtractFileDir(full);
    if (parent == full) return false;
    if (!ForceDirectories(parent)) return false;
    if (CreateDir(full)) return true;
    // errno keeps what making it met (EACCES), not what looking for it afterwards met; a file of
    // the name is no folder to go into (ENOTDIR), whatever mkdir says of the name.
    int error = errno;
    // Another process may have made the folder in the meantime; that still counts as success.
    if (DirectoryExists(full)) return true;
    if (error == EEXIST) error = ENOTDIR;
    errno = error;
    return false;
}

bool DeleteFile(std::string_view FileName) {
    return Recorded([&] {
        std::string path = Str(FileName);
        struct stat st {};
        // lstat makes a link be removed itself; the file it leads to is left alone.
        if (path.empty() || lstat(path.c_str(), &st) != 0) return false;
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return false;
        }
        // unlink only needs write access to the folder, so a regular file that is read-only for
        // the caller is refused here with EACCES.
        if (S_ISREG(st.st_mode) && !(st.st_mode & UserWriteBit(st))) {
            errno = EACCES;
            return false;
        }
        return unlink(path.c_str()) == 0;
    }());
}

bool RenameFile(std::string_view OldName, std::string_view NewName) {
    return Recorded([&] {
        std::string from = Str(OldName), to = Str(NewName);
        if (from.empty() || to.empty()) {
            errno = ENOENT;
            return false;
        }
        // RENAME_NOREPLACE makes the kernel refuse an existing target in one step.
        if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
        // The file system cannot rename without replacing: link and unlink, which refuses an
        // existing target; folders (which cannot be linked) are checked first.
        struct stat st {};
        if (lstat(to.c_str(), &st) == 0) {
            errno = EEXIST;
            return false;
        }
        if (lstat(from.c_str(), &st) != 0) return false;
        if (!S_ISDIR(st.st_mode)) {
            // link fails if the target exists, so the old name is removed only after the new one
            // is in place.
            if (link(from.c_str(), to.c_str()) == 0) return unlink(from.c_str()) == 0;
            if (errno == EEXIST) return false;
        }
        // Folders, and files whose link failed for another reason, are moved with plain rename.
        return rename(from.c_str(), to.c_str()) == 0;
    }());
}

// ---------------------------------------------------------------------------------------------
// Dates

namespace {

constexpr Int64 kUnixEpochDay = 25569;  // 1970-01-01 as a day number of TDateTime

// Local time of an instant as TDateTime.
TDateTime LocalDateTimeOf(const timespec& ts) {
    time_t secs = ts.tv_sec;
    std::tm t{};
    localtime_r(&secs, &t);
    // tm_gmtoff shifts the UTC seconds to local time before they become days. Example: tv_sec
    // 86400 at offset 0 gives 25570.0.
    double local = static_cast<double>(ts.tv_sec) + static_cast<double>(t.tm_gmtoff) + ts.tv_nsec / 1e9;
    return kUnixEpochDay + local / 86400.0;
}

FILETIME FileTimeOf(const timespec& ts) {
    // Ticks are 100 ns each, 10,000,000 per second, counted after a fixed offset is added to the
    // seconds.
    Int64 ticks = (static_cast<Int64>(ts.tv_sec) + 11644473600LL) * 10000000LL + ts.tv_nsec / 100;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(static_cast<UInt64>(ticks) & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(static_cast<UInt64>(ticks) >> 32);
    return ft;
}

Int64 TicksOf(const FILETIME& ft) {
    return static_cast<Int64>((static_cast<UInt64>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

Integer SetModificationTime(const char* path, int fd, Int64 age) {
    timespec times[2];
    // UTIME_OMIT leaves the access time untouched, and the new modification time has whole
    // seconds. A path is followed through links; otherwise fd is used.
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(age);
    times[1].tv_nsec = 0;
    int rc = path ? utimensat(AT_FDCWD, path, times, 0) : futimens(fd, times);
    return rc == 0 ? ERROR_SUCCESS : ErrnoToOSError(errno);
}

}  // namespace

Int64 FileAge(std::string_view FileName) {
    struct stat st{};
    if (FileName.empty() || stat(Str(FileName).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
    return static_cast<Int64>(st.st_mtim.tv_sec);
}

bool FileAge(std::string_view FileName, TDateTime& FileDateTime) {
    struct stat st{};
    if (FileName.empty() || stat(Str(FileName).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    FileDateTime = LocalDateTimeOf(st.st_mtim);
    return true;
}

Int64 FileGetDate(Integer Handle) {
    struct stat st{};
    if (fstat(Handle, &st) != 0) return -1;
    return static_cast<Int64>(st.st_mtim.tv_sec);
}

Integer FileSetDate(Integer Handle, Int64 Age) {
    return SetModificationTime(nullptr, Handle, Age);
}

Integer FileSetDate(std::string_view FileName, Int64 Age) {
    std::string path = Str(FileName);
    return SetModificationTime(path.c_str(), -1, Age);
}

void FileTimeToLocalFileTime(const FILETIME& FileTime, FILETIME& LocalFileTime) {
    Int64 ticks = TicksOf(FileTime);
    time_t secs = static_cast<time_t>(ticks / 10000000LL - 11644473600LL);
    std::tm t{};
    localtime_r(&secs, &t);
    // The offset is the one in force at that instant, so daylight saving time is judged per date.
    UInt64 local = static_cast<UInt64>(ticks + static_cast<Int64>(t.tm_gmtoff) * 10000000LL);
    LocalFileTime.dwLowDateTime = static_cast<DWORD>(local & 0xFFFFFFFFu);
    LocalFileTime.dwHighDateTime = static_cast<DWORD>(local >> 32);
}

TDateTime FileTimeToDateTime(const FILETIME& FileTime) {
    // 864,000,000,000 ticks make one day; the FILETIME is taken as it stands, with no shift to
    // local time.
    return static_cast<double>(TicksOf(FileTime)) / 864000000000.0 - 109205.0;
}

// ---------------------------------------------------------------------------------------------
// Searching

namespace lumora_detail {

// Owns the open folder of one search and closes it when the last TSearchRec sharing it lets go.
struct FindState {
    DIR* Dir = nullptr;
    std::string Folder;  // with a trailing "/", or "" for the current folder
    std::string Mask;
    bool Root = false;
    ~FindState() {
        if (Dir) closedir(Dir);
    }
};

}  // namespace lumora_detail

namespace {

// These attributes are shown only when asked for. Example: Attr 0 gives ExcludeAttr
// faHidden|faSysFile|faVolumeID|faDirectory, which leaves out folders and dot files; read-only
// files are never left out.
constexpr Integer kExcludable = faHidden | faSysFile | faVolumeID | faDirectory;

void FillSearchRec(TSearchRec& f, const std::string& name, const struct stat& st, Integer attr) {
    f.Name = name;
    f.Attr = attr;
    // Folders report size 0, and the 64-bit size is split into two 32-bit halves.
    f.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<Int64>(st.st_size);
    f.Time = static_cast<Int64>(st.st_mtim.tv_sec);
    f.TimeStamp = LocalDateTimeOf(st.st_mtim);
    f.FindData.dwFileAttributes = static_cast<DWORD>(f.Attr);
    // The creation time is filled from the status change time, as POSIX stat gives no creation
    // time.
    f.FindData.ftCreationTime = FileTimeOf(st.st_ctim);
    f.FindData.ftLastAccessTime = FileTimeOf(st.st_atim);
    f.FindData.ftLastWriteTime = FileTimeOf(st.st_mtim);
    f.FindData.nFileSizeHigh = static_cast<DWORD>(static_cast<UInt64>(f.Size) >> 32);
    f.FindData.nFileSizeLow = static_cast<DWORD>(static_cast<UInt64>(f.Size) & 0xFFFFFFFFu);
    f.FindData.cFileName = name;
    f.FindData.cAlternateFileName.clear();
}

// Moves to the next entry that matches; false at the end.
bool FindMatching(TSearchRec& f) {
    lumora_detail::FindState& s = *f.FindHandle;
    if (!s.Dir) return false;
    while (dirent* e = readdir(s.Dir)) {
        std::string name = e->d_name;
        // "." and ".." are skipped only at the root; in other folders they are returned when the
        // mask matches.
        if (s.Root && (name == "." || name == "..")) continue;
        if (!SearchMaskMatches(name, s.Mask)) continue;
        // Looked up in the open folder: the kernel walks no path.
        struct stat st{};
        const int dir = dirfd(s.Dir);
        if (fstatat(dir, e->d_name, &st, 0) != 0 && fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const Integer attr = AttributesOf(name, st);
        if (attr & f.ExcludeAttr) continue;
        FillSearchRec(f, name, st, attr);
        return true;
    }
    // At the end the folder is closed and nulled, so later calls return false at once.
    closedir(s.Dir);
    s.Dir = nullptr;
    return false;
}

}  // namespace

Integer FindFirst(std::string_view Path, Integer Attr, TSearchRec& F) {
    F.FindHandle.reset();
    // Each excludable attribute not set in Attr is excluded.
    F.ExcludeAttr = ~Attr & kExcludable;
    std::string path = Str(Path);
    std::string folder = ExtractFilePath(path);
    std::string mask = ExtractFileName(path);
    // A path ending in "/" has no mask and finds nothing.
    if (mask.empty()) return ERROR_FILE_NOT_FOUND;
    auto state = std::make_shared<lumora_detail::FindState>();
    state->Folder = folder;
    state->Mask = mask;
    F.FindHandle = state;

    struct stat st{};
    // A name without "*" or "?", or an entry whose name literally contains them, yields that one
    // entry. No folder is opened, so FindNext then reports no more files.
    if (!HasWildcards(mask) || lstat(path.c_str(), &st) == 0) {
        // A name, not a mask: the one entry, if it exists.
        if (!StatEntry(path, st)) {
            int err = errno;
            F.FindHandle.reset();
            // A missing folder or a non-folder on the way gives ERROR_PATH_NOT_FOUND; otherwise
            // only the entry is missing.
            return err == ENOTDIR || !DirectoryExists(folder.empty() ? "." : folder) ? ERROR_PATH_NOT_FOUND
                                                                                     : ERROR_FILE_NOT_FOUND;
        }
        const Integer attr = AttributesOf(mask, st);
        if (attr & F.ExcludeAttr) {
            F.FindHandle.reset();
            return ERROR_FILE_NOT_FOUND;
        }
        FillSearchRec(F, mask, st, attr);
        return ERROR_SUCCESS;
    }
    state->Dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!state->Dir) {
        F.FindHandle.reset();
        return ERROR_PATH_NOT_FOUND;
    }
    // Expanded so that "/", "/." or a relative path reaching the root all count as the root.
    state->Root = ExpandFileName(folder.empty() ? "." : folder) == "/";
    if (!FindMatching(F)) {
        F.FindHandle.reset();
        return ERROR_FILE_NOT_FOUND;
    }
    return ERROR_SUCCESS;
}

Integer FindNext(TSearchRec& F) {
    if (!F.FindHandle || !FindMatching(F)) return ERROR_NO_MORE_FILES;
    return ERROR_SUCCESS;
}

// Dropping the handle closes the folder through FindState's destructor once no copy holds it.
void FindClose(TSearchRec& F) {
    F.FindHandle.reset();
}

// ---------------------------------------------------------------------------------------------
// Handles

Integer FileOpen(std::string_view FileName, Word Mode) {
    int flags = O_CLOEXEC;
    // Only the low two bits choose the access mode; nothing is created, and a folder is refused
    // with EISDIR.
    switch (Mode & 3) {
    case fmOpenWrite: flags |= O_WRONLY; break;
    case fmOpenReadWrite: flags |= O_RDWR; break;
    default: flags |= O_RDONLY; break;
    }
    int fd = open(Str(FileName).c_str(), flags);
    if (fd < 0) return INVALID_HANDLE_VALUE;
    struct stat st{};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        errno = EISDIR;
        return INVALID_HANDLE_VALUE;
    }
    return fd;
}

Integer FileCreate(std::string_view FileName) {
    const std::string folder = ExtractFileDir(FileName);
    // A new file in a folder closed to group and others gets 0600, otherwise 0666 minus the umask.
    // An existing file is truncated and keeps its mode.
    const mode_t mode = FolderClosedToOthers(folder.empty() ? std::string_view(".") : folder) ? 0600 : 0666;
    int fd = open(Str(FileName).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    return fd < 0 ? INVALID_HANDLE_VALUE : fd;
}

bool FolderClosedToOthers(std::string_view Folder) {
    struct stat st {};
    return stat(Str(Folder).c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 077) == 0;
}

void FileClose(Integer Handle) {
    if (Handle >= 0) close(Handle);
}

Int64 FileRead(Integer Handle, void* Buffer, Int64 Count) {
    if (Count < 0) return -1;
    ssize_t n;
    do {
        // Retries only when interrupted; one read can return fewer bytes than Count.
        n = read(Handle, Buffer, static_cast<size_t>(Count));
    } while (n < 0 && errno == EINTR);
    return n;
}

Int64 FileWrite(Integer Handle, const void* Buffer, Int64 Count) {
    if (Count < 0) return -1;
    auto p = static_cast<const char*>(Buffer);
    Int64 done = 0;
    while (done < Count) {
        ssize_t n = write(Handle, p + done, static_cast<size_t>(Count - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            // After a partial write the count so far is returned; -1 means nothing was written.
            return done > 0 ? done : -1;
        }
        done += n;
    }
    return done;
}

Int64 FileSeek(Integer Handle, Int64 Offset, Integer Origin) {
    // Origin 1 is from the current position, 2 from the end, and any other value from the start.
    int whence = Origin == 1 ? SEEK_CUR : Origin == 2 ? SEEK_END : SEEK_SET;
    off_t r = lseek(Handle, static_cast<off_t>(Offset), whence);
    return r < 0 ? -1 : static_cast<Int64>(r);
}

// ---------------------------------------------------------------------------------------------
// Folders and the command line

std::string GetCurrentDir() {
    std::vector<char> buf(4096);
    for (;;) {
        if (getcwd(buf.data(), buf.size())) return buf.data();
        if (errno != ERANGE) return {};
        // The buffer doubles while the path does not fit; any other failure gives "".
        buf.resize(buf.size() * 2);
    }
}

bool SetCurrentDir(std::string_view Dir) {
    return !Dir.empty() && chdir(Str(Dir).c_str()) == 0;
}

std::string GetTempPath() {
    const char* tmp = std::getenv("TMPDIR");
    // TMPDIR is used only when it is set, non-empty and an existing folder.
    std::string dir = tmp && *tmp && DirectoryExists(tmp) ? tmp : "/tmp";
    return IncludeTrailingPathDelimiter(dir);
}

std::string GetTempFileName(std::string_view Path, std::string_view Prefix) {
    std::string folder = Path.empty() ? GetTempPath() : IncludeTrailingPathDelimiter(Path);
    std::string name = folder + Str(Prefix.substr(0, 3)) + "XXXXXX.tmp";
    // mkstemps replaces "XXXXXX" and keeps the 4-character ".tmp" suffix; the file is created,
    // closed and left for the caller. Only the first 3 characters of Prefix are used.
    int fd = mkstemps(name.data(), 4);
    if (fd < 0) return {};
    close(fd);
    return name;
}

namespace {

struct CommandLine {
    std::mutex Mutex;
    bool Loaded = false;
    std::vector<std::string> Args;
    // The working folder when the command line was taken: names on it are relative to that.
    std::string Folder;
};

CommandLine& TheCommandLine() {
    static CommandLine cl;
    return cl;
}

// Loaded once, on first use, splitting /proc/self/cmdline at each NUL. The folder recorded then is
// the current one at that moment. The caller gets a copy, read under the lock.
std::vector<std::string> Arguments() {
    CommandLine& cl = TheCommandLine();
    std::lock_guard<std::mutex> lock(cl.Mutex);
    if (!cl.Loaded) {
        cl.Loaded = true;
        cl.Folder = GetCurrentDir();
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string arg;
        while (std::getline(in, arg, '\0')) cl.Args.push_back(arg);
    }
    return cl.Args;
}

}  // namespace

void SetCommandLine(int argc, const char* const* argv) {
    CommandLine& cl = TheCommandLine();
    std::lock_guard<std::mutex> lock(cl.Mutex);
    cl.Loaded = true;
    cl.Folder = GetCurrentDir();
    cl.Args.clear();
    // A null argv entry is stored as "".
    for (int i = 0; i < argc; ++i) cl.Args.emplace_back(argv[i] ? argv[i] : "");
}

std::string ParamFileName(Integer Index) {
    const std::string param = ParamStr(Index);
    // Absolute and empty parameters, and index 0, come back unchanged. Other relative names are
    // resolved against the folder recorded with the command line.
    if (Index < 1 || param.empty() || param[0] == '/') return param;
    std::string folder;
    {
        CommandLine& cl = TheCommandLine();
        std::lock_guard<std::mutex> lock(cl.Mutex);
        folder = cl.Folder;
    }
    if (folder.empty()) return param;
    return ExpandFileName(IncludeTrailingPathDelimiter(folder) + param);
}

Integer ParamCount() {
    auto args = Arguments();
    // The program's own entry is not counted.
    return args.empty() ? 0 : static_cast<Integer>(args.size()) - 1;
}

std::string ParamStr(Integer Index) {
    // Index 0 is the running executable's path, not argv[0].
    if (Index == 0) return ProgramFileName();
    auto args = Arguments();
    if (Index < 0 || static_cast<size_t>(Index) >= args.size()) return {};
    return args[static_cast<size_t>(Index)];
}

std::string ProgramFileName() {
    std::vector<char> buf(4096);
    // readlink writes no terminating NUL, so its returned length bounds the string.
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return {};
    return std::string(buf.data(), static_cast<size_t>(n));
}
