// Moving what an earlier run left in the program folder into the user's own data and cache
// folders (declared in app/app_paths.h).

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "app/app_paths.h"
#include "app/settings.h"
#include "catalogue/list_files.h"
#include "catalogue/lm_types.h"
#include "framework/atomic_file.h"
#include "framework/exceptions.h"
#include "framework/file_utils.h"
#include "framework/ini_file.h"
#include "framework/registry.h"
#include "framework/string_list.h"
#include "framework/sysutils.h"
#include "platform/file_copy.h"

namespace {

// The files the program writes into its data folder, by name (the descriptions, the folder and
// bookmark-file lists, the media list "win.ini") and by extension (bookmark lists and the pictures
// it writes: the wallpaper and the toolbar background).
const char* const kDataFiles[] = {"descrip.dat", "bkmks.lst", "favdir.txt", "dirs.lst", "recent.lst", "win.ini"};
const char* const kDataExtensions[] = {".BKMK", ".BMK", ".M3U", ".PPL", ".BMP"};
// Of those, the lists of one entry a line, merged entry by entry.
const char* const kListFiles[] = {"bkmks.lst", "favdir.txt", "dirs.lst", "recent.lst"};
const char* const kListExtensions[] = {".BKMK", ".BMK"};
// Its folders: the permanent thumbnails in the data folder, the disk cache in the work folder.
const char* const kThumbsFolder = "Thumbs";
const char* const kCacheFolder = "Cache";

using TEntry = TDataFolderMove::TEntry;

bool IsRegular(const std::string& Path) {
    struct stat st {};
    return lstat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& Path) {
    struct stat st {};
    return lstat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether Name is one of Names or ends in one of Extensions (in any letter case).
template <size_t N, size_t M>
bool NameIn(const std::string& Name, const char* const (&Names)[N], const char* const (&Extensions)[M]) {
    for (const char* name : Names)
        if (Name == name) return true;
    const std::string ext = UpperCase(ExtractFileExt(Name));
    for (const char* e : Extensions)
        if (ext == e) return true;
    return false;
}

// Takes group's and others' access from a file or folder (a read-only file stays read-only).
void MakeOwn(const std::string& Path) {
    struct stat st {};
    if (lstat(Path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) chmod(Path.c_str(), st.st_mode & 0700);
}

bool SameContent(const std::string& A, const std::string& B) {
    if (FileSize(A) != FileSize(B)) return false;
    std::ifstream a(A, std::ios::binary), b(B, std::ios::binary);
    if (!a || !b) return false;
    std::vector<char> x(1 << 16), y(1 << 16);
    while (a && b) {
        a.read(x.data(), std::streamsize(x.size()));
        b.read(y.data(), std::streamsize(y.size()));
        if (a.gcount() != b.gcount() || !std::equal(x.begin(), x.begin() + a.gcount(), y.begin())) return false;
    }
    return a.eof() && b.eof();
}

// A name of its own in Dest's folder for what of Source could not be merged into Dest:
// "descrip.earlier.dat", "descrip.earlier_2.dat" ...
std::string AsideName(const std::string& Dest) {
    return UniqueFileName(ChangeFileExt(Dest, ".earlier" + ExtractFileExt(Dest)));
}

// The entries of Source not in Dest are added after Dest's own; Source then goes.
void MergeLists(const std::string& Source, const std::string& Dest) {
    std::vector<std::string> lines, added;
    if (!ReadListFile(Dest, lines) || !ReadListFile(Source, added))
        throw EInOutError(FileFailureMessage("Cannot read file", Source, errno));
    for (const std::string& line : added)
        if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
    if (!WriteListFile(Dest, lines)) throw EWriteError(FileFailureMessage("Cannot write file", Dest, errno));
}

// What merging an INI file left beside the user's file: the file holding what could not be
// merged ("" when there is none), and whether that is the earlier file itself, kept whole; the
// names of the entries kept there, or how many lines of the earlier file no read shows.
struct TIniMerge {
    std::string Aside;
    bool Whole = false;
    std::vector<std::string> Names;
    int Unread = 0;
};

// The key names of the lines of File that a line break other than the file's own cuts (a raw CR
// inside a line of a file of CR LF or LF lines): the halves on either side of it are none of the
// names and values the program wrote, but pieces of one, never to be merged as entries. A file of
// CR lines only has no other break. Lines: how many such pieces read as entries (the others no
// read shows at all).
std::set<std::string> BrokenLineKeys(const std::string& File, TIniKeyNames KeyNames, int& Lines) {
    std::set<std::string> keys;
    Lines = 0;
    std::ifstream in(File, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const bool crlf = text.find("\r\n") != std::string::npos;
    const bool lf = crlf || text.find('\n') != std::string::npos;
    if (!lf) return keys;
    // The lines, and whether the break that ends each is the file's own.
    struct TLine {
        std::string Text;
        bool OwnEnd = true;
    };
    std::vector<TLine> lines;
    for (size_t pos = 0; pos < text.size();) {
        const size_t end = text.find_first_of("\r\n", pos);
        TLine line{text.substr(pos, end == std::string::npos ? std::string::npos : end - pos), true};
        if (end == std::string::npos) {
            lines.push_back(line);
            break;
        }
        const bool pair = text.compare(end, 2, "\r\n") == 0;
        line.OwnEnd = crlf ? pair : text[end] == '\n';
        lines.push_back(line);
        pos = end + (pair ? 2 : 1);
    }
    auto add = [&](const std::string& Line) {
        const std::string t = Trim(Line);
        const size_t equals = t.find('=');
        if (t.empty() || t[0] == '[' || t[0] == ';' || equals == std::string::npos) return;
        ++Lines;
        const std::string key = Trim(t.substr(0, equals));
        keys.insert(KeyNames == iknExact ? UnescapeIniKeyName(key) : key);
    };
    for (size_t i = 0; i < lines.size(); ++i)
        if (!lines[i].OwnEnd || (i > 0 && !lines[i - 1].OwnEnd)) add(lines[i].Text);
    return keys;
}

// Every value of Source that Dest lacks goes into Dest (KeyNames as the program reads the file);
// a value Dest holds otherwise goes into a file of its own beside Dest. What is on the disk then
// is read back: where a value of Source is in neither file, or Source holds lines no read shows
// (a second line of a key, a second section of a name, lines before the first section, comments)
// or lines a stray line break cut in pieces (BrokenLineKeys, never merged), Source itself is kept
// whole beside Dest instead, so that nothing of it is lost.
TIniMerge MergeIniFiles(const std::string& Source, const std::string& Dest, TIniKeyNames KeyNames) {
    TIniFile from(Source, KeyNames), into(Dest, KeyNames);
    std::unique_ptr<TIniFile> aside;
    TIniMerge merge;
    int brokenLines = 0;
    const std::set<std::string> broken = BrokenLineKeys(Source, KeyNames, brokenLines);
    struct TValue {
        std::string Section, Key, Value;
    };
    std::vector<TValue> values;
    TStringList sections, keys;
    from.ReadSections(&sections);
    for (int i = 0; i < sections.GetCount(); ++i) {
        const std::string section = sections.Get(i);
        from.ReadSection(section, &keys);
        for (int k = 0; k < keys.GetCount(); ++k) {
            const std::string key = keys.Get(k), value = from.ReadString(section, key, "");
            if (broken.count(key)) continue;
            values.push_back({section, key, value});
            if (!into.ValueExists(section, key)) {
                into.WriteString(section, key, value);
            } else if (into.ReadString(section, key, "") != value) {
                if (!aside) aside = std::make_unique<TIniFile>(merge.Aside = AsideName(Dest), KeyNames);
                aside->WriteString(section, key, value);
                merge.Names.push_back(key);
            }
        }
    }
    try {
        into.UpdateFile();
        if (aside) aside->UpdateFile();
    } catch (...) {
        into.DiscardChanges();
        if (aside) {
            aside->DiscardChanges();
            DeleteFile(merge.Aside);
        }
        throw;
    }
    // Read back as the disk holds them.
    into.DiscardChanges();
    if (aside) aside->DiscardChanges();
    const int hidden = from.HiddenLineCount();
    bool complete = hidden == 0 && brokenLines == 0;
    for (const TValue& v : values) {
        if (!complete) break;
        complete =
            (into.ValueExists(v.Section, v.Key) && into.ReadString(v.Section, v.Key, "") == v.Value) ||
            (aside && aside->ValueExists(v.Section, v.Key) && aside->ReadString(v.Section, v.Key, "") == v.Value);
    }
    if (complete) return merge;
    if (aside) {
        aside.reset();
        DeleteFile(merge.Aside);
    }
    merge.Aside = AsideName(Dest);
    merge.Whole = true;
    merge.Names.clear();
    merge.Unread = hidden + brokenLines;
    MoveFileTo(Source, merge.Aside);
    return merge;
}

class TMover {
public:
    TDataFolderMove Report;

    // Moves one file; where Dest is taken, what can be merged is merged into it (descriptions by
    // file, list entries without duplicates, an empty file yields to a full one, a copy is a
    // copy) and the rest is kept under a name of its own beside it. A cache file whose name is
    // taken goes: the cache makes it again. A move that fails keeps the file where it is, made the
    // user's alone there.
    void Move(const std::string& Source, const std::string& Dest, bool Cache = false) {
        try {
            struct stat st {};
            if (lstat(Dest.c_str(), &st) != 0) {
                MoveFileTo(Source, Dest);
                Done(Source, Dest, TEntry::Moved);
                return;
            }
            if (!S_ISREG(st.st_mode)) throw EFCreateError(FileFailureMessage("Cannot create file", Dest, EEXIST));
            if (Cache || FileSize(Source) == 0 || SameContent(Source, Dest)) {
                DeleteOrRaise(Source);
                if (!Cache) Report.Entries.push_back({Source, Dest, TEntry::Merged, {}, {}, 0});
                return;
            }
            if (st.st_size == 0) {
                MoveFileReplacing(Source, Dest);
                Done(Source, Dest, TEntry::Moved);
                return;
            }
            const std::string name = ExtractFileName(Source);
            if (NameIn(name, kListFiles, kListExtensions)) {
                MergeLists(Source, Dest);
                Done(Source, Dest, TEntry::Merged);
            } else if (name == "descrip.dat" || name == "win.ini") {
                const TIniMerge merge = MergeIniFiles(Source, Dest, name == "descrip.dat" ? iknExact : iknCaseless);
                Done(Source, Dest, TEntry::Merged);
                if (merge.Whole) {
                    Done(Source, merge.Aside, TEntry::KeptWhole);
                    Report.Entries.back().Unread = merge.Unread;
                    return;
                }
                if (!merge.Aside.empty()) {
                    Done(Source, merge.Aside, TEntry::Remainder);
                    Report.Entries.back().Names = merge.Names;
                }
            } else {
                const std::string aside = AsideName(Dest);
                MoveFileTo(Source, aside);
                Done(Source, aside, TEntry::KeptAside);
                return;
            }
            DeleteOrRaise(Source);
        } catch (const Exception& e) {
            MakeOwn(Source);
            Report.Entries.push_back({Source, Dest, TEntry::Failed, e.Message, {}, 0});
        }
    }

    // Moves the files of a folder (and of the folders in it) into Dest, which is made private;
    // the folder goes once it is empty, else it is made the user's alone.
    void MoveFolder(const std::string& Source, const std::string& Dest, bool Cache) {
        if (!IsFolder(Source) || !(DirectoryExists(Dest) || ForceDirectories(Dest))) return;
        chmod(Dest.c_str(), 0700);
        std::error_code ec;
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Source, ec))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const std::string from = IncludeTrailingPathDelimiter(Source) + name;
            const std::string to = IncludeTrailingPathDelimiter(Dest) + name;
            if (IsFolder(from))
                MoveFolder(from, to, Cache);
            else if (IsRegular(from))
                Move(from, to, Cache);
        }
        if (rmdir(Source.c_str()) != 0)
            MakeOwn(Source);
        else
            Changed(Source);
    }

    // Puts the names the moves made and removed on the disk, each folder once: before anything
    // names a file at its new place, a power cut finds it there.
    void FlushFolders() {
        for (const std::string& folder : FChangedFolders) SyncFolder(folder);
        FChangedFolders.clear();
    }

private:
    // The folders whose entries a move changed.
    std::set<std::string> FChangedFolders;

    void Changed(const std::string& Name) { FChangedFolders.insert(ExtractFileDir(Name)); }
    void Done(const std::string& Source, const std::string& Dest, TEntry::TWay Way) {
        MakeOwn(Dest);
        Changed(Source);
        Changed(Dest);
        Report.Entries.push_back({Source, Dest, Way, {}, {}, 0});
    }
    void DeleteOrRaise(const std::string& File) {
        if (!DeleteFile(File) && FileExists(File))
            throw EInOutError(FileFailureMessage("Cannot delete file", File, GetLastOSError()));
        Changed(File);
    }
};

// Where the content of a file that was beside the program is now ("" when it stayed).
std::string NewNameOf(const std::string& Name, const TDataFolderMove& Move) {
    for (const TEntry& e : Move.Entries)
        if (e.From == Name && (e.Way == TEntry::Moved || e.Way == TEntry::Merged || e.Way == TEntry::KeptAside))
            return e.To;
    return {};
}

// A setting naming a moved file is made to name its new place.
void RenameSetting(HKEY Root, const std::string& Key, const std::string& Value, const TDataFolderMove& Move) {
    TRegistry reg;
    reg.SetRootKey(Root);
    if (!reg.OpenKey(Key, false) || !reg.ValueExists(Value)) return;
    const std::string name = NewNameOf(reg.ReadString(Value), Move);
    if (!name.empty()) reg.WriteString(Value, name);
}

}  // namespace

