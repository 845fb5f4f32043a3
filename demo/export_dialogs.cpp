// The export tools on the program. "export_dialogs --png DIR" starts the program on a store of its
// own and the folder DIR/pictures/ holding 30 generated JPEGs (names with "&", "\"", "," and "é"),
// saves every page of the HTML index wizard (DIR/html_wizard_1.png ... _10.png), the thumbnail
// sheet dialog and its options, the preview of a 6 x 4 sheet and the file list dialog, then
// exports the folder with the default settings: a web index into DIR/gallery/, thumbnail sheets
// DIR/sheets/Thumbs.jpg and Thumbs_2.jpg, and DIR/list.csv (a header row, every column). Without
// arguments the wizard is shown.

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/app_paths.h"
#include "app/main_window.h"
#include "components/shell_tree.h"
#include "demo/banded_picture.h"
#include "demo/demo_program.h"
#include "demo/demo_start.h"
#include "dialogs/file_list_export.h"
#include "dialogs/html_wizard.h"
#include "dialogs/thumb_sheet.h"
#include "framework/dialog_service.h"
#include "framework/edit_controls.h"
#include "framework/file_utils.h"
#include "framework/graphics.h"
#include "framework/std_controls.h"
#include "imaging/img_view.h"

namespace {

void MakePictures(const std::string& Pictures) {
    std::filesystem::remove_all(Pictures);
    std::filesystem::create_directories(Pictures);
    const char* const special[] = {"Tom & Jerry", "say \"cheese\"", "one, two", "caf\xC3\xA9"};
    for (int i = 0; i < 30; ++i) {
        const std::string name = i < 4 ? special[i] : "photo" + std::to_string(i);
        const bool wide = i % 3 != 0;
        SaveBandedPicture(Pictures + name + ".jpg", wide ? 480 : 240, wide ? 320 : 360, TColor(0x206090 + i * 0x060810),
                          TColor(0x30C0F0 - i * 0x040200));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = StartDemo(argc, argv, "Export tools");
    if (folder.empty()) {
        auto* wizard = new TdlgHTMLWizard(Application);
        wizard->ShowModal();
        return 0;
    }
    ForceDirectories(folder);
    const std::string dir = IncludeTrailingPathDelimiter(folder);
    const std::string work = dir + "program_run/";
    const std::string pictures = dir + "pictures/";
    const std::string programFiles = AppProgramFolder();
    MakePictures(pictures);
    std::filesystem::remove_all(work);
    std::filesystem::remove_all(dir + "gallery");
    std::filesystem::remove_all(dir + "sheets");
    StartDemoProgram(work, pictures);
    // Our pictures of the wizard beside the program, as the build puts them.
    for (const char* name : {"htfile.jpg", "htmlprev.gif", "htmlnext.gif"})
        CopyFileVerified(programFiles + name, AppProgramFolder() + name);
    bool ok = true;
    TScriptedDialogs answers;
    answers.OnUnexpected = [](const TDialogRequest& Request) { std::printf("message: %s\n", Request.Text.c_str()); };
    frmMain->DirTree->SetPath(ExcludeTrailingPathDelimiter(pictures));
    frmMain->DirTreeClick(frmMain->DirTree);
    uitest::IdleTurns(3);

    // The wizard's pages, then a web index with its defaults.
    auto* wizard = new TdlgHTMLWizard(Application);
    uitest::ShowForm(wizard);
    for (Integer page = 0; page < TdlgHTMLWizard::PageCount; ++page) {
        wizard->GoToPage(page);
        uitest::ProcessEvents();
        ok = SaveDemoPng(wizard, dir + "html_wizard_" + std::to_string(page + 1) + ".png") && ok;
    }
    ForceDirectories(dir + "gallery");
    wizard->edtSaveHTMLDirectory->SetText(dir + "gallery");
    answers.Answer(mrOk);  // the new folder
    answers.Answer(mrNo);  // not viewed now
    wizard->btnCreateHTMLClick(wizard->btnCreateHTML);
    ok = ReportSaved(FileExists(dir + "gallery/Thumb_Index/Index.html"), dir + "gallery/Thumb_Index/Index.html") && ok;
    wizard->Hide();
    wizard->Free();

    // The sheet dialogs, the preview of a 6 x 4 sheet, then the sheets saved.
    auto* sheets = new TdlgThumbSheet(Application);
    uitest::ShowForm(sheets);
    sheets->rdbSaveSheets->SetChecked(true);
    ForceDirectories(dir + "sheets");
    sheets->edtsavename->SetText(dir + "sheets/Thumbs.jpg");
    uitest::ProcessEvents();
    ok = SaveDemoPng(sheets, dir + "thumb_sheets.png") && ok;
    uitest::ShowForm(sheets->Options);
    ok = SaveDemoPng(sheets->Options, dir + "thumb_sheet_options.png") && ok;
    sheets->Options->Hide();
    auto* preview = new TdlgPreview(Application);
    TBitmap first;
    if (sheets->CreateThumbnails(&first, true)) {
        preview->imgpreview->Assign(&first);
        uitest::ShowForm(preview);
        ok = SaveDemoPng(preview, dir + "thumb_sheet_preview.png") && ok;
        preview->Hide();
    }
    preview->Free();
    answers.AnswerForm(mrOk);  // the JPEG quality
    TBitmap sheet;
    sheets->CreateThumbnails(&sheet, false);
    for (const char* name : {"sheets/Thumbs.jpg", "sheets/Thumbs_2.jpg"})
        ok = ReportSaved(FileExists(dir + name), dir + name) && ok;
    sheets->Hide();
    sheets->Free();

    // The file list dialog, then every column of every file as CSV.
    auto* list = new TdlgFileList(Application);
    uitest::ShowForm(list);
    list->rdbSaveList->SetChecked(true);
    list->rdbPrintListClick(nullptr);
    list->edtlist->SetText(dir + "list.csv");
    uitest::ProcessEvents();
    ok = SaveDemoPng(list, dir + "file_list.png") && ok;
    DeleteFile(dir + "list.csv");
    list->btnOKClick(list->btnOK);
    ok = ReportSaved(FileExists(dir + "list.csv"), dir + "list.csv") && ok;
    list->Hide();
    list->Free();

    EndDemoProgram(work);
    return ok ? 0 : 1;
}
