// Bookmark lists, descriptions and the quick-move folders in the main window, on a few pictures
// made here. "bookmarks --png DIR" saves DIR/bookmarks.png (the bookmarks page with a list of
// its own and the Quick Move/Copy window with favourite and recent folders), DIR/file_info.png
// (the file information dialog for one file) and DIR/file_info_selection.png (for the selected
// files: one of them read-only, so that box is grayed), and leaves DIR/demo.bkmk (the list) and
// DIR/descrip.dat (a description with a comma, a quote and two lines, on "a=b.jpg"), both naming
// the pictures in DIR/pictures. The program runs on a settings store and program folder of its
// own in DIR/work, removed at the end; without --png the window runs on the same set-up in the
// temporary folder.

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "app/app_paths.h"
#include "app/main_window.h"
#include "app/program.h"
#include "catalogue/file_list.h"
#include "catalogue/file_record_comp.h"
#include "catalogue/formats_dialog.h"
#include "catalogue/lm_types.h"
#include "catalogue/temp_db.h"
#include "components/toolbar.h"
#include "dbgrid/db_grid.h"
#include "demo/banded_picture.h"
#include "demo/demo_start.h"
#include "dialogs/file_info.h"
#include "framework/edit_controls.h"
#include "framework/file_utils.h"
#include "framework/graphics.h"
#include "framework/registry.h"
#include "framework/std_controls.h"
#include "framework/string_list.h"
#include "framework/sysutils.h"
#include "framework/tree_view.h"

namespace {

// Pictures of bands of colour, a text and a read-only picture.
void MakePictures(const std::string& Dir) {
    std::filesystem::create_directories(Dir);
    struct Picture {
        const char* Name;
        Integer W, H;
        TColor A, B;
    } pictures[] = {{"a=b.jpg", 480, 320, TColor(0x906030), TColor(0x30C0F0)},
                    {"meadow.png", 300, 300, TColor(0x20A040), TColor(0xF0E0A0)},
                    {"tower.jpg", 240, 400, TColor(0xC0C0C0), TColor(0x404040)}};
    for (const Picture& p : pictures) SaveBandedPicture(Dir + p.Name, p.W, p.H, p.A, p.B);
    std::ofstream(Dir + "notes.txt") << "Notes about the pictures.\n";
    chmod((Dir + "tower.jpg").c_str(), 0444);
}

void StoreStartSettings() {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKey(MainSettingsKey, true)) return;
    reg.WriteString("Version", SettingsVersion);
    reg.WriteString("Mode", "4");
    reg.WriteString("FileDisplayMode", "0");
    reg.WriteString("TipsOnStart", "False");
    reg.WriteString("GetStarted", "False");
    reg.WriteString("CurrentFilter", "1");
    reg.WriteString("ConfirmBookmarkSaves", "False");
    reg.WriteString("ConfirmDragDrop", "False");
    for (auto [name, value] :
         {std::pair{"QLLeft", "0"}, {"QLTop", "0"}, {"QLWidth", "900"}, {"QLHeight", "600"}, {"FileGridWidth", "560"}})
        reg.WriteString(name, value);
}

// The dialog for one file, filled as the main window's opener fills it.
TdlgFileInfo* FileInfoFor(const std::string& FullName) {
    auto* d = new TdlgFileInfo(nullptr);
    TFileRecord rec;
    frmMain->FilenameToFileRecord(FullName, false, rec);
    d->ShowFileRecord->SetRecord(rec);
    d->lblfile->SetCaption(rec.Name);
    d->AddInfoLine("File Size", FileSizeToStr(FileSize(FullName), 3));
    d->AddInfoLine("Folder", rec.Path);
    d->AddInfoLine("Lumora File Type", LMFileTypeToStr(rec.FileType));
    dmTempDB->LoadDescriptionToMemo(FullName, d->txtDescription);
    return d;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string png = StartDemo(argc, argv, "Bookmarks");
    const std::string dir = png.empty() ? GetTempPath() + "lumora-bookmarks-demo/" : IncludeTrailingPathDelimiter(png);
    const std::string work = dir + "work/";
    const std::string pictures = dir + "pictures/";
    std::filesystem::remove_all(work);
    std::filesystem::remove_all(pictures);
    std::filesystem::create_directories(work + "program");
    std::filesystem::create_directories(work + "store");
    std::filesystem::create_directories(work + "Sorted/Holiday");
    std::filesystem::create_directories(work + "Sorted/Family & Friends");
    MakePictures(pictures);
    setenv("LUMORA_REGISTRY_DIR", (work + "store").c_str(), 1);
    // The data and caches the program makes for the user go there too.
    setenv("XDG_DATA_HOME", (work + "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (work + "cache").c_str(), 1);
    CopyFileVerified(AppProgramFolder() + "fmt.res", work + "program/fmt.res");
    SetAppProgramFolder(work + "program/");
    StoreStartSettings();
    // A new store: the desktop's first-run questions are not what is shown.
    FormatServices().OfferDesktopSetup = false;

    const char* programArgs[] = {argv[0]};
    SetCommandLine(1, programArgs);
    CreateProgramForms();
    if (!png.empty()) uitest::ShowForm(frmMain);
    uitest::IdleTurns(3);

    // A list of its own, the description, the folders of the quick-move window.
    TStringList files;
    for (const char* name : {"a=b.jpg", "meadow.png", "tower.jpg", "notes.txt"}) files.Add(pictures + name);
    frmMain->DoBookmarksStrings(&files, -1);
    dmTempDB->SaveBookmarkFile(dir + "demo.bkmk");
    frmMain->LoadBookmarkFile(dir + "demo.bkmk");
    dmTempDB->SetDescriptionText(pictures + "a=b.jpg", "The harbour, \"blue\" hour\nfrom the pier");
    frmMain->AddDirectoryToFavourites(work + "Sorted/Holiday/");
    frmMain->AddDirectoryToFavourites(work + "Sorted/Family & Friends/");
    frmMain->AddToRecentDestinationDirectories(pictures);
    frmMain->tbrquickmove->SetVisible(true);
    frmMain->trvQuickMove->FullExpand();
    uitest::IdleTurns(3);
    if (png.empty()) {
        Application->Run();
        FreeProgramForms();
        return 0;
    }
    bool ok = SaveDemoScreenPng(dir + "bookmarks.png");

    TdlgFileInfo* one = FileInfoFor(pictures + "a=b.jpg");
    uitest::ShowForm(one);
    ok &= SaveDemoPng(one, dir + "file_info.png");
    one->Free();

    frmMain->FileGrid->SelectAll();
    auto* several = new TdlgFileInfo(nullptr);
    uitest::ShowForm(several);
    ok &= SaveDemoPng(several, dir + "file_info_selection.png");
    several->Free();

    ok &= CopyFileVerified(frmMain->DescriptionsFile, dir + "descrip.dat");
    FreeProgramForms();
    std::filesystem::remove_all(work);
    return ok ? 0 : 1;
}
