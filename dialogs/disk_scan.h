#pragma once
// The folder scanner: a non-visual component that walks one folder and the folders below it, or
// every local disk, and reports each folder (OnDirFound) and each file (OnFileFound) by its full
// path, then the end (OnScanFinish). It runs on the user-interface thread and lets pending
// messages be handled once per folder, so Stop may be called from an event or a button while a
// scan runs: no entry is reported after it.
//
// A folder's entries are read whole before any is reported, so a file a handler renames or
// creates there is not met again. Folders whose names begin with "." are not entered, links to
// folders are not followed, and only files (regular ones, or links to them) are reported.
// Without a start folder each local disk mount is walked (TDiskScan::LocalDiskMounts), each
// staying on its own file system. Exceptions from the handlers end the scan and reach the
// caller of Scan.

#include <functional>
#include <string>
#include <vector>

#include "framework/component.h"
#include "platform/shell_namespace.h"

using TNotifyFilenameFoundEvent = std::function<void(TObject* Sender, const std::string& FileName)>;
using TNotifyDirectoryFoundEvent = std::function<void(TObject* Sender, const std::string& Directory)>;
using TNotifyScanFinishEvent = std::function<void(TObject* Sender)>;

class TDiskScan : public TComponent {
    LUMORA_CLASS(TDiskScan, TComponent)
public:
    explicit TDiskScan(TComponent* AOwner);

    // Walks the start folder, or every local disk, then fires OnScanFinish; answers true.
    bool Scan();
    void Stop() { FStop = true; }

    const std::string& GetStartDirectory() const { return FStartDirectory; }
    void SetStartDirectory(const std::string& Value) { FStartDirectory = Value; }

    TNotifyFilenameFoundEvent OnFileFound;
    TNotifyDirectoryFoundEvent OnDirFound;
    TNotifyScanFinishEvent OnScanFinish;

    // The mounts a scan without start folder walks, in the table's order: local disks, neither
    // network, removable, optical nor pseudo file systems, one mount point per device.
    static std::vector<std::string> LocalDiskMounts(const std::vector<TMountEntry>& Table);
    // Where such a scan reads the mount table (tests give their own).
    std::function<std::vector<TMountEntry>()> MountTableSource;

protected:
    virtual void DoDirFound(const std::string& Directory);

private:
    // Walks Folder; with a Device other than 0 folders on other file systems are not entered.
    void Walk(const std::string& Folder, unsigned long long Device);

    std::string FStartDirectory;
    bool FStop = false;
};
