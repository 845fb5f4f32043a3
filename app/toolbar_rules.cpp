/*
 * Builds the table of toolbar rows and works out, from one TWindowDisplayState record, which bars,
 * menus, status bar and commands are shown, enabled, checked and given edit shortcuts, and where
 * floating bars and tool windows go on screen. Each function takes the table or state and returns
 * plain records (TToolbarDisplay, TCommandStates, menu entries, points) for the window to apply.
 * The table from CreateToolbarArray feeds ToolbarDisplayFor and ToolbarMenuEntries, and
 * ViewerKindOf gives the viewer kind that the state's Kind and DisplayMode are compared with.
 * ToolWindowPlaces and ToolWindowMisplaced share the 8-pixel gap around busy areas and the Overlap
 * test, so a window placed by one is not reported as misplaced by the other.
 */
#include "app/toolbar_rules.h"

#include <algorithm>
#include <cstdint>
#include <optional>

TToolbarTable CreateToolbarArray() {
    TToolbarTable table;
    // Only named slots are filled; the others keep an empty Name and trkPseudo, and every loop
    // skips rows with an empty Name.
    auto set = [&](int Slot, const char* Name, SmallInt Kind, const char* HintSuffix) {
        TToolbarRecord& row = table[Slot];
        row.Name = Name;
        row.Kind = Kind;
        // The hint is built only for a non-empty suffix, so pseudo rows get an empty hint; "of
        // slideshow functions" gives "Display a toolbar of slideshow functions".
        row.Hint = *HintSuffix ? std::string("Display a toolbar ") + HintSuffix : std::string();
    };
    set(tsMain, "Main", trkToolbar, "for general program functions");
    set(tsStatusBar, "Status Bar", trkPseudo, "");
    set(tsMenu, "Menu", trkPseudo, "");
    set(tsSlideshow, "Slideshow", trkToolbar, "of slideshow functions");
    set(tsImageEditing, "Image Editing", trkToolbar, "for image editing");
    set(tsMultimedia, "Multimedia", trkToolbar, "of multimedia functions");
    set(tsTextEditing, "Text Editing", trkToolbar, "of text editing functions");
    set(tsFileGrid, "File Grid", trkToolbar, "for controlling the layout of your File Display Grid");
    set(tsMixer, "Mixer", trkToolWindow, "for changing the volume and other sound options");
    set(tsDescription, "Description", trkToolWindow, "for editing the file description");
    set(tsKeywords, "Keywords", trkToolWindow, "editing the keywords of a file");
    set(tsQuickMove, "Quick Move/Copy", trkToolWindow, "for moving and copying files quickly");
    set(12, "New Window Main", trkPseudo, "");
    set(13, "New Window Multimedia", trkPseudo, "");
    set(14, "New Window Status Bar", trkPseudo, "");
    return table;
}

// Sound and video share vkMedia; any other type, lmnone included, gives vkNone.
Integer ViewerKindOf(TLMFileTypes FileType) {
    switch (FileType) {
        case lmImage: return vkImage;
        case lmText: return vkText;
        case lmSound:
        case lmVideo: return vkMedia;
        case lmOffice: return vkOffice;
        default: return vkNone;
    }
}

namespace {

// Only the name is set; the other parts stay unset, so the window leaves them as they are.
TCommandState Named(const char* Name) {
    TCommandState s;
    s.Name = Name;
    return s;
}

// Slots at or past ToolbarEntryCount have no flag and read as hidden, rather than indexing past
// the flags array.
bool Flag(const TToolbarFlags& Visible, int Slot) {
    return Slot < ToolbarEntryCount && Visible[Slot];
}

}  // namespace

