/*
 * Scan clears the stop flag. It then walks either the start folder with device 0, which crosses
 * into other file systems, or each mount from LocalDiskMounts with that mount's device. It fires
 * OnScanFinish at the end, stopped or not. Walk reports a folder and lets messages run. It then
 * reads and filters the folder's entries into a list sorted by name, recursing into subfolders and
 * reporting files in that order. LocalDiskMounts filters the mount table by file system, source
 * and drive type, keeping the first mount of each source.
 */
#include "dialogs/disk_scan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <set>

#include "dialogs/open_directory.h"
#include "framework/file_utils.h"
#include "framework/forms.h"

namespace {

// File systems that hold no user's files.
bool IsPseudoFileSystem(const std::string& Fs) {
    static const std::set<std::string> pseudo = {
        "proc",    "sysfs",       "tmpfs",    "devtmpfs", "devpts", "cgroup",     "cgroup2",  "securityfs",
        "debugfs", "tracefs",     "pstore",   "bpf",      "mqueue", "hugetlbfs",  "configfs", "fusectl",
        "autofs",  "binfmt_misc", "efivarfs", "nsfs",     "ramfs",  "rpc_pipefs", "squashfs", "selinuxfs"};
    // Any "fuse." type counts as pseudo, so FUSE mounts are never walked by a whole-disk scan.
    return pseudo.count(Fs) > 0 || Fs.rfind("fuse.", 0) == 0 || Fs == "fuse";
}

std::string Join(const std::string& Folder, const std::string& Name) {
    // No doubled slash: "/" with "a" gives "/a", and "/home" with "a" gives "/home/a".
    return !Folder.empty() && Folder.back() == '/' ? Folder + Name : Folder + "/" + Name;
}

}  // namespace

TDiskScan::TDiskScan(TComponent* AOwner) : TComponent(AOwner), MountTableSource([] { return MountTable(); }) {}

std::vector<std::string> TDiskScan::LocalDiskMounts(const std::vector<TMountEntry>& Table) {
    std::vector<std::string> mounts;
    // The key is source with file system. A second mount of the same device and file system, such
    // as a bind mount, is skipped.
    std::set<std::pair<std::string, std::string>> sources;  // (source, file system) walked already
    for (const TMountEntry& e : Table) {
        if (IsPseudoFileSystem(e.FileSystem)) continue;
        // A block device, or a local file system that names none.
        const bool local = e.Source.rfind("/dev/", 0) == 0 || e.FileSystem == "overlay" || e.FileSystem == "zfs";
        if (!local || TdlgOpenDirectory::DriveTypeAsString(e.MountPoint, Table) != "hard disk") continue;
        if (!sources.insert({e.Source, e.FileSystem}).second) continue;  // a bind mount of one seen
        mounts.push_back(e.MountPoint);
    }
    return mounts;
}

bool TDiskScan::Scan() {
    // Resetting the flag lets a scan run again after an earlier one was stopped.
    FStop = false;
    if (!FStartDirectory.empty()) {
        Walk(FStartDirectory, 0);
    } else {
        // A null MountTableSource falls back to the system's mount table.
        for (const std::string& mount : LocalDiskMounts(MountTableSource ? MountTableSource() : MountTable())) {
            if (FStop) break;
            struct stat st {};
            if (::stat(mount.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;  // a file mounted alone
            // The mount's device is passed on, so Walk does not enter other file systems mounted
            // below it.
            Walk(mount, static_cast<unsigned long long>(st.st_dev));
        }
    }
    if (OnScanFinish) OnScanFinish(this);
    return true;
}

void TDiskScan::DoDirFound(const std::string& Directory) {
    if (OnDirFound) OnDirFound(this, Directory);
}

void TDiskScan::Walk(const std::string& Folder, unsigned long long Device) {
    if (FStop) return;
    DoDirFound(Folder);
    // This is where a Stop from a button or event can arrive, so the flag is checked again before
    // any entry is read.
    Application->ProcessMessages();
    if (FStop) return;

    struct TEntry {
        std::string Name;
        bool Folder;
    };
    std::vector<TEntry> entries;
    {
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(Folder.c_str()), ::closedir);
        if (!dir) return;
        while (const dirent* e = ::readdir(dir.get())) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            unsigned char type = e->d_type;
            const std::string path = Join(Folder, name);
            // The entry is stat'ed only when d_type cannot settle it: unknown types, links, and
            // folders whose device must be compared.
            if (type == DT_UNKNOWN || type == DT_LNK || (type == DT_DIR && Device != 0)) {
                struct stat st {};
                if (type == DT_LNK) {
                    // A link counts for the file it points to; a link to a folder is not followed.
                    type = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
                } else if (::lstat(path.c_str(), &st) == 0) {
                    // This uses lstat, so an entry of unknown type that is itself a link becomes
                    // DT_UNKNOWN and is dropped.
                    type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
                    if (type == DT_DIR && Device != 0 && static_cast<unsigned long long>(st.st_dev) != Device)
                        continue;  // another file system mounted here
                }
            }
            // Folders beginning with "." are skipped, but files beginning with "." are still
            // reported.
            if (type == DT_DIR && name[0] != '.')
                entries.push_back({std::move(name), true});
            else if (type == DT_REG)
                entries.push_back({std::move(name), false});
        }
    }
    // Byte-wise name order makes the order of reports independent of the order readdir returns.
    std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) { return a.Name < b.Name; });
    for (const TEntry& e : entries) {
        // Checked before each entry, so a Stop called from a handler prevents any further report
        // or descent.
        if (FStop) return;
        if (e.Folder)
            Walk(Join(Folder, e.Name), Device);
        else if (OnFileFound)
            OnFileFound(this, Join(Folder, e.Name));
    }
}
