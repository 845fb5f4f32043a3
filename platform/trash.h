#pragma once
// The recycle bin: the freedesktop trash. A file or folder goes to the home trash when it lies on
// the same file system as the user's data folder, else to the trash of its own file system's top
// folder ("$topdir/.Trash/$uid" when the administrator made a sticky ".Trash", else
// "$topdir/.Trash-$uid"). Its ".trashinfo" record is made first (exclusively, so two programs
// never take one name), then the file is renamed into the trash; nothing is ever copied, and a
// file that cannot be trashed stays where it is. A name of any length goes: the trash's entry is
// numbered when the name is taken and cut (at a character, keeping the extension) where the name
// and ".trashinfo" would pass the longest name the file system takes, while the record's Path
// keeps the file's own name, which restoring gives back. (KeepInTrash alone copies, where it
// must.)

#include <string>

// Answers whether FileName went to the trash; on failure Error (when given) holds the reason.
bool MoveToTrash(const std::string& FileName, std::string* Error = nullptr);
// Puts the regular file FileName (a link's target) in the trash while it keeps its name: the
// trash's entry is a second name of the same file (a copy, read back, where the file system
// makes no second names), so a file about to be replaced by a rename over its name reaches the
// trash whole, and its name is never missing. Entry receives the entry's full name, for
// TakeOutOfTrash when the replacement does not happen after all.
bool KeepInTrash(const std::string& FileName, std::string& Entry, std::string* Error = nullptr);
// Removes an entry KeepInTrash made, and its record.
void TakeOutOfTrash(const std::string& Entry);
// The trash folder (with "files/" and "info/" inside, trailing "/") that takes FileName, made
// when missing; "" when none can be used.
std::string TrashFolderFor(const std::string& FileName);
