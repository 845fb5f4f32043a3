// The main window's descriptions: one description written to the shown file or to every
// selected file.

#include "app/main_window.h"
#include "catalogue/descriptions.h"
#include "catalogue/file_list.h"
#include "catalogue/temp_db.h"
#include "framework/dialog_service.h"

bool TfrmMain::AssignDescriptionToSelection(const std::string& Text, TCustomMemo* Memo) {
    auto store = [&](const std::string& FullName) {
        return Memo ? dmTempDB->SetDescriptionFromControl(FullName, Memo)
                    : dmTempDB->SetDescriptionText(FullName, Text);
    };
    TScreenCursor wait(crHourGlass);
    ResetDialogAllStates();
    BeginDialogDisplay(false, false, false);
    bool ok = true;
    try {
        const Integer n = GridControl->PrepareSelectedList();
        if (n < 2 || FullScreen) {
            ok = !CurrentFile.FullName.empty() && store(CurrentFile.FullName);
        } else {
            // However many files there are, the store's file is written once.
            TDescriptionBatch batch;
            for (Integer i = 0; i < n; ++i) {
                TFileRecord rec;
                if (!SetFileRecordByNode(rec, GridControl->GetListNode(i)) || rec.FullName.empty()) continue;
                showprogress(true, true, i, n, "Assigning description to " + rec.Name);
                if (!store(rec.FullName)) {
                    ok = false;
                    if (!Memo) break;
                }
            }
            ok = batch.End() && ok;
        }
    } catch (...) {
        ok = false;
        MessageDlg("An error was encountered adding descriptions to the selected files", mtWarning, {mbOK}, 0);
    }
    GetFileDescription();
    showprogress(false, true, 0, 0, "");
    EndDialogDisplay(false, false, false, false, false);
    return ok;
}
