/*
 * Writes and looks up freedesktop file associations: desktop entries, per-type defaults in
 * "mimeapps.list" files, and MIME packages. Folder lists are built from XDG variables with
 * fallbacks, the user's own folder always first. Each lookup walks these lists in order, and the
 * first match wins. Writers replace files through WriteFileAtomically, then run the matching cache
 * tool through RunAndWait.
 */
#include "platform/desktop_apps.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "framework/atomic_file.h"
#include "framework/file_utils.h"
#include "framework/ini_file.h"
#include "framework/sysutils.h"
#include "platform/launch.h"
#include "platform/user_folders.h"

namespace {

constexpr const char* kDefaults = "Default Applications";
// The RunAndWait timeout for both database tools, in milliseconds: 60000 is one minute.
constexpr int kMimeUpdateTimeoutMs = 60000;

// The folders of a colon-separated list variable (relative entries are ignored, as the
// base directory rules ask), each with a trailing "/".
std::vector<std::string> EnvFolders(const char* Name, const char* Fallback) {
    const char* value = std::getenv(Name);
    const std::string list = value && *value ? value : Fallback;
    std::vector<std::string> folders;
    size_t start = 0;
    // Using "<=" lets the segment after a trailing colon be read too, and empty segments are
    // dropped. For example, "/opt/share:rel::/usr/share/" yields "/opt/share/" and "/usr/share/".
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        const std::string folder = list.substr(start, end - start);
        if (!folder.empty() && folder[0] == '/') folders.push_back(IncludeTrailingPathDelimiter(folder));
        start = end + 1;
    }
    return folders;
}

std::vector<std::string> ApplicationFolders() {
    // Putting the user's folder first lets a user entry shadow a system entry of the same Id in
    // FindDesktopEntry.
    std::vector<std::string> folders{UserApplicationsFolder()};
    for (const std::string& dir : EnvFolders("XDG_DATA_DIRS", "/usr/local/share:/usr/share"))
        folders.push_back(dir + "applications/");
    return folders;
}

// The "mimeapps.list" files in their order of precedence.
std::vector<std::string> MimeAppsLists() {
    std::vector<std::string> desktops;
    // Each name is lowercased, so "GNOME:Unity" gives "gnome" and "unity". Empty segments such as
    // "::" are skipped.
    if (const char* current = std::getenv("XDG_CURRENT_DESKTOP")) {
        std::string list = current;
        size_t start = 0;
        while (start <= list.size()) {
            size_t end = list.find(':', start);
            if (end == std::string::npos) end = list.size();
            if (end > start) desktops.push_back(LowerCase(list.substr(start, end - start)));
            start = end + 1;
        }
    }
    std::vector<std::string> folders{UserConfigFolder()};
    for (const std::string& dir : EnvFolders("XDG_CONFIG_DIRS", "/etc/xdg")) folders.push_back(dir);
    for (const std::string& dir : ApplicationFolders()) folders.push_back(dir);
    std::vector<std::string> lists;
    // Within each folder, the desktop-specific lists come before the plain one. With "gnome",
    // "~/.config/" gives "gnome-mimeapps.list", then "mimeapps.list", and only then the next
    // folder.
    for (const std::string& folder : folders) {
        for (const std::string& desktop : desktops) lists.push_back(folder + desktop + "-mimeapps.list");
        lists.push_back(folder + "mimeapps.list");
    }
    return lists;
}

bool Reserved(char c) {
    // Any of these characters in a program path makes DesktopExecValue quote the whole path.
    static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    return kReserved.find(c) != std::string_view::npos;
}