TDataFolderMove MoveDataFromProgramFolder(const std::string& ProgramFolder, const TAppFolders& Folders) {
    TMover mover;
    const TDataFolderMove& moved = mover.Report;
    const std::string program = IncludeTrailingPathDelimiter(ProgramFolder);
    if (ProgramFolder.empty() || !FolderIsOwnAndWritable(program) || SameFile(program, Folders.DataFolder) ||
        SameFile(program, Folders.WorkFolder))
        return moved;
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(program, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        if (NameIn(name, kDataFiles, kDataExtensions) && IsRegular(program + name))
            mover.Move(program + name, Folders.DataFolder + name);
    mover.MoveFolder(program + kThumbsFolder, Folders.DataFolder + kThumbsFolder, false);
    mover.MoveFolder(program + kCacheFolder, Folders.WorkFolder + kCacheFolder, true);
    mover.FlushFolders();
    if (moved.Entries.empty()) return moved;

    // The bookmark-file list names bookmark lists of the folder (once each).
    const std::string listFile = Folders.DataFolder + "bkmks.lst";
    std::vector<std::string> lines;
    if (ReadListFile(listFile, lines)) {
        std::vector<std::string> renamed;
        for (const std::string& line : lines) {
            const std::string name = NewNameOf(line, moved);
            const std::string& now = name.empty() ? line : name;
            if (std::find(renamed.begin(), renamed.end(), now) == renamed.end()) renamed.push_back(now);
        }
        if (renamed != lines) WriteListFile(listFile, renamed);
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

std::string DataFolderMoveText(const TDataFolderMove& Move, const std::string& ProgramFolder,
                               const TAppFolders& Folders) {
    if (Move.Entries.empty()) return {};
    // The most entries a line names one by one.
    constexpr size_t kNamesTold = 10;
    const std::string program = IncludeTrailingPathDelimiter(ProgramFolder);
    // The thumbnails and the cache are counted a folder at a time; the files beside the program
    // are named one by one.
    std::map<std::string, int> movedIn;
    std::vector<std::string> lines;
    for (const TEntry& e : Move.Entries) {
        const std::string folder = ExtractFilePath(e.From);
        if (folder != program && (e.Way == TEntry::Moved || e.Way == TEntry::Merged)) {
            ++movedIn[folder];
            continue;
        }
        switch (e.Way) {
            case TEntry::Moved: lines.push_back(e.From + " was moved to " + e.To + "."); break;
            case TEntry::Merged: lines.push_back(e.From + " was merged into " + e.To + "."); break;
            case TEntry::Remainder: {
                // The entries by name (the first ten of them) and how many there are.
                const size_t n = e.Names.size(), told = std::min(n, kNamesTold);
                std::string names;
                for (size_t i = 0; i < told; ++i)
                    names += (i == 0 ? "" : i + 1 == told && n == told ? " and " : ", ") + e.Names[i];
                if (n > told) names += " and " + IntToStr(Integer(n - told)) + " more";
                lines.push_back("What of " + e.From + " could not be merged is kept as " + e.To + ": " +
                                IntToStr(Integer(n)) + (n == 1 ? " entry, for " : " entries, for ") + names +
                                ", which your file holds otherwise.");
                break;
            }
            case TEntry::KeptAside:
                // A permanent thumbnail under another name is never shown: the one of the name is.
                if (folder != program)
                    lines.push_back(e.From + " was kept as " + e.To +
                                    ", beside the thumbnail of its name, which is "
                                    "the one shown; the one kept is not shown.");
                else
                    lines.push_back(e.From + " was kept as " + e.To + ", beside the file of its name.");
                break;
            case TEntry::KeptWhole:
                lines.push_back("Not all of " + e.From + " could be merged, so all of it is also kept as " + e.To +
                                ": " + IntToStr(e.Unread) + (e.Unread == 1 ? " line" : " lines") +
                                " of it could not be read as entries.");
                break;
            case TEntry::Failed: lines.push_back(e.From + " stays where it is: " + e.Why); break;
        }
    }
    for (const auto& [folder, count] : movedIn) {
        std::string to = folder;
        MovePathWithFolder(to, program + kThumbsFolder, Folders.DataFolder + kThumbsFolder);
        MovePathWithFolder(to, program + kCacheFolder, Folders.WorkFolder + kCacheFolder);
        lines.push_back(IntToStr(count) + (count == 1 ? " file" : " files") + " of " + folder + " moved to " + to +
                        ".");
    }
    std::string text = "Lumora now keeps your data in your own folders, " + Folders.DataFolder + " and " +
                       Folders.WorkFolder + ".  What an earlier run kept beside the program, in " + program +
                       ", has moved there:\n";
    for (const std::string& line : lines) text += "\n" + line;
    return text;
}
