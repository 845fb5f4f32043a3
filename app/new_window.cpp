// The secondary viewer window: its controls, bars, menus and actions, its start (size, settings,
// the load), the load itself with progress and cancel, zoom and fit, the bars' toggles and the
// stored defaults, the media bar, the keys and the wheel.

#include "app/new_window.h"

#include <algorithm>

#include "app/main_window.h"
#include "app/toolbar_art.h"
#include "app/viewer_rules.h"
#include "app/viewer_window_rules.h"
#include "catalogue/img_functions.h"
#include "catalogue/temp_db.h"
#include "components/dock.h"
#include "components/mm_display.h"
#include "components/show_html.h"
#include "components/toolbar.h"
#include "components/toolbar_button.h"
#include "framework/actions.h"
#include "framework/comctrls.h"
#include "framework/edit_controls.h"
#include "framework/exceptions.h"
#include "framework/file_utils.h"
#include "framework/image_list.h"
#include "framework/media_player.h"
#include "framework/menus.h"
#include "framework/messages.h"
#include "framework/rich_edit.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"
#include "imaging/formats/imago_io.h"
#include "imaging/img_view.h"

namespace {

// The window's help page.
constexpr Integer NewWindowHelpContext = 69;

// Rows of the toolbar table that hold the window's bar toggles.
constexpr int RowMainBar = 12, RowMMBar = 13, RowStatusBar = 14;

}  // namespace

// The build order matters. BuildBars looks actions up by name, so BuildActions comes first.
// BuildMenus needs the actions and the bars' zoom buttons. KeyPreview sends keys to the form's
// handlers before the focused control sees them.
TfrmNewWindow::TfrmNewWindow(TComponent* AOwner) : TForm(AOwner) {
    SetName("");
    SetKeyPreview(true);
    SetHelpContext(NewWindowHelpContext);
    SetPosition(poDefault);
    SetClientWidth(570);
    SetClientHeight(339);
    SetCaption("Lumora");
    BuildControls();
    BuildActions();
    BuildBars();
    BuildMenus();
    OnCreate = [this](TObject* S) { FormCreate(S); };
    OnClose = [this](TObject* S, TCloseAction& A) { FormClose(S, A); };
    OnActivate = [this](TObject* S) { FormActivate(S); };
    OnDeactivate = [this](TObject* S) { FormDeactivate(S); };
    OnShortCut = [this](TMessage& Message, bool&) {
        // Stores the pressed key with the modifiers decoded from the message's key data. FormKeyUp
        // reads them back through ModifiersAtPress.Released.
        ModifiersAtPress.Pressed(Word(Message.WParam), KeyDataToShiftState(Message.LParam));
    };
    OnKeyDown = [this](TObject* S, Word& K, TShiftState Sh) { FormKeyDown(S, K, Sh); };
    OnKeyUp = [this](TObject* S, Word& K, TShiftState Sh) { FormKeyUp(S, K, Sh); };
    OnMouseWheel = [this](TObject* S, TShiftState Sh, Integer D, TPoint P, bool& H) { FormMouseWheel(S, Sh, D, P, H); };
}

TfrmMain* TfrmNewWindow::Main() const {
    return frmMain;
}

// ---------------------------------------------------------------------------------------------
// Building

void TfrmNewWindow::BuildControls() {
    // Each dock is created on this form with the given name, dock position and alignment.
    auto dock = [&](const char* Name, TDockPosition Position, TAlign Align) {
        auto* d = new TDockX(this);
        d->SetName(Name);
        d->SetPosition(Position);
        d->SetParent(this);
        d->SetAlign(Align);
        return d;
    };
    dckTop = dock("dckTop", dpTop, alTop);
    dckBottom = dock("dckBottom", dpBottom, alBottom);
    dckLeft = dock("dckLeft", dpLeft, alLeft);
    dckRight = dock("dckRight", dpRight, alRight);

    Statusbar = new TPanel(this);
    Statusbar->SetName("Statusbar");
    Statusbar->SetCaption("");
    Statusbar->SetBevelOuter(bvNone);
    Statusbar->SetHeight(20);
    Statusbar->SetParent(this);
    Statusbar->SetAlign(alBottom);
    lblfile = new TLabel(this);
    lblfile->SetShowAccelChar(false);  // file names are shown as they are, "&" and all
    lblfile->SetName("lblfile");
    lblfile->SetAutoSize(false);
    lblfile->SetLayout(tlCenter);
    lblfile->SetEllipsisPosition(epPathEllipsis);
    lblfile->SetCaption("No File");
    lblfile->SetShowHint(true);
    lblfile->SetParent(Statusbar);
    lblfile->SetAlign(alClient);
    pbrload = new TProgressBar(this);
    pbrload->SetName("pbrload");
    pbrload->SetMin(0);
    pbrload->SetMax(100);
    pbrload->SetWidth(100);
    pbrload->SetVisible(false);
    pbrload->SetParent(Statusbar);
    pbrload->SetAlign(alRight);
    lblzoom = new TLabel(this);
    lblzoom->SetName("lblzoom");
    lblzoom->SetAutoSize(false);
    lblzoom->SetLayout(tlCenter);
    lblzoom->SetWidth(90);
    lblzoom->SetCaption("");
    lblzoom->SetParent(Statusbar);
    lblzoom->SetAlign(alRight);
    imgNewWinZoomStatus = new TImage(this);
    imgNewWinZoomStatus->SetName("imgNewWinZoomStatus");
    imgNewWinZoomStatus->SetWidth(20);
    imgNewWinZoomStatus->SetCenter(true);
    imgNewWinZoomStatus->SetParent(Statusbar);
    imgNewWinZoomStatus->SetAlign(alRight);
    // The zoom label and the zoom-status icon share one press handler, which opens the stretch
    // menu.
    const auto statusDown = [this](TObject* S, TMouseButton B, TShiftState Sh, Integer X, Integer Y) {
        ImgplMouseDown(S, B, Sh, X, Y);
    };
    lblzoom->OnMouseDown = statusDown;
    imgNewWinZoomStatus->OnMouseDown = statusDown;

    MainPanel = new TPanel(this);
    MainPanel->SetName("MainPanel");
    MainPanel->SetCaption("");
    MainPanel->SetBevelOuter(bvNone);
    MainPanel->SetParent(this);
    MainPanel->SetAlign(alClient);
    MainPanel->OnResize = [this](TObject* S) { MainPanelResize(S); };

    // The image view, media panel, text panel and web view all fill MainPanel. ShowPanel keeps
    // just one of them visible.
    imgNewImage = new TImagoView(this);
    imgNewImage->SetName("imgNewImage");
    imgNewImage->SetParent(MainPanel);
    imgNewImage->SetAlign(alClient);
    imgNewImage->SetBorderStyle(bsNone);
    imgNewImage->SetScrollBars(ssBoth);
    imgNewImage->SetBackground(TColor(0xA00000));
    imgNewImage->SetMouseInteract(TImgMouseInteract{miScroll});
    imgNewImage->OnViewChange = [this](TObject* S, Integer C) { imgNewImageViewChange(S, C); };
    imgNewImage->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, Integer X, Integer Y) {
        imgNewImageMouseDown(S, B, Sh, X, Y);
    };
    // Loads through this object land in imgNewImage. Its progress events drive the caption,
    // progress bar and cancel in imgimageProgress.
    imgimageio = new TImagoIO(this);
    imgimageio->SetName("imgimageio");
    imgimageio->SetAttachedImago(imgNewImage);
    imgimageio->OnProgress = [this](TObject* S, Integer P) { imgimageProgress(S, P); };

    MMPanel = new TMMDisplay(this);
    MMPanel->SetName("MMPanel");
    MMPanel->SetBackgroundColor(clBlue);
    MMPanel->SetVisible(false);
    MMPanel->SetParent(MainPanel);
    MMPanel->SetAlign(alClient);
    MMPanel->OnStatusChanged = [this](TObject* S) { MMPanelStatusChanged(S); };
    MMPanel->OnPositionChanged = [this](TObject* S, const std::string& T) { MMPanelPositionChanged(S, T); };

    RTFShowPanel = new TPanel(this);
    RTFShowPanel->SetName("RTFShowPanel");
    RTFShowPanel->SetCaption("");
    RTFShowPanel->SetBevelOuter(bvNone);
    RTFShowPanel->SetVisible(false);
    RTFShowPanel->SetParent(MainPanel);
    RTFShowPanel->SetAlign(alClient);
    RTFPanel = new TRichEdit(this);
    RTFPanel->SetName("RTFPanel");
    RTFPanel->SetReadOnly(true);
    RTFPanel->SetParent(RTFShowPanel);
    RTFPanel->SetAlign(alClient);

    ShowWeb = new TShowHTML(this);
    ShowWeb->SetName("ShowWeb");
    ShowWeb->SetVisible(false);
    ShowWeb->SetParent(MainPanel);
    ShowWeb->SetAlign(alClient);
}

