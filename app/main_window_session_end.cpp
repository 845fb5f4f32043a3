// The end of the session from outside (logout, shutdown, SIGTERM, SIGHUP): the window closes as
// the user closes it, without the questions nobody is there to answer. What the program keeps
// between runs is written; a changed image or text is never written unasked, so its file stays
// as it was.

#include "app/bookmark_rules.h"
#include "app/main_window.h"
#include "app/unattended_dialogs.h"
#include "catalogue/lm_types.h"
#include "framework/forms.h"
#include "framework/session_end.h"

void TfrmMain::EndSession() {
    if (SessionEnding) return;
    SessionEnding = true;
    // From now on every message goes to standard error and every question takes the answer that
    // changes nothing.
    static TUnattendedDialogs dialogs(uaChangeNothing);
    SetDialogService(&dialogs);
    CancelOpenDialogs();
    // Inside a dialog the window closes once the dialog's loop has returned (RunProgram).
    if (Application->ModalLevel() > 0) {
        Application->Terminate();
        return;
    }
    Close();
}

void TfrmMain::SaveChangedBookmarkListUnasked() {
    if (ChangedBookmarkList.empty()) return;
    std::string file = ChangedBookmarkList;
    // A list never saved gets the name a save would offer, beside the other lists.
    if (file == kNewBookmarkItem) {
        file = UniqueFileName(DataFolder + "BookmarkFile.bkmk");
        AddtoBookmarkListAndPosition(file);
    }
    SaveBookmarkfile(file);
}
