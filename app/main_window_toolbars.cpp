// The main window's docks, toolbars and tool windows: building them with their buttons and
// title labels, the toolbar table, showing and hiding them by what is displayed, their places in
// the store, their menus and close boxes, and applying the command rules (app/toolbar_rules.h).

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "app/file_grid_presenter.h"
#include "app/main_window.h"
#include "app/toolbar_art.h"
#include "catalogue/file_list.h"
#include "catalogue/thumb_grid.h"
#include "components/bar_positions.h"
#include "components/ext_page_control.h"
#include "components/mm_display.h"
#include "components/show_html.h"
#include "components/toolbar.h"
#include "components/toolbar_button.h"
#include "dbgrid/db_grid.h"
#include "framework/actions.h"
#include "framework/clipboard.h"
#include "framework/comctrls.h"
#include "framework/list_controls.h"
#include "framework/menus.h"
#include "framework/rich_edit.h"
#include "framework/std_controls.h"
#include "imaging/controls/imago_mview.h"
#include "imaging/img_proc.h"
#include "imaging/img_view.h"

namespace {

// One place on a bar: a button (or another control) by name, or a separator ("-"). Command names
// the action the button follows; "" gives it no action (its handler is set in code), and "="
// places only a control that the window made already.
struct TBarItem {
    // Component name that place looks up with FindComponent; "-" always makes a new unnamed
    // separator, and "SepStop" always makes a new hidden separator stored in SepStop.
    const char* Name;
    // Looked up through FindCommand, so it may name an action of the window or of the file grid
    // presenter; when no action has this name, the button is still put on the bar but hidden and
    // disabled.
    const char* Command;
    // An empty hint leaves the button's hint as it is; a non-empty one is set after the action, so
    // it is the last hint applied.
    const char* Hint;
};

// Items of tbrMain, placed left to right in this order; the "=" navigation buttons are placed only
// if the window already holds components with those names, otherwise place skips them.
constexpr TBarItem MainItems[] = {
    {"btnFirstFile", "=", "Go to first Image [Home]"},
    {"btnPreviousFile", "=", "Previous Image [Down]"},
    {"btnRandomFile", "=", "Shows an image at random [*]"},
    {"btnNextFile", "=", "Next Image [Next]"},
    {"btnLastFile", "=", "Go to last Image [End]"},
    {"-", "", ""},
    {"btnShowSlideshow", "actSlideshow", ""},
    {"btnMultishow", "actMultishow", ""},
    {"btnthumb", "", "Toggles the display of Thumbnails"},
    {"-", "", ""},
    {"btnzoomout", "", "Zoom Out (Ctrl+click: Shrink to Fit) [-]"},
    {"btnzoomin", "", "Zoom In (Ctrl+click: Stretch to Fit) [+]"},
    {"btnFullScreenDisplay", "actFullScreen", ""},
    {"btnnewwin", "actNewWindow", ""},
    {"SepStop", "", ""},
    {"btnstop", "", "Stop loading current image (Ctrl+click: Reset All) [0]"},
    {"-", "", ""},
    {"btnSave", "actSaveFile", ""},
    {"btnRename", "actRename", ""},
    {"btnMove", "actMoveCopy", ""},
    {"btnDelete", "actDelete", ""},
    {"btnbookmark", "actBookmark", ""},
    {"btnFileInfo", "actFileInfo", ""},
    {"btnprint", "actFilePrint", ""},
    {"btnEdit", "actLaunchFile", ""},
    {"-", "", ""},
    {"btngettingstarted", "actGettingStarted", ""},
    {"btnHelp", "actHelpContents", ""},
    {"btnclose", "actExit", ""},
};

// Items of tbrImage, the second row of the top dock; every entry here follows an action.
constexpr TBarItem ImageItems[] = {
    {"btnSelectRect", "actSelectRect", ""},
    {"btnSelectPolygon", "actSelectPolygon", ""},
    {"btnSelectOval", "actSelectOval", ""},
    {"btnImageDragger", "actImageDragger", ""},
    {"btnZoomSelect", "actZoomSelect", ""},
    {"btnMagicSelect", "actMagicSelect", ""},
    {"-", "", ""},
    {"btnImageCut", "actImageCut", ""},
    {"btnImageCopy", "actImageCopy", ""},
    {"btnImagePaste", "actImagePaste", ""},
    {"btnImageUndo", "actImageUndo", ""},
    {"-", "", ""},
    {"btnRotateLeft", "actImageRotateLeft", ""},
    {"btnRotateRight", "actImageRotateRight", ""},
    {"btnFreeRotate", "actImageFreeRotate", ""},
    {"btnCrop", "actImageCrop", ""},
    {"btnResize", "actImageResize", ""},
};

// Items of tbrSS; DelayTrack and DelayEdit are existing controls that place moves onto the bar.
constexpr TBarItem SlideshowItems[] = {
    {"btnSSLoop", "actSSLoop", ""},
    {"-", "", ""},
    {"btnSSForward", "actSSForward", ""},
    {"btnSSBackward", "actSSBackward", ""},
    {"btnSSRandom", "actSSRandom", ""},
    {"-", "", ""},
    {"DelayTrack", "=", ""},
    {"DelayEdit", "=", ""},
};

// Items of tbrMM; the position label, track bars and status label are existing controls that place
// moves between the buttons.
constexpr TBarItem MultimediaItems[] = {
    {"btnMMPlay", "actMMPlay", ""},
    {"btnMMStop", "actMMStop", ""},
    {"btnMMRewind", "actMMRewind", ""},
    {"btnMMPause", "actMMPause", ""},
    {"btnMMFF", "actMMFF", ""},
    {"-", "", ""},
    {"lblpos", "=", ""},
    {"trkmm", "=", ""},
    {"lblmmstatus", "=", ""},
    {"-", "", ""},
    {"btnMixer", "actMixer", ""},
    {"btnMute", "actMute", ""},
    {"trkVol", "=", ""},
    {"btnMMLoop", "actMMLoop", ""},
};

// Items of tbrText; FontName, spnFontSize and cmbbgcolour must already exist, which is why
// BuildToolbars calls BuildTextTools first; buttons with an empty command get their handlers
// elsewhere.
constexpr TBarItem TextItems[] = {
    {"btnTextCut", "actTextCut", ""},
    {"btnTextCopy", "actTextCopy", ""},
    {"btnTextPaste", "actTextPaste", ""},
    {"btnTextUndo", "actTextUndo", ""},
    {"-", "", ""},
    {"btnWrapText", "actWrapText", ""},
    {"-", "", ""},
    {"FontName", "=", ""},
    {"spnFontSize", "=", ""},
    {"cmbbgcolour", "=", ""},
    {"BoldButton", "", "Bold [Ctrl+B]"},
    {"ItalicButton", "", "Italic [Ctrl+I]"},
    {"UnderlineButton", "", "Underline [Ctrl+U]"},
    {"-", "", ""},
    {"LeftAlign", "", "Align Left"},
    {"CenterAlign", "", "Center"},
    {"RightAlign", "", "Align Right"},
    {"BulletsButton", "", "Bullets"},
};

// Items of tbrGrid on the dock under the file list; btnSorting gets its drop-down menu in
// BuildToolbars, and FilterBox is moved here and widened there.
constexpr TBarItem GridItems[] = {
    {"btnGridGrouper", "actGridGrouper", ""},
    {"btnGridColumnSelector", "actGridColumnSelector", ""},
    {"btnGridColumnWidth", "actGridColumnWidth", ""},
    {"btnGridPreview", "actGridPreview", ""},
    {"-", "", ""},
    {"btnGridCollapseAll", "actGridCollapseAll", ""},
    {"btnGridExpandAll", "actGridExpandAll", ""},
    {"btnGridSelectAll", "actGridSelectAll", ""},
    {"-", "", ""},
    {"btnSorting", "", "Customise your Grid Settings"},
    {"FilterBox", "=", ""},
};

// Where a tool window floats until it is placed.
constexpr TPoint UnplacedToolWindow{-32000, -32000};
// True only while both coordinates still equal the sentinel, so a window that the user moved or
// that PlaceToolWindows placed no longer counts.
bool Unplaced(TCustomToolWindowX* Bar) {
    return Bar->GetFloatingPosition().X == UnplacedToolWindow.X && Bar->GetFloatingPosition().Y == UnplacedToolWindow.Y;
}

// A plain action with no work of its own yet.
bool Unbuilt(TCustomAction* Action) {
    // An action counts as unbuilt when it has no OnExecute handler, unless it is a TEditAction or
    // THelpAction, which count as built even without a handler.
    return !Action->OnExecute && !dynamic_cast<TEditAction*>(Action) && !dynamic_cast<THelpAction*>(Action);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Building

void TfrmMain::BuildToolbars() {
    // Runs first so the text controls named by "=" items in TextItems exist when place looks them
    // up.
    BuildTextTools();
    // Makes one dock, owned by the window, with the given name, position, parent and alignment.
    auto dock = [&](const char* Name, TWinControl* Parent, TDockPosition Position, TAlign Align) {
        auto* d = new TDockX(this);
        d->SetName(Name);
        d->SetPosition(Position);
        d->SetParent(Parent);
        d->SetAlign(Align);
        return d;
    };
    dckTop = dock("dckTop", this, dpTop, alTop);
    dckBottom = dock("dckBottom", this, dpBottom, alBottom);
    dckLeft = dock("dckLeft", this, dpLeft, alLeft);
    dckRight = dock("dckRight", this, dpRight, alRight);
    dckOverFiles = dock("dckOverFiles", LeftPanel, dpTop, alTop);
    // Sets the dock's Top to just past the splitter's bottom edge, so it lines up below the
    // splitter among the panel's top-aligned controls.
    dckOverFiles->SetTop(ModesSplitter->GetTop() + ModesSplitter->GetHeight());
    DckUnderFiles = dock("DckUnderFiles", LeftPanel, dpBottom, alBottom);

    // Used for both toolbars and tool windows, so a close, a right-click and a visibility change
    // of any bar reach the same three handlers.
    auto hookBar = [&](TCustomToolWindowX* Bar, const char* Name, const std::string& Caption) {
        Bar->SetName(Name);
        Bar->SetCaption(Caption);
        Bar->SetShowHint(true);
        Bar->OnClose = [this](TObject* S) { ToolbarClose(S); };
        Bar->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, Integer X, Integer Y) {
            ToolbarMouseDown(S, B, Sh, X, Y);
        };
        Bar->OnVisibleChanged = [this](TObject* S) { tbrDescriptionVisibleChanged(S); };
    };
    // Puts one table item on a bar; the checks run in order: plain separator, the stop separator,
    // an existing non-button control, then a new or existing button.
    auto place = [&](TToolbarX* Bar, const TBarItem& Item) {
        const std::string name = Item.Name;
        if (name == "-") {
            (new TToolbarSepX(this))->SetParent(Bar);
            return;
        }
        // Looked up before the SepStop check, but SepStop ignores it and always makes a new
        // separator.
        TComponent* existing = FindComponent(name);
        if (name == "SepStop") {
            SepStop = new TToolbarSepX(this);
            SepStop->SetName(name);
            SepStop->SetVisible(false);
            SepStop->SetParent(Bar);
            return;
        }
        auto* button = dynamic_cast<TToolbarButtonX*>(existing);
        // An existing component that is neither a button nor a control is skipped without being
        // placed.
        if (existing && !button) {
            // A control made with its own part (the delay bar, the filter box) moves onto the bar.
            if (auto* control = dynamic_cast<TControl*>(existing)) {
                control->SetAlign(alNone);
                control->SetParent(Bar);
            }
            return;
        }
        if (!button) {
            // A "=" item with no existing component is skipped rather than made as an empty
            // button.
            if (std::string(Item.Command) == "=") return;
            button = new TToolbarButtonX(this);
            button->SetName(name);
            // 23 by 22 pixels is the button size; the bar arranges the buttons in order after they
            // are parented.
            button->SetBounds(0, 0, 23, 22);
            // The glyph alone: the action's caption is the hint.
            button->SetDisplayMode(dmGlyphOnly);
        }
        // Only a button with no glyph gets a drawn one, so a glyph it already has is kept; if
        // DrawToolbarGlyph returns false the button stays without a glyph.
        if (button->GetGlyph()->GetEmpty()) {
            TBitmap glyph;
            if (DrawToolbarGlyph(name, glyph)) button->SetGlyph(&glyph);
        }
        const std::string command = Item.Command;
        // An empty or "=" command leaves the button without an action, so its state comes from
        // ApplyCommandStates or from handlers set in code.
        if (!command.empty() && command != "=") {
            if (auto* action = dynamic_cast<TBasicAction*>(FindCommand(command))) {
                button->SetAction(action);
            } else {
                button->SetVisible(false);
                button->SetEnabled(false);
            }
        }
        if (*Item.Hint) button->SetHint(Item.Hint);
        button->SetParent(Bar);
    };
    // Builds one docked toolbar; Slot indexes ToolbarEntryNames for the caption, and the title
    // label's name is chosen from the bar's name, with any name other than the first five giving
    // "lbltitlegrid".
    auto toolbar = [&](const char* Name, int Slot, TDockX* Dock, Integer Row, TLabel*& Title, const char* TitleText,
                       auto& Items) {
        auto* bar = new TToolbarX(this);
        hookBar(bar, Name, ToolbarEntryNames[Slot]);
        bar->SetDockRow(Row);
        Title = new TLabel(this);
        Title->SetName(std::string(Name) == "tbrMain"    ? "lbltitle"
                       : std::string(Name) == "tbrImage" ? "lbltitleimg"
                       : std::string(Name) == "tbrSS"    ? "lbltitless"
                       : std::string(Name) == "tbrMM"    ? "lbltitlemm"
                       : std::string(Name) == "tbrText"  ? "lbltitletext"
                                                         : "lbltitlegrid");
        Title->SetCaption(TitleText);
        Title->SetLayout(tlCenter);
        // The title is parented before the items, so it is the first control on the bar.
        Title->SetParent(bar);
        Title->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, Integer X, Integer Y) {
            ToolbarTitleMouseDown(S, B, Sh, X, Y);
        };
        // Items go on the bar before the bar goes on its dock.
        for (const TBarItem& item : Items) place(bar, item);
        bar->SetParent(Dock);
        return bar;
    };
    // The five top bars take rows 0 to 4 of dckTop in call order; the grid bar is row 0 of the
    // dock under the files.
    tbrMain = toolbar("tbrMain", tsMain, dckTop, 0, lbltitle, " Main: ", MainItems);
    tbrImage = toolbar("tbrImage", tsImageEditing, dckTop, 1, lbltitleimg, " Image:  ", ImageItems);
    tbrSS = toolbar("tbrSS", tsSlideshow, dckTop, 2, lbltitless, " Slideshow:  ", SlideshowItems);
    tbrMM = toolbar("tbrMM", tsMultimedia, dckTop, 3, lbltitlemm, " Multimedia:  ", MultimediaItems);
    tbrText = toolbar("tbrText", tsTextEditing, dckTop, 4, lbltitletext, " Text: ", TextItems);
    tbrGrid = toolbar("tbrGrid", tsFileGrid, DckUnderFiles, 0, lbltitlegrid, " Grid:  ", GridItems);

