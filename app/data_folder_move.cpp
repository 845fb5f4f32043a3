// Moving what an earlier run left in the program folder into the user's own data and cache
// folders (declared in app/app_paths.h).

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "app/app_paths.h"
#include "app/settings.h"
#include "catalogue/list_files.h"
#include "framework/exceptions.h"
#include "framework/file_utils.h"
#include "framework/registry.h"
#include "framework/sysutils.h"
#include "platform/file_copy.h"

namespace {

// The files the program writes into its data folder, by name (the descriptions, the folder and
// bookmark-file lists, the media list "win.ini") and by extension (bookmark lists and the pictures
// it writes: the wallpaper and the toolbar background).
const char* const kDataFiles[] = {"descrip.dat", "bkmks.lst", "favdir.txt", "dirs.lst", "recent.lst", "win.ini"};
const char* const kDataExtensions[] = {".BKMK", ".BMK", ".M3U", ".PPL", ".BMP"};
// Its folders: the permanent thumbnails in the data folder, the disk cache in the work folder.
const char* const kThumbsFolder = "Thumbs";
const char* const kCacheFolder = "Cache";

using TMoved = std::vector<std::pair<std::string, std::string>>;

bool IsRegular(const std::string& Path) {
    struct stat st {};
    return lstat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& Path) {
    struct stat st {};
    return lstat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsDataFile(const std::string& Name) {
    for (const char* name : kDataFiles)
        if (Name == name) return true;
    const std::string ext = UpperCase(ExtractFileExt(Name));
    for (const char* e : kDataExtensions)
        if (ext == e) return true;
    return false;
}

// Takes group's and others' access from a file or folder (a read-only file stays read-only).
void MakeOwn(const std::string& Path) {
    struct stat st {};
    if (lstat(Path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) chmod(Path.c_str(), st.st_mode & 0700);
}

// Moves one file, made the user's alone; a taken name, or a move that fails, keeps it where it
// is, made the user's alone there.
void MoveDataFile(const std::string& Source, const std::string& Dest, TMoved& Moved) {
    struct stat st {};
    if (lstat(Dest.c_str(), &st) != 0) {
        try {
            MoveFileTo(Source, Dest);
            MakeOwn(Dest);
            Moved.emplace_back(Source, Dest);
            return;
        } catch (const Exception& e) {
            std::fprintf(stderr, "lumora: %s stays where it is: %s\n", Source.c_str(), e.Message.c_str());
        }
    } else {
        std::fprintf(stderr, "lumora: %s stays where it is: %s is there already\n", Source.c_str(), Dest.c_str());
    }
    MakeOwn(Source);
}

// Moves the files of a folder (and of the folders in it) into Dest, which is made private; the
// folder goes once it is empty, else it is made the user's alone.
void MoveFolder(const std::string& Source, const std::string& Dest, TMoved& Moved) {
    if (!IsFolder(Source) || !(DirectoryExists(Dest) || ForceDirectories(Dest))) return;
    chmod(Dest.c_str(), 0700);
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Source, ec))
        names.push_back(entry.path().filename().string());
    for (const std::string& name : names) {
        const std::string from = IncludeTrailingPathDelimiter(Source) + name;
        const std::string to = IncludeTrailingPathDelimiter(Dest) + name;
        if (IsFolder(from))
            MoveFolder(from, to, Moved);
        else if (IsRegular(from))
            MoveDataFile(from, to, Moved);
    }
    if (rmdir(Source.c_str()) != 0) MakeOwn(Source);
}

std::string NewNameOf(const std::string& Name, const TMoved& Moved) {
    for (const auto& [from, to] : Moved)
        if (from == Name) return to;
    return {};
}

// A setting naming a moved file is made to name its new place.
void RenameSetting(HKEY Root, const std::string& Key, const std::string& Value, const TMoved& Moved) {
    TRegistry reg;
    reg.SetRootKey(Root);
    if (!reg.OpenKey(Key, false) || !reg.ValueExists(Value)) return;
    const std::string name = NewNameOf(reg.ReadString(Value), Moved);
    if (!name.empty()) reg.WriteString(Value, name);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> MoveDataFromProgramFolder(const std::string& ProgramFolder,
                                                                           const TAppFolders& Folders) {
    TMoved moved;
    const std::string program = IncludeTrailingPathDelimiter(ProgramFolder);
    if (ProgramFolder.empty() || !FolderIsOwnAndWritable(program) || SameFile(program, Folders.DataFolder) ||
        SameFile(program, Folders.WorkFolder))
        return moved;
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(program, ec))
        names.push_back(entry.path().filename().string());
    for (const std::string& name : names)
        if (IsDataFile(name) && IsRegular(program + name))
            MoveDataFile(program + name, Folders.DataFolder + name, moved);
    MoveFolder(program + kThumbsFolder, Folders.DataFolder + kThumbsFolder, moved);
    MoveFolder(program + kCacheFolder, Folders.WorkFolder + kCacheFolder, moved);
    if (moved.empty()) return moved;

    // The bookmark-file list names bookmark lists of the folder.
    const std::string listFile = Folders.DataFolder + "bkmks.lst";
    std::vector<std::string> lines;
    if (ReadListFile(listFile, lines)) {
        bool changed = false;
        for (std::string& line : lines)
            if (std::string name = NewNameOf(line, moved); !name.empty()) {
                line = name;
                changed = true;
            }
        if (changed) WriteListFile(listFile, lines);
    }
    RenameSetting(HKEY_LOCAL_MACHINE, MainSettingsKey, "BackgroundImage", moved);
    // The desktop shows its wallpaper from where it was set: a link there keeps it showing.
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        if (reg.OpenKeyReadOnly("Control Panel\\Desktop") && reg.ValueExists("Wallpaper")) {
            const std::string old = reg.ReadString("Wallpaper");
            const std::string name = NewNameOf(old, moved);
            if (!name.empty()) symlink(name.c_str(), old.c_str());
        }
    }
    RenameSetting(HKEY_CURRENT_USER, "Control Panel\\Desktop", "Wallpaper", moved);
    return moved;
}
