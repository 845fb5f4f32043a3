#pragma once
// Window-free rules of the main window's desktop commands: what a wallpaper style writes, and
// which forms window cycling skips.

#include <string>

#include "framework/types.h"

// The wallpaper styles, as the menu items' Tags.
enum TWallpaperStyle : Integer { wsTiled = 0, wsCentered = 1, wsStretched = 2 };

// What a style writes: the store's "TileWallpaper" and "WallpaperStyle" values and GNOME's
// "picture-options".
struct TWallpaperValues {
    std::string TileWallpaper;
    std::string WallpaperStyle;
    std::string PictureOptions;
};
// Any style but tiled and stretched is centered.
TWallpaperValues WallpaperValues(Integer Style);

// Whether window cycling and the secondary-window commands skip a form of that class and name:
// the folder chooser, the watch-folder dialog, the thumbnail-sheet dialog, the HTML wizard, the
// main window and the hosts of floating bars ("DockBarsFloatingWindowParent_..."); without
// IncludeToolForms also the tip of the day and the getting-started form.
bool FormSkippedInCycling(const std::string& ClassName, const std::string& Name, bool IncludeToolForms);
