// The main window's part in the secondary viewer windows: opening the current file in one,
// stepping through the application's windows (the form list, most recently activated first),
// the "Window" menu, minimising and closing them all; and the two commands that give the current
// file a permanent thumbnail of the user's choice.

#include "app/main_window.h"
#include "app/menu_building.h"
#include "app/new_window.h"
#include "app/viewer_window_rules.h"
#include "catalogue/file_list.h"
#include "catalogue/img_functions.h"
#include "catalogue/thumb_grid.h"
#include "framework/actions.h"
#include "framework/dialog_service.h"
#include "framework/file_utils.h"
#include "framework/graphics.h"
#include "framework/math_utils.h"
#include "framework/menus.h"
#include "framework/window_backend.h"
#include "imaging/formats/imago_io.h"
#include "imaging/img_view.h"

namespace {

// The Window menu's own items, before the list of windows.
constexpr int WindowMenuFixedItems = 2;
// Image list index given to every window entry that mnuWindowsClick adds to the Window menu.
constexpr Integer WindowItemImageIndex = 130;

}  // namespace

// Wires the viewer-window actions and the two thumbnail menu items to their handlers here, and
// installs the SecondaryWindowFile callback.
void TfrmMain::BindViewerWindowCommands() {
    BindCommand(actNewWindow, &TfrmMain::actNewWindowExecute);
    actCloseAllSecondaryWindows->OnExecute = [this](TObject*) { CloseAllSecondaryWindows(); };
    BindCommand(actAddAllToBookmarks, &TfrmMain::actAddAllToBookmarksExecute);
    actMinimiseAll->OnExecute = [this](TObject*) { minimizeAll(); };
    // Fills Rec with the file a form shows and returns true only for a TfrmNewWindow; for any
    // other form Rec is left untouched and the result is false.
    SecondaryWindowFile = [](TCustomForm* Form, TFileRecord& Rec) {
        auto* viewer = dynamic_cast<TfrmNewWindow*>(Form);
        if (!viewer) return false;
        Rec = viewer->GetFile();
        return true;
    };
    mnuWindows->OnClick = [this](TObject* Sender) { mnuWindowsClick(Sender); };
    BindMenuItem("mkSelAsThumb", &TfrmMain::mkSelAsThumbClick);
    BindMenuItem("AddCustomTHumbnailtoFile1", &TfrmMain::AddCustomTHumbnailtoFile1Click);
    HoldUnbuiltCommands();
}

// ---------------------------------------------------------------------------------------------
// Opening a viewer window

void TfrmMain::actNewWindowExecute(TObject* Sender) {
    // Does nothing after a failed load. While busy, the same command is stored in
    // State.DeferredAction, and a later deferral replaces an earlier one.
    if (State.LastLoadFailed) return;
    if (IsBusy()) {
        State.DeferredAction = [this] { actNewWindowExecute(actNewWindow); };
        return;
    }
    // Unsaved changes must be dealt with first; if prompttosavecurrentfile returns false, no
    // window opens.
    if (CurrentFileChanged() && !prompttosavecurrentfile()) return;
    if (DisplayMode() == 2) UnloadDisplayedImage();
    // Restarts at 1 the cycle index that nextimagewindow steps through.
    WindowCycleIndex = 1;
    // One window per file.
    for (int i = 0; i < Screen->GetCustomFormCount(); ++i) {
        TCustomForm* form = Screen->GetCustomForm(i);
        if (FormInNoshow(form, false)) continue;
        auto* viewer = dynamic_cast<TfrmNewWindow*>(form);
        if (viewer && !viewer->LoadFailed && !CurrentFile.FullName.empty() &&
            viewer->GetFile().FullName == CurrentFile.FullName) {
            DisplayForm(viewer, false);
            return;
        }
    }
    // A load still running in the main window is asked to cancel before the viewer is created.
    if (State.FileLoading) State.LoadCancelRequested = true;
    try {
        // A viewer that reports LoadFailed from construction is never shown. Any exception while
        // creating or showing ends in a warning and does not propagate.
        auto* viewer = Create<TfrmNewWindow>(this);
        if (!viewer->LoadFailed) {
            viewer->Show();
            viewer->GiveKeyboardToView();
        }
    } catch (...) {
        MessageDlg("Error encountered creating new image window!", mtWarning, {mbOK}, 0);
    }
}

