// The viewer's zoom, fit and full screen: the zoom steps and menus, the custom zoom, the fit and
// wrap toggles with the zoom label and status picture, the mouse modes of the image view, full
// screen and hide-all, and the mouse wheel.

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "app/main_window.h"
#include "app/viewer_rules.h"
#include "catalogue/file_list.h"
#include "catalogue/thumb_grid.h"
#include "components/mm_display.h"
#include "components/shell_tree.h"
#include "components/toolbar_button.h"
#include "dbgrid/db_grid.h"
#include "dialogs/zoom.h"
#include "framework/actions.h"
#include "framework/comctrls.h"
#include "framework/dialog_service.h"
#include "framework/full_screen.h"
#include "framework/graphics.h"
#include "framework/image_list.h"
#include "framework/menus.h"
#include "framework/messages.h"
#include "framework/rich_edit.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"
#include "imaging/img_view.h"

// ---------------------------------------------------------------------------------------------
// Zoom

Integer TfrmMain::GetCurrentZoom() {
    // Video zoom comes from MMPanel and image zoom from imgimage; any other file type reports -1.
    if (CurrentFile.FileType == lmVideo) return MMPanel->GetZoom();
    return CurrentFile.FileType == lmImage ? imgimage->GetZoom() : -1;
}

void TfrmMain::ZoomInOut(bool ZoomIn) {
    const bool video = CurrentFile.FileType == lmVideo;
    // An explicit CurrentZoom (0 or above) is stepped from. Otherwise the step starts at the zoom
    // the view actually shows, for example after a fit.
    const Integer from = CurrentZoom >= 0 ? CurrentZoom : video ? MMPanel->GetZoom() : imgimage->GetZoom();
    Integer to = ZoomStep(ZoomIn, from);
    // An unchanged result means the steps have run out in that direction.
    if (to == from) return;
    if (video) {
        CurrentZoom = to;
        DoZoom(CurrentZoom);
        return;
    }
    // The view draws at most ImgMaxZoomedSize pixels a side: zooming in stops where the picture
    // would pass that.
    TBitmap* bitmap = imgimage->GetBitmap();
    // The longer side, at least 1, is the one checked, in Int64 so side * to cannot overflow. For
    // a 4000×3000 image stepping to 400 that is 4000 * 400 / 100 = 16000 pixels. Zooming out is
    // never limited.
    const Int64 side = std::max<Int64>({bitmap->GetWidth(), bitmap->GetHeight(), 1});
    if (ZoomIn && side * to / 100 > ImgMaxZoomedSize) return;
    CurrentZoom = to;
    DoZoom(CurrentZoom);
}

// Turns auto stretch and shrink off before setting the zoom, so an explicit zoom is not replaced
// by a fit. The video and image paths do the same on their own views.
void TfrmMain::DoZoom(Integer Zoom) {
    if (CurrentFile.FileType == lmVideo) {
        MMPanel->SetStretchToFit(false);
        MMPanel->SetShrinkToFit(false);
        MMPanel->SetZoom(Zoom);
        lblzoom->SetCaption(ZoomLabelText(Zoom));
        updatezoombuttons();
        return;
    }
    imgimage->SetAutoStretch(false);
    imgimage->SetAutoShrink(false);
    imgimage->SetZoom(Zoom);
    lblzoom->SetCaption(ZoomLabelText(Zoom));
    updatezoombuttons();
}

void TfrmMain::setzoomproperties() {
    // Quality 0 uses no resampling filter and any other value uses Lanczos3. Only qualities 0 and
    // 1 delay the filter, so quality 2 filters without delay.
    imgimage->SetZoomFilter(Settings.ZoomQuality != 0 ? rfLanczos3 : rfNone);
    imgimage->SetDelayZoomFilter(Settings.ZoomQuality <= 1);
}