    // btnthumb, btnstop and btnSorting have empty commands, so place makes them as new buttons
    // when no component has those names; their handlers and menus are set here, after all bars are
    // built.
    btnthumb = dynamic_cast<TToolbarButtonX*>(FindComponent("btnthumb"));
    btnthumb->OnClick = [this](TObject* S) { btnthumbClick(S); };
    btnstop = dynamic_cast<TToolbarButtonX*>(FindComponent("btnstop"));
    // Starts hidden, like the SepStop separator.
    btnstop->SetVisible(false);
    btnstop->OnClick = [this](TObject*) {
        // The high bit of GetKeyState means Ctrl is held down: then the click resets all;
        // otherwise it only sets the cancel flag, and only while a file is loading.
        if ((GetKeyState(VK_CONTROL) & 0x8000) != 0)
            actResetAllExecute(this);
        else if (State.FileLoading)
            State.LoadCancelRequested = true;
    };
    btnSorting = dynamic_cast<TToolbarButtonX*>(FindComponent("btnSorting"));
    // Without a presenter there is no menu to drop down, so the button is hidden instead.
    if (FileGridPresenter) {
        btnSorting->SetDropdownMenu(FileGridPresenter->PopFileGrid);
        btnSorting->SetDropdownAlways(true);
    } else {
        btnSorting->SetVisible(false);
    }
    if (auto* out = dynamic_cast<TToolbarButtonX*>(FindComponent("btnzoomout")))
        out->OnClick = [this](TObject* S) { btnzoomoutClick(S); };
    if (auto* in = dynamic_cast<TToolbarButtonX*>(FindComponent("btnzoomin")))
        in->OnClick = [this](TObject* S) { btnzoominClick(S); };
    // Pairs each zoom popup with its button by name; if either component is missing, that pair is
    // skipped.
    for (const char* menu : {"popZoomOut", "popZoomIn"}) {
        auto* button = dynamic_cast<TToolbarButtonX*>(
            FindComponent(menu == std::string("popZoomOut") ? "btnzoomout" : "btnzoomin"));
        if (auto* popup = dynamic_cast<TPopupMenu*>(FindComponent(menu)); button && popup)
            button->SetDropdownMenu(popup);
    }
    // Widened only when place actually moved FilterBox onto tbrGrid.
    if (FilterBox->GetParent() == tbrGrid) FilterBox->SetWidth(150);