// Hands out the main window's decoder only when it surely holds FileName's picture as the file is
// now. The name must match both the decoded and the current file, display mode must be 0, the type
// an image, and nothing may be unsaved or loading. The last load must have succeeded, there must
// be at most one GIF frame, and both objects must exist. Any failed test gives nullptr.
TImagoIO* TfrmMain::SharablePicture(const std::string& FileName) {
    if (FileName.empty() || FileName != FDecodedName || DisplayMode() != 0 || CurrentFile.FileType != lmImage ||
        CurrentFile.FullName != FileName || CurrentFileChanged() || State.FileLoading || State.LastLoadFailed ||
        GIFFrameCount > 1 || !imgimage || !imgimageio)
        return nullptr;
    // The picture is the file's first image, decoded whole, and what the view holds is all of it.
    const TIOParamsVals* params = imgimageio->GetParams();
    // A default TIOParamsFields gives the plain JPEG scale and DCT method, so a decode made with
    // other JPEG settings is not shared.
    const TIOParamsFields plain;
    TBitmap* shown = imgimage->GetBitmap();
    if (params->FileName != FileName || params->JPEGScale != plain.JPEGScale ||
        params->JPEGDCTMethod != plain.JPEGDCTMethod || params->TIFFImageIndex != 0 || params->GIFImageIndex != 0 ||
        params->ICOImageIndex != 0 || params->CURImageIndex != 0 || !shown || shown->GetEmpty() ||
        shown->GetWidth() != params->Width || shown->GetHeight() != params->Height)
        return nullptr;
    // The file is as it was when it was decoded.
    TDateTime age = 0;
    // Age and size are compared with the values recorded at decode time. A file rewritten with the
    // same size but a new age is refused, and so is one whose age cannot be read.
    if (!FileAge(FileName, age) || age != FDecodedAge || FileSize(FileName) != FDecodedSize) return nullptr;
    return imgimageio;
}

// ---------------------------------------------------------------------------------------------
// Bringing windows forward

bool TfrmMain::DisplayForm(TCustomForm* Form, bool Skip) {
    // Returns false for a null form, or, when Skip is set, for a form FormInNoshow rejects. The
    // cycling callbacks rely on that result to pass such forms over.
    if (!Form || (Skip && FormInNoshow(Form, false))) return false;
    // Unless the main window is maximized, the application is restored first, so a minimised
    // application comes back.
    if (Form == this && GetWindowState() != wsMaximized) Application->Restore();
    if (Form->GetWindowState() == wsMinimized) Form->SetWindowState(wsNormal);
    Form->BringToFront();
    // SetFocus is only tried when CanFocus allows it.
    if (Form->CanFocus()) Form->SetFocus();
    return true;
}

void TfrmMain::showmainwindow() {
    if (GetWindowState() != wsMaximized) Application->Restore();
    BringToFront();
    if (CanFocus()) SetFocus();
}

void TfrmMain::nextwindow() {
    const Integer count = Screen->GetCustomFormCount();
    if (count < 1) return;
    // The last form in the list is checked for the open-directory dialog and the answer passed to
    // NextWindowIndex. A negative index means no window is shown.
    const Integer index = NextWindowIndex(count, Screen->GetCustomForm(count - 1)->GetName() == "dlgOpenDirectory");
    if (index >= 0) DisplayForm(Screen->GetCustomForm(index), false);
}

void TfrmMain::nextimagewindow(bool Forward) {
    // Skip is true here, so forms FormInNoshow rejects count as not shown, and the stepping rules
    // can try another.
    const auto display = [this](Integer Index) { return DisplayForm(Screen->GetCustomForm(Index), true); };
    const Integer count = Screen->GetCustomFormCount();
    if (Forward)
        NextImageWindowForward(WindowCycleIndex, count, display);
    else
        NextImageWindowBackward(WindowCycleIndex, count, display);
}

void TfrmMain::randomimagewindow() {
    // Random supplies the pick in [0, Range), and DisplayForm reports whether the chosen form
    // could be shown.
    RandomImageWindow(
        Screen->GetCustomFormCount(), [](Integer Range) { return Random(Range); },
        [this](Integer Index) { return DisplayForm(Screen->GetCustomForm(Index), true); });
}

// ---------------------------------------------------------------------------------------------
// All of them

void TfrmMain::CloseAllSecondaryWindows() {
    // With fewer than three forms, nothing is closed and a pending second pass is cancelled.
    try {
        if (Screen->GetCustomFormCount() < 3) {
            // Nothing is left for a second pass to close.
            State.ClosingViewers = false;
            return;
        }
        // Closing changes the activation order: the forms are taken first, the last one first.
        std::vector<TCustomForm*> forms;
        // Forms FormInNoshow rejects with true are never collected.
        for (int i = Screen->GetCustomFormCount() - 1; i >= 0; --i) {
            TCustomForm* form = Screen->GetCustomForm(i);
            if (!FormInNoshow(form, true)) forms.push_back(form);
        }
        // Each form is checked with IsLiveControl just before Close, because it was collected
        // before the earlier closes ran.
        for (TCustomForm* form : forms)
            if (lumora_detail::IsLiveControl(form)) form->Close();
        // A first pass that leaves more than two forms sets ClosingViewers. The next call always
        // clears it, so at most two passes run in a row.
        if (State.ClosingViewers)
            State.ClosingViewers = false;
        else if (Screen->GetCustomFormCount() > 2)
            State.ClosingViewers = true;
    } catch (...) {
        // A failure ends the two-pass sequence as well as warning.
        MessageDlg("Error encountered closing secondary windows some may still be open", mtWarning, {mbOK}, 0);
        State.ClosingViewers = false;
    }
}