TToolbarDisplay ToolbarDisplayFor(const TToolbarTable& Table, const TWindowDisplayState& S) {
    TToolbarDisplay d;
    for (int slot = 0; slot < ToolbarSlotCount; ++slot) {
        const TToolbarRecord& row = Table[slot];
        // Skipped rows keep BarShown false from the zero-initialised array.
        if (row.Name.empty() || row.Kind == trkPseudo) continue;
        bool shown = Flag(S.Visible, slot);
        // Tool windows hide under hide-all, in a slideshow, and in full screen when flyovers are
        // hidden there; docking toolbars hide under hide-all unless the mouse is at the top edge.
        // For example, with HideAll and MouseAtTop set, Main shows but Mixer does not.
        if (row.Kind == trkToolWindow)
            shown = shown && !S.HideAll && !S.Slideshow && !(S.FullScreen && S.HideFlyoversInFS);
        else
            shown = shown && (!S.HideAll || S.MouseAtTop);
        // The content rules are ANDed onto the result above; Keywords never shows, whatever its
        // flag.
        switch (slot) {
            case tsMixer:
            case tsMultimedia: shown = shown && S.Kind == vkMedia && !S.Multishow; break;
            case tsSlideshow: shown = shown && S.Slideshow; break;
            case tsImageEditing: shown = shown && S.Kind == vkImage && !S.Multishow; break;
            case tsTextEditing: shown = shown && S.Kind == vkText && !S.Slideshow; break;
            case tsKeywords: shown = false; break;
            default: break;
        }
        d.BarShown[slot] = shown;
    }
    d.MultimediaMenuEnabled = S.Kind == vkMedia;
    d.TextMenuEnabled = S.Kind == vkText;
    d.ImageMenuEnabled = S.Kind == vkImage;
    // The menu follows its flag alone; hide-all does not affect it.
    d.MenuVisible = S.Visible[tsMenu];
    // With hide-all the status bar still flies over when the mouse is at the bottom edge in full
    // screen.
    d.StatusBarVisible = (S.Visible[tsStatusBar] && !S.HideAll) || (S.MouseAtBottom && S.FullScreen);
    return d;
}

TShortCut EditShortCut(char Letter) {
    return ShortCut(Word(Letter), {ssCtrl});
}