// While multishow is active only the zoom buttons are refreshed. Otherwise the label, status
// picture and view settings follow the file type and CurrentZoom.
void TfrmMain::updatedisplaysize() {
    if (!MultishowActive()) {
        const TLMFileTypes kind = CurrentFile.FileType;
        if (State.LastLoadFailed || (kind != lmImage && kind != lmText && kind != lmVideo)) {
            lblzoom->SetCaption("");
            SetZoomStatusImage();
        } else if (kind == lmText) {
            const bool wrap = actWrapText->GetChecked();
            RTFPanel->SetWordWrap(wrap);
            lblzoom->SetCaption(wrap ? "Wrap: On" : "Wrap: Off");
            SetZoomStatusImage();
        } else if (kind == lmImage) {
            // zcFit sets both flags, zcStretchOnly only stretch, and zcShrinkOnly only shrink; any
            // other code sets neither.
            const bool stretch = CurrentZoom == zcFit || CurrentZoom == zcStretchOnly;
            const bool shrink = CurrentZoom == zcFit || CurrentZoom == zcShrinkOnly;
            SetZoomStatusImage();
            // zcDefault shows images at 100%, and a positive CurrentZoom is used as it stands.
            if (CurrentZoom == zcDefault || CurrentZoom > 0) {
                DoZoom(CurrentZoom > 0 ? CurrentZoom : 100);
            } else {
                // The auto flags are written only when one of them differs from what is wanted.
                if (imgimage->GetAutoStretch() != stretch || imgimage->GetAutoShrink() != shrink) {
                    imgimage->SetAutoStretch(stretch);
                    imgimage->SetAutoShrink(shrink);
                }
                imgimage->Update();
                // After Update, the label reads the zoom the view worked out for the fit.
                lblzoom->SetCaption(ZoomLabelText(imgimage->GetZoom()));
            }
        } else {
            const bool stretch = CurrentZoom == zcFit || CurrentZoom == zcStretchOnly;
            const bool shrink = CurrentZoom == zcFit || CurrentZoom == zcShrinkOnly;
            SetZoomStatusImage();
            MMPanel->SetStretchToFit(stretch);
            MMPanel->SetShrinkToFit(shrink);
            // zcDefault uses Settings.DefaultVideoZoom; fit codes leave the panel's zoom as it is.
            if (CurrentZoom == zcDefault)
                MMPanel->SetZoom(Settings.DefaultVideoZoom);
            else if (CurrentZoom > 0)
                MMPanel->SetZoom(CurrentZoom);
            lblzoom->SetCaption(ZoomLabelText(MMPanel->GetZoom()));
        }
    }
    updatezoombuttons();
}

// Text files show only the wrap action. For images and video, the checkmarks show the stored
// settings of that type, not CurrentZoom.
void TfrmMain::updatezoombuttons() {
    const bool text = CurrentFile.FileType == lmText;
    actShrinkToFit->SetVisible(!text);
    actStretchToFit->SetVisible(!text);
    actWrapText->SetVisible(text);
    if (text) return;
    const bool video = CurrentFile.FileType == lmVideo;
    actStretchToFit->SetChecked(video ? Settings.VideoStretch : Settings.ImageStretch);
    actShrinkToFit->SetChecked(video ? Settings.VideoShrink : Settings.ImageShrink);
}

void TfrmMain::SetZoomStatusImage() {
    const TLMFileTypes kind = CurrentFile.FileType;
    Integer index = -1;
    if (kind == lmImage || kind == lmVideo) {
        const bool stretch = kind == lmVideo ? Settings.VideoStretch : Settings.ImageStretch;
        const bool shrink = kind == lmVideo ? Settings.VideoShrink : Settings.ImageShrink;
        // Status picture index: 2 for both, 0 for shrink only, 1 for stretch only, and -1 for
        // neither. With -1 the picture is visible but emptied.
        index = stretch && shrink ? 2 : shrink ? 0 : stretch ? 1 : -1;
    } else if (kind == lmText) {
        // Text shows picture 3 only when wrap is on.
        index = actWrapText->GetChecked() ? 3 : -1;
    } else {
        imgZoomStatus->SetVisible(false);
        return;
    }
    imgZoomStatus->SetVisible(true);
    TPicture* picture = imgZoomStatus->GetPicture();
    if (index < 0) {
        picture->SetGraphic(nullptr);
        return;
    }
    TBitmap bitmap;
    ilstZoomStatus->GetBitmap(index, &bitmap);
    picture->SetBitmap(&bitmap);
}

void TfrmMain::actStretchToFitExecute(TObject* Sender) { ToggleFit(true); }

void TfrmMain::actShrinkToFitExecute(TObject* Sender) { ToggleFit(false); }

// Flips one of four settings, picked by file type and direction. CurrentZoom is then recomputed
// from all four by DefaultZoomCode, so an explicit zoom is dropped.
void TfrmMain::ToggleFit(bool Stretch) {
    const bool video = CurrentFile.FileType == lmVideo;
    bool& setting = Stretch ? (video ? Settings.VideoStretch : Settings.ImageStretch)
                            : (video ? Settings.VideoShrink : Settings.ImageShrink);
    setting = !setting;
    CurrentZoom = DefaultZoomCode(CurrentFile.FileType, Settings.ImageStretch, Settings.ImageShrink,
                                  Settings.VideoStretch, Settings.VideoShrink);
    // The display is redone only after a successful load; the buttons are always updated.
    if (!State.LastLoadFailed) updatedisplaysize();
    updatezoombuttons();
}

