/*
 * Tables and predicates that decide, for the place the keyboard is at, which of the main window's
 * key handlers run and which command a viewer window's key gives. The file and picture views
 * (window, file list, thumbnails, viewer, full screen) are the common core; the folder tree joins
 * only where its folder is the target, and the text view, tool windows and other controls keep
 * their keys. TModifiersAtPress carries each press's modifiers to its release.
 */
#include "app/key_rules.h"

#include <algorithm>
#include <utility>

#include "framework/messages.h"

const std::vector<TSingleKey>& SingleKeys() {
    using C = TKeyCommand;
    // Several keys share a command (Space and F11, M and X); the rows with OnFolder set
    // (Backspace, Delete, C, M, X, R, F2, F5) are the only ones that act at the folder tree.
    static const std::vector<TSingleKey> keys = {
        {VK_BACK, C::ParentFolder, true, false},
        {VK_SPACE, C::FullScreen, false, false},
        {VK_F11, C::FullScreen, false, false},
        {VK_LEFT, C::SlideshowPrevious, false, false},
        {VK_UP, C::SlideshowPrevious, false, false},
        {VK_RIGHT, C::SlideshowNext, false, false},
        {VK_DOWN, C::SlideshowNext, false, false},
        {VK_DELETE, C::Delete, true, false},
        {'A', C::HideAll, false, false},
        {'C', C::Copy, true, false},
        {'M', C::Move, true, false},
        {'X', C::Move, true, false},
        {'N', C::NewWindow, false, false},
        {'R', C::Rename, true, false},
        {VK_F2, C::Rename, true, false},
        {'S', C::Slideshow, false, false},
        {VK_NUMPAD0, C::Reload, false, false},
        {VK_MULTIPLY, C::RandomFile, false, false},
        {VK_OEM_2, C::RandomFile, false, false},
        {VK_ADD, C::ZoomIn, false, false},
        {VK_SUBTRACT, C::ZoomOut, false, false},
        {VK_F5, C::RefreshFolders, true, false},
        {'W', C::NextWindow, false, false},
        // Enter (the keywords), D (the source folders) and K (a new keyword) belong to features
        // that are not here.
        {VK_OEM_COMMA, C::SlowerOrQuieter, false, true},
        {VK_OEM_PERIOD, C::FasterOrLouder, false, true},
        {'B', C::Bookmark, false, true},
    };
    return keys;
}

namespace {

// The views that show the files and the picture.
bool IsFileOrPictureView(TKeyPlace Place) {
    switch (Place) {
        case TKeyPlace::Window:
        case TKeyPlace::FileList:
        case TKeyPlace::Thumbnails:
        case TKeyPlace::Viewer:
        case TKeyPlace::FullScreen: return true;
        default: return false;
    }
}

}  // namespace

const std::vector<TKeyPlace>& ViewPlaces() {
    static const std::vector<TKeyPlace> places = {TKeyPlace::FolderTree, TKeyPlace::FileList, TKeyPlace::Thumbnails,
                                                  TKeyPlace::Viewer, TKeyPlace::TextView};
    return places;
}

// The window itself, a tool window's control and any other control give false here.
bool PressGivesKeyboard(TKeyPlace Place) {
    const std::vector<TKeyPlace>& views = ViewPlaces();
    return Place == TKeyPlace::FullScreen || Place == TKeyPlace::ViewerWindow ||
           std::find(views.begin(), views.end(), Place) != views.end();
}

bool WindowTakesKeys(TKeyPlace Place) {
    return IsFileOrPictureView(Place) || Place == TKeyPlace::FolderTree || Place == TKeyPlace::ViewerWindow;
}

// At the folder tree only rows with OnFolder act, so C runs there and S does not; at a viewer
// window none act, its keys being ViewerWindowKeys.
bool SingleKeyActs(const TSingleKey& K, TKeyPlace Place) {
    return IsFileOrPictureView(Place) || (Place == TKeyPlace::FolderTree && K.OnFolder);
}

bool NavigatesFiles(TKeyPlace Place) {
    return Place == TKeyPlace::FileList || Place == TKeyPlace::Thumbnails || Place == TKeyPlace::Viewer ||
           Place == TKeyPlace::FullScreen;
}

bool MovesPicture(TKeyPlace Place) {
    return IsFileOrPictureView(Place);
}

bool ShortCutsTakeEditingKeys(TKeyPlace Place) {
    return WindowTakesKeys(Place);
}

// A tool window's control yields Escape even from a text box; anywhere else the text view and any
// text box keep it, while a plain control at Elsewhere gives true.
bool ShortCutsTakeEscape(TKeyPlace Place, bool TextBox) {
    return Place == TKeyPlace::ToolWindow || (Place != TKeyPlace::TextView && !TextBox);
}

// Full screen and the window itself are not command views, though the single-key commands act
// there.
bool IsCommandView(TKeyPlace Place) {
    return Place == TKeyPlace::FileList || Place == TKeyPlace::Thumbnails || Place == TKeyPlace::Viewer ||
           Place == TKeyPlace::FolderTree;
}

const std::vector<TViewerWindowKey>& ViewerWindowKeys() {
    using C = TViewerKeyCommand;
    static const std::vector<TViewerWindowKey> keys = {
        {VK_UP, false, C::PreviousWindow},     {VK_DOWN, false, C::NextWindow},
        {VK_NUMPAD0, false, C::CancelLoading}, {VK_MULTIPLY, false, C::RandomWindow},
        {VK_OEM_2, false, C::RandomWindow},    {VK_ADD, false, C::ZoomIn},
        {VK_ADD, true, C::StretchToFit},       {VK_SUBTRACT, false, C::ZoomOut},
        {VK_SUBTRACT, true, C::ShrinkToFit},   {VK_OEM_COMMA, false, C::Quieter},
        {VK_OEM_PERIOD, false, C::Louder},
    };
    return keys;
}

// An exact Ctrl match wins: Add with Ctrl gives StretchToFit, without it ZoomIn. Up with Ctrl has
// no Ctrl row, so its plain row, which takes any modifiers, gives PreviousWindow; a key listed
// only with Ctrl and typed without it gives nullptr.
const TViewerWindowKey* ViewerWindowKeyAt(TKeyPlace Place, Word Key, bool Ctrl) {
    if (Place != TKeyPlace::ViewerWindow) return nullptr;
    const TViewerWindowKey* anyModifiers = nullptr;
    bool ctrlNamed = false;
    for (const TViewerWindowKey& k : ViewerWindowKeys()) {
        if (k.Key != Key) continue;
        if (k.WithCtrl == Ctrl) return &k;
        ctrlNamed = ctrlNamed || k.WithCtrl;
        if (!k.WithCtrl) anyModifiers = &k;
    }
    return ctrlNamed ? nullptr : anyModifiers;
}

void TModifiersAtPress::Pressed(Word Key, TShiftState Shift) {
    // Only Shift, Alt and Ctrl are kept; the key's low byte picks the slot, so keys sharing a low
    // byte share one.
    FAt[Key & 0xFF] = Shift * TShiftState{ssShift, ssAlt, ssCtrl};
}

TShiftState TModifiersAtPress::Released(Word Key, TShiftState Shift) {
    // The slot is cleared as it is read, so a later release without a fresh press adds nothing;
    // Ctrl+C with Ctrl let go first still releases C with ssCtrl.
    return Shift + std::exchange(FAt[Key & 0xFF], TShiftState{});
}