void TfrmNewWindow::BuildActions() {
    ActionList1 = new TActionList(this);
    ActionList1->SetName("ActionList1");
    // An empty Keys string means no shortcut, since only its first character is tested. Each
    // action is put on ActionList1.
    auto add = [&](TAction*& Member, const char* Name, const char* Caption, const char* Hint, const char* Keys,
                   TNotifyEvent Execute) {
        Member = new TAction(this);
        Member->SetName(Name);
        Member->SetActionList(ActionList1);
        Member->SetCaption(Caption);
        Member->SetHint(Hint);
        if (*Keys) Member->SetShortCut(TextToShortCut(Keys));
        Member->OnExecute = std::move(Execute);
    };
    // Wraps a member handler as a TNotifyEvent. Several actions share one handler, which tells
    // them apart by Sender.
    auto method = [this](void (TfrmNewWindow::*Handler)(TObject*)) {
        return TNotifyEvent([this, Handler](TObject* S) { (this->*Handler)(S); });
    };
    add(actPrevious, "actPrevious", "", "Previous Window [Up]", "", [](TObject*) { frmMain->nextimagewindow(false); });
    add(actNext, "actNext", "Display Next Window", "Next Window [Down]", "W",
        [](TObject*) { frmMain->nextimagewindow(true); });
    add(actRandom, "actRandom", "", "Randomly select Window [*]", "", [](TObject*) { frmMain->randomimagewindow(); });
    add(ActMainWindow, "ActMainWindow", "Display Main Window", "Main Window [Shift+W]", "Shift+W",
        [](TObject*) { frmMain->showmainwindow(); });
    add(actClose, "actClose", "Close Window", "Closes this Window [F4]", "Ctrl+F4", [this](TObject*) { Close(); });
    add(actZoomIn, "actZoomIn", "Zoom In", "Zoom In [+]", "", method(&TfrmNewWindow::actZoomInOutExecute));
    add(actZoomOut, "actZoomOut", "Zoom Out", "Zoom Out [-]", "", method(&TfrmNewWindow::actZoomInOutExecute));
    add(actStopLoading, "actStopLoading", "Cancel Loading", "Cancels Image loading [0]", "F8",
        method(&TfrmNewWindow::actStopLoadingExecute));
    add(actShrinkToFit, "actShrinkToFit", "Shrink to Window", "", "", method(&TfrmNewWindow::actFitExecute));
    add(actStretchToFit, "actStretchToFit", "Stretch to Window", "", "", method(&TfrmNewWindow::actFitExecute));
    add(actWrapText, "actWrapText", "Wrap Text", "", "", method(&TfrmNewWindow::actWrapTextExecute));
    // Its handler does nothing. It is the action behind mkZoom and puzoom, whose submenus are
    // filled when their menus pop up.
    add(actZoom, "actZoom", "Zoom", "", "", [](TObject*) {});
    add(actMainToolbar, "actMainToolbar", "Show Main Toolbar", "", "", method(&TfrmNewWindow::actBarExecute));
    add(actMMToolbar, "actMMToolbar", "Show Multimedia Toolbar", "", "", method(&TfrmNewWindow::actBarExecute));
    add(actStatusBar, "actStatusBar", "Show Status Bar", "", "", method(&TfrmNewWindow::actBarExecute));
    add(actSaveSettings, "actSaveSettings", "Save Current Window Size as Default",
        "Saves current Window settings as the default", "Ctrl+S", method(&TfrmNewWindow::actSaveSettingsExecute));
    add(actResetSettings, "actResetSettings", "Reset Display Settings", "", "Escape",
        method(&TfrmNewWindow::actResetSettingsExecute));
    // The print runs between BeginDialogDisplay and EndDialogDisplay. The catch-all means
    // EndDialogDisplay still runs when printing throws.
    add(actPrint, "actPrint", "", "Print the current file  [Ctrl+P]", "Ctrl+P", [this](TObject*) {
        frmMain->BeginDialogDisplay(false, false, false);
        try {
            frmMain->PrintFile(NewWinFile, imgNewImage, RTFPanel, false);
        } catch (...) {}
        frmMain->EndDialogDisplay(false, false, false, false, false);
    });
    add(actBookmark, "actBookmark", "", "Add a bookmark to this file to your current Bookmark list [B]", "Ctrl+B",
        method(&TfrmNewWindow::actBookmarkExecute));
    add(actFileInfo, "actFileInfo", "", "Show information on this file", "Alt+Enter",
        [this](TObject*) { frmMain->ShowFileInformation(NewWinFile, imgimageio, MMPanel, RTFPanel, ShowWeb, false); });
    add(actPlay, "actPlay", "", "Play", "", [this](TObject*) {
        // Does nothing while the main window's SuppressChangeEvents is set. MMPanelStatusChanged
        // sets it while it changes these actions' checks.
        if (!frmMain->SuppressChangeEvents) MMPanel->Play();
    });
    add(actPause, "actPause", "", "Pause", "", [this](TObject*) {
        if (!frmMain->SuppressChangeEvents) MMPanel->TogglePause();
    });
    add(actStop, "actStop", "", "Stop", "", [this](TObject*) {
        if (!frmMain->SuppressChangeEvents) MMPanel->Stop();
    });
    add(actRewind, "actRewind", "", "Rewind", "", [this](TObject*) { MMPanel->StepBack(); });
    add(actFF, "actFF", "", "Fast Forward", "", [this](TObject*) { MMPanel->StepForward(); });
    add(actLoop, "actLoop", "", "Loop File", "", method(&TfrmNewWindow::actLoopExecute));
    // Group 1 makes play, pause and stop exclusive: checking one unchecks the other two.
    for (TAction* a : {actPlay, actPause, actStop}) a->SetGroupIndex(1);
}

