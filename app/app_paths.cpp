/*
 * Holds the program-folder override, picks the user's data and work folders, and turns stored
 * folder text into usable paths. FixPath runs "!info!" splitting, then "$" program-folder
 * expansion, then "%" removable-media expansion through ExpandRemovablePath, in that order, before
 * fixing the trailing separator. The Drive string passed to FixPath is shared with
 * ExpandRemovablePath, which fills it once from the user, so later "%" paths reuse the answer. The
 * list, text, size and colour helpers stand alone.
 */
#include "app/app_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "components/browse_folder.h"
#include "framework/dialog_service.h"
#include "framework/dynlib.h"
#include "framework/file_utils.h"
#include "framework/graphics.h"
#include "framework/math_utils.h"
#include "framework/string_list.h"
#include "framework/sysutils.h"
#include "platform/user_folders.h"

namespace {

// Empty means no override, so AppProgramFolder falls back to the executable's folder.
std::string gProgramFolderOverride;

bool EndsWithSeparator(const std::string& S) {
    return !S.empty() && (S.back() == '/' || S.back() == '\\');
}

std::string WithoutTrailingSeparator(std::string S) {
    if (EndsWithSeparator(S)) S.pop_back();
    return S;
}

}  // namespace

std::string AppProgramFolder() {
    return gProgramFolderOverride.empty() ? ProgramFolder() : gProgramFolderOverride;
}

void SetAppProgramFolder(const std::string& Folder) {
    // The stored override always ends with a delimiter, so callers can append names directly.
    gProgramFolderOverride = Folder.empty() ? std::string() : IncludeTrailingPathDelimiter(Folder);
}

