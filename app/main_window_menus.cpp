// The main window's action list, its main menu and the toolbar and file display popups, the
// menus rebuilt as they open, and the menu, status bar, exit and status picture commands.

#include <tuple>

#include "app/desktop_rules.h"
#include "app/file_grid_presenter.h"
#include "app/main_window.h"
#include "app/menu_building.h"
#include "catalogue/file_list.h"
#include "components/toolbar.h"
#include "components/toolbar_button.h"
#include "dbgrid/db_grid.h"
#include "dialogs/watch_directory.h"
#include "framework/actions.h"
#include "framework/clipboard.h"
#include "framework/comctrls.h"
#include "framework/dialog_service.h"
#include "framework/file_utils.h"
#include "framework/list_controls.h"
#include "framework/menus.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"

namespace {

// The actions the viewer and the slideshow make, by category: they join the list when they exist.
constexpr std::pair<const char*, const char*> ViewerActions[] = {
    {"actShowSelection", "File"},
    {"actImageDragger", "Image_Select"},
    {"actZoomSelect", "Image_Select"},
    {"actSelectRect", "Image_Select"},
    {"actSelectPolygon", "Image_Select"},
    {"actMagicSelect", "Image_Select"},
    {"actSelectOval", "Image_Select"},
    {"actFullScreen", "View"},
    {"actZoom", "View"},
    {"actShrinkToFit", "View"},
    {"actStretchToFit", "View"},
    {"actWrapText", "View"},
    {"actSlideshow", "Slideshow"},
    {"actMultishow", "Slideshow"},
    {"actSSForward", "Slideshow"},
    {"actSSBackward", "Slideshow"},
    {"actSSRandom", "Slideshow"},
    {"actSSLoop", "Slideshow"},
};

// Whether an item with sub-items shows any entry that leads to a command.
bool HasVisibleEntry(TMenuItem* Item) {
    // An entry counts only when it is visible, is not a separator line, and is either a leaf or a
    // submenu that itself has such an entry. A visible submenu whose own entries are all hidden
    // therefore does not count, and an item with no sub-items returns false.
    for (int i = 0; i < Item->GetCount(); ++i) {
        TMenuItem* sub = Item->GetItem(i);
        if (sub->GetVisible() && !sub->IsLine() && (sub->GetCount() == 0 || HasVisibleEntry(sub))) return true;
    }
    return false;
}

// Shows every submenu below the menu bar's items that shows an entry again (its commands got
// their work after the menus were built).
void ShowSubmenusWithEntries(TMenuItem* Item) {
    // The recursion runs before the test, so deeper submenus are made visible first and
    // HasVisibleEntry on this submenu can see them. Only hidden submenus are shown here; nothing
    // is hidden.
    for (int i = 0; i < Item->GetCount(); ++i) {
        TMenuItem* sub = Item->GetItem(i);
        if (sub->GetCount() == 0) continue;
        ShowSubmenusWithEntries(sub);
        // The parent check means a root without a parent does not change its direct children. When
        // called with the menu bar, the top menus are left alone; Menutoggle decides whether they
        // show.
        if (Item->GetParent() && HasVisibleEntry(sub)) sub->SetVisible(true);
    }
}

// Hides, from the bottom up, every submenu that has entries but shows none of them.
void HideEmptySubmenus(TMenuItem* Item) {
    // This works bottom up, so a submenu emptied at a deeper level already counts as hidden when
    // its parent is tested. Items with no sub-items are skipped, so a submenu created with no
    // entries at all (such as mnuDatabase) is not hidden here. Top menus are tested too, unlike in
    // ShowSubmenusWithEntries.
    for (int i = 0; i < Item->GetCount(); ++i) {
        TMenuItem* sub = Item->GetItem(i);
        if (sub->GetCount() == 0) continue;
        HideEmptySubmenus(sub);
        if (!HasVisibleEntry(sub)) sub->SetVisible(false);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The action list

void TfrmMain::BuildActions() {
    // The list is owned by the form. Every action made below is given this list through add.
    ActionList1 = new TActionList(this);
    ActionList1->SetName("ActionList1");
    // This is the setup shared by every action. The hint is the caption without its hotkey marker,
    // and an empty key text leaves the action without a shortcut. The action is returned so
    // callers can cast it to the type they created.
    auto add = [&](TCustomAction* Action, const char* Name, const char* Category, const char* Caption, const char* Keys,
                   TNotifyEvent Execute) {
        Action->SetName(Name);
        Action->SetActionList(ActionList1);
        Action->SetCategory(Category);
        Action->SetCaption(Caption);
        Action->SetHint(StripHotkey(Caption));
        if (*Keys) Action->SetShortCut(TextToShortCut(Keys));
        Action->OnExecute = std::move(Execute);
        return Action;
    };
    // This creates a plain TAction and stores it in the given member. Actions built without a
    // handler get a null OnExecute; BindCommand can set one later.
    auto plain = [&](TAction*& Member, const char* Name, const char* Category, const char* Caption,
                     const char* Keys = "", TNotifyEvent Execute = nullptr) {
        Member = static_cast<TAction*>(add(new TAction(this), Name, Category, Caption, Keys, std::move(Execute)));
    };
    // This wraps a member-function pointer in a TNotifyEvent that captures the form, so handlers
    // can be passed by name.
    auto method = [this](void (TfrmMain::*Handler)(TObject*)) {
        return TNotifyEvent([this, Handler](TObject* S) { (this->*Handler)(S); });
    };

    plain(actSaveFile, "actSaveFile", "File", "Save", "Ctrl+S");
    plain(actRename, "actRename", "File", "Rename..", "", method(&TfrmMain::actRenameExecute));
    plain(actMoveCopy, "actMoveCopy", "File", "Move/Copy..", "", method(&TfrmMain::actMoveCopyExecute));
    plain(actDelete, "actDelete", "File", "Delete", "", method(&TfrmMain::actDeleteExecute));
    plain(actDeleteNoRecycle, "actDeleteNoRecycle", "File", "Delete Permanently", "Shift+Del",
          method(&TfrmMain::actDeleteNoRecycleExecute));
    plain(actFileInfo, "actFileInfo", "File", "File Information..", "Alt+Enter");
    plain(actFilePrint, "actFilePrint", "File", "Print..", "Ctrl+P");
    plain(actEmailFile, "actEmailFile", "File", "E-mail File..");
    plain(actLaunchFile, "actLaunchFile", "File", "Open in Editor", "Ctrl+E", method(&TfrmMain::actLaunchFileExecute));

    plain(actImageCut, "actImageCut", "Image", "Cut Image Selection", "Ctrl+X");
    plain(actImageCopy, "actImageCopy", "Image", "Copy Image Selection", "Ctrl+C");
    plain(actImagePaste, "actImagePaste", "Image", "Paste Image to Selection", "Ctrl+V");
    plain(actImagePasteAsNew, "actImagePasteAsNew", "Image", "Paste as New Image");
    plain(actImageUndo, "actImageUndo", "Image", "Undo Changes", "Ctrl+Z");
    plain(actImageResize, "actImageResize", "Image", "Resize Image..", "Alt+S");
    plain(actImageRotateLeft, "actImageRotateLeft", "Image", "Rotate Image Left");
    // This shortcut is set from the virtual key with Alt rather than from key text. Key text is
    // passed as empty above, so nothing is overwritten.
    actImageRotateLeft->SetShortCut(ShortCut(VK_OEM_COMMA, {ssAlt}));
    plain(actImageRotateRight, "actImageRotateRight", "Image", "Rotate Image Right");
    actImageRotateRight->SetShortCut(ShortCut(VK_OEM_PERIOD, {ssAlt}));
    plain(actImageFreeRotate, "actImageFreeRotate", "Image", "Rotate and Flip Image..", "Alt+R");
    plain(actImageCrop, "actImageCrop", "Image", "Crop Image to Selection", "Alt+C");
    plain(actBatchConversion, "actBatchConversion", "Image", "Batch Conversion..");
    // The clipboard's commands follow it while the window idles.
    actImagePaste->OnUpdate = [this](TObject*) { UpdateTransButtons(); };

    plain(actNewWindow, "actNewWindow", "View", "Open in New Window", "Ctrl+N");
    plain(actMenuVisible, "actMenuVisible", "View", "Menu Visible", "Ctrl+M", method(&TfrmMain::actMenuVisibleExecute));
    plain(actStatusBarVisible, "actStatusBarVisible", "View", "Status Bar Visible", "Ctrl+B",
          method(&TfrmMain::actStatusBarVisibleExecute));
    plain(actResetAll, "actResetAll", "View", "Reset Settings", "Esc", method(&TfrmMain::actResetAllExecute));

    plain(actMMControls, "actMMControls", "MultiMedia", "Multimedia Controls");
    plain(actMMPlay, "actMMPlay", "MultiMedia", "Play");
    plain(actMMPause, "actMMPause", "MultiMedia", "Pause");
    plain(actMMStop, "actMMStop", "MultiMedia", "Stop");
    plain(actMMRewind, "actMMRewind", "MultiMedia", "Rewind");
    plain(actMMFF, "actMMFF", "MultiMedia", "Fast Forward");
    plain(actMMLoop, "actMMLoop", "MultiMedia", "Loop File");
    plain(actMute, "actMute", "MultiMedia", "Mute");
    plain(actMixer, "actMixer", "MultiMedia", "Display Mixer");
    plain(actVolumeUp, "actVolumeUp", "MultiMedia", "Volume Up");
    plain(actVolumeDown, "actVolumeDown", "MultiMedia", "Volume Down");
    plain(actCopyVideoFrame, "actCopyVideoFrame", "MultiMedia", "Copy Video Frame to Clipboard");

    plain(actBookmark, "actBookmark", "Bookmarks", "Bookmark");
    plain(actRemoveBookmark, "actRemoveBookmark", "Bookmarks", "Remove Bookmark", "Alt+B");
    plain(actBookmarkUp, "actBookmarkUp", "Bookmarks", "Move Bookmark Up");
    plain(actBookmarkDown, "actBookmarkDown", "Bookmarks", "Move Bookmark Down");
    plain(actBookmarkFunctions, "actBookmarkFunctions", "Bookmarks", "Bookmark Functions");
    plain(actNewBookmarkFile, "actNewBookmarkFile", "Bookmarks", "New Bookmark File");

    plain(actCloseAllSecondaryWindows, "actCloseAllSecondaryWindows", "Windows", "Close All Secondary Windows",
          "Shift+Ctrl+W");
    plain(actAddAllToBookmarks, "actAddAllToBookmarks", "Windows", "Add All Secondary Windows to Bookmarks");
    plain(actMinimiseAll, "actMinimiseAll", "Windows", "Minimise All", "F12");
    plain(actExit, "actExit", "Windows", "Exit", "Alt+F4", method(&TfrmMain::actExitExecute));

    plain(actKeyword, "actKeyword", "Keywords", "Keywords");
    plain(actNewKeyword, "actNewKeyword", "Keywords", "Create New Keyword..", "Alt+K");
    plain(actNewGroup, "actNewGroup", "Keywords", "Create New Keyword Group..");
    plain(actRenameKeyword, "actRenameKeyword", "Keywords", "Rename Keyword");
    plain(actDeleteKeyword, "actDeleteKeyword", "Keywords", "Delete Keyword");
    plain(actEditKeywords, "actEditKeywords", "Keywords", "Edit Keywords..", "Ctrl+K");
    plain(actGroupKeywords, "actGroupKeywords", "Keywords", "Group Keywords");
    plain(actRemoveKeyword, "actRemoveKeyword", "Keywords", "Remove Keyword");

    plain(actGettingStarted, "actGettingStarted", "General", "Getting Started..");

    // The standard edit actions (on the focused rich text) and the help actions. The edit keys go
    // to the text actions only while text is shown (UpdateButtonDisplay).
    actTextCut = static_cast<TEditAction*>(add(new TEditCut(this), "actTextCut", "Edit", "Cu&t", "", nullptr));
    // The edit and help actions are created through add like the rest and have no OnExecute
    // handler assigned here.
    actTextCopy = static_cast<TEditAction*>(add(new TEditCopy(this), "actTextCopy", "Edit", "&Copy", "", nullptr));
    actTextPaste = static_cast<TEditAction*>(add(new TEditPaste(this), "actTextPaste", "Edit", "&Paste", "", nullptr));
    actTextUndo = static_cast<TEditAction*>(add(new TEditUndo(this), "actTextUndo", "Edit", "&Undo", "", nullptr));
    actHelpContents =
        static_cast<THelpAction*>(add(new THelpContents(this), "actHelpContents", "Help", "&Contents", "", nullptr));
    actHelpTopicSearch = static_cast<THelpAction*>(
        add(new THelpTopicSearch(this), "actHelpTopicSearch", "Help", "&Topic Search", "", nullptr));

    // The viewer's and the slideshow's actions and the file grid's join the list.
    for (auto [name, category] : ViewerActions) {
        // Names that are missing, or that do not name a contained action, are skipped. An action
        // that already belongs to a list keeps that list, but its category is always overwritten
        // with the one in ViewerActions.
        if (auto* action = dynamic_cast<TContainedAction*>(FindComponent(name))) {
            if (!action->GetActionList()) action->SetActionList(ActionList1);
            action->SetCategory(category);
        }
    }
    // The grid presenter's actions are moved into this list unconditionally whenever the presenter
    // exists.
    if (FileGridPresenter)
        for (TAction* action : {FileGridPresenter->actGridGrouper, FileGridPresenter->actGridColumnSelector,
                                FileGridPresenter->actGridColumnWidth, FileGridPresenter->actGridPreview,
                                FileGridPresenter->actGridCollapseAll, FileGridPresenter->actGridExpandAll,
                                FileGridPresenter->actGridSelectAll})
            action->SetActionList(ActionList1);

    // This runs last, after every action of this form has been created and listed.
    HoldUnbuiltCommands();
}

void TfrmMain::BindCommand(TAction* Action, void (TfrmMain::*Handler)(TObject*)) {
    // This replaces any handler the action already had.
    Action->OnExecute = [this, Handler](TObject* Sender) { (this->*Handler)(Sender); };
}

void TfrmMain::ShowBuiltSubmenus() {
    // This does nothing until BuildMenus has created Menu.
    if (Menu) ShowSubmenusWithEntries(Menu->GetItems());
}

void TfrmMain::BindMenuItem(const char* Name, void (TfrmMain::*Handler)(TObject*)) {
    // An unknown name, or a component that is not a menu item, leaves everything unchanged.
    auto* i = dynamic_cast<TMenuItem*>(FindComponent(Name));
    if (!i) return;
    i->OnClick = [this, Handler](TObject* Sender) { (this->*Handler)(Sender); };
    // Items created in BuildMenus without a handler start hidden and disabled, so binding one also
    // shows and enables it.
    i->SetVisible(true);
    i->SetEnabled(true);
}

// ---------------------------------------------------------------------------------------------
// The menus

void TfrmMain::BuildMenus() {
    auto named = [&](TComponent* C, const char* Name) {
        // Empty names are skipped. A name that another component already has is not reused, so the
        // second item with that name stays unnamed.
        if (*Name && !FindComponent(Name)) C->SetName(Name);
    };
    // An item with its own handler; without one it is hidden and disabled.
    auto item = [&](TMenuItem* Parent, const char* Name, const char* Caption, TNotifyEvent OnClick = nullptr) {
        // Whether the item is enabled and visible both follow from whether a handler was given.
        // BindMenuItem can show it later by name.
        const bool built = static_cast<bool>(OnClick);
        TMenuItem* i = CreateMenuItem(this, Parent, Caption, "", built, false, -1, 0, std::move(OnClick));
        named(i, Name);
        i->SetVisible(built);
        return i;
    };
    // A submenu, shown while one of its entries is.
    auto sub = [&](TMenuItem* Parent, const char* Name, const char* Caption) {
        // A submenu needs no handler. If it ends up without a visible entry, HideEmptySubmenus
        // hides it below.
        TMenuItem* i = CreateSimpleMenuItem(this, Parent, Caption, -1, nullptr);
        named(i, Name);
        return i;
    };
    // An item bound to an action found by name; hidden and disabled when there is none.
    auto act = [&](TMenuItem* Parent, const char* Name, const char* Action) {
        // The action is looked up by name. When none is found, a placeholder item captioned with
        // the action's name is made hidden and disabled, so the menu layout stays the same and the
        // name can still be found.
        auto* action = dynamic_cast<TBasicAction*>(FindCommand(Action));
        TMenuItem* i;
        if (action) {
            i = CreateActionMenuItem(this, Parent, action);
        } else {
            i = CreateMenuItem(this, Parent, Action, "", false, false, -1, 0, nullptr);
            i->SetVisible(false);
        }
        named(i, Name);
        return i;
    };
    // Separators are ignored by HasVisibleEntry, so a submenu holding only lines counts as empty.
    auto line = [&](TMenuItem* Parent) { CreateSimpleMenuItem(this, Parent, "-", -1, nullptr); };
    auto method = [this](void (TfrmMain::*Handler)(TObject*)) {
        return TNotifyEvent([this, Handler](TObject* S) { (this->*Handler)(S); });
    };

    Menu = new TMainMenu(this);
    Menu->SetName("Menu");
    TMenuItem* bar = Menu->GetItems();

    mnuFile = sub(bar, "mnuFile", "&File ");
    // This runs as the File menu opens and refreshes which of its items are enabled
    // (mnuFileClick).
    mnuFile->OnClick = method(&TfrmMain::mnuFileClick);
    act(mnuFile, "mkFileInfo", "actFileInfo");
    // The three item kinds can be mixed under one submenu. Here, Image File has no handler and
    // stays hidden until it is bound.
    TMenuItem* mkNew = sub(mnuFile, "mkNew", "New..");
    item(mkNew, "ImageFile1", "Image File");
    item(mkNew, "TextDocument1", "Text Document", method(&TfrmMain::TextDocument1Click));
    act(mkNew, "mkNewBookmarkFile", "actNewBookmarkFile");
    mkNewDirectory = item(mkNew, "mkNewDirectory", "Directory..", method(&TfrmMain::mkNewDirectoryClick));
    line(mnuFile);
    act(mnuFile, "mksave", "actSaveFile");
    mkSaveAs = item(mnuFile, "mkSaveAs", "&Save as..");
    act(mnuFile, "mkRename", "actRename");
    act(mnuFile, "mkMove", "actMoveCopy");
    act(mnuFile, "mkDelete", "actDelete");
    line(mnuFile);
    act(mnuFile, "AddtoFavorites1", "actBookmark");
    act(mnuFile, "mkremovebookmark1", "actRemoveBookmark");
    line(mnuFile);
    act(mnuFile, "mkemail", "actEmailFile");
    act(mnuFile, "mkPrint", "actFilePrint");
    line(mnuFile);
    mkWatchDirectory = item(mnuFile, "mkWatchDirectory", "Watch Directory..");
    item(mnuFile, "Formats1", "Supported Formats..");
    item(mnuFile, "mkOptions", "Options..");
    line(mnuFile);
    act(mnuFile, "mkExit", "actExit");

    // The database features are never shown.
    mnuDatabase = sub(bar, "mnuDatabase", "&Database");

    mnuEdit = sub(bar, "mnuEdit", "&Edit ");
    act(mnuEdit, "mkImageUndo", "actImageUndo");
    act(mnuEdit, "mkTextUndo", "actTextUndo");
    line(mnuEdit);
    act(mnuEdit, "mkTextCut", "actTextCut");
    act(mnuEdit, "mkTextCopy", "actTextCopy");
    act(mnuEdit, "mkTextPaste", "actTextPaste");
    act(mnuEdit, "mkImageCut", "actImageCut");
    act(mnuEdit, "mkCopyFrametoClipboard", "actCopyVideoFrame");
    act(mnuEdit, "mkImageCopy", "actImageCopy");
    act(mnuEdit, "mkImagePaste", "actImagePaste");
    act(mnuEdit, "mkImagePasteAsNew", "actImagePasteAsNew");
    line(mnuEdit);
    act(mnuEdit, "mkLaunch", "actLaunchFile");
    item(mnuEdit, "mkAcquire", "&Acquire Images from Camera/Scanner");

    MnuImage = sub(bar, "MnuImage", "Image");
    // This handler refreshes the Image menu's enable states each time it opens.
    MnuImage->OnClick = method(&TfrmMain::MnuImageClick);
    TMenuItem* cursor = sub(MnuImage, "CursorAction1", "Cursor Action");
    for (const char* a :
         {"actSelectRect", "actSelectPolygon", "actSelectOval", "actImageDragger", "actZoomSelect", "actMagicSelect"})
        act(cursor, "", a);
    mkattributes = item(MnuImage, "mkattributes", "Image Attributes");
    EditImage1 = sub(MnuImage, "EditImage1", "Edit Image");
    for (const char* a :
         {"actImageRotateLeft", "actImageRotateRight", "actImageFreeRotate", "actImageResize", "actImageCrop"})
        act(EditImage1, "", a);
    item(EditImage1, "mkMergeImage", "Merge Image");
    mkEffects = sub(MnuImage, "mkEffects", "Effects");
    item(mkEffects, "AutoColourEnhance1", "Auto Colour Enhance");
    item(mkEffects, "mkEditColours", "Adjust Colours");
    item(mkEffects, "mkImageEffects", "Image Effects");
    item(mkEffects, "mkGreyScale", "Grey Scale");
    item(mkEffects, "mkNegative", "Negative");
    mkWallpaper = sub(MnuImage, "mkWallpaper", "Set Image as Wallpaper");
    // The Tag holds the wallpaper style, so a single handler serves all three items.
    item(mkWallpaper, "Centered1", "Centered", method(&TfrmMain::DoWallpaperClick))->SetTag(wsCentered);
    item(mkWallpaper, "Tiled1", "Tiled", method(&TfrmMain::DoWallpaperClick))->SetTag(wsTiled);
    item(mkWallpaper, "Stretched1", "Stretched", method(&TfrmMain::DoWallpaperClick))->SetTag(wsStretched);
    mkEditGIF = item(MnuImage, "mkEditGIF", "Edit Animated GIF..");
    mkBatchConversion = act(MnuImage, "mkBatchConversion", "actBatchConversion");

    mnuText = sub(bar, "mnuText", "Text");
    act(mnuText, "mkWrapText", "actWrapText");

    mnuMultimedia = sub(bar, "mnuMultimedia", "Multimedia");
    mnuMultimedia->OnClick = method(&TfrmMain::mnuMultimediaClick);
    mkCaptureVideotoFile = item(mnuMultimedia, "mkCaptureVideotoFile", "Capture Video Frame to File");
    mkViewAVIFrames = item(mnuMultimedia, "mkViewAVIFrames", "View AVI Frames");
    // This item is bound to an action and also holds sub-items, so it acts as a submenu.
    TMenuItem* controls = act(mnuMultimedia, "mkMMControls", "actMMControls");
    for (const char* a : {"actMMPlay", "actMMPause", "actMMStop", "actVolumeDown", "actVolumeUp"}) act(controls, "", a);
    act(controls, "mkMute", "actMute");
    act(controls, "", "actMMLoop");

    MnuView = sub(bar, "MnuView", "&View ");
    // The sorting, display and filter submenus below are rebuilt by this handler each time the
    // View menu opens.
    MnuView->OnClick = method(&TfrmMain::MnuViewClick);
    act(MnuView, "mknewwin", "actNewWindow");
    act(MnuView, "mkFullScreen", "actFullScreen");
    act(MnuView, "mkSlideshow", "actSlideshow");
    act(MnuView, "mkMultishow", "actMultishow");
    line(MnuView);
    mkZoom = act(MnuView, "mkZoom", "actZoom");
    act(MnuView, "mkShrink", "actShrinkToFit");
    act(MnuView, "mkStretch", "actStretchToFit");
    line(MnuView);
    // This submenu is filled by MnuViewClick together with the grid preview action.
    mkFileDisplayMode = sub(MnuView, "mkFileDisplayMode", "&File Display");
    mkFileSorting = sub(MnuView, "mkFileSorting", "File Sorting");
    mkFileTypeFilter = sub(MnuView, "mkFileTypeFilter", "File Type Filter");
    line(MnuView);
    mkToolbars = sub(MnuView, "mkToolbars", "Toolbars");
    mkFlyoverTools = sub(MnuView, "mkFlyoverTools", "Flyover Tools");
    act(MnuView, "mktbrMenu", "actMenuVisible");
    act(MnuView, "mkStatusBar", "actStatusBarVisible");
    line(MnuView);
    item(MnuView, "mkResetSettings", "&Reset Settings", method(&TfrmMain::mkResetSettingsClick));

    mnuThumbnails = sub(bar, "mnuThumbnails", "&Thumbnails");
    item(mnuThumbnails, "mkFileList", "Print/Export File List..");
    item(mnuThumbnails, "mkThumbSheets", "Print/Export &Thumb Sheets..");
    item(mnuThumbnails, "mkCreateHTML", "&HTML Creation Wizard..");
    item(mnuThumbnails, "AddCustomTHumbnailtoFile1", "Add Custom Thumbnail to File");
    item(mnuThumbnails, "mkSelAsThumb", "Use Selection As Thumbnail");
    item(mnuThumbnails, "mkCaptureVideotoThumb", "Capture Video Frame to Thumbnail");

    mnuWindows = sub(bar, "mnuWindows", "&Window");
    act(mnuWindows, "mkCloseAll2", "actCloseAllSecondaryWindows");
    act(mnuWindows, "mkaddall", "actAddAllToBookmarks");

    mnuHelp = sub(bar, "mnuHelp", "&Help");
    act(mnuHelp, "Contents1", "actHelpContents");
    act(mnuHelp, "SearchforHelpOn1", "actHelpTopicSearch");
    item(mnuHelp, "mkkeyboard", "&Keyboard Shortcuts");
    item(mnuHelp, "mkFAQ", "Troubleshooting FAQ");
    item(mnuHelp, "mkwebsite", "Go to the &Qorvex Web Site");
    item(mnuHelp, "mkquicktips", "&Tip of the Day");
    act(mnuHelp, "Gettingstarted1", "actGettingStarted");
    item(mnuHelp, "About1", "&About...");

    // The submenus rebuilt as the View menu opens get their first entries now, so that they open.
    MnuViewClick(this);
    // Pruning comes after the first fill, so the submenus that were just populated are judged by
    // their real entries. Top menus with nothing left to show are hidden as well.
    HideEmptySubmenus(bar);
    // The menu is attached to the form only after it has been pruned.
    SetMenu(Menu);

    popToolbars = new TPopupMenu(this);
    popToolbars->SetName("popToolbars");
    TMenuItem* tb = popToolbars->GetItems();
    // This item is built with a handler, so it is visible and enabled from the start.
    pukHideToolbar = item(tb, "pukHideToolbar", "Hide Toolbar", method(&TfrmMain::mkToolbarOnClick));
    line(tb);
    pukToolbars = sub(tb, "pukToolbars", "Toolbars");
    pukFlyoverTools = sub(tb, "pukFlyoverTools", "Flyover Tools");
    // The same builder fills both submenus. The flag chooses toolbars (false) or tool windows
    // (true), and each submenu hides itself if it has no entry.
    AddToolbarsToPopup(pukToolbars, false);
    AddToolbarsToPopup(pukFlyoverTools, true);
    // These are the same actions as mktbrMenu and mkStatusBar, but under different names, so both
    // items get named.
    act(tb, "pukMenu", "actMenuVisible");
    act(tb, "pukStatus", "actStatusBarVisible");

    popFilenameDisplayModes = new TPopupMenu(this);
    popFilenameDisplayModes->SetName("popFilenameDisplayModes");
    popFilenameDisplayModes->OnPopup = method(&TfrmMain::popFilenameDisplayModesPopup);
    // This fill makes the popup usable before its first OnPopup; after that it is rebuilt on every
    // popup, without the preview entry.
    GenerateFileDisplayModeMenuItems(popFilenameDisplayModes->GetItems(), false);

    // BuildFilePopup expects popFiles to exist already.
    BuildFilePopup();

    // The dropdown is attached only when the button exists.
    if (btnthumb) btnthumb->SetDropdownMenu(popFilenameDisplayModes);
    // The clipboard's formats are read again only after it changed.
    Clipboard()->AddChangeListener(this, [this](TObject*) { FClipboardStale = true; });
    // Splitter3 and imgEditStatus are used here without a check, so they must exist before
    // BuildMenus runs.
    Splitter3->OnMoved = method(&TfrmMain::Splittermove);
    imgEditStatus->OnClick = method(&TfrmMain::imgEditStatusClick);
}

void TfrmMain::BuildFilePopup() {
    // popFiles is dereferenced here without a check.
    TMenuItem* items = popFiles->GetItems();
    // Unlike the act in BuildMenus, a missing action adds no placeholder here; the item is simply
    // left out. The name is also set without checking for duplicates.
    auto act = [&](const char* Name, const char* Action) {
        auto* action = dynamic_cast<TBasicAction*>(FindCommand(Action));
        if (!action) return;
        TMenuItem* i = CreateActionMenuItem(this, items, action);
        i->SetName(Name);
    };
    auto line = [&] { CreateSimpleMenuItem(this, items, "-", -1, nullptr); };
    act("pukNewWindow", "actNewWindow");
    act("pukLaunch", "actLaunchFile");
    line();
    act("pukMove", "actMoveCopy");
    act("pukRename", "actRename");
    act("pukDelete", "actDelete");
    line();
    TMenuItem* description =
        CreateSimpleMenuItem(this, items, "Description..", -1, [this](TObject* S) { pukDescriptionClick(S); });
    description->SetName("pukDescription");
    act("pukFileInfo", "actFileInfo");
    act("pukBookmark", "actBookmark");
    act("pukRemoveBookmark", "actRemoveBookmark");
    act("pukEmail", "actEmailFile");
    TMenuItem* wallpaper = CreateSimpleMenuItem(this, items, "Set Image as Wallpaper", -1, nullptr);
    wallpaper->SetName("pukWallpaper");
    for (auto [name, caption, style] :
         {std::tuple{"pukCentered", "Centered", wsCentered}, std::tuple{"pukTiled", "Tiled", wsTiled},
          std::tuple{"pukStretched", "Stretched", wsStretched}}) {
        // As in the main menu, each wallpaper item carries its style in Tag, and DoWallpaperClick
        // reads it.
        TMenuItem* i = CreateSimpleMenuItem(this, wallpaper, caption, -1, [this](TObject* S) { DoWallpaperClick(S); });
        i->SetName(name);
        i->SetTag(style);
    }
    act("pukPrint", "actFilePrint");
    // The keyword commands belong to a feature that is not here: their item stays hidden.
    act("pukKeywords", "actKeyword");
    // This handler runs each time the popup opens.
    popFiles->OnPopup = [this](TObject* S) { popFilesPopup(S); };
}

void TfrmMain::popFilesPopup(TObject* Sender) {
    // Description can be chosen only when the grid has items and the description toolbar holds at
    // least one control.
    const bool items = GridControl->HasItems();
    const bool shown = !CurrentFile.FullName.empty() && !State.LastLoadFailed;
    if (auto* description = dynamic_cast<TMenuItem*>(FindComponent("pukDescription")))
        description->SetEnabled(items && tbrDescription && tbrDescription->GetControlCount() > 0);
    if (auto* wallpaper = dynamic_cast<TMenuItem*>(FindComponent("pukWallpaper"))) {
        // The wallpaper submenu shows only for image files. It is enabled only when a file is
        // shown, its last load did not fail, and no load is running.
        wallpaper->SetVisible(ViewerKindOf(CurrentFile.FileType) == vkImage);
        wallpaper->SetEnabled(shown && !State.FileLoading);
    }
}

void TfrmMain::pukDescriptionClick(TObject* Sender) {
    // The flag is set and the toolbars are updated before focusing, because the memo can only take
    // focus once it is shown. CanFocus guards the case where it still cannot.
    Settings.ToolbarVisible[tsDescription] = true;
    UpdateToolbarDisplay();
    if (memDescription && memDescription->CanFocus()) memDescription->SetFocus();
}

void TfrmMain::HideDatabaseMenus() {
    // Each control is checked first, so this can run before the menus or toolbars exist.
    if (mnuDatabase) mnuDatabase->SetVisible(false);
    if (tbrKeywords) tbrKeywords->SetVisible(false);
}

void TfrmMain::Menutoggle(bool Visible) {
    // This does nothing before BuildMenus has created the menu.
    if (!Menu) return;
    // A top menu shows while it has an entry that can be chosen now.
    TMenuItem* bar = Menu->GetItems();
    // mnuDatabase is skipped, so it keeps whatever visibility it has. With Visible false every
    // other top menu hides. With true, a menu shows only if it has a visible entry: for example,
    // mnuText holds only mkWrapText, so if actWrapText was never found the placeholder is hidden
    // and mnuText stays hidden.
    for (int i = 0; i < bar->GetCount(); ++i)
        if (bar->GetItem(i) != mnuDatabase) bar->GetItem(i)->SetVisible(Visible && HasVisibleEntry(bar->GetItem(i)));
}

// ---------------------------------------------------------------------------------------------
// Menus rebuilt as they open

void TfrmMain::AddToolbarsToPopup(TMenuItem* Item, bool ToolWindows) {
    // The items are cleared and rebuilt on every call. Any exception is reported as a warning
    // dialog, with the cause appended after ".  " when the cause is not empty.
    try {
        ClearMenuItems(Item);
        // The entries depend on the visibility flags, the kind of window wanted, whether a
        // slideshow is running, and the kind of viewer the current file uses.
        for (const TToolbarMenuEntry& e :
             ToolbarMenuEntries(ToolbarTable, Settings.ToolbarVisible, ToolWindows, State.SlideshowActive,
                                ViewerKindOf(CurrentFile.FileType))) {
            // The entry's Tag also indexes ToolbarTable on the next line, and every item shares
            // the mkToolbarOnClick handler.
            TMenuItem* i = CreateMenuItem(this, Item, e.Caption, e.Hint, e.Enabled, e.Checked, -1, e.Tag,
                                          [this](TObject* S) { mkToolbarOnClick(S); });
            // A tool window that holds nothing yet is not offered; its flag is kept.
            auto* window = dynamic_cast<TToolWindowX*>(ToolbarTable[e.Tag].Control);
            if (window && window->GetControlCount() == 0) {
                i->SetVisible(false);
                i->SetEnabled(false);
            }
        }
        // The submenu shows only while at least one of its rebuilt entries does.
        Item->SetVisible(HasVisibleEntry(Item));
    } catch (...) {
        const std::string cause = CaughtFailureCause();
        MessageDlg("Error encountered whilst creating your directory list" + (cause.empty() ? "" : ".  " + cause),
                   mtWarning, {mbOK}, 0);
    }
}

void TfrmMain::GenerateFileDisplayModeMenuItems(TMenuItem* Item, bool WithPreview) {
    // Without a GridControl the mode is taken as 0, so Full Details is checked.
    ClearMenuItems(Item);
    const Integer mode = GridControl ? GridControl->GetFileDisplayMode() : 0;
    const char* captions[] = {"Full Details", "Thumbnails", "Small Thumbs", "Filenames"};
    // Each caption's index is its Tag and the display mode it selects (0 to 3). Only the item
    // whose Tag equals the current mode is checked.
    for (Integer tag = 0; tag < 4; ++tag)
        CreateMenuItem(this, Item, captions[tag], "", true, tag == mode, -1, tag,
                       [this](TObject* S) { mkDisplayFilenamesClick(S); });
    // Only the View menu's copy asks for the separator and the grid preview action.
    if (WithPreview && FileGridPresenter) {
        CreateSimpleMenuItem(this, Item, "-", -1, nullptr);
        CreateActionMenuItem(this, Item, FileGridPresenter->actGridPreview);
    }
}

void TfrmMain::mkDisplayFilenamesClick(TObject* Sender) {
    // The chosen mode is read from the clicked item's Tag. Senders that are not components are
    // ignored.
    auto* item = dynamic_cast<TComponent*>(Sender);
    if (!item) return;
    SetFileDisplayMode(item->GetTag());
    // Choosing mode 1 (Thumbnails) also calls showwarning with 23, the same as btnthumbClick does.
    if (item->GetTag() == 1) showwarning(23, false, true, 0);
}

void TfrmMain::GenerateViewFileTypesMenuItems(TMenuItem* Item) {
    try {
        ClearMenuItems(Item);
        // The items mirror FilterBox's entries. Each index becomes the item's Tag, and the entry
        // currently selected in the box is checked.
        TStrings* entries = FilterBox->GetItems();
        for (int i = 0; i < entries->GetCount(); ++i)
            CreateMenuItem(this, Item, entries->Get(i), "", true, i == FilterBox->GetItemIndex(), -1, i,
                           [this](TObject* S) { mkDisplayFileTypesClick(S); });
    } catch (...) {}
}

void TfrmMain::mkDisplayFileTypesClick(TObject* Sender) {
    try {
        auto* item = dynamic_cast<TComponent*>(Sender);
        if (!item) return;
        // The box's index is set first, so SetCurrentFilter applies the newly chosen entry.
        FilterBox->SetItemIndex(item->GetTag());
        SetCurrentFilter(true);
    } catch (...) {}
}

void TfrmMain::btnthumbClick(TObject* Sender) {
    // The button steps to the next mode rather than choosing one. Reaching mode 1 triggers the
    // same showwarning call as the menu does, and the buttons are updated afterwards.
    GridControl->NextFileDisplayMode();
    if (GridControl->GetFileDisplayMode() == 1) showwarning(23, false, true, 0);
    UpdateButtonDisplay();
}

void TfrmMain::popFilenameDisplayModesPopup(TObject* Sender) {
    // Rebuilding on each popup keeps the check mark on the current mode.
    GenerateFileDisplayModeMenuItems(popFilenameDisplayModes->GetItems(), false);
}

void TfrmMain::mnuFileClick(TObject* Sender) {
    const Integer display = ViewerKindOf(CurrentFile.FileType);
    // Save as needs a current text or image file that is not loading. The trailing GetVisible
    // check keeps a hidden item disabled.
    mkSaveAs->SetEnabled(!CurrentFile.FullName.empty() && !State.FileLoading &&
                         (display == vkText || display == vkImage) && mkSaveAs->GetVisible());
    // A new directory can be made only in Mode 3 and with a directory tree path. As with Save as,
    // a hidden item stays disabled.
    mkNewDirectory->SetEnabled(Mode == 3 && !GetDirTreePath().empty() && mkNewDirectory->GetVisible());
    mkWatchDirectory->SetChecked(WatchingDirectory());
}

void TfrmMain::MnuImageClick(TObject* Sender) {
    const bool shown = !CurrentFile.FullName.empty() && !State.LastLoadFailed;
    // When no file is shown, the items keep the enabled states they had the last time the menu
    // opened.
    if (!shown) return;
    const std::string ext = UpperCase(ExtractFileExt(CurrentFile.FullName));
    // This enables an item only if it is also visible, so hidden placeholders stay disabled.
    auto enable = [](TMenuItem* Item, bool On) { Item->SetEnabled(On && Item->GetVisible()); };
    enable(mkattributes, true);
    enable(EditImage1, !State.FileLoading);
    enable(mkEffects, !State.FileLoading);
    enable(mkWallpaper, !State.FileLoading);
    enable(mkEditGIF, ext == ".GIF");
    // Batch conversion needs the normal window and at least one file selected in FileGrid. It can
    // be the hidden placeholder when actBatchConversion was not found, and then it stays disabled.
    enable(mkBatchConversion, !FullScreen && FileGrid && FileGrid->GetSelectedCount() > 0);
}

void TfrmMain::mnuMultimediaClick(TObject* Sender) {
    const bool shown = !CurrentFile.FullName.empty() && !State.LastLoadFailed;
    // Media counts as running while either Play or Pause is checked.
    const bool running = actMMPlay->GetChecked() || actMMPause->GetChecked();
    const bool picture = MediaHasPicture();
    // Capturing a frame to a file needs a shown file whose media has a picture and is running.
    mkCaptureVideotoFile->SetEnabled(shown && picture && running && mkCaptureVideotoFile->GetVisible());
    mkViewAVIFrames->SetEnabled(shown && UpperCase(ExtractFileExt(CurrentFile.FullName)) == ".AVI" &&
                                mkViewAVIFrames->GetVisible());
}

void TfrmMain::MnuViewClick(TObject* Sender) {
    // All four submenus are rebuilt each time the View menu opens. BuildMenus also calls this
    // once, before the menus are pruned.
    AddToolbarsToPopup(mkFlyoverTools, true);
    AddToolbarsToPopup(mkToolbars, false);
    GenerateFileDisplayModeMenuItems(mkFileDisplayMode, true);
    GenerateViewFileTypesMenuItems(mkFileTypeFilter);
    // The filter and sorting submenus show only when their rebuild produced at least one item. The
    // sorting submenu is cleared and refilled only while a grid presenter exists.
    mkFileTypeFilter->SetVisible(mkFileTypeFilter->GetCount() > 0);
    if (FileGridPresenter) FileGridPresenter->GenerateSortMenuItems(mkFileSorting);
    mkFileSorting->SetVisible(mkFileSorting->GetCount() > 0);
}

// ---------------------------------------------------------------------------------------------
// The splitter, the edit-status picture and exit

void TfrmMain::Splittermove(TObject* Sender) {
    // The viewer changed size with the left panel: the zoom follows.
    if (Sender == Splitter3 && !CurrentFile.FullName.empty()) updatedisplaysize();
    // The panel widths are fixed on every move, whichever splitter sent it.
    FixPanelWidths();
}

void TfrmMain::imgEditStatusClick(TObject* Sender) {
    // The save prompt appears only when the current file has unsaved changes.
    if (CurrentFileChanged()) prompttosavecurrentfile();
}

void TfrmMain::actExitExecute(TObject* Sender) {
    // Exiting is simply closing the form; actExit is bound to this handler.
    Close();
}
