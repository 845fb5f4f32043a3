#pragma once
// The desktop's file associations, after freedesktop.org's Desktop Entry Specification and its
// companions for MIME applications and shared MIME info: desktop entries in the user's
// applications folder, the default application of a MIME type in the "mimeapps.list" files, and
// MIME packages in the user's mime folder that give extensions types of our own.
//
// Folders: the user's data and configuration folders are platform/user_folders.h's; the
// system's are $XDG_DATA_DIRS (else /usr/local/share:/usr/share) and $XDG_CONFIG_DIRS (else
// /etc/xdg).

#include <string>
#include <vector>

// The user's applications folder and mime folder (in UserDataFolder, platform/user_folders.h),
// each with a trailing "/".
std::string UserApplicationsFolder();
std::string UserMimeFolder();

// A desktop entry that opens one file with a program.
struct TDesktopEntry {
    std::string Id;        // the file name, "LumoraImage.desktop"
    std::string Name;      // shown by the desktop
    std::string Icon;      // an absolute file name or a theme icon name; may be empty
    std::string Program;   // the program's full path; it gets the file as its one argument
    std::vector<std::string> MimeTypes;  // the types it says it opens; may be empty
};

// The Exec value of an entry for Program: the program, in double quotes (with `"`, "`", "$" and
// "\" escaped) when it holds a character the desktop entry format reserves, then " %f"; a "%" in the
// path is doubled.
std::string DesktopExecValue(const std::string& Program);
// Writes the entry (an application the menus do not show) into the user's applications folder,
// made when missing, replacing one of the same Id; an entry with types updates the folder's
// cache of them ("update-desktop-database", when installed). False when it cannot be written.
bool WriteDesktopEntry(const TDesktopEntry& Entry);
// The file of an installed entry (the user's applications folder first, then the system's; an
// Id "vendor-name.desktop" is also looked for as "vendor/name.desktop"), or "".
std::string FindDesktopEntry(const std::string& Id);

// The default application of MimeType (a desktop entry Id): the first installed entry of its
// line in "[Default Applications]" of the first "mimeapps.list" that has one, in the order of
// precedence (the user's configuration folder, the system's, the user's applications folder,
// the system's; in each the desktop's own "<desktop>-mimeapps.list" first, after
// $XDG_CURRENT_DESKTOP). "" when no list names one. Reads only.
std::string DefaultApplicationOf(const std::string& MimeType);
// Makes Id the default application of MimeType in the user's "mimeapps.list"; an empty Id
// removes the user's default of the type. False when the file cannot be written.
bool SetDefaultApplication(const std::string& MimeType, const std::string& Id);

// A MIME type of our own with its file name patterns.
struct TMimeTypeDefinition {
    std::string Type;     // "image/x-lumora-lm"
    std::string Comment;  // "Image with False Extension"
    std::vector<std::string> Globs;  // "*.lm"
};
// Installs the type as the package "<Package>.xml" in the user's mime folder, unless it holds
// exactly that already, and updates the user's MIME database with "update-mime-database". False
// when the package cannot be written or the database not updated.
bool InstallMimeType(const std::string& Package, const TMimeTypeDefinition& Definition);