bool FolderIsOwnAndWritable(const std::string& Folder) {
    struct stat st {};
    // stat follows links, so a link to a folder the user owns passes; access adds the kernel's own
    // verdict on top of ownership and the read-only check.
    return stat(Folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && !FileIsReadOnly(Folder) &&
           access(Folder.c_str(), W_OK) == 0;
}

TAppFolders ChooseAppFolders() {
    TAppFolders folders;
    const std::string data = UserDataFolder(DataFolderName);
    folders.DataFolder = data;
    if (!MakePrivateFolder(data)) {
        // A failure that leaves errno at 0 still needs a nonzero error, or the check below would
        // treat the folder as usable.
        folders.DataFolderError = errno ? errno : EIO;
    } else if (access(data.c_str(), W_OK) != 0) {
        folders.DataFolderError = errno;
    }
    if (folders.DataFolderError) {
        // Its files are still read where it is a folder of the user's own (or it is not there at
        // all, and every save fails); the program never writes through a name that leads
        // elsewhere (a link, another user's folder).
        struct stat st {};
        // The trailing delimiter is stripped so lstat examines a link itself rather than the
        // folder it points to.
        const bool absent = lstat(ExcludeTrailingPathDelimiter(data).c_str(), &st) != 0;
        // A missing folder stays as the data folder; only something present that is not the user's
        // own directory is swapped for the private temporary folder.
        if (!absent && !(S_ISDIR(st.st_mode) && st.st_uid == geteuid())) folders.DataFolder = PrivateTemporaryFolder();
        folders.UnusableDataFolder = data;
    }
    const std::string cache = UserCacheFolder(DataFolderName);
    // The cache folder is disposable, so any failure simply falls back without recording an error.
    folders.WorkFolder = MakePrivateFolder(cache) ? cache : PrivateTemporaryFolder();
    return folders;
}

std::string DataFolderProblemText(const TAppFolders& Folders) {
    if (!Folders.DataFolderError) return {};
    return "Lumora cannot use its data folder, " + Folders.UnusableDataFolder + ".  " +
           SysErrorMessage(Folders.DataFolderError) +
           ".\n\nDescriptions, bookmark lists and folder lists cannot be saved until the folder can be made and "
           "written.";
}

std::string GetPathInfo(const std::string& Path, bool InfoPart) {
    if (Path.empty() || Path[0] != '!') return InfoPart ? std::string() : Path;
    // For "!cd!/x/y" the info part is "cd" and the path part "/x/y"; for "!abc" with no second "!"
    // the info is "abc" and the path "".
    const size_t second = Path.find('!', 1);
    if (second == std::string::npos) return InfoPart ? Path.substr(1) : std::string();
    return InfoPart ? Path.substr(1, second - 1) : Path.substr(second + 1);
}

std::string ExpandRemovablePath(const std::string& Path, std::string& Drive) {
    if (Path.empty() || Path[0] != '%') return Path;
    if (Drive.empty()) {
        MessageDlg(
            "This file is stored with a relative path and is located on a CD-ROM or removable device.  You "
            "will need to choose the folder where this CD-ROM or removable device is mounted.  Press F1 for "
            "help.",
            mtInformation, {mbOK}, 79);
        TBrowseFolder* chooser = new TBrowseFolder(nullptr);
        chooser->SetTitle(
            "Please choose the folder where the CD-ROM (or removable device) is mounted.  Removable media are "
            "usually found under /media or /run/media.");
        chooser->SetDirectory(DirectoryExists("/media") ? "/media" : "/");
        const bool chosen = chooser->Execute();
        const std::string answer = chosen ? chooser->GetDirectory() : std::string();
        // The chooser is created and freed here and never escapes this function.
        chooser->Free();
        // Drive stays empty on a cancelled or empty answer, so the next "%" path asks again.
        if (answer.empty()) return {};
        Drive = answer;
    }
    Drive = WithoutTrailingSeparator(Drive);
    std::string rest = Path.substr(1);
    // For "%:\pics" with Drive "E:\", Drive becomes "E:" and the rest ":\pics" loses its colon,
    // giving "E:\pics".
    if (Drive.size() >= 2 && Drive[1] == ':' && !rest.empty() && rest[0] == ':') rest.erase(0, 1);
    return Drive + rest;
}

std::string FixPath(const std::string& Path, bool AddSlash, const std::string& ProgramFolder, std::string& Drive) {
    std::string result = Trim(Path);
    if (result.empty()) return result;
    if (result[0] == '!') {
        if (result.find('!', 1) == std::string::npos)
            ShowMessage("Dir Error");
        else
            result = GetPathInfo(result, false);
    }
    // With ProgramFolder "/opt/app/", "$/docs" becomes "/opt/app/docs"; the folder's own "/" is
    // dropped so the stored "/" is not doubled.
    if (!result.empty() && result[0] == '$') result = WithoutTrailingSeparator(ProgramFolder) + result.substr(1);
    if (!result.empty() && result[0] == '%') result = ExpandRemovablePath(result, Drive);
    if (AddSlash) {
        if (!result.empty() && !EndsWithSeparator(result)) result += '/';
    } else if (result.size() > 1) {
        result = WithoutTrailingSeparator(result);
    }
    return result;
}

void StrToStringlist(TStringList* List, const std::string& Text, const std::string& Delimiter) {
    List->Clear();
    if (Text.empty() || Text == Delimiter) return;
    if (Delimiter.empty()) {
        List->Add(Text);
        return;
    }
    std::string text = Text;
    // For Text "a,,b" and Delimiter ",", the text becomes "a,,b," and yields the pieces "a", ""
    // and "b".
    if (text.size() < Delimiter.size() ||
        text.compare(text.size() - Delimiter.size(), Delimiter.size(), Delimiter) != 0)
        text += Delimiter;
    size_t start = 0;
    for (size_t at = text.find(Delimiter); at != std::string::npos; at = text.find(Delimiter, start)) {
        List->Add(text.substr(start, at - start));
        start = at + Delimiter.size();
    }
}

std::string GetPLuralText(TStrings* List) {
    // A null list counts as zero entries and gets the plural wording.
    const int count = List ? List->GetCount() : 0;
    if (count == 1) {
        const std::string entry = List->Get(0);
        return (DirectoryExists(entry) ? " the directory, " : " the file, ") + entry;
    }
    return " these " + IntToStr(count) + " files";
}

Integer GetScreenSize(Integer Pixels, Integer PixelsPerInch) {
    // 100 pixels at 144 pixels per inch gives 100 / 96 × 144 = 150.
    return static_cast<Integer>(Round(static_cast<double>(Pixels) / 96.0 * PixelsPerInch));
}

TColor Colourcodetocolour(Byte Code) {
    switch (Code) {
    case 1: return clWhite;
    case 2: return clGray;
    case 4: return clYellow;
    case 5: return clTeal;
    case 6: return clGreen;
    case 7: return clRed;
    case 8: return clPurple;
    case 9: return clNavy;
    case 10: return clMaroon;
    case 11: return clBlue;
    case 12: return clFuchsia;
    // Codes 0, 3 and anything above 12 land here.
    default: return clSilver;
    }
}

void DeleteOldFiles(TStringList* List) {
    // Walking from the end means Delete(i) shifts only entries already visited.
    for (int i = List->GetCount() - 1; i >= 0; --i) {
        const std::string name = List->Get(i);
        if (!FileExists(name) || DeleteFile(name)) List->Delete(i);
    }
}
