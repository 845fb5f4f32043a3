#pragma once
// A secondary viewer window: a top-level window of its own (no owner window, so the window
// manager lets it stand behind the main window), owned as a component by the main window, that
// shows one file for its whole life with its own image view, I/O component, media panel,
// rich-text and web panels, toolbars and status bar. It loads nothing by itself: the file goes
// into its controls the way the main window shows it, by the main window's rules and settings.
// The main window makes, steps through, lists, minimises and closes these windows
// (app/main_window_viewer_windows.cpp).

#include <string>
#include <vector>

#include "app/key_rules.h"
#include "catalogue/lm_types.h"
#include "framework/forms.h"

class TAction;
class TActionList;
class TDockX;
class TImage;
class TImagoIO;
class TImagoView;
class TLabel;
class TMMDisplay;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TProgressBar;
class TRichEdit;
class TShowHTML;
class TToolbarButtonX;
class TToolbarSepX;
class TToolbarX;
class TTrackBar;
class TfrmMain;

class TfrmNewWindow : public TForm {
    LUMORA_CLASS(TfrmNewWindow, TForm)
public:
    // Shows Main's current file; the window loads it while it is created (Create<>).
    explicit TfrmNewWindow(TComponent* AOwner);

    // The file this window shows.
    const TFileRecord& GetFile() const { return NewWinFile; }
    // The file shown was renamed or moved (or its folder was): the window names it by NewName.
    void FileMoved(const std::string& NewName);

    // ---- The keyboard (app/key_rules.h) -----------------------------------------------------
    // The controls the window shows its file in: the picture, the media panel, the text, the web
    // page.
    std::vector<TWinControl*> ViewControls() const;
    // Where Control is for the key rule: the window's view, whatever it shows, or the window
    // itself, is the viewer window's place; its bars' controls and a text box elsewhere keep their
    // keys. View: the view that holds Control, if any.
    TKeyPlace KeyPlaceOf(TWinControl* Control, TWinControl** View = nullptr);
    // Where the keyboard is.
    TKeyPlace KeyPlace();
    // A press in the view gives it the keyboard, whatever it shows.
    TWinControl* KeyboardForPress(TWinControl* Clicked) override;
    // The keyboard goes to the view that shows the file (as the window opens).
    void GiveKeyboardToView();

    // ---- Controls --------------------------------------------------------------------------
    TDockX *dckTop = nullptr, *dckLeft = nullptr, *dckRight = nullptr, *dckBottom = nullptr;
    TToolbarX* tbrMain = nullptr;
    TToolbarX* tbrMM = nullptr;
    TLabel* lblMainTitle = nullptr;
    TLabel* lblMMTitle = nullptr;
    TPanel* MainPanel = nullptr;
    TImagoView* imgNewImage = nullptr;
    TImagoIO* imgimageio = nullptr;
    TMMDisplay* MMPanel = nullptr;
    TPanel* RTFShowPanel = nullptr;
    TRichEdit* RTFPanel = nullptr;
    TShowHTML* ShowWeb = nullptr;
    TPanel* Statusbar = nullptr;
    TLabel* lblfile = nullptr;
    TImage* imgNewWinZoomStatus = nullptr;
    TLabel* lblzoom = nullptr;
    TProgressBar* pbrload = nullptr;
    // The multimedia bar's position label and bar.
    TLabel* lblmmstatus = nullptr;
    TTrackBar* trkmm = nullptr;
    // The mouse tools (images only) and the stop button with its separator.
    TToolbarButtonX *btnDragImage = nullptr, *btnSelectZoom = nullptr, *btnzoomimage = nullptr;
    TToolbarButtonX* btnStop = nullptr;
    TToolbarSepX* SepStop = nullptr;
    TPopupMenu *PopNewWin = nullptr, *popStretch = nullptr, *popZoomIn = nullptr, *popZoomOut = nullptr;
    TMenuItem *mkZoom = nullptr, *puzoom = nullptr, *pukStretch = nullptr, *pukShrink = nullptr;