// After a file or folder moves from OldPath to NewPath, each viewer is given its file name. When
// MovePathWithFolder rewrites that name in place, the viewer is told the new name through
// FileMoved; other viewers are left alone.
void TfrmMain::ViewerWindowsFollowPath(const std::string& OldPath, const std::string& NewPath) {
    for (int i = 0; i < Screen->GetCustomFormCount(); ++i) {
        auto* viewer = dynamic_cast<TfrmNewWindow*>(Screen->GetCustomForm(i));
        if (!viewer) continue;
        std::string name = viewer->GetFile().FullName;
        if (MovePathWithFolder(name, OldPath, NewPath)) viewer->FileMoved(name);
    }
}

// Only viewer windows are minimised one by one, and a failure on one does not stop the rest. The
// application is minimised last.
void TfrmMain::minimizeAll() {
    for (int i = 0; i < Screen->GetCustomFormCount(); ++i) {
        TCustomForm* form = Screen->GetCustomForm(i);
        if (FormInNoshow(form, true) || !dynamic_cast<TfrmNewWindow*>(form)) continue;
        try {
            form->SetWindowState(wsMinimized);
        } catch (...) {}
    }
    Application->Minimize();
}

// Rebuilt on each opening: everything after the fixed items goes, then a separator and one item
// per listed form. Each item's tag holds that form's index in the Screen list.
void TfrmMain::mnuWindowsClick(TObject* Sender) {
    while (mnuWindows->GetCount() > WindowMenuFixedItems) mnuWindows->GetItem(mnuWindows->GetCount() - 1)->Free();
    CreateSimpleMenuItem(this, mnuWindows, "-", -1, nullptr);
    for (int i = 0; i < Screen->GetCustomFormCount(); ++i) {
        TCustomForm* form = Screen->GetCustomForm(i);
        if (FormInNoshow(form, true)) continue;
        CreateMenuItem(this, mnuWindows, form->GetCaption(), "", true, false, WindowItemImageIndex, i,
                       [this](TObject* S) { windowitemonclick(S); });
    }
    // The fixed items are enabled only if some window was listed. With two listed forms the count
    // is 2 + 1 + 2 = 5, above 3, so they are enabled.
    const bool listed = mnuWindows->GetCount() > WindowMenuFixedItems + 1;
    for (int i = 0; i < WindowMenuFixedItems; ++i) mnuWindows->GetItem(i)->SetEnabled(listed);
}

void TfrmMain::windowitemonclick(TObject* Sender) {
    try {
        // The tag is the Screen index from when the menu was built. The bounds check keeps a
        // shrunken form list from being indexed past its end, and failures are ignored.
        const Integer index = static_cast<TComponent*>(Sender)->GetTag();
        if (index >= 0 && index < Screen->GetCustomFormCount()) DisplayForm(Screen->GetCustomForm(index), false);
    } catch (...) {}
}

// ---------------------------------------------------------------------------------------------
// Thumbnails of the user's choice

void TfrmMain::mkSelAsThumbClick(TObject* Sender) {
    // Needs a current file and a selection in the view. The selected region becomes the file's
    // permanent thumbnail.
    if (CurrentFile.FullName.empty() || !imgimage->GetSelected()) return;
    TBitmap bitmap;
    imgimage->CopySelectionTo(&bitmap);
    ThumbGrid->StorePermanentThumbnail(&bitmap, CurrentFile.FullName);
    // The thumbnail grid is repainted only when the grid's file display mode is not 0.
    if (GridControl->GetFileDisplayMode() != 0) ThumbGrid->Invalidate();
}

void TfrmMain::AddCustomTHumbnailtoFile1Click(TObject* Sender) {
    if (CurrentFile.FullName.empty()) return;
    TBitmap bitmap;
    std::string chosen;
    bool loaded = false;
    // The chooser runs between BeginDialogDisplay and EndDialogDisplay. Its exceptions are
    // swallowed so that EndDialogDisplay always runs.
    BeginDialogDisplay(false, false, false);
    try {
        loaded = ImgFunc->OpenImageToBitmap(&bitmap, "Please choose an image to use as a thumbnail", chosen);
    } catch (...) {}
    EndDialogDisplay(false, false, false, false, false);
    // Nothing is stored unless an image loaded and a file name came back.
    if (!loaded || chosen.empty()) return;
    ThumbGrid->StorePermanentThumbnail(&bitmap, CurrentFile.FullName);
    if (GridControl->GetFileDisplayMode() != 0) ThumbGrid->Invalidate();
}
