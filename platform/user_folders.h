#pragma once
// The user's folders as the freedesktop base-directory rules give them. Every folder comes back
// absolute, with a trailing "/".

#include <string>

// $HOME, else the home folder of the user's account, else "/".
std::string UserHomeFolder();
// $XDG_DATA_HOME when it is an absolute path, else the home folder's ".local/share/".
std::string UserDataFolder();
// The program's own folder inside the user's data folder: UserDataFolder() + Name + "/".
std::string UserDataFolder(const std::string& Name);
// $XDG_CONFIG_HOME when it is an absolute path, else the home folder's ".config/".
std::string UserConfigFolder();
// $XDG_CACHE_HOME when it is an absolute path, else the home folder's ".cache/".
std::string UserCacheFolder();
// The program's own folder inside the user's cache folder: UserCacheFolder() + Name + "/".
std::string UserCacheFolder(const std::string& Name);

// Makes Folder for the user alone: missing parents as usual, Folder itself with mode 0700. True
// when Folder is then a real folder (not a link) of the user's own, which no one else may enter:
// group and other access are taken from an existing one. Otherwise errno tells why (EACCES for a
// parent the user may not write, ENOTDIR for a file of the name, ELOOP for a link, EPERM for
// another user's folder).
bool MakePrivateFolder(const std::string& Folder);
// A folder of this process alone, made on first use (and again when it is gone) in the temporary
// folder under a name no one can guess (mode 0700) and removed with everything in it when the
// process ends; "" when it cannot be made.
std::string PrivateTemporaryFolder();
// One of the user's named folders as "user-dirs.dirs" in the config folder sets it, by its key
// ("DESKTOP", "DOCUMENTS", "PICTURES", "MUSIC", "VIDEOS", "DOWNLOAD", "TEMPLATES",
// "PUBLICSHARE"). Without an entry the desktop is the home folder's "Desktop/" and every other
// key gives "".
std::string UserSpecialFolder(const std::string& Key);
