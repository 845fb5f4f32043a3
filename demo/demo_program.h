#pragma once
// The program started for a demo as its entry does, on a settings store, a program folder and
// data and cache folders of the demo's own in Work, with LastDir (made before) the folder it opens and no first-run
// questions, shown and settled; and closed again with everything in Work removed.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/app_paths.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/settings.h"
#include "catalogue/formats_dialog.h"
#include "framework/file_utils.h"
#include "framework/registry.h"
#include "framework/testing/ui_test.h"

inline void StartDemoProgram(const std::string& Work, const std::string& LastDir) {
    std::filesystem::create_directories(Work + "program");
    setenv("LUMORA_REGISTRY_DIR", (Work + "store").c_str(), 1);
    // The data and caches the program makes for the user go there too.
    setenv("XDG_DATA_HOME", (Work + "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (Work + "cache").c_str(), 1);
    CopyFileVerified(AppProgramFolder() + "fmt.res", Work + "program/fmt.res");
    SetAppProgramFolder(Work + "program/");
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (reg.OpenKey(MainSettingsKey, true)) {
            reg.WriteString("Version", SettingsVersion);
            reg.WriteString("LastDir", LastDir);
            reg.WriteString("TipsOnStart", "False");
            reg.WriteString("GetStarted", "False");
        }
    }
    FormatServices().OfferDesktopSetup = false;
    CreateProgramForms();
    uitest::ShowForm(frmMain);
    uitest::IdleTurns(3);
}

inline void EndDemoProgram(const std::string& Work) {
    FreeProgramForms();
    SetAppProgramFolder("");
    std::filesystem::remove_all(Work);
}
