#pragma once
// Paths and the program's folders: the one normaliser every stored or compared folder passes
// through, with the two prefixes that keep stored paths independent of where the program and
// removable media are ("$" the program folder, "%" the configured removable-media mount point),
// the choice of the data and work folders, and small text and display helpers shared by the
// main window and the dialogs.
//
// Folders carry a trailing "/". Where stored data may hold Windows-style paths, "\" counts as a
// separator at the end of a path too.

#include <string>
#include <utility>
#include <vector>

#include "framework/types.h"

class TStrings;
class TStringList;

// The program folder: the folder of the executable, with a trailing "/". Tests move it with
// SetAppProgramFolder ("" goes back to the executable's folder).
std::string AppProgramFolder();
void SetAppProgramFolder(const std::string& Folder);

// The name of the program's own folders inside the user's data and cache folders.
inline constexpr const char* DataFolderName = "Lumora";

// Whether Folder is the user's own and the program may write into it: the user owns it, it is
// not read-only for them and the system lets the process write there.
bool FolderIsOwnAndWritable(const std::string& Folder);

// The data folder (descriptions, bookmark lists, folder lists, permanent thumbnails, the
// wallpaper) and the work folder (the disk and dimension caches): the user's data folder "Lumora"
// and cache folder "Lumora", each made for the user alone (mode 0700), wherever the program runs
// from. A work folder that cannot be made (or is not the user's own) gives way to the process's
// private temporary folder, never to a shared folder under a name others could know: its caches
// are made again. A data folder holds what the user made, which must outlive the run: one that
// cannot be made or written stays the data folder (what it holds is still read, and every save
// into it fails with its cause), unless its name is a file, a link or another user's folder,
// which gives way to the private temporary folder; either way UnusableDataFolder and
// DataFolderError (an errno) say which folder and why, and the main window refuses to keep
// descriptions where they would not last.
struct TAppFolders {
    std::string DataFolder;
    std::string WorkFolder;
    std::string UnusableDataFolder;
    int DataFolderError = 0;
};
TAppFolders ChooseAppFolders();
// What the user is told at start about a data folder that cannot be used: which folder, the
// system's cause and what cannot be kept; "" when it can be used.
std::string DataFolderProblemText(const TAppFolders& Folders);

// What an earlier run left in a program folder of the user's own, which was then also its data
// and work folder, moves to Folders: the descriptions, the folder and bookmark-file lists, the
// media list ("win.ini"), the bookmark lists, the pictures it wrote there (the wallpaper, the
// toolbar background) and the permanent thumbnails to the data folder, the disk cache to the work
// folder, each made the user's alone (group and others lose their access). Where the destination
// holds a file of the name already, nothing of either is lost or hidden: what can be merged is
// merged into it (descriptions and the media list by entry, the lists and bookmark lists by line,
// without duplicates; an empty file yields to a full one, and an empty or identical one beside the
// program simply goes), and the rest is kept beside it under a name of its own
// ("descrip.earlier.dat", "wall.earlier.bmp"). A disk-cache file of a taken name goes (the cache
// makes it again). A file that cannot be moved stays where it is, made the user's alone. The
// lists and settings that name a moved file (the bookmark-file list, "BackgroundImage", the
// desktop's wallpaper) are made to name its new place, and a link at the wallpaper's old place
// keeps the desktop showing it. The files the program ships stay. Answers what went where.
struct TDataFolderMove {
    struct TEntry {
        // Moved whole; merged into a file of its name (also when nothing of it was new); the part
        // that could not be merged, kept under a name of its own; kept whole under a name of its
        // own; merged, but kept whole under a name of its own as well, since not all of it could
        // be merged (a descriptions file with lines no read shows); left where it was.
        enum TWay { Moved, Merged, Remainder, KeptAside, KeptWhole, Failed };
        std::string From, To;
        TWay Way = Moved;
        // Why a move failed.
        std::string Why;
        // The part that could not be merged: the names of its entries (Remainder), or how many of
        // the earlier file's lines could not be read as entries (KeptWhole).
        std::vector<std::string> Names;
        int Unread = 0;
    };
    std::vector<TEntry> Entries;
};
TDataFolderMove MoveDataFromProgramFolder(const std::string& ProgramFolder, const TAppFolders& Folders);
// The message that tells the user once, in the window, what was moved where (the files beside the
// program one by one, the thumbnails and the cache by count), and what stayed and why; "" when
// nothing was there.
std::string DataFolderMoveText(const TDataFolderMove& Move, const std::string& ProgramFolder,
                               const TAppFolders& Folders);

// For a path "!info!path": the info part (InfoPart) or the path part. For any other path: ""
// (InfoPart) or the path itself.
std::string GetPathInfo(const std::string& Path, bool InfoPart);

// Expands a path that begins with "%": the removable-media location Drive (the setting
// "CDRomDrive", from which a trailing "\" or "/" is removed in place) followed by the rest of the
// path; a ":" that would double the drive's colon is dropped. When Drive is empty the user is
// told and asked for it until the answer is not empty; a cancelled question gives "" (the file is
// then not available). Other paths come back unchanged.
std::string ExpandRemovablePath(const std::string& Path, std::string& Drive);

// Normalises a folder path: trims blanks and control characters from both ends; expands "!info!"
// (keeping the path part; a "!" path that cannot be split shows "Dir Error" and stays whole),
// then "$" (the program folder without its trailing "/" replaces it), then "%"
// (ExpandRemovablePath); finally appends "/" with AddSlash (unless the text is empty or already
// ends with "/" or "\") or removes one trailing "/" or "\" without it (the root "/" stays).
std::string FixPath(const std::string& Path, bool AddSlash, const std::string& ProgramFolder, std::string& Drive);

// Clears List and fills it with the pieces of Text up to each Delimiter, empty pieces included; a
// missing final delimiter is supplied; an empty Text, or one equal to Delimiter, leaves it empty.
void StrToStringlist(TStringList* List, const std::string& Text, const std::string& Delimiter);

// The object of a confirmation sentence: " the directory, X" or " the file, X" for one entry,
// " these N files" for any other count.
std::string GetPLuralText(TStrings* List);

// A size designed for 96 pixels per inch, scaled to PixelsPerInch and rounded.
Integer GetScreenSize(Integer Pixels, Integer PixelsPerInch);

// The colour of a colour code of the dialogs' colour boxes (silver for unknown codes).
TColor Colourcodetocolour(Byte Code);

// Deletes every file of List; deleted (or already missing) files leave the list, the others stay
// for a later call.
void DeleteOldFiles(TStringList* List);
