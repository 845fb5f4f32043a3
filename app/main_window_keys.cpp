// The main window's keys: the window sees every key first, and takes it only while the keyboard
// is in one of its views (app/key_rules.h); any other control keeps its keys. Going down,
// navigation keys move the file list; typed digits scroll the image; coming up, a key runs its
// single-key command.

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "app/main_window.h"
#include "catalogue/file_list.h"
#include "catalogue/thumb_grid.h"
#include "components/mm_display.h"
#include "components/shell_tree.h"
#include "components/show_html.h"
#include "components/toolbar.h"
#include "dbgrid/db_grid.h"
#include "framework/actions.h"
#include "framework/comctrls.h"
#include "framework/edit_controls.h"
#include "framework/exceptions.h"
#include "framework/file_utils.h"
#include "framework/rich_edit.h"
#include "framework/sysutils.h"
#include "framework/tree_view.h"
#include "imaging/controls/imago_mview.h"
#include "imaging/img_view.h"

namespace {

bool IsNavigationKey(Word Key) { return Key >= VK_PRIOR && Key <= VK_DOWN; }

// The image scrolls by a small step with Alt and an arrow, a large one with Alt and the page
// keys (Page Up and Down up and down, Home and End left and right).
struct TScrollKey {
    Word Key;
    Integer DX, DY;
};
constexpr TScrollKey kAltScrollKeys[] = {
    {VK_UP, 0, -8},    {VK_DOWN, 0, 8},     {VK_LEFT, -8, 0}, {VK_RIGHT, 8, 0},
    {VK_PRIOR, 0, -80}, {VK_NEXT, 0, 80},   {VK_HOME, -80, 0}, {VK_END, 80, 0},
};

}  // namespace

void TfrmMain::ScrollImageBy(Integer DX, Integer DY) {
    imgimage->SetViewXY(imgimage->GetViewX() + DX, imgimage->GetViewY() + DY);
}

bool TfrmMain::IsTextViewFocused() { return RTFPanel && RTFShowPanel->GetVisible() && RTFPanel->Focused(); }

std::vector<TfrmMain::TViewControl> TfrmMain::ViewControls() {
    using P = TKeyPlace;
    return {{P::FolderTree, DirTree}, {P::FileList, FileGrid},   {P::Thumbnails, ThumbGrid}, {P::TextView, RTFPanel},
            {P::Viewer, imgimage},    {P::Viewer, imgMultiView}, {P::Viewer, MMPanel},       {P::Viewer, ShowWeb}};
}

TKeyPlace TfrmMain::KeyPlaceOf(TWinControl* Control, TWinControl** View) {
    if (View) *View = nullptr;
    if (!Control || Control == this) return FullScreen ? TKeyPlace::FullScreen : TKeyPlace::Window;
    for (TControl* c = Control; c; c = c->GetParent())
        if (dynamic_cast<TCustomToolWindowX*>(c) && c->GetOwner() == this) return TKeyPlace::ToolWindow;
    if (!ContainsControl(Control)) return TKeyPlace::Elsewhere;
    for (const TViewControl& v : ViewControls()) {
        if (!v.Control || (v.Control != Control && !v.Control->ContainsControl(Control))) continue;
        // The text view shows only with its panel; a text box inside a view (the media panel's)
        // keeps its keys.
        if (v.Place == TKeyPlace::TextView && !RTFShowPanel->GetVisible()) return TKeyPlace::Elsewhere;
        if (v.Place != TKeyPlace::TextView && IsTextBox(Control)) return TKeyPlace::Elsewhere;
        if (View) *View = v.Control;
        return FullScreen && v.Place != TKeyPlace::TextView ? TKeyPlace::FullScreen : v.Place;
    }
    return TKeyPlace::Elsewhere;
}

TKeyPlace TfrmMain::KeyPlace() {
    return KeyPlaceOf(GetFocus());
}

