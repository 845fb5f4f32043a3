// The main window's frame editor commands: "Edit Animated GIF.." and "View AVI Frames" open the
// frame editor on the current file inside their rows' bracket (app/tool_rules.h).

#include "app/main_window.h"
#include "app/tool_rules.h"
#include "dialogs/gif_editor.h"
#include "framework/dialog_service.h"
#include "framework/file_utils.h"
#include "framework/forms.h"
#include "platform/file_copy.h"

bool TfrmMain::ConfirmLargeAVI() {
    const std::string name = CurrentFile.FullName;
    if (!LargeAVIAsks(GetFileSizeByName(name))) return true;
    return MessageDlg(LargeAVIQuestion(name), mtConfirmation, {mbYes, mbNo}, 0) == mrYes;
}

bool TfrmMain::RunFrameEditor() {
    const std::string name = CurrentFile.FullName;
    bool ok = false;
    auto* editor = new TdlgGIFEditor(this);
    try {
        bool loaded = false;
        {
            TScreenCursor cursor(crHourGlass);
            loaded = editor->LoadFile(name);
        }
        if (loaded)
            ok = editor->ShowModal() == mrOk;
        else
            MessageDlg(FrameEditorFailure(name, FileReadError(name)), mtWarning, {mbOK}, 0);
    } catch (...) {
        MessageDlg(FrameEditorFailure(name, FileReadError(name)), mtWarning, {mbOK}, 0);
    }
    editor->Free();
    if (ok) {
        UpdateCurrentThumbnail(name);
        LoadFile(name, lhDirect);
    }
    return ok;
}
