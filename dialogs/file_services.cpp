// The folder chooser's file services: save-name checks, deleting, launching and printing files,
// checksums and the drive queries.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "catalogue/lm_types.h"
#include "dialogs/file_ops_window.h"
#include "dialogs/open_directory.h"
#include "dialogs/overwrite.h"
#include "framework/dialog_service.h"
#include "framework/file_utils.h"
#include "framework/sysutils.h"
#include "platform/launch.h"
#include "platform/trash.h"

namespace {

// The real path of Name, "" when it has none.
std::string RealPath(const std::string& Name) {
    // realpath resolves every symlink, "." and ".." in Name, so two names that reach the same
    // device compare equal; a name that does not exist or cannot be resolved gives "".
    char buffer[PATH_MAX];
    return realpath(Name.c_str(), buffer) ? std::string(buffer) : std::string();
}

// A device label as /dev/disk/by-label names it: "\x20" and the like stand for their bytes.
std::string DecodeLabel(const std::string& Name) {
    std::string label;
    for (size_t i = 0; i < Name.size(); ++i) {
        // An escape needs a backslash, an "x" and two hex digits all inside the string; for
        // example "a\x41b" becomes three bytes with the byte 0x41 in the middle. A backslash
        // without those three characters after it is copied as it stands.
        if (Name[i] == '\\' && i + 3 < Name.size() && Name[i + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(Name[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(Name[i + 3]))) {
            label += char(std::strtol(Name.substr(i + 2, 2).c_str(), nullptr, 16));
            // The loop's own ++i moves past the last hex digit, so together they skip all four
            // characters of the escape.
            i += 3;
        } else {
            label += Name[i];
        }
    }
    return label;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Save names

std::string TdlgOpenDirectory::CheckSaveName(const std::string& Name, const std::string& DefaultExt, bool ResetStates) {
    try {
        // Surrounding spaces are trimmed and one trailing dot is dropped before the default
        // extension is added: "report." with DefaultExt "txt" or ".txt" becomes "report.txt" in
        // both cases.
        std::string name = Trim(Name);
        if (ResetStates) ResetAllStates();
        if (name.empty()) return name;
        if (name.back() == '.') name.pop_back();
        // Only the file-name part is checked for an extension, so a dot in a folder name does not
        // stop the default one from being added.
        if (!DefaultExt.empty() && ExtractFileExt(ExtractFileName(name)).empty())
            name += DefaultExt[0] == '.' ? DefaultExt : "." + DefaultExt;
        if (ExtractFilePath(name).empty()) {
            const std::string current = CurrentFolderOf(FileOpsWindow());
            // A bare name is joined to the current folder only when the user picks Yes; No and All
            // both return "".
            const Integer answer = AskWithAll("You have not specified a path for the file, " + name +
                                                  "!\n\nWould you like to use the current directory, " + current + "?",
                                              mtConfirmation, {mbYes, mbNo, mbAll}, mrYes);
            if (answer != mrYes) return {};
            name = current + name;
        }
        name = ExpandFileName(name);
        const std::string folder = ExtractFilePath(name);
        // A missing folder is created through a prompt; if the user refuses or creation fails, the
        // result is "".
        if (!DirectoryExists(folder) && !ForceDirectoriesPrompt(folder, true)) return {};
        std::string answer;
        // The result is whatever CheckConfirmOverwrite leaves in answer. Any exception on the way
        // also gives "".
        CheckConfirmOverwrite(ExtractFileName(name), name, true, answer);
        return answer;
    } catch (...) {
        return {};
    }
}

std::string TdlgOpenDirectory::GetDefaultRenameFileName(const std::string& Path, bool NameOnly) {
    const auto& suffix = FileOpsWindow().RenameSuffix;
    // RenameSuffix is an optional callback; when it is not set, an empty suffix is passed.
    return DefaultRenameFileName(Path, NameOnly, suffix ? suffix() : std::string());
}

// ---------------------------------------------------------------------------------------------
// Deleting

bool TdlgOpenDirectory::ConfirmReadOnly(const std::string& Path, const std::string& Verb) {
    TFileOpStates& states = FileOpStates();
    // Once the user has picked All, later read-only files in the same run are accepted without a
    // question, until ResetAllStates runs again.
    if (states.ReadOnlyAll) return true;
    const Integer answer =
        MessageDlg("The file, " + Path + ", is marked READ ONLY!\n\nDo you still want to " + Verb + "e it?",
                   mtConfirmation, {mbYes, mbNo, mbAll}, 0);
    if (answer == mrAll) states.ReadOnlyAll = true;
    // Verb comes without its final "e" ("remov", "overwrit"), so that the message can add it to
    // read "remove" or "overwrite".
    return answer == mrYes || answer == mrAll;
}

bool TdlgOpenDirectory::dodeletefile(const std::string& Path, Integer ConfirmMode, bool OverwriteWording, bool UseShell,
                                     bool ResetStates) {
    try {
        if (ResetStates) ResetAllStates();
        const std::string verb = OverwriteWording ? "overwrit" : "remov";
        TFileOpStates& states = FileOpStates();
        const TFileOpsWindow& w = FileOpsWindow();
        const bool recycle = w.MoveToRecycleBin && w.MoveToRecycleBin();
        // Only ConfirmMode 1 asks. Choosing All sets OverwriteAll, so the later files in the same
        // run are not asked about.
        if (ConfirmMode == 1 && !states.OverwriteAll) {
            // A removal that the trash will not take says so.
            const std::string question = recycle || OverwriteWording
                                             ? "Are you sure you want to " + verb + "e the file, " + Path + "?"
                                             : "Are you sure you want to permanently delete the file, " + Path + "?";
            const Integer answer = MessageDlg(question, mtConfirmation, {mbYes, mbNo, mbAll}, 0);
            if (answer == mrAll) states.OverwriteAll = true;
            if (answer != mrYes && answer != mrAll) return false;
        }
        if (w.UpdateCurrentThumbnail) w.UpdateCurrentThumbnail(Path);
        // Unlinking ignores the file's own permissions: a file the user may not write is asked
        // about first, as one that refuses to go.
        const bool readOnly = FileExists(Path) && FileIsReadOnly(Path);
        // The attributes are read before anything changes, so that the read-only flag can be put
        // back if the delete fails.
        const Integer attributes = FileGetAttr(Path);
        // A file that goes to the trash keeps its permissions; one deleted for good is made
        // writable first.
        const bool cleared = readOnly && !recycle;
        if (readOnly && !ConfirmReadOnly(Path, verb)) return false;
        SetLastOSError(0);
        // When the read-only flag cannot be cleared, nothing is deleted; the last OS error, if
        // any, is added to the warning.
        if (cleared && FileSetAttr(Path, attributes & ~faReadOnly) != 0) {
            const int error = GetLastOSError();
            MessageDlg("Error encountered resetting the read-only tag on the file, " + Path + ".  It cannot be " +
                           verb + "ed!" + (error ? "  " + SysErrorMessage(error) + "." : std::string()),
                       mtWarning, {mbOK}, 0);
            return false;
        }
        std::string cause;
        SetLastOSError(0);
        bool gone = recycle ? MoveToTrash(Path, &cause) : DeleteFile(Path);
        // A trash failure fills cause itself; for a plain delete the cause comes from the last OS
        // error.
        if (!gone && !recycle && GetLastOSError() != 0) cause = SysErrorMessage(GetLastOSError());
        struct stat st {};
        // If lstat can no longer see the path, the file is treated as gone even when the delete
        // call reported failure.
        if (!gone && lstat(Path.c_str(), &st) != 0) gone = true;
        if (gone) return true;
        // After a failed permanent delete, the original attributes are restored, so the file is
        // read-only again.
        if (cleared) FileSetAttr(Path, attributes);
        AskWithAll("An error was encountered " + verb + "ing the file, " + Path + "!" +
                       (cause.empty() ? std::string() : "  " + cause + "."),
                   mtWarning, {mbOK}, mrOk);
        return false;
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Launching, printing, checksums

bool TdlgOpenDirectory::LaunchFile(const std::string& Program, const std::string& Parameter) {
    try {
        // The file reaches the program as one argument, whatever its name holds.
        return LaunchFileWith(Program, Parameter);
    } catch (...) {
        return false;
    }
}

bool TdlgOpenDirectory::ExternalFilePrint(const std::string& Path) {
    try {
        // ShellExecute results of 32 or less are error codes, so only a larger value counts as
        // success.
        return ShellExecute(this, "print", Path, "", "", SW_SHOWNORMAL) > 32;
    } catch (...) {
        return false;
    }
}

Integer TdlgOpenDirectory::GenerateFileCheckSum(const std::string& Path) {
    const int fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    // An unopenable file gives 0, and so do a read error and an empty file, so 0 cannot tell these
    // cases apart.
    if (fd < 0) return 0;
    Cardinal sum = 0;
    unsigned char block[4096];
    bool failed = false;
    for (;;) {
        size_t filled = 0;
        // A block is read whole unless the file ends in it.
        while (filled < sizeof block) {
            const ssize_t n = read(fd, block + filled, sizeof block - filled);
            // A read interrupted by a signal is retried and is not treated as an error.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) failed = true;
            if (n <= 0) break;
            filled += size_t(n);
        }
        if (failed) break;
        // Each group of four bytes is read as a little-endian 32-bit word and XORed into the sum;
        // a short final group is padded with zeros. For example, the bytes 01 02 03 04 05 give
        // 0x04030201 ^ 0x00000005 = 0x04030204. Because 4096 is a multiple of 4, words never span
        // two blocks.
        for (size_t i = 0; i < filled; i += 4) {
            Cardinal word = 0;
            for (size_t k = 0; k < 4 && i + k < filled; ++k) word |= Cardinal(block[i + k]) << (8 * k);
            sum ^= word;
        }
        // A short block means end of file, because the inner loop fills every block completely
        // until the end.
        if (filled < sizeof block) break;
    }
    close(fd);
    return failed ? 0 : Integer(sum);
}

// ---------------------------------------------------------------------------------------------
// Drives

std::string TdlgOpenDirectory::MountPathFor(const std::string& Path) {
    // Only a leading "%" is rewritten: "%/a" and "%a" both become the CDRomDrive path plus "a".
    // Every other path is returned unchanged.
    if (Path.empty() || Path[0] != '%') return Path;
    const auto& drive = FileOpsWindow().CDRomDrive;
    return IncludeTrailingPathDelimiter(drive ? drive() : std::string()) +
           Path.substr(Path.size() > 1 && Path[1] == '/' ? 2 : 1);
}

std::string TdlgOpenDirectory::DriveTypeAsString(const std::string& Path) {
    try {
        return DriveTypeAsString(Path, MountTable());
    } catch (...) {
        return {};
    }
}

std::string TdlgOpenDirectory::DriveTypeAsString(const std::string& Path, const std::vector<TMountEntry>& Table) {
    const std::string path = MountPathFor(Path);
    // Only absolute paths are looked up in the mount table; anything else gives "".
    if (path.empty() || path[0] != '/') return {};
    const TMountEntry entry = MountOf(path, Table);
    const std::string& fs = entry.FileSystem;
    // The checks run in order, optical first, then network, then removable, so a removable disk
    // with a network file system is still reported as "network drive". Anything that matches none
    // of them is "hard disk".
    if (fs == "iso9660" || fs == "udf") return "CD-ROM";
    for (const char* network : {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs", "9p", "afs"})
        if (fs == network) return "network drive";
    if (IsRemovableVolume(entry)) return "disk";
    return "hard disk";
}

bool TdlgOpenDirectory::IsRemovableDrive(const std::string& Path, bool CdOnly) {
    try {
        return IsRemovableDrive(Path, CdOnly, MountTable());
    } catch (...) {
        return false;
    }
}

bool TdlgOpenDirectory::IsRemovableDrive(const std::string& Path, bool CdOnly, const std::vector<TMountEntry>& Table) {
    const std::string kind = DriveTypeAsString(Path, Table);
    if (kind == "CD-ROM" || (kind == "disk" && !CdOnly)) {
        // FRemovableKind is updated only when the answer is true, so it keeps the previous kind
        // after a false result.
        FRemovableKind = kind;
        return true;
    }
    return false;
}

bool TdlgOpenDirectory::isfixeddrive(const std::string& Path) {
    return DriveTypeAsString(Path) == "hard disk";
}

std::string TdlgOpenDirectory::GetVolumeName(const std::string& Path, const std::string& Fallback) {
    try {
        // The Table and LabelFolder overload lets callers pass their own mount table and label
        // folder in place of the system ones.
        return GetVolumeName(Path, Fallback, MountTable(), "/dev/disk/by-label");
    } catch (...) {
        return Fallback;
    }
}

std::string TdlgOpenDirectory::GetVolumeName(const std::string& Path, const std::string& Fallback,
                                             const std::vector<TMountEntry>& Table, const std::string& LabelFolder) {
    const std::string path = MountPathFor(Path);
    if (path.empty() || path[0] != '/') return Fallback;
    const TMountEntry entry = MountOf(path, Table);
    // Only a device (a path, not "tmpfs" or "server:/share") has a label.
    if (entry.Source.empty() || entry.Source[0] != '/') return Fallback;
    // The device is resolved to its real path, because the entries under LabelFolder are links
    // whose targets are compared with it.
    const std::string device = RealPath(entry.Source);
    if (device.empty()) return Fallback;
    DIR* dir = opendir(LabelFolder.c_str());
    if (!dir) return Fallback;
    std::string label;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        // Each entry is resolved and compared with the device; the first match wins, and its name
        // is decoded from the escaped form.
        if (RealPath(IncludeTrailingPathDelimiter(LabelFolder) + name) == device) {
            label = DecodeLabel(name);
            break;
        }
    }
    closedir(dir);
    if (label.empty()) return Fallback;
    // A label that decodes to "" gives Fallback; otherwise the label is cut with Utf8Copy(label,
    // 1, 30).
    return Utf8Copy(label, 1, 30);
}

std::string TdlgOpenDirectory::ExtractFinalPath(const std::string& Path) {
    // The trailing delimiter is removed first, so "/a/b/" gives "b" and not "".
    return ExtractFileName(ExcludeTrailingPathDelimiter(Path));
}

bool TdlgOpenDirectory::IsDriveRoot(const std::string& Path) {
    try {
        return IsDriveRoot(Path, MountTable());
    } catch (...) {
        // An error counts as a root, and callers do not rename, move or delete roots.
        return true;
    }
}

bool TdlgOpenDirectory::IsDriveRoot(const std::string& Path, const std::vector<TMountEntry>& Table) {
    // An empty path and "/" always count as roots; any other path counts only when it matches a
    // mount point exactly after trailing delimiters are removed.
    if (Path.empty()) return true;
    const std::string path = ExcludeTrailingPathDelimiter(ExpandFileName(Path));
    if (path.empty() || path == "/") return true;
    for (const TMountEntry& entry : Table)
        if (ExcludeTrailingPathDelimiter(entry.MountPoint) == path) return true;
    return false;
}