bool TfrmMain::ShortCutsTakeKeyOf(TWinControl* Control, Word Key, TShiftState Shift) {
    // The controls of this window and of its tool windows, docked or floating; another form's
    // (a dialog's) are the framework's to weigh.
    const TKeyPlace place = KeyPlaceOf(Control);
    if (place != TKeyPlace::ToolWindow && !ContainsControl(Control)) return true;
    return Key == VK_ESCAPE ? ShortCutsTakeEscape(place, IsTextBox(Control)) : ShortCutsTakeEditingKeys(place);
}

namespace {

bool IsViewerControl(const std::vector<TfrmMain::TViewControl>& Views, TWinControl* Control) {
    return Control && std::any_of(Views.begin(), Views.end(), [Control](const TfrmMain::TViewControl& v) {
               return v.Control == Control && v.Place == TKeyPlace::Viewer;
           });
}

}  // namespace

TWinControl* TfrmMain::KeyboardForPress(TWinControl* Clicked) {
    TWinControl* view = nullptr;
    if (!PressGivesKeyboard(KeyPlaceOf(Clicked, &view))) return nullptr;
    KeyboardWithViewer = IsViewerControl(ViewControls(), view);
    return view;
}

void TfrmMain::FollowViewerWithKeyboard(TControl* Shown) {
    if (!KeyboardWithViewer) return;
    auto* view = dynamic_cast<TWinControl*>(Shown);
    if (view == RTFShowPanel) view = nullptr;
    const bool moving = std::exchange(FMovingKeyboard, true);
    try {
        if (view && view->CanFocus()) {
            if (GetActiveControl() != view) SetActiveControl(view);
        } else if (!FullScreen) {
            GiveKeyboardToFileView();
        }
    } catch (const EInvalidOperation&) {
        // (Not on the screen: the keyboard stays where it is.)
    }
    FMovingKeyboard = moving;
}

void TfrmMain::GiveKeyboardToFileView() {
    TWinControl* view = InThumbnailMode() && ThumbGrid->GetVisible() ? static_cast<TWinControl*>(ThumbGrid) : FileGrid;
    try {
        if (view->CanFocus()) SetActiveControl(view);
    } catch (const EInvalidOperation&) {
        // (Not on the screen: the keyboard stays where it is.)
    }
}

void TfrmMain::CMFocusChanged(TMessage& Message) {
    auto* control = reinterpret_cast<TWinControl*>(Message.LParam);
    TWinControl* view = nullptr;
    const TKeyPlace place = KeyPlaceOf(control, &view);
    if (IsCommandView(place)) LastView = place;
    // The keyboard put anywhere but the viewer leaves it there, whatever the viewer shows next.
    if (!FMovingKeyboard && control && control != this && !IsViewerControl(ViewControls(), view))
        KeyboardWithViewer = false;
    TForm::CMFocusChanged(Message);
}

bool TfrmMain::FolderTreeIsCurrent() {
    return Mode == 3 && LastView == TKeyPlace::FolderTree;
}

bool TfrmMain::ToolWindowEscape(const TMessage& Message) {
    if (Word(Message.WParam) != VK_ESCAPE || !KeyDataToShiftState(Message.LParam).Empty()) return false;
    // (A floating one's window gives it back itself.)
    TWinControl* focus = GetFocus();
    if (KeyPlaceOf(focus) != TKeyPlace::ToolWindow || !ContainsControl(focus)) return false;
    // The view last used, else whichever of the file views shows.
    TWinControl* view = LastView == TKeyPlace::FolderTree   ? static_cast<TWinControl*>(DirTree)
                        : LastView == TKeyPlace::Viewer     ? static_cast<TWinControl*>(imgimage)
                        : LastView == TKeyPlace::Thumbnails ? static_cast<TWinControl*>(ThumbGrid)
                                                            : static_cast<TWinControl*>(FileGrid);
    for (TWinControl* c : std::initializer_list<TWinControl*>{view, ThumbGrid, FileGrid, imgimage})
        if (c && c->CanFocus()) {
            c->SetFocus();
            return true;
        }
    return true;
}