// Each call of state appends a new entry, so one name can occur several times (actImageCopy gets
// one entry each for visibility, enabling and shortcut); each entry sets only its own parts, and
// the window must apply them in order. References from state are written before the next state
// call, since push_back can reallocate and invalidate them.
TCommandStates ButtonDisplayFor(const TWindowDisplayState& S) {
    TCommandStates out;
    auto state = [&](const char* Name) -> TCommandState& {
        out.push_back({});
        out.back().Name = Name;
        return out.back();
    };
    auto enable = [&](std::initializer_list<const char*> Names, bool On) {
        for (const char* n : Names) state(n).Enabled = On;
    };
    auto show = [&](std::initializer_list<const char*> Names, bool On) {
        for (const char* n : Names) state(n).Visible = On;
    };
    const bool shown = S.Shown();
    const Integer k = S.Kind;
    const bool hasItems = S.HasFile && S.HasItems;

    // Zoom.
    const bool zoom = (k == vkText || k == vkImage) && !S.Multishow && shown;
    TCommandState& actZoom = state("actZoom");
    actZoom.Visible = zoom;
    actZoom.Enabled = !S.LastLoadFailed;
    enable({"btnzoomout", "btnzoomin"}, zoom);

    // The file, the stop button, saving, printing.
    enable({"actNewWindow", "actFileInfo"}, shown);
    // The stop button and its separator show only while a load runs.
    show({"btnstop", "SepStop"}, S.Loading);
    state("actSaveFile").Enabled = shown && S.FileHasChanged;
    const bool printable =
        S.FileType == lmImage || S.FileType == lmText || S.FileType == lmVideo || S.FileType == lmOffice;
    // Media prints only when it has a picture; otherwise the file type decides. A sound file
    // (vkMedia, no picture) gets printing disabled.
    state("actFilePrint").Enabled = k == vkMedia ? shown && S.MediaHasPicture : shown && printable;

    // The grid commands that work in the details view only.
    enable({"actGridGrouper", "actGridColumnSelector", "actGridPreview", "actGridCollapseAll", "actGridExpandAll"},
           S.FileDisplayMode == 0);

    // Image editing.
    show({"actImageCut", "actImageUndo", "actImageCopy", "actImagePaste", "actBatchConversion"}, k == vkImage);
    // Unlike the shown state above, editing also waits for any load to finish.
    const bool imageCopy = k == vkImage && !S.Loading && shown;
    enable({"actImageCopy", "actImageRotateLeft", "actImageRotateRight", "actImageFreeRotate", "actImageCrop",
            "actImageResize"},
           imageCopy);

    // Media.
    const bool media = !S.Loading && shown;
    TCommandState& controls = state("actMMControls");
    controls.Visible = k == vkMedia;
    controls.Enabled = media;
    enable({"actMMFF", "actMMRewind", "actMMPlay", "actMMPause", "actMMStop", "trkmm", "lblpos"}, media);
    // Loop and the mixer are disabled during a slideshow.
    enable({"actMMLoop"}, media && !S.Slideshow);
    TCommandState& mixer = state("actMixer");
    mixer.Enabled = media && !S.Slideshow;
    mixer.Checked = S.Visible[tsMixer];
    const bool videoFrame = shown && k == vkMedia && S.MediaHasPicture;
    show({"actCopyVideoFrame"}, videoFrame);

    // Text.
    show({"actTextCut", "actTextCopy", "actTextPaste", "actTextUndo"}, k == vkText);
    TCommandState& wrap = state("actWrapText");
    wrap.Visible = k == vkText;
    // Checked stays unset for other kinds, so the window keeps its current check.
    if (k == vkText) wrap.Checked = S.WordWrap;

    // The file commands and the bookmarks.
    enable({"actRename", "actMoveCopy", "actDelete", "actBookmark", "actLaunchFile", "actEmailFile"}, hasItems);
    // In bookmark browse mode (4) actBookmark is hidden, and the bookmark functions and new
    // bookmark file commands show instead.
    show({"actBookmark"}, S.BrowseMode != 4);
    TCommandState& functions = state("actBookmarkFunctions");
    functions.Visible = S.BrowseMode == 4 && hasItems;
    functions.Enabled = S.BrowseMode == 4 && hasItems;
    show({"actNewBookmarkFile"}, S.BrowseMode == 4);

    enable({"btnthumb"}, !S.FullScreen);

    // Fitting, the menu and the status bar.
    const bool video = S.FileType == lmVideo;
    // The fit checks come from the video settings for video files and from the image settings
    // otherwise.
    state("actShrinkToFit").Checked = video ? S.VideoShrink : S.ImageShrink;
    state("actStretchToFit").Checked = video ? S.VideoStretch : S.ImageStretch;
    state("actStatusBarVisible").Checked = S.Visible[tsStatusBar];
    state("actMenuVisible").Checked = S.Visible[tsMenu];

    // One owner per edit key: the image commands for images, the text commands for text, the
    // video frame for media (while it shows: a hidden command holds no key).
    struct Key {
        const char* Image;
        const char* Text;
        char Letter;
    };
    // Each letter goes to the image command only for images and to the text command only for text,
    // so at most one of each pair holds it. The video frame's Ctrl+C needs vkMedia, so it never
    // clashes with either copy command.
    for (const Key& key : {Key{"actImageCut", "actTextCut", 'X'}, Key{"actImageCopy", "actTextCopy", 'C'},
                           Key{"actImageUndo", "actTextUndo", 'Z'}, Key{"actImagePaste", "actTextPaste", 'V'}}) {
        state(key.Image).ShortCut = k == vkImage ? EditShortCut(key.Letter) : scNone;
        state(key.Text).ShortCut = k == vkText ? EditShortCut(key.Letter) : scNone;
    }
    state("actCopyVideoFrame").ShortCut = videoFrame ? EditShortCut('C') : scNone;
    return out;
}