    // The tool windows float and never dock; each shows once its part puts controls in it.
    // Until PlaceToolWindows places them by the window, they wait far off the screen.
    auto toolWindow = [&](const char* Name, int Slot) {
        auto* window = new TToolWindowX(this);
        hookBar(window, Name, ToolbarEntryNames[Slot]);
        window->SetDockableTo({});
        window->SetVisible(false);
        window->SetClientAreaWidth(200);
        window->SetClientAreaHeight(120);
        // The sentinel position that Unplaced tests and tbrDescriptionVisibleChanged skips.
        window->SetFloatingPosition(UnplacedToolWindow);
        window->SetParent(this);
        return window;
    };
    tbrKeywords = toolWindow("tbrKeywords", tsKeywords);
    tbrMixer = toolWindow("tbrMixer", tsMixer);
    tbrDescription = toolWindow("tbrDescription", tsDescription);
    tbrquickmove = toolWindow("tbrquickmove", tsQuickMove);
    // Runs after all ten bars exist, because the table stores their pointers and writes each bar's
    // slot into its Tag.
    BuildToolbarTable();
    BindTextTools();
}

// Sets where the three tool windows float: those still unplaced, or floating over a shown view or
// off the work area, get new places from ToolWindowPlaces, avoiding the views and the windows kept
// where they were; one with no free place is docked on the right dock instead.
void TfrmMain::PlaceToolWindows() {
    const TRect bounds = GetBoundsRect();
    const TRect area = WorkAreaOfRect(bounds);
    // A window about to be maximized is weighed laid out at that size.
    const bool maximized = GetWindowState() == wsMaximized;
    // Sized to the work area for the measurements below and set back before any tool window moves.
    if (maximized) SetBounds(area.Left, area.Top, area.Width(), area.Height());
    // Screen rectangle of a control, from its client origin and its size.
    auto onScreen = [](TControl* C) {
        const TPoint p = C->ClientToScreen({0, 0});
        return Bounds(p.X, p.Y, C->GetWidth(), C->GetHeight());
    };
    // True only if the control is non-null and it and every parent up to the window are visible.
    auto shown = [this](TControl* C) {
        for (TControl* c = C; c && c != this; c = c->GetParent())
            if (!c->GetVisible()) return false;
        return C != nullptr;
    };
    // What the user looks at: the folder tree (or the bookmarks) on the mode pages, the file list
    // and the viewer.
    std::vector<TRect> busy;
    for (TControl* c : std::initializer_list<TControl*>{pgcModes, FileGrid, ThumbGrid, imgimage, imgMultiView, MMPanel,
                                                        RTFShowPanel, ShowWeb})
        if (shown(c)) busy.push_back(onScreen(c));
    const TPoint origin = GetClientOrigin();
    const TRect window = GetBoundsRect();
    // The client area in screen coordinates, taken while the window may still be sized to the work
    // area.
    const TRect client = Bounds(origin.X, origin.Y, GetClientWidth(), GetClientHeight());
    // Restores the real bounds saved at the start.
    if (maximized) SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    // A place kept from the last run is kept unless it would stand over what the user looks at,
    // or off the work area (the window may have come back maximized, or on another screen).
    // The others keep theirs, which those placed again leave free.
    std::vector<TToolWindowX*> bars;
    std::vector<TRect> kept;
    // Only these three windows are weighed; tbrKeywords keeps its position.
    for (TToolWindowX* bar : {tbrDescription, tbrquickmove, tbrMixer}) {
        const TRect place =
            Bounds(bar->GetFloatingPosition().X, bar->GetFloatingPosition().Y, bar->GetWidth(), bar->GetHeight());
        // A docked window is neither placed again nor added to kept, so it takes no room from the
        // floating ones.
        if (Unplaced(bar) || (!bar->GetDocked() && ToolWindowMisplaced(place, area, busy)))
            bars.push_back(bar);
        else if (!bar->GetDocked())
            kept.push_back(place);
    }
    // Nothing to place: all three are docked or kept.
    if (bars.empty()) return;
    std::vector<TPoint> sizes;
    for (TToolWindowX* bar : bars) sizes.push_back({bar->GetWidth(), bar->GetHeight()});
    // One result per entry in bars, by index; an empty result means no free place was found for
    // that window.
    const std::vector<std::optional<TPoint>> places = ToolWindowPlaces(window, client, area, sizes, busy, kept);
    // One that would hide part of them floating starts on the right dock, beside the viewer (and
    // floats, when the user takes it off, in the window's top right corner).
    for (size_t i = 0; i < bars.size(); ++i)
        if (places[i]) {
            bars[i]->SetFloatingPosition(*places[i]);
        } else {
            // Example: client from Left 100 to Right 900 and a 200-wide window give X 700; a
            // window 900 wide gives max(100, 0) = 100, so it never starts left of the client area.
            bars[i]->SetFloatingPosition({std::max(client.Left, client.Right - sizes[i].X), client.Top});
            bars[i]->SetDockedTo(dckRight);
        }
}

