/*
 * Carries out the copies, moves and deletions declared beside it, plus the lookup of the user's
 * shell folders. A copy or move runs Transfer, then ExpandSources to turn masks into paths, then
 * Targets to pick one destination per path, then CopyItem or MoveItem for each path, recursing
 * through folders. The first false return stops the whole operation, and items already done stay
 * done. TRun carries the switches and a "Yes to All" answer through that recursion. ReportError
 * writes each error into the thread's t_failure string when a public call installed one through
 * THandedFailure, and otherwise shows an error box.
 */
#include "platform/shell_file_ops.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "framework/dialog_service.h"
#include "framework/file_utils.h"
#include "framework/registry.h"
#include "framework/sysutils.h"
#include "platform/file_copy.h"
#include "platform/trash.h"
#include "platform/user_folders.h"

namespace {

// anDo goes ahead, anSkip leaves this item and goes on with the next, and anStop ends the
// operation.
enum TAnswer { anDo, anSkip, anStop };

// One copy or move: its switches and the answers given so far.
struct TRun {
    bool Move = false;
    bool RenameOnCollision = false;
    // Whether replacing an existing item needs a question at all.
    bool Ask = false;
    // Set once "Yes to All" is answered, so later collisions in the same run are replaced without
    // asking.
    bool ReplaceAll = false;
    // Moves across file systems check every copy before anything is deleted.
    bool Checked = false;
};

// Where the running operation hands its error to its caller instead of showing it.
thread_local std::string* t_failure = nullptr;

// Installs Failure as the thread's error sink for one public call and restores the previous sink
// when it leaves scope. The string is cleared first, so a run that succeeds leaves it empty.
struct THandedFailure {
    explicit THandedFailure(std::string* Failure) : Saved(t_failure) {
        t_failure = Failure;
        if (Failure) Failure->clear();
    }
    ~THandedFailure() { t_failure = Saved; }
    std::string* Saved;
};

// Always answers false, so callers can return it directly; the text reads, for example, "Cannot
// copy /a/b: No such file or directory".
bool ReportError(const char* What, const std::string& Name, const std::string& Reason) {
    const std::string text = Format("Cannot %s %s: %s", {What, Name, Reason});
    if (t_failure)
        *t_failure = text;
    else
        MessageDlg(text, mtError, {mbOK}, 0);
    return false;
}

// Only the name part is searched, so a "?" in a folder name does not make a mask.
bool HasMask(const std::string& Path) {
    return ExtractFileName(Path).find_first_of("*?") != std::string::npos;
}

// lstat does not follow links, so a dangling link still counts as existing, and a link to a folder
// is not taken for a folder by IsFolder.
bool Exists(const std::string& Path) {
    struct stat st {};
    return lstat(Path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& Path) {
    struct stat st {};
    return lstat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The paths Sources stand for; a path missing and no mask is reported. Masked reports whether a
// mask was among them.
bool ExpandSources(const std::vector<std::string>& Sources, const char* What, std::vector<std::string>& Paths,
                   bool& Masked) {
    Masked = false;
    for (const std::string& source : Sources) {
        std::string path = ExcludeTrailingPathDelimiter(ExpandFileName(source));
        // A path that exists is taken as written even when its name holds "*". A missing path
        // without a wildcard is an error.
        if (Exists(path) || !HasMask(path)) {
            if (!Exists(path)) return ReportError(What, path, SysErrorMessage(ENOENT));
            Paths.push_back(path);
            continue;
        }
        Masked = true;
        TSearchRec rec;
        std::string folder = ExtractFilePath(path);
        // The attribute mask leaves matching folders out. A mask that matches nothing adds no path
        // and is not an error.
        for (Integer found = FindFirst(path, faAnyFile & ~faDirectory, rec); found == 0; found = FindNext(rec))
            Paths.push_back(folder + rec.Name);
        FindClose(rec);
    }
    return true;
}

// "name (2).ext", "name (3).ext" ... beside Target: the first that is free.
std::string FreeName(const std::string& Target) {
    std::string name = ExtractFileName(Target), ext = ExtractFileExt(name);
    // The extension is dropped when it is the whole name or when Target is a folder, so a folder
    // "a.b" becomes "a.b (2)" while a file "a.b" becomes "a (2).b".
    if (ext == name || IsFolder(Target)) ext.clear();
    std::string stem = ExtractFilePath(Target) + name.substr(0, name.size() - ext.size());
    for (int n = 2;; ++n) {
        std::string candidate = stem + " (" + std::to_string(n) + ")" + ext;
        if (!Exists(candidate)) return candidate;
    }
}

TAnswer AskReplace(TRun& Run, const std::string& Source, const std::string& Target) {
    // With asking off, or after "Yes to All", replacing goes ahead without a box.
    if (!Run.Ask || Run.ReplaceAll) return anDo;
    Integer answer = MessageDlg(Format("%s already exists.\n\nReplace it with %s?", {Target, Source}), mtConfirmation,
                                {mbYes, mbYesToAll, mbNo, mbCancel}, 0);
    if (answer == mrYesToAll) Run.ReplaceAll = true;
    if (answer == mrYes || answer == mrYesToAll) return anDo;
    // Any answer other than Yes, Yes to All or No stops the operation.
    return answer == mrNo ? anSkip : anStop;
}

// Deals with an existing Target before Source goes there: a free name instead, a question, or a
// refusal when a folder and a file would meet. Answers what to do; Target may change.
TAnswer Collision(TRun& Run, const std::string& Source, std::string& Target, const char* What) {
    if (!Exists(Target)) return anDo;
    if (Run.RenameOnCollision) {
        Target = FreeName(Target);
        return anDo;
    }
    // The folder entries are then moved or copied one by one into the existing folder, and each
    // entry meets its own collision check.
    if (IsFolder(Source) && IsFolder(Target)) return anDo;  // the folders are merged
    if (IsFolder(Source) != IsFolder(Target)) {
        // The error is reported here, so the caller only has to return false on anStop.
        ReportError(What, Source, Format("%s is in the way", {Target}));
        return anStop;
    }
    return AskReplace(Run, Source, Target);
}

// Sorting gives a fixed processing order. A folder that cannot be opened yields no entries rather
// than an error.
std::vector<std::string> FolderEntries(const std::string& Folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(Folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool Inside(const std::string& Path, const std::string& Folder) {
    // The trailing delimiter keeps "/a/bc" from counting as inside "/a/b"; Folder itself is not
    // inside, since "/a/b" is shorter than "/a/b/".
    std::string folder = IncludeTrailingPathDelimiter(Folder);
    return Path.compare(0, folder.size(), folder) == 0;
}

// Copies the link text, not what it points to. readlink does not terminate the buffer, so the
// string is built from n bytes, at most 4095.
bool CopyLink(const std::string& Source, const std::string& Target, const char* What) {
    std::vector<char> buffer(4096);
    ssize_t n = readlink(Source.c_str(), buffer.data(), buffer.size() - 1);
    if (n < 0) return ReportError(What, Source, SysErrorMessage(errno));
    // symlink refuses a name that already exists, so the target is removed first.
    unlink(Target.c_str());
    if (symlink(std::string(buffer.data(), static_cast<size_t>(n)).c_str(), Target.c_str()) != 0)
        return ReportError(What, Target, SysErrorMessage(errno));
    return true;
}

// Copies Source to Target (folders with everything in them). False stops the operation.
bool CopyItem(TRun& Run, const std::string& Source, std::string Target) {
    const char* what = Run.Move ? "move" : "copy";
    struct stat st {};
    if (lstat(Source.c_str(), &st) != 0) return ReportError(what, Source, SysErrorMessage(errno));
    if (Exists(Target)) {
        // Copying a file onto itself is refused unless RenameOnCollision would give the copy a
        // free name instead.
        if (SameFile(Source, Target) && !Run.RenameOnCollision)
            return ReportError(what, Source, "The source and the destination are the same file");
        TAnswer answer = Collision(Run, Source, Target, what);
        // anSkip answers true so the operation continues with the next item, and anStop answers
        // false.
        if (answer != anDo) return answer == anSkip;
    }
    if (S_ISLNK(st.st_mode)) return CopyLink(Source, Target, what);
    if (S_ISDIR(st.st_mode)) {
        // This is checked on the final Target, after any renaming; copying a folder into itself
        // would otherwise recurse without end.
        if (Inside(Target, Source)) return ReportError(what, Source, "The destination is inside the folder");
        // A new folder gets the source's permission bits, subject to the umask, and an existing
        // folder is merged into.
        if (!IsFolder(Target) && mkdir(Target.c_str(), st.st_mode & 07777) != 0)
            return ReportError(what, Target, SysErrorMessage(errno));
        for (const std::string& name : FolderEntries(Source))
            if (!CopyItem(Run, Source + "/" + name, Target + "/" + name)) return false;
        return true;
    }
    if (!S_ISREG(st.st_mode)) return true;  // devices, pipes and sockets are not copied
    try {
        // Run.Checked is true only for the copy half of a move across file systems.
        CopyFileExactly(Source, Target, Run.Checked);
    } catch (const Exception& e) {
        return ReportError(what, Source, e.Message);
    }
    return true;
}

// Moves Source to Target. False stops the operation.
bool MoveItem(TRun& Run, const std::string& Source, std::string Target) {
    // These tests come before Collision, which would otherwise treat the source itself as a target
    // in the way.
    if (SameFile(Source, Target))
        return ReportError("move", Source, "The source and the destination are the same file");
    if (IsFolder(Source) && Inside(Target, Source))
        return ReportError("move", Source, "The destination is inside the folder");
    TAnswer answer = Collision(Run, Source, Target, "move");
    if (answer != anDo) return answer == anSkip;
    // Target can still exist here only when the user agreed to replace it or when two folders are
    // being merged.
    if (Exists(Target)) {
        if (IsFolder(Target)) {
            for (const std::string& name : FolderEntries(Source))
                if (!MoveItem(Run, Source + "/" + name, Target + "/" + name)) return false;
            // rmdir fails and leaves the folder when any entry stayed behind, such as one skipped
            // at a collision.
            rmdir(Source.c_str());  // stays when something in it was skipped
            return true;
        }
        try {
            MoveFileReplacing(Source, Target);
        } catch (const Exception& e) {
            return ReportError("move", Source, e.Message);
        }
        return true;
    }
    if (RenameFile(Source, Target)) return true;
    // EXDEV is the only rename error that falls back to copying.
    if (errno != EXDEV) return ReportError("move", Source, SysErrorMessage(errno));
    // Another file system: everything is copied and checked before the source goes.
    TRun copy = Run;
    copy.Checked = true;
    if (!CopyItem(copy, Source, Target)) return false;
    std::error_code ec;
    // The source is removed only after the whole copy succeeded.
    std::filesystem::remove_all(Source, ec);
    if (ec) return ReportError("move", Source, ec.message());
    return true;
}

// Where each source goes.
bool Targets(const std::vector<std::string>& Paths, const std::vector<std::string>& Dests, bool Masked,
             const char* What, std::vector<std::string>& Out) {
    // Destinations pair with sources in order only for more than one unmasked source with matching
    // counts. For example, two sources and two destinations go one to one.
    if (Dests.size() == Paths.size() && Paths.size() > 1 && !Masked) {
        for (const std::string& dest : Dests) Out.push_back(ExcludeTrailingPathDelimiter(ExpandFileName(dest)));
        return true;
    }
    if (Dests.size() != 1 || Dests[0].empty()) return ReportError(What, "", "No destination was given");
    std::string dest = ExcludeTrailingPathDelimiter(ExpandFileName(Dests[0]));
    // The trailing "/" is read from Dests[0] as given, before the delimiter is stripped. One file
    // "a.txt" sent to a missing "/tmp/x" becomes the file /tmp/x, while "/tmp/x/" gives
    // /tmp/x/a.txt.
    bool intoFolder = Masked || Paths.size() > 1 || DirectoryExists(dest) || Dests[0].back() == '/';
    if (!intoFolder) {
        Out.push_back(dest);
        return true;
    }
    if (!ForceDirectories(dest)) return ReportError(What, dest, SysErrorMessage(errno));
    for (const std::string& path : Paths) Out.push_back(IncludeTrailingPathDelimiter(dest) + ExtractFileName(path));
    return true;
}

bool Transfer(TRun& Run, const std::vector<std::string>& Sources, const std::vector<std::string>& Dests) {
    const char* what = Run.Move ? "move" : "copy";
    std::vector<std::string> paths, targets;
    bool masked = false;
    if (!ExpandSources(Sources, what, paths, masked)) return false;
    // A mask that matched nothing leaves nothing to do, which counts as success.
    if (paths.empty()) return true;
    if (!Targets(paths, Dests, masked, what, targets)) return false;
    for (size_t i = 0; i < paths.size(); ++i)
        if (!(Run.Move ? MoveItem(Run, paths[i], targets[i]) : CopyItem(Run, paths[i], targets[i]))) return false;
    return true;
}

}  // namespace

bool ShellCopyFiles(HWND, const std::vector<std::string>& Sources, const std::vector<std::string>& Dests,
                    bool RenameOnCollision, bool Confirm, std::string* Failure) {
    THandedFailure handed(Failure);
    TRun run;
    run.RenameOnCollision = RenameOnCollision;
    // Copying asks when Confirm is set, while moving takes the opposite switch, NoConfirm.
    run.Ask = Confirm;
    return Transfer(run, Sources, Dests);
}

bool ShellMoveFiles(HWND, const std::vector<std::string>& Sources, const std::vector<std::string>& Dests,
                    bool RenameOnCollision, bool NoConfirm, std::string* Failure) {
    THandedFailure handed(Failure);
    TRun run;
    run.Move = true;
    run.RenameOnCollision = RenameOnCollision;
    run.Ask = !NoConfirm;
    return Transfer(run, Sources, Dests);
}

// No THandedFailure is installed here, so errors go to an error box unless an enclosing call on
// this thread installed a sink.
bool ShellDeleteFiles(HWND, const std::vector<std::string>& Paths, bool Recycle, bool Confirm) {
    const char* what = Recycle ? "move to the trash" : "delete";
    std::vector<std::string> paths;
    bool masked = false;
    if (!ExpandSources(Paths, what, paths, masked)) return false;
    if (paths.empty()) return true;
    if (Confirm) {
        std::string subject = paths.size() == 1 ? "\"" + ExtractFileName(paths[0]) + "\""
                                                : Format("these %d items", {Integer(paths.size())});
        std::string text = Recycle ? Format("Are you sure you want to move %s to the trash?", {subject})
                                   : Format("Are you sure you want to delete %s for good?", {subject});
        // Any answer but Yes cancels before anything is deleted and answers false.
        if (MessageDlg(text, mtConfirmation, {mbYes, mbNo}, 0) != mrYes) return false;
    }
    for (const std::string& path : paths) {
        if (Recycle) {
            std::string reason;
            // Trashing stops at the first item that cannot be trashed, and earlier items stay in
            // the trash.
            if (!MoveToTrash(path, &reason)) return ReportError(what, path, reason);
            continue;
        }
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
        if (ec) return ReportError(what, path, ec.message());
    }
    return true;
}

std::string GetShellFolderPath(const std::string& ValueName) {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (reg.OpenKeyReadOnly("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders") &&
        reg.ValueExists(ValueName))
        return reg.ReadString(ValueName);
    // The fallback table matches value names without regard to case and maps each one to a
    // UserSpecialFolder role; unknown names give "".
    static const struct {
        const char* ValueName;
        const char* Key;
    } roles[] = {{"Desktop", "DESKTOP"}, {"Personal", "DOCUMENTS"}, {"My Pictures", "PICTURES"},
                 {"My Music", "MUSIC"},  {"My Video", "VIDEOS"},    {"Templates", "TEMPLATES"}};
    for (const auto& role : roles)
        if (SameText(ValueName, role.ValueName)) return ExcludeTrailingPathDelimiter(UserSpecialFolder(role.Key));
    return {};
}