void TfrmNewWindow::BuildBars() {
    // One place on a bar: the button, the action it follows (of this window, else the main
    // window's) and the glyph it borrows from the main window's buttons.
    struct TItem {
        // Name "-" or "SepStop" makes a separator. "lblmmstatus" and "trkmm" reparent the existing
        // controls. Any other name makes a button.
        const char* Name;
        const char* Action;
        const char* Glyph;
    };
    auto bar = [&](const char* Name, const char* Caption, Integer Row, TLabel*& Title, const char* TitleText,
                   std::initializer_list<TItem> Items) {
        auto* b = new TToolbarX(this);
        b->SetName(Name);
        b->SetCaption(Caption);
        b->SetShowHint(true);
        b->SetDockRow(Row);
        Title = new TLabel(this);
        // Only "tbrMain" gets the title name lblMainTitle; every other bar's title is named
        // lblMMTitle.
        Title->SetName(std::string(Name) == "tbrMain" ? "lblMainTitle" : "lblMMTitle");
        Title->SetCaption(TitleText);
        Title->SetLayout(tlCenter);
        Title->SetParent(b);
        for (const TItem& item : Items) {
            const std::string name = item.Name;
            if (name == "-" || name == "SepStop") {
                auto* sep = new TToolbarSepX(this);
                if (name == "SepStop") {
                    sep->SetName(name);
                    // SepStop is kept so LoadFile can hide it with the stop button after a load.
                    SepStop = sep;
                }
                sep->SetParent(b);
                continue;
            }
            if (name == "lblmmstatus" || name == "trkmm") {
                // These two controls must exist before the multimedia bar is built, which is why
                // they are created before either bar.
                if (name == "lblmmstatus") lblmmstatus->SetParent(b);
                if (name == "trkmm") trkmm->SetParent(b);
                continue;
            }
            auto* button = new TToolbarButtonX(this);
            button->SetName(name);
            button->SetBounds(0, 0, 23, 22);
            button->SetDisplayMode(dmGlyphOnly);
            // The main window's button of the glyph lends it (the pixels are shared); drawn
            // afresh only when that button has none.
            auto* lender = *item.Glyph && frmMain ? dynamic_cast<TToolbarButtonX*>(frmMain->FindComponent(item.Glyph))
                                                 : nullptr;
            TBitmap glyph;
            if (lender && !lender->GetGlyph()->GetEmpty())
                button->SetGlyph(lender->GetGlyph());
            else if (*item.Glyph && DrawToolbarGlyph(item.Glyph, glyph))
                button->SetGlyph(&glyph);
            // An action is looked up first on this window, then on the main window. Names such as
            // actCloseAllSecondaryWindows or actMute resolve only there. A name found on neither
            // leaves the button without an action.
            if (*item.Action) {
                TComponent* action = FindComponent(item.Action);
                if (!action && frmMain) action = frmMain->FindComponent(item.Action);
                if (auto* a = dynamic_cast<TBasicAction*>(action)) button->SetAction(a);
            }
            button->SetParent(b);
        }
        // Both bars go on the top dock; their rows are 0 (main) and 1 (multimedia).
        b->SetParent(dckTop);
        return b;
    };
    lblmmstatus = new TLabel(this);
    lblmmstatus->SetName("lblmmstatus");
    lblmmstatus->SetCaption("");
    trkmm = new TTrackBar(this);
    trkmm->SetName("trkmm");
    trkmm->SetWidth(120);
    trkmm->OnChange = [this](TObject* S) { trkmmChange(S); };
    tbrMain = bar("tbrMain", "Main Toolbar", 0, lblMainTitle, " Main:  ",
                  {{"btnPrevious", "actPrevious", "btnPreviousFile"},
                   {"btnNext", "actNext", "btnNextFile"},
                   {"btnRandom", "actRandom", "btnRandomFile"},
                   {"btnMainWindow", "ActMainWindow", "btnnewwin"},
                   {"-", "", ""},
                   {"btnZoomOut", "actZoomOut", "btnzoomout"},
                   {"btnZoomIn", "actZoomIn", "btnzoomin"},
                   {"btnDragImage", "", "btnImageDragger"},
                   {"btnSelectZoom", "", "btnZoomSelect"},
                   {"btnzoomimage", "", "btnzoomin"},
                   {"SepStop", "", ""},
                   {"btnStop", "actStopLoading", "btnstop"},
                   {"-", "", ""},
                   {"btnBookmark", "actBookmark", "btnbookmark"},
                   {"btnAddAll", "actAddAllToBookmarks", "btnbookmark"},
                   {"btnFileInfo", "actFileInfo", "btnFileInfo"},
                   {"btnPrint", "actPrint", "btnprint"},
                   {"-", "", ""},
                   {"btnHelp", "", "btnHelp"},
                   {"btnCloseAll", "actCloseAllSecondaryWindows", "btnDelete"},
                   {"btnClose", "actClose", "btnclose"}});
    tbrMM = bar("tbrMM", "Multimedia Toolbar", 1, lblMMTitle, " Multimedia:  ",
                {{"btnPlay", "actPlay", "btnMMPlay"},
                 {"btnStopMedia", "actStop", "btnMMStop"},
                 {"btnRewind", "actRewind", "btnMMRewind"},
                 {"btnPause", "actPause", "btnMMPause"},
                 {"btnFF", "actFF", "btnMMFF"},
                 {"-", "", ""},
                 {"lblmmstatus", "", ""},
                 {"trkmm", "", ""},
                 {"-", "", ""},
                 {"btnMute", "actMute", "btnMute"},
                 {"btnVolumeDown", "actVolumeDown", "btnzoomout"},
                 {"btnVolumeUp", "actVolumeUp", "btnzoomin"},
                 {"btnLoop", "actLoop", "btnMMLoop"}});
    // These names must match the items above. A mismatch leaves a null pointer that the next lines
    // dereference.
    btnDragImage = dynamic_cast<TToolbarButtonX*>(FindComponent("btnDragImage"));
    btnSelectZoom = dynamic_cast<TToolbarButtonX*>(FindComponent("btnSelectZoom"));
    btnzoomimage = dynamic_cast<TToolbarButtonX*>(FindComponent("btnzoomimage"));
    btnStop = dynamic_cast<TToolbarButtonX*>(FindComponent("btnStop"));
    btnDragImage->SetHint("Hand");
    btnzoomimage->SetVisible(false);
    // Group 1 makes the three mouse-mode buttons exclusive. Their one click handler checks which
    // is down.
    for (TToolbarButtonX* tool : {btnDragImage, btnSelectZoom, btnzoomimage}) {
        tool->SetGroupIndex(1);
        tool->OnClick = [this](TObject* S) { btnDragImageClick(S); };
    }
    // Hand mode is the default, matching the miScroll interaction set in BuildControls.
    btnDragImage->SetDown(true);
    if (auto* help = dynamic_cast<TToolbarButtonX*>(FindComponent("btnHelp")))
        help->OnClick = [](TObject*) { Application->HelpContext(NewWindowHelpContext); };
}