void TfrmMain::btnzoominClick(TObject* Sender) {
    // The high bit of GetKeyState means Ctrl is down. The button then toggles stretch, and the
    // zoom-out button below toggles shrink.
    if ((GetKeyState(VK_CONTROL) & 0x8000) != 0)
        actStretchToFit->Execute();
    else
        ZoomInOut(true);
}

void TfrmMain::btnzoomoutClick(TObject* Sender) {
    if ((GetKeyState(VK_CONTROL) & 0x8000) != 0)
        actShrinkToFit->Execute();
    else
        ZoomInOut(false);
}

void TfrmMain::actWrapTextExecute(TObject* Sender) {
    // The file's changed state stays what it was.
    const bool changed = CurrentFile.FileHasChanged;
    actWrapText->SetChecked(!actWrapText->GetChecked());
    RTFPanel->SetWordWrap(actWrapText->GetChecked());
    // updatedisplaysize sets the wrap again from the action and rewrites the label.
    updatedisplaysize();
    SetFileChanged(changed);
}

// ---------------------------------------------------------------------------------------------
// Zoom menus and the custom zoom

void TfrmMain::GenerateZoomMenuItems(TMenuItem* Menu, Integer Current) {
    // Clears and rebuilds the menu. Each item's tag holds its percentage, and only an exact match
    // is checked, so a zoom of 150 checks none.
    Menu->Clear();
    auto add = [&](const std::string& Caption, const std::string& Hint, Integer Tag) {
        auto* item = new TMenuItem(this);
        item->SetCaption(Caption);
        item->SetHint(Hint);
        item->SetTag(Tag);
        item->OnClick = [this](TObject* Sender) { mkZoomClick(Sender); };
        Menu->Add(item);
        return item;
    };
    for (Integer n : {10, 25, 50, 75, 100, 200, 300, 400})
        add(IntToStr(n) + "%", "Zoom to " + IntToStr(n) + "%", n)->SetChecked(n == Current);
    // The separator's tag 0 and Custom's tag -1 are both below 1, which mkZoomClick sends to the
    // custom dialog.
    add("-", "", 0);
    add("Custom..", "Enter a zoom value", -1);
}

void TfrmMain::popStretchPopup(TObject* Sender) {
    // The menu is rebuilt only while it is visible.
    if (puzoom->GetVisible()) GenerateZoomMenuItems(puzoom, GetCurrentZoom());
}

void TfrmMain::popWindowPopup(TObject* Sender) {
    if (pukZoom->GetVisible()) GenerateZoomMenuItems(pukZoom, GetCurrentZoom());
}

void TfrmMain::mkZoomClick(TObject* Sender) {
    auto* component = dynamic_cast<TComponent*>(Sender);
    // Tags of 1 or more are fixed percentages applied at once.
    if (component && component->GetTag() >= 1) {
        CurrentZoom = component->GetTag();
        DoZoom(CurrentZoom);
        return;
    }
    BeginDialogDisplay(false, false, false);
    Integer zoom = -1;
    try {
        // The dialog starts at the current zoom, or at 100 when that is not positive (a fit, or -1
        // for other file types). An exception leaves zoom at -1, so nothing changes.
        zoom = AskCustomZoom(GetCurrentZoom() > 0 ? GetCurrentZoom() : 100);
    } catch (...) {
    }
    EndDialogDisplay(false, false, false, false, false);
    if (zoom > 0) {
        CurrentZoom = zoom;
        DoZoom(CurrentZoom);
    }
}

// Returns the dialog's zoom only after OK, and -1 otherwise. The form is freed on both paths, and
// an exception is rethrown after freeing.
Integer TfrmMain::AskCustomZoom(Integer Value) {
    auto* form = new TdlgZoom(this);
    Integer answer = -1;
    try {
        form->spnzoom->SetValue(Value);
        if (form->ShowModal() == mrOk) answer = form->ChosenZoom();
    } catch (...) {
        form->Free();
        throw;
    }
    form->Free();
    return answer;
}

// ---------------------------------------------------------------------------------------------
// The mouse in the viewer