void TfrmMain::NoteKeyDown(const TMessage& Message) {
    ModifiersAtPress.Pressed(Word(Message.WParam), KeyDataToShiftState(Message.LParam));
}

void TfrmMain::FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
    const TKeyPlace place = KeyPlace();
    if (IsNavigationKey(Key) && !State.SlideshowActive && NavigatesFiles(place)) {
        // Every press moves the highlight, each repeat of a held key too, in the thumbnails and in
        // the list alike; the release shows the file reached (FormKeyUp).
        if (!FullScreen && InThumbnailMode())
            GridControl->HandleKeyDown(Key, Shift, true);
        else
            GridControl->HandleKeyUp(Key, Shift, false);
        Key = 0;
        return;
    }
    // A key whose single-key command acts here is the window's going down too: it acts as it
    // comes up, and meanwhile neither the control there acts on it (the folder tree's Backspace
    // would go up a folder before the window's did) nor does it move the keyboard (an arrow
    // stepping through a slideshow).
    const TShiftState mods = Shift * TShiftState{ssShift, ssAlt, ssCtrl};
    for (const TSingleKey& k : SingleKeys())
        if (k.Key == Key && (mods.Empty() || (k.WithShift && mods == TShiftState{ssShift})) &&
            SingleKeyActs(k, place)) {
            Key = 0;
            return;
        }
}

void TfrmMain::FormKeyPress(TObject* Sender, Char& Key) {
    // Typing reaches the control that has the keyboard unless it is one of the views.
    const TKeyPlace place = KeyPlace();
    if (!WindowTakesKeys(place)) return;
    if (MovesPicture(place)) {
        switch (Key) {
            case '2': ScrollImageBy(0, 8); break;
            case '4': ScrollImageBy(-8, 0); break;
            case '6': ScrollImageBy(8, 0); break;
            case '8': ScrollImageBy(0, -8); break;
            default: break;
        }
    }
    Key = 0;
}

void TfrmMain::FormKeyUp(TObject* Sender, Word& Key, TShiftState Shift) {
    Shift = ModifiersAtPress.Released(Key, Shift);
    const TKeyPlace place = KeyPlace();
    if (!WindowTakesKeys(place)) return;
    // The folder tree's own keys.
    if (place == TKeyPlace::FolderTree) {
        TTreeNode* node = DirTree->GetSelected();
        bool handled = true;
        try {
            switch (Key) {
            case VK_SPACE:
                if (node) node->SetExpanded(!node->GetExpanded());
                break;
            case VK_ADD:
            case VK_OEM_PLUS:
                if (node) node->Expand(false);
                break;
            case VK_MULTIPLY:
                if (node) node->Expand(true);
                break;
            case VK_SUBTRACT:
            case VK_OEM_MINUS:
                if (node) node->Collapse(false);
                break;
            default: handled = false; break;
            }
        } catch (...) {
        }
        if (handled) {
            Key = 0;
            return;
        }
    }

    if (Shift.Contains(ssAlt) && MovesPicture(place)) {
        for (const TScrollKey& k : kAltScrollKeys) {
            if (k.Key != Key) continue;
            ScrollImageBy(k.DX, k.DY);
            Key = 0;
            return;
        }
    }

    if (Shift.Contains(ssCtrl)) {
        if (MovesPicture(place)) {
            if (Key == VK_ADD) actStretchToFitExecute(actStretchToFit);
            if (Key == VK_SUBTRACT) actShrinkToFitExecute(actShrinkToFit);
        }
        Key = 0;
        return;
    }

    if (!State.SlideshowActive && IsNavigationKey(Key) && NavigatesFiles(place)) {
        // (The thumbnails' press is completed; the list moved as the key went down.)
        if (!FullScreen && InThumbnailMode()) GridControl->HandleKeyUp(Key, Shift, true);
        Key = 0;
        // The moved highlight shows before the file under it loads.
        for (TWinControl* view : std::initializer_list<TWinControl*>{ThumbGrid, FileGrid})
            if (view->Focused()) view->Update();
        LoadFile("", lhDirect);
        return;
    }

    // The single-key commands (app/key_rules.h): whether each acts now, and what it does.
    const TShiftState mods = Shift * TShiftState{ssShift, ssAlt, ssCtrl};
    for (const TSingleKey& k : SingleKeys()) {
        if (k.Key != Key || !(mods.Empty() || (k.WithShift && mods == TShiftState{ssShift})) ||
            !SingleKeyActs(k, place))
            continue;
        if (RunSingleKey(k.Command)) {
            Key = 0;
            return;
        }
    }

    if (!IsNavigationKey(Key) && Key != VK_F10) Key = 0;
}

