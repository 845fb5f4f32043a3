#pragma once
// Window-free rules of the secondary viewer windows: stepping through the application's windows
// and the size a new viewer window opens at. The windows are the application's form list, most
// recently activated first (index 0 is the active form); Display(i) tries to bring form i
// forward and answers whether it did.

#include <functional>

#include "framework/types.h"

using TDisplayFormAt = std::function<bool(Integer Index)>;

// "Next window": the form activated longest ago, or the one before it when that is the folder
// chooser; -1 (nothing) with fewer than four forms.
Integer NextWindowIndex(Integer Count, bool LastIsFolderChooser);

// The next viewer window forward: from the last form towards index 0, the first one Display
// accepts (-1 when none does). CycleIndex starts again at 1.
Integer NextImageWindowForward(Integer& CycleIndex, Integer Count, const TDisplayFormAt& Display);
// Backward: from CycleIndex (at most Count - 1), up to ten forms, wrapping past the last to
// index 1; CycleIndex goes one further afterwards. Nothing with fewer than two forms.
Integer NextImageWindowBackward(Integer& CycleIndex, Integer Count, const TDisplayFormAt& Display);
// Up to 21 random forms from index 1 (RandomBelow(n) draws from 0 to n - 1) until Display accepts
// one; nothing with fewer than four forms.
Integer RandomImageWindow(Integer Count, const std::function<Integer(Integer)>& RandomBelow,
                          const TDisplayFormAt& Display);

// ---- The size of a new viewer window ----------------------------------------------------------

struct TViewerSizeInput {
    bool FullSizeSetting = true;  // "NewWindowFullSize"
    bool MainShowsImage = false;  // the main window shows an image of ImageWidth x ImageHeight
    Integer ImageWidth = 0, ImageHeight = 0;
    Integer StoredWidth = 0, StoredHeight = 0;  // "NewWindowWidth", "NewWindowHeight"
    // The docks around the viewer: the top and bottom heights, the left and right widths.
    Integer DockTop = 0, DockBottom = 0, DockLeft = 0, DockRight = 0;
    // The window's place and what its frame adds to the client area.
    Integer Left = 0, Top = 0, FrameWidth = 0, FrameHeight = 0;
    Integer ScreenWidth = 0, ScreenHeight = 0;
};

struct TViewerSize {
    enum TKind { vsInitial, vsMaximised, vsStored, vsFitted } Kind = vsInitial;
    // vsStored: the window's outer size; vsFitted: its client size.
    Integer Width = 0, Height = 0;
};

// Fitted to the image (plus one pixel a side and the docks, cut back where the window would pass
// the screen's right or bottom edge) unless "NewWindowFullSize" is on, the main window shows no
// image or the image is under 50 x 30; otherwise maximised for a stored height of -999, the stored
// size when both values are above 100, else the initial size.
TViewerSize NewViewerWindowSize(const TViewerSizeInput& In);