// A string value of a desktop entry: backslashes and control characters escaped.
std::string EntryString(const std::string& Text) {
    std::string out;
    for (char c : Text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

// Only the double quote is escaped among quotes, since every attribute written here is
// double-quoted.
std::string XmlText(const std::string& Text) {
    std::string out;
    for (char c : Text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// A missing or unreadable file gives "", which never matches the non-empty package text, so
// InstallMimeType writes.
std::string ReadWholeFile(const std::string& FileName) {
    std::string content;
    if (FILE* f = std::fopen(FileName.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) content.append(buf, n);
        std::fclose(f);
    }
    return content;
}

}  // namespace

std::string UserApplicationsFolder() { return UserDataFolder() + "applications/"; }
std::string UserMimeFolder() { return UserDataFolder() + "mime/"; }

std::string DesktopExecValue(const std::string& Program) {
    bool quote = false;
    // A single reserved character anywhere is enough to quote the whole path. For example,
    // "/opt/my app/run" becomes "\"/opt/my app/run\" %f".
    for (char c : Program) quote = quote || Reserved(c);
    std::string value = quote ? "\"" : "";
    for (char c : Program) {
        // A "%" is doubled whether or not the path is quoted, so "/a%b" becomes "/a%%b %f". The
        // doubled "%" is not read as a field code.
        if (c == '%') {
            value += "%%";
            continue;
        }
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) value += '\\';
        value += c;
    }
    if (quote) value += '"';
    return value + " %f";
}

bool WriteDesktopEntry(const TDesktopEntry& Entry) {
    std::string text = "[Desktop Entry]\nType=Application\nName=" + EntryString(Entry.Name) + "\n";
    if (!Entry.Icon.empty()) text += "Icon=" + EntryString(Entry.Icon) + "\n";
    // The Exec value goes through EntryString as well. A backslash that quoting already escaped to
    // two is therefore stored as four, which covers both levels of escaping.
    text += "Exec=" + EntryString(DesktopExecValue(Entry.Program)) + "\n";
    if (!Entry.MimeTypes.empty()) {
        text += "MimeType=";
        for (const std::string& type : Entry.MimeTypes) text += type + ";";
        text += "\n";
    }
    text += "NoDisplay=true\nTerminal=false\n";
    const std::string folder = UserApplicationsFolder();
    if (!DirectoryExists(folder) && !ForceDirectories(folder)) return false;
    if (!WriteFileAtomically(folder + Entry.Id, text)) return false;
    // The desktop finds the types an entry opens through the folder's cache, where there is
    // the tool that makes it.
    if (!Entry.MimeTypes.empty()) RunAndWait({"update-desktop-database", ExcludeTrailingPathDelimiter(folder)}, kMimeUpdateTimeoutMs);
    return true;
}

std::string FindDesktopEntry(const std::string& Id) {
    // An empty Id, or one holding "/", is answered with "" before any folder is searched.
    if (Id.empty() || Id.find('/') != std::string::npos) return {};
    // Only the first dash splits the Id, so "org-foo-bar.desktop" is also tried as
    // "org/foo-bar.desktop".
    const size_t dash = Id.find('-');
    for (const std::string& folder : ApplicationFolders()) {
        if (FileExists(folder + Id)) return folder + Id;
        if (dash != std::string::npos) {
            const std::string nested = folder + Id.substr(0, dash) + "/" + Id.substr(dash + 1);
            if (FileExists(nested)) return nested;
        }
    }
    return {};
}

std::string DefaultApplicationOf(const std::string& MimeType) {
    for (const std::string& list : MimeAppsLists()) {
        if (!FileExists(list)) continue;
        TIniFile ini(list);
        const std::string ids = ini.ReadString(kDefaults, MimeType, "");
        size_t start = 0;
        // Ids in the value are separated by ";", and a trailing ";" ends the loop. An empty or
        // uninstalled Id fails FindDesktopEntry and the next one is tried. A list whose Ids are
        // all missing passes the search on to the next file.
        while (start < ids.size()) {
            size_t end = ids.find(';', start);
            if (end == std::string::npos) end = ids.size();
            const std::string id = Trim(ids.substr(start, end - start));
            if (!FindDesktopEntry(id).empty()) return id;
            start = end + 1;
        }
    }
    return {};
}

bool SetDefaultApplication(const std::string& MimeType, const std::string& Id) {
    const std::string folder = UserConfigFolder();
    if (!DirectoryExists(folder) && !ForceDirectories(folder)) return false;
    try {
        TIniFile ini(folder + "mimeapps.list");
        if (Id.empty())
            ini.DeleteKey(kDefaults, MimeType);
        else
            ini.WriteString(kDefaults, MimeType, Id + ";");
        ini.UpdateFile();
        return true;
    } catch (const Exception&) {
        return false;
    }
}

bool InstallMimeType(const std::string& Package, const TMimeTypeDefinition& Definition) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                      "  <mime-type type=\"" +
                      XmlText(Definition.Type) + "\">\n    <comment>" + XmlText(Definition.Comment) + "</comment>\n";
    for (const std::string& glob : Definition.Globs) xml += "    <glob pattern=\"" + XmlText(glob) + "\"/>\n";
    xml += "  </mime-type>\n</mime-info>\n";
    const std::string mime = UserMimeFolder();
    const std::string fileName = mime + "packages/" + Package + ".xml";
    // An identical package that already has a built cache is left alone, so neither the rewrite
    // nor the tool run is repeated.
    if (ReadWholeFile(fileName) == xml && FileExists(mime + "mime.cache")) return true;
    if (!DirectoryExists(mime + "packages") && !ForceDirectories(mime + "packages")) return false;
    if (!WriteFileAtomically(fileName, xml)) return false;
    // Only an exit status of 0 counts as success. Otherwise the package stays written, but false
    // is answered.
    return RunAndWait({"update-mime-database", ExcludeTrailingPathDelimiter(mime)}, kMimeUpdateTimeoutMs) == 0;
}
