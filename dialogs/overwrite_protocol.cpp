// The overwrite protocol: what happens to a file about to be written under a name that may be
// taken.

#include "dialogs/file_ops_window.h"
#include "dialogs/open_directory.h"
#include "dialogs/overwrite.h"
#include "framework/dialog_service.h"
#include "framework/file_utils.h"
#include "platform/file_copy.h"
#include "platform/trash.h"

namespace {

bool Taken(const std::string& Name) {
    return FileExists(Name) || DirectoryExists(Name);
}

}  // namespace

bool TdlgOpenDirectory::ReplaceWithPending(const std::string& Target, TPendingFile* Pending) {
    const TFileOpsWindow& w = FileOpsWindow();
    if (w.UpdateCurrentThumbnail) w.UpdateCurrentThumbnail(Target);
    if (FileExists(Target) && FileIsReadOnly(Target) && !ConfirmReadOnly(Target, "overwrit")) return false;
    // The old file reaches the trash whole while it keeps its name; the new one then takes the
    // name in one rename, so the name is never missing, not even after a crash.
    std::string trashed, cause;
    if (w.MoveToRecycleBin && w.MoveToRecycleBin() && FileExists(Target) && !KeepInTrash(Target, trashed, &cause)) {
        const std::string message = "An error was encountered overwriting the file, " + Target + "!" +
                                    (cause.empty() ? std::string() : "  " + cause + ".");
        if (w.DisplayMessageDlg)
            w.DisplayMessageDlg(message, mtWarning, {mbOK}, mrOk);
        else
            MessageDlg(message, mtWarning, {mbOK}, 0);
        return false;
    }
    try {
        Pending->Commit(Target, true);
    } catch (...) {
        if (!trashed.empty()) TakeOutOfTrash(trashed);
        throw;
    }
    return true;
}

void TdlgOpenDirectory::CheckConfirmOverwrite(const std::string& IncomingName, const std::string& Target,
                                              bool ResetStates, std::string& Answer, TPendingFile* Pending,
                                              bool Agreed) {
    Answer = Target;
    TFileOpStates& states = FileOpStates();
    if (ResetStates) {
        states.OverwriteAll = false;
        states.AutoRename = false;
    }
    // What the answer does to the pending file: a name commits it there (never over another
    // file), "" and "1" drop it.
    auto settle = [&](const std::string& Name) {
        Answer = Name;
        if (!Pending) return;
        if (Name.empty() || Name == "1")
            Pending->Discard();
        else
            Pending->Commit(Name, false);
    };
    auto overwrite = [&] {
        Answer = Target;
        if (!Pending) return;
        if (!ReplaceWithPending(Target, Pending)) {
            Pending->Discard();
            Answer = "1";
        }
    };
    if (!FileExists(Target)) {
        settle(Target);
        return;
    }
    if (Agreed || states.OverwriteAll) {
        overwrite();
        return;
    }
    if (states.AutoRename) {
        const std::string automatic = GetDefaultRenameFileName(Target, false);
        if (!Taken(automatic)) {
            settle(automatic);
            return;
        }
    }
    auto* dialog = new TdlgOverwrite(this);
    TModalResult result = mrCancel;
    std::string renamed;
    try {
        const auto& suffix = FileOpsWindow().RenameSuffix;
        dialog->Prepare(Target, IncomingName, suffix ? suffix() : std::string());
        result = dialog->ShowModal();
        renamed = dialog->NewTarget();
    } catch (...) {
        dialog->Free();
        throw;
    }
    dialog->Free();
    switch (result) {
        case mrOk: settle(renamed); break;
        case mrYes: overwrite(); break;
        case mrNo: settle("1"); break;
        default: settle(""); break;
    }
}