    TActionList* ActionList1 = nullptr;
    TAction *actPrevious = nullptr, *actNext = nullptr, *actRandom = nullptr, *ActMainWindow = nullptr,
            *actClose = nullptr, *actZoomIn = nullptr, *actZoomOut = nullptr, *actStopLoading = nullptr,
            *actShrinkToFit = nullptr, *actStretchToFit = nullptr, *actWrapText = nullptr, *actZoom = nullptr,
            *actMainToolbar = nullptr, *actMMToolbar = nullptr, *actStatusBar = nullptr, *actSaveSettings = nullptr,
            *actResetSettings = nullptr, *actPrint = nullptr, *actBookmark = nullptr, *actFileInfo = nullptr,
            *actPlay = nullptr, *actPause = nullptr, *actStop = nullptr, *actRewind = nullptr, *actFF = nullptr,
            *actLoop = nullptr;

    // ---- State -----------------------------------------------------------------------------
    // From creation until dostart ends; until the load ends or fails; a cancel was asked for
    // (how many times).
    bool Chkcreating = true;
    bool Chkloading = true;
    bool Chkcancelled = false;
    Integer CancelCount = 0;
    // The file could not be shown: the window closes (and is not shown).
    bool LoadFailed = false;
    // The zoom code shown (as the main window's, initially 100).
    Integer spnZoom = 100;
    // The fit settings of this window, for images and for video.
    bool ImageStretch = false, ImageShrink = true, VideoStretch = false, VideoShrink = true;
    // The frame state: a normal frame, else a small tool-window frame.
    bool ShowIcon = true;

    // ---- The window's steps ----------------------------------------------------------------
    void FormCreate(TObject* Sender);
    void dostart();
    void LoadFile();
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormActivate(TObject* Sender);
    void FormDeactivate(TObject* Sender);
    void FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
    void FormKeyUp(TObject* Sender, Word& Key, TShiftState Shift);
    void FormMouseWheel(TObject* Sender, TShiftState Shift, Integer WheelDelta, TPoint MousePos, bool& Handled);
    void _updatedisplaysize();
    void MainPanelResize(TObject* Sender);
    void UpdateButtons(TObject* Sender);
    void UpdateToolbarDisplay(bool Reload);
    void mkZoomClick(TObject* Sender);
    void PopNewWinPopup(TObject* Sender);
    void popStretchPopup(TObject* Sender);
    void ImgplMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
    void imgNewImageViewChange(TObject* Sender, Integer Change);
    void imgNewImageMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
    void btnDragImageClick(TObject* Sender);
    void imgimageProgress(TObject* Sender, Integer Percent);
    void MMPanelStatusChanged(TObject* Sender);
    void MMPanelPositionChanged(TObject* Sender, const std::string& Status);
    void trkmmChange(TObject* Sender);
    void actStopLoadingExecute(TObject* Sender);
    void actZoomInOutExecute(TObject* Sender);
    void actFitExecute(TObject* Sender);
    void actWrapTextExecute(TObject* Sender);
    void actBarExecute(TObject* Sender);
    void actSaveSettingsExecute(TObject* Sender);
    void actResetSettingsExecute(TObject* Sender);
    void actBookmarkExecute(TObject* Sender);
    void actLoopExecute(TObject* Sender);

private:
    TfrmMain* Main() const;
    void BuildControls();
    void BuildActions();
    void BuildBars();
    void BuildMenus();
    // Shows Control alone in the main panel.
    void ShowPanel(TControl* Control);
    // Applies Zoom (a percentage) to the image or the video.
    void DoZoom(Integer Zoom);
    // The zoom code of this window's fit settings for its file.
    Integer DefaultZoom() const;
    void SetZoomStatusImage();
    // Runs the command of one of the window's keys.
    void RunViewerKey(TViewerKeyCommand Command);
    // Every key going down in the window, shortcuts included, with its modifiers: its release
    // counts them as held.
    TModifiersAtPress ModifiersAtPress;
    // The kind-specific load; false when the file could not be shown.
    bool ShowTheFile();
    TFileRecord NewWinFile;
    // The last percentage the load reported.
    Integer FLoadPercent = -1;
    // The toggles of the three bars.
    bool FMainBarOn = true, FMMBarOn = true, FStatusBarOn = true;
    // The facts of the file shown, for the file label.
    Integer FWidth = 0, FHeight = 0, FBits = 0, FChars = 0, FLines = 0;
    std::string FMediaLength;
    Integer FMediaWidth = 0, FMediaHeight = 0;
};
