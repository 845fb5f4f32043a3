#pragma once
// File associations on the desktop: each kind's file class is a desktop entry that opens a file
// with the program; checking an extension makes that entry the default application of the
// extension's MIME type (platform/desktop_apps.h), keeping the handler it replaces in the store
// (HKEY_CLASSES_ROOT "<type>\Undo", value "Association") so that unchecking restores it. Our own
// types (false extensions, bookmark lists, extensions the shared MIME database does not know)
// come from MIME packages of ours. Failures raise EAssociationError.

#include <string>

#include "catalogue/lm_types.h"
#include "framework/exceptions.h"

LUMORA_DECLARE_EXCEPTION(EAssociationError, Exception)

// One file class: its key (also the desktop entry's name, "<ClassKey>.desktop"), its
// description and its icon ("<file>,<index>").
struct TFormatAssociationKey {
    std::string ClassKey;
    std::string Description;
    std::string DefaultIcon;
};

// The class of a kind (lmImage .. lmCustom; any other kind has the custom class) and of bookmark
// lists.
TFormatAssociationKey FormatAssociationKey(TLMFileTypes Kind);
TFormatAssociationKey BookmarkAssociationKey();

// The MIME type of a mask ("*.jpg": "image/jpeg"). A false extension gives "image/x-lumora-" and
// the extension, ".bkmk" "application/x-lumora-bookmark", an extension the shared MIME database
// does not know "application/x-lumora-" and the extension.
std::string MimeTypeOfMask(const std::string& Mask);

// Whether one of our classes is the default application of the mask's type. Previous is the
// handler to restore: the default application when it is not ours, else the one kept for undo;
// "None" when there is none. Writes nothing.
bool IsDefaultViewer(const std::string& Mask, std::string& Previous);
// Checked makes the kind's class the default of the mask's type and keeps the previous handler;
// unchecked gives a type whose default is ours back to the previous handler, or to none. Nothing
// for an empty mask.
void SetFileAssociation(const std::string& Mask, TLMFileTypes Kind, bool Checked);
// Writes the class's desktop entry: the program (its path quoted where needed) opening one file,
// the description as its name and the icon file (a program's icon is the ".ico" file of its name
// beside it). With OwnMask (a mask whose type is ours, "*.bkmk") the type is installed and the
// entry says it opens it.
void RegisterFileClass(const TFormatAssociationKey& Key, const std::string& OwnMask = {});

// The folder of the Send To link: the store's "SENDTO" shell folder, else the file manager's
// scripts folder in the user's data folder; with a trailing "/".
std::string SendToFolder();