// Paste-as-new shows in image mode or whenever the clipboard holds an image, and is enabled only
// in the second case; in text mode with no image it is hidden and disabled.
TCommandStates TransButtonsFor(const TWindowDisplayState& S) {
    TCommandStates out;
    TCommandState pasteAsNew = Named("actImagePasteAsNew");
    pasteAsNew.Visible = S.DisplayMode == vkImage || S.ClipboardHasImage;
    pasteAsNew.Enabled = *pasteAsNew.Visible && S.ClipboardHasImage;
    out.push_back(pasteAsNew);
    TCommandState frame = Named("actCopyVideoFrame");
    frame.Enabled = S.CopyVideoFrameVisible && S.MediaPlayingOrPaused;
    out.push_back(frame);
    // Outside image mode the image edit commands get no entries and keep their state; the copy
    // command gets only a caption here.
    if (S.DisplayMode == vkImage) {
        TCommandState undo = Named("actImageUndo");
        undo.Enabled = S.CanUndo;
        out.push_back(undo);
        TCommandState cut = Named("actImageCut");
        cut.Enabled = S.HasSelection;
        out.push_back(cut);
        TCommandState copy = Named("actImageCopy");
        copy.Caption = S.HasSelection ? "Copy Image Selection" : "Copy Image to Clipboard";
        out.push_back(copy);
        TCommandState paste = Named("actImagePaste");
        paste.Enabled = S.ImageCopyEnabled && S.ClipboardHasImage;
        out.push_back(paste);
    }
    return out;
}

// Rows are chosen by kind, and Keywords is excluded. Tag carries the slot so a click can be mapped
// back to its row. Slots not in the switch stay enabled.
std::vector<TToolbarMenuEntry> ToolbarMenuEntries(const TToolbarTable& Table, const TToolbarFlags& Visible,
                                                  bool ToolWindows, bool Slideshow, Integer DisplayMode) {
    std::vector<TToolbarMenuEntry> entries;
    const SmallInt wanted = ToolWindows ? trkToolWindow : trkToolbar;
    for (int slot = 0; slot < ToolbarSlotCount; ++slot) {
        const TToolbarRecord& row = Table[slot];
        if (row.Name.empty() || row.Kind != wanted || slot == tsKeywords) continue;
        TToolbarMenuEntry e;
        e.Caption = row.Name;
        e.Hint = row.Hint;
        e.Tag = slot;
        e.Checked = Flag(Visible, slot);
        switch (slot) {
            case tsSlideshow: e.Enabled = Slideshow; break;
            case tsMixer:
            case tsMultimedia: e.Enabled = DisplayMode == vkMedia; break;
            case tsImageEditing: e.Enabled = DisplayMode == vkImage; break;
            case tsTextEditing: e.Enabled = DisplayMode == vkText; break;
            default: break;
        }
        entries.push_back(e);
    }
    return entries;
}

// Example on a 1920-wide screen: a 200-wide bar at left 1900 exceeds 1895, so left becomes
// 384*4-200 = 1336. Bars whose right or bottom edge lies above 10 pixels move to 3.
TPoint ClampFloatingBar(const TRect& Bar, Integer ScreenW, Integer ScreenH) {
    const Integer width = Bar.Width(), height = Bar.Height();
    Integer left = Bar.Left, top = Bar.Top;
    if (left > ScreenW - 25) left = (ScreenW / 5) * 4 - width;
    if (top > ScreenH - 60) top = (ScreenH / 5) * 4 - height;
    if (left + width < 10) left = 3;
    if (top + height < 10) top = 3;
    return {left, top};
}

