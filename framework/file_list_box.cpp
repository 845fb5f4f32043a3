/*
 * Fills a sorted list box with the names of the regular files in one folder that match a
 * ";"-separated set of masks. Setting the directory or the mask to a new value rereads the folder
 * at once through ReadFileNames. That method splits the masks, filters the folder's entries and
 * replaces every item inside one BeginUpdate/EndUpdate pair.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "framework/file_utils.h"
#include "framework/list_controls.h"
#include "framework/sysutils.h"

namespace {

// The masks of a ";"-separated list, empty ones left out.
std::vector<std::string> SplitMasks(const std::string& Masks) {
    // Each pass takes the text up to the next ";" or the end of the string. The test is start <=
    // size, so a last mask with no ";" after it is still read. Example: " *.jpg;;*.png; " gives
    // "*.jpg" and "*.png"; the empty and blank pieces are dropped after trimming.
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= Masks.size()) {
        size_t end = Masks.find(';', start);
        if (end == std::string::npos) end = Masks.size();
        std::string mask = Trim(Masks.substr(start, end - start));
        if (!mask.empty()) out.push_back(mask);
        start = end + 1;
    }
    return out;
}

// With no masks nothing matches, so an empty Mask lists no files at all.
bool MatchesAny(const std::string& Name, const std::vector<std::string>& Masks) {
    for (const std::string& mask : Masks)
        if (mask == "*.*" || mask == "*" || MatchesMask(Name, mask)) return true;
    return false;
}

}  // namespace

TFileListBox::TFileListBox(TComponent* AOwner) : TCustomListBox(AOwner) {
    SetSorted(true);
}

void TFileListBox::SetDirectory(const std::string& Value) {
    if (Value == FDirectory) return;
    FDirectory = Value;
    ReadFileNames();
}

void TFileListBox::SetMask(const std::string& Value) {
    if (Value == FMask) return;
    FMask = Value;
    ReadFileNames();
}

void TFileListBox::ReadFileNames() {
    std::vector<std::string> names;
    // An empty directory leaves names empty, so the list is cleared.
    if (!FDirectory.empty()) {
        const std::vector<std::string> masks = SplitMasks(FMask);
        const std::string folder = IncludeTrailingPathDelimiter(FDirectory);
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
        if (dir) {
            while (const dirent* e = ::readdir(dir.get())) {
                const std::string name = e->d_name;
                // A leading "." skips ".", ".." and hidden files alike.
                if (name.empty() || name[0] == '.' || !MatchesAny(name, masks)) continue;
                bool file = e->d_type == DT_REG;
                // d_type may not say what the entry is, and a link has to be followed to learn
                // whether it leads to a regular file.
                if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
                    struct stat st {};
                    file = ::stat((folder + name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
                }
                if (file) names.push_back(name);
            }
        }
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
    TStrings* items = GetItems();
    items->BeginUpdate();
    // The catch ends the update before rethrowing, so a failing Add never leaves the list stuck in
    // an update.
    try {
        items->Clear();
        for (const std::string& name : names) items->Add(name);
    } catch (...) {
        items->EndUpdate();
        throw;
    }
    items->EndUpdate();
}
