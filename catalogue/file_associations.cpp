/*
 * Connects extension masks to desktop file types and default applications. A mask is first mapped
 * to a MIME type: a type the MIME database knows is used, and otherwise one of this program's own
 * types is made from the extension. Checking a mask installs any own type and makes this program's
 * desktop entry the type's default. It also records the handler that came before in a registry
 * "Undo" value, so unchecking can restore it. IsDefaultViewer reads both the desktop default and
 * that value to report the state, and RegisterFileClass writes the desktop entries that the
 * defaults point to.
 */
#include "catalogue/file_associations.h"

#include <cerrno>

#include "catalogue/format_records.h"
#include "catalogue/formats_dialog.h"
#include "framework/file_utils.h"
#include "framework/mime_database.h"
#include "framework/registry.h"
#include "framework/sysutils.h"
#include "platform/desktop_apps.h"
#include "platform/shell_file_ops.h"
#include "platform/user_folders.h"

namespace {

constexpr const char* kOwnTypePrefix = "application/x-lumora-";
constexpr const char* kFalseExtensionTypePrefix = "image/x-lumora-";
constexpr const char* kBookmarkType = "application/x-lumora-bookmark";
// The name of the registry value that holds a type's previous handler.
constexpr const char* kUndoValue = "Association";

std::string ProgramIcon() { return FormatServices().ProgramFile() + ",0"; }

// "LUMORA..." in any case: a class of ours.
bool IsOurs(const std::string& Handler) { return AnsiStartsText("LUMORA", Handler); }

// A class key names a desktop entry, for example "LumoraImage" becomes "LumoraImage.desktop".
std::string DesktopId(const std::string& ClassKey) { return ClassKey + ".desktop"; }

// The extension of a mask, lower-cased, with its point (".jpg"); "" for none.
std::string MaskExtension(const std::string& Mask) {
    const std::string ext = LowerCase(StripMaskPrefix(Trim(Mask), true, false));
    // A lone point, or a result without a leading point, gives "".
    return ext.size() > 1 && ext[0] == '.' ? ext : std::string();
}

// An extension as it may stand in a type name: letters, digits, "+", "-" and "." kept, anything
// else a "-".
std::string TypeSuffix(const std::string& Ext) {
    std::string suffix;
    // The leading point is skipped. Because MaskExtension lower-cases its result, upper-case
    // letters never reach here; anything else outside the kept set becomes "-", so ".a_b" gives
    // "a-b".
    for (char c : Ext.substr(1)) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        suffix += keep ? c : '-';
    }
    return suffix;
}

// "  <the system's text for Error>." after a sentence about a failed step; "" when no cause is
// known (0).
std::string CauseSentence(int Error) {
    return Error ? "  " + SysErrorMessage(Error) + "." : std::string();
}

bool IsOwnType(const std::string& Type) {
    // A type is ours when it starts with either prefix. The bookmark type starts with
    // kOwnTypePrefix, so it counts as ours too.
    return Type.rfind(kOwnTypePrefix, 0) == 0 || Type.rfind(kFalseExtensionTypePrefix, 0) == 0;
}

// Installs a type of ours for the extension (its package is named after the type).
void InstallOwnType(const std::string& Type, const std::string& Ext) {
    std::string comment;
    if (Type == kBookmarkType)
        comment = "Lumora Bookmark List";
    else if (Type.rfind(kFalseExtensionTypePrefix, 0) == 0)
        comment = "Image with False Extension";
    else
        comment = UpperCase(Ext.substr(1)) + " file";
    // The package is named after the part after "/", for example "Lumora-x-lumora-bookmark".
    const std::string package = "Lumora-" + Type.substr(Type.find('/') + 1);
    // errno is cleared first, so the message names only a cause set by this install; 0 adds no
    // cause sentence.
    errno = 0;
    if (!InstallMimeType(package, {Type, comment, {"*" + Ext}}))
        throw EAssociationError("Unable to add the file type " + Type + " to the MIME database in " + UserMimeFolder() +
                                "." + CauseSentence(errno));
}

// The store's key of a type's undo value.
std::string UndoKey(const std::string& Type) { return "\\" + Type + "\\Undo"; }

std::string ReadUndo(const std::string& Type) {
    TRegistry reg(KEY_READ);
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    // A type with no undo key gives "".
    if (!reg.OpenKeyReadOnly(UndoKey(Type))) return {};
    return reg.ReadString(kUndoValue);
}

void WriteUndo(const std::string& Type, const std::string& Previous) {
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    // Failing to create the key is an error, because unchecking later relies on this value.
    if (!reg.OpenKey(UndoKey(Type), true)) throw EAssociationError("Failed to create key " + UndoKey(Type));
    reg.WriteString(kUndoValue, Previous);
    reg.CloseKey();
}

void SetDefault(const std::string& Type, const std::string& Id) {
    errno = 0;
    if (!SetDefaultApplication(Type, Id))
        throw EAssociationError("Unable to write the default applications of the desktop in " + Type + "." +
                                CauseSentence(errno));
}

