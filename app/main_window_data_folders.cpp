// The data and work folders as the main window takes them over at creation: the temporary files
// that runs which died left there go, what an earlier run kept beside the program moves in
// (app/data_folder_move.cpp), and the user is told once what moved where.

#include <utility>

#include "app/app_paths.h"
#include "app/file_error_rules.h"
#include "app/main_window.h"
#include "framework/atomic_file.h"
#include "framework/dialog_service.h"
#include "framework/forms.h"

void TfrmMain::TakeOverDataFolders(const TAppFolders& Folders) {
    // Beside the program first: an earlier run's leftovers there name the files about to move.
    if (!ProgramFolder.empty() && FolderIsOwnAndWritable(ProgramFolder)) RemoveStaleTemporaryFiles(ProgramFolder);
    try {
        State.DataFolderReport =
            DataFolderMoveText(MoveDataFromProgramFolder(ProgramFolder, Folders), ProgramFolder, Folders);
    } catch (...) {
        // Nothing moved is nothing lost: what stays beside the program is tried again next time.
    }
    for (const std::string& folder :
         {Folders.DataFolder, Folders.DataFolder + "Thumbs/", Folders.WorkFolder, Folders.WorkFolder + "Cache/"})
        RemoveStaleTemporaryFiles(folder);
}

bool TfrmMain::DataFolderReportDue() {
    return (!State.DataFolderProblem.empty() || !State.StartupWriteFailures.empty() ||
            !State.DataFolderReport.empty()) &&
           State.DisplayReady && !StartupIncomplete && !IsBusy() && Application->ModalLevel() == 0;
}

void TfrmMain::ShowDataFolderReport() {
    if (!State.DataFolderProblem.empty()) {
        MessageDlg(std::exchange(State.DataFolderProblem, std::string()), mtWarning, {mbOK}, 0);
        return;
    }
    if (!State.StartupWriteFailures.empty()) {
        MessageDlg(StartupWriteErrorText(std::exchange(State.StartupWriteFailures, {})), mtWarning, {mbOK}, 0);
        return;
    }
    const std::string text = std::exchange(State.DataFolderReport, std::string());
    MessageDlg(text, mtInformation, {mbOK}, 0);
}