void TfrmNewWindow::BuildMenus() {
    auto popup = [&](const char* Name) {
        auto* menu = new TPopupMenu(this);
        menu->SetName(Name);
        return menu;
    };
    // The action is set before the caption, so a non-empty caption overrides the action's. A
    // caption of "-" makes a separator.
    auto item = [&](TMenuItem* Parent, const char* Name, const char* Caption, TAction* Action = nullptr) {
        auto* i = new TMenuItem(this);
        if (*Name) i->SetName(Name);
        if (Action) i->SetAction(Action);
        if (*Caption) i->SetCaption(Caption);
        Parent->Add(i);
        return i;
    };
    PopNewWin = popup("PopNewWin");
    PopNewWin->OnPopup = [this](TObject* S) { PopNewWinPopup(S); };
    TMenuItem* root = PopNewWin->GetItems();
    item(root, "mkStretch", "", actStretchToFit);
    item(root, "mkShrink", "", actShrinkToFit);
    mkZoom = item(root, "mkZoom", "", actZoom);
    item(root, "mkWrap", "", actWrapText);
    item(root, "", "-");
    item(root, "mkNextWindow", "", actNext);
    item(root, "mkMainWindow", "", ActMainWindow);
    item(root, "mkCloseWindow", "", actClose);
    // The close-all item is added only when the main window has that action.
    if (auto* closeAll = dynamic_cast<TBasicAction*>(frmMain->FindComponent("actCloseAllSecondaryWindows")))
        item(root, "mkCloseAll", "", static_cast<TAction*>(closeAll));
    item(root, "", "-");
    TMenuItem* display = item(root, "mkDisplaySettings", "Display Settings");
    item(display, "mkMainToolbar", "", actMainToolbar);
    item(display, "mkMMToolbar", "", actMMToolbar);
    item(display, "mkStatusBar", "", actStatusBar);
    item(display, "", "-");
    item(display, "mkResetSettings", "", actResetSettings);
    item(display, "mkSaveSettings", "", actSaveSettings);
    imgNewImage->SetPopupMenu(PopNewWin);

    popStretch = popup("popStretch");
    popStretch->OnPopup = [this](TObject* S) { popStretchPopup(S); };
    pukStretch = item(popStretch->GetItems(), "pukStretch", "", actStretchToFit);
    pukShrink = item(popStretch->GetItems(), "pukShrink", "", actShrinkToFit);
    item(popStretch->GetItems(), "pukWrap", "", actWrapText);
    puzoom = item(popStretch->GetItems(), "puzoom", "", actZoom);

    // The first item follows the fit action. "Zoom to 100%" carries tag 100. "Custom Zoom.." keeps
    // tag 0, so mkZoomClick asks for a value.
    auto zoomMenu = [&](const char* Name, TAction* Fit) {
        TPopupMenu* menu = popup(Name);
        item(menu->GetItems(), "", "", Fit);
        TMenuItem* hundred = item(menu->GetItems(), "", "Zoom to 100%");
        hundred->SetTag(100);
        hundred->OnClick = [this](TObject* S) { mkZoomClick(S); };
        item(menu->GetItems(), "", "Custom Zoom..")->OnClick = [this](TObject* S) { mkZoomClick(S); };
        return menu;
    };
    // Zoom in's drop-down offers stretch-to-fit; zoom out's offers shrink-to-fit.
    popZoomIn = zoomMenu("popZoomIn", actStretchToFit);
    popZoomOut = zoomMenu("popZoomOut", actShrinkToFit);
    if (auto* in = dynamic_cast<TToolbarButtonX*>(FindComponent("btnZoomIn"))) in->SetDropdownMenu(popZoomIn);
    if (auto* out = dynamic_cast<TToolbarButtonX*>(FindComponent("btnZoomOut"))) out->SetDropdownMenu(popZoomOut);
}

// ---------------------------------------------------------------------------------------------
// Starting

void TfrmNewWindow::FormCreate(TObject* Sender) {
    // Any failure while starting is reported as a warning. Chkloading is cleared so a later close
    // frees the window.
    try {
        dostart();
    } catch (...) {
        MessageDlg("Error showing new window", mtWarning, {mbOK}, 0);
        Chkloading = false;
    }
}

void TfrmNewWindow::dostart() {
    // Runs only while Chkcreating is set. It clears the flag at the end, even after an error, and
    // from then on MainPanelResize reacts.
    if (!Chkcreating) return;
    TfrmMain* main = Main();
    try {
        // The window copies the main window's title visibility and top-dock background.
        if (main->lbltitle && !main->lbltitle->GetVisible()) {
            lblMainTitle->SetVisible(false);
            lblMMTitle->SetVisible(false);
        }
        if (main->dckTop && main->dckTop->GetBackground() && !main->dckTop->GetBackground()->GetEmpty())
            dckTop->SetBackground(main->dckTop->GetBackground());
        main->showwarning(8, true, true, NewWindowHelpContext);
        const TLumoraSettings& s = main->Settings;
        const bool mainShowsMedia = main->DisplayMode() == 2;
        ImageStretch = s.ImageStretch;
        ImageShrink = s.ImageShrink;
        VideoStretch = s.VideoStretch;
        VideoShrink = s.VideoShrink;
        // With the main window's DisplayMode at 2, the loop state is copied to this window's
        // player; otherwise the zoom filter is set.
        if (mainShowsMedia) {
            actLoop->SetChecked(main->actMMLoop->GetChecked());
            MMPanel->SetLoop(actLoop->GetChecked());
        } else {
            // ZoomQuality 0 gives no filter. A value of 1 gives a delayed Lanczos3 filter, and 2
            // or more applies it at once.
            imgNewImage->SetZoomFilter(s.ZoomQuality != 0 ? rfLanczos3 : rfNone);
            imgNewImage->SetDelayZoomFilter(s.ZoomQuality <= 1);
        }
        // A zero BackgroundColour keeps the view's built-in background.
        if (s.BackgroundColour != 0) imgNewImage->SetBackground(s.BackgroundColour);
        NewWinFile = main->CurrentFile;
        SetCaption("Lumora - " + NewWinFile.Name);

        TViewerSizeInput in;
        in.FullSizeSetting = s.NewWindowFullSize;
        in.MainShowsImage = main->DisplayMode() == 0 && main->CurrentFile.FileType == lmImage && main->imgimage &&
                            main->imgimage->GetBitmap();
        if (in.MainShowsImage) {
            in.ImageWidth = main->imgimage->GetBitmap()->GetWidth();
            in.ImageHeight = main->imgimage->GetBitmap()->GetHeight();
        }
        in.StoredWidth = s.NewWindowWidth;
        in.StoredHeight = s.NewWindowHeight;
        // The bars are shown or hidden from the stored settings before the dock sizes are read.
        // Their visibility changes the docks' heights.
        UpdateToolbarDisplay(true);
        in.DockTop = dckTop->GetHeight();
        // The status bar's height is counted only when it is visible.
        in.DockBottom = dckBottom->GetHeight() + (Statusbar->GetVisible() ? Statusbar->GetHeight() : 0);
        in.DockLeft = dckLeft->GetWidth();
        in.DockRight = dckRight->GetWidth();
        in.Left = GetLeft();
        in.Top = GetTop();
        // The frame is the outer size minus the client size. It converts between the two sizes the
        // calculation may give.
        in.FrameWidth = GetWidth() - GetClientWidth();
        in.FrameHeight = GetHeight() - GetClientHeight();
        in.ScreenWidth = Screen->GetWidth();
        in.ScreenHeight = Screen->GetHeight();
        const TViewerSize size = NewViewerWindowSize(in);
        // Stored sizes set the outer window. Fitted sizes set the client area, so the picture area
        // matches. vsInitial keeps the poDefault size.
        switch (size.Kind) {
            case TViewerSize::vsMaximised: SetWindowState(wsMaximized); break;
            case TViewerSize::vsStored:
                SetHeight(size.Height);
                SetWidth(size.Width);
                break;
            case TViewerSize::vsFitted:
                SetClientHeight(size.Height);
                SetClientWidth(size.Width);
                break;
            case TViewerSize::vsInitial: break;
        }
        LoadFile();
    } catch (...) {
        MessageDlg("Error displaying new window!", mtError, {mbOK}, 0);
        Chkloading = false;
    }
    Chkcreating = false;
}