bool TfrmMain::RunSingleKey(TKeyCommand Command) {
    auto moveCopy = [this](bool Move) {
        MoveCopyIsMove = Move;
        // Run by the key: with the folder tree current, the tree's folder moves or is copied.
        MoveCopyByKey = true;
        actMoveCopy->Execute();
        MoveCopyByKey = false;
    };
    auto delayOrVolume = [this](bool Up) {
        if (State.SlideshowActive) {
            if (DelayTrack) {
                DelayTrack->SetPosition(DelayTrack->GetPosition() + (Up ? 1 : -1));
                DelayTrackChange(DelayTrack);
            }
            return true;
        }
        if (ShowingMediaPanel()) (Up ? actVolumeUp : actVolumeDown)->Execute();
        return false;
    };
    switch (Command) {
        case TKeyCommand::ParentFolder: {
            if (Mode != 3) break;
            const std::string folder = ExcludeTrailingPathDelimiter(GetDirTreePath());
            if (folder.empty() || folder == "/") break;
            SetDirTreePath(IncludeTrailingPathDelimiter(ExtractFilePath(folder)));
            if (FullScreen) LoadFile("", lhDirect);
            break;
        }
        case TKeyCommand::FullScreen: actFullScreenExecute(actFullScreen); break;
        case TKeyCommand::SlideshowPrevious:
            if (State.SlideshowActive) FileButtonClick(fbPrevious);
            break;
        case TKeyCommand::SlideshowNext:
            if (State.SlideshowActive) FileButtonClick(fbNext);
            break;
        case TKeyCommand::Delete: actDelete->Execute(); break;
        case TKeyCommand::HideAll: SetHideAll(!HideAll); break;
        case TKeyCommand::Copy: moveCopy(false); break;
        case TKeyCommand::Move: moveCopy(true); break;
        case TKeyCommand::NewWindow: actNewWindow->Execute(); break;
        case TKeyCommand::Rename: actRename->Execute(); break;
        case TKeyCommand::Slideshow: ActivateSlideshow(State.SlideshowActive ? 0 : 1); break;
        case TKeyCommand::Reload:
            if (State.FileLoading)
                State.LoadCancelRequested = true;
            else
                LoadFile(CurrentFile.FullName, lhDirect);
            break;
        case TKeyCommand::RandomFile: FileButtonClick(fbRandom); break;
        case TKeyCommand::ZoomIn: ZoomInOut(true); break;
        case TKeyCommand::ZoomOut: ZoomInOut(false); break;
        case TKeyCommand::RefreshFolders:
            if (Mode == 3) pukRefreshClick(DirTree);
            break;
        case TKeyCommand::NextWindow: nextwindow(); break;
        // During a slideshow the comma and the full stop change its delay, and nothing more.
        case TKeyCommand::SlowerOrQuieter: return delayOrVolume(false);
        case TKeyCommand::FasterOrLouder: return delayOrVolume(true);
        case TKeyCommand::Bookmark: actBookmark->Execute(); break;
    }
    return false;
}
