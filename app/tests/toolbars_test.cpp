// The bar and command rules of the main window (app/toolbar_rules.h), as tables of window states.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/toolbar_rules.h"

namespace {

// The commands' states once every statement about them is applied in order.
std::map<std::string, TCommandState> Resolve(const TCommandStates& States) {
    // Later statements win field by field: a field is copied only when the statement sets it, so a
    // statement that leaves a field empty keeps what an earlier one set, and a command first met
    // here starts with every field empty.
    std::map<std::string, TCommandState> out;
    for (const TCommandState& s : States) {
        TCommandState& r = out[s.Name];
        r.Name = s.Name;
        if (s.Visible) r.Visible = s.Visible;
        if (s.Enabled) r.Enabled = s.Enabled;
        if (s.Checked) r.Checked = s.Checked;
        if (s.ShortCut) r.ShortCut = s.ShortCut;
        if (s.Caption) r.Caption = s.Caption;
    }
    return out;
}

// A window showing one file of Type in a list with items, with Kind and DisplayMode both taken
// from ViewerKindOf; the other fields keep their defaults, and each test sets only the ones it
// varies.
TWindowDisplayState Showing(TLMFileTypes Type) {
    TWindowDisplayState s;
    s.FileType = Type;
    s.Kind = s.DisplayMode = ViewerKindOf(Type);
    s.HasFile = s.HasItems = true;
    return s;
}

}  // namespace

TEST(ToolbarTable, NamesKindsAndSlots) {
    const TToolbarTable t = CreateToolbarArray();
    // Each named slot carries its name from ToolbarEntryNames in the same order, and every slot
    // from ToolbarEntryCount up to ToolbarSlotCount is left unnamed.
    for (int slot = 0; slot < ToolbarEntryCount; ++slot) EXPECT_EQ(t[slot].Name, ToolbarEntryNames[slot]) << slot;
    for (int slot = ToolbarEntryCount; slot < ToolbarSlotCount; ++slot) EXPECT_TRUE(t[slot].Name.empty());
    // The table mixes kinds: a docked toolbar, a pseudo entry for the menu and a tool window for
    // the mixer.
    EXPECT_EQ(t[tsMain].Kind, trkToolbar);
    EXPECT_EQ(t[tsMenu].Kind, trkPseudo);
    EXPECT_EQ(t[tsMixer].Kind, trkToolWindow);
    EXPECT_EQ(t[tsFileGrid].Hint, "Display a toolbar for controlling the layout of your File Display Grid");
    EXPECT_EQ(t[tsStatusBar].Hint, "");
}