// ---------------------------------------------------------------------------------------------
// Loading

void TfrmNewWindow::LoadFile() {
    UpdateButtons(this);
    // A file with no name closes the window at once. Chkloading is cleared first so FormClose
    // frees the window instead of turning the close into a cancel.
    if (NewWinFile.FullName.empty()) {
        Chkloading = false;
        LoadFailed = true;
        Close();
        return;
    }
    TfrmMain* main = Main();
    bool shown = false;
    try {
        if (NewWinFile.FileType == lmText && main->RTFPanel) RTFPanel->SetWordWrap(main->actWrapText->GetChecked());
        // With a null Sender, no button is pressed; the mouse mode follows whichever tool button
        // is already down.
        if (main->DisplayMode() == 0 && main->CurrentFile.FileType == lmImage) btnDragImageClick(nullptr);
        // While loading, spnZoom is -1, so a zoom step starts from the view's own zoom.
        // ShowTheFile replaces it with the default code on success.
        spnZoom = -1;
        shown = ShowTheFile();
    } catch (...) {
        shown = false;
    }
    if (!shown) {
        // A load the user cancelled closes the window without a message.
        Screen->SetCursor(crDefault);
        // The tail below runs after a failure too, so the stop button, separator and progress bar
        // are hidden either way.
        if (!Chkcancelled && !Application->GetTerminated())
            MessageDlg("Error loading file into new window.", mtWarning, {mbOK}, 0);
        Chkloading = false;
        LoadFailed = true;
        // Chkloading was cleared just above, so this close frees the window rather than being
        // turned into a cancel.
        Close();
    }
    btnStop->SetVisible(false);
    SepStop->SetVisible(false);
    pbrload->SetVisible(false);
    Chkloading = false;
    Screen->SetCursor(crDefault);
    SetCaption("Lumora - " + NewWinFile.Name);
    UpdateButtons(this);
}

// Used when the file moves: the record is rebuilt from the new path and the caption and status
// label follow it.
void TfrmNewWindow::FileMoved(const std::string& NewName) {
    FileRecordFromPath(NewWinFile, NewName);
    SetCaption("Lumora - " + NewWinFile.Name);
    lblfile->SetCaption("  " + NewName);
}

// Returns false for a missing file, an aborted image load, a failed text load, media that is not
// ready, or a page that will not open. A file of any other type shows nothing, yet counts as
// shown. The facts gathered here feed FileLabelFor for the status label.
bool TfrmNewWindow::ShowTheFile() {
    TfrmMain* main = Main();
    const std::string& name = NewWinFile.FullName;
    // The plain path shows while loading and is replaced by the fuller label once the file is in.
    lblfile->SetCaption("  " + name);
    if (!FileExists(name)) return false;
    TFileFacts facts;
    facts.Kind = NewWinFile.FileType;
    facts.FullName = name;
    facts.Size = FileSize(name);
    facts.SizeDetailLevel = main->Settings.FileSizeDetailLevel;
    switch (NewWinFile.FileType) {
        case lmImage: {
            ShowPanel(imgNewImage);
            imgNewImage->SetAutoStretch(ImageStretch);
            imgNewImage->SetAutoShrink(ImageShrink);
            // The main window's picture of this file, when it is what a load would give, is shown
            // as it is: its pixels are shared, not decoded and held a second time.
            if (TImagoIO* shown = main->SharablePicture(name))
                imgimageio->ShareLoadOf(shown);
            else if (NewWinFile.HasFalseExtension)
                main->ImgFunc->LoadByDetectedFormat(imgimageio, name);
            else
                main->ImgFunc->LoadIOFromFile(imgimageio, name, false);
            // Set by imgimageProgress after a cancel; the load counts as failed.
            if (imgimageio->GetAborting()) return false;
            TImageProperties props;
            main->ImgFunc->GetIOImageProperties(imgimageio, props);
            facts.Width = props.Width;
            facts.Height = props.Height;
            facts.Bits = props.BitDepth;
            break;
        }
        case lmText: {
            ShowPanel(RTFShowPanel);
            // A close of the window meanwhile asks the load to stop, and the window goes.
            if (!main->LoadTextInto(RTFPanel, name, [this] { return !Chkcancelled; })) return false;
            facts.Chars = RTFPanel->GetTextLength();
            facts.Lines = RTFPanel->GetLineCount();
            break;
        }
        case lmSound:
        case lmVideo: {
            ShowPanel(MMPanel);
            MMPanel->SetDefaultZoom(main->Settings.DefaultVideoZoom);
            MMPanel->PlayFile(name);
            if (MMPanel->GetFileName().empty() || MMPanel->GetPlayer()->GetMode() == mpNotReady) return false;
            TMultiMediaProperties props;
            MMPanel->GetProperties(props);
            facts.LengthText = props.Length;
            facts.MediaWidth = props.Width;
            facts.MediaHeight = props.Height;
            break;
        }
        case lmOffice:
            ShowPanel(ShowWeb);
            if (!ShowWeb->Navigate(name)) return false;
            break;
        default: break;
    }
    // Chkloading is cleared before the display update, the same state MainPanelResize needs before
    // it will update.
    spnZoom = DefaultZoom();
    Chkloading = false;
    _updatedisplaysize();
    const TFileLabel label = FileLabelFor(facts);
    lblfile->SetCaption(label.Text);
    lblfile->SetHint(label.Hint);
    return true;
}

// All four views fill MainPanel, so the chosen one is raised as well as shown.
void TfrmNewWindow::ShowPanel(TControl* Control) {
    for (TControl* c : std::initializer_list<TControl*>{imgNewImage, MMPanel, RTFShowPanel, ShowWeb})
        if (c != Control) c->SetVisible(false);
    Control->SetVisible(true);
    Control->BringToFront();
}

void TfrmNewWindow::imgimageProgress(TObject* Sender, Integer Percent) {
    // The decoders report every row: the window follows each new percentage (and a cancel).
    if (Percent == FLoadPercent && !Chkcancelled) return;
    FLoadPercent = Percent;
    Screen->SetCursor(crHourGlass);
    SetCaption("Loading: " + IntToStr(Percent) + "%");
    pbrload->SetPosition(Percent);
    pbrload->SetVisible(true);
    // Lets a cancel click or key be handled during the load. A cancel pending then reaches the
    // decoder as an abort on this same call.
    Application->ProcessMessages();
    if (Chkcancelled) imgimageio->SetAborting(true);
}

void TfrmNewWindow::actStopLoadingExecute(TObject* Sender) {
    Chkcancelled = true;
    // The third request also clears Chkloading. If the load never stops, the next close then frees
    // the window.
    if (++CancelCount >= 3) Chkloading = false;
}

// ---------------------------------------------------------------------------------------------
// Closing and activation

void TfrmNewWindow::FormClose(TObject* Sender, TCloseAction& Action) {
    try {
        // During a load, a close only asks the load to stop and the window stays (caNone).
        // LoadFile's failure path then closes it.
        if (Chkloading) {
            Action = caNone;
            actStopLoadingExecute(this);
            return;
        }
        if (MMPanel->GetVisible()) MMPanel->CloseMedia();
        // caFree destroys the window once it closes.
        Action = caFree;
    } catch (...) {
        MessageDlg("Error!  Closing Window..", mtError, {mbOK}, 0);
        Action = caFree;
    }
}

