#pragma once
// Where a key typed into the main window goes, apart from any window. The window's own key
// handling (its navigation through the files, its single-key commands, the digits that scroll the
// picture and its shortcuts on the keys that edit text) acts only while the keyboard is in one of
// the views it acts on: the file list, the thumbnail grid and the viewer, and the folder tree for
// the keys that act on its folder. Every other control keeps its keys: a tool window's, docked or
// floating, a toolbar's, a panel's, a text box, the text view. A press of a mouse button in a view
// gives that view the keyboard, whatever it shows.

#include <vector>

#include "framework/types.h"

// Where the keyboard is when a key comes.
enum class TKeyPlace {
    Window,  // the window itself, none of its controls
    FileList,  // the details list
    Thumbnails,  // the thumbnail grid
    Viewer,  // the picture, the multishow, the media panel, the web view
    FullScreen,  // full screen, the keyboard in any of the views above
    FolderTree,  // the folder tree of the folders mode
    TextView,  // the text view, which edits its text
    ToolWindow,  // a control of one of the window's tool windows or toolbars, docked or floating
    Elsewhere,  // any other control: a toolbar's, a panel's, a text box
};

// The views a press of a mouse button gives the keyboard to, each a place of its own (the viewer
// whatever it shows: a picture, a multishow, a video or sound, a web page, a picture that could
// not be read, nothing).
const std::vector<TKeyPlace>& ViewPlaces();
// Whether a press at Place gives the view there the keyboard: at every view, in full screen too.
bool PressGivesKeyboard(TKeyPlace Place);

// The single-key commands, pressed without a modifier (some with Shift too).
enum class TKeyCommand {
    ParentFolder,
    FullScreen,
    SlideshowPrevious,
    SlideshowNext,
    Delete,
    HideAll,
    Copy,
    Move,
    NewWindow,
    Rename,
    Slideshow,
    Reload,
    RandomFile,
    ZoomIn,
    ZoomOut,
    RefreshFolders,
    NextWindow,
    SlowerOrQuieter,
    FasterOrLouder,
    Bookmark,
};

struct TSingleKey {
    Word Key;
    TKeyCommand Command;
    // It acts on the folder tree's folder while the tree has the keyboard.
    bool OnFolder;
    // It acts with Shift held too.
    bool WithShift;
};

// Every single-key command, in the order the window tries them.
const std::vector<TSingleKey>& SingleKeys();

// Whether the window's key handling takes a key typed at Place at all (else the control there
// keeps it, and its release).
bool WindowTakesKeys(TKeyPlace Place);
// Whether the single-key command K runs for its key typed at Place.
bool SingleKeyActs(const TSingleKey& K, TKeyPlace Place);
// Whether the navigation keys move through the files (at the file list, the thumbnails, the
// viewer, in full screen).
bool NavigatesFiles(TKeyPlace Place);
// Whether the keys that scroll and zoom the picture (the digits, Alt with the arrows and page
// keys, Ctrl with the keypad's + and -) act at Place.
bool MovesPicture(TKeyPlace Place);
// Whether the window's shortcuts take the keys that edit text (Ctrl+A, Ctrl+C, Ctrl+V, Delete,
// the arrows ...) typed at Place.
bool ShortCutsTakeEditingKeys(TKeyPlace Place);
// Whether the window's shortcut takes Escape typed at Place into a control that is a text box or
// not: the text view and a text box keep it (the window's Escape asks whether to reset the view);
// from a tool window's control it gives the keyboard back to the view.
bool ShortCutsTakeEscape(TKeyPlace Place, bool TextBox);
// Whether Place is one of the views whose current file or folder the window's commands act on.
bool IsCommandView(TKeyPlace Place);