TEST(ToolbarDisplay, BarsFollowTheKindTheShowsAndHideAll) {
    const TToolbarTable t = CreateToolbarArray();
    struct Case {
        const char* What;
        TLMFileTypes Type;
        // Top and Bottom become MouseAtTop and MouseAtBottom, which bring back bars hidden by
        // hide-all.
        bool Slideshow, Multishow, HideAll, FullScreen, Top, Bottom;
        // Main, image, text, multimedia, grid, slideshow, mixer, description; the status bar.
        const char* Bars;
        bool Status;
    } cases[] = {
        {"image", lmImage, false, false, false, false, false, false, "MI..G..D", true},
        {"sound", lmSound, false, false, false, false, false, false, "M..MG.MD", true},
        {"video", lmVideo, false, false, false, false, false, false, "M..MG.MD", true},
        {"text", lmText, false, false, false, false, false, false, "M.T.G..D", true},
        {"text in a slideshow", lmText, true, false, false, false, false, false, "M...GS..", true},
        {"image in a multishow", lmImage, true, true, false, false, false, false, "M...GS..", true},
        {"sound in a multishow", lmSound, true, true, false, false, false, false, "M...GS..", true},
        {"sound in a slideshow", lmSound, true, false, false, false, false, false, "M..MGS..", true},
        {"office document", lmOffice, false, false, false, false, false, false, "M...G..D", true},
        {"hide-all", lmImage, false, false, true, false, false, false, "........", false},
        {"hide-all, mouse at the top", lmImage, false, false, true, false, true, false, "MI..G...", false},
        {"hide-all in full screen, mouse at the bottom", lmImage, false, false, true, true, false, true, "........",
         true},
        {"full screen hides the flyovers", lmSound, false, false, false, true, false, false, "M..MG...", true},
    };
    // Must stay in the order of the letters in Case::Bars.
    const int slots[] = {tsMain,     tsImageEditing, tsTextEditing, tsMultimedia,
                         tsFileGrid, tsSlideshow,    tsMixer,       tsDescription};
    for (const Case& c : cases) {
        TWindowDisplayState s = Showing(c.Type);
        s.Slideshow = c.Slideshow;
        s.Multishow = c.Multishow;
        s.HideAll = c.HideAll;
        s.FullScreen = c.FullScreen;
        s.MouseAtTop = c.Top;
        s.MouseAtBottom = c.Bottom;
        const TToolbarDisplay d = ToolbarDisplayFor(t, s);
        std::string bars;
        // A shown bar writes its expected letter, or '?' when '.' was expected, and a hidden bar
        // writes '.', so either kind of mismatch changes the string: for "image" a shown text bar
        // gives "MI?.G..D" against "MI..G..D".
        for (int i = 0; i < 8; ++i) bars += d.BarShown[slots[i]] ? c.Bars[i] == '.' ? '?' : c.Bars[i] : '.';
        EXPECT_EQ(bars, c.Bars) << c.What;
        EXPECT_EQ(d.StatusBarVisible, c.Status) << c.What;
        // The keywords bar is shown in none of these cases.
        EXPECT_FALSE(d.BarShown[tsKeywords]) << c.What;
        // The image, multimedia and text menus follow the file kind alone, whatever the shows,
        // hide-all or full screen do to the bars.
        EXPECT_EQ(d.ImageMenuEnabled, c.Type == lmImage) << c.What;
        EXPECT_EQ(d.MultimediaMenuEnabled, c.Type == lmSound || c.Type == lmVideo) << c.What;
        EXPECT_EQ(d.TextMenuEnabled, c.Type == lmText) << c.What;
    }
}

TEST(ToolbarDisplay, FlagsHideBarsAndTheFlyoverSettingOnlyActsInFullScreen) {
    const TToolbarTable t = CreateToolbarArray();
    TWindowDisplayState s = Showing(lmSound);
    // Clearing a bar's flag hides that bar, while the multimedia bar, whose flag is left set,
    // still shows for a sound.
    s.Visible[tsMixer] = false;
    s.Visible[tsMain] = false;
    s.Visible[tsMenu] = false;
    s.Visible[tsStatusBar] = false;
    TToolbarDisplay d = ToolbarDisplayFor(t, s);
    EXPECT_FALSE(d.BarShown[tsMixer]);
    EXPECT_FALSE(d.BarShown[tsMain]);
    EXPECT_FALSE(d.MenuVisible);
    EXPECT_FALSE(d.StatusBarVisible);
    EXPECT_TRUE(d.BarShown[tsMultimedia]);

    s = Showing(lmImage);
    s.FullScreen = true;
    // With the flyover setting off, the Description and Quick Move windows still show in full
    // screen.
    s.HideFlyoversInFS = false;
    d = ToolbarDisplayFor(t, s);
    EXPECT_TRUE(d.BarShown[tsDescription]);
    EXPECT_TRUE(d.BarShown[tsQuickMove]);
    // Turned on in full screen, the setting hides the Description window but leaves the docked
    // bars for the image shown.
    s.HideFlyoversInFS = true;
    d = ToolbarDisplayFor(t, s);
    EXPECT_FALSE(d.BarShown[tsDescription]);
    EXPECT_TRUE(d.BarShown[tsMain]);
    EXPECT_TRUE(d.BarShown[tsImageEditing]);
}

