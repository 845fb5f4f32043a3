// The program's entry.

#include <cstdio>
#include <cstdlib>

#include "app/main_window.h"
#include "app/program.h"
#include "app/unattended_dialogs.h"
#include "components/one_instance.h"
#include "framework/dialog_service.h"
#include "framework/file_utils.h"
#include "framework/forms.h"
#include "framework/messages.h"

namespace {

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

// With LUMORA_QUIT_WHEN_READY set (tests), the program runs unattended and the main window is
// closed the ordinary way as soon as its start-up has completed.
void CloseWhenReadyIfAsked() {
    if (const char* value = std::getenv("LUMORA_QUIT_WHEN_READY"); !value || !*value) return;
    static TUnattendedDialogs dialogs(uaDefaultButton);
    SetDialogService(&dialogs);
    TApplication::AddIdleHook([] {
        static bool posted = false;
        if (!posted && frmMain && frmMain->State.DisplayReady) {
            posted = true;
            PostMessage(frmMain, WM_CLOSE, 0, 0);
        }
    });
}

}  // namespace

int main(int argc, char** argv) {
    SetCommandLine(argc, argv);
    if (!HasDisplay()) {
        std::fprintf(stderr,
                     "Lumora needs a graphical display, and none was found: DISPLAY and WAYLAND_DISPLAY are not "
                     "set.\nStart it inside a desktop session, or set QT_QPA_PLATFORM=offscreen to run it "
                     "without one.\n");
        return 1;
    }
    CloseWhenReadyIfAsked();
    // LUMORA_HAND_OVER_WAIT (tests): the milliseconds a later start waits for a running copy's
    // answer, instead of 20 s.
    if (const char* wait = std::getenv("LUMORA_HAND_OVER_WAIT"); wait && *wait)
        TOneInstance::SetAnswerWaitTime(std::atoi(wait));
    return RunProgram();
}