void TfrmNewWindow::FormActivate(TObject* Sender) {
    // While this window is active, the main window stops previewing keys, so it does not act on
    // them too; deactivation restores that.
    if (frmMain) frmMain->SetKeyPreview(false);
}

void TfrmNewWindow::FormDeactivate(TObject* Sender) {
    if (frmMain) frmMain->SetKeyPreview(true);
}

// ---------------------------------------------------------------------------------------------
// Zoom and fit

Integer TfrmNewWindow::DefaultZoom() const {
    return DefaultZoomCode(NewWinFile.FileType, ImageStretch, ImageShrink, VideoStretch, VideoShrink);
}

// spnZoom is a fit code (zcFit, zcStretchOnly, zcShrinkOnly, zcDefault) or a positive percentage.
void TfrmNewWindow::_updatedisplaysize() {
    const TLMFileTypes kind = NewWinFile.FileType;
    const bool stretch = spnZoom == zcFit || spnZoom == zcStretchOnly;
    const bool shrink = spnZoom == zcFit || spnZoom == zcShrinkOnly;
    SetZoomStatusImage();
    if (kind == lmText) {
        lblzoom->SetCaption(actWrapText->GetChecked() ? "Wrap: On" : "Wrap: Off");
    } else if (kind == lmImage) {
        // For images, zcDefault shows 100% and a positive value shows that percentage. Any other
        // code sets the view's auto-fit flags and shows the zoom the view worked out.
        if (spnZoom == zcDefault || spnZoom > 0) {
            DoZoom(spnZoom > 0 ? spnZoom : 100);
        } else {
            imgNewImage->SetAutoStretch(stretch);
            imgNewImage->SetAutoShrink(shrink);
            imgNewImage->Update();
            lblzoom->SetCaption(ZoomLabelText(imgNewImage->GetZoom()));
        }
    } else if (kind == lmVideo) {
        MMPanel->SetStretchToFit(stretch);
        MMPanel->SetShrinkToFit(shrink);
        // Video takes the fit flags every time, but changes its zoom only for zcDefault or a fixed
        // percentage.
        if (spnZoom == zcDefault)
            MMPanel->SetZoom(Main()->Settings.DefaultVideoZoom);
        else if (spnZoom > 0)
            MMPanel->SetZoom(spnZoom);
        lblzoom->SetCaption(ZoomLabelText(MMPanel->GetZoom()));
    } else {
        lblzoom->SetCaption("");
    }
    // The fit actions' checks follow the stored flags for the file's kind, not spnZoom.
    actStretchToFit->SetChecked(kind == lmVideo ? VideoStretch : ImageStretch);
    actShrinkToFit->SetChecked(kind == lmVideo ? VideoShrink : ImageShrink);
}

void TfrmNewWindow::SetZoomStatusImage() {
    const TLMFileTypes kind = NewWinFile.FileType;
    Integer index = -1;
    if (kind == lmImage || kind == lmVideo) {
        const bool stretch = kind == lmVideo ? VideoStretch : ImageStretch;
        const bool shrink = kind == lmVideo ? VideoShrink : ImageShrink;
        // Image or video: shrink only gives icon 0, stretch only 1, both 2, and neither -1. Text
        // with wrap on gives 3. At -1 the icon stays visible but blank.
        index = stretch && shrink ? 2 : shrink ? 0 : stretch ? 1 : -1;
    } else if (kind == lmText) {
        index = actWrapText->GetChecked() ? 3 : -1;
    } else {
        // Other kinds hide the icon, and ImgplMouseDown then ignores presses on the status area.
        imgNewWinZoomStatus->SetVisible(false);
        return;
    }
    imgNewWinZoomStatus->SetVisible(true);
    TPicture* picture = imgNewWinZoomStatus->GetPicture();
    if (index < 0 || !Main()->ilstZoomStatus) {
        picture->SetGraphic(nullptr);
        return;
    }
    TBitmap bitmap;
    Main()->ilstZoomStatus->GetBitmap(index, &bitmap);
    picture->SetBitmap(&bitmap);
}

// A fixed zoom turns off both auto fits first, so the view keeps the percentage given.
void TfrmNewWindow::DoZoom(Integer Zoom) {
    if (NewWinFile.FileType == lmVideo) {
        MMPanel->SetStretchToFit(false);
        MMPanel->SetShrinkToFit(false);
        MMPanel->SetZoom(Zoom);
    } else {
        imgNewImage->SetAutoStretch(false);
        imgNewImage->SetAutoShrink(false);
        imgNewImage->SetZoom(Zoom);
    }
    lblzoom->SetCaption(ZoomLabelText(Zoom));
}

void TfrmNewWindow::MainPanelResize(TObject* Sender) {
    // Resizes during start-up and loading are ignored, so no zoom is applied before the file is
    // in.
    if (!Chkcreating && !Chkloading) _updatedisplaysize();
}

void TfrmNewWindow::actZoomInOutExecute(TObject* Sender) {
    const bool in = Sender == actZoomIn;
    const bool video = NewWinFile.FileType == lmVideo;
    if (NewWinFile.FileType != lmImage && !video) return;
    // Steps from the fixed zoom when spnZoom holds one, else from the zoom the view or player
    // shows now.
    const Integer from = spnZoom >= 0 ? spnZoom : video ? MMPanel->GetZoom() : imgNewImage->GetZoom();
    const Integer to = ZoomStep(in, from);
    // ZoomStep returning the same value means the limit is reached, and nothing changes.
    if (to == from) return;
    if (!video && in) {
        // The view draws at most ImgMaxZoomedSize pixels a side.
        TBitmap* bitmap = imgNewImage->GetBitmap();
        // Int64 keeps side * to from overflowing, and the 1 guards an empty bitmap. For example, a
        // 4000-pixel side at 400% asks for 16000 pixels and is refused if that exceeds
        // ImgMaxZoomedSize.
        const Int64 side = std::max<Int64>({bitmap->GetWidth(), bitmap->GetHeight(), 1});
        if (side * to / 100 > ImgMaxZoomedSize) return;
    }
    spnZoom = to;
    DoZoom(spnZoom);
}

void TfrmNewWindow::actFitExecute(TObject* Sender) {
    auto* action = static_cast<TAction*>(Sender);
    // The check is toggled by hand; the flag stored is the video or image one by the file's kind.
    action->SetChecked(!action->GetChecked());
    const bool video = NewWinFile.FileType == lmVideo;
    if (action == actStretchToFit)
        (video ? VideoStretch : ImageStretch) = action->GetChecked();
    else
        (video ? VideoShrink : ImageShrink) = action->GetChecked();
    // Recomputing the default zoom drops any fixed percentage, so the new fit takes effect.
    spnZoom = DefaultZoom();
    _updatedisplaysize();
}

void TfrmNewWindow::actWrapTextExecute(TObject* Sender) {
    actWrapText->SetChecked(!actWrapText->GetChecked());
    RTFPanel->SetWordWrap(actWrapText->GetChecked());
    _updatedisplaysize();
}

