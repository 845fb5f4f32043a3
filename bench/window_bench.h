#pragma once
// What the benchmarks that drive the real main window share: their work folder, the settings it
// starts with and its start on a folder, the program's loop run until a condition holds, and the viewer's peer (djpeg plus Qt scaling). They
// start the program in a runtime folder of their own (signalcleanup::UsePrivateRuntimeFolder), and
// a message box the window raises is answered at once and written to standard error.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "app/app_paths.h"
#include "app/main_window.h"
#include "app/program.h"
#include "bench/default_answers.h"
#include "bench/peer_timing.h"
#include "components/shell_tree.h"
#include "framework/file_utils.h"
#include "framework/forms.h"
#include "framework/graphics.h"
#include "framework/loop_timing.h"
#include "framework/qt/bench/scale_peer.h"
#include "framework/registry.h"
#include "framework/testing/signal_cleanup.h"
#include "framework/testing/ui_test.h"
#include "framework/timer.h"
#include "imaging/img_view.h"

namespace bench {

inline TAnsweredBoxes AnsweredBoxes(true);

// The program started by a benchmark gets no file to show: the benchmark's own arguments (its
// work folder) are not the program's, which would take the first one for a file to open.
inline void GiveProgramNoArguments(const char* Argv0) {
    const char* args[] = {Argv0};
    SetCommandLine(1, args);
}

// The stored settings the window starts with: on Folder, in the viewer mode, without the tips and
// the getting-started page, all files listed, hidden folders in the tree (a work folder may be
// inside one); then the More settings (name, value).
inline void StoreWindowSettings(const std::string& Folder,
                                std::initializer_list<std::pair<const char*, const char*>> More = {}) {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKey(MainSettingsKey, true)) return;
    reg.WriteString("Version", SettingsVersion);
    reg.WriteString("LastDir", Folder);
    reg.WriteString("Mode", "3");
    reg.WriteString("TipsOnStart", "False");
    reg.WriteString("GetStarted", "False");
    reg.WriteString("CurrentFilter", "1");
    reg.WriteString("ShowHiddenFiles", "True");
    for (const auto& [name, value] : More) reg.WriteString(name, value);
}

// The program's settings, data and caches in the work folder Work (ending in a delimiter), and its
// program folder there, with the file-type resources.
inline void UseWorkFolder(const std::string& Work) {
    std::filesystem::create_directories(Work + "program");
    std::filesystem::create_directories(Work + "store");
    setenv("LUMORA_REGISTRY_DIR", (Work + "store").c_str(), 1);
    // The data and caches the program makes for the user go there too.
    setenv("XDG_DATA_HOME", (Work + "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (Work + "cache").c_str(), 1);
    CopyFileVerified(AppProgramFolder() + "fmt.res", Work + "program/fmt.res");
    SetAppProgramFolder(Work + "program/");
}

// The main window made and shown with the stored settings (StoreWindowSettings on Folder and
// More), Width x Height when given, its folder tree on Folder.
inline void StartWindowOn(const std::string& Folder,
                          std::initializer_list<std::pair<const char*, const char*>> More = {}, Integer Width = 0,
                          Integer Height = 0) {
    StoreWindowSettings(Folder, More);
    CreateProgramForms();
    uitest::ShowForm(frmMain);
    if (Width > 0) frmMain->SetBounds(0, 0, Width, Height);
    uitest::IdleTurns(3);
    frmMain->DirTree->SetPath(Folder);
    frmMain->DirTreeClick(frmMain->DirTree);
    uitest::IdleTurns(3);
}

// Runs the program's loop, a turn at a time, until Done or the time is up; a timer keeps the loop
// from waiting for ever when nothing else happens. Answers Done.
inline bool RunLoopUntil(const std::function<bool()>& Done, double TimeoutMs) {
    TTimer tick(nullptr);
    tick.SetInterval(10);
    tick.OnTimer = [](TObject*) {};
    const double end = LoopClockMs() + TimeoutMs;
    while (!Done() && LoopClockMs() < end) {
        try {
            Application->HandleMessage();
        } catch (...) {
            Application->HandleException(Application);
        }
    }
    return Done();
}

// djpeg decoding Name into the file Out, plus Qt scaling its pixels (taken from Pixels, a picture
// of the same size) to ShownWidth x ShownHeight, or from the picture Shown shows to the size it
// shows it at. For programs built with framework/qt/bench/scale_peer.cpp.
inline double ViewerPeerMs(const std::string& Name, const std::string& Out, TBitmap* Pixels, Integer ShownWidth,
                           Integer ShownHeight) {
    const double djpeg = RunOnce("djpeg -outfile '" + Out + "' '" + Name + "'");
    if (djpeg < 0) return -1;
    const auto* bits = static_cast<const uint8_t*>(Pixels->ScanLine(0));
    const int stride = int(static_cast<const uint8_t*>(Pixels->ScanLine(1)) - bits);
    const int w = Pixels->GetWidth(), h = Pixels->GetHeight();
    const double scale = lumora_bench::QtScaledMs(bits, w, h, stride, 0, 0, w, h, ShownWidth, ShownHeight, false, 1);
    return djpeg + scale;
}

inline double ViewerPeerMs(const std::string& Name, const std::string& Out, TImagoView* Shown) {
    return ViewerPeerMs(Name, Out, Shown->GetBitmap(), Shown->GetExtentX(), Shown->GetExtentY());
}

}  // namespace bench
