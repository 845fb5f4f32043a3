// The formats dialog on the known-format list beside the program: each of its pages, the choose
// dialog listing the video formats and, in the association mode, the image formats, and the add
// dialog, then the program's Description window. "desk_dialogs --png DIR" (where it writes a
// "win.ini" listing the media formats the system plays) saves them as DIR/formats_<page>.png,
// DIR/choose_formats.png, DIR/choose_associations.png, DIR/add_formats.png and
// DIR/description_window.png; without arguments the formats dialog is shown. Run with
// XDG_DATA_HOME and XDG_CONFIG_HOME set, it also makes Lumora (this program) the desktop's
// application for "*.png" there, for a look with xdg-mime or gio.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/app_paths.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/settings.h"
#include "catalogue/add_format.h"
#include "catalogue/choose_format.h"
#include "catalogue/file_associations.h"
#include "catalogue/format_records.h"
#include "catalogue/formats_dialog.h"
#include "catalogue/temp_db.h"
#include "components/toolbar.h"
#include "demo/banded_picture.h"
#include "demo/demo_program.h"
#include "demo/demo_start.h"
#include "framework/comctrls.h"
#include "framework/edit_controls.h"
#include "framework/registry.h"
#include "framework/file_utils.h"
#include "framework/ini_file.h"
#include "framework/media_player.h"
#include "framework/sysutils.h"
#include "framework/list_controls.h"
#include "framework/std_controls.h"

namespace {

// The program on a store and a folder of the demo's own, its Description window floating over a
// picture with a description of two lines.
bool SaveDescriptionWindow(const std::string& Dir) {
    const std::string work = Dir + "program_run/";
    const std::string picture = work + "Pictures/harbour.jpg";
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work + "Pictures");
    SaveBandedPicture(picture, 320, 200, TColor(0x906030), TColor(0x30C0F0));
    StartDemoProgram(work, work + "Pictures/");
    frmMain->LoadFile(picture, lhDirect);
    uitest::IdleTurns(2);
    dmTempDB->SetDescriptionText(picture, "The harbour at dawn\nfrom the east pier");
    frmMain->memDescription->GetLines()->Clear();
    dmTempDB->LoadDescriptionToMemo(picture, frmMain->memDescription);
    frmMain->tbrDescription->SetVisible(true);
    uitest::IdleTurns(2);
    const bool saved = SaveDemoPng(frmMain->tbrDescription, Dir + "description_window.png");
    EndDemoProgram(work);
    return saved;
}

bool SaveShown(TCustomForm* Form, const std::string& File) {
    uitest::ShowForm(Form);
    const bool saved = SaveDemoPng(Form, File);
    Form->Hide();
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = StartDemo(argc, argv, "Supported formats");
    if (folder.empty()) {
        auto* formats = new TdlgFormats(Application);
        formats->GetDefaultSettings();
        formats->ShowModal();
        return 0;
    }
    ForceDirectories(folder);
    const std::string dir = IncludeTrailingPathDelimiter(folder);
    bool ok = true;
    // The media formats the engine plays, in a "win.ini" of the demo's own.
    FormatServices().WindowsFolder = [dir] { return dir; };
    {
        TIniFile ini(dir + "win.ini");
        ini.EraseSection("MCI Extensions");
        for (const std::string& ext : DecodableMediaExtensions())
            ini.WriteString("MCI Extensions", LowerCase(ext.substr(1)), "MPEGVideo");
        ini.UpdateFile();
    }
    auto* formats = new TdlgFormats(Application);
    formats->GetDefaultSettings();

    if (std::getenv("XDG_DATA_HOME") && std::getenv("XDG_CONFIG_HOME")) {
        try {
            RegisterFileClass(FormatAssociationKey(lmImage));
            SetFileAssociation("*.png", lmImage, true);
            std::printf("associated *.png with %s\n", FormatServices().ProgramFile().c_str());
        } catch (const Exception& e) {
            std::printf("could not associate *.png: %s\n", e.Message.c_str());
            ok = false;
        }
    }

    uitest::ShowForm(formats);
    formats->chkSupportCustom->SetChecked(false);
    const std::pair<TTabSheet*, const char*> pages[] = {
        {formats->tabExtensions, "extensions"}, {formats->TabClick, "single_click"},
        {formats->TabDblClick, "double_click"}, {formats->TabEditor, "editor"},
        {formats->TabAssociations, "associations"},
    };
    for (const auto& [page, name] : pages) {
        formats->pgcFormats->SetActivePage(page);
        uitest::ProcessEvents();
        ok = SaveDemoPng(formats, dir + "formats_" + name + ".png") && ok;
    }
    formats->Hide();

    auto* choose = new TdlgChooseFormat(Application, formats);
    std::vector<std::string> videos;
    for (const TFileFormat& f : formats->FormatList())
        if (f.Kind == lmVideo) videos.push_back(f.Extension);
    choose->SetMasks(videos, {"*.avi", "*.mpg"});
    ok = SaveShown(choose, dir + "choose_formats.png") && ok;
    choose->Free();

    auto* associations = new TdlgChooseFormat(Application, formats);
    associations->chkAssociations->SetChecked(true);
    associations->Label2->SetVisible(false);
    std::vector<std::string> images = SplitMasks(FormatRecords()[lmImage].Extensions);
    images.push_back("*.lm");
    associations->SetMasks(images, {"*.png"});
    ok = SaveShown(associations, dir + "choose_associations.png") && ok;
    associations->Free();

    auto* add = new TdlgAddFormat(Application);
    for (const char* mask : {"*.abc", "*.raw", "*.nef"}) add->lbxformats->GetItems()->Add(mask);
    add->lbxformats->SetItemIndex(1);
    ok = SaveShown(add, dir + "add_formats.png") && ok;
    add->Free();
    formats->Free();

    ok = SaveDescriptionWindow(dir) && ok;
    return ok ? 0 : 1;
}