void TfrmMain::actImageDraggerExecute(TObject* Sender) {
    // Each mouse-mode action, paired with the view's interaction and cursor.
    struct TMode {
        TAction* Action;
        TImgMouseInteractItems Interact;
        TCursor Cursor;
    };
    const TMode modes[] = {
        {actImageDragger, miScroll, crImgHand},         {actZoomSelect, miSelectZoom, crImgZoomIn},
        {actSelectRect, miSelect, crImgCross2},         {actSelectPolygon, miSelectPolygon, crImgCross2},
        {actSelectOval, miSelectCircle, crImgCross2},   {actMagicSelect, miSelectMagicWand, crHandPoint},
    };
    // When Sender is not an action, the last checked mode in table order is kept; if none is
    // checked, the dragger is used.
    TAction* chosen = dynamic_cast<TAction*>(Sender);
    if (!chosen)
        for (const TMode& m : modes)
            if (m.Action->GetChecked()) chosen = m.Action;
    if (!chosen) chosen = actImageDragger;
    // Exactly one action ends up checked, and only its interaction and cursor are applied.
    for (const TMode& m : modes) {
        m.Action->SetChecked(m.Action == chosen);
        if (m.Action != chosen) continue;
        imgimage->SetMouseInteract(TImgMouseInteract{m.Interact});
        imgimage->SetCursor(m.Cursor);
    }
    imgimage->ShowSelection(false);
}

void TfrmMain::actShowSelectionExecute(TObject* Sender) {
    // Lists the selected files. PrepareSelectedList returns how many records can then be read by
    // index.
    const Integer count = GridControl->GetSelectedCount();
    if (count == 0) {
        MessageDlg("No files are selected", mtInformation, {mbOK}, 0);
        return;
    }
    std::string text = "The following files are selected:";
    for (Integer i = 0, n = GridControl->PrepareSelectedList(); i < n; ++i) {
        TFileRecord rec;
        GridControl->GetListFileRecord(i, rec);
        text += "\n" + rec.FullName;
    }
    MessageDlg(text, mtInformation, {mbOK}, 0);
}

void TfrmMain::ImageDblClick(TObject* Sender) { SetHideAll(!HideAll); }

void TfrmMain::imgimageMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    // Only in zoom-select mode does a press turn auto stretch and shrink off, so fit no longer
    // sets the view's zoom.
    if (!actZoomSelect->GetChecked()) return;
    imgimage->SetAutoStretch(false);
    imgimage->SetAutoShrink(false);
}

void TfrmMain::imgimageMouseMove(TObject* Sender, TShiftState Shift, Integer X, Integer Y) {
    auto* control = dynamic_cast<TControl*>(Sender);
    if (!control) return;
    // The top flyover covers Y below 40. The bottom one has hysteresis: with the status bar shown
    // it ends above height − 50, and with it hidden it starts within 20 pixels. For a 600-pixel
    // view with the bar shown, Y = 560 keeps the previous state.
    const bool top = Y < 40;
    bool bottom = FlyoverBottom;
    const Integer height = imgimage->GetHeight();
    if (Statusbar->GetVisible() && Y < height - 50)
        bottom = false;
    else if (!Statusbar->GetVisible() && Y >= height - 20)
        bottom = true;
    // The toolbar is refreshed only when either flag changes.
    if (top == FlyoverTop && bottom == FlyoverBottom) return;
    FlyoverTop = top;
    FlyoverBottom = bottom;
    UpdateToolbarDisplay();
}

void TfrmMain::SetImageBackground(TColor Colour) {
    // A zero colour falls back to ImageViewBackground.
    imgimage->SetBackground(Colour != 0 ? Colour : ImageViewBackground);
}

void TfrmMain::FormMouseWheel(TObject* Sender, TShiftState Shift, Integer WheelDelta, TPoint MousePos,
                              bool& Handled) {
    // With the wheel disabled the event stays unhandled. During a slideshow the wheel moves the
    // delay track one step, and a delta below 1 counts as down.
    if (!Settings.UseMouseWheel) return;
    if (State.SlideshowActive) {
        if (DelayTrack) {
            DelayTrack->SetPosition(DelayTrack->GetPosition() + (WheelDelta < 1 ? -1 : 1));
            DelayTrackChange(DelayTrack);
        }
        return;
    }
    // Outside a slideshow, wheel up goes to the previous file and down to the next, each only if
    // navigation allows it.
    Handled = true;
    if (WheelDelta > 0 && Navigation.Previous)
        FileButtonClick(fbPrevious);
    else if (WheelDelta < 0 && Navigation.Next)
        FileButtonClick(fbNext);
}