// The icon file of "<file>,<index>": the file when it is a picture, else (a program) the ".ico"
// file of its name; "" when that does not exist.
std::string IconFile(const std::string& DefaultIcon) {
    // Everything before the last comma is the file, and a string with no comma is taken whole. For
    // example "prog,0" gives "prog", which becomes "prog.ico", while "bookmark.ico,0" keeps
    // "bookmark.ico".
    std::string file = DefaultIcon.substr(0, DefaultIcon.rfind(','));
    const std::string ext = LowerCase(ExtractFileExt(file));
    if (ext != ".ico" && ext != ".png" && ext != ".svg" && ext != ".xpm") file = ChangeFileExt(file, ".ico");
    return FileExists(file) ? file : std::string();
}

}  // namespace

TFormatAssociationKey FormatAssociationKey(TLMFileTypes Kind) {
    // Each file kind has its own class key; any other kind falls to "LumoraFile". All of them use
    // the program's icon.
    switch (Kind) {
        case lmImage: return {"LumoraImage", "Lumora Image", ProgramIcon()};
        case lmText: return {"LumoraText", "Lumora Text", ProgramIcon()};
        case lmSound: return {"LumoraSound", "Lumora Sound", ProgramIcon()};
        case lmVideo: return {"LumoraVideo", "Lumora Video", ProgramIcon()};
        case lmOffice: return {"LumoraOffice", "Lumora Office", ProgramIcon()};
        default: return {"LumoraFile", "Lumora File", ProgramIcon()};
    }
}

TFormatAssociationKey BookmarkAssociationKey() {
    return {"LumoraBookmark", "LumoraBookmark", IncludeTrailingPathDelimiter(FormatServices().ProgramFolder()) +
                                                     "bookmark.ico,0"};
}

std::string MimeTypeOfMask(const std::string& Mask) {
    const std::string ext = MaskExtension(Mask);
    if (ext.empty()) return {};
    // The checks run in order: the bookmark extension, then false extensions, then the MIME
    // database.
    if (ext == ".bkmk") return kBookmarkType;
    if (ExtensionInList(ext, FalseExtensions)) return kFalseExtensionTypePrefix + TypeSuffix(ext);
    // The database is asked about a made-up name with the extension. An unknown type, the generic
    // binary type, or a type that is already ours becomes an own type, for example ".xyz" gives
    // "application/x-lumora-xyz".
    const std::string known = MimeTypeOfName("file" + ext).Name;
    if (known.empty() || known == "application/octet-stream" || IsOwnType(known)) return kOwnTypePrefix + TypeSuffix(ext);
    return known;
}

bool IsDefaultViewer(const std::string& Mask, std::string& Previous) {
    Previous.clear();
    bool result = false;
    const std::string type = MimeTypeOfMask(Mask);
    if (!type.empty()) {
        // The answer is true only when the desktop default is one of our classes. Previous then
        // becomes the saved undo value; otherwise it is the current default, or the undo value
        // when there is no default. Our own class names are never reported, and "None" stands for
        // nothing.
        Previous = DefaultApplicationOf(type);
        if (IsOurs(Previous)) {
            result = true;
            Previous.clear();
        }
        if (Previous.empty()) {
            Previous = ReadUndo(type);
            if (IsOurs(Previous)) Previous.clear();
        }
    }
    if (Previous.empty()) Previous = "None";
    return result;
}

void SetFileAssociation(const std::string& Mask, TLMFileTypes Kind, bool Checked) {
    const std::string type = MimeTypeOfMask(Mask);
    if (type.empty()) return;
    std::string previous;
    // This is read before anything changes, so previous is the handler that came before ours. When
    // this program is already the default, it is the saved undo value, so checking again does not
    // overwrite it with our own class.
    const bool ours = IsDefaultViewer(Mask, previous);
    if (Checked) {
        if (IsOwnType(type)) InstallOwnType(type, MaskExtension(Mask));
        SetDefault(type, DesktopId(FormatAssociationKey(Kind).ClassKey));
        WriteUndo(type, previous);
    } else if (ours) {
        // A type that had no handler before loses ours.
        SetDefault(type, previous == "None" ? std::string() : previous);
    }
}

void RegisterFileClass(const TFormatAssociationKey& Key, const std::string& OwnMask) {
    TDesktopEntry entry;
    entry.Id = DesktopId(Key.ClassKey);
    entry.Name = Key.Description;
    // When no icon file is found, the entry gets an empty icon.
    entry.Icon = IconFile(Key.DefaultIcon);
    entry.Program = FormatServices().ProgramFile();
    if (!OwnMask.empty()) {
        const std::string type = MimeTypeOfMask(OwnMask);
        InstallOwnType(type, MaskExtension(OwnMask));
        entry.MimeTypes.push_back(type);
    }
    errno = 0;
    if (!WriteDesktopEntry(entry))
        throw EAssociationError("Unable to write the desktop entry " + UserApplicationsFolder() + entry.Id + "." +
                                CauseSentence(errno));
}

std::string SendToFolder() {
    const std::string folder = GetShellFolderPath("SENDTO");
    // When the shell gives no SENDTO folder, the scripts folder under the user data folder is used
    // instead.
    return folder.empty() ? UserDataFolder() + "nautilus/scripts/" : IncludeTrailingPathDelimiter(folder);
}