namespace {

int64_t Overlap(const TRect& A, const TRect& B) {
    const int64_t w = std::min(A.Right, B.Right) - std::max(A.Left, B.Left);
    const int64_t h = std::min(A.Bottom, B.Bottom) - std::max(A.Top, B.Top);
    return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

std::vector<std::optional<TPoint>> ToolWindowPlaces(const TRect& Window, const TRect& Client, const TRect& Area,
                                                    const std::vector<TPoint>& Sizes, const std::vector<TRect>& Busy,
                                                    const std::vector<TRect>& Kept) {
    constexpr Integer Gap = 8;
    // The next free top of the columns right and left of the window.
    Integer columnTop[2] = {std::max(Window.Top, Area.Top), std::max(Window.Top, Area.Top)};
    // What shows the folders, the files and the viewer is kept a gap away from, which also covers
    // a few pixels of difference between the layout weighed and the one the window gets.
    std::vector<TRect> taken;
    // Kept windows are added without the gap; Busy areas are grown by 8 on each side.
    for (const TRect& b : Busy) taken.push_back({b.Left - Gap, b.Top - Gap, b.Right + Gap, b.Bottom + Gap});
    taken.insert(taken.end(), Kept.begin(), Kept.end());
    std::vector<std::optional<TPoint>> places;
    for (const TPoint& size : Sizes) {
        const Integer w = size.X, h = size.Y;
        std::optional<TRect> place;
        for (int side = 0; side < 2 && !place; ++side) {
            // Side 0 is the column right of the window, side 1 the column left of it.
            const Integer left = side == 0 ? Window.Right + Gap : Window.Left - Gap - w;
            TRect r = Bounds(left, columnTop[side], w, h);
            // Down the column past the windows that keep their places.
            for (bool moved = true; moved;) {
                moved = false;
                for (const TRect& k : Kept)
                    if (Overlap(r, k) > 0) {
                        r = Bounds(left, k.Bottom + Gap, w, h);
                        moved = true;
                    }
            }
            // The rectangle must fit the area left, right and bottom; on success the column's next
            // top moves below it by the gap, so later windows stack.
            if (r.Left >= Area.Left && r.Right <= Area.Right && r.Bottom <= Area.Bottom) {
                place = r;
                columnTop[side] = r.Bottom + Gap;
            }
        }
        if (!place) {
            // Over the window: every place on a grid of a few pixels is weighed, the first that
            // hides nothing taken.
            constexpr Integer Step = 4;
            const TRect within{std::max(Client.Left, Area.Left), std::max(Client.Top, Area.Top),
                               std::min(Client.Right, Area.Right), std::min(Client.Bottom, Area.Bottom)};
            // Rows are scanned from the top, each from the right edge leftwards in 4-pixel steps,
            // so the highest, then rightmost, free place wins. A window larger than the client
            // part of the area gets no place.
            for (Integer top = within.Top; top + h <= within.Bottom && !place; top += Step)
                for (Integer left = within.Right - w; left >= within.Left && !place; left -= Step) {
                    const TRect r = Bounds(left, top, w, h);
                    if (std::none_of(taken.begin(), taken.end(), [&](const TRect& t) { return Overlap(r, t) > 0; }))
                        place = r;
                }
        }
        // Every placed window, beside or over the main window, joins taken, so later windows avoid
        // it.
        if (place) taken.push_back(*place);
        // No place means the tool window docks.
        places.push_back(place ? std::optional<TPoint>(place->TopLeft()) : std::nullopt);
    }
    return places;
}

bool ToolWindowMisplaced(const TRect& Bar, const TRect& Area, const std::vector<TRect>& Busy) {
    constexpr Integer Gap = 8;
    // Any edge outside the work area counts as misplaced.
    if (Bar.Left < Area.Left || Bar.Top < Area.Top || Bar.Right > Area.Right || Bar.Bottom > Area.Bottom) return true;
    // Busy areas are grown by the same 8-pixel gap as in ToolWindowPlaces; a bar at left 505
    // beside a busy area ending at 500 lies within the gap and is misplaced.
    return std::any_of(Busy.begin(), Busy.end(), [&](const TRect& b) {
        return Overlap(Bar, {b.Left - Gap, b.Top - Gap, b.Right + Gap, b.Bottom + Gap}) > 0;
    });
}
