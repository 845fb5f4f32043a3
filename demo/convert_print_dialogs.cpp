// The batch conversion and print dialogs on the program. "convert_print_dialogs --png DIR" starts
// the program on a store of its own and the folder DIR/batch/ holding 10 generated JPEGs, saves
// the batch dialog as DIR/batch_conversion.png, converts 3 selected of them (turned 90 degrees,
// "Conv_", ".png") beside them, then saves the print dialog on one converted picture with its preview
// in portrait (a tall picture) and in landscape (a wide one) as DIR/print_portrait.png and
// DIR/print_landscape.png and prints the tall one to DIR/print.pdf. Without arguments the batch
// dialog is shown.

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/main_window.h"
#include "catalogue/file_list.h"
#include "catalogue/file_record_comp.h"
#include "catalogue/temp_db.h"
#include "dbgrid/db_grid.h"
#include "components/shell_tree.h"
#include "demo/banded_picture.h"
#include "demo/demo_program.h"
#include "demo/demo_start.h"
#include "dialogs/batch_conversion.h"
#include "dialogs/print_dialog.h"
#include "framework/dialog_service.h"
#include "framework/edit_controls.h"
#include "framework/file_utils.h"
#include "framework/list_controls.h"
#include "framework/printers.h"
#include "framework/std_controls.h"
#include "framework/variant.h"

namespace {

// Ten pictures in Pictures (made afresh), wide and tall in turn.
void MakePictures(const std::string& Pictures) {
    std::filesystem::remove_all(Pictures);
    std::filesystem::create_directories(Pictures);
    for (int i = 0; i < 10; ++i) {
        const bool wide = i % 2 == 0;
        SaveBandedPicture(Pictures + "photo" + std::to_string(i) + ".jpg", wide ? 480 : 240, wide ? 240 : 360,
                          TColor(0x206090 + i * 0x000810), TColor(0x30C0F0));
    }
}

// Makes the first file current and selects the others with it.
void Select(const std::string& Folder, const std::vector<std::string>& Names) {
    frmMain->GridControl->GotoKeyIDOrFail(dmTempDB->FindKeyIDOfFile(Folder + Names[0]));
    frmMain->SetCurrentFile("");
    for (size_t i = 1; i < Names.size(); ++i)
        if (TgxTreeListNode* node = frmMain->FileGrid->FindNodeByKeyValue(Variant(dmTempDB->FindKeyIDOfFile(Folder + Names[i]))))
            node->SetSelected(true);
    uitest::IdleTurns(2);
}

bool SavePrintDialog(const std::string& Folder, const std::string& Name, const std::string& Png,
                     const std::string& Pdf) {
    Select(Folder, {Name});
    frmMain->DoLoadFile();
    uitest::IdleTurns(3);
    Printer()->SetOrientation(poPortrait);
    frmMain->Settings.ShowPreview = true;
    auto* dialog = new TdlgPrinter(Application);
    dialog->PrintView = frmMain->imgimage;
    dialog->PrintRichEdit = frmMain->RTFPanel;
    dialog->PrintFileRecord->SetRecord(frmMain->CurrentFile);
    dialog->rdbPrintSelection->SetEnabled(false);
    uitest::ShowForm(dialog);
    bool ok = SaveDemoPng(dialog, Png);
    if (!Pdf.empty()) {
        Printer()->SetFileName(Pdf);
        dialog->OKbtnClick(dialog->OKbtn);
        Printer()->SetFileName("");
        ok = ReportSaved(FileExists(Pdf), Pdf) && ok;
    }
    dialog->Hide();
    dialog->Free();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = StartDemo(argc, argv, "Batch conversion and printing");
    if (folder.empty()) {
        auto* batch = new TdlgBatchConversion(Application);
        batch->ShowModal();
        return 0;
    }
    ForceDirectories(folder);
    const std::string dir = IncludeTrailingPathDelimiter(folder);
    const std::string work = dir + "program_run/";
    // The pictures and the converted files are in DIR/batch/.
    const std::string pictures = dir + "batch/";
    MakePictures(pictures);
    std::filesystem::remove_all(work);
    StartDemoProgram(work, pictures);
    bool ok = true;
    // The messages the run shows are answered and printed.
    TScriptedDialogs answers;
    answers.OnUnexpected = [](const TDialogRequest& Request) { std::printf("message: %s\n", Request.Text.c_str()); };

    frmMain->DirTree->SetPath(ExcludeTrailingPathDelimiter(pictures));
    frmMain->DirTreeClick(frmMain->DirTree);
    uitest::IdleTurns(3);
    Select(pictures, {"photo3.jpg", "photo5.jpg", "photo8.jpg"});

    auto* batch = new TdlgBatchConversion(Application);
    uitest::ShowForm(batch);
    batch->rdbTransformRotate->SetChecked(true);
    for (Integer i = 0; i < batch->FilterComboBox1->GetItems()->GetCount(); ++i)
        if (batch->FilterComboBox1->GetItems()->Get(i).find("(*.png)") != std::string::npos)
            batch->FilterComboBox1->SetItemIndex(i);
    uitest::ProcessEvents();
    ok = SaveDemoPng(batch, dir + "batch_conversion.png") && ok;
    batch->BitBtn4Click(batch->BitBtn4);
    batch->Hide();
    batch->Free();
    uitest::IdleTurns(3);
    for (const char* name : {"Conv_photo3.png", "Conv_photo5.png", "Conv_photo8.png"})
        ok = ReportSaved(FileExists(pictures + name), pictures + name) && ok;
    // photo5 (tall) turned is wide; photo8 (wide) turned is tall.
    frmMain->pukRefreshClick(nullptr);
    uitest::IdleTurns(3);
    ok = SavePrintDialog(pictures, "Conv_photo8.png", dir + "print_portrait.png", dir + "print.pdf") && ok;
    ok = SavePrintDialog(pictures, "Conv_photo5.png", dir + "print_landscape.png", "") && ok;

    EndDemoProgram(work);
    return ok ? 0 : 1;
}