TEST(ButtonDisplay, EachEditKeyHasOneVisibleOwnerPerKind) {
    struct Case {
        TLMFileTypes Type;
        bool Picture;
        const char* Owner;  // of Ctrl+C ("" none)
    } cases[] = {{lmImage, false, "actImageCopy"},
                 {lmText, false, "actTextCopy"},
                 {lmVideo, true, "actCopyVideoFrame"},
                 {lmSound, false, ""},
                 {lmOffice, false, ""},
                 {lmnone, false, ""}};
    for (const Case& c : cases) {
        TWindowDisplayState s = Showing(c.Type);
        s.MediaHasPicture = c.Picture;
        // Ctrl+X, C, V and Z must each belong to at most one command for the kind, and that
        // command must be visible; an unset Visible counts as visible.
        const auto states = Resolve(ButtonDisplayFor(s));
        for (char letter : {'X', 'C', 'V', 'Z'}) {
            int owners = 0;
            std::string owner;
            for (const auto& [name, st] : states) {
                // Commands are matched by the shortcut EditShortCut builds for the letter.
                if (st.ShortCut != EditShortCut(letter)) continue;
                EXPECT_TRUE(st.Visible.value_or(true)) << name << " holds Ctrl+" << letter << " hidden";
                ++owners;
                owner = name;
            }
            EXPECT_LE(owners, 1) << "Ctrl+" << letter << " for " << LMFileTypeToStr(c.Type);
            // When no command holds Ctrl+C, owner stays empty and so matches the "" in the table.
            if (letter == 'C') {
                EXPECT_EQ(owner, c.Owner) << LMFileTypeToStr(c.Type);
            }
        }
    }
}

TEST(ButtonDisplay, FileCommandsFollowTheListAndTheBrowseMode) {
    TWindowDisplayState s = Showing(lmImage);
    // With an empty list every command that acts on the current file is disabled.
    s.HasItems = false;
    auto st = Resolve(ButtonDisplayFor(s));
    for (const char* name : {"actRename", "actMoveCopy", "actDelete", "actBookmark", "actLaunchFile", "actEmailFile"})
        EXPECT_EQ(st[name].Enabled, false) << name;

    s = Showing(lmImage);
    st = Resolve(ButtonDisplayFor(s));
    EXPECT_EQ(st["actDelete"].Enabled, true);
    EXPECT_EQ(st["actBookmark"].Visible, true);
    EXPECT_EQ(st["actBookmarkFunctions"].Visible, false);
    EXPECT_EQ(st["actNewBookmarkFile"].Visible, false);

    // Browse mode 4 swaps the single bookmark command for the bookmark functions and the new
    // bookmark file command.
    s.BrowseMode = 4;
    st = Resolve(ButtonDisplayFor(s));
    EXPECT_EQ(st["actBookmark"].Visible, false);
    EXPECT_EQ(st["actBookmarkFunctions"].Visible, true);
    EXPECT_EQ(st["actBookmarkFunctions"].Enabled, true);
    EXPECT_EQ(st["actNewBookmarkFile"].Visible, true);
}

