// The main window's descriptions: one description written to the shown file or to every
// selected file, and the description window (the current file's description, "Set All" and
// "Clear").

#include "app/description_rules.h"
#include "app/main_window.h"
#include "catalogue/descriptions.h"
#include "catalogue/file_list.h"
#include "catalogue/temp_db.h"
#include "components/toolbar.h"
#include "components/toolbar_button.h"
#include "dbgrid/db_grid.h"
#include "dialogs/confirm_change_files.h"
#include "framework/actions.h"
#include "framework/dialog_service.h"
#include "framework/edit_controls.h"
#include "framework/forms.h"
#include "framework/menus.h"
#include "framework/std_controls.h"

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

void TfrmMain::BuildDescriptionWindow() {
    auto item = [this](const char* Name, const char* Caption) {
        auto* i = new TMenuItem(this);
        i->SetName(Name);
        i->SetCaption(Caption);
        i->OnClick = [this](TObject* S) { btnChangeDescriptionClick(S); };
        PopDescChange->GetItems()->Add(i);
        return i;
    };
    PopDescChange = new TPopupMenu(this);
    PopDescChange->SetName("PopDescChange");
    PopDescChange->OnPopup = [this](TObject* S) { PopDescChangePopup(S); };
    pukChangeCurrentDescription = item("pukChangeCurrentDescription", "Change Description for Displayed File Only");
    ChangeDescription = item("ChangeDescription", "Change Description for all Selected Files");
    pukAppendDescription = item("pukAppendDescription", "Append New Description to Existing Descriptions");

    auto* buttons = new TPanel(this);
    buttons->SetName("pnlDescriptionButtons");
    buttons->SetCaption("");
    buttons->SetBevelOuter(bvNone);
    buttons->SetHeight(26);
    buttons->SetAlign(alBottom);
    buttons->SetParent(tbrDescription);
    auto button = [&](TToolbarButtonX*& Button, const char* Name, const char* Caption, const char* Hint,
                      Integer Left, Integer Width) {
        Button = new TToolbarButtonX(this);
        Button->SetName(Name);
        Button->SetCaption(Caption);
        Button->SetHint(Hint);
        Button->SetShowHint(true);
        Button->SetBounds(Left, 2, Width, 22);
        Button->SetParent(buttons);
        Button->OnClick = [this](TObject* S) { btnChangeDescriptionClick(S); };
    };
    button(btnChangeDescription, "btnChangeDescription", "Set All", "Adds the description to all selected files", 2,
           76);
    btnChangeDescription->SetDropdownMenu(PopDescChange);
    btnChangeDescription->SetDropdownCombo(true);
    button(btnClearDescription, "btnClearDescription", "Clear", "Clears descriptions from all selected files", 82,
           56);

    memDescription = new TMemo(this);
    memDescription->SetName("memDescription");
    memDescription->SetScrollBars(ssVertical);
    memDescription->SetAlign(alClient);
    memDescription->SetParent(tbrDescription);
    memDescription->OnChange = [this](TObject* S) { memDescriptionChange(S); };
    // Typing here is the box's own (the window takes keys only in its views, KeyPlaceOf), so the
    // window stays free meanwhile: a command that makes another file current loads it, as from
    // anywhere else. The keyboard coming to the box stops a slideshow, so that what is typed
    // stays with one file; leaving it (for a control of this window or of another, a dialog or
    // none) stores the description. (A floating tool window is a window of its own: the box's
    // enter and exit would tell only of moves inside it.)
    Screen->OnActiveControlChange = [this](TObject*) {
        if (Screen->GetActiveControl() != memDescription)
            StoreChangedDescription();
        else if (State.SlideshowActive)
            ActivateSlideshow(0);
    };
    tbrDescription->SetClientAreaWidth(200);
    tbrDescription->SetClientAreaHeight(120);

    // The information command opens the same facts and description.
    actFileInfo->OnExecute = [this](TObject* S) { actFileInfoExecute(S); };
    HoldUnbuiltCommands();
}

void TfrmMain::memDescriptionChange(TObject*) {
    if (SuppressChangeEvents) return;
    DescriptionChanged = true;
    // Written within the kept lists' delay while the user stays in the box.
    KeptListChanged(TKeptList::Description);
}

void TfrmMain::PopDescChangePopup(TObject*) { pukAppendDescription->SetVisible(false); }

void TfrmMain::GetFileDescription() {
    if (!memDescription) return;
    {
        TSuppress suppress(SuppressChangeEvents);
        if (CurrentFile.FullName.empty())
            memDescription->Clear();
        else
            dmTempDB->LoadDescriptionToMemo(CurrentFile.FullName, memDescription);
    }
    DescriptionChanged = false;
}

bool TfrmMain::StoreChangedDescription() {
    if (!DescriptionChanged || !memDescription || !dmTempDB || CurrentFile.FullName.empty()) return true;
    DescriptionChanged = false;
    // A failure is told at once by the store, naming its file and the cause (once: the next
    // change of the box tries again).
    return dmTempDB->SetDescriptionFromControl(CurrentFile.FullName, memDescription);
}

void TfrmMain::btnChangeDescriptionClick(TObject* Sender) {
    const Integer selected = GridControl->PrepareSelectedList();
    if (!checkhasselection(selected > 0)) return;
    const bool clear = Sender == btnClearDescription;
    const TDescriptionScope scope =
        DescriptionChangeScope(clear, Sender == pukChangeCurrentDescription, FullScreen, selected, [] {
            auto* chooser = new TdlgConfirmChangeFiles(nullptr);
            Integer answer = mrCancel;
            try {
                answer = chooser->ShowModal();
            } catch (...) {
                chooser->Free();
                throw;
            }
            chooser->Free();
            return answer;
        });
    // Cancel keeps the description as it is.
    if (scope == dsNone) return;
    if (clear) {
        TSuppress suppress(SuppressChangeEvents);
        memDescription->Clear();
    }
    DescriptionChanged = false;
    if (scope == dsSelection) {
        AssignDescriptionToSelection("", memDescription);
    } else {
        dmTempDB->SetDescriptionFromControl(CurrentFile.FullName, memDescription);
    }
    if (FolderListingStale)
        UpdateGridDirectory(false);
    else if (Settings.FileDisplayMode == 0)
        FileGrid->Invalidate();
}
