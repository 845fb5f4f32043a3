/*
 * Index arithmetic over the form list, with the actual bringing forward left to the Display
 * callback; the forward and backward steps share CycleIndex, and the forward step resets it so the
 * next backward run starts again at index 1.
 */
#include "app/viewer_window_rules.h"

#include <algorithm>

Integer NextWindowIndex(Integer Count, bool LastIsFolderChooser) {
    if (Count < 4) return -1;
    return LastIsFolderChooser ? Count - 2 : Count - 1;
}

Integer NextImageWindowForward(Integer& CycleIndex, Integer Count, const TDisplayFormAt& Display) {
    CycleIndex = 1;
    // Starting at Count - 1 walks from the form activated longest ago towards the active one, with
    // index 0 included.
    for (Integer i = Count - 1; i >= 0; --i)
        if (Display(i)) return i;
    return -1;
}

Integer NextImageWindowBackward(Integer& CycleIndex, Integer Count, const TDisplayFormAt& Display) {
    // With one form there is no index 1 to wrap to.
    if (Count < 2) return -1;
    CycleIndex = std::clamp<Integer>(CycleIndex, 1, Count - 1);
    Integer shown = -1;
    for (int tries = 0; tries < 10; ++tries) {
        if (Display(CycleIndex)) {
            shown = CycleIndex;
            break;
        }
        // The wrap goes to 1, not 0, so the active form is never tried.
        if (++CycleIndex > Count - 1) CycleIndex = 1;
    }
    // CycleIndex advances even after a success, so the next call starts past the form just shown.
    ++CycleIndex;
    return shown;
}

Integer RandomImageWindow(Integer Count, const std::function<Integer(Integer)>& RandomBelow,
                          const TDisplayFormAt& Display) {
    if (Count < 4) return -1;
    for (int tries = 0; tries < 21; ++tries) {
        // The draw covers indices 1 to Count - 1, so index 0, the active form, is never picked.
        const Integer i = 1 + RandomBelow(Count - 1);
        if (Display(i)) return i;
    }
    return -1;
}

TViewerSize NewViewerWindowSize(const TViewerSizeInput& In) {
    const Integer h = In.ImageHeight + 1, w = In.ImageWidth + 1;
    const bool fit = !In.FullSizeSetting && In.MainShowsImage && h >= 30 && w >= 50;
    TViewerSize size;
    if (!fit) {
        // A stored height of -999 asks for a maximised window; stored sizes of 100 or less leave
        // the kind at vsInitial.
        if (In.StoredHeight == -999) {
            size.Kind = TViewerSize::vsMaximised;
        } else if (In.StoredHeight > 100 && In.StoredWidth > 100) {
            size.Kind = TViewerSize::vsStored;
            size.Width = In.StoredWidth;
            size.Height = In.StoredHeight;
        }
        return size;
    }
    size.Kind = TViewerSize::vsFitted;
    size.Height = h + In.DockTop + In.DockBottom;
    if (In.Top + size.Height + In.FrameHeight > In.ScreenHeight)
        size.Height = std::max<Integer>(In.ScreenHeight - In.Top - In.FrameHeight, 0);
    size.Width = w + In.DockLeft + In.DockRight;
    if (In.Left + size.Width + In.FrameWidth > In.ScreenWidth)
        size.Width = std::max<Integer>(In.ScreenWidth - In.Left - In.FrameWidth, 0);
    return size;
}