void TfrmNewWindow::PopNewWinPopup(TObject* Sender) {
    // After the main window fills the zoom submenu, each item other than a separator is pointed at
    // this window's mkZoomClick.
    Main()->GenerateZoomMenuItems(mkZoom, 0);
    for (int i = 0; i < mkZoom->GetCount(); ++i)
        if (mkZoom->GetItem(i)->GetCaption() != "-")
            mkZoom->GetItem(i)->OnClick = [this](TObject* S) { mkZoomClick(S); };
}

void TfrmNewWindow::popStretchPopup(TObject* Sender) {
    Main()->GenerateZoomMenuItems(puzoom, 0);
    for (int i = 0; i < puzoom->GetCount(); ++i)
        if (puzoom->GetItem(i)->GetCaption() != "-")
            puzoom->GetItem(i)->OnClick = [this](TObject* S) { mkZoomClick(S); };
}

void TfrmNewWindow::mkZoomClick(TObject* Sender) {
    auto* component = dynamic_cast<TComponent*>(Sender);
    // A tag of 1 or more is the percentage itself, such as 100 from "Zoom to 100%". A tag of 0
    // asks for a value.
    if (component && component->GetTag() >= 1) {
        spnZoom = component->GetTag();
        DoZoom(spnZoom);
        return;
    }
    // The dialog starts from the fixed zoom, or 100 when there is none. A result of 0 or less
    // leaves the zoom as it was.
    const Integer zoom = Main()->AskCustomZoom(spnZoom > 0 ? spnZoom : 100);
    if (zoom <= 0) return;
    spnZoom = zoom;
    DoZoom(spnZoom);
}

void TfrmNewWindow::ImgplMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    if (!imgNewWinZoomStatus->GetVisible()) return;
    // From the label, the menu opens at the press point in screen coordinates. From the icon, it
    // opens 10 pixels in from the window's lower-left corner.
    if (Sender == lblzoom) {
        const TPoint p = lblzoom->ClientToScreen(TPoint(X, Y));
        popStretch->Popup(p.X, p.Y);
    } else {
        popStretch->Popup(GetLeft() + 10, GetTop() + GetHeight() - 10);
    }
}

void TfrmNewWindow::imgNewImageViewChange(TObject* Sender, Integer Change) {
    // Shows the zoom the view actually uses, including one reached by auto fit or select-zoom.
    lblzoom->SetCaption("Zoom: " + IntToStr(imgNewImage->GetZoom()) + "%");
}

void TfrmNewWindow::imgNewImageMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X,
                                         Integer Y) {
    // In select-zoom mode, a press turns off both auto fits so the zoom chosen by the selection is
    // not refitted.
    if (!btnSelectZoom->GetDown()) return;
    imgNewImage->SetAutoStretch(false);
    imgNewImage->SetAutoShrink(false);
}

void TfrmNewWindow::btnDragImageClick(TObject* Sender) {
    // The pressed button is put down, which lifts the other grouped tools. With no button down at
    // all, hand mode is restored below.
    if (auto* button = dynamic_cast<TToolbarButtonX*>(Sender)) button->SetDown(true);
    if (btnSelectZoom->GetDown()) {
        imgNewImage->SetMouseInteract(TImgMouseInteract{miSelectZoom});
        imgNewImage->SetCursor(crImgZoomIn);
    } else if (btnzoomimage->GetDown()) {
        imgNewImage->SetMouseInteract(TImgMouseInteract{miZoom, miScroll});
        imgNewImage->SetCursor(crImgZoomIn);
    } else {
        btnDragImage->SetDown(true);
        imgNewImage->SetMouseInteract(TImgMouseInteract{miScroll});
        imgNewImage->SetCursor(crImgHand);
    }
}

// ---------------------------------------------------------------------------------------------
// Bars, commands and settings

void TfrmNewWindow::UpdateToolbarDisplay(bool Reload) {
    TLumoraSettings& s = Main()->Settings;
    // With Reload, the bar flags and icon setting are read from the stored settings; without it,
    // the window's own toggles are applied.
    if (Reload) {
        FStatusBarOn = s.ToolbarVisible[RowStatusBar];
        FMainBarOn = s.ToolbarVisible[RowMainBar];
        FMMBarOn = s.ToolbarVisible[RowMMBar];
        ShowIcon = s.ShowNewWindowIcon;
    }
    actStatusBar->SetChecked(FStatusBarOn);
    actMainToolbar->SetChecked(FMainBarOn);
    // Without the icon, the window gets the tool-window border.
    SetBorderStyle(ShowIcon ? bsSizeable : bsSizeToolWin);
    const TLMFileTypes kind = NewWinFile.FileType;
    // The media bar always shows for sound, and for video only when toggled on. Its action's check
    // follows the bar's actual visibility.
    tbrMM->SetVisible(kind == lmSound || (kind == lmVideo && FMMBarOn));
    Statusbar->SetVisible(FStatusBarOn);
    tbrMain->SetVisible(FMainBarOn);
    actMMToolbar->SetChecked(tbrMM->GetVisible());
}

void TfrmNewWindow::actBarExecute(TObject* Sender) {
    if (Sender == actMainToolbar) FMainBarOn = !FMainBarOn;
    if (Sender == actMMToolbar) FMMBarOn = !FMMBarOn;
    if (Sender == actStatusBar) FStatusBarOn = !FStatusBarOn;
    UpdateToolbarDisplay(false);
}

void TfrmNewWindow::actSaveSettingsExecute(TObject* Sender) {
    TLumoraSettings& s = Main()->Settings;
    // A state other than normal stores -999 in NewWindowHeight in place of the size and leaves
    // NewWindowWidth as it was.
    if (GetWindowState() != wsNormal) {
        s.NewWindowHeight = -999;
    } else {
        s.NewWindowHeight = GetHeight();
        s.NewWindowWidth = GetWidth();
    }
    s.ToolbarVisible[RowStatusBar] = FStatusBarOn;
    s.ToolbarVisible[RowMainBar] = FMainBarOn;
    s.ToolbarVisible[RowMMBar] = FMMBarOn;
    s.ShowNewWindowIcon = ShowIcon;
}

void TfrmNewWindow::actResetSettingsExecute(TObject* Sender) {
    TLumoraSettings& s = Main()->Settings;
    // Only the three bar rows are reset; the stored window size and icon setting stay. The reload
    // then applies them here.
    for (int row : {RowMainBar, RowMMBar, RowStatusBar}) s.ToolbarVisible[row] = true;
    UpdateToolbarDisplay(true);
}

void TfrmNewWindow::actBookmarkExecute(TObject* Sender) {
    // The bookmark file is marked changed only when AddBookmark succeeds.
    if (!dmTempDB->AddBookmark(NewWinFile, -1)) return;
    Main()->SetBookmarkFileChanged(true);
}

void TfrmNewWindow::actLoopExecute(TObject* Sender) {
    actLoop->SetChecked(!actLoop->GetChecked());
    MMPanel->SetLoop(actLoop->GetChecked());
}