// Fills a fresh table from CreateToolbarArray; each bar's Tag becomes its slot, which
// ToolbarMouseDown, mkToolbarOnClick and ToolbarClose read back.
void TfrmMain::BuildToolbarTable() {
    ToolbarTable = CreateToolbarArray();
    const std::pair<int, TCustomToolWindowX*> bars[] = {
        {tsMain, tbrMain},          {tsSlideshow, tbrSS},
        {tsImageEditing, tbrImage}, {tsMultimedia, tbrMM},
        {tsTextEditing, tbrText},   {tsFileGrid, tbrGrid},
        {tsMixer, tbrMixer},        {tsDescription, tbrDescription},
        {tsKeywords, tbrKeywords},  {tsQuickMove, tbrquickmove},
    };
    for (auto [slot, bar] : bars) {
        ToolbarTable[slot].Control = bar;
        // A null bar is still stored in the table but gets no tag.
        if (bar) bar->SetTag(slot);
    }
}

// The window's own components are searched first, so on a duplicate name the window's component
// wins over the presenter's.
TComponent* TfrmMain::FindCommand(const std::string& Name) {
    if (TComponent* c = FindComponent(Name)) return c;
    return FileGridPresenter ? FileGridPresenter->FindComponent(Name) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Showing and enabling

TWindowDisplayState TfrmMain::DisplayStateFor(const TFileRecord& Rec) {
    // Kind and FileType come from Rec, while DisplayMode and the other file fields come from
    // CurrentFile, so the rules can compare a record about to be shown with the one now shown.
    TWindowDisplayState s;
    s.Kind = ViewerKindOf(Rec.FileType);
    s.FileType = Rec.FileType;
    s.FileHasChanged = CurrentFile.FileHasChanged;
    s.DisplayMode = ViewerKindOf(CurrentFile.FileType);
    s.Slideshow = State.SlideshowActive;
    s.Multishow = MultishowActive();
    s.HideAll = HideAll;
    s.FullScreen = FullScreen;
    s.MouseAtTop = FlyoverTop;
    s.MouseAtBottom = FlyoverBottom;
    s.HideFlyoversInFS = Settings.HideFlyoversInFS;
    s.Visible = Settings.ToolbarVisible;
    s.HasFile = !CurrentFile.FullName.empty();
    s.Loading = State.FileLoading;
    s.LastLoadFailed = State.LastLoadFailed;
    // Without a grid control the state reports no items and file display mode 0.
    s.HasItems = GridControl && GridControl->HasItems();
    s.BrowseMode = Mode;
    s.FileDisplayMode = GridControl ? GridControl->GetFileDisplayMode() : 0;
    s.ImageShrink = Settings.ImageShrink;
    s.ImageStretch = Settings.ImageStretch;
    s.VideoShrink = Settings.VideoShrink;
    s.VideoStretch = Settings.VideoStretch;
    // Word wrap counts as on when there is no rich text panel.
    s.WordWrap = RTFPanel ? RTFPanel->GetWordWrap() : true;
    s.ClipboardHasImage = ClipboardContainsImageFormat();
    s.MediaHasPicture = MediaHasPicture();
    // MediaPlayingOrPaused is asked only when actMMPlay exists.
    s.MediaPlayingOrPaused = actMMPlay && MediaPlayingOrPaused();
    // When the action is absent the field keeps its default.
    if (auto* frame = actCopyVideoFrame) s.CopyVideoFrameVisible = frame->GetVisible();
    if (auto* copy = actImageCopy) s.ImageCopyEnabled = copy->GetEnabled();
    s.CanUndo = imgimageproc && imgimageproc->CanUndo();
    s.HasSelection = imgimage && imgimage->GetSelected();
    return s;
}

// A null bar is ignored.
void TfrmMain::SetToolbarVisibility(TCustomToolWindowX* Bar, bool Visible) {
    if (!Bar) return;
    // A tool window shows only once its part has put its controls in it.
    if (Visible && dynamic_cast<TToolWindowX*>(Bar) && Bar->GetControlCount() == 0) Visible = false;
    Bar->SetVisible(Visible);
}

void TfrmMain::UpdateToolbarDisplay() {
    UpdateToolbarDisplay(CurrentFile);
}

void TfrmMain::UpdateToolbarDisplay(const TFileRecord& Rec) {
    // Does nothing until BuildToolbars has made tbrMain.
    if (!tbrMain) return;
    // Thumbnail drawing is blocked while bars change; only the call that set the block clears it,
    // so a caller that had already blocked keeps its block.
    const bool wasBlocked = ThumbGrid->GetBlockCellDrawing();
    if (!wasBlocked) ThumbGrid->SetBlockCellDrawing(true);
    try {
        const TToolbarDisplay d = ToolbarDisplayFor(ToolbarTable, DisplayStateFor(Rec));
        // Slots with no name or no bar are skipped.
        for (int slot = 0; slot < ToolbarSlotCount; ++slot)
            if (!ToolbarTable[slot].Name.empty() && ToolbarTable[slot].Control)
                SetToolbarVisibility(ToolbarTable[slot].Control, d.BarShown[slot]);
        mnuMultimedia->SetEnabled(d.MultimediaMenuEnabled);
        mnuText->SetEnabled(d.TextMenuEnabled);
        MnuImage->SetEnabled(d.ImageMenuEnabled);
        Menutoggle(d.MenuVisible);
        Statusbar->SetVisible(d.StatusBarVisible);
        Invalidate();
    } catch (...) {
        if (!wasBlocked) ThumbGrid->SetBlockCellDrawing(false);
        throw;
    }
    if (!wasBlocked) ThumbGrid->SetBlockCellDrawing(false);
}

// Keeps unbuilt actions hidden, disabled and without a shortcut, saving each one's shortcut once
// so it can be given back once the action gets work.
void TfrmMain::HoldUnbuiltCommands() {
    // Commands that got their work since give their keys back.
    std::erase_if(FHeldShortCuts, [](const std::pair<TCustomAction*, TShortCut>& Held) {
        if (Unbuilt(Held.first)) return false;
        Held.first->SetShortCut(Held.second);
        Held.first->SetVisible(true);
        Held.first->SetEnabled(true);
        return true;
    });
    for (int i = 0; i < ActionList1->GetActionCount(); ++i) {
        auto* action = dynamic_cast<TCustomAction*>(ActionList1->GetAction(i));
        if (!action || !Unbuilt(action)) continue;
        // Saved only the first time, so a later call does not overwrite the real shortcut with
        // scNone.
        if (std::none_of(FHeldShortCuts.begin(), FHeldShortCuts.end(),
                         [action](const auto& Held) { return Held.first == action; }))
            FHeldShortCuts.emplace_back(action, action->GetShortCut());
        action->SetShortCut(scNone);
        action->SetVisible(false);
        action->SetEnabled(false);
    }
}

// Applies only the fields each state sets; names that match no component, or a component that is
// neither an action nor a control, are ignored.
void TfrmMain::ApplyCommandStates(const std::vector<TCommandState>& States) {
    for (const TCommandState& s : States) {
        TComponent* c = FindCommand(s.Name);
        if (auto* action = dynamic_cast<TCustomAction*>(c)) {
            const bool off = Unbuilt(action);
            if (s.Visible) action->SetVisible(*s.Visible && !off);
            if (s.Enabled) action->SetEnabled(*s.Enabled && !off);
            // An unbuilt action is forced hidden and disabled even when the state gives no Visible
            // or Enabled.
            if (off) {
                action->SetVisible(false);
                action->SetEnabled(false);
            }
            if (s.Checked) action->SetChecked(*s.Checked);
            // An unbuilt action never gets a shortcut, whatever the state asks.
            if (s.ShortCut) action->SetShortCut(off ? scNone : *s.ShortCut);
            if (s.Caption) action->SetCaption(*s.Caption);
        } else if (auto* control = dynamic_cast<TControl*>(c)) {
            // A button that follows an action has its state from the action.
            if (control->GetAction()) continue;
            if (s.Visible) control->SetVisible(*s.Visible);
            if (s.Enabled) control->SetEnabled(*s.Enabled);
        }
    }
}

void TfrmMain::UpdateButtonDisplay() {
    UpdateButtonDisplay(CurrentFile);
}

void TfrmMain::UpdateButtonDisplay(const TFileRecord& Rec) {
    if (!ActionList1) return;
    // Runs first, so the Unbuilt checks in ApplyCommandStates see shortcuts already held or given
    // back.
    HoldUnbuiltCommands();
    ApplyCommandStates(ButtonDisplayFor(DisplayStateFor(Rec)));
    // The trans button rules are applied after the button rules, so they win on any name both set.
    UpdateTransButtons();
    // The menus show the entries the commands now allow.
    Menutoggle(Settings.ToolbarVisible[tsMenu]);
}

void TfrmMain::UpdateTransButtons() {
    if (!ActionList1) return;
    ApplyCommandStates(TransButtonsFor(DisplayStateFor(CurrentFile)));
}

void TfrmMain::SetActionShortCut(TCustomAction* Action, TShortCut ShortCut, bool Wanted) {
    // When the shortcut is not wanted, it is cleared to scNone.
    if (Action) Action->SetShortCut(Wanted ? ShortCut : scNone);
}

bool TfrmMain::ClipboardContainsImageFormat() {
    // The clipboard is asked only when the cache is stale; until FClipboardStale is set again, the
    // stored answer is returned.
    if (FClipboardStale) {
        // A ClipboardImageQuery hook, when set, replaces the DIB and bitmap format check.
        FClipboardHasImage = ClipboardImageQuery ? ClipboardImageQuery()
                                                 : Clipboard()->HasFormat(CF_DIB) || Clipboard()->HasFormat(CF_BITMAP);
        FClipboardStale = false;
    }
    return FClipboardHasImage;
}

// ---------------------------------------------------------------------------------------------
// The store

void TfrmMain::LoadToolbarPositions() {
    // Does nothing before the bars are built; loading and saving use the same key.
    if (tbrMain) LoadBarPositionsFromRegistry(this, HKEY_LOCAL_MACHINE, ToolbarSettingsKey);
}

void TfrmMain::SaveToolbarPositions() {
    if (tbrMain) SaveBarPositionsToRegistry(this, HKEY_LOCAL_MACHINE, ToolbarSettingsKey);
}

// ---------------------------------------------------------------------------------------------
// Titles, captions and the bars' own events

void TfrmMain::DisplayToolbarTitles(bool Visible) {
    // Labels that were never made are skipped.
    for (TLabel* title : {lbltitle, lbltitleimg, lbltitless, lbltitlemm, lbltitletext, lbltitlegrid})
        if (title) title->SetVisible(Visible);
}

void TfrmMain::SetTabCaptionVisibility(bool Visible) {
    // The stored value is compared as an int, so one other than 0 or 1 never matches and the next
    // call always applies.
    if (FTabCaptionsShown == int(Visible)) return;
    FTabCaptionsShown = int(Visible);
    // BeginUpdate and EndUpdate stay paired even when a step throws.
    pgcModes->BeginUpdate();
    try {
        // With captions the tabs are 70 wide and 60 high; without them both sizes are 43.
        pgcModes->SetTabHeight(Visible ? 60 : 43);
        pgcModes->SetTabWidth(Visible ? 70 : 43);
        tabDatabase->SetCaption(Visible ? "Database" : "");
        tabBookmarks->SetCaption(Visible ? "Bookmarks" : "");
        tabFolders->SetCaption(Visible ? "Folders" : "");
    } catch (...) {
        pgcModes->EndUpdate();
        throw;
    }
    pgcModes->EndUpdate();
}

void TfrmMain::ToolbarTitleMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    auto* label = dynamic_cast<TControl*>(Sender);
    if (!label || !label->GetParent()) return;
    // Converts the click from the label's client coordinates to the bar's through screen space;
    // example: a label at Left 5 in the bar with a click at X 3 gives X 8.
    const TPoint p = label->GetParent()->ScreenToClient(label->ClientToScreen({X, Y}));
    // The bar is passed as the sender, so the bar's Tag, not the label's, picks the slot.
    ToolbarMouseDown(label->GetParent(), Button, Shift, p.X, p.Y);
}