TEST(ButtonDisplay, LoadingFailuresAndTheKindEnableTheViewerCommands) {
    struct Case {
        const char* What;
        TLMFileTypes Type;
        bool Loading, Failed, Multishow, Picture;
        // Zoom is checked on both actZoom's visibility and btnzoomin's enabling, and ImageCopy on
        // both copy and crop.
        bool Zoom, ImageCopy, MMControls, Print, Stop;
    } cases[] = {
        {"image", lmImage, false, false, false, false, true, true, false, true, false},
        {"image loading", lmImage, true, false, false, false, true, false, false, true, true},
        {"failed image", lmImage, false, true, false, false, false, false, false, false, false},
        {"image in a multishow", lmImage, false, false, true, false, false, true, false, true, false},
        {"text", lmText, false, false, false, false, true, false, false, true, false},
        {"sound", lmSound, false, false, false, false, false, false, true, false, false},
        {"video", lmVideo, false, false, false, true, false, false, true, true, false},
        {"other", lmOther, false, false, false, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        TWindowDisplayState s = Showing(c.Type);
        s.Loading = c.Loading;
        s.LastLoadFailed = c.Failed;
        s.Multishow = c.Multishow;
        s.MediaHasPicture = c.Picture;
        auto st = Resolve(ButtonDisplayFor(s));
        EXPECT_EQ(st["actZoom"].Visible, c.Zoom) << c.What;
        EXPECT_EQ(st["btnzoomin"].Enabled, c.Zoom) << c.What;
        EXPECT_EQ(st["actImageCopy"].Enabled, c.ImageCopy) << c.What;
        EXPECT_EQ(st["actImageCrop"].Enabled, c.ImageCopy) << c.What;
        EXPECT_EQ(st["actMMControls"].Visible, c.Type == lmSound || c.Type == lmVideo) << c.What;
        // The multimedia controls are visible only for sounds and videos but their enabling
        // follows loading and failure for every kind, so they are disabled on a loading image too.
        EXPECT_EQ(st["actMMControls"].Enabled, !c.Loading && !c.Failed) << c.What;
        EXPECT_EQ(st["actMMPlay"].Enabled, !c.Loading && !c.Failed) << c.What;
        EXPECT_EQ(st["actFilePrint"].Enabled, c.Print) << c.What;
        // The stop button shows only while a file loads: just the "image loading" row expects it.
        EXPECT_EQ(st["btnstop"].Visible, c.Stop) << c.What;
        // Only a failed last load disables opening a new window.
        EXPECT_EQ(st["actNewWindow"].Enabled, !c.Failed) << c.What;
    }
}

TEST(ButtonDisplay, ChecksFollowTheSettingsAndTheFlags) {
    TWindowDisplayState s = Showing(lmVideo);
    s.VideoShrink = false;
    s.VideoStretch = true;
    // A cleared mixer flag unchecks the mixer command, and the slideshow disables it as well.
    s.Visible[tsMixer] = false;
    s.Visible[tsMenu] = false;
    s.Slideshow = true;
    auto st = Resolve(ButtonDisplayFor(s));
    EXPECT_EQ(st["actShrinkToFit"].Checked, false);
    EXPECT_EQ(st["actStretchToFit"].Checked, true);
    EXPECT_EQ(st["actMixer"].Checked, false);
    EXPECT_EQ(st["actMixer"].Enabled, false);  // no mixer during a slideshow
    EXPECT_EQ(st["actMenuVisible"].Checked, false);
    // The status bar's flag is left set, so its command stays checked even though the menu's is
    // cleared.
    EXPECT_EQ(st["actStatusBarVisible"].Checked, true);

    s = Showing(lmImage);
    st = Resolve(ButtonDisplayFor(s));
    // A fresh image state has its shrink-to-fit setting checked.
    EXPECT_EQ(st["actShrinkToFit"].Checked, true);
    s = Showing(lmText);
    s.WordWrap = true;
    EXPECT_EQ(Resolve(ButtonDisplayFor(s))["actWrapText"].Checked, true);
    s.FullScreen = true;
    // In full screen with file display mode 1 the thumbnail button and the grouper are disabled.
    s.FileDisplayMode = 1;
    st = Resolve(ButtonDisplayFor(s));
    EXPECT_EQ(st["btnthumb"].Enabled, false);
    EXPECT_EQ(st["actGridGrouper"].Enabled, false);
    // nullopt means no statement set Enabled; since the map's operator[] inserts an empty entry,
    // this also holds when the command is never mentioned.
    EXPECT_EQ(st["actGridColumnWidth"].Enabled, std::nullopt);
}

TEST(TransButtons, TheClipboardTheSelectionAndUndo) {
    TWindowDisplayState s = Showing(lmImage);
    auto st = Resolve(TransButtonsFor(s));
    // Without an image on the clipboard, Paste as New stays visible but disabled; cut and paste
    // need a selection and an image on the clipboard.
    EXPECT_EQ(st["actImagePasteAsNew"].Visible, true);
    EXPECT_EQ(st["actImagePasteAsNew"].Enabled, false);
    EXPECT_EQ(st["actImageCopy"].Caption, "Copy Image to Clipboard");
    EXPECT_EQ(st["actImageCut"].Enabled, false);
    EXPECT_EQ(st["actImagePaste"].Enabled, false);

    // With a selection the copy caption changes from the whole image to the selection.
    s.ClipboardHasImage = s.HasSelection = s.CanUndo = s.ImageCopyEnabled = true;
    st = Resolve(TransButtonsFor(s));
    EXPECT_EQ(st["actImagePasteAsNew"].Enabled, true);
    EXPECT_EQ(st["actImageCopy"].Caption, "Copy Image Selection");
    EXPECT_EQ(st["actImageCut"].Enabled, true);
    EXPECT_EQ(st["actImageUndo"].Enabled, true);
    EXPECT_EQ(st["actImagePaste"].Enabled, true);

    // Outside the image view only "Paste as New Image" and the video frame follow.
    s = Showing(lmVideo);
    st = Resolve(TransButtonsFor(s));
    EXPECT_EQ(st["actImagePasteAsNew"].Visible, false);
    // Counted before any operator[] could insert it: for a video no statement about image cutting
    // is made at all.
    EXPECT_EQ(st.count("actImageCut"), 0u);
    EXPECT_EQ(st["actCopyVideoFrame"].Enabled, false);
    s.ClipboardHasImage = true;
    // Copying a video frame needs it to be visible and the media playing or paused; both are set
    // together here.
    s.CopyVideoFrameVisible = s.MediaPlayingOrPaused = true;
    st = Resolve(TransButtonsFor(s));
    EXPECT_EQ(st["actImagePasteAsNew"].Visible, true);
    EXPECT_EQ(st["actCopyVideoFrame"].Enabled, true);
}

TEST(ToolbarMenus, EntriesOfTheToolbarAndFlyoverMenus) {
    const TToolbarTable t = CreateToolbarArray();
    TToolbarFlags flags;
    // Every flag set except the file grid's, so only File Grid is listed unchecked.
    flags.fill(true);
    flags[tsFileGrid] = false;
    std::string captions;
    for (const auto& e : ToolbarMenuEntries(t, flags, false, false, vkImage))
        captions += e.Caption + (e.Checked ? "" : "-") + (e.Enabled ? "" : "!") + ";";
    EXPECT_EQ(captions, "Main;Image Editing;Text Editing!;Multimedia!;File Grid-;Slideshow!;");
    captions.clear();
    for (const auto& e : ToolbarMenuEntries(t, flags, true, true, vkMedia))
        captions += e.Caption + "@" + std::to_string(e.Tag) + (e.Enabled ? "" : "!") + ";";
    // "Keywords" is never listed.
    EXPECT_EQ(captions, "Description@9;Quick Move/Copy@10;Mixer@11;");
    // For an image, the last entry of the list built with the first flag set and the second clear
    // is disabled.
    EXPECT_EQ(ToolbarMenuEntries(t, flags, true, false, vkImage).back().Enabled, false);
    EXPECT_EQ(ToolbarMenuEntries(t, flags, false, false, vkImage)[0].Hint,
              "Display a toolbar for general program functions");
}

TEST(FloatingBars, AreKeptOnTheScreen) {
    struct Case {
        TRect Bar;
        TPoint Expected;
    } cases[] = {
        {Bounds(1014, 100, 200, 30), {(1024 / 5) * 4 - 200, 100}},  // left at screen width - 10
        {Bounds(999, 100, 200, 30), {999, 100}},  // just inside the limit
        {Bounds(100, 760, 200, 30), {100, (768 / 5) * 4 - 30}},
        {Bounds(-2000, -500, 200, 30), {3, 3}},
        {Bounds(-185, -15, 200, 30), {-185, -15}},  // still reachable
        {Bounds(-190, 100, 200, 30), {-190, 100}},
        {Bounds(-191, 100, 200, 30), {3, 100}},
    };
    for (const Case& c : cases) {
        // Only the point moves; the size given in the bar is kept and used in the limits.
        const TPoint p = ClampFloatingBar(c.Bar, 1024, 768);
        EXPECT_EQ(p.X, c.Expected.X) << c.Bar.Left << "," << c.Bar.Top;
        EXPECT_EQ(p.Y, c.Expected.Y) << c.Bar.Left << "," << c.Bar.Top;
    }
}

TEST(FloatingBars, ToolWindowsStartBesideTheWindowElseOverWhatShowsNothingElseDocked) {
    const TRect area{0, 0, 1024, 768};
    const std::vector<TPoint> twoBars{{200, 150}, {220, 260}};
    using TPlace = std::optional<TPoint>;
    // An empty place means the tool window starts docked.
    const TPlace docked;
    struct Case {
        const char* Name;
        TRect Window, Client, Area;
        std::vector<TPoint> Sizes;
        std::vector<TRect> Busy;
        std::vector<TPlace> Expected;
        // Tool windows that keep their places.
        std::vector<TRect> Kept = {};
    };
    // Beside the window there is an 8-pixel gap: in the first row the window's right 600 gives
    // 608, and the second starts at 100 + 150 + 8 = 258. On the left the first row's bars end 8
    // pixels short of 400, giving 192 and 172.
    const Case cases[] = {
        {"room on the right: one under the other from the window's top",
         {100, 100, 600, 500},
         {104, 124, 596, 496},
         area,
         twoBars,
         {},
         {TPoint{608, 100}, TPoint{608, 258}}},
        {"room on the left only",
         {400, 50, 1020, 700},
         {404, 74, 1016, 696},
         area,
         twoBars,
         {},
         {TPoint{192, 50}, TPoint{172, 208}}},
        {"the right side full: the next goes left",
         {300, 100, 800, 700},
         {304, 124, 796, 696},
         area,
         {{200, 500}, {200, 300}},
         {},
         {TPoint{808, 100}, TPoint{92, 100}}},
        // A window filling the screen whose folder tree leaves room above the file list, left of
        // the viewer: there, 8 pixels away from both, the highest place first, then the
        // rightmost; the second under the first.
        {"no room beside: over a part that shows nothing",
         area,
         {0, 20, 1024, 768},
         area,
         {{208, 144}, {228, 200}},
         {{0, 400, 344, 748}, {350, 60, 1024, 748}},
         {TPoint{132, 20}, TPoint{112, 164}}},
        // The folder tree, the file list and the viewer fill the window: any place over it would
        // hide some of them.
        {"no room beside nor over the window: docked",
         area,
         {0, 20, 1024, 768},
         area,
         {{208, 144}, {228, 264}},
         {{0, 20, 344, 236}, {0, 240, 344, 748}, {350, 20, 1024, 748}},
         {docked, docked}},
        {"room over the window for the first only",
         area,
         {0, 20, 1024, 768},
         area,
         {{208, 144}, {228, 264}},
         {{0, 400, 344, 748}, {350, 60, 1024, 748}},
         {TPoint{132, 20}, docked}},
        {"a bar larger than the client area: docked",
         {0, 0, 100, 100},
         {4, 24, 96, 96},
         {0, 0, 150, 120},
         {{200, 150}},
         {},
         {docked}},
        // Placed again beside one that keeps its place, never over it.
        {"one keeps its place right of the window: the next goes under it",
         {100, 100, 600, 500},
         {104, 124, 596, 496},
         area,
         {{220, 260}},
         {},
         {TPoint{608, 258}},
         {{608, 100, 808, 250}}},
        {"one keeps the whole right side: the next goes left",
         {300, 100, 800, 700},
         {304, 124, 796, 696},
         area,
         {{200, 150}},
         {},
         {TPoint{92, 100}},
         {{808, 100, 1008, 700}}},
        {"one keeps the free part's top over the window: the next goes under it",
         area,
         {0, 20, 1024, 768},
         area,
         {{208, 144}},
         {{0, 400, 344, 748}, {350, 60, 1024, 748}},
         {TPoint{132, 164}},
         {{132, 20, 340, 164}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // One place per size, in the order of Sizes.
        const std::vector<TPlace> places = ToolWindowPlaces(c.Window, c.Client, c.Area, c.Sizes, c.Busy, c.Kept);
        ASSERT_EQ(places.size(), c.Expected.size());
        for (size_t i = 0; i < places.size(); ++i) {
            // Docked or not must match before any coordinates are compared.
            ASSERT_EQ(places[i].has_value(), c.Expected[i].has_value()) << i;
            if (!places[i]) continue;
            EXPECT_EQ(places[i]->X, c.Expected[i]->X) << i;
            EXPECT_EQ(places[i]->Y, c.Expected[i]->Y) << i;
        }
    }
}

// A place kept from an earlier run is taken again unless it stands over the folders, the files or
// the picture, or leaves the work area.
TEST(FloatingBars, AKeptPlaceOverWhatTheUserLooksAtOrOffTheScreenIsPlacedAgain) {
    // The work area stops at 740, and the folder tree and the picture start at 60.
    const TRect area{0, 0, 1024, 740};
    const std::vector<TRect> busy{{0, 60, 340, 740}, {350, 60, 1024, 740}};
    struct Case {
        const char* Name;
        TRect Bar;
        bool Misplaced;
    };
    // A bar 5 pixels above the picture counts as over it while one 10 pixels above does not; any
    // part outside the work area also counts as misplaced.
    const Case cases[] = {
        {"over the picture", {600, 200, 800, 360}, true},
        {"within the gap by the picture", {800, 10, 1000, 55}, true},
        {"above everything", {800, 0, 1000, 50}, false},
        {"partly off the screen", {900, 0, 1100, 50}, true},
        {"off the screen", {-32000, -32000, -31800, -31840}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(ToolWindowMisplaced(c.Bar, area, busy), c.Misplaced) << c.Name;
}
