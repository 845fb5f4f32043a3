/*
 * Finds the user's home, data, config and cache folders from environment variables, falling back
 * on the account's home folder, and makes folders that only the user may enter. Each folder getter
 * accepts an environment value only when it starts with "/", and otherwise appends a fixed
 * subfolder to UserHomeFolder. PrivateTemporaryFolder keeps the current folder and a list of every
 * folder it made, both under one mutex. The first folder made registers an exit handler that
 * removes every folder on the list.
 */
#include "platform/user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "framework/file_utils.h"

namespace {

// An environment value that names an absolute folder, or "".
std::string AbsoluteFolderFromEnvironment(const char* Name) {
    const char* value = std::getenv(Name);
    // A missing, empty or relative value such as "relative/data" gives "", so the caller falls
    // back to its default.
    if (!value || value[0] != '/') return {};
    return IncludeTrailingPathDelimiter(value);
}

}  // namespace

std::string UserHomeFolder() {
    std::string home = AbsoluteFolderFromEnvironment("HOME");
    if (!home.empty()) return home;
    // The account's folder counts only when it is absolute; "/" is the last resort, so the result
    // is never empty.
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return IncludeTrailingPathDelimiter(pw->pw_dir);
    return "/";
}

std::string UserDataFolder() {
    std::string data = AbsoluteFolderFromEnvironment("XDG_DATA_HOME");
    if (!data.empty()) return data;
    return UserHomeFolder() + ".local/share/";
}

std::string UserDataFolder(const std::string& Name) {
    return UserDataFolder() + Name + "/";
}

std::string UserConfigFolder() {
    std::string config = AbsoluteFolderFromEnvironment("XDG_CONFIG_HOME");
    if (!config.empty()) return config;
    return UserHomeFolder() + ".config/";
}

std::string UserCacheFolder() {
    std::string cache = AbsoluteFolderFromEnvironment("XDG_CACHE_HOME");
    if (!cache.empty()) return cache;
    return UserHomeFolder() + ".cache/";
}

std::string UserCacheFolder(const std::string& Name) {
    return UserCacheFolder() + Name + "/";
}

bool MakePrivateFolder(const std::string& Folder) {
    // A zero error becomes EIO, so a failure never leaves errno at 0.
    auto fail = [](int Error) {
        errno = Error ? Error : EIO;
        return false;
    };
    if (Folder.empty()) return fail(ENOENT);
    const std::string folder = ExcludeTrailingPathDelimiter(Folder);
    bool made = mkdir(folder.c_str(), 0700) == 0;
    // ENOENT means a parent is missing: only Folder itself gets 0700, and its parents get the
    // usual mode.
    if (!made && errno == ENOENT) {
        // Missing parents first, as usual.
        const std::string parent = ExtractFileDir(folder);
        try {
            // errno is cleared so that a false from ForceDirectories that sets nothing becomes
            // EIO; parent == folder stops the climb at the root.
            errno = 0;
            if (parent == folder || !ForceDirectories(parent)) return fail(errno);
        } catch (...) {
            return fail(errno);
        }
        made = mkdir(folder.c_str(), 0700) == 0;
    }
    // EEXIST falls through, and the name is accepted only if the checks below pass.
    if (!made && errno != EEXIST) return false;
    struct stat st {};
    // lstat sees a link under the name as a link (ELOOP), so its target is never changed.
    if (lstat(folder.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) return fail(S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR);
    if (st.st_uid != geteuid()) return fail(EPERM);
    // Only group and other bits are dropped: for example 0755 becomes 0700, and a folder that is
    // already 0700 is not touched.
    if ((st.st_mode & 077) != 0 && chmod(folder.c_str(), st.st_mode & 0700) != 0) return false;
    return true;
}

namespace {

std::mutex gPrivateMutex;
std::string gPrivateTemporaryFolder;
// The list also keeps folders that were replaced, so a folder left behind when TMPDIR changed is
// still removed at exit.
std::vector<std::string> gPrivateTemporaryFolders;  // every one made, removed at exit

void RemovePrivateTemporaryFolders() {
    std::lock_guard<std::mutex> lock(gPrivateMutex);
    std::error_code ignored;
    // Errors are collected, not thrown, because a folder someone else already deleted is expected.
    for (const std::string& folder : gPrivateTemporaryFolders) std::filesystem::remove_all(folder, ignored);
}

}  // namespace

std::string PrivateTemporaryFolder() {
    // The cached folder is returned only while it exists and still lies under the current
    // GetTempPath().
    std::lock_guard<std::mutex> lock(gPrivateMutex);
    // Made again when something removed it (or the temporary folder moved).
    if (!gPrivateTemporaryFolder.empty() && gPrivateTemporaryFolder.rfind(GetTempPath(), 0) == 0 &&
        DirectoryExists(gPrivateTemporaryFolder))
        return gPrivateTemporaryFolder;
    gPrivateTemporaryFolder.clear();
    std::string name = GetTempPath() + "lumora-XXXXXX";
    // mkdtemp fills in the X's and makes the folder with mode 0700; on failure the cache stays
    // empty, so the next call tries again.
    if (!mkdtemp(name.data())) return {};
    // An empty list means this is the first folder made, so the handler is registered once.
    if (gPrivateTemporaryFolders.empty()) std::atexit(RemovePrivateTemporaryFolders);
    gPrivateTemporaryFolder = name + "/";
    gPrivateTemporaryFolders.push_back(gPrivateTemporaryFolder);
    return gPrivateTemporaryFolder;
}

std::string UserSpecialFolder(const std::string& Key) {
    // Lines read XDG_<KEY>_DIR="$HOME/Pictures" or an absolute path in quotes.
    std::ifstream in(UserConfigFolder() + "user-dirs.dirs");
    // For example, Key "PICTURES" looks for lines that start with "XDG_PICTURES_DIR=".
    std::string wanted = "XDG_" + Key + "_DIR=", line;
    while (std::getline(in, line)) {
        if (line.rfind(wanted, 0) != 0) continue;
        std::string value = line.substr(wanted.size());
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
        value = value.substr(1, value.size() - 2);
        // "$HOME/Pictures" becomes the home folder without its slash plus "/Pictures"; relative
        // values are skipped, and a later line for the key may still match.
        if (value.rfind("$HOME", 0) == 0)
            value = ExcludeTrailingPathDelimiter(UserHomeFolder()) + value.substr(5);
        else if (value.empty() || value[0] != '/')
            continue;
        return IncludeTrailingPathDelimiter(value);
    }
    // This is also reached when the file cannot be opened, because getline fails at once.
    return Key == "DESKTOP" ? UserHomeFolder() + "Desktop/" : std::string();
}