void TfrmMain::ToolbarMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    // Only the right button opens the menu.
    if (Button != mbRight) return;
    auto* bar = dynamic_cast<TControl*>(Sender);
    if (!bar) return;
    // The hide item carries the clicked bar's slot so that it can later tell which bar to hide.
    pukHideToolbar->SetTag(bar->GetTag());
    AddToolbarsToPopup(pukFlyoverTools, true);
    AddToolbarsToPopup(pukToolbars, false);
    const TPoint p = bar->ClientToScreen({X, Y});
    popToolbars->Popup(p.X, p.Y);
}

// The menu item's Tag is the slot; tags outside the entry range are ignored.
void TfrmMain::mkToolbarOnClick(TObject* Sender) {
    try {
        auto* item = dynamic_cast<TComponent*>(Sender);
        if (!item) return;
        const Integer slot = item->GetTag();
        if (slot < 0 || slot >= ToolbarEntryCount) return;
        Settings.ToolbarVisible[slot] = !Settings.ToolbarVisible[slot];
        // Shows or hides only this bar at once, without a full UpdateToolbarDisplay.
        SetToolbarVisibility(ToolbarTable[slot].Control, Settings.ToolbarVisible[slot]);
    } catch (...) {}
}

// Records that the closed bar is off in the settings, so later display updates keep it hidden.
void TfrmMain::ToolbarClose(TObject* Sender) {
    try {
        auto* bar = dynamic_cast<TCustomToolWindowX*>(Sender);
        if (!bar) return;
        const Integer slot = bar->GetTag();
        if (slot < 0 || slot >= ToolbarEntryCount) return;
        // A warning is shown only for entries of kind trkToolWindow.
        if (ToolbarTable[slot].Kind == trkToolWindow) showwarning(30, false, true, 0);
        Settings.ToolbarVisible[slot] = false;
    } catch (...) {}
}