void TfrmMain::FileButtonClick(TFileButton Button) {
    FileButtonAsked = Button;
    // The array must follow TFileButton's order, since the enum value indexes it. Every button
    // goes through btnFirstFileClick with the matching button as sender.
    TObject* const buttons[] = {btnFirstFile, btnPreviousFile, btnRandomFile, btnNextFile, btnLastFile};
    btnFirstFileClick(buttons[Button]);
}

// ---------------------------------------------------------------------------------------------
// Full screen and hide-all

void TfrmMain::actFullScreenExecute(TObject* Sender) {
    SetFullScreenMode(FullScreen ? 0 : 1);
    // The warning is shown only when entering full screen.
    if (FullScreen) showwarning(18, true, true, 18);
}

// Turning on fails with false when the grid has no items. The action's check and the views'
// centring are set even when the mode does not change, and an unchanged off also clears HideAll.
bool TfrmMain::SetFullScreenMode(Integer AMode) {
    const bool on = AMode != 0;
    if (on && !GridControl->HasItems()) return false;
    actFullScreen->SetChecked(on);
    imgimage->SetCenter(on);
    MMPanel->SetCenter(on);
    if (on == FullScreen) {
        if (!on) HideAll = false;
        return true;
    }
    FullScreen = on;
    if (on) {
        FocusBeforeFullScreen = nullptr;
        // Of the file grid, thumbnails and folder tree, the one holding focus is remembered for
        // when full screen ends.
        for (TWinControl* view : std::initializer_list<TWinControl*>{FileGrid, ThumbGrid, DirTree})
            if (view && GetActiveControl() == view) FocusBeforeFullScreen = view;
        // Stored main form dimensions below 20 are refreshed before the window changes.
        if (Settings.QLHeight < 20 || Settings.QLWidth < 20) getmainformdimensions();
        SetWindowFS(true);
        LeftPanel->SetAlign(alNone);
        LeftPanel->SetVisible(false);
        Splitter3->SetVisible(false);
        // With no current file, LoadFile is called with an empty name and lhDirect.
        if (CurrentFile.FullName.empty()) LoadFile("", lhDirect);
    } else {
        SetWindowFS(false);
        LeftPanel->SetVisible(true);
        LeftPanel->SetAlign(alLeft);
        // The splitter is placed at the panel's right edge so it lands to the right of the panel.
        Splitter3->SetLeft(LeftPanel->GetLeft() + LeftPanel->GetWidth());
        Splitter3->SetVisible(true);
        HideAll = false;
        // The keys that moved through the files in full screen keep doing so: the view that had
        // the keyboard before has it again, unless text is being edited in the viewer.
        TWinControl* view = std::exchange(FocusBeforeFullScreen, nullptr);
        if (view && view->CanFocus() && !IsTextViewFocused()) SetActiveControl(view);
    }
    UpdateToolbarDisplay();
    UpdateButtonDisplay();
    MultishowLayoutPending = true;
    doselectstatus();
    RegisterDropTargets(true);
    Performbeep(false);
    return true;
}

void TfrmMain::SetWindowFS(bool On) {
    if (!On) {
        SetFormFullScreen(this, false);
        SetBoundsRect(BoundsBeforeFullScreen);
        // The saved bounds come back first, then the window is maximized if it was. std::exchange
        // clears the flag.
        if (std::exchange(MaximizedBeforeFullScreen, false)) SetWindowState(wsMaximized);
        return;
    }
    // A maximized window is maximized no more while its client area covers the screen: the
    // window manager and the window agree on that, and on what it is when full screen ends.
    MaximizedBeforeFullScreen = GetWindowState() == wsMaximized;
    BoundsBeforeFullScreen = GetNormalBounds();
    // The client area covers the screen exactly, in the window manager's full-screen state, so
    // that no panel or other window stands over it.
    SetFormFullScreen(this, true);
}

// Showing everything again also leaves full screen. Hiding enters full screen if needed; if that
// is refused, HideAll reverts and no warning appears.
void TfrmMain::SetHideAll(bool Hide) {
    if (Hide == HideAll) return;
    if (!Hide) {
        HideAll = false;
        SetFullScreenMode(0);
        return;
    }
    HideAll = true;
    if (FullScreen) {
        UpdateToolbarDisplay();
    } else if (!SetFullScreenMode(1)) {
        HideAll = false;
        UpdateToolbarDisplay();
        return;
    }
    showwarning(19, true, true, 18);
}
