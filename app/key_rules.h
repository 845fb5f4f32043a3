#pragma once
// Where a key typed into the main window goes, apart from any window. The window's own key
// handling (its navigation through the files, its single-key commands, the digits that scroll the
// picture and its shortcuts on the keys that edit text) acts only while the keyboard is in one of
// the views it acts on: the file list, the thumbnail grid and the viewer, and the folder tree for
// the keys that act on its folder. Every other control keeps its keys: a tool window's, docked or
// floating, a toolbar's, a panel's, a text box, the text view. A press of a mouse button in a view
// gives that view the keyboard, whatever it shows. A viewer window ("N") follows the same rule
// with keys of its own: they act in its view, whatever it shows, and a press there gives the view
// the keyboard.

#include <array>
#include <vector>

#include "framework/messages.h"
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
    // A viewer window ("N"): its view, whatever it shows (a picture, a video or sound, a text it
    // does not edit, a web page, nothing), or the window itself. Its own keys act there
    // (ViewerWindowKeys); its other controls (its bars') are Elsewhere.
    ViewerWindow,
};

// The views a press of a mouse button gives the keyboard to, each a place of its own (the viewer
// whatever it shows: a picture, a multishow, a video or sound, a web page, a picture that could
// not be read, nothing).
const std::vector<TKeyPlace>& ViewPlaces();
// Whether a press at Place gives the view there the keyboard: at every view, in full screen too,
// and at a viewer window's view.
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

// The commands of a viewer window's own keys, run as the key comes up.
enum class TViewerKeyCommand {
    PreviousWindow,
    NextWindow,
    CancelLoading,
    RandomWindow,
    ZoomIn,
    ZoomOut,
    StretchToFit,
    ShrinkToFit,
    Quieter,
    Louder,
};

struct TViewerWindowKey {
    Word Key;
    // With Ctrl held: the key's other command. A key without such a row takes any modifiers.
    bool WithCtrl;
    TViewerKeyCommand Command;
};

// Every key of a viewer window and its command.
const std::vector<TViewerWindowKey>& ViewerWindowKeys();
// The row of the viewer window's key Key typed at Place, Ctrl held or not; nullptr where the key is
// none of the window's, or Place is not a viewer window's (its bars' controls keep their keys).
const TViewerWindowKey* ViewerWindowKeyAt(TKeyPlace Place, Word Key, bool Ctrl);

// The modifiers each key went down with, so that its release counts them as held: a key typed
// with Ctrl, Shift or Alt let go first (as xdotool does) is never the key alone, in the main
// window as in a viewer window.
class TModifiersAtPress {
public:
    // Key went down (every key, a shortcut's too) with Shift.
    void Pressed(Word Key, TShiftState Shift);
    // Key comes up with Shift: Shift with the modifiers it went down with, forgotten now.
    TShiftState Released(Word Key, TShiftState Shift);

private:
    std::array<TShiftState, 256> FAt{};
};
