/*
 * Maps a wallpaper style to the three setting strings it writes, and decides which forms window
 * cycling passes over by class, by floating-bar host name and by the tool-form switch.
 */
#include "app/desktop_rules.h"

TWallpaperValues WallpaperValues(Integer Style) {
    switch (Style) {
        case wsTiled: return {"1", "0", "wallpaper"};
        case wsStretched: return {"0", "2", "stretched"};
        default: return {"0", "0", "centered"};
    }
}

bool FormSkippedInCycling(const std::string& ClassName, const std::string& Name, bool IncludeToolForms) {
    for (const char* always : {"TdlgOpenDirectory", "Tdlgwatchdirectory", "TdlgThumbSheet", "TdlgHTMLWizard", "TfrmMain"})
        if (ClassName == always) return true;
    // Matched anywhere in Name, so every numbered host is caught.
    if (Name.find("DockBarsFloatingWindowParent_") != std::string::npos) return true;
    return !IncludeToolForms && (ClassName == "TdlgQuickTips" || ClassName == "Tdlggettingstarted_LM");
}