void TfrmNewWindow::UpdateButtons(TObject* Sender) {
    const TLMFileTypes kind = NewWinFile.FileType;
    const bool zoomable = kind == lmImage || kind == lmVideo;
    for (TAction* a : {actZoom, actZoomIn, actZoomOut}) {
        a->SetVisible(zoomable);
        // The zoom actions show for images and video but stay disabled until the load is over.
        a->SetEnabled(!Chkloading);
    }
    btnDragImage->SetVisible(kind == lmImage);
    btnSelectZoom->SetVisible(kind == lmImage);
    actMMToolbar->SetEnabled(kind == lmVideo || kind == lmSound);
    actMMToolbar->SetChecked(tbrMM->GetVisible());
    actStopLoading->SetVisible(Chkloading);
    const bool text = kind == lmText;
    actShrinkToFit->SetVisible(!text);
    pukStretch->SetVisible(!text);
    actStretchToFit->SetVisible(!text);
    actWrapText->SetVisible(text);
    if (text) actWrapText->SetChecked(RTFPanel->GetWordWrap());
    // Printing is offered only for images and text.
    actPrint->SetEnabled(kind == lmImage || kind == lmText);
}

// ---------------------------------------------------------------------------------------------
// The media bar

void TfrmNewWindow::MMPanelStatusChanged(TObject* Sender) {
    // TSuppress holds SuppressChangeEvents for this scope. Check changes and the track bar's new
    // position then do not feed back into the player through the actions or trkmmChange.
    TSuppress suppress(Main()->SuppressChangeEvents);
    const Byte status = MMPanel->GetStatus();
    // Status 2 checks play, 3 pause and 1 stop. Status 1 also clears the time text and puts the
    // track bar back to 0.
    actPlay->SetChecked(status == 2);
    actPause->SetChecked(status == 3);
    actStop->SetChecked(status == 1);
    if (status == 1) {
        lblmmstatus->SetCaption("");
        trkmm->SetPosition(0);
    }
}

void TfrmNewWindow::MMPanelPositionChanged(TObject* Sender, const std::string& Status) {
    TSuppress suppress(Main()->SuppressChangeEvents);
    lblmmstatus->SetCaption("  " + Status + "  ");
    // Length and position are clamped to the Integer range the track bar takes. Ticks fall every
    // twentieth of the length, at least 1; a length of 10 gives 10 / 20 = 0, so 1.
    const Integer length = Integer(std::min<Int64>(MMPanel->GetLength(), 0x7FFFFFFF));
    trkmm->SetMax(length);
    trkmm->SetFrequency(std::max(1, length / 20));
    trkmm->SetPosition(Integer(std::min<Int64>(MMPanel->GetPosition(), 0x7FFFFFFF)));
}

void TfrmNewWindow::trkmmChange(TObject* Sender) {
    // Only a move the user makes seeks; moves made under TSuppress are ignored.
    if (!Main()->SuppressChangeEvents) MMPanel->PlayFromPosition(trkmm->GetPosition());
}

// ---------------------------------------------------------------------------------------------
// Keys and the wheel

std::vector<TWinControl*> TfrmNewWindow::ViewControls() const {
    // The order decides which view GiveKeyboardToView tries first.
    return {imgNewImage, MMPanel, RTFPanel, ShowWeb};
}

TKeyPlace TfrmNewWindow::KeyPlaceOf(TWinControl* Control, TWinControl** View) {
    if (View) *View = nullptr;
    // A null control or the window itself counts as the window's own place. A control outside this
    // window is Elsewhere.
    if (!Control || Control == this) return TKeyPlace::ViewerWindow;
    if (!ContainsControl(Control)) return TKeyPlace::Elsewhere;
    for (TWinControl* view : ViewControls()) {
        // A control counts when it is the view or lies inside one. A control inside the window but
        // in no view, such as one on a bar, ends as Elsewhere.
        if (!view || (view != Control && !view->ContainsControl(Control))) continue;
        // The text the window shows is read only, its view; a text box inside a view (the media
        // panel's) keeps its keys.
        if (view != RTFPanel && IsTextBox(Control)) return TKeyPlace::Elsewhere;
        if (View) *View = view;
        return TKeyPlace::ViewerWindow;
    }
    return TKeyPlace::Elsewhere;
}

TKeyPlace TfrmNewWindow::KeyPlace() {
    return KeyPlaceOf(GetFocus());
}

TWinControl* TfrmNewWindow::KeyboardForPress(TWinControl* Clicked) {
    TWinControl* view = nullptr;
    // Returns the view to focus after a press, or null when PressGivesKeyboard refuses that place.
    return PressGivesKeyboard(KeyPlaceOf(Clicked, &view)) ? view : nullptr;
}

void TfrmNewWindow::GiveKeyboardToView() {
    for (TWinControl* view : ViewControls()) {
        if (!view || !view->IsShowing() || !view->CanFocus()) continue;
        try {
            // The first view that is showing and can take focus is tried. The loop ends there even
            // when it refuses.
            SetActiveControl(view);
        } catch (const EInvalidOperation&) {
            // (Not on the screen: the keyboard stays where it is.)
        }
        return;
    }
}

void TfrmNewWindow::FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
    // A key the window runs as it comes up is the window's going down too: the control there
    // neither acts on it (the text's caret, the track bar) nor passes the keyboard on with it (an
    // arrow the picture does not want).
    if (ViewerWindowKeyAt(KeyPlace(), Key, Shift.Contains(ssCtrl))) Key = 0;
}

void TfrmNewWindow::FormKeyUp(TObject* Sender, Word& Key, TShiftState Shift) {
    // Modifiers come from the press recorded in OnShortCut, not from the state at release.
    Shift = ModifiersAtPress.Released(Key, Shift);
    const TViewerWindowKey* key = ViewerWindowKeyAt(KeyPlace(), Key, Shift.Contains(ssCtrl));
    if (!key) return;
    // Clearing Key stops the focused control acting on the release once the window runs the
    // command.
    Key = 0;
    RunViewerKey(key->Command);
}

void TfrmNewWindow::RunViewerKey(TViewerKeyCommand Command) {
    TfrmMain* main = Main();
    const bool media = NewWinFile.FileType == lmVideo || NewWinFile.FileType == lmSound;
    switch (Command) {
        case TViewerKeyCommand::PreviousWindow: main->nextimagewindow(false); break;
        case TViewerKeyCommand::NextWindow: main->nextimagewindow(true); break;
        // actStopLoading is passed as Sender, as if the action itself had run.
        case TViewerKeyCommand::CancelLoading: actStopLoadingExecute(actStopLoading); break;
        case TViewerKeyCommand::RandomWindow: main->randomimagewindow(); break;
        case TViewerKeyCommand::ZoomIn: actZoomInOutExecute(actZoomIn); break;
        case TViewerKeyCommand::ZoomOut: actZoomInOutExecute(actZoomOut); break;
        case TViewerKeyCommand::StretchToFit: actFitExecute(actStretchToFit); break;
        case TViewerKeyCommand::ShrinkToFit: actFitExecute(actShrinkToFit); break;
        case TViewerKeyCommand::Quieter:
        case TViewerKeyCommand::Louder:
            // The volume of the main window's mixer, whatever the main window shows meanwhile (its
            // own volume actions wait for media of its own, which opening this window unloaded).
            if (media && main->trkVol->GetEnabled())
                main->actVolume(Command == TViewerKeyCommand::Louder ? main->actVolumeUp : main->actVolumeDown);
            break;
    }
}

void TfrmNewWindow::FormMouseWheel(TObject* Sender, TShiftState Shift, Integer WheelDelta, TPoint MousePos,
                                   bool& Handled) {
    // With the setting off, the wheel is left to the control under the mouse.
    if (!Main()->Settings.UseMouseWheel) return;
    Handled = true;
    // Handled stops the view scrolling as well. Wheel down (negative delta) moves to the next
    // window, wheel up to the previous one.
    Main()->nextimagewindow(WheelDelta < 0);
}
