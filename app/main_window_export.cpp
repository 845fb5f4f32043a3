// The export tools of the main window: the HTML index wizard, thumbnail sheets and the file list,
// each kept from its first use until the window closes, and the services they reach.

#include "app/file_grid_presenter.h"
#include "app/main_window.h"
#include "catalogue/file_list.h"
#include "catalogue/temp_db.h"
#include "catalogue/thumb_grid.h"
#include "dbgrid/db_grid.h"
#include "dialogs/export_window.h"
#include "dialogs/file_list_export.h"
#include "dialogs/html_wizard.h"
#include "dialogs/thumb_sheet.h"
#include "framework/dialog_service.h"

// Fills the export window's hooks with callbacks into this window, so the export dialogs reach the
// grid, the folder state, the description store and the thumbnails only through these lambdas.
// Each one captures this and is valid only while the window exists.
void TfrmMain::InstallExportWindow() {
    TExportWindow& w = ExportWindow();
    w.AnySelected = [this] { return GridControl->IsAnyFileSelected(); };
    // Returns the count of listed nodes that ListRecord and ListValue then index from zero. With
    // true it lists the selection, otherwise every file.
    w.PrepareList = [this](bool Selected) {
        return Selected ? GridControl->PrepareSelectedList() : GridControl->PrepareAllList();
    };
    // A node that maps to a record with an empty full name counts as a failure, so callers skip
    // it.
    w.ListRecord = [this](Integer Index, TFileRecord& Rec) {
        return SetFileRecordByNode(Rec, GridControl->GetListNode(Index)) && !Rec.FullName.empty();
    };
    // The column is found by component name. An unknown name, a missing node or no presenter
    // yields an empty string instead of an error.
    w.ListValue = [this](Integer Index, const std::string& ColumnName) {
        auto* column = dynamic_cast<TgxTreeListColumn*>(FindComponent(ColumnName));
        TgxTreeListNode* node = GridControl->GetListNode(Index);
        return FileGridPresenter && column && node ? FileGridPresenter->GetNodeValue(node, column) : std::string();
    };
    w.GridColumns = [this] {
        std::vector<TGridColumnInfo> columns;
        for (Integer i = 0; i < FileGrid->GetColumnCount(); ++i) {
            TgxTreeListColumn* column = FileGrid->GetColumn(i);
            columns.push_back({column->GetName(), column->GetCaption()});
        }
        return columns;
    };
    w.ModeSelectionDescription = [this](bool Selected) { return getmodeselectiondescription(Selected); };
    w.BrowseMode = [this] { return Mode; };
    w.FolderTreePath = [this] { return GetDirTreePath(); };
    w.CurrentFolder = [this] { return GetFolder(5); };
    w.ProgramFolder = [this] { return ProgramFolder; };
    w.PermanentThumbnail = [this](const std::string& FullName) {
        return ThumbGrid ? ThumbGrid->GetPermanentThumbnailFile(FullName) : std::string();
    };
    w.Description = [](const std::string& FullName) {
        return dmTempDB ? dmTempDB->GetDescriptionText(FullName) : std::string();
    };
    w.AskJPEGQuality = [this](const std::string& Prompt, bool OfferDefault) {
        return askJPEGcompression(Prompt, OfferDefault);
    };
    w.LaunchBrowser = [this](const std::string& Address) { LaunchBrowser(Address); };
}

bool TfrmMain::RunHTMLWizard() {
    // The wizard is created on first use and kept, so its state carries from one run to the next
    // until FreeKeptDialogs releases it.
    if (!dlgHTMLWizard) dlgHTMLWizard = new TdlgHTMLWizard(this);
    // Only an OK close counts as success. Any other modal result gives false.
    return dlgHTMLWizard->ShowModal() == mrOk;
}

bool TfrmMain::RunThumbSheets() {
    if (!dlgThumbSheet) dlgThumbSheet = new TdlgThumbSheet(this);
    return dlgThumbSheet->ShowModal() == mrOk;
}

bool TfrmMain::RunFileList() {
    if (!dlgFileList) dlgFileList = new TdlgFileList(this);
    return dlgFileList->ShowModal() == mrOk;
}

// Frees each kept dialog that exists and then nulls all three pointers. A later Run call therefore
// builds a fresh dialog, and a second call here frees nothing twice.
void TfrmMain::FreeKeptDialogs() {
    if (dlgHTMLWizard) dlgHTMLWizard->Free();
    if (dlgThumbSheet) dlgThumbSheet->Free();
    if (dlgFileList) dlgFileList->Free();
    dlgHTMLWizard = nullptr;
    dlgThumbSheet = nullptr;
    dlgFileList = nullptr;
}