void TfrmMain::tbrDescriptionVisibleChanged(TObject* Sender) {
    auto* bar = dynamic_cast<TCustomToolWindowX*>(Sender);
    // Only a visible, floating bar is checked.
    if (!bar || !bar->GetVisible() || bar->GetDocked()) return;
    // Not placed yet: PlaceToolWindows puts it by the window.
    if (Unplaced(bar)) return;
    // Moves the bar only when clamping it to the screen size changes its position.
    const TPoint at = ClampFloatingBar(bar->GetBoundsRect(), Screen->GetWidth(), Screen->GetHeight());
    if (at.X != bar->GetLeft() || at.Y != bar->GetTop()) bar->SetBounds(at.X, at.Y, bar->GetWidth(), bar->GetHeight());
}

void TfrmMain::actMenuVisibleExecute(TObject* Sender) {
    // While everything is hidden, the command only leaves that mode and leaves the menu setting
    // unchanged.
    if (HideAll) {
        SetHideAll(false);
        return;
    }
    Settings.ToolbarVisible[tsMenu] = !Settings.ToolbarVisible[tsMenu];
    actMenuVisible->SetChecked(Settings.ToolbarVisible[tsMenu]);
    UpdateToolbarDisplay();
}

void TfrmMain::actStatusBarVisibleExecute(TObject* Sender) {
    // Like the menu command: while everything is hidden it only leaves that mode, and otherwise it
    // toggles the status bar setting and refreshes the display.
    if (HideAll) {
        SetHideAll(false);
        return;
    }
    Settings.ToolbarVisible[tsStatusBar] = !Settings.ToolbarVisible[tsStatusBar];
    actStatusBarVisible->SetChecked(Settings.ToolbarVisible[tsStatusBar]);
    UpdateToolbarDisplay();
}
