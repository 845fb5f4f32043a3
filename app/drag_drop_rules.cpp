/*
 * Holds window-free tests and texts for dragging out of the lists and dropping onto folders: when
 * a press becomes a drag, each browse mode's drag types and result text, a folder drop's effect,
 * and whether a drop puts a folder into itself.
 */
#include "app/drag_drop_rules.h"

#include <sys/stat.h>

#include <cstdlib>

#include "framework/file_utils.h"

bool DragThresholdPassed(TPoint Press, TPoint Now) {
    // Either axis alone is enough: 12 across and 0 down passes, 11 and 11 does not.
    return std::abs(Now.X - Press.X) >= DragThreshold || std::abs(Now.Y - Press.Y) >= DragThreshold;
}

TDragTypes FileListDragTypes(Integer Mode) {
    return Mode < 3 ? TDragTypes{dtCopy, dtLink} : TDragTypes{dtCopy, dtMove, dtLink};
}

std::string DragResultText(Integer Mode, Integer Result) {
    // Modes 4 and up report nothing; in mode 3 a copy (Result 0) says nothing either.
    if (Mode >= 4) return {};
    switch (Result) {
        case 0: return Mode == 3 ? std::string() : "Copied successfully";
        case 1: return "Moved successfully";
        case 2: return "Link created";
        default: return {};
    }
}

namespace {

bool DeviceOf(std::string Path, dev_t& Device) {
    struct stat st {};
    // A missing path is replaced by its parent until stat succeeds; the walk stops after 64 steps
    // or once the parent stops changing.
    for (int i = 0; i < 64 && !Path.empty(); ++i) {
        if (stat(Path.c_str(), &st) == 0) {
            Device = st.st_dev;
            return true;
        }
        const std::string up = ExtractFileDir(ExcludeTrailingPathDelimiter(Path));
        if (up == Path) break;
        Path = up;
    }
    return false;
}

}  // namespace

bool SameFileSystem(const std::string& A, const std::string& B) {
    dev_t a = 0, b = 0;
    return DeviceOf(A, a) && DeviceOf(B, b) && a == b;
}

DWORD FolderDropEffect(bool HasTreeFolder, bool OneFileSystem, DWORD KeyState, DWORD Offered) {
    if (!HasTreeFolder) return DROPEFFECT_NONE;
    // Holding Shift or Ctrl keeps the offered effect even within one file system.
    if (OneFileSystem && !(KeyState & (MK_SHIFT | MK_CONTROL))) return DROPEFFECT_MOVE;
    return Offered;
}

bool DropsIntoItself(const std::string& Path, const std::string& Folder) {
    const std::string p = ExcludeTrailingPathDelimiter(Path), f = ExcludeTrailingPathDelimiter(Folder);
    if (p.empty() || f.empty()) return false;
    if (p == f) return true;
    // The prefix must end at a '/', so /a/b is not taken to hold /a/bc; the root holds every path.
    return DirectoryExists(p) && f.size() > p.size() && f.compare(0, p.size(), p) == 0 &&
           (p == "/" || f[p.size()] == '/');
}

std::string DragDropQuestion(bool Move, const std::string& Plural, const std::string& Folder) {
    return std::string(Move ? "Are you sure you want to move" : "Are you sure you want to copy") + Plural + " to " +
           Folder + "?";
}
